/*
 * Puts copied drawing items on the system clipboard and reads them back as raw bytes. Offer hands
 * over what DrawingMimeData builds: the items under the drawing's own type, plus optional pictures
 * for other programs. Reading looks only at that own type. Without a running QGuiApplication there
 * is no clipboard, so Offer returns false and the readers report nothing.
 */
#include "schematic/view/ui/drawing_clipboard_qt.h"

#include "platform/device_context.h"
#include "platform/picture_export.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace schematic {

namespace {

QString ItemsMimeType()
{
    return QString::fromLatin1(DrawingMimeType());
}

QClipboard* SystemClipboard()
{
    return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

std::unique_ptr<QMimeData> DrawingMimeData(const ClipboardOffer& offer)
{
    auto data = std::make_unique<QMimeData>();
    // This QByteArray constructor copies the bytes, so the result does not depend on the offer
    // staying alive.
    data->setData(ItemsMimeType(), QByteArray(reinterpret_cast<const char*>(offer.items.data()),
                                              static_cast<qsizetype>(offer.items.size())));
    const SelectionPicture& picture = offer.picture;
    if (!picture.paint)
        return data;
    const QSize size(picture.width, picture.height);
    const platform::PicturePainter paint = [&picture](platform::DeviceContext& dc, QSize device) {
        picture.paint(dc, device.width(), device.height());
    };
    if (offer.pictures.svg)
        data->setData(QStringLiteral("image/svg+xml"), platform::PictureSvg(paint, size));
    if (offer.pictures.png) {
        // Rendered once and used twice, as PNG bytes and as the plain image.
        const QImage image = platform::PictureImage(paint, size);
        data->setData(QStringLiteral("image/png"), platform::PngBytes(image));
        data->setImageData(image);
    }
    return data;
}

bool CQtDrawingClipboard::Offer(const ClipboardOffer& offer)
{
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard)
        return false;
    // The clipboard takes ownership of the data, hence release().
    clipboard->setMimeData(DrawingMimeData(offer).release());
    return true;
}

bool CQtDrawingClipboard::HoldsItems() const
{
    const QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(ItemsMimeType());
}

std::optional<std::vector<std::uint8_t>> CQtDrawingClipboard::Items() const
{
    if (!HoldsItems())
        return std::nullopt;
    // HoldsItems has just shown that both the clipboard and its data exist. An entry of zero bytes
    // gives an empty vector, which differs from nullopt.
    const QByteArray bytes = SystemClipboard()->mimeData()->data(ItemsMimeType());
    return std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size());
}

} // namespace schematic
