// The cursor control bar's rules on a document with one trace: the values
// shown for the controlled pair, the buttons, typed positions, the pair
// chosen in Select Cursors and the highlighted fields.
#include "viewer/dialogs/cursor_bar.h"

#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/tests/doc_fixture.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace viewerdlg {
namespace {

// The trace has y = 10x at x = 0 to 4, with cursor 0 at x = 1 and cursor 1 at x = 3, so the tests
// start from y values 10 and 30. Member order matters: the shell outlives the program that points
// to it, and the program outlives the document and the bar built on it.
class CursorBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive_.made());
        doc_ = std::make_unique<graphdoc::CTrovaDoc>(program_);
        ASSERT_TRUE(doc_->OnNewDocument());
        doc_->Bridge()->Activate(true);
        plot_ = graphdoc_test::show_in_new_plot(
            *doc_, graphdoc_test::time_trace(*doc_, "v1", {0, 1, 2, 3, 4}, {0, 10, 20, 30, 40}));
        ASSERT_NE(plot_, nullptr);
        // Starts from an empty cursor set, so that a number has_cursor finds later was put there
        // by the next two calls or by the command under test.
        plot_->Cursors().clear();
        plot_->SetCursor(0, 1.0, false);
        plot_->SetCursor(1, 3.0, false);
    }
    // count only looks the number up, so asking cannot create the cursor.
    bool has_cursor(int n) const { return plot_->Cursors().count(n) != 0; }

    testsupport::TemporaryHive hive_;
    graphdoc::RecordingViewerShell shell_;
    graphdoc::ViewerProgram program_{&shell_};
    std::unique_ptr<graphdoc::CTrovaDoc> doc_;
    graph::CGraphPlot* plot_ = nullptr;
    CursorBarLogic bar_{program_};
};

TEST_F(CursorBarTest, ShowsThePairAndItsDifferences)
{
    const CursorBarFields f = bar_.Fill(*doc_);
    EXPECT_EQ(f.x_low, "1.00");
    EXPECT_EQ(f.y_low, "10.0");
    EXPECT_EQ(f.x_high, "3.00");
    EXPECT_EQ(f.y_high, "30.0");
    EXPECT_EQ(f.delta_x, "2.00");
    EXPECT_EQ(f.delta_y, "20.0");
    program_.SecondCursorShown = false;
    const CursorBarFields hidden = bar_.Fill(*doc_);
    EXPECT_EQ(hidden.x_high, "");
    EXPECT_EQ(hidden.delta_x, "") << "no difference with one cursor hidden";
}

TEST_F(CursorBarTest, DragStepShowsTheDraggedValueAgainstTheOther)
{
    // DBL_MAX in place of y means there is no value to show, so y_high and delta_y come out empty.
    // delta_x is taken from the dragged position against the other cursor: 4 - 1 = 3.
    const CursorBarFields f = bar_.FillForDrag(*doc_, bar_.Fill(*doc_), 1, 4.0, DBL_MAX);
    EXPECT_EQ(f.x_high, "4.00");
    EXPECT_EQ(f.y_high, "");
    EXPECT_EQ(f.delta_x, "3.00");
    EXPECT_EQ(f.delta_y, "");
    EXPECT_EQ(bar_.FillForDrag(*doc_, {}, 7, 4.0, 1.0), CursorBarFields{}) << "not a controlled cursor";
}

// The last two fields are expected x positions, not steps; the cursors start at 1 and 3. When ok
// is false the test also wants exactly one beep.
struct ButtonCase {
    const char* name;
    int id;
    std::string accumulator;
    bool ok;
    double low_after, high_after;
};

class CursorBarButtonTest : public CursorBarTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(CursorBarButtonTest, MovesTheControlledCursor)
{
    const ButtonCase& c = GetParam();
    EXPECT_EQ(bar_.Command(*doc_, c.id, c.accumulator, false), c.ok);
    EXPECT_DOUBLE_EQ(plot_->GetCursorX(0, false), c.low_after);
    EXPECT_DOUBLE_EQ(plot_->GetCursorX(1, false), c.high_after);
    EXPECT_EQ(shell_.beeps, c.ok ? 0 : 1);
}

// A step without a level goes to the neighbouring sample, from 1 to 2. With the level 20, the high
// cursor leaves x = 3, where y is 30, and goes left until y is 20, at x = 2. The to-X buttons
// refuse 99 rather than clamp it, unlike a typed position.
INSTANTIATE_TEST_SUITE_P(Cases, CursorBarButtonTest,
                         ::testing::Values(ButtonCase{"low_to_x", kBarToXLow, "2", true, 2, 3},
                                           ButtonCase{"to_x_reads_up_to_the_blank", kBarToXHigh,
                                                      "2.5 s Left Horz Cursor", true, 1, 2.5},
                                           ButtonCase{"to_x_without_a_number_beeps", kBarToXLow, "", false, 1, 3},
                                           ButtonCase{"to_x_outside_the_range_beeps", kBarToXLow, "99", false, 1, 3},
                                           ButtonCase{"home_low", kBarHomeLow, "", true, 0, 3},
                                           ButtonCase{"home_high", kBarHomeHigh, "", true, 1, 4},
                                           ButtonCase{"step_right_without_a_level", kBarRightLow, "", true, 2, 3},
                                           ButtonCase{"level_left", kBarLeftHigh, "20", true, 1, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CursorBarTest, AControlledCursorThePlotLacksIsNeverMade)
{
    program_.SecondCursor = 5;
    EXPECT_FALSE(bar_.Command(*doc_, kBarHomeHigh, "", false));
    EXPECT_FALSE(bar_.Command(*doc_, kBarToXHigh, "2", false));
    // Both numbers are checked after the refusal, since a cursor could otherwise have been stored
    // under the missing number or under -1.
    EXPECT_FALSE(has_cursor(5));
    EXPECT_FALSE(has_cursor(-1));
    program_.FirstCursor = -1;
    EXPECT_FALSE(bar_.Command(*doc_, kBarToXLow, "2", false));
    EXPECT_FALSE(has_cursor(-1));
}

TEST_F(CursorBarTest, TogglesHideTheCursor)
{
    EXPECT_TRUE(bar_.Command(*doc_, kBarToggleHigh, "", false));
    EXPECT_FALSE(program_.SecondCursorShown);
    EXPECT_FALSE(doc_->ShowsCursor(1));
    EXPECT_TRUE(doc_->ShowsCursor(0));
}

// moved and beeps are separate because a clamped entry does both: it moves the cursor and beeps.
struct FieldCase {
    const char* name;
    std::string text;
    bool moved;
    double low_after;
    int beeps;
    bool message;
};

class CursorFieldTest : public CursorBarTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(CursorFieldTest, TypedPositions)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(bar_.FieldEdited(*doc_, kBarXLow, c.text), c.moved);
    EXPECT_DOUBLE_EQ(plot_->GetCursorX(0, false), c.low_after);
    EXPECT_EQ(shell_.beeps, c.beeps);
    EXPECT_EQ(shell_.messages, c.message ? std::vector<std::string>{kNotANumberMessage} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, CursorFieldTest,
                         ::testing::Values(FieldCase{"inside", "2.5", true, 2.5, 0, false},
                                           FieldCase{"engineering_suffix", "2500m", true, 2.5, 0, false},
                                           FieldCase{"far_outside_is_clamped", "1k", true, 5, 1, false},
                                           FieldCase{"just_outside_stays", "5.00001", false, 1, 0, false},
                                           FieldCase{"empty_reads_zero", "", true, 0, 0, false},
                                           FieldCase{"not_a_number", "abc", false, 1, 0, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CursorBarTest, SelectingThreeAndTwoMakesTwoTheLowCursorAtTheEnds)
{
    EXPECT_EQ(bar_.PlotCursorIds(*doc_), (std::vector<unsigned>{0, 1}));
    // Cursors 2 and 3 are not on the plot yet, so the selection has to create them. The smaller
    // number becomes the first cursor although it is passed last, and 0 and 1 stay on the plot.
    bar_.ApplySelection(*doc_, 3, 2);
    EXPECT_EQ(program_.FirstCursor, 2);
    EXPECT_EQ(program_.SecondCursor, 3);
    EXPECT_DOUBLE_EQ(plot_->GetCursorX(2, false), 0);
    EXPECT_DOUBLE_EQ(plot_->GetCursorX(3, false), plot_->GetXMax()) << "the x axis' right end";
    EXPECT_EQ(bar_.PlotCursorIds(*doc_), (std::vector<unsigned>{0, 1, 2, 3}));
}

TEST_F(CursorBarTest, OnlyTheMovedCursorsFieldsAreHighlighted)
{
    // FieldHighlighted takes a field and a cursor number but no document, so 2 and 5 need not
    // exist on the plot.
    program_.FirstCursor = 2;
    program_.SecondCursor = 5;
    EXPECT_TRUE(bar_.FieldHighlighted(kBarXLow, 2));
    EXPECT_TRUE(bar_.FieldHighlighted(kBarYLow, 2));
    EXPECT_FALSE(bar_.FieldHighlighted(kBarXHigh, 2));
    EXPECT_TRUE(bar_.FieldHighlighted(kBarYHigh, 5));
    EXPECT_FALSE(bar_.FieldHighlighted(kBarXLow, -1));
    EXPECT_FALSE(bar_.FieldHighlighted(kBarDeltaX, 2));
}

// A bar on screen: it shows what it computed when the document last asked
// for a refill.
class ShownBarShell : public graphdoc::RecordingViewerShell {
public:
    void UpdateCursorBar(graphdoc::CTrovaDoc& document) override
    {
        RecordingViewerShell::UpdateCursorBar(document);
        if (bar)
            shown = bar->Fill(document);
    }
    // Null until the test sets it: the bar needs the program and the program needs the shell, so
    // the shell has to be made first. Refills before that leave shown empty.
    const CursorBarLogic* bar = nullptr;
    CursorBarFields shown;
};

// A script adds a second trace, which the read-outs then show; Undo takes it
// away and the read-outs show the trace that is left, Redo brings it back.
TEST(CursorBarUndoTest, TheReadOutsFollowTheTracesUndoAndRedoLeave)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    ShownBarShell shell;
    graphdoc::ViewerProgram program{&shell};
    CursorBarLogic bar{program};
    shell.bar = &bar;
    graphdoc::CTrovaDoc doc(program);
    ASSERT_TRUE(doc.OnNewDocument());
    doc.Bridge()->Activate(true);
    doc.RunScriptText("let a = vector(5) * 10\r\nplot a");
    // A copy, because the next refill overwrites shown. The check for a non-empty y_high keeps the
    // later comparisons from holding between empty fields.
    const CursorBarFields first = shell.shown;
    ASSERT_NE(first.y_high, "");
    doc.RunScriptText("let b = vector(5) * 100 + 7\r\nplot b");
    const CursorBarFields second = shell.shown;
    ASSERT_NE(second, first) << "the script's trace is the current one";

    // The test calls no Fill itself, so shown can change here only if the undo asks the shell for
    // a refill.
    doc.OnEditUndo();
    EXPECT_EQ(shell.shown, first) << "the removed trace's values stay on the bar";
    doc.OnEditRedo();
    EXPECT_EQ(shell.shown, second);
    doc.OnEditUndo();
    doc.OnEditUndo();
    EXPECT_EQ(shell.shown, CursorBarFields{}) << "no trace left: no read-outs";
}

TEST(CursorBarPromptTest, PromptsCarryTheirToolTips)
{
    EXPECT_EQ(CursorBarPrompt(kBarSelect), "Select the two cursors to be controled.\nSelect Cursors");
    EXPECT_EQ(CursorBarPrompt(kBarLowNumber), "ID of the low-numbered cursor.");
    EXPECT_EQ(CursorBarPrompt(4242), "");
}

} // namespace
} // namespace viewerdlg
