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

class FarmJob {
public:
    FarmJob(FarmTransport& transport, std::vector<FarmCase> cases, std::string jobName, FarmStatus estimator);

    // Does the work of the current stage (the window's timer calls it): a
    // stage that has to wait for the cluster (the run) stays active until
    // the cluster says it ended. Nothing once the job is over.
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

private:
    void Enter(FarmStage stage);
    void Complete(FarmStage next);
    void Fail(const std::string& failure, const std::string& detail);
    void Note(const std::string& text);
    void Finish();

    FarmTransport& transport_;
    std::vector<FarmCase> cases_;
    std::string jobName_;
    FarmStatus estimator_;
    FarmJobState state_ = FarmJobState::Running;
    FarmStage stage_ = FarmStage::Connecting;
    std::array<FarmStageMark, kFarmStageCount> marks_{};
    std::string failure_;
    std::vector<Msg> messages_;
    FarmProgress progress_;
    bool sent_ = false;
};

// The user's message when the cluster cannot be reached.
inline constexpr const char* kFarmConnectionFailed = "Nimbrosa connection failed\nRemote Spice will be de-selected\n";

} // namespace browser
