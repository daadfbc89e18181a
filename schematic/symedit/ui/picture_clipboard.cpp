/*
 * Turns a symbol into clipboard MIME data: the extent and pixel size are worked out once, and one
 * painting routine then feeds both the SVG and the PNG output, so the two pictures agree. With
 * neither format asked for, the result is an empty object, not null.
 */
#include "schematic/symedit/ui/picture_clipboard.h"

#include "platform/picture_export.h"
#include "symbols/edit_symbol.h"

#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace symedit {

std::unique_ptr<QMimeData> SymbolPictureData(symbols::CEditSymbol& symbol, const platform::LogFont& textFont,
                                             double zoom, const SymbolPictureOptions& options)
{
    auto data = std::make_unique<QMimeData>();
    if (!options.svg && !options.png)
        return data;
    const symbols::Rect32 extent = SymbolPictureExtent(symbol, zoom, true, options.margin);
    const QSize size = SymbolPicturePixels(extent);
    // Subtracted in 64 bits so that far-apart 32-bit edges cannot overflow, and held to at least 1
    // because both values are divisors below. Height is top minus bottom: y grows upwards here.
    const double wide = std::max<double>(1.0, static_cast<double>(std::int64_t{extent.right} - extent.left));
    const double high = std::max<double>(1.0, static_cast<double>(std::int64_t{extent.top} - extent.bottom));
    const platform::PicturePainter paint = [&](platform::DeviceContext& dc, QSize device) {
        dc.setMapMode(platform::MM_HIMETRIC);
        // The device in drawing units over the extent: 1 unless the
        // picture was limited in size.
        const double fit = std::min({1.0, device.width() * kPictureUnitsPerInch / kPicturePixelsPerInch / wide,
                                     device.height() * kPictureUnitsPerInch / kPicturePixelsPerInch / high});
        // The corner shrinks by the same factor as the zoom; at a fit of 0.5 an extent starting at
        // 301 gets the origin 150.
        const symbols::Point32 origin{static_cast<std::int32_t>(std::trunc(extent.left * fit)),
                                      static_cast<std::int32_t>(std::trunc(extent.top * fit))};
        PaintSymbolItems(dc, symbol, textFont, zoom * fit, origin, true, options.markers);
    };
    if (options.svg)
        data->setData(QStringLiteral("image/svg+xml"), platform::PictureSvg(paint, size));
    if (options.png) {
        const QImage image = platform::PictureImage(paint, size);
        data->setData(QStringLiteral("image/png"), platform::PngBytes(image));
        data->setImageData(image);
    }
    return data;
}

} // namespace symedit
