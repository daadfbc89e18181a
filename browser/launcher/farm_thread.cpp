#include "browser/launcher/farm_thread.h"

#include <chrono>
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
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

} // namespace

FarmConnection ConnectFarm(const FarmSettings& settings, std::string& error)
{
    FarmConnection connection;
    connection.runner = MakeFarmCommandRunner(settings, error);
    if (connection.runner)
        connection.transport = std::make_unique<SlurmTransport>(*connection.runner, settings);
    return connection;
}

CDlgThread::CDlgThread(FarmConnection connection, std::vector<FarmCase> cases, std::string jobName,
                       FarmStatus estimator, int pollIntervalMs, std::function<std::int64_t()> clock)
    : connection_(std::move(connection)), caseCount_(static_cast<int>(cases.size())),
      job_(*connection_.transport, std::move(cases), std::move(jobName), estimator), pollIntervalMs_(pollIntervalMs),
      clock_(clock ? std::move(clock) : std::function<std::int64_t()>(FarmSteadyMs))
{
    Publish();
    worker_ = std::thread([this] { Work(); });
}

CDlgThread::~CDlgThread()
{
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopRequested_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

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
    next.caseCount = caseCount_;
    if (job_.estimator().started()) {
        const auto now = static_cast<int>(clock_() & 0x3fffffff);
        next.remainingSeconds = std::max(0, job_.estimator().RemainingTicks(now) / 1000);
    }
    {
        const std::lock_guard<std::mutex> guard(lock_);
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
            changed_.wait_for(held, std::chrono::milliseconds(delayMs),
                              [this] { return stopRequested_ || (abortRequested_ && !abortTaken_); });
            if (stopRequested_)
                return;
            abort = abortRequested_ && !abortTaken_;
            abortTaken_ = abortTaken_ || abort;
        }
        if (abort)
            job_.Abort();
        else
            job_.Step(static_cast<int>(clock_() & 0x3fffffff));
        Publish();
        if (job_.over())
            return;
        delayMs = job_.stage() == FarmStage::ReceivingResults ? pollIntervalMs_ : 0;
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
    return changed_.wait_for(held, std::chrono::milliseconds(timeoutMs), [&] { return test(snapshot_); });
}

FarmStatusView FarmStatusViewOf(const FarmJobSnapshot& snapshot)
{
    static constexpr const char* kMarks[] = {"   ", ">> ", "OK ", "XX "};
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
    const int ended = progress.completed + progress.failed + progress.unknown;
    const bool sent = snapshot.marks[static_cast<std::size_t>(FarmStage::Preparing)] == FarmStageMark::Done;
    view.sentRange = view.runRange = snapshot.caseCount;
    view.sentCount = sent ? snapshot.caseCount : 0;
    view.runCount = ended;
    if (snapshot.remainingSeconds >= 0 && snapshot.state == FarmJobState::Running) {
        view.remainingText = "Time in Sec for Nimbrosa to finish = " + std::to_string(snapshot.remainingSeconds);
        view.remainingTime = std::to_string(snapshot.remainingSeconds) + " s";
    }

    const std::string counts =
        std::to_string(progress.completed) + " of " + std::to_string(snapshot.caseCount) + " cases finished";
    switch (snapshot.state) {
    case FarmJobState::Running:
        view.statusLine = FarmStageText(snapshot.stage);
        if (snapshot.stage == FarmStage::ReceivingResults)
            view.statusLine +=
                ": " + counts + (progress.failed ? ", " + std::to_string(progress.failed) + " failed" : "");
        break;
    case FarmJobState::Finished:
        view.statusLine = "All " + std::to_string(snapshot.caseCount) + " cases came back.";
        break;
    case FarmJobState::Failed:
        view.statusLine = snapshot.failure;
        if (!progress.failedCases.empty())
            view.statusLine += "\r\n" + JoinFarmLines(progress.failedCases);
        break;
    case FarmJobState::Aborted: view.statusLine = "Aborted: " + counts + "."; break;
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
