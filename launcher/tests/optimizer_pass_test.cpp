// The optimizer pass: *OPT parsing and its errors, the step netlists, the
// sweep and golden-section sequences, and a whole optimizer batch of the run
// controller against the fake engine.
#include "launcher_test_support.h"

#include "launcher/optimizer_pass.h"
#include "launcher/prep_progress.h"
#include "launcher/sweep_steps.h"
#include "platform/scoped_value.h"

#include <algorithm>
#include <cmath>

using namespace launchertest;
using B = IpcBillboard;

namespace {

class OptimizerTest : public LauncherFixture {
protected:
    // The batch the tests drive as the run controller would.
    launcher::OptimizerState batch;
    // The value the step netlist gives the resistor R1.
    double stepValue()
    {
        std::string text = readFile(project() / "opt.opt");
        std::size_t at = text.find("R1 1 0 ");
        EXPECT_NE(at, std::string::npos) << text;
        std::string word = text.substr(at + 7, text.find('\n', at) - at - 7);
        double v = 0;
        EXPECT_TRUE(launcher::ReadOptNumber(word, v)) << word;
        return v;
    }

    // Starts an optimizer batch of the run controller on the project's
    // circuit, as "simulate" does once the editors have saved; remote runs
    // as given.
    void startBatch(bool remote = false)
    {
        launcher::Launcher().runOptions.opt = 1;
        launcher::Launcher().runOptions.include = 0;
        launcher::Launcher().runOptions.param = 0;
        launcher::Launcher().remoteSpice = remote ? 1 : 0;
        controller().LoadRunOptions();
        controller().saveWait = 1;
        controller().Simulate();
    }

    // Runs the optimizer as the run controller drives it: one step netlist per
    // run, advanced with the objective of each run (largest at 3.3k).
    std::vector<double> drive(int limit = 40)
    {
        std::vector<double> values;
        while (!batch.finished && static_cast<int>(values.size()) < limit) {
            if (launcher::OptimizerWriteStep(prep(), batch, "opt.ckt") != 0)
                break;
            double v = stepValue();
            values.push_back(v);
            char objective[64];
            std::snprintf(objective, sizeof objective, "%g", -std::pow(std::log(v / 3300.0), 2));
            launcher::OptimizerAdvance(prep(), batch, std::string(objective));
        }
        return values;
    }
};

TEST_F(OptimizerTest, SweepAsksForEveryStep)
{
    writeProject("opt.ckt", "title\n*OPT RL 1K TO 10K STEP 1K\nR1 1 0 RL\nV1 1 0 1\n.end\n");
    ASSERT_EQ(launcher::OptimizerStart(prep(), batch, "opt.ckt"), 0);
    std::vector<double> values = drive();
    ASSERT_EQ(values.size(), 10u);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], 1000.0 * (i + 1), 1e-6);
    // The binary table has a name of its own, never the parameter listing's.
    EXPECT_TRUE(fs::exists(project() / "opt.opp"));
    EXPECT_FALSE(fs::exists(project() / "opt.par"));
    std::string report = readFile(project() / "opt.O1");
    EXPECT_EQ(report.rfind("\r\nRL = 1.00000e+03\n", 0), 0u) << report;
    EXPECT_NE(report.find("RL = 1.00000e+04\n"), std::string::npos);
}

TEST_F(OptimizerTest, GoldenSectionSearchTakesTenRunsTowardTheBest)
{
    writeProject("opt.ckt", "title\n*opt RL 1K TO 10K\nR1 1 0 RL\nV1 1 0 1\n.end\n");
    ASSERT_EQ(launcher::OptimizerStart(prep(), batch, "opt.ckt"), 0);
    std::vector<double> values = drive();
    ASSERT_EQ(values.size(), 10u);
    EXPECT_NEAR(values[0], 1000 + 9000 * launcher::kGoldenRatio, 1e-3);
    EXPECT_NEAR(values[1], 1000 + (values[0] - 1000) * launcher::kGoldenRatio, 1e-3);
    EXPECT_NEAR(values.back(), 3300, 400);
}

// The lines the search shows on the launcher's status display.
TEST_F(OptimizerTest, StatusLinesFollowTheSearch)
{
    struct Lines : launcher::PrepProgressSink {
        std::vector<std::string> lines;
        void ShowProgress(const std::string& text) override
        {
            for (const char* start :
                 {"  FOR ", "      RANGE OF  ", "          BEST ", "          OBJECTIVE FUNCTION = "})
                if (text.rfind(start, 0) == 0)
                    lines.push_back(text);
        }
    };
    auto count = [](const std::vector<std::string>& lines, const std::string& start) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    {
        Lines sink;
        platform::ScopedValue<launcher::PrepProgressSink*> scoped(prep().progress, &sink);
        writeProject("opt.ckt", "title\n*OPT RL 1K TO 10K STEP 1K\nR1 1 0 RL\nV1 1 0 1\n.end\n");
        ASSERT_EQ(launcher::OptimizerStart(prep(), batch, "opt.ckt"), 0);
        ASSERT_EQ(drive().size(), 10u);
        ASSERT_FALSE(sink.lines.empty());
        EXPECT_EQ(sink.lines[0], "  FOR RL = 1.000e+03 TO 1.000e+04 STEP 1.000e+03\n");
        EXPECT_EQ(count(sink.lines, "          OBJECTIVE FUNCTION = "), 10);
        EXPECT_EQ(sink.lines[1], "          OBJECTIVE FUNCTION = -1.425e+00\n"); // at 1k
        EXPECT_EQ(count(sink.lines, "      RANGE OF  "), 0);
    }
    batch = launcher::OptimizerState{};
    {
        Lines sink;
        platform::ScopedValue<launcher::PrepProgressSink*> scoped(prep().progress, &sink);
        writeProject("opt.ckt", "title\n*opt RL 1K TO 10K\nR1 1 0 RL\nV1 1 0 1\n.end\n");
        ASSERT_EQ(launcher::OptimizerStart(prep(), batch, "opt.ckt"), 0);
        ASSERT_EQ(drive().size(), 10u);
        ASSERT_GE(sink.lines.size(), 2u);
        EXPECT_EQ(sink.lines[0], "      RANGE OF  RL = 1.000e+03 TO 1.000e+04 \n");
        EXPECT_EQ(count(sink.lines, "          OBJECTIVE FUNCTION = "), 10);
        EXPECT_EQ(count(sink.lines, "      RANGE OF  "), 11); // the start and one a run
        ASSERT_EQ(count(sink.lines, "          BEST RL = "), 1);
        const std::string& best = sink.lines.back();
        ASSERT_EQ(best.rfind("          BEST RL = ", 0), 0u);
        double value = std::atof(best.c_str() + std::string("          BEST RL = ").size());
        EXPECT_NEAR(value, 3300, 400);
        EXPECT_EQ(best.substr(best.size() - 2), "\n\n");
    }
}

TEST_F(OptimizerTest, FirstParameterWithoutStepStillEnds)
{
    writeProject("opt.ckt", "title\n*OPT CL 1N TO 2N\n*OPT RL 1K TO 10K\nR1 1 0 RL\nC1 1 0 CL\n.end\n");
    ASSERT_EQ(launcher::OptimizerStart(prep(), batch, "opt.ckt"), 0);
    std::vector<double> values = drive(100);
    EXPECT_TRUE(batch.finished);
    EXPECT_LT(values.size(), 100u);
}

TEST_F(OptimizerTest, DeclarationErrorsAreReportedAndMarkTheErrorFile)
{
    struct Case {
        const char* netlist;
        const char* message;
    };
    const Case cases[] = {
        {"t\nR1 1 0 1k\n.end\n", "File has no *OPT line"},
        {"t\n*OPT RLOADXXX 1K TO 10K\n.end\n", "param RLOADXXX has too many characters"},
        {"t\n*OPT RL 1K to 10K\n.end\n", "Can't find TO keyword in *OPT line"},
        {"t\n*OPT RL 10K TO 1K\n.end\n", "min parameter > max parameter"},
        {"t\n*OPT RL 1K TO 10K STEP -1K\n.end\n", "STEP must be positive"},
        {"t\n*OPT RL 1K TO\n", "Bad *OPT declaration for first statement"},
        {"t\n*OPT RL K1 TO 10K\n.end\n", "Can't convert K1 to a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.netlist);
        messages.clear();
        launcher::ResetErrorFile(prep());
        writeProject("bad.ckt", c.netlist);
        EXPECT_EQ(launcher::RunOptimizerPass(prep(), batch, "bad.ckt"), 1);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_NE(messages.shown[0].text.find(c.message), std::string::npos) << messages.shown[0].text;
        EXPECT_EQ(messages.shown[0].caption, "Marriks Error Message");
        EXPECT_EQ(launcher::ReadErrorFile(prep()), '1');
    }
}

TEST_F(OptimizerTest, NumberReader)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1K", true, 1e3},   {"2.5MEG", true, 2.5e6}, {"3m", true, 3e-3}, {"-1.5e3", true, -1.5e3},
        {"", true, 0},       {"x1", false, 0},        {"1K*2", false, 0}, {"1.123456789", true, 1.12345678},
        {"4u ", true, 4e-6}, {".5", true, 0.5},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(launcher::ReadOptNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-9 + 1e-15) << c.text;
        }
    }
}

TEST_F(OptimizerTest, BatchRunsEveryStepAgainstTheEngine)
{
    setProject("opt.cir", "title\n*OPT RL 1K TO 4K STEP 1K\nR1 1 0 RL\nV1 1 0 1\n.end\n");
    startBatch();
    ASSERT_EQ(controller().batchState, launcher::BatchState::Optimizer);
    EXPECT_EQ(bill().byte(B::kLauncherPresent), B::kLauncherMark | B::kLauncherBatchBit);
    ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; }));
    std::vector<std::string> runs = engineRuns();
    EXPECT_EQ(runs, std::vector<std::string>(4, "-automode|opt.opt")); // each step's engine ends after its run
    EXPECT_EQ(controller().optRuns, 5);                                // the fifth step finds the search over
    EXPECT_EQ(bill().byte(B::kLauncherPresent), B::kLauncherMark);
    // The summary lists every step.
    std::string summary = readFile(project() / "opt.out");
    EXPECT_NE(summary.find("Optimizer Analysis of opt.cir"), std::string::npos) << summary;
    for (const char* v : {"1.00000e+03", "2.00000e+03", "3.00000e+03", "4.00000e+03"})
        EXPECT_NE(summary.find(v), std::string::npos) << v;
    // Each run's objective is collected; the best lies at 3k.
    EXPECT_NE(summary.find("-1.42545e+00"), std::string::npos) << summary;
    EXPECT_NE(summary.find("-9.08403e-03"), std::string::npos) << summary;
}

// A sweep run here keeps each step's listing and raw file in the folder
// named after the circuit, as the farm keeps its steps there, and first
// removes the steps an earlier sweep left; a search keeps no step.
TEST_F(OptimizerTest, ASweepRunHereKeepsEachStepsListing)
{
    struct Case {
        const char* name;
        const char* opt;
        std::vector<std::string> kept; // the values of the steps kept
        bool earlierStepsRemoved;
    };
    const Case cases[] = {
        {"a sweep", "*OPT RL 1K TO 3K STEP 1K", {"1000", "2000", "3000"}, true},
        {"a search", "*OPT RL 1K TO 10K", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setProject("opt.cir", std::string("title\n") + c.opt + "\nR1 1 0 RL\nV1 1 0 1\n.end\n");
        fs::remove_all(project() / "opt");
        writeFile(project() / "opt" / "S4.out", "an earlier sweep's fourth step\n");
        writeFile(project() / "opt" / "S4.raw", "its raw file\n");
        writeFile(project() / "opt" / "S1.ckt", "a step sent to the farm\n");
        writeFile(project() / "opt" / "L1C1.out", "a Monte Carlo case\n");
        startBatch();
        ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; }));
        for (std::size_t step = 1; step <= 3; ++step) {
            const fs::path listing = project() / "opt" / ("S" + std::to_string(step) + ".out");
            ASSERT_EQ(fs::exists(listing), step <= c.kept.size()) << listing;
            if (step <= c.kept.size()) {
                EXPECT_NE(readFile(listing).find("rvalue = " + c.kept[step - 1] + "\n"), std::string::npos)
                    << listing << ": " << readFile(listing);
            }
        }
        EXPECT_EQ(fs::exists(project() / "opt" / "S4.out"), !c.earlierStepsRemoved);
        EXPECT_EQ(fs::exists(project() / "opt" / "S4.raw"), !c.earlierStepsRemoved);
        // Other files of the folder stay.
        EXPECT_TRUE(fs::exists(project() / "opt" / "S1.ckt"));
        EXPECT_TRUE(fs::exists(project() / "opt" / "L1C1.out"));
        EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    }
}

// A step whose run wrote no listing keeps none: the listing beside the
// netlist is an earlier run's. A raw file is kept with its listing.
TEST_F(OptimizerTest, AStepKeepsOnlyWhatItsRunWrote)
{
    writeFile(project() / "opt.out", "rvalue = 2000\n");
    writeFile(project() / "opt.raw", "raw of step 2\n");
    writeFile(project() / "opt" / "S2.out", "an earlier sweep's step 2\n");
    std::string error;
    ASSERT_TRUE(launcher::KeepSweepStep(prep(), "opt.ckt", 2, false, error)) << error;
    EXPECT_FALSE(fs::exists(project() / "opt" / "S2.out"));
    ASSERT_TRUE(launcher::KeepSweepStep(prep(), "opt.ckt", 2, true, error)) << error;
    EXPECT_EQ(readFile(project() / "opt" / "S2.out"), "rvalue = 2000\n");
    EXPECT_EQ(readFile(project() / "opt" / "S2.raw"), "raw of step 2\n");
    // A folder that cannot be made: the step is not kept, and the reason is told.
    fs::remove_all(project() / "opt");
    writeFile(project() / "opt", "a file where the folder goes\n");
    EXPECT_FALSE(launcher::KeepSweepStep(prep(), "opt.ckt", 3, true, error));
    EXPECT_NE(error.find("opt"), std::string::npos) << error;
}

// With remote runs (the farm) each step's netlist is left in the mailbox's
// care: the batch waits until the drawing side took it, runs no engine and
// writes no summary of objectives it never measured; remote runs switched
// off mid-batch end the batch instead of running the rest here.
TEST_F(OptimizerTest, ARemoteSweepLeavesEachStepForTheFarm)
{
    struct Case {
        const char* name;
        int stepsTaken; // before remote runs are switched off; 3 = all
    };
    for (const Case& c : {Case{"every step taken", 3}, Case{"remote runs off after one step", 1}}) {
        SCOPED_TRACE(c.name);
        setProject("opt.cir", "title\n*OPT RL 1K TO 3K STEP 1K\nR1 1 0 RL\nV1 1 0 1\n.end\n");
        fs::remove(project() / "opt.out");
        fs::remove(project() / "fake_engine.log");
        startBatch(true);
        ASSERT_EQ(controller().batchState, launcher::BatchState::Optimizer);
        std::vector<double> taken;
        for (int step = 0; step < c.stepsTaken; ++step) {
            ASSERT_TRUE(passUntil([&] { return bill().byte(B::kRemoteSimRequest) != 0; })) << step;
            passes(5); // not taken yet: the step stays
            EXPECT_EQ(bill().byte(B::kRemoteSimRequest), 1);
            taken.push_back(stepValue());
            // Taken, as the drawing side takes it: both marks cleared.
            bill().clear(B::kRemoteSimRequest);
            bill().clear(B::kHandshake);
        }
        if (c.stepsTaken < 3)
            launcher::Launcher().remoteSpice = 0; // the drawing side gave up
        ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; }));
        EXPECT_EQ(bill().byte(B::kRemoteSimRequest), 0) << "no step left behind";
        launcher::Launcher().remoteSpice = 0;
        const std::vector<double> values = {1000.0, 2000.0, 3000.0};
        EXPECT_EQ(taken, std::vector<double>(values.begin(), values.begin() + c.stepsTaken));
        EXPECT_TRUE(engineRuns().empty()) << ::testing::PrintToString(engineRuns());
        EXPECT_FALSE(fs::exists(project() / "opt.out")) << "a summary of objectives never measured";
        EXPECT_FALSE(fs::exists(project() / "opt" / "S1.out")) << "the farm keeps a remote sweep's steps";
        EXPECT_EQ(bill().byte(B::kLauncherPresent), B::kLauncherMark);
    }
}

} // namespace
