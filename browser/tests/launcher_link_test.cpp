// The drawings' link to the launcher: which drawing becomes the project,
// repairs of a mailbox left behind, the requests served at idle time, the
// simulate request, closing, and the automation methods built on the link.
// The launcher here is the stand-in of fake_launcher.h; the mailbox is the
// real named block in this test program's own session scope.
#include "browser/tests/fake_drawing.h"

#include "browser/launcher/launcher_windows.h"
#include "browser/launcher/marriks_link.h"
#include "browser/netlist/run_sequence.h"
#include "browser/parts/part.h"
#include "platform/paths.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace browser;
using namespace browsertest;
using B = IpcBillboard;

namespace {

namespace fs = std::filesystem;

const char* const kNoProject =
    "No project has been selected.\nYou must either open an old drawing,\nor make a new one by saving your work.";

// The dialogs of other subsystems answer from a script (Cancel when it is empty).
struct ScriptedUi : BrowserUi {
    std::vector<int> dialogs;
    std::deque<int> answers;
    int raised = 0;
    int editorForward = 0;
    std::function<void()> duringSheet; // runs while the Simulation Control sheet is open
    int RunDialog(SpiceDoc&, int id, int) override
    {
        dialogs.push_back(id);
        if (id == PartBrowser::kSimulationControlSheet && duringSheet)
            duringSheet();
        if (answers.empty())
            return 2;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void RaiseSimulationControl(SpiceDoc&) override { ++raised; }
    // The logic-level dialog sets the TTL input thresholds when it has new ones.
    std::array<double, 12> newLevels{};
    bool editLevels = false;
    int EditLogicLevels(SpiceDoc& doc, std::array<double, 12>& levels) override
    {
        if (editLevels)
            levels = newLevels;
        return RunDialog(doc, 270, -1);
    }
    struct Alter {
        IpcBillboard* mailbox;
        std::string name;
        bool withLauncher;
    };
    std::vector<Alter> alters;
    std::function<void()> duringAlter;
    int RunAlter(SpiceDoc&, IpcBillboard* mailbox, const std::string& name,
                 const std::shared_ptr<platform::Dispatch>& launcher) override
    {
        alters.push_back({mailbox, name, launcher != nullptr});
        if (duringAlter)
            duringAlter();
        return 1;
    }
    std::vector<SimulationPage> refreshed;
    void RefreshSimulationPage(SpiceDoc&, SimulationPage page) override { refreshed.push_back(page); }
    void BringEditorForward() override { ++editorForward; }
    // The launcher notice's windows made, and what each was told in turn.
    struct NoticeView : LauncherStatusView {
        std::vector<bool>& shown;
        explicit NoticeView(std::vector<bool>& s) : shown(s) {}
        void Show(bool visible) override { shown.push_back(visible); }
    };
    int noticeViews = 0;
    std::vector<bool> noticeShown;
    std::unique_ptr<LauncherStatusView> MakeLauncherStatusView() override
    {
        ++noticeViews;
        return std::make_unique<NoticeView>(noticeShown);
    }
};

struct ScriptedSheets : PartSheetService {
    std::deque<int> answers;
    std::vector<int> parts;
    int RunPartSheet(Part& part, const std::string&, bool, bool, bool) override
    {
        parts.push_back(part.partId);
        if (answers.empty())
            return 2;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    int RunGeneratorSheet(Part&, int, const std::string&, std::string&) override { return 2; }
};

class LinkTest : public ::testing::Test {
protected:
    // The test's own program context, which its drawings share.
    CBrowserApp app_;

    void SetUp() override
    {
        app_.ResetLink();
        FakeRunningObjects& t = table();
        t.running.clear();
        t.launcher.reset();
        t.createFails = t.activeFails = false;
        t.creates = 0;
        t.markOnStart = nullptr;
        app_.SetRunningObjectTable(&t);
        app_.SetUi(&ui);
        // Programs the link would start are only recorded (and fail to start).
        previousStarter_ = app_.SetProgramStarter([this](const std::string& relative, platform::Process&) {
            started.push_back(relative);
            return false;
        });
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) / "korvalen_link" / info->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    void TearDown() override
    {
        CloseAll();
        app_.SetUi(nullptr);
        app_.partSheets = nullptr;
        app_.SetProgramStarter(previousStarter_);
        app_.ResetLink();
        mailbox_.release();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    FakeRunningObjects& table() { return TestEnvironment().table; }

    // Closes every drawing; a stand-in launcher told to quit leaves the
    // mailbox as the real one does.
    void CloseAll()
    {
        if (table().launcher && mailbox_.isOpen())
            table().launcher->mailbox = &mailbox_;
        drawings_.clear();
    }

    // The mailbox as the other programs see it.
    IpcBillboard& Mailbox()
    {
        if (!mailbox_.isOpen()) {
            EXPECT_TRUE(mailbox_.open(B::kName).ok());
        }
        return mailbox_;
    }

    std::string Folder() const { return platform::toStoredPath(dir_.string()) + "\\"; }

    // A drawing "<name>.dwg" in the test folder, with an analysis so that
    // its netlist builds without questions.
    Drawing& NewDrawing(const std::string& name = "amp")
    {
        drawings_.push_back(std::make_unique<Drawing>(app_));
        Drawing& d = *drawings_.back();
        d.fake->name = name + ".dwg";
        d.fake->path = (dir_ / (name + ".dwg")).string();
        d.fake->analyses["TRAN"] = ".TRAN 1u 1m";
        AddPart(d, "R", "1k", {"1", "0"});
        return d;
    }

    void Connect(Drawing& d, int reconnect = 0) { d.doc->launcherLink.Connect(d.fake->name, d.fake->path, reconnect); }

    // A launcher that runs and holds a circuit, as the real one marks it.
    void LauncherRuns(const std::string& circuit)
    {
        Mailbox().setByte(B::kLauncherPresent, B::kLauncherMark);
        Mailbox().setProject(circuit + ".cir", Folder());
        table().running.insert(kLauncherActiveProgId);
    }

    // A project drawing attached to a (stand-in) launcher started for it.
    Drawing& AttachedProject()
    {
        Drawing& d = NewDrawing();
        Connect(d);
        EXPECT_EQ(app_.link.linkState, 2);
        Mailbox().setByte(B::kLauncherPresent, B::kLauncherMark);
        return d;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& m : messages.shown)
            out.push_back(m.text);
        return out;
    }

    ScriptedUi ui;
    std::vector<std::string> started;
    ProgramStarter previousStarter_;
    platform::ScopedRecordingMessages messages;
    std::vector<std::unique_ptr<Drawing>> drawings_;
    IpcBillboard mailbox_;
    fs::path dir_;
};

// ---- which drawing becomes the project ---------------------------------------------

TEST_F(LinkTest, ConnectChoosesTheProjectFromTheMailboxAndTheLauncher)
{
    enum class Before {
        Nothing,
        LauncherWithThisCircuit,
        StaleMarkOtherCircuit,
        StaleMarkThisCircuit,
        ClaimedAndStale,
        CannotCreate
    };
    struct Case {
        const char* name;
        Before before;
        int linkState;
        int isProject;
        int creates;
        std::vector<std::string> drawingCalls;
        std::vector<std::string> texts;
        std::uint8_t requestCode;
    };
    const std::string mismatch =
        "Schematic and MARRIKS are\r\nusing different projects.\r\nClose MARRIKS, including Lexmo and\r\nstart over.";
    const Case cases[] = {
        {"no launcher: it is started", Before::Nothing, 2, 1, 1, {"SetMarriksDispatch", "SetIpcPtr"}, {}, 0},
        {"running launcher of this circuit",
         Before::LauncherWithThisCircuit,
         2,
         1,
         0,
         {"SetMarriksDispatch", "SetIpcPtr"},
         {},
         0},
        {"launcher gone, other circuit in the mailbox",
         Before::StaleMarkOtherCircuit,
         1,
         1,
         0,
         {"SetIpcPtr"},
         {mismatch},
         B::kRequestCloseAll},
        {"launcher gone, this circuit in the mailbox", Before::StaleMarkThisCircuit, 1, 1, 0, {"SetIpcPtr"}, {}, 0},
        {"claimed by a schematic, stale launcher mark",
         Before::ClaimedAndStale,
         2,
         1,
         1,
         {"SetMarriksDispatch", "SetIpcPtr"},
         {},
         0},
        {"launcher cannot be started",
         Before::CannotCreate,
         0,
         1,
         1,
         {"SetIpcPtr"},
         {"Unable to locate 'Marriks'."},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.ResetLink();
        table().running.clear();
        table().launcher.reset();
        table().creates = 0;
        table().createFails = c.before == Before::CannotCreate;
        messages.shown.clear();
        mailbox_.release();
        switch (c.before) {
        case Before::LauncherWithThisCircuit: LauncherRuns("amp"); break;
        case Before::StaleMarkOtherCircuit:
        case Before::StaleMarkThisCircuit:
            LauncherRuns(c.before == Before::StaleMarkThisCircuit ? "amp" : "other");
            table().running.clear();
            break;
        case Before::ClaimedAndStale:
            Mailbox().setByte(B::kSchematicPresent, 1);
            Mailbox().setByte(B::kLauncherPresent, B::kLauncherMark);
            Mailbox().setByte(B::kHandshake, 3);
            Mailbox().setByte(B::kRequestCode, 3);
            break;
        default: break;
        }
        Drawing& d = NewDrawing();
        Connect(d);
        EXPECT_EQ(app_.link.linkState, c.linkState);
        EXPECT_EQ(d.doc->isProjectDoc, c.isProject);
        EXPECT_EQ(table().creates, c.creates);
        EXPECT_EQ(d.fake->linkCalls, c.drawingCalls);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(Mailbox().byte(B::kSchematicPresent), 1);
        EXPECT_EQ(Mailbox().byte(B::kSchematicGeneration), B::kGeneration);
        EXPECT_EQ(Mailbox().byte(B::kRequestCode), c.requestCode);
        EXPECT_EQ(app_.projectDocument, d.doc.get());
        if (c.linkState == 2) {
            ASSERT_TRUE(table().launcher);
            EXPECT_EQ(table().launcher->calls.front(), "put 14 " + d.fake->path);
        }
        if (c.before == Before::ClaimedAndStale) {
            EXPECT_EQ(Mailbox().byte(B::kHandshake), 0);
            EXPECT_EQ(Mailbox().byte(B::kRequestCode), 0);
        }
        if (c.before == Before::StaleMarkThisCircuit) {
            EXPECT_EQ(d.doc->launcherLink.titlePending, 1);
        }
        EXPECT_EQ(d.fake->mailbox, d.doc->launcherLink.MailboxRef());
        CloseAll();
    }
}

TEST_F(LinkTest, LaterDrawingsNeitherClaimTheMailboxNorCallTheLauncher)
{
    Drawing& first = NewDrawing("amp");
    Connect(first);
    Drawing& second = NewDrawing("filter");
    Connect(second);
    EXPECT_EQ(second.doc->isProjectDoc, 0);
    EXPECT_EQ(second.doc->launcherLink.billboard, nullptr);
    EXPECT_TRUE(second.fake->linkCalls.empty());
    EXPECT_EQ(table().creates, 1);
    Mailbox().setByte(B::kLauncherPresent, B::kLauncherMark);
    EXPECT_EQ(second.doc->launcherLink.RequestSimulation(second.doc.get(), nullptr, -1, 0), 0);
    second.doc->Simulate(false);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"You must open MARRIKS to run simulations",
                                                 "You can only simulate one schematic or schematic hierarchy\r\nat a "
                                                 "time for the current project.\r\nPlease close extra schematics"}));
    EXPECT_EQ(Mailbox().byte(B::kSchematicSimRequest), 0);
}

TEST_F(LinkTest, ReconnectingWhileAnotherProgramHoldsTheMailboxGivesItBack)
{
    struct Case {
        const char* name;
        std::size_t presence;
        const char* progId; // registered, or nullptr
        bool linked;
    };
    const Case cases[] = {
        {"text editor present", B::kEditorPresent, kTextEditorProgId, false},
        {"viewer present", B::kViewerPresent, kViewerProgId, false},
        {"simulator running", B::kSimulatorRunning, kSimulatorProgId, false},
        {"launcher present", B::kLauncherPresent, kLauncherActiveProgId, false},
        {"launcher mark of a launcher that is gone", B::kLauncherPresent, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.ResetLink();
        table().running.clear();
        mailbox_.release();
        Mailbox().setByte(c.presence, c.presence == B::kLauncherPresent ? B::kLauncherMark : 1);
        if (c.progId)
            table().running.insert(c.progId);
        Drawing& d = NewDrawing();
        Connect(d, 1);
        EXPECT_EQ(d.doc->isProjectDoc != 0, c.linked);
        EXPECT_EQ(app_.link.connectedBillboard != nullptr, c.linked);
        EXPECT_EQ(Mailbox().byte(B::kSchematicPresent), c.linked ? 1 : 0);
        CloseAll();
    }
}

TEST_F(LinkTest, BytesOfProgramsThatAreGoneAreCleared)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> set;
        std::vector<const char*> running;
        int openResult, reconnect;
        std::vector<std::size_t> cleared, kept;
        int result;
    };
    const std::vector<std::size_t> editor = {8, 9, 10, 11, 12, 13, 22, 58};
    const std::vector<std::size_t> simulator = {48, 49, 50, 52, 55, 56, 57};
    const std::vector<std::size_t> launcherBytes = {24, 54, 60, 35, 37, 36};
    const Case cases[] = {
        {"gone text editor", editor, {}, 2, 0, editor, {}, 2},
        {"running text editor", editor, {kTextEditorProgId}, 2, 0, {}, editor, 2},
        {"gone viewer", {14, 23}, {}, 2, 0, {14, 23}, {}, 2},
        {"gone simulator", simulator, {}, 2, 0, simulator, {}, 2},
        {"running launcher, opened", {24, 51, 54}, {kLauncherActiveProgId}, 1, 0, {51, 54}, {24}, 2},
        {"running launcher, created", {24, 51, 54}, {kLauncherActiveProgId}, 0, 0, {}, {24, 51, 54}, 0},
        {"gone launcher, claimed", launcherBytes, {}, 1, 0, launcherBytes, {}, 1},
        {"gone launcher, reconnecting", launcherBytes, {}, 2, 1, launcherBytes, {}, 2},
        {"gone launcher, first connect", launcherBytes, {}, 2, 0, {}, launcherBytes, 2},
    };
    Drawing& d = NewDrawing();
    ASSERT_GE(d.doc->launcherLink.OpenBillboard(std::string(B::kName)), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table().running.clear();
        for (const char* p : c.running)
            table().running.insert(p);
        for (std::size_t at : c.set)
            Mailbox().setByte(at, at == 24 ? B::kLauncherMark : 1);
        EXPECT_EQ(d.doc->launcherLink.ClearAbsentPeers(c.openResult, c.reconnect), c.result);
        for (std::size_t at : c.cleared)
            EXPECT_EQ(Mailbox().byte(at), 0) << at;
        for (std::size_t at : c.kept)
            EXPECT_NE(Mailbox().byte(at), 0) << at;
        for (std::size_t at = 0; at < B::kSize; ++at)
            Mailbox().clear(at);
    }
}

// ---- served at idle time --------------------------------------------------------------

TEST_F(LinkTest, CommandsToTheSchematicSide)
{
    struct Case {
        std::uint8_t command;
        int linkState;
        std::uint8_t startRequest;
        std::uint8_t commandAfter;
        std::uint32_t word;
        std::uint8_t handshakeAfter;
        int quitPending;
        std::vector<std::string> drawingCalls;
    };
    const Case cases[] = {
        {'q', 2, 0, 0, 1, 2, 1, {"DoQuit"}}, {'r', 2, 0, 0, 1, 2, 0, {"ActivateDoument"}},
        {'x', 2, 0, 0, 1, 0, 0, {}},         {'i', 1, 0, 0, 0, 2, 1, {"DoQuit"}},
        {'i', 2, 1, 'i', 1, 2, 0, {}}, // left for another pass; only the start request is taken
        {0, 2, 1, 0, 1, 2, 0, {}},           {'z', 2, 0, 'z', 0, 2, 0, {}},
    };
    Drawing& d = AttachedProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("command ") + static_cast<char>(c.command ? c.command : '0'));
        d.fake->linkCalls.clear();
        d.doc->launcherLink.quitPending = 0;
        app_.link.linkState = c.linkState;
        Mailbox().setBusyWord(0);
        Mailbox().setByte(B::kHandshake, B::kHandshakeSchematicSave);
        Mailbox().setByte(B::kSchematicCommand, c.command);
        Mailbox().setByte(B::kSchematicStartRequest, c.startRequest);
        d.doc->launcherLink.ServeCommands();
        EXPECT_EQ(Mailbox().byte(B::kSchematicCommand), c.commandAfter);
        EXPECT_EQ(Mailbox().busyWord(), c.word);
        EXPECT_EQ(Mailbox().byte(B::kHandshake), c.handshakeAfter);
        EXPECT_EQ(Mailbox().byte(B::kSchematicStartRequest), 0);
        EXPECT_EQ(d.doc->launcherLink.quitPending, c.quitPending);
        EXPECT_EQ(d.fake->linkCalls, c.drawingCalls);
    }
}

TEST_F(LinkTest, RequestsLeftInTheMailboxAreServedAtIdleTime)
{
    Drawing& d = AttachedProject();
    auto poll = [&] { d.doc->call("DoIpc"); };
    d.fake->linkCalls.clear();

    // The drawing's modified state is mirrored unless the drawing asked for a run.
    d.fake->dirty = true;
    poll();
    EXPECT_EQ(Mailbox().byte(B::kSchematicDocState), 1);
    d.fake->dirty = false;
    poll();
    EXPECT_EQ(Mailbox().byte(B::kSchematicDocState), 0);
    Mailbox().setByte(B::kSchematicDocState, 2);
    d.fake->dirty = true;
    poll();
    EXPECT_EQ(Mailbox().byte(B::kSchematicDocState), 2);

    // Request 5: the schematic editor comes forward.
    Mailbox().setByte(B::kRequestCode, B::kRequestSchematic);
    EXPECT_EQ(d.doc->launcherLink.PollBillboard(), 1);
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), 0);
    EXPECT_EQ(ui.editorForward, 1);
    EXPECT_EQ(d.fake->linkCalls, std::vector<std::string>{"ActivateDoument"});

    // Request 1 while attached: the launcher asks for the Simulation Control
    // sheet. While it is open the editor's timer polls again: nothing happens.
    d.fake->linkCalls.clear();
    int nestedPolls = 0;
    ui.duringSheet = [&] {
        Mailbox().setByte(B::kRequestCode, B::kRequestSchematic);
        nestedPolls += d.doc->launcherLink.PollBillboard();
        Mailbox().clear(B::kRequestCode);
    };
    Mailbox().setByte(B::kRequestCode, B::kRequestRaiseLauncher);
    EXPECT_EQ(d.doc->launcherLink.PollBillboard(), 0);
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), 0);
    EXPECT_EQ(ui.dialogs, std::vector<int>{PartBrowser::kSimulationControlSheet});
    EXPECT_EQ(nestedPolls, 0);
    ui.duringSheet = nullptr;
    EXPECT_EQ(d.doc->launcherLink.sheetByLauncher, 0);
    EXPECT_EQ(d.fake->linkCalls, (std::vector<std::string>{"ActivateDoument", "Activate"}));
    // Linked through the mailbox only, request 1 is the launcher's own.
    app_.link.linkState = 1;
    Mailbox().setByte(B::kRequestCode, B::kRequestRaiseLauncher);
    d.doc->launcherLink.PollBillboard();
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), B::kRequestRaiseLauncher);
    Mailbox().clear(B::kRequestCode);
    app_.link.linkState = 2;

    // Mixed program versions stop the simulator.
    Mailbox().setByte(B::kVersionsMixed, 1);
    poll();
    EXPECT_EQ(Mailbox().byte(B::kVersionsMixed), 0);
    EXPECT_EQ(Mailbox().byte(B::kSimulatorCommand), 'q');
    EXPECT_EQ(Texts(), std::vector<std::string>{"Software Versions are mixed"});

    // A title refresh asked for by the attach.
    d.fake->linkCalls.clear();
    d.doc->launcherLink.titlePending = 1;
    poll();
    EXPECT_EQ(d.fake->linkCalls, std::vector<std::string>{"UpdateTitle"});

    // While a quit is pending nothing is served.
    d.doc->launcherLink.quitPending = 1;
    Mailbox().setByte(B::kRequestCode, B::kRequestSchematic);
    EXPECT_EQ(d.doc->launcherLink.PollBillboard(), 0);
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), B::kRequestSchematic);
}

TEST_F(LinkTest, TextEditorViewerAndLauncherRequests)
{
    Drawing& d = NewDrawing();
    // Without a project.
    d.doc->call("trova");
    EXPECT_EQ(Texts(), std::vector<std::string>{kNoProject});
    d.doc->call("textedit");
    EXPECT_EQ(started, std::vector<std::string>{"\\pr\\Lexmo5"});
    EXPECT_EQ(Texts().back(), "Launch Failed");
    EXPECT_EQ(d.doc->call("marriks").toInt(), 2);
    EXPECT_EQ(Texts().back(), kNoProject);

    // With one: the requests go through the mailbox.
    Connect(d);
    d.doc->call("textedit");
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), B::kRequestTextEditor);
    d.doc->call("trova");
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), B::kRequestViewer);
    app_.link.linkState = 1;
    EXPECT_EQ(d.doc->call("marriks").toInt(), 2);
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), B::kRequestRaiseLauncher);
}

// ---- simulate --------------------------------------------------------------------------

TEST_F(LinkTest, SimulateRefusalsSayWhy)
{
    Drawing& d = NewDrawing();
    d.doc->Simulate(false); // no link at all
    EXPECT_EQ(Texts(), std::vector<std::string>{kNoProject});
    Marriks& link = d.doc->launcherLink;
    Connect(d);
    link.RequestSimulation(d.doc.get(), nullptr, -1, 0); // the launcher's mark is missing
    d.doc->Simulate(false);
    // Not the project: the mailbox names another circuit.
    Mailbox().setByte(B::kLauncherPresent, B::kLauncherMark);
    Mailbox().setText(B::kCircuitName, "other");
    d.doc->isProjectDoc = 0;
    link.RequestSimulation(d.doc.get(), nullptr, -1, 0);
    // No launcher client.
    d.doc->isProjectDoc = 1;
    app_.link.launcherDriver.reset();
    link.RequestSimulation(d.doc.get(), nullptr, -1, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{kNoProject, "You must open MARRIKS to run simulations",
                                                 "MARRIKS is not running.\nStart MARRIKS to run simulations.",
                                                 "Only the project, <other> can be simulated",
                                                 std::string(kNoProject) + "\n\n and open MARRIKS"}));
    EXPECT_EQ(Mailbox().byte(B::kSchematicSimRequest), 0);
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), 0);
}

// The launcher a project linked to ends (it clears its mark) while the
// editor goes on: Simulate links the project to a live launcher again,
// started for it when none runs, and refuses only when none can be had.
TEST_F(LinkTest, SimulateAfterTheLauncherEndedLinksALiveOne)
{
    struct Case {
        const char* what;
        bool canStart;
        bool runRequested;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"a launcher can be started", true, true, {}},
        {"none can be started", false, false, {"MARRIKS is not running.\nStart MARRIKS to run simulations."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CloseAll();
        app_.ResetLink();
        for (std::size_t at = 0; at < B::kSize; ++at)
            Mailbox().clear(at);
        messages.shown.clear();
        table().launcher.reset();
        table().running.clear();
        table().createFails = false;
        Drawing& d = AttachedProject();
        d.fake->dirty = false;
        const int startedBefore = table().creates;
        // The launcher ends as the real one does: its mark and its object go.
        Mailbox().clear(B::kLauncherPresent);
        table().running.clear();
        table().launcher.reset();
        table().createFails = !c.canStart;
        table().markOnStart = &Mailbox();
        d.doc->Simulate(false);
        EXPECT_EQ(table().creates, startedBefore + 1);
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(Mailbox().byte(B::kRequestCode), c.runRequested ? B::kRequestSimulate : 0);
        EXPECT_EQ(Mailbox().byte(B::kSchematicSimRequest), c.runRequested ? 1 : 0);
        if (c.canStart) {
            // The new launcher was given the project's circuit and is the
            // one the link drives now.
            ASSERT_TRUE(table().launcher);
            EXPECT_EQ(app_.link.launcherDriver->object(), table().launcher);
            const auto& calls = table().launcher->calls;
            EXPECT_NE(std::find(calls.begin(), calls.end(), "put 14 " + d.fake->path), calls.end());
        }
        table().markOnStart = nullptr;
    }
}

// Simulate on a second drawing moves the project to it: when the first
// drawing's launcher has ended meanwhile, the second joins a launcher
// started for it and its run is requested.
TEST_F(LinkTest, ASecondDrawingJoinsALiveLauncherAfterTheFirstOnesEnded)
{
    Drawing& first = AttachedProject();
    Drawing& second = NewDrawing("filter");
    Connect(second);
    second.fake->dirty = false;
    EXPECT_EQ(second.doc->isProjectDoc, 0);
    Mailbox().clear(B::kLauncherPresent);
    table().running.clear();
    table().launcher.reset();
    table().markOnStart = &Mailbox();
    ASSERT_TRUE(first.doc->call("SeparateFromMarriks").toBool());
    EXPECT_TRUE(second.doc->call("JoinMarriks").toBool());
    EXPECT_EQ(table().creates, 2);
    EXPECT_EQ(second.doc->isProjectDoc, 1);
    EXPECT_EQ(app_.projectDocument, second.doc.get());
    ASSERT_TRUE(table().launcher);
    EXPECT_EQ(table().launcher->calls.back(), "put 14 " + second.fake->path);
    second.doc->Simulate(false);
    EXPECT_TRUE(messages.shown.empty()) << (messages.shown.empty() ? "" : messages.shown.front().text);
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), B::kRequestSimulate);
    EXPECT_TRUE(fs::exists(dir_ / "filter.cir"));
}

TEST_F(LinkTest, SimulateRequestsARunFromTheLauncher)
{
    Drawing& d = AttachedProject();
    table().launcher->calls.clear();
    d.fake->dirty = false;
    // A stopped simulator: the netlist is written and the run requested.
    Mailbox().setByte(B::kSimulatorCommand, 1);
    Mailbox().setByte(B::kSimRequestMarkA, 1);
    Mailbox().setByte(B::kSimRequestMarkB, 1);
    d.doc->call("Simulate", {platform::Variant::fromBool(false)});
    EXPECT_TRUE(fs::exists(dir_ / "amp.cir"));
    EXPECT_EQ(Mailbox().byte(B::kSchematicSimRequest), 1);
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), B::kRequestSimulate);
    EXPECT_EQ(Mailbox().byte(B::kEditorOnOutput), 1);
    EXPECT_EQ(Mailbox().byte(B::kSimulatorCommand), 0);
    EXPECT_EQ(Mailbox().byte(B::kSimRequestMarkA), 0);
    EXPECT_EQ(Mailbox().byte(B::kSimRequestMarkB), 0);
    // Run options of a plain simulation; with no engine running the
    // launcher's own pause option decides how the run starts.
    EXPECT_EQ(table().launcher->Puts(),
              (std::vector<std::string>{"21 0", "26 0", "18 0", "24 0", "27 0", "25 0", "20 0", "16 1", "17 1"}));
    EXPECT_TRUE(d.doc->launcherStatus.IsShown());
    EXPECT_EQ(ui.noticeShown, std::vector<bool>{true});
    // The launcher took the request; the simulator runs busy: the notice goes.
    Mailbox().clear(B::kRequestCode);
    Mailbox().setByte(B::kSimulatorBusy, 1);
    Mailbox().setByte(B::kSimulatorRunning, 1);
    d.doc->call("DoIpc");
    EXPECT_FALSE(d.doc->launcherStatus.IsShown());
    // The user interface made one window and was told to show, then hide it.
    EXPECT_EQ(ui.noticeViews, 1);
    EXPECT_EQ(ui.noticeShown, (std::vector<bool>{true, false}));

    // Byte 57 keeps the notice away.
    Mailbox().clear(B::kSimulatorBusy);
    Mailbox().clear(B::kSimulatorRunning);
    Mailbox().setByte(B::kNoEditorOnErrors, 1);
    EXPECT_EQ(d.doc->launcherLink.RequestSimulation(d.doc.get(), nullptr, -1, 0), 1);
    EXPECT_FALSE(d.doc->launcherStatus.IsShown());
    EXPECT_EQ(ui.noticeShown.size(), 2u);
    // A scripted batch, which nobody watches, never pauses for Run; any
    // other run starts as the launcher's own pause option says (the drawing
    // puts nothing about it).
    const struct {
        bool batch;
        bool script;
        std::vector<std::string> pausePuts;
    } pauses[] = {{false, true, {}}, {true, true, {"19 0"}}, {false, false, {}}, {true, false, {}}};
    for (const auto& p : pauses) {
        Mailbox().setByte(B::kNoEditorOnErrors, p.batch ? 1 : 0);
        d.doc->useControlBlock = p.script ? 1 : 0;
        table().launcher->calls.clear();
        EXPECT_EQ(d.doc->launcherLink.RequestSimulation(d.doc.get(), nullptr, -1, 0), 1);
        std::vector<std::string> pausePuts;
        for (const std::string& put : table().launcher->Puts())
            if (put.rfind("19 ", 0) == 0)
                pausePuts.push_back(put);
        EXPECT_EQ(pausePuts, p.pausePuts) << p.batch << p.script;
    }
    d.doc->useControlBlock = 0;
    Mailbox().clear(B::kNoEditorOnErrors);

    // The simulator waits idle and the netlist is unchanged: the request is
    // posted without asking for a restart, and reported made so that the
    // caller waits for the run and reads it.
    Mailbox().setByte(B::kSimulatorRunning, 1);
    Mailbox().clear(B::kSchematicSimRequest);
    Mailbox().clear(B::kRequestCode);
    Mailbox().clear(B::kSchematicDocState);
    d.doc->netlistDirty = 0;
    EXPECT_EQ(d.doc->launcherLink.RequestSimulation(d.doc.get(), nullptr, -1, 0), 1);
    EXPECT_EQ(Mailbox().byte(B::kSchematicSimRequest), 1);
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), B::kRequestSimulate);
    EXPECT_EQ(Mailbox().byte(B::kSchematicDocState), 0);
    // A changed netlist asks for the restart.
    AddPart(*drawings_.back(), "C", "1n", {"1", "0"});
    EXPECT_EQ(d.doc->launcherLink.RequestSimulation(d.doc.get(), nullptr, -1, 0), 1);
    EXPECT_EQ(Mailbox().byte(B::kSchematicDocState), 2);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
}

// A launcher and a simulator on a virtual clock: the launcher takes a
// posted request at the next tick and notes the netlist's Monte Carlo line;
// the run ends 300 ms later, and the simulator then stays running, idle,
// whatever it is asked.
class IdleSimulatorClock : public RunClock {
public:
    IdleSimulatorClock(IpcBillboard& mailbox, fs::path netlist) : mailbox_(mailbox), netlist_(std::move(netlist)) {}
    std::vector<std::string> monteLines; // of each request the launcher took

    std::int64_t NowMs() override { return now_; }
    void Sleep(int ms) override { Advance(ms); }
    bool Pump(int ms) override
    {
        Advance(ms);
        return false;
    }

private:
    void Advance(int ms)
    {
        now_ += ms;
        if (mailbox_.byte(B::kRequestCode) == B::kRequestSimulate) {
            mailbox_.clear(B::kRequestCode);
            monteLines.push_back(MonteLine());
            mailbox_.setByte(B::kSimulatorRunning, 1);
            mailbox_.setByte(B::kSimulatorBusy, 1);
            takenAt_ = now_;
        } else if (takenAt_ >= 0 && now_ - takenAt_ >= 300) {
            mailbox_.clear(B::kSimulatorBusy);
            mailbox_.clear(B::kSchematicSimRequest);
            takenAt_ = -1;
        }
    }
    std::string MonteLine() const
    {
        std::ifstream in(netlist_);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(".Monte", 0) == 0)
                return line.substr(0, line.find('\r'));
        return "";
    }
    IpcBillboard& mailbox_;
    fs::path netlist_;
    std::int64_t now_ = 0;
    std::int64_t takenAt_ = -1;
};

class YesButReference : public RunQuestions {
public:
    std::vector<std::string> errors;
    bool Confirm(const std::string& question) override { return question.find("reference") == std::string::npos; }
    void ShowError(const std::string& message) override { errors.push_back(message); }
};

class UnreadListing : public RunListing {
public:
    void Evaluate(Simulation&, const OutputRunState&) override {}
    bool EvaluateCase(Simulation&, const OutputRunState&, int, int, bool) override { return true; }
    bool EvaluateFarmCase(Simulation&, const OutputRunState&, const FarmCase&) override { return true; }
    bool EvaluateSweepStep(Simulation&, const OutputRunState&, const std::string&) override { return false; }
};

TEST_F(LinkTest, AMonteCarloSeriesWritesEachPassAndGoesOnPastAnIdleSimulator)
{
    Drawing& d = AttachedProject();
    d.fake->dirty = false;
    IdleSimulatorClock clock(Mailbox(), dir_ / "amp.cir");
    YesButReference questions;
    UnreadListing listing;
    DocumentRunLink link(*d.doc);
    RunSequence sequence(link, clock, listing, questions);
    RunSelection selection;
    selection.entries.push_back({nullptr, "amp"});
    selection.mode = RunMode::MonteCarlo;
    selection.useScript = true;
    selection.reduction = DataReduction::Interactive;
    selection.lots = 2;
    selection.cases = 3;
    const RunOutcome outcome = sequence.Run(selection);
    // After the first run the simulator waits idle; every later request is
    // still made, waited for and counted.
    EXPECT_EQ(outcome.end, RunEnd::Finished);
    EXPECT_EQ(outcome.requested, 6);
    EXPECT_EQ(outcome.completed, 6);
    EXPECT_EQ(clock.monteLines,
              (std::vector<std::string>{".Monte Lot=1 Case=1", ".Monte Lot=1 Case=2", ".Monte Lot=1 Case=3",
                                        ".Monte Lot=2 Case=1", ".Monte Lot=2 Case=2", ".Monte Lot=2 Case=3"}));
    EXPECT_TRUE(questions.errors.empty()) << questions.errors.front();
}

// A scripted batch series goes to the launcher's own loop: its options
// (Monte Carlo on, the lots and cases, nothing else of a batch) are put
// before the request is posted; each case's listing is then read from the
// folder named after the drawing, the last case's also under the batch's
// own name, and a case without one says so.
TEST_F(LinkTest, TheLaunchersSeriesIsAskedWithItsOptionsAndEachCaseIsRead)
{
    Drawing& d = AttachedProject();
    d.fake->dirty = false;
    DocumentRunLink link(*d.doc);
    table().launcher->calls.clear();
    RunRequest request;
    request.code = 33;
    request.script = true;
    ASSERT_TRUE(link.RequestLauncherSeries(request, 2, 3));
    EXPECT_EQ(table().launcher->Puts(),
              (std::vector<std::string>{"26 0", "25 0", "20 0", "24 0", "16 1", "17 1", "22 2", "23 3", "21 1"}));
    EXPECT_EQ(Mailbox().byte(B::kSchematicSimRequest), 1);
    EXPECT_EQ(Mailbox().byte(B::kRequestCode), B::kRequestSimulate);
    EXPECT_FALSE(link.LauncherBatchRunning());
    Mailbox().setBits(B::kLauncherPresent, B::kLauncherBatchBit);
    EXPECT_TRUE(link.LauncherBatchRunning());

    fs::create_directories(dir_ / "amp");
    std::ofstream(dir_ / "amp" / "L1C1.out") << "TRAN Analysis Measurements\n";
    std::ofstream(dir_ / "amp" / "amp.out") << "TRAN Analysis Measurements\n";
    Simulation simulation;
    std::vector<std::string> errors;
    DocumentRunListing listing(*d.doc, [&errors](const std::string& m) { errors.push_back(m); });
    const OutputRunState state;
    EXPECT_TRUE(listing.EvaluateCase(simulation, state, 0, 0, false));
    EXPECT_FALSE(listing.EvaluateCase(simulation, state, 0, 1, false));
    EXPECT_TRUE(listing.EvaluateCase(simulation, state, 1, 2, true)) << "the batch's own listing";
    fs::remove(dir_ / "amp" / "amp.out");
    EXPECT_FALSE(listing.EvaluateCase(simulation, state, 1, 2, true));
    // A farm's case is read from its own result folder, under its name only.
    std::ofstream(dir_ / "amp" / "S2.out") << "TRAN Analysis Measurements\n";
    EXPECT_TRUE(listing.EvaluateFarmCase(simulation, state, {"S2", "", (dir_ / "amp").string()}));
    EXPECT_FALSE(listing.EvaluateFarmCase(simulation, state, {"S3", "", (dir_ / "amp").string()}));
    EXPECT_FALSE(listing.EvaluateFarmCase(simulation, state, {"S2", "", dir_.string()}));
    EXPECT_TRUE(errors.empty());
}

// Sweep's options: the launcher's sweep on (Opt), every other batch off,
// Include and Param as the sweep set-up keeps them (on only when 1), the
// parameters-after value as it is; the code of a sweep run.
TEST_F(LinkTest, SweepPutsTheLaunchersSweepOptions)
{
    Drawing& d = AttachedProject();
    DocumentRunLink link(*d.doc);
    struct Flags {
        int include, param, after;
        std::vector<std::string> puts;
    };
    const Flags cases[] = {
        {1, 1, 0, {"21 0", "26 1", "18 0", "24 0", "25 0", "20 0", "16 1", "17 1", "27 0"}},
        {0, 2, 1, {"21 0", "26 1", "18 0", "24 0", "25 0", "20 0", "16 0", "17 0", "27 1"}},
    };
    for (const Flags& c : cases) {
        d.doc->includeSweep = c.include;
        d.doc->paramSweep = c.param;
        d.doc->paramAfterSweep = c.after;
        table().launcher->calls.clear();
        EXPECT_EQ(link.SetRunOptions(RunMode::Sweep), 34);
        EXPECT_EQ(table().launcher->Puts(), c.puts) << c.include << c.param << c.after;
    }
}

// ---- closing ---------------------------------------------------------------------------

TEST_F(LinkTest, ClosingTheProjectLetsGoOfTheLauncher)
{
    struct Case {
        const char* name;
        bool standalone;
        int okToQuit;
        bool quitCalled;
        bool mappingOpen;
    };
    const Case cases[] = {
        {"launcher started for the drawing", false, 1, true, false},
        {"the launcher may not be quit", false, 0, false, false},
        {"the user's launcher keeps its project", true, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.ResetLink();
        table().launcher.reset();
        mailbox_.release();
        Drawing& d = AttachedProject();
        table().launcher->mailbox = &Mailbox();
        Mailbox().setByte(B::kLauncherServing, c.standalone ? 1 : 0);
        Mailbox().setByte(B::kSchematicDocState, 1);
        Mailbox().setByte(B::kHandshake, 2);
        d.doc->call("OkToQuitMarriks", {platform::Variant::fromBool(c.okToQuit != 0)});
        auto launcher = table().launcher;
        drawings_.clear();
        EXPECT_EQ(std::count(launcher->calls.begin(), launcher->calls.end(), "Quit"), c.quitCalled ? 1 : 0);
        EXPECT_EQ(app_.link.linkState, 0);
        EXPECT_EQ(app_.link.connectedBillboard, nullptr);
        EXPECT_EQ(app_.link.launcherDriver, nullptr);
        EXPECT_EQ(app_.link.mapping.isOpen(), c.mappingOpen);
        EXPECT_EQ(Mailbox().byte(B::kSchematicPresent), 0);
        EXPECT_EQ(Mailbox().byte(B::kSchematicDocState), 0);
        EXPECT_EQ(Mailbox().byte(B::kHandshake), 0);
        EXPECT_EQ(Mailbox().busyWord(), 1u);
        EXPECT_EQ(app_.projectDocument, nullptr);
        app_.link.okToQuitLauncher = 1;
    }
}

TEST_F(LinkTest, AProjectThatNeverReachedALauncherLetsAnotherDrawingLinkLater)
{
    table().createFails = true;
    {
        Drawing& d = NewDrawing("first");
        Connect(d);
        EXPECT_EQ(app_.link.linkState, 0);
        drawings_.clear();
    }
    table().createFails = false;
    Drawing& next = NewDrawing("second");
    EXPECT_TRUE(next.doc->call("ReconnectToMarriks").toBool());
    EXPECT_EQ(app_.link.linkState, 2);
}

// ---- the automation methods on the link ----------------------------------------------------

TEST_F(LinkTest, ProjectNameShownInTheEditor)
{
    Drawing& d = NewDrawing();
    EXPECT_EQ(d.doc->call("GetProjectName").toString(), "Project :: No Project");
    Connect(d);
    // Attached, but the launcher's mark is missing: the drawing's own path.
    EXPECT_EQ(d.doc->call("GetProjectName").toString(), "Project :: " + d.fake->path);
    Mailbox().setByte(B::kLauncherPresent, B::kLauncherMark);
    table().launcher->values[14] = platform::Variant::fromString("C:\\work\\amp.cir");
    Mailbox().clear(B::kSchematicPresent);
    EXPECT_EQ(d.doc->call("GetProjectName").toString(), "Project :: C:\\work\\amp.cir");
    EXPECT_EQ(Mailbox().byte(B::kSchematicPresent), 1);
    app_.link.linkState = 1;
    EXPECT_EQ(d.doc->call("GetProjectName").toString(), "Project :: " + d.fake->path);
    app_.link.linkState = 2;
    table().launcher->failing = true;
    EXPECT_EQ(d.doc->call("GetProjectName").toString(), "");
    EXPECT_EQ(Texts(), std::vector<std::string>{"Failed to make the OLE connection with Marriks"});
    EXPECT_EQ(app_.link.launcherDriver, nullptr);
    EXPECT_EQ(app_.link.connectedBillboard, nullptr);
}

TEST_F(LinkTest, QuitPendingAndItsCancel)
{
    struct Case {
        int quitPending, mismatch;
        bool stateAnswer;
        int quitAfter;
        std::uint8_t saveDone;
    };
    const Case cases[] = {{0, 0, true, 0, 0}, {1, 0, true, 1, 0}, {0, 1, true, 0, 0}, {1, 1, false, 0, 1}};
    Drawing& d = AttachedProject();
    Marriks& link = d.doc->launcherLink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quitPending * 10 + c.mismatch);
        link.quitPending = c.quitPending;
        link.projectMismatch = c.mismatch;
        Mailbox().setByte(B::kHandshake, 3);
        Mailbox().clear(B::kSchematicSaveDone);
        EXPECT_EQ(d.doc->call("CheckCancelState").toBool(), c.stateAnswer);
        EXPECT_EQ(link.quitPending, c.quitAfter);
        EXPECT_EQ(Mailbox().byte(B::kSchematicSaveDone), c.saveDone);
        EXPECT_EQ(Mailbox().byte(B::kHandshake), c.saveDone ? 1 : 3);
    }
    link.quitPending = 1;
    link.projectMismatch = 1;
    d.doc->call("CancelQuit");
    EXPECT_EQ(link.quitPending, 0);
    EXPECT_EQ(link.projectMismatch, 0);
    EXPECT_EQ(Mailbox().byte(B::kSchematicSaveDone), 1);
}

TEST_F(LinkTest, JoinAndSeparate)
{
    Drawing& project = AttachedProject();
    Drawing& other = NewDrawing("filter");
    EXPECT_TRUE(other.doc->call("SeparateFromMarriks").toBool());
    EXPECT_EQ(other.fake->linkCalls, (std::vector<std::string>{"SetMarriksDispatch null", "SetIpcPtr null"}));
    table().running.clear();
    EXPECT_FALSE(other.doc->call("JoinMarriks").toBool());
    table().running.insert(kLauncherActiveProgId);
    other.fake->linkCalls.clear();
    EXPECT_TRUE(other.doc->call("JoinMarriks").toBool());
    EXPECT_EQ(other.doc->isProjectDoc, 1);
    EXPECT_EQ(app_.projectDocument, other.doc.get());
    EXPECT_EQ(other.fake->linkCalls, (std::vector<std::string>{"SetMarriksDispatch", "SetIpcPtr"}));
    EXPECT_EQ(other.doc->call("GetIpcPtr").toRef<IpcMailbox>(), &app_.link.mailboxRef);
    EXPECT_EQ(Mailbox().byte(B::kSimulatorCommand), 'q');
    EXPECT_EQ(table().launcher->calls.back(), "put 14 " + other.fake->path);
    EXPECT_EQ(app_.link.projectPath, other.fake->path);
    EXPECT_TRUE(messages.shown.empty());
    (void)project;
}

// Joining tells a running simulator to quit and waits until it has gone:
// one that quits when told lets the join go on without a word.
TEST_F(LinkTest, JoinWaitsForTheSimulatorToQuit)
{
    Drawing& d = AttachedProject();
    Mailbox().clear(B::kSimulatorCommand);
    Mailbox().setByte(B::kSimulatorRunning, 1);
    // The simulator, on a mailbox of its own as another program has it,
    // ends when it reads the quit command.
    std::thread simulator([] {
        IpcBillboard mailbox;
        if (!mailbox.open(B::kName).ok()) {
            ADD_FAILURE() << "the simulator cannot open the mailbox";
            return;
        }
        korvalen::test::WaitForEvent([&] { return mailbox.byte(B::kSimulatorCommand) == B::kCommandQuit; });
        mailbox.clear(B::kSimulatorRunning);
    });
    EXPECT_TRUE(d.doc->call("JoinMarriks").toBool());
    simulator.join();
    EXPECT_EQ(Mailbox().byte(B::kSimulatorRunning), 0);
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_EQ(app_.projectDocument, d.doc.get());
}

// One that does not quit is given up with a warning, and the join goes on.
// How long it is waited for (PartBrowser::kJoinWaitMs at least) is a figure
// of bench/browser_launcher_join_bench.cpp.
TEST_F(LinkTest, JoinGivesUpWaitingForASimulatorThatDoesNotQuit)
{
    Drawing& d = AttachedProject();
    Mailbox().clear(B::kSimulatorCommand);
    Mailbox().setByte(B::kSimulatorRunning, 1);
    EXPECT_TRUE(d.doc->call("JoinMarriks").toBool());
    EXPECT_EQ(Mailbox().byte(B::kSimulatorCommand), B::kCommandQuit);
    EXPECT_EQ(Mailbox().byte(B::kSimulatorRunning), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Spice failed to quit, check for Lexmo deadlock"});
    EXPECT_EQ(app_.projectDocument, d.doc.get());
}

TEST_F(LinkTest, SimulationControlSheet)
{
    Drawing& d = AttachedProject();
    d.fake->configs[3] = {"Second", {}};
    d.fake->setupName = "Setup1\nSetup2\n";
    d.fake->analyses["AC"] = ".AC DEC 10 1 1MEG";
    ui.answers = {2};
    EXPECT_EQ(d.doc->call("marriks").toInt(), 2);
    // Two configurations by two set-ups, with their AC and TRAN runs.
    ASSERT_EQ(d.doc->simulations.size(), 4u);
    std::vector<std::string> seen;
    for (const auto& s : d.doc->simulations) {
        seen.push_back(std::to_string(s->configNumber) + "/" + s->setupName);
        EXPECT_NE(s->runs.size(), 0u);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0/Setup1", "0/Setup2", "3/Setup1", "3/Setup2"}));
    EXPECT_EQ(d.fake->dirtyMarks, 0); // cancelled
    EXPECT_EQ(app_.link.simControlOpen, 0);
    ui.answers = {1};
    Mailbox().setByte(B::kNoEditorOnErrors, 1);
    EXPECT_EQ(d.doc->call("marriks").toInt(), 1);
    EXPECT_EQ(d.fake->dirtyMarks, 1);
    EXPECT_EQ(Mailbox().byte(B::kNoEditorOnErrors), 0);
    // While it is open a second call only brings it forward.
    app_.link.simControlOpen = 1;
    EXPECT_EQ(d.doc->call("marriks").toInt(), 2);
    EXPECT_EQ(ui.raised, 1);
    EXPECT_EQ(ui.dialogs.size(), 2u);
    app_.link.simControlOpen = 0;
    // Set-up dialogs and the other dialogs go to their subsystems.
    ui.dialogs.clear();
    for (const char* m : {"ShowStdDlg", "ShowMonteDlg", "ShowOptDlg", "ShowSweepDlg", "ShowParamDlg",
                          "ShowToleranceDlg", "UpdateCache", "Export", "DoParameters"})
        d.doc->call(m);
    EXPECT_EQ(ui.dialogs, (std::vector<int>{165, 166, 168, 169, 191, 258, 233, 229, 270}));
    // Opening the sheet marked the pages that depend on the others.
    EXPECT_EQ(d.doc->pageRefresh.measurements + d.doc->pageRefresh.vectors + d.doc->pageRefresh.faults, 3);
}

TEST_F(LinkTest, LogicLevelsAreTakenOnlyOnOk)
{
    Drawing& d = NewDrawing();
    const std::array<double, 12> before = d.doc->logicLevels;
    ui.newLevels = before;
    ui.newLevels[0] = 0.8;  // TTL input low
    ui.newLevels[11] = 2.0; // TTL input high
    ui.editLevels = true;
    ui.answers = {2};
    d.doc->call("DoParameters");
    EXPECT_EQ(d.doc->logicLevels, before);
    ui.answers = {1};
    d.doc->call("DoParameters");
    EXPECT_EQ(d.doc->logicLevels, ui.newLevels);
    EXPECT_EQ(ui.dialogs, (std::vector<int>{270, 270}));
}

TEST_F(LinkTest, AlterOpensOnceForARunningSimulation)
{
    Drawing& d = AttachedProject();
    d.doc->call("DoAlter", {platform::Variant::fromInt(-1)});
    EXPECT_TRUE(ui.alters.empty()); // no simulator runs
    Mailbox().setByte(B::kSimulatorRunning, 1);
    Mailbox().setByte(B::kViewerPresent, 1);
    // A second Alter while the first is open does nothing.
    ui.duringAlter = [&] { d.doc->call("DoAlter", {platform::Variant::fromInt(0)}); };
    d.doc->call("DoAlter", {platform::Variant::fromInt(-1)});
    ui.duringAlter = nullptr;
    d.doc->call("DoAlter", {platform::Variant::fromInt(0)});
    ASSERT_EQ(ui.alters.size(), 2u);
    EXPECT_EQ(ui.alters[0].name, "Temp");
    EXPECT_EQ(ui.alters[1].name, d.doc->partAt(0)->refDes);
    EXPECT_EQ(ui.alters[0].mailbox, &app_.link.mapping);
    EXPECT_TRUE(ui.alters[0].withLauncher);
    // Without a viewer one is started; here none can be: the user is told,
    // and the dialog still opens.
    Mailbox().clear(B::kViewerPresent);
    d.doc->call("DoAlter", {platform::Variant::fromInt(-1)});
    EXPECT_EQ(ui.alters.size(), 3u);
    EXPECT_EQ(started, std::vector<std::string>{"\\pv\\Trova5"});
    EXPECT_EQ(Texts(), std::vector<std::string>{"Trova Launch Failed"});
}

TEST_F(LinkTest, AlterOpensAgainAfterItsDialogFailed)
{
    Drawing& d = AttachedProject();
    Mailbox().setByte(B::kSimulatorRunning, 1);
    Mailbox().setByte(B::kViewerPresent, 1);
    ui.duringAlter = [] {
        throw platform::DispatchError(platform::DispatchStatus::Exception, "the launcher went away");
    };
    EXPECT_THROW(d.doc->DoAlter(-1), platform::DispatchError);
    // The failed dialog does not count as still open.
    ui.duringAlter = nullptr;
    d.doc->DoAlter(-1);
    EXPECT_EQ(ui.alters.size(), 2u);
}

TEST_F(LinkTest, AppliedPagesMarkTheirDependents)
{
    Drawing& d = NewDrawing();
    struct Case {
        SimulationPage page;
        int main, measurements, vectors, faults;
        std::size_t refreshedAtOnce;
    };
    const Case cases[] = {
        {SimulationPage::Measurements, 0, 0, 1, 0, 0}, {SimulationPage::TestConfigurations, 0, 1, 1, 1, 0},
        {SimulationPage::Vectors, 0, 1, 0, 0, 0},      {SimulationPage::Main, 1, 0, 0, 0, 1},
        {SimulationPage::Faults, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        d.doc->pageRefresh = {};
        ui.refreshed.clear();
        d.doc->OnDialogClosed(c.page);
        EXPECT_EQ(d.doc->pageRefresh.main, c.main);
        EXPECT_EQ(d.doc->pageRefresh.measurements, c.measurements);
        EXPECT_EQ(d.doc->pageRefresh.vectors, c.vectors);
        EXPECT_EQ(d.doc->pageRefresh.faults, c.faults);
        EXPECT_EQ(ui.refreshed.size(), c.refreshedAtOnce);
    }
}

TEST_F(LinkTest, FootprintDialogsFollowThePartNumber)
{
    struct Case {
        const char* name;
        const char* partNumber;
        int instance;
        std::vector<int> dialogs;
        bool refused;
    };
    const Case cases[] = {
        {"R", "-", 0, {}, true},
        {"RC0805", "", -1, {}, true},
        {"RC0805", "RC0805-1K", -1, {281}, false},
        {"R", "", -1, {276}, false},
    };
    Drawing& d = NewDrawing();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.partNumber);
        ui.dialogs.clear();
        messages.shown.clear();
        Part* p = d.doc->partAt(0);
        p->name = c.name;
        p->partNumber = c.partNumber;
        p->instanceIndex = c.instance;
        d.doc->call("BrowseFootprint", {platform::Variant::fromInt(0)});
        EXPECT_EQ(ui.dialogs, c.dialogs);
        ASSERT_EQ(messages.shown.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(messages.shown[0].caption, "Part Name Error");
            EXPECT_EQ(messages.shown[0].text,
                      "It is not possible to edit footprint pinout properties\nfor parts that do "
                      "not have assigned part numbers.");
        }
    }
    d.doc->call("BrowseFootprint", {platform::Variant::fromInt(7)}); // outside the table
    EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(LinkTest, NetlistEditorWalksThePartsOfTheConfiguration)
{
    Drawing& d = NewDrawing();
    for (int i = 0; i < 6; ++i)
        AddPart(d, "R", "1k", {"1", "0"});
    ScriptedSheets sheets;
    app_.partSheets = &sheets;
    // The editor names part 5; its label sheet moves on with Next, then OK;
    // the editor is asked again and closes.
    ui.answers = {105, 2};
    sheets.answers = {1053, 1};
    d.doc->call("netEdit");
    EXPECT_EQ(ui.dialogs, (std::vector<int>{157, 157}));
    EXPECT_EQ(sheets.parts, (std::vector<int>{5, 6}));
    EXPECT_EQ(d.fake->selections, std::vector<int>{6});
    EXPECT_EQ(d.fake->invalidated, (std::vector<int>{5, 6}));
    // A result naming no part ends the loop.
    ui.dialogs.clear();
    ui.answers = {100 + 99};
    d.doc->call("netEdit");
    EXPECT_EQ(ui.dialogs.size(), 1u);
}

// ---- the progress window --------------------------------------------------------------

class ProgressTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        project_ = &AttachedProject();
        dlg.document = project_->doc.get();
        dlg.clock = [this] { return now; };
        app_.simProgress = {};
        Mailbox().setByte(B::kSchematicSimRequest, 1);
        Mailbox().setByte(B::kRequestCode, B::kRequestSimulate);
        dlg.OnInitDialog();
    }
    // One tick 100 ms later.
    void Tick()
    {
        now += 100;
        dlg.OnTimer(CSimProgressDlg::kTimerId);
    }
    std::int64_t now = 1000;
    CSimProgressDlg dlg;
    Drawing* project_ = nullptr;
};

TEST_F(ProgressTest, FollowsTheRunThroughItsPhases)
{
    EXPECT_EQ(Mailbox().byte(B::kSimulatorBusy), 1);
    EXPECT_EQ(dlg.ProgressUpper(), 100);
    Tick();
    EXPECT_EQ(dlg.phase, 0); // the launcher has not taken the request
    Mailbox().clear(B::kRequestCode);
    Tick();
    EXPECT_EQ(dlg.phase, 1);
    Mailbox().setByte(B::kSimulatorRunning, 1);
    Tick();
    EXPECT_EQ(dlg.phase, 2);
    // The run is over once half a second has passed.
    Mailbox().clear(B::kSimulatorRunning);
    Tick();
    Tick();
    EXPECT_EQ(dlg.phase, 2);
    Tick();
    EXPECT_EQ(dlg.phase, 3);
    EXPECT_EQ(Mailbox().byte(B::kSimulatorBusy), 0);
    Tick();
    EXPECT_FALSE(dlg.Ended()); // the request is still there
    Mailbox().clear(B::kSchematicSimRequest);
    Tick();
    EXPECT_TRUE(dlg.Ended());
    EXPECT_EQ(dlg.abortResult, 0);
    EXPECT_NE(dlg.placement.length, 0u);
    // A single-run batch animates its bar: one step a tick.
    EXPECT_EQ(dlg.ProgressPosition(), 1 + 7);
}

TEST_F(ProgressTest, AbortTimeLimitAndStartFailure)
{
    // Abort before the simulator runs: phase 2, then 3 after half a second.
    dlg.OnAbort();
    EXPECT_EQ(Mailbox().byte(B::kSimulatorCommand), 'q');
    EXPECT_EQ(dlg.abortResult, 1);
    for (int i = 0; i < 6; ++i)
        Tick();
    EXPECT_EQ(dlg.phase, 3);

    // A time limit of 2 s runs out before the simulator starts.
    app_.simProgress.timeLimitSeconds = 2;
    dlg.OnInitDialog();
    dlg.phase = 0;
    Mailbox().clear(B::kSimulatorCommand);
    for (int i = 0; i < 21; ++i)
        Tick();
    EXPECT_EQ(dlg.abortResult, 2);
    EXPECT_EQ(app_.simProgress.timedOut, 1);
    EXPECT_EQ(app_.simProgress.timedOutElapsed, 21);
    EXPECT_EQ(Mailbox().byte(B::kSimulatorCommand), 'q');
    app_.simProgress.timeLimitSeconds = 0;

    // Nobody takes the request within 30 s.
    dlg.OnInitDialog();
    dlg.phase = 0;
    Mailbox().setByte(B::kRequestCode, B::kRequestSimulate);
    for (int i = 0; i < 301; ++i)
        Tick();
    EXPECT_EQ(dlg.phase, 3);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Failed to Start Simtrel"});
    // The request that nobody clears does not hold the dialog open.
    for (int i = 0; i < 120 && !dlg.Ended(); ++i)
        Tick();
    EXPECT_TRUE(dlg.Ended());
}

TEST_F(ProgressTest, ASimulatorThatIgnoresTheAbortIsNotWaitedForEver)
{
    Mailbox().clear(B::kRequestCode);
    Mailbox().setByte(B::kSimulatorRunning, 1);
    Tick();
    Tick();
    ASSERT_EQ(dlg.phase, 2);
    dlg.OnAbort();
    for (int i = 0; i < 100; ++i)
        Tick();
    EXPECT_EQ(dlg.phase, 2); // still waiting for the simulator to stop
    Tick();
    EXPECT_EQ(dlg.phase, 3);
    Mailbox().clear(B::kSchematicSimRequest);
    Tick();
    EXPECT_TRUE(dlg.Ended());
    EXPECT_EQ(dlg.abortResult, 1);
}

TEST_F(ProgressTest, ASingleRunBarFillsInTenSecondsAndStartsAgain)
{
    // Waiting for the launcher (the request stays in byte 60).
    for (int i = 0; i < 99; ++i)
        Tick();
    EXPECT_EQ(dlg.ProgressPosition(), 100);
    Tick();
    EXPECT_EQ(dlg.ProgressPosition(), 0);
    Tick();
    EXPECT_EQ(dlg.ProgressPosition(), 1);
    EXPECT_EQ(dlg.phase, 0);
}

TEST_F(ProgressTest, ClosesAtOnceWhenTheRequestIsGone)
{
    Mailbox().clear(B::kSchematicSimRequest);
    dlg.runCount = 4;
    dlg.runIndex = 2;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.ProgressUpper(), 4);
    EXPECT_EQ(dlg.ProgressPosition(), 3);
    Tick();
    EXPECT_TRUE(dlg.Ended());
}

} // namespace
