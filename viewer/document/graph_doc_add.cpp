// Adding traces to a graph document: shared vectors, wave numbers, undo
// records and the plot's own insertion; new plot areas for new traces.
#include "viewer/document/graph_doc.h"
#include "viewer/document/viewer_utils.h"

#include "viewer/graph/graph_vector.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace graphdoc {

namespace {

// The trace's vector at axis uses the plot's graph vector of the same
// interpreter data in place of its own.
void share_plot_vector(graph::CGraphPlot& plot, graph::CGraphTrace& trace, int axis)
{
    graph::CGraphVector* own = trace.GetVector(axis);
    if (!own)
        return;
    graph::CGraphVector* shared = plot.FindVectorSharingData(own);
    if (!shared || shared == own)
        return;
    // The order matters: the old vector is detached, replaced in the trace, and only then deleted,
    // so the trace never points at a freed object. Any pointer a caller took earlier from
    // GetVector(axis) is dangling after this.
    own->DetachVector();
    trace.SetVector(axis, shared);
    delete own;
    if (axis == 0)
        shared->Refresh();
}

} // namespace

// A name that is exactly CH1 to CH4 picks a table entry: "CH2" gives index 1, 0xFF0000. The CH
// prefix is case-sensitive, while "math" is found anywhere in the name in either case. What
// matches neither gets 0x000000.
std::uint32_t InstrumentChannelColour(const std::string& y_data_name)
{
    static constexpr std::uint32_t kChannelColours[] = {0x199BD2, 0xFF0000, 0xC800C8, 0x008000};
    int channel = 0;
    char rest = 0;
    // The trailing %c detects leftover text. "CH3" converts one item and passes, "CH3x" converts
    // two and is rejected, and "CH5" converts one but fails the range test that guards the table
    // index.
    if (std::sscanf(y_data_name.c_str(), "CH%d%c", &channel, &rest) == 1 && channel >= 1 && channel <= 4)
        return kChannelColours[channel - 1];
    return LowerCased(y_data_name).find("math") != std::string::npos ? 0x0000FF : 0x000000;
}

// Traces count as linked when they are the same object or share the interpreter's y vector; x is
// not compared. The null test on y keeps two traces without y data from matching each other.
bool CTrovaDoc::PlotHasTraceLinkedTo(const graph::CGraphPlot& plot, const graph::CGraphTrace& trace)
{
    const script::ScriptVector* y = trace.GetDvec(1);
    for (const graph::CGraphTrace* t : plot.Traces())
        if (t == &trace || (y && t->GetDvec(1) == y))
            return true;
    return false;
}

// A trace keeps its positive number when nobody in the document holds it, or when the holder is
// the same trace by IsSameTrace. Otherwise it takes the next number. Only a newly numbered trace
// is recoloured, so one that keeps its number also keeps its style.
void CTrovaDoc::GiveWaveNumber(graph::CGraphTrace& trace)
{
    const int wave = trace.GetWaveNumber();
    if (wave > 0) {
        const graph::CGraphTrace* first = FindTraceByWaveNumber(wave);
        if (!first || first->IsSameTrace(trace, false)) {
            // The use counts are indexed by wave number itself, so number 7 needs a size of 8. New
            // slots start at zero.
            if (static_cast<std::size_t>(wave) >= wave_number_uses_.size())
                wave_number_uses_.resize(static_cast<std::size_t>(wave) + 1, 0);
            ++wave_number_uses_[static_cast<std::size_t>(wave)];
            return;
        }
    }
    trace.SetWaveNumber(NextWaveNumber(), Preferences().StyleTables());
    // Runs after SetWaveNumber, which is handed the style tables, so that the channel colour is
    // the last style written.
    ColourInstrumentChannel(trace);
}

// Both conditions must hold: the exact filter id, and a source text containing "tektronix" in any
// case. Otherwise the style stays as it was.
void CTrovaDoc::ColourInstrumentChannel(graph::CGraphTrace& trace)
{
    if (Shell().AddTraceFilterProgId() != "Trova.VistrelFilter")
        return;
    if (LowerCased(Shell().AddTraceSourceText()).find("tektronix") == std::string::npos)
        return;
    graph::TraceStyle style = trace.Style();
    style.colour = InstrumentChannelColour(trace.GetVectorDataName(1));
    trace.SetStyle(style);
}

bool CTrovaDoc::AddTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace, bool from_removed)
{
    if (!plot || !trace || PlotHasTraceLinkedTo(*plot, *trace))
        return false;
    try {
        // The record is made before anything changes.
        if (UndoRecordingOn())
            ReserveUndoRecords(1);
        // Sharing comes before the insertion, so the plot receives the trace with its final
        // vectors. The wave number, too, is settled before the undo record is written.
        share_plot_vector(*plot, *trace, 0);
        share_plot_vector(*plot, *trace, 1);
        GiveWaveNumber(*trace);
        trace->SetPlot(plot);
        // RecordTraceAddition gets no plot argument, which is why SetPlot goes first.
        RecordTraceAddition(trace, from_removed ? kUndoRemovedTraceAdded : kUndoTraceAdded);
        plot->InsertTrace(trace, RescaleMode(), true);
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Not enough memory to add trace.", ViewerShell::Icon::Error);
        return false;
    }
    SetModifiedFlag();
    return true;
}

// Unlike AddTrace, this neither refuses linked traces, shares vectors, assigns a wave number nor
// sets the modified flag. The trace goes in through ReplaceUpdatedTrace, after its undo record.
bool CTrovaDoc::AddUpdatedTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace)
{
    if (!plot || !trace)
        return false;
    try {
        if (UndoRecordingOn())
            ReserveUndoRecords(1);
        trace->SetPlot(plot);
        RecordTraceAddition(trace, kUndoUpdatedTraceAdded);
        plot->ReplaceUpdatedTrace(trace);
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Not enough memory to add trace.", ViewerShell::Icon::Error);
        return false;
    }
    return true;
}

// script_plot and x_vector are both input and output. If both are set, the new plot takes the
// script plot's name; if either is null, both are overwritten from a freshly mirrored script plot.
// The result is made current but not appended to the document, which is left to the caller.
graph::CGraphPlot* CTrovaDoc::CreatePlot(graph::CGraphTrace* trace, script::ScriptPlot*& script_plot,
                                         script::ScriptVector*& x_vector)
{
    std::unique_ptr<graph::CGraphPlot> plot;
    try {
        plot = std::make_unique<graph::CGraphPlot>(this);
        if (Preferences().future_background) {
            plot->background_colour = Preferences().future_background_color;
            plot->paint_background = true;
        }
        if (x_vector && script_plot) {
            plot->Rename(script_plot->name);
        } else {
            script_plot = MirrorGraphPlot(plot.get(), trace);
            x_vector = script_plot ? script_plot->default_scale : nullptr;
        }
        if (graph::CGraphVector* x = trace ? trace->GetVector(0) : nullptr; x && x_vector)
            x->AttachVector(x_vector);
        plot->SetScriptPlot(script_plot);
        if (trace)
            plot->InitCursorsFromTrace(trace);
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Not enough memory to add plot.", ViewerShell::Icon::Error);
        return nullptr;
    }
    // Ownership leaves the unique_ptr only after the steps guarded by the try block, so a
    // bad_alloc there still destroys the plot.
    graph::CGraphPlot* made = plot.release();
    SetCurrentPlot(made);
    return made;
}

// --- Traces from the Add Waveform dialog, by plot name and between documents

bool CTrovaDoc::SourceTraceNeedsPlot(graph::CGraphTrace& trace, const std::string& new_x_name, bool register_trace)
{
    if (!current_plot_ || !current_plot_->GetCurrentTrace())
        return false;
    if (!program_.pending_plot_name.empty() && update_run_number_ > 0 && !FindPlotByName(program_.pending_plot_name))
        return true;
    graph::CGraphPlot* plot = current_plot_;
    const graph::CGraphTrace* current = plot->GetCurrentTrace();
    if (!current)
        return false;
    if (register_trace) {
        const graph::CGraphVector* plot_x = plot->GetXVector(false);
        // Compatible x data is not enough; the x names must match too. With "time" on the plot and
        // "frequency" as the new name, a new plot is needed even if the data would fit.
        const bool fits = plot_x && trace.GetVector(0)->IsCompatible(*plot_x, false) &&
                          script::text_eq_nocase(current->GetVectorName(0), new_x_name);
        if (!fits)
            return true;
    }
    // The two axes differ here. Non-positive x data on a log axis sends the trace to a new plot,
    // while non-positive y data stays and turns the plot's y axis linear. Limits are recomputed
    // before each sign test.
    if (plot->IsAxisLog(0)) {
        trace.GetVector(0)->ComputeLimits();
        if (trace.IsNonPositive(0))
            return true;
        trace.SetAxisLog(0, true);
    }
    if (plot->IsAxisLog(1)) {
        trace.GetVector(1)->ComputeLimits();
        if (!trace.IsNonPositive(1)) {
            trace.SetAxisLog(1, true);
        } else {
            MakeAxisLinear(plot, 1);
            plot->RebuildTraceMap(1);
            if (RescaleMode() == 0)
                plot->AutoscaleUnlink(false, true, false);
        }
    }
    return false;
}

bool CTrovaDoc::AddSourceTrace(graph::CGraphTrace* trace, const std::string& x_modifier, const std::string& y_modifier,
                               bool new_plot, bool implicit_x, bool register_trace)
{
    if (!trace || !trace->GetVector(0) || !trace->GetVector(1))
        return false;
    trace->GetVector(0)->SetImplicitX(implicit_x);
    const std::string x_name = trace->GetVectorName(0);
    std::string new_x_name = x_name;
    if (trace->GetVector(0)->IsComplex() && trace->GetVector(1)->IsComplex() &&
        !script::text_eq_nocase(x_name, "frequency"))
        new_x_name = MakeModifierName(x_name, x_modifier);
    // The order of the tests matters: current_plot_ is known to be non-null before
    // SourceTraceNeedsPlot runs, and an explicit new_plot skips that call and its changes to the
    // current plot.
    const bool made_plot = new_plot || !current_plot_ || SourceTraceNeedsPlot(*trace, new_x_name, register_trace);
    graph::CGraphPlot* plot = current_plot_;
    if (made_plot) {
        plot = ShowNewPlotFor(trace);
        if (!plot)
            return false;
    } else if (PlotHasTraceLinkedTo(*plot, *trace)) {
        // The rejected trace's vectors are given up here, so the caller must not use them after
        // this false return.
        graph::CGraphTrace::DeleteVectors(trace);
        Shell().Beep(ViewerShell::Icon::Warning);
        return false;
    }
    source_name_ = Shell().AddWaveformSource(true);
    // The complex flags and the y name are read before PasteTraces takes the trace, so the lines
    // run below work from the state before the paste.
    const bool x_complex = trace->GetVector(0)->IsComplex();
    const bool y_complex = trace->GetVector(1)->IsComplex();
    const std::string y_name = trace->GetVectorName(1);
    std::vector<graph::CGraphTrace*> one{trace};
    if (!plot->PasteTraces(one))
        return false;
    RunSourceLines(*plot, x_complex, y_complex, x_name, y_name, new_x_name, made_plot, x_modifier, y_modifier,
                   register_trace);
    if (const std::string modified_name = MakeModifierName(y_name, y_modifier);
        register_trace && y_complex && modified_name != y_name)
        LeaveModifiedTraceOnly(*plot, trace, modified_name);
    RefreshViewsAndScaling();
    return true;
}

void CTrovaDoc::LeaveModifiedTraceOnly(graph::CGraphPlot& plot, graph::CGraphTrace* source,
                                       const std::string& modified_name)
{
    graph::CGraphTrace* modified = plot.FindTraceByName(modified_name);
    const graph::TraceList& shown = plot.Traces();
    // If the modified trace did not appear, the source stays, so the plot is not left without
    // either.
    if (!modified || modified == source || std::find(shown.begin(), shown.end(), source) == shown.end())
        return;
    // The complex data stay in the interpreter only as the modified vector's
    // origin: shown, their real part would read as a voltage. Deleted with
    // undo, so that undoing the addition takes both traces away.
    DeleteTrace(&plot, source);
    plot.SelectAllTraces(false);
    modified->SetSelected(true);
    plot.SetCurrentTrace(modified);
    RescaleByMode(plot, false);
}

// Derives the modified vectors by running interpreter commands. A modified x is made only for a
// new plot, where it also becomes the default scale; an existing plot keeps its own.
void CTrovaDoc::RunSourceLines(graph::CGraphPlot& plot, bool x_complex, bool y_complex, const std::string& x_name,
                               const std::string& y_name, const std::string& new_x_name, bool made_plot,
                               const std::string& x_modifier, const std::string& y_modifier, bool register_trace)
{
    if (!bridge_)
        return;
    if (x_complex && made_plot && new_x_name != x_name) {
        bridge_->Execute("let " + new_x_name + " = " + x_modifier + "(" + x_name + ")");
        if (script::ScriptPlot* script_plot = plot.GetScriptPlot()) {
            script::ActiveScriptContext own(bridge_->Context());
            if (script::ScriptVector* scale = script::vec_find_in_plot(script_plot, new_x_name))
                script_plot->default_scale = scale;
        }
    }
    if (!y_complex)
        return;
    const std::string new_y_name = MakeModifierName(y_name, y_modifier);
    // An existing trace of that name is kept and not recomputed. AddSourceTrace can still find it
    // by name afterwards and drop the source in its favour.
    if (plot.FindTraceByName(new_y_name)) {
        Shell().Beep(ViewerShell::Icon::Warning);
        return;
    }
    // For y_modifier "phase" and y_name "out" the right-hand side is phaseextend(phase(out));
    // other modifiers are applied alone.
    const std::string line = script::text_eq_nocase(y_modifier, "phase")
                                 ? "let " + new_y_name + " = phaseextend(" + y_modifier + "(" + y_name + "))"
                                 : "let " + new_y_name + " = " + y_modifier + "(" + y_name + ")";
    bridge_->Execute(line);
    if (register_trace)
        bridge_->Execute("plot " + new_y_name);
}

// Both script pointers start null, which makes CreatePlot mirror a new script plot. On failure the
// trace's vectors are already deleted, so callers simply return.
graph::CGraphPlot* CTrovaDoc::ShowNewPlotFor(graph::CGraphTrace* trace)
{
    script::ScriptPlot* script_plot = nullptr;
    script::ScriptVector* x_vector = nullptr;
    graph::CGraphPlot* plot = CreatePlot(trace, script_plot, x_vector);
    if (!plot) {
        graph::CGraphTrace::DeleteVectors(trace);
        return nullptr;
    }
    AppendPlot(plot);
    SetCurrentPlot(plot);
    return plot;
}

bool CTrovaDoc::AddTraceToNamedPlot(graph::CGraphTrace* trace, const std::string& plot_name)
{
    if (!trace)
        return false;
    graph::CGraphPlot* plot = GetPlotByName(plot_name, true);
    if (!plot) {
        plot = ShowNewPlotFor(trace);
        if (!plot)
            return false;
        if (!plot_name.empty())
            plot->Rename(plot_name);
    }
    const std::string y_name = trace->GetVectorName(1);
    std::vector<graph::CGraphTrace*> one{trace};
    if (!plot->PasteTraces(one))
        return false;
    // An Execute result of 1 counts as failure. The y name was read before the paste handed the
    // trace over.
    if (!bridge_ || bridge_->Execute("plot " + y_name) == 1)
        return false;
    RefreshViewsAndScaling();
    return true;
}

// An empty or unknown document name opens a new document. This document itself is refused as
// target, and that check precedes the copy, so nothing needs freeing there.
bool CTrovaDoc::CopyTraceToDocument(const graph::CGraphTrace* trace, const std::string& document_name,
                                    const std::string& plot_name)
{
    if (!trace)
        return false;
    CTrovaDoc* target = document_name.empty() ? nullptr : program_.FindDocumentByTitle(document_name);
    if (target)
        Shell().ActivateDocument(*target);
    else
        target = Shell().NewDocument(document_name);
    if (!target || target == this)
        return false;
    graph::CGraphTrace* copy = nullptr;
    try {
        copy = new graph::CGraphTrace(*trace, true, true);
    } catch (const std::bad_alloc&) {
        Shell().MessageBox("Not enough memory to add trace.", ViewerShell::Icon::Error);
        return false;
    }
    // The copy must not keep a link to a plot of the source document; the target assigns its own.
    copy->SetPlot(nullptr);
    return target->AddTraceToNamedPlot(copy, plot_name);
}

} // namespace graphdoc
