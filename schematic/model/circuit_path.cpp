/*
 * Keeps a straight segment as a start point and a vector, together with the rectangle, direction
 * code and optional label that depend on them. m_rect is a cache that hit testing and highlighting
 * read as it stands, so code that changes the start or vector must refresh it, as SetPath and
 * Invalidate do. Rectangles have y growing upwards: top holds the larger value. Straight segments
 * get a band of 200 units on either side, while diagonals are measured against the line itself.
 * The label is reached through a plain pointer and is not freed here.
 */
#include "schematic/model/circuit_path.h"

#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "symbols/gdi_utils.h"

#include <cstdlib>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravCktPath, CDravDrwgItem, 0)

CDravCktPath::CDravCktPath(const CDravCktPath& other)
    : CDravDrwgItem(other), m_nodeLabel(other.m_nodeLabel), m_labelHidden(other.m_labelHidden), m_dx(other.m_dx),
      m_dy(other.m_dy), m_lineWidth(other.m_lineWidth)
{
}

void CDravCktPath::ConstructOnLayer(CDravLayer* layer, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                                    const ItemChars* chars)
{
    CDravDrwgItem::ConstructOnLayer(layer, nullptr, -1);
    m_x = x;
    m_y = y;
    m_dx = dx;
    m_dy = dy;
    m_lineWidth = 0;
    m_nodeLabel = nullptr;
    m_labelHidden = 1;
    // Applied after the defaults, so that the defaults cannot overwrite what the characteristics
    // set.
    if (chars)
        SetCharacteristics(chars);
    m_orientation = OrientationFromVector();
    m_rect = CalcBoundingRect();
}

// Codes are 0 right, 1 down, 2 left and 3 up, taken from the longer component. For (30, -100), 30
// is less than 100 and dy is negative, giving 1. Ties count as horizontal, so (100, 100) gives 0,
// and a zero vector gives 2.
int CDravCktPath::OrientationFromVector() const
{
    if (std::llabs(m_dx) < std::llabs(m_dy))
        return m_dy <= 0 ? 1 : 3;
    return m_dx > 0 ? 0 : 2;
}

void CDravCktPath::SetPath(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy)
{
    m_x = x;
    m_y = y;
    m_dx = dx;
    m_dy = dy;
    // This only ever hides the label; making the path straight again does not bring it back.
    if (IsDiagonal())
        m_labelHidden = 1;
    m_orientation = OrientationFromVector();
    m_rect = CalcBoundingRect();
    // The label comes last because it takes its direction from the orientation just computed.
    if (m_nodeLabel) {
        m_nodeLabel->SetDirectionFromCode(m_orientation, false);
        m_nodeLabel->PlaceNextToOwner(false);
    }
}

int CDravCktPath::EndZoneAt(std::int32_t x, std::int32_t y) const
{
    Rect32 r = CalcBoundingRect();
    const bool zero = m_dx == 0 && m_dy == 0;
    // CalcBoundingRect already allows 200 units across a straight path, so this adds the same
    // allowance beyond its ends. A zero-length path is widened both ways.
    if (m_dx != 0 || zero) {
        r.left -= 200;
        r.right += 200;
    }
    if (m_dy != 0 || zero) {
        r.top += 200;
        r.bottom -= 200;
    }
    if (!symbols::PtInRectEx(r, x, y))
        return -1;
    auto inSquare = [&](std::int32_t cx, std::int32_t cy) {
        return symbols::PtInRectEx({cx - 200, cy + 200, cx + 200, cy - 200}, x, y);
    };
    // The start is tested first, so where the squares of a short path overlap the answer is 0. For
    // a path from (1000, 500) with vector (2000, 0), the point (3150, 600) gives 1 and (2000, 600)
    // gives -2.
    if (inSquare(m_x, m_y))
        return 0;
    if (inSquare(m_x + m_dx, m_y + m_dy))
        return 1;
    return IsDiagonal() ? -1 : -2;
}

// Measures only the distance across the axis, with 4 units still accepted, and ignores where the
// segment ends. Pair it with EndZoneAt, whose -2 confirms the point is along the path. The
// subtraction is done in 64 bits so that it cannot overflow.
bool CDravCktPath::LiesOnAxis(std::int32_t x, std::int32_t y) const
{
    if (IsHorizontal())
        return std::llabs(std::int64_t(y) - m_y) < 5;
    if (IsVertical())
        return std::llabs(std::int64_t(x) - m_x) < 5;
    return false;
}

Rect32 CDravCktPath::CalcBoundingRect() const
{
    const std::int32_t x2 = m_x + m_dx, y2 = m_y + m_dy;
    if (std::abs(m_dx) > 2 && std::abs(m_dy) > 2)
        return {std::min(m_x, x2), std::max(m_y, y2), std::max(m_x, x2), std::min(m_y, y2)};
    // A component of at most 2 counts as straight, so (1000, 2) from the origin spans y from -200
    // to 200 instead of a sliver 2 units high.
    if (std::abs(m_dx) > 2)
        return {std::min(m_x, x2), m_y + 200, std::max(m_x, x2), m_y - 200};
    return {m_x - 200, std::max(m_y, y2), m_x + 200, std::min(m_y, y2)};
}

bool CDravCktPath::HitTest(std::int32_t px, std::int32_t py) const
{
    if (!symbols::PtInRectEx(m_rect, px, py))
        return false;
    if (!IsDiagonal())
        return true;
    // Dividing by the longer component keeps the divisor nonzero and the slope at most 1. For a
    // path from (0, 0) with vector (1000, 2000), the point (600, 1000) gives x = 500, so it is 100
    // away and hits. The products are 64-bit because coordinates multiplied together can exceed 32
    // bits.
    if (std::llabs(m_dy) >= std::llabs(m_dx)) {
        const std::int64_t x = m_x + std::int64_t(m_dx) * (std::int64_t(py) - m_y) / m_dy;
        return std::llabs(px - x) < 200;
    }
    const std::int64_t y = m_y + std::int64_t(m_dy) * (std::int64_t(px) - m_x) / m_dx;
    return std::llabs(py - y) < 200;
}

Rect32 CDravCktPath::GetRect(bool pathFlag) const
{
    // A diagonal's box says little about where its line runs, so path queries get an empty
    // rectangle.
    if (pathFlag && IsDiagonal())
        return {};
    return m_rect;
}

void CDravCktPath::Rotate()
{
    // The old dx is saved because the next line overwrites it. The turn is clockwise: (100, 0)
    // becomes (0, -100).
    const std::int32_t dx = m_dx;
    m_dx = m_dy;
    m_dy = -dx;
    CDravDrwgItem::Rotate();
    if (m_nodeLabel) {
        m_nodeLabel->m_userPlaced = 0;
        if (CDravPage* page = GetPage())
            page->RelocateLabelWithUndo(m_nodeLabel, 1);
    }
}

void CDravCktPath::Mirror()
{
    m_dx = -m_dx;
    if (m_nodeLabel) {
        const Rect32 r = m_nodeLabel->CalcBoundingRect();
        const std::int32_t w = std::abs(r.right - r.left);
        // Mirroring about x = 0 swaps the label's edges: a span of 100 to 140 becomes -140 to
        // -100, so the x passed is -(100 + 40).
        if (CDravPage* page = GetPage())
            page->MoveItemWithUndo(m_nodeLabel, -(m_nodeLabel->m_x + w), m_nodeLabel->m_y);
    }
}

void CDravCktPath::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    // With a view the path really moves; without one, only a trial line is drawn and m_x and m_y
    // stay put.
    if (view) {
        // Invalidated here and again after the move, so that both the old and the new place are
        // repainted.
        view->InvalidateItemInAllPanes(*this);
        const Point32 off = view->GetDragOffset();
        // The drag offset is divided by the scale to reach model units: 50 at scale 0.1 adds 500.
        // A zero scale is replaced by 1 to avoid dividing by zero.
        m_x += dx + static_cast<std::int32_t>(off.x / (scale == 0 ? 1 : scale));
        m_y += dy + static_cast<std::int32_t>(off.y / (scale == 0 ? 1 : scale));
        m_rect = CalcBoundingRect();
        if (m_nodeLabel)
            m_nodeLabel->m_rect = m_nodeLabel->CalcBoundingRect();
        view->InvalidateItemInAllPanes(*this);
        return;
    }
    if (first)
        m_dragOffset = {};
    const Point32 now{symbols::TruncToInt(scale * dx), symbols::TruncToInt(scale * dy)};
    // Small moves can truncate to the same device offset: at scale 0.01, both 20 and 60 give 0,
    // and there is nothing to redraw.
    if (!first && now == m_dragOffset)
        return;
    auto line = [&](Point32 o) {
        if (!dc)
            return;
        symbols::SafeLine(*dc, symbols::TruncToInt(m_x * scale) + o.x, symbols::TruncToInt(m_y * scale) + o.y,
                          symbols::TruncToInt((m_x + m_dx) * scale) + o.x,
                          symbols::TruncToInt((m_y + m_dy) * scale) + o.y);
    };
    // Drawing the previous line again removes it only if the device context is in an inverting
    // mode, which the caller must have set.
    if (!first)
        line(m_dragOffset);
    line(now);
    m_dragOffset = now;
}

void CDravCktPath::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    if (!m_selected && !m_highlighted)
        return;
    // Filling the rectangle would mark far more than the line, so a diagonal gets a stroke 400
    // units wide, matching HitTest's 200 on either side.
    if (IsDiagonal()) {
        const EditorPreferences& prefs = Preferences();
        const platform::ColorRef c = m_highlighted ? prefs.highlightColor : prefs.selectionColor;
        const platform::Pen old =
            dc.selectPen(platform::Pen::createExtended(0x10200, symbols::TruncToInt(400 * scale), c));
        symbols::SafeLine(dc, dx + symbols::TruncToInt(m_x * scale), dy + symbols::TruncToInt(m_y * scale),
                          dx + symbols::TruncToInt((m_x + m_dx) * scale),
                          dy + symbols::TruncToInt((m_y + m_dy) * scale));
        dc.selectPen(old);
        return;
    }
    FillHighlight(dc, scale, dx, dy, m_rect);
}

void CDravCktPath::Invalidate(CDravView* view, DeviceContext*)
{
    m_rect = CalcBoundingRect();
    if (view) {
        view->InvalidateItemInAllPanes(*this);
        if (m_nodeLabel)
            view->InvalidateItemInAllPanes(*m_nodeLabel);
    }
}

void CDravCktPath::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    // The cast is unchecked: other must be a CDravCktPath.
    auto& o = static_cast<CDravCktPath&>(other);
    std::swap(m_dx, o.m_dx);
    std::swap(m_dy, o.m_dy);
    std::swap(m_nodeLabel, o.m_nodeLabel);
    std::swap(m_labelHidden, o.m_labelHidden);
}

void CDravCktPath::serialize(platform::Archive& ar)
{
    CDravDrwgItem::serialize(ar);
    // Transfer archives omit the label and its flag, so loading must make the same test to stay
    // aligned with the stream.
    const bool transfer = IsTransfer(ar);
    if (ar.isStoring()) {
        if (!transfer)
            ar << static_cast<const platform::Object*>(m_nodeLabel) << m_labelHidden;
        ar << m_dx << m_dy << m_lineWidth;
        return;
    }
    if (!transfer) {
        m_nodeLabel = ar.readObjectAs<CDravRelativeLabel>();
        ar >> m_labelHidden;
    }
    ar >> m_dx >> m_dy >> m_lineWidth;
    symbols::CheckStoredCoordinates({m_dx, m_dy});
    bool straightened = false;
    // The direction predicates compare with exactly zero, so tiny components are snapped: (1000,
    // 2) loads as (1000, 0). Only one is cleared, so (1, 2) becomes (0, 2) and does not collapse
    // to a point.
    if (std::abs(m_dx) <= 2) {
        m_dx = 0;
        straightened = true;
    } else if (std::abs(m_dy) <= 2) {
        m_dy = 0;
        straightened = true;
    }
    if (straightened)
        m_rect = CalcBoundingRect();
}

} // namespace schematic
