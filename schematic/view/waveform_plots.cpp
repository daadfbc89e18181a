/*
 * Carries a plot from the viewer into a drawing and holds the switching rule for the Probe tool
 * over such plots. PlaceWaveformPlot drives the first part: it secures a layer, has the source
 * return picture and bytes, wraps them in an item and hands that to the page, and each step that
 * fails ends the placement with a null result. ViewerWaveformSource does the automation, probe
 * first and graph second. ProbeHover shares no state with placement; its caller is meant to ask
 * NeedsLook, test what lies under the pointer, then pass the answer to ToolAfterLook.
 */
#include "schematic/view/waveform_plots.h"

#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "schematic/document/automation_clients.h"
#include "schematic/document/cross_probe.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/item_chars.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "schematic/view/mouse_editing.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace schematic {

namespace {

constexpr int kPictureDpi = 192;
constexpr int kLargestPictureSide = 8192;
// Half the side of the square within which the pointer's moves are not
// looked at again (view units).
constexpr std::int32_t kHoverSlack = 3;

// Copies by length, so zero bytes inside the binary data that automation returns as strings are
// kept.
std::vector<std::uint8_t> BytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

void ShowFailure(const char* text)
{
    platform::messages().show(text, "Dravmont Error", platform::mb::Ok | platform::mb::IconError);
}

// The embedded-object item of a plot at a point: its container holds the
// picture and bytes; its extent is the plot's, downwards from the point.
std::unique_ptr<CDravOLEItem> MakePlotItem(CDravLayer& layer, WaveformPicture picture, Point32 at)
{
    auto container = std::make_unique<CDravCntrItem>();
    container->m_position = at;
    // The negative height makes the item hang below its position, while the server extent stays
    // positive.
    container->SetExtent(picture.extent.cx, -picture.extent.cy);
    container->SetServerExtent(picture.extent.cx, picture.extent.cy);
    container->SetPreview(std::move(picture.png));
    container->m_objectData = std::move(picture.storedBytes);
    auto item = std::make_unique<CDravOLEItem>();
    item->ConstructOnLayer(&layer);
    item->AttachClientItem(std::move(container));
    item->m_objectKind = CDravOLEItem::kViewerPlot;
    return item;
}

} // namespace

Size32 PlotPictureSize(Size32 extent)
{
    const auto pixels = [](std::int32_t hundredthsMm) {
        // 2540 hundredths of a millimetre make an inch, so an extent of 10160 gives 768 pixels.
        // The product is 64-bit because it would overflow 32 bits above about 11 million.
        const std::int64_t p = static_cast<std::int64_t>(hundredthsMm) * kPictureDpi / 2540;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(p, 1, kLargestPictureSide));
    };
    return {pixels(extent.cx), pixels(extent.cy)};
}

std::optional<WaveformPicture> ViewerWaveformSource::PlotPicture(const std::string& host, const std::string& script)
{
    using platform::Variant;
    CTrovaProbeDriver probe;
    if (!m_partners.OpenViewerProbe(probe))
        return std::nullopt;
    try {
        // Plot gets its own copy, so SetHostNames below receives the script exactly as the caller
        // passed it.
        std::string plotted = script;
        probe.Plot(plotted, 1, 0);
        probe.ReleaseDispatch();
        const std::shared_ptr<platform::Dispatch> graph = platform::getActiveObject(kGraphProgId);
        graph->call("SetHostNames", {Variant::fromString(host), Variant::fromString(script)});
        WaveformPicture picture;
        picture.extent = {graph->get("ExtentWidth").toInt(), graph->get("ExtentHeight").toInt()};
        // Checked before the conversion, which would clamp a zero or negative side to 1 pixel and
        // hide the bad extent.
        if (picture.extent.cx <= 0 || picture.extent.cy <= 0)
            return std::nullopt;
        const Size32 size = PlotPictureSize(picture.extent);
        picture.png =
            BytesOf(graph->call("PicturePng", {Variant::fromInt(size.cx), Variant::fromInt(size.cy)}).toString());
        picture.storedBytes = BytesOf(graph->call("StoredBytes").toString());
        return picture;
    } catch (const platform::DispatchError&) {
        return std::nullopt;
    }
}

CDravOLEItem* PlaceWaveformPlot(CDravDrawing& drawing, CDravPage& page, CDravView& view, WaveformSource& source,
                                const std::string& script, Point32 at)
{
    if (script.empty())
        return nullptr;
    drawing.UpdatePageViews(0);
    CDravLayer* layer = ReservedLayer(drawing, page, kWaveformLayerPrefix, true);
    if (!layer) {
        ShowFailure(kNoPlotLayer);
        return nullptr;
    }
    layer->m_kind = CDravLayer::Waveform;
    std::optional<WaveformPicture> picture;
    // A refused script never reaches the source; the picture stays empty and the next test reports
    // it.
    if (IsStoredProbeScriptAllowed(script))
        picture = source.PlotPicture(kPlotHostName, script);
    if (!picture || picture->png.empty()) {
        ShowFailure(kPlotNotCreated);
        return nullptr;
    }
    std::unique_ptr<CDravOLEItem> made = MakePlotItem(*layer, std::move(*picture), at);
    // Taken before ownership moves to the page; used only once the add has succeeded.
    CDravOLEItem* item = made.get();
    if (!page.AddItemWithUndo(std::move(made), 0, layer)) {
        ShowFailure(kPlotNotCreated);
        return nullptr;
    }
    ItemChars& shown = drawing.Characteristics();
    if (!shown.on(ItemChars::showObjects)) {
        shown[ItemChars::showObjects] = 1;
        for (CDravView* v : drawing.Views())
            v->InvalidateAll();
    }
    item->SetSelect(true);
    view.InvalidateItemInAllPanes(*item);
    drawing.App().LastPlacedItem() = item;
    return item;
}

bool ProbeHover::NeedsLook(Point32 p)
{
    // The edges count as inside: after a look at x = 100, moves to 97 through 103 are skipped, and
    // 104 looks again and recentres the square there.
    if (m_looked && p.x >= m_looked->left && p.x <= m_looked->right && p.y >= m_looked->top && p.y <= m_looked->bottom)
        return false;
    m_looked = Rect32{p.x - kHoverSlack, p.y - kHoverSlack, p.x + kHoverSlack, p.y + kHoverSlack};
    return true;
}

int ProbeHover::ToolAfterLook(bool overPlot, int tool)
{
    if (overPlot && !m_normal && tool == kEditProbe) {
        m_normal = true;
        return kEditNormal;
    }
    // m_normal is set only when the hover itself replaced Probe, so leaving a plot doesn't disturb
    // a Normal tool that was already chosen. If the tool is no longer Normal by then, the flag is
    // cleared and 0 keeps that tool.
    if (!overPlot && m_normal) {
        m_normal = false;
        return tool == kEditNormal ? kEditProbe : 0;
    }
    return 0;
}

void ProbeHover::Reset()
{
    m_normal = false;
    // Without a remembered square the next move is looked at, even at the same point.
    m_looked.reset();
}

} // namespace schematic
