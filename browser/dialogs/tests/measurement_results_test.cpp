// The rules of the measurement results list: the cells, icon and verdict of
// a row, the fault-free result a row shows, sorting, the title, filling from
// a document's selection, the limits owner and the report of chosen tests.
#include "browser/dialogs/measurement_results.h"
#include "browser/netlist/sim_scripts.h"
#include "browser/tests/fake_drawing.h"
#include "testsupport/test_main.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace browser;

namespace {

// Limits 0.9 .. 1.1 around a nominal 1.
std::unique_ptr<CMeasure> ResultsMeasure(MeasureStatus status, double value, int vectorIndex = 0)
{
    // The caller owns the measurement. A vectorIndex of 0 or more is a position in the list of
    // vector names, and -1 marks a script test's measurement, which has no vector.
    auto m = std::make_unique<CMeasure>();
    m->status = status;
    m->measuredValue = value;
    m->vectorIndex = vectorIndex;
    m->nominal = 1.0;
    // With a nominal of 1.0 the relative part gives 0.1 on either side, and zeroing the absolute
    // part keeps the limits at exactly 0.9 and 1.1. The expected cells below depend on this.
    m->relativeHigh = m->relativeLow = 0.1;
    m->absoluteHigh = m->absoluteLow = 0.0;
    return m;
}

// The second name is empty on purpose: index 1 lies inside the list but names no vector, so a row
// must treat it like an index past the end.
const ReportVectorNames kResultsVectors{"v(out)", ""};

// One table line: first what goes into the test and the measurement, then what the finished row
// must show, from name to missing.
struct ResultsRowCase {
    const char* what;
    bool enabled;
    MeasureStatus status;
    double value;
    int samples;
    // Indexes kResultsVectors. 0 finds "v(out)", 1 finds the empty name, 5 is outside the list and
    // -1 makes the row take the test's name.
    int vectorIndex;
    const char* name;
    const char* measured;
    const char* verdict;
    const char* mean;
    // In the cases below 3 stands for a value within limits, 4 for one just above, 0 for one far
    // below, 7 for a row without a value and 8 for a disabled measurement.
    int icon;
    bool missing;
};

} // namespace

TEST(MeasurementResults, RowCellsIconAndVerdictFollowStatusLimitsAndSamples)
{
    const ResultsRowCase cases[] = {
        {"within", true, MeasureStatus::Measured, 1.05, 0, 0, "v(out)", "1.050", "Pass", "-", 3, false},
        {"on the high limit", true, MeasureStatus::Measured, 1.1, 0, 0, "v(out)", "1.100", "Pass", "-", 3, false},
        {"on the low limit", true, MeasureStatus::Measured, 0.9, 0, 0, "v(out)", "0.9000", "Pass", "-", 3, false},
        {"one width above", true, MeasureStatus::Measured, 1.15, 0, 0, "v(out)", "1.150", "Fail", "-", 4, false},
        {"far below", true, MeasureStatus::Measured, -5.0, 0, 0, "v(out)", "-5.000", "Fail", "-", 0, false},
        {"sampled", true, MeasureStatus::Measured, 1.0, 3, 0, "v(out)", "1.000", "Pass", "2.000", 3, false},
        {"never simulated", true, MeasureStatus::NotMeasured, 1.0, 0, 0, "v(out)", "-", "-", "-", 7, false},
        {"test failed", true, MeasureStatus::TestFailed, 1.0, 0, 0, "v(out)", "Test Failed", "-", "-", 7, false},
        {"inactive", false, MeasureStatus::Measured, 1.0, 3, 0, "v(out)", "Disabled", "-", "-", 8, false},
        {"script measurement", true, MeasureStatus::Measured, 1.0, 0, -1, "Rise", "1.000", "Pass", "-", 3, false},
        {"vector gone", true, MeasureStatus::Measured, 1.0, 0, 1, "???", "1.000", "Pass", "-", 3, true},
        {"index past the list", true, MeasureStatus::Measured, 1.0, 0, 5, "???", "1.000", "Pass", "-", 3, true},
    };
    CTest test;
    // The script case, with vectorIndex -1, must show this name in its first cell.
    test.userName = "Rise";
    for (const ResultsRowCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = ResultsMeasure(c.status, c.value, c.vectorIndex);
        m->enabled = c.enabled;
        m->sampleCount = c.samples;
        // Mean and deviation are set in every case, even with no samples. The "-" expected in the
        // mean cell therefore has to come from the sample count and not from an unset mean.
        m->mean = 2.0;
        m->standardDeviation = 0.5;
        // The first 4 is the row index, which must come back unchanged in rowIndex. The last 4 is
        // the number of significant digits, so 0.9 reads "0.9000" and 1.1 reads "1.100".
        const ResultsRow row = MakeResultsRow(test, *m, 4, kResultsVectors, 4);
        EXPECT_EQ(row.cells[0], c.name);
        EXPECT_EQ(row.cells[1], c.measured);
        EXPECT_EQ(row.cells[2], c.verdict);
        EXPECT_EQ(row.cells[6], c.mean);
        EXPECT_EQ(row.icon, c.icon);
        EXPECT_EQ(row.vectorMissing, c.missing);
        EXPECT_EQ(row.rowIndex, 4);
        // Low limit, nominal and high limit appear whenever the measurement is enabled, also when
        // it was not simulated or its test failed. Cell 7 is three times the deviation: 3 * 0.5 =
        // 1.500.
        if (c.enabled) {
            EXPECT_EQ(row.cells[3], "0.9000");
            EXPECT_EQ(row.cells[4], "1.000");
            EXPECT_EQ(row.cells[5], "1.100");
            EXPECT_EQ(row.cells[7], "1.500") << "three sigma is shown even without samples";
        } else {
            // Starts at 2 because a disabled row still shows its name in cell 0 and "Disabled" in
            // cell 1. The remaining cells are blanked, although the measurement holds a value and
            // samples.
            for (int column = 2; column < kResultsColumnCount; ++column)
                EXPECT_EQ(row.cells[static_cast<std::size_t>(column)], "-") << column;
        }
    }
}

TEST(MeasurementResults, PrecisionWidensEveryNumberOfARow)
{
    CTest test;
    auto m = ResultsMeasure(MeasureStatus::Measured, 1.23456789);
    // Without samples the mean cell would read "-" whatever the precision, and column 6 could not
    // be compared.
    m->sampleCount = 2;
    m->mean = 1.23456789;
    const ResultsRow narrow = MakeResultsRow(test, *m, 0, kResultsVectors, 3);
    const ResultsRow wide = MakeResultsRow(test, *m, 0, kResultsVectors, 9);
    // Column 1 is the measured value and column 6 the mean. Both hold 1.23456789, which gives
    // "1.23" with three significant digits and "1.23456789" with nine.
    for (int column : {1, 6}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(narrow.cells[static_cast<std::size_t>(column)], "1.23");
        EXPECT_EQ(wide.cells[static_cast<std::size_t>(column)], "1.23456789");
    }
}

TEST(MeasurementResults, TheRowShowsTheFaultFreeResult)
{
    // Each case lists the results stored per failure, then the status and value that the
    // measurement must show once the fault-free one has been selected.
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::int32_t>> results; // failure, flags; value 10 + position
        MeasureStatus status;
        double value;
    };
    // The expected value tells which result was picked: 11.0 is the one at position 1, behind a
    // fault, and 10.0 the one at position 0. The flags of the fault-free result decide the status,
    // and its value is taken over even when it failed or was not simulated.
    const Case cases[] = {
        {"no results: the measured value stays", {}, MeasureStatus::Measured, 1.0},
        {"the fault-free result among faults",
         {{MakeFailureId(1, 2, true), 0}, {kNoFault, 0}},
         MeasureStatus::Measured,
         11.0},
        {"a fault-free result that failed", {{kNoFault, kFailedSimulation}}, MeasureStatus::TestFailed, 10.0},
        {"a fault-free result not simulated", {{kNoFault, kNotSimulated}}, MeasureStatus::NotMeasured, 10.0},
        {"only faults: the first one, not measured",
         {{MakeFailureId(3, 1, false), 0}, {MakeFailureId(4, 1, true), 0}},
         MeasureStatus::NotMeasured,
         10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = ResultsMeasure(MeasureStatus::Measured, 1.0);
        for (std::size_t i = 0; i < c.results.size(); ++i)
            m->SetFailureResult(c.results[i].first, 10.0 + static_cast<double>(i), c.results[i].second);
        // Overwrites status and measuredValue in the measurement itself, so the row made from it
        // afterwards needs no knowledge of failures.
        SelectFaultFreeResult(*m);
        EXPECT_EQ(m->status, c.status);
        EXPECT_DOUBLE_EQ(m->measuredValue, c.value);
        double value = 0;
        // With no results beforehand, looking up the fault-free one must return at least 0
        // afterwards. The other cases also accept -1, since the faults-only case is given no
        // kNoFault result.
        EXPECT_GE(m->FindFailureResult(kNoFault, value), c.results.empty() ? 0 : -1);
    }
}

TEST(MeasurementResults, SortingByStatusThenBandAndByVerdictClass)
{
    CTest test;
    std::vector<std::unique_ptr<CMeasure>> measures;
    // A band counts steps away from the limits. 0 is inside, negative is below and positive is
    // above, so 0.85 lies in band -1 and 1.5 in band 3.
    measures.push_back(ResultsMeasure(MeasureStatus::Measured, 1.0));    // 0: band 0, Pass
    measures.push_back(ResultsMeasure(MeasureStatus::NotMeasured, 1.0)); // 1: "-"
    measures.push_back(ResultsMeasure(MeasureStatus::Measured, 0.85));   // 2: band -1, Fail
    measures.push_back(ResultsMeasure(MeasureStatus::TestFailed, 1.0));  // 3: "-"
    measures.push_back(ResultsMeasure(MeasureStatus::Measured, 1.5));    // 4: band 3, Fail
    std::vector<ResultsRow> rows;
    for (std::size_t i = 0; i < measures.size(); ++i)
        rows.push_back(MakeResultsRow(test, *measures[i], static_cast<int>(i), kResultsVectors, 4));
    // Lists the original positions in the current order of the rows. rowIndex stays with its row
    // while sorting, which makes the new order readable.
    auto order = [&rows] {
        std::vector<int> indices;
        for (const ResultsRow& row : rows)
            indices.push_back(row.rowIndex);
        return indices;
    };
    // Rows without a value come first, 1 (not measured) before 3 (failed). The measured ones
    // follow by rising band: row 2 at -1, row 0 at 0, row 4 at 3.
    ASSERT_TRUE(SortResultsRows(rows, 1));
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 2, 0, 4})) << "not measured, failed, then by band";
    ASSERT_TRUE(SortResultsRows(rows, 2));
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 2, 4, 0})) << "'-', then Fail, then Pass";
    // All five rows are named "v(out)", so the names cannot decide anything here. The order 0 to 4
    // comes back from the row index, although the previous sort had left row 0 last.
    ASSERT_TRUE(SortResultsRows(rows, 0));
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(SortResultsRows(rows, 3)) << "Min is not sorted";
}

TEST(MeasurementResults, TitleNamesTheRunAndItsFault)
{
    SimRun run;
    run.analysis = static_cast<std::int32_t>(AnalysisKind::TRAN);
    CTest test;
    test.resultsTime = 0;
    // Without a fault part name the title has neither a fault nor a run time. The counts are not
    // part of it either: it ends after "= " and the list appends them.
    EXPECT_EQ(ResultsListTitle("Main", "Setup1", run, test), "Main : Setup1 : TRAN ---- fail/total = ");
    run.faultPartName = "R1";
    run.failureModeName = "open";
    const std::string title = ResultsListTitle("Main", "Setup1", run, test);
    // The run time stands between the prefix and the ending, so the two ends are checked
    // separately and the time is left open. rfind with position 0 matches at the very start only.
    EXPECT_EQ(title.rfind("Main : Setup1 : TRAN---- R1::open ----   ", 0), 0u) << title;
    // The ending is 19 characters long, counting the leading and the trailing space.
    EXPECT_EQ(title.substr(title.size() - 19), " ---- fail/total = ");
    EXPECT_EQ(ResultsMeterHeader("Rise"), "       Meter       Rise");
}

namespace {

// A drawing whose configuration 0 has the test configuration at position
// 1 (position 0 names no configuration) with a TRAN test of three
// measurements, one failing, and a vector list naming "v(out)", "v(in)".
struct ResultsDocFixture {
    browsertest::Drawing d;
    // Borrowed from the document, which owns the test through the run. It stays valid until that
    // test is erased, because moving the unique_ptr does not move the object.
    CTest* test = nullptr;
    ResultsDocFixture()
    {
        auto list = std::make_unique<VectorList>();
        // Matches the configNumber of the configuration below, which is how its vector indexes
        // find their names in this list.
        list->configNumber = 0;
        for (const char* name : {"v(out)", "v(in)"}) {
            list->references.push_back(std::make_unique<ScriptVec>());
            list->references.back()->name = name;
        }
        d.doc->vectorLists.push_back(std::move(list));
        auto unused = std::make_unique<Simulation>();
        // This entry pushes the real configuration to position 1 while its configNumber is 0, so
        // code that confuses position with number fails the tests.
        unused->configNumber = -1;
        d.doc->simulations.push_back(std::move(unused));
        auto configuration = std::make_unique<Simulation>();
        configuration->configNumber = 0;
        configuration->setupName = "Setup1";
        auto owned = std::make_unique<CTest>();
        owned->userName = "Rise";
        owned->measurements.push_back(ResultsMeasure(MeasureStatus::Measured, 1.0, 0));
        // 2.0 is above the high limit of 1.1, which makes this the one failing row. Its vector
        // index of 1 names it "v(in)".
        owned->measurements.push_back(ResultsMeasure(MeasureStatus::Measured, 2.0, 1));
        owned->measurements.push_back(ResultsMeasure(MeasureStatus::Measured, 1.05, 0));
        // Has to be read before the move further down, which leaves the unique_ptr empty.
        test = owned.get();
        // The new configuration has no runs yet, so GetRun creates the TRAN run here.
        SimRun* run = configuration->GetRun(static_cast<int>(AnalysisKind::TRAN));
        run->faultPartName = "No Faults";
        run->tests.push_back(std::move(owned));
        d.doc->simulations.push_back(std::move(configuration));
    }
};

} // namespace

TEST(MeasurementResults, FillingFollowsTheTreeSelection)
{
    ResultsDocFixture f;
    MeasurementResults list(4);
    using Outcome = MeasurementResults::FillOutcome;
    struct Case {
        const char* what;
        ResultsSelection selection;
        Outcome outcome;
        std::size_t rows;
    };
    // A selection gives the position of the simulation, the analysis, the test and the
    // measurement, with -1 for nothing chosen at that level. The cases share one list and run in
    // order: SameTest can only come up because the case before it filled the list with that test.
    const Case cases[] = {
        {"a set-up", {1, AnalysisKind::All, -1, -1}, Outcome::Emptied, 0},
        {"an analysis", {1, AnalysisKind::TRAN, -1, -1}, Outcome::Emptied, 0},
        {"an entry without configuration", {0, AnalysisKind::TRAN, 0, -1}, Outcome::Emptied, 0},
        {"an analysis without run", {1, AnalysisKind::AC, 0, -1}, Outcome::Emptied, 0},
        {"the test", {1, AnalysisKind::TRAN, 0, -1}, Outcome::Filled, 3},
        {"a measurement of the test shown", {1, AnalysisKind::TRAN, 0, 2}, Outcome::SameTest, 3},
        {"past the list", {2, AnalysisKind::TRAN, 0, -1}, Outcome::Emptied, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(list.Fill(*f.d.doc, c.selection, true).outcome, c.outcome);
        EXPECT_EQ(list.rows().size(), c.rows);
    }
    // The AC selection above found no run and must not have created one, unlike GetRun, which the
    // fixture uses for that very purpose.
    EXPECT_EQ(f.d.doc->simulations.back()->runs.size(), 1u) << "looking adds no run";

    // The last number is the position of the measurement, which becomes the selected row as long
    // as nothing has been sorted.
    const auto filled = list.Fill(*f.d.doc, {1, AnalysisKind::TRAN, 0, 1}, false);
    EXPECT_FALSE(filled.vectorsMissing);
    EXPECT_EQ(list.selectedRow(), 1);
    EXPECT_EQ(list.failCount(), 1);
    // One of the three rows fails, hence 1/3. The time text comes from ReportRunTime, so the test
    // does not depend on how a time is written.
    EXPECT_EQ(list.title(),
              "Default : Setup1 : TRAN---- No Faults ----   " + ReportRunTime(0) + " ---- fail/total = 1/3");
    EXPECT_EQ(list.rows()[1].cells[0], "v(in)");

    // The list names two vectors, so 7 points at none. One such row is enough to set
    // vectorsMissing for the whole fill.
    f.test->measurements[0]->vectorIndex = 7;
    EXPECT_TRUE(list.Fill(*f.d.doc, {1, AnalysisKind::TRAN, 0, -1}, false).vectorsMissing);

    // A test that exists but has no measurements is told apart from a selection that leads to no
    // test, which gives Emptied.
    f.test->measurements.clear();
    EXPECT_EQ(list.Fill(*f.d.doc, {1, AnalysisKind::TRAN, 0, -1}, false).outcome, Outcome::NoMeasurements);
}

TEST(MeasurementResults, SortingKeepsTheSelectedMeasurementAndIsDoneOncePerColumn)
{
    ResultsDocFixture f;
    MeasurementResults list(4);
    list.Fill(*f.d.doc, {1, AnalysisKind::TRAN, 0, 1}, false);
    ASSERT_EQ(list.selectedRow(), 1);
    // Sorting by verdict brings Fail before Pass, so the measurement with 2.0 moves from row 1 to
    // row 0. The selection follows the measurement and not the row number.
    EXPECT_TRUE(list.SortBy(2));
    EXPECT_EQ(list.selectedRow(), 0) << "the failing row comes first and stays selected";
    // MeasureAt takes a row as displayed, after sorting, and returns the document's own
    // measurement.
    EXPECT_EQ(list.MeasureAt(0), f.test->measurements[1].get());
    EXPECT_FALSE(list.SortBy(2)) << "a second click on the same header";
    // Column 3 cannot be sorted. The refusal must also leave the chosen column alone, because the
    // refill below still expects the order by verdict.
    EXPECT_FALSE(list.SortBy(3));
    // A refill keeps the chosen order.
    list.Fill(*f.d.doc, {1, AnalysisKind::TRAN, 0, -1}, false);
    EXPECT_EQ(list.MeasureAt(0), f.test->measurements[1].get());
    // Three rows have the indexes 0 to 2; a row past the end gives null.
    EXPECT_EQ(list.MeasureAt(3), nullptr);
}

TEST(MeasurementResults, AMeasurementDeletedSinceTheFillIsNeverReadThroughTheList)
{
    ResultsDocFixture f;
    MeasurementResults list(4);
    list.Fill(*f.d.doc, {1, AnalysisKind::TRAN, 0, -1}, true);
    ASSERT_NE(list.MeasureAt(1), nullptr);
    // Erasing destroys the measurement and moves the third one to position 1. Row 1 must then give
    // null, and neither the destroyed object nor the one that moved into its place.
    f.test->measurements.erase(f.test->measurements.begin() + 1);
    EXPECT_EQ(list.MeasureAt(1), nullptr);
    EXPECT_EQ(list.Fill(*f.d.doc, {1, AnalysisKind::TRAN, 0, 1}, true).outcome, MeasurementResults::FillOutcome::Filled)
        << "the same test with other measurements is filled anew";
    EXPECT_EQ(list.rows().size(), 2u);
    EXPECT_EQ(list.selectedRow(), 1);
}

TEST(MeasurementResults, ANewPrecisionFormatsTheSameTestAnew)
{
    ResultsDocFixture f;
    // Chosen so that the digits show up only at high precision: "1.000" with four significant
    // digits, "1.00012300" with nine.
    f.test->measurements[0]->measuredValue = 1.000123;
    MeasurementResults list(4);
    list.Fill(*f.d.doc, {1, AnalysisKind::TRAN, 0, -1}, true);
    EXPECT_EQ(list.rows()[0].cells[1], "1.000");
    // False means that nothing changed, so the caller needs no refill.
    EXPECT_FALSE(list.SetPrecision(4));
    EXPECT_TRUE(list.SetPrecision(12)) << "taken as 9";
    EXPECT_EQ(list.precision(), 9);
    // The same test with the same measurements would otherwise answer SameTest. The new precision
    // has to force a fill, since the cells hold finished text.
    EXPECT_EQ(list.Fill(*f.d.doc, {1, AnalysisKind::TRAN, 0, -1}, true).outcome,
              MeasurementResults::FillOutcome::Filled);
    EXPECT_EQ(list.rows()[0].cells[1], "1.00012300");
}

TEST(MeasurementResults, LimitsOwnerAndReportOfChosenTests)
{
    ResultsDocFixture f;
    const auto chosen = FindResultsTest(*f.d.doc, {1, AnalysisKind::TRAN, 0, -1});
    // The optional is dereferenced below, so the test must stop here when nothing was found.
    ASSERT_TRUE(chosen);
    const LimitsOwner owner = ResultsLimitsOwner(*f.d.doc, *chosen);
    // This line identifies whose limits a saved text holds. RestoreLimitsText receives it beside
    // the text in the last test.
    EXPECT_EQ(LimitsFirstLine(owner), "drawing.drw : Default + Setup1 : Rise : 0");

    EXPECT_EQ(BuildResultsReport(*f.d.doc, {}, 4), "");
    // An empty list of rows stands for every measurement of the test, which gives one failure out
    // of three.
    const std::string whole = BuildResultsReport(*f.d.doc, {{1, AnalysisKind::TRAN, 0, {}}}, 4);
    EXPECT_NE(whole.find(" ---- fail/total = 1/3\r\n"), std::string::npos) << whole;
    // Rows 2 and 1 are asked for in that order, so the passing 1.05 must come before the failing
    // 2.0, and the total counts these two rows only. The other two choices lead to no test.
    const std::string shown = BuildResultsReport(
        *f.d.doc, {{1, AnalysisKind::TRAN, 0, {2, 1}}, {0, AnalysisKind::TRAN, 0, {}}, {1, AnalysisKind::AC, 0, {}}},
        4);
    EXPECT_NE(shown.find(" ---- fail/total = 1/2\r\n"), std::string::npos) << "only the rows the tree shows";
    EXPECT_LT(shown.find("|-|-|x|-|-| v(out)"), shown.find("|-|-|-|x|x| v(in)")) << "in tree order";
    EXPECT_EQ(ReportSavedQuestion("/d/x.RPT"), "Data saved in file /d/x.RPT\r\nDo you wish to view the file?");
}

TEST(MeasurementResults, LimitsOfTwoMeasurementsOfOneVectorComeBackToEach)
{
    CTest test;
    test.userName = "Rise";
    // Measurements 0 and 2 both use vector 0, and only the middle one uses vector 1. Their
    // nominals differ, so a mix-up between the two "v(out)" entries becomes visible.
    for (double nominal : {1.0, 2.0, 3.0}) {
        test.measurements.push_back(ResultsMeasure(MeasureStatus::Measured, 1.0, nominal == 2.0 ? 1 : 0));
        test.measurements.back()->nominal = nominal;
    }
    const ReportVectorNames names{"v(out)", "v(in)"};
    const LimitsOwner owner{"/d/rc.drw", "Default", "Setup1", "Rise", 0};
    const std::string saved = BuildLimitsText(owner, test, names);
    // Overwrites the nominals after saving, so the values checked at the end can only have come
    // from the text.
    for (auto& measure : test.measurements)
        measure->nominal = 9.0;
    // The first "v(out)" line belongs to measurement 0 and the second to measurement 2. Matching
    // by name alone would give both of them the same nominal.
    const RestoreLimitsResult result = RestoreLimitsText(saved, LimitsFirstLine(owner), test, names, nullptr);
    EXPECT_EQ(result.outcome, RestoreLimitsResult::Outcome::Restored);
    EXPECT_EQ(RestoreLimitsMessage(result), "");
    EXPECT_EQ(test.measurements[0]->nominal, 1.0);
    EXPECT_EQ(test.measurements[1]->nominal, 2.0);
    EXPECT_EQ(test.measurements[2]->nominal, 3.0) << "the second v(out) line is the second v(out) measurement's";
}

KORVALEN_TEST_APPLICATION(QApplication);
