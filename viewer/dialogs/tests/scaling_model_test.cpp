// The Scaling window's rules on a document: loading the fields, spins in
// both modes, typed values and their refusals, the mode switch, standard
// intervals, Apply with its checks and undo, and x scrolling.
#include "viewer/dialogs/tests/scaling_fixture.h"

#include <cmath>

namespace viewerdlg {
namespace {

using viewerdlg_test::ScalingFixture;

// Eleven points from 0 to 10, so limits of 0 and 10 match the data and, at ten divisions to the
// axis, one division is worth 1.
std::vector<double> linear_x()
{
    return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
}

class ScalingTest : public ScalingFixture {};

// The scale is the range over ten divisions, (10 - 0) / 10 = 1, and the offset is the middle, 5.
// The spin changes the scale and holds the offset, so 2 per division gives 5 - 10 = -5 and 5 + 10
// = 15.
TEST_F(ScalingTest, LinearAxisLoadsScaleAndOffsetAndAnUpClickDoublesTheScale)
{
    make_plot(linear_x(), false, 0, 10);
    EXPECT_DOUBLE_EQ(num(model_.Axis(0).first), 1);
    EXPECT_DOUBLE_EQ(num(model_.Axis(0).second), 5);
    EXPECT_EQ(model_.Label(0), "x scale");
    EXPECT_EQ(model_.SecondSpinRange(0), 500);
    model_.FirstSpin(0, +1);
    EXPECT_DOUBLE_EQ(num(model_.Axis(0).first), 2);
    EXPECT_DOUBLE_EQ(model_.Axis(0).min, -5);
    EXPECT_DOUBLE_EQ(model_.Axis(0).max, 15);
    EXPECT_TRUE(messages_.beeps.empty());
}

// One click from 0 to 10 on either axis. The limits are those expected afterwards; the offset
// needs no column because it is their middle.
struct OffsetCase {
    const char* name;
    int axis, delta;
    double min, max;
};

class OffsetSpinTest : public ScalingFixture, public ::testing::WithParamInterface<OffsetCase> {};

// x moves one division per click, y a fifth of one.
TEST_P(OffsetSpinTest, MovesTheRange)
{
    const OffsetCase& c = GetParam();
    make_plot(linear_x(), false, 0, 10, 0, 10);
    model_.SecondSpin(c.axis, c.delta);
    EXPECT_NEAR(model_.Axis(c.axis).min, c.min, 1e-12);
    EXPECT_NEAR(model_.Axis(c.axis).max, c.max, 1e-12);
    EXPECT_NEAR(num(model_.Axis(c.axis).second), (c.min + c.max) / 2, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, OffsetSpinTest,
                         ::testing::Values(OffsetCase{"x_up", 0, +1, 1, 11}, OffsetCase{"x_down", 0, -1, -1, 9},
                                           OffsetCase{"y_up", 1, +1, 0.2, 10.2},
                                           OffsetCase{"y_down", 1, -1, -0.2, 9.8}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct LogSpinCase {
    const char* name;
    bool second;
    int delta;
    double min, max, cycles;
};

class LogMinMaxSpinTest : public ScalingFixture, public ::testing::WithParamInterface<LogSpinCase> {};

TEST_P(LogMinMaxSpinTest, StepsWholeDecades)
{
    const LogSpinCase& c = GetParam();
    // On a logarithmic axis make_plot takes exponents, so 0 and 3 mean 1 to 1000, whereas the
    // model's axis reports the values themselves.
    make_plot({1, 10, 100, 1000}, true, 0, 3);
    model_.SetMode(ScalingMode::MinMax);
    model_.UpdateFromPlot(false);
    EXPECT_DOUBLE_EQ(model_.Axis(0).cycles, 3);
    EXPECT_EQ(model_.Label(0), "x minimum");
    if (c.second)
        model_.SecondSpin(0, c.delta);
    else
        model_.FirstSpin(0, c.delta);
    EXPECT_NEAR(model_.Axis(0).min, c.min, 1e-12);
    EXPECT_NEAR(model_.Axis(0).max, c.max, 1e-9);
    EXPECT_DOUBLE_EQ(model_.Axis(0).cycles, c.cycles);
}

// Each click multiplies or divides one limit by ten and leaves the other alone: min_down takes 1
// to 0.1, and 0.1 to 1000 spans 4 decades.
INSTANTIATE_TEST_SUITE_P(Cases, LogMinMaxSpinTest,
                         ::testing::Values(LogSpinCase{"min_down", false, -1, 0.1, 1000, 4},
                                           LogSpinCase{"min_up", false, +1, 10, 1000, 2},
                                           LogSpinCase{"max_up", true, +1, 1, 10000, 4},
                                           LogSpinCase{"max_down", true, -1, 1, 100, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// From one decade a down click would leave none, so it only beeps. The up click then widens 1 to
// 10 into 1 to 100, with the lower limit held.
TEST_F(ScalingTest, LogCyclesSpinNeverLeavesZeroDecades)
{
    make_plot({1, 10, 100, 1000}, true, 0, 1);
    EXPECT_EQ(model_.Label(0), "x cycles");
    model_.FirstSpin(0, -1);
    EXPECT_EQ(messages_.beeps.size(), 1u);
    EXPECT_DOUBLE_EQ(model_.Axis(0).cycles, 1);
    model_.FirstSpin(0, +1);
    EXPECT_DOUBLE_EQ(model_.Axis(0).cycles, 2);
    EXPECT_NEAR(model_.Axis(0).max, 100, 1e-9);
}

// A text typed into one x field and what becomes of it. For refused texts min and max are not
// read; log_note adds the message's second line.
struct TypedCase {
    const char* name;
    ScalingMode mode;
    bool log;
    ScalingField field;
    const char* text;
    bool accepted;
    bool log_note;
    double min, max; // x limits after an accepted value
};

class TypedValueTest : public ScalingFixture, public ::testing::WithParamInterface<TypedCase> {};

// FieldEdited either takes the value into the limits or shows one message box. No answer is
// prepared here, and the refusal then ends in KeepEditing; the Cancel answer has a test of its
// own.
TEST_P(TypedValueTest, IsCheckedAndTaken)
{
    const TypedCase& c = GetParam();
    if (c.log)
        make_plot({1, 10, 100, 1000}, true, 0, 3);
    else
        make_plot(linear_x(), false, 0, 10);
    model_.SetMode(c.mode);
    model_.UpdateFromPlot(false);
    const FieldEditResult r = model_.FieldEdited(c.field, c.text);
    if (c.accepted) {
        EXPECT_EQ(r, FieldEditResult::Accepted);
        EXPECT_TRUE(messages_.shown.empty());
        EXPECT_NEAR(model_.Axis(0).min, c.min, 1e-9);
        EXPECT_NEAR(model_.Axis(0).max, c.max, 1e-9);
        return;
    }
    EXPECT_EQ(r, FieldEditResult::KeepEditing);
    ASSERT_EQ(messages_.shown.size(), 1u);
    std::string expected = std::string("'") + c.text + "' is not a valid value.";
    if (c.log_note)
        expected += "\nOnly full log cycles are supported.";
    EXPECT_EQ(messages_.shown[0].text, expected);
    EXPECT_EQ(messages_.shown[0].caption, "Error");
    EXPECT_EQ(messages_.shown[0].style & platform::mb::ButtonMask, platform::mb::OkCancel);
}

constexpr auto kMM = ScalingMode::MinMax;
constexpr auto kSO = ScalingMode::ScaleOffset;

// With the lower limit at 1, 2000 lies 3.3 decades up and is refused, while 10k reads as 10000, 4
// whole decades. A log offset of 10 moves the start and keeps the 3 cycles. Zero has no place on a
// log axis and gives no range as a scale, so both are refused without the note on cycles. On the
// linear axis, scale 2 gives 5 - 10 to 5 + 10 and offset 7 gives 7 - 5 to 7 + 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedValueTest,
    ::testing::Values(TypedCase{"log_max_2000", kMM, true, kXSecond, "2000", false, true, 0, 0},
                      TypedCase{"log_max_1000", kMM, true, kXSecond, "10k", true, false, 1, 10000},
                      TypedCase{"log_min_zero", kMM, true, kXFirst, "0", false, false, 0, 0},
                      TypedCase{"log_cycles_fraction", kSO, true, kXFirst, "2.5", false, true, 0, 0},
                      TypedCase{"log_cycles_whole", kSO, true, kXFirst, "2", true, false, 1, 100},
                      TypedCase{"log_offset_decade", kSO, true, kXSecond, "10", true, false, 10, 10000},
                      TypedCase{"no_number", kSO, false, kXSecond, "abc", false, false, 0, 0},
                      TypedCase{"linear_scale_zero", kSO, false, kXFirst, "0", false, false, 0, 0},
                      TypedCase{"linear_scale", kSO, false, kXFirst, "2", true, false, -5, 15},
                      TypedCase{"linear_offset", kSO, false, kXSecond, "7", true, false, 2, 12},
                      TypedCase{"linear_max", kMM, false, kXSecond, "20", true, false, 0, 20}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ScalingTest, CancelOnARefusedValueRestoresAndLeavesTheLimits)
{
    make_plot(linear_x(), false, 0, 10);
    // The answer has to be in place before the edit, because the box is shown and answered inside
    // FieldEdited.
    messages_.answer(platform::id::Cancel);
    EXPECT_EQ(model_.FieldEdited(kXSecond, "x"), FieldEditResult::Restored);
    EXPECT_DOUBLE_EQ(model_.Axis(0).min, 0);
    EXPECT_DOUBLE_EQ(model_.Axis(0).max, 10);
    EXPECT_DOUBLE_EQ(num(model_.Axis(0).second), 5);
}

TEST_F(ScalingTest, TypingIsIgnoredWhileStandardIntervalsAreOn)
{
    make_plot(linear_x(), false, 0, 10);
    model_.SetStandardIntervals(true);
    EXPECT_EQ(model_.FieldEdited(kXSecond, "abc"), FieldEditResult::Unchanged);
    EXPECT_TRUE(messages_.shown.empty());
}

// A value that its field accepts but Apply refuses. The value goes into typed, Apply returns
// focus, and the two can differ.
struct ApplyRefusal {
    const char* name;
    ScalingMode mode;
    const char* field_text;
    ScalingField typed;
    const char* message;
    ScalingField focus;
};

class ApplyRefusalTest : public ScalingFixture, public ::testing::WithParamInterface<ApplyRefusal> {};

TEST_P(ApplyRefusalTest, NamesTheFieldAndWritesNothing)
{
    const ApplyRefusal& c = GetParam();
    make_plot(linear_x(), false, 0, 10);
    model_.SetMode(c.mode);
    model_.UpdateFromPlot(false);
    ASSERT_EQ(model_.FieldEdited(c.typed, c.field_text), FieldEditResult::Accepted);
    // Counted after the edit and just before Apply, so equal counts below show that the refused
    // Apply recorded no undo step.
    const auto undo_steps = doc_->GetUndoChain().Records().size();
    EXPECT_EQ(model_.Apply(), c.focus);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, c.message);
    EXPECT_EQ(messages_.shown[0].caption, "Error");
    EXPECT_DOUBLE_EQ(v1_->GetAxisMax(0, true), 10);
    EXPECT_EQ(doc_->GetUndoChain().Records().size(), undo_steps);
}

// Offset 100 on a range 10 wide gives 95 to 105, past the last data point at 10; offset -100 gives
// -105 to -95, below the first at 0. A minimum of 50 stands above the maximum of 10, and there the
// maximum is the field named although the minimum was typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyRefusalTest,
    ::testing::Values(ApplyRefusal{"x_min_above_data", kSO, "100", kXSecond, ScalingModel::kXMinAboveData, kXSecond},
                      ApplyRefusal{"x_min_above_max_mm", kMM, "50", kXFirst, ScalingModel::kMinMaxMessage, kXSecond},
                      ApplyRefusal{"x_max_below_data", kSO, "-100", kXSecond, ScalingModel::kXMaxBelowData, kXSecond},
                      ApplyRefusal{"y_inverted", kMM, "-5", kYSecond, ScalingModel::kMinMaxMessage, kYSecond}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// v1 is the current trace and v2 is neither current nor selected, so v2 takes the x limits but
// keeps its own y limits. A single undo has to bring back x on both traces.
TEST_F(ScalingTest, ApplySetsXOnEveryTraceAndYOnlyOnCurrentAndSelectedWithOneUndoStep)
{
    make_plot(linear_x(), false, 0, 10, 0, 10);
    model_.FirstSpin(0, +1);  // x -5..15
    model_.SecondSpin(1, +1); // y 0.2..10.2
    EXPECT_EQ(model_.Apply(), kNoField);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMin(0, true), -5);
    EXPECT_DOUBLE_EQ(v2_->GetAxisMax(0, true), 15);
    EXPECT_NEAR(v1_->GetAxisMin(1, true), 0.2, 1e-12);
    EXPECT_DOUBLE_EQ(v2_->GetAxisMin(1, true), 0); // not selected
    EXPECT_GE(shell_.scaling_reloads, 1);
    doc_->OnEditUndo();
    // The traces are looked up again by name, so the checks do not depend on undo having kept the
    // old trace objects.
    EXPECT_DOUBLE_EQ(plot_->FindTraceByName("v1")->GetAxisMin(0, true), 0);
    EXPECT_DOUBLE_EQ(plot_->FindTraceByName("v2")->GetAxisMax(0, true), 10);
}

TEST_F(ScalingTest, ApplyOnALogAxisStoresDecades)
{
    make_plot({1, 10, 100, 1000}, true, 0, 3);
    model_.FirstSpin(0, +1); // 4 cycles from 1
    EXPECT_EQ(model_.Apply(), kNoField);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMax(0, true), 4);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMin(0, true), 0);
}

TEST_F(ScalingTest, APlotWithoutCurrentTraceLeavesTheFieldsEmptyAndDisabled)
{
    make_plot(linear_x(), false, 0, 10);
    plot_->SetCurrentTrace(nullptr);
    model_.UpdateFromPlot(true);
    for (int a = 0; a < 2; ++a) {
        EXPECT_EQ(model_.Axis(a).first, "");
        EXPECT_EQ(model_.Axis(a).second, "");
        EXPECT_FALSE(model_.Axis(a).enabled);
    }
    EXPECT_EQ(model_.Apply(), kNoField);
    EXPECT_TRUE(messages_.shown.empty());
}

// ChangeMode returns kNoField when the switch is made and otherwise the field to correct. Scale
// and offset counts a log range in whole cycles, so 1 to 10000 can be switched and 2.5 decades
// cannot.
TEST_F(ScalingTest, SwitchToScaleAndOffsetIsRefusedForAFractionOfADecade)
{
    make_plot({1, 10, 100, 1000}, true, 0, 3);
    model_.SetMode(ScalingMode::MinMax);
    model_.UpdateFromPlot(false);
    ASSERT_EQ(model_.FieldEdited(kXSecond, "10k"), FieldEditResult::Accepted);
    EXPECT_EQ(model_.ChangeMode(ScalingMode::ScaleOffset), kNoField); // 4 cycles: one digit
    EXPECT_EQ(model_.ChangeMode(ScalingMode::MinMax), kNoField);
    // 2.5 decades can only come from the linear-looking cycles of a load.
    v1_->SetLimits(0, 0, 2.5);
    model_.UpdateFromPlot(false);
    EXPECT_EQ(model_.ChangeMode(ScalingMode::ScaleOffset), kXSecond);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.shown[0].text, ScalingModel::kLogRange);
    EXPECT_EQ(model_.Mode(), ScalingMode::MinMax);
    EXPECT_EQ(model_.Label(0), "x minimum");
}

TEST_F(ScalingTest, StandardIntervalsWidenToRoundLimitsWithoutWriting)
{
    make_plot(linear_x(), false, 0.3, 9.7);
    model_.StandardIntervalsClicked(true);
    EXPECT_DOUBLE_EQ(model_.Axis(0).min, 0);
    EXPECT_DOUBLE_EQ(model_.Axis(0).max, 10);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMin(0, true), 0.3);
}

// SetMode alone does not count as a change, ChangeMode does. ModeChanged(true) reports the change
// and records it, so the next call finds nothing new.
TEST_F(ScalingTest, ModeChangedReportsUntilRecorded)
{
    model_.SetMode(ScalingMode::MinMax);
    EXPECT_FALSE(model_.ModeChanged(false));
    model_.ChangeMode(ScalingMode::ScaleOffset);
    EXPECT_TRUE(model_.ModeChanged(true));
    EXPECT_FALSE(model_.ModeChanged(false));
}

// Forty free clicks of one division would carry the upper limit from 10 to 50. A maximum below 40
// and at least one beep show that later clicks were refused.
TEST_F(ScalingTest, OffsetSpinsStopWhenTheViewBoxWouldLeaveThePreview)
{
    make_plot(linear_x(), false, 0, 10);
    for (int i = 0; i < 40; ++i)
        model_.SecondSpin(0, +1);
    EXPECT_FALSE(messages_.beeps.empty());
    const auto& box = model_.Preview().ViewBox();
    EXPECT_LT(box.left, model_.Preview().PreviewRect().right);
    EXPECT_LT(model_.Axis(0).max, 40);
}

// The data spans 10 and the window 5, and a page of 5000 puts 1000 scroll units to one x unit. A
// line click moves by a tenth of the window, 0.5, and leaves the traces alone; EndScroll then
// writes 0.5 to 5.5 to both.
TEST_F(ScalingTest, PanLineClicksApplyOnlyAtTheEndOfTheScroll)
{
    make_plot(linear_x(), false, 0, 5);
    EXPECT_EQ(model_.Preview().GetXScroll().page, 5000);
    model_.PanScroll(ScrollCode::LineRight, 0);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMin(0, true), 0);
    model_.PanScroll(ScrollCode::EndScroll, 0);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMin(0, true), 0.5);
    EXPECT_DOUBLE_EQ(v2_->GetAxisMax(0, true), 5.5);
}

TEST_F(ScalingTest, PanThumbAppliesAtOnce)
{
    make_plot(linear_x(), false, 0, 5);
    model_.PanScroll(ScrollCode::ThumbTrack, 5000);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMin(0, true), 5);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMax(0, true), 10);
}

// The zoom position is the window's end: 8000 gives an end of 8, and the width is also 8 because
// the start is 0. The trace keeps 5 until EndScroll.
TEST_F(ScalingTest, ZoomThumbSetsTheWindowEndAndAppliesAtTheEnd)
{
    make_plot(linear_x(), false, 0, 5);
    model_.ZoomScroll(ScrollCode::ThumbTrack, 8000);
    EXPECT_DOUBLE_EQ(model_.Preview().GetXScroll().width, 8);
    EXPECT_EQ(model_.Preview().GetXScroll().page, 8000);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMax(0, true), 5);
    model_.ZoomScroll(ScrollCode::EndScroll, 8000);
    EXPECT_DOUBLE_EQ(v1_->GetAxisMax(0, true), 8);
}

TEST_F(ScalingTest, ZoomThumbWithStandardIntervalsWidensToRoundLimits)
{
    make_plot(linear_x(), false, 0, 5);
    model_.SetStandardIntervals(true);
    model_.ZoomScroll(ScrollCode::ThumbTrack, 7300); // end 7.3: ten steps of 1
    EXPECT_DOUBLE_EQ(model_.Preview().GetXScroll().start, 0);
    EXPECT_DOUBLE_EQ(model_.Preview().GetXScroll().width, 10);
}

// Linking is off until can_link is set and agrees. Switching on names the master first and then
// asks for the labels; switching off only clears the master.
TEST_F(ScalingTest, LinkMakesTheCurrentTraceMasterWithThreeAutoLabelsAndUnlinkClears)
{
    make_plot(linear_x(), false, 0, 10);
    // The hooks stay in the model and refer to this local list, so they may be called only while
    // the test body is running.
    std::vector<std::string> calls;
    ScalingLinkHooks& hooks = model_.LinkHooks();
    EXPECT_FALSE(model_.LinkEnabled());
    hooks.can_link = [](graphdoc::CTrovaDoc&, graph::CGraphPlot&) { return true; };
    hooks.set_master = [&](graphdoc::CTrovaDoc&, graph::CGraphTrace& t) {
        calls.push_back("master " + t.GetVectorName(1));
    };
    hooks.clear_master = [&](graphdoc::CTrovaDoc&) { calls.push_back("clear"); };
    hooks.create_auto_label = [&](graphdoc::CTrovaDoc&, int choice) {
        calls.push_back("label " + std::to_string(choice));
    };
    EXPECT_TRUE(model_.LinkEnabled());
    const int reloads = shell_.scaling_reloads;
    model_.LinkClicked(true);
    model_.LinkClicked(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"master v1", "label 1", "label 1", "label 2", "clear"}));
    EXPECT_EQ(shell_.scaling_reloads, reloads + 2);
}

// Preview 200 x 100: the data box runs from x 20 to 180 and the view box of
// limits equal to the data covers it, 16 pixels per division.
TEST_F(ScalingTest, MovingTheViewBoxSnapsToWholeDivisions)
{
    make_plot(linear_x(), false, 0, 10);
    ASSERT_EQ(model_.BeginDrag(100, 50), 1);
    // At 16 pixels to a division, 22 pixels are 1.375, rounded to one division: the left side goes
    // from 20 to 36 and the limits become 1 to 11.
    model_.DragTo(122, 50); // 1.4 divisions
    EXPECT_EQ(model_.Preview().ViewBox().left, 36);
    EXPECT_DOUBLE_EQ(model_.Axis(0).min, 1);
    EXPECT_DOUBLE_EQ(model_.Axis(0).max, 11);
    // The distance is taken from the point of the press, not from the previous move, so returning
    // there undoes the shift exactly.
    model_.DragTo(100, 50); // back where it started
    EXPECT_EQ(model_.Preview().ViewBox().left, 20);
    EXPECT_DOUBLE_EQ(model_.Axis(0).min, 0);
    model_.EndDrag();
    EXPECT_EQ(model_.DragKind(), 0);
}

// One x unit is 16 pixels and the left side stays at 20. At the preview's side the limit is (200 -
// 20) / 16 = 11.25, and at the least width of 2 pixels it is 2 / 16 = 0.125. There is no snapping,
// unlike a move of the whole box.
TEST_F(ScalingTest, AFreeEdgeFollowsTheMouseButKeepsTwoPixels)
{
    make_plot(linear_x(), false, 0, 10);
    ASSERT_EQ(model_.BeginDrag(180, 50), 4);
    model_.DragTo(260, 50); // clamped to the preview's right side
    EXPECT_EQ(model_.Preview().ViewBox().right, 200);
    EXPECT_DOUBLE_EQ(model_.Axis(0).max, 11.25);
    model_.DragTo(0, 50);
    EXPECT_EQ(model_.Preview().ViewBox().width(), 2);
    EXPECT_DOUBLE_EQ(model_.Axis(0).max, 0.125);
    EXPECT_DOUBLE_EQ(model_.Axis(0).min, 0);
}

// 160 pixels for 3 decades make about 53 to a decade, with the halfway point near 27. Moving the
// edge by 20 pixels changes nothing; moving it by 30 takes off one decade.
TEST_F(ScalingTest, ALogEdgeMovesByWholeDecadesOnly)
{
    make_plot({1, 10, 100, 1000}, true, 0, 3);
    ASSERT_EQ(model_.BeginDrag(180, 50), 4);
    model_.DragTo(160, 50); // not yet past half a decade
    EXPECT_DOUBLE_EQ(model_.Axis(0).cycles, 3);
    model_.DragTo(150, 50);
    EXPECT_NEAR(model_.Axis(0).max, 100, 1e-9);
    EXPECT_NEAR(model_.Axis(0).cycles, 2, 1e-12);
}

// The grab at y 35 takes a horizontal edge and so changes y limits. v2 has a logarithmic y axis,
// unlike the current trace, so it has dropped out of the selection once the edge moves.
TEST_F(ScalingTest, DraggingAnEdgeDeselectsTracesOfAnotherScale)
{
    make_plot(linear_x(), false, 0, 10);
    v2_->SetSelected(true);
    v2_->SetAxisLog(1, true); // another scale: logarithmic
    ASSERT_EQ(model_.BeginDrag(100, 35), 3);
    model_.DragTo(100, 30);
    EXPECT_FALSE(v2_->IsSelected());
    EXPECT_TRUE(v1_->IsSelected());
}

} // namespace
} // namespace viewerdlg
