// One remote batch from connection to the last result, step by step, as the
// farm status window follows it: each stage is marked reached only when its
// work was done, a failure stops the job at its stage with the scheduler's
// own words, and the message list holds what the scheduler answered.
#pragma once

#include "browser/launcher/farm_msg.h"
#include "browser/launcher/farm_status.h"
#include "browser/launcher/farm_transport.h"

#include <array>
#include <string>
#include <vector>

namespace browser {

enum class FarmStageMark {
    NotReached,
    Active, // its work is under way
    Done,
    Failed,
};

enum class FarmJobState {
    Running,
    Finished, // every case's results are back
    Failed,   // stopped at the stage marked Failed (failure() says why)
    Aborted,
};

// What a batch puts up with before it is stopped.
struct FarmJobLimits {
    // A cluster that does not answer, or none of whose nodes takes jobs,
    // this long ends the batch (what finished is kept).
    int outageMs = 5 * 60 * 1000;
    // Nothing ended or started this long while cases wait: whether any node
    // takes jobs is asked (and again after as long).
    int nodeCheckMs = 10 * 1000;
    // When this many cases have ended, all failed and in the same way, the
    // rest would too: the batch is stopped (0: never).
    int sameFailureCases = 3;
    // How often the scheduler is asked about a batch that runs; between two
    // asks, cases that ended faster than a poll took them in are taken in.
    int pollIntervalMs = 1000;
};

class FarmJob {
public:
    FarmJob(FarmTransport& transport, std::vector<FarmCase> cases, std::string jobName, FarmStatus estimator,
            FarmJobLimits limits = {});

    // Does the work of the current stage (the window's timer calls it): a
    // stage that has to wait for the cluster (the run) stays active until
    // the cluster says it ended. Nothing once the job is over. The first
    // step removes what earlier runs left of the cases' results. While the
    // batch runs, a step asks the scheduler when the poll interval has gone
    // by since it last did, and otherwise only takes in cases that ended.
    void Step(int nowTicks);
    // Cancels the batch once it was sent; the job ends as aborted, with what
    // finished collected.
    void Abort();

    FarmJobState state() const { return state_; }
    bool over() const { return state_ != FarmJobState::Running; }
    FarmStage stage() const { return stage_; }
    FarmStageMark mark(FarmStage stage) const { return marks_[static_cast<std::size_t>(stage)]; }
    // The failure's text for the user (empty unless failed).
    const std::string& failure() const { return failure_; }
    // The scheduler's answers and the job's own notes, each with the number
    // of the stage it belongs to as its code.
    const std::vector<Msg>& messages() const { return messages_; }
    const FarmProgress& progress() const { return progress_; }
    const FarmStatus& estimator() const { return estimator_; }
    // Steps come at once rather than a poll interval apart: ended cases
    // wait to be taken in.
    bool receiving() const { return stage_ == FarmStage::ReceivingResults && progress_.receiving > 0; }
    // What keeps the batch from going on now (the cluster not answering, no
    // node taking jobs), for the user; empty when nothing does.
    const std::string& clusterProblem() const { return clusterProblem_; }

private:
    void Enter(FarmStage stage);
    void Complete(FarmStage next);
    void Fail(const std::string& failure, const std::string& detail);
    void Note(const std::string& text);
    void Finish();
    void Follow(int nowTicks);
    // What the latest progress says of the batch's end: finished, or its
    // first cases all failed alike; false when it goes on.
    bool EndedBy(const FarmProgress& progress);
    void WatchNodes(int nowTicks);
    void CollectResults();
    // Cancels what still runs, collects what finished and ends the job.
    void Stop(FarmJobState end, const std::string& failure);
    // The reason every case that ended failed with, when at least `least`
    // ended and none completed; else empty.
    std::string CommonFailure(int least) const;

    FarmTransport& transport_;
    std::vector<FarmCase> cases_;
    std::string jobName_;
    FarmStatus estimator_;
    FarmJobLimits limits_;
    FarmJobState state_ = FarmJobState::Running;
    FarmStage stage_ = FarmStage::Connecting;
    std::array<FarmStageMark, kFarmStageCount> marks_{};
    std::string failure_;
    std::vector<Msg> messages_;
    FarmProgress progress_;
    bool sent_ = false;
    std::string clusterProblem_;
    int silentSince_ = -1; // when the cluster stopped answering; -1: it answers
    int lastPoll_ = -1;
    int lastChange_ = 0; // when a case last started or ended
    int lastEnded_ = -1;
    int lastRunning_ = -1;
    int lastNodeCheck_ = -1;
    int nodesDownSince_ = -1;
    std::string nodesDown_;
};

// The user's message when the cluster cannot be reached.
inline constexpr const char* kFarmConnectionFailed = "Nimbrosa connection failed\nRemote Spice will be de-selected\n";

} // namespace browser
