// Interpolation of data from one scale onto another with a sliding
// polynomial, and the union of two scales.
#pragma once

#include "viewer/script/script.h"

#include <vector>

namespace script {

// Fills all newLength new values from the old values over the old scale,
// with a polynomial of the given degree fitted through a window of
// degree + 1 old points that slides along the old scale (extrapolated past
// its ends). 1 on success, 0 after a message.
int ft_interpolate(const double* oldValues, double* newValues, const double* oldScale, int oldLength,
                   const double* newScale, int newLength, int degree);

// The sorted union of two rising scales (their real parts): a point within
// the tolerance of the one kept before it is dropped, except in the last
// slot (a tolerance of 0: a millionth of the smaller mean step). Empty when
// either scale is null.
std::vector<double> merge_scales(const ScriptVector* a, const ScriptVector* b, double tolerance);

// The built-in interpolate: the argument, on the default scale of its own
// plot, re-sampled onto the current plot's default scale with the degree
// of the variable polydegree (1 when unset). No result, after a message,
// when a scale is missing, complex or not monotonic, the argument is
// complex or not as long as its scale, or the interpolation fails.
DataArray interpolate_onto_current(const CallArgs& args);

} // namespace script
