/*
 * Stores pin contacts as index-linked lists and edits them as items are removed and wires are
 * joined, split or dissolved. An item leads through m_slotOf to its slot, the slot to a run of
 * heads in m_heads, and a head to a chain in m_contacts, where freed entries are reused first. A
 * stored contact runs one way, so an operation that concerns both pins has to edit both lists.
 * Adding records or pin lists and compacting can move the arrays, so references to slots and heads
 * must not be held across such calls. Storing writes the file form straight from the arrays, while
 * loading builds PartConnections and ConnectNode objects and copies them into the pool.
 */
#include "schematic/model/connection_map.h"

#include "common/text_utils.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/wire.h"

#include <algorithm>
#include <climits>
#include <set>
#include <stdexcept>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(ConnectNode, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(PartConnections, platform::Object, 0)

ConnectNode::~ConnectNode()
{
    // A long chain is freed without deep recursion.
    std::unique_ptr<ConnectNode> n = std::move(next);
    // The move assignment empties n->next before it deletes the old node, so each node dies with
    // no successor and its own destructor finds nothing to walk.
    while (n)
        n = std::move(n->next);
}

namespace {
// Writes a contact list in its file form: each contact a new ConnectNode
// object (its item and pin, then the rest of the list), the last followed by
// null. eachContact(visit) calls visit(item, pin) for each contact in list
// order.
template <class EachContact>
void WriteContactList(platform::Archive& ar, EachContact&& eachContact)
{
    // A node's fields end with its successor, so the nested form is the same as one object start
    // after another. A plain loop can therefore write it without recursion.
    eachContact([&](const CDravDrwgItem* item, std::int32_t pin) {
        ar.writeUniqueObjectStart(ConnectNode::kClass);
        ar << static_cast<const platform::Object*>(item) << pin;
    });
    // One null ends the whole chain, whatever its length; an empty list is this null alone.
    ar.writeObject(nullptr);
}

// The same for a list of contact objects from first on.
void WriteNodeList(platform::Archive& ar, const ConnectNode* first)
{
    WriteContactList(ar, [&](auto&& visit) {
        for (const ConnectNode* c = first; c; c = c->next.get())
            visit(c->item, c->pin);
    });
}
} // namespace

void ConnectNode::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << static_cast<const platform::Object*>(item) << pin;
        WriteNodeList(ar, next.get()); // owned by this node alone
        return;
    }
    item = ar.readObjectAs<CDravDrwgItem>();
    ar >> pin;
    // The successor reads its own successor in turn, until the null that ends the list.
    next = ar.readOwnedObject<ConnectNode>();
}

void PartConnections::serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        ar << PinCount();
        for (const auto& h : heads)
            WriteNodeList(ar, h.get()); // owned by this record alone
        return;
    }
    std::int32_t n = 0;
    ar >> n;
    // The sign is tested first, so that the cast cannot turn a negative count into a huge one, and
    // the product is formed in 64 bits so that it cannot wrap. With 100 bytes left, 50 lists pass
    // and 51 throw, before resize allocates anything for them.
    if (n < 0 || static_cast<std::uint64_t>(n) * 2 > ar.remainingBytes())
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "bad pin count in a connection record");
    heads.clear();
    heads.resize(static_cast<std::size_t>(n));
    for (auto& h : heads) {
        h = ar.readOwnedObject<ConnectNode>();
        // Keep each contact once, at the place of its last occurrence.
        std::vector<ConnectNode*> nodes;
        // A snapshot of the chain in its original order. The loop below looks only at entries
        // after the current one, which are still in the chain, so it never reads a node it has
        // already deleted. For the contacts A, B, A the first A goes and B, A remains.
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
                // dead owns the node while its successor moves into the link. link itself stays
                // where it is, because it now leads to a node that has not been checked.
                std::unique_ptr<ConnectNode> dead = std::move(*link);
                *link = std::move(dead->next);
            } else {
                link = &c->next;
            }
        }
    }
}

// ---- the map's arrays ----

ConnectionMap::ConnectionMap(const ConnectionMap& other)
{
    // Only contacts are carried over: a record whose lists are all empty gets no record in the
    // copy. AddConnection puts each contact in front, so a list A, B, C arrives as C, B, A.
    for (const RecordSlot& s : other.m_slots) {
        if (!s.live)
            continue;
        for (std::int32_t pin = 0; pin < s.pins; ++pin)
            for (const Contact& c : other.Contacts(s.item, pin))
                AddConnection(s.item, pin, c.item, c.pin);
    }
}

// Answers null both for an item that is not listed and for one that only keeps its place after
// RemoveAll. The pointer holds until m_slots grows or is compacted.
const ConnectionMap::RecordSlot* ConnectionMap::LiveSlot(const CDravDrwgItem* item) const
{
    const std::uint32_t* at = m_slotOf.find(item);
    if (!at)
        return nullptr;
    const RecordSlot& slot = m_slots[*at];
    return slot.live ? &slot : nullptr;
}

const std::uint32_t* ConnectionMap::Head(const CDravDrwgItem* item, int pin) const
{
    const RecordSlot* slot = LiveSlot(item);
    if (!slot || pin < 0 || pin >= slot->pins)
        return nullptr;
    return &m_heads[slot->firstHead + static_cast<std::uint32_t>(pin)];
}

std::uint32_t ConnectionMap::NewHeads(std::int32_t pins)
{
    const std::size_t first = m_heads.size();
    // Every head index has to stay below kNone. The resize may move m_heads, so a head reference
    // taken before this call is no longer valid after it.
    if (first + static_cast<std::size_t>(pins) >= kNone)
        throw std::length_error("too many connection records");
    m_heads.resize(first + static_cast<std::size_t>(pins), kNone);
    return static_cast<std::uint32_t>(first);
}

// Covers three cases: an unknown item gets a slot at the end of the order, a slot without a record
// gets a fresh run of heads, and a live record is answered as it is. In the last case pins is
// ignored, so a caller that needs more lists calls GrowPins as well.
ConnectionMap::RecordSlot& ConnectionMap::RecordFor(CDravDrwgItem* item, std::int32_t pins)
{
    // Room first, so that a failure leaves no index entry without its slot.
    if (m_slots.size() == m_slots.capacity())
        m_slots.reserve(m_slots.size() * 2 + 16);
    auto [at, added] = m_slotOf.findOrAdd(item);
    if (added) {
        *at = static_cast<std::uint32_t>(m_slots.size());
        m_slots.push_back({item});
    }
    RecordSlot& slot = m_slots[*at];
    // live is set only once the heads exist; if NewHeads throws, the slot still counts as having
    // no record.
    if (!slot.live) {
        slot.pins = std::max(pins, 0);
        slot.firstHead = NewHeads(slot.pins);
        slot.live = true;
        ++m_records;
    }
    return slot;
}

void ConnectionMap::GrowPins(RecordSlot& slot, std::int32_t pins)
{
    if (pins <= slot.pins)
        return;
    // The record moves to a new area at the end; the old one stays unused
    // until the next rebuild or compaction.
    const std::uint32_t first = NewHeads(pins);
    // The iterators are taken after NewHeads, which may have moved the array. Growing from 2 to 4
    // pins with 30 heads in use copies the two old heads to 30 and 31 and leaves 32 and 33 empty.
    // The contacts themselves stay put, since a head is only an index into the pool.
    std::copy_n(m_heads.begin() + slot.firstHead, slot.pins, m_heads.begin() + first);
    slot.firstHead = first;
    slot.pins = pins;
}

// Takes the most recently freed entry first and extends the pool only when the free list is empty.
// Extending may move m_contacts, so no reference to a contact's next may be held across this call.
std::uint32_t ConnectionMap::NewContact(CDravDrwgItem* partner, std::int32_t pin, std::uint32_t next)
{
    if (m_freeContact != kNone) {
        const std::uint32_t at = m_freeContact;
        m_freeContact = m_contacts[at].next;
        m_contacts[at] = {partner, pin, next};
        return at;
    }
    // kNone marks the end of a list and so can never be the index of a contact.
    if (m_contacts.size() >= kNone)
        throw std::length_error("too many connections");
    m_contacts.push_back({partner, pin, next});
    return static_cast<std::uint32_t>(m_contacts.size() - 1);
}

void ConnectionMap::PushContact(std::uint32_t& head, CDravDrwgItem* partner, std::int32_t pin)
{
    // head lies in m_heads, which NewContact does not touch, so the reference is still good for
    // the assignment that follows.
    const std::uint32_t at = NewContact(partner, pin, head);
    head = at;
}

// link is the very place that holds the index, either a list head or the next of the contact
// before, so the first contact needs no special case. In the chain 4, 7, 2, unlinking through the
// next of 4 makes it 2, and 7 becomes the front of the free list.
void ConnectionMap::UnlinkContact(std::uint32_t& link)
{
    const std::uint32_t dead = link;
    link = m_contacts[dead].next;
    m_contacts[dead] = {nullptr, 0, m_freeContact};
    m_freeContact = dead;
}

void ConnectionMap::FreeList(std::uint32_t& head)
{
    while (head != kNone)
        UnlinkContact(head);
}

template <class Pred>
void ConnectionMap::EraseContactsIf(std::uint32_t& head, Pred erased)
{
    // After an unlink *link already names the following contact, so link advances only past a
    // contact that stays.
    for (std::uint32_t* link = &head; *link != kNone;) {
        if (erased(m_contacts[*link]))
            UnlinkContact(*link);
        else
            link = &m_contacts[*link].next;
    }
}

void ConnectionMap::FreeRecord(RecordSlot& slot)
{
    if (!slot.live)
        return;
    // The lists are freed while pins still has its old value; the entries in m_heads then lie
    // unused until the heads are compacted or cleared.
    for (std::int32_t pin = 0; pin < slot.pins; ++pin)
        FreeList(HeadOf(slot, pin));
    slot.live = false;
    slot.pins = 0;
    --m_records;
}

// Rebuilds the slots and heads without gaps, keeping the order of the items. The contacts are not
// moved, as the copied heads still name the same pool entries. References and indexes to slots or
// heads from before the call are void afterwards.
void ConnectionMap::Compact()
{
    std::vector<RecordSlot> slots;
    slots.reserve(m_slots.size() - m_droppedSlots);
    std::vector<std::uint32_t> heads;
    heads.reserve(m_heads.size());
    for (RecordSlot s : m_slots) {
        if (!s.item)
            continue;
        // A slot without a record may hold a firstHead beyond the end of m_heads, which RemoveAll
        // clears, so no iterator is formed from it.
        if (s.live) {
            const auto from = m_heads.begin() + s.firstHead;
            const std::size_t first = heads.size();
            heads.insert(heads.end(), from, from + s.pins);
            s.firstHead = static_cast<std::uint32_t>(first);
        }
        m_slotOf[s.item] = static_cast<std::uint32_t>(slots.size()); // listed already
        slots.push_back(s);
    }
    m_slots = std::move(slots);
    m_heads = std::move(heads);
    m_droppedSlots = 0;
}

void ConnectionMap::DropSlot(const CDravDrwgItem* item)
{
    const std::uint32_t* at = m_slotOf.find(item);
    if (!at)
        return;
    RecordSlot& slot = m_slots[*at];
    FreeRecord(slot);
    slot.item = nullptr;
    m_slotOf.erase(item);
    ++m_droppedSlots;
    // Compaction waits for more than 64 gaps that also make up more than half of the slots, which
    // spreads its cost over many removals. With 100 slots it runs at the 65th gap, with 200 slots
    // at the 101st.
    if (m_droppedSlots > 64 && m_droppedSlots * 2 > m_slots.size())
        Compact();
}

void ConnectionMap::RemoveAll()
{
    for (RecordSlot& s : m_slots) {
        s.live = false;
        s.pins = 0;
    }
    m_heads.clear();
    m_contacts.clear();
    // The pool was cleared as a whole, so a remaining free-list index would point past its end.
    m_freeContact = kNone;
    m_records = 0;
    if (m_droppedSlots)
        Compact();
}

void ConnectionMap::ReleaseSpare()
{
    // Only room well beyond what the map holds goes: a rebuild of the same
    // records fills the arrays again without copying them.
    auto release = [](auto& array) {
        // An array of 1000 entries keeps a capacity of up to 3024 and is asked to shrink only
        // above that.
        if (array.capacity() > 2 * array.size() + 1024)
            array.shrink_to_fit();
    };
    release(m_slots);
    release(m_heads);
    release(m_contacts);
}

std::vector<CDravDrwgItem*> ConnectionMap::ItemsInOrder() const
{
    std::vector<CDravDrwgItem*> out;
    out.reserve(m_records);
    for (const RecordSlot& s : m_slots)
        if (s.live)
            out.push_back(s.item);
    return out;
}

std::size_t ConnectionMap::ContactCount() const
{
    // Counts list entries, so two pins that record each other count as two.
    std::size_t n = 0;
    for (const RecordSlot& s : m_slots)
        for (std::int32_t pin = 0; s.live && pin < s.pins; ++pin)
            for (std::uint32_t i = m_heads[s.firstHead + static_cast<std::uint32_t>(pin)]; i != kNone;
                 i = m_contacts[i].next)
                ++n;
    return n;
}

std::int32_t ConnectionMap::RecordPinCount(const CDravDrwgItem* item) const
{
    const RecordSlot* slot = LiveSlot(item);
    return slot ? slot->pins : 0;
}

// ---- contacts ----

bool ConnectionMap::AddConnection(CDravDrwgItem* item, int pin, CDravDrwgItem* partner, int partnerPin)
{
    // A pin is never stored as its own contact; the call still answers true, as it does for a
    // contact that is already listed.
    if (item == partner && pin == partnerPin)
        return true;
    // One lookup of the item serves the check and the addition.
    RecordSlot* found = LiveSlot(item);
    if (found && pin >= 0 && pin < found->pins)
        for (std::uint32_t i = HeadOf(*found, pin); i != kNone; i = m_contacts[i].next)
            if (m_contacts[i].item == partner && m_contacts[i].pin == partnerPin)
                return true;
    if (pin < 0)
        return false;
    // The record gets a list for each of the item's pins, and more if pin lies beyond them: an
    // item with 2 pins and pin 3 gets 4 lists. Only item's side is recorded, so the caller adds
    // the reverse contact with a second call.
    RecordSlot& rec = found ? *found : RecordFor(item, std::max(item->GetPinCount(), pin + 1));
    // Matters for a record that already existed and may have fewer lists; a record just made has
    // enough.
    GrowPins(rec, pin + 1);
    PushContact(HeadOf(rec, pin), partner, partnerPin);
    return true;
}

// With a null partner the whole list goes. Otherwise only the first contact with partner goes,
// whichever of its pins it names. The partner's own list is not touched, and the result tells
// whether anything was removed.
bool ConnectionMap::RemoveConnection(CDravDrwgItem* item, int pin, CDravDrwgItem* partner)
{
    std::uint32_t* head = Head(item, pin);
    if (!head)
        return false;
    if (!partner) {
        const bool any = *head != kNone;
        FreeList(*head);
        return any;
    }
    for (std::uint32_t* link = head; *link != kNone; link = &m_contacts[*link].next)
        if (m_contacts[*link].item == partner) {
            UnlinkContact(*link);
            return true;
        }
    return false;
}

bool ConnectionMap::HasConnection(const CDravDrwgItem* item, int pin, const CDravDrwgItem* partner,
                                  int partnerPin) const
{
    const std::uint32_t* head = Head(item, pin);
    if (!head)
        return false;
    for (std::uint32_t i = *head; i != kNone; i = m_contacts[i].next)
        if (m_contacts[i].item == partner && m_contacts[i].pin == partnerPin)
            return true;
    return false;
}

// Steps through a list without an iterator: the caller starts with a null partner and passes back
// what it last received. The position is searched again from the head each time, so a contact
// removed in between ends the walk with false. On false, partner and partnerPin keep their values.
bool ConnectionMap::GetNextConnection(const CDravDrwgItem* item, int pin, CDravDrwgItem*& partner,
                                      int& partnerPin) const
{
    const std::uint32_t* head = Head(item, pin);
    if (!head)
        return false;
    std::uint32_t i = *head;
    if (partner) {
        while (i != kNone && !(m_contacts[i].item == partner && m_contacts[i].pin == partnerPin))
            i = m_contacts[i].next;
        if (i == kNone)
            return false;
        i = m_contacts[i].next;
    }
    if (i == kNone)
        return false;
    partner = m_contacts[i].item;
    partnerPin = m_contacts[i].pin;
    return true;
}

// The result is a copy, which lets callers change the same lists while they loop over it. A
// missing record or pin gives an empty list.
std::vector<Contact> ConnectionMap::Contacts(const CDravDrwgItem* item, int pin) const
{
    std::vector<Contact> out;
    const std::uint32_t* head = Head(item, pin);
    if (!head)
        return out;
    for (std::uint32_t i = *head; i != kNone; i = m_contacts[i].next)
        out.push_back({m_contacts[i].item, m_contacts[i].pin});
    return out;
}

// Removes only the item's own record; contacts that name it in other items' lists stay until
// ForgetItem or KeepOnly takes them out.
void ConnectionMap::RemoveItem(const CDravDrwgItem* item)
{
    DropSlot(item);
    // With no record left, no list uses the heads or the pool, so everything can be cleared at
    // once. Items that only kept their place in the order lose it here.
    if (m_records == 0) {
        m_slots.clear();
        m_slotOf.clear();
        m_heads.clear();
        m_contacts.clear();
        m_freeContact = kNone;
        m_droppedSlots = 0;
    }
}

// The counterpart of RemoveItem: clears the item out of every pin list but leaves its own record
// and place in the order.
void ConnectionMap::ForgetItem(const CDravDrwgItem* item)
{
    for (const RecordSlot& s : m_slots)
        for (std::int32_t pin = 0; s.live && pin < s.pins; ++pin)
            EraseContactsIf(HeadOf(s, pin), [&](const ContactSlot& c) { return c.item == item; });
}

void ConnectionMap::KeepOnly(const std::function<bool(const CDravDrwgItem*)>& kept)
{
    for (RecordSlot& s : m_slots) {
        if (!s.item)
            continue;
        if (!kept(s.item)) {
            FreeRecord(s);
            // The index entry is erased while s.item still holds the key.
            m_slotOf.erase(s.item);
            s.item = nullptr;
            ++m_droppedSlots;
            continue;
        }
        for (std::int32_t pin = 0; s.live && pin < s.pins; ++pin)
            EraseContactsIf(HeadOf(s, pin), [&](const ContactSlot& c) { return !c.item || !kept(c.item); });
    }
    // Compacting has to wait until the loop is over, because it replaces the array the loop walks.
    if (m_droppedSlots)
        Compact();
}

void ConnectionMap::DisconnectPin(CDravDrwgItem* item, int pin)
{
    // Both directions have to be cleared from the same list, so the item's own side is emptied
    // last.
    for (const Contact& c : Contacts(item, pin)) {
        // The partner's contacts toward (item, pin) only.
        if (std::uint32_t* head = Head(c.item, c.pin))
            EraseContactsIf(*head, [&](const ContactSlot& n) { return n.item == item && n.pin == pin; });
    }
    RemoveConnection(item, pin, nullptr);
}

void ConnectionMap::SortByDistance(const CDravDrwgItem* item, int pin)
{
    const std::uint32_t* head = Head(item, pin);
    if (!head)
        return;
    std::vector<Contact> list = Contacts(item, pin);
    if (list.size() < 2)
        return;
    const Point32 p = item->GetPinPoint(pin, false);
    // A stable sort, so partners at equal distance keep their former order.
    std::stable_sort(list.begin(), list.end(), [&](const Contact& a, const Contact& b) {
        const Point32 qa = a.item->GetPinPoint(a.pin, false), qb = b.item->GetPinPoint(b.pin, false);
        return ManhattanLength(p.x, p.y, qa.x, qa.y) < ManhattanLength(p.x, p.y, qb.x, qb.y);
    });
    // The list keeps its contacts and takes the sorted order.
    std::uint32_t i = *head;
    // Only the partners are rewritten along the existing chain; head and next stay, so nothing is
    // allocated or freed.
    for (const Contact& c : list) {
        m_contacts[i].item = c.item;
        m_contacts[i].pin = c.pin;
        i = m_contacts[i].next;
    }
}

// Joins the partners at one end of the wire directly to those at the other and then drops the
// wire. With A at end 0 and B and C at end 1, A gets contacts with B and C in both directions,
// while B and C get none with each other.
void ConnectionMap::DissolveWire(CDravWire* wire)
{
    // All pairs are collected before the first change. Each pair turns up once from either end,
    // and AddConnection ignores the repetition.
    std::vector<std::pair<Contact, Contact>> pairs;
    for (int i = 0; i < 2; ++i) {
        const std::vector<Contact> mine = Contacts(wire, i), other = Contacts(wire, 1 - i);
        for (const Contact& s : mine) {
            // With nothing at the other end there is nobody to join, but the partner must still
            // lose its contact with the wire; an empty second contact stands for that.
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

void ConnectionMap::RetargetContacts(CDravDrwgItem* item, int pin, const CDravDrwgItem* from, CDravDrwgItem* to,
                                     int toPin)
{
    const std::uint32_t* head = Head(item, pin);
    // Each contact with from is changed in place, whatever pin it named, so the list keeps its
    // order and length.
    for (std::uint32_t i = head ? *head : kNone; i != kNone; i = m_contacts[i].next)
        if (m_contacts[i].item == from) {
            m_contacts[i].item = to;
            m_contacts[i].pin = toPin;
        }
}

void ConnectionMap::TransferOnJoin(CDravWire* absorbed, CDravWire* kept, int keptEnd)
{
    const bool opposite = (absorbed->m_dx > 0 && kept->m_dx < 0) || (absorbed->m_dx < 0 && kept->m_dx > 0) ||
                          (absorbed->m_dy > 0 && kept->m_dy < 0) || (absorbed->m_dy < 0 && kept->m_dy > 0);
    // c is the end of absorbed at the joint, and its other end supplies the new contacts of
    // keptEnd. With keptEnd 1 and both wires running the same way c is 0; if they run in opposite
    // directions it is 1.
    const int c = opposite ? keptEnd : 1 - keptEnd;
    for (const Contact& s : Contacts(absorbed, c))
        RemoveConnection(s.item, s.pin, absorbed);
    RemoveConnection(absorbed, c, nullptr);
    // The partners at keptEnd lose their contact with kept before the list itself is emptied, as
    // their side could not be found from it afterwards.
    for (const Contact& s : Contacts(kept, keptEnd))
        RemoveConnection(s.item, s.pin, kept);
    RecordSlot& keptRec = RecordFor(kept, 2);
    if (keptEnd >= 0 && keptEnd < keptRec.pins)
        FreeList(HeadOf(keptRec, keptEnd));
    for (const Contact& s : Contacts(absorbed, 1 - c)) {
        // A contact with kept itself would become a contact of the merged wire with itself, so it
        // is removed instead of moved.
        if (s.item == kept) {
            RemoveConnection(kept, s.pin, absorbed);
            continue;
        }
        AddConnection(kept, keptEnd, s.item, s.pin);
        RetargetContacts(s.item, s.pin, absorbed, kept, keptEnd);
    }
    RemoveItem(absorbed);
    // RemoveItem changes only the map, so the absorbed wire can still be read for its selection
    // state.
    kept->SetSelect(absorbed->m_selected != 0);
}

// newWire takes over everything at end 1 of wire, and the two are then linked at the break, end 1
// of wire with end 0 of newWire. Since contacts are pushed in front, a list A, B, C moves over as
// C, B, A.
void ConnectionMap::SplitOnBreak(CDravWire* wire, CDravWire* newWire)
{
    RecordSlot& rec = RecordFor(newWire, 2);
    GrowPins(rec, 2);
    for (const Contact& s : Contacts(wire, 1)) {
        // rec stays valid through the loop, because neither call in it adds a slot or a pin list.
        PushContact(HeadOf(rec, 1), s.item, s.pin);
        RetargetContacts(s.item, s.pin, wire, newWire, 1);
    }
    RemoveConnection(wire, 1, nullptr);
    AddConnection(newWire, 0, wire, 1);
    AddConnection(wire, 1, newWire, 0);
}

// ---- storing and loading ----

void ConnectionMap::StoreRecord(platform::Archive& ar, const RecordSlot& slot) const
{
    // The record and its lists in the form PartConnections and ConnectNode
    // take, each owned by this map alone.
    ar.writeUniqueObjectStart(PartConnections::kClass);
    ar << slot.pins;
    for (std::int32_t pin = 0; pin < slot.pins; ++pin)
        WriteContactList(ar, [&](auto&& visit) {
            for (std::uint32_t i = m_heads[slot.firstHead + static_cast<std::uint32_t>(pin)]; i != kNone;
                 i = m_contacts[i].next)
                visit(m_contacts[i].item, m_contacts[i].pin);
        });
}

void ConnectionMap::TakeRecord(CDravDrwgItem* item, const PartConnections& rec)
{
    // An item that occurs twice in a file keeps its first place in the order but takes the
    // contacts of its last record.
    if (RecordSlot* former = LiveSlot(item))
        FreeRecord(*former);
    RecordSlot& slot = RecordFor(item, rec.PinCount());
    for (std::int32_t pin = 0; pin < slot.pins; ++pin) {
        // Appended in list order, so that each list lies in order in the pool.
        std::uint32_t tail = kNone;
        for (const ConnectNode* c = rec.heads[static_cast<std::size_t>(pin)].get(); c; c = c->next.get()) {
            // The index is fetched before the link to it is looked up, since NewContact may move
            // the pool and the link may lie in it.
            const std::uint32_t at = NewContact(c->item, c->pin, kNone);
            (tail == kNone ? HeadOf(slot, pin) : m_contacts[tail].next) = at;
            tail = at;
        }
    }
}

void ConnectionMap::Serialize(platform::Archive& ar)
{
    if (ar.isStoring()) {
        // Each item once (the order lists it once).
        ar.writeCount(m_records);
        for (const RecordSlot& s : m_slots)
            if (s.live) {
                ar.writeObject(s.item);
                StoreRecord(ar, s);
            }
        return;
    }
    // RemoveAll resets the heads, the pool and the record count but keeps the items' places; those
    // are cleared next, so that the order comes from the file alone.
    RemoveAll();
    m_slots.clear();
    m_slotOf.clear();
    m_droppedSlots = 0;
    const std::uint32_t n = ar.readCheckedCount(4);
    m_slotOf.reserve(n);
    m_slots.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        CDravDrwgItem* item = ar.readObjectAs<CDravDrwgItem>();
        std::unique_ptr<PartConnections> rec = ar.readOwnedObject<PartConnections>();
        if (!item || !rec)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "a connection record without its item");
        TakeRecord(item, *rec);
    }
}

// ---- nearest points (rubberbanding) ----

std::int32_t ConnectionMap::NearestPinPoint(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y) const
{
    VisitedPins visited;
    return NearestPinPointFrom(item, pin, x, y, visited);
}

std::int32_t ConnectionMap::NearestWirePoint(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y) const
{
    VisitedPins visited;
    return NearestWirePointFrom(item, pin, x, y, visited);
}

// item and pin are both the start and the answer: they change only when a pin further along the
// wires is strictly nearer. A pin already passed answers INT_MAX, which can never win, so wires
// connected in a ring do not make the search run forever.
std::int32_t ConnectionMap::NearestPinPointFrom(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y,
                                                VisitedPins& visited) const
{
    if (!visited.insert({item, pin}).second)
        return INT_MAX;
    const Point32 p = item->GetPinPoint(pin, false);
    std::int32_t best = ManhattanLength(p.x, p.y, x, y);
    // The list is fetched once, before the loop, so replacing item and pin inside it does not
    // change which contacts are walked.
    for (const Contact& c : Contacts(item, pin)) {
        auto* w = platform::objectCast<CDravWire>(c.item);
        if (!w)
            continue;
        if (PointsTouch(w->GetPinPoint(c.pin, false), {x, y}))
            continue;
        CDravDrwgItem* holder = w;
        // c.pin is the wire end at this contact, so 1 - c.pin is the far end, where the search
        // goes on.
        int holderPin = 1 - c.pin;
        const std::int32_t d = NearestPinPointFrom(holder, holderPin, x, y, visited);
        if (d < best) {
            best = d;
            item = holder;
            pin = holderPin;
        }
        // A distance below 5 is taken as near enough, and the remaining contacts are skipped.
        if (d < 5)
            break;
    }
    return best;
}

std::int32_t ConnectionMap::NearestWirePointFrom(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y,
                                                 VisitedPins& visited) const
{
    if (!visited.insert({item, pin}).second)
        return INT_MAX;
    // item and pin are overwritten as better points turn up, so the start is kept apart for the
    // walk.
    CDravDrwgItem* start = item;
    const int startPin = pin;
    const Point32 p = start->GetPinPoint(startPin, false);
    std::int32_t best = ManhattanLength(p.x, p.y, x, y);
    // From a wire the walk covers both ends, the given one first; from another item only the given
    // pin.
    std::vector<int> ends{startPin};
    if (platform::objectCast<CDravWire>(start) && (startPin == 0 || startPin == 1))
        ends.push_back(1 - startPin);
    for (int end : ends) {
        if (end != startPin) {
            const Point32 q = start->GetPinPoint(end, false);
            const std::int32_t d = ManhattanLength(q.x, q.y, x, y);
            // A new point has to be nearer by more than 4 to replace the present one: against a
            // best of 20, a distance of 16 is refused and 15 is taken.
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
            // Here the whole wire is measured, not just its ends, and if it wins, pin receives the
            // position that DistanceToPoint reported.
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
            const std::int32_t r = NearestWirePointFrom(holder, holderPin, x, y, visited);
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
