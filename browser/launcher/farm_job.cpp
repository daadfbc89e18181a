/*
 * Carries a batch through its stages as a state machine: the caller keeps calling Step with the
 * time in milliseconds, and a call does the work of the current stage only. Complete moves on to
 * the next stage, while Finish, Fail and Stop end the job. While results arrive, Follow has the
 * transport update progress_, and EndedBy and WatchNodes decide from it whether to go on. Once the
 * job is over, Step and Abort do nothing.
 */
#include "browser/launcher/farm_job.h"

#include <utility>

namespace browser {

namespace {

// Whole seconds, rounded down: 1999 ms shows as "1 s".
std::string FarmSeconds(int ms)
{
    return std::to_string(ms / 1000) + " s";
}

} // namespace

FarmJob::FarmJob(FarmTransport& transport, std::vector<FarmCase> cases, std::string jobName, FarmStatus estimator,
                 FarmJobLimits limits)
    : transport_(transport), cases_(std::move(cases)), jobName_(std::move(jobName)), estimator_(estimator),
      limits_(limits)
{
    marks_.fill(FarmStageMark::NotReached);
    Enter(FarmStage::Connecting);
}

void FarmJob::Enter(FarmStage stage)
{
    stage_ = stage;
    marks_[static_cast<std::size_t>(stage)] = FarmStageMark::Active;
}

void FarmJob::Complete(FarmStage next)
{
    marks_[static_cast<std::size_t>(stage_)] = FarmStageMark::Done;
    Enter(next);
}

// The message carries the stage current at the call, so a stage's result must be noted before
// Complete moves on.
void FarmJob::Note(const std::string& text)
{
    Msg msg;
    msg.code = static_cast<std::uint16_t>(stage_);
    msg.text = text;
    messages_.push_back(std::move(msg));
}

// stage_ stays where it is, so the marks show where the job broke off; failure is the summary,
// detail goes to the messages.
void FarmJob::Fail(const std::string& failure, const std::string& detail)
{
    marks_[static_cast<std::size_t>(stage_)] = FarmStageMark::Failed;
    state_ = FarmJobState::Failed;
    failure_ = failure;
    Note(detail);
}

void FarmJob::Finish()
{
    marks_[static_cast<std::size_t>(stage_)] = FarmStageMark::Done;
    state_ = FarmJobState::Finished;
}

// The first failure's reason if the failures listed share its pattern; empty when a case has
// completed, fewer than least have failed, or a pattern differs. A least of 0 or below switches
// the check off.
std::string FarmJob::CommonFailure(int least) const
{
    const FarmProgress& progress = progress_;
    if (least <= 0 || progress.completed > 0 || progress.failed < least || progress.failures.empty())
        return {};
    const std::string pattern = FarmReasonPattern(progress.failures.front().reason);
    for (const FarmCaseFailure& failure : progress.failures)
        if (FarmReasonPattern(failure.reason) != pattern)
            return {};
    return progress.failures.front().reason;
}

// The order matters: cancel first, then read the last states and collect what came back, and
// release the transport only when nothing more is asked of it.
void FarmJob::Stop(FarmJobState end, const std::string& failure)
{
    const FarmResult cancelled = transport_.Abort();
    Note(cancelled.message);
    // The cases' last states (nothing is asked of a batch whose tasks are
    // all settled); a scheduler that does not answer leaves the last count.
    FarmProgress after;
    if (transport_.Poll(after).ok)
        progress_ = after;
    FarmCollection collection;
    Note(transport_.Collect(collection).message);
    transport_.Release();
    clusterProblem_.clear();
    marks_[static_cast<std::size_t>(stage_)] = FarmStageMark::Failed;
    // An abort counts as one only if the cancel succeeded; otherwise the job ends as Failed, with
    // a text of its own.
    const bool aborted = end == FarmJobState::Aborted && cancelled.ok;
    state_ = aborted ? FarmJobState::Aborted : FarmJobState::Failed;
    failure_ = aborted ? std::string() : end == FarmJobState::Aborted ? "The batch could not be cancelled." : failure;
}

void FarmJob::WatchNodes(int nowTicks)
{
    const FarmProgress& progress = progress_;
    const int ended = progress.completed + progress.failed + progress.receiving;
    // A change in these counts shows that the cluster is working, so the stall clock and the node
    // findings start over.
    if (ended != lastEnded_ || progress.running != lastRunning_) {
        lastEnded_ = ended;
        lastRunning_ = progress.running;
        lastChange_ = nowTicks;
        nodesDown_.clear();
        nodesDownSince_ = -1;
    }
    const bool stalled = progress.running == 0 && progress.pending > 0 && nowTicks - lastChange_ >= limits_.nodeCheckMs;
    // Below 0 means the nodes were not asked yet; after that they are asked at most once per
    // nodeCheckMs.
    if (stalled && (lastNodeCheck_ < 0 || nowTicks - lastNodeCheck_ >= limits_.nodeCheckMs)) {
        lastNodeCheck_ = nowTicks;
        const FarmResult nodes = transport_.CheckNodes();
        if (nodes.ok)
            nodesDown_ = nodes.message;
        // An empty message means no outage, and a failed check keeps the earlier finding. The
        // first bad finding sets the start: with nodeCheckMs 60000, outageMs 600000 and the last
        // change at 0, a finding at 60000 gives the batch up at 660000 if nothing moves.
        nodesDownSince_ = nodesDown_.empty() ? -1 : nodesDownSince_ < 0 ? nowTicks : nodesDownSince_;
    }
    clusterProblem_ = nodesDown_.empty() ? std::string() : "No node of the cluster takes jobs: " + nodesDown_;
    if (!nodesDown_.empty() && nowTicks - nodesDownSince_ >= limits_.outageMs)
        Stop(FarmJobState::Failed, "No node of the cluster took the batch's cases for " +
                                       FarmSeconds(limits_.outageMs) + ", so the batch was given up: " + nodesDown_);
}

// True when the batch has left the receiving stage, so the caller must not watch it further. The
// finished test comes first: a finished batch is collected, even if its cases all failed alike.
bool FarmJob::EndedBy(const FarmProgress& progress)
{
    if (progress.finished) {
        clusterProblem_.clear();
        Complete(FarmStage::ProcessingResults);
        return true;
    }
    const std::string common = CommonFailure(limits_.sameFailureCases);
    if (common.empty())
        return false;
    Stop(FarmJobState::Failed, "The first " + std::to_string(progress.failed) +
                                   " cases all failed the same way, so the batch was stopped: " + common);
    return true;
}

void FarmJob::Follow(int nowTicks)
{
    // Between two asks, only the cases that ended and wait are taken in.
    if (progress_.receiving > 0 && lastPoll_ >= 0 && nowTicks - lastPoll_ < limits_.pollIntervalMs) {
        // With an interval of 10000 and the last poll at 50000, a step at 55000 comes here and
        // leaves lastPoll_ alone, so the next poll is not put off.
        transport_.Receive(progress_);
        EndedBy(progress_);
        return;
    }
    lastPoll_ = nowTicks;
    const FarmResult polled = transport_.Poll(progress_);
    if (!polled.ok) {
        // Retried until the outage wait is over; what the job folder showed
        // meanwhile is taken in all the same.
        silentSince_ = silentSince_ < 0 ? nowTicks : silentSince_;
        // Counted from the first failed poll, which itself gives 0; a good poll clears the start
        // again.
        const int silent = nowTicks - silentSince_;
        clusterProblem_ = "The cluster has not answered for " + FarmSeconds(silent) + " (the batch is given up after " +
                          FarmSeconds(limits_.outageMs) + "): " + polled.message;
        // A finished batch is not given up for silence; EndedBy below sends it on to be collected.
        if (silent >= limits_.outageMs && !progress_.finished) {
            Note(polled.message);
            return Stop(FarmJobState::Failed, "The cluster did not answer for " + FarmSeconds(limits_.outageMs) +
                                                  ", so the batch was given up.");
        }
    } else {
        silentSince_ = -1;
        clusterProblem_.clear();
    }
    // The stall test needs fresh counts, so it is left out after a failed poll.
    if (!EndedBy(progress_) && polled.ok)
        WatchNodes(nowTicks);
}

void FarmJob::CollectResults()
{
    FarmCollection collection;
    const FarmResult collected = transport_.Collect(collection);
    transport_.Release();
    if (collected.ok) {
        Note(collected.message);
        return Complete(FarmStage::SimulationsComplete);
    }
    // Asking for as many failures as there are cases lets a common reason stand only when the
    // whole batch failed.
    const std::string common = CommonFailure(static_cast<int>(cases_.size()));
    Fail(common.empty() ? std::to_string(collection.missing.size()) + " of " + std::to_string(cases_.size()) +
                              " cases did not come back."
                        : "All " + std::to_string(cases_.size()) + " cases failed the same way: " + common,
         collected.message);
}

void FarmJob::Step(int nowTicks)
{
    if (over())
        return;
    switch (stage_) {
    case FarmStage::Connecting: {
        // Whatever happens next, no earlier run's results are read as this
        // batch's.
        RemoveEarlierFarmResults(cases_);
        const FarmResult connected = transport_.Connect();
        if (!connected.ok)
            return Fail(kFarmConnectionFailed, connected.message);
        Note(connected.message);
        return Complete(FarmStage::Estimating);
    }
    case FarmStage::Estimating: {
        estimator_.simCount = static_cast<int>(cases_.size());
        Note("Estimated time for " + std::to_string(cases_.size()) +
             " cases: " + std::to_string(estimator_.EstimatedTicks(estimator_.simCount) / 1000) + " s");
        return Complete(FarmStage::Preparing);
    }
    case FarmStage::Preparing: {
        const FarmResult sent = transport_.Submit(cases_, jobName_, estimator_.simTimeMs / 1000.0);
        if (!sent.ok)
            return Fail("The batch was not sent.", sent.message);
        // From here on Abort has to cancel the batch through the transport; before, it only marks
        // the job.
        sent_ = true;
        Note(sent.message);
        return Complete(FarmStage::TransferComplete);
    }
    case FarmStage::TransferComplete:
        estimator_.Start(static_cast<int>(cases_.size()), nowTicks);
        // The stall clock starts now, so time spent before the batch was sent does not count as
        // waiting.
        lastChange_ = nowTicks;
        return Complete(FarmStage::ReceivingResults);
    case FarmStage::ReceivingResults: return Follow(nowTicks);
    case FarmStage::ProcessingResults: return CollectResults();
    case FarmStage::SimulationsComplete: return Complete(FarmStage::JobFinished);
    case FarmStage::JobFinished: return Finish();
    }
}

void FarmJob::Abort()
{
    if (over())
        return;
    if (!sent_) {
        marks_[static_cast<std::size_t>(stage_)] = FarmStageMark::NotReached;
        state_ = FarmJobState::Aborted;
        Note("Aborted before the batch was sent.");
        return;
    }
    Stop(FarmJobState::Aborted, {});
}

} // namespace browser
