/*
 * Draws a symbol into a device context and works out how large a picture of it is.
 * SymbolPictureExtent scales the symbol's bounds to view units, and SymbolPicturePixels turns such
 * an extent into pixels. PaintSymbolItems takes its origin in the same view units, so the extent's
 * left and top can serve as that origin.
 */
#include "schematic/symedit/picture_copy.h"

#include "symbols/edit_symbol.h"

#include <algorithm>
#include <cmath>

namespace symedit {

namespace {

constexpr platform::ColorRef kPartLineColour = platform::rgb(0, 0, 0);
constexpr platform::ColorRef kArtLineColour = platform::rgb(0, 0, 128);
constexpr platform::ColorRef kPinColour = platform::rgb(128, 0, 0);
// A picture larger than this many pixels a side is drawn smaller.
constexpr int kMaxPictureSide = 8192;

std::int32_t TruncTimes(std::int64_t v, double zoom)
{
    // The clamp comes before the cast because converting a double outside the int32 range is
    // undefined. Truncation goes toward zero: -7 at zoom 0.5 gives -3.
    return static_cast<std::int32_t>(std::clamp(std::trunc(static_cast<double>(v) * zoom), -2e9, 2e9));
}

} // namespace

void PaintSymbolItems(platform::DeviceContext& dc, symbols::CEditSymbol& symbol, const platform::LogFont& textFont,
                      double zoom, symbols::Point32 origin, bool selectedOnly, bool markers)
{
    platform::LogFont font = textFont;
    font.height = static_cast<std::int32_t>(std::trunc(-200 * zoom));
    font.weight = 400;
    const platform::LogFont oldFont = dc.selectFont(font);
    const int oldMode = dc.setBkMode(platform::TRANSPARENT);
    const bool art = !symbol.m_shapes.empty() && symbol.m_pins.empty();
    const platform::Pen oldPen =
        dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, art ? kArtLineColour : kPartLineColour));
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::solid(platform::rgb(255, 255, 255)));
    const std::int32_t x0 = -origin.x;
    const std::int32_t y0 = -origin.y;
    symbol.DrawShapes(dc, zoom, x0, y0, 0, selectedOnly);
    dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, kPinColour));
    if (!symbol.m_pins.empty())
        symbol.DrawPins(dc, zoom, x0, y0, 0, 0, nullptr, nullptr, nullptr, selectedOnly);
    if (markers)
        symbol.DrawMarkers(dc, zoom, x0, y0, selectedOnly);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
    dc.setBkMode(oldMode);
    dc.selectFont(oldFont);
}

symbols::Rect32 SymbolPictureExtent(symbols::CEditSymbol& symbol, double zoom, bool selectedOnly, bool margin)
{
    // m_bounds is read only after this call, which gets true when everything counts and not just
    // the selection.
    symbol.UpdateSelectionRect(!selectedOnly);
    const symbols::Rect32 b = symbol.m_bounds;
    symbols::Rect32 r{TruncTimes(b.left, zoom), TruncTimes(b.top, zoom), TruncTimes(b.right, zoom),
                      TruncTimes(b.bottom, zoom)};
    if (margin) {
        const std::int32_t m = TruncTimes(kPictureMargin, zoom);
        // y points up, so growing the box adds to top and takes from bottom; at zoom 0.5 the
        // margin is 250.
        r = {r.left - m, r.top + m, r.right + m, r.bottom - m};
    }
    return r;
}

QSize SymbolPicturePixels(const symbols::Rect32& extent)
{
    const auto pixels = [](std::int64_t units) {
        // 2540 units give 96 pixels, and 100 units give 3.78, rounded up to 4. The cap at 1e9
        // keeps the cast to int in range.
        const double px = std::ceil(static_cast<double>(std::max<std::int64_t>(units, 0)) * kPicturePixelsPerInch /
                                    kPictureUnitsPerInch);
        return std::clamp(static_cast<int>(std::min(px, 1e9)), 1, kMaxPictureSide);
    };
    return {pixels(std::int64_t{extent.right} - extent.left), pixels(std::int64_t{extent.top} - extent.bottom)};
}

} // namespace symedit
