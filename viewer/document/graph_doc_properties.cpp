// File and trace properties, axis legends, units set by scripts, and hiding
// and showing traces. The dialogs are the windows' (reached through the
// shell); the document settles what follows their OK.
#include "viewer/document/graph_doc.h"

#include "script/script.h"
#include "viewer/graph/graph_vector.h"

namespace graphdoc {

namespace {

// "Volts(V)": the display name before '(' and the unit terms inside;
// anything else is terms alone.
struct UnitsText {
    std::string name;
    std::string terms;
};

// "Volts(V)" gives the name "Volts" and the terms "V". Text with no '(' or no ')' after it, or
// starting with '(', comes back whole as terms with an empty name. Anything behind the first ')'
// is dropped.
UnitsText split_units_text(const std::string& text)
{
    const std::size_t open = text.find('(');
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find(')', open + 1);
    if (open == 0 || open == std::string::npos || close == std::string::npos)
        return {{}, text};
    return {text.substr(0, open), text.substr(open + 1, close - open - 1)};
}

} // namespace

void CTrovaDoc::OnFileProperties()
{
    Shell().RunFileProperties(*this);
}

// Common end of the trace property commands. A cancelled dialog leaves the document unmodified;
// otherwise both axis maps of every plot are rebuilt before the views are refreshed.
void CTrovaDoc::FinishTraceProperties(bool accepted)
{
    if (!accepted)
        return;
    for (graph::CGraphPlot* plot : plots_) {
        plot->RebuildTraceMap(0);
        plot->RebuildTraceMap(1);
    }
    // The edit may have left the plots with different x axes, and the link between them only holds
    // while they share one.
    if (!PlotsShareXAxis(false))
        link_x_axes_ = 0;
    RefreshViewsAndScaling();
    SetModifiedFlag();
}

void CTrovaDoc::OnTraceProperties()
{
    if (!current_plot_)
        return;
    FinishTraceProperties(Shell().RunTraceProperties(*this, current_plot_->GetCurrentTrace()));
}

void CTrovaDoc::OnTracePropertiesAtPoint()
{
    // The trace under the last click wins, its tag counting as part of it. A click that hits
    // nothing falls back to the current trace.
    graph::CGraphTrace* trace = HitTestTraces(LastClickPoint(), true);
    if (!trace && current_plot_)
        trace = current_plot_->GetCurrentTrace();
    if (!trace)
        return;
    FinishTraceProperties(Shell().RunTraceProperties(*this, trace));
}

void CTrovaDoc::OnRenameAxes()
{
    if (current_plot_)
        current_plot_->EditAxisLegendAtPoint({0, 0});
}

void CTrovaDoc::OnHideSelectedTraces()
{
    if (!current_plot_)
        return;
    // OnShowAllTraces calls the same method with false, on every plot; the flag alone tells the
    // two commands apart.
    current_plot_->ShowTraces(true);
    SetModifiedFlag();
    RefreshViewsAndScaling();
}

CTrovaDoc::CommandState CTrovaDoc::OnUpdateHideSelectedTraces() const
{
    return {current_plot_ && current_plot_->AnyTraceShown(), false};
}

bool CTrovaDoc::AnyPlotHasHiddenTrace() const
{
    for (const graph::CGraphPlot* plot : plots_)
        if (plot->AnyTraceHidden())
            return true;
    return false;
}

void CTrovaDoc::OnShowAllTraces()
{
    for (graph::CGraphPlot* plot : plots_)
        plot->ShowTraces(false);
    SetModifiedFlag();
    RefreshViewsAndScaling();
}

CTrovaDoc::CommandState CTrovaDoc::OnUpdateShowAllTraces() const
{
    return {AnyPlotHasHiddenTrace(), false};
}

// Sets the units of one axis from script text, with undo. Nothing happens unless the trace has a
// vector with units on that axis and its plot is still listed in the document.
void CTrovaDoc::SetTraceUnits(graph::CGraphTrace* trace, int axis, const std::string& text)
{
    script::ScriptVector* vector = trace ? trace->GetDvec(axis) : nullptr;
    auto* plot = trace ? dynamic_cast<graph::CGraphPlot*>(trace->Plot()) : nullptr;
    if (!vector || !vector->units || !plot || !HoldsPlot(plot))
        return;
    const UnitsText units = split_units_text(text);
    // The undo copy has to be taken before SetText, or it would hold the new units. TakeTraceUndo
    // follows once the change is complete.
    trace->TakeUndoCopy(0);
    // Text without a display name passes null rather than an empty string, so SetText can tell
    // that none was given.
    vector->units->SetText(units.terms, units.name.empty() ? nullptr : units.name.c_str());
    // The graph vectors showing the vector keep its units text: they read it again.
    for (graph::CGraphVector* shown : trace->Vectors())
        if (shown && shown->GetVector() == vector)
            shown->RefreshUnitsText();
    TakeTraceUndo(trace);
    plot->RebuildTraceMap(axis);
    // Only the x axis is linked between plots, so a change of y units cannot break the link.
    if (axis == 0 && !PlotsShareXAxis(false))
        link_x_axes_ = 0;
    RefreshViewsAndScaling();
    SetModifiedFlag();
}

} // namespace graphdoc
