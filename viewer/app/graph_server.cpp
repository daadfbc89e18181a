/*
 * Serves a graph document to other programs through a dispatch table. A call enters a table
 * handler, which casts the object back to CTrovaGraphServer and calls the member; the member asks
 * the host for the document and passes it to a free function that draws or stores it. The document
 * is fetched anew for each request and not kept. Between calls the server holds only the extent
 * and the host's names.
 */
#include "viewer/app/graph_server.h"

#include "platform/archive.h"
#include "platform/byte_stream.h"
#include "platform/device_context.h"
#include "platform/scoped_value.h"
#include "viewer/document/graph_doc.h"
#include "viewer/graph/graph_archive.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"

#include <QBuffer>
#include <QImage>
#include <QSvgGenerator>

namespace trova {

using platform::CallKind;
using platform::Dispatch;
using platform::DispatchArgs;
using platform::MemberKind;
using platform::Variant;
using platform::VarType;

namespace {

constexpr int kScreenDpi = 96;
constexpr int kLargestSide = 8192;

// Converts hundredths of a millimetre to pixels, 2540 to the inch, rounding down but never below
// 1. An extent side of 5000 gives 5000 * 96 / 2540 = 188 pixels.
int pixels_of(int hundredths_mm)
{
    return std::max(1, hundredths_mm * kScreenDpi / 2540);
}

// The cast is unchecked. It holds because kGraphTable is handed out only by
// CTrovaGraphServer::dispatchTable, so the object is of that class.
CTrovaGraphServer& self_of(Dispatch& d)
{
    return static_cast<CTrovaGraphServer&>(d);
}

// The type list of a row declares the arguments its handler reads by index; change both together.
const platform::DispatchTable kGraphTable = {
    {"PictureSvg",
     MemberKind::Method,
     {},
     VarType::String,
     [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromString(self_of(d).PictureSvg()); }},
    {"PicturePng",
     MemberKind::Method,
     {VarType::Int32, VarType::Int32},
     VarType::String,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         return Variant::fromString(self_of(d).PicturePng(a[0].toInt(), a[1].toInt()));
     }},
    {"StoredBytes",
     MemberKind::Method,
     {},
     VarType::String,
     [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromString(self_of(d).StoredBytes()); }},
    {"TraceNames",
     MemberKind::Method,
     {},
     VarType::String,
     [](Dispatch& d, CallKind, DispatchArgs&) { return Variant::fromString(self_of(d).TraceNames()); }},
    {"SetExtent",
     MemberKind::Method,
     {VarType::Int32, VarType::Int32},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         self_of(d).SetExtent(a[0].toInt(), a[1].toInt());
         return Variant();
     }},
    {"ExtentWidth",
     MemberKind::Property,
     {},
     VarType::Int32,
     [](Dispatch& d, CallKind kind, DispatchArgs&) {
         // One handler serves both reading and writing a property, so a write must be refused here
         // before the value is returned.
         if (kind == CallKind::PropertyPut)
             throw platform::DispatchError(platform::DispatchStatus::MemberNotFound, "ExtentWidth is read-only.");
         return Variant::fromInt(self_of(d).Extent().cx);
     }},
    {"ExtentHeight",
     MemberKind::Property,
     {},
     VarType::Int32,
     [](Dispatch& d, CallKind kind, DispatchArgs&) {
         if (kind == CallKind::PropertyPut)
             throw platform::DispatchError(platform::DispatchStatus::MemberNotFound, "ExtentHeight is read-only.");
         return Variant::fromInt(self_of(d).Extent().cy);
     }},
    {"SetHostNames",
     MemberKind::Method,
     {VarType::String, VarType::String},
     VarType::Empty,
     [](Dispatch& d, CallKind, DispatchArgs& a) {
         self_of(d).SetHostNames(a[0].toString(), a[1].toString());
         return Variant();
     }},
};

QImage render(graphdoc::CTrovaDoc& document, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background is filled before the graph is drawn.
    image.fill(Qt::white);
    platform::PainterDC dc(image, platform::DeviceCaps::fromDpi(width, height, kScreenDpi, kScreenDpi), {});
    document.Draw(dc, {0, 0, width, height}, false);
    return image;
}

} // namespace

// Only 0 by 0 counts as not set; one nonzero side is enough to use the host's extent. Otherwise
// three plots give 5000 by 9000, and a document without plots gets the height of one.
platform::Size32 GraphExtent(const platform::Size32& set_extent, int plot_count)
{
    if (set_extent.cx != 0 || set_extent.cy != 0)
        return set_extent;
    return {5000, 3000 * std::max(1, plot_count)};
}

std::string GraphSvg(graphdoc::CTrovaDoc& document, int width, int height)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(width, height));
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setResolution(kScreenDpi);
    {
        // The inner block ends the device context before the buffer is read, because QSvgGenerator
        // completes its output when painting ends.
        platform::PainterDC dc(svg, platform::DeviceCaps::fromDpi(width, height, kScreenDpi, kScreenDpi),
                               {false, true});
        document.Draw(dc, {0, 0, width, height}, false);
    }
    return buffer.data().toStdString();
}

// Both sides must be positive: Qt makes a null image otherwise, and saving that writes nothing.
std::string GraphPng(graphdoc::CTrovaDoc& document, int width, int height)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    render(document, width, height).save(&buffer, "PNG");
    return buffer.data().toStdString();
}

std::vector<std::uint8_t> GraphStoredBytes(graphdoc::CTrovaDoc& document)
{
    // Serialize depends on the document's archive mode, so the mode is set before the archive is
    // opened.
    const platform::ScopedValue<std::int32_t> mode(document.archive_mode_, graph::kArchiveDocument);
    platform::MemoryStream stream;
    {
        platform::Archive ar(stream, platform::Archive::Store);
        document.Serialize(ar);
        // The archive is closed before the stream's bytes are taken, so nothing is left behind in
        // it.
        ar.close();
    }
    return stream.data();
}

std::string GraphTraceNames(const graphdoc::CTrovaDoc& document)
{
    std::string names;
    for (const graph::CGraphPlot* plot : document.Plots())
        for (const graph::CGraphTrace* trace : plot->Traces())
            names += trace->GetVectorName(1) + "\n";
    return names;
}

const platform::DispatchTable& CTrovaGraphServer::dispatchTable() const
{
    return kGraphTable;
}

// The single place that handles a missing document: the members that need one get a dispatch error
// from here instead of testing for null.
graphdoc::CTrovaDoc& CTrovaGraphServer::Document() const
{
    graphdoc::CTrovaDoc* document = host_.ServedDocument();
    if (!document)
        throw platform::DispatchError(platform::DispatchStatus::Exception, "No graph is open in the viewer.");
    return *document;
}

// Asks for the document even when a host has set the extent, so it throws when none is open.
platform::Size32 CTrovaGraphServer::Extent()
{
    return GraphExtent(extent_, Document().PlotCount());
}

std::string CTrovaGraphServer::PictureSvg()
{
    const platform::Size32 extent = Extent();
    return GraphSvg(Document(), pixels_of(extent.cx), pixels_of(extent.cy));
}

std::string CTrovaGraphServer::PicturePng(int width, int height)
{
    // Tested before the document is asked for, so a bad size is reported first. A side of 8192 is
    // accepted, 8193 is refused.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        throw platform::DispatchError(platform::DispatchStatus::Exception,
                                      "The picture size must lie between 1 and 8192 pixels a side.");
    return GraphPng(Document(), width, height);
}

std::string CTrovaGraphServer::StoredBytes()
{
    const std::vector<std::uint8_t> bytes = GraphStoredBytes(Document());
    // Carries one byte in each char, zero bytes included, so a reader must go by the length and
    // not stop at a zero.
    return std::string(bytes.begin(), bytes.end());
}

std::string CTrovaGraphServer::TraceNames()
{
    return GraphTraceNames(Document());
}

void CTrovaGraphServer::SetExtent(int cx, int cy)
{
    if (cx < 0 || cy < 0)
        throw platform::DispatchError(platform::DispatchStatus::Exception, "An extent cannot be negative.");
    // Setting 0 by 0 brings back the default extent, which follows the plot count.
    extent_ = {cx, cy};
}

void CTrovaGraphServer::SetHostNames(const std::string& host, const std::string& object)
{
    host_name_ = host;
    host_object_ = object;
}

} // namespace trova
