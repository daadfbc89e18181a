// Netlists of DSP drawings turned into the reduced matrix: the fixture
// networks written as B sources and ZDELAY parts solve like their matrices,
// an algebraic loop is eliminated, and what cannot be translated is refused
// with the part or node named.
#include "browser/dspcode/dsp_network.h"
#include "dsp_network_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace browser::dspcode;

namespace {

// Back-substitution of a matrix for the given known values, by node name.
std::map<std::string, double> SolveByName(const ReducedMatrix& matrix, const std::map<std::string, double>& known)
{
    // Treats each row as an equation with a diagonal of 1 and a right side of 0, so a state is
    // minus the sum of its later coefficients times their values. The known states must stand at
    // the end of the matrix.
    const int n = matrix.size();
    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    int firstKnown = n;
    // Walking upwards leaves firstKnown at the lowest row that has a given value. A state below it
    // that is missing from known keeps 0 and is not solved.
    for (int r = n - 1; r >= 0; --r) {
        const auto found = known.find(matrix.states[r]);
        if (found != known.end()) {
            x[r] = found->second;
            firstKnown = r;
        }
    }
    for (int r = firstKnown - 1; r >= 0; --r) {
        double sum = 0;
        for (int c = r + 1; c < n; ++c)
            sum -= matrix.at(r, c) * x[c];
        x[r] = sum;
    }
    std::map<std::string, double> byName;
    for (int i = 0; i < n; ++i)
        byName[matrix.states[i]] = x[i];
    return byName;
}

// Both members must describe the same equations and spell the state names alike, since the two
// solutions are matched by name.
struct NetlistCase {
    dspfixtures::Network network;
    std::string netlist;
};

TEST(DspNetlistMatrix, FixtureNetworksFromTheirNetlists)
{
    const double a = std::exp(-0.1);
    const double pi = 3.14159265358979323846;
    // With k = tan(pi/20) and q = 1/sqrt(2) these are the bilinear-transform coefficients of a
    // Butterworth low-pass at a twentieth of the sample rate: b0 is about 0.0201, a1 about -1.561
    // and a2 about 0.641.
    const double k = std::tan(pi / 20), q = 1 / std::sqrt(2.0), norm = 1 / (1 + k / q + k * k);
    const double b0 = k * k * norm, a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
    // Fifteen significant digits do not restore a double exactly, which is why the solutions are
    // compared with a relative tolerance further down.
    auto number = [](double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%.15g", v);
        return std::string(text);
    };
    // Besides the equations, the texts vary the notation: a delay named through a .model line, one
    // named directly, a continued line, a division by 8, and nodes such as vind0 that no source
    // drives. Since a1 is negative and a2 positive, writing -a1 after "+" and a2 after "-" gives
    // no doubled sign.
    const NetlistCase cases[] = {
        {dspfixtures::RcLowPass(), "rc low-pass\n* the filter\nB1 out 0 V=" + number(1 - a) + "*v(vin) + " + number(a) +
                                       "*v(zo1)\nB2 zi1 0 V=v(out)\nA1 zi1 zo1 delay1\n.model delay1 zdelay\n"
                                       "V1 vin 0 DC 0\n.DSP out\n.end\n"},
        {dspfixtures::SecondOrderLowPass(),
         "biquad\nV1 vin 0 0\nB1 y 0 V=" + number(b0) + "*v(vin)+" + number(2 * b0) + "*v(zo1)+" + number(b0) +
             "*v(zo2)+\n+ " + number(-a1) + "*v(zo3)-" + number(a2) +
             "*v(zo4)\nB2 zi1 0 V=v(vin)\nB3 zi2 0 V=v(zo1)\nB4 zi3 0 V=v(y)\nB5 zi4 0 V=v(zo3)\n"
             "A1 zi1 zo1 zdelay\nA2 zi2 zo2 zdelay\nA3 zi3 zo3 zdelay\nA4 zi4 zo4 zdelay\n"},
        {dspfixtures::PiControlLoop(), "pi loop\nB1 pwm1 0 V=0.5*v(vind0)+v(zi1)\nB2 zi1 0 V=v(zo1)+v(vind0)/8\n"
                                       "A1 zi1 zo1 ZDELAY\n"},
    };
    for (const NetlistCase& c : cases) {
        SCOPED_TRACE(c.network.label);
        const NetworkMatrix built = BuildReducedMatrix(c.netlist);
        ASSERT_TRUE(built.ok) << built.message;
        ASSERT_EQ(built.matrix.size(), static_cast<int>(c.network.states.size()));
        const ReducedMatrix fixture = dspfixtures::MatrixOf(c.network);
        // The knowns: every state no row of the fixture solves.
        for (int trial = 0; trial < 3; ++trial) {
            // Each trial uses other magnitudes and signs, so a wrong coefficient is unlikely to
            // cancel out in all three.
            std::map<std::string, double> known;
            for (std::size_t i = static_cast<std::size_t>(c.network.solvedRows); i < c.network.states.size(); ++i)
                known[c.network.states[i]] = 100.0 * (trial + 1) * std::sin(static_cast<double>(i + 7 * trial));
            const std::map<std::string, double> fromNetlist = SolveByName(built.matrix, known);
            const std::map<std::string, double> fromFixture = SolveByName(fixture, known);
            for (const auto& [name, value] : fromFixture)
                EXPECT_NEAR(fromNetlist.at(name), value, 1e-7 * (1 + std::fabs(value))) << name; // text precision
        }
        // Each solved row stands before the rows it reads: no elimination fill.
        for (int r = 0; r < built.matrix.size(); ++r) {
            // SolveByName ignores the columns left of the diagonal, so a stray entry there would
            // go unnoticed without this check.
            for (int c2 = 0; c2 < r; ++c2)
                EXPECT_EQ(built.matrix.at(r, c2), 0.0) << r << "," << c2;
        }
    }
}

TEST(DspNetlistMatrix, AlgebraicLoopIsEliminated)
{
    const NetworkMatrix built = BuildReducedMatrix("loop\nB1 a 0 V=0.5*v(b)+v(vin)\nB2 b 0 V=0.25*v(a)\nV1 vin 0 0\n");
    ASSERT_TRUE(built.ok) << built.message;
    // Putting b into a gives a = 0.125*a + vin, so a = 7/0.875 = 8 and b = 0.25*8 = 2.
    const std::map<std::string, double> x = SolveByName(built.matrix, {{"vin", 7.0}});
    EXPECT_NEAR(x.at("a"), 7.0 / 0.875, 1e-12);
    EXPECT_NEAR(x.at("b"), 0.25 * 7.0 / 0.875, 1e-12);
}

TEST(DspNetlistMatrix, RefusesWhatCannotBeTranslated)
{
    // The messages are compared word for word. In the loop case a = b and b = a leave a factor 1 -
    // 1*1 = 0 to divide by, where the solvable loop above leaves 0.875. The pair "a" and "A"
    // expects node names to match in any case.
    struct Case {
        const char* netlist;
        const char* message;
    } const cases[] = {
        {"t\nR1 a 0 1k\n", "The part R1 cannot be translated into DSP code"},
        {"t\nB1 a 0 V=v(vin)*v(vin)\n", "The source B1 is not linear in node voltages"},
        {"t\nB1 a 0 V=v(vin)+0.5\n", "The source B1 has a constant term; feed constants in as input nodes"},
        {"t\nB1 a 0 I=v(vin)\n", "The source B1 must give a voltage (V=...)"},
        {"t\nB1 a b V=v(vin)\n", "The source B1 must drive its node against ground (0)"},
        {"t\nB1 a 0 V=v(vin,b)\n", "The source B1 reads a voltage between two nodes"},
        {"t\nB1 a 0 V=v(vin)\nB2 A 0 V=v(vin)\n", "The node A is driven by more than one source"},
        {"t\nB1 a 0 V=v(b)\n", "The node b read by B1 is driven by nothing"},
        {"t\nB1 a 0 V=v(vin)\nA1 zi1 zo1 zdelay\n", "The delay input zi1 is driven by nothing"},
        {"t\nB1 zi1 0 V=v(vin)\nA1 zi1 zo1 delay1\n.model delay1 xfer\n", "Only ZDELAY parts are legal, A1 is delay1"},
        {"t\nB1 a 0 V=v(b)\nB2 b 0 V=v(a)\n", "The algebraic loop through node a cannot be solved"},
        {"t\nB1 a 0 V=0*v(vin)\n", "The node a depends on no state or input"},
    };
    for (const Case& c : cases) {
        const NetworkMatrix built = BuildReducedMatrix(c.netlist);
        EXPECT_FALSE(built.ok) << c.netlist;
        EXPECT_EQ(built.message, c.message) << c.netlist;
    }
}

} // namespace
