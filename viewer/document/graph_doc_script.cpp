// Traces and plot areas that interpreter commands make: newplot, let and
// plot show interpreter vectors as traces of the document, and a plot made
// by a script waits in the pending list until a script plots into it.
#include "viewer/document/graph_doc.h"

#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>

namespace graphdoc {

namespace {

// The DSP co-simulation filter: its vectors are read from the source first.
constexpr const char* kDspFilterProgId = "Trova.DspComFilter";

// The name without its plot prefix (up to and including the first '.').
std::string strip_plot(const std::string& name)
{
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

graph::CGraphTrace* trace_of(script::GraphLink link)
{
    return link > 1 ? reinterpret_cast<graph::CGraphTrace*>(link) : nullptr;
}

script::GraphLink link_of(graph::CGraphTrace* trace)
{
    return reinterpret_cast<script::GraphLink>(trace);
}

bool contains(const graph::TraceList& list, const graph::CGraphTrace* trace)
{
    return std::find(list.begin(), list.end(), trace) != list.end();
}

// The same values: the same buffers, or the same length and bytes.
bool same_data(const graph::CGraphVector* shown, const script::ScriptVector* v)
{
    if (!shown || !v || shown->GetLength() != v->length)
        return false;
    const graph::CGraphVector::Data data = shown->GetData();
    const std::size_t n = static_cast<std::size_t>(v->length);
    if (v->re() && data.real)
        return v->re() == data.real || std::memcmp(v->re(), data.real, n * sizeof(double)) == 0;
    if (v->cx() && data.complex)
        return v->cx() == data.complex || std::memcmp(v->cx(), data.complex, n * sizeof(script::cplx)) == 0;
    return false;
}

// A copy of the scale (the interpreter shares the data of copies) would
// only be drawn against itself.
bool shares_data(const script::ScriptVector* v, const script::ScriptVector* scale)
{
    return scale && v->real_data == scale->real_data && v->complex_data == scale->complex_data;
}

// A name differs unless equal (ignoring case) or equal after its plot prefix.
bool name_changed(const std::string& given, const std::string& shown)
{
    if (script::text_eq_nocase(given, shown))
        return false;
    const std::size_t dot = given.find('.');
    return !(dot != std::string::npos && dot > 0 && script::text_eq_nocase(given.substr(dot + 1), shown));
}

} // namespace

bool CTrovaDoc::HoldsPlot(const graph::CGraphPlot* plot) const
{
    return plot && (std::find(plots_.begin(), plots_.end(), plot) != plots_.end() ||
                    std::find(pending_plots_.begin(), pending_plots_.end(), plot) != pending_plots_.end());
}

bool CTrovaDoc::SelectPlotForScript(graph::CGraphPlot* plot)
{
    if (!HoldsPlot(plot))
        return false;
    SetCurrentPlot(plot);
    return true;
}

// --- The vector-to-trace entry ----------------------------------------------------

script::ScriptVector* CTrovaDoc::TraceForVector(graph::CGraphPlot*& plot, script::GraphLink& link,
                                                const std::string& x_name, const std::string& y_name,
                                                script::ScriptPlot* script_plot, script::ScriptVector* x,
                                                script::ScriptVector* y, bool no_source, bool force_new)
{
    if (!y || script::text_eq_nocase(y_name, "null"))
        return nullptr;
    const bool from_source_first = program_.retry_from_source || AddTraceFilterProgId() == kDspFilterProgId;
    script::ScriptVector* result = nullptr;
    if (from_source_first && !no_source && !force_new)
        result = AddTraceFromSource(plot, link, x_name, y_name, script_plot, x, y);
    if (!result) {
        if ((link == 0 || force_new) && x && y->has_data())
            result = AddTraceFromVector(plot, link, x_name, y_name, script_plot, x, y);
        else if (plot)
            result = ReattachTraceToVector(plot, link, x_name, y_name, script_plot, x, y, no_source);
        if (!result && !no_source && !from_source_first)
            result = AddTraceFromSource(plot, link, x_name, y_name, script_plot, x, y);
    }
    if (result && result->complex_data)
        result->flags = static_cast<std::uint16_t>((result->flags & ~script::VEC_REAL) | script::VEC_COMPLEX);
    return result;
}

// --- Reading a vector afresh from the data source --------------------------------

void CTrovaDoc::DropReadTrace::operator()(graph::CGraphTrace* trace) const
{
    if (!trace)
        return;
    // The x data stay with the x record; the y record keeps its data and
    // loses nothing when the graph vectors go.
    if (graph::CGraphVector* x = trace->GetVector(0)) {
        x->StoreToVector(false);
        x->DetachVector();
    }
    if (graph::CGraphVector* y = trace->GetVector(1))
        y->DetachVector();
    graph::CGraphTrace::DeleteVectors(trace);
}

script::ScriptVector* CTrovaDoc::AddTraceFromSource(graph::CGraphPlot*& plot, script::GraphLink& link,
                                                    const std::string& x_name, const std::string& y_name,
                                                    script::ScriptPlot* script_plot, script::ScriptVector* x,
                                                    script::ScriptVector* y)
{
    if (!y || (plot && program_.pending_plot_name.empty() && !HoldsPlot(plot)))
        return nullptr;
    ReadTrace read(Shell().ReadSourceVector(x_name, y_name).trace);
    if (!read || !read->GetVector(0) || !read->GetVector(1))
        return nullptr;
    if (same_data(read->GetVector(1), y))
        return y;
    const bool live = AddTraceFilterProgId() == kDspFilterProgId;
    if (live)
        if (script::ScriptVector* shown = RefreshLiveValue(plot, link, y_name, *read))
            return shown;
    script::ScriptVector* v = SourceTarget(script_plot, y, y_name);
    if (!v)
        return nullptr;
    if (v == y)
        read->GetVector(0)->SetImplicitX(x_name.empty() || (x && script::text_eq_nocase(x_name, x->name)));
    TakeReadData(*v, *read->GetVector(1));
    v->flags = static_cast<std::uint16_t>(v->flags | script::VEC_PERMANENT | (live ? script::VEC_DSP_VALUE : 0));
    if (program_.script_update_flag) {
        // An expression under evaluation takes the values; no trace shows them.
        link = 0;
        const std::string type_name = script_plot ? script_plot->type_name : std::string();
        AppendSourceLine(*v, type_name + "." + v->name + " = " + y_name);
        return v;
    }
    read->GetVector(1)->AttachVector(v);
    v->graph_link = link_of(read.get());
    link = v->graph_link;
    read->UpdateSourceText(1, program_.pending_plot_name);
    return PlaceSourceTrace(plot, link, script_plot, x, v, read);
}

// A live value of the DSP-communicator source shown as "default" versus its
// name takes the first value read; the vector it shows, or null.
script::ScriptVector* CTrovaDoc::RefreshLiveValue(graph::CGraphPlot* plot, script::GraphLink& link,
                                                  const std::string& y_name, const graph::CGraphTrace& read)
{
    graph::CGraphTrace* shown = plot ? plot->FindTrace("default", strip_plot(y_name), true) : nullptr;
    script::ScriptVector* held = shown ? shown->GetDvec(1) : nullptr;
    const graph::CGraphVector::Data data = read.GetVectorData(1);
    if (!held || !held->real_data || !(held->flags & script::VEC_DSP_VALUE) || held->length != data.length ||
        data.length < 1 || !data.real)
        return nullptr;
    held->re_mut()[0] = data.real[0];
    if (graph::CGraphVector* gv = shown->GetVector(1))
        gv->Refresh();
    link = link_of(shown);
    return held;
}

// A permanent vector keeps its data: the read goes to a new vector of the
// same name in the interpreter plot (null when there is no plot to hold it).
script::ScriptVector* CTrovaDoc::SourceTarget(script::ScriptPlot* script_plot, script::ScriptVector* y,
                                              const std::string& y_name)
{
    if (!(y->flags & script::VEC_PERMANENT))
        return y;
    script::ScriptPlot* owner = script_plot ? script_plot : y->plot;
    if (!owner)
        return nullptr;
    script::ScriptVector* made = script::vec_alloc();
    made->name = y_name;
    made->flags = script::VEC_REAL;
    CScriptBridge::RelinkVector(owner, made);
    return made;
}

// The vector takes the read values (sharing the graph vector's buffers)
// under its name without a plot prefix.
void CTrovaDoc::TakeReadData(script::ScriptVector& v, const graph::CGraphVector& read_y)
{
    v.name = strip_plot(v.name);
    v.real_data = read_y.real_data();
    v.complex_data = read_y.complex_data();
    v.length = read_y.GetLength();
    const std::uint16_t kind = v.complex_data ? script::VEC_COMPLEX : script::VEC_REAL;
    v.flags = static_cast<std::uint16_t>((v.flags & ~(script::VEC_REAL | script::VEC_COMPLEX)) | kind);
}

// A line for the vector's source text (none in memory-saving mode).
void CTrovaDoc::AppendSourceLine(script::ScriptVector& v, const std::string& line) const
{
    if (!bridge_)
        return;
    DocumentScope own(*this);
    script::vec_append_source_line(v, line);
}

script::ScriptVector* CTrovaDoc::PlaceSourceTrace(graph::CGraphPlot*& plot, script::GraphLink& link,
                                                  script::ScriptPlot* script_plot, script::ScriptVector* x,
                                                  script::ScriptVector* v, ReadTrace& read)
{
    const bool new_plot = SourceNeedsNewPlot(plot, *read, script_plot, x);
    if (new_plot && IsUpdating() && UpdateMode() == 1) {
        DropToUpdatedPlot(plot, *read, v);
        v->graph_link = 0;
        link = 0;
        return v;
    }
    if (new_plot && (!program_.pending_plot_name.empty() || !current_plot_ || !same_scale_)) {
        // A plot named by newplot mirrors an interpreter plot of its own: two
        // plot areas never share one.
        if (!program_.pending_plot_name.empty())
            script_plot = nullptr, x = nullptr;
        plot = PendingPlotFor(*read, script_plot, x, *v);
    } else {
        if (!plot)
            plot = current_plot_;
        if (!new_plot && x && plot)
            ShareEqualX(*plot, *read);
    }
    graph::CGraphTrace* trace = read.get();
    if (!plot || !AddTrace(plot, trace, false)) {
        // Nothing shows the vector: the collection after the command takes it.
        v->flags = static_cast<std::uint16_t>(v->flags & ~script::VEC_PERMANENT);
        v->graph_link = 0;
        link = 0;
        return nullptr;
    }
    static_cast<void>(read.release());
    return trace->GetDvec(1);
}

// Whether the read trace needs a plot of its own; the plot used may change
// (an update into the plot of the pending name), and a trace whose x does
// not suit the current plot leaves the interpreter plot and x behind.
bool CTrovaDoc::SourceNeedsNewPlot(graph::CGraphPlot*& plot, const graph::CGraphTrace& read,
                                   script::ScriptPlot*& script_plot, script::ScriptVector*& x)
{
    const bool pending = !program_.pending_plot_name.empty();
    const bool needed = !plot || pending;
    if (!plot || plot->Traces().empty())
        return needed;
    if (current_plot_ && current_plot_ == smith_plot_)
        for (graph::CGraphPlot* p : plots_)
            if (p != smith_plot_) {
                SetCurrentPlot(p);
                break;
            }
    const graph::CGraphTrace* current = plot->GetCurrentTrace();
    if (current && current->GetScaleKey(0) == read.GetScaleKey(0) && !pending)
        return needed;
    if (pending && IsUpdating() && update_run_number_ > 0)
        if (graph::CGraphPlot* named = GetPlotByName(program_.pending_plot_name, true)) {
            SetCurrentPlot(named);
            plot = named;
            if (named->GetScriptPlot())
                named->GetScriptPlot()->default_scale = x;
            return false;
        }
    if (same_scale_ || !current_plot_)
        return needed;
    const graph::CGraphVector* read_x = read.GetVector(0);
    const graph::CGraphVector* scale = current_plot_->FindScaleVector();
    const graph::CGraphVector* first_x = current_plot_->GetXVector(false);
    if ((scale && read_x->IsCompatible(*scale, true)) || (first_x && read_x->IsCompatible(*first_x, true)))
        return needed;
    x = nullptr;
    script_plot = nullptr;
    return true;
}

// An update that adds its traces takes no plot of its own: the read data
// stay in the vector and the trace goes.
void CTrovaDoc::DropToUpdatedPlot(graph::CGraphPlot* plot, const graph::CGraphTrace& read, script::ScriptVector* /*v*/)
{
    const graph::CGraphPlot* used = plot ? plot : current_plot_;
    if (used && !used->AcceptsXVector(read.GetDvec(0)))
        script::script_fprintf(script::Stream::Err, "ERROR: Cannot update to a different x axis.\n");
}

// A plot area of its own for the read trace at the head of the pending
// list; the vector moves into its interpreter plot.
graph::CGraphPlot* CTrovaDoc::PendingPlotFor(graph::CGraphTrace& read, script::ScriptPlot* script_plot,
                                             script::ScriptVector* x, script::ScriptVector& v)
{
    graph::CGraphPlot* made = CreatePlot(&read, script_plot, x);
    if (!made)
        return nullptr;
    pending_plots_.push_front(made);
    AppendSourceLine(v, "newplot " + made->GetName());
    program_.pending_plot_name.clear();
    script::ScriptPlot* owner = made->GetScriptPlot();
    if (!owner)
        return made;
    owner->document = reinterpret_cast<script::DocumentRef>(this);
    owner->graph_plot = reinterpret_cast<script::GraphPlotRef>(made);
    if (v.plot != owner) {
        if (v.plot)
            CScriptBridge::UnlinkVector(v.plot, &v);
        CScriptBridge::RelinkVector(owner, &v);
    }
    return made;
}

// The read x takes the plot's first x graph vector when their values agree.
void CTrovaDoc::ShareEqualX(graph::CGraphPlot& plot, graph::CGraphTrace& read)
{
    graph::CGraphVector* first = plot.Traces().empty() ? nullptr : plot.GetXVector(false);
    graph::CGraphVector* own = read.GetVector(0);
    if (!first || !own || first == own || !first->IsEqual(*own, false))
        return;
    read.SetVector(0, first);
    own->DetachVector();
    delete own;
}

script::ScriptVector* CTrovaDoc::AddTraceFromVector(graph::CGraphPlot*& plot, script::GraphLink& link,
                                                    const std::string& x_name, const std::string& y_name,
                                                    script::ScriptPlot* script_plot, script::ScriptVector* x,
                                                    script::ScriptVector* y)
{
    if (y->length == 1)
        return y;
    const std::string name = strip_plot(y_name);
    graph::CGraphTrace* found = plot ? plot->FindTrace(x_name, name, true) : nullptr;
    if (found) {
        if (!IsUpdating() && same_data(found->GetVector(1), y))
            return nullptr;
        const bool hidden = contains(plot->Removed(), found);
        if (!hidden)
            found->TakeUndoCopy(1);
        found->AttachVector(1, y);
        y->graph_link = link_of(found);
        link = y->graph_link;
        TakeTraceUndo(found, found->ReleaseUndoCopy());
        if (!hidden && !IsUpdating() && current_plot_)
            GraphAutoscale(*current_plot_, false, false);
        return y;
    }
    if (plot && x && !program_.pending_plot_name.empty())
        return ParkInNamedPlot(plot, link, name, x, y) ? y : nullptr;
    return AddVectorTrace(plot, link, x_name, name, script_plot, x, y) ? y : nullptr;
}

// The plot of the pending name mirrors an interpreter plot of its own: its
// scale is made from the trace's x, so the trace shows a copy of x and the
// vector x keeps serving its own plot.
bool CTrovaDoc::ParkInNamedPlot(graph::CGraphPlot*& plot, script::GraphLink& link, const std::string& y_name,
                                script::ScriptVector* x, script::ScriptVector* y)
{
    graph::CGraphTrace* made = nullptr;
    try {
        graph::CGraphVector shown_x(x->name, x, 0);
        auto x_copy = std::make_unique<graph::CGraphVector>(shown_x, true);
        shown_x.DetachVector();
        auto y_vector = std::make_unique<graph::CGraphVector>(y_name, y, 1);
        made = new graph::CGraphTrace(x_copy.get(), y_vector.get(), 0, Preferences().StyleTables());
        static_cast<void>(x_copy.release());
        static_cast<void>(y_vector.release());
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to create traces.", ViewerShell::Icon::Error);
        return false;
    }
    graph::CGraphPlot* named = PendingPlotFor(*made, nullptr, nullptr, *y);
    if (!named || !AddUpdatedTrace(named, made)) {
        // The records stay as they were: only the graph side goes.
        made->GetVector(0)->DetachVector();
        made->GetVector(1)->DetachVector();
        graph::CGraphTrace::DeleteVectors(made);
        return false;
    }
    plot = named;
    y->graph_link = link_of(made);
    link = y->graph_link;
    return true;
}

// A new trace of y against x in the plot (a new pending plot area when
// there is none or a plot name is pending); false when none was added.
bool CTrovaDoc::AddVectorTrace(graph::CGraphPlot*& plot, script::GraphLink& link, const std::string& x_name,
                               const std::string& y_name, script::ScriptPlot* script_plot, script::ScriptVector* x,
                               script::ScriptVector* y)
{
    try {
        auto trace =
            std::make_unique<graph::CGraphTrace>(x ? x->name : x_name, x, y_name, y, 0, Preferences().StyleTables());
        if (!plot || !program_.pending_plot_name.empty()) {
            script::ScriptVector* scale = x;
            plot = CreatePlot(trace.get(), script_plot, scale);
            if (!plot)
                return false;
            pending_plots_.push_front(plot);
            if (script_plot)
                script_plot->graph_plot = reinterpret_cast<script::GraphPlotRef>(plot);
        }
        graph::CGraphTrace* made = trace.get();
        if (!AddTrace(plot, trace.release(), false)) {
            delete made;
            return false;
        }
        y->graph_link = link_of(made);
        link = y->graph_link;
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to create traces.", ViewerShell::Icon::Error);
        return false;
    }
    return true;
}

script::ScriptVector* CTrovaDoc::ReattachTraceToVector(graph::CGraphPlot* plot, script::GraphLink& link,
                                                       const std::string& x_name, const std::string& y_name,
                                                       script::ScriptPlot* script_plot, script::ScriptVector* x,
                                                       script::ScriptVector* y, bool override_pending)
{
    if ((!override_pending && !program_.pending_plot_name.empty()) || !HoldsPlot(plot))
        return nullptr;
    if (script_plot && y->plot && y->plot != plot->GetScriptPlot())
        return y;
    if (IsUpdating() && update_run_number_ > 0) {
        const std::string suffixed = AddRunSuffix(y_name);
        if (suffixed != y_name)
            return ReattachRunTrace(plot, link, x_name, suffixed, x, y);
    }
    std::string name = y_name;
    if (script::ScriptPlot* own = plot->GetScriptPlot()) {
        const std::size_t dot = name.find('.');
        const std::size_t paren = name.find('(');
        if (dot != std::string::npos && (paren == std::string::npos || dot < paren)) {
            const std::string prefix = name.substr(0, dot);
            if (script::text_eq_nocase(prefix, own->type_name) || script::text_eq_nocase(prefix, own->name))
                name = name.substr(dot + 1);
        }
    }
    if (graph::CGraphTrace* linked = trace_of(link)) {
        // Only a trace the plot holds is touched: a link may outlive its trace.
        if (!contains(plot->Traces(), linked) && !contains(plot->Removed(), linked))
            return y;
        if (graph::CGraphVector* shown = linked->GetVector(1); shown && shown->GetVector() != y)
            shown->AttachVector(y);
        return y;
    }
    graph::CGraphTrace* trace = plot->FindTrace(x_name, name, true);
    if (!trace)
        return nullptr;
    if (!override_pending && !trace->data_source.empty() && !source_name_.empty() &&
        !script::text_eq_nocase(trace->data_source, source_name_))
        return nullptr;
    if (x && trace->GetDvec(0) != x)
        trace->AttachVector(0, x);
    link = link_of(trace);
    graph::CGraphVector* shown = trace->GetVector(1);
    if (!shown || shown->GetVector() == y)
        return y;
    if (!(shown->GetVector()->flags & script::VEC_DETACHED))
        return shown->GetVector();
    // Attaching re-reads the data from the vector: an empty one takes the
    // trace's data first, or the trace would be left without points.
    if (!y->has_data())
        TakeShownData(*shown, *y);
    shown->AttachVector(y);
    y->graph_link = link;
    return y;
}

void CTrovaDoc::TakeShownData(graph::CGraphVector& shown, script::ScriptVector& v)
{
    shown.StoreToVector(false);
    const script::ScriptVector* held = shown.GetVector();
    v.real_data = held->real_data;
    v.complex_data = held->complex_data;
    v.length = held->length;
}

// While an update adds traces, the vector's name carries the run number:
// the trace of that run's name is taken, or the run's data are read afresh.
script::ScriptVector* CTrovaDoc::ReattachRunTrace(graph::CGraphPlot* plot, script::GraphLink& link,
                                                  const std::string& x_name, const std::string& run_name,
                                                  script::ScriptVector* x, script::ScriptVector* y)
{
    if (graph::CGraphTrace* trace = plot->FindTrace(x_name, strip_plot(run_name), true)) {
        link = link_of(trace);
        return trace->GetDvec(1);
    }
    if (!x || !x->has_data())
        return nullptr;
    script::ScriptPlot* owner = y->plot ? y->plot : script::plot_cur();
    script::ScriptVector* fresh = script::vec_alloc();
    fresh->name = run_name;
    fresh->flags = script::VEC_REAL;
    fresh->plot = owner;
    graph::CGraphPlot* target = plot;
    script::ScriptVector* read = AddTraceFromSource(target, link, x_name, run_name, owner, x, fresh);
    if (!read) {
        delete fresh;
        return nullptr;
    }
    if (!script::text_eq_nocase(strip_plot(run_name), read->name))
        read->graph_link = 0;
    if (current_plot_ && current_plot_->GetScriptPlot())
        read->plot = current_plot_->GetScriptPlot();
    return read;
}

// A hidden trace plotted again against a run copy of the plot's scale
// ("time#2" against "time"): a new trace of the copy's data against the
// trace's y data, its x named by the scale. False when x is no run copy.
bool CTrovaDoc::AddRunCopyTrace(graph::CGraphPlot* plot, const graph::CGraphTrace& trace, script::ScriptVector* x)
{
    const graph::CGraphVector* scale = plot ? plot->GetXVector(true) : nullptr;
    const graph::CGraphTrace* shows_x = x ? trace_of(x->graph_link) : nullptr;
    if (!scale || !shows_x || !IsRunCopyName(x->name, scale->Name()))
        return false;
    const graph::CGraphVector* run_x = shows_x->GetVector(1);
    const graph::CGraphVector* y = trace.GetVector(1);
    if (!run_x || !y)
        return false;
    graph::CGraphTrace* made = nullptr;
    try {
        auto x_copy = std::make_unique<graph::CGraphVector>(*run_x, true);
        auto y_copy = std::make_unique<graph::CGraphVector>(*y, true);
        made = new graph::CGraphTrace(x_copy.get(), y_copy.get(), 0, Preferences().StyleTables());
        x_copy.release();
        y_copy.release();
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to create trace.", ViewerShell::Icon::Error);
        return false;
    }
    made->SetVectorName(0, scale->Name(), false);
    if (!AddTrace(plot, made, false)) {
        graph::CGraphTrace::DeleteVectors(made);
        return false;
    }
    return true;
}

// A name that begins with the scale's name followed by '#', or any that
// begins with a scale name that itself holds a '#' after its first letter.
bool CTrovaDoc::IsRunCopyName(const std::string& name, const std::string& scale)
{
    if (scale.empty() || name.size() < scale.size() || !script::text_eq_nocase(name.substr(0, scale.size()), scale))
        return false;
    return (name.size() > scale.size() && name[scale.size()] == '#') || scale.find('#', 1) != std::string::npos;
}

// --- The plot command -------------------------------------------------------------

void CTrovaDoc::PlotVectorAgainst(graph::CGraphPlot* plot, graph::CGraphTrace*& trace, const std::string& x_name,
                                  const std::string& y_name, script::ScriptPlot* script_plot, script::ScriptVector* x,
                                  script::ScriptVector* y)
{
    if (!plot || !y)
        return;
    if (y->complex_data) {
        script::script_fprintf(script::Stream::Err, "Error: Unable to plot a complex vector.\n");
        return;
    }
    const bool newly_shown = ShowPendingPlot(plot);
    SetCurrentPlot(plot);
    const bool against_other_x = trace && x && script_plot && y->plot && x != script_plot->default_scale;
    if (against_other_x && !PlotAgainstOtherX(plot, trace, x_name, y_name, script_plot, x, y, newly_shown))
        return;
    if (!against_other_x && !PlotAgainstScale(plot, trace, x_name, y_name, x, y))
        return;
    if (!trace)
        return;
    if (x && x->graph_link == 0)
        x->graph_link = 1;
    plot->SetCurrentTrace(trace);
    FollowMasterXAxis(*trace);
    if (script_plot) {
        script_plot->x_low = trace->GetDataMin(0, true);
        script_plot->x_high = trace->GetDataMax(0, true);
    }
    Shell().UpdateViews(*this);
}

// With linked x axes a trace plotted into another plot than the first takes
// the first plot's x scale when it shows the same x; otherwise the link ends.
void CTrovaDoc::FollowMasterXAxis(graph::CGraphTrace& trace)
{
    graph::CGraphPlot* master = GetFirstPlot();
    if (!link_x_axes_ || !master || master == current_plot_ || master == smith_plot_ || !PlotsShareXAxis(false))
        return;
    const graph::CGraphTrace* master_trace = master->GetCurrentTrace();
    const graph::CGraphVector* master_x = master->GetXVector(false);
    if (!master_trace || !master_x)
        return;
    const bool log = master_trace->IsLog(0);
    if (!script::text_eq_nocase(trace.GetVectorName(0), master_x->Name()) ||
        trace.GetUnitsText(0, false) != master_trace->GetUnitsText(0, false) || (log && trace.IsNonPositive(0))) {
        link_x_axes_ = 0;
        return;
    }
    trace.SetAxisLog(0, log);
    trace.SetLimits(0, master_trace->AxisMinimum(0), master_trace->AxisMaximum(0));
}

bool CTrovaDoc::ShowPendingPlot(graph::CGraphPlot* plot)
{
    const auto at = std::find(pending_plots_.begin(), pending_plots_.end(), plot);
    if (at == pending_plots_.end())
        return false;
    pending_plots_.erase(at);
    AppendPlot(plot);
    return true;
}

// Case of a y already shown, plotted against a vector other than its
// plot's scale: a new trace of y against x.
bool CTrovaDoc::PlotAgainstOtherX(graph::CGraphPlot* plot, graph::CGraphTrace*& trace, const std::string& x_name,
                                  const std::string& y_name, script::ScriptPlot* script_plot, script::ScriptVector* x,
                                  script::ScriptVector* y, bool newly_shown)
{
    if (newly_shown) {
        for (script::ScriptVector* v = script_plot->vectors; v; v = v->next)
            if (v == x)
                script_plot->default_scale = x;
    } else {
        if (contains(plot->Removed(), trace) && AddRunCopyTrace(plot, *trace, x)) {
            plot->RestoreTrace(trace);
            return true;
        }
        if (!plot->AcceptsXVector(x)) {
            script::script_fprintf(script::Stream::Err, "Error: Call 'newplot' before using a different x-axis.\n");
            trace = nullptr;
            return false;
        }
        if (PlotShowsAlready(*plot, x_name, y_name, x, y)) {
            Shell().Beep(ViewerShell::Icon::Warning);
            trace = nullptr;
            return false;
        }
    }
    if (!newly_shown)
        trace = AddAgainstOtherX(plot, x_name, y_name, script_plot, x, y);
    else if (trace_of(x->graph_link) && trace_of(y->graph_link))
        trace = AddTraceOfShown(plot, *x, *y);
    else
        trace = AddNewTrace(plot, x_name, y_name, x, y);
    return trace != nullptr;
}

namespace {

// A permanent copy of the vector at the tail of the plot's list: the name
// keeps naming the vector the trace against the scale shows.
script::ScriptVector* register_copy(script::ScriptPlot& plot, const script::ScriptVector& v)
{
    std::unique_ptr<script::ScriptVector> copy(script::vec_copy(&v));
    copy->flags = static_cast<std::uint16_t>((copy->flags | script::VEC_PERMANENT) & ~script::VEC_DETACHED);
    copy->graph_link = 0;
    copy->plot = &plot;
    copy->next = nullptr;
    script::ScriptVector** tail = &plot.vectors;
    while (*tail)
        tail = &(*tail)->next;
    *tail = copy.get();
    return copy.release();
}

// A trace the plot did not take goes with the graph vectors it does not
// share with the plot's traces.
void discard_trace(const graph::CGraphPlot& plot, graph::CGraphTrace* trace)
{
    std::vector<graph::CGraphVector*> own;
    for (graph::CGraphVector* v : trace->Vectors())
        if (v && !plot.FindTraceUsingVector(v, true, true) && std::find(own.begin(), own.end(), v) == own.end())
            own.push_back(v);
    delete trace;
    for (graph::CGraphVector* v : own)
        delete v;
}

} // namespace

// y against an x other than the plot's scale s, beside x and y against s
// where the plot lacks them. The interpreter links a vector to one trace,
// and a plot shows a vector once: y against x shows copies of both,
// registered in the interpreter plot.
graph::CGraphTrace* CTrovaDoc::AddAgainstOtherX(graph::CGraphPlot* plot, const std::string& x_name,
                                                const std::string& y_name, script::ScriptPlot* script_plot,
                                                script::ScriptVector* x, script::ScriptVector* y)
{
    script::ScriptVector* scale = script_plot->default_scale;
    const auto lacks = [&](const std::string& name, const script::ScriptVector* v) {
        return scale && v != scale && !plot->FindTrace(scale->name, strip_plot(name), false) &&
               !plot->FindGraphVector(v);
    };
    NewTraceList list;
    script::ScriptVector* copies[2] = {};
    try {
        if (lacks(x_name, x))
            list.emplace_back(x, MakeScriptTrace(plot, scale->name, x_name, scale, x));
        if (lacks(y_name, y))
            list.emplace_back(y, MakeScriptTrace(plot, scale->name, y_name, scale, y));
        copies[0] = register_copy(*script_plot, *x);
        copies[1] = register_copy(*script_plot, *y);
        copies[0]->graph_link = 1;
        list.emplace_back(copies[1], MakeScriptTrace(plot, x_name, y_name, copies[0], copies[1]));
    } catch (const std::bad_alloc&) {
        for (auto& entry : list)
            discard_trace(*plot, entry.second);
        // Copies no trace shows are collected after the command.
        for (script::ScriptVector* copy : copies)
            if (copy)
                copy->flags = static_cast<std::uint16_t>(copy->flags & ~script::VEC_PERMANENT);
        Shell().MessageBox("Unable to create traces.", ViewerShell::Icon::Error);
        return nullptr;
    }
    return AddTraceList(plot, list);
}

// Both vectors already show as traces of their own: the new trace draws
// the one's values against the other's over copies of those graph vectors,
// so neither trace loses its link.
graph::CGraphTrace* CTrovaDoc::AddTraceOfShown(graph::CGraphPlot* plot, const script::ScriptVector& x,
                                               const script::ScriptVector& y)
{
    const graph::CGraphVector* shown_x = trace_of(x.graph_link)->GetVector(1);
    const graph::CGraphVector* shown_y = trace_of(y.graph_link)->GetVector(1);
    if (!shown_x || !shown_y)
        return nullptr;
    graph::CGraphTrace* made = nullptr;
    try {
        auto x_copy = std::make_unique<graph::CGraphVector>(*shown_x, true);
        auto y_copy = std::make_unique<graph::CGraphVector>(*shown_y, true);
        made = new graph::CGraphTrace(x_copy.get(), y_copy.get(), 0, Preferences().StyleTables());
        static_cast<void>(x_copy.release());
        static_cast<void>(y_copy.release());
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to create trace.", ViewerShell::Icon::Error);
        return nullptr;
    }
    made->SetPlot(plot);
    if (!AddTrace(plot, made, false)) {
        discard_trace(*plot, made);
        script::script_error_flag_set(1);
        return nullptr;
    }
    return made;
}

// Adds the traces in order, each linked to its vector; the last one, or
// null when the plot refused one (the rest are not added).
graph::CGraphTrace* CTrovaDoc::AddTraceList(graph::CGraphPlot* plot, NewTraceList& list)
{
    graph::CGraphTrace* last = nullptr;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto [shown, made] = list[i];
        made->SetPlot(plot);
        if (!AddTrace(plot, made, false)) {
            // Graph vectors that go clear their records' permanent flags:
            // the interpreter collects the copies after the command.
            for (std::size_t j = i; j < list.size(); ++j)
                discard_trace(*plot, list[j].second);
            script::script_error_flag_set(1);
            return nullptr;
        }
        shown->graph_link = link_of(made);
        last = made;
    }
    return last;
}

// The plot holds a trace of these names that shows these very vectors (or
// the copies made of them in their interpreter plot when y was plotted
// against x before), or whose x is a reference vector holding the same
// values as x.
bool CTrovaDoc::PlotShowsAlready(const graph::CGraphPlot& plot, const std::string& x_name, const std::string& y_name,
                                 script::ScriptVector* x, script::ScriptVector* y)
{
    const graph::CGraphTrace* same = plot.FindTrace(strip_plot(x_name), strip_plot(y_name), false);
    if (!same)
        return false;
    const script::ScriptVector* shown_x = same->GetDvec(0);
    const script::ScriptVector* shown_y = same->GetDvec(1);
    if (shown_x == x && shown_y == y)
        return true;
    const bool both_copies = shown_x && shown_y && shown_x != x && shown_y != y;
    if (both_copies && shown_x->plot && shown_x->plot == x->plot && shown_y->plot == y->plot)
        return true;
    return shown_x && (shown_x->flags & script::VEC_REFERENCE) && same_data(same->GetVector(0), x);
}

// Case of y against its plot's scale (or a first plot): re-attached,
// built new, or the trace that shows it updated.
bool CTrovaDoc::PlotAgainstScale(graph::CGraphPlot* plot, graph::CGraphTrace*& trace, const std::string& x_name,
                                 const std::string& y_name, script::ScriptVector* x, script::ScriptVector* y)
{
    if (!trace && x && y->plot && x == y->plot->default_scale) {
        script::GraphLink link = 0;
        ReattachTraceToVector(plot, link, x_name, y_name, y->plot, x, y, true);
        trace = trace_of(link);
        if (trace && trace->GetDvec(0) == x && trace->GetDvec(1) == y) {
            Shell().Beep(ViewerShell::Icon::Warning);
            trace = nullptr;
            return false;
        }
    }
    if (!trace) {
        trace = AddNewTrace(plot, x_name, y_name, x, y);
        return trace != nullptr;
    }
    if (contains(plot->Traces(), trace)) {
        UpdateTraceData(trace, x_name, y_name, x, y);
        return true;
    }
    if (contains(plot->Removed(), trace)) {
        plot->RestoreTrace(trace);
        return true;
    }
    trace = nullptr;
    return false;
}

// A trace of y against x. When the plot already holds a graph vector of x,
// the trace takes it at once: building and scanning a graph vector of its
// own, only for the plot to share its x again, would double the work of
// every trace a script plots against a long scale.
graph::CGraphTrace* CTrovaDoc::MakeScriptTrace(graph::CGraphPlot* plot, const std::string& x_name,
                                               const std::string& y_name, script::ScriptVector* x,
                                               script::ScriptVector* y) const
{
    graph::CGraphVector* shared_x = plot && x ? plot->FindGraphVector(x) : nullptr;
    if (!shared_x)
        return new graph::CGraphTrace(strip_plot(x_name), x, strip_plot(y_name), y, 0, Preferences().StyleTables());
    auto y_vector = std::make_unique<graph::CGraphVector>(strip_plot(y_name), y, 1);
    auto* made = new graph::CGraphTrace(shared_x, y_vector.release(), 0, Preferences().StyleTables());
    made->CursorPositions() = x->plot ? x->plot->cursors : std::vector<double>{};
    return made;
}

graph::CGraphTrace* CTrovaDoc::AddNewTrace(graph::CGraphPlot* plot, const std::string& x_name,
                                           const std::string& y_name, script::ScriptVector* x, script::ScriptVector* y)
{
    graph::CGraphTrace* made = nullptr;
    try {
        made = MakeScriptTrace(plot, x_name, y_name, x, y);
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Unable to create trace.", ViewerShell::Icon::Error);
        return nullptr;
    }
    made->SetPlot(plot);
    if (!AddTrace(plot, made, false)) {
        DiscardUnaddedTrace(plot, x, made);
        script::script_error_flag_set(1);
        return nullptr;
    }
    y->graph_link = link_of(made);
    return made;
}

// A trace the plot refused: its own vectors go with it, an x vector it
// shares with the plot's traces stays.
void CTrovaDoc::DiscardUnaddedTrace(graph::CGraphPlot* plot, script::ScriptVector* x, graph::CGraphTrace* trace)
{
    graph::CGraphVector* plot_owned = plot && x ? plot->FindGraphVector(x) : nullptr;
    std::vector<graph::CGraphVector*> own;
    for (graph::CGraphVector* v : trace->Vectors())
        if (v && v != plot_owned && std::find(own.begin(), own.end(), v) == own.end())
            own.push_back(v);
    for (graph::CGraphVector* v : own)
        delete v;
    delete trace;
}

bool CTrovaDoc::UpdateTraceData(graph::CGraphTrace* trace, const std::string& x_name, const std::string& y_name,
                                script::ScriptVector* x, script::ScriptVector* y)
{
    const bool x_named = x && name_changed(x_name, trace->GetVectorName(0));
    const bool y_named = y && name_changed(y_name, trace->GetVectorName(1));
    const bool x_data = x && !same_data(trace->GetVector(0), x);
    const bool y_data = y && !same_data(trace->GetVector(1), y);
    if (!x_named && !y_named && !x_data && !y_data)
        return false;
    trace->TakeUndoCopy(1);
    if (x_named)
        trace->SetVectorName(0, x_name, false);
    if (y_named)
        trace->SetVectorName(1, y_name, false);
    if (x_data) {
        trace->AttachVector(0, x);
        trace->GetVector(0)->Refresh();
        FollowNewXData(*trace);
    }
    if (y_data) {
        trace->AttachVector(1, y);
        trace->GetVector(1)->Refresh();
    }
    TakeTraceUndo(trace, trace->ReleaseUndoCopy());
    return true;
}

// New x data: the x axis spans them with nice limits, and with linked x
// axes the other plots take the same range.
void CTrovaDoc::FollowNewXData(graph::CGraphTrace& trace)
{
    double low = trace.GetDataMin(0, false);
    double high = trace.GetDataMax(0, false);
    graph::ComputeNiceLimits(low, high, trace.IsLog(0), false, 1);
    trace.SetLimits(0, low, high);
    if (link_x_axes_)
        SpreadXLimits(dynamic_cast<graph::CGraphPlot*>(trace.Plot()), low, high, RecordsUndo());
}

// Every other plot (not the Smith chart) takes the x limits of the plot's
// current trace; the log flags stay as they are.
void CTrovaDoc::SyncLinkedXAxes(graph::CGraphPlot* plot, bool undo)
{
    const graph::CGraphTrace* current = plot ? plot->GetCurrentTrace() : nullptr;
    if (current)
        SpreadXLimits(plot, current->AxisMinimum(0), current->AxisMaximum(0), undo);
}

void CTrovaDoc::SpreadXLimits(const graph::CGraphPlot* plot, double low, double high, bool undo)
{
    if (!plot || plot == smith_plot_)
        return;
    for (graph::CGraphPlot* other : plots_)
        if (other != plot && other != smith_plot_)
            other->SetLimits(0, low, high, undo, false);
}

// --- Plots made for interpreter plots ---------------------------------------------

graph::CGraphPlot* CTrovaDoc::MakePlotForScriptPlot(const std::string& name, script::ScriptPlot* script_plot,
                                                    bool with_traces)
{
    graph::CGraphPlot* plot = nullptr;
    try {
        plot = new graph::CGraphPlot(this);
        plot->SetScriptPlot(script_plot);
        plot->Rename(name);
        if (Preferences().future_background) {
            plot->background_colour = Preferences().future_background_color;
            plot->paint_background = true;
        }
    } catch (const std::bad_alloc&) {
        delete plot;
        Shell().MessageBox("Not enough memory to add plot.", ViewerShell::Icon::Error);
        return nullptr;
    }
    pending_plots_.push_front(plot);
    if (script_plot) {
        script_plot->document = reinterpret_cast<script::DocumentRef>(this);
        script_plot->graph_plot = reinterpret_cast<script::GraphPlotRef>(plot);
    }
    SetCurrentPlot(plot);
    if (with_traces && script_plot)
        AddScriptPlotTraces(plot, script_plot);
    return plot;
}

// A trace of each permanent vector of the plot against its scale.
void CTrovaDoc::AddScriptPlotTraces(graph::CGraphPlot* plot, script::ScriptPlot* script_plot)
{
    script::ScriptVector* scale = script_plot->default_scale;
    for (script::ScriptVector* v = script_plot->vectors; v; v = v->next) {
        if (!(v->flags & script::VEC_PERMANENT) || v == scale || v->length < 2 || shares_data(v, scale))
            continue;
        graph::CGraphTrace* made = AddNewTrace(plot, scale ? scale->name : std::string(), v->name, scale, v);
        if (!made)
            return;
        if (scale && scale->graph_link == 0)
            scale->graph_link = 1;
    }
}

void CTrovaDoc::RenamePlotFromScript(graph::CGraphPlot* plot, const std::string& name)
{
    if (!plot || !bridge_)
        return;
    script::ActiveScriptContext own(bridge_->Context());
    if (script::abort_flag() || script::text_eq_nocase(name, plot->GetName()))
        return;
    // Renaming the plot area renames its interpreter plot and the source
    // texts that name it; the aliases follow here, both names lower-cased.
    const std::string old_name = plot->GetName();
    std::string shown_name = name;
    if (!shown_name.empty())
        shown_name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown_name[0])));
    RecordPlotRename(plot, old_name);
    plot->Rename(shown_name);
    std::string new_name = name;
    script::text_lower(new_name);
    script::alias_rename_plot(old_name, new_name);
    SetModifiedFlag();
    Shell().UpdateViews(*this);
}

// --- Notices of the interpreter -----------------------------------------------------

void CTrovaDoc::OnScriptVectorReplaced(graph::CGraphPlot* plot, graph::CGraphTrace* trace)
{
    if (plot && trace && plot->GetCurrentTrace())
        trace->TakeUndoCopy(1);
}

void CTrovaDoc::OnScriptVectorChanged(graph::CGraphPlot* plot, graph::CGraphTrace* trace, script::ScriptVector* vector)
{
    if (!plot || !trace)
        return;
    graph::CGraphVector* wrapper = nullptr;
    for (graph::CGraphVector* v : trace->Vectors())
        if (v && v->GetVector() == vector && !wrapper)
            wrapper = v;
    if (wrapper)
        wrapper->Refresh();
    if (graph::CGraphVector* xv = trace->GetVector(0); xv && xv != wrapper)
        xv->Refresh();
    if (!plot->GetCurrentTrace())
        return;
    GraphAutoscale(*plot, true, true);
    TakeTraceUndo(trace, trace->ReleaseUndoCopy());
    Shell().UpdateViews(*this);
}

void CTrovaDoc::OnScriptVectorScaled(script::ScriptVector* vector)
{
    // The vector's values before the change go to the undo chain (kind 8).
    if (!vector || UseMinMem())
        return;
    AddVectorUndo(vector, std::unique_ptr<script::ScriptVector>(script::vec_copy(vector)));
}

// Autoscales the plot by the rescale mode (1 linked, 2 tiled, 0 each trace alone).
void CTrovaDoc::GraphAutoscale(graph::CGraphPlot& plot, bool selected_only, bool x_too)
{
    switch (RescaleMode()) {
    case 1: plot.AutoscaleLink(selected_only, false, x_too); break;
    case 2: plot.AutoscaleTile(selected_only, false, x_too); break;
    default: plot.AutoscaleUnlink(selected_only, false, x_too); break;
    }
}

// --- Removal by the destroy commands ----------------------------------------------

void CTrovaDoc::RemoveTraceForScript(graph::CGraphPlot* plot, graph::CGraphTrace* trace)
{
    if (!plot || !trace || !contains(plot->Traces(), trace))
        return;
    // Deleted as the Clear command deletes it: undo brings it back.
    DeleteTrace(plot, trace);
    Shell().UpdateViews(*this);
}

void CTrovaDoc::RemovePlotForScript(graph::CGraphPlot* plot)
{
    if (!HoldsPlot(plot))
        return;
    // Its traces are deleted with undo; the emptied plot area is retired
    // with its interpreter plot, so undo brings both back.
    DeleteAllTraces(plot);
    Shell().UpdateViews(*this);
}

} // namespace graphdoc
