// Interpolation of data from one scale onto another with a sliding
// polynomial, and the union of two scales.
#pragma once

#include "script/script.h"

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

// A new permanent vector in the current plot: v's values interpolated with
// degree 1 from the old scale onto the new scale points, with v's name,
// type, flags, units and source text. None, after a message, when v is not
// real, is shorter than the old scale or cannot be interpolated.
ScriptVector* vec_interpolate_to(const ScriptVector* v, const double* newScale, int newLength,
                                 const ScriptVector* oldScale);

// Moves every vector of the current plot that lies on its plot's default
// scale onto the merged points: the current plot's default scale takes the
// points, the others are interpolated with degree 1 (over base-10
// logarithms of both scales when logFlag is 1). True when the current
// plot's default scale and the marker vector were each re-sampled once.
bool plot_resample(const std::vector<double>& merged, const ScriptVector* marker, int logFlag);

// The built-in interpolate: the argument, on the default scale of its own
// plot, re-sampled onto the current plot's default scale with the degree
// of the variable polydegree (1 when unset). No result, after a message,
// when a scale is missing, complex or not monotonic, the argument is
// complex or not as long as its scale, or the interpolation fails.
DataArray interpolate_onto_current(const CallArgs& args);

} // namespace script
