// The pins that an edit disturbs, kept by the page between the collection
// before an edit and the renumbering after it.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

namespace schematic {

class CDravDrwgItem;
class CDravLayer;

struct PendingPin {
    CDravDrwgItem* item = nullptr;
    int pin = 0;
    CDravLayer* layer = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The records in the order they came, with an index by item and pin: an edit
// of every item of a large page adds, looks up and removes as many records
// as there are pins, each in constant time.
class PendingPinList {
public:
    using List = std::list<PendingPin>;
    // Nothing when the item and pin are listed already.
    void Add(CDravDrwgItem* item, int pin, CDravLayer* layer);
    bool Contains(const CDravDrwgItem* item, int pin) const;
    // Removes every record of the item and pin.
    void RemoveMatching(const CDravDrwgItem* item, int pin);
    void RemoveAll();
    std::size_t GetCount() const { return m_list.size(); }
    bool Empty() const { return m_list.empty(); }
    // Links the other list's records behind the tail (the other is emptied).
    void AppendList(PendingPinList& other);
    const List& Records() const { return m_list; }

private:
    struct Key {
        const CDravDrwgItem* item;
        int pin;
        bool operator==(const Key& other) const { return item == other.item && pin == other.pin; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            return std::hash<const void*>()(k.item) ^ (static_cast<std::size_t>(k.pin) * 0x9e3779b97f4a7c15ull);
        }
    };

    List m_list;
    std::unordered_map<Key, std::vector<List::iterator>, KeyHash> m_where; // the records of each item and pin
};

} // namespace schematic
