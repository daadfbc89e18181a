// A remote batch's stages over a transport that fails where it is told to:
// only the stages whose work was done are marked, a failure stops the job at
// its stage with the scheduler's words, and abort says what finished.
#include "browser/launcher/farm_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace browser;

namespace {

enum class FarmJobFault { None, Connect, Submit, Poll, Collect };

class FaultyFarmTransport : public FarmTransport {
public:
    explicit FaultyFarmTransport(FarmJobFault fault) : fault_(fault) {}
    FarmResult Connect() override
    {
        ++connects;
        return Answer(FarmJobFault::Connect, "Slurmctld(primary) at c1 is UP",
                      "The cluster's controller does not answer: Slurmctld(primary) at c1 is DOWN");
    }
    FarmResult Submit(const std::vector<FarmCase>& cases, const std::string&, double caseSeconds) override
    {
        submittedCaseSeconds = caseSeconds;
        submitted = static_cast<int>(cases.size());
        return Answer(FarmJobFault::Submit, "Submitted as job 7.", "sbatch: error: Invalid partition name specified");
    }
    FarmResult Poll(FarmProgress& progress) override
    {
        ++polls;
        progress = {};
        progress.finished = polls >= pollsUntilFinished;
        progress.completed = progress.finished ? submitted : 0;
        progress.running = submitted - progress.completed;
        return Answer(FarmJobFault::Poll, "7_1|RUNNING", "squeue: error: Unable to contact slurm controller");
    }
    FarmResult Collect(FarmCollection& collection) override
    {
        ++collects;
        collection.collected = fault_ == FarmJobFault::Collect ? submitted - 1 : submitted;
        if (fault_ == FarmJobFault::Collect)
            collection.missing = {"L1C2: failed"};
        return Answer(FarmJobFault::Collect, "Collected all cases.", "Collected 1 of 2 cases.\nL1C2: failed");
    }
    FarmResult CheckNodes() override { return {true, {}}; }
    FarmResult Receive(FarmProgress&) override { return {true, {}}; }
    FarmResult Abort() override
    {
        ++aborts;
        return {true, "The batch was cancelled; 1 of 2 cases finished."};
    }
    void Release() override { ++releases; }

    double submittedCaseSeconds = 0.0;
    int releases = 0;
    int connects = 0;
    int submitted = 0;
    int polls = 0;
    int collects = 0;
    int aborts = 0;
    int pollsUntilFinished = 2;

private:
    FarmResult Answer(FarmJobFault here, const char* good, const char* bad)
    {
        return fault_ == here ? FarmResult{false, bad} : FarmResult{true, good};
    }
    FarmJobFault fault_;
};

std::vector<FarmCase> TwoFarmJobCases()
{
    return {{"L1C1", "/w/amp/L1C1.ckt", "/w/amp"}, {"L1C2", "/w/amp/L1C2.ckt", "/w/amp"}};
}

// The marks as letters: '-' not reached, 'A' active, 'D' done, 'F' failed.
std::string FarmJobMarks(const FarmJob& job)
{
    std::string marks;
    for (int i = 0; i < kFarmStageCount; ++i)
        marks += "-ADF"[static_cast<int>(job.mark(static_cast<FarmStage>(i)))];
    return marks;
}

void RunFarmJob(FarmJob& job)
{
    for (int tick = 1; tick <= 50 && !job.over(); ++tick)
        job.Step(1000 * tick);
}

} // namespace

TEST(FarmJob, StagesFollowTheWorkDone)
{
    FaultyFarmTransport transport(FarmJobFault::None);
    FarmJob job(transport, TwoFarmJobCases(), "amp", FarmStatus(1500.0, 0));
    EXPECT_EQ(FarmJobMarks(job), "A-------");
    job.Step(100);
    EXPECT_EQ(FarmJobMarks(job), "DA------");
    job.Step(200); // estimate
    job.Step(300); // send
    EXPECT_EQ(transport.submitted, 2);
    EXPECT_DOUBLE_EQ(transport.submittedCaseSeconds, 1.5); // the estimate's time of one case
    EXPECT_EQ(FarmJobMarks(job), "DDDA----");
    job.Step(400); // the run starts its clock
    EXPECT_TRUE(job.estimator().started());
    EXPECT_EQ(job.estimator().simCount, 2);
    job.Step(500); // first look: still running
    EXPECT_EQ(FarmJobMarks(job), "DDDDA---");
    EXPECT_EQ(job.progress().running, 2);
    RunFarmJob(job);
    EXPECT_EQ(job.state(), FarmJobState::Finished);
    EXPECT_EQ(FarmJobMarks(job), "DDDDDDDD");
    EXPECT_EQ(transport.polls, 2);
    EXPECT_EQ(transport.collects, 1);
    EXPECT_EQ(transport.releases, 1); // the job folder goes once collected
    EXPECT_EQ(job.failure(), "");
    // The message list holds the scheduler's answers under their stages.
    ASSERT_GE(job.messages().size(), 4u);
    EXPECT_EQ(job.messages()[0].text, "Slurmctld(primary) at c1 is UP");
    EXPECT_EQ(job.messages()[0].code, static_cast<int>(FarmStage::Connecting));
    EXPECT_EQ(job.messages()[1].text, "Estimated time for 2 cases: 1 s");
    EXPECT_EQ(job.messages()[2].text, "Submitted as job 7.");
    EXPECT_EQ(job.messages()[2].code, static_cast<int>(FarmStage::Preparing));
    job.Step(99999); // over: nothing more happens
    EXPECT_EQ(transport.collects, 1);
}

TEST(FarmJob, AFailureStopsAtItsStage)
{
    struct Row {
        FarmJobFault fault;
        const char* marks;
        const char* failure;
        const char* detail;
    };
    // A cluster that does not answer is asked again until the outage wait
    // (here 3 s) is over; then what finished is collected.
    const Row rows[] = {
        {FarmJobFault::Connect, "F-------", kFarmConnectionFailed, "is DOWN"},
        {FarmJobFault::Submit, "DDF-----", "The batch was not sent.", "Invalid partition name"},
        {FarmJobFault::Poll, "DDDDF---", "The cluster did not answer for 3 s, so the batch was given up.",
         "Unable to contact"},
        {FarmJobFault::Collect, "DDDDDF--", "1 of 2 cases did not come back.", "L1C2: failed"},
    };
    for (const Row& row : rows) {
        FaultyFarmTransport transport(row.fault);
        // A silent cluster whose cases never show as ended in the folder.
        transport.pollsUntilFinished = row.fault == FarmJobFault::Poll ? 1000 : 2;
        FarmJobLimits limits;
        limits.outageMs = 3000;
        FarmJob job(transport, TwoFarmJobCases(), "amp", FarmStatus(1000.0, 2), limits);
        RunFarmJob(job);
        EXPECT_EQ(job.state(), FarmJobState::Failed) << row.marks;
        EXPECT_EQ(FarmJobMarks(job), row.marks);
        EXPECT_EQ(job.failure(), row.failure);
        ASSERT_FALSE(job.messages().empty());
        // The scheduler's answer is listed once, under the stage that failed.
        int told = 0;
        for (const Msg& msg : job.messages()) {
            if (msg.text.find(row.detail) == std::string::npos)
                continue;
            ++told;
            EXPECT_EQ(msg.code, static_cast<int>(job.stage())) << row.marks;
        }
        EXPECT_EQ(told, 1) << row.marks;
        // What was sent is collected and its job folder removed.
        const bool sent = row.fault == FarmJobFault::Poll || row.fault == FarmJobFault::Collect;
        EXPECT_EQ(transport.collects, sent ? 1 : 0) << row.marks;
        EXPECT_EQ(transport.releases, sent ? 1 : 0) << row.marks;
        if (row.fault == FarmJobFault::Poll) {
            EXPECT_EQ(transport.polls, 5) << "asked at 0, 1, 2 and 3 s, and once more after the cancel";
            EXPECT_EQ(transport.aborts, 1);
        }
    }
}

TEST(FarmJob, AbortCancelsWhatWasSent)
{
    FaultyFarmTransport early(FarmJobFault::None);
    FarmJob notSent(early, TwoFarmJobCases(), "amp", FarmStatus(1000.0, 2));
    notSent.Step(1); // connected
    notSent.Abort();
    EXPECT_EQ(notSent.state(), FarmJobState::Aborted);
    EXPECT_EQ(early.aborts, 0);
    EXPECT_EQ(early.submitted, 0);
    EXPECT_EQ(FarmJobMarks(notSent), "D-------");
    notSent.Step(2);
    EXPECT_EQ(early.submitted, 0); // an aborted job sends nothing afterwards

    FaultyFarmTransport running(FarmJobFault::None);
    running.pollsUntilFinished = 1000;
    FarmJob sent(running, TwoFarmJobCases(), "amp", FarmStatus(1000.0, 2));
    for (int tick = 1; tick <= 6; ++tick)
        sent.Step(tick);
    sent.Abort();
    EXPECT_EQ(sent.state(), FarmJobState::Aborted);
    EXPECT_EQ(running.aborts, 1);
    EXPECT_EQ(running.collects, 1); // what finished comes back
    EXPECT_EQ(FarmJobMarks(sent), "DDDDF---");
    bool told = false;
    for (const Msg& msg : sent.messages())
        told = told || msg.text == "The batch was cancelled; 1 of 2 cases finished.";
    EXPECT_TRUE(told);
}

namespace {

// A cluster whose polls answer from a script: each poll takes the next
// step (the last one repeats); a step that is not answered still carries
// what the job folder showed.
struct FarmPollStep {
    bool answered = true;
    int pending = 0;
    int running = 0;
    int completed = 0;
    std::vector<const char*> failures; // the failed cases' reasons, in case order
    int receiving = 0;
};

class ScriptedFarmTransport : public FarmTransport {
public:
    explicit ScriptedFarmTransport(std::vector<FarmPollStep> steps) : steps_(std::move(steps)) {}
    FarmResult Connect() override { return {true, "Slurmctld(primary) at c1 is UP"}; }
    FarmResult Submit(const std::vector<FarmCase>& cases, const std::string&, double) override
    {
        count_ = static_cast<int>(cases.size());
        return {true, "Submitted."};
    }
    FarmResult Poll(FarmProgress& progress) override
    {
        const FarmPollStep& step = steps_[std::min(polls++, steps_.size() - 1)];
        progress = {};
        progress.pending = cancelled ? 0 : step.pending;
        progress.running = cancelled ? 0 : step.running;
        progress.completed = step.completed;
        progress.receiving = step.receiving;
        for (std::size_t i = 0; i < step.failures.size(); ++i)
            progress.failures.push_back({static_cast<int>(i), "L1C" + std::to_string(i + 1), step.failures[i]});
        progress.failed = static_cast<int>(progress.failures.size()) +
                          (cancelled ? count_ - step.completed - static_cast<int>(step.failures.size()) : 0);
        progress.finished = progress.pending == 0 && progress.running == 0 && progress.receiving == 0;
        return step.answered || cancelled ? FarmResult{true, {}}
                                          : FarmResult{false, "squeue: error: Unable to contact slurm controller"};
    }
    FarmResult Receive(FarmProgress& progress) override
    {
        ++receives;
        progress.completed += std::min(takenInPerStep, progress.receiving);
        progress.receiving -= std::min(takenInPerStep, progress.receiving);
        progress.finished = progress.pending + progress.running + progress.receiving == 0;
        return {true, {}};
    }
    FarmResult CheckNodes() override
    {
        ++nodeChecks;
        return {true, nodesDown};
    }
    FarmResult Abort() override
    {
        cancelled = true;
        return {true, "The batch was cancelled."};
    }
    FarmResult Collect(FarmCollection& collection) override
    {
        ++collects;
        collection = {};
        return {true, "Collected."};
    }
    void Release() override { ++releases; }

    std::size_t polls = 0;
    int receives = 0;
    int takenInPerStep = 0;
    int nodeChecks = 0;
    int collects = 0;
    int releases = 0;
    bool cancelled = false;
    std::string nodesDown;

private:
    std::vector<FarmPollStep> steps_;
    int count_ = 0;
};

std::vector<FarmCase> FarmJobCases(int n)
{
    std::vector<FarmCase> cases;
    for (int i = 1; i <= n; ++i)
        cases.push_back({"L1C" + std::to_string(i), "/w/amp/L1C" + std::to_string(i) + ".ckt", "/w/amp"});
    return cases;
}

// Steps the job a second at a time until it is over or `seconds` passed;
// `watch` sees it after each step.
void RunFarmJobFor(FarmJob& job, int seconds, const std::function<void(const FarmJob&)>& watch = {})
{
    for (int tick = 1; tick <= seconds && !job.over(); ++tick) {
        job.Step(1000 * tick);
        if (watch)
            watch(job);
    }
}

} // namespace

// The controller stops answering for a while: the batch goes on being
// followed, says why it waits, and ends with what finished meanwhile.
TEST(FarmJob, AClusterThatStopsAnsweringForAWhileLosesNothing)
{
    std::vector<FarmPollStep> steps = {{true, 30, 10, 0, {}}};
    for (int i = 0; i < 8; ++i)
        steps.push_back({false, 30, 10, 2 * i, {}}); // finished cases come in through the silence
    steps.push_back({true, 0, 0, 40, {}});
    ScriptedFarmTransport transport(steps);
    FarmJob job(transport, FarmJobCases(40), "amp", FarmStatus(100.0, 40));
    std::vector<std::string> problems;
    RunFarmJobFor(job, 60, [&problems](const FarmJob& j) { problems.push_back(j.clusterProblem()); });
    EXPECT_EQ(job.state(), FarmJobState::Finished) << job.failure();
    EXPECT_EQ(job.progress().completed, 40);
    EXPECT_EQ(transport.cancelled, false);
    const auto silent = std::find_if(problems.begin(), problems.end(), [](const std::string& p) { return !p.empty(); });
    ASSERT_NE(silent, problems.end());
    EXPECT_EQ(*silent, "The cluster has not answered for 0 s (the batch is given up after 300 s): squeue: error: "
                       "Unable to contact slurm controller");
    EXPECT_EQ(problems.back(), "") << "said no longer once it answers";
}

TEST(FarmJob, TheFirstCasesFailingTheSameWayStopTheBatch)
{
    struct Row {
        const char* what;
        FarmPollStep step;
        bool stopped;
    };
    const char* engine = "error: the engine /bad/Tessaly4 cannot be run on node7";
    const Row rows[] = {
        {"three alike", {true, 30, 7, 0, {engine, engine, engine}}, true},
        {"alike but for numbers",
         {true,
          30,
          7,
          0,
          {"Error on line 3: q9 a b c nomodel", "Error on line 4: q9 a b c nomodel",
           "Error on line 12: q9 a b c nomodel"}},
         true},
        {"two only", {true, 30, 8, 0, {engine, engine}}, false},
        {"told apart", {true, 30, 7, 0, {engine, engine, "the engine was ended by signal 9"}}, false},
        {"one came back", {true, 29, 7, 1, {engine, engine, engine}}, false},
    };
    for (const Row& row : rows) {
        ScriptedFarmTransport transport({row.step});
        FarmJob job(transport, FarmJobCases(40), "amp", FarmStatus(100.0, 40));
        RunFarmJobFor(job, 8);
        EXPECT_EQ(job.state() == FarmJobState::Failed, row.stopped) << row.what;
        EXPECT_EQ(transport.cancelled, row.stopped) << row.what;
        if (!row.stopped)
            continue;
        EXPECT_EQ(job.failure(), "The first 3 cases all failed the same way, so the batch was stopped: " +
                                     std::string(row.step.failures[0]))
            << row.what;
        EXPECT_EQ(transport.collects, 1) << row.what;
        EXPECT_EQ(transport.releases, 1) << row.what;
        // The rest were cancelled, and say so.
        EXPECT_EQ(job.progress().failed, 40) << row.what;
    }
}

// The node stops taking jobs: once nothing has moved for the node check's
// time, the window says which nodes are down; when they stay down through
// the outage wait, the batch ends with what finished.
TEST(FarmJob, NodesThatStayDownAreNamedAndEndTheBatch)
{
    ScriptedFarmTransport transport({{true, 4, 2, 6, {}}, {true, 32, 0, 8, {}}});
    transport.nodesDown = "korvalen-node down* (Not responding)";
    FarmJobLimits limits;
    limits.nodeCheckMs = 5000;
    limits.outageMs = 20000;
    FarmJob job(transport, FarmJobCases(40), "amp", FarmStatus(100.0, 40), limits);
    std::vector<std::string> problems;
    RunFarmJobFor(job, 60, [&problems](const FarmJob& j) { problems.push_back(j.clusterProblem()); });
    EXPECT_EQ(job.state(), FarmJobState::Failed);
    EXPECT_EQ(job.failure(), "No node of the cluster took the batch's cases for 20 s, so the batch was given up: "
                             "korvalen-node down* (Not responding)");
    EXPECT_TRUE(std::count(problems.begin(), problems.end(),
                           "No node of the cluster takes jobs: korvalen-node down* (Not responding)") > 0);
    // Asked every 5 s while it waited, not at each poll.
    EXPECT_GE(transport.nodeChecks, 4);
    EXPECT_LE(transport.nodeChecks, 6);
    EXPECT_TRUE(transport.cancelled);
    EXPECT_EQ(transport.collects, 1);

    // Cases that run keep the nodes from being asked about.
    ScriptedFarmTransport busy({{true, 30, 4, 6, {}}});
    FarmJob running(busy, FarmJobCases(40), "amp", FarmStatus(100.0, 40), limits);
    RunFarmJobFor(running, 30);
    EXPECT_FALSE(running.over());
    EXPECT_EQ(busy.nodeChecks, 0);
}

TEST(FarmJob, EarlierResultsOfTheCasesGoBeforeAnythingIsAsked)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "farm_job_earlier";
    std::filesystem::create_directories(folder);
    const std::vector<std::string> earlier = {"L1C1.out", "L1C1.raw", "L1C2.farm.log", "L1C2.out.farm-partial"};
    for (const std::string& name : earlier)
        std::ofstream(folder / name) << "an earlier batch's";
    std::ofstream(folder / "L1C3.out") << "not a case of this batch";
    FaultyFarmTransport unreachable(FarmJobFault::Connect);
    FarmJob job(unreachable, {{"L1C1", "", folder.string()}, {"L1C2", "", folder.string()}}, "amp",
                FarmStatus(100.0, 2));
    job.Step(1);
    EXPECT_EQ(job.state(), FarmJobState::Failed);
    for (const std::string& name : earlier)
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(folder / "L1C3.out"));
    std::filesystem::remove_all(folder);
}

// Cases that ended faster than a poll takes them in are taken in at once,
// step after step, without asking the scheduler again until the poll
// interval has gone by.
TEST(FarmJob, CasesEndedFasterThanAPollTakesThemInAreTakenInBetweenPolls)
{
    ScriptedFarmTransport transport({{true, 0, 0, 10, {}, 30}});
    transport.takenInPerStep = 10;
    FarmJobLimits limits;
    limits.pollIntervalMs = 1000;
    FarmJob job(transport, FarmJobCases(40), "amp", FarmStatus(100.0, 40), limits);
    for (int tick = 1; tick <= 4; ++tick)
        job.Step(tick); // to the first poll
    ASSERT_EQ(job.stage(), FarmStage::ReceivingResults);
    job.Step(5);
    EXPECT_EQ(transport.polls, 1u);
    EXPECT_TRUE(job.receiving());
    for (int tick = 6; tick <= 8 && job.stage() == FarmStage::ReceivingResults; ++tick)
        job.Step(tick);
    EXPECT_EQ(transport.polls, 1u) << "asked once";
    EXPECT_EQ(transport.receives, 3);
    EXPECT_EQ(job.progress().completed, 40);
    EXPECT_FALSE(job.receiving());
    EXPECT_EQ(job.stage(), FarmStage::ProcessingResults);
}
