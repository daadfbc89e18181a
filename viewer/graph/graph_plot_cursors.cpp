// The plot's numbered cursors and the zoom to a dragged rectangle.
#include "viewer/graph/graph_plot.h"

#include "common/eng_number.h"
#include "platform/device_context.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace graph {

namespace {

constexpr platform::ColorRef kCursorColour = 0x0000FF;

// The entry of an interpreter cursor array that holds no cursor.
const double kNoCursor = std::bit_cast<double>(std::uint64_t{0x0010000000000000});

// Turns an axis value into a plain one: on a logarithmic axis a raw 2 stands for 100, on a linear
// axis it stays 2.
double from_raw(double value, bool log)
{
    return log ? std::pow(10.0, value) : value;
}

// Pens, brush and text colour of the cursors, restored when it goes.
class CursorPens {
public:
    explicit CursorPens(platform::DeviceContext& dc) : dc_(dc), saved_(dc.saveDC()) { dc_.setTextColor(kCursorColour); }
    ~CursorPens() { dc_.restoreDC(saved_); }
    // A copy would restore the same saved state a second time when it is destroyed.
    CursorPens(const CursorPens&) = delete;
    CursorPens& operator=(const CursorPens&) = delete;
    void Solid() { dc_.selectPen(platform::Pen::create(platform::PS_SOLID, 0, kCursorColour)); }
    void Dashed() { dc_.selectPen(platform::Pen::create(platform::PS_DASH, 0, kCursorColour)); }

private:
    platform::DeviceContext& dc_;
    int saved_;
};

void line(platform::DeviceContext& dc, int x0, int y0, int x1, int y1)
{
    dc.moveTo(x0, y0);
    dc.lineTo(x1, y1);
}

} // namespace

// ---------------------------------------------------------------------------
// The table

int CGraphPlot::CursorBoxSize() const
{
    constexpr int kUnknownCharacterHeight = 11;
    const int known = document_ ? document_->CharacterHeight() : 0;
    const int h = known > 0 ? known : kUnknownCharacterHeight;
    // The box is a tenth larger than the character height: with the fallback of 11, 12.1 is
    // rounded to 12. Drawing, hit testing and invalidation all take their sizes from here, so they
    // stay in step.
    return static_cast<int>(RoundToInt(1.1 * h));
}

// The table holds x in axis units, decades on a logarithmic axis. DBL_MAX means no position,
// whether the entry is absent or merely unset, and must be tested before the value is used.
double CGraphPlot::GetCursorX(int number, bool raw) const
{
    const auto found = cursors_.find(number);
    if (found == cursors_.end() || found->second.x == DBL_MAX)
        return DBL_MAX;
    const double x = found->second.x;
    return !raw && current_ && current_->IsLog(0) ? std::pow(10.0, x) : x;
}

bool CGraphPlot::IsCursorSet(int number) const
{
    // An entry counts as set even while its x is DBL_MAX, so a true answer does not promise a
    // position from GetCursorX.
    return cursors_.count(number) != 0;
}

CGraphTrace* CGraphPlot::GetCursorTrace(int number) const
{
    const auto found = cursors_.find(number);
    if (found == cursors_.end())
        return nullptr;
    // A null followed trace means the current one, so such a cursor moves along when the current
    // trace changes.
    return found->second.followed ? found->second.followed : current_;
}

// Looks up the followed trace's y at the cursor's raw x and returns it as a plain value, or
// DBL_MAX when there is no trace, no position or no y within the data.
double CGraphPlot::GetCursorY(int number) const
{
    const CGraphTrace* trace = GetCursorTrace(number);
    const double x = GetCursorX(number, true);
    if (!trace || x == DBL_MAX)
        return DBL_MAX;
    const double y = trace->ValueAt(x, false);
    if (y == DBL_MAX)
        return DBL_MAX;
    const double lo = trace->GetDataMin(1, true), hi = trace->GetDataMax(1, true);
    // The slack absorbs interpolation rounding at the ends of the data. With raw data from -2 to 5
    // it is 5e-5, so 5.00004 is still accepted and 5.0001 is not.
    const double tolerance = 1e-5 * std::max(std::fabs(lo), std::fabs(hi));
    if (y < lo - tolerance || y > hi + tolerance)
        return DBL_MAX;
    return from_raw(y, trace->IsLog(1));
}

double CGraphPlot::GetXMin() const
{
    return current_ ? from_raw(current_->AxisMinimum(0), current_->IsLog(0)) : 0;
}

double CGraphPlot::GetXMax() const
{
    return current_ ? from_raw(current_->AxisMaximum(0), current_->IsLog(0)) : 0;
}

// Stores the position in two places with different units: the plot's table takes axis units, the
// interpreter's array plain values. Nothing is invalidated here, so a caller that wants the cursor
// redrawn does that around the call.
void CGraphPlot::SetCursor(int number, double value, bool raw)
{
    if (number < 0)
        return;
    const bool log = current_ && current_->IsLog(0);
    // Starting from the existing record keeps the followed trace and the shown flag. The entry is
    // read only if present, so none is created before the document has been told.
    PlotCursor record = cursors_.count(number) ? cursors_[number] : PlotCursor{};
    // On a logarithmic axis a plain 100 is stored as 2, while a raw 2 is stored as it is.
    record.x = raw || !log ? value : std::log10(value);
    const auto slot = static_cast<std::size_t>(number);
    // Slots skipped by the growth are marked as holding no cursor: setting cursor 3 in an array of
    // one entry leaves slots 1 and 2 with kNoCursor.
    if (script_plot_ && slot >= script_plot_->cursors.size())
        script_plot_->cursors.resize(slot + 1, kNoCursor);
    // The document is called twice, here while the table still has the old state and again once
    // the new position is in place.
    if (document_)
        document_->CursorChanging(this, number);
    cursors_[number] = record;
    // The array gets the plain value in either case: a raw 2 on a logarithmic axis is written as
    // 100, a plain 100 unchanged.
    if (script_plot_)
        script_plot_->cursors[slot] = raw && log ? std::pow(10.0, value) : value;
    if (document_)
        document_->CursorChanging(this, number);
}

bool CGraphPlot::SetCursorX(int number, double value)
{
    if (!current_ || number < 0)
        return false;
    // The axis may run backwards, so its ends are put in order before the test. Both ends are
    // plain values, like the argument.
    const double a = GetXMin(), b = GetXMax();
    if (value < std::min(a, b) || value > std::max(a, b))
        return false;
    // Invalidated before and after the move, since each call covers only the place the cursor has
    // at that moment. For a cursor not yet set the first call does nothing.
    InvalidateCursor(number);
    SetCursor(number, value, false);
    InvalidateCursor(number);
    return true;
}

bool CGraphPlot::SetCursorTrace(int number, CGraphTrace* trace)
{
    const auto found = cursors_.find(number);
    if (found == cursors_.end())
        return false;
    // The trace is only pointed to, not owned. ClearCursorTraces drops these pointers for all
    // cursors at once.
    found->second.followed = trace;
    return true;
}

void CGraphPlot::ClearCursorTraces()
{
    for (auto& entry : cursors_)
        entry.second.followed = nullptr;
}

// Converts the table when the x axis changes type, so it must run exactly once per change. The
// interpreter's array holds plain values and needs no conversion.
void CGraphPlot::ConvertCursorsLog(bool to_log)
{
    for (auto& entry : cursors_) {
        double& x = entry.second.x;
        if (x != DBL_MAX)
            x = to_log ? std::log10(x) : std::pow(10.0, x);
    }
}

void CGraphPlot::CopyCursorsToScriptPlot()
{
    if (!script_plot_)
        return;
    // One flag serves all cursors because they are stored in the units of the current trace's x
    // axis.
    const bool log = current_ && current_->IsLog(0);
    for (const auto& [number, cursor] : cursors_) {
        if (number < 0 || cursor.x == DBL_MAX)
            continue;
        const auto slot = static_cast<std::size_t>(number);
        if (slot >= script_plot_->cursors.size())
            script_plot_->cursors.resize(slot + 1, kNoCursor);
        script_plot_->cursors[slot] = from_raw(cursor.x, log);
    }
}

// Rebuilds the cursors from the positions stored with the trace, filling in the data's ends where
// there are fewer than two, and hands the x range to the interpreter's plot.
void CGraphPlot::InitCursorsFromTrace(CGraphTrace* trace)
{
    if (!trace)
        return;
    const bool log = trace->IsLog(0);
    const double lo = trace->GetDataMin(0, true), hi = trace->GetDataMax(0, true);
    const int n = trace->GetLength(0);
    if (script_plot_) {
        script_plot_->x_low = trace->GetDataMin(0, false);
        script_plot_->x_high = trace->GetDataMax(0, false);
        if (n > 0) {
            script_plot_->x_start = trace->GetValue(0, 0, false);
            script_plot_->x_stop = trace->GetValue(0, n - 1, false);
            // The step is a thousandth of the way from the first to the last value: 0 to 5 gives
            // 0.005. It is negative for data that runs downwards.
            script_plot_->x_step = (script_plot_->x_stop - script_plot_->x_start) / 1000;
        }
    }
    const std::vector<double>& stored = trace->CursorPositions();
    const int k = std::max<int>(2, static_cast<int>(stored.size()));
    // Counting down makes the first pass grow the interpreter's array to its full size, so it is
    // resized at most once.
    for (int number = k - 1; number >= 0; --number) {
        const auto slot = static_cast<std::size_t>(number);
        // With a single stored position of 3, cursor 0 goes to 3 and cursor 1 to the upper end of
        // the data.
        const double x = slot < stored.size() ? stored[slot] : (number == 0 ? lo : hi);
        if (script_plot_ && slot >= script_plot_->cursors.size())
            script_plot_->cursors.resize(slot + 1, kNoCursor);
        // The whole record is replaced, so a cursor that followed another trace goes back to the
        // current one.
        cursors_[number] = PlotCursor{x, nullptr, false};
        if (script_plot_)
            script_plot_->cursors[slot] = from_raw(x, log);
    }
}

// ---------------------------------------------------------------------------
// Invalidation

void CGraphPlot::InvalidateCursor(int number)
{
    const double x = GetCursorX(number, true);
    if (x == DBL_MAX || !document_)
        return;
    const int s = CursorBoxSize();
    const int px = ValueToPixel(0, x, current_, false);
    // The area reaches a full box size to each side because the marker's horizontal line does, and
    // one box size above the plot for the number box. At column 100 with size 12 it spans 88 to
    // 112.
    document_->InvalidateViewRect(platform::Rect32{px - s, bottom - height - s, px + s, bottom});
}

void CGraphPlot::RefreshCursor(int number)
{
    const auto found = cursors_.find(number);
    if (found == cursors_.end() || !document_)
        return;
    // The shown flag is what DrawCursors last recorded, so only a cursor whose visibility has
    // changed since is redrawn.
    if (document_->ShowsCursor(number) != found->second.shown)
        InvalidateCursor(number);
}

// ---------------------------------------------------------------------------
// Stepping and level search

bool CGraphPlot::StepCursor(int number, bool right)
{
    const double x = GetCursorX(number, true);
    if (!current_ || x == DBL_MAX)
        return false;
    const bool by_pixel = document_ && document_->ShiftKeyDown();
    // With Shift held the cursor moves by a pixel, otherwise to the next data point. DBL_MAX means
    // there is nowhere further to go, and the cursor stays.
    const double next = by_pixel ? current_->NextPixelX(x, right) : current_->NextPointX(x, right);
    if (next == DBL_MAX)
        return false;
    InvalidateCursor(number);
    SetCursor(number, next, true);
    InvalidateCursor(number);
    return true;
}

// Searches the cursor's trace from the present position towards limit, which may lie on either
// side. Positions are plain values throughout, so the result is stored with raw off.
bool CGraphPlot::MoveCursorToLevel(int number, double level, double limit)
{
    const double x = GetCursorX(number, false);
    CGraphTrace* trace = GetCursorTrace(number);
    if (!current_ || !trace || x == DBL_MAX)
        return false;
    const double a = std::min(x, limit), b = std::max(x, limit);
    const double lo = current_->MinYInRange(a, b), hi = current_->MaxYInRange(a, b);
    double target = level;
    if (lo <= hi) {
        // A level at the very edge of the data would be missed by rounding.
        const double t = (hi - lo) * 0.00001;
        // With y values from 0 to 10 the margin is 0.0001, so a level of 10.00005 is searched for
        // as 10.
        if (std::fabs(level - hi) <= t)
            target = hi;
        else if (std::fabs(level - lo) <= t)
            target = lo;
    }
    const double found = trace->MoveCursorToPoint(x, limit, target);
    if (found == DBL_MAX)
        return false;
    InvalidateCursor(number);
    SetCursor(number, found, false);
    InvalidateCursor(number);
    return true;
}

// ---------------------------------------------------------------------------
// Drawing and hit testing

void CGraphPlot::DrawCursors(platform::DeviceContext& dc)
{
    if (!current_)
        return;
    const int s = CursorBoxSize(), top = bottom - height;
    const double lo = std::min(current_->AxisMinimum(0), current_->AxisMaximum(0));
    const double hi = std::max(current_->AxisMinimum(0), current_->AxisMaximum(0));
    CursorPens pens(dc);
    for (auto& [number, cursor] : cursors_) {
        if (number < 0 || cursor.x == DBL_MAX || cursor.x < lo || cursor.x > hi)
            continue;
        // The answer is kept in the record for RefreshCursor to compare with later. Without a
        // document every cursor is shown.
        cursor.shown = !document_ || document_->ShowsCursor(number);
        if (!cursor.shown)
            continue;
        const int px = ValueToPixel(0, cursor.x, current_, false);
        pens.Dashed();
        line(dc, px, bottom, px, top);
        pens.Solid();
        dc.selectBrush(platform::Brush::solid(0xFFFFFF));
        // The number box stands on the plot's top edge, outside the plot area, so it must be drawn
        // before any clipping to that area.
        dc.rectangle(px - s / 2, top - s, px + s / 2, top);
        platform::Rect32 box{px - s / 2, top - s, px + s / 2, top};
        dc.drawText(std::to_string(number), box, platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
        const CGraphTrace* trace = cursor.followed ? cursor.followed : current_;
        const double y = trace->ValueAt(cursor.x, false);
        // Where the trace has no y the cursor keeps its line and number box and only lacks the
        // marker.
        if (y == DBL_MAX)
            continue;
        const int py = ValueToPixel(1, y, trace, false);
        if (py < top || py > bottom)
            continue;
        // The clip keeps the marker's arms inside the plot and is undone at once, or the number
        // box of the next cursor would be cut off.
        const int saved = dc.saveDC();
        dc.intersectClipRect(left, top, left + width, bottom);
        dc.selectBrush(platform::Brush::hollow());
        dc.rectangle(px - s / 2, py - s / 2, px + s / 2, py + s / 2);
        line(dc, px - s, py, px + s, py);
        dc.restoreDC(saved);
    }
}

// Returns the number of the cursor whose number box or marker contains the point, or -1. When
// on_marker is given it is true only for a hit on the marker.
int CGraphPlot::HitTestCursor(int x, int y, bool* on_marker) const
{
    if (on_marker)
        *on_marker = false;
    if (!current_)
        return -1;
    const int s = CursorBoxSize(), top = bottom - height;
    // DrawCursors goes through the numbers upwards, so the highest lies on top; going backwards
    // finds that one first.
    for (auto it = cursors_.rbegin(); it != cursors_.rend(); ++it) {
        const auto& [number, cursor] = *it;
        if (cursor.x == DBL_MAX || (document_ && !document_->ShowsCursor(number)))
            continue;
        const int px = ValueToPixel(0, cursor.x, current_, false);
        // The bounds are exclusive: for a box of 12 at column 100, columns 95 to 105 count as
        // hits.
        if (!(px - s / 2 < x && x < px + s / 2))
            continue;
        if (top - s < y && y < top)
            return number;
        const CGraphTrace* trace = cursor.followed ? cursor.followed : current_;
        const double value = trace->ValueAt(cursor.x, false);
        if (value == DBL_MAX)
            continue;
        const int py = ValueToPixel(1, value, trace, false);
        if (py - s / 2 < y && y < py + s / 2) {
            if (on_marker)
                *on_marker = true;
            return number;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Drags

namespace {

// The drag line at a pixel column and the short mark at the trace's y
// there; drawn twice it erases itself in an exclusive-or mode.
void drag_line(const CGraphPlot& plot, platform::DeviceContext& dc, const CGraphTrace* trace, int pixel)
{
    const int s = plot.CursorBoxSize();
    line(dc, pixel, plot.bottom - 1, pixel, plot.bottom - plot.height);
    // The column is turned back into an x value first, so the mark follows the trace as the line
    // moves.
    const double y = trace->ValueAt(plot.PixelToValue(0, pixel, nullptr), false);
    if (y == DBL_MAX)
        return;
    const int py = plot.ValueToPixel(1, y, trace, false);
    line(dc, pixel - s, py, pixel + s, py);
}

// A released value a hair beyond the trace's x data is taken as its end.
double snap_to_data(const CGraphTrace& trace, double x)
{
    const double lo = trace.GetDataMin(0, true), hi = trace.GetDataMax(0, true);
    // For data from 0 to 10 the tolerance is 1e-8, so 10.000000005 becomes 10 while 10.001 is left
    // alone.
    const double tolerance = (hi - lo) * 1e-9;
    if (x < lo && lo - x < tolerance)
        return lo;
    if (x > hi && x - hi < tolerance)
        return hi;
    return x;
}

// Selects the clip and pen of a drag; restores them when it goes.
class DragPen {
public:
    DragPen(platform::DeviceContext& dc, const CGraphPlot& plot) : dc_(dc), saved_(dc.saveDC())
    {
        // Limits the drag lines to the plot area. No drawing mode is set, so erasing by drawing
        // again depends on the mode the device context arrives with.
        dc_.intersectClipRect(plot.left, plot.bottom - plot.height, plot.left + plot.width, plot.bottom);
        dc_.selectPen(platform::Pen::create(platform::PS_SOLID, 0, kCursorColour));
    }
    ~DragPen() { dc_.restoreDC(saved_); }
    DragPen(const DragPen&) = delete;
    DragPen& operator=(const DragPen&) = delete;

private:
    platform::DeviceContext& dc_;
    int saved_;
};

} // namespace

// One function serves the whole horizontal drag: a call with out_x is a move and reports the
// values under the pointer, a call without it ends the drag and stores the position.
// dragged_cursor_x carries the last column between calls, with -1 for no drag.
bool CGraphPlot::DrawCursor(platform::DeviceContext& dc, const platform::Point32& point, int number, double* out_x,
                            double* out_y)
{
    const CGraphTrace* trace = GetCursorTrace(number);
    // A trace is found only for a number in the table, so the cursors_[number] lookups below
    // cannot create an entry.
    if (!current_ || !trace)
        return false;
    const int x = std::clamp<int>(point.x, left, left + width);
    DragPen pen(dc, *this);
    // Erases the line at the previous column by drawing it again. If the column is unchanged the
    // line must stay, so nothing is done.
    if (dragged_cursor_x != -1 && dragged_cursor_x != x)
        drag_line(*this, dc, trace, dragged_cursor_x);
    if (out_x) {
        if (dragged_cursor_x == -1)
            dragged_cursor_x = ValueToPixel(0, cursors_[number].x, current_, false);
        // Only a new column is drawn, because a second drawing in the same place would erase the
        // line.
        if (dragged_cursor_x != x) {
            dragged_cursor_x = x;
            drag_line(*this, dc, trace, x);
        }
        const double raw = PixelToValue(0, x, nullptr);
        const double y = trace->ValueAt(raw, false);
        *out_x = from_raw(raw, current_->IsLog(0));
        // The y is reported in the trace's own units, and DBL_MAX is passed on as it is rather
        // than used as an exponent.
        if (out_y)
            *out_y = y == DBL_MAX ? DBL_MAX : from_raw(y, trace->IsLog(1));
        return true;
    }
    bool stored = false;
    if (dragged_cursor_x != -1) {
        const double value = snap_to_data(*trace, PixelToValue(0, dragged_cursor_x, nullptr));
        // If the pointer was released at another column, the line has already been erased above.
        // Erasing it here only for the same column keeps it to one erasure.
        if (dragged_cursor_x == x)
            drag_line(*this, dc, trace, x);
        if (value != cursors_[number].x) {
            InvalidateCursor(number);
            SetCursor(number, value, true);
            InvalidateCursor(number);
            stored = true;
        }
    }
    dragged_cursor_x = -1;
    return stored;
}

// The vertical counterpart of DrawCursor: it drags the marker up or down and, on release, lets the
// cursor follow the trace found there. A call with either output is a move, one with neither ends
// the drag. The cursor's x does not change.
bool CGraphPlot::DrawCursorAlt(platform::DeviceContext& dc, const platform::Point32& point, int number, double* out_x,
                               double* out_y)
{
    const CGraphTrace* trace = GetCursorTrace(number);
    if (!current_ || !trace)
        return false;
    const int s = CursorBoxSize(), top = bottom - height;
    const int y = std::clamp<int>(point.y, top, bottom);
    // The entry exists, since GetCursorTrace found a trace for this number. The reference is used
    // to the end of the function, so no entry may be erased meanwhile.
    PlotCursor& cursor = cursors_[number];
    const int px = ValueToPixel(0, cursor.x, current_, false);
    DragPen pen(dc, *this);
    // In this drag dragged_cursor_x holds a pixel row, not a column, and the erased line is the
    // short horizontal mark.
    if (dragged_cursor_x != -1 && dragged_cursor_x != y)
        line(dc, px - s, dragged_cursor_x, px + s, dragged_cursor_x);
    if (out_x || out_y) {
        if (dragged_cursor_x == -1) {
            const double value = trace->ValueAt(cursor.x, false);
            // Where the trace has no value at the cursor, the drag starts from the pointer's row
            // instead.
            dragged_cursor_x = value == DBL_MAX ? y : ValueToPixel(1, value, trace, false);
        }
        if (dragged_cursor_x != y) {
            dragged_cursor_x = y;
            line(dc, px - s, y, px + s, y);
        }
        if (out_y)
            *out_y = from_raw(PixelToValue(1, y, trace), trace->IsLog(1));
        if (out_x)
            *out_x = cursor.x;
        return true;
    }
    bool stored = false;
    if (dragged_cursor_x != -1) {
        // The current trace comes first in this order, so it wins where traces overlap. The search
        // ends at the first trace hit.
        for (CGraphTrace* t : HitTestOrder()) {
            if (!t->HitTest(px, dragged_cursor_x))
                continue;
            // The current trace is recorded as null, so the cursor later follows whichever trace
            // is current. Another trace is accepted only if its y units text matches that of the
            // current one.
            if (t == current_)
                cursor.followed = nullptr;
            else if (t->GetUnitsText(1, false) == current_->GetUnitsText(1, false))
                cursor.followed = t;
            stored = true;
            break;
        }
        InvalidateCursor(number);
    }
    dragged_cursor_x = -1;
    return stored;
}

// ---------------------------------------------------------------------------
// Zoom

namespace {

ZoomLimits limits_of(const CGraphTrace& t)
{
    return {t.AxisMinimum(0), t.AxisMaximum(0), t.AxisMinimum(1), t.AxisMaximum(1)};
}

// The rectangle's limits on the trace's axes, rounded to nice values.
ZoomLimits zoomed_limits(const CGraphTrace& t, const platform::Rect32& r)
{
    // Pixel rows grow downwards, so the rectangle's bottom gives the lower y limit and its top the
    // upper one.
    ZoomLimits l{t.PixelToValue(0, r.left), t.PixelToValue(0, r.right), t.PixelToValue(1, r.bottom),
                 t.PixelToValue(1, r.top)};
    ComputeNiceLimits(l.x0, l.x1, t.IsLog(0), true, 1);
    ComputeNiceLimits(l.y0, l.y1, t.IsLog(1), true, 1);
    return l;
}

} // namespace

void CGraphPlot::ZoomToRect(const platform::Rect32& rect, bool selected_only)
{
    // The part of the drag outside the plot area is cut off, so it cannot push the limits beyond
    // the present axes.
    const platform::Rect32 r{std::max(rect.left, left), std::max(rect.top, bottom - height),
                             std::min(rect.right, left + width), std::min(rect.bottom, bottom)};
    // An empty intersection (a plot without size included) leaves the limits alone.
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    ApplyZoom([&r](const CGraphTrace& t) { return zoomed_limits(t, r); }, selected_only);
}

bool CGraphPlot::ZoomAbout(const platform::Point32& point, double factor, bool selected_only)
{
    // Written as a negation so that NaN is refused along with zero and negative factors.
    if (!(factor > 0) || !std::isfinite(factor))
        return false;
    // The axes map pixels to values linearly (in decades on a logarithmic
    // axis): each range shrinks or grows about the value at the point.
    // A range that would vanish against its values, or overflow, stays.
    const auto about = [factor](double at, double low, double high) {
        // A factor of 0.5 about 4 turns the range 0 to 10 into 2 to 7, and the value 4 keeps its
        // relative place.
        const double next_low = at - (at - low) * factor, next_high = at + (high - at) * factor;
        const double magnitude = std::max(std::abs(next_low), std::abs(next_high));
        // For limits around 1000 the new width must exceed 1e-9. Otherwise both old limits are
        // kept, and the other axis can still zoom.
        if (!std::isfinite(next_low) || !std::isfinite(next_high) || next_high - next_low <= magnitude * 1e-12)
            return std::pair{low, high};
        return std::pair{next_low, next_high};
    };
    return ApplyZoom(
        [&](const CGraphTrace& t) {
            // Each axis is treated on its own, in raw values, so on a logarithmic axis the factor
            // scales the number of decades.
            const auto [x0, x1] = about(t.PixelToValue(0, point.x), t.AxisMinimum(0), t.AxisMaximum(0));
            const auto [y0, y1] = about(t.PixelToValue(1, point.y), t.AxisMinimum(1), t.AxisMaximum(1));
            return ZoomLimits{x0, x1, y0, y1};
        },
        selected_only);
}

// Gives every trace the limits its y scale's trace is given, with an undo
// record each; the y limits only to the current trace when selected_only.
bool CGraphPlot::ApplyZoom(const std::function<ZoomLimits(const CGraphTrace&)>& limits_for, bool selected_only)
{
    if (document_)
        document_->ClearUndoCount();
    bool changed = false;
    // The loop walks a copy of the entries, so it does not depend on the map staying unchanged
    // while limits are set.
    const std::vector<ScaleMap::Entry> entries = y_map_.Entries();
    for (const auto& entry : entries) {
        const CGraphTrace* scale_trace = entry.second;
        // Computed once per scale before any trace changes, because it depends on this trace's
        // present limits. Computing it again after they change would apply a zoom about a point
        // twice.
        const ZoomLimits next = limits_for(*scale_trace);
        // Taken before the traces of the scale (this one among them) change.
        const std::string scale_key = scale_trace->GetScaleKey(1);
        for (CGraphTrace* u : traces_) {
            if (u->GetScaleKey(1) != scale_key)
                continue;
            const ZoomLimits now = limits_of(*u);
            if (now == next)
                continue;
            // The copy must be taken before SetLimits, or undo would bring back the new limits.
            u->TakeUndoCopy(0);
            if (now.x0 != next.x0 || now.x1 != next.x1)
                u->SetLimits(0, next.x0, next.x1);
            // The x limits go to each trace of the scale. With selected_only the y limits go only
            // to a trace that is both current and selected.
            if ((now.y0 != next.y0 || now.y1 != next.y1) && (!selected_only || (u->Selected() && u == current_)))
                u->SetLimits(1, next.y0, next.y1);
            if (document_)
                document_->TakeTraceUndo(u, u->ReleaseUndoCopy());
            changed = true;
        }
    }
    // Done once, after all scales, and skipped when no trace differed from its new limits.
    if (changed)
        RebuildTraceMaps();
    return changed;
}

} // namespace graph
