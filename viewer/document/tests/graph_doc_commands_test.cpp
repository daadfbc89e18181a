// The graph document's menu commands: scale types and the Smith chart,
// autoscale and the x-axis link, the rescale mode, hide and show, units from
// scripts, the cursor menu and the label commands' enabling.
#include "doc_fixture.h"

#include <cfloat>

namespace graphdoc_test {
namespace {

using State = CTrovaDoc::CommandState;

class CommandTest : public DocumentTest {
protected:
    // A trace of y over the x values, added to the plot of that name (made
    // when missing) the way an import adds it.
    CGraphTrace* add_xy(const std::string& plot_name, const std::string& x_name, std::vector<double> xs,
                        const std::string& y, std::vector<double> ys)
    {
        doc().ClearUndoCount();
        graph::ImportedPlot data;
        data.plot_name = "tran1";
        data.analysis_type = "tran";
        data.columns = {graph_test::column(x_name, std::move(xs)), graph_test::column(y, std::move(ys))};
        auto* t = new CGraphTrace(data, -1);
        CGraphPlot* plot = doc().GetPlotByName(plot_name, false);
        if (!plot) {
            script::ScriptPlot* script_plot = nullptr;
            script::ScriptVector* x = nullptr;
            plot = doc().CreatePlot(t, script_plot, x);
            plot->Rename(plot_name);
            doc().AppendPlot(plot);
            doc().SetCurrentPlot(plot);
        }
        std::vector<CGraphTrace*> one{t};
        return plot->PasteTraces(one) ? plot->FindTraceByName(y) : nullptr;
    }
    CGraphPlot& plot(const std::string& name) { return *doc().GetPlotByName(name, false); }
    // The plot's vectors scanned afresh, as a data update leaves them.
    void scan(const std::string& plot_name) { plot(plot_name).RecomputeVectorLimits(); }
};

// ---------------------------------------------------------------------------
// Scale types

struct ScaleCase {
    const char* name;
    std::vector<double> xs, ys;
    int id;
    State expected;
};

class ScaleStateTest : public CommandTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleStateTest, LogItemsNeedPositiveData)
{
    const ScaleCase& c = GetParam();
    ASSERT_TRUE(add_xy("Plot1", "t", c.xs, "v", c.ys));
    scan("Plot1");
    EXPECT_EQ(doc().OnUpdateScaleType(c.id), c.expected);
}

const std::vector<double> kPositive{1, 2, 3, 4};
const std::vector<double> kWithZero{0, 1, 2, 3};

INSTANTIATE_TEST_SUITE_P(
    Items, ScaleStateTest,
    ::testing::Values(ScaleCase{"LinearChecked", kWithZero, kWithZero, 32775, {true, true}},
                      ScaleCase{"LinLogNeedsPositiveY", kPositive, kWithZero, 32776, {false, false}},
                      ScaleCase{"LinLogWithPositiveY", kWithZero, kPositive, 32776, {true, false}},
                      ScaleCase{"LogLinNeedsPositiveX", kWithZero, kPositive, 32777, {false, false}},
                      ScaleCase{"LogLogNeedsBoth", kPositive, kWithZero, 32778, {false, false}},
                      ScaleCase{"LogLogBothPositive", kPositive, kPositive, 32778, {true, false}},
                      ScaleCase{"NoMenuItem", kPositive, kPositive, 32779, {false, false}},
                      ScaleCase{"SmithNeedsComplexY", kPositive, kPositive, 32781, {false, false}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Traces just read from a filter, before any data update scans their
// vectors: the log items already know the data that hold zero.
TEST_F(CommandTest, LogItemsOfFreshlyImportedDataWithZeroAreGreyed)
{
    ASSERT_TRUE(add_xy("Plot1", "t", kWithZero, "v", kWithZero));
    for (int id : {32776, 32777, 32778})
        EXPECT_FALSE(doc().OnUpdateScaleType(id).enabled) << id;
    ASSERT_TRUE(add_xy("Plot2", "t", kPositive, "v", kPositive));
    EXPECT_TRUE(doc().OnUpdateScaleType(32778).enabled) << "positive data stay free to go log";
}

TEST_F(CommandTest, NoItemIsEnabledWithoutAPlot)
{
    for (int id = 32775; id <= 32782; ++id)
        EXPECT_FALSE(doc().OnUpdateScaleType(id).enabled) << id;
}

TEST_F(CommandTest, LogLogSetsBothAxesAndChecksItsItem)
{
    ASSERT_TRUE(add_xy("Plot1", "t", kPositive, "v", kPositive));
    doc().OnScaleType(32778);
    EXPECT_TRUE(plot("Plot1").IsAxisLog(0));
    EXPECT_TRUE(plot("Plot1").IsAxisLog(1));
    EXPECT_EQ(doc().OnUpdateScaleType(32778), (State{true, true}));
    doc().OnScaleType(32775);
    EXPECT_FALSE(plot("Plot1").IsAxisLog(0));
}

TEST_F(CommandTest, LinLogOnYDataWithZeroIsRefusedWithABeep)
{
    ASSERT_TRUE(add_xy("Plot1", "t", kPositive, "v", kWithZero));
    doc().OnScaleType(32776);
    EXPECT_FALSE(plot("Plot1").IsAxisLog(1));
    EXPECT_EQ(shell.beeps, 1);
}

TEST_F(CommandTest, ARefusedLogAxisFromAScriptLeavesCursorsAndScalesAlone)
{
    CGraphTrace* v = add_xy("Plot1", "t", kWithZero, "v", kPositive);
    ASSERT_TRUE(v);
    CGraphPlot& p = plot("Plot1");
    p.SetCursor(0, 1.5, true);
    p.SetLimits(1, -10, 10, false, false);
    const double cursor = p.GetCursorX(0, true);
    EXPECT_EQ(doc().ChangeScaleType(32777, true), CTrovaDoc::kScaleTypeXHasZero);
    EXPECT_FALSE(p.IsAxisLog(0));
    EXPECT_DOUBLE_EQ(p.GetCursorX(0, true), cursor);
    EXPECT_DOUBLE_EQ(v->GetAxisMin(1, true), -10);
    EXPECT_DOUBLE_EQ(v->GetAxisMax(1, true), 10);
}

// ---------------------------------------------------------------------------
// Autoscale, rescale mode and the x-axis link

struct AutoscaleCase {
    int id;
    int traces;
    bool enabled;
};

class AutoscaleStateTest : public CommandTest, public ::testing::WithParamInterface<AutoscaleCase> {};

TEST_P(AutoscaleStateTest, UnlinkNeedsOneTraceLinkAndTileTwo)
{
    const AutoscaleCase& c = GetParam();
    for (int i = 0; i < c.traces; ++i)
        ASSERT_TRUE(add_xy("Plot1", "t", kPositive, "v" + std::to_string(i), kPositive));
    EXPECT_EQ(doc().OnUpdateAutoscaleCommand(c.id).enabled, c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Items, AutoscaleStateTest,
                         ::testing::Values(AutoscaleCase{32861, 0, false}, AutoscaleCase{32861, 1, true},
                                           AutoscaleCase{32868, 1, true}, AutoscaleCase{32863, 1, false},
                                           AutoscaleCase{32863, 2, true}, AutoscaleCase{32871, 1, false},
                                           AutoscaleCase{32872, 2, true}, AutoscaleCase{32873, 2, false}));

TEST_F(CommandTest, TileAllYGivesTracesDisjointBandsOfOnePlot)
{
    CGraphTrace* a = add_xy("Plot1", "t", kPositive, "a", {0, 1, 2, 3});
    CGraphTrace* b = add_xy("Plot1", "t", kPositive, "b", {0, 1, 2, 3});
    ASSERT_TRUE(a && b);
    doc().OnAutoscaleCommand(32871);
    // Equal data tiled: the two y ranges differ, so the curves do not overlap.
    EXPECT_NE(a->GetAxisMin(1, true), b->GetAxisMin(1, true));
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(CommandTest, ChoosingTheRescaleModeInForceChangesNothing)
{
    const int mode = doc().Preferences().Values().rescale_mode;
    doc().OnRescaleMode(32900 + mode);
    EXPECT_TRUE(shell.rescale_modes.empty());
    const int other = (mode + 1) % 3;
    doc().OnRescaleMode(32900 + other);
    EXPECT_EQ(shell.rescale_modes, std::vector<int>{other});
    EXPECT_EQ(doc().OnUpdateRescaleMode(32900 + other), (State{true, true}));
    EXPECT_EQ(doc().OnUpdateRescaleMode(32900 + mode), (State{true, false}));
    EXPECT_TRUE(doc().Program().Preferences().Changed());
}

TEST_F(CommandTest, LinkXAxesGivesEveryPlotTheCurrentPlotsRange)
{
    CGraphTrace* a = add_xy("Plot1", "t", {0, 1, 2, 3}, "a", kPositive);
    CGraphTrace* b = add_xy("Plot2", "t", {0, 1, 2, 3}, "b", kPositive);
    ASSERT_TRUE(a && b);
    doc().link_x_axes_ = 0;
    plot("Plot1").SetLimits(0, 0.5, 1.5, false, false);
    plot("Plot2").SetLimits(0, 0, 3, false, false);
    doc().SetCurrentPlot(&plot("Plot1"));
    EXPECT_EQ(doc().OnUpdateLinkXAxes(), (State{true, false}));
    doc().OnLinkXAxes();
    EXPECT_EQ(doc().link_x_axes_, 1);
    EXPECT_DOUBLE_EQ(b->GetAxisMin(0, true), 0.5);
    EXPECT_DOUBLE_EQ(b->GetAxisMax(0, true), 1.5);
    EXPECT_EQ(doc().OnUpdateLinkXAxes(), (State{true, true}));
    // Linked: a range set from a script reaches both plots.
    doc().SetXRange(1, 2);
    EXPECT_DOUBLE_EQ(a->GetAxisMin(0, true), 1);
    EXPECT_DOUBLE_EQ(b->GetAxisMax(0, true), 2);
}

TEST_F(CommandTest, LinkIsNotOfferedForXVectorsOfOtherNames)
{
    ASSERT_TRUE(add_xy("Plot1", "t", kPositive, "a", kPositive));
    ASSERT_TRUE(add_xy("Plot2", "f", kPositive, "b", kPositive));
    EXPECT_FALSE(doc().OnUpdateLinkXAxes().enabled);
}

TEST_F(CommandTest, ALogXAxisThatAnotherPlotCannotShowDropsTheLink)
{
    CGraphTrace* a = add_xy("Plot1", "t", kPositive, "a", kPositive);
    CGraphTrace* b = add_xy("Plot2", "t", kWithZero, "b", kPositive);
    ASSERT_TRUE(a && b);
    doc().SetCurrentPlot(&plot("Plot1"));
    ASSERT_TRUE(doc().SetTracesLog(&plot("Plot1"), 0, true, false));
    const double b_min = b->GetAxisMin(0, true), b_max = b->GetAxisMax(0, true);
    doc().link_x_axes_ = 1;
    doc().ApplyXAxisToAllPlots(true);
    EXPECT_EQ(doc().link_x_axes_, 0);
    EXPECT_EQ(shell.beeps, 1);
    EXPECT_FALSE(b->IsLog(0));
    EXPECT_DOUBLE_EQ(b->GetAxisMin(0, true), b_min);
    EXPECT_DOUBLE_EQ(b->GetAxisMax(0, true), b_max);
}

// ---------------------------------------------------------------------------
// Hide and show, units

TEST_F(CommandTest, HideSelectedThenShowAll)
{
    CGraphTrace* a = add_xy("Plot1", "t", kPositive, "a", kPositive);
    CGraphTrace* b = add_xy("Plot1", "t", kPositive, "b", kPositive);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(doc().OnUpdateShowAllTraces().enabled);
    a->SetSelected(true);
    b->SetSelected(true);
    doc().OnHideSelectedTraces();
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    EXPECT_FALSE(doc().OnUpdateHideSelectedTraces().enabled);
    EXPECT_TRUE(doc().OnUpdateShowAllTraces().enabled);
    doc().OnShowAllTraces();
    EXPECT_TRUE(a->IsVisible() && b->IsVisible());
    EXPECT_FALSE(doc().OnUpdateShowAllTraces().enabled);
}

TEST_F(CommandTest, TracePropertiesOkRebuildsAndCancelChangesNothing)
{
    CGraphTrace* a = add_xy("Plot1", "t", kPositive, "a", kPositive);
    ASSERT_TRUE(a);
    doc().SetModifiedFlag(false);
    doc().OnTraceProperties();
    EXPECT_EQ(shell.property_traces, std::vector<CGraphTrace*>{a});
    EXPECT_FALSE(doc().IsModified());
    shell.trace_properties_answer = true;
    doc().OnTraceProperties();
    EXPECT_TRUE(doc().IsModified());
}

TEST_F(CommandTest, SetUnitsTakesADisplayNameOnlyFromTheParenthesisedForm)
{
    CGraphTrace* a = add_xy("Plot1", "t", kPositive, "a", kPositive);
    ASSERT_TRUE(a);
    doc().SetTraceUnits(a, 1, "V");
    const std::string plain = a->GetUnitsText(1, false);
    doc().SetTraceUnits(a, 1, "Volts(V)");
    const std::string named = a->GetUnitsText(1, false);
    EXPECT_NE(named, plain);
    EXPECT_NE(named.find("Volts"), std::string::npos) << named;
    EXPECT_TRUE(doc().IsModified());
    EXPECT_FALSE(doc().GetUndoChain().IsEmpty());
}

// ---------------------------------------------------------------------------
// Cursor menu

struct VisibilityCase {
    const char* name;
    bool bar_visible;
    bool default_flag;
    bool other_flag;
    int number;
    bool shown;
};

class CursorVisibilityTest : public CommandTest, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(CursorVisibilityTest, FollowsTheBarAndTheMenuFlags)
{
    const VisibilityCase& c = GetParam();
    graphdoc::ViewerProgram& p = doc().Program();
    p.cursor_bar_visible = c.bar_visible;
    p.default_cursors_shown = c.default_flag;
    p.non_default_cursors_shown = c.other_flag;
    p.FirstCursor = 0;
    p.SecondCursor = 3;
    EXPECT_EQ(doc().IsCursorShown(c.number), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, CursorVisibilityTest,
                         ::testing::Values(VisibilityCase{"HiddenBarNoFlags", false, false, false, 0, false},
                                           VisibilityCase{"HiddenBarDefaultFlag", false, true, false, 1, true},
                                           VisibilityCase{"HiddenBarOtherCursor", false, true, false, 3, false},
                                           VisibilityCase{"HiddenBarOtherFlag", false, false, true, 2, true},
                                           VisibilityCase{"ShownBarShowsThePair", true, false, false, 3, true},
                                           VisibilityCase{"ShownBarLeavesCursor1ToTheFlag", true, false, false, 1,
                                                          false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct MoveCase {
    int menu;
    std::vector<int> bar;
};

class CursorMoveTest : public CommandTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(CursorMoveTest, MenuMovesRunTheBarsButtons)
{
    ASSERT_TRUE(add_xy("Plot1", "t", kPositive, "a", kPositive));
    doc().OnCursorMenuCommand(GetParam().menu);
    EXPECT_EQ(shell.bar_commands, GetParam().bar);
}

INSTANTIATE_TEST_SUITE_P(Ids, CursorMoveTest,
                         ::testing::Values(MoveCase{32842, {1168, 1169}}, MoveCase{32850, {1174}},
                                           MoveCase{32851, {1175}}, MoveCase{32852, {1170}}, MoveCase{32853, {1171}},
                                           MoveCase{32854, {1172}}, MoveCase{32855, {1173}}, MoveCase{32841, {}},
                                           MoveCase{32849, {}}));

TEST_F(CommandTest, GetCommandsPutValueUnitsAndDescriptionInTheStatusPane)
{
    CGraphTrace* a = add_xy("Plot1", "t", kPositive, "a", kPositive);
    ASSERT_TRUE(a);
    shell.bar_fields[1182] = "2.50";
    doc().OnCursorMenuCommand(32847);
    EXPECT_EQ(shell.status_pane, "2.50 " + a->GetUnitsText(0, false) + " R-L Horz Cursor");
    // Headless, the accumulator is left alone.
    EXPECT_TRUE(shell.accumulator.empty());
}

TEST_F(CommandTest, ShowDefaultCursorsTogglesAndChecks)
{
    ASSERT_TRUE(add_xy("Plot1", "t", kPositive, "a", kPositive));
    EXPECT_EQ(doc().OnUpdateCursorMenu(32839), (State{true, false}));
    doc().OnCursorMenuCommand(32839);
    EXPECT_EQ(doc().OnUpdateCursorMenu(32839), (State{true, true}));
    EXPECT_FALSE(doc().OnUpdateCursorMenu(32841).enabled);
}

TEST_F(CommandTest, LabelCommandsNeedMonotonicX)
{
    EXPECT_FALSE(doc().OnUpdateLabelCommand(35030).enabled);
    ASSERT_TRUE(add_xy("Plot1", "t", {3, 1, 2, 0}, "a", kPositive));
    EXPECT_FALSE(doc().OnUpdateLabelCommand(35030).enabled);
    ASSERT_TRUE(add_xy("Plot2", "u", kPositive, "b", kPositive));
    EXPECT_TRUE(doc().OnUpdateLabelCommand(35030).enabled);
    // Ids of the range without a label make none.
    EXPECT_FALSE(doc().OnLabelCommand(35036));
}

} // namespace
} // namespace graphdoc_test

namespace graphdoc_test {
namespace {

// ---------------------------------------------------------------------------
// Label commands

class QuietView : public graph::LabelView {
public:
    platform::Rect32 ClientRect() const override { return {0, 0, 1000, 1000}; }
    void InvalidateRect(const platform::Rect32&, bool) override {}
    // What the view hands the handlers: it cannot draw outlines.
    graphdoc::MouseInput input()
    {
        return {ClientRect(), false, this, []() -> std::unique_ptr<platform::DeviceContext> { return nullptr; }};
    }
};

TEST_F(CommandTest, ADeltaLabelFromTheMenuStandsAtTheLastClick)
{
    ASSERT_TRUE(add_xy("Plot1", "t", kPositive, "a", {1, 5, 2, 8}));
    plot("Plot1").SetCursor(0, 2, false);
    plot("Plot1").SetCursor(1, 4, false);
    QuietView view;
    doc().OnLButtonDown(0, {250, 500}, view.input());
    doc().OnLButtonUp(0, {250, 500}, view.input());
    ASSERT_TRUE(doc().OnLabelCommand(graph::kLabelCursorDx));
    ASSERT_EQ(doc().Labels().size(), 1u);
    EXPECT_EQ(doc().Labels().back()->position, (platform::Point32{2500, 5000}));
    EXPECT_EQ(top_kind(), 11);
    doc().OnEditUndo();
    EXPECT_TRUE(doc().Labels().empty());
}

// ---------------------------------------------------------------------------
// The Smith chart

class SmithTest : public CommandTest {
protected:
    CGraphTrace* add_complex(const std::string& plot_name, const std::string& y)
    {
        graph::ImportedColumn c;
        c.name = y;
        c.unit_kind = 2;
        c.complex = true;
        c.complex_values = {{0.1, 0.2}, {0.3, -0.1}, {0.5, 0.0}};
        c.minimum = 0.1;
        c.maximum = 0.5;
        graph::ImportedPlot data;
        data.plot_name = "ac1";
        data.analysis_type = "ac";
        data.columns = {graph_test::column("frequency", {1, 10, 100}), c};
        auto* t = new CGraphTrace(data, -1);
        CGraphPlot* p = doc().GetPlotByName(plot_name, false);
        if (!p) {
            script::ScriptPlot* script_plot = nullptr;
            script::ScriptVector* x = nullptr;
            p = doc().CreatePlot(t, script_plot, x);
            p->Rename(plot_name);
            doc().AppendPlot(p);
            doc().SetCurrentPlot(p);
        }
        std::vector<CGraphTrace*> one{t};
        return p->PasteTraces(one) ? p->FindTraceByName(y) : nullptr;
    }
};

TEST_F(SmithTest, TheChartIsMadeOnTopWithOneTraceForEqualDataAndGoesAgain)
{
    ASSERT_TRUE(add_complex("Plot1", "s11"));
    ASSERT_TRUE(add_complex("Plot2", "s11"));
    EXPECT_EQ(doc().OnUpdateScaleType(CTrovaDoc::kScaleSmithChart), (State{true, false}));
    doc().OnScaleType(CTrovaDoc::kScaleSmithChart);
    ASSERT_NE(doc().SmithPlot(), nullptr);
    EXPECT_EQ(doc().Plots().front(), doc().SmithPlot());
    EXPECT_EQ(doc().SmithPlot()->GetTraceCount(false), 1);
    EXPECT_EQ(top_kind(), 3) << "a trace-added record";
    doc().SetCurrentPlot(doc().SmithPlot());
    EXPECT_EQ(doc().OnUpdateScaleType(CTrovaDoc::kScaleSmithChart), (State{true, true}));
    doc().OnScaleType(CTrovaDoc::kScaleSmithChart);
    EXPECT_EQ(doc().SmithPlot(), nullptr);
    EXPECT_EQ(doc().Plots().size(), 2u);
}

} // namespace
} // namespace graphdoc_test
