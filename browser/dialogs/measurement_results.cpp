/*
 * Turns one test of the document into the rows, title and fail count of a results list.
 * FindResultsTest resolves a selection to a run and test, and Fill hands the test's measurements
 * to MakeResultsRow, which loads the fault-free result before deriving icon, band, verdict and
 * texts from it. Rows keep raw measurement pointers paired with life tokens, so a deleted
 * measurement can be detected before its pointer is followed. Sort column, precision and current
 * test outlive a fill and shape the next one. The report resolves its tests through the same
 * FindResultsTest, but leaves the formatting to AppendReport.
 */
#include "browser/dialogs/measurement_results.h"

#include "browser/dialogs/alarm_summary.h"
#include "browser/netlist/spice_doc.h"

#include <algorithm>
#include <iterator>

namespace browser {

// Indexed by ResultsColumn, so the order must follow that enumeration. The first title is blank
// because that header depends on the test and comes from ResultsMeterHeader.
const char* const kResultsColumnTitles[kResultsColumnCount] = {"",        "Measured", "Pass/fail", "Min",
                                                               "Nominal", "Max",      "Mean",      "3 sigma"};

namespace {

// A failed simulation outranks a missing one: with both bits set the result is TestFailed. Other
// bits are ignored, so flags of 0 mean Measured.
MeasureStatus StatusOfFlags(std::int32_t flags)
{
    if ((flags & kFailedSimulation) != 0)
        return MeasureStatus::TestFailed;
    if ((flags & kNotSimulated) != 0)
        return MeasureStatus::NotMeasured;
    return MeasureStatus::Measured;
}

// Script measurements name no vector and are exempt before the range check. For the others a
// negative index, an index past the list and an empty name all count as missing; with 3 names,
// indices 0 to 2 are in range.
bool VectorMissing(const CMeasure& measure, const ReportVectorNames& names)
{
    if (measure.vectorIndex == kScriptMeasureVector)
        return false;
    return measure.vectorIndex < 0 || measure.vectorIndex >= static_cast<int>(names.size()) ||
           names[static_cast<std::size_t>(measure.vectorIndex)].empty();
}

// Limits are judged only for an enabled measurement that has a value. The status must already be
// that of the fault-free result, which is why MakeResultsRow selects that result first.
ResultsVerdict VerdictOf(const CMeasure& measure)
{
    if (!measure.enabled || measure.status != MeasureStatus::Measured)
        return ResultsVerdict::NotJudged;
    return measure.Passes() ? ResultsVerdict::Pass : ResultsVerdict::Fail;
}

const char* VerdictText(ResultsVerdict verdict)
{
    switch (verdict) {
    case ResultsVerdict::Pass: return "Pass";
    case ResultsVerdict::Fail: return "Fail";
    default: return "-";
    }
}

// Disabled wins over not measured. Otherwise the band from Classify is limited to -3..3 and
// shifted to an icon index of 0..6: band -1 gives 2, band 0 gives 3, and a band of 5 is held at 6.
int IconOf(const CMeasure& measure)
{
    if (!measure.enabled)
        return static_cast<int>(VerdictIcon::Inactive);
    if (measure.status != MeasureStatus::Measured)
        return static_cast<int>(VerdictIcon::NotMeasured);
    return std::clamp(measure.Classify(), -3, 3) + 3;
}

std::string MeasuredText(const CMeasure& measure, int precision)
{
    switch (measure.status) {
    case MeasureStatus::Measured: return ReportNumber(measure.measuredValue, precision);
    case MeasureStatus::TestFailed: return "Test Failed";
    default: return "-";
    }
}

// Expects row.verdict to be set already, and leaves cell 0, the name, to the caller. Limits and
// nominal are shown even without a measured value, since they do not depend on a simulation.
void FillCells(ResultsRow& row, const CMeasure& measure, int precision)
{
    auto cell = [&row](ResultsColumn column) -> std::string& { return row.cells[static_cast<std::size_t>(column)]; };
    // A disabled measurement shows no numbers at all: the cells after the name become dashes, then
    // "Disabled" replaces the one under Measured.
    if (!measure.enabled) {
        for (int column = 1; column < kResultsColumnCount; ++column)
            row.cells[static_cast<std::size_t>(column)] = "-";
        cell(ResultsColumn::Measured) = "Disabled";
        return;
    }
    cell(ResultsColumn::Measured) = MeasuredText(measure, precision);
    cell(ResultsColumn::PassFail) = VerdictText(row.verdict);
    cell(ResultsColumn::Min) = ReportNumber(measure.LowLimit(), precision);
    cell(ResultsColumn::Nominal) = ReportNumber(measure.nominal, precision);
    cell(ResultsColumn::Max) = ReportNumber(measure.HighLimit(), precision);
    // Without samples there is no mean to show, so a dash stands in for a number that would look
    // like a result.
    cell(ResultsColumn::Mean) = measure.sampleCount < 1 ? "-" : ReportNumber(measure.mean, precision);
    cell(ResultsColumn::ThreeSigma) = ReportNumber(3.0 * measure.standardDeviation, precision);
}

// Strict ordering for the sort. The final comparison by rowIndex settles ties and also serves
// column 0, so the outcome does not depend on how the rows were sorted before.
bool RowBefore(const ResultsRow& a, const ResultsRow& b, int column)
{
    if (column == static_cast<int>(ResultsColumn::Measured)) {
        if (a.status != b.status)
            return static_cast<int>(a.status) > static_cast<int>(b.status);
        // Bands are compared only between rows of equal status, lower first: bands 2, -3 and 0
        // come out as -3, 0, 2.
        if (a.band != b.band)
            return a.band < b.band;
    } else if (column == static_cast<int>(ResultsColumn::PassFail) && a.verdict != b.verdict) {
        return static_cast<int>(a.verdict) < static_cast<int>(b.verdict);
    }
    return a.rowIndex < b.rowIndex;
}

} // namespace

std::string ResultsMeterHeader(const std::string& testUserName)
{
    return "       Meter       " + testUserName;
}

// Changes the measurement itself, not a copy: measuredValue and status are overwritten with what
// the row will show.
void SelectFaultFreeResult(CMeasure& measure)
{
    // The status is stored as the flags of the new result and read back through StatusOfFlags
    // below, so the MeasureStatus values and the flag bits have to stay compatible.
    if (measure.failureResults.empty())
        measure.SetFailureResult(kNoFault, measure.measuredValue, static_cast<std::int32_t>(measure.status));
    std::int32_t failure = kNoFault;
    std::int32_t flags = 0;
    double value = 0.0;
    // GetFailureResultAt returns false past the last result, which ends the walk. SameFailure
    // decides the match, so the fault-free result may stand at any position.
    for (int position = 0; measure.GetFailureResultAt(position, failure, value, flags); ++position) {
        if (SameFailure(failure, kNoFault)) {
            measure.measuredValue = value;
            measure.status = StatusOfFlags(flags);
            return;
        }
    }
    if (measure.GetFailureResultAt(0, failure, value, flags))
        measure.measuredValue = value;
    measure.status = MeasureStatus::NotMeasured;
}

ResultsRow MakeResultsRow(const CTest& test, CMeasure& measure, int rowIndex, const ReportVectorNames& names,
                          int precision)
{
    // Must come first: icon, status, band, verdict and cells below all read the value and status
    // it loads.
    SelectFaultFreeResult(measure);
    ResultsRow row;
    row.measure = &measure;
    row.life = measure.Watch();
    row.rowIndex = rowIndex;
    row.icon = IconOf(measure);
    row.status = measure.status;
    // Rows without a value share band 0, so they tie on it and stay in measurement order when
    // sorted by the Measured column.
    row.band = measure.status == MeasureStatus::Measured ? measure.Classify() : 0;
    row.verdict = VerdictOf(measure);
    row.vectorMissing = VectorMissing(measure, names);
    row.cells[0] = ReportMeasureName(test, measure, names);
    FillCells(row, measure, precision);
    return row;
}

// Fault details and run time appear only for a run with a fault part. For part R1 with failure
// mode Open the middle reads "---- R1::Open ----   " and the time; without a mode the "::" goes
// too. Fill appends the counts after the closing "= ".
std::string ResultsListTitle(const std::string& configurationName, const std::string& setupName, const SimRun& run,
                             const CTest& test)
{
    std::string title = configurationName + " : " + setupName + " : " + AnalysisKeyword(run.analysis);
    if (!run.faultPartName.empty()) {
        title += "---- " + run.faultPartName;
        if (!run.failureModeName.empty())
            title += "::" + run.failureModeName;
        title += " ----   " + ReportRunTime(test.resultsTime);
    }
    return title + " ---- fail/total = ";
}

bool SortResultsRows(std::vector<ResultsRow>& rows, int column)
{
    if (column < 0 || column > static_cast<int>(ResultsColumn::PassFail))
        return false;
    std::stable_sort(rows.begin(), rows.end(),
                     [column](const ResultsRow& a, const ResultsRow& b) { return RowBefore(a, b, column); });
    return true;
}

// Positions come from a tree that may lag behind the document, so each is checked against the
// current lists before use. An analysis of All names no single test and yields nothing.
std::optional<ResultsTest> FindResultsTest(SpiceDoc& doc, const ResultsSelection& selection)
{
    if (selection.analysis == AnalysisKind::All || selection.test < 0 || selection.simulation < 0 ||
        selection.simulation >= static_cast<int>(doc.simulations.size()))
        return std::nullopt;
    Simulation* configuration = std::next(doc.simulations.begin(), selection.simulation)->get();
    if (configuration == nullptr || configuration->configNumber == -1)
        return std::nullopt;
    const int config = configuration->configNumber;
    // Happens before the run and test are looked up, so the document's selected configuration can
    // change even when the result is empty. Names and vectors are read afterwards, from the
    // configuration now selected.
    if (doc.drawing.GetDirty() || config != doc.selectedConfig)
        doc.SelectConfig(config);
    SimRun* run = configuration->FindRun(selection.analysis);
    if (run == nullptr || selection.test >= static_cast<int>(run->tests.size()) ||
        run->tests[static_cast<std::size_t>(selection.test)] == nullptr)
        return std::nullopt;
    ResultsTest chosen;
    chosen.configuration = configuration;
    chosen.run = run;
    chosen.test = run->tests[static_cast<std::size_t>(selection.test)].get();
    chosen.testPosition = selection.test;
    chosen.configurationName = doc.drawing.GetconfigName(config);
    chosen.vectorNames = ConfigurationVectorNames(doc, config);
    return chosen;
}

MeasurementResults::MeasurementResults(int precision)
    : precision_(std::clamp(precision, kResultsPrecisionMin, kResultsPrecisionMax))
{
}

void MeasurementResults::Clear()
{
    rows_.clear();
    selectedRow_ = -1;
    failCount_ = 0;
}

MeasurementResults::FillResult MeasurementResults::Fill(SpiceDoc& doc, const ResultsSelection& selection,
                                                        bool keepIfSameTest)
{
    FillResult result;
    failCount_ = 0;
    const std::optional<ResultsTest> chosen = FindResultsTest(doc, selection);
    if (!chosen) {
        Clear();
        return result;
    }
    CTest& test = *chosen->test;
    if (test.measurements.empty()) {
        result.outcome = FillOutcome::NoMeasurements;
        return result;
    }
    // The selection is held as a pointer rather than a position, because sorting moves rows away
    // from their measurement's position in the test.
    const CMeasure* selected =
        selection.measurement >= 0 && selection.measurement < static_cast<int>(test.measurements.size())
            ? test.measurements[static_cast<std::size_t>(selection.measurement)].get()
            : nullptr;
    auto rowOf = [this](const CMeasure* measure) {
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (measure != nullptr && rows_[row].measure == measure)
                return static_cast<int>(row);
        return -1;
    };
    // An equal address alone does not prove the same test, as a new one may reuse the memory of a
    // deleted one. RowsShow therefore also checks that the rows' measurements live and still stand
    // where they stood. Empty rows, as after Clear, force a rebuild.
    if (keepIfSameTest && currentTest_ == &test && !rows_.empty() && RowsShow(test)) {
        selectedRow_ = rowOf(selected);
        result.outcome = FillOutcome::SameTest;
        return result;
    }

    currentTest_ = &test;
    rows_.clear();
    meterHeader_ = ResultsMeterHeader(test.userName);
    title_ = ResultsListTitle(chosen->configurationName, chosen->configuration->setupName, *chosen->run, test);
    for (std::size_t i = 0; i < test.measurements.size(); ++i) {
        CMeasure* measure = test.measurements[i].get();
        if (measure == nullptr)
            continue;
        // The row keeps i, the position in the test, so skipped null entries leave gaps: with
        // entry 1 null, the rows carry 0 and 2.
        rows_.push_back(MakeResultsRow(test, *measure, static_cast<int>(i), chosen->vectorNames, precision_));
        // Counts whatever did not pass, including disabled and unmeasured rows. One Pass, one Fail
        // and one disabled row give "2/3" in the title.
        if (rows_.back().verdict != ResultsVerdict::Pass)
            ++failCount_;
        result.vectorsMissing = result.vectorsMissing || rows_.back().vectorMissing;
    }
    // The rows were just built in measurement order, which is what column 0 means, so only another
    // remembered column needs a sort.
    if (sortColumn_ != 0)
        SortResultsRows(rows_, sortColumn_);
    selectedRow_ = rowOf(selected);
    if (!rows_.empty())
        title_ += std::to_string(failCount_) + "/" + std::to_string(rows_.size());
    result.outcome = FillOutcome::Filled;
    return result;
}

bool MeasurementResults::SortBy(int column)
{
    if (column == sortColumn_ || column < 0 || column > static_cast<int>(ResultsColumn::PassFail))
        return false;
    // Remembers the selected measurement by address across the sort, then finds its new row below.
    // The pointer is only compared, so it need not be alive.
    const CMeasure* selected = selectedRow_ >= 0 ? rows_[static_cast<std::size_t>(selectedRow_)].measure : nullptr;
    SortResultsRows(rows_, column);
    sortColumn_ = column;
    selectedRow_ = -1;
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (selected != nullptr && rows_[row].measure == selected)
            selectedRow_ = static_cast<int>(row);
    return true;
}

// The life token is checked before the pointer is handed out. Callers should ask again rather than
// keep the result, since it says nothing about later deletions.
CMeasure* MeasurementResults::MeasureAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[static_cast<std::size_t>(row)].life.expired())
        return nullptr;
    return rows_[static_cast<std::size_t>(row)].measure;
}

// Compares through rowIndex rather than list order, so it works on sorted rows too. A deleted,
// moved or replaced measurement makes it false.
bool MeasurementResults::RowsShow(const CTest& test) const
{
    for (const ResultsRow& row : rows_) {
        const auto position = static_cast<std::size_t>(row.rowIndex);
        if (row.life.expired() || position >= test.measurements.size() ||
            test.measurements[position].get() != row.measure)
            return false;
    }
    return true;
}

bool MeasurementResults::SetPrecision(int precision)
{
    precision = std::clamp(precision, kResultsPrecisionMin, kResultsPrecisionMax);
    if (precision == precision_)
        return false;
    precision_ = precision;
    currentTest_ = nullptr; // the next fill formats every row anew
    return true;
}

// Copies the stored texts without formatting them again, so the picture shows the numbers as the
// last fill wrote them.
ResultsPicture MeasurementResults::Picture(const ResultsPictureSpan& span,
                                           const std::array<int, kResultsPictureColumns>& pixels) const
{
    ResultsPicture picture;
    picture.title = title_;
    picture.columnPixels = pixels;
    picture.headers[0] = meterHeader_;
    for (int column = 1; column < kResultsPictureColumns; ++column)
        picture.headers[static_cast<std::size_t>(column)] = kResultsColumnTitles[column];
    // The end is the nearest of the visible span, the row limit and the list's end. With the limit
    // of 50, first 10, count 80 and 100 rows give rows 10 to 59. A negative first still shifts the
    // end: first -2 and count 5 give rows 0 to 2.
    const int end =
        std::min({span.first + span.count, span.first + kResultsPictureMaxRows, static_cast<int>(rows_.size())});
    for (int row = std::max(span.first, 0); row < end; ++row) {
        const ResultsRow& source = rows_[static_cast<std::size_t>(row)];
        ResultsPictureRow drawn;
        drawn.icon = source.icon;
        // The picture is narrower than the list: it takes the leading cells, through Max, and
        // leaves out Mean and 3 sigma.
        std::copy_n(source.cells.begin(), kResultsPictureColumns, drawn.cells.begin());
        picture.rows.push_back(std::move(drawn));
    }
    return picture;
}

// A null configuration or test gives an empty name instead of being followed, so a partly filled
// ResultsTest is accepted.
LimitsOwner ResultsLimitsOwner(SpiceDoc& doc, const ResultsTest& chosen)
{
    LimitsOwner owner;
    owner.drawingPath = doc.drawing.GetProjPathName();
    owner.configurationName = chosen.configurationName;
    owner.setupName = chosen.configuration != nullptr ? chosen.configuration->setupName : std::string();
    owner.testUserName = chosen.test != nullptr ? chosen.test->userName : std::string();
    owner.testPosition = chosen.testPosition;
    return owner;
}

// Tests that no longer resolve are skipped silently. Resolving may switch the document's selected
// configuration, and nothing here switches it back.
std::string BuildResultsReport(SpiceDoc& doc, const std::vector<ReportTestRef>& tests, int precision)
{
    std::string text;
    for (const ReportTestRef& ref : tests) {
        const std::optional<ResultsTest> chosen = FindResultsTest(doc, {ref.simulation, ref.analysis, ref.test, -1});
        if (!chosen)
            continue;
        ReportTest entry;
        entry.test = chosen->test;
        entry.run = chosen->run;
        entry.configurationName = chosen->configurationName;
        entry.setupName = chosen->configuration->setupName;
        // Points into chosen, which lives until the end of this pass; the entry must be appended
        // before then and not kept.
        entry.vectorNames = &chosen->vectorNames;
        for (int position : ref.measurements)
            if (position >= 0 && position < static_cast<int>(chosen->test->measurements.size()))
                entry.shownMeasurements.push_back(chosen->test->measurements[static_cast<std::size_t>(position)].get());
        AppendReport(text, entry, precision);
    }
    return text;
}

std::string ReportSavedQuestion(const std::string& path)
{
    return "Data saved in file " + path + "\r\nDo you wish to view the file?";
}

} // namespace browser
