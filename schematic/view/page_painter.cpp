/*
 * Draws the items of a page that reach the window, layer by layer, and returns how many it drew.
 * PaintVisibleItems drives the work: it takes the layer order, filters a layer's items by
 * rectangle, then runs over the remaining ones to highlight and draw them. On a screen an item
 * whose box shrinks to almost nothing becomes a small filled rectangle instead of a full drawing.
 * Metafiles and printers get neither highlights nor spots.
 */
#include "schematic/view/page_painter.h"

#include "schematic/document/drawing.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/drawing_item.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "schematic/view/view_geometry.h"
#include "symbols/gdi_utils.h"

#include <algorithm>

namespace schematic {

namespace {

// Room around the window for text and thick pens that leave the item's
// rectangle: 5 mm.
constexpr std::int32_t kReachMargin = 500;

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

bool IsShape(const CDravDrwgItem& item)
{
    return platform::objectCast<CDravDrwgShape>(&item) != nullptr;
}

// The colour of an item's spot: its line colour.
platform::ColorRef SpotColour(const CDravDrwgItem& item)
{
    const ItemChars* c = item.GetCharacteristics();
    // An item without characteristics of its own takes the defaults, so the pointer is not
    // followed when null.
    const ItemChars chars = c ? *c : ItemChars::Defaults();
    if (platform::objectCast<CDravWire>(&item))
        return chars[ItemChars::wireColor];
    return chars[IsShape(item) ? ItemChars::artLineColor : ItemChars::partLineColor];
}

} // namespace

std::optional<platform::Rect32> TinySpot(const platform::DeviceContext& dc, const CDravDrwgItem& item, double zoom,
                                         std::int32_t dx, std::int32_t dy)
{
    const platform::Rect32 r = item.GetRect(false);
    // An all-zero rectangle says nothing about the size, so such an item is drawn in full.
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)
        return std::nullopt;
    auto place = [&](std::int32_t x, std::int32_t y) {
        return dc.lpToDp(Point32{dx + symbols::TruncToInt(x * zoom), dy + symbols::TruncToInt(y * zoom)});
    };
    const Point32 a = place(r.left, r.top), b = place(r.right, r.bottom);
    // The device mapping may turn an axis round, so the corners are sorted before the size is
    // taken. At zoom 0.5 with one-to-one mapping, a 5 by 2 box at the origin becomes 2 by 1
    // pixels, a spot; one 6 wide reaches 3 and is drawn in full.
    platform::Rect32 d{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (d.right - d.left >= kTinyItemPixels || d.bottom - d.top >= kTinyItemPixels)
        return std::nullopt;
    // A straight wire can have no width or height here; without this its spot would fill nothing.
    d.right = std::max(d.right, d.left + 1);
    d.bottom = std::max(d.bottom, d.top + 1);
    return d;
}

std::vector<CDravLayer*> LayersInPaintOrder(const CDravPage& page)
{
    std::vector<CDravLayer*> out;
    CDravLayer* op = nullptr;
    CDravLayer* wf = nullptr;
    const CDravDrawing* drawing = page.GetDrawing();
    for (CDravLayer* l : page.IncludedLayers()) {
        const std::string name = drawing ? drawing->GetLayerName(l->m_number) : std::string();
        if (StartsWith(name, "OP:"))
            op = l;
        else if (StartsWith(name, "WF:"))
            wf = l;
        else
            out.push_back(l);
    }
    if (op)
        out.push_back(op);
    if (wf)
        out.push_back(wf);
    return out;
}

bool ItemReachesWindow(const CDravDrwgItem& item, const platform::Rect32& window)
{
    const platform::Rect32 r = NormalizedRect(item.GetRect(false));
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)
        return true;
    const platform::Rect32 w = NormalizedRect(window);
    // With y up the top edge grows by adding and the bottom by subtracting: top 800 and bottom 0
    // become 1300 and -500.
    const platform::Rect32 grown{w.left - kReachMargin, w.top + kReachMargin, w.right + kReachMargin,
                                 w.bottom - kReachMargin};
    return RectsMeet(r, grown);
}

std::size_t PaintVisibleItems(platform::DeviceContext& dc, const CDravPage& page, const PaintWindow& window)
{
    const bool screen = !dc.isMetafile() && !dc.isPrinting();
    std::size_t painted = 0;
    std::vector<CDravDrwgItem*> shown;
    for (CDravLayer* layer : LayersInPaintOrder(page)) {
        shown.clear();
        for (const auto& p : layer->Items())
            if (p && ItemReachesWindow(*p, window.drawingRect))
                shown.push_back(p.get());
        // This pass finishes before the layer's items draw, so a highlight cannot cover a
        // neighbour on the same layer.
        if (screen)
            for (CDravDrwgItem* item : shown)
                if (!IsShape(*item))
                    item->DrawHighlight(dc, window.zoom, window.dx, window.dy);
        for (CDravDrwgItem* item : shown) {
            if (screen && IsShape(*item))
                item->DrawHighlight(dc, window.zoom, window.dx, window.dy);
            // TinySpot answers in device pixels, while the fill takes logical units, hence the
            // conversion back.
            if (const auto spot = screen ? TinySpot(dc, *item, window.zoom, window.dx, window.dy) : std::nullopt)
                dc.fillSolidRect(dc.dpToLp(*spot), SpotColour(*item));
            else
                item->Draw(dc, window.zoom, window.dx, window.dy, false);
        }
        painted += shown.size();
    }
    return painted;
}

} // namespace schematic
