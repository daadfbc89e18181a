// The test-design records: stored forms (current and older schemas built
// byte by byte), limits and bands, statistics, per-failure results and the
// failure selection.
#include "fake_drawing.h"

#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"

#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "symbols/versioned_archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace browser;

namespace {

// Little-endian bytes in the archive's encodings, for fixtures of older
// schemas written field by field.
struct RecordFixtureBytes {
    // The data in archive order, appended by the chained calls. A test hands it to LoadRecordFrom,
    // so the order of the calls is the stored layout.
    std::vector<std::uint8_t> bytes;
    // Low byte first: 0x0102 becomes 02 01. Returning the object lets a whole record be written as
    // one chain.
    RecordFixtureBytes& u16(std::uint16_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    RecordFixtureBytes& i32(std::int32_t v)
    {
        // The value goes through unsigned before the shift, so a negative number is cut into its
        // two's complement bytes: -2 becomes FE FF FF FF.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    RecordFixtureBytes& f64(double v)
    {
        // The bit pattern is copied into an integer and cut up by shifts, so the byte order of the
        // fixture doesn't depend on the machine the test runs on.
        std::uint64_t raw = 0;
        std::memcpy(&raw, &v, sizeof raw);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
        return *this;
    }
    RecordFixtureBytes& str(const std::string& s)
    {
        // The length takes one byte and no terminator follows, so this form suits short strings; a
        // size above 255 would lose its upper bits. An empty string is a single zero byte.
        bytes.push_back(static_cast<std::uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // A new object of a class not seen before in the data.
    RecordFixtureBytes& newObject(std::uint16_t schema, const std::string& className)
    {
        // The tag FFFF announces a class description: schema, length of the class name, then its
        // letters. For schema 4 of "CTest" that is FF FF 04 00 05 00 and five letters. The fields
        // of the object follow directly, and each fixture introduces a class name once.
        u16(0xFFFF).u16(schema).u16(static_cast<std::uint16_t>(className.size()));
        bytes.insert(bytes.end(), className.begin(), className.end());
        return *this;
    }
};

// Reads a single object from the front of the bytes and hands its ownership to the caller. With
// `left` given, the count of unread bytes shows whether the loader took exactly the fields of that
// schema: a field too few leaves a rest. Callers preset it to 1, so a 0 must have come from here.
template <class T>
std::unique_ptr<T> LoadRecordFrom(const std::vector<std::uint8_t>& bytes, std::uint64_t* left = nullptr)
{
    platform::MemoryStream ms(bytes);
    platform::Archive ar(ms, platform::Archive::Load);
    auto obj = ar.readOwnedObject<T>();
    if (left)
        *left = ar.remainingBytes();
    return obj;
}

// Writes the objects into one common archive in the given order, so that a later object can refer
// to something an earlier one has already stored. The pointers are borrowed for the call.
std::vector<std::uint8_t> StoreRecords(const std::vector<const platform::Object*>& objects)
{
    platform::MemoryStream ms;
    {
        platform::Archive ar(ms, platform::Archive::Store);
        for (const platform::Object* o : objects)
            ar.writeObject(o);
        // The archive is closed and its scope left before the bytes are taken from the stream, so
        // that nothing still buffered is lost.
        ar.close();
    }
    return ms.data();
}

// Builds a configuration with a TRAN run holding one test of two measurements, then an empty AC
// run. The tests rely on that order: runs[0] is TRAN and runs[1] is AC. Nearly every field gets a
// value of its own, so that a skipped or exchanged field shows after loading.
std::unique_ptr<Simulation> SampleTestConfiguration()
{
    auto sim = std::make_unique<Simulation>();
    sim->configNumber = 2;
    sim->setupNumber = 5;
    sim->setupName = "Transient";
    // The middle entry is not selected, so both states of the selection bit go through the
    // archive.
    sim->faultSelection = {MakeFailureId(1, 0, true), MakeFailureId(1, 1, false), MakeFailureId(4, 0, true)};
    // A new configuration has no runs; GetRun appends the one asked for and keeps ownership, so
    // the pointer is good as long as the run stays in the configuration.
    SimRun* run = sim->GetRun(static_cast<int>(AnalysisKind::TRAN));
    run->resultsTime = 1700000000;
    run->faultPartName = "R1";
    run->failureModeName = "Open";
    auto test = std::make_unique<CTest>();
    test->name = "Trise";
    test->userName = "rise of out";
    test->description = "10-90 %";
    test->kind = 9;
    test->resultsTime = 1700000001;
    test->reportAlarm = 1;
    test->cursorScript.text = "homeCursors(__#0//)";
    test->measurementScript.text = "echo __#1//";
    // The two measurements differ in index, enabled flag and mean (1.5 and 2.5), which reveals a
    // mix-up of their order.
    for (int i = 0; i < 2; ++i) {
        auto m = std::make_unique<CMeasure>();
        // A plain back pointer. It stays right when the test is moved into the run below, because
        // moving the unique_ptr doesn't move the object.
        m->test = test.get();
        m->vectorIndex = i;
        m->enabled = i == 0;
        m->mean = 1.5 + i;
        m->standardDeviation = 0.25;
        m->sampleCount = 4;
        m->status = MeasureStatus::Measured;
        m->measuredValue = 2.2e-6;
        m->relativeHigh = 0.05;
        m->relativeLow = 0.07;
        m->nominal = 2.2e-6;
        m->absoluteHigh = 1e-9;
        m->absoluteLow = 2e-9;
        m->SetFailureResult(MakeFailureId(1, 0, true), 3.3e-6, 0);
        // A result can also be kept for the circuit without a fault; kNoFault is an ordinary key
        // here.
        m->SetFailureResult(kNoFault, 2.2e-6, kNotSimulated);
        test->measurements.push_back(std::move(m));
    }
    run->tests.push_back(std::move(test));
    // Called for its effect alone: it appends the AC run, which stays without tests.
    sim->GetRun(static_cast<int>(AnalysisKind::AC));
    return sim;
}

TEST(TestRecords, TestConfigurationRoundTripKeepsEveryStoredField)
{
    auto original = SampleTestConfiguration();
    std::uint64_t left = 1;
    auto loaded = LoadRecordFrom<Simulation>(StoreRecords({original.get()}), &left);
    EXPECT_EQ(left, 0u);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->configNumber, 2);
    EXPECT_EQ(loaded->setupNumber, 5);
    EXPECT_EQ(loaded->setupName, "Transient");
    EXPECT_EQ(loaded->faultSelection, original->faultSelection);
    ASSERT_EQ(loaded->runs.size(), 2u);
    // Analysis kind 0 is AC and 3 is TRAN; the runs come back in the order they were created, not
    // sorted by kind.
    EXPECT_EQ(loaded->runs[1]->analysis, 0);
    const SimRun& run = *loaded->runs[0];
    EXPECT_EQ(run.analysis, 3);
    EXPECT_EQ(run.resultsTime, 1700000000);
    EXPECT_EQ(run.faultPartName, "R1");
    EXPECT_EQ(run.failureModeName, "Open");
    ASSERT_EQ(run.tests.size(), 1u);
    const CTest& test = *run.tests[0];
    EXPECT_EQ(test.name, "Trise");
    EXPECT_EQ(test.userName, "rise of out");
    EXPECT_EQ(test.description, "10-90 %");
    EXPECT_EQ(test.kind, 9);
    EXPECT_EQ(test.resultsTime, 1700000001);
    EXPECT_EQ(test.reportAlarm, 1);
    EXPECT_EQ(test.cursorScript.text, "homeCursors(__#0//)");
    EXPECT_EQ(test.measurementScript.text, "echo __#1//");
    ASSERT_EQ(test.measurements.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const CMeasure& m = *test.measurements[i];
        const CMeasure& o = *run.tests[0]->measurements[i];
        // The back pointer must lead to the loaded test that owns the measurement, not to the one
        // that was stored.
        EXPECT_EQ(m.test, &test) << i;
        EXPECT_EQ(m.vectorIndex, static_cast<int>(i));
        EXPECT_EQ(m.enabled, i == 0);
        EXPECT_EQ(m.mean, 1.5 + static_cast<double>(i));
        EXPECT_EQ(m.standardDeviation, 0.25);
        EXPECT_EQ(m.sampleCount, 4);
        EXPECT_EQ(m.status, MeasureStatus::Measured);
        EXPECT_EQ(m.measuredValue, o.measuredValue);
        EXPECT_EQ(m.relativeHigh, 0.05);
        EXPECT_EQ(m.relativeLow, 0.07);
        EXPECT_EQ(m.nominal, 2.2e-6);
        EXPECT_EQ(m.absoluteHigh, 1e-9);
        EXPECT_EQ(m.absoluteLow, 2e-9);
        ASSERT_EQ(m.failureResults.size(), 2u);
        EXPECT_EQ(m.failureResults[0]->failureId, MakeFailureId(1, 0, true));
        EXPECT_EQ(m.failureResults[0]->value, 3.3e-6);
        EXPECT_EQ(m.failureResults[1]->failureId, kNoFault);
        EXPECT_EQ(m.failureResults[1]->flags, kNotSimulated);
    }
}

// Stores three unrelated top-level records in one archive. What matters is that the equation,
// which merely points at a measurement, finds the loaded object again instead of getting a second
// copy.
TEST(TestRecords, CarriedRecordsRoundTripAndEquationRefersBackToItsMeasurement)
{
    CTest test;
    test.name = "Max";
    test.measurements.push_back(std::make_unique<CMeasure>());
    test.measurements[0]->test = &test;
    Equation equation;
    equation.measurement = test.measurements[0].get();
    equation.value = -7;
    CResults results;
    results.firstCount = 3;
    results.secondCount = 4;
    results.firstValue = 1.25;
    results.secondValue = -2.5;
    results.thirdValue = 1e-12;
    results.flag = 0;

    // The test is stored first, so its measurement is already in the archive when the equation
    // names it. The loading side must read in the same order and from one archive, which is why
    // LoadRecordFrom, made for a single object, isn't used.
    platform::MemoryStream ms(StoreRecords({&test, &equation, &results}));
    platform::Archive ar(ms, platform::Archive::Load);
    auto loadedTest = ar.readOwnedObject<CTest>();
    auto loadedEquation = ar.readOwnedObject<Equation>();
    auto loadedResults = ar.readOwnedObject<CResults>();
    EXPECT_EQ(ar.remainingBytes(), 0u);
    ASSERT_EQ(loadedTest->measurements.size(), 1u);
    // Compares addresses, not contents: an equal copy would not do.
    EXPECT_EQ(loadedEquation->measurement, loadedTest->measurements[0].get());
    EXPECT_EQ(loadedEquation->value, -7);
    EXPECT_EQ(loadedResults->firstCount, 3);
    EXPECT_EQ(loadedResults->secondCount, 4);
    EXPECT_EQ(loadedResults->firstValue, 1.25);
    EXPECT_EQ(loadedResults->secondValue, -2.5);
    EXPECT_EQ(loadedResults->thirdValue, 1e-12);
    EXPECT_EQ(loadedResults->flag, 0);
}

TEST(TestRecords, TestConfigurationOfSchemaZeroLoadsWithoutFailureSelection)
{
    // The runs come first, complete and nested, then the configuration's own fields. In schema 0 a
    // run ends after its analysis kind and the configuration after the set-up number, so no bytes
    // for a failure selection follow.
    RecordFixtureBytes b;
    b.newObject(0, "Simulation").u16(1);    // one run
    b.newObject(0, "SimRun").u16(0).i32(1); // no tests, analysis DC
    b.str("Setup A").i32(3).i32(8);         // set-up name, configuration, set-up number
    std::uint64_t left = 1;
    auto sim = LoadRecordFrom<Simulation>(b.bytes, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(sim->setupName, "Setup A");
    EXPECT_EQ(sim->configNumber, 3);
    EXPECT_EQ(sim->setupNumber, 8);
    EXPECT_TRUE(sim->faultSelection.empty());
    ASSERT_EQ(sim->runs.size(), 1u);
    EXPECT_EQ(sim->runs[0]->analysis, 1);
    // Time and fault names are not in this data, so they must hold the values of a newly made run.
    EXPECT_EQ(sim->runs[0]->resultsTime, 0);
    EXPECT_TRUE(sim->runs[0]->faultPartName.empty());
}

// A nested old record: the test has schema 4 while its measurement has schema 0, so each class
// must go by its own schema number. A wrong choice in the measurement would shift every field of
// the test that follows it.
TEST(TestRecords, TestOfSchemaFourHoldsObsoleteArraysAndTakesNameAsUserName)
{
    RecordFixtureBytes b;
    b.newObject(4, "CTest").u16(1);
    // A measurement of schema 0: list, then the fields up to the absolute
    // low tolerance; no results, enabled flag or test reference.
    b.newObject(0, "CMeasure").u16(0);
    b.i32(2).i32(0).i32(0).i32(5); // vector index, reserved, status measured, 5 samples
    b.f64(4.0).f64(0.5).i32(86);   // mean, deviation, reserved
    // The measured value comes first, the nominal value fourth and the absolute low tolerance
    // last, as the checks below show.
    b.f64(4.5).f64(0.2).f64(0.3).f64(4.0).f64(0.01).f64(0.02);
    b.str("cursor").str("");                  // cursor script, measurement script
    b.str("Max").str("peak").i32(6);          // name, description, kind
    b.i32(1234);                              // results time
    // The array is no longer used but must still be read, because two more numbers of the test
    // stand behind it.
    b.u16(1).newObject(0, "CObArray").u16(0); // one obsolete (empty) array
    b.i32(2).i32(1);                          // reserved, report alarm
    std::uint64_t left = 1;
    auto test = LoadRecordFrom<CTest>(b.bytes, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(test->name, "Max");
    // This schema has no separate user name, so the name serves for both.
    EXPECT_EQ(test->userName, "Max");
    EXPECT_EQ(test->description, "peak");
    EXPECT_EQ(test->kind, 6);
    EXPECT_EQ(test->resultsTime, 1234);
    EXPECT_EQ(test->reportAlarm, 1);
    EXPECT_EQ(test->cursorScript.text, "cursor");
    EXPECT_EQ(test->obsoleteFailureArrays.size(), 1u);
    ASSERT_EQ(test->measurements.size(), 1u);
    const CMeasure& m = *test->measurements[0];
    // The old measurement stores no reference to its test and no enabled flag; loading sets the
    // back pointer to the owner and leaves the measurement enabled.
    EXPECT_EQ(m.test, test.get());
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.vectorIndex, 2);
    EXPECT_EQ(m.sampleCount, 5);
    EXPECT_EQ(m.status, MeasureStatus::Measured);
    EXPECT_EQ(m.measuredValue, 4.5);
    EXPECT_EQ(m.nominal, 4.0);
    EXPECT_EQ(m.absoluteLow, 0.02);
    EXPECT_TRUE(m.failureResults.empty());

    // The obsolete arrays are never written again.
    auto again = LoadRecordFrom<CTest>(StoreRecords({test.get()}));
    EXPECT_TRUE(again->obsoleteFailureArrays.empty());
    EXPECT_EQ(again->reportAlarm, 1);
}

TEST(TestRecords, OldestSchemasReadOnlyTheirFields)
{
    RecordFixtureBytes t;
    // No measurements, two empty scripts, the name, an empty description and the kind; the data
    // ends there.
    t.newObject(0, "CTest").u16(0).str("").str("").str("Mean").str("").i32(3);
    std::uint64_t left = 1;
    auto test = LoadRecordFrom<CTest>(t.bytes, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(test->kind, 3);
    EXPECT_EQ(test->userName, "Mean");
    // Fields beyond the end of the old record keep their initial values, 2 and 0.
    EXPECT_EQ(test->reserved, 2);
    EXPECT_EQ(test->reportAlarm, 0);

    RecordFixtureBytes d;
    d.newObject(0, "CMeasuredData").f64(-1.5).i32(MakeFailureId(3, 2, true));
    auto data = LoadRecordFrom<CMeasuredData>(d.bytes, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(data->value, -1.5);
    EXPECT_EQ(data->failureId, MakeFailureId(3, 2, true));
    // Schema 0 holds just the value and the failure, so the flags stay clear.
    EXPECT_EQ(data->flags, 0);
}

TEST(TestRecords, DrawingStreamKeepsTestConfigurationsWithTheirTests)
{
    browsertest::Drawing written;
    written.doc->simulations.push_back(SampleTestConfiguration());
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        // The version must be set before the first record is written. The reading archive below is
        // given none.
        ar.version = 10;
        ASSERT_TRUE(written.doc->SerializeBrowser(ar));
        ar.close();
    }
    browsertest::Drawing read;
    platform::MemoryStream in(ms.data());
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    ASSERT_TRUE(read.doc->SerializeBrowser(ar));
    ASSERT_EQ(read.doc->simulations.size(), 1u);
    const Simulation& sim = *read.doc->simulations.front();
    EXPECT_EQ(sim.faultSelection, written.doc->simulations.front()->faultSelection);
    ASSERT_EQ(sim.runs.size(), 2u);
    ASSERT_EQ(sim.runs[0]->tests.size(), 1u);
    const CTest& test = *sim.runs[0]->tests[0];
    ASSERT_EQ(test.measurements.size(), 2u);
    // The back pointers must also be right when the records are loaded as part of a whole drawing.
    EXPECT_EQ(test.measurements[1]->test, &test);
    // Both come from the first run; the AC run adds none.
    EXPECT_EQ(sim.MeasurementCount(), 2);
}

TEST(TestRecords, TruncatedRecordFailsWithArchiveError)
{
    // The temporary configuration lives until the end of this statement, so the borrowed pointer
    // is good for the whole of the storing.
    auto bytes = StoreRecords({SampleTestConfiguration().get()});
    // Three bytes short, the last read runs out of data. Loading has to throw then, not return a
    // half-filled record.
    bytes.resize(bytes.size() - 3);
    EXPECT_THROW(LoadRecordFrom<Simulation>(bytes), platform::ArchiveError);
}

// The tolerances to set, then the two limits expected from them; the rows below depend on this
// order.
struct LimitCase {
    double nominal, relHigh, relLow, absHigh, absLow;
    double high, low;
};

TEST(TestRecords, LimitsTakeTheWiderBoundOnEachSide)
{
    // A limit lies away from the nominal value by the larger of the absolute tolerance and the
    // relative one times the magnitude of the nominal. For 0.001 the relative part is 0.0001, so
    // the absolute 0.001 wins and gives 0.002 and 0. For -10 the distance is 1, giving -9 above
    // and -11 below; using the sign would swap the sides.
    const LimitCase cases[] = {
        {0, 0.1, 0.1, 0.001, 0.001, 0.001, -0.001},
        {10, 0.1, 0.1, 0.001, 0.001, 11, 9},
        {-10, 0.1, 0.1, 0.001, 0.001, -9, -11},
        {0.001, 0.1, 0.1, 0.001, 0.001, 0.002, 0},
        {100, 0.05, 0.2, 1, 1, 105, 80},
        {5, 0, 0, 0, 0, 5, 5},
    };
    for (const LimitCase& c : cases) {
        CMeasure m;
        m.nominal = c.nominal;
        m.relativeHigh = c.relHigh;
        m.relativeLow = c.relLow;
        m.absoluteHigh = c.absHigh;
        m.absoluteLow = c.absLow;
        EXPECT_DOUBLE_EQ(m.HighLimit(), c.high) << c.nominal;
        EXPECT_DOUBLE_EQ(m.LowLimit(), c.low) << c.nominal;
    }
}

TEST(TestRecords, BandsAndPassJudgement)
{
    CMeasure m; // limits 9 and 11 around 10, width 2
    // The tolerances keep their initial values, 0.1 relative and 0.001 absolute on both sides,
    // which gives the limits named above.
    m.nominal = 10;
    // Band 0 includes both limits. Outside it the bands are one width apart: 13 and 15 open bands
    // 2 and 3, while 7 and 5 still belong to -1 and -2. Band 3 and band -3 have no outer end, so
    // 1e9 is 3 as well.
    const struct {
        double value;
        int band;
    } cases[] = {{10, 0},     {11, 0},   {std::nextafter(11.0, 12.0), 1},
                 {12.99, 1},  {13, 2},   {14.99, 2},
                 {15, 3},     {1e9, 3},  {9, 0},
                 {8.999, -1}, {7, -1},   {6.99, -2},
                 {5, -2},     {4.99, -3}};
    for (const auto& c : cases) {
        EXPECT_EQ(m.ClassifyValue(c.value), c.band) << c.value;
        m.measuredValue = c.value;
        m.status = MeasureStatus::Measured;
        EXPECT_EQ(m.Passes(), c.band == 0) << c.value;
        // The status outranks the value: a failed test doesn't pass even with 10, the nominal
        // value.
        m.status = MeasureStatus::TestFailed;
        EXPECT_FALSE(m.Passes()) << c.value;
    }
    // With equal limits the width is 0, so there is no room for the bands between: the smallest
    // miss lands in the outermost one.
    CMeasure flat; // equal limits
    flat.nominal = 1;
    flat.relativeHigh = flat.relativeLow = flat.absoluteHigh = flat.absoluteLow = 0;
    EXPECT_EQ(flat.ClassifyValue(1), 0);
    EXPECT_EQ(flat.ClassifyValue(1.0001), 3);
    EXPECT_EQ(flat.ClassifyValue(0.9999), -3);
}

TEST(TestRecords, StateLimitsOfHistogramAndVectorSplits)
{
    CMeasure m; // limits 9 and 11
    m.nominal = 10;
    double high = 0, low = 0;
    // Note the order of the arguments: high comes before low. A histogram state is a band number,
    // so 1 covers the first width above the limits, 11 to 13, and -2 the second below them, 5 to
    // 7.
    m.GetStateLimits(high, low, 1, FailureStateKind::Histogram);
    EXPECT_DOUBLE_EQ(low, 11);
    EXPECT_DOUBLE_EQ(high, 13);
    m.GetStateLimits(high, low, -2, FailureStateKind::Histogram);
    EXPECT_DOUBLE_EQ(low, 5);
    EXPECT_DOUBLE_EQ(high, 7);
    for (int i = 0; i < 4; ++i)
        m.SetFailureResult(MakeFailureId(i, 0, true), 100.0 + i, 0);
    m.GetStateLimits(high, low, 0, FailureStateKind::Vector); // result 3
    // The range is as wide as the limits and centred on that failure's result: 103 plus and minus
    // 1.
    EXPECT_DOUBLE_EQ(low, 102);
    EXPECT_DOUBLE_EQ(high, 104);
    m.GetStateLimits(high, low, 1, FailureStateKind::Vector); // beyond the results
    // Without a result to centre on, the measurement's own limits are returned.
    EXPECT_DOUBLE_EQ(low, 9);
    EXPECT_DOUBLE_EQ(high, 11);
    // The binary split has no bands, so the state number 5 has no influence.
    m.GetStateLimits(high, low, 5, FailureStateKind::Binary);
    EXPECT_DOUBLE_EQ(low, 9);
}

// ExpandToPass widens the tolerance on the side the measured value missed, by a hair more than
// needed, so that rounding can't leave the value outside. The cases show which tolerance is chosen
// and what stays untouched.
TEST(TestRecords, ExpandToPassOpensTheMissedSide)
{
    CMeasure relative;
    relative.nominal = 10;
    relative.measuredValue = 12;
    relative.ExpandToPass(false);
    // The miss is 2 on a nominal of 10, so the relative tolerance goes from 0.1 to just over 0.2.
    // The low side keeps its 0.1.
    EXPECT_GT(relative.relativeHigh, 0.2);
    EXPECT_LT(relative.relativeHigh, 0.2 + 1e-9);
    EXPECT_EQ(relative.relativeLow, 0.1);
    EXPECT_TRUE(relative.WithinLimits(12));

    CMeasure absolute;
    absolute.nominal = 0.001;
    absolute.measuredValue = 1;
    absolute.ExpandToPass(false);
    // Reaching 1 from 0.001 would take a relative tolerance of 999; instead the absolute one grows
    // to the distance, 0.999.
    EXPECT_EQ(absolute.relativeHigh, 0.1);
    EXPECT_NEAR(absolute.absoluteHigh, 0.999, 1e-9);
    EXPECT_TRUE(absolute.WithinLimits(1));

    CMeasure below;
    // With a nominal of 0 a relative tolerance has no effect at all, so the absolute one has to
    // cover the distance of 3.
    below.nominal = 0;
    below.measuredValue = -3;
    below.ExpandToPass(false);
    EXPECT_NEAR(below.absoluteLow, 3, 1e-9);
    EXPECT_EQ(below.absoluteHigh, 0.001);

    CMeasure both;
    both.nominal = 10;
    both.measuredValue = 12;
    // With true the opposite side opens by the same amount, so 8, the mirror image of 12, passes
    // too. The measured value itself must come out unchanged.
    both.ExpandToPass(true);
    EXPECT_EQ(both.measuredValue, 12);
    EXPECT_TRUE(both.WithinLimits(12));
    EXPECT_TRUE(both.WithinLimits(8));
    EXPECT_NEAR(both.relativeLow, both.relativeHigh, 1e-9);

    CMeasure inside;
    inside.nominal = 10;
    inside.measuredValue = 10.5;
    // 10.5 already lies between 9 and 11, so nothing is widened, not even when both sides are
    // asked for.
    inside.ExpandToPass(true);
    EXPECT_EQ(inside.relativeHigh, 0.1);
    EXPECT_EQ(inside.relativeLow, 0.1);
}

TEST(TestRecords, DefaultLimitsByCategory)
{
    CMeasure m;
    m.SetDefaultLimits(3); // voltage
    EXPECT_DOUBLE_EQ(m.relativeHigh, 0.001);
    EXPECT_DOUBLE_EQ(m.relativeLow, 0.001);
    EXPECT_DOUBLE_EQ(m.absoluteHigh, 0.0001);
    EXPECT_DOUBLE_EQ(m.absoluteLow, 0.0001);
    m.SetDefaultLimits(6);
    EXPECT_EQ(m.relativeHigh, 0);
    EXPECT_EQ(m.absoluteLow, 15);
    // An unknown category changes nothing, so the 15 set by category 6 remains.
    m.SetDefaultLimits(8); // no such category
    EXPECT_EQ(m.absoluteLow, 15);
    EXPECT_EQ(DefaultToleranceOf(7).letter, 'T');

    // Leading blanks and upper or lower case don't matter, and the first letter decides. For names
    // with "@" it is the letter after the bracket: "@q1[ic]" counts as a current like "i(v1)".
    // Names that fit nowhere, empty ones and those with nothing in the bracket fall back to 3,
    // voltage.
    const struct {
        const char* name;
        int category;
    } names[] = {{"R1", 0},  {"  l(x)", 1}, {"cap", 2},     {"V(out)", 3}, {"i(v1)", 4},   {"Pk_Pk", 5}, {"Trise", 7},
                 {"Max", 3}, {"", 3},       {"@q1[ic]", 4}, {"@r1[p]", 5}, {"@m1[gm]", 3}, {"@d1", 3},   {"@r1[", 3}};
    for (const auto& n : names)
        EXPECT_EQ(ClassifyVectorName(n.name), n.category) << n.name;
    CMeasure byName;
    byName.SetDefaultLimits("v(out)");
    EXPECT_DOUBLE_EQ(byName.absoluteHigh, 0.0001);
}

// Sample standard deviation by the two-pass formula.
double TwoPassDeviation(const std::vector<double>& values)
{
    // One value has no spread, and the divisor below would be 0.
    if (values.size() < 2)
        return 0;
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= static_cast<double>(values.size());
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    // Divides by the count less one, as for a sample: for 1 and 2 the squares add up to 0.5,
    // giving about 0.707.
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

TEST(TestRecords, RunningStatisticsMatchTheTwoPassFigures)
{
    // The values near 1e9 are the hard case: their spread is tiny against their size, and a method
    // that subtracts large sums of squares would lose it. The single value and the equal ones must
    // give exactly no spread.
    const std::vector<std::vector<double>> series = {
        {1, 2}, {1, 2, 3, 4}, {5}, {10, 10, 10}, {1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 5}, {-3, 7, 0.5, 2e-3, 11, -8}};
    for (const auto& values : series) {
        CMeasure m;
        double mean = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            m.measuredValue = values[i];
            // The argument asks for a new series, and the result tells whether one was started.
            EXPECT_EQ(m.UpdateStatistics(i == 0), i == 0);
            mean += values[i];
        }
        mean /= static_cast<double>(values.size());
        const double expected = TwoPassDeviation(values);
        EXPECT_EQ(m.sampleCount, static_cast<int>(values.size()));
        EXPECT_NEAR(m.mean, mean, 1e-12 * std::fabs(mean) + 1e-12);
        // The fixed part of the tolerance is needed where the expected deviation is 0.
        EXPECT_NEAR(m.standardDeviation, expected, 1e-9 * expected + 1e-12) << values.size() << " values";
    }
}

TEST(TestRecords, StatisticsWithoutSamplesStartASeries)
{
    // A count of zero or below means there is nothing to continue. The series starts by itself
    // although false is passed, and the stale mean 99 and deviation 5 are dropped.
    for (std::int32_t count : {0, -4}) {
        CMeasure m;
        m.sampleCount = count;
        m.mean = 99;
        m.standardDeviation = 5;
        m.measuredValue = 7;
        EXPECT_TRUE(m.UpdateStatistics(false));
        EXPECT_EQ(m.sampleCount, 1);
        EXPECT_EQ(m.mean, 7);
        EXPECT_EQ(m.standardDeviation, 0);
        m.measuredValue = 9;
        EXPECT_FALSE(m.UpdateStatistics(false));
        EXPECT_TRUE(std::isfinite(m.standardDeviation));
        // 7 and 9 have the mean 8, squares adding up to 2 and a divisor of 1.
        EXPECT_DOUBLE_EQ(m.standardDeviation, std::sqrt(2.0));
    }
}

TEST(TestRecords, PerFailureResultsOverwriteTheFirstMatch)
{
    CMeasure m;
    double value = 0;
    EXPECT_EQ(m.FindFailureResult(kNoFault, value), -1);
    m.SetFailureResult(kNoFault, 1.0, 0);
    m.SetFailureResult(MakeFailureId(2, 1, true), 2.0, kFailedSimulation);
    // Same key as the first call: the entry is overwritten in place with value and flags, so the
    // list stays at two and the entry keeps index 0.
    m.SetFailureResult(kNoFault, 3.0, kNotSimulated);
    ASSERT_EQ(m.failureResults.size(), 2u);
    EXPECT_EQ(m.FindFailureResult(kNoFault, value), 0);
    EXPECT_EQ(value, 3.0);
    std::int32_t id = 0, flags = 0;
    ASSERT_TRUE(m.GetFailureResultAt(1, id, value, flags));
    EXPECT_EQ(id, MakeFailureId(2, 1, true));
    EXPECT_EQ(flags, kFailedSimulation);
    // Valid positions run from 0 to the count less one; both neighbours of that range are refused.
    EXPECT_FALSE(m.GetFailureResultAt(2, id, value, flags));
    EXPECT_FALSE(m.GetFailureResultAt(-1, id, value, flags));
}

// A failure counts as detected when it is selected, was simulated without failing and its result
// lies outside the limits. Each of the results below breaks one of these conditions or meets them
// all.
TEST(TestRecords, DetectedFailuresBySplitKind)
{
    Simulation sim;
    const std::int32_t high = MakeFailureId(0, 0, true), low = MakeFailureId(0, 1, true),
                       inside = MakeFailureId(1, 0, true), unselected = MakeFailureId(1, 1, false),
                       failed = MakeFailureId(2, 0, true);
    sim.faultSelection = {high, low, inside, unselected, failed};
    CTest test;
    auto owned = std::make_unique<CMeasure>();
    CMeasure& m = *owned;
    test.measurements.push_back(std::move(owned));
    m.test = &test;
    m.nominal = 10;                       // limits 9 and 11
    // Bit 0 of an id is the selection mark. Results are matched to the selection without regard to
    // it, and the id is returned as stored here, hence the masked value in the expected lists.
    m.SetFailureResult(high & ~1, 20, 0); // band 3, cell 5; stored without the bit
    // Band -1 is cell 2 and band 3 is cell 5: four bands but three cells apart, because the
    // passing band 0 has no cell.
    m.SetFailureResult(low, 8.5, 0);      // band -1, cell 2
    m.SetFailureResult(inside, 9.5, 0);   // within
    m.SetFailureResult(unselected, 0, 0); // not selected
    m.SetFailureResult(failed, 30, kFailedSimulation);
    // Far outside the limits, yet not reported: the circuit without a fault is no failure to
    // detect.
    m.SetFailureResult(kNoFault, 30, 0);
    m.measuredValue = 10;

    std::vector<std::int32_t> out = {42};
    // The selection is reached through the test's owner. Without one the call returns early and
    // leaves the output list as it was.
    m.CollectDetectedFailures(out, FailureStateKind::Binary, 0); // no owner yet
    EXPECT_EQ(out, std::vector<std::int32_t>{42});
    test.owner = &sim;
    const struct {
        FailureStateKind kind;
        int state;
        std::vector<std::int32_t> found;
    } cases[] = {
        {FailureStateKind::Binary, 0, {high & ~1, low}},
        {FailureStateKind::Vector, 0, {high & ~1, low}},
        {FailureStateKind::Tertiary, 0, {low}},
        {FailureStateKind::Tertiary, 4, {high & ~1}},
        {FailureStateKind::Histogram, 5, {high & ~1}},
        {FailureStateKind::Histogram, 2, {low}},
        {FailureStateKind::Histogram, 3, {}},
    };
    for (const auto& c : cases) {
        // The list is replaced on each call and not appended to; the last case must turn a filled
        // list into an empty one.
        m.CollectDetectedFailures(out, c.kind, c.state);
        EXPECT_EQ(out, c.found) << static_cast<int>(c.kind) << " state " << c.state;
    }
    // Judging the stored results must leave the measurement's own value alone.
    EXPECT_EQ(m.measuredValue, 10);
}

TEST(TestRecords, RunsAreFoundAppendedAndRemovedByKind)
{
    Simulation sim;
    SimRun* tran = sim.GetRun(3);
    ASSERT_NE(tran, nullptr);
    EXPECT_EQ(sim.runs.size(), 1u);
    EXPECT_EQ(sim.GetRun(3), tran);
    EXPECT_EQ(sim.GetRun(static_cast<int>(AnalysisKind::All))->analysis, 4);
    // Kinds outside 0 to 4 give null and append nothing, so the count below is still two.
    EXPECT_EQ(sim.GetRun(5), nullptr);
    EXPECT_EQ(sim.GetRun(-1), nullptr);
    EXPECT_EQ(sim.runs.size(), 2u);
    tran->tests.push_back(std::make_unique<CTest>());
    tran->tests[0]->measurements.push_back(std::make_unique<CMeasure>());
    EXPECT_EQ(sim.MeasurementCount(), 1);
    // The argument is an analysis kind, not a position: a run stands at index 1, but none has kind
    // 1, so nothing goes.
    sim.RemoveRun(1);
    EXPECT_EQ(sim.runs.size(), 2u);
    // This destroys the TRAN run with its tests, after which `tran` may no longer be used.
    sim.RemoveRun(3);
    ASSERT_EQ(sim.runs.size(), 1u);
    EXPECT_EQ(sim.runs[0]->analysis, 4);
    EXPECT_EQ(sim.MeasurementCount(), 0);
    EXPECT_STREQ(AnalysisKeyword(3), "TRAN");
    EXPECT_STREQ(AnalysisKeyword(4), "");
}

constexpr std::int32_t SelId(int part, int mode, bool selected)
{
    return MakeFailureId(part, mode, selected);
}

// The selection must hold one entry per failure mode of each included part, in order of part and
// mode. Syncing keeps the mark of entries that still fit, drops those without a part or mode, and
// adds new ones as selected.
TEST(TestRecords, FailureSelectionFollowsTheParts)
{
    // In "mode renumbered" the old list has mode 1 of part 1 without mode 0 before it. That entry
    // doesn't stand where it is expected, so its cleared mark is not kept and both modes come out
    // selected.
    const struct {
        const char* what;
        std::vector<std::int32_t> before;
        std::vector<int> modeCounts; // -1: deleted or not in the configuration
        std::vector<std::int32_t> after;
    } cases[] = {
        {"fresh", {}, {2, -1, 1}, {SelId(0, 0, true), SelId(0, 1, true), SelId(2, 0, true)}},
        {"count grew",
         {SelId(0, 0, false), SelId(0, 1, true)},
         {3},
         {SelId(0, 0, false), SelId(0, 1, true), SelId(0, 2, true)}},
        {"count fell", {SelId(0, 0, false), SelId(0, 1, true), SelId(0, 2, false)}, {1}, {SelId(0, 0, false)}},
        {"part left",
         {SelId(0, 0, true), SelId(1, 0, false), SelId(2, 0, false)},
         {1, -1, 1},
         {SelId(0, 0, true), SelId(2, 0, false)}},
        {"beyond the last part", {SelId(0, 0, false), SelId(3, 0, false)}, {1, 0}, {SelId(0, 0, false)}},
        {"mode renumbered", {SelId(1, 1, false)}, {-1, 2}, {SelId(1, 0, true), SelId(1, 1, true)}},
        {"inserted in part order", {SelId(2, 0, false)}, {-1, 1, 1}, {SelId(1, 0, true), SelId(2, 0, false)}},
        {"no part included", {SelId(0, 0, true)}, {-1}, {}},
        {"no parts", {SelId(0, 0, true)}, {}, {}},
        {"at most 32 modes", {}, {40}, {}},
    };
    for (const auto& c : cases) {
        Simulation sim;
        sim.faultSelection = c.before;
        sim.SyncFaultSelection(c.modeCounts);
        // This case has no list to compare with; of 40 modes the first 32 are taken, numbered 0 to
        // 31.
        if (std::string(c.what) == "at most 32 modes") {
            ASSERT_EQ(sim.faultSelection.size(), 32u);
            EXPECT_EQ(FailureModeIndex(sim.faultSelection.back()), 31);
            EXPECT_EQ(FailurePartIndex(sim.faultSelection.back()), 0u);
            continue;
        }
        EXPECT_EQ(sim.faultSelection, c.after) << c.what;
    }
}

TEST(TestRecords, FailureSelectionOfADocumentCountsOnlyItsConfigurationsLiveParts)
{
    browsertest::Drawing d;
    const int first = browsertest::AddPart(d, "R", "1k", {"a", "0"}, 0);
    const int other = browsertest::AddPart(d, "R", "2k", {"a", "b"}, 1);
    const int deleted = browsertest::AddPart(d, "R", "3k", {"b", "0"}, 0);
    const int last = browsertest::AddPart(d, "C", "1u", {"a", "0"}, 0);
    const std::pair<int, std::size_t> modes[] = {{first, 2}, {other, 1}, {deleted, 1}, {last, 1}};
    for (const auto& [id, count] : modes) {
        browser::Part* p = d.doc->partAt(id);
        // The failure lists are replaced by ones of known length, so the expected ids don't depend
        // on what a new part brings along.
        ASSERT_NE(p, nullptr);
        p->failures.clear();
        for (std::size_t i = 0; i < count; ++i)
            p->failures.push_back(std::make_unique<browser::Failure>());
    }
    d.doc->partAt(deleted)->deletedState = 1;
    d.doc->SelectConfig(0);
    // Makes sure the second part really is outside configuration 0; otherwise the result below
    // would prove nothing.
    ASSERT_FALSE(d.doc->ConfigHasPart(other, 0));
    Simulation sim;
    sim.configNumber = 0;
    // Starts with entries of just the two parts that don't count. Both are marked as selected and
    // must still disappear.
    sim.faultSelection = {SelId(other, 0, true), SelId(deleted, 0, true)};
    sim.SyncFaultSelection(*d.doc);
    // The part number in an id is the part's id in the document, so the excluded parts leave gaps
    // and the others are not renumbered.
    EXPECT_EQ(sim.faultSelection,
              (std::vector<std::int32_t>{SelId(first, 0, true), SelId(first, 1, true), SelId(last, 0, true)}));
}

TEST(TestRecords, TestTakesTheSelectedFailuresInOrder)
{
    Simulation sim;
    sim.faultSelection = {SelId(0, 0, false), SelId(0, 1, true), SelId(5, 0, true)};
    CTest test;
    // An old entry that must be gone afterwards: loading replaces the group.
    test.failureGroup = {123};
    test.LoadSelectedFaults(sim);
    EXPECT_EQ(test.failureGroup, (std::vector<std::int32_t>{SelId(0, 1, true), SelId(5, 0, true)}));
    // The mark in the id asked for is ignored; the one in the selection decides. So part 5 is
    // found although asked for without the mark, and mode 0 of part 0 is not, although asked for
    // with it.
    EXPECT_TRUE(sim.IsFailureSelected(SelId(5, 0, false)));
    EXPECT_FALSE(sim.IsFailureSelected(SelId(0, 0, true)));
    EXPECT_FALSE(sim.IsFailureSelected(kNoFault));
    EXPECT_TRUE(SameFailure(SelId(7, 3, true), SelId(7, 3, false)));
    EXPECT_EQ(FailurePartIndex(SelId(7, 3, true)), 7u);
    EXPECT_EQ(FailureModeIndex(SelId(7, 3, true)), 3);
}

} // namespace
