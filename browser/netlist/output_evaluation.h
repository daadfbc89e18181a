// Reading the simulator's listing after a scripted run and judging the
// measurements of the test configuration that ran. The measurement script
// printed, for each analysis with tests, a heading "<AN> Analysis
// Measurements", then for each test a line "Test <n> <name>" and one value
// line "<measurement name> = <SPICE number>" per measurement. The listing is
// read once, line by line, and never held: memory grows with the
// measurements, not with the file.
#pragma once

#include "browser/netlist/test_records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace browser {

// What the evaluation asks of the document and the drawing.
class OutputNames {
public:
    virtual ~OutputNames() = default;
    // Whether the simulation set-up holds statements for an analysis
    // ("AC", "DC", "OP", "TRAN"); the measurement script leaves out the
    // analyses it lacks, tests included.
    virtual bool AnalysisInSetup(const std::string& keyword) const = 0;
    // The display name of the configuration's vector at `index`; nullopt
    // when there is none.
    virtual std::optional<std::string> VectorName(int index) const = 0;
    // The text the measurement script prints for a test's function applied
    // to a vector (the value line's name of a function measurement).
    virtual std::string MeasureCall(const std::string& function, const std::string& vector) const = 0;
    // The fault-part text and the failure-mode text of a run with a
    // failure; "No Faults" and "" for the fault-free circuit.
    virtual std::pair<std::string, std::string> FaultTexts(std::int32_t failure) const;
};

// What is known of the run before its listing is read.
struct OutputRunState {
    std::int32_t runTime = 0;     // the listing's modification time
    bool simulatorFailed = false; // errors reported or the run aborted: every measurement read fails
    bool monteCarlo = false;      // fold each value into the running statistics
    bool restartSeries = false;   // the first case of a Monte Carlo series
};

// Where the reader's messages go (the window shows them in its error box).
using OutputErrorReporter = std::function<void(const std::string& message)>;

// The message of a listing that cannot be read.
inline constexpr const char* kOutputOpenFailedMessage = "Can't open Spice .out file";
// How many characters of a test's name the measurement script prints after
// "Test <n> "; the reader looks for the same.
constexpr std::size_t kOutputTestNameLength = 64;
// A value line longer than this is no value line.
constexpr std::size_t kOutputValueLineLength = 256;
// Attempts at opening a listing the simulator still holds.
constexpr int kOutputOpenAttempts = 20;

// "<keyword> Analysis Measurements".
std::string OutputHeadingText(const std::string& keyword);
// "Test <number> <the first kOutputTestNameLength characters of name>".
std::string OutputTestLineText(int number, const std::string& name);
// Whether a line begins with the pattern, without regard to ASCII case.
bool FindOutputHeading(std::string_view line, std::string_view pattern);
// The value of a line "<name> = <SPICE number>" (the name compared without
// regard to case, leading blanks of the name ignored); plus infinity when the
// line does not carry the name, has no '=' after it, or no number after that.
double ParseOutputValue(std::string_view name, std::string_view line);
// Stores the measured value and status as the result of the configuration's
// current failure; in Monte Carlo mode folds the value into the statistics.
void RecordMeasurement(CMeasure& measure, const Simulation& simulation, const OutputRunState& state);

// Judges a test configuration's measurements from the lines of its listing,
// given one at a time (without line ends).
class OutputEvaluator {
public:
    OutputEvaluator(Simulation& simulation, const OutputNames& names, const OutputRunState& state);
    ~OutputEvaluator();
    OutputEvaluator(const OutputEvaluator&) = delete;
    OutputEvaluator& operator=(const OutputEvaluator&) = delete;

    void Line(std::string_view line);
    // The listing ended: measurements still waiting for their value lines
    // failed.
    void Finish();

private:
    struct Step;
    struct ExpectedTest;
    struct ExpectedRun;

    void PlanRuns(const OutputNames& names);
    void PlanSteps(ExpectedTest& expected, const OutputNames& names);
    ExpectedRun* HeadingRun(std::string_view line);
    ExpectedTest* LineTest(std::string_view line);
    void TakeHeading(ExpectedRun& run);
    void TakeTestLine(ExpectedTest& expected);
    void TakeValueLine(std::string_view line);
    void SettleNamelessSteps();
    void FailRemainingSteps();
    void FinishStep(CMeasure& measure, double value, MeasureStatus status);

    Simulation& simulation_;
    OutputRunState state_;
    bool errorFlag_ = false;
    std::vector<ExpectedRun> runs_;
    std::vector<ExpectedTest> tests_; // by test number - 1
    ExpectedTest* current_ = nullptr; // the test whose value lines come next
    std::size_t nextStep_ = 0;
    bool skippedBlank_ = false;
};

// Evaluates a listing held as text (the tests' fixtures).
void EvaluateOutput(std::string_view text, Simulation& simulation, const OutputNames& names,
                    const OutputRunState& state);

// Reads the listing beside the drawing (its path with the extension ".out")
// and evaluates it; the state's run time becomes the listing's modification
// time. False, with the message reported, when there is no path or the
// listing cannot be opened after kOutputOpenAttempts tries or holds an
// overlong line.
bool ReadOutputFile(const std::string& drawingPath, Simulation& simulation, const OutputNames& names,
                    OutputRunState state, const OutputErrorReporter& report);

} // namespace browser
