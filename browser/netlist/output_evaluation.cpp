/*
 * Turns the lines of a simulator listing into measured or failed results on a Simulation's
 * measurements. The OutputEvaluator constructor plans everything first: the headings to expect,
 * the numbered test lines under them and the name of each value line. Line() then walks that plan
 * as a small state machine: a heading opens its run, a test line makes its test current, and the
 * lines after it are consumed as that test's values. Finish() must follow the last line, since it
 * fails what the current test still lacks. EvaluateOutput drives this from text in memory,
 * ReadOutputFile from the file beside the drawing.
 */
#include "browser/netlist/output_evaluation.h"

#include "common/spice_number.h"
#include "platform/listing_lines.h"
#include "platform/paths.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <thread>

#include <sys/file.h>

namespace browser {

namespace {

// Infinity can stand for "no value" because ParseOutputValue turns down any number that is not
// finite, so no accepted reading can equal it.
constexpr double kOutputNoValue = std::numeric_limits<double>::infinity();
constexpr int kOutputVectorTestKind = 1; // "OperatingPoint": the vectors' own values
constexpr int kOutputScriptTestKind = 2;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A line that may be a heading ("AC", "DC", "OP", "TRAN") or a test line:
// the cheap test that lets every other line of a large listing pass.
bool MayBeMarkerLine(std::string_view line)
{
    if (line.empty())
        return false;
    // The letters are those that begin the four headings, and T also covers "Test". A value line
    // such as "time = 1" passes as well, which costs only the full comparison: Line() finds no
    // heading or test in it and still takes it as a value.
    switch (line.front()) {
    case 'A':
    case 'a':
    case 'D':
    case 'd':
    case 'O':
    case 'o':
    case 'T':
    case 't': return true;
    default: return false;
    }
}

// The number of a line "Test <n> ...", or 0.
int OutputTestNumber(std::string_view line)
{
    constexpr std::string_view kTest = "Test ";
    if (!FindOutputHeading(line, kTest))
        return 0;
    int number = 0;
    std::size_t at = kTest.size();
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) != 0; ++at) {
        // Keeps the next step inside an int: the largest number let through is 100,000,000, which
        // grows to at most 1,000,000,009. A longer run of digits gives 0, which is no test.
        if (number > 100'000'000)
            return 0;
        number = number * 10 + (line[at] - '0');
    }
    // The blank after the digits is required, so "Test 12 gain" gives 12 while "Test 12" and "Test
    // 12a" give 0.
    return at < line.size() && line[at] == ' ' ? number : 0;
}

} // namespace

std::pair<std::string, std::string> OutputNames::FaultTexts(std::int32_t /*failure*/) const
{
    return {"No Faults", ""};
}

std::string OutputHeadingText(const std::string& keyword)
{
    return keyword + " Analysis Measurements";
}

std::string OutputTestLineText(int number, const std::string& name)
{
    return "Test " + std::to_string(number) + " " + name.substr(0, kOutputTestNameLength);
}

// Compares only the pattern's length, so text after it on the line does not matter and an empty
// pattern matches any line.
bool FindOutputHeading(std::string_view line, std::string_view pattern)
{
    if (line.size() < pattern.size())
        return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // tolower is undefined for negative values, which a plain char may hold for bytes above
        // 127, hence the casts.
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(pattern[i])))
            return false;
    }
    return true;
}

// For the name " rise" and the line "RISE = 2.5" the name's leading blank is dropped, the prefix
// matches without regard to case, the blanks around "=" are skipped and 2.5 is returned.
double ParseOutputValue(std::string_view name, std::string_view line)
{
    while (!name.empty() && IsBlank(name.front()))
        name.remove_prefix(1);
    if (line.size() > kOutputValueLineLength || !FindOutputHeading(line, name))
        return kOutputNoValue;
    std::size_t at = name.size();
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    // Also keeps a name from matching a longer one that starts with it: for "rise", the line
    // "rise2 = 1" stops at the "2" and gives no value.
    if (at >= line.size() || line[at] != '=')
        return kOutputNoValue;
    ++at;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    // "rise =" with nothing after it is no measurement (the number reader
    // would take the empty text for 0).
    if (at >= line.size())
        return kOutputNoValue;
    const std::string number(line.substr(at));
    double value = 0.0;
    if (ParseSpiceValue(number, value) == 0 || !std::isfinite(value))
        return kOutputNoValue;
    return value;
}

void RecordMeasurement(CMeasure& measure, const Simulation& simulation, const OutputRunState& state)
{
    // The value and status are taken from the measure itself, so the caller must set both first,
    // as FinishStep does. Failed measurements come through here too, with the value 0.
    measure.SetFailureResult(simulation.currentFailure, measure.measuredValue,
                             static_cast<std::int32_t>(measure.status));
    if (state.monteCarlo)
        measure.UpdateStatistics(state.restartSeries);
}

// One measurement to read: its value line's name; no name when its vector
// is gone (then it fails without a line of its own).
struct OutputEvaluator::Step {
    CMeasure* measure = nullptr;
    std::optional<std::string> name;
};

struct OutputEvaluator::ExpectedTest {
    CTest* test = nullptr;
    std::size_t run = 0; // index into runs_
    std::string lineText;
    std::vector<Step> steps; // planned before the listing is read
    bool found = false;
};

struct OutputEvaluator::ExpectedRun {
    std::string heading;
    std::vector<CTest*> tests;
    bool headingSeen = false;
};

// The names are used only while planning and are not kept. The simulation is held by reference and
// must outlive the evaluator. Neither runs_ nor tests_ grows after this, so the pointers into
// them, such as current_, stay valid.
OutputEvaluator::OutputEvaluator(Simulation& simulation, const OutputNames& names, const OutputRunState& state)
    : simulation_(simulation), state_(state), errorFlag_(state.simulatorFailed)
{
    PlanRuns(names);
    for (ExpectedTest& expected : tests_)
        PlanSteps(expected, names);
}

// Defined here because the header only declares ExpectedRun and ExpectedTest, and destroying the
// vectors needs their full definitions.
OutputEvaluator::~OutputEvaluator() = default;

// Tests are numbered from 1 across the configuration, in the order of its
// runs, as the measurement script numbers them: every test of an analysis
// the set-up holds counts, found or not.
void OutputEvaluator::PlanRuns(const OutputNames& names)
{
    const auto [faultPart, failureMode] = names.FaultTexts(simulation_.currentFailure);
    for (const std::unique_ptr<SimRun>& run : simulation_.runs) {
        // The time and fault texts are stamped on every run, including those the check below
        // leaves out of the plan.
        run->resultsTime = state_.runTime;
        run->faultPartName = faultPart;
        run->failureModeName = failureMode;
        const std::string keyword = AnalysisKeyword(run->analysis);
        // A run skipped here uses up no test numbers. With two AC tests, a skipped DC run and one
        // TRAN test, the TRAN test is number 3.
        if (keyword.empty() || !names.AnalysisInSetup(keyword) || run->tests.empty())
            continue;
        ExpectedRun expectedRun;
        expectedRun.heading = OutputHeadingText(keyword);
        for (const std::unique_ptr<CTest>& test : run->tests) {
            expectedRun.tests.push_back(test.get());
            ExpectedTest expected;
            expected.test = test.get();
            // The run itself is appended after this loop, so the present size is the index it will
            // get. An index is kept because a pointer would dangle when runs_ grows.
            expected.run = runs_.size();
            expected.lineText = OutputTestLineText(static_cast<int>(tests_.size()) + 1, test->name);
            tests_.push_back(std::move(expected));
        }
        runs_.push_back(std::move(expectedRun));
    }
}

void OutputEvaluator::PlanSteps(ExpectedTest& expected, const OutputNames& names)
{
    CTest& test = *expected.test;
    if (test.kind == kOutputScriptTestKind) {
        // A script test has one value line, named after the test, and it goes to the first
        // measurement; further ones are not planned.
        if (!test.measurements.empty())
            expected.steps.push_back({test.measurements[0].get(), test.name});
        return;
    }
    for (const std::unique_ptr<CMeasure>& measure : test.measurements) {
        Step step{measure.get(), std::nullopt};
        if (measure->vectorIndex >= 0) {
            if (std::optional<std::string> vector = names.VectorName(measure->vectorIndex)) {
                // A vector test's line carries the bare vector name; for the other kinds the line
                // is named by the test's function applied to the vector.
                step.name = test.kind == kOutputVectorTestKind ? *vector : names.MeasureCall(test.name, *vector);
            }
        }
        expected.steps.push_back(std::move(step));
    }
}

OutputEvaluator::ExpectedRun* OutputEvaluator::HeadingRun(std::string_view line)
{
    for (ExpectedRun& run : runs_) {
        // Runs already seen are passed over, so if two runs share a heading, its second appearance
        // opens the second run.
        if (!run.headingSeen && FindOutputHeading(line, run.heading))
            return &run;
    }
    return nullptr;
}

OutputEvaluator::ExpectedTest* OutputEvaluator::LineTest(std::string_view line)
{
    const int number = OutputTestNumber(line);
    if (number <= 0 || static_cast<std::size_t>(number) > tests_.size())
        return nullptr;
    ExpectedTest& expected = tests_[static_cast<std::size_t>(number) - 1];
    // The number alone is not enough: the test must be new, its run's heading must have come, and
    // the name must agree. Otherwise the line is treated like any other.
    if (expected.found || !runs_[expected.run].headingSeen || !FindOutputHeading(line, expected.lineText))
        return nullptr;
    return &expected;
}

void OutputEvaluator::TakeHeading(ExpectedRun& run)
{
    run.headingSeen = true;
    for (CTest* test : run.tests)
        test->resultsTime = state_.runTime;
}

void OutputEvaluator::TakeTestLine(ExpectedTest& expected)
{
    expected.found = true;
    current_ = &expected;
    nextStep_ = 0;
    skippedBlank_ = false;
    // Leaves either no current test or a next step that has a name, which TakeValueLine relies on
    // when it dereferences both.
    SettleNamelessSteps();
}

void OutputEvaluator::FinishStep(CMeasure& measure, double value, MeasureStatus status)
{
    // Value and status must be stored before RecordMeasurement, which reads them back from the
    // measure.
    measure.measuredValue = value;
    measure.status = status;
    RecordMeasurement(measure, simulation_, state_);
    ++nextStep_;
    skippedBlank_ = false;
}

// Measurements whose vector is gone have no line: they fail where their line
// would be.
void OutputEvaluator::SettleNamelessSteps()
{
    while (current_ != nullptr && nextStep_ < current_->steps.size() && !current_->steps[nextStep_].name)
        FinishStep(*current_->steps[nextStep_].measure, 0.0, MeasureStatus::TestFailed);
    if (current_ != nullptr && nextStep_ >= current_->steps.size())
        current_ = nullptr;
}

void OutputEvaluator::TakeValueLine(std::string_view line)
{
    // One empty line is forgiven per measurement, as FinishStep clears the flag. A second one goes
    // on to be parsed, yields no value and sets errorFlag_.
    if (line.empty() && !skippedBlank_) {
        skippedBlank_ = true; // one empty line before a value line
        return;
    }
    Step& step = current_->steps[nextStep_];
    // With the error flag set, each line still uses up one step. An overlong line fails its own
    // measurement without setting the flag, so later ones can still be read.
    if (errorFlag_ || line.size() > kOutputValueLineLength) {
        FinishStep(*step.measure, 0.0, MeasureStatus::TestFailed);
    } else if (const double value = ParseOutputValue(*step.name, line); std::isfinite(value)) {
        FinishStep(*step.measure, value, MeasureStatus::Measured);
    } else {
        // A value that cannot be read fails this measurement and every
        // later one of the run.
        errorFlag_ = true;
        FinishStep(*step.measure, 0.0, MeasureStatus::TestFailed);
    }
    SettleNamelessSteps();
}

// Does not touch errorFlag_, so a test cut short does not spoil the tests after it. Without a
// current test it does nothing.
void OutputEvaluator::FailRemainingSteps()
{
    while (current_ != nullptr && nextStep_ < current_->steps.size())
        FinishStep(*current_->steps[nextStep_].measure, 0.0, MeasureStatus::TestFailed);
    current_ = nullptr;
}

void OutputEvaluator::Line(std::string_view line)
{
    if (MayBeMarkerLine(line)) {
        // A heading or test line where a value line was due: the test's
        // remaining value lines are missing.
        if (ExpectedRun* run = HeadingRun(line)) {
            FailRemainingSteps();
            TakeHeading(*run);
            return;
        }
        if (ExpectedTest* test = LineTest(line)) {
            FailRemainingSteps();
            TakeTestLine(*test);
            return;
        }
    }
    // Lines outside a test, such as the rest of the simulator's output, are dropped here.
    if (current_ != nullptr)
        TakeValueLine(line);
}

void OutputEvaluator::Finish()
{
    // Concerns only the test being read; measurements of a test whose line never came are left as
    // they were.
    FailRemainingSteps();
}

void EvaluateOutput(std::string_view text, Simulation& simulation, const OutputNames& names,
                    const OutputRunState& state)
{
    OutputEvaluator evaluator(simulation, names, state);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // When no line end is left, end is npos and substr takes the whole remainder.
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        evaluator.Line(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    evaluator.Finish();
}

bool ReadOutputFile(const std::string& drawingPath, Simulation& simulation, const OutputNames& names,
                    OutputRunState state, const OutputErrorReporter& report)
{
    if (drawingPath.empty()) {
        report(kOutputOpenFailedMessage);
        return false;
    }
    const std::string native = platform::nativePathForEitherForm(platform::replaceExtension(drawingPath, ".out"));
    // The simulator may still hold the listing: wait for it a little.
    std::unique_ptr<platform::ListingFile> file;
    for (int attempt = 0; attempt < kOutputOpenAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::yield();
        file = std::make_unique<platform::ListingFile>(native);
        // The shared lock is asked for without waiting, so a listing locked exclusively elsewhere
        // fails at once and the loop tries again.
        if (file->isOpen() && ::flock(file->descriptor(), LOCK_SH | LOCK_NB) == 0)
            break;
        // Closes this try and leaves file null, which is how the check after the loop knows that
        // no attempt succeeded.
        file.reset();
    }
    if (!file) {
        report(kOutputOpenFailedMessage);
        return false;
    }
    // Must precede the evaluator, whose constructor copies the state and stamps this time on the
    // runs.
    state.runTime = static_cast<std::int32_t>(file->stamp().modifiedSeconds);
    OutputEvaluator evaluator(simulation, names, state);
    platform::ListingLines lines(file->descriptor(), 0, file->stamp().size);
    std::string_view line;
    while (lines.next(line))
        evaluator.Line(line);
    evaluator.Finish();
    ::flock(file->descriptor(), LOCK_UN);
    // Checked after the evaluation, so results from the lines read before the failure are already
    // stored when this returns false.
    if (lines.failed()) {
        std::string message = kOutputOpenFailedMessage;
        if (lines.lineTooLong())
            message +=
                ": it has a line longer than " + std::to_string(platform::ListingLines::kMaxLineLength >> 20) + " MB.";
        report(message);
        return false;
    }
    return true;
}

} // namespace browser
