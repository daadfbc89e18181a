/*
 * Implements two kinds of drawing item: art, which draws a symbol, and embedded objects, which
 * show a stored preview picture. An embedded object item owns a container that holds the object's
 * bytes, place and size; the item's own m_x, m_y and m_rect are copies that have to be refreshed
 * whenever the container moves. Rectangles here have y growing upwards, so top is normally the
 * larger value. Loading goes through the same serialize methods as saving, and values read from
 * the stream are checked before they are used.
 */
#include "schematic/model/art.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "symbols/drav_shape.h"
#include "symbols/gdi_utils.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravArt, CDravDrwgItem, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravCntrItem, platform::Object, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravOLEItem, CDravDrwgItem, 1 | platform::kVersionableSchema)

// ---- art item ----

namespace {
// A drawing without characteristics of its own counts as showing art.
bool DrawingShowsArt(const CDravDrwgItem& item)
{
    const ItemChars* c = item.GetDrawingCharacteristics();
    return !c || c->on(ItemChars::showArt);
}
} // namespace

void CDravArt::serialize(platform::Archive& ar)
{
    CDravDrwgItem::serialize(ar);
    if (!IsTransfer(ar))
        return;
    // The symbol is stored only in transfer archives, as an object after the base item's data. On
    // loading, the symbol read is handed to the current drawing, so an active drawing scope must
    // be in place. A null symbol needs no drawing and leaves m_symbol unchanged.
    if (ar.isStoring()) {
        ar << static_cast<const platform::Object*>(m_symbol);
        return;
    }
    auto* read = ar.readObjectAs<CDravSymbol>();
    CDravDrawing* d = ActiveDrawingScope::Current();
    if (!read)
        return;
    if (!d)
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "art without a drawing");
    m_symbol = d->AdoptLoadedSymbol(ar, read);
}

bool CDravArt::ToggleSelect()
{
    return SetSelect(!m_selected);
}

// Hidden art cannot be selected: the flag is cleared and false returned, whatever was asked for.
// ToggleSelect goes through here and follows the same rule.
bool CDravArt::SetSelect(bool select)
{
    if (DrawingShowsArt(*this)) {
        m_selected = select ? 1 : 0;
        return true;
    }
    m_selected = 0;
    return false;
}

void CDravArt::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    DragSymbolItem(m_dragSymbol, dc, scale, dx, dy, first, view);
}

void CDravArt::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed)
{
    if (greyed || !m_symbol || !DrawingShowsArt(*this))
        return;
    const ItemChars* cp = GetCharacteristics();
    const ItemChars c = cp ? *cp : ItemChars::Defaults();
    // Colours are dropped only when printing with the colour preference off; on screen they are
    // always used.
    const bool mono = dc.isPrinting() && !Preferences().printInColour;
    const platform::Pen oldPen =
        dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, mono ? 0 : c[ItemChars::artLineColor]));
    // In black and white a white fill stays white and any other colour becomes black. Painting
    // white areas black as well would hide the lines and texts on them.
    const platform::ColorRef fill =
        mono ? (c[ItemChars::artFillColor] == 0xFFFFFF ? 0xFFFFFF : 0) : c[ItemChars::artFillColor];
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::solid(fill));
    const platform::ColorRef oldText = dc.setTextColor(mono ? 0 : c[ItemChars::artTextColor]);
    // The scaled position is cut to whole device units before the offset is added: at scale 0.1 an
    // m_x of 1005 gives 100, not 100.5.
    m_symbol->DrawShapes(dc, scale, dx + symbols::TruncToInt(scale * m_x), dy + symbols::TruncToInt(scale * m_y),
                         m_orientation, m_selected != 0);
    dc.setTextColor(oldText);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
}

void CDravArt::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    // Art that was hidden while selected loses its selection here, so this drawing step also
    // changes the item.
    if (!DrawingShowsArt(*this)) {
        m_selected = 0;
        return;
    }
    Rect32 r = m_rect;
    // The frame grows by 200 units on each side. Top is the upper edge, so it is raised and bottom
    // lowered: top 3000 and bottom 2500 become 3200 and 2300.
    r.left -= 200;
    r.right += 200;
    r.top += 200;
    r.bottom -= 200;
    FillHighlight(dc, scale, dx, dy, r);
}

std::unique_ptr<CDravDrwgItem> CDravArt::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate part.");
}

void CDravArt::EditCharacteristics(CDravView& view)
{
    EditOwnCharacteristics(view, "Art Characteristics");
}

// ---- container item ----

void CDravCntrItem::SetExtent(std::int32_t cx, std::int32_t cy)
{
    (m_showIcon ? m_iconExtent : m_contentExtent) = {cx, cy};
}

// The icon view and the content view keep separate sizes, and m_showIcon picks the one that is
// set. The other keeps its value.
void CDravCntrItem::SetServerExtent(std::int32_t cx, std::int32_t cy)
{
    (m_showIcon ? m_iconServerExtent : m_contentServerExtent) = {cx, cy};
}

// The size keeps its sign. Left 100, top 900, right 500 and bottom 300 give the position (100,
// 900) and the size (400, -600), from which CalcBoundingRect rebuilds the same corners.
void CDravCntrItem::SetItemRect(const Rect32& r)
{
    m_position = {r.left, r.top};
    SetExtent(r.right - r.left, r.bottom - r.top);
}

void CDravCntrItem::SetPreview(std::vector<std::uint8_t> bytes)
{
    m_preview = std::move(bytes);
    // The decoded picture belongs to the old bytes and must go, or PreviewImage would keep
    // returning it.
    m_previewImage.reset();
}

// The picture is decoded on first use and then kept, even when decoding fails, so bad bytes are
// tried only once. The size is limited because it is passed to Qt as an int. SetPreview and
// serialize drop the picture, so the reference should not be held across them.
const QImage& CDravCntrItem::PreviewImage() const
{
    if (!m_previewImage)
        m_previewImage = m_preview.empty() || m_preview.size() > INT_MAX
                             ? QImage()
                             : QImage::fromData(m_preview.data(), static_cast<int>(m_preview.size()));
    return *m_previewImage;
}

void CDravCntrItem::serialize(platform::Archive& ar)
{
    // The object's own data: its stored bytes and the preview picture.
    constexpr std::uint32_t kLimit = 256u * 1024u * 1024u;
    auto blob = [&](std::vector<std::uint8_t>& v) {
        if (ar.isStoring()) {
            ar << static_cast<std::uint32_t>(v.size());
            if (!v.empty())
                ar.write(v.data(), v.size());
            return;
        }
        std::uint32_t n = 0;
        ar >> n;
        // The length comes from the file and is checked before memory is taken. A damaged value of
        // 4 billion then ends in an archive error and not in a huge allocation.
        if (n > kLimit || n > ar.remainingBytes())
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "embedded object data beyond the stream");
        v.resize(n);
        if (n)
            ar.readExact(v.data(), n);
    };
    blob(m_objectData);
    blob(m_preview);
    m_previewImage.reset();
    if (ar.isStoring()) {
        ar << m_wordB << m_wordA << m_position << m_iconExtent << m_iconServerExtent << m_contentExtent
           << m_contentServerExtent;
        return;
    }
    ar >> m_wordB;
    if (m_wordB != 0)
        return;
    ar >> m_wordA >> m_position >> m_iconExtent >> m_iconServerExtent >> m_contentExtent >> m_contentServerExtent;
    // The item's place and its far corner, in either view, are drawing
    // coordinates.
    const std::int64_t x = m_position.x, y = m_position.y;
    symbols::CheckStoredCoordinates(
        {x, y, x + m_iconExtent.cx, y + m_iconExtent.cy, x + m_contentExtent.cx, y + m_contentExtent.cy});
}

// ---- embedded object item ----

CDravOLEItem::CDravOLEItem(const CDravOLEItem& other)
    : CDravDrwgItem(other), m_objectKind(other.m_objectKind), m_reserved(other.m_reserved), m_tracking(other.m_tracking)
{
}

// Takes over the container, points it back at this item and copies its place. The rectangle comes
// last because it is worked out from the new container. A null container leaves place and
// rectangle as they were.
void CDravOLEItem::AttachClientItem(std::unique_ptr<CDravCntrItem> item)
{
    m_container = std::move(item);
    if (!m_container)
        return;
    m_container->m_owner = this;
    m_x = m_container->m_position.x;
    m_y = m_container->m_position.y;
    m_rect = CalcBoundingRect();
}

void CDravOLEItem::serialize(platform::Archive& ar)
{
    CDravDrwgItem::serialize(ar);
    m_refreshPending = 1;
    if (ar.isStoring()) {
        // The leading zero tells the loader that the object kind follows; with any other value the
        // kind is not read. An item without a container writes an empty one, so the layout stays
        // the same.
        ar << std::int32_t(0) << m_objectKind;
        if (m_container)
            m_container->serialize(ar);
        else
            CDravCntrItem().serialize(ar);
        return;
    }
    ar >> m_reserved;
    if (m_reserved == 0)
        ar >> m_objectKind;
    // The container is attached only after it has been read, since attaching copies its position
    // into the item.
    auto item = std::make_unique<CDravCntrItem>();
    item->serialize(ar);
    AttachClientItem(std::move(item));
}

Point32 CDravOLEItem::GetLocation() const
{
    return m_container ? m_container->m_position : Point32{m_x, m_y};
}

// Works from the container, not from m_rect. Without a container the result is a rectangle of no
// size at the item's own position.
Rect32 CDravOLEItem::CalcBoundingRect() const
{
    if (!m_container)
        return {m_x, m_y, m_x, m_y};
    const Point32 p = m_container->m_position;
    const Size32 e = m_container->GetExtent();
    return {p.x, p.y, p.x + e.cx, p.y + e.cy};
}

bool CDravOLEItem::HitTest(std::int32_t x, std::int32_t y) const
{
    return symbols::PtInRectEx(CalcBoundingRect(), x, y);
}

int CDravOLEItem::HitTestHandle(std::int32_t x, std::int32_t y, double scale) const
{
    if (!m_selected)
        return 0;
    const int h = HitTestResizeHandle(x, y);
    (void)scale;
    // Turns the hit codes 0 to 7 into handle numbers 1 to 8. Inside the object (8) and outside it
    // (-1) both become 0, meaning no handle.
    return h >= 0 && h <= 7 ? h + 1 : 0;
}

int CDravOLEItem::HitTestResizeHandle(std::int32_t x, std::int32_t y) const
{
    const Rect32 r = NormalRect(CalcBoundingRect());
    // Handles are tried before the inside, so a point near a corner resizes the object and does
    // not move it. Each handle reaches 100 units around its point. On a small object they overlap,
    // and the lowest number wins, which puts corners before sides.
    for (int h = 1; h <= 8; ++h) {
        const Point32 p = GetHandlePoint(h);
        if (std::abs(p.x - x) <= 100 && std::abs(p.y - y) <= 100)
            return h - 1;
    }
    if (PtInRectTolerance(r, x, y, 0))
        return 8;
    return -1;
}

Point32 CDravOLEItem::GetHandlePoint(int handle) const
{
    const Rect32 r = CalcBoundingRect();
    const std::int32_t mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    // Corners are 1 to 4, going round from left and top, and the middles of the sides are 5 to 8,
    // starting at the top. ReshapedRect moves edges by the same numbers, so the two must change
    // together.
    switch (handle) {
    case 1: return {r.left, r.top};
    case 2: return {r.right, r.top};
    case 3: return {r.right, r.bottom};
    case 4: return {r.left, r.bottom};
    case 5: return {mx, r.top};
    case 6: return {r.right, my};
    case 7: return {mx, r.bottom};
    case 8: return {r.left, my};
    default: return {};
    }
}

void CDravOLEItem::Rotate()
{
    platform::messages().beep(platform::mb::IconError);
}
void CDravOLEItem::Mirror()
{
    platform::messages().beep(platform::mb::IconError);
}

bool CDravOLEItem::AddToNetlist(std::int32_t)
{
    m_refreshPending = 1;
    return true;
}

bool CDravOLEItem::ToggleSelect()
{
    m_selected = m_selected ? 0 : 1;
    return m_selected != 0;
}

// Returns the new state, not whether the call succeeded. Unlike art, an embedded object can be
// selected while its kind is hidden.
bool CDravOLEItem::SetSelect(bool select)
{
    m_selected = select ? 1 : 0;
    return select;
}

// Works out the rectangle after a drag without changing the item. Out is written only when the
// result is true.
bool CDravOLEItem::ReshapedRect(int handle, std::int32_t dx, std::int32_t dy, Rect32& out) const
{
    Rect32 r = CalcBoundingRect();
    double ratio = 0.0;
    if (m_container) {
        // The server's size gives the proportions. A width of zero leaves the ratio at 0, and a
        // corner drag then changes only a plot's width.
        const Size32 s = m_container->GetServerExtent();
        if (s.cx != 0)
            ratio = double(s.cy) / s.cx;
    }
    // At a corner a viewer plot ignores dy and takes its height from the width. With a server size
    // of 4000 by 2000 the ratio is 0.5, so dragging handle 3 by 1000 widens the plot by 1000 and
    // lowers its bottom by 500. The side handles stretch a plot freely.
    const bool plot = m_objectKind == kViewerPlot;
    auto t = [&](double v) { return static_cast<std::int32_t>(v); };
    switch (handle) {
    case 1:
        r.left += dx;
        r.top += plot ? -t(dx * ratio) : dy;
        break;
    case 2:
        r.right += dx;
        r.top += plot ? t(dx * ratio) : dy;
        break;
    case 3:
        r.right += dx;
        r.bottom += plot ? -t(dx * ratio) : dy;
        break;
    case 4:
        r.left += dx;
        r.bottom += plot ? t(dx * ratio) : dy;
        break;
    case 5: r.top += dy; break;
    case 6: r.right += dx; break;
    case 7: r.bottom += dy; break;
    case 8: r.left += dx; break;
    // Handle 9 is no point on the frame; it moves all four edges, and Drag uses it to shift the
    // object.
    case 9:
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
        break;
    default: return false;
    }
    // A drag that would turn the rectangle inside out is refused. Edges may meet, so a width or
    // height of zero is accepted.
    if (r.top < r.bottom || r.right < r.left)
        return false;
    out = r;
    return true;
}

void CDravOLEItem::Reshape(DeviceContext*, double, std::int32_t, std::int32_t, std::int32_t dx, std::int32_t dy,
                           int handle, bool first, CDravView* view)
{
    if (first)
        m_tracking = {};
    Rect32 r{};
    if (!ReshapedRect(handle, dx, dy, r))
        return;
    m_tracking = r;
    if (view && m_container) {
        // The object is invalidated before and after the move, so both its old and its new place
        // are repainted. Without a view only m_tracking changes and the object stays where it is.
        view->InvalidateItemInAllPanes(*this);
        m_container->MoveItemRect(r);
        m_x = r.left;
        m_y = r.top;
        m_rect = CalcBoundingRect();
        view->InvalidateItemInAllPanes(*this);
    }
}

void CDravOLEItem::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    Reshape(dc, scale, 0, 0, dx, dy, 9, first, view);
}

void CDravOLEItem::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed)
{
    if (greyed || !m_container)
        return;
    const ItemChars* d = GetDrawingCharacteristics();
    if (d && !d->on(ItemChars::showObjects))
        return;
    const Rect32 r = CalcBoundingRect();
    // Each edge is scaled and cut on its own, so objects that share an edge in the drawing also
    // share it on the device.
    Rect32 s{dx + symbols::TruncToInt(r.left * scale), dy + symbols::TruncToInt(r.top * scale),
             dx + symbols::TruncToInt(r.right * scale), dy + symbols::TruncToInt(r.bottom * scale)};
    const platform::Brush white = platform::Brush::solid(0xFFFFFF);
    symbols::SafeFillRect(dc, s, &white);
    // Embedded waveform plots: the object's preview picture fills its
    // rectangle; a viewer plot without one is a framed box named "Waveform".
    const QImage& picture = m_container->PreviewImage();
    if (!picture.isNull()) {
        dc.stretchBlt(s.left, s.top, s.right - s.left, s.bottom - s.top, picture, 0, 0, picture.width(),
                      picture.height(), platform::SRCCOPY);
        return;
    }
    // Other kinds of object without a preview stay a plain white rectangle.
    if (m_objectKind != kViewerPlot)
        return;
    dc.frameRect(s, platform::Brush::solid(0));
    platform::LogFont font;
    // A negative height asks for the character height, as in a Windows LOGFONT. It is kept at 1 or
    // more because 0 would select a default size: at scale 0.001 the 250 units come to 0.
    font.height = -std::max(1, symbols::TruncToInt(250 * scale));
    font.weight = 400;
    font.setFace("Arial");
    const platform::LogFont oldFont = dc.selectFont(font);
    const std::uint32_t oldAlign = dc.setTextAlign(platform::TA_CENTER | platform::TA_BASELINE);
    const int oldMode = dc.setBkMode(platform::TRANSPARENT);
    const platform::ColorRef oldColor = dc.setTextColor(0);
    dc.textOut((s.left + s.right) / 2, (s.top + s.bottom) / 2, "Waveform");
    // The caller's text colour, background mode, alignment and font are put back, so items drawn
    // afterwards are not affected.
    dc.setTextColor(oldColor);
    dc.setBkMode(oldMode);
    dc.setTextAlign(oldAlign);
    dc.selectFont(oldFont);
    // (end of embedded waveform plots)
}

void CDravOLEItem::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    // Follows the highlight flag, whereas the art item's highlight does not look at a flag of its
    // own.
    if (!m_highlighted)
        return;
    Rect32 r = CalcBoundingRect();
    r.left -= 200;
    r.right += 200;
    r.top += 200;
    r.bottom -= 200;
    FillHighlight(dc, scale, dx, dy, r);
}

Point32 CDravOLEItem::GetAnchorOffset() const
{
    if (!m_container)
        return {};
    const Size32 e = m_container->GetExtent();
    return {e.cx, e.cy};
}

std::unique_ptr<CDravDrwgItem> CDravOLEItem::Duplicate() const
{
    try {
        auto copy = std::make_unique<CDravOLEItem>(*this);
        // The container gets its own copy, and attaching it makes the duplicate its owner. Sharing
        // it is not possible, as each item deletes its own. If memory runs out the user is told
        // and the caller gets null.
        if (m_container)
            copy->AttachClientItem(std::make_unique<CDravCntrItem>(*m_container));
        return copy;
    } catch (const std::bad_alloc&) {
        platform::messages().show("Not enough memory to duplicate OLE object.", "", platform::mb::Ok);
        return nullptr;
    }
}

void CDravOLEItem::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    // The cast is not checked, so other must be an embedded object item too.
    auto& o = static_cast<CDravOLEItem&>(other);
    if (m_container && o.m_container) {
        CDravCntrItem& a = *m_container;
        CDravCntrItem& b = *o.m_container;
        // Place, sizes and the two words change sides, while the stored object bytes and the
        // preview are not swapped here. If either item lacks a container, only the base class part
        // is exchanged.
        std::swap(a.m_position, b.m_position);
        std::swap(a.m_iconExtent, b.m_iconExtent);
        std::swap(a.m_contentExtent, b.m_contentExtent);
        std::swap(a.m_iconServerExtent, b.m_iconServerExtent);
        std::swap(a.m_contentServerExtent, b.m_contentServerExtent);
        std::swap(a.m_wordA, b.m_wordA);
        std::swap(a.m_wordB, b.m_wordB);
    }
}

} // namespace schematic
