// fftinit, timetofreq and freqtotime: a plot prepared with two companion
// plots (evenly spaced time points, and the frequencies of their spectrum),
// and vectors moved between the time and the frequency domain through them.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/script_fft.h"
#include "script/script_interpolate.h"
#include "script/script_state.h"

namespace script {

namespace {

constexpr int kDefaultRadix = 12;

std::string format_text(const char* format, double value, int count)
{
    char text[96];
    std::snprintf(text, sizeof text, format, value, count);
    return text;
}

ScriptPlot* plot_named_nocase(const std::string& name)
{
    for (ScriptPlot* p = plot_list(); p; p = p->next)
        if (text_eq_nocase(p->name, name))
            return p;
    return nullptr;
}

bool is_fft_container(const ScriptPlot& plot)
{
    return plot.time_twin == &plot || plot.freq_twin == &plot;
}

// The steps of the companion scales: s between time points, g between
// frequencies.
struct CompanionSteps {
    double time_step = 0;
    double freq_step = 0;
};

// The steps for n points from the plot's default scale (a time span, or
// the highest frequency of a complex scale); false after a message.
bool companion_steps(const ScriptPlot& plot, double n, CompanionSteps& steps)
{
    const ScriptVector* scale = plot.default_scale;
    if (!scale) {
        script_fprintf(Stream::Err, "There is no default vector. Initialization aborted.\n");
        return false;
    }
    if (!scale->has_data() || scale->length < 1) {
        script_fprintf(Stream::Err, "The default vector has no data. Initialization aborted\n");
        return false;
    }
    double span = 0, fmax = 0;
    if (scale->real_data) {
        if (!(scale->flags & VEC_REAL)) {
            script_fprintf(Stream::Err, "The default time vector must be real. Initialization aborted.\n");
            return false;
        }
        span = scale->realpart(scale->length - 1) - scale->realpart(0);
        fmax = n / (2 * span);
    } else {
        if (!(scale->flags & VEC_COMPLEX)) {
            script_fprintf(Stream::Err, "The default vector for frequency must be complex. Initialization aborted.\n");
            return false;
        }
        fmax = scale->realpart(scale->length - 1);
        span = n / (2 * fmax);
    }
    if (!(span != 0 && std::isfinite(span) && std::isfinite(fmax))) {
        script_fprintf(Stream::Err, "The default vector spans no interval. Initialization aborted.\n");
        return false;
    }
    steps.time_step = span / (n - 1);
    steps.freq_step = fmax / (n / 2 - 1);
    return true;
}

// Companions left from an earlier preparation: both there stops it (true);
// a lone one that no graph shows is destroyed.
bool leftover_companions(const std::string& time_name, const std::string& freq_name)
{
    ScriptPlot* t = plot_named_nocase(time_name);
    ScriptPlot* f = plot_named_nocase(freq_name);
    if (t && f) {
        script_fprintf(Stream::Err, "This plot has already been initialized\n");
        return true;
    }
    ScriptPlot* lone = t ? t : f;
    if (lone && !lone->graph_plot)
        plot_destroy(lone, false);
    return false;
}

// Runs "name = expression" in the plot and makes a plot of the companion's
// name from the vector (the newplot command, with the name as a word).
void make_companion(ScriptPlot* plot, const std::string& assignment, const std::string& variable,
                    const std::string& companion)
{
    plot_cur_set(plot);
    let_assign(cp_readwords(assignment));
    com_newplot(Words{companion, variable});
}

void dress_scale(ScriptPlot& companion, const char* name, VectorType type, const char* units)
{
    ScriptVector* scale = companion.default_scale;
    if (!scale)
        return;
    scale->name = name;
    scale->type = type;
    vec_set_units_text(scale, units);
}

void link_companions(ScriptPlot& plot, ScriptPlot& time, ScriptPlot& freq, int radix)
{
    plot.time_twin = &time;
    plot.freq_twin = &freq;
    time.time_twin = &time;
    time.freq_twin = &freq;
    freq.freq_twin = &freq;
    freq.time_twin = &time;
    dress_scale(time, "time", VectorType::Time, "second");
    dress_scale(freq, "frequency", VectorType::Frequency, "hertz");
    time.fft_size = radix;
    freq.fft_size = radix;
}

// The companion plots made and linked; false after a message.
bool build_companions(ScriptPlot* plot, int radix, const CompanionSteps& steps)
{
    const int n = 1 << radix;
    const std::string time_name = plot->name + "_t";
    const std::string freq_name = plot->name + "_f";
    make_companion(plot, format_text("f_time = %g * vector(%d)", steps.time_step, n), "f_time", time_name);
    make_companion(plot, format_text("f_freq = %g * vector(%d,0)", steps.freq_step, n / 2), "f_freq", freq_name);
    plot_cur_set(plot);
    ScriptPlot* freq = plot_named_nocase(freq_name);
    ScriptPlot* time = plot_named_nocase(time_name);
    if (!freq) {
        script_fprintf(Stream::Err, "Unable to create the plot %s. Initialization aborted.\n", freq_name.c_str());
        return false;
    }
    if (!time) {
        script_fprintf(Stream::Err, "Unable to create the plot %s. Initialization  aborted.\n", time_name.c_str());
        return false;
    }
    link_companions(*plot, *time, *freq, radix);
    delete_vector_named("f_time");
    delete_vector_named("f_freq");
    return true;
}

// The radix the word gives: a whole number, or the value of a one-point
// real vector; 0 when neither.
int radix_of(const std::string& word)
{
    const long number = text_leading_number(word);
    if (number != 0)
        return number < 0 || number > 1000 ? -1 : static_cast<int>(number);
    const ScriptVector* v = vec_get(alias_expand_word(word));
    if (!v || !v->real_data || v->length != 1)
        return 0;
    const double value = std::trunc(v->realpart(0));
    return value > -1000 && value < 1000 ? static_cast<int>(value) : -1;
}

// The plot's companion of the direction (time or frequency); null after a
// message when it is gone.
ScriptPlot* companion(ScriptPlot* plot, bool time)
{
    ScriptPlot* c = time ? plot->time_twin : plot->freq_twin;
    if (!c)
        script_fprintf(Stream::Err, "The companion plots of %s are missing; operation aborted\n", plot->name.c_str());
    return c;
}

// The pending plot name of the document goes to the companion's graph plot.
void name_companion(ScriptPlot* plot, ScriptPlot* twin)
{
    const std::string pending = graph().doc_title();
    if (pending.empty() || !twin)
        return;
    plot_cur_set(twin);
    name_current_plot(pending);
    plot_cur_set(plot);
}

void free_permanent_named(ScriptPlot* plot, const std::string& name, const ScriptVector* keep)
{
    for (ScriptVector* v = plot->vectors; v; v = v->next)
        if ((v->flags & VEC_PERMANENT) && v != keep && text_eq_nocase(v->name, name)) {
            vec_free(v);
            return;
        }
}

// A new permanent vector of the target plot (which is current) named like
// the model and with its units, type and display settings, on the target's
// scale; a permanent vector of that name there (other than the model) is
// freed first.
ScriptVector* companion_vector(ScriptPlot* target, const ScriptVector& model, std::uint16_t flags)
{
    free_permanent_named(target, model.name, &model);
    ScriptVector* v = vec_alloc();
    v->name = model.name;
    v->type = model.type;
    v->flags = static_cast<std::uint16_t>(flags | VEC_PERMANENT);
    v->min_value = model.min_value;
    v->max_value = model.max_value;
    v->grid_type = model.grid_type;
    v->plot_type = model.plot_type;
    v->color = model.color;
    v->plot = target;
    v->scale = target->default_scale;
    vec_new(v, &model);
    return v;
}

void set_real_values(ScriptVector* v, RealData values)
{
    const std::uint16_t flags = v->flags;
    vec_set_real(v, std::move(values));
    v->flags = flags;
}

void set_complex_values(ScriptVector* v, ComplexData values)
{
    const std::uint16_t flags = v->flags;
    vec_set_complex(v, std::move(values));
    v->flags = flags;
}

// The values as complex ones (a real vector's with imaginary parts 0).
ComplexData complex_values(const ScriptVector& v)
{
    if (v.complex_data)
        return *v.complex_data;
    ComplexData values(static_cast<std::size_t>(v.length));
    for (int i = 0; i < v.length; ++i)
        values[static_cast<std::size_t>(i)] = v.cxpart(i);
    return values;
}

std::vector<double> real_parts(const ScriptVector& v)
{
    std::vector<double> parts(static_cast<std::size_t>(v.length));
    for (int i = 0; i < v.length; ++i)
        parts[static_cast<std::size_t>(i)] = v.realpart(i);
    return parts;
}

// The real values of a vector: its own data when real, else its real parts
// copied into the holder.
const double* real_view(const ScriptVector& v, std::vector<double>& holder)
{
    if (v.real_data)
        return v.re();
    holder = real_parts(v);
    return holder.data();
}

// The values over the old scale's points, linearly interpolated onto the
// new scale's points (real parts of both); false after a message.
bool resample(const double* values, const ScriptVector& old_scale, const ScriptVector& new_scale, double* out)
{
    std::vector<double> old_holder, new_holder;
    if (ft_interpolate(values, out, real_view(old_scale, old_holder), old_scale.length,
                       real_view(new_scale, new_holder), new_scale.length, 1))
        return true;
    script_fprintf(Stream::Err, "Error: can't interpolate\n");
    return false;
}

// The time companion's scale starts where the plot's scale does.
void align_time_scale(const ScriptPlot& plot, ScriptPlot& time)
{
    ScriptVector* own = plot.default_scale;
    ScriptVector* scale = time.default_scale;
    if (!own || !scale || !own->has_data() || !scale->real_data || own->length < 1 || scale->length < 1)
        return;
    const double shift = own->realpart(0) - scale->realpart(0);
    if (shift == 0)
        return;
    double* points = scale->re_mut();
    for (int i = 0; i < scale->length; ++i)
        points[i] += shift;
}

// The value's source scale: its own plot's default scale, as long as it.
const ScriptVector* scale_of(const ScriptVector& v)
{
    const ScriptVector* scale = v.plot ? v.plot->default_scale : nullptr;
    if (scale && scale->length == v.length && scale->has_data())
        return scale;
    script_fprintf(Stream::Err, "%s is not as long as its scale; operation aborted\n", v.name.c_str());
    return nullptr;
}

// A permanent vector of the plot with the name and length.
ScriptVector* permanent_named(ScriptPlot* plot, const std::string& name, int length)
{
    for (ScriptVector* v = plot->vectors; v; v = v->next)
        if ((v->flags & VEC_PERMANENT) && v->length == length && text_eq_nocase(v->name, name))
            return v;
    return nullptr;
}

// A vector re-sampled, real and imaginary parts each, into the frequency
// companion (which becomes current).
ScriptVector* resampled_in_freq(ScriptPlot* freq, const ScriptVector& v)
{
    const ScriptVector* scale = scale_of(v);
    if (!scale || !freq->default_scale)
        return nullptr;
    const std::size_t n = static_cast<std::size_t>(freq->default_scale->length);
    std::vector<double> re(static_cast<std::size_t>(v.length)), im(re.size()), new_re(n), new_im(n);
    for (int i = 0; i < v.length; ++i) {
        re[static_cast<std::size_t>(i)] = v.cxpart(i).real();
        im[static_cast<std::size_t>(i)] = v.cxpart(i).imag();
    }
    if (!resample(re.data(), *scale, *freq->default_scale, new_re.data()) ||
        !resample(im.data(), *scale, *freq->default_scale, new_im.data()))
        return nullptr;
    ComplexData values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = cplx(new_re[i], new_im[i]);
    plot_cur_set(freq);
    ScriptVector* c = companion_vector(freq, v, v.flags);
    set_complex_values(c, std::move(values));
    return c;
}

// The vector holds the point count of the companion it belongs to.
bool holds_points(const ScriptVector& v, std::size_t points)
{
    if (static_cast<std::size_t>(v.length) == points && v.has_data())
        return true;
    script_fprintf(Stream::Err, "%s does not have %zu points; operation aborted\n", v.name.c_str(), points);
    return false;
}

// The time vector of timetofreq after its checks; null after a message.
ScriptVector* time_source(const std::string& name)
{
    ScriptVector* v = vec_get(name);
    if (!v) {
        script_fprintf(Stream::Err, "Unable to find the vector %s\n", name.c_str());
        return nullptr;
    }
    const ScriptVector* scale = v->plot ? v->plot->default_scale : nullptr;
    if (!scale || !scale->real_data) {
        script_fprintf(Stream::Err, "The plot type must be time; operation aborted\n");
        return nullptr;
    }
    if (v->source_text.empty() || settings().useminmem) {
        script_fprintf(Stream::Err, "Invalid plot for Time To Freq; operation aborted\n");
        return nullptr;
    }
    if (!v->real_data) {
        script_fprintf(Stream::Err, "%s can't be applied to complex data\n", "timeToFreq");
        return nullptr;
    }
    return v;
}

// The frequency vector of freqtotime after its checks; null after a message.
ScriptVector* freq_source(const std::string& name)
{
    ScriptVector* v = vec_get(name);
    if (!v) {
        script_fprintf(Stream::Err, "Unable to find the vector %s\n", name.c_str());
        return nullptr;
    }
    const ScriptVector* scale = v->plot ? v->plot->default_scale : nullptr;
    if (!scale || !scale->complex_data) {
        script_fprintf(Stream::Err, "The plot type must be frequency; operation aborted");
        return nullptr;
    }
    if (v->source_text.empty() || settings().useminmem) {
        script_fprintf(Stream::Err, "Invalid plot for Freq To Time; operation aborted\n");
        return nullptr;
    }
    return v;
}

std::string source_lines(const std::string& text, int radix, const char* command, const std::string& name)
{
    return text + "\r\nfftinit " + std::to_string(radix) + (command ? "\r\n" + std::string(command) + " " + name : "");
}

// The prepared plot, after the source vector was looked up again (the
// preparation may have collected temporaries); null after a message.
ScriptVector* after_preparation(ScriptPlot* plot, const std::string& word)
{
    if (!fft_ensure_prepared(plot))
        return nullptr;
    ScriptVector* v = vec_get(word);
    if (!v)
        script_fprintf(Stream::Err, "Unable to find the vector %s\n", word.c_str());
    return v;
}

} // namespace

bool fft_ensure_prepared(ScriptPlot* plot)
{
    if (!plot->fft_size && !is_fft_container(*plot) && !fft_prepare(plot, kDefaultRadix))
        return false;
    return companion(plot, true) && companion(plot, false);
}

ScriptVector* fft_time_copy(ScriptPlot* plot, const ScriptVector& v, bool reuse)
{
    ScriptPlot* time = plot->time_twin;
    if (!is_fft_container(*plot))
        align_time_scale(*plot, *time);
    const ScriptVector* scale = scale_of(v);
    if (!scale || !time->default_scale)
        return nullptr;
    const int length = time->default_scale->length;
    RealData values(static_cast<std::size_t>(length));
    std::vector<double> holder;
    if (!resample(real_view(v, holder), *scale, *time->default_scale, values.data()))
        return nullptr;
    plot_cur_set(time);
    ScriptVector* n = reuse ? permanent_named(time, v.name, length) : nullptr;
    if (!n)
        n = companion_vector(time, v, v.flags);
    set_real_values(n, std::move(values));
    return n;
}

bool fft_prepare(ScriptPlot* plot, int radix)
{
    if (is_fft_container(*plot)) {
        script_fprintf(Stream::Err, "This plot is an FFT container, it can't be initialized as an FFT plot\n");
        return false;
    }
    if (!state().fft_plans.plan(radix))
        return false;
    if (plot->fft_size == radix) {
        script_fprintf(Stream::Err, "This plot has already been initialized\n");
        return false;
    }
    if (plot->fft_size) {
        script_fprintf(Stream::Err, "This plot has already been initialized with a radix of %d\n", plot->fft_size);
        return false;
    }
    if (leftover_companions(plot->name + "_t", plot->name + "_f"))
        return false;
    CompanionSteps steps;
    if (!companion_steps(*plot, static_cast<double>(1 << radix), steps))
        return false;
    plot->fft_size = radix;
    try {
        const bool built = build_companions(plot, radix, steps);
        plot_cur_set(plot);
        if (!built)
            plot->fft_size = 0;
        return built;
    } catch (...) {
        // Out of memory while the companions were made: not prepared.
        plot->fft_size = 0;
        plot_cur_set(plot);
        throw;
    }
}

void fft_forget_plot(const ScriptPlot* gone)
{
    for (ScriptPlot* p = plot_list(); p; p = p->next) {
        if (p == gone || (p->time_twin != gone && p->freq_twin != gone))
            continue;
        if (p->time_twin == gone)
            p->time_twin = nullptr;
        if (p->freq_twin == gone)
            p->freq_twin = nullptr;
        if (!is_fft_container(*p))
            p->fft_size = 0;
    }
}

bool delete_vector_named(const std::string& name)
{
    ScriptVector* v = vec_get(name);
    if (!v) {
        script_fprintf(Stream::Err, "Error: The vector %s was not found.\n", name.c_str());
        return false;
    }
    if (v->graph_link > 1) {
        if (graph().delete_vector(v))
            return true;
        script_fprintf(Stream::Err, "Error: The vector %s cannot be deleted.\n", name.c_str());
        return false;
    }
    v->flags = static_cast<std::uint16_t>(v->flags & ~VEC_PERMANENT);
    vec_gc();
    return true;
}

void name_current_plot(const std::string& name)
{
    ScriptPlot* plot = plot_cur();
    if (!plot)
        return;
    if (!plot->graph_plot || !graph().name_plot(name)) {
        if (!text_eq_nocase(plot->name, name))
            plot->name = name;
    }
    if (graph().doc_title() == name)
        graph().clear_pending_name();
}

void com_fftinit(const Words& words)
{
    ScriptPlot* plot = plot_cur();
    const int radix = words.empty() ? 0 : radix_of(words[0]);
    if (radix < kFftMinRadix || radix > kFftMaxRadix) {
        script_fprintf(Stream::Err, "fftinit ignored, the radix must be between 3 and 26\n");
        return;
    }
    if (plot)
        fft_prepare(plot, radix);
}

void com_timetofreq(const Words& words)
{
    ScriptPlot* plot = plot_cur();
    if (!plot || words.empty())
        return;
    name_companion(plot, plot->freq_twin);
    const ScriptVector* given = time_source(words[0]);
    if (!given)
        return;
    const std::string source = given->source_text;
    ScriptVector* x = after_preparation(plot, words[0]);
    if (!x)
        return;
    ScriptPlot* time = plot->time_twin;
    ScriptPlot* freq = plot->freq_twin;
    const int radix = time->fft_size;
    if (plot != time) {
        x = fft_time_copy(plot, *x, false);
        if (!x)
            return;
        x->source_text = source_lines(source, radix, nullptr, "");
    }
    FftPlan* fft = state().fft_plans.plan(radix);
    if (!fft || !holds_points(*x, fft->points()))
        return;
    plot_cur_set(freq);
    ScriptVector* y = companion_vector(freq, *x, static_cast<std::uint16_t>((x->flags & ~VEC_REAL) | VEC_COMPLEX));
    ComplexData spectrum(fft->points() / 2);
    fft->forward(x->re(), spectrum.data());
    set_complex_values(y, std::move(spectrum));
    y->source_text = source_lines(source, radix, "timetofreq", x->name);
}

void com_freqtotime(const Words& words)
{
    ScriptPlot* plot = plot_cur();
    if (!plot || words.empty())
        return;
    name_companion(plot, plot->time_twin);
    const ScriptVector* given = freq_source(words[0]);
    if (!given)
        return;
    const std::string source = given->source_text;
    ScriptVector* y = after_preparation(plot, words[0]);
    if (!y)
        return;
    ScriptPlot* time = plot->time_twin;
    ScriptPlot* freq = plot->freq_twin;
    const int radix = freq->fft_size;
    if (plot != freq) {
        y = resampled_in_freq(freq, *y);
        if (!y)
            return;
        // Replaying these lines does not rebuild this vector; they say where
        // its values came from, as the spectrum of timetofreq does.
        y->source_text = source_lines(source, radix, "timetofreq", y->name);
    }
    FftPlan* fft = state().fft_plans.plan(radix);
    if (!fft || !holds_points(*y, fft->points() / 2))
        return;
    const ComplexData spectrum = complex_values(*y);
    plot_cur_set(time);
    ScriptVector* x = companion_vector(time, *y, static_cast<std::uint16_t>((y->flags & ~VEC_COMPLEX) | VEC_REAL));
    RealData values(fft->points());
    fft->inverse(spectrum.data(), values.data());
    set_real_values(x, std::move(values));
    x->source_text = source_lines(source, radix, "freqtotime", y->name);
}

} // namespace script
