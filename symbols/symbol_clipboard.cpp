/*
 * Copies the selected shapes, pins and markers of a symbol being edited to the clipboard, and
 * reads single formats back as bytes. CopyToClipboard checks that something is selected, opens the
 * clipboard, places the points and then the record block, and closes it. The Qt clipboard gathers
 * formats in a pending QMimeData between Open and Close, and nothing reaches the system clipboard
 * before Close. Writing and reading build the MIME name through the same helper, so the two sides
 * stay in step.
 */
#include "symbols/symbol_clipboard.h"

#include "platform/message_service.h"
#include "symbols/edit_symbol.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_text.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include <new>

namespace symbols {

std::string ClipboardMimeType(const std::string& formatName)
{
    return "application/x-korvalen-" + formatName;
}

namespace {

std::vector<std::uint8_t> PointBlock(Point32 p)
{
    std::vector<std::uint8_t> out;
    AppendLE32(out, p.x);
    AppendLE32(out, p.y);
    return out;
}

QString MimeName(const std::string& formatName)
{
    return QString::fromLatin1(ClipboardMimeType(formatName));
}

} // namespace

// Counts selected shapes only; pins are added by the callers. The byte figure is an estimate used
// for reserving: 100 per shape plus 8 per vertex, so a selected polyline with 5 vertices adds 140.
int CEditSymbol::GetTransferSize(std::size_t& bytes) const
{
    bytes = 0;
    int count = 0;
    for (const auto& s : m_shapes) {
        if (!s->m_selected)
            continue;
        ++count;
        bytes += 100;
        if (const auto* line = platform::objectCast<CShapePolyLn>(s.get()))
            bytes += 8 * line->m_vertices.size();
        else if (const auto* gon = platform::objectCast<CShapePolyGn>(s.get()))
            bytes += 8 * gon->m_vertices.size();
        else if (const auto* text = platform::objectCast<CShapeText>(s.get()))
            bytes += text->GetTransferSize();
    }
    return count;
}

std::vector<std::uint8_t> CEditSymbol::MakeTransferBlock() const
{
    std::size_t reserved = 0;
    GetTransferSize(reserved);
    const int pins = CountSelectedPins();
    std::vector<std::uint8_t> block;
    block.reserve(4 + reserved + 100 * static_cast<std::size_t>(pins));
    // Holds the place of the record count, which is known only after the writers have run.
    AppendLE32(block, std::int32_t{0});
    std::int32_t written = 0;
    auto put = [&block, &written](const CDravShape& item) {
        const std::size_t start = block.size();
        const std::size_t share = item.WriteTransferRecord(&block);
        // Each record follows the previous one at the size its writer gives;
        // an item that wrote nothing is not counted.
        block.resize(start + share, 0);
        if (share > 0)
            ++written;
    };
    for (const auto& s : m_shapes)
        if (s->m_selected)
            put(*s);
    for (const auto& p : m_pins)
        if (p->m_selected)
            put(*p);
    // Stores the count low byte first whatever the host's byte order: 258 records give 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(written) >> (8 * i));
    return block;
}

void CEditSymbol::CopyToClipboard(CSymbolClipboard& clipboard)
{
    std::size_t bytes = 0;
    const int shapes = GetTransferSize(bytes);
    const int pins = CountSelectedPins();
    // Either marker may be null, which counts as not selected.
    const bool startSelected = m_startMarker && m_startMarker->m_selected;
    const bool endSelected = m_endMarker && m_endMarker->m_selected;
    // A selection of markers only still travels (with a count of 0).
    if (shapes + pins == 0 && !startSelected && !endSelected)
        return;
    if (!clipboard.Open()) {
        platform::messages().show("Failed to open the Clipboard.", "", platform::mb::Ok);
        return;
    }
    try {
        UpdateSelectionRect(false);
        bool placed = true;
        // The paste needs the reference point whatever its coordinates.
        placed = clipboard.SetData(kSymbolCenterFormat, PointBlock(m_anchor));
        // From here each format is tried only if the one before was placed, so the first failure
        // ends the chain and gives one message.
        if (placed && startSelected)
            placed = clipboard.SetData(kSymbolStartFormat, PointBlock(m_startMarker->m_origin));
        if (placed && endSelected)
            placed = clipboard.SetData(kSymbolEndFormat, PointBlock(m_endMarker->m_origin));
        if (placed)
            placed = clipboard.SetData(kSymbolFormat, MakeTransferBlock());
        if (!placed)
            platform::messages().show("Failed to allocate memory", "", platform::mb::Ok);
    } catch (const std::bad_alloc&) {
        platform::messages().show("Failed to allocate memory", "", platform::mb::Ok);
    }
    // Reached after success, a refused format or exhausted memory alike, so the clipboard does not
    // stay open.
    clipboard.Close();
}

CQtSymbolClipboard::CQtSymbolClipboard() = default;

CQtSymbolClipboard::~CQtSymbolClipboard()
{
    // Non-null only when Open was not followed by Close; after Close the clipboard owns the data.
    delete m_data;
}

bool CQtSymbolClipboard::Open()
{
    // QGuiApplication::clipboard needs a GUI application object. Pending data means a copy is
    // already under way, so a second Open fails rather than replacing it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || m_data)
        return false;
    QClipboard* board = QGuiApplication::clipboard();
    if (!board)
        return false;
    // Close replaces the whole clipboard content, so formats to be kept must be copied into the
    // new object.
    m_data = new QMimeData;
    // Keep what the view put there first.
    if (const QMimeData* current = board->mimeData())
        for (const QString& format : current->formats())
            m_data->setData(format, current->data(format));
    return true;
}

bool CQtSymbolClipboard::SetData(const std::string& formatName, const std::vector<std::uint8_t>& bytes)
{
    if (!m_data)
        return false;
    // QByteArray copies the bytes, so the caller's vector need not outlive the call.
    m_data->setData(MimeName(formatName),
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    return true;
}

void CQtSymbolClipboard::Close()
{
    if (!m_data)
        return;
    QGuiApplication::clipboard()->setMimeData(m_data); // the clipboard takes it
    // Ownership has passed on; clearing the pointer prevents a second delete and lets Open succeed
    // again.
    m_data = nullptr;
}

std::vector<std::uint8_t> ReadClipboardFormat(const QMimeData& data, const std::string& formatName)
{
    const QByteArray bytes = data.data(MimeName(formatName));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

} // namespace symbols
