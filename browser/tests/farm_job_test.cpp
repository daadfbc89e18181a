// A remote batch's stages over a transport that fails where it is told to:
// only the stages whose work was done are marked, a failure stops the job at
// its stage with the scheduler's words, and abort says what finished.
#include "browser/launcher/farm_job.h"

#include <gtest/gtest.h>

using namespace browser;

namespace {

enum class FarmJobFault { None, Connect, Submit, Poll, Collect };

class FaultyFarmTransport : public FarmTransport {
public:
    explicit FaultyFarmTransport(FarmJobFault fault) : fault_(fault) {}
    FarmResult Connect() override
    {
        ++connects;
        return Answer(FarmJobFault::Connect, "Slurmctld(primary) at c1 is UP",
                      "The cluster's controller does not answer: Slurmctld(primary) at c1 is DOWN");
    }
    FarmResult Submit(const std::vector<FarmCase>& cases, const std::string&) override
    {
        submitted = static_cast<int>(cases.size());
        return Answer(FarmJobFault::Submit, "Submitted as job 7.", "sbatch: error: Invalid partition name specified");
    }
    FarmResult Poll(FarmProgress& progress) override
    {
        ++polls;
        progress = {};
        progress.finished = polls >= pollsUntilFinished;
        progress.completed = progress.finished ? submitted : 0;
        progress.running = submitted - progress.completed;
        return Answer(FarmJobFault::Poll, "7_1|RUNNING", "squeue: error: Unable to contact slurm controller");
    }
    FarmResult Collect(FarmCollection& collection) override
    {
        ++collects;
        collection.collected = fault_ == FarmJobFault::Collect ? submitted - 1 : submitted;
        if (fault_ == FarmJobFault::Collect)
            collection.missing = {"L1C2: failed"};
        return Answer(FarmJobFault::Collect, "Collected all cases.", "Collected 1 of 2 cases.\nL1C2: failed");
    }
    FarmResult Abort() override
    {
        ++aborts;
        return {true, "The batch was cancelled; 1 of 2 cases finished."};
    }

    int connects = 0;
    int submitted = 0;
    int polls = 0;
    int collects = 0;
    int aborts = 0;
    int pollsUntilFinished = 2;

private:
    FarmResult Answer(FarmJobFault here, const char* good, const char* bad)
    {
        return fault_ == here ? FarmResult{false, bad} : FarmResult{true, good};
    }
    FarmJobFault fault_;
};

std::vector<FarmCase> TwoFarmJobCases()
{
    return {{"L1C1", "/w/amp/L1C1.ckt", "/w/amp"}, {"L1C2", "/w/amp/L1C2.ckt", "/w/amp"}};
}

// The marks as letters: '-' not reached, 'A' active, 'D' done, 'F' failed.
std::string FarmJobMarks(const FarmJob& job)
{
    std::string marks;
    for (int i = 0; i < kFarmStageCount; ++i)
        marks += "-ADF"[static_cast<int>(job.mark(static_cast<FarmStage>(i)))];
    return marks;
}

void RunFarmJob(FarmJob& job)
{
    for (int tick = 1; tick <= 50 && !job.over(); ++tick)
        job.Step(1000 * tick);
}

} // namespace

TEST(FarmJob, StagesFollowTheWorkDone)
{
    FaultyFarmTransport transport(FarmJobFault::None);
    FarmJob job(transport, TwoFarmJobCases(), "amp", FarmStatus(1500.0, 0));
    EXPECT_EQ(FarmJobMarks(job), "A-------");
    job.Step(100);
    EXPECT_EQ(FarmJobMarks(job), "DA------");
    job.Step(200); // estimate
    job.Step(300); // send
    EXPECT_EQ(transport.submitted, 2);
    EXPECT_EQ(FarmJobMarks(job), "DDDA----");
    job.Step(400); // the run starts its clock
    EXPECT_TRUE(job.estimator().started());
    EXPECT_EQ(job.estimator().simCount, 2);
    job.Step(500); // first look: still running
    EXPECT_EQ(FarmJobMarks(job), "DDDDA---");
    EXPECT_EQ(job.progress().running, 2);
    RunFarmJob(job);
    EXPECT_EQ(job.state(), FarmJobState::Finished);
    EXPECT_EQ(FarmJobMarks(job), "DDDDDDDD");
    EXPECT_EQ(transport.polls, 2);
    EXPECT_EQ(transport.collects, 1);
    EXPECT_EQ(job.failure(), "");
    // The message list holds the scheduler's answers under their stages.
    ASSERT_GE(job.messages().size(), 4u);
    EXPECT_EQ(job.messages()[0].text, "Slurmctld(primary) at c1 is UP");
    EXPECT_EQ(job.messages()[0].code, static_cast<int>(FarmStage::Connecting));
    EXPECT_EQ(job.messages()[1].text, "Estimated time for 2 cases: 1 s");
    EXPECT_EQ(job.messages()[2].text, "Submitted as job 7.");
    EXPECT_EQ(job.messages()[2].code, static_cast<int>(FarmStage::Preparing));
    job.Step(99999); // over: nothing more happens
    EXPECT_EQ(transport.collects, 1);
}

TEST(FarmJob, AFailureStopsAtItsStage)
{
    struct Row {
        FarmJobFault fault;
        const char* marks;
        const char* failure;
        const char* detail;
    };
    const Row rows[] = {
        {FarmJobFault::Connect, "F-------", kFarmConnectionFailed, "is DOWN"},
        {FarmJobFault::Submit, "DDF-----", "The batch was not sent.", "Invalid partition name"},
        {FarmJobFault::Poll, "DDDDF---", "The cluster no longer reports the batch.", "Unable to contact"},
        {FarmJobFault::Collect, "DDDDDF--", "1 of 2 cases did not come back.", "L1C2: failed"},
    };
    for (const Row& row : rows) {
        FaultyFarmTransport transport(row.fault);
        FarmJob job(transport, TwoFarmJobCases(), "amp", FarmStatus(1000.0, 2));
        RunFarmJob(job);
        EXPECT_EQ(job.state(), FarmJobState::Failed) << row.marks;
        EXPECT_EQ(FarmJobMarks(job), row.marks);
        EXPECT_EQ(job.failure(), row.failure);
        ASSERT_FALSE(job.messages().empty());
        EXPECT_NE(job.messages().back().text.find(row.detail), std::string::npos) << job.messages().back().text;
        EXPECT_EQ(job.messages().back().code, static_cast<int>(job.stage()));
    }
}

TEST(FarmJob, AbortCancelsWhatWasSent)
{
    FaultyFarmTransport early(FarmJobFault::None);
    FarmJob notSent(early, TwoFarmJobCases(), "amp", FarmStatus(1000.0, 2));
    notSent.Step(1); // connected
    notSent.Abort();
    EXPECT_EQ(notSent.state(), FarmJobState::Aborted);
    EXPECT_EQ(early.aborts, 0);
    EXPECT_EQ(early.submitted, 0);
    EXPECT_EQ(FarmJobMarks(notSent), "D-------");
    notSent.Step(2);
    EXPECT_EQ(early.submitted, 0); // an aborted job sends nothing afterwards

    FaultyFarmTransport running(FarmJobFault::None);
    running.pollsUntilFinished = 1000;
    FarmJob sent(running, TwoFarmJobCases(), "amp", FarmStatus(1000.0, 2));
    for (int tick = 1; tick <= 6; ++tick)
        sent.Step(tick);
    sent.Abort();
    EXPECT_EQ(sent.state(), FarmJobState::Aborted);
    EXPECT_EQ(running.aborts, 1);
    EXPECT_EQ(running.collects, 1); // what finished comes back
    EXPECT_EQ(FarmJobMarks(sent), "DDDDF---");
    bool told = false;
    for (const Msg& msg : sent.messages())
        told = told || msg.text == "The batch was cancelled; 1 of 2 cases finished.";
    EXPECT_TRUE(told);
}
