// The rubber-band shapes between an anchor and the pointer.
#include "schematic/view/feedback.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

TEST(Feedback, RectanglesAreNormalized)
{
    const auto r = TrackShape(FeedbackKind::Rect, {500, -100}, {100, -400}, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->box, (Rect32{100, -100, 500, -400}));
    const auto line = TrackShape(FeedbackKind::Line, {500, -100}, {100, -400}, 0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->from, (Point32{500, -100}));
    EXPECT_EQ(line->to, (Point32{100, -400}));
}

TEST(Feedback, RoundedCornerIsAQuarterOfTheSmallerSide)
{
    struct Case {
        Point32 a, b;
        std::int32_t corner;
    };
    const Case cases[] = {
        {{0, 0}, {400, -1000}, 100},
        {{400, -1000}, {0, 0}, 100},
        {{0, 0}, {1000, -203}, 50},
        {{0, 0}, {3, -3}, 0},
    };
    for (const Case& c : cases) {
        const auto s = TrackShape(FeedbackKind::RoundRect, c.a, c.b, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->corner, c.corner) << c.b.x;
    }
}

TEST(Feedback, QuarterEllipses)
{
    struct Case {
        int mode;
        Point32 anchor, current;
        Rect32 box;
        Point32 from, to;
    };
    const Case cases[] = {
        // Mode 1: centred below the anchor at the current point's height;
        // anchor on top, pointer to the right: the sweep runs from the
        // pointer up to the anchor.
        {1, {0, 0}, {300, -200}, {-300, 0, 300, -400}, {300, -200}, {0, 0}},
        // Pointer to the left: from the anchor round to the pointer.
        {1, {0, 0}, {-300, -200}, {-300, 0, 300, -400}, {0, 0}, {-300, -200}},
        // Mode 2: centred beside the anchor at the pointer's x.
        {2, {0, 0}, {300, -200}, {0, 200, 600, -200}, {0, 0}, {300, -200}},
    };
    for (const Case& c : cases) {
        const auto s = TrackShape(FeedbackKind::Arc, c.anchor, c.current, c.mode);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->box, c.box) << c.mode << " " << c.current.x;
        EXPECT_EQ(s->from, c.from) << c.mode << " " << c.current.x;
        EXPECT_EQ(s->to, c.to) << c.mode << " " << c.current.x;
    }
    EXPECT_FALSE(TrackShape(FeedbackKind::Arc, {0, 0}, {300, -200}, 0));
    EXPECT_FALSE(TrackShape(FeedbackKind::HalfEllipse, {0, 0}, {300, -200}, 0));
}

TEST(Feedback, HalfEllipses)
{
    struct Case {
        int mode;
        Point32 current;
        Rect32 box;
        Point32 from, to;
    };
    const Point32 a{1000, -1000};
    const Case cases[] = {
        // Vertical diameter, bulging right: lower end round to the upper.
        {1, {1300, -1500}, {700, -1000, 1300, -1500}, {1000, -1500}, {1000, -1000}},
        // Bulging left: the other way round.
        {1, {700, -1500}, {700, -1000, 1300, -1500}, {1000, -1000}, {1000, -1500}},
        // Horizontal diameter, bulging up: right end round to the left.
        {2, {1500, -800}, {1000, -800, 1500, -1200}, {1500, -1000}, {1000, -1000}},
        // Bulging down.
        {2, {1500, -1200}, {1000, -800, 1500, -1200}, {1000, -1000}, {1500, -1000}},
    };
    for (const Case& c : cases) {
        const auto s = TrackShape(FeedbackKind::HalfEllipse, a, c.current, c.mode);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->box, c.box) << c.mode << " " << c.current.x << "," << c.current.y;
        EXPECT_EQ(s->from, c.from) << c.mode << " " << c.current.x << "," << c.current.y;
        EXPECT_EQ(s->to, c.to) << c.mode << " " << c.current.x << "," << c.current.y;
    }
}

} // namespace
} // namespace schematic
