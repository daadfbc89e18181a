/*
 * Turns open documents, preferences and traces into plain values for the tool windows, and keeps
 * no state between calls. The plot list hands out raw document and plot pointers, so a choice made
 * later has to go through PlotStillOpen before those pointers are used. Mode changes and trace
 * samples are checked here too, and a refused request gives false or no value.
 */
#include "viewer/app/tool_window_rules.h"

#include "viewer/document/graph_doc.h"
#include "viewer/document/graph_preferences.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <algorithm>

namespace trova {

namespace {

std::vector<graphdoc::CTrovaDoc*> listed_documents(const std::vector<graphdoc::CTrovaDoc*>& documents)
{
    std::vector<graphdoc::CTrovaDoc*> listed;
    for (graphdoc::CTrovaDoc* doc : documents)
        if (doc && !doc->Closing())
            listed.push_back(doc);
    return listed;
}

std::vector<double> real_samples(const graph::CGraphVector& vector, int count)
{
    // The count must not be negative, since the cast would turn it into a huge size; TraceSamples
    // passes only counts above zero.
    std::vector<double> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = vector.GetValueAt(i);
    return out;
}

} // namespace

PlotChoices ListPlotChoices(const std::vector<graphdoc::CTrovaDoc*>& documents, const graphdoc::CTrovaDoc* active)
{
    PlotChoices choices;
    if (!active || active->Closing())
        return choices;
    const std::vector<graphdoc::CTrovaDoc*> listed = listed_documents(documents);
    // Closing documents do not count: with two documents, one of them closing, the plots keep
    // their short names.
    const bool named_by_document = listed.size() > 1;
    std::string current_text;
    for (graphdoc::CTrovaDoc* doc : listed) {
        for (graph::CGraphPlot* plot : doc->Plots()) {
            std::string text = named_by_document ? doc->Title() + "." + plot->GetName() : plot->GetName();
            if (doc == active && plot == active->CurrentPlot())
                current_text = text;
            choices.entries.push_back({std::move(text), doc, plot});
        }
    }
    // The entries stay filled and the selection stays -1; searching on would compare against a
    // text that was never set.
    if (!active->CurrentPlot())
        return choices;
    const auto found = std::find_if(choices.entries.begin(), choices.entries.end(),
                                    [&](const PlotChoice& c) { return c.text == current_text; });
    if (found != choices.entries.end())
        choices.selected = static_cast<int>(found - choices.entries.begin());
    return choices;
}

bool PlotStillOpen(const std::vector<graphdoc::CTrovaDoc*>& documents, const graphdoc::CTrovaDoc* document,
                   const graph::CGraphPlot* plot)
{
    // The document is looked up by address before Closing() is called, because a stale pointer may
    // only be compared, not followed.
    if (!document || !plot || std::find(documents.begin(), documents.end(), document) == documents.end() ||
        document->Closing())
        return false;
    const auto& plots = document->Plots();
    return std::find(plots.begin(), plots.end(), plot) != plots.end();
}

bool ChooseUpdateMode(graphdoc::GraphPreferences& preferences, int position)
{
    // Choosing the present mode again returns before Edit(), so the preferences are left
    // untouched.
    if (position < 0 || position >= static_cast<int>(kUpdateModeEntries.size()) ||
        position == preferences.Values().update_mode)
        return false;
    preferences.Edit().update_mode = position;
    return true;
}

std::optional<WaveformSamples> TraceSamples(const graph::CGraphTrace& trace)
{
    const graph::CGraphVector* x = trace.GetVector(0);
    const graph::CGraphVector* y = trace.GetVector(1);
    if (!x || !y)
        return std::nullopt;
    // With 100 x values and 98 y values, 98 pairs are read.
    const int count = std::min(x->PointCount(), y->PointCount());
    if (count <= 0)
        return std::nullopt;
    return WaveformSamples{real_samples(*x, count), real_samples(*y, count)};
}

} // namespace trova
