/*
 * Checks graph vectors from their stored bytes up to their links with interpreter records. Small
 * builders make archive bytes, imported columns or records entered in a plot, and the tests feed
 * these to a CGraphVector and read its state back. The archive tests go through one load and one
 * store helper, which attach the version pass that serialize works under. Expected limits and
 * shapes come either from tables written by hand or from a separate reading that takes one value
 * at a time. Tests with linked records declare their plot fixture before the vectors, because a
 * vector still writes to its record when it is destroyed.
 */
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_vector.h"
#include "viewer/graph/tests/archive_bytes.h"
#include "viewer/graph/tests/interpreter_environment.h"
#include "viewer/graph/tests/value_by_value_limits.h"
#include "viewer/graph/vector_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using graph::CGraphVector;
using graph::ImportedColumn;
using script::ScriptPlot;
using script::ScriptVector;

namespace {

using graph_test::Bytes;
using B = graph_test::ArchiveBytes;

// Real vector v(out) = 1, 2.5 of index 1 in volts, made by "let v(out)=x".
Bytes real_fixture(bool with_increasing = true)
{
    B b;
    // The point count and the complex flag come first, then the points, the two names and the
    // limits 1 and 2.5, which here agree with the points.
    b.i32(2).i32(0).f64(1.0).f64(2.5).text("v(out)").text("v(out)").f64(1.0).f64(2.5);
    b.i32(0).i32(0);
    // Form version 1 has no such field, so passing false gives bytes that are four shorter and
    // must be read and written with version 1.
    if (with_increasing)
        b.i32(1);
    // The 12 counts the characters of the source text without the zero byte that follows them. A
    // text of length zero, as in the complex fixture, has no such byte.
    b.i32(1).units("volt").i32(12).raw("let v(out)=x").u8(0);
    return b.b;
}

// Complex frequency scale 1, 10 (imaginary parts 0, -1) of index 0 without
// units or source text; the stored limits are stale on purpose.
Bytes complex_fixture()
{
    B b;
    // Complex points are stored as pairs, real part before imaginary part, so a count of 2 is
    // followed by four doubles.
    b.i32(2).i32(1).f64(1.0).f64(0.0).f64(10.0).f64(-1.0).text("frequency").text("freq");
    b.f64(-5.0).f64(5.0).i32(1).i32(0).i32(1).i32(0).null_object().i32(0);
    return b.b;
}

// Reads one vector from the bytes under the given form version. An ArchiveError passes straight
// through to the caller. After a successful load no byte may be left over, which catches a field
// that serialize forgot to read. The vector outlives the stream and the archive, which end with
// this call.
std::unique_ptr<CGraphVector> load(const Bytes& bytes, int version = 4)
{
    platform::MemoryStream stream(bytes);
    platform::Archive ar(stream, platform::Archive::Load);
    graph::GraphArchivePass pass(version, graph::kArchiveDocument);
    platform::ArchivePassScope scope(ar, pass);
    auto v = std::make_unique<CGraphVector>();
    v->serialize(ar);
    EXPECT_EQ(ar.remainingBytes(), 0u);
    return v;
}

// Writes the vector under the given form version and returns the bytes. The inner block closes the
// archive and then ends the scope, the pass and the archive, in that order, before the stream's
// bytes are taken.
Bytes store(CGraphVector& v, int version = 4)
{
    platform::MemoryStream stream;
    {
        platform::Archive ar(stream, platform::Archive::Store);
        graph::GraphArchivePass pass(version, graph::kArchiveDocument);
        platform::ArchivePassScope scope(ar, pass);
        v.serialize(ar);
        ar.close();
    }
    return stream.data();
}

// Makes a new buffer at each call, so tests can tell by comparing pointers whether two holders
// share their points.
std::shared_ptr<script::RealData> reals(std::initializer_list<double> values)
{
    return std::make_shared<script::RealData>(values);
}

// An interpreter record entered in a plot, as the interpreter keeps them.
struct PlotFixture {
    // Head of the linked list of records. It holds plain pointers and owns none of them; records
    // does.
    ScriptPlot plot;
    // Owns the records. Each one stands in its own allocation, so pointers returned by add stay
    // valid when this vector grows.
    std::vector<std::unique_ptr<ScriptVector>> records;

    // Enters a new permanent real record at the head of the plot's list and returns a pointer that
    // is good as long as the fixture lives. The data must not be null, since their size is read
    // for the length, and that has to happen before the buffer is moved into the record.
    ScriptVector* add(const std::string& name, std::shared_ptr<script::RealData> data)
    {
        auto v = std::make_unique<ScriptVector>();
        v->name = name;
        v->flags = script::VEC_REAL | script::VEC_PERMANENT;
        v->length = static_cast<std::int32_t>(data->size());
        v->real_data = std::move(data);
        v->plot = &plot;
        v->next = plot.vectors;
        plot.vectors = v.get();
        records.push_back(std::move(v));
        return records.back().get();
    }
};

// ---------------------------------------------------------------------------
// Archive form

TEST(GraphVectorArchive, RealVectorReadsEveryFieldAndWritesTheSameBytes)
{
    // Each field is checked on its own before the bytes are compared, so that a failure names the
    // field. The unit stored as "volt" reads back as "volts", yet the singular form must be
    // written again.
    auto v = load(real_fixture());
    EXPECT_EQ(v->Length(), 2);
    EXPECT_FALSE(v->Complex());
    EXPECT_EQ(v->GetValueAt(1), 2.5);
    EXPECT_EQ(v->Name(), "v(out)");
    EXPECT_EQ(v->DataName(), "v(out)");
    EXPECT_EQ(v->Minimum(), 1.0);
    EXPECT_EQ(v->Maximum(), 2.5);
    EXPECT_TRUE(v->Increasing());
    EXPECT_EQ(v->Index(), 1);
    EXPECT_EQ(v->GetUnitsText(), "volts");
    EXPECT_EQ(v->GetSourceText(), "let v(out)=x");
    EXPECT_TRUE(v->IsOrphan());
    EXPECT_EQ(store(*v), real_fixture());
}

TEST(GraphVectorArchive, LinkedVectorStoresTheFixtureBytes)
{
    // The same bytes must come out when the vector is built from an interpreter record instead of
    // an archive. No limits are set here, so the stored 1, 2.5 and the increasing flag have to
    // come from the constructor's own look at the points.
    PlotFixture f;
    ScriptVector* rec = f.add("v(out)", reals({1.0, 2.5}));
    script::vec_set_units_text(rec, "volt");
    rec->source_text = "let v(out)=x";
    CGraphVector v("v(out)", rec, 1);
    EXPECT_EQ(store(v), real_fixture());
}

TEST(GraphVectorArchive, ComplexDataRecomputeTheirLimitsOnLoading)
{
    // The fixture claims the limits -5 and 5. The points 1+0i and 10-1i give 1 to 10 for the real
    // parts and -1 to 0 for the imaginary parts, and these must replace what was stored.
    auto v = load(complex_fixture());
    EXPECT_TRUE(v->IsComplex());
    EXPECT_EQ(v->Minimum(), 1.0);
    EXPECT_EQ(v->Maximum(), 10.0);
    EXPECT_EQ(v->ImaginaryMinimum(), -1.0);
    EXPECT_EQ(v->ImaginaryMaximum(), 0.0);
    EXPECT_EQ(v->GetImaginary(1), -1.0);
    EXPECT_EQ(v->GetUnits(), nullptr);
    EXPECT_EQ(v->GetSourceLineCount(), 0);
    Bytes expected = complex_fixture();
    // The recomputed limits are what is written back.
    B limits;
    limits.f64(1.0).f64(10.0);
    // The limits start at byte 55: 8 for the count and the complex flag, 32 for four doubles, 10
    // for "frequency" and 5 for "freq", each text taking one byte more than its characters. A
    // change to any earlier field of the fixture moves this offset.
    std::copy(limits.b.begin(), limits.b.end(), expected.begin() + 8 + 32 + 10 + 5);
    EXPECT_EQ(store(*v), expected);
}

TEST(GraphVectorArchive, VersionOneCarriesNoIncreasingFlag)
{
    // The points 1, 2.5 do rise, but the flag stays false. Loading real data keeps what the
    // archive says, and version 1 says nothing, whereas complex data are judged anew.
    auto v = load(real_fixture(false), 1);
    EXPECT_FALSE(v->Increasing());
    EXPECT_EQ(v->Index(), 1);
    EXPECT_EQ(store(*v, 1), real_fixture(false));
}

// Every way the stored form can end early or be damaged: the load either
// succeeds or raises an archive error.
TEST(GraphVectorArchive, EveryTruncationRaisesAnArchiveError)
{
    for (const Bytes& full : {real_fixture(), complex_fixture()}) {
        // The full length is left out, as it must load. The longest cut of the real fixture drops
        // just the zero byte after the source text, and even that has to raise the error.
        for (std::size_t cut = 0; cut < full.size(); ++cut) {
            Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_THROW(load(part), platform::ArchiveError) << "cut at " << cut;
        }
    }
}

TEST(GraphVectorArchive, EverySingleByteCorruptionLoadsOrRaisesAnArchiveError)
{
    for (const Bytes& full : {real_fixture(), complex_fixture()})
        graph_test::for_each_corruption(full, [](platform::Archive& ar, std::size_t) {
            CGraphVector v;
            v.serialize(ar);
            // Reached when the damaged bytes still load. A damaged count may then change the
            // length, but the vector must not hold more points than it reports.
            EXPECT_LE(v.PointCount(), v.Length());
        });
}

TEST(GraphVectorArchive, CountsBeyondTheDataFailBeforeAllocating)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each count is far larger than the bytes behind it, or negative. 0x10000000 complex points of
    // 16 bytes make exactly 2^32 bytes, which would wrap to 0 in 32-bit arithmetic and slip past a
    // size check. The source text cases fill the earlier fields with valid empty values so that
    // the load gets as far as the text's count. A failed allocation raises another type of
    // exception and would fail the test.
    const Case cases[] = {
        {"huge length", B().i32(0x7FFFFFFF).i32(0).f64(1.0).b},
        {"huge complex length", B().i32(0x10000000).i32(1).b},
        {"negative length", B().i32(-1).i32(0).b},
        {"huge source text", B().i32(0)
                                 .i32(0)
                                 .text("a")
                                 .text("a")
                                 .f64(0)
                                 .f64(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .i32(0)
                                 .null_object()
                                 .i32(0x7FFFFFFF)
                                 .raw("abc")
                                 .b},
        {"negative source text",
         B().i32(0).i32(0).text("a").text("a").f64(0).f64(0).i32(0).i32(0).i32(0).i32(0).null_object().i32(-2).b},
    };
    for (const Case& c : cases)
        EXPECT_THROW(load(c.bytes), platform::ArchiveError) << c.what;
}

// ---------------------------------------------------------------------------
// Limits and shape flags

// A column of the values, real or complex with zero imaginary parts.
ImportedColumn sweep_column(const std::string& name, int unit_kind, bool complex, const std::vector<double>& values)
{
    // The column's own minimum and maximum are not filled in, so a vector made from it needs
    // ComputeLimits before its limits or shape flags are read.
    ImportedColumn col;
    col.name = name;
    col.unit_kind = unit_kind;
    col.complex = complex;
    for (double x : values)
        complex ? col.complex_values.push_back({x, 0}) : col.real.push_back(x);
    return col;
}

TEST(GraphVectorLimits, ShapeFlagsFollowTheData)
{
    struct Case {
        const char* what;
        bool complex;
        std::vector<double> values;
        bool log_spaced, non_positive, increasing, non_monotonic;
    };
    // Non-monotonic means that the values step both ways or not at all, so constant and empty data
    // count as such. A falling vector is the one with both increasing and non_monotonic false. The
    // empty vector also counts as non-positive, although its minimum stays at DBL_MAX. A zero at
    // the start of a log sweep takes away the log-spaced flag but not the rise.
    const Case cases[] = {
        {"empty", false, {}, false, true, false, true},
        {"real rising", false, {1, 2, 3}, false, false, true, false},
        {"real falling", false, {3, 2, 1}, false, false, false, false},
        {"real constant", false, {2, 2}, false, false, false, true},
        {"real up and down", false, {1, 3, 2}, false, false, false, true},
        {"log sweep", true, {1, 10, 100, 1000}, true, false, true, false},
        {"log sweep with zero", true, {0, 10, 100, 1000}, false, true, true, false},
        {"linear sweep", true, {1, 2, 3}, false, false, true, false},
    };
    for (const Case& c : cases) {
        CGraphVector v(sweep_column(c.what, 0, c.complex, c.values), 1);
        v.ComputeLimits();
        EXPECT_EQ(v.LogSpaced(), c.log_spaced) << c.what;
        EXPECT_EQ(v.NonPositive(), c.non_positive) << c.what;
        EXPECT_EQ(v.Increasing(), c.increasing) << c.what;
        EXPECT_EQ(v.NonMonotonic(), c.non_monotonic) << c.what;
    }
}

// A sweep's scale tells a logarithmic sweep by its spacing, real or complex:
// the real frequencies of an output listing grow by one ratio per point.
// Real values of other units never make one.
TEST(GraphVectorLimits, LogSweepsAreKnownByTheirSpacing)
{
    // Point i is first * ratio^i, computed from the start each time, so rounding does not build up
    // along the sweep.
    const auto sweep = [](double first, double ratio, int points) {
        std::vector<double> values;
        for (int i = 0; i < points; ++i)
            values.push_back(first * std::pow(ratio, i));
        return values;
    };
    struct Case {
        const char* what;
        bool complex;
        std::vector<double> values;
        bool log_sweep;
        int unit_kind = graph::kUnitKindFrequency;
    };
    // Printed values need some tolerance: 12.58925/10 is 1.258925 while the next ratio is about
    // 1.258926. A fixed tolerance on the ratio is not enough, though, because the narrow linear
    // sweep has ratios 1.00001 and 1.0000099999, only about 1e-10 apart, and must still be
    // refused. The case whose ratio changes from 10 to 20 at its last point shows that the check
    // has to reach the end. A falling sweep is refused despite its constant ratio.
    const Case cases[] = {
        {"decade, 10 a decade", false, sweep(10, std::pow(10.0, 0.1), 61), true},
        {"octave, 4 an octave", false, sweep(1e3, std::pow(2.0, 0.25), 20), true},
        {"as printed with 7 digits", false, {10, 12.58925, 15.84893, 19.95262, 25.11886}, true},
        {"linear", false, {10, 110, 210, 310, 410}, false},
        {"narrow linear", false, {1e6, 1e6 + 10, 1e6 + 20, 1e6 + 30}, false},
        {"growing steps, no one ratio", false, {1, 2, 4, 7, 11}, false},
        {"time from zero", false, {0, 1e-6, 3e-6, 7e-6}, false},
        {"negative start", false, {-1, -10, -100}, false},
        {"falling", false, {1000, 100, 10}, false},
        {"ratio changes once", false, {1, 10, 100, 1000, 20000}, false},
        {"two points", false, {10, 100}, false},
        {"decade of seconds", false, {1, 10, 100, 1000}, false, 3},
        {"complex decade", true, {1, 10, 100, 1000}, true},
        {"complex linear", true, {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        CGraphVector v(sweep_column("frequency", c.unit_kind, c.complex, c.values), 0);
        v.ComputeLimits();
        EXPECT_EQ(v.IsLogSweep(), c.log_sweep) << c.what;
        // IsLogSweep may be true for real frequencies while LogSpaced remains false, so the two
        // must not be used in place of each other.
        if (!c.complex) {
            EXPECT_FALSE(v.LogSpaced()) << c.what << ": the stored flag stays that of complex data";
        }
    }
}

// The limits are found several values at a time, with the last few values
// on their own: an odd value (low, high, a step back, NaN) at every place
// of every short length must give what a value-by-value reading gives.
TEST(GraphVectorLimits, EveryPlaceOfEveryLengthCounts)
{
    const auto expect = graph_test::ReadValueByValue;
    const double odd_values[] = {-50, 50, 0.5, std::nan("")};
    for (std::size_t n = 1; n <= 11; ++n)
        for (std::size_t at = 0; at < n; ++at)
            for (const double odd : odd_values) {
                std::vector<double> real(n), imaginary(n);
                for (std::size_t i = 0; i < n; ++i) {
                    real[i] = 1.0 + static_cast<double>(i);
                    imaginary[i] = -static_cast<double>(i);
                }
                real[at] = odd;
                // The odd value goes in mirrored and negated, so the two parts have their extremes
                // at different places. With n=4, at=1 and odd=0.5 the real parts are 1, 0.5, 3, 4
                // and the imaginary parts 0, -1, -0.5, -3. The limits are then 0.5 to 4 and -3 to
                // 0, and the real parts step both ways.
                imaginary[n - 1 - at] = -odd;
                ImportedColumn plain, complex;
                plain.real = real;
                complex.complex = true;
                for (std::size_t i = 0; i < n; ++i)
                    complex.complex_values.push_back({real[i], imaginary[i]});
                const graph_test::ValueByValueLimits want = expect(real), want_imaginary = expect(imaginary);
                const std::string where =
                    "n=" + std::to_string(n) + " at=" + std::to_string(at) + " odd=" + std::to_string(odd);
                // The shape of complex data is that of their real parts, so both columns must meet
                // the same expectation. NaN equals nothing, itself included, so the limits pass
                // these comparisons only as ordinary numbers, even where the odd value is NaN.
                for (const ImportedColumn* column : {&plain, &complex}) {
                    CGraphVector v(*column, 1);
                    v.ComputeLimits();
                    EXPECT_EQ(v.Minimum(), want.minimum) << where;
                    EXPECT_EQ(v.Maximum(), want.maximum) << where;
                    EXPECT_EQ(v.NonMonotonic(), want.rise == want.fall) << where;
                    EXPECT_EQ(v.Increasing(), want.rise && !want.fall) << where;
                }
                CGraphVector v(complex, 1);
                v.ComputeLimits();
                EXPECT_EQ(v.ImaginaryMinimum(), want_imaginary.minimum) << where;
                EXPECT_EQ(v.ImaginaryMaximum(), want_imaginary.maximum) << where;
            }
}

TEST(GraphVectorLimits, EmptyVectorKeepsTheUnsetLimits)
{
    // The unset limits are the wrong way round, minimum above maximum, so the first ordinary value
    // compared with them replaces both.
    CGraphVector v;
    v.ComputeLimits();
    EXPECT_EQ(v.Minimum(), DBL_MAX);
    EXPECT_EQ(v.Maximum(), -DBL_MAX);
}

// New data clear the non-monotonic and log-spaced marks of old data, so
// that cursors hidden for constant data come back.
TEST(GraphVectorLimits, RefreshJudgesTheShapeAfresh)
{
    PlotFixture f;
    ScriptVector* rec = f.add("x", reals({5, 5, 5}));
    CGraphVector v("x", rec, 0);
    EXPECT_TRUE(v.NonMonotonic());
    // The record gets another buffer, and the vector is told of it by Refresh. The new data again
    // have three points, so the record's length still fits.
    rec->real_data = reals({1, 2, 3});
    v.Refresh();
    EXPECT_FALSE(v.NonMonotonic());
    EXPECT_TRUE(v.Increasing());
    EXPECT_EQ(v.Maximum(), 3.0);
}

// ---------------------------------------------------------------------------
// Import and append

TEST(GraphVectorImport, PhaseInDegreesIsUnwrapped)
{
    ImportedColumn col;
    col.name = "vp(out)";
    col.unit_kind = graph::kUnitKindDegrees;
    col.real = {170, -170, -100};
    CGraphVector v(col, 1);
    // A jump of more than 180 degrees is taken as a full turn: -170 after 170 becomes 190, and
    // -100 then becomes 260. The appended -90 must go on from the unwrapped 260 and not from the
    // raw -100, which gives 270.
    EXPECT_EQ(v.GetValueAt(1), 190.0);
    EXPECT_EQ(v.GetValueAt(2), 260.0);
    ImportedColumn more = col;
    more.real = {-90};
    ASSERT_TRUE(v.Append(more));
    EXPECT_EQ(v.Length(), 4);
    EXPECT_EQ(v.GetValueAt(3), 270.0);
}

TEST(GraphVectorImport, AppendOfTheOtherKindChangesNothing)
{
    ImportedColumn col;
    col.name = "v";
    col.real = {1, 2};
    CGraphVector v(col, 1);
    ImportedColumn other;
    other.complex = true;
    other.complex_values = {{1, 1}};
    // A refused append must leave the vector usable: the real block after it lands at index 2,
    // right behind the two old points.
    EXPECT_FALSE(v.Append(other));
    EXPECT_EQ(v.Length(), 2);
    col.real = {7};
    EXPECT_TRUE(v.Append(col));
    EXPECT_EQ(v.GetValueAt(2), 7.0);
}

// A vector read in blocks ends with the limits and shape of all its points,
// as one recomputation over them finds them: the maximum or minimum may lie
// in any block, and the step from one block into the next counts.
TEST(GraphVectorImport, AppendedBlocksJoinTheLimitsAndShape)
{
    struct Case {
        const char* what;
        std::vector<std::vector<double>> blocks;
    } cases[] = {
        {"the maximum in the last block", {{0, 1, 2}, {3, 4}, {5, 9}}},
        {"the minimum in a middle block", {{5, 6}, {-3, 7}, {8}}},
        {"falling all along", {{9, 8}, {7, 6}, {5}}},
        {"a fall only from one block into the next", {{1, 2, 3}, {2.5, 4}}},
        {"constant first, then rising", {{2, 2}, {2, 3}}},
        {"constant throughout", {{4, 4}, {4}, {4, 4}}},
        {"one point a block", {{1}, {0}, {2}}},
        {"positive after a negative start", {{-1, 1}, {2, 3}}},
    };
    for (const Case& c : cases) {
        ImportedColumn col;
        col.name = "v";
        col.real = c.blocks.front();
        // The first block must not be empty, since the iterator found is dereferenced.
        col.minimum = *std::min_element(col.real.begin(), col.real.end());
        col.maximum = *std::max_element(col.real.begin(), col.real.end());
        CGraphVector v(col, 1);
        std::vector<double> all = col.real;
        for (std::size_t b = 1; b < c.blocks.size(); ++b) {
            // Only the points are replaced; the column still carries the first block's minimum and
            // maximum. In the first case it says 2 while the last block holds 9, so the limits of
            // an appended block have to come from its points.
            col.real = c.blocks[b];
            ASSERT_TRUE(v.Append(col)) << c.what;
            all.insert(all.end(), col.real.begin(), col.real.end());
        }
        const graph_test::ValueByValueLimits e = graph_test::ReadValueByValue(all);
        EXPECT_EQ(v.Length(), static_cast<std::int32_t>(all.size())) << c.what;
        EXPECT_EQ(v.Minimum(), e.minimum) << c.what;
        EXPECT_EQ(v.Maximum(), e.maximum) << c.what;
        EXPECT_EQ(v.NonPositive(), e.minimum <= 0) << c.what;
        EXPECT_EQ(v.NonMonotonic(), e.rise == e.fall) << c.what;
        EXPECT_EQ(v.Increasing(), e.rise && !e.fall) << c.what;
    }
}

// Complex blocks: the real parts' limits and the imaginary parts' limits
// take every block.
TEST(GraphVectorImport, AppendedComplexBlocksJoinBothPartsLimits)
{
    ImportedColumn col;
    col.name = "v";
    col.complex = true;
    col.complex_values = {{1, -1}, {2, 0}};
    CGraphVector v(col, 1);
    // Sets the limits of both parts for the first block, 1 to 2 and -1 to 0, which the append then
    // widens to 0.5 to 3 and -4 to 7. The real parts run 1, 2, 0.5, 3 and so step both ways.
    v.ComputeLimits();
    col.complex_values = {{0.5, 7}, {3, -4}};
    ASSERT_TRUE(v.Append(col));
    EXPECT_EQ(v.Minimum(), 0.5);
    EXPECT_EQ(v.Maximum(), 3.0);
    EXPECT_EQ(v.ImaginaryMinimum(), -4.0);
    EXPECT_EQ(v.ImaginaryMaximum(), 7.0);
    EXPECT_TRUE(v.NonMonotonic());
}

// A block appended to a vector whose points another holder shares (an undo
// copy) leaves that holder's points as they were.
TEST(GraphVectorImport, AppendLeavesSharedPointsAlone)
{
    ImportedColumn col;
    col.name = "v";
    col.real = {1, 2};
    CGraphVector v(col, 1);
    // A second holder of the buffer. Append must then put the longer data in a new buffer, since
    // growing the shared one in place would give this holder a third point.
    const CGraphVector::RealBuffer held = v.real_data();
    col.real = {3};
    ASSERT_TRUE(v.Append(col));
    EXPECT_EQ(v.Length(), 3);
    EXPECT_EQ(v.GetValueAt(2), 3.0);
    EXPECT_EQ(held->size(), 2u);
    EXPECT_NE(held, v.real_data());
}

// A copy holds its original's points without a second buffer, yet stands
// for points of its own: it does not count as sharing its original's data,
// neither sees the other's later changes, and the record it is stored into
// gets buffers of its own.
TEST(GraphVectorCopy, ACopyHoldsTheSamePointsWithoutASecondBuffer)
{
    ImportedColumn col;
    col.name = "v";
    col.real = {1, 2, 3};
    CGraphVector original(col, 1);
    CGraphVector copy(original, true);
    EXPECT_EQ(copy.real_data(), original.real_data());
    // SharesData is false although the buffer pointers are equal, so it does not answer whether
    // two vectors hold one buffer.
    EXPECT_FALSE(copy.SharesData(original));
    EXPECT_TRUE(copy.IsEqual(original, true));

    col.real = {4};
    ASSERT_TRUE(original.Append(col));
    EXPECT_EQ(original.Length(), 4);
    EXPECT_EQ(copy.Length(), 3);
    EXPECT_EQ(copy.real_data()->size(), 3u);
    EXPECT_EQ(copy.GetValueAt(2), 3.0);

    CGraphVector second(copy, true);
    second.StoreToVector(true);
    // Storing gives the record a buffer apart from the one shared with copy, and the vector moves
    // to it as well. Record and vector then share their points, while copy keeps the old buffer.
    EXPECT_NE(second.Record()->real_data, copy.real_data());
    EXPECT_EQ(second.Record()->real_data, second.real_data());
    EXPECT_EQ(second.GetValueAt(2), 3.0);
}

// ---------------------------------------------------------------------------
// Names and comparisons

TEST(GraphVectorNames, DataNamesMatchByPrefixOrWithoutIndexSuffix)
{
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    // Names with different endings after an underscore match if the part before it agrees, and
    // there case counts: "V(out)_1" does not match "v(out)_1". An index suffix such as "#2" is
    // dropped and the rest compared without regard to case. "#12345" is too long for an index
    // suffix and stays part of the name.
    const Case cases[] = {
        {"v(out)_1", "v(out)_2", true},   {"v(out)#2", "V(OUT)", true},    {"v(out)", "v(out2)", false},
        {"v(out)_1", "v(out)", false},    {"V(out)_1", "v(out)_1", false}, {"_x", "_X", true},
        {"abc#12345", "ABC#12345", true}, {"abc#12345", "abc", false},
    };
    for (const Case& c : cases) {
        ImportedColumn ca, cb;
        ca.name = c.a;
        cb.name = c.b;
        CGraphVector a(ca, 1), b(cb, 1);
        EXPECT_EQ(a.IsCompatible(b, true), c.match) << c.a << " / " << c.b;
        // Without the name check these pairs are all compatible, as their units agree.
        EXPECT_TRUE(a.IsCompatible(b, false));
    }
}

TEST(GraphVectorNames, UnitsMustAgreeForCompatibility)
{
    ImportedColumn volts, amps;
    volts.name = amps.name = "v";
    volts.unit_kind = 2;
    amps.unit_kind = 1;
    // a and c differ in index alone, which does not count for compatibility. Different units rule
    // it out even when names are not compared.
    CGraphVector a(volts, 1), b(amps, 1), c(volts, 2);
    EXPECT_FALSE(a.IsCompatible(b, false));
    EXPECT_TRUE(a.IsCompatible(c, true));
}

TEST(GraphVectorNames, SourceLinesSplitOnLineEnds)
{
    CGraphVector v;
    v.Record()->source_text = "let a=1\r\nlet b=a\r\n";
    // The line end that closes the text does not open a third, empty line. Asking for a line past
    // the last gives an empty text, and GetSourceText returns the last line, not the whole source.
    EXPECT_EQ(v.GetSourceLineCount(), 2);
    EXPECT_EQ(v.GetSourceLine(0), "let a=1");
    EXPECT_EQ(v.GetSourceLine(1), "let b=a");
    EXPECT_EQ(v.GetSourceLine(2), "");
    EXPECT_EQ(v.GetSourceText(), "let b=a");
}

TEST(GraphVectorValues, CountInRangeStopsAfterTheFirstPointAboveTheBound)
{
    ImportedColumn col;
    col.real = {0, 1, 2, 3, 4, 1};
    CGraphVector v(col, 0);
    // The walk skips 0 and ends at 3, so the final 1 is not counted although it lies in the range.
    // The result suits rising data and is no full count for others.
    EXPECT_EQ(v.CountInRange(1, 2), 3); // 1, 2 and the 3 that ends the walk
    EXPECT_EQ(v.CountInRange(10, 20), 0);
    EXPECT_EQ(v.GetValueAt(-1), 0.0);
    EXPECT_EQ(v.GetValueAt(6), 0.0);
    EXPECT_DOUBLE_EQ(v.GetMean(), 11.0 / 6);
}

TEST(GraphVectorValues, EqualityComparesThePoints)
{
    ImportedColumn col;
    col.real = {1, 2};
    CGraphVector a(col, 1), b(col, 2);
    EXPECT_TRUE(a.IsEqual(b, false));
    // The two vectors hold equal points and differ only in their index, 1 and 2, which the
    // stricter comparison takes into account.
    EXPECT_FALSE(a.IsEqual(b, true));
    col.real = {1, 3};
    CGraphVector c(col, 1);
    EXPECT_FALSE(a.IsEqual(c, false));
    ScriptVector rec;
    rec.length = 2;
    rec.real_data = reals({1, 2});
    EXPECT_TRUE(a.HasSameData(rec));
    rec.real_data = reals({1, 2.5});
    EXPECT_FALSE(a.HasSameData(rec));
}

// ---------------------------------------------------------------------------
// Links and ownership

TEST(GraphVectorLinks, LettingGoOfALinkedRecordClearsItsMarks)
{
    PlotFixture f;
    ScriptVector* rec = f.add("v", reals({1, 2}));
    rec->graph_link = 7;
    {
        CGraphVector v("v", rec, 1);
        EXPECT_TRUE(v.IsValid());
        EXPECT_TRUE(v.IsLive());
        EXPECT_EQ(v.real_data(), rec->real_data);
    }
    EXPECT_EQ(rec->flags & script::VEC_PERMANENT, 0);
    EXPECT_EQ(rec->graph_link, 0u);
}

TEST(GraphVectorLinks, AttachingHandsSourceTextAndUnitsToTheNewRecord)
{
    PlotFixture f;
    ScriptVector* rec = f.add("v(out)", reals({4, 5, 6}));
    auto v = load(real_fixture());
    // Source text and units travel from the old record to the new one, while the points go the
    // other way: the length becomes 3 and the maximum 6 instead of the loaded 2 and 2.5.
    v->AttachVector(rec);
    EXPECT_EQ(v->Record(), rec);
    EXPECT_EQ(rec->source_text, "let v(out)=x");
    EXPECT_EQ(script::vec_get_units_text(rec), "volts");
    EXPECT_EQ(v->Length(), 3);
    EXPECT_EQ(v->Maximum(), 6.0);
    EXPECT_TRUE(v->IsValid());
}

TEST(GraphVectorLinks, CopiesOwnTheirDataAndRecord)
{
    PlotFixture f;
    ScriptVector* rec = f.add("v", reals({1, 2}));
    script::vec_set_units_text(rec, "volt");
    CGraphVector linked("v", rec, 1);
    // With true the copy's record names no plot; with false, as for kept below, it still names the
    // original's plot. Both copies are orphans, so a plot pointer in the record does not prove a
    // live link.
    CGraphVector copy(linked, true);
    EXPECT_NE(copy.Record(), rec);
    EXPECT_TRUE(copy.IsOrphan());
    EXPECT_EQ(copy.Record()->plot, nullptr);
    EXPECT_FALSE(copy.SharesData(linked));
    EXPECT_TRUE(copy.IsEqual(linked, true));
    EXPECT_EQ(copy.UnitsText(), "volts");
    CGraphVector kept(linked, false);
    EXPECT_EQ(kept.Record()->plot, &f.plot);
    EXPECT_TRUE(kept.IsOrphan()); // marked orphan, though it names the plot
}

TEST(GraphVectorLinks, StoreToVectorMakesARecordOfTheGraphVector)
{
    ImportedColumn col;
    col.name = "w";
    col.real = {1, 2};
    CGraphVector v(col, 1);
    EXPECT_TRUE(v.IsOrphan());
    v.StoreToVector(true);
    EXPECT_EQ(v.Record()->name, "w");
    EXPECT_EQ(v.Record()->length, 2);
    EXPECT_EQ(v.Record()->flags, script::VEC_DETACHED | script::VEC_PERMANENT | script::VEC_REAL);
    // The result tells whether this call changed the vector's own state, so a repeated call gives
    // false. The first call gives true even though the record already carries VEC_PERMANENT from
    // the store.
    EXPECT_TRUE(v.MakePermanent());
    EXPECT_FALSE(v.MakePermanent());
    EXPECT_TRUE(v.MarkOrphan());
    EXPECT_FALSE(v.MarkOrphan());
}

TEST(GraphVectorLinks, SwapsExchangeContentsOrRecords)
{
    ImportedColumn ca, cb;
    ca.name = "a";
    ca.real = {1};
    ca.unit_kind = 2;
    cb.name = "b";
    cb.real = {2, 3};
    CGraphVector a(ca, 1), b(cb, 2);
    ScriptVector* ra = a.Record();
    a.StoreToVector(true);
    // Names and units change sides while each vector keeps its record, so a is now "b" on the
    // record ra. GetUnitsText follows the swap, but UnitsText still gives the cached text.
    a.SwapContents(b);
    EXPECT_EQ(a.Name(), "b");
    EXPECT_EQ(a.Record(), ra);
    EXPECT_EQ(a.GetUnitsText(), "unknown");
    EXPECT_EQ(a.UnitsText(), "volts"); // the cached texts stay
    EXPECT_EQ(b.GetUnitsText(), "volts");
    // This exchanges the records and the names with them: ra goes to b, and a is called "a" again.
    a.SwapLinks(b);
    EXPECT_EQ(b.Record(), ra);
    EXPECT_EQ(a.Name(), "a");
}

TEST(VectorNames, IndexSuffixIsTheLastHashAmongTheLastFourCharacters)
{
    struct Case {
        const char* name;
        int position;
    };
    // The suffix is a '#' with at most three characters after it: "v(out)#123" has it at 6, while
    // in "v(out)#1234" it lies outside the last four characters. With several, the last one
    // counts, so "a#b#c" gives 3. A '#' at position 0 is no suffix, since cutting there would
    // leave an empty name; "#2" therefore stays whole below.
    const Case cases[] = {
        {"a#", 1},         {"#", -1},           {"#abc", -1}, {"", -1},     {"v(out)", -1}, {"v(out)#2", 6},
        {"v(out)#123", 6}, {"v(out)#1234", -1}, {"a#b#c", 3}, {"abcd#", 4}, {"ab#cde", 2},  {"i(v1)#12#3", 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graph::FindVectorIndexSuffix(c.name), c.position) << c.name;
    EXPECT_EQ(graph::WithoutIndexSuffix("v(out)#2"), "v(out)");
    EXPECT_EQ(graph::WithoutIndexSuffix("#2"), "#2");
}

} // namespace
