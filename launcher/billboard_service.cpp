#include "launcher/billboard_service.h"

#include "launcher/engine_status.h"
#include "launcher/error_file.h"
#include "launcher/launcher_state.h"
#include "launcher/prep_files.h"
#include "launcher/prep_progress.h"
#include "launcher/run_controller.h"
#include "launcher/tool_launch.h"

#include <chrono>
#include <filesystem>

namespace launcher {

namespace {

using B = IpcBillboard;

void clearTold(ServiceCounters& k)
{
    k.toldSimulator = k.toldSchematic = k.toldEditor = k.toldViewer = false;
}

void raiseSelector(LauncherState& L)
{
    if (auto& h = L.hooks.raiseSelector)
        h();
}

// Step 5 of a pass. Returns after it in every case.
void closeSequence(CRunController& c)
{
    B& b = c.billboard();
    ServiceCounters& k = c.serviceCounters;
    bool toolLeft = true;
    // An engine that this launcher did not start is neither told to quit
    // nor waited for. The engine runs while its own bit is set (a batch cut
    // short keeps its mark beside it).
    if ((b.byte(B::kSimulatorRunning) & B::kSimulatorRunningBit) && !ForeignEngineRunning(c.launcher())) {
        if (!k.toldSimulator) {
            k.toldSimulator = true;
            k.markSet = false;
            b.setByte(B::kSimulatorCommand, B::kCommandQuit);
        }
    } else if (b.byte(B::kSchematicPresent)) {
        if (!k.toldSchematic) {
            k.toldSchematic = true;
            b.setByte(B::kSchematicCommand, B::kCommandQuit);
        }
    } else if (b.byte(B::kEditorPresent)) {
        if (!k.toldEditor) {
            k.toldEditor = true;
            k.markSet = false;
            b.setByte(B::kEditorCommand, B::kCommandQuit);
        }
    } else if (b.byte(B::kViewerPresent)) {
        if (!k.toldViewer) {
            k.toldViewer = true;
            k.markSet = false;
        }
    } else {
        toolLeft = false;
        clearTold(k);
        if (c.exitAfterClose) {
            if (auto& h = c.launcher().hooks.destroyMainWindow)
                h();
            return;
        }
    }
    auto now = std::chrono::steady_clock::now();
    if (!k.markSet) {
        k.markSet = true;
        k.mark = now;
    }
    bool timedOut = now - k.mark > std::chrono::milliseconds(kCloseWaitMs);
    if (b.byte(B::kEditorSaveDone) == 0 && b.byte(B::kSchematicSaveDone) == 0 && !timedOut)
        return;
    b.clear(B::kSchematicSaveDone);
    b.clear(B::kEditorSaveDone);
    c.closeRequested = 0;
    clearTold(k);
    k.markSet = false;
    // A request to close the applications is done once none is left; it does
    // not start the sequence again on every later pass.
    if (!toolLeft && b.byte(B::kRequestCode) == B::kRequestCloseAll)
        b.clear(B::kRequestCode);
}

void serveRequestCode(CRunController& c)
{
    B& b = c.billboard();
    LauncherState& L = c.launcher();
    switch (b.byte(B::kRequestCode)) {
    case B::kRequestRaiseLauncher:
        if (L.notForAutomation) {
            b.clear(B::kRequestCode);
            raiseSelector(c.launcher());
        }
        break;
    case B::kRequestTextEditor:
        if (!b.byte(B::kEditorPresent)) {
            b.clear(B::kRequestCode);
            OpenTextEditor(c);
        }
        break;
    case B::kRequestSimulate:
        if (!(b.byte(B::kSimulatorRunning) & B::kSimulatorRunningBit)) {
            if (b.byte(B::kEditorPresent) && b.byte(B::kEditorDocState) == B::kEditorAsksRun)
                b.clear(B::kEditorDocState);
            if (b.byte(B::kSchematicPresent) && b.byte(B::kSchematicDocState) == B::kSchematicAsksRun)
                b.clear(B::kSchematicDocState);
            b.clear(B::kRequestCode);
            c.saveWait = 0;
            c.Simulate();
        } else {
            bool served = false;
            if (b.byte(B::kSchematicPresent) && b.byte(B::kSchematicDocState) == B::kSchematicAsksRun) {
                b.clear(B::kSchematicDocState);
                b.clear(B::kRequestCode);
                served = true;
            }
            if (b.byte(B::kEditorPresent) && b.byte(B::kEditorDocState) == B::kEditorAsksRun) {
                b.clear(B::kEditorDocState);
                b.clear(B::kRequestCode);
                served = true;
            }
            if (served) {
                raiseSelector(c.launcher());
                c.Restart();
            }
        }
        break;
    case B::kRequestViewer:
        if (!b.byte(B::kViewerPresent)) {
            b.clear(B::kRequestCode);
            OpenViewer(c);
        }
        break;
    case B::kRequestSchematic:
        if (!b.byte(B::kSchematicPresent)) {
            b.clear(B::kRequestCode);
            OpenSchematic(c);
        }
        break;
    default: break;
    }
}

} // namespace

void ClearLetterRequest(CRunController& c, std::uint8_t letter)
{
    B& b = c.billboard();
    if (b.byte(B::kLetterRequestRun) == letter)
        b.clear(B::kLetterRequestRun);
    if (b.byte(B::kLetterRequestFile) == letter)
        b.clear(B::kLetterRequestFile);
}

bool ToggleCloseSequence(CRunController& c, bool exitWhenDone)
{
    if (auto& release = c.launcher().hooks.releaseViewerAdvise)
        release();
    c.exitAfterClose = exitWhenDone ? 1 : 0;
    if (c.closeRequested) {
        c.closeRequested = 0;
        return true;
    }
    c.closeRequested = 1;
    return false;
}

namespace {

// Step 2: a restart waits five passes for the engine to end.
bool serveRestartWait(CRunController& c)
{
    if (!c.restartPending || (c.billboard().byte(B::kSimulatorRunning) & B::kSimulatorRunningBit))
        return false;
    ServiceCounters& k = c.serviceCounters;
    int before = k.restartCountdown--;
    if (before != 1)
        return true;
    k.restartCountdown = 5;
    c.restartPending = 0;
    c.saveWait = 0;
    c.Simulate();
    return true;
}

// Step 3: the states of an automatic run.
void stepAutomaticRun(CRunController& c)
{
    B& b = c.billboard();
    switch (c.autoState) {
    case AutoRun::Start:
        c.launcher().engineProcess = platform::Process{}; // only an engine of this run counts below
        c.Restart();
        c.autoState = AutoRun::AwaitEngine;
        break;
    case AutoRun::AwaitEngine:
        if (b.byte(B::kSimulatorRunning) || b.byte(B::kSimulatorBusy) || c.EngineCameAndWent())
            c.autoState = AutoRun::AwaitEnd;
        break;
    case AutoRun::AwaitEnd:
        if (c.AutomaticRunOver())
            c.autoState = AutoRun::Over;
        break;
    case AutoRun::Over:
        c.autoState = AutoRun::Off;
        ExitLauncher(c.launcher());
        break;
    default: break;
    }
}

// Steps 8 and 9: a running batch takes its next step; true when it did.
bool serveBatches(CRunController& c)
{
    B& b = c.billboard();
    if (c.batchState != BatchState::None) {
        b.clear(B::kLetterRequestRun);
        b.clear(B::kLetterRequestFile);
    }
    if (c.batchState == BatchState::MonteCarlo) {
        c.MonteCarloStep();
        return true;
    }
    if (c.batchState == BatchState::Optimizer) {
        c.OptimizerStep();
        return true;
    }
    return false;
}

// The viewer that a Monte Carlo batch opens once the engine serving its
// results has come up (or has gone without coming up).
void serveViewerAfterResults(CRunController& c)
{
    if (!c.viewerAfterResults)
        return;
    const bool serving = c.billboard().byte(B::kSimulatorRunning) & B::kSimulatorRunningBit;
    if (!serving && c.launcher().engineProcess.running())
        return;
    const std::string output = std::move(*c.viewerAfterResults);
    c.viewerAfterResults.reset();
    OpenViewer(c, output);
}

// Step 10: a tool wait ends when the tool has gone.
void serveToolWait(CRunController& c)
{
    B& b = c.billboard();
    serveViewerAfterResults(c);
    if (c.toolWait == ToolWait::Simulator && !b.byte(B::kSimulatorRunning))
        c.toolWait = ToolWait::None;
    else if (c.toolWait == ToolWait::Schematic && !b.byte(B::kSchematicPresent)) {
        c.toolWait = ToolWait::None;
        b.clear(B::kLetterRequestFile);
    } else if (c.toolWait == ToolWait::TextEditor && !b.byte(B::kEditorPresent)) {
        c.toolWait = ToolWait::None;
        b.clear(B::kLetterRequestRun);
    }
}

// Step 11: byte 13 asks for a tool.
void serveToolLetter(CRunController& c)
{
    B& b = c.billboard();
    if (std::uint8_t l = b.byte(B::kLetterRequestTool)) {
        b.clear(B::kLetterRequestTool);
        if (l == 'e')
            OpenTextEditor(c);
        else if (l == 'i')
            OpenViewer(c);
        else if (l == 'n')
            OpenSchematic(c);
    }
}

// Step 12: bytes 11 and 37 ask for a run or a file.
void serveRunOrFileLetter(CRunController& c)
{
    B& b = c.billboard();
    if (std::uint8_t l = b.byte(B::kLetterRequestRun)) {
        c.toolWait = ToolWait::TextEditor;
        b.clear(B::kLetterRequestRun);
        if (l == 'i')
            OpenViewer(c);
        else if (l == 'n')
            OpenSchematic(c);
        else if (l == 's') {
            c.saveWait = 0;
            c.Simulate();
        }
    } else if (std::uint8_t f = b.byte(B::kLetterRequestFile)) {
        c.toolWait = ToolWait::Schematic;
        b.clear(B::kLetterRequestFile);
        if (f == 'i')
            OpenViewer(c);
        else if (f == 'o' || f == 'x') {
            b.setByte(B::kEditorFile, f);
            OpenTextEditor(c);
        } else if (f == 'r' || f == 't')
            OpenTextEditor(c);
        else if (f == 's') {
            c.saveWait = 0;
            c.Simulate();
        }
    }
}

// The status display says once that a run has ended, when the engine's
// completion status appears.
void tellRunEnd(CRunController& c)
{
    const std::uint8_t status = c.billboard().byte(B::kCompletionStatus);
    bool& told = c.serviceCounters.toldRunEnd;
    if (status != 0 && !told)
        ReportPrepProgress(c.prep(), RunEndedText(status, ReplaceFileExtension(c.netlistName, ".out")));
    told = status != 0;
}

// Step 13: the engine's completion status opens the listing when it asks.
// Whether the run left messages in its error file (the circuit's ".ERR"):
// a run that ended well shows it in the text editor only then, since an
// editor opened on a file that is not there has nothing to show but a
// complaint.
bool errorFileHasText(CRunController& c)
{
    if (c.netlistName.empty())
        return false;
    std::error_code ec;
    const std::string path = PrepNativePath(c.prep(), ReplaceFileExtension(c.netlistName, ".ERR"));
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
}

void serveCompletionStatus(CRunController& c)
{
    B& b = c.billboard();
    tellRunEnd(c);
    if (b.byte(B::kSimulatorRunning)) {
        if (!b.byte(B::kSchematicSimRequest) && b.byte(B::kCompletionStatus))
            b.clear(B::kCompletionStatus);
    } else if (!(c.launcher().options & opt::AutoMode)) {
        // An automatic run names its listing in its closing line instead.
        std::uint8_t s = b.byte(B::kCompletionStatus);
        if ((!b.byte(B::kNoEditorOnErrors) && s == 'e') ||
            (b.byte(B::kEditorOnOutput) && s == 'a' && errorFileHasText(c))) {
            b.setByte(B::kEditorFile, B::kFileErrors);
            b.clear(B::kEditorCommand);
            b.clear(B::kCompletionStatus);
            OpenTextEditorOnStatus(c);
        }
    }
}

} // namespace

void ServeBillboardRequests(CRunController* controller)
{
    if (!controller)
        return;
    CRunController& c = *controller;
    B& b = c.billboard();

    // The engine's session lives as long as the engine: once the engine has
    // gone, the pointer it handed over is released.
    if (!(b.byte(B::kSimulatorRunning) & B::kSimulatorRunningBit))
        if (auto& release = c.launcher().hooks.releaseEngineAdvise)
            release();

    // 1. Close request and hold.
    if (b.byte(B::kRequestCode) == B::kRequestCloseAll)
        c.closeRequested = 1;
    else if (b.byte(B::kHandshake) != 0)
        return;
    if (serveRestartWait(c))
        return;
    stepAutomaticRun(c);

    // 4. Save wait.
    if (c.saveWait != 0) {
        int before = c.saveWait--;
        if (before == 2)
            c.Simulate();
        return;
    }

    // 5. Close sequence.
    if (c.closeRequested) {
        closeSequence(c);
        return;
    }

    // 6. Pass error.
    if (PassErrorCode(c.prep()) != 0) {
        ResetErrorFile(c.prep());
        c.ResetRun();
    }

    // 7. Every third pass.
    ServiceCounters& k = c.serviceCounters;
    if (k.serveCountdown != 0) {
        --k.serveCountdown;
        return;
    }
    k.serveCountdown = 2;

    if (serveBatches(c))
        return;
    serveToolWait(c);
    serveToolLetter(c);
    serveRunOrFileLetter(c);
    serveCompletionStatus(c);
    // 14. Request code.
    serveRequestCode(c);
}

} // namespace launcher
