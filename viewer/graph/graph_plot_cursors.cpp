// The plot's numbered cursors and the zoom to a dragged rectangle.
#include "viewer/graph/graph_plot.h"

#include <cmath>

namespace graph {

void CGraphPlot::ZoomToRect(const platform::Rect32&, bool) {}
void CGraphPlot::DrawCursors(platform::DeviceContext&) {}

double CGraphPlot::GetCursorX(int number, bool raw) const
{
    const auto found = cursors_.find(number);
    if (found == cursors_.end() || found->second.x == DBL_MAX)
        return DBL_MAX;
    const double x = found->second.x;
    return !raw && current_ && current_->IsLog(0) ? std::pow(10.0, x) : x;
}

} // namespace graph
