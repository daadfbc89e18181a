// Engine runs of one suite session side by side, in one mailbox scope: a
// long automatic engine run, a second automatic run in another folder and a
// Monte Carlo batch started at once each end with their listing and raw
// file, or fail with a message and a non-zero status; none ends 0 without
// the outputs it was started for. An engine started beside another leaves
// the other's mailbox bytes alone, and a run told to quit before it finished
// says so in its status.
#include "launcher_test_support.h"
#include "own_bus_client.h"

#include "engine/engine_options.h"
#include "launcher/ui/marriks_automation.h"
#include "platform/automation_bus.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/tests/private_session_bus.h"
#include "testsupport/event_wait.h"

#include <QCoreApplication>

#include <deque>

using namespace launchertest;
using B = IpcBillboard;
using korvalen::test::kEventCeilingMs;
using korvalen::test::WaitForEvent;

namespace {

// A transient that runs for some seconds while saving little: a ladder of
// RC sections, only its last node kept.
std::string longTransient()
{
    constexpr int kSections = 300;
    std::string text = "ladder\nV1 n0 0 SIN(0 1 1k)\n";
    for (int i = 1; i <= kSections; ++i) {
        text += "R" + std::to_string(i) + " n" + std::to_string(i - 1) + " n" + std::to_string(i) + " 10\n";
        text += "C" + std::to_string(i) + " n" + std::to_string(i) + " 0 1n\n";
    }
    text += ".save v(n" + std::to_string(kSections) + ")\n.tran 100n 8m\n.end\n";
    return text;
}

const char* const kShortTransient = "rc\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 1u 2m\n.end\n";
// The batch's circuit: its resistor varies from case to case.
const char* const kBatchCircuit = "divider\nR1 1 0 2k TOL=5%\nR2 2 1 1k\nV1 2 0 1\n.op\n.end\n";

// How the second automatic run is started.
enum class SecondRun {
    Engine,   // Tessaly4 -automode -nographics, by hand
    Launcher, // Marriks -automode -nographics -runspice
};

// One program of the test: its process, with its standard output and error
// kept in files beside its folder.
struct Program {
    platform::Process process;
    fs::path errors;

    bool endedWith(int status) const { return process.exitedNormally() && process.exitCode() == status; }
};

class EngineSideBySide : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus_.Start(); }
    static void TearDownTestSuite() { bus_.Stop(); }

    void SetUp() override
    {
        root_ = fs::path(::testing::TempDir()) / "korvalen_side_by_side";
        fs::remove_all(root_);
        ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    void TearDown() override
    {
        for (Program& p : programs_) {
            if (p.process.started() && p.process.running()) {
                p.process.terminate();
                if (!p.process.waitForExit(kEventCeilingMs))
                    p.process.kill();
                p.process.waitForExit(kEventCeilingMs);
            }
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    static bool clientOfOwnBus() { return launchertest::ClientOfOwnBus(bus_); }

    static fs::path engine() { return fs::path(KORVALEN_ROOT_DIR) / "sm" / "Tessaly4"; }
    static fs::path launcherProgram() { return fs::path(KORVALEN_ROOT_DIR) / "Marriks"; }

    // The engine and launcher bytes of the session's mailbox, for a failure's message.
    static std::string mailboxState()
    {
        IpcBillboard mailbox;
        mailbox.open();
        std::string bytes = "mailbox bytes";
        for (std::size_t at : {B::kLauncherPresent, B::kSimulatorRunning, B::kSimulatorCommand, B::kSimulatorBusy,
                               B::kCompletionStatus, B::kSimulatorStarted})
            bytes += " " + std::to_string(at) + "=" + std::to_string(mailbox.byte(at));
        return bytes + "\n";
    }
    static std::string folderListing(const fs::path& folder)
    {
        std::string names = folder.string() + ":";
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            names += " " + e.path().filename().string();
        return names + "\n";
    }

    // Starts the program in the folder, its output kept in files there.
    // With `throughShell` the shell stays as the program's parent, as when
    // a person starts it from a terminal.
    Program& start(const fs::path& folder, const fs::path& program, const std::vector<std::string>& arguments,
                   bool throughShell = false)
    {
        std::vector<std::string> shell = {
            "-c", std::string(throughShell ? "" : "exec ") + "\"$0\" \"$@\" >program.stdout 2>program.stderr",
            program.string()};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        platform::StartOptions so;
        so.nullInput = true;
        so.workingFolder = folder.string();
        std::string error;
        programs_.push_back({platform::Process::start("/bin/sh", shell, so, &error), folder / "program.stderr"});
        EXPECT_TRUE(programs_.back().process.started()) << error;
        return programs_.back();
    }

    // A run's outcome: its listing and raw file beside the netlist after a
    // status of 0, or a non-zero status with a message on its error stream.
    static void expectResultsOrFailure(const Program& run, const fs::path& netlist, const std::string& what)
    {
        ASSERT_TRUE(run.process.exitedNormally()) << what << " ended by signal " << run.process.terminatingSignal();
        const fs::path listing = fs::path(netlist).replace_extension(".out");
        const fs::path raw = fs::path(netlist).replace_extension(".raw");
        if (run.process.exitCode() == 0) {
            EXPECT_TRUE(fs::is_regular_file(listing)) << what << " ended 0 without its listing";
            EXPECT_TRUE(fs::is_regular_file(raw)) << what << " ended 0 without its raw file";
            EXPECT_NE(readFile(listing).find(".END"), std::string::npos) << what;
        } else {
            EXPECT_FALSE(readFile(run.errors).empty())
                << what << " failed (" << run.process.exitCode() << ") without a message";
        }
    }

    fs::path root_;
    std::deque<Program> programs_; // references stay valid as it grows
    static inline platformtest::PrivateSessionBus bus_;
};

// The three started at once, in one mailbox scope, with a second run of
// either kind: each run ends with its results or a failure with a message,
// and the batch ends with every case's raw file and the batch listing, or
// is refused with a message beside the runs it did not start.
TEST_F(EngineSideBySide, ThreeRunsStartedAtOnceEachEndWithResultsOrAFailure)
{
    ASSERT_TRUE(clientOfOwnBus()) << "the test's own session bus did not start";
    const struct {
        const char* what;
        SecondRun second;
    } cases[] = {
        {"a second engine run by hand", SecondRun::Engine},
        {"a second automatic launcher", SecondRun::Launcher},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_);
        const fs::path longRun = root_ / "long" / "ladder.ckt";
        const fs::path shortRun = root_ / "short" / (c.second == SecondRun::Engine ? "rc.ckt" : "rc.cir");
        const fs::path batch = root_ / "batch" / "divider.cir";
        const fs::path batchFolder = batch.parent_path() / "divider";
        writeFile(longRun, longTransient());
        writeFile(shortRun, kShortTransient);
        writeFile(batch, kBatchCircuit);

        Program& first = start(longRun.parent_path(), engine(), {"-automode", "-nographics", longRun.filename()});
        Program& second =
            c.second == SecondRun::Engine
                ? start(shortRun.parent_path(), engine(), {"-automode", "-nographics", shortRun.filename()})
                : start(shortRun.parent_path(), launcherProgram(),
                        {"-automode", "-nographics", "-runspice", shortRun.filename()});
        Program& batchLauncher = start(batch.parent_path(), launcherProgram(), {batch.string()});
        // The batch's launcher serves its automation object, or it is refused
        // beside the second run's launcher (one launcher to a mailbox).
        ASSERT_TRUE(WaitForEvent([&] {
            return platform::isObjectRunning(launcher::kMarriksProgId) || batchLauncher.process.waitForExit(0);
        }));
        const auto batchRefused = [&] {
            return readFile(batchLauncher.errors).find("Marriks Error") != std::string::npos;
        };
        const bool batchAsked = batchLauncher.process.running();
        if (batchAsked) {
            auto marriks = platform::getActiveObject(launcher::kMarriksProgId);
            ASSERT_TRUE(marriks);
            requestMonteCarlo(*marriks, 1, 3, batch.string());
            // The batch listing is written once the batch has ended; a batch
            // refused beside a run it did not start says so.
            ASSERT_TRUE(WaitForEvent([&] {
                return first.process.waitForExit(0) && second.process.waitForExit(0) &&
                       (fs::exists(batchFolder / "monte.out") || batchRefused());
            })) << "the long run "
                << (first.process.running() ? "runs" : "ended") << ", the second run "
                << (second.process.running() ? "runs" : "ended") << "\n"
                << readFile(first.errors) << readFile(second.errors) << readFile(batchLauncher.errors) << mailboxState()
                << folderListing(batchFolder);
            marriks->call("Quit");
        }
        ASSERT_TRUE(first.process.waitForExit(kEventCeilingMs)) << "the long run did not end";
        ASSERT_TRUE(second.process.waitForExit(kEventCeilingMs)) << "the second run did not end";
        ASSERT_TRUE(batchLauncher.process.waitForExit(kEventCeilingMs)) << "the batch's launcher did not end";
        expectResultsOrFailure(first, longRun, "the long run");
        expectResultsOrFailure(second, shortRun, "the second run");
        if (!batchAsked) {
            EXPECT_TRUE(batchLauncher.endedWith(1)) << "a launcher refused beside another";
            EXPECT_TRUE(batchRefused()) << readFile(batchLauncher.errors);
        } else if (!batchRefused()) {
            EXPECT_TRUE(batchLauncher.endedWith(0)) << readFile(batchLauncher.errors);
            for (const char* raw : {"L1C1.raw", "L1C2.raw", "L1C3.raw"})
                EXPECT_TRUE(fs::is_regular_file(batchFolder / raw)) << raw;
            EXPECT_NE(readFile(batchFolder / "monte.out").find(" 3\t"), std::string::npos) << "the third case";
        }
    }
}

// An engine started beside another in the same mailbox leaves the other's
// bytes alone: a run that starts at once keeps to a mailbox of its own and
// writes its results, one that would wait for the mailbox's Run is refused.
// The engine already there waits paused for Run throughout: a newcomer's
// "run on" would have set it running, its end would have cleared its mark.
TEST_F(EngineSideBySide, AnEngineBesideAnotherLeavesItsBytesAlone)
{
    IpcBillboard mailbox;
    ASSERT_TRUE(mailbox.open().ok());
    const fs::path held = root_ / "held" / "held.ckt";
    writeFile(held, kShortTransient);
    Program& waiting = start(held.parent_path(), engine(), {"-nographics", held.filename()});
    const auto waitsPaused = [&] {
        return (mailbox.byte(B::kSimulatorRunning) & B::kSimulatorRunningBit) != 0 &&
               mailbox.byte(B::kSimulatorStarted) == 1 && mailbox.byte(B::kSimulatorBusy) == 0 &&
               mailbox.byte(B::kSimulatorCommand) == B::kSimulatorPause;
    };
    ASSERT_TRUE(WaitForEvent(waitsPaused)) << readFile(waiting.errors);

    const struct {
        const char* what;
        std::vector<std::string> options;
        int status;
        bool writes;
        const char* message;
    } newcomers[] = {
        {"an automatic run", {"-automode", "-nographics"}, 0, true, "keeps to the mailbox"},
        {"a run at once", {"-nographics", "/xa"}, -1, true, "keeps to the mailbox"},
        {"a run that would wait for Run", {"-nographics"}, 1, false, "it is not started"},
    };
    for (const auto& n : newcomers) {
        SCOPED_TRACE(n.what);
        const fs::path netlist = root_ / "newcomer" / "rc.ckt";
        fs::remove_all(netlist.parent_path());
        writeFile(netlist, kShortTransient);
        std::vector<std::string> arguments = n.options;
        arguments.push_back(netlist.filename());
        Program& newcomer = start(netlist.parent_path(), engine(), arguments);
        if (n.status < 0) {
            // It stays after its run, in its own mailbox, until it is ended.
            ASSERT_TRUE(WaitForEvent([&] {
                return fs::exists(fs::path(netlist).replace_extension(".out")) &&
                       fs::exists(fs::path(netlist).replace_extension(".raw"));
            }));
            newcomer.process.terminate();
        }
        ASSERT_TRUE(newcomer.process.waitForExit(kEventCeilingMs));
        if (n.status >= 0) {
            EXPECT_TRUE(newcomer.endedWith(n.status)) << readFile(newcomer.errors);
        }
        EXPECT_EQ(fs::exists(fs::path(netlist).replace_extension(".out")), n.writes);
        EXPECT_EQ(fs::exists(fs::path(netlist).replace_extension(".raw")), n.writes);
        EXPECT_NE(readFile(newcomer.errors).find(n.message), std::string::npos) << readFile(newcomer.errors);
        EXPECT_TRUE(waitsPaused()) << "bytes 48 49 50: " << int(mailbox.byte(B::kSimulatorRunning)) << " "
                                   << int(mailbox.byte(B::kSimulatorCommand)) << " "
                                   << int(mailbox.byte(B::kSimulatorBusy));
        EXPECT_EQ(mailbox.byte(B::kCompletionStatus), 0) << "the newcomer's status in the other's mailbox";
        EXPECT_TRUE(waiting.process.running());
        EXPECT_FALSE(fs::exists(fs::path(held).replace_extension(".out"))) << "the waiting engine was set running";
    }
    // Dismissed before its run, the waiting engine ends as usual.
    mailbox.setByte(B::kSimulatorCommand, B::kCommandQuit);
    ASSERT_TRUE(waiting.process.waitForExit(kEventCeilingMs));
    EXPECT_TRUE(waiting.endedWith(0));
}

// A run by hand marks itself running as it takes the mailbox's engine lock.
// An automatic run that finds the lock held without the mark (here held
// for good) waits a few seconds for the one or the other, then keeps to a
// mailbox of its own: sharing the bytes, the first of the two to end would
// clear the other's mark, and a launcher would take the bytes for free.
TEST_F(EngineSideBySide, ARunBesideAnotherNotYetMarkedKeepsToItsOwnMailbox)
{
    IpcBillboard mailbox;
    ASSERT_TRUE(mailbox.open().ok());
    platform::SharedMemory otherRunsLock;
    ASSERT_TRUE(otherRunsLock.open(std::string(IpcBillboard::kName) + ".engine", 1).ok());
    ASSERT_TRUE(otherRunsLock.created());
    mailbox.setByte(B::kSimulatorCommand, B::kSimulatorRun);
    const fs::path netlist = root_ / "newcomer" / "rc.ckt";
    writeFile(netlist, kShortTransient);
    Program& newcomer = start(netlist.parent_path(), engine(), {"-automode", "-nographics", netlist.filename()});
    ASSERT_TRUE(newcomer.process.waitForExit(kEventCeilingMs));
    EXPECT_TRUE(newcomer.endedWith(0)) << readFile(newcomer.errors);
    EXPECT_TRUE(fs::exists(fs::path(netlist).replace_extension(".raw")));
    EXPECT_NE(readFile(newcomer.errors).find("keeps to the mailbox"), std::string::npos) << readFile(newcomer.errors);
    EXPECT_EQ(mailbox.byte(B::kSimulatorStarted), 0) << "the newcomer took the other run's bytes";
    EXPECT_EQ(mailbox.byte(B::kSimulatorCommand), B::kSimulatorRun);
}

// A run told to quit through its mailbox while its analysis goes on writes
// nothing, and says so: a message and exit status 4, never 0.
TEST_F(EngineSideBySide, ARunToldToQuitEndsNonZeroWithAMessage)
{
    IpcBillboard mailbox;
    ASSERT_TRUE(mailbox.open().ok());
    const fs::path netlist = root_ / "quit" / "ladder.ckt";
    writeFile(netlist, longTransient());
    Program& run = start(netlist.parent_path(), engine(), {"-automode", "-nographics", netlist.filename()});
    ASSERT_TRUE(WaitForEvent([&] { return mailbox.byte(B::kSimulatorBusy) == 1 || !run.process.running(); }));
    mailbox.setByte(B::kSimulatorCommand, B::kCommandQuit);
    ASSERT_TRUE(run.process.waitForExit(kEventCeilingMs));
    EXPECT_TRUE(run.endedWith(engine::kRunEndedStatus)) << readFile(run.errors);
    EXPECT_NE(readFile(run.errors).find("ended before it finished (told to quit through the mailbox"),
              std::string::npos)
        << readFile(run.errors);
    EXPECT_FALSE(fs::exists(fs::path(netlist).replace_extension(".out")));
    EXPECT_FALSE(fs::exists(fs::path(netlist).replace_extension(".raw")));
    EXPECT_EQ(mailbox.byte(B::kSimulatorRunning) & B::kSimulatorRunningBit, 0);
    EXPECT_EQ(mailbox.byte(B::kSimulatorBusy), 0);
}

// A launcher present in the mailbox when an engine starts is that engine's
// launcher only when it started it (it holds the launcher's lock): its
// engine ends when it leaves, saying so, while an engine run by hand from a
// shell beside it runs on to its results.
TEST_F(EngineSideBySide, OnlyTheLauncherThatStartedAnEngineEndsItByLeaving)
{
    const struct {
        const char* what;
        bool byHand;
        int status;
        const char* message;
    } cases[] = {
        {"an engine the launcher started", false, engine::kRunEndedStatus, "the launcher that started it ended"},
        {"an engine run by hand beside the launcher", true, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IpcBillboard mailbox;
        ASSERT_TRUE(mailbox.open().ok());
        // This process plays the launcher: its lock and its mark.
        platform::SharedMemory launcherLock;
        ASSERT_TRUE(launcherLock.open(std::string(IpcBillboard::kName) + ".launcher", 8).ok());
        mailbox.setByte(B::kLauncherPresent, B::kLauncherMark);
        const fs::path netlist = root_ / (c.byHand ? "by_hand" : "started") / "ladder.ckt";
        writeFile(netlist, longTransient());
        Program& run =
            start(netlist.parent_path(), engine(), {"-automode", "-nographics", netlist.filename()}, c.byHand);
        ASSERT_TRUE(WaitForEvent([&] { return mailbox.byte(B::kSimulatorBusy) == 1 || !run.process.running(); }));
        mailbox.clear(B::kLauncherPresent);
        launcherLock.close();
        ASSERT_TRUE(run.process.waitForExit(kEventCeilingMs));
        EXPECT_TRUE(run.endedWith(c.status)) << readFile(run.errors);
        EXPECT_NE(readFile(run.errors).find(c.message), std::string::npos) << readFile(run.errors);
        if (c.status == 0)
            expectResultsOrFailure(run, netlist, c.what);
        else
            EXPECT_FALSE(fs::exists(fs::path(netlist).replace_extension(".out")));
    }
}

} // namespace
