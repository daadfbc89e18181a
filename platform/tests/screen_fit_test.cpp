// A window's rectangle held inside a screen's available area.
#include "platform/records.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using platform::FitInside;
using platform::Rect32;

TEST(FitInside, HoldsAWindowInsideTheArea)
{
    // A 1000-pixel-high screen below a 40-pixel panel.
    const Rect32 area{0, 40, 1600, 1000};
    struct Case {
        const char* what;
        Rect32 window;
        Rect32 fitted;
    };
    const Case cases[] = {
        {"inside stays", {100, 100, 660, 480}, {100, 100, 660, 480}},
        {"below the bottom moves up", {100, 800, 660, 1180}, {100, 620, 660, 1000}},
        {"beyond the right moves left", {1400, 100, 1960, 480}, {1040, 100, 1600, 480}},
        {"above the panel moves down", {100, 0, 660, 380}, {100, 40, 660, 420}},
        {"left of the screen moves right", {-300, 100, 260, 480}, {0, 100, 560, 480}},
        {"taller than the area shrinks", {100, 100, 660, 1300}, {100, 40, 660, 1000}},
        {"wider and taller than the area fills it", {-50, -50, 2000, 2000}, {0, 40, 1600, 1000}},
        {"an inverted rectangle is empty", {700, 500, 600, 400}, {700, 500, 700, 500}},
        {"far away comes back", {INT_MAX - 10, INT_MIN, INT_MAX, INT_MIN + 10}, {1590, 40, 1600, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitInside(c.window, area), c.fitted) << c.what;
}

TEST(FitInside, AnAreaOfOtherScreensCounts)
{
    // A second screen left of the first: negative coordinates are a place.
    const Rect32 area{-1280, 0, 0, 1024};
    EXPECT_EQ(FitInside({-700, 900, -140, 1280}, area), (Rect32{-700, 644, -140, 1024}));
    // An empty area takes the window to its corner, with nothing left of it.
    EXPECT_EQ(FitInside({10, 10, 50, 50}, Rect32{5, 5, 5, 5}), (Rect32{5, 5, 5, 5}));
}

} // namespace
