// Taking traces, plots and labels out of the graph and putting them back:
// nothing deleted is destroyed at once, it moves into an undo record. The
// interpreter's view of the data (aliases, vectors, plots) follows.
#include "viewer/document/graph_doc.h"
#include "viewer/document/viewer_utils.h"

#include "viewer/graph/graph_smith.h"
#include "viewer/graph/graph_vector.h"

#include <algorithm>
#include <new>

namespace graphdoc {

namespace {

// Null for a null trace or an owner of another type. The undo and restore methods call this on
// traces that have left their plot, so they depend on a trace keeping its Plot() pointer after
// removal.
graph::CGraphPlot* owning_plot_of(const graph::CGraphTrace* trace)
{
    return trace ? dynamic_cast<graph::CGraphPlot*>(trace->Plot()) : nullptr;
}

bool is_smith(const graph::CGraphPlot* plot)
{
    return platform::objectCast<graph::CSmithPlot>(plot) != nullptr;
}

template <class List, class Item>
bool holds(const List& list, const Item* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The link is the trace's address, used as an identity. Shown traces are linked this way too, not
// only removed ones.
script::GraphLink removed_link_of(const graph::CGraphTrace* trace)
{
    return reinterpret_cast<script::GraphLink>(trace);
}

// Removes every interpreter alias whose definition names the vector (plot
// name "." vector name) as a whole name.
void remove_aliases_naming(const std::string& full_name)
{
    // Both sides are lowered, so the match ignores case. The replacement below works on a local
    // copy and only its success matters.
    const std::string name = LowerCased(full_name);
    for (const auto& [alias, definition] : script::vector_alias_list()) {
        std::string text = LowerCased(definition);
        if (graph::ReplaceWholeName(text, name, {}))
            script::com_unalias(script::Words{alias});
    }
}

// One vector of a trace leaving the plot: out of the interpreter plot,
// unless another trace of the plot still shows it (its graph link then
// moves to that trace).
void release_trace_vector(graph::CGraphPlot& plot, graph::CGraphTrace& trace, int axis)
{
    graph::CGraphVector* vector = trace.GetVector(axis);
    if (!vector || !vector->IsValid())
        return;
    script::ScriptVector* record = vector->Record();
    // Callers take the trace out of the plot before this runs; otherwise the search for another
    // user of the vector could find the leaving trace itself. The link moves only if it pointed at
    // that trace.
    if (plot.IsVectorShared(&trace, axis, true)) {
        if (record->graph_link == removed_link_of(&trace))
            record->graph_link = removed_link_of(plot.FindTraceUsingVector(vector, true, true));
        return;
    }
    if (record->plot)
        CScriptBridge::UnlinkVector(record->plot, record);
}

// A trace's live vectors going back into the interpreter plot; its y links to it.
void relink_trace_vectors(script::ScriptPlot* script_plot, graph::CGraphTrace& trace)
{
    if (!script_plot)
        return;
    // Only live vectors go back into the interpreter plot, whereas the y link below is set
    // whenever a record exists.
    for (int axis = 0; axis < 2; ++axis) {
        graph::CGraphVector* vector = trace.GetVector(axis);
        if (vector && vector->IsLive())
            CScriptBridge::RelinkVector(script_plot, vector->Record());
    }
    if (graph::CGraphVector* y = trace.GetVector(1); y && y->Record())
        y->Record()->graph_link = removed_link_of(&trace);
}

// The x vector of a trace leaving a plot that keeps other traces: another
// trace's x becomes the default scale when it was the trace's.
void release_trace_x(graph::CGraphPlot& plot, graph::CGraphTrace& trace)
{
    graph::CGraphVector* x = trace.GetVector(0);
    // With no trace left there is no other x to move to. The scale is then left alone, and
    // RestoreTrace sets it anew when it reinstates the plot.
    if (plot.GetTraceCount(true) == 0 || !x || !x->IsValid() || plot.IsVectorShared(&trace, 0, true))
        return;
    script::ScriptPlot* script_plot = plot.GetScriptPlot();
    // The default scale is moved before the vector is unlinked, so the interpreter plot does not
    // keep a scale that has left it. A shown trace is preferred; a parked one serves if none is
    // shown.
    if (script_plot && script_plot->default_scale == x->Record()) {
        const graph::TraceList& list = plot.Traces().empty() ? plot.Removed() : plot.Traces();
        const graph::CGraphVector* other = list.empty() ? nullptr : list.front()->GetVector(0);
        script_plot->default_scale = other ? other->Record() : nullptr;
    }
    if (x->Record()->plot)
        CScriptBridge::UnlinkVector(x->Record()->plot, x->Record());
}

} // namespace

// --- Traces ------------------------------------------------------------------------

void CTrovaDoc::DropWaveNumber(graph::CGraphPlot& plot, int wave)
{
    if (wave <= 0 || static_cast<std::size_t>(wave) >= wave_number_uses_.size())
        return;
    std::int32_t& uses = wave_number_uses_[static_cast<std::size_t>(wave)];
    if (uses > 0)
        --uses;
    if (uses == 0)
        plot.DefineTraceAlias(wave, nullptr);
    else if (graph::CGraphTrace* other = FindTraceByWaveNumber(wave))
        plot.DefineTraceAlias(wave, other); // the number still names a trace
}

// Counterpart of DropWaveNumber for a trace that returns with its number. The number may be in use
// already, so this counts up, whereas NextWaveNumber claims a free slot.
void CTrovaDoc::RaiseWaveNumber(int wave)
{
    if (wave <= 0)
        return;
    if (static_cast<std::size_t>(wave) >= wave_number_uses_.size())
        wave_number_uses_.resize(static_cast<std::size_t>(wave) + 1, 0);
    ++wave_number_uses_[static_cast<std::size_t>(wave)];
}

void CTrovaDoc::TakeTraceLabels(graph::CGraphTrace* trace)
{
    // Outside undo and redo, the labels are deleted the normal way and get undo records of their
    // own.
    if (!applying_record_) {
        DeleteTraceLabels(trace);
        return;
    }
    // Undo and redo keep the labels with the record that takes the trace away.
    std::vector<graph::CBaseLabel*> linked;
    for (graph::CBaseLabel* label : labels_)
        if (label->trace == trace || label->second_trace == trace)
            linked.push_back(label);
    // Memory is reserved before the first label leaves labels_, so push_back cannot fail with a
    // label already out of the list and not yet in the record.
    applying_record_->carried_labels.reserve(applying_record_->carried_labels.size() + linked.size());
    for (graph::CBaseLabel* label : linked) {
        RemoveLabelFromList(label);
        applying_record_->carried_labels.push_back(label);
    }
}

// Takes a trace out of its plot and the interpreter without recording it; DeleteTraces adds the
// undo record afterwards. The trace leaves the plot first, because the later steps look for other
// traces that still use its number or vectors.
void CTrovaDoc::RemoveTrace(graph::CGraphTrace* trace)
{
    graph::CGraphPlot* plot = owning_plot_of(trace);
    if (!plot)
        return;
    const bool smith = is_smith(plot);
    TakeTraceLabels(trace);
    const DocumentScope own(*this);
    plot->RemoveTrace(trace);
    const int wave = trace->GetWaveNumber();
    // Runs before DropWaveNumber, which may define an alias for another trace. In the reverse
    // order, that new alias could be removed again if it names the same vector.
    remove_aliases_naming(plot->GetName() + "." + trace->GetVectorName(1));
    DropWaveNumber(*plot, wave);
    if (!smith) {
        release_trace_vector(*plot, *trace, 1);
        release_trace_x(*plot, *trace);
    }
    // The count includes parked traces, so a plot holding only those stays. Retiring comes last
    // because the releases above still work on its interpreter plot.
    if (plot->GetTraceCount(true) == 0)
        RetirePlot(plot);
}

// Reverses RemoveTrace: the plot returns first if it was retired, then the trace, its wave number
// use and its interpreter vectors. The trace's plot becomes the current one.
void CTrovaDoc::RestoreTrace(graph::CGraphTrace* trace)
{
    graph::CGraphPlot* plot = owning_plot_of(trace);
    if (!plot)
        return;
    const DocumentScope own(*this);
    const bool reinstated = !holds(plots_, plot);
    if (reinstated)
        ReinstatePlot(plot);
    plot->AppendTrace(trace);
    RaiseWaveNumber(trace->GetWaveNumber());
    SetCurrentPlot(plot);
    if (is_smith(plot)) {
        smith_plot_ = plot;
    } else {
        script::ScriptPlot* script_plot = plot->GetScriptPlot();
        const graph::CGraphVector* x = trace->GetVector(0);
        // A plot that was retired comes back with this trace as its first, so the trace's x vector
        // becomes the default scale.
        if (reinstated && script_plot && x && x->Record())
            script_plot->default_scale = x->Record();
        relink_trace_vectors(script_plot, *trace);
        if (!PlotsShareXAxis(true))
            link_x_axes_ = 0;
    }
    // Labels carried by the undo record return once their trace is back. They go to the end of the
    // list, and clearing the record leaves labels_ as the one place that holds them.
    if (applying_record_) {
        for (graph::CBaseLabel* label : applying_record_->carried_labels)
            AppendLabel(label);
        applying_record_->carried_labels.clear();
    }
}

// Takes a parked trace out of its plot; a trace that is not parked is left alone.
void CTrovaDoc::DetachUpdatedTrace(graph::CGraphTrace* trace)
{
    graph::CGraphPlot* plot = owning_plot_of(trace);
    if (!plot)
        return;
    const DocumentScope own(*this);
    if (!plot->TakeRemovedTrace(trace))
        return;
    const script::ScriptPlot* script_plot = plot->GetScriptPlot();
    for (int axis : {1, 0}) {
        const graph::CGraphVector* vector = trace->GetVector(axis);
        // The vector serving as the plot's default scale stays linked, since the remaining traces
        // may still be drawn against it.
        if (vector && script_plot && script_plot->default_scale == vector->Record())
            continue;
        release_trace_vector(*plot, *trace, axis);
    }
    if (plot->GetTraceCount(true) == 0)
        RetirePlot(plot);
}

void CTrovaDoc::ReattachUpdatedTrace(graph::CGraphTrace* trace)
{
    graph::CGraphPlot* plot = owning_plot_of(trace);
    if (!plot)
        return;
    const DocumentScope own(*this);
    // Detaching the last parked trace retired the plot: it comes back with it.
    if (!holds(plots_, plot) && SavedPlotIndex(plot) >= 0)
        ReinstatePlot(plot);
    plot->ParkRemovedTrace(trace);
    relink_trace_vectors(plot->GetScriptPlot(), *trace);
}

// Takes an added trace out again and gives back its wave number. Even if it was the last one, the
// plot is not retired here.
void CTrovaDoc::UndoAddedTrace(graph::CGraphTrace* trace)
{
    graph::CGraphPlot* plot = owning_plot_of(trace);
    if (!plot)
        return;
    const DocumentScope own(*this);
    plot->DetachTrace(trace);
    DropWaveNumber(*plot, trace->GetWaveNumber());
}

void CTrovaDoc::RedoAddedTrace(graph::CGraphTrace* trace)
{
    graph::CGraphPlot* plot = owning_plot_of(trace);
    if (!plot)
        return;
    const DocumentScope own(*this);
    if (!holds(plots_, plot))
        ReinstatePlot(plot);
    plot->RestoreTrace(trace);
    // Undoing the addition gave the number back: it is counted again.
    RaiseWaveNumber(trace->GetWaveNumber());
    // A current plot or current trace chosen in the meantime is kept; the returning trace only
    // fills a gap.
    if (!current_plot_)
        current_plot_ = plot;
    if (!plot->GetCurrentTrace())
        plot->SetCurrentTrace(trace);
}

// --- Plots -------------------------------------------------------------------------

int CTrovaDoc::SavedPlotIndex(const graph::CGraphPlot* plot) const
{
    const auto it = saved_plot_index_.find(plot);
    return it == saved_plot_index_.end() ? -1 : it->second;
}

// Moves a plot from plots_ to pending_plots_ without destroying it, and removes its counterpart
// from the interpreter. The last remaining plot becomes current, or none. A plot that is not
// listed is left alone, so a second call does no harm.
void CTrovaDoc::RetirePlot(graph::CGraphPlot* plot)
{
    const auto it = std::find(plots_.begin(), plots_.end(), plot);
    if (it == plots_.end())
        return;
    // What can fail comes first: the lists change only after it.
    saved_plot_index_[plot] = static_cast<int>(std::distance(plots_.begin(), it));
    pending_plots_.push_front(plot);
    plots_.erase(it);
    if (plot == smith_plot_)
        smith_plot_ = nullptr;
    else if (bridge_ && plot->GetScriptPlot())
        bridge_->RemovePlot(plot->GetScriptPlot());
    SetCurrentPlot(plots_.empty() ? nullptr : plots_.back());
    if (!PlotsShareXAxis(true))
        link_x_axes_ = 0;
}

void CTrovaDoc::ReinstatePlot(graph::CGraphPlot* plot)
{
    const auto pending = std::find(pending_plots_.begin(), pending_plots_.end(), plot);
    if (pending == pending_plots_.end())
        return;
    const int index = SavedPlotIndex(plot);
    auto at = plots_.begin();
    // With plots A, B, C, retiring B and then C stores index 1 for both. Reinstating C finds only
    // A, so it goes to the end; B then goes in at 1, giving A, B, C again. The old order depends
    // on plots returning in reverse.
    if (index < 0 || static_cast<std::size_t>(index) >= plots_.size())
        at = plots_.end();
    else
        std::advance(at, index);
    // Inserted before it is erased from the pending list: if the insertion fails, the plot is
    // still held there.
    plots_.insert(at, plot);
    pending_plots_.erase(pending);
    saved_plot_index_.erase(plot);
    if (is_smith(plot))
        smith_plot_ = plot;
    else if (bridge_ && plot->GetScriptPlot())
        bridge_->ReinsertPlot(plot->GetScriptPlot());
}

// Links vectors back into the interpreter plot that their record still names as its own. Retired
// plots are covered as well, while records naming a different plot are skipped.
void CTrovaDoc::GiveBackUnlinkedVectors()
{
    for (const std::list<graph::CGraphPlot*>* list : {&plots_, &pending_plots_})
        for (graph::CGraphPlot* plot : *list) {
            script::ScriptPlot* script_plot = plot->GetScriptPlot();
            if (!script_plot || is_smith(plot))
                continue;
            for (graph::CGraphVector* vector : plot->VectorList())
                if (script::ScriptVector* record = vector->Record(); record && record->plot == script_plot)
                    CScriptBridge::RelinkVector(script_plot, record);
        }
}

// --- Deleting traces ---------------------------------------------------------------

std::size_t CTrovaDoc::CountLinkedLabels(const std::vector<graph::CGraphTrace*>& traces) const
{
    return static_cast<std::size_t>(std::count_if(labels_.begin(), labels_.end(), [&](const graph::CBaseLabel* l) {
        return holds(traces, l->trace) || holds(traces, l->second_trace);
    }));
}

// Deletes the selected or all traces of a plot with undo. The victims are collected first because
// RemoveTrace changes the lists being read.
void CTrovaDoc::DeleteTraces(graph::CGraphPlot* plot, bool all)
{
    if (!plot)
        return;
    std::vector<graph::CGraphTrace*> shown;
    for (graph::CGraphTrace* trace : plot->Traces())
        if (all || trace->IsSelected())
            shown.push_back(trace);
    std::vector<graph::CGraphTrace*> parked;
    // Parked traces go only when no shown trace would remain. With three shown and two selected
    // they stay; with all three selected they go too.
    if (all || shown.size() == plot->Traces().size())
        parked.assign(plot->Removed().begin(), plot->Removed().end());
    try {
        // One record per shown trace, parked trace and linked label: 2, 1 and 3 make 6. Reserving
        // before the first removal means a lack of memory is reported while the plot is still
        // intact.
        ReserveUndoRecords(shown.size() + parked.size() + CountLinkedLabels(shown));
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to delete traces.", ViewerShell::Icon::Error);
        return;
    }
    bool smith = false;
    for (graph::CGraphTrace* trace : shown) {
        smith = smith || platform::objectCast<graph::CSmithTrace>(trace) != nullptr;
        RemoveTrace(trace);
        RecordUndo(kUndoTraceDeleted, trace, nullptr);
    }
    for (graph::CGraphTrace* trace : parked) {
        DetachUpdatedTrace(trace);
        RecordUndo(kUndoParkedTraceDeleted, trace, nullptr);
    }
    ReleaseUndoReserve();
    if (shown.empty() && parked.empty())
        return;
    // Removing the last trace retires the plot, so it is rescaled only if it is still listed.
    if (Preferences().Values().rescale_on_del && holds(plots_, plot) && !smith)
        RescaleAfterDeletion(*plot);
    // The redo records describe a state from before this deletion and can no longer be applied.
    redo_chain_.Clear();
    RefreshViewsAndScaling();
    SetModifiedFlag();
}

void CTrovaDoc::RescaleAfterDeletion(graph::CGraphPlot& plot)
{
    RescaleByMode(plot, false);
}

// A null plot means the current one, and a null trace means the plot's selected traces. A trace
// that is not shown is purged if it is parked and unused, with no undo record.
void CTrovaDoc::DeleteTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace)
{
    if (!plot)
        plot = current_plot_;
    if (!plot)
        return;
    if (trace && !holds(plot->Traces(), trace)) {
        PurgeIfRemoved(plot, trace);
        return;
    }
    if (trace) {
        // DeleteTraces works on the selection, so the trace is made the only selected one. If it
        // is also the only one shown, the parked traces go with it.
        plot->SelectAllTraces(false);
        trace->SetSelected(true);
        plot->SetCurrentTrace(trace);
    }
    DeleteTraces(plot, false);
}

// Looks through both chains and at both object fields of a record, since a redo record can hold on
// to a trace just as an undo record does.
bool CTrovaDoc::RecordMentions(const platform::Object* object) const
{
    for (const UndoChain* chain : {&undo_chain_, &redo_chain_})
        for (const UndoRecordPtr& record : chain->Records())
            if (record->owned == object || record->live == object)
                return true;
    return false;
}

// Lets go of a parked trace for good. It returns false and keeps the trace if it is not parked,
// has no y vector, or has one that is an orphan.
bool CTrovaDoc::PurgeIfRemoved(graph::CGraphPlot* plot, graph::CGraphTrace* trace)
{
    if (!plot || !trace || !holds(plot->Removed(), trace))
        return false;
    graph::CGraphVector* y = trace->GetVector(1);
    // A trace an undo record still refers to stays until the record goes.
    if (!y || y->IsOrphan() || RecordMentions(trace))
        return false;
    return plot->PurgeRemovedTrace(trace, y);
}

// --- Labels ---------------------------------------------------------------------------

void CTrovaDoc::RemoveLabelFromList(graph::CBaseLabel* label)
{
    labels_.remove(label);
    ClearLabelSelection(label);
}

void CTrovaDoc::AppendLabel(graph::CBaseLabel* label)
{
    labels_.push_back(label);
}

bool CTrovaDoc::DeleteLabel(graph::CBaseLabel* label)
{
    if (!label || !holds(labels_, label))
        return false;
    try {
        // Reserved before the label leaves the list, so a failure returns false with the label
        // still in place.
        ReserveUndoRecords(1);
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to delete labels.", ViewerShell::Icon::Error);
        return false;
    }
    RemoveLabelFromList(label);
    RecordUndo(kUndoLabelDeleted, label, nullptr);
    return true;
}

// Collects first, as DeleteLabel changes labels_ while it runs. The undo space for the whole batch
// is reserved up front, so either all chosen labels go or none. False means that nothing was
// deleted.
bool CTrovaDoc::DeleteLabelsWhere(const std::function<bool(const graph::CBaseLabel&)>& chosen)
{
    std::vector<graph::CBaseLabel*> doomed;
    for (graph::CBaseLabel* label : labels_)
        if (chosen(*label))
            doomed.push_back(label);
    if (doomed.empty())
        return false;
    try {
        ReserveUndoRecords(doomed.size());
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to delete labels.", ViewerShell::Icon::Error);
        return false;
    }
    for (graph::CBaseLabel* label : doomed)
        DeleteLabel(label);
    return true;
}

bool CTrovaDoc::DeleteSelectedLabels()
{
    const bool any = DeleteLabelsWhere([](const graph::CBaseLabel& l) { return l.selected; });
    if (any)
        SetModifiedFlag();
    return any;
}

bool CTrovaDoc::DeleteTraceLabels(graph::CGraphTrace* trace)
{
    return DeleteLabelsWhere([trace](const graph::CBaseLabel& l) {
        // With a null trace, every label whose first link is set is chosen, whichever trace it
        // names; free labels stay.
        return trace ? (l.trace == trace || l.second_trace == trace) : l.trace != nullptr;
    });
}

// --- Commands -----------------------------------------------------------------------------

void CTrovaDoc::OnEditClear()
{
    undo_sequence_ = 0;
    // Selected labels take precedence: if any are deleted, the selected traces stay until the
    // command is given again.
    if (!DeleteSelectedLabels())
        DeleteTraces(current_plot_, false);
}

void CTrovaDoc::OnEditSelectAll()
{
    if (!current_plot_) {
        Shell().Beep(ViewerShell::Icon::Warning);
        return;
    }
    current_plot_->SelectAllTraces(true);
    RefreshViewsAndScaling();
}

} // namespace graphdoc
