// pwl, rotate and filter: a vector of a plot listed as PWL breakpoints,
// shifted or smoothed in place, with the argument from a word, a one-point
// vector or the cursor bar's accumulator, and the refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

class WaveformTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        run("setplot new");
        run("compose time values 0 1 2 3 4");
        run("compose v values 1 2 3 4 5");
    }

    void run(const std::string& line) { cp_evloop(line); }

    std::vector<double> values(const std::string& name) { return script_test::real_values(name); }

    StringSink sink;
    RecordingGraphHooks hooks;
    ScriptSession session{&sink, &hooks};
};

TEST_F(WaveformTools, RotateShiftsCircularlyWithinHalfTheLength)
{
    struct Case {
        const char* command;
        std::vector<double> want;
        const char* message;
    } cases[] = {
        {"rotate v 2", {4, 5, 1, 2, 3}, ""},
        {"rotate v -2", {3, 4, 5, 1, 2}, ""},
        {"rotate v 0", {1, 2, 3, 4, 5}, ""},
        {"rotate v 3", {1, 2, 3, 4, 5}, "The number of points to rotate, 3\n  must be <= 2"},
        {"rotate v n", {5, 1, 2, 3, 4}, ""}, // n is a one-point vector holding 1
        {"rotate w 1", {1, 2, 3, 4, 5}, "The vector w could not be found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        run("compose v values 1 2 3 4 5");
        run("let n = 1");
        sink.transcript.clear();
        run(c.command);
        EXPECT_EQ(values("v"), c.want);
        EXPECT_EQ(sink.transcript, c.message);
    }
    // Without a word, the accumulator's value.
    hooks.accumulatorValue = -1;
    run("rotate v");
    EXPECT_EQ(values("v"), (std::vector<double>{2, 3, 4, 5, 1}));
    // Complex data rotates too.
    run("let c = v + j(v)");
    run("rotate c 1");
    const ScriptVector* c = vec_get("c");
    ASSERT_TRUE(c && c->complex_data);
    EXPECT_EQ(c->cxpart(0), cplx(1, 1));
}

TEST_F(WaveformTools, RotateNeedsAUniformScaleOfTheVectorsLength)
{
    run("compose short values 1 2");
    sink.transcript.clear();
    run("rotate short 1");
    EXPECT_EQ(sink.transcript, "Rotate must be applied to plot vectors\nThat is, the x-axis and y-axis lengths must be "
                               "the same\n");
    run("setplot new");
    run("compose time values 0 1 3 4 5");
    run("compose v values 1 2 3 4 5");
    sink.transcript.clear();
    run("rotate v 1");
    EXPECT_EQ(sink.transcript, "The x-axis scale must be uniform\nUse the linearize command to condition the vector\n");
    EXPECT_EQ(values("v"), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST_F(WaveformTools, FilterTakesATriangularAverage)
{
    run("compose v values 0 0 3 0 0");
    run("filter v 3");
    EXPECT_EQ(values("v"), (std::vector<double>{0, 0.75, 1.5, 0.75, 0}));
    // Fewer than three points count as three.
    run("compose v values 0 0 3 0 0");
    run("filter v 1");
    EXPECT_EQ(values("v"), (std::vector<double>{0, 0.75, 1.5, 0.75, 0}));
    // A five-point window from the accumulator: the middle point sees two
    // neighbours on each side (weights 2/3 and 1/3, divided by 3).
    run("compose v values 0 3 0 0 3");
    hooks.accumulatorValue = 5;
    run("filter v");
    const std::vector<double> got = values("v");
    ASSERT_EQ(got.size(), 5u);
    EXPECT_DOUBLE_EQ(got[2], (0 + (2.0 / 3) * (3 + 0) + (1.0 / 3) * (0 + 3)) / 3);
    EXPECT_DOUBLE_EQ(got[0], 0);
    EXPECT_DOUBLE_EQ(got[4], 3);
    sink.transcript.clear();
    run("let c = v + j(1)");
    run("filter c 3");
    EXPECT_EQ(sink.transcript, "Filter can't be applied to complex data\n");
}

TEST_F(WaveformTools, PwlListsTheBreakpointsWithinTheTolerance)
{
    run("setplot new");
    run("compose time values 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20");
    // A straight line: its ends. The pairs are padded to the digits
    // preference (6: x to 12 characters, a pair to 23), two to a line.
    run("compose v values 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21");
    sink.transcript.clear();
    run("pwl v 0.01");
    EXPECT_EQ(sink.transcript, "\nPiecewise Linear Data of\n"
                               "v       PWL               0,          1.00,      20.0,       21.0,      ");
    // A ramp that bends twice and drops at the end: the breakpoints 0, 2, 4,
    // 19 and 20; the third pair starts a continuation line.
    run("compose u values 0 1e-3 2e-3 2.5e-3 3e-3 3e-3 3e-3 3e-3 3e-3 3e-3 3e-3 3e-3 3e-3 3e-3 3e-3 3e-3 3e-3 3e-3 "
        "3e-3 3e-3 -1");
    sink.transcript.clear();
    run("pwl u 1u");
    EXPECT_EQ(sink.transcript, "\nPiecewise Linear Data of\n"
                               "u       PWL               0,          0,         2.00,       2.00m,     \n"
                               "+ 4.00,       3.00m,     19.0,       3.00m,     \n"
                               "+ 20.0,       -1.00,     ");
    sink.transcript.clear();
    run("let c = v + j(1)");
    run("pwl c 1");
    run("pwl nothing 1");
    EXPECT_EQ(sink.transcript, "pwl can't be applied to complex data\nThe vector nothing could not be found\n");
}

TEST_F(WaveformTools, PolyFitsByLeastSquaresAndPlotsTheFit)
{
    run("setplot new");
    run("compose time values 0 1 2 3 4");
    run("let y = 1 + 2 * time + 3 * time * time");
    sink.transcript.clear();
    run("poly y 2");
    EXPECT_EQ(sink.transcript, "\r\nPolynomial Regression of y\n\n+ 1.0000,  2.0000,  3.0000,  \n\n");
    const std::vector<double> c = values("polycoef");
    ASSERT_EQ(c.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(c[static_cast<std::size_t>(k)], k + 1, 1e-9) << k;
    EXPECT_EQ(values("ctr"), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(vec_get("polycoef")->scale, vec_get("ctr"));
    const std::vector<double> fitted = values("y_p2");
    const std::vector<double> y = values("y");
    ASSERT_EQ(fitted.size(), y.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR(fitted[i], y[i], 1e-9) << i;
    EXPECT_EQ(vec_get("y_p2")->source_text, "poly y 2");
    ASSERT_NE(hooks.plotted, nullptr);
    EXPECT_EQ(hooks.plotted->name, "y_p2");
    // A least-squares line through points that are not on one.
    run("compose z values 0 1 0 1 0");
    run("poly z 1");
    EXPECT_NEAR(values("polycoef")[0], 0.4, 1e-12);
    EXPECT_NEAR(values("polycoef")[1], 0, 1e-12);
}

TEST_F(WaveformTools, PolyCorrectsAnOrderItCannotFit)
{
    struct Case {
        const char* command;
        const char* message;
        const char* fitted; // the vector made, or "" for none
    } cases[] = {
        {"poly v 9", "Order out of range, its value was corrected\n", "v_p4"},
        {"poly v 0", "Invalid value 0 for order\n", ""},
        {"poly v 1+1", "", "v_p2"},
        {"poly c 1", "poly can't be applied to complex data\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        run("let c = v + j(1)");
        sink.transcript.clear();
        hooks.plotted = nullptr;
        run(c.command);
        if (*c.message) {
            EXPECT_NE(sink.transcript.find(c.message), std::string::npos) << sink.transcript;
        } else {
            EXPECT_EQ(sink.transcript.find("Order out of range"), std::string::npos) << sink.transcript;
            EXPECT_EQ(sink.transcript.find("Invalid value"), std::string::npos) << sink.transcript;
        }
        EXPECT_EQ(hooks.plotted ? hooks.plotted->name : std::string(), c.fitted);
    }
    // Without a word, the accumulator's value (truncated) is the order.
    hooks.accumulatorValue = 1.7;
    run("poly v");
    ASSERT_NE(hooks.plotted, nullptr);
    EXPECT_EQ(hooks.plotted->name, "v_p1");
}

} // namespace
