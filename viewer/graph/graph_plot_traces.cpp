// Traces entering a plot from the clipboard, the hit tests of the traces
// and the plot's script export.
#include "viewer/graph/graph_plot.h"

#include "common/text_utils.h"

#include <map>

namespace graph {

bool CGraphPlot::PasteTraces(std::vector<CGraphTrace*>& traces)
{
    bool any = false;
    for (auto it = traces.rbegin(); it != traces.rend(); ++it) {
        CGraphTrace* t = *it;
        if (t->wave_number() == 0) {
            ReplaceUpdatedTrace(t);
            continue;
        }
        any = (document_ ? document_->add_trace(this, t, false) : (InsertTrace(t, 2, false), true)) || any;
    }
    traces.clear();
    return any;
}

CGraphTrace* CGraphPlot::HitTestTrace(const platform::Point32& point)
{
    for (CGraphTrace* t : HitTestOrder())
        if (t->HitTest(point.x, point.y))
            return t;
    return nullptr;
}

CGraphTrace* CGraphPlot::HitTestTraceTag(const platform::Point32& point)
{
    const int box = document_ ? document_->cursor_box_size() : TraceDrawContext{}.cursor_box_size;
    for (CGraphTrace* t : HitTestOrder())
        if (t->HitTestTag(point.x, point.y, box))
            return t;
    return nullptr;
}

bool CGraphPlot::exports_trace(const CGraphTrace* t) const
{
    if (document_ && document_->is_updating() && document_->update_mode() == 1 && t->IsXReference())
        return false;
    const std::string y = t->GetVectorName(1);
    const std::size_t hash = y.rfind('#');
    return hash == std::string::npos || y.find_first_of("0123456789", hash) == std::string::npos;
}

std::string CGraphPlot::ExportScript(int) const
{
    // A plot name with a double quote could end the quoted name early and
    // run the rest as script text: such a plot exports nothing.
    if (name_.find('"') != std::string::npos)
        return {};
    std::map<int, const CGraphTrace*> by_wave;
    for (auto it = traces_.rbegin(); it != traces_.rend(); ++it)
        if ((*it)->wave_number() >= 1 && exports_trace(*it))
            by_wave[(*it)->wave_number()] = *it;
    TraceExportContext context;
    context.plot_area_name = QuoteForScript(name_);
    if (document_) {
        context.updating = document_->is_updating();
        context.update_mode = document_->update_mode();
    }
    std::string text;
    for (const auto& [wave, trace] : by_wave)
        text += trace->ExportScript(context) + "\r\n";
    return text.empty() ? text : "newplot " + QuoteForScript(name_) + "\r\n" + text;
}

} // namespace graph
