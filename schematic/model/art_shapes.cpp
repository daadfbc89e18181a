/*
 * Implements page items that each wrap one symbol shape and place it at m_x, m_y. The shape's
 * coordinates are relative to that point, so hit tests subtract the location before asking the
 * shape, while drawing scales the location and adds the device offset. Drag and Reshape work in
 * two modes: without a view they only have the shape draw its tracking image, and with one they
 * change the item. A change repaints the old area, alters the geometry, recomputes m_rect and
 * repaints the new area, in that order. Rotate, Mirror and Reshape branch on three geometry
 * families: line, vertex list and box.
 */
#include "schematic/model/art_shapes.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "symbols/gdi_utils.h"
#include "symbols/shape_bezier.h"
#include "symbols/shape_line.h"
#include "symbols/shape_oval.h"
#include "symbols/shape_polygon.h"
#include "symbols/shape_polyline.h"
#include "symbols/shape_rect.h"

#include <cmath>
#include <cstdlib>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravDrwgShape, CDravDrwgItem, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravLine, CDravDrwgShape, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravPolyLn, CDravDrwgShape, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravPolyGn, CDravDrwgShape, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravBezier, CDravDrwgShape, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravRect, CDravDrwgShape, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravRoundRect, CDravDrwgShape, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravOval, CDravDrwgShape, 0)

namespace {
// In page units, like m_x and m_y. BoxHit applies it both outwards and inwards, so a hollow
// outline can be picked within a band 200 units wide.
constexpr std::int32_t kHitTolerance = 100;

// Shared by the seven constructors. The box must be computed last, since CalcBoundingRect reads
// the location and the shape; done earlier, it would give an empty rectangle.
void InitShape(CDravDrwgShape& item, CDravLayer* layer, std::int32_t x1, std::int32_t y1,
               std::unique_ptr<symbols::CDravShape> shape)
{
    item.ConstructOnLayer(layer, nullptr, -1);
    item.m_x = x1;
    item.m_y = y1;
    item.m_shape = std::move(shape);
    item.m_rect = item.CalcBoundingRect();
}

// The box of a rectangle-like shape relative to the location, normalized.
Rect32 ShapeBox(const symbols::CDravShape& s)
{
    // Normalizing matters because Rotate, Mirror and Reshape can leave a box with negative width
    // or height. Top is the larger y here, as the callers' arithmetic shows.
    return NormalRect(s.GetBoundingRect());
}
} // namespace

// Clones the shape so that two items never share one; editing the copy leaves the source alone. An
// item without a shape copies to one without a shape.
CDravDrwgShape::CDravDrwgShape(const CDravDrwgShape& other)
    : CDravDrwgItem(other), m_shape(other.m_shape ? other.m_shape->Duplicate() : nullptr)
{
}

bool CDravDrwgShape::ArtShown() const
{
    // An item without drawing characteristics counts as shown.
    const ItemChars* c = GetDrawingCharacteristics();
    return !c || c->on(ItemChars::showArt);
}

void CDravDrwgShape::serialize(platform::Archive& ar)
{
    CDravDrwgItem::serialize(ar);
    if (ar.isStoring()) {
        ar.writeObject(m_shape.get());
        return;
    }
    // Reads in the order of writing: base part first, then the shape. A null shape is rejected
    // here, so an item that loads without an exception has one.
    m_shape = ar.readOwnedObject<symbols::CDravShape>();
    if (!m_shape)
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "art shape without its shape");
    // Selection is held twice, as a number in the item and as a bool in the shape. This brings the
    // shape's flag into line after loading.
    m_shape->m_selected = m_selected != 0;
}

bool CDravDrwgShape::HitTest(std::int32_t x, std::int32_t y) const
{
    // The scale is 1.0 because the point is already in page units. An item without a shape is
    // never hit.
    return m_shape && m_shape->HitTest(x - m_x, y - m_y, 1.0);
}

int CDravDrwgShape::HitTestHandle(std::int32_t x, std::int32_t y, double scale) const
{
    // Zero means no handle; Reshape numbers handles from 1.
    return m_shape ? m_shape->HitTestHandle(x - m_x, y - m_y, scale) : 0;
}

Point32 CDravDrwgShape::GetHandlePoint(int handle) const
{
    if (!m_shape)
        return {};
    // The shape answers relative to the location, which is added back to give a page point.
    // Without a shape the result is the page origin, not the item's location.
    const Point32 p = m_shape->GetHandlePoint(handle);
    return {p.x + m_x, p.y + m_y};
}

// A quarter turn about the location that maps (x, y) to (y, -x). A line with offset (300, 100)
// becomes (100, -300), and four turns restore it.
void CDravDrwgShape::Rotate()
{
    if (auto* line = dynamic_cast<symbols::CShapeLine*>(m_shape.get())) {
        // Clearing the origin makes the item's location the pivot.
        line->m_origin = {};
        // Both old values are saved first, because each new one is built from the other.
        const std::int32_t w = line->m_dx, h = line->m_dy;
        line->m_dx = h;
        line->m_dy = -w;
    } else if (auto* v = dynamic_cast<symbols::CVertexShape*>(m_shape.get())) {
        // Vertex 0 is the pivot and stays put, so the loop starts at 1.
        for (std::size_t i = 1; i < v->m_vertices.size(); ++i) {
            const Point32 p = v->m_vertices[i];
            v->m_vertices[i] = {p.y, -p.x};
        }
    } else if (auto* b = dynamic_cast<symbols::CBoxShape*>(m_shape.get())) {
        b->m_origin = {};
        const std::int32_t w = b->m_cx, h = b->m_cy;
        b->m_cx = h;
        b->m_cy = -w;
    }
    CDravDrwgItem::Rotate();
}

// Negates x and keeps y, a flip about the vertical line through the location: (300, 100) becomes
// (-300, 100). A second flip restores it.
void CDravDrwgShape::Mirror()
{
    if (auto* line = dynamic_cast<symbols::CShapeLine*>(m_shape.get())) {
        line->m_origin = {};
        line->m_dx = -line->m_dx;
    } else if (auto* v = dynamic_cast<symbols::CVertexShape*>(m_shape.get())) {
        for (std::size_t i = 1; i < v->m_vertices.size(); ++i)
            v->m_vertices[i].x = -v->m_vertices[i].x;
    } else if (auto* b = dynamic_cast<symbols::CBoxShape*>(m_shape.get())) {
        b->m_origin = {};
        b->m_cx = -b->m_cx;
    }
    CDravDrwgItem::Mirror();
}

// Hidden art is deselected and reports false. Otherwise the result is true even when the toggle
// has just switched selection off, so it does not tell the new state.
bool CDravDrwgShape::ToggleSelect()
{
    if (!ArtShown())
        return SetSelect(false), false;
    return SetSelect(!m_selected);
}

// Keeps the item's and the shape's flags equal. While art is hidden a request to select clears
// both, so an invisible item cannot stay selected after this call.
bool CDravDrwgShape::SetSelect(bool select)
{
    if (!ArtShown()) {
        m_selected = 0;
        if (m_shape)
            m_shape->m_selected = false;
        return false;
    }
    m_selected = select ? 1 : 0;
    if (m_shape)
        m_shape->m_selected = select;
    return true;
}

Rect32 CDravDrwgShape::CalcBoundingRect() const
{
    if (!m_shape)
        return {m_x, m_y, m_x, m_y};
    const Rect32 b = ShapeBox(*m_shape);
    // The margin of 100 goes outwards on each side, so top grows upwards and bottom downwards. A
    // box from 0 to 300 across and -200 to 0 high, at location (1000, 2000), gives left 900, top
    // 2100, right 1400, bottom 1700.
    return {b.left + m_x - 100, b.top + m_y + 100, b.right + m_x + 100, b.bottom + m_y - 100};
}

void CDravDrwgShape::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first,
                          CDravView* view)
{
    if (!m_shape)
        return;
    // Tracking mode: the shape draws itself on the device context with handle 0, meaning the whole
    // shape, and the item's location stays as it was.
    if (!view) {
        if (dc)
            m_shape->Drag(*dc, scale, symbols::TruncToInt(m_x * scale), symbols::TruncToInt(m_y * scale), 0, dx, dy, 0,
                          first, false);
        return;
    }
    // Must come before the move, while the item still has its old location; otherwise the old
    // picture would not be repainted.
    view->InvalidateItemInAllPanes(*this);
    const Point32 off = view->GetDragOffset();
    // The view's offset is in device units and is divided by the scale to give page units: 10 at
    // scale 0.25 adds 40. A scale of zero is replaced by 1 to avoid dividing by zero.
    const double s = scale == 0 ? 1 : scale;
    m_x += dx + static_cast<std::int32_t>(off.x / s);
    m_y += dy + static_cast<std::int32_t>(off.y / s);
    m_rect = CalcBoundingRect();
    view->InvalidateItemInAllPanes(*this);
}

void CDravDrwgShape::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool outline)
{
    if (outline || !m_shape || !ArtShown())
        return;
    const ItemChars* cp = GetCharacteristics();
    // Works on a copy, with the defaults standing in when the item has no characteristics.
    const ItemChars c = cp ? *cp : ItemChars::Defaults();
    // The old brush and pen are kept and put back at the end, since the caller goes on using this
    // device context.
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::solid(c[ItemChars::artFillColor]));
    const platform::Pen oldPen =
        dc.selectPen(platform::Pen::createExtended(0x10200, Preferences().artLineWidth, c[ItemChars::artLineColor]));
    m_shape->Draw(dc, scale, symbols::TruncToInt(m_x * scale) + dx, symbols::TruncToInt(m_y * scale) + dy, 0, true);
    dc.selectPen(oldPen);
    dc.selectBrush(oldBrush);
}

void CDravDrwgShape::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    // Art hidden while selected loses its selection at the next highlight pass, so it does not
    // come back selected when shown again.
    if (!ArtShown()) {
        if (m_selected)
            m_selected = 0;
        return;
    }
    if ((!m_selected && !m_highlighted) || !m_shape)
        return;
    const EditorPreferences& prefs = Preferences();
    // The highlight colour wins when an item is both highlighted and selected.
    const platform::ColorRef colour = m_highlighted ? prefs.highlightColor : prefs.selectionColor;
    // The width is 400 page units scaled to the device, so 100 at scale 0.25.
    const platform::Pen oldPen =
        dc.selectPen(platform::Pen::createExtended(0x10200, symbols::TruncToInt(400 * scale), colour));
    // Without the hollow brush a closed shape would be filled again, covering the art already
    // drawn.
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    const std::int32_t x0 = symbols::TruncToInt(m_x * scale) + dx, y0 = symbols::TruncToInt(m_y * scale) + dy;
    m_shape->Draw(dc, scale, x0, y0, 0, true);
    // Handles appear only on selected items, not on ones that are merely highlighted.
    if (m_selected)
        m_shape->DrawHandles(dc, scale, x0, y0);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

std::unique_ptr<CDravDrwgItem> CDravDrwgShape::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate item.");
}

// The cast is unchecked, so the other item must be a CDravDrwgShape too. Only the pointers change
// hands; the shapes are not copied.
void CDravDrwgShape::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    std::swap(m_shape, static_cast<CDravDrwgShape&>(other).m_shape);
}

// The device deltas are ignored in favour of the page deltas. As in Drag, a call without a view
// changes nothing in the item.
void CDravDrwgShape::Reshape(DeviceContext* dc, double scale, std::int32_t, std::int32_t, std::int32_t dx,
                             std::int32_t dy, int handle, bool first, CDravView* view)
{
    if (!m_shape)
        return;
    if (!view) {
        if (dc)
            m_shape->Drag(*dc, scale, symbols::TruncToInt(m_x * scale), symbols::TruncToInt(m_y * scale), 0, dx, dy,
                          handle, first, false);
        return;
    }
    view->InvalidateItemInAllPanes(*this);
    if (auto* line = dynamic_cast<symbols::CShapeLine*>(m_shape.get())) {
        // Handle 1 is the location itself. Moving it shifts the origin of the offsets, so the same
        // delta is taken off them to hold the far end still: offset 500 dragged by 100 leaves
        // location +100 and offset 400.
        if (handle == 1) {
            m_x += dx;
            m_y += dy;
            line->m_dx -= dx;
            line->m_dy -= dy;
        } else if (handle == 2) {
            line->m_dx += dx;
            line->m_dy += dy;
        }
    } else if (auto* v = dynamic_cast<symbols::CVertexShape*>(m_shape.get())) {
        if (handle == 1) {
            m_x += dx;
            m_y += dy;
            // The other vertices are relative to the location, so each gives up the delta to stay
            // where it was on the page.
            for (std::size_t i = 1; i < v->m_vertices.size(); ++i) {
                v->m_vertices[i].x -= dx;
                v->m_vertices[i].y -= dy;
            }
        } else if (handle >= 2 && static_cast<std::size_t>(handle) <= v->m_vertices.size()) {
            // Handle n is vertex n - 1; the test above keeps the index inside the list.
            v->m_vertices[static_cast<std::size_t>(handle - 1)].x += dx;
            v->m_vertices[static_cast<std::size_t>(handle - 1)].y += dy;
        }
    } else if (auto* b = dynamic_cast<symbols::CBoxShape*>(m_shape.get())) {
        // Corner 1 is the location and 2 lies diagonally opposite. Corner 3 shares the location's
        // y and 4 its x, so each moves one coordinate of the location. Dragging 3 by (50, 20) on a
        // box at (0, 0) sized 400 by -300 gives location (0, 20) and size 450 by -320; the far
        // edge stays at y -300.
        switch (handle) {
        case 1:
            m_x += dx;
            m_y += dy;
            b->m_cx -= dx;
            b->m_cy -= dy;
            break;
        case 2:
            b->m_cx += dx;
            b->m_cy += dy;
            break;
        case 3:
            m_y += dy;
            b->m_cx += dx;
            b->m_cy -= dy;
            break;
        case 4:
            m_x += dx;
            b->m_cx -= dx;
            b->m_cy += dy;
            break;
        default: break;
        }
    }
    m_rect = CalcBoundingRect();
    view->InvalidateItemInAllPanes(*this);
}

// ---- the seven shapes ----

#define KORVALEN_ART_COMMON(Name)                                                                                      \
    std::unique_ptr<CDravDrwgItem> Name::Duplicate() const                                                             \
    {                                                                                                                  \
        return DuplicateItem(*this, "Not enough memory to duplicate item.");                                           \
    }

// Repeated for each class because DuplicateItem works from the type of *this; an inherited version
// would see only CDravDrwgShape.
KORVALEN_ART_COMMON(CDravLine)
KORVALEN_ART_COMMON(CDravPolyLn)
KORVALEN_ART_COMMON(CDravPolyGn)
KORVALEN_ART_COMMON(CDravBezier)
KORVALEN_ART_COMMON(CDravRect)
KORVALEN_ART_COMMON(CDravRoundRect)
KORVALEN_ART_COMMON(CDravOval)
#undef KORVALEN_ART_COMMON

CDravLine::CDravLine(CDravLayer* layer, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    // The first point becomes the location and the second is stored as an offset: (100, 200) to
    // (400, 150) gives location (100, 200) and offset (300, -50). The other constructors follow
    // the same pattern.
    InitShape(*this, layer, x1, y1, std::make_unique<symbols::CShapeLine>(Point32{}, x2 - x1, y2 - y1));
}
CDravPolyLn::CDravPolyLn(CDravLayer* layer, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    InitShape(*this, layer, x1, y1, std::make_unique<symbols::CShapePolyLn>(Point32{}, Point32{x2 - x1, y2 - y1}));
}
CDravPolyGn::CDravPolyGn(CDravLayer* layer, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    InitShape(*this, layer, x1, y1, std::make_unique<symbols::CShapePolyGn>(Point32{}, Point32{x2 - x1, y2 - y1}));
}
CDravBezier::CDravBezier(CDravLayer* layer, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    InitShape(*this, layer, x1, y1, std::make_unique<symbols::CShapeBezier>(Point32{}, x2 - x1, y2 - y1));
}
CDravRect::CDravRect(CDravLayer* layer, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    InitShape(*this, layer, x1, y1, std::make_unique<symbols::CShapeRect>(Point32{}, x2 - x1, y2 - y1));
}
CDravRoundRect::CDravRoundRect(CDravLayer* layer, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    InitShape(*this, layer, x1, y1, std::make_unique<symbols::CShapeRoundRect>(Point32{}, x2 - x1, y2 - y1));
}
CDravOval::CDravOval(CDravLayer* layer, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    InitShape(*this, layer, x1, y1, std::make_unique<symbols::CShapeOval>(Point32{}, x2 - x1, y2 - y1));
}

// KORVALEN_ART_SHAPE declares HitTest in each class, so a definition is required even where the
// base test is enough.
bool CDravLine::HitTest(std::int32_t x, std::int32_t y) const
{
    return CDravDrwgShape::HitTest(x, y);
}
bool CDravPolyLn::HitTest(std::int32_t x, std::int32_t y) const
{
    return CDravDrwgShape::HitTest(x, y);
}
bool CDravBezier::HitTest(std::int32_t x, std::int32_t y) const
{
    return CDravDrwgShape::HitTest(x, y);
}

bool CDravPolyGn::HitTest(std::int32_t x, std::int32_t y) const
{
    auto* shape = dynamic_cast<symbols::CShapePolyGn*>(m_shape.get());
    if (!shape)
        return false;
    // A hollow polygon is hit only on its edges, so clicks inside it can reach what lies beneath.
    // A missing shape has already failed the cast above.
    if (shape->m_fill == symbols::kFillHollow)
        return shape->HitTestEdges(x - m_x, y - m_y, 1.0);
    return shape->HitTest(x - m_x, y - m_y, 1.0);
}

namespace {
// Tests a box or the ellipse inside it, first enlarged by the tolerance, then, for hollow shapes,
// shrunk by it. With a large hollow box from x = 0 to 1000, at mid-height x = 50 hits, being
// outside the inner box that starts at 100, while x = 500 misses.
bool BoxHit(const CDravDrwgShape& item, std::int32_t x, std::int32_t y, bool ellipse)
{
    if (!item.m_shape)
        return false;
    const Rect32 b = ShapeBox(*item.m_shape);
    const double l = b.left + item.m_x, r = b.right + item.m_x, bt = b.bottom + item.m_y, t = b.top + item.m_y;
    auto inside = [&](double grow) {
        const double L = l - grow, R = r + grow, B = bt - grow, T = t + grow;
        if (x < L || x > R || y < B || y > T)
            return false;
        if (!ellipse)
            return true;
        const double cx = (L + R) / 2, cy = (B + T) / 2, rx = (R - L) / 2, ry = (T - B) / 2;
        // Guards the divisions below against an ellipse without width or height.
        if (rx <= 0 || ry <= 0)
            return false;
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    if (!inside(kHitTolerance))
        return false;
    if (item.m_shape->m_fill != symbols::kFillHollow)
        return true;
    // When a hollow box is narrower than 200, shrinking makes left pass right and no point counts
    // as inside. A small shape can thus be picked anywhere within the enlarged outline.
    return !inside(-kHitTolerance);
}
} // namespace

bool CDravRect::HitTest(std::int32_t x, std::int32_t y) const
{
    return BoxHit(*this, x, y, false);
}
// The rounding is ignored: a click in a cut-off corner is judged as on a plain rectangle.
bool CDravRoundRect::HitTest(std::int32_t x, std::int32_t y) const
{
    return BoxHit(*this, x, y, false);
}
bool CDravOval::HitTest(std::int32_t x, std::int32_t y) const
{
    return BoxHit(*this, x, y, true);
}

} // namespace schematic
