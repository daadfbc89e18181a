#include "schematic/model/editor_services.h"

#include <cmath>

namespace schematic {

std::int32_t EditorPreferences::GridPitch() const
{
    const double g = std::floor(gridDivSize * 1000.0);
    return g >= 1.0 && g < 1e9 ? static_cast<std::int32_t>(g) : 1;
}

EditorPreferences& preferences()
{
    static EditorPreferences prefs;
    return prefs;
}

CDravLayer* CDravView::GetReservedLayer(const std::string&, bool) { return nullptr; }

Point32 CDravView::DrawingToView(Point32 p) const
{
    const double z = GetZoom();
    return {static_cast<std::int32_t>(p.x * z), static_cast<std::int32_t>(p.y * z)};
}

Point32 CDravView::ViewToDrawing(Point32 p) const
{
    const double z = GetZoom();
    if (z == 0.0)
        return p;
    return {static_cast<std::int32_t>(p.x / z), static_cast<std::int32_t>(p.y / z)};
}

namespace {
DialogServices g_defaultDialogs;
DialogServices* g_dialogs = nullptr;
CDravDrwgItem* g_current = nullptr;
CDravDrwgItem* g_lastPlaced = nullptr;
CDravDrwgItem* g_frameItem = nullptr;
} // namespace

DialogServices& dialogs() { return g_dialogs ? *g_dialogs : g_defaultDialogs; }
void setDialogServices(DialogServices* services) { g_dialogs = services; }

KeyState& keys()
{
    static KeyState k;
    return k;
}

CDravDrwgItem*& currentItem() { return g_current; }
CDravDrwgItem*& lastPlacedItem() { return g_lastPlaced; }
CDravDrwgItem*& mainFrameItem() { return g_frameItem; }

void ForgetItemPointers(const CDravDrwgItem* item) noexcept
{
    if (g_current == item)
        g_current = nullptr;
    if (g_lastPlaced == item)
        g_lastPlaced = nullptr;
    if (g_frameItem == item)
        g_frameItem = nullptr;
}

} // namespace schematic
