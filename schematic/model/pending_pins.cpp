#include "schematic/model/pending_pins.h"

#include "platform/message_service.h"
#include "schematic/model/drawing_item.h"

namespace schematic {

namespace {
bool InSquare(Point32 p, std::int32_t x, std::int32_t y)
{
    return std::int64_t(p.x) >= std::int64_t(x) - 127 && std::int64_t(p.x) < std::int64_t(x) + 127 &&
           std::int64_t(p.y) > std::int64_t(y) - 127 && std::int64_t(p.y) <= std::int64_t(y) + 127;
}
} // namespace

void PendingPinList::Add(CDravDrwgItem* item, int pin, CDravLayer* layer, bool byPoint)
{
    if (!item || item->GetPinCount() < pin)
        return;
    const Point32 p = item->GetPinPoint(pin, false);
    if (byPoint) {
        if (FindNear(p.x, p.y))
            return;
    } else if (Contains(item, pin)) {
        return;
    }
    try {
        m_list.push_back({item, pin, layer, p.x, p.y});
    } catch (const std::bad_alloc&) {
        platform::messages().show("Not enough memory to adjust node numbers.", "", platform::mb::Ok);
    }
}

const PendingPin* PendingPinList::FindNear(std::int32_t x, std::int32_t y) const
{
    for (const PendingPin& r : m_list)
        if (InSquare(r.item->GetPinPoint(r.pin, false), x, y))
            return &r;
    return nullptr;
}

bool PendingPinList::Contains(const CDravDrwgItem* item, int pin) const
{
    for (const PendingPin& r : m_list)
        if (r.item == item && r.pin == pin)
            return true;
    return false;
}

void PendingPinList::RemoveMatching(const CDravDrwgItem* item, int pin)
{
    m_list.remove_if([&](const PendingPin& r) { return r.item == item && r.pin == pin; });
}

} // namespace schematic
