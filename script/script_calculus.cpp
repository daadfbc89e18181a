#include "script/script_calculus.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace script {

namespace {

// The data's value k: real, or the magnitude of complex data.
double valueAt(const CallArgs& args, int k)
{
    return args.type == DataKind::Real ? args.re[k] : std::abs(args.cx[k]);
}

DataArray zeros(int n)
{
    DataArray d = make_real(n);
    for (double& v : *d.re)
        v = 0;
    return d;
}

bool fits(const CallArgs& args, const ScriptVector* x)
{
    return x && x->has_data() && x->length == args.length;
}

} // namespace

DataArray running_integral(const CallArgs& args, const ScriptVector* x)
{
    const int n = args.length;
    if (!fits(args, x)) {
        warn_no_value("Warning: Different vector lengths, integrate ignored.\n");
        return zeros(n);
    }
    DataArray d = make_real(n);
    RealData& out = *d.re;
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        if (k > 0)
            sum += (x->realpart(k) - x->realpart(k - 1)) * (valueAt(args, k - 1) + valueAt(args, k)) / 2;
        out[static_cast<std::size_t>(k)] = sum;
    }
    return d;
}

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
    // A step counts as zero below a millionth of the mean step.
    const double tiny = 1e-6 * std::fabs((x->realpart(n - 1) - x->realpart(0)) / (n - 1));
    DataArray d = zeros(n);
    RealData& out = *d.re;
    int from = 0;
    for (int k = 1; k < n; ++k) {
        const double step = x->realpart(k) - x->realpart(from);
        if (std::fabs(step) < tiny)
            continue;
        const double quotient = (valueAt(args, k) - valueAt(args, from)) / step;
        for (int i = from; i < k; ++i)
            out[static_cast<std::size_t>(i)] = quotient;
        from = k;
    }
    return d;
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
