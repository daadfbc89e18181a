// Keeping the node numbers right after an edit: the pins an edit disturbs are
// collected before it, and afterwards the page decides which numbers survive,
// releases the pins whose numbers no longer hold and joins them again.
#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"

#include <algorithm>

namespace schematic {

void CDravPage::TallyBusData(CBusData* data)
{
    for (auto& [d, n] : m_busTally)
        if (d == data) {
            ++n;
            return;
        }
    m_busTally.push_back({data, 1});
}

void CDravPage::CollectPinsForUpdate(CDravDrwgItem* item)
{
    if (!item)
        return;
    if (auto* bus = platform::objectCast<CDravBus>(item)) {
        TallyBusData(bus->m_data);
        for (CDravBreakout* b : bus->Breakouts(false))
            CollectPinsForUpdate(b);
    }
    if (platform::objectCast<CDravCPTestPt>(item))
        m_edited.Add(item, 0, m_currentLayer);
    if (auto* part = platform::objectCast<CDravPart>(item))
        for (CDravCPTestPt* tp : part->TestPoints())
            m_neighbours.Add(tp, 0, m_currentLayer);
    for (int i = 0; i < item->GetPinCount(); ++i) {
        m_edited.Add(item, i, item->m_layer);
        const Point32 p = item->GetPinPoint(i, false);
        for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr))
            if (h.item != item)
                m_neighbours.Add(h.item, h.pin, h.item->m_layer);
    }
}

namespace {

// What becomes of the number of a node an edit touched.
enum class NodeFate {
    Undecided,
    EditedPinsLetGo,    // the neighbour pins keep it
    NeighbourPinsLetGo, // the edited pins keep it (they reach its anchor, or outnumber the neighbours)
    FirstGroupKeeps,    // the neighbour pins lie in several places: the first place met keeps it
};

bool OnItsLayer(const PendingPin& r)
{
    return r.layer && r.item && r.layer->Contains(r.item);
}

} // namespace

// What renumbering learns of each node, indexed by node number.
struct NodeTally {
    explicit NodeTally(std::int32_t nodeCount)
        : size(nodeCount), editedPins(Slots(), 0), neighbourPins(Slots(), 0), groups(Slots(), 0), firstGroupAt(Slots()),
          seen(Slots(), 0), kept(Slots(), 0), keptAt(Slots()), fate(Slots(), NodeFate::Undecided)
    {
    }
    std::size_t Slots() const { return static_cast<std::size_t>(size); }
    bool InRange(std::int32_t node) const { return node >= 0 && node < size; }

    std::int32_t size;
    std::vector<std::int32_t> editedPins;    // edited pins on the node
    std::vector<std::int32_t> neighbourPins; // items met by the neighbour pins on the node
    // The places of the neighbour pins on the node (pins within 127 of the
    // first pin of a place belong to it), counted up to two: only whether
    // they lie in one place or several matters.
    std::vector<char> groups;
    std::vector<Point32> firstGroupAt; // the first pin of the first place
    std::vector<char> seen;            // an edited or a neighbour pin is on the node
    std::vector<char> kept;            // a neighbour pin kept the number
    std::vector<Point32> keptAt;       // where the first neighbour group keeping it lies
    std::vector<NodeFate> fate;
};

void CDravPage::AdjustNodeNumbers(bool itemsRemain)
{
    if (!m_drawing) {
        m_edited.RemoveAll();
        m_neighbours.RemoveAll();
        return;
    }
    if (!m_busTally.empty())
        ResolveBusJoins(itemsRemain);
    NodeTally tally(m_drawing->Nodes().Size());
    TallyEditedPins(tally, itemsRemain);
    TallyNeighbourGroups(tally);
    JoinNeighbourWires(tally);
    MarkAnchoredNodes(tally);
    DecideNodeFates(tally, itemsRemain);
    ReleaseNeighbourPins(tally);
    ReleaseEditedPins(tally);
    if (itemsRemain) {
        RecalcAllItems(1);
        m_neighbours.AppendList(m_edited);
    } else {
        m_edited.RemoveAll();
    }
    RejoinNeighbourPins();
    m_neighbours.RemoveAll();
    m_edited.RemoveAll();
    RecalcAllItems(1);
}

// Counts the edited pins by node; a wire end joins the wire it meets first,
// and what lies along an edited wire or under an edited part becomes a neighbour.
void CDravPage::TallyEditedPins(NodeTally& tally, bool itemsRemain)
{
    for (auto it = m_edited.Records().begin(); it != m_edited.Records().end(); ++it) {
        const PendingPin& E = *it;
        for (int again = 0; again < 8; ++again) {
            const std::int32_t node = E.item->GetPinNode(E.pin, false);
            m_neighbours.RemoveMatching(E.item, E.pin);
            if (!itemsRemain || !OnItsLayer(E))
                break;
            auto* wire = platform::objectCast<CDravWire>(E.item);
            if (wire && JoinWires(wire, E.pin) && wire->GetPinNode(0, false) != node)
                continue;
            if (tally.InRange(node) && !platform::objectCast<CDravGround>(E.item) && (!wire || E.pin == 0))
                ++tally.editedPins[static_cast<std::size_t>(node)];
            if (wire && E.pin == 0) {
                for (const PinHit& h : PinsInRect(wire->GetRect(true)))
                    if (h.item != wire && !m_edited.Contains(h.item, h.pin))
                        m_neighbours.Add(h.item, h.pin, h.item->m_layer);
            }
            if (auto* part = platform::objectCast<CDravPart>(E.item))
                for (CDravDrwgItem* tp : IncludedItems(&CDravCPTestPt::kClass))
                    if (part->HitTest(tp->m_x, tp->m_y))
                        m_neighbours.Add(tp, 0, tp->m_layer);
            break;
        }
    }
}

namespace {

// A pin at p begins a new place of the node's neighbour pins unless it lies
// in the square of half-side 127 around the first place's first pin.
void CountNeighbourPlace(NodeTally& tally, std::size_t k, Point32 p)
{
    if (tally.groups[k] >= 2)
        return;
    const Point32 first = tally.firstGroupAt[k];
    if (tally.groups[k] == 1 && std::int64_t(first.x) >= std::int64_t(p.x) - 127 &&
        std::int64_t(first.x) < std::int64_t(p.x) + 127 && std::int64_t(first.y) > std::int64_t(p.y) - 127 &&
        std::int64_t(first.y) <= std::int64_t(p.y) + 127)
        return;
    if (tally.groups[k] == 0)
        tally.firstGroupAt[k] = p;
    ++tally.groups[k];
}

} // namespace

void CDravPage::TallyNeighbourGroups(NodeTally& tally)
{
    for (const PendingPin& N : m_neighbours.Records()) {
        const std::int32_t node = N.item->GetPinNode(N.pin, false);
        if (!tally.InRange(node) || !OnItsLayer(N))
            continue;
        const std::size_t k = static_cast<std::size_t>(node);
        CountNeighbourPlace(tally, k, N.item->GetPinPoint(N.pin, false));
        if (platform::objectCast<CDravGround>(N.item))
            continue;
        if (auto* w = platform::objectCast<CDravWire>(N.item))
            tally.neighbourPins[k] += w->CountConnectedItems(*this, N.pin, true);
        else
            ++tally.neighbourPins[k];
    }
}

// A neighbour wire end joins the wire it meets; what meets the joined end
// becomes a neighbour too.
void CDravPage::JoinNeighbourWires(NodeTally& tally)
{
    for (auto it = m_neighbours.Records().begin(); it != m_neighbours.Records().end(); ++it) {
        const PendingPin& N = *it;
        if (!OnItsLayer(N))
            continue;
        const std::int32_t node = N.item->GetPinNode(N.pin, false);
        if (auto* w = platform::objectCast<CDravWire>(N.item); w && (N.pin == 0 || N.pin == 1) && JoinWires(w, N.pin)) {
            if (tally.InRange(node))
                --tally.neighbourPins[static_cast<std::size_t>(node)];
            const Point32 p = w->GetPinPoint(N.pin, false);
            for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr)) {
                if (h.item == w || m_neighbours.Contains(h.item, h.pin))
                    continue;
                m_neighbours.Add(h.item, h.pin, h.item->m_layer);
                if (tally.InRange(node) && !platform::objectCast<CDravGround>(h.item))
                    ++tally.neighbourPins[static_cast<std::size_t>(node)];
            }
        }
        if (tally.InRange(node))
            tally.seen[static_cast<std::size_t>(node)] = 1;
    }
}

// A node an edited pin still reaches the anchor of stays with the edited pins.
void CDravPage::MarkAnchoredNodes(NodeTally& tally)
{
    for (const PendingPin& E : m_edited.Records()) {
        if (!OnItsLayer(E))
            continue;
        const std::int32_t node = E.item->GetPinNode(E.pin, false);
        if (!tally.InRange(node))
            continue;
        tally.seen[static_cast<std::size_t>(node)] = 1;
        if (PinReachesAnchor(E.item, E.pin))
            tally.fate[static_cast<std::size_t>(node)] = NodeFate::NeighbourPinsLetGo;
    }
}

void CDravPage::DecideNodeFates(NodeTally& tally, bool itemsRemain)
{
    for (std::size_t k = 0; k < tally.Slots(); ++k) {
        if (!tally.seen[k] || tally.fate[k] != NodeFate::Undecided)
            continue;
        if (tally.groups[k] >= 2)
            tally.fate[k] = NodeFate::FirstGroupKeeps;
        else if (itemsRemain && tally.neighbourPins[k] < tally.editedPins[k])
            tally.fate[k] = NodeFate::NeighbourPinsLetGo;
        else
            tally.fate[k] = NodeFate::EditedPinsLetGo;
    }
}

// Ground, dotted and continuation nodes hold a pin only where they have support.
bool CDravPage::IsSpecialNode(std::int32_t node) const
{
    return node == 0 || m_drawing->NodeIsDotted(node) || m_drawing->NodeHasContinuation(node, false);
}

void CDravPage::ReleaseNeighbourPins(NodeTally& tally)
{
    for (const PendingPin& N : m_neighbours.Records()) {
        if (!OnItsLayer(N))
            continue;
        const std::int32_t node = N.item->GetPinNode(N.pin, false);
        if (!tally.InRange(node))
            continue;
        const std::size_t k = static_cast<std::size_t>(node);
        if (IsSpecialNode(node) && CanReleasePinNode(N.item, N.pin)) {
            N.item->SetPinNodeWithUndo(*this, N.pin, kReleasedNode);
        } else if (PinNodeHasSupport(N.item, N.pin)) {
            tally.kept[k] = 1;
        } else if (tally.fate[k] == NodeFate::NeighbourPinsLetGo) {
            N.item->SetPinNodeWithUndo(*this, N.pin, kReleasedNode);
        } else if (tally.fate[k] == NodeFate::FirstGroupKeeps) {
            // The first location group met keeps the number: every pin of
            // that group keeps it, the pins of the other groups let go.
            const Point32 at = N.item->GetPinPoint(N.pin, false);
            if (!tally.kept[k]) {
                tally.kept[k] = 1;
                tally.keptAt[k] = at;
            } else if (std::llabs(std::int64_t(at.x) - tally.keptAt[k].x) >= 127 ||
                       std::llabs(std::int64_t(at.y) - tally.keptAt[k].y) >= 127) {
                N.item->SetPinNodeWithUndo(*this, N.pin, kReleasedNode);
            }
        }
    }
}

void CDravPage::ReleaseEditedPins(NodeTally& tally)
{
    for (const PendingPin& E : m_edited.Records()) {
        if (!OnItsLayer(E))
            continue;
        const std::int32_t node = E.item->GetPinNode(E.pin, false);
        if (!tally.InRange(node))
            continue;
        const NodeFate fate = tally.fate[static_cast<std::size_t>(node)];
        // An edited pin on a special node keeps it only where that node has
        // support at its new place (as the neighbour pins do).
        if (fate == NodeFate::EditedPinsLetGo || fate == NodeFate::FirstGroupKeeps ||
            (IsSpecialNode(node) && CanReleasePinNode(E.item, E.pin)))
            E.item->SetPinNodeWithUndo(*this, E.pin, kReleasedNode);
    }
}

void CDravPage::RejoinNeighbourPins()
{
    for (const PendingPin& R : m_neighbours.Records()) {
        if (!OnItsLayer(R))
            continue;
        if (auto* tp = platform::objectCast<CDravCPTestPt>(R.item)) {
            AttachPinTestPoint(tp);
            continue;
        }
        // A wire joins again at the end that was recorded and at its other
        // end: what met it at the recorded end may be a net of its own now.
        if (platform::objectCast<CDravWire>(R.item) && (R.pin == 0 || R.pin == 1)) {
            ConnectPinAtPoint(R.item, R.pin);
            ConnectPinAtPoint(R.item, 1 - R.pin);
        } else {
            ConnectPinAtPoint(R.item, R.pin);
        }
    }
}

bool CDravPage::ResolveBusJoins(bool)
{
    bool success = true;
    for (auto& [data, count] : m_busTally) {
        if (!data || m_drawing->GetBusDataUseCount(data) <= count)
            continue;
        bool first = true;
        for (CDravDrwgItem* i : IncludedItems(&CDravBus::kClass)) {
            auto* bus = static_cast<CDravBus*>(i);
            if (bus->m_data != data)
                continue;
            if (first) {
                first = false;
                continue;
            }
            m_drawing->ReleaseBusDataRef(data);
            bus->m_sourceData = data;
            bus->m_data = nullptr;
            bus->m_pending = 1;
        }
    }
    std::vector<CDravDrwgItem*> buses = IncludedItems(&CDravBus::kClass);
    for (auto it = buses.rbegin(); it != buses.rend(); ++it) {
        auto* bus = static_cast<CDravBus*>(*it);
        if (!bus->m_data && !ConnectBus(bus, false, nullptr))
            success = false;
    }
    for (int pass = 0; pass < 64; ++pass) {
        bool changed = false;
        buses = IncludedItems(&CDravBus::kClass);
        for (auto it = buses.rbegin(); it != buses.rend(); ++it) {
            auto* bus = static_cast<CDravBus*>(*it);
            CBusData* before = bus->m_data;
            if (!ConnectBus(bus, true, nullptr))
                success = false;
            if (bus->m_data != before) {
                changed = true;
                break;
            }
        }
        if (!changed)
            break;
    }
    m_busTally.clear();
    RecalcAllItems(1);
    if (!success) {
        platform::messages().beep(platform::mb::IconError);
        platform::messages().show("Incompatible busses may not be joined!", "", platform::mb::IconError);
    }
    return success;
}

bool CDravPage::SetBusData(CDravBus* bus, CBusData* data, int cont)
{
    if (!bus || bus->m_data == data)
        return false;
    if (!cont)
        m_group = 0;
    std::unique_ptr<CDravDrwgItem> copy;
    CBusData* former = nullptr;
    if (bus->m_pending) {
        former = bus->m_sourceData;
        copy = bus->Duplicate();
        bus->m_pending = 0;
        bus->m_sourceData = nullptr;
    } else if (bus->m_data) {
        former = bus->m_data;
        m_drawing->ReleaseBusDataRef(bus->m_data);
        copy = bus->Duplicate();
    }
    // The copy stands for the bus on its former definition.
    if (auto* b = platform::objectCast<CDravBus>(copy.get())) {
        b->m_sourceData = former;
        b->m_ownTree = former ? std::make_unique<CBusData>(*former) : nullptr;
    }
    bus->m_data = data;
    if (data)
        m_drawing->AddBusDataRef(data);
    if (copy)
        return RecordAttributeUndo(bus, std::move(copy), 1);
    return true;
}

bool CDravPage::ReplaceBusData(CBusData* oldData, CBusData* newData, int cont)
{
    if (oldData == newData)
        return false;
    if (!cont)
        m_group = 0;
    for (CDravDrwgItem* i : AllItems(&CDravBus::kClass)) {
        auto* bus = static_cast<CDravBus*>(i);
        if (bus->m_data != oldData)
            continue;
        for (CDravBreakout* b : bus->Breakouts(false)) {
            std::unique_ptr<CDravDrwgItem> copy = b->Duplicate();
            b->RemapMemberIds(newData);
            RecordAttributeUndo(b, std::move(copy), 1);
        }
        SetBusData(bus, newData, 1);
    }
    return true;
}

} // namespace schematic
