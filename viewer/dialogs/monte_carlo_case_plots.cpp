#include "viewer/dialogs/monte_carlo_case_plots.h"

#include "script/script.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/viewer_program.h"
#include "viewer/graph/graph_trace.h"

#include <memory>

namespace viewerdlg {

namespace {

struct DeleteReadTrace {
    void operator()(graph::CGraphTrace* trace) const { graph::CGraphTrace::DeleteVectors(trace); }
};
using ReadTrace = std::unique_ptr<graph::CGraphTrace, DeleteReadTrace>;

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
    if (data.complex) {
        v->flags = script::VEC_COMPLEX | script::VEC_PERMANENT;
        script::vec_set_complex(v, script::ComplexData(data.complex, data.complex + length));
    } else {
        v->flags = script::VEC_REAL | script::VEC_PERMANENT;
        script::vec_set_real(v, data.real ? script::RealData(data.real, data.real + length) : script::RealData());
    }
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
    const bool y_missing = !held_vector(plot, need.vector);
    const bool x_missing = need.x_axis.empty() ? !(plot && plot->default_scale) : !held_vector(plot, need.x_axis);
    if (!y_missing && !x_missing)
        return true;
    const ReadTrace read(shell.ReadSourceVector(need.x_axis, need.plot + "." + need.vector).trace);
    if (!read || !read->GetVector(0) || !read->GetVector(1))
        return false;
    if (!plot) {
        plot = script::plot_alloc(need.plot);
        plot->name = need.plot;
        script::plot_link(plot);
    }
    if (x_missing) {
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

} // namespace viewerdlg
