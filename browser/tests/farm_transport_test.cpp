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
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

TEST(FarmTransport, SubmitSendsOneArrayOverCopiesOfTheCases)
{
    FarmBatchFixture batch(3);
    batch.settings.partition = "sim";
    batch.settings.timeLimitMinutes = 5;
    batch.runner.Answer("sbatch", 0, "4711;cluster\n");
    SlurmTransport transport(batch.runner, batch.settings);
    const FarmResult result = transport.Submit(batch.cases, "amp; rm -rf ~");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "Submitted 3 cases as job 4711.");
    EXPECT_EQ(transport.jobIds(), std::vector<std::string>{"4711"});
    const fs::path job = transport.jobFolder();
    EXPECT_EQ(job.parent_path(), fs::path(batch.settings.jobRoot));
    ASSERT_EQ(batch.runner.calls.size(), 1u);
    const std::vector<std::string> expected = {"sbatch",
                                               "--parsable",
                                               "--no-requeue",
                                               "--job-name=amp__rm_-rf__",
                                               "--array=1-3",
                                               "--chdir=" + job.string(),
                                               "--output=slurm_%A_%a.log",
                                               "--partition=sim",
                                               "--time=5",
                                               (job / "run_case.sh").string(),
                                               "/opt/suite/sm/Tessaly4",
                                               "0"};
    EXPECT_EQ(batch.runner.calls[0], expected);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(ReadFarmFile(job / ("case_" + std::to_string(i) + ".ckt")),
                  "* case " + std::to_string(i) + "\n.end\n");
    EXPECT_EQ(ReadFarmFile(job / "run_case.sh"), FarmCaseScript());
    // A batch goes once.
    EXPECT_FALSE(transport.Submit(batch.cases, "again").ok);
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
        const FarmResult result = transport.Submit(batch.cases, "amp");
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
    const FarmResult result = noNetlist.Submit(missing.cases, "amp");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("Cannot copy the netlist of case L1C2"), std::string::npos) << result.message;
    EXPECT_TRUE(fs::is_empty(missing.settings.jobRoot));
    FarmSettings noRoot = missing.settings;
    noRoot.jobRoot += "/absent";
    SlurmTransport rootless(missing.runner, noRoot);
    EXPECT_NE(rootless.Submit(missing.cases, "amp").message.find("does not exist"), std::string::npos);
    EXPECT_TRUE(missing.runner.calls.empty());
}

TEST(FarmTransport, LargeBatchesGoAsSeveralArraysAndARefusalWithdrawsTheRest)
{
    FarmBatchFixture batch(5);
    batch.settings.maxArrayTasks = 2;
    batch.runner.Answer("sbatch", 0, "10\n");
    batch.runner.Answer("sbatch", 0, "11\n");
    batch.runner.Answer("sbatch", 0, "12\n");
    SlurmTransport transport(batch.runner, batch.settings);
    ASSERT_TRUE(transport.Submit(batch.cases, "amp").ok);
    ASSERT_EQ(batch.runner.calls.size(), 3u);
    const std::pair<const char*, const char*> arrays[] = {
        {"--array=1-2", "0"}, {"--array=1-2", "2"}, {"--array=1-1", "4"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(batch.runner.calls[i][4], arrays[i].first);
        EXPECT_EQ(batch.runner.calls[i].back(), arrays[i].second);
    }

    FarmBatchFixture refused(5);
    refused.settings.maxArrayTasks = 2;
    refused.runner.Answer("sbatch", 0, "20\n");
    refused.runner.Answer("sbatch", 1, "", "sbatch: error: QOSMaxSubmitJobPerUserLimit\n");
    refused.runner.Answer("scancel", 0, "");
    SlurmTransport partly(refused.runner, refused.settings);
    const FarmResult result = partly.Submit(refused.cases, "amp");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("QOSMaxSubmitJobPerUserLimit"), std::string::npos);
    ASSERT_EQ(refused.runner.calls.size(), 3u);
    EXPECT_EQ(refused.runner.calls[2], (std::vector<std::string>{"scancel", "20"}));
}

TEST(FarmTransport, PollReadsEveryTaskAndNamesFailedCases)
{
    FarmBatchFixture batch(6);
    batch.settings.maxArrayTasks = 4;
    batch.runner.Answer("sbatch", 0, "30\n");
    batch.runner.Answer("sbatch", 0, "31\n");
    SlurmTransport transport(batch.runner, batch.settings);
    ASSERT_TRUE(transport.Submit(batch.cases, "amp").ok);

    // Array 30 holds cases 1-4, array 31 cases 5-6; unknown jobs and odd
    // lines are ignored.
    batch.runner.Answer("squeue", 0,
                        "30_1|COMPLETED\n30_2|RUNNING\n30_[3-4%2]|PENDING\n31_1|FAILED\n99_1|FAILED\nnonsense\n");
    FarmProgress progress;
    ASSERT_TRUE(transport.Poll(progress).ok);
    EXPECT_EQ(progress.completed, 1);
    EXPECT_EQ(progress.running, 1);
    EXPECT_EQ(progress.pending, 2);
    EXPECT_EQ(progress.failed, 1);
    EXPECT_EQ(progress.unknown, 1); // case 6 was not listed
    EXPECT_FALSE(progress.finished);
    EXPECT_EQ(progress.failedCases, (std::vector<std::string>{"L1C5: failed", "L1C6: not reported"}));
    const std::vector<std::string> squeue = {"squeue",       "--noheader",   "--array",
                                             "--states=all", "--jobs=30,31", "--format=%i|%T"};
    EXPECT_EQ(batch.runner.calls.back(), squeue);

    // The controller has forgotten the jobs: the accounting records answer.
    batch.runner.Answer("squeue", 1, "", "slurm_load_jobs error: Invalid job id specified\n");
    batch.runner.Answer("sacct", 0,
                        "30_1|COMPLETED\n30_2|COMPLETED\n30_3|CANCELLED by 0\n30_4|TIMEOUT\n31_1|FAILED\n"
                        "31_2|NODE_FAIL\n");
    ASSERT_TRUE(transport.Poll(progress).ok);
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(progress.completed, 2);
    EXPECT_EQ(progress.failedCases,
              (std::vector<std::string>{"L1C3: cancelled", "L1C4: timed out", "L1C5: failed", "L1C6: failed"}));

    // Neither answers: a failure with both messages, the states as they were.
    batch.runner.Answer("squeue", 1, "", "squeue: error: Unable to contact slurm controller\n");
    batch.runner.Answer("sacct", 1, "", "sacct: error: Slurm accounting storage is disabled\n");
    const FarmResult lost = transport.Poll(progress);
    EXPECT_FALSE(lost.ok);
    EXPECT_NE(lost.message.find("Unable to contact slurm controller"), std::string::npos);
    EXPECT_NE(lost.message.find("accounting storage is disabled"), std::string::npos);
}

TEST(FarmTransport, CasesNoLongerReportedEndTheBatchAsUnknown)
{
    FarmBatchFixture batch(3);
    batch.runner.Answer("sbatch", 0, "60\n");
    SlurmTransport transport(batch.runner, batch.settings);
    ASSERT_TRUE(transport.Submit(batch.cases, "amp").ok);
    FarmProgress progress;
    // A range far beyond the array is read up to its last task only.
    batch.runner.Answer("squeue", 0, "60_[1-999999999]|PENDING\n");
    ASSERT_TRUE(transport.Poll(progress).ok);
    EXPECT_EQ(progress.pending, 3);
    batch.runner.Answer("squeue", 0, "60_1|COMPLETED\n60_2|RUNNING\n");
    ASSERT_TRUE(transport.Poll(progress).ok);
    EXPECT_FALSE(progress.finished); // case 2 still runs
    batch.runner.Answer("squeue", 0, "60_1|COMPLETED\n");
    ASSERT_TRUE(transport.Poll(progress).ok);
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(progress.completed, 1);
    EXPECT_EQ(progress.unknown, 2);
    EXPECT_EQ(progress.failedCases, (std::vector<std::string>{"L1C2: not reported", "L1C3: not reported"}));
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
        {"PENDING", FarmTaskState::Pending},    {"RUNNING", FarmTaskState::Running},
        {"COMPLETING", FarmTaskState::Running}, {"COMPLETED", FarmTaskState::Completed},
        {"FAILED", FarmTaskState::Failed},      {"OUT_OF_MEMORY", FarmTaskState::Failed},
        {"NODE_FAIL", FarmTaskState::Failed},   {"CANCELLED by 1000", FarmTaskState::Cancelled},
        {"TIMEOUT", FarmTaskState::TimedOut},   {"", FarmTaskState::Unknown},
        {"COMPLETEDX", FarmTaskState::Unknown},
    };
    for (const auto& [name, state] : rows)
        EXPECT_EQ(FarmTaskStateOf(name), state) << name;
}

TEST(FarmTransport, CollectPutsResultsWhereTheLocalBatchDoes)
{
    FarmBatchFixture batch(3);
    batch.runner.Answer("sbatch", 0, "40\n");
    SlurmTransport transport(batch.runner, batch.settings);
    ASSERT_TRUE(transport.Submit(batch.cases, "amp").ok);
    const fs::path job = transport.jobFolder();
    WriteFarmFile(job / "case_1.out", "VPEAK = 4.27\n");
    WriteFarmFile(job / "case_1.raw", "raw 1");
    WriteFarmFile(job / "case_3.raw", "raw 3"); // completed without a listing
    // An earlier local result of case 2 stays as it was.
    const fs::path folder = batch.cases[0].resultFolder;
    WriteFarmFile(folder / "L1C2.out", "earlier");
    batch.runner.Answer("squeue", 0, "40_1|COMPLETED\n40_2|FAILED\n40_3|COMPLETED\n");
    FarmProgress progress;
    ASSERT_TRUE(transport.Poll(progress).ok);

    FarmCollection collection;
    const FarmResult result = transport.Collect(collection);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(collection.collected, 1);
    EXPECT_EQ(collection.missing,
              (std::vector<std::string>{"L1C2: did not complete", "L1C3: finished without a listing"}));
    EXPECT_EQ(result.message.substr(0, result.message.find('\n')), "Collected 1 of 3 cases.");
    EXPECT_EQ(ReadFarmFile(folder / "L1C1.out"), "VPEAK = 4.27\n");
    EXPECT_EQ(ReadFarmFile(folder / "L1C1.raw"), "raw 1");
    EXPECT_EQ(ReadFarmFile(folder / "L1C2.out"), "earlier");
    EXPECT_FALSE(fs::exists(folder / "L1C3.raw"));
}

TEST(FarmTransport, AbortCancelsAndCountsFinishedCases)
{
    FarmBatchFixture batch(4);
    batch.runner.Answer("sbatch", 0, "50\n");
    SlurmTransport transport(batch.runner, batch.settings);
    EXPECT_FALSE(transport.Abort().ok); // nothing sent yet
    ASSERT_TRUE(transport.Submit(batch.cases, "amp").ok);

    batch.runner.Answer("scancel", 0, "");
    batch.runner.Answer("squeue", 0, "50_1|COMPLETED\n50_2|COMPLETED\n50_3|CANCELLED by 0\n50_4|CANCELLED by 0\n");
    const FarmResult result = transport.Abort();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "The batch was cancelled; 2 of 4 cases finished.");
    EXPECT_EQ(batch.runner.calls[1], (std::vector<std::string>{"scancel", "50"}));

    batch.runner.Answer("scancel", 1, "", "scancel: error: Kill job error on job id 50: Access/permission denied\n");
    const FarmResult refused = transport.Abort();
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.message.find("Access/permission denied"), std::string::npos);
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

// Puts a fake ssh first in PATH for the test's lifetime: it writes its
// arguments, one a line, to ssh.log beside itself, then runs the remote
// command line here with sh, as sshd would; the host "unreachable" fails as
// ssh does.
class FakeSshOnPath {
public:
    FakeSshOnPath()
    {
        WriteFarmFile(scratch.path / "ssh", "#!/bin/sh\n"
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
        fs::permissions(scratch.path / "ssh", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        saved_ = path ? path : "";
        ::setenv("PATH", (scratch.path.string() + ":" + saved_).c_str(), 1);
    }
    ~FakeSshOnPath() { ::setenv("PATH", saved_.c_str(), 1); }
    FakeSshOnPath(const FakeSshOnPath&) = delete;
    FakeSshOnPath& operator=(const FakeSshOnPath&) = delete;
    std::vector<std::string> LoggedArguments() const
    {
        std::vector<std::string> lines;
        std::stringstream text(ReadFarmFile(scratch.path / "ssh.log"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    FarmScratch scratch;

private:
    std::string saved_;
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
              (std::vector<std::string>{"-T", "-o", "BatchMode=yes", "--", "jdoe@login1",
                                        "env 'SLURM_CONF=/etc/slurm conf/it'\\''s.conf' 'printf' '%s|' 'it'\\''s' "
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

TEST(FarmCommandRunner, JobScriptRunsTheEngineOnItsTasksCase)
{
    FarmScratch scratch;
    const fs::path script = scratch.path / "run_case.sh";
    WriteFarmFile(script, FarmCaseScript());
    const fs::path engine = scratch.path / "fake engine";
    WriteFarmFile(engine, "#!/bin/sh\nprintf '%s|' \"$@\"\n");
    fs::permissions(engine, fs::perms::owner_all);
    ProcessCommandRunner runner(FarmEnvironment{{"SLURM_ARRAY_TASK_ID", "3"}});
    const CommandOutcome run = runner.Run({"sh", script.string(), engine.string(), "1000"}, kEventCeilingMs);
    ASSERT_TRUE(run.Succeeded()) << run.errors;
    EXPECT_EQ(run.output, "-automode|-nographics|-uniquebill|case_1003.ckt|");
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
    const FarmSettings set = ReadFarmSettings("browser");
    EXPECT_EQ(set.submitHost, "login1");
    EXPECT_EQ(set.slurmConfig, "/etc/cluster/slurm.conf");
    EXPECT_EQ(set.jobRoot, "/shared/jobs");
    EXPECT_EQ(set.enginePath, "/shared/korvalen/sm/Tessaly4");
    EXPECT_EQ(set.partition, "sim");
    EXPECT_EQ(set.timeLimitMinutes, 30);
    EXPECT_EQ(set.maxArrayTasks, 1); // a limit below one task would send nothing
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
}
