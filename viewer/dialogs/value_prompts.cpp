/*
 * Holds the state and the checks behind the prompts, free of any widget. The grid maps a row to an
 * item by adding first_, so scrolling changes first_ and leaves the stored texts in place. Tab
 * commits the focused row's text, then moves the row or, at an edge, scrolls by one item. The free
 * functions check the entries of the single-value prompts.
 */
#include "viewer/dialogs/value_prompts.h"

#include "common/eng_number.h"
#include "viewer/document/parameter_values.h"

#include <algorithm>
#include <cstdio>

namespace viewerdlg {

AskValuesGrid::AskValuesGrid(std::vector<std::string> descriptions, std::vector<std::string> names)
    : descriptions_(std::move(descriptions)), names_(std::move(names))
{
    // The descriptions set the item count: missing names become empty and surplus ones are
    // dropped. Values start empty, which FirstEmptyItem treats as not yet entered.
    names_.resize(descriptions_.size());
    values_.resize(descriptions_.size());
}

std::string AskValuesGrid::Description(int r) const
{
    return HasItem(r) ? descriptions_[static_cast<std::size_t>(ItemOf(r))] : std::string();
}

std::string AskValuesGrid::Name(int r) const
{
    return HasItem(r) ? names_[static_cast<std::size_t>(ItemOf(r))] : std::string();
}

std::string AskValuesGrid::Value(int r) const
{
    return HasItem(r) ? values_[static_cast<std::size_t>(ItemOf(r))] : std::string();
}

void AskValuesGrid::SetFocusedRow(int r)
{
    if (RowHasEdit(r))
        focused_row_ = r;
}

// Uses the current first_, so the text must be committed before scrolling or it would land on
// another item.
void AskValuesGrid::CommitRow(int r, const std::string& text, bool focus_to_cancel)
{
    if (!focus_to_cancel && HasItem(r))
        values_[static_cast<std::size_t>(ItemOf(r))] = text;
}

bool AskValuesGrid::Scroll(ScrollCode code, int thumb)
{
    int wanted = first_;
    switch (code) {
    case ScrollCode::LineUp: wanted -= 1; break;
    case ScrollCode::LineDown: wanted += 1; break;
    case ScrollCode::PageUp: wanted -= kRows; break;
    case ScrollCode::PageDown: wanted += kRows; break;
    case ScrollCode::ThumbTrack: wanted = thumb; break;
    case ScrollCode::Other: break;
    }
    // With six items ScrollMax is 2, so PageDown from 0 wants 4 and gets 2; a second one changes
    // nothing and returns false.
    wanted = std::clamp(wanted, 0, ScrollMax());
    if (!ScrollEnabled() || wanted == first_)
        return false;
    first_ = wanted;
    return true;
}

AskValuesGrid::TabMove AskValuesGrid::Tab(bool backwards, const std::string& text)
{
    CommitRow(focused_row_, text);
    // With fewer items than rows the last shown row is the bottom edge.
    const int last = std::max(VisibleRows() - 1, 0);
    if (!backwards && focused_row_ < last) {
        ++focused_row_;
        return TabMove::Moved;
    }
    if (backwards && focused_row_ > 0) {
        --focused_row_;
        return TabMove::Moved;
    }
    // The focused row stays at the edge while the items move beneath it.
    return Scroll(backwards ? ScrollCode::LineUp : ScrollCode::LineDown) ? TabMove::Scrolled : TabMove::AtEnd;
}

int AskValuesGrid::FirstEmptyItem() const
{
    const auto empty = std::find_if(values_.begin(), values_.end(), [](const std::string& v) { return v.empty(); });
    return empty == values_.end() ? -1 : static_cast<int>(empty - values_.begin());
}

std::string AskValuesGrid::MissingValueMessage(int item)
{
    return "A value has not been entered for item " + std::to_string(item + 1) + ".";
}

bool ValidateRealOrComplex(const std::string& text)
{
    return graphdoc::ParseValueAnswer(text).has_value();
}

std::optional<double> ParseNumberPromptValue(const std::string& text)
{
    double value = 0;
    // Strips spaces at both ends but no other characters: " 12 " gives start 1 and end 2, hence
    // "12". Blank text finds no start and is refused.
    const std::size_t start = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ');
    if (start == std::string::npos || !CheckNumberText(text.substr(start, end - start + 1), &value))
        return std::nullopt;
    // Both limits are themselves accepted.
    if (value < kNumberPromptLow || value > kNumberPromptHigh)
        return std::nullopt;
    return value;
}

std::string NumberPromptRangeMessage()
{
    return "Please enter a number between -32768 and 32767.";
}

} // namespace viewerdlg
