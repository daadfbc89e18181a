// Measurements between the cursors of the current plot. The window
// routines read the argument over the plot's default scale in one pass
// each, through sequence types chosen once per call (real values,
// magnitudes of complex values, real parts of a complex scale), so that
// the inner loops carry no branch on the data's type.
#include "script/script_cursor_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "script/script_cursors.h"

namespace script {

namespace {

struct RealSeq {
    const double* p;
    double operator[](int i) const { return p[i]; }
};

struct RealPartSeq {
    const cplx* p;
    double operator[](int i) const { return p[i].real(); }
};

inline double magnitude(cplx c)
{
    return std::sqrt(c.real() * c.real() + c.imag() * c.imag());
}

struct MagnitudeSeq {
    const cplx* p;
    double operator[](int i) const { return magnitude(p[i]); }
};

// The argument over its x axis, n points (the shorter of the two).
template <class X, class Y>
struct Wave {
    X x;
    Y y;
    int n;
};

// The first point at or above c (n when none); the scale increases.
template <class X>
int first_at_or_above(const X& x, int n, double c)
{
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (x[mid] < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The first point above c (n when none).
template <class X>
int first_above(const X& x, int n, double c)
{
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (x[mid] <= c)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The value at c on the straight line between points a and b.
template <class W>
double between(const W& w, int a, int b, double c)
{
    const double xa = w.x[a], xb = w.x[b];
    if (xa == xb)
        return w.y[b];
    return w.y[a] + (w.y[b] - w.y[a]) * (c - xa) / (xb - xa);
}

// A window edge at position c: the first point at or above c (n past the
// end) and the value at c, the end values beyond the data.
struct Edge {
    int i;
    double y;
};

template <class W>
Edge interpolating_edge(const W& w, double c)
{
    const int e = first_at_or_above(w.x, w.n, c);
    if (e == 0)
        return {0, w.y[0]};
    if (e == w.n)
        return {w.n, w.y[w.n - 1]};
    return {e, between(w, e - 1, e, c)};
}

// Long windows are measured in pieces on a few threads at once: one thread
// cannot draw the data from memory as fast as the arithmetic consumes it.
constexpr int kPointsPerPiece = 1 << 21;
constexpr unsigned kMaxPieces = 4;

// The pieces depend on the length alone, so that a window sums alike on
// every machine.
int piece_count(int points)
{
    const unsigned wanted = static_cast<unsigned>(points / kPointsPerPiece);
    return static_cast<int>(std::max(1u, std::min(wanted, kMaxPieces)));
}

// part(a, b) over [from, to) cut into pieces, the pieces after the first on
// threads of their own (or here when no thread can be had), folded in order
// with combine.
template <class R, class Part, class Combine>
R in_pieces(int from, int to, Part part, Combine combine)
{
    const int pieces = piece_count(to - from);
    if (pieces <= 1)
        return part(from, to);
    std::vector<int> bounds(static_cast<std::size_t>(pieces) + 1);
    for (int p = 0; p <= pieces; ++p)
        bounds[static_cast<std::size_t>(p)] = from + static_cast<int>(static_cast<long long>(to - from) * p / pieces);
    std::vector<R> results(static_cast<std::size_t>(pieces));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(pieces));
    for (std::size_t p = 1; p < results.size(); ++p) {
        auto run = [&, p] { results[p] = part(bounds[p], bounds[p + 1]); };
        try {
            threads.emplace_back(run);
        } catch (const std::system_error&) {
            run();
        }
    }
    results[0] = part(bounds[0], bounds[1]);
    for (std::thread& t : threads)
        t.join();
    R total = results[0];
    for (std::size_t p = 1; p < results.size(); ++p)
        total = combine(total, results[p]);
    return total;
}

// Sum over k in [from, to) of (x[k] - x[k-1]) (g(y[k-1]) + g(y[k])), in four
// independent sums so that the additions overlap.
template <class W, class G>
double trapezoid_piece(const W& w, int from, int to, G g)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int k = from;
    for (; k + 3 < to; k += 4) {
        const double y0 = g(w.y[k - 1]), y1 = g(w.y[k]), y2 = g(w.y[k + 1]), y3 = g(w.y[k + 2]), y4 = g(w.y[k + 3]);
        const double x0 = w.x[k - 1], x1 = w.x[k], x2 = w.x[k + 1], x3 = w.x[k + 2], x4 = w.x[k + 3];
        s0 += (x1 - x0) * (y0 + y1);
        s1 += (x2 - x1) * (y1 + y2);
        s2 += (x3 - x2) * (y2 + y3);
        s3 += (x4 - x3) * (y3 + y4);
    }
    for (; k < to; ++k)
        s0 += (w.x[k] - w.x[k - 1]) * (g(w.y[k - 1]) + g(w.y[k]));
    return (s0 + s1) + (s2 + s3);
}

template <class W, class G>
double inner_trapezoids(const W& w, int from, int to, G g)
{
    return in_pieces<double>(
        from, to, [&](int a, int b) { return trapezoid_piece(w, a, b, g); }, [](double a, double b) { return a + b; });
}

// The trapezoid integral of g(y) from lo to hi (lo < hi), the values at
// the cursors interpolated; both cursors in one interval give one
// trapezoid between them.
template <class W, class G>
double trapezoid_integral(const W& w, double lo, double hi, G g)
{
    const Edge a = interpolating_edge(w, lo), b = interpolating_edge(w, hi);
    if (a.i == b.i)
        return (hi - lo) * (g(a.y) + g(b.y)) / 2;
    double s = (w.x[a.i] - lo) * (g(a.y) + g(w.y[a.i])) + (hi - w.x[b.i - 1]) * (g(w.y[b.i - 1]) + g(b.y));
    s += inner_trapezoids(w, a.i + 1, b.i, g);
    return s / 2;
}

// The points of the window: from the first point at or above the lower
// cursor to the last point at or below the upper one.
struct PointRange {
    int i0;
    int i1;
};

template <class W>
PointRange point_range(const W& w, double lo, double hi)
{
    const int i0 = first_at_or_above(w.x, w.n, lo);
    int i1 = first_at_or_above(w.x, w.n, hi);
    if (i1 > 0 && (i1 == w.n || w.x[i1] != hi))
        --i1;
    return {i0, std::min(i1, w.n - 1)};
}

struct Extremes {
    double lo;
    double hi;
};

// Smallest and largest of y[from..to), starting from d, in one pass.
template <class Y>
Extremes extremes_piece(const Y& y, int from, int to, double d)
{
    double lo[4] = {d, d, d, d}, hi[4] = {d, d, d, d};
    int k = from;
    for (; k + 3 < to; k += 4)
        for (int j = 0; j < 4; ++j) {
            const double v = y[k + j];
            lo[j] = std::min(lo[j], v);
            hi[j] = std::max(hi[j], v);
        }
    for (; k < to; ++k) {
        lo[0] = std::min(lo[0], y[k]);
        hi[0] = std::max(hi[0], y[k]);
    }
    return {std::min(std::min(lo[0], lo[1]), std::min(lo[2], lo[3])),
            std::max(std::max(hi[0], hi[1]), std::max(hi[2], hi[3]))};
}

template <class Y>
Extremes scan_extremes(const Y& y, int from, int to, double d)
{
    return in_pieces<Extremes>(
        from, to, [&](int a, int b) { return extremes_piece(y, a, b, d); },
        [](Extremes a, Extremes b) {
            return Extremes{std::min(a.lo, b.lo), std::max(a.hi, b.hi)};
        });
}

// The extremes over the window: the values at both cursors (interpolated)
// and the points between them.
template <class W>
Extremes window_extremes(const W& w, double lo, double hi)
{
    const int e = first_at_or_above(w.x, w.n, lo);
    const double d = e == 0 ? w.y[0] : e == w.n ? w.y[w.n - 1] : between(w, e - 1, e, lo);
    if (lo == hi || e == w.n)
        return {d, d};
    const int j = first_above(w.x, w.n, hi);
    Extremes r = scan_extremes(w.y, e, j, d);
    if (j < w.n) {
        const double at_hi = j == 0 ? w.y[0] : between(w, j - 1, j, hi);
        r = {std::min(r.lo, at_hi), std::max(r.hi, at_hi)};
    }
    return r;
}

// ---------------------------------------------------------------------------
// The argument over the current plot's scale

// The data a window routine reads: the scale and the argument, as they are
// or, for a scale that falls from its first point to its last, as reversed
// copies (x real parts, y values or magnitudes), so that the window always
// runs over a rising scale.
struct Measured {
    const double* x_re = nullptr;
    const cplx* x_cx = nullptr;
    const double* y_re = nullptr;
    const cplx* y_cx = nullptr;
    int n = 0;
    std::vector<double> x_copy, y_copy;
};

double value_of(const CallArgs& a, int i)
{
    return a.type == DataKind::Real ? a.re[i] : magnitude(a.cx[i]);
}

void reverse_into(Measured& m, const ScriptVector& scale, const CallArgs& a)
{
    m.x_copy.resize(static_cast<std::size_t>(m.n));
    m.y_copy.resize(static_cast<std::size_t>(m.n));
    for (int i = 0; i < m.n; ++i) {
        m.x_copy[static_cast<std::size_t>(i)] = scale.realpart(m.n - 1 - i);
        m.y_copy[static_cast<std::size_t>(i)] = value_of(a, m.n - 1 - i);
    }
    m.x_re = m.x_copy.data();
    m.x_cx = nullptr;
    m.y_re = m.y_copy.data();
    m.y_cx = nullptr;
}

Measured measured(const ScriptVector& scale, const CallArgs& a)
{
    Measured m;
    m.n = std::min(scale.length, a.length);
    if (scale.realpart(m.n - 1) < scale.realpart(0)) {
        reverse_into(m, scale, a);
        return m;
    }
    m.x_re = scale.re();
    m.x_cx = scale.cx();
    m.y_re = a.type == DataKind::Real ? a.re : nullptr;
    m.y_cx = a.type == DataKind::Real ? nullptr : a.cx;
    return m;
}

// Calls f with the wave of the measured data in its concrete sequence types.
template <class F>
double with_wave(const Measured& m, F f)
{
    if (m.x_re) {
        if (m.y_re)
            return f(Wave<RealSeq, RealSeq>{{m.x_re}, {m.y_re}, m.n});
        return f(Wave<RealSeq, MagnitudeSeq>{{m.x_re}, {m.y_cx}, m.n});
    }
    if (m.y_re)
        return f(Wave<RealPartSeq, RealSeq>{{m.x_cx}, {m.y_re}, m.n});
    return f(Wave<RealPartSeq, MagnitudeSeq>{{m.x_cx}, {m.y_cx}, m.n});
}

// The window between cursors 0 and 1 (one cursor: an empty window at it).
struct Window {
    double lo;
    double hi;
    bool empty() const { return lo == hi; }
};

Window cursor_window(const ScriptPlot& p)
{
    const double c0 = p.cursors[0];
    const double c1 = p.cursors.size() > 1 ? p.cursors[1] : c0;
    return {std::min(c0, c1), std::max(c0, c1)};
}

DataArray single(double value)
{
    DataArray d = make_real(1);
    (*d.re)[0] = value;
    return d;
}

// Cursors stand on a scale: on a plot without one (or with an empty one) a
// measurement has nothing to measure over, which is an error rather than a
// value. True after the message.
bool refused_without_scale(const ScriptPlot& p, const char* fname)
{
    if (plot_has_scale(&p))
        return false;
    script_fprintf(Stream::Err, "Error: %s() cannot measure: the plot %s has no scale\n", fname, p.name.c_str());
    return true;
}

// A window measurement: the warning without cursors and the refusal of
// complex data over a real scale; otherwise measure(data, window), 0 when
// there is nothing to measure.
template <class F>
DataArray window_measure(const CallArgs& a, F measure)
{
    const ScriptPlot* p = plot_cur();
    if (!p || p->cursors.empty()) {
        warn_no_value("Warning: no cursors are active, %s() ignored\n", a.fname);
        return single(0);
    }
    if (refused_without_scale(*p, a.fname))
        return DataArray{};
    if (a.length < 1)
        return single(0);
    if (a.type == DataKind::Complex && !p->default_scale->complex_data) {
        script_fprintf(Stream::Err, "cx_getMean: Internal Error: invalid vector\n");
        return DataArray{};
    }
    const Measured m = measured(*p->default_scale, a);
    return single(measure(m, cursor_window(*p), value_of(a, 0), a.length == 1));
}

// The measures, each given the data, the window, the argument's first value
// and whether the argument has one point.
double time_mean(const Measured& m, Window w, double first, bool one_point)
{
    if (one_point)
        return first;
    if (w.empty())
        return 0;
    return with_wave(m, [&](const auto& wave) {
        return trapezoid_integral(wave, w.lo, w.hi, [](double y) { return y; }) / (w.hi - w.lo);
    });
}

double time_stddev(const Measured& m, Window w, double first, bool one_point)
{
    if (one_point || w.empty())
        return 0;
    const double mean = time_mean(m, w, first, one_point);
    const double s = with_wave(m, [&](const auto& wave) {
        return trapezoid_integral(wave, w.lo, w.hi, [mean](double y) { return (y - mean) * (y - mean); });
    });
    return std::sqrt(std::max(s / (w.hi - w.lo), 0.0));
}

// sqrt(mean^2 + stddev^2), which is the root of the mean square: one pass.
double time_rms(const Measured& m, Window w, double first, bool one_point)
{
    if (one_point)
        return std::fabs(first);
    if (w.empty())
        return 0;
    const double s = with_wave(
        m, [&](const auto& wave) { return trapezoid_integral(wave, w.lo, w.hi, [](double y) { return y * y; }); });
    return std::sqrt(std::max(s / (w.hi - w.lo), 0.0));
}

// Mean and mean square of the window's points; none for fewer than two.
std::optional<std::pair<double, double>> point_moments(const Measured& m, Window w)
{
    if (w.empty())
        return std::nullopt;
    std::pair<double, double> sums{0, 0};
    int count = 0;
    with_wave(m, [&](const auto& wave) {
        const PointRange r = point_range(wave, w.lo, w.hi);
        for (int k = r.i0; k <= r.i1; ++k) {
            sums.first += wave.y[k];
            sums.second += wave.y[k] * wave.y[k];
        }
        count = r.i1 - r.i0 + 1;
        return 0.0;
    });
    if (count < 2)
        return std::nullopt;
    return std::pair<double, double>{sums.first / count, sums.second / count};
}

double points_mean(const Measured& m, Window w, double first, bool one_point)
{
    if (one_point)
        return first;
    const auto moments = point_moments(m, w);
    return moments ? moments->first : 0;
}

double points_stddev(const Measured& m, Window w, double, bool one_point)
{
    const auto moments = one_point ? std::nullopt : point_moments(m, w);
    if (!moments)
        return 0;
    return std::sqrt(std::max(moments->second - moments->first * moments->first, 0.0));
}

double points_rms(const Measured& m, Window w, double first, bool one_point)
{
    const double mean = points_mean(m, w, first, one_point);
    const double sd = points_stddev(m, w, first, one_point);
    return std::sqrt(mean * mean + sd * sd);
}

Extremes extremes(const Measured& m, Window w, double first, bool one_point)
{
    if (one_point)
        return {first, first};
    Extremes r{0, 0};
    with_wave(m, [&](const auto& wave) {
        r = window_extremes(wave, w.lo, w.hi);
        return 0.0;
    });
    return r;
}

double largest(const Measured& m, Window w, double first, bool one_point)
{
    return extremes(m, w, first, one_point).hi;
}

double smallest(const Measured& m, Window w, double first, bool one_point)
{
    return extremes(m, w, first, one_point).lo;
}

double peak_to_peak(const Measured& m, Window w, double first, bool one_point)
{
    const Extremes e = extremes(m, w, first, one_point);
    return e.hi - e.lo;
}

// ---------------------------------------------------------------------------
// Values at a position

// Data read by point: a vector's real or complex values.
struct Samples {
    const double* re;
    const cplx* cx;
    int n;
    cplx at(int i) const { return re ? cplx(re[i]) : cx[i]; }
};

// How far x lies from xa towards xb: in log10 x over a logarithmic axis
// (positive points), else linearly.
double fraction(double xa, double xb, double x, bool log_axis)
{
    if (log_axis && xa > 0 && xb > 0 && x > 0) {
        xa = std::log10(xa);
        xb = std::log10(xb);
        x = std::log10(x);
    }
    return xa == xb ? 1.0 : (x - xa) / (xb - xa);
}

// The points to interpolate between at x (a == b: an end value).
std::pair<int, int> bracket(const ScriptVector& scale, int n, double x)
{
    if (scale.realpart(n - 1) > scale.realpart(0)) {
        int k = 0;
        while (k < n && scale.realpart(k) <= x)
            ++k;
        if (k == 0)
            return {0, 0};
        return k == n ? std::pair{n - 1, n - 1} : std::pair{k - 1, k};
    }
    int k = n - 1;
    while (k >= 0 && !(scale.realpart(k) > x))
        --k;
    if (k < 0)
        return {0, 0};
    return k == n - 1 ? std::pair{n - 1, n - 1} : std::pair{k, k + 1};
}

// The value of the samples at x over the scale; complex samples give the
// magnitude of their interpolated value, over a complex scale in log x.
double value_at(const ScriptVector& scale, const Samples& y, double x)
{
    const int n = std::min(scale.length, y.n);
    if (n < 1)
        return 0;
    const auto [a, b] = bracket(scale, n, x);
    const double t = a == b ? 0.0 : fraction(scale.realpart(a), scale.realpart(b), x, scale.complex_data != nullptr);
    const cplx v = y.at(a) + t * (y.at(b) - y.at(a));
    return y.re ? v.real() : magnitude(v);
}

// Cursor k of the plot; a number outside its cursors names cursor 0.
double cursor_position(const ScriptPlot& p, int k, const char* fname)
{
    if (k < 0 || k >= static_cast<int>(p.cursors.size())) {
        script_fprintf(Stream::Err, "Warning: invalid cursor number %d for %s, set to 0\n", k, fname);
        k = 0;
    }
    return p.cursors[static_cast<std::size_t>(k)];
}

DataArray value_at_cursor(const CallArgs& a, int k)
{
    const ScriptPlot* p = plot_cur();
    if (!p || p->cursors.empty()) {
        warn_no_value("Warning: no cursors are active, getcursory ignored\n");
        return single(0);
    }
    if (refused_without_scale(*p, a.fname))
        return DataArray{};
    const double x = cursor_position(*p, k, "getcursory");
    return single(value_at(*p->default_scale, Samples{a.type == DataKind::Real ? a.re : nullptr, a.cx, a.length}, x));
}

// ---------------------------------------------------------------------------
// Transitions

// Takes the plot's cursor list back to its length when it goes.
class CursorCountKept {
public:
    explicit CursorCountKept(ScriptPlot& p) : plot_(p), count_(p.cursors.size()) {}
    ~CursorCountKept() { plot_.cursors.resize(count_); }
    CursorCountKept(const CursorCountKept&) = delete;
    CursorCountKept& operator=(const CursorCountKept&) = delete;

private:
    ScriptPlot& plot_;
    std::size_t count_;
};

std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The cursor distance and the level difference between the crossings of
// the 10 % and 90 % levels, found with two cursors after the plot's own.
struct Transition {
    double dt = 0;
    double dy = 0;
};

// What a transition measurement came to: the transition; none (a stand-in
// 0) without cursors, after the warning, or for a value without name or
// points; or refused, after its error, on a plot without a scale.
struct TransitionMeasured {
    std::optional<Transition> transition;
    bool refused = false;
};

TransitionMeasured transition(const CallArgs& a)
{
    ScriptPlot* p = plot_cur();
    if (!p || p->cursors.empty()) {
        warn_no_value("Warning: no cursors are active, %s() ignored\n", a.fname);
        return {};
    }
    if (refused_without_scale(*p, a.fname))
        return {std::nullopt, true};
    if (!a.v || a.length < 1)
        return {};
    const CursorCountKept kept(*p);
    const int n = static_cast<int>(p->cursors.size());
    const double c0 = p->cursors[0], c1 = p->cursors.size() > 1 ? p->cursors[1] : c0;
    cursor_set_at(p, n, c0);
    cursor_set_at(p, n + 1, c1);
    if (static_cast<int>(p->cursors.size()) != n + 2)
        return {};
    const Samples y{a.type == DataKind::Real ? a.re : nullptr, a.cx, a.length};
    const double y0 = value_at(*p->default_scale, y, p->cursors[static_cast<std::size_t>(n)]);
    const double y1 = value_at(*p->default_scale, y, p->cursors[static_cast<std::size_t>(n) + 1]);
    const double h = 0.1 * (y1 - y0);
    cursor_move_right(Words{std::to_string(n), a.v->name, formatted("%e", y0 + h)});
    cursor_move_left(Words{std::to_string(n + 1), a.v->name, formatted("%e", y1 - h)});
    return {Transition{p->cursors[static_cast<std::size_t>(n) + 1] - p->cursors[static_cast<std::size_t>(n)],
                       (y1 - h) - (y0 + h)}};
}

} // namespace

DataArray measure_mean(const CallArgs& a)
{
    return window_measure(a, time_mean);
}

DataArray measure_meanpts(const CallArgs& a)
{
    return window_measure(a, points_mean);
}

DataArray measure_stddev(const CallArgs& a)
{
    return window_measure(a, time_stddev);
}

DataArray measure_stddevpts(const CallArgs& a)
{
    return window_measure(a, points_stddev);
}

DataArray measure_rms(const CallArgs& a)
{
    return window_measure(a, time_rms);
}

DataArray measure_rmspts(const CallArgs& a)
{
    return window_measure(a, points_rms);
}

DataArray measure_max(const CallArgs& a)
{
    return window_measure(a, largest);
}

DataArray measure_min(const CallArgs& a)
{
    return window_measure(a, smallest);
}

DataArray measure_pk_pk(const CallArgs& a)
{
    return window_measure(a, peak_to_peak);
}

DataArray measure_getcursorx(const CallArgs& a)
{
    const ScriptPlot* p = plot_cur();
    if (!p || p->cursors.empty()) {
        warn_no_value("Warning: no cursors are active, getcrusor ignored\n");
        return single(0);
    }
    const double number = a.length > 0 ? (a.type == DataKind::Real ? a.re[0] : a.cx[0].real()) + 0.1 : 0.0;
    return single(cursor_position(*p, cursor_number(number), "getcursorx"));
}

DataArray measure_getcursory0(const CallArgs& a)
{
    return value_at_cursor(a, 0);
}

DataArray measure_getcursory1(const CallArgs& a)
{
    return value_at_cursor(a, 1);
}

DataArray measure_getcursory(const CallArgs& a)
{
    return value_at_cursor(a, a.cursor);
}

DataArray measure_trise(const CallArgs& a)
{
    const TransitionMeasured m = transition(a);
    if (m.refused)
        return DataArray{};
    return single(m.transition ? m.transition->dt : 0.0);
}

DataArray measure_slope(const CallArgs& a)
{
    const TransitionMeasured m = transition(a);
    if (m.refused)
        return DataArray{};
    const std::optional<Transition>& t = m.transition;
    return single(t && t->dt != 0 ? t->dy / t->dt : 0.0);
}

double cursor_value_on_x_vectors(const ScriptVector* v, int cursor)
{
    const ScriptPlot* p = plot_cur();
    if (!p || p->cursors.empty()) {
        warn_no_value("Warning: no cursors are active, getcursory ignored\n");
        return 0;
    }
    const double x = cursor_position(*p, cursor, "getcursory");
    const Samples y{v->re(), v->cx(), v->length};
    double value = 0;
    for (const ScriptVector* s = p->vectors; s; s = s->next)
        if (s != v && s->length == v->length && s->graph_link == 1 && s->has_data())
            value = value_at(*s, y, x);
    return value;
}

} // namespace script
