// The rules of list boxes that scroll together: a leading list keeps the
// first row shown in each of its partners (at most two) equal to its own, as
// far as a partner can scroll, whenever it scrolls or selects a row. The
// widget (ui/linked_list_box.h) reads its state and its partners' into these
// records, applies a rule and shows the outcome.
#pragma once

#include <vector>

namespace korvalen {

// What a list box answers for a selection it did not make (and for -1,
// which clears the selection).
inline constexpr int kListError = -1;

// The rows of a list box as its window shows them.
struct ListRows {
    int count = 0;     // rows in the list
    int visible = 1;   // whole rows the window shows at once
    int top = 0;       // first row shown
    int selected = -1; // selected row, -1 none
    bool operator==(const ListRows&) const = default;
};

// The highest first row a list can show: its last rows fill the window.
int LastTopRow(const ListRows& rows);
// The first row after scrolling as little as possible to show row.
int TopRowShowing(const ListRows& rows, int row);
// A partner's first row when its leader shows leaderTop first: the same
// row, as far as the partner can scroll.
int PartnerTopRow(int leaderTop, const ListRows& partner);

// A leading list and its partners.
struct LinkedLists {
    ListRows own;
    std::vector<ListRows> partners;

    // The leader scrolled to show top first (kept within its rows); the
    // partners follow.
    void Scroll(int top);
    // Selects a row and shows it, the partners following; -1 clears the
    // selection. Answers the row selected, or kListError for -1 and for a
    // row the list does not have (which changes nothing).
    int SetCurSel(int index);

private:
    void AlignPartners();
};

} // namespace korvalen
