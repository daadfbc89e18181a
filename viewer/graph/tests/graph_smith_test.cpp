/*
 * Tests Smith chart traces and plots from value mapping up to a whole rendered image. Complex
 * values go into a graph vector, a trace maps them through a chart of a given centre and radius,
 * and the drawing calls are either recorded as text and parsed back or painted into a QImage and
 * compared. Fixture exercises a lone trace with a fixed chart, while Chart puts traces into a
 * plot, whose Draw works out range, centre and radius that later pixel-based calls depend on.
 * Several drawing tests rebuild the line point by point as a reference for the reduced one. The
 * archive tests build byte streams by hand, read them, write them back, and then cut or corrupt
 * them.
 */
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_trace_draw.h"
#include "viewer/graph/tests/archive_bytes.h"
#include "viewer/graph/tests/golden_image.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include "platform/device_context.h"
#include "platform/recording_dc.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using graph::CGraphTrace;
using graph::CGraphVector;
using graph::CSmithPlot;
using graph::CSmithTrace;
using graph::SmithChart;
using graph::TraceDrawContext;
using platform::Point32;
using cplx = std::complex<double>;

namespace {

using graph_test::Bytes;
using B = graph_test::ArchiveBytes;

// A complex graph vector of the values (the caller or a plot owns it).
CGraphVector* complex_vector(const std::vector<cplx>& values, const char* name = "s11")
{
    // The column is marked complex, so its values come from complex_values. ComputeLimits runs
    // before the vector is handed out because the traces answer GetDataMin and GetDataMax from it.
    // The result is a bare pointer: Fixture puts it in a unique_ptr, while the plot tests pass it
    // straight into a trace.
    graph::ImportedColumn c;
    c.name = name;
    c.complex = true;
    c.complex_values = values;
    auto* v = new CGraphVector(c, 0);
    v->ComputeLimits();
    return v;
}

// A trace that owns its vector, mapped through a chart of radius 50 about
// (100, 100) unless told otherwise.
struct Fixture {
    // Must stay declared before the trace. Members are built in this order, and the trace's
    // constructor takes vector.get(); on destruction the trace goes first, so it does not outlive
    // the vector it points to.
    std::unique_ptr<CGraphVector> vector;
    CSmithTrace trace;

    // The 3 is the trace's wave number. With the default chart a value (re, im) lands on pixel
    // (100 + 50 re, 100 - 50 im), which is the arithmetic behind most pixel numbers expected
    // below.
    explicit Fixture(const std::vector<cplx>& values, SmithChart chart = SmithChart::Around(100, 100, 50))
        : vector(complex_vector(values)), trace(vector.get(), 3)
    {
        trace.SetOwnChart(chart);
    }
};

// With the tag switched off, the recorded or painted output holds the curve and its markers
// without the tag's own shapes and text.
TraceDrawContext no_tags()
{
    TraceDrawContext c;
    c.show_tags = false;
    return c;
}

// Turns each recorded Polyline call back into its points, one inner vector for each call and in
// drawing order, so a line broken into runs shows up as several entries.
std::vector<std::vector<Point32>> polylines(const platform::RecordingDC& dc)
{
    std::vector<std::vector<Point32>> out;
    for (const std::string& line : dc.lines("Polyline")) {
        // Skips the eight letters of "Polyline"; what remains is a plain list of x y pairs, and
        // the read loop ends when no further pair can be read.
        std::istringstream in(line.substr(8));
        std::vector<Point32> pts;
        Point32 p;
        while (in >> p.x >> p.y)
            pts.push_back(p);
        out.push_back(pts);
    }
    return out;
}

// The quoted texts of the DrawText lines.
std::vector<std::string> drawn_texts(const platform::RecordingDC& dc)
{
    std::vector<std::string> out;
    for (const std::string& line : dc.lines("DrawText")) {
        const auto open = line.find('"');
        // Cuts from the first quote to the last one in the line, so a quote inside the text itself
        // would be kept.
        out.push_back(line.substr(open + 1, line.rfind('"') - open - 1));
    }
    return out;
}

// A circle of n points of radius r about 0, turning several times.
std::vector<cplx> spiral(int n, double r, double turns)
{
    // The radius shrinks evenly from r at the first point to nearly r / 2 at the last, so the
    // turns lie side by side instead of on top of each other. With r = 1 and 3 turns, each turn
    // ends about 0.17 further in, which is some 8 pixels on a chart of radius 50.
    std::vector<cplx> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * turns * i / n;
        const double rr = r * (1 - 0.5 * i / n);
        out.emplace_back(rr * std::cos(t), rr * std::sin(t));
    }
    return out;
}

// n points wandering along the real axis from -0.5 to 0.5, each up to
// `spread` off in both parts (seeded, so the same every run).
std::vector<cplx> jitter(int n, double spread)
{
    // The fixed seed matters: the tests put numeric bounds on the drawn result, which would vary
    // with a seed taken at run time.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> off(-spread, spread);
    std::vector<cplx> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(-0.5 + static_cast<double>(i) / n + off(random), off(random));
    return out;
}

// ---------------------------------------------------------------------------
// Chart mapping

TEST(SmithMapping, ValuesMapToRoundedPixelsAboutTheCentre)
{
    Fixture f(std::vector<cplx>{{0, 0}});
    // The offset from the centre is rounded first and then added. For 0.01 the offset is 0.5
    // pixel, which becomes 1, giving 101 across and 99 down; rounding the finished coordinate 99.5
    // away from zero would give 100 instead. Upward in value is downward in pixels, so the
    // imaginary part is subtracted.
    struct Case {
        double re, im;
        int px, py;
    } cases[] = {
        {0, 0, 100, 100},        {1, 0, 150, 100},
        {-1, 0, 50, 100},        {0, 1, 100, 50},
        {0, -1, 100, 150},       {0.5, -0.5, 125, 125},
        {0.01, 0.01, 101, 99},                                      // halves away from zero
        {-0.01, -0.01, 99, 101}, {1e300, -1e300, 1 << 27, 1 << 27}, // kept far inside the int range
    };
    for (const Case& c : cases) {
        int px = 0, py = 0;
        f.trace.ValueToPoint(c.re, c.im, px, py);
        EXPECT_EQ(px, c.px) << c.re;
        EXPECT_EQ(py, c.py) << c.im;
        // The single-axis form must agree with the pair form: axis 0 takes the real part to x,
        // axis 1 the imaginary part to y.
        EXPECT_EQ(f.trace.ValueToPixel(0, c.re), c.px);
        EXPECT_EQ(f.trace.ValueToPixel(1, c.im), c.py);
    }
}

TEST(SmithMapping, PixelsMapBackToValues)
{
    Fixture f(std::vector<cplx>{{0, 0}});
    // The inverse is (px - 100) / 50 and (100 - py) / 50: pixel (75, 25) gives -0.5 and 1.5.
    // Pixels above the unit circle still map to values, so the result is not limited to magnitude
    // 1.
    struct Case {
        int px, py;
        double re, im;
    } cases[] = {{100, 100, 0, 0}, {150, 100, 1, 0}, {75, 25, -0.5, 1.5}, {101, 99, 0.02, 0.02}};
    for (const Case& c : cases) {
        // Starting from 7, a value none of the cases expects, shows up a call that leaves its
        // outputs untouched.
        double re = 7, im = 7;
        f.trace.PointToValue(c.px, c.py, re, im);
        EXPECT_DOUBLE_EQ(re, c.re);
        EXPECT_DOUBLE_EQ(im, c.im);
        EXPECT_DOUBLE_EQ(f.trace.PixelToValue(0, c.px), c.re);
        EXPECT_DOUBLE_EQ(f.trace.PixelToValue(1, c.py), c.im);
    }
}

TEST(SmithMapping, TheUnitCircleLiesAtTheRadiusAndAZeroSizeChartStaysFinite)
{
    Fixture f(std::vector<cplx>{{0, 0}});
    // Sixteen points an eighth of pi apart. Rounding moves each coordinate by at most half a
    // pixel, hence the distance by at most about 0.71, which the tolerance of 1 covers.
    for (int k = 0; k < 16; ++k) {
        const double t = k * std::numbers::pi / 8;
        int px = 0, py = 0;
        f.trace.ValueToPoint(std::cos(t), std::sin(t), px, py);
        EXPECT_NEAR(std::hypot(px - 100, py - 100), 50, 1.0) << k;
    }
    // With radius 0 the inverse mapping would divide by zero. It answers 0 for both parts instead,
    // the forward mapping puts any value on the centre (30, 40), and a click one pixel away does
    // not hit.
    Fixture empty(std::vector<cplx>{{0.5, 0.5}}, SmithChart::Around(30, 40, 0));
    double re = 7, im = 7;
    empty.trace.PointToValue(31, 39, re, im);
    EXPECT_EQ(re, 0);
    EXPECT_EQ(im, 0);
    EXPECT_EQ(empty.trace.ValueToPixel(0, 0.5), 30);
    EXPECT_FALSE(empty.trace.HitTest(31, 39));
}

// ---------------------------------------------------------------------------
// The trace's answers

TEST(SmithTrace, AnswersForItsOneComplexVector)
{
    Fixture f(std::vector<cplx>{{0.1, -0.4}, {0.3, -0.2}, {-0.2, -0.9}});
    const CSmithTrace& t = f.trace;
    // Indexes outside the data, 3 and -1 for three points, read as 0 instead of failing. Axis 2
    // answers with the real part, as axis 0 does.
    struct Case {
        int axis, index;
        double value;
    } values[] = {{0, 0, 0.1}, {1, 0, -0.4}, {0, 2, -0.2}, {1, 2, -0.9}, {0, 3, 0}, {1, -1, 0}, {2, 1, 0.3}};
    for (const Case& c : values)
        EXPECT_DOUBLE_EQ(t.GetValue(c.axis, c.index, true), c.value) << c.axis << " " << c.index;
    // Both parts come from the same vector, so the limits are taken per part: the real parts run
    // from -0.2 to 0.3, the imaginary parts from -0.9 to -0.2. A maximum search that started from
    // 0 would get the last of these wrong.
    EXPECT_DOUBLE_EQ(t.GetDataMin(0, true), -0.2);
    EXPECT_DOUBLE_EQ(t.GetDataMax(0, true), 0.3);
    EXPECT_DOUBLE_EQ(t.GetDataMin(1, true), -0.9);
    EXPECT_DOUBLE_EQ(t.GetDataMax(1, true), -0.2); // all negative: a negative maximum
    // The axis number does not choose between vectors here; even 7 returns the one complex vector.
    EXPECT_EQ(t.GetVector(1), f.vector.get());
    EXPECT_EQ(t.GetVector(7), f.vector.get());
    EXPECT_EQ(t.GetDvec(0), nullptr);
    EXPECT_EQ(t.GetLength(1), 3);
    EXPECT_EQ(t.GetVectorName(1), "s11");
    EXPECT_FALSE(t.IsLog(0) || t.IsLog(1));
    EXPECT_TRUE(t.IsNonPositive(0));
    EXPECT_FALSE(t.IsMonotonic(0));
    EXPECT_EQ(t.GetMajorDivisions(1), 1);
    EXPECT_EQ(t.GetScaleKey(1), t.GetScaleKey(0));
    // Unless placed elsewhere, the tag belongs to the last data point, here (-0.2, -0.9).
    EXPECT_DOUBLE_EQ(t.TagX(), -0.2);
    EXPECT_DOUBLE_EQ(t.TagY(), -0.9);
    // CursorPositions is not a const method, so the const reference has to be cast for this one
    // call.
    EXPECT_EQ(const_cast<CSmithTrace&>(t).CursorPositions(), (std::vector<double>{0, 0}));
    // The limits of a new trace are the whole chart plus a margin of 0.15 around the unit circle,
    // and do not depend on its data.
    for (int axis = 0; axis < CGraphTrace::kAxes; ++axis) {
        EXPECT_DOUBLE_EQ(t.AxisMinimum(axis), -1.15) << axis;
        EXPECT_DOUBLE_EQ(t.AxisMaximum(axis), 1.15) << axis;
    }
}

TEST(SmithTrace, ValueAtInterpolatesTheImaginaryPartsFromTheEnd)
{
    // The real parts go forward and back, so one x can lie in several segments and the search
    // order decides. At x = 1.5 the segment (1, 2)-(2, 0) would give 1, but the search starts at
    // the end and meets (2, 0)-(1, -4) first, which gives -2. Outside the real data the answer is
    // DBL_MAX.
    Fixture f(std::vector<cplx>{{0, 0}, {1, 2}, {2, 0}, {1, -4}, {1, 6}});
    struct Case {
        double x, y;
    } cases[] = {
        {0.5, 1},  // only the first pair brackets it
        {1.5, -2}, // the pair (2, 0)-(1, -4) nearest the end
        {1, 6},    // equal real parts: the later point
        {-0.1, DBL_MAX}, {2.1, DBL_MAX},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(f.trace.ValueAt(c.x, false), c.y) << c.x;
    // With the second argument true, the x passed in comes straight back, even for 9, which lies
    // outside the data.
    EXPECT_DOUBLE_EQ(f.trace.ValueAt(9, true), 9);
}

TEST(SmithTrace, CopiesKeepBothAxesAndTheirKind)
{
    Fixture f(std::vector<cplx>{{0.2, 0.1}, {0.4, -0.3}});
    f.trace.SetLimits(0, -0.5, 0.5);
    f.trace.SetLimits(1, -0.25, 0.75);
    // A shallow copy shares the vector of the original; a deep copy gets its own. Both must still
    // be a CSmithTrace and not the base class, and must carry the limits of both axes, which
    // differ here so that swapped axes would show.
    for (bool deep : {false, true}) {
        std::unique_ptr<CGraphTrace> copy(f.trace.Duplicate(deep));
        auto* smith = dynamic_cast<CSmithTrace*>(copy.get());
        ASSERT_NE(smith, nullptr);
        EXPECT_DOUBLE_EQ(smith->AxisMinimum(1), -0.25) << deep;
        EXPECT_DOUBLE_EQ(smith->AxisMaximum(1), 0.75) << deep;
        EXPECT_DOUBLE_EQ(smith->AxisMaximum(0), 0.5) << deep;
        EXPECT_EQ(smith->GetVector(0) == f.vector.get(), !deep);
        EXPECT_EQ(smith->GetValue(1, 1, true), -0.3);
        // The trace does not free its vector, so the separate one made by the deep copy has to be
        // deleted here; in the shallow case it still belongs to the fixture.
        if (deep)
            delete smith->GetVector(0);
    }
    f.trace.TakeUndoCopy(0);
    ASSERT_NE(dynamic_cast<CSmithTrace*>(f.trace.UndoCopy()), nullptr);
    const CGraphTrace* first = f.trace.UndoCopy();
    // Taking an undo copy while one is already held keeps the first, so undo goes back to the
    // earlier state.
    f.trace.TakeUndoCopy(0);
    EXPECT_EQ(f.trace.UndoCopy(), first);
}

// ---------------------------------------------------------------------------
// Hit tests

TEST(SmithHitTest, ClicksNearTheCurveHitAndHiddenTracesNever)
{
    // A horizontal segment from (50, 100) to (150, 100).
    Fixture f(std::vector<cplx>{{-1, 0}, {1, 0}});
    // The tolerance is two pixels up or down: y of 98 and 102 hit, 103 misses, and so does 97 at x
    // = 60. To the side there is none, because the curve's height is looked up by real value and
    // (151, 100) already means 1.02, past the last point.
    struct Case {
        int px, py;
        bool hit;
    } cases[] = {{100, 100, true}, {100, 102, true},  {100, 98, true}, {100, 103, false}, {60, 97, false},
                 {149, 101, true}, {151, 100, false}, {40, 100, false}}; // beyond the real data: a miss
    for (const Case& c : cases)
        EXPECT_EQ(f.trace.HitTest(c.px, c.py), c.hit) << c.px << "," << c.py;
    // The same pixel hit in the first case above, so the miss comes from visibility alone.
    f.trace.SetVisible(false);
    EXPECT_FALSE(f.trace.HitTest(100, 100));
}

// ---------------------------------------------------------------------------
// Drawing a trace

TEST(SmithTraceDraw, JitteringDataDrawEachShortSegmentOnce)
{
    // 10^5 points over a band of about 52 by 3 pixels, no two following ones
    // more than two pixels apart.
    Fixture f(jitter(100000, 0.018));
    // The style lists colour, line style, width code and the flag that adds a line to markers,
    // then one more flag.
    f.trace.SetStyle({0x000000FF, 0, 0, false, false});
    platform::RecordingDC dc;
    // The four numbers are left edge, bottom edge, width and height, so this is the rectangle from
    // (0, 0) to (200, 200). The chart set by the fixture is used as it stands.
    f.trace.Draw(dc, no_tags(), 0, 200, 200, 200);
    // A polyline of k points has k - 1 segments. Without dropping repeated ones the total could
    // approach 99999; the bound below works out at 1872. The lower bound catches a reduction that
    // throws the curve away.
    std::size_t segments = 0;
    for (const auto& line : polylines(dc))
        segments += line.size() - 1;
    // Twelve neighbours within two pixels for each pixel of the band.
    EXPECT_LT(segments, 12u * 52u * 3u);
    EXPECT_GT(segments, 100u);
}

TEST(SmithTraceDraw, LongDataDrawAtTheCostOfItsPixels)
{
    Fixture f(spiral(200000, 1, 3));
    f.trace.SetStyle({0x000000FF, 0, 0, false, false});
    platform::RecordingDC dc;
    f.trace.Draw(dc, no_tags(), 0, 200, 200, 200);
    const auto lines = polylines(dc);
    // A single Polyline call is required: leaving out points must not break the curve into pieces.
    ASSERT_EQ(lines.size(), 1u);
    // Three turns of a circle at most 100 pixels across.
    EXPECT_LT(lines[0].size(), 3u * 700u);
    EXPECT_GT(lines[0].size(), 100u);
    // Two equal points in a row would add a segment of no length, so neighbours in the reduced
    // line must differ in at least one coordinate.
    for (std::size_t k = 1; k < lines[0].size(); ++k)
        EXPECT_FALSE(lines[0][k].x == lines[0][k - 1].x && lines[0][k].y == lines[0][k - 1].y) << k;
}

QImage blank(int w, int h)
{
    // The memory of a new QImage is not initialised, so the fill is needed before two images can
    // be compared.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(SmithTraceDraw, TheReducedLineDrawsTheImageOfEveryPoint)
{
    // Each case strains the reduction differently. A dash pattern advances along the path, so the
    // dashed spiral would show a change in path length. The straight runs put five points on one
    // diagonal and three on one vertical. The noise case has 700 turns in 3000 points, a little
    // over four points a turn, so its chords cut across the circle.
    struct Case {
        const char* name;
        std::vector<cplx> values;
        graph::TraceStyle style;
    } cases[] = {
        {"dense spiral", spiral(50000, 1, 4), {0x00C00000, 0, 1, false, false}},
        {"dashed spiral", spiral(20000, 0.9, 2), {0x00C00000, 1, 0, false, false}},
        {"straight runs",
         {{-1, -1}, {-0.5, -0.5}, {0, 0}, {0.5, 0.5}, {1, 1}, {1, 0.5}, {1, 0}},
         {0x00008000, 0, 2, false, false}},
        {"noise", spiral(3000, 1, 700), {0x00000080, 0, 0, false, false}},
        {"jitter", jitter(30000, 0.03), {0x00000080, 0, 0, false, false}},
        {"wide jitter", jitter(30000, 0.03), {0x00000080, 0, 2, false, false}},
    };
    for (const Case& c : cases) {
        Fixture f(c.values);
        f.trace.SetStyle(c.style);
        // Both images start out equal and have the same size, so a difference can come from the
        // curve alone.
        QImage reduced = blank(210, 210), every = blank(210, 210);
        {
            // The inner block ends the device context before its image is read for the comparison.
            platform::PainterDC dc(reduced);
            f.trace.Draw(dc, no_tags(), 0, 200, 200, 200);
        }
        {
            platform::PainterDC dc(every);
            std::vector<Point32> all;
            // The reference maps through the same trace, so the two images share their rounding
            // and differ just in which points reach the device.
            for (const cplx& v : c.values) {
                Point32 p;
                f.trace.ValueToPoint(v.real(), v.imag(), p.x, p.y);
                all.push_back(p);
            }
            // Pen, width and context are the ones the trace would use, which keeps dashes and
            // thickness equal on both sides.
            dc.selectPen(graph::TraceLinePen(dc, no_tags(), c.style, graph::DevicePenWidth(dc, c.style.width)));
            dc.polyline(all.data(), all.size());
        }
        EXPECT_LE(graph_test::pixel_difference(reduced, every), 4) << c.name;
    }
}

// Long data are mapped in parts at once; the line must be the one that
// adding every mapped point in order gives, across the joins of the parts.
TEST(SmithTraceDraw, LongDataMappedInPartsKeepTheLineOfEveryPoint)
{
    // A smooth spiral, one a pixel off, and points scattered far apart
    // (every one of them kept).
    const struct {
        // On radius 50, noise of 0.02 is up to one pixel each way. Radius 0 makes the spiral
        // 1300000 zeros, to which noise of 0.7 adds up to 35 pixels each way, so consecutive
        // points are usually far apart.
        double radius, noise;
    } cases[] = {{1, 0}, {1, 0.02}, {0, 0.7}};
    for (const auto [radius, noise] : cases) {
        std::vector<cplx> values = spiral(1300000, radius, 30);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> off(-noise, noise);
        for (cplx& v : values)
            v += cplx(off(random), off(random));
        Fixture f(values);
        f.trace.SetStyle({0x000000FF, 0, 0, false, false});
        platform::RecordingDC dc;
        f.trace.Draw(dc, no_tags(), 0, 200, 200, 200);

        // The reference has to use the same box as the Draw call above, the rectangle from (0, 0)
        // to (200, 200), since the box takes part in deciding how the line is split into runs.
        graph::SmithPolyline every(true, platform::Rect32{0, 0, 200, 200});
        for (std::size_t i = 0; i < values.size(); ++i) {
            Point32 p;
            f.trace.ValueToPoint(values[i].real(), values[i].imag(), p.x, p.y);
            every.Add(p, static_cast<int>(i));
        }
        std::vector<std::vector<Point32>> expected;
        // Runs holds lengths, not positions, so the start of each run is the sum of those before
        // it. With runs of 3, 1 and 4 points, the polylines are points 0 to 2 and 4 to 7; the
        // single point in between draws no line, but still has to be counted.
        std::size_t first = 0;
        for (const std::size_t run : every.Runs()) {
            if (run >= 2)
                expected.emplace_back(every.Points().begin() + static_cast<std::ptrdiff_t>(first),
                                      every.Points().begin() + static_cast<std::ptrdiff_t>(first + run));
            first += run;
        }
        // Guards the comparison that follows: two empty lists would be equal and prove nothing.
        ASSERT_GT(expected.size(), 0u);
        EXPECT_EQ(polylines(dc), expected) << "noise " << noise;
    }
}

// However many parts long data are reduced in, the joined line is the one
// that adding every mapped point in order gives: the same points, indexes
// and runs, across the seams between the parts (a part of one point, a seam
// inside a run of equal pixels, a seam on a repeated segment).
TEST(SmithTraceDraw, LinesReducedInAnyNumberOfPartsMatchTheLineOfEveryPoint)
{
    const SmithChart chart = SmithChart::Around(100, 100, 50);
    // The spiral of radius 0 merely supplies 400 entries, which the loop below overwrites. Offsets
    // up to 2.5 are 125 pixels on this chart, so points range from -25 to 225 and some fall
    // outside the box.
    std::vector<cplx> scattered = spiral(400, 0, 1);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> off(-2.5, 2.5);
    for (cplx& v : scattered)
        v = cplx(off(random), off(random));
    // The 300 equal values all land on pixel (115, 110), so any seam falls inside a run of equal
    // pixels. The spiral of radius 1.4 starts 70 pixels from the centre while its box reaches 60,
    // and it ends near 35, so it leaves and re-enters the box. The last case passes a rectangle of
    // zeros.
    const struct {
        const char* name;
        std::vector<cplx> values;
        platform::Rect32 box;
    } cases[] = {
        {"smooth", spiral(20000, 1, 5), {0, 0, 200, 200}},
        {"a pixel off", jitter(20000, 0.02), {0, 0, 200, 200}},
        {"standing still", std::vector<cplx>(300, cplx(0.3, -0.2)), {0, 0, 200, 200}},
        {"partly outside the box", spiral(5000, 1.4, 3), {40, 40, 160, 160}},
        {"scattered, some off the chart", scattered, {0, 0, 200, 200}},
        {"no box", jitter(5000, 0.02), {}},
    };
    // This trace has no vector; it serves just to map values through the chart, exactly as the
    // drawing tests do.
    CSmithTrace trace;
    trace.SetOwnChart(chart);
    for (const auto& c : cases) {
        graph::SmithPolyline every(true, c.box);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            Point32 p;
            trace.ValueToPoint(c.values[i].real(), c.values[i].imag(), p.x, p.y);
            every.Add(p, static_cast<int>(i));
        }
        const int n = static_cast<int>(c.values.size());
        // One work object is reused for all part counts of a case, so results left by an earlier
        // count, for instance 61 parts before 1, must not leak into the next line.
        graph::SmithLineWork work;
        // The short data also in parts of one point each (and more parts
        // asked for than there are points).
        for (const int parts : {1, 2, 3, 8, 61, n <= 400 ? n : 1, n <= 400 ? n + 5 : 2}) {
            // For the case of 300 points the last two counts are 300 and 305; cases longer than
            // 400 points repeat 1 and 2 instead. Points, original indexes and run lengths are
            // compared separately, because equal points could still carry the wrong index or be
            // split in the wrong place.
            graph::SmithLineInParts(chart, c.values.data(), n, c.box, parts, work);
            EXPECT_EQ(work.line.Points(), every.Points()) << c.name << ", " << parts << " parts";
            EXPECT_EQ(work.line.Indexes(), every.Indexes()) << c.name << ", " << parts << " parts";
            EXPECT_EQ(work.line.Runs(), every.Runs()) << c.name << ", " << parts << " parts";
        }
    }
    // No points: no line, whatever was worked out before.
    graph::SmithLineWork work;
    const std::vector<cplx> some = spiral(100, 1, 1);
    graph::SmithLineInParts(chart, some.data(), 100, {0, 0, 200, 200}, 4, work);
    // The count of 0 goes with a null pointer, so the data must not be touched, and the line left
    // by the call before has to be cleared.
    graph::SmithLineInParts(chart, nullptr, 0, {0, 0, 200, 200}, 4, work);
    EXPECT_TRUE(work.line.Points().empty());
    EXPECT_TRUE(work.line.Runs().empty());
}

// The chart's line against Qt's own stroke of every point (not through the
// device context, whose short wide segments take a shortcut of their own).
TEST(SmithTraceDraw, WideLinesDrawWhatTheStrokeOfEveryPointDraws)
{
    struct Case {
        const char* name;
        std::vector<cplx> values;
        int width_code;
    } cases[] = {
        {"dense spiral", spiral(50000, 1, 4), 1},
        {"noise", spiral(3000, 1, 700), 1},
        {"jitter", jitter(30000, 0.03), 2},
        {"wide jitter", jitter(30000, 0.05), 1},
    };
    for (const Case& c : cases) {
        Fixture f(c.values);
        f.trace.SetStyle({0x00000080, 0, c.width_code, false, false});
        QImage reduced = blank(210, 210), every = blank(210, 210);
        // Kept outside the block because the width depends on the device context, which is gone by
        // the time the reference is stroked.
        int pen_width = 0;
        {
            platform::PainterDC dc(reduced);
            f.trace.Draw(dc, no_tags(), 0, 200, 200, 200);
            pen_width = graph::DevicePenWidth(dc, c.width_code);
        }
        // The comparison is meant for wide pens, so a width code that came out as one pixel would
        // make the case pointless.
        ASSERT_GE(pen_width, 2) << c.name;
        {
            QPainter p(&every);
            // The low byte of a style colour is red, so 0x00000080 corresponds to QColor(0x80, 0,
            // 0). Round caps let the separately drawn segments below meet without gaps at the
            // corners, as round joins do within one path.
            p.setPen(QPen(QColor(0x80, 0, 0), pen_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPolygon all;
            for (const cplx& v : c.values) {
                Point32 pt;
                f.trace.ValueToPoint(v.real(), v.imag(), pt.x, pt.y);
                all << QPoint(pt.x, pt.y);
            }
            for (qsizetype k = 1; k < all.size(); ++k)
                p.drawLine(all[k - 1], all[k]);
        }
        EXPECT_LE(graph_test::pixel_difference(reduced, every), 4) << c.name;
    }
}

TEST(SmithTraceDraw, StylesChooseLinesOrMarkers)
{
    // Style 7 draws markers and adds the line when asked to, or when a range is passed as for a
    // sample; the other styles tested draw one line and no markers.
    struct Case {
        int line_style;
        bool add_line;
        bool samples;
        std::size_t polylines;
        std::size_t markers; // diamonds drawn as polygons
    } cases[] = {
        {0, false, false, 1, 0}, {3, false, false, 1, 0},  {7, false, false, 0, 3},
        {7, true, false, 1, 3},  {12, false, false, 1, 0}, // a bar style draws a line on a chart
        {7, false, true, 1, 3},                            // samples always draw the line
    };
    for (const Case& c : cases) {
        // The second and third points share pixel (125, 75). They get one marker between them,
        // which is why four values give three polygons.
        Fixture f(std::vector<cplx>{{0, 0}, {0.5, 0.5}, {0.5, 0.5}, {-0.5, 0.2}});
        f.trace.SetStyle({0x00FF0000, c.line_style, 0, c.add_line, false});
        platform::RecordingDC dc;
        if (c.samples)
            f.trace.Draw(dc, no_tags(), 0, 100, 100, 100, -1, 1, -1, 1);
        else
            f.trace.Draw(dc, no_tags(), 0, 200, 200, 200);
        EXPECT_EQ(dc.lines("Polyline").size(), c.polylines) << c.line_style << " " << c.add_line;
        EXPECT_EQ(dc.lines("Polygon").size(), c.markers) << c.line_style << " " << c.add_line;
    }
}

TEST(SmithTraceDraw, SamplesFitATemporaryChartToTheirRectangle)
{
    // The scale is the smaller of 40 / 2 and 20 / 2, and the chart is placed against the left and
    // bottom edges, not centred. So -1 lands on x = 0 and 1 on x = 20, leaving the right half
    // empty.
    Fixture f(std::vector<cplx>{{-1, 0}, {1, 0}});
    f.trace.SetStyle({0, 0, 0, false, false});
    platform::RecordingDC dc;
    // 40 by 20 pixels over -1..1 by -1..1: 10 pixels a unit, centre (10, 110).
    f.trace.Draw(dc, no_tags(), 0, 120, 40, 20, -1, 1, -1, 1);
    const auto lines = polylines(dc);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::vector<Point32>{{0, 110}, {20, 110}}));
    // The trace's own chart is back afterwards.
    EXPECT_EQ(f.trace.ValueToPixel(0, 1), 150);
}

TEST(SmithTraceDraw, OnlyThePointsTheBufferHoldsAreRead)
{
    Fixture f(std::vector<cplx>{{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}});
    f.trace.SetStyle({0, 0, 0, false, false});
    // The shared buffer shrinks under the vector, whose length stays.
    f.vector->complex_data()->resize(2);
    platform::RecordingDC dc;
    f.trace.Draw(dc, no_tags(), 0, 200, 200, 200);
    const auto lines = polylines(dc);
    ASSERT_EQ(lines.size(), 1u);
    // Two points, although the vector still reports four: drawing must go by the size of the
    // shared buffer, since reading up to the stored length would run past its end.
    EXPECT_EQ(lines[0], (std::vector<Point32>{{100, 100}, {125, 100}}));
}

TEST(SmithTraceDraw, TheTagIsDrawnAtItsMappedPoint)
{
    Fixture f(std::vector<cplx>{{0, 0}, {0.5, -0.5}});
    platform::RecordingDC dc;
    f.trace.Draw(dc, TraceDrawContext{}, 0, 200, 200, 200);
    EXPECT_DOUBLE_EQ(f.trace.drawn_tag_x, 0.5);
    EXPECT_DOUBLE_EQ(f.trace.drawn_tag_y, -0.5);
    // The tag sits on the last point, (0.5, -0.5), which maps to (125, 125). Its circle is 12
    // pixels across, starts at the point's x and is centred on its y: 125 to 137 across, 119 to
    // 131 down. It is taken from the back of the list as the last ellipse drawn.
    const auto ellipses = dc.lines("Ellipse");
    ASSERT_FALSE(ellipses.empty());
    EXPECT_EQ(ellipses.back(), "Ellipse 125 119 137 131");
}

// ---------------------------------------------------------------------------
// The chart

// A chart that owns its traces.
struct Chart {
    CSmithPlot plot;
    // The returned pointer is for looking at the trace. It stays valid as long as the plot holds
    // the trace, and must not be deleted before RemoveTrace has handed it back.
    CSmithTrace* add(const std::vector<cplx>& values, int wave = 1)
    {
        auto* t = new CSmithTrace(complex_vector(values), wave);
        plot.AppendTrace(t);
        return t;
    }
};

TEST(SmithPlotRange, TheRangeComesFromTheDataWithAMargin)
{
    // The margin is 0.15 on each side of the joint data of all traces. The maximum does not fall
    // below 0 before the margin is added: real parts from -0.8 to -0.4 give -0.95 to 0.15, not
    // -0.25. Without traces the view is the whole chart, -1.15 to 1.15.
    struct Case {
        const char* name;
        std::vector<std::vector<cplx>> traces;
        int w, h;
        double x0, x1, y0, y1;
        int radius;
    } cases[] = {
        {"inside", {{{-0.5, -0.3}, {0.5, 0.3}}}, 260, 90, -0.65, 0.65, -0.45, 0.45, 100},
        {"two traces", {{{-0.5, 0}}, {{0.2, 0.3}, {0.1, -0.3}}}, 90, 260, -0.65, 0.35, -0.45, 0.45, 90},
        {"negative reals", {{{-0.8, -0.2}, {-0.4, -0.1}}}, 200, 200, -0.95, 0.15, -0.35, 0.15, 181},
        {"no traces", {}, 230, 230, -1.15, 1.15, -1.15, 1.15, 100},
    };
    for (const Case& c : cases) {
        Chart chart;
        for (const auto& values : c.traces)
            chart.add(values);
        platform::RecordingDC dc;
        // Draw works out the range and places the chart, so it has to come before the checks on
        // either.
        chart.plot.Draw(dc, 10, 300, c.w, c.h, true, true);
        EXPECT_NEAR(chart.plot.RangeMinimum(0), c.x0, 1e-12) << c.name;
        EXPECT_NEAR(chart.plot.RangeMaximum(0), c.x1, 1e-12) << c.name;
        EXPECT_NEAR(chart.plot.RangeMinimum(1), c.y0, 1e-12) << c.name;
        EXPECT_NEAR(chart.plot.RangeMaximum(1), c.y1, 1e-12) << c.name;
        EXPECT_EQ(chart.plot.Chart().Radius(), c.radius) << c.name;
        // One scale serves both axes, or circles would turn into ellipses, so the tighter side
        // decides. In the negative case 200 / 1.1 is 181.8 and 200 / 0.5 is 400: the radius is cut
        // to 181, and the centre is 10 + 172 = 182 across and 300 - 63 = 237 down, with the
        // fractions dropped.
        const double s = std::min(c.w / (c.x1 - c.x0), c.h / (c.y1 - c.y0));
        EXPECT_EQ(chart.plot.Chart().Cx(), 10 - static_cast<int>(std::trunc(s * c.x0))) << c.name;
        EXPECT_EQ(chart.plot.Chart().Cy(), 300 + static_cast<int>(std::trunc(s * c.y0))) << c.name;
        // False means that nothing had to be recomputed, as the range taken by Draw still holds.
        EXPECT_FALSE(chart.plot.RecomputeRange()) << c.name;
        // The plot also passes its range on to the limits of each trace.
        for (const CGraphTrace* t : chart.plot.Traces())
            EXPECT_NEAR(t->AxisMinimum(1), c.y0, 1e-12) << c.name;
    }
}

TEST(SmithPlotRange, ResetZoomAndAutoscaleSetTheView)
{
    Chart chart;
    chart.add({{-0.5, -0.3}, {0.5, 0.3}});
    platform::RecordingDC dc;
    chart.plot.Draw(dc, 0, 200, 200, 200, true, true);
    // ResetView replaces the range taken from the data. The following Draw is needed to lay the
    // chart out again: 230 pixels over 2.3 units give 100 a unit and a centre at (115, 115).
    chart.plot.ResetView();
    chart.plot.Draw(dc, 0, 230, 230, 230, true, true);
    EXPECT_DOUBLE_EQ(chart.plot.RangeMinimum(0), -1.15);
    EXPECT_DOUBLE_EQ(chart.plot.RangeMaximum(1), 1.15);
    EXPECT_EQ(chart.plot.Chart().rect, (platform::Rect32{15, 15, 215, 215}));

    // Zoom to the upper right quarter of the chart.
    chart.plot.ZoomToRect({115, 15, 215, 115}, false);
    // Read through the layout of the last Draw, x of 115 and 215 mean 0 and 1, and y of 115 and 15
    // mean 0 and 1, so the rectangle becomes the range 0 to 1 on both axes. The traces get the new
    // limits at once, without another Draw.
    EXPECT_DOUBLE_EQ(chart.plot.RangeMinimum(0), 0);
    EXPECT_DOUBLE_EQ(chart.plot.RangeMaximum(0), 1);
    EXPECT_DOUBLE_EQ(chart.plot.RangeMinimum(1), 0);
    EXPECT_DOUBLE_EQ(chart.plot.RangeMaximum(1), 1);
    EXPECT_DOUBLE_EQ(chart.plot.Traces().front()->AxisMaximum(0), 1);
    // Outside the plot rectangle nothing happens.
    chart.plot.ZoomToRect({300, 300, 400, 400}, false);
    EXPECT_DOUBLE_EQ(chart.plot.RangeMaximum(0), 1);

    // Autoscale drops the zoomed range, so RecomputeRange has work to do and returns true. The
    // range then comes from the data again: 0.5 plus the margin of 0.15.
    chart.plot.Autoscale(false);
    EXPECT_TRUE(chart.plot.RecomputeRange());
    chart.plot.Draw(dc, 0, 230, 230, 230, true, true);
    EXPECT_NEAR(chart.plot.RangeMaximum(0), 0.65, 1e-12);
}

TEST(SmithPlotGrid, LabelsReadTheTableValues)
{
    Chart chart;
    chart.add({{0, 0}});
    platform::RecordingDC dc;
    chart.plot.Draw(dc, 0, 230, 230, 230, true, true);
    // The order counts, since whole lists are compared: resistance labels first, then the
    // reactance labels in pairs above and below the axis, then the 0. The resistances leave out 1
    // and 6, which the reactances have.
    const std::vector<std::string> expected = {"0.2",   "0.4",   "0.6",  "0.8",   "2",    "3",     "4",
                                               "j0.2",  "-j0.2", "j0.4", "-j0.4", "j0.6", "-j0.6", "j0.8",
                                               "-j0.8", "j1",    "-j1",  "j2",    "-j2",  "j3",    "-j3",
                                               "j4",    "-j4",   "j6",   "-j6",   "0",    "1"}; // and the ID tag last
    EXPECT_EQ(drawn_texts(dc), expected);
    // 19 circles, the unit circle and the tag; 38 arcs.
    EXPECT_EQ(dc.lines("Ellipse").size(), 21u);
    EXPECT_EQ(polylines(dc).size(), 38u); // a one-point trace draws no line
}

TEST(SmithPlotGrid, CirclesArcsAndLabelsStandWhereTheChartPutsThem)
{
    // Reactance x follows the circle about (1, 1 / x) with radius 1 / x. For x = 1 on this chart
    // that is a circle of 100 pixels about pixel (200, 0), and it meets the unit circle at value
    // (0, 1), pixel (100, 0).
    const SmithChart c = SmithChart::Around(100, 100, 100);
    // The arc of reactance 1 starts at the top of the unit circle.
    const std::vector<Point32> arc = graph::SmithReactanceArc(c, 1.0);
    ASSERT_EQ(arc.size(), 20u);
    EXPECT_EQ(arc.front(), (Point32{100, 0}));
    for (const Point32& p : arc)
        EXPECT_NEAR(std::hypot(p.x - 200, p.y), 100, 1.5); // the circle about (1, 1)
    // Its label stands one text height further out.
    EXPECT_EQ(graph::SmithReactanceLabelBox(c, 1.0, 16), (platform::Rect32{84, -24, 116, -8}));
    // A chart without size: the label stays on the arc's start.
    const SmithChart none = SmithChart::Around(50, 60, 0);
    EXPECT_EQ(graph::SmithReactanceLabelBox(none, 0.2, 16), (platform::Rect32{34, 52, 66, 68}));
    // Below 1 the label keeps one decimal; from 1 upwards it is a whole number, so 2.5 reads 2.
    struct Label {
        double value;
        const char* resistance;
        const char* reactance;
    } labels[] = {{0.2, "0.2", "j0.2"}, {1.0, "1", "j1"}, {2.5, "2", "j2"}, {10, "10", "j10"}};
    for (const Label& l : labels) {
        EXPECT_EQ(graph::SmithResistanceLabel(l.value), l.resistance);
        EXPECT_EQ(graph::SmithReactanceLabel(l.value), l.reactance);
    }
}

TEST(SmithPlotGrid, TheFrameShowsOnlyWithinTheChartCircle)
{
    struct Case {
        const char* name;
        bool zoomed;
        bool printing;
        std::vector<std::string> frame;
    } cases[] = {
        // The whole circle lies inside the plot: no part of the frame is in it.
        {"whole chart", false, false, {}},
        // Zoomed to the upper right quarter the circle (radius 230 about
        // (0, 230)) covers the frame's bottom and left edges, not the others.
        {"zoomed", true, false, {"MoveTo 0 230", "LineTo 230 230", "MoveTo 0 0", "LineTo 0 230"}},
        {"printing", false, true, {}},
    };
    for (const Case& c : cases) {
        Chart chart;
        chart.add({{0, 0}});
        chart.plot.ResetView();
        // A first Draw is needed even though its output is ignored: ZoomToRect turns pixels into
        // values through the chart this call lays out. Without it the rectangle would have no
        // valid layout to refer to.
        platform::RecordingDC first;
        chart.plot.Draw(first, 0, 230, 230, 230, true, true);
        if (c.zoomed)
            chart.plot.ZoomToRect({115, 15, 215, 115}, false);
        platform::RecordingDC dc(platform::DeviceCaps{}, c.printing, false);
        chart.plot.Draw(dc, 0, 230, 230, 230, true, true);
        // The real axis also uses MoveTo and LineTo. Its MoveTo starts at the chart's left edge at
        // the height of the centre, -230 and 230 in the zoomed case, so it can be told from the
        // frame's and left out.
        std::vector<std::string> frame;
        for (const std::string& line : dc.lines("MoveTo"))
            if (line != "MoveTo " + std::to_string(chart.plot.Chart().rect.left) + " " +
                            std::to_string(chart.plot.Chart().Cy()))
                frame.push_back(line);
        std::vector<std::string> lines = dc.lines("LineTo");
        // The axis is drawn before the frame, so its LineTo is the first. Once it is gone, entry k
        // of both lists belongs to the same frame edge, which the loop below relies on.
        lines.erase(lines.begin()); // the real axis
        std::vector<std::string> drawn;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            drawn.push_back(frame[k]);
            drawn.push_back(lines[k]);
        }
        EXPECT_EQ(drawn, c.frame) << c.name;
        // When printing, one Rectangle call is recorded; on screen there is none.
        EXPECT_EQ(dc.lines("Rectangle").size(), c.printing ? 1u : 0u) << c.name;
    }
}

TEST(SmithPlotGrid, AChartWithoutSizeDrawsWithoutFault)
{
    Chart chart;
    chart.add({{0.3, 0.2}, {0.1, 0.1}});
    // One side of length 0 is enough to make the common scale, and with it the radius, 0. Drawing
    // must get through that, and the inverse mapping of the trace then answers 0 instead of
    // dividing by the radius.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 100}, std::pair{100, 0}}) {
        platform::RecordingDC dc;
        chart.plot.Draw(dc, 0, 100, w, h, true, true);
        EXPECT_EQ(chart.plot.Chart().Radius(), 0);
        double re = 7, im = 7;
        chart.plot.Traces().front()->PointToValue(3, 4, re, im);
        EXPECT_EQ(re, 0);
        EXPECT_EQ(im, 0);
    }
}

// ---------------------------------------------------------------------------
// Traces entering and leaving a chart

TEST(SmithPlotTraces, AppendSelectsAndRemoveHandsOnTheCurrentTrace)
{
    // AppendTrace puts the new trace at the head of the list, selects it and deselects the one
    // before, so after three calls the order is c, b, a.
    Chart chart;
    CSmithTrace* a = chart.add({{0, 0}}, 1);
    CSmithTrace* b = chart.add({{0.1, 0}}, 2);
    CSmithTrace* c = chart.add({{0.2, 0}}, 3);
    EXPECT_EQ(chart.plot.GetCurrentTrace(), c);
    EXPECT_TRUE(c->Selected());
    EXPECT_FALSE(a->Selected() || b->Selected());
    EXPECT_EQ(c->Plot(), &chart.plot);
    EXPECT_TRUE(chart.plot.GetScaleMap(0).IsEmpty());
    EXPECT_EQ(chart.plot.VectorList().size(), 3u);

    // The current trace heads the list: c, b, a.
    EXPECT_EQ(chart.plot.Traces().back(), a);
    chart.plot.RemoveTrace(c); // the last of the list takes over
    EXPECT_EQ(chart.plot.GetCurrentTrace(), a);
    EXPECT_TRUE(a->Selected());
    chart.plot.RemoveTrace(b); // not current: the current one stays
    EXPECT_EQ(chart.plot.GetCurrentTrace(), a);
    // Removing the last trace leaves no current one, not a pointer to the trace just taken out.
    chart.plot.RemoveTrace(a);
    EXPECT_EQ(chart.plot.GetCurrentTrace(), nullptr);
    // Adding puts the trace at the end of the list and makes it the current one.
    chart.plot.AddTrace(b);
    chart.plot.AddTrace(a);
    EXPECT_EQ(chart.plot.GetCurrentTrace(), a);
    EXPECT_TRUE(a->Selected());
    EXPECT_FALSE(b->Selected());
    // The plot deletes the traces it still holds, so both are taken out before the deletes below;
    // otherwise they would be freed twice.
    chart.plot.RemoveTrace(a);
    chart.plot.RemoveTrace(b);
    delete a;
    delete b;
    delete c;
}

TEST(SmithPlotTraces, ChartAnswersForItsKind)
{
    Chart chart;
    chart.add({{0, 0}});
    EXPECT_EQ(chart.plot.GetName(), "");
    EXPECT_FALSE(chart.plot.HasMonotonicX());
    EXPECT_EQ(chart.plot.GetXVector(false), nullptr);
    EXPECT_FALSE(chart.plot.HasComplexYVector());
    EXPECT_EQ(chart.plot.CountScaleLabelChars(1), 0);
    EXPECT_EQ(chart.plot.ExportScript(0), "");
    graph::GraphDocument document;
    // The name appears once the chart belongs to a document. The document is declared first
    // because a chart may still call it while being destroyed.
    CSmithPlot named(&document);
    EXPECT_EQ(named.GetName(), "Smith Plot");
    EXPECT_TRUE(named.RecomputeRange());
    // A chart without traces has no data to take a range from, so its maximum stays at DBL_MIN
    // even after the recomputation. Draw is what falls back to -1.15 to 1.15 in that case, as the
    // range test shows.
    EXPECT_EQ(named.RangeMaximum(0), DBL_MIN);
}

// A document that records what a chart asks of it.
struct RecordingDocument : graph::GraphDocument {
    // One entry for each call, in the order the calls arrive, so a test can check the sequence as
    // well as the calls.
    std::vector<std::string> calls;
    const CGraphTrace* master = nullptr;
    bool takes_traces = true;
    bool AddTraceToSmithPlot(graph::CGraphPlot* plot, CGraphTrace* trace) override
    {
        calls.push_back("add " + std::to_string(trace->WaveNumber()));
        if (takes_traces)
            plot->AppendTrace(trace);
        return takes_traces;
    }
    void ReleaseWaveNumber(int wave) override { calls.push_back("release " + std::to_string(wave)); }
    void ClearUndoCount() override { calls.push_back("clear undo"); }
    // The copy arrives by value as a unique_ptr, so it is destroyed when this returns; all that is
    // kept is whether there was one.
    void TakeTraceUndo(CGraphTrace* trace, std::unique_ptr<CGraphTrace> copy) override
    {
        calls.push_back("undo " + std::to_string(trace->WaveNumber()) + (copy ? " copy" : " none"));
    }
    void RefreshViewsAndScaling() override { calls.push_back("refresh"); }
    // Supplies the master trace that ValueAtMasterX reads its x values from. It is not entered in
    // calls, since drawing may ask for it at any time.
    TraceDrawContext GetTraceDrawContext(const graph::CGraphPlot*) const override
    {
        TraceDrawContext c;
        c.master = master;
        return c;
    }
};

TEST(SmithPlotTraces, TheDocumentHearsOfPastesViewsAndTheEnd)
{
    // The document outlives the plot in the inner block, so the wave numbers released by the
    // plot's destructor are recorded before the lists are compared.
    RecordingDocument document;
    {
        CSmithPlot plot(&document);
        std::vector<CGraphTrace*> traces = {new CSmithTrace(complex_vector({{0, 0}}), 5),
                                            new CSmithTrace(complex_vector({{0.1, 0}}), 6)};
        // Pasting hands the traces over and empties the caller's list, which shows that the caller
        // no longer owns them.
        EXPECT_TRUE(plot.PasteTraces(traces));
        EXPECT_TRUE(traces.empty());
        EXPECT_EQ(plot.Traces().size(), 2u);
        plot.ResetView();
        platform::RecordingDC dc;
        plot.Draw(dc, 0, 230, 230, 230, true, true);
        plot.ZoomToRect({115, 15, 215, 115}, false);
        plot.Autoscale(true);
    }
    // Traces are pasted as 5, then 6, but each goes to the head of the list, so later passes over
    // them visit 6 first. The zoom clears the undo count before it takes its copies, and
    // autoscaling takes none.
    const std::vector<std::string> expected = {"add 5",       "add 6",                      // pasted
                                               "undo 6 copy", "undo 5 copy", "refresh",     // reset view
                                               "clear undo",  "undo 6 copy", "undo 5 copy", // zoom
                                               "clear undo",  "refresh",                    // autoscale
                                               "release 6",   "release 5"};                 // the chart goes
    EXPECT_EQ(document.calls, expected);

    // Without a document to take them the chart appends the traces itself.
    CSmithPlot alone;
    std::vector<CGraphTrace*> traces = {new CSmithTrace(complex_vector({{0, 0}}), 2)};
    EXPECT_TRUE(alone.PasteTraces(traces));
    EXPECT_EQ(alone.GetCurrentTrace()->WaveNumber(), 2);
    // An empty list is nothing to paste, and the answer is false.
    std::vector<CGraphTrace*> none;
    EXPECT_FALSE(alone.PasteTraces(none));
}

TEST(SmithPlotTraces, ValuesAtTheMasterXInterpolateTheParts)
{
    RecordingDocument document;
    CSmithPlot plot(&document);
    // The real parts of this vector, 0, 10 and 20, are the master's x values; point k of the
    // master goes with point k of the trace being read.
    std::unique_ptr<CGraphVector> x(complex_vector({{0, 0}, {10, 0}, {20, 0}}, "frequency"));
    CSmithTrace master(x.get(), 1);
    document.master = &master;
    auto* t = new CSmithTrace(complex_vector({{1, -1}, {3, -5}, {4, 5}}), 2);
    std::vector<CGraphTrace*> traces = {t};
    plot.PasteTraces(traces);
    // x = 5 lies halfway between the first two master points, so the parts are (1 + 3) / 2 = 2 and
    // (-1 - 5) / 2 = -3. Beyond the ends the nearest point is held: x = 25 gives the last
    // imaginary part, 5, and x = -3 the first real part, 1.
    struct Case {
        int axis;
        double x, value;
    } cases[] = {{0, 0, 1}, {0, 5, 2}, {1, 5, -3}, {0, 15, 3.5}, {1, 20, 5}, {1, 25, 5}, {0, -3, 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(plot.ValueAtMasterX(c.axis, t, c.x), c.value) << c.axis << " " << c.x;
    // Without a master there is no x to look up, and the answer is DBL_MAX.
    document.master = nullptr;
    EXPECT_EQ(plot.ValueAtMasterX(0, t, 5), DBL_MAX);
}

TEST(SmithPlotTraces, ValueToPixelUsesTheChart)
{
    Chart chart;
    chart.add({{0, 0}});
    platform::RecordingDC dc;
    chart.plot.ResetView();
    chart.plot.Draw(dc, 0, 230, 230, 230, true, true);
    // The chart has 100 pixels a unit about (115, 115). For -0.505 the offset of -50.5 rounds away
    // from zero to -51, giving 64, the same rule a single trace follows.
    struct Case {
        int axis;
        double value;
        int pixel;
    } cases[] = {{0, 0, 115}, {0, 1, 215}, {0, -0.505, 64}, {1, 1, 15}, {1, -0.5, 165}};
    for (const Case& c : cases)
        EXPECT_EQ(chart.plot.ValueToPixel(c.axis, c.value, nullptr, false), c.pixel) << c.axis << " " << c.value;
}

// ---------------------------------------------------------------------------
// Archive forms

// A Smith-chart trace of wave 4 showing 0.5+0.25j, -0.5-0.75j, as stored.
B& smith_trace_body(B& b)
{
    // The stream has no field names: 16-bit, 32-bit and 64-bit values simply follow one another in
    // the order serialize reads them. Adding, dropping or widening one shifts everything after it,
    // so this must change in step with the trace's stored form.
    b.u16(1).new_class("CGraphVector");
    b.i32(2).i32(1).f64(0.5).f64(0.25).f64(-0.5).f64(-0.75).text("s11").text("s11");
    b.f64(-0.5).f64(0.5).i32(0).i32(1).i32(0).i32(0).null_object().i32(0);
    b.u16(2).f64(0).f64(0);
    b.u16(0).i32(5).i32(210).i32(200).i32(200).i32(1);
    b.f64(-0.5).f64(-0.75).f64(-0.5).f64(-0.75);
    b.i32(4).i32(0x00FF00).i32(0).i32(1).i32(0).i32(0);
    b.text("").text("").text("").text("");
    b.f64(0).f64(0).f64(0).f64(0).f64(0);
    b.i32(0);
    // One pair of limits for each of three axes, which expect_fixture_trace checks through
    // AxisMaximum.
    for (int axis = 0; axis < 3; ++axis)
        b.f64(-1.15).f64(1.15).i32(0);
    return b;
}

Bytes trace_fixture()
{
    B b;
    return smith_trace_body(b).b;
}

// The chart's own stream of its selected traces: a count and the objects.
Bytes traces_fixture()
{
    B b;
    b.i32(1).new_class("CSmithTrace");
    return smith_trace_body(b).b;
}

// Runs the body on a storing archive and returns the bytes written. The pass and its scope have to
// be in place while the body runs, and match the ones used for loading, or the two forms could not
// be compared byte for byte.
template <class Body>
Bytes store(Body body)
{
    platform::MemoryStream stream;
    {
        platform::Archive ar(stream, platform::Archive::Store);
        graph::GraphArchivePass pass(6, graph::kArchiveDocument);
        platform::ArchivePassScope scope(ar, pass);
        body(ar);
        // The archive is closed, and then destroyed with the block, before the stream's bytes are
        // taken.
        ar.close();
    }
    return stream.data();
}

// Checks values that sit early, in the middle and late in the stream, so a field read with the
// wrong width is likely to disturb one of them.
void expect_fixture_trace(const CGraphTrace& t)
{
    EXPECT_EQ(t.GetLength(0), 2);
    EXPECT_DOUBLE_EQ(t.GetValue(0, 1, true), -0.5);
    EXPECT_DOUBLE_EQ(t.GetValue(1, 1, true), -0.75);
    EXPECT_EQ(t.WaveNumber(), 4);
    EXPECT_DOUBLE_EQ(t.AxisMaximum(1), 1.15);
    EXPECT_EQ(t.origin[0], 5);
}

TEST(SmithArchive, ATraceReadsAndWritesTheSameBytes)
{
    const Bytes bytes = trace_fixture();
    platform::MemoryStream stream(bytes);
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(6, graph::kArchiveDocument);
    platform::ArchivePassScope scope(ar, pass);
    CSmithTrace t;
    t.serialize(ar);
    // Matching values are not enough: the reader must also have used up the whole stream.
    EXPECT_EQ(ar.remainingBytes(), 0u);
    // The trace does not own the vector that was read with it, so the objects released by the
    // archive are held here while the trace is still being checked and written.
    auto objects = ar.releaseUnownedObjects();
    expect_fixture_trace(t);
    EXPECT_EQ(store([&](platform::Archive& out) { t.serialize(out); }), bytes);
}

TEST(SmithArchive, AChartPastesTheTracesOfItsStreamAndWritesThemBack)
{
    const Bytes bytes = traces_fixture();
    Chart chart;
    {
        platform::MemoryStream stream(bytes);
        platform::Archive ar(stream, platform::Archive::Load);
        graph::GraphArchivePass pass(6, graph::kArchiveDocument);
        platform::ArchivePassScope scope(ar, pass);
        // Reading goes through the same steps as a paste: afterwards the trace belongs to the
        // plot, and its vector is in the plot's vector list.
        ASSERT_TRUE(chart.plot.SerializeTraces(ar));
    }
    ASSERT_EQ(chart.plot.Traces().size(), 1u);
    CGraphTrace* t = chart.plot.Traces().front();
    ASSERT_NE(dynamic_cast<CSmithTrace*>(t), nullptr);
    expect_fixture_trace(*t);
    EXPECT_EQ(t->Plot(), &chart.plot);
    EXPECT_EQ(chart.plot.VectorList().size(), 1u);
    t->origin[0] = 5; // the stream names no plot; the written one names none either
    t->SetPlot(nullptr);
    EXPECT_EQ(store([&](platform::Archive& out) { chart.plot.SerializeTraces(out); }), bytes);
    // Restores the link cleared for writing, so that the plot finds its trace as it left it.
    t->SetPlot(&chart.plot);
}

TEST(SmithArchive, StreamsThatAreNotTracesOfAChartPasteNothing)
{
    B plain;
    plain.i32(1).new_class("CGraphTrace");
    smith_trace_body(plain);
    // A count of zero, a negative count, a trace of the wrong class with otherwise valid contents,
    // and a count of two with nothing behind it. Each has to give false and leave the chart empty.
    const Bytes cases[] = {B().i32(0).b, B().i32(-3).b, plain.b, B().i32(2).b};
    for (const Bytes& bytes : cases) {
        Chart chart;
        platform::MemoryStream stream(bytes);
        platform::Archive ar(stream, platform::Archive::Load);
        EXPECT_FALSE(chart.plot.SerializeTraces(ar));
        EXPECT_TRUE(chart.plot.Traces().empty());
    }
}

TEST(SmithArchive, EveryTruncationFailsAndEveryCorruptionLoadsOrFails)
{
    const Bytes trace = trace_fixture();
    // Tries each length from nothing up to one byte short of the whole, so the stream ends inside
    // every field once. A bare trace reports this by throwing ArchiveError.
    for (std::size_t cut = 0; cut < trace.size(); ++cut) {
        Bytes part(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(cut));
        platform::MemoryStream stream(part);
        platform::Archive ar(stream, platform::Archive::Load);
        CSmithTrace t;
        EXPECT_THROW(t.serialize(ar), platform::ArchiveError) << "cut at " << cut;
        auto objects = ar.releaseUnownedObjects();
    }
    graph_test::for_each_corruption(trace, [](platform::Archive& ar, std::size_t) {
        CSmithTrace t;
        // Gives the trace a chart of real size, so that drawing and hit testing what was loaded
        // really map its values.
        t.SetOwnChart(SmithChart::Around(50, 50, 40));
        t.serialize(ar);
        auto objects = ar.releaseUnownedObjects();
        platform::RecordingDC dc;
        t.Draw(dc, TraceDrawContext{}, 0, 100, 100, 100);
        t.HitTest(50, 50);
    });
    const Bytes traces = traces_fixture();
    for (std::size_t cut = 0; cut < traces.size(); ++cut) {
        Bytes part(traces.begin(), traces.begin() + static_cast<std::ptrdiff_t>(cut));
        Chart chart;
        platform::MemoryStream stream(part);
        platform::Archive ar(stream, platform::Archive::Load);
        // Unlike the bare trace, the chart reports a short stream by returning false, and keeps no
        // trace that was read before the end was met.
        EXPECT_FALSE(chart.plot.SerializeTraces(ar)) << "cut at " << cut;
        EXPECT_TRUE(chart.plot.Traces().empty());
    }
    graph_test::for_each_corruption(traces, [](platform::Archive& ar, std::size_t) {
        Chart chart;
        chart.plot.SerializeTraces(ar);
        platform::RecordingDC dc;
        chart.plot.Draw(dc, 0, 100, 100, 100, true, true);
    });
}

// A chart written whole, as the document stores its plots.
Bytes stored_chart(CSmithPlot& plot)
{
    // The object is written through its pointer, so its class name goes into the stream and the
    // right class can be created again on loading.
    return store([&](platform::Archive& ar) { ar.writeObject(&plot); });
}

std::unique_ptr<graph::CGraphPlot> load_object(const Bytes& bytes)
{
    platform::MemoryStream stream(bytes);
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(6, graph::kArchiveDocument);
    platform::ArchivePassScope scope(ar, pass);
    // The stream and archive end with this function, so the plot returned has to own what was
    // loaded with it.
    return ar.readOwnedObject<graph::CGraphPlot>();
}

TEST(SmithArchive, AChartIsStoredAsAPlotAndComesBackAsAChart)
{
    Chart chart;
    CSmithTrace* t = chart.add({{0.5, 0.25}, {-0.5, -0.75}}, 4);
    platform::RecordingDC dc;
    chart.plot.Draw(dc, 0, 200, 200, 200, true, true);
    const Bytes bytes = stored_chart(chart.plot);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("CSmithPlot"), std::string::npos);
    EXPECT_NE(text.find("CSmithTrace"), std::string::npos);

    std::unique_ptr<graph::CGraphPlot> object = load_object(bytes);
    auto* loaded = dynamic_cast<CSmithPlot*>(object.get());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Traces().size(), 1u);
    auto* trace = dynamic_cast<CSmithTrace*>(loaded->Traces().front());
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->WaveNumber(), t->WaveNumber());
    EXPECT_DOUBLE_EQ(trace->GetValue(1, 1, true), -0.75);
    EXPECT_EQ(trace->Plot(), loaded);
    // The range is not stored: a loaded chart takes it from its data.
    EXPECT_EQ(loaded->RangeMaximum(0), DBL_MIN);
    // The loaded chart has not been drawn, unlike the first one, yet writes the same bytes; the
    // range that Draw works out leaves no mark on the stored form.
    EXPECT_EQ(stored_chart(*loaded), bytes);

    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(load_object(part), platform::ArchiveError) << "cut at " << cut;
    }
    graph_test::for_each_corruption(bytes, [](platform::Archive& ar, std::size_t) {
        // The archive comes from the helper, so the pass has to be set up here each time before
        // the object is read.
        graph::GraphArchivePass pass(6, graph::kArchiveDocument);
        platform::ArchivePassScope scope(ar, pass);
        std::unique_ptr<graph::CGraphPlot> plot = ar.readOwnedObject<graph::CGraphPlot>();
        platform::RecordingDC out;
        // Reading may succeed without giving an object, so the pointer is checked before drawing.
        if (plot)
            plot->Draw(out, 0, 100, 100, 100, true, true);
    });
}

// ---------------------------------------------------------------------------
// The whole chart as an image

TEST(SmithGolden, AChartWithItsLabelsAndOneTrace)
{
    Chart chart;
    std::vector<cplx> s11;
    for (int i = 0; i <= 200; ++i) {
        // A series RLC load swept through resonance, as a reflection coefficient.
        const double w = 0.2 + i * 0.02;
        // At i = 40, w is 1 and the reactance vanishes, leaving z = 0.6 and the coefficient -0.4 /
        // 1.6 = -0.25. The resistance is positive throughout, so the curve stays inside the unit
        // circle.
        const cplx z(0.6, 1.5 * (w - 1 / w));
        s11.push_back((z - 1.0) / (z + 1.0));
    }
    CSmithTrace* t = chart.add(s11);
    t->SetStyle({0x000000C0, 0, 1, false, false});
    chart.plot.border_colour = 0x000000;
    chart.plot.major_colour = 0x404040;
    chart.plot.minor_colour = 0xB0B0B0;
    // Shows the whole chart instead of a range fitted to the curve, so the scale of the image does
    // not depend on the data.
    chart.plot.ResetView();
    QImage image = blank(420, 400);
    {
        platform::PainterDC dc(image);
        // The plot covers x from 30 to 390 and y from 10 to 390, which leaves a border in the 420
        // by 400 image. The block ends the painting before the image is compared.
        chart.plot.Draw(dc, 30, 390, 360, 380, true, true);
    }
    graph_test::expect_golden(image, "smith_chart", 12);
}

} // namespace
