// The built-in function table and the element-wise and shape functions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt_rand.h"
#include "script/script.h"
#include "script/script_calculus.h"
#include "script/script_cursor_measure.h"
#include "script/script_filters.h"
#include "script/script_interpolate.h"

namespace script {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

inline std::size_t z(int i)
{
    return static_cast<std::size_t>(i);
}

// Prints the message and hands back an empty result, so a caller can return it directly. Values
// already computed for earlier elements are dropped with the caller's own array.
DataArray refuse_argument(const char* what)
{
    script_fprintf(Stream::Err, "Error: argument out of range for %s\n", what);
    return DataArray{};
}

inline double modulus(cplx c)
{
    return std::sqrt(c.real() * c.real() + c.imag() * c.imag());
}

// Stands in the table for names that compute nothing here: the result is empty and no message is
// printed.
DataArray placeholder(const CallArgs&)
{
    return DataArray{};
}

// The result is real for both kinds of argument. The table reaches this function under mag,
// magnitude and abs.
DataArray f_mag(const CallArgs& a)
{
    DataArray d = make_real(a.length);
    for (int i = 0; i < a.length; ++i)
        (*d.re)[z(i)] = a.type == DataKind::Real ? std::fabs(a.re[i]) : modulus(a.cx[i]);
    return d;
}

// The angle follows the degrees setting. A real vector gets 0 throughout, negative values
// included, because only complex data are examined.
DataArray f_ph(const CallArgs& a)
{
    DataArray d = make_real(a.length);
    if (a.type == DataKind::Complex)
        for (int i = 0; i < a.length; ++i) {
            double v = std::atan2(a.cx[i].imag(), a.cx[i].real());
            (*d.re)[z(i)] = degree_mode() ? v * kRadToDeg : v;
        }
    return d;
}

// Multiplies by the imaginary unit, so the result is complex even for real data: 3 + 4j becomes -4
// + 3j, and a real 5 becomes 0 + 5j.
DataArray f_j(const CallArgs& a)
{
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i)
        (*d.cx)[z(i)] = a.type == DataKind::Real ? cplx(0, a.re[i]) : cplx(-a.cx[i].imag(), a.cx[i].real());
    return d;
}

DataArray f_real(const CallArgs& a)
{
    DataArray d = make_real(a.length);
    for (int i = 0; i < a.length; ++i)
        (*d.re)[z(i)] = a.type == DataKind::Real ? a.re[i] : a.cx[i].real();
    return d;
}

// The imaginary part; a real vector has none, so its imaginary parts are 0.
DataArray f_imag(const CallArgs& a)
{
    DataArray d = make_real(a.length);
    if (a.type == DataKind::Complex)
        for (int i = 0; i < a.length; ++i)
            (*d.re)[z(i)] = a.cx[i].imag();
    return d;
}

// Gives 1 where the value is above 0 and 0 elsewhere, so 0 itself gives 0. For complex data the
// real part alone decides.
DataArray f_pos(const CallArgs& a)
{
    DataArray d = make_real(a.length);
    for (int i = 0; i < a.length; ++i)
        (*d.re)[z(i)] = (a.type == DataKind::Real ? a.re[i] : a.cx[i].real()) > 0 ? 1.0 : 0.0;
    return d;
}

// Twenty times the decimal logarithm of the magnitude: 10 gives 20 and 0.1 gives -20. A zero gives
// the finite value -1e100 in place of minus infinity, while one negative real value refuses the
// whole vector.
DataArray f_db(const CallArgs& a)
{
    DataArray d = make_real(a.length);
    for (int i = 0; i < a.length; ++i) {
        double m;
        if (a.type == DataKind::Real) {
            if (a.re[i] < 0)
                return refuse_argument("db");
            m = a.re[i];
        } else {
            m = modulus(a.cx[i]);
        }
        (*d.re)[z(i)] = m == 0 ? -1e100 : 20.0 * std::log10(m);
    }
    return d;
}

// A zero anywhere ends the call with a message and an empty result, unlike f_ln, which turns it
// into minus infinity. A negative real value is refused through refuse_argument, whereas complex
// data are judged by magnitude alone.
DataArray f_log(const CallArgs& a)
{
    if (a.type == DataKind::Real) {
        DataArray d = make_real(a.length);
        for (int i = 0; i < a.length; ++i) {
            if (a.re[i] < 0)
                return refuse_argument("log");
            if (a.re[i] == 0) {
                script_fprintf(Stream::Err, "Error: Cannot take log. Argument <= 0.\n");
                return DataArray{};
            }
            (*d.re)[z(i)] = std::log10(a.re[i]);
        }
        return d;
    }
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i) {
        double m = modulus(a.cx[i]);
        if (m == 0) {
            script_fprintf(Stream::Err, "Error: Cannot take log. Argument <= 0.\n");
            return DataArray{};
        }
        (*d.cx)[z(i)] = cplx(std::log10(m), std::atan2(a.cx[i].imag(), a.cx[i].real()));
    }
    return d;
}

// Zero gives minus infinity and does not stop the call. For complex data the result is the
// logarithm of the magnitude plus j times the angle, and that angle stays in radians whatever the
// degrees setting.
DataArray f_ln(const CallArgs& a)
{
    if (a.type == DataKind::Real) {
        DataArray d = make_real(a.length);
        for (int i = 0; i < a.length; ++i) {
            if (a.re[i] < 0)
                return refuse_argument("ln");
            (*d.re)[z(i)] = a.re[i] == 0 ? -HUGE_VAL : std::log(a.re[i]);
        }
        return d;
    }
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i) {
        double m = modulus(a.cx[i]);
        (*d.cx)[z(i)] = m == 0 ? cplx(-HUGE_VAL, 0) : cplx(std::log(m), std::atan2(a.cx[i].imag(), a.cx[i].real()));
    }
    return d;
}

// The imaginary part is used as an angle in radians, with no regard to the degrees setting, which
// matches what f_ln returns. The magnitude comes from the real part alone.
DataArray f_exp(const CallArgs& a)
{
    if (a.type == DataKind::Real) {
        DataArray d = make_real(a.length);
        for (int i = 0; i < a.length; ++i)
            (*d.re)[z(i)] = std::exp(a.re[i]);
        return d;
    }
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i) {
        double m = std::exp(a.cx[i].real());
        (*d.cx)[z(i)] = cplx(m * std::cos(a.cx[i].imag()), m * std::sin(a.cx[i].imag()));
    }
    return d;
}

// Complex data are rounded by magnitude, not part by part, and the result is real: 3 + 4j gives 5.
// f_ceil follows the same rule.
DataArray f_floor(const CallArgs& a)
{
    DataArray d = make_real(a.length);
    for (int i = 0; i < a.length; ++i)
        (*d.re)[z(i)] = std::floor(a.type == DataKind::Real ? a.re[i] : modulus(a.cx[i]));
    return d;
}

DataArray f_ceil(const CallArgs& a)
{
    DataArray d = make_real(a.length);
    for (int i = 0; i < a.length; ++i)
        (*d.re)[z(i)] = std::ceil(a.type == DataKind::Real ? a.re[i] : modulus(a.cx[i]));
    return d;
}

// A square root of a + jb, by quadrant. Each branch first computes the part that cannot vanish,
// from a sum of two positive terms, and divides by it to get the other, so there is neither
// cancellation nor a zero divisor. For 3 - 4j, m = 5 and t = 2, giving -2 + j; for -3 + 4j the
// result is 1 + 2j. With a >= 0 and b < 0 the root returned has the negative real part.
cplx csqrt_rule(double a, double b)
{
    double m = std::sqrt(a * a + b * b);
    if (a == 0) {
        if (b == 0)
            return cplx(0, 0);
        if (b > 0)
            return cplx(std::sqrt(b / 2), std::sqrt(b / 2));
        return cplx(-std::sqrt(-b / 2), std::sqrt(-b / 2));
    }
    if (a > 0) {
        if (b == 0)
            return cplx(std::sqrt(a), 0);
        double t = std::sqrt((a + m) / 2);
        double re = b < 0 ? -t : t;
        return cplx(re, b / (2 * re));
    }
    if (b == 0)
        return cplx(0, std::sqrt(-a));
    double t = std::sqrt((m - a) / 2);
    double im = b < 0 ? -t : t;
    return cplx(b / (2 * im), im);
}

// One negative value makes the whole result complex, since a vector holds a single kind of data:
// 4, -9 gives 2 + 0j, 0 + 3j. The signs must therefore be scanned before the result is allocated.
DataArray f_sqrt(const CallArgs& a)
{
    if (a.type == DataKind::Real) {
        bool neg = false;
        for (int i = 0; i < a.length; ++i)
            if (a.re[i] < 0)
                neg = true;
        if (!neg) {
            DataArray d = make_real(a.length);
            for (int i = 0; i < a.length; ++i)
                (*d.re)[z(i)] = std::sqrt(a.re[i]);
            return d;
        }
        DataArray d = make_complex(a.length);
        for (int i = 0; i < a.length; ++i)
            (*d.cx)[z(i)] = a.re[i] >= 0 ? cplx(std::sqrt(a.re[i]), 0) : cplx(0, std::sqrt(-a.re[i]));
        return d;
    }
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i)
        (*d.cx)[z(i)] = csqrt_rule(a.cx[i].real(), a.cx[i].imag());
    return d;
}

// Brings an angle into radians for the trigonometric functions. The setting is read for each value
// and nothing is cached.
double to_rad(double v)
{
    return degree_mode() ? v * kDegToRad : v;
}

// Complex data use sin(x + jy) = sin x cosh y + j cos x sinh y. Both parts go through to_rad, so
// in degree mode the imaginary part is scaled as well.
DataArray f_sin(const CallArgs& a)
{
    if (a.type == DataKind::Real) {
        DataArray d = make_real(a.length);
        for (int i = 0; i < a.length; ++i)
            (*d.re)[z(i)] = std::sin(to_rad(a.re[i]));
        return d;
    }
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i) {
        double re = to_rad(a.cx[i].real()), im = to_rad(a.cx[i].imag());
        (*d.cx)[z(i)] = cplx(std::sin(re) * std::cosh(im), std::cos(re) * std::sinh(im));
    }
    return d;
}

// Built like f_sin, from cos(x + jy) = cos x cosh y - j sin x sinh y, with the same scaling of
// both parts.
DataArray f_cos(const CallArgs& a)
{
    if (a.type == DataKind::Real) {
        DataArray d = make_real(a.length);
        for (int i = 0; i < a.length; ++i)
            (*d.re)[z(i)] = std::cos(to_rad(a.re[i]));
        return d;
    }
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i) {
        double re = to_rad(a.cx[i].real()), im = to_rad(a.cx[i].imag());
        (*d.cx)[z(i)] = cplx(std::cos(re) * std::cosh(im), -std::sin(re) * std::sinh(im));
    }
    return d;
}

DataArray f_tan(const CallArgs& a)
{
    if (a.type == DataKind::Real) {
        DataArray d = make_real(a.length);
        for (int i = 0; i < a.length; ++i) {
            double x = to_rad(a.re[i]);
            double c = std::cos(x);
            // The check comes before the division, and a single element with a zero cosine refuses
            // the whole vector.
            if (c == 0)
                return refuse_argument("tan");
            (*d.re)[z(i)] = std::sin(x) / c;
        }
        return d;
    }
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i) {
        double re = to_rad(a.cx[i].real()), im = to_rad(a.cx[i].imag());
        double cr = std::cos(re) * std::cosh(im);
        double ci = -std::sin(re) * std::sinh(im);
        if (cr == 0 || ci == 0)
            return refuse_argument("tan");
        cplx s(std::sin(re) * std::cosh(im), std::cos(re) * std::sinh(im));
        cplx q;
        if (complex_div(s, cplx(cr, ci), q))
            (*d.cx)[z(i)] = q;
    }
    return d;
}

// Applies the inverse function F to each element and converts the angle to degrees when that mode
// is set. The result is real, and complex data contribute only their real parts. For asin and acos
// an element outside -1 to 1 becomes NaN without a message.
template <double (*F)(double)>
DataArray f_arc(const CallArgs& a)
{
    DataArray d = make_real(a.length);
    for (int i = 0; i < a.length; ++i) {
        double v = F(a.type == DataKind::Real ? a.re[i] : a.cx[i].real());
        (*d.re)[z(i)] = degree_mode() ? v * kRadToDeg : v;
    }
    return d;
}

// The three wrappers below give f_arc functions of exactly the type double(double), as its
// template parameter requires, whereas the standard names are overloaded.
double my_asin(double x)
{
    return std::asin(x);
}
double my_acos(double x)
{
    return std::acos(x);
}
double my_atan(double x)
{
    return std::atan(x);
}

// Divides by the largest magnitude, so the largest element ends with magnitude 1 and signs and
// phases are kept: 2, -4 becomes 0.5, -1. This takes two passes, because the divisor is known only
// after the whole vector has been seen.
DataArray f_norm(const CallArgs& a)
{
    double largest = 0;
    for (int i = 0; i < a.length; ++i) {
        double m = a.type == DataKind::Real ? std::fabs(a.re[i]) : modulus(a.cx[i]);
        if (m > largest)
            largest = m;
    }
    // An empty or all-zero vector has no usable divisor, so it is refused before the division.
    if (a.length == 0 || largest == 0) {
        script_fprintf(Stream::Err, "Error: can't normalize a 0 vector\n");
        return DataArray{};
    }
    if (a.type == DataKind::Real) {
        DataArray d = make_real(a.length);
        for (int i = 0; i < a.length; ++i)
            (*d.re)[z(i)] = a.re[i] / largest;
        return d;
    }
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i)
        (*d.cx)[z(i)] = cplx(a.cx[i].real() / largest, a.cx[i].imag() / largest);
    return d;
}

// A whole number from 0 up to one less than the magnitude of floor(v): 5.7 draws from 0 to 4, and
// -2.5, whose floor is -3, from 0 to 2. A floor of 0 returns 0 without drawing from the generator.
double rnd_one(double v)
{
    double f = std::floor(v);
    // Written as a negated comparison so that NaN is caught too. Values of 2^31 or more in
    // magnitude would not fit a 32-bit long, and converting them would be undefined.
    if (!(std::fabs(f) < 2147483648.0))
        return 0;
    long n = static_cast<long>(f);
    if (n == 0)
        return 0;
    long r = platform::crtRand() % n;
    return static_cast<double>(r < 0 ? -r : r);
}

DataArray f_rnd(const CallArgs& a)
{
    if (a.type == DataKind::Real) {
        DataArray d = make_real(a.length);
        for (int i = 0; i < a.length; ++i)
            (*d.re)[z(i)] = rnd_one(a.re[i]);
        return d;
    }
    DataArray d = make_complex(a.length);
    for (int i = 0; i < a.length; ++i) {
        // The real part is drawn before the imaginary one. Separate statements fix that order, so
        // the same generator state gives the same pairs.
        double re = rnd_one(a.cx[i].real());
        double im = rnd_one(a.cx[i].imag());
        (*d.cx)[z(i)] = cplx(re, im);
    }
    return d;
}

// The point count that vector() and unitvec() are given; a count beyond
// what memory holds is refused before anything is allocated.
int count_of(const CallArgs& a, std::size_t value_size)
{
    // An empty argument counts as 1, and so does a count of 0 from checked_length, so the callers
    // get at least one element to fill.
    if (a.length < 1)
        return 1;
    const double m = a.type == DataKind::Real ? std::fabs(a.re[0]) : modulus(a.cx[0]);
    const int n = checked_length(m, value_size);
    return n == 0 ? 1 : n;
}

// The numbers 0, 1, 2 and so on: vector(4) gives 0, 1, 2, 3. A complex argument gives the same
// numbers as complex values, and the element size passed to count_of must match that choice for
// the memory check to hold.
DataArray f_vector(const CallArgs& a)
{
    int n = count_of(a, a.type == DataKind::Real ? sizeof(double) : sizeof(cplx));
    if (a.type == DataKind::Real) {
        DataArray d = make_real(n);
        for (int i = 0; i < n; ++i)
            (*d.re)[z(i)] = i;
        return d;
    }
    DataArray d = make_complex(n);
    for (int i = 0; i < n; ++i)
        (*d.cx)[z(i)] = cplx(i, 0);
    return d;
}

// The ones are real even for a complex argument, which is why the count is checked against the
// size of a double.
DataArray f_unitvec(const CallArgs& a)
{
    int n = count_of(a, sizeof(double));
    DataArray d = make_real(n);
    std::fill(d.re->begin(), d.re->end(), 1.0);
    return d;
}

DataArray f_length(const CallArgs& a)
{
    DataArray d = make_real(1);
    (*d.re)[0] = a.length;
    return d;
}

// Only the first element is used. A real one keeps its sign, while a complex one is reduced to its
// magnitude; f_final treats the last element the same way.
DataArray f_first(const CallArgs& a)
{
    DataArray d = make_real(1);
    if (a.length > 0)
        (*d.re)[0] = a.type == DataKind::Real ? a.re[0] : modulus(a.cx[0]);
    return d;
}

DataArray f_final(const CallArgs& a)
{
    DataArray d = make_real(1);
    if (a.length > 0)
        (*d.re)[0] = a.type == DataKind::Real ? a.re[a.length - 1] : modulus(a.cx[a.length - 1]);
    return d;
}

// A pulse that begins at the scale's first value and lasts for the magnitude of the argument's
// first element. The result has the scale's length, not the argument's. On a scale of 0, 1, 2, 3 a
// width of 2 gives 1, 1, 0, 0, as the end point itself is excluded. A complex argument gives 1 + j
// in place of 1.
DataArray f_pulse(const CallArgs& a)
{
    ScriptPlot* pl = plot_cur();
    ScriptVector* sc = pl ? pl->default_scale : nullptr;
    if (!sc || sc->length == 0 || !sc->has_data()) {
        script_fprintf(Stream::Err, "Error: no scale for pulse\n");
        return DataArray{};
    }
    double d0 = a.length > 0 ? (a.type == DataKind::Real ? std::fabs(a.re[0]) : modulus(a.cx[0])) : 0;
    double start = sc->realpart(0);
    int n = sc->length;
    if (a.type == DataKind::Real) {
        DataArray d = make_real(n);
        for (int i = 0; i < n; ++i)
            (*d.re)[z(i)] = start + d0 > sc->realpart(i) ? 1.0 : 0.0;
        return d;
    }
    DataArray d = make_complex(n);
    for (int i = 0; i < n; ++i)
        (*d.cx)[z(i)] = start + d0 > sc->realpart(i) ? cplx(1, 1) : cplx(0, 0);
    return d;
}

// The x axes of the integrate and differentiate families: the default
// scale of the argument's plot, of the current plot, the plot's x-axis
// vector, or the second argument.
const ScriptVector* argumentScale(const CallArgs& a)
{
    // With no plot this gives null, which f_integrate and f_differentiate pass on unchanged;
    // currentScale does the same.
    return a.arg_plot ? a.arg_plot->default_scale : nullptr;
}
const ScriptVector* currentScale(const CallArgs& a)
{
    return a.cur_plot ? a.cur_plot->default_scale : nullptr;
}
const ScriptVector* argumentXAxis(const CallArgs& a)
{
    return plot_default_scale(a.arg_plot);
}
const ScriptVector* secondArgument(const CallArgs& a)
{
    return a.x;
}

// The axis is a template parameter, so each choice of axis becomes a separate function with the
// plain signature that the table's entries need.
template <const ScriptVector* (*axis)(const CallArgs&)>
DataArray f_integrate(const CallArgs& a)
{
    return running_integral(a, axis(a));
}

template <const ScriptVector* (*axis)(const CallArgs&)>
DataArray f_differentiate(const CallArgs& a)
{
    return difference_quotients(a, axis(a));
}

// The four filter responses take a complex argument (the frequency scale
// and the order); with a real one each is the rectangular pulse.
template <FilterKind kind>
DataArray f_filter(const CallArgs& a)
{
    return a.type == DataKind::Real ? f_pulse(a) : filter_over_scale(a, kind);
}

// The names scripts can call, with the function behind each. The entry with a null name ends the
// search in function_lookup and must stay last. The entry "v" has a null function, so a caller has
// to test the pointer before calling it. Several names share one function: average and mean both
// use measure_mean, and derivx is the same as differentiatex. By contrast, deriv takes the current
// plot's scale while differentiate takes that of the argument's plot.
const FunctionRecord kTable[] = {
    {"mag", f_mag, 0},
    {"magnitude", f_mag, 0},
    {"ph", f_ph, 8},
    {"phase", f_ph, 8},
    {"j", f_j, 0},
    {"real", f_real, 0},
    {"re", f_real, 0},
    {"imag", f_imag, 0},
    {"im", f_imag, 0},
    {"db", f_db, 3},
    {"log", f_log, 3},
    {"log10", f_log, 3},
    {"ln", f_ln, 3},
    {"exp", f_exp, 3},
    {"floor", f_floor, 0},
    {"ceil", f_ceil, 0},
    {"abs", f_mag, 0},
    {"sqrt", f_sqrt, 3},
    {"sin", f_sin, 1},
    {"asin", f_arc<my_asin>, 1},
    {"cos", f_cos, 1},
    {"acos", f_arc<my_acos>, 1},
    {"tan", f_tan, 1},
    {"atan", f_arc<my_atan>, 1},
    {"norm", f_norm, 2},
    {"rnd", f_rnd, 0},
    {"pos", f_pos, 2},
    {"average", measure_mean, 0},
    {"vector", f_vector, 0},
    {"unitvec", f_unitvec, 2},
    {"length", f_length, 2},
    {"interpolate", interpolate_onto_current, 0},
    {"v", nullptr, 0},
    {"operatingpoint", f_first, 0},
    {"getcursorx", measure_getcursorx, 0},
    {"getcursory", measure_getcursory, 0},
    {"getcursory0", measure_getcursory0, 0},
    {"getcursory1", measure_getcursory1, 0},
    {"initialvalue", f_first, 0},
    {"finalvalue", f_final, 0},
    {"convstatus", placeholder, 0},
    {"mcstatus", placeholder, 0},
    {"nextvector", placeholder, 2},
    {"nextplot", placeholder, 2},
    {"sameplot", placeholder, 2},
    {"tolerance", placeholder, 2},
    {"getparam", placeholder, 2},
    {"rms", measure_rms, 0},
    {"rmspts", measure_rmspts, 0},
    {"mean", measure_mean, 0},
    {"meanpts", measure_meanpts, 0},
    {"max", measure_max, 0},
    {"min", measure_min, 0},
    {"stddev", measure_stddev, 0},
    {"stddevpts", measure_stddevpts, 0},
    {"pk_pk", measure_pk_pk, 0},
    {"trise", measure_trise, 4},
    {"tfall", measure_trise, 4},
    {"slope", measure_slope, 6},
    {"integrate", f_integrate<argumentScale>, 7},
    {"differentiate", f_differentiate<argumentScale>, 6},
    {"deriv", f_differentiate<currentScale>, 6},
    {"phaseextend", unwrapped_phase, 0},
    {"isdef", placeholder, 2},
    {"pulse", f_pulse, 2},
    {"butter", f_filter<FilterKind::Butterworth>, 2},
    {"bessel", f_filter<FilterKind::Bessel>, 2},
    {"cheby", f_filter<FilterKind::Chebyshev>, 2},
    {"elliptic", f_filter<FilterKind::Elliptic>, 2},
    {"minscale", placeholder, 0},
    {"maxscale", placeholder, 0},
    {"logcycles", placeholder, 2},
    {"integratex", f_integrate<argumentXAxis>, 10},
    {"differentiatex", f_differentiate<argumentXAxis>, 9},
    {"derivx", f_differentiate<argumentXAxis>, 9},
    {"integratewrt", f_integrate<secondArgument>, 2},
    {"differentiatewrt", f_differentiate<secondArgument>, 2},
    {"derivwrt", f_differentiate<secondArgument>, 2},
    {"nextyvector", placeholder, 2},
    {nullptr, nullptr, 0},
};

// The unary operators have records of the same form but stay outside the table, so function_lookup
// does not find them by name; they are reached through minus_record and not_record.
const FunctionRecord kMinus = {"minus", elem_negate, 0};
const FunctionRecord kNot = {"not", elem_not, 0};

} // namespace

// A linear search by exact, case-sensitive name, returning null when there is no match. The record
// belongs to the static table, so the pointer stays valid and must not be freed.
const FunctionRecord* function_lookup(std::string_view name)
{
    for (const FunctionRecord* r = kTable; r->name; ++r)
        if (name == r->name)
            return r;
    return nullptr;
}

const FunctionRecord* function_table()
{
    return kTable;
}

// The closing null entry is not counted, so valid indexes into function_table run from 0 to this
// value minus 1.
int function_table_size()
{
    return static_cast<int>(sizeof kTable / sizeof kTable[0]) - 1;
}

const FunctionRecord& minus_record()
{
    return kMinus;
}

const FunctionRecord& not_record()
{
    return kNot;
}

// Reads the setting afresh at each call, so a change affects the next angle converted by f_ph,
// f_arc or to_rad.
bool degree_mode()
{
    return settings().degrees;
}

} // namespace script
