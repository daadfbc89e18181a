// timetowave, wavetotime and wavefilter: the Daubechies-4 wavelet transform
// of a waveform in the time companion plot, its inverse, and a filter that
// clears the small values of a vector.
#include <cmath>
#include <string>
#include <vector>

#include "script/graph_hooks.h"
#include "script/script.h"
#include "script/script_fft.h"

namespace script {

namespace {

// The Daubechies filter with four coefficients.
constexpr double kC0 = 0.4829629131445341;
constexpr double kC1 = 0.8365163037378079;
constexpr double kC2 = 0.2241438680420134;
constexpr double kC3 = -0.1294095225512604;

// One forward step on the first m values (m even): the smooth values to
// the first half, the details to the second, indices wrapping at m.
void forward_step(std::vector<double>& a, std::size_t m, std::vector<double>& work)
{
    const std::size_t half = m / 2;
    for (std::size_t j = 0; j < half; ++j) {
        const double a0 = a[2 * j], a1 = a[2 * j + 1], a2 = a[(2 * j + 2) % m], a3 = a[(2 * j + 3) % m];
        work[j] = kC0 * a0 + kC1 * a1 + kC2 * a2 + kC3 * a3;
        work[j + half] = kC3 * a0 - kC2 * a1 + kC1 * a2 - kC0 * a3;
    }
    std::copy(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(m), a.begin());
}

// The transpose of forward_step, which is its inverse (the filter is
// orthogonal).
void inverse_step(std::vector<double>& a, std::size_t m, std::vector<double>& work)
{
    const std::size_t half = m / 2;
    std::fill(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(m), 0.0);
    for (std::size_t j = 0; j < half; ++j) {
        const double s = a[j], d = a[j + half];
        work[2 * j] += kC0 * s + kC3 * d;
        work[2 * j + 1] += kC1 * s - kC2 * d;
        work[(2 * j + 2) % m] += kC2 * s + kC1 * d;
        work[(2 * j + 3) % m] += kC3 * s - kC0 * d;
    }
    std::copy(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(m), a.begin());
}

// The lengths the forward transform steps through: n, n/2, ... while at
// least 4 and even (a step on an odd count could not be undone).
std::vector<std::size_t> step_lengths(std::size_t n)
{
    std::vector<std::size_t> lengths;
    for (std::size_t m = n; m >= 4 && m % 2 == 0; m /= 2)
        lengths.push_back(m);
    return lengths;
}

// The transform of the values in place: forward (+1) or inverse (-1).
void wavelet_transform(std::vector<double>& a, int direction)
{
    std::vector<double> work(a.size());
    const std::vector<std::size_t> lengths = step_lengths(a.size());
    if (direction > 0)
        for (const std::size_t m : lengths)
            forward_step(a, m, work);
    else
        for (auto m = lengths.rbegin(); m != lengths.rend(); ++m)
            inverse_step(a, *m, work);
}

// The vector's real values (real parts of complex ones) transformed in place.
void transform_vector(ScriptVector& v, int direction)
{
    std::vector<double> values(static_cast<std::size_t>(v.length));
    for (int i = 0; i < v.length; ++i)
        values[static_cast<std::size_t>(i)] = v.realpart(i);
    wavelet_transform(values, direction);
    if (v.real_data) {
        std::copy(values.begin(), values.end(), v.re_mut());
        return;
    }
    cplx* c = v.cx_mut();
    for (int i = 0; i < v.length; ++i)
        c[i].real(values[static_cast<std::size_t>(i)]);
}

ScriptVector* find_vector(const std::string& name)
{
    ScriptVector* v = vec_get(name);
    if (!v || !v->has_data())
        script_fprintf(Stream::Err, "Unable to find the vector %s\n", name.c_str());
    return v && v->has_data() ? v : nullptr;
}

bool on_time_scale(const ScriptVector& v)
{
    const ScriptVector* scale = v.plot ? v.plot->default_scale : nullptr;
    if (scale && text_eq_nocase(scale->name, "time"))
        return true;
    script_fprintf(Stream::Err, "The plot type must be time; operation aborted");
    return false;
}

// The wavelet routine on the current plot: the vector's copy in the time
// companion (the vector itself in a time companion) transformed in place.
void wavelet_command(const Words& words, int direction)
{
    ScriptPlot* plot = plot_cur();
    if (!plot || words.empty())
        return;
    ScriptVector* v = find_vector(words[0]);
    if (!v || !on_time_scale(*v))
        return;
    const bool in_companion = plot == plot->time_twin;
    if (!in_companion) {
        if (!fft_ensure_prepared(plot) || !(v = find_vector(words[0])))
            return;
    }
    graph().vector_replaced(v);
    if (!in_companion && !(v = fft_time_copy(plot, *v, true)))
        return;
    transform_vector(*v, direction);
    graph().vector_changed(v);
}

} // namespace

void com_timetowave(const Words& words)
{
    wavelet_command(words, 1);
}

void com_wavetotime(const Words& words)
{
    wavelet_command(words, -1);
}

void com_wavefilter(const Words& words)
{
    if (words.empty())
        return;
    ScriptVector* v = find_vector(words[0]);
    if (!v)
        return;
    double limit = numericArgument(words);
    if (words.size() < 2)
        limit = std::trunc(limit);
    graph().vector_replaced(v);
    int kept = 0;
    const auto keep = [&](double& value) {
        if (std::fabs(value) < limit)
            value = 0;
        else
            ++kept;
    };
    if (v->real_data) {
        double* values = v->re_mut();
        for (int i = 0; i < v->length; ++i)
            keep(values[i]);
    } else {
        cplx* values = v->cx_mut();
        for (int i = 0; i < v->length; ++i) {
            double re = values[i].real(), im = values[i].imag();
            keep(re);
            keep(im);
            values[i] = cplx(re, im);
        }
    }
    graph().vector_changed(v);
    script_fprintf(Stream::Out, "%d points saved\n%d points total\n", kept, v->length);
}

} // namespace script
