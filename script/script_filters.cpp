/*
 * Computes low-pass filter responses point by point over the current plot's default scale.
 * filter_over_scale checks the scale and the argument, takes the frequency scaling and the order
 * from the first argument value, has designFor build one FilterDesign, and then calls
 * filterResponse for each scale point. The four design functions reduce their different formulas
 * to the same form, a gain and a list of pole sections, so the evaluation needs no knowledge of
 * the filter family; only the mapping from scale value to s still depends on it. No state is kept
 * between calls.
 */
#include "script/script_filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace script {

namespace {

constexpr double kPi = std::numbers::pi;

// Orders below 1 become 1 and orders above 8 become 8, which also keeps besselDesign's index
// within its table.
int limitedOrder(int order)
{
    return std::clamp(order, 1, 8);
}

// The sign of a is dropped, so a caller may pass a pole's negative real part as it stands, as
// chebyshevDesign does.
FilterSection pair(double a, double b)
{
    FilterSection s;
    s.a = std::fabs(a);
    s.b = b;
    return s;
}

FilterSection realPole(double a)
{
    FilterSection s;
    s.a = std::fabs(a);
    s.firstOrder = true;
    return s;
}

// The poles of the Bessel polynomials of orders 2 to 8 (real part
// magnitude, imaginary part; 0: the real pole of an odd order) and the
// constants that make the response 1 at zero frequency.
struct BesselRow {
    int order;
    double gain;
    double poles[4][2];
    int count;
};

// The rows must stay in order without gaps, since besselDesign reads row n - 2. The gain is the
// product of the sections' constant terms: at order 2, 1.5^2 + 0.8660254^2 = 3. The count tells
// how many of the four pole places are filled.
constexpr BesselRow kBessel[] = {
    {2, 3, {{1.5, 0.8660254}}, 1},
    {3, 15, {{1.8389073, 1.754381}, {2.3221854, 0}}, 2},
    {4, 105, {{2.8962106, 0.8672341}, {2.1037894, 2.657418}}, 2},
    {5, 945, {{3.3519564, 1.7426614}, {2.3246743, 3.5710229}, {3.6467386, 0}}, 3},
    {6, 10395, {{4.2483594, 0.8675097}, {3.7357084, 2.6262723}, {2.5159322, 4.492673}}, 3},
    {7, 135135, {{4.7582905, 1.7392861}, {4.0701392, 3.517174}, {2.6856769, 5.4206941}, {4.9717869, 0}}, 4},
    {8, 2027025, {{5.587886, 0.8676144}, {2.838984, 6.3539113}, {4.3682892, 4.4144425}, {5.2048408, 2.6161751}}, 4},
};

// The elliptic design's series in the nome q: its numerator sum (sinh or
// sin of odd multiples) and denominator sum (cosh or cos of even ones).
template <class Odd, class Even>
double nomeRatio(double q, Odd odd, Even even)
{
    double top = 0;
    for (int m = 0; m <= 4; ++m)
        top += (m % 2 == 0 ? 1 : -1) * std::pow(q, m * (m + 1)) * odd(2 * m + 1);
    double bottom = 1;
    for (int m = 1; m <= 6; ++m)
        bottom += 2 * (m % 2 == 0 ? 1 : -1) * std::pow(q, m * m) * even(2 * m);
    return 2 * std::pow(q, 0.25) * top / bottom;
}

// A series for the elliptic nome of modulus k, which must lie between 0 and 1. For k = 1/2, kp is
// 0.9306 and q0 about 0.01797, so the higher terms add only some 4e-9.
double nome(double k)
{
    const double kp = std::pow(1 - k * k, 0.25);
    const double q0 = (1 - kp) / (2 * (1 + kp));
    return q0 + 2 * std::pow(q0, 5) + 15 * std::pow(q0, 9) + 150 * std::pow(q0, 13);
}

// The selectivity whose minimum order for the ripple and attenuation is
// the requested one: the first of 2/3, 1/2, 2/5, ... (twenty tries), else 1/21.
double ellipticSelectivity(int requestedOrder, double rippleDb, double attenuationDb)
{
    const double d = (std::pow(10, attenuationDb / 10) - 1) / (std::pow(10, rippleDb / 10) - 1);
    // With 1 dB ripple and 40 dB attenuation, 16d is about 617900. k = 2/3 gives a minimum order
    // of 5 and k = 1/2 gives 4, so a requested order of 4 selects k = 1/2.
    for (int i = 1; i <= 20; ++i) {
        const double k = 1 / (1 + i / 2.0);
        const double minimumOrder = std::floor(std::log10(16 * d) / std::log10(1 / nome(k)) + 1);
        if (minimumOrder == requestedOrder)
            return k;
    }
    return 1 / 21.0;
}

} // namespace

FilterDesign butterworthDesign(int order)
{
    const int n = limitedOrder(order);
    FilterDesign design;
    for (int i = 1; i <= n / 2; ++i) {
        // The poles lie on the unit circle, so each pair has a^2 + b^2 = 1 and the gain can stay
        // 1. Order 4 takes the angles pi/8 and 3pi/8; order 3 takes pi/3 and adds the real pole at
        // 1.
        const double theta = n % 2 == 1 ? i * kPi / n : (2 * i - 1) * kPi / (2 * n);
        design.sections.push_back(pair(std::cos(theta), std::sin(theta)));
    }
    if (n % 2 == 1)
        design.sections.push_back(realPole(1));
    return design;
}

FilterDesign besselDesign(int order)
{
    const int n = limitedOrder(order);
    FilterDesign design;
    // The table has no row for order 1, so this case must return before the index n - 2 is formed.
    if (n == 1) {
        design.sections.push_back(realPole(1));
        return design;
    }
    const BesselRow& row = kBessel[n - 2];
    design.gain = row.gain;
    for (int p = 0; p < row.count; ++p)
        design.sections.push_back(row.poles[p][1] == 0 ? realPole(row.poles[p][0])
                                                       : pair(row.poles[p][0], row.poles[p][1]));
    return design;
}

FilterDesign chebyshevDesign(int order, double rippleDb)
{
    const int n = limitedOrder(order);
    const double e = 1 / std::sqrt(std::pow(10, rippleDb / 10) - 1);
    // The logarithm is asinh(e), with e the reciprocal of the ripple factor. rippleDb must be
    // above 0, or the divisor in e is 0.
    const double v = std::log(e + std::sqrt(e * e + 1)) / n;
    FilterDesign design;
    for (int k = 1; k <= n; k += 2) {
        const double sigma = -std::sinh(v) * std::sin(k * kPi / (2 * n));
        const double b = std::cosh(v) * std::cos(k * kPi / (2 * n));
        // Stepping k by 2 visits one pole of each conjugate pair. For order 3, k = 1 gives a pair
        // and k = 3 the real pole, where the sine is 1 and the cosine 0.
        const bool real = n % 2 == 1 && k == n;
        const FilterSection s = real ? realPole(sigma) : pair(sigma, b);
        design.gain *= real ? s.a : s.a * s.a + s.b * s.b;
        design.sections.push_back(s);
    }
    return design;
}

FilterDesign ellipticDesign(int requestedOrder, double rippleDb, double attenuationDb)
{
    const double k = ellipticSelectivity(requestedOrder, rippleDb, attenuationDb);
    const int n = limitedOrder(requestedOrder);
    const double q = nome(k);
    const double rootK = std::sqrt(k);
    const double passband = std::pow(10, rippleDb / 20);
    const double v = std::log((passband + 1) / (passband - 1)) / (2 * n);
    const double sigma0 = nomeRatio(
        q, [&](int m) { return std::sinh(m * v); }, [&](int m) { return std::cosh(m * v); });
    const double w = std::sqrt((1 + k * sigma0 * sigma0) * (1 + sigma0 * sigma0 / k));
    FilterDesign design;
    double product = 1;
    for (int i = 1; i <= n / 2; ++i) {
        const double mu = n % 2 == 1 ? i : i - 0.5;
        const double omega = nomeRatio(
            q, [&](int m) { return std::sin(m * kPi * mu / n); }, [&](int m) { return std::cos(m * kPi * mu / n); });
        const double vi = std::sqrt((1 - k * omega * omega) * (1 - omega * omega / k));
        const double c = 1 + sigma0 * sigma0 * omega * omega;
        const double b0 = ((sigma0 * vi) * (sigma0 * vi) + (omega * w) * (omega * w)) / (c * c);
        const double b1 = 2 * sigma0 * vi / c;
        // b1 and b0 are the coefficients of s^2 + b1 s + b0; completing the square gives a = b1/2
        // and b = sqrt(4 b0 - b1^2)/2. Dividing by sqrt(k) rescales the frequency, and the zero
        // below needs the same factor.
        FilterSection s = pair(b1 / 2 / rootK, std::sqrt(4 * b0 - b1 * b1) / 2 / rootK);
        s.zero = 1 / omega / rootK;
        s.hasZero = true;
        design.sections.push_back(s);
        // At zero frequency a section gives zero^2 / (a^2 + b^2) = 1 / (omega^2 b0), so this
        // product is what the gain must cancel.
        product *= omega * omega * b0;
    }
    if (n % 2 == 1) {
        // The real pole is scaled by 1/sqrt(k) like the others, and so is the
        // gain that matches it: the response is 1 at zero frequency, the top
        // of the passband ripple (without the factor it was sqrt(k) there).
        design.sections.push_back(realPole(sigma0 / rootK));
        design.gain = std::fabs(sigma0 * product) / rootK;
    } else {
        // An even order starts at the bottom of the passband ripple: with 1 dB the response at
        // zero frequency is 10^(-1/20), about 0.891.
        design.gain = std::fabs(product / passband);
    }
    return design;
}

namespace {

FilterDesign designFor(FilterKind kind, int order, const CallArgs& args)
{
    switch (kind) {
    case FilterKind::Butterworth: return butterworthDesign(order);
    case FilterKind::Bessel: return besselDesign(order);
    case FilterKind::Chebyshev: return chebyshevDesign(order, args.ripple);
    case FilterKind::Elliptic: return ellipticDesign(order, args.ripple, args.attenuation);
    }
    return {};
}

} // namespace

DataArray filter_over_scale(const CallArgs& args, FilterKind kind)
{
    ScriptPlot* plot = plot_cur();
    ScriptVector* scale = plot ? plot->default_scale : nullptr;
    // The length is tested here because cx[0] is read next; the argument must be complex, which
    // f_filter makes sure of.
    if (!scale || scale->length == 0 || !scale->has_data() || args.length == 0) {
        script_fprintf(Stream::Err, "Error: no scale for %s\n", args.fname);
        return DataArray{};
    }
    const double w = args.cx[0].real();
    // The order as requested (the elliptic design chooses its selectivity
    // from it; every design then limits it to 1..8).
    const int order = static_cast<int>(std::clamp(std::trunc(args.cx[0].imag()), -1000.0, 1000.0));
    if (w == 0) {
        script_fprintf(Stream::Err, "Error: %s needs a frequency scale other than 0\n", args.fname);
        return DataArray{};
    }
    const FilterDesign design = designFor(kind, order, args);
    DataArray d = make_complex(scale->length);
    for (int i = 0; i < scale->length; ++i) {
        const double x = scale->realpart(i);
        const cplx s = kind == FilterKind::Bessel ? cplx(0, -2 * kPi * w * x) : cplx(0, -x / w);
        (*d.cx)[static_cast<std::size_t>(i)] = filterResponse(design, s);
    }
    return d;
}

cplx filterResponse(const FilterDesign& design, cplx s)
{
    cplx h = design.gain;
    for (const FilterSection& section : design.sections) {
        if (section.firstOrder) {
            h /= section.a + s;
            continue;
        }
        const cplx denominator = (section.a + s) * (section.a + s) + section.b * section.b;
        // For an elliptic section the numerator is 0 at s = +-j zero, which puts a null in the
        // stopband.
        h *= (section.hasZero ? section.zero * section.zero + s * s : cplx(1)) / denominator;
    }
    return h;
}

} // namespace script
