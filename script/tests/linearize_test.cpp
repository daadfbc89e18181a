// Re-sampling onto other scales: one vector onto new points, every vector
// of the current plot onto a merged scale, and linearize onto an even time
// scale in a transient plot of its own.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/script.h"
#include "script/script_interpolate.h"

using namespace script;

namespace {

// Checks resampling at three levels: one vector onto given points, a whole plot onto a merged
// scale in place, and the linearize command, which puts vectors on evenly spaced times in a
// transient plot. Plots are built with script commands, which work on the current plot, so the
// tests depend on which plot is current before each call. Results are read back as real values and
// compared within a tolerance, and refusals are compared with the text in the sink. Several tests
// also count plots or vectors to show that nothing was added.
std::vector<double> realValues(const ScriptVector* v)
{
    std::vector<double> values;
    for (int i = 0; v && i < v->length; ++i)
        values.push_back(v->realpart(i));
    return values;
}

// A failed ASSERT leaves this helper but not the test that called it, so the caller goes on to its
// next line. The null check comes first because the later messages read the vector's name.
void expectValues(const ScriptVector* v, const std::vector<double>& want)
{
    ASSERT_NE(v, nullptr);
    const std::vector<double> got = realValues(v);
    ASSERT_EQ(got.size(), want.size()) << v->name;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << v->name << " point " << i;
}

// Walks the linked list of plots; comparing the count before and after a command shows whether it
// made a plot.
int plotCount()
{
    int count = 0;
    for (const ScriptPlot* p = plot_list(); p; p = p->next)
        ++count;
    return count;
}

class Resampling : public ::testing::Test {
protected:
    // A transient-like plot "source" on the uneven time scale 0 0.1 0.4
    // 0.5 1 holding the real v and u, a complex w and a three-point short.
    ScriptPlot* transientPlot()
    {
        cp_evloop("setplot new");
        cp_evloop("compose time values 0 0.1 0.4 0.5 1");
        cp_evloop("compose v values 0 2 2 6 4");
        cp_evloop("compose u values 1 1 1 1 1");
        cp_evloop("let w = v + j(1)");
        cp_evloop("compose short values 1 2 3");
        ScriptPlot* p = plot_cur();
        // Tests return to this plot with "setplot source" and qualify vectors by its name. The
        // type and title set below are what linearize carries over to its target, the type with a
        // suffix.
        p->name = "source";
        p->type_name = "Transient Analysis";
        p->title = "an uneven run";
        return p;
    }

    StringSink sink;
    ScriptSession session{&sink};
};

TEST_F(Resampling, VecInterpolateToMakesAPermanentCopyOnTheNewPoints)
{
    ScriptPlot* source = transientPlot();
    ScriptVector* v = vec_get("v");
    // Type, flag, source text and units are given distinct values so the test can tell that the
    // copy takes them from v.
    v->type = VectorType::Voltage;
    v->flags |= VEC_REFERENCE;
    v->source_text = "let v = x";
    vec_set_units_text(v, "volts");
    // The first point is halfway from 0 to 2, giving 1. From (0.5, 6) to (1, 4) the line falls by
    // 4 per unit of time, so 0.75 gives 5 and 1.5 gives 2.
    const double points[] = {0.05, 0.25, 0.75, 1.5};
    // A new current plot separates the copy's owner from the source: the result must belong to the
    // current plot, although the scale passed in is the source's.
    cp_evloop("setplot new");
    const ScriptVector* got = vec_interpolate_to(v, points, 4, source->default_scale);
    ASSERT_NE(got, nullptr) << sink.transcript;
    EXPECT_EQ(got->name, "v");
    EXPECT_EQ(got->type, VectorType::Voltage);
    EXPECT_EQ(got->flags, VEC_REAL | VEC_REFERENCE | VEC_PERMANENT);
    EXPECT_EQ(got->plot, plot_cur());
    EXPECT_EQ(got->source_text, "let v = x");
    EXPECT_EQ(vec_get_units_text(got), vec_get_units_text(v));
    // (0.05 on 0..2), (0.25 on the flat 2), (0.75 between 6 and 4), past the end on that line.
    expectValues(got, {1, 2, 5, 2});
    EXPECT_EQ(sink.transcript, "");
}

TEST_F(Resampling, VecInterpolateToRefusesWhatItCannotInterpolate)
{
    // A vector must be real and as long as its scale: short has three points against five. The
    // last case gets past those checks and fails in the interpolation, so two messages appear, the
    // second naming the vector.
    struct Case {
        const char* vector;
        int newLength;
        const char* message;
    } cases[] = {
        {"w", 3, "Warning: w is not real\n"},
        {"short", 3, "Warning: short is too short\n"},
        {"v", 1, "Error: lengths too small to interpolate.\nError: can't interpolate v\n"},
    };
    const double points[] = {0, 0.5, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vector);
        ScriptPlot* source = transientPlot();
        sink.transcript.clear();
        // The source is the current plot here, so a refused copy left behind would show up in its
        // vector count.
        const int before = [&] {
            int n = 0;
            for (const ScriptVector* v = source->vectors; v; v = v->next)
                ++n;
            return n;
        }();
        EXPECT_EQ(vec_interpolate_to(vec_get(c.vector), points, c.newLength, source->default_scale), nullptr);
        EXPECT_EQ(sink.transcript, c.message);
        int after = 0;
        for (const ScriptVector* v = source->vectors; v; v = v->next)
            ++after;
        EXPECT_EQ(after, before);
    }
}

TEST_F(Resampling, PlotResampleMovesEveryVectorOntoTheMergedScale)
{
    // New vectors go to the head of the plot's list, so composing time last puts it ahead of v and
    // w. The order must not matter: every vector has to be interpolated against the old scale,
    // even when the scale itself is met first.
    struct Case {
        const char* what;
        bool scaleFirst; // the scale ahead of its vectors in the plot's list
    } cases[] = {{"scale behind its vectors", false}, {"scale ahead of its vectors", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cp_evloop("setplot new");
        if (!c.scaleFirst)
            cp_evloop("compose time values 0 1 2");
        cp_evloop("compose v values 0 10 20");
        cp_evloop("let w = v + j(v)");
        if (c.scaleFirst) {
            cp_evloop("compose time values 0 1 2");
            // v was made first and so became the default scale; time has to be put in its place by
            // hand.
            plot_cur()->default_scale = vec_get("time");
        }
        sink.transcript.clear();
        // The vector passed in is a marker: the result says whether that one was resampled.
        EXPECT_TRUE(plot_resample({0, 0.5, 1, 1.5, 2}, vec_get("v"), 0)) << sink.transcript;
        expectValues(vec_get("time"), {0, 0.5, 1, 1.5, 2});
        expectValues(vec_get("v"), {0, 5, 10, 15, 20});
        const ScriptVector* w = vec_get("w");
        ASSERT_TRUE(w && w->complex_data);
        ASSERT_EQ(w->length, 5);
        // Point 3 is at time 1.5, where both parts are halfway between 10 and 20. Unlike
        // linearize, this path accepts complex vectors.
        EXPECT_EQ(w->cxpart(3), cplx(15, 15));
        EXPECT_EQ(sink.transcript, "");
    }
}

TEST_F(Resampling, PlotResampleOverLogarithmsOnlyWithTheFlagOne)
{
    // The square root of 1000 is 10 to the power 1.5, so over logarithms it is halfway between 10
    // and 100 and gives 1.5. On the plain scale it is about 31.6, and 1 + 21.6 / 90 gives about
    // 1.24. Flag 2 must behave like 0.
    struct Case {
        int logFlag;
        double want; // v at sqrt(1000) between (10, 1) and (100, 2)
    } cases[] = {{1, 1.5}, {0, 1 + (std::sqrt(1000.0) - 10) / 90}, {2, 1 + (std::sqrt(1000.0) - 10) / 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logFlag);
        cp_evloop("setplot new");
        cp_evloop("compose freq values 1 10 100");
        cp_evloop("compose v values 0 1 2");
        EXPECT_TRUE(plot_resample({1, 10, std::sqrt(1000.0), 100}, vec_get("v"), c.logFlag));
        expectValues(vec_get("v"), {0, 1, c.want, 2});
        // The logarithms serve the fit alone; the stored scale keeps the frequencies themselves.
        expectValues(vec_get("freq"), {1, 10, std::sqrt(1000.0), 100});
    }
}

TEST_F(Resampling, PlotResampleIsFalseWhenTheMarkerWasNotResampled)
{
    cp_evloop("setplot new");
    cp_evloop("compose time values 0 1 2");
    cp_evloop("compose v values 0 10 20");
    cp_evloop("compose short values 1 2");
    // short has two points on a three-point scale, so it is left as it was and the call returns
    // false, yet v in the same plot is still moved to the new scale.
    EXPECT_FALSE(plot_resample({0, 0.5, 1, 1.5, 2}, vec_get("short"), 0));
    EXPECT_EQ(vec_get("short")->length, 2);
    expectValues(vec_get("v"), {0, 5, 10, 15, 20});
}

TEST_F(Resampling, LinearizeMakesATransientPlotOnTheEvenScale)
{
    ScriptPlot* source = transientPlot();
    // Without names, the command takes every vector of the current plot that it can interpolate
    // and warns about the rest.
    cp_evloop("linearize 5");
    // The plot's vectors newest first.
    EXPECT_EQ(sink.transcript, "Warning: short is too short\nWarning: w is not real\n");
    ScriptPlot* target = plot_cur();
    ASSERT_NE(target, source);
    EXPECT_EQ(target->name.compare(0, 4, "tran"), 0) << target->name;
    EXPECT_EQ(target->type_name, "Transient Analysis (linearized)");
    EXPECT_EQ(target->title, "an uneven run");
    EXPECT_EQ(plot_list(), target);
    // Five points span four steps, so the step is (1 - 0) / 4.
    EXPECT_DOUBLE_EQ(target->x_step, 0.25);
    ASSERT_NE(target->default_scale, nullptr);
    EXPECT_EQ(target->default_scale->name, "time");
    EXPECT_TRUE(target->default_scale->flags & VEC_PERMANENT);
    expectValues(target->default_scale, {0, 0.25, 0.5, 0.75, 1});
    // At 0.25 v is on its flat stretch at 2, at 0.5 it hits the point 6, and at 0.75 it is halfway
    // down to 4.
    expectValues(vec_find_in_plot(target, "v"), {0, 2, 6, 5, 4});
    expectValues(vec_find_in_plot(target, "u"), {1, 1, 1, 1, 1});
    EXPECT_EQ(vec_find_in_plot(target, "w"), nullptr);
    expectValues(source->default_scale, {0, 0.1, 0.4, 0.5, 1});
}

TEST_F(Resampling, LinearizeReusesATransientPlotOnTheSamePoints)
{
    transientPlot();
    cp_evloop("linearize 5 v");
    ScriptPlot* first = plot_cur();
    const int plots = plotCount();
    // linearize leaves its target current, so the source must be selected again before the next
    // run reads from it.
    cp_evloop("setplot source");
    cp_evloop("linearize 5 u");
    // The same span and point count lead back to the first target, which gains u instead of a
    // second plot being made.
    EXPECT_EQ(plot_cur(), first);
    EXPECT_EQ(plotCount(), plots);
    expectValues(vec_find_in_plot(first, "u"), {1, 1, 1, 1, 1});
    // Another number of points needs another plot.
    cp_evloop("setplot source");
    cp_evloop("linearize 3 v");
    EXPECT_NE(plot_cur(), first);
    expectValues(plot_cur()->default_scale, {0, 0.5, 1});
    expectValues(vec_find_in_plot(plot_cur(), "v"), {0, 6, 4});
}

TEST_F(Resampling, LinearizeDoesNotReuseAnUnevenTransientPlot)
{
    ScriptPlot* source = transientPlot();
    // The name starts like a transient plot's and the point count and end times fit; the uneven
    // times in between are what must rule it out.
    source->name = "tran7"; // five uneven points
    cp_evloop("linearize 5 v");
    EXPECT_NE(plot_cur(), source);
    expectValues(plot_cur()->default_scale, {0, 0.25, 0.5, 0.75, 1});
}

TEST_F(Resampling, LinearizeIntoTheSourceWhenItIsAlreadyEven)
{
    cp_evloop("setplot new");
    cp_evloop("compose time values 0 0.5 1");
    cp_evloop("compose v values 0 3 4");
    ScriptPlot* source = plot_cur();
    // With this name and its even step of 0.5 the source itself qualifies as the target, so the
    // command reads from and writes to one plot, and the values must come through unchanged.
    source->name = "tran5";
    const int plots = plotCount();
    cp_evloop("linearize 3");
    EXPECT_EQ(plot_cur(), source);
    EXPECT_EQ(plotCount(), plots);
    expectValues(vec_find_in_plot(source, "v"), {0, 3, 4});
    EXPECT_EQ(sink.transcript, "");
}

TEST_F(Resampling, LinearizeAMillisecondRunToAThousandSteps)
{
    cp_evloop("setplot new");
    // v is 10000 times the time on both stretches, since 3 / 0.0003 and 7 / 0.0007 are equal. Over
    // 1000 steps of 1e-6, point 150 is at 0.00015 and gives 1.5, and point 650 gives 6.5.
    cp_evloop("compose time values 0 0.0003 0.001");
    cp_evloop("compose v values 0 3 10");
    cp_evloop("linearize 1001");
    const ScriptVector* time = plot_cur()->default_scale;
    ASSERT_NE(time, nullptr);
    ASSERT_EQ(time->length, 1001);
    // The step is a millionth, so the tolerance has to be far below it to tell neighbouring points
    // apart.
    EXPECT_NEAR(time->realpart(1), 1e-6, 1e-15);
    EXPECT_NEAR(time->realpart(1000), 1e-3, 1e-12);
    const ScriptVector* v = vec_find_in_plot(plot_cur(), "v");
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->realpart(150), 1.5, 1e-9);
    EXPECT_NEAR(v->realpart(650), 6.5, 1e-9);
}

TEST_F(Resampling, LinearizeTakesTheNamedVectorsOnly)
{
    transientPlot();
    // The plot prefix matches whatever its case, as SOURCE.short shows by reaching the too-short
    // warning. elsewhere.u prints no message and still yields the u of the source.
    cp_evloop("linearize 5 v SOURCE.short nosuch elsewhere.u");
    // Messages in the order of the names.
    EXPECT_EQ(sink.transcript, "Warning: short is too short\nError: no such vector nosuch\n");
    expectValues(vec_find_in_plot(plot_cur(), "v"), {0, 2, 6, 5, 4});
    expectValues(vec_find_in_plot(plot_cur(), "u"), {1, 1, 1, 1, 1});
    std::vector<std::string> names;
    for (const ScriptVector* v = plot_cur()->vectors; v; v = v->next)
        names.push_back(v->name);
    // Newest first, this is the scale followed by the vectors in the order of the names; the
    // refused short left nothing behind.
    EXPECT_EQ(names, (std::vector<std::string>{"u", "v", "time"}));
}

TEST_F(Resampling, LinearizeTakesTheNumberOfPointsFromAnExpression)
{
    transientPlot();
    // The count is evaluated as an expression, so 2+3 asks for five points and a step of 0.25.
    cp_evloop("linearize 2+3 v");
    expectValues(plot_cur()->default_scale, {0, 0.25, 0.5, 0.75, 1});
}

TEST_F(Resampling, LinearizeRefusesAndLeavesThePlotsAlone)
{
    // The step is (stop - start) / (points - 1) and must be above zero: 0 points over 0 to 1 gives
    // 1 / -1 = -1, and a single time of 2 gives 0 / 4 = 0. A count must be a single value, so the
    // two-point vector time is turned down.
    struct Case {
        const char* what;
        const char* setup; // run on a new plot
        const char* command;
        const char* message;
    } cases[] = {
        {"no vectors", "", "linearize 5", "Error: no vectors available\n"},
        {"falling step", "compose time values 0 1", "linearize 0",
         "Error: bad parameters -- start = 0, stop = 1, step = -1\n"},
        {"one-point scale", "compose time values 2", "linearize 5",
         "Error: bad parameters -- start = 2, stop = 2, step = 0\n"},
        {"complex scale", "let freq = vector(3) + j(1)", "linearize 5", "Error: non-real time scale for {plot}\n"},
        {"no number", "compose time values 0 1", "linearize",
         "Error: The first argument to 'linearize' is not the number of points.\n"},
        {"a vector of many points", "compose time values 0 1", "linearize time",
         "Error: The first argument to 'linearize' is not the number of points.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cp_evloop("setplot new");
        // The empty setup leaves the new plot without vectors, which is the first case.
        if (*c.setup)
            cp_evloop(c.setup);
        ScriptPlot* p = plot_cur();
        const int plots = plotCount();
        sink.transcript.clear();
        cp_evloop(c.command);
        std::string message = c.message;
        // The new plot's name is known only at run time, so it replaces the 6 characters of the
        // placeholder here.
        if (const std::size_t at = message.find("{plot}"); at != std::string::npos)
            message.replace(at, 6, p->name);
        EXPECT_EQ(sink.transcript, message);
        // A refusal must come before any target is made or selected.
        EXPECT_EQ(plot_cur(), p);
        EXPECT_EQ(plotCount(), plots);
    }
}

} // namespace
