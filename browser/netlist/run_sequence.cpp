/*
 * Carries out the selected simulations through a launcher, or a farm for remote batches, and
 * gathers what came of them in one outcome. Run calls RunOnce, which checks the selection, counts
 * and confirms the runs and picks one of five ways to make them; Run may then add a reference run
 * and lists the failures. A scripted run sets the launcher's options, clears the old status, posts
 * its request, waits, and then has the listings read. The waits poll the launcher link in short
 * slices on the caller's thread. Whatever ends a sequence early is recorded in the outcome's end
 * field.
 */
#include "browser/netlist/run_sequence.h"

#include "browser/netlist/test_records.h"

#include <algorithm>

namespace browser {

namespace {

bool IsMonteCarlo(RunMode mode)
{
    return mode == RunMode::MonteCarlo;
}

// Where the wait for one run stands.
enum class RunPhase { AwaitingLauncher, AwaitingSimulator, Running, Finishing };

// The passes of one entry: (lot, case) pairs in the order they run.
std::vector<std::pair<int, int>> PassesOf(const RunSelection& selection)
{
    // A single (0, 0) pass stands for the one request made when the sequence does not loop itself.
    // Otherwise 2 lots of 2 cases give (0,0), (0,1), (1,0), (1,1), and a case count of 0 gives an
    // empty list.
    if (!SequenceDrivesPasses(selection))
        return {{0, 0}};
    std::vector<std::pair<int, int>> passes;
    const int lots = std::max(selection.lots, 1);
    for (int lot = 0; lot < lots; ++lot)
        for (int caseNumber = 0; caseNumber < selection.cases; ++caseNumber)
            passes.emplace_back(lot, caseNumber);
    return passes;
}

} // namespace

std::string MonteCarloCaseName(int lot, int caseNumber)
{
    return "L" + std::to_string(lot + 1) + "C" + std::to_string(caseNumber + 1);
}

std::string SweepStepName(int step)
{
    return "S" + std::to_string(step + 1);
}

std::string ConfirmRunsQuestion(int count)
{
    return "OK to perform " + std::to_string(count) + " simulations";
}

std::string ReferenceRunQuestion(int completed)
{
    return std::to_string(completed) + " Simulations completed\r\nDo you want to run a standard reference simulation?";
}

std::string ErrorRunsMessage(const std::vector<std::string>& errorRuns)
{
    std::string text = kErrorRunsHeading;
    for (const std::string& run : errorRuns)
        text += "\t" + run + "\n";
    return text;
}

int RunCount(RunMode mode, int lots, int cases)
{
    // Lots below 1 count as one and negative cases as none: 0 lots of 5 cases make 5 runs, 3 lots
    // of 0 cases make 0, which RunOnce reports as nothing to simulate.
    if (IsMonteCarlo(mode))
        return std::max(lots, 1) * std::max(cases, 0);
    return 1;
}

bool SequenceDrivesPasses(const RunSelection& selection)
{
    return IsMonteCarlo(selection.mode) && selection.useScript;
}

bool LauncherRunsSeries(const RunSelection& selection)
{
    // The remote flag is not looked at here, because RemoteRunsSeries builds on this test; RunOnce
    // therefore has to choose the farm before it asks this.
    return IsMonteCarlo(selection.mode) && selection.useScript && selection.reduction == DataReduction::Batch;
}

bool LauncherRunsSweep(const RunSelection& selection)
{
    // Remote sweeps are excluded here, which is why RemoteRunsSeries tests for a sweep by itself
    // instead of calling this.
    return selection.mode == RunMode::Sweep && selection.useScript && !selection.remote;
}

std::vector<RunEntry> EntriesThatRun(const RunSelection& selection)
{
    // Guards the front() call at the end, which needs at least one entry.
    if (selection.entries.empty())
        return {};
    // The launcher's own Monte Carlo loop is not waited for, so only one
    // entry can hand it its passes; a batch otherwise runs every entry.
    const bool launcherLoop = IsMonteCarlo(selection.mode) && !selection.useScript;
    if (selection.reduction == DataReduction::Batch && !launcherLoop)
        return selection.entries;
    return {selection.entries.front()};
}

int WaitForSimulatorQuit(RunLink& link, RunClock& clock)
{
    // A simulator that is not open needs no request to quit and costs no wait.
    if (!link.SimulatorRunning())
        return 1;
    link.AskSimulatorToQuit();
    const std::int64_t start = clock.NowMs();
    while (clock.NowMs() - start < kQuitWaitMs) {
        if (!link.SimulatorRunning()) {
            // The simulator has only just gone; a short pause follows before the caller goes on to
            // its next request.
            clock.Sleep(50);
            return 1;
        }
        clock.Pump(kRunPollMs);
    }
    return 0;
}

RunAbort WaitForRun(RunLink& link, RunClock& clock, RunQuestions& questions, int timeLimitSeconds)
{
    // The wait is a state machine stepped once per poll: the launcher takes the request, the
    // simulator appears, it stops or goes idle, and the request is let go. Phases only move
    // forward, though some may be skipped. An abort is noted on the way, but the return comes only
    // from Finishing, which gives an aborted simulator time to close.
    const std::int64_t start = clock.NowMs();
    // The cast comes before the multiplication, so a large number of seconds cannot overflow an
    // int. Zero or a negative limit gives 0, which switches the limit off.
    const std::int64_t limitMs = static_cast<std::int64_t>(std::max(timeLimitSeconds, 0)) * 1000;
    RunPhase phase = RunPhase::AwaitingLauncher;
    RunAbort abort = RunAbort::None;
    bool limitReached = false;
    bool leftIdle = false; // the simulator stays open, its run over
    std::int64_t finishingSince = 0;
    // The simulator clears the mark when the run is over, also when it
    // stays open for the next run.
    link.SetSimulatorBusy(true);
    for (;;) {
        const bool quitAsked = clock.Pump(kRunPollMs);
        const std::int64_t now = clock.NowMs();
        const std::int64_t elapsed = now - start;
        // The quit is asked for once; later polls find abort set and just wait for the run to wind
        // down.
        if (quitAsked && abort == RunAbort::None) {
            link.AskSimulatorToQuit();
            abort = RunAbort::Aborted;
        }
        // The limit counts from the start of the wait, so the launcher's share is included. With
        // 60 seconds, the first poll past 60000 ms asks for the quit: a running simulator makes it
        // Aborted, while a run still waiting to start becomes TimedOutBeforeRun and goes straight
        // to Finishing below.
        if (!limitReached && limitMs > 0 && elapsed > limitMs) {
            limitReached = true;
            link.AskSimulatorToQuit();
            abort = phase == RunPhase::Running ? RunAbort::Aborted : RunAbort::TimedOutBeforeRun;
        }
        if (phase != RunPhase::Finishing) {
            // A request that is gone ends the wait whatever phase was reached, so a run too short
            // for the polls to catch in the act is still seen as over.
            if (!link.RequestPending() || abort == RunAbort::TimedOutBeforeRun) {
                phase = RunPhase::Finishing;
            } else if (phase != RunPhase::Running && elapsed > kStartWaitMs) {
                // The phases before Running share 30 s from the start of the wait, even when the
                // user set no time limit. Without this a launcher that never acts on its request
                // would hold the loop forever.
                questions.ShowError(kFailedToStartMessage);
                abort = RunAbort::TimedOutBeforeRun;
                phase = RunPhase::Finishing;
            } else if (phase == RunPhase::AwaitingLauncher && link.RequestTaken()) {
                phase = RunPhase::AwaitingSimulator;
            }
            // This is a separate test rather than another branch above, so a simulator that is
            // already up is noticed in the same poll in which the launcher was seen to take the
            // request.
            if (phase == RunPhase::AwaitingSimulator && link.SimulatorRunning()) {
                phase = RunPhase::Running;
            } else if (phase == RunPhase::Running && (!link.SimulatorRunning() || link.SimulatorIdle())) {
                // Idle needs the completion status this run writes (the
                // status was cleared before the request), so an open
                // simulator that waits for Run is not taken for done.
                leftIdle = link.SimulatorIdle();
                phase = RunPhase::Finishing;
            }
            // Reached once per wait, on the step into Finishing. The quit wait is measured from
            // here, and the busy mark set before the loop is cleared in case the simulator did not
            // do so itself, as after a failed start.
            if (phase == RunPhase::Finishing) {
                finishingSince = now;
                link.SetSimulatorBusy(false);
            }
        }
        // The launcher clears the request once the run is over; one that
        // never does is not waited for beyond the quit wait, and an open
        // simulator that finished its run keeps the request for good.
        if (phase == RunPhase::Finishing && (leftIdle || !link.RequestPending() || now - finishingSince >= kQuitWaitMs))
            return abort;
    }
}

RunAbort WaitForLauncherSeries(RunLink& link, RunClock& clock, RunQuestions& questions, int timeLimitSeconds)
{
    const std::int64_t start = clock.NowMs();
    const std::int64_t limitMs = static_cast<std::int64_t>(std::max(timeLimitSeconds, 0)) * 1000;
    RunAbort abort = RunAbort::None;
    // Tells a batch that has ended from one that has not begun: when no batch is running, the
    // first means the series is over and the second means keep waiting for it to start.
    bool batchSeen = false;
    for (;;) {
        const bool quitAsked = clock.Pump(kRunPollMs);
        const std::int64_t elapsed = clock.NowMs() - start;
        const bool batchRuns = link.LauncherBatchRunning();
        // Asking for the quit does not leave the loop. A running batch is waited out first, and
        // the abort noted here is returned once it has ended.
        if (abort == RunAbort::None && (quitAsked || (limitMs > 0 && elapsed > limitMs))) {
            link.AskSimulatorToQuit();
            abort = batchSeen || batchRuns ? RunAbort::Aborted : RunAbort::TimedOutBeforeRun;
        }
        // Skipping the tests below keeps the start wait from applying to a batch under way, which
        // may well run longer than 30 s.
        if (batchRuns) {
            batchSeen = true;
            continue;
        }
        // A request that vanishes without a batch having been seen also ends the wait, with None
        // if nothing was aborted. The callers then judge the series by the listings it left.
        if (batchSeen || !link.RequestPending())
            return abort;
        if (elapsed > kStartWaitMs) {
            questions.ShowError(kFailedToStartMessage);
            return RunAbort::TimedOutBeforeRun;
        }
    }
}

// The four collaborators are held by reference and must outlive the sequence. The farm starts out
// null, and Check refuses remote selections until SetFarm has been called.
RunSequence::RunSequence(RunLink& link, RunClock& clock, RunListing& listing, RunQuestions& questions)
    : link_(link), clock_(clock), listing_(listing), questions_(questions)
{
}

RunOutcome RunSequence::Run(const RunSelection& selection)
{
    RunOutcome outcome = RunOnce(selection);
    const int selected = static_cast<int>(selection.entries.size());
    // More results than selected entries means that some entry gave several. One entry with 10
    // cases gives 10 > 1 and the question is asked; a standard batch of 4 entries gives 4 > 4 and
    // it is not.
    if (outcome.completed > 1 && outcome.completed > selected) {
        if (selection.reduction == DataReduction::Batch)
            link_.ClearCompletionStatus();
        if (questions_.Confirm(ReferenceRunQuestion(outcome.completed))) {
            // The copy keeps the entries, the script and the reduction, so a batch gets one
            // reference run for each of its entries. It passes through RunOnce in full, with its
            // checks and its own question about the count.
            RunSelection reference = selection;
            reference.mode = RunMode::Standard;
            reference.faultPart = -1;
            reference.remote = false; // one run: here
            const RunOutcome extra = RunOnce(reference);
            outcome.referenceRun = true;
            // Of the extra runs only the failures are merged; the end and the counts in the
            // outcome remain those of the main runs.
            outcome.errorRuns.insert(outcome.errorRuns.end(), extra.errorRuns.begin(), extra.errorRuns.end());
        }
    }
    // Shown once, after the reference run, so that one message covers the failures of both.
    if (!outcome.errorRuns.empty())
        questions_.ShowError(ErrorRunsMessage(outcome.errorRuns));
    return outcome;
}

bool RemoteRunsSeries(const RunSelection& selection)
{
    // Batch reduction is demanded of Monte Carlo alone; a scripted sweep qualifies when
    // interactive too.
    return LauncherRunsSeries(selection) || (selection.mode == RunMode::Sweep && selection.useScript);
}

// These defaults suit a link without a farm: since no pass is ever reported as prepared,
// WaitForRemotePass gives up and TakeRemotePass is not reached.
void RunLink::SetRemoteRuns(bool) {}

bool RunLink::RemotePassPrepared() const
{
    return false;
}

std::optional<FarmCase> RunLink::TakeRemotePass(const RemotePass&, std::string& error)
{
    error = "This launcher link prepares no remote runs.";
    return std::nullopt;
}

bool RunSequence::Check(const RunSelection& selection, RunOutcome& outcome)
{
    // The tests that need nobody's answer come first, then the question to the user, then the
    // launcher, and last the simulator, whose quit can take up to 10 s. Each failure sets the
    // outcome's end, and nothing has been requested by then.
    const std::size_t selected = selection.entries.size();
    if (selected == 0) {
        questions_.ShowError(kNoSelectionMessage);
        outcome.end = RunEnd::NothingSelected;
        return false;
    }
    if (selected > 1 && selection.reduction != DataReduction::Batch) {
        questions_.ShowError(kOneInteractiveMessage);
        outcome.end = RunEnd::TooManySelected;
        return false;
    }
    // RunRemoteSeries relies on this test and the next: it treats whatever is not a sweep as Monte
    // Carlo, and it uses farm_ without looking for null.
    if (selection.remote && !RemoteRunsSeries(selection)) {
        RemoteFailed(kRemoteNeedsMonteCarlo, outcome);
        return false;
    }
    if (selection.remote && !farm_) {
        RemoteFailed(kRemoteNoFarm, outcome);
        return false;
    }
    if (selected > 1 && !selection.useScript && !questions_.Confirm(kBatchWithoutScriptQuestion)) {
        outcome.end = RunEnd::Declined;
        return false;
    }
    if (!link_.LauncherPresent()) {
        questions_.ShowError("MARRIKS is not running.\nStart MARRIKS to run simulations.");
        outcome.end = RunEnd::NoLauncher;
        return false;
    }
    // A simulator left open from earlier has to be gone before the first request, because
    // WaitForRun would take it for the one just asked for.
    if (!WaitForSimulatorQuit(link_, clock_)) {
        questions_.ShowError(kSimulatorStuckMessage);
        outcome.end = RunEnd::SimulatorStuck;
        return false;
    }
    return true;
}

RunOutcome RunSequence::RunOnce(const RunSelection& selection)
{
    RunOutcome outcome;
    // Comes before the checks and is repeated for a reference run, which counts as a series of its
    // own.
    link_.BeginSeries();
    if (!Check(selection, outcome))
        return outcome;
    int total = 0;
    // The total covers all entries that will run: 2 batch entries with 3 optimizer or standard
    // runs' worth of cases still count 2, since cases matter to Monte Carlo alone. A sweep counts
    // as one per entry, because its steps are not known yet.
    for (const RunEntry& entry : EntriesThatRun(selection)) {
        if (entry.simulation)
            entry.simulation->currentFailure = kNoFault;
        total += RunCount(selection.mode, selection.lots, selection.cases);
    }
    // A single run starts without a question.
    if (total > 1 && !questions_.Confirm(ConfirmRunsQuestion(total))) {
        outcome.end = RunEnd::Declined;
        return outcome;
    }
    // Only Monte Carlo with a case count of 0 or less gets here, since other modes count one run
    // per entry and Check has refused an empty selection.
    if (total == 0) {
        questions_.ShowError(kNothingToSimulateMessage);
        outcome.end = RunEnd::NothingToRun;
        return outcome;
    }
    const bool launcherLoop = IsMonteCarlo(selection.mode) && !selection.useScript;
    // The order of these tests matters. A remote Monte Carlo batch also satisfies
    // LauncherRunsSeries, so the farm is tested first, and scripted series and sweeps must be
    // picked out before the general batch. The launcher's own Monte Carlo loop goes to
    // RunInteractive even as a batch, because it is posted and not waited for.
    if (selection.remote)
        RunRemoteSeries(selection, outcome);
    else if (LauncherRunsSeries(selection))
        RunLauncherSeries(selection, outcome);
    else if (LauncherRunsSweep(selection))
        RunLauncherSweep(selection, outcome);
    else if (selection.reduction == DataReduction::Batch && !launcherLoop)
        RunBatch(selection, outcome);
    else
        RunInteractive(selection, outcome);
    return outcome;
}

bool RunSequence::Request(const RunSelection& selection, const RunEntry& entry, int code, int lot, int caseNumber,
                          RunOutcome& outcome)
{
    RunRequest request;
    request.simulation = entry.simulation;
    // Run-option code 1 drops the selected fault: with fault part 7, code 1 requests -1 and code 2
    // requests 7.
    request.faultPart = code == 1 ? -1 : selection.faultPart;
    request.code = code;
    request.lot = lot;
    request.caseNumber = caseNumber;
    request.script = selection.useScript;
    if (entry.simulation)
        entry.simulation->currentFailure = kNoFault;
    // A refusal sets the end here, so callers only have to return. The count below therefore holds
    // accepted requests only.
    if (!link_.RequestSimulation(request)) {
        outcome.end = RunEnd::RequestRefused;
        return false;
    }
    ++outcome.requested;
    return true;
}

RunAbort RunSequence::WatchAndRead(const RunSelection& selection, const RunEntry& entry, bool firstPass,
                                   RunOutcome& outcome)
{
    const RunAbort abort = WaitForRun(link_, clock_, questions_, selection.timeLimitSeconds);
    const bool failed = link_.SimulatorReportedErrors();
    if (failed)
        outcome.errorRuns.push_back(entry.text + "  " + selection.faultText);
    // The listing is evaluated even after an abort, but then marked as a failed run. restartSeries
    // is set for the first Monte Carlo pass only, which lets the reader tell a new series from one
    // being continued.
    if (entry.simulation) {
        OutputRunState state;
        state.simulatorFailed = failed || abort != RunAbort::None;
        state.monteCarlo = IsMonteCarlo(selection.mode);
        state.restartSeries = state.monteCarlo && firstPass;
        listing_.Evaluate(*entry.simulation, state);
    }
    // Counted whatever the wait returned, so an aborted run is included in the number the
    // reference question shows.
    ++outcome.completed;
    return abort;
}

void RunSequence::RunBatch(const RunSelection& selection, RunOutcome& outcome)
{
    for (const RunEntry& entry : EntriesThatRun(selection)) {
        const int code = link_.SetRunOptions(selection.mode);
        bool firstPass = true;
        for (const auto& [lot, caseNumber] : PassesOf(selection)) {
            link_.SetNoEditorOnErrors(true);
            // A completion status left by the previous run would make an open simulator look idle,
            // and WaitForRun would end before the new run had begun.
            link_.ClearCompletionStatus();
            if (!Request(selection, entry, code, lot, caseNumber, outcome))
                return;
            // Neither the completed count nor the list of failures changes on this path, so a
            // batch without the script never leads to the reference question.
            if (!selection.useScript) {
                // Nothing is read without the script: the run is only waited for.
                const RunAbort abort = WaitForRun(link_, clock_, questions_, selection.timeLimitSeconds);
                link_.AskSimulatorToQuit();
                if (abort != RunAbort::None) {
                    outcome.end = RunEnd::Aborted;
                    return;
                }
                WaitForSimulatorQuit(link_, clock_);
                continue;
            }
            const RunAbort abort = WatchAndRead(selection, entry, firstPass, outcome);
            // Asked before the abort is looked at, so the simulator is told to close even when the
            // batch ends here.
            link_.AskSimulatorToQuit();
            firstPass = false;
            if (abort != RunAbort::None) {
                outcome.end = RunEnd::Aborted;
                return;
            }
            WaitForSimulatorQuit(link_, clock_);
        }
    }
}

int RunSequence::ReadSeriesCases(const RunEntry& entry, const std::vector<std::pair<int, int>>& passes,
                                 bool& caseMissing)
{
    int read = 0;
    // An entry without a simulation reads nothing and does not count as having a case missing.
    for (std::size_t i = 0; i < passes.size() && entry.simulation; ++i) {
        OutputRunState state;
        state.monteCarlo = true;
        state.restartSeries = i == 0;
        const auto [lot, caseNumber] = passes[i];
        // The last case is flagged because its listing is kept under the drawing's name instead of
        // its own. With 2 lots of 3 cases that is lot 1, case 2, at i = 5.
        if (!listing_.EvaluateCase(*entry.simulation, state, lot, caseNumber, i + 1 == passes.size())) {
            // The launcher's batch ends at the first case that fails, which
            // leaves no listing for those after it.
            caseMissing = true;
            break;
        }
        ++read;
    }
    return read;
}

int RunSequence::ReadSweepSteps(const RunEntry& entry)
{
    // The count doubles as the number of the next step, as the number of steps is not known here.
    // With listings for S1 to S3, the try for S4 fails and 3 is returned.
    int read = 0;
    // A sweep's steps are runs of their own, as they are on the farm.
    while (entry.simulation && listing_.EvaluateSweepStep(*entry.simulation, OutputRunState{}, SweepStepName(read)))
        ++read;
    return read;
}

int RunSequence::ReadFarmCases(const RunSelection& selection, const RunEntry& entry, const std::vector<FarmCase>& cases,
                               bool& caseMissing)
{
    // The number read can be lower than the position of the last good case: of 4 cases with the
    // second missing, 3 are read and caseMissing is set.
    int read = 0;
    for (std::size_t i = 0; i < cases.size() && entry.simulation; ++i) {
        // A Monte Carlo batch's cases make one series; a sweep's steps are
        // runs of their own. A farm's cases stand alone: one that left no
        // listing does not keep the others from being read.
        OutputRunState state;
        state.monteCarlo = IsMonteCarlo(selection.mode);
        state.restartSeries = state.monteCarlo && i == 0;
        if (listing_.EvaluateFarmCase(*entry.simulation, state, cases[i]))
            ++read;
        else
            caseMissing = true;
    }
    return read;
}

void RunSequence::RunLauncherSeries(const RunSelection& selection, RunOutcome& outcome)
{
    // The request below carries the same lot and case counts, so this list matches the order in
    // which the launcher's loop leaves its listings.
    const std::vector<std::pair<int, int>> passes = PassesOf(selection);
    for (const RunEntry& entry : EntriesThatRun(selection)) {
        RunRequest request;
        request.simulation = entry.simulation;
        request.faultPart = selection.faultPart;
        request.code = link_.SetRunOptions(selection.mode);
        request.script = true;
        if (entry.simulation)
            entry.simulation->currentFailure = kNoFault;
        link_.SetNoEditorOnErrors(true);
        link_.ClearCompletionStatus();
        const bool posted = link_.RequestLauncherSeries(request, std::max(selection.lots, 1), selection.cases);
        const RunAbort abort =
            posted ? WaitForLauncherSeries(link_, clock_, questions_, selection.timeLimitSeconds) : RunAbort::None;
        // Later runs of the launcher are single runs again.
        link_.SetRunOptions(RunMode::Standard);
        // Looked at only after the options are back to Standard, so a refused request does not
        // leave the launcher set for a series.
        if (!posted) {
            outcome.end = RunEnd::RequestRefused;
            return;
        }
        // One request covers the whole series: 3 lots of 10 cases add 1 here and up to 30 to the
        // completed count.
        ++outcome.requested;
        // The cases in the order they ran.
        bool caseMissing = false;
        outcome.completed += ReadSeriesCases(entry, passes, caseMissing);
        // An entry gets one line in the error list, however many of its cases failed. The listings
        // were read before the abort is looked at, so cases finished by then are kept.
        if (caseMissing || link_.SimulatorReportedErrors())
            outcome.errorRuns.push_back(entry.text + "  " + selection.faultText);
        if (abort != RunAbort::None) {
            outcome.end = RunEnd::Aborted;
            return;
        }
    }
}

void RunSequence::RunLauncherSweep(const RunSelection& selection, RunOutcome& outcome)
{
    for (const RunEntry& entry : EntriesThatRun(selection)) {
        const int code = link_.SetRunOptions(RunMode::Sweep);
        // Only a batch keeps the editor away; in an interactive sweep the user is there to see the
        // errors.
        link_.SetNoEditorOnErrors(selection.reduction == DataReduction::Batch);
        link_.ClearCompletionStatus();
        link_.ClearHandshake();
        // Lot and case stay 0 because this one request stands for all steps of the sweep.
        const bool posted = Request(selection, entry, code, 0, 0, outcome);
        // Each step's simulator run ends before the next step starts: the
        // sweep is over only when the launcher's batch is.
        const RunAbort abort =
            posted ? WaitForLauncherSeries(link_, clock_, questions_, selection.timeLimitSeconds) : RunAbort::None;
        // Later runs of the launcher are single runs again.
        link_.SetRunOptions(RunMode::Standard);
        // Request has already recorded the refusal in the outcome.
        if (!posted)
            return;
        // Each step that ran to its end left its listing; a step with errors
        // ends the launcher's batch.
        const int read = ReadSweepSteps(entry);
        outcome.completed += read;
        // A sweep that left no listing at all counts as failed even when no error was reported. An
        // entry without a simulation never has a listing read, so it is left out of that rule.
        if (link_.SimulatorReportedErrors() || (read == 0 && entry.simulation))
            outcome.errorRuns.push_back(entry.text + "  " + selection.faultText);
        if (abort != RunAbort::None) {
            outcome.end = RunEnd::Aborted;
            return;
        }
    }
}

void RunSequence::RunInteractive(const RunSelection& selection, RunOutcome& outcome)
{
    // One entry is enough: Check refuses several for an interactive run, and for the launcher's
    // own loop in a batch the first is the one EntriesThatRun counted.
    const RunEntry& entry = selection.entries.front();
    link_.SetNoEditorOnErrors(selection.reduction == DataReduction::Batch);
    const int code = link_.SetRunOptions(selection.mode);
    // In Standard and Template mode the simulator is left open after its run, and the wait can end
    // on its idle state. In the other modes it is closed after each pass, before the next request
    // goes out.
    const bool quitsBetweenPasses = selection.mode != RunMode::Standard && selection.mode != RunMode::Template;
    bool firstPass = true;
    for (const auto& [lot, caseNumber] : PassesOf(selection)) {
        link_.ClearCompletionStatus();
        link_.ClearHandshake();
        if (!Request(selection, entry, code, lot, caseNumber, outcome))
            return;
        // Without the script there is a single pass, so this ends the loop with nothing read or
        // counted as completed.
        if (!selection.useScript)
            continue; // the simulator stays in the launcher's hands
        const RunAbort abort = WatchAndRead(selection, entry, firstPass, outcome);
        firstPass = false;
        // For the modes that close the simulator, the abort is handled further down, once the quit
        // has been asked for and waited on.
        if (abort != RunAbort::None && !quitsBetweenPasses) {
            outcome.end = RunEnd::Aborted;
            return;
        }
        if (quitsBetweenPasses) {
            link_.AskSimulatorToQuit();
            WaitForSimulatorQuit(link_, clock_);
            if (abort != RunAbort::None) {
                outcome.end = RunEnd::Aborted;
                return;
            }
        }
    }
}

bool RunSequence::WaitForRemotePass()
{
    // Measured anew on each call, so every pass has its own 30 s to be prepared.
    const std::int64_t start = clock_.NowMs();
    for (;;) {
        if (link_.RemotePassPrepared())
            return true;
        // The launcher drops the request when it hands the pass over, and
        // marks the pass right after: one more look before giving up.
        if (!link_.RequestPending()) {
            clock_.Pump(kRunPollMs);
            return link_.RemotePassPrepared();
        }
        if (clock_.NowMs() - start > kStartWaitMs)
            return false;
        // A request to quit the program gives the same false as a timeout, and the caller reports
        // the pass as not prepared.
        if (clock_.Pump(kRunPollMs))
            return false;
    }
}

void RunSequence::RemoteFailed(const std::string& message, RunOutcome& outcome)
{
    // This only reports and records; the caller still has to return to stop the batch.
    questions_.ShowError(message);
    outcome.end = RunEnd::RemoteFailed;
}

bool RunSequence::TakePreparedPass(const RemotePass& pass, std::vector<FarmCase>& cases, RunOutcome& outcome)
{
    std::string error;
    std::optional<FarmCase> prepared = link_.TakeRemotePass(pass, error);
    if (!prepared) {
        RemoteFailed(error, outcome);
        return false;
    }
    // The order of taking becomes the case order, which ReadFarmCases follows when it reads the
    // results.
    cases.push_back(std::move(*prepared));
    return true;
}

std::optional<std::vector<FarmCase>> RunSequence::PrepareRemotePasses(const RunSelection& selection,
                                                                      const RunEntry& entry, RunOutcome& outcome)
{
    const int code = link_.SetRunOptions(selection.mode);
    // It is all or nothing: the first pass that fails returns no cases, and those already taken
    // are not sent.
    std::vector<FarmCase> cases;
    for (const auto& [lot, caseNumber] : PassesOf(selection)) {
        link_.SetNoEditorOnErrors(true);
        link_.ClearCompletionStatus();
        link_.ClearHandshake();
        if (!Request(selection, entry, code, lot, caseNumber, outcome))
            return std::nullopt;
        const std::string name = MonteCarloCaseName(lot, caseNumber);
        if (!WaitForRemotePass()) {
            RemoteFailed("The launcher did not prepare case " + name + " of " + entry.text +
                             " for the farm; nothing was sent.",
                         outcome);
            return std::nullopt;
        }
        if (!TakePreparedPass({name, RemoteNetlist::PreparedRun}, cases, outcome))
            return std::nullopt;
    }
    return cases;
}

RunSequence::SweepStepWait RunSequence::WaitForSweepStep()
{
    // The start wait covers one step, not the sweep: ten steps prepared at 20 s each get through,
    // although they take 200 s together.
    const std::int64_t start = clock_.NowMs();
    for (;;) {
        if (link_.RemotePassPrepared())
            return SweepStepWait::Prepared;
        // The sweep is over once the launcher's batch has ended and its
        // request is gone; one more look for a step marked as it ended.
        if (!link_.LauncherBatchRunning() && !link_.RequestPending()) {
            clock_.Pump(kRunPollMs);
            return link_.RemotePassPrepared() ? SweepStepWait::Prepared : SweepStepWait::SweepEnded;
        }
        // A request to quit the program is also reported as TimedOut, which ends the preparation
        // with a message.
        if (clock_.NowMs() - start > kStartWaitMs || clock_.Pump(kRunPollMs))
            return SweepStepWait::TimedOut;
    }
}

std::optional<std::vector<FarmCase>> RunSequence::PrepareRemoteSweep(const RunSelection& selection,
                                                                     const RunEntry& entry, RunOutcome& outcome)
{
    const int code = link_.SetRunOptions(RunMode::Sweep);
    link_.SetNoEditorOnErrors(true);
    link_.ClearCompletionStatus();
    link_.ClearHandshake();
    if (!Request(selection, entry, code, 0, 0, outcome))
        return std::nullopt;
    std::vector<FarmCase> cases;
    for (;;) {
        // Named from the number taken so far: the first step is S1, and with two cases in hand the
        // next is S3.
        const std::string name = SweepStepName(static_cast<int>(cases.size()));
        const SweepStepWait wait = WaitForSweepStep();
        if (wait == SweepStepWait::SweepEnded)
            break;
        if (wait == SweepStepWait::TimedOut) {
            RemoteFailed("The launcher did not prepare step " + name + " of " + entry.text +
                             " for the farm; nothing was sent.",
                         outcome);
            return std::nullopt;
        }
        // Taking the step also clears the launcher's mark; otherwise the next wait would find the
        // same step again.
        if (!TakePreparedPass({name, RemoteNetlist::SweepStep}, cases, outcome))
            return std::nullopt;
    }
    // Keeps an empty batch from reaching the cost question and the farm.
    if (cases.empty()) {
        RemoteFailed("The launcher prepared no step of " + entry.text +
                         " for the farm (see its message; the sweep needs its loops set up); nothing was sent.",
                     outcome);
        return std::nullopt;
    }
    return cases;
}

void RunSequence::RunRemoteSeries(const RunSelection& selection, RunOutcome& outcome)
{
    const std::vector<RunEntry> entries = EntriesThatRun(selection);
    // A Monte Carlo batch's count is known before anything is prepared; a
    // sweep's steps are counted as the launcher writes them, so its cost is
    // confirmed once they are, still before anything is sent.
    const bool sweep = selection.mode == RunMode::Sweep;
    // Asked once for all entries together: 2 entries with 3 lots of 4 cases ask about 24
    // simulations. A sweep is asked about entry by entry below, when earlier entries may already
    // have run.
    if (!sweep && !farm_->ConfirmCost(static_cast<int>(entries.size() * PassesOf(selection).size()))) {
        outcome.end = RunEnd::Declined;
        return;
    }
    for (const RunEntry& entry : entries) {
        // Every pass is drawn and written before anything is sent.
        link_.SetRemoteRuns(true);
        const std::optional<std::vector<FarmCase>> cases =
            sweep ? PrepareRemoteSweep(selection, entry, outcome) : PrepareRemotePasses(selection, entry, outcome);
        // Switched off before the result is looked at, so a failed preparation does not leave the
        // launcher preparing passes instead of starting the simulator.
        link_.SetRemoteRuns(false);
        link_.SetRunOptions(RunMode::Standard);
        // The preparing method has already set the end and shown any message of its own.
        if (!cases)
            return;
        if (sweep && !farm_->ConfirmCost(static_cast<int>(cases->size()))) {
            outcome.end = RunEnd::Declined;
            return;
        }
        const FarmBatchEnd end = farm_->RunCases(*cases, entry.text);
        // The listings that came back, in case order.
        bool caseMissing = false;
        // Read before the end state is judged, so the cases that came back from a failed or
        // aborted batch still count.
        outcome.completed += ReadFarmCases(selection, entry, *cases, caseMissing);
        if (caseMissing || end.state == FarmJobState::Failed)
            outcome.errorRuns.push_back(entry.text + "  " + selection.faultText);
        if (end.state == FarmJobState::Aborted) {
            outcome.end = RunEnd::Aborted;
            return;
        }
        if (end.state == FarmJobState::Failed) {
            RemoteFailed(end.message, outcome);
            // Tells the caller that the farm did not answer, as opposed to a batch that failed
            // there.
            outcome.remoteDeselected = end.unreachable;
            return;
        }
    }
}

} // namespace browser
