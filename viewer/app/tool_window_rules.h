// What the main frame's tool windows decide without a window: the entries
// of the tool bar's plot and update-mode lists, and the samples of a trace
// read for the digital-data viewer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace graph {
class CGraphPlot;
class CGraphTrace;
} // namespace graph
namespace graphdoc {
class CTrovaDoc;
class GraphPreferences;
} // namespace graphdoc

namespace trova {

// One entry of the plot list: its text and the plot it stands for.
struct PlotChoice {
    std::string text;
    graphdoc::CTrovaDoc* document = nullptr;
    graph::CGraphPlot* plot = nullptr;
};

struct PlotChoices {
    std::vector<PlotChoice> entries;
    int selected = -1; // the active document's current plot, -1 none
};

// The plot list: empty without an active document; otherwise every plot of
// every open document in plot order, named "title.plot" when more than one
// document is open and by the plot's name alone otherwise. Documents that
// are closing are left out. The selection is the first entry whose text
// equals that of the active document's current plot.
PlotChoices ListPlotChoices(const std::vector<graphdoc::CTrovaDoc*>& documents, const graphdoc::CTrovaDoc* active);

// Whether the plot still belongs to that open document: a list entry may
// outlive the plot it was made for.
bool PlotStillOpen(const std::vector<graphdoc::CTrovaDoc*>& documents, const graphdoc::CTrovaDoc* document,
                   const graph::CGraphPlot* plot);

// The update-mode list: position n is update mode n.
struct UpdateModeEntry {
    const char* text;
    int command;
};
inline constexpr std::array<UpdateModeEntry, 3> kUpdateModeEntries{{
    {"Update Cur. Doc.", 32897},
    {"Add Updated Traces", 32898},
    {"Add Updated Doc.", 32899},
}};

// The user chose a position of the update-mode list: a valid position that
// differs from the mode becomes the mode (and marks the preferences
// changed). True when the mode changed.
bool ChooseUpdateMode(graphdoc::GraphPreferences& preferences, int position);

// The x and y samples of a trace (the real part of complex data), as many
// as both vectors hold; none without two vectors or without points.
using WaveformSamples = std::pair<std::vector<double>, std::vector<double>>;
std::optional<WaveformSamples> TraceSamples(const graph::CGraphTrace& trace);

} // namespace trova
