// The mailbox poll against a fake launcher: the test maps the same block the
// viewer's link opens (under a name of the test's own) and plays the
// launcher's bytes; the launcher's presence on the bus is a switch.
#include "viewer/shell/mailbox_poll.h"

#include "platform/shared_memory.h"
#include "viewer/document/viewer_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using graphdoc::SuiteLink;
using viewershell::ViewerMailboxPoll;
using B = IpcBillboard;

// The asked counter lets a test show that each poll looks for the launcher again, even after a
// failure.
struct SwitchedPresence : graphdoc::LauncherPresence {
    bool running = true;
    int asked = 0;
    bool IsLauncherRunning() override
    {
        ++asked;
        return running;
    }
};

// All three hooks write to one list, so the tests check their order as well as their number.
struct RecordingDialog : viewershell::AddWaveformHooks {
    std::vector<std::string> calls;
    void OnSimulationRunning() override { calls.push_back("running"); }
    void OnSimulationIdle() override { calls.push_back("idle"); }
    void ReloadProjectOutput() override { calls.push_back("reload"); }
};

struct RecordingResults : viewershell::ProjectResults {
    std::vector<std::filesystem::file_time_type> runs;
    void ShowRunResults(std::filesystem::file_time_type run_started) override { runs.push_back(run_started); }
};

struct RecordingFront : viewershell::MainWindowFront {
    int raised = 0;
    void BringMainWindowToFront() override { ++raised; }
};

// The process id and the test name keep concurrent runs and different tests off each other's
// block. Call it only while a test is running, because GoogleTest has no current test otherwise; a
// fixture's member initializers qualify.
std::string BlockName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("poll-") + std::to_string(::getpid()) + "-" + info->name();
}

class MailboxPollTest : public ::testing::Test {
protected:
    // Leaves the block as a running launcher with a project would, and marks the viewer's start-up
    // as finished. The viewer's link is not opened here; that is left to the first poll.
    void SetUp() override
    {
        ASSERT_TRUE(launcher.open(name).ok());
        launcher.setByte(B::kLauncherPresent, B::kLauncherMark);
        launcher.setByte(B::kLauncherServing, 1);
        poll.SetInitialized(true);
    }

    void PollTimes(int n)
    {
        for (int i = 0; i < n; ++i)
            poll.Poll();
    }
    // Reads through the launcher's own mapping, so it sees what the viewer really wrote to the
    // shared block and still works after the link has closed.
    bool ViewerClaimed() const
    {
        return launcher.byte(B::kViewerPresent) == 1 && launcher.byte(B::kViewerGeneration) == B::kGeneration;
    }

    std::string name = BlockName();
    IpcBillboard launcher; // the fake launcher's own mapping
    graphdoc::RecordingViewerShell shell;
    SwitchedPresence presence;
    // Built from the presence, shell and name above, as the poll below is built from the link and
    // the hooks. Members are initialised in the order of declaration, so this order must be kept.
    SuiteLink link{presence, shell, name};
    RecordingDialog dialog;
    RecordingFront front;
    ViewerMailboxPoll poll{link, &dialog, &front};
};

TEST_F(MailboxPollTest, ClaimsTheViewerBytesWithinOnePollAndSignalsReadyOnTheNext)
{
    // A leftover value, to show that claiming resets the byte to 0 before the second poll sets it
    // to 1.
    launcher.setByte(B::kViewerReady, 9);
    poll.Poll();
    EXPECT_TRUE(ViewerClaimed());
    EXPECT_EQ(launcher.byte(B::kViewerReady), 0);
    poll.Poll();
    EXPECT_EQ(launcher.byte(B::kViewerReady), 1);
    EXPECT_TRUE(shell.messages.empty());
}

TEST_F(MailboxPollTest, ReadyByteWaitsForTheEndOfStartUp)
{
    poll.SetInitialized(false);
    PollTimes(3);
    // The claim does not wait for start-up; only the ready byte does.
    EXPECT_TRUE(ViewerClaimed());
    EXPECT_EQ(launcher.byte(B::kViewerReady), 0);
}

TEST_F(MailboxPollTest, WithoutTheLauncherNothingIsMappedUntilItAppears)
{
    presence.running = false;
    PollTimes(5);
    // The fake launcher has the block mapped throughout, so this asks about the viewer's link
    // alone.
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(launcher.byte(B::kViewerPresent), 0);
    presence.running = true;
    poll.Poll();
    EXPECT_TRUE(ViewerClaimed());
}

TEST_F(MailboxPollTest, ReloadsOnceMoreThanOneHundredIdlePollsFollowARun)
{
    // The engine either ends after its run (byte 48 cleared) or stays to
    // serve its session (byte 48 kept, busy cleared): both end the run.
    for (const std::size_t ended_by : {B::kSimulatorRunning, B::kSimulatorBusy}) {
        // Both rounds use the same poll object, so the second also shows that a finished run
        // leaves it ready for the next.
        SCOPED_TRACE(ended_by);
        dialog.calls.clear();
        launcher.setByte(B::kSimulatorRunning, 1);
        launcher.setByte(B::kSimulatorBusy, 1);
        launcher.setByte(B::kSimulatorStarted, 1);
        PollTimes(3);
        EXPECT_EQ(dialog.calls, std::vector<std::string>(3, "running"));
        dialog.calls.clear();

        launcher.setByte(ended_by, 0);
        // The threshold is strict: 100 idle polls stay silent and the 101st reports idle, reloads
        // and puts the count back to 0.
        PollTimes(ViewerMailboxPoll::kIdlePolls);
        EXPECT_TRUE(dialog.calls.empty()) << "reloaded after exactly 100 idle polls";
        poll.Poll();
        EXPECT_EQ(dialog.calls, (std::vector<std::string>{"idle", "reload"}));
        EXPECT_EQ(poll.IdleCount(), 0);
    }
}

// An engine that serves results without a run the viewer saw (a Monte Carlo
// batch's) leaves the dialog alone; after a run it saw, the engine that stays
// is idle once; once the engine has gone, idle polls count as ever.
TEST_F(MailboxPollTest, AnEngineServingResultsIsIdleOnlyAfterARunTheViewerSaw)
{
    launcher.setByte(B::kSimulatorRunning, 1);
    launcher.setByte(B::kSimulatorStarted, 1);
    launcher.setByte(B::kSimulatorBusy, 0);
    // Long enough for two reloads if these polls counted as idle, at 101 polls each.
    PollTimes(3 * ViewerMailboxPoll::kIdlePolls);
    EXPECT_TRUE(dialog.calls.empty()) << "no run was seen: the serving engine is not idle";

    // One poll that sees the busy byte is enough to arm the reload. The 300 polls after it could
    // hold two reloads, but only one may come.
    launcher.setByte(B::kSimulatorBusy, 1);
    poll.Poll();
    launcher.setByte(B::kSimulatorBusy, 0);
    PollTimes(3 * ViewerMailboxPoll::kIdlePolls);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"running", "idle", "reload"})) << "idle once after the run";

    dialog.calls.clear();
    // With the running byte cleared, no new run is needed: 101 polls bring another idle and
    // reload.
    launcher.setByte(B::kSimulatorRunning, 0);
    PollTimes(ViewerMailboxPoll::kIdlePolls + 1);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"idle", "reload"})) << "the engine has gone";
}

TEST_F(MailboxPollTest, AnEngineWaitingForTheRunCommandArmsNothingUntilItRuns)
{
    launcher.setByte(B::kSimulatorRunning, 1);
    launcher.setByte(B::kSimulatorStarted, 1);
    launcher.setByte(B::kSimulatorBusy, 0);
    PollTimes(3);
    EXPECT_TRUE(dialog.calls.empty()) << "an engine that is not busy runs nothing";
    // Setting the busy byte is the only change, so it alone turns a waiting engine into a run.
    launcher.setByte(B::kSimulatorBusy, 1);
    poll.Poll();
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"running"});
}

TEST_F(MailboxPollTest, RunsThatDoNotBelongToTheViewerArmNoReload)
{
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    };
    for (const Case& c : {Case{"schematic asked for the run", B::kSchematicSimRequest, 1},
                          Case{"simulator not started", B::kSimulatorStarted, 0}}) {
        SCOPED_TRACE(c.what);
        dialog.calls.clear();
        launcher.setByte(B::kSimulatorRunning, 1);
        launcher.setByte(B::kSimulatorBusy, 1);
        launcher.setByte(B::kSimulatorStarted, 1);
        launcher.setByte(B::kSchematicSimRequest, 0);
        // Written last, over a state that would otherwise count as the viewer's run, so each case
        // differs from such a run in exactly one byte.
        launcher.setByte(c.offset, c.value);
        PollTimes(2);
        EXPECT_TRUE(dialog.calls.empty());
    }
}

// Every run of the project, the drawing's too, ends with one reload of the
// project's output and its results shown in the open graphs; the dialog
// follows a run the drawing asked for only once it has ended.
TEST_F(MailboxPollTest, EveryRunOfTheProjectEndsWithItsResultsShownOnce)
{
    struct Case {
        const char* what;
        std::uint8_t drawing_asked;
        std::vector<std::string> while_running;
        std::vector<std::string> at_the_end;
    };
    const std::vector<std::string> reload = {"idle", "reload"};
    // For a run the drawing asked for, the dialog hears "running" only when the run is over,
    // directly followed by idle and reload.
    const std::vector<std::string> arm_and_reload = {"running", "idle", "reload"};
    for (const Case& c : {Case{"the viewer or the launcher asked", 0, {"running", "running"}, reload},
                          Case{"the drawing asked", 1, {}, arm_and_reload}}) {
        SCOPED_TRACE(c.what);
        RecordingResults results;
        // The poll keeps this pointer while results lives for one round only, hence the reset to
        // null at the end of the loop body.
        poll.SetResults(&results);
        dialog.calls.clear();
        launcher.setByte(B::kSchematicSimRequest, c.drawing_asked);
        launcher.setByte(B::kSimulatorRunning, 1);
        launcher.setByte(B::kSimulatorBusy, 1);
        launcher.setByte(B::kSimulatorStarted, 1);
        // The run's stamp is taken by the poll that first sees it: between
        // these two readings of the clock, less the slack.
        const auto before_first_poll = std::filesystem::file_time_type::clock::now();
        poll.Poll();
        const auto after_first_poll = std::filesystem::file_time_type::clock::now();
        poll.Poll();
        EXPECT_EQ(dialog.calls, c.while_running);
        dialog.calls.clear();

        // Only the busy byte is cleared: the engine stays, and the run still ends after the usual
        // idle polls.
        launcher.setByte(B::kSimulatorBusy, 0);
        PollTimes(ViewerMailboxPoll::kIdlePolls);
        EXPECT_TRUE(results.runs.empty());
        poll.Poll();
        EXPECT_EQ(dialog.calls, c.at_the_end);
        ASSERT_EQ(results.runs.size(), 1u);
        // The reported time is earlier than the first sighting by kStampSlack, so both bounds are
        // moved back by the same amount.
        EXPECT_GE(results.runs[0], before_first_poll - ViewerMailboxPoll::kStampSlack);
        EXPECT_LE(results.runs[0], after_first_poll - ViewerMailboxPoll::kStampSlack);
        // Idle polls after it show nothing more.
        PollTimes(3 * ViewerMailboxPoll::kIdlePolls);
        EXPECT_EQ(results.runs.size(), 1u);
        poll.SetResults(nullptr);
    }
}

TEST_F(MailboxPollTest, ARequestForTheViewerIsConsumedOnce)
{
    // Claims the bytes first, so the request arrives on a link that is already open.
    poll.Poll();
    launcher.setByte(B::kRequestCode, B::kRequestViewer);
    PollTimes(3);
    // Three polls but one raise: the poll that serves the request sets the code back to 0, and the
    // later ones find nothing to do.
    EXPECT_EQ(front.raised, 1);
    EXPECT_EQ(launcher.byte(B::kRequestCode), 0);
}

TEST_F(MailboxPollTest, OtherRequestCodesAreLeftForTheLauncher)
{
    poll.Poll();
    launcher.setByte(B::kRequestCode, B::kRequestSimulate);
    PollTimes(2);
    EXPECT_EQ(front.raised, 0);
    // The code must survive the polls unchanged, since clearing it would lose a request meant for
    // another program.
    EXPECT_EQ(launcher.byte(B::kRequestCode), B::kRequestSimulate);
}

TEST_F(MailboxPollTest, WithoutAProjectTheViewerAlternatesBetweenClearAndClaim)
{
    // With neither the launcher serving nor a schematic present there is no project.
    launcher.setByte(B::kLauncherServing, 0);
    launcher.setByte(B::kSchematicPresent, 0);
    poll.Poll();
    ASSERT_TRUE(ViewerClaimed());
    for (int tick = 0; tick < 4; ++tick) {
        SCOPED_TRACE(tick);
        dialog.calls.clear();
        // This poll withdraws the claim and reports idle and reload at once, without waiting for
        // the 100 idle polls. The next one claims again, and the mapping stays open through both.
        poll.Poll();
        EXPECT_EQ(launcher.byte(B::kViewerPresent), 0);
        EXPECT_EQ(launcher.byte(B::kViewerGeneration), 0);
        EXPECT_EQ(dialog.calls, (std::vector<std::string>{"idle", "reload"}));
        poll.Poll();
        EXPECT_TRUE(ViewerClaimed());
        EXPECT_TRUE(link.IsOpen());
    }
}

TEST_F(MailboxPollTest, TheLauncherGoingReleasesTheBlockAndTellsTheDialog)
{
    // A value other than 0, to show that the handshake byte is cleared along with the viewer's two
    // bytes.
    launcher.setByte(B::kHandshake, 3);
    poll.Poll();
    ASSERT_TRUE(ViewerClaimed());
    dialog.calls.clear();
    presence.running = false;
    poll.Poll();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(launcher.byte(B::kViewerPresent), 0);
    EXPECT_EQ(launcher.byte(B::kViewerGeneration), 0);
    EXPECT_EQ(launcher.byte(B::kHandshake), 0);
    // The departure is reported as idle only; unlike the end of a run, it brings no reload.
    EXPECT_EQ(dialog.calls, std::vector<std::string>{"idle"});
    presence.running = true;
    poll.Poll();
    EXPECT_TRUE(ViewerClaimed());
}

TEST_F(MailboxPollTest, WithoutAMainFrameThePollStillLinksAndServes)
{
    // Shares the fixture's link but has no dialog and no front window, so every hook call must
    // tolerate null.
    ViewerMailboxPoll bare{link, nullptr, nullptr};
    launcher.setByte(B::kRequestCode, B::kRequestViewer);
    // Goes past the 101st idle poll, where the dialog would be called. The request is consumed
    // too, although there is no window to raise.
    for (int i = 0; i < ViewerMailboxPoll::kIdlePolls + 5; ++i)
        bare.Poll();
    EXPECT_TRUE(ViewerClaimed());
    EXPECT_EQ(launcher.byte(B::kRequestCode), 0);
}

TEST(MailboxPollFailure, AMailboxThatCannotBeOpenedIsReportedOnceAndRetried)
{
    const std::string name = "poll-" + std::to_string(::getpid()) + "-failing";
    // Another program holds the name with a block of another size: every
    // open of the viewer's block fails.
    platform::SharedMemory squatter;
    ASSERT_TRUE(squatter.open(name, 16).ok());

    graphdoc::RecordingViewerShell shell;
    SwitchedPresence presence;
    SuiteLink link{presence, shell, name};
    ViewerMailboxPoll poll{link, nullptr, nullptr};
    // Every poll asks for the launcher and tries again, but only the first failure speaks, with
    // one message for creating and one for opening. That gives 5 questions and 2 messages.
    for (int i = 0; i < 5; ++i)
        poll.Poll();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(presence.asked, 5);
    EXPECT_EQ(shell.messages, (std::vector<std::string>{SuiteLink::kCreateFailed, SuiteLink::kOpenFailed}));
    EXPECT_EQ(shell.captions, std::vector<std::string>{SuiteLink::kFailureCaption});

    // Frees the name so that a block of the right size can take its place. The next poll then
    // links without any reset of the failure state.
    squatter.close();
    IpcBillboard launcher;
    ASSERT_TRUE(launcher.open(name).ok());
    launcher.setByte(B::kLauncherServing, 1);
    poll.Poll();
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(launcher.byte(B::kViewerPresent), 1);
}

} // namespace

namespace {

// A message box runs the event loop, and with it the poll's timer.
struct ReenteringShell : graphdoc::RecordingViewerShell {
    // Set after construction, because the poll needs the link and the link needs this shell first.
    // While null, messages are only recorded.
    ViewerMailboxPoll* poll = nullptr;
    int depth = 0;
    void MessageBox(const std::string& text, Icon icon) override
    {
        // Records before polling, so the messages stay in the order they were raised even when
        // calls nest.
        RecordingViewerShell::MessageBox(text, icon);
        // The depth limit stops the recursion if nested polls keep failing aloud, so the test ends
        // with a wrong message count instead of a stack overflow.
        if (poll && depth++ < 50)
            poll->Poll();
    }
    // Goes through the override above, so a captioned message re-enters the poll as well.
    void MessageBoxCaptioned(const std::string& text, const std::string&, Icon icon) override
    {
        MessageBox(text, icon);
    }
};

TEST(MailboxPollFailure, APollDuringTheFailureMessageDoesNotOpenAgain)
{
    const std::string name = "poll-" + std::to_string(::getpid()) + "-reentry";
    platform::SharedMemory squatter;
    ASSERT_TRUE(squatter.open(name, 16).ok());
    ReenteringShell shell;
    SwitchedPresence presence;
    SuiteLink link{presence, shell, name};
    ViewerMailboxPoll poll{link, nullptr, nullptr};
    shell.poll = &poll;
    poll.Poll();
    // One outer poll raises the two failure messages, and a nested poll that tried to open again
    // would add to them.
    EXPECT_EQ(shell.messages.size(), 2u);
    EXPECT_FALSE(link.IsOpen());
}

} // namespace
