// The "Mixed Signal Logic Levels" dialog's layout: the twelve voltage levels
// at the boundaries between analog and digital parts, as the rows show them
// from top to bottom, each with its edit control and its place in the
// document's table of levels.
#pragma once

#include <array>

namespace browser {

struct LogicLevelRow {
    const char* label;
    int controlId;
    int tableIndex; // into SpiceDoc::logicLevels
};

inline constexpr std::array<LogicLevelRow, 12> kLogicLevelRows{{
    {"CMOS Logic 1 out", 1376, 7},
    {"CMOS  Logic 1 in", 1377, 6},
    {"CMOS Logic 0 in", 1378, 1},
    {"CMOS  Logic 0 iout", 1379, 2},
    {"TTL Logic 1 out", 1380, 10},
    {"TTL Logic 1 in", 1382, 11},
    {"TTL Logic 0 in", 1381, 0},
    {"TTL Logic 0 iout", 1383, 5},
    {"ECL Logic 1 out", 1384, 9},
    {"ECL Logic 1 in", 1386, 8},
    {"ECL Logic 0 in", 1385, 3},
    {"ECL Logic 0 iout", 1387, 4},
}};

inline constexpr const char* kLogicLevelsNote = "Note: Input values between logic 0 and 1 are treated as "
                                                "unknowns. Unknown output levels are the average of "
                                                "the logic 0 and logic 1 used for output";

} // namespace browser
