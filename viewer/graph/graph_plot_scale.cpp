// Axis scaling of a plot area: conversions between raw values and pixels,
// round axis limits, and the link, unlink and tile forms of autoscale.
#include "script/script.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_smith.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace graph {

namespace {

// The traces' limits on an axis as (minimum, maximum).
struct Range {
    double lo = 0;
    double hi = 0;
};

Range limits_of(const CGraphTrace& t, int axis)
{
    return {t.AxisMinimum(axis), t.AxisMaximum(axis)};
}

// value = d * 10^e with 1 <= d < 10, d rounded to the nearest whole number
// (ten counts as one of the next power).
struct Mantissa {
    long n = 1;
    double power = 1;
};

// Needs a positive, finite value because of the log10; both callers check that first. 0.03 gives n
// = 3 and power 0.01.
Mantissa split_step(double value)
{
    const double l = std::log10(value);
    double e = std::floor(l);
    long n = std::lround(std::pow(10.0, l - e));
    // 97 has the mantissa 9.7, which rounds to 10 and is carried over as 1 times 100.
    if (n >= 10) {
        n = 1;
        e += 1;
    }
    return {n, std::pow(10.0, e)};
}

// Works on exponents: -2.3 and 1.2 become the whole decades -3 and 2. The 1e-7 lets a limit that
// misses a decade by a rounding error snap to it instead of gaining another decade.
void nice_log_limits(double& lo, double& hi)
{
    lo = std::floor(lo + 1e-7);
    hi = std::ceil(hi - 1e-7);
    if (hi <= lo)
        hi = lo + 1;
}

// Tenths of the power of ten, so 25 means 2.5 times it. The order must ascend, because
// ComputeNiceLimits takes the first step that fits.
constexpr double kStepFactors[] = {10, 20, 25, 50, 100, 200, 250, 500};
// Twice the double epsilon: keeps a limit that lies on a step from dropping
// one step through rounding.
constexpr double kFloorNudge = 4.440892098500626e-16;

} // namespace

// Replaces data limits by limits that span ten round steps. For 0 to 7 with one tile the wanted
// step is 0.7, the step taken is 1 and the limits are 0 and 10, which centring turns into -1 and
// 9. A log axis ignores centre and tiles.
void ComputeNiceLimits(double& minimum, double& maximum, bool log, bool centre, int tiles)
{
    if (log) {
        nice_log_limits(minimum, maximum);
        return;
    }
    const double tol = std::fabs(maximum - minimum) / 100000;
    // Thrown before either limit is written. A zero span passes, since tol is then 0.
    if (tiles > 1 && tol > 0 && tol <= 1e-50)
        throw TileRangeExhausted();
    double g = std::max((maximum - minimum) * tiles / 10, 1e-16);
    const double power = std::pow(10.0, std::floor(std::log10(g)));
    double lo = minimum, hi = maximum, step = g;
    for (double k : kStepFactors) {
        const double l = power * k / 10;
        if (l + tol < g)
            continue;
        g = step = l;
        // Rounding the minimum down can push the maximum out of the ten steps; then the next step
        // is tried. For 3.9 to 13.5, step 1 ends at 13 and is too short, so step 2 gives 2 to 22.
        lo = std::floor(minimum / l + kFloorNudge) * l;
        hi = lo + 10 * l;
        if (tiles * maximum <= hi || maximum - hi < tol)
            break;
    }
    if (centre && tiles == 1) {
        // Half of the whole free steps above the data goes below it. Moving by whole steps keeps
        // both limits on multiples of the step.
        const long spare = static_cast<long>(std::trunc((hi - maximum) / step)) / 2;
        if (spare > 0) {
            lo -= static_cast<double>(spare) * step;
            hi -= static_cast<double>(spare) * step;
        }
    }
    minimum = lo;
    maximum = hi;
}

// Moves one rung along 1, 2, 5, 10: a step of 0.2 becomes 0.5 when coarser and 0.1 when finer.
// Steps that are not positive and finite come back unchanged.
double RoundToNiceStep(double step, bool coarser)
{
    if (!(step > 0) || !std::isfinite(step))
        return step;
    const Mantissa m = split_step(step);
    double d;
    if (coarser)
        d = m.n == 1 ? 2 : m.n <= 4 ? 5 : 10;
    else
        d = m.n == 1 ? 0.5 : m.n == 2 ? 1 : m.n <= 5 ? 2 : 5;
    return d * m.power;
}

// Unlike RoundToNiceStep, this keeps mantissas 1, 2 and 5 and sends the others to a neighbour: 70
// becomes 50 and 80 becomes 100.
double RoundToNearestNiceStep(double value)
{
    if (!(value > 0) || !std::isfinite(value))
        return value;
    const Mantissa m = split_step(value);
    double d = static_cast<double>(m.n);
    if (m.n == 3)
        d = 2;
    else if (m.n == 4 || m.n == 6 || m.n == 7)
        d = 5;
    else if (m.n >= 8)
        d = 10;
    return d * m.power;
}

// ---------------------------------------------------------------------------
// Conversions

int CGraphPlot::ValueToPixel(int axis, double value, const CGraphTrace* trace, bool via_master) const
{
    const CGraphTrace* t = trace ? trace : current_;
    if (!t)
        return 0;
    // The incoming value is a position on the x axis here and is swapped for the trace's value at
    // that x. Log axes hold exponents, so x is raised to a power of ten for the lookup and the
    // result goes back through log10.
    if (via_master) {
        const double x = t->IsLog(0) ? std::pow(10.0, value) : value;
        value = ValueAtMasterX(axis, t, x);
        if (t->IsLog(axis))
            value = std::log10(value);
    }
    const Range r = limits_of(*t, axis);
    // Equal limits put every value at the axis origin rather than dividing by zero.
    const double span = r.hi - r.lo;
    const auto offset = [&](int size) {
        return span != 0 ? static_cast<int>(std::trunc((value - r.lo) * size / span)) : 0;
    };
    if (axis == 0)
        return left + offset(width);
    // Pixel rows grow downwards. With limits 0 to 10, height 200 and bottom 300, the value 2.5 has
    // offset 50 and lands on row 250.
    return bottom - offset(height);
}

// Inverse of ValueToPixel, apart from its cut to whole pixels. On a log axis the result is an
// exponent, as the limits are.
double CGraphPlot::PixelToValue(int axis, int pixel, const CGraphTrace* trace) const
{
    const CGraphTrace* t = trace ? trace : current_;
    if (!t)
        return 0;
    const Range r = limits_of(*t, axis);
    // A plot without size maps every pixel to the lower limit.
    if (axis == 0)
        return width != 0 ? r.lo + (pixel - left) * (r.hi - r.lo) / width : r.lo;
    return height != 0 ? r.lo + (r.hi - r.lo) * (bottom - pixel) / height : r.lo;
}

// Finds x among the master plot's x samples and reads the trace's vector at the same index.
// DBL_MAX means there is nothing to read: no master, no vector or no common sample. x is a raw
// value, not an exponent.
double CGraphPlot::ValueAtMasterX(int axis, const CGraphTrace* trace, double x) const
{
    CGraphPlot* master = document_ ? document_->MasterPlot() : nullptr;
    const CGraphVector* m = master ? master->GetXVector(false) : nullptr;
    const CGraphVector* w = trace ? trace->GetVector(axis) : nullptr;
    if (!m || !w)
        return DBL_MAX;
    const int n = std::min(m->PointCount(), w->PointCount());
    if (n <= 0)
        return DBL_MAX;
    // A Smith-chart trace reads its imaginary parts on axis 1.
    const bool imaginary = axis == 1 && dynamic_cast<const CSmithTrace*>(trace);
    if (const std::optional<double> inside = InterpolateAtMasterX(*m, *w, imaginary, x))
        return *inside;
    // Outside the master's samples: the value at the nearer end.
    const bool before = x < m->GetValueAt(0) || (n > 1 && m->GetValueAt(0) > m->GetValueAt(n - 1));
    const int end = before ? 0 : n - 1;
    return imaginary ? w->GetImaginary(end) : w->GetValueAt(end);
}

// Interpolates in the first interval that contains x, ends included. Master samples 1 and 3 with
// values 10 and 20 give 12.5 at x = 1.5. With fewer than two common samples the result is empty,
// and ValueAtMasterX takes an end sample.
std::optional<double> InterpolateAtMasterX(const CGraphVector& m, const CGraphVector& w, bool imaginary, double x)
{
    // Only the samples both vectors hold are read.
    const int n = std::min(m.PointCount(), w.PointCount());
    const auto part = [&](int i) { return imaginary ? w.GetImaginary(i) : w.GetValueAt(i); };
    for (int i = 1; i < n; ++i) {
        const double a = m.GetValueAt(i - 1), b = m.GetValueAt(i);
        if (a <= x && x <= b) {
            const double f = b != a ? (x - a) / (b - a) : 0;
            return part(i - 1) + (part(i) - part(i - 1)) * f;
        }
    }
    return std::nullopt;
}

double CGraphPlot::GetDataMin(int axis, bool log) const
{
    double v = DBL_MAX;
    for (const CGraphTrace* t : traces_)
        v = std::min(v, t->GetDataMin(axis, log));
    return v;
}

double CGraphPlot::GetDataMax(int axis, bool log) const
{
    double v = -DBL_MAX;
    for (const CGraphTrace* t : traces_)
        v = std::max(v, t->GetDataMax(axis, log));
    return v;
}

// ---------------------------------------------------------------------------
// Setting limits

void CGraphPlot::SetTraceLimits(CGraphTrace* trace, int axis, double minimum, double maximum, bool undo)
{
    const bool keep = undo && document_;
    // The copy must be taken before the limits change, as it holds the old state; the document
    // receives it afterwards.
    if (keep)
        trace->TakeUndoCopy(0);
    trace->SetLimits(axis, minimum, maximum);
    if (keep)
        document_->TakeTraceUndo(trace, trace->ReleaseUndoCopy());
}

int CGraphPlot::SetLimits(int axis, double minimum, double maximum, bool undo, bool all_traces)
{
    if (axis == 0) {
        CGraphPlot* first = document_ && document_->IsXAxisLinked() ? document_->FirstPlot() : nullptr;
        const CGraphTrace* ft = first && first != this ? first->GetCurrentTrace() : nullptr;
        // Under linked x axes, limits that differ from those of the first plot's current trace
        // break the link before they are set.
        if (ft && (ft->AxisMinimum(0) != minimum || ft->AxisMaximum(0) != maximum))
            document_->UnlinkXAxes();
        all_traces = true;
    }
    std::vector<CGraphTrace*> targets;
    if (all_traces)
        targets.assign(traces_.begin(), traces_.end());
    else if (current_)
        targets.push_back(current_);
    int changed = 0;
    for (CGraphTrace* t : targets) {
        // The comparison is exact. Traces that already have these limits get no undo entry and are
        // not counted in the result.
        if (t->AxisMinimum(axis) == minimum && t->AxisMaximum(axis) == maximum)
            continue;
        SetTraceLimits(t, axis, minimum, maximum, undo);
        ++changed;
    }
    // Scale keys follow the limits: unchanged limits leave the map as it is.
    if (changed)
        RebuildTraceMap(axis);
    return changed;
}

// Shifts by major divisions of each trace's own axis: limits 0 to 10 with 5 divisions, moved by 2,
// become 4 to 14. A trace without divisions is skipped to avoid dividing by zero.
void CGraphPlot::ShiftSelectedTraces(int axis, int divisions, bool selected_only)
{
    for (CGraphTrace* t : TakenTraces(selected_only)) {
        const int count = t->GetMajorDivisions(axis);
        if (count == 0)
            continue;
        const Range r = limits_of(*t, axis);
        const double delta = divisions * (r.hi - r.lo) / count;
        SetTraceLimits(t, axis, r.lo + delta, r.hi + delta, true);
    }
}

// ---------------------------------------------------------------------------
// Dragging

namespace {

// A trace's drawn rectangle moved by (ox, oy), with degenerate ones widened
// so that a flat or thin curve still counts as inside.
platform::Rect32 moved_bounds(const CGraphTrace& t, int ox, int oy)
{
    platform::Rect32 r{t.drawn_bounds[0] + ox, t.drawn_bounds[1] + oy, t.drawn_bounds[2] + ox, t.drawn_bounds[3] + oy};
    if (r.width() <= 1 && r.height() >= 1) {
        --r.left;
        ++r.right;
    } else if (r.height() <= 1 && r.width() > 0) {
        ++r.bottom;
    } else if (r.width() > 3 && r.height() > 3) {
        // Larger rectangles shrink by a pixel on each side, so a curve that barely touches the
        // plot's edge does not count as inside.
        ++r.left;
        ++r.top;
        --r.right;
        --r.bottom;
    }
    return r;
}

bool rects_meet(const platform::Rect32& a, const platform::Rect32& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// One whole division against the drag: minus the step for a drag of 0 or less.
int division_offset(bool moves, int offset, double step)
{
    if (!moves)
        return 0;
    const int whole = static_cast<int>(step);
    return offset <= 0 ? -whole : whole;
}

} // namespace

// One trace moved wholly out of the plot area refuses the offset for all of them; a partial
// overlap is enough to pass.
bool CGraphPlot::OffsetStaysInPlot(int ox, int oy, bool selected_only) const
{
    const platform::Rect32 area{left, bottom - height, left + width, bottom};
    for (const CGraphTrace* t : TakenTraces(selected_only))
        if (!rects_meet(moved_bounds(*t, ox, oy), area))
            return false;
    return true;
}

// Moves by one major division per call, however long the drag, once the drag exceeds half a
// division. False means the limits are untouched.
bool CGraphPlot::OffsetTraces(int dx, int dy, bool selected_only)
{
    const bool move_x = std::abs(dx) > x_major_step / 2;
    const bool move_y = std::abs(dy) > y_major_step / 2;
    if ((!move_x && !move_y) || !current_)
        return false;
    const int ox = division_offset(move_x, dx, x_major_step);
    const int oy = division_offset(move_y, dy, y_major_step);
    if (!OffsetStaysInPlot(ox, oy, selected_only))
        return false;
    const int x_divisions = current_->GetMajorDivisions(0);
    const int y_divisions = current_->GetMajorDivisions(1);
    PrepareUndo(0, false);
    if (move_x && x_divisions != 0) {
        x_map_.Clear();
        for (CGraphTrace* t : traces_) {
            const Range r = limits_of(*t, 0);
            // Lower limits move a curve to the right, hence the minus for a positive ox: 0 to 10
            // with 5 divisions becomes -2 to 8. The y case is mirrored, because pixel rows grow
            // downwards.
            const double delta = (ox > 0 ? -1 : 1) * (r.hi - r.lo) / x_divisions;
            t->SetLimits(0, r.lo + delta, r.hi + delta);
            x_map_.Add(t->GetScaleKey(0), t);
        }
    }
    if (move_y && y_divisions != 0) {
        y_map_.Clear();
        for (CGraphTrace* t : TakenTraces(selected_only)) {
            const Range r = limits_of(*t, 1);
            const double delta = (oy < 0 ? -1 : 1) * (r.hi - r.lo) / y_divisions;
            t->SetLimits(1, r.lo + delta, r.hi + delta);
            y_map_.Add(t->GetScaleKey(1), t);
        }
    }
    return true;
}

namespace {

// The grid line kept in place when the y step changes: the first line at or
// above the data top, or the one below when the top lies nearer to it.
struct KeptLine {
    double value;
    int index;
};

KeptLine kept_grid_line(double lo, double step, double top)
{
    for (int n = 1; n <= 10; ++n) {
        const double g = lo + n * step;
        if (g < top)
            continue;
        const double below = lo + (n - 1) * step;
        return {top - below < g - top ? below : g, n};
    }
    return {lo + 10 * step, 10};
}

} // namespace

bool CGraphPlot::DragYScale(int delta)
{
    if (!current_ || current_->IsLog(1))
        return false;
    const std::string key = current_->GetScaleKey(1);
    std::vector<CGraphTrace*> members;
    double dmin = DBL_MAX, dmax = -DBL_MAX;
    for (CGraphTrace* t : TakenTraces(true)) {
        if (t->GetScaleKey(1) != key) {
            // Selected traces on another y scale lose their selection, so that the drag acts on
            // the current trace's scale alone.
            t->SetSelected(false);
            continue;
        }
        members.push_back(t);
        dmin = std::min(dmin, t->GetDataMin(1, true));
        dmax = std::max(dmax, t->GetDataMax(1, true));
    }
    const Range r = limits_of(*current_, 1);
    const int divisions = current_->GetMajorDivisions(1);
    if (members.empty() || divisions == 0 || r.hi == r.lo)
        return false;
    const double s = (r.hi - r.lo) / divisions;
    const double s2 = RoundToNiceStep(s, delta < 0);
    // The change in pixel height of the data under the new step; the drag must pass half of it.
    // With 40 pixels per division, a data span of 4 and a step going from 1 to 2, e is -80 and
    // delta must be below -40.
    const int e = static_cast<int>(std::trunc(y_major_step * (dmax - dmin) * (1 / s2 - 1 / s)));
    const int h = e / 2;
    if (delta < 0 ? !(delta < h) : !(delta > h))
        return false;
    const KeptLine line = kept_grid_line(r.lo, s, dmax);
    // Puts the kept line back on its division: value 5 at index 5 with a new step of 2 gives a
    // lower limit of -5, and 10 divisions end at 15.
    const double lo = line.value - line.index * s2;
    const double hi = lo + divisions * s2;
    y_map_.Clear();
    for (CGraphTrace* t : members) {
        t->TakeUndoCopy(0);
        t->SetLimits(1, lo, hi);
        y_map_.Add(t->GetScaleKey(1), t);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Autoscale

std::vector<CGraphTrace*> CGraphPlot::TakenTraces(bool selected_only) const
{
    std::vector<CGraphTrace*> out;
    for (CGraphTrace* t : traces_)
        if (!selected_only || t->Selected())
            out.push_back(t);
    return out;
}

// Gives the taken traces of one scale common limits from their joint data range. The key names the
// scale as it was before the change.
void CGraphPlot::AutoscaleScale(int axis, const std::string& key, bool selected_only, bool match_by_key_test)
{
    std::vector<CGraphTrace*> members;
    for (CGraphTrace* t : TakenTraces(selected_only))
        if ((match_by_key_test && t->MatchesScaleKey(axis, key)) || script::text_eq_nocase(t->GetScaleKey(axis), key))
            members.push_back(t);
    if (members.empty())
        return;
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (const CGraphTrace* t : members) {
        lo = std::min(lo, t->GetDataMin(axis, true));
        hi = std::max(hi, t->GetDataMax(axis, true));
    }
    if (axis == 1) {
        lo = std::nextafter(lo, DBL_MIN);
        hi = std::nextafter(hi, DBL_MAX);
    }
    ComputeNiceLimits(lo, hi, members.back()->IsLog(axis), axis == 1, 1);
    const bool undo = document_ && document_->RecordsUndo();
    for (CGraphTrace* t : members)
        SetTraceLimits(t, axis, lo, hi, undo);
    ScaleMap& map = MapOf(axis);
    // New limits change the scale key, so the entry under the old key goes before the last member
    // is entered under the new one.
    std::erase_if(map.Entries(), [&](const ScaleMap::Entry& e) { return e.first == key; });
    map.Set(members.back()->GetScaleKey(axis), members.back());
}

// Shared end of the link, unlink and tile forms. The x limits come first, then both maps, then the
// refresh, so the views are refreshed with the final limits.
void CGraphPlot::FinishAutoscale(bool x_too)
{
    if (x_too && current_) {
        AutoscaleScale(0, current_->GetScaleKey(0), false, false);
        if (document_ && document_->IsXAxisLinked() && document_->PlotCount() > 1)
            document_->SyncLinkedXAxes(this);
    }
    RebuildTraceMap(0);
    RebuildTraceMap(1);
    if (document_)
        document_->RefreshViewsAndScaling();
}

void CGraphPlot::AutoscaleLink(bool selected_only, bool clear_undo_count, bool x_too)
{
    // The distinct keys are gathered before any scaling, because AutoscaleScale changes the limits
    // and with them the keys.
    std::vector<std::string> keys;
    for (const CGraphTrace* t : TakenTraces(selected_only)) {
        std::string key = t->GetScaleKey(1);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(std::move(key));
    }
    if (keys.empty())
        return;
    if (clear_undo_count && document_)
        document_->ClearUndoCount();
    for (const std::string& key : keys)
        AutoscaleScale(1, key, selected_only, true);
    FinishAutoscale(x_too);
}

void CGraphPlot::AutoscaleUnlink(bool selected_only, bool clear_undo_count, bool x_too)
{
    if (clear_undo_count && document_)
        document_->ClearUndoCount();
    y_map_.Clear();
    for (CGraphTrace* t : traces_) {
        if (!selected_only || t->Selected()) {
            double lo = t->GetDataMin(1, true), hi = t->GetDataMax(1, true);
            // The small margin stays within the tolerance of ComputeNiceLimits: data from 0 to 10
            // still gets the limits 0 and 10.
            hi += (hi - lo) / 100000;
            ComputeNiceLimits(lo, hi, t->IsLog(1), true, 1);
            SetTraceLimits(t, 1, lo, hi, true);
        }
        // The map was cleared above, so traces that keep their limits are entered again as well.
        y_map_.Set(t->GetScaleKey(1), t);
    }
    FinishAutoscale(x_too);
}

// Every axis spans the total number of decades, and each trace starts where the one before ended.
// With 2 and 3 decades of 5, data on 0 to 2 gets limits 0 to 5, and data on -1 to 2 gets -3 to 2.
void CGraphPlot::TileLog(const std::vector<CGraphTrace*>& order, int decades)
{
    int used = 0;
    for (CGraphTrace* t : order) {
        double lo = t->GetDataMin(1, true), hi = t->GetDataMax(1, true);
        nice_log_limits(lo, hi);
        const int d = static_cast<int>(std::trunc(hi - lo));
        SetTraceLimits(t, 1, lo - used, hi + (decades - used - d), true);
        used += d;
    }
}

// Stacks the traces from the bottom up. used is the fraction of the height that the previous
// trace's data top reached, and the rest is divided evenly among the remaining traces.
void CGraphPlot::TileLinear(const std::vector<CGraphTrace*>& order, int n)
{
    double used = 0;
    int remaining = n;
    for (CGraphTrace* t : order) {
        const double dmin = t->GetDataMin(1, true), dmax = t->GetDataMax(1, true);
        double lo = dmin, hi = dmax;
        ComputeNiceLimits(lo, hi, false, n == 1, n);
        const double range = hi - lo;
        if (n > 1) {
            const double step = range / (5.0 * t->GetMajorDivisions(1));
            const double band = range * (1 - used) / std::max(remaining, 1);
            const double half_spare = (band - (dmax - dmin)) / 2;
            // Lowering the limits lifts the curve, a fifth of a major division at a time, until it
            // sits centred in its band. With range 20, used 0.5, one trace left and a data span of
            // 8, the band is 10 and the data must start 11 above lo. The loop also ends when the
            // data top nears hi.
            for (int shifts = 0; range != 0 && (dmin - lo - half_spare) / range < used; ++shifts) {
                if (dmax + step >= hi || shifts >= 1000)
                    break;
                lo -= step;
                hi -= step;
            }
        }
        SetTraceLimits(t, 1, lo, hi, true);
        if (range != 0)
            used = (dmax - lo) / range;
        --remaining;
    }
}

void CGraphPlot::AutoscaleTile(bool selected_only, bool clear_undo_count, bool x_too)
{
    if (clear_undo_count && document_)
        document_->ClearUndoCount();
    // Sorts the traces by wave number; of two with the same number the later one in the plot is
    // kept.
    std::map<int, CGraphTrace*> by_wave;
    for (CGraphTrace* t : traces_)
        by_wave[t->WaveNumber()] = t;
    const std::vector<CGraphTrace*> taken = TakenTraces(selected_only);
    const bool log = !traces_.empty() && traces_.back()->IsLog(1);
    // TileLog needs the total before it sets the first trace, since each axis spans all the
    // decades.
    int decades = 0;
    for (const CGraphTrace* t : taken) {
        if (!t->IsLog(1))
            continue;
        double lo = t->GetDataMin(1, true), hi = t->GetDataMax(1, true);
        nice_log_limits(lo, hi);
        decades += static_cast<int>(std::trunc(hi - lo));
    }
    y_map_.Clear();
    // Highest wave number first: it takes the bottom band.
    std::vector<CGraphTrace*> order;
    for (auto it = by_wave.rbegin(); it != by_wave.rend() && it->first >= 1; ++it)
        if (!selected_only || it->second->Selected())
            order.push_back(it->second);
    if (log)
        TileLog(order, decades);
    else
        TileLinear(order, static_cast<int>(taken.size()));
    FinishAutoscale(x_too);
}

} // namespace graph
