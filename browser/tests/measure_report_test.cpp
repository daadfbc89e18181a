// The measurement report and the limit files: column widths, band markers
// and verdicts, the golden report and limits file, saving beside the
// drawing, restoring limits with its questions and warnings.
#include "browser/netlist/measure_report.h"
#include "browser/netlist/test_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace browser;

namespace {

namespace fs = std::filesystem;

// The position is the vectorIndex of a measurement. The empty name at 2 stands for a vector that
// no longer exists.
const ReportVectorNames kReportVectors{"v(out)", "v(in)", "", "i(v1)"};

// Leaves the limits at the defaults of CMeasure, which the tests below rely on: 0.001 absolute and
// 10 % relative on both sides.
std::unique_ptr<CMeasure> ReportMeasure(int vectorIndex, double nominal, double measured, MeasureStatus status)
{
    auto measure = std::make_unique<CMeasure>();
    measure->vectorIndex = vectorIndex;
    measure->nominal = nominal;
    measure->measuredValue = measured;
    measure->status = status;
    return measure;
}

std::string ReadReportFile(const fs::path& path)
{
    // Binary mode keeps the \r\n line ends that the expected texts contain. A file that cannot be
    // opened gives an empty string, so a missing golden file shows up as a text mismatch.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string GoldenReportFile(const char* name)
{
    return ReadReportFile(fs::path(KORVALEN_TEST_DATA) / name);
}

// The run times print in local time; the tests read them in UTC.
class MeasureReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // tzset makes the C library take up the changed TZ. Without this the printed run times,
        // and with them the golden comparison, would depend on the machine's zone.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// A transient test of three measurements (one failing) and a test with a
// failed reading and Monte Carlo statistics, run with a failure.
struct ReportFixture {
    // Owns the runs and their tests. The raw pointers below lead into it and are valid only while
    // the fixture lives.
    Simulation simulation;
    CTest* gain = nullptr;
    CTest* supply = nullptr;
    SimRun* tran = nullptr;
    SimRun* ac = nullptr;
    ReportFixture()
    {
        tran = simulation.GetRun(3);
        auto gainTest = std::make_unique<CTest>();
        gainTest->userName = "Levels";
        gainTest->kind = 6;
        gainTest->resultsTime = 1'781'700'000; // 17 Jun 26, 12:40 UTC
        // With the default limits, 10.5 lies within 9 to 11 and passes, while 6.2 lies outside 4.5
        // to 5.5 and fails. The third value equals its nominal, but its vector has no name.
        gainTest->measurements.push_back(ReportMeasure(0, 10.0, 10.5, MeasureStatus::Measured));
        gainTest->measurements.push_back(ReportMeasure(1, 5.0, 6.2, MeasureStatus::Measured));
        gainTest->measurements.push_back(ReportMeasure(2, 1.0, 1.0, MeasureStatus::Measured)); // vector gone
        // The pointer is taken before the move, which empties gainTest; the test itself stays at
        // its address.
        gain = gainTest.get();
        tran->tests.push_back(std::move(gainTest));

        ac = simulation.GetRun(0);
        ac->faultPartName = "R1";
        ac->failureModeName = "Open";
        auto supplyTest = std::make_unique<CTest>();
        supplyTest->userName = "Supply";
        supplyTest->kind = 2;
        supplyTest->resultsTime = 1'781'700'000;
        // The index -1 means the measurement has no vector of its own. Together the three
        // measurements of this test cover a failed, a measured and an unmeasured status.
        supplyTest->measurements.push_back(ReportMeasure(-1, 1e-3, 0.0, MeasureStatus::TestFailed));
        auto sampled = ReportMeasure(3, 2e-3, 2.1e-3, MeasureStatus::Measured);
        // Only this measurement carries samples, so it is the one that can fill the mean and
        // deviation columns.
        sampled->sampleCount = 4;
        sampled->mean = 2.05e-3;
        sampled->standardDeviation = 1e-5;
        supplyTest->measurements.push_back(std::move(sampled));
        supplyTest->measurements.push_back(ReportMeasure(0, 0.0, 0.0, MeasureStatus::NotMeasured));
        supply = supplyTest.get();
        ac->tests.push_back(std::move(supplyTest));
    }
    std::vector<ReportTest> Tree() const
    {
        // The empty braces leave shownMeasurements unset; the golden file test fills it to narrow
        // the report to a single measurement.
        return {{gain, tran, "Main", "Standard", {}, &kReportVectors},
                {supply, ac, "Main", "Standard", {}, &kReportVectors}};
    }
};

} // namespace

TEST_F(MeasureReportTest, ColumnWidthsFollowThePrecision)
{
    struct Case {
        int precision, value, measured;
    };
    // The widths follow precision + 4 held between 9 and 13: 3 gives 7 and is raised to 9, 6 gives
    // 10, 12 gives 16 and is cut to 13. The measured column has the same width but at least 12,
    // the room that "Test Failed" needs.
    const Case cases[] = {{3, 9, 12}, {5, 9, 12}, {6, 10, 12}, {8, 12, 12}, {9, 13, 13}, {1, 9, 12}, {12, 13, 13}};
    for (const Case& c : cases) {
        const ReportColumns columns = ReportColumnsFor(c.precision);
        EXPECT_EQ(columns.value, c.value) << c.precision;
        EXPECT_EQ(columns.measured, c.measured) << c.precision;
    }
}

TEST_F(MeasureReportTest, RowsShowBandVerdictAndStatistics)
{
    // Nominal 10 with 10 % and 0.001: limits 9 and 11, bands 2 wide.
    struct Case {
        double measured;
        MeasureStatus status;
        const char* marker;
        const char* value;
        const char* verdict;
        bool passed;
    };
    // The middle band runs from 9 to 11 with the upper limit included, and its neighbours reach to
    // 7 and 13. So 11.5 marks the fourth band and 14 the fifth. Values still further out, such as
    // 20 or 0.5, mark both bands on their side. Without a valid reading all five are marked and
    // the row fails, even though the stored value is 10.
    const Case cases[] = {
        {10.0, MeasureStatus::Measured, "|-|-|x|-|-| ", "10.00", "Pass", true},
        {11.0, MeasureStatus::Measured, "|-|-|x|-|-| ", "11.00", "Pass", true},
        {11.5, MeasureStatus::Measured, "|-|-|-|x|-| ", "11.50", "Fail", false},
        {14.0, MeasureStatus::Measured, "|-|-|-|-|x| ", "14.00", "Fail", false},
        {20.0, MeasureStatus::Measured, "|-|-|-|x|x| ", "20.00", "Fail", false},
        {8.5, MeasureStatus::Measured, "|-|x|-|-|-| ", "8.500", "Fail", false},
        {6.5, MeasureStatus::Measured, "|x|-|-|-|-| ", "6.500", "Fail", false},
        {0.5, MeasureStatus::Measured, "|x|x|-|-|-| ", "0.5000", "Fail", false},
        {10.0, MeasureStatus::TestFailed, "|x|x|x|x|x| ", "Test Failed", "-", false},
        {10.0, MeasureStatus::NotMeasured, "|x|x|x|x|x| ", "-", "-", false},
    };
    CTest test;
    test.userName = "Levels";
    for (const Case& c : cases) {
        auto measure = ReportMeasure(0, 10.0, c.measured, c.status);
        std::string row;
        EXPECT_EQ(AppendReportRow(row, test, *measure, kReportVectors, 4), c.passed) << c.measured;
        std::string expected = std::string(c.marker) + "v(out)";
        // The marker takes 12 characters, which leaves 16 for the vector's name before the
        // measured value starts at column 28.
        expected.resize(28, ' ');
        std::string value = c.value;
        value.resize(12, ' ');
        std::string verdict = c.verdict;
        verdict.resize(5, ' ');
        // Five columns of 9 follow: lower limit, nominal, upper limit, mean and deviation. The
        // last two show a dash because the measurement has no samples. The lower limit is 9.000,
        // so the larger of the relative and absolute parts counts; their sum would print 8.999.
        expected += value + verdict + "9.000    10.00    11.00    -        -        \r\n";
        EXPECT_EQ(row, expected) << c.measured;
    }
}

TEST_F(MeasureReportTest, ReportEqualsItsGoldenFileBesideTheDrawing)
{
    ReportFixture fixture;
    const std::string report = BuildMeasureReport(fixture.Tree(), 4);
    EXPECT_EQ(report, GoldenReportFile("measure_report.RPT"));

    // The drawing's folder has a dot; only the file's extension changes.
    const fs::path folder = fs::temp_directory_path() / "bench.v2";
    fs::create_directories(folder);
    // The path has no extension of its own. Cutting at the last dot of the whole path would hit
    // the folder name and write bench.RPT instead of bench.v2/amp.RPT.
    const ReportSaveResult saved = SaveMeasureReport((folder / "amp").string(), report);
    EXPECT_EQ(saved.outcome, ReportSaveOutcome::Saved);
    EXPECT_EQ(saved.path, (folder / "amp.RPT").string());
    EXPECT_EQ(ReadReportFile(folder / "amp.RPT"), report);

    // Measurements shown under the test item: only those, counted.
    std::vector<ReportTest> shown = fixture.Tree();
    shown.resize(1);
    // This is the failing 6.2 reading, so the totals must say 1/1 and not count the test's other
    // two measurements.
    shown[0].shownMeasurements = {fixture.gain->measurements[1].get()};
    EXPECT_NE(BuildMeasureReport(shown, 4).find("fail/total = 1/1\r\n"), std::string::npos);
}

TEST_F(MeasureReportTest, EmptyTreeAndMissingPath)
{
    const fs::path drawing = fs::temp_directory_path() / "empty.dv5";
    const std::string report = BuildMeasureReport({}, 4);
    EXPECT_TRUE(report.empty());
    const ReportSaveResult saved = SaveMeasureReport(drawing.string(), report);
    // An empty report still leaves an empty file beside the drawing, so NothingToSave does not
    // mean that the disk is untouched.
    EXPECT_EQ(saved.outcome, ReportSaveOutcome::NothingToSave);
    EXPECT_TRUE(fs::exists(fs::temp_directory_path() / "empty.RPT"));
    EXPECT_EQ(fs::file_size(fs::temp_directory_path() / "empty.RPT"), 0u);
    EXPECT_EQ(SaveMeasureReport("", "text").outcome, ReportSaveOutcome::NoDrawingPath);
    // The folder is not created on demand: the save fails and carries a message for the user.
    const ReportSaveResult failed =
        SaveMeasureReport((fs::temp_directory_path() / "no" / "such" / "a.dv5").string(), "x");
    EXPECT_EQ(failed.outcome, ReportSaveOutcome::WriteFailed);
    EXPECT_FALSE(failed.message.empty());
}

TEST_F(MeasureReportTest, LimitsFileNamesAndGoldenText)
{
    ReportFixture fixture;
    // High and low limits now differ, so exchanged columns would change the text compared with the
    // golden file.
    fixture.gain->measurements[0]->relativeHigh = 0.05;
    fixture.gain->measurements[0]->absoluteLow = 2.5e-7;
    // The drawing's name is cut at the backslash as well, whatever the platform. For the file
    // name, spaces, plus signs and colons are dropped from the parts before they are joined with
    // the measurement number.
    const LimitsOwner owner{"C:\\work\\v1.2\\amp.dv5", "Main Board", "Std + Tran", "Levels: out", 2};
    EXPECT_EQ(LimitsFirstLine(owner), "amp.dv5 : Main Board + Std + Tran : Levels: out : 2");
    EXPECT_EQ(DefaultLimitsPath(owner), "C:\\work\\v1.2\\MainBoardStdTranLevelsout2.txt");
    // Separators and line ends vanish from the parts, so "../x" becomes "..x" and the file stays
    // in the drawing's folder.
    const LimitsOwner sneaky{"/w/amp.dv5", "../x", "a/b", "c\\d\r\n", 1};
    EXPECT_EQ(DefaultLimitsPath(sneaky), "/w/..xabcd1.txt");

    // The third measurement's vector is gone: the file stops before it.
    EXPECT_EQ(BuildLimitsText(owner, *fixture.gain, kReportVectors), GoldenReportFile("measure_limits.txt"));
    // A script test names its measurements by vector 0.
    const std::string script = BuildLimitsText(owner, *fixture.supply, kReportVectors);
    // A row holds the name, the nominal value and then an absolute and a relative limit for each
    // side. The measurement has the index -1 and still gets the name v(out).
    EXPECT_NE(script.find("\r\nv(out)\t0.001\t0.001\t0.1\t0.001\t0.1\r\n"), std::string::npos) << script;
}

TEST_F(MeasureReportTest, SavedLimitsRestoreUnchangedWithoutAMessage)
{
    ReportFixture fixture;
    CMeasure& first = *fixture.gain->measurements[0];
    // Neither value survives a short decimal form. The exact comparisons below hold only if the
    // file is written with enough digits to read back the same double.
    first.nominal = 1.0 / 3.0;
    first.relativeHigh = 0.123456789012;
    const LimitsOwner owner{"/w/amp.dv5", "Main", "Standard", "Levels", 1};
    const std::string text = BuildLimitsText(owner, *fixture.gain, kReportVectors);
    // Only the folder differs from `owner`. The first line uses just the drawing's file name, so
    // it still matches and no question is due.
    const fs::path path =
        DefaultLimitsPath({(fs::temp_directory_path() / "amp.dv5").string(), "Main", "Standard", "Levels", 1});
    std::string message;
    ASSERT_TRUE(SaveLimitsFile(path.string(), text, message)) << message;

    ReportFixture other;
    int asked = 0;
    const RestoreLimitsResult result =
        RestoreLimitsFile(path.string(), LimitsFirstLine(owner), *other.gain, kReportVectors, [&](const std::string&) {
            ++asked;
            return true;
        });
    EXPECT_EQ(result.outcome, RestoreLimitsResult::Outcome::Restored);
    EXPECT_EQ(asked, 0);
    // The third measurement has no name and no row in the file, yet it is not reported as missing.
    EXPECT_EQ(RestoreLimitsMessage(result), "");
    EXPECT_EQ(other.gain->measurements[0]->nominal, first.nominal);
    EXPECT_EQ(other.gain->measurements[0]->relativeHigh, first.relativeHigh);
    // Writing the restored limits again compares the remaining fields too, not only the two
    // checked above.
    EXPECT_EQ(BuildLimitsText(owner, *other.gain, kReportVectors), text);
}

TEST_F(MeasureReportTest, RestoringAnotherTestsLimitsAsksFirst)
{
    // The first line differs from the expected one in configuration and number, which is what
    // triggers the question.
    const std::string text = "amp.dv5 : Other + Standard : Levels : 3\r\nv(out)\t7\t1\t0.2\t1\t0.2\r\n";
    for (const bool answer : {false, true}) {
        ReportFixture fixture;
        std::string askedWith;
        const RestoreLimitsResult result =
            RestoreLimitsText(text, "amp.dv5 : Main + Standard : Levels : 1", *fixture.gain, kReportVectors,
                              [&](const std::string& firstLine) {
                                  askedWith = firstLine;
                                  return answer;
                              });
        // The question receives the file's own first line without its line end, not the line of
        // the test being restored.
        EXPECT_EQ(askedWith, "amp.dv5 : Other + Standard : Levels : 3");
        EXPECT_EQ(result.outcome,
                  answer ? RestoreLimitsResult::Outcome::Restored : RestoreLimitsResult::Outcome::Declined);
        // Declining must leave the test untouched, so the nominal value stays 10 although the row
        // offers 7.
        EXPECT_EQ(fixture.gain->measurements[0]->nominal, answer ? 7.0 : 10.0);
    }
    EXPECT_EQ(OtherLimitsQuestion("a : b"),
              "This file was saved for the configuration\r\n\"a : b\".\r\nAre you sure you want to use it here?");
}

TEST_F(MeasureReportTest, RestoreReportsUnknownAndMissingNamesAndBoundsItsFields)
{
    const std::string first = "amp.dv5 : Main + Standard : Levels : 1";
    struct Case {
        const char* name;
        std::string lines;
        std::string message;
        double outNominal;
    };
    const std::string longName(400, 'n');
    // A row that cannot be read is refused whole: with too few numbers the nominal stays 10
    // although the 3 was legible, and the name is listed both as not found and as lacking data.
    // Later rows are still applied. A hundred digits would fit a double, but the field is too long
    // and is refused. An overlong name is shortened in the message.
    const Case cases[] = {
        {"unknown name", "v(x)\t1\t1\t1\t1\t1\r\nv(out)\t3\t1\t1\t1\t1\r\n",
         "The following vectors were not found:\r\n\tv(x)\r\nThere was no data to restore the following "
         "vectors:\r\n\tv(in)",
         3.0},
        {"too few numbers", "v(out)\t3\t1\r\nv(in)\t3\t1\t1\t1\t1\r\n",
         "The following vectors were not found:\r\n\tv(out)\r\nThere was no data to restore the following "
         "vectors:\r\n\tv(out)",
         10.0},
        {"not a number", "v(out)\t3\tx\t1\t1\t1\r\nv(in)\t3\t1\t1\t1\t1\r\n",
         "The following vectors were not found:\r\n\tv(out)\r\nThere was no data to restore the following "
         "vectors:\r\n\tv(out)",
         10.0},
        {"overlong name", longName + "\t1\t1\t1\t1\t1\r\nv(out)\t3\t1\t1\t1\t1\r\nv(in)\t3\t1\t1\t1\t1\r\n",
         "The following vectors were not found:\r\n\t" + longName.substr(0, kLimitsNameLength), 3.0},
        {"overlong number", "v(out)\t" + std::string(100, '1') + "\t1\t1\t1\t1\r\nv(in)\t3\t1\t1\t1\t1\r\n",
         "The following vectors were not found:\r\n\tv(out)\r\nThere was no data to restore the following "
         "vectors:\r\n\tv(out)",
         10.0},
        {"no lines", "", "There was no data to restore the following vectors:\r\n\tv(out)\r\n\tv(in)", 10.0},
    };
    for (const Case& c : cases) {
        ReportFixture fixture;
        // The first lines agree, so no question comes up and the callback may be null.
        const RestoreLimitsResult result =
            RestoreLimitsText(first + "\r\n" + c.lines, first, *fixture.gain, kReportVectors, nullptr);
        // Unknown or missing names do not change the outcome; a caller learns of them only through
        // the message.
        EXPECT_EQ(result.outcome, RestoreLimitsResult::Outcome::Restored) << c.name;
        EXPECT_EQ(RestoreLimitsMessage(result), c.message) << c.name;
        EXPECT_EQ(fixture.gain->measurements[0]->nominal, c.outNominal) << c.name;
    }
    ReportFixture fixture;
    EXPECT_EQ(RestoreLimitsFile((fs::temp_directory_path() / "none.txt").string(), first, *fixture.gain, kReportVectors,
                                nullptr)
                  .outcome,
              RestoreLimitsResult::Outcome::CannotRead);
}
