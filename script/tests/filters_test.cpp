// The analog filter responses (butter, bessel, cheby, elliptic): the
// designs against the textbook magnitudes, and the functions over a plot's
// frequency scale.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/script.h"
#include "script/script_filters.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

double magnitudeDb(const FilterDesign& design, double x)
{
    return 20 * std::log10(std::abs(filterResponse(design, cplx(0, x))));
}

// The largest and smallest magnitude (dB) over [from, to].
std::pair<double, double> extremesDb(const FilterDesign& design, double from, double to)
{
    double high = -1e300, low = 1e300;
    for (int i = 0; i <= 2000; ++i) {
        const double m = magnitudeDb(design, from + (to - from) * i / 2000);
        high = std::max(high, m);
        low = std::min(low, m);
    }
    return {high, low};
}

// The Chebyshev polynomial of the first kind.
double chebyshevT(int n, double x)
{
    return std::fabs(x) <= 1 ? std::cos(n * std::acos(x))
                             : std::cosh(n * std::acosh(std::fabs(x))) * (x < 0 && n % 2 ? -1 : 1);
}

TEST(FilterDesigns, ButterworthIsMaximallyFlatWithMinus3dBAtItsCorner)
{
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const FilterDesign d = butterworthDesign(n);
        EXPECT_NEAR(std::abs(filterResponse(d, 0)), 1, 1e-12);
        EXPECT_NEAR(magnitudeDb(d, 1), -10 * std::log10(2.0), 1e-9); // -3.01 dB
        for (const double x : {0.3, 2.0, 7.0})
            EXPECT_NEAR(std::norm(filterResponse(d, cplx(0, x))), 1 / (1 + std::pow(x, 2 * n)), 1e-12);
    }
}

TEST(FilterDesigns, ChebyshevFollowsTheTextbookWithItsRippleInThePassband)
{
    for (const double ripple : {0.5, 1.0, 3.0}) {
        const double eps2 = std::pow(10, ripple / 10) - 1;
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(std::to_string(n) + " order, ripple " + std::to_string(ripple));
            const FilterDesign d = chebyshevDesign(n, ripple);
            EXPECT_NEAR(std::abs(filterResponse(d, 0)), 1, 1e-9);
            // The textbook magnitude, brought to 1 at zero frequency.
            const double atZero = 1 / (1 + eps2 * chebyshevT(n, 0) * chebyshevT(n, 0));
            for (const double x : {0.25, 0.7, 1.0, 1.5, 4.0}) {
                const double textbook = 1 / (1 + eps2 * chebyshevT(n, x) * chebyshevT(n, x)) / atZero;
                EXPECT_NEAR(std::norm(filterResponse(d, cplx(0, x))), textbook, 1e-6 * textbook) << x;
            }
            const auto [high, low] = extremesDb(d, 0, 1);
            EXPECT_NEAR(high - low, ripple, 1e-3);
        }
    }
}

TEST(FilterDesigns, BesselHasUnitGainAndUnitDelayAtZeroFrequency)
{
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const FilterDesign d = besselDesign(n);
        EXPECT_NEAR(std::abs(filterResponse(d, 0)), 1, 1e-6);
        // Group delay -d(phase)/dx of the usual H(jx) at x -> 0 is 1 for the
        // normalized Bessel polynomials (here s = -jx gives the conjugate).
        const double h = 1e-4;
        const double delay = std::arg(filterResponse(d, cplx(0, -h))) / h;
        EXPECT_NEAR(delay, 1, 1e-5);
    }
}

// The elliptic design sums truncated series in the nome (as its formulas
// give them): its band edges hold to about 1e-4 dB.
TEST(FilterDesigns, EllipticIsEquirippleInBothBands)
{
    constexpr double kDb = 1e-3;
    // Order 3 with 1 dB and 40 dB: the selectivity chosen is 2/5, the first
    // of 2/3, 1/2, 2/5, ... whose minimum order is 3; the stop band begins
    // at 1/k = 2.5.
    const FilterDesign d = ellipticDesign(3, 1, 40);
    EXPECT_NEAR(std::abs(filterResponse(d, 0)), 1, 1e-9);
    EXPECT_NEAR(magnitudeDb(d, 1), -1, kDb);
    const auto [high, low] = extremesDb(d, 0, 1);
    EXPECT_NEAR(high, 0, kDb);
    EXPECT_NEAR(low, -1, kDb);
    EXPECT_LE(extremesDb(d, 2.5, 50).first, -40);
    for (int n = 2; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const FilterDesign e = ellipticDesign(n, 0.5, 60);
        const auto [top, bottom] = extremesDb(e, 0, 1);
        EXPECT_NEAR(top, 0, kDb);
        EXPECT_NEAR(bottom, -0.5, kDb);
        // An even order starts at the bottom of the ripple, an odd one at the top.
        EXPECT_NEAR(magnitudeDb(e, 0), n % 2 == 0 ? -0.5 : 0, kDb);
    }
}

class FilterFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        cp_evloop("setplot new");
        cp_evloop("compose frequency values 0 500 1000 2000");
    }

    std::vector<cplx> values(const std::string& expr)
    {
        sink.transcript.clear();
        return script_test::let_values(expr);
    }

    StringSink sink;
    ScriptSession session{&sink};
};

TEST_F(FilterFunctions, ResponsesOverTheFrequencyScale)
{
    const std::vector<cplx> b = values("butter(1000 + j(2))");
    ASSERT_EQ(b.size(), 4u) << sink.transcript;
    const double expected[] = {1, 1 / std::sqrt(1 + 0.0625), 1 / std::sqrt(2.0), 1 / std::sqrt(17.0)};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(std::abs(b[i]), expected[i], 1e-12) << i;
    // The conjugate of the usual H(jw): +90 degrees at the corner of order 2.
    EXPECT_NEAR(b[2].imag(), 1 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(b[2].real(), 0, 1e-12);
    // The orders are limited to 1..8.
    EXPECT_EQ(values("butter(1000 + j(20))"), values("butter(1000 + j(8))"));
    EXPECT_EQ(values("butter(1000 + j(-3))"), values("butter(1000 + j(1))"));
    // The ripple forms of cheby and elliptic, and their defaults.
    EXPECT_NEAR(std::abs(values("cheby(1000 + j(3), 0.5)")[2]), std::pow(10, -0.5 / 20), 1e-9);
    EXPECT_NEAR(std::abs(values("cheby(1000 + j(3))")[2]), std::pow(10, -1.0 / 20), 1e-9);
    EXPECT_NEAR(std::abs(values("elliptic(1000 + j(3), 1, 40)")[2]), std::pow(10, -1.0 / 20), 1e-4);
    EXPECT_NEAR(std::abs(values("elliptic(1000 + j(3))")[0]), 1, 1e-9);
    // Bessel: w is a delay scale; unit gain at zero frequency.
    EXPECT_NEAR(std::abs(values("bessel(1e-3 + j(3))")[0]), 1, 1e-6);
}

TEST_F(FilterFunctions, ARealArgumentGivesThePulse)
{
    for (const char* f : {"butter", "bessel", "cheby", "elliptic"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(values(std::string(f) + "(600)"), values("pulse(600)"));
        EXPECT_EQ(values("pulse(600)").size(), 4u);
    }
}

} // namespace
