// Dragging the Scaling preview's view box: moving it by whole grid
// divisions, and its edges freely or in 1-2-5 steps and whole decades.
// Pixels run along each axis in its own direction here: on y the low edge
// is the bottom and upwards counts positive.
#include "viewer/dialogs/scaling_model.h"

#include "common/eng_number.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace viewerdlg {

namespace {

int round_int(double v)
{
    return static_cast<int>(RoundToInt(v));
}

// The low and high edges of a box along an axis, upwards positive.
int low_edge(const platform::Rect32& b, int a)
{
    // Pixel y grows downwards, so y edges are negated: a box with top 20 and bottom 80 has low
    // edge -80 and high edge -20, still 60 apart.
    return a == 0 ? b.left : -b.bottom;
}

int high_edge(const platform::Rect32& b, int a)
{
    return a == 0 ? b.right : -b.top;
}

int box_size(const platform::Rect32& b, int a)
{
    return a == 0 ? b.width() : b.height();
}

} // namespace

int ScalingModel::BeginDrag(int x, int y)
{
    const platform::Rect32& r = preview_.PreviewRect();
    if (!Current() || x < r.left || x > r.right || y < r.top || y > r.bottom)
        return 0;
    drag_kind_ = preview_.HitTest(x, y);
    drag_x_ = x;
    drag_y_ = y;
    // The box and both axes are saved here, and every later DragTo measures from them instead of
    // from the previous move, so rounding does not add up during a drag.
    drag_box_ = preview_.ViewBox();
    drag_axes_ = axes_;
    return drag_kind_;
}

void ScalingModel::DragTo(int x, int y)
{
    if (!drag_kind_ || !Current())
        return;
    const platform::Rect32& r = preview_.PreviewRect();
    x = std::clamp(x, r.left, r.right);
    y = std::clamp(y, r.top, r.bottom);
    const int dx = x - drag_x_, dy = drag_y_ - y;
    // Kind 1 moves the whole box; 2, 3, 4 and 5 are its left, top, right and bottom edges.
    switch (drag_kind_) {
    case 1:
        // Both axes follow every move, so that a box brought back to where
        // the drag started shows the limits it started with.
        MoveViewBox(1, dy);
        MoveViewBox(0, dx);
        break;
    case 2: DragLowEdge(0, dx); break;
    case 3: DragHighEdge(1, dy); break;
    case 4: DragHighEdge(0, dx); break;
    case 5: DragLowEdge(1, dy); break;
    default: break;
    }
}

// The box moves by whole grid divisions of its own size (pixel by pixel on
// a Smith chart, whose axes have no grid of their own).
void ScalingModel::MoveViewBox(int a, int delta)
{
    const int div = Divisions(a);
    platform::Rect32 box = preview_.ViewBox();
    const int size = box_size(box, a);
    const int grid = div > 0 ? size / div : 0;
    const int sign = delta < 0 ? -1 : 1;
    // Adding half a grid rounds to the nearest division: with a 100 pixel box and 10 divisions, a
    // 14 pixel drag gives one step of 10 and a 15 pixel drag two steps, 20.
    const int steps = grid ? (std::abs(delta) + grid / 2) / grid : 1000;
    const int shift = smith_ ? delta : grid ? steps * sign * grid : sign;
    if (a == 0) {
        box.left = drag_box_.left + shift;
        box.right = drag_box_.right + shift;
    } else {
        box.top = drag_box_.top - shift;
        box.bottom = drag_box_.bottom - shift;
    }
    if (box == preview_.ViewBox())
        return;
    preview_.SetViewBox(box);
    ViewBoxToLimits(a, !smith_);
}

// Edges follow only for traces on the current trace's scale; the others
// leave the selection.
bool ScalingModel::DeselectOtherScales(int a)
{
    const std::string key = Current()->GetScaleKey(a);
    bool any = false;
    for (graph::CGraphTrace* t : plot_->Traces())
        if (t->IsSelected() && !t->MatchesScaleKey(a, key)) {
            t->SetSelected(false);
            any = true;
        }
    // The reload and repaint run only when a trace really left the selection, not on each mouse
    // move.
    if (any) {
        UpdateFromPlot(false);
        if (document_)
            document_->RefreshViewsAndScaling();
    }
    return any;
}

void ScalingModel::DragLowEdge(int a, int delta)
{
    DragEdge(a, delta, true);
}

void ScalingModel::DragHighEdge(int a, int delta)
{
    DragEdge(a, delta, false);
}

// Without standard intervals a linear edge follows the pointer pixel by pixel. Otherwise it stays
// put until the pointer passes halfway to the next step, then jumps there.
void ScalingModel::DragEdge(int a, int delta, bool low)
{
    DeselectOtherScales(a);
    platform::Rect32 box = preview_.ViewBox();
    const bool log = IsLog(a);
    if (!standard_ && !log) {
        // The limits of 2 pixels stop a dragged edge from reaching or crossing the opposite one.
        if (a == 0 && low)
            box.left = std::min(drag_box_.left + delta, box.right - 2);
        else if (a == 0)
            box.right = std::max(box.left + 2, drag_box_.right + delta);
        else if (low)
            box.bottom = std::max(box.top + 2, drag_box_.bottom - delta);
        else
            box.top = std::min(drag_box_.top - delta, box.bottom - 2);
        preview_.SetViewBox(box);
        ViewBoxToLimits(a, false);
        return;
    }
    // How far the edge already is from its start: inward positive for the
    // low edge, outward for the high edge.
    const int moved = low ? low_edge(box, a) - low_edge(drag_box_, a) : high_edge(box, a) - high_edge(drag_box_, a);
    // True when the pointer lies outside the edge's present place, below a low edge or above a
    // high one, so the box is to grow.
    const bool up = low ? delta < moved : moved < delta;
    const int start = box_size(drag_box_, a), now = box_size(box, a);
    const int div = Divisions(a);
    int target = 0;
    if (!log) {
        const ScalingAxis& ax = axes_[a];
        const ScalingAxis& ax0 = drag_axes_[a];
        const double s = graph::RoundToNiceStep((ax.max - ax.min) / div, up);
        // Size in pixels the box would have at the new step, scaled from the start of the drag. A
        // 100 pixel box with step 1 becomes 200 pixels at step 2, so the high edge's target is
        // +100 and the low edge's -100.
        const int px = round_int(start * s / ((ax0.max - ax0.min) / div));
        target = low ? start - px : px - start;
        // Refuses a step that would shrink the box to one pixel or less.
        if (!up && (low ? target >= start - 1 : target <= 1 - start))
            return;
    } else {
        if (!up && div < 2)
            return;
        // One decade in pixels, 25 for a 100 pixel box over 4 decades; the target is the edge's
        // present shift plus or minus that.
        const int r = div > 0 ? round_int(static_cast<double>(now) / div) : 0;
        target = low ? (start - now) + (up ? -r : r) : (now - start) + (up ? r : -r);
    }
    // Halfway point between where the edge is and where it would go: from 0 to a target of 50 the
    // edge jumps once the pointer is past 25.
    const int m = (moved + target) / 2;
    const bool passed = low ? (up ? delta < m : m < delta) : (up ? m < delta : delta < m);
    if (!passed)
        return;
    if (a == 0 && low)
        box.left = drag_box_.left + target;
    else if (a == 0)
        box.right = drag_box_.right + target;
    else if (low)
        box.bottom = drag_box_.bottom - target;
    else
        box.top = drag_box_.top - target;
    if (a == 1 && box.height() <= 0)
        return;
    preview_.SetViewBox(box);
    ViewBoxToLimits(a, true);
}

// Compares both edges with those saved by BeginDrag. If just one differs, that limit alone is
// recomputed; otherwise the box moved as a whole and both limits shift.
void ScalingModel::ViewBoxToLimits(int a, bool snap)
{
    const platform::Rect32& box = preview_.ViewBox();
    const int low = low_edge(box, a), high = high_edge(box, a);
    const int low0 = low_edge(drag_box_, a), high0 = high_edge(drag_box_, a);
    if (high0 == low0)
        return;
    const bool high_moved = low == low0 && high != high0;
    const bool low_moved = low != low0 && high == high0;
    ScalingAxis& ax = axes_[a];
    const double min0 = drag_axes_[a].min, max0 = drag_axes_[a].max;
    if (IsLog(a)) {
        // Edge shifts are rounded to whole decades whatever snap says. With 1 to 1000 over 90
        // pixels, raising the high edge by 30 gives n_high 1 and a maximum of 10000.
        const double decades0 = std::log10(max0 / min0);
        const int n_high = round_int((high - high0) * decades0 / (high0 - low0));
        const int n_low = round_int((low - low0) * decades0 / (high0 - low0));
        if (high_moved) {
            ax.max = std::pow(10.0, n_high) * max0;
        } else if (low_moved) {
            ax.min = std::pow(10.0, n_low) * min0;
        } else {
            ax.min = std::pow(10.0, n_high) * min0;
            ax.max = std::pow(10.0, n_high) * max0;
        }
        ax.cycles = std::log10(ax.max / ax.min);
    } else if (!snap) {
        // Data units per pixel at the start of the drag. For 0 to 10 over 100 pixels it is 0.1, so
        // a box stretched upwards to 150 pixels has a maximum of 15.
        const double k = (max0 - min0) / (high0 - low0);
        if (high_moved) {
            ax.max = min0 + (high - low) * k;
        } else if (low_moved) {
            ax.min = max0 - (high - low) * k;
        } else {
            ax.min = min0 + (low - low0) * k;
            ax.max = max0 + (low - low0) * k;
        }
    } else {
        const graph::CGraphTrace& t = *Current();
        const double range = t.GetAxisMax(a, true) - t.GetAxisMin(a, true);
        const int axis_size = a == 0 ? preview_.AxisBox().width : preview_.AxisBox().height;
        const int div = Divisions(a);
        if (axis_size <= 0 || div <= 0)
            return;
        // Step per division for the box's present size: 100 pixels on a 200 pixel axis spanning 20
        // units, in 10 divisions, gives 1. Rounding to a nice step absorbs the whole-pixel error
        // of the edges.
        const double s = graph::RoundToNearestNiceStep((high - low) * (range / axis_size) / div);
        if (high_moved) {
            ax.max = ax.min + div * s;
            SnapToZero(ax.max, s);
        } else if (low_moved) {
            ax.min = ax.max - div * s;
            SnapToZero(ax.min, s);
        } else {
            // Whole divisions moved: 20 pixels on a 100 pixel box of 10 divisions is 2, and both
            // limits shift by 2 steps.
            const int n = round_int(static_cast<double>(high - high0) * div / (high0 - low0));
            ax.min = min0 + n * s;
            ax.max = max0 + n * s;
            SnapToZero(ax.min, s);
            SnapToZero(ax.max, s);
        }
    }
    FormatAxis(a);
}

} // namespace viewerdlg
