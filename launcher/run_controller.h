// The run controller: turns "simulate" into the launcher's sequence (save
// requests, a wait of a few service passes, the preprocessing passes, the
// engine start), runs Monte Carlo and optimizer batches one engine run at a
// time from the service pass, restarts a running simulation and resets all
// run state. One controller per launcher, made with the mailbox.
#pragma once

#include "common/ipc_billboard.h"
#include "launcher/batch_engine.h"
#include "launcher/expr_evaluator.h"
#include "launcher/montecarlo_pass.h"
#include "launcher/optimizer_pass.h"
#include "launcher/prep_run.h"
#include "launcher/run_options.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct LauncherState;

// The batch the service pass runs.
enum class BatchState : std::uint8_t { None = 5, MonteCarlo = 6, Optimizer = 7 };

// Whether starting one of the suite's programs first asks the others to quit
// (the "close opened applications" option).
enum class OtherTools : std::uint8_t { KeepOpen = 8, Close = 9 };

// An automatic run (-automode), one step per service pass: to be started,
// waiting for its engine to appear, waiting for the run to end, and over
// (the next pass ends the launcher).
enum class AutoRun { Off, Start, AwaitEngine, AwaitEnd, Over };

// What a run's listing was like before the run: a listing that is still so
// after the run is an earlier run's (the engine writes its listing anew,
// so a listing of this run has a later modification time).
struct ListingStamp {
    std::string path; // native path; empty: none taken
    bool exists = false;
    std::filesystem::file_time_type written{};
    std::uintmax_t size = 0;
};
ListingStamp StampListing(const std::string& nativePath);
// Whether the listing at stamp.path is the one stamped, unchanged.
bool ListingUnchanged(const ListingStamp& stamp);

// The program whose end the service pass waits for before it serves
// letter requests again.
enum class ToolWait : std::uint8_t { None, Viewer, Simulator, Schematic, TextEditor };

// Where a Monte Carlo case or an optimizer step is: the next one is to
// start, the batch ended after its one run, or the started one is awaited.
enum class BatchPhase { NextRun, Ended, Running };

// The countdowns of the service pass and what its close sequence has told
// the other programs so far.
struct ServiceCounters {
    int restartCountdown = 5;
    int serveCountdown = 3;
    bool toldSimulator = false, toldSchematic = false, toldEditor = false, toldViewer = false;
    // The status display has said that the run with the current completion
    // status has ended.
    bool toldRunEnd = false;
    bool markSet = false;
    std::chrono::steady_clock::time_point mark;
};

enum class ToolKind { Simulator, TextEditor, Viewer, Schematic, Include, Param };

// A tool's arguments as StartTool records them for DispatchTool: the
// options of its command line and its file names in stored form (a pass
// reads the first file and writes the second).
struct ToolArguments {
    std::vector<std::string> options;
    std::vector<std::string> files;
    bool onBatchEngine = false; // an engine run handed to the batch's engine
};

// Where an engine run is made: in an engine process of its own, or, for a
// case of a batch, by the batch's engine (see batch_engine.h).
enum class EngineRoad { OwnProcess, BatchEngine };

class CRunController {
public:
    // The controller of `launcher` (which outlives it): it serves the
    // launcher's mailbox, prepares circuits with the launcher's run and copies
    // its options from the launcher's record.
    explicit CRunController(LauncherState& launcher);

    // The four operations of the service pass.
    int Simulate();
    void Restart();
    void MonteCarloStep();
    void OptimizerStep();

    // The preprocessing chain on the netlist name; `prepared` receives the file
    // the engine is to run. 0, or non-zero when a pass failed (run reset).
    int RunPreprocessing(bool skipParam, std::string& prepared);
    // What a reset does to the engine's command and status bytes (49, 52).
    enum class EngineBytes {
        Reset,    // the command byte says run on or pause for the next run; no status
        LeftAlone // they belong to an engine this launcher did not start
    };
    void ResetRun(EngineBytes engineBytes = EngineBytes::Reset);
    void LeaveNextRunCommand(IpcBillboard& b) const;
    void LoadRunOptions();
    bool RequestSaveBeforeSimulation();

    IpcBillboard& billboard() { return *bill_; }
    PrepRun& prep() { return prep_; }
    LauncherState& launcher() { return launcher_; }

    // ---- state of the service pass ----
    AutoRun autoState = AutoRun::Off;
    int restartPending = 0;
    int saveWait = 0;
    std::uint8_t closeRequested = 0;
    std::uint8_t exitAfterClose = 0;
    BatchState batchState = BatchState::None;
    ToolWait toolWait = ToolWait::None;
    // After a Monte Carlo batch: the output the viewer is to show once the
    // engine serving the batch's results has marked itself running, so that
    // the viewer finds the live results when it starts.
    std::optional<std::string> viewerAfterResults;
    OtherTools closeOthers = OtherTools::Close;
    ServiceCounters serviceCounters;

    // ---- recorded by StartTool for DispatchTool ----
    ToolKind tool = ToolKind::Simulator;
    ToolArguments arguments;
    std::string netlistName; // circuit file with ".cir"
    std::string monteOutputName;
    SweptNames sweepNames; // of the ".SWEEP" line the last include pass read, for the parameter pass

    // ---- options copy ----
    RunOptionRecord options;
    bool simPause = true;

    // ---- batches ----
    int mcCases = 0, mcLots = 0, mcLot = 0, mcCase = 0;
    int optRuns = 0;
    bool optRemote = false; // the batch's steps go to the farm
    int optFinished = 0;
    BatchPhase optPhase = BatchPhase::NextRun;
    BatchPhase mcPhase = BatchPhase::NextRun;
    bool mcCollect = false; // a Monte Carlo batch has run cases to collect
    bool batchAborted = false;
    // The running Monte Carlo batch's case netlists, each written just
    // before its case runs.
    MonteCarloCases mcCaseFiles;
    // The values of the passes of a Monte Carlo series that a drawing drives
    // one simulation at a time (see MonteCarloSeries).
    MonteCarloSeries mcSeries;
    // The netlist the last case started ran (the batch's folder holds every
    // case's files beside it).
    std::string mcLastRun;
    // The running optimizer batch.
    OptimizerState optimizer;
    // The engine that runs a Monte Carlo batch's cases one after another.
    BatchEngine batchEngine;
    // The batch's engine left a case to an engine of its own: the batch's
    // other cases are not handed to it either.
    bool casesApart = false;
    // The case after the one that runs, written (and run by the parameter
    // pass when the batch asks for it) and handed to the batch's engine
    // behind it, so that the engine goes on to it without waiting for this
    // launcher's next pass. The engine does not make a case handed behind
    // one with errors unless it is handed again, nor one whose batch was
    // stopped; a case written behind that never runs is removed with the
    // batch.
    struct CaseBehind {
        std::string netlist; // the case netlist (stored form)
        std::string run;     // what the engine runs: it, or the parameter pass's output
        bool written = false;
    };
    std::optional<CaseBehind> mcBehind;

    // Stops handing cases to the batch's engine and removes the files of the
    // case written behind the running one when the engine does not make it
    // (the batch stops, or the launcher ends).
    void DropCaseBehind();

    // A Monte Carlo or optimizer batch has started and not ended.
    bool BatchRunning() const { return batchState != BatchState::None; }

    // The engine of an automatic run came and went between two passes.
    bool EngineCameAndWent();
    // The last wait of an automatic run: true once its batch has ended and
    // its engine has ended, having recorded how the run ended (an engine
    // that died leaves its running bytes behind; they are cleared).
    bool AutomaticRunOver();
    // The next service pass would move this launcher's work on by itself:
    // no other program is present to answer, no engine runs, and a run, a
    // countdown or a close sequence is under way.
    bool NextPassProceeds();

    // The prepared netlist and the output name of the last case, read by the
    // passes and the result collection of the run.
    std::string preparedNetlist;
    std::string caseOutputName;
    // The listing of the run the engine was last started for, as it was
    // before the start.
    ListingStamp listingBeforeRun;

private:
    void startEngine(const std::string& netlist, bool runOn, EngineRoad road = EngineRoad::OwnProcess);
    // Whether the engine this launcher started still makes the run it was
    // given: its process runs, or, for the batch's engine, the case handed
    // to it is not answered yet (a case it leaves to an engine of its own is
    // started in one here).
    bool ownEngineRuns();
    // The case that the engine ran: the next case starts, or the batch
    // ends, and the case's measurements join the batch listing.
    void finishMonteCarloCase();
    void startMonteCarloCase();
    // Writes the batch's next case (lot mcLot, case mcCase): its netlist
    // and what the engine runs; false when it cannot be written (the
    // pass's error is out).
    bool writeMonteCarloCase(std::string& netlist, std::string& run);
    // The next case, written and handed behind the running one when the
    // batch's engine runs it (see mcBehind).
    void handNextCaseBehind();

    // The lot and case after mcLot, mcCase.
    void nextCaseNumber();
    // True (after a message, with the run reset) when an engine that this
    // launcher did not start runs in the mailbox.
    bool refuseBesideForeignEngine();
    bool errorFileFailed();
    void prepareMonteCarlo(bool nominal);
    // A single run's netlist that names a pass of a Monte Carlo series gets
    // its case's values in a netlist of its own, which becomes `prepared`;
    // non-zero (run reset) when that failed.
    int drawSeriesPass(std::string& prepared);
    void prepareOptimizer(bool firstOnly);
    void endMonteCarlo(bool collect, bool clearStatus);
    // After a Monte Carlo batch that a person started: an engine that
    // serves the batch's results (one plot per case) through its session.
    // True when that engine was started.
    bool serveMonteCarloResults();
    void endOptimizer(bool summary, bool clearStatus);
    // Keeps the listing and raw file of the sweep step that has just run
    // (step optRuns) in the circuit's folder; nothing for a remote batch or
    // a search.
    void keepSweepStep();
    bool waitForEngine();
    void armAbort();
    // Records the end of an automatic run from how its engine ended.
    void recordEngineEnd();

    LauncherState& launcher_;
    IpcBillboard* bill_;
    PrepRun& prep_;
    RunOptionRecord& optionRecord_;
};

} // namespace launcher
