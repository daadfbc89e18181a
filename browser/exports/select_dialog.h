// The rules of the small "Select" chooser: a prompt over a drop-down list of
// the caller's strings, shown sorted; the answer is the chosen string's
// position in the caller's own order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser {

// The prompt the chooser shows when its caller gives none.
inline constexpr const char* kSelectDefaultPrompt = "Select one.";
// The prompt of the layout choice of a back-annotation.
inline constexpr const char* kSelectLayoutPrompt = "Select the desired layout to back annotate.";

// The order of a sorted drop-down list: by text, ignoring case (ASCII).
bool SortedListBefore(std::string_view a, std::string_view b) noexcept;

struct SelectListEntry {
    std::string text;
    int position = 0; // in the caller's strings
};

class SelectListModel {
public:
    // strings may be null: the list stays empty.
    SelectListModel(const std::vector<std::string>* strings, std::string prompt);

    // The prompt shown: the caller's, else the default.
    const std::string& Prompt() const { return prompt_; }
    // The entries in the order the list shows them (sorted by text).
    const std::vector<SelectListEntry>& Entries() const { return entries_; }
    // The list position selected; the first one on opening, -1 when the
    // list is empty.
    int SelectedEntry() const { return selected_; }
    void Select(int listPosition);
    // The chosen string's position among the caller's strings; -1 when
    // nothing can be chosen.
    int ChosenIndex() const;

private:
    std::string prompt_;
    std::vector<SelectListEntry> entries_;
    int selected_ = -1;
};

} // namespace browser
