/*
 * Keeps pins awaiting renumbering in a list, in order of arrival, with a map from item and pin to
 * the list positions of their records. Every change must touch both, since a leftover map entry
 * would lead to an erased record.
 */
#include "schematic/model/pending_pins.h"

#include "platform/message_service.h"
#include "schematic/model/drawing_item.h"

namespace schematic {

void PendingPinList::Add(CDravDrwgItem* item, int pin, CDravLayer* layer)
{
    if (!item || item->GetPinCount() < pin || Contains(item, pin))
        return;
    const Point32 p = item->GetPinPoint(pin, false);
    try {
        m_list.push_back({item, pin, layer, p.x, p.y});
        try {
            m_where[{item, pin}].push_back(std::prev(m_list.end()));
        } catch (const std::bad_alloc&) {
            // Without its map entry the record could not be found or removed by pin, so it is
            // taken back.
            m_list.pop_back();
            throw;
        }
    } catch (const std::bad_alloc&) {
        platform::messages().show("Not enough memory to adjust node numbers.", "", platform::mb::Ok);
    }
}

bool PendingPinList::Contains(const CDravDrwgItem* item, int pin) const
{
    return m_where.find({item, pin}) != m_where.end();
}

void PendingPinList::RemoveMatching(const CDravDrwgItem* item, int pin)
{
    const auto found = m_where.find({item, pin});
    if (found == m_where.end())
        return;
    // AppendList does not check for duplicates, so one pin can have several records.
    for (const List::iterator& record : found->second)
        m_list.erase(record);
    m_where.erase(found);
}

void PendingPinList::RemoveAll()
{
    m_list.clear();
    m_where.clear();
}

void PendingPinList::AppendList(PendingPinList& other)
{
    // Spliced records keep their iterators, which now lead into this list.
    for (auto& [key, records] : other.m_where) {
        std::vector<List::iterator>& mine = m_where[key];
        mine.insert(mine.end(), records.begin(), records.end());
    }
    m_list.splice(m_list.end(), other.m_list);
    // Its iterators now point into this list.
    other.m_where.clear();
}

} // namespace schematic
