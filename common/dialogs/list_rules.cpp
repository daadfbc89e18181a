/*
 * Works out list behaviour from plain numbers and strings; measuring text and comparing rows come
 * in as callbacks, so no widget is touched here. A sort turns a row comparison into a list of row
 * indexes and leaves moving the rows to the caller. A click goes through ColumnAt into
 * ColumnSelection, whose state CellHighlighted then reads. Column widths make a round trip through
 * numbered registry values, whose names must be built alike in the saving and the loading
 * function.
 */
#include "common/dialogs/list_rules.h"

#include <strings.h>

#include <algorithm>
#include <numeric>

namespace korvalen {

void ListSortState::HeaderClick(int column)
{
    // The direction must be settled before sort_column is overwritten, or each click would look
    // like a repeat.
    ascending = column != sort_column ? true : !ascending;
    sort_column = column;
}

int CompareCellTexts(const std::string& a, const std::string& b) noexcept
{
    return ::strcasecmp(a.c_str(), b.c_str());
}

std::vector<int> SortedRowOrder(int row_count, bool ascending, const RowCompare& compare)
{
    std::vector<int> order(static_cast<std::size_t>(std::max(0, row_count)));
    std::iota(order.begin(), order.end(), 0);
    // Descending tests for c > 0 instead of reversing the ascending result, so equal rows keep
    // their current order in both directions.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

RowCompare CompareTextsOfColumn(const std::function<std::string(int row, int column)>& text, int column)
{
    // Both captures are copies, so the returned comparison does not depend on the arguments
    // staying alive.
    return [text, column](int a, int b) { return CompareCellTexts(text(a, column), text(b, column)); };
}

int ColumnAt(const std::vector<int>& widths, int x)
{
    int right = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        right += widths[i];
        // A column's right edge belongs to the next column: with widths 50, 30 and 20, x = 79 is
        // column 1 and x = 80 is column 2.
        if (right > x)
            return static_cast<int>(i);
    }
    return -1;
}

bool ColumnSelection::Click(const std::vector<int>& widths, int x)
{
    if (!enabled)
        return false;
    int column = ColumnAt(widths, x);
    if (column < 0) {
        selected = -1;
        return false;
    }
    if (column == selected)
        return false;
    if (column == 0 && !first_selectable)
        column = -1;
    selected = column;
    return true;
}

bool CellHighlighted(bool row_selected, int column, const HighlightRules& rules)
{
    if (!row_selected)
        return false;
    if (rules.columns && rules.columns->enabled && rules.columns->selected >= 0)
        return column == rules.columns->selected;
    return !rules.plain_selection;
}

std::string FitCellText(const std::string& text, int cell_width, const std::function<int(const std::string&)>& width)
{
    // The whole text must be narrower than room, but a shortened one may fill it exactly.
    const int room = cell_width - 4;
    if (width(text) < room)
        return text;
    std::string shown = text;
    while (shown.size() > 1 && width(shown + "...") > room)
        shown.pop_back();
    return shown + "...";
}

platform::RegError SaveColumnWidths(const std::string& key, const std::vector<int>& widths)
{
    platform::RegError error = platform::RegError::Success;
    const platform::RegKey k = platform::RegKey::root(platform::RegHive::CurrentUser).create(key, &error);
    if (!k)
        return error;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Negative widths are stored as 0. The first failed write ends the loop, and the widths
        // before it stay stored.
        error = k.setDword("Column" + std::to_string(i), static_cast<std::uint32_t>(std::max(0, widths[i])));
        if (error != platform::RegError::Success)
            return error;
    }
    return platform::RegError::Success;
}

std::vector<int> StoredColumnWidths(const std::string& key, int column_count)
{
    std::vector<int> widths;
    const platform::RegKey k =
        platform::RegKey::root(platform::RegHive::CurrentUser, platform::RegAccess::Read).open(key);
    if (!k)
        return widths;
    for (int i = 0; i < column_count; ++i) {
        const std::optional<std::uint32_t> w = k.getDword("Column" + std::to_string(i));
        if (!w)
            break;
        // The cap is applied while the value is still unsigned, so a huge stored number cannot
        // turn into a negative width.
        widths.push_back(static_cast<int>(std::min<std::uint32_t>(*w, 100000)));
    }
    return widths;
}

} // namespace korvalen
