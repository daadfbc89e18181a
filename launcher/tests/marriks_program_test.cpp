// The launcher program Marriks as a process: its command line, the single
// instance rule over the mailbox (also after a launcher was killed), a second
// run that never stops the first, a client that drives a simulation through
// "Marriks.Application" on the session bus while the test plays the
// schematic side, and a Monte Carlo batch stopped within one case. Every
// wait is for an event, under the tests' one ceiling (event_wait.h); a run
// that a case needs running while it acts is held by the fake engine until
// the case lets it finish.
#include "launcher_test_support.h"
#include "own_bus_client.h"

#include "launcher/expr_evaluator.h"
#include "launcher/ui/marriks_automation.h"
#include "platform/automation_bus.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/tests/private_session_bus.h"
#include "platform/text.h"
#include "testsupport/event_wait.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

using namespace launchertest;
using B = IpcBillboard;
using korvalen::test::kEventCeilingMs;
using korvalen::test::WaitForEvent;
using platform::Variant;

namespace {

TEST(MarriksCommandLine, OptionsAndFiles)
{
    struct Case {
        const char* line;
        std::uint32_t options;
        std::vector<std::string> files;
    };
    using namespace launcher::opt;
    const Case cases[] = {
        {"-AutoMode Board.NET", AutoMode, {"Board.NET"}},
        {"/na", NoGraphics | AutoMode, {}},
        {"/n", NoGraphics, {}},
        {"/xa /1", AutoMode | NoPlotMemory, {}},
        {"-automode -noautomode -graphics", 0, {}},
        {"a.cir b.cir c.cir", 0, {"a.cir", "b.cir"}},
        {"\"my amp.cir\" -uniquebill /help /?x", UniqueBill, {"my amp.cir"}},
        {"-runspice -d -t -nomodalmess -unknown", RunSpice | D | T | NoModalMess, {}},
        {"/tmp/Work/Amp.cir /n", NoGraphics, {"/tmp/Work/Amp.cir"}},
    };
    for (const Case& c : cases) {
        launcher::ResetLauncherState();
        EXPECT_EQ(launcher::ParseLauncherCommandLine(launcher::Launcher(), c.line), 1) << c.line;
        EXPECT_EQ(launcher::Launcher().options, c.options) << c.line;
        EXPECT_EQ(launcher::Launcher().fileArguments, c.files) << c.line;
    }
    for (const char* help : {"-help", "-?", "-?anything"}) {
        platform::ScopedRecordingMessages boxes;
        launcher::ResetLauncherState();
        EXPECT_EQ(launcher::ParseLauncherCommandLine(launcher::Launcher(), help), 0) << help;
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, "Spice Command Line Options");
        EXPECT_EQ(boxes.shown[0].text, launcher::LauncherHelpText());
    }
    launcher::ResetLauncherState();
}

// Whether the bus at the address has an owner for the ProgID's name (asked
// with dbus-send, since this process is a client of another bus).
bool ownedOnBus(const std::string& address, std::string_view progId)
{
    platform::StartOptions so;
    so.nullInput = true;
    platform::Process ask = platform::Process::start(
        "/bin/sh",
        {"-c",
         "dbus-send --bus=\"$0\" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
         "org.freedesktop.DBus.GetNameOwner string:\"$1\" >/dev/null 2>&1",
         address, platform::busNameForProgId(progId)},
        so);
    return ask.started() && ask.waitForExit(kEventCeilingMs) && ask.exitedNormally() && ask.exitCode() == 0;
}

// A child process of the process whose command name is `name`, or 0.
pid_t childNamed(pid_t parent, const std::string& name)
{
    const fs::path tasks = fs::path("/proc") / std::to_string(parent) / "task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        std::istringstream children(readFile(task.path() / "children"));
        for (pid_t child = 0; children >> child;) {
            std::string comm = readFile(fs::path("/proc") / std::to_string(child) / "comm");
            while (!comm.empty() && comm.back() == '\n')
                comm.pop_back();
            if (comm == name)
                return child;
        }
    }
    return 0;
}

// A scratch install tree whose engine is the fake engine, and Marriks
// processes started on a project of it with a private mailbox.
class MarriksProgram : public ::testing::Test {
protected:
    // The launchers of this program publish "Marriks.Application" on a bus of
    // their own, never on one shared with other tests' launchers.
    static void SetUpTestSuite() { bus_.Start(); }
    static void TearDownTestSuite() { bus_.Stop(); }

    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(::testing::TempDir()) / "korvalen_marriks" / (std::string("p") + std::to_string(::getpid()));
        std::string leaf = info->name();
        for (char& ch : leaf)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        root_ /= leaf;
        fs::remove_all(root_);
        fs::create_directories(root_ / "sm");
        fs::create_directories(root_ / "proj");
        fs::create_symlink(fs::path(KORVALEN_BIN_DIR) / "launcher_fake_engine", root_ / "sm" / "Tessaly4");
        writeFile(root_ / "proj" / "amp.cir", "amp\nR1 1 0 2k\nV1 1 0 1\n.end\n");
        circuit_ = (root_ / "proj" / "amp.cir").string();
        name_ = IpcBillboard::uniqueBillboardName(circuit_);
        ::setenv("Marriksdir", root_.c_str(), 1);
        ::setenv("FAKE_BILLBOARD", name_.c_str(), 1);
        for (const char* variable :
             {"FAKE_ENGINE_MS", "FAKE_ENGINE_HOLDS_ON", "FAKE_ENGINE_RELEASE", "FAKE_ENGINE_STUBBORN"})
            ::unsetenv(variable);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_TRUE(bill_.open(name_).ok());
    }

    // This process as a client of the test's own bus, where the launchers
    // publish their objects. False when that bus is not there.
    static bool clientOfOwnBus() { return launchertest::ClientOfOwnBus(bus_); }

    void TearDown() override
    {
        for (auto& p : processes_) {
            if (p.started() && p.running()) {
                p.terminate();
                if (!p.waitForExit(kEventCeilingMs))
                    p.kill();
                p.waitForExit(kEventCeilingMs);
            }
        }
        bill_.release();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    platform::Process& startMarriks(std::vector<std::string> args)
    {
        std::string error;
        platform::StartOptions so;
        so.nullInput = true;
        processes_.push_back(platform::Process::start(fs::path(KORVALEN_ROOT_DIR) / "Marriks", args, so, &error));
        EXPECT_TRUE(processes_.back().started()) << error;
        return processes_.back();
    }

    // No live launcher holds the launcher lock of the test's mailbox.
    bool launcherLockFree() const
    {
        platform::SharedMemory probe;
        return probe.open(name_ + ".launcher", 8).ok() && probe.created();
    }

    // Runs of the fake engine whose arguments hold the text go on until the
    // file `release` exists (or they are told to quit); for the programs
    // started from now on.
    static void holdRunsOn(const char* text, const fs::path& release)
    {
        ::setenv("FAKE_ENGINE_HOLDS_ON", text, 1);
        ::setenv("FAKE_ENGINE_RELEASE", release.c_str(), 1);
    }
    static void holdNoRun()
    {
        ::unsetenv("FAKE_ENGINE_HOLDS_ON");
        ::unsetenv("FAKE_ENGINE_RELEASE");
    }

    fs::path root_;
    std::string circuit_;
    std::string name_;
    IpcBillboard bill_;
    std::deque<platform::Process> processes_; // references stay valid as it grows
    static inline platformtest::PrivateSessionBus bus_;
};

TEST_F(MarriksProgram, SecondLauncherIsRefusedUntilTheFirstIsGone)
{
    platform::Process& first = startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(WaitForEvent([&] { return bill_.byte(B::kLauncherServing) == 1; }));
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 'G');

    platform::Process& second = startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(second.waitForExit(kEventCeilingMs));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(first.running());
    // The refused launcher asks the first to come forward; the first serves it.
    ASSERT_TRUE(WaitForEvent([&] { return bill_.byte(B::kRequestCode) == 0; }));

    first.kill();
    ASSERT_TRUE(first.waitForExit(kEventCeilingMs));
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 'G'); // left behind by the killed launcher
    // The kernel drops a killed process's lock when the last reference to its
    // open file goes, which can be a moment after the process is reaped.
    ASSERT_TRUE(WaitForEvent([&] { return launcherLockFree(); })) << "the killed launcher's lock stays";

    // The killed launcher left its serving mark; the next one sets it anew.
    bill_.setByte(B::kLauncherServing, 0);
    platform::Process& third = startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(WaitForEvent([&] { return bill_.byte(B::kLauncherServing) == 1; }));
    EXPECT_TRUE(third.running());
    platform::Process& fourth = startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(fourth.waitForExit(kEventCeilingMs));
    EXPECT_EQ(fourth.exitCode(), 1);
    EXPECT_TRUE(third.running());

    // Ended by a signal, the launcher leaves the mailbox as its exit does.
    third.terminate();
    ASSERT_TRUE(third.waitForExit(kEventCeilingMs));
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0);
}

TEST_F(MarriksProgram, AutomaticRunStartsTheEngineAndEnds)
{
    platform::Process& p = startMarriks({circuit_, "-nographics", "-runspice", "-uniquebill"});
    ASSERT_TRUE(p.waitForExit(kEventCeilingMs)) << "the automatic run did not end";
    EXPECT_EQ(p.exitCode(), 0);
    // The engine is told the launcher's private mailbox, and to run at once
    // (Simulator Pause is off unless the user asks for it).
    EXPECT_EQ(readLines(root_ / "proj" / "fake_engine.log"),
              std::vector<std::string>{"-nographics|-automode|-uniquebill=" + name_ + "|/xa|amp.ckt"});
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0);
}

// Standard error (or output) of the programs started while it lives goes to a file.
class StandardStreamToFile {
public:
    // fd 2 (standard error) unless another is named.
    explicit StandardStreamToFile(const fs::path& file, int stream = 2) : stream_(stream)
    {
        std::fflush(stream == 1 ? stdout : stderr);
        saved_ = ::dup(stream);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, stream);
        ::close(fd);
    }
    ~StandardStreamToFile()
    {
        std::fflush(stream_ == 1 ? stdout : stderr);
        ::dup2(saved_, stream_);
        ::close(saved_);
    }
    StandardStreamToFile(const StandardStreamToFile&) = delete;
    StandardStreamToFile& operator=(const StandardStreamToFile&) = delete;

private:
    int stream_ = 2;
    int saved_ = -1;
};

// On a terminal: the usage for -h and --help, no window; without a display,
// a run without windows still runs and one that would open windows is
// refused with a message.
TEST_F(MarriksProgram, HelpAndRunsWithoutADisplay)
{
    const fs::path output = root_ / "stdout.txt";
    const fs::path errors = root_ / "stderr.txt";
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* printed; // on standard output
        const char* message; // on standard error
        bool engineRan;
    } cases[] = {
        {{"--help"}, 0, "usage: Marriks [options] [netlist]", "", false},
        {{"-h"}, 0, "-automode    Run in automatic mode", "", false},
        {{circuit_, "-uniquebill"}, 2, "", "there is no display for its windows; -nographics runs without them", false},
        {{circuit_, "-nographics", "-runspice", "-uniquebill"}, 0, "", "", true},
    };
    for (const auto& c : cases) {
        fs::remove(root_ / "proj" / "fake_engine.log");
        platform::Process* p = nullptr;
        {
            StandardStreamToFile toOutput(output, 1);
            StandardStreamToFile toErrors(errors);
            p = &startMarriks(c.args);
        }
        ASSERT_TRUE(p->waitForExit(kEventCeilingMs)) << c.args[0];
        EXPECT_EQ(p->exitCode(), c.exitCode) << c.args[0] << "\n" << readFile(errors);
        EXPECT_NE(readFile(output).find(c.printed), std::string::npos) << readFile(output);
        EXPECT_NE(readFile(errors).find(c.message), std::string::npos) << readFile(errors);
        EXPECT_EQ(fs::exists(root_ / "proj" / "fake_engine.log"), c.engineRan) << c.args[0];
    }
}

// Paths as a user types them (UTF-8): the netlist in a folder named with
// characters outside ASCII is the one simulated, never the folder whose name
// is the same bytes read as Windows-1252; a path the launcher cannot take and
// a netlist that is not there end the automatic run with a message on
// standard error and exit code 2.
TEST_F(MarriksProgram, CommandLinePathsReachTheFileSystemUnchanged)
{
    const fs::path right = root_ / "Pr\u00fcfung";
    const fs::path decoy = root_ / "Pr\u00c3\u00bcfung"; // "PrÃ¼fung"
    // The resistor comes from a file the preprocessor includes from the folder.
    const std::string netlist = "amp\n.include r.inc\nV1 1 0 1\n.end\n";
    writeFile(right / "\u00fc.cir", netlist);
    writeFile(right / "r.inc", "R1 1 0 2k\n");
    writeFile(decoy / "\u00c3\u00bc.cir", netlist);
    struct Case {
        std::string path;
        int exitCode;
        std::string message; // a part of standard error
    } cases[] = {
        {(right / "\u00fc.cir").string(), 0, ""},
        {(right / "fehlt.cir").string(), 2, "The netlist " + (right / "fehlt.cir").string() + " does not exist"},
        {(root_ / std::string(300, 'x') / "a.cir").string(), 2, "a path may have at most 259"},
        {(root_ / "\u041f\u0440\u043e\u0431\u0430" / "a.cir").string(), 2, "outside the Windows-1252 set"},
    };
    for (const Case& c : cases) {
        // The mailbox the launcher makes of its first file argument, for the
        // fake engine.
        ::setenv("FAKE_BILLBOARD", IpcBillboard::uniqueBillboardName(c.path).c_str(), 1);
        const fs::path errors = root_ / "stderr.txt";
        platform::Process* p = nullptr;
        {
            StandardStreamToFile redirect(errors);
            p = &startMarriks({c.path, "-nographics", "-runspice", "-uniquebill"});
        }
        ASSERT_TRUE(p->waitForExit(kEventCeilingMs)) << c.path;
        EXPECT_EQ(p->exitCode(), c.exitCode) << c.path << "\n" << readFile(errors);
        if (!c.message.empty()) {
            EXPECT_NE(readFile(errors).find(c.message), std::string::npos) << readFile(errors);
        }
    }
    EXPECT_EQ(readLines(right / "fake_engine.log"),
              std::vector<std::string>{"-nographics|-automode|-uniquebill=" + (right / "\u00fc").string() +
                                       "|/xa|\u00fc.ckt"});
    EXPECT_NE(readFile(right / "\u00fc.ckt").find("\nR1 1 0 2K\n"), std::string::npos)
        << readFile(right / "\u00fc.ckt");
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(decoy), fs::directory_iterator()),
              std::vector<fs::path>{decoy / "\u00c3\u00bc.cir"});
}

// A netlist the preprocessor refuses ends the automatic run with the
// preprocessor's message, naming the line, and exit code 3; no engine runs.
TEST_F(MarriksProgram, AnAutomaticRunTheNetlistStopsEndsWithItsLine)
{
    struct Case {
        const char* netlist;
        const char* message; // a part of standard error
    } cases[] = {
        {"amp\nV1 1 0 1\nR1 \u00e4 0 1k\n.end\n",
         "Line 3 of bad.cir holds a character outside ASCII in a netlist statement (such characters may stand only "
         "in comments and .control blocks):\n   R1 \u00e4 0 1k"},
        {"amp\n.param x={nope*2}\nV1 1 0 1\nR1 1 0 {x}\n.end\n",
         "Line 2 of bad.tmp:\n the parameter X uses a name that no .PARAM defines"},
    };
    for (const Case& c : cases) {
        writeFile(root_ / "proj" / "bad.cir", c.netlist);
        const std::string circuit = (root_ / "proj" / "bad.cir").string();
        ::setenv("FAKE_BILLBOARD", IpcBillboard::uniqueBillboardName(circuit).c_str(), 1);
        const fs::path errors = root_ / "stderr.txt";
        platform::Process* p = nullptr;
        {
            StandardStreamToFile redirect(errors);
            p = &startMarriks({circuit, "-nographics", "-runspice", "-uniquebill"});
        }
        ASSERT_TRUE(p->waitForExit(kEventCeilingMs)) << "the stopped run did not end the launcher";
        EXPECT_EQ(p->exitCode(), 3) << readFile(errors);
        EXPECT_NE(readFile(errors).find(c.message), std::string::npos) << readFile(errors);
        EXPECT_FALSE(fs::exists(root_ / "proj" / "fake_engine.log"));
    }
}

// Two runs in one mailbox: the first is an automatic run whose launcher is
// still there, an engine that a launcher killed meanwhile had started, or
// one started by hand. A second automatic run neither stops it nor runs
// beside it: it ends with a failure status, and the first run finishes with
// its listing (and its launcher, when there is one, with status 0).
TEST_F(MarriksProgram, ASecondRunNeverStopsTheFirst)
{
    // The first run's engine goes on until the second run has ended.
    const fs::path release = root_ / "first run may finish";
    platform::Process* firstLauncher = nullptr;
    struct Case {
        const char* first;
        std::function<void()> start;
    } cases[] = {
        {"an automatic run of a launcher",
         [&] {
             firstLauncher = &startMarriks({circuit_, "-nographics", "-runspice", "-uniquebill"});
             ASSERT_TRUE(WaitForEvent([&] { return (bill_.byte(B::kSimulatorRunning) & 1) != 0; }));
         }},
        {"an engine whose launcher was killed",
         [&] {
             platform::Process& launcherOne = startMarriks({circuit_, "-nographics", "-runspice", "-uniquebill"});
             ASSERT_TRUE(WaitForEvent([&] { return (bill_.byte(B::kSimulatorRunning) & 1) != 0; }));
             launcherOne.kill();
             ASSERT_TRUE(launcherOne.waitForExit(kEventCeilingMs));
         }},
        {"an engine started by hand",
         [&] {
             platform::StartOptions so;
             so.workingFolder = (root_ / "proj").string();
             processes_.push_back(platform::Process::start((root_ / "sm" / "Tessaly4").string(), {"amp.ckt"}, so));
             ASSERT_TRUE(WaitForEvent([&] { return (bill_.byte(B::kSimulatorRunning) & 1) != 0; }));
         }},
    };
    for (const Case& c : cases) {
        firstLauncher = nullptr;
        fs::remove(root_ / "proj" / "fake_engine.log");
        fs::remove(root_ / "proj" / "amp.out");
        fs::remove(release);
        writeFile(root_ / "proj" / "amp.ckt", "amp\nR1 1 0 2k\nV1 1 0 1\n.end\n");
        holdRunsOn("amp.ckt", release);
        c.start();
        holdNoRun();
        ASSERT_EQ(readLines(root_ / "proj" / "fake_engine.log").size(), 1u) << c.first;
        platform::Process& second = startMarriks({circuit_, "-nographics", "-runspice", "-uniquebill"});
        ASSERT_TRUE(second.waitForExit(kEventCeilingMs)) << c.first;
        EXPECT_EQ(second.exitCode(), 1) << c.first;
        EXPECT_NE(bill_.byte(B::kSimulatorCommand), B::kCommandQuit) << c.first;
        EXPECT_TRUE(bill_.byte(B::kSimulatorRunning) & 1) << c.first << ": the first run was stopped";
        writeFile(release, "");
        ASSERT_TRUE(WaitForEvent([&] { return bill_.byte(B::kSimulatorRunning) == 0; })) << c.first;
        EXPECT_TRUE(fs::exists(root_ / "proj" / "amp.out")) << c.first << ": the first run was lost";
        EXPECT_EQ(readLines(root_ / "proj" / "fake_engine.log").size(), 1u) << c.first;
        if (firstLauncher) {
            ASSERT_TRUE(firstLauncher->waitForExit(kEventCeilingMs)) << c.first;
            EXPECT_EQ(firstLauncher->exitCode(), 0) << c.first;
        }
    }
}

TEST_F(MarriksProgram, AnAutomationLauncherEndsWhenItsBusIsGone)
{
    // A bus of this test's own, which goes away under the launcher.
    const char* suiteBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string restore = suiteBus ? suiteBus : "";
    platformtest::PrivateSessionBus lost;
    ASSERT_TRUE(lost.Start()) << "the test's own session bus did not start";
    const std::string lostAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    platform::Process& p = startMarriks({"/Automation"});
    ::setenv("DBUS_SESSION_BUS_ADDRESS", restore.c_str(), 1);
    ASSERT_TRUE(WaitForEvent([&] { return p.running() && ownedOnBus(lostAddress, launcher::kMarriksProgId); }))
        << "the launcher did not publish its object on its bus";
    lost.Stop();
    EXPECT_TRUE(p.waitForExit(kEventCeilingMs)) << "the launcher outlived its bus";
}

TEST_F(MarriksProgram, ClientSimulatesThroughTheBusWithTheSchematicHandshake)
{
    ASSERT_TRUE(clientOfOwnBus()) << "the test's own session bus did not start";

    startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(WaitForEvent([&] { return platform::isObjectRunning(launcher::kMarriksProgId); }));
    auto marriks = platform::getActiveObject(launcher::kMarriksProgId);
    EXPECT_EQ(marriks->get("Name").toString(), "Korvalen Marriks");

    // The schematic side is present with unsaved changes and asks for a run.
    bill_.setByte(B::kSchematicPresent, 1);
    bill_.setByte(B::kSchematicDocState, 1);
    marriks->put("SimPause", Variant::fromBool(false));
    marriks->put("CircuitFullName", Variant::fromString(circuit_));
    EXPECT_EQ(bill_.text(B::kCircuitName), "amp");
    bill_.setByte(B::kSchematicSimRequest, 1);
    marriks->call("Simulate");

    ASSERT_TRUE(WaitForEvent([&] { return bill_.byte(B::kSchematicCommand) == 'x'; }));
    EXPECT_EQ(bill_.byte(B::kHandshake) & B::kHandshakeSchematicSave, B::kHandshakeSchematicSave);
    // Saved: the side reports it; the launcher drops that run.
    bill_.setByte(B::kSchematicCommand, 0);
    bill_.setByte(B::kSchematicDocState, 0);
    bill_.setByte(B::kSchematicSaveDone, 1);
    bill_.clearBits(B::kHandshake, B::kHandshakeSchematicSave);
    ASSERT_TRUE(WaitForEvent([&] { return bill_.byte(B::kSchematicSaveDone) == 0; }));
    // The saved drawing asks for its run.
    bill_.setByte(B::kSchematicDocState, 2);
    bill_.setByte(B::kRequestCode, 3);
    fs::path log = root_ / "proj" / "fake_engine.log";
    ASSERT_TRUE(WaitForEvent([&] { return !readLines(log).empty(); }));
    EXPECT_EQ(readLines(log), std::vector<std::string>{"-uniquebill=" + name_ + "|/xa|amp.ckt"});
    ASSERT_TRUE(
        WaitForEvent([&] { return bill_.byte(B::kSimulatorRunning) == 0 && bill_.byte(B::kSimulatorStarted) == 1; }));
    EXPECT_EQ(marriks->get("SpiceStartStatus").toInt(), 1);
    EXPECT_EQ(bill_.byte(B::kSchematicDocState), 0);

    marriks->call("Quit");
    bill_.setByte(B::kSchematicPresent, 0);
    ASSERT_TRUE(processes_.front().waitForExit(kEventCeilingMs))
        << "bytes 61 48 34 54 60: " << int(bill_.byte(B::kLauncherServing)) << " "
        << int(bill_.byte(B::kSimulatorRunning)) << " " << int(bill_.byte(B::kSchematicPresent)) << " "
        << int(bill_.byte(B::kHandshake)) << " " << int(bill_.byte(B::kRequestCode));
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0);
}

// A batch of 100,000 cases asked for through automation is held to the
// dialog's limit, and it is stopped within one case by the client's Quit or
// by a signal: the launcher ends before the next case starts, having
// written only the netlists of the cases it ran, with a status that says
// the batch was cut short. Each case runs until it is stopped, so that the
// stop always comes while the first case runs, and the cases counted in the
// engine's log are those the launcher started.
TEST_F(MarriksProgram, MonteCarloBatchStopsWithinOneCase)
{
    ASSERT_TRUE(clientOfOwnBus()) << "the test's own session bus did not start";
    holdRunsOn("amp/L1C", root_ / "no case finishes");
    writeFile(root_ / "proj" / "amp.cir", "amp\nR1 1 0 2k TOL=5%\nV1 1 0 1\n.end\n");

    struct Case {
        const char* stop;
        int expectedStatus;
    } cases[] = {{"Quit", 1}, {"SIGTERM", 128 + SIGTERM}, {"SIGINT", 128 + SIGINT}};
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove_all(root_ / "proj" / "amp", ec);
        fs::remove(root_ / "proj" / "fake_engine.log", ec);
        platform::Process& p = startMarriks({circuit_, "-uniquebill"});
        ASSERT_TRUE(WaitForEvent([&] { return platform::isObjectRunning(launcher::kMarriksProgId); })) << c.stop;
        auto marriks = platform::getActiveObject(launcher::kMarriksProgId);
        requestMonteCarlo(*marriks, 1, 100000, circuit_);
        EXPECT_EQ(marriks->get("Cases").toInt(), launcher::kMaxMonteCarloCount) << c.stop;
        fs::path log = root_ / "proj" / "fake_engine.log";
        ASSERT_TRUE(WaitForEvent([&] { return !readLines(log).empty(); })) << c.stop;
        if (std::string(c.stop) == "Quit")
            marriks->call("Quit");
        else
            ::kill(p.pid(), std::string(c.stop) == "SIGTERM" ? SIGTERM : SIGINT);
        marriks.reset();
        ASSERT_TRUE(p.waitForExit(kEventCeilingMs)) << c.stop << ": the stopped launcher did not end";
        EXPECT_EQ(p.exitCode(), c.expectedStatus) << c.stop;
        EXPECT_EQ(readLines(log).size(), 1u) << c.stop;
        std::vector<std::string> netlists;
        for (const auto& e : fs::directory_iterator(root_ / "proj" / "amp"))
            if (e.path().extension() == ".cir")
                netlists.push_back(e.path().filename().string());
        EXPECT_EQ(netlists, std::vector<std::string>{"L1C1.cir"}) << c.stop;
        ASSERT_TRUE(WaitForEvent([&] { return !platform::isObjectRunning(launcher::kMarriksProgId); })) << c.stop;
    }
}

// A batch that ran to its end leaves no mark on the engine's byte: the
// client's Quit then ends the launcher at once (the batch's mark used to
// stay, and the close sequence waited for an engine that was gone).
TEST_F(MarriksProgram, QuitAfterAFinishedBatchEndsTheLauncher)
{
    ASSERT_TRUE(clientOfOwnBus()) << "the test's own session bus did not start";
    writeFile(root_ / "proj" / "amp.cir", "amp\nR1 1 0 2k TOL=5%\nV1 1 0 1\n.end\n");
    platform::Process& p = startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(WaitForEvent([&] { return platform::isObjectRunning(launcher::kMarriksProgId); }));
    auto marriks = platform::getActiveObject(launcher::kMarriksProgId);
    requestMonteCarlo(*marriks, 1, 3, circuit_);
    const auto batchRuns = [&] { return (bill_.byte(B::kLauncherPresent) & B::kLauncherBatchBit) != 0; };
    ASSERT_TRUE(WaitForEvent(batchRuns));
    ASSERT_TRUE(WaitForEvent([&] { return !batchRuns(); })) << "the batch did not end";
    // The three cases, then the engine that serves their results, on the last.
    const fs::path log = root_ / "proj" / "fake_engine.log";
    ASSERT_TRUE(WaitForEvent([&] { return readLines(log).size() == 4u; }));
    EXPECT_NE(readLines(log)[3].find("|-montecarlo=1,3|"), std::string::npos) << readLines(log)[3];
    EXPECT_EQ(readLines(log)[3].find("-automode"), std::string::npos) << readLines(log)[3];
    // That engine logs its start before it marks itself running: the test
    // waits for its process to end, not only for a clear byte.
    const std::vector<std::string> feeds = readLines(root_ / "proj" / "fake_engine.feeds");
    pid_t resultsEngine = 0;
    ASSERT_TRUE(WaitForEvent([&] {
        resultsEngine = std::atoi(readFile(root_ / "proj" / "fake_engine.pid").c_str());
        return resultsEngine > 0 && std::find(feeds.begin(), feeds.end(), std::to_string(resultsEngine)) == feeds.end();
    }));
    const auto ended = [&] {
        const std::string stat = readFile(fs::path("/proc") / std::to_string(resultsEngine) / "stat");
        const std::size_t paren = stat.rfind(')');
        return paren == std::string::npos || stat.compare(paren, 3, ") Z") == 0;
    };
    ASSERT_TRUE(WaitForEvent(ended)) << "the engine serving the results did not end";
    ASSERT_TRUE(WaitForEvent([&] { return bill_.byte(B::kSimulatorRunning) == 0; }));
    bill_.clear(B::kSimulatorCommand);
    marriks->call("Quit");
    marriks.reset();
    ASSERT_TRUE(p.waitForExit(kEventCeilingMs)) << "byte 48: " << int(bill_.byte(B::kSimulatorRunning));
    // The close sequence found no engine to tell to quit, and so none to wait for.
    EXPECT_NE(bill_.byte(B::kSimulatorCommand), B::kCommandQuit);
}

} // namespace

namespace {

// An automatic run as a user starts it from a terminal: its exit status and
// what it wrote on its two streams.
struct AutomaticRun {
    bool ended = false;
    int exitCode = -1;
    std::string printed; // standard output
    std::string errors;  // standard error
};

class AutomaticRuns : public MarriksProgram {
protected:
    AutomaticRun run(const std::string& circuit, std::vector<std::string> options = {"-nographics", "-runspice"})
    {
        ::setenv("FAKE_BILLBOARD", IpcBillboard::uniqueBillboardName(circuit).c_str(), 1);
        options.insert(options.begin(), circuit);
        options.push_back("-uniquebill");
        const fs::path output = root_ / "stdout.txt";
        const fs::path errors = root_ / "stderr.txt";
        platform::Process* p = nullptr;
        {
            StandardStreamToFile toOutput(output, 1);
            StandardStreamToFile toErrors(errors);
            p = &startMarriks(options);
        }
        AutomaticRun result;
        result.ended = p->waitForExit(kEventCeilingMs);
        result.exitCode = p->exitedNormally() ? p->exitCode() : -1;
        result.printed = readFile(output);
        result.errors = readFile(errors);
        return result;
    }

    // The staged engine in place of the fake one.
    void useTheRealEngine()
    {
        fs::remove(root_ / "sm" / "Tessaly4");
        fs::create_symlink(fs::path(KORVALEN_ROOT_DIR) / "sm" / "Tessaly4", root_ / "sm" / "Tessaly4");
    }

    std::string project(const char* leaf) const { return (root_ / "proj" / leaf).string(); }
};

// Netlists that the preprocessor or ngspice refuses, run through the real
// engine: each run ends at once with a failure status, the message on
// standard error and a closing line that says it failed.
TEST_F(AutomaticRuns, BrokenNetlistsEndTheRunWithTheirMessage)
{
    useTheRealEngine();
    struct Case {
        const char* what;
        const char* netlist;
        int exitCode;
        const char* message; // a part of standard error
        const char* closing; // a part of the closing line
    } cases[] = {
        {"an unresolved model", "m\nV1 1 0 1\nD1 1 0 nosuchdiode\n.op\n.end\n", 3, "can't find model ***NOSUCHDIODE***",
         "failed (the preprocessor stopped it), 1 error; no listing was written"},
        {"a missing parameter", "p\nV1 1 0 1\nD1 1 0\n.op\n.end\n", 3, "missing parameter(s) in:\nD1 1 0",
         "failed (the preprocessor stopped it), 1 error; no listing was written"},
        {"a missing include file", "f\n.include nothere.lib\nV1 1 0 1\nR1 1 0 1k\n.op\n.end\n", 3, "NOTHERE.LIB",
         "failed (the preprocessor stopped it), 1 error; no listing was written"},
        {"a statement ngspice refuses", "s\nV1 1 0 1\nR1 1 0 1k\n.tran 1u\n.end\n", 4,
         "Error on line 4 or its substitute:\n.tran 1u\nTSTOP is invalid", "failed, 1 error; the listing is "},
        {"includes that fan out", "i\nV1 1 0 1\nR1 1 0 1k\n.include fan0.inc\n.op\n.end\n", 3,
         "more than 100000 files or sections included; the last was the file FAN5.INC",
         "failed (the preprocessor stopped it), 1 error; no listing was written"},
    };
    // Ten includes per level, eight levels deep.
    for (int level = 0; level < 8; ++level) {
        std::string includes;
        for (int k = 0; k < 10; ++k)
            includes += ".include fan" + std::to_string(level + 1) + ".inc\n";
        writeFile(root_ / "proj" / ("fan" + std::to_string(level) + ".inc"), includes);
    }
    writeFile(root_ / "proj" / "fan8.inc", "R8 8 0 1k\n");
    IpcBillboard mailbox;
    ASSERT_TRUE(mailbox.open(IpcBillboard::uniqueBillboardName(project("bad.cir"))).ok());
    for (const Case& c : cases) {
        writeFile(root_ / "proj" / "bad.cir", c.netlist);
        const AutomaticRun r = run(project("bad.cir"));
        ASSERT_TRUE(r.ended) << c.what << ": the run did not end";
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.what << "\n" << r.errors;
        EXPECT_NE(r.errors.find("Marriks: " + project("bad.cir") + " " + c.closing), std::string::npos)
            << c.what << "\n"
            << r.errors;
        EXPECT_EQ(r.printed, "") << c.what;
        EXPECT_EQ(mailbox.byte(B::kLauncherPresent), 0) << c.what;
    }
    // A good netlist afterwards: the mailbox was left for it.
    writeFile(root_ / "proj" / "good.cir", "g\nV1 1 0 1\nR1 1 0 1k\n.op\n.end\n");
    const AutomaticRun good = run(project("good.cir"));
    ASSERT_TRUE(good.ended);
    EXPECT_EQ(good.exitCode, 0) << good.errors;
    EXPECT_EQ(good.printed,
              "Marriks: " + project("good.cir") + " finished, 0 errors; the listing is " + project("good.out") + "\n");
}

// The last value a listing prints for `name` on a line "name = value" (the
// name in any case), or nothing.
std::optional<double> lastPrinted(const std::string& listing, const std::string& name)
{
    const std::string start = platform::asciiLower(name) + " = ";
    std::optional<double> value;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (platform::asciiLower(line).rfind(start, 0) != 0)
            continue;
        std::size_t pos = start.size();
        bool failed = true;
        const double read = launcher::ParseExprNumber(line, pos, failed);
        if (!failed)
            value = read;
    }
    return value;
}

// Decks in ngspice's dialect that the preprocessor once stopped or misread,
// run through the real engine: each one runs, and its listing prints the
// values that ngspice -b prints for it (taken once from ngspice with
// "set numdgt=15" after "run"), to 1e-12 where the deck prints that many
// digits too. Random functions draw zero deviations, or draw from the
// deck's seed where the deck reaches ngspice unchanged.
TEST_F(AutomaticRuns, NgspiceDecksPrintWhatNgspicePrints)
{
    useTheRealEngine();
    struct Case {
        const char* deck;
        const char* netlist;
        std::vector<std::pair<std::string, double>> printed; // name, ngspice's value
        double relative = 1e-6;                              // the tolerance: 1e-12 for decks that set numdgt=15
    } cases[] = {
        {"quoted", // values in single quotes: a .param, an instance line, a subcircuit default and body
         "quoted parameter values\n.param a = 0.10\n.param b = 'a*2'\n.param rr = 2k\n"
         ".subckt half p q r='rr/2'\nr1 p q 'r*3'\n.ends\n"
         "V1 1 0 {b}\nR1 1 2 'rr'\nX1 2 0 half\n.op\n.control\nrun\nprint v(1) v(2)\n.endc\n.end\n",
         {{"v(1)", 2.000000000000000e-01}, {"v(2)", 1.200000000000000e-01}}},
        {"blanks", // blanks around "=" on an instance line
         "blanks around the equals sign\n.model nm nmos level=1 vto=0.7 kp=110u\nV1 1 0 1.5\nV2 2 0 1\n"
         "m1 2 1 0 0 nm w = 10u l=1u\n.op\n.control\nrun\nprint i(V2)\n.endc\n.end\n",
         {{"i(v2)", -3.52000001010000e-04}}},
        {"comment", // a comment that names the command block
         "a comment that names the command block\nV1 x 0 2\nV2 3 0 1\nR3 3 1 1k\n"
         "* send parameters to the .control section\nRmem 1 0 r={V(x)}\n.op\n.control\nrun\nprint v(1)\n.endc\n"
         ".end\n",
         {{"v(1)", 1.996007984031936e-03}}},
        {"plotvar", // braces in the command block: ngspice's variables
         "braces in the command block\nV1 1 0 3\nR1 1 2 1k\nR2 2 0 2k\n.op\n.control\nrun\nset pl = $curplot\n"
         "print {$pl}.v(2)\n.endc\n.end\n",
         {{"op1.v(2)", 2.000000000000000e+00}}},
        {"copies", // a subcircuit with .param statements, called with two values
         "parameterised subcircuit called twice\n.subckt div a b r=1k\n.param rr = {r*2} rq = 'r/3'\n"
         "r1 a b {rr}\nr2 a b {rq}\n.ends\nV1 1 0 1\nX1 1 0 div r=1k\nX2 1 0 div r=3k\n.op\n"
         ".control\nrun\nset numdgt=15\nprint i(V1)\n.endc\n.end\n",
         {{"i(v1)", -4.66666666666667e-03}},
         1e-12},
        {"precision", // brace values that seven digits would round
         "brace values at full precision\nV1 1 0 {1/3}\nR1 1 2 {1k/3}\nR2 2 0 {2k/7}\n.op\n"
         ".control\nrun\nset numdgt=15\nprint v(1) v(2)\n.endc\n.end\n",
         {{"v(1)", 3.333333333333333e-01}, {"v(2)", 1.538461538461539e-01}},
         1e-12},
        {"functions", // random and .func functions in the main circuit, drawn from one seed
         "ngspice functions in params\n.option seed=7\n.func double(x) = '2*x'\n.param r0 = agauss(1k, 100, 3)\n"
         ".param r1 = {double(1k)}\n.param r2 = limit(5, 0, 3)\nV1 1 0 1\nR1 1 0 {r0}\nR2 1 0 {r1}\n"
         "R3 1 0 'r2*1k'\nR4 1 0 {double(3k)}\nR5 1 0 {aunif(2k, 0)}\n.op\n"
         ".control\nrun\nset numdgt=15\nprint i(V1)\n.endc\n.end\n",
         {{"i(v1)", -2.69871948946998e-03}},
         1e-12},
        {"subfunctions", // the same functions in subcircuit calls, defaults and .param statements
         "ngspice functions in subcircuits\n.func triple(x) = {3*x}\n.param rb = 1k\n"
         ".subckt leg a b r=1k g=2k\n.param rl = {gauss(r, 0, 1)*triple(1)}\nR1 a b {r*2}\nR2 a b {g}\n"
         "R3 a b {rl}\nR4 a b 'triple(r)'\n.ends\nV1 1 0 1\nV2 2 0 1\nV3 3 0 1\nX1 1 0 leg r=1k\n"
         "X2 2 0 leg r={agauss(rb*3, 0, 3)}\nX3 3 0 leg r=1k g={unif(4k, 0)}\n.op\n.control\nrun\nset numdgt=15\n"
         "print i(V1) i(V2) i(V3)\n.endc\n.end\n",
         {{"i(v1)", -1.66666666666667e-03}, {"i(v2)", -8.88888888888889e-04}, {"i(v3)", -1.41666666666667e-03}},
         1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        const std::string circuit = project((std::string(c.deck) + ".cir").c_str());
        writeFile(circuit, c.netlist);
        const AutomaticRun r = run(circuit);
        ASSERT_TRUE(r.ended) << "the run did not end";
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        const std::string listing = readFile(root_ / "proj" / (std::string(c.deck) + ".out"));
        for (const auto& [name, value] : c.printed) {
            const std::optional<double> read = lastPrinted(listing, name);
            if (!read)
                ADD_FAILURE() << name << " is not printed:\n" << listing;
            else
                EXPECT_NEAR(*read, value, c.relative * std::fabs(value)) << name;
        }
    }
}

// Netlists whose paths differ only in case: a mixed-case folder beside a
// lower-case twin, and in it a netlist beside a lower-case twin. The launcher
// runs the file the user named, and the files of the run (prepared netlist,
// listing, raw file) are made beside it under its name, never over a twin's.
// A path that does not exist as typed still finds its file in another case,
// as stored paths do.
TEST_F(AutomaticRuns, TheNetlistNamedIsRunWhateverTheCaseOfItsPath)
{
    useTheRealEngine();
    const fs::path mixed = root_ / "proj" / "MySim";
    const fs::path twin = root_ / "proj" / "mysim";
    const struct {
        fs::path circuit; // without the extension
        const char* volts;
    } netlists[] = {{mixed / "Rect", "2"}, {mixed / "rect", "7"}, {twin / "rect", "5"}};
    for (const auto& n : netlists) {
        fs::create_directories(n.circuit.parent_path());
        writeFile(n.circuit.string() + ".cir", std::string("c\nV1 1 0 ") + n.volts + "\nR1 1 0 1k\n.op\n.end\n");
    }
    const auto listingHolds = [](const fs::path& circuit, const char* volts) {
        return readFile(circuit.string() + ".out").find(std::string("V(1) = ") + volts + ".000000000000000e+00") !=
               std::string::npos;
    };
    const struct {
        fs::path typed;
        int netlist; // the one that runs
    } cases[] = {
        {twin / "rect.cir", 2},
        {mixed / "rect.cir", 1},
        {mixed / "Rect.cir", 0},                    // beside the results of its twin
        {root_ / "proj" / "MYSIM" / "RECT.cir", 0}, // the first match in byte order
    };
    std::vector<int> ran;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.string());
        const fs::path& circuit = netlists[c.netlist].circuit;
        const AutomaticRun r = run(c.typed.string());
        ASSERT_TRUE(r.ended) << "the run did not end";
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_EQ(r.printed, "Marriks: " + circuit.string() + ".cir finished, 0 errors; the listing is " +
                                 circuit.string() + ".out\n");
        for (const char* made : {".ckt", ".out", ".raw"})
            EXPECT_TRUE(fs::exists(circuit.string() + made)) << made;
        ran.push_back(c.netlist);
        for (int n : ran)
            EXPECT_TRUE(listingHolds(netlists[n].circuit, netlists[n].volts)) << netlists[n].circuit;
    }
}

// Lifts the session scope that the test program runs in while it lives, so
// that programs meet only through the names of their mailboxes.
class WithoutSessionScope {
public:
    WithoutSessionScope()
    {
        if (const char* scope = std::getenv(platform::kSessionScopeVariable))
            saved_ = scope;
        ::unsetenv(platform::kSessionScopeVariable);
    }
    ~WithoutSessionScope()
    {
        if (saved_)
            ::setenv(platform::kSessionScopeVariable, saved_->c_str(), 1);
    }
    WithoutSessionScope(const WithoutSessionScope&) = delete;
    WithoutSessionScope& operator=(const WithoutSessionScope&) = delete;

private:
    std::optional<std::string> saved_;
};

// Launchers with -uniquebill on netlists of one name in two folders, with
// the real engine: each engine reports in its own launcher's private
// mailbox (that it started, and its objective value) and never in the
// other's, and each run ends with its results.
TEST_F(AutomaticRuns, PrivateMailboxesMeetTheirRealEngines)
{
    useTheRealEngine();
    const WithoutSessionScope unscoped;
    const fs::path folders[] = {root_ / "proj" / "one", root_ / "proj" / "two"};
    const std::string volts[] = {"1", "2"};
    IpcBillboard mailboxes[2];
    for (int i = 0; i < 2; ++i) {
        fs::create_directories(folders[i]);
        const fs::path circuit = folders[i] / "amp.cir";
        writeFile(circuit, "amp\nV1 1 0 " + volts[i] +
                               "\nR1 1 0 1k\n.tran 1u 10u\n.meas tran objective FIND v(1) AT=5u\n.end\n");
        ASSERT_TRUE(mailboxes[i].open(IpcBillboard::uniqueBillboardName(circuit.string())).ok());
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(folders[i].string());
        const std::string circuit = (folders[i] / "amp.cir").string();
        platform::Process& launcher = startMarriks({"-automode", "-nographics", "-runspice", "-uniquebill", circuit});
        ASSERT_TRUE(launcher.waitForExit(kEventCeilingMs)) << "the run did not end";
        EXPECT_EQ(launcher.exitCode(), 0);
        EXPECT_EQ(mailboxes[i].byte(B::kSimulatorStarted), 1);
        EXPECT_EQ(mailboxes[i].text(B::kObjectiveValue), volts[i]);
        EXPECT_EQ(mailboxes[i].byte(B::kLauncherPresent), 0);
        EXPECT_EQ(mailboxes[1 - i].text(B::kObjectiveValue), i == 0 ? "" : volts[0]);
        EXPECT_NE(readFile(folders[i] / "amp.out").find("objective"), std::string::npos)
            << readFile(folders[i] / "amp.out");
        EXPECT_TRUE(fs::exists(folders[i] / "amp.raw"));
    }
}

// Automatic runs in mailboxes of their own run side by side, although only
// one launcher can hold the automation object's name on the session bus.
TEST_F(AutomaticRuns, AutomaticRunsInTheirOwnMailboxesRunSideBySide)
{
    useTheRealEngine();
    const WithoutSessionScope unscoped;
    const fs::path slow = root_ / "proj" / "slow" / "amp.cir";
    const fs::path quick = root_ / "proj" / "quick" / "amp.cir";
    fs::create_directories(slow.parent_path());
    fs::create_directories(quick.parent_path());
    writeFile(slow, "amp\nV1 1 0 SIN(0 1 1k)\nR1 1 2 1k\nC1 2 0 1u\n.tran 0.1u 200m\n.end\n");
    writeFile(quick, "amp\nV1 1 0 1\nR1 1 0 1k\n.op\n.end\n");
    platform::Process& first = startMarriks({"-automode", "-nographics", "-runspice", "-uniquebill", slow.string()});
    IpcBillboard slowMailbox;
    ASSERT_TRUE(slowMailbox.open(IpcBillboard::uniqueBillboardName(slow.string())).ok());
    ASSERT_TRUE(WaitForEvent([&] { return slowMailbox.byte(B::kSimulatorStarted) == 1; }));
    // The first run's engine is held still until the second run has ended.
    pid_t slowEngine = 0;
    ASSERT_TRUE(WaitForEvent([&] { return (slowEngine = childNamed(first.pid(), "Tessaly4")) > 0; }));
    ASSERT_EQ(::kill(slowEngine, SIGSTOP), 0);
    platform::Process& second = startMarriks({"-automode", "-nographics", "-runspice", "-uniquebill", quick.string()});
    const bool secondEnded = second.waitForExit(kEventCeilingMs);
    ::kill(slowEngine, SIGCONT);
    ASSERT_TRUE(secondEnded) << "the second run did not end";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(first.running()) << "the first run should still be running";
    EXPECT_TRUE(fs::exists(quick.parent_path() / "amp.out"));
    ASSERT_TRUE(first.waitForExit(kEventCeilingMs)) << "the first run did not end";
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(fs::exists(slow.parent_path() / "amp.raw"));
}

// How the run ended is in the exit status and the closing line: finished,
// the engine reporting errors, the engine dying (its running bytes are
// cleared), the engine not installed, and a run that only prepares.
TEST_F(AutomaticRuns, TheExitStatusAndTheClosingLineSayHowTheRunEnded)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> environment;
        std::vector<std::string> options;
        int exitCode;
        std::string line;              // the closing line
        std::string message;           // a part of standard error before it
        const char* earlier = nullptr; // an earlier run's listing, there before the run
    } cases[] = {
        {"finished",
         {},
         {"-nographics", "-runspice"},
         0,
         "finished, 0 errors; the listing is " + project("amp.out"),
         ""},
        {"errors reported",
         {{"FAKE_ENGINE_STATUS", "e"}},
         {"-nographics", "-runspice"},
         4,
         "failed, 1 error; the listing is " + project("amp.out"),
         ""},
        // The engine's exit status tells the errors when its status byte
        // was cleared before the run ended (the service pass clears it while
        // the engine runs).
        {"errors told by the exit status",
         {{"FAKE_ENGINE_EXIT", "1"}},
         {"-nographics", "-runspice"},
         4,
         "failed, 1 error; the listing is " + project("amp.out"),
         ""},
        {"the engine ended with a failure",
         {{"FAKE_ENGINE_EXIT", "2"}},
         {"-nographics", "-runspice"},
         5,
         "failed (the simulator engine ended with status 2 before it finished), 1 error; the listing is " +
             project("amp.out"),
         "(exit status 2)."},
        {"the engine killed",
         {{"FAKE_ENGINE_DIES", "9"}},
         {"-nographics", "-runspice"},
         5,
         "failed (the simulator engine was ended by signal 9 before it finished), 1 error; no listing was written",
         "The simulator engine Tessaly4 ended before it finished the run of " + project("amp.ckt") + " (signal 9)."},
        // A listing that the engine could not write (a full disk) leaves
        // the earlier run's in place, which the line never names as its own.
        {"the listing could not be written",
         {{"FAKE_ENGINE_LISTING_FAILS", "1"}},
         {"-nographics", "-runspice"},
         4,
         "failed, 1 error; no listing was written (" + project("amp.out") + " is an earlier run's)",
         "No space left on device",
         "Fake listing of an earlier run\n\nrvalue = 1\n"},
        {"the engine killed after an earlier run",
         {{"FAKE_ENGINE_DIES", "9"}},
         {"-nographics", "-runspice"},
         5,
         "failed (the simulator engine was ended by signal 9 before it finished), 1 error; no listing was written (" +
             project("amp.out") + " is an earlier run's)",
         "(signal 9).",
         "Fake listing of an earlier run\n"},
        {"the engine crashed",
         {{"FAKE_ENGINE_DIES", "11"}},
         {"-nographics", "-runspice"},
         5,
         "failed (the simulator engine was ended by signal 11 before it finished), 1 error; no listing was written",
         "(signal 11)."},
        {"prepared only",
         {},
         {"-nographics"},
         0,
         "finished (prepared " + project("amp.ckt") +
             " without simulating it; -runspice also runs it), 0 errors; "
             "no listing was written",
         ""},
    };
    for (const Case& c : cases) {
        fs::remove(root_ / "proj" / "amp.out");
        if (c.earlier)
            writeFile(root_ / "proj" / "amp.out", c.earlier);
        for (const auto& [name, value] : c.environment)
            ::setenv(name, value, 1);
        const AutomaticRun r = run(circuit_, c.options);
        for (const auto& [name, value] : c.environment)
            ::unsetenv(name);
        ASSERT_TRUE(r.ended) << c.what << ": the run did not end";
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.errors;
        const std::string line = "Marriks: " + circuit_ + " " + c.line + "\n";
        EXPECT_NE((c.exitCode == 0 ? r.printed : r.errors).find(line), std::string::npos) << c.what << "\n"
                                                                                          << r.printed << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.what << "\n" << r.errors;
        EXPECT_EQ(bill_.byte(B::kSimulatorRunning), 0) << c.what;
        EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0) << c.what;
        if (c.earlier) {
            EXPECT_EQ(readFile(root_ / "proj" / "amp.out"), c.earlier) << c.what << ": the earlier listing is kept";
        }
    }

    fs::remove(root_ / "sm" / "Tessaly4");
    const AutomaticRun missing = run(circuit_);
    ASSERT_TRUE(missing.ended);
    EXPECT_EQ(missing.exitCode, 5);
    EXPECT_NE(missing.errors.find("The simulator engine Tessaly4 is not installed: there is no program " +
                                  (root_ / "sm" / "Tessaly4").string() + "."),
              std::string::npos)
        << missing.errors;
}

// A netlist in a folder whose name is outside ASCII: the closing line and the
// message of an engine that died name its files as they are.
TEST_F(AutomaticRuns, TheClosingLineAndTheMessagesNameAPathOutsideAsciiAsItIs)
{
    const fs::path folder = root_ / "Widerst\u00e4nde \u00e9";
    const std::string circuit = (folder / "R\u00e9sum\u00e9.cir").string();
    fs::create_directories(folder);
    fs::copy_file(circuit_, circuit);
    const AutomaticRun finished = run(circuit);
    ASSERT_TRUE(finished.ended);
    EXPECT_EQ(finished.printed, "Marriks: " + circuit + " finished, 0 errors; the listing is " +
                                    (folder / "R\u00e9sum\u00e9.out").string() + "\n")
        << finished.errors;
    ::setenv("FAKE_ENGINE_DIES", "9", 1);
    const AutomaticRun killed = run(circuit);
    ::unsetenv("FAKE_ENGINE_DIES");
    ASSERT_TRUE(killed.ended);
    EXPECT_NE(killed.errors.find("The simulator engine Tessaly4 ended before it finished the run of " +
                                 (folder / "R\u00e9sum\u00e9.ckt").string() + " (signal 9)."),
              std::string::npos)
        << killed.errors;
    EXPECT_NE(killed.errors.find("Marriks: " + circuit + " failed"), std::string::npos) << killed.errors;
    // An install root outside ASCII without its engine: the message names
    // the program it looked for as it is.
    const fs::path root = root_ / "\u00dcn\u00ef";
    fs::create_directories(root / "sm");
    ::setenv("Marriksdir", root.c_str(), 1);
    const AutomaticRun missing = run(circuit);
    ::setenv("Marriksdir", root_.c_str(), 1);
    ASSERT_TRUE(missing.ended);
    EXPECT_NE(missing.errors.find("there is no program " + (root / "sm" / "Tessaly4").string() + "."),
              std::string::npos)
        << missing.errors;
}

// SIGTERM and SIGINT end an automatic run at once, with the signal's status;
// its engine ends with it, even one that ignores every request to quit.
TEST_F(AutomaticRuns, ASignalEndsTheRunAndItsEngine)
{
    // An engine that runs until it is killed.
    holdRunsOn("amp.ckt", root_ / "never");
    ::setenv("FAKE_ENGINE_STUBBORN", "1", 1);
    for (int signal : {SIGTERM, SIGINT}) {
        fs::remove(root_ / "proj" / "fake_engine.pid");
        platform::Process& p = startMarriks({circuit_, "-nographics", "-runspice", "-uniquebill"});
        ASSERT_TRUE(WaitForEvent(
            [&] { return fs::exists(root_ / "proj" / "fake_engine.pid") && (bill_.byte(B::kSimulatorRunning) & 1); }));
        std::string pidText = readFile(root_ / "proj" / "fake_engine.pid");
        const pid_t engine = std::atoi(pidText.c_str());
        ASSERT_GT(engine, 0);
        ::kill(p.pid(), signal);
        ASSERT_TRUE(p.waitForExit(kEventCeilingMs)) << signal;
        EXPECT_EQ(p.exitCode(), 128 + signal);
        EXPECT_TRUE(WaitForEvent([&] { return ::kill(engine, 0) != 0; })) << "the engine outlived its launcher";
        EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0);
        EXPECT_EQ(bill_.byte(B::kSimulatorRunning), 0);
    }
    ::unsetenv("FAKE_ENGINE_STUBBORN");
    holdNoRun();
}

// A launcher without windows runs without loading Qt or its window
// library; one with windows loads both. What the running launcher has
// mapped is read while it serves (its engine running, or its selector up).
TEST_F(AutomaticRuns, OnlyALauncherWithWindowsLoadsQt)
{
    // The automatic run's engine runs until its launcher leaves.
    holdRunsOn("amp.ckt", root_ / "never");
    const auto mapped = [](pid_t pid, const char* library) {
        return readFile(fs::path("/proc") / std::to_string(pid) / "maps").find(library) != std::string::npos;
    };
    const struct {
        std::vector<std::string> args;
        bool windows;
    } cases[] = {
        {{circuit_, "-nographics", "-runspice", "-uniquebill"}, false},
        {{circuit_, "-uniquebill"}, true},
    };
    for (const auto& c : cases) {
        platform::Process& p = startMarriks(c.args);
        ASSERT_TRUE(WaitForEvent([&] {
            return c.windows ? bill_.byte(B::kLauncherServing) == 1 : (bill_.byte(B::kSimulatorRunning) & 1) != 0;
        })) << c.args.size();
        EXPECT_EQ(mapped(p.pid(), "libQt6Core"), c.windows) << c.args.size();
        EXPECT_EQ(mapped(p.pid(), "libQt6Widgets"), c.windows) << c.args.size();
        EXPECT_EQ(mapped(p.pid(), "libmarriks_windows.so"), c.windows) << c.args.size();
        ::kill(p.pid(), SIGTERM);
        ASSERT_TRUE(p.waitForExit(kEventCeilingMs)) << c.args.size();
        EXPECT_EQ(p.exitCode(), 128 + SIGTERM) << c.args.size();
    }
    holdNoRun();
}

// A launcher that was killed leaves its mark in the mailbox; the next
// automatic run takes the mailbox all the same and finishes.
TEST_F(AutomaticRuns, AKilledLauncherDoesNotBlockTheNextRun)
{
    platform::Process& first = startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(WaitForEvent([&] { return bill_.byte(B::kLauncherServing) == 1; }));
    first.kill();
    ASSERT_TRUE(first.waitForExit(kEventCeilingMs));
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 'G');
    const AutomaticRun next = run(circuit_);
    ASSERT_TRUE(next.ended);
    EXPECT_EQ(next.exitCode, 0) << next.errors;
    EXPECT_NE(next.printed.find("finished, 0 errors"), std::string::npos) << next.printed;
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0);
}

} // namespace

namespace {

// A launcher whose modal dialog is open (Simulation Control, opened by a
// client setting Visible) still ends at once on SIGTERM.
TEST_F(MarriksProgram, ASignalEndsALauncherWhoseDialogIsOpen)
{
    ASSERT_TRUE(clientOfOwnBus()) << "the test's own session bus did not start";
    platform::Process& p = startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(WaitForEvent([&] { return platform::isObjectRunning(launcher::kMarriksProgId); }));
    auto marriks = platform::getActiveObject(launcher::kMarriksProgId);
    // The call returns only when the dialog closes (or the launcher ends).
    std::atomic<bool> answered{false};
    std::thread client([&] {
        try {
            marriks->put("Visible", Variant::fromBool(true));
        } catch (...) {
        }
        answered = true;
    });
    // A while for the dialog to open. Nothing outside the launcher sees it
    // open (calls wait while it is); on a loaded machine the signal may come
    // before it opens, which this case then passes without having shown.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(p.running());
    EXPECT_FALSE(answered) << "no dialog was open";
    ::kill(p.pid(), SIGTERM);
    const bool ended = p.waitForExit(kEventCeilingMs);
    if (!ended)
        p.kill();
    client.join();
    marriks.reset();
    ASSERT_TRUE(ended) << "the dialog kept the launcher from ending";
    EXPECT_EQ(p.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0);
}

} // namespace
