#pragma once
// The preferences of DSP test-point labels as their dialog edits them: the
// units with their colours (kept sorted by plain text), the font height,
// refresh rate and digits with their ranges, the fill and border colours.

#include "platform/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace schematic {

struct DspLabelPrefs {
    std::vector<std::string> unitNames;
    std::vector<platform::ColorRef> unitColors; // one per name
    std::int32_t fontHeight = 10;               // mm, 2 to 20
    std::int32_t refreshRate = 10;              // tenths of a second, 5 to 100
    std::int32_t digits = 4;                    // 3 to 6
    platform::ColorRef borderColor = 0x808080;
    platform::ColorRef fillColor = 0xFFFFFF;
};

inline constexpr int kMinDspFontHeight = 2, kMaxDspFontHeight = 20;
inline constexpr int kMinDspRefreshRate = 5, kMaxDspRefreshRate = 100;
inline constexpr int kMinDspDigits = 3, kMaxDspDigits = 6;

struct UnitColor {
    std::string name;
    platform::ColorRef color = 0;
    friend bool operator==(const UnitColor&, const UnitColor&) = default;
};

// The list of units: sorted by case-sensitive text, as the list box keeps it.
class UnitColorList {
public:
    UnitColorList(const std::vector<std::string>& names, const std::vector<platform::ColorRef>& colors);

    const std::vector<UnitColor>& Entries() const { return m_entries; }
    // A new unit; an empty name adds nothing. Answers its index, or -1.
    int Add(const std::string& name, platform::ColorRef color);
    // A changed name moves the entry to its sorted place; answers its index.
    int Edit(int index, const std::string& name, platform::ColorRef color);
    // Asks "Are you sure you want to delete the unit ..." first; true when
    // it went.
    bool Delete(int index);
    // The names and colours in list order, into prefs.
    void StoreInto(DspLabelPrefs& prefs) const;

private:
    int Insert(UnitColor entry);
    std::vector<UnitColor> m_entries;
};

} // namespace schematic
