// The rows of a part as the grid pages show them: the part's instance-table
// rows first (key = row index), then its model-table rows (key = instance
// row count + model row). Both the tolerance page and the failure page lay
// their columns over these rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace browser {
class Part;
}

namespace browser::pages {

struct PageRow {
    int key = 0;
    std::string name;
    std::int32_t type = 0;
    std::int32_t mode = 0;
    bool modelRow = false;
    bool pin = false; // an instance row whose mode is a node or optional node
};

// The part's rows, instance rows then model rows, with the table modes.
std::vector<PageRow> PartRows(const Part& part);

// The texts "-" and "unknown" (and an empty text) leave a cell at "-".
std::string CellTextOf(const std::string& partText);

// A cell counts as given when it does not begin with "-".
bool CellGiven(const std::string& cell);

// Whether a value typed into a number cell may be stored: a text other than
// empty, "-" and "???" that begins like a number must read as a SPICE number
// (a percentage included, as tolerances are written).
bool AcceptableNumberText(const std::string& text);

// The other live parts of the part's document that "Apply to All Similar
// Parts" reaches: in the document's current configuration (every part when
// it has none), with the part's letter and the same "Type" and ".Model"
// (".SUBCKT" for subcircuits) texts.
std::vector<Part*> SimilarPartsOf(const Part& part);

// The message a refused number cell gets.
inline constexpr const char* kInvalidSpiceValue = "Invalid Spice Value";

} // namespace browser::pages
