// Measurements between the cursors of a plot (routines of the built-in
// function table): values at a cursor, time-weighted and point means,
// standard deviations and rms values, extremes, and 10 %-90 % transitions.
// Each gives one real value, 0 when it cannot measure; they read the
// cursors and the default scale of the current plot.
#pragma once

#include "script/script.h"

namespace script {

DataArray measure_mean(const CallArgs& args);
DataArray measure_meanpts(const CallArgs& args);
DataArray measure_stddev(const CallArgs& args);
DataArray measure_stddevpts(const CallArgs& args);
DataArray measure_rms(const CallArgs& args);
DataArray measure_rmspts(const CallArgs& args);
DataArray measure_max(const CallArgs& args);
DataArray measure_min(const CallArgs& args);
DataArray measure_pk_pk(const CallArgs& args);

// The x position of the cursor that the argument's first value names.
DataArray measure_getcursorx(const CallArgs& args);
// The argument's value at cursor 0, at cursor 1, or at the cursor that
// args.cursor names.
DataArray measure_getcursory0(const CallArgs& args);
DataArray measure_getcursory1(const CallArgs& args);
DataArray measure_getcursory(const CallArgs& args);

// Transition time and slope between the 10 % and 90 % levels of the
// argument (by its name) between cursors 0 and 1; the cursor count is the
// same afterwards.
DataArray measure_trise(const CallArgs& args);
DataArray measure_slope(const CallArgs& args);

// The value of a vector shorter than the current plot's scale at a cursor
// of the current plot, taken over the plot's vectors of its length that
// serve as x scales of shown traces (the last one counts); 0 when there is
// none.
double cursor_value_on_x_vectors(const ScriptVector* v, int cursor);

} // namespace script
