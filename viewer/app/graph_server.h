// The graph served to other programs as "Trova.Graph": a host asks for the
// graph of a document as a picture (SVG or PNG) at its content extent, and
// for its stored bytes, and may tell it its names. Names a host gives are
// only kept: they are never run as script text.
#pragma once

#include "platform/automation.h"
#include "platform/records.h"

#include <string>
#include <vector>

namespace graphdoc {
class CTrovaDoc;
}

namespace trova {

// The document a served graph shows (null: none open).
class GraphServerHost {
public:
    virtual ~GraphServerHost() = default;
    virtual graphdoc::CTrovaDoc* ServedDocument() = 0;
};

// The content extent in hundredths of a millimetre: the one a host set, or
// 50 mm by 30 mm with the height times the plot count above one.
platform::Size32 GraphExtent(const platform::Size32& set_extent, int plot_count);

// The pictures and bytes of a document.
std::string GraphSvg(graphdoc::CTrovaDoc& document, int width, int height);
std::string GraphPng(graphdoc::CTrovaDoc& document, int width, int height);
std::vector<std::uint8_t> GraphStoredBytes(graphdoc::CTrovaDoc& document);
// The y names of the traces the document's plots show, plot by plot, each
// followed by a line feed.
std::string GraphTraceNames(const graphdoc::CTrovaDoc& document);

class CTrovaGraphServer : public platform::Dispatch {
public:
    explicit CTrovaGraphServer(GraphServerHost& host) : host_(host) {}
    const platform::DispatchTable& dispatchTable() const override;

    // Members. Pictures are empty when no document is served.
    std::string PictureSvg();
    std::string PicturePng(int width, int height);
    std::string StoredBytes();
    // Read-only: what the served graph shows, for a client that checks its
    // cross-probing (GraphTraceNames).
    std::string TraceNames();
    void SetExtent(int cx, int cy);
    platform::Size32 Extent();
    void SetHostNames(const std::string& host, const std::string& object);

    const std::string& HostName() const { return host_name_; }
    const std::string& HostObject() const { return host_object_; }

private:
    graphdoc::CTrovaDoc& Document() const;
    GraphServerHost& host_;
    platform::Size32 extent_{0, 0};
    std::string host_name_, host_object_;
};

} // namespace trova
