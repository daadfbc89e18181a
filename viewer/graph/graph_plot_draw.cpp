// Drawing a plot area: grid, tick labels, axis titles, cursors and traces.
#include "viewer/graph/graph_plot.h"

namespace graph {

void CGraphPlot::Draw(platform::DeviceContext&, int, int, int, int, bool, bool) {}
void CGraphPlot::HighlightZero(bool) {}

int CGraphPlot::CountScaleLabelChars(int) const
{
    return 0;
}

} // namespace graph
