// The run controller's batches against the fake engine: a Monte Carlo batch
// runs every case and collects every result, writing each case as it runs it
// and holding its counts to the dialog's limit; a run that reports a status
// ends the batch; a failing engine start does not leave the batch waiting;
// an engine this launcher did not start is never told to quit.
#include "launcher_test_support.h"

#include "launcher/engine_interface.h"
#include "launcher/tool_launch.h"
#include "platform/process.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace launchertest;
using B = IpcBillboard;

namespace {

class RunControllerTest : public LauncherFixture {
protected:
    void monteOptions(int lots, int cases)
    {
        launcher::Launcher().runOptions.monte = 1;
        launcher::Launcher().runOptions.lots = lots;
        launcher::Launcher().runOptions.cases = cases;
        launcher::Launcher().runOptions.include = 0;
        launcher::Launcher().runOptions.param = 0;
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
    fs::create_directories(root_ / "pv");
    fs::create_symlink(fs::path(KORVALEN_BIN_DIR) / "launcher_fake_engine", root_ / "pv" / "Trova5");
    ::setenv("FAKE_ENGINE_START_MS", "200", 1);
    ::setenv("FAKE_ENGINE_HOLDS_ON", "-montecarlo=", 1);
    monteOptions(2, 2);
    simulateNow();
    ASSERT_EQ(controller().batchState, launcher::BatchState::MonteCarlo);
    EXPECT_EQ(bill().byte(B::kSimulatorCommand), 1);
    ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; }));
    // Each case's engine ends after its run; then an engine is started on
    // the last case, to serve the results of all four (it runs nothing).
    EXPECT_EQ(engineRunsOnceLogged(5),
              (std::vector<std::string>{"-automode|amp/L1C1.cir", "-automode|amp/L1C2.cir", "-automode|amp/L2C1.cir",
                                        "-automode|amp/L2C2.cir", "-montecarlo=2,2|amp/L2C2.cir"}));
    std::string listing = readFile(project() / "amp" / "amp.O1");
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '='), 4) << listing;
    std::string monte = readFile(project() / "amp" / "monte.out");
    EXPECT_NE(monte.find("Monte Carlo Analysis of amp.cir"), std::string::npos) << monte;
    EXPECT_NE(monte.find(" 4\t"), std::string::npos) << monte;
    EXPECT_TRUE(fs::exists(project() / "amp" / "amp.out"));
    EXPECT_EQ(bill().byte(B::kLauncherPresent), B::kLauncherMark);
    // The viewer starts once the engine serving the results runs, so that it
    // opens them live rather than an output file the batch did not write.
    launcher::LauncherState& L = launcher::Launcher();
    ASSERT_TRUE(passUntil([&] { return !controller().viewerAfterResults && L.lastProcess.started(); }));
    ASSERT_TRUE(L.lastProcess.waitForExit(korvalen::test::kEventCeilingMs));
    EXPECT_EQ(readFile(project() / "fake_viewer.log"), "engine running 1\n");
    // The serving engine stays up until it is told to quit.
    EXPECT_TRUE(L.engineProcess.running());
    bill().setByte(B::kSimulatorCommand, B::kCommandQuit);
    EXPECT_TRUE(L.engineProcess.waitForExit(korvalen::test::kEventCeilingMs));
}

// A launcher with a private mailbox tells every case's engine its name: the
// case netlists lie in a folder of their own, after which an engine would
// otherwise name its mailbox.
TEST_F(RunControllerTest, MonteCarloCasesAreToldThePrivateMailbox)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\nV1 1 0 1\n.end\n");
    launcher::Launcher().options = launcher::opt::UniqueBill;
    monteOptions(1, 2);
    simulateNow();
    ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; }));
    const std::string option = "-automode|-uniquebill=" + name_ + "|";
    EXPECT_EQ(engineRunsOnceLogged(3),
              (std::vector<std::string>{option + "amp/L1C1.cir", option + "amp/L1C2.cir",
                                        "-uniquebill=" + name_ + "|-montecarlo=1,2|amp/L1C2.cir"}));
}

TEST_F(RunControllerTest, MonteCarloWithoutLotsCollectsAtOnce)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\n.end\n");
    monteOptions(0, 0);
    simulateNow();
    ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; }));
    EXPECT_TRUE(engineRuns().empty());
}

// Without SimPause a case that failed ends the batch without collection;
// a good case's status lets the batch go on to its end.
TEST_F(RunControllerTest, EngineErrorStatusEndsTheBatch)
{
    struct Case {
        const char* status;
        std::size_t engineStarts;
        bool collected;
    } cases[] = {{"e", 1, false}, {"a", 4, true}};
    for (const Case& c : cases) {
        setProject("amp.cir", "amp\nR1 1 0 1k\n.end\n");
        fs::remove(project() / "fake_engine.log");
        fs::remove_all(project() / "amp");
        launcher::Launcher().runOptions.simPause = 0;
        monteOptions(1, 3);
        ::setenv("FAKE_ENGINE_STATUS", c.status, 1);
        simulateNow();
        ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; })) << c.status;
        EXPECT_EQ(engineRunsOnceLogged(c.engineStarts).size(), c.engineStarts) << c.status;
        EXPECT_EQ(fs::exists(project() / "amp" / "monte.out"), c.collected) << c.status;
    }
}

TEST_F(RunControllerTest, MissingEngineDoesNotHangTheBatch)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\n.end\n");
    fs::remove(root_ / "sm" / "Tessaly4");
    monteOptions(1, 2);
    simulateNow();
    ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; }));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].caption, "Launch Failed");
    EXPECT_EQ(messages.shown[0].text, "The simulator engine Tessaly4 is not installed: there is no program " +
                                          (root_ / "sm" / "Tessaly4").string() + ".");
}

TEST_F(RunControllerTest, ResetRunClearsTheRunBytes)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\n.end\n");
    for (std::size_t off : {9, 12, 13, 35, 41, 45, 11, 37, 52, 33})
        bill().setByte(off, 'z');
    controller().batchState = launcher::BatchState::Optimizer;
    controller().ResetRun();
    for (std::size_t off : {9, 12, 13, 35, 41, 45, 11, 37, 52, 33})
        EXPECT_EQ(bill().byte(off), 0) << off;
    // The simulator's command byte is the inverse of Simulator Pause: run
    // on by default, pause when the user asked for it.
    for (const int simPause : {0, 1}) {
        launcher::Launcher().runOptions.simPause = simPause;
        controller().LoadRunOptions();
        controller().ResetRun();
        EXPECT_EQ(bill().byte(B::kSimulatorCommand), simPause ? B::kSimulatorPause : B::kSimulatorRun) << simPause;
    }
    EXPECT_EQ(controller().batchState, launcher::BatchState::None);
}

// Case netlists are written as their cases start, so a batch stopped between
// cases leaves only the cases it ran; counts beyond the dialog's limit are
// held to it.
TEST_F(RunControllerTest, MonteCarloWritesEachCaseAsItRunsAndHoldsTheLimit)
{
    setProject("amp.cir", "amp\nR1 1 0 1k TOL=5%\nV1 1 0 1\n.end\n");
    // The second case runs until it is told to quit: the batch is stopped
    // while it runs, however long the stop takes to come.
    ::setenv("FAKE_ENGINE_HOLDS_ON", "L1C2", 1);
    monteOptions(100000, 100000);
    simulateNow();
    ASSERT_EQ(controller().batchState, launcher::BatchState::MonteCarlo);
    EXPECT_EQ(controller().mcLots, launcher::kMaxMonteCarloCount);
    EXPECT_EQ(controller().mcCases, launcher::kMaxMonteCarloCount);
    auto caseFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(project() / "amp"))
            if (e.path().extension() == ".cir")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_TRUE(caseFiles().empty());
    ASSERT_TRUE(passUntil([&] { return engineRuns().size() == 2; }));
    // The batch is stopped while its second case runs.
    controller().ResetRun();
    passes(30);
    EXPECT_EQ(caseFiles(), (std::vector<std::string>{"L1C1.cir", "L1C2.cir"}));
    EXPECT_EQ(engineRuns().size(), 2u);
    // Each case drew its own value.
    EXPECT_NE(readFile(project() / "amp" / "L1C1.cir"), readFile(project() / "amp" / "L1C2.cir"));
    bill().setByte(B::kSimulatorCommand, B::kCommandQuit);
    EXPECT_TRUE(launcher::Launcher().engineProcess.waitForExit(korvalen::test::kEventCeilingMs));
}

// A batch's engine serves no session, and a drawing that connects clears
// the running byte of an engine it does not find on the session bus: the
// next case still waits for the engine process that runs.
TEST_F(RunControllerTest, TheNextCaseWaitsForTheRunningEngineWhateverItsByteSays)
{
    setProject("amp.cir", "amp\nR1 1 0 1k TOL=5%\nV1 1 0 1\n.end\n");
    // The first case runs until the test lets it finish.
    const fs::path release = project() / "first case may finish";
    ::setenv("FAKE_ENGINE_HOLDS_ON", "L1C1", 1);
    ::setenv("FAKE_ENGINE_RELEASE", release.c_str(), 1);
    monteOptions(1, 2);
    simulateNow();
    ASSERT_TRUE(passUntil([&] { return engineRuns().size() == 1 && (bill().byte(B::kSimulatorRunning) & 1); }));
    bill().clearBits(B::kSimulatorRunning, 1);
    for (int i = 0; i < 20; ++i) {
        pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(engineRuns().size(), 1u) << "the next case started beside the running engine";
    writeFile(release, "");
    ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; }));
    // The two cases, and the engine that serves their results.
    EXPECT_EQ(engineRunsOnceLogged(3).size(), 3u);
}

// An engine that runs in the mailbox but that this launcher did not start
// (one started by hand, or by a launcher that was killed) is never told to
// quit, whatever would stop the launcher's own; a run asked for beside it is
// refused with a message, and an automatic run ends failed. The other run
// finishes and writes its listing.
TEST_F(RunControllerTest, ForeignEngineIsNeverStopped)
{
    setProject("amp.cir", "amp\nR1 1 0 1k\nV1 1 0 1\n.end\n");
    writeProject("other.cir", "other\nR1 1 0 2k\n.end\n");
    // The other run goes on until the test lets it finish.
    const fs::path release = project() / "other run may finish";
    platform::StartOptions so;
    so.workingFolder = project().string();
    so.environment = {{"FAKE_ENGINE_HOLDS_ON", "other.cir"}, {"FAKE_ENGINE_RELEASE", release.string()}};
    std::string error;
    platform::Process other = platform::Process::start((root_ / "sm" / "Tessaly4").string(), {"other.cir"}, so, &error);
    ASSERT_TRUE(other.started()) << error;
    ASSERT_TRUE(passUntil([&] { return launcher::EngineRunning(bill()); }));
    EXPECT_TRUE(launcher::ForeignEngineRunning(launcher::Launcher()));

    launcher::Launcher().runOptions.closeOpenedApps = 1;
    controller().LoadRunOptions();
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"restart and the passes after it",
         [&] {
             controller().Restart();
             passes(12);
         }},
        {"close sequence",
         [&] {
             launcher::ExitLauncher(launcher::Launcher());
             passes(5);
         }},
        {"quit all tools", [&] { launcher::QuitAllTools(launcher::Launcher()); }},
        {"open the text editor", [&] { launcher::QuitTool(controller(), launcher::ToolKind::Simulator); }},
    };
    for (const auto& [what, stop] : stops) {
        stop();
        EXPECT_NE(bill().byte(B::kSimulatorCommand), B::kCommandQuit) << what;
        EXPECT_TRUE(other.running()) << what;
    }
    controller().closeRequested = 0;
    messages.clear();
    controller().autoState = launcher::AutoRun::Start;
    ASSERT_TRUE(passUntil([&] { return controller().autoState == launcher::AutoRun::Off; }));
    EXPECT_EQ(launcher::Launcher().exitStatus, 1);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown[0].text.find("did not start"), std::string::npos) << messages.shown[0].text;
    EXPECT_TRUE(engineRuns().size() == 1u) << "the launcher started an engine beside the other";

    writeFile(release, "");
    ASSERT_TRUE(other.waitForExit(korvalen::test::kEventCeilingMs));
    EXPECT_TRUE(fs::exists(project() / "other.out")) << "the other run was lost";
    EXPECT_FALSE(launcher::ForeignEngineRunning(launcher::Launcher()));
}

} // namespace
