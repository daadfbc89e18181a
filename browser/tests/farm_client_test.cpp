// The farm client's front: the cost calculator's rules and the settings it
// keeps, the worker that takes a batch through its stages off the user
// interface's thread (abort included, and a silent cluster given up after
// its wait whatever the clock's epoch), and what the status window makes of
// a batch's state: only the stages that happened are marked, the cluster's
// answers are listed, failed cases are named.
#include "browser/launcher/farm_cost.h"
#include "browser/launcher/farm_thread.h"

#include "platform/registry.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>

using namespace browser;
using korvalen::test::kEventCeilingMs;

namespace {

// A cluster whose batch runs for a given number of polls; each command can
// be made to fail. Polls may come from the worker thread while the test
// reads the counters, hence the atomics.
class ClientFarmTransport : public FarmTransport {
public:
    enum class Refuse { None, Connect, Submit, Poll };
    explicit ClientFarmTransport(Refuse refuse = Refuse::None, int pollsToFinish = 2)
        : refuse_(refuse), pollsToFinish_(pollsToFinish)
    {
    }
    FarmResult Connect() override
    {
        if (refuse_ == Refuse::Connect)
            return {false, "The cluster's controller does not answer: scontrol did not answer within 8 s"};
        return {true, "Slurmctld(primary) at head is UP"};
    }
    FarmResult Submit(const std::vector<FarmCase>& cases, const std::string&, double) override
    {
        count_ = static_cast<int>(cases.size());
        if (refuse_ == Refuse::Submit)
            return {false, "The cluster refused the batch: sbatch: error: invalid partition specified: gpu"};
        return {true, "Submitted " + std::to_string(count_) + " cases as job 41."};
    }
    FarmResult Poll(FarmProgress& progress) override
    {
        const int poll = ++polls;
        if (refuse_ == Refuse::Poll && !cancelled)
            return {false, "squeue: error: Unable to contact slurm controller (connect failure)"};
        progress = {};
        if (cancelled) {
            progress.completed = 1;
            progress.failed = count_ - 1;
            progress.finished = true;
            return {true, "41_1|COMPLETED"};
        }
        if (pollsToFinish_ < 0 || poll < pollsToFinish_) {
            progress.running = count_;
            return {true, "41_[1-" + std::to_string(count_) + "]|RUNNING"};
        }
        progress.completed = count_ - 1;
        progress.failed = 1;
        progress.finished = true;
        progress.failures = {{count_ - 1, "L1C" + std::to_string(count_), "the engine ended with status 1"}};
        return {true, "41_2|FAILED"};
    }
    FarmResult Collect(FarmCollection& collection) override
    {
        collection.collected = count_ - 1;
        collection.missing = {"L1C" + std::to_string(count_) + ": did not complete"};
        return {false, "Collected " + std::to_string(count_ - 1) + " of " + std::to_string(count_) + " cases."};
    }
    FarmResult CheckNodes() override { return {true, {}}; }
    FarmResult Receive(FarmProgress&) override { return {true, {}}; }
    FarmResult Abort() override
    {
        cancelled = true;
        return {true, "The batch was cancelled; 1 of " + std::to_string(count_) + " cases finished."};
    }
    void Release() override {}
    std::atomic<int> polls{0};
    std::atomic<bool> cancelled{false};

private:
    Refuse refuse_;
    int pollsToFinish_;
    int count_ = 0;
};

std::vector<FarmCase> ClientFarmCases(int n)
{
    std::vector<FarmCase> cases;
    for (int i = 1; i <= n; ++i)
        cases.push_back({"L1C" + std::to_string(i), "/w/amp/L1C" + std::to_string(i) + ".ckt", "/w/amp"});
    return cases;
}

std::unique_ptr<CDlgThread> StartClientFarm(ClientFarmTransport*& transport, ClientFarmTransport::Refuse refuse,
                                            int pollsToFinish, int cases = 2)
{
    FarmConnection connection;
    auto owned = std::make_unique<ClientFarmTransport>(refuse, pollsToFinish);
    transport = owned.get();
    connection.transport = std::move(owned);
    return std::make_unique<CDlgThread>(std::move(connection), ClientFarmCases(cases), "amp", FarmStatus(500.0, cases),
                                        1);
}

std::string ClientMarks(const FarmJobSnapshot& snapshot)
{
    std::string marks;
    for (FarmStageMark mark : snapshot.marks)
        marks += "-ADF"[static_cast<int>(mark)];
    return marks;
}

} // namespace

TEST(FarmCost, CalculatorFromTheSettingsAndItsChecks)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    struct CostCase {
        const char* storedSpeed; // nullptr: not stored
        double time;
        int count;
        double expectedCost;
    };
    static constexpr CostCase kCosts[] = {
        {nullptr, 2.0, 10, 0.0},        {"0", 2.0, 10, 0.0}, {"1.5", 2.0, 10, 30.0}, {"2m", 0.5, 200, 0.2},
        {"not a number", 2.0, 10, 0.0},
    };
    for (const CostCase& c : kCosts) {
        platform::deleteProfileSection("browser", kFarmSection);
        if (c.storedSpeed)
            platform::writeProfileString("browser", kFarmSection, "This Computers Speed", c.storedSpeed);
        FarmCostCalculator calculator(c.time, c.count);
        calculator.Open("browser");
        EXPECT_DOUBLE_EQ(calculator.estimatedCost, c.expectedCost) << c.storedSpeed;
        EXPECT_DOUBLE_EQ(calculator.authorizedCost, c.expectedCost * 1.25) << c.storedSpeed;
        std::string message;
        EXPECT_EQ(calculator.Calculate(message), c.expectedCost != 0.0) << c.storedSpeed;
        EXPECT_EQ(message, c.expectedCost != 0.0 ? "" : kFarmSpeedMissing);
    }

    // "DoCalc" after the user typed a speed and a count.
    FarmCostCalculator calculator(4.0, 3);
    calculator.Open("browser");
    calculator.computerSpeed = 0.25;
    calculator.simCount = 5;
    std::string message;
    ASSERT_TRUE(calculator.Calculate(message));
    EXPECT_DOUBLE_EQ(calculator.estimatedCost, 5.0);
    // Above the authorized cost the dialog stays and nothing is written.
    calculator.authorizedCost = 4.0;
    calculator.farmAddress = "login1";
    EXPECT_FALSE(calculator.Accept("browser", message));
    EXPECT_EQ(message, kFarmCostTooHigh);
    EXPECT_EQ(platform::getProfileString("browser", kFarmSection, "Farm IP"), "");
    calculator.authorizedCost = 5.0; // equal is allowed
    ASSERT_TRUE(calculator.Accept("browser", message));
    // The address typed here does not become the farm's submit host: that is
    // the farm settings' own.
    EXPECT_EQ(platform::getProfileString("browser", kFarmSection, "Farm IP"), "");
    EXPECT_EQ(platform::getProfileString("browser", kFarmSection, "This Computers Speed"), "0.2500");
}

TEST(FarmCost, SettingsWrittenOnlyWhenChangedAndSet)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    platform::writeProfileString("browser", kFarmSection, "Farm IP", "old-host");
    platform::writeProfileString("browser", kFarmSection, "This Computers Speed", "2");
    FarmCostCalculator calculator(1.0, 1);
    calculator.Open("browser");
    EXPECT_EQ(calculator.farmAddress, "old-host");
    EXPECT_DOUBLE_EQ(calculator.computerSpeed, 2.0);
    // An emptied address and a speed of 0 keep what was stored.
    calculator.farmAddress.clear();
    calculator.computerSpeed = 0.0;
    calculator.estimatedCost = 0.0;
    std::string message;
    ASSERT_TRUE(calculator.Accept("browser", message));
    EXPECT_EQ(platform::getProfileString("browser", kFarmSection, "Farm IP"), "old-host");
    EXPECT_EQ(platform::getProfileString("browser", kFarmSection, "This Computers Speed"), "2");
    EXPECT_DOUBLE_EQ(FarmEstimatorTimeMs(1.2345678), 1234.0);
}

TEST(FarmClient, TheWorkerTakesABatchToItsEndAndOnlyDoneStagesAreMarked)
{
    struct ClientCase {
        ClientFarmTransport::Refuse refuse;
        FarmJobState end;
        const char* marks;
        const char* statusStart;
        const char* lastMessage;
    };
    static const ClientCase kCases[] = {
        {ClientFarmTransport::Refuse::Connect, FarmJobState::Failed, "F-------",
         "Nimbrosa connection failed\nRemote Spice will be de-selected\n",
         "The cluster's controller does not answer: scontrol did not answer within 8 s"},
        {ClientFarmTransport::Refuse::Submit, FarmJobState::Failed, "DDF-----", "The batch was not sent.",
         "The cluster refused the batch: sbatch: error: invalid partition specified: gpu"},
        // The last case failed on its node: the batch fails at collecting,
        // and that case is named.
        {ClientFarmTransport::Refuse::None, FarmJobState::Failed, "DDDDDF--",
         "1 of 3 cases did not come back.\r\nL1C3: the engine ended with status 1\r\nThe log of each failed case is "
         "<case>.farm.log in /w/amp.",
         "Collected 2 of 3 cases."},
    };
    for (const ClientCase& c : kCases) {
        ClientFarmTransport* transport = nullptr;
        const auto thread = StartClientFarm(transport, c.refuse, 3, 3);
        ASSERT_TRUE(thread->WaitUntilOver(kEventCeilingMs));
        const FarmJobSnapshot snapshot = thread->Snapshot();
        EXPECT_EQ(snapshot.state, c.end);
        EXPECT_EQ(ClientMarks(snapshot), c.marks);
        const FarmStatusView view = FarmStatusViewOf(snapshot);
        EXPECT_EQ(view.statusLine, c.statusStart);
        ASSERT_FALSE(snapshot.messages.empty());
        EXPECT_EQ(snapshot.messages.back().text, c.lastMessage);
        EXPECT_NE(view.messageText.find(c.lastMessage), std::string::npos);
        EXPECT_FALSE(view.abortEnabled);
        // Not one stage line marks a stage the batch did not reach.
        for (int i = 0; i < kFarmStageCount; ++i)
            EXPECT_EQ(view.stageLines[static_cast<std::size_t>(i)].substr(0, 3) == "   ", c.marks[i] == '-') << i;
    }
}

TEST(FarmClient, AbortCancelsTheRunningBatchOnceAndCountsWhatFinished)
{
    ClientFarmTransport* transport = nullptr;
    const auto thread = StartClientFarm(transport, ClientFarmTransport::Refuse::None, -1, 4);
    ASSERT_TRUE(thread->WaitUntil([](const FarmJobSnapshot& s) { return s.stage == FarmStage::ReceivingResults; },
                                  kEventCeilingMs));
    const FarmStatusView running = FarmStatusViewOf(thread->Snapshot());
    EXPECT_TRUE(running.abortEnabled);
    EXPECT_EQ(running.sentCount, 4);
    EXPECT_EQ(running.sentRange, 4);
    thread->Abort();
    thread->Abort(); // the second press only counts
    ASSERT_TRUE(thread->WaitUntilOver(kEventCeilingMs));
    const FarmJobSnapshot snapshot = thread->Snapshot();
    EXPECT_EQ(snapshot.state, FarmJobState::Aborted);
    EXPECT_EQ(snapshot.abortCount, 2);
    EXPECT_TRUE(transport->cancelled);
    const FarmStatusView view = FarmStatusViewOf(snapshot);
    EXPECT_EQ(view.statusLine, "Aborted: 1 of 4 cases finished.");
    EXPECT_NE(view.messageText.find("The batch was cancelled; 1 of 4 cases finished."), std::string::npos);
    EXPECT_EQ(ClientMarks(snapshot), "DDDDF---");
}

// The worker's time is counted from its own start, so a silent cluster is
// given up after the outage wait whatever the clock read when the batch
// began: at its epoch, just before a power of two of milliseconds, or days
// after the machine started.
TEST(FarmClient, AClusterThatStaysSilentIsGivenUpAfterTheWaitWhateverTheClocksEpoch)
{
    const std::int64_t kStarts[] = {0, (std::int64_t{1} << 30) - 1500, (std::int64_t{1} << 31) - 1500,
                                    std::int64_t{40} * 24 * 3600 * 1000};
    for (const std::int64_t start : kStarts) {
        FarmConnection connection;
        auto owned = std::make_unique<ClientFarmTransport>(ClientFarmTransport::Refuse::Poll);
        ClientFarmTransport* transport = owned.get();
        connection.transport = std::move(owned);
        connection.limits.outageMs = 3000;
        // A quarter of a second a reading.
        auto now = std::make_shared<std::atomic<std::int64_t>>(start);
        CDlgThread thread(std::move(connection), ClientFarmCases(2), "amp", FarmStatus(500.0, 2), 1,
                          [now] { return now->fetch_add(250); });
        ASSERT_TRUE(thread.WaitUntilOver(kEventCeilingMs)) << start;
        const FarmJobSnapshot snapshot = thread.Snapshot();
        EXPECT_EQ(snapshot.state, FarmJobState::Failed) << start;
        EXPECT_EQ(snapshot.failure, "The cluster did not answer for 3 s, so the batch was given up.") << start;
        // Asked every half second of the clock (a reading for the step, one
        // for its snapshot) for the 3 s, and once more after the cancel.
        EXPECT_GE(transport->polls, 6) << start;
        EXPECT_LE(transport->polls, 9) << start;
    }
}

TEST(FarmClient, ANewBatchWaitsToConnectAndAWorkerEndsWithItsOwner)
{
    FarmJobSnapshot fresh;
    fresh.caseCount = 5;
    const FarmStatusView view = FarmStatusViewOf(fresh);
    EXPECT_EQ(view.messageText, kFarmWaitingToConnect);
    EXPECT_EQ(view.stageLines[0], "   Connecting to the remote server");
    EXPECT_EQ(view.sentCount, 0);
    EXPECT_EQ(view.remainingText, "");

    // A batch that never ends: the owner's end stops the worker at once.
    ClientFarmTransport* transport = nullptr;
    auto thread = StartClientFarm(transport, ClientFarmTransport::Refuse::None, -1);
    ASSERT_TRUE(thread->WaitUntil([](const FarmJobSnapshot& s) { return s.stage == FarmStage::ReceivingResults; },
                                  kEventCeilingMs));
    EXPECT_FALSE(thread->WaitUntilOver(20));
    thread.reset();
}

// "Notify Me when Nimbrosa is finished": the user, who did not watch, is
// told which batch ended and how; nothing while it runs.
TEST(FarmClient, TheFinishedNoticeNamesTheBatchAndHowItEnded)
{
    struct NoticeCase {
        FarmJobState state;
        int completed;
        const char* failure;
        const char* notice;
    };
    static const NoticeCase kCases[] = {
        {FarmJobState::Running, 1, "", ""},
        {FarmJobState::Finished, 4, "", "The farm batch \"amp + TRAN\" has finished.\r\nAll 4 cases came back."},
        {FarmJobState::Aborted, 1, "",
         "The farm batch \"amp + TRAN\" was cancelled.\r\nAborted: 1 of 4 cases finished."},
        {FarmJobState::Failed, 3, "1 of 4 cases did not come back.",
         "The farm batch \"amp + TRAN\" has stopped.\r\n1 of 4 cases did not come back."},
    };
    for (const NoticeCase& c : kCases) {
        FarmJobSnapshot snapshot;
        snapshot.state = c.state;
        snapshot.caseCount = 4;
        snapshot.progress.completed = c.completed;
        snapshot.failure = c.failure;
        EXPECT_EQ(FarmFinishedNotice(snapshot, "amp + TRAN"), c.notice) << static_cast<int>(c.state);
    }
}

// The estimator's remaining time shows in both its boxes ("Estimated time
// remaining" and the line under the stages) once the batch runs, and goes
// when it is over.
TEST(FarmClient, TheRemainingTimeShowsWhileTheBatchRuns)
{
    struct RemainingCase {
        FarmJobState state;
        int seconds;
        const char* remainingTime;
        const char* remainingText;
    };
    static const RemainingCase kCases[] = {
        {FarmJobState::Running, 12, "12 s", "Time in Sec for Nimbrosa to finish = 12"},
        {FarmJobState::Running, 0, "0 s", "Time in Sec for Nimbrosa to finish = 0"},
        {FarmJobState::Running, -1, "", ""},
        {FarmJobState::Finished, 12, "", ""},
    };
    for (const RemainingCase& c : kCases) {
        FarmJobSnapshot snapshot;
        snapshot.state = c.state;
        snapshot.remainingSeconds = c.seconds;
        const FarmStatusView view = FarmStatusViewOf(snapshot);
        EXPECT_EQ(view.remainingTime, c.remainingTime) << c.seconds;
        EXPECT_EQ(view.remainingText, c.remainingText) << c.seconds;
    }
}

// What the status window shows of a batch while it runs and once it ended:
// the cases pending, running, finished and failed, each failed case with
// its reason, why the batch waits, and on a failure where the logs are.
TEST(FarmClient, TheStatusViewCountsTheCasesAndSaysWhyTheyFailOrWait)
{
    FarmJobSnapshot running;
    running.stage = FarmStage::ReceivingResults;
    for (FarmStage stage :
         {FarmStage::Connecting, FarmStage::Estimating, FarmStage::Preparing, FarmStage::TransferComplete})
        running.marks[static_cast<std::size_t>(stage)] = FarmStageMark::Done;
    running.caseCount = 40;
    running.resultFolder = "/w/amp";
    running.progress.pending = 28;
    running.progress.running = 4;
    running.progress.completed = 6;
    running.progress.failed = 2;
    running.progress.failures = {{5, "L1C6", "Error on line 3: q9 a b c nomodel"}, {9, "L1C10", kFarmCancelledReason}};
    running.progress.waitReason = "Resources";

    struct ViewCase {
        const char* what;
        int running;
        const char* clusterProblem;
        const char* status;
    };
    static const ViewCase kCases[] = {
        {"cases run", 4, "", "Receiving Results from the remote server: 6 of 40 cases finished, 2 failed"},
        {"all wait", 0, "",
         "Receiving Results from the remote server: 6 of 40 cases finished, 2 failed\r\n"
         "Waiting for the cluster: Resources"},
        {"the cluster is silent", 0, "The cluster has not answered for 12 s (the batch is given up after 300 s)",
         "Receiving Results from the remote server: 6 of 40 cases finished, 2 failed\r\n"
         "The cluster has not answered for 12 s (the batch is given up after 300 s)"},
    };
    for (const ViewCase& c : kCases) {
        FarmJobSnapshot snapshot = running;
        snapshot.progress.running = c.running;
        snapshot.clusterProblem = c.clusterProblem;
        const FarmStatusView view = FarmStatusViewOf(snapshot);
        EXPECT_EQ(view.statusLine, c.status) << c.what;
        EXPECT_EQ(view.countsText, "Pending 28, running " + std::to_string(c.running) + ", finished 6, failed 2");
        EXPECT_EQ(view.failuresText, "L1C6: Error on line 3: q9 a b c nomodel\r\nL1C10: cancelled");
        EXPECT_EQ(view.runCount, 8);
    }

    // The end of a failed batch: its failure, the failed cases, their logs.
    FarmJobSnapshot failed = running;
    failed.state = FarmJobState::Failed;
    failed.failure = "2 of 40 cases did not come back.";
    EXPECT_EQ(FarmStatusViewOf(failed).statusLine,
              "2 of 40 cases did not come back.\r\nL1C6: Error on line 3: q9 a b c nomodel\r\nL1C10: cancelled\r\n"
              "The log of each failed case is <case>.farm.log in /w/amp.");
    // Cancelled cases leave no log to point at; a long list is cut short in
    // the status line, not in the window's list.
    failed.progress.failures.clear();
    for (int i = 0; i < 25; ++i)
        failed.progress.failures.push_back({i, "L1C" + std::to_string(i + 1), kFarmCancelledReason});
    const FarmStatusView many = FarmStatusViewOf(failed);
    EXPECT_NE(many.statusLine.find("L1C20: cancelled\r\n... and 5 more"), std::string::npos) << many.statusLine;
    EXPECT_EQ(many.statusLine.find("farm.log"), std::string::npos);
    EXPECT_NE(many.failuresText.find("L1C25: cancelled"), std::string::npos);
    // Cases that ended faster than they are taken in are counted apart.
    FarmJobSnapshot receiving = running;
    receiving.progress.running = 0;
    receiving.progress.receiving = 12;
    EXPECT_EQ(FarmStatusViewOf(receiving).countsText, "Pending 28, running 0, receiving 12, finished 6, failed 2");
    EXPECT_EQ(FarmStatusViewOf(receiving).runCount, 20);
    // Before the batch is sent there is nothing to count.
    EXPECT_EQ(FarmStatusViewOf(FarmJobSnapshot{}).countsText, "");
}
