// Painting only what a window shows: items outside it are not drawn.
#include "schematic/view/page_painter.h"

#include "platform/recording_dc.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace schematic {
namespace {

struct ThreeWires {
    ThreeWires()
    {
        drawing->OnNewDocument();
        CDravPage& page = *drawing->Pages().front();
        for (const std::int32_t x : {30000, 60000, 90000})
            page.AddItemWithUndo(std::make_unique<CDravWire>(page.CurrentLayer(), x, -30000, 1000, 0), 0);
    }
    CDravPage& Page() const { return *drawing->Pages().front(); }

    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
};

TEST(PagePainter, PaintsOnlyItemsThatReachTheWindow)
{
    ThreeWires f;
    struct Case {
        platform::Rect32 window;
        std::size_t painted;
    };
    const Case cases[] = {
        {{0, 0, 200000, -200000}, 3},
        {{29000, -29000, 32000, -31000}, 1},
        {{55000, -29000, 100000, -31000}, 2},
        // Just past the wire's end, but within the margin for pen and text.
        {{31200, -29000, 32000, -31000}, 1},
        {{40000, -29000, 50000, -31000}, 0},
        {{0, 0, 20000, -20000}, 0},
    };
    for (const Case& c : cases) {
        platform::RecordingDC dc;
        const std::size_t n = PaintVisibleItems(dc, f.Page(), {c.window, 1.0, 0, 0});
        EXPECT_EQ(n, c.painted) << c.window.left << ".." << c.window.right;
        if (c.painted == 0)
            EXPECT_EQ(dc.count("LineTo") + dc.count("Polyline"), 0U);
        else
            EXPECT_GT(dc.count("LineTo") + dc.count("Polyline") + dc.count("PolyPolyline"), 0U);
    }
}

TEST(PagePainter, IncludedLayersInOrder)
{
    ThreeWires f;
    const std::vector<CDravLayer*> layers = LayersInPaintOrder(f.Page());
    EXPECT_EQ(layers, f.Page().IncludedLayers());
}

// Far out, an item a few pixels in size becomes a spot in its colour; at a
// larger size, and always on paper, it is drawn in full. The wire is 1000
// units long and one pixel is one unit here.
TEST(PagePainter, TinyItemsBecomeSpotsOnScreenOnly)
{
    ThreeWires f;
    const CDravDrwgItem& wire = *f.Page().CurrentLayer()->Items().front();
    struct Case {
        double zoom;
        bool printing;
        bool tiny; // small enough for a spot
    };
    const Case cases[] = {
        {1.0, false, false},   {0.0031, false, false}, // three pixels long
        {0.0029, false, true},                         // two pixels long, flat
        {0.0005, false, true},                         // under a pixel: still one pixel
        {0.0005, true, true},                          // but printed in full
    };
    const platform::Rect32 page{0, 0, 200000, -200000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        platform::RecordingDC dc(platform::DeviceCaps{}, c.printing);
        const auto spot = TinySpot(dc, wire, c.zoom, 0, 0);
        ASSERT_EQ(spot.has_value(), c.tiny);
        if (spot) {
            EXPECT_GE(spot->width(), 1);
            EXPECT_GE(spot->height(), 1);
            EXPECT_LT(spot->width(), kTinyItemPixels);
        }
        EXPECT_EQ(PaintVisibleItems(dc, f.Page(), {page, c.zoom, 0, 0}), 3U);
        const std::vector<std::string> spots = dc.lines("FillSolidRect");
        if (c.tiny && !c.printing) {
            ASSERT_EQ(spots.size(), 3U);
            const ItemChars chars = ItemChars::Defaults();
            char colour[8];
            std::snprintf(colour, sizeof colour, "%06X", chars[ItemChars::wireColor] & 0xFFFFFFu);
            EXPECT_NE(spots.front().find(colour), std::string::npos) << spots.front();
            EXPECT_EQ(dc.count("LineTo") + dc.count("Polyline") + dc.count("PolyPolyline"), 0U);
        } else {
            EXPECT_TRUE(spots.empty());
            EXPECT_GT(dc.count("LineTo") + dc.count("Polyline") + dc.count("PolyPolyline"), 0U);
        }
    }
}

} // namespace
} // namespace schematic
