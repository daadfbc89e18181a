// Finding the database entry a part number belongs to: the family whose
// part-number template the number begins with, and within it the entry
// (size, style or sheet) the number encodes.
#pragma once

#include "browser/components/component_database.h"

#include <string>
#include <string_view>

namespace browser::components {

// The fixed text at the start of a family's part-number template ("RLR" of
// "RLR[size]C[value]..."; a leading "[...]" group is skipped); the family
// item's text when that leaves nothing.
std::string TemplatePrefix(const ComponentDatabase& database, ItemId family);

// The next sibling, else the first child of the parent's next sibling.
ItemId NextEntryItem(const ComponentDatabase& database, ItemId item);

// The entry of the family that the part number names; the family's first
// child when no rule picks another.
ItemId FindEntryForPartNumber(const ComponentDatabase& database, std::string_view prefix, ItemId family,
                              std::string_view partNumber);

// The entry to select for a part number: the first family (in tree order,
// starting at the first family of the first group) whose prefix the number
// begins with (any case; an "M" prefix also takes the same number with "T"
// for "M"), then its entry. kNoItem when no family matches.
ItemId SelectPartNumberEntry(const ComponentDatabase& database, std::string_view partNumber);

// The rated voltage of a DSCC dash number (0 outside 0 to 1000).
int DsccRatedVoltage(int dashNumber);

} // namespace browser::components
