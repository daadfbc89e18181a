/*
 * Checks which ruler ticks fall in a visible stretch, and how the units preference and the zoom
 * reach them. A scale holds the spacing of the tenth-inch ticks and the number of ticks per label;
 * together with a metric flag, a scroll origin and a length it yields ticks placed relative to
 * that origin. Two helpers search such a result by label and count its unlabelled ticks. The later
 * tests chain preference, text, scale and ticks as one path.
 */
#include "schematic/shell/ruler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace schematic {
namespace {

// The pointer leads into the given vector, which must outlive it. It is null when no labelled tick
// has this number, so callers test it before use.
const RulerTick* LabelAt(const std::vector<RulerTick>& ticks, int label)
{
    auto it =
        std::find_if(ticks.begin(), ticks.end(), [&](const RulerTick& t) { return t.labelled && t.label == label; });
    return it == ticks.end() ? nullptr : &*it;
}

int CountShort(const std::vector<RulerTick>& ticks)
{
    return static_cast<int>(std::count_if(ticks.begin(), ticks.end(), [](const RulerTick& t) { return !t.labelled; }));
}

TEST(RulerTicks, LabelledTicksFallOnTheSamePlaceInBothUnits)
{
    struct Case {
        bool metric;
        int labelZeroAt;
        int nextLabelAt; // label 1
        // Lower bound for the first label in range. In centimetres label -26 would lie at 25400 -
        // 26000 = -600, before the start, so the first one met is -25 at 400.
        int firstLabel;
    } cases[] = {
        {false, 25400, 27940, -10},
        {true, 25400, 26400, -26},
    };
    // Ten ticks of 254 units make an inch of 2540, and a centimetre is 2540 / 2.54 = 1000 units.
    const RulerScale scale{254, 10};
    for (const Case& c : cases) {
        const auto ticks = RulerTicks(scale, c.metric, 0, 40000);
        const RulerTick* zero = LabelAt(ticks, 0);
        const RulerTick* one = LabelAt(ticks, 1);
        ASSERT_TRUE(zero && one) << c.metric;
        EXPECT_EQ(zero->position, c.labelZeroAt) << c.metric;
        EXPECT_EQ(one->position, c.nextLabelAt) << c.metric;
        EXPECT_EQ(zero->length, kRulerLongTick);
        ASSERT_FALSE(ticks.empty());
        // The first tick at or after the scale's start carries the first label
        // the start shows.
        const auto first = std::find_if(ticks.begin(), ticks.end(), [](const RulerTick& t) { return t.labelled; });
        EXPECT_GE(first->label, c.firstLabel) << c.metric;
        for (const RulerTick& t : ticks) {
            EXPECT_GE(t.position, 0);
            EXPECT_LE(t.position, 40000);
            EXPECT_EQ(t.length, t.labelled ? kRulerLongTick : kRulerShortTick);
        }
    }
}

TEST(RulerTicks, ShortTicksOnlyAtLargeEnoughSpacing)
{
    // Inch ticks are as far apart as the spacing and need 200 units. Metric ones are a fifth of a
    // centimetre apart, spacing * 10 / 2.54 / 5: a spacing of 127 gives 100 and passes, 126 gives
    // 99.2 and fails.
    struct Case {
        double spacing;
        bool metric;
        bool shortTicks;
    } cases[] = {
        {254, false, true},  {200, false, true}, {199, false, false},
        {127, false, false}, {127, true, true}, // 2 mm minor ticks of 100 units
        {126, true, false},
    };
    for (const Case& c : cases) {
        const auto ticks = RulerTicks({c.spacing, 10}, c.metric, 0, 60000);
        EXPECT_EQ(CountShort(ticks) > 0, c.shortTicks) << c.spacing << " metric " << c.metric;
        // The labelled ticks must remain where the short ones are dropped.
        EXPECT_NE(LabelAt(ticks, 0), nullptr) << c.spacing;
    }
}

TEST(RulerTicks, OriginMovesTheScaleAndAFarScrollCostsNoMore)
{
    const RulerScale scale{254, 10};
    // The origin is the place of label 0, which therefore moves to position 0. The tick after 2794
    // would be at 3048, past the length of 3000.
    const auto moved = RulerTicks(scale, false, 25400, 3000);
    ASSERT_NE(LabelAt(moved, 0), nullptr);
    EXPECT_EQ(LabelAt(moved, 0)->position, 0);
    EXPECT_EQ(LabelAt(moved, 1)->position, 2540);
    EXPECT_EQ(moved.size(), 12u); // ticks at 0, 254, ..., 2794

    // Close to the top of a 32-bit int, with room left for the length. A stretch of 2540 holds at
    // most 11 ticks 254 apart, both ends counted, however far the ruler is scrolled.
    const int far = 2'000'000'000;
    const auto farTicks = RulerTicks(scale, false, far, 2540);
    EXPECT_LE(farTicks.size(), 11u);
    EXPECT_FALSE(farTicks.empty());
}

TEST(RulerTicks, UnusableScaleGivesNoTicks)
{
    EXPECT_TRUE(RulerTicks({0, 10}, false, 0, 1000).empty());
    EXPECT_TRUE(RulerTicks({-254, 10}, true, 0, 1000).empty());
    EXPECT_TRUE(RulerTicks({254, 0}, false, 0, 1000).empty());
    EXPECT_TRUE(RulerTicks({254, 10}, false, 0, -5).empty());
}

// The match is exact: another case, a trailing blank or an empty text all mean inches.
TEST(RulerUnits, OnlyCmIsMetric)
{
    EXPECT_TRUE(IsMetricUnitsText("cm"));
    for (const char* text : {"in", "", "CM", "cm ", "mm"})
        EXPECT_FALSE(IsMetricUnitsText(text)) << text;
}

// The preference "Units" through to the ticks, at several zooms: the
// distance between two labels (an inch or a centimetre of the drawing) and
// whether the short ticks between them are drawn.
TEST(RulerUnits, ThePreferenceChoosesTheScaleAtEveryZoom)
{
    // Units 1 gives centimetres; 0, 2 and -1 give inches. At zoom 0.5 the spacing is 127, too
    // tight for short inch ticks but enough for metric ones at 100 units; at 0.25 those are 50
    // apart and go too.
    struct Case {
        std::int32_t units;
        double zoom;
        const char* text;
        int labelDistance;
        bool shortTicks;
    } cases[] = {
        {0, 1, "in.", 2540, true}, {0, 2, "in.", 5080, true}, {0, 0.5, "in.", 1270, false},
        {1, 1, "cm", 1000, true},  {1, 0.5, "cm", 500, true}, {1, 0.25, "cm", 250, false},
        {1, 2, "cm", 2000, true},  {2, 1, "in.", 2540, true}, {-1, 1, "in.", 2540, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " at zoom " + std::to_string(c.zoom));
        EXPECT_EQ(RulerUnitsText(c.units), c.text);
        const auto ticks = RulerTicks(RulerScaleForZoom(c.zoom), IsMetricUnitsText(RulerUnitsText(c.units)), 0, 60000);
        const RulerTick* zero = LabelAt(ticks, 0);
        const RulerTick* one = LabelAt(ticks, 1);
        ASSERT_TRUE(zero && one);
        EXPECT_EQ(one->position - zero->position, c.labelDistance);
        EXPECT_EQ(CountShort(ticks) > 0, c.shortTicks);
    }
}

TEST(RulerScaleForZoom, FollowsTheZoom)
{
    EXPECT_DOUBLE_EQ(RulerScaleForZoom(1).spacing, 254);
    EXPECT_DOUBLE_EQ(RulerScaleForZoom(0.5).spacing, 127);
    // Zooming stretches the spacing and leaves the ticks per label at ten.
    EXPECT_EQ(RulerScaleForZoom(3).ticksPerLabel, 10u);
}

} // namespace
} // namespace schematic
