#include "launcher/run_controller.h"

#include "engine/engine_options.h"
#include "launcher/billboard_service.h"
#include "launcher/engine_interface.h"
#include "launcher/error_file.h"
#include "launcher/launcher_state.h"
#include "launcher/launcher_utils.h"
#include "launcher/montecarlo_pass.h"
#include "launcher/montecarlo_results.h"
#include "launcher/optimizer_pass.h"
#include "launcher/prep_files.h"
#include "launcher/sweep_steps.h"
#include "launcher/tool_launch.h"
#include "platform/crt_rand.h"
#include "platform/message_service.h"
#include "platform/shared_memory.h"
#include "platform/text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace launcher {

namespace {

// Whether an engine run by hand holds the mailbox's engine bytes: it holds
// the mailbox's engine lock for its run (engine/README.md, "Runs side by
// side"), and a launcher's reset leaves its command and status bytes alone.
bool EngineRunByHandHolds(const IpcBillboard& mailbox, const std::string& mailboxName)
{
    platform::SharedMemory lock;
    return EngineRunning(mailbox) && lock.open(mailboxName + ".engine", 1).ok() && !lock.created();
}

using B = IpcBillboard;

std::string upToFirstDot(const std::string& name)
{
    std::size_t sep = name.find_last_of("\\/");
    std::size_t dot = name.find('.', sep == std::string::npos ? 0 : sep + 1);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The "name = value" lines of an engine listing, as one block of the batch
// listing (empty when the listing holds none).
std::string measurementBlock(const PrepRun& run, const std::string& listing)
{
    const std::optional<std::string> text = ReadPrepFile(run, listing);
    if (!text)
        return {};
    std::string block;
    std::string_view rest(*text);
    while (!rest.empty()) {
        const std::size_t e = rest.find('\n');
        std::string_view line = rest.substr(0, e);
        rest.remove_prefix(e == std::string_view::npos ? rest.size() : e + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        if (line.find(" = ") != std::string_view::npos)
            block.append(line).push_back('\n');
    }
    return block;
}

void appendToListing(const PrepRun& run, const std::string& listing, const std::string& block)
{
    PrepFile f = OpenPrepFile(run, listing, "ab");
    std::string text = block + "\n";
    if (!f || std::fwrite(text.data(), 1, text.size(), f.get()) != text.size())
        ShowLauncherError("Can't open " + listing + " to write");
}

void removeFile(const PrepRun& run, const std::string& stored)
{
    std::remove(PrepNativePath(run, stored).c_str());
}

// Counts the error boxes shown while it lives, passing every box on: a pass
// that reports an error (a file it cannot open) and goes on has still found
// an error, which ends an automatic run.
class ErrorBoxCount : public platform::MessageService {
public:
    ErrorBoxCount() : inner_(platform::messages()) { platform::setMessageService(this); }
    ~ErrorBoxCount() override { platform::setMessageService(&inner_); }
    ErrorBoxCount(const ErrorBoxCount&) = delete;
    ErrorBoxCount& operator=(const ErrorBoxCount&) = delete;

    int show(const std::string& text, const std::string& caption, std::uint32_t style) override
    {
        constexpr std::uint32_t kIconBits = 0xF0;
        if ((style & kIconBits) == platform::mb::IconError)
            ++count;
        return inner_.show(text, caption, style);
    }
    int custom(const platform::CustomBox& box) override { return inner_.custom(box); }
    void beep(std::uint32_t kind) override { inner_.beep(kind); }
    void tone(unsigned frequencyHz, unsigned milliseconds) override { inner_.tone(frequencyHz, milliseconds); }

    int count = 0;

private:
    platform::MessageService& inner_;
};

// A batch's marks go with the batch: its bit on the launcher's byte, and
// its mark on the engine's byte (an engine clears only its own bit there,
// and a mark left over reads as an engine that runs, which the close
// sequence of a Quit would wait for).
void clearBatchMarks(B& b)
{
    b.clearBits(B::kLauncherPresent, B::kLauncherBatchBit);
    b.clearBits(B::kSimulatorRunning, B::kSimulatorBatchStart & ~B::kSimulatorRunningBit);
}

} // namespace

CRunController::CRunController(LauncherState& launcher)
    : launcher_(launcher), bill_(&launcher.billboard), prep_(launcher.prep), optionRecord_(launcher.runOptions)
{
    LoadRunOptions();
}

void CRunController::LoadRunOptions()
{
    FillRunOptionsIfNeeded(optionRecord_);
    SetWorkingFolder(launcher_, PrepFolder::Project);
    options = optionRecord_;
    closeOthers = options.closeOpenedApps ? OtherTools::Close : OtherTools::KeepOpen;
    simPause = options.simPause != 0;
}

bool CRunController::errorFileFailed()
{
    return ReadErrorFile(prep_) == '1';
}

void CRunController::armAbort()
{
    ArmBatchAbort(prep_, [this] {
        batchAborted = true;
        ResetRun();
    });
}

bool CRunController::RequestSaveBeforeSimulation()
{
    B& b = *bill_;
    if (b.byte(B::kSchematicPresent) && b.byte(B::kSchematicDocState)) {
        // The hold bit goes up before the command: the drawing clears it
        // when it answers, which may come at once.
        b.setBits(B::kHandshake, B::kHandshakeSchematicSave);
        b.setByte(B::kSchematicCommand, B::kCommandSaveBeforeRun);
        if (b.byte(B::kSchematicSaveDone)) {
            b.clear(B::kSchematicSaveDone);
            return false;
        }
    }
    std::uint8_t doc = b.byte(B::kEditorDocState);
    if (b.byte(B::kEditorPresent) && doc != B::kEditorNoDocument && doc != B::kEditorWithoutLauncher) {
        if (b.byte(B::kEditorGeneration) >= 2) {
            b.setByte(B::kHandshake, B::kHandshakeEditor);
            b.setByte(B::kEditorCommand, B::kCommandSaveAndClose);
            if (b.byte(B::kEditorSaveDone))
                return false;
        } else {
            b.setByte(B::kEditorCommand, B::kCommandQuit);
            if (b.byte(B::kEditorPresent))
                return false;
        }
    }
    if (b.byte(B::kEditorPresent) && b.byte(B::kEditorDocState) == B::kEditorWithoutLauncher)
        b.setByte(B::kEditorDocState, B::kEditorDocumentOpen);
    return true;
}

int CRunController::Simulate()
{
    B& b = *bill_;
    if (closeOthers == OtherTools::Close) {
        QuitOtherTools(*this, ToolKind::Simulator);
    } else if (saveWait == 0 && !RequestSaveBeforeSimulation()) {
        toolWait = ToolWait::None;
        ClearLetterRequest(*this, 's');
        return 0;
    }
    if (saveWait == 0) {
        saveWait = 6;
        return 0;
    }
    if (saveWait != 1)
        return 0;
    saveWait = 0;
    if (b.byte(B::kSchematicSaveDone) || b.byte(B::kEditorSaveDone)) {
        b.clear(B::kSchematicSaveDone);
        b.clear(B::kEditorSaveDone);
        return 0;
    }
    if (batchState == BatchState::None && refuseBesideForeignEngine())
        return 2;
    SetWorkingFolder(launcher_, PrepFolder::Project);
    if ((options.monte || options.nomMonte) && batchState == BatchState::None) {
        platform::crtSrand(12345);
        platform::crtRand();
        toolWait = ToolWait::None;
        mcLots = std::clamp(options.lots, 0, kMaxMonteCarloCount);
        mcCases = std::clamp(options.cases, 0, kMaxMonteCarloCount);
        mcLot = mcCase = 1;
        mcLastRun.clear();
        casesApart = false;
        mcPhase = BatchPhase::NextRun;
        batchState = BatchState::MonteCarlo;
        b.setBits(B::kLauncherPresent, B::kLauncherBatchBit);
        b.setByte(B::kSimulatorCommand, B::kSimulatorRun);
        if (options.monte)
            removeFile(prep_, FirstResultPath(netlistName));
        prepareMonteCarlo(options.nomMonte != 0);
        return 0;
    }
    if ((options.opt || options.firstOpt) && batchState == BatchState::None) {
        ResetErrorFile(prep_);
        toolWait = ToolWait::None;
        batchState = BatchState::Optimizer;
        b.setBits(B::kLauncherPresent, B::kLauncherBatchBit);
        b.setByte(B::kSimulatorCommand, B::kSimulatorRun);
        batchAborted = false;
        armAbort();
        if (options.opt)
            removeFile(prep_, OptReportName(netlistName));
        optRuns = 0;
        optRemote = launcher_.remoteSpice != 0;
        optPhase = BatchPhase::NextRun;
        prepareOptimizer(options.firstOpt != 0);
        return 0;
    }
    std::string prepared;
    if (RunPreprocessing(false, prepared) != 0 || drawSeriesPass(prepared) != 0) {
        ResetRun();
        return 2;
    }
    if (autoState != AutoRun::Off && !(launcher_.options & opt::RunSpice)) {
        AutomaticRunEnd prepared_only;
        prepared_only.note =
            "prepared " + PrepNativePath(prep_, prepared) + " without simulating it; -runspice also runs it";
        EndAutomaticRun(launcher_, prepared_only);
        autoState = AutoRun::Over;
        toolWait = ToolWait::Simulator;
        return 0;
    }
    startEngine(prepared, !simPause);
    toolWait = ToolWait::Simulator;
    return 0;
}

bool CRunController::refuseBesideForeignEngine()
{
    if (!ForeignEngineRunning(launcher_))
        return false;
    ShowLauncherError("Another simulation is running in this mailbox, which this Marriks did not start.\n"
                      "It is left to finish; simulate again when it has ended.");
    // An automatic run ends, failed.
    if (autoState != AutoRun::Off) {
        EndFailedAutomaticRun(launcher_, exitcode::Refused, "another simulation runs in its mailbox");
        autoState = AutoRun::Over;
    }
    // That engine is neither paused nor run on, and keeps its status.
    ResetRun(EngineBytes::LeftAlone);
    return true;
}

ListingStamp StampListing(const std::string& nativePath)
{
    ListingStamp stamp;
    stamp.path = nativePath;
    std::error_code missing;
    stamp.exists = std::filesystem::is_regular_file(nativePath, missing);
    if (stamp.exists) {
        stamp.written = std::filesystem::last_write_time(nativePath, missing);
        stamp.size = std::filesystem::file_size(nativePath, missing);
    }
    return stamp;
}

bool ListingUnchanged(const ListingStamp& stamp)
{
    if (stamp.path.empty())
        return false;
    const ListingStamp now = StampListing(stamp.path);
    return now.exists == stamp.exists && now.written == stamp.written && now.size == stamp.size;
}

void CRunController::startEngine(const std::string& netlist, bool runOn, EngineRoad road)
{
    listingBeforeRun = StampListing(PrepNativePath(prep_, ReplaceFileExtension(netlist, ".out")));
    StartSimulator(*this, netlist, runOn ? std::vector<std::string>{kEngineRunOnOption} : std::vector<std::string>{},
                   road);
    LauncherState& L = launcher_;
    if (autoState == AutoRun::Off || L.remoteSpice != 0 || L.engineProcess.started())
        return;
    // The start failed (its message is out): nothing will end the run but this.
    EndFailedAutomaticRun(launcher_, exitcode::EngineFailed, "the simulator engine could not be started");
    ResetRun();
}

bool CRunController::EngineCameAndWent()
{
    LauncherState& L = launcher_;
    return L.engineProcess.started() && !L.engineProcess.running();
}

bool CRunController::AutomaticRunOver()
{
    LauncherState& L = launcher_;
    if (BatchRunning())
        return false;
    if (L.engineProcess.started() ? L.engineProcess.running() : EngineRunning(*bill_) || EngineBusy(*bill_))
        return false;
    recordEngineEnd();
    return true;
}

void CRunController::recordEngineEnd()
{
    LauncherState& L = launcher_;
    B& b = *bill_;
    AutomaticRunEnd end;
    end.listing = PrepNativePath(prep_, ReplaceFileExtension(preparedNetlist, ".out"));
    platform::Process& engine = L.engineProcess;
    // The engine ends with 0 after a good run and 1 after a run with errors;
    // its status byte may have been cleared by the service pass before then.
    constexpr int kEngineRunWithErrors = 1;
    const bool finished =
        !engine.started() || (engine.exitedNormally() && (EngineCompletion(b) != 0 || engine.exitCode() == 0 ||
                                                          engine.exitCode() == kEngineRunWithErrors));
    // Message texts are stored text: the native path goes back to that form.
    const std::string netlist = platform::utf8ToCp1252(PrepNativePath(prep_, preparedNetlist));
    std::string failure; // what failed, for the error box
    if (!finished) {
        // An engine that died keeps its running bytes; nobody else clears them.
        b.clearBits(B::kSimulatorRunning, B::kSimulatorBatchStart);
        b.clear(B::kSimulatorBusy);
        end.exitStatus = exitcode::EngineFailed;
        end.note = engine.exitedNormally() ? "the simulator engine ended with status " +
                                                 std::to_string(engine.exitCode()) + " before it finished"
                                           : "the simulator engine was ended by signal " +
                                                 std::to_string(engine.terminatingSignal()) + " before it finished";
        failure = "The simulator engine Tessaly4 ended before it finished the run of " + netlist + " (" +
                  (engine.exitedNormally() ? "exit status " + std::to_string(engine.exitCode())
                                           : "signal " + std::to_string(engine.terminatingSignal())) +
                  ").";
    }
    std::error_code missing;
    if (!std::filesystem::is_regular_file(end.listing, missing)) {
        end.listing.clear();
    } else if (end.listing == listingBeforeRun.path && ListingUnchanged(listingBeforeRun)) {
        // The engine wrote none (a full disk): the one there is an earlier
        // run's, left as it was and never named as this run's.
        end.earlierListing = end.listing;
        end.listing.clear();
    }
    if (!end.listing.empty())
        end.errorLines = ListingErrorLines(end.listing);
    end.errors = static_cast<int>(end.errorLines.size());
    const bool reportedErrors = EngineCompletion(b) == B::kStatusErrors || (engine.started() && engine.exitCode() > 0);
    if (finished && reportedErrors) {
        end.exitStatus = exitcode::RunErrors;
        failure = "The simulation of " + netlist + " ended with errors.";
    }
    // The box says what failed, and the listing's first error says why.
    if (!failure.empty())
        ShowLauncherError(EngineFailureText(failure, end.listing, end.errorLines));
    if (end.exitStatus != exitcode::Finished && end.errors == 0)
        end.errors = 1;
    EndAutomaticRun(launcher_, end);
}

bool CRunController::NextPassProceeds()
{
    const B& b = *bill_;
    LauncherState& L = launcher_;
    // A case that the batch's engine has answered waits for nothing but the
    // batch's next step, whoever else is present.
    if (batchState == BatchState::MonteCarlo && batchEngine.feeds(L.engineProcess.pid()) && !batchEngine.caseRuns())
        return true;
    if (b.byte(B::kEditorPresent) || b.byte(B::kSchematicPresent) || b.byte(B::kViewerPresent) ||
        b.byte(B::kHandshake) || EngineRunning(b) || EngineBusy(b))
        return false;
    if (ownEngineRuns())
        return false;
    return autoState != AutoRun::Off || saveWait != 0 || restartPending != 0 || closeRequested != 0 || BatchRunning();
}

void CRunController::Restart()
{
    B& b = *bill_;
    b.clear(B::kHandshake);
    // A running engine of this launcher is stopped first, busy or not, so
    // that two runs never share the mailbox's engine bytes; one that this
    // launcher did not start is left to finish (Simulate refuses to run
    // beside it).
    if (EngineRunning(b) && !ForeignEngineRunning(launcher_)) {
        b.setByte(B::kSimulatorCommand, B::kCommandQuit);
        restartPending = 1;
    } else {
        saveWait = 0;
        Simulate();
    }
}

int CRunController::RunPreprocessing(bool skipParam, std::string& prepared)
{
    LauncherState& L = launcher_;
    ResetErrorFile(prep_);
    ClearPassErrors(prep_);
    if (L.hooks.raiseSelector)
        L.hooks.raiseSelector();
    if (L.hooks.waitCursor)
        L.hooks.waitCursor(true);
    const std::string& n = netlistName;
    std::string base = ReplaceFileExtension(n, "");
    int failed = 0;
    ErrorBoxCount errorBoxes;
    auto pass = [&](ToolKind k, const char* from, const char* to) {
        if (failed)
            return;
        int r = StartTool(*this, k, n, from, to);
        if (r != 0 || PassErrorCode(prep_) != 0 || errorFileFailed())
            failed = 1;
    };
    if (options.include && options.param) {
        pass(ToolKind::Include, ".cir", ".tmp");
        if (!skipParam) {
            pass(ToolKind::Param, ".tmp", ".ckt");
            prepared = base + ".ckt";
        } else {
            prepared = base + ".tmp";
        }
    } else if (options.param) {
        if (!skipParam) {
            pass(ToolKind::Param, ".cir", ".ckt");
            prepared = base + ".ckt";
        } else {
            prepared = base + ".cir";
        }
    } else if (options.include) {
        pass(ToolKind::Include, ".cir", ".ckt");
        prepared = base + ".ckt";
    } else {
        prepared = n;
    }
    if (L.hooks.waitCursor)
        L.hooks.waitCursor(false);
    // An automatic run has nobody to decide whether a netlist with errors
    // should run all the same: it ends.
    const bool errorsShown = autoState != AutoRun::Off && errorBoxes.count > 0;
    if (failed || errorFileFailed() || errorsShown) {
        if (autoState != AutoRun::Off) {
            EndFailedAutomaticRun(launcher_, exitcode::PreparationFailed, "the preprocessor stopped it",
                                  errorBoxes.count);
        }
        ResetRun();
        return 1;
    }
    preparedNetlist = prepared;
    return 0;
}

int CRunController::drawSeriesPass(std::string& prepared)
{
    const std::string drawn = ReplaceFileExtension(netlistName, "") + ".ckt";
    const int written = mcSeries.WritePass(prep_, prepared, drawn);
    if (written == 0) {
        prepared = drawn;
        preparedNetlist = drawn;
    }
    if (written != 1)
        return 0;
    if (autoState != AutoRun::Off) {
        EndFailedAutomaticRun(launcher_, exitcode::PreparationFailed, "the Monte Carlo pass stopped it");
        autoState = AutoRun::Over;
    }
    return 1;
}

void CRunController::prepareMonteCarlo(bool nominal)
{
    std::string prepared;
    if (RunPreprocessing(options.paramAfterMonte != 0, prepared) != 0)
        return;
    preparedNetlist = prepared;
    if (mcCaseFiles.Begin(prep_, nominal, prepared) != 0)
        ResetRun();
}

void CRunController::prepareOptimizer(bool firstOnly)
{
    std::string prepared;
    if (RunPreprocessing(options.paramAfterOpt != 0, prepared) != 0)
        return;
    preparedNetlist = prepared;
    optFinished = 0;
    optimizer = OptimizerState{};
    if (firstOnly) {
        if (RunOptimizerPass(prep_, optimizer, prepared) == 0)
            WriteStepNetlist(prep_, optimizer, prepared);
    } else if (OptimizerStart(prep_, optimizer, prepared) == 0 && !optRemote && IsSweep(optimizer)) {
        RemoveSweepSteps(prep_, prepared);
    }
}

void CRunController::keepSweepStep()
{
    // The farm's cases hold a remote sweep's steps; a search keeps none.
    if (optRemote || options.firstOpt || !IsSweep(optimizer))
        return;
    std::string error;
    if (!KeepSweepStep(prep_, preparedNetlist, optRuns, !ListingUnchanged(listingBeforeRun), error))
        ShowLauncherError(error);
}

// Step 1 of both batch steps: true while the engine runs or a tool is waited
// for. An engine that this launcher started and that has ended without
// clearing its running byte is taken as stopped; one that still runs is
// waited for whatever its byte says (a batch's engine serves no session,
// and a drawing that connects clears the running byte of an engine it
// does not find on the session bus).
bool CRunController::ownEngineRuns()
{
    platform::Process& engine = launcher_.engineProcess;
    if (!engine.started())
        return false;
    if (!batchEngine.feeds(engine.pid()))
        return engine.running();
    return batchEngine.caseRuns();
}

bool CRunController::waitForEngine()
{
    B& b = *bill_;
    LauncherState& L = launcher_;
    if (batchEngine.startedOn(L.engineProcess.pid())) {
        // A case whose netlist needs an engine of its own runs in one, and
        // so do the batch's other cases, which share the netlist; so does
        // every case when the engine took no feed (it ended without
        // answering its first case).
        const FedCase fed = batchEngine.poll();
        if (fed == FedCase::Apart || (fed == FedCase::EngineGone && batchEngine.casesAnswered() == 0)) {
            batchEngine.close();
            casesApart = true;
            // The marks the case was started with belong to no engine now.
            b.clearBits(B::kSimulatorRunning, B::kSimulatorBatchStart);
            startEngine(mcLastRun, false);
        }
    }
    const bool engineRuns = ownEngineRuns();
    if (EngineRunning(b) && L.engineProcess.started() && !engineRuns)
        b.clearBits(B::kSimulatorRunning, B::kSimulatorBatchStart);
    if (EngineRunning(b) || engineRuns) {
        toolWait = ToolWait::Simulator;
        return true;
    }
    if (toolWait == ToolWait::Simulator)
        toolWait = ToolWait::None;
    return toolWait != ToolWait::None;
}

// The command byte an ended run or batch leaves for the next run: pause or
// run, as the user set it. An engine run by hand that holds the mailbox's
// engine bytes keeps its own: a pause written now would stop it for good.
void CRunController::LeaveNextRunCommand(IpcBillboard& b) const
{
    if (!EngineRunByHandHolds(b, launcher_.billboardName))
        b.setByte(B::kSimulatorCommand, simPause ? B::kSimulatorPause : B::kSimulatorRun);
}

void CRunController::endMonteCarlo(bool collect, bool clearStatus)
{
    B& b = *bill_;
    batchState = BatchState::None;
    // The batch's engine ends once it has no further case (it makes none
    // that waits behind: nobody follows that one now).
    DropCaseBehind();
    batchEngine.close();
    clearBatchMarks(b);
    LeaveNextRunCommand(b);
    mcPhase = BatchPhase::NextRun;
    toolWait = ToolWait::None;
    if (clearStatus)
        b.clear(B::kCompletionStatus);
    if (collect)
        CollectMonteCarloResults(prep_, "Monte Carlo", FirstResultPath(netlistName), preparedNetlist,
                                 options.monte != 0);
}

bool CRunController::serveMonteCarloResults()
{
    // An automatic run ends with its batch; nobody would look at the results.
    if (autoState != AutoRun::Off || !options.monte || mcLastRun.empty() || mcLots < 1 || mcCases < 1)
        return false;
    StartSimulator(*this, mcLastRun, {"-montecarlo=" + std::to_string(mcLots) + "," + std::to_string(mcCases)});
    return launcher_.engineProcess.running();
}

void CRunController::MonteCarloStep()
{
    if (waitForEngine())
        return;
    if (mcPhase == BatchPhase::Running) {
        finishMonteCarloCase();
        return;
    }
    if (mcPhase == BatchPhase::NextRun) {
        startMonteCarloCase();
        return;
    }
    platform::messages().tone(400, 200);
    endMonteCarlo(false, true);
}

bool CRunController::writeMonteCarloCase(std::string& netlist, std::string& run)
{
    if (mcCaseFiles.WriteCase(prep_, mcLot, mcCase) != 0)
        return false;
    netlist = mcCaseFiles.CaseName(mcLot, mcCase);
    run = netlist;
    if (options.paramAfterMonte && options.param) {
        StartTool(*this, ToolKind::Param, netlist, options.include ? ".tmp" : ".cir", ".ckt");
        run = ReplaceFileExtension(netlist, ".ckt");
    }
    return true;
}

void CRunController::startMonteCarloCase()
{
    B& b = *bill_;
    if (!mcBehind && mcLot > mcLots) {
        endMonteCarlo(true, true);
        return;
    }
    // Each case's netlist is written as the case starts (or as the case
    // before it starts, when it is handed behind that one), so that a batch
    // stopped between cases leaves only the cases it ran.
    std::string caseNetlist;
    std::string run;
    const bool wasBehind = mcBehind.has_value();
    if (wasBehind) {
        const bool written = mcBehind->written;
        caseNetlist = std::move(mcBehind->netlist);
        run = std::move(mcBehind->run);
        mcBehind.reset();
        if (!written) {
            ResetRun();
            return;
        }
    } else if (!writeMonteCarloCase(caseNetlist, run)) {
        ResetRun();
        return;
    }
    mcPhase = BatchPhase::Running;
    caseOutputName = upToFirstDot(caseNetlist) + ".out";
    std::string circuit = upToFirstDot(preparedNetlist);
    monteOutputName = circuit + "\\" + circuit + ".out";
    mcLastRun = run;
    if (batchState == BatchState::MonteCarlo) {
        // The case handed behind the last one runs (or has run) in the
        // batch's engine; the mailbox is marked as for a case handed now.
        if (wasBehind && batchEngine.takeBehind())
            b.setBits(B::kSimulatorRunning, B::kSimulatorBatchStart);
        else
            startEngine(run, false, casesApart ? EngineRoad::OwnProcess : EngineRoad::BatchEngine);
    }
    // A case written behind the last one counted itself then.
    if (!wasBehind)
        nextCaseNumber();
    if (batchState == BatchState::None) {
        LeaveNextRunCommand(b);
        mcPhase = BatchPhase::NextRun;
        return;
    }
    handNextCaseBehind();
}

void CRunController::handNextCaseBehind()
{
    // The engine skips the case behind one with errors, which a batch that
    // does not pause ends with (see engine_options.h). A nominal run has
    // one case.
    LauncherState& L = launcher_;
    // The case followed may have been answered already: the engine goes on
    // to the case behind while this launcher takes the answer up.
    const FedCase followed = batchEngine.poll();
    if (batchState != BatchState::MonteCarlo || options.nomMonte || casesApart || mcBehind || mcLot > mcLots ||
        !batchEngine.feeds(L.engineProcess.pid()) || (followed != FedCase::Running && followed != FedCase::Answered))
        return;
    CaseBehind next;
    // A case that cannot be written ends the batch when its turn comes, as
    // it would have then; one the engine does not take is handed (or
    // started) then.
    next.written = writeMonteCarloCase(next.netlist, next.run);
    if (next.written)
        HandCaseBehind(*this, next.run);
    mcBehind = std::move(next);
    nextCaseNumber();
}

void CRunController::nextCaseNumber()
{
    if (mcCase >= mcCases) {
        mcCase = 1;
        ++mcLot;
    } else {
        ++mcCase;
    }
}

void CRunController::DropCaseBehind()
{
    // A case the engine may have begun keeps its netlist, as a case that
    // runs when its batch stops does.
    const bool mayBeMade = batchEngine.stopHanding();
    if (mcBehind && mcBehind->written && !mayBeMade) {
        if (mcBehind->run != mcBehind->netlist)
            removeFile(prep_, mcBehind->run);
        removeFile(prep_, mcBehind->netlist);
    }
    mcBehind.reset();
}

void CRunController::finishMonteCarloCase()
{
    B& b = *bill_;
    // A case that failed ends the batch; a good one ('a', which every
    // good run of the engine leaves) lets the next case run. A case the
    // batch's engine answered says so in its answer: the mailbox may hold
    // the status of the case behind it by now.
    const bool answered =
        batchEngine.startedOn(launcher_.engineProcess.pid()) && batchEngine.poll() == FedCase::Answered;
    const bool failed = answered ? batchEngine.exitStatus() == engine::kRunWithErrorsStatus
                                 : b.byte(B::kCompletionStatus) == IpcBillboard::kStatusErrors;
    if (!simPause && failed) {
        endMonteCarlo(false, true);
        return;
    }
    if (options.nomMonte) {
        mcPhase = BatchPhase::Ended;
        OpenViewer(*this);
        endMonteCarlo(false, false);
        return;
    }
    // The next case's status is its own.
    b.clear(B::kCompletionStatus);
    // Every case is run: its measurements join the batch listing. The next
    // case starts first, so that the engine runs it meanwhile. The last
    // case's output becomes the batch output that the viewer shows.
    const std::string finished = caseOutputName;
    if (mcBehind || mcLot <= mcLots) {
        mcPhase = BatchPhase::NextRun;
        startMonteCarloCase();
        appendToListing(prep_, FirstResultPath(netlistName), measurementBlock(prep_, finished));
        return;
    }
    appendToListing(prep_, FirstResultPath(netlistName), measurementBlock(prep_, finished));
    removeFile(prep_, monteOutputName);
    std::rename(PrepNativePath(prep_, caseOutputName).c_str(), PrepNativePath(prep_, monteOutputName).c_str());
    endMonteCarlo(true, true);
    if (serveMonteCarloResults())
        viewerAfterResults = monteOutputName;
    else
        OpenViewer(*this, monteOutputName);
    toolWait = ToolWait::None;
}

void CRunController::endOptimizer(bool summary, bool clearStatus)
{
    B& b = *bill_;
    batchState = BatchState::None;
    DisarmBatchAbort(prep_);
    clearBatchMarks(b);
    LeaveNextRunCommand(b);
    optPhase = BatchPhase::NextRun;
    if (clearStatus)
        b.clear(B::kCompletionStatus);
    if (summary)
        OptimizerFinish(prep_, optimizer, preparedNetlist);
}

void CRunController::OptimizerStep()
{
    B& b = *bill_;
    // A batch started with remote runs leaves each step's netlist for the
    // farm (the handshake holds the service passes until the drawing side
    // has taken it); remote runs switched off meanwhile end the batch, so
    // that the steps left are not run here instead.
    const bool remote = optRemote;
    if (remote && launcher_.remoteSpice == 0) {
        endOptimizer(false, true);
        return;
    }
    if (waitForEngine())
        return;
    if (optPhase == BatchPhase::NextRun) {
        batchAborted = false;
        if (optRuns > 0 && !options.firstOpt) {
            keepSweepStep();
            // No engine ran here: the mailbox holds no objective of the step.
            if (remote)
                OptimizerAdvance(prep_, optimizer, std::string());
            else
                OptimizerAdvance(prep_, optimizer, b);
            optFinished = optimizer.finished ? 1 : optFinished;
        }
        ++optRuns;
        if (optFinished) {
            // The farm's cases hold a remote sweep's results; a summary here
            // would list objectives that were never measured.
            endOptimizer(!remote, true);
            return;
        }
        optPhase = BatchPhase::Running;
        if (!options.firstOpt && OptimizerWriteStep(prep_, optimizer, preparedNetlist) != 0)
            return; // the abort point has reset the run
        std::string stepNetlist = OptStepNetlistName(preparedNetlist);
        if (options.paramAfterOpt)
            StartTool(*this, ToolKind::Param, stepNetlist, ".opt", ".opt");
        if (batchState == BatchState::Optimizer)
            startEngine(stepNetlist, false);
        toolWait = ToolWait::Simulator;
        if (batchState == BatchState::None) {
            LeaveNextRunCommand(b);
            optPhase = BatchPhase::NextRun;
        }
        return;
    }
    if (optPhase == BatchPhase::Running) {
        // A step that failed ends the search, as a failed Monte Carlo case
        // ends its batch; a good step's status ('a') lets it go on.
        if (!simPause && b.byte(B::kCompletionStatus) == IpcBillboard::kStatusErrors) {
            keepSweepStep(); // the step that ends the sweep
            endOptimizer(false, true);
            return;
        }
        if (options.firstOpt) {
            optPhase = BatchPhase::Ended;
            OpenViewer(*this);
            endOptimizer(false, false);
            return;
        }
        // The next step starts on a later pass; the search decides the end.
        optPhase = BatchPhase::NextRun;
        return;
    }
    platform::messages().tone(400, 200);
    endOptimizer(false, true);
}

void CRunController::ResetRun(EngineBytes engineBytes)
{
    B& b = *bill_;
    // An automatic run that is reset before its end ends failed.
    if (autoState == AutoRun::AwaitEngine || autoState == AutoRun::AwaitEnd) {
        EndFailedAutomaticRun(launcher_, exitcode::EngineFailed, "the run was reset before it ended");
        autoState = AutoRun::Over;
    }
    toolWait = ToolWait::None;
    viewerAfterResults.reset();
    batchState = BatchState::None;
    DropCaseBehind();
    batchEngine.close();
    casesApart = false;
    DisarmBatchAbort(prep_);
    clearBatchMarks(b);
    for (std::size_t off :
         {B::kEditorCommand, B::kEditorFile, B::kLetterRequestTool, B::kSchematicCommand, B::kSchematicStartRequest,
          B::kSchematicSaveDone, B::kLetterRequestRun, B::kLetterRequestFile})
        b.clear(off);
    if (engineBytes == EngineBytes::Reset && !EngineRunByHandHolds(b, launcher_.billboardName)) {
        b.setByte(B::kSimulatorCommand, simPause ? B::kSimulatorPause : B::kSimulatorRun);
        b.clear(B::kCompletionStatus);
    }
    optPhase = BatchPhase::NextRun;
    mcPhase = BatchPhase::NextRun;
    SetWorkingFolder(launcher_, PrepFolder::Project);
    mcCases = mcLots = mcLot = mcCase = 0;
    LoadRunOptions();
    b.clear(B::kSchematicSimRequest);
}

} // namespace launcher
