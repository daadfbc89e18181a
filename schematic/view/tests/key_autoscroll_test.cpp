// The tracking point after an autoscroll step, per gesture.
#include "schematic/view/key_autoscroll.h"

#include <gtest/gtest.h>

#include <vector>

namespace schematic {
namespace {

TEST(KeyAutoScroll, TrackingPointPerGesture)
{
    // The sides are left, top, right, bottom, and y grows upward: the top is -1000 and the bottom
    // -7000, so a downward step has a negative height.
    const Rect32 visible{1000, -1000, 9000, -7000};
    // The anchor is where the drag began and step is the distance scrolled. The two last flags say
    // whether the resulting point is to be snapped, and whether by the rule for art.
    struct Row {
        const char* name;
        DragGesture gesture;
        Point32 anchor, current;
        Size32 step;
        bool shift;
        Point32 expected;
        bool snap;
        bool art;
    };
    // The wire row gives 8000 + 1249 = 9249, which is cut to the right edge at 9000 and still
    // marked for snapping. Art with Shift may leave the visible area and moves equally on both
    // axes: x becomes 8900 + 1249 = 10149, and y moves 1249 away from the anchor, from -3000 to
    // -4249 below it or to -1751 above it. For a vertical step the roles change, so x goes from
    // 3000 to 2751. With point and anchor at the same height there is no side to choose, and the
    // plain clamped move applies.
    const std::vector<Row> rows = {
        {"wire follows and snaps",
         DragGesture::Wire,
         {2000, -2000},
         {8000, -3000},
         {1249, 0},
         false,
         {9000, -3000},
         true,
         false},
        {"corner drag snaps",
         DragGesture::WireCorner,
         {2000, -2000},
         {5000, -3000},
         {249, 0},
         false,
         {5249, -3000},
         true,
         false},
        {"moved art snaps by the art rule",
         DragGesture::MoveArt,
         {2000, -2000},
         {5000, -3000},
         {0, -249},
         false,
         {5000, -3249},
         true,
         true},
        {"rubber band is clamped, not snapped",
         DragGesture::RubberBand,
         {2000, -2000},
         {5000, -6900},
         {0, -249},
         false,
         {5000, -7000},
         false,
         false},
        {"zoom box",
         DragGesture::TextOrZoom,
         {2000, -2000},
         {3000, -3000},
         {-249, 249},
         false,
         {2751, -2751},
         false,
         false},
        {"art without Shift is clamped",
         DragGesture::Art,
         {2000, -2000},
         {8900, -3000},
         {1249, 0},
         false,
         {9000, -3000},
         false,
         false},
        {"art with Shift, point below: down diagonally",
         DragGesture::Art,
         {2000, -2000},
         {8900, -3000},
         {1249, 0},
         true,
         {10149, -4249},
         false,
         false},
        {"art with Shift, point above: up diagonally",
         DragGesture::Art,
         {2000, -4000},
         {8900, -3000},
         {1249, 0},
         true,
         {10149, -1751},
         false,
         false},
        {"art with Shift, vertical step, point left: left",
         DragGesture::Art,
         {5000, -2000},
         {3000, -6900},
         {0, -249},
         true,
         {2751, -7149},
         false,
         false},
        {"art with Shift on a flat rectangle: plain move",
         DragGesture::Art,
         {2000, -3000},
         {8900, -3000},
         {1249, 0},
         true,
         {9000, -3000},
         false,
         false},
    };
    for (const Row& r : rows) {
        const AutoScrollTrack t{r.gesture, r.anchor, r.current, r.step, visible, r.shift};
        const auto p = TrackPointAfterAutoScroll(t);
        // An absent point ends the whole test here, before the dereferences below; the later
        // checks let the remaining rows run.
        ASSERT_TRUE(p.has_value()) << r.name;
        EXPECT_EQ(p->point, r.expected) << r.name;
        EXPECT_EQ(p->snap, r.snap) << r.name;
        EXPECT_EQ(p->art, r.art) << r.name;
    }
    // The step is not zero, so it is the gesture alone that leaves this case without a tracking
    // point.
    AutoScrollTrack other{DragGesture::Other, {}, {}, {249, 0}, visible, false};
    EXPECT_FALSE(TrackPointAfterAutoScroll(other).has_value());
}

} // namespace
} // namespace schematic
