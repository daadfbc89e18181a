// The rules of the "Measurement Results" window: the list of the test chosen
// in its measurement tree (one row per measurement with its verdict, limits
// and Monte Carlo statistics), its title and sorting, the display precision,
// the limits files of the chosen test, the report of the tests the tree
// lists and the clipboard picture of the visible rows. Plain data over the
// document: the window is ui/measurement_results_dialog.h.
#pragma once

#include "browser/dialogs/results_picture.h"
#include "browser/netlist/measure_report.h"
#include "browser/netlist/test_records.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace browser {

class SpiceDoc;

inline constexpr const char* kTooManyResultsMessage = "Too many results dialogs are opened.";
inline constexpr const char* kNoTestMeasurementsMessage = "No test measurments available!";
inline constexpr const char* kVectorsGoneMessage =
    "Some vectors no longer exist\nThey have been replaced by ???\nin your measurement list";
inline constexpr const char* kResultsListTitleNone = "Function or Vector or Script name";
inline constexpr const char* kCopyFailedText = "Copy to clipboard";
inline constexpr const char* kCopyFailedCaption = "Copy to clipboard failed. ";
inline constexpr const char* kRestoreLimitsCaption = "Restore Limits";
inline constexpr const char* kRestoringLimitsCaption = "Restoring Limits";
inline constexpr const char* kSaveReportCaption = "Save Report";
inline constexpr const char* kLimitsFileFilter = "Text Files (*.txt)|*.txt||";

// The list's columns.
enum class ResultsColumn : int { Meter = 0, Measured, PassFail, Min, Nominal, Max, Mean, ThreeSigma };
inline constexpr int kResultsColumnCount = 8;
extern const char* const kResultsColumnTitles[kResultsColumnCount];
// The first column's header: "       Meter       " and the test's user name.
std::string ResultsMeterHeader(const std::string& testUserName);

// The display precision of the numbers (3 to 9 digits).
inline constexpr int kResultsPrecisionMin = 3;
inline constexpr int kResultsPrecisionMax = 9;

// A measurement tree's selection decoded: a configuration or set-up
// (analysis All), an analysis, a test or a measurement of it.
struct ResultsSelection {
    int simulation = -1; // position in the document's test configurations
    AnalysisKind analysis = AnalysisKind::All;
    int test = -1;
    int measurement = -1;
};

enum class ResultsVerdict : int { NotJudged = 0, Fail = 1, Pass = 2 }; // the order of the verdict sort

struct ResultsRow {
    CMeasure* measure = nullptr;
    platform::LifeToken::Watch life; // expires when the measurement is deleted
    int rowIndex = 0;                // the measurement's position in its test
    int icon = static_cast<int>(VerdictIcon::InBand);
    MeasureStatus status = MeasureStatus::NotMeasured;
    int band = 0;
    ResultsVerdict verdict = ResultsVerdict::NotJudged;
    bool vectorMissing = false;
    std::array<std::string, kResultsColumnCount> cells; // the name, then "Measured" .. "3 sigma"
};

// Loads a measurement's fault-free result (failure NoFault) into its measured
// value and status: a measurement without per-failure results first keeps
// its value and status as the NoFault result; without a NoFault result the
// first result is loaded and the measurement counts as not measured.
void SelectFaultFreeResult(CMeasure& measure);

// One row of a measurement (its fault-free result selected first).
ResultsRow MakeResultsRow(const CTest& test, CMeasure& measure, int rowIndex, const ReportVectorNames& names,
                          int precision);

// The list's title before the fail/total count.
std::string ResultsListTitle(const std::string& configurationName, const std::string& setupName, const SimRun& run,
                             const CTest& test);

// Sorts by a column: the row order (0), the status, larger first, then the
// band, lower first (1), or the verdict, not judged before Fail before Pass
// (2); ties keep the row order. Other columns are not sorted: false.
bool SortResultsRows(std::vector<ResultsRow>& rows, int column);

// The test a selection names, with what the list, the limits and the report
// need of it.
struct ResultsTest {
    Simulation* configuration = nullptr;
    SimRun* run = nullptr;
    CTest* test = nullptr;
    int testPosition = -1;
    std::string configurationName;
    ReportVectorNames vectorNames;
};
// Selects the configuration's drawing configuration (when the drawing is
// modified or another one is selected) and finds the run and the test;
// nothing when the selection names no test. No run is added.
std::optional<ResultsTest> FindResultsTest(SpiceDoc& doc, const ResultsSelection& selection);

// The list of one results window.
class MeasurementResults {
public:
    explicit MeasurementResults(int precision);

    enum class FillOutcome {
        Emptied,        // no test chosen: the list is empty
        NoMeasurements, // kNoTestMeasurementsMessage
        SameTest,       // the test shown already: only the selected row moved
        Filled,
    };
    struct FillResult {
        FillOutcome outcome = FillOutcome::Emptied;
        bool vectorsMissing = false; // a row shows "???"
    };
    // Refills the list from the tree's selection; with keepIfSameTest and
    // the test shown already, only the selected row follows the selection.
    FillResult Fill(SpiceDoc& doc, const ResultsSelection& selection, bool keepIfSameTest);
    void Clear();

    const std::vector<ResultsRow>& rows() const { return rows_; }
    // The title with the fail/total count when there are rows.
    const std::string& title() const { return title_; }
    const std::string& meterHeader() const { return meterHeader_; }
    int failCount() const { return failCount_; }
    // The row of the measurement selected in the tree, -1 none.
    int selectedRow() const { return selectedRow_; }
    const CTest* currentTest() const { return currentTest_; }
    int sortColumn() const { return sortColumn_; }

    // A header click: sorts when the column can be sorted and differs from
    // the last one; true when the rows changed order.
    bool SortBy(int column);
    // The measurement of a row; null outside the list and for a measurement
    // deleted since the fill.
    CMeasure* MeasureAt(int row) const;

    int precision() const { return precision_; }
    // Takes a precision; true when it changed (the rows are formatted anew
    // at the next fill).
    bool SetPrecision(int precision);

    // The picture of the rows from the first visible one (at most 50), with
    // the widths of the list's first six columns in pixels.
    ResultsPicture Picture(const ResultsPictureSpan& span, const std::array<int, kResultsPictureColumns>& pixels) const;

private:
    // Whether the rows are those of the test's live measurements.
    bool RowsShow(const CTest& test) const;

    std::vector<ResultsRow> rows_;
    std::string title_ = kResultsListTitleNone;
    std::string meterHeader_;
    const CTest* currentTest_ = nullptr;
    int selectedRow_ = -1;
    int failCount_ = 0;
    int sortColumn_ = 0;
    int precision_ = 4;
};

// ---- limits files ----

// What saving or restoring the chosen test's limits names it by.
LimitsOwner ResultsLimitsOwner(SpiceDoc& doc, const ResultsTest& chosen);

// ---- the report ----

// One test of the report in tree order: the position of its test
// configuration, its analysis and test, and the measurements the tree shows
// under it (empty: all of them).
struct ReportTestRef {
    int simulation = -1;
    AnalysisKind analysis = AnalysisKind::All;
    int test = -1;
    std::vector<int> measurements;
};
// The report text of the tests in tree order (each test configuration's
// drawing configuration selected as the list does); empty when none.
std::string BuildResultsReport(SpiceDoc& doc, const std::vector<ReportTestRef>& tests, int precision);
// "Data saved in file %s\r\nDo you wish to view the file?".
std::string ReportSavedQuestion(const std::string& path);

} // namespace browser
