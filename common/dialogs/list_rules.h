// The rules of the suite's sortable list control, apart from its window:
// the sort state of header clicks, the text comparison, the order of rows
// after a sort, column selection by clicks, which cells are highlighted,
// how a cell text too wide for its cell is shortened, and the column
// widths kept in the registry.
#pragma once

#include "platform/registry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvalen {

// The column and direction of the last sort.
struct ListSortState {
    int sort_column = -1;
    bool ascending = true;
    // A click on the header of column k: a new column sorts ascending, the
    // same one again reverses the direction.
    void HeaderClick(int column);
};

// Cell texts compared without regard to case: <0, 0 or >0.
int CompareCellTexts(const std::string& a, const std::string& b) noexcept;

// The order of rows after sorting: positions into the current rows. compare
// gets two current row indexes (as the owner's compare functions do) and
// answers <0, 0 or >0 for ascending order; without one the texts of the
// column are compared. Descending negates the comparison.
using RowCompare = std::function<int(int, int)>;
std::vector<int> SortedRowOrder(int row_count, bool ascending, const RowCompare& compare);
RowCompare CompareTextsOfColumn(const std::function<std::string(int row, int column)>& text, int column);

// Column selection: which columns may be picked by a click, and the column
// picked last (-1 none).
struct ColumnSelection {
    bool enabled = false;
    bool first_selectable = false;
    int selected = -1;
    // A click at x (client pixels) over columns of the given widths. True
    // when the selection changed so that the list must be redrawn; a click
    // right of the last column clears the selection without a redraw.
    bool Click(const std::vector<int>& widths, int x);
};
// The column under x, or -1 right of the last one.
int ColumnAt(const std::vector<int>& widths, int x);

struct HighlightRules {
    bool plain_selection = false;
    const ColumnSelection* columns = nullptr;
};
// Whether a cell of a row is drawn in highlight colours.
bool CellHighlighted(bool row_selected, int column, const HighlightRules& rules);

// The text drawn in a cell cell_width pixels wide: unchanged when it fits
// (narrower than the width less 4); else cut from the end, a character at a
// time, until it with "..." fits or one character is left, and "..." added.
std::string FitCellText(const std::string& text, int cell_width, const std::function<int(const std::string&)>& width);

// Column widths under a key of the current user's registry: "Column0",
// "Column1" ... Reading stops at the first missing value; stored widths
// for columns that do not exist are not taken.
platform::RegError SaveColumnWidths(const std::string& key, const std::vector<int>& widths);
std::vector<int> StoredColumnWidths(const std::string& key, int column_count);

} // namespace korvalen
