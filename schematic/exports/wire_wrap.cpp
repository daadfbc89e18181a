/*
 * Turns a drawing's part pins into the wire-wrap table and saves it. Pins are first collected into
 * one list per node, then the lists are checked for characters the table cannot hold, and only
 * then is each list chained by distance and formatted. The export command asks for a path before
 * any of this and shows a message if writing fails. The list index is the node number throughout,
 * so the lists must keep their empty entries.
 */
#include "schematic/exports/wire_wrap.h"

#include "common/control_bytes.h"
#include "common/text_utils.h"
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/page.h"

#include <algorithm>

namespace schematic {

WireWrapNodeLists CollectWireWrapPins(CDravDrawing& drawing)
{
    const std::int32_t nodeCount = drawing.Nodes().Size();
    // A negative count would turn into a huge size in the cast, so it is raised to zero first.
    WireWrapNodeLists lists(static_cast<std::size_t>(std::max(nodeCount, 0)));
    for (const auto& page : drawing.Pages()) {
        for (CDravDrwgItem* item : page->IncludedItems()) {
            const int pins = item->GetPinCount();
            if (pins <= 0 || item->m_partId < 0)
                continue;
            const std::string refDes = drawing.GetPartString(item->m_partId);
            const std::string partText = drawing.Browser().GetPartNumValStr(item->m_partId);
            for (int pin = 0; pin < pins; ++pin) {
                const std::int32_t node = item->GetPinNode(pin, false);
                // The node number is used as an index just below, so it has to lie inside the
                // lists.
                if (node < 0 || node >= nodeCount)
                    continue;
                const Point32 at = item->GetPinPoint(pin, false);
                lists[static_cast<std::size_t>(node)].push_back({node, refDes, partText, pin, at.x, at.y});
            }
        }
    }
    // Pins were appended; the lists hold the one collected last first.
    for (auto& list : lists)
        std::reverse(list.begin(), list.end());
    return lists;
}

// The list is taken by value because it is used up on the way. With pins at x 5000, 100 and 2000
// the first step takes 100, and from there 2000 is 1900 away against 4900, so 5000 comes last.
std::vector<WireWrapPinEntry> ChainNodePins(std::vector<WireWrapPinEntry> list)
{
    std::vector<WireWrapPinEntry> chain;
    chain.reserve(list.size());
    std::int32_t x = 0, y = 0;
    while (!list.empty()) {
        std::size_t nearest = 0;
        int nearestDistance = PointDistance(x, y, list[0].x, list[0].y);
        for (std::size_t i = 1; i < list.size(); ++i) {
            const int distance = PointDistance(x, y, list[i].x, list[i].y);
            // The comparison is strict, so a later pin at the same whole distance does not
            // displace an earlier one.
            if (distance < nearestDistance) {
                nearest = i;
                nearestDistance = distance;
            }
        }
        chain.push_back(std::move(list[nearest]));
        // Erasing keeps the remaining pins in order, which the rule for equal distances relies on.
        // Filling the gap with the last pin would be quicker but would change who wins.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(nearest));
        x = chain.back().x;
        y = chain.back().y;
    }
    return chain;
}

std::string WireWrapNodeTitle(const CDravDrawing& drawing, std::int32_t node)
{
    return node == 0 ? std::string("Ground") : drawing.GetNodeName(node);
}

std::string WireWrapRefusal(const CDravDrawing& drawing, const WireWrapNodeLists& lists)
{
    constexpr std::string_view kTarget = "wire-wrap table";
    for (const std::vector<WireWrapPinEntry>& list : lists) {
        if (list.empty())
            continue;
        // The node's title is checked before its pins, and the first bad text found is the only
        // one reported.
        const std::string title = WireWrapNodeTitle(drawing, list.front().node);
        if (const std::size_t at = korvalen::FirstUnwritableByte(title); at != std::string::npos)
            return korvalen::UnwritableTextMessage("node " + title, kTarget, "name", title, at);
        for (const WireWrapPinEntry& entry : list) {
            const std::pair<const char*, const std::string*> texts[] = {{"designator", &entry.refDes},
                                                                        {"part number and value", &entry.partText}};
            for (const auto& [what, text] : texts)
                if (const std::size_t at = korvalen::FirstUnwritableByte(*text); at != std::string::npos)
                    return korvalen::UnwritableTextMessage("part " + entry.refDes, kTarget, what, *text, at);
        }
    }
    return {};
}

std::string WireWrapTableText(CDravDrawing& drawing)
{
    return WireWrapTableText(drawing, CollectWireWrapPins(drawing));
}

std::string WireWrapTableText(const CDravDrawing& drawing, const WireWrapNodeLists& lists)
{
    const std::size_t count = lists.size();
    std::string text;
    // The header goes with the first node that has pins, which need not be node 0.
    bool first = true;
    for (std::size_t n = 0; n < count; ++n) {
        if (lists[n].empty())
            continue;
        const std::vector<WireWrapPinEntry> chain = ChainNodePins(lists[n]);
        text += FormatNodeListing(chain, first, WireWrapNodeTitle(drawing, chain.front().node));
        first = false;
        // The separator looks at the position in the lists, so a last block followed only by empty
        // nodes still ends in an empty line.
        if (n + 1 < count)
            text += '\n';
    }
    return text;
}

ExportResult WriteWireWrapTable(CDravDrawing& drawing, const std::string& path)
{
    // The pins are collected once, so the check and the text see the same ones. A refusal returns
    // before the file is touched.
    const WireWrapNodeLists lists = CollectWireWrapPins(drawing);
    if (std::string refusal = WireWrapRefusal(drawing, lists); !refusal.empty())
        return {false, std::move(refusal)};
    const std::string text = WireWrapTableText(drawing, lists);
    std::string crlf;
    // The extra sixteenth is only a guess at the number of lines; the string grows if there are
    // more.
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return WriteExportFile(path, crlf);
}

ExportFileRequest WireWrapFileRequest(const CDravDrawing& drawing)
{
    ExportFileRequest request;
    request.filter = "Wire-Wrap Table (*.WRP)|*.WRP||";
    request.defaultExtension = "WRP";
    request.fileName = DefaultExportPath(drawing.GetPathName(), drawing.GetTitle(), "WRP");
    request.confirmOverwrite = true;
    return request;
}

ExportResult ExportWireWrapTable(CDravDrawing& drawing, const ChooseExportFile& choose)
{
    const std::string path = ChosenExportPath(choose, WireWrapFileRequest(drawing));
    // An empty path means that no file was chosen. The result is then not ok but has no error
    // text, and no message appears.
    if (path.empty())
        return {};
    ExportResult result = WriteWireWrapTable(drawing, path);
    if (!result.ok)
        platform::messages().show(result.error, "Dravmont Error", platform::mb::IconError);
    return result;
}

} // namespace schematic
