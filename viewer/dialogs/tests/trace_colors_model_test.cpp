// The Trace Colors and Styles rules: rows, scrolling, the entry buttons'
// states, the Style and Width mapping, and what Apply, Sequence, OK and
// Cancel leave in the traces and the program's sequence.
#include "viewer/dialogs/trace_colors_model.h"

#include "viewer/document/tests/script_document.h"
#include "viewer/graph/graph_plot.h"

#include <gtest/gtest.h>

namespace tracecolors_test {
namespace {

using namespace viewerdlg;
using graph::TraceStyle;

// Each entry gets its own colour, i times 0x10, so a test can tell by colour which entry ended up
// where. Styles repeat after 15 to stay within 0 to 14.
std::vector<TraceStyle> entries(int n)
{
    std::vector<TraceStyle> list;
    for (int i = 0; i < n; ++i)
        list.push_back({static_cast<std::uint32_t>(i * 0x10), i % 15, 1, false, false});
    return list;
}

TEST(TraceColorsModel, ButtonStatesAndRowsFollowTheSelection)
{
    const struct {
        int count;
        int select; // entry whose look is the current trace's (-1: none)
        int top;
        bool scroll, up, down, remove;
        const char* first_caption;
        const char* last_caption;
    } cases[] = {
        {1, 0, 0, false, false, false, false, "Line 1:", ""},
        {5, 4, 0, false, true, false, true, "Line 1:", "Line 5:"},
        {7, 6, 2, true, true, false, true, "Line 3:", "Line 7:"},
        {7, -1, 0, true, false, true, true, "Line 1:", "Line 5:"},
        {3, 1, 0, false, true, true, true, "Line 1:", ""},
    };
    for (const auto& c : cases) {
        const std::vector<TraceStyle> list = entries(c.count);
        const CTraceColorsModel m(
            list, c.select >= 0 ? std::optional(list[static_cast<std::size_t>(c.select)]) : std::optional<TraceStyle>(),
            true);
        EXPECT_EQ(m.Selected(), std::max(0, c.select));
        EXPECT_EQ(m.Top(), c.top);
        EXPECT_EQ(m.ScrollEnabled(), c.scroll);
        EXPECT_EQ(m.MoveUpEnabled(), c.up);
        EXPECT_EQ(m.MoveDownEnabled(), c.down);
        EXPECT_EQ(m.RemoveEnabled(), c.remove);
        EXPECT_EQ(m.Captions().front(), c.first_caption);
        EXPECT_EQ(m.Captions().back(), c.last_caption);
    }
}

TEST(TraceColorsModel, RemovingAndMovingKeepTheSelectionInView)
{
    const std::vector<TraceStyle> list = entries(8);
    CTraceColorsModel m(list, list[5], false);
    EXPECT_FALSE(m.ApplyEnabled());
    EXPECT_EQ(m.Top(), 1); // rows 2..6 shown, entry 6 selected
    // Remove keeps the selected index when a later entry can move into it, here index 5; at the
    // end of the list the selection falls back to the new last entry, as in at_end.
    ASSERT_TRUE(m.Remove());
    EXPECT_EQ(m.Top(), 1); // the later entries moved up into the rows
    EXPECT_EQ(m.Selected(), 5);
    EXPECT_EQ(m.Entries().size(), 7u);
    EXPECT_EQ(m.Entries()[5].colour, list[6].colour);
    // Removing the last of 8 while rows 4..8 are shown moves the view up by one row.
    CTraceColorsModel at_end(list, list[7], false);
    EXPECT_EQ(at_end.Top(), 3);
    ASSERT_TRUE(at_end.Remove());
    EXPECT_EQ(at_end.Top(), 2);
    EXPECT_EQ(at_end.Selected(), 6);

    // Scrolling is bounded by count - 5.
    EXPECT_TRUE(m.Scroll(RowScroll::PageDown));
    EXPECT_EQ(m.Top(), 2);
    EXPECT_FALSE(m.Scroll(RowScroll::LineDown));
    EXPECT_TRUE(m.Scroll(RowScroll::Thumb, -4));
    EXPECT_EQ(m.Top(), 0);

    // Moving the last entry up swaps it and follows it.
    CTraceColorsModel last(list, list[7], true);
    ASSERT_TRUE(last.MoveUp());
    EXPECT_EQ(last.Selected(), 6);
    EXPECT_EQ(last.Entries()[6].colour, list[7].colour);
    EXPECT_EQ(last.Entries()[7].colour, list[6].colour);
    EXPECT_TRUE(last.MoveDownEnabled());
    CTraceColorsModel first(list, list[0], true);
    EXPECT_FALSE(first.MoveUp());

    // Removing down to one entry greys Remove; a further Remove does nothing.
    CTraceColorsModel two(entries(2), std::nullopt, true);
    EXPECT_TRUE(two.Remove());
    EXPECT_FALSE(two.RemoveEnabled());
    EXPECT_FALSE(two.Remove());
    EXPECT_EQ(two.Entries().size(), 1u);
}

TEST(TraceColorsModel, FocusSelectsTheRowsEntryAndAddAppends)
{
    CTraceColorsModel m(entries(9), std::nullopt, true);
    EXPECT_TRUE(m.Scroll(RowScroll::LineDown));
    // Rows count from the top of the view, so row 2 with top 1 is entry 3. Focusing it again
    // returns false, as nothing changes. Add then selects the new entry, index 9, and scrolls to
    // 10 - 5 = 5.
    EXPECT_TRUE(m.FocusRow(2));
    EXPECT_EQ(m.Selected(), 3);
    EXPECT_FALSE(m.FocusRow(2));
    m.Add({0xFF, 5, 0, true, true});
    EXPECT_EQ(m.Selected(), 9);
    EXPECT_EQ(m.Top(), 5);
    EXPECT_EQ(m.Captions().back(), "Line 10:");
}

// Tab and row are the style code divided by 5 and the remainder: 12 gives tab 2, row 2. Width
// codes 2 and 3 share the last width row; going back, that row means 2 for a line and 3 on tab 2,
// so style 14 with width 2 comes back with 3.
TEST(StyleWidthModel, CodesMapToTabsAndRowsAndBack)
{
    const struct {
        int style, width;
        int tab, index, width_index;
        int width_back; // width code after OK without changes
    } cases[] = {
        {0, 1, 0, 0, 1, 1},  {4, 2, 0, 4, 2, 2},  {7, 0, 1, 2, 0, 0},
        {12, 3, 2, 2, 2, 3}, {14, 2, 2, 4, 2, 3}, {3, 3, 0, 3, 2, 2}, // a line never keeps 3
    };
    for (const auto& c : cases) {
        const CStyleWidthModel m(c.style, c.width, false, false, 0);
        EXPECT_EQ(m.Tab(), c.tab);
        EXPECT_EQ(m.StyleIndex(), c.index);
        EXPECT_EQ(m.WidthIndex(), c.width_index);
        EXPECT_EQ(m.StyleCode(), c.style);
        EXPECT_EQ(m.WidthCode(), c.width_back) << c.style << "/" << c.width;
    }
    CStyleWidthModel m(0, 1, false, false, 0);
    EXPECT_FALSE(m.CheckBoxesShown());
    m.SelectTab(2);
    m.ChooseStyle(1);
    m.ChooseWidth(2);
    EXPECT_TRUE(m.CheckBoxesShown());
    EXPECT_EQ(m.StyleCode(), 11);
    EXPECT_EQ(m.WidthCode(), 3);
    // Row 0 pairs the tab's first style with the chosen width, and row 6 pairs the chosen style
    // with width 1; row 7 has no sample.
    EXPECT_EQ(m.SampleOfRow(0), (std::pair{10, 3}));
    EXPECT_EQ(m.SampleOfRow(6), (std::pair{11, 1}));
    EXPECT_FALSE(m.SampleOfRow(7).has_value());
}

// SequenceAllTraces changes the document and leaves an undo step, but the program's sequence still
// holds the old first colour. Replace, the step taken on OK, writes the entries there and marks
// the preferences as changed.
TEST(TraceColorsModel, SequenceChangesTracesAtOnceAndOnlyOkChangesTheProgramSequence)
{
    graphdoc::testing::ScriptDocuments s;
    graphdoc::CTrovaDoc& doc = s.doc();
    ASSERT_EQ(s.run("let t = vector(5)\r\nlet a = t * 2\r\nlet b = t * 3\r\nplot a b"), 0);
    ASSERT_NE(doc.CurrentPlot(), nullptr);
    TraceStyleSequence sequence(s.program.Preferences());
    const std::vector<TraceStyle> stored = sequence.Entries();

    CTraceColorsModel m(stored, std::nullopt, true);
    m.SetColor(0x123456);
    m.SequenceAllTraces(doc);
    bool sequenced = false;
    for (const graph::CGraphTrace* t : doc.CurrentPlot()->Traces())
        sequenced = sequenced || t->Style().colour == 0x123456;
    EXPECT_TRUE(sequenced);
    EXPECT_EQ(sequence.Entries().front().colour, stored.front().colour); // as after Cancel
    EXPECT_TRUE(doc.OnUpdateEditUndo());

    sequence.Replace(m.Entries()); // OK
    EXPECT_EQ(sequence.Entries().front().colour, 0x123456u);
    EXPECT_TRUE(s.program.Preferences().Changed());
}

} // namespace
} // namespace tracecolors_test
