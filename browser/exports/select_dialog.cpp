/*
 * Sorts the caller's strings for display while each entry carries its original index, so a choice
 * on the sorted list maps back to the caller's order.
 */
#include "browser/exports/select_dialog.h"

#include <algorithm>

namespace browser {

bool SortedListBefore(std::string_view a, std::string_view b) noexcept
{
    const auto fold = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return fold(x) < fold(y); });
}

SelectListModel::SelectListModel(const std::vector<std::string>* strings, std::string prompt)
    : prompt_(prompt.empty() ? std::string(kSelectDefaultPrompt) : std::move(prompt))
{
    if (strings)
        for (std::size_t i = 0; i < strings->size(); ++i)
            entries_.push_back({(*strings)[i], static_cast<int>(i)});
    // Texts that differ only in case compare equal, and the stable sort keeps them in the caller's
    // order.
    std::stable_sort(entries_.begin(), entries_.end(), [](const SelectListEntry& a, const SelectListEntry& b) {
        return SortedListBefore(a.text, b.text);
    });
    selected_ = entries_.empty() ? -1 : 0;
}

void SelectListModel::Select(int listPosition)
{
    if (listPosition >= 0 && listPosition < static_cast<int>(entries_.size()))
        selected_ = listPosition;
}

int SelectListModel::ChosenIndex() const
{
    // For the strings "b", "A" the list shows A first, and selecting it gives 1.
    return selected_ < 0 ? -1 : entries_[static_cast<std::size_t>(selected_)].position;
}

} // namespace browser
