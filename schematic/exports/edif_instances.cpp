// The instances and free-label comment graphics of a page.
#include "schematic/exports/edif_writer.h"

#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "symbols/edif_output.h"

namespace schematic {
namespace {

// The colour a label is drawn in: node names in the node colour, every
// other label in the part-label colour.
platform::ColorRef LabelColour(const CDravLabel& label)
{
    const ItemChars* chars = label.GetCharacteristics();
    if (!chars)
        return 0;
    // The kinds are tested as a range, so a kind added to the enumeration between these two would
    // take the node colour as well.
    const bool nodeName = label.m_kind >= kLabelPinNode && label.m_kind <= kLabelContinuation;
    return (*chars)[nodeName ? ItemChars::nodeColor : ItemChars::partLabelColor];
}

} // namespace

// The symbol's cell comes first; the breakout cell is tried only if the item has no symbol or its
// symbol has no cell. An item that matches neither is skipped without a message.
void EdifWriter::WriteInstances(CDravPage& page)
{
    for (CDravDrwgItem* item : page.IncludedItems()) {
        // Using end() for an item without a symbol lets the one test below cover both a null
        // symbol and a symbol that has no cell.
        auto symbolCell = item->m_symbol ? m_symbolCells.find(item->m_symbol) : m_symbolCells.end();
        if (symbolCell != m_symbolCells.end()) {
            WriteSymbolInstance(*item, symbolCell->second);
        } else if (auto* breakout = platform::objectCast<CDravBreakout>(item)) {
            auto breakoutCell = m_breakoutCells.find(breakout->GetEdifCellKey());
            if (breakoutCell != m_breakoutCells.end())
                WriteBreakoutInstance(*item, breakoutCell->second);
        }
    }
}

// Items with a part id of 0 or more are named by their description or a fallback, and carry a
// designator and an ID property. The others have only their description to go by, so a running
// number tells them apart.
void EdifWriter::WriteSymbolInstance(CDravDrwgItem& item, const std::string& cell)
{
    std::string name = EdifCapitals(item.GetDescription());
    const bool browserPart = item.m_partId >= 0;
    if (!browserPart) {
        // The node name is added before counting, so continuations are counted separately for each
        // node: description "Cont" on a node named OUT gives CONT_OUT_1, then CONT_OUT_2.
        if (platform::objectCast<CDravContinue>(&item))
            name += "_" + m_drawing.GetNodeName(item.GetPinNode(0, false));
        // The counter's key is the name before the number is appended. The first item named GND
        // becomes GND_1 and the next GND_2.
        name += "_" + std::to_string(++m_instanceCounters[name]);
    } else {
        // A part without a label (a subdrawing's instance) is named by its
        // reference designator, else by its part id: an instance needs a name.
        if (name.empty())
            name = EdifCapitals(m_drawing.GetPartString(item.m_partId));
        if (name.empty())
            name = "PART_" + std::to_string(item.m_partId);
        // The prefix is added after the fallbacks, so it applies to them too: part 12 with neither
        // description nor part string, and key 'Y', becomes TEST_PART_12.
        if (m_drawing.Browser().GetPartKey(item.m_partId) == 'Y')
            name = "TEST_" + name;
    }
    // From here on only the name that NameInstance returns is used, so the instance and its
    // designator carry the same text.
    name = NameInstance(item, name);
    Line(6, "(instance " + m_names.Definition(name));
    Line(7, "(viewRef VIEW_1 (cellRef " + m_names.Legal(cell) + "))");
    Line(7, "(transform");
    const std::string orientation = EdifOrientationName(item.m_orientation);
    if (!orientation.empty())
        Line(8, "(orientation " + orientation + ")");
    Line(8, symbols::EdifFormat("(origin (pt %d %d))", item.GetLocation().x, item.GetLocation().y));
    Line(7, ")");
    if (browserPart) {
        Line(7, "(designator " + EdifQuoted(name) + ")");
        Line(7, "(property ID");
        Line(8, symbols::EdifFormat("(integer %d)", item.m_partId));
        Line(8, "(owner \"Korvalen\")");
        Line(7, ")");
    }
    WriteInstanceLabels(item);
    Line(6, ")");
}

// The item must be a CDravBreakout, because the cast that reads its orientation is unchecked.
// WriteInstances calls this only after objectCast has succeeded.
void EdifWriter::WriteBreakoutInstance(CDravDrwgItem& item, const std::string& cell)
{
    const std::string name = NameInstance(item, cell + "_" + std::to_string(++m_instanceCounters[cell]));
    Line(6, "(instance " + m_names.Definition(name));
    Line(7, "(viewRef VIEW_1 (cellRef " + m_names.Legal(cell) + "))");
    Line(7, "(transform");
    // A breakout of no known orientation says none; EDIF then takes R0.
    const std::string orientation = static_cast<const CDravBreakout&>(item).GetEdifOrientation();
    if (orientation != "*")
        Line(8, "(orientation " + orientation + ")");
    Line(8, symbols::EdifFormat("(origin (pt %d %d))", item.GetLocation().x, item.GetLocation().y));
    Line(7, ")");
    Line(6, ")");
}

void EdifWriter::WriteInstanceLabels(const CDravDrwgItem& item)
{
    const CDravLabel* first = platform::objectCast<CDravContinue>(&item) ? item.GetNodeLabel(0) : item.GetPartLabel();
    const CDravLabel* labels[] = {first, item.GetCommentLabel()};
    // The number follows the slot, not the count of labels present: an item with only a comment
    // label writes LABEL_2 and no LABEL_1.
    for (int i = 0; i < 2; ++i)
        if (labels[i]) {
            const std::string head = "(property LABEL_" + std::to_string(i + 1);
            WriteLabel(*labels[i], 7, &head);
        }
}

// A head makes the text a named property of an instance. Callers that have already opened a
// commentGraphics block pass null instead.
void EdifWriter::WriteLabel(const CDravLabel& label, int level, const std::string* head) const
{
    const platform::ColorRef colour = LabelColour(label);
    const Point32 origin = label.TextOrigin();
    label.m_text.WriteEdif(level, m_out, &colour, origin.x, origin.y, 0, head);
}

void EdifWriter::WriteFreeLabels(CDravPage& page)
{
    // The block is opened by the first free label found, so a page without free labels writes no
    // empty commentGraphics.
    bool opened = false;
    for (CDravDrwgItem* item : page.IncludedItems(&CDravLabel::kClass)) {
        const auto* label = static_cast<const CDravLabel*>(item);
        if (label->m_kind != kLabelFree)
            continue;
        if (!opened)
            Line(6, "(commentGraphics");
        opened = true;
        WriteLabel(*label, 7, nullptr);
    }
    if (opened)
        Line(6, ")");
}

} // namespace schematic
