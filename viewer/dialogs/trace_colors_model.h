// The rules of the Trace Colors and Styles dialog and of its Style and
// Width dialog. The trace style sequence is the table in the program's
// preferences from which every new trace takes its look by wave number;
// the sequence dialog edits a working copy of it, and the Style and Width
// dialog picks one entry's style code, width code and flags.
#pragma once

#include "viewer/graph/graph_trace.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace graphdoc {
class CTrovaDoc;
class GraphPreferences;
} // namespace graphdoc

namespace viewerdlg {

// The program's trace style sequence, read from and written to its preferences.
class TraceStyleSequence {
public:
    explicit TraceStyleSequence(graphdoc::GraphPreferences& preferences) : preferences_(preferences) {}
    std::vector<graph::TraceStyle> Entries() const;
    // Replaces the table (at least one entry) and marks the preferences changed.
    void Replace(const std::vector<graph::TraceStyle>& entries);

private:
    graphdoc::GraphPreferences& preferences_;
};

// Scroll codes of the rows' scroll bar.
enum class RowScroll { LineUp, LineDown, PageUp, PageDown, Thumb, Other };

inline constexpr int kSequenceRows = 5;

class CTraceColorsModel {
public:
    // Opens on a copy of the sequence; the entry equal to the current
    // trace's look (when given) is selected and scrolled into view.
    CTraceColorsModel(std::vector<graph::TraceStyle> entries, std::optional<graph::TraceStyle> current,
                      bool has_current_plot);

    const std::vector<graph::TraceStyle>& Entries() const { return entries_; }
    int Top() const { return top_; }
    int Selected() const { return selected_; }
    // Row captions ("Line %d:" or empty) and whether a row shows an entry.
    std::array<std::string, kSequenceRows> Captions() const;
    bool RowShown(int row) const { return top_ + row < Count(); }
    // The entry a row shows (-1: none).
    int EntryOfRow(int row) const { return RowShown(row) ? top_ + row : -1; }
    bool ScrollEnabled() const { return Count() >= 6; }
    int ScrollMax() const { return ScrollEnabled() ? Count() - kSequenceRows : 0; }
    bool MoveUpEnabled() const { return selected_ > 0; }
    bool MoveDownEnabled() const { return selected_ < Count() - 1; }
    bool RemoveEnabled() const { return Count() >= 2; }
    bool ApplyEnabled() const { return has_current_plot_; }

    // Each returns whether the rows changed and need drawing again.
    bool Scroll(RowScroll code, int thumb = 0);
    bool FocusRow(int row);
    void Add(const graph::TraceStyle& entry);
    bool Remove();
    bool MoveUp();
    bool MoveDown();
    void SetColor(std::uint32_t colour);
    void SetStyle(int style, int width, bool add_line, bool alternate);

    // The selected entry onto the selected traces of the current plot, and
    // the working entries onto every trace of it by wave number.
    void ApplyToSelectedTraces(graphdoc::CTrovaDoc& document) const;
    void SequenceAllTraces(graphdoc::CTrovaDoc& document) const;

private:
    int Count() const { return static_cast<int>(entries_.size()); }
    bool ScrollIntoView();
    bool SwapWith(int other);

    std::vector<graph::TraceStyle> entries_;
    int top_ = 0;
    int selected_ = 0;
    bool has_current_plot_ = false;
};

// The Style and Width dialog: tab 0 Lines, 1 Dots, 2 Bars, a style index
// (0..4) on the tab and a width index (0..2).
class CStyleWidthModel {
public:
    CStyleWidthModel(int style_code, int width_code, bool add_line, bool alternate, std::uint32_t colour);

    int Tab() const { return tab_; }
    int StyleIndex() const { return style_index_; }
    int WidthIndex() const { return width_index_; }
    std::uint32_t Colour() const { return colour_; }
    bool add_line = false;
    bool alternate = false;
    // The boxes "Add line" and "Highlight alternate points" stand on the Dots and Bars tabs.
    bool CheckBoxesShown() const { return tab_ != 0; }

    void SelectTab(int tab);
    // A click on a style or width radio (or its sample). Every style draws
    // at every width here, so neither choice changes the other.
    void ChooseStyle(int index);
    void ChooseWidth(int index);

    int StyleCode() const;
    // A bar style with the thickest row is "Size To Fill Space Between Points" (3).
    int WidthCode() const;

    // The style code a sample row draws on the current tab and its width
    // code (row 7 on the Bars tab draws no sample: nullopt).
    std::optional<std::pair<int, int>> SampleOfRow(int row) const;

private:
    int tab_ = 0;
    int style_index_ = 0;
    int width_index_ = 1;
    std::uint32_t colour_ = 0;
};

} // namespace viewerdlg
