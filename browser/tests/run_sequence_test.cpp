// Running selected test configurations: the requests each mode makes and in
// which order, the listing read after each scripted run, the time limit, a
// simulator that will not quit, the refusals before anything runs, errors
// reported by the simulator and the reference run. The launcher, the
// simulator and the clock are stubs: the clock is virtual, so a 10 s wait
// takes no time.
#include "browser/netlist/browser_app.h"
#include "browser/netlist/output_evaluation.h"
#include "browser/netlist/run_sequence.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "common/ipc_billboard.h"
#include "fake_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace browser;

namespace {

class RunSeqClock;

// The launcher and a simulator that follow the virtual clock: a posted
// request is taken after 100 ms, the simulator runs from 200 ms for
// `runMs` (forever when negative, until told to quit), then the request
// clears.
class RunSeqLauncher : public RunLink {
public:
    bool present = true;
    bool running = false;       // the simulator runs
    bool quitsWhenAsked = true; // a quit request stops it
    bool takesRequests = true;  // the launcher takes posted requests
    bool staysOpen = false;     // the simulator stays open after its run, keeping the request
    bool busy = false;          // the mailbox's busy mark
    int pausedMs = 0;           // an open simulator waits this long for its Run, not busy
    int runMs = 500;
    std::vector<int> errorRuns; // request numbers (from 0) the simulator fails
    int refuseFrom = -1;        // requests from this number on are refused

    std::vector<RunRequest> requests;
    std::vector<std::int64_t> quitTimes;
    std::vector<bool> runningAtQuit;
    std::vector<bool> noEditorAtRequest;
    std::vector<RunMode> optionModes;
    std::int64_t now = 0;

    int series = 0; // series begun
    void BeginSeries() override { ++series; }
    bool LauncherPresent() const override { return present; }
    bool SimulatorRunning() const override { return running; }
    void SetSimulatorBusy(bool on) override { busy = on; }
    bool SimulatorIdle() const override { return running && !busy && ranToEnd_; }
    bool RequestPending() const override { return pending_; }
    bool RequestTaken() const override { return taken_; }
    bool SimulatorReportedErrors() const override { return status_ == 'e'; }
    void ClearCompletionStatus() override
    {
        status_ = 0;
        ranToEnd_ = false;
    }
    void ClearHandshake() override {}
    void SetNoEditorOnErrors(bool on) override { noEditor_ = on; }
    void AskSimulatorToQuit() override
    {
        quitTimes.push_back(now);
        runningAtQuit.push_back(running);
        if (batch_) { // the batch stops
            batch_ = false;
            seriesPosted_ = false;
            return;
        }
        if (quitsWhenAsked && running)
            Stop();
        else if (pending_ && !running && requestAt_ >= 0)
            pending_ = false; // a run that never started is dropped
    }
    int SetRunOptions(RunMode mode) override
    {
        optionModes.push_back(mode);
        static const int codes[] = {0, 34, 33, 35, 36, 1};
        return codes[static_cast<int>(mode)];
    }
    bool RequestSimulation(const RunRequest& request) override
    {
        if (refuseFrom >= 0 && static_cast<int>(requests.size()) >= refuseFrom)
            return false;
        if (remoteOn && request.code == 34) {
            // A sweep: its batch leaves sweepSteps steps one after another.
            stepsTaken_ = 0;
            batch_ = sweepSteps > 0;
            prepared_ = batch_ && prepareFailsAt != 0;
            seriesOfRequest.emplace_back(0, 0);
            requests.push_back(request);
            noEditorAtRequest.push_back(noEditor_);
            return true;
        }
        if (!remoteOn && request.code == 34 && sweepSteps > 0) {
            // A sweep run here: the launcher's batch runs its steps for
            // seriesMs, the request posted meanwhile.
            seriesOfRequest.emplace_back(0, 0);
            requests.push_back(request);
            noEditorAtRequest.push_back(noEditor_);
            pending_ = true;
            taken_ = false;
            requestAt_ = now;
            seriesPosted_ = true;
            return true;
        }
        if (remoteOn) {
            // Prepared for the farm at once: the request dropped, the pass marked.
            prepared_ = static_cast<int>(requests.size()) != prepareFailsAt;
            seriesOfRequest.emplace_back(0, 0);
            requests.push_back(request);
            noEditorAtRequest.push_back(noEditor_);
            return true;
        }
        seriesOfRequest.emplace_back(0, 0);
        requests.push_back(request);
        noEditorAtRequest.push_back(noEditor_);
        pending_ = true;
        taken_ = false;
        requestAt_ = now;
        return true;
    }

    // The launcher's own series: taken after 100 ms, its batch then runs
    // for seriesMs (forever when negative, until told to quit); the request
    // stays posted.
    int seriesMs = 300;
    std::vector<std::pair<int, int>> seriesOfRequest; // lots and cases of each request; 0, 0 for a single run
    bool RequestLauncherSeries(const RunRequest& request, int lots, int cases) override
    {
        if (!RequestSimulation(request))
            return false;
        seriesOfRequest.back() = {lots, cases};
        seriesPosted_ = true;
        return true;
    }
    bool LauncherBatchRunning() const override { return batch_; }

    // Remote runs: with them on, each request is prepared for the farm at
    // once, but for the request numbered prepareFailsAt (from 0), which the
    // launcher drops without preparing. A sweep's request (code 34) leaves
    // sweepSteps steps, the next once the last is taken; the step numbered
    // prepareFailsAt never comes. Remote runs switched off end the sweep.
    bool remoteOn = false;
    std::vector<bool> remoteSwitches;
    int prepareFailsAt = -1;
    int sweepSteps = 0;
    std::vector<std::string> taken; // the cases taken, in order
    std::vector<RemoteNetlist> takenNetlists;
    void SetRemoteRuns(bool on) override
    {
        remoteOn = on;
        remoteSwitches.push_back(on);
        if (!on)
            batch_ = false;
    }
    bool RemotePassPrepared() const override { return prepared_; }
    std::optional<FarmCase> TakeRemotePass(const RemotePass& pass, std::string&) override
    {
        prepared_ = false;
        taken.push_back(pass.name);
        takenNetlists.push_back(pass.netlist);
        if (batch_ && ++stepsTaken_ < sweepSteps)
            prepared_ = stepsTaken_ != prepareFailsAt;
        else
            batch_ = false;
        return FarmCase{pass.name, "/w/amp/" + pass.name + ".ckt", "/w/amp"};
    }

    void Advance(std::int64_t time)
    {
        now = time;
        if (seriesPosted_) {
            AdvanceSeries();
            return;
        }
        if (!pending_)
            return;
        if (!taken_ && takesRequests && now - requestAt_ >= 100)
            taken_ = true;
        if (taken_ && !running && now - requestAt_ >= 200) {
            running = true;
            startedAt_ = now;
            if (pausedMs > 0) {
                busy = false; // loaded and paused
                runAt_ = now + pausedMs;
            }
        }
        if (running && runAt_ >= 0 && now >= runAt_) {
            busy = true; // Run pressed
            startedAt_ = now;
            runAt_ = -1;
        }
        if (runAt_ >= 0)
            return;
        if (running && runMs >= 0 && now - startedAt_ >= runMs) {
            if (!staysOpen)
                Stop();
            else if (busy)
                EndRunStayingOpen();
        }
    }

private:
    void AdvanceSeries()
    {
        if (!taken_ && now - requestAt_ >= 100) {
            taken_ = true;
            batch_ = true;
        }
        if (batch_ && seriesMs >= 0 && now - requestAt_ >= 100 + seriesMs) {
            batch_ = false;
            seriesPosted_ = false;
        }
    }
    void Stop()
    {
        running = false;
        pending_ = false;
        NoteStatus();
    }
    // The run is over; the simulator waits for the next and nobody clears
    // the request.
    void EndRunStayingOpen()
    {
        busy = false;
        ranToEnd_ = true;
        NoteStatus();
    }
    void NoteStatus()
    {
        const int number = static_cast<int>(requests.size()) - 1;
        status_ = std::find(errorRuns.begin(), errorRuns.end(), number) != errorRuns.end() ? 'e' : 0;
    }

    bool pending_ = false;
    bool prepared_ = false;
    int stepsTaken_ = 0;
    bool seriesPosted_ = false;
    bool batch_ = false;
    bool ranToEnd_ = false; // the completion status of an open simulator
    bool taken_ = false;
    bool noEditor_ = false;
    int status_ = 0;
    std::int64_t requestAt_ = -1;
    std::int64_t runAt_ = -1;
    std::int64_t startedAt_ = 0;
};

class RunSeqClock : public RunClock {
public:
    explicit RunSeqClock(RunSeqLauncher& launcher) : launcher_(launcher) {}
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
        launcher_.Advance(now_);
    }
    std::int64_t now_ = 0;
    RunSeqLauncher& launcher_;
};

// Evaluates a listing whose value is the run's number (1, 2, ...), and
// notes what each evaluation was told.
class RunSeqListing : public RunListing, public OutputNames {
public:
    struct Read {
        Simulation* simulation;
        OutputRunState state;
        int lot = -1; // of a case of the launcher's series; -1 for a single run
        int caseNumber = -1;
        bool lastCase = false;
        std::int64_t at = 0;       // when it was read
        std::string caseName = {}; // the name of a farm's case or of a sweep's step
    };
    std::vector<Read> reads;
    int casesLeft = 1000000; // cases of a series with a listing; the later ones have none
    int sweepSteps = 1;      // the steps of each sweep that left a listing
    const RunSeqLauncher* launcher = nullptr;

    void Evaluate(Simulation& simulation, const OutputRunState& state) override
    {
        reads.push_back({&simulation, state, -1, -1, false, launcher ? launcher->now : 0});
        Judge(simulation, state);
    }
    bool EvaluateCase(Simulation& simulation, const OutputRunState& state, int lot, int caseNumber,
                      bool lastCase) override
    {
        if (casesLeft-- <= 0)
            return false;
        reads.push_back({&simulation, state, lot, caseNumber, lastCase, launcher ? launcher->now : 0});
        Judge(simulation, state);
        return true;
    }
    bool EvaluateFarmCase(Simulation& simulation, const OutputRunState& state, const FarmCase& farmCase) override
    {
        if (casesLeft-- <= 0)
            return false;
        reads.push_back({&simulation, state, -1, -1, false, launcher ? launcher->now : 0, farmCase.name});
        Judge(simulation, state);
        return true;
    }
    bool EvaluateSweepStep(Simulation& simulation, const OutputRunState& state, const std::string& name) override
    {
        if (name.size() < 2 || std::stoi(name.substr(1)) > sweepSteps)
            return false;
        reads.push_back({&simulation, state, -1, -1, false, launcher ? launcher->now : 0, name});
        Judge(simulation, state);
        return true;
    }
    void Judge(Simulation& simulation, const OutputRunState& state)
    {
        const std::string listing =
            "TRAN Analysis Measurements\r\nTest 1 Rise\r\nv(out) = " + std::to_string(reads.size()) + "\r\n";
        EvaluateOutput(listing, simulation, *this, state);
    }
    bool AnalysisInSetup(const std::string& keyword) const override { return keyword == "TRAN"; }
    std::optional<std::string> VectorName(int index) const override
    {
        return index == 0 ? std::optional<std::string>("v(out)") : std::nullopt;
    }
    std::string MeasureCall(const std::string& function, const std::string& vector) const override
    {
        return function + "(" + vector + ")";
    }
};

class RunSeqQuestions : public RunQuestions {
public:
    std::vector<std::string> asked;
    std::vector<std::string> errors;
    std::vector<bool> answers; // in order; missing answers are Yes
    bool Confirm(const std::string& question) override
    {
        asked.push_back(question);
        const std::size_t index = asked.size() - 1;
        return index < answers.size() ? answers[index] : true;
    }
    void ShowError(const std::string& message) override { errors.push_back(message); }
};

// A test configuration with one TRAN test measuring v(out).
std::unique_ptr<Simulation> RunSeqConfiguration(int configNumber)
{
    auto simulation = std::make_unique<Simulation>();
    simulation->configNumber = configNumber;
    SimRun* run = simulation->GetRun(static_cast<int>(AnalysisKind::TRAN));
    auto test = std::make_unique<CTest>();
    test->name = "Rise";
    test->kind = 1;
    test->ownerRun = run;
    auto measure = std::make_unique<CMeasure>();
    measure->vectorIndex = 0;
    measure->test = test.get();
    test->measurements.push_back(std::move(measure));
    run->tests.push_back(std::move(test));
    return simulation;
}

CMeasure& RunSeqMeasure(Simulation& simulation)
{
    return *simulation.GetRun(static_cast<int>(AnalysisKind::TRAN))->tests[0]->measurements[0];
}

// The stubs, two configurations "A" and "B", and a sequence over them.
struct RunSeqBench {
    RunSeqLauncher launcher;
    RunSeqClock clock{launcher};
    RunSeqListing listing;
    RunSeqQuestions questions;
    std::unique_ptr<Simulation> a = RunSeqConfiguration(1);
    std::unique_ptr<Simulation> b = RunSeqConfiguration(2);
    std::unique_ptr<Simulation> c = RunSeqConfiguration(3);
    RunSequence sequence{launcher, clock, listing, questions};
    RunSeqBench() { listing.launcher = &launcher; }

    RunSelection Select(int entries) const
    {
        RunSelection selection;
        Simulation* all[] = {a.get(), b.get(), c.get()};
        const char* texts[] = {"A", "B", "C"};
        for (int i = 0; i < entries; ++i)
            selection.entries.push_back({all[i], texts[i]});
        selection.faultText = "No Faults";
        return selection;
    }
    // The first entries, run by script as one launcher batch.
    RunSelection ScriptedBatch(int entries, RunMode mode = RunMode::Standard) const
    {
        RunSelection selection = Select(entries);
        selection.mode = mode;
        selection.useScript = true;
        selection.reduction = DataReduction::Batch;
        return selection;
    }
    // "<entry>:<lot>/<case>" of each request.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < launcher.requests.size(); ++i) {
            const RunRequest& r = launcher.requests[i];
            const char* name = r.simulation == a.get() ? "A" : r.simulation == b.get() ? "B" : "C";
            const auto [lots, cases] = launcher.seriesOfRequest[i];
            out.push_back(std::string(name) + ":" +
                          (lots > 0 ? "series " + std::to_string(lots) + "x" + std::to_string(cases)
                                    : std::to_string(r.lot) + "/" + std::to_string(r.caseNumber)));
        }
        return out;
    }
};

} // namespace

TEST(RunSequence, RequestsAndReadsOfEachMode)
{
    struct Case {
        const char* name;
        RunMode mode;
        bool useScript;
        DataReduction reduction;
        int entries, lots, cases;
        std::vector<std::string> requests;
        int reads;
        std::vector<std::string> asked; // every answer is Yes but the reference run's
        RunEnd end;
    };
    const std::string warning = kBatchWithoutScriptQuestion;
    const Case cases[] = {
        {"standard with the script",
         RunMode::Standard,
         true,
         DataReduction::Interactive,
         1,
         1,
         1,
         {"A:0/0"},
         1,
         {},
         RunEnd::Finished},
        {"standard without the script",
         RunMode::Standard,
         false,
         DataReduction::Interactive,
         1,
         1,
         1,
         {"A:0/0"},
         0,
         {},
         RunEnd::Finished},
        // A scripted batch hands the launcher's loop the whole series; its
        // six cases are read.
        {"monte carlo 2 lots x 3 cases",
         RunMode::MonteCarlo,
         true,
         DataReduction::Batch,
         1,
         2,
         3,
         {"A:series 2x3"},
         6,
         {ConfirmRunsQuestion(6), ReferenceRunQuestion(6)},
         RunEnd::Finished},
        {"monte carlo interactive",
         RunMode::MonteCarlo,
         true,
         DataReduction::Interactive,
         1,
         2,
         3,
         {"A:0/0", "A:0/1", "A:0/2", "A:1/0", "A:1/1", "A:1/2"},
         6,
         {ConfirmRunsQuestion(6), ReferenceRunQuestion(6)},
         RunEnd::Finished},
        {"monte carlo 0 lots x 4 cases",
         RunMode::MonteCarlo,
         true,
         DataReduction::Batch,
         1,
         0,
         4,
         {"A:series 1x4"},
         4,
         {ConfirmRunsQuestion(4), ReferenceRunQuestion(4)},
         RunEnd::Finished},
        // The launcher runs its own passes for one entry: the question counts
        // what that entry runs, and that is what is requested.
        {"monte carlo by the launcher, two entries",
         RunMode::MonteCarlo,
         false,
         DataReduction::Batch,
         2,
         2,
         3,
         {"A:0/0"},
         0,
         {warning, ConfirmRunsQuestion(6)},
         RunEnd::Finished},
        {"two entries in a batch",
         RunMode::Standard,
         true,
         DataReduction::Batch,
         2,
         1,
         1,
         {"A:0/0", "B:0/0"},
         2,
         {ConfirmRunsQuestion(2)},
         RunEnd::Finished},
        {"two entries in a batch without the script",
         RunMode::Standard,
         false,
         DataReduction::Batch,
         2,
         1,
         1,
         {"A:0/0", "B:0/0"},
         0,
         {warning, ConfirmRunsQuestion(2)},
         RunEnd::Finished},
        {"a sweep", RunMode::Sweep, true, DataReduction::Interactive, 1, 2, 3, {"A:0/0"}, 1, {}, RunEnd::Finished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeqBench bench;
        bench.questions.answers = std::vector<bool>(c.asked.size(), true);
        if (!c.asked.empty() && c.asked.back().find("reference") != std::string::npos)
            bench.questions.answers.back() = false;
        RunSelection selection = bench.Select(c.entries);
        selection.mode = c.mode;
        selection.useScript = c.useScript;
        selection.reduction = c.reduction;
        selection.lots = c.lots;
        selection.cases = c.cases;
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_EQ(bench.Requests(), c.requests);
        for (const RunRequest& request : bench.launcher.requests)
            EXPECT_EQ(request.script, c.useScript) << "the netlist carries the measurement script with Script on";
        EXPECT_EQ(static_cast<int>(bench.listing.reads.size()), c.reads);
        EXPECT_EQ(outcome.completed, c.reads);
        EXPECT_EQ(bench.questions.asked, c.asked);
        EXPECT_TRUE(bench.questions.errors.empty());
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_FALSE(outcome.referenceRun);
        // The launcher's Monte Carlo pass is handed its options once per entry.
        for (const RunRequest& r : bench.launcher.requests)
            EXPECT_EQ(r.code, c.mode == RunMode::MonteCarlo ? 33 : c.mode == RunMode::Sweep ? 34 : 0);
    }
}

TEST(RunSequence, WithoutTheScriptNothingWaitsForTheRun)
{
    RunSeqBench bench;
    bench.launcher.runMs = -1; // the simulator keeps running in the launcher's hands
    RunSelection selection = bench.Select(1);
    const RunOutcome outcome = bench.sequence.Run(selection);
    EXPECT_EQ(outcome.requested, 1);
    EXPECT_EQ(bench.clock.NowMs(), 0);
    EXPECT_TRUE(bench.launcher.quitTimes.empty());
    // A Monte Carlo run of the launcher's in a batch keeps the editor away.
    RunSeqBench batch;
    selection = batch.Select(2);
    selection.mode = RunMode::MonteCarlo;
    selection.reduction = DataReduction::Batch;
    batch.sequence.Run(selection);
    EXPECT_EQ(batch.launcher.noEditorAtRequest, std::vector<bool>{true});
}

TEST(RunSequence, MonteCarloReadsEveryPassIntoTheStatistics)
{
    // Watched pass by pass (one request each), or as the launcher's series
    // (one request, the cases read after it in lot and case order).
    for (const DataReduction reduction : {DataReduction::Interactive, DataReduction::Batch}) {
        const bool series = reduction == DataReduction::Batch;
        SCOPED_TRACE(series ? "the launcher's series" : "pass by pass");
        RunSeqBench bench;
        bench.questions.answers = {true, false};
        RunSelection selection = bench.Select(1);
        selection.mode = RunMode::MonteCarlo;
        selection.useScript = true;
        selection.reduction = reduction;
        selection.lots = 2;
        selection.cases = 3;
        bench.sequence.Run(selection);
        ASSERT_EQ(bench.listing.reads.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            const auto& read = bench.listing.reads[i];
            EXPECT_EQ(read.simulation, bench.a.get());
            EXPECT_TRUE(read.state.monteCarlo);
            EXPECT_EQ(read.state.restartSeries, i == 0) << i;
            EXPECT_FALSE(read.state.simulatorFailed);
            if (series) {
                EXPECT_EQ(read.lot, static_cast<int>(i) / 3) << i;
                EXPECT_EQ(read.caseNumber, static_cast<int>(i) % 3) << i;
                EXPECT_EQ(read.lastCase, i == 5) << i;
            }
        }
        // The runs read 1 .. 6: the last value stays, the mean is 3.5.
        const CMeasure& measure = RunSeqMeasure(*bench.a);
        EXPECT_EQ(measure.status, MeasureStatus::Measured);
        EXPECT_DOUBLE_EQ(measure.measuredValue, 6.0);
        EXPECT_EQ(measure.sampleCount, 6);
        EXPECT_DOUBLE_EQ(measure.mean, 3.5);
        // Pass by pass, each run ends before the next is requested: one quit
        // per pass. The launcher's batch ends by itself.
        EXPECT_EQ(bench.launcher.requests.size(), series ? 1u : 6u);
        EXPECT_EQ(bench.launcher.quitTimes.size(), series ? 0u : 6u);
    }
}

TEST(RunSequence, TheLaunchersSeriesIsReadWhenItsBatchEnds)
{
    struct Case {
        const char* name;
        int seriesMs;         // how long the launcher's batch runs; -1 until told to quit
        int casesWithListing; // the batch ended at the first case without one
        int timeLimitSeconds;
        bool refused;
        int completed;
        bool errorListed;
        RunEnd end;
    };
    const Case cases[] = {
        {"every case runs", 300, 6, 0, false, 6, false, RunEnd::Finished},
        {"the batch ends at a failed case", 300, 4, 0, false, 4, true, RunEnd::Finished},
        {"the time limit stops the batch", -1, 2, 1, false, 2, true, RunEnd::Aborted},
        {"the link refuses the series", 300, 6, 0, true, 0, false, RunEnd::RequestRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeqBench bench;
        bench.launcher.seriesMs = c.seriesMs;
        bench.launcher.refuseFrom = c.refused ? 0 : -1;
        bench.listing.casesLeft = c.casesWithListing;
        bench.questions.answers = {true, false};
        RunSelection selection = bench.ScriptedBatch(1, RunMode::MonteCarlo);
        selection.lots = 2;
        selection.cases = 3;
        selection.timeLimitSeconds = c.timeLimitSeconds;
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.completed, c.completed);
        EXPECT_EQ(outcome.errorRuns.size(), c.errorListed ? 1u : 0u);
        EXPECT_EQ(bench.launcher.noEditorAtRequest, std::vector<bool>(c.refused ? 0 : 1, true));
        // The launcher's options go back to a single run's after the series.
        ASSERT_FALSE(bench.launcher.optionModes.empty());
        EXPECT_EQ(bench.launcher.optionModes.front(), RunMode::MonteCarlo);
        EXPECT_EQ(bench.launcher.optionModes.back(), RunMode::Standard);
        if (c.seriesMs > 0 && !bench.listing.reads.empty()) {
            // Read once the batch is over, at the first look after it.
            EXPECT_GE(bench.listing.reads.front().at, 100 + c.seriesMs);
            EXPECT_LE(bench.listing.reads.front().at, 100 + c.seriesMs + 2 * kRunPollMs);
        }
    }
}

// A sweep run here is one request; the launcher's batch runs every step and
// keeps each step's listing, and once that batch has ended (not when the
// first step's simulator stops) the steps' listings are read in step order,
// each as a run of its own, as a farm's steps are.
TEST(RunSequence, ALocalSweepReadsEachStepWhenTheLaunchersBatchEnds)
{
    struct Case {
        const char* name;
        DataReduction reduction;
        int entries;
        int seriesMs; // -1: until told to quit
        int timeLimitSeconds;
        int stepsWithListing;
        std::vector<std::string> requests;
        std::vector<std::string> read; // the steps read, entry after entry
        std::vector<std::string> asked;
        bool errorListed;
        RunEnd end;
    };
    const std::vector<std::string> threeSteps = {"S1", "S2", "S3"};
    const Case cases[] = {
        {"watched",
         DataReduction::Interactive,
         1,
         2000,
         0,
         3,
         {"A:0/0"},
         threeSteps,
         {ReferenceRunQuestion(3)},
         false,
         RunEnd::Finished},
        {"a batch, a sweep per entry",
         DataReduction::Batch,
         2,
         2000,
         0,
         2,
         {"A:0/0", "B:0/0"},
         {"S1", "S2", "S1", "S2"},
         {ConfirmRunsQuestion(2), ReferenceRunQuestion(4)},
         false,
         RunEnd::Finished},
        {"the time limit stops the sweep after its first step",
         DataReduction::Interactive,
         1,
         -1,
         1,
         1,
         {"A:0/0"},
         {"S1"},
         {},
         false,
         RunEnd::Aborted},
        {"no step left a listing",
         DataReduction::Interactive,
         1,
         2000,
         0,
         0,
         {"A:0/0"},
         {},
         {},
         true,
         RunEnd::Finished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeqBench bench;
        bench.launcher.sweepSteps = 3;
        bench.launcher.seriesMs = c.seriesMs;
        bench.listing.sweepSteps = c.stepsWithListing;
        bench.questions.answers = std::vector<bool>(c.asked.size(), true);
        if (!c.asked.empty())
            bench.questions.answers.back() = false; // no reference run
        RunSelection selection = bench.Select(c.entries);
        selection.mode = RunMode::Sweep;
        selection.useScript = true;
        selection.reduction = c.reduction;
        selection.timeLimitSeconds = c.timeLimitSeconds;
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(bench.Requests(), c.requests);
        EXPECT_EQ(bench.questions.asked, c.asked);
        EXPECT_EQ(bench.launcher.noEditorAtRequest,
                  std::vector<bool>(c.requests.size(), c.reduction == DataReduction::Batch));
        std::vector<std::string> read;
        for (const auto& r : bench.listing.reads) {
            read.push_back(r.caseName);
            EXPECT_FALSE(r.state.monteCarlo) << "a sweep's steps are no series";
            EXPECT_FALSE(r.state.simulatorFailed) << "a step that left its listing ran to its end";
        }
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(outcome.completed, static_cast<int>(c.read.size()));
        EXPECT_EQ(outcome.errorRuns, std::vector<std::string>(c.errorListed ? 1 : 0, "A  No Faults"));
        if (!c.read.empty()) {
            // Each step's value in turn (the stub's listing holds the read's
            // number): the last step's stays.
            const CMeasure& last = RunSeqMeasure(c.entries > 1 ? *bench.b : *bench.a);
            EXPECT_EQ(last.status, MeasureStatus::Measured);
            EXPECT_DOUBLE_EQ(last.measuredValue, static_cast<double>(c.read.size()));
            EXPECT_EQ(last.sampleCount, 0) << "no Monte Carlo statistics";
        }
        if (c.seriesMs > 0 && !bench.listing.reads.empty()) {
            // At the first look after the batch ended.
            EXPECT_GE(bench.listing.reads.front().at, 100 + c.seriesMs);
            EXPECT_LE(bench.listing.reads.front().at, 100 + c.seriesMs + 2 * kRunPollMs);
        }
        // Each sweep in Sweep's options, single runs' after it.
        ASSERT_FALSE(bench.launcher.optionModes.empty());
        EXPECT_EQ(bench.launcher.optionModes.front(), RunMode::Sweep);
        EXPECT_EQ(bench.launcher.optionModes.back(), RunMode::Standard);
    }
}

TEST(RunSequence, TheTimeLimitAsksTheSimulatorToQuit)
{
    struct Case {
        const char* name;
        bool takesRequests;
        bool runningAtQuit;
    };
    const Case cases[] = {
        {"while the simulator runs", true, true},
        {"before the launcher takes the request", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeqBench bench;
        bench.launcher.runMs = -1; // runs until told to quit
        bench.launcher.takesRequests = c.takesRequests;
        RunSelection selection = bench.ScriptedBatch(2);
        selection.timeLimitSeconds = 2;
        const RunOutcome outcome = bench.sequence.Run(selection);
        ASSERT_FALSE(bench.launcher.quitTimes.empty());
        EXPECT_GT(bench.launcher.quitTimes[0], 2000);
        EXPECT_LE(bench.launcher.quitTimes[0], 2000 + kRunPollMs);
        EXPECT_EQ(bench.launcher.runningAtQuit[0], c.runningAtQuit);
        EXPECT_FALSE(bench.launcher.running);
        // The run's results are read as failed and the batch ends there.
        EXPECT_EQ(bench.Requests(), std::vector<std::string>{"A:0/0"});
        ASSERT_EQ(bench.listing.reads.size(), 1u);
        EXPECT_TRUE(bench.listing.reads[0].state.simulatorFailed);
        EXPECT_EQ(RunSeqMeasure(*bench.a).status, MeasureStatus::TestFailed);
        EXPECT_EQ(outcome.end, RunEnd::Aborted);
    }
}

TEST(RunSequence, ASimulatorThatStaysOpenEndsTheRunWhenItsRunIsOver)
{
    // Started at 200 ms, the run takes 500 ms, after the simulator waited
    // paused (not busy) for its Run.
    for (const int pausedMs : {0, 3000}) {
        SCOPED_TRACE(pausedMs);
        RunSeqBench bench;
        bench.launcher.staysOpen = true;
        bench.launcher.pausedMs = pausedMs;
        RunSelection selection = bench.Select(1);
        selection.useScript = true;
        selection.timeLimitSeconds = 60;
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_EQ(outcome.end, RunEnd::Finished);
        EXPECT_TRUE(bench.launcher.quitTimes.empty()) << "the run ended by itself, not by the time limit";
        EXPECT_TRUE(bench.launcher.running) << "the open simulator is left open";
        EXPECT_GE(bench.launcher.now, 200 + pausedMs + 500) << "not before the run is over";
        EXPECT_LE(bench.launcher.now, 200 + pausedMs + 500 + 2 * kRunPollMs) << "the run's end is seen at once";
        ASSERT_EQ(bench.listing.reads.size(), 1u);
        EXPECT_FALSE(bench.listing.reads[0].state.simulatorFailed);
    }
}

TEST(RunSequence, AScriptedSeriesOfShortRunsGoesOnAsSoonAsEachRunIsOver)
{
    // Each case, watched, is taken at 100 ms, runs from 200 ms for 20 ms;
    // whether the simulator ends or stays open after it, the next case is
    // requested within two looks at the mailbox of the run's end.
    for (const bool staysOpen : {false, true}) {
        SCOPED_TRACE(staysOpen);
        RunSeqBench bench;
        bench.launcher.staysOpen = staysOpen;
        bench.launcher.runMs = 20;
        RunSelection selection = bench.Select(1);
        selection.mode = RunMode::MonteCarlo;
        selection.useScript = true;
        selection.reduction = DataReduction::Interactive;
        selection.cases = 3;
        bench.questions.answers = {true, false}; // the three runs; no reference run
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_EQ(outcome.end, RunEnd::Finished);
        ASSERT_EQ(bench.listing.reads.size(), 3u);
        for (const auto& read : bench.listing.reads)
            EXPECT_FALSE(read.state.simulatorFailed);
        EXPECT_GE(bench.launcher.now, 3 * (200 + 20)) << "no case is read before its run is over";
        EXPECT_LE(bench.launcher.now, 3 * (200 + 20 + 2 * kRunPollMs)) << "each run's end is seen at once";
    }
}

TEST(RunSequence, ASimulatorThatWillNotQuitStopsTheRunAfterTenSeconds)
{
    struct Case {
        const char* name;
        bool quitsWhenAsked;
        int requests;
        std::vector<std::string> errors;
        RunEnd end;
    };
    const Case cases[] = {
        {"never quits", false, 0, {kSimulatorStuckMessage}, RunEnd::SimulatorStuck},
        {"quits when asked", true, 1, {}, RunEnd::Finished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeqBench bench;
        bench.launcher.running = true;
        bench.launcher.quitsWhenAsked = c.quitsWhenAsked;
        RunSelection selection = bench.Select(1);
        selection.useScript = false;
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_EQ(static_cast<int>(bench.launcher.requests.size()), c.requests);
        EXPECT_EQ(bench.questions.errors, c.errors);
        EXPECT_EQ(outcome.end, c.end);
        ASSERT_FALSE(bench.launcher.quitTimes.empty());
        EXPECT_EQ(bench.launcher.quitTimes[0], 0);
    }
    // The stuck simulator is waited for ten seconds of the clock, no more.
    RunSeqBench stuck;
    stuck.launcher.running = true;
    stuck.launcher.quitsWhenAsked = false;
    EXPECT_EQ(WaitForSimulatorQuit(stuck.launcher, stuck.clock), 0);
    EXPECT_GE(stuck.clock.NowMs(), kQuitWaitMs);
    EXPECT_LT(stuck.clock.NowMs(), kQuitWaitMs + 100);
}

TEST(RunSequence, NothingRunsWhenTheSelectionIsRefused)
{
    struct Case {
        const char* name;
        int entries;
        DataReduction reduction;
        bool useScript;
        bool launcherPresent;
        std::vector<bool> answers;
        std::vector<std::string> errors;
        RunEnd end;
    };
    const Case cases[] = {
        {"nothing selected", 0, DataReduction::Batch, true, true, {}, {kNoSelectionMessage}, RunEnd::NothingSelected},
        {"two selected for an interactive run",
         2,
         DataReduction::Interactive,
         true,
         true,
         {},
         {kOneInteractiveMessage},
         RunEnd::TooManySelected},
        {"no to the warning about output data", 2, DataReduction::Batch, false, true, {false}, {}, RunEnd::Declined},
        {"no to the count", 2, DataReduction::Batch, true, true, {false}, {}, RunEnd::Declined},
        {"no launcher",
         1,
         DataReduction::Batch,
         true,
         false,
         {},
         {"MARRIKS is not running.\nStart MARRIKS to run "
          "simulations."},
         RunEnd::NoLauncher},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeqBench bench;
        bench.launcher.present = c.launcherPresent;
        bench.questions.answers = c.answers;
        RunSelection selection = bench.Select(c.entries);
        selection.reduction = c.reduction;
        selection.useScript = c.useScript;
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_TRUE(bench.launcher.requests.empty());
        EXPECT_EQ(bench.questions.errors, c.errors);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(bench.questions.asked.size(), c.answers.size());
    }
}

TEST(RunSequence, ARefusedRequestEndsTheBatch)
{
    RunSeqBench bench;
    bench.launcher.refuseFrom = 1;
    RunSelection selection = bench.ScriptedBatch(3);
    const RunOutcome outcome = bench.sequence.Run(selection);
    EXPECT_EQ(bench.Requests(), std::vector<std::string>{"A:0/0"});
    EXPECT_EQ(outcome.completed, 1);
    EXPECT_EQ(outcome.end, RunEnd::RequestRefused);
}

TEST(RunSequence, SimulatorErrorsAreReadAsFailedAndListed)
{
    RunSeqBench bench;
    bench.launcher.errorRuns = {1};
    RunSelection selection = bench.ScriptedBatch(3);
    const RunOutcome outcome = bench.sequence.Run(selection);
    EXPECT_EQ(bench.Requests(), (std::vector<std::string>{"A:0/0", "B:0/0", "C:0/0"}));
    ASSERT_EQ(bench.listing.reads.size(), 3u);
    EXPECT_FALSE(bench.listing.reads[0].state.simulatorFailed);
    EXPECT_TRUE(bench.listing.reads[1].state.simulatorFailed);
    EXPECT_FALSE(bench.listing.reads[2].state.simulatorFailed);
    EXPECT_EQ(RunSeqMeasure(*bench.b).status, MeasureStatus::TestFailed);
    EXPECT_EQ(RunSeqMeasure(*bench.c).status, MeasureStatus::Measured);
    EXPECT_EQ(outcome.errorRuns, std::vector<std::string>{"B  No Faults"});
    EXPECT_EQ(bench.questions.errors, std::vector<std::string>{"Simulation Errors were encountered for:\n\n\tB  No "
                                                               "Faults\n"});
    // Every run of a batch keeps the editor away from the errors.
    EXPECT_EQ(bench.launcher.noEditorAtRequest, (std::vector<bool>{true, true, true}));
}

TEST(RunSequence, AReferenceRunFollowsOnceInStandardMode)
{
    RunSeqBench bench;
    RunSelection selection = bench.ScriptedBatch(1, RunMode::MonteCarlo);
    selection.lots = 1;
    selection.cases = 3;
    selection.faultPart = 4;
    const RunOutcome outcome = bench.sequence.Run(selection);
    EXPECT_TRUE(outcome.referenceRun);
    EXPECT_EQ(bench.questions.asked, (std::vector<std::string>{ConfirmRunsQuestion(3), ReferenceRunQuestion(3)}));
    // The launcher's series, then the reference run.
    EXPECT_EQ(bench.Requests(), (std::vector<std::string>{"A:series 1x3", "A:0/0"}));
    EXPECT_EQ(bench.launcher.optionModes,
              (std::vector<RunMode>{RunMode::MonteCarlo, RunMode::Standard, RunMode::Standard}));
    EXPECT_EQ(bench.launcher.requests[0].faultPart, 4);
    EXPECT_EQ(bench.launcher.requests[1].code, 0);
    EXPECT_EQ(bench.launcher.requests[1].faultPart, -1);
    ASSERT_EQ(bench.listing.reads.size(), 4u);
    EXPECT_FALSE(bench.listing.reads[3].state.monteCarlo);
    EXPECT_EQ(bench.launcher.series, 2);
}

TEST(RunSequence, TheDocumentLinkReadsAndWritesTheMailbox)
{
    using B = IpcBillboard;
    std::array<std::uint8_t, B::kSize> block{};
    IpcBillboard mailbox{std::span<std::uint8_t, B::kSize>(block)};
    CBrowserApp app;
    SpiceDoc doc(app);
    DocumentRunLink link(doc);
    // A series asks the netlister's once-per-series question again.
    doc.noMeasurementAsked = 1;
    link.BeginSeries();
    EXPECT_EQ(doc.noMeasurementAsked, 0);
    // Without the document's mailbox nothing is present or running.
    EXPECT_FALSE(link.LauncherPresent());
    link.AskSimulatorToQuit();
    doc.launcherLink.billboard = &mailbox;
    EXPECT_FALSE(link.LauncherPresent());
    mailbox.setByte(B::kLauncherPresent, B::kLauncherMark);
    mailbox.setByte(B::kSimulatorRunning, B::kSimulatorBatchStart);
    mailbox.setByte(B::kSchematicSimRequest, 1);
    mailbox.setByte(B::kRequestCode, B::kRequestSimulate);
    mailbox.setByte(B::kCompletionStatus, B::kStatusErrors);
    mailbox.setByte(B::kHandshake, B::kHandshakeEditor);
    EXPECT_TRUE(link.LauncherPresent());
    EXPECT_FALSE(link.LauncherBatchRunning());
    mailbox.setBits(B::kLauncherPresent, B::kLauncherBatchBit);
    EXPECT_TRUE(link.LauncherBatchRunning());
    EXPECT_TRUE(link.SimulatorRunning());
    EXPECT_TRUE(link.RequestPending());
    EXPECT_FALSE(link.RequestTaken());
    EXPECT_TRUE(link.SimulatorReportedErrors());
    mailbox.clear(B::kRequestCode);
    EXPECT_TRUE(link.RequestTaken());
    link.ClearCompletionStatus();
    link.ClearHandshake();
    EXPECT_FALSE(link.SimulatorReportedErrors());
    EXPECT_EQ(mailbox.byte(B::kHandshake), 0);
    // The quit and editor bytes are written only while the library holds
    // the mailbox.
    link.AskSimulatorToQuit();
    link.SetNoEditorOnErrors(true);
    EXPECT_EQ(mailbox.byte(B::kSimulatorCommand), 0);
    EXPECT_EQ(mailbox.byte(B::kNoEditorOnErrors), 0);
    app.link.connectedBillboard = &mailbox;
    link.AskSimulatorToQuit();
    link.SetNoEditorOnErrors(true);
    EXPECT_EQ(mailbox.byte(B::kSimulatorCommand), B::kCommandQuit);
    EXPECT_EQ(mailbox.byte(B::kNoEditorOnErrors), 1);
    link.SetNoEditorOnErrors(false);
    EXPECT_EQ(mailbox.byte(B::kNoEditorOnErrors), 0);
    // A run marks the simulator busy; the simulator's clearing it while it
    // stays open
    // makes it idle once it has written its completion status (a simulator
    // loaded and paused is not busy either).
    link.SetSimulatorBusy(true);
    EXPECT_EQ(mailbox.byte(B::kSimulatorBusy), 1);
    EXPECT_FALSE(link.SimulatorIdle());
    mailbox.clear(B::kSimulatorBusy);
    EXPECT_FALSE(link.SimulatorIdle()) << "loaded and paused";
    mailbox.setByte(B::kCompletionStatus, B::kStatusShowOutput);
    EXPECT_TRUE(link.SimulatorIdle());
    mailbox.clear(B::kSimulatorRunning);
    EXPECT_FALSE(link.SimulatorIdle());
    app.link.connectedBillboard = nullptr;
    doc.launcherLink.billboard = nullptr;
}

namespace {

// A farm that answers as told and notes what it was handed.
class RunSeqFarm : public RunFarm {
public:
    explicit RunSeqFarm(const RunSeqLauncher& launcher) : launcher_(launcher) {}
    bool confirms = true;
    FarmJobState end = FarmJobState::Finished;
    bool unreachable = false;
    std::vector<int> costCounts;
    std::vector<std::string> sent; // the cases' names, batch after batch
    std::vector<bool> remoteOnWhileSent;
    bool ConfirmCost(int count) override
    {
        costCounts.push_back(count);
        return confirms;
    }
    FarmBatchEnd RunCases(const std::vector<FarmCase>& cases, const std::string&) override
    {
        for (const FarmCase& farmCase : cases)
            sent.push_back(farmCase.name);
        remoteOnWhileSent.push_back(launcher_.remoteOn);
        if (unreachable)
            return {end, kFarmConnectionFailed, true};
        return {end, end == FarmJobState::Failed ? "1 of 6 cases did not come back.\nL1C3: failed" : "", false};
    }

private:
    const RunSeqLauncher& launcher_;
};

} // namespace

TEST(RunSequence, ARemoteBatchIsPreparedCaseByCaseThenSentAndRead)
{
    struct Case {
        const char* name;
        RunMode mode;
        bool withFarm;
        bool costConfirmed;
        int prepareFailsAt;
        FarmJobState farmEnd;
        int casesWithListing;
        int requests;
        int sent;
        int completed;
        bool errorListed;
        const char* error; // "" none
        RunEnd end;
    };
    const Case cases[] = {
        {"every case goes to the farm", RunMode::MonteCarlo, true, true, -1, FarmJobState::Finished, 6, 6, 6, 6, false,
         "", RunEnd::Finished},
        {"the cost is not confirmed", RunMode::MonteCarlo, true, false, -1, FarmJobState::Finished, 6, 0, 0, 0, false,
         "", RunEnd::Declined},
        {"a pass the launcher did not prepare", RunMode::MonteCarlo, true, true, 2, FarmJobState::Finished, 6, 3, 0, 0,
         false, "The launcher did not prepare case L1C3 of A for the farm; nothing was sent.", RunEnd::RemoteFailed},
        {"a case failed on the farm", RunMode::MonteCarlo, true, true, -1, FarmJobState::Failed, 5, 6, 6, 5, true,
         "1 of 6 cases did not come back.\nL1C3: failed", RunEnd::RemoteFailed},
        {"the farm batch was aborted", RunMode::MonteCarlo, true, true, -1, FarmJobState::Aborted, 2, 6, 6, 2, true, "",
         RunEnd::Aborted},
        {"neither a Monte Carlo batch nor a sweep", RunMode::Standard, true, true, -1, FarmJobState::Finished, 6, 0, 0,
         0, false, kRemoteNeedsMonteCarlo, RunEnd::RemoteFailed},
        {"an optimizer run", RunMode::Optimizer, true, true, -1, FarmJobState::Finished, 6, 0, 0, 0, false,
         kRemoteNeedsMonteCarlo, RunEnd::RemoteFailed},
        {"no farm set up", RunMode::MonteCarlo, false, true, -1, FarmJobState::Finished, 6, 0, 0, 0, false,
         kRemoteNoFarm, RunEnd::RemoteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeqBench bench;
        RunSeqFarm farm(bench.launcher);
        farm.confirms = c.costConfirmed;
        farm.end = c.farmEnd;
        if (c.withFarm)
            bench.sequence.SetFarm(&farm);
        bench.launcher.prepareFailsAt = c.prepareFailsAt;
        bench.listing.casesLeft = c.casesWithListing;
        bench.questions.answers = {true, false}; // the count, then no reference run
        RunSelection selection = bench.ScriptedBatch(1, c.mode);
        selection.lots = 2;
        selection.cases = 3;
        selection.remote = true;
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(static_cast<int>(bench.launcher.requests.size()), c.requests);
        EXPECT_EQ(static_cast<int>(farm.sent.size()), c.sent);
        EXPECT_EQ(outcome.completed, c.completed);
        std::vector<std::string> errors = bench.questions.errors;
        if (c.errorListed) {
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors.back(), ErrorRunsMessage({"A  No Faults"}));
            errors.pop_back();
        }
        EXPECT_EQ(errors, std::vector<std::string>(*c.error ? 1 : 0, c.error));
        if (c.requests == 0)
            continue;
        // Every pass drawn before anything was sent, in lot and case order,
        // with remote runs on only while the launcher prepares them.
        for (int i = 0; i < c.requests; ++i) {
            EXPECT_EQ(bench.launcher.requests[static_cast<std::size_t>(i)].lot, i / 3);
            EXPECT_EQ(bench.launcher.requests[static_cast<std::size_t>(i)].caseNumber, i % 3);
        }
        EXPECT_EQ(bench.launcher.remoteSwitches, (std::vector<bool>{true, false}));
        EXPECT_EQ(farm.costCounts, std::vector<int>{6});
        EXPECT_EQ(bench.launcher.optionModes.back(), RunMode::Standard);
        if (c.sent > 0) {
            EXPECT_EQ(farm.sent, (std::vector<std::string>{"L1C1", "L1C2", "L1C3", "L2C1", "L2C2", "L2C3"}));
            EXPECT_EQ(farm.remoteOnWhileSent, std::vector<bool>{false});
            ASSERT_FALSE(bench.listing.reads.empty());
            EXPECT_TRUE(bench.listing.reads.front().state.restartSeries);
            // The cases that came back, read in case order.
            std::vector<std::string> read;
            for (const auto& r : bench.listing.reads)
                read.push_back(r.caseName);
            EXPECT_EQ(read, std::vector<std::string>(farm.sent.begin(), farm.sent.begin() + c.completed));
        }
    }
}

// A sweep to the farm: one request, each step the launcher leaves taken as
// a case of its own ("S1", ...) until its batch ends, the cost confirmed
// once the steps are counted, then one batch sent and each step's listing
// read; each selected test configuration runs its own sweep. A Monte Carlo
// batch of two configurations sends each configuration's cases in turn.
TEST(RunSequence, ARemoteSweepSendsEachStepAsACase)
{
    struct Case {
        const char* name;
        RunMode mode;
        int entries;
        int sweepSteps;
        int prepareFailsAt;
        bool costConfirmed;
        std::vector<std::string> sent; // batch after batch
        std::vector<int> costCounts;
        int completed;
        const char* error; // "" none
        RunEnd end;
    };
    const std::vector<std::string> steps = {"S1", "S2", "S3", "S4"};
    const std::vector<std::string> twice = {"S1", "S2", "S1", "S2"};
    const std::vector<std::string> lots = {"L1C1", "L1C2", "L1C1", "L1C2"};
    const Case cases[] = {
        {"every step goes to the farm", RunMode::Sweep, 1, 4, -1, true, steps, {4}, 4, "", RunEnd::Finished},
        {"two configurations, a sweep each", RunMode::Sweep, 2, 2, -1, true, twice, {2, 2}, 4, "", RunEnd::Finished},
        {"two Monte Carlo configurations", RunMode::MonteCarlo, 2, 0, -1, true, lots, {4}, 4, "", RunEnd::Finished},
        {"the cost of the steps is not confirmed", RunMode::Sweep, 1, 4, -1, false, {}, {4}, 0, "", RunEnd::Declined},
        {"the launcher prepared no step",
         RunMode::Sweep,
         1,
         0,
         -1,
         true,
         {},
         {},
         0,
         "The launcher prepared no step of A for the farm (see its message; the sweep needs its loops set up); "
         "nothing was sent.",
         RunEnd::RemoteFailed},
        {"a step never comes",
         RunMode::Sweep,
         1,
         4,
         2,
         true,
         {},
         {},
         0,
         "The launcher did not prepare step S3 of A for the farm; nothing was sent.",
         RunEnd::RemoteFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSeqBench bench;
        RunSeqFarm farm(bench.launcher);
        farm.confirms = c.costConfirmed;
        bench.sequence.SetFarm(&farm);
        bench.launcher.sweepSteps = c.sweepSteps;
        bench.launcher.prepareFailsAt = c.prepareFailsAt;
        // The count (asked above one simulation; a sweep counts one), then no
        // reference run.
        const bool countAsked = c.entries > 1 || c.mode == RunMode::MonteCarlo;
        bench.questions.answers = countAsked ? std::vector<bool>{true, false} : std::vector<bool>{false};
        RunSelection selection = bench.ScriptedBatch(c.entries, c.mode);
        selection.lots = 1;
        selection.cases = 2;
        selection.remote = true;
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(farm.sent, c.sent);
        EXPECT_EQ(farm.costCounts, c.costCounts);
        EXPECT_EQ(outcome.completed, c.completed);
        EXPECT_EQ(bench.questions.errors, std::vector<std::string>(*c.error ? 1 : 0, c.error));
        // Remote runs on only while the launcher prepares, off before anything
        // is sent (which also ends a sweep the farm side gave up on).
        for (bool on : farm.remoteOnWhileSent)
            EXPECT_FALSE(on);
        EXPECT_FALSE(bench.launcher.remoteOn);
        EXPECT_FALSE(bench.launcher.LauncherBatchRunning());
        EXPECT_EQ(bench.launcher.optionModes.back(), RunMode::Standard);
        std::vector<std::string> read;
        for (const auto& r : bench.listing.reads) {
            read.push_back(r.caseName);
            // A sweep's steps are runs of their own, not a series.
            EXPECT_EQ(r.state.monteCarlo, c.mode == RunMode::MonteCarlo) << r.caseName;
        }
        EXPECT_EQ(read, c.sent);
        if (c.mode != RunMode::Sweep)
            continue;
        // One request per configuration, in Sweep's options; each step from
        // the sweep's own netlist.
        EXPECT_EQ(static_cast<int>(bench.launcher.requests.size()), c.error[0] ? 1 : c.entries);
        for (const RunRequest& request : bench.launcher.requests)
            EXPECT_EQ(request.code, 34);
        for (RemoteNetlist netlist : bench.launcher.takenNetlists)
            EXPECT_EQ(netlist, RemoteNetlist::SweepStep);
    }
}

// A farm that does not answer says Remote Spice is de-selected, and the run
// says so to its page; any other failure leaves the choice as it was.
TEST(RunSequence, AFarmThatDoesNotAnswerDeselectsRemoteSpice)
{
    for (const bool unreachable : {true, false}) {
        SCOPED_TRACE(unreachable ? "unreachable" : "a case failed");
        RunSeqBench bench;
        RunSeqFarm farm(bench.launcher);
        farm.end = FarmJobState::Failed;
        farm.unreachable = unreachable;
        bench.sequence.SetFarm(&farm);
        bench.questions.answers = {true, false};
        RunSelection selection = bench.ScriptedBatch(1, RunMode::MonteCarlo);
        selection.cases = 2;
        selection.remote = true;
        const RunOutcome outcome = bench.sequence.Run(selection);
        EXPECT_EQ(outcome.end, RunEnd::RemoteFailed);
        EXPECT_EQ(outcome.remoteDeselected, unreachable);
        ASSERT_FALSE(bench.questions.errors.empty());
        EXPECT_EQ(bench.questions.errors.front() == kFarmConnectionFailed, unreachable);
    }
}

// What the launcher left beside the drawing, the pass taken, and the case
// the farm gets: the prepared netlist goes where a local batch writes the
// case, and the launcher may go on once its marks are clear, also when
// nothing could be taken.
TEST(RunSequence, TheDocumentLinkHandsAPreparedPassToTheFarm)
{
    namespace fs = std::filesystem;
    using B = IpcBillboard;
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> besideTheDrawing; // file, text
        RemotePass pass;
        const char* caseText; // nullptr: nothing taken
    };
    const Case cases[] = {
        {"a Monte Carlo pass",
         {{"amp.ckt", "* lot 2 case 3, drawn\n.end\n"}},
         {"L2C3", RemoteNetlist::PreparedRun},
         "* lot 2 case 3, drawn\n.end\n"},
        {"no prepared netlist", {}, {"L1C1", RemoteNetlist::PreparedRun}, nullptr},
        {"a sweep's step is its own netlist, not the run's",
         {{"amp.ckt", "* the prepared run\n.end\n"}, {"amp.opt", "* step 2, RL = 2k\n.end\n"}},
         {"S2", RemoteNetlist::SweepStep},
         "* step 2, RL = 2k\n.end\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::uint8_t, B::kSize> block{};
        IpcBillboard mailbox{std::span<std::uint8_t, B::kSize>(block)};
        const fs::path folder = fs::path(::testing::TempDir()) / "remote pass";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [file, text] : c.besideTheDrawing)
            std::ofstream(folder / file) << text;
        browsertest::Drawing drawing;
        drawing.fake->path = (folder / "amp.DWG").string();
        SpiceDoc& doc = *drawing.doc;
        doc.launcherLink.billboard = &mailbox;
        DocumentRunLink link(doc);
        EXPECT_FALSE(link.RemotePassPrepared());
        mailbox.setByte(B::kRemoteSimRequest, 1);
        mailbox.setByte(B::kHandshake, B::kHandshakeEditor);
        EXPECT_TRUE(link.RemotePassPrepared());
        std::string error;
        const std::optional<FarmCase> taken = link.TakeRemotePass(c.pass, error);
        EXPECT_EQ(mailbox.byte(B::kRemoteSimRequest), 0);
        EXPECT_EQ(mailbox.byte(B::kHandshake), 0);
        if (!c.caseText) {
            EXPECT_FALSE(taken);
            EXPECT_NE(error.find(c.pass.name), std::string::npos) << error;
        } else {
            ASSERT_TRUE(taken) << error;
            EXPECT_EQ(taken->name, c.pass.name);
            EXPECT_EQ(fs::path(taken->netlistPath), folder / "amp" / (c.pass.name + ".ckt"));
            EXPECT_EQ(fs::path(taken->resultFolder), folder / "amp");
            std::ifstream copied(taken->netlistPath);
            std::stringstream text;
            text << copied.rdbuf();
            EXPECT_EQ(text.str(), c.caseText);
        }
        doc.launcherLink.billboard = nullptr;
        fs::remove_all(folder);
    }
}

// The listings the document reads after a batch: a sweep step's and a
// Monte Carlo case's in the folder named after the drawing, a farm's case
// in its result folder; a missing one is not read.
TEST(RunSequence, TheDocumentListingReadsEachCaseFromItsFolder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(::testing::TempDir()) / "case listings";
    fs::remove_all(folder);
    fs::create_directories(folder / "amp");
    fs::create_directories(folder / "farm");
    auto listing = [](double value) {
        return "TRAN Analysis Measurements\nTest 1 Rise\nrise = " + std::to_string(value) + "\n";
    };
    std::ofstream(folder / "amp" / "S1.out") << listing(1000);
    std::ofstream(folder / "amp" / "S2.out") << listing(2000);
    std::ofstream(folder / "amp" / "L1C2.out") << listing(12);
    std::ofstream(folder / "farm" / "S7.out") << listing(7);
    browsertest::Drawing drawing;
    drawing.fake->path = (folder / "amp.DWG").string();
    drawing.fake->analyses["TRAN"] = ".TRAN 1u 1m";
    SpiceDoc& doc = *drawing.doc;
    Simulation simulation;
    SimRun* run = simulation.GetRun(static_cast<int>(AnalysisKind::TRAN));
    run->tests.push_back(std::make_unique<CTest>());
    CTest& test = *run->tests.back();
    test.name = "rise";
    test.kind = 2; // a script measurement: its value line carries the test's name
    test.ownerRun = run;
    test.measurements.push_back(std::make_unique<CMeasure>());
    CMeasure& measure = *test.measurements.back();
    measure.test = &test;
    std::vector<std::string> problems;
    DocumentRunListing reader(doc, [&problems](const std::string& message) { problems.push_back(message); });
    struct Read {
        const char* name;
        std::function<bool()> read;
        bool found;
        double value;
    };
    const Read reads[] = {
        {"step S1", [&] { return reader.EvaluateSweepStep(simulation, {}, SweepStepName(0)); }, true, 1000},
        {"step S2", [&] { return reader.EvaluateSweepStep(simulation, {}, SweepStepName(1)); }, true, 2000},
        {"no step S3", [&] { return reader.EvaluateSweepStep(simulation, {}, SweepStepName(2)); }, false, 2000},
        {"case L1C2", [&] { return reader.EvaluateCase(simulation, {}, 0, 1, false); }, true, 12},
        {"a farm's step",
         [&] {
             return reader.EvaluateFarmCase(simulation, {}, {"S7", "", (folder / "farm").string()});
         },
         true, 7},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.read(), r.found);
        EXPECT_EQ(measure.status, MeasureStatus::Measured);
        EXPECT_DOUBLE_EQ(measure.measuredValue, r.value);
    }
    EXPECT_TRUE(problems.empty()) << problems.front();
    fs::remove_all(folder);
}
