// The Safe drawing wrappers: the direct path, the reduced path of the 16-bit
// engines, clipping, Bezier flattening and multi-line extents.
#include "symbols/gdi_utils.h"

#include "shape_test_support.h"

#include <gtest/gtest.h>

using namespace symbols;
using platform::RecordingDC;
using shapetest::figureCalls;

namespace {

class GdiUtilsTest : public shapetest::ShapeTest {
protected:
    // Draws on dc as a Windows 9x engine does.
    void win9x(RecordingDC& dc)
    {
        settings.platform = GraphicsPlatform::Windows9x;
        lend(dc);
    }
};

TEST_F(GdiUtilsTest, ThinRectanglesBecomeLines)
{
    struct Case {
        std::int32_t l, t, r, b;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, 0, 1000, -35, {"MoveTo 0 0", "LineTo 1000 0"}},  // 35 high: a line along the top
        {0, 0, 1000, -36, {"Rectangle 0 0 1000 -36"}},       // 36 high: a rectangle
        {0, 0, 35, -1000, {"MoveTo 0 0", "LineTo 0 -1000"}}, // 35 wide: a line down the left side
        {0, 0, 36, -1000, {"Rectangle 0 0 36 -1000"}},
    };
    for (const Case& c : cases) {
        RecordingDC dc;
        SafeRectangle(dc, c.l, c.t, c.r, c.b);
        EXPECT_EQ(figureCalls(dc), c.calls) << c.r << " " << c.b;
    }
}

TEST_F(GdiUtilsTest, ReducedRectangleOn16BitEngines)
{
    RecordingDC dc;
    win9x(dc);
    dc.setMapMode(platform::MM_HIMETRIC);
    dc.selectPen(platform::Pen::create(platform::PS_SOLID, 50, 0));
    dc.clear();
    SafeRectangle(dc, 0, 0, 40000, -100);
    const std::vector<std::string> expected{"SetMapMode 2", "SelectPen style=0 width=5 color=000000",
                                            "Rectangle 0 0 4000 -10", "SetMapMode 3",
                                            "SelectPen style=0 width=50 color=000000"};
    EXPECT_EQ(dc.log(), expected);

    // Wholly outside the box after clamping: nothing is drawn.
    dc.clear();
    SafeRectangle(dc, 400000, 0, 500000, -100);
    EXPECT_EQ(figureCalls(dc), std::vector<std::string>{});
    EXPECT_EQ(dc.mapMode(), platform::MM_HIMETRIC);

    // On the NT family the same figure is drawn as it is.
    settings.platform = GraphicsPlatform::WindowsNT;
    dc.clear();
    SafeRectangle(dc, 0, 0, 40000, -100);
    EXPECT_EQ(dc.log(), std::vector<std::string>{"Rectangle 0 0 40000 -100"});
}

TEST_F(GdiUtilsTest, SafeLineDrawsASecondSegmentOnlyForSheetPoints)
{
    RecordingDC dc;
    SafeLine(dc, 10, -10, 50, -50, -1, 1);
    EXPECT_EQ(figureCalls(dc), (std::vector<std::string>{"MoveTo 10 -10", "LineTo 50 -50"}));
    dc.clear();
    SafeLine(dc, 10, -10, 50, -50, 100, -100);
    EXPECT_EQ(figureCalls(dc), (std::vector<std::string>{"MoveTo 10 -10", "LineTo 50 -50", "LineTo 100 -100"}));

    win9x(dc);
    dc.clear();
    SafeLine(dc, 0, 0, 400000, -200000);
    // Reduced to (40000, -20000), then clipped at x = 32767 along the line.
    EXPECT_EQ(figureCalls(dc), (std::vector<std::string>{"MoveTo 0 0", "LineTo 32767 -16383"}));
}

TEST_F(GdiUtilsTest, ClipSegmentKeepsTheLine)
{
    Point32 a{0, 0}, b{65534, 65534};
    ClipSegment16(a, b);
    EXPECT_EQ(a, (Point32{0, 0}));
    EXPECT_EQ(b, (Point32{32767, 32767}));

    Point32 c{-100000, 5}, d{100000, 5}; // horizontal: each end clamped
    ClipSegment16(c, d);
    EXPECT_EQ(c, (Point32{-32768, 5}));
    EXPECT_EQ(d, (Point32{32767, 5}));

    Point32 e{1, 2}, f{3, 4}; // inside: unchanged
    ClipSegment16(e, f);
    EXPECT_EQ(f, (Point32{3, 4}));
}

TEST_F(GdiUtilsTest, ScalePolylineInsertsBoxCorners)
{
    // A closed outline that leaves the box through the right side and comes
    // back through the top: the corner those sides share is inserted.
    std::vector<Point32> pts{{0, 0}, {60000, 0}, {60000, 60000}, {0, 40000}};
    ASSERT_TRUE(ScalePolylineClipped(pts, true));
    EXPECT_EQ(pts, (std::vector<Point32>{{0, 0}, {32767, 0}, {32767, 32767}, {0, 32767}, {0, 0}}));
    // Every point lies in the box and the corner (32767, 32767) is present.
    for (const Point32& p : pts) {
        EXPECT_GE(p.x, -32768);
        EXPECT_LE(p.x, 32767);
        EXPECT_GE(p.y, -32768);
        EXPECT_LE(p.y, 32767);
    }
    EXPECT_NE(std::find(pts.begin(), pts.end(), Point32{32767, 32767}), pts.end());
    EXPECT_EQ(pts.front(), (Point32{0, 0}));
    EXPECT_EQ(pts.back(), (Point32{0, 0}));

    std::vector<Point32> inside{{1, 1}, {2, 2}};
    ASSERT_TRUE(ScalePolylineClipped(inside, false));
    EXPECT_EQ(inside, (std::vector<Point32>{{1, 1}, {2, 2}}));
}

TEST_F(GdiUtilsTest, BezierFlattening)
{
    const Point32 same[4] = {{0, 0}, {100, 100}, {200, 100}, {0, 0}};
    RecordingDC dc;
    SafePolyBezier(dc, same, 4);
    win9x(dc);
    SafePolyBezier(dc, same, 4);
    EXPECT_TRUE(dc.log().empty()); // start = end: nothing on any platform

    const Point32 chord7000[4] = {{0, 0}, {1000, 3000}, {6000, 3000}, {7000, 0}};
    EXPECT_EQ(BezierSampleCount(chord7000), 70);
    dc.clear();
    DrawBezierAsPolyline(dc, chord7000);
    ASSERT_EQ(dc.count("Polyline"), 1u);
    const std::string line = dc.lines("Polyline")[0];
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 2 * 71); // 71 points
    EXPECT_NE(line.find(" 7000 0"), std::string::npos);

    const Point32 far[4] = {{0, 0}, {0, 0}, {90000, 0}, {90000, 0}};
    EXPECT_EQ(BezierSampleCount(far), 500);
    EXPECT_EQ(BezierPoint(chord7000, 0.0), (Point32{0, 0}));
    EXPECT_EQ(BezierPoint(chord7000, 1.0), (Point32{7000, 0}));
    EXPECT_EQ(BezierPoint(chord7000, 0.5), (Point32{3500, 2250}));
}

TEST_F(GdiUtilsTest, MultiLineTextExtent)
{
    RecordingDC dc;
    platform::LogFont f;
    f.height = -100; // recording metrics: 50 wide per character, 100 high
    dc.selectFont(f);
    EXPECT_EQ(GetMultiLineTextExtent(dc, "A\r\n\r\nB"), (Size32{50 + 50, 200}));
    EXPECT_EQ(GetMultiLineTextExtent(dc, "AB"), (Size32{100 + 50, 100}));
    EXPECT_EQ(GetMultiLineTextExtent(dc, ""), (Size32{0, 0}));
    EXPECT_EQ(GetMultiLineTextExtent(dc, "ABCD\r\nX", 2), (Size32{100 + 50, 100}));
}

TEST_F(GdiUtilsTest, EllipseFallbackSegmentCounts)
{
    EXPECT_EQ(EllipseSegmentCount(-1000, 1000, 1000, -1000), 128);
    EXPECT_EQ(EllipseSegmentCount(-100, 100, 100, -100), 62);
    EXPECT_EQ(EllipseSegmentCount(0, 0, 2, -1), 4); // too small for the rule: at least four

    RecordingDC dc;
    SafeArcAsPolyline(dc, -100, 100, 100, -100, 100, 0, 0, 100); // a quarter, counter-clockwise
    ASSERT_EQ(dc.count("Polyline"), 1u);
    const std::string line = dc.lines("Polyline")[0];
    EXPECT_EQ(line.rfind("Polyline 100 0", 0), 0u);
    EXPECT_NE(line.find(" 0 100"), std::string::npos);
}

TEST_F(GdiUtilsTest, ReducedTextAndBitmaps)
{
    RecordingDC dc;
    win9x(dc);
    dc.setMapMode(platform::MM_HIMETRIC);
    platform::LogFont f;
    f.height = -300;
    dc.selectFont(f);
    dc.clear();
    SafeTextOut(dc, 50000, -1000, "X");
    EXPECT_EQ(dc.lines("TextOut"), std::vector<std::string>{"TextOut 5000 -100 \"X\""});
    EXPECT_EQ(dc.currentFont().height, -300);
    EXPECT_EQ(dc.mapMode(), platform::MM_HIMETRIC);

    dc.clear();
    Rect32 r{0, 0, 50000, -50000};
    EXPECT_GT(SafeDrawText(dc, "X", r, 0), 0);
    ASSERT_EQ(dc.count("DrawText"), 1u);
    EXPECT_EQ(dc.lines("DrawText")[0].rfind("DrawText 0 0 5000 -5000", 0), 0u);
    Rect32 outside{0, 0, 500000, -50000};
    EXPECT_EQ(SafeDrawText(dc, "X", outside, 0), 0);
    EXPECT_EQ(dc.count("DrawText"), 1u);
}

} // namespace
