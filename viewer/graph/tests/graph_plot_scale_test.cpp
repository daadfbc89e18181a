/*
 * Checks the plot's scaling arithmetic: rounding data to nice limits, turning values into pixels
 * and back, and the setting, shifting, dragging and autoscaling built on both. Tests put traces
 * with known samples into a plot, act on the plot, then read the limits back from the traces and
 * the side effects from a fake document. An appended trace becomes the current one, so a call
 * given no trace uses the last one added unless the test sets another. Limits of a log axis are
 * exponents, so 0..2 covers 1 to 100. Linear limits span ten divisions, and the expected numbers
 * rest on that.
 */
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

using graph::CGraphPlot;
using graph::CGraphTrace;

namespace {

// Records what the plot asks of its document instead of acting on it. UnlinkXAxes is the
// exception: it clears x_linked and so changes what IsXAxisLinked answers from then on.
class ScaleFakeDocument : public graph::GraphDocument {
public:
    void TakeTraceUndo(CGraphTrace*, std::unique_ptr<CGraphTrace> copy) override { undo.push_back(std::move(copy)); }
    void ClearUndoCount() override { ++undo_clears; }
    CGraphPlot* MasterPlot() const override { return master; }
    bool IsXAxisLinked() const override { return x_linked; }
    CGraphPlot* FirstPlot() const override { return first; }
    int PlotCount() const override { return plots; }
    void UnlinkXAxes() override { x_linked = false; }
    void SyncLinkedXAxes(CGraphPlot*) override { ++syncs; }
    void RefreshViewsAndScaling() override { ++refreshes; }
    bool RecordsUndo() const override { return recording; }

    // Owns the copies the plot hands over, so its size counts the traces saved for undo.
    std::vector<std::unique_ptr<CGraphTrace>> undo;
    int undo_clears = 0, syncs = 0, refreshes = 0, plots = 1;
    // Both plots are set by a test and not owned here. They must stay alive for as long as the
    // plot under test may ask for them.
    CGraphPlot* master = nullptr;
    CGraphPlot* first = nullptr;
    bool x_linked = false;
    bool recording = true;
};

using graph_test::column;

// A trace over xs, ys; the plot takes it and its vectors.
CGraphTrace* add_trace(CGraphPlot& plot, int wave, std::vector<double> ys, std::vector<double> xs = {0, 1})
{
    graph::ImportedPlot data;
    // The default xs holds two samples, so a caller with three y values passes three x values as
    // well.
    data.columns = {column("time", std::move(xs)), column("v(" + std::to_string(wave) + ")", std::move(ys))};
    auto* t = new CGraphTrace(data, wave);
    plot.ShareTraceVectors(t);
    plot.AppendTrace(t);
    return t;
}

struct Limits {
    double lo, hi;
};

// Axis 1 is y and axis 0 is x in the calls of these tests.
Limits y_limits(const CGraphTrace* t)
{
    return {t->AxisMinimum(1), t->AxisMaximum(1)};
}

// ---------------------------------------------------------------------------
// Nice limits and steps

struct NiceCase {
    const char* what;
    double lo, hi;
    // With log set, lo and hi are exponents already. With centre set, the range keeps a spare step
    // below the data.
    bool log, centre;
    // Number of bands the range has to hold: data 0..1 need 0..1 for one tile and 0..2 for two.
    int tiles;
    double want_lo, want_hi;
};

TEST(NiceLimits, RoundLimitsForEachForm)
{
    // A linear range starts on a multiple of its step and is ten steps long. If that leaves the
    // top of the data outside, a coarser step is needed. For 0.05..1.05, step 0.1 gives 0..1 and
    // misses 1.05, so step 0.2 gives 0..2. For -37..-12, step 2.5 ends at -12.5, just short, so
    // step 5 gives -40..10.
    const NiceCase cases[] = {
        {"log: near-decade data add no decade", 0.0000000043, 2.9996, true, false, 1, 0, 3},
        {"log: within one decade", 0.2, 0.7, true, false, 1, 0, 1},
        {"log: on a decade", 1, 1, true, false, 1, 1, 2},
        {"linear one tile", 0, 1, false, false, 1, 0, 1},
        {"linear two tiles", 0, 1, false, false, 2, 0, 2},
        {"linear coarser step", 0.05, 1.05, false, false, 1, 0, 2},
        {"centred: one spare step below", 0, 0.7, false, true, 1, -0.1, 0.9},
        {"centred: step 0.2", 0, 1.3, false, true, 1, -0.2, 1.8},
        {"negative range", -37, -12, false, false, 1, -40, 10},
        {"negative range, step 5", -38, -2, false, false, 1, -40, 10},
        {"step 2.5", 0, 2.1, false, false, 1, 0, 2.5},
    };
    for (const NiceCase& c : cases) {
        double lo = c.lo, hi = c.hi;
        graph::ComputeNiceLimits(lo, hi, c.log, c.centre, c.tiles);
        EXPECT_NEAR(lo, c.want_lo, 1e-12) << c.what;
        EXPECT_NEAR(hi, c.want_hi, 1e-12) << c.what;
    }
}

TEST(NiceLimits, EqualDataGiveUnequalLimits)
{
    // Zero, a positive value and a tiny negative one. Equal limits would leave no span for the
    // pixel conversions to divide by.
    for (double v : {0.0, 5.0, -3e-7}) {
        double lo = v, hi = v;
        graph::ComputeNiceLimits(lo, hi, false, false, 1);
        EXPECT_LE(lo, v);
        EXPECT_LT(lo, hi) << v;
    }
}

TEST(NiceLimits, ATiledRangeThatCannotShrinkIsRefusedUnchanged)
{
    double lo = 0, hi = 1e-50;
    try {
        graph::ComputeNiceLimits(lo, hi, false, false, 2);
        FAIL() << "no refusal";
    } catch (const graph::TileRangeExhausted& e) {
        EXPECT_STREQ(e.what(), "Can't add this trace because the\r\ngraph area can't be reduced any further");
    }
    // Both limits are passed by reference and rewritten on success, so a refusal has to leave the
    // caller's old range intact.
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1e-50);
}

TEST(NiceSteps, CoarserFinerAndNearest)
{
    struct Case {
        double step, coarser, finer;
    };
    // Nice steps are 1, 2 and 5 times a power of ten, and the result moves on even from a step
    // that is nice already: 1 gives 2 or 0.5. A step close to a nice one counts as that one, so
    // 9.6 is treated as 10 and gives 20 or 5, not 10.
    const Case cases[] = {{0.3, 0.5, 0.2}, {7, 10, 5}, {9.6, 20, 5}, {1, 2, 0.5}, {2, 5, 1}, {5, 10, 2}, {40, 50, 20}};
    for (const Case& c : cases) {
        EXPECT_NEAR(graph::RoundToNiceStep(c.step, true), c.coarser, 1e-12) << c.step;
        EXPECT_NEAR(graph::RoundToNiceStep(c.step, false), c.finer, 1e-12) << c.step;
    }
    struct Nearest {
        double value, want;
    };
    // The closer neighbour wins: 300 is 100 away from 200 but 200 away from 500, and 70 is 20 away
    // from 50 but 30 away from 100. Nice values map to themselves.
    const Nearest nearest[] = {{40, 50}, {300, 200}, {0.08, 0.1}, {1, 1}, {2, 2}, {5, 5}, {70, 50}, {9, 10}};
    for (const Nearest& n : nearest)
        EXPECT_NEAR(graph::RoundToNearestNiceStep(n.value), n.want, 1e-12) << n.value;
}

TEST(NiceSteps, NonPositiveStepsComeBackUnchanged)
{
    // Zero and negative steps lie in no decade, so there is nothing to round them to.
    EXPECT_EQ(graph::RoundToNiceStep(0, true), 0);
    EXPECT_EQ(graph::RoundToNiceStep(-2, false), -2);
    EXPECT_EQ(graph::RoundToNearestNiceStep(0), 0);
}

// ---------------------------------------------------------------------------
// Conversions

class PlotScale : public ::testing::Test {
protected:
    // The plot covers x pixels 10 to 110 and y pixels 110 at the bottom to 60 at the top, because
    // pixel rows count downwards.
    PlotScale()
    {
        plot.left = 10;
        plot.bottom = 110;
        plot.width = 100;
        plot.height = 50;
    }
    // Declared before the plot, so it is destroyed after the plot that points to it.
    ScaleFakeDocument doc;
    CGraphPlot plot{&doc};
};

TEST_F(PlotScale, ValuesAndPixelsBothWays)
{
    EXPECT_EQ(plot.ValueToPixel(0, 5, nullptr, false), 0); // no trace
    CGraphTrace* t = add_trace(plot, 1, {-1, 1});
    t->SetLimits(0, 0, 10);
    t->SetLimits(1, -1, 1);
    struct Case {
        int axis;
        double value;
        int pixel;
    };
    // x 5 of 0..10 is half of 100 pixels from the left edge, 10 + 50 = 60. y 0 of -1..1 is half of
    // 50 pixels above the bottom, 110 - 25 = 85. x 2.55 falls at 35.5 and is expected on pixel 35.
    const Case cases[] = {{0, 0, 10}, {0, 5, 60}, {0, 10, 110}, {0, 2.55, 35}, {1, -1, 110}, {1, 0, 85}, {1, 1, 60}};
    for (const Case& c : cases) {
        EXPECT_EQ(plot.ValueToPixel(c.axis, c.value, t, false), c.pixel) << c.axis << " " << c.value;
        EXPECT_EQ(plot.ValueToPixel(c.axis, c.value, nullptr, false), c.pixel) << "current trace";
    }
    EXPECT_DOUBLE_EQ(plot.PixelToValue(0, 60, nullptr), 5);
    EXPECT_DOUBLE_EQ(plot.PixelToValue(1, 85, t), 0);
    EXPECT_DOUBLE_EQ(plot.PixelToValue(1, 60, t), 1);
}

TEST_F(PlotScale, ZeroSizeAndEqualLimitsGiveTheOrigin)
{
    CGraphTrace* t = add_trace(plot, 1, {3, 3});
    // Equal limits give no span to divide by, so any value lands on the left or bottom edge.
    t->SetLimits(0, 2, 2);
    t->SetLimits(1, 3, 3);
    EXPECT_EQ(plot.ValueToPixel(0, 7, t, false), 10);
    EXPECT_EQ(plot.ValueToPixel(1, 7, t, false), 110);
    t->SetLimits(0, 0, 10);
    t->SetLimits(1, 0, 10);
    // A plot of no size is the same division in the other direction. The answer is 0, which is
    // also the lower limit here.
    plot.width = 0;
    plot.height = 0;
    EXPECT_DOUBLE_EQ(plot.PixelToValue(0, 50, t), 0);
    EXPECT_DOUBLE_EQ(plot.PixelToValue(1, 50, t), 0);
}

TEST_F(PlotScale, ValueAtMasterXInterpolatesAndStaysInsideBothVectors)
{
    CGraphPlot master{&doc};
    // The master's y values are all 0, so a result read from them by mistake would fail every
    // case.
    add_trace(master, 1, {0, 0, 0}, {0, 1, 2});
    doc.master = &master;
    CGraphTrace* full = add_trace(plot, 1, {10, 20, 30}, {0, 1, 2});
    CGraphTrace* shorter = add_trace(plot, 2, {10, 20}, {0, 1});
    struct Case {
        const CGraphTrace* trace;
        double x, want;
    };
    // x 0.5 lies halfway between the samples 10 and 20 and gives 15. Positions outside 0..2 take
    // the first or last y value.
    const Case cases[] = {
        {full, 0.5, 15},
        {full, 1.5, 25},
        {full, 2, 30},
        {full, 5, 30},
        {full, -1, 10},
        // Past the shorter vector's samples: its last value, never beyond.
        {shorter, 0.25, 12.5},
        {shorter, 1.5, 20},
        {shorter, 9, 20},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(plot.ValueAtMasterX(1, c.trace, c.x), c.want) << c.x;
    full->SetLimits(1, 0, 40);
    // With the last argument true the value is an x position on the master: 1.5 gives y 25, which
    // is 25/40 of 50 pixels, or 31.25, counted as 31.
    EXPECT_EQ(plot.ValueToPixel(1, 1.5, full, true), 110 - 31);
    // Without a master there is no x to look up, and DBL_MAX reports that. The reset also drops
    // the pointer to a local plot before it goes out of scope.
    doc.master = nullptr;
    EXPECT_EQ(plot.ValueAtMasterX(1, full, 1), DBL_MAX);
}

TEST_F(PlotScale, DataRangeOverAllTraces)
{
    // With no traces the range is inverted, so the first real value replaces both ends in a
    // running minimum and maximum.
    EXPECT_EQ(plot.GetDataMin(1, true), DBL_MAX);
    EXPECT_EQ(plot.GetDataMax(1, true), -DBL_MAX);
    add_trace(plot, 1, {2, 5});
    CGraphTrace* b = add_trace(plot, 2, {-1, 3});
    EXPECT_EQ(plot.GetDataMin(1, true), -1);
    EXPECT_EQ(plot.GetDataMax(1, true), 5);
    b->SetLog(1, true);
    // Log traces count by exponent: 1000 enters as 3, so the 5 of the linear trace stays the
    // maximum.
    add_trace(plot, 3, {10, 1000})->SetLog(1, true);
    EXPECT_DOUBLE_EQ(plot.GetDataMax(1, true), 5);
}

// ---------------------------------------------------------------------------
// Setting and shifting limits

TEST_F(PlotScale, SetLimitsTouchesTheTracesThatDiffer)
{
    CGraphTrace* a = add_trace(plot, 1, {0, 1});
    CGraphTrace* b = add_trace(plot, 2, {0, 1});
    // a has the wanted limits beforehand, so the first call below changes b alone and saves one
    // undo copy. Repeating it changes nothing and returns 0.
    a->SetLimits(1, -5, 5);
    plot.SetCurrentTrace(b);
    EXPECT_EQ(plot.SetLimits(1, -5, 5, true, false), 1);
    EXPECT_EQ(doc.undo.size(), 1u);
    EXPECT_EQ(plot.SetLimits(1, -5, 5, true, true), 0);
    EXPECT_EQ(plot.SetLimits(1, 0, 2, false, true), 2);
    EXPECT_EQ(doc.undo.size(), 1u);
    EXPECT_EQ(y_limits(a).hi, 2);
    // The x axis always changes every trace.
    EXPECT_EQ(plot.SetLimits(0, 0, 4, false, false), 2);
    EXPECT_EQ(a->AxisMaximum(0), 4);
    // Both traces now have y limits 0..2, and traces of the same scale share one entry in the map.
    EXPECT_EQ(plot.GetScaleMap(1).Size(), 1u);
}

TEST_F(PlotScale, SetLimitsOnAFollowingPlotDropsTheXLink)
{
    CGraphPlot first{&doc};
    add_trace(first, 1, {0, 1})->SetLimits(0, 0, 4);
    add_trace(plot, 1, {0, 1});
    doc.first = &first;
    doc.x_linked = true;
    // Limits equal to those of the first plot keep the link; 0..8 against 0..4 breaks it.
    plot.SetLimits(0, 0, 4, false, true);
    EXPECT_TRUE(doc.x_linked);
    plot.SetLimits(0, 0, 8, false, true);
    EXPECT_FALSE(doc.x_linked);
}

TEST_F(PlotScale, ShiftMovesByWholeDivisions)
{
    CGraphTrace* a = add_trace(plot, 1, {0, 1});
    CGraphTrace* b = add_trace(plot, 2, {0, 1});
    a->SetLimits(1, 0, 10);
    b->SetLimits(1, 0, 10);
    a->SetSelected(false);
    b->SetSelected(true);
    // A division is a tenth of the range, so two divisions move 0..10 to 2..12.
    plot.ShiftSelectedTraces(1, 2, true);
    EXPECT_EQ(y_limits(a).lo, 0);
    EXPECT_EQ(y_limits(b).lo, 2);
    EXPECT_EQ(y_limits(b).hi, 12);
    plot.ShiftSelectedTraces(0, -1, false);
    EXPECT_EQ(a->AxisMinimum(0), -0.1);
    // One copy came from the y shift of b. The x shift moved both traces, although a is not
    // selected, and added two.
    EXPECT_EQ(doc.undo.size(), 3u);
}

// ---------------------------------------------------------------------------
// Dragging

TEST(PlotDrag, OffsetsMoveByOneDivisionPastHalfADivision)
{
    struct Case {
        const char* what;
        int dx, dy;
        // Box of the drawn trace in pixels: left, top, right, bottom.
        int bounds[4];
        bool moved;
        double x_lo, y_lo;
    };
    // A division is 10 pixels wide and 5 high, so a drag must pass 5 or 2.5 pixels. A longer drag
    // still moves one division: 11 pixels shift x by 1, and -30 shifts y by 0.2. The box 105..112
    // moved by 6 would start at 111, past the right edge at 110. The line at 100 has no width and
    // would be an empty box unless widened.
    const Case cases[] = {
        {"half a division moves nothing", 5, -2, {20, 70, 80, 100}, false, 0, -1},
        {"right lowers x", 6, 0, {20, 70, 80, 100}, true, -1, -1},
        {"left raises x", -6, 0, {20, 70, 80, 100}, true, 1, -1},
        {"down raises y", 0, 3, {20, 70, 80, 100}, true, 0, -0.8},
        {"up lowers y", 0, -3, {20, 70, 80, 100}, true, 0, -1.2},
        {"both axes", 11, -30, {20, 70, 80, 100}, true, -1, -1.2},
        {"leaving the plot refused", 6, 0, {105, 70, 112, 100}, false, 0, -1},
        {"a vertical line is widened", 6, 0, {100, 70, 100, 100}, true, -1, -1},
    };
    for (const Case& c : cases) {
        ScaleFakeDocument doc;
        CGraphPlot plot{&doc};
        plot.left = 10;
        plot.bottom = 110;
        plot.width = 100;
        plot.height = 50;
        plot.x_major_step = 10;
        plot.y_major_step = 5;
        CGraphTrace* t = add_trace(plot, 1, {-1, 1});
        t->SetLimits(0, 0, 10);
        t->SetLimits(1, -1, 1);
        std::copy(std::begin(c.bounds), std::end(c.bounds), t->drawn_bounds);
        EXPECT_EQ(plot.OffsetTraces(c.dx, c.dy, false), c.moved) << c.what;
        EXPECT_NEAR(t->AxisMinimum(0), c.x_lo, 1e-12) << c.what;
        EXPECT_NEAR(t->AxisMinimum(1), c.y_lo, 1e-12) << c.what;
        // An undo copy exists exactly when the drag moved the trace, so a refused drag leaves
        // nothing to undo.
        EXPECT_EQ(t->UndoCopy() != nullptr, c.moved) << c.what;
    }
}

TEST_F(PlotScale, DraggingTheYScaleZoomsToTheNextNiceStep)
{
    struct Case {
        int delta;
        bool changed;
        double lo, hi;
    };
    // Limits 0..10 (step 1) over data 0..7, 20 pixels a division: the
    // threshold is 35 pixels coarser and 70 pixels finer; line 7 stays.
    const Case cases[] = {{-10, false, 0, 10}, {-40, true, -7, 13}, {50, false, 0, 10}, {80, true, 3.5, 8.5}};
    plot.y_major_step = 20;
    for (const Case& c : cases) {
        // Traces pile up in the plot from case to case, so the new one is made current again after
        // the second is added.
        CGraphTrace* t = add_trace(plot, 1, {0, 7});
        CGraphTrace* other = add_trace(plot, 2, {0, 7});
        t->SetLimits(1, 0, 10);
        other->SetLimits(1, 0, 20);
        plot.SetCurrentTrace(t);
        t->SetSelected(true);
        other->SetSelected(true);
        EXPECT_EQ(plot.DragYScale(c.delta), c.changed) << c.delta;
        // 7 sits at 0.7 of the height before and after: -7 + 0.7 * 20 = 7 for step 2, and 3.5 +
        // 0.7 * 5 = 7 for step 0.5.
        EXPECT_NEAR(y_limits(t).lo, c.lo, 1e-12) << c.delta;
        EXPECT_NEAR(y_limits(t).hi, c.hi, 1e-12) << c.delta;
        // Dragging leaves the current trace as the only one of the pair selected, even when the
        // drag is too short to zoom.
        EXPECT_FALSE(other->Selected());
        EXPECT_EQ(y_limits(other).hi, 20);
    }
}

TEST_F(PlotScale, DraggingALogYScaleDoesNothing)
{
    CGraphTrace* t = add_trace(plot, 1, {1, 100});
    t->SetLog(1, true);
    t->SetLimits(1, 0, 2);
    plot.y_major_step = 20;
    EXPECT_FALSE(plot.DragYScale(-100));
    EXPECT_FALSE(plot.DragYScale(100));
    EXPECT_EQ(y_limits(t).hi, 2);
}

// ---------------------------------------------------------------------------
// Autoscale

TEST_F(PlotScale, LinkGivesTracesOfOneScaleLimitsThatFitThemAll)
{
    CGraphTrace* a = add_trace(plot, 1, {0, 0.7});
    CGraphTrace* b = add_trace(plot, 2, {0, 1.3});
    // The joint data are 0..1.3, so both traces get the centred range of step 0.2, although 0..0.7
    // alone would fit step 0.1.
    plot.AutoscaleLink(false, true, true);
    for (const CGraphTrace* t : {a, b}) {
        EXPECT_NEAR(y_limits(t).lo, -0.2, 1e-12);
        EXPECT_NEAR(y_limits(t).hi, 1.8, 1e-12);
        EXPECT_EQ(t->AxisMinimum(0), 0);
        EXPECT_EQ(t->AxisMaximum(0), 1);
    }
    EXPECT_EQ(doc.undo_clears, 1);
    EXPECT_EQ(doc.refreshes, 1);
    EXPECT_EQ(plot.GetScaleMap(1).Size(), 1u);
}

TEST_F(PlotScale, UnlinkScalesEachTraceAlone)
{
    CGraphTrace* a = add_trace(plot, 1, {0, 0.7});
    CGraphTrace* b = add_trace(plot, 2, {0, 1.3});
    a->SetSelected(true);
    b->SetSelected(false);
    b->SetLimits(1, 0, 100);
    // The first argument limits the work to selected traces, so b keeps its 0..100 until the
    // second call.
    plot.AutoscaleUnlink(true, false, false);
    EXPECT_NEAR(y_limits(a).lo, -0.1, 1e-12);
    EXPECT_NEAR(y_limits(a).hi, 0.9, 1e-12);
    EXPECT_EQ(y_limits(b).hi, 100);
    EXPECT_EQ(doc.undo_clears, 0);
    plot.AutoscaleUnlink(false, false, false);
    EXPECT_NEAR(y_limits(b).lo, -0.2, 1e-12);
    EXPECT_EQ(plot.GetScaleMap(1).Size(), 2u);
}

TEST_F(PlotScale, XLinkedPlotsFollowOnlyWithMoreThanOnePlot)
{
    add_trace(plot, 1, {0, 1});
    doc.x_linked = true;
    plot.AutoscaleLink(false, false, true);
    EXPECT_EQ(doc.syncs, 0);
    doc.plots = 2;
    // The third argument brings in the x axis; with it false, as in the last call, no sync is
    // asked for even with two plots.
    plot.AutoscaleLink(false, false, true);
    EXPECT_EQ(doc.syncs, 1);
    plot.AutoscaleLink(false, false, false);
    EXPECT_EQ(doc.syncs, 1);
}

TEST_F(PlotScale, TilingOneTraceIsACentredAutoscale)
{
    CGraphTrace* a = add_trace(plot, 1, {0, 0.7});
    plot.AutoscaleTile(false, true, false);
    EXPECT_NEAR(y_limits(a).lo, -0.1, 1e-12);
    EXPECT_NEAR(y_limits(a).hi, 0.9, 1e-12);
}

TEST_F(PlotScale, LinearTilingStacksTheHighestWaveAtTheBottom)
{
    CGraphTrace* a = add_trace(plot, 1, {0, 1});
    CGraphTrace* b = add_trace(plot, 2, {0, 1});
    // Two traces share the height, so each gets a range twice its data. b, with wave 2, keeps its
    // data in the lower half of 0..2.
    plot.AutoscaleTile(false, false, false);
    EXPECT_NEAR(y_limits(b).lo, 0, 1e-12);
    EXPECT_NEAR(y_limits(b).hi, 2, 1e-12);
    // a's data sit in the upper band, clear of b's.
    const Limits la = y_limits(a);
    EXPECT_NEAR(la.hi - la.lo, 2, 1e-9);
    // a's value 0 must lie at least 0.48 of the way up, so its lower limit is about -1 and its
    // data start where b's band ends.
    EXPECT_GE((0 - la.lo) / 2, 0.48);
    EXPECT_LE(la.hi, 1.04 + 1e-9);
    EXPECT_EQ(doc.undo.size(), 2u);
}

TEST_F(PlotScale, TracesOfOneWaveNumberTileOnlyTheLast)
{
    add_trace(plot, 1, {0, 1});
    add_trace(plot, 1, {0, 1});
    // The current trace stands first; the other one is last in the list.
    CGraphTrace* first = plot.Traces().front();
    CGraphTrace* last = plot.Traces().back();
    first->SetLimits(1, 0, 100);
    last->SetLimits(1, 0, 100);
    plot.AutoscaleTile(false, false, false);
    EXPECT_EQ(y_limits(first).hi, 100);
    EXPECT_NEAR(y_limits(last).hi, 2, 1e-12);
}

TEST_F(PlotScale, LogTilingGivesEveryTraceAllTheDecades)
{
    CGraphTrace* a = add_trace(plot, 1, {1, 100});
    CGraphTrace* b = add_trace(plot, 2, {1, 10});
    a->SetLog(1, true);
    b->SetLog(1, true);
    plot.AutoscaleTile(false, false, false);
    // a spans two decades and b one, so each range holds three. b fills 0..1 of 0..3 at the
    // bottom; a starts at -1, which lifts its 0..2 by one decade.
    EXPECT_DOUBLE_EQ(y_limits(b).lo, 0);
    EXPECT_DOUBLE_EQ(y_limits(b).hi, 3);
    EXPECT_DOUBLE_EQ(y_limits(a).lo, -1);
    EXPECT_DOUBLE_EQ(y_limits(a).hi, 2);
}

} // namespace
