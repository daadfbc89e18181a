// The Scaling menu: autoscale of the current plot's traces (unlinked,
// linked by units, tiled), the program-wide rescale mode later data changes
// use, and the document's link of the x axes of all its plots.
#include "viewer/document/graph_doc.h"

namespace graphdoc {

namespace {

enum class AutoscaleKind { Unlink, Link, Tile };

// One row per menu id. Both flags are handed on to the plot's autoscale method, so another variant
// of an existing kind needs a row here and no new branch.
struct AutoscaleCommand {
    int id;
    AutoscaleKind kind;
    bool selected_only;
    bool x_too;
};

// Within a kind, the selected-only id is the all-traces id plus 1, and the id that leaves x out is
// plus 6: 32863 links all traces with x, 32864 only the selected ones, 32869 all traces without x.
// The lookup is by id, so row order has no effect.
constexpr AutoscaleCommand kAutoscaleCommands[] = {
    {32861, AutoscaleKind::Unlink, false, true},  {32862, AutoscaleKind::Unlink, true, true},
    {32867, AutoscaleKind::Unlink, false, false}, {32868, AutoscaleKind::Unlink, true, false},
    {32863, AutoscaleKind::Link, false, true},    {32864, AutoscaleKind::Link, true, true},
    {32869, AutoscaleKind::Link, false, false},   {32870, AutoscaleKind::Link, true, false},
    {32865, AutoscaleKind::Tile, false, true},    {32866, AutoscaleKind::Tile, true, true},
    {32871, AutoscaleKind::Tile, false, false},   {32872, AutoscaleKind::Tile, true, false},
};

const AutoscaleCommand* find_autoscale(int id)
{
    for (const AutoscaleCommand& c : kAutoscaleCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

constexpr int kRescaleModeFirst = 32900, kRescaleModeLast = 32902;

} // namespace

void CTrovaDoc::OnAutoscaleCommand(int id)
{
    const AutoscaleCommand* c = find_autoscale(id);
    if (!c || !current_plot_)
        return;
    switch (c->kind) {
    case AutoscaleKind::Unlink: current_plot_->AutoscaleUnlink(c->selected_only, true, c->x_too); break;
    case AutoscaleKind::Link: current_plot_->AutoscaleLink(c->selected_only, true, c->x_too); break;
    case AutoscaleKind::Tile: current_plot_->AutoscaleTile(c->selected_only, true, c->x_too); break;
    }
    SetModifiedFlag();
}

CTrovaDoc::CommandState CTrovaDoc::OnUpdateAutoscaleCommand(int id) const
{
    const AutoscaleCommand* c = find_autoscale(id);
    if (!c || !current_plot_)
        return {};
    // Linking and tiling relate traces to one another, so they stay disabled below two traces; one
    // trace is enough to autoscale unlinked.
    const int needed = c->kind == AutoscaleKind::Unlink ? 1 : 2;
    return {current_plot_->GetTraceCount(false) >= needed, false};
}

void CTrovaDoc::OnRescaleMode(int id)
{
    // The mode is the distance from the first id: 32901 gives mode 1. Ids outside the three are
    // ignored.
    if (id >= kRescaleModeFirst && id <= kRescaleModeLast)
        SetRescaleMode(id - kRescaleModeFirst);
}

CTrovaDoc::CommandState CTrovaDoc::OnUpdateRescaleMode(int id) const
{
    return {true, id - kRescaleModeFirst == Preferences().Values().rescale_mode};
}

void CTrovaDoc::SetRescaleMode(int mode)
{
    // Choosing the mode already stored ends here, so the shell hears only of real changes.
    if (mode < 0 || mode > 2 || mode == Preferences().Values().rescale_mode)
        return;
    program_.Preferences().Edit().rescale_mode = mode;
    Shell().RescaleModeChanged(mode);
}

void CTrovaDoc::OnLinkXAxes()
{
    if (!PlotsShareXAxis(true))
        return;
    // The flag is set before the ranges are applied because ApplyXAxisToAllPlots may clear it
    // again. Switching the link off leaves the plots' present ranges as they are.
    link_x_axes_ = link_x_axes_ ? 0 : 1;
    if (link_x_axes_)
        ApplyXAxisToAllPlots(true);
    RefreshViewsAndScaling();
}

CTrovaDoc::CommandState CTrovaDoc::OnUpdateLinkXAxes() const
{
    return {PlotsShareXAxis(true), link_x_axes_ != 0};
}

// Every plot but the Smith chart takes the current plot's x range and x log
// state; nothing changes when some plot shows x in other units, and a log
// axis that another plot's data cannot take drops the link instead.
void CTrovaDoc::ApplyXAxisToAllPlots(bool undo)
{
    if (!current_plot_ || !current_plot_->GetCurrentTrace())
        return;
    undo_sequence_ = 0;
    const graph::CGraphTrace& reference = *current_plot_->GetCurrentTrace();
    const std::string units = reference.GetUnitsText(0, true);
    // Range and log state are read before any plot is changed, since the second loop also calls
    // SetLimits on the current plot that supplies them.
    const double low = reference.GetAxisMin(0, true), high = reference.GetAxisMax(0, true);
    const bool log = reference.IsLog(0);
    // This pass only checks and the next one changes, so a refusal found at the last plot leaves
    // no earlier plot altered. Plots without a current trace have no x units to compare and are
    // skipped.
    for (graph::CGraphPlot* plot : plots_) {
        if (plot == smith_plot_ || plot == current_plot_ || !plot->GetCurrentTrace())
            continue;
        if (plot->GetCurrentTrace()->GetUnitsText(0, true) != units)
            return;
        if (log && plot->AnyTraceMatches(0)) {
            link_x_axes_ = 0;
            Shell().Beep(ViewerShell::Icon::Error);
            return;
        }
    }
    for (graph::CGraphPlot* plot : plots_) {
        if (plot == smith_plot_ || !plot->GetCurrentTrace())
            continue;
        plot->SetLimits(0, low, high, undo, false);
        if (plot->IsAxisLog(0) != log) {
            SetTracesLog(plot, 0, log, undo);
            plot->RebuildTraceMap(0);
        }
    }
    SetModifiedFlag();
}

void CTrovaDoc::RecheckXLink()
{
    if (!current_plot_ || !link_x_axes_ || !current_plot_->GetCurrentTrace())
        return;
    const std::string units = current_plot_->GetCurrentTrace()->GetUnitsText(0, true);
    // One plot in other units is enough to end the link. Only the flag is cleared; no plot's range
    // is touched.
    for (const graph::CGraphPlot* plot : plots_) {
        if (plot == current_plot_ || plot == smith_plot_ || !plot->GetCurrentTrace())
            continue;
        if (plot->GetCurrentTrace()->GetUnitsText(0, true) != units) {
            link_x_axes_ = 0;
            return;
        }
    }
}

void CTrovaDoc::SetXRange(double minimum, double maximum)
{
    const bool undo = RecordsUndo();
    // Without the link only the current plot moves, and not if it is the Smith chart. With it,
    // every plot but the chart gets the same range and the same undo flag.
    if (!link_x_axes_) {
        if (current_plot_ && current_plot_ != smith_plot_)
            current_plot_->SetLimits(0, minimum, maximum, undo, false);
        return;
    }
    for (graph::CGraphPlot* plot : plots_)
        if (plot != smith_plot_)
            plot->SetLimits(0, minimum, maximum, undo, false);
}

} // namespace graphdoc
