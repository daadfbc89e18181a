// Cursor slots of the current plot and the cursor commands: placing,
// homing and listing cursors, moving a cursor to where a vector crosses a
// level, and triggers on crossings with a slope and hysteresis.
#include "script/script_cursors.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "script/script_state.h"

namespace script {

namespace {

// More slots than any graph shows; a larger cursor number is a mistake that
// would otherwise ask for gigabytes of slots.
constexpr int kMaxCursorSlots = 4096;

// A word's value as an expression: the real part of its first value.
bool word_value(const std::string& word, double& value)
{
    const ScriptVector* v = evaluate_word(word);
    if (!v || !v->has_data() || v->length < 1)
        return false;
    value = v->realpart(0);
    return true;
}

bool complex_scale(const ScriptPlot* p)
{
    return p->default_scale->complex_data != nullptr;
}

// Gives x_low/x_high and x_start/x_stop values when they are unset, from
// the default scale (real parts of a complex one).
void repair_ranges(ScriptPlot& p)
{
    const ScriptVector& s = *p.default_scale;
    const double first = s.realpart(0), last = s.realpart(s.length - 1);
    if (s.complex_data) {
        p.x_low = first;
        p.x_high = last;
        return;
    }
    if (p.x_low != 0 || p.x_high != 0) {
        p.x_start = p.x_low;
        p.x_stop = p.x_high;
        return;
    }
    if (p.x_start == p.x_stop) {
        p.x_start = first;
        p.x_stop = last;
    }
    // Also when x_start/x_stop were already set: an empty x_low..x_high
    // would pin every cursor to one point.
    if (p.x_low == p.x_high) {
        p.x_low = first;
        p.x_high = last;
    }
}

// ---------------------------------------------------------------------------
// Crossings

// A vector's values over the current plot's scale as a move reads them (real
// parts), seen from the right-hand search: a move to the left reads the
// points in reverse order with the x values negated, so that one search
// serves both directions.
struct MoveData {
    const ScriptVector* v;
    const ScriptVector* s;
    int n;
    bool reversed;

    int at(int k) const { return reversed ? n - 1 - k : k; }
    double x(int k) const { return reversed ? -s->realpart(at(k)) : s->realpart(k); }
    double y(int k) const { return v->realpart(at(k)); }
};

// Largest minus smallest value (real parts); 0 for none.
double value_range(const ScriptVector* v)
{
    if (v->length < 1)
        return 0;
    double lo = v->realpart(0), hi = lo;
    for (int i = 1; i < v->length; ++i) {
        const double y = v->realpart(i);
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    return std::max(hi - lo, 0.0);
}

// Where the straight line through (xa, ya) and (xb, yb) takes the value f,
// kept between xa and xb; the midpoint of a flat line.
double crossing_at(double xa, double ya, double xb, double yb, double f)
{
    if (ya == yb)
        return (xa + xb) / 2;
    const double xc = xa + (f - ya) * (xb - xa) / (yb - ya);
    return std::clamp(xc, std::min(xa, xb), std::max(xa, xb));
}

double value_between(const MoveData& d, int a, int b, double x0)
{
    const double xa = d.x(a), xb = d.x(b);
    if (xa == xb)
        return d.y(b);
    return d.y(a) + (d.y(b) - d.y(a)) * (x0 - xa) / (xb - xa);
}

bool in_band(double a, double b, double f, double h)
{
    return (a >= f - h && b <= f + h) || (a <= f + h && b >= f - h);
}

// The position (in the search's x) of the next crossing of f from x0 on,
// with h the flatness tolerance and done the move that needs no search.
std::optional<double> next_crossing(const MoveData& d, double x0, double f, double h, double done)
{
    int i = 0;
    while (i < d.n && d.x(i) < x0)
        ++i;
    if (i == d.n)
        return std::nullopt;
    const double u = i == 0 ? d.y(0) : value_between(d, i - 1, i, x0);
    if (i > 0) {
        const bool flat = std::fabs(d.y(i) - d.y(i - 1)) < h;
        const bool crosses = (u < f - h && d.y(i) >= f) || (u > f + h && d.y(i) < f);
        if (flat || crosses)
            --i;
    }
    if (i + 1 < d.n) {
        const double next = d.y(i + 1);
        if ((u > f && next < f) || (u < f && next > f)) {
            const double xc = crossing_at(x0, u, d.x(i + 1), next, f);
            if (std::fabs(xc - x0) < done)
                return xc;
        }
    }
    for (; i + 1 < d.n; ++i)
        if (in_band(d.y(i), d.y(i + 1), f, h))
            return crossing_at(d.x(i), d.y(i), d.x(i + 1), d.y(i + 1), f);
    return std::nullopt;
}

enum class MoveResult { Moved, Failed, Refused };

// Moves cursor n of the plot to the next crossing of f by v (to the right,
// or to the left when reversed); a failure puts the cursor at the end of
// the data in that direction.
MoveResult move_to_crossing(ScriptPlot& p, int n, const ScriptVector* v, double f, bool left)
{
    const double h = 1e-10 * value_range(v);
    if (std::fabs(h) < 1e-30) {
        script_fprintf(Stream::Err, "Error: Vector has zero range can not move cursor\n");
        return MoveResult::Refused;
    }
    const MoveData d{v, p.default_scale, std::min(v->length, p.default_scale->length), left};
    const double x0 = left ? -p.cursors[static_cast<std::size_t>(n)] : p.cursors[static_cast<std::size_t>(n)];
    const double done = 1e-4 * (v->max_value - v->min_value);
    if (const auto xc = next_crossing(d, x0, f, h, done)) {
        p.cursors[static_cast<std::size_t>(n)] = left ? -*xc : *xc;
        return MoveResult::Moved;
    }
    const bool cx = complex_scale(&p);
    p.cursors[static_cast<std::size_t>(n)] = left ? (cx ? p.x_low : p.x_start) : (cx ? p.x_high : p.x_stop);
    return MoveResult::Failed;
}

// ---------------------------------------------------------------------------
// Moves

struct MoveTexts {
    const char* bad_syntax;
    const char* no_cursors;
    const char* bad_number;
    int fallback_number;
    const char* cannot_evaluate; // null: an unreadable value ends the move silently
    const char* failed_real;
    const char* failed_complex;
};

const MoveTexts kRightTexts = {
    "Error: Bad syntax for movecursorright, ignored\n",
    "Warning: no cursors are active, movecursorright ignored\n",
    "Warning: invalid cursor number for movecursorright, set to 1\n",
    1,
    "Error: Cannot evaluate %s in movecursorright\n",
    "Warning: movecursorright failed, cursor %d set to TSTOP\n",
    "Warning: movecursorright failed, cursor %d set to stop FREQ\n",
};

const MoveTexts kLeftTexts = {
    "Error: Bad syntax for movecursorleft, ignored\n",
    "Warning: no cursors are active, movecursorleft ignored\n",
    "Warning: invalid cursor number for movecursorleft, set to 0\n",
    0,
    nullptr,
    "Warning: movecursorleft failed, cursor %d set to TSTART\n",
    "Warning: movecursorleft failed, cursor %d set to start FREQ\n",
};

// A cursor number that names no slot of the plot: reported, true.
bool no_such_slot(const ScriptPlot& p, int n, const char* command)
{
    if (n < static_cast<int>(p.cursors.size()))
        return false;
    script_fprintf(Stream::Err, "Warning: cursor %d is not set, %s ignored\n", n, command);
    return true;
}

void cursor_move(const Words& words, const MoveTexts& t, bool left)
{
    ScriptPlot* p = plot_cur();
    double number = 0;
    if (words.empty()) {
        script_fprintf(Stream::Err, "%s", t.bad_syntax);
        return;
    }
    if (!p || p->cursors.empty()) {
        script_fprintf(Stream::Err, "%s", t.no_cursors);
        return;
    }
    if (!word_value(words[0], number)) {
        script_fprintf(Stream::Err, "%s", t.bad_syntax);
        return;
    }
    int n = cursor_number(number);
    if (n < 0) {
        script_fprintf(Stream::Err, "%s", t.bad_number);
        n = t.fallback_number;
    }
    if (words.size() < 3) {
        script_fprintf(Stream::Err, "%s", t.bad_syntax);
        return;
    }
    const ScriptVector* v = evaluate_word(words[1]);
    double f = 0;
    if (!v || !v->has_data() || !word_value(words[2], f)) {
        if (t.cannot_evaluate)
            script_fprintf(Stream::Err, t.cannot_evaluate, (v && v->has_data() ? words[2] : words[1]).c_str());
        return;
    }
    if (!plot_has_scale(p) || no_such_slot(*p, n, left ? "movecursorleft" : "movecursorright"))
        return;
    if (move_to_crossing(*p, n, v, f, left) == MoveResult::Failed && state().cursor_failure_messages)
        script_fprintf(Stream::Err, complex_scale(p) ? t.failed_complex : t.failed_real, n);
}

// ---------------------------------------------------------------------------
// Triggers

struct TriggerTexts {
    const char* bad_syntax;
    const char* no_cursors;
    const char* bad_number;
    const char* bad_slope;
    const char* end_of_data;
    const char* failed_real;
    const char* failed_complex;
};

const TriggerTexts kTriggerTexts = {
    "Error: Bad syntax for settrigger, ignored\n",
    "Warning: no cursors are active, settrigger ignored\n",
    "Warning: invalid cursor number for settrigger, set to 0\n",
    "Warning: invalid slope for settrigger, set to POSTRIG\n",
    "Warning: settrigger failed, cursor %d set to end of data\n",
    "Warning: settrigger failed, cursor %d set to TSTOP\n",
    "Warning: settrigger failed, cursor %d set to stop FREQ\n",
};

const TriggerTexts kNthTriggerTexts = {
    "Error: Bad syntax for setnthtrigger, ignored\n",
    "Warning: no cursors are active, setnthtrigger ignored\n",
    "Warning: invalid cursor number for setnthtrigger, set to 0\n",
    "Warning: invalid slope for setnthtrigger set to POSTRIG\n",
    "Warning: setnthtrigger failed, cursor %d set to end of data\n",
    "Warning: setnthtrigger failed, cursor %d set to TSTOP\n",
    "Warning: setnthtrigger failed, cursor %d set to stop FREQ\n",
};

struct Trigger {
    int n = 0;
    const ScriptVector* v = nullptr;
    bool rising = true;
    double level = 0;
    double change = 0;
    int count = 1;
};

// Switches the failure messages of the moves off for a scope.
class QuietMoves {
public:
    QuietMoves() { state().cursor_failure_messages = false; }
    ~QuietMoves() { state().cursor_failure_messages = true; }
    QuietMoves(const QuietMoves&) = delete;
    QuietMoves& operator=(const QuietMoves&) = delete;
};

// What the walk from the cursor found: a crossing in the wrong direction
// (the cursor is to go past it), a completed trigger, or the end of data.
struct Walk {
    enum { Wrong, Complete, RanOut } kind;
    double x;
};

Walk walk_from_cursor(const ScriptPlot& p, const Trigger& t, double big_step)
{
    const MoveData d{t.v, p.default_scale, std::min(t.v->length, p.default_scale->length), false};
    const double c = p.cursors[static_cast<std::size_t>(t.n)];
    int k = 0;
    while (k + 1 < d.n && d.x(k + 1) <= c)
        ++k;
    for (int j = k; j + 1 < d.n; ++j) {
        const double step = d.y(j + 1) - d.y(j);
        if (t.rising ? -step > big_step : step > big_step)
            return {Walk::Wrong, d.x(j + 1)};
        const bool completes = t.rising ? std::fabs(d.y(j + 1)) > t.level + t.change : d.y(j + 1) < t.level - t.change;
        if (completes)
            return {Walk::Complete, d.x(j + 1)};
    }
    return {Walk::RanOut, 0};
}

void run_trigger(ScriptPlot& p, const Trigger& t, const TriggerTexts& texts)
{
    const QuietMoves quiet;
    const double big_step = 1e-4 * value_range(t.v);
    int found = 0;
    // Every turn moves the cursor on past a point, so the data bound the turns.
    for (int turns = 0; turns <= p.default_scale->length + 1; ++turns) {
        const MoveResult moved = move_to_crossing(p, t.n, t.v, t.level, false);
        if (moved == MoveResult::Refused)
            return;
        double& c = p.cursors[static_cast<std::size_t>(t.n)];
        if (moved == MoveResult::Failed || c == p.x_low || c == p.x_high) {
            script_fprintf(Stream::Err, texts.end_of_data, t.n);
            return;
        }
        const Walk w = walk_from_cursor(p, t, big_step);
        if (w.kind == Walk::RanOut)
            break;
        if (w.kind == Walk::Complete && ++found >= t.count)
            return;
        c = w.x;
    }
    const bool cx = complex_scale(&p);
    p.cursors[static_cast<std::size_t>(t.n)] = cx ? p.x_high : p.x_stop;
    script_fprintf(Stream::Err, cx ? texts.failed_complex : texts.failed_real, t.n);
}

// Reads the words of settrigger (and the count of setnthtrigger); false
// after a message.
bool read_trigger(const Words& words, const TriggerTexts& texts, bool nth, Trigger& t)
{
    double number = 0;
    if (!word_value(words[0], number) || !word_value(words[3], t.level) || !word_value(words[4], t.change)) {
        script_fprintf(Stream::Err, "%s", texts.bad_syntax);
        return false;
    }
    t.n = cursor_number(number);
    if (t.n < 0) {
        script_fprintf(Stream::Err, "%s", texts.bad_number);
        t.n = 0;
    }
    t.rising = !text_eq_nocase(words[2], "negtrig");
    if (!text_eq_nocase(words[2], "postrig") && !text_eq_nocase(words[2], "negtrig"))
        script_fprintf(Stream::Err, "%s", texts.bad_slope);
    double count = 1;
    if (nth && !word_value(words[5], count)) {
        script_fprintf(Stream::Err, "%s", texts.bad_syntax);
        return false;
    }
    t.count = cursor_number(count);
    if (t.count < 1) {
        script_fprintf(Stream::Err, "Warning: invalid num for setnthtrigger, set to 1\n");
        t.count = 1;
    }
    t.v = evaluate_word(words[1]);
    if (!t.v || !t.v->has_data()) {
        script_fprintf(Stream::Err, "%s", texts.bad_syntax);
        return false;
    }
    return true;
}

void trigger_command(const Words& words, const TriggerTexts& texts, bool nth)
{
    ScriptPlot* p = plot_cur();
    if (words.size() < (nth ? 6u : 5u)) {
        script_fprintf(Stream::Err, "%s", texts.bad_syntax);
        return;
    }
    if (!p || p->cursors.empty()) {
        script_fprintf(Stream::Err, "%s", texts.no_cursors);
        return;
    }
    Trigger t;
    if (!read_trigger(words, texts, nth, t) || !plot_has_scale(p) ||
        no_such_slot(*p, t.n, nth ? "setnthtrigger" : "settrigger"))
        return;
    run_trigger(*p, t, texts);
}

// setnthtriggera's numbers: an expression that does not parse is reported
// and counts as the largest double.
double value_or_largest(const std::string& word)
{
    bool parsed = false;
    const ScriptVector* v = evaluate_word(word, &parsed);
    if (!parsed)
        script_fprintf(Stream::Err, "Error: Bad syntax for ????, ignored\n");
    return v && v->has_data() && v->length > 0 ? v->realpart(0) : DBL_MAX;
}

bool time_or_frequency_scale_fits(const ScriptVector& s)
{
    if (text_prefix_nocase("time", s.name))
        return s.real_data != nullptr;
    if (text_prefix_nocase("freq", s.name))
        return s.complex_data != nullptr;
    return true;
}

} // namespace

bool plot_has_scale(const ScriptPlot* p)
{
    return p && p->default_scale && p->default_scale->has_data() && p->default_scale->length > 0;
}

int cursor_number(double value)
{
    if (std::isnan(value))
        return 0;
    if (value < -2147483647.0)
        return -2147483647;
    if (value > 2147483647.0)
        return 2147483647;
    return static_cast<int>(value);
}

void cursor_set_at(ScriptPlot* p, int n, double x)
{
    if (!plot_has_scale(p))
        return;
    if (p->x_low == p->x_high || p->x_start == p->x_stop || !p->graph_plot)
        repair_ranges(*p);
    if (n < 0 || n >= kMaxCursorSlots) {
        script_fprintf(Stream::Err, "Warning: invalid cursor number %d, set to 0\n", n);
        n = 0;
    }
    x = std::clamp(x, std::min(p->x_low, p->x_high), std::max(p->x_low, p->x_high));
    if (p->cursors.size() <= static_cast<std::size_t>(n))
        p->cursors.resize(static_cast<std::size_t>(n) + 1, CURSOR_UNSET);
    p->cursors[static_cast<std::size_t>(n)] = x;
}

void cursor_set(const Words& words)
{
    double number = 0;
    if (words.size() < 2 || !word_value(words[0], number)) {
        script_fprintf(Stream::Err, "Error: Bad syntax for setcursor, ignored\n");
        return;
    }
    const ScriptVector* x = evaluate_word(words[1]);
    if (!x || !x->real_data || x->length < 1) {
        script_fprintf(Stream::Err, "Error: Bad cursor value for setcursor, ignored\n");
        return;
    }
    cursor_set_at(plot_cur(), cursor_number(number), x->re()[0]);
}

void cursor_home()
{
    ScriptPlot* p = plot_cur();
    if (!p || p->cursors.empty()) {
        script_fprintf(Stream::Err, "Warning: no cursors are active, homecursors ignored\n");
        return;
    }
    if (!plot_has_scale(p) || !time_or_frequency_scale_fits(*p->default_scale)) {
        script_fprintf(Stream::Err, "Warning: invlaid plot scale for cursor, homecursors ignored\n");
        return;
    }
    const ScriptVector& s = *p->default_scale;
    p->x_low = s.realpart(0);
    p->x_high = s.realpart(s.length - 1);
    if (p->cursors.size() < 2)
        p->cursors.resize(2, CURSOR_UNSET);
    p->cursors[0] = p->x_low;
    p->cursors[1] = p->x_high;
}

void cursor_print()
{
    const ScriptPlot* p = plot_cur();
    if (p)
        for (std::size_t i = 0; i < p->cursors.size(); ++i)
            console_printf("cursor %d set to %e\n", static_cast<int>(i), p->cursors[i]);
    console_printf("\n");
}

void cursor_move_right(const Words& words)
{
    cursor_move(words, kRightTexts, false);
}

void cursor_move_left(const Words& words)
{
    cursor_move(words, kLeftTexts, true);
}

void cursor_trigger(const Words& words)
{
    trigger_command(words, kTriggerTexts, false);
}

void cursor_trigger_nth(const Words& words)
{
    trigger_command(words, kNthTriggerTexts, true);
}

void cursor_trigger_check(const Words& words)
{
    const ScriptPlot* p = plot_cur();
    if (words.empty())
        script_fprintf(Stream::Err, "%s", kTriggerTexts.bad_syntax);
    else if (!p || p->cursors.empty())
        script_fprintf(Stream::Err, "%s", kTriggerTexts.no_cursors);
}

void cursor_trigger_nth_a(const Words& words)
{
    const ScriptPlot* p = plot_cur();
    if (words.empty()) {
        script_fprintf(Stream::Err, "%s", kNthTriggerTexts.bad_syntax);
        return;
    }
    if (!p || p->cursors.empty()) {
        script_fprintf(Stream::Err, "%s", kNthTriggerTexts.no_cursors);
        return;
    }
    if (words.size() < 6) {
        script_fprintf(Stream::Err, "%s", kNthTriggerTexts.bad_syntax);
        return;
    }
    const double slope = text_eq_nocase(words[2], "postrig") ? 1.0 : -1.0;
    const double level = value_or_largest(words[3]);
    const double change = value_or_largest(words[4]);
    value_or_largest(words[5]); // read like the others, not used
    char target[64];
    std::snprintf(target, sizeof target, "%3.12g", level - slope * change);
    cursor_move_right(Words{words[0], words[1], target});
}

// ---------------------------------------------------------------------------
// The commands: the cursor work above and the graph document's side.

namespace {

// The first word read as a C "%d" conversion; -1 when there is none or it
// does not start with a number.
int leading_decimal(const Words& words)
{
    if (words.empty())
        return -1;
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(words[0].c_str(), &end, 10);
    if (end == words[0].c_str() || errno == ERANGE || n < -2147483647L || n > 2147483647L)
        return -1;
    return static_cast<int>(n);
}

// Shows the slot that the command's first word names on the graph plot.
void apply_named_cursor(const Words& words)
{
    const int n = leading_decimal(words);
    const ScriptPlot* p = plot_cur();
    if (abort_flag() || n < 0 || !p || n >= static_cast<int>(p->cursors.size()) ||
        p->cursors[static_cast<std::size_t>(n)] == CURSOR_UNSET)
        return;
    graph().apply_cursor(n);
}

bool graph_has_cursors()
{
    if (graph().cursor_count() > 0)
        return true;
    script_fprintf(Stream::Err, "Error: No active cursors.\n");
    return false;
}

} // namespace

void com_homecursors(const Words& words)
{
    if (!words.empty() && words[0] == "view") {
        graph().home_cursors_view();
        return;
    }
    cursor_home();
    const ScriptPlot* p = plot_cur();
    for (int n = 0; n < 2; ++n)
        if (p && n < static_cast<int>(p->cursors.size()) && p->cursors[static_cast<std::size_t>(n)] != CURSOR_UNSET)
            graph().apply_cursor(n);
}

void com_setcursor(const Words& words)
{
    if (!graph_has_cursors())
        return;
    cursor_set(words);
    apply_named_cursor(words);
}

void com_movecursorright(const Words& words)
{
    if (!graph_has_cursors())
        return;
    cursor_move_right(words);
    apply_named_cursor(words);
}

void com_movecursorleft(const Words& words)
{
    if (!graph_has_cursors())
        return;
    cursor_move_left(words);
    apply_named_cursor(words);
}

void com_settrigger(const Words& words)
{
    cursor_trigger(words);
    apply_named_cursor(words);
}

void com_setnthtrigger(const Words& words)
{
    cursor_trigger_nth(words);
    apply_named_cursor(words);
}

void com_settriggera(const Words& words)
{
    cursor_trigger_check(words);
}

void com_setnthtriggera(const Words& words)
{
    cursor_trigger_nth_a(words);
}

void com_printcursors(const Words&)
{
    cursor_print();
}

int EndCursorsGraphHooks::cursor_count()
{
    const ScriptPlot* plot = plot_cur();
    return plot && plot->default_scale ? 2 : 0;
}

void EndCursorsGraphHooks::plot_made_current(ScriptPlot& plot)
{
    const ScriptVector* scale = plot.default_scale;
    if (plot.cursors.size() < 2 && scale && scale->has_data() && scale->length > 0)
        plot_cursors_at_ends(plot, *scale);
}

} // namespace script
