// The virtual scroll view: conversions and scroll rules headless, the bars
// of the window offscreen.
#include "common/dialogs/ui/virtual_scroll_view.h"
#include "common/dialogs/virtual_scroll.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

namespace korvalen {
namespace {

using platform::Point32;

// 1024 x 768 pixels on 320 x 240 mm: 81.28016 pixels per inch each way.
const platform::DeviceCaps kDisplay = [] {
    platform::DeviceCaps c;
    c.horzRes = 1024;
    c.vertRes = 768;
    c.horzSize = 320;
    c.vertSize = 240;
    return c;
}();

TEST(ScrollConversions, PointsBothWays)
{
    EXPECT_NEAR(PixelsPerInchOf(kDisplay).x, 81.28016, 1e-9);
    EXPECT_NEAR(PixelsPerInchOf(kDisplay).y, 81.28016, 1e-9);
    struct Case {
        int mode;
        bool to_logical;
        Point32 in, out;
    } cases[] = {
        {platform::MM_HIMETRIC, false, {2540, -2540}, {81, 81}},
        {platform::MM_HIMETRIC, true, {81, 81}, {2531, -2531}},
        // -1 px is -3.125 units: nearest is -3; 3 px is 9.37 units: 9, then -9.
        {platform::MM_LOMETRIC, true, {-1, 3}, {-3, -9}},
        {platform::MM_TWIPS, false, {1440, 0}, {81, 0}},
        {platform::MM_TEXT, true, {-7, 12}, {-7, 12}},
        // Past 845,000 pixels the products leave 32 bits; the result does not.
        {platform::MM_HIMETRIC, true, {1000000, 0}, {31249938, 0}},
    };
    for (const Case& c : cases) {
        Point32 p = c.in;
        ConvertPoints(c.mode, kDisplay, c.to_logical, &p, 1);
        EXPECT_EQ(p, c.out) << c.mode << " " << c.in.x << "," << c.in.y;
    }
}

TEST(ScrollConversions, LengthsAndRounding)
{
    struct Case {
        int mode;
        bool to_logical;
        int in, out, returned;
    } cases[] = {
        {platform::MM_LOMETRIC, false, 0, 0, 0},
        {platform::MM_LOENGLISH, false, -50, -41, -41}, // -40.64: halves and above away from zero
        {platform::MM_LOENGLISH, false, 50, 41, 41},
        {platform::MM_TEXT, false, 33, 33, 0},
        {platform::MM_TEXT, true, -33, -33, 0},
    };
    for (const Case& c : cases) {
        int length = c.in;
        EXPECT_EQ(ConvertLength(c.mode, kDisplay, c.to_logical, length), c.returned) << c.in;
        EXPECT_EQ(length, c.out) << c.in;
    }
    EXPECT_EQ(NearestInt(2.5), 3);
    EXPECT_EQ(NearestInt(-2.5), -3);
    EXPECT_EQ(NearestInt(-2.49), -2);
}

VirtualScrollState state_of(int width, int height, int client_w, int client_h)
{
    VirtualScrollState s;
    s.SetScrollSizes(platform::MM_TEXT, width, height, {}, {}, kDisplay);
    s.UpdateBars(client_w, client_h, true, 16, 16);
    return s;
}

TEST(ScrollState, BarsExtentsAndDefaults)
{
    VirtualScrollState fits = state_of(300, 200, 400, 300);
    EXPECT_FALSE(fits.bar_shown(0));
    EXPECT_FALSE(fits.bar_shown(1));
    EXPECT_EQ(fits.GetScrollExtent(0), 0);
    // Only too tall: the vertical bar takes room, so a document just as
    // wide as the window needs a horizontal bar after all.
    VirtualScrollState tall = state_of(400, 1000, 400, 300);
    EXPECT_TRUE(tall.bar_shown(0));
    EXPECT_TRUE(tall.bar_shown(1));
    EXPECT_EQ(tall.GetScrollExtent(0), 16);
    EXPECT_EQ(tall.GetScrollExtent(1), 716);
    EXPECT_EQ(tall.GetScrollExtent(2), 0);
    EXPECT_EQ(tall.page(), (platform::Size32{40, 100}));
    EXPECT_EQ(tall.line(), (platform::Size32{4, 10}));
}

TEST(ScrollState, ScrollCodesMoveWithinTheExtent)
{
    VirtualScrollState s = state_of(1000000, 100, 500, 400);
    const int extent = s.GetScrollExtent(0);
    s.ScrollToDevicePosition(extent / 2, 0);
    EXPECT_EQ(s.thumb(0), 500);
    struct Step {
        int code, thumb, position;
    } steps[] = {
        {SB_TOP, 0, 0},
        {SB_LINEUP, 0, 0},       // not below 0
        {SB_LINEDOWN, 0, 10000}, // line: a tenth of a page of a tenth of the total
        {SB_PAGEDOWN, 0, 110000},
        {SB_PAGEUP, 0, 10000},
        {SB_THUMBTRACK, 250, static_cast<int>(extent * 0.001 * 250 + 0.5)},
        {SB_ENDSCROLL, 0, static_cast<int>(extent * 0.001 * 250 + 0.5)},
        {SB_THUMBPOSITION, 900, static_cast<int>(extent * 0.001 * 250 + 0.5)},
        {SB_BOTTOM, 0, extent}, // the total size, limited to the extent
    };
    for (const Step& step : steps) {
        s.OnScroll(0, step.code, step.thumb);
        EXPECT_EQ(s.position(0), step.position) << "code " << step.code;
    }
    // No vertical bar: vertical codes do nothing.
    EXPECT_FALSE(s.OnScroll(1, SB_LINEDOWN, 0).changed);
    EXPECT_EQ(s.position(1), 0);
}

TEST(ScrollState, ResizingAwayABarResetsItsPositionAndPrintingStartsAtTheOrigin)
{
    VirtualScrollState s = state_of(1000, 1000, 500, 500);
    s.ScrollToDevicePosition(300, 200);
    const ScrollMove m = s.UpdateBars(2000, 500, true, 16, 16);
    EXPECT_EQ(s.position(0), 0);
    EXPECT_EQ(s.position(1), 200);
    EXPECT_EQ(m.dx, 300);
    s.OnBeginPrinting();
    EXPECT_EQ(s.position(1), 0);
    s.OnEndPrinting();
    EXPECT_EQ(s.position(1), 200);
}

TEST(ScrollView, BarsShowOnlyForADocumentLargerThanTheWindow)
{
    CVirtualScrollView view;
    view.resize(300, 200);
    view.show();
    view.SetScrollSizes(platform::MM_TEXT, 100, 100);
    EXPECT_FALSE(view.scroll_state().bar_shown(0));
    EXPECT_EQ(view.ScrollPosition(), QPoint(0, 0));
    view.SetScrollSizes(platform::MM_TEXT, 5000, 5000);
    EXPECT_TRUE(view.scroll_state().bar_shown(1));
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1000);
    view.ScrollToDevicePosition(0, view.GetScrollExtent(1) / 2);
    EXPECT_EQ(view.verticalScrollBar()->sliderPosition(), 500);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(view.ScrollPosition(), QPoint(0, 0));
}

// A position set in code lies between the thumb's steps; showing it on the
// bars must not move the window onto a step.
TEST(ScrollView, APositionSetInCodeStaysExact)
{
    CVirtualScrollView view;
    view.resize(300, 200);
    view.show();
    view.SetScrollSizes(platform::MM_TEXT, 5000, 7000);
    const int x = view.GetScrollExtent(0) / 3 + 1, y = view.GetScrollExtent(1) / 7 + 1;
    view.ScrollToDevicePosition(x, y);
    EXPECT_EQ(view.ScrollPosition(), QPoint(x, y));
    view.resize(320, 210);
    EXPECT_EQ(view.ScrollPosition(), QPoint(x, y));
}

} // namespace
} // namespace korvalen

KORVALEN_TEST_APPLICATION(QApplication);
