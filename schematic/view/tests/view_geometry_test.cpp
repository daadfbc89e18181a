// The view's arithmetic as tables: conversions, zoom steps and clamps,
// snapping, scrolling into view, autoscroll steps and the visible grid.
#include "schematic/view/view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace schematic {
namespace {

TEST(ViewGeometry, ConversionsTruncateTowardZero)
{
    struct Case {
        double zoom;
        Point32 drawing;
        Point32 view; // drawing to view
        Point32 back; // view to drawing of `view`
    };
    const Case cases[] = {
        {1.0, {127, -128}, {127, -128}, {127, -128}},
        {1.5, {101, -101}, {151, -151}, {100, -100}},
        {0.5, {3, -3}, {1, -1}, {2, -2}},
        {0.25, {3, -3}, {0, 0}, {0, 0}},
        {16.0, {25400, -25400}, {406400, -406400}, {25400, -25400}},
    };
    for (const Case& c : cases) {
        const Point32 v = DrawingToView(c.drawing, c.zoom);
        EXPECT_EQ(v.x, c.view.x) << c.zoom;
        EXPECT_EQ(v.y, c.view.y) << c.zoom;
        const Point32 d = ViewToDrawing(v, c.zoom);
        EXPECT_EQ(d.x, c.back.x) << c.zoom;
        EXPECT_EQ(d.y, c.back.y) << c.zoom;
    }
    // A zoom far past the 32-bit range stops at its edge instead of wrapping.
    EXPECT_EQ(DrawingToView({2000000000, -2000000000}, 16).x, 2147483647);
    EXPECT_EQ(DrawingToView({2000000000, -2000000000}, 16).y, -2147483648);
    EXPECT_TRUE(DrawingToViewRect({10, -10, 30, -30}, 1.5) == (Rect32{15, -15, 45, -45}));
}

TEST(ViewGeometry, ZoomCommandsAndClamps)
{
    struct Case {
        int command;
        double zoom;
        double scaleFactor;
        double expected;
    };
    const Case cases[] = {
        {kZoomIn, 4, 1, 8},
        {kZoomIn, 8, 1, 16},
        {kZoomIn, 10, 1, 16},
        {kZoomIn, 16, 1, 16},
        {kZoomOut, 1, 1, 0.5},
        {kZoomOut, 0.5, 1, 0.25},
        {kZoomOut, 0.3, 1, 0.25},
        {kZoomQuarter, 3, 2, 0.5},
        {kZoomHalf, 3, 2, 1},
        {kZoomDefault, 3, 2, 2},
        {kZoomDouble, 3, 2, 4},
        // The presets are not held to 0.25..16.
        {kZoomFourTimes, 1, 5, 20},
    };
    for (const Case& c : cases) {
        const auto z = ZoomForCommand(c.command, c.zoom, c.scaleFactor);
        ASSERT_TRUE(z.has_value()) << c.command;
        EXPECT_DOUBLE_EQ(*z, c.expected) << c.command << " at " << c.zoom;
    }
    EXPECT_FALSE(ZoomForCommand(32959, 1, 1).has_value());
    EXPECT_FALSE(ZoomForCommand(32951, 1, 1).has_value());
}

TEST(ViewGeometry, WindowStaysInsideTheExtent)
{
    struct Case {
        Point32 in;
        Size32 total;
        Size32 visible;
        Point32 out;
    };
    const Case cases[] = {
        {{9000, -500}, {10000, 8000}, {3000, 2000}, {7000, -500}}, // past the right
        {{100, -7000}, {10000, 8000}, {3000, 2000}, {100, -6000}}, // past the bottom
        {{-5, 5}, {10000, 8000}, {3000, 2000}, {0, 0}},            // left of and above the origin
        {{100, -100}, {1000, 1000}, {3000, 3000}, {0, 0}},         // window larger than the extent
        {{400, -300}, {10000, 8000}, {3000, 2000}, {400, -300}},
    };
    for (const Case& c : cases) {
        const Point32 p = ClampWindowOrigin(c.in, c.total, c.visible);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
    }
    const Size32 s = ScaledTotal({10000, 8000}, 1, 2.5);
    EXPECT_EQ(s.cx, 25000);
    EXPECT_EQ(s.cy, 20000);
}

TEST(ViewGeometry, ZoomKeepsTheFocusPoint)
{
    // Centred: the focus comes to the middle of a 4000 by 3000 window.
    Point32 o = ZoomOrigin({1000, -1000}, 1, 2, true, {0, 0}, {4000, 3000});
    EXPECT_EQ(o.x, 2000 - 2000);
    EXPECT_EQ(o.y, -2000 + 1500);
    // Not centred: the focus stays 1000 right of and 1000 below the window's
    // top-left corner.
    o = ZoomOrigin({1000, -1000}, 1, 2, false, {0, 0}, {4000, 3000});
    EXPECT_EQ(o.x, 1000);
    EXPECT_EQ(o.y, -1000);
}

// Zooming about a point of the window: the extent follows the zoom, the
// drawing point under the focus keeps its place in the window unless the
// extent's edge stops the window, and it never leaves the window.
TEST(ViewGeometry, ZoomAboutAFocusKeepsItsDrawingPointInPlace)
{
    const Size32 visible{20000, 15000};
    const ZoomedWindow start{1, {100000, 80000}, {30000, -30000}};
    struct Case {
        double zoom;
        Point32 focus;
        bool centre;
        ZoomedWindow expected;
    };
    const Case cases[] = {
        // 5000 right of and 3000 below the window's corner, before and after.
        {2, {35000, -33000}, false, {2, {200000, 160000}, {65000, -63000}}},
        {0.5, {35000, -33000}, false, {0.5, {50000, 40000}, {12500, -13500}}},
        // To the middle of the window.
        {2, {35000, -33000}, true, {2, {200000, 160000}, {60000, -58500}}},
        {0.5, {31000, -31000}, false, {0.5, {50000, 40000}, {14500, -14500}}},
        // An extent hardly larger than the window: the window stops at its
        // far corner.
        {0.25, {31000, -31000}, false, {0.25, {25000, 20000}, {5000, -5000}}},
    };
    for (const Case& c : cases) {
        const ZoomedWindow z = ZoomAbout(start, visible, c.zoom, c.focus, c.centre);
        EXPECT_DOUBLE_EQ(z.zoom, c.expected.zoom);
        EXPECT_EQ(z.total, c.expected.total) << c.zoom;
        EXPECT_EQ(z.topLeft, c.expected.topLeft) << c.zoom << (c.centre ? " centred" : " in place");
    }

    // Stepping in and out over the whole range about one drawing point: it
    // stays inside the window at every step.
    const Point32 drawingPoint{34321, -32123};
    ZoomedWindow w = start;
    for (const double zoom : {2.0, 4.0, 8.0, 16.0, 8.0, 1.0, 0.5, 0.25, 1.0}) {
        const Point32 focus = DrawingToView(drawingPoint, w.zoom);
        w = ZoomAbout(w, visible, zoom, focus, false);
        const Point32 now = DrawingToView(drawingPoint, zoom);
        EXPECT_TRUE(PointInRect(now, {w.topLeft.x, w.topLeft.y, w.topLeft.x + visible.cx, w.topLeft.y - visible.cy}))
            << "lost the point at zoom " << zoom;
    }
}

TEST(ViewGeometry, PointsAndWheelFollowTheZoom)
{
    EXPECT_EQ(RescaledViewPoint({27940, -27940}, 1, 2), (Point32{55880, -55880}));
    EXPECT_EQ(RescaledViewPoint({1001, -1001}, 2, 1), (Point32{500, -500}));
    EXPECT_EQ(RescaledViewPoint({1001, -1001}, 0, 1), (Point32{1001, -1001}));

    struct Case {
        std::int32_t delta;
        double zoom;
        double expected;
    };
    const Case cases[] = {
        {120, 1, 1.1},     {-120, 1, 0.9},    {240, 1, 1.2}, {240, 15, 16},
        {-120, 0.3, 0.27}, {-240, 0.3, 0.25}, {60, 2, 2},    {-60, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(WheelZoom(c.delta, c.zoom), c.expected, 1e-12) << c.delta << " at " << c.zoom;
}

TEST(ViewGeometry, ZoomToolRectangle)
{
    struct Case {
        Rect32 rect;
        bool ctrl;
        double zoom;
        Point32 topLeft;
        Point32 centre;
    };
    const Size32 visible{4000, 3000};
    const Case cases[] = {
        // A click: the default scale, or a quarter of it with Ctrl, centred.
        {{1000, -1000, 1000, -1000}, false, 1, {-1000, 500}, {1000, -1000}},
        {{1000, -1000, 1000, -1000}, true, 0.25, {250 - 2000, -250 + 1500}, {250, -250}},
        // The width decides: centred vertically.
        {{0, 0, 1000, -500}, false, 4, {0, 500}, {2000, -1000}},
        // The height decides: centred horizontally; corners given backwards.
        {{1000, -1000, 0, 0}, false, 3, {-500, 0}, {1500, -1500}},
        // Held to 16.
        {{0, 0, 100, -100}, false, 16, {-1200, 0}, {800, -800}},
    };
    for (const Case& c : cases) {
        const RectZoom z = ZoomToRectRule(c.rect, visible, 1, c.ctrl);
        EXPECT_DOUBLE_EQ(z.zoom, c.zoom);
        EXPECT_EQ(z.topLeft.x, c.topLeft.x) << c.zoom;
        EXPECT_EQ(z.topLeft.y, c.topLeft.y) << c.zoom;
        EXPECT_EQ(z.centre.x, c.centre.x) << c.zoom;
        EXPECT_EQ(z.centre.y, c.centre.y) << c.zoom;
    }
}

TEST(ViewGeometry, SnapToGrid)
{
    struct Case {
        double pitch;
        Point32 in;
        Point32 out;
    };
    const Case cases[] = {
        {254, {127, -127}, {0, 0}}, // a half goes toward zero
        {254, {128, -128}, {254, -254}},
        {254, {254, -254}, {254, -254}},
        {254, {381, -381}, {254, -254}},
        {254, {382, -382}, {508, -508}},
        // Outside the drawing area the point is cut toward zero.
        {254, {-128, 128}, {0, 0}},
        {254, {-300, 300}, {-254, 254}},
        // At zoom 2 the pitch is 508 view units.
        {508, {254, -254}, {0, 0}},
        {508, {255, -255}, {508, -508}},
        // A pitch that is no whole number: lines at trunc(k * p).
        {63.5, {94, -94}, {63, -63}},
        {63.5, {95, -95}, {127, -127}},
        // No pitch: the point stays.
        {0, {17, -17}, {17, -17}},
    };
    for (const Case& c : cases) {
        const Point32 p = SnapToGrid(c.in, c.pitch);
        EXPECT_EQ(p.x, c.out.x) << c.pitch << " x " << c.in.x;
        EXPECT_EQ(p.y, c.out.y) << c.pitch << " y " << c.in.y;
    }
    EXPECT_DOUBLE_EQ(GridPitch(0.254, 1), 254);
    EXPECT_DOUBLE_EQ(GridPitch(0.254, 2), 508);
    EXPECT_TRUE(SnapRect({128, -127, 382, -500}, 254) == (Rect32{254, 0, 508, -508}));
}

TEST(ViewGeometry, ClampsToPageAndRect)
{
    const Rect32 extent{0, 0, 10000, -8000};
    Point32 p = ClampToPage({12000, -9000}, extent);
    EXPECT_EQ(p.x, 10000);
    EXPECT_EQ(p.y, -8000);
    // The left and top edges are not clamped.
    p = ClampToPage({-50, 70}, extent);
    EXPECT_EQ(p.x, -50);
    EXPECT_EQ(p.y, 70);
    p = ClampToRect({-50, 70}, {100, -100, 900, -900});
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, -100);
    p = ClampToRect({1000, -1000}, {100, -100, 900, -900});
    EXPECT_EQ(p.x, 900);
    EXPECT_EQ(p.y, -900);
}

TEST(ViewGeometry, ScrollIntoView)
{
    const Rect32 visible{1000, -1000, 5000, -4000};
    struct Case {
        Rect32 target;
        Point32 item; // the item rule
        Point32 rect; // the rectangle rule
    };
    const Case cases[] = {
        {{1500, -1500, 2000, -2000}, {0, 0}, {0, 0}},                                   // inside
        {{500, -1500, 1200, -1600}, {500 - 254 - 1000, 0}, {500 - 254 - 1000, 0}},      // left
        {{4900, -1500, 5100, -1600}, {5100 + 254 - 5000, 0}, {4900 - 254 - 1000, 0}},   // right
        {{1500, -800, 1600, -1100}, {0, -800 + 254 + 1000}, {0, -800 + 254 + 1000}},    // above
        {{1500, -3900, 1600, -4100}, {0, -4100 - 254 + 4000}, {0, -3900 + 254 + 1000}}, // below
    };
    for (const Case& c : cases) {
        const Point32 a = ScrollItemShift(c.target, visible);
        EXPECT_EQ(a.x, c.item.x) << c.target.left;
        EXPECT_EQ(a.y, c.item.y) << c.target.top;
        const Point32 b = ScrollRectShift(c.target, visible);
        EXPECT_EQ(b.x, c.rect.x) << c.target.left;
        EXPECT_EQ(b.y, c.rect.y) << c.target.top;
    }
    // The shifted window stays inside the extent.
    const Rect32 extent{0, 0, 10000, -8000};
    Point32 o = ShiftedWindowOrigin({1000, -1000}, {-5000, 5000}, extent, {4000, 3000});
    EXPECT_EQ(o.x, 0);
    EXPECT_EQ(o.y, 0);
    o = ShiftedWindowOrigin({1000, -1000}, {9000, -9000}, extent, {4000, 3000});
    EXPECT_EQ(o.x, 6000);
    EXPECT_EQ(o.y, -5000);
}

TEST(ViewGeometry, AutoScrollSteps)
{
    const Rect32 visible{0, 0, 4000, -3000};
    struct Case {
        Point32 p;
        Size32 step;
    };
    const Case cases[] = {
        {{4000 + 1300, -100}, {1249, 0}},
        {{4000 + 1000, -100}, {249, 0}},
        {{-1250, -100}, {-1249, 0}},
        {{-1249, -100}, {-249, 0}},
        {{2000, 1300}, {0, 1249}},
        // Back inside horizontally while below: only downward.
        {{2000, -3500}, {0, -249}},
        {{-2000, -5000}, {-1249, -1249}},
    };
    for (const Case& c : cases) {
        const auto s = AutoScrollStep(c.p, visible);
        ASSERT_TRUE(s.has_value()) << c.p.x << "," << c.p.y;
        EXPECT_EQ(s->cx, c.step.cx) << c.p.x << "," << c.p.y;
        EXPECT_EQ(s->cy, c.step.cy) << c.p.x << "," << c.p.y;
    }
    EXPECT_FALSE(AutoScrollStep({2000, -1500}, visible).has_value());

    const Size32 total{10000, 8000};
    EXPECT_TRUE(AutoScrollEnds({9000, -100}, {1249, 0}, total));
    EXPECT_FALSE(AutoScrollEnds({9000, -100}, {249, 0}, total));
    EXPECT_TRUE(AutoScrollEnds({100, -100}, {-249, 0}, total));
    EXPECT_TRUE(AutoScrollEnds({0, -7900}, {0, -249}, total));
    EXPECT_TRUE(AutoScrollEnds({0, -100}, {0, 249}, total));
    EXPECT_FALSE(AutoScrollEnds({0, -7000}, {0, -249}, total));
}

TEST(ViewGeometry, WheelDistances)
{
    struct Case {
        std::int32_t delta, lines, line, page, distance;
    };
    const Case cases[] = {
        {-120, 3, 20, 100, 60}, // a notch toward the user: three lines down
        {120, 3, 20, 100, -60},
        {-240, 3, 20, 100, 100}, // six lines, held to a page
        {240, 3, 20, 100, -100},
        {-120, -1, 20, 100, 100}, // a page per notch
        {120, -1, 20, 100, -100},
        // One line per notch goes one line either way.
        {120, 1, 20, 100, -20},
        {-120, 1, 20, 100, 20},
        {-30, 3, 20, 100, 20}, // a quarter notch of three lines: one line
        {-10, 3, 20, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WheelDistance(c.delta, c.lines, c.line, c.page), c.distance) << c.delta << " " << c.lines;
}

TEST(ViewGeometry, GridDotsOfAWindow)
{
    GridSpec g;
    g.pageWidth = 2540;
    g.pageHeight = 2540;
    const Rect32 everything{0, 0, 100000, -100000};
    // Ten by ten dots from the page's corner, the far edges excluded.
    std::vector<Point32> dots = VisibleGridDots(g, everything);
    ASSERT_EQ(dots.size(), 100U);
    EXPECT_EQ(dots.front().x, 25400);
    EXPECT_EQ(dots.front().y, -25400);
    EXPECT_EQ(dots.back().x, 25400 + 9 * 254);
    EXPECT_EQ(dots.back().y, -25400 - 9 * 254);
    // Only every tenth row and column.
    g.displayAll = false;
    EXPECT_EQ(VisibleGridDots(g, everything).size(), 19U);
    g.displayAll = true;
    // Only what the window shows: a window one pitch square holds 2 by 2.
    EXPECT_EQ(VisibleGridDots(g, {25400, -25400, 25654, -25654}).size(), 4U);
    EXPECT_TRUE(VisibleGridDots(g, {0, 0, 1000, -1000}).empty());
    // Below a pitch of 200 view units no grid at all.
    g.pitch = 199.9;
    EXPECT_TRUE(VisibleGridDots(g, everything).empty());
    // A vast page at a high zoom: the window alone bounds the work.
    g.pageWidth = 2000000000;
    g.pageHeight = 2000000000;
    g.zoom = 16;
    g.pitch = GridPitch(0.254, 16);
    const Rect32 window{500000, -500000, 540000, -530000};
    dots = VisibleGridDots(g, window);
    const double bound = (40000 / g.pitch + 1) * (30000 / g.pitch + 1);
    EXPECT_GT(dots.size(), 0U);
    EXPECT_LE(static_cast<double>(dots.size()), bound);
    for (const Point32& d : dots) {
        EXPECT_TRUE(d.x >= window.left && d.x <= window.right && d.y <= window.top && d.y >= window.bottom);
    }
}

} // namespace
} // namespace schematic
