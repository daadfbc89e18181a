/*
 * Drives a plot's numbered cursors through setting, stepping, level search, drawing, hit tests,
 * drags and zooms, with a document that records what the plot asks of it. Positions live in two
 * places that have to agree: the plot's table in axis units, log10 on a log axis, and the
 * interpreter's array in data units. Expected pixels follow from the plot's frame, where x = 5 is
 * column 60 and y = 5 on a 0 .. 10 scale is row 85. Level search leaves the plot: a script goes
 * out through the document and the position found comes back.
 */
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"
#include "viewer/graph/tests/label_fixtures.h"

#include "platform/device_context.h"
#include "platform/recording_dc.h"

#include <QImage>

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using graph::CGraphPlot;
using graph::CGraphTrace;

namespace {

// The pattern that marks an unset entry in the interpreter's array. Built from its bits to be
// exact; it is a finite number, so == works on it, as it would not on a NaN.
const double kNoCursor = std::bit_cast<double>(std::uint64_t{0x0010000000000000});

// Answers the plot's questions from plain fields that a test can change at any moment, and logs
// its notices in the order they arrive.
class CursorDocument : public graph::GraphDocument {
public:
    int CharacterHeight() const override { return 10; } // box size 11
    bool ShowsCursor(int n) const override { return !hidden.count(n); }
    void CursorChanging(CGraphPlot*, int n) override { changes.push_back(n); }
    void InvalidateViewRect(const platform::Rect32& r) override { invalidated.push_back(r); }
    bool ShiftKeyDown() const override { return shift; }
    void ClearUndoCount() override { ++undo_clears; }
    // Takes over the copy, so the size of undo tells how many traces were saved before a change.
    void TakeTraceUndo(CGraphTrace*, std::unique_ptr<CGraphTrace> copy) override { undo.push_back(std::move(copy)); }
    std::optional<std::string> RunScript(const std::string& text) override
    {
        // Logged before the answer is computed, so the text can be checked even when the script
        // fails. Without an answer function the result is empty.
        scripts.push_back(text);
        return answer ? answer(text) : std::optional<std::string>{};
    }

    std::set<int> hidden;
    std::vector<int> changes;
    std::vector<platform::Rect32> invalidated;
    bool shift = false;
    int undo_clears = 0;
    std::vector<std::unique_ptr<CGraphTrace>> undo;
    std::vector<std::string> scripts;
    // May change the interpreter's array as well, which is how a test plays a script that moves a
    // cursor.
    std::function<std::optional<std::string>(const std::string&)> answer;
};

// A plot of 100 x 50 pixels at (10, 110) with x limits 0..10 (one pixel a
// tenth) and an interpreter plot holding two cursor entries.
class PlotCursors : public ::testing::Test {
protected:
    PlotCursors()
    {
        plot.left = 10;
        plot.bottom = 110;
        plot.width = 100;
        plot.height = 50;
        // Written straight into the interpreter's array; the plot's own cursor 0 stays unset, as
        // CursorTraceAndY relies on.
        interpreter.cursors = {1, 2};
        plot.SetScriptPlot(&interpreter);
    }

    CGraphTrace* add_trace(std::vector<double> xs, std::vector<double> ys, const std::string& y_name = "v(out)",
                           double y_lo = 0, double y_hi = 10)
    {
        graph::ImportedPlot data;
        data.columns = {graph_test::column("time", std::move(xs)), graph_test::column(y_name, std::move(ys))};
        auto* t = new CGraphTrace(data, static_cast<int>(plot.Traces().size()) + 1);
        plot.ShareTraceVectors(t);
        plot.AppendTrace(t);
        t->SetLimits(0, 0, 10);
        t->SetLimits(1, y_lo, y_hi);
        // Drawing would give the trace its pixel frame. The tests that do not draw the plot need
        // it for converting between pixels and values, so it is copied by hand. On a 0 .. 10 scale
        // a unit of y takes 5 pixels.
        t->origin[0] = plot.left;
        t->origin[1] = plot.bottom;
        t->size[0] = plot.width;
        t->size[1] = plot.height;
        return t;
    }

    CGraphTrace* ramp() { return add_trace({0, 2, 4, 6, 8, 10}, {0, 2, 4, 6, 8, 10}); }

    // Declared before plot, which is built with its address and has to be destroyed first.
    CursorDocument doc;
    // Not in the interpreter's plot list: the plot area frees it.
    script::ScriptPlot& interpreter = *script::plot_alloc("transient");
    CGraphPlot plot{&doc};
};

// ---------------------------------------------------------------------------
// The table and its interpreter mirror

TEST_F(PlotCursors, SettingACursorGrowsTheMirrorWithTheUnsetPattern)
{
    ramp();
    // Entries 0 and 1 exist already, so this adds 2 to 5. The skipped ones need the unset pattern
    // and not zero, since zero is a valid position.
    plot.SetCursor(5, 3, false);
    ASSERT_EQ(interpreter.cursors.size(), 6u);
    EXPECT_EQ(interpreter.cursors[0], 1);
    EXPECT_EQ(interpreter.cursors[1], 2);
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(interpreter.cursors[static_cast<std::size_t>(i)]),
                  std::uint64_t{0x0010000000000000})
            << i;
    EXPECT_EQ(interpreter.cursors[5], 3);
    EXPECT_TRUE(plot.IsCursorSet(5));
    EXPECT_FALSE(plot.IsCursorSet(4));
    // One SetCursor call sends two notices for the same cursor.
    EXPECT_EQ(doc.changes, (std::vector<int>{5, 5}));
    plot.SetCursor(1, 7, false);
    EXPECT_EQ(interpreter.cursors.size(), 6u) << "the array only grows";
    EXPECT_EQ(interpreter.cursors[1], 7);
    // A negative number has no place in the array and is ignored.
    plot.SetCursor(-1, 7, false);
    EXPECT_FALSE(plot.IsCursorSet(-1));
}

TEST_F(PlotCursors, LogAxisKeepsLog10InTheTableAndDataInTheMirror)
{
    CGraphTrace* t = add_trace({1, 10, 100, 1000}, {1, 2, 3, 4});
    t->SetLog(0, true);
    // On a log axis the limits are exponents: 0 .. 3 stands for 1 .. 1000.
    t->SetLimits(0, 0, 3);
    struct Case {
        double value;
        bool raw;
        double table, mirror;
    };
    // Without raw the value is in data units, so 100 is stored as 2. With raw it is in axis units
    // already: 1 is stored as it is and mirrored as 10.
    const Case cases[] = {{100, false, 2, 100}, {1, true, 1, 10}, {1000, false, 3, 1000}};
    for (const Case& c : cases) {
        plot.SetCursor(0, c.value, c.raw);
        EXPECT_DOUBLE_EQ(plot.GetCursorX(0, true), c.table) << c.value;
        EXPECT_DOUBLE_EQ(plot.GetCursorX(0, false), c.mirror) << c.value;
        EXPECT_DOUBLE_EQ(interpreter.cursors[0], c.mirror) << c.value;
    }
    EXPECT_DOUBLE_EQ(plot.GetXMin(), 1);
    EXPECT_DOUBLE_EQ(plot.GetXMax(), 1000);
    // The table still holds 3 from the last case. Leaving the log scale turns it into 1000, and
    // going back restores 3.
    plot.ConvertCursorsLog(false);
    EXPECT_DOUBLE_EQ(plot.Cursors()[0].x, 1000);
    plot.ConvertCursorsLog(true);
    EXPECT_DOUBLE_EQ(plot.Cursors()[0].x, 3);
}

TEST_F(PlotCursors, SetCursorXRefusesValuesOutsideTheLimits)
{
    ramp();
    plot.SetCursor(0, 4, false);
    for (double outside : {-0.5, 10.5}) {
        // A refused move leaves the cursor where it was instead of clamping it to the nearest
        // limit.
        EXPECT_FALSE(plot.SetCursorX(0, outside));
        EXPECT_EQ(plot.GetCursorX(0, false), 4);
    }
    doc.invalidated.clear();
    EXPECT_TRUE(plot.SetCursorX(0, 10));
    EXPECT_EQ(plot.GetCursorX(0, false), 10);
    ASSERT_EQ(doc.invalidated.size(), 2u);
    // The old place comes first, then the new: x = 4 is column 50 and x = 10 column 110. Each
    // strip reaches 11 pixels, the box size, to either side and above the plot's top at 60, and
    // ends at the bottom.
    EXPECT_EQ(doc.invalidated[0], (platform::Rect32{50 - 11, 60 - 11, 50 + 11, 110}));
    EXPECT_EQ(doc.invalidated[1], (platform::Rect32{110 - 11, 60 - 11, 110 + 11, 110}));
}

TEST_F(PlotCursors, CursorTraceAndY)
{
    CGraphTrace* a = ramp();
    CGraphTrace* b = add_trace({0, 10}, {10, 0}, "v(b)");
    // An unset cursor has no trace, and its y is DBL_MAX, which callers have to test for before
    // using the value.
    EXPECT_EQ(plot.GetCursorTrace(0), nullptr);
    EXPECT_EQ(plot.GetCursorY(0), DBL_MAX);
    EXPECT_FALSE(plot.SetCursorTrace(0, b)) << "unset cursor";
    plot.SetCursor(0, 3, false);
    // No trace was chosen for the cursor, so it falls back to the current one. At x = 3 the ramp
    // reads 3, and b, which falls from 10 to 0, reads 7.
    EXPECT_EQ(plot.GetCursorTrace(0), plot.GetCurrentTrace());
    EXPECT_DOUBLE_EQ(plot.GetCursorY(0), plot.GetCurrentTrace() == a ? 3 : 7);
    EXPECT_TRUE(plot.SetCursorTrace(0, b));
    EXPECT_EQ(plot.GetCursorTrace(0), b);
    EXPECT_DOUBLE_EQ(plot.GetCursorY(0), 7);
    plot.ClearCursorTraces();
    EXPECT_EQ(plot.Cursors()[0].followed, nullptr);
}

TEST_F(PlotCursors, InitFromATraceSetsDefaultsAndTheInterpreterRange)
{
    CGraphTrace* t = add_trace({1, 2, 4, 9}, {0, 1, 2, 3});
    // Positions kept with the trace win over the defaults and reach the interpreter's array in the
    // same order.
    t->CursorPositions() = {2, 4, 5};
    interpreter.cursors.clear();
    plot.InitCursorsFromTrace(t);
    EXPECT_EQ(interpreter.cursors, (std::vector<double>{2, 4, 5}));
    // The range is that of the samples, 1 .. 9, not the axis limits 0 .. 10. The step is a
    // thousandth of it, 8 / 1000 = 0.008.
    EXPECT_DOUBLE_EQ(interpreter.x_low, 1);
    EXPECT_DOUBLE_EQ(interpreter.x_high, 9);
    EXPECT_DOUBLE_EQ(interpreter.x_step, 0.008);
    t->CursorPositions().clear();
    // The table has to be emptied along with the trace's positions for the defaults to show:
    // cursors 0 and 1 at the first and last sample.
    plot.Cursors().clear();
    plot.InitCursorsFromTrace(t);
    EXPECT_EQ(plot.GetCursorX(0, true), 1);
    EXPECT_EQ(plot.GetCursorX(1, true), 9);
    EXPECT_EQ(plot.Cursors().size(), 2u);
}

TEST_F(PlotCursors, CopyToTheMirrorWritesDataUnits)
{
    CGraphTrace* t = add_trace({1, 10, 100}, {1, 2, 3});
    t->SetLog(0, true);
    // Placed straight into the table, bypassing SetCursor, so the array learns of it through the
    // copy below. The value is an exponent: 2 becomes 100.
    plot.Cursors()[3] = graph::PlotCursor{2, nullptr, false};
    plot.CopyCursorsToScriptPlot();
    ASSERT_EQ(interpreter.cursors.size(), 4u);
    EXPECT_EQ(interpreter.cursors[2], kNoCursor);
    EXPECT_DOUBLE_EQ(interpreter.cursors[3], 100);
}

// ---------------------------------------------------------------------------
// Stepping and level search

// The level argument of a cursor move script.
double script_level(const std::string& script)
{
    // The level stands between the bracket that ends the script's first line and the last comma
    // before it, so a comma inside a vector name would do no harm.
    const std::size_t close = script.find(")\r\n");
    const std::size_t comma = script.rfind(',', close);
    return std::stod(script.substr(comma + 1, close - comma - 1));
}

TEST_F(PlotCursors, StepToTheNextSampleOrPixel)
{
    ramp();
    struct Case {
        double from;
        bool right, shift, moved;
        double to;
    };
    // Without shift a step goes to the neighbouring sample, 2 away on this ramp; with shift it
    // goes one pixel, which is 0.1. At the first or last sample an outward step returns false and
    // leaves the cursor in place.
    const Case cases[] = {
        {4, true, false, true, 6},   {4, false, false, true, 2}, {10, true, false, false, 10},
        {0, false, false, false, 0}, {4, true, true, true, 4.1}, {4, false, true, true, 3.9},
    };
    plot.GetCurrentTrace()->origin[0] = 10;
    for (const Case& c : cases) {
        doc.shift = c.shift;
        plot.SetCursor(0, c.from, true);
        EXPECT_EQ(plot.StepCursor(0, c.right), c.moved) << c.from << " " << c.right << " " << c.shift;
        EXPECT_NEAR(plot.GetCursorX(0, true), c.to, 1e-12) << c.from << " " << c.right << " " << c.shift;
    }
    EXPECT_FALSE(plot.StepCursor(7, true)) << "unset cursor";
}

TEST_F(PlotCursors, LevelSearchRunsTheCursorCommandsOnATemporaryCursor)
{
    ramp();
    plot.SetCursor(0, 1, false);
    plot.SetCursor(1, 9, false);
    doc.answer = [&](const std::string&) {
        // at() throws if the entry is missing, so this also proves that the plot put its temporary
        // cursor into the array before running the script.
        interpreter.cursors.at(2) = 6.5; // where the interpreter moved the temporary cursor
        return std::optional<std::string>{"getcursorx(2) = 6.5"};
    };
    // Cursors 0 and 1 are taken, so the temporary one is 2. The target position 10 lies to the
    // right of the cursor at 1, which selects movecursorright.
    EXPECT_TRUE(plot.MoveCursorToLevel(0, 6.5, 10));
    ASSERT_EQ(doc.scripts.size(), 1u);
    // Compared up to the decimal point, because the digits after it depend on how the number is
    // printed; the value is checked separately.
    EXPECT_EQ(doc.scripts[0].rfind("movecursorright(2,v(out),6.", 0), 0u) << doc.scripts[0];
    EXPECT_NEAR(script_level(doc.scripts[0]), 6.5, 1e-12);
    EXPECT_TRUE(doc.scripts[0].ends_with(")\r\nprint getcursorx(2)")) << doc.scripts[0];
    EXPECT_DOUBLE_EQ(plot.GetCursorX(0, false), 6.5);
    EXPECT_FALSE(plot.IsCursorSet(2)) << "the temporary cursor goes";
    // Removing the temporary cursor shortens the array again, although SetCursor by itself never
    // does.
    EXPECT_EQ(interpreter.cursors.size(), 2u);

    doc.answer = [](const std::string&) { return std::optional<std::string>{"Warning: movecursorleft failed"}; };
    // A warning as the answer counts as failure, and cursor 1 stays at 9. Position 0 lies to its
    // left, hence movecursorleft.
    EXPECT_FALSE(plot.MoveCursorToLevel(1, 3, 0));
    EXPECT_EQ(doc.scripts.back().rfind("movecursorleft(2,v(out),", 0), 0u);
    EXPECT_DOUBLE_EQ(plot.GetCursorX(1, false), 9);
}

TEST_F(PlotCursors, LevelSearchSnapsALevelAtTheEdgeOfTheData)
{
    ramp();
    plot.SetCursor(0, 0, false);
    doc.answer = [](const std::string&) { return std::optional<std::string>{}; };
    // The level is a hair above the trace's highest value, where no crossing exists, so the script
    // has to carry 10 itself. The comparison below is tight enough to tell 10.00001 from 10.
    plot.MoveCursorToLevel(0, 10 + 1e-5, 10);
    ASSERT_EQ(doc.scripts.size(), 1u);
    EXPECT_DOUBLE_EQ(script_level(doc.scripts[0]), 10) << doc.scripts[0];
}

TEST_F(PlotCursors, LevelSearchRefusesWithoutADocumentOrWithANameNoScriptCarries)
{
    CGraphTrace* quoted = add_trace({0, 10}, {0, 10}, "v(\"a\")");
    // A name with quotes cannot be put into the command, so the search gives up with DBL_MAX
    // before any script is sent.
    EXPECT_EQ(quoted->MoveCursorToPoint(0, 10, 5), DBL_MAX);
    EXPECT_TRUE(doc.scripts.empty());
    CGraphTrace* plain = add_trace({0, 10}, {0, 10}, "v(b)");
    EXPECT_EQ(plain->MoveCursorToPoint(3, 3, 5), DBL_MAX) << "equal positions";
    EXPECT_TRUE(doc.scripts.empty());
    // Built without a document, so there is nobody to run a script.
    CGraphPlot lone;
    graph::ImportedPlot data;
    data.columns = {graph_test::column("time", {0, 1}), graph_test::column("v(c)", {0, 1})};
    auto* t = new CGraphTrace(data, 1);
    lone.ShareTraceVectors(t);
    lone.AppendTrace(t);
    EXPECT_EQ(t->MoveCursorToPoint(0, 1, 0.5), DBL_MAX);
}

// ---------------------------------------------------------------------------
// Drawing and hit testing

TEST_F(PlotCursors, DrawingPutsLineBoxAndMarkerAtTheCursor)
{
    ramp();
    plot.SetCursor(0, 5, false);
    plot.SetCursor(1, 20, false); // beyond the limits: not drawn
    plot.SetCursor(2, 2, false);
    doc.hidden = {2};
    platform::RecordingDC dc;
    plot.DrawCursors(dc);
    const auto lines = dc.log();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    // x = 5 is column 60, and the line runs from the bottom at 110 to the top at 60. The box
    // stands on the top edge, 11 high, and the marker is centred on y = 5, row 110 - 25 = 85.
    EXPECT_TRUE(has("MoveTo 60 110")) << "line from the bottom";
    EXPECT_TRUE(has("LineTo 60 60"));
    EXPECT_TRUE(has("Rectangle 55 49 65 60")) << "the numbered box";
    EXPECT_TRUE(has("Rectangle 55 80 65 90")) << "the marker at y 5";
    // One box and one marker, both of cursor 0: cursor 1 is off the axis and cursor 2 is hidden.
    EXPECT_EQ(dc.count("Rectangle"), 2u);
    EXPECT_TRUE(plot.Cursors()[0].shown);
    EXPECT_FALSE(plot.Cursors()[2].shown);
    EXPECT_EQ(dc.lines("TextRun").size(), 1u);

    // A cursor whose visibility changed since it was drawn is invalidated.
    doc.invalidated.clear();
    // RefreshCursor compares the visibility recorded at the last drawing with the present one.
    // Cursor 0 was shown and still is, so nothing needs repainting.
    plot.RefreshCursor(0);
    EXPECT_TRUE(doc.invalidated.empty());
    doc.hidden = {0, 2};
    plot.RefreshCursor(0);
    // Hidden now and also when drawn, so it adds no rectangle; the single one below belongs to
    // cursor 0.
    plot.RefreshCursor(2);
    ASSERT_EQ(doc.invalidated.size(), 1u);
    EXPECT_EQ(doc.invalidated[0].left, 60 - 11);
}

TEST_F(PlotCursors, HitTestsOfBoxesAndMarkers)
{
    ramp();
    plot.SetCursor(0, 5, false);
    plot.SetCursor(3, 5, false); // the same pixel: the higher number wins
    plot.SetCursor(1, 8, false);
    struct Case {
        int x, y;
        int want;
        bool marker;
    };
    // The box takes columns up to 64 and rows 50 to 59, so a point on its top, right or bottom
    // edge misses. Cursor 1 has its marker at column 90, row 110 - 40 = 70. The last point lies on
    // its line, which does not count as a hit.
    const Case cases[] = {
        {60, 55, 3, false}, {64, 50, 3, false},  {65, 55, -1, false}, {60, 60, -1, false},  {60, 49, -1, false},
        {60, 85, 3, true},  {60, 90, -1, false}, {90, 70, 1, true},   {90, 100, -1, false},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of the expected value, so the call has to write it, on a miss as
        // well.
        bool marker = !c.marker;
        EXPECT_EQ(plot.HitTestCursor(c.x, c.y, &marker), c.want) << c.x << "," << c.y;
        EXPECT_EQ(marker, c.marker) << c.x << "," << c.y;
        EXPECT_EQ(plot.HitTestCursor(c.x, c.y, nullptr), c.want);
    }
    doc.hidden = {3};
    EXPECT_EQ(plot.HitTestCursor(60, 55, nullptr), 0) << "a hidden cursor is passed over";
}

// ---------------------------------------------------------------------------
// Drags

TEST_F(PlotCursors, LineDragReleaseSnapsOnlyAHairBeyondTheData)
{
    struct Case {
        const char* what;
        double data_max;
        double want;
    };
    // The pointer ends up at x = 10 in both cases. Data that end 5e-9 short of it pull the
    // released cursor to their last sample, while data ending at 9 leave it at 10.
    const Case cases[] = {{"a hair below the edge", 10 - 5e-9, 10 - 5e-9}, {"well inside", 9, 10}};
    for (const Case& c : cases) {
        CGraphPlot p{&doc};
        p.left = 10;
        p.bottom = 110;
        p.width = 100;
        p.height = 50;
        graph::ImportedPlot data;
        data.columns = {graph_test::column("time", {0, c.data_max}), graph_test::column("v", {0, 1})};
        auto* t = new CGraphTrace(data, 1);
        p.ShareTraceVectors(t);
        p.AppendTrace(t);
        t->SetLimits(0, 0, 10);
        p.SetCursor(0, 5, false);
        platform::RecordingDC dc;
        double x = 0, y = 0;
        // With places to write x and y to, the call is a step of the drag; with two null pointers
        // it is the release, which stores the position and sets dragged_cursor_x back to -1.
        EXPECT_TRUE(p.DrawCursor(dc, {200, 0}, 0, &x, &y)) << c.what;
        EXPECT_EQ(p.dragged_cursor_x, 110) << "clamped to the right edge";
        EXPECT_DOUBLE_EQ(x, 10);
        EXPECT_TRUE(p.DrawCursor(dc, {200, 0}, 0, nullptr, nullptr)) << c.what;
        EXPECT_DOUBLE_EQ(p.GetCursorX(0, true), c.want) << c.what;
        EXPECT_EQ(p.dragged_cursor_x, -1);
    }
}

TEST_F(PlotCursors, LineDragMovesAndErases)
{
    ramp();
    plot.SetCursor(0, 5, false);
    platform::RecordingDC dc;
    double x = 0, y = 0;
    plot.DrawCursor(dc, {70, 0}, 0, &x, &y);
    // Column 70 is (70 - 10) / 10 = 6, and the ramp has the same value there.
    EXPECT_DOUBLE_EQ(x, 6);
    EXPECT_DOUBLE_EQ(y, 6);
    dc.clear();
    plot.DrawCursor(dc, {80, 0}, 0, &x, &y);
    const auto moves = dc.lines("MoveTo");
    ASSERT_GE(moves.size(), 2u);
    // The first line drawn in this step is the one at the previous position, column 70; the new
    // one follows.
    EXPECT_EQ(moves[0], "MoveTo 70 109") << "the old line is drawn again to erase it";
    EXPECT_FALSE(plot.DrawCursor(dc, {0, 0}, 5, nullptr, nullptr)) << "unset cursor";
    plot.DrawCursor(dc, {80, 0}, 0, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(plot.GetCursorX(0, false), 7);
}

TEST_F(PlotCursors, MarkerDragBindsOnlyToATraceOfTheSameUnits)
{
    CGraphTrace* a = ramp();
    CGraphTrace* flat = add_trace({0, 10}, {2, 2}, "v(flat)");
    graph::ImportedPlot data;
    auto amps = graph_test::column("i(r1)", {8, 8});
    // Gives this trace another unit than the others. add_trace has no argument for it, so the
    // trace is built by hand and needs its own limits and pixel frame.
    amps.unit_kind = 3;
    data.columns = {graph_test::column("time", {0, 10}), amps};
    auto* other = new CGraphTrace(data, 3);
    plot.ShareTraceVectors(other);
    plot.AppendTrace(other);
    other->SetLimits(0, 0, 10);
    other->SetLimits(1, 0, 10);
    other->origin[0] = 10;
    other->origin[1] = 110;
    other->size[0] = 100;
    other->size[1] = 50;
    ASSERT_NE(other->GetUnitsText(1, false), a->GetUnitsText(1, false));
    plot.SetCurrentTrace(a);
    plot.SetCursor(0, 5, false);
    platform::RecordingDC dc;
    struct Case {
        int y;
        const CGraphTrace* want;
    };
    // At x = 5 the traces lie at rows 85 (a), 100 (flat) and 70 (i(r1)). The cases share one plot:
    // at row 70 the pointer is on the current in amperes, and the cursor still follows flat from
    // the case before. On the current trace the binding is null, which means following whichever
    // trace is current.
    const Case cases[] = {{100, flat}, {70, flat}, {85, nullptr}};
    for (const Case& c : cases) {
        double x = 0, v = 0;
        EXPECT_TRUE(plot.DrawCursorAlt(dc, {60, c.y}, 0, &x, &v));
        EXPECT_DOUBLE_EQ(x, 5);
        plot.DrawCursorAlt(dc, {60, c.y}, 0, nullptr, nullptr);
        EXPECT_EQ(plot.Cursors()[0].followed, c.want) << c.y;
        EXPECT_EQ(plot.dragged_cursor_x, -1);
    }
}

// ---------------------------------------------------------------------------
// Zoom

TEST_F(PlotCursors, ZoomToARectangle)
{
    CGraphTrace* a = ramp();
    CGraphTrace* b = add_trace({0, 10}, {0, 10}, "v(b)", 0, 20);
    plot.SetCurrentTrace(a);
    plot.RebuildTraceMaps();
    plot.ZoomToRect({200, 0, 300, 20}, false);
    EXPECT_EQ(doc.undo_clears, 0) << "outside the plot";
    EXPECT_EQ(a->AxisMaximum(0), 10);

    plot.ZoomToRect({35, 70, 60, 110}, true); // x 2.5 .. 5, y of a 0 .. 8
    EXPECT_EQ(doc.undo_clears, 1);
    EXPECT_EQ(a->AxisMinimum(0), 2.5);
    EXPECT_EQ(a->AxisMaximum(0), 5);
    // The x range applies to both traces, but with the selected-only flag the y range needs a
    // trace that is current and selected, and a is not selected yet.
    EXPECT_EQ(a->AxisMaximum(1), 10) << "selected only: an unselected current trace keeps its y";
    EXPECT_EQ(b->AxisMaximum(0), 5);
    EXPECT_EQ(b->AxisMaximum(1), 20);
    // One saved copy for each trace, because the x limits of both changed.
    EXPECT_EQ(doc.undo.size(), 2u);

    a->SetSelected(true);
    plot.ZoomToRect({10, 60, 110, 85}, true);
    // The rectangle spans the full width, and its rows 85 and 60 are y = 5 and y = 10 on a's
    // scale.
    EXPECT_EQ(a->AxisMinimum(1), 5);
    EXPECT_EQ(a->AxisMaximum(1), 10);
    EXPECT_EQ(b->AxisMaximum(1), 20) << "not the current trace";
}

// The wheel's zoom: the ranges scale about the values under the point, so
// that they stay under it; zooming out by the inverse factor gives back the
// limits. A factor that is no zoom, or a range that would vanish, changes
// nothing.
TEST_F(PlotCursors, ZoomAboutAPointKeepsItsValuesUnderIt)
{
    CGraphTrace* a = ramp();
    CGraphTrace* b = add_trace({0, 10}, {0, 10}, "v(b)", 0, 20);
    plot.SetCurrentTrace(a);
    plot.RebuildTraceMaps();
    const platform::Point32 at{35, 85}; // x 2.5; y 5 on a's scale, 10 on b's
    ASSERT_EQ(a->PixelToValue(0, at.x), 2.5);
    ASSERT_EQ(a->PixelToValue(1, at.y), 5);

    // Each limit moves towards the value under the point by the factor: 2.5 - 2.5 * 0.5 = 1.25 and
    // 2.5 + 7.5 * 0.5 = 6.25. In y each trace uses its own value there, so a shrinks about 5 and b
    // about 10.
    EXPECT_TRUE(plot.ZoomAbout(at, 0.5, false));
    EXPECT_EQ(doc.undo_clears, 1);
    EXPECT_DOUBLE_EQ(a->AxisMinimum(0), 1.25);
    EXPECT_DOUBLE_EQ(a->AxisMaximum(0), 6.25);
    EXPECT_DOUBLE_EQ(a->AxisMinimum(1), 2.5);
    EXPECT_DOUBLE_EQ(a->AxisMaximum(1), 7.5);
    EXPECT_DOUBLE_EQ(b->AxisMinimum(1), 5);
    EXPECT_DOUBLE_EQ(b->AxisMaximum(1), 15);
    EXPECT_DOUBLE_EQ(a->PixelToValue(0, at.x), 2.5);
    EXPECT_DOUBLE_EQ(a->PixelToValue(1, at.y), 5);
    EXPECT_DOUBLE_EQ(b->PixelToValue(1, at.y), 10);
    EXPECT_EQ(doc.undo.size(), 2u);

    // The inverse factor undoes the zoom and restores 0 .. 10 before the selected-only case
    // starts.
    EXPECT_TRUE(plot.ZoomAbout(at, 2, false));
    EXPECT_DOUBLE_EQ(a->AxisMinimum(0), 0);
    EXPECT_DOUBLE_EQ(a->AxisMaximum(0), 10);
    EXPECT_DOUBLE_EQ(b->AxisMaximum(1), 20);

    a->SetSelected(true);
    EXPECT_TRUE(plot.ZoomAbout(at, 0.5, true));
    EXPECT_DOUBLE_EQ(a->AxisMaximum(1), 7.5) << "the selected current trace";
    EXPECT_DOUBLE_EQ(b->AxisMaximum(1), 20) << "the others keep their y";
    EXPECT_DOUBLE_EQ(b->AxisMaximum(0), 6.25) << "but share the x axis";

    const double kept_min = a->AxisMinimum(0), kept_max = a->AxisMaximum(0);
    // One means no change; zero, negative, NaN and infinite factors are no zoom at all. With
    // 1e-300 both limits would round to the value under the point and leave an empty range.
    for (double factor : {1.0, 0.0, -2.0, std::nan(""), HUGE_VAL, 1e-300}) {
        EXPECT_FALSE(plot.ZoomAbout(at, factor, false)) << factor;
        EXPECT_EQ(a->AxisMinimum(0), kept_min) << factor;
        EXPECT_EQ(a->AxisMaximum(0), kept_max) << factor;
    }
}

// Two cursors on a drawn plot: dashed lines, numbered boxes above the plot,
// markers where the trace crosses them.
TEST_F(PlotCursors, DrawnCursorsMatchTheStoredImage)
{
    CGraphTrace* t = add_trace({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 3, 6, 8, 9, 8, 6, 4, 3, 2, 2});
    plot.SetCurrentTrace(t);
    QImage image(180, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    platform::PainterDC dc(image);
    platform::LogFont font;
    font.height = -10;
    dc.selectFont(font);
    dc.setBkMode(platform::TRANSPARENT);
    // The plot is drawn first so that the trace has its frame before the cursors are placed on it.
    // The top edge is at 130 - 100 = 30, which leaves room above for the numbered boxes.
    plot.Draw(dc, 45, 130, 115, 100, false, false);
    plot.SetCursor(0, 2.5, false);
    plot.SetCursor(1, 7, false);
    plot.DrawCursors(dc);
    graph_test::expect_golden(image, "plot_cursors", 12);
}

// A plot drawn once and then left without size: its traces keep the pixel
// frame of that drawing, but a zoom finds no area to zoom into.
TEST_F(PlotCursors, ZoomOnAPlotLeftWithoutSizeKeepsEveryLimit)
{
    struct Case {
        const char* what;
        int width, height;
    };
    const Case cases[] = {
        {"no width and no height", 0, 0},
        {"no width", 0, 50},
        {"no height", 100, 0},
    };
    CGraphTrace* a = ramp();
    CGraphTrace* b = add_trace({0, 10}, {0, 10}, "v(b)", 0, 20);
    a->SetSelected(true);
    plot.SetCurrentTrace(a);
    plot.RebuildTraceMaps();
    // Gathers the four limits of both traces in a fixed order, so that one comparison covers every
    // axis.
    const auto limits = [&] {
        std::vector<double> all;
        for (const CGraphTrace* u : {a, b})
            for (int axis : {0, 1})
                all.insert(all.end(), {u->AxisMinimum(axis), u->AxisMaximum(axis)});
        return all;
    };
    const std::vector<double> before = limits();
    for (const Case& c : cases) {
        platform::RecordingDC drawn;
        // Drawn anew for each case, because the case before has taken the plot's size away; this
        // gives the plot and both traces their 100 by 50 frame again.
        plot.Draw(drawn, 10, 110, 100, 50, false, false);
        ASSERT_EQ(a->size[0], 100) << c.what;
        ASSERT_EQ(b->size[1], 50) << c.what;
        plot.width = c.width;
        plot.height = c.height;
        // The rectangle lies well inside the old frame, so a zoom that relied on the traces' own
        // size would go ahead. It has to be refused before any undo copy is taken.
        for (bool selected_only : {false, true})
            plot.ZoomToRect({20, 70, 60, 100}, selected_only);
        EXPECT_EQ(limits(), before) << c.what;
        EXPECT_EQ(doc.undo_clears, 0) << c.what;
        EXPECT_TRUE(doc.undo.empty()) << c.what;
    }
}

TEST_F(PlotCursors, ZoomOnAPlotWithoutSizeChangesNothing)
{
    CGraphTrace* a = ramp();
    plot.width = 0;
    plot.height = 0;
    // Large enough to cover the whole former frame, so it is the plot's missing size that stops
    // the zoom and not a rectangle that misses it.
    plot.ZoomToRect({0, 0, 500, 500}, false);
    EXPECT_EQ(doc.undo_clears, 0);
    EXPECT_EQ(a->AxisMaximum(0), 10);
    // Converting a pixel on a plot without width must still give an ordinary number, not an
    // infinity or a NaN.
    EXPECT_TRUE(std::isfinite(plot.PixelToValue(0, 30, a)));
}

} // namespace
