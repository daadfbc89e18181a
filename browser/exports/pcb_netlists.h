// The netlists of the layout tools, written from a collected board design
// (board_design.h): the bracket formats of Tango and Tavrin PWB, the four
// PADS forms, Quenby Tollgate V6, OrCAD/PCB II and WINBOARD. Each writer is
// plain text formatting; names a format would refuse are flagged inside the
// text and counted in the result's `flagged`.
#pragma once

#include "browser/exports/board_design.h"

#include <string>

namespace browser {

enum class PwbVariant { Tango = 0, Tavrin = 1 };

// Tango and Tavrin PWB: one bracket block per physical part, then one
// parenthesis block per net. The pins a component ties to a named net (a
// supply) join that net's block, or a block of their own after the last net.
std::string PwbNetlistText(const BoardDesign& design, PwbVariant variant);

enum class PadsVariant { Pads2000 = 0, Ascii1 = 1, Ascii2 = 2, PadsPcb = 3 };

// The texts of a netlist whose part list may go to a file of its own.
struct LayoutNetlistTexts {
    // The part list file's text (".prt"); empty when the format keeps its
    // part list in the netlist.
    std::string partList;
    std::string netlist;
    // Whether a name or field was flagged as one the format refuses.
    bool flagged = false;
};

// Whether the PADS form writes its part list to a ".prt" file of its own.
bool PadsHasPartListFile(PadsVariant variant) noexcept;

// PADS 2000, PADS ASCII 1 and 2, PADS PCB.
LayoutNetlistTexts PadsNetlistTexts(const BoardDesign& design, PadsVariant variant);

// Quenby Tollgate V6: the part list (".prt") with its header lines, and the
// net list without any.
LayoutNetlistTexts QuenbyNetlistTexts(const BoardDesign& design);

// OrCAD/PCB II: each component with its numbered pins and their nets.
std::string OrcadNetlistText(const BoardDesign& design);

// WINBOARD: the title and file lines, then each module with its pins;
// flagged tells of fields too long for the format.
LayoutNetlistTexts WinboardNetlistTexts(const BoardDesign& design);

} // namespace browser
