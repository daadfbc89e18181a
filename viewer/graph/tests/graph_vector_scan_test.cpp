// Limits of long real vectors. Once the values have stepped both up and
// down, the scan follows the extremes alone; an extreme, a NaN or the only
// step back found anywhere after that point must count as in a
// value-by-value reading.
#include "viewer/graph/graph_vector.h"
#include "viewer/graph/tests/interpreter_environment.h"
#include "viewer/graph/tests/value_by_value_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using graph::CGraphVector;
using graph::ImportedColumn;

namespace {

void expect_limits(const std::vector<double>& values, const std::string& where)
{
    ImportedColumn column;
    column.real = values;
    CGraphVector v(column, 1);
    v.ComputeLimits();
    const graph_test::ValueByValueLimits want = graph_test::ReadValueByValue(values);
    EXPECT_EQ(v.Minimum(), want.minimum) << where;
    EXPECT_EQ(v.Maximum(), want.maximum) << where;
    EXPECT_EQ(v.NonMonotonic(), want.rise == want.fall) << where;
    EXPECT_EQ(v.Increasing(), want.rise && !want.fall) << where;
}

// Places near both ends and around the first few hundred values, where the
// scan changes its way of reading.
std::vector<std::size_t> odd_places(std::size_t n)
{
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at < n; ++at)
        if (at < 20 || at + 20 >= n || (at >= 240 && at < 280) || (at >= 500 && at < 530))
            places.push_back(at);
    return places;
}

} // namespace

TEST(GraphVectorLongScan, ExtremesAndNaNAnywhereInAWaveCount)
{
    const double odd_values[] = {-50, 50, std::nan("")};
    for (const std::size_t n : {257u, 1000u, 1031u, 2053u})
        for (const std::size_t at : odd_places(n))
            for (const double odd : odd_values) {
                std::vector<double> values(n);
                for (std::size_t i = 0; i < n; ++i)
                    values[i] = std::sin(0.05 * static_cast<double>(i));
                values[at] = odd;
                expect_limits(values, "wave n=" + std::to_string(n) + " at=" + std::to_string(at) +
                                          " odd=" + std::to_string(odd));
            }
}

TEST(GraphVectorLongScan, OneStepBackAnywhereInALongRiseCounts)
{
    for (const std::size_t n : {257u, 1000u, 1031u, 2053u})
        for (const std::size_t at : odd_places(n)) {
            std::vector<double> rising(n), falling(n);
            for (std::size_t i = 0; i < n; ++i) {
                rising[i] = static_cast<double>(i);
                falling[i] = -static_cast<double>(i);
            }
            if (at > 0) {
                rising[at] = rising[at - 1] - 0.5;
                falling[at] = falling[at - 1] + 0.5;
            }
            const std::string where = "n=" + std::to_string(n) + " at=" + std::to_string(at);
            expect_limits(rising, "rising " + where);
            expect_limits(falling, "falling " + where);
        }
}

TEST(GraphVectorLongScan, AWaveWithAnExtremeLateIsNonMonotonic)
{
    std::vector<double> values(5000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (i % 2 == 0) ? 1.0 : -1.0;
    values[4321] = 7.0;
    values[4999] = -9.0;
    ImportedColumn column;
    column.real = values;
    CGraphVector v(column, 1);
    v.ComputeLimits();
    EXPECT_EQ(v.Minimum(), -9.0);
    EXPECT_EQ(v.Maximum(), 7.0);
    EXPECT_TRUE(v.NonMonotonic());
    EXPECT_FALSE(v.Increasing());
}

// A vector read block by block with its limits deferred, then taken once
// over all the appended points (on threads, each part from the value before
// it), has the limits a value-by-value reading finds and those of appends
// that take them block by block: steps back where the parts meet, where the
// deferred points join the first block, at the very end; flat data; a NaN
// and the extremes late. The room reserved first holds every point without
// moving them.
TEST(GraphVectorLongScan, LimitsTakenOnceAfterManyAppendsAreThoseOfAValueByValueReading)
{
    constexpr std::size_t kBlock = 100000;
    const std::size_t n = (std::size_t{1} << 21) + kBlock + 77777;
    // The deferred points are scanned from the last one before them; where
    // the parts of that scan meet when it is cut in halves, quarters or
    // eighths.
    const std::size_t scanned_from = kBlock - 1, scanned = n - scanned_from;
    const auto rising = [](std::size_t i) { return static_cast<double>(i); };
    const auto wave = [](std::size_t i) { return std::sin(0.001 * static_cast<double>(i)); };
    // What stands at odd_at: the shape's own value, one step back from the
    // value before, or odd_value.
    enum class Odd { None, StepBack, Value };
    struct Case {
        const char* what;
        double (*value)(std::size_t);
        Odd odd;
        std::size_t odd_at;
        double odd_value;
    };
    const Case cases[] = {
        {"rising", +rising, Odd::None, 0, 0},
        {"falling", +[](std::size_t i) { return -static_cast<double>(i); }, Odd::None, 0, 0},
        {"flat", +[](std::size_t) { return 5.0; }, Odd::None, 0, 0},
        {"rising, a step back halfway", +rising, Odd::StepBack, scanned_from + scanned / 2, 0},
        {"rising, a step back three eighths in", +rising, Odd::StepBack, scanned_from + scanned * 3 / 8, 0},
        {"rising, a step back at the first deferred point", +rising, Odd::StepBack, kBlock, 0},
        {"rising, a step back at the last point", +rising, Odd::StepBack, n - 1, 0},
        {"wave, maximum late", +wave, Odd::Value, n - 3, 7.0},
        {"wave, minimum late", +wave, Odd::Value, n - 100001, -7.0},
        {"wave, NaN late", +wave, Odd::Value, n - 2, std::nan("")},
    };
    for (const Case& c : cases) {
        std::vector<double> values(n);
        for (std::size_t i = 0; i < n; ++i)
            values[i] = c.value(i);
        if (c.odd == Odd::StepBack)
            values[c.odd_at] = values[c.odd_at - 1] - 0.5;
        else if (c.odd == Odd::Value)
            values[c.odd_at] = c.odd_value;
        ImportedColumn first;
        first.real.assign(values.begin(), values.begin() + kBlock);
        // The limits of its block, as an import hands them over.
        first.minimum = *std::min_element(first.real.begin(), first.real.end());
        first.maximum = *std::max_element(first.real.begin(), first.real.end());
        CGraphVector deferred(first, 1), block_by_block(first, 1);
        graph::BackgroundParts readying = deferred.ReserveRoom(n);
        const double* base = deferred.real_data()->data();
        for (std::size_t at = kBlock; at < n; at += kBlock) {
            const std::size_t points = std::min(kBlock, n - at);
            ASSERT_TRUE(deferred.AppendPoints(false, values.data() + at, points, graph::AppendedLimits::Deferred));
            ASSERT_TRUE(block_by_block.AppendPoints(false, values.data() + at, points));
        }
        readying.Wait();
        deferred.TakeDeferredLimits();
        EXPECT_EQ(deferred.real_data()->data(), base) << c.what << ": the points moved";
        ASSERT_EQ(deferred.PointCount(), static_cast<std::int32_t>(n)) << c.what;
        EXPECT_TRUE(std::equal(values.begin(), values.end(), deferred.real_data()->begin(), [](double a, double b) {
            return a == b || (std::isnan(a) && std::isnan(b));
        })) << c.what;
        const graph_test::ValueByValueLimits want = graph_test::ReadValueByValue(values);
        for (const CGraphVector* v : {&deferred, &block_by_block}) {
            const std::string where = std::string(c.what) + (v == &deferred ? ", deferred" : ", block by block");
            EXPECT_EQ(v->Minimum(), want.minimum) << where;
            EXPECT_EQ(v->Maximum(), want.maximum) << where;
            EXPECT_EQ(v->NonMonotonic(), want.rise == want.fall) << where;
            EXPECT_EQ(v->Increasing(), want.rise && !want.fall) << where;
        }
    }
}
