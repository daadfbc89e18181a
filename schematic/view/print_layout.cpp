/*
 * Turns printer geometry and page size into sheet layouts, then works out where each sheet looks
 * at the page. Device pixels first become hundredths of a millimetre, so paper, page and offsets
 * can be compared in one unit. LayoutSheets fills a PrintSheetInfo from them, and PlaceSheet later
 * reads it to choose between the fitted and the tiled calculation. The functions share no state
 * and work on their arguments alone. View y runs upwards, so moving down the page makes an
 * origin's y smaller.
 */
#include "schematic/view/print_layout.h"

#include "schematic/view/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace schematic {

namespace {

// a x b / c rounded to the nearest, halves away from zero; 0 when c is 0.
std::int32_t MulDivRounded(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // An unknown resolution reaches here as a zero divisor and yields 0 instead of a division
    // fault.
    if (c == 0)
        return 0;
    const std::int64_t n = a * b;
    // Adding half the divisor to the magnitude rounds it, and the sign is put back afterwards.
    // With 5100 pixels at 600 dpi, 5100 x 2540 / 600 gives 21590.
    const std::int64_t q = (std::abs(n) + std::abs(c) / 2) / std::abs(c);
    return static_cast<std::int32_t>((n < 0) != (c < 0) ? -q : q);
}

std::int32_t CeilDiv(std::int32_t a, std::int32_t b)
{
    // At least one sheet results, even for an empty page or a paper size of 0 from an unknown
    // resolution.
    if (b <= 0 || a <= 0)
        return 1;
    return static_cast<std::int32_t>((static_cast<std::int64_t>(a) + b - 1) / b);
}

SheetPlacement PlaceFitted(Size32 area, const Rect32& itemsExtent)
{
    // The room also keeps width and height at 400 or more, so an empty extent does not divide by
    // zero.
    constexpr std::int32_t kRoom = 200;
    const Rect32 n = NormalizedRect(itemsExtent);
    const double left = static_cast<double>(n.left) - kRoom, top = static_cast<double>(n.top) + kRoom;
    const double width = static_cast<double>(n.right) + kRoom - left;
    const double height = top - (static_cast<double>(n.bottom) - kRoom);
    const double sx = area.cx / width, sy = area.cy / height;
    double c = std::min(sx, sy);
    if (c >= 16)
        c = 16;
    // With a 20000 x 20000 area and 10000 x 5000 of items with their room, sx is 2 and sy is 4, so
    // c is 2. The items then fill the width and take 10000 of the height, and y rises by 5000 to
    // leave half of the spare height above them. At the cap of 16 both directions may be centred.
    std::int32_t x = TruncToInt(c * left), y = TruncToInt(c * top);
    // The other direction is centred in the area.
    if (c != sx)
        x += TruncToInt(-(area.cx - c * width) / 2);
    if (c != sy)
        y += TruncToInt(-(c * height - area.cy) / 2);
    return {c, {x, y}};
}

SheetPlacement PlaceTiled(const PrintSheetInfo& info, std::int32_t sheet, Size32 area)
{
    // Sheets run row by row: with 3 columns, sheet 5 has n = 4 and so lies in column 1, row 1,
    // both counted from 0.
    const std::int32_t n = std::max(sheet, 1) - 1;
    const std::int32_t k = std::max(info.columns, 1);
    const std::int64_t col = n % k, row = n / k;
    SheetPlacement p;
    if (info.SheetCount() < 2) {
        p.zoom = 1;
        p.origin = {TruncToInt(static_cast<double>(col) * info.paperWidth + info.offsetX),
                    TruncToInt(-static_cast<double>(info.offsetY) - static_cast<double>(row) * info.paperHeight)};
    } else {
        // The share of one paper must fit both ways: a printable area
        // shorter than the paper's proportion would otherwise lose a strip
        // of the page at each sheet's bottom.
        const double across = (area.cx - 100.0) / std::max(info.paperWidth, 1);
        const double down = (area.cy - 100.0) / std::max(info.paperHeight, 1);
        // The floor keeps the zoom positive when the area is 100 units or less in either
        // direction.
        p.zoom = std::max(std::min(across, down), 0.01);
        p.origin = {TruncToInt(p.zoom * static_cast<double>(col) * info.paperWidth),
                    -TruncToInt(p.zoom * static_cast<double>(row) * info.paperHeight)};
    }
    // The page's own origin is added in view units, so it is scaled by the same zoom as the sheet
    // steps.
    p.origin.x += TruncToInt(p.zoom * kPageOrigin.x);
    p.origin.y += TruncToInt(p.zoom * kPageOrigin.y);
    return p;
}

} // namespace

std::int32_t PixelsToHundredthsMm(std::int32_t pixels, std::int32_t dpi)
{
    return dpi <= 0 ? 0 : MulDivRounded(pixels, 2540, dpi);
}

std::int32_t HundredthsMmToPixels(std::int32_t units, std::int32_t dpi)
{
    return MulDivRounded(units, dpi, 2540);
}

PrinterGeometry ScaledGeometry(const PrinterGeometry& g, std::int32_t dpi)
{
    // Each axis scales from its own resolution, so a printer with unequal ones still comes out
    // with square pixels: 5100 wide at 600 dpi becomes 816 at 96.
    const auto x = [&](std::int32_t v) { return MulDivRounded(v, dpi, g.dpiX); };
    const auto y = [&](std::int32_t v) { return MulDivRounded(v, dpi, g.dpiY); };
    return {x(g.physicalWidth),
            y(g.physicalHeight),
            x(g.printableWidth),
            y(g.printableHeight),
            x(g.offsetX),
            y(g.offsetY),
            dpi,
            dpi};
}

PrintSheetInfo LayoutSheets(bool fit, bool color, const PrinterGeometry& printer, Size32 page)
{
    PrintSheetInfo info;
    info.fit = fit ? 1 : 0;
    info.color = color ? 1 : 0;
    info.paperWidth = PixelsToHundredthsMm(printer.physicalWidth, printer.dpiX);
    info.paperHeight = PixelsToHundredthsMm(printer.physicalHeight, printer.dpiY);
    info.offsetX = PixelsToHundredthsMm(printer.offsetX, printer.dpiX);
    info.offsetY = PixelsToHundredthsMm(printer.offsetY, printer.dpiY);
    // Fit mode keeps the default single row and column, which makes SheetCount 1.
    if (!fit) {
        info.columns = CeilDiv(page.cx, info.paperWidth);
        info.rows = CeilDiv(page.cy, info.paperHeight);
    }
    return info;
}

SheetInsets FitModeInsets(const PrintMargins& margins, const PrinterGeometry& p)
{
    const auto inset = [](std::int32_t margin, std::int32_t dpi, std::int32_t strip) {
        // A margin of 500 at 600 dpi is 300 pixels; with an unprintable strip of 100 the inset is
        // 200. A strip wider than the margin gives 0.
        const std::int64_t v = static_cast<std::int64_t>(margin) * dpi / 1000 - strip;
        return static_cast<std::int32_t>(std::max<std::int64_t>(v, 0));
    };
    const std::int32_t rightStrip = p.physicalWidth - p.printableWidth - p.offsetX;
    const std::int32_t bottomStrip = p.physicalHeight - p.printableHeight - p.offsetY;
    return {inset(margins.left, p.dpiX, p.offsetX), inset(margins.top, p.dpiY, p.offsetY),
            inset(margins.right, p.dpiX, rightStrip), inset(margins.bottom, p.dpiY, bottomStrip)};
}

SheetPlacement PlaceSheet(const PrintSheetInfo& info, std::int32_t sheet, Size32 area, const Rect32& itemsExtent)
{
    return info.fit ? PlaceFitted(area, itemsExtent) : PlaceTiled(info, sheet, area);
}

std::vector<std::int32_t> SheetsToPrint(std::int32_t from, std::int32_t to, std::int32_t sheets, bool lastFirst)
{
    // Both ends are clamped, so 5 to 9 of 3 sheets gives sheet 3 alone, while 2 to 0 of 4 gives 2,
    // 3, 4. A first sheet still above the last gives an empty list.
    const std::int32_t first = std::clamp(from <= 0 ? 1 : from, 1, std::max(sheets, 1));
    const std::int32_t last = std::clamp(to <= 0 ? sheets : to, 1, std::max(sheets, 1));
    std::vector<std::int32_t> out;
    for (std::int32_t s = first; s <= last; ++s)
        out.push_back(s);
    if (lastFirst)
        std::reverse(out.begin(), out.end());
    return out;
}

} // namespace schematic
