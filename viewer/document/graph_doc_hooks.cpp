// The interpreter's calls into the graph documents.
#include "viewer/document/graph_doc_hooks.h"

#include "common/eng_number.h"
#include "platform/paths.h"
#include "script/script.h"
#include "script/script_interpolate.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/parameter_values.h"
#include "viewer/document/suite_link.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <algorithm>
#include <cmath>

namespace graphdoc {

namespace {

// Answers the script interpreter's calls by finding the document, plot area and trace they concern
// and handing the work to the document. Interpreter plots and vectors refer to viewer objects
// through plain stored values, so Target, TargetPlot and ShownTrace look these up among the open
// documents before they are used. Reading or plotting a vector may copy it into another
// interpreter plot, and may resample it onto that plot's scale. The interpreter's current plot is
// shared state: copying switches it for a moment and puts it back, while making a new plot leaves
// that plot current.
graph::CGraphPlot* graph_plot_of(const script::ScriptPlot* plot)
{
    return plot ? reinterpret_cast<graph::CGraphPlot*>(plot->graph_plot) : nullptr;
}

bool in_list(const graph::TraceList& list, const graph::CGraphTrace* trace)
{
    // Compares addresses only and never follows the trace pointer, so a link whose trace no longer
    // exists can be passed in.
    return std::find(list.begin(), list.end(), trace) != list.end();
}

// y is shown in the plot against another vector than x: the plot keeps
// the scale it shows y against (the plot command took x as the
// interpreter plot's scale), and the document puts y against x beside it.
bool keeps_plot_scale(const graph::CGraphTrace& trace, script::ScriptPlot* current, const script::ScriptVector* x)
{
    // Index 0 of a trace is its x vector and index 1 its y vector. The vector shown as x must
    // belong to the current plot, since it may become that plot's default scale just below.
    script::ScriptVector* shown_x = trace.GetDvec(0);
    if (!current || !shown_x || shown_x->plot != current)
        return false;
    // The default scale is put back only if it is now x. A plot whose scale is some other vector
    // keeps it.
    if (x == current->default_scale)
        current->default_scale = shown_x;
    return true;
}

// A permanent copy of the vector in the plot, at the head of its list.
script::ScriptVector* copy_into(script::ScriptPlot* plot, const script::ScriptVector* v)
{
    // The current plot is switched while the copy is made and entered, then restored, so callers
    // find the same current plot afterwards.
    script::ScriptPlot* before = script::plot_cur();
    script::plot_cur_set(plot);
    script::ScriptVector* copy = script::vec_copy(v);
    copy->flags = static_cast<std::uint16_t>(copy->flags | script::VEC_PERMANENT);
    // The copied link would still name the source's trace, and ShownTrace would then take the copy
    // for a vector that is already shown.
    copy->graph_link = 0;
    copy->plot = plot;
    script::vec_new(copy, v);
    script::plot_cur_set(before);
    return copy;
}

std::vector<double> scale_points(const script::ScriptVector& scale, int length, bool log)
{
    // A negative length is treated as zero, because the cast to size_t would otherwise ask for an
    // enormous array.
    std::vector<double> points(static_cast<std::size_t>(std::max(length, 0)));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = scale.realpart(static_cast<int>(i));
        // On a logarithmic axis the points become decades: 1, 10 and 100 turn into 0, 1 and 2, so
        // linear interpolation between them runs evenly along the axis as drawn.
        points[i] = log ? std::log10(x) : x;
    }
    return points;
}

// The values at the new points, linear between the old ones; empty when
// the interpolation fails (after the interpreter's message).
std::vector<double> interpolate(const std::vector<double>& values, const std::vector<double>& from,
                                const std::vector<double>& to)
{
    // An empty result can stand for failure because Resample refuses a target scale without points
    // before it calls this.
    std::vector<double> out(to.size());
    if (!script::ft_interpolate(values.data(), out.data(), from.data(), static_cast<int>(from.size()), to.data(),
                                static_cast<int>(to.size()), 1))
        return {};
    return out;
}

ViewerShell::Icon icon_of(script::GraphHooks::BeepKind kind)
{
    switch (kind) {
    case script::GraphHooks::BeepKind::Question: return ViewerShell::Icon::Question;
    case script::GraphHooks::BeepKind::Exclamation: return ViewerShell::Icon::Warning;
    case script::GraphHooks::BeepKind::Hand: return ViewerShell::Icon::Error;
    default: return ViewerShell::Icon::Information;
    }
}

} // namespace

// --- Targets -------------------------------------------------------------------------

CTrovaDoc* DocumentGraphHooks::Target() const
{
    // The current plot is asked for only while a script context is active; without one the search
    // goes on to the documents.
    script::ScriptPlot* plot = script::active_script_context() ? script::plot_cur() : nullptr;
    auto* document = plot ? reinterpret_cast<CTrovaDoc*>(plot->document) : nullptr;
    // The stored reference may name a document that has been closed, so it is used only if it is
    // found among the open ones.
    if (program_.IsDocumentOpen(document))
        return document;
    // A plot no document shows yet belongs to the document whose script runs.
    for (CTrovaDoc* d : program_.Documents())
        if (d->Bridge() && d->Bridge()->HasLoadedContext())
            return d;
    // The last resort may be null when no document is active, which is why callers test the
    // result.
    return program_.ActiveDocument();
}

graph::CGraphPlot* DocumentGraphHooks::TargetPlot() const
{
    CTrovaDoc* document = Target();
    graph::CGraphPlot* plot = script::active_script_context() ? graph_plot_of(script::plot_cur()) : nullptr;
    // A plot area counts only if the target document holds it. Null therefore covers a missing
    // document, a missing plot area and a plot area of another document.
    return document && document->HoldsPlot(plot) ? plot : nullptr;
}

CTrovaDoc* DocumentGraphHooks::DocumentOf(const script::ScriptPlot* plot) const
{
    // The search compares plot areas and ignores the plot's document field, so it also finds the
    // holder when that field is unset or names another document.
    graph::CGraphPlot* shown = graph_plot_of(plot);
    for (CTrovaDoc* d : program_.Documents())
        if (d->HoldsPlot(shown))
            return d;
    return nullptr;
}

graph::CGraphTrace* DocumentGraphHooks::ShownTrace(const script::ScriptVector* v, graph::CGraphPlot** plot) const
{
    // Links 0 and 1 are not addresses: 0 means the vector is not shown, and 1 marks a scale, as
    // plot_vector sets it. Only larger values can name a trace.
    if (!v || v->graph_link <= 1)
        return nullptr;
    auto* trace = reinterpret_cast<graph::CGraphTrace*>(v->graph_link);
    // The link is trusted only after it is found in some plot. Pending plots and removed traces
    // are searched too, so a trace taken out of view but still kept by its plot is found. The plot
    // argument is written only on success.
    for (CTrovaDoc* d : program_.Documents())
        for (const auto* list : {&d->Plots(), &d->PendingPlots()})
            for (graph::CGraphPlot* p : *list)
                if (in_list(p->Traces(), trace) || in_list(p->Removed(), trace)) {
                    if (plot)
                        *plot = p;
                    return trace;
                }
    return nullptr;
}

graph::CGraphTrace* DocumentGraphHooks::CurrentTrace() const
{
    graph::CGraphPlot* plot = TargetPlot();
    // A non-null result implies a non-null Target, because TargetPlot needs a document. The style
    // methods rely on this.
    return plot ? plot->GetCurrentTrace() : nullptr;
}

// --- Plots and pending plot names ---------------------------------------------------

std::string DocumentGraphHooks::doc_title()
{
    CTrovaDoc* document = Target();
    return document ? document->GetUniquePlotName(true) : std::string();
}

void DocumentGraphHooks::clear_pending_name()
{
    program_.pending_plot_name.clear();
}

void DocumentGraphHooks::new_plot(const std::string& name)
{
    // An empty name is passed as null, the same call PlotForVector makes when it wants a new plot
    // without a name given by the script.
    if (CTrovaDoc* document = Target())
        document->SetPendingPlotName(name.empty() ? nullptr : &name);
}

int DocumentGraphHooks::rename_plot()
{
    script::ScriptPlot* plot = script::plot_cur();
    auto* named = plot ? reinterpret_cast<CTrovaDoc*>(plot->document) : nullptr;
    CTrovaDoc* document = program_.DocumentOrActive(named);
    // The document must also accept the plot as its selection; if it refuses, the answer is 0 and
    // nothing further is changed.
    if (!document || !document->SelectPlotForScript(graph_plot_of(plot)))
        return 0;
    if (script::ScriptPlot* head = script::plot_list())
        head->document = reinterpret_cast<script::DocumentRef>(document);
    return 1;
}

void DocumentGraphHooks::make_plot(const std::string& name, script::ScriptPlot* plot)
{
    if (CTrovaDoc* document = Target(); document && plot)
        document->MakePlotForScriptPlot(name, plot);
}

int DocumentGraphHooks::name_plot(const std::string& name)
{
    CTrovaDoc* document = Target();
    graph::CGraphPlot* plot = TargetPlot();
    if (!document || !plot)
        return 0;
    // The pending name has to be set first, since GetUniquePlotName(false) builds the plot's name
    // from it in the next statement.
    document->SetPendingPlotName(&name);
    document->RenamePlotFromScript(plot, document->GetUniquePlotName(false));
    return 1;
}

bool DocumentGraphHooks::destroy_plot(script::ScriptPlot* plot)
{
    // The holder is looked up from the plot itself and not through Target, because a script may
    // destroy a plot that belongs to a document other than the current one.
    CTrovaDoc* document = DocumentOf(plot);
    graph::CGraphPlot* shown = graph_plot_of(plot);
    if (!document || !shown)
        return false;
    // The document deletes the plot's traces with undo; the emptied plot
    // area leaves with its interpreter plot, kept for undo.
    document->RemovePlotForScript(shown);
    return true;
}

int DocumentGraphHooks::graph_plot_in_use(script::ScriptPlot* plot)
{
    // The plot area is followed only when an open document holds it. A plot counts as in use when
    // it has a current trace, so an area without one answers 0.
    graph::CGraphPlot* shown = DocumentOf(plot) ? graph_plot_of(plot) : nullptr;
    return shown && shown->GetCurrentTrace() ? 1 : 0;
}

void DocumentGraphHooks::set_same_scale(int flag)
{
    if (CTrovaDoc* document = Target())
        document->same_scale_ = flag;
}

int DocumentGraphHooks::set_update_flag(int flag)
{
    program_.script_update_flag = flag;
    return flag;
}

void DocumentGraphHooks::set_retry_from_source(bool on)
{
    program_.retry_from_source = on;
}

// --- Vectors and traces -------------------------------------------------------------

bool DocumentGraphHooks::delete_vector(script::ScriptVector* v)
{
    graph::CGraphPlot* plot = nullptr;
    graph::CGraphTrace* trace = ShownTrace(v, &plot);
    // The document that holds the trace comes before the target document, so a vector shown
    // elsewhere is removed where it is shown.
    CTrovaDoc* document = trace ? DocumentOf(plot->GetScriptPlot()) : nullptr;
    if (!document)
        document = Target();
    // False tells the caller that no trace was removed. The vector itself is not touched here in
    // either case.
    if (!trace || !document || !document->HoldsPlot(plot))
        return false;
    document->RemoveTraceForScript(plot, trace);
    return true;
}

script::ScriptVector* DocumentGraphHooks::vector_from_trace(script::ScriptVector* v, bool record_source,
                                                            int update_flag)
{
    CTrovaDoc* document = Target();
    if (!document || !v)
        return nullptr;
    // A vector that belongs to no plot is treated as part of the current one, so both its scale
    // and its plot area come from there.
    script::ScriptPlot* owner = v->plot ? v->plot : script::plot_cur();
    graph::CGraphPlot* plot = document->HoldsPlot(graph_plot_of(owner)) ? graph_plot_of(owner) : nullptr;
    // A link that no longer leads to a trace is replaced by 0, and so is the scale mark 1, for
    // which ShownTrace also returns null.
    script::GraphLink link = ShownTrace(v) ? v->graph_link : 0;
    script::ScriptVector* scale = owner ? owner->default_scale : nullptr;
    script::ScriptVector* result = document->TraceForVector(plot, link, scale ? scale->name : std::string(), v->name,
                                                            owner, scale, v, false, false);
    if (!result)
        return nullptr;
    // A vector with a trace must outlive the command and is made permanent. One without a trace
    // loses the flag, so that the interpreter's collection can free it.
    if (result->graph_link)
        result->flags = static_cast<std::uint16_t>(result->flags | script::VEC_PERMANENT);
    else
        result->flags = static_cast<std::uint16_t>(result->flags & ~script::VEC_PERMANENT);
    // Only a vector without a source text of its own records where it was
    // read: a vector a script made keeps the text that re-creates it.
    if (record_source && result->plot && result->source_text.empty())
        result->source_text = result->name + " = " + result->plot->type_name + "." + result->name;
    // This comes before OntoCurrentScale because it changes the current plot. The copy then lives
    // in the current plot, both scales are the same vector, and the next call returns the copy as
    // it is.
    if (!program_.pending_plot_name.empty() && update_flag == 0)
        result = IntoPendingPlot(*document, result);
    return OntoCurrentScale(*document, result);
}

// A new interpreter plot, named by the pending name, that holds a copy of
// the vector on a copy of its plot's scale, with its plot area.
script::ScriptVector* DocumentGraphHooks::IntoPendingPlot(CTrovaDoc& document, script::ScriptVector* v)
{
    // Without a source plot there is no type, title or scale to take over, so the vector is
    // returned without a copy.
    script::ScriptPlot* source = v->plot;
    if (!source)
        return v;
    script::ScriptPlot* made = script::plot_alloc(source->type_name);
    made->name = document.GetUniquePlotName(false);
    made->title = source->title;
    made->date = source->date;
    made->cursors = source->cursors;
    made->x_low = source->x_low;
    made->x_high = source->x_high;
    made->document = reinterpret_cast<script::DocumentRef>(&document);
    // A source without a default scale leaves the new plot without one here as well.
    if (source->default_scale)
        made->default_scale = copy_into(made, source->default_scale);
    script::ScriptVector* copy = copy_into(made, v);
    // The plot is linked and made current only once it is filled, so the document builds the plot
    // area from a plot that already has its name, scale and vector.
    script::plot_link(made);
    script::plot_cur_set(made);
    document.MakePlotForScriptPlot(made->name, made);
    return copy;
}

// A vector of another plot read while the current plot has a scale of its
// own: a copy in the current plot, interpolated onto that scale when the
// two scales differ (over logarithms on a logarithmic x axis).
script::ScriptVector* DocumentGraphHooks::OntoCurrentScale(CTrovaDoc& document, script::ScriptVector* v)
{
    script::ScriptPlot* current = script::plot_cur();
    script::ScriptVector* to = current ? current->default_scale : nullptr;
    script::ScriptVector* from = v->plot ? v->plot->default_scale : nullptr;
    // A single value has nothing to interpolate and fits a scale of whatever length, and a vector
    // already on this scale needs no change. In both cases the vector itself is returned, not a
    // copy.
    if (!to || v->length <= 1 || from == to)
        return v;
    // A temporary: the collection after the command frees it.
    script::ScriptVector* copy = copy_into(current, v);
    copy->flags = static_cast<std::uint16_t>(copy->flags & ~script::VEC_PERMANENT);
    // Without a scale of its own, or with one equal to the target, the copy's values already match
    // point by point.
    if (!from || script::vec_equal(from, to) == 1)
        return copy;
    graph::CGraphPlot* shown = graph_plot_of(current);
    // HoldsPlot stands first so that the plot area is followed only when the document really has
    // it; otherwise the points are taken as linear.
    const bool log = document.HoldsPlot(shown) && shown->IsAxisLog(0);
    // A failed interpolation still yields a copy, with its values as they were on the old scale.
    if (!Resample(*copy, *from, *to, log))
        return copy;
    if (document.HoldsPlot(shown)) {
        shown->RefreshVectors();
        vector_changed(copy);
    }
    return copy;
}

// Moves the vector's values from one scale's points onto another's; false
// (the vector unchanged) when that fails.
bool DocumentGraphHooks::Resample(script::ScriptVector& v, const script::ScriptVector& from,
                                  const script::ScriptVector& to, bool log)
{
    // Only points that have both a value and a scale entry can be used: 100 values on a scale of
    // 80 entries give 80 points.
    const int old_length = std::min(v.length, from.length);
    // Linear interpolation needs at least two old points, and at least one new point to compute.
    if (old_length < 2 || to.length < 1)
        return false;
    const std::vector<double> old_points = scale_points(from, old_length, log);
    const std::vector<double> new_points = scale_points(to, to.length, log);
    // Real and imaginary parts go through the interpolation separately, since it works on plain
    // doubles. For a real vector the imaginary part is collected but not used.
    std::vector<double> re(static_cast<std::size_t>(old_length)), im(re.size());
    for (int i = 0; i < old_length; ++i) {
        re[static_cast<std::size_t>(i)] = v.cxpart(i).real();
        im[static_cast<std::size_t>(i)] = v.cxpart(i).imag();
    }
    const std::vector<double> new_re = interpolate(re, old_points, new_points);
    if (new_re.empty())
        return false;
    if (!v.complex_data) {
        script::vec_set_real(&v, script::RealData(new_re.begin(), new_re.end()));
        return true;
    }
    // The imaginary part is computed before anything is written, so a failure here leaves the
    // vector with its old values and never with only one part moved.
    const std::vector<double> new_im = interpolate(im, old_points, new_points);
    if (new_im.empty())
        return false;
    script::ComplexData values(new_re.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = script::cplx(new_re[i], new_im[i]);
    script::vec_set_complex(&v, std::move(values));
    return true;
}

void DocumentGraphHooks::vector_replaced(script::ScriptVector* v)
{
    graph::CGraphPlot* plot = nullptr;
    graph::CGraphTrace* trace = ShownTrace(v, &plot);
    // A vector that is not shown has no trace, and then nothing happens.
    if (CTrovaDoc* document = Target(); document && trace)
        document->OnScriptVectorReplaced(plot, trace);
}

void DocumentGraphHooks::vector_scaled(script::ScriptPlot* /*plot*/, script::ScriptVector* v)
{
    // Vectors with these two names are left out by name, so scaling them does not reach the
    // document.
    if (!v || v->name == "f_time" || v->name == "f_freq")
        return;
    if (CTrovaDoc* document = Target())
        document->OnScriptVectorScaled(v);
}

void DocumentGraphHooks::vector_updated(const script::ScriptVector* old_copy, script::ScriptVector* v)
{
    CTrovaDoc* document = Target();
    if (!document || !v)
        return;
    // The caller keeps old_copy, while the undo entry owns its vector through unique_ptr, hence a
    // second copy. It is stored before the change is announced, and is left out when the document
    // is set to use little memory.
    if (old_copy && !document->UseMinMem())
        document->AddVectorUndo(v, std::unique_ptr<script::ScriptVector>(script::vec_copy(old_copy)));
    vector_changed(v);
}

void DocumentGraphHooks::scale_replaced(script::ScriptVector* new_v, script::ScriptVector* old_v)
{
    graph::CGraphPlot* plot = TargetPlot();
    // The graph vector is found through the old interpreter vector, so this has to run while the
    // plot still refers to that one.
    graph::CGraphVector* shown = plot && old_v ? plot->FindGraphVector(old_v) : nullptr;
    if (shown && new_v)
        shown->AttachVector(new_v);
}

void DocumentGraphHooks::vector_changed(script::ScriptVector* v)
{
    graph::CGraphPlot* plot = nullptr;
    graph::CGraphTrace* trace = ShownTrace(v, &plot);
    if (CTrovaDoc* document = Target(); document && trace)
        document->OnScriptVectorChanged(plot, trace, v);
}

void DocumentGraphHooks::rename_trace(script::ScriptVector* v, const std::string& name)
{
    CTrovaDoc* document = Target();
    if (!document || !v)
        return;
    // Link 1 marks a scale, which has no trace of its own. It is found as a graph vector instead,
    // and the name changes in each trace of the plot that has that graph vector as its x.
    if (v->graph_link == 1) {
        graph::CGraphPlot* plot = TargetPlot();
        graph::CGraphVector* scale = plot ? plot->FindGraphVector(v) : nullptr;
        if (!scale)
            return;
        for (graph::CGraphTrace* t : plot->Traces())
            if (t->GetVector(0) == scale)
                t->SetVectorName(0, name, false);
        return;
    }
    if (graph::CGraphTrace* trace = ShownTrace(v)) {
        // The undo copy has to be taken before the name changes, or it would hold the new name.
        if (document->UndoRecordingOn())
            trace->TakeUndoCopy(1);
        trace->SetVectorName(1, name, false);
        document->TakeTraceUndo(trace, trace->ReleaseUndoCopy());
    }
}

void DocumentGraphHooks::destroy_trace(script::ScriptPlot* /*plot*/, script::ScriptVector* v)
{
    CTrovaDoc* document = Target();
    if (!document)
        return;
    // With a vector only its own trace goes; without one, the selected traces of the target plot
    // go.
    if (v) {
        delete_vector(v);
        return;
    }
    graph::CGraphPlot* shown = TargetPlot();
    if (!shown)
        return;
    // The selected traces are gathered first because removing one changes the plot's list, which
    // would upset a loop running over it.
    std::vector<graph::CGraphTrace*> selected;
    for (graph::CGraphTrace* t : shown->Traces())
        if (t->IsSelected())
            selected.push_back(t);
    for (graph::CGraphTrace* t : selected)
        document->RemoveTraceForScript(shown, t);
}

std::string DocumentGraphHooks::unique_name(const std::string& name)
{
    std::string unique = name;
    graph::MakeUniqueVectorName(unique);
    return unique;
}

bool DocumentGraphHooks::copy_to_document(script::ScriptVector* v, const std::string& document, const std::string& plot)
{
    graph::CGraphPlot* shown = nullptr;
    const graph::CGraphTrace* trace = ShownTrace(v, &shown);
    // The document that holds the trace does the copying, even when the script's target is another
    // document.
    CTrovaDoc* owner = trace ? DocumentOf(shown->GetScriptPlot()) : nullptr;
    return owner && owner->CopyTraceToDocument(trace, document, plot);
}

bool DocumentGraphHooks::set_units(script::ScriptVector* v, const std::string& units)
{
    // Units are set only for a vector that has a trace; otherwise the answer is false and the
    // vector keeps its units.
    graph::CGraphTrace* trace = ShownTrace(v);
    if (!trace || !Target())
        return false;
    script::vec_set_units_text(v, units);
    // Only the graph vectors that wrap this interpreter vector are refreshed, so setting units on
    // y leaves the trace's x alone. An entry may be null.
    for (graph::CGraphVector* shown : trace->Vectors())
        if (shown && shown->GetVector() == v)
            shown->Refresh();
    Target()->SetModifiedFlag();
    return true;
}

int DocumentGraphHooks::is_trace_name(const std::string& name)
{
    CTrovaDoc* document = Target();
    if (!document)
        return 0;
    // The name splits at its first dot: "tran1.out" looks for "out" in the plot "tran1", and
    // "tran1.a.b" looks for "a.b" there. A name without a dot is looked up in the target plot.
    const std::size_t dot = name.find('.');
    graph::CGraphPlot* plot =
        dot == std::string::npos ? TargetPlot() : document->GetPlotByName(name.substr(0, dot), false);
    const std::string y_name = dot == std::string::npos ? name : name.substr(dot + 1);
    return plot && plot->FindTraceByName(y_name) ? 1 : 0;
}

double DocumentGraphHooks::trace_axis(const script::ScriptVector* v, int which)
{
    graph::CGraphPlot* plot = nullptr;
    graph::CGraphTrace* trace = ShownTrace(v, &plot);
    // Axis 1 is y and axis 0 is x. A vector with a trace is asked about its y axis.
    int axis = 1;
    // A vector marked as a scale has no trace, so the first selected trace of the target plot
    // answers for the x axis.
    if (!trace && v && v->graph_link == 1 && (plot = TargetPlot()) != nullptr) {
        trace = plot->GetFirstSelectedTrace();
        axis = 0;
    }
    if (!trace)
        return 0.0;
    if (which == 0)
        return trace->GetAxisMin(axis, false);
    if (which == 1)
        return trace->GetAxisMax(axis, false);
    // Other values of which ask for the step count. A linear axis always gives 10; a logarithmic
    // one gives the distance between its limits rounded to a whole number, so limits of 0 and 3.02
    // give 3.
    if (!trace->IsLog(axis))
        return 10.0;
    return std::round(trace->GetAxisMax(axis, true) - trace->GetAxisMin(axis, true));
}

void DocumentGraphHooks::plot_vector(script::ScriptVector* y, script::ScriptVector* x)
{
    CTrovaDoc* document = Target();
    if (!document || !y)
        return;
    // Without an x the current plot's default scale is taken, and if that is missing too, nothing
    // is plotted.
    if (!x)
        x = script::plot_cur() ? script::plot_cur()->default_scale : nullptr;
    if (!x)
        return;
    // Takes y and x by reference: when it makes a new plot, both come back as the copies in that
    // plot.
    graph::CGraphPlot* plot = PlotForVector(*document, y, x);
    if (!plot)
        return;
    // Read only now because PlotForVector may have made another plot current.
    script::ScriptPlot* current = script::plot_cur();
    // Both vectors have to live in the current plot. Those that came back from a new plot already
    // do; others, such as a y read from a second plot, are copied in.
    if (y->plot != current)
        y = copy_into(current, y);
    if (x->plot != current)
        x = copy_into(current, x);
    graph::CGraphPlot* shown_in = nullptr;
    graph::CGraphTrace* trace = ShownTrace(y, &shown_in);
    // An existing trace is passed on only if it already shows y against this x, or if it is in the
    // same plot and keeps_plot_scale accepts it. Otherwise null is passed along with the two
    // vectors.
    if (trace && trace->GetDvec(0) != x && !(shown_in == plot && keeps_plot_scale(*trace, current, x)))
        trace = nullptr;
    document->PlotVectorAgainst(plot, trace, x->name, y->name, current, x, y);
    // The scale receives the mark 1 only when it has no link yet, so a scale that is also shown as
    // a trace keeps the link to that trace.
    if (script::ScriptVector* scale = y->plot ? y->plot->default_scale : nullptr; scale && !scale->graph_link)
        scale->graph_link = 1;
}

// The plot that takes y: a new one when a name is pending or the x units
// differ from the plot's; the current plot's, made when it has none.
graph::CGraphPlot* DocumentGraphHooks::PlotForVector(CTrovaDoc& document, script::ScriptVector*& y,
                                                     script::ScriptVector*& x)
{
    graph::CGraphPlot* plot = TargetPlot();
    bool needs_new = !program_.pending_plot_name.empty();
    // A plot without traces has no x vector to compare with, so its units stay empty and whatever
    // x comes in is accepted.
    const graph::CGraphVector* plot_x = plot && !plot->Traces().empty() ? plot->GetXVector(false) : nullptr;
    const std::string plot_units = plot_x ? plot_x->GetUnitsText() : std::string();
    const std::string x_units = script::vec_get_units_text(x);
    if (!needs_new && !plot_units.empty() && plot_units != x_units) {
        // Two reference vectors belong on the existing plot and never open a new one for their
        // units. An x without units takes over the plot's; an x with different units is refused
        // with a message and null.
        if ((x->flags & script::VEC_REFERENCE) && (y->flags & script::VEC_REFERENCE)) {
            if (!x_units.empty()) {
                script::script_fprintf(script::Stream::Err,
                                       "Error: Reference trace is incompatible with the current plot.\n");
                return nullptr;
            }
            script::vec_set_units_text(x, plot_units);
        } else {
            // Null clears the way for a name not given by the script, since the new plot is needed
            // for its units and not by request.
            document.SetPendingPlotName(nullptr);
            needs_new = true;
        }
    }
    if (needs_new)
        return NewPlotFor(document, y, x);
    if (plot)
        return plot;
    // The current plot has no area yet, so the plot that owns x becomes current and receives one.
    script::ScriptPlot* owner = x->plot ? x->plot : script::plot_cur();
    script::plot_cur_set(owner);
    std::string name = owner->type_name;
    // When the plot has no type name, the title up to its first dot is used: "amp.cir" gives
    // "amp". For a title without a dot, find returns npos and substr yields the whole title.
    if (name.empty())
        name = owner->title.substr(0, owner->title.find('.'));
    return document.MakePlotForScriptPlot(name, owner, false);
}

// A new interpreter plot named by the pending name, holding copies of the
// scale, x and y, with its plot area.
graph::CGraphPlot* DocumentGraphHooks::NewPlotFor(CTrovaDoc& document, script::ScriptVector*& y,
                                                  script::ScriptVector*& x)
{
    script::ScriptPlot* current = script::plot_cur();
    // Type, title and date come from the plot that owns x, while the scale below comes from the
    // current plot; the two can differ.
    script::ScriptPlot* source = x->plot ? x->plot : current;
    script::ScriptPlot* made = script::plot_alloc(source ? source->type_name : std::string());
    made->name = document.GetUniquePlotName(false);
    if (source) {
        made->title = source->title;
        made->date = source->date;
    }
    made->document = reinterpret_cast<script::DocumentRef>(&document);
    // The plot's own scale when it has one: a loaded plot keeps its scale
    // first, where the scale rule of plots made by let would miss it.
    script::ScriptVector* scale = !current                 ? nullptr
                                  : current->default_scale ? current->default_scale
                                                           : script::plot_default_scale(current);
    script::ScriptVector* x_copy = nullptr;
    // A scale serves only if it has as many points as x. With 1000 points against 200 it is left
    // out, and the copy of x becomes the default scale instead.
    if (scale && scale->length == x->length) {
        made->default_scale = copy_into(made, scale);
        // When x is itself the scale, one copy fills both roles; two copies would make the plot's
        // scale and the trace's x different vectors.
        if (scale == x)
            x_copy = made->default_scale;
    }
    if (!x_copy)
        x_copy = copy_into(made, x);
    if (!made->default_scale)
        made->default_scale = x_copy;
    // The caller's y and x are replaced by the copies, so what is plotted next belongs to the new
    // plot. The source vectors stay where they were.
    y = copy_into(made, y);
    x = x_copy;
    script::plot_link(made);
    script::plot_cur_set(made);
    return document.MakePlotForScriptPlot(made->name, made);
}

bool DocumentGraphHooks::set_vector(const std::string& name)
{
    CTrovaDoc* document = Target();
    // Without a document the answer is true, so only a document that does not know the name
    // reports a failure.
    return !document || document->SelectTraceByName(name);
}

// --- Cursors, limits and styles -------------------------------------------------------

int DocumentGraphHooks::cursor_count()
{
    CTrovaDoc* document = Target();
    if (!document)
        return 0;
    // A document whose plots are all still pending has no current plot, so its first pending plot
    // is counted.
    graph::CGraphPlot* plot = document->CurrentPlot();
    if (!plot && !document->PendingPlots().empty())
        plot = document->PendingPlots().front();
    return plot ? static_cast<int>(plot->Cursors().size()) : 0;
}

void DocumentGraphHooks::apply_cursor(int n)
{
    graph::CGraphPlot* plot = TargetPlot();
    script::ScriptPlot* own = script::plot_cur();
    // The index comes from the script and is checked at both ends before it is used on the
    // interpreter plot's cursor list.
    if (!plot || !own || n < 0 || static_cast<std::size_t>(n) >= own->cursors.size())
        return;
    const double value = own->cursors[static_cast<std::size_t>(n)];
    // A cursor that was never set on the interpreter plot leaves the plot area's own cursor where
    // it is.
    if (value == script::CURSOR_UNSET)
        return;
    plot->SetCursor(n, value, false);
}

void DocumentGraphHooks::home_cursors_view()
{
    CTrovaDoc* document = Target();
    graph::CGraphPlot* plot = document ? document->CurrentPlot() : nullptr;
    if (!plot)
        return;
    // Cursor 0 goes to the left end of the x range and cursor 1 to the right, and the cursor bar
    // is updated once both are in place.
    plot->SetCursor(0, plot->GetXMin(), false);
    plot->SetCursor(1, plot->GetXMax(), false);
    document->UpdateCursorBar();
}

void DocumentGraphHooks::set_x_limits(int axis, double low, double high)
{
    CTrovaDoc* document = Target();
    graph::CGraphPlot* plot = TargetPlot();
    if (!document || !plot)
        return;
    // A logarithmic axis needs positive limits at least one decade apart: 1 to 10 is accepted,
    // while 2 to 15 spans about 0.88 and is refused with a beep. Reversed limits give a negative
    // span and fail too, as does NaN, since the whole condition is negated.
    if (plot->IsAxisLog(axis) && !(low > 0 && high > 0 && std::log10(high) - std::log10(low) >= 1)) {
        document->Shell().Beep(ViewerShell::Icon::Error);
        return;
    }
    // Despite the method's name the axis is passed through, so other axes can be set as well; the
    // last argument is true only for axis 0.
    plot->SetLimits(axis, low, high, true, axis == 0);
    program_.Preferences().Edit().rescale_mode = 0;
    document->Shell().UpdateViews(*document);
}

void DocumentGraphHooks::autoscale(bool link, bool tile, bool x_axis)
{
    CTrovaDoc* document = Target();
    graph::CGraphPlot* plot = TargetPlot();
    if (!document || !plot)
        return;
    // When both flags are set, link wins over tile; with neither, the plot is scaled unlinked.
    if (link)
        plot->AutoscaleLink(false, true, x_axis);
    else if (tile)
        plot->AutoscaleTile(false, true, x_axis);
    else
        plot->AutoscaleUnlink(false, true, x_axis);
    program_.Preferences().Edit().rescale_mode = 0;
    document->Shell().UpdateViews(*document);
}

void DocumentGraphHooks::set_autoscale_mode(int mode)
{
    program_.Preferences().Edit().rescale_mode = mode;
}

int DocumentGraphHooks::set_scale_type(bool x_log, bool y_log)
{
    CTrovaDoc* document = Target();
    graph::CGraphPlot* plot = TargetPlot();
    if (!document || !plot)
        return 0;
    // The first word of each constant is for x and the second for y, so kScaleLogLinear means
    // logarithmic x with linear y.
    const int id = x_log ? (y_log ? CTrovaDoc::kScaleLogLog : CTrovaDoc::kScaleLogLinear)
                         : (y_log ? CTrovaDoc::kScaleLinearLog : CTrovaDoc::kScaleLinear);
    // Only the two refusals for zeros in the data, which have no logarithm, reach the script as
    // codes of their own. Success and the remaining results both give 0, as does a missing plot.
    switch (document->ChangeScaleType(id, true, plot)) {
    case CTrovaDoc::kScaleTypeXHasZero: return kScaleXHasZero;
    case CTrovaDoc::kScaleTypeYHasZero: return kScaleYHasZero;
    default: return 0;
    }
}

void DocumentGraphHooks::set_trace_style(int style, int width, bool line, bool alternate)
{
    graph::CGraphTrace* trace = CurrentTrace();
    if (!trace) {
        script::script_fprintf(script::Stream::Err, "Error: No active plot.\n");
        return;
    }
    trace->SetLineStyle(style)->SetWidth(width)->SetAddLine(line ? 1 : 0)->SetAlternate(alternate ? 1 : 0);
    // Target is used without a test because a current trace was found, and CurrentTrace finds one
    // only through a target document.
    Target()->SetModifiedFlag();
    Target()->Shell().UpdateViews(*Target());
}

void DocumentGraphHooks::set_trace_color(std::uint32_t rgb)
{
    graph::CGraphTrace* trace = CurrentTrace();
    if (!trace)
        return;
    // The whole style is read, changed in its colour alone and written back, so line style and
    // width stay as they are.
    graph::TraceStyle style = trace->Style();
    style.colour = rgb;
    trace->SetStyle(style);
    Target()->SetModifiedFlag();
    Target()->Shell().UpdateViews(*Target());
}

script::GraphHooks::LinkAnswer DocumentGraphHooks::link_master(std::string& plot_name)
{
    // The master-trace link itself comes with the auto labels; a plot without
    // a current trace can never be its master.
    graph::CGraphPlot* plot = TargetPlot();
    if (!plot)
        return LinkAnswer::NoActivePlot;
    // The name is filled in although the answer is a refusal, so the caller can still tell which
    // plot was meant.
    plot_name = plot->GetName();
    return LinkAnswer::NotEligible;
}

void DocumentGraphHooks::smith_plot(bool /*make*/)
{
    // Smith charts are made and removed by the document's scale-type
    // commands, which do not exist yet: no document answers.
}

// --- Labels and the document --------------------------------------------------------

bool DocumentGraphHooks::make_label(const std::string& function, const std::optional<std::string>& text)
{
    CTrovaDoc* document = Target();
    // A missing text is passed to the document as an empty one.
    if (!document || !document->MakeLabelFromScript(function, text.value_or(std::string())))
        return false;
    // Once the label is made, the output still waiting in the bridge is dropped, except while an
    // abort is pending, when it is kept.
    if (document->Bridge() && !script::abort_flag())
        document->Bridge()->PendingOutput().clear();
    return true;
}

bool DocumentGraphHooks::move_label(int x, int y)
{
    CTrovaDoc* document = Target();
    return document && document->MoveLabelFromScript(x, y);
}

script::GraphHooks::LabelAnswer DocumentGraphHooks::set_label(LabelProperty property, const std::string& value)
{
    // The property's number is the index into these names, so their order has to match the order
    // of LabelProperty.
    static constexpr const char* kNames[] = {"border", "transparent", "rotated", "justify"};
    CTrovaDoc* document = Target();
    if (!document)
        return LabelAnswer::NoDocument;
    // Checked apart from the value, so that the script can tell a missing label from a refused
    // value.
    if (!document->GetLastLabel())
        return LabelAnswer::NoLabel;
    return document->SetLabelPropertyFromScript(kNames[static_cast<int>(property)], value) ? LabelAnswer::Set
                                                                                           : LabelAnswer::ValueRefused;
}

void DocumentGraphHooks::set_label_type(bool rich)
{
    // Sets the same preference that OnUseRichTextLabels toggles.
    program_.Preferences().Edit().rich_text = rich ? 1 : 0;
}

bool DocumentGraphHooks::set_margins(int top, int bottom, int left, int right)
{
    CTrovaDoc* document = Target();
    // Plots that are only pending do not count: margins are refused until the document has a real
    // one.
    if (!document || document->Plots().empty())
        return false;
    document->margin_top_ = top;
    document->margin_bottom_ = bottom;
    document->margin_left_ = left;
    document->margin_right_ = right;
    document->SetModifiedFlag();
    document->Shell().UpdateViews(*document);
    return true;
}

bool DocumentGraphHooks::set_document(const std::string& title)
{
    CTrovaDoc* document = program_.FindDocumentByTitle(title);
    if (!document)
        return false;
    document->Shell().ActivateDocument(*document);
    // Target asks the interpreter's current plot first, so this choice guides later calls only
    // when that plot names no open document and no document has a loaded context.
    program_.SetActiveDocument(document);
    return true;
}

bool DocumentGraphHooks::run_text(const std::string& text)
{
    // Unlike the other calls, this one prefers the active document and falls back on Target only
    // when there is none.
    CTrovaDoc* document = program_.ActiveDocument();
    if (!document)
        document = Target();
    if (!document || !document->Bridge())
        return false;
    // The text is queued and not run here, so true means only that a document accepted it.
    document->Bridge()->QueueScript(text);
    return true;
}

// --- The windows ------------------------------------------------------------------------

bool DocumentGraphHooks::message_box(const std::string& text)
{
    return program_.Shell().AskOkCancel(text, "From Script");
}

void DocumentGraphHooks::beep(BeepKind kind)
{
    program_.Shell().Beep(icon_of(kind));
}

void DocumentGraphHooks::pump_messages()
{
    program_.Shell().PumpMessages();
}

void DocumentGraphHooks::serve_requests()
{
    // Requests to stop a script reach the viewer as window messages.
    program_.Shell().PumpMessages();
}

int DocumentGraphHooks::calc_digits()
{
    return program_.Preferences().Values().calc_digits;
}

double DocumentGraphHooks::accumulator()
{
    double value = 0;
    const std::string text = program_.Shell().AccumulatorText();
    // Empty text and text that is not a number both give 0.0, so the script cannot tell them from
    // a real zero.
    if (text.empty() || !ParseEngNumber(text.c_str(), value))
        return 0.0;
    return value;
}

void DocumentGraphHooks::load_accumulator(const std::string& text)
{
    program_.Shell().SetAccumulatorText(text);
}

// --- Data sources, updates, DSP and the launcher --------------------------------------
// The Add Waveform dialog's data sources, the DSP co-simulation filter and
// the update commands are not reachable from the documents yet: these
// answer as "no document". The project folder, the parameter values and the
// value prompts go through the shell's suite link and prompts.

bool DocumentGraphHooks::print_all()
{
    return false;
}

std::string DocumentGraphHooks::project_folder()
{
    const SuiteLink* link = program_.Shell().GetSuiteLink();
    // A missing link, a closed one and an empty folder all give the same empty answer.
    if (!link || !link->IsOpen())
        return {};
    const std::string folder = link->ProjectFolder();
    if (folder.empty())
        return {};
    std::string native = platform::nativePathFor(folder);
    // Trailing slashes go, so that "/work/amp//" becomes "/work/amp". The size test keeps the root
    // "/" from shrinking to nothing.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

std::optional<std::string> DocumentGraphHooks::script_environment(const std::string& name)
{
    return GraphHooks::script_environment(name);
}

std::string DocumentGraphHooks::map_symbol(const std::string& /*address*/)
{
    return {};
}

script::ScriptVector* DocumentGraphHooks::parse_time_value(const std::string& function, const std::string& arg)
{
    // Only these two function names are served; for other names null is returned.
    if (function == "getparval")
        return CTrovaScriptGetParamValue(program_.Shell(), arg);
    if (function == "askvalue")
        return CTrovaScriptAskValue(program_.Shell(), arg);
    return nullptr;
}

bool DocumentGraphHooks::is_dsp_source()
{
    return program_.Shell().AddTraceFilterProgId() == "Trova.DspComFilter";
}

bool DocumentGraphHooks::is_dsp_node(const std::string& /*name*/)
{
    return false;
}

bool DocumentGraphHooks::dsp_value_request()
{
    return false;
}

int DocumentGraphHooks::write_dsp(const std::string& /*name*/, double /*value*/)
{
    return kDspNoFilter;
}

bool DocumentGraphHooks::set_source(const std::string& name)
{
    return program_.Shell().OpenWaveformSource(name);
}

bool DocumentGraphHooks::updating()
{
    CTrovaDoc* document = Target();
    return document && document->IsUpdating();
}

void DocumentGraphHooks::update()
{
    // The update is stored in requested_update and not run here. A further request made before it
    // runs replaces the first, so one update results.
    CTrovaDoc* document = Target();
    if (!document)
        return;
    // The line that asked may close the document before it ends.
    program_.requested_update = [&program = program_, document] {
        // The stored pointer is compared with the open documents before it is followed, and the
        // update is dropped if its document is gone.
        if (program.IsDocumentOpen(document))
            document->OnUpdateUsingSelectedMode();
    };
}

void DocumentGraphHooks::stop_stream() {}

std::optional<std::string> DocumentGraphHooks::ask_values(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    return CTrovaScriptAskValues(program_.Shell(), pairs);
}

} // namespace graphdoc
