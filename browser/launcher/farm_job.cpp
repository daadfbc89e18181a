#include "browser/launcher/farm_job.h"

#include <utility>

namespace browser {

FarmJob::FarmJob(FarmTransport& transport, std::vector<FarmCase> cases, std::string jobName, FarmStatus estimator)
    : transport_(transport), cases_(std::move(cases)), jobName_(std::move(jobName)), estimator_(estimator)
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

void FarmJob::Note(const std::string& text)
{
    Msg msg;
    msg.code = static_cast<std::uint16_t>(stage_);
    msg.text = text;
    messages_.push_back(std::move(msg));
}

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

void FarmJob::Step(int nowTicks)
{
    if (over())
        return;
    switch (stage_) {
    case FarmStage::Connecting: {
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
        const FarmResult sent = transport_.Submit(cases_, jobName_);
        if (!sent.ok)
            return Fail("The batch was not sent.", sent.message);
        sent_ = true;
        Note(sent.message);
        return Complete(FarmStage::TransferComplete);
    }
    case FarmStage::TransferComplete:
        estimator_.Start(static_cast<int>(cases_.size()), nowTicks);
        return Complete(FarmStage::ReceivingResults);
    case FarmStage::ReceivingResults: {
        const FarmResult polled = transport_.Poll(progress_);
        if (!polled.ok)
            return Fail("The cluster no longer reports the batch.", polled.message);
        if (progress_.finished)
            Complete(FarmStage::ProcessingResults);
        return;
    }
    case FarmStage::ProcessingResults: {
        FarmCollection collection;
        const FarmResult collected = transport_.Collect(collection);
        Note(collected.message);
        if (!collected.ok)
            return Fail(std::to_string(collection.missing.size()) + " of " + std::to_string(cases_.size()) +
                            " cases did not come back.",
                        collected.message);
        return Complete(FarmStage::SimulationsComplete);
    }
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
    const FarmResult cancelled = transport_.Abort();
    if (!cancelled.ok)
        return Fail("The batch could not be cancelled.", cancelled.message);
    Note(cancelled.message);
    // The cases that finished before the cancel, for the count the window
    // shows; a scheduler that no longer answers leaves the last count.
    FarmProgress after;
    if (transport_.Poll(after).ok)
        progress_ = after;
    FarmCollection collection;
    Note(transport_.Collect(collection).message);
    marks_[static_cast<std::size_t>(stage_)] = FarmStageMark::Failed;
    state_ = FarmJobState::Aborted;
}

} // namespace browser
