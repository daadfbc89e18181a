// The rules of the dialog that lets the user pick one entry of a short
// list: the caller fills the texts, the dialog opens with the first row
// selected, and OK (or a double-click on a row) takes the selected row.
#pragma once

#include <string>
#include <vector>

namespace korvalen {

class ListPickChoice {
public:
    // The entries, in the order the list shows them; filled by the caller
    // before the dialog opens.
    std::vector<std::string>& Texts() { return m_texts; }
    const std::vector<std::string>& Texts() const { return m_texts; }

    // The row selected when the dialog opens: the first; -1 for an empty list.
    int InitialRow() const { return m_texts.empty() ? -1 : 0; }
    // OK or a double-click with row selected: the row becomes the choice.
    // False, and the choice unchanged, when row is no row of the list (an
    // empty list has nothing to pick), so the dialog must not end with OK.
    bool Accept(int row);
    // The index of the chosen entry: 0 until a row is accepted.
    int ChosenIndex() const { return m_chosen; }

private:
    std::vector<std::string> m_texts;
    int m_chosen = 0;
};

} // namespace korvalen
