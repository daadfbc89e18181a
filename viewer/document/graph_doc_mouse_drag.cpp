// The drags the document's mouse handlers run between a press and its
// release: labels and their anchors, traces (moved, y-scaled, ID tag moved),
// pans and cursors, and the zoom cursor's gestures. Outlines are drawn with
// exclusive-or pens on the feedback context the view hands in, so that
// drawing one twice erases it; what the view is to do with the mouse and the
// pointer goes back to it in the handler's response.
#include "viewer/document/graph_doc.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <vector>

namespace graphdoc {

namespace {

// A dashed pen mixed by NOT-XOR over the drawing, with a hollow brush, for
// the time a drag outline is drawn.
class FeedbackPen {
public:
    // Each select call returns what was set before, and the members keep it for the destructor.
    // The pen therefore has to live exactly as long as the outline drawing.
    explicit FeedbackPen(platform::DeviceContext& dc)
        : dc_(dc), rop_(dc.setROP2(platform::R2_NOTXORPEN)),
          pen_(dc.selectPen(platform::Pen::create(platform::PS_DASH, 0, 0))),
          brush_(dc.selectBrush(platform::Brush::hollow()))
    {
    }
    ~FeedbackPen()
    {
        dc_.selectBrush(brush_);
        dc_.selectPen(pen_);
        dc_.setROP2(rop_);
    }
    // A copy would put the old pen, brush and mode back a second time.
    FeedbackPen(const FeedbackPen&) = delete;
    FeedbackPen& operator=(const FeedbackPen&) = delete;

private:
    platform::DeviceContext& dc_;
    int rop_;
    platform::Pen pen_;
    platform::Brush brush_;
};

// The right and bottom edges are allowed: in a rectangle from 0 to 500, x = 520 becomes 500.
// std::clamp needs its low bound not above its high one, so std::max turns an inverted side into
// the single value left or top.
platform::Point32 clamped_to(const platform::Rect32& r, platform::Point32 p)
{
    p.x = std::clamp(p.x, r.left, std::max(r.left, r.right));
    p.y = std::clamp(p.y, r.top, std::max(r.top, r.bottom));
    return p;
}

bool in_vertical_span(const graph::CGraphPlot& plot, int y)
{
    return plot.bottom - plot.height <= y && y <= plot.bottom;
}

// The pixel of a trace's ID tag as last drawn (or as placed).
platform::Point32 tag_pixel(const graph::CGraphTrace& trace)
{
    // DBL_MAX marks a coordinate with no drawn position; x and y fall back to the placed tag
    // separately.
    const double x = trace.drawn_tag_x != DBL_MAX ? trace.drawn_tag_x : trace.TagX();
    const double y = trace.drawn_tag_y != DBL_MAX ? trace.drawn_tag_y : trace.TagY();
    platform::Point32 p;
    trace.ValueToPoint(x, y, p.x, p.y);
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Moving

// A label deleted while it was being dragged (by a command or a script)
// drops out of the drag.
void CTrovaDoc::ForgetGoneLabel()
{
    // Only addresses are compared, so a label that has already been freed is not read.
    if (mouse_.picked_label && std::find(labels_.begin(), labels_.end(), mouse_.picked_label) == labels_.end())
        mouse_.picked_label = nullptr;
}

// One mode runs per move, tested in a fixed order: label, curve press, cursor, trace tag, pan.
// With no mode set, the move is only reported to the shell.
MouseResponse CTrovaDoc::OnMouseMove(unsigned, const platform::Point32& point, const MouseInput& input)
{
    MouseResponse response;
    Shell().MouseMovedOverGraph(*this);
    ForgetGoneLabel();
    if (mouse_.picked_label) {
        Capture(response);
        if (mouse_.anchor_index < 0)
            MoveLabel(input, point, false);
        else
            MoveLabelAnchor(input, point, false);
        return response;
    }
    // A press on a curve turns into a drag at the first move off the pressed pixel, and the shell
    // takes it from there. Clearing curve_press makes it start only once per press.
    if (mouse_.curve_press) {
        if (point != mouse_.anchor) {
            Shell().BeginTraceDrag(*this);
            SetStatus(program_.resting_status_text);
            mouse_.curve_press = false;
            mouse_.anchor = {-1, -1};
        }
        return response;
    }
    if (mouse_.picked_cursor >= 0) {
        DragCursor(point, input, response);
        return response;
    }
    if (mouse_.trace_drag) {
        if (!mouse_.captured) {
            Capture(response);
            response.pointer_shape =
                program_.input_modifiers.alt ? PointerShape::SizeWestEast : PointerShape::SizeNorthSouth;
        }
        // Alt is read again at each move, while the pointer shape was settled when the mouse was
        // captured.
        if (program_.input_modifiers.alt)
            DragTagOutline(point, input);
        else
            DragTraces(point);
        return response;
    }
    if (mouse_.pan)
        DragPan(point, response);
    return response;
}

// Moves the traces themselves, not an outline, so the release has only to commit the undo. A step
// that is not applied leaves the anchor alone, and its distance counts in the next one.
void CTrovaDoc::DragTraces(const platform::Point32& point)
{
    graph::CGraphPlot* plot = current_plot_;
    graph::CGraphTrace* current = plot ? plot->GetCurrentTrace() : nullptr;
    if (!current || !in_vertical_span(*plot, point.y))
        return;
    const int dy = point.y - mouse_.anchor.y;
    bool applied = false;
    // Shift scales y instead of moving, but not on a logarithmic axis, where the drag does
    // nothing.
    if (program_.input_modifiers.shift)
        applied = !current->IsLog(1) && plot->DragYScale(dy);
    else
        applied = plot->OffsetTraces(0, dy, true);
    if (!applied)
        return;
    Shell().UpdateViews(*this);
    // The next step is measured from the tag, not from the mouse. If the mouse is at y = 120 and
    // the tag landed at 118, a move to 121 gives dy = 3, which brings the tag back to the pointer.
    mouse_.anchor = tag_pixel(*current);
}

// Only an outline follows the mouse along the current trace; the tag itself moves in
// ReleaseTagOutline.
void CTrovaDoc::DragTagOutline(const platform::Point32& point, const MouseInput& input)
{
    graph::CGraphTrace* trace = current_plot_ ? current_plot_->GetCurrentTrace() : nullptr;
    std::unique_ptr<platform::DeviceContext> dc = trace ? input.make_feedback_dc() : nullptr;
    if (!dc)
        return;
    // At least one pixel, so that the ellipse does not vanish with a zero margin.
    const int d = std::max(1, GetLegendMarginX());
    const int low = trace->ValueToPixel(0, trace->GetDataMin(0, true)) - d / 2;
    const int high = trace->ValueToPixel(0, trace->GetDataMax(0, true)) + d / 2;
    // The data's minimum may lie at the larger pixel, so the two limits are put in order before
    // clamping.
    const int x = std::clamp(point.x, std::min(low, high), std::max(low, high));
    const double value = trace->ValueAt(trace->PixelToValue(0, x), false);
    platform::Rect32& ellipse = mouse_.tag_ellipse;
    // Where the trace has no value at this x, y stays at the middle of the last outline, or at the
    // mouse when none has been drawn.
    int y = value != DBL_MAX ? trace->ValueToPixel(1, value) : point.y;
    if (value == DBL_MAX && ellipse.left != -1)
        y = (ellipse.top + ellipse.bottom) / 2;
    FeedbackPen pen(*dc);
    // Drawing the last outline again erases it, so this must come before ellipse is overwritten. A
    // left of -1 means there is none yet.
    if (ellipse.left != -1)
        dc->ellipse(ellipse.left, ellipse.top, ellipse.right, ellipse.bottom);
    // Adding d to the left edge keeps odd sizes whole: d = 9 at x = 100 spans 96 to 105, where x +
    // d / 2 would end at 104.
    ellipse = {x - d / 2, y - d / 2, x - d / 2 + d, y - d / 2 + d};
    dc->ellipse(ellipse.left, ellipse.top, ellipse.right, ellipse.bottom);
}

void CTrovaDoc::DragPan(const platform::Point32& point, MouseResponse& response)
{
    int dx = point.x - mouse_.anchor.x;
    int dy = point.y - mouse_.anchor.y;
    // The first real movement fixes the direction until the release. dx = 5 with dy = 3 pans
    // sideways; equal distances pan up and down.
    if (!mouse_.pan_direction_set) {
        if (dx == 0 && dy == 0)
            return;
        Capture(response);
        mouse_.pan_direction_set = true;
        mouse_.pan_horizontal = std::abs(dy) < std::abs(dx);
        response.pointer_shape = mouse_.pan_horizontal ? PointerShape::PanHorizontal : PointerShape::PanVertical;
    }
    if (mouse_.pan_horizontal)
        dy = 0;
    else
        dx = 0;
    // The anchor follows only when the offset was applied, so refused movement adds up until a
    // later step is taken.
    if (current_plot_ && current_plot_->OffsetTraces(dx, dy, program_.input_modifiers.ctrl)) {
        mouse_.anchor = point;
        Shell().UpdateViews(*this);
    }
}

// Draws with whatever pen is selected, so the caller must hold a FeedbackPen; a second call with
// the same x erases the lines. The current plot is left out because its own DrawCursor is called
// for it.
void CTrovaDoc::DrawLinkedCursorLines(platform::DeviceContext& dc, int x)
{
    if (!link_x_axes_)
        return;
    for (graph::CGraphPlot* plot : plots_) {
        if (plot == current_plot_ || plot->GetTraceCount(false) == 0)
            continue;
        dc.moveTo(x, plot->bottom - plot->height);
        dc.lineTo(x, plot->bottom);
    }
}

void CTrovaDoc::DragCursor(const platform::Point32& point, const MouseInput& input, MouseResponse& response)
{
    graph::CGraphPlot* plot = current_plot_;
    if (!plot || point == mouse_.anchor)
        return;
    // Marker or line is decided once, at the first move of the drag: 4 pixels across and 1 down
    // drags the line, equal distances keep the marker.
    if (!mouse_.captured) {
        Capture(response);
        const int dx = point.x - mouse_.anchor.x, dy = point.y - mouse_.anchor.y;
        // A marker dragged mostly sideways moves the line.
        if (mouse_.cursor_marker && std::abs(dy) < std::abs(dx))
            mouse_.cursor_marker = false;
        response.pointer_shape = mouse_.cursor_marker ? PointerShape::SizeNorthSouth : PointerShape::SizeWestEast;
    }
    std::unique_ptr<platform::DeviceContext> dc = input.make_feedback_dc();
    if (!dc)
        return;
    double x = DBL_MAX, y = DBL_MAX;
    bool moved = false;
    if (mouse_.cursor_marker) {
        moved = plot->DrawCursorAlt(*dc, point, mouse_.picked_cursor, &x, &y);
    } else {
        // Read before DrawCursor, which is given the new position: the lines on the other plots
        // have to be erased at the old x.
        const int before = plot->dragged_cursor_x;
        {
            // The inner block ends this pen before DrawCursor runs, so DrawCursor gets the context
            // with its former pen and mode.
            FeedbackPen pen(*dc);
            if (before != -1)
                DrawLinkedCursorLines(*dc, before);
        }
        moved = plot->DrawCursor(*dc, point, mouse_.picked_cursor, &x, &y);
        FeedbackPen pen(*dc);
        DrawLinkedCursorLines(*dc, plot->dragged_cursor_x);
    }
    if (moved) {
        // Remembered so that ReleaseCursor refreshes the cursor bar even when the release itself
        // stores nothing.
        mouse_.cursor_moved = true;
        Shell().CursorBarDrag(*this, mouse_.picked_cursor, x, y);
    }
}

// ---------------------------------------------------------------------------
// Labels

bool CTrovaDoc::MoveLabel(const MouseInput& input, platform::Point32 point, bool final)
{
    // Keeps the offset within the view: with a right edge of 500 and an anchor at 450, a mouse at
    // 520 moves the labels by 50.
    point = clamped_to(input.client_rect, point);
    const platform::Point32 offset{point.x - mouse_.anchor.x, point.y - mouse_.anchor.y};
    std::unique_ptr<platform::DeviceContext> dc = input.make_feedback_dc();
    if (!final) {
        undo_sequence_ = 0;
        if (!dc)
            return true;
        FeedbackPen pen(*dc);
        // During the drag TrackMove gets no view; the final move below passes label_view.
        for (graph::CBaseLabel* label : labels_)
            if (label->selected)
                label->TrackMove(*dc, offset, nullptr);
        return true;
    }
    // A click without movement leaves no undo record and does not mark the document modified.
    if (offset.x == 0 && offset.y == 0)
        return true;
    for (graph::CBaseLabel* label : labels_) {
        if (!label->selected)
            continue;
        // Recorded before TrackMove, so that the record holds the old position.
        if (!RecordLabelChange(label)) {
            Shell().MessageBox("Unable to move label.", ViewerShell::Icon::Error);
            return false;
        }
        // Invalidated here for the old place and again after the move for the new one.
        label->Invalidate(input.label_view);
        if (dc) {
            FeedbackPen pen(*dc);
            label->TrackMove(*dc, offset, input.label_view);
        }
        label->Invalidate(input.label_view);
    }
    SetModifiedFlag();
    return true;
}

// Works on the picked label alone, whatever else is selected. False is returned only when the undo
// record fails.
bool CTrovaDoc::MoveLabelAnchor(const MouseInput& input, platform::Point32 point, bool final)
{
    point = clamped_to(input.client_rect, point);
    const platform::Point32 offset{point.x - mouse_.anchor.x, point.y - mouse_.anchor.y};
    graph::CBaseLabel* label = mouse_.picked_label;
    std::unique_ptr<platform::DeviceContext> dc = input.make_feedback_dc();
    if (!label || !dc)
        return true;
    if (!final) {
        undo_sequence_ = 0;
        FeedbackPen pen(*dc);
        label->DragAnchor(*dc, mouse_.anchor_index, offset, false);
        return true;
    }
    if (offset.x == 0 && offset.y == 0)
        return true;
    // The final DragAnchor changes the label, so its old state has to be copied first; whether the
    // move is accepted is known only afterwards.
    std::unique_ptr<graph::CBaseLabel> before(label->Duplicate());
    bool accepted = false;
    {
        FeedbackPen pen(*dc);
        accepted = label->DragAnchor(*dc, mouse_.anchor_index, offset, true);
    }
    if (!accepted)
        return true;
    undo_sequence_ = 0;
    bool recorded = false;
    if (before) {
        // The record keeps the state before the move: swap it in and out.
        label->SwapValues(*before);
        recorded = RecordLabelChange(label);
        // The second swap gives the label its moved state again and leaves the old one in the
        // copy.
        label->SwapValues(*before);
    }
    // A failed Duplicate also ends here, since nothing could be recorded without the copy.
    if (!recorded) {
        Shell().MessageBox("Unable to move label.", ViewerShell::Icon::Error);
        return false;
    }
    SetModifiedFlag();
    label->Invalidate(input.label_view);
    InvalidateViewRect(input.client_rect);
    return true;
}

// ---------------------------------------------------------------------------
// Releasing

MouseResponse CTrovaDoc::OnLButtonUp(unsigned, const platform::Point32& point, const MouseInput& input)
{
    MouseResponse response;
    // The label may have been deleted since the last move, so this must come before picked_label
    // is used.
    ForgetGoneLabel();
    // A plain click never captured the mouse, so there is nothing to release and the pointer shape
    // is left alone.
    if (mouse_.captured) {
        response.release = true;
        mouse_.captured = false;
        response.pointer_shape = PointerShape::Arrow;
    }
    // Follows the modes of OnMouseMove. A curve press that never moved needs no branch, as the
    // press has already made its selection.
    if (mouse_.picked_label) {
        if (mouse_.anchor_index < 0)
            MoveLabel(input, point, true);
        else
            MoveLabelAnchor(input, point, true);
    } else if (mouse_.trace_drag) {
        if (program_.input_modifiers.alt)
            ReleaseTagOutline(input);
        else
            ReleaseTraceDrag();
    } else if (mouse_.picked_cursor >= 0) {
        ReleaseCursor(point, input);
    } else if (mouse_.pan) {
        ReleasePan();
    }
    // Runs after every kind of release, even a failed one, so that no mode is left over for the
    // next move.
    EndPress(input);
    return response;
}

// The tag goes where the last outline stood; without an outline nothing moves.
void CTrovaDoc::ReleaseTagOutline(const MouseInput& input)
{
    platform::Rect32& ellipse = mouse_.tag_ellipse;
    graph::CGraphTrace* trace = current_plot_ ? current_plot_->GetCurrentTrace() : nullptr;
    if (ellipse.left != -1 && trace) {
        if (std::unique_ptr<platform::DeviceContext> dc = input.make_feedback_dc()) {
            FeedbackPen pen(*dc);
            dc->ellipse(ellipse.left, ellipse.top, ellipse.right, ellipse.bottom);
        }
        double x = 0, y = 0;
        // The tag's point is the left edge at half height: an ellipse from 96, 46 to 105, 55 gives
        // the pixel 96, 50.
        trace->PointToValue(ellipse.left, (ellipse.top + ellipse.bottom) / 2, x, y);
        if (x != trace->TagX() || y != trace->TagY()) {
            trace->SetTagPosition(x, y);
            Shell().UpdateViews(*this);
        }
    }
    // Reset in any case, or the next drag would try to erase an outline that is no longer there.
    ellipse = {-1, 0, 0, 0};
}

// DragTraces has already moved the traces, so only the undo step is left. A press on a tag without
// a drag comes here too, and the views are redrawn only if something was committed.
void CTrovaDoc::ReleaseTraceDrag()
{
    if (!program_.updating)
        ClearUndoCount();
    if (current_plot_ && current_plot_->CommitTraceUndo())
        Shell().UpdateViews(*this);
}

// Passes no x and y to the draw calls, because UpdateCursorBar refreshes the bar once the drag is
// over.
void CTrovaDoc::ReleaseCursor(const platform::Point32& point, const MouseInput& input)
{
    graph::CGraphPlot* plot = current_plot_;
    std::unique_ptr<platform::DeviceContext> dc = plot ? input.make_feedback_dc() : nullptr;
    bool stored = false;
    if (dc) {
        if (mouse_.cursor_marker) {
            stored = plot->DrawCursorAlt(*dc, point, mouse_.picked_cursor, nullptr, nullptr);
        } else {
            // Erases the linked lines of the last move. They are not drawn again here; the
            // UpdateViews at the end repaints the plots.
            if (plot->dragged_cursor_x != -1) {
                FeedbackPen pen(*dc);
                DrawLinkedCursorLines(*dc, plot->dragged_cursor_x);
            }
            stored = plot->DrawCursor(*dc, point, mouse_.picked_cursor, nullptr, nullptr);
        }
    }
    if (stored || mouse_.cursor_moved) {
        UpdateCursorBar();
        // The digital viewer is told about cursor 1 only.
        if (digital_viewer_open_ && mouse_.picked_cursor == 1)
            Shell().DigitalCursorMoved(*this);
    }
    Shell().UpdateViews(*this);
}

void CTrovaDoc::ReleasePan()
{
    if (!program_.updating)
        ClearUndoCount();
    // A press without an applied pan commits nothing and ends before the linking and the redraw.
    if (!current_plot_ || !current_plot_->CommitTraceUndo())
        return;
    // A vertical pan passes dx = 0 throughout, so the other plots' x axes need no update.
    if (link_x_axes_ && mouse_.pan_horizontal)
        SyncLinkedXAxes(current_plot_, RecordsUndo());
    Shell().UpdateViews(*this);
}

// The resting hint returns; while the zoom cursor is on it is the zoom hint.
void CTrovaDoc::EndPress(const MouseInput& input)
{
    SetStatus(input.zoom_cursor_on ? kHintZoom : program_.resting_status_text);
    // All modes are cleared, whichever one ran: a flag left set would make the next move drag with
    // no button down. insertion_index is not touched and outlives the press.
    mouse_.trace_drag = false;
    mouse_.curve_press = false;
    mouse_.pan = false;
    mouse_.pan_direction_set = false;
    mouse_.pan_horizontal = false;
    mouse_.picked_label = nullptr;
    mouse_.picked_cursor = -1;
    mouse_.cursor_marker = false;
    mouse_.cursor_moved = false;
    mouse_.anchor_index = -1;
    // Copied before the reset below. Once a curve drag has begun the anchor is already {-1, -1},
    // and that is what is kept.
    mouse_.previous_anchor = mouse_.anchor;
    mouse_.anchor = {-1, -1};
}

// ---------------------------------------------------------------------------
// The zoom cursor's gestures

void CTrovaDoc::ZoomToBand(const platform::Rect32& band, bool selected_only)
{
    // Touching edges count as meeting: a plot from x = 10 to 110 meets a band that starts at 110.
    // The band's left and top must not exceed its right and bottom.
    const auto meets = [&band](const graph::CGraphPlot& plot) {
        return band.left <= plot.left + plot.width && plot.left <= band.right && band.top <= plot.bottom &&
               plot.bottom - plot.height <= band.bottom;
    };
    graph::CGraphPlot* plot = current_plot_;
    // The current plot has first claim on the band; otherwise the first other plot that meets it
    // is zoomed and becomes current.
    if (!plot || !meets(*plot)) {
        plot = nullptr;
        for (graph::CGraphPlot* other : plots_)
            if (other != current_plot_ && meets(*other)) {
                plot = other;
                current_plot_ = other;
                break;
            }
    }
    if (!plot)
        return;
    plot->ZoomToRect(band, selected_only);
    // Comes after ZoomToRect, so that the linked plots follow the new x range.
    if (link_x_axes_)
        SyncLinkedXAxes(plot, RecordsUndo());
}

// True only when the autoscale moved some axis limit; no plot, or one already at its autoscale
// limits, gives false at once.
bool CTrovaDoc::ZoomClick(bool selected_only)
{
    graph::CGraphPlot* plot = current_plot_;
    if (!plot || plot->IsAtAutoscaleLimits(selected_only))
        return false;
    // The click reports a change only when some limit moved.
    const auto limits = [plot] {
        // Four numbers per trace, minimum and maximum of both axes, so two traces give eight. The
        // vectors are compared exactly, element by element.
        std::vector<double> all;
        for (const graph::CGraphTrace* t : plot->Traces())
            for (int axis = 0; axis < 2; ++axis) {
                all.push_back(t->AxisMinimum(axis));
                all.push_back(t->AxisMaximum(axis));
            }
        return all;
    };
    const std::vector<double> before = limits();
    // Any mode other than 1 and 2 scales unlinked.
    switch (Preferences().Values().rescale_mode) {
    case 1: plot->AutoscaleLink(selected_only, true, true); break;
    case 2: plot->AutoscaleTile(selected_only, true, true); break;
    default: plot->AutoscaleUnlink(selected_only, true, true); break;
    }
    if (limits() == before)
        return false;
    if (link_x_axes_)
        SyncLinkedXAxes(plot, RecordsUndo());
    return true;
}

} // namespace graphdoc
