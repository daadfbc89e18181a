/*
 * Copies vectors that a case's commands need from the open data source into the document's
 * interpreter, and takes those copies away again. Providing a plot notes it in the bridge's list
 * of source copies only if it had to be created; dropping works from that list, so plots the
 * interpreter had itself stay. Both make the document's script context active first, as the script
 * calls are not told which context to use.
 */
#include "viewer/dialogs/monte_carlo_case_plots.h"

#include "script/script.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/viewer_program.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <memory>
#include <vector>

namespace viewerdlg {

namespace {

struct DeleteReadTrace {
    void operator()(graph::CGraphTrace* trace) const { graph::CGraphTrace::DeleteVectors(trace); }
};
using ReadTrace = std::unique_ptr<graph::CGraphTrace, DeleteReadTrace>;

// Compares addresses only and never looks into the plot, so it can be asked about one that was
// already destroyed.
bool in_plot_list(const script::ScriptPlot* plot)
{
    for (const script::ScriptPlot* p = script::plot_list(); p; p = p->next)
        if (p == plot)
            return true;
    return false;
}

// Every graph vector of the document's traces that shares a record of the
// plot gets a private record, keeping its points.
void detach_graph_vectors(const graphdoc::CTrovaDoc& document, const script::ScriptPlot* plot)
{
    for (const auto* plots : {&document.Plots(), &document.PendingPlots()})
        for (const graph::CGraphPlot* graph_plot : *plots)
            for (const auto* traces : {&graph_plot->Traces(), &graph_plot->Removed()})
                for (const graph::CGraphTrace* trace : *traces)
                    for (graph::CGraphVector* vector : trace->Vectors())
                        if (vector && vector->Record() && vector->Record()->plot == plot)
                            vector->DetachVector();
}

script::ScriptVector* held_vector(const script::ScriptPlot* plot, const std::string& name)
{
    if (!plot)
        return nullptr;
    for (script::ScriptVector* v = plot->vectors; v; v = v->next)
        if (script::text_eq_nocase(v->name, name))
            return v;
    return nullptr;
}

// A permanent vector of the plot holding one vector of the read trace.
script::ScriptVector* add_read_vector(script::ScriptPlot* plot, const std::string& name,
                                      const graph::CGraphVector::Data& data)
{
    script::ScriptVector* v = script::vec_alloc();
    v->name = name;
    v->plot = plot;
    const auto length = static_cast<std::size_t>(data.length > 0 ? data.length : 0);
    // Complex data wins when present; a negative length counts as 0, and missing real data gives
    // an empty vector.
    if (data.complex) {
        v->flags = script::VEC_COMPLEX | script::VEC_PERMANENT;
        script::vec_set_complex(v, script::ComplexData(data.complex, data.complex + length));
    } else {
        v->flags = script::VEC_REAL | script::VEC_PERMANENT;
        script::vec_set_real(v, data.real ? script::RealData(data.real, data.real + length) : script::RealData());
    }
    // The plot is made current only for vec_new; the document's own current plot is put back after
    // it.
    script::ScriptPlot* current = script::plot_cur();
    script::plot_cur_set(plot);
    script::vec_new(v, nullptr);
    script::plot_cur_set(current);
    return v;
}

} // namespace

bool ProvideCasePlot(graphdoc::CTrovaDoc& document, graphdoc::ViewerShell& shell, const CasePlotNeed& need)
{
    graphdoc::CScriptBridge* bridge = document.Bridge();
    if (!bridge)
        return false;
    script::ActiveScriptContext own(bridge->Context());
    script::ScriptPlot* plot = script::plot_named(need.plot);
    // With no plot at all, both count as missing. An empty x_axis asks only that the plot has a
    // default scale.
    const bool y_missing = !held_vector(plot, need.vector);
    const bool x_missing = need.x_axis.empty() ? !(plot && plot->default_scale) : !held_vector(plot, need.x_axis);
    if (!y_missing && !x_missing)
        return true;
    const ReadTrace read(shell.ReadSourceVector(need.x_axis, need.plot + "." + need.vector).trace);
    // Both vectors must have come, even if just one is missing; a failure here leaves the
    // interpreter's plots unchanged.
    if (!read || !read->GetVector(0) || !read->GetVector(1))
        return false;
    if (!plot) {
        plot = script::plot_alloc(need.plot);
        plot->name = need.plot;
        script::plot_link(plot);
        bridge->SourcePlotCopies().push_back({plot, need.plot});
    }
    if (x_missing) {
        // The name asked for comes first, then the source's own name, then "scale". Only a vector
        // read as the plot's scale is set as its default_scale.
        std::string x_name = need.x_axis;
        if (x_name.empty())
            x_name = read->GetVectorName(0);
        if (x_name.empty())
            x_name = "scale";
        script::ScriptVector* x = add_read_vector(plot, x_name, read->GetVectorData(0));
        if (need.x_axis.empty())
            plot->default_scale = x;
    }
    if (y_missing)
        add_read_vector(plot, need.vector, read->GetVectorData(1));
    return true;
}

int DropCasePlotCopies(graphdoc::CTrovaDoc& document)
{
    graphdoc::CScriptBridge* bridge = document.Bridge();
    if (!bridge)
        return 0;
    script::ActiveScriptContext own(bridge->Context());
    std::vector<graphdoc::CScriptBridge::SourcePlotCopy> copies;
    // The list is emptied at once: copies skipped below, such as one a graph plot has taken, are
    // forgotten and not looked at by a later run.
    copies.swap(bridge->SourcePlotCopies());
    int dropped = 0;
    // The plot list check has to come first, since the other two tests read through a pointer that
    // may be gone.
    for (const auto& [copy, name] : copies) {
        // Gone already (destroyed by a command), or a graph plot's own now
        // (the graph plot renamed it).
        if (!in_plot_list(copy) || copy->graph_plot != 0 || copy->name != name)
            continue;
        detach_graph_vectors(document, copy);
        script::plot_destroy(copy, false);
        ++dropped;
    }
    return dropped;
}

} // namespace viewerdlg
