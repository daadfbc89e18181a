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
        m_edited.Add(item, 0, m_currentLayer, false);
    if (auto* part = platform::objectCast<CDravPart>(item))
        for (CDravCPTestPt* tp : part->TestPoints())
            m_neighbours.Add(tp, 0, m_currentLayer, false);
    for (int i = 0; i < item->GetPinCount(); ++i) {
        m_edited.Add(item, i, item->m_layer, false);
        const Point32 p = item->GetPinPoint(i, false);
        for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr))
            if (h.item != item)
                m_neighbours.Add(h.item, h.pin, h.item->m_layer, false);
    }
}

void CDravPage::AdjustNodeNumbers(bool itemsRemain)
{
    if (!m_drawing) {
        m_edited.RemoveAll();
        m_neighbours.RemoveAll();
        return;
    }
    if (!m_busTally.empty())
        ResolveBusJoins(itemsRemain);
    const std::int32_t size = m_drawing->Nodes().Size();
    const std::size_t n = static_cast<std::size_t>(size);
    std::vector<std::int32_t> editedCount(n, 0), neighbourCount(n, 0);
    std::vector<PendingPinList> groups(n);
    std::vector<char> seen(n, 0), kept(n, 0);
    std::vector<Point32> keptAt(n);
    std::vector<int> state(n, 0);
    auto onLayer = [](const PendingPin& r) { return r.layer && r.item && r.layer->Contains(r.item); };
    auto inRange = [&](std::int32_t node) { return node >= 0 && node < size; };

    // Edited pins.
    for (auto it = m_edited.Records().begin(); it != m_edited.Records().end(); ++it) {
        PendingPin& E = *it;
        for (int again = 0; again < 8; ++again) {
            const std::int32_t node = E.item->GetPinNode(E.pin, false);
            m_neighbours.RemoveMatching(E.item, E.pin);
            if (!itemsRemain || !onLayer(E))
                break;
            auto* wire = platform::objectCast<CDravWire>(E.item);
            if (wire && JoinWires(wire, E.pin) && wire->GetPinNode(0, false) != node)
                continue;
            if (inRange(node) && !platform::objectCast<CDravGround>(E.item) && (!wire || E.pin == 0))
                ++editedCount[static_cast<std::size_t>(node)];
            if (wire && E.pin == 0) {
                for (const PinHit& h : PinsInRect(wire->GetRect(true)))
                    if (h.item != wire && !m_edited.Contains(h.item, h.pin))
                        m_neighbours.Add(h.item, h.pin, h.item->m_layer, false);
            }
            if (auto* part = platform::objectCast<CDravPart>(E.item))
                for (CDravDrwgItem* tp : IncludedItems(&CDravCPTestPt::kClass))
                    if (part->HitTest(tp->m_x, tp->m_y))
                        m_neighbours.Add(tp, 0, tp->m_layer, false);
            break;
        }
    }

    // Neighbour groups.
    for (const PendingPin& N : m_neighbours.Records()) {
        const std::int32_t node = N.item->GetPinNode(N.pin, false);
        if (!inRange(node) || !onLayer(N))
            continue;
        groups[static_cast<std::size_t>(node)].Add(N.item, N.pin, N.layer, true);
        if (platform::objectCast<CDravGround>(N.item))
            continue;
        if (auto* w = platform::objectCast<CDravWire>(N.item))
            neighbourCount[static_cast<std::size_t>(node)] += w->CountConnectedItems(*this, N.pin, true);
        else
            ++neighbourCount[static_cast<std::size_t>(node)];
    }

    // Joins and anchors.
    for (auto it = m_neighbours.Records().begin(); it != m_neighbours.Records().end(); ++it) {
        PendingPin& N = *it;
        if (!onLayer(N))
            continue;
        const std::int32_t node = N.item->GetPinNode(N.pin, false);
        if (auto* w = platform::objectCast<CDravWire>(N.item); w && (N.pin == 0 || N.pin == 1) && JoinWires(w, N.pin)) {
            if (inRange(node))
                --neighbourCount[static_cast<std::size_t>(node)];
            const Point32 p = w->GetPinPoint(N.pin, false);
            for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr)) {
                if (h.item == w || m_neighbours.Contains(h.item, h.pin))
                    continue;
                m_neighbours.Add(h.item, h.pin, h.item->m_layer, false);
                if (inRange(node) && !platform::objectCast<CDravGround>(h.item))
                    ++neighbourCount[static_cast<std::size_t>(node)];
            }
        }
        if (inRange(node))
            seen[static_cast<std::size_t>(node)] = 1;
    }
    for (const PendingPin& E : m_edited.Records()) {
        if (!onLayer(E))
            continue;
        const std::int32_t node = E.item->GetPinNode(E.pin, false);
        if (!inRange(node))
            continue;
        seen[static_cast<std::size_t>(node)] = 1;
        if (PinReachesAnchor(E.item, E.pin))
            state[static_cast<std::size_t>(node)] = 2;
    }

    // Node states.
    for (std::size_t k = 0; k < n; ++k) {
        if (!seen[k] || state[k] != 0)
            continue;
        if (groups[k].GetCount() >= 2)
            state[k] = 3;
        else if (itemsRemain && neighbourCount[k] < editedCount[k])
            state[k] = 2;
        else
            state[k] = 1;
    }

    // Neighbour pins.
    auto special = [&](std::int32_t node) {
        return node == 0 || m_drawing->NodeIsDotted(node) || m_drawing->NodeHasContinuation(node, false);
    };
    for (const PendingPin& N : m_neighbours.Records()) {
        if (!onLayer(N))
            continue;
        const std::int32_t node = N.item->GetPinNode(N.pin, false);
        if (!inRange(node))
            continue;
        const std::size_t k = static_cast<std::size_t>(node);
        if (special(node) && CanReleasePinNode(N.item, N.pin)) {
            N.item->SetPinNodeWithUndo(*this, N.pin, kReleasedNode);
        } else if (PinNodeHasSupport(N.item, N.pin)) {
            kept[k] = 1;
        } else if (state[k] == 2) {
            N.item->SetPinNodeWithUndo(*this, N.pin, kReleasedNode);
        } else if (state[k] == 3) {
            // The first location group met keeps the number: every pin of
            // that group keeps it, the pins of the other groups let go.
            const Point32 at = N.item->GetPinPoint(N.pin, false);
            if (!kept[k]) {
                kept[k] = 1;
                keptAt[k] = at;
            } else if (std::llabs(std::int64_t(at.x) - keptAt[k].x) >= 127 ||
                       std::llabs(std::int64_t(at.y) - keptAt[k].y) >= 127) {
                N.item->SetPinNodeWithUndo(*this, N.pin, kReleasedNode);
            }
        }
    }

    // Edited pins.
    for (const PendingPin& E : m_edited.Records()) {
        if (!onLayer(E))
            continue;
        const std::int32_t node = E.item->GetPinNode(E.pin, false);
        if (!inRange(node))
            continue;
        const int s = state[static_cast<std::size_t>(node)];
        // An edited pin on a special node keeps it only where that node has
        // support at its new place (as the neighbour pins do).
        if (s == 1 || s == 3 || (special(node) && CanReleasePinNode(E.item, E.pin)))
            E.item->SetPinNodeWithUndo(*this, E.pin, kReleasedNode);
    }

    if (itemsRemain) {
        RecalcAllItems(1);
        m_neighbours.AppendList(m_edited);
    } else {
        m_edited.RemoveAll();
    }

    // Rejoining.
    for (const PendingPin& R : m_neighbours.Records()) {
        if (!onLayer(R))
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
    m_neighbours.RemoveAll();
    m_edited.RemoveAll();
    RecalcAllItems(1);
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
