// The integrate and differentiate families over a plot's scale, its x axis
// or a second vector: worked cases, their warnings, and polynomials and a
// sine against their analytic integrals and derivatives.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

class Calculus : public ::testing::Test {
protected:
    void run(const std::string& line) { cp_evloop(line); }

    // A new plot whose default scale holds the given values.
    void plotOver(const std::string& scaleValues)
    {
        run("setplot new");
        run("compose time values " + scaleValues);
    }

    std::vector<double> reals(const std::string& expr)
    {
        sink.transcript.clear();
        std::vector<double> out;
        for (const cplx& value : script_test::let_values(expr))
            out.push_back(value.real());
        return out;
    }

    StringSink sink;
    ScriptSession session{&sink};
};

struct Worked {
    const char* scale;
    const char* data; // the values of y
    const char* expr;
    std::vector<double> want;
    const char* warning; // "" when none
};

TEST_F(Calculus, WorkedCasesAndTheirWarnings)
{
    const Worked cases[] = {
        {"0 1 2 3", "1 1 1 1", "integrate(y)", {0, 1, 2, 3}, ""},
        {"0 1 2 3", "0 1 4 9", "differentiate(y)", {1, 3, 5, 0}, ""},
        {"0 1 2 3", "0 1 4 9", "deriv(y)", {1, 3, 5, 0}, ""},
        {"0 1 2 3", "0 1 4 9", "derivx(y)", {1, 3, 5, 0}, ""},
        {"0 1 2 3", "1 1 1 1", "integratex(y)", {0, 1, 2, 3}, ""},
        // A repeated x value: points 1 and 2 share the quotient to point 3.
        {"0 1 1 2 3", "0 1 2 4 7", "differentiate(y)", {1, 3, 3, 3, 0}, ""},
        {"0 1 2", "0 1 4", "differentiate(y)", {0, 0, 0}, "Warning: Not enough data points, differentiate ignored\n"},
        // With respect to another vector (here twice the scale).
        {"0 1 2 3", "0 1 4 9", "derivwrt(y, 2 * time)", {0.5, 1.5, 2.5, 0}, ""},
        {"0 1 2 3", "0 1 4 9", "differentiatewrt(y, 2 * time)", {0.5, 1.5, 2.5, 0}, ""},
        {"0 1 2 3", "1 1 1 1", "integratewrt(y, 2 * time)", {0, 2, 4, 6}, ""},
    };
    for (const Worked& c : cases) {
        SCOPED_TRACE(std::string(c.expr) + " over " + c.scale);
        plotOver(c.scale);
        run(std::string("compose y values ") + c.data);
        const std::vector<double> got = reals(c.expr);
        ASSERT_EQ(got.size(), c.want.size()) << sink.transcript;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 1e-12) << "point " << i;
        if (*c.warning)
            EXPECT_NE(sink.transcript.find(c.warning), std::string::npos) << sink.transcript;
        else
            EXPECT_EQ(sink.transcript.find("Warning"), std::string::npos) << sink.transcript;
    }
}

TEST_F(Calculus, PolynomialsAndASineAgainstTheirAnalyticForms)
{
    // 1001 points over [0, 1]: trapezoids and forward quotients are exact
    // to within a step's order.
    run("setplot new");
    run("let time = vector(1001) / 1000"); // the first vector of a plot is its scale
    run("let square = time * time");
    const std::vector<double> integral = reals("integrate(square)");
    ASSERT_EQ(integral.size(), 1001u) << sink.transcript;
    EXPECT_NEAR(integral.back(), 1.0 / 3, 2e-7); // the trapezoids' error: h^2/6 here
    const std::vector<double> slope = reals("differentiate(square)");
    ASSERT_EQ(slope.size(), 1001u);
    for (int i = 0; i < 1000; i += 97)
        EXPECT_NEAR(slope[i], 2 * (i / 1000.0) + 0.001, 1e-9) << i; // forward quotient: 2x + h
    // Over whole periods a sine integrates to 0; its derivative is the cosine.
    run("let wave = sin(360 * 3 * time)"); // the interpreter's angles are in degrees
    EXPECT_NEAR(reals("integrate(wave)").back(), 0, 1e-9);
    const std::vector<double> dw = reals("differentiate(wave)");
    for (int i = 0; i < 1000; i += 89) {
        const double mid = (i + 0.5) / 1000.0; // a forward quotient is the slope at the step's middle
        EXPECT_NEAR(dw[i], 6 * std::numbers::pi * std::cos(6 * std::numbers::pi * mid), 2e-3) << i;
    }
}

// A complex axis counts by its real parts and complex data by their
// magnitudes: every mix of real and complex gives the numbers of the real
// case, over even steps and over repeated x values (shared quotients).
TEST_F(Calculus, ComplexAxesAndDataCountByRealPartsAndMagnitudes)
{
    const struct {
        const char* scale;
        std::vector<double> slopes;
    } scales[] = {
        {"0 1 2 4 7 11 16", {1, 3, 2.5, 7.0 / 3, 2.25, 2.2, 0}},
        {"0 1 1 2 3 3 5", {1, 8, 8, 7, 10, 10, 0}},
    };
    const char* forms[][2] = {{"x", "y"}, {"x + j(x)", "y"}, {"x", "j(y)"}, {"x + j(3)", "j(y)"}};
    for (const auto& s : scales) {
        plotOver(s.scale);
        run(std::string("compose x values ") + s.scale);
        run("compose y values 0 1 4 9 16 25 36");
        const std::vector<double> integral = reals("integratewrt(y, x)");
        ASSERT_EQ(integral.size(), 7u) << sink.transcript;
        for (const auto& form : forms) {
            const std::string args = std::string(form[1]) + ", " + form[0];
            SCOPED_TRACE(args + " over " + s.scale);
            EXPECT_EQ(reals("differentiatewrt(" + args + ")"), s.slopes);
            EXPECT_EQ(reals("integratewrt(" + args + ")"), integral);
        }
    }
}

// Phase unwrapping needs the plot's cursors (a graph's), real data, and
// takes out full turns in the angle unit in force.
TEST_F(Calculus, PhaseExtendTakesOutFullTurns)
{
    plotOver("0 1 2");
    run("compose p values 170 -170 -150");
    EXPECT_EQ(reals("phaseextend(p)"), (std::vector<double>{0, 0, 0}));
    EXPECT_NE(sink.transcript.find("Warning: no cursors are active, phaseExtend() ignored\n"), std::string::npos);
    plot_cur()->cursors = {0, 2};
    EXPECT_EQ(reals("phaseextend(p)"), (std::vector<double>{170, 190, 210}));
    run("compose q values -170 170 150 -175");
    EXPECT_EQ(reals("phaseextend(q)"), (std::vector<double>{-170, -190, -210, -175}));
    EXPECT_EQ(reals("phaseextend(p + j(1))"), (std::vector<double>{0, 0, 0}));
    EXPECT_NE(sink.transcript.find("Warning: phaseExtend() valid only for phase data, ignored\n"), std::string::npos);
    run("set units = radians");
    const std::vector<double> radians = reals("phaseextend(p * pi / 180)");
    ASSERT_EQ(radians.size(), 3u);
    EXPECT_NEAR(radians[1], 190 * std::numbers::pi / 180, 1e-12);
    EXPECT_NEAR(radians[2], 210 * std::numbers::pi / 180, 1e-12);
}

} // namespace
