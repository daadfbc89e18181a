// A drawing and the real launcher: the drawing's Simulate reaches Marriks
// (started for automation from a scratch install tree whose engine is the
// launcher tests' fake engine), the two sides run their save handshake over
// the mailbox, the engine runs and ends, and closing the drawing ends the
// launcher, by Quit or, when it may not be quit, by its last client letting
// go. A launcher the user started keeps running when the drawing closes.
//
// The test runs its own session bus and its own mailbox scope, so that it
// never meets another test's launcher.
#include "browser/tests/fake_drawing.h"

#include "browser/dialogs/measurement_results.h"
#include "browser/launcher/launcher_windows.h"
#include "browser/launcher/marriks_link.h"
#include "browser/netlist/run_sequence.h"
#include "browser/ui/widget_browser_ui.h"
#include "platform/automation_bus.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/tests/private_session_bus.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

using namespace browser;
using namespace browsertest;
using B = IpcBillboard;
using korvalen::test::kEventCeiling;
using korvalen::test::kEventCeilingMs;
using korvalen::test::WaitForEvent;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> ReadLines(const fs::path& p)
{
    std::vector<std::string> lines;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

class LauncherSession : public ::testing::Test {
protected:
    // The test's own program context: its link reaches the launcher over
    // the test's session bus.
    CBrowserApp app_;

    static void SetUpTestSuite()
    {
        bus_.Start();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char arg0[] = "launcher_session_test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        platform::setBusCallTimeout(kEventCeilingMs);
        platform::setServerStartTimeout(kEventCeilingMs);
    }

    static void TearDownTestSuite() { bus_.Stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(bus_.Running() && platform::sessionBusAvailable()) << "the test's own session bus did not start";
        app_.ResetLink();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The launcher takes its file arguments in lower case.
        std::string leaf = info->name();
        for (char& ch : leaf)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        root_ = fs::path(::testing::TempDir()) / ("korvalen_session_" + std::to_string(::getpid())) / leaf;
        fs::remove_all(root_);
        fs::create_directories(root_ / "sm");
        fs::create_directories(root_ / "proj");
        fs::create_symlink(fs::path(KORVALEN_ROOT_DIR) / "Marriks", root_ / "Marriks");
        fs::create_symlink(fs::path(KORVALEN_BIN_DIR) / "launcher_fake_engine", root_ / "sm" / "Tessaly4");
        ::setenv("Marriksdir", root_.c_str(), 1);
        ::unsetenv("FAKE_BILLBOARD");
        ::unsetenv("FAKE_ENGINE_STATUS");
        ::setenv("FAKE_ENGINE_MS", "300", 1);
        platform::registerLocalServer(kLauncherProgId, (root_ / "Marriks").string());
        ASSERT_TRUE(mailbox_.open(B::kName).ok());
    }

    void TearDown() override
    {
        drawing_.reset();
        if (user_.started() && user_.running()) {
            user_.terminate();
            if (!user_.waitForExit(kEventCeilingMs))
                user_.kill();
            user_.waitForExit(kEventCeilingMs);
        }
        // A launcher a failed test left behind is told to go.
        if (platform::sessionBusAvailable() && platform::isObjectRunning(kLauncherProgId)) {
            try {
                platform::getActiveObject(kLauncherProgId)->call("Quit");
            } catch (const platform::DispatchError&) {
            }
            Until([] { return !platform::isObjectRunning(kLauncherProgId); });
        }
        app_.ResetLink();
        mailbox_.release();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The drawing "amp.dwg" of the project folder with one resistor, and
    // unsaved changes.
    Drawing& NewDrawing(const std::string& resistor = "2k")
    {
        drawing_ = std::make_unique<Drawing>(app_);
        drawing_->fake->name = "amp.dwg";
        drawing_->fake->path = (root_ / "proj" / "amp.dwg").string();
        drawing_->fake->analyses["TRAN"] = ".TRAN 1u 1m";
        drawing_->fake->dirty = true;
        AddPart(*drawing_, "R", resistor, {"1", "0"});
        AddPart(*drawing_, "V", "1", {"1", "0"});
        return *drawing_;
    }

    // The editor's timer: the browser object's mailbox service between
    // looks, with the events of the process, until the condition holds.
    bool Until(const std::function<bool()>& done)
    {
        return WaitForEvent([&] {
            if (done())
                return true;
            if (drawing_)
                drawing_->doc->call("DoIpc");
            return false;
        });
    }

    // Events only, the drawing's timer held back: what the launcher writes
    // stays in the mailbox unanswered.
    static bool UntilWithoutTimer(const std::function<bool()>& done) { return WaitForEvent(done); }

    std::string Bytes()
    {
        std::string s;
        for (std::size_t at : {24, 33, 34, 35, 36, 48, 50, 54, 55, 60, 61})
            s += std::to_string(at) + "=" + std::to_string(mailbox_.byte(at)) + " ";
        return s;
    }

    std::unique_ptr<Drawing> drawing_;
    platform::Process user_;
    IpcBillboard mailbox_;
    fs::path root_;
    static inline platformtest::PrivateSessionBus bus_;
};

TEST_F(LauncherSession, SimulateRunsTheEngineThroughTheLauncher)
{
    // The notice's window comes from the user interface that the browser
    // library installs.
    WidgetBrowserUi widgets;
    app_.SetUi(&widgets);
    struct Uninstall {
        CBrowserApp& app;
        ~Uninstall() { app.SetUi(nullptr); }
    } uninstall{app_};
    Drawing& d = NewDrawing();
    platform::ScopedRecordingMessages messages;
    // Loading or saving the drawing connects it; no launcher runs, so the
    // link starts one for automation.
    ASSERT_TRUE(d.doc->call("ReconnectToMarriks").toBool());
    ASSERT_EQ(app_.link.linkState, 2);
    ASSERT_TRUE(Until([&] { return mailbox_.byte(B::kLauncherPresent) == B::kLauncherMark; })) << Bytes();
    EXPECT_EQ(mailbox_.text(B::kCircuitName), "amp");
    EXPECT_EQ(d.fake->linkCalls, (std::vector<std::string>{"SetMarriksDispatch", "SetIpcPtr"}));

    // Simulate: the request goes out and the notice shows.
    d.doc->call("Simulate", {platform::Variant::fromBool(false)});
    EXPECT_EQ(mailbox_.byte(B::kSchematicSimRequest), 1);
    EXPECT_TRUE(d.doc->launcherStatus.IsShown());
    auto* notice = dynamic_cast<LauncherStatusWindow*>(d.doc->launcherStatus.view());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->window()->isVisible());

    // The launcher asks the modified drawing to save ('x' with bit 1 of
    // byte 54) and holds the run until the drawing answers. The drawing
    // answers only from its timer, so the request is awaited with the timer
    // held back; then the timer runs, five passes later the engine starts,
    // and the notice goes once the engine is busy.
    EXPECT_TRUE(UntilWithoutTimer([&] {
        return mailbox_.byte(B::kSchematicCommand) == 'x' &&
               (mailbox_.byte(B::kHandshake) & B::kHandshakeSchematicSave);
    })) << Bytes();
    const fs::path log = root_ / "proj" / "fake_engine.log";
    ASSERT_TRUE(Until([&] { return !ReadLines(log).empty(); })) << Bytes();
    // The engine is told to run at once: a paused start is the launcher's
    // option, off unless the user chose it.
    EXPECT_EQ(ReadLines(log), std::vector<std::string>{"/xa|amp.ckt"});
    // The engine marks itself started as it marks itself busy; the started
    // byte stays after the run, which may be over before a pass looks.
    ASSERT_TRUE(Until([&] { return mailbox_.byte(B::kSimulatorStarted) == 1 && !d.doc->launcherStatus.IsShown(); }))
        << Bytes();
    EXPECT_FALSE(notice->window()->isVisible());
    // The engine ends; the launcher is idle again.
    ASSERT_TRUE(Until([&] {
        return mailbox_.byte(B::kSimulatorRunning) == 0 && mailbox_.byte(B::kSimulatorBusy) == 0;
    })) << Bytes();
    EXPECT_EQ(mailbox_.byte(B::kSimulatorStarted), 1);
    EXPECT_EQ(mailbox_.byte(B::kRequestCode), 0);
    EXPECT_EQ(mailbox_.byte(B::kHandshake), 0);
    EXPECT_EQ(mailbox_.byte(B::kSchematicCommand), 0);
    EXPECT_EQ(mailbox_.byte(B::kEditorOnOutput), 1);
    EXPECT_EQ(app_.link.launcherDriver->object()->get("SpiceStartStatus").toInt(), 1);
    EXPECT_TRUE(fs::exists(root_ / "proj" / "amp.cir"));

    // A second run from the idle launcher, the drawing saved this time.
    d.fake->dirty = false;
    d.doc->call("Simulate", {platform::Variant::fromBool(true)});
    ASSERT_TRUE(Until([&] { return ReadLines(log).size() == 2; })) << Bytes();
    ASSERT_TRUE(Until([&] { return mailbox_.byte(B::kSimulatorRunning) == 0; })) << Bytes();
    EXPECT_EQ(d.doc->call("GetProjectName").toString(), "Project :: " + platform::toStoredPath(d.fake->path));

    // Closing the project quits the launcher, which leaves the mailbox.
    drawing_.reset();
    EXPECT_EQ(mailbox_.byte(B::kLauncherPresent), 0) << Bytes();
    EXPECT_TRUE(Until([] { return !platform::isObjectRunning(kLauncherProgId); }));
    EXPECT_EQ(mailbox_.byte(B::kSchematicPresent), 0);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
}

TEST_F(LauncherSession, WithRemoteRunsAPassIsPreparedAndLeftForTheFarm)
{
    Drawing& d = NewDrawing();
    d.fake->dirty = false;
    platform::ScopedRecordingMessages messages;
    ASSERT_TRUE(d.doc->call("ReconnectToMarriks").toBool());
    ASSERT_TRUE(Until([&] { return mailbox_.byte(B::kLauncherPresent) == B::kLauncherMark; })) << Bytes();
    DocumentRunLink link(*d.doc);
    link.SetRemoteRuns(true);
    std::set<std::string> drawnValues;
    for (int caseNumber = 0; caseNumber < 2; ++caseNumber) {
        RunRequest request;
        request.code = 33; // a Monte Carlo pass
        request.caseNumber = caseNumber;
        request.script = true;
        ASSERT_TRUE(link.RequestSimulation(request));
        ASSERT_TRUE(Until([&] { return link.RemotePassPrepared(); })) << Bytes();
        std::string error;
        const std::string name = "L1C" + std::to_string(caseNumber + 1);
        const std::optional<FarmCase> taken = link.TakeRemotePass({name, RemoteNetlist::PreparedRun}, error);
        ASSERT_TRUE(taken) << error;
        EXPECT_EQ(taken->name, name);
        const std::vector<std::string> lines = ReadLines(root_ / "proj" / "amp" / (name + ".ckt"));
        // The launcher's prepared text (upper case): the pass's line and
        // the resistor's value drawn for it.
        const std::string pass = ".MONTE LOT=1 CASE=" + std::to_string(caseNumber + 1);
        const auto trimmed = [](std::string line) { return line.substr(0, line.find_last_not_of(" \r") + 1); };
        EXPECT_TRUE(
            std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return trimmed(line) == pass; }))
            << name << ":\n"
            << ::testing::PrintToString(lines);
        const auto resistor = std::find_if(lines.begin(), lines.end(),
                                           [](const std::string& line) { return line.rfind("R1 1 0 ", 0) == 0; });
        ASSERT_NE(resistor, lines.end()) << name;
        drawnValues.insert(trimmed(*resistor));
    }
    EXPECT_EQ(drawnValues.size(), 2u) << "each pass has values of its own";
    // No engine ran: the passes are the farm's.
    EXPECT_FALSE(fs::exists(root_ / "proj" / "fake_engine.log"));
    link.SetRemoteRuns(false);
    EXPECT_EQ(app_.link.launcherDriver->object()->get("RemoteSpice").toInt(), 0);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
}

namespace {

// The editor's timer inside the sequence's waits: each slice serves the
// drawing's mailbox as the editor's 10 ms timer does.
class SessionRunClock : public RunClock {
public:
    explicit SessionRunClock(std::function<void()> serve) : serve_(std::move(serve)) {}
    std::int64_t NowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    bool Pump(int ms) override
    {
        serve_();
        QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }

private:
    std::function<void()> serve_;
};

// A farm that keeps what it was sent and leaves each case a listing.
class SessionFarm : public RunFarm {
public:
    std::vector<int> costCounts;
    std::vector<FarmCase> sent;
    bool ConfirmCost(int count) override
    {
        costCounts.push_back(count);
        return true;
    }
    FarmBatchEnd RunCases(const std::vector<FarmCase>& cases, const std::string&) override
    {
        for (const FarmCase& farmCase : cases) {
            sent.push_back(farmCase);
            std::ofstream(fs::path(farmCase.resultFolder) / (farmCase.name + ".out")) << "TRAN Analysis Measurements\n";
        }
        return {FarmJobState::Finished, ""};
    }
};

class SessionListing : public RunListing {
public:
    std::vector<std::string> read;
    void Evaluate(Simulation&, const OutputRunState&) override { read.push_back("the drawing's own"); }
    bool EvaluateCase(Simulation&, const OutputRunState&, int, int, bool) override { return false; }
    bool EvaluateFarmCase(Simulation&, const OutputRunState&, const FarmCase& farmCase) override
    {
        read.push_back(farmCase.name);
        return fs::exists(fs::path(farmCase.resultFolder) / (farmCase.name + ".out"));
    }
    bool EvaluateSweepStep(Simulation&, const OutputRunState&, const std::string& name) override
    {
        read.push_back("the drawing's step " + name);
        return false;
    }
};

// The document's own reading of a sweep's steps, noting after each step
// read what the Results window's row of the measurement shows.
class StepRowsListing : public DocumentRunListing {
public:
    StepRowsListing(SpiceDoc& doc, const CTest& test, CMeasure& measure)
        : DocumentRunListing(doc, [this](const std::string& message) { problems.push_back(message); }), test_(test),
          measure_(measure)
    {
    }
    bool EvaluateSweepStep(Simulation& simulation, const OutputRunState& state, const std::string& name) override
    {
        if (!DocumentRunListing::EvaluateSweepStep(simulation, state, name))
            return false;
        const ResultsRow row = MakeResultsRow(test_, measure_, 0, {}, 4);
        rows.push_back(name + ": " + row.cells[0] + " " + row.cells[static_cast<int>(ResultsColumn::Measured)]);
        return true;
    }
    std::vector<std::string> rows; // "<step>: <name> <measured>"
    std::vector<std::string> problems;

private:
    const CTest& test_;
    CMeasure& measure_;
};

class SessionQuestions : public RunQuestions {
public:
    std::vector<std::string> errors;
    bool Confirm(const std::string& question) override { return question.find("reference") == std::string::npos; }
    void ShowError(const std::string& message) override { errors.push_back(message); }
};

} // namespace

// A sweep sent to the farm through the real launcher: its batch leaves each
// step's netlist, the swept value written in, and waits until the drawing
// side took it; each step becomes a case of the folder named after the
// drawing, no engine runs here, and the launcher's batch ends with the last.
TEST_F(LauncherSession, ARemoteSweepLeavesEachStepForTheFarm)
{
    Drawing& d = NewDrawing("RVAL");
    d.fake->dirty = false;
    d.doc->setSweepLoop(SweepLoop::Inner, {"RVAL", "1K", "3K", "1K"});
    platform::ScopedRecordingMessages messages;
    ASSERT_TRUE(d.doc->call("ReconnectToMarriks").toBool());
    ASSERT_TRUE(Until([&] { return mailbox_.byte(B::kLauncherPresent) == B::kLauncherMark; })) << Bytes();
    DocumentRunLink link(*d.doc);
    SessionRunClock clock([&] { d.doc->call("DoIpc"); });
    SessionListing listing;
    SessionQuestions questions;
    SessionFarm farm;
    RunSequence sequence(link, clock, listing, questions);
    sequence.SetFarm(&farm);
    Simulation simulation;
    RunSelection selection;
    selection.entries.push_back({&simulation, "amp"});
    selection.mode = RunMode::Sweep;
    selection.useScript = true;
    selection.reduction = DataReduction::Batch;
    selection.remote = true;
    const RunOutcome outcome = sequence.Run(selection);
    EXPECT_EQ(outcome.end, RunEnd::Finished) << ::testing::PrintToString(questions.errors);
    EXPECT_TRUE(questions.errors.empty()) << questions.errors.front();
    ASSERT_EQ(farm.sent.size(), 3u) << Bytes();
    EXPECT_EQ(farm.costCounts, std::vector<int>{3});
    const char* values[] = {"1.000000K", "2.000000K", "3.000000K"};
    for (std::size_t i = 0; i < farm.sent.size(); ++i) {
        const FarmCase& step = farm.sent[i];
        EXPECT_EQ(step.name, "S" + std::to_string(i + 1));
        EXPECT_EQ(fs::path(step.netlistPath), root_ / "proj" / "amp" / (step.name + ".ckt"));
        const std::vector<std::string> lines = ReadLines(step.netlistPath);
        const auto resistor = std::find_if(lines.begin(), lines.end(),
                                           [](const std::string& line) { return line.rfind("R1 1 0 ", 0) == 0; });
        ASSERT_NE(resistor, lines.end()) << step.name << ::testing::PrintToString(lines);
        EXPECT_EQ(resistor->substr(7, resistor->find_last_not_of(" \r") - 6), values[i]) << step.name;
    }
    EXPECT_EQ(listing.read, (std::vector<std::string>{"S1", "S2", "S3"}));
    EXPECT_EQ(outcome.completed, 3);
    // No engine ran: the steps are the farm's; the launcher's batch is over
    // and its remote runs off.
    EXPECT_FALSE(fs::exists(root_ / "proj" / "fake_engine.log"));
    EXPECT_EQ(mailbox_.byte(B::kLauncherPresent), B::kLauncherMark) << Bytes();
    EXPECT_EQ(app_.link.launcherDriver->object()->get("RemoteSpice").toInt(), 0);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
}

// A sweep run here: one request, the launcher's batch runs the engine once
// per step and keeps each step's listing in the folder named after the
// drawing, as the farm's steps are kept; once the batch is over the steps
// are read in step order, each with its own measurement, which the Results
// window's row shows in turn. The drawing's own listing holds the sweep's
// summary (each step's swept value).
TEST_F(LauncherSession, ALocalSweepKeepsAndReadsEachStepsListing)
{
    const DataReduction reductions[] = {DataReduction::Interactive, DataReduction::Batch};
    for (const DataReduction reduction : reductions) {
        SCOPED_TRACE(reduction == DataReduction::Batch ? "batch" : "interactive");
        Drawing& d = NewDrawing("RVAL");
        d.fake->dirty = false;
        d.doc->setSweepLoop(SweepLoop::Inner, {"RVAL", "1K", "3K", "1K"});
        fs::remove(root_ / "proj" / "fake_engine.log");
        fs::remove(root_ / "proj" / "amp.out");
        // An earlier, longer sweep's last step: not one of this sweep's.
        fs::create_directories(root_ / "proj" / "amp");
        std::ofstream(root_ / "proj" / "amp" / "S4.out") << "TRAN Analysis Measurements\nTest 1 rvalue\nrvalue = 4\n";
        platform::ScopedRecordingMessages messages;
        ASSERT_TRUE(d.doc->call("ReconnectToMarriks").toBool());
        ASSERT_TRUE(Until([&] { return mailbox_.byte(B::kLauncherPresent) == B::kLauncherMark; })) << Bytes();
        Simulation simulation;
        SimRun* run = simulation.GetRun(static_cast<int>(AnalysisKind::TRAN));
        run->tests.push_back(std::make_unique<CTest>());
        CTest& test = *run->tests.back();
        test.name = test.userName = "rvalue";
        test.kind = 2; // a script measurement: the value line carries the test's name
        test.ownerRun = run;
        test.measurements.push_back(std::make_unique<CMeasure>());
        CMeasure& measure = *test.measurements.back();
        measure.test = &test;
        measure.vectorIndex = -1; // the row is named after the test
        DocumentRunLink link(*d.doc);
        SessionRunClock clock([&] { d.doc->call("DoIpc"); });
        StepRowsListing listing(*d.doc, test, measure);
        SessionQuestions questions;
        RunSequence sequence(link, clock, listing, questions);
        RunSelection selection;
        selection.entries.push_back({&simulation, "amp"});
        selection.mode = RunMode::Sweep;
        selection.useScript = true;
        selection.reduction = reduction;
        // A limit only against a run that hangs.
        selection.timeLimitSeconds = static_cast<int>(kEventCeiling.count());
        const RunOutcome outcome = sequence.Run(selection);
        EXPECT_EQ(outcome.end, RunEnd::Finished) << ::testing::PrintToString(questions.errors);
        EXPECT_TRUE(questions.errors.empty()) << questions.errors.front();
        EXPECT_TRUE(listing.problems.empty()) << listing.problems.front();
        EXPECT_EQ(outcome.requested, 1);
        EXPECT_EQ(outcome.completed, 3);
        EXPECT_EQ(ReadLines(root_ / "proj" / "fake_engine.log").size(), 3u) << "an engine run per step";
        // Each step's own listing, its swept value measured.
        const char* values[] = {"1000", "2000", "3000"};
        for (int step = 1; step <= 3; ++step) {
            const fs::path kept = root_ / "proj" / "amp" / ("S" + std::to_string(step) + ".out");
            const std::vector<std::string> lines = ReadLines(kept);
            EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("rvalue = ") + values[step - 1]), lines.end())
                << kept << ::testing::PrintToString(lines);
        }
        EXPECT_FALSE(fs::exists(root_ / "proj" / "amp" / "S4.out")) << "the earlier sweep's step is gone";
        EXPECT_EQ(listing.rows,
                  (std::vector<std::string>{"S1: rvalue 1.000k", "S2: rvalue 2.000k", "S3: rvalue 3.000k"}));
        EXPECT_EQ(measure.status, MeasureStatus::Measured);
        EXPECT_DOUBLE_EQ(measure.measuredValue, 3000.0);
        // The summary over the drawing's listing lists every step's value.
        std::string summary;
        for (const std::string& line : ReadLines(root_ / "proj" / "amp.out"))
            summary += line + "\n";
        for (const char* value : {"1.00000e+03", "2.00000e+03", "3.00000e+03"})
            EXPECT_NE(summary.find(value), std::string::npos) << value << " in " << summary;
        // The launcher's batch is over and its options are a single run's again.
        EXPECT_EQ(mailbox_.byte(B::kLauncherPresent), B::kLauncherMark) << Bytes();
        EXPECT_FALSE(app_.link.launcherDriver->object()->get("Opt").toBool());
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
        drawing_.reset();
        ASSERT_TRUE(Until([] { return !platform::isObjectRunning(kLauncherProgId); }));
    }
}

TEST_F(LauncherSession, TheLastReleaseEndsALauncherStartedForAutomation)
{
    Drawing& d = NewDrawing();
    ASSERT_TRUE(d.doc->call("ReconnectToMarriks").toBool());
    ASSERT_TRUE(Until([&] { return mailbox_.byte(B::kLauncherPresent) == B::kLauncherMark; })) << Bytes();
    d.doc->call("OkToQuitMarriks", {platform::Variant::fromBool(false)});
    // The drawing closes without quitting the launcher; letting go of its
    // object is the launcher's last release.
    drawing_.reset();
    EXPECT_TRUE(Until([] { return !platform::isObjectRunning(kLauncherProgId); }));
    EXPECT_TRUE(Until([&] { return mailbox_.byte(B::kLauncherPresent) == 0; })) << Bytes();
    app_.link.okToQuitLauncher = 1;
}

TEST_F(LauncherSession, AUsersLauncherIsAttachedAndKeepsRunning)
{
    const fs::path circuit = root_ / "proj" / "amp.cir";
    std::ofstream(circuit) << "amp\nR1 1 0 2k\nV1 1 0 1\n.end\n";
    platform::StartOptions options;
    options.nullInput = true;
    user_ = platform::Process::start((root_ / "Marriks").string(), {circuit.string()}, options);
    ASSERT_TRUE(user_.started());
    ASSERT_TRUE(Until([&] {
        return mailbox_.byte(B::kLauncherServing) == 1 && platform::isObjectRunning(kLauncherProgId);
    })) << Bytes();

    // Loading the drawing connects it: the running launcher is attached.
    Drawing& d = NewDrawing();
    d.doc->launcherLink.Connect(d.fake->name, d.fake->path, 0);
    EXPECT_EQ(app_.link.linkState, 2);
    EXPECT_EQ(d.doc->isProjectDoc, 1);
    EXPECT_EQ(d.fake->linkCalls.front(), "SetMarriksDispatch");
    d.doc->call("textedit");
    EXPECT_EQ(mailbox_.byte(B::kRequestCode), B::kRequestTextEditor);
    mailbox_.clear(B::kRequestCode);

    // Closing the drawing leaves the user's launcher with its project. A
    // quit that should not come is looked for a short while; a loaded
    // machine only makes the look less likely to see one, never fails it.
    drawing_.reset();
    EXPECT_EQ(mailbox_.byte(B::kSchematicPresent), 0);
    EXPECT_FALSE(WaitForEvent([&] { return !user_.running(); }, std::chrono::milliseconds(300)))
        << "the user's launcher ended";
    EXPECT_TRUE(user_.running());
    EXPECT_EQ(mailbox_.byte(B::kLauncherPresent), B::kLauncherMark);
    EXPECT_TRUE(app_.link.mapping.isOpen());
}

} // namespace
