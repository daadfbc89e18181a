/*
 * Works out scroll positions for linked lists: the leader's top row is settled first, then copied
 * to the partners within their own range.
 */
#include "common/dialogs/linked_lists.h"

#include <algorithm>

namespace korvalen {

int LastTopRow(const ListRows& rows)
{
    // Ten rows with four visible give 6; a list shorter than its window gives 0.
    return std::max(0, rows.count - std::max(1, rows.visible));
}

int TopRowShowing(const ListRows& rows, int row)
{
    const int top = std::clamp(rows.top, 0, LastTopRow(rows));
    if (row < top)
        return row;
    const int visible = std::max(1, rows.visible);
    // With top 0 and four visible, row 7 gives 4, making it the last row shown.
    if (row >= top + visible)
        return std::min(row - visible + 1, LastTopRow(rows));
    return top;
}

int PartnerTopRow(int leaderTop, const ListRows& partner)
{
    return std::clamp(leaderTop, 0, LastTopRow(partner));
}

void LinkedLists::AlignPartners()
{
    for (ListRows& partner : partners)
        partner.top = PartnerTopRow(own.top, partner);
}

void LinkedLists::Scroll(int top)
{
    own.top = std::clamp(top, 0, LastTopRow(own));
    AlignPartners();
}

int LinkedLists::SetCurSel(int index)
{
    if (index == -1) {
        own.selected = -1;
        AlignPartners();
        return kListError;
    }
    if (index < 0 || index >= own.count)
        return kListError;
    own.selected = index;
    own.top = TopRowShowing(own, index);
    AlignPartners();
    return index;
}

} // namespace korvalen
