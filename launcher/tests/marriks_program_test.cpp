// The launcher program Marriks as a process: its command line, the single
// instance rule over the mailbox (also after a launcher was killed), a second
// run that never stops the first, a client that drives a simulation through
// "Marriks.Application" on the session bus while the test plays the
// schematic side, and a Monte Carlo batch stopped within one case.
#include "launcher_test_support.h"

#include "launcher/marriks_automation.h"
#include "platform/tests/private_session_bus.h"
#include "platform/automation_bus.h"
#include "platform/process.h"

#include <QCoreApplication>

#include <csignal>
#include <functional>
#include <deque>

using namespace launchertest;
using B = IpcBillboard;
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
        {"-AutoMode Board.NET", AutoMode, {"board.net"}},
        {"/na", NoGraphics | AutoMode, {}},
        {"/n", NoGraphics, {}},
        {"/xa /1", AutoMode | NoPlotMemory, {}},
        {"-automode -noautomode -graphics", 0, {}},
        {"a.cir b.cir c.cir", 0, {"a.cir", "b.cir"}},
        {"\"my amp.cir\" -uniquebill /help /?x", UniqueBill, {"my amp.cir"}},
        {"-runspice -d -t -nomodalmess -unknown", RunSpice | D | T | NoModalMess, {}},
        {"/tmp/Work/Amp.cir /n", NoGraphics, {"/tmp/work/amp.cir"}},
    };
    for (const Case& c : cases) {
        launcher::ResetLauncherState();
        EXPECT_EQ(launcher::ParseLauncherCommandLine(c.line), 1) << c.line;
        EXPECT_EQ(launcher::Launcher().options, c.options) << c.line;
        EXPECT_EQ(launcher::Launcher().fileArguments, c.files) << c.line;
    }
    for (const char* help : {"-help", "-?", "-?anything"}) {
        platform::ScopedRecordingMessages boxes;
        launcher::ResetLauncherState();
        EXPECT_EQ(launcher::ParseLauncherCommandLine(help), 0) << help;
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, "Spice Command Line Options");
        EXPECT_EQ(boxes.shown[0].text, launcher::LauncherHelpText());
    }
    launcher::ResetLauncherState();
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
        ::unsetenv("FAKE_ENGINE_MS");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ASSERT_TRUE(bill_.open(name_).ok());
    }

    void TearDown() override
    {
        for (auto& p : processes_) {
            if (p.started() && p.running()) {
                p.terminate();
                if (!p.waitForExit(5000))
                    p.kill();
                p.waitForExit(5000);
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

    template <class F>
    bool waitFor(F done, int timeoutMs = 10000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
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
    ASSERT_TRUE(waitFor([&] { return bill_.byte(B::kLauncherServing) == 1; }));
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 'G');

    platform::Process& second = startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(second.waitForExit(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(first.running());
    // The refused launcher asks the first to come forward; the first serves it.
    ASSERT_TRUE(waitFor([&] { return bill_.byte(B::kRequestCode) == 0; }));

    first.kill();
    ASSERT_TRUE(first.waitForExit(5000));
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 'G'); // left behind by the killed launcher

    platform::Process& third = startMarriks({circuit_, "-uniquebill"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(third.running());
    platform::Process& fourth = startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(fourth.waitForExit(10000));
    EXPECT_EQ(fourth.exitCode(), 1);
    EXPECT_TRUE(third.running());

    // Ended by a signal, the launcher leaves the mailbox as its exit does.
    third.terminate();
    ASSERT_TRUE(third.waitForExit(10000));
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0);
}

TEST_F(MarriksProgram, AutomaticRunStartsTheEngineAndEnds)
{
    platform::Process& p = startMarriks({circuit_, "-nographics", "-runspice", "-uniquebill"});
    ASSERT_TRUE(p.waitForExit(20000)) << "the automatic run did not end";
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(readLines(root_ / "proj" / "fake_engine.log"),
              std::vector<std::string>{"-nographics|-automode|-uniquebill|amp.ckt"});
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0);
}

// Two runs in one mailbox: the first is an automatic run whose launcher is
// still there, an engine that a launcher killed meanwhile had started, or
// one started by hand. A second automatic run neither stops it nor runs
// beside it: it ends with a failure status, and the first run finishes with
// its listing (and its launcher, when there is one, with status 0).
TEST_F(MarriksProgram, ASecondRunNeverStopsTheFirst)
{
    ::setenv("FAKE_ENGINE_MS", "8000", 1);
    platform::Process* firstLauncher = nullptr;
    struct Case {
        const char* first;
        std::function<void()> start;
    } cases[] = {
        {"an automatic run of a launcher",
         [&] {
             firstLauncher = &startMarriks({circuit_, "-nographics", "-runspice", "-uniquebill"});
             ASSERT_TRUE(waitFor([&] { return (bill_.byte(B::kSimulatorRunning) & 1) != 0; }));
         }},
        {"an engine whose launcher was killed",
         [&] {
             platform::Process& launcherOne = startMarriks({circuit_, "-nographics", "-runspice", "-uniquebill"});
             ASSERT_TRUE(waitFor([&] { return (bill_.byte(B::kSimulatorRunning) & 1) != 0; }));
             launcherOne.kill();
             ASSERT_TRUE(launcherOne.waitForExit(5000));
         }},
        {"an engine started by hand",
         [&] {
             platform::StartOptions so;
             so.workingFolder = (root_ / "proj").string();
             processes_.push_back(platform::Process::start((root_ / "sm" / "Tessaly4").string(),
                                                           {"amp.ckt"}, so));
             ASSERT_TRUE(waitFor([&] { return (bill_.byte(B::kSimulatorRunning) & 1) != 0; }));
         }},
    };
    for (const Case& c : cases) {
        firstLauncher = nullptr;
        fs::remove(root_ / "proj" / "fake_engine.log");
        fs::remove(root_ / "proj" / "amp.out");
        writeFile(root_ / "proj" / "amp.ckt", "amp\nR1 1 0 2k\nV1 1 0 1\n.end\n");
        c.start();
        ASSERT_EQ(readLines(root_ / "proj" / "fake_engine.log").size(), 1u) << c.first;
        platform::Process& second = startMarriks({circuit_, "-nographics", "-runspice", "-uniquebill"});
        ASSERT_TRUE(second.waitForExit(20000)) << c.first;
        EXPECT_EQ(second.exitCode(), 1) << c.first;
        EXPECT_NE(bill_.byte(B::kSimulatorCommand), B::kCommandQuit) << c.first;
        ASSERT_TRUE(waitFor([&] { return bill_.byte(B::kSimulatorRunning) == 0; }, 15000)) << c.first;
        EXPECT_TRUE(fs::exists(root_ / "proj" / "amp.out")) << c.first << ": the first run was lost";
        EXPECT_EQ(readLines(root_ / "proj" / "fake_engine.log").size(), 1u) << c.first;
        if (firstLauncher) {
            ASSERT_TRUE(firstLauncher->waitForExit(10000)) << c.first;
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
    if (!lost.Start())
        GTEST_SKIP() << "no dbus-daemon";
    platform::Process& p = startMarriks({"/Automation"});
    ::setenv("DBUS_SESSION_BUS_ADDRESS", restore.c_str(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(p.running());
    lost.Stop();
    EXPECT_TRUE(p.waitForExit(15000)) << "the launcher outlived its bus";
}

TEST_F(MarriksProgram, ClientSimulatesThroughTheBusWithTheSchematicHandshake)
{
    static int argc = 1;
    static char arg0[] = "marriks_program_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    if (!bus_.Running() || !platform::sessionBusAvailable())
        GTEST_SKIP() << "no session bus of the test's own";
    platform::setBusCallTimeout(10000);

    startMarriks({circuit_, "-uniquebill"});
    ASSERT_TRUE(waitFor([&] { return platform::isObjectRunning(launcher::kMarriksProgId); }));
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

    ASSERT_TRUE(waitFor([&] { return bill_.byte(B::kSchematicCommand) == 'x'; }));
    EXPECT_EQ(bill_.byte(B::kHandshake) & B::kHandshakeSchematicSave, B::kHandshakeSchematicSave);
    // Saved: the side reports it; the launcher drops that run.
    bill_.setByte(B::kSchematicCommand, 0);
    bill_.setByte(B::kSchematicDocState, 0);
    bill_.setByte(B::kSchematicSaveDone, 1);
    bill_.clearBits(B::kHandshake, B::kHandshakeSchematicSave);
    ASSERT_TRUE(waitFor([&] { return bill_.byte(B::kSchematicSaveDone) == 0; }));
    // The saved drawing asks for its run.
    bill_.setByte(B::kSchematicDocState, 2);
    bill_.setByte(B::kRequestCode, 3);
    fs::path log = root_ / "proj" / "fake_engine.log";
    ASSERT_TRUE(waitFor([&] { return !readLines(log).empty(); }));
    EXPECT_EQ(readLines(log), std::vector<std::string>{"/xa|amp.ckt"});
    ASSERT_TRUE(waitFor([&] { return bill_.byte(B::kSimulatorRunning) == 0 && bill_.byte(B::kSimulatorStarted) == 1; }));
    EXPECT_EQ(marriks->get("SpiceStartStatus").toInt(), 1);
    EXPECT_EQ(bill_.byte(B::kSchematicDocState), 0);

    marriks->call("Quit");
    bill_.setByte(B::kSchematicPresent, 0);
    ASSERT_TRUE(processes_.front().waitForExit(15000))
        << "bytes 61 48 34 54 60: " << int(bill_.byte(B::kLauncherServing)) << " " << int(bill_.byte(B::kSimulatorRunning))
        << " " << int(bill_.byte(B::kSchematicPresent)) << " " << int(bill_.byte(B::kHandshake)) << " "
        << int(bill_.byte(B::kRequestCode));
    EXPECT_EQ(bill_.byte(B::kLauncherPresent), 0);
}

// A batch of 100,000 cases asked for through automation is held to the
// dialog's limit, and it is stopped within one case by the client's Quit or
// by a signal: the launcher ends before the next case starts, having
// written only the netlists of the cases it ran, with a status that says
// the batch was cut short.
TEST_F(MarriksProgram, MonteCarloBatchStopsWithinOneCase)
{
    static int argc = 1;
    static char arg0[] = "marriks_program_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    if (!bus_.Running() || !platform::sessionBusAvailable())
        GTEST_SKIP() << "no session bus of the test's own";
    platform::setBusCallTimeout(10000);
    ::setenv("FAKE_ENGINE_MS", "3000", 1);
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
        ASSERT_TRUE(waitFor([&] { return platform::isObjectRunning(launcher::kMarriksProgId); })) << c.stop;
        auto marriks = platform::getActiveObject(launcher::kMarriksProgId);
        requestMonteCarlo(*marriks, 1, 100000, circuit_);
        EXPECT_EQ(marriks->get("Cases").toInt(), launcher::kMaxMonteCarloCount) << c.stop;
        fs::path log = root_ / "proj" / "fake_engine.log";
        ASSERT_TRUE(waitFor([&] { return !readLines(log).empty(); }, 15000)) << c.stop;
        if (std::string(c.stop) == "Quit")
            marriks->call("Quit");
        else
            ::kill(p.pid(), std::string(c.stop) == "SIGTERM" ? SIGTERM : SIGINT);
        marriks.reset();
        ASSERT_TRUE(p.waitForExit(10000)) << c.stop << ": the batch went on";
        EXPECT_EQ(p.exitCode(), c.expectedStatus) << c.stop;
        EXPECT_EQ(readLines(log).size(), 1u) << c.stop;
        std::vector<std::string> netlists;
        for (const auto& e : fs::directory_iterator(root_ / "proj" / "amp"))
            if (e.path().extension() == ".cir")
                netlists.push_back(e.path().filename().string());
        EXPECT_EQ(netlists, std::vector<std::string>{"L1C1.cir"}) << c.stop;
        ASSERT_TRUE(waitFor([&] { return !platform::isObjectRunning(launcher::kMarriksProgId); })) << c.stop;
    }
}

} // namespace
