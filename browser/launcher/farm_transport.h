// The farm client's transport: a batch of prepared case netlists goes to a
// Slurm cluster as job arrays whose tasks each run several cases one after
// another (in a job folder that the nodes share), and each case is seen as
// it ends: a finished case's listing and raw file are moved to where a local
// batch puts them at once, a failed case's reason and logs come back beside
// them. Every step answers with the scheduler's own message when it fails;
// nothing is reported done that did not happen.
#pragma once

#include "browser/launcher/farm_command.h"
#include "browser/launcher/farm_tasks.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace browser {

// Where and how batches are sent (the "Farm" settings).
struct FarmSettings {
    // The submit host: empty or "localhost" runs the Slurm client of this
    // machine; another host is reached through ssh (MakeFarmCommandRunner).
    std::string submitHost;
    // The clients' configuration (SLURM_CONF); empty: the machine's own.
    std::string slurmConfig;
    // The folder, on storage the nodes share, in which each batch gets a job
    // folder of its own.
    std::string jobRoot;
    // The engine as the nodes reach it.
    std::string enginePath;
    std::string partition;    // empty: the cluster's default
    int timeLimitMinutes = 0; // per case; 0: the partition's
    // The most tasks of one array (the cluster's MaxArraySize less one); a
    // batch of more tasks goes as several arrays.
    int maxArrayTasks = 1000;
    // How long a cluster that does not answer (or whose nodes all stay
    // down) is waited for before the batch is given up.
    int outageMinutes = 5;
    // How long one scheduler command may take.
    int commandTimeoutMs = 8000;
};

// One case of a batch: its name ("L1C3"), its prepared netlist, and the
// folder its ".out" and ".raw" go to (the local batch's: beside the netlist).
struct FarmCase {
    std::string name;
    std::string netlistPath;
    std::string resultFolder;
};

// The cases of a Monte Carlo batch as a local batch lays them out: lot by
// lot, case by case, "L<lot>C<case>" with its netlist
// "<caseFolder>/L<lot>C<case><extension>" (the folder named after the
// netlist, which the launcher's pass writes them into) and its results
// beside it.
std::vector<FarmCase> FarmMonteCarloCases(const std::string& caseFolder, int lots, int casesPerLot,
                                          const std::string& extension);

// The files a case leaves beside its results: "<name>.out" and "<name>.raw"
// when it finished, "<name>.farm.log" (why it failed, the engine's output,
// its listing and Slurm's log of its task) when it did not.
inline constexpr const char* kFarmFailureLogExtension = ".farm.log";

// Removes what an earlier run left of these cases in their result folders
// (listing, raw file, failure log), so that nothing but this batch's results
// can be read there.
void RemoveEarlierFarmResults(const std::vector<FarmCase>& cases);

// A case that did not finish, and why (for the user; control bytes escaped).
struct FarmCaseFailure {
    int index = 0; // in the batch, from 0
    std::string name;
    std::string reason;
};

// The reason of a case cancelled with its batch.
inline constexpr const char* kFarmCancelledReason = "cancelled";

struct FarmProgress {
    int pending = 0; // waiting in the queue, or behind another case of its task
    int running = 0;
    // Ended on the cluster, its results still being taken in (a cluster
    // whose cases end faster than a poll takes them in).
    int receiving = 0;
    int completed = 0; // finished, its results moved to their place
    int failed = 0;
    // Every case has ended (completed or failed).
    bool finished = false;
    // The cases that failed, in case order.
    std::vector<FarmCaseFailure> failures;
    // Why the scheduler keeps the waiting tasks waiting ("Resources",
    // "Priority", ...); empty when none waits.
    std::string waitReason;
};

// What a step did: ok, or the failure with the scheduler's own words.
struct FarmResult {
    bool ok = false;
    std::string message;
};

struct FarmCollection {
    int collected = 0;
    // "L1C3: <reason>" for each case whose results did not come back.
    std::vector<std::string> missing;
};

class FarmTransport {
public:
    virtual ~FarmTransport() = default;
    // The scheduler answers.
    virtual FarmResult Connect() = 0;
    // Sends the batch; jobName names it in the scheduler's lists, and
    // caseSeconds (the time of one case, as estimated) sets how many cases
    // each task runs.
    virtual FarmResult Submit(const std::vector<FarmCase>& cases, const std::string& jobName, double caseSeconds) = 0;
    // The cases' states now; the cases that ended since are taken in (their
    // results moved to their place, or their failure's reason and logs), as
    // many as a poll's share of time allows, the rest at the next polls. Not
    // ok when the scheduler did not answer: progress then holds what the job
    // folder showed.
    virtual FarmResult Poll(FarmProgress& progress) = 0;
    // Takes in more of the cases that ended (as many as a poll's share of
    // time allows) without asking the scheduler; progress as Poll gives it.
    virtual FarmResult Receive(FarmProgress& progress) = 0;
    // Whether any node of the cluster takes jobs: ok with an empty message
    // when one does, ok with the nodes' states when none does, not ok when
    // the cluster did not say.
    virtual FarmResult CheckNodes() = 0;
    // Cancels what still waits or runs; the cases that had not ended are
    // cancelled. The message says how many cases finished.
    virtual FarmResult Abort() = 0;
    // The batch is over: every case not ended is taken as failed; the
    // message says how many came back, and names the others with their
    // reasons. Not ok when one did not come back.
    virtual FarmResult Collect(FarmCollection& collection) = 0;
    // Removes the batch's job folder (once collected).
    virtual void Release() = 0;
};

class SlurmTransport : public FarmTransport {
public:
    SlurmTransport(CommandRunner& runner, FarmSettings settings);
    ~SlurmTransport() override;

    FarmResult Connect() override;
    FarmResult Submit(const std::vector<FarmCase>& cases, const std::string& jobName, double caseSeconds) override;
    FarmResult Poll(FarmProgress& progress) override;
    FarmResult Receive(FarmProgress& progress) override;
    FarmResult CheckNodes() override;
    FarmResult Abort() override;
    FarmResult Collect(FarmCollection& collection) override;
    void Release() override;

    // The batch's job folder and job ids (empty before Submit).
    const std::string& jobFolder() const { return jobFolder_; }
    const std::vector<std::string>& jobIds() const { return jobIds_; }
    // How the cases were spread over tasks.
    int casesPerTask() const { return casesPerTask_; }
    int taskCount() const { return static_cast<int>(tasks_.size()); }

private:
    // Ended: its task said it ended; its results are not yet taken in.
    enum class CaseState { Waiting, Ended, Completed, Failed };
    // Queued: waiting, or not yet seen to run; Started: seen running or no
    // longer waiting; Ended: its last line was read; Lost: gone from the
    // scheduler without its last line.
    enum class TaskPhase { Queued, Started, Ended, Lost };
    enum class QueueListing : std::uint8_t { Absent, Waiting, Running };

    struct Array {
        std::string jobId;
        int firstTask = 0; // index into tasks_
        int taskCount = 0;
    };
    struct Task {
        int array = 0;
        int number = 0;    // the task's id in its array, from 1
        int firstCase = 0; // index into cases_
        int caseCount = 0;
        TaskPhase phase = TaskPhase::Queued;
        std::uint64_t progressRead = 0; // bytes of its progress file taken in
        int nextCase = 0;               // index of the first case not ended
        int absentPolls = 0;
    };

    FarmResult PrepareJobFolder();
    FarmResult SubmitArray(int firstTask, int taskCount, const std::string& jobName);
    FarmResult CancelSent();
    int ClusterSlots();
    bool Settled(const Task& task) const;
    std::vector<std::string> ActiveJobIds() const;
    // Asks the scheduler which tasks wait and which run; false when it did
    // not answer (said holds its words).
    bool ReadQueue(std::vector<QueueListing>& listing, std::string& said);
    void ApplyQueueLine(const FarmQueueLine& line, std::vector<QueueListing>& listing);
    void ReadTaskProgress(Task& task);
    // Takes in the cases that ended (within the time of one poll, or all).
    void TakeIn(bool withinBudget);
    void EndCase(int index, int status);
    void FailCase(int index, const std::string& reason, const std::string& taskLog);
    void SettleLostTasks(const std::vector<int>& lost);
    void SettleUnended(const std::string& reason);
    std::string TaskLogPath(const Task& task) const;
    FarmProgress Summarize() const;
    CommandOutcome RunCommand(const std::vector<std::string>& arguments);
    std::string Describe(const CommandOutcome& outcome, const char* program) const;

    CommandRunner& runner_;
    FarmSettings settings_;
    std::vector<FarmCase> cases_;
    std::vector<CaseState> caseStates_;
    std::vector<int> statuses_;        // the engine's exit status of each ended case
    std::deque<int> endedCases_;       // ended, in the order they ended, not yet taken in
    std::vector<std::string> reasons_; // of the failed cases
    std::vector<Task> tasks_;
    std::vector<int> taskOfCase_;
    std::vector<Array> arrays_;
    std::vector<std::string> jobIds_;
    std::string jobFolder_;
    std::string waitReason_;
    int casesPerTask_ = 0;
    bool cancelled_ = false;
};

// The "Farm" section of a program's profile: "Farm IP" the submit host,
// "Slurm Config", "Job Folder", "Engine" (default: the install root's
// sm/Tessaly4), "Partition", "Time Limit" (minutes), "Max Array Tasks"
// (default 1000; below 1 taken as 1), "Outage Wait" (minutes, default 5;
// below 1 taken as 1).
FarmSettings ReadFarmSettings(const std::string& profile);

// Writes the settings to the "Farm" section under ReadFarmSettings's keys;
// false when a value could not be written.
bool WriteFarmSettings(const std::string& profile, const FarmSettings& settings);

// What keeps the settings from sending a batch, for the user; empty when
// nothing does: a submit host ssh cannot be given (ValidSubmitHost), a job
// folder that is not an existing folder named by its full path, no engine,
// a time limit below 0, an outage wait below a minute.
std::string FarmSettingsProblem(const FarmSettings& settings);

// The runner for the settings' submit host: this machine's Slurm client
// for none or "localhost", else ssh to that host as the user (see
// SshCommandRunner); both with SLURM_CONF when the settings name a
// configuration, and SLURM_BITSTR_LEN=0 so that the scheduler writes a
// waiting array's task list whole. Nothing, with error saying why, for a
// host name that ValidSubmitHost refuses. The job folder is written here,
// so "Job Folder" must name the same storage here and on the cluster.
std::unique_ptr<CommandRunner> MakeFarmCommandRunner(const FarmSettings& settings, std::string& error);

} // namespace browser
