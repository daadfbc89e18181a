// The test-design records a drawing keeps in its "Browser" stream: test
// configurations (`Simulation`) with one run per analysis (`SimRun`), the
// tests of a run (`CTest`), the measurements of a test (`CMeasure`) with
// their limits, running statistics and per-failure results
// (`CMeasuredData`), and two records that are only carried through the
// stream (`Equation`, `CResults`). Plain data and arithmetic: the pages and
// the simulation runs work on them, nothing here shows a window.
#pragma once

#include "browser/netlist/sim_scripts.h"
#include "platform/archive.h"
#include "platform/life_token.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <cstdint>
#include <string>
#include <vector>

namespace browser {

class SpiceDoc;
struct LeftOutMeasure;
class CSpiceTemplate;
class CTest;
class CMeasure;
class Simulation;

// The analysis a run measures; All is a selector of the pages, never a run
// of its own in practice (the key is still accepted).
enum class AnalysisKind : std::int32_t { AC = 0, DC = 1, OP = 2, TRAN = 3, All = 4 };

// A script test's kind, and the vector index of its measurement.
inline constexpr std::int32_t kScriptTestKind = 2;
inline constexpr std::int32_t kScriptMeasureVector = -1;

// "AC", "DC", "OP", "TRAN"; empty for All and for anything else.
const char* AnalysisKeyword(int kind);

// A failure identity names one failure mode of one part of the drawing:
// part index × 64 + mode index × 2 + a selected bit. kNoFault is the
// fault-free circuit. Two identities name the same failure when they agree
// apart from the selected bit.
constexpr std::int32_t kNoFault = -1;
constexpr int kMaxFailureModes = 32;
constexpr std::int32_t MakeFailureId(int partIndex, int modeIndex, bool selected)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(partIndex) * 64u +
                                     static_cast<std::uint32_t>(modeIndex) * 2u + (selected ? 1u : 0u));
}
constexpr std::uint32_t FailurePartIndex(std::int32_t id)
{
    return static_cast<std::uint32_t>(id) >> 6;
}
constexpr int FailureModeIndex(std::int32_t id)
{
    return static_cast<int>((static_cast<std::uint32_t>(id) >> 1) & 31u);
}
constexpr bool FailureSelected(std::int32_t id)
{
    return (static_cast<std::uint32_t>(id) & 1u) != 0;
}
constexpr bool SameFailure(std::int32_t a, std::int32_t b)
{
    return (static_cast<std::uint32_t>(a) >> 1) == (static_cast<std::uint32_t>(b) >> 1);
}

// How the fault trees split a measurement's values into states.
enum class FailureStateKind : std::int32_t { Binary = 0, Tertiary = 1, Histogram = 2, Vector = 3 };

// What the last reading of a measurement gave.
enum class MeasureStatus : std::int32_t { Measured = 0, TestFailed = 1, NotMeasured = 2 };

// Flags of a per-failure result.
enum MeasuredDataFlag : std::int32_t {
    kFailedSimulation = 1, // "~Failed Simulation"
    kNotSimulated = 2,     // "-Not Simulated"
};

// The value a measurement took with one failure simulated.
class CMeasuredData : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CMeasuredData)
public:
    void serialize(platform::Archive& ar) override;
    // Whether the value lies within the measurement's limits.
    bool WithinLimits(const CMeasure& measure) const;

    double value = 0.0;
    std::int32_t failureId = kNoFault;
    std::int32_t flags = 0; // MeasuredDataFlag bits
};

// One row of the default tolerances by vector category (R, L, C, V, I, P,
// D, T): both relative tolerances are percent / 100, both absolute ones
// the absolute value.
struct DefaultTolerance {
    char letter;
    double percent;
    double absolute;
};
constexpr int kVectorCategoryCount = 8;
const DefaultTolerance& DefaultToleranceOf(int category);
// The category of a vector name or function text, by its first character
// after leading blanks (R 0, L 1, C 2, I 4, P 5, T 7, anything else 3); a
// device quantity "@dev[q]" is a current (4) for q starting with i, a power
// (5) for p, else 3.
int ClassifyVectorName(const std::string& name);

// The measurement of one vector by a test: limits around a nominal value,
// the last value read, running statistics and per-failure results.
class CMeasure : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CMeasure)
public:
    void serialize(platform::Archive& ar) override;

    // The larger of the relative and absolute bound above the nominal, the
    // smaller of the two below it.
    double HighLimit() const;
    double LowLimit() const;
    bool WithinLimits(double value) const { return LowLimit() <= value && value <= HighLimit(); }
    // Pass: measured, and the measured value within the limits.
    bool Passes() const { return status == MeasureStatus::Measured && WithinLimits(measuredValue); }
    // The band −3 .. 3 of a value: 0 within the limits, ±1, ±2 within one or
    // two limit widths outside, ±3 beyond.
    int ClassifyValue(double value) const;
    int Classify() const { return ClassifyValue(measuredValue); }
    // The limits of failure state `index` for a kind of split.
    void GetStateLimits(double& high, double& low, int index, FailureStateKind kind) const;

    // Per-failure results: the position of the first result of a failure
    // (and its value), or -1.
    int FindFailureResult(std::int32_t failure, double& value) const;
    // Overwrites the first result of the failure, or appends one.
    void SetFailureResult(std::int32_t failure, double value, std::int32_t resultFlags);
    // False when the position is outside the results.
    bool GetFailureResultAt(int position, std::int32_t& failure, double& value, std::int32_t& resultFlags) const;

    // Folds the measured value into mean and standard deviation (sample
    // deviation, updated in one pass). A series restarts when asked to or
    // when it holds no sample yet; answers true for the first sample.
    bool UpdateStatistics(bool restartSeries);
    // Widens the tolerances so that the measured value passes; with
    // bothSides the opposite side opens by the same amount.
    void ExpandToPass(bool bothSides);
    // The default tolerances of a vector category (0 .. 7); other values
    // leave the tolerances as they are.
    void SetDefaultLimits(int category);
    void SetDefaultLimits(const std::string& name) { SetDefaultLimits(ClassifyVectorName(name)); }
    // The selected failures of the owning test configuration whose results
    // fall into `state` of a split of `kind`. Leaves `out` untouched when the
    // test has no owning test configuration. The measured value and status
    // are not changed.
    void CollectDetectedFailures(std::vector<std::int32_t>& out, FailureStateKind kind, int state) const;

    bool enabled = true;
    std::int32_t referenceCount = 0; // ambiguity groups holding it; not stored
    std::int32_t vectorIndex = 0;    // kScriptMeasureVector: a script test's measurement
    CTest* test = nullptr;           // the owning test
    std::int32_t treeItems[16] = {}; // not stored
    double mean = 0.0;
    double standardDeviation = 0.0;
    std::int32_t reserved0 = 0;
    std::int32_t sampleCount = 0;
    MeasureStatus status = MeasureStatus::NotMeasured;
    platform::ObjectList<platform::Object> carriedList; // stored, never filled
    std::int32_t reserved86 = 86;
    double measuredValue = 0.0;
    platform::ObjectArray<CMeasuredData> failureResults;
    std::int32_t reservedSchema2 = 0;
    double relativeHigh = 0.1;
    double relativeLow = 0.1;
    double nominal = 0.0;
    double absoluteHigh = 0.001;
    double absoluteLow = 0.001;
    std::int32_t resultsRow = 0; // not stored

    // What the ambiguity groups naming this measurement watch: it expires
    // when the measurement is deleted, by whichever owner deletes it.
    platform::LifeToken::Watch Watch() const noexcept { return lifeToken_.watch(); }

private:
    void ExpandOneSide(double value);
    platform::LifeToken lifeToken_;
};

// An object array held as a stored object of its own: older tests kept
// per-failure arrays of these; they are read and held, never written.
class CarriedObjectArray : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CarriedObjectArray)
public:
    void serialize(platform::Archive& ar) override;
    platform::ObjectArray<platform::Object> items;
};

// Test kinds: the index of a test's function in MeasureFunctionNames.
constexpr int kMeasureFunctionCount = 15;
extern const char* const MeasureFunctionNames[kMeasureFunctionCount];

// One measurement step of an analysis: a function applied to each measured
// vector, with the scripts around it.
class CTest : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CTest)
public:
    void serialize(platform::Archive& ar) override;
    // The failure group := the selected entries of the configuration's
    // failure selection, in selection order.
    void LoadSelectedFaults(const Simulation& configuration);

    Simulation* owner = nullptr;      // not stored
    class SimRun* ownerRun = nullptr; // not stored
    std::int32_t treeScratch = 0;     // not stored
    std::int32_t reportAlarm = 0;
    std::string name;     // the function text
    std::string userName; // what the tree shows
    std::string description;
    Script cursorScript;
    std::int32_t kind = 0;                  // index into MeasureFunctionNames; kScriptTestKind: a script test
    std::vector<std::int32_t> failureGroup; // selected failures; not stored
    Script measurementScript;
    platform::ObjectArray<CMeasure> measurements;
    platform::ObjectArray<CarriedObjectArray> obsoleteFailureArrays; // read only
    std::int32_t treeItem = 0;                                       // not stored
    std::int32_t resultsTime = 0;                                    // time_t of the results read
    std::int32_t reserved = 2;
};

// The tests of one analysis of a test configuration.
class SimRun : public platform::Object {
    KORVALEN_DECLARE_SERIAL(SimRun)
public:
    void serialize(platform::Archive& ar) override;

    std::int32_t analysis = 0; // AnalysisKind
    std::int32_t resultsTime = 0;
    std::string faultPartName;   // "No Faults" for the fault-free circuit
    std::string failureModeName; // empty for the fault-free circuit
    platform::ObjectArray<CTest> tests;
};

// A test configuration: a drawing configuration run with a simulation
// set-up, its runs, and the failures selected for fault simulation.
class Simulation : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Simulation)
public:
    void serialize(platform::Archive& ar) override;
    // The run of an analysis kind (0 .. 4), appended when missing; null only
    // for a kind outside that range.
    SimRun* GetRun(int analysis);
    // The run of an analysis kind, or null when the configuration has none.
    SimRun* FindRun(AnalysisKind analysis) const;
    // Deletes the run of a kind with its tests; nothing when there is none.
    void RemoveRun(int analysis);
    int MeasurementCount() const;
    // Whether the selection holds the failure with its selected bit set.
    bool IsFailureSelected(std::int32_t failure) const;
    // Brings the failure selection into line with the parts: modeCounts[i]
    // is the failure-mode count of part i, or -1 when part i is deleted or
    // not in this configuration. New entries come selected; entries that
    // keep their mode keep their selected bit.
    void SyncFaultSelection(const std::vector<int>& modeCounts);
    void SyncFaultSelection(const SpiceDoc& doc);
    // The measurement script of the test configuration for the netlist's
    // control block (measure_script.h), or with a template its texts put
    // into the template and nothing returned; measurements whose vector is
    // not found (or whose names cannot be written) are left out, kept in
    // their tests, and listed in leftOut.
    std::string BuildMeasureScript(SpiceDoc& doc, int config, CSpiceTemplate* tmpl = nullptr,
                                   std::vector<LeftOutMeasure>* leftOut = nullptr);

    std::int32_t configNumber = 0;
    std::int32_t setupNumber = -1;
    std::string setupName;
    platform::ObjectArray<SimRun> runs;
    std::vector<std::int32_t> faultSelection;
    std::int32_t currentFailure = kNoFault; // not stored

private:
    void InsertPartEntries(std::uint32_t part, int modeCount);
    void UpdatePartEntries(std::size_t first, std::uint32_t part, int modeCount);
};

// Carried through the stream: a measurement reference and a value.
class Equation : public platform::Object {
    KORVALEN_DECLARE_SERIAL(Equation)
public:
    void serialize(platform::Archive& ar) override;
    CMeasure* measurement = nullptr; // not owned
    std::int32_t value = 0;
};

// Carried through the stream: two counts, three values and a flag.
class CResults : public platform::Object {
    KORVALEN_DECLARE_SERIAL(CResults)
public:
    void serialize(platform::Archive& ar) override;
    std::int32_t firstCount = 0;
    std::int32_t secondCount = 0;
    double firstValue = 0.0;
    double secondValue = 0.0;
    double thirdValue = 0.0;
    std::int32_t flag = 1;
};

} // namespace browser
