// Limits of long real vectors. Once the values have stepped both up and
// down, the scan follows the extremes alone; an extreme, a NaN or the only
// step back found anywhere after that point must count as in a
// value-by-value reading.
#include "viewer/graph/graph_vector.h"
#include "viewer/graph/tests/interpreter_environment.h"
#include "viewer/graph/tests/value_by_value_limits.h"

#include <gtest/gtest.h>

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
