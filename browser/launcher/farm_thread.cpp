/*
 * Runs one farm batch on a worker thread and turns its state into text for a window. The
 * constructor publishes a first snapshot and starts the worker, which then takes one job step or
 * the abort at a time and publishes after it, until the batch is over or the destructor asks it to
 * stop. Callers get copies of the snapshot under the mutex; the job itself stays with the worker.
 * An abort is a flag picked up between two steps, so a command under way delays it. The status
 * texts are worked out from a snapshot alone, without lock or thread.
 */
#include "browser/launcher/farm_thread.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <utility>

namespace browser {

namespace {

std::int64_t FarmSteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string JoinFarmLines(const std::vector<std::string>& lines)
{
    std::string text;
    // The test looks at the text so far, not at the position: an empty first line puts no
    // separator before the second.
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

FarmJobLimits WithPollInterval(FarmJobLimits limits, int pollIntervalMs)
{
    limits.pollIntervalMs = pollIntervalMs;
    return limits;
}

} // namespace

FarmConnection ConnectFarm(const FarmSettings& settings, std::string& error)
{
    FarmConnection connection;
    // The transport keeps a reference to the runner. Moving the connection leaves the runner where
    // it is on the heap, and as the later member the transport is destroyed first. Without a
    // runner both pointers stay null, so a caller has to check before it builds a CDlgThread,
    // which dereferences the transport.
    connection.runner = MakeFarmCommandRunner(settings, error);
    if (connection.runner)
        connection.transport = std::make_unique<SlurmTransport>(*connection.runner, settings);
    // At least one minute, whatever the settings hold; 5 minutes become 300000 ms.
    connection.limits.outageMs = std::max(1, settings.outageMinutes) * 60 * 1000;
    return connection;
}

// The members are built in the order the class declares them: the case count and the result folder
// are read from cases before job_ moves the vector away, and clock_ is set before origin_ calls
// it. Reordering the declarations would break this.
CDlgThread::CDlgThread(FarmConnection connection, std::vector<FarmCase> cases, std::string jobName,
                       FarmStatus estimator, int pollIntervalMs, std::function<std::int64_t()> clock)
    : connection_(std::move(connection)), caseCount_(static_cast<int>(cases.size())),
      resultFolder_(cases.empty() ? std::string() : cases.front().resultFolder),
      job_(*connection_.transport, std::move(cases), std::move(jobName), estimator,
           WithPollInterval(connection_.limits, pollIntervalMs)),
      pollIntervalMs_(pollIntervalMs), clock_(clock ? std::move(clock) : std::function<std::int64_t()>(FarmSteadyMs)),
      origin_(clock_())
{
    // Runs on the constructing thread while no worker exists yet, so the first Snapshot() already
    // has the stages, the case count and the result folder.
    Publish();
    worker_ = std::thread([this] { Work(); });
}

CDlgThread::~CDlgThread()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so that the worker cannot test the flag, miss the change and then
        // sleep through the notification.
        stopRequested_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

int CDlgThread::Ticks() const
{
    // The 1 added keeps the first tick off 0: 1500 ms after the start this gives 1501. Past the
    // range of an int it stays at INT_MAX instead of wrapping.
    return static_cast<int>(std::clamp<std::int64_t>(clock_() - origin_ + 1, 1, INT_MAX));
}

// Gathers the new snapshot without the lock, since only the calling thread touches the job, and
// holds the lock just to swap it in. Readers therefore see a whole step or none of it.
void CDlgThread::Publish()
{
    FarmJobSnapshot next;
    next.state = job_.state();
    next.stage = job_.stage();
    for (int i = 0; i < kFarmStageCount; ++i)
        next.marks[static_cast<std::size_t>(i)] = job_.mark(static_cast<FarmStage>(i));
    next.failure = job_.failure();
    next.messages = job_.messages();
    next.progress = job_.progress();
    next.clusterProblem = job_.clusterProblem();
    next.caseCount = caseCount_;
    next.resultFolder = resultFolder_;
    if (job_.estimator().started()) {
        // As the batch has gone so far once cases have ended; an estimate
        // that is overdue before any did says nothing.
        const int remaining = job_.estimator().RemainingTicksAfter(
            Ticks(), next.progress.completed + next.progress.failed + next.progress.receiving);
        // Ticks are milliseconds, cut down to whole seconds: 4700 gives 4. A negative answer
        // becomes -1, which the view shows as no estimate.
        next.remainingSeconds = remaining >= 0 ? remaining / 1000 : -1;
    }
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // These two fields are written by Abort() on other threads, straight into snapshot_. They
        // are carried over here, or a step that ends after a press would wipe it out.
        next.abortCount = snapshot_.abortCount;
        next.abortPending = abortRequested_ && !job_.over() && snapshot_.abortPending;
        snapshot_ = std::move(next);
    }
    changed_.notify_all();
}

void CDlgThread::Work()
{
    int delayMs = 0;
    for (;;) {
        bool abort = false;
        {
            std::unique_lock<std::mutex> held(lock_);
            // With a delay of 0 this only looks at the flags, so steps follow one another at once.
            // During a longer wait a stop or a new abort ends it early.
            changed_.wait_for(held, std::chrono::milliseconds(delayMs),
                              [this] { return stopRequested_ || (abortRequested_ && !abortTaken_); });
            // A stop wins over an abort not yet taken: the worker leaves without cancelling the
            // batch.
            if (stopRequested_)
                return;
            abort = abortRequested_ && !abortTaken_;
            // Marks the request as taken. Otherwise the wait's test would stay true and the loop
            // would abort again instead of stepping on.
            abortTaken_ = abortTaken_ || abort;
        }
        if (abort)
            job_.Abort();
        else
            job_.Step(Ticks());
        Publish();
        if (job_.over())
            return;
        // Only a batch that runs on the cluster with no results left to take in waits for the poll
        // interval. Other stages, and results still queued, go on without a pause.
        delayMs = job_.stage() == FarmStage::ReceivingResults && !job_.receiving() ? pollIntervalMs_ : 0;
    }
}

FarmJobSnapshot CDlgThread::Snapshot() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return snapshot_;
}

void CDlgThread::Abort()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Presses are counted even when they change nothing, such as a second one or one after the
        // end. Only the first press in a running batch sets the request, and the pending mark
        // shows before the worker has reacted.
        ++snapshot_.abortCount;
        if (abortRequested_ || snapshot_.state != FarmJobState::Running)
            return;
        abortRequested_ = true;
        snapshot_.abortPending = true;
    }
    changed_.notify_all();
}

bool CDlgThread::WaitUntilOver(int timeoutMs) const
{
    return WaitUntil([](const FarmJobSnapshot& snapshot) { return snapshot.state != FarmJobState::Running; },
                     timeoutMs);
}

bool CDlgThread::WaitUntil(const std::function<bool(const FarmJobSnapshot&)>& test, int timeoutMs) const
{
    std::unique_lock<std::mutex> held(lock_);
    // The test runs with lock_ held, so it must not call Snapshot(), Abort() or another wait of
    // this object: the mutex is not recursive.
    return changed_.wait_for(held, std::chrono::milliseconds(timeoutMs), [&] { return test(snapshot_); });
}

namespace {

// The failed cases, one a line, at most `most` of them; "" for none.
std::string FarmFailureLines(const std::vector<FarmCaseFailure>& failures, std::size_t most)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < failures.size() && i < most; ++i)
        lines.push_back(failures[i].name + ": " + failures[i].reason);
    // With 25 failures and a limit of 20, the last line reads "... and 5 more".
    if (failures.size() > most)
        lines.push_back("... and " + std::to_string(failures.size() - most) + " more");
    return JoinFarmLines(lines);
}

// Where the logs of the failed cases are, when one of them left a log.
std::string FarmLogsLine(const FarmJobSnapshot& snapshot)
{
    for (const FarmCaseFailure& failure : snapshot.progress.failures)
        if (failure.reason != kFarmCancelledReason)
            return "The log of each failed case is <case>" + std::string(kFarmFailureLogExtension) + " in " +
                   snapshot.resultFolder + ".";
    return {};
}

std::string FarmRunningStatus(const FarmJobSnapshot& snapshot)
{
    const FarmProgress& progress = snapshot.progress;
    std::string line = FarmStageText(snapshot.stage);
    if (snapshot.stage != FarmStage::ReceivingResults)
        return line;
    line += ": " + std::to_string(progress.completed) + " of " + std::to_string(snapshot.caseCount) +
            " cases finished" + (progress.failed ? ", " + std::to_string(progress.failed) + " failed" : "");
    // A cluster problem takes the place of the scheduler's wait reason. The latter shows only
    // while no case runs and some are pending.
    if (!snapshot.clusterProblem.empty())
        line += "\r\n" + snapshot.clusterProblem;
    else if (progress.running == 0 && progress.pending > 0 && !progress.waitReason.empty())
        line += "\r\nWaiting for the cluster: " + progress.waitReason;
    return line;
}

} // namespace

FarmStatusView FarmStatusViewOf(const FarmJobSnapshot& snapshot)
{
    // Indexed by the value of FarmStageMark, so the order must follow that enum.
    static constexpr const char* kMarks[] = {"   ", ">> ", "OK ", "XX "};
    // The status line of a failure names the first ones; the window's list
    // holds many more.
    constexpr std::size_t kStatusFailures = 20;
    constexpr std::size_t kListedFailures = 1000;
    FarmStatusView view;
    for (int i = 0; i < kFarmStageCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        view.stageLines[at] =
            std::string(kMarks[static_cast<int>(snapshot.marks[at])]) + FarmStageText(static_cast<FarmStage>(i));
    }
    std::vector<std::string> messages;
    for (const Msg& msg : snapshot.messages)
        if (!msg.text.empty())
            messages.push_back(msg.text);
    if (snapshot.abortPending)
        messages.push_back(kFarmShuttingDown);
    view.messageText = messages.empty() ? std::string(kFarmWaitingToConnect) : JoinFarmLines(messages);

    const FarmProgress& progress = snapshot.progress;
    // Cases whose results are still to be moved count as run: 6 completed, 1 failed and 2
    // receiving give 9, while the counts text says 6 finished.
    const int ended = progress.completed + progress.failed + progress.receiving;
    const bool sent = snapshot.marks[static_cast<std::size_t>(FarmStage::Preparing)] == FarmStageMark::Done;
    view.sentRange = view.runRange = snapshot.caseCount;
    // The sent count has no steps between: 0 until the preparing stage is done, then the whole
    // batch.
    view.sentCount = sent ? snapshot.caseCount : 0;
    view.runCount = ended;
    if (snapshot.remainingSeconds >= 0 && snapshot.state == FarmJobState::Running) {
        view.remainingText = "Time in Sec for Nimbrosa to finish = " + std::to_string(snapshot.remainingSeconds);
        view.remainingTime = std::to_string(snapshot.remainingSeconds) + " s";
    }
    if (sent)
        view.countsText =
            "Pending " + std::to_string(progress.pending) + ", running " + std::to_string(progress.running) +
            (progress.receiving ? ", receiving " + std::to_string(progress.receiving) : "") + ", finished " +
            std::to_string(progress.completed) + ", failed " + std::to_string(progress.failed);
    view.failuresText = FarmFailureLines(progress.failures, kListedFailures);

    switch (snapshot.state) {
    case FarmJobState::Running: view.statusLine = FarmRunningStatus(snapshot); break;
    case FarmJobState::Finished:
        view.statusLine = "All " + std::to_string(snapshot.caseCount) + " cases came back.";
        break;
    case FarmJobState::Failed: {
        std::vector<std::string> lines = {snapshot.failure};
        // Empty parts are left out, so that a batch that failed before any case did shows its
        // failure without blank lines after it.
        for (const std::string& part : {FarmFailureLines(progress.failures, kStatusFailures), FarmLogsLine(snapshot)})
            if (!part.empty())
                lines.push_back(part);
        view.statusLine = JoinFarmLines(lines);
        break;
    }
    case FarmJobState::Aborted:
        view.statusLine = "Aborted: " + std::to_string(progress.completed) + " of " +
                          std::to_string(snapshot.caseCount) + " cases finished.";
        break;
    }
    view.abortEnabled = snapshot.state == FarmJobState::Running && !snapshot.abortPending;
    return view;
}

std::string FarmFinishedNotice(const FarmJobSnapshot& snapshot, const std::string& jobName)
{
    const char* ending = nullptr;
    switch (snapshot.state) {
    case FarmJobState::Running: return {};
    case FarmJobState::Finished: ending = "has finished"; break;
    case FarmJobState::Failed: ending = "has stopped"; break;
    case FarmJobState::Aborted: ending = "was cancelled"; break;
    }
    return "The farm batch \"" + jobName + "\" " + ending + ".\r\n" + FarmStatusViewOf(snapshot).statusLine;
}

} // namespace browser
