#include "viewer/graph/extrema_levels.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_trace_draw.h"
#include "viewer/graph/tests/golden_image.h"
#include "viewer/graph/tests/interpreter_environment.h"

#include "platform/device_context.h"
#include "platform/recording_dc.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using graph::CGraphTrace;
using graph::CGraphVector;
using graph::ImportedColumn;
using graph::TraceDrawContext;

namespace {

ImportedColumn column(const char* name, std::vector<double> values)
{
    ImportedColumn c;
    c.name = name;
    c.real = std::move(values);
    c.minimum = *std::min_element(c.real.begin(), c.real.end());
    c.maximum = *std::max_element(c.real.begin(), c.real.end());
    return c;
}

// A trace over its own two vectors, drawn once into a rectangle so that its
// mapping is set: x limits to pixels 10 .. 110, y limits to rows 110 .. 10.
struct Trace {
    CGraphVector x;
    CGraphVector y;
    CGraphTrace trace;

    Trace(std::vector<double> xs, std::vector<double> ys, double x0, double x1, double y0, double y1)
        : x(column("x", std::move(xs)), 0), y(column("y", std::move(ys)), 1), trace(&x, &y, 3)
    {
        x.ComputeLimits();
        y.ComputeLimits();
        trace.SetLimits(0, x0, x1);
        trace.SetLimits(1, y0, y1);
        trace.origin[0] = 10;
        trace.origin[1] = 110;
        trace.size[0] = 100;
        trace.size[1] = 100;
    }
};

// The polylines drawn, as lists of points.
std::vector<std::vector<platform::Point32>> trace_polylines(const platform::RecordingDC& dc)
{
    std::vector<std::vector<platform::Point32>> out;
    for (const std::string& line : dc.lines("Polyline")) {
        std::istringstream in(line.substr(8));
        std::vector<platform::Point32> pts;
        platform::Point32 p;
        while (in >> p.x >> p.y)
            pts.push_back(p);
        out.push_back(pts);
    }
    return out;
}

TraceDrawContext trace_no_tags()
{
    TraceDrawContext c;
    c.show_tags = false;
    return c;
}

// ---------------------------------------------------------------------------
// Values and pixels

TEST(TraceMapping, ValuesAndPixelsConvertBothWays)
{
    Trace t({0, 1}, {0, 1}, 0, 10, -5, 5);
    struct Case {
        double x, y;
        int px, py;
    } cases[] = {{0, -5, 10, 110}, {10, 5, 110, 10}, {5, 0, 60, 60}, {2.55, 1.01, 35, 50}};
    for (const Case& c : cases) {
        int px = 0, py = 0;
        t.trace.ValueToPoint(c.x, c.y, px, py);
        EXPECT_EQ(px, c.px) << c.x;
        EXPECT_EQ(py, c.py) << c.y;
    }
    double x = 0, y = 0;
    t.trace.PointToValue(60, 35, x, y);
    EXPECT_DOUBLE_EQ(x, 5);
    EXPECT_DOUBLE_EQ(y, 2.5);
}

TEST(TraceMapping, ZeroSizeOrEqualLimitsStayFinite)
{
    Trace equal({0, 1}, {0, 1}, 3, 3, 2, 2);
    EXPECT_EQ(equal.trace.ValueToPixel(0, 7), 10);
    EXPECT_EQ(equal.trace.ValueToPixel(1, 7), 110);
    EXPECT_DOUBLE_EQ(equal.trace.PixelToValue(0, 50), 3);

    Trace empty({0, 1}, {0, 1}, 0, 1, 0, 1);
    empty.trace.size[0] = empty.trace.size[1] = 0;
    EXPECT_DOUBLE_EQ(empty.trace.PixelToValue(0, 50), 0);
    EXPECT_DOUBLE_EQ(empty.trace.PixelToValue(1, 50), 0);
    EXPECT_EQ(empty.trace.ValueToPixel(1, 0.5), 110);
    EXPECT_EQ(empty.trace.NextPixelX(0.5, true), DBL_MAX);

    platform::RecordingDC dc;
    equal.trace.Draw(dc, trace_no_tags(), 0, 0, 0, 0);
    for (const auto& line : trace_polylines(dc))
        for (const auto& p : line)
            EXPECT_TRUE(std::abs(p.x) < 32768 && std::abs(p.y) < 32768);
}

// ---------------------------------------------------------------------------
// Value at x and the searches

TEST(TraceSearch, ValueAtFollowsTheLastBracketingPair)
{
    Trace sorted({0, 1, 1, 2, 4}, {0, 10, 20, 30, 50}, 0, 4, 0, 50);
    Trace sweeps({0, 1, 2, 0, 1, 2}, {0, 1, 2, 5, 6, 7}, 0, 2, 0, 10);
    struct Case {
        const CGraphTrace* trace;
        double x, y;
    } cases[] = {
        {&sorted.trace, 0, 0},     {&sorted.trace, 1, 20}, // equal x: the later point
        {&sorted.trace, 2, 30},    {&sorted.trace, 3, 40},       {&sorted.trace, 4, 50},
        {&sorted.trace, 0.5, 5},   {&sorted.trace, -1, DBL_MAX}, {&sorted.trace, 5, DBL_MAX},
        {&sweeps.trace, 0.5, 5.5}, {&sweeps.trace, 2, 7}, // the sweep nearest the end
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.trace->ValueAt(c.x, false), c.y) << c.x;
    EXPECT_DOUBLE_EQ(sorted.trace.ValueAt(3, true), 3);
    EXPECT_TRUE(sorted.trace.HasSortedX());
    EXPECT_FALSE(sweeps.trace.HasSortedX());
}

TEST(TraceSearch, SortedAndScannedSearchesAgree)
{
    // The same points, once sorted and once with a trailing point that
    // breaks the order, so that the second takes the scanning path.
    std::vector<double> xs, ys;
    for (int i = 0; i < 200; ++i) {
        xs.push_back(i * 0.5 + (i % 3) * 0.1);
        ys.push_back(std::sin(i * 0.3));
    }
    Trace sorted(xs, ys, 0, 100, -1, 1);
    // A last small step back, past every x searched for.
    xs.push_back(xs.back() - 0.05);
    ys.push_back(ys.back());
    Trace scanned(xs, ys, 0, 100, -1, 1);
    ASSERT_TRUE(sorted.trace.HasSortedX());
    ASSERT_FALSE(scanned.trace.HasSortedX());
    for (double x = 0.05; x < 99; x += 0.37) {
        EXPECT_DOUBLE_EQ(sorted.trace.NextPointX(x, true), scanned.trace.NextPointX(x, true)) << x;
        EXPECT_DOUBLE_EQ(sorted.trace.NextPointX(x, false), scanned.trace.NextPointX(x, false)) << x;
        EXPECT_DOUBLE_EQ(sorted.trace.MinYInRange(x, x + 3), scanned.trace.MinYInRange(x, x + 3)) << x;
        EXPECT_DOUBLE_EQ(sorted.trace.MaxYInRange(x, x + 3), scanned.trace.MaxYInRange(x, x + 3)) << x;
    }
}

TEST(TraceSearch, NextPointPixelAndRanges)
{
    Trace t({0, 1, 2, 3, 4}, {4, -1, 7, 2, 0}, 0, 4, -1, 7);
    EXPECT_DOUBLE_EQ(t.trace.NextPointX(1, true), 2);
    EXPECT_DOUBLE_EQ(t.trace.NextPointX(1, false), 0);
    EXPECT_EQ(t.trace.NextPointX(4, true), DBL_MAX);
    EXPECT_EQ(t.trace.NextPointX(0, false), DBL_MAX);
    EXPECT_DOUBLE_EQ(t.trace.MinYInRange(0, 4), -1); // the whole data: its limits
    EXPECT_DOUBLE_EQ(t.trace.MaxYInRange(1.5, 3.5), 7);
    EXPECT_DOUBLE_EQ(t.trace.MinYInRange(1.5, 3.5), 2);
    EXPECT_EQ(t.trace.MinYInRange(4.5, 5), DBL_MAX);
    // 100 pixels over 4 units: one column is 0.04.
    EXPECT_NEAR(t.trace.NextPixelX(2, true), 2.04, 1e-12);
    EXPECT_NEAR(t.trace.NextPixelX(2, false), 1.96, 1e-12);
    EXPECT_EQ(t.trace.NextPixelX(4, true), DBL_MAX);
}

// ---------------------------------------------------------------------------
// Hit tests

TEST(TraceHitTest, TwoPixelsHitThreeMiss)
{
    // A level line at y = 0.5: row 60; a step up at x = 0.5: column 60.
    Trace level({0, 1}, {0.5, 0.5}, 0, 1, 0, 1);
    Trace step({0, 0.5, 0.5, 1}, {0, 0, 1, 1}, 0, 1, 0, 1);
    struct Case {
        const CGraphTrace* trace;
        int px, py;
        bool hit;
    } cases[] = {
        {&level.trace, 40, 60, true},  {&level.trace, 40, 62, true},  {&level.trace, 40, 58, true},
        {&level.trace, 40, 63, false}, {&level.trace, 40, 57, false}, {&step.trace, 60, 60, true},
        {&step.trace, 62, 60, true},   {&step.trace, 58, 40, true},   {&step.trace, 63, 60, false},
        {&step.trace, 57, 40, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.trace->HitTest(c.px, c.py), c.hit) << c.px << "," << c.py;
    level.trace.SetVisible(false);
    EXPECT_FALSE(level.trace.HitTest(40, 60));
}

TEST(TraceHitTest, UnsortedDataAndLongData)
{
    Trace back({0, 1, 0}, {0.2, 0.2, 0.8}, 0, 1, 0, 1);
    EXPECT_TRUE(back.trace.HitTest(60, 60)); // on the return segment
    EXPECT_FALSE(back.trace.HitTest(60, 45));

    std::vector<double> xs(100000), ys(100000);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = static_cast<double>(i) / 100000;
        ys[i] = 0.5;
    }
    Trace many(xs, ys, 0, 1, 0, 1);
    EXPECT_TRUE(many.trace.HitTest(90, 61));
    EXPECT_FALSE(many.trace.HitTest(90, 64));
}

TEST(TraceHitTest, TagBox)
{
    Trace t({0, 1}, {0, 1}, 0, 1, 0, 1);
    t.trace.drawn_tag_x = 0.5;
    t.trace.drawn_tag_y = 0.5; // pixel (60, 60)
    struct Case {
        int px, py;
        bool hit;
    } cases[] = {{60, 60, true}, {71, 55, true}, {72, 60, false}, {59, 60, false}, {60, 54, false}, {60, 66, false}};
    for (const Case& c : cases)
        EXPECT_EQ(t.trace.HitTestTag(c.px, c.py, 12), c.hit) << c.px << "," << c.py;
}

// ---------------------------------------------------------------------------
// Drawing: what reaches the device

TEST(TraceDraw, DataOutsideDrawNothingButACrossingSegmentIsDrawn)
{
    Trace above({0, 0.5, 1}, {2, 3, 2}, 0, 1, 0, 1);
    platform::RecordingDC dc;
    above.trace.Draw(dc, trace_no_tags(), 10, 110, 100, 100);
    EXPECT_EQ(dc.count("Polyline"), 0u);

    Trace crossing({0, 0.4, 0.6, 1}, {-5, -5, 5, 5}, 0, 1, 0, 1);
    platform::RecordingDC dc2;
    crossing.trace.Draw(dc2, trace_no_tags(), 10, 110, 100, 100);
    const auto lines = trace_polylines(dc2);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 2u);
    // Cut to the guard box ten heights around the rectangle.
    EXPECT_LT(lines[0][0].y, 32768);
    EXPECT_GT(lines[0][0].y, 110);
    EXPECT_LT(lines[0][1].y, 10);
}

TEST(TraceDraw, RepeatedSweepDrawsNoLineBackToItsStart)
{
    Trace ac({1, 2, 3, 4, 1, 2, 3, 4}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}, 1, 4, 0, 1);
    platform::RecordingDC dc;
    ac.trace.Draw(dc, trace_no_tags(), 10, 110, 100, 100);
    const auto lines = trace_polylines(dc);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].front().x, 10);
    EXPECT_EQ(lines[1].front().x, 10);
    EXPECT_EQ(lines[0].back().x, 110);
}

TEST(TraceDraw, DenseDataCostAtMostFourPointsPerColumn)
{
    std::vector<double> xs(200000), ys(200000);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = static_cast<double>(i);
        ys[i] = std::sin(static_cast<double>(i) * 0.01);
    }
    Trace t(xs, ys, 0, 199999, -1, 1);
    t.trace.SetStyle({0, 0, 0, false, false}); // one pixel: a single path
    platform::RecordingDC dc;
    t.trace.Draw(dc, trace_no_tags(), 10, 110, 100, 100);
    const auto lines = trace_polylines(dc);
    std::size_t total = 0;
    for (const auto& line : lines) {
        EXPECT_LE(line.size(), 500u);
        total += line.size();
    }
    EXPECT_LE(total, 4u * 101 + lines.size());
    // Continuous: each polyline starts where the one before ended.
    for (std::size_t k = 1; k < lines.size(); ++k)
        EXPECT_EQ(lines[k].front(), lines[k - 1].back());
}

TEST(TraceDraw, PerColumnReductionDrawsTheSamePixels)
{
    std::vector<double> xs(30000), ys(30000);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        xs[i] = static_cast<double>(i);
        ys[i] = std::sin(static_cast<double>(i) * 0.003) + 0.3 * std::sin(static_cast<double>(i) * 0.7);
    }
    // A y window that holds all the data (columns found by bisection) and
    // one that cuts it (the point-by-point runs).
    struct Case {
        int width;
        double y_limit;
    } cases[] = {{0, 1.5}, {1, 1.5}, {2, 1.5}, {0, 1.0}, {1, 1.0}, {2, 1.0}};
    for (const Case& c : cases) {
        const int width = c.width;
        Trace t(xs, ys, 0, 29999, -c.y_limit, c.y_limit);
        t.trace.SetStyle({0x0000FF, 0, width, false, false});
        QImage reduced(200, 120, QImage::Format_RGB32), full(200, 120, QImage::Format_RGB32);
        reduced.fill(Qt::white);
        full.fill(Qt::white);
        {
            platform::PainterDC dc(reduced);
            t.trace.Draw(dc, trace_no_tags(), 10, 110, 180, 100);
        }
        {
            // Every point, with the same pen.
            platform::PainterDC dc(full);
            platform::RecordingDC probe(dc.deviceCaps());
            t.trace.Draw(probe, trace_no_tags(), 10, 110, 180, 100);
            const auto pens = probe.lines("SelectExtPen");
            ASSERT_FALSE(pens.empty());
            const int pen_width = std::atoi(pens.front().substr(pens.front().find("width=") + 6).c_str());
            EXPECT_EQ(pen_width, width + 1); // 1, 2 and 3 pixels at 3 pixels per millimetre
            dc.selectPen(platform::Pen::createExtended(platform::PS_GEOMETRIC, pen_width, 0x0000FF));
            dc.intersectClipRect(10, 10, 190, 110);
            std::vector<platform::Point32> all;
            for (std::size_t i = 0; i < xs.size(); ++i) {
                int px = 0, py = 0;
                t.trace.ValueToPoint(xs[i], ys[i], px, py);
                all.push_back({px, py});
            }
            dc.polyline(all.data(), all.size());
        }
        int differ = 0;
        for (int yy = 0; yy < 120; ++yy)
            for (int xx = 0; xx < 200; ++xx)
                differ += reduced.pixel(xx, yy) != full.pixel(xx, yy);
        EXPECT_LE(differ, 2) << "width code " << width << ", y limit " << c.y_limit;
    }
}

// Long sorted data are scanned in parts at once; the parts must join without
// a column lost, doubled or split. Columns hold uneven point counts (x
// spacing grows) so that the part bounds fall anywhere in a column.
TEST(TraceDraw, LongDataScannedInPartsDrawEveryColumn)
{
    const std::size_t n = 3000000;
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        xs[i] = t * t + t;
        ys[i] = std::sin(t * 40) * 0.8 + 0.3 * std::sin(static_cast<double>(i) * 0.7);
    }
    for (const int width : {0, 1}) {
        Trace t(xs, ys, 0, 2, -1.2, 1.2);
        t.trace.SetStyle({0x0000FF, 0, width, false, false});
        QImage reduced(700, 120, QImage::Format_RGB32), full(700, 120, QImage::Format_RGB32);
        reduced.fill(Qt::white);
        full.fill(Qt::white);
        {
            platform::PainterDC dc(reduced);
            t.trace.Draw(dc, trace_no_tags(), 10, 110, 680, 100);
        }
        {
            platform::PainterDC dc(full);
            dc.selectPen(platform::Pen::createExtended(platform::PS_GEOMETRIC, width + 1, 0x0000FF));
            dc.intersectClipRect(10, 10, 690, 110);
            std::vector<platform::Point32> all(n);
            for (std::size_t i = 0; i < n; ++i)
                t.trace.ValueToPoint(xs[i], ys[i], all[i].x, all[i].y);
            dc.polyline(all.data(), all.size());
        }
        int differ = 0;
        for (int yy = 0; yy < 120; ++yy)
            for (int xx = 0; xx < 700; ++xx)
                differ += reduced.pixel(xx, yy) != full.pixel(xx, yy);
        EXPECT_LE(differ, 2) << "width code " << width;
    }
}

// The extremes of any run of a column, level above level, are those a scan
// of the run finds: runs within a block, across block and level bounds, to
// the end, over real parts of complex values; NaNs are passed over.
TEST(ExtremaLevels, RangesAreThoseOfAScan)
{
    const std::size_t n = 200003;
    std::vector<double> values(2 * n);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(static_cast<double>(i) * 0.37) * (1 + static_cast<double>(i % 977) / 100);
    values[2 * 4100] = NAN;
    values[2 * 70000] = NAN;
    for (const std::size_t stride : {std::size_t{1}, std::size_t{2}}) {
        const graph::ExtremaLevels levels(values.data(), stride, n);
        const std::pair<std::size_t, std::size_t> ranges[] = {
            {0, 1},        {0, n},       {5, 63},          {63, 65},        {64, 128},   {1, 4096 * 8 + 3},
            {4095, 4097},  {4100, 4101}, {70000, 70001},   {12345, 198765}, {n - 70, n}, {262143, n},
            {4096, 32768}, {511, 33281}, {100000, 100001}, {3, n - 3},
        };
        for (const auto& [from, to] : ranges) {
            double lo = 0, hi = 0;
            levels.Range(from, to, lo, hi);
            double scan_lo = DBL_MAX, scan_hi = -DBL_MAX;
            for (std::size_t i = from; i < to; ++i) {
                const double v = values[i * stride];
                scan_lo = v < scan_lo ? v : scan_lo;
                scan_hi = v > scan_hi ? v : scan_hi;
            }
            EXPECT_EQ(lo, scan_lo) << stride << " " << from << " " << to;
            EXPECT_EQ(hi, scan_hi) << stride << " " << from << " " << to;
        }
        // A small part of the values' memory.
        EXPECT_LT(levels.Bytes(), n * sizeof(double) / 3);
    }
}

// The points of segment a-b that lie in the box, by the line's own equation;
// false when none does.
bool cut_to_box(double& ax, double& ay, double& bx, double& by, double lo, double hi)
{
    double t0 = 0, t1 = 1;
    const double d[2] = {bx - ax, by - ay}, a[2] = {ax, ay};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (a[k] < lo || a[k] > hi)
                return false;
            continue;
        }
        double u = (lo - a[k]) / d[k], v = (hi - a[k]) / d[k];
        if (u > v)
            std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
    }
    if (t0 > t1)
        return false;
    const double sx = ax, sy = ay;
    ax = sx + t0 * d[0];
    ay = sy + t0 * d[1];
    bx = sx + t1 * d[0];
    by = sy + t1 * d[1];
    return true;
}

// Long sorted data zoomed and moved: whatever the window cuts (y beyond it
// above and below, x beyond both sides, the window above all the data), a
// frame drawn from the y values' extrema levels shows the pixels that every
// point's segment shows, cut where it leaves the picture.
TEST(TraceDraw, ZoomedLongDataDrawTheSamePixelsAsEveryPoint)
{
    const std::size_t n = 1000000;
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        xs[i] = t;
        ys[i] = std::sin(t * 40) + 0.2 * std::sin(static_cast<double>(i) * 0.9);
    }
    struct Window {
        double x0, x1, y0, y1;
    } windows[] = {
        {0, 1, -1.3, 1.3},        {0, 1, -0.5, 0.5},     {0.4, 0.45, -0.3, 0.9},
        {0.1, 0.1004, 0.55, 0.6}, {-0.2, 0.3, -2, -0.9}, {0.5, 0.9, 5, 6},
    };
    for (const Window& w : windows) {
        for (const int width : {0, 1}) {
            Trace t(xs, ys, w.x0, w.x1, w.y0, w.y1);
            ASSERT_NE(t.y.RealExtrema(), nullptr);
            t.trace.SetStyle({0x0000FF, 0, width, false, false});
            QImage reduced(400, 160, QImage::Format_RGB32), full(400, 160, QImage::Format_RGB32);
            reduced.fill(Qt::white);
            full.fill(Qt::white);
            {
                platform::PainterDC dc(reduced);
                t.trace.Draw(dc, trace_no_tags(), 10, 150, 380, 140);
            }
            {
                platform::PainterDC dc(full);
                // The trace's own pen: round ends and joins.
                dc.selectPen(
                    graph::TraceLinePen(dc, trace_no_tags(), t.trace.Style(), graph::DevicePenWidth(dc, width)));
                dc.intersectClipRect(10, 10, 390, 150);
                const auto px = [&](double x) { return 10 + std::trunc(380 * (x - w.x0) / (w.x1 - w.x0)); };
                const auto py = [&](double y) { return 150 - std::trunc(140 * (y - w.y0) / (w.y1 - w.y0)); };
                std::vector<platform::Point32> line;
                const auto flush = [&] {
                    if (line.size() >= 2)
                        dc.polyline(line.data(), line.size());
                    line.clear();
                };
                for (std::size_t i = 0; i + 1 < n; ++i) {
                    double ax = px(xs[i]), ay = py(ys[i]), bx = px(xs[i + 1]), by = py(ys[i + 1]);
                    const bool whole = std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by)}) < 3000;
                    if (!whole && !cut_to_box(ax, ay, bx, by, -3000, 3000)) {
                        flush();
                        continue;
                    }
                    const platform::Point32 a{static_cast<int>(ax), static_cast<int>(ay)};
                    if (line.empty() || !(line.back() == a)) {
                        flush();
                        line.push_back(a);
                    }
                    line.push_back({static_cast<int>(bx), static_cast<int>(by)});
                    if (!whole)
                        flush();
                }
                flush();
            }
            int differ = 0;
            for (int yy = 0; yy < 160; ++yy)
                for (int xx = 0; xx < 400; ++xx)
                    differ += reduced.pixel(xx, yy) != full.pixel(xx, yy);
            // A column's stroke turns at other vertices than the points do,
            // which may move a pixel at a few turns; a lost or doubled column,
            // or a cut made in the wrong place, moves dozens.
            EXPECT_LE(differ, 6) << "window " << w.x0 << " " << w.x1 << " " << w.y0 << " " << w.y1 << ", width code "
                                 << width;
        }
    }
}

// A long trace read block by block, its limits deferred to the end and its
// y extremes made at the first frame (both on threads), stands with the
// limits of all its points and draws, in every pixel column, the span from
// the lowest to the highest of that column's points (a plain per-column
// reading of the points); the trace made from all its points at once draws
// the very same picture. A block lost or read twice, a part scanned from
// the wrong place, a level joined wrongly moves the span of some column.
TEST(TraceDraw, ATraceReadInBlocksDrawsEachColumnsSpanOfItsPoints)
{
    constexpr std::size_t kBlock = 100000;
    const std::size_t n = (std::size_t{1} << 22) + 123457; // levels made on threads
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        xs[i] = t;
        ys[i] = 0.4 * std::sin(t * 9) + 0.3 * ((i * 7919) % 1000) / 1000.0;
    }
    // Lone extremes in the middle of the columns they fall in, late in the
    // data, where only the last blocks hold them.
    ys[n - n / 7] = 2.5;
    ys[n - n / 3] = -1.5;
    const auto first_block = [](const char* name, const std::vector<double>& all) {
        return column(name, std::vector<double>(all.begin(), all.begin() + kBlock));
    };
    CGraphVector x(first_block("x", xs), 0), y(first_block("y", ys), 1);
    CGraphTrace read(&x, &y, 3);
    {
        graph::BackgroundParts x_room = x.ReserveRoom(n), y_room = y.ReserveRoom(n);
        for (std::size_t at = kBlock; at < n; at += kBlock) {
            const std::size_t points = std::min(kBlock, n - at);
            ASSERT_TRUE(read.AppendPoints({{false, xs.data() + at, points}, {false, ys.data() + at, points}},
                                          graph::AppendedLimits::Deferred));
        }
    }
    read.TakeDeferredLimits();
    EXPECT_EQ(read.AxisMinimum(0), 0.0);
    EXPECT_EQ(read.AxisMaximum(0), xs.back());
    EXPECT_EQ(read.AxisMinimum(1), -1.5);
    EXPECT_EQ(read.AxisMaximum(1), 2.5);
    EXPECT_TRUE(x.Increasing());
    EXPECT_TRUE(y.NonMonotonic());

    Trace whole(xs, ys, 0, xs.back(), -1.5, 2.5);
    QImage image_read(400, 160, QImage::Format_RGB32), image_whole(400, 160, QImage::Format_RGB32);
    for (auto [trace, image] : {std::pair{&read, &image_read}, std::pair{&whole.trace, &image_whole}}) {
        trace->SetLimits(0, trace->AxisMinimum(0), trace->AxisMaximum(0));
        trace->SetLimits(1, trace->AxisMinimum(1), trace->AxisMaximum(1));
        trace->SetStyle({0x0000FF, 0, 0, false, false});
        image->fill(Qt::white);
        platform::PainterDC dc(*image);
        trace->Draw(dc, trace_no_tags(), 10, 150, 380, 140);
    }
    EXPECT_EQ(image_read, image_whole);

    // Each column's lowest and highest row among its points, read plainly.
    std::vector<int> top(400, 1000), bottom(400, -1);
    for (std::size_t i = 0; i < n; ++i) {
        int px = 0, py = 0;
        read.ValueToPoint(xs[i], ys[i], px, py);
        ASSERT_TRUE(px >= 0 && px < 400) << i;
        top[px] = std::min(top[px], py);
        bottom[px] = std::max(bottom[px], py);
    }
    int columns_checked = 0;
    for (int px = 11; px < 389; ++px) {
        if (bottom[px] < 0)
            continue;
        int drawn_top = 1000, drawn_bottom = -1;
        for (int py = 0; py < 160; ++py)
            if (image_read.pixel(px, py) != QColor(Qt::white).rgb()) {
                drawn_top = std::min(drawn_top, py);
                drawn_bottom = std::max(drawn_bottom, py);
            }
        // The strokes that join neighbouring columns may reach a row past a
        // column's own points.
        EXPECT_NEAR(drawn_top, top[px], 1) << "column " << px;
        EXPECT_NEAR(drawn_bottom, bottom[px], 1) << "column " << px;
        ++columns_checked;
    }
    EXPECT_GE(columns_checked, 370);
}

// The levels are made once for the points a vector holds, and made again
// only when they change.
TEST(TraceDraw, ExtremaLevelsAreKeptWhileThePointsStay)
{
    std::vector<double> values(100000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<double>(i % 1000);
    CGraphVector y(column("y", values), 1);
    const graph::ExtremaLevels* first = y.RealExtrema();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(y.RealExtrema(), first);
    CGraphVector copy(y, true);
    EXPECT_EQ(copy.RealExtrema(), first) << "a copy holds the same points";
    ImportedColumn more = column("y", {5000.0});
    ASSERT_TRUE(y.Append(more));
    const graph::ExtremaLevels* second = y.RealExtrema();
    ASSERT_NE(second, nullptr);
    double lo = 0, hi = 0;
    second->Range(0, second->Count(), lo, hi);
    EXPECT_EQ(hi, 5000.0);
    EXPECT_EQ(copy.RealExtrema()->Count(), values.size());
    CGraphVector short_one(column("y", {1, 2, 3}), 1);
    EXPECT_EQ(short_one.RealExtrema(), nullptr);
}

// Extremes made part by part while a vector is read give the ranges a scan
// gives: parts that end inside a block, real parts of complex points, a
// part appended after a copy took the buffer, a part after points were cut.
TEST(TraceDraw, ExtremaMadeWhileReadingAreThoseOfAScan)
{
    struct Case {
        const char* what;
        bool complex;
        bool copy_midway; // a copy shares the buffer before the third part
        bool cut_midway;  // the length shrinks before the third part
    } cases[] = {
        {"real", false, false, false},
        {"complex", true, false, false},
        {"copied midway", false, true, false},
        {"cut midway", false, false, true},
    };
    const std::size_t parts[] = {70001, 33, 64 * 500 + 7, 41000};
    for (const Case& c : cases) {
        std::vector<double> all;
        script::ScriptVector shorter; // outlives the vector that takes it
        std::unique_ptr<CGraphVector> y, copy;
        double phase = 0;
        for (std::size_t p = 0; p < std::size(parts); ++p) {
            std::vector<double> part;
            for (std::size_t i = 0; i < parts[p]; ++i, phase += 0.61)
                part.push_back(std::sin(phase) * (1 + std::fmod(phase, 7.0)));
            ImportedColumn col = column("y", part);
            if (c.complex) {
                col.complex = true;
                for (double v : part)
                    col.complex_values.emplace_back(v, -v);
                col.real.clear();
            }
            if (p == 2 && c.copy_midway)
                copy = std::make_unique<CGraphVector>(*y, true);
            if (p == 2 && c.cut_midway) {
                // The points past 60000 are dropped (as a shorter record
                // would leave them).
                shorter.name = "y";
                shorter.length = 60000;
                shorter.real_data = y->real_data();
                y->SetData("y", y->real_data(), nullptr, 60000, &shorter);
                shorter.real_data.reset(); // the buffer is the vector's alone again
                all.resize(60000);
            }
            if (p == 0)
                y = std::make_unique<CGraphVector>(col, 1);
            else
                ASSERT_TRUE(y->Append(col)) << c.what;
            all.insert(all.end(), part.begin(), part.end());
            y->ExtendExtrema();
        }
        const graph::ExtremaLevels* levels = y->RealExtrema();
        ASSERT_NE(levels, nullptr) << c.what;
        ASSERT_EQ(levels->Count(), all.size()) << c.what;
        const std::size_t n = all.size();
        for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, n},
                                       {1, 64 * 1100 + 3},
                                       {70000, 70040},
                                       {60001, n - 5},
                                       {100000, n},
                                       {60032, 60160},
                                       {64000, 64064}}) {
            double lo = 0, hi = 0;
            levels->Range(from, to, lo, hi);
            EXPECT_EQ(lo, *std::min_element(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to)))
                << c.what << " " << from << " " << to;
            EXPECT_EQ(hi, *std::max_element(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to)))
                << c.what << " " << from << " " << to;
        }
    }
}

TEST(TraceDraw, SampleDrawingUsesThinSolidLinesAndKeepsNoMapping)
{
    Trace t({0, 1}, {0, 1}, 0, 1, 0, 1);
    t.trace.SetStyle({0x00FF00, 3, 2, false, false});
    platform::RecordingDC dc;
    t.trace.Draw(dc, TraceDrawContext{}, 0, 20, 40, 20, 0, 1, 0, 1);
    EXPECT_EQ(t.trace.Style().line_style, 3);
    EXPECT_EQ(t.trace.origin[0], 10); // unchanged by the sample drawing
    EXPECT_EQ(dc.count("Ellipse"), 0u);
    ASSERT_EQ(dc.count("Polyline"), 1u);
    EXPECT_NE(dc.lines("SelectExtPen").front().find("style=0x10000 "), std::string::npos); // solid
}

TEST(TraceDraw, TagIsFilledWhenSelectedOnTheCurrentPlot)
{
    struct Case {
        bool selected, current, filled;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        Trace t({0, 1}, {0, 1}, 0, 1, 0, 1);
        t.trace.SetStyle({0x000080, 0, 0, false, false});
        t.trace.SetSelected(c.selected);
        TraceDrawContext context;
        context.current_plot = c.current;
        platform::RecordingDC dc;
        t.trace.Draw(dc, context, 10, 110, 100, 100);
        ASSERT_EQ(dc.count("Ellipse"), 1u);
        const std::string brush = c.filled ? "color=000080" : "color=BFBFDF";
        bool found = false;
        for (const std::string& line : dc.lines("SelectBrush"))
            found = found || line.find(brush) != std::string::npos;
        EXPECT_TRUE(found) << c.selected << c.current;
        EXPECT_EQ(t.trace.drawn_tag_x, 1);
    }
}

TEST(TraceDraw, BarsStandOnZeroOrOnTheBottomOfALogAxis)
{
    struct Case {
        bool log_y;
        double y0, y1;
        const char* rectangle;
    } cases[] = {{false, -1, 1, "Rectangle 58 35 62 60"}, {true, -1, 1, "Rectangle 58 35 62 110"}};
    for (const Case& c : cases) {
        Trace t({5, 6}, {c.log_y ? std::pow(10.0, 0.5) : 0.5, 0.25}, 0, 10, c.y0, c.y1);
        t.trace.SetLog(1, c.log_y);
        t.trace.SetStyle({0x0000FF, 10, 0, false, false});
        platform::RecordingDC dc;
        t.trace.Draw(dc, trace_no_tags(), 10, 110, 100, 100);
        const auto rects = dc.lines("Rectangle");
        ASSERT_FALSE(rects.empty());
        EXPECT_EQ(rects.front(), c.rectangle) << c.log_y;
        EXPECT_EQ(dc.count("Polyline"), 0u);
    }
}

TEST(TraceDraw, MetafileTagTextStandsOnItsBaseline)
{
    Trace t({0, 1}, {0, 1}, 0, 1, 0, 1);
    platform::RecordingDC dc(platform::DeviceCaps{}, false, true);
    t.trace.DrawLegendMarker(dc, TraceDrawContext{}, 20, 40, true, 12);
    ASSERT_EQ(dc.count("Ellipse"), 1u);
    EXPECT_EQ(dc.count("SetTextAlign"), 2u);
    EXPECT_EQ(dc.textAlign(), platform::TA_LEFT | platform::TA_TOP); // restored
}

TEST(TraceDraw, MaskedDrawingAndsOntoTheDevice)
{
    Trace t({0, 1}, {0.5, 0.5}, 0, 1, 0, 1);
    t.trace.SetStyle({0x00FF00FF, 0, 0, false, false}); // magenta
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 255)); // cyan
    {
        platform::PainterDC dc(image);
        t.trace.DrawMasked(dc, trace_no_tags(), 10, 110, 100, 100);
    }
    EXPECT_EQ(image.pixelColor(50, 60), QColor(0, 0, 255)); // cyan AND magenta
    EXPECT_EQ(image.pixelColor(50, 30), QColor(0, 255, 255));
    EXPECT_EQ(t.trace.origin[0], 10);
}

TEST(TraceDraw, StyleTables)
{
    const int hatches[][2] = {{10, platform::HS_FDIAGONAL},
                              {11, platform::HS_BDIAGONAL},
                              {12, platform::HS_DIAGCROSS},
                              {13, platform::HS_HORIZONTAL},
                              {14, platform::HS_CROSS}};
    for (const auto& h : hatches)
        EXPECT_EQ(graph::HatchStyleForCode(h[0]), h[1]);
    const int widths[][3] = {{0, 3, 1}, {1, 3, 2}, {2, 3, 3}, {3, 3, 3}, {0, 10, 3}, {1, 10, 7}, {0, 1, 1}};
    for (const auto& w : widths)
        EXPECT_EQ(graph::PenWidthForCode(w[0], w[1]), w[2]) << w[0] << " " << w[1];
}

TEST(TraceDraw, TickLabelWidth)
{
    Trace lin({0, 1}, {0, 1}, 0, 1, 0, 1);
    EXPECT_GE(lin.trace.GetTickLabelWidth(0, 3), 3);
    lin.trace.SetLog(1, true);
    lin.trace.SetLimits(1, -3, 3);
    EXPECT_GE(lin.trace.GetTickLabelWidth(1, 3), 2);
}

// ---------------------------------------------------------------------------
// Offscreen images against stored ones

struct TraceGolden {
    const char* name;
    std::vector<double> xs, ys;
    bool log_x, log_y;
    double limits[4];
    graph::TraceStyle style;
};

QImage render_trace_golden(const TraceGolden& g)
{
    CGraphVector x(column("x", g.xs), 0), y(column("y", g.ys), 1);
    x.ComputeLimits();
    y.ComputeLimits();
    CGraphTrace t(&x, &y, 1);
    t.SetLog(0, g.log_x);
    t.SetLog(1, g.log_y);
    t.SetLimits(0, g.limits[0], g.limits[1]);
    t.SetLimits(1, g.limits[2], g.limits[3]);
    t.SetStyle(g.style);
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    platform::PainterDC dc(image);
    t.Draw(dc, trace_no_tags(), 5, 95, 150, 90);
    return image;
}

std::vector<TraceGolden> trace_goldens()
{
    std::vector<double> t, wave, freq, gain, bars_x, bars_y;
    for (int i = 0; i <= 400; ++i) {
        t.push_back(i * 1e-5);
        wave.push_back(std::sin(i * 0.05) * std::exp(-i * 0.004));
    }
    for (int i = 0; i <= 60; ++i) {
        const double f = std::pow(10.0, 1 + i * 0.1);
        freq.push_back(f);
        gain.push_back(1000 / std::sqrt(1 + (f / 1000) * (f / 1000)));
    }
    for (int i = 1; i <= 9; ++i) {
        bars_x.push_back(i);
        bars_y.push_back(std::pow(10.0, (i % 4) * 0.7));
    }
    return {
        {"trace_linear_dash", t, wave, false, false, {0, 4e-3, -1, 1}, {0x00C00000, 1, 1, false, false}},
        {"trace_log_axes", freq, gain, true, true, {1, 7, -1, 4}, {0x000000C0, 0, 2, false, false}},
        {"trace_bars_log_y", bars_x, bars_y, false, true, {0, 10, -0.5, 2.5}, {0x00008000, 10, 1, false, true}},
        {"trace_markers", bars_x, bars_y, false, false, {0, 10, 0, 120}, {0x00800080, 7, 1, true, false}},
    };
}

TEST(TraceGolden, ImagesMatchTheStoredOnes)
{
    for (const TraceGolden& g : trace_goldens())
        graph_test::expect_golden(render_trace_golden(g), g.name, 8);
}

} // namespace
