/*
 * Keeps the state behind two dialogs, without any drawing: an editable list of trace styles seen
 * through a window of five rows, and the choice of one style and width. The list is loaded from
 * the preferences as a copy, and edits stay in that copy until Replace is called with it or it is
 * applied to the current plot. Selection and scroll position are indexes into the same list, so
 * methods that move the selection bring it back into view afterwards. Style codes combine a tab
 * and an index on that tab, five to a tab.
 */
#include "viewer/dialogs/trace_colors_model.h"

#include "viewer/document/graph_doc.h"
#include "viewer/document/graph_preferences.h"
#include "viewer/graph/graph_plot.h"

#include <algorithm>
#include <utility>

namespace viewerdlg {

namespace {

bool same_look(const graph::TraceStyle& a, const graph::TraceStyle& b)
{
    return a.colour == b.colour && a.line_style == b.line_style && a.width == b.width && a.add_line == b.add_line &&
           a.alternate == b.alternate;
}

} // namespace

std::vector<graph::TraceStyle> TraceStyleSequence::Entries() const
{
    return preferences_.StyleTables().entries;
}

void TraceStyleSequence::Replace(const std::vector<graph::TraceStyle>& entries)
{
    // Refused before Edit() is called, so an empty list neither wipes the stored table nor marks
    // the preferences as changed.
    if (entries.empty())
        return;
    graphdoc::PreferenceValues& v = preferences_.Edit();
    // The preferences keep the table as parallel arrays: index i in all five describes one entry,
    // and num_styles must equal their length. Add a new style field here as well, or it is lost on
    // saving.
    v.num_styles = static_cast<int>(entries.size());
    v.style_array.clear();
    v.size_array.clear();
    v.color_array.clear();
    v.add_line_array.clear();
    v.alternate_array.clear();
    for (const graph::TraceStyle& e : entries) {
        v.style_array.push_back(e.line_style);
        v.size_array.push_back(e.width);
        v.color_array.push_back(e.colour);
        v.add_line_array.push_back(e.add_line ? 1 : 0);
        v.alternate_array.push_back(e.alternate ? 1 : 0);
    }
}

// --- The sequence dialog

CTraceColorsModel::CTraceColorsModel(std::vector<graph::TraceStyle> entries, std::optional<graph::TraceStyle> current,
                                     bool has_current_plot)
    : entries_(std::move(entries)), has_current_plot_(has_current_plot)
{
    // The editing methods index entries_ with selected_ unchecked, so an empty sequence is
    // replaced by the built-in one.
    if (entries_.empty())
        entries_ = graph::BuiltinStyleTables().entries;
    // Among equal entries the first one is selected. Without a match the selection stays on entry
    // 0.
    if (current) {
        const auto match = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const graph::TraceStyle& e) { return same_look(e, *current); });
        if (match != entries_.end()) {
            selected_ = static_cast<int>(match - entries_.begin());
            ScrollIntoView();
        }
    }
}

std::array<std::string, kSequenceRows> CTraceColorsModel::Captions() const
{
    std::array<std::string, kSequenceRows> texts;
    for (int row = 0; row < kSequenceRows; ++row)
        if (RowShown(row))
            texts[static_cast<std::size_t>(row)] = "Line " + std::to_string(top_ + row + 1) + ":";
    return texts;
}

// Scrolls no further than needed: with top 0 and entry 7 selected, top becomes 3 and the entry
// stands in the last row.
bool CTraceColorsModel::ScrollIntoView()
{
    const int before = top_;
    if (selected_ < top_)
        top_ = selected_;
    else if (selected_ >= top_ + kSequenceRows)
        top_ = selected_ - (kSequenceRows - 1);
    return top_ != before;
}

bool CTraceColorsModel::Scroll(RowScroll code, int thumb)
{
    int next = top_;
    switch (code) {
    case RowScroll::LineUp: next -= 1; break;
    case RowScroll::LineDown: next += 1; break;
    case RowScroll::PageUp: next -= kSequenceRows; break;
    case RowScroll::PageDown: next += kSequenceRows; break;
    case RowScroll::Thumb: next = thumb; break;
    case RowScroll::Other: break;
    }
    // The inner max keeps the upper bound from falling below 0 for short lists, where clamp would
    // be undefined. Ten entries allow tops 0 to 5, three entries only 0.
    next = std::clamp(next, 0, std::max(0, Count() - kSequenceRows));
    if (next == top_)
        return false;
    top_ = next;
    return true;
}

bool CTraceColorsModel::FocusRow(int row)
{
    const int entry = EntryOfRow(row);
    if (entry < 0 || entry == selected_)
        return false;
    selected_ = entry;
    return true;
}

void CTraceColorsModel::Add(const graph::TraceStyle& entry)
{
    entries_.push_back(entry);
    selected_ = Count() - 1;
    ScrollIntoView();
}

bool CTraceColorsModel::Remove()
{
    // The last remaining entry cannot be removed, which keeps selected_ a valid index.
    if (Count() < 2)
        return false;
    entries_.erase(entries_.begin() + selected_);
    if (selected_ >= kSequenceRows)
        top_ = std::max(0, top_ - 1);
    // Needed when the last entry was removed. With eight entries, top 3 and entry 7 selected, top
    // becomes 2 and the selection 6, again the bottom row.
    if (selected_ >= Count())
        selected_ = Count() - 1;
    ScrollIntoView();
    return true;
}

// The selection follows the moved entry, so repeated moves carry the same one along. The bounds
// check also serves MoveUp on the first entry (-1) and MoveDown on the last (Count()).
bool CTraceColorsModel::SwapWith(int other)
{
    if (other < 0 || other >= Count())
        return false;
    std::swap(entries_[static_cast<std::size_t>(selected_)], entries_[static_cast<std::size_t>(other)]);
    selected_ = other;
    ScrollIntoView();
    return true;
}

bool CTraceColorsModel::MoveUp()
{
    return SwapWith(selected_ - 1);
}

bool CTraceColorsModel::MoveDown()
{
    return SwapWith(selected_ + 1);
}

void CTraceColorsModel::SetColor(std::uint32_t colour)
{
    entries_[static_cast<std::size_t>(selected_)].colour = colour;
}

void CTraceColorsModel::SetStyle(int style, int width, bool add_line, bool alternate)
{
    graph::TraceStyle& e = entries_[static_cast<std::size_t>(selected_)];
    // The colour is carried over because this dialog does not choose it. The values must stand in
    // the order of the struct's members.
    e = {e.colour, style, width, add_line, alternate};
}

void CTraceColorsModel::ApplyToSelectedTraces(graphdoc::CTrovaDoc& document) const
{
    if (graph::CGraphPlot* plot = document.CurrentPlot())
        plot->SetSelectedStyle(entries_[static_cast<std::size_t>(selected_)]);
}

void CTraceColorsModel::SequenceAllTraces(graphdoc::CTrovaDoc& document) const
{
    if (graph::CGraphPlot* plot = document.CurrentPlot())
        plot->ApplyStyleScheme(entries_);
}

// --- The Style and Width dialog

CStyleWidthModel::CStyleWidthModel(int style_code, int width_code, bool add_line_on, bool alternate_on,
                                   std::uint32_t colour)
    : add_line(add_line_on), alternate(alternate_on), colour_(colour)
{
    // Codes 0 to 14 cover three tabs of five styles: code 12 gives tab 2, index 2. A width code of
    // 3 is held at index 2, from which WidthCode() gives 3 again on the Bars tab.
    const int code = std::clamp(style_code, 0, 14);
    tab_ = code / 5;
    style_index_ = code % 5;
    width_index_ = std::clamp(width_code, 0, 2);
}

// The style index stays as it was, so index 3 means code 3 on tab 0 and code 8 on tab 1.
void CStyleWidthModel::SelectTab(int tab)
{
    tab_ = std::clamp(tab, 0, 2);
}

void CStyleWidthModel::ChooseStyle(int index)
{
    style_index_ = std::clamp(index, 0, 4);
}

void CStyleWidthModel::ChooseWidth(int index)
{
    width_index_ = std::clamp(index, 0, 2);
}

int CStyleWidthModel::StyleCode() const
{
    return tab_ * 5 + style_index_;
}

int CStyleWidthModel::WidthCode() const
{
    // Worked out on each call and not stored, so leaving the Bars tab turns 3 back into 2.
    return tab_ == 2 && width_index_ == 2 ? 3 : width_index_;
}

std::optional<std::pair<int, int>> CStyleWidthModel::SampleOfRow(int row) const
{
    if (row < 0 || row > 7 || (tab_ == 2 && row == 7))
        return std::nullopt;
    // Rows 0 to 4 show the tab's styles at the chosen width, rows 5 to 7 the chosen style at each
    // width. On tab 1 with style index 2 and width index 1, row 3 gives {8, 1} and row 7 gives {7,
    // 2}.
    if (row < 5)
        return std::pair{tab_ * 5 + row, WidthCode()};
    return std::pair{StyleCode(), row - 5};
}

} // namespace viewerdlg
