/*
 * Keeps unit names paired with their colours in name order and hands them back as two parallel
 * lists. The constructor, Add and a renaming Edit go through Insert, which alone decides where an
 * entry stands. An index is a position in the current order, so one taken before a change may mean
 * another entry afterwards.
 */
#include "schematic/dialogs/dsp_label_prefs.h"

#include "platform/message_service.h"

#include <algorithm>

namespace schematic {

UnitColorList::UnitColorList(const std::vector<std::string>& names, const std::vector<platform::ColorRef>& colors)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        Insert({names[i], i < colors.size() ? colors[i] : 0});
}

int UnitColorList::Insert(UnitColor entry)
{
    // The strict comparison stops at the first greater name, so an equal name lands behind those
    // already there: "B" put into A, B, C gets index 2.
    const auto at =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const UnitColor& e) { return entry.name < e.name; });
    const int index = static_cast<int>(at - m_entries.begin());
    m_entries.insert(at, std::move(entry));
    return index;
}

int UnitColorList::Add(const std::string& name, platform::ColorRef color)
{
    if (name.empty())
        return -1;
    return Insert({name, color});
}

int UnitColorList::Edit(int index, const std::string& name, platform::ColorRef color)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return -1;
    UnitColor& entry = m_entries[static_cast<std::size_t>(index)];
    // An empty name means "keep the old one", so only the colour changes and the index stays.
    if (name.empty() || name == entry.name) {
        entry.color = color;
        return index;
    }
    // Erased first, so the index Insert answers no longer counts the old entry.
    m_entries.erase(m_entries.begin() + index);
    return Insert({name, color});
}

bool UnitColorList::Delete(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return false;
    const std::string& name = m_entries[static_cast<std::size_t>(index)].name;
    if (platform::messages().show("Are you sure you want to delete the unit \"" + name + "\" and its color?",
                                  "Dravmont", platform::mb::IconQuestion | platform::mb::YesNo) != platform::id::Yes)
        return false;
    m_entries.erase(m_entries.begin() + index);
    return true;
}

void UnitColorList::StoreInto(DspLabelPrefs& prefs) const
{
    prefs.unitNames.clear();
    prefs.unitColors.clear();
    for (const UnitColor& e : m_entries) {
        prefs.unitNames.push_back(e.name);
        prefs.unitColors.push_back(e.color);
    }
}

} // namespace schematic
