// The master-trace link between plots and the auto labels that follow a
// cursor of the master plot.
#include "viewer/document/graph_doc.h"

#include "script/script.h"
#include "viewer/graph/graph_measure_label.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <algorithm>
#include <cfloat>

namespace graphdoc {

namespace {

const graph::CGraphVector* x_vector_of(const graph::CGraphPlot& plot)
{
    // A plot without a current trace is judged by its first trace; one with no traces gives null.
    const graph::CGraphTrace* trace = plot.GetCurrentTrace();
    if (!trace && !plot.Traces().empty())
        trace = plot.Traces().front();
    return trace ? trace->GetVector(0) : nullptr;
}

// A client pixel in ten-thousandths of the client size.
platform::Point32 to_label_units(platform::Point32 pixel, platform::Point32 client)
{
    const auto scale = [](int v, int size) {
        // The product is widened before the division so that it cannot overflow an int; pixel 300
        // of 1200 gives 2500.
        return size > 0 ? static_cast<int>(static_cast<long long>(v) * graph::CBaseLabel::kPositionScale / size) : 0;
    };
    return {scale(pixel.x, client.x), scale(pixel.y, client.y)};
}

} // namespace

bool CTrovaDoc::LinkTraces(const graph::CGraphPlot* plot) const
{
    if (!plot || plots_.size() < 2 || !plot->GetCurrentTrace())
        return false;
    // Linking needs an increasing x vector here, and one other plot whose current x has the same
    // length but different units and a different name. Names that differ only in case count as the
    // same, so "Time" and "time" do not link.
    const graph::CGraphVector* current_x = plot->GetCurrentTrace()->GetVector(0);
    const graph::CGraphVector* x = x_vector_of(*plot);
    if (!current_x || !current_x->Increasing() || !x)
        return false;
    for (const graph::CGraphPlot* other : plots_) {
        if (other == plot || !other->GetCurrentTrace())
            continue;
        const graph::CGraphVector* other_x = other->GetCurrentTrace()->GetVector(0);
        if (other_x && other_x->GetLength() == x->GetLength() && other_x->UnitsText() != x->UnitsText() &&
            !script::text_eq_nocase(other_x->Name(), x->Name()))
            return true;
    }
    return false;
}

bool CTrovaDoc::SetMasterTrace(graph::CGraphTrace* trace)
{
    if (!trace || trace == master_trace_)
        return false;
    auto* plot = dynamic_cast<graph::CGraphPlot*>(trace->Plot());
    if (!plot)
        return false;
    // The undo record is made first, with null for "no master before"; if it fails, the present
    // link stays untouched.
    if (!RecordMasterLink(nullptr))
        return false;
    master_plot_ = plot;
    master_trace_ = trace;
    Shell().UpdateViews(*this);
    return true;
}

bool CTrovaDoc::ClearMasterLink()
{
    if (!master_trace_)
        return false;
    // The linked labels are gathered first, so that DeleteLabel cannot change the list while it is
    // being walked.
    std::vector<graph::CBaseLabel*> linked;
    for (graph::CBaseLabel* label : labels_)
        if (label->link_on)
            linked.push_back(label);
    for (graph::CBaseLabel* label : linked)
        DeleteLabel(label);
    // The old master trace is recorded before the members are cleared. Plot and trace are set and
    // cleared as a pair, which OnLinkMasterTrace relies on when it tests only the plot.
    RecordMasterLink(master_trace_);
    master_plot_ = nullptr;
    master_trace_ = nullptr;
    return true;
}

bool CTrovaDoc::HasAutoLabel(const graph::CGraphTrace* trace, int cursor) const
{
    return std::any_of(labels_.begin(), labels_.end(), [&](const graph::CBaseLabel* label) {
        // Labels count per trace and cursor, so one trace can carry an auto label for each cursor.
        return label->trace == trace && label->link_on && label->link_cursor == cursor;
    });
}

graph::CGraphTrace* CTrovaDoc::AutoLabelTrace(graph::CGraphPlot* plot, int cursor, int& passed) const
{
    passed = 0;
    graph::CGraphTrace* current = plot->GetCurrentTrace();
    if (current && !HasAutoLabel(current, cursor))
        return current;
    for (graph::CGraphTrace* trace : plot->Traces()) {
        if (trace == current)
            continue;
        // The count includes the trace that is returned. If the current trace and the next are
        // taken and the third is free, passed is 2; a free current trace leaves it at 0.
        ++passed;
        if (!HasAutoLabel(trace, cursor))
            return trace;
    }
    return nullptr;
}

bool CTrovaDoc::CreateAutoLabel(int mode, int cursor)
{
    if (!master_plot_ || !master_plot_->Cursors().count(cursor))
        return false;
    graph::CGraphPlot* plot = nullptr;
    // Mode 1 labels the master plot, mode 2 the first other plot, and modes 0 and 3 the current
    // plot. Any other mode leaves the plot null and the call fails.
    if (mode == 1) {
        plot = master_plot_;
    } else if (mode == 2) {
        const auto other = std::find_if(plots_.begin(), plots_.end(), [&](auto* p) { return p != master_plot_; });
        plot = other == plots_.end() ? nullptr : *other;
    } else if (mode == 0 || mode == 3) {
        plot = current_plot_;
    }
    if (!plot)
        return false;
    int passed = 0;
    graph::CGraphTrace* trace = AutoLabelTrace(plot, cursor, passed);
    if (!trace)
        return false;
    // The position, font and anchor below depend on the plot's size, so a plot not yet laid out is
    // refreshed and the messages are pumped first.
    if (plot->width <= 0 || plot->height <= 0) {
        RefreshViewsAndScaling();
        PumpScriptMessages(Shell());
    }
    // Further labels step leftwards along the plot's top edge by a quarter of its width. With left
    // 100 and width 400, passed 0 gives x 400, 1 gives 300, and 4 or more gives 0.
    const int k = std::min(passed, 4);
    const platform::Point32 pixel =
        mode == 0 ? auto_label_point
                  : platform::Point32{plot->left + (3 - k) * plot->width / 4, plot->bottom - plot->height};
    const platform::Point32 at = to_label_units(pixel, Shell().ViewClientSize(*this));
    platform::LogFont font = Preferences().Values().label_font;
    // The height is stored relative to the plot: -12 in a plot 400 high becomes -300.
    if (auto_scale_labels_ && plot->height > 0)
        font.height = static_cast<std::int32_t>(static_cast<long long>(font.height) * 10000 / plot->height);
    // On the master plot the label is anchored at the cursor; elsewhere at the x value below the
    // chosen pixel.
    const double anchor =
        plot == master_plot_ ? master_plot_->GetCursorX(cursor, false) : plot->PixelToValue(0, pixel.x, trace);
    auto* label = new graph::CPointLabel(this, at.x, at.y, "", font, trace, anchor, kAutoLabelKind,
                                         trace->AxisMinimum(1), trace->AxisMaximum(1));
    label->selected = true;
    label->link_on = true;
    label->link_trace_x = true;
    label->link_trace_y = true;
    // Only a label outside the master plot also takes the master's x.
    label->link_master_x = plot != master_plot_;
    label->link_master_y = false;
    label->link_cursor = cursor;
    label->background_colour = Preferences().Values().bkgnd_color;
    AppendLabel(label);
    RecordLabelAddition(label);
    SetModifiedFlag();
    InvalidatePlotArea(plot, true);
    return true;
}

void CTrovaDoc::RefreshAutoLabels(int cursor)
{
    // Only the boxes of labels that follow this cursor are repainted, not the whole view.
    for (const graph::CBaseLabel* label : labels_)
        if (label->link_cursor == cursor && label->link_on)
            Shell().InvalidateViewRect(*this, label->GetBoxRect());
}

void CTrovaDoc::OnAutoLabel(int id)
{
    if (id != kCmdAutoLabelCursor0 && id != kCmdAutoLabelCursor1)
        return;
    undo_sequence_ = 0;
    // The cursor number is the distance between the ids, so the two command ids must stay
    // consecutive.
    CreateAutoLabel(0, id - kCmdAutoLabelCursor0);
    RefreshViewsAndScaling();
}

bool CTrovaDoc::IsLinkMasterTraceEnabled() const
{
    // An existing link keeps the command enabled even if the plots no longer qualify, so that it
    // can be undone.
    return master_trace_ != nullptr || LinkTraces(current_plot_);
}

void CTrovaDoc::OnLinkMasterTrace()
{
    // The command is a toggle: an existing link is cleared, and a new one is made only on a
    // further call.
    if (master_plot_)
        ClearMasterLink();
    else if (current_plot_ && LinkTraces(current_plot_))
        SetMasterTrace(current_plot_->GetCurrentTrace());
    RefreshViewsAndScaling();
}

std::string CTrovaDoc::AutoLabelText(const ViewerShell::AutoLabelAnswer& choice) const
{
    const graph::CGraphTrace* current = current_plot_ ? current_plot_->GetCurrentTrace() : nullptr;
    return graph::BuildLinkText(current, master_trace_, choice.cursor, choice.master_x, choice.master_y, choice.this_x,
                                choice.this_y, Preferences().Values().legend_digits);
}

} // namespace graphdoc
