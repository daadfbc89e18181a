// The cursor slots of the current plot: placing them, sending them home,
// listing them, moving them to where a vector crosses a level, and
// triggers on such crossings. The command routines that add the graph side
// are declared in script.h (com_setcursor and the others).
#pragma once

#include "script/script.h"

namespace script {

// Whether the plot has a default scale with data to place cursors on.
bool plot_has_scale(const ScriptPlot* plot);

// A cursor number from a value: truncated toward zero, kept within int (0
// for no number).
int cursor_number(double value);

// Puts cursor n of the plot at x, clamped into the plot's x_low..x_high
// (the ranges repaired from the default scale first when they are unset);
// slots up to n are added as needed. Nothing for a plot without a scale.
void cursor_set_at(ScriptPlot* plot, int n, double x);

// The bodies of the cursor commands, on the current plot; each takes the
// command's words (numbers and vectors are expressions).
void cursor_set(const Words& words);
void cursor_home();
void cursor_print();
void cursor_move_right(const Words& words);
void cursor_move_left(const Words& words);
void cursor_trigger(const Words& words);
void cursor_trigger_nth(const Words& words);
void cursor_trigger_check(const Words& words); // settriggera
void cursor_trigger_nth_a(const Words& words); // setnthtriggera

} // namespace script
