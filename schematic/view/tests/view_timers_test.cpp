// The view's timer rules: the blink run of the placement marker, restarts
// and stops, the repaint before a paint, the resting-mouse tip and the
// Ctrl-release watch.
#include "schematic/view/view_timers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace schematic {
namespace {

constexpr Point32 kPlace{5000, -5000};

// Looks through the list of squares inverted right now, so a square left behind at an old place is
// found too, not just the latest one.
bool Shown(const MarkerBlink& m, Point32 p)
{
    const auto& v = m.Inverted();
    return std::find(v.begin(), v.end(), p) != v.end();
}

// Runs ticks while the timer asks to run again; answers how many ran.
int RunOut(MarkerBlink& m, Point32 place)
{
    int ticks = 0;
    // An idle marker gives 0. The loop relies on Tick to end the run, so a marker that never
    // stopped would hang here.
    while (m.Running()) {
        m.Tick(place);
        ++ticks;
    }
    return ticks;
}

TEST(ViewTimers, Periods)
{
    struct Row {
        int id;
        int ms;
    };
    const std::vector<Row> rows = {{kClickTimerId, 300},
                                   {kPanTimerId, 100},
                                   {kBlinkTimerId, 250},
                                   {kAutoScrollTimerId, 250},
                                   {kTipTimerId, 500},
                                   {kCtrlTimerId, 250},
                                   {5, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(ViewTimerPeriod(r.id), r.ms) << r.id;
    // The second argument sets this timer's period: 7 gives 700.
    EXPECT_EQ(ViewTimerPeriod(kDspTimerId, 7), 700);
}

TEST(ViewTimers, BlinkRunShowsOnOddTicksAndEndsHidden)
{
    MarkerBlink m;
    EXPECT_FALSE(m.Start()) << "blinking starts off";
    m.Allow();
    ASSERT_TRUE(m.Start());
    EXPECT_EQ(m.TicksLeft(), 10);
    // Odd ticks show the square and even ones remove it, so a run of ten ends hidden. Tick answers
    // whether the timer goes on: true for ticks 1 to 9, false at 10.
    for (int tick = 1; tick <= 10; ++tick) {
        const bool again = m.Tick(kPlace);
        EXPECT_EQ(Shown(m, kPlace), tick % 2 == 1) << "after tick " << tick;
        EXPECT_EQ(again, tick < 10) << "after tick " << tick;
    }
    EXPECT_FALSE(m.Running());
    EXPECT_TRUE(m.Inverted().empty());
}

TEST(ViewTimers, RestartOnlyWhenIdleStartAlwaysResetsTheCount)
{
    MarkerBlink m;
    m.Allow();
    ASSERT_TRUE(m.Start());
    m.Tick(kPlace);
    m.Tick(kPlace);
    m.Tick(kPlace);
    EXPECT_EQ(m.TicksLeft(), 7);
    EXPECT_FALSE(m.Restart()) << "a move during a run changes nothing";
    EXPECT_EQ(m.TicksLeft(), 7);
    // The answer only says whether the timer has to be set; the count goes back to 10 even when it
    // is false.
    EXPECT_FALSE(m.Start()) << "the timer runs already";
    EXPECT_EQ(m.TicksLeft(), 10) << "a paint starts the count again";
    // The square was showing after tick 3 when the count was reset. If each tick were a plain
    // toggle, ten more would end with it shown, so the empty list below rules that out.
    EXPECT_EQ(RunOut(m, kPlace), 10);
    EXPECT_TRUE(m.Inverted().empty());
    EXPECT_TRUE(m.Restart()) << "idle again: a move starts a run";
}

TEST(ViewTimers, MarkerFollowsAMovedPointWithoutLeavingSquares)
{
    MarkerBlink m;
    m.Allow();
    m.Start();
    m.Tick(kPlace); // shown at kPlace
    m.Start();      // a paint while shown
    const Point32 moved{8000, -6000};
    // The first tick of the new count has to do two things: erase the square at the old point and
    // draw one at the new point.
    m.Tick(moved);
    EXPECT_FALSE(Shown(m, kPlace)) << "the old square is erased";
    EXPECT_TRUE(Shown(m, moved));
    RunOut(m, moved);
    EXPECT_TRUE(m.Inverted().empty());
}

TEST(ViewTimers, StopErasesAndKeepsBlinkingOff)
{
    MarkerBlink m;
    m.Allow();
    m.Start();
    m.Tick(kPlace);
    ASSERT_TRUE(Shown(m, kPlace));
    m.Stop();
    EXPECT_TRUE(m.Inverted().empty());
    EXPECT_TRUE(m.Off());
    // Runs whatever ticks are left after Stop, possibly none; what matters is that none of them
    // draws.
    RunOut(m, kPlace);
    EXPECT_TRUE(m.Inverted().empty()) << "the pending tick draws nothing";
    EXPECT_FALSE(m.Start());
    EXPECT_FALSE(m.Restart());
    m.Allow();
    EXPECT_TRUE(m.Start());
}

TEST(ViewTimers, StopWhileHiddenDrawsNothing)
{
    MarkerBlink m;
    m.Allow();
    m.Start();
    m.Tick(kPlace);
    m.Tick(kPlace);
    // Two ticks leave the square hidden. Inverting it once more in Stop would bring it back, so
    // Stop may only erase what is shown.
    ASSERT_TRUE(m.Inverted().empty());
    m.Stop();
    EXPECT_TRUE(m.Inverted().empty());
}

TEST(ViewTimers, RepaintDuringARunLeavesNoSquare)
{
    // One to nine ticks cover a repaint in both phases, shown after odd counts and hidden after
    // even ones; a tenth tick would end the run.
    for (int ticks = 1; ticks <= 9; ++ticks) {
        MarkerBlink m;
        m.Allow();
        m.Start();
        for (int i = 0; i < ticks; ++i)
            m.Tick(kPlace);
        m.BeforeRepaint();
        EXPECT_TRUE(m.Inverted().empty()) << "after " << ticks << " ticks";
        EXPECT_FALSE(m.Off());
        m.Start();
        RunOut(m, kPlace);
        EXPECT_TRUE(m.Inverted().empty()) << "after " << ticks << " ticks";
    }
}

TEST(ViewTimers, SquareIs300Wide)
{
    // The square reaches 150 to each side of the point. As y grows upward, top is -1000 + 150 =
    // -850.
    const Rect32 r = MarkerBlink::Square({1000, -1000});
    EXPECT_EQ(r.left, 850);
    EXPECT_EQ(r.right, 1150);
    EXPECT_EQ(r.top, -850);
    EXPECT_EQ(r.bottom, -1150);
}

TEST(ViewTimers, TipOncePerRest)
{
    RestingTip t;
    EXPECT_FALSE(t.Tick()) << "no move yet";
    ASSERT_TRUE(t.Move({10, 10}));
    EXPECT_TRUE(t.Tick());
    EXPECT_FALSE(t.Tick()) << "later ticks do nothing";
    EXPECT_FALSE(t.Move({10, 10})) << "the same position is no move";
    t.Shown({10, 10, 60, 30});
    EXPECT_TRUE(t.Move({11, 10}));
    EXPECT_EQ(t.Hide().left, 10) << "the shown tip's rectangle is repainted";
    // A left of -1 stands for no tip, so a second Hide has nothing to repaint.
    EXPECT_EQ(t.Hide().left, -1);
    // Hide leaves the pending rest alone, whereas ButtonDown below cancels it as well.
    EXPECT_TRUE(t.Tick()) << "the new rest still shows a tip";
    t.Move({12, 10});
    t.Shown({12, 10, 60, 30});
    EXPECT_EQ(t.ButtonDown().left, 12);
    EXPECT_FALSE(t.Tick()) << "a press cancels the pending tip";
    EXPECT_EQ(t.TipRect().left, -1);
}

TEST(ViewTimers, CtrlWatchEndsWhenCtrlComesUp)
{
    CtrlReleaseWatch w;
    EXPECT_FALSE(w.Tick(false)) << "not watching";
    ASSERT_TRUE(w.Start());
    EXPECT_FALSE(w.Start());
    // The argument says whether Ctrl is still down; Tick answers true once, on the release, and
    // the watch is then over.
    EXPECT_FALSE(w.Tick(true));
    EXPECT_FALSE(w.Tick(true));
    EXPECT_TRUE(w.Tick(false));
    EXPECT_FALSE(w.Running());
    EXPECT_FALSE(w.Tick(false));
}

} // namespace
} // namespace schematic
