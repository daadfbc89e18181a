// The farm client's transport: a batch of prepared case netlists goes to a
// Slurm cluster as job arrays (one task per case, each task the engine on its
// case's netlist in a job folder that the nodes share), is followed through
// the scheduler's states, and each finished case's listing and raw file are
// copied to where a local batch puts them. Every step answers with the
// scheduler's own message when it fails; nothing is reported done that the
// scheduler did not do.
#pragma once

#include "browser/launcher/farm_command.h"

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
    // larger batch goes as several arrays.
    int maxArrayTasks = 1000;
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

enum class FarmTaskState {
    Unknown, // not (or no longer) reported by the scheduler
    Pending,
    Running,
    Completed,
    Failed,
    Cancelled,
    TimedOut,
};

// The state a Slurm state name ("COMPLETED", "CANCELLED by 0", ...) stands for.
FarmTaskState FarmTaskStateOf(const std::string& slurmState);
bool IsFinished(FarmTaskState state);

struct FarmProgress {
    int pending = 0;
    int running = 0;
    int completed = 0;
    int failed = 0;  // failed, cancelled or timed out
    int unknown = 0; // not (or no longer) reported
    // Nothing is pending or running any more.
    bool finished = false;
    // "L1C3: failed" for each case that failed or is not reported, in case
    // order.
    std::vector<std::string> failedCases;
};

// What a step did: ok, or the failure with the scheduler's own words.
struct FarmResult {
    bool ok = false;
    std::string message;
};

struct FarmCollection {
    int collected = 0;
    // "L1C3: ..." for each case whose results did not come back.
    std::vector<std::string> missing;
};

class FarmTransport {
public:
    virtual ~FarmTransport() = default;
    // The scheduler answers.
    virtual FarmResult Connect() = 0;
    // Sends the batch; jobName names it in the scheduler's lists.
    virtual FarmResult Submit(const std::vector<FarmCase>& cases, const std::string& jobName) = 0;
    // The cases' states now.
    virtual FarmResult Poll(FarmProgress& progress) = 0;
    // Copies every completed case's files to its result folder.
    virtual FarmResult Collect(FarmCollection& collection) = 0;
    // Cancels the batch; the message says how many cases finished.
    virtual FarmResult Abort() = 0;
};

class SlurmTransport : public FarmTransport {
public:
    SlurmTransport(CommandRunner& runner, FarmSettings settings);

    FarmResult Connect() override;
    FarmResult Submit(const std::vector<FarmCase>& cases, const std::string& jobName) override;
    FarmResult Poll(FarmProgress& progress) override;
    FarmResult Collect(FarmCollection& collection) override;
    FarmResult Abort() override;

    // The batch's job folder and job ids (empty before Submit).
    const std::string& jobFolder() const { return jobFolder_; }
    const std::vector<std::string>& jobIds() const { return jobIds_; }
    const std::vector<FarmTaskState>& caseStates() const { return states_; }

private:
    struct Array {
        std::string jobId;
        int firstCase = 0; // index into cases_
        int count = 0;
    };

    FarmResult PrepareJobFolder();
    void RemoveJobFolder();
    FarmResult SubmitArray(int firstCase, int count, const std::string& jobName);
    FarmResult ReadStates(std::string& listing, bool& fromAccounting);
    void ApplyStates(const std::string& listing);
    FarmProgress Summarize() const;
    CommandOutcome RunCommand(const std::vector<std::string>& arguments);

    CommandRunner& runner_;
    FarmSettings settings_;
    std::vector<FarmCase> cases_;
    std::vector<FarmTaskState> states_;
    std::vector<Array> arrays_;
    std::vector<std::string> jobIds_;
    std::string jobFolder_;
};

// The "Farm" section of a program's profile: "Farm IP" the submit host,
// "Slurm Config", "Job Folder", "Engine" (default: the install root's
// sm/Tessaly4), "Partition", "Time Limit" (minutes), "Max Array Tasks"
// (default 1000; below 1 taken as 1).
FarmSettings ReadFarmSettings(const std::string& profile);

// Writes the settings to the "Farm" section under ReadFarmSettings's keys;
// false when a value could not be written.
bool WriteFarmSettings(const std::string& profile, const FarmSettings& settings);

// What keeps the settings from sending a batch, for the user; empty when
// nothing does: a submit host ssh cannot be given (ValidSubmitHost), a job
// folder that is not an existing folder named by its full path, no engine,
// a time limit below 0.
std::string FarmSettingsProblem(const FarmSettings& settings);

// The runner for the settings' submit host: this machine's Slurm client
// for none or "localhost", else ssh to that host as the user (see
// SshCommandRunner); both with SLURM_CONF when the settings name a
// configuration. Nothing, with error saying why, for a host name that
// ValidSubmitHost refuses. The job folder is written here, so "Job Folder"
// must name the same storage here and on the cluster.
std::unique_ptr<CommandRunner> MakeFarmCommandRunner(const FarmSettings& settings, std::string& error);

// The text of the job script every task runs: the engine ($1) on the netlist
// "case_<$2 + task>.ckt" of its job folder.
const char* FarmCaseScript();

// The name of case i's files in the job folder (i from 1), without extension.
std::string FarmCaseFileBase(int caseNumber);

} // namespace browser
