// The running integral and the derivative of a vector over an x axis (the
// built-in integrate and differentiate families).
#pragma once

#include "viewer/script/script.h"

namespace script {

// The running integral by trapezoids over x (complex data by its
// magnitudes); n zeros, after a warning, when x is missing or of another
// length.
DataArray running_integral(const CallArgs& args, const ScriptVector* x);

// The forward difference quotients over x, steps too small to count shared
// with the next one, the points after the last quotient 0; n zeros after a
// warning when x is missing or of another length, or there are fewer than
// four points.
DataArray difference_quotients(const CallArgs& args, const ScriptVector* x);

} // namespace script
