/*
 * Extends a tree widget into a flat, sortable list with its own cell painting, column selection
 * and remembered column widths. A header click updates the sort state and then reorders the rows;
 * a mouse press goes to the base class first and then to the column selection. The delegate reads
 * the list's public settings at each paint, so a changed setting shows after a repaint. Widths are
 * loaded by RestoreColumnWidths and saved under the same key by the destructor.
 */
#include "common/dialogs/ui/my_list_ctrl.h"

#include "platform/qt_text.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <unordered_set>

namespace korvalen {

namespace {

// Draws a cell: highlight by the list's rules, a text too wide shortened
// with "...", and the grid lines.
class CellDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's parent because a view does not take ownership of its delegate. It
    // also means the reference stays valid for the delegate's life.
    explicit CellDelegate(CMyListCtrl& list) : QStyledItemDelegate(&list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const bool lit = CellHighlighted(selected, index.column(), {list_.plain_selection, &list_.column_selection});
        const QPalette& pal = option.palette;
        const QRect cell = option.rect;
        // The view uses one painter for many cells, so the clip and pen set here must be undone.
        painter->save();
        painter->fillRect(cell, lit ? pal.highlight() : pal.base());
        painter->setPen(lit ? pal.highlightedText().color() : pal.text().color());
        const QFontMetrics fm(option.font);
        const std::string text = platform::fromQString(index.data().toString());
        // The fitting works on strings and measures through the callback, which uses the cell's
        // own font.
        const std::string shown = FitCellText(
            text, cell.width(), [&fm](const std::string& s) { return fm.horizontalAdvance(platform::toQString(s)); });
        // The text starts 2 pixels in from the left, so the clip keeps it from running into the
        // next cell.
        painter->setClipRect(cell);
        painter->drawText(cell.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, platform::toQString(shown));
        painter->setPen(pal.text().color());
        if (list_.horizontal_grid)
            painter->drawLine(cell.left() + 1, cell.bottom(), cell.right() - 1, cell.bottom());
        if (list_.vertical_grid)
            painter->drawLine(cell.right(), cell.bottom(), cell.right(), cell.top());
        painter->restore();
    }

private:
    CMyListCtrl& list_;
};

} // namespace

CMyListCtrl::CMyListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemDelegate(new CellDelegate(*this));
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // HeaderClick must come first, because the next line reads the direction it leaves in
        // sort.
        sort.HeaderClick(column);
        SortByColumn(column, sort.ascending);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int position) {
        if (on_scrolled)
            on_scrolled(position);
    });
}

CMyListCtrl::~CMyListCtrl()
{
    // The key is empty unless RestoreColumnWidths was given one, and then nothing is saved. The
    // widths can still be read here because the base widget is destroyed only after this body.
    if (!widths_key_.empty())
        SaveColumnWidths(widths_key_, ColumnWidths());
}

std::vector<int> CMyListCtrl::ColumnWidths() const
{
    std::vector<int> widths;
    for (int i = 0; i < columnCount(); ++i)
        widths.push_back(columnWidth(i));
    return widths;
}

// Sorts by the caller's comparison or, without one, by the texts of the column. The items
// themselves are moved rather than their texts, so pointers to them stay valid.
void CMyListCtrl::SortByColumn(int column, bool ascending, const RowCompare& compare)
{
    // Recorded for direct calls too, so that the sort state matches what the list shows.
    sort.sort_column = column;
    sort.ascending = ascending;
    const RowCompare by =
        compare ? compare : CompareTextsOfColumn([this](int row, int c) { return GetItemText(row, c); }, column);
    // The order is worked out while the items are still in place, since the default comparison
    // reads texts by row number. An order of 2, 0, 1 puts the old third row first.
    const std::vector<int> order = SortedRowOrder(topLevelItemCount(), ascending, by);
    std::vector<QTreeWidgetItem*> items;
    std::unordered_set<QTreeWidgetItem*> selected;
    QTreeWidgetItem* current = currentItem();
    for (int row : order) {
        QTreeWidgetItem* item = topLevelItem(row);
        items.push_back(item);
        // Taking an item out of the widget loses its selection, so it is noted here and set again
        // afterwards.
        if (item->isSelected())
            selected.insert(item);
    }
    while (topLevelItemCount() > 0)
        takeTopLevelItem(0);
    for (QTreeWidgetItem* item : items)
        addTopLevelItem(item);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
    // NoUpdate moves the current row without disturbing the selection just restored.
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

platform::RegError CMyListCtrl::RestoreColumnWidths(const std::string& key)
{
    // Kept even when empty: an empty key turns off saving in the destructor.
    widths_key_ = key;
    if (key.empty())
        return platform::RegError::Success;
    // The columns must exist by now, since their count is passed along.
    const std::vector<int> widths = StoredColumnWidths(key, columnCount());
    for (std::size_t i = 0; i < widths.size(); ++i)
        setColumnWidth(static_cast<int>(i), widths[i]);
    return platform::RegError::Success;
}

std::string CMyListCtrl::GetItemText(int item, int column) const
{
    if (!ItemExists(item) || !HasColumn(column))
        return {};
    std::string text = platform::fromQString(topLevelItem(item)->text(column));
    // Callers get at most 256 bytes, and the default sort comparison sees no more than that
    // either.
    if (text.size() > 256)
        text.resize(256);
    return text;
}

void CMyListCtrl::SetItemText(int item, int column, const std::string& text)
{
    if (ItemExists(item) && HasColumn(column))
        topLevelItem(item)->setText(column, platform::toQString(text));
}

int CMyListCtrl::GetNextSelected(int start) const
{
    // Start with -1 and pass each answer back in to walk the selected rows until -1 returns.
    // Values below -1 also begin at row 0.
    for (int i = std::max(0, start + 1); i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            return i;
    return -1;
}

bool CMyListCtrl::SelectItem(int item)
{
    if (!ItemExists(item))
        return false;
    topLevelItem(item)->setSelected(true);
    // Without NoUpdate, making the row current would deselect the other rows, and SelectAllItems
    // would end with one.
    setCurrentItem(topLevelItem(item), 0, QItemSelectionModel::NoUpdate);
    return true;
}

bool CMyListCtrl::DeselectItem(int item)
{
    if (!ItemExists(item))
        return false;
    topLevelItem(item)->setSelected(false);
    return true;
}

bool CMyListCtrl::SelectAllItems()
{
    // An empty list counts as success; otherwise the last row ends up current.
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (!SelectItem(i))
            return false;
    return true;
}

bool CMyListCtrl::ItemExists(int item) const
{
    return item >= 0 && item < topLevelItemCount();
}

bool CMyListCtrl::HasColumn(int column) const
{
    return column >= 0 && column < columnCount();
}

void CMyListCtrl::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    // The event's position is relative to the visible area, while the widths add up from the first
    // column, so the scroll offset is added. Scrolled by 50, a click at 30 becomes 80, which lies
    // in the second column when the widths are 60 and 100.
    const int x = static_cast<int>(event->position().x()) + header()->offset();
    if (column_selection.Click(ColumnWidths(), x))
        viewport()->update();
}

} // namespace korvalen
