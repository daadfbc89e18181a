// The pins that an edit disturbs, kept by the page between the collection
// before an edit and the renumbering after it.
#pragma once

#include <cstdint>
#include <list>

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

class PendingPinList {
public:
    using List = std::list<PendingPin>;
    // byPoint: nothing when a record lies within 127 of the pin's point;
    // otherwise nothing when the item and pin are listed already.
    void Add(CDravDrwgItem* item, int pin, CDravLayer* layer, bool byPoint);
    // The first record whose item's current pin point lies in the square of
    // half-side 127 around (x, y).
    const PendingPin* FindNear(std::int32_t x, std::int32_t y) const;
    bool Contains(const CDravDrwgItem* item, int pin) const;
    // Removes every record of the item and pin.
    void RemoveMatching(const CDravDrwgItem* item, int pin);
    void RemoveAll() { m_list.clear(); }
    std::size_t GetCount() const { return m_list.size(); }
    bool Empty() const { return m_list.empty(); }
    // Links the other list's records behind the tail (the other is emptied).
    void AppendList(PendingPinList& other) { m_list.splice(m_list.end(), other.m_list); }
    List& Records() { return m_list; }
    const List& Records() const { return m_list; }

private:
    List m_list;
};

} // namespace schematic
