// The pin grid of a footprint definition and the two library lines made from
// it: "*PINOUT" (the pin of every port in every part slot, then the extra
// named pins) and "*SWAP" (groups of pins that may be swapped, per slot).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browser::components {

// One row of the grid: a port of the part (its name cannot be edited) or an
// extra named pin (supply and the like), with one pin text per part slot.
struct PinRow {
    std::string name;
    bool extra = false;
    std::vector<std::string> pins; // one per part slot
};

struct PinGrid {
    std::vector<PinRow> rows; // the ports first, then the extras
    int partSlots = 1;        // parts per component

    // Sets the number of part slots (1 to 99): every row keeps its pins of
    // the slots that remain and gets empty ones for new slots.
    void SetSlots(int count);
};

inline constexpr int kMaxPartSlots = 99;

// The title of grid column 1..slots: "A Part", "B Part", ...; the letter alone
// when there are more than 8 slots.
std::string PartColumnTitle(int column, int slots);

// The "*PINOUT" line: "DIP8 1 2 3; 7 6 5: V+=8". Empty with the message to
// show when the footprint has no name or a cell is empty.
struct PinoutLine {
    std::string line;
    std::string error;
};
PinoutLine BuildPinoutLine(std::string_view footprint, const PinGrid& grid);

// A group of swappable pins of one slot (1-based): the pins joined by blanks.
struct SwapGroup {
    std::string pins;
    int slot = 1;
};

// Makes the selected rows swappable: in the current column only (1 to
// slots), or in every slot when there is no current part column; a group
// already listed is not added again. Fewer than two rows add nothing.
// Returns true when a group was added.
bool MakeSelectedPinsSwappable(const PinGrid& grid, const std::vector<int>& selectedRows, int currentColumn,
                               std::vector<SwapGroup>& groups);

// The "*SWAP" line: the footprint, then per slot its groups in the order they
// were made: ", " between groups of one slot, "; " between slots.
std::string BuildSwapLine(std::string_view footprint, int slots, const std::vector<SwapGroup>& groups);

// The groups of a stored "*SWAP" line ("DIP8 2 3, 1 2; 6 5"), so that a new
// group adds to them: each group's slot is the first part column that holds
// all its pins (the line leaves out slots without groups), else the slot of
// the group before it (the first slot for the first group).
std::vector<SwapGroup> ReadSwapGroups(std::string_view swapLine, const PinGrid& grid);

// Type, sub-type and description of a part in the part database's records
// ("number;kind;type;sub-type;description" each ending with a carriage
// return): the first record, at a match of the part text in any case, whose
// kind field equals the part's kind text. Trailing blanks and the record's
// flag byte are dropped; all empty when there is none.
struct PartTypeFields {
    std::string type;
    std::string subType;
    std::string details;
};
PartTypeFields FindPartTypeFields(std::string_view records, std::string_view partText, std::string_view kind);

// Whether the in-place editor opens on a cell: every part column, and the
// name of an extra pin unless it begins with "$".
bool CellEditable(const PinGrid& grid, int row, int column);

// Stores an edited cell: a part column of an extra row takes the text in
// every part column; column 0 of an extra row is its name.
void CommitCellEdit(PinGrid& grid, int row, int column, const std::string& text);

// The cell Tab moves to: the next row of the column, after the last row the
// first of the next column; nullopt after the last column (the focus leaves
// the grid).
struct GridCell {
    int row = 0;
    int column = 0;
};
std::optional<GridCell> NextCell(const PinGrid& grid, GridCell from);

// The message of a name that may not hold blanks; empty when it holds none.
std::string NoSpacesMessage(std::string_view label, std::string_view text);

// The question asked when the footprint got a new name.
std::string WhichPartsQuestion(std::string_view newFootprint, std::string_view oldFootprint);

// Reference numbers for parts numbered in groups of `slots` consecutive parts:
// the first group takes the first gathered number, each further group the
// next one, and when the gathered numbers are used up lowestFree().
std::vector<int> NumberInGroups(std::size_t partCount, int slots, const std::vector<int>& gathered,
                                const std::function<int()>& lowestFree);

} // namespace browser::components
