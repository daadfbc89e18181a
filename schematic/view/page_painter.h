// Painting a page's items for a window: the layers of the current
// configuration in page order with the operating-point layer ("OP:") after
// them and the waveform layer ("WF:") last, and of each layer only the items
// whose rectangle reaches the window; items a few pixels in size are painted
// as spots. Selection highlights go first, under
// the items, except for shapes, which get theirs just before they draw.
#pragma once

#include "platform/device_context.h"
#include "platform/records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace schematic {

class CDravDrwgItem;
class CDravLayer;
class CDravPage;

// The included layers in the order they are painted.
std::vector<CDravLayer*> LayersInPaintOrder(const CDravPage& page);

// Whether an item may show in a window (drawing units, y up). Text and pen
// widths can reach past an item's rectangle, so the window is grown by a
// margin first; an item without a rectangle is always painted.
bool ItemReachesWindow(const CDravDrwgItem& item, const platform::Rect32& window);

// Level of detail on screen: an item whose box covers fewer than this many
// device pixels both across and down is painted as that box filled with its
// line colour (wire, drawing or part line colour), instead of in full: at that size
// its figures and text merge into a spot anyway, and the spots still show
// where the parts and wires lie. Printing and pictures are always in full.
inline constexpr std::int32_t kTinyItemPixels = 3;

// The item's box in device pixels (at least one pixel each way) when it is
// small enough to be painted as a spot; nothing when it is painted in full.
std::optional<platform::Rect32> TinySpot(const platform::DeviceContext& dc, const CDravDrwgItem& item, double zoom,
                                         std::int32_t dx, std::int32_t dy);

struct PaintWindow {
    platform::Rect32 drawingRect; // the window in drawing units, y up
    double zoom = 1;
    std::int32_t dx = 0; // minus the scroll origin, view units
    std::int32_t dy = 0;
};
// Paints the items that reach the window; returns how many were painted.
std::size_t PaintVisibleItems(platform::DeviceContext& dc, const CDravPage& page, const PaintWindow& window);

} // namespace schematic
