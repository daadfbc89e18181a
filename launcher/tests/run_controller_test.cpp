// The run controller's batches against the fake engine: a Monte Carlo batch
// runs every case and collects every result; a run that reports a status ends
// the batch; a failing engine start does not leave the batch waiting.
#include "launcher_test_support.h"

#include "launcher/tool_launch.h"

using namespace launchertest;
using B = IpcBillboard;

namespace {

class RunControllerTest : public LauncherFixture {
protected:
    void monteOptions(int lots, int cases)
    {
        launcher::RunOptions().monte = 1;
        launcher::RunOptions().lots = lots;
        launcher::RunOptions().cases = cases;
        launcher::RunOptions().include = 0;
        launcher::RunOptions().param = 0;
        controller().LoadRunOptions();
    }
    void simulateNow()
    {
        controller().saveWait = 1;
        controller().Simulate();
    }
};

TEST_F(RunControllerTest, MonteCarloRunsEveryCaseAndCollects)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\nV1 1 0 1\n.end\n");
    monteOptions(2, 2);
    simulateNow();
    ASSERT_EQ(controller().batchState, 6);
    EXPECT_EQ(bill().byte(B::kSimulatorCommand), 1);
    ASSERT_TRUE(passUntil([&] { return controller().batchState == 5; }, 20000));
    EXPECT_EQ(engineRuns(), (std::vector<std::string>{"amp/L1C1.cir", "amp/L1C2.cir", "amp/L2C1.cir", "amp/L2C2.cir"}));
    std::string listing = readFile(project() / "amp" / "amp.O1");
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '='), 4) << listing;
    std::string monte = readFile(project() / "amp" / "monte.out");
    EXPECT_NE(monte.find("Monte Carlo Analysis of amp.cir"), std::string::npos) << monte;
    EXPECT_NE(monte.find(" 4\t"), std::string::npos) << monte;
    EXPECT_TRUE(fs::exists(project() / "amp" / "amp.out"));
    EXPECT_EQ(bill().byte(B::kLauncherPresent), B::kLauncherMark);
}

TEST_F(RunControllerTest, MonteCarloWithoutLotsCollectsAtOnce)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\n.end\n");
    monteOptions(0, 0);
    simulateNow();
    ASSERT_TRUE(passUntil([&] { return controller().batchState == 5; }));
    EXPECT_TRUE(engineRuns().empty());
}

TEST_F(RunControllerTest, EngineErrorStatusEndsTheBatch)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\n.end\n");
    launcher::RunOptions().simPause = 0;
    monteOptions(1, 3);
    ::setenv("FAKE_ENGINE_STATUS", "e", 1);
    simulateNow();
    ASSERT_TRUE(passUntil([&] { return controller().batchState == 5; }));
    EXPECT_EQ(engineRuns().size(), 1u);
    EXPECT_FALSE(fs::exists(project() / "amp" / "monte.out"));
}

TEST_F(RunControllerTest, MissingEngineDoesNotHangTheBatch)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\n.end\n");
    fs::remove(root_ / "sm" / "Tessaly4");
    monteOptions(1, 2);
    simulateNow();
    ASSERT_TRUE(passUntil([&] { return controller().batchState == 5; }));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].text, "Launch Failed");
    EXPECT_EQ(messages.shown[0].caption.rfind(launcher::Launcher().launcherFolder + "sm\\Tessaly4.exe \" ", 0), 0u)
        << messages.shown[0].caption;
}

TEST_F(RunControllerTest, ResetRunClearsTheRunBytes)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\n.end\n");
    for (std::size_t off : {9, 12, 13, 35, 41, 45, 11, 37, 52, 33})
        bill().setByte(off, 'z');
    controller().batchState = 7;
    controller().ResetRun();
    for (std::size_t off : {9, 12, 13, 35, 41, 45, 11, 37, 52, 33})
        EXPECT_EQ(bill().byte(off), 0) << off;
    EXPECT_EQ(bill().byte(B::kSimulatorCommand), 0); // Simulator Pause is on
    EXPECT_EQ(controller().batchState, 5);
}

} // namespace
