/*
 * Checks the choices for arrow heads and dot sizes, and the geometry of the arrow previews, by
 * calling the dialog rules directly. The cases cover ordinary values, values out of range and the
 * way back from list index to factor.
 */
#include "schematic/dialogs/arrow_heads.h"
#include "schematic/dialogs/dot_size.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

using platform::Point32;

TEST(ArrowHeadsChoice, StylesFollowTheType)
{
    // Type 0 turns the styles off and ticks none, but the 2 is kept. The choice of style 1 must be
    // ignored meanwhile, or type 2 would bring back 1.
    ArrowHeadsChoice none(0, 2);
    EXPECT_FALSE(none.StylesEnabled());
    EXPECT_EQ(none.TickedStyle(), 0);
    none.ChooseStyle(1); // greyed
    none.ChooseType(2);
    EXPECT_EQ(none.TickedStyle(), 2) << "the stored style comes back";
    // Values out of range fall back to type 0 and style 1, and choosing style 5 later changes
    // nothing.
    ArrowHeadsChoice odd(9, 7);
    EXPECT_EQ(odd.Type(), 0);
    EXPECT_EQ(odd.Style(), 1);
    odd.ChooseType(1);
    odd.ChooseStyle(5);
    EXPECT_EQ(odd.Style(), 1);
}

TEST(ArrowPreview, HeadsOfTheButtons)
{
    // m is minus half of h, the middle line; the heads spread h / 4 = 100 to each side, from -300
    // to -100.
    const int w = 2000, h = 400, m = -200;
    const ArrowPreviewPicture start = ArrowPreviewFor(kPreviewStart, w, h);
    EXPECT_EQ(start.lineFrom, (Point32{0, m}));
    EXPECT_EQ(start.lineTo, (Point32{w, m}));
    EXPECT_EQ(start.penWidth, 70);
    ASSERT_EQ(start.heads.size(), 1u);
    const std::vector<Point32> notched = {{0, m}, {h, m + h / 4}, {200, m}, {h, m - h / 4}};
    EXPECT_EQ(start.heads[0], notched);
    const ArrowPreviewPicture end = ArrowPreviewFor(kPreviewEnd, w, h);
    // The start head mirrored by x to w - x: 400 becomes 1600 and 200 becomes 1800.
    const std::vector<Point32> mirrored = {{w, m}, {w - h, m + h / 4}, {w - 200, m}, {w - h, m - h / 4}};
    ASSERT_EQ(end.heads.size(), 1u);
    EXPECT_EQ(end.heads[0], mirrored);
    const std::vector<Point32> triangle = {{0, m}, {h, m + h / 4}, {h, m - h / 4}};
    EXPECT_EQ(ArrowPreviewFor(kPreviewStyle2, w, h).heads.at(0), triangle);
    EXPECT_EQ(ArrowPreviewFor(kPreviewBoth, w, h).heads.size(), 2u);
    EXPECT_TRUE(ArrowPreviewFor(kPreviewNone, w, h).heads.empty());
}

TEST(DotSize, EntriesAndSelection)
{
    const std::vector<DotSizeEntry> list = DotSizeEntries();
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list.front().text, "200%");
    EXPECT_EQ(list[5].text, "150%");
    EXPECT_EQ(list.back().text, "100% - Normal");
    // The list falls from 2.0 in steps of 0.1, so 1.5 is entry 5. 1.25 lies between two entries,
    // 0.5 and 2.1 outside the list.
    struct Case {
        double factor;
        std::optional<int> index;
    } cases[] = {{1.0, 10},
                 {2.0, 0},
                 {1.5, 5},
                 {1.1, 9},
                 {1.1 + 0.6, 3} /* 1.7 a bit off */,
                 {1.25, std::nullopt},
                 {0.5, std::nullopt},
                 {2.1, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(DotSizeIndex(c.factor), c.index) << c.factor;
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(DotSizeIndex(DotSizeFactor(i)), i);
    DotSizeChoice choice(1.5);
    choice.Select(10);
    EXPECT_DOUBLE_EQ(choice.Factor(), 1.0);
    // No entry 42 exists, so the factor chosen before stays.
    choice.Select(42);
    EXPECT_DOUBLE_EQ(choice.Factor(), 1.0);
}

} // namespace
} // namespace schematic
