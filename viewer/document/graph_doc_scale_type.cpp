// Linear and logarithmic axes of a plot. A logarithmic axis is a flag of
// every trace on it, so a change sets the flag trace by trace; the plot's
// cursors, scale maps and scaling follow only when an axis really changed.
#include "viewer/document/graph_doc.h"

#include <new>
#include <vector>

namespace graphdoc {

namespace {

std::vector<graph::CGraphTrace*> traces_to_change(const graph::CGraphPlot& plot, int axis, bool log)
{
    std::vector<graph::CGraphTrace*> changing;
    for (graph::CGraphTrace* trace : plot.Traces())
        if (trace->IsLog(axis) != log)
            changing.push_back(trace);
    return changing;
}

} // namespace

// The undo copies and records are all had before any flag changes, so that
// a failed allocation leaves the traces as they were.
bool CTrovaDoc::SetTracesLog(graph::CGraphPlot* plot, int axis, bool log, bool undo)
{
    if (!plot || (log && plot->AnyTraceMatches(axis)))
        return false;
    const std::vector<graph::CGraphTrace*> changing = traces_to_change(*plot, axis, log);
    const bool recording = undo && UndoRecordingOn() && !changing.empty();
    if (recording) {
        try {
            ReserveUndoRecords(changing.size());
            for (graph::CGraphTrace* trace : changing)
                trace->TakeUndoCopy(0);
        } catch (const std::bad_alloc&) {
            for (graph::CGraphTrace* trace : changing)
                trace->ReleaseUndoCopy();
            ReleaseUndoReserve();
            throw;
        }
    }
    for (graph::CGraphTrace* trace : changing) {
        trace->SetAxisLog(axis, log);
        if (recording)
            TakeTraceUndo(trace);
    }
    ReleaseUndoReserve();
    return true;
}

// Sets one axis to the scale asked for; whether it changed is added to
// touched. A logarithmic axis that cannot be (values at or below zero)
// becomes or stays linear with the refusal as the result.
int CTrovaDoc::ApplyAxisScale(graph::CGraphPlot& plot, int axis, bool log, bool& touched)
{
    const int refusal = axis == 0 ? kScaleTypeXHasZero : kScaleTypeYHasZero;
    const bool was_log = plot.IsAxisLog(axis);
    const bool non_positive = plot.AnyTraceMatches(axis);
    if (log && non_positive) {
        if (was_log) {
            SetTracesLog(&plot, axis, false, true);
            touched = true;
        }
        return refusal;
    }
    if (log != was_log) {
        SetTracesLog(&plot, axis, log, true);
        touched = true;
    }
    return 0;
}

void CTrovaDoc::RescaleAfterScaleType(graph::CGraphPlot& plot, int result)
{
    if (IsUpdating()) {
        if (result != 0)
            plot.AutoscaleLink(false, false, true);
        return;
    }
    RescaleByMode(plot, true);
}

void CTrovaDoc::RescaleByMode(graph::CGraphPlot& plot, bool unlinked_when_off)
{
    switch (Preferences().Values().rescale_mode) {
    case 1: plot.AutoscaleLink(false, false, true); break;
    case 2: plot.AutoscaleTile(false, false, true); break;
    default:
        if (unlinked_when_off)
            plot.AutoscaleUnlink(false, false, true);
        break;
    }
}

int CTrovaDoc::ChangeScaleType(int id, bool from_script, graph::CGraphPlot* plot)
{
    if (!plot)
        plot = current_plot_;
    if (!plot || id < kScaleLinear || id > kScaleLogLog)
        return 0;
    const bool x_log = id == kScaleLogLinear || id == kScaleLogLog;
    const bool y_log = id == kScaleLinearLog || id == kScaleLogLog;
    // Only a logarithmic axis asks whether the data reach zero; a script
    // may have changed them since their limits were found. (Both linear
    // needs no data, and the lines of an update say so for every trace.)
    if (from_script && (x_log || y_log))
        plot->RecomputeVectorLimits();
    const bool x_was_log = plot->IsAxisLog(0);
    bool x_touched = false, y_touched = false;
    int result = 0;
    try {
        result = ApplyAxisScale(*plot, 0, x_log, x_touched);
        if (const int y_result = ApplyAxisScale(*plot, 1, y_log, y_touched))
            result = y_result;
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Not enough memory to change the scale type.", ViewerShell::Icon::Error);
    }
    if (x_touched) {
        plot->ConvertCursorsLog(!x_was_log);
        plot->RebuildTraceMap(0);
        if (!PlotsShareXAxis(false))
            link_x_axes_ = 0;
    }
    if (!x_touched && !y_touched)
        return result;
    RescaleAfterScaleType(*plot, result);
    if (y_touched)
        plot->RebuildTraceMap(1);
    RefreshViewsAndScaling();
    SetModifiedFlag();
    return result;
}

} // namespace graphdoc
