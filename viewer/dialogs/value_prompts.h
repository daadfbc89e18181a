// The rules of the viewer's small prompt dialogs: the four-row grid of
// named values with its scrolling, Tab keys and check on OK; the checks of
// the single-value prompts (real or complex; a number within the 16-bit
// range); and the integer fields of the significant digits and maximum
// y-axis scales dialogs. The windows in ui/ hold no rules of their own.
#pragma once

#include "common/integer_entry.h"

#include <optional>
#include <string>
#include <vector>

namespace viewerdlg {

// Captions and texts of the prompts.
inline constexpr const char* kAskValuesCaption = "Please provide the following values:";
inline constexpr const char* kAskValueCaption = "Please provide a value for:";
inline constexpr const char* kParValueCaption = "PAR File Value Not Available";
inline constexpr const char* kParValueText = "Please enter a value for following variable.";
inline constexpr const char* kDataEntryErrorCaption = "Data entry error";

// The grid of dialog 188: up to four rows of description, name and value
// over a list of items, scrolled one or four items at a time.
class AskValuesGrid {
public:
    static constexpr int kRows = 4;

    // descriptions: one per item (the count); names: one per item, a missing
    // name shows empty.
    AskValuesGrid(std::vector<std::string> descriptions, std::vector<std::string> names);

    int Count() const noexcept { return static_cast<int>(descriptions_.size()); }
    int VisibleRows() const noexcept { return Count() < kRows ? Count() : kRows; }
    int First() const noexcept { return first_; }
    int FocusedRow() const noexcept { return focused_row_; }
    // The scroll bar ranges over 0..ScrollMax(); its arrows are off unless
    // there are more items than rows.
    bool ScrollEnabled() const noexcept { return Count() > kRows; }
    int ScrollMax() const noexcept { return ScrollEnabled() ? Count() - kRows : 0; }

    // What row r shows (empty texts below the last item) and whether it has
    // a value edit.
    bool RowHasEdit(int r) const noexcept { return r >= 0 && r < VisibleRows(); }
    std::string Description(int r) const;
    std::string Name(int r) const;
    std::string Value(int r) const;

    void SetFocusedRow(int r);
    // The edit of row r lost the focus with this text; a focus that went to
    // Cancel stores nothing.
    void CommitRow(int r, const std::string& text, bool focus_to_cancel = false);

    enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbTrack, Other };
    // True when the first row changed (the rows show other items).
    bool Scroll(ScrollCode code, int thumb = 0);

    enum class TabMove {
        Moved,    // the focus went to the next (previous) row's edit
        Scrolled, // the grid moved one item; the same row keeps the focus
        AtEnd,    // the grid could not move: beep, the focus stays
    };
    // Tab (backwards: Shift+Tab) from the focused row, whose edit holds text.
    TabMove Tab(bool backwards, const std::string& text);

    // The index of the first item without a value, or -1 when all are set.
    int FirstEmptyItem() const;
    // The message for an empty item (index from 0).
    static std::string MissingValueMessage(int item);

    const std::vector<std::string>& Values() const noexcept { return values_; }
    const std::vector<std::string>& Names() const noexcept { return names_; }

private:
    int ItemOf(int r) const noexcept { return first_ + r; }
    bool HasItem(int r) const noexcept { return r >= 0 && r < kRows && ItemOf(r) < Count(); }

    std::vector<std::string> descriptions_;
    std::vector<std::string> names_;
    std::vector<std::string> values_;
    int first_ = 0;
    int focused_row_ = 0;
};

// Dialog 187 with its check: a number or a pair "(re,im)".
bool ValidateRealOrComplex(const std::string& text);

// The integer fields of the digits and scales dialogs, checked by the
// common integer entry.
using korvalen::IntegerRange;
using korvalen::IntegerRangeMessage;
using korvalen::ParseIntegerInRange;
inline constexpr IntegerRange kCalcDigitsRange{3, 17};
inline constexpr IntegerRange kLegendDigitsRange{3, 8};
inline constexpr IntegerRange kMaxScalesRange{1, 20};

// Dialog 208: a number from -32768 to 32767.
inline constexpr double kNumberPromptLow = -32768.0;
inline constexpr double kNumberPromptHigh = 32767.0;
std::optional<double> ParseNumberPromptValue(const std::string& text);
std::string NumberPromptRangeMessage();

} // namespace viewerdlg
