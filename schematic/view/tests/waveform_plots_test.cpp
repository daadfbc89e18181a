// Waveform plots embedded in a drawing, with a viewer that a fake stands in
// for: what a placement leaves on the page and in the drawing, that each
// failure leaves the page as it was with its message, that a placed plot
// saves and reads back byte for byte and paints its picture, and the Probe
// tool turning Normal over a plot and back.
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/waveform_plots.h"

#include "platform/byte_stream.h"
#include "platform/device_context.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/item_chars.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "schematic/view/ui/drav_page_view.h"
#include "schematic/view/view_geometry.h"
#include "symbols/versioned_archive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

const std::string kScript = "plot v(out)";

std::vector<std::uint8_t> RedPng(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray bytes = buffer.data();
    return {bytes.begin(), bytes.end()};
}

// The viewer: answers with a set picture (none: no graph) and records what
// it was asked to plot.
class FakeWaveformSource : public WaveformSource {
public:
    std::optional<WaveformPicture> PlotPicture(const std::string& host, const std::string& script) override
    {
        asked.push_back(host + "|" + script);
        return answer;
    }
    std::optional<WaveformPicture> answer = WaveformPicture{{5000, 3000}, RedPng(40, 24), {1, 2, 3, 0, 255}};
    std::vector<std::string> asked;
};

// A pane over the drawing's first page.
class PlotsTestView : public CDravView {
public:
    explicit PlotsTestView(CDravDrawing& d) : drawing(d) {}
    CDravPage* GetPage() const override { return drawing.Pages().front().get(); }
    void InvalidateItemInAllPanes(CDravDrwgItem&) override { ++invalidated; }
    CDravLayer* GetReservedLayer(const std::string& prefix, bool create) override
    {
        return ReservedLayer(drawing, *GetPage(), prefix, create);
    }
    CDravDrawing& drawing;
    int invalidated = 0;
};

std::vector<CDravOLEItem*> PlotsOn(const CDravLayer* layer)
{
    std::vector<CDravOLEItem*> plots;
    if (layer)
        for (const auto& item : layer->Items())
            if (auto* plot = dynamic_cast<CDravOLEItem*>(item.get()))
                plots.push_back(plot);
    return plots;
}

struct WaveformFixture {
    WaveformFixture() { drawing->OnNewDocument(); }
    CDravPage& Page() const { return *drawing->Pages().front(); }
    CDravLayer* PlotLayer() const { return ReservedLayer(*drawing, Page(), "WF:", false); }
    CDravOLEItem* Place(Point32 at = {30000, -40000})
    {
        return PlaceWaveformPlot(*drawing, Page(), view, source, kScript, at);
    }
    CDravWire* AddSelectedWire()
    {
        auto w = std::make_unique<CDravWire>(Page().CurrentLayer(), 30000, -40000, 2000, 0);
        CDravWire* raw = w.get();
        Page().AddItemWithUndo(std::move(w), 0);
        raw->SetSelect(true);
        return raw;
    }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    PlotsTestView view{*drawing};
    FakeWaveformSource source;
};

TEST(WaveformPlots, APlacedPlotIsOneSelectedItemOnTheWaveformLayerUndoneInOneStep)
{
    WaveformFixture f;
    CDravWire* wire = f.AddSelectedWire();
    f.drawing->Characteristics()[ItemChars::showObjects] = 0;
    const std::size_t before = f.Page().ItemCount();

    CDravOLEItem* plot = f.Place({30000, -40000});
    ASSERT_NE(plot, nullptr) << (f.messages.shown.empty() ? "" : f.messages.shown[0].text);
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_EQ(f.source.asked, std::vector<std::string>{"CrossProbe|plot v(out)"});

    CDravLayer* layer = f.PlotLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(f.drawing->GetLayerName(layer->m_number), "WF:" + std::to_string(f.drawing->CurrentConfigNumber()));
    EXPECT_EQ(layer->m_kind, CDravLayer::Waveform);
    EXPECT_EQ(PlotsOn(layer), std::vector<CDravOLEItem*>{plot});
    EXPECT_EQ(f.Page().ItemCount(), before + 1);

    // At the click, the viewer's extent downwards, with its picture and bytes.
    EXPECT_EQ(plot->m_objectKind, CDravOLEItem::kViewerPlot);
    EXPECT_EQ(plot->CalcBoundingRect(), (Rect32{30000, -40000, 35000, -43000}));
    const CDravCntrItem& held = *plot->ClientItem();
    EXPECT_EQ(held.Preview(), f.source.answer->png);
    EXPECT_EQ(held.m_objectData, f.source.answer->storedBytes);

    // Shown, selected alone, the last placed item.
    EXPECT_TRUE(f.drawing->Characteristics().on(ItemChars::showObjects));
    EXPECT_TRUE(plot->m_selected);
    EXPECT_FALSE(wire->m_selected) << "the selection was cleared first";
    EXPECT_EQ(f.app.LastPlacedItem(), plot);
    EXPECT_GT(f.view.invalidated, 0);

    // One undo step takes the plot away (the layer stays).
    ASSERT_TRUE(f.Page().Undo(&f.view));
    EXPECT_EQ(f.Page().ItemCount(), before);
    EXPECT_TRUE(PlotsOn(f.PlotLayer()).empty());
    f.app.LastPlacedItem() = nullptr;

    // A second plot goes on the same layer.
    ASSERT_NE(f.Place({20000, -30000}), nullptr);
    EXPECT_EQ(f.PlotLayer(), layer);
    EXPECT_EQ(PlotsOn(layer).size(), 1u);
}

TEST(WaveformPlots, EachFailureLeavesThePageAsItWasAndSaysWhy)
{
    struct Case {
        const char* name;
        bool graph;
        bool picture;
        std::string script;
        const char* message; // null: nothing shown
        bool asked;
    };
    const std::vector<Case> cases = {
        {"no viewer graph", false, true, kScript, kPlotNotCreated, true},
        {"an empty picture", true, false, kScript, kPlotNotCreated, true},
        {"a script the viewer is not to run", true, true, "plot v(5); shell ls", kPlotNotCreated, false},
        {"an empty script", true, true, "", nullptr, false},
    };
    for (const Case& c : cases) {
        WaveformFixture f;
        if (!c.graph)
            f.source.answer.reset();
        else if (!c.picture)
            f.source.answer->png.clear();
        const std::size_t before = f.Page().ItemCount();
        EXPECT_EQ(PlaceWaveformPlot(*f.drawing, f.Page(), f.view, f.source, c.script, {30000, -40000}), nullptr)
            << c.name;
        EXPECT_EQ(f.Page().ItemCount(), before) << c.name;
        EXPECT_EQ(f.source.asked.size(), c.asked ? 1u : 0u) << c.name;
        if (!c.message) {
            EXPECT_TRUE(f.messages.shown.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(f.messages.shown.size(), 1u) << c.name;
        EXPECT_EQ(f.messages.shown[0].text, c.message) << c.name;
        EXPECT_EQ(f.messages.shown[0].caption, "Dravmont Error") << c.name;
    }
}

TEST(WaveformPlots, WithoutALayerForPlotsNothingIsAskedOrPlaced)
{
    WaveformFixture f;
    // Layer number 0 free: the new layer would take it, and a reserved
    // layer is never number 0.
    std::vector<std::string> names = f.drawing->LayerNames();
    ASSERT_FALSE(names.empty());
    names[0].clear();
    f.drawing->SetLayerNames(names);
    const std::size_t before = f.Page().ItemCount();
    EXPECT_EQ(f.Place(), nullptr);
    EXPECT_EQ(f.Page().ItemCount(), before);
    EXPECT_TRUE(f.source.asked.empty());
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, kNoPlotLayer);
}

TEST(WaveformPlots, ReservedLayersAreFoundByTheirFirstThreeCharactersInAnyCase)
{
    WaveformFixture f;
    EXPECT_EQ(ReservedLayer(*f.drawing, f.Page(), "OP:", false), nullptr);
    const std::int32_t n = f.drawing->AddLayer("op:values");
    ASSERT_GE(n, 1);
    CDravLayer* op = ReservedLayer(*f.drawing, f.Page(), "OP:", false);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->m_number, n);
    EXPECT_EQ(ReservedLayer(*f.drawing, f.Page(), "OP:", true), op) << "found, not made again";
    EXPECT_EQ(ReservedLayer(*f.drawing, f.Page(), "WF:", false), nullptr);
}

// Writes the drawing's "Contents" and reads it into a new drawing.
std::unique_ptr<CDravDrawing> ReadBack(CDravDrawing& drawing, CDravApp& app)
{
    platform::MemoryStream out;
    {
        symbols::CVersionedArchive ar(out, platform::Archive::Store);
        drawing.Serialize(ar);
        ar.close();
    }
    auto copy = std::make_unique<CDravDrawing>(app, nullptr);
    platform::MemoryStream in(out.data());
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    copy->Serialize(ar);
    return copy;
}

TEST(WaveformPlots, APlacedPlotSavesAndReadsBackWithItsPictureAndBytes)
{
    WaveformFixture f;
    CDravOLEItem* plot = f.Place();
    ASSERT_NE(plot, nullptr);
    CDravApp otherApp;
    // Stored without asking for every layer the plots stay out; a drawing
    // file asks for every layer (see the save test below).
    std::unique_ptr<CDravDrawing> autosaved = ReadBack(*f.drawing, otherApp);
    EXPECT_TRUE(PlotsOn(ReservedLayer(*autosaved, *autosaved->Pages().front(), "WF:", false)).empty());
    f.drawing->m_allLayers = 1;
    std::unique_ptr<CDravDrawing> copy = ReadBack(*f.drawing, otherApp);
    CDravPage& page = *copy->Pages().front();
    CDravLayer* layer = ReservedLayer(*copy, page, "WF:", false);
    const std::vector<CDravOLEItem*> plots = PlotsOn(layer);
    ASSERT_EQ(plots.size(), 1u);
    const CDravOLEItem& read = *plots[0];
    EXPECT_EQ(read.m_objectKind, CDravOLEItem::kViewerPlot);
    EXPECT_EQ(read.CalcBoundingRect(), plot->CalcBoundingRect());
    ASSERT_NE(read.ClientItem(), nullptr);
    EXPECT_EQ(read.ClientItem()->Preview(), plot->ClientItem()->Preview());
    EXPECT_EQ(read.ClientItem()->m_objectData, plot->ClientItem()->m_objectData);
    EXPECT_EQ(read.ClientItem()->GetServerExtent(), plot->ClientItem()->GetServerExtent());
}

TEST(WaveformPlots, ADrawingSavedToItsFileKeepsItsPlots)
{
    WaveformFixture f;
    ASSERT_NE(f.Place(), nullptr);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("plots-" + std::to_string(::getpid()) + ".DWG");
    ASSERT_TRUE(f.drawing->DoSave(file.string(), true));
    CDravApp otherApp;
    CDravDrawing reopened(otherApp, nullptr);
    ASSERT_TRUE(reopened.OnOpenDocument(file.string()));
    EXPECT_EQ(PlotsOn(ReservedLayer(reopened, *reopened.Pages().front(), "WF:", false)).size(), 1u);
    EXPECT_EQ(f.drawing->m_allLayers, 0) << "the flag is the save's alone";
    reopened.OnCloseDocument();
    std::filesystem::remove(file);
}

// Paints an item at zoom 1 on a 200 x 200 picture of 0.1 mm pixels, as the
// view paints a page (y up).
QImage Painted(CDravOLEItem& item)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        platform::PainterDC dc(image, platform::DeviceCaps::fromDpi(200, 200, 254, 254), {});
        dc.setMapMode(platform::MM_HIMETRIC);
        item.Draw(dc, 1.0, 0, 0, false);
    }
    return image;
}

// A plot from (200, -200) to (1200, -1200): pixels 20 to 120 both ways.
std::unique_ptr<CDravOLEItem> PlotItem(std::vector<std::uint8_t> preview)
{
    auto item = std::make_unique<CDravOLEItem>();
    auto container = std::make_unique<CDravCntrItem>();
    container->m_position = {200, -200};
    container->m_contentExtent = {1000, -1000};
    container->SetPreview(std::move(preview));
    item->AttachClientItem(std::move(container));
    item->m_objectKind = CDravOLEItem::kViewerPlot;
    return item;
}

TEST(WaveformPlots, APlotPaintsItsPictureOrAFramedBoxWithoutOne)
{
    const QImage red = Painted(*PlotItem(RedPng(8, 8)));
    for (const QPoint p : {QPoint(25, 25), QPoint(70, 70), QPoint(115, 115)})
        EXPECT_EQ(red.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
    EXPECT_EQ(red.pixelColor(150, 150), QColor(Qt::white)) << "nothing outside the rectangle";

    // No picture (or one that is no image): a black frame, white inside.
    for (const std::vector<std::uint8_t>& preview : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3}}) {
        const QImage framed = Painted(*PlotItem(preview));
        int blackOnLeftEdge = 0;
        for (int x = 19; x <= 21; ++x)
            blackOnLeftEdge += framed.pixelColor(x, 40) == QColor(Qt::black);
        EXPECT_GE(blackOnLeftEdge, 1);
        EXPECT_EQ(framed.pixelColor(30, 30), QColor(Qt::white));
        int dark = 0; // the word "Waveform" about the middle
        for (int x = 40; x < 100; ++x)
            for (int y = 60; y < 75; ++y)
                dark += framed.pixelColor(x, y).lightness() < 128;
        EXPECT_GT(dark, 10);
    }
}

TEST(WaveformPlots, TheProbeToolTurnsNormalOverAPlotAndBack)
{
    constexpr int kNormal = kToolNormal, kProbe = kToolProbe, kWire = kToolWire, kStays = 0;
    struct Step {
        bool overPlot;
        int tool;
        int after;
        bool active;
    };
    const std::vector<Step> steps = {
        {false, kProbe, kStays, false},                                 // Probe over nothing stays
        {true, kProbe, kNormal, true},                                  // over a plot: Normal
        {true, kNormal, kStays, true},                                  // still over it
        {false, kNormal, kProbe, false},                                // off it: Probe
        {true, kWire, kStays, false},                                   // another tool is left alone
        {true, kProbe, kNormal, true},   {false, kWire, kStays, false}, // the user chose another tool meanwhile
    };
    ProbeHover hover;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        EXPECT_EQ(hover.ToolAfterLook(s.overPlot, s.tool), s.after) << "step " << i;
        EXPECT_EQ(hover.Active(), s.active) << "step " << i;
    }
    // Moves within three units of the last look are not looked at again.
    EXPECT_TRUE(hover.NeedsLook({100, -100}));
    EXPECT_FALSE(hover.NeedsLook({103, -97}));
    EXPECT_TRUE(hover.NeedsLook({104, -100}));
    hover.Reset();
    EXPECT_TRUE(hover.NeedsLook({104, -100}));
}

// The page view (offscreen) with the fake viewer.
struct PlotsViewFixture {
    PlotsViewFixture()
    {
        drawing->OnNewDocument();
        view = std::make_unique<CDravPageView>(*drawing);
        view->SetWaveformSource(&source);
        view->resize(400, 300);
        view->show();
        QApplication::processEvents();
        view->OnInitialUpdate();
    }
    CDravPage& Page() const { return *drawing->Pages().front(); }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    FakeWaveformSource source;
    std::unique_ptr<CDravPageView> view;
};

TEST(WaveformPlots, TheViewPlacesAtTheClickAndItsProbeHoverFollowsThePlot)
{
    PlotsViewFixture f;
    const Point32 click = f.view->PlacePoint();
    EXPECT_EQ(f.view->PlaceWaveformAt(kScript, {-10, 10}), nullptr) << "outside the page area";
    CDravOLEItem* plot = f.view->PlaceWaveformAt(kScript, click);
    ASSERT_NE(plot, nullptr);
    const Point32 at = ViewToDrawing(click, f.view->Zoom());
    EXPECT_EQ(plot->GetLocation(), at);
    EXPECT_EQ(f.view->GetReservedLayer("WF:", false), plot->m_layer);

    // The plot is found first where it covers an item of the current layer.
    auto wire = std::make_unique<CDravWire>(f.Page().CurrentLayer(), at.x + 500, at.y - 1000, 2000, 0);
    f.Page().AddItemWithUndo(std::move(wire), 0);
    EXPECT_EQ(f.view->Mouse().HitTestItem({at.x + 1000, at.y - 1000}), plot);

    f.view->ChooseEditTool(kToolProbe);
    const double zoom = f.view->Zoom();
    const auto viewPoint = [&](std::int32_t dx, std::int32_t dy) {
        return DrawingToView(Point32{at.x + dx, at.y + dy}, zoom);
    };
    f.view->TrackProbeHover(viewPoint(2500, -1500));
    EXPECT_EQ(f.view->Tool(), kToolNormal);
    EXPECT_TRUE(f.view->ProbeHoverActive());
    f.view->TrackProbeHover(viewPoint(8000, -1500));
    EXPECT_EQ(f.view->Tool(), kToolProbe);
    EXPECT_FALSE(f.view->ProbeHoverActive());

    // A tool chosen while Normal over the plot ends the hover.
    f.view->TrackProbeHover(viewPoint(2500, -1500));
    ASSERT_EQ(f.view->Tool(), kToolNormal);
    f.view->ChooseEditTool(kToolWire);
    f.view->TrackProbeHover(viewPoint(8000, -1500));
    EXPECT_EQ(f.view->Tool(), kToolWire);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
