// The farm client's worker: one remote batch taken through its stages on a
// thread of its own, so that the scheduler's commands (which may take
// seconds each) never stop the user interface. The status window reads
// what the batch has done in snapshots and asks for an abort; it never
// touches the job itself. What the window shows of a snapshot is worked
// out here too (FarmStatusViewOf), so that it can be checked without one.
#pragma once

#include "browser/launcher/farm_job.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace browser {

// What a batch has done, as of its last step.
struct FarmJobSnapshot {
    FarmJobState state = FarmJobState::Running;
    FarmStage stage = FarmStage::Connecting;
    std::array<FarmStageMark, kFarmStageCount> marks{};
    std::string failure;
    std::vector<Msg> messages;
    FarmProgress progress;
    // What keeps the batch from going on now (FarmJob::clusterProblem).
    std::string clusterProblem;
    int caseCount = 0;
    // Where the cases' results (and the failed cases' logs) land.
    std::string resultFolder;
    // Seconds the estimator still gives the batch once it runs; -1 before.
    int remainingSeconds = -1;
    int abortCount = 0; // Abort presses so far
    bool abortPending = false;
};

// The runner and transport a batch goes through (the thread owns them),
// and what the batch puts up with.
struct FarmConnection {
    std::unique_ptr<CommandRunner> runner;
    std::unique_ptr<FarmTransport> transport;
    FarmJobLimits limits;
};

// The connection to the cluster the settings name (the outage wait taken
// from them); nothing, with error saying why, when no runner can be made
// for the submit host.
FarmConnection ConnectFarm(const FarmSettings& settings, std::string& error);

class CDlgThread {
public:
    // Starts the batch at once. pollIntervalMs: how often the scheduler is
    // asked about a batch that runs (the other stages follow each other
    // without a wait). clock: milliseconds (a steady clock when empty).
    CDlgThread(FarmConnection connection, std::vector<FarmCase> cases, std::string jobName, FarmStatus estimator,
               int pollIntervalMs = 1000, std::function<std::int64_t()> clock = {});
    // Stops following the batch (what the cluster runs goes on) and waits
    // for the step under way.
    ~CDlgThread();
    CDlgThread(const CDlgThread&) = delete;
    CDlgThread& operator=(const CDlgThread&) = delete;

    FarmJobSnapshot Snapshot() const;
    // Cancels the batch (once; later presses are only counted).
    void Abort();
    // Waits until the batch is over; false when timeoutMs ran out first.
    bool WaitUntilOver(int timeoutMs) const;
    // Waits until a snapshot satisfies the test; false on timeout.
    bool WaitUntil(const std::function<bool(const FarmJobSnapshot&)>& test, int timeoutMs) const;

private:
    void Work();
    void Publish();
    // Milliseconds since the worker started, from 1 (a job's 0 is "not
    // started"): whatever the clock's epoch, an int holds 24 days of them.
    int Ticks() const;

    FarmConnection connection_;
    int caseCount_ = 0;
    std::string resultFolder_;
    FarmJob job_; // touched by the worker only
    int pollIntervalMs_ = 1000;
    std::function<std::int64_t()> clock_;
    std::int64_t origin_ = 0; // the clock when the worker started

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    FarmJobSnapshot snapshot_;
    bool stopRequested_ = false;
    bool abortRequested_ = false;
    bool abortTaken_ = false;
    std::thread worker_;
};

// What the status window shows.
struct FarmStatusView {
    // Each stage's text with its mark in front: "   " not reached, ">> "
    // under way, "OK " done, "XX " failed.
    std::array<std::string, kFarmStageCount> stageLines;
    // Control 1322: the stage and how far the batch is, or how it ended
    // (the failure, each failed case with its reason, where their logs are).
    std::string statusLine;
    std::string countsText;    // control 1345: pending, running, finished, failed
    std::string failuresText;  // control 1346: "<case>: <reason>" a line
    std::string remainingText; // control 1337
    std::string remainingTime; // control 1307, "Estimated time remaining": "<n> s"
    std::string messageText;   // control 1344, "\r\n" between messages
    int sentCount = 0, sentRange = 0;
    int runCount = 0, runRange = 0;
    bool abortEnabled = true;
};

inline constexpr const char* kFarmWaitingToConnect = "Waiting to connect.";
inline constexpr const char* kFarmShuttingDown =
    "Waiting for Nimbrosa to shut down\r\nPress abort again to skip Nimbrosa response";

FarmStatusView FarmStatusViewOf(const FarmJobSnapshot& snapshot);

// What the user is told when a batch that nobody watched ends ("Notify Me
// when Nimbrosa is finished"): which batch, and how it ended (the status
// window's status line); empty while it runs.
std::string FarmFinishedNotice(const FarmJobSnapshot& snapshot, const std::string& jobName);

} // namespace browser
