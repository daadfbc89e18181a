// The page view's side of a part dragged in from the parts bin.
#include "schematic/view/ui/drav_page_view.h"

#include "schematic/dialogs/parts_bin_bar.h"
#include "schematic/document/drawing.h"
#include "schematic/view/placing.h"

namespace schematic {

// Turns a drop from the parts bin, or a pick from the preferred parts menu, into a part on the
// page. A drop first moves the place point so that the symbol's centre lies under the cursor; a
// pick uses the place point as it stands. Both end in PlacePartById.
CDravDrwgItem* CDravPageView::PlaceDroppedPart(QPoint global, Point32 symbolCentre, std::int32_t partId)
{
    const Point32 cursor = PixelToView(mapFromGlobal(global));
    const double zoom = Zoom();
    // With the cursor at 300, a centre at 50 and a zoom of 2, the place is 300 - 100 = 200.
    const Point32 place{cursor.x - static_cast<std::int32_t>(symbolCentre.x * zoom),
                        cursor.y - static_cast<std::int32_t>(symbolCentre.y * zoom)};
    SetPlacePoint(SnapPointForTool(place, false));
    CDravDrwgItem* placed = PlacePartById(partId);
    setFocus();
    return placed;
}

CDravDrwgItem* CDravPageView::OnPreferredPart(int id)
{
    CDravPage* page = GetPage();
    if (!page || CheckReservedLayer(m_drawing, *page))
        return nullptr;
    const std::string name = PreferredPartMenuText(m_drawing.PPLMenu(), id);
    if (name.empty())
        return nullptr;
    const std::int32_t partId = m_drawing.Browser().GetNewPartId(name, 0);
    return partId >= 0 ? PlacePartById(partId) : nullptr;
}

} // namespace schematic
