// The 10 ms housekeeping tick over drawings with counting browser objects:
// every open drawing's mailbox work, nested ticks, the reconnection and the
// deferred close.
#include "schematic/shell/housekeeping.h"

#include "schematic/shell/tests/shell_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace drav5 {
namespace {

using test::TestDrawing;

// Records what a tick asks of its host and lets a test choose the answers, so no window or timer
// is needed; the tests call Tick themselves.
class Host : public HousekeepingHost {
public:
    // Returns a copy, so a test can change the list in the middle of a tick without disturbing a
    // loop over an earlier answer. The change shows at the next call.
    std::vector<schematic::CDravDrawing*> OpenDrawings() override { return drawings; }
    void ScheduleClose(int delayMs) override { closes.push_back(delayMs); }
    void PollDatabaseBuilder() override
    {
        ++polls;
        // The hook runs inside the tick, which lets a test call Tick again from there. Calling an
        // empty std::function would throw, hence the check.
        if (duringPoll)
            duringPoll();
    }
    bool ReconnectActiveDrawing() override { return reconnectAnswer; }
    void RefreshFrameTitle() override { ++titles; }
    void Beep() override { ++beeps; }

    std::vector<schematic::CDravDrawing*> drawings;
    std::vector<int> closes;
    std::function<void()> duringPoll;
    bool reconnectAnswer = false;
    int polls = 0, titles = 0, beeps = 0;
};

class HousekeepingTest : public ::testing::Test {
protected:
    schematic::CDravApp app;
    Host host;
    // Declared after the host because members are built in order and the keeper is constructed
    // with it.
    Housekeeping keeper{host};
};

TEST_F(HousekeepingTest, EveryTickServesEachDrawingWithABrowserObject)
{
    // The drawing without a browser object is placed between the other two, so that stopping at it
    // would leave b unserved.
    TestDrawing a(app), b(app), bare(app, false);
    host.drawings = {a.drawing.get(), bare.drawing.get(), b.drawing.get()};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(keeper.Tick(), Housekeeping::TickResult::Served);
    EXPECT_EQ(a.DoIpcCalls(), 3);
    EXPECT_EQ(b.DoIpcCalls(), 3);
    EXPECT_EQ(host.polls, 3);
    EXPECT_EQ(keeper.NestingCount(), 0);
}

TEST_F(HousekeepingTest, AFailingBrowserObjectDoesNotStopTheOthers)
{
    TestDrawing a(app), b(app);
    a.browser->failingId = test::kDoIpc;
    host.drawings = {a.drawing.get(), b.drawing.get()};
    EXPECT_EQ(keeper.Tick(), Housekeeping::TickResult::Served);
    EXPECT_EQ(b.DoIpcCalls(), 1);
    // The count returns to zero although a browser call failed during the tick.
    EXPECT_EQ(keeper.NestingCount(), 0);
}

TEST_F(HousekeepingTest, ADrawingClosedWhileTheTickRunsIsNotServed)
{
    TestDrawing a(app), b(app);
    host.drawings = {a.drawing.get(), b.drawing.get()};
    // The first drawing's mailbox work closes the second.
    a.browser->onDoIpc = [&] { host.drawings = {a.drawing.get()}; };
    // When the tick starts, b is still in the list. It is passed over only if the tick looks at
    // the open drawings again after serving a.
    keeper.Tick();
    EXPECT_EQ(a.DoIpcCalls(), 1);
    EXPECT_EQ(b.DoIpcCalls(), 0);
}

TEST_F(HousekeepingTest, NestedTicksReturnAtOnceAndBeepAfterAHundred)
{
    TestDrawing a(app);
    host.drawings = {a.drawing.get()};
    std::vector<Housekeeping::TickResult> nested;
    host.duringPoll = [&] {
        host.duringPoll = nullptr;
        for (int i = 0; i < 150; ++i)
            nested.push_back(keeper.Tick());
    };
    EXPECT_EQ(keeper.Tick(), Housekeeping::TickResult::Served);
    EXPECT_EQ(nested.size(), 150u);
    EXPECT_TRUE(
        std::all_of(nested.begin(), nested.end(), [](auto r) { return r == Housekeeping::TickResult::Nested; }));
    // Of the 150 nested ticks, 50 come after the hundredth, yet there is one beep: it sounds once,
    // not at each further tick.
    EXPECT_EQ(host.beeps, 1);
    // The one call belongs to the outer tick; the nested ones return without mailbox work.
    EXPECT_EQ(a.DoIpcCalls(), 1);
    EXPECT_EQ(keeper.NestingCount(), 0);
}

TEST_F(HousekeepingTest, AQuitRequestClosesOnceAndTheTickRunsOnAfterACancelledClose)
{
    TestDrawing a(app);
    host.drawings = {a.drawing.get()};
    keeper.RequestClose();
    EXPECT_EQ(keeper.Tick(), Housekeeping::TickResult::Closing);
    EXPECT_EQ(host.closes, std::vector<int>{Housekeeping::kCloseDelayMs});
    // The request is dropped once the close is scheduled. If it stayed set, the next tick would
    // schedule another.
    EXPECT_FALSE(keeper.CloseRequested());
    // The user cancelled the close: the mailbox service goes on at once.
    EXPECT_EQ(keeper.Tick(), Housekeeping::TickResult::Served);
    // Two ticks, two calls: the tick that answered Closing did its mailbox work as well.
    EXPECT_EQ(a.DoIpcCalls(), 2);
    EXPECT_EQ(host.closes.size(), 1u);
}

TEST_F(HousekeepingTest, ReconnectionEndsTheTickOrRefreshesTheTitleOnce)
{
    TestDrawing a(app);
    host.drawings = {a.drawing.get()};
    keeper.RequestReconnect();
    EXPECT_EQ(keeper.Tick(), Housekeeping::TickResult::Served);
    EXPECT_EQ(keeper.Tick(), Housekeeping::TickResult::Served);
    // Two failed attempts refresh the title once, so a lasting disconnection does not redraw it at
    // every tick.
    EXPECT_EQ(host.titles, 1);
    // A failed attempt keeps the request, and later ticks try again without a new
    // RequestReconnect.
    EXPECT_TRUE(keeper.ReconnectPending());
    host.reconnectAnswer = true;
    EXPECT_EQ(keeper.Tick(), Housekeeping::TickResult::Reconnected);
    EXPECT_FALSE(keeper.ReconnectPending());
    EXPECT_EQ(host.titles, 2);
    // Three ticks but two calls: the tick that reconnects ends before the mailbox work.
    EXPECT_EQ(a.DoIpcCalls(), 2);
}

TEST_F(HousekeepingTest, ADestroyedFrameDoesNothing)
{
    TestDrawing a(app);
    host.drawings = {a.drawing.get()};
    keeper.SetDestroying();
    // The tick returns before it polls or serves, even with a drawing still listed.
    EXPECT_EQ(keeper.Tick(), Housekeeping::TickResult::Ignored);
    EXPECT_EQ(host.polls, 0);
    EXPECT_EQ(a.DoIpcCalls(), 0);
}

} // namespace
} // namespace drav5
