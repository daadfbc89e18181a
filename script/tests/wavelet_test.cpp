// timetowave, wavetotime and wavefilter: the Daubechies-4 transform on the
// time companion, its exact inverse, the filter's count and the refusals.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

// The first plot with the name wins and null means there is none; the current plot stays as it is.
ScriptPlot* waveletPlotNamed(const std::string& name)
{
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        if (p->name == name)
            return p;
    return nullptr;
}

// A missing vector and a complex one both read as an empty list, so a before-and-after comparison
// also holds on a plot that has no such vector.
std::vector<double> valuesIn(const std::string& plot, const std::string& name)
{
    const ScriptVector* v = vec_find_in_plot(waveletPlotNamed(plot), name);
    return v && v->real_data ? std::vector<double>(v->re(), v->re() + v->length) : std::vector<double>{};
}

// The tests work on the plot tran1 and on its companions, which they look up as tran1_t (time) and
// tran1_f (frequency). Most of them compare the whole transcript, so each step that may print has
// to be followed by a clear.
class Wavelets : public ::testing::Test {
protected:
    // tran1: 1001 points over 1 ms, v = 3 t / 1 ms + 1 (a straight line, so
    // that its re-sampling is exact), prepared with radix 10.
    void SetUp() override
    {
        run("setplot new");
        // vector(1001) counts 0 to 1000, so time runs from 0 to 1e-3 and v from 1 to 4.
        run("let time = 1e-6 * vector(1001)");
        run("let v = 3000 * time + 1");
        // The companions are looked up by names built on this one, so it is set before fftinit
        // runs.
        plot_cur()->name = "tran1";
        // Radix 10 means 2^10 = 1024 points, the length that the tests expect of v in tran1_t.
        run("fftinit 10");
        sink.transcript.clear();
        hooks.calls.clear();
    }

    void run(const std::string& line) { cp_evloop(line); }

    // A real vector of the time companion with the values.
    void addInTime(const std::string& name, const std::vector<double>& values)
    {
        // The companion stays the current plot afterwards; the commands that the tests run next
        // rely on that to find the vector by its bare name.
        setplot("tran1_t");
        ScriptVector* v = vec_alloc();
        v->name = name;
        v->flags = VEC_REAL | VEC_PERMANENT;
        vec_set_real(v, RealData(values.begin(), values.end()));
        vec_new(v, nullptr);
    }

    StringSink sink;
    RecordingGraphHooks hooks;
    // Declared last because it takes the addresses of the sink and the hooks; it is also destroyed
    // first, while both still exist.
    ScriptSession session{&sink, &hooks};
};

TEST_F(Wavelets, AConstantGathersInTheFirstTwoPlaces)
{
    // Each step halves the smooth part and scales a constant by the square root of 2. Sixteen
    // values take three steps, 16 to 8 to 4 to 2, so the two places left hold 2^1.5 = 2.828427.
    addInTime("ones", std::vector<double>(16, 1.0));
    run("timetowave ones");
    EXPECT_EQ(sink.transcript, "");
    const std::vector<double> got = valuesIn("tran1_t", "ones");
    ASSERT_EQ(got.size(), 16u);
    EXPECT_NEAR(got[0], 2.828427, 1e-6);
    EXPECT_NEAR(got[1], 2.828427, 1e-6);
    // The detail coefficients of a constant cancel, which leaves only rounding error here.
    for (std::size_t i = 2; i < got.size(); ++i)
        EXPECT_NEAR(got[i], 0, 1e-12) << "place " << i;
}

TEST_F(Wavelets, TheInverseUndoesTheForwardTransformForAnyLength)
{
    struct Case {
        const char* what;
        std::size_t length;
    };
    // 12 steps through 12 and 6 only: halving again would give an odd count.
    const Case cases[] = {{"a power of two", 64}, {"twelve values", 12}, {"an odd count", 9}, {"below four", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> values(c.length);
        for (std::size_t i = 0; i < c.length; ++i)
            values[i] = std::sin(0.7 * static_cast<double>(i)) + static_cast<double>(i % 3);
        addInTime("w", values);
        run("timetowave w");
        const std::vector<double> transformed = valuesIn("tran1_t", "w");
        // Below four values no step can run, so the data must come back bit for bit. The odd count
        // of 9 is in neither branch: for it only the round trip is checked.
        if (c.length < 4) {
            EXPECT_EQ(transformed, values);
        } else if (c.length % 2 == 0) {
            EXPECT_NE(transformed, values);
        }
        run("wavetotime w");
        const std::vector<double> back = valuesIn("tran1_t", "w");
        ASSERT_EQ(back.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(back[i], values[i], 1e-12) << "place " << i;
        // The next case adds a vector of the same name, so this one has to go first.
        run("unlet w");
    }
    EXPECT_EQ(sink.transcript, "");
}

TEST_F(Wavelets, OnTheTransientPlotTheCompanionCopyChangesAndComesBack)
{
    const std::vector<double> original = valuesIn("tran1", "v");
    run("timetowave v");
    EXPECT_EQ(sink.transcript, "");
    // The command was given on tran1 but leaves the companion current, so the wavetotime below
    // acts on the transformed copy.
    EXPECT_EQ(plot_cur()->name, "tran1_t");
    EXPECT_EQ(valuesIn("tran1", "v"), original);
    const std::vector<double> transformed = valuesIn("tran1_t", "v");
    ASSERT_EQ(transformed.size(), 1024u);
    // The order counts as well: the replacement is reported before the change.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"vector_replaced", "vector_changed"}));

    run("wavetotime v");
    const std::vector<double> back = valuesIn("tran1_t", "v");
    // The companion has 1024 points and tran1 has 1001, so the result is checked against the
    // line's formula at the companion's own times and not against the original values.
    const ScriptVector* time = waveletPlotNamed("tran1_t")->default_scale;
    ASSERT_EQ(back.size(), 1024u);
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR(back[static_cast<std::size_t>(i)], 3000 * time->realpart(i) + 1, 1e-9) << "point " << i;
}

TEST_F(Wavelets, RefusalsSayWhy)
{
    // This makes tran1_f, which two of the cases select; its messages are dropped.
    run("timetofreq v");
    sink.transcript.clear();
    struct Case {
        const char* what;
        const char* plot;
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"no such vector", "tran1", "timetowave nosuch", "Unable to find the vector nosuch\n"},
        {"a frequency plot", "tran1_f", "timetowave v", "The plot type must be time; operation aborted"},
        {"a frequency plot back", "tran1_f", "wavetotime v", "The plot type must be time; operation aborted"},
        {"a scale not named time", "constants", "timetowave pi", "The plot type must be time; operation aborted"},
        {"no vector to filter", "tran1", "wavefilter nosuch 1", "Unable to find the vector nosuch\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selected anew for each case, since the cases run on different plots.
        setplot(c.plot);
        const std::vector<double> before = valuesIn(c.plot, "v");
        run(c.line);
        EXPECT_EQ(sink.transcript, c.message);
        EXPECT_EQ(valuesIn(c.plot, "v"), before);
        sink.transcript.clear();
    }
}

TEST_F(Wavelets, WavefilterClearsTheSmallValuesAndCountsTheRest)
{
    run("timetowave v");
    // Read before the filter runs, because wavefilter overwrites the vector in place.
    const std::vector<double> transformed = valuesIn("tran1_t", "v");
    int kept = 0;
    // A value equal to the limit is kept; the check at the end uses the exact opposite, below
    // 0.01, for the cleared ones.
    for (double x : transformed)
        kept += std::fabs(x) >= 0.01 ? 1 : 0;
    hooks.calls.clear();
    run("wavefilter v 10m");
    EXPECT_EQ(sink.transcript, std::to_string(kept) + " points saved\n1024 points total\n");
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"vector_replaced", "vector_changed"}));
    const std::vector<double> filtered = valuesIn("tran1_t", "v");
    // Kept values are compared exactly: the filter may clear a value but not rescale it.
    for (std::size_t i = 0; i < filtered.size(); ++i)
        EXPECT_EQ(filtered[i], std::fabs(transformed[i]) < 0.01 ? 0 : transformed[i]) << "place " << i;
}

TEST_F(Wavelets, WavefilterTakesItsLimitFromAVectorOrTheAccumulator)
{
    struct Case {
        const char* what;
        const char* line;
        double accumulator;
        const char* message;
    };
    // Values -2.5, -1.5, ..., 2.5; the accumulator loses its fraction.
    const Case cases[] = {
        {"a one-point vector", "wavefilter f lim", 0, "2 points saved\n6 points total\n"},
        {"the accumulator", "wavefilter f", 2.9, "2 points saved\n6 points total\n"},
        {"a limit of zero keeps all", "wavefilter f 0", 0, "6 points saved\n6 points total\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Added again for each case because the filter before it changed the values; this also
        // makes tran1_t current, where lim is then made.
        addInTime("f", {-2.5, -1.5, -0.5, 0.5, 1.5, 2.5});
        run("let lim = 2");
        hooks.accumulatorValue = c.accumulator;
        run(c.line);
        EXPECT_EQ(sink.transcript, c.message);
        sink.transcript.clear();
        run("unlet f");
    }
}

TEST_F(Wavelets, WavefilterCountsBothPartsOfComplexValues)
{
    setplot("tran1_t");
    // The values are 0, 1+0.001j, 2+0.002j and 3+0.003j. A limit of 1 keeps the real part 1, which
    // equals it, and the total counts the 4 points, not their 8 parts.
    run("let z = vector(4) + j(vector(4)) * 0.001");
    sink.transcript.clear();
    run("wavefilter z 1");
    // Real parts 1, 2, 3 stay; every imaginary part goes.
    EXPECT_EQ(sink.transcript, "3 points saved\n4 points total\n");
    const ScriptVector* z = vec_get("z");
    ASSERT_NE(z, nullptr);
    // The parts are judged separately: 3+0.003j loses its imaginary part and keeps the real one.
    EXPECT_EQ(z->cxpart(3), cplx(3, 0));
}

} // namespace
