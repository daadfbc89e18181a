/*
 * Keeps the data behind the two cursor dialogs: a text-sorted list with a selection, the model
 * that picks a pair of cursors from two such lists, and the model that deletes one. The selection
 * model owns a copy of the cursor ids, while the delete model works through a reference on its
 * caller's vector. After ids have been removed from the selection model's vector, AfterDelete must
 * run so that the pair and both lists match it again. List entries are texts, converted back to
 * numbers when a choice is read.
 */
#include "viewer/dialogs/cursor_dialogs.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace viewerdlg {

namespace {

std::string text_of(long long number)
{
    return std::to_string(number);
}

// The whole text must be one int: "12" passes, while "", "12a", " 3" and a number too large for
// int give no value.
std::optional<int> number_of(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool holds(const std::vector<unsigned>& ids, int number)
{
    // The sign is tested first, since casting -1 to unsigned would give a huge number instead of a
    // mismatch.
    return number >= 0 && std::find(ids.begin(), ids.end(), static_cast<unsigned>(number)) != ids.end();
}

} // namespace

// ---------------------------------------------------------------------------
// SortedTextList

void SortedTextList::Clear()
{
    items_.clear();
    selected_ = -1;
}

void SortedTextList::Add(const std::string& text)
{
    const auto at = std::upper_bound(items_.begin(), items_.end(), text);
    const int index = static_cast<int>(at - items_.begin());
    items_.insert(at, text);
    // Inserting at or before the selected index moves the selected entry down one place. With "0"
    // and "2" listed and "2" selected at index 1, adding "10" goes in at 1 and the selection
    // becomes 2.
    if (selected_ >= index)
        ++selected_;
}

bool SortedTextList::Remove(const std::string& text)
{
    const auto at = std::find(items_.begin(), items_.end(), text);
    if (at == items_.end())
        return false;
    const int index = static_cast<int>(at - items_.begin());
    items_.erase(at);
    // Removing the selected entry leaves no selection; removing one before it shifts the index so
    // that the same text stays selected.
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
    return true;
}

// An unknown text returns false and leaves the earlier selection alone.
bool SortedTextList::Select(const std::string& text)
{
    const auto at = std::find(items_.begin(), items_.end(), text);
    if (at == items_.end())
        return false;
    selected_ = static_cast<int>(at - items_.begin());
    return true;
}

std::string SortedTextList::Selected() const
{
    return selected_ >= 0 && selected_ < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(selected_)]
                                                                         : std::string();
}

unsigned FreeCursorNumber(const std::vector<unsigned>& used, unsigned from)
{
    // Steps upward past numbers in use: with 0, 1 and 3 used, starting from 1 gives 2. Gaps below
    // the starting number are not considered.
    unsigned n = from;
    while (std::find(used.begin(), used.end(), n) != used.end())
        ++n;
    return n;
}

// ---------------------------------------------------------------------------
// Select Cursors

SelectCursorsModel::SelectCursorsModel(std::vector<unsigned> cursor_ids, int first, int second,
                                       std::function<unsigned(unsigned)> new_cursor)
    : cursor_ids_(std::move(cursor_ids)), first_(first), second_(second), new_cursor_(std::move(new_cursor))
{
    // A missing number is filled with 0, or with 1 if the other is 0, so the two defaults never
    // coincide. For -1 and 0, first becomes 1 and the swap below then gives 0 and 1. The lists are
    // filled last because they depend on the final pair.
    if (first_ < 0)
        first_ = second_ == 0 ? 1 : 0;
    if (second_ < 0)
        second_ = first_ == 0 ? 1 : 0;
    if (first_ > second_)
        std::swap(first_, second_);
    FillLists();
}

// Each list leaves out the number chosen in the other. Ids 0, 1 and 10 with the pair 0 and 1 give
// "0", "10" and "1", "10". Selecting right after adding works because later additions shift the
// stored index.
void SelectCursorsModel::FillLists()
{
    first_list_.Clear();
    second_list_.Clear();
    for (unsigned id : cursor_ids_) {
        const int number = static_cast<int>(id);
        const std::string text = text_of(id);
        if (number != second_) {
            first_list_.Add(text);
            if (number == first_)
                first_list_.Select(text);
        }
        if (number != first_) {
            second_list_.Add(text);
            if (number == second_)
                second_list_.Select(text);
        }
    }
}

void SelectCursorsModel::SelectFirst(const std::string& text)
{
    const std::optional<int> chosen = number_of(text);
    // The Select call in this condition does the selecting; if it fails, the other list and the
    // pair remain unchanged.
    if (!chosen || text == text_of(first_) || !first_list_.Select(text))
        return;
    second_list_.Remove(text);
    // The old number becomes available to the other list again, but not if it is a filled-in
    // default that is missing from the ids. first_ is overwritten last because its old value is
    // needed here.
    if (holds(cursor_ids_, first_))
        second_list_.Add(text_of(first_));
    first_ = *chosen;
}

void SelectCursorsModel::SelectSecond(const std::string& text)
{
    const std::optional<int> chosen = number_of(text);
    if (!chosen || text == text_of(second_) || !second_list_.Select(text))
        return;
    first_list_.Remove(text);
    if (holds(cursor_ids_, second_))
        first_list_.Add(text_of(second_));
    second_ = *chosen;
}

unsigned SelectCursorsModel::AddCursor()
{
    // The search starts after the last id in the vector, so ids 0, 1 and 4 start it at 5. The new
    // number goes into both lists since neither has it selected, and the current pair does not
    // change.
    const unsigned from = cursor_ids_.empty() ? 0 : cursor_ids_.back() + 1;
    const unsigned number = new_cursor_ ? new_cursor_(from) : FreeCursorNumber(cursor_ids_, from);
    cursor_ids_.push_back(number);
    first_list_.Add(text_of(number));
    second_list_.Add(text_of(number));
    return number;
}

void SelectCursorsModel::AfterDelete()
{
    // A number that is gone is replaced by the first remaining id that the other one does not use.
    // The second check sees the already updated first_, which keeps the pair distinct. For the
    // pair 1 and 2 with 2 deleted from 0, 1 and 2, second becomes 0.
    if (!holds(cursor_ids_, first_))
        for (unsigned id : cursor_ids_)
            if (static_cast<int>(id) != second_) {
                first_ = static_cast<int>(id);
                break;
            }
    if (!holds(cursor_ids_, second_))
        for (unsigned id : cursor_ids_)
            if (static_cast<int>(id) != first_) {
                second_ = static_cast<int>(id);
                break;
            }
    FillLists();
}

bool SelectCursorsModel::Accept()
{
    // Both selections are read before either member is written, so a failed call leaves the pair
    // as it was. The result is not put in order here.
    const std::optional<int> a = number_of(first_list_.Selected());
    const std::optional<int> b = number_of(second_list_.Selected());
    if (!a || !b)
        return false;
    first_ = *a;
    second_ = *b;
    return true;
}

// ---------------------------------------------------------------------------
// Delete Cursor

DeleteCursorModel::DeleteCursorModel(std::vector<unsigned>& cursor_ids) : cursor_ids_(cursor_ids)
{
    // The first two positions in the vector are never offered, whatever numbers they hold. The
    // preselected entry is the first in text order, so for 0, 1, 2 and 10 it is "10".
    for (std::size_t i = 2; i < cursor_ids_.size(); ++i)
        list_.Add(text_of(cursor_ids_[i]));
    if (!list_.Items().empty())
        list_.Select(list_.Items().front());
}

std::string DeleteCursorModel::Question() const
{
    const std::string chosen = list_.Selected();
    return chosen.empty() ? std::string() : "Are you sure you want to delete cursor " + chosen + "?";
}

bool DeleteCursorModel::Delete()
{
    const std::optional<int> chosen = number_of(list_.Selected());
    if (!chosen)
        return false;
    for (std::size_t i = 2; i < cursor_ids_.size(); ++i)
        if (static_cast<int>(cursor_ids_[i]) == *chosen) {
            // Erasing shifts the later elements, so the loop returns at once instead of continuing
            // with a stale index.
            cursor_ids_.erase(cursor_ids_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

} // namespace viewerdlg
