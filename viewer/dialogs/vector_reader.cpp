#include "viewer/dialogs/vector_reader.h"

#include "filters/plotimage/plot_image.h"

#include <algorithm>
#include <strings.h>

namespace viewerdlg {

namespace {

graph::ImportedColumn column_of(const filters::PlotImageReader::Axis& axis)
{
    graph::ImportedColumn c;
    c.name = std::string(axis.name);
    c.unit_kind = axis.unitCode;
    c.complex = axis.complex;
    c.minimum = axis.minimum;
    c.maximum = axis.maximum;
    if (axis.complex) {
        c.complex_values.resize(axis.count);
        for (std::size_t i = 0; i < axis.count; ++i)
            c.complex_values[i] = script::cplx(axis.real(i), axis.imag(i));
    } else {
        axis.appendValues(c.real);
    }
    return c;
}

// One data object's block, or empty when the object offers none.
std::string block_of(platform::Dispatch& object)
{
    return object.call("GetData", {platform::Variant::fromString(std::string(filters::kPlotImageMimeType))})
        .toString();
}

struct TraceOwner {
    graph::CGraphTrace* trace = nullptr;
    ~TraceOwner() { graph::CGraphTrace::DeleteVectors(trace); }
    graph::CGraphTrace* release() { return std::exchange(trace, nullptr); }
};

} // namespace

bool PlotImageBlockUsable(const filters::PlotImageReader& image)
{
    const auto& x = image.axis(0);
    const auto& y = image.axis(1);
    if (y.inUse && strcasecmp(std::string(y.name).c_str(), "null") == 0)
        return true;
    return x.inUse && y.inUse && x.count == y.count && x.count >= 1;
}

void AppendImageColumns(const filters::PlotImageReader& image, std::vector<graph::ImportedColumn>& columns)
{
    for (std::size_t i = 0; i < 3; ++i)
        if (image.axis(i).inUse)
            columns.push_back(column_of(image.axis(i)));
}

graph::ImportedPlot ImportedPlotFromImage(const filters::PlotImageReader& image)
{
    graph::ImportedPlot plot;
    plot.title = std::string(image.source());
    plot.date_time = std::string(image.date());
    plot.plot_name = std::string(image.plotName());
    plot.analysis_type = std::string(image.plotType());
    AppendImageColumns(image, plot.columns);
    return plot;
}

VectorRead ReadVectorInBlocks(platform::CImportFilterDriver& filter, const std::string& plot, const std::string& x,
                              const std::string& y, std::int32_t point_count, const graph::TraceStyleTables& styles)
{
    VectorRead result;
    TraceOwner owner;
    std::int32_t read = 0;
    while (point_count > 0 && read < point_count) {
        const bool first = read == 0;
        platform::DataObjectSlot object;
        const std::int32_t code = filter.GetVectorData(plot, x, y, "", read, kReadBlockPoints, object);
        if (code != 0 || !object) {
            result.stop = ReadStop::FilterCode;
            result.code = code;
            result.first_block = first;
            break;
        }
        const std::string block = block_of(*object);
        object.reset();
        filters::PlotImageReader image;
        // Every block must hold matching x and y points, not only the first:
        // a later block with fewer y than x points would leave the trace's
        // two vectors of different lengths.
        if (!image.open(block) || !PlotImageBlockUsable(image)) {
            result.stop = ReadStop::InvalidBlock;
            result.first_block = first;
            break;
        }
        if (first) {
            // Wave number -1: the document gives the trace a free one.
            owner.trace = new graph::CGraphTrace(ImportedPlotFromImage(image), -1, {}, styles);
        } else {
            std::vector<graph::ImportedColumn> columns;
            AppendImageColumns(image, columns);
            if (!owner.trace->AppendData(columns)) {
                result.stop = ReadStop::InvalidBlock;
                break;
            }
        }
        read = std::min(point_count, read + kReadBlockPoints);
    }
    result.trace = owner.release();
    return result;
}

} // namespace viewerdlg
