/*
 * Carries a document's named byte formats through Qt's MIME data and back, for the clipboard and
 * for dragging. Each format name is turned into a MIME type under a fixed prefix, and on reading,
 * types without that prefix are passed over. Copying adds SVG and PNG pictures, both drawn by the
 * document's own page painting. The document decides what is written and whether an offer can be
 * pasted.
 */
#include "viewer/dialogs/ui/graph_clipboard_qt.h"

#include "platform/device_context.h"
#include "platform/picture_export.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace viewerdlg {

namespace {

// Writing and reading both depend on this prefix; after a change, data offered under the old one
// would no longer be recognized.
constexpr const char* kMimePrefix = "application/x-korvalen-";

std::vector<std::uint8_t> to_bytes(const QByteArray& data)
{
    // The two pointers select the vector's range constructor, so the bytes are copied and the
    // QByteArray need not live on.
    return {reinterpret_cast<const std::uint8_t*>(data.constData()),
            reinterpret_cast<const std::uint8_t*>(data.constData()) + data.size()};
}

QByteArray from_bytes(const std::vector<std::uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

} // namespace

QString TransferMimeType(const std::string& format_name)
{
    // Encoding keeps characters such as a slash or a blank out of the MIME type: "A/B" becomes
    // "A%2FB", and TransferFormatName turns it back. Letters, digits and the underscore stay as
    // they are.
    return QString::fromLatin1(kMimePrefix) +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(format_name), "_"));
}

std::string TransferFormatName(const QString& mime_type)
{
    const QString prefix = QString::fromLatin1(kMimePrefix);
    if (!mime_type.startsWith(prefix))
        return {};
    return QUrl::fromPercentEncoding(mime_type.mid(prefix.size()).toLatin1()).toStdString();
}

namespace {

// The page as the picture helpers paint it.
platform::PicturePainter page_painter(graphdoc::CTrovaDoc& document)
{
    // The painter holds a reference, so it may be used only while the document exists. The page
    // fills the whole picture, from 0, 0 to the given size.
    return [&document](platform::DeviceContext& dc, QSize size) {
        document.DrawPage(dc, {0, 0, size.width(), size.height()}, false, false);
    };
}

} // namespace

QByteArray PageSvg(graphdoc::CTrovaDoc& document, int width, int height)
{
    return platform::PictureSvg(page_painter(document), QSize(width, height), QString::fromStdString(document.Title()));
}

QByteArray PagePng(graphdoc::CTrovaDoc& document, int width, int height)
{
    return platform::PicturePng(page_painter(document), QSize(width, height));
}

std::unique_ptr<QMimeData> MakeTransferMimeData(graphdoc::CTrovaDoc& document,
                                                const std::vector<graphdoc::CTrovaDoc::TransferFormat>& formats,
                                                bool pictures, int width, int height)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& f : formats)
        data->setData(TransferMimeType(f.name), from_bytes(f.bytes));
    // A width or height of zero or less leaves out the pictures, while the document's own formats
    // are still offered.
    if (pictures && width > 0 && height > 0) {
        data->setData(QStringLiteral("image/svg+xml"), PageSvg(document, width, height));
        data->setData(QStringLiteral("image/png"), PagePng(document, width, height));
    }
    return data;
}

std::vector<graphdoc::CTrovaDoc::TransferFormat> ReadTransferFormats(const QMimeData& data, bool with_bytes)
{
    std::vector<graphdoc::CTrovaDoc::TransferFormat> out;
    for (const QString& type : data.formats()) {
        std::string name = TransferFormatName(type);
        // An empty name means a foreign type, or the bare prefix with nothing after it.
        if (name.empty())
            continue;
        // Without with_bytes the data are not fetched, so asking what is on offer does not
        // transfer the contents.
        out.push_back({std::move(name), with_bytes ? to_bytes(data.data(type)) : std::vector<std::uint8_t>{}});
    }
    return out;
}

std::vector<std::string> OfferedFormatNames(const QMimeData& data)
{
    std::vector<std::string> names;
    for (auto& f : ReadTransferFormats(data, false))
        names.push_back(std::move(f.name));
    return names;
}

void CopyToClipboard(graphdoc::CTrovaDoc& document, bool cut, int width, int height)
{
    const auto formats = cut ? document.OnCut() : document.OnCopy();
    // When the document wrote nothing, the clipboard keeps what it held before.
    if (formats.empty())
        return;
    // The clipboard takes ownership of the MIME data, hence release.
    QGuiApplication::clipboard()->setMimeData(MakeTransferMimeData(document, formats, true, width, height).release());
}

bool PasteFromClipboard(graphdoc::CTrovaDoc& document)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may have no data object, so the pointer is tested before the document is
    // asked.
    return data && document.OnPaste(ReadTransferFormats(*data));
}

bool ClipboardOffersPaste(const graphdoc::CTrovaDoc& document)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && document.OnUpdatePaste(OfferedFormatNames(*data));
}

// Blocks until the drag ends. The QDrag is made on the heap because Qt deletes it itself, and it
// takes over the MIME data.
int RunTraceDrag(QObject* source, const std::string& format, const std::vector<std::uint8_t>& bytes)
{
    auto* drag = new QDrag(source);
    auto data = std::make_unique<QMimeData>();
    data->setData(TransferMimeType(format), from_bytes(bytes));
    drag->setMimeData(data.release());
    // Both actions are allowed and a move is the default. A result other than move or copy, such
    // as a cancelled drag, counts as nothing dropped.
    switch (drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction)) {
    case Qt::MoveAction: return 2;
    case Qt::CopyAction: return 1;
    default: return 0;
    }
}

} // namespace viewerdlg
