// Interpolation onto another scale: the sliding polynomial on worked
// cases, its refusals, the union of two scales, and the built-in
// interpolate between two plots.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/script.h"
#include "script/script_interpolate.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

// Checks interpolation from the bottom up: the polynomial fit on plain arrays, the union of two
// scales, then the interpolate function called from script expressions. Tables of cases give
// inputs with the numbers or messages expected. A session with a string sink is set up in each
// test, so an error message can be compared as text, and the script tests build their plots by
// running commands through that session.
struct Interpolation {
    const char* what;
    std::vector<double> oldScale, oldValues, newScale;
    int degree;
    std::vector<double> want;
};

TEST(FtInterpolate, WorkedCases)
{
    StringSink sink;
    ScriptSession session{&sink};
    // At the repeated x = 1 the fit restarts from the later point: 1.5 lies halfway between (1, 5)
    // and (2, 2), which gives 3.5. In the last case the points (2, 2) and (3, 2) are flat, yet x =
    // 4 gives 4, on the line y = x of the earlier slope.
    const Interpolation cases[] = {
        {"a parabola at degree 2", {0, 1, 2}, {0, 1, 4}, {0, 0.5, 1.5, 2}, 2, {0, 0.25, 2.25, 4}},
        {"a degree as high as the old length fits what there is", {0, 1, 2}, {0, 1, 4}, {0.5, 1.5}, 3, {0.25, 2.25}},
        {"a repeated x passed over", {0, 1, 1, 2}, {0, 1, 5, 2}, {0.5, 1.5}, 1, {0.5, 3.5}},
        {"a falling scale", {3, 2, 1, 0}, {0, 1, 2, 3}, {2.5, 0.5}, 1, {0.5, 2.5}},
        {"extrapolated past both ends", {0, 1, 2}, {0, 2, 4}, {-1, 3}, 1, {-2, 6}},
        {"a cubic through its own points",
         {0, 1, 2, 3, 4},
         {0, 1, 8, 27, 64},
         {0.5, 2.5, 3.5},
         3,
         {0.125, 15.625, 42.875}},
        // A constant extrapolates as the constant.
        {"a constant", {0, 1}, {5, 5}, {-1, 0.5, 3}, 1, {5, 5, 5}},
        // After a sloped fit, a flat last fit takes that slope's line past the end.
        {"a flat end after a slope", {0, 1, 2, 3}, {0, 1, 2, 2}, {0.5, 4}, 1, {0.5, 4}},
    };
    for (const Interpolation& c : cases) {
        SCOPED_TRACE(c.what);
        // The filler -999 is no expected result, so a point the fit leaves unwritten shows up as a
        // mismatch.
        std::vector<double> got(c.newScale.size(), -999);
        ASSERT_EQ(ft_interpolate(c.oldValues.data(), got.data(), c.oldScale.data(), static_cast<int>(c.oldScale.size()),
                                 c.newScale.data(), static_cast<int>(c.newScale.size()), c.degree),
                  1);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.want[i], 1e-12) << "point " << i;
        EXPECT_EQ(sink.transcript, "");
    }
}

TEST(FtInterpolate, RefusalsSayWhy)
{
    StringSink sink;
    ScriptSession session{&sink};
    const double x[] = {0, 1, 2}, y[] = {0, 1, 2};
    double out[3];
    // Both lengths must be at least 2, and the degree must run from 1 to the old length: with
    // three old points degree 3 is accepted in the worked cases and degree 4 is refused here.
    struct Case {
        const double* values;
        int oldLength, newLength, degree;
        const char* message;
    } cases[] = {
        {nullptr, 3, 3, 1, "interpolate: Internal Error.\n"},
        {y, 1, 3, 1, "Error: lengths too small to interpolate.\n"},
        {y, 3, 1, 1, "Error: lengths too small to interpolate.\n"},
        {y, 3, 3, 0, "Error: degree is 0, can't interpolate.\n"},
        {y, 3, 3, 4, "Error: degree is 4, can't interpolate.\n"},
    };
    for (const Case& c : cases) {
        sink.transcript.clear();
        EXPECT_EQ(ft_interpolate(c.values, out, x, c.oldLength, x, c.newLength, c.degree), 0);
        EXPECT_EQ(sink.transcript, c.message);
    }
}

TEST(MergeScales, DuplicatesAreDroppedButTheLastSlotKeepsANearOne)
{
    StringSink sink;
    ScriptSession session{&sink};
    // Each scale gets a plot of its own, so two vectors can both be called s, and the order in
    // which the two arguments are evaluated makes no difference.
    const auto scale = [](const std::string& values) {
        cp_evloop("setplot new");
        cp_evloop("compose s values " + values);
        return vec_get("s");
    };
    EXPECT_EQ(merge_scales(scale("0 1 2"), scale("0 0.5 1 1.5 2"), 0), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    // The scales differ by 1e-9 at their last point, and both values stay in the union, while the
    // shared 0 appears once.
    EXPECT_EQ(merge_scales(scale("0 1"), scale("0 1.000000001"), 0), (std::vector<double>{0, 1, 1.000000001}));
    EXPECT_TRUE(merge_scales(nullptr, scale("0 1"), 0).empty());
}

class InterpolateFunction : public ::testing::Test {
protected:
    // A plot named "source" over 0, 1, 2 holding v = 0, 10, 20, a complex
    // w and a two-point "short", then the current plot over the given
    // scale; the first plot's name.
    std::string twoPlots(const std::string& newScale)
    {
        cp_evloop("setplot new");
        cp_evloop("compose time values 0 1 2");
        cp_evloop("compose v values 0 10 20");
        cp_evloop("let w = v + j(1)");
        cp_evloop("compose short values 1 2");
        // The fixed name lets a later expression reach this plot's vectors as source.v while
        // another plot is current.
        plot_cur()->name = "source";
        const std::string first = plot_cur()->name;
        cp_evloop("setplot new");
        cp_evloop("compose time values " + newScale);
        return first;
    }

    StringSink sink;
    ScriptSession session{&sink};
};

TEST_F(InterpolateFunction, ResamplesOntoTheCurrentPlotsScale)
{
    const std::string first = twoPlots("0.5 1.5");
    const std::vector<cplx> got = script_test::let_values("interpolate(" + first + ".v)");
    ASSERT_EQ(got.size(), 2u) << sink.transcript;
    // v is ten times the time, so 0.5 gives 5 and 1.5 gives 15.
    EXPECT_DOUBLE_EQ(got[0].real(), 5);
    EXPECT_DOUBLE_EQ(got[1].real(), 15);
    // The degree comes from the script variable polydegree; three source points are enough for a
    // parabola.
    cp_evloop("set polydegree = 2");
    EXPECT_EQ(script_test::let_values("interpolate(" + first + ".v)").size(), 2u) << sink.transcript;
}

TEST_F(InterpolateFunction, RefusesScalesAndArgumentsItCannotUse)
{
    // The first scale rises to 2 and then falls to 1; w is complex because of its j(1) term; short
    // has two points against the three of its plot's scale.
    struct Case {
        const char* newScale;
        const char* argument; // {first} is the first plot's name
        const char* message;
    } cases[] = {
        {"0.5 2 1", "{first}.v", "Error: new scale not monotonic\n"},
        {"0.5 1.5", "{first}.w", "Error: argument has complex data\n"},
        {"0.5 1.5", "{first}.short", "Error: lengths don't match\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string argument = c.argument;
        const std::string first = twoPlots(c.newScale);
        // The 7 is the length of the placeholder {first}.
        if (const std::size_t at = argument.find("{first}"); at != std::string::npos)
            argument.replace(at, 7, first);
        // Cleared after the plots are built, so the transcript holds what interpolate itself
        // prints.
        sink.transcript.clear();
        EXPECT_TRUE(script_test::let_values("interpolate(" + argument + ")").empty());
        EXPECT_NE(sink.transcript.find(c.message), std::string::npos) << sink.transcript;
    }
}

} // namespace
