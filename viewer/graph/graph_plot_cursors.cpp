// The plot's numbered cursors and the zoom to a dragged rectangle.
#include "viewer/graph/graph_plot.h"

namespace graph {

void CGraphPlot::ZoomToRect(const platform::Rect32&, bool) {}
void CGraphPlot::DrawCursors(platform::DeviceContext&) {}

} // namespace graph
