/*
 * Stores a simulation setup with its runs, tests and measurements, and judges measured values
 * against tolerance limits. A Simulation looks up its runs by analysis; a run holds tests, a test
 * its measurements, and a measurement the value found for each failure. Limits come from a nominal
 * value and sort a value into bands from -3 to 3, which decide the failures a test detects. That
 * step asks test->owner which failures are selected, so both links must be set. Versioned records
 * read their fields by the schema they were written with, and the fault selection is kept in step
 * with the parts of a configuration.
 */
#include "browser/netlist/test_records.h"

#include "browser/netlist/spice_doc.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace browser {

// The number is the schema stored with new objects and must agree with the schema tests in the
// class's serialize. A new field needs a higher number here and a test there, or older data would
// be read out of step.
KORVALEN_IMPLEMENT_SERIAL(Simulation, platform::Object, platform::kVersionableSchema | 1)
KORVALEN_IMPLEMENT_SERIAL(SimRun, platform::Object, platform::kVersionableSchema | 1)
KORVALEN_IMPLEMENT_SERIAL(CTest, platform::Object, platform::kVersionableSchema | 6)
KORVALEN_IMPLEMENT_SERIAL(CMeasure, platform::Object, platform::kVersionableSchema | 4)
KORVALEN_IMPLEMENT_SERIAL(CMeasuredData, platform::Object, platform::kVersionableSchema | 1)
KORVALEN_IMPLEMENT_SERIAL(Equation, platform::Object, platform::kVersionableSchema | 0)
KORVALEN_IMPLEMENT_SERIAL(CResults, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL_NAMED(CarriedObjectArray, platform::Object, 0, "CObArray")

namespace {

// The schema the data of the object being read were written with; when
// storing, the class's own.
std::uint32_t SchemaOf(platform::Archive& ar, const platform::RuntimeClass& cls)
{
    // Data that carry no schema of their own are read as if written with the current one.
    if (ar.isStoring())
        return cls.schemaNumber();
    const std::uint32_t s = ar.objectSchema();
    return s == platform::Archive::kNoObjectSchema ? cls.schemaNumber() : s;
}

// Rows follow the category numbers that ClassifyVectorName returns, from 0 for R to 7 for T. The
// first number is a percentage, the second an absolute tolerance in the unit of the quantity.
constexpr DefaultTolerance kDefaultTolerances[kVectorCategoryCount] = {
    {'R', 5, 0.25},   {'L', 10, 2.5e-07}, {'C', 10, 2.5e-12}, {'V', 0.1, 0.0001},
    {'I', 10, 1e-06}, {'P', 10, 0.001},   {'D', 0, 15},       {'T', 5, 0},
};

} // namespace

const char* AnalysisKeyword(int kind)
{
    static const char* const kKeywords[] = {"AC", "DC", "OP", "TRAN"};
    return kind >= 0 && kind < 4 ? kKeywords[kind] : "";
}

// The position in the list is the function's number, so reordering would rename functions; "Mean"
// is 3 and "Pk_Pk" is 8.
const char* const MeasureFunctionNames[kMeasureFunctionCount] = {
    "none",  "OperatingPoint", "Script", "Mean",         "RMS",        "StdDev",      "Max",        "Min",
    "Pk_Pk", "Trise",          "Tfall",  "InitialValue", "FinalValue", "getCursorY0", "getCursorY1"};

const DefaultTolerance& DefaultToleranceOf(int category)
{
    // Out-of-range categories get the nearest row: -1 the R row, 99 the T row.
    return kDefaultTolerances[std::clamp(category, 0, kVectorCategoryCount - 1)];
}

// Goes by the first letter that is not blank, whatever its case; blank or unknown names count as
// category 3, voltage. For device parameters the letter after the bracket decides: "@r1[i]" gives
// 4, "@r1[p]" gives 5.
int ClassifyVectorName(const std::string& name)
{
    const std::size_t start = name.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 3;
    // The cast matters because tolower is undefined for negative char values.
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(name[start])));
    if (first == '@') {
        // Without a bracket open is npos and open + 1 wraps to 0, so the character read is the '@'
        // or a leading blank, and the result is 3.
        const std::size_t open = name.find('[', start);
        const char q =
            open + 1 < name.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(name[open + 1]))) : '\0';
        return q == 'i' ? 4 : q == 'p' ? 5 : 3;
    }
    switch (first) {
    case 'r': return 0;
    case 'l': return 1;
    case 'c': return 2;
    case 'i': return 4;
    case 'p': return 5;
    case 't': return 7;
    default: return 3;
    }
}

// ---- per-failure results ----------------------------------------------------

void CMeasuredData::serialize(platform::Archive& ar)
{
    const std::uint32_t schema = SchemaOf(ar, kClass);
    platform::serializeValue(ar, value);
    platform::serializeValue(ar, failureId);
    if (ar.isStoring() || schema >= 1)
        platform::serializeValue(ar, flags);
}

bool CMeasuredData::WithinLimits(const CMeasure& measure) const
{
    return measure.WithinLimits(value);
}

// ---- measurements ------------------------------------------------------------

void CMeasure::serialize(platform::Archive& ar)
{
    // The order of the calls below is the stored format, for reading and writing alike. Fields
    // added later are read only from the schema that introduced them and otherwise keep their
    // present value.
    const std::uint32_t schema = SchemaOf(ar, kClass);
    platform::serializeObjectList(ar, carriedList);
    if (ar.isStoring() || schema >= 1)
        platform::serializeObjectArray(ar, failureResults);
    // Status and enabled pass through 32-bit integers, so the stored width does not depend on the
    // enum or on bool.
    std::int32_t statusValue = static_cast<std::int32_t>(status);
    platform::serializeValue(ar, vectorIndex);
    platform::serializeValue(ar, reserved0);
    platform::serializeValue(ar, statusValue);
    platform::serializeValue(ar, sampleCount);
    platform::serializeValue(ar, mean);
    platform::serializeValue(ar, standardDeviation);
    platform::serializeValue(ar, reserved86);
    for (double* v : {&measuredValue, &relativeHigh, &relativeLow, &nominal, &absoluteHigh, &absoluteLow})
        platform::serializeValue(ar, *v);
    // A stored number outside 0 to 2 would be no valid enumerator, so it falls back to
    // NotMeasured.
    if (ar.isLoading())
        status =
            statusValue >= 0 && statusValue <= 2 ? static_cast<MeasureStatus>(statusValue) : MeasureStatus::NotMeasured;
    if (ar.isStoring() || schema >= 2)
        platform::serializeValue(ar, reservedSchema2);
    if (ar.isStoring() || schema >= 3) {
        std::int32_t enabledValue = enabled ? 1 : 0;
        platform::serializeValue(ar, enabledValue);
        enabled = enabledValue != 0;
    }
    // Data older than schema 4 leave test as it was; CTest::serialize fills in a null one.
    if (ar.isStoring())
        ar.writeObject(test);
    else if (schema >= 4)
        test = ar.readObjectAs<CTest>();
}

// The wider tolerance wins: nominal 10 with 0.05 relative and 0.25 absolute gives 10.5, not 10.25.
// The absolute value of the nominal keeps the limit above it when it is negative, so -10 gives
// -9.5.
double CMeasure::HighLimit() const
{
    const double relative = nominal + std::fabs(nominal) * relativeHigh;
    const double absolute = nominal + absoluteHigh;
    return relative > absolute ? relative : absolute;
}

// Mirror of HighLimit: the same figures give 9.5 rather than 9.75.
double CMeasure::LowLimit() const
{
    const double relative = nominal - std::fabs(nominal) * relativeLow;
    const double absolute = nominal - absoluteLow;
    return relative < absolute ? relative : absolute;
}

// Bands are as wide as the span between the limits. With limits 9.5 and 10.5, 10 is in band 0,
// 10.8 in 1, 12 in 2 and 13 in 3; downwards, 9 is in -1, 8 in -2 and 7 in -3.
int CMeasure::ClassifyValue(double m) const
{
    // Settled first so that a measurement without any tolerance still accepts its exact nominal.
    if (m == nominal)
        return 0;
    const double low = LowLimit();
    const double high = HighLimit();
    const double width = high - low;
    if (m < low - 2 * width)
        return -3;
    if (m < low - width)
        return -2;
    if (m < low)
        return -1;
    // With no width the outer bands collapse, so a deviation goes straight to the end band; values
    // below the limit have already returned -3.
    if (width == 0)
        return m > nominal ? 3 : -3;
    if (m <= high)
        return 0;
    if (m < high + width)
        return 1;
    if (m < high + 2 * width)
        return 2;
    return 3;
}

// Binary and tertiary kinds get the plain limits. The index shifts them for a histogram or picks a
// stored result for a vector.
void CMeasure::GetStateLimits(double& high, double& low, int index, FailureStateKind kind) const
{
    low = LowLimit();
    high = HighLimit();
    const double width = std::fabs(high - low);
    if (kind == FailureStateKind::Histogram) {
        // Index 0 is the passing band; with limits 9.5 and 10.5, index 2 gives 11.5 to 12.5, the
        // range ClassifyValue calls band 2.
        low += index * width;
        high = low + width;
    } else if (kind == FailureStateKind::Vector) {
        // Index -3 stands for the first stored result. The sum is made in 64 bits so a large index
        // cannot overflow, and a position outside the list leaves the plain limits.
        const long long position = static_cast<long long>(index) + 3;
        if (position >= 0 && position < static_cast<long long>(failureResults.size())) {
            const double v = failureResults[static_cast<std::size_t>(position)]->value;
            low = v - width / 2;
            high = v + width / 2;
        }
    }
}

// The returned position counts empty slots as well, so it fits GetFailureResultAt. When nothing
// matches, the result is -1 and value is untouched.
int CMeasure::FindFailureResult(std::int32_t failure, double& value) const
{
    for (std::size_t i = 0; i < failureResults.size(); ++i)
        if (failureResults[i] && failureResults[i]->failureId == failure) {
            value = failureResults[i]->value;
            return static_cast<int>(i);
        }
    return -1;
}

// An existing result is overwritten in place and a new one goes to the end, so positions already
// handed out keep their meaning.
void CMeasure::SetFailureResult(std::int32_t failure, double value, std::int32_t resultFlags)
{
    for (auto& r : failureResults)
        if (r && r->failureId == failure) {
            r->value = value;
            r->flags = resultFlags;
            return;
        }
    auto r = std::make_unique<CMeasuredData>();
    r->failureId = failure;
    r->value = value;
    r->flags = resultFlags;
    failureResults.push_back(std::move(r));
}

bool CMeasure::GetFailureResultAt(int position, std::int32_t& failure, double& value, std::int32_t& resultFlags) const
{
    // On false the three outputs keep what the caller put in them.
    if (position < 0 || static_cast<std::size_t>(position) >= failureResults.size() ||
        !failureResults[static_cast<std::size_t>(position)])
        return false;
    const CMeasuredData& r = *failureResults[static_cast<std::size_t>(position)];
    failure = r.failureId;
    value = r.value;
    resultFlags = r.flags;
    return true;
}

// Updates mean and sample deviation without keeping the samples, and returns true when a new
// series starts. Samples 2, 4 and 6 give mean 2, 3, 4 and deviation 0, 1.414, 2.
bool CMeasure::UpdateStatistics(bool restartSeries)
{
    if (restartSeries || sampleCount <= 0) {
        mean = measuredValue;
        standardDeviation = 0;
        sampleCount = 1;
        return true;
    }
    const double n = sampleCount;
    // The old mean is needed again after mean has been overwritten.
    const double oldMean = mean;
    mean = (n * oldMean + measuredValue) / (n + 1);
    // (n - 1) sd² is the sum of squared deviations of the n earlier samples;
    // adding (m - old mean)(m - new mean) gives that of all n + 1.
    const double squares =
        (n - 1) * standardDeviation * standardDeviation + (measuredValue - oldMean) * (measuredValue - mean);
    // Rounding could leave a tiny negative sum, whose root would be NaN.
    standardDeviation = std::sqrt(std::max(squares, 0.0) / n);
    ++sampleCount;
    return false;
}

namespace {

// Opens one side by d (beyond the value): relatively while the fraction of
// the nominal stays below 0.999, otherwise (and around 0) absolutely.
void OpenTolerance(double nominal, double d, double& relative, double& absolute)
{
    // Expects a positive d. With nominal 10, d = 2 sets the relative tolerance to 0.2, while d =
    // 15 sets the absolute one to 15. The other tolerance stays, which does no harm as the limits
    // use the wider.
    if (nominal != 0) {
        const double r = d / std::fabs(nominal);
        if (r <= 0.999) {
            relative = r;
            return;
        }
    }
    absolute = d;
}

} // namespace

void CMeasure::ExpandOneSide(double m)
{
    // The factor puts the new limit a hair beyond the value, so rounding does not leave it just
    // outside.
    const double d = (m - nominal) * 1.0000000000001;
    if (m > HighLimit())
        OpenTolerance(nominal, d, relativeHigh, absoluteHigh);
    else if (m < LowLimit())
        OpenTolerance(nominal, -d, relativeLow, absoluteLow);
}

void CMeasure::ExpandToPass(bool bothSides)
{
    const double m = measuredValue;
    ExpandOneSide(m);
    // The second value is the first mirrored at the nominal: nominal 10 and measured 12 give about
    // 8, which opens the low side by the same amount.
    if (bothSides)
        ExpandOneSide(m - 2 * (m - nominal) * 1.0000000000001);
}

void CMeasure::SetDefaultLimits(int category)
{
    if (category < 0 || category >= kVectorCategoryCount)
        return;
    // Percent becomes a fraction, so 5 is stored as 0.05. Unlike DefaultToleranceOf, a category
    // out of range changes nothing.
    const DefaultTolerance& row = kDefaultTolerances[category];
    relativeHigh = relativeLow = row.percent * 0.01;
    absoluteHigh = absoluteLow = row.absolute;
}

void CMeasure::CollectDetectedFailures(std::vector<std::int32_t>& out, FailureStateKind kind, int state) const
{
    // Without an owner there is no selection to ask, and out keeps its earlier content because it
    // is cleared only afterwards.
    if (!test || !test->owner)
        return;
    out.clear();
    for (const auto& r : failureResults) {
        if (!r || r->flags != 0)
            continue;
        // The vector kind skips this test, yet a result in band 0 is still dropped below.
        if (kind != FailureStateKind::Vector && WithinLimits(r->value))
            continue;
        if (r->failureId == kNoFault || !test->owner->IsFailureSelected(r->failureId))
            continue;
        const int band = ClassifyValue(r->value);
        if (band == 0)
            continue;
        // Closes the gap left by band 0: bands -3 to -1 become cells 0 to 2, and bands 1 to 3
        // become cells 3 to 5.
        const int cell = band + 3 - (band > 0 ? 1 : 0);
        bool take = false;
        switch (kind) {
        case FailureStateKind::Binary:
        case FailureStateKind::Vector: take = true; break;
        // Only the side counts here: states 0 to 2 take every failure below the limits, 3 and up
        // every one above.
        case FailureStateKind::Tertiary: take = (state < 3 && cell < 3) || (state >= 3 && cell >= 3); break;
        case FailureStateKind::Histogram: take = cell == state; break;
        }
        if (take)
            out.push_back(r->failureId);
    }
}

// ---- tests -------------------------------------------------------------------

void CarriedObjectArray::serialize(platform::Archive& ar)
{
    platform::serializeObjectArray(ar, items);
}

// Storing writes the current layout in one go; loading takes up each field from its own schema.
// The two orders must stay the same.
void CTest::serialize(platform::Archive& ar)
{
    const std::uint32_t schema = SchemaOf(ar, kClass);
    platform::serializeObjectArray(ar, measurements);
    cursorScript.Serialize(ar);
    measurementScript.Serialize(ar);
    if (ar.isStoring()) {
        ar << name << description << kind << resultsTime << reserved << reportAlarm << userName;
        return;
    }
    ar >> name >> description >> kind;
    if (schema >= 1)
        ar >> resultsTime;
    // Schemas 2 to 5 had these arrays at this place. They must be read to reach the fields behind
    // them and are not written again.
    if (schema >= 2 && schema <= 5)
        platform::readObjectArray(ar, obsoleteFailureArrays);
    if (schema >= 3)
        ar >> reserved;
    if (schema >= 4)
        ar >> reportAlarm;
    if (schema >= 5)
        ar >> userName;
    // Covers data from before schema 5 as well as a name stored empty.
    if (userName.empty())
        userName = name;
    // Measurements of data without the back reference belong to this test.
    for (auto& m : measurements)
        if (m && !m->test)
            m->test = this;
}

// Entries keep the order of the configuration's selection; those not marked as selected are left
// out.
void CTest::LoadSelectedFaults(const Simulation& configuration)
{
    failureGroup.clear();
    for (std::int32_t id : configuration.faultSelection)
        if (FailureSelected(id))
            failureGroup.push_back(id);
}

// ---- runs and test configurations ---------------------------------------------

void SimRun::serialize(platform::Archive& ar)
{
    const std::uint32_t schema = SchemaOf(ar, kClass);
    platform::serializeObjectArray(ar, tests);
    platform::serializeValue(ar, analysis);
    if (ar.isStoring() || schema >= 1) {
        platform::serializeValue(ar, resultsTime);
        platform::serializeValue(ar, faultPartName);
        platform::serializeValue(ar, failureModeName);
    }
}

void Simulation::serialize(platform::Archive& ar)
{
    const std::uint32_t schema = SchemaOf(ar, kClass);
    platform::serializeObjectArray(ar, runs);
    platform::serializeValue(ar, setupName);
    platform::serializeValue(ar, configNumber);
    platform::serializeValue(ar, setupNumber);
    if (ar.isStoring() || schema >= 1)
        platform::serializeDWordArray(ar, faultSelection);
    else
        faultSelection.clear();
}

// Creates the run if it is not there yet, so null comes back only for a number outside the range
// up to All. FindRun is the lookup that adds nothing.
SimRun* Simulation::GetRun(int analysis)
{
    if (analysis < 0 || analysis > static_cast<int>(AnalysisKind::All))
        return nullptr;
    for (auto& r : runs)
        if (r && r->analysis == analysis)
            return r.get();
    runs.push_back(std::make_unique<SimRun>());
    runs.back()->analysis = analysis;
    return runs.back().get();
}

SimRun* Simulation::FindRun(AnalysisKind analysis) const
{
    for (const auto& r : runs)
        if (r && r->analysis == static_cast<std::int32_t>(analysis))
            return r.get();
    return nullptr;
}

// Erasing destroys the run, so pointers obtained from GetRun or FindRun for it must not be used
// afterwards.
void Simulation::RemoveRun(int analysis)
{
    const auto it =
        std::find_if(runs.begin(), runs.end(), [analysis](const auto& r) { return r && r->analysis == analysis; });
    if (it != runs.end())
        runs.erase(it);
}

int Simulation::MeasurementCount() const
{
    std::size_t n = 0;
    for (const auto& r : runs)
        if (r)
            for (const auto& t : r->tests)
                if (t)
                    n += t->measurements.size();
    return static_cast<int>(n);
}

bool Simulation::IsFailureSelected(std::int32_t failure) const
{
    // The mark is read from the stored entry, not from the number passed in.
    return std::any_of(faultSelection.begin(), faultSelection.end(),
                       [failure](std::int32_t e) { return SameFailure(e, failure) && FailureSelected(e); });
}

// The entries go before the first one of a higher part: part 3 lands between parts 1 and 4. This
// relies on the selection being ordered by part.
void Simulation::InsertPartEntries(std::uint32_t part, int modeCount)
{
    auto at = std::find_if(faultSelection.begin(), faultSelection.end(),
                           [part](std::int32_t e) { return FailurePartIndex(e) > part; });
    std::vector<std::int32_t> entries;
    for (int j = 0; j < modeCount; ++j)
        entries.push_back(MakeFailureId(static_cast<int>(part), j, true));
    faultSelection.insert(at, entries.begin(), entries.end());
}

// Brings the entries from first on to modes 0 to modeCount - 1. Stored modes 0 and 2 with a count
// of 3 become 0, 1, 2: the 2 is overwritten by 1 and a new 2 is inserted. Entries that already
// match are left alone and so keep their selection mark.
void Simulation::UpdatePartEntries(std::size_t first, std::uint32_t part, int modeCount)
{
    for (int j = 0; j < modeCount; ++j) {
        const std::size_t at = first + static_cast<std::size_t>(j);
        const std::int32_t wanted = MakeFailureId(static_cast<int>(part), j, true);
        if (at >= faultSelection.size() || FailurePartIndex(faultSelection[at]) != part)
            faultSelection.insert(faultSelection.begin() + static_cast<std::ptrdiff_t>(at), wanted);
        else if (FailureModeIndex(faultSelection[at]) != j)
            faultSelection[at] = wanted;
    }
    // The loop has left exactly modeCount entries of this part from first on, so whatever of the
    // part follows is surplus.
    std::size_t end = first + static_cast<std::size_t>(modeCount);
    std::size_t stop = end;
    while (stop < faultSelection.size() && FailurePartIndex(faultSelection[stop]) == part)
        ++stop;
    faultSelection.erase(faultSelection.begin() + static_cast<std::ptrdiff_t>(end),
                         faultSelection.begin() + static_cast<std::ptrdiff_t>(stop));
}

// A count of -1 means the part is not in the configuration, 0 that it has no failure modes; either
// way its entries go. Counts {2, -1, 1} leave two entries for part 0, none for part 1 and one for
// part 2.
void Simulation::SyncFaultSelection(const std::vector<int>& modeCounts)
{
    // Both bounds are exclusive, and the signed 64-bit type lets -1 stand for "before part 0".
    auto removeParts = [this](long long above, long long below) {
        faultSelection.erase(std::remove_if(faultSelection.begin(), faultSelection.end(),
                                            [above, below](std::int32_t e) {
                                                const long long p = FailurePartIndex(e);
                                                return p > above && p < below;
                                            }),
                             faultSelection.end());
    };
    long long last = -1;
    for (std::size_t i = 0; i < modeCounts.size(); ++i) {
        if (modeCounts[i] < 0)
            continue;
        const auto part = static_cast<std::uint32_t>(i);
        const int count = std::min(modeCounts[i], kMaxFailureModes);
        // Clears the excluded parts between the last included one and this one before this part is
        // located.
        removeParts(last, static_cast<long long>(i));
        const auto first = std::find_if(faultSelection.begin(), faultSelection.end(),
                                        [part](std::int32_t e) { return FailurePartIndex(e) == part; });
        if (first == faultSelection.end())
            InsertPartEntries(part, count);
        else
            UpdatePartEntries(static_cast<std::size_t>(first - faultSelection.begin()), part, count);
        last = static_cast<long long>(i);
    }
    // Entries beyond the last included part name nothing of this
    // configuration (or no part at all).
    removeParts(last, static_cast<long long>(1) << 40);
}

void Simulation::SyncFaultSelection(const SpiceDoc& doc)
{
    // Everything starts as excluded; only present, undeleted parts of this configuration receive a
    // count.
    std::vector<int> modeCounts(doc.parts.size(), -1);
    for (std::size_t i = 0; i < doc.parts.size(); ++i) {
        const Part* p = doc.parts[i].get();
        if (p && p->deletedState == 0 && doc.ConfigHasPart(static_cast<int>(i), configNumber))
            modeCounts[i] = static_cast<int>(p->failures.size());
    }
    SyncFaultSelection(modeCounts);
}

// ---- carried records -----------------------------------------------------------

void Equation::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        ar.writeObject(measurement);
    else
        measurement = ar.readObjectAs<CMeasure>();
    platform::serializeValue(ar, value);
}

void CResults::serialize(platform::Archive& ar)
{
    // No schema is checked here, so a change to these fields would need versioning first.
    platform::serializeValue(ar, firstCount);
    platform::serializeValue(ar, secondCount);
    platform::serializeValue(ar, firstValue);
    platform::serializeValue(ar, secondValue);
    platform::serializeValue(ar, thirdValue);
    platform::serializeValue(ar, flag);
}

} // namespace browser
