#include "schematic/model/connection_map.h"

#include "common/text_utils.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/wire.h"

#include <algorithm>
#include <climits>
#include <set>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(ConnectNode, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(PartConnections, platform::Object, 0)

ConnectNode::~ConnectNode()
{
    // A long chain is freed without deep recursion.
    std::unique_ptr<ConnectNode> n = std::move(next);
    while (n)
        n = std::move(n->next);
}

void ConnectNode::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << static_cast<const platform::Object*>(item) << pin;
        ar.writeUniqueObject(next.get()); // owned by this node alone
        return;
    }
    item = ar.readObjectAs<CDravDrwgItem>();
    ar >> pin;
    next = ar.readOwnedObject<ConnectNode>();
}

void PartConnections::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << PinCount();
        for (const auto& h : heads)
            ar.writeUniqueObject(h.get()); // owned by this record alone
        return;
    }
    std::int32_t n = 0;
    ar >> n;
    if (n < 0 || static_cast<std::uint64_t>(n) * 2 > ar.remainingBytes())
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "bad pin count in a connection record");
    heads.clear();
    heads.resize(static_cast<std::size_t>(n));
    for (auto& h : heads) {
        h = ar.readOwnedObject<ConnectNode>();
        // Keep each contact once, at the place of its last occurrence.
        std::vector<ConnectNode*> nodes;
        for (ConnectNode* c = h.get(); c; c = c->next.get())
            nodes.push_back(c);
        std::unique_ptr<ConnectNode>* link = &h;
        std::size_t index = 0;
        while (*link) {
            ConnectNode* c = link->get();
            bool later = false;
            for (std::size_t j = index + 1; j < nodes.size(); ++j)
                if (nodes[j]->item == c->item && nodes[j]->pin == c->pin)
                    later = true;
            ++index;
            if (later) {
                std::unique_ptr<ConnectNode> dead = std::move(*link);
                *link = std::move(dead->next);
            } else {
                link = &c->next;
            }
        }
    }
}

// ---- the map ----

namespace {
// Unlinks the contacts of one list that erased picks, keeping the others' order.
template <class Pred>
void EraseContactsIf(std::unique_ptr<ConnectNode>& head, Pred erased)
{
    for (std::unique_ptr<ConnectNode>* link = &head; *link;) {
        if (erased(**link)) {
            std::unique_ptr<ConnectNode> dead = std::move(*link);
            *link = std::move(dead->next);
        } else {
            link = &(*link)->next;
        }
    }
}
} // namespace

ConnectionMap::ConnectionMap(const ConnectionMap& other)
{
    for (CDravDrwgItem* item : other.ItemsInOrder()) {
        const PartConnections* rec = other.Record(item);
        for (std::int32_t pin = 0; pin < rec->PinCount(); ++pin)
            for (const ConnectNode* c = rec->heads[static_cast<std::size_t>(pin)].get(); c; c = c->next.get())
                AddConnection(item, pin, c->item, c->pin);
    }
}

PartConnections* ConnectionMap::Record(const CDravDrwgItem* item) const
{
    const std::unique_ptr<PartConnections>* rec = m_map.find(item);
    return rec ? rec->get() : nullptr;
}

PartConnections& ConnectionMap::RecordFor(CDravDrwgItem* item, std::int32_t pins)
{
    auto [entry, added] = m_map.findOrAdd(item);
    if (added)
        m_order.push_back(item);
    auto& slot = *entry;
    if (!slot) {
        ++m_records;
        if (m_nextSpareRecord < m_spareRecords.size()) {
            slot = std::move(m_spareRecords[m_nextSpareRecord++]);
            slot->heads.clear();
            slot->heads.resize(pins > 0 ? static_cast<std::size_t>(pins) : 0);
        } else {
            slot = std::make_unique<PartConnections>(pins);
        }
    }
    return *slot;
}

std::unique_ptr<ConnectNode> ConnectionMap::NewNode(CDravDrwgItem* partner, std::int32_t pin)
{
    if (m_nextSpareNode >= m_spareNodes.size())
        return std::make_unique<ConnectNode>(partner, pin);
    std::unique_ptr<ConnectNode> node = std::move(m_spareNodes[m_nextSpareNode++]);
    node->item = partner;
    node->pin = pin;
    return node;
}

void ConnectionMap::RemoveAll()
{
    ReleaseSpare();
    m_spareRecords.reserve(m_records);
    for (CDravDrwgItem* item : m_order) {
        std::unique_ptr<PartConnections>* rec = m_map.find(item);
        if (!rec || !*rec)
            continue;
        for (auto& head : (*rec)->heads)
            for (std::unique_ptr<ConnectNode> n = std::move(head); n;) {
                std::unique_ptr<ConnectNode> rest = std::move(n->next);
                m_spareNodes.push_back(std::move(n));
                n = std::move(rest);
            }
        m_spareRecords.push_back(std::move(*rec));
    }
    m_records = 0;
}

void ConnectionMap::ReleaseSpare()
{
    m_spareRecords.clear();
    m_spareRecords.shrink_to_fit();
    m_spareNodes.clear();
    m_spareNodes.shrink_to_fit();
    m_nextSpareRecord = m_nextSpareNode = 0;
}

std::vector<CDravDrwgItem*> ConnectionMap::ItemsInOrder() const
{
    std::vector<CDravDrwgItem*> out;
    out.reserve(m_records);
    for (CDravDrwgItem* i : m_order)
        if (Record(i))
            out.push_back(i);
    return out;
}

std::vector<std::pair<CDravDrwgItem*, PartConnections*>> ConnectionMap::RecordsInOrder() const
{
    std::vector<std::pair<CDravDrwgItem*, PartConnections*>> out;
    out.reserve(m_records);
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = 0; k < m_order.size(); ++k) {
        if (k + kAhead < m_order.size())
            m_map.prefetch(m_order[k + kAhead]);
        if (PartConnections* rec = Record(m_order[k]))
            out.emplace_back(m_order[k], rec);
    }
    return out;
}

std::size_t ConnectionMap::ContactCount() const
{
    std::size_t n = 0;
    m_map.forEach([&](const void*, const std::unique_ptr<PartConnections>& rec) {
        if (!rec)
            return;
        for (const auto& h : rec->heads)
            for (const ConnectNode* c = h.get(); c; c = c->next.get())
                ++n;
    });
    return n;
}

bool ConnectionMap::AddConnection(CDravDrwgItem* item, int pin, CDravDrwgItem* partner, int partnerPin)
{
    if (item == partner && pin == partnerPin)
        return true;
    // One lookup of the item serves the check and the addition.
    PartConnections* found = Record(item);
    if (found && pin >= 0 && pin < found->PinCount())
        for (const ConnectNode* c = found->heads[static_cast<std::size_t>(pin)].get(); c; c = c->next.get())
            if (c->item == partner && c->pin == partnerPin)
                return true;
    if (pin < 0)
        return false;
    PartConnections& rec = found ? *found : RecordFor(item, std::max(item->GetPinCount(), pin + 1));
    if (pin >= rec.PinCount())
        rec.heads.resize(static_cast<std::size_t>(pin) + 1);
    auto node = NewNode(partner, partnerPin);
    node->next = std::move(rec.heads[static_cast<std::size_t>(pin)]);
    rec.heads[static_cast<std::size_t>(pin)] = std::move(node);
    return true;
}

bool ConnectionMap::RemoveConnection(CDravDrwgItem* item, int pin, CDravDrwgItem* partner)
{
    PartConnections* rec = Record(item);
    if (!rec || pin < 0 || pin >= rec->PinCount())
        return false;
    auto& head = rec->heads[static_cast<std::size_t>(pin)];
    if (!partner) {
        const bool any = head != nullptr;
        head.reset();
        return any;
    }
    for (std::unique_ptr<ConnectNode>* link = &head; *link; link = &(*link)->next)
        if ((*link)->item == partner) {
            std::unique_ptr<ConnectNode> dead = std::move(*link);
            *link = std::move(dead->next);
            return true;
        }
    return false;
}

bool ConnectionMap::HasConnection(const CDravDrwgItem* item, int pin, const CDravDrwgItem* partner,
                                  int partnerPin) const
{
    PartConnections* rec = Record(item);
    if (!rec || pin < 0 || pin >= rec->PinCount())
        return false;
    for (const ConnectNode* c = rec->heads[static_cast<std::size_t>(pin)].get(); c; c = c->next.get())
        if (c->item == partner && c->pin == partnerPin)
            return true;
    return false;
}

bool ConnectionMap::GetNextConnection(const CDravDrwgItem* item, int pin, CDravDrwgItem*& partner,
                                      int& partnerPin) const
{
    PartConnections* rec = Record(item);
    if (!rec || pin < 0 || pin >= rec->PinCount())
        return false;
    const ConnectNode* c = rec->heads[static_cast<std::size_t>(pin)].get();
    if (partner) {
        while (c && !(c->item == partner && c->pin == partnerPin))
            c = c->next.get();
        if (!c)
            return false;
        c = c->next.get();
    }
    if (!c)
        return false;
    partner = c->item;
    partnerPin = c->pin;
    return true;
}

std::vector<Contact> ConnectionMap::Contacts(const CDravDrwgItem* item, int pin) const
{
    std::vector<Contact> out;
    PartConnections* rec = Record(item);
    if (!rec || pin < 0 || pin >= rec->PinCount())
        return out;
    for (const ConnectNode* c = rec->heads[static_cast<std::size_t>(pin)].get(); c; c = c->next.get())
        out.push_back({c->item, c->pin});
    return out;
}

void ConnectionMap::RemoveItem(const CDravDrwgItem* item)
{
    if (std::unique_ptr<PartConnections>* entry = m_map.find(item)) {
        if (*entry)
            --m_records;
        m_map.erase(item);
        std::erase(m_order, item);
    }
    if (m_records == 0) {
        m_map.clear();
        m_order.clear();
    }
}

void ConnectionMap::ForgetItem(const CDravDrwgItem* item)
{
    m_map.forEach([&](const void*, std::unique_ptr<PartConnections>& rec) {
        if (!rec)
            return;
        for (auto& head : rec->heads)
            EraseContactsIf(head, [&](const ConnectNode& c) { return c.item == item; });
    });
}

void ConnectionMap::KeepOnly(const std::function<bool(const CDravDrwgItem*)>& kept)
{
    std::vector<CDravDrwgItem*> order;
    order.reserve(m_order.size());
    for (CDravDrwgItem* item : m_order) {
        if (!kept(item)) {
            if (Record(item))
                --m_records;
            m_map.erase(item);
            continue;
        }
        order.push_back(item);
        PartConnections* rec = Record(item);
        if (!rec)
            continue;
        for (auto& head : rec->heads)
            EraseContactsIf(head, [&](const ConnectNode& c) { return !c.item || !kept(c.item); });
    }
    m_order = std::move(order);
}

void ConnectionMap::DisconnectPin(CDravDrwgItem* item, int pin)
{
    for (const Contact& c : Contacts(item, pin)) {
        // The partner's contacts toward (item, pin) only.
        PartConnections* rec = Record(c.item);
        if (rec && c.pin >= 0 && c.pin < rec->PinCount())
            EraseContactsIf(rec->heads[static_cast<std::size_t>(c.pin)],
                            [&](const ConnectNode& n) { return n.item == item && n.pin == pin; });
    }
    RemoveConnection(item, pin, nullptr);
}

void ConnectionMap::SortByDistance(const CDravDrwgItem* item, int pin)
{
    PartConnections* rec = Record(item);
    if (!rec || pin < 0 || pin >= rec->PinCount())
        return;
    std::vector<Contact> list = Contacts(item, pin);
    if (list.size() < 2)
        return;
    const Point32 p = item->GetPinPoint(pin, false);
    std::stable_sort(list.begin(), list.end(), [&](const Contact& a, const Contact& b) {
        const Point32 qa = a.item->GetPinPoint(a.pin, false), qb = b.item->GetPinPoint(b.pin, false);
        return ManhattanLength(p.x, p.y, qa.x, qa.y) < ManhattanLength(p.x, p.y, qb.x, qb.y);
    });
    std::unique_ptr<ConnectNode> head;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto n = std::make_unique<ConnectNode>(it->item, it->pin);
        n->next = std::move(head);
        head = std::move(n);
    }
    rec->heads[static_cast<std::size_t>(pin)] = std::move(head);
}

void ConnectionMap::DissolveWire(CDravWire* wire)
{
    std::vector<std::pair<Contact, Contact>> pairs;
    for (int i = 0; i < 2; ++i) {
        const std::vector<Contact> mine = Contacts(wire, i), other = Contacts(wire, 1 - i);
        for (const Contact& s : mine) {
            if (other.empty())
                pairs.push_back({s, {}});
            for (const Contact& t : other)
                pairs.push_back({s, t});
        }
    }
    for (const auto& [s, t] : pairs) {
        if (t.item) {
            AddConnection(s.item, s.pin, t.item, t.pin);
            AddConnection(t.item, t.pin, s.item, s.pin);
        }
        RemoveConnection(s.item, s.pin, wire);
        if (t.item)
            RemoveConnection(t.item, t.pin, wire);
    }
    RemoveItem(wire);
}

void ConnectionMap::TransferOnJoin(CDravWire* absorbed, CDravWire* kept, int keptEnd)
{
    const bool opposite = (absorbed->m_dx > 0 && kept->m_dx < 0) || (absorbed->m_dx < 0 && kept->m_dx > 0) ||
                          (absorbed->m_dy > 0 && kept->m_dy < 0) || (absorbed->m_dy < 0 && kept->m_dy > 0);
    const int c = opposite ? keptEnd : 1 - keptEnd;
    for (const Contact& s : Contacts(absorbed, c))
        RemoveConnection(s.item, s.pin, absorbed);
    RemoveConnection(absorbed, c, nullptr);
    for (const Contact& s : Contacts(kept, keptEnd))
        RemoveConnection(s.item, s.pin, kept);
    PartConnections& keptRec = RecordFor(kept, 2);
    if (keptEnd < keptRec.PinCount())
        keptRec.heads[static_cast<std::size_t>(keptEnd)].reset();
    for (const Contact& s : Contacts(absorbed, 1 - c)) {
        if (s.item == kept) {
            RemoveConnection(kept, s.pin, absorbed);
            continue;
        }
        AddConnection(kept, keptEnd, s.item, s.pin);
        if (PartConnections* rec = Record(s.item); rec && s.pin >= 0 && s.pin < rec->PinCount())
            for (ConnectNode* n = rec->heads[static_cast<std::size_t>(s.pin)].get(); n; n = n->next.get())
                if (n->item == absorbed) {
                    n->item = kept;
                    n->pin = keptEnd;
                }
    }
    RemoveItem(absorbed);
    kept->SetSelect(absorbed->m_selected != 0);
}

void ConnectionMap::SplitOnBreak(CDravWire* wire, CDravWire* newWire)
{
    PartConnections& rec = RecordFor(newWire, 2);
    if (rec.PinCount() < 2)
        rec.heads.resize(2);
    for (const Contact& s : Contacts(wire, 1)) {
        auto n = std::make_unique<ConnectNode>(s.item, s.pin);
        n->next = std::move(rec.heads[1]);
        rec.heads[1] = std::move(n);
        if (PartConnections* pr = Record(s.item); pr && s.pin >= 0 && s.pin < pr->PinCount())
            for (ConnectNode* c = pr->heads[static_cast<std::size_t>(s.pin)].get(); c; c = c->next.get())
                if (c->item == wire) {
                    c->item = newWire;
                    c->pin = 1;
                }
    }
    RemoveConnection(wire, 1, nullptr);
    AddConnection(newWire, 0, wire, 1);
    AddConnection(wire, 1, newWire, 0);
}

void ConnectionMap::Serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        // Each item once (the order lists it once): its record is one
        // object, owned once.
        const auto records = RecordsInOrder();
        ar.writeCount(records.size());
        // The records, their contact lists and the archive's entries of
        // the partners lie anywhere in memory: each is fetched some records
        // ahead, one level of the chain per step, so that writing a record
        // seldom waits for memory.
        const std::size_t n = records.size();
        auto contactsOf = [&](std::size_t k, auto&& each) {
            for (const auto& head : records[k].second->heads)
                if (const ConnectNode* c = head.get())
                    each(c);
        };
        for (std::size_t k = 0; k < n; ++k) {
            if (k + 8 < n)
                __builtin_prefetch(records[k + 8].second);
            if (k + 4 < n) {
                __builtin_prefetch(records[k + 4].second->heads.data());
                ar.prefetchObject(records[k + 4].first);
            }
            if (k + 2 < n)
                contactsOf(k + 2, [](const ConnectNode* c) { __builtin_prefetch(c); });
            if (k + 1 < n)
                contactsOf(k + 1, [&](const ConnectNode* c) {
                    ar.prefetchObject(c->item);
                    __builtin_prefetch(c->next.get());
                });
            ar.writeObject(records[k].first);
            ar.writeUniqueObject(records[k].second); // owned by this map alone
        }
        return;
    }
    RemoveAll();
    ReleaseSpare();
    m_map.clear();
    m_order.clear();
    m_records = 0;
    const std::uint32_t n = ar.readCheckedCount(4);
    m_map.reserve(n);
    m_order.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        CDravDrwgItem* item = ar.readObjectAs<CDravDrwgItem>();
        std::unique_ptr<PartConnections> rec = ar.readOwnedObject<PartConnections>();
        if (!item || !rec)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "a connection record without its item");
        auto [slot, added] = m_map.findOrAdd(item);
        if (added)
            m_order.push_back(item);
        if (!*slot)
            ++m_records;
        *slot = std::move(rec);
    }
}

// ---- nearest points (rubberbanding) ----

namespace {
std::set<std::pair<const void*, int>> g_pinVisited;
std::set<std::pair<const void*, int>> g_wireVisited;
} // namespace

std::int32_t ConnectionMap::NearestPinPoint(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y,
                                            bool restart) const
{
    if (!restart)
        g_pinVisited.clear();
    if (!g_pinVisited.insert({item, pin}).second)
        return INT_MAX;
    const Point32 p = item->GetPinPoint(pin, false);
    std::int32_t best = ManhattanLength(p.x, p.y, x, y);
    for (const Contact& c : Contacts(item, pin)) {
        auto* w = platform::objectCast<CDravWire>(c.item);
        if (!w)
            continue;
        if (PointsTouch(w->GetPinPoint(c.pin, false), {x, y}))
            continue;
        CDravDrwgItem* holder = w;
        int holderPin = 1 - c.pin;
        const std::int32_t d = NearestPinPoint(holder, holderPin, x, y, true);
        if (d < best) {
            best = d;
            item = holder;
            pin = holderPin;
        }
        if (d < 5)
            break;
    }
    return best;
}

std::int32_t ConnectionMap::NearestWirePoint(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y,
                                             bool restart) const
{
    if (!restart)
        g_wireVisited.clear();
    if (!g_wireVisited.insert({item, pin}).second)
        return INT_MAX;
    CDravDrwgItem* start = item;
    const int startPin = pin;
    const Point32 p = start->GetPinPoint(startPin, false);
    std::int32_t best = ManhattanLength(p.x, p.y, x, y);
    std::vector<int> ends{startPin};
    if (platform::objectCast<CDravWire>(start) && (startPin == 0 || startPin == 1))
        ends.push_back(1 - startPin);
    for (int end : ends) {
        if (end != startPin) {
            const Point32 q = start->GetPinPoint(end, false);
            const std::int32_t d = ManhattanLength(q.x, q.y, x, y);
            if (d + 4 < best) {
                best = d;
                item = start;
                pin = end;
            }
        }
        for (const Contact& c : Contacts(start, end)) {
            auto* w = platform::objectCast<CDravWire>(c.item);
            if (!w || PointsTouch(w->GetPinPoint(c.pin, false), {x, y}))
                continue;
            int position = 0;
            const std::int32_t d = w->DistanceToPoint(x, y, position);
            if (d + 4 < best) {
                best = d;
                item = w;
                pin = position;
                if (d < 5)
                    return best;
            }
            CDravDrwgItem* holder = w;
            int holderPin = 1 - c.pin;
            const std::int32_t r = NearestWirePoint(holder, holderPin, x, y, true);
            if (r + 4 < best) {
                best = r;
                item = holder;
                pin = holderPin;
                if (r < 5)
                    return best;
            }
        }
    }
    return best;
}

} // namespace schematic
