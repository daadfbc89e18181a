// Running the selected test configurations one simulation at a time: each
// configuration once, or lots x cases times for a scripted Monte Carlo run,
// through the launcher. For every run the sequence asks the launcher for a
// simulation (which writes the netlist and posts the request in the
// mailbox), waits while the simulator runs (with the standard run's time
// limit), reads and judges the run's listing, and moves on.
//
// The sequence holds no window: the launcher link, the clock, the listing
// reader and the questions to the user are small interfaces, so the tests
// drive it with stubs and a clock of their own. Everything runs on the
// caller's thread; waits are polls in short slices of the clock.
#pragma once

#include "browser/launcher/farm_job.h"
#include "browser/netlist/output_evaluation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace browser {

class Simulation;
class SpiceDoc;
class Marriks;

// The run modes of the Main page, in their stored order.
enum class RunMode { Standard = 0, Sweep = 1, MonteCarlo = 2, Optimizer = 3, Template = 4, Faults = 5 };

// How the runs' data are reduced: one run watched by the user, or a batch.
enum class DataReduction { Interactive, Batch };

// How the wait for one run ended.
enum class RunAbort {
    None,              // the simulator ran and stopped
    Aborted,           // the user aborted, or the time limit ran out while it ran
    TimedOutBeforeRun, // the time limit ran out before the simulator ran
};

// Why a sequence ended.
enum class RunEnd {
    Finished,        // every run that was asked for was made
    NothingSelected, // no entry selected
    TooManySelected, // several entries for an interactive run
    Declined,        // the user answered No to a question
    NoLauncher,      // the launcher is not present
    SimulatorStuck,  // the simulator would not quit before the first run
    NothingToRun,    // the selection counts no simulation
    RequestRefused,  // the launcher link refused a request
    Aborted,         // a run was aborted or ran out of time
    RemoteFailed,    // a remote batch could not be prepared or sent
};

// The netlist the launcher leaves for the farm: a single run's prepared
// netlist ("<drawing>.ckt"), or the netlist of a sweep's step
// ("<drawing>.opt", its swept values written in).
enum class RemoteNetlist { PreparedRun, SweepStep };

// One pass taken for the farm: the case's name ("L1C3", "S2") and which
// netlist the launcher left.
struct RemotePass {
    std::string name;
    RemoteNetlist netlist = RemoteNetlist::PreparedRun;
};

// "L<lot>C<case>" (lot and case from 0): a Monte Carlo case's name in the
// local batch's layout.
std::string MonteCarloCaseName(int lot, int caseNumber);
// "S<step>" (step from 0): a sweep step's name among the farm's cases.
std::string SweepStepName(int step);

// One simulation asked of the launcher.
struct RunRequest {
    Simulation* simulation = nullptr;
    int faultPart = -1; // -1: the fault-free circuit
    int code = 0;       // the run-option code of the mode
    int lot = 0;        // the Monte Carlo pass the netlist is written for
    int caseNumber = 0;
    bool script = false; // the netlist's control block runs the measurement script
};

// The launcher and its mailbox as a run sees them.
class RunLink {
public:
    virtual ~RunLink() = default;
    // A series of runs starts: questions the netlister asks once per series
    // may be asked again.
    virtual void BeginSeries() = 0;
    virtual bool LauncherPresent() const = 0;
    virtual bool SimulatorRunning() const = 0;
    // Marks the simulator busy with the run just requested (the simulator
    // clears the mark when its run is over), or clears the mark.
    virtual void SetSimulatorBusy(bool busy) = 0;
    // An open simulator whose run is over: it runs, is not busy and has
    // written its completion status (a simulator loaded and paused before
    // its run is not busy either, but has written none).
    virtual bool SimulatorIdle() const = 0;
    // The launcher still holds a posted request (not yet taken by it, or
    // the run not yet over).
    virtual bool RequestPending() const = 0;
    // The launcher took the posted request.
    virtual bool RequestTaken() const = 0;
    virtual bool SimulatorReportedErrors() const = 0;
    virtual void ClearCompletionStatus() = 0;
    virtual void ClearHandshake() = 0;
    // Whether the launcher keeps the text editor away on errors (batch runs).
    virtual void SetNoEditorOnErrors(bool on) = 0;
    virtual void AskSimulatorToQuit() = 0;
    // Puts the launcher's run options for the mode; the run-option code.
    virtual int SetRunOptions(RunMode mode) = 0;
    // Makes the configuration current, writes its netlist and posts the
    // request; false when the link refused.
    virtual bool RequestSimulation(const RunRequest& request) = 0;
    // Posts the request for the launcher's own Monte Carlo loop: lots x
    // cases passes, each case's values drawn and run in the launcher's
    // batch, each case's listing kept; false when the link refused.
    virtual bool RequestLauncherSeries(const RunRequest& request, int lots, int cases) = 0;
    // The launcher runs a batch (its mark in the mailbox).
    virtual bool LauncherBatchRunning() const = 0;

    // Remote runs: while on, the launcher prepares each requested pass's
    // netlist (a Monte Carlo pass's values drawn, a sweep's steps one after
    // another) and leaves it for the farm instead of starting the
    // simulator; switched off, a sweep not yet taken to its end stops. A
    // link without a farm ignores it.
    virtual void SetRemoteRuns(bool on);
    // The launcher left a prepared pass for the farm.
    virtual bool RemotePassPrepared() const;
    // Moves the prepared pass's netlist to its case's place (the case folder
    // a local batch uses, named after the drawing) and clears the
    // launcher's mark; nothing, with error saying why, when it cannot.
    virtual std::optional<FarmCase> TakeRemotePass(const RemotePass& pass, std::string& error);
};

// How a remote batch ended.
struct FarmBatchEnd {
    FarmJobState state = FarmJobState::Failed;
    std::string message; // for the user when it did not finish
    // The cluster did not answer: its message tells the user that Remote
    // Spice is de-selected.
    bool unreachable = false;
};

// The farm a remote batch goes to.
class RunFarm {
public:
    virtual ~RunFarm() = default;
    // The cost calculator before `count` simulations go out; false when the
    // user cancelled.
    virtual bool ConfirmCost(int count) = 0;
    // Sends the cases and follows them to their end (the status window
    // shows it); each case that came back has its listing where a local
    // batch leaves it.
    virtual FarmBatchEnd RunCases(const std::vector<FarmCase>& cases, const std::string& jobName) = 0;
};

// Milliseconds, and the waits in them.
class RunClock {
public:
    virtual ~RunClock() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void Sleep(int ms) = 0;
    // Lets the user interface work for `ms`; true when the program was
    // asked to quit meanwhile.
    virtual bool Pump(int ms) = 0;
};

// Reads and judges a run's listing.
class RunListing {
public:
    virtual ~RunListing() = default;
    virtual void Evaluate(Simulation& simulation, const OutputRunState& state) = 0;
    // Reads and judges the listing of one case (lot and case from 0) of a
    // series the launcher ran; false when the case left none (the launcher's
    // batch ended before it).
    virtual bool EvaluateCase(Simulation& simulation, const OutputRunState& state, int lot, int caseNumber,
                              bool lastCase) = 0;
    // Reads and judges the listing a farm's case left in its result folder
    // ("<name>.out"); false when it left none.
    virtual bool EvaluateFarmCase(Simulation& simulation, const OutputRunState& state, const FarmCase& farmCase) = 0;
    // Reads and judges the listing a step of the launcher's sweep left in
    // the folder named after the drawing ("<name>.out", the name as
    // SweepStepName gives it); false when the step left none.
    virtual bool EvaluateSweepStep(Simulation& simulation, const OutputRunState& state, const std::string& name) = 0;
};

// The questions and messages to the user.
class RunQuestions {
public:
    virtual ~RunQuestions() = default;
    virtual bool Confirm(const std::string& question) = 0;
    virtual void ShowError(const std::string& message) = 0;
};

// One selected entry of the Main page's list.
struct RunEntry {
    Simulation* simulation = nullptr;
    std::string text; // as the list shows it
};

// What the Main page hands to a sequence.
struct RunSelection {
    std::vector<RunEntry> entries; // the selected entries in list order
    RunMode mode = RunMode::Standard;
    bool useScript = false;
    DataReduction reduction = DataReduction::Interactive;
    int lots = 1; // 0 counts as one lot
    int cases = 1;
    int timeLimitSeconds = 0; // 0: none
    int faultPart = -1;
    std::string faultText;
    // The batch goes to the farm ("Remote Spice"): a scripted Monte Carlo
    // batch, or a scripted sweep (each step a case).
    bool remote = false;
};

// What a sequence did.
struct RunOutcome {
    RunEnd end = RunEnd::Finished;
    int requested = 0;
    int completed = 0;                  // runs whose results were read
    std::vector<std::string> errorRuns; // "<entry>  <fault text>" of runs the simulator failed
    bool referenceRun = false;          // a standard reference run followed
    bool remoteDeselected = false;      // the farm did not answer: later runs are local
};

inline constexpr const char* kNoSelectionMessage = "No Test Configurations are Selected";
inline constexpr const char* kOneInteractiveMessage = "Only one Item may be selected\n for interactive simulation";
inline constexpr const char* kBatchWithoutScriptQuestion =
    "Batch simulations run without scripts \nmay loose output file data!\n\nDo you want to proceed?";
inline constexpr const char* kSimulatorStuckMessage = "Spice Failed to Quit";
inline constexpr const char* kNothingToSimulateMessage = "Nothing to Simulate";
inline constexpr const char* kFailedToStartMessage = "Failed to Start Simtrel";
inline constexpr const char* kErrorRunsHeading = "Simulation Errors were encountered for:\n\n";
inline constexpr const char* kRemoteNeedsMonteCarlo =
    "Remote Spice sends a Monte Carlo batch or a sweep to the farm:\nchoose Monte Carlo with Batch and Script, or "
    "Sweep with Script.";
inline constexpr const char* kRemoteNoFarm = "No farm is set up for Remote Spice (the \"Farm\" settings).";

// How long the waits poll, in clock milliseconds. The mailbox is looked at
// every kRunPollMs while a run is in flight or the simulator quits (each
// slice lets the user interface work, sleeping between its events), so a
// short run is seen over as soon as it is.
inline constexpr int kQuitWaitMs = 10000;
inline constexpr int kStartWaitMs = 30000;
inline constexpr int kRunPollMs = 5;

// "OK to perform <n> simulations".
std::string ConfirmRunsQuestion(int count);
// "<n> Simulations completed\r\nDo you want to run a standard reference simulation?"
std::string ReferenceRunQuestion(int completed);
// The final message listing the runs the simulator failed.
std::string ErrorRunsMessage(const std::vector<std::string>& errorRuns);

// Simulations one entry makes in a mode: lots x cases for Monte Carlo (a lot
// count of 0 counts as one), one otherwise.
int RunCount(RunMode mode, int lots, int cases);
// Whether the mode runs through the sequence's own loop of Monte Carlo
// passes (scripted) rather than the launcher's.
bool SequenceDrivesPasses(const RunSelection& selection);
// Whether a scripted Monte Carlo series goes to the launcher's own loop in
// one request (a batch: nobody watches each run, and the launcher's batch
// runs the cases one after another in one simulator), its cases' listings
// read and judged in lot and case order after it, rather than one request
// per pass (an interactive series, each run shown).
bool LauncherRunsSeries(const RunSelection& selection);
// Whether a scripted sweep runs here in the launcher's own sweep: one
// request, the launcher steps the loops and runs every step in its batch,
// keeping each step's listing, and once that batch has ended the steps'
// listings are read in step order, each as a run of its own.
bool LauncherRunsSweep(const RunSelection& selection);
// The entries that will run: every one in a batch, the first otherwise.
std::vector<RunEntry> EntriesThatRun(const RunSelection& selection);
// Whether a selection can go to the farm: a scripted Monte Carlo batch, or
// a scripted sweep (its steps the cases).
bool RemoteRunsSeries(const RunSelection& selection);

// 1 when the simulator is (or becomes) idle, 0 when it did not quit within
// kQuitWaitMs after being asked.
int WaitForSimulatorQuit(RunLink& link, RunClock& clock);

// Waits while one posted run goes through the launcher and the simulator;
// the time limit (seconds, 0 none) asks the simulator to quit.
RunAbort WaitForRun(RunLink& link, RunClock& clock, RunQuestions& questions, int timeLimitSeconds);
// Waits while the launcher runs a posted series: until its batch has run
// and ended, or, when none is seen, until the launcher drops the request
// or the start wait runs out. The time limit covers the whole series.
RunAbort WaitForLauncherSeries(RunLink& link, RunClock& clock, RunQuestions& questions, int timeLimitSeconds);

class RunSequence {
public:
    RunSequence(RunLink& link, RunClock& clock, RunListing& listing, RunQuestions& questions);
    // The farm remote selections go to (none: they are refused).
    void SetFarm(RunFarm* farm) { farm_ = farm; }

    // Runs the selection to its end and reports what it did; the messages
    // and questions go to the RunQuestions.
    RunOutcome Run(const RunSelection& selection);

private:
    RunOutcome RunOnce(const RunSelection& selection);
    bool Check(const RunSelection& selection, RunOutcome& outcome);
    void RunBatch(const RunSelection& selection, RunOutcome& outcome);
    void RunLauncherSeries(const RunSelection& selection, RunOutcome& outcome);
    void RunLauncherSweep(const RunSelection& selection, RunOutcome& outcome);
    void RunInteractive(const RunSelection& selection, RunOutcome& outcome);
    void RunRemoteSeries(const RunSelection& selection, RunOutcome& outcome);
    // Has the launcher prepare every pass of an entry for the farm; the
    // cases, or nothing after a message.
    std::optional<std::vector<FarmCase>> PrepareRemotePasses(const RunSelection& selection, const RunEntry& entry,
                                                             RunOutcome& outcome);
    // Has the launcher's sweep leave each step of an entry for the farm,
    // taking them as they come until its batch ends; the cases, or nothing
    // after a message.
    std::optional<std::vector<FarmCase>> PrepareRemoteSweep(const RunSelection& selection, const RunEntry& entry,
                                                            RunOutcome& outcome);
    bool WaitForRemotePass();
    // Takes the pass the launcher left for the farm as the next case; false,
    // after its message, when it cannot be taken.
    bool TakePreparedPass(const RemotePass& pass, std::vector<FarmCase>& cases, RunOutcome& outcome);
    // A remote batch that cannot go on: its message, and the batch ends.
    void RemoteFailed(const std::string& message, RunOutcome& outcome);
    enum class SweepStepWait { Prepared, SweepEnded, TimedOut };
    SweepStepWait WaitForSweepStep();
    // Reads and judges the listings the farm's cases left, in case order;
    // the number read. caseMissing is set when a case left none.
    int ReadFarmCases(const RunSelection& selection, const RunEntry& entry, const std::vector<FarmCase>& cases,
                      bool& caseMissing);
    // Reads and judges the listings the launcher's sweep kept of its steps,
    // in step order, until a step left none; the number read.
    int ReadSweepSteps(const RunEntry& entry);
    // Reads and judges the listings of the launcher's batch in lot and case
    // order (it ends at a failed case and keeps its last case's listing as
    // its own); the number read. caseMissing is set when a case left none.
    int ReadSeriesCases(const RunEntry& entry, const std::vector<std::pair<int, int>>& passes, bool& caseMissing);
    // Requests one pass; false ends the sequence.
    bool Request(const RunSelection& selection, const RunEntry& entry, int code, int lot, int caseNumber,
                 RunOutcome& outcome);
    // Waits for the run and reads its listing; the wait's result.
    RunAbort WatchAndRead(const RunSelection& selection, const RunEntry& entry, bool firstPass, RunOutcome& outcome);

    RunLink& link_;
    RunClock& clock_;
    RunListing& listing_;
    RunQuestions& questions_;
    RunFarm* farm_ = nullptr;
};

// The launcher link of a document behind RunLink: the mailbox bytes, the
// launcher's run options and Marriks::RequestSimulation.
class DocumentRunLink : public RunLink {
public:
    explicit DocumentRunLink(SpiceDoc& doc);
    void BeginSeries() override;
    bool LauncherPresent() const override;
    bool SimulatorRunning() const override;
    void SetSimulatorBusy(bool busy) override;
    bool SimulatorIdle() const override;
    bool RequestPending() const override;
    bool RequestTaken() const override;
    bool SimulatorReportedErrors() const override;
    void ClearCompletionStatus() override;
    void ClearHandshake() override;
    void SetNoEditorOnErrors(bool on) override;
    void AskSimulatorToQuit() override;
    int SetRunOptions(RunMode mode) override;
    bool RequestSimulation(const RunRequest& request) override;
    bool RequestLauncherSeries(const RunRequest& request, int lots, int cases) override;
    bool LauncherBatchRunning() const override;
    void SetRemoteRuns(bool on) override;
    bool RemotePassPrepared() const override;
    std::optional<FarmCase> TakeRemotePass(const RemotePass& pass, std::string& error) override;

private:
    SpiceDoc& doc_;
};

// The steady clock; Pump lets window messages through.
class SteadyRunClock : public RunClock {
public:
    std::int64_t NowMs() override;
    void Sleep(int ms) override;
    bool Pump(int ms) override;
};

// Reads the listing beside the document's drawing.
class DocumentRunListing : public RunListing {
public:
    DocumentRunListing(SpiceDoc& doc, OutputErrorReporter report);
    void Evaluate(Simulation& simulation, const OutputRunState& state) override;
    // A case's listing lies in the folder named after the drawing: "L<lot>C<case>.out"
    // (both from 1), and the last case's "<drawing>.out" there.
    bool EvaluateCase(Simulation& simulation, const OutputRunState& state, int lot, int caseNumber,
                      bool lastCase) override;
    bool EvaluateFarmCase(Simulation& simulation, const OutputRunState& state, const FarmCase& farmCase) override;
    bool EvaluateSweepStep(Simulation& simulation, const OutputRunState& state, const std::string& name) override;

private:
    // Reads and judges the listing at a native path; false when there is none.
    bool EvaluateListing(Simulation& simulation, const OutputRunState& state, const std::string& listing);

    SpiceDoc& doc_;
    OutputErrorReporter report_;
};

} // namespace browser
