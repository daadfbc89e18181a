/*
 * Sets the nominal value and limits of test measurements from one confirmed request. Control
 * narrows step by step: ApplyLimitsInDocument finds the configuration, ApplyLimitsToBranch the run
 * or test, and the helpers walk down to single measurements, adding up how many were set. At the
 * bottom either five given numbers are stored as they are, or a nominal method and then a
 * tolerance method are applied. Empty entries on the way count as 0 and are no error.
 */
#include "browser/dialogs/set_nominal.h"

#include "browser/dialogs/alarm_summary.h"
#include "browser/netlist/spice_doc.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace browser {

namespace {

std::string RangeMessage(double value, double low, double high, const char* lowText, const char* highText)
{
    // Both ends are allowed. A NaN fails both comparisons and so gets the message too.
    if (value >= low && value <= high)
        return {};
    return std::string("Please enter a number between ") + lowText + " and " + highText + ".";
}

void ApplyNominalMethod(CMeasure& measure, NominalMethod method)
{
    switch (method) {
    case NominalMethod::Mean:
        // With no samples behind the mean, the old nominal stays.
        if (measure.sampleCount > 0)
            measure.nominal = measure.mean;
        break;
    case NominalMethod::LastMeasurement: measure.nominal = measure.measuredValue; break;
    case NominalMethod::Unchanged: break;
    }
}

void SetSymmetricAbsoluteLimits(CMeasure& measure, double limit)
{
    // The relative limits are cleared so that only the absolute pair is left. Sigma 4.75 with a
    // standard deviation of 0.002 stores 0.0095 in both absolute fields; the low side carries no
    // minus sign.
    measure.relativeHigh = 0;
    measure.relativeLow = 0;
    measure.absoluteHigh = limit;
    measure.absoluteLow = limit;
}

void ApplyDefaultLimits(CMeasure& measure, const CTest& test, const ReportVectorNames& vectorNames)
{
    // Only a capital T counts. Sending negative indexes this way also protects the cast below,
    // which would turn -1 into a huge index.
    if (measure.vectorIndex < 0 || (!test.name.empty() && test.name.front() == 'T')) {
        measure.SetDefaultLimits(test.name);
        return;
    }
    const auto index = static_cast<std::size_t>(measure.vectorIndex);
    if (index < vectorNames.size() && !vectorNames[index].empty())
        measure.SetDefaultLimits(vectorNames[index]);
}

bool IsMeasured(const CMeasure& measure)
{
    return measure.status == MeasureStatus::Measured;
}

int ApplyToMeasure(CMeasure& measure, const CTest& test, const LimitRequest& request,
                   const ReportVectorNames& vectorNames)
{
    if (!IsMeasured(measure))
        return 0;
    // Given tolerances win over the methods, which are then not looked at, the nominal method
    // included.
    if (request.byTolerance) {
        ApplyLimitsByTolerance(measure, *request.byTolerance);
        return 1;
    }
    const LimitMethodSettings& m = request.methods;
    ApplyLimitMethods(measure, test, m.nominal, m.tolerance, m.sigma, m.value, request.withSymmetry, vectorNames);
    // This counts 1 even when both methods are Unchanged, so the total tells how many measurements
    // were reached, not how many got new values.
    return 1;
}

int ApplyToTest(CTest& test, int onlyMeasurement, const LimitRequest& request, const ReportVectorNames& vectorNames)
{
    if (request.skipAlarmedTests && test.reportAlarm != 0)
        return 0;
    int changed = 0;
    for (std::size_t i = 0; i < test.measurements.size(); ++i) {
        CMeasure* measure = test.measurements[i].get();
        // -1 takes every measurement; an index past the end matches none and the answer is 0.
        if (!measure || (onlyMeasurement >= 0 && static_cast<std::size_t>(onlyMeasurement) != i))
            continue;
        // The back pointer is set before the limits are worked on, even for a measurement that
        // ApplyToMeasure then leaves alone.
        measure->test = &test;
        changed += ApplyToMeasure(*measure, test, request, vectorNames);
    }
    return changed;
}

int ApplyToRun(SimRun& run, const LimitRequest& request, const ReportVectorNames& vectorNames)
{
    int changed = 0;
    for (auto& test : run.tests)
        if (test)
            changed += ApplyToTest(*test, -1, request, vectorNames);
    return changed;
}

} // namespace

std::string SigmaProbabilityText(double sigma)
{
    // Sigma 3 gives "0.0013" and 4.75 gives "1e-06", since %g drops trailing zeros. Two digits and
    // an exponent fit easily in 32 characters.
    char buffer[32];
    // The tail straight from erfc: 1 minus an approximated distribution
    // function loses the few significant digits left at four or five sigma.
    std::snprintf(buffer, sizeof buffer, "%1.2g", 0.5 * std::erfc(sigma / std::sqrt(2.0)));
    return buffer;
}

std::string LimitValueRangeMessage(double value)
{
    return RangeMessage(value, kLimitValueMin, kLimitValueMax, "0", "1000000");
}

std::string SigmaRangeMessage(double sigma)
{
    return RangeMessage(sigma, kSigmaMin, kSigmaMax, "1", "9");
}

void ApplyLimitMethods(CMeasure& measure, const CTest& test, NominalMethod nominal, ToleranceMethod tolerance,
                       double sigma, double value, bool withSymmetry, const ReportVectorNames& vectorNames)
{
    // The nominal is set first, so SetDefaultLimits and ExpandToPass run on a measurement that
    // already holds the new one.
    ApplyNominalMethod(measure, nominal);
    switch (tolerance) {
    case ToleranceMethod::SigmaLimit: SetSymmetricAbsoluteLimits(measure, sigma * measure.standardDeviation); break;
    case ToleranceMethod::Default: ApplyDefaultLimits(measure, test, vectorNames); break;
    case ToleranceMethod::ExpandToPass: measure.ExpandToPass(withSymmetry); break;
    case ToleranceMethod::Unchanged: break;
    case ToleranceMethod::Value: SetSymmetricAbsoluteLimits(measure, value); break;
    }
}

void ApplyLimitsByTolerance(CMeasure& measure, const LimitsByTolerance& limits)
{
    measure.relativeHigh = limits.relativeHigh;
    measure.relativeLow = limits.relativeLow;
    measure.absoluteHigh = limits.absoluteHigh;
    measure.absoluteLow = limits.absoluteLow;
    measure.nominal = limits.nominal;
}

int ApplyLimitsToBranch(Simulation& configuration, const LimitsBranch& branch, const LimitRequest& request,
                        const ReportVectorNames& vectorNames)
{
    // For All, the branch's test and measurement numbers are ignored.
    if (branch.analysis == AnalysisKind::All) {
        int changed = 0;
        for (auto& run : configuration.runs)
            if (run)
                changed += ApplyToRun(*run, request, vectorNames);
        return changed;
    }
    SimRun* run = configuration.FindRun(branch.analysis);
    if (!run)
        return 0;
    if (branch.test < 0)
        return ApplyToRun(*run, request, vectorNames);
    const auto testIndex = static_cast<std::size_t>(branch.test);
    if (testIndex >= run->tests.size() || !run->tests[testIndex])
        return 0;
    return ApplyToTest(*run->tests[testIndex], branch.measurement, request, vectorNames);
}

int ApplyLimitsInDocument(SpiceDoc& doc, int simulationPosition, const LimitsBranch& branch,
                          const LimitRequest& request)
{
    if (simulationPosition < 0 || static_cast<std::size_t>(simulationPosition) >= doc.simulations.size())
        return 0;
    // The position counts empty entries too, and std::next does not check the end, so the size
    // test above has to come first.
    Simulation* configuration = std::next(doc.simulations.begin(), simulationPosition)->get();
    if (!configuration || configuration->configNumber == -1)
        return 0;
    doc.SelectConfig(configuration->configNumber);
    return ApplyLimitsToBranch(*configuration, branch, request,
                               ConfigurationVectorNames(doc, configuration->configNumber));
}

} // namespace browser
