/*
 * Turns a grid of pin texts into library lines and reads swap lines back, with smaller rules for
 * editing the grid, looking up part types and numbering parts. Swap groups go round in a circle:
 * MakeSelectedPinsSwappable adds them to a list, BuildSwapLine writes the list, and ReadSwapGroups
 * rebuilds it with the grid's help, since the line carries no slot numbers. Slots and part columns
 * count from 1, rows and the pins vector from 0. The caller owns the grid and the list.
 */
#include "browser/components/pin_assignment.h"

#include "common/text_utils.h"

#include <algorithm>
#include <sstream>

namespace browser::components {

namespace {

constexpr const char* kNameMissing = "The footprint must be given a name.";
constexpr const char* kCellMissing = "All pin assignments must be filled in.";

bool InGrid(const PinGrid& grid, int row, int column)
{
    // Column 0 holds the row names, so partSlots itself is still a valid column.
    return row >= 0 && static_cast<std::size_t>(row) < grid.rows.size() && column >= 0 && column <= grid.partSlots;
}

const std::string& PinAt(const PinRow& row, int slot)
{
    // The result is a reference, so the empty text must outlive the call. A row with fewer pins
    // than slots reads as empty here instead of past its end.
    static const std::string kEmpty;
    return slot >= 1 && static_cast<std::size_t>(slot) <= row.pins.size() ? row.pins[static_cast<std::size_t>(slot - 1)]
                                                                          : kEmpty;
}

} // namespace

void PinGrid::SetSlots(int count)
{
    // A count of 0 becomes 1 and 150 becomes 99. Pins of slots cut off here are gone and do not
    // return when the count grows again.
    partSlots = std::clamp(count, 1, kMaxPartSlots);
    for (PinRow& row : rows)
        row.pins.resize(static_cast<std::size_t>(partSlots));
}

std::string PartColumnTitle(int column, int slots)
{
    const char letter = static_cast<char>('A' + column - 1);
    return slots > 8 ? std::string(1, letter) : std::string(1, letter) + " Part";
}

PinoutLine BuildPinoutLine(std::string_view footprint, const PinGrid& grid)
{
    if (footprint.empty() || footprint == "-")
        return {{}, kNameMissing};
    std::string line = std::string(footprint) + " ";
    for (int slot = 1; slot <= grid.partSlots; ++slot) {
        if (slot > 1)
            line += "; ";
        // Restarted for each slot, so that no second blank follows the "; " just written.
        bool first = true;
        for (const PinRow& row : grid.rows) {
            if (row.extra)
                continue;
            if (PinAt(row, slot).empty())
                return {{}, kCellMissing};
            line += (first ? "" : " ") + PinAt(row, slot);
            first = false;
        }
    }
    bool firstExtra = true;
    for (const PinRow& row : grid.rows) {
        if (!row.extra)
            continue;
        // Slot 1 stands for the whole extra row, because CommitCellEdit writes an extra pin's text
        // into every slot.
        if (PinAt(row, 1).empty())
            return {{}, kCellMissing};
        line += (firstExtra ? ": " : " ") + row.name + "=" + PinAt(row, 1);
        firstExtra = false;
    }
    return {line, {}};
}

bool MakeSelectedPinsSwappable(const PinGrid& grid, const std::vector<int>& selectedRows, int currentColumn,
                               std::vector<SwapGroup>& groups)
{
    if (selectedRows.size() < 2)
        return false;
    // The name column 0, or a column outside the grid, means all slots: with 2 slots, column 2
    // handles slot 2 alone and column 0 handles 1 and 2.
    const bool oneColumn = currentColumn >= 1 && currentColumn <= grid.partSlots;
    const int first = oneColumn ? currentColumn : 1;
    const int last = oneColumn ? currentColumn : grid.partSlots;
    bool added = false;
    for (int slot = first; slot <= last; ++slot) {
        std::string pins;
        for (int row : selectedRows) {
            if (row < 0 || static_cast<std::size_t>(row) >= grid.rows.size())
                continue;
            // Pins follow the order of selectedRows, so "2 3" and "3 2" count as different groups.
            pins += (pins.empty() ? "" : " ") + PinAt(grid.rows[static_cast<std::size_t>(row)], slot);
        }
        // Only the pin texts are compared; the slot of a listed group plays no part.
        const bool listed =
            std::any_of(groups.begin(), groups.end(), [&pins](const SwapGroup& g) { return g.pins == pins; });
        if (!listed) {
            groups.push_back({pins, slot});
            added = true;
        }
    }
    return added;
}

std::string BuildSwapLine(std::string_view footprint, int slots, const std::vector<SwapGroup>& groups)
{
    std::string line = std::string(footprint) + " ";
    int previousSlot = 0;
    // Walking by slot sorts the output by slot whatever the order of the list, and leaves out
    // groups whose slot is above slots.
    for (int slot = 1; slot <= slots; ++slot) {
        for (const SwapGroup& group : groups) {
            if (group.slot != slot)
                continue;
            // previousSlot is 0 until a group is written, so the first gets no separator. A slot
            // without groups leaves no trace: groups in slots 1 and 3 are parted by a single "; ".
            if (previousSlot != 0)
                line += previousSlot == slot ? ", " : "; ";
            line += group.pins;
            previousSlot = slot;
        }
    }
    return line;
}

namespace {

std::vector<std::string> BlankSeparated(std::string_view text)
{
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::string JoinedByBlanks(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The first part column whose cells hold every pin; 0 when none does.
int ColumnHoldingPins(const PinGrid& grid, const std::vector<std::string>& pins)
{
    for (int slot = 1; slot <= grid.partSlots; ++slot) {
        const bool holdsAll = std::all_of(pins.begin(), pins.end(), [&](const std::string& pin) {
            return std::any_of(grid.rows.begin(), grid.rows.end(),
                               [&](const PinRow& row) { return PinAt(row, slot) == pin; });
        });
        if (holdsAll)
            return slot;
    }
    return 0;
}

std::string_view TrimmedRecordTail(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || (text.back() >= 1 && text.back() <= 5)))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::vector<SwapGroup> ReadSwapGroups(std::string_view swapLine, const PinGrid& grid)
{
    std::vector<SwapGroup> groups;
    const std::size_t blank = swapLine.find(' ');
    if (blank == std::string_view::npos)
        return groups;
    std::string_view rest = swapLine.substr(blank + 1);
    int slot = 1;
    // With columns 1 2 3 and 7 6 5, "DIP8 2 3, 1 2; 6 5" gives "2 3" and "1 2" in slot 1 and "6 5"
    // in slot 2. Commas and semicolons split alike, because the slot comes from the grid and not
    // from the separator.
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of(",;");
        const std::vector<std::string> pins = BlankSeparated(rest.substr(0, end));
        if (!pins.empty()) {
            // Pins found together in no column leave slot as the previous group set it.
            if (const int column = ColumnHoldingPins(grid, pins); column > 0)
                slot = column;
            groups.push_back({JoinedByBlanks(pins), slot});
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return groups;
}

PartTypeFields FindPartTypeFields(std::string_view records, std::string_view partText, std::string_view kind)
{
    PartTypeFields fields;
    if (partText.empty())
        return fields;
    for (std::size_t hit = FindNoCaseFrom(records, partText); hit != std::string_view::npos;) {
        // A last record without a carriage return runs to the end of the text.
        const std::size_t lineEnd = std::min(records.find('\r', hit), records.size());
        // The record starts at the hit, not at its line's start: "2222" found in "PN2222;Q;BJT"
        // leaves "2222;Q;BJT", whose first semicolon still ends the number.
        const std::string_view record = records.substr(hit, lineEnd - hit);
        const std::size_t first = record.find(';');
        // Without a first semicolon the second search is skipped, since npos + 1 would wrap round
        // to 0.
        const std::size_t second = first == std::string_view::npos ? first : record.find(';', first + 1);
        if (second != std::string_view::npos && record.substr(first + 1, second - first - 1) == kind) {
            std::string_view rest = record.substr(second + 1);
            const std::size_t typeEnd = std::min(rest.find(';'), rest.size());
            fields.type = std::string(TrimmedRecordTail(rest.substr(0, typeEnd)));
            rest = typeEnd < rest.size() ? rest.substr(typeEnd + 1) : std::string_view();
            const std::size_t subEnd = std::min(rest.find(';'), rest.size());
            fields.subType = std::string(TrimmedRecordTail(rest.substr(0, subEnd)));
            fields.details = subEnd < rest.size() ? std::string(TrimmedRecordTail(rest.substr(subEnd + 1))) : "";
            return fields;
        }
        // The search resumes on the next line, so a record is tried at its first match only.
        hit = lineEnd >= records.size() ? std::string_view::npos : FindNoCaseFrom(records, partText, lineEnd + 1);
    }
    return fields;
}

bool CellEditable(const PinGrid& grid, int row, int column)
{
    if (!InGrid(grid, row, column))
        return false;
    const PinRow& r = grid.rows[static_cast<std::size_t>(row)];
    // The empty test must come before name[0]; it also lets an extra pin without a name be given
    // one.
    return column >= 1 || (r.extra && (r.name.empty() || r.name[0] != '$'));
}

void CommitCellEdit(PinGrid& grid, int row, int column, const std::string& text)
{
    if (!CellEditable(grid, row, column))
        return;
    PinRow& r = grid.rows[static_cast<std::size_t>(row)];
    // The row may be shorter than partSlots; growing it first keeps the index column - 1 below in
    // range.
    r.pins.resize(static_cast<std::size_t>(grid.partSlots));
    // Only extra rows get here with column 0, as CellEditable has already refused the names of
    // ports.
    if (column == 0)
        r.name = text;
    else if (r.extra)
        std::fill(r.pins.begin(), r.pins.end(), text);
    else
        r.pins[static_cast<std::size_t>(column - 1)] = text;
}

std::optional<GridCell> NextCell(const PinGrid& grid, GridCell from)
{
    // With 3 rows and 2 slots, row 2 of column 1 leads to row 0 of column 2, and row 2 of column 2
    // to nullopt.
    if (static_cast<std::size_t>(from.row + 1) < grid.rows.size())
        return GridCell{from.row + 1, from.column};
    if (from.column < grid.partSlots && !grid.rows.empty())
        return GridCell{0, from.column + 1};
    return std::nullopt;
}

std::string NoSpacesMessage(std::string_view label, std::string_view text)
{
    if (text.find(' ') == std::string_view::npos)
        return {};
    if (label.empty())
        return "The string \"" + std::string(text) + "\" may not contain spaces.";
    return "The " + std::string(label) + " \"" + std::string(text) + "\" may not contain spaces.";
}

std::string WhichPartsQuestion(std::string_view newFootprint, std::string_view oldFootprint)
{
    return "You have defined a new footprint '" + std::string(newFootprint) +
           "'.\r\nDo you want to use this footprint for only this part.\r\nor for all parts now using the '" +
           std::string(oldFootprint) + "' footprint?";
}

std::vector<int> NumberInGroups(std::size_t partCount, int slots, const std::vector<int>& gathered,
                                const std::function<int()>& lowestFree)
{
    std::vector<int> numbers;
    numbers.reserve(partCount);
    // At least 1, because the remainder below would otherwise divide by zero.
    const std::size_t groupSize = static_cast<std::size_t>(std::max(slots, 1));
    int number = 0;
    for (std::size_t part = 0; part < partCount; ++part) {
        // A number is chosen at the first part of a group and repeated for the rest: 5 parts, 2
        // slots and gathered {4} give 4, 4, then one call of lowestFree for the next two parts and
        // another for the last. lowestFree is not told which numbers were handed out, so the
        // caller's function has to keep track of them.
        if (part % groupSize == 0) {
            const std::size_t group = part / groupSize;
            number = group < gathered.size() ? gathered[group] : lowestFree();
        }
        numbers.push_back(number);
    }
    return numbers;
}

} // namespace browser::components
