// Waveform plots embedded in a drawing: a plot the viewer draws for a probe
// script, kept on the page's reserved "WF:" layer as an embedded object that
// holds the viewer's picture of the plot (its preview) and the graph's stored
// bytes. The editor never runs the script itself: the viewer plots it and
// keeps it with the host names it is told.
//
// Also here: the page's reserved layers ("OP:" and "WF:") and the rule by
// which the Probe tool turns Normal while the pointer rests over a plot.
#pragma once

#include "schematic/view/placing.h"

#include "platform/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace schematic {

using platform::Point32;
using platform::Rect32;
using platform::Size32;

class CDravDrawing;
class CDravLayer;
class CDravOLEItem;
class CDravPage;
class CDravView;
class CrossProbePartners;

inline constexpr const char* kWaveformLayerPrefix = "WF:";
inline constexpr const char* kPlotHostName = "CrossProbe";
inline constexpr const char* kGraphProgId = "Trova.Graph";
inline constexpr const char* kNoPlotLayer = "Unable to place the requested plot in Dravmont";
inline constexpr const char* kPlotNotCreated =
    "Failed to create object.  Make sure the object is entered in the system registry.";

// What the viewer gives for a plotted script.
struct WaveformPicture {
    Size32 extent{};                       // hundredths of a millimetre, both positive
    std::vector<std::uint8_t> png;         // the picture of the graph
    std::vector<std::uint8_t> storedBytes; // the graph document as the viewer stores it
};

// Where plots come from: the viewer, or a fake in tests.
class WaveformSource {
public:
    virtual ~WaveformSource() = default;
    // Has the script plotted in a graph, tells the graph the host names
    // (host, script) and reads the graph back; nothing when no graph can be
    // had.
    virtual std::optional<WaveformPicture> PlotPicture(const std::string& host, const std::string& script) = 0;
};

// The running viewer: its probe object ("Trova5.Probe", through the
// partners) plots the script, its graph object ("Trova.Graph") gives the
// extent, a PNG at twice the screen's resolution and the stored bytes.
class ViewerWaveformSource : public WaveformSource {
public:
    explicit ViewerWaveformSource(CrossProbePartners& partners) : m_partners(partners) {}
    std::optional<WaveformPicture> PlotPicture(const std::string& host, const std::string& script) override;

private:
    CrossProbePartners& m_partners;
};

// The picture size in pixels for an extent (hundredths of a millimetre) at
// 192 dots per inch, each side 1 to 8192.
Size32 PlotPictureSize(Size32 extent);

// Embeds a plot of the script at a point of the page (drawing units, the
// plot's top-left corner): clears the selection on every page, finds or
// makes the "WF:" layer (kind Waveform), asks the source for the plot and
// adds the item with one undo step. The drawing's "objects shown" switch
// is turned on when it was off; the item is selected and becomes the last
// placed item. On a failure a message says why and the page is unchanged
// (a layer made on the way may stay). A script the viewer is not to run
// (IsStoredProbeScriptAllowed) is refused like a plot that cannot be made.
// Null when nothing was placed (also for an empty script, without a message).
CDravOLEItem* PlaceWaveformPlot(CDravDrawing& drawing, CDravPage& page, CDravView& view, WaveformSource& source,
                                const std::string& script, Point32 at);

// The Probe tool over embedded plots: while the pointer rests over an item
// of the "WF:" layer the tool is Normal (so a press moves or sizes the plot),
// and it is Probe again when the pointer leaves it. The tools are changed
// directly, not through the frame's tool command.
class ProbeHover {
public:
    // Whether a move to the point (view units) needs a new look: false
    // while it stays inside the 6 x 6 square around the last point looked at.
    bool NeedsLook(Point32 viewPoint);
    // The tool after a look (overPlot: an item of the "WF:" layer lies
    // under the point), given the present tool; 0 when it stays.
    int ToolAfterLook(bool overPlot, int tool);
    // The tool is Normal for the hover (the moves go on being looked at).
    bool Active() const { return m_normal; }
    // Another tool was chosen: the hover's state ends.
    void Reset();

private:
    bool m_normal = false;
    std::optional<Rect32> m_looked;
};

} // namespace schematic
