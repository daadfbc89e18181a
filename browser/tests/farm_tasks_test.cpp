// The rules of a farm batch's layout and of what the cluster and the tasks'
// files say: how many cases a task runs, the cluster's slots, the
// scheduler's lines, the tasks' progress lines, which nodes are down, and
// the reason a case failed, from its files.
#include "browser/launcher/farm_tasks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

using namespace browser;
namespace fs = std::filesystem;

namespace {

// A folder of files for the reason readers, removed at the end.
struct FarmTaskFiles {
    FarmTaskFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "farm-tasks-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            folder = pattern;
    }
    ~FarmTaskFiles()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // The path of a file holding text ("" for a file that is not there).
    std::string Write(const std::string& name, const char* text)
    {
        if (!text)
            return (folder / name).string();
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    }
    fs::path folder;
};

} // namespace

TEST(FarmTasks, CasesPerTaskGiveEachSlotATaskOfAtLeastSomeSeconds)
{
    struct Row {
        int cases;
        double caseSeconds;
        int slotCount;
        int perTask;
    };
    static constexpr Row kRows[] = {
        {200, 0.2, 4, 50},       // one task a slot, 10 s each
        {201, 0.2, 4, 51},       // rounded up: still four tasks
        {200, 0.2, 400, 25},     // a wide cluster: tasks of at least 5 s
        {10000, 0.2, 400, 25},   // 400 tasks, one a slot
        {10000, 60.0, 400, 10},  // at most 10 min a task
        {10000, 3600.0, 400, 1}, // cases longer than that go one a task
        {200, 0.2, 0, 25},       // slots not known: taken as 16
        {40, 1.0, 32, 5},        // at least 5 s a task
        {3, 0.001, 4, 3},        // never more than the batch
        {1, 5.0, 4, 1},          //
        {0, 5.0, 4, 1},          //
        {50, -1.0, 10, 5},       // no time known: taken as 1 s
        {50, std::numeric_limits<double>::quiet_NaN(), 10, 5},
    };
    for (const Row& row : kRows)
        EXPECT_EQ(FarmCasesPerTask(row.cases, row.caseSeconds, row.slotCount), row.perTask)
            << row.cases << " cases of " << row.caseSeconds << " s on " << row.slotCount << " slots";
}

TEST(FarmTasks, SlotsOfThePartitionInService)
{
    const std::string listed = "debug|0/8/0/8\nfarm*|12/20/4/36\nbig|1/1/x/3\n";
    struct Row {
        const char* output;
        const char* partition;
        int slotCount;
    };
    const Row rows[] = {
        {listed.c_str(), "", 32},     // the default one, less those out of service
        {listed.c_str(), "debug", 8}, //
        {listed.c_str(), "gpu", 0},   // not listed
        {listed.c_str(), "big", 0},   // the total unreadable
        {"", "", 0},
        {"farm*|1/2/3\n", "", 0},
        {"farm*|0/0/9/4\n", "", 0}, // never below none
    };
    for (const Row& row : rows)
        EXPECT_EQ(FarmSlotsOf(row.output, row.partition), row.slotCount) << row.output << " / " << row.partition;
}

TEST(FarmTasks, ProgressLinesAndTaskNumbers)
{
    struct Line {
        const char* text;
        FarmProgressLine::Kind kind;
        int caseNumber;
        int status;
    };
    static constexpr Line kLines[] = {
        {"12 0", FarmProgressLine::Kind::CaseEnded, 12, 0},
        {"7 137\r", FarmProgressLine::Kind::CaseEnded, 7, 137},
        {"end", FarmProgressLine::Kind::TaskEnded, 0, 0},
        {"", FarmProgressLine::Kind::Unreadable, 0, 0},
        {"12", FarmProgressLine::Kind::Unreadable, 0, 0},
        {"12 x", FarmProgressLine::Kind::Unreadable, 0, 0},
        {"-1 0", FarmProgressLine::Kind::Unreadable, 0, 0},
        {"1 2 3", FarmProgressLine::Kind::Unreadable, 0, 0},
        {"99999999999 0", FarmProgressLine::Kind::Unreadable, 0, 0},
    };
    for (const Line& line : kLines) {
        const FarmProgressLine read = ReadFarmProgressLine(line.text);
        EXPECT_EQ(read.kind, line.kind) << line.text;
        EXPECT_EQ(read.caseNumber, line.caseNumber) << line.text;
        EXPECT_EQ(read.status, line.status) << line.text;
    }

    struct Tasks {
        const char* field;
        int lastTask;
        std::vector<int> numbers;
    };
    const Tasks tasks[] = {
        {"7", 10, {7}},           {"4-6,9", 10, {4, 5, 6, 9}},   {"1-10%2", 4, {1, 2, 3, 4}},    {"[3-4]", 10, {3, 4}},
        {"1-9:4", 20, {1, 5, 9}}, {"1-999999999", 3, {1, 2, 3}}, {"x,2,3-y,1-2-3,5:0", 10, {2}}, {"N/A", 10, {}},
    };
    for (const Tasks& t : tasks)
        EXPECT_EQ(FarmTaskNumbers(t.field, t.lastTask), t.numbers) << t.field;
}

TEST(FarmTasks, QueueLinesKeepTheSchedulersReasonWhole)
{
    const std::vector<FarmQueueLine> lines =
        ReadFarmQueue("30|3-4|PENDING|ReqNodeNotAvail, UnavailableNodes:n[1-2]|x\n  31|1|RUNNING|None  \n"
                      "job|1|RUNNING|None\n32|1|RUNNING\n\n33|2|PENDING|\x1b[2JPriority\t\x07\n");
    ASSERT_EQ(lines.size(), 3u);
    // A reason that would drive a terminal reaches the window written out.
    EXPECT_EQ(lines[2].reason, "\\x1b[2JPriority \\x07");
    EXPECT_EQ(lines[0].jobId, "30");
    EXPECT_EQ(lines[0].tasks, "3-4");
    EXPECT_EQ(lines[0].state, FarmTaskState::Pending);
    EXPECT_EQ(lines[0].reason, "ReqNodeNotAvail, UnavailableNodes:n[1-2]|x");
    EXPECT_EQ(lines[1].state, FarmTaskState::Running);
    EXPECT_EQ(lines[1].reason, "None");

    // Binary bytes are written out too; a long reason is cut before a
    // character, never inside one.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xc3\xa9";
    const std::string bells(150, '\x07');
    const std::vector<FarmQueueLine> odd =
        ReadFarmQueue("34|1|PENDING|\xff\xfeQOS\n35|1|PENDING|" + accents + "\n36|1|PENDING|ab" + bells + "\n");
    ASSERT_EQ(odd.size(), 3u);
    EXPECT_EQ(odd[0].reason, "\\xff\\xfeQOS");
    EXPECT_EQ(odd[1].reason, accents.substr(0, 296) + "...");
    std::string writtenBells;
    for (int i = 0; i < 73; ++i)
        writtenBells += "\\x07";
    EXPECT_EQ(odd[2].reason, "ab" + writtenBells + "...");
}

TEST(FarmTasks, NodesDownOnlyWhenNoneTakesJobs)
{
    struct Row {
        const char* output;
        const char* down;
    };
    static constexpr Row kRows[] = {
        {"korvalen-node|down*|Not responding\n", "korvalen-node down* (Not responding)"},
        {"n[1-3]|drained|maintenance\nn4|down|none\n", "n[1-3] drained (maintenance), n4 down"},
        {"n[1-3]|drained|maintenance\nn4|idle|none\n", ""},
        {"n1|mixed|none\n", ""},
        {"n1|allocated+|none\n", ""},
        {"n1|idle~|none\n", ""},             // powered down, started on demand
        {"n1|idle*|none\n", "n1 idle*"},     // not responding
        {"n1|unknown|none\n", "n1 unknown"}, //
        {"", ""},                            // nothing said: nothing claimed
        {"n1|down|\x1b[2Jcleared\n", "n1 down (\\x1b[2Jcleared)"},
    };
    for (const Row& row : kRows)
        EXPECT_EQ(FarmNodesDown(row.output), row.down) << row.output;
}

TEST(FarmTasks, AFailedCasesReasonComesFromItsFilesThenItsStatus)
{
    FarmTaskFiles files;
    const std::string listing =
        files.Write("case_3.out", "* error amplifier\nR1 a 0 1k\nNote: No compatibility mode selected!\n"
                                  "Error on line 3 or its substitute:\n\nq9 a b c nomodel\nError: second\n");
    const std::string quiet = files.Write("case_4.out", "* fine\n.end\n");
    const std::string output = files.Write("case_4.log", "run_case.sh: 9: /bad/Tessaly4: not found\n");
    const std::string escaped = files.Write("case_5.log", "Tessaly4: Error: bad \x1b]0;title\x07 byte\n");
    const std::string killed = files.Write("case_6.log", "Killed\n");
    const std::string slurm = files.Write("slurm.log", "slurmstepd: error: *** JOB 5 ON n1 CANCELLED AT 12:00 DUE TO "
                                                       "TIME LIMIT ***\n");
    const std::string none = files.Write("missing.out", nullptr);
    struct Row {
        std::string listing, output, log;
        int status;
        int limit;
        const char* reason;
    };
    const Row rows[] = {
        {listing, output, slurm, 1, 0, "Error on line 3 or its substitute: q9 a b c nomodel"},
        {quiet, output, slurm, 127, 0, "run_case.sh: 9: /bad/Tessaly4: not found"},
        {none, escaped, "", 1, 0, "Tessaly4: Error: bad \\x1b]0;title\\x07 byte"},
        {quiet, none, slurm, 1, 0, "slurmstepd: error: *** JOB 5 ON n1 CANCELLED AT 12:00 DUE TO TIME LIMIT ***"},
        {quiet, none, "", 1, 0, "the engine ended with status 1"},
        {quiet, none, "", 137, 0, "the engine was ended by signal 9"},
        {quiet, killed, "", 137, 0, "the engine was ended by signal 9"},
        {listing, none, "", 137, 0,
         "the engine was ended by signal 9; Error on line 3 or its substitute: q9 a b c "
         "nomodel"},
        {quiet, none, "", 124, 2, "the case ran longer than its time limit of 2 min"},
        {quiet, none, "", 124, 0, "the engine ended with status 124"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FarmCaseFailureReason(row.listing, row.output, row.log, row.status, row.limit), row.reason)
            << row.reason;

    // A very long error line is cut to one line of the window.
    const std::string longLine = "Error: " + std::string(1000, 'x') + "\n";
    const std::string reason = FarmFirstError(files.Write("long.out", longLine.c_str()));
    EXPECT_EQ(reason.size(), 300u);
    EXPECT_EQ(reason.substr(297), "...");
    EXPECT_EQ(FarmFirstError(files.folder.string()), ""); // a folder is not read
}

TEST(FarmTasks, ReasonsOfLostTasksAndTheirPattern)
{
    FarmTaskFiles files;
    const std::string log = files.Write("slurm_7_2.log", "slurmstepd: error: *** JOB 9 ON n1 CANCELLED AT 12:00 ***\n");
    struct Row {
        FarmTaskState state;
        const char* said;
        std::string log;
        const char* reason;
    };
    const Row rows[] = {
        {FarmTaskState::Cancelled, "None", log,
         "its task was cancelled; slurmstepd: error: *** JOB 9 ON n1 CANCELLED AT 12:00 ***"},
        {FarmTaskState::NodeFailed, "NodeDown", "", "the node of its task failed (NodeDown)"},
        {FarmTaskState::TimedOut, "", "", "its task ran out of its time limit"},
        {FarmTaskState::Failed, "NonZeroExitCode", "", "its task failed (NonZeroExitCode)"},
        {FarmTaskState::Completed, "None", "", "its task ended without running it"},
        {FarmTaskState::Unknown, "", "", "its task left the scheduler without running it"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FarmLostTaskReason(row.state, row.said, row.log), row.reason) << row.reason;

    // Two cases failed the same way read the same once their numbers go.
    EXPECT_EQ(FarmReasonPattern("Error on line 3 of case_12.ckt"), "Error on line # of case_#.ckt");
    EXPECT_EQ(FarmReasonPattern("Error on line 3 of case_12.ckt"), FarmReasonPattern("Error on line 40 of case_7.ckt"));
    EXPECT_NE(FarmReasonPattern("the engine was ended by signal 9"),
              FarmReasonPattern("the engine ended with status 1"));
}
