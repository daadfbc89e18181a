// Reading one vector from an import filter: GetVectorData in blocks of
// 100000 points, each block's plot image checked and turned into the
// graph's import form, the first block making the trace and every later
// block appended to it.
#pragma once

#include "filters/plotimage/plot_image_reader.h"
#include "platform/dispatch_client.h"
#include "viewer/graph/graph_trace.h"

#include <cstdint>
#include <string>

namespace viewerdlg {

// Points asked for with each GetVectorData call.
inline constexpr std::int32_t kReadBlockPoints = 100000;

// Why a read ended.
enum class ReadStop {
    Complete,     // every block was read
    FilterCode,   // GetVectorData gave a code, or no data object
    InvalidBlock, // a block that is unreadable or whose x and y counts differ
};

struct VectorRead {
    graph::CGraphTrace* trace = nullptr; // the caller's (DeleteVectors); null when no block was usable
    ReadStop stop = ReadStop::Complete;
    std::int32_t code = 0;    // the filter's code when stop is FilterCode
    bool first_block = false; // the read ended at its first block
};

// Whether a block's x and y axes can form trace points: the same number of
// points, at least one; a y axis named "null" (any case) passes as it is.
bool PlotImageBlockUsable(const filters::PlotImageReader& image);

// The block in the graph's import form: its texts and the x, y (and z)
// axes in use, as columns.
graph::ImportedPlot ImportedPlotFromImage(const filters::PlotImageReader& image);
void AppendImageColumns(const filters::PlotImageReader& image, std::vector<graph::ImportedColumn>& columns);

// Reads y against x ("*": the plot's default x) of the plot, point_count
// points, from the filter. Calls that throw (automation errors) pass on to
// the caller, the trace built so far deleted.
VectorRead ReadVectorInBlocks(platform::CImportFilterDriver& filter, const std::string& plot, const std::string& x,
                              const std::string& y, std::int32_t point_count,
                              const graph::TraceStyleTables& styles = graph::BuiltinStyleTables());

} // namespace viewerdlg
