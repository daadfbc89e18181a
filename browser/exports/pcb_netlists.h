// The netlists of the layout tools, written from a collected board design
// (board_design.h): the bracket formats of Tango and Tavrin PWB, the four
// PADS forms, Quenby Tollgate V6, OrCAD/PCB II and WINBOARD. Each writer is
// plain text formatting; names a format would refuse are flagged inside the
// text and counted in the result's `flagged`.
#pragma once

#include "browser/exports/board_design.h"

#include <string>
#include <string_view>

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

// The layout netlist formats as far as the texts they can hold differ.
enum class PcbNetlistFormat { Pwb, Pads, Quenby, Orcad, Winboard };

// Why the design cannot be written in the format, naming the part (or the
// net) and the character; empty when it can. None of these formats has a
// way to escape a character, so each refuses a control character in any
// text it writes (a line break would start a line of its own), and each the
// characters that bound its fields or blocks: brackets and parentheses in
// Tango and Tavrin PWB, the quote around Quenby's net names, parentheses,
// braces and blanks in OrCAD/PCB II, and in WINBOARD the quote, and the
// comma, semicolon and backquote of its module lines. The writers above
// write the design as it is: a caller checks it here first. formatName
// names the format in the message ("PADS 2000").
std::string PcbNetlistRefusal(const BoardDesign& design, PcbNetlistFormat format, std::string_view formatName);

} // namespace browser
