#include "script/script_interpolate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace script {

namespace {

// The coefficients (constant first) of the polynomial of `degree` through
// the points (x[i], y[i]), i = 0..degree: the Vandermonde system solved by
// Gaussian elimination with partial pivoting. False when a pivot is 0.
bool fitPolynomial(const double* x, const double* y, int degree, std::vector<double>& coefficients)
{
    if (degree == 1) {
        // The elimination below on two rows, without its work matrix (this
        // is the fit of every linear re-sampling): the same operations, so
        // the same coefficients.
        const double run = x[1] - x[0];
        if (run == 0)
            return false;
        const double slope = (y[1] - y[0]) / run;
        coefficients.assign({y[0] - x[0] * slope, slope});
        return true;
    }
    const int n = degree + 1;
    std::vector<double> m(static_cast<std::size_t>(n * (n + 1)));
    auto at = [&](int row, int column) -> double& { return m[static_cast<std::size_t>(row * (n + 1) + column)]; };
    for (int row = 0; row < n; ++row) {
        double power = 1;
        for (int column = 0; column < n; ++column, power *= x[row])
            at(row, column) = power;
        at(row, n) = y[row];
    }
    for (int column = 0; column < n; ++column) {
        int pivot = column;
        for (int row = column + 1; row < n; ++row)
            if (std::fabs(at(row, column)) > std::fabs(at(pivot, column)))
                pivot = row;
        if (at(pivot, column) == 0)
            return false;
        for (int k = 0; k <= n; ++k)
            std::swap(at(column, k), at(pivot, k));
        for (int row = column + 1; row < n; ++row) {
            const double factor = at(row, column) / at(column, column);
            for (int k = column; k <= n; ++k)
                at(row, k) -= factor * at(column, k);
        }
    }
    coefficients.assign(static_cast<std::size_t>(n), 0);
    for (int row = n - 1; row >= 0; --row) {
        double sum = at(row, n);
        for (int k = row + 1; k < n; ++k)
            sum -= at(row, k) * coefficients[static_cast<std::size_t>(k)];
        coefficients[static_cast<std::size_t>(row)] = sum / at(row, row);
    }
    return true;
}

double evaluate(const std::vector<double>& coefficients, double x)
{
    double value = 0;
    for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c)
        value = value * x + *c;
    return value;
}

// One interpolation: the window's fit, the new points filled so far and
// the last sloped fit (for a flat last fit past the old scale's end).
class SlidingFit {
public:
    SlidingFit(const double* oldValues, const double* oldScale, const double* newScale, double* newValues,
               int newLength, int degree)
        : y_(oldValues), x_(oldScale), newX_(newScale), newY_(newValues), newLength_(newLength), degree_(degree),
          rising_(oldScale[1] >= oldScale[0])
    {
    }

    // Fits the window that starts at old point `first`, lowering the degree
    // until a fit succeeds; false when none does at degree 1.
    bool fit(int first)
    {
        while (!fitPolynomial(x_ + first, y_ + first, degree_, coefficients_)) {
            if (degree_ == 1)
                return false;
            --degree_;
        }
        return true;
    }

    int degree() const { return degree_; }

    // Notes whether the last fit was sloped (and keeps it) or flat.
    void noteSlope()
    {
        if (coefficients_[1] != 0) {
            slopedConstant_ = coefficients_[0];
            slopedLinear_ = coefficients_[1];
            sloped_ = true;
            flatFits_ = 0;
        } else {
            ++flatFits_;
        }
    }

    // Fills the new points, from the first not yet filled, whose x does not
    // lie beyond the limit.
    void fillUpTo(double limit)
    {
        while (filled_ < newLength_ && !beyond(newX_[filled_], limit)) {
            newY_[filled_] = evaluate(coefficients_, newX_[filled_]);
            ++filled_;
        }
    }

    // The new points past the old scale's end, from the last fit; a flat
    // last fit after a sloped one (fewer than two flat fits since) takes
    // that slope's line.
    void extrapolate()
    {
        if (coefficients_[1] == 0 && flatFits_ < 2 && sloped_) {
            coefficients_[0] = slopedConstant_;
            coefficients_[1] = slopedLinear_;
        }
        for (; filled_ < newLength_; ++filled_)
            newY_[filled_] = evaluate(coefficients_, newX_[filled_]);
    }

private:
    bool beyond(double a, double b) const { return rising_ ? a > b : a < b; }

    const double* y_;
    const double* x_;
    const double* newX_;
    double* newY_;
    int newLength_;
    int degree_;
    bool rising_;
    std::vector<double> coefficients_;
    int filled_ = 0;
    bool sloped_ = false;
    double slopedConstant_ = 0;
    double slopedLinear_ = 0;
    int flatFits_ = 0;
};

// Every step in the direction of the first step that moves (equal values
// allowed).
bool monotonic(const ScriptVector& scale)
{
    int direction = 0;
    for (int i = 1; i < scale.length; ++i) {
        const double step = scale.realpart(i) - scale.realpart(i - 1);
        const int sign = step > 0 ? 1 : step < 0 ? -1 : 0;
        if (direction == 0)
            direction = sign;
        else if (sign != 0 && sign != direction)
            return false;
    }
    return true;
}

// Why the argument cannot be interpolated, in the order the checks run;
// empty when it can.
const char* interpolationRefusal(const CallArgs& args, const ScriptVector* oldScale, const ScriptVector* newScale)
{
    if (!oldScale || !newScale || !oldScale->has_data() || !newScale->has_data())
        return "Internal error: cx_interpolate: bad scale\n";
    if (!newScale->real_data)
        return "Error: new scale has complex data\n";
    if (!oldScale->real_data)
        return "Error: old scale has complex data\n";
    if (args.length != oldScale->length)
        return "Error: lengths don't match\n";
    if (args.type != DataKind::Real)
        return "Error: argument has complex data\n";
    if (!monotonic(*oldScale))
        return "Error: old scale not monotonic\n";
    if (!monotonic(*newScale))
        return "Error: new scale not monotonic\n";
    return "";
}

// The points of a scale (real parts of a complex one), as base-10
// logarithms when asked.
std::vector<double> scalePoints(const ScriptVector& scale, bool logarithmic)
{
    std::vector<double> points(static_cast<std::size_t>(std::max(scale.length, 0)));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = scale.realpart(static_cast<int>(i));
        points[i] = logarithmic ? std::log10(x) : x;
    }
    return points;
}

// Linear interpolation of values over the old points onto the new points;
// false after a message.
bool interpolateLinear(const double* values, const std::vector<double>& oldPoints, const std::vector<double>& newPoints,
                       double* out)
{
    return ft_interpolate(values, out, oldPoints.data(), static_cast<int>(oldPoints.size()), newPoints.data(),
                          static_cast<int>(newPoints.size()), 1) == 1;
}

// A vector moved from the old points onto the new ones; complex data as
// its real and imaginary parts apart. False (vector unchanged) when the
// interpolation fails.
bool resampleVector(ScriptVector* v, const std::vector<double>& oldPoints, const std::vector<double>& newPoints)
{
    const std::size_t n = newPoints.size();
    if (v->real_data) {
        RealData values(n);
        if (!interpolateLinear(v->re(), oldPoints, newPoints, values.data()))
            return false;
        vec_set_real(v, std::move(values));
        return true;
    }
    std::vector<double> re(static_cast<std::size_t>(v->length)), im(re.size());
    for (int i = 0; i < v->length; ++i) {
        re[static_cast<std::size_t>(i)] = v->cxpart(i).real();
        im[static_cast<std::size_t>(i)] = v->cxpart(i).imag();
    }
    std::vector<double> newRe(n), newIm(n);
    if (!interpolateLinear(re.data(), oldPoints, newPoints, newRe.data()) ||
        !interpolateLinear(im.data(), oldPoints, newPoints, newIm.data()))
        return false;
    ComplexData values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = cplx(newRe[i], newIm[i]);
    vec_set_complex(v, std::move(values));
    return true;
}

// A scale takes the points as its data, keeping its kind of data.
void setScalePoints(ScriptVector* scale, const std::vector<double>& points)
{
    if (scale->real_data) {
        vec_set_real(scale, RealData(points.begin(), points.end()));
        return;
    }
    ComplexData values(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        values[i] = cplx(points[i], 0);
    vec_set_complex(scale, std::move(values));
}

} // namespace

ScriptVector* vec_interpolate_to(const ScriptVector* v, const double* newScale, int newLength,
                                 const ScriptVector* oldScale)
{
    if (!v || !oldScale)
        return nullptr;
    if (!v->is_real() || !v->real_data) {
        script_fprintf(Stream::Err, "Warning: %s is not real\n", v->name.c_str());
        return nullptr;
    }
    if (v->length < oldScale->length) {
        script_fprintf(Stream::Err, "Warning: %s is too short\n", v->name.c_str());
        return nullptr;
    }
    const std::vector<double> oldPoints = scalePoints(*oldScale, false);
    RealData values(static_cast<std::size_t>(std::max(newLength, 0)));
    if (!ft_interpolate(v->re(), values.data(), oldPoints.data(), oldScale->length, newScale, newLength, 1)) {
        script_fprintf(Stream::Err, "Error: can't interpolate %s\n", v->name.c_str());
        return nullptr;
    }
    ScriptVector* n = vec_alloc();
    n->name = v->name;
    n->type = v->type;
    vec_set_real(n, std::move(values));
    n->flags = static_cast<std::uint16_t>(v->flags | VEC_PERMANENT);
    n->source_text = v->source_text;
    vec_new(n, v);
    if (!n->plot) { // no current plot to take it (vec_new said so)
        delete n;
        return nullptr;
    }
    return n;
}

bool plot_resample(const std::vector<double>& merged, const ScriptVector* marker, int logFlag)
{
    ScriptPlot* cur = plot_cur();
    if (!cur)
        return false;
    const bool logarithmic = logFlag == 1;
    std::vector<double> newPoints = merged;
    if (logarithmic)
        for (double& x : newPoints)
            x = std::log10(x);
    ScriptVector* curScale = cur->default_scale;
    // The vectors on the current scale are interpolated from its old points,
    // so these are taken before the scale itself is replaced.
    const std::vector<double> curOld = curScale ? scalePoints(*curScale, logarithmic) : std::vector<double>{};
    const int mergedLength = static_cast<int>(merged.size());
    int scaleCount = 0, markerCount = 0;
    for (ScriptVector* v = cur->vectors; v; v = v->next) {
        const ScriptVector* own = v->plot ? v->plot->default_scale : nullptr;
        if (!own)
            continue;
        const bool onCurScale = own == curScale;
        const int ownLength = onCurScale ? static_cast<int>(curOld.size()) : own->length;
        if (v->length != ownLength || (v->length == mergedLength && v->plot == cur))
            continue;
        if (v == curScale)
            setScalePoints(v, merged);
        else if (!resampleVector(v, onCurScale ? curOld : scalePoints(*own, logarithmic), newPoints))
            continue;
        v->plot = cur;
        scaleCount += v == curScale;
        markerCount += v == marker;
    }
    return scaleCount == 1 && markerCount == 1;
}

DataArray interpolate_onto_current(const CallArgs& args)
{
    const ScriptVector* oldScale = args.arg_plot ? args.arg_plot->default_scale : nullptr;
    const ScriptVector* newScale = args.cur_plot ? args.cur_plot->default_scale : nullptr;
    if (const char* refusal = interpolationRefusal(args, oldScale, newScale); *refusal) {
        script_fprintf(Stream::Err, "%s", refusal);
        return DataArray{};
    }
    int degree = 1;
    if (!cp_getvar_int("polydegree", degree))
        degree = 1;
    DataArray d = make_real(newScale->length);
    if (!ft_interpolate(args.re, d.re->data(), oldScale->re(), oldScale->length, newScale->re(), newScale->length,
                        degree))
        return DataArray{};
    return d;
}

int ft_interpolate(const double* oldValues, double* newValues, const double* oldScale, int oldLength,
                   const double* newScale, int newLength, int degree)
{
    if (!oldValues || !oldScale) {
        script_fprintf(Stream::Err, "interpolate: Internal Error.\n");
        return 0;
    }
    if (oldLength < 2 || newLength < 2) {
        script_fprintf(Stream::Err, "Error: lengths too small to interpolate.\n");
        return 0;
    }
    if (degree <= 0 || degree > oldLength) {
        script_fprintf(Stream::Err, "Error: degree is %d, can't interpolate.\n", degree);
        return 0;
    }
    // A window of degree + 1 points needs that many old points (a degree
    // equal to the old length would read past the old arrays).
    degree = std::min(degree, oldLength - 1);
    SlidingFit fit(oldValues, oldScale, newScale, newValues, newLength, degree);
    if (!fit.fit(0)) {
        script_fprintf(Stream::Err, "ft_interpolate: Internal Error.\n");
        return 0;
    }
    for (int k = 1; k <= fit.degree(); ++k)
        fit.fillUpTo(oldScale[k]);
    for (int last = fit.degree() + 1; last < oldLength; ++last) {
        if (fit.degree() == 1 && oldScale[last] == oldScale[last - 1])
            continue; // a repeated x: no refit, nothing to fill
        if (!fit.fit(last - fit.degree())) {
            script_fprintf(Stream::Err, "interpolate: Internal Error.\n");
            return 0;
        }
        fit.noteSlope();
        fit.fillUpTo(oldScale[last]);
    }
    fit.extrapolate();
    return 1;
}

std::vector<double> merge_scales(const ScriptVector* a, const ScriptVector* b, double tolerance)
{
    if (!a || !b)
        return {};
    const auto meanStep = [](const ScriptVector* s) {
        return s->length > 1 ? (s->realpart(s->length - 1) - s->realpart(0)) / (s->length - 1) : 0.0;
    };
    if (tolerance == 0) {
        const double stepA = meanStep(a), stepB = meanStep(b);
        tolerance = 1e-6 * (std::fabs(stepA) <= std::fabs(stepB) ? stepA : stepB);
    }
    const int total = a->length + b->length;
    std::vector<double> merged;
    merged.reserve(static_cast<std::size_t>(total));
    int i = 0, j = 0;
    while (i < a->length || j < b->length) {
        const bool takeA = j >= b->length || (i < a->length && a->realpart(i) <= b->realpart(j));
        const double point = takeA ? a->realpart(i++) : b->realpart(j++);
        const bool lastSlot = i + j == total;
        if (!merged.empty()) {
            const double gap = std::fabs(point - merged.back());
            if (gap < tolerance && !(lastSlot && gap > 0))
                continue;
        }
        merged.push_back(point);
    }
    return merged;
}

} // namespace script
