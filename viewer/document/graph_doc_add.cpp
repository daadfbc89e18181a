// Adding traces to a graph document: shared vectors, wave numbers, undo
// records and the plot's own insertion; new plot areas for new traces.
#include "viewer/document/graph_doc.h"

#include <cstdio>
#include <new>

namespace graphdoc {

namespace {

constexpr int kUndoTraceAdded = 3;
constexpr int kUndoUpdatedTraceAdded = 4;
constexpr int kUndoRemovedTraceAdded = 5;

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
    own->DetachVector();
    trace.SetVector(axis, shared);
    delete own;
    if (axis == 0)
        shared->Refresh();
}

} // namespace

std::uint32_t InstrumentChannelColour(const std::string& y_data_name)
{
    static constexpr std::uint32_t kChannelColours[] = {0x199BD2, 0xFF0000, 0xC800C8, 0x008000};
    int channel = 0;
    char rest = 0;
    if (std::sscanf(y_data_name.c_str(), "CH%d%c", &channel, &rest) == 1 && channel >= 1 && channel <= 4)
        return kChannelColours[channel - 1];
    std::string lower = y_data_name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("math") != std::string::npos ? 0x0000FF : 0x000000;
}

bool CTrovaDoc::PlotHasTraceLinkedTo(const graph::CGraphPlot& plot, const graph::CGraphTrace& trace)
{
    const script::ScriptVector* y = trace.GetDvec(1);
    for (const graph::CGraphTrace* t : plot.traces())
        if (t == &trace || (y && t->GetDvec(1) == y))
            return true;
    return false;
}

void CTrovaDoc::give_wave_number(graph::CGraphTrace& trace)
{
    const int wave = trace.GetWaveNumber();
    if (wave > 0) {
        const graph::CGraphTrace* first = FindTraceByWaveNumber(wave);
        if (!first || first->IsSameTrace(trace, false)) {
            if (static_cast<std::size_t>(wave) >= wave_number_uses_.size())
                wave_number_uses_.resize(static_cast<std::size_t>(wave) + 1, 0);
            ++wave_number_uses_[static_cast<std::size_t>(wave)];
            return;
        }
    }
    trace.SetWaveNumber(NextWaveNumber(), preferences().StyleTables());
    colour_instrument_channel(trace);
}

void CTrovaDoc::colour_instrument_channel(graph::CGraphTrace& trace)
{
    if (shell().add_trace_filter_prog_id() != "Trova.VistrelFilter")
        return;
    std::string source = shell().add_trace_source_text();
    for (char& c : source)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (source.find("tektronix") == std::string::npos)
        return;
    graph::TraceStyle style = trace.style();
    style.colour = InstrumentChannelColour(trace.GetVectorDataName(1));
    trace.set_style(style);
}

bool CTrovaDoc::AddTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace, bool from_removed)
{
    if (!plot || !trace || PlotHasTraceLinkedTo(*plot, *trace))
        return false;
    try {
        share_plot_vector(*plot, *trace, 0);
        share_plot_vector(*plot, *trace, 1);
        give_wave_number(*trace);
        trace->SetPlot(plot);
        RecordTraceAddition(trace, from_removed ? kUndoRemovedTraceAdded : kUndoTraceAdded);
        plot->InsertTrace(trace, rescale_mode(), true);
    } catch (const std::bad_alloc&) {
        shell().message_box("Not enough memory to add trace.", ViewerShell::Icon::Error);
        return false;
    }
    SetModifiedFlag();
    return true;
}

bool CTrovaDoc::AddUpdatedTrace(graph::CGraphPlot* plot, graph::CGraphTrace* trace)
{
    try {
        trace->SetPlot(plot);
        RecordTraceAddition(trace, kUndoUpdatedTraceAdded);
        plot->ReplaceUpdatedTrace(trace);
    } catch (const std::bad_alloc&) {
        shell().message_box("Not enough memory to add trace.", ViewerShell::Icon::Error);
        return false;
    }
    return true;
}

graph::CGraphPlot* CTrovaDoc::CreatePlot(graph::CGraphTrace* trace, script::ScriptPlot*& script_plot,
                                         script::ScriptVector*& x_vector)
{
    std::unique_ptr<graph::CGraphPlot> plot;
    try {
        plot = std::make_unique<graph::CGraphPlot>(this);
        if (preferences().future_background) {
            plot->background_colour = preferences().future_background_color;
            plot->paint_background = true;
        }
        if (x_vector && script_plot) {
            plot->Rename(script_plot->name);
        } else {
            script_plot = mirror_graph_plot(plot.get(), trace);
            x_vector = script_plot ? script_plot->default_scale : nullptr;
        }
        if (graph::CGraphVector* x = trace ? trace->GetVector(0) : nullptr; x && x_vector)
            x->AttachVector(x_vector);
        plot->set_script_plot(script_plot);
        if (trace)
            plot->InitCursorsFromTrace(trace);
    } catch (const std::bad_alloc&) {
        shell().message_box("Not enough memory to add plot.", ViewerShell::Icon::Error);
        return nullptr;
    }
    graph::CGraphPlot* made = plot.release();
    SetCurrentPlot(made);
    return made;
}

} // namespace graphdoc
