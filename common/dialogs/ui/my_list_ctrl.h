// The suite's report list: sorts by a column when its header is clicked (a
// second click reverses), can highlight one column of the selected rows,
// draws grid lines and keeps its column widths in the registry. Its rules
// are in common/dialogs/list_rules.h.
#pragma once

#include "common/dialogs/list_rules.h"

#include <QTreeWidget>

#include <functional>
#include <string>

namespace korvalen {

class CMyListCtrl : public QTreeWidget {
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);
    // Writes the column widths under the widths key, when one is set.
    ~CMyListCtrl() override;
    CMyListCtrl(const CMyListCtrl&) = delete;
    CMyListCtrl& operator=(const CMyListCtrl&) = delete;

    // Sorts by a column; compare gets two row indexes as they stand before
    // the sort (nullptr: the column's texts without regard to case).
    void SortByColumn(int column, bool ascending, const RowCompare& compare = {});
    // Keeps the key and, when it is not empty, sets the widths stored under
    // it (call once the columns exist).
    platform::RegError RestoreColumnWidths(const std::string& key);

    std::string GetItemText(int item, int column) const;
    void SetItemText(int item, int column, const std::string& text);
    // The next selected row after start (-1: from the first), or -1.
    int GetNextSelected(int start) const;
    bool SelectItem(int item);
    bool DeselectItem(int item);
    bool SelectAllItems();
    bool ItemExists(int item) const;
    bool HasColumn(int column) const;
    std::vector<int> ColumnWidths() const;

    ListSortState sort;
    ColumnSelection column_selection;
    bool horizontal_grid = false;
    bool vertical_grid = false;
    bool plain_selection = false;
    // Told the scroll position after the list scrolled vertically, so that
    // an owner can move what lies over a cell.
    std::function<void(int position)> on_scrolled;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::string widths_key_;
};

} // namespace korvalen
