// Reading netlist text from outside into the browser document: the table of
// standard SPICE model types, the logical lines of a netlist and the
// sections they are sorted into before the document takes its parts,
// models and subcircuits from them.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

// The element letter of a standard SPICE model type ("NPN" gives 'Q'); the
// type is matched in its exact case, and any other type is a code model,
// 'A'.
char ModelTypeLetter(std::string_view type);

// The logical lines of the physical lines (without their line ends):
// blanks at a line's start are dropped; a "+" line continues the line
// before it, its "+" giving way to a blank; a subcircuit block from
// ".subckt" through its own ".ends" (blocks nest) is one logical line that
// keeps its line breaks ("\r\n"). A block left open at the end is still
// one line.
std::vector<std::string> NetlistLogicalLines(const std::vector<std::string>& physical);

// The heads of the sections the sorted netlist text goes into.
inline constexpr const char* kSubcircuitSectionHead = "** Subcircuit Calls **\r\n";
inline constexpr const char* kModelSectionHead = "** Model Calls **\r\n";
inline constexpr const char* kCodeModelSectionHead = "** Code Model Calls **\r\n";

// A netlist sorted by what becomes of its logical lines, each kept with
// "\r\n".
struct NetlistSections {
    // The title, then the lines the browser does not keep (comments and dot
    // statements other than the ones below).
    std::string converted;
    std::string elements;
    std::string subcircuits = kSubcircuitSectionHead;
    std::string models = kModelSectionHead;
    std::string codeModels = kCodeModelSectionHead;
    // The names the ".model" lines and subcircuit blocks define, in upper
    // case.
    std::set<std::string> modelNames;
    std::set<std::string> subcircuitNames;

    // Files one logical line: element lines, subcircuit blocks and model
    // statements (standard or code model by their type) to their sections,
    // ".end" lines (".ends", ".endc") dropped, anything else to converted.
    void Sort(const std::string& line);
};

// Sorts netlist file text: the first line is the title (its leading blanks
// dropped), the logical lines after it are sorted.
NetlistSections SortNetlistText(std::string_view file);

} // namespace browser
