// fftinit, timetofreq and freqtotime: the companion plots and their scales,
// the spectrum's scaling, the way back to the time domain, the source
// texts, the refusals and a radix whose buffers do not fit.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/script_fft.h"
#include "script/script_state.h"
#include "script/tests/test_support.h"

using namespace script;

namespace {

// The tests send script lines through cp_evloop and then look at three linked plots: the prepared
// plot, its evenly spaced time companion with 2^radix points and its frequency companion with half
// as many values. timetofreq resamples a vector into the time companion and leaves its spectrum in
// the frequency companion, and freqtotime goes back from there. These commands work on the current
// plot and can change it, so the order of setplot and transform lines matters. Refusals are
// checked by comparing the whole transcript, which is why it is cleared after preparation. The
// last two tests use the plan table of the session directly, without plots or commands.
constexpr double kPi = 3.141592653589793;

// The names are compared exactly and the first match in the list wins. A null result is how the
// tests see that a companion was not made, so check it before following the pointer.
ScriptPlot* plotNamed(const std::string& name)
{
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        if (p->name == name)
            return p;
    return nullptr;
}

// The transient plot tran1: a time scale of 1001 points over 1 ms and
// v = 3 sin(2 pi 2 kHz t) + 1 (the angle in degrees), made by let (so with
// a source text).
ScriptPlot* makeTran1()
{
    cp_evloop("setplot new");
    // time has to be assigned before v, because the first vector of a new plot becomes its default
    // scale. The values run from 0 to 1000 * 1e-6 = 1e-3 s.
    cp_evloop("let time = 1e-6 * vector(1001)");
    // At t = 125 us the angle is 360 * 2000 * 1.25e-4 = 90 degrees, so v peaks at 3 + 1 = 4 there.
    // Over the 1 ms the sine makes two whole periods and averages out, which leaves a mean of 1.
    cp_evloop("let v = 3 * sin(360 * 2000 * time) + 1");
    ScriptPlot* p = plot_cur();
    // The companions take their names from this one, tran1_t and tran1_f, and the tests look them
    // up by those names.
    p->name = "tran1";
    p->type_name = "Transient Analysis";
    return p;
}

// Gives each test a session whose current plot is tran1. SetUp may use cp_evloop because the
// session member has been constructed by then, and the transcript starts empty so that a test can
// compare it whole.
class Fft : public ::testing::Test {
protected:
    void SetUp() override
    {
        tran1 = makeTran1();
        sink.transcript.clear();
    }

    void run(const std::string& line) { cp_evloop(line); }

    // A real vector of the current plot with the values and a source text.
    ScriptVector* addVector(const std::string& name, const std::vector<double>& values, bool withSource = true)
    {
        ScriptVector* v = vec_alloc();
        v->name = name;
        v->flags = VEC_REAL | VEC_PERMANENT;
        vec_set_real(v, RealData(values.begin(), values.end()));
        // timetofreq refuses a vector without a source text, so withSource = false makes a vector
        // that fails for this reason alone.
        if (withSource)
            v->source_text = "let " + name;
        vec_new(v, nullptr);
        return v;
    }

    // A null vector gives an empty result, so a failed lookup shows up as a wrong size in the
    // caller's assertion instead of a crash.
    static std::vector<cplx> complexValues(const ScriptVector* v)
    {
        std::vector<cplx> values;
        for (int i = 0; v && i < v->length; ++i)
            values.push_back(v->cxpart(i));
        return values;
    }

    StringSink sink;
    RecordingGraphHooks hooks;
    // The session keeps pointers to sink and hooks. They are declared before it so that they are
    // constructed first and destroyed last.
    ScriptSession session{&sink, &hooks};
    ScriptPlot* tran1 = nullptr;
};

TEST_F(Fft, FftinitMakesLinkedCompanionsOnEvenScales)
{
    run("fftinit 10");
    EXPECT_EQ(sink.transcript, "");
    ScriptPlot* time = plotNamed("tran1_t");
    ScriptPlot* freq = plotNamed("tran1_f");
    ASSERT_NE(time, nullptr);
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(plot_cur(), tran1);
    // The three plots carry the same pair of links, and a companion also links to itself. A
    // transform started in one of them can thus reach the other two without knowing which one it
    // started from.
    EXPECT_EQ(tran1->time_twin, time);
    EXPECT_EQ(tran1->freq_twin, freq);
    EXPECT_EQ(time->time_twin, time);
    EXPECT_EQ(time->freq_twin, freq);
    EXPECT_EQ(freq->freq_twin, freq);
    EXPECT_EQ(freq->time_twin, time);
    for (const ScriptPlot* p : {tran1, time, freq})
        EXPECT_EQ(p->fft_size, 10) << p->name;

    const ScriptVector* t = time->default_scale;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "time");
    EXPECT_EQ(t->type, VectorType::Time);
    // Radix 10 gives 2^10 = 1024 points. They cover the 1 ms with both ends included, so the step
    // is 1e-3 / 1023 and point 1023 falls on the last time of tran1.
    ASSERT_EQ(t->length, 1024);
    EXPECT_TRUE(t->real_data);
    EXPECT_EQ(t->realpart(0), 0);
    EXPECT_NEAR(t->realpart(1023), 1e-3, 1e-9);

    const ScriptVector* f = freq->default_scale;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->name, "frequency");
    EXPECT_EQ(f->type, VectorType::Frequency);
    ASSERT_EQ(f->length, 512);
    // The frequency scale is held as complex data with a zero imaginary part, unlike the time
    // scale, which is real.
    ASSERT_TRUE(f->complex_data);
    EXPECT_EQ(f->cxpart(0), cplx(0, 0));
    // The top frequency is half the points over the span, 512 / 1e-3 = 512 kHz. It sits at the
    // last index, 511, so the step is 512e3 / 511, about 1002 Hz, and not 1000 Hz.
    EXPECT_NEAR(f->realpart(1), 512e3 / 511, 1e-2);
    EXPECT_NEAR(f->realpart(511), 512e3, 5.0);
    EXPECT_EQ(f->cxpart(511).imag(), 0);

    // The temporaries are gone from tran1; the graph got both plots.
    EXPECT_EQ(vec_find_in_plot(tran1, "f_time"), nullptr);
    EXPECT_EQ(vec_find_in_plot(tran1, "f_freq"), nullptr);
    EXPECT_NE(std::find(hooks.calls.begin(), hooks.calls.end(), "make_plot tran1_t"), hooks.calls.end());
    EXPECT_NE(std::find(hooks.calls.begin(), hooks.calls.end(), "make_plot tran1_f"), hooks.calls.end());
}

TEST(FftInit, RefusalsSayWhy)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* message;
    };
    // The transcript is compared after the last line of a case, so the lines before it must print
    // nothing. In the two-radix cases this also proves that the first fftinit succeeded.
    const Case cases[] = {
        {"a radix below 3", {"fftinit 2"}, "fftinit ignored, the radix must be between 3 and 26\n"},
        {"a radix above 26", {"fftinit 27"}, "fftinit ignored, the radix must be between 3 and 26\n"},
        {"a word that is no number and no vector",
         {"fftinit nosuch"},
         "fftinit ignored, the radix must be between 3 and 26\n"},
        {"the same radix twice", {"fftinit 5", "fftinit 5"}, "This plot has already been initialized\n"},
        {"another radix", {"fftinit 5", "fftinit 6"}, "This plot has already been initialized with a radix of 5\n"},
        {"a companion plot",
         {"fftinit 5", "setplot tran1_t", "fftinit 5"},
         "This plot is an FFT container, it can't be initialized as an FFT plot\n"},
        {"a plot without vectors",
         {"setplot new", "fftinit 5"},
         "There is no default vector. Initialization aborted.\n"},
        {"a scale of one point",
         {"setplot new", "let one = 5", "fftinit 5"},
         "The default vector spans no interval. Initialization aborted.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringSink own;
        // A new session per case keeps the state one fftinit leaves behind from deciding the next
        // case. cp_evloop is given no session, so this one only has to be alive while the lines
        // run.
        ScriptSession fresh{&own};
        makeTran1();
        own.transcript.clear();
        for (const std::string& line : c.lines)
            cp_evloop(line);
        EXPECT_EQ(own.transcript, c.message);
    }
}

TEST_F(Fft, FftinitTakesTheRadixFromAOnePointVector)
{
    run("let r = 4");
    run("fftinit r");
    EXPECT_EQ(sink.transcript, "");
    EXPECT_EQ(tran1->fft_size, 4);
    ASSERT_NE(plotNamed("tran1_t"), nullptr);
    // The word r is not a number, so its value 4 is taken as the radix: 2^4 = 16 points.
    EXPECT_EQ(plotNamed("tran1_t")->default_scale->length, 16);
}

TEST_F(Fft, ARadixWhoseBufferDoesNotFitIsRefusedCleanly)
{
    // Radix 20 asks for 2^20 = 1048576 points, and as doubles they take eight times that many
    // bytes. Radix 8 further down needs just 256 points.
    set_data_memory_limit(std::size_t(1) << 20);
    run("fftinit 20");
    EXPECT_EQ(sink.transcript, "There is not enough memory for a transform of radix 20. Initialization aborted.\n");
    // A refusal must leave nothing half made: no radix noted, no time companion and the same
    // current plot. A radix left in fft_size would make the later fftinit 8 answer that the plot
    // is already initialized.
    EXPECT_EQ(tran1->fft_size, 0);
    EXPECT_EQ(plotNamed("tran1_t"), nullptr);
    EXPECT_EQ(plot_cur(), tran1);
    // A radix that fits still works in the same session.
    sink.transcript.clear();
    run("fftinit 8");
    EXPECT_EQ(sink.transcript, "");
    EXPECT_EQ(tran1->fft_size, 8);
}

TEST_F(Fft, CosineAtABinGivesItsAmplitudeThereAndNothingElsewhere)
{
    run("fftinit 8");
    setplot("tran1_t");
    // Five and seven whole periods fit into the 256 points, so each wave falls on one bin exactly
    // and the other bins stay at zero within rounding.
    std::vector<double> cosine(256), constant(256, 3.0), sine(256);
    for (std::size_t n = 0; n < 256; ++n) {
        cosine[n] = 2 * std::cos(2 * kPi * 5 * static_cast<double>(n) / 256);
        sine[n] = 1.5 * std::sin(2 * kPi * 7 * static_cast<double>(n) / 256);
    }
    addVector("c", cosine);
    addVector("k", constant);
    addVector("s", sine);
    struct Case {
        const char* name;
        std::size_t bin;
        cplx value;
    };
    // The sum for the sine is 1.5 * 256 / 2 = 192, and the factor 2 / 256 brings it back to 1.5.
    // The constant is scaled by 1 / 256 instead: 3 * 256 / 256 = 3. The sine comes out as +1.5j,
    // so the transform uses the positive exponent and gives the conjugate of the usual spectrum.
    const Case cases[] = {{"c", 5, cplx(2, 0)}, {"k", 0, cplx(3, 0)}, {"s", 7, cplx(0, 1.5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // timetofreq leaves the frequency companion current, so the time companion has to be
        // selected again before the next vector.
        setplot("tran1_t");
        run(std::string("timetofreq ") + c.name);
        EXPECT_EQ(sink.transcript, "");
        EXPECT_EQ(plot_cur()->name, "tran1_f");
        const std::vector<cplx> y = complexValues(vec_find_in_plot(plotNamed("tran1_f"), c.name));
        ASSERT_EQ(y.size(), 128u);
        for (std::size_t k = 0; k < y.size(); ++k) {
            const cplx want = k == c.bin ? c.value : cplx(0, 0);
            EXPECT_NEAR(std::abs(y[k] - want), 0, 1e-12) << "bin " << k;
        }
    }
}

TEST_F(Fft, TheHalfRateTermGoesToTheImaginaryPartOfTheFirstValue)
{
    run("fftinit 3");
    setplot("tran1_t");
    // The alternating values are the term at half the sampling rate, index 4 of 8 points, while
    // the spectrum has room for indexes 0 to 3. Its size is 8 / 8 = 1.
    addVector("alt", {1, -1, 1, -1, 1, -1, 1, -1});
    run("timetofreq alt");
    // The lookup goes to the current plot, which is now the frequency companion. The time
    // companion holds an alt as well, with 8 values.
    const std::vector<cplx> y = complexValues(vec_get("alt"));
    ASSERT_EQ(y.size(), 4u);
    // For real input the mean and the half-rate term are both real, so they share the first value:
    // the mean, 0 here, in the real part and the half-rate term in the imaginary part. Code that
    // reads bin 0 must keep the two apart.
    EXPECT_NEAR(std::abs(y[0] - cplx(0, 1)), 0, 1e-15);
    for (std::size_t k = 1; k < 4; ++k)
        EXPECT_NEAR(std::abs(y[k]), 0, 1e-15);
}

TEST_F(Fft, TimetofreqPreparesAPlotWithRadix12AndFreqtotimeGivesTheWaveformBack)
{
    // No fftinit comes first, so timetofreq prepares the plot itself with radix 12: 4096 time
    // points and 2048 spectrum values.
    run("timetofreq v");
    EXPECT_EQ(sink.transcript, "");
    EXPECT_EQ(tran1->fft_size, 12);
    ScriptPlot* time = plotNamed("tran1_t");
    ScriptPlot* freq = plotNamed("tran1_f");
    ASSERT_NE(time, nullptr);
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(plot_cur(), freq);
    const ScriptVector* resampled = vec_find_in_plot(time, "v");
    ASSERT_NE(resampled, nullptr);
    ASSERT_EQ(resampled->length, 4096);
    // The values are copied because freqtotime puts its result into the same plot under the same
    // name.
    const std::vector<double> before(resampled->re(), resampled->re() + 4096);
    // Linear interpolation of the waveform at the time companion's points.
    EXPECT_NEAR(before[0], 1, 1e-12);
    const ScriptVector* spectrum = vec_find_in_plot(freq, "v");
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(spectrum->length, 2048);
    EXPECT_TRUE(spectrum->flags & VEC_COMPLEX);
    EXPECT_FALSE(spectrum->flags & VEC_REAL);
    EXPECT_NEAR(spectrum->cxpart(0).real(), 1, 0.01); // the mean

    const std::string source = vec_find_in_plot(tran1, "v")->source_text;
    // The source texts grow as a chain joined by \r\n, so that running one repeats the steps that
    // led to the vector.
    EXPECT_EQ(resampled->source_text, source + "\r\nfftinit 12");
    EXPECT_EQ(spectrum->source_text, source + "\r\nfftinit 12\r\ntimetofreq v");

    run("freqtotime v");
    EXPECT_EQ(sink.transcript, "");
    EXPECT_EQ(plot_cur(), time);
    const ScriptVector* back = vec_find_in_plot(time, "v");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->length, 4096);
    EXPECT_TRUE(back->flags & VEC_REAL);
    double largest = 0;
    for (double b : before)
        largest = std::max(largest, std::fabs(b));
    // The tolerance follows the size of the waveform: with a peak of about 4 it is 4e-9.
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR(back->realpart(i), before[static_cast<std::size_t>(i)], 1e-9 * largest) << "point " << i;
    // The way back adds its own fftinit line to a text that already has one, so fftinit 12 stands
    // in it twice.
    EXPECT_EQ(back->source_text, spectrum->source_text + "\r\nfftinit 12\r\nfreqtotime v");
}

TEST_F(Fft, TheTimeCompanionStartsWhereThePlotDoes)
{
    // The shifted scale runs from 1 ms to 2 ms. Radix 4 gives 16 points, so the end of the span is
    // at index 15.
    run("let time = time + 1e-3");
    run("fftinit 4");
    run("timetofreq v");
    const ScriptVector* t = plotNamed("tran1_t")->default_scale;
    EXPECT_NEAR(t->realpart(0), 1e-3, 1e-15);
    EXPECT_NEAR(t->realpart(15), 2e-3, 1e-9);
}

TEST_F(Fft, TransformRefusalsSayWhy)
{
    // Each of these vectors breaks one rule: plain has the right length but no source text, short
    // has a source text but 3 values, and w has the right length but is complex.
    addVector("plain", std::vector<double>(1001, 1.0), false);
    addVector("short", {1, 2, 3});
    run("let w = v + j(1)");
    run("fftinit 5");
    sink.transcript.clear();
    struct Case {
        const char* what;
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"no such vector", "timetofreq nosuch", "Unable to find the vector nosuch\n"},
        {"no source text", "timetofreq plain", "Invalid plot for Time To Freq; operation aborted\n"},
        {"complex data", "timetofreq w", "timeToFreq can't be applied to complex data\n"},
        {"not as long as its scale", "timetofreq short", "short is not as long as its scale; operation aborted\n"},
        {"a time vector back to time", "freqtotime v", "The plot type must be frequency; operation aborted"},
        {"no such vector back", "freqtotime nosuch", "Unable to find the vector nosuch\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plot is selected afresh so that one case cannot decide the next, and the check of
        // plot_cur below shows that a refusal does not move to a companion.
        setplot("tran1");
        run(c.line);
        EXPECT_EQ(sink.transcript, c.message);
        EXPECT_EQ(plot_cur(), tran1);
        sink.transcript.clear();
    }
    // This puts a vector v into tran1_f, so the refusal below is about the type of the plot and
    // not about a missing vector.
    run("timetofreq v");
    sink.transcript.clear();
    run("setplot tran1_f");
    run("timetofreq v");
    EXPECT_EQ(sink.transcript, "The plot type must be time; operation aborted\n");
}

TEST_F(Fft, MinimalMemoryRefusesTheTransforms)
{
    run("fftinit 5");
    // v got its source text before the setting changed, so the refusal comes from the setting
    // itself, with the message used for a vector without a source text.
    settings().useminmem = true;
    sink.transcript.clear();
    run("timetofreq v");
    EXPECT_EQ(sink.transcript, "Invalid plot for Time To Freq; operation aborted\n");
}

TEST_F(Fft, ADestroyedCompanionLeavesThePlotToBePreparedAgain)
{
    run("fftinit 5");
    plot_destroy(plotNamed("tran1_f"), false);
    // Destroying one companion resets the radix and clears the links to it. With the radix still
    // set, the plot would count as initialized while its links led to a plot that is gone.
    EXPECT_EQ(tran1->fft_size, 0);
    EXPECT_EQ(tran1->freq_twin, nullptr);
    EXPECT_EQ(plotNamed("tran1_t")->freq_twin, nullptr);
    // The time companion on its own cannot reach a spectrum.
    setplot("tran1_t");
    // 32 = 2^5 values match the scale of the lone companion, so the length check cannot be what
    // refuses the vector.
    addVector("x", std::vector<double>(32, 1.0));
    run("timetofreq x");
    EXPECT_EQ(sink.transcript, "The companion plots of tran1_t are missing; operation aborted\n");
    sink.transcript.clear();
    // The plot itself is prepared afresh (the lone companion replaced).
    setplot("tran1");
    run("timetofreq v");
    EXPECT_EQ(sink.transcript, "");
    // The radix is 12 and not the earlier 5, because the reset to 0 makes timetofreq prepare the
    // plot as if for the first time.
    EXPECT_EQ(tran1->fft_size, 12);
    EXPECT_EQ(vec_find_in_plot(plotNamed("tran1_f"), "v")->length, 2048);
}

TEST_F(Fft, FreeingThePlansLeavesTransformsWorking)
{
    run("fftinit 6");
    EXPECT_TRUE(session.context.state().fft_plans.holds(6));
    // Plans are kept by radix in the session and can be dropped between commands. The next
    // transform has to make its plan again, here for 2^6 = 64 points and 32 spectrum values.
    fft_free_all();
    EXPECT_FALSE(session.context.state().fft_plans.holds(6));
    run("timetofreq v");
    EXPECT_EQ(sink.transcript, "");
    EXPECT_EQ(vec_find_in_plot(plotNamed("tran1_f"), "v")->length, 32);
}

TEST_F(Fft, APendingPlotNameGoesToTheCompanion)
{
    run("fftinit 5");
    // The pending name goes to the companion that receives the result, here the frequency one, and
    // is used up by it: hooks.pending is empty afterwards.
    hooks.pending = "spectrum";
    run("timetofreq v");
    EXPECT_NE(plotNamed("spectrum"), nullptr);
    EXPECT_EQ(plot_cur()->name, "spectrum");
    EXPECT_EQ(hooks.pending, "");
}

TEST(FftPlan, EveryRadixTransformsAndComesBack)
{
    StringSink sink;
    ScriptSession session{&sink};
    for (int radix = kFftMinRadix; radix <= 16; ++radix) {
        SCOPED_TRACE(radix);
        FftPlan* plan = session.context.state().fft_plans.plan(radix);
        ASSERT_NE(plan, nullptr);
        const std::size_t n = plan->points();
        ASSERT_EQ(n, std::size_t(1) << radix);
        std::vector<double> x(n), back(n);
        // The sine does not fit a whole number of periods and the small sawtooth repeats every 7
        // points, so the signal spreads over many bins rather than testing a few.
        for (std::size_t i = 0; i < n; ++i)
            x[i] = std::sin(0.37 * static_cast<double>(i)) + 0.01 * static_cast<double>(i % 7);
        // Half as many complex values are enough for n real ones, because the half-rate term
        // shares the first value with the mean.
        std::vector<cplx> y(n / 2);
        plan->forward(x.data(), y.data());
        plan->inverse(y.data(), back.data());
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], x[i], 1e-12) << "point " << i;
    }
}

TEST(FftPlan, TheLargestRadixesArePlanned)
{
    StringSink sink;
    ScriptSession session{&sink};
    FftPlanTable& plans = session.context.state().fft_plans;
    // Larger radixes are planned but not run. Radix 22 already stands for 4194304 points.
    for (const int radix : {17, 22, kFftMaxRadix}) {
        SCOPED_TRACE(radix);
        const FftPlan* plan = plans.plan(radix);
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->points(), std::size_t(1) << radix);
        plans.clear(); // one large buffer at a time
    }
    // Outside the range the table answers with null and prints nothing. The message about the
    // radix belongs to fftinit.
    EXPECT_EQ(plans.plan(kFftMaxRadix + 1), nullptr);
    EXPECT_EQ(plans.plan(kFftMinRadix - 1), nullptr);
    EXPECT_EQ(sink.transcript, "");
}

} // namespace
