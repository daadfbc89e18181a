// The rules of "Set Measurement Limits": how a nominal method and a
// tolerance method set the nominal value and limits of every measured
// measurement of a branch of the Measurements tree, and the checks of the
// dialog's two numbers. Plain data: the window is ui/set_nominal_dialog.h.
#pragma once

#include "browser/netlist/measure_report.h"
#include "browser/netlist/test_records.h"

#include <optional>
#include <string>

namespace browser {

// The radio order of the "Nominal" group.
enum class NominalMethod : int { Mean = 0, LastMeasurement = 1, Unchanged = 2 };
// The radio order of the "Tolerance" group.
enum class ToleranceMethod : int { SigmaLimit = 0, Default = 1, ExpandToPass = 2, Unchanged = 3, Value = 4 };

inline constexpr double kLimitValueMin = 0.0;
inline constexpr double kLimitValueMax = 1000000.0;
inline constexpr double kSigmaMin = 1.0;
inline constexpr double kSigmaMax = 9.0;

// What the dialog remembers from one confirmed use to the next; whoever
// opens the dialog keeps it (the defaults are the first use's).
struct LimitMethodSettings {
    double value = 1e-06;
    double sigma = 4.75;
    NominalMethod nominal = NominalMethod::Unchanged;
    ToleranceMethod tolerance = ToleranceMethod::Unchanged;
};

// The five numbers "by Tol" hands over: stored as they are.
struct LimitsByTolerance {
    double relativeHigh = 0;
    double relativeLow = 0;
    double absoluteHigh = 0;
    double absoluteLow = 0;
    double nominal = 0;
};

// One confirmed use of the dialog.
struct LimitRequest {
    LimitMethodSettings methods;
    bool withSymmetry = false;
    bool skipAlarmedTests = true;
    std::optional<LimitsByTolerance> byTolerance; // set: "by Tol" ended the dialog
};

// The chance of a normal value lying beyond sigma deviations above the mean,
// in "%1.2g" form.
std::string SigmaProbabilityText(double sigma);
// Empty when the number is within its range; else the message to show.
std::string LimitValueRangeMessage(double value);
std::string SigmaRangeMessage(double sigma);

// The nominal method, then the tolerance method, on one measurement.
// "Default" chooses its category by the test's name when the measurement has
// no vector or the test's name begins with "T", else by the name of its
// vector in vectorNames (nothing when that vector is missing).
void ApplyLimitMethods(CMeasure& measure, const CTest& test, NominalMethod nominal, ToleranceMethod tolerance,
                       double sigma, double value, bool withSymmetry, const ReportVectorNames& vectorNames);
void ApplyLimitsByTolerance(CMeasure& measure, const LimitsByTolerance& limits);

// A branch of the Measurements tree below one test configuration: every
// analysis (All), the tests of one analysis (test < 0), one test, or one
// measurement of it.
struct LimitsBranch {
    AnalysisKind analysis = AnalysisKind::All;
    int test = -1;
    int measurement = -1;
};

// Applies the request to every measured measurement of the branch (tests
// with the report alarm are left alone when asked to); answers how many
// measurements were set. A branch naming a run, test or measurement that
// does not exist sets nothing and adds no run.
int ApplyLimitsToBranch(Simulation& configuration, const LimitsBranch& branch, const LimitRequest& request,
                        const ReportVectorNames& vectorNames);

// The same on the test configuration at a position of the document's list:
// its drawing configuration is selected first, so the "Default" method
// reads that configuration's vector names. Nothing without such a position
// or for an entry that names no configuration (-1).
int ApplyLimitsInDocument(SpiceDoc& doc, int simulationPosition, const LimitsBranch& branch,
                          const LimitRequest& request);

} // namespace browser
