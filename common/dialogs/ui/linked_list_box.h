// CLinkedListBox: a list box that keeps up to two partner lists scrolled
// with it. Whenever it scrolls, and when its owner selects a row with
// SetCurSel, each partner shows the same first row (as far as it can
// scroll). The owning dialog sets the partners.
#pragma once

#include "common/dialogs/linked_lists.h"

#include <QListWidget>
#include <QPointer>

#include <array>

namespace korvalen {

class CLinkedListBox : public QListWidget {
public:
    explicit CLinkedListBox(QWidget* parent = nullptr);

    // The partners (none by default); a null pointer leaves that place empty.
    void SetPartners(QListWidget* first, QListWidget* second = nullptr);
    // Selects a row (-1 clears the selection), shows it and aligns the
    // partners. Answers the row, or kListError for -1 and for a row the
    // list does not have.
    int SetCurSel(int index);

    // The rows of any list box as its window shows them.
    static ListRows RowsOf(const QListWidget& list);

private:
    void OnScrolled();
    LinkedLists Snapshot() const;
    // Shows the rules' outcome: the own selection and first rows.
    void Show(const LinkedLists& lists, bool selection);

    std::array<QPointer<QListWidget>, 2> m_partners;
    bool m_aligning = false;
};

} // namespace korvalen
