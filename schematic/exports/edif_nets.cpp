// The nets of a page: one net per bus name, then one per node that a pin of
// the page carries. A node whose pins reach a ground or a continuation is a
// tied net: its pins are split into sub-nets, one per ground or continuation
// reached, each joined to the tie cell's instance of the node.
#include "schematic/exports/edif_writer.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/model/pin_index.h"
#include "schematic/model/wire.h"
#include "symbols/edif_output.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace schematic {

namespace {

// The indent level of a page's nets; the sub-nets of a tied net are written one level deeper.
constexpr int kNetLevel = 6;

// Records grouped by node (list order kept); nodes outside the table are left out.
template <class Record>
std::vector<std::vector<Record>> GroupByNode(const std::vector<Record>& records, std::int32_t nodeCount)
{
    // A negative count is raised to 0 first, since casting it to size_t would ask for an enormous
    // vector.
    std::vector<std::vector<Record>> groups(static_cast<std::size_t>(std::max(nodeCount, 0)));
    for (const Record& r : records)
        if (r.node >= 0 && r.node < nodeCount)
            groups[static_cast<std::size_t>(r.node)].push_back(r);
    return groups;
}

} // namespace

// Sorts the page's items into pins, wires, breakouts, buses and bus names in one pass. The lists
// keep the order of IncludedItems, which fixes the order of the output. If memory runs out, a
// message is shown and the lists gathered so far are returned, so the export goes on with those.
EdifWriter::PageConnections EdifWriter::CollectConnections(CDravPage& page) const
{
    PageConnections c;
    // The export moves nothing: the pins' places are looked up in an index.
    const PinIndex index(page);
    try {
        for (CDravDrwgItem* item : page.IncludedItems()) {
            const int pins = item->GetPinCount();
            if (pins > 0) {
                const bool wire = platform::objectCast<CDravWire>(item) != nullptr;
                // A wire is recorded once, by its pin 0, because WriteWire draws both ends from
                // the one record. A record for each end would draw the wire twice. The wire is
                // therefore grouped under the node of pin 0.
                for (int pin = 0; pin < (wire ? 1 : pins); ++pin) {
                    const PinRecord r{item->GetPinNode(pin, false), item, pin,
                                      page.FindGroundOrContinuationAtPin(item, pin)};
                    (wire ? c.wires : c.pins).push_back(r);
                }
                // A breakout has pins as well, so it is found in both lists: its pins join their
                // node nets, and the item itself joins the net of its bus.
                if (platform::objectCast<CDravBreakout>(item))
                    c.breakouts.push_back(item);
            } else if (auto* bus = platform::objectCast<CDravBus>(item)) {
                c.buses.push_back(item);
                const std::string name = bus->GetBusName();
                // The linear search keeps the names in the order first met, where a set would need
                // a separate record of it. Several segments with the same name lead to one net.
                if (std::find(c.busNames.begin(), c.busNames.end(), name) == c.busNames.end())
                    c.busNames.push_back(name);
            }
        }
    } catch (const std::bad_alloc&) {
        platform::messages().show("Not enough memory to create net.", "", platform::mb::Ok);
    }
    return c;
}

// Bus nets come first, then node nets in ascending node number. A node that has wires on the page
// but no other item's pin gets no net, since only the pin groups are tested.
void EdifWriter::WritePageNets(CDravPage& page)
{
    const PageConnections connections = CollectConnections(page);
    for (const std::string& bus : connections.busNames)
        WriteBusNet(connections, bus);
    const std::int32_t nodeCount = m_drawing.Nodes().Size();
    const auto pins = GroupByNode(connections.pins, nodeCount);
    const auto wires = GroupByNode(connections.wires, nodeCount);
    for (std::int32_t n = 0; n < nodeCount; ++n)
        if (!pins[static_cast<std::size_t>(n)].empty())
            WriteNodeNet(n, pins[static_cast<std::size_t>(n)], wires[static_cast<std::size_t>(n)]);
}

// Writes the net in three parts: the breakouts joined to the bus, the lines of its segments as one
// figure, and a comment block for each segment that has a label. Segments belong together by name
// alone, whether or not they touch.
void EdifWriter::WriteBusNet(const PageConnections& connections, const std::string& bus)
{
    const int L = kNetLevel;
    auto named = [&](const CDravDrwgItem* item) {
        const auto* segment = platform::objectCast<CDravBus>(item);
        return segment && segment->GetBusName() == bus;
    };
    Line(L, "(net " + m_names.Definition(EdifCapitals(bus)));
    Line(L + 1, "(joined");
    for (const CDravDrwgItem* item : connections.breakouts) {
        const auto* breakout = static_cast<const CDravBreakout*>(item);
        const std::string instance = InstanceNameOf(item);
        // A breakout attached to no bus or to another one is left out, as is one without an
        // instance name, which a reference could not point to.
        if (breakout->m_bus && breakout->m_bus->GetBusName() == bus && !instance.empty())
            Line(L + 2, "(portRef BUS (instanceRef " + m_names.Legal(instance) + "))");
    }
    Line(L + 1, ")");
    Line(L + 1, "(figure BUS");
    for (const CDravDrwgItem* item : connections.buses)
        if (named(item)) {
            const auto* segment = static_cast<const CDravBus*>(item);
            const Point32 end = segment->End();
            Line(L + 2, symbols::EdifFormat("(path (pointList (pt %d %d) (pt %d %d)))", segment->m_x, segment->m_y,
                                            end.x, end.y));
        }
    Line(L + 1, ")");
    for (const CDravDrwgItem* item : connections.buses)
        if (named(item) && item->GetNodeLabel(0)) {
            Line(L + 1, "(commentGraphics");
            WriteLabel(*item->GetNodeLabel(0), L + 2, nullptr);
            Line(L + 1, ")");
        }
    Line(L, ")");
}

// The port is named after the pin's index, counted from 0, so pin 2 is written as N2. Numbering
// the pins differently here would break the match with the ports of the cells.
void EdifWriter::WritePortRef(int level, const PinRecord& record)
{
    // A pin of an item that became no instance has nothing to refer to.
    const std::string instance = InstanceNameOf(record.item);
    if (!instance.empty())
        Line(level, symbols::EdifFormat("(portRef N%d (instanceRef ", record.pin) + m_names.Legal(instance) + "))");
}

// The pins must not be empty, since the first one is read to choose the form of the net;
// WritePageNets skips nodes without pins. Both forms list the pins as joined. An untied net then
// draws its dots and wires directly, while a tied one leaves the drawing to its sub-nets.
void EdifWriter::WriteNodeNet(std::int32_t n, const std::vector<PinRecord>& pins, const std::vector<PinRecord>& wires)
{
    const int L = kNetLevel;
    const std::string x = NodeNetName(n);
    const bool tied = pins.front().link != nullptr;
    Line(L, "(net " + m_names.Definition("NODE_" + x));
    Line(L + 1, "(joined");
    // Node 0 is joined to the port GROUND; other nodes use a port named after the node.
    if (tied)
        Line(L + 2, n == 0 ? "(portRef GROUND)" : "(portRef " + m_names.Legal(x) + ")");
    for (const PinRecord& r : pins)
        WritePortRef(L + 2, r);
    Line(L + 1, ")");
    if (tied) {
        WriteTiedSubnets(n, pins, wires);
    } else {
        // One set serves the pins and the wires, so a wire end lying on a pin adds no second dot
        // or node number.
        DotSet dots;
        for (const PinRecord& r : pins)
            WriteDot(L + 1, r.item->GetPinPoint(r.pin, false), n, dots);
        for (const PinRecord& w : wires)
            WriteWire(L + 1, w, dots);
    }
    Line(L, ")");
}

// Writes an instance of the CONTINUE cell for the node, a net numbered 0 that joins it to the
// node's port, and then one net for each link, joined to the same instance. With x as VCC and two
// links, the nets are NODE_VCC_0, NODE_VCC_1 and NODE_VCC_2.
void EdifWriter::WriteTiedSubnets(std::int32_t n, const std::vector<PinRecord>& pins,
                                  const std::vector<PinRecord>& wires)
{
    const int L = kNetLevel + 1;
    const std::string x = NodeNetName(n);
    // This must be built from the same text as the Definition below, as the name table then gives
    // the reference and the instance the same identifier.
    const std::string tie = m_names.Legal("CONTINUE_" + x);
    const std::string tieRef = "(portRef N0 (instanceRef " + tie + "))";
    const std::string source = n == 0 ? "(portRef GROUND)" : "(portRef " + m_names.Legal(x) + ")";
    Line(L, "(instance " + m_names.Definition("CONTINUE_" + x) + " (viewRef VIEW_1 (cellRef CONTINUE )))");
    Line(L, "(net " + m_names.Definition("NODE_" + x + "_0"));
    Line(L + 1, "(joined");
    Line(L + 2, tieRef);
    Line(L + 2, source);
    Line(L + 1, ")");
    Line(L, ")");
    // The sub-nets, one per ground or continuation reached, in the order
    // first met, each with its pins and wires.
    struct Subnet {
        // These point into the caller's vectors, which must stay unchanged until the sub-nets are
        // written.
        std::vector<const PinRecord*> pins, wires;
    };
    std::vector<Subnet> subnets;
    std::unordered_map<const CDravDrwgItem*, std::size_t> subnetOf;
    for (const PinRecord& r : pins)
        if (r.link) {
            // The current size is the index the new sub-net will get, and emplace ignores it if
            // the link is already known. Pins with links G, H, G thus go to sub-nets 0, 1 and 0.
            const auto [at, added] = subnetOf.emplace(r.link, subnets.size());
            if (added)
                subnets.emplace_back();
            subnets[at->second].pins.push_back(&r);
        }
    // Wires never open a sub-net. A wire is written only if its link is one that a pin has already
    // brought in, so this loop must follow the one over the pins.
    for (const PinRecord& w : wires)
        if (auto at = subnetOf.find(w.link); at != subnetOf.end())
            subnets[at->second].wires.push_back(&w);
    for (std::size_t m = 0; m < subnets.size(); ++m) {
        // The index is raised by one because number 0 is taken by the net that joins the tie to
        // the node's port.
        Line(L, "(net " + m_names.Definition("NODE_" + x + "_" + std::to_string(m + 1)));
        Line(L + 1, "(joined");
        Line(L + 2, tieRef);
        for (const PinRecord* r : subnets[m].pins)
            WritePortRef(L + 2, *r);
        Line(L + 1, ")");
        // The set starts empty for each sub-net, so a point is drawn once within a sub-net,
        // whatever the others have drawn.
        DotSet dots;
        for (const PinRecord* r : subnets[m].pins)
            WriteDot(L + 1, r->item->GetPinPoint(r->pin, false), n, dots);
        for (const PinRecord* w : subnets[m].wires)
            WriteWire(L + 1, *w, dots);
        Line(L, ")");
    }
}

// A point already in the set is skipped along with its number, so the first node to reach a point
// decides what is shown there. Node 0 gets a dot but no number, and the range check guards the
// lookup in Nodes().
void EdifWriter::WriteDot(int level, Point32 at, std::int32_t node, DotSet& written) const
{
    if (!written.insert({at.x, at.y}).second)
        return;
    Line(level, symbols::EdifFormat("(figure NODE_NUM (dot (pt %d %d)))", at.x, at.y));
    // Numbered nodes show their number beside each dot; named ones do not.
    if (node > 0 && node < m_drawing.Nodes().Size() && m_drawing.Nodes()[node].longName == 0)
        WriteNodeNumber(level, at, node);
}

// The ends are passed to WriteDot with their own nodes and the caller's set, so wires that meet at
// a corner share one dot. The wire's node label, if it has one, follows in its own block.
void EdifWriter::WriteWire(int level, const PinRecord& record, DotSet& written) const
{
    const Point32 a = record.item->GetPinPoint(0, false), b = record.item->GetPinPoint(1, false);
    Line(level, symbols::EdifFormat("(figure WIRE (path (pointList (pt %d %d) (pt %d %d))))", a.x, a.y, b.x, b.y));
    WriteDot(level, a, record.item->GetPinNode(0, false), written);
    WriteDot(level, b, record.item->GetPinNode(1, false), written);
    if (const CDravLabel* label = record.item->GetNodeLabel(0)) {
        Line(level, "(commentGraphics");
        WriteLabel(*label, level + 1, nullptr);
        Line(level, ")");
    }
}

void EdifWriter::WriteNodeNumber(int level, Point32 at, std::int32_t node) const
{
    Line(level, "(commentGraphics");
    Line(level + 1, "(annotate");
    Line(level + 2, "(stringDisplay " + EdifQuoted(m_drawing.GetNodeName(node)));
    Line(level + 3, "(display NODE_NUM");
    Line(level + 4, "(justify UPPERLEFT) (orientation R0)");
    // The text is set off from the dot so that the two do not overlap: a dot at (100, 200) has its
    // number at (124, 192).
    Line(level + 4, symbols::EdifFormat("(origin (pt %d %d))", at.x + 24, at.y - 8));
    Line(level + 3, ")");
    Line(level + 2, ")");
    Line(level + 1, ")");
    Line(level, ")");
}

} // namespace schematic
