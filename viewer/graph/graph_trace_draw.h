// Pieces of a trace's drawing that other kinds of trace draw with too.
#pragma once

#include "platform/device_context.h"
#include "viewer/graph/graph_trace.h"

namespace graph {

// The pen width in pixels of a width code on this device.
int DevicePenWidth(const platform::DeviceContext& dc, int code);
// The pen a trace's line is drawn with: geometric with round ends on the
// screen, cosmetic in metafiles and embedded documents.
platform::Pen TraceLinePen(const platform::DeviceContext& dc, const TraceDrawContext& context, const TraceStyle& style,
                           int width);
// The marker of a marker style (5 to 9) at p, filled in the trace colour or
// white, outlined with the pen selected.
void DrawTraceMarker(platform::DeviceContext& dc, platform::Point32 p, const TraceStyle& style, int pen_width,
                     bool white);

} // namespace graph
