// The per-configuration record of which item pins touch which: for every item
// with pins, one list per pin of the partner pins in contact with it.
#pragma once

#include "platform/archive.h"
#include "platform/pointer_map.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace schematic {

class CDravDrwgItem;
class CDravWire;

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
    // Removes every record. The records and contacts are kept for the next
    // ones added, so that rebuilding a map allocates next to nothing;
    // ReleaseSpare frees what the rebuild did not use again.
    void RemoveAll();
    void ReleaseSpare();
    void SortByDistance(const CDravDrwgItem* item, int pin);
    void DissolveWire(CDravWire* wire);
    void TransferOnJoin(CDravWire* absorbed, CDravWire* kept, int keptEnd);
    void SplitOnBreak(CDravWire* wire, CDravWire* newWire);
    // Removes every contact of (item, pin) in both directions.
    void DisconnectPin(CDravDrwgItem* item, int pin);

    bool HasRecord(const CDravDrwgItem* item) const { return Record(item) != nullptr; }
    std::size_t Size() const { return m_records; }
    std::size_t ContactCount() const;
    PartConnections* Record(const CDravDrwgItem* item) const;
    // A hint that item's record will be looked up soon (see PointerMap::prefetch).
    void PrefetchRecord(const CDravDrwgItem* item) const noexcept { m_map.prefetch(item); }

    // Items in a fixed order (the order of their first contact record).
    std::vector<CDravDrwgItem*> ItemsInOrder() const;
    // The same items with their records.
    std::vector<std::pair<CDravDrwgItem*, PartConnections*>> RecordsInOrder() const;

    void Serialize(platform::Archive& ar);

    // The nearest-point searches of rubberbanding.
    std::int32_t NearestPinPoint(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y, bool restart) const;
    std::int32_t NearestWirePoint(CDravDrwgItem*& item, int& pin, std::int32_t x, std::int32_t y,
                                  bool restart) const;

private:
    PartConnections& RecordFor(CDravDrwgItem* item, std::int32_t pins);
    std::unique_ptr<ConnectNode> NewNode(CDravDrwgItem* partner, std::int32_t pin);
    // Every item listed in m_order has an entry; its record is null after
    // RemoveAll until the item gets one again.
    platform::PointerMap<std::unique_ptr<PartConnections>> m_map;
    std::size_t m_records = 0; // entries with a record
    // Insertion order, for storing in a stable order. RemoveAll keeps it:
    // an item that gets a record again keeps its place. Each item is listed
    // once.
    std::vector<CDravDrwgItem*> m_order;
    // Records and contacts of the last RemoveAll, for reuse, in the order of
    // the items and their contact lists, and handed out in that order: a
    // rebuild adds them in much the same order, so that what lay together
    // in memory stays together (storing walks the map in that order).
    std::vector<std::unique_ptr<PartConnections>> m_spareRecords;
    std::vector<std::unique_ptr<ConnectNode>> m_spareNodes;
    std::size_t m_nextSpareRecord = 0, m_nextSpareNode = 0;
};

} // namespace schematic
