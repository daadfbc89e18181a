// The pictures a copy of the symbol editor puts on the clipboard beside the
// symbol's own formats, so that other programs can paste the selection
// (ui/picture_clipboard makes the SVG and PNG data): the picture covers the
// selection's bounds at the view's zoom, grown by a margin, drawn as the
// view paints the symbol.
#pragma once

#include "platform/device_context.h"
#include "symbols/drav_shape.h"

#include <QSize>

#include <cstdint>

namespace symbols {
class CEditSymbol;
} // namespace symbols

namespace symedit {

// The margin around a copied picture, in drawing units at zoom 1.
inline constexpr std::int32_t kPictureMargin = 500;

struct SymbolPictureOptions {
    bool svg = true;
    bool png = true;
    bool margin = true;
    bool markers = true;
};

// The picture's own drawing units per inch and pixels per inch.
inline constexpr double kPictureUnitsPerInch = 2540.0;
inline constexpr double kPicturePixelsPerInch = 96.0;

// Paints the symbol's shapes, pins and start and end markers (only the
// selected ones when asked) at the zoom, the point origin (view units) at
// the device's top-left: an art symbol (shapes, no pins) in the art colour,
// anything else in the part colour, pins in the pin colour, texts in the
// default font at the zoom. The device context's tools are restored after.
void PaintSymbolItems(platform::DeviceContext& dc, symbols::CEditSymbol& symbol, const platform::LogFont& textFont,
                      double zoom, symbols::Point32 origin, bool selectedOnly, bool markers);

// The area of the picture in view units (y up): the bounds of the selection
// (or of everything) at the zoom, each side moved out by trunc(500 x zoom)
// with a margin.
symbols::Rect32 SymbolPictureExtent(symbols::CEditSymbol& symbol, double zoom, bool selectedOnly, bool margin);
// The picture's size in pixels at 96 per inch; at least 1 x 1.
QSize SymbolPicturePixels(const symbols::Rect32& extent);

} // namespace symedit
