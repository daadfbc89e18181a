// The per-configuration record of which item pins touch which: for every item
// with pins, one list per pin of the partner pins in contact with it.
#pragma once

#include "platform/archive.h"
#include "platform/pointer_map.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace schematic {

class CDravDrwgItem;
class CDravWire;

// The form a connection record takes in a file: one object per item, and per
// pin a chain of contact objects. The map keeps its records in arrays of its
// own and reads and writes this form; the classes serve reading and the
// record tests.

// One contact of one pin: a partner item and pin, and the next contact.
class ConnectNode : public platform::Object {
    KORVALEN_DECLARE_SERIAL(ConnectNode)
public:
    ConnectNode() = default;
    ConnectNode(CDravDrwgItem* partner, std::int32_t pin) : item(partner), pin(pin) {}
    ~ConnectNode() override;
    void serialize(platform::Archive& ar) override;

    CDravDrwgItem* item = nullptr;
    std::int32_t pin = 0;
    std::unique_ptr<ConnectNode> next;
};

// The contacts of one item.
class PartConnections : public platform::Object {
    KORVALEN_DECLARE_SERIAL(PartConnections)
public:
    PartConnections() = default;
    explicit PartConnections(std::int32_t pins) : heads(pins > 0 ? static_cast<std::size_t>(pins) : 0) {}
    void serialize(platform::Archive& ar) override;
    std::int32_t PinCount() const { return static_cast<std::int32_t>(heads.size()); }

    std::vector<std::unique_ptr<ConnectNode>> heads;
};

struct Contact {
    CDravDrwgItem* item = nullptr;
    std::int32_t pin = 0;
    friend bool operator==(const Contact&, const Contact&) = default;
};

// The records live in three arrays: one slot per item in the order of its
// first record, the heads of every record's pin lists side by side, and a
// pool of contacts linked by index. A rebuild fills them in walk order, so
// that walking the map is walking arrays.
class ConnectionMap {
public:
    ConnectionMap() = default;
    ConnectionMap(const ConnectionMap& other); // contact by contact
    ConnectionMap& operator=(const ConnectionMap&) = delete;

    bool AddConnection(CDravDrwgItem* item, int pin, CDravDrwgItem* partner, int partnerPin);
    bool RemoveConnection(CDravDrwgItem* item, int pin, CDravDrwgItem* partner);
    bool HasConnection(const CDravDrwgItem* item, int pin, const CDravDrwgItem* partner, int partnerPin) const;
    bool GetNextConnection(const CDravDrwgItem* item, int pin, CDravDrwgItem*& partner, int& partnerPin) const;
    // The contacts of one pin in list order.
    std::vector<Contact> Contacts(const CDravDrwgItem* item, int pin) const;
    void RemoveItem(const CDravDrwgItem* item);
    void ForgetItem(const CDravDrwgItem* item);
    // Removes, in one pass, the records of the items that kept refuses and
    // every contact with one of them (or with no item).
    void KeepOnly(const std::function<bool(const CDravDrwgItem*)>& kept);
    // Removes every record. Each item keeps its place in the order, and the
    // arrays keep their room for the next records, so that rebuilding a map
    // allocates next to nothing; ReleaseSpare frees the room the rebuild did
    // not use again.
    void RemoveAll();
    void ReleaseSpare();
    void SortByDistance(const CDravDrwgItem* item, int pin);
    void DissolveWire(CDravWire* wire);
    void TransferOnJoin(CDravWire* absorbed, CDravWire* kept, int keptEnd);
    void SplitOnBreak(CDravWire* wire, CDravWire* newWire);
    // Removes every contact of (item, pin) in both directions.
    void DisconnectPin(CDravDrwgItem* item, int pin);

    bool HasRecord(const CDravDrwgItem* item) const { return LiveSlot(item) != nullptr; }
    std::size_t Size() const { return m_records; }
    std::size_t ContactCount() const;
    // The number of pin lists of item's record (0 without a record).
    std::int32_t RecordPinCount(const CDravDrwgItem* item) const;

    // Items in a fixed order (the order of their first contact record).
    std::vector<CDravDrwgItem*> ItemsInOrder() const;

    void Serialize(platform::Archive& ar);

    // The nearest-point searches of rubberbanding: from the pin of item
    // along the wires connected to it; item and pin become the nearest.
    std::int32_t NearestPinPoint(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y) const;
    std::int32_t NearestWirePoint(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y) const;

private:
    // The pins one search has passed.
    using VisitedPins = std::set<std::pair<const void*, int>>;
    std::int32_t NearestPinPointFrom(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y,
                                     VisitedPins& visited) const;
    std::int32_t NearestWirePointFrom(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y,
                                      VisitedPins& visited) const;

    static constexpr std::uint32_t kNone = 0xFFFFFFFFu; // no contact: the end of a list
    struct ContactSlot {
        CDravDrwgItem* item = nullptr;
        std::int32_t pin = 0;
        std::uint32_t next = kNone;
    };
    // An item's place in the order. A slot whose item was removed outright
    // has no item; one emptied by RemoveAll has its item but no record.
    struct RecordSlot {
        CDravDrwgItem* item = nullptr;
        std::uint32_t firstHead = 0; // the heads of the pin lists: m_heads[firstHead, firstHead + pins)
        std::int32_t pins = 0;
        bool live = false;
    };

    const RecordSlot* LiveSlot(const CDravDrwgItem* item) const;
    RecordSlot* LiveSlot(const CDravDrwgItem* item)
    {
        return const_cast<RecordSlot*>(static_cast<const ConnectionMap*>(this)->LiveSlot(item));
    }
    // The head of a pin's list, null when item has no record or no such pin.
    const std::uint32_t* Head(const CDravDrwgItem* item, int pin) const;
    std::uint32_t* Head(const CDravDrwgItem* item, int pin)
    {
        return const_cast<std::uint32_t*>(static_cast<const ConnectionMap*>(this)->Head(item, pin));
    }
    std::uint32_t& HeadOf(const RecordSlot& slot, int pin)
    {
        return m_heads[slot.firstHead + static_cast<std::uint32_t>(pin)];
    }
    // item's record, made with that many pin lists when missing.
    RecordSlot& RecordFor(CDravDrwgItem* item, std::int32_t pins);
    // Gives the record at least that many pin lists.
    void GrowPins(RecordSlot& slot, std::int32_t pins);
    // A new pin-list area of that many empty lists; answers its first head.
    std::uint32_t NewHeads(std::int32_t pins);
    // A contact from the pool; answers its index.
    std::uint32_t NewContact(CDravDrwgItem* partner, std::int32_t pin, std::uint32_t next);
    // Puts a contact in front of the list that head (an entry of m_heads) starts.
    void PushContact(std::uint32_t& head, CDravDrwgItem* partner, std::int32_t pin);
    // Takes the contact that link names out of its list, back to the pool.
    void UnlinkContact(std::uint32_t& link);
    // Returns the contacts of a list to the pool and empties it.
    void FreeList(std::uint32_t& head);
    // Empties a record: its contacts go back to the pool; its slot stays.
    void FreeRecord(RecordSlot& slot);
    // The contacts of (item, pin) with from become contacts with (to, toPin).
    void RetargetContacts(CDravDrwgItem* item, int pin, const CDravDrwgItem* from, CDravDrwgItem* to, int toPin);
    // Unlinks the contacts of one list that erased picks, keeping the others' order.
    template <class Pred>
    void EraseContactsIf(std::uint32_t& head, Pred erased);
    // Drops item's record and its place in the order.
    void DropSlot(const CDravDrwgItem* item);
    // Closes the gaps that dropped slots and grown pin lists leave.
    void Compact();
    // Writes one record in its file form.
    void StoreRecord(platform::Archive& ar, const RecordSlot& slot) const;
    // Replaces item's record by the one read from a file.
    void TakeRecord(CDravDrwgItem* item, const PartConnections& rec);

    std::vector<RecordSlot> m_slots;
    std::vector<std::uint32_t> m_heads;
    std::vector<ContactSlot> m_contacts;
    std::uint32_t m_freeContact = kNone; // the pool's free list, linked by next
    // The slot of each item listed in m_slots.
    platform::PointerMap<std::uint32_t> m_slotOf;
    std::size_t m_records = 0;      // slots with a record
    std::size_t m_droppedSlots = 0; // slots without an item
};

} // namespace schematic
