// The document's mouse handlers: what a press hits (labels, anchors, trace
// tags, cursors, curves, plot bodies, the ID legend), the selection it makes,
// the right button and the double click. The drags themselves are in
// graph_doc_mouse_drag.cpp.
#include "viewer/document/graph_doc.h"

namespace graphdoc {

namespace {

// Both edges count as inside, and y grows downward, so the top edge is bottom - height. With left
// 10, width 100, bottom 200 and height 150, x from 10 to 110 and y from 50 to 200 hit.
bool inside_plot(const graph::CGraphPlot& plot, const platform::Point32& p)
{
    return plot.left <= p.x && p.x <= plot.left + plot.width && plot.bottom - plot.height <= p.y && p.y <= plot.bottom;
}

// Half open, unlike inside_plot: the right and bottom edges lie outside, so a rectangle of zero
// width or height is never hit.
bool inside_rect(const platform::Rect32& r, const platform::Point32& p)
{
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// The middle itself does not count: with bottom 200 and height 150 the middle is 125, so y = 126
// is below it and y = 125 is not.
bool below_middle(const graph::CGraphPlot& plot, const platform::Point32& p)
{
    return p.y > plot.bottom - plot.height / 2;
}

// Null for a null trace and also for a trace whose plot is not a CGraphPlot, so callers must test
// the result.
graph::CGraphPlot* plot_of(const graph::CGraphTrace* trace)
{
    return trace ? dynamic_cast<graph::CGraphPlot*>(trace->Plot()) : nullptr;
}

} // namespace

// What the visit of the plots found under a press.
struct CTrovaDoc::PlotPress {
    // Null means that no plot took the press.
    graph::CGraphPlot* plot = nullptr;
    // May be null while plot is set, as after a press on a cursor or on the bare plot body.
    graph::CGraphTrace* trace = nullptr;
};

// The view is asked for the mouse once per press: mouse_.captured stays set over the following
// moves until OnLButtonUp clears it.
void CTrovaDoc::Capture(MouseResponse& response)
{
    if (mouse_.captured)
        return;
    response.capture = true;
    mouse_.captured = true;
}

// True means a label or an anchor took the press, and OnLButtonDown then looks no further.
bool CTrovaDoc::PressLabel(const platform::Point32& point, const MouseInput& input)
{
    if (graph::CBaseLabel* label = HitTestLabels(point)) {
        mouse_.picked_label = label;
        // A negative index makes OnMouseMove and OnLButtonUp drag whole labels; 0 or more drags
        // that anchor of the picked label.
        mouse_.anchor_index = -1;
        if (!program_.input_modifiers.shift) {
            // A selected label keeps the whole selection for the drag.
            if (label->selected)
                return true;
            SelectAllLabels(false, input.label_view);
        }
        // Without shift the label is known to be unselected here, so this selects it; with shift
        // it toggles, and the other labels keep their state.
        label->selected = !label->selected;
        label->Invalidate(input.label_view);
        return true;
    }
    // Shift makes no difference here: a press off the labels clears their selection, even when it
    // then hits an anchor.
    SelectAllLabels(false, input.label_view);
    graph::CBaseLabel* anchored = nullptr;
    if (HitTestLabelAnchors(point, anchored)) {
        mouse_.picked_label = anchored;
        mouse_.anchor_index = 0;
        return true;
    }
    return false;
}

// Visits the plots in order and stops at the first that takes the press, leaving the kind of drag
// in mouse_ for OnMouseMove. Within a plot a trace tag goes before a cursor, a cursor before a
// curve, and a curve before the body.
CTrovaDoc::PlotPress CTrovaDoc::PressPlots(const platform::Point32& point, const MouseInput& input)
{
    PlotPress found;
    int count = 0;
    for (graph::CGraphPlot* plot : plots_) {
        bool marker = false;
        // Only the current plot's cursors can be picked up; -1 stands for no hit.
        const int cursor = plot == current_plot_ ? plot->HitTestCursor(point.x, point.y, &marker) : -1;
        if (graph::CGraphTrace* tagged = plot->HitTestTraceTag(point)) {
            found = {plot, tagged};
            mouse_.trace_drag = true;
            SetStatus(kHintTraceDrag);
            return found;
        }
        if (cursor >= 0) {
            mouse_.picked_cursor = cursor;
            mouse_.cursor_marker = marker;
            found.plot = plot;
            return found;
        }
        if (inside_plot(*plot, point) || inside_rect(plot->name_rect, point)) {
            found.plot = plot;
            if ((found.trace = plot->HitTestTrace(point)) != nullptr) {
                mouse_.curve_press = true;
                SetStatus(kHintCurvePress);
            } else if (!input.zoom_cursor_on) {
                mouse_.pan = true;
                program_.resting_status_text = kHintPan;
                SetStatus(kHintPan);
            }
            return found;
        }
        // Counts the plots passed so far. A press between the first and second of three stacked
        // plots is below the middle of the first only, so insertion_index ends at 1.
        ++count;
        if (below_middle(*plot, point))
            mouse_.insertion_index = count;
    }
    return found;
}

// Returns whether the selection or the current trace changed, which tells OnLButtonDown to refresh
// the views.
bool CTrovaDoc::SelectPressedTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace)
{
    bool changed = false;
    // A press on the body reduces a selection of several traces to the current one; a selection of
    // one or none stays as it is.
    if (!trace) {
        if (plot->CountSelectedTraces() > 1) {
            plot->SelectAllTraces(false);
            if (graph::CGraphTrace* current = plot->GetCurrentTrace())
                current->SetSelected(true);
            changed = true;
        }
        return changed;
    }
    if (trace != plot->GetCurrentTrace())
        plot->ClearCursorTraces();
    if (program_.input_modifiers.shift) {
        if (!trace->IsSelected()) {
            trace->SetSelected(true);
            if (trace->IsVisible() && trace != plot->GetCurrentTrace())
                plot->SetCurrentTrace(trace);
            // Shift cannot deselect the last selected trace, so at least one is left to become
            // current below.
            changed = true;
        } else if (plot->CountSelectedTraces() > 1) {
            trace->SetSelected(false);
            if (trace == plot->GetCurrentTrace())
                plot->SetCurrentTrace(plot->GetFirstSelectedTrace());
            changed = true;
        }
        return changed;
    }
    // A hidden trace can be selected by the steps below, but it does not become current.
    if (trace->IsVisible() && trace != plot->GetCurrentTrace()) {
        plot->SetCurrentTrace(trace);
        changed = true;
    }
    // Pressing a trace that is already selected keeps the others selected too.
    if (!trace->IsSelected()) {
        plot->SelectAllTraces(false);
        trace->SetSelected(true);
        changed = true;
    }
    return changed;
}

// Labels are tried first, then the plots, then the ID legend. The press only selects and sets the
// drag mode; OnMouseMove and OnLButtonUp act on it.
MouseResponse CTrovaDoc::OnLButtonDown(unsigned, const platform::Point32& point, const MouseInput& input)
{
    MouseResponse response;
    // 0 is the place before the first plot. PressPlots may raise it, and a press that ends up with
    // a plot sets it to -1.
    mouse_.insertion_index = 0;
    // Drag offsets are measured from this point, and some drags move it along as they are applied.
    mouse_.anchor = point;
    if (PressLabel(point, input))
        return response;
    PlotPress press = PressPlots(point, input);
    if (mouse_.trace_drag)
        response.pointer_shape =
            program_.input_modifiers.alt ? PointerShape::SizeWestEast : PointerShape::SizeNorthSouth;
    else if (mouse_.picked_cursor >= 0)
        response.pointer_shape = mouse_.cursor_marker ? PointerShape::SizeAll : PointerShape::SizeWestEast;
    else if (mouse_.pan)
        response.pointer_shape = PointerShape::Pan;
    if (!press.plot) {
        press.trace = HitTestIdLegend(point.x, point.y);
        press.plot = plot_of(press.trace);
    }
    if (!press.plot)
        return response;
    mouse_.insertion_index = -1;
    bool changed = false;
    if (press.plot != current_plot_) {
        SetCurrentPlot(press.plot);
        press.plot->SetCurrentTrace(press.plot->GetCurrentTrace());
        changed = true;
    }
    if (SelectPressedTrace(press.plot, press.trace))
        changed = true;
    if (changed) {
        UpdateCursorBar();
        Shell().UpdateViews(*this);
    }
    return response;
}

// Counts like PressPlots, but tests only the plot areas and starts no drag.
void CTrovaDoc::SelectPlotAtPoint(const platform::Point32& point)
{
    mouse_.insertion_index = 0;
    int count = 0;
    for (graph::CGraphPlot* plot : plots_) {
        if (inside_plot(*plot, point)) {
            SetCurrentPlot(plot);
            mouse_.insertion_index = -1;
            return;
        }
        ++count;
        if (below_middle(*plot, point))
            mouse_.insertion_index = count;
    }
}

void CTrovaDoc::OnRButtonDown(unsigned, const platform::Point32& point)
{
    graph::CGraphPlot* taken = nullptr;
    graph::CGraphTrace* legend_trace = nullptr;
    for (graph::CGraphPlot* plot : plots_) {
        if (inside_plot(*plot, point)) {
            taken = plot;
            break;
        }
        // Between legend entries there is no trace to name a plot, so the plot being visited is
        // taken.
        if (inside_rect(id_legend_rect_, point)) {
            legend_trace = HitTestIdLegend(point.x, point.y);
            taken = legend_trace ? plot_of(legend_trace) : plot;
            if (taken)
                break;
        }
    }
    if (!taken)
        return;
    // Must be compared before SetCurrentPlot makes the taken plot current.
    bool changed = taken != current_plot_;
    SetCurrentPlot(taken);
    graph::CGraphTrace* trace = legend_trace ? legend_trace : taken->HitTestTrace(point);
    if (!trace)
        trace = Preferences().Values().hide_ids ? taken->GetCurrentTrace() : HitTestIdLegend(point.x, point.y);
    if (!program_.input_modifiers.shift) {
        if (taken->CountSelectedTraces() >= 2)
            changed = true;
        taken->SelectAllTraces(false);
    }
    // The legend may have returned a trace of another plot, which must not become current in this
    // one.
    if (trace && trace != taken->GetCurrentTrace() && plot_of(trace) == taken) {
        taken->SetCurrentTrace(trace);
        changed = true;
    }
    // Puts back the selection of the current trace when the clearing above removed it.
    if (graph::CGraphTrace* current = taken->GetCurrentTrace(); current && !current->IsSelected()) {
        current->SetSelected(true);
        changed = true;
    }
    if (changed) {
        UpdateCursorBar();
        Shell().UpdateViews(*this);
    }
}

// The first hit ends the search. Tags and curves come last and are tested on the current plot
// only.
void CTrovaDoc::OnLButtonDblClk(unsigned, const platform::Point32& point)
{
    if (graph::CBaseLabel* label = HitTestLabels(point)) {
        Shell().EditTextLabel(*this, label);
        return;
    }
    if (inside_rect(id_legend_rect_, point)) {
        for (const platform::Rect32& entry : legend_rects_)
            if (inside_rect(entry, point)) {
                Shell().RunDocumentCommand(*this, kCommandTraceProperties);
                break;
            }
        return;
    }
    if (FindPlotByNameBox(point)) {
        Shell().RunDocumentCommand(*this, kCommandRenamePlot);
        return;
    }
    if (graph::CGraphPlot* legend_plot = FindPlotByLegend(point)) {
        legend_plot->EditAxisLegendAtPoint(point);
        return;
    }
    graph::CGraphPlot* plot = current_plot_;
    if (!plot)
        return;
    if (graph::CGraphTrace* tagged = plot->HitTestTraceTag(point)) {
        // The trace just hidden may be the current one, so the plot is asked for a visible current
        // trace before the redraw.
        tagged->SetVisible(!tagged->IsVisible());
        plot->EnsureVisibleCurrent();
        Shell().UpdateViews(*this);
    } else if (plot->HitTestTrace(point)) {
        Shell().RunDocumentCommand(*this, kCommandTraceColorsAndStyles);
    }
}

} // namespace graphdoc

namespace graphdoc {

// The flag holds for this one Draw call and is always false afterwards.
void CTrovaDoc::DrawPage(platform::DeviceContext& dc, const platform::Rect32& rect, bool printing, bool draw_cursors)
{
    cursors_suppressed_ = !draw_cursors;
    Draw(dc, rect, printing);
    cursors_suppressed_ = false;
}

// Off every plot, the current plot is zoomed about its middle: left 10, width 100, bottom 200 and
// height 150 give {60, 125}. Returns false when there is no plot or ZoomAbout declines.
bool CTrovaDoc::ZoomAtPoint(const platform::Point32& point, double factor)
{
    graph::CGraphPlot* plot = nullptr;
    for (graph::CGraphPlot* candidate : plots_)
        if (inside_plot(*candidate, point)) {
            plot = candidate;
            break;
        }
    platform::Point32 centre = point;
    if (!plot) {
        plot = current_plot_;
        if (!plot)
            return false;
        centre = {plot->left + plot->width / 2, plot->bottom - plot->height / 2};
    }
    if (plot != current_plot_) {
        SetCurrentPlot(plot);
        UpdateCursorBar();
    }
    if (!plot->ZoomAbout(centre, factor, false))
        return false;
    if (link_x_axes_)
        SyncLinkedXAxes(plot, RecordsUndo());
    return true;
}

} // namespace graphdoc
