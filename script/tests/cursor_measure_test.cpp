// Measurements between the cursors: sine, square and ramp waveforms
// against their analytic values, reversed cursors, windows inside one
// interval, values at a cursor (also in log frequency), transitions, and
// the warnings without cursors.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

// Runs script lines through the interpreter, places two cursors on the current plot and compares
// what the measurement functions return with values worked out by hand. The cursors belong to a
// plot, so a test first builds its vectors, then places the cursors, and only then measures; a new
// plot needs its cursors placed again. Results come back through value(), which also leaves the
// messages of that one expression in the sink for the tests that check warnings and errors.
class CursorMeasure : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setcursor command refuses to act when the graph reports no cursors, so with a count
        // of 0 cursorsAt() would place nothing.
        hooks.cursorCount = 2;
        // The sines are written as 2*pi*4*time, which makes four periods in a second only when sin
        // takes radians.
        run("set units=radians");
    }

    void run(const std::string& line) { cp_evloop(line); }

    // The waveforms over 0..1 s in steps of 0.1 ms: four periods of a sine of
    // amplitude 2 and of a square wave of amplitude 1, and a ramp 0..3.
    void waveforms()
    {
        run("setplot new");
        run("compose time start=0 stop=1 step=1e-4");
        run("let sine = 2*sin(2*pi*4*time)");
        // pos() turns the sine into 1 or 0, which 2*x - 1 maps to 1 or -1. The phase of 0.1 keeps
        // the zero crossings off the sample points, so no sample depends on the sign of a rounded
        // zero.
        run("let square = 2*pos(sin(2*pi*4*time + 0.1)) - 1");
        run("let ramp = 3*time");
        run("let fall = 1 - time");
    }

    // A plot over the given scale values with one vector y.
    void coarse(const std::string& scale, const std::string& y)
    {
        // Starting a new plot leaves the earlier one, and its cursors, behind; call cursorsAt()
        // after this and not before.
        run("setplot new");
        run("compose time values " + scale);
        run("compose y values " + y);
    }

    // The positions pass through script text, and std::to_string keeps six decimals. That is exact
    // for values such as 0.25, but a position like sqrt(1000) would lose more than a 1e-12
    // tolerance allows.
    void cursorsAt(double c0, double c1)
    {
        run("setcursor 0 " + std::to_string(c0));
        run("setcursor 1 " + std::to_string(c1));
    }

    // Gives the real part of a result that has exactly one value and NAN otherwise. EXPECT_NEAR
    // fails on NAN, so a refused expression cannot pass as a number. The transcript is cleared
    // first, so afterwards it holds only what this expression printed.
    double value(const std::string& expr)
    {
        sink.transcript.clear();
        const auto values = script_test::let_values(expr);
        return values.size() == 1 ? values[0].real() : NAN;
    }

    // A vector of complex values in the current plot (the first one made
    // becomes its scale).
    void complexVector(const std::string& name, const std::vector<cplx>& values)
    {
        ScriptVector* v = vec_alloc();
        v->name = name;
        // VEC_REAL is left out because the data set on the next line is complex.
        v->flags = VEC_PERMANENT;
        vec_set_complex(v, ComplexData(values.begin(), values.end()));
        v->plot = plot_cur();
        vec_new(v, nullptr);
    }

    StringSink sink;
    RecordingGraphHooks hooks;
    // Declared after the sink and the hooks whose addresses it takes, so it is built after them
    // and destroyed before them.
    ScriptSession session{&sink, &hooks};
};

// The tolerance is absolute; 0 asks for exact equality.
struct Expected {
    const char* expr;
    double want;
    double tolerance;
};

TEST_F(CursorMeasure, WholePeriodsAgainstAnalyticValuesInEitherCursorOrder)
{
    const double root2 = std::sqrt(2.0);
    // The sine of amplitude 2 has mean 0, so rms and stddev are both 2/sqrt(2). The ramp 0..3 has
    // mean 1.5 and mean square 3, hence stddev sqrt(3 - 2.25). The pts forms work on the sample
    // points and get a looser tolerance, as does the mean of the square wave, whose edges fall
    // between samples.
    const Expected cases[] = {
        {"mean(sine)", 0, 1e-9},
        {"average(sine)", 0, 1e-9},
        {"rms(sine)", root2, 1e-6},
        {"stddev(sine)", root2, 1e-6},
        {"pk_pk(sine)", 4, 1e-6},
        {"max(sine)", 2, 1e-6},
        {"min(sine)", -2, 1e-6},
        {"meanpts(sine)", 0, 1e-9},
        {"rmspts(sine)", root2, 1e-3},
        {"stddevpts(sine)", root2, 1e-3},
        {"mean(square)", 0, 2e-3},
        {"rms(square)", 1, 1e-9},
        {"stddev(square)", 1, 1e-5},
        {"pk_pk(square)", 2, 0},
        {"mean(ramp)", 1.5, 1e-9},
        {"rms(ramp)", std::sqrt(3.0), 1e-6},
        {"stddev(ramp)", std::sqrt(0.75), 1e-6},
        {"pk_pk(ramp)", 3, 1e-9},
        {"meanpts(ramp)", 1.5, 1e-9},
    };
    waveforms();
    for (const bool reversed : {false, true}) {
        if (reversed)
            cursorsAt(1, 0);
        else
            cursorsAt(0, 1);
        for (const Expected& c : cases)
            EXPECT_NEAR(value(c.expr), c.want, c.tolerance) << c.expr << (reversed ? " reversed" : "");
    }
}

TEST_F(CursorMeasure, LongWindowsMeasuredInPiecesAgreeWithTheAnalyticValues)
{
    // 5,000,001 points: long enough to be measured in pieces.
    run("setplot new");
    run("compose time start=0 stop=1 step=2e-7");
    run("let ramp = 3*time");
    run("let sine = 2*sin(2*pi*4*time)");
    const Expected cases[] = {
        {"mean(ramp)", 1.5, 1e-9},
        {"rms(ramp)", std::sqrt(3.0), 1e-9},
        {"pk_pk(ramp)", 3, 1e-9},
        {"max(sine)", 2, 1e-9},
        {"min(sine)", -2, 1e-9},
        {"mean(sine)", 0, 1e-9},
        {"rms(sine)", std::sqrt(2.0), 1e-9},
    };
    cursorsAt(0, 1);
    for (const Expected& c : cases)
        EXPECT_NEAR(value(c.expr), c.want, c.tolerance) << c.expr;
    // Both ends now lie inside the data: the ramp runs from 0.3 to 2.7, so its mean stays 1.5 but
    // its span drops to 2.4.
    cursorsAt(0.1, 0.9);
    EXPECT_NEAR(value("mean(ramp)"), 1.5, 1e-9);
    EXPECT_NEAR(value("pk_pk(ramp)"), 2.4, 1e-9);
}

TEST_F(CursorMeasure, OnePeriodInsideTheData)
{
    waveforms();
    // The window of 0.25 s is one period of the sine, so its mean is 0 whatever the starting
    // phase. The ramp's mean is its value at the midpoint, 3 * 0.225.
    cursorsAt(0.1, 0.35);
    EXPECT_NEAR(value("mean(sine)"), 0, 1e-6);
    EXPECT_NEAR(value("rms(sine)"), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(value("mean(ramp)"), 3 * 0.225, 1e-9);
}

TEST_F(CursorMeasure, TransitionsOfRampsTakeTheTenToNinetyPercentPoints)
{
    waveforms();
    // The ramp goes from 0.6 to 2.1 here. Its 10 and 90 percent levels are 0.75 and 1.95, reached
    // at 0.25 and 0.65, which gives a rise time of 0.4 and a slope of 1.2/0.4 = 3.
    cursorsAt(0.2, 0.7);
    const Expected cases[] = {
        {"trise(ramp)", 0.4, 1e-6},
        {"tfall(fall)", 0.4, 1e-6},
        {"slope(ramp)", 3, 1e-6},
        {"slope(fall)", -1, 1e-6},
    };
    // A copy, compared after each call, because measuring must not move the cursors.
    const std::vector<double> before = plot_cur()->cursors;
    ASSERT_EQ(before.size(), 2u);
    for (const Expected& c : cases) {
        EXPECT_NEAR(value(c.expr), c.want, c.tolerance) << c.expr;
        EXPECT_EQ(plot_cur()->cursors, before) << c.expr;
    }
}

TEST_F(CursorMeasure, CursorsInOneIntervalAndSinglePoints)
{
    coarse("0 1 2 3", "0 10 20 40");
    // With these points y is 25 at 2.25 and 35 at 2.75. Inside one interval rms uses just those
    // two values, sqrt((625 + 1225)/2). A window holding a single sample gives 0 for meanpts, and
    // equal cursors give 0 for mean, while max still reads the interpolated 15.
    const struct {
        double c0, c1;
        Expected expected;
    } cases[] = {
        // Inside one interval: the mean of the two interpolated values.
        {2.25, 2.75, {"mean(y)", 30, 1e-12}},
        {2.75, 2.25, {"mean(y)", 30, 1e-12}},
        {2.25, 2.75, {"rms(y)", std::sqrt((25.0 * 25 + 35 * 35) / 2), 1e-12}},
        // One sample point in the window.
        {0.9, 1.1, {"meanpts(y)", 0, 0}},
        {0.5, 2.5, {"meanpts(y)", 15, 1e-12}},
        // A cursor on a point keeps it.
        {0.5, 2, {"meanpts(y)", 15, 1e-12}},
        {0.5, 2.5, {"stddevpts(y)", 5, 1e-12}},
        // Equal cursors.
        {1.5, 1.5, {"mean(y)", 0, 0}},
        {1.5, 1.5, {"max(y)", 15, 0}},
        // The value at the upper cursor counts when it is the larger.
        {0, 2.5, {"max(y)", 30, 1e-12}},
        {0.5, 2, {"min(y)", 5, 1e-12}},
        {0, 3, {"mean(y)", (5 + 15 + 30) / 3.0, 1e-12}},
    };
    for (const auto& c : cases) {
        cursorsAt(c.c0, c.c1);
        EXPECT_NEAR(value(c.expected.expr), c.expected.want, c.expected.tolerance)
            << c.expected.expr << " over " << c.c0 << ".." << c.c1;
    }
}

TEST_F(CursorMeasure, MaxAndMinWithAPeakNearTheUpperCursor)
{
    // At 2.5 the interpolated value is 3 + 0.5*6 = 6 and beats the sample peak of 5; at 2.2 it is
    // 4.2 and the peak wins.
    coarse("0 1 2 3", "0 5 3 9");
    cursorsAt(0, 2.5);
    EXPECT_NEAR(value("max(y)"), 6, 1e-12);
    cursorsAt(0, 2.2);
    EXPECT_NEAR(value("max(y)"), 5, 1e-12);
    cursorsAt(2.2, 0);
    EXPECT_NEAR(value("max(y)"), 5, 1e-12);
    // A falling last interval: the value at the lower cursor counts.
    coarse("0 1 2 3", "0 0 10 0");
    cursorsAt(2.5, 3);
    EXPECT_NEAR(value("max(y)"), 5, 1e-12);
    EXPECT_NEAR(value("pk_pk(y)"), 5, 1e-12);
}

TEST_F(CursorMeasure, CursorPositionsAndValues)
{
    coarse("0 1 2 3", "0 10 20 40");
    cursorsAt(0.25, 2.5);
    // The number 0.95 selects cursor 1, so it is not cut down to 0.
    const Expected cases[] = {
        {"getcursorx(1)", 2.5, 0},        {"getcursorx(0.95)", 2.5, 0},  {"getcursorx(0)", 0.25, 0},
        {"getcursory0(y)", 2.5, 1e-12},   {"getcursory1(y)", 30, 1e-12}, {"getcursory(y, 1)", 30, 1e-12},
        {"getcursory(y, 0)", 2.5, 1e-12},
    };
    for (const Expected& c : cases)
        EXPECT_NEAR(value(c.expr), c.want, c.tolerance) << c.expr;
    // An invalid number falls back to cursor 0, whose position is 0.25. The transcript check must
    // follow directly, before another value() clears it.
    EXPECT_EQ(value("getcursorx(5)"), 0.25);
    EXPECT_EQ(sink.transcript, "Warning: invalid cursor number 5 for getcursorx, set to 0\n");
    EXPECT_EQ(value("getcursory(y, 3)"), 2.5);
    EXPECT_EQ(sink.transcript, "Warning: invalid cursor number 3 for getcursory, set to 0\n");
    EXPECT_TRUE(std::isnan(value("getcursory(y)")));
    EXPECT_NE(sink.transcript.find("Error: Bad syntax for GetcursorY, takes 2 arguments.\n"), std::string::npos);
}

TEST_F(CursorMeasure, ScalesThatFallMirrorRisingOnes)
{
    coarse("3 2 1 0", "40 20 10 0");
    cursorsAt(0.25, 2.5);
    EXPECT_NEAR(value("getcursory0(y)"), 2.5, 1e-12);
    EXPECT_NEAR(value("getcursory1(y)"), 30, 1e-12);
    EXPECT_NEAR(value("max(y)"), 30, 1e-12);
    EXPECT_NEAR(value("min(y)"), 2.5, 1e-12);
    coarse("0 1 2 3", "0 10 20 40");
    cursorsAt(0.25, 2.5);
    // Kept now, because the next coarse() makes another plot current.
    const double rising = value("mean(y)");
    coarse("3 2 1 0", "40 20 10 0");
    cursorsAt(0.25, 2.5);
    EXPECT_NEAR(value("mean(y)"), rising, 1e-12);
}

TEST_F(CursorMeasure, ComplexDataOnAFrequencyScaleInterpolatesInLogFrequency)
{
    run("setplot new");
    complexVector("frequency", {1, 10, 100, 1000});
    complexVector("v", {{1, 0}, {0, 2}, {3, 3}, {4, 0}});
    // Set directly to keep full precision. The first cursor is the geometric mean of 10 and 100.
    // The complex values are interpolated before the magnitude is taken: |1.5 + 2.5j| is about
    // 2.92, whereas averaging the magnitudes would give about 3.12.
    plot_cur()->cursors = {std::sqrt(1000.0), 100};
    // Halfway between 10 and 100 in log frequency.
    EXPECT_NEAR(value("getcursory0(v)"), std::abs(cplx(1.5, 2.5)), 1e-12);
    EXPECT_NEAR(value("getcursory1(v)"), std::abs(cplx(3, 3)), 1e-12);
    EXPECT_NEAR(value("max(v)"), std::abs(cplx(3, 3)), 1e-12);
    // Complex data over a real scale cannot be measured.
    coarse("0 1 2 3", "0 10 20 40");
    cursorsAt(0.25, 2.5);
    // Adding j(1) makes c complex while its scale, time, stays real.
    run("let c = y + j(1)");
    EXPECT_TRUE(std::isnan(value("mean(c)")));
    EXPECT_NE(sink.transcript.find("cx_getMean: Internal Error: invalid vector\n"), std::string::npos);
}

TEST_F(CursorMeasure, ShortVectorsReadTheirValueOverAnXVectorOfTheirLength)
{
    waveforms();
    cursorsAt(0.25, 0.75);
    run("compose xs values 0 0.5 1");
    run("compose ys values 0 10 30");
    // Three values do not fit the scale of 10001 points, so the reading is 0 until xs is linked
    // below. After that 0.25 lies halfway between 0 and 10, giving 5, and 0.75 halfway between 10
    // and 30, giving 20.
    EXPECT_EQ(value("getcursory0(ys)"), 0);
    vec_get("xs")->graph_link = 1;
    EXPECT_NEAR(value("getcursory0(ys)"), 5, 1e-12);
    EXPECT_NEAR(value("getcursory1(ys)"), 20, 1e-12);
    EXPECT_NEAR(value("getcursory(ys, 1)"), 20, 1e-12);
}

TEST_F(CursorMeasure, WithoutCursorsEachWarnsAndGivesZero)
{
    coarse("0 1 2 3", "0 10 20 40");
    plot_cur()->cursors.clear();
    // The whole transcript is compared, so a second message from the same call would fail the
    // case. The result must be a real 0, not the NAN that value() gives for no result.
    const struct {
        const char* expr;
        const char* warning;
    } cases[] = {
        {"mean(y)", "Warning: no cursors are active, mean() ignored\n"},
        {"average(y)", "Warning: no cursors are active, average() ignored\n"},
        {"meanpts(y)", "Warning: no cursors are active, meanpts() ignored\n"},
        {"stddev(y)", "Warning: no cursors are active, stddev() ignored\n"},
        {"stddevpts(y)", "Warning: no cursors are active, stddevpts() ignored\n"},
        {"rms(y)", "Warning: no cursors are active, rms() ignored\n"},
        {"rmspts(y)", "Warning: no cursors are active, rmspts() ignored\n"},
        {"max(y)", "Warning: no cursors are active, max() ignored\n"},
        {"min(y)", "Warning: no cursors are active, min() ignored\n"},
        {"pk_pk(y)", "Warning: no cursors are active, pk_pk() ignored\n"},
        {"trise(y)", "Warning: no cursors are active, trise() ignored\n"},
        {"tfall(y)", "Warning: no cursors are active, tfall() ignored\n"},
        {"slope(y)", "Warning: no cursors are active, slope() ignored\n"},
        {"getcursorx(y)", "Warning: no cursors are active, getcrusor ignored\n"},
        {"getcursory0(y)", "Warning: no cursors are active, getcursory ignored\n"},
        {"getcursory(y, 1)", "Warning: no cursors are active, getcursory ignored\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value(c.expr), 0) << c.expr;
        EXPECT_EQ(sink.transcript, c.warning) << c.expr;
    }
}

// Cursors stand on a scale: on a plot that has cursors but no scale (one
// whose vectors were all unlet) every measurement is refused with an error
// and gives no value, where it gave a silent 0.
TEST_F(CursorMeasure, WithCursorsButNoScaleEachIsRefused)
{
    run("setplot new");
    // The error message names the plot, so it needs a known name.
    run("nameplot bare");
    plot_cur()->cursors = {0.5, 2.5};
    ASSERT_EQ(plot_cur()->default_scale, nullptr);
    for (const char* function : {"mean", "average", "meanpts", "stddev", "stddevpts", "rms", "rmspts", "max", "min",
                                 "pk_pk", "trise", "tfall", "slope", "getcursory0", "getcursory1"}) {
        // The argument is made inside the expression, since a vector stored in the plot would
        // become its scale.
        const std::string call = std::string(function) + "(vector(4))";
        sink.transcript.clear();
        EXPECT_TRUE(script_test::let_values(call).empty()) << call;
        // Searching backwards from position 0 tests that the transcript starts with the message;
        // other output may follow it.
        EXPECT_EQ(sink.transcript.rfind(
                      "Error: " + std::string(function) + "() cannot measure: the plot bare has no scale\n", 0),
                  0u)
            << call << ": " << sink.transcript;
    }
    // The position of a cursor needs no scale.
    EXPECT_EQ(value("getcursorx(1)"), 2.5);
}

} // namespace
