// Point-by-point routines of the operators and the complex helpers.
#include <cmath>

#include "script/script.h"
#include "script/script_generated_data.h"

namespace script {

namespace {

// n values (none for a negative n) of Data; a failed allocation is the
// interpreter's out-of-memory condition.
template <class Data>
std::shared_ptr<Data> allocate(int n)
{
    // A negative n is turned to 0 before the cast, since -1 as a std::size_t would ask for an
    // enormous array.
    const auto count = static_cast<std::size_t>(n < 0 ? 0 : n);
    try {
        return std::make_shared<Data>(count);
    } catch (const std::bad_alloc&) {
        throw ScriptNoMemory{count * sizeof(typename Data::value_type)};
    } catch (const std::length_error&) {
        // std::length_error, thrown for a count beyond the container's maximum size, does not
        // derive from std::bad_alloc, so it needs its own handler to reach the interpreter as the
        // same condition.
        throw ScriptNoMemory{count * sizeof(typename Data::value_type)};
    }
}

} // namespace

// The length is clamped just as allocate clamps the count, so the two agree and a negative n gives
// an empty array of length 0.
DataArray make_real(int n)
{
    DataArray d;
    d.re = allocate<RealData>(n);
    d.type = DataKind::Real;
    d.length = n < 0 ? 0 : n;
    return d;
}

DataArray make_complex(int n)
{
    DataArray d;
    d.cx = allocate<ComplexData>(n);
    d.type = DataKind::Complex;
    d.length = n < 0 ? 0 : n;
    return d;
}

namespace {

// Lets mixed operands go through one complex formula: a real value 3 is read as (3,0). The pointer
// carries no type, so type must tell what p really points to.
inline cplx cval(const void* p, DataKind type, std::size_t i)
{
    if (type == DataKind::Real)
        return cplx(static_cast<const double*>(p)[i], 0.0);
    return static_cast<const cplx*>(p)[i];
}

inline const double* rp(const void* p)
{
    return static_cast<const double*>(p);
}

// The empty DataArray is the failure result: vec_binary_op tests it with ok() and then gives no
// vector, so one bad point drops the whole operation.
DataArray refuse(const char* what)
{
    script_fprintf(Stream::Err, "Error: argument out of range for %s\n", what);
    return DataArray{};
}

// Both operands must hold n values; vec_binary_op extends the shorter one beforehand. The result
// is real only when both operands are: one complex operand makes it complex, even if every
// imaginary part comes out 0.
template <typename RealOp, typename CplxOp>
DataArray arith(const void* a, const void* b, DataKind ta, DataKind tb, int n, RealOp rop, CplxOp cop)
{
    if (ta == DataKind::Real && tb == DataKind::Real) {
        const double* x = rp(a);
        const double* y = rp(b);
        return make_real_from(n, [x, y, rop](std::size_t i) { return rop(x[i], y[i]); });
    }
    return make_complex_from(n, [=](std::size_t i) { return cop(cval(a, ta, i), cval(b, tb, i)); });
}

} // namespace

DataArray elem_add(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return arith(
        a, b, ta, tb, n, [](double x, double y) { return x + y; },
        [](cplx x, cplx y) { return cplx(x.real() + y.real(), x.imag() + y.imag()); });
}

DataArray elem_subtract(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return arith(
        a, b, ta, tb, n, [](double x, double y) { return x - y; },
        [](cplx x, cplx y) { return cplx(x.real() - y.real(), x.imag() - y.imag()); });
}

DataArray elem_multiply(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return arith(
        a, b, ta, tb, n, [](double x, double y) { return x * y; }, [](cplx x, cplx y) { return complex_mul(x, y); });
}

// Writes a op b over a for real_result. For any other operator it returns false with a untouched,
// and the caller then falls back to the routine that makes a new array. Point i reads only a[i]
// and b[i], so b may be the same array as a.
bool elem_arith_in_place(char op, double* a, const double* b, int n)
{
    switch (op) {
    case '+':
        for (int i = 0; i < n; ++i)
            a[i] += b[i];
        return true;
    case '-':
        for (int i = 0; i < n; ++i)
            a[i] -= b[i];
        return true;
    case '*':
        for (int i = 0; i < n; ++i)
            a[i] *= b[i];
        return true;
    default: return false;
    }
}

DataArray elem_divide(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    if (ta == DataKind::Real && tb == DataKind::Real) {
        const double* y = rp(b);
        // The whole divisor is scanned before any quotient is made, so a single 0 (or -0.0)
        // refuses the operation. A NaN divisor passes and gives a NaN quotient.
        for (int i = 0; i < n; ++i)
            if (y[i] == 0)
                return refuse("divide");
        // The complex lambda only satisfies arith's signature; with both kinds real it is not
        // called.
        return arith(
            a, b, ta, tb, n, [](double x, double yy) { return x / yy; }, [](cplx x, cplx) { return x; });
    }
    for (int i = 0; i < n; ++i) {
        cplx y = cval(b, tb, static_cast<std::size_t>(i));
        // Both parts must be 0 to refuse: (0,2) is a valid divisor.
        if (y.real() == 0 && y.imag() == 0)
            return refuse("divide");
    }
    // A quotient that cannot be formed (reported) stays 0.
    return make_complex_from(n, [=](std::size_t i) {
        cplx q;
        // Zero divisors are already refused above, but complex_div can still fail, for example on
        // a NaN divisor.
        return complex_div(cval(a, ta, i), cval(b, tb, i), q) ? q : cplx();
    });
}

// Drops the sign and the fraction, so -7.9 gives 7. Returns false, leaving out unset, when the
// magnitude is too large.
static bool int_part(double v, long long& out)
{
    double f = std::floor(std::fabs(v));
    // Written as a negated comparison so that NaN, which compares false, is rejected too. It must
    // come before the cast, which is undefined for values a long long cannot hold.
    if (!(f < 2147483648.0))
        return false;
    out = static_cast<long long>(f);
    return true;
}

// Works on whole magnitudes, so the result is never negative: -7.9 % 3.2 becomes 7 % 3 = 1.
DataArray elem_mod(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    if (ta == DataKind::Real && tb == DataKind::Real) {
        DataArray d = make_real(n);
        for (int i = 0; i < n; ++i) {
            long long p, q;
            // A divisor of 0.5 has integer part 0; the q < 1 test refuses it before p % q would
            // divide by zero.
            if (!int_part(rp(a)[i], p) || !int_part(rp(b)[i], q) || q < 1)
                return refuse("mod");
            (*d.re)[static_cast<std::size_t>(i)] = static_cast<double>(p % q);
        }
        return d;
    }
    DataArray d = make_complex(n);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        cplx x = cval(a, ta, k), y = cval(b, tb, k);
        long long pr, qr, pi, qi;
        // The real and imaginary parts are reduced separately: (7,5) % (4,3) gives (3,2). Both
        // divisor parts therefore need a magnitude of at least 1.
        if (!int_part(x.real(), pr) || !int_part(y.real(), qr) || !int_part(x.imag(), pi) || !int_part(y.imag(), qi) ||
            qr < 1 || qi < 1)
            return refuse("mod");
        (*d.cx)[static_cast<std::size_t>(i)] = cplx(static_cast<double>(pr % qr), static_cast<double>(pi % qi));
    }
    return d;
}

DataArray elem_power(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    if (ta == DataKind::Real && tb == DataKind::Real) {
        // A negative base needs a whole exponent, which is when floor and ceil agree: (-2)^3
        // passes, while (-2)^0.5 has no real value and is refused.
        for (int i = 0; i < n; ++i)
            if (rp(a)[i] < 0 && std::floor(rp(b)[i]) != std::ceil(rp(b)[i]))
                return refuse("power");
        return arith(
            a, b, ta, tb, n, [](double x, double y) { return std::pow(x, y); }, [](cplx x, cplx) { return x; });
    }
    // Complex powers are formed as exp(y * ln x). For (0,1)^2 the logarithm is (0, pi/2), doubled
    // it is (0, pi), and the exponential is (-1, 0) up to rounding.
    DataArray d = make_complex(n);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        cplx x = cval(a, ta, k), y = cval(b, tb, k);
        // A zero base has no logarithm; without this skip complex_ln would report an error and the
        // whole operation would fail.
        if (x.real() == 0 && x.imag() == 0)
            continue;
        cplx l;
        if (!complex_ln(x, l))
            return DataArray{};
        (*d.cx)[static_cast<std::size_t>(i)] = complex_exp(complex_mul(y, l));
    }
    return d;
}

// Joins two real values into one complex point: 1,3 gives (1,3), which index_range reads as low 1
// and high 3. Complex operands are added crosswise: (1,2),(3,4) gives (5,5).
DataArray elem_comma(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return make_complex_from(n, [=](std::size_t i) {
        cplx x = cval(a, ta, i), y = cval(b, tb, i);
        return cplx(x.real() + y.imag(), x.imag() + y.real());
    });
}

namespace {

// The result is real, 1 or 0 at each point. Complex points are compared part by part and both
// parts must satisfy rel: (1,5) > (0,2) gives 1, but (1,2) > (0,3) gives 0. The is_ne flag matters
// only when the kinds differ.
template <typename Rel>
DataArray compare(const void* a, const void* b, DataKind ta, DataKind tb, int n, Rel rel, bool is_ne)
{
    if (ta == DataKind::Real && tb == DataKind::Real) {
        const double* x = rp(a);
        const double* y = rp(b);
        return make_real_from(n, [x, y, rel](std::size_t i) { return rel(x[i], y[i]) ? 1.0 : 0.0; });
    }
    if (ta == DataKind::Complex && tb == DataKind::Complex) {
        const cplx* x = static_cast<const cplx*>(a);
        const cplx* y = static_cast<const cplx*>(b);
        return make_real_from(n, [x, y, rel](std::size_t i) {
            return (rel(x[i].real(), y[i].real()) && rel(x[i].imag(), y[i].imag())) ? 1.0 : 0.0;
        });
    }
    // A real and a complex vector are never equal.
    const double unequal = is_ne ? 1.0 : 0.0;
    return make_real_from(n, [unequal](std::size_t) { return unequal; });
}

} // namespace

DataArray elem_eq(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return compare(
        a, b, ta, tb, n, [](double x, double y) { return x == y; }, false);
}
DataArray elem_gt(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return compare(
        a, b, ta, tb, n, [](double x, double y) { return x > y; }, false);
}
DataArray elem_lt(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return compare(
        a, b, ta, tb, n, [](double x, double y) { return x < y; }, false);
}
DataArray elem_ge(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return compare(
        a, b, ta, tb, n, [](double x, double y) { return x >= y; }, false);
}
DataArray elem_le(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return compare(
        a, b, ta, tb, n, [](double x, double y) { return x <= y; }, false);
}
// Passing true makes a real operand against a complex one give 1 at each point; the other
// comparisons pass false and give 0.
DataArray elem_ne(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return compare(
        a, b, ta, tb, n, [](double x, double y) { return x != y; }, true);
}

static inline bool nz(double v)
{
    return v < 0 || v > 0; // NaN counts as zero
}

namespace {

// A point is true when any part of it is not zero. (Requiring both the real
// and the imaginary parts to be non-zero made (1,0) | 0 false and (1,0) & 1
// false; a complex point is taken as true like a real one.)
inline bool truth(cplx v)
{
    return nz(v.real()) || nz(v.imag());
}

// Operands of either kind are reduced to truth values first, so kinds may be mixed and the result
// is real: (0,2) & 5 gives 1.
template <typename Op>
DataArray logical(const void* a, const void* b, DataKind ta, DataKind tb, int n, Op op)
{
    return make_real_from(n,
                          [=](std::size_t i) { return op(truth(cval(a, ta, i)), truth(cval(b, tb, i))) ? 1.0 : 0.0; });
}

} // namespace

DataArray elem_and(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return logical(a, b, ta, tb, n, [](bool x, bool y) { return x && y; });
}

DataArray elem_or(const void* a, const void* b, DataKind ta, DataKind tb, int n)
{
    return logical(a, b, ta, tb, n, [](bool x, bool y) { return x || y; });
}

DataArray elem_negate(const CallArgs& args)
{
    if (args.type == DataKind::Real) {
        const double* x = args.re;
        return make_real_from(args.length, [x](std::size_t i) { return -x[i]; });
    }
    const cplx* x = args.cx;
    return make_complex_from(args.length, [x](std::size_t i) { return cplx(-x[i].real(), -x[i].imag()); });
}

// The result is real even for a complex argument, unlike elem_negate, which keeps the kind. A NaN
// gives 1, because nz counts it as zero.
DataArray elem_not(const CallArgs& args)
{
    if (args.type == DataKind::Real) {
        const double* x = args.re;
        return make_real_from(args.length, [x](std::size_t i) { return nz(x[i]) ? 0.0 : 1.0; });
    }
    const cplx* x = args.cx;
    return make_real_from(args.length, [x](std::size_t i) { return truth(x[i]) ? 0.0 : 1.0; });
}

cplx complex_exp(cplx z)
{
    double m = std::exp(z.real());
    // Returning early keeps the imaginary part exactly 0. When m overflows to infinity, m * sin(0)
    // would otherwise be NaN.
    if (z.imag() == 0)
        return cplx(m, 0.0);
    return cplx(m * std::cos(z.imag()), m * std::sin(z.imag()));
}

// On failure the message is printed here and out is left unchanged, so callers must test the
// result before using it.
bool complex_ln(cplx z, cplx& out)
{
    double r = std::sqrt(z.real() * z.real() + z.imag() * z.imag());
    if (r == 0) {
        script_fprintf(Stream::Err, "Error: argument out of range for %s\n", "ln");
        return false;
    }
    // A zero imaginary part gives angle 0 whatever the sign of the real part, so (-2,0) and (2,0)
    // both give (log 2, 0).
    out = cplx(std::log(r), z.imag() == 0 ? 0.0 : std::atan2(z.imag(), z.real()));
    return true;
}

cplx complex_mul(cplx a, cplx b)
{
    return cplx(a.real() * b.real() - a.imag() * b.imag(), a.imag() * b.real() + a.real() * b.imag());
}

// Divides through by the larger part of den instead of forming c*c + d*d, which could overflow or
// underflow. For (1,2) / (3,4), r = 0.75 and t = 6.25, giving (0.44, 0.08).
bool complex_div(cplx num, cplx den, cplx& out)
{
    double a = num.real(), b = num.imag(), c = den.real(), d = den.imag();
    double r, t;
    if (std::fabs(c) > std::fabs(d)) {
        r = d / c;
        t = c + d * r;
        if (t != 0 && !std::isnan(t)) {
            out = cplx((a + b * r) / t, (b - a * r) / t);
            return true;
        }
    } else {
        r = c / d;
        t = d + c * r;
        // A den of (0,0) takes this branch, where 0 / 0 makes r and t NaN; testing t != 0 alone
        // would let that through.
        if (t != 0 && !std::isnan(t)) {
            out = cplx((a * r + b) / t, (b * r - a) / t);
            return true;
        }
    }
    // Reached from either branch when t is unusable; out keeps its old value.
    script_fprintf(Stream::Err, "Error: divide by 0\n");
    return false;
}

} // namespace script
