// The farm's Slurm transport against a scripted scheduler: the commands it
// runs (argument vectors, never shell text), what it makes of the
// scheduler's answers and failures, and the files it moves. The command
// runner and the job script run for real.
#include "browser/launcher/farm_transport.h"

#include "platform/paths.h"
#include "platform/registry.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

using namespace browser;
namespace fs = std::filesystem;
using korvalen::test::kEventCeilingMs;

namespace {

using FarmEnvironment = std::vector<std::pair<std::string, std::string>>;

// Answers each command from a queue of outcomes per program, and keeps the
// argument vectors it was given.
class ScriptedFarmRunner : public CommandRunner {
public:
    void Answer(const std::string& program, CommandOutcome outcome) { answers_[program].push_back(outcome); }
    void Answer(const std::string& program, int status, const std::string& output, const std::string& errors = {})
    {
        CommandOutcome outcome;
        outcome.kind = CommandOutcome::Kind::Exited;
        outcome.exitCode = status;
        outcome.output = output;
        outcome.errors = errors;
        Answer(program, outcome);
    }
    CommandOutcome Run(const std::vector<std::string>& arguments, int) override
    {
        calls.push_back(arguments);
        auto& queue = answers_[arguments.at(0)];
        if (queue.empty()) {
            CommandOutcome none;
            none.failure = "no scripted answer";
            return none;
        }
        CommandOutcome next = queue.front();
        queue.pop_front();
        return next;
    }
    std::vector<std::vector<std::string>> calls;

private:
    std::map<std::string, std::deque<CommandOutcome>> answers_;
};

class FarmScratch {
public:
    FarmScratch()
    {
        std::string pattern = (fs::temp_directory_path() / "farm-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path = pattern;
        EXPECT_FALSE(path.empty()) << "cannot make " << pattern;
    }
    ~FarmScratch()
    {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
    fs::path path;
};

void WriteFarmFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFarmFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A batch of n cases whose netlists lie in <scratch>/amp (as a local batch
// writes them); names with blanks and shell characters on purpose.
struct FarmBatchFixture {
    explicit FarmBatchFixture(int n, const std::string& folderName = "amp $(touch x); 'q'")
    {
        const fs::path folder = scratch.path / folderName;
        for (int i = 1; i <= n; ++i) {
            const std::string name = "L1C" + std::to_string(i);
            WriteFarmFile(folder / (name + ".ckt"), "* case " + std::to_string(i) + "\n.end\n");
            cases.push_back({name, (folder / (name + ".ckt")).string(), folder.string()});
        }
        fs::create_directories(scratch.path / "jobs");
        settings.jobRoot = (scratch.path / "jobs").string();
        settings.enginePath = "/opt/suite/sm/Tessaly4";
    }
    FarmScratch scratch;
    std::vector<FarmCase> cases;
    FarmSettings settings;
    ScriptedFarmRunner runner;
};

} // namespace

TEST(FarmTransport, ConnectNeedsAControllerThatSaysUp)
{
    struct Row {
        const char* what;
        CommandOutcome outcome;
        bool ok;
        const char* message;
    };
    const auto exited = [](int status, const char* out, const char* err) {
        CommandOutcome o;
        o.kind = CommandOutcome::Kind::Exited;
        o.exitCode = status;
        o.output = out;
        o.errors = err;
        return o;
    };
    CommandOutcome timedOut;
    timedOut.kind = CommandOutcome::Kind::TimedOut;
    CommandOutcome missing;
    missing.failure = "No such file or directory";
    const Row rows[] = {
        {"up", exited(0, "Slurmctld(primary) at node1 is UP\n", ""), true, "is UP"},
        {"down", exited(1, "Slurmctld(primary) at node1 is DOWN\n", ""), false, "is DOWN"},
        {"status 0 but no UP", exited(0, "", ""), false, "ended with status 0"},
        {"no configuration", exited(1, "", "scontrol: error: resolve_ctls_from_dns_srv: res_nsearch error\n"), false,
         "res_nsearch error"},
        {"silent", timedOut, false, "did not answer within 8 s"},
        {"not installed", missing, false, "scontrol could not be started: No such file or directory"},
    };
    for (const Row& row : rows) {
        ScriptedFarmRunner runner;
        runner.Answer("scontrol", row.outcome);
        SlurmTransport transport(runner, FarmSettings{});
        const FarmResult result = transport.Connect();
        EXPECT_EQ(result.ok, row.ok) << row.what;
        EXPECT_NE(result.message.find(row.message), std::string::npos) << row.what << ": " << result.message;
        if (!row.ok) {
            EXPECT_EQ(result.message.rfind("The cluster's controller does not answer: ", 0), 0u) << row.what;
        }
        ASSERT_EQ(runner.calls.size(), 1u);
        EXPECT_EQ(runner.calls[0], (std::vector<std::string>{"scontrol", "ping"}));
    }
}

TEST(FarmTransport, SubmitSendsTasksOfSeveralCasesOverCopiesOfTheCases)
{
    FarmBatchFixture batch(7);
    batch.settings.partition = "sim";
    batch.settings.timeLimitMinutes = 5;
    // Two slots and cases of 10 s: four cases a task (7 cases over 2 slots),
    // so two tasks.
    batch.runner.Answer("sinfo", 0, "sim|0/2/0/2\n");
    batch.runner.Answer("sbatch", 0, "4711;cluster\n");
    SlurmTransport transport(batch.runner, batch.settings);
    const FarmResult result = transport.Submit(batch.cases, "amp; rm -rf ~", 10.0);
    ASSERT_TRUE(result.ok) << result.message;
    const fs::path job = transport.jobFolder();
    EXPECT_EQ(result.message,
              "Submitted 7 cases as 2 tasks of 4 cases (job 4711) in the job folder " + job.string() + ".");
    EXPECT_EQ(transport.jobIds(), std::vector<std::string>{"4711"});
    EXPECT_EQ(transport.casesPerTask(), 4);
    EXPECT_EQ(transport.taskCount(), 2);
    EXPECT_EQ(job.parent_path(), fs::path(batch.settings.jobRoot));
    ASSERT_EQ(batch.runner.calls.size(), 2u);
    EXPECT_EQ(batch.runner.calls[0],
              (std::vector<std::string>{"sinfo", "--noheader", "--format=%P|%C", "--partition=sim"}));
    // The script's arguments: engine, job folder, the array's first case,
    // cases a task, the last case, the time limit of one case in seconds;
    // a task's time limit covers its cases.
    const std::vector<std::string> expected = {"sbatch",
                                               "--parsable",
                                               "--no-requeue",
                                               "--job-name=amp__rm_-rf__",
                                               "--array=1-2",
                                               "--chdir=" + job.string(),
                                               "--output=slurm_%A_%a.log",
                                               "--partition=sim",
                                               "--time=20",
                                               (job / "run_case.sh").string(),
                                               "/opt/suite/sm/Tessaly4",
                                               job.string(),
                                               "0",
                                               "4",
                                               "7",
                                               "300"};
    EXPECT_EQ(batch.runner.calls[1], expected);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(ReadFarmFile(job / ("case_" + std::to_string(i) + ".ckt")),
                  "* case " + std::to_string(i) + "\n.end\n");
    EXPECT_EQ(ReadFarmFile(job / "run_case.sh"), FarmCaseScript());
    // A batch goes once.
    EXPECT_FALSE(transport.Submit(batch.cases, "again", 10.0).ok);
    transport.Release();
    EXPECT_FALSE(fs::exists(job));
}

TEST(FarmTransport, RefusalsAreFailuresWithTheSchedulersWords)
{
    struct Row {
        const char* what;
        int status;
        const char* output;
        const char* errors;
        const char* message;
    };
    const Row rows[] = {
        {"invalid partition", 1, "", "sbatch: error: Batch job submission failed: Invalid partition name specified\n",
         "The cluster refused the batch: sbatch: error: Batch job submission failed: Invalid partition name specified"},
        {"array too large", 1, "",
         "sbatch: error: Batch job submission failed: Job violates accounting/QOS policy (job submit limit)\n",
         "Job violates accounting/QOS policy"},
        {"no job id", 0, "Submitted batch job\n", "", "sbatch gave no job id: Submitted batch job"},
    };
    for (const Row& row : rows) {
        FarmBatchFixture batch(2);
        batch.runner.Answer("sbatch", row.status, row.output, row.errors);
        SlurmTransport transport(batch.runner, batch.settings);
        const FarmResult result = transport.Submit(batch.cases, "amp", 1.0);
        EXPECT_FALSE(result.ok) << row.what;
        EXPECT_NE(result.message.find(row.message), std::string::npos) << row.what << ": " << result.message;
        EXPECT_TRUE(transport.jobIds().empty()) << row.what;
        EXPECT_TRUE(fs::is_empty(batch.settings.jobRoot)) << row.what; // no job folder left behind
        FarmProgress progress;
        EXPECT_FALSE(transport.Poll(progress).ok) << row.what; // nothing was sent
    }

    // What cannot even be prepared is not sent.
    FarmBatchFixture missing(2);
    missing.cases[1].netlistPath += ".gone";
    SlurmTransport noNetlist(missing.runner, missing.settings);
    const FarmResult result = noNetlist.Submit(missing.cases, "amp", 1.0);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("Cannot copy the netlist of case L1C2"), std::string::npos) << result.message;
    EXPECT_TRUE(fs::is_empty(missing.settings.jobRoot));
    FarmSettings noRoot = missing.settings;
    noRoot.jobRoot += "/absent";
    SlurmTransport rootless(missing.runner, noRoot);
    EXPECT_NE(rootless.Submit(missing.cases, "amp", 1.0).message.find("does not exist"), std::string::npos);
    EXPECT_TRUE(missing.runner.calls.empty());
}

namespace {

// The first case (from 0) an sbatch call's tasks start from: the script's
// third argument.
std::string ArrayFirstCase(const std::vector<std::string>& call)
{
    const auto script = std::find_if(call.begin(), call.end(),
                                     [](const std::string& a) { return a.size() > 11 && a.ends_with("/run_case.sh"); });
    return call.end() - script > 3 ? *(script + 3) : std::string("?");
}

// A batch sent with tasks of one case each (cases of 10 minutes), its
// arrays' job ids given.
std::unique_ptr<SlurmTransport> SendFarmBatch(FarmBatchFixture& batch, const std::vector<std::string>& ids)
{
    for (const std::string& id : ids)
        batch.runner.Answer("sbatch", 0, id + "\n");
    auto transport = std::make_unique<SlurmTransport>(batch.runner, batch.settings);
    const FarmResult sent = transport->Submit(batch.cases, "amp", 600.0);
    EXPECT_TRUE(sent.ok) << sent.message;
    return transport;
}

// Writes what a task's script writes as its cases end.
void WriteFarmProgress(const fs::path& job, int firstCase, const std::string& lines)
{
    std::ofstream(job / ("task_" + std::to_string(firstCase) + ".progress"), std::ios::app) << lines;
}

} // namespace

TEST(FarmTransport, LargeBatchesGoAsSeveralArraysAndARefusalWithdrawsTheRest)
{
    FarmBatchFixture batch(5);
    batch.settings.maxArrayTasks = 2;
    const auto transport = SendFarmBatch(batch, {"10", "11", "12"});
    ASSERT_EQ(batch.runner.calls.size(), 4u); // sinfo, then the arrays
    const std::pair<const char*, const char*> arrays[] = {
        {"--array=1-2", "0"}, {"--array=1-2", "2"}, {"--array=1-1", "4"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(batch.runner.calls[i + 1][4], arrays[i].first);
        EXPECT_EQ(ArrayFirstCase(batch.runner.calls[i + 1]), arrays[i].second);
    }

    FarmBatchFixture refused(5);
    refused.settings.maxArrayTasks = 2;
    refused.runner.Answer("sbatch", 0, "20\n");
    refused.runner.Answer("sbatch", 1, "", "sbatch: error: QOSMaxSubmitJobPerUserLimit\n");
    refused.runner.Answer("scancel", 0, "");
    SlurmTransport partly(refused.runner, refused.settings);
    const FarmResult result = partly.Submit(refused.cases, "amp", 600.0);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("QOSMaxSubmitJobPerUserLimit"), std::string::npos);
    ASSERT_EQ(refused.runner.calls.size(), 4u);
    EXPECT_EQ(refused.runner.calls[3], (std::vector<std::string>{"scancel", "20"}));
}

// Each poll asks the scheduler once, about the arrays that still have tasks
// to end: one line for each array's waiting tasks, one for each running
// task. A case counts as ended when its task's progress file says so, at
// once, whatever the scheduler says.
TEST(FarmTransport, PollAsksForTheArraysAndReadsEachCaseAsItEnds)
{
    FarmBatchFixture batch(6);
    batch.settings.maxArrayTasks = 4;
    const auto transport = SendFarmBatch(batch, {"30", "31"});
    const fs::path job = transport->jobFolder();
    WriteFarmFile(job / "case_1.out", "vout = 1\n");
    WriteFarmProgress(job, 1, "1 0\n");
    WriteFarmProgress(job, 2, "2 0"); // a line still being written
    WriteFarmFile(job / "case_2.out", "vout = 2\n");
    // Array 30 holds cases 1-4, array 31 cases 5-6; unknown jobs and odd
    // lines are left out.
    batch.runner.Answer("squeue", 0,
                        "30|1|COMPLETING|None\n30|2|RUNNING|None\n30|3-4|PENDING|Priority\n31|1-2|PENDING|Priority\n"
                        "99|1|RUNNING|None\nnonsense\n");
    FarmProgress progress;
    ASSERT_TRUE(transport->Poll(progress).ok);
    EXPECT_EQ(batch.runner.calls.back(),
              (std::vector<std::string>{"squeue", "--noheader", "--jobs=30,31", "--format=%F|%K|%T|%r"}));
    // Case 1 ended (its task has not written its end yet); case 2 runs, its
    // line not yet whole; the rest wait.
    EXPECT_EQ(progress.completed, 1);
    EXPECT_EQ(progress.running, 1);
    EXPECT_EQ(progress.pending, 4);
    EXPECT_EQ(progress.waitReason, "Priority");
    EXPECT_FALSE(progress.finished);
    EXPECT_EQ(ReadFarmFile(batch.cases[0].resultFolder + "/L1C1.out"), "vout = 1\n");
    EXPECT_FALSE(fs::exists(job / "case_1.out")) << "moved, not copied";
    EXPECT_FALSE(fs::exists(batch.cases[1].resultFolder + "/L1C2.out"));

    // The whole line is taken; array 30 is through and is no longer asked about.
    WriteFarmProgress(job, 1, "end\n");
    WriteFarmProgress(job, 2, "\nend\n");
    for (int c = 3; c <= 4; ++c) {
        WriteFarmFile(job / ("case_" + std::to_string(c) + ".out"), "vout\n");
        WriteFarmProgress(job, c, std::to_string(c) + " 0\nend\n");
    }
    batch.runner.Answer("squeue", 0, "31|1-2|PENDING|Resources\n");
    ASSERT_TRUE(transport->Poll(progress).ok);
    EXPECT_EQ(progress.completed, 4);
    EXPECT_EQ(progress.pending, 2);
    EXPECT_EQ(progress.waitReason, "Resources");

    // A silent scheduler: not ok, with its words; what the folder shows
    // still counts.
    WriteFarmFile(job / "case_5.out", "vout\n");
    WriteFarmProgress(job, 5, "5 0\n");
    batch.runner.Answer("squeue", 1, "", "squeue: error: Unable to contact slurm controller (connect failure)\n");
    const FarmResult silent = transport->Poll(progress);
    EXPECT_FALSE(silent.ok);
    EXPECT_EQ(silent.message, "The cluster does not report the batch's state: squeue: error: Unable to contact slurm "
                              "controller (connect failure)");
    EXPECT_EQ(batch.runner.calls.back()[2], "--jobs=31");
    EXPECT_EQ(progress.completed, 5);
    EXPECT_EQ(progress.failed, 0);
}

// A task that left the scheduler without its last line (killed, its node
// lost, cancelled by someone else) is lost once a second poll agrees; its
// cases that had not ended failed with the scheduler's word and Slurm's log,
// and their logs come back beside their results.
TEST(FarmTransport, ATaskGoneWithoutItsLastLineFailsItsCasesWithTheSchedulersWord)
{
    FarmBatchFixture batch(3);
    const auto transport = SendFarmBatch(batch, {"60"});
    const fs::path job = transport->jobFolder();
    FarmProgress progress;
    // A range far beyond the array is read up to its last task only.
    batch.runner.Answer("squeue", 0, "60|1-999999999|PENDING|None\n");
    ASSERT_TRUE(transport->Poll(progress).ok);
    EXPECT_EQ(progress.pending, 3);
    WriteFarmFile(job / "case_1.out", "vout\n");
    WriteFarmProgress(job, 1, "1 0\nend\n");
    WriteFarmFile(job / "slurm_60_2.log", "slurmstepd: error: *** JOB 62 ON node7 CANCELLED AT 2026-01-02 ***\n");
    batch.runner.Answer("squeue", 0, "60|3|RUNNING|None\n");
    ASSERT_TRUE(transport->Poll(progress).ok);
    EXPECT_EQ(progress.completed, 1);
    EXPECT_EQ(progress.failed, 0) << "one poll without task 2 is not enough";
    // Task 3 was seen running: the third case is running.
    EXPECT_EQ(progress.running, 1);
    // Each is asked about once it is lost: task 2 after its second absence,
    // task 3 a poll later.
    batch.runner.Answer("squeue", 0, "");
    batch.runner.Answer("squeue", 0, "60|2|NODE_FAIL|NodeDown\n");
    ASSERT_TRUE(transport->Poll(progress).ok);
    EXPECT_EQ(batch.runner.calls.back(), (std::vector<std::string>{"squeue", "--noheader", "--states=all",
                                                                   "--jobs=60_2", "--format=%F|%K|%T|%r"}));
    EXPECT_EQ(progress.failed, 1);
    EXPECT_FALSE(progress.finished);
    batch.runner.Answer("squeue", 0, "");
    batch.runner.Answer("squeue", 0, "60|3|CANCELLED|None\n");
    ASSERT_TRUE(transport->Poll(progress).ok);
    EXPECT_TRUE(progress.finished);
    ASSERT_EQ(progress.failures.size(), 2u);
    EXPECT_EQ(progress.failures[0].name, "L1C2");
    EXPECT_EQ(progress.failures[0].reason, "the node of its task failed (NodeDown); slurmstepd: error: *** JOB 62 "
                                           "ON node7 CANCELLED AT 2026-01-02 ***");
    EXPECT_EQ(progress.failures[1].reason, "its task was cancelled");
    const std::string log = ReadFarmFile(batch.cases[1].resultFolder + "/L1C2.farm.log");
    EXPECT_EQ(log.rfind("Case L1C2 of a farm batch did not finish: the node of its task failed", 0), 0u) << log;
    EXPECT_NE(log.find("--- Slurm's log of its task (slurm_60_2.log)\nslurmstepd: error"), std::string::npos) << log;
    // Settled: nothing more is asked.
    const std::size_t calls = batch.runner.calls.size();
    ASSERT_TRUE(transport->Poll(progress).ok);
    EXPECT_EQ(batch.runner.calls.size(), calls);

    // Asked alone about an array it has forgotten, squeue refuses the id:
    // none of its tasks waits or runs.
    FarmBatchFixture forgotten(1);
    const auto old = SendFarmBatch(forgotten, {"70"});
    for (int i = 0; i < 3; ++i)
        forgotten.runner.Answer("squeue", 1, "", "slurm_load_jobs error: Invalid job id specified\n");
    ASSERT_TRUE(old->Poll(progress).ok);
    ASSERT_TRUE(old->Poll(progress).ok);
    ASSERT_EQ(progress.failures.size(), 1u);
    EXPECT_EQ(progress.failures[0].reason, "its task left the scheduler without running it");
}

TEST(FarmTransport, MonteCarloCasesInTheLocalBatchsLayout)
{
    const std::vector<FarmCase> cases = FarmMonteCarloCases("/w/amp", 2, 3, ".ckt");
    ASSERT_EQ(cases.size(), 6u);
    const char* names[] = {"L1C1", "L1C2", "L1C3", "L2C1", "L2C2", "L2C3"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].name, names[i]);
        EXPECT_EQ(cases[i].netlistPath, std::string("/w/amp/") + names[i] + ".ckt");
        EXPECT_EQ(cases[i].resultFolder, "/w/amp");
    }
    EXPECT_TRUE(FarmMonteCarloCases("/w/amp", 0, 3, ".ckt").empty());
    EXPECT_TRUE(FarmMonteCarloCases("/w/amp", 2, 0, ".ckt").empty());
}

TEST(FarmTransport, TaskStateNames)
{
    const std::pair<const char*, FarmTaskState> rows[] = {
        {"PENDING", FarmTaskState::Pending},      {"RUNNING", FarmTaskState::Running},
        {"COMPLETING", FarmTaskState::Running},   {"COMPLETED", FarmTaskState::Completed},
        {"FAILED", FarmTaskState::Failed},        {"OUT_OF_MEMORY", FarmTaskState::Failed},
        {"NODE_FAIL", FarmTaskState::NodeFailed}, {"CANCELLED by 1000", FarmTaskState::Cancelled},
        {"TIMEOUT", FarmTaskState::TimedOut},     {"", FarmTaskState::Unknown},
        {"COMPLETEDX", FarmTaskState::Unknown},
    };
    for (const auto& [name, state] : rows)
        EXPECT_EQ(FarmTaskStateOf(name), state) << name;
}

// A case that ended well has its listing and raw file moved to where the
// local batch leaves them; one that failed leaves no listing there (an
// earlier one is not overwritten), but its log, with the reason first.
TEST(FarmTransport, EndedCasesLandWhereTheLocalBatchLeavesThemOrSayWhyNot)
{
    FarmBatchFixture batch(3);
    const auto transport = SendFarmBatch(batch, {"40"});
    const fs::path job = transport->jobFolder();
    const fs::path folder = batch.cases[0].resultFolder;
    WriteFarmFile(job / "case_1.out", "VPEAK = 4.27\n");
    WriteFarmFile(job / "case_1.raw", "raw 1");
    WriteFarmFile(job / "case_2.out", "* case 2\nR1 a 0 1k\nError on line 3 or its substitute:\nq9 a b c nomodel\n");
    WriteFarmFile(job / "case_2.log", "Tessaly4: Error: the netlist holds no statement to run\n");
    WriteFarmFile(job / "case_3.raw", "raw 3"); // ended well without a listing
    WriteFarmFile(folder / "L1C2.out", "earlier");
    for (int c = 1; c <= 3; ++c)
        WriteFarmProgress(job, c, std::to_string(c) + (c == 2 ? " 1" : " 0") + "\nend\n");
    batch.runner.Answer("squeue", 0, "");
    FarmProgress progress;
    ASSERT_TRUE(transport->Poll(progress).ok);
    EXPECT_TRUE(progress.finished);

    FarmCollection collection;
    const FarmResult result = transport->Collect(collection);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(collection.collected, 1);
    EXPECT_EQ(collection.missing, (std::vector<std::string>{"L1C2: Error on line 3 or its substitute: q9 a b c nomodel",
                                                            "L1C3: the engine ended without a listing"}));
    EXPECT_EQ(result.message, "Collected 1 of 3 cases.\nL1C2: Error on line 3 or its substitute: q9 a b c nomodel\n"
                              "L1C3: the engine ended without a listing\nEach failed case's log is beside its "
                              "results: <case>.farm.log in " +
                                  folder.string() + ".");
    EXPECT_EQ(ReadFarmFile(folder / "L1C1.out"), "VPEAK = 4.27\n");
    EXPECT_EQ(ReadFarmFile(folder / "L1C1.raw"), "raw 1");
    EXPECT_EQ(ReadFarmFile(folder / "L1C2.out"), "earlier");
    EXPECT_FALSE(fs::exists(folder / "L1C3.raw"));
    const std::string log = ReadFarmFile(folder / "L1C2.farm.log");
    EXPECT_NE(log.find("--- The engine's output (case_2.log)\nTessaly4: Error"), std::string::npos) << log;
    EXPECT_NE(log.find("--- The listing (case_2.out)\n* case 2\n"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(job));
    transport->Release();
    EXPECT_FALSE(fs::exists(job));
    EXPECT_TRUE(fs::is_empty(batch.settings.jobRoot));
}

TEST(FarmTransport, AbortCancelsWhatStillWaitsOrRuns)
{
    FarmBatchFixture batch(4);
    SlurmTransport unsent(batch.runner, batch.settings);
    EXPECT_FALSE(unsent.Abort().ok); // nothing sent yet
    const auto transport = SendFarmBatch(batch, {"50"});
    const fs::path job = transport->jobFolder();
    for (int c = 1; c <= 2; ++c) {
        WriteFarmFile(job / ("case_" + std::to_string(c) + ".out"), "vout\n");
        WriteFarmProgress(job, c, std::to_string(c) + " 0\nend\n");
    }
    batch.runner.Answer("scancel", 0, "");
    const FarmResult result = transport->Abort();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "The batch was cancelled; 2 of 4 cases finished.");
    EXPECT_EQ(batch.runner.calls.back(), (std::vector<std::string>{"scancel", "50"}));
    FarmProgress progress;
    ASSERT_TRUE(transport->Poll(progress).ok);
    ASSERT_EQ(progress.failures.size(), 2u);
    // Pending or running, they were cancelled, and say so (not "not
    // reported"); cancelled cases leave no log.
    EXPECT_EQ(progress.failures[1].reason, kFarmCancelledReason);
    EXPECT_FALSE(fs::exists(batch.cases[3].resultFolder + "/L1C4.farm.log"));

    FarmBatchFixture refused(2);
    const auto kept = SendFarmBatch(refused, {"51"});
    refused.runner.Answer("scancel", 1, "", "scancel: error: Kill job error on job id 51: Access/permission denied\n");
    const FarmResult denied = kept->Abort();
    EXPECT_FALSE(denied.ok);
    EXPECT_NE(denied.message.find("Access/permission denied"), std::string::npos);
    EXPECT_NE(denied.message.find("0 of 2 cases finished."), std::string::npos);
}

TEST(FarmTransport, RunnerForTheSubmitHost)
{
    struct HostCase {
        const char* host;
        bool accepted;
    };
    static constexpr HostCase kHosts[] = {
        {"", true},
        {"localhost", true},
        {"login.cluster.example", true},
        {"jdoe@login1", true},
        {"10.0.0.5", true},
        {"-oProxyCommand=touch_x", false}, // an option of ssh, not a host
        {"jdoe@-oProxyCommand=x", false},
        {"jdoe@", false},
        {"login1 -v", false},
        {"login1;rm", false},
        {"login1\n", false},
        {"$(id)", false},
    };
    for (const HostCase& c : kHosts) {
        std::string error;
        FarmSettings settings;
        settings.submitHost = c.host;
        const auto runner = MakeFarmCommandRunner(settings, error);
        EXPECT_EQ(runner != nullptr, c.accepted) << c.host;
        if (!c.accepted) {
            EXPECT_NE(error.find(c.host), std::string::npos) << error;
        }
        const bool remote = runner && dynamic_cast<SshCommandRunner*>(runner.get()) != nullptr;
        EXPECT_EQ(remote, c.accepted && std::string(c.host) != "" && std::string(c.host) != "localhost") << c.host;
    }
}

// Puts programs of a test's own (scripts in a scratch folder) first in PATH
// for the test's lifetime.
class ProgramsFirstOnPath {
public:
    ProgramsFirstOnPath()
    {
        const char* path = std::getenv("PATH");
        saved_ = path ? path : "";
        ::setenv("PATH", (scratch.path.string() + ":" + saved_).c_str(), 1);
    }
    ~ProgramsFirstOnPath() { ::setenv("PATH", saved_.c_str(), 1); }
    ProgramsFirstOnPath(const ProgramsFirstOnPath&) = delete;
    ProgramsFirstOnPath& operator=(const ProgramsFirstOnPath&) = delete;
    void Put(const std::string& name, const std::string& script)
    {
        WriteFarmFile(scratch.path / name, script);
        fs::permissions(scratch.path / name, fs::perms::owner_all);
    }
    FarmScratch scratch;

private:
    std::string saved_;
};

// A fake ssh first in PATH: it writes its arguments, one a line, to ssh.log
// beside itself, then runs the remote command line here with sh, as sshd
// would; the host "unreachable" fails as ssh does.
class FakeSshOnPath {
public:
    FakeSshOnPath()
    {
        programs_.Put("ssh", "#!/bin/sh\n"
                             "log=\"$(dirname \"$0\")/ssh.log\"\n"
                             ": > \"$log\"\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; done\n"
                             "while [ \"$1\" != -- ]; do shift; done\n"
                             "shift\n"
                             "if [ \"$1\" = unreachable ]; then\n"
                             "  echo \"ssh: connect to host $1 port 22: Connection refused\" >&2\n"
                             "  exit 255\n"
                             "fi\n"
                             "shift\n"
                             "exec sh -c \"$*\"\n");
    }
    std::vector<std::string> LoggedArguments() const
    {
        std::vector<std::string> lines;
        std::stringstream text(ReadFarmFile(programs_.scratch.path / "ssh.log"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

private:
    ProgramsFirstOnPath programs_;
};

TEST(FarmCommandRunner, SshCarriesEachArgumentAsOneWordToTheSubmitHost)
{
    FakeSshOnPath ssh;
    FarmSettings settings;
    settings.submitHost = "jdoe@login1";
    settings.slurmConfig = "/etc/slurm conf/it's.conf";
    std::string error;
    const auto runner = MakeFarmCommandRunner(settings, error);
    ASSERT_NE(runner, nullptr) << error;

    const CommandOutcome echoed =
        runner->Run({"printf", "%s|", "it's", "$(id)", "a b;c", "`x`", "${HOME}", "--chdir=/a b"}, kEventCeilingMs);
    ASSERT_TRUE(echoed.Succeeded()) << echoed.Describe("ssh", kEventCeilingMs);
    EXPECT_EQ(echoed.output, "it's|$(id)|a b;c|`x`|${HOME}|--chdir=/a b|");
    // Keys only, no prompt; the host after "--", never read as an option.
    EXPECT_EQ(ssh.LoggedArguments(),
              (std::vector<std::string>{
                  "-T", "-o", "BatchMode=yes", "--", "jdoe@login1",
                  "env 'SLURM_CONF=/etc/slurm conf/it'\\''s.conf' 'SLURM_BITSTR_LEN=0' 'printf' '%s|' 'it'\\''s' "
                  "'$(id)' 'a b;c' '`x`' '${HOME}' '--chdir=/a b'"}));

    const CommandOutcome config = runner->Run({"sh", "-c", "printf %s \"$SLURM_CONF\""}, kEventCeilingMs);
    EXPECT_EQ(config.output, "/etc/slurm conf/it's.conf");

    settings.submitHost = "unreachable";
    settings.commandTimeoutMs = kEventCeilingMs; // the refusal is waited for, however loaded the machine
    const auto down = MakeFarmCommandRunner(settings, error);
    ASSERT_NE(down, nullptr);
    SlurmTransport transport(*down, settings);
    const FarmResult connected = transport.Connect();
    EXPECT_FALSE(connected.ok);
    EXPECT_NE(connected.message.find("ssh: connect to host unreachable port 22: Connection refused"), std::string::npos)
        << connected.message;
}

TEST(FarmCommandRunner, ShellQuotingKeepsEveryCharacter)
{
    const std::pair<std::string, std::string> kQuoted[] = {
        {"", "''"}, {"plain", "'plain'"}, {"it's", "'it'\\''s'"}, {"''", "''\\'''\\'''"}, {"a\nb", "'a\nb'"}};
    for (const auto& [text, quoted] : kQuoted)
        EXPECT_EQ(ShellQuoted(text), quoted) << text;
    // A runner built around a refused host runs nothing.
    SshCommandRunner refused("-oProxyCommand=x");
    const CommandOutcome outcome = refused.Run({"true"}, kEventCeilingMs);
    EXPECT_EQ(outcome.kind, CommandOutcome::Kind::NotStarted);
    EXPECT_NE(outcome.failure.find("option of ssh"), std::string::npos);
}

TEST(FarmCommandRunner, RunsArgumentVectorsAndReportsHowTheyEnded)
{
    ProcessCommandRunner runner(FarmEnvironment{{"FARM_TEST_VALUE", "a b;c"}});
    // Each argument arrives as one word, whatever it holds.
    CommandOutcome echoed = runner.Run({"printf", "%s|", "$(id)", "two words", "${FARM_TEST_VALUE}"}, kEventCeilingMs);
    ASSERT_TRUE(echoed.Succeeded()) << echoed.failure;
    EXPECT_EQ(echoed.output, "$(id)|two words|${FARM_TEST_VALUE}|");

    const CommandOutcome failed =
        runner.Run({"sh", "-c", "echo \"$FARM_TEST_VALUE\"; echo complaint >&2; exit 3"}, kEventCeilingMs);
    EXPECT_EQ(failed.kind, CommandOutcome::Kind::Exited);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.output, "a b;c\n");
    EXPECT_EQ(failed.Describe("sh", kEventCeilingMs), "complaint");

    // A command that never ends is stopped at its limit, and what it said
    // until then is kept. The shell says it at once; on a loaded machine it
    // may get its turn only after a short limit has passed, so the limit
    // doubles until the words were read before the stop.
    const std::vector<std::string> retrying = {"sh", "-c", "echo retrying >&2; exec sleep 100000"};
    int limitMs = 500;
    CommandOutcome slow = runner.Run(retrying, limitMs);
    while (slow.kind == CommandOutcome::Kind::TimedOut && slow.errors.empty() && limitMs < kEventCeilingMs) {
        limitMs = std::min(2 * limitMs, kEventCeilingMs);
        slow = runner.Run(retrying, limitMs);
    }
    EXPECT_EQ(slow.kind, CommandOutcome::Kind::TimedOut);
    EXPECT_EQ(slow.errors, "retrying\n");
    // The limit is told in whole seconds, rounded up.
    EXPECT_EQ(slow.Describe("sh", 500), "sh did not answer within 1 s: retrying");
    EXPECT_EQ(slow.Describe("sh", 8000), "sh did not answer within 8 s: retrying");

    const CommandOutcome absent = runner.Run({"korvalen-no-such-program"}, kEventCeilingMs);
    EXPECT_EQ(absent.kind, CommandOutcome::Kind::NotStarted);
    EXPECT_FALSE(absent.failure.empty());
}

// What a command said reaches a message written out and bounded, whichever
// of its texts it comes from: a scheduler's terminal sequence is never sent
// to the window as such, and megabytes of output become a line's worth.
TEST(FarmCommandRunner, ACommandsWordsAreShownEscapedAndBounded)
{
    using Kind = CommandOutcome::Kind;
    const std::string flood(100000, 'x');
    struct Row {
        Kind kind;
        std::string output, errors, failure;
        std::string shown;
    };
    const Row rows[] = {
        {Kind::Exited, "", "sbatch: error: \x1b[31mbad\x1b[0m\r\n", "", "sbatch: error: \\x1b[31mbad\\x1b[0m"},
        {Kind::Exited, "\x07squeue said\x7f", "", "", "\\x07squeue said\\x7f"},
        {Kind::TimedOut, "", "retry\x1b]0;t\x07", "", "squeue did not answer within 2 s: retry\\x1b]0;t\\x07"},
        {Kind::NotStarted, "", "", "no such file\x1b[2J", "squeue could not be started: no such file\\x1b[2J"},
        {Kind::Exited, "", flood, "", flood.substr(0, 2000) + " [... 98000 more bytes]"},
        {Kind::Exited, "line one\nline two\n", "", "", "line one\nline two"},
        {Kind::Exited, "", "sbatch: \xff\xfe garbage \xc3\xa9\n", "", "sbatch: \\xff\\xfe garbage \xc3\xa9"},
    };
    for (const Row& row : rows) {
        CommandOutcome outcome;
        outcome.kind = row.kind;
        outcome.exitCode = row.kind == Kind::Exited ? 1 : -1;
        outcome.output = row.output;
        outcome.errors = row.errors;
        outcome.failure = row.failure;
        EXPECT_EQ(outcome.Describe("squeue", 2000), row.shown) << row.errors << row.output << row.failure;
    }
}

// Whether the process of that id runs: it exists and is no zombie (one
// ended that its new parent has not reaped yet).
bool ProcessRuns(const std::string& pid)
{
    const std::string stat = ReadFarmFile(fs::path("/proc") / pid / "stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] != 'Z' &&
           stat[nameEnd + 2] != 'X';
}

// A scheduler command stopped at its time limit goes with everything it
// started: a fake scontrol that starts a child and sleeps leaves neither
// running.
TEST(FarmCommandRunner, ACommandStoppedAtItsLimitLeavesNoProcessBehind)
{
    ProgramsFirstOnPath programs;
    const fs::path childPid = programs.scratch.path / "child.pid";
    const fs::path ownPid = programs.scratch.path / "own.pid";
    programs.Put("scontrol", "#!/bin/sh\n"
                             "sleep 100000 &\n"
                             "echo $! > \"$(dirname \"$0\")/child.pid\"\n"
                             "echo $$ > \"$(dirname \"$0\")/own.pid\"\n"
                             "sleep 100000\n");
    const auto written = [](const fs::path& file) {
        const std::string text = ReadFarmFile(file);
        return text.size() > 1 && text.back() == '\n';
    };
    ProcessCommandRunner runner;
    FarmSettings settings;
    // On a loaded machine the script may get its turn only after a short
    // limit has passed, so the limit doubles until it had written both ids.
    FarmResult connected;
    for (int limitMs = 500;; limitMs = std::min(2 * limitMs, kEventCeilingMs)) {
        fs::remove(childPid);
        fs::remove(ownPid);
        settings.commandTimeoutMs = limitMs;
        SlurmTransport transport(runner, settings);
        connected = transport.Connect();
        if ((written(childPid) && written(ownPid)) || limitMs == kEventCeilingMs)
            break;
    }
    EXPECT_FALSE(connected.ok);
    EXPECT_NE(connected.message.find("scontrol did not answer within"), std::string::npos) << connected.message;
    ASSERT_TRUE(written(childPid) && written(ownPid));
    for (const fs::path& file : {ownPid, childPid}) {
        std::string pid = ReadFarmFile(file);
        pid.pop_back();
        EXPECT_TRUE(korvalen::test::WaitForEvent([&] { return !ProcessRuns(pid); })) << file.filename() << " " << pid;
        if (ProcessRuns(pid))
            ::kill(std::stoi(pid), SIGKILL);
    }
}

// A scheduler that answers binary bytes: its words reach the messages with
// every byte that is no text written out, whether they come as its failure
// (scontrol) or inside what the client reads of its answer (sinfo's node
// states).
TEST(FarmCommandRunner, ASchedulersBinaryAnswerIsShownEscaped)
{
    ProgramsFirstOnPath programs;
    programs.Put("scontrol", "#!/bin/sh\n"
                             "printf 'Slurmctld \\377\\376\\000\\033[2J\\302\\233 at \\303\\251 is DOWN\\n'\n"
                             "exit 1\n");
    programs.Put("sinfo", "#!/bin/sh\n"
                          "printf 'n1|down*|\\377\\001not \\200 responding\\n'\n");
    ProcessCommandRunner runner;
    FarmSettings settings;
    settings.commandTimeoutMs = kEventCeilingMs;
    SlurmTransport transport(runner, settings);
    const FarmResult connected = transport.Connect();
    EXPECT_FALSE(connected.ok);
    EXPECT_EQ(connected.message, "The cluster's controller does not answer: "
                                 "Slurmctld \\xff\\xfe\\x00\\x1b[2J\\xc2\\x9b at \xc3\xa9 is DOWN");
    const FarmResult nodes = transport.CheckNodes();
    EXPECT_TRUE(nodes.ok);
    EXPECT_EQ(nodes.message, "n1 down* (\\xff\\x01not \\x80 responding)");
}

// The job script runs its task's cases one after another in the job folder,
// writing each one's end and its engine's output as it goes; an engine the
// node cannot run fails each case with a reason of its own.
TEST(FarmCommandRunner, JobScriptRunsItsTasksCasesOneAfterAnother)
{
    FarmScratch scratch;
    const fs::path job = scratch.path / "job folder";
    WriteFarmFile(job / "run_case.sh", FarmCaseScript());
    const fs::path engine = scratch.path / "fake engine";
    // Echoes its arguments; case 6 fails.
    WriteFarmFile(engine, "#!/bin/sh\nprintf '%s|' \"$@\"\n[ \"$4\" != case_6.ckt ] || { echo boom >&2; exit 3; }\n");
    fs::permissions(engine, fs::perms::owner_all);
    // Task 2 of an array from case 1000 on, 3 cases a task, 1006 the last.
    ProcessCommandRunner runner(FarmEnvironment{{"SLURM_ARRAY_TASK_ID", "2"}});
    const CommandOutcome run =
        runner.Run({"sh", (job / "run_case.sh").string(), engine.string(), job.string(), "1000", "3", "1006", "0"},
                   kEventCeilingMs);
    ASSERT_TRUE(run.Succeeded()) << run.errors;
    EXPECT_EQ(ReadFarmFile(job / "task_1004.progress"), "1004 0\n1005 0\n1006 0\nend\n");
    EXPECT_EQ(ReadFarmFile(job / "case_1004.log"), "-automode|-nographics|-uniquebill|case_1004.ckt|");

    const CommandOutcome last = runner.Run(
        {"sh", (job / "run_case.sh").string(), engine.string(), job.string(), "4", "3", "6", "0"}, kEventCeilingMs);
    ASSERT_TRUE(last.Succeeded()) << last.errors;
    EXPECT_EQ(ReadFarmFile(job / "task_8.progress"), "end\n") << "no case past the last";
    ProcessCommandRunner first(FarmEnvironment{{"SLURM_ARRAY_TASK_ID", "1"}});
    ASSERT_TRUE(first
                    .Run({"sh", (job / "run_case.sh").string(), engine.string(), job.string(), "3", "3", "6", "0"},
                         kEventCeilingMs)
                    .Succeeded());
    EXPECT_EQ(ReadFarmFile(job / "task_4.progress"), "4 0\n5 0\n6 3\nend\n");
    EXPECT_NE(ReadFarmFile(job / "case_6.log").find("boom"), std::string::npos);

    ASSERT_TRUE(
        first
            .Run({"sh", (job / "run_case.sh").string(), "/nonexistent/Tessaly4", job.string(), "20", "2", "22", "0"},
                 kEventCeilingMs)
            .Succeeded());
    EXPECT_EQ(ReadFarmFile(job / "task_21.progress"), "21 127\n22 127\nend\n");
    EXPECT_EQ(ReadFarmFile(job / "case_21.log").rfind("error: the engine /nonexistent/Tessaly4 cannot be run on ", 0),
              0u);
}

TEST(FarmTransport, SettingsFromTheProfile)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    platform::setInstallRoot("/opt/korvalen");
    const FarmSettings defaults = ReadFarmSettings("browser");
    EXPECT_EQ(defaults.submitHost, "");
    EXPECT_EQ(defaults.enginePath, "/opt/korvalen/sm/Tessaly4");
    EXPECT_EQ(defaults.maxArrayTasks, 1000);
    EXPECT_EQ(defaults.timeLimitMinutes, 0);

    const std::pair<const char*, const char*> texts[] = {{"Farm IP", "login1"},
                                                         {"Slurm Config", "/etc/cluster/slurm.conf"},
                                                         {"Job Folder", "/shared/jobs"},
                                                         {"Engine", "/shared/korvalen/sm/Tessaly4"},
                                                         {"Partition", "sim"}};
    for (const auto& [entry, value] : texts)
        ASSERT_TRUE(platform::writeProfileString("browser", "Farm", entry, value));
    ASSERT_TRUE(platform::writeProfileInt("browser", "Farm", "Time Limit", 30));
    ASSERT_TRUE(platform::writeProfileInt("browser", "Farm", "Max Array Tasks", 0));
    ASSERT_TRUE(platform::writeProfileInt("browser", "Farm", "Outage Wait", 0));
    const FarmSettings set = ReadFarmSettings("browser");
    EXPECT_EQ(set.submitHost, "login1");
    EXPECT_EQ(set.slurmConfig, "/etc/cluster/slurm.conf");
    EXPECT_EQ(set.jobRoot, "/shared/jobs");
    EXPECT_EQ(set.enginePath, "/shared/korvalen/sm/Tessaly4");
    EXPECT_EQ(set.partition, "sim");
    EXPECT_EQ(set.timeLimitMinutes, 30);
    EXPECT_EQ(set.maxArrayTasks, 1); // a limit below one task would send nothing
    EXPECT_EQ(set.outageMinutes, 1);
    EXPECT_EQ(defaults.outageMinutes, 5);
    platform::setInstallRoot("");
}

TEST(FarmTransport, SettingsKeptOnlyWhenABatchCanGoOut)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    FarmScratch scratch;
    FarmSettings good;
    good.submitHost = "jdoe@login1";
    good.slurmConfig = "/etc/slurm/cluster.conf";
    good.jobRoot = scratch.path.string();
    good.enginePath = "/shared/korvalen/sm/Tessaly4";
    good.partition = "sim";
    good.timeLimitMinutes = 20;
    good.maxArrayTasks = 500;
    good.outageMinutes = 3;
    struct SettingsCase {
        const char* name;
        std::function<void(FarmSettings&)> change;
        const char* problem; // a part of the message; "" none
    };
    const SettingsCase cases[] = {
        {"all set", [](FarmSettings&) {}, ""},
        {"this machine", [](FarmSettings& s) { s.submitHost = ""; }, ""},
        {"a host ssh reads as an option", [](FarmSettings& s) { s.submitHost = "-oProxyCommand=x"; }, "option of ssh"},
        {"no job folder", [](FarmSettings& s) { s.jobRoot = ""; }, "is not an existing folder"},
        {"a relative job folder", [](FarmSettings& s) { s.jobRoot = "jobs"; }, "full path"},
        {"a job folder that is not there", [](FarmSettings& s) { s.jobRoot += "/gone"; }, "is not an existing folder"},
        {"no engine", [](FarmSettings& s) { s.enginePath = ""; }, "No engine"},
        {"a negative time limit", [](FarmSettings& s) { s.timeLimitMinutes = -1; }, "below 0"},
        {"no task per array", [](FarmSettings& s) { s.maxArrayTasks = 0; }, "at least one task"},
        {"no outage wait", [](FarmSettings& s) { s.outageMinutes = 0; }, "at least 1 minute"},
    };
    for (const SettingsCase& c : cases) {
        FarmSettings settings = good;
        c.change(settings);
        const std::string problem = FarmSettingsProblem(settings);
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << c.name;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
    ASSERT_TRUE(WriteFarmSettings("Drav5", good));
    const FarmSettings read = ReadFarmSettings("Drav5");
    EXPECT_EQ(read.submitHost, good.submitHost);
    EXPECT_EQ(read.slurmConfig, good.slurmConfig);
    EXPECT_EQ(read.jobRoot, good.jobRoot);
    EXPECT_EQ(read.enginePath, good.enginePath);
    EXPECT_EQ(read.partition, good.partition);
    EXPECT_EQ(read.timeLimitMinutes, 20);
    EXPECT_EQ(read.maxArrayTasks, 500);
    EXPECT_EQ(read.outageMinutes, 3);
}
