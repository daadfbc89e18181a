// The frequency responses of ideal analog low-pass filters (Butterworth,
// Bessel, Chebyshev, elliptic), as the built-in functions butter, bessel,
// cheby and elliptic give them over the current plot's scale. A design is
// a gain and a product of sections: a first-order 1/(a + s) for the real
// pole of an odd order, second-order 1/((a + s)^2 + b^2) for each pole pair
// -a +- jb, and for the elliptic filter a zero pair +-jz on top of each.
#pragma once

#include "script/script.h"

#include <vector>

namespace script {

struct FilterSection {
    double a = 0;    // magnitude of the pole's real part
    double b = 0;    // its imaginary part (0: a first-order section)
    double zero = 0; // the zero pair +-j zero of an elliptic section
    bool hasZero = false;
    bool firstOrder = false;
};

struct FilterDesign {
    double gain = 1;
    std::vector<FilterSection> sections;
};

// The orders run from 1 to 8; others are limited to that range.
FilterDesign butterworthDesign(int order);
FilterDesign besselDesign(int order);
FilterDesign chebyshevDesign(int order, double rippleDb);
// The requested order chooses the selectivity (it is limited to 1..8 after).
FilterDesign ellipticDesign(int requestedOrder, double rippleDb, double attenuationDb);

// The design's response at the scaled complex frequency s.
cplx filterResponse(const FilterDesign& design, cplx s);

enum class FilterKind { Butterworth, Bessel, Chebyshev, Elliptic };

// The response over the current plot's default scale for a complex
// argument (real part: the frequency scaling w; imaginary part: the order),
// with s = -j x / w (Bessel: s = -j 2 pi w x, w the delay scale). An empty
// result, after a message, when there is no scale.
DataArray filter_over_scale(const CallArgs& args, FilterKind kind);

} // namespace script
