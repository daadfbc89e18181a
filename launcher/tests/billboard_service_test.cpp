// The service pass over a private mailbox, with the fake engine as the
// simulator: the save handshake with the schematic side, the engine's command
// line, the run states of an automatic run, request serving and the close
// sequence.
#include "launcher_test_support.h"

#include "platform/process.h"
#include "platform/scoped_value.h"
#include "texteditor/link/editor_mailbox_link.h"
#include "texteditor/link/tests/fake_editor_host.h"

#include <chrono>

using namespace launchertest;
using B = IpcBillboard;

namespace {

const char* const kCircuit = "amp test\nR1 1 0 1k\nV1 1 0 1\n.end\n";

class ServiceTest : public LauncherFixture {
protected:
    // A running child of the launcher stands for the engine it started; the
    // test sets the engine's mailbox bytes itself. (An engine that the
    // launcher did not start is never told to quit.)
    void startOwnEngine()
    {
        launcher::Launcher().engineProcess = platform::Process::start("sleep", {"infinity"});
        ASSERT_TRUE(launcher::Launcher().engineProcess.running());
    }
    void TearDown() override
    {
        launcher::Launcher().engineProcess.terminate();
        LauncherFixture::TearDown();
    }
};

TEST_F(ServiceTest, SchematicHandshakeThenEngineStartWithRunOn)
{
    setProject("amp.cir", kCircuit);
    launcher::Launcher().runOptions.simPause = 0;
    controller().LoadRunOptions();

    // The schematic side asks for a run with unsaved changes.
    bill().setByte(B::kSchematicPresent, 1);
    bill().setByte(B::kSchematicDocState, 1);
    bill().setByte(B::kSchematicSimRequest, 1);
    bill().setByte(B::kRequestCode, 3);
    passes(4); // requests are first served on the fourth pass
    EXPECT_EQ(bill().byte(B::kSchematicCommand), 'x');
    EXPECT_EQ(bill().byte(B::kHandshake), B::kHandshakeSchematicSave);
    EXPECT_EQ(bill().byte(B::kRequestCode), 0);
    EXPECT_EQ(controller().saveWait, 6);

    // While the handshake byte is set nothing is served.
    passes(10);
    EXPECT_EQ(controller().saveWait, 6);

    // The schematic side saved: the launcher drops its run, the side asks again.
    bill().setByte(B::kSchematicCommand, 0);
    bill().setByte(B::kHandshake, 0);
    bill().setByte(B::kSchematicSaveDone, 1);
    bill().setByte(B::kSchematicDocState, 0);
    passes(6);
    EXPECT_EQ(controller().saveWait, 0);
    EXPECT_EQ(bill().byte(B::kSchematicSaveDone), 0);
    EXPECT_TRUE(engineRuns().empty());

    bill().setByte(B::kSchematicDocState, 2);
    bill().setByte(B::kRequestCode, 3);
    ASSERT_TRUE(passUntil([&] { return !engineRuns().empty(); }));
    EXPECT_EQ(bill().byte(B::kSchematicDocState), 0);
    EXPECT_EQ(engineRuns(), std::vector<std::string>{"/xa|amp.ckt"});
    EXPECT_EQ(launcher::ReadErrorFile(prep()), '0');
    // The engine starts asynchronously: its log line can come before it marks
    // itself running, so wait for its listing as well.
    ASSERT_TRUE(passUntil([&] {
        return fs::exists(project() / "amp.out") && controller().toolWait == launcher::ToolWait::None &&
               bill().byte(B::kSimulatorRunning) == 0;
    }));
}

TEST_F(ServiceTest, AutomaticRunPassesOptionsAndEndsTheLauncher)
{
    struct Case {
        std::uint32_t options;
        int simPause;
        std::string argv;
    };
    // With -uniquebill the engine is told the launcher's mailbox.
    const Case cases[] = {
        {launcher::opt::AutoMode | launcher::opt::RunSpice, 1, "-automode|amp.ckt"},
        {launcher::opt::AutoMode | launcher::opt::NoGraphics | launcher::opt::UniqueBill | launcher::opt::RunSpice, 0,
         "-nographics|-automode|-uniquebill=" + name_ + "|/xa|amp.ckt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv);
        fs::remove(project() / "fake_engine.log");
        windowDestroyed = 0;
        setProject("amp.cir", kCircuit);
        launcher::Launcher().options = c.options;
        launcher::Launcher().runOptions.simPause = c.simPause;
        controller().LoadRunOptions();
        controller().autoState = launcher::AutoRun::Start;
        std::vector<launcher::AutoRun> states;
        ASSERT_TRUE(passUntil([&] {
            if (states.empty() || states.back() != controller().autoState)
                states.push_back(controller().autoState);
            return windowDestroyed > 0;
        }));
        EXPECT_EQ(engineRuns(), std::vector<std::string>{c.argv});
        EXPECT_EQ(states.front(), launcher::AutoRun::Start);
        EXPECT_EQ(states.back(), launcher::AutoRun::Off);
        EXPECT_NE(std::find(states.begin(), states.end(), launcher::AutoRun::Over), states.end());
        launcher::Launcher().engineProcess.waitForExit(korvalen::test::kEventCeilingMs);
        controller().closeRequested = 0;
        controller().exitAfterClose = 0;
    }
}

TEST_F(ServiceTest, AutomaticRunWithoutRunspicePreparesOnly)
{
    setProject("amp.cir", kCircuit);
    launcher::Launcher().options = launcher::opt::AutoMode;
    controller().autoState = launcher::AutoRun::Start;
    ASSERT_TRUE(passUntil([&] { return windowDestroyed > 0; }));
    EXPECT_TRUE(engineRuns().empty());
    EXPECT_TRUE(fs::exists(project() / "amp.ckt"));
}

TEST_F(ServiceTest, HandshakeByteHoldsEverythingButTheCloseRequest)
{
    setProject("amp.cir", kCircuit);
    bill().setByte(B::kHandshake, 1);
    bill().setByte(B::kRequestCode, 2);
    passes(10);
    EXPECT_EQ(bill().byte(B::kRequestCode), 2);
    bill().setByte(B::kRequestCode, 6);
    pass();
    EXPECT_EQ(controller().closeRequested, 1);
}

TEST_F(ServiceTest, SimulateRequestWaitsWhileTheEngineRuns)
{
    setProject("amp.cir", kCircuit);
    bill().setByte(B::kSimulatorRunning, 1);
    bill().setByte(B::kRequestCode, 3);
    passes(12);
    EXPECT_EQ(bill().byte(B::kRequestCode), 3);
    EXPECT_EQ(controller().saveWait, 0);
    bill().setByte(B::kSimulatorRunning, 0);
    passes(3);
    EXPECT_EQ(bill().byte(B::kRequestCode), 0);
    EXPECT_GT(controller().saveWait, 0);
}

TEST_F(ServiceTest, LetterRequestsOneAtATime)
{
    setProject("amp.cir", kCircuit);
    // The viewer is present, so opening it only posts its request code.
    bill().setByte(B::kViewerPresent, 1);
    bill().setByte(B::kLetterRequestRun, 'i');
    bill().setByte(B::kLetterRequestFile, 'n');
    passes(4);
    EXPECT_EQ(bill().byte(B::kLetterRequestRun), 0);
    EXPECT_EQ(bill().byte(B::kLetterRequestFile), 'n');
    EXPECT_EQ(bill().byte(B::kRequestCode), B::kRequestViewer);
    passes(3);
    EXPECT_EQ(bill().byte(B::kLetterRequestFile), 0); // 'n' in byte 37 is dropped
}

TEST_F(ServiceTest, CloseSequenceTellsToolsInTurnAndEnds)
{
    setProject("amp.cir", kCircuit);
    startOwnEngine();
    bill().setByte(B::kSimulatorRunning, 1);
    bill().setByte(B::kSchematicPresent, 1);
    bill().setByte(B::kViewerPresent, 1);
    EXPECT_FALSE(launcher::ToggleCloseSequence(controller(), true));
    pass();
    EXPECT_EQ(bill().byte(B::kSimulatorCommand), 'q');
    EXPECT_EQ(bill().byte(B::kSchematicCommand), 0);
    bill().setByte(B::kSimulatorRunning, 0);
    pass();
    EXPECT_EQ(bill().byte(B::kSchematicCommand), 'q');
    bill().setByte(B::kSchematicPresent, 0);
    passes(3);
    EXPECT_EQ(windowDestroyed, 0); // the viewer is never told, but waited for
    bill().setByte(B::kViewerPresent, 0);
    pass();
    EXPECT_EQ(windowDestroyed, 1);
}

// With no tool left the close sequence still waits its time for a save
// answer, then ends. The test sets the sequence's mark itself, so that the
// wait runs out when the test says, not when a clock does.
TEST_F(ServiceTest, CloseRequestCodeEndsOnceNoToolIsLeft)
{
    setProject("amp.cir", kCircuit);
    bill().setByte(B::kRequestCode, 6);
    launcher::ServiceCounters& counters = controller().serviceCounters;
    ASSERT_TRUE(passUntil([&] { return counters.markSet; })) << "the close sequence did not start";
    EXPECT_EQ(controller().closeRequested, 1);
    // A wait far from its end: the sequence goes on waiting.
    counters.mark = std::chrono::steady_clock::now() + std::chrono::hours(1);
    passes(5);
    EXPECT_EQ(controller().closeRequested, 1) << "the sequence ended before its wait ran out";
    EXPECT_EQ(bill().byte(B::kRequestCode), 6);
    // A wait that has run out: the next pass ends the sequence.
    counters.mark = std::chrono::steady_clock::now() - std::chrono::milliseconds(launcher::kCloseWaitMs + 1);
    pass();
    EXPECT_EQ(controller().closeRequested, 0);
    EXPECT_EQ(bill().byte(B::kRequestCode), 0);
    EXPECT_EQ(windowDestroyed, 0);
}

TEST_F(ServiceTest, CompletionStatusOpensTheEditorOnTheErrors)
{
    setProject("amp.cir", kCircuit);
    bill().setByte(B::kEditorPresent, 1);
    bill().setByte(B::kCompletionStatus, 'e');
    passes(4);
    EXPECT_EQ(bill().byte(B::kEditorFile), 'e');
    EXPECT_EQ(bill().byte(B::kCompletionStatus), 0);
    EXPECT_EQ(bill().byte(B::kRequestCode), B::kRequestTextEditor);
    EXPECT_EQ(bill().byte(B::kEditorCommand), 'r');
}

// The same run's end with the editor's side of the mailbox serving it: the
// error file of the launcher's circuit opens as a run file, and the editor
// comes forward.
TEST_F(ServiceTest, AFailedRunsErrorFileOpensInTheRunningEditor)
{
    setProject("amp.cir", kCircuit);
    bill().setByte(B::kLauncherServing, 1); // the user's launcher holds the project
    writeProject("amp.err", "Error on line 2\n");
    texteditor::linktest::FakeEditorHost editorHost;
    texteditor::CompanionFiles companions(editorHost, {});
    texteditor::EditorMailboxLink editor(bill(), editorHost, companions);
    ASSERT_EQ(editor.OpenEditorBillboard("\"Lexmo5\"", {}), texteditor::ClaimResult::Claimed);
    editor.OnIdle();
    bill().setByte(B::kCompletionStatus, B::kStatusErrors);
    passes(4);
    ASSERT_EQ(bill().byte(B::kEditorFile), B::kFileErrors);
    editor.OnIdle();
    ASSERT_EQ(editorHost.documents.size(), 1U);
    EXPECT_EQ(editorHost.documents[0].name, (project() / "amp.err").string());
    EXPECT_EQ(editorHost.documents[0].role, texteditor::DocumentRole::RunFile);
    EXPECT_GE(editorHost.toFront, 1);
    EXPECT_TRUE(editorHost.errors.empty());
    for (std::size_t offset : {B::kEditorFile, B::kEditorCommand, B::kRequestCode})
        EXPECT_EQ(bill().byte(offset), 0) << offset;
}

// The status display's lines.
struct StatusLines : launcher::PrepProgressSink {
    std::vector<std::string> lines;
    void ShowProgress(const std::string& text) override { lines.push_back(text); }
};

// The end of a run shows once on the status display, however long the
// engine's completion status stays (the drawing's run keeps it until its
// engine goes).
TEST_F(ServiceTest, TheStatusDisplaySaysOnceThatTheRunHasEnded)
{
    setProject("amp.cir", kCircuit);
    startOwnEngine();
    StatusLines sink;
    platform::ScopedValue<launcher::PrepProgressSink*> scoped(prep().progress, &sink);
    bill().setByte(B::kSimulatorRunning, B::kSimulatorRunningBit);
    bill().setByte(B::kSchematicSimRequest, 1);
    passes(6);
    EXPECT_TRUE(sink.lines.empty());
    bill().setByte(B::kCompletionStatus, B::kStatusShowOutput);
    passes(12);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"The simulation has ended: its results are in amp.out."});
    // The next run ends with errors.
    bill().clear(B::kCompletionStatus);
    passes(3);
    bill().setByte(B::kCompletionStatus, B::kStatusErrors);
    passes(3);
    EXPECT_EQ(sink.lines.back(), "The simulation has ended with errors: see amp.out.");
    EXPECT_EQ(sink.lines.size(), 2u);
}

// The listing that a run asks to show (status 'a') or its errors ('e') go
// to a text editor; one that is neither running nor installed is named on
// the status display, and no message box holds the launcher up.
TEST_F(ServiceTest, ACompletionStatusWithoutATextEditorLeavesAStatusLine)
{
    setProject("amp.cir", kCircuit);
    writeFile(project() / "amp.ERR", "Warning: a message of the run\n");
    const std::string editor = (root_ / "pr" / "Lexmo5").string();
    for (const char status : {'a', 'e'}) {
        SCOPED_TRACE(status);
        StatusLines sink;
        platform::ScopedValue<launcher::PrepProgressSink*> scoped(prep().progress, &sink);
        bill().setByte(B::kEditorOnOutput, 1);
        bill().setByte(B::kCompletionStatus, static_cast<std::uint8_t>(status));
        passes(4);
        EXPECT_EQ(bill().byte(B::kCompletionStatus), 0);
        EXPECT_EQ(bill().byte(B::kRequestCode), 0);
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
        ASSERT_EQ(sink.lines.size(), 2u);
        EXPECT_EQ(sink.lines[1], "The text editor Lexmo5 is not installed: there is no program " + editor + ".");
        passes(3);
    }
}

// A run that ended well (status 'a') with nothing in its error file leaves
// the text editor closed: it would have nothing to show.
TEST_F(ServiceTest, AGoodRunWithoutErrorMessagesOpensNoTextEditor)
{
    setProject("amp.cir", kCircuit);
    for (const bool emptyFile : {true, false}) {
        SCOPED_TRACE(emptyFile ? "an empty error file" : "no error file");
        std::filesystem::remove(project() / "amp.ERR");
        if (emptyFile)
            writeFile(project() / "amp.ERR", "");
        StatusLines sink;
        platform::ScopedValue<launcher::PrepProgressSink*> scoped(prep().progress, &sink);
        bill().setByte(B::kEditorOnOutput, 1);
        bill().setByte(B::kCompletionStatus, 'a');
        passes(4);
        EXPECT_EQ(bill().byte(B::kEditorFile), 0);
        for (const std::string& line : sink.lines)
            EXPECT_EQ(line.find("text editor"), std::string::npos) << line;
        EXPECT_TRUE(messages.shown.empty());
        bill().clear(B::kCompletionStatus);
    }
}

TEST_F(ServiceTest, RestartStopsARunningEngineFirstEvenWhenBusy)
{
    setProject("amp.cir", kCircuit);
    startOwnEngine();
    bill().setByte(B::kSimulatorRunning, 1);
    bill().setByte(B::kSimulatorBusy, 1);
    controller().Restart();
    EXPECT_EQ(bill().byte(B::kSimulatorCommand), 'q');
    EXPECT_EQ(controller().restartPending, 1);
    EXPECT_EQ(controller().saveWait, 0);
    bill().setByte(B::kSimulatorRunning, 0);
    bill().setByte(B::kSimulatorBusy, 0);
    passes(5);
    EXPECT_EQ(controller().restartPending, 0);
    EXPECT_EQ(controller().saveWait, 6);
}

TEST_F(ServiceTest, PreprocessingErrorResetsTheRun)
{
    // A call of an unknown subcircuit fails the include pass.
    setProject("bad.cir", "bad\nX9 1 2 NOSUCH\nR1 1 0 1k\n.end\n");
    controller().saveWait = 1;
    EXPECT_EQ(controller().Simulate(), 2);
    EXPECT_TRUE(engineRuns().empty());
    EXPECT_EQ(controller().batchState, launcher::BatchState::None);
    EXPECT_FALSE(messages.shown.empty());
}

} // namespace
