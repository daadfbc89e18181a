/*
 * Runs a painter callback against a device context over an SVG generator or an in-memory image and
 * hands back the finished bytes or image. The PNG path chains PictureImage into PngBytes, so an
 * empty size travels through as a null image and comes out as empty bytes.
 */
#include "platform/picture_export.h"

#include "platform/device_context.h"

#include <QBuffer>
#include <QSvgGenerator>

namespace platform {

QByteArray PictureSvg(const PicturePainter& paint, QSize size, const QString& title)
{
    if (size.isEmpty())
        return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    if (!title.isEmpty())
        generator.setTitle(title);
    {
        // The context ends (and the generator writes its closing tags)
        // before the bytes are taken.
        const DeviceCaps caps = DeviceCaps::fromDpi(size.width(), size.height(), 96, 96);
        PainterDC dc(generator, caps, {false, true});
        paint(dc, size);
    }
    return buffer.data();
}

QImage PictureImage(const PicturePainter& paint, QSize size)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    // A QImage is null when its pixels cannot be allocated; the painter is then not called.
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    {
        // The context's scope closes before the image is handed out, as in PictureSvg.
        PainterDC dc(image);
        paint(dc, size);
    }
    return image;
}

QByteArray PngBytes(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QByteArray PicturePng(const PicturePainter& paint, QSize size)
{
    return PngBytes(PictureImage(paint, size));
}

} // namespace platform
