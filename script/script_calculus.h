// The running integral and the derivative of a vector over an x axis (the
// built-in integrate and differentiate families), and phase unwrapping.
#pragma once

#include "script/script.h"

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

// A phase curve (real data) with its jumps of a full turn taken out: each
// value that lies more than half a turn from the previous result is moved
// by a turn (360 degrees, or 2 pi when the degree mode is off), and the
// move is carried on. n zeros after a warning for complex data or when the
// current plot has no cursors.
DataArray unwrapped_phase(const CallArgs& args);

} // namespace script
