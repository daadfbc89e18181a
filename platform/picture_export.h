// Pictures of a drawing surface for the clipboard and for files: whatever a
// painter draws on a device context of a given pixel size, as SVG (a
// vector picture that keeps the drawing's lines and text) and as an image
// on white (PNG). The painter draws once per picture asked for.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace platform {

class DeviceContext;

// Paints the picture on a device context whose device is size pixels large.
using PicturePainter = std::function<void(DeviceContext& dc, QSize size)>;

// The picture as SVG: view box and size the pixel size, a 96 dpi device
// drawn as a metafile, and the title when one is given. Empty for an empty
// size (the painter is not called).
QByteArray PictureSvg(const PicturePainter& paint, QSize size, const QString& title = {});
// The picture painted over white; a null image for an empty size.
QImage PictureImage(const PicturePainter& paint, QSize size);
// An image as PNG bytes; empty for a null image.
QByteArray PngBytes(const QImage& image);
// PngBytes of PictureImage.
QByteArray PicturePng(const PicturePainter& paint, QSize size);

} // namespace platform
