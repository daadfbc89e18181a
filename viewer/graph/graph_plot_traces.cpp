// Traces entering a plot from the clipboard, the hit tests of the traces
// and the plot's script export.
#include "viewer/graph/graph_plot.h"

namespace graph {

bool CGraphPlot::PasteTraces(std::vector<CGraphTrace*>& traces)
{
    for (CGraphTrace* t : traces) {
        ShareTraceVectors(t);
        AppendTrace(t);
    }
    const bool any = !traces.empty();
    traces.clear();
    return any;
}

CGraphTrace* CGraphPlot::HitTestTrace(const platform::Point32&)
{
    return nullptr;
}

CGraphTrace* CGraphPlot::HitTestTraceTag(const platform::Point32&)
{
    return nullptr;
}

std::string CGraphPlot::ExportScript(int) const
{
    return {};
}

} // namespace graph
