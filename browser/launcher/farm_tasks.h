// How a farm batch is laid out on the cluster and what the cluster's
// answers and the tasks' files say: the number of cases one task runs, the
// job script, the scheduler's lines (squeue, sinfo), the lines a task
// writes as its cases end, and the reason a case failed, read from its
// files. Plain text in, plain values out, so every rule can be checked
// without a cluster.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser {

// How many cases one task runs, from the batch's size, the time of one case
// (seconds, as estimated) and the cluster's task slots (0: not known, taken
// as kFarmAssumedSlots): enough tasks to give each slot one, as long as a
// task works at least kFarmMinTaskSeconds (the scheduler's start of a task
// costs about a second, so shorter tasks spend their slots starting) and at
// most kFarmMaxTaskSeconds (so that a task lost with its node loses little,
// and slots that others hold at first do not leave the batch one long task
// behind). Between 1 and caseCount.
int FarmCasesPerTask(int caseCount, double caseSeconds, int slots);
inline constexpr double kFarmMinTaskSeconds = 5.0;
inline constexpr double kFarmMaxTaskSeconds = 600.0;
inline constexpr int kFarmAssumedSlots = 16;

// The task slots of a partition from `sinfo --noheader --format=%P|%C`
// ("<partition>|<allocated>/<idle>/<other>/<total>" a line, the default
// partition's name ending in '*'): the partition's total less those out of
// service; the default partition's when partition is empty. 0 when the
// output does not say.
int FarmSlotsOf(const std::string& sinfoOutput, const std::string& partition);

// The text of the job script every task runs. Its arguments: the engine,
// the job folder, the array's first case (from 0), cases per task, the
// batch's last case (from 1) and the time limit of one case in seconds (0:
// none). It runs the cases of its task one after another and, as each
// ends, writes "<case> <exit status>" on a line of its progress file
// (FarmProgressFileName); "end" once the task is through.
const char* FarmCaseScript();

// The name of case n's files in the job folder (n from 1), without
// extension.
std::string FarmCaseFileBase(int caseNumber);
// The progress file of the task whose first case is caseNumber (from 1).
std::string FarmProgressFileName(int caseNumber);

// A line of a task's progress file: a case that ended with its exit status,
// or the task's end.
struct FarmProgressLine {
    enum class Kind { CaseEnded, TaskEnded, Unreadable };
    Kind kind = Kind::Unreadable;
    int caseNumber = 0; // from 1
    int status = 0;
};
FarmProgressLine ReadFarmProgressLine(std::string_view line);

enum class FarmTaskState {
    Unknown, // not a state the client knows
    Pending,
    Running,
    Completed,
    Failed,
    Cancelled,
    TimedOut,
    NodeFailed,
};

// The state a Slurm state name ("COMPLETED", "CANCELLED by 0", ...) stands for.
FarmTaskState FarmTaskStateOf(const std::string& slurmState);

// One line of `squeue --format=%F|%K|%T|%r`: the array's job id, its task
// list ("7", "4-6,9", "1-40%4"), the state and the scheduler's reason (the
// rest of the line, control bytes escaped).
struct FarmQueueLine {
    std::string jobId;
    std::string tasks;
    FarmTaskState state = FarmTaskState::Unknown;
    std::string reason;
};
// The lines of squeue's output that have the four fields and a job id of
// digits; others are left out.
std::vector<FarmQueueLine> ReadFarmQueue(const std::string& output);
// The task numbers of a task list up to lastTask.
std::vector<int> FarmTaskNumbers(std::string_view field, int lastTask);

// The nodes' states from `sinfo --noheader --format=%N|%T|%E` ("<nodes>|
// <state>|<reason>" a line): empty when a node takes jobs (idle, mixed,
// allocated, completing), else each line as "<nodes> <state> (<reason>)".
std::string FarmNodesDown(const std::string& sinfoOutput);

// Why a case whose engine ended with `status` failed: the first error of
// its listing, else of the engine's output, else of Slurm's log of its task
// (the files' paths; one that is missing is passed over), else what the
// status says (a signal, the time limit of timeLimitMinutes, the status).
// Control bytes escaped, at most a line of the window.
std::string FarmCaseFailureReason(const std::string& listing, const std::string& engineOutput,
                                  const std::string& taskLog, int status, int timeLimitMinutes);
// The first line of a file that tells an error ("error" in any case, or
// "not found", "denied", "killed", "cancelled"), with the line after it
// when it ends in ':'; empty when none is found in its first megabytes or
// the file cannot be read.
std::string FarmFirstError(const std::string& path);
// A reason with its numbers left out, so that the same failure of two
// cases (on line 3 of one, line 4 of the other) reads the same.
std::string FarmReasonPattern(const std::string& reason);
// Why the cases of a task that left the scheduler without ending them did
// not end: its Slurm state's words, and the first error of its log.
std::string FarmLostTaskReason(FarmTaskState state, const std::string& schedulerReason, const std::string& taskLog);

} // namespace browser
