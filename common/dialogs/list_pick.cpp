/*
 * Keeps the last valid row accepted, refusing rows outside the list.
 */
#include "common/dialogs/list_pick.h"

namespace korvalen {

bool ListPickChoice::Accept(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_texts.size())
        return false;
    m_chosen = row;
    return true;
}

} // namespace korvalen
