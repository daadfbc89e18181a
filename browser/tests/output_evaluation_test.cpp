// Reading measurement values back from a listing: value lines, numbering of
// tests across analyses, missing lines, failed runs, the per-failure results
// and the listing beside the drawing.
#include "browser/netlist/output_evaluation.h"
#include "browser/netlist/test_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace browser;

namespace {

// A document with a vector list and a set-up of the analyses it is given.
class EvalFixtureNames : public OutputNames {
public:
    // Tests refer to these by position: 0 is "rise", 1 is "v(out)" and 2 is "v(in)". Reordering
    // the list changes which value lines the tests below expect.
    std::vector<std::string> vectors{"rise", "v(out)", "v(in)"};
    // The numbering test replaces this list so that DC drops out of the set-up.
    std::vector<std::string> analyses{"AC", "DC", "OP", "TRAN"};
    bool AnalysisInSetup(const std::string& keyword) const override
    {
        return std::find(analyses.begin(), analyses.end(), keyword) != analyses.end();
    }
    std::optional<std::string> VectorName(int index) const override
    {
        // The range is checked before the cast, since -1 turned into std::size_t would be a huge
        // index. An empty string stands for a vector that is gone and gives the same nullopt as an
        // index out of range.
        if (index < 0 || index >= static_cast<int>(vectors.size()) || vectors[static_cast<std::size_t>(index)].empty())
            return std::nullopt;
        return vectors[static_cast<std::size_t>(index)];
    }
    std::string MeasureCall(const std::string& function, const std::string& vector) const override
    {
        // "Max" and "v(out)" give "Max(v(out))", the text a value line carries left of its equals
        // sign.
        return function + "(" + vector + ")";
    }
};

// Adds a test of a kind with one measurement per vector index to the run of
// an analysis.
CTest& AddEvalTest(Simulation& simulation, AnalysisKind analysis, const std::string& name, int kind,
                   std::vector<int> vectorIndices)
{
    // The enum's number doubles as the run index. The result is used without a null check, so the
    // simulation must have a run for the analysis.
    SimRun* run = simulation.GetRun(static_cast<int>(analysis));
    auto owned = std::make_unique<CTest>();
    // Taken before the move into the run. Moving the unique_ptr leaves the test at its address, so
    // this pointer and the returned reference hold for as long as the run keeps the test, even
    // when more tests are added.
    CTest* test = owned.get();
    test->name = name;
    test->kind = kind;
    test->ownerRun = run;
    for (int index : vectorIndices) {
        auto measure = std::make_unique<CMeasure>();
        measure->vectorIndex = index;
        // A plain back pointer, like ownerRun above: the run owns its tests and a test owns its
        // measurements.
        measure->test = test;
        test->measurements.push_back(std::move(measure));
    }
    run->tests.push_back(std::move(owned));
    return *test;
}

CMeasure& EvalMeasure(CTest& test, std::size_t index)
{
    return *test.measurements[index];
}

std::string EvalListing(std::initializer_list<const char*> lines)
{
    // Every line gets a CR LF, the last one included, so a listing never ends in the middle of a
    // line.
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

} // namespace

// A test of kind 1 is looked up by the bare vector name, here vector 0, "rise". The test line is
// present in each case, so a value line that does not fit gives TestFailed and not NotMeasured.
TEST(OutputEvaluation, ValueLinesOfOneMeasurement)
{
    struct Case {
        const char* valueLine;
        double value;
        MeasureStatus status;
    };
    // Scale suffixes count towards the value: "12.5n" is 12.5 times 1e-9 and "4u" is 4e-6. The
    // rows that fail expect the value 0.0 beside their status.
    const Case cases[] = {
        {"rise = 12.5n", 12.5e-9, MeasureStatus::Measured},
        {"Rise = 12.5n", 12.5e-9, MeasureStatus::Measured}, // the name's case does not count
        {"rise=4u", 4e-6, MeasureStatus::Measured},
        {"rise = -2.5e-3", -2.5e-3, MeasureStatus::Measured},
        {"rise = abc", 0.0, MeasureStatus::TestFailed},
        {"rise =", 0.0, MeasureStatus::TestFailed}, // no number is no measurement
        {"rise =   ", 0.0, MeasureStatus::TestFailed},
        {"rise2 = 5", 0.0, MeasureStatus::TestFailed}, // another name
        {"fall = 5", 0.0, MeasureStatus::TestFailed},
    };
    for (const Case& c : cases) {
        // A new simulation for each case, so that no status or value of the case before can make
        // this one pass.
        Simulation simulation;
        CTest& test = AddEvalTest(simulation, AnalysisKind::TRAN, "Rise", 1, {0});
        EvaluateOutput(EvalListing({"TRAN Analysis Measurements", "", "Test 1 Rise", "", c.valueLine}), simulation,
                       EvalFixtureNames(), OutputRunState{});
        EXPECT_EQ(EvalMeasure(test, 0).status, c.status) << c.valueLine;
        EXPECT_DOUBLE_EQ(EvalMeasure(test, 0).measuredValue, c.value) << c.valueLine;
    }
}

// When the heading or the test line is not found, the measurement stays NotMeasured. That differs
// from TestFailed, which needs a test line that was found but has no usable value after it.
TEST(OutputEvaluation, HeadingsAndTestLinesThatAreNotFound)
{
    struct Case {
        const char* name;
        std::string listing;
    };
    // A test line counts when it follows the heading of its own analysis, at the start of a line,
    // and both its number and its name fit. Each row breaks one of these conditions.
    const Case cases[] = {
        {"heading after other text", EvalListing({"x TRAN Analysis Measurements", "Test 1 Rise", "rise = 1"})},
        {"no heading", EvalListing({"Test 1 Rise", "rise = 1"})},
        {"test line before the heading", EvalListing({"Test 1 Rise", "rise = 1", "TRAN Analysis Measurements"})},
        {"another number", EvalListing({"TRAN Analysis Measurements", "Test 2 Rise", "rise = 1"})},
        {"another name", EvalListing({"TRAN Analysis Measurements", "Test 1 Fall", "rise = 1"})},
        {"heading of another analysis", EvalListing({"AC Analysis Measurements", "Test 1 Rise", "rise = 1"})},
    };
    for (const Case& c : cases) {
        Simulation simulation;
        CTest& test = AddEvalTest(simulation, AnalysisKind::TRAN, "Rise", 1, {0});
        EvaluateOutput(c.listing, simulation, EvalFixtureNames(), OutputRunState{});
        EXPECT_EQ(EvalMeasure(test, 0).status, MeasureStatus::NotMeasured) << c.name;
        // Nothing is recorded per failure either, so a run that was not found leaves no trace in
        // the results.
        EXPECT_TRUE(EvalMeasure(test, 0).failureResults.empty()) << c.name;
    }
}

TEST(OutputEvaluation, TestsAreNumberedAcrossTheAnalysesTheSetUpHolds)
{
    // With AC and TRAN in the set-up the numbers run on over both: Max is 1, Min is 2, Trise is 3
    // and OperatingPoint is 4. If the DC test took a number, Trise would be looked for as "Test 4"
    // and missed.
    Simulation simulation;
    CTest& ac1 = AddEvalTest(simulation, AnalysisKind::AC, "Max", 6, {1});
    CTest& ac2 = AddEvalTest(simulation, AnalysisKind::AC, "Min", 7, {1});
    CTest& dc = AddEvalTest(simulation, AnalysisKind::DC, "Max", 6, {1}); // the set-up has no DC
    CTest& tran1 = AddEvalTest(simulation, AnalysisKind::TRAN, "Trise", 9, {1, 2});
    CTest& tran2 = AddEvalTest(simulation, AnalysisKind::TRAN, "OperatingPoint", 1, {2});
    EvalFixtureNames names;
    names.analyses = {"AC", "TRAN"};
    // The listing also mixes in what the reader must tolerate: a line before the first heading,
    // blank lines between value lines, and "min(V(OUT))" in another case than the names give.
    EvaluateOutput(EvalListing({"Circuit: rc", "AC Analysis Measurements", "", "Test 1 Max", "Max(v(out)) = 1",
                                "Test 2 Min", "min(V(OUT)) = 2", "TRAN Analysis Measurements", "", "Test 3 Trise",
                                "Trise(v(out)) = 3m", "", "Trise(v(in)) = 4m", "Test 4 OperatingPoint", "v(in) = 5"}),
                   simulation, names, OutputRunState{});
    EXPECT_DOUBLE_EQ(EvalMeasure(ac1, 0).measuredValue, 1.0);
    EXPECT_DOUBLE_EQ(EvalMeasure(ac2, 0).measuredValue, 2.0);
    EXPECT_EQ(EvalMeasure(dc, 0).status, MeasureStatus::NotMeasured);
    // Trise has two measurements, read in the order of its vectors: "3m" for v(out), then "4m" for
    // v(in).
    EXPECT_DOUBLE_EQ(EvalMeasure(tran1, 0).measuredValue, 3e-3);
    EXPECT_DOUBLE_EQ(EvalMeasure(tran1, 1).measuredValue, 4e-3);
    EXPECT_DOUBLE_EQ(EvalMeasure(tran2, 0).measuredValue, 5.0);
    for (CTest* test : {&ac1, &ac2, &tran1, &tran2})
        EXPECT_EQ(EvalMeasure(*test, 0).status, MeasureStatus::Measured) << test->name;
}

TEST(OutputEvaluation, TestsAfterAMissingTestLineKeepTheirNumbers)
{
    Simulation simulation;
    CTest& first = AddEvalTest(simulation, AnalysisKind::TRAN, "Max", 6, {1});
    CTest& second = AddEvalTest(simulation, AnalysisKind::TRAN, "Min", 7, {1});
    CTest& third = AddEvalTest(simulation, AnalysisKind::TRAN, "Mean", 3, {1});
    // The line for test 1 is left out. Min is still looked for as number 2 and Mean as number 3,
    // because a number comes from the test's place in the set-up and not from how many test lines
    // were found.
    EvaluateOutput(
        EvalListing({"TRAN Analysis Measurements", "Test 2 Min", "Min(v(out)) = 2", "Test 3 Mean", "Mean(v(out)) = 3"}),
        simulation, EvalFixtureNames(), OutputRunState{});
    EXPECT_EQ(EvalMeasure(first, 0).status, MeasureStatus::NotMeasured);
    EXPECT_DOUBLE_EQ(EvalMeasure(second, 0).measuredValue, 2.0);
    EXPECT_DOUBLE_EQ(EvalMeasure(third, 0).measuredValue, 3.0);
}

TEST(OutputEvaluation, MissingValueLinesFailOnlyTheirOwnTest)
{
    Simulation simulation;
    CTest& first = AddEvalTest(simulation, AnalysisKind::TRAN, "Max", 6, {1, 2});
    CTest& second = AddEvalTest(simulation, AnalysisKind::TRAN, "Min", 7, {1});
    // Max measures two vectors but the listing has one value line for it. The search for the
    // second meets "Test 2 Min" instead, and that line must still be there for the next test to
    // find.
    EvaluateOutput(
        EvalListing({"TRAN Analysis Measurements", "Test 1 Max", "Max(v(out)) = 1", "Test 2 Min", "Min(v(out)) = 2"}),
        simulation, EvalFixtureNames(), OutputRunState{});
    EXPECT_EQ(EvalMeasure(first, 0).status, MeasureStatus::Measured);
    EXPECT_EQ(EvalMeasure(first, 1).status, MeasureStatus::TestFailed);
    EXPECT_EQ(EvalMeasure(second, 0).status, MeasureStatus::Measured);

    // The listing ends before the last value line.
    Simulation cut;
    CTest& cutTest = AddEvalTest(cut, AnalysisKind::TRAN, "Max", 6, {1, 2});
    EvaluateOutput(EvalListing({"TRAN Analysis Measurements", "Test 1 Max", "Max(v(out)) = 1"}), cut,
                   EvalFixtureNames(), OutputRunState{});
    EXPECT_EQ(EvalMeasure(cutTest, 1).status, MeasureStatus::TestFailed);
}

// A value line with the right name but no readable number fails more than a missing line does: the
// later measurements fail too, in the next test as well, although their own lines are good. A
// failed simulator does the same from the start.
TEST(OutputEvaluation, AnUnreadableValueFailsTheRestOfTheRun)
{
    struct Case {
        const char* name;
        bool simulatorFailed;
        const char* firstValue;
        // In the order both measurements of Max, then the one of Min.
        std::vector<MeasureStatus> statuses;
    };
    const Case cases[] = {
        {"all good",
         false,
         "Max(v(out)) = 1",
         {MeasureStatus::Measured, MeasureStatus::Measured, MeasureStatus::Measured}},
        {"bad first value",
         false,
         "Max(v(out)) = ?",
         {MeasureStatus::TestFailed, MeasureStatus::TestFailed, MeasureStatus::TestFailed}},
        {"simulator failed",
         true,
         "Max(v(out)) = 1",
         {MeasureStatus::TestFailed, MeasureStatus::TestFailed, MeasureStatus::TestFailed}},
    };
    for (const Case& c : cases) {
        Simulation simulation;
        CTest& first = AddEvalTest(simulation, AnalysisKind::TRAN, "Max", 6, {1, 2});
        CTest& second = AddEvalTest(simulation, AnalysisKind::TRAN, "Min", 7, {1});
        OutputRunState state;
        state.simulatorFailed = c.simulatorFailed;
        EvaluateOutput(EvalListing({"TRAN Analysis Measurements", "Test 1 Max", c.firstValue, "Max(v(in)) = 2",
                                    "Test 2 Min", "Min(v(out)) = 3"}),
                       simulation, EvalFixtureNames(), state);
        const std::vector<MeasureStatus> got{EvalMeasure(first, 0).status, EvalMeasure(first, 1).status,
                                             EvalMeasure(second, 0).status};
        EXPECT_EQ(got, c.statuses) << c.name;
        // A failed measurement reads 0.0 even though the listing holds "Min(v(out)) = 3", so the
        // value in the listing must not leak through.
        const double lastValue = c.statuses[2] == MeasureStatus::TestFailed ? 0.0 : 3.0;
        EXPECT_EQ(EvalMeasure(second, 0).measuredValue, lastValue) << c.name;
    }
}

TEST(OutputEvaluation, LongTestNamesAreFoundByTheirPrintedPart)
{
    Simulation simulation;
    const std::string longName = "Script" + std::string(120, 'x');
    // A script test is found by its own name, so vector index -1 does no harm here; for the kind 6
    // test further down the same index is a failure.
    CTest& test = AddEvalTest(simulation, AnalysisKind::TRAN, longName, 2, {-1, -1});
    EXPECT_EQ(OutputTestLineText(1, longName), "Test 1 " + longName.substr(0, kOutputTestNameLength));
    // Kept in a named string because the listing takes its c_str(). The joined value line below
    // can be a temporary, as it lives until the whole call is over.
    const std::string printedLine = "Test 1 " + longName.substr(0, kOutputTestNameLength);
    // A script test's value line carries the test's whole name; only its
    // first measurement takes a value.
    EvaluateOutput(EvalListing({"TRAN Analysis Measurements", printedLine.c_str(), (longName + " = 7").c_str(),
                                "Test 2 Other", "x = 1"}),
                   simulation, EvalFixtureNames(), OutputRunState{});
    EXPECT_EQ(EvalMeasure(test, 0).status, MeasureStatus::Measured);
    EXPECT_DOUBLE_EQ(EvalMeasure(test, 0).measuredValue, 7.0);
    EXPECT_EQ(EvalMeasure(test, 1).status, MeasureStatus::NotMeasured);
}

TEST(OutputEvaluation, AMeasurementWithoutItsVectorFailsWithoutTakingALine)
{
    Simulation simulation;
    EvalFixtureNames names;
    names.vectors = {"", "v(out)"}; // vector 0 is gone
    CTest& test = AddEvalTest(simulation, AnalysisKind::TRAN, "Max", 6, {0, -1, 1});
    // Measurements 0 and 1 have no vector name, so there is no line to look for. If either used up
    // the single value line, measurement 2 would find nothing and fail.
    EvaluateOutput(EvalListing({"TRAN Analysis Measurements", "Test 1 Max", "Max(v(out)) = 4"}), simulation, names,
                   OutputRunState{});
    EXPECT_EQ(EvalMeasure(test, 0).status, MeasureStatus::TestFailed);
    EXPECT_EQ(EvalMeasure(test, 1).status, MeasureStatus::TestFailed);
    EXPECT_EQ(EvalMeasure(test, 2).status, MeasureStatus::Measured);
    EXPECT_DOUBLE_EQ(EvalMeasure(test, 2).measuredValue, 4.0);
}

TEST(OutputEvaluation, ResultsGoToTheCurrentFailureAndTheStatistics)
{
    Simulation simulation;
    CTest& test = AddEvalTest(simulation, AnalysisKind::TRAN, "Max", 6, {1});
    const std::string listing = EvalListing({"TRAN Analysis Measurements", "Test 1 Max", "Max(v(out)) = 2"});
    OutputRunState state;
    // One time is used for all three evaluations; it ends up on the test and on its run.
    state.runTime = 1'700'000'000;
    state.monteCarlo = true;
    state.restartSeries = true;
    EvaluateOutput(listing, simulation, EvalFixtureNames(), state);
    // Without this the second evaluation would begin the series again, and the statistics would
    // hold one sample instead of two.
    state.restartSeries = false;
    EvaluateOutput(EvalListing({"TRAN Analysis Measurements", "Test 1 Max", "Max(v(out)) = 4"}), simulation,
                   EvalFixtureNames(), state);
    // From here results are stored under another failure, so the 4.0 already kept for kNoFault is
    // not overwritten. With monteCarlo off, the failed reading below also stays out of the
    // statistics.
    simulation.currentFailure = MakeFailureId(3, 1, true);
    state.monteCarlo = false;
    EvaluateOutput(EvalListing({"TRAN Analysis Measurements", "Test 1 Max", "Max(v(out)) = abc"}), simulation,
                   EvalFixtureNames(), state);

    CMeasure& measure = EvalMeasure(test, 0);
    EXPECT_EQ(measure.sampleCount, 2);
    EXPECT_DOUBLE_EQ(measure.mean, 3.0);
    // The samples are 2 and 4, with mean 3. The squared deviations add up to 2 and are divided by
    // n - 1 = 1, which gives the square root of 2; dividing by n would give 1.
    EXPECT_DOUBLE_EQ(measure.standardDeviation, std::sqrt(2.0));
    double value = 0;
    // The return value is the position in failureResults and the value comes back through the
    // reference. It is the last reading, 4, and not the mean. The second position has to be
    // asserted before failureResults[1] is used.
    ASSERT_EQ(measure.FindFailureResult(kNoFault, value), 0);
    EXPECT_DOUBLE_EQ(value, 4.0);
    ASSERT_EQ(measure.FindFailureResult(MakeFailureId(3, 1, true), value), 1);
    EXPECT_EQ(measure.failureResults[1]->flags, static_cast<std::int32_t>(MeasureStatus::TestFailed));
    EXPECT_EQ(test.resultsTime, 1'700'000'000);
    EXPECT_EQ(simulation.GetRun(3)->resultsTime, 1'700'000'000);
    EXPECT_EQ(simulation.GetRun(3)->faultPartName, "No Faults");
}

TEST(OutputEvaluation, ListingBesideTheDrawing)
{
    namespace fs = std::filesystem;
    // The dot in the folder name is the point: cutting the path at its last dot would turn
    // "v1.2/amp" into "v1" and look for the listing in the wrong place.
    const fs::path folder = fs::temp_directory_path() / "v1.2";
    fs::create_directories(folder);
    {
        // The inner block closes the stream, so the text is on disk before it is read. Binary mode
        // keeps the CR LF ends as they are.
        std::ofstream out(folder / "amp.out", std::ios::binary);
        out << EvalListing({"TRAN Analysis Measurements", "Test 1 Max", "Max(v(out)) = 9"});
    }
    std::vector<std::string> messages;
    const OutputErrorReporter report = [&](const std::string& text) { messages.push_back(text); };
    Simulation simulation;
    CTest& test = AddEvalTest(simulation, AnalysisKind::TRAN, "Max", 6, {1});

    // An extensionless drawing name in a dotted folder keeps its folder.
    ASSERT_TRUE(ReadOutputFile((folder / "amp").string(), simulation, EvalFixtureNames(), OutputRunState{}, report));
    EXPECT_DOUBLE_EQ(EvalMeasure(test, 0).measuredValue, 9.0);
    struct stat info {};
    ASSERT_EQ(::stat((folder / "amp.out").c_str(), &info), 0);
    // The run state passed in carries no time, so the results take the listing's modification
    // time, in whole seconds.
    EXPECT_EQ(test.resultsTime, static_cast<std::int32_t>(info.st_mtim.tv_sec));
    EXPECT_TRUE(messages.empty());

    struct Case {
        const char* name;
        std::string drawingPath;
    };
    const Case failing[] = {
        {"no drawing path", ""},
        {"no listing", (folder / "none.dv5").string()},
        {"a folder in its place", (fs::temp_directory_path() / "dir.dv5").string()},
    };
    // Must exist before the loop: "dir.dv5" leads to "dir.out", which is then a folder. On POSIX
    // systems a folder can be opened for reading, so a successful open alone does not prove there
    // is a listing.
    fs::create_directories(fs::temp_directory_path() / "dir.out");
    for (const Case& c : failing) {
        // Cleared for each case, so the comparison below also proves that one failure is reported
        // exactly once.
        messages.clear();
        EXPECT_FALSE(ReadOutputFile(c.drawingPath, simulation, EvalFixtureNames(), OutputRunState{}, report)) << c.name;
        EXPECT_EQ(messages, std::vector<std::string>{kOutputOpenFailedMessage}) << c.name;
    }

    // A listing the simulator holds locked for good is given up.
    const int fd = ::open((folder / "amp.out").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // An flock lock belongs to the open file, not to the process, so the reader's own open of
    // "amp.out" meets this lock even within one process. The call below has to return instead of
    // waiting forever.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    messages.clear();
    EXPECT_FALSE(
        ReadOutputFile((folder / "amp.dv5").string(), simulation, EvalFixtureNames(), OutputRunState{}, report));
    EXPECT_EQ(messages, std::vector<std::string>{kOutputOpenFailedMessage});
    ::close(fd);
}
