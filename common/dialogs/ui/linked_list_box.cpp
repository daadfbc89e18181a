/*
 * Keeps partner lists aligned with this one by reading all the lists into plain row numbers,
 * letting LinkedLists work out the new positions, and writing them back. Scrolling and SetCurSel
 * both take this path; only SetCurSel also writes the selection. A flag marks the writing phase so
 * that it does not start another round.
 */
#include "common/dialogs/ui/linked_list_box.h"

#include <QScrollBar>

#include <algorithm>

namespace korvalen {

CLinkedListBox::CLinkedListBox(QWidget* parent) : QListWidget(parent)
{
    // One scroll step is one row, so the scroll bar's value is the first row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnScrolled(); });
}

void CLinkedListBox::SetPartners(QListWidget* first, QListWidget* second)
{
    m_partners = {first, second};
    for (QListWidget* partner : m_partners)
        if (partner)
            partner->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

ListRows CLinkedListBox::RowsOf(const QListWidget& list)
{
    const QScrollBar* bar = list.verticalScrollBar();
    ListRows rows;
    rows.count = list.count();
    // In per-item mode the bar's maximum is the count less the rows in view: 20 rows with a
    // maximum of 14 show 6. A maximum of 0 means everything fits.
    rows.visible = bar->maximum() > 0 ? rows.count - bar->maximum() : std::max(1, rows.count);
    rows.top = bar->value();
    const QListWidgetItem* current = list.currentItem();
    // A current row need not be selected, so both are checked.
    rows.selected = current && current->isSelected() ? list.currentRow() : -1;
    return rows;
}

LinkedLists CLinkedListBox::Snapshot() const
{
    LinkedLists lists;
    lists.own = RowsOf(*this);
    for (const QListWidget* partner : m_partners)
        if (partner)
            lists.partners.push_back(RowsOf(*partner));
    return lists;
}

void CLinkedListBox::Show(const LinkedLists& lists, bool selection)
{
    // Nothing is drawn half-aligned: the list repaints once, when all
    // lists stand where the rules put them.
    m_aligning = true;
    setUpdatesEnabled(false);
    if (selection) {
        if (lists.own.selected >= 0)
            setCurrentRow(lists.own.selected, QItemSelectionModel::ClearAndSelect);
        else
            clearSelection();
    }
    // This fires valueChanged and so OnScrolled, which m_aligning turns away.
    verticalScrollBar()->setValue(lists.own.top);
    std::size_t next = 0;
    // Snapshot left out empty places, so next advances only on live partners, in the same order.
    for (QListWidget* partner : m_partners)
        if (partner)
            partner->verticalScrollBar()->setValue(lists.partners[next++].top);
    setUpdatesEnabled(true);
    m_aligning = false;
    viewport()->update();
}

void CLinkedListBox::OnScrolled()
{
    if (m_aligning)
        return;
    LinkedLists lists = Snapshot();
    lists.Scroll(lists.own.top);
    Show(lists, false);
}

int CLinkedListBox::SetCurSel(int index)
{
    LinkedLists lists = Snapshot();
    const int result = lists.SetCurSel(index);
    // Clearing with -1 also answers kListError but must still be shown; an index that really is
    // out of range leaves the lists as they are.
    if (result != kListError || index == -1)
        Show(lists, true);
    return result;
}

} // namespace korvalen
