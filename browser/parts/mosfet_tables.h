// The model tables of the MOSFET levels: SPICE levels 1, 2, 3 and 6, BSIM1
// (4), BSIM2 (5), BSIM3 version 2 (7), BSIM3 version 3 (8), EKV (9),
// BSIM-SOI (10), BSIM4 (14) and the binned BSIM3 form (level key 10008).
// Every table starts with "Type" and "Level" and ends with "USER".
#pragma once

#include "browser/parts/part_property_table.h"

namespace browser {

inline constexpr int kBinnedLevel8 = 10008;

// The table of a level key; keys without a table of their own give level 1.
// Levels 10 and 14 have defaults that depend on the channel type: this form
// gives their NMOS table.
const PartPropertyEntry* MosfetLevelTable(int levelKey);
// The table of a level key for a channel type.
const PartPropertyEntry* MosfetLevelTable(int levelKey, bool pmos);

} // namespace browser
