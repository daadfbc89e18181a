/*
 * Exercises the drawing side of CGraphPlot: fitting the grid to pixels, choosing and formatting
 * tick labels, axis titles and their legend table, cursors, the plot name and the zero line. A
 * plot gets a fake document, whose settings steer it and whose records are checked afterwards, and
 * traces from add_trace. Static helpers are checked from tables of numbers, while drawing goes
 * either to a RecordingDC, whose text lines are searched, or through a PainterDC into a QImage
 * that is sampled or compared with a stored image. Tests that skip Draw set the geometry fields or
 * rebuild the maps themselves, because the calls they make read that state.
 */
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/tests/golden_image.h"
#include "viewer/graph/tests/imported_columns.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include "platform/device_context.h"
#include "platform/recording_dc.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using graph::CGraphPlot;
using graph::CGraphTrace;
using graph_test::column;

namespace {

// A document that answers as the test sets it and records what it is asked.
class PlotDrawFakeDocument : public graph::GraphDocument {
public:
    bool IsCurrentPlot(const CGraphPlot*) const override { return current; }
    int MaxScales() const override { return scales; }
    void ShowInformation(const std::string& text) override { messages.push_back(text); }
    void ReleaseMouseCapture() override { ++releases; }
    graph::TraceDrawContext GetTraceDrawContext(const CGraphPlot*) const override
    {
        graph::TraceDrawContext c;
        c.show_tags = false;
        return c;
    }
    // A fixed pen width keeps pixel checks independent of real settings. The zero line test
    // expects a margin of the same 3 pixels around the line.
    int PenWidth(int) const override { return 3; }
    std::unique_ptr<platform::DeviceContext> ClientDc() override
    {
        // Without a view there is no client context, so only a test that sets view can see what is
        // painted outside Draw.
        return view ? std::make_unique<platform::PainterDC>(*view) : nullptr;
    }
    void InvalidateViewRect(const platform::Rect32& r) override { invalidated.push_back(r); }
    bool EditAxisLegends(CGraphPlot*, int sequence) override
    {
        edited.push_back(sequence);
        // Reports the edit as done. One hit on a legend is then expected to lead to one refresh,
        // which the legend table test counts.
        return true;
    }
    void RefreshViewsAndScaling() override { ++refreshes; }

    // Off by default, so a test that wants the cursor message or the box around the plot name has
    // to switch it on.
    bool current = false;
    int scales = 10;
    std::vector<std::string> messages;
    int releases = 0, refreshes = 0;
    // Borrowed from the test, which must keep the image alive while the plot may ask for a client
    // context.
    QImage* view = nullptr;
    std::vector<platform::Rect32> invalidated;
    std::vector<int> edited;
};

// What add_trace needs for one trace. The x limits come from the first and last element of xs, so
// xs must not be empty. With log_y set, y0 and y1 are exponents while ys stays raw: limits 0 and 4
// span 1 to 10000.
struct TraceSpec {
    std::string name;
    std::vector<double> xs, ys;
    double y0, y1;
    bool log_y = false;
};

// A trace over xs, ys with the given y limits; the plot takes it and its
// vectors and makes it current.
CGraphTrace* add_trace(CGraphPlot& plot, const TraceSpec& s, int wave)
{
    // Builds a two-column import, time and the named values, and makes a trace of it. The returned
    // pointer is only borrowed, since the plot takes the trace over. Callers pass a different wave
    // for each trace; the title test relies on 1 and 3 giving different colours.
    graph::ImportedPlot data;
    data.columns = {column("time", s.xs), column(s.name, s.ys)};
    auto* t = new CGraphTrace(data, wave);
    plot.ShareTraceVectors(t);
    plot.AppendTrace(t);
    t->SetLog(1, s.log_y);
    // The limits are set last, so the trace ends up with exactly these values. They are raw x
    // values, so a test that makes x logarithmic has to set them again as exponents.
    t->SetLimits(0, s.xs.front(), s.xs.back());
    t->SetLimits(1, s.y0, s.y1);
    return t;
}

// Two points whose values fill the y limits exactly. Ramps with the same limits share a scale
// whatever their names, and different limits give separate scales, which is how the tests control
// the number of y axes.
TraceSpec ramp(const std::string& name, double y0, double y1)
{
    return {name, {0, 10}, {y0, y1}, y0, y1};
}

std::vector<std::string> texts_drawn(const platform::RecordingDC& dc)
{
    std::vector<std::string> out;
    for (const std::string& line : dc.lines("TextOut")) {
        const auto quote = line.find('"');
        // Takes what lies between the first quote and the last character, which must be the
        // closing quote. For a line ending in "ab" in quotes, size - quote is 4, so 2 characters
        // are kept. Quotes inside the text survive.
        out.push_back(line.substr(quote + 1, line.size() - quote - 2));
    }
    return out;
}

// Compares whole texts, so looking for "0" is not satisfied by "10.0", nor "1.00" by "-1.00".
bool drawn(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---------------------------------------------------------------------------
// Grid fitting

TEST(PlotGridFit, SizesStepsAndGridFlags)
{
    // In the first row 237 drops to 200, the next multiple of 50, giving 200 / 10 = 20 and 20 / 5
    // = 4. With 137 the same rule would give 100 and a minor step of 2 pixels, so the minor grid
    // goes and the size becomes 130, a multiple of 10. The y decades round to 3 * 9 = 27 instead:
    // 7 * 27 = 189.
    struct Case {
        const char* what;
        int available, n, m;
        bool x_axis;
        int size;
        double major, minor;
        bool grid;
    } cases[] = {
        {"x rounded to a multiple of 50", 237, 10, 5, true, 200, 20, 4, true},
        {"x of a log axis also to 50", 237, 2, 9, true, 200, 100, 100.0 / 9, true},
        {"x minor under 3 px: multiple of n", 137, 10, 5, true, 130, 13, 0, true},
        {"x major under 3 px: grid off, full width", 25, 10, 5, true, 25, 2, 0, false},
        {"y rounded to a multiple of n*m", 173, 10, 5, false, 150, 15, 3, true},
        {"y minor at 2 px dropped", 130, 10, 5, false, 130, 13, 0, true},
        {"y log decades", 200, 3, 9, false, 189, 63, 7, true},
        {"y major under 3 px", 12, 10, 5, false, 12, 1, 0, false},
    };
    for (const Case& c : cases) {
        // The fit is a static function of these four values, so it needs neither a plot nor a
        // document.
        const CGraphPlot::GridFit fit = CGraphPlot::FitGridAxis(c.available, c.n, c.m, c.x_axis);
        EXPECT_EQ(fit.size, c.size) << c.what;
        EXPECT_DOUBLE_EQ(fit.major_step, c.major) << c.what;
        EXPECT_DOUBLE_EQ(fit.minor_step, c.minor) << c.what;
        EXPECT_EQ(fit.major_grid, c.grid) << c.what;
    }
}

TEST(PlotGridFit, DrawStoresTheFittedRectangle)
{
    // The plot works through this pointer, so the document is declared first and is destroyed
    // after the plot.
    PlotDrawFakeDocument doc;
    CGraphPlot plot(&doc);
    add_trace(plot, ramp("v(out)", 0, 1), 1);
    platform::RecordingDC dc;
    // The arguments are left, bottom, width and height, and bottom is the lower edge rather than
    // the top. The width 237 is stored as 200, while 25 pixels are too few for a y grid, so the
    // height is kept unrounded and the grid is off.
    plot.Draw(dc, 60, 300, 237, 25, true, false);
    EXPECT_EQ(plot.left, 60);
    EXPECT_EQ(plot.bottom, 300);
    EXPECT_EQ(plot.width, 200);
    EXPECT_DOUBLE_EQ(plot.x_major_step, 20);
    EXPECT_EQ(plot.height, 25);
    EXPECT_FALSE(plot.y_major_grid);
    EXPECT_EQ(plot.reference_trace, plot.GetCurrentTrace());
}

// ---------------------------------------------------------------------------
// Tick labels

TEST(PlotTickLabels, TextsOfAScale)
{
    // In the second row the step is 0.2, so the sixth value is -1.00003 + 5 * 0.2 = -0.00003,
    // which must print as a plain 0 instead of a tiny number. In the last row the bounds are
    // exponents: -1 to 2 in three decades runs from 100m to 100.
    struct Case {
        const char* what;
        double lo, hi;
        int n;
        bool log;
        std::vector<std::string> want;
    } cases[] = {
        {"plain steps",
         0,
         10,
         10,
         false,
         {"0", "1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00", "8.00", "9.00", "10.0"}},
        {"near zero prints 0",
         -1.00003,
         0.99997,
         10,
         false,
         {"-1.00", "-800m", "-600m", "-400m", "-200m", "0", "200m", "400m", "600m", "800m", "1.00"}},
        {"decades", -1, 2, 3, true, {"100m", "1", "10", "100"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGraphPlot::FormatTickLabels(c.lo, c.hi, c.n, c.log, 3), c.want) << c.what;
}

TEST(PlotTickLabels, CollidingLabelsGainDigitsUntilTheyDiffer)
{
    // The step is 0.0001, so with three digits the labels would all read 1.00. The requested
    // digits are therefore a starting point, not a fixed precision.
    const std::vector<std::string> labels = CGraphPlot::FormatTickLabels(1, 1.001, 10, false, 3);
    for (std::size_t i = 1; i + 1 < labels.size(); ++i)
        EXPECT_NE(labels[i], labels[i - 1]) << i;
}

TEST(PlotTickLabels, WhichLabelsAreDrawn)
{
    using V = std::vector<bool>;
    // The result has n + 1 flags, one for each division line including both ends. At a step of 15
    // the odd labels would be 30 pixels apart, which only equals the room, and the sparser set is
    // expected. On a log axis a step of 20 is less than 30 but two steps are 40, so every second
    // decade fits; with three decades that pattern would miss the last label, and the ends are
    // used.
    struct Case {
        const char* what;
        bool log;
        int n;
        double step;
        int room;
        bool no_room_for_two;
        V want;
    } cases[] = {
        {"linear, ample room: odd divisions", false, 10, 50, 30, false, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
        {"linear, less room: 0, 5 and 10", false, 10, 15, 30, false, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"linear, very little: the ends", false, 10, 50, 30, true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"log, ample room: all", true, 4, 50, 30, false, {1, 1, 1, 1, 1}},
        {"log, crowded: the ends", true, 4, 15, 30, false, {1, 0, 0, 0, 1}},
        {"log, between, many decades: even ones", true, 4, 20, 30, false, {1, 0, 1, 0, 1}},
        {"log, between, few decades: the ends", true, 3, 20, 30, false, {1, 0, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGraphPlot::TickLabelsShown(c.log, c.n, c.step, c.room, c.no_room_for_two), c.want) << c.what;
}

// The recording context measures 8 pixels per character: the widest x label
// "10.0" (w = 32, q = 4) needs 36 pixels.
TEST(PlotTickLabels, DrawnLabelsFollowTheRoom)
{
    // Against the 36 pixels needed, a width of 500 puts odd labels 100 pixels apart. At 150 they
    // would be 30 apart, so labels five steps apart, 75 pixels, are used. At 60 even five steps
    // give only 30, which leaves the two ends.
    struct Case {
        const char* what;
        int width;
        std::vector<std::string> want, not_wanted;
    } cases[] = {
        {"ample", 500, {"1.00", "5.00", "9.00"}, {"0", "2.00", "10.0"}},
        {"less", 150, {"0", "5.00", "10.0"}, {"1.00", "3.00"}},
        {"very little", 60, {"0", "10.0"}, {"5.00", "1.00"}},
    };
    for (const Case& c : cases) {
        PlotDrawFakeDocument doc;
        CGraphPlot plot(&doc);
        add_trace(plot, ramp("v(out)", 0, 10), 1);
        plot.GetCurrentTrace()->SetLimits(0, 0, 10);
        platform::RecordingDC dc;
        // Draw is not called, so the width and step that decide the room are set by hand, and they
        // must agree: ten divisions here.
        plot.width = c.width;
        plot.x_major_step = c.width / 10.0;
        plot.DrawAxisLabels(dc, 0, 16);
        const std::vector<std::string> texts = texts_drawn(dc);
        for (const std::string& t : c.want)
            EXPECT_TRUE(drawn(texts, t)) << c.what << ": " << t;
        for (const std::string& t : c.not_wanted)
            EXPECT_FALSE(drawn(texts, t)) << c.what << ": " << t;
    }
}

TEST(PlotTickLabels, LogAxisWithRoomLabelsTwoAndFive)
{
    PlotDrawFakeDocument doc;
    CGraphPlot plot(&doc);
    TraceSpec s{"v(out)", {1, 100}, {1, 100}, 0, 2};
    CGraphTrace* t = add_trace(plot, s, 1);
    // On a log axis the limits are exponents. add_trace left 1 and 100 there, so they are replaced
    // by 0 and 2 for the range 1 to 100.
    t->SetLog(0, true);
    t->SetLimits(0, 0, 2);
    plot.width = 600;
    // Two decades of 300 pixels each. The 2 falls about 90 pixels and the 5 about 210 pixels into
    // a decade, which leaves room for both between the powers of ten.
    plot.x_major_step = 300;
    platform::RecordingDC dc;
    plot.DrawAxisLabels(dc, 0, 16);
    const std::vector<std::string> texts = texts_drawn(dc);
    for (const char* want : {"1", "2", "5", "10", "20", "50", "100"})
        EXPECT_TRUE(drawn(texts, want)) << want;
}

// ---------------------------------------------------------------------------
// Axis titles and the legend table

TEST(PlotAxisTitle, NamesColoursAndUnits)
{
    PlotDrawFakeDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* in = add_trace(plot, ramp("v(in)", 0, 1), 1);
    CGraphTrace* out = add_trace(plot, ramp("v(out)", 0, 1), 2);
    CGraphTrace* twin = add_trace(plot, ramp("v(in)", 0, 1), 3);
    add_trace(plot, ramp("v(other)", 0, 5), 4);
    // The key identifies the y scale. The traces with limits 0 to 1 share it, while v(other) with
    // 0 to 5 has another and must stay out of this title.
    const std::string key = in->GetScaleKey(1);
    plot.SetCurrentTrace(out);

    std::string text;
    std::vector<std::uint32_t> colours;
    std::vector<std::string> names;
    plot.BuildAxisTitle(text, 1, key, true, &colours, &names, false);
    const std::string units = in->GetUnitsText(1, true);
    ASSERT_FALSE(units.empty());
    // The three names are v(in), v(out) and the units. The twin adds none because its name is
    // already there, and the units have no colour, hence two colours.
    EXPECT_EQ(names.size(), 3u) << text;
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_NE(text.find("v(in)"), std::string::npos);
    EXPECT_NE(text.find(", "), std::string::npos);
    EXPECT_EQ(text.find("v(other)"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - units.size()), units);
    EXPECT_EQ(plot.BuildAxisTitle(text, 1, key, false, nullptr, nullptr, false).find(units), std::string::npos);
    const std::size_t in_at = std::find(names.begin(), names.end(), "v(in)") - names.begin();
    // If the name is not found, the index equals names.size(), which is 3 here, so this check also
    // stops the colour lookup below from running past the end.
    ASSERT_LT(in_at, colours.size());
    // The name shown twice takes the colour of the first trace in list order.
    const CGraphTrace* first_in = nullptr;
    for (const CGraphTrace* t : plot.Traces())
        if (!first_in && (t == in || t == twin))
            first_in = t;
    // With equal colours the next check could not tell which of the two traces supplied the
    // colour.
    ASSERT_NE(in->Style().colour, twin->Style().colour);
    EXPECT_EQ(colours[in_at], first_in->Style().colour);

    // Hidden traces drop out; the current one stays even when hidden.
    in->SetVisible(false);
    twin->SetVisible(false);
    out->SetVisible(false);
    // The vectors still hold the previous result, so the exact comparison also shows that each
    // call starts them afresh.
    plot.BuildAxisTitle(text, 1, key, true, &colours, &names, false);
    EXPECT_EQ(names, (std::vector<std::string>{"v(out)", out->GetUnitsText(1, true)}));
    // With the current trace on another scale, nothing is left to name here, and the title is
    // empty instead of showing units alone.
    plot.SetCurrentTrace(plot.FindTraceByName("v(other)"));
    EXPECT_EQ(plot.BuildAxisTitle(text, 1, key, true, &colours, &names, false), "");
}

TEST(PlotAxisTitle, LegendTableAndUserTexts)
{
    PlotDrawFakeDocument doc;
    CGraphPlot plot(&doc);
    add_trace(plot, ramp("v(a)", 0, 1), 1);
    add_trace(plot, ramp("v(b)", 0, 5), 2);
    platform::RecordingDC dc;
    plot.Draw(dc, 200, 400, 400, 300, true, false);

    // x title first, then the y scales from right to left.
    std::vector<int> sequences;
    for (const CGraphPlot::LegendEntry& e : plot.LegendEntries()) {
        sequences.push_back(e.sequence);
        const int cx = (e.rect.left + e.rect.right) / 2, cy = (e.rect.top + e.rect.bottom) / 2;
        EXPECT_EQ(plot.HitTestLegend(cx, cy), e.sequence);
        EXPECT_TRUE(plot.PointInLegend(cx, cy));
    }
    // Sorted because the check concerns which sequence numbers exist, 0 for x and 1 and 2 for the
    // two y scales, and not their position in the table.
    std::sort(sequences.begin(), sequences.end());
    EXPECT_EQ(sequences, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(plot.HitTestLegend(-50, -50), -1);

    // A user text replaces one title; equal to the generated one it is dropped.
    std::size_t y1 = 0;
    // Finds the table index of the first y title. SetLegendUserText takes this index, not the
    // sequence number, and the two need not be equal. The loop relies on sequence 1 being present,
    // as checked above.
    while (plot.LegendEntries()[y1].sequence != 1)
        ++y1;
    const std::string key = plot.LegendEntries()[y1].key;
    plot.SetLegendUserText(y1, "Gain");
    std::string text;
    EXPECT_EQ(plot.BuildAxisTitle(text, 1, key, true, nullptr, nullptr, false), "Gain");
    // The last argument asks for the generated title even when a user text is set.
    EXPECT_NE(plot.BuildAxisTitle(text, 1, key, true, nullptr, nullptr, true), "Gain");
    // The recorder accumulates, so the earlier drawing is cleared before looking for texts of the
    // next one.
    dc.clear();
    plot.Draw(dc, 200, 400, 400, 300, true, false);
    EXPECT_TRUE(drawn(texts_drawn(dc), "Gain"));
    plot.SetLegendUserText(y1, plot.BuildAxisTitle(text, 1, key, true, nullptr, nullptr, true));
    EXPECT_EQ(plot.GetLegendText(1, key), "");

    // A new scale key brings the generated title back and drops the record.
    plot.SetLegendUserText(y1, "Gain");
    // The current trace is v(b), the last one added. Moving its limits from 0..5 to 0..7 gives its
    // scale a new key, so the user text stored under the old key no longer applies.
    plot.GetCurrentTrace()->SetLimits(1, 0, 7);
    dc.clear();
    plot.Draw(dc, 200, 400, 400, 300, true, false);
    EXPECT_FALSE(drawn(texts_drawn(dc), "Gain"));
    for (const CGraphPlot::LegendEntry& e : plot.LegendEntries())
        EXPECT_NE(e.key, key);

    // Editing: (0, 0) is the x title; a miss opens nothing.
    plot.EditAxisLegendAtPoint({0, 0});
    plot.EditAxisLegendAtPoint({-50, -50});
    EXPECT_EQ(doc.edited, (std::vector<int>{0}));
    EXPECT_EQ(doc.refreshes, 1);
}

TEST(PlotAxisTitle, CachedTitleFollowsEveryChange)
{
    PlotDrawFakeDocument doc;
    CGraphPlot plot(&doc);
    CGraphTrace* a = add_trace(plot, ramp("v(a)", 0, 1), 1);
    CGraphTrace* b = add_trace(plot, ramp("v(b)", 0, 1), 2);
    const std::string key = a->GetScaleKey(1);
    // Builds the title anew on each call and serves as the reference for the cached one.
    auto fresh = [&] {
        std::string text;
        return plot.BuildAxisTitle(text, 1, key, true, nullptr, nullptr, false);
    };
    const CGraphPlot::AxisTitle* first = &plot.CachedAxisTitle(1, key, true);
    EXPECT_EQ(first->text, fresh());
    // Compares addresses, not contents: a rebuilt object with equal text would not prove that the
    // title was reused.
    EXPECT_EQ(&plot.CachedAxisTitle(1, key, true), first) << "an unchanged plot reuses its title";

    // The changes are applied in turn and add up. The replacement vector is again called v(c), so
    // that step changes the units and not the name, and the recolouring can show only in the
    // colours, which is why those are compared too.
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"hide a trace", [&] { a->SetVisible(false); }},
        {"rename a vector", [&] { b->GetVector(1)->SetName("v(c)", false); }},
        {"other units",
         [&] {
             graph::ImportedColumn amps = column("v(c)", {0, 1});
             amps.unit_kind = 3;
             graph::CGraphVector other(amps, 1);
             b->GetVector(1)->SwapContents(other);
         }},
        {"recolour",
         [&] {
             graph::TraceStyle s = b->Style();
             s.colour = 0x123456;
             b->SetStyle(s);
         }},
        {"show again", [&] { a->SetVisible(true); }},
    };
    for (const Change& c : changes) {
        c.apply();
        const CGraphPlot::AxisTitle& title = plot.CachedAxisTitle(1, key, true);
        std::string text;
        std::vector<std::uint32_t> colours;
        std::vector<std::string> names;
        plot.BuildAxisTitle(text, 1, key, true, &colours, &names, false);
        EXPECT_EQ(title.text, text) << c.what;
        EXPECT_EQ(title.colours, colours) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Scales, cursors and the plot name

TEST(PlotDraw, ScalesUpToTheMaximum)
{
    // Each trace i has limits 0 to i + 1 and so its own scale. Eleven traces ask for eleven scales
    // but get ten y titles when the maximum is ten, and the twin, sharing the last scale, adds
    // none.
    struct Case {
        int traces, max_scales, want_y_titles;
    } cases[] = {{2, 10, 2}, {11, 10, 10}, {3, 1, 1}};
    for (const Case& c : cases) {
        PlotDrawFakeDocument doc;
        doc.scales = c.max_scales;
        CGraphPlot plot(&doc);
        for (int i = 0; i < c.traces; ++i)
            add_trace(plot, ramp("v(" + std::to_string(i) + ")", 0, i + 1), i + 1);
        add_trace(plot, ramp("v(twin)", 0, c.traces), c.traces + 1); // shares the last scale
        platform::RecordingDC dc;
        // The large left edge leaves space for up to ten y scales to the left of the plot.
        plot.Draw(dc, 900, 500, 400, 300, true, false);
        int y_titles = 0;
        for (const CGraphPlot::LegendEntry& e : plot.LegendEntries())
            y_titles += e.axis == 1;
        EXPECT_EQ(y_titles, c.want_y_titles) << c.traces << " traces, " << c.max_scales;
    }
}

TEST(PlotDraw, CursorsHiddenOnceForAMultivaluedX)
{
    PlotDrawFakeDocument doc;
    doc.current = true;
    CGraphPlot plot(&doc);
    // The x values go 0, 2, 1, 3. The step back from 2 to 1 makes x multivalued, so one x position
    // can belong to several points.
    add_trace(plot, {"v(out)", {0, 2, 1, 3}, {0, 1, 0, 1}, 0, 1}, 1);
    platform::RecordingDC dc;
    plot.Draw(dc, 50, 300, 300, 250, true, true);
    // The second drawing must neither repeat the message nor release the mouse again;
    // cursors_hidden_shown remembers that it was done.
    plot.Draw(dc, 50, 300, 300, 250, true, true);
    EXPECT_EQ(doc.messages,
              (std::vector<std::string>{"Cursors have been hidden because the x axis vector is multivalued."}));
    EXPECT_EQ(doc.releases, 1);
    EXPECT_TRUE(plot.cursors_hidden_shown);

    PlotDrawFakeDocument other;
    other.current = true;
    CGraphPlot sorted(&other);
    add_trace(sorted, ramp("v(out)", 0, 1), 1);
    // Set as if the message had been shown before. Drawing cursors over an increasing x resets it,
    // so a later multivalued x is reported again.
    sorted.cursors_hidden_shown = true;
    sorted.Draw(dc, 50, 300, 300, 250, true, true);
    EXPECT_TRUE(other.messages.empty());
    EXPECT_FALSE(sorted.cursors_hidden_shown);
}

TEST(PlotDraw, PlotNameBoxedOnlyForTheCurrentPlotOnScreen)
{
    struct Case {
        bool current, printing;
        std::size_t rectangles; // the border, and the name box
    } cases[] = {{true, false, 2}, {false, false, 1}, {true, true, 1}};
    for (const Case& c : cases) {
        PlotDrawFakeDocument doc;
        doc.current = c.current;
        CGraphPlot plot(&doc);
        plot.Rename("Plot3");
        add_trace(plot, ramp("v(out)", 0, 1), 1);
        platform::RecordingDC dc(platform::DeviceCaps{}, c.printing);
        // Asks for a background fill, so the count of FillRect tells whether printing suppresses
        // it. The name itself is drawn in each case; only its box depends on the plot being
        // current and on screen.
        plot.paint_background = true;
        plot.Draw(dc, 100, 300, 300, 250, true, false);
        EXPECT_EQ(dc.count("Rectangle"), c.rectangles) << c.current << c.printing;
        EXPECT_EQ(dc.count("FillRect"), c.printing ? 0u : 1u);
        EXPECT_TRUE(drawn(texts_drawn(dc), "Plot3"));
        EXPECT_LT(plot.name_rect.left, plot.name_rect.right);
    }
}

// ---------------------------------------------------------------------------
// Zero line and label widths

TEST(PlotZeroLine, DrawnRedAtZeroAndErasedByInvalidation)
{
    PlotDrawFakeDocument doc;
    CGraphPlot plot(&doc);
    add_trace(plot, ramp("v(out)", -1, 3), 1);
    // The frame runs from x 10 to 110 and from y 10 to 90. With limits -1 to 3, zero lies a
    // quarter of the way up, 20 pixels above the bottom, at y 70.
    plot.left = 10;
    plot.bottom = 90;
    plot.width = 100;
    plot.height = 80;
    QImage view(130, 100, QImage::Format_RGB32);
    view.fill(Qt::white);
    doc.view = &view;
    plot.HighlightZero(true);
    EXPECT_EQ(view.pixelColor(60, 70), QColor(255, 0, 0)); // 90 - 80 / 4
    EXPECT_EQ(view.pixelColor(60, 60), QColor(Qt::white));
    // Switching off paints nothing itself but invalidates the line's strip, 3 pixels beyond it on
    // each side: 10 - 3 to 110 + 3 across and 70 - 3 to 70 + 3 down.
    plot.HighlightZero(false);
    ASSERT_EQ(doc.invalidated.size(), 1u);
    const platform::Rect32 r = doc.invalidated[0];
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.right, 113);
    EXPECT_EQ(r.top, 67);
    EXPECT_EQ(r.bottom, 73);

    // Zero far outside: the line stays just beyond the frame.
    plot.GetCurrentTrace()->SetLimits(1, 5, 6);
    // With limits 5 to 6, zero would fall at 90 + 5 * 80 = 490. A top of 90 instead corresponds to
    // a line held at 93, less the margin of 3.
    plot.HighlightZero(false);
    EXPECT_EQ(doc.invalidated.back().top, 90);
}

TEST(PlotLabelChars, SumOverDistinctScales)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> limits;
        int max_scales;
        int want_scales;
    } cases[] = {
        {"one scale", {{0, 1}}, 10, 1},
        {"shared scale counts once", {{0, 1}, {0, 1}}, 10, 1},
        {"two scales", {{0, 1}, {-1000, 1000}}, 10, 2},
        {"limited by the maximum", {{0, 1}, {-1000, 1000}, {0, 5}}, 2, 2},
    };
    for (const Case& c : cases) {
        PlotDrawFakeDocument doc;
        doc.scales = c.max_scales;
        CGraphPlot plot(&doc);
        std::vector<CGraphTrace*> traces;
        for (std::size_t i = 0; i < c.limits.size(); ++i)
            traces.push_back(add_trace(plot,
                                       ramp("v(" + std::to_string(i) + ")", c.limits[i].first, c.limits[i].second),
                                       static_cast<int>(i) + 1));
        // Nothing is drawn here, so the scale maps read below are built explicitly after the
        // traces have their limits.
        plot.RebuildTraceMaps();
        // Expected: the current trace's scale, then the map's others.
        std::vector<std::string> keys;
        int want = 0;
        // Adds a trace's label width once per distinct key and stops at the expected number of
        // scales. The order matters when the maximum cuts the list: the current trace, with limits
        // 0 to 5 in the last row, takes the first place and only one other scale is counted.
        auto take = [&](const CGraphTrace* t) {
            if (static_cast<int>(keys.size()) >= c.want_scales)
                return;
            const std::string k = t->GetScaleKey(1);
            if (std::find(keys.begin(), keys.end(), k) != keys.end())
                return;
            keys.push_back(k);
            want += t->GetTickLabelWidth(1, 3);
        };
        take(plot.GetCurrentTrace());
        for (const auto& entry : plot.GetScaleMap(1).Entries())
            take(entry.second);
        EXPECT_EQ(static_cast<int>(keys.size()), c.want_scales) << c.what;
        EXPECT_EQ(plot.CountScaleLabelChars(1), want) << c.what;
        // Guards against both sums being zero, which would make the comparison pass without
        // testing anything.
        EXPECT_GT(want, 0) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Offscreen images against stored ones

struct Golden {
    // Also selects the stored image, so renaming an entry detaches it from its reference.
    const char* name;
    int image_width, image_height;
    int grid_style;
    std::vector<TraceSpec> traces;
    bool log_x = false;
    int bar_style = -1; // line style of the last trace, when set
};

QImage render(const Golden& g)
{
    PlotDrawFakeDocument doc;
    doc.current = true;
    CGraphPlot plot(&doc);
    plot.Rename("Plot1");
    plot.grid_style = g.grid_style;
    int wave = 1;
    for (const TraceSpec& s : g.traces) {
        CGraphTrace* t = add_trace(plot, s, wave++);
        if (g.log_x) {
            t->SetLog(0, true);
            // Replaces the raw limits from add_trace by exponents. Frequencies from 10 to 10000
            // give 1 to 4, and the first and last x must be positive.
            t->SetLimits(0, std::log10(s.xs.front()), std::log10(s.xs.back()));
        }
    }
    if (g.bar_style >= 0) {
        // The current trace is the last one added, so only that one gets the bar style; the others
        // keep theirs.
        graph::TraceStyle style = plot.GetCurrentTrace()->Style();
        style.line_style = g.bar_style;
        plot.GetCurrentTrace()->SetStyle(style);
    }
    QImage image(g.image_width, g.image_height, QImage::Format_RGB32);
    image.fill(Qt::white);
    platform::PainterDC dc(image);
    // The font is selected before Draw because label sizes depend on it, and those sizes decide
    // which labels fit and hence the image.
    platform::LogFont font;
    font.height = -11;
    dc.selectFont(font);
    dc.setBkMode(platform::TRANSPARENT);
    const int left = g.image_width / 3;
    // A third of the width is left for y labels and titles. For a 480 by 260 image this gives left
    // 160, bottom 220, width 310 and height 210, so the frame begins 10 pixels below the top
    // before any rounding.
    plot.Draw(dc, left, g.image_height - 40, g.image_width - left - 10, g.image_height - 50, true, false);
    return image;
}

std::vector<Golden> goldens()
{
    std::vector<double> t, wave, freq, gain, bars_x, bars_y;
    for (int i = 0; i <= 200; ++i) {
        t.push_back(i * 1e-5);
        wave.push_back(std::sin(i * 0.1) * std::exp(-i * 0.01));
    }
    for (int i = 0; i <= 30; ++i) {
        // Ten points per decade from 10 to 10000. The gain is flat near 1000, falls to about 707
        // at 1000 and to about 100 at the end, which the exponent limits 0 to 4 enclose.
        const double f = std::pow(10.0, 1 + i * 0.1);
        freq.push_back(f);
        gain.push_back(1000 / std::sqrt(1 + (f / 1000) * (f / 1000)));
    }
    for (int i = 1; i <= 9; ++i) {
        bars_x.push_back(i);
        // The heights cycle through about 5, 25, 126 and 1. The value 1 has logarithm 0, the lower
        // limit, so the fourth and eighth bars cover the case of a bar ending on the axis floor.
        bars_y.push_back(std::pow(10.0, (i % 4) * 0.7));
    }
    const TraceSpec sine{"v(out)", t, wave, -1, 1};
    const TraceSpec gain_db{"v(gain)", freq, gain, 0, 4, true};
    const TraceSpec bars{"v(bars)", bars_x, bars_y, 0, 3, true};
    std::vector<double> ramp_y(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        ramp_y[i] = i * 0.02;
    // The values reach 4 under limits 0 to 5, which differ from the -1 to 1 of the sine, so the
    // last image gets two y scales.
    const TraceSpec second{"v(ramp)", t, ramp_y, 0, 5};
    return {
        {"plot_linear_labels_odd", 480, 260, 1, {sine}},
        {"plot_linear_labels_ends_and_middle", 300, 200, 2, {sine}},
        {"plot_linear_labels_ends_only", 120, 200, 3, {sine}},
        {"plot_log_axes", 420, 260, 2, {gain_db}, true},
        {"plot_bars_log_y", 360, 240, 1, {bars}, false, 10},
        {"plot_two_y_scales", 520, 280, 1, {sine, second}},
    };
}

TEST(PlotGolden, ImagesMatchTheStoredOnes)
{
    for (const Golden& g : goldens())
        graph_test::expect_golden(render(g), g.name, 12);
}

} // namespace
