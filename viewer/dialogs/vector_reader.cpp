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

// One data object's block into `block` (its room reused from block to
// block). A plot-image object of this process writes it directly; any
// other object answers GetData through its dispatch interface.
void read_block(platform::Dispatch& object, std::vector<std::uint8_t>& block)
{
    if (const auto* image = dynamic_cast<const filters::CPlotImageData*>(&object)) {
        if (image->GetData(filters::kPlotImageMimeType, block) != filters::CPlotImageData::GetDataResult::Ok)
            block.clear();
        return;
    }
    const std::string bytes =
        object.call("GetData", {platform::Variant::fromString(std::string(filters::kPlotImageMimeType))}).toString();
    block.assign(bytes.begin(), bytes.end());
}

// A later block's axes into the columns, reusing their room.
void fill_columns(const filters::PlotImageReader& image, std::vector<graph::ImportedColumn>& columns)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const filters::PlotImageReader::Axis& axis = image.axis(i);
        if (!axis.inUse)
            continue;
        if (n == columns.size())
            columns.emplace_back();
        graph::ImportedColumn& c = columns[n++];
        c.name = std::string(axis.name);
        c.unit_kind = axis.unitCode;
        c.complex = axis.complex;
        c.minimum = axis.minimum;
        c.maximum = axis.maximum;
        c.real.clear();
        c.complex_values.clear();
        if (axis.complex)
            for (std::size_t p = 0; p < axis.count; ++p)
                c.complex_values.emplace_back(axis.real(p), axis.imag(p));
        else
            axis.appendValues(c.real);
    }
    columns.resize(n);
}

} // namespace

namespace {

// What the usability of a block asks of its x and y axes.
struct AxisShape {
    bool in_use = false;
    std::string_view name;
    std::size_t count = 0;
};

bool shapes_usable(const AxisShape& x, const AxisShape& y)
{
    if (y.in_use && strcasecmp(std::string(y.name).c_str(), "null") == 0)
        return true;
    return x.in_use && y.in_use && x.count == y.count && x.count >= 1;
}

AxisShape shape_of(const filters::PlotImageReader::Axis& axis)
{
    return {axis.inUse, axis.name, axis.count};
}

AxisShape shape_of(const filters::PlotImageAxis& axis)
{
    return {!axis.name.empty(), axis.name, axis.count()};
}

// A later block that a data object of this process holds: its axes' points
// appended where they lie, without writing the block and reading it back.
// False when the block is not usable or does not fit the trace.
bool append_image_axes(const filters::PlotImage& image, graph::CGraphTrace& trace)
{
    if (!shapes_usable(shape_of(image.axes[0]), shape_of(image.axes[1])))
        return false;
    std::vector<graph::CGraphTrace::AppendedColumn> columns;
    for (const filters::PlotImageAxis& axis : image.axes)
        if (!axis.name.empty())
            columns.push_back({axis.complex, axis.values.data(), axis.count()});
    return columns.size() == trace.Vectors().size() && trace.AppendPoints(columns, graph::AppendedLimits::Deferred);
}

} // namespace

bool PlotImageBlockUsable(const filters::PlotImageReader& image)
{
    return shapes_usable(shape_of(image.axis(0)), shape_of(image.axis(1)));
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

namespace {

// The trace's arrays take the whole vector's room once, so that appending
// the later blocks never moves the points already read; its memory is
// readied on other threads while the blocks are read.
void reserve_points(graph::CGraphTrace& trace, std::int32_t point_count, std::vector<graph::BackgroundParts>& readying)
{
    for (graph::CGraphVector* v : trace.Vectors())
        if (v)
            readying.push_back(v->ReserveRoom(static_cast<std::size_t>(point_count)));
}

// The later blocks' limits are taken once, after the last block, in one
// pass over all the points on threads; the trace built so far is whole
// however the read ends.
struct TraceOwner {
    graph::CGraphTrace* trace = nullptr;
    ~TraceOwner() { graph::CGraphTrace::DeleteVectors(trace); }
    graph::CGraphTrace* Release()
    {
        if (trace)
            trace->TakeDeferredLimits();
        return std::exchange(trace, nullptr);
    }
};

} // namespace

VectorRead ReadVectorInBlocks(platform::CImportFilterDriver& filter, const std::string& plot, const std::string& x,
                              const std::string& y, std::int32_t point_count, const graph::TraceStyleTables& styles)
{
    VectorRead result;
    TraceOwner owner;
    std::vector<graph::BackgroundParts> readying; // ends before the trace would be deleted
    std::vector<graph::ImportedColumn> columns;
    std::vector<std::uint8_t> block;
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
        if (const auto* image = dynamic_cast<const filters::CPlotImageData*>(object.get()); image && !first) {
            if (!append_image_axes(image->image(), *owner.trace)) {
                result.stop = ReadStop::InvalidBlock;
                break;
            }
            read = std::min(point_count, read + kReadBlockPoints);
            continue;
        }
        read_block(*object, block);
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
            reserve_points(*owner.trace, point_count, readying);
        } else {
            fill_columns(image, columns);
            if (columns.size() != owner.trace->Vectors().size() ||
                !owner.trace->AppendData(columns, graph::AppendedLimits::Deferred)) {
                result.stop = ReadStop::InvalidBlock;
                break;
            }
        }
        read = std::min(point_count, read + kReadBlockPoints);
    }
    readying.clear();
    result.trace = owner.Release();
    return result;
}

} // namespace viewerdlg
