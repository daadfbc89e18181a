#include "schematic/exports/edif_writer.h"

#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "symbols/edif_output.h"
#include "symbols/shape_text.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <streambuf>

namespace schematic {

std::string EdifTimeStampNow()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y %m %d %H %M %S", &local);
    return text;
}

std::string DefaultEdifPath(const std::string& drawingPath)
{
    const std::string stem = PathWithoutExtension(drawingPath);
    return (stem.empty() ? drawingPath : stem) + ".EDS";
}

void WriteEdifSchematic(CDravDrawing& drawing, const EdifHeader& header, std::ostream& out)
{
    EdifWriter(drawing, out).WriteFile(header);
}

namespace {

// A stream buffer that appends what is written to a string, each line feed
// preceded by a carriage return, so that the text is built once in place.
class CrLfText : public std::streambuf {
public:
    explicit CrLfText(std::string& text) : m_text(text) {}

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            Put(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const char* end = s + n;
        while (s < end) {
            const auto* feed = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
            if (!feed) {
                m_text.append(s, end);
                break;
            }
            m_text.append(s, feed);
            m_text += "\r\n";
            s = feed + 1;
        }
        return n;
    }

private:
    void Put(char c)
    {
        if (c == '\n')
            m_text += '\r';
        m_text += c;
    }
    std::string& m_text;
};

} // namespace

std::string EdifSchematicText(CDravDrawing& drawing, const EdifHeader& header)
{
    std::size_t items = 0;
    for (const auto& page : drawing.Pages())
        items += page->ItemCount();
    std::string text;
    // About what an item takes, so that a large drawing's text grows seldom.
    text.reserve(4096 + 320 * items);
    CrLfText buffer(text);
    std::ostream out(&buffer);
    WriteEdifSchematic(drawing, header, out);
    return text;
}

ExportResult ExportEdifSchematic(CDravDrawing& drawing, const EdifHeader& header, const std::string& path)
{
    return WriteExportFile(path, EdifSchematicText(drawing, header));
}

EdifWriter::EdifWriter(CDravDrawing& drawing, std::ostream& out) : m_drawing(drawing), m_out(out) {}

void EdifWriter::Line(int level, const std::string& text) const
{
    symbols::EdifWriteLine(level, text, m_out);
}

void EdifWriter::WriteFile(const EdifHeader& header)
{
    std::size_t items = 0;
    for (const auto& page : m_drawing.Pages())
        items += page->ItemCount();
    // Every instance and net has a name; most items are one or the other.
    m_names.Reserve(items);
    m_instances.reserve(items);
    m_instanceNames.reserve(items);
    m_drawingName = EdifDrawingName(m_drawing.GetTitle());
    const std::string name = m_names.Definition(m_drawingName);
    const std::string& ref = m_names.Legal(m_drawingName);
    Line(0, "(edif " + name);
    Line(1, "(edifVersion 2 0 0)");
    Line(1, "(edifLevel 0)");
    Line(1, "(keywordMap (keywordLevel 0))");
    WriteStatus(header);
    Line(1, "(library " + name);
    Line(2, "(edifLevel 0)");
    WriteTechnology();
    WriteSymbolCells();
    WriteBreakoutCells();
    WriteContinueCell();
    WriteSchematicCell();
    Line(1, ")");
    Line(1, "(design " + name);
    Line(2, "(cellRef " + ref);
    Line(3, "(libraryRef " + ref);
    Line(3, ")");
    Line(2, ")");
    Line(1, ")");
    Line(0, ")");
}

void EdifWriter::WriteStatus(const EdifHeader& header) const
{
    Line(1, "(status");
    Line(2, "(written");
    Line(3, "(timeStamp " + header.timeStamp + ")");
    Line(3, "(program " + EdifQuoted("Korvalen Dravmont") + " (version " + EdifQuoted(header.programVersion) + "))");
    if (!header.author.empty())
        Line(3, "(author " + EdifQuoted(header.author) + ")");
    for (std::size_t pos = 0; pos < header.comments.size();) {
        std::size_t end = header.comments.find("\r\n", pos);
        if (end == std::string::npos)
            end = header.comments.size();
        Line(3, "(comment " + EdifQuoted(std::string_view(header.comments).substr(pos, end - pos)) + ")");
        pos = end == header.comments.size() ? end : end + 2;
    }
    Line(2, ")");
    Line(1, ")");
}

void EdifWriter::WriteTechnology() const
{
    const ItemChars& chars = m_drawing.Characteristics();
    auto colour = [&](ItemChars::Word field) { return symbols::EdifColor(chars[field]); };
    const std::string falseFill = "(fillPattern 1 1 (boolean (boolean (false))))";
    const std::string trueFill = "(fillPattern 1 1 (boolean (boolean (true))))";
    const std::string noBorder = "(borderPattern 1 1 (boolean (boolean (false))))";
    // Each group: its name and the lines inside it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
        {"TEXT", {"(color 0 0 0)", "(textHeight 333)"}},
        {"NODE_NUM", {colour(ItemChars::nodeColor), "(textHeight 200)"}},
        {"PART_LINE", {colour(ItemChars::partLineColor), "(pathWidth 1)", falseFill}},
        {"PART_FILL", {colour(ItemChars::partFillColor), trueFill, noBorder}},
        {"ART_LINE", {colour(ItemChars::artLineColor), "(pathWidth 1)", trueFill}},
        {"ART_FILL", {colour(ItemChars::artFillColor), trueFill, noBorder}},
        {"WIRE", {colour(ItemChars::wireColor), "(pathWidth 1)"}},
        {"BUS", {colour(ItemChars::busColor), "(pathWidth 105)"}},
    };
    Line(2, "(technology");
    Line(3, "(numberDefinition");
    Line(4, "(scale 1 (e 1 -5 ) (unit DISTANCE))");
    Line(4, "(gridMap 1 1)");
    Line(3, ")");
    for (const auto& [group, lines] : groups) {
        Line(3, "(figureGroup " + group);
        for (const std::string& line : lines)
            Line(4, line);
        Line(3, ")");
    }
    Line(2, ")");
}

void EdifWriter::WriteSymbolCells()
{
    // The symbols that items on the pages use: library symbols in the order
    // of their keys, then the items' own symbols in the order met.
    m_symbolCells.clear();
    std::map<std::string, const symbols::CDravSymbol*> library;
    std::vector<const symbols::CDravSymbol*> owned;
    std::set<const symbols::CDravSymbol*> seen;
    for (const auto& page : m_drawing.Pages())
        for (const CDravDrwgItem* item : page->AllItems()) {
            const symbols::CDravSymbol* symbol = item->m_symbol;
            if (!symbol || !seen.insert(symbol).second || m_drawing.SymbolUseCount(symbol) <= 0)
                continue;
            const std::string key = m_drawing.GetSymbolName(symbol);
            if (key.empty())
                owned.push_back(symbol);
            else
                library.emplace(key, symbol);
        }
    for (const auto& [key, symbol] : library) {
        const std::string source = EdifSymbolSource(key);
        WriteSymbolCell(*symbol, &source);
    }
    for (const symbols::CDravSymbol* symbol : owned)
        WriteSymbolCell(*symbol, nullptr);
}

void EdifWriter::WriteSymbolCell(const symbols::CDravSymbol& symbol, const std::string* source)
{
    const std::string cell = "SYMBOL_" + std::to_string(m_symbolCells.size() + 1);
    m_symbolCells[&symbol] = cell;
    Line(2, "(cell " + m_names.Definition(cell));
    Line(3, "(cellType GENERIC)");
    if (source)
        Line(3, "(userData SYMBOL_SOURCE (string " + EdifQuoted(*source) + ") (owner \"Korvalen\"))");
    Line(3, "(view VIEW_1");
    Line(4, source ? "(viewType SCHEMATIC)" : "(viewType GRAPHIC)");
    Line(4, "(interface");
    symbol.WriteEdif(5, m_out);
    Line(4, ")");
    Line(3, ")");
    Line(2, ")");
}

void EdifWriter::WriteBreakoutCells()
{
    m_breakoutCells.clear();
    for (const auto& page : m_drawing.Pages())
        for (CDravDrwgItem* item : page->IncludedItems(&CDravBreakout::kClass)) {
            const auto* breakout = static_cast<const CDravBreakout*>(item);
            const std::string key = breakout->GetEdifCellKey();
            if (m_breakoutCells.count(key) != 0)
                continue;
            const std::string cell = "BREAKOUT_" + std::to_string(m_breakoutCells.size() + 1);
            m_breakoutCells[key] = cell;
            Line(2, "(cell " + m_names.Definition(cell));
            Line(3, "(cellType RIPPER)");
            Line(3, "(view VIEW_1");
            Line(4, "(viewType SCHEMATIC)");
            Line(4, "(interface");
            breakout->WriteEdifSymbol(5, m_out);
            Line(4, ")");
            Line(3, ")");
            Line(2, ")");
        }
}

void EdifWriter::WriteContinueCell() const
{
    const bool tied = std::any_of(m_drawing.Pages().begin(), m_drawing.Pages().end(), [](const auto& page) {
        for (CDravDrwgItem* item : page->IncludedItems())
            if (platform::objectCast<CDravGround>(item) || platform::objectCast<CDravContinue>(item))
                return true;
        return false;
    });
    if (!tied)
        return;
    Line(2, "(cell CONTINUE");
    Line(3, "(cellType TIE)");
    Line(3, "(view VIEW_1");
    Line(4, "(viewType SCHEMATIC)");
    Line(4, "(interface (port N0 (direction INOUT)))");
    Line(3, ")");
    Line(2, ")");
}

void EdifWriter::WriteSchematicCell()
{
    m_instances.clear();
    m_instanceCounters.clear();
    m_instanceNames.clear();
    const CDravConfig* config = m_drawing.CurrentConfig();
    const std::string view = EdifViewName(config ? config->m_name : std::string());
    Line(2, "(cell " + m_names.Definition(m_drawingName));
    Line(3, "(cellType GENERIC)");
    Line(3, "(view " + m_names.Definition(view));
    Line(4, "(viewType SCHEMATIC)");
    Line(4, "(interface");
    Line(5, "(port GROUND)");
    Line(4, ")");
    Line(4, "(contents");
    WriteOffPageConnectors();
    for (const auto& page : m_drawing.Pages())
        WritePage(*page);
    Line(4, ")");
    Line(3, ")");
    Line(2, ")");
}

void EdifWriter::WriteOffPageConnectors()
{
    std::set<std::int32_t> written;
    for (const auto& page : m_drawing.Pages())
        for (CDravDrwgItem* item : page->IncludedItems(&CDravContinue::kClass)) {
            const std::int32_t node = item->GetPinNode(0, false);
            if (node >= 0 && written.insert(node).second)
                Line(5, "(offPageConnector " + m_names.Definition(NodeNetName(node)) + ")");
        }
}

void EdifWriter::WritePage(CDravPage& page)
{
    Line(5, "(page " + m_names.Definition("PAGE_" + std::to_string(page.m_number)));
    const std::int64_t w = m_drawing.m_pageWidth, h = m_drawing.m_pageHeight;
    Line(6, "(pageSize (rectangle (pt 25400 -25400) (pt " + std::to_string(25400 + w) + " " +
                std::to_string(-25400 - h) + ")))");
    WriteInstances(page);
    WriteFreeLabels(page);
    WritePageNets(page);
    Line(5, ")");
}

std::string EdifWriter::NodeNetName(std::int32_t node) const
{
    return EdifNodeName(m_drawing.GetNodeName(node));
}

const std::string& EdifWriter::NameInstance(const CDravDrwgItem& item, const std::string& name)
{
    std::string unique = name;
    for (int k = 2; !m_instanceNames.insert(unique).second; ++k)
        unique = name + "_" + std::to_string(k);
    return m_instances[&item] = unique;
}

std::string EdifWriter::InstanceNameOf(const CDravDrwgItem* item) const
{
    auto found = m_instances.find(item);
    return found == m_instances.end() ? std::string() : found->second;
}

} // namespace schematic
