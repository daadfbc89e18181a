#include "script/script_calculus.h"

#include "script/script_generated_data.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace script {

namespace {

// The result of a refused call: n zeros.
DataArray zeros(int n)
{
    return make_real(n);
}

bool fits(const CallArgs& args, const ScriptVector* x)
{
    if (!x || !x->has_data() || x->length != args.length)
        return false;
    const std::size_t held = x->real_data ? x->real_data->size() : x->complex_data->size();
    return held >= static_cast<std::size_t>(x->length);
}

// kernel(n, x_at, y_at) with x_at(k) the value k of the axis (the real part
// of a complex one) and y_at(k) that of the data (the magnitude of complex
// data), read straight from their arrays.
template <class Kernel>
DataArray over_axis(const CallArgs& args, const ScriptVector* x, const Kernel& kernel)
{
    const int n = args.length;
    const double* xr = x->re();
    const cplx* xc = x->cx();
    const double* yr = args.re;
    const cplx* yc = args.cx;
    auto x_real = [xr](std::size_t k) { return xr[k]; };
    auto x_part = [xc](std::size_t k) { return xc[k].real(); };
    auto y_real = [yr](std::size_t k) { return yr[k]; };
    auto y_magnitude = [yc](std::size_t k) { return std::abs(yc[k]); };
    const bool real_y = args.type == DataKind::Real;
    if (xr)
        return real_y ? kernel(n, x_real, y_real) : kernel(n, x_real, y_magnitude);
    return real_y ? kernel(n, x_part, y_real) : kernel(n, x_part, y_magnitude);
}

} // namespace

DataArray running_integral(const CallArgs& args, const ScriptVector* x)
{
    const int n = args.length;
    if (!fits(args, x)) {
        warn_no_value("Warning: Different vector lengths, integrate ignored.\n");
        return zeros(n);
    }
    return over_axis(args, x, [](int count, const auto& x_at, const auto& y_at) {
        DataArray d = make_real(0);
        RealData& out = *d.re;
        out.reserve(static_cast<std::size_t>(count));
        double sum = 0;
        for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
            if (k > 0)
                sum += (x_at(k) - x_at(k - 1)) * (y_at(k - 1) + y_at(k)) / 2;
            out.push_back(sum);
        }
        d.length = count;
        return d;
    });
}

namespace {

// The forward quotients over steps that each count: point k takes the slope
// to point k + 1, the last point 0. small_step is set when a step is below
// tiny, and the values are then not the result.
template <class XAt, class YAt>
DataArray quotients_of_steps(int n, const XAt& x_at, const YAt& y_at, double tiny, bool& small_step)
{
    const auto last = static_cast<std::size_t>(n - 1);
    bool small = false;
    DataArray d = make_real_from(n, [&](std::size_t k) {
        if (k == last)
            return 0.0;
        const double step = x_at(k + 1) - x_at(k);
        small |= std::fabs(step) < tiny;
        return (y_at(k + 1) - y_at(k)) / step;
    });
    small_step = small;
    return d;
}

// The forward quotients where steps below tiny are shared with the next
// step: the points of each run take the quotient over the whole run, and
// the points after the last run 0.
template <class XAt, class YAt>
DataArray quotients_of_runs(int n, const XAt& x_at, const YAt& y_at, double tiny)
{
    DataArray d = make_real(0);
    RealData& out = *d.re;
    out.reserve(static_cast<std::size_t>(n));
    std::size_t from = 0;
    for (std::size_t k = 1; k < static_cast<std::size_t>(n); ++k) {
        const double step = x_at(k) - x_at(from);
        if (std::fabs(step) < tiny)
            continue;
        out.insert(out.end(), k - from, (y_at(k) - y_at(from)) / step);
        from = k;
    }
    out.insert(out.end(), static_cast<std::size_t>(n) - from, 0.0);
    d.length = n;
    return d;
}

template <class XAt, class YAt>
DataArray forward_quotients(int n, const XAt& x_at, const YAt& y_at)
{
    // A step counts as zero below a millionth of the mean step.
    const double tiny = 1e-6 * std::fabs((x_at(static_cast<std::size_t>(n - 1)) - x_at(0)) / (n - 1));
    bool small_step = false;
    DataArray d = quotients_of_steps(n, x_at, y_at, tiny, small_step);
    return small_step ? quotients_of_runs(n, x_at, y_at, tiny) : d;
}

} // namespace

DataArray difference_quotients(const CallArgs& args, const ScriptVector* x)
{
    const int n = args.length;
    if (!fits(args, x)) {
        warn_no_value("Warning: Different vector lengths, differentiate ignored.\n");
        return zeros(n);
    }
    if (n < 4) {
        warn_no_value("Warning: Not enough data points, differentiate ignored\n");
        return zeros(n);
    }
    return over_axis(
        args, x, [](int count, const auto& x_at, const auto& y_at) { return forward_quotients(count, x_at, y_at); });
}

DataArray unwrapped_phase(const CallArgs& args)
{
    const int n = args.length;
    const ScriptPlot* plot = plot_cur();
    if (!plot || plot->cursors.empty()) {
        warn_no_value("Warning: no cursors are active, phaseExtend() ignored\n");
        return zeros(n);
    }
    if (args.type != DataKind::Real) {
        warn_no_value("Warning: phaseExtend() valid only for phase data, ignored\n");
        return zeros(n);
    }
    const double half = degree_mode() ? 180 : std::numbers::pi;
    DataArray d = make_real(n);
    RealData& out = *d.re;
    double correction = 0;
    for (int k = 0; k < n; ++k) {
        const double c = args.re[k] + correction;
        double step = 0;
        if (k > 0 && c - out[static_cast<std::size_t>(k - 1)] > half)
            step = -2 * half;
        else if (k > 0 && out[static_cast<std::size_t>(k - 1)] - c > half)
            step = 2 * half;
        out[static_cast<std::size_t>(k)] = c + step;
        correction += step;
    }
    return d;
}

} // namespace script
