#include "schematic/model/labels.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/circuit_path.h"
#include "schematic/model/page.h"
#include "symbols/drav_shape.h"
#include "symbols/gdi_utils.h"
#include "symbols/symbol_services.h"

#include <cstdlib>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravLabel, CDravDrwgItem, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravRelativeLabel, CDravLabel, 0)

void CDravLabel::MarkEditing(bool on)
{
    m_editing = on;
    if (on) {
        m_editedIn = GetDrawing();
        if (m_editedIn)
            m_editedIn->SetLabelBeingEdited(true);
    } else if (m_editedIn) {
        m_editedIn->SetLabelBeingEdited(false);
        m_editedIn = nullptr;
    }
}

namespace {
platform::LogFont ArialFont(std::int32_t height)
{
    platform::LogFont f;
    f.height = height;
    f.weight = 400;
    f.setFace("Arial");
    return f;
}

// The extent of a text in a label font, in drawing units.
Size32 Extent(const platform::LogFont& font, const std::string& text)
{
    auto dc = symbols::CreateMeasuringDC();
    dc->setMapMode(platform::MM_HIMETRIC);
    const platform::LogFont old = dc->selectFont(font);
    const Size32 s = symbols::GetMultiLineTextExtent(*dc, text);
    dc->selectFont(old);
    return s;
}
} // namespace

// ---- free label ----

CDravLabel::CDravLabel()
{
    InitFont();
}

CDravLabel::CDravLabel(CDravLayer* layer, std::int32_t kind) : m_kind(kind)
{
    ConstructOnLayer(layer, nullptr, -1);
    m_editable = (kind == kLabelFree || kind == kLabelComment) ? 1 : 0;
    InitFont();
}

CDravLabel::CDravLabel(CDravLayer* layer, std::int32_t x, std::int32_t y, std::int32_t kind) : CDravLabel(layer, kind)
{
    m_x = x;
    m_y = y;
    m_rect = CalcBoundingRect();
}

CDravLabel::CDravLabel(CDravLayer* layer, Point32 a, Point32 b, std::int32_t kind) : CDravLabel(layer, kind)
{
    m_x = a.x;
    m_y = a.y;
    m_text.m_width = std::abs(a.x - b.x);
    m_text.m_height = -std::abs(a.y - b.y);
    m_rect = CalcBoundingRect();
}

CDravLabel::CDravLabel(const CDravLabel& other)
    : CDravDrwgItem(other), m_text(other.m_text), m_editable(other.m_editable), m_editing(other.m_editing),
      m_kind(other.m_kind), m_userPlaced(other.m_userPlaced)
{
}

void CDravLabel::InitFont()
{
    if (m_kind == kLabelFree) {
        CDravDrawing* d = ActiveDrawingScope::Current();
        if (!d && m_layer)
            d = m_layer->GetDrawing();
        const platform::LogFont f = d ? d->m_labelFont : ArialFont(300);
        m_text.SetFont(&f);
        m_text.SetJustifyId(Preferences().textStyle);
    } else {
        const platform::LogFont f = ArialFont(300);
        m_text.SetFont(&f);
        m_text.SetJustifyId(symbols::kJustifyLeft);
    }
}

void CDravLabel::FoldOffset()
{
    m_x += m_text.m_origin.x;
    m_y += m_text.m_origin.y;
    m_text.m_origin = {};
}

bool CDravLabel::KindShown() const
{
    const ItemChars* c = GetDrawingCharacteristics();
    if (!c)
        return true;
    switch (m_kind) {
    case kLabelDefault:
    case kLabelFree: return c->on(ItemChars::showArt);
    case kLabelComment:
    case kLabelPart: return c->on(ItemChars::showPartLabels);
    case kLabelPinNode:
    case kLabelPathNode:
    case kLabelContinuation: return c->on(ItemChars::showNodeLabels);
    default: return c->on(ItemChars::showArt);
    }
}

void CDravLabel::serialize(platform::Archive& ar)
{
    if (ar.isStoring())
        FoldOffset();
    CDravDrwgItem::serialize(ar);
    m_text.serialize(ar);
    if (ar.isStoring()) {
        ar << m_editable << m_kind << m_userPlaced;
        return;
    }
    ar >> m_editable >> m_kind >> m_userPlaced;
    FoldOffset();
    // The text's offset moved into the position, which must still be one.
    symbols::CheckStoredCoordinates({m_x, m_y});
}

int CDravLabel::HitTestHandle(std::int32_t x, std::int32_t y, double scale) const
{
    const Point32 o = TextOrigin();
    return m_text.HitTestHandle(x - o.x, y - o.y, scale);
}

Point32 CDravLabel::GetHandlePoint(int handle) const
{
    const Point32 o = TextOrigin();
    const Point32 p = m_text.GetHandlePoint(handle);
    return {p.x + o.x, p.y + o.y};
}

void CDravLabel::SetFont(const platform::LogFont* font)
{
    m_text.SetFont(font);
    m_rect = CalcBoundingRect();
}

void CDravLabel::Rotate()
{
    const Rect32 r = m_text.GetBoundingRect();
    m_text.Rotate90About((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    m_userPlaced = 1;
    m_rect = CalcBoundingRect();
}

void CDravLabel::OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y)
{
    if (m_editable && !view.IsEditingText())
        view.StartTextLabel(x, y);
}

bool CDravLabel::ToggleSelect()
{
    return SetSelect(!m_selected);
}

bool CDravLabel::SetSelect(bool select)
{
    if (KindShown()) {
        m_selected = select ? 1 : 0;
        m_text.m_selected = select;
        return true;
    }
    m_selected = 0;
    m_text.m_selected = false;
    return false;
}

Rect32 CDravLabel::CalcBoundingRect() const
{
    Rect32 r = m_text.GetBoundingRect();
    const Point32 o = TextOrigin();
    r.left += o.x;
    r.right += o.x;
    r.top += o.y;
    r.bottom += o.y;
    return r;
}

Point32 CDravLabel::GetAnchorOffset() const
{
    return {m_text.m_width, m_text.m_height};
}

void CDravLabel::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    if (!view) {
        if (dc) {
            const Point32 o = TextOrigin();
            m_text.Drag(*dc, scale, symbols::TruncToInt(o.x * scale), symbols::TruncToInt(o.y * scale), 0, dx, dy, 0,
                        first, false);
        }
        return;
    }
    view->InvalidateItemInAllPanes(*this);
    m_x += dx;
    m_y += dy;
    m_rect = CalcBoundingRect();
    view->InvalidateItemInAllPanes(*this);
}

void CDravLabel::Reshape(DeviceContext* dc, double scale, std::int32_t, std::int32_t, std::int32_t dx, std::int32_t dy,
                         int handle, bool first, CDravView* view)
{
    const Point32 o = TextOrigin();
    if (!view) {
        if (dc)
            m_text.Drag(*dc, scale, symbols::TruncToInt(o.x * scale), symbols::TruncToInt(o.y * scale), 0, dx, dy,
                        handle, first, false);
        return;
    }
    view->InvalidateItemInAllPanes(*this);
    FoldOffset();
    m_rect = CalcBoundingRect();
    view->InvalidateItemInAllPanes(*this);
}

void CDravLabel::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool outline)
{
    if (outline || m_editing || !KindShown())
        return;
    const ItemChars* c = GetCharacteristics();
    const bool mono = dc.isPrinting() && !Preferences().printInColour;
    const platform::ColorRef colour = mono ? 0 : (c ? (*c)[ItemChars::partLabelColor] : 0);
    const platform::ColorRef old = dc.setTextColor(colour);
    const Point32 o = TextOrigin();
    m_text.Draw(dc, scale, dx + symbols::TruncToInt(o.x * scale), dy + symbols::TruncToInt(o.y * scale), 0, true);
    dc.setTextColor(old);
}

void CDravLabel::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    if (!KindShown()) {
        if (m_selected)
            SetSelect(false);
        return;
    }
    FillHighlight(dc, scale, dx, dy, CalcBoundingRect());
}

std::unique_ptr<CDravDrwgItem> CDravLabel::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate label.");
}

void CDravLabel::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    auto& o = static_cast<CDravLabel&>(other);
    std::swap(m_text.m_text, o.m_text.m_text);
    std::swap(m_text.m_font, o.m_text.m_font);
    std::swap(m_text.m_justify, o.m_text.m_justify);
    std::swap(m_text.m_orientation, o.m_text.m_orientation);
    std::swap(m_text.m_width, o.m_text.m_width);
    std::swap(m_text.m_height, o.m_text.m_height);
    std::swap(m_text.m_origin, o.m_text.m_origin);
    std::swap(m_text.m_lineEnds, o.m_text.m_lineEnds);
    std::swap(m_kind, o.m_kind);
    std::swap(m_editable, o.m_editable);
}

void CDravLabel::EditCharacteristics(CDravView&)
{
    SetSelect(true);
}

int CDravLabel::HitTestResizeHandle(std::int32_t x, std::int32_t y) const
{
    const Point32 o = TextOrigin();
    const int h = m_text.HitTestHandle(x - o.x, y - o.y, 1.0);
    if (h == 1 || h == 2)
        return 2;
    if (h == 3 || h == 4)
        return 3;
    return -1;
}

bool CDravLabel::SetText(const std::string& text, int)
{
    m_text.UpdateExtent(text);
    m_rect = CalcBoundingRect();
    return true;
}

Point32 CDravLabel::GetTextCentre() const
{
    const Rect32 r = CalcBoundingRect();
    return {static_cast<std::int32_t>((std::int64_t(r.left) + r.right) / 2),
            static_cast<std::int32_t>((std::int64_t(r.top) + r.bottom) / 2)};
}

void CDravLabel::MoveTextCentreTo(std::int32_t x, std::int32_t y)
{
    const Point32 c = GetTextCentre();
    m_x += x - c.x;
    m_y += y - c.y;
    m_rect = CalcBoundingRect();
}

bool CDravLabel::BeginEdit(CDravView& view, std::int32_t x, std::int32_t y)
{
    if (!KindShown()) {
        if (platform::messages().show("Labels are currently not visible.\r\nDo you want to continue?", "Warning!",
                                      platform::mb::YesNo | platform::mb::IconWarning) != platform::id::Yes)
            return false;
    }
    FoldOffset();
    m_savedOrigin = m_text.m_origin;
    m_text.m_origin = GetLocation();
    MarkEditing(true);
    view.StartTextLabel(x, y);
    return true;
}

bool CDravLabel::EndEdit()
{
    if (!m_editing)
        return false;
    MarkEditing(false);
    m_x = m_text.m_origin.x;
    m_y = m_text.m_origin.y;
    m_text.m_origin = m_savedOrigin;
    m_rect = CalcBoundingRect();
    return !m_text.m_text.empty();
}

// ---- relative label ----

CDravRelativeLabel::CDravRelativeLabel() = default;

CDravRelativeLabel::CDravRelativeLabel(CDravLayer* layer, std::int32_t kind, CDravDrwgItem* owner)
    : CDravLabel(layer, kind), m_owner(owner)
{
}

CDravRelativeLabel::CDravRelativeLabel(const CDravRelativeLabel& other)
    : CDravLabel(other), m_owner(other.m_owner), m_node(other.m_node), m_slot(other.m_slot)
{
}

Point32 CDravRelativeLabel::OwnerLocation() const
{
    return m_owner ? m_owner->GetLocation() : Point32{};
}

Point32 CDravRelativeLabel::TextOrigin() const
{
    const Point32 o = OwnerLocation();
    return {o.x + m_x, o.y + m_y};
}

const ItemChars* CDravRelativeLabel::GetCharacteristics() const
{
    if (m_chars)
        return m_chars.get();
    return m_owner ? m_owner->GetCharacteristics() : CDravDrwgItem::GetCharacteristics();
}

void CDravRelativeLabel::serialize(platform::Archive& ar)
{
    CDravLabel::serialize(ar);
    const bool transfer = IsTransfer(ar);
    if (ar.isStoring()) {
        ar << static_cast<const platform::Object*>(m_owner);
        if (!transfer)
            ar << m_node;
        ar << m_slot;
        return;
    }
    m_owner = ar.readObjectAs<CDravDrwgItem>();
    if (m_owner == this)
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "a label that owns itself");
    if (!transfer) {
        ar >> m_node >> m_slot;
        CheckStoredNode(m_node);
        return;
    }
    ar >> m_slot;
    m_node = -1;
    if (m_kind == kLabelPinNode && m_owner)
        m_node = m_owner->GetPinNode(m_slot, false);
    if ((m_kind == kLabelComment || m_kind == kLabelPart) && m_owner)
        if (CDravDrawing* d = ActiveDrawingScope::Current()) {
            CPartBrowserDriver& b = d->Browser();
            const std::string label = b.GetLabel(m_owner->m_partId);
            b.GetLabelComment(m_owner->m_partId);
            if (m_kind == kLabelPart)
                m_text.UpdateExtent(label);
            else
                b.SetPartComments(m_owner->m_partId, m_text.GetText());
        }
}

int CDravRelativeLabel::HitTestHandle(std::int32_t x, std::int32_t y, double scale) const
{
    return CDravLabel::HitTestHandle(x, y, scale);
}

void CDravRelativeLabel::OnDoubleClick(CDravView& view, std::int32_t x, std::int32_t y)
{
    if (m_kind == kLabelComment && m_editable && !view.IsEditingText()) {
        view.StartTextLabel(x, y);
        return;
    }
    if (m_owner && m_kind >= kLabelComment && m_kind <= kLabelContinuation)
        m_owner->OnDoubleClick(view, x, y);
}

bool CDravRelativeLabel::ToggleSelect()
{
    const ItemChars* c = GetDrawingCharacteristics();
    bool allowed = true;
    if (c) {
        if (m_kind == kLabelComment || m_kind == kLabelPart)
            allowed = c->on(ItemChars::showPartLabels);
        else if (m_kind >= kLabelPinNode && m_kind <= kLabelContinuation)
            allowed = c->on(ItemChars::showNodeLabels);
    }
    if (!allowed) {
        m_selected = 0;
        m_text.m_selected = false;
        return false;
    }
    m_selected = m_selected ? 0 : 1;
    m_text.m_selected = m_selected != 0;
    return true;
}

bool CDravRelativeLabel::SetSelect(bool select)
{
    const ItemChars* c = GetDrawingCharacteristics();
    bool allowed;
    if (m_kind == kLabelComment || m_kind == kLabelPart)
        allowed = !c || c->on(ItemChars::showPartLabels);
    else if (m_kind >= kLabelPinNode && m_kind <= kLabelContinuation)
        allowed = !c || c->on(ItemChars::showNodeLabels);
    else if (m_kind == kLabelDsp)
        allowed = true;
    else
        allowed = !select;
    if (!allowed) {
        m_selected = 0;
        m_text.m_selected = false;
        return false;
    }
    m_selected = select ? 1 : 0;
    m_text.m_selected = select;
    return true;
}

Rect32 CDravRelativeLabel::CalcBoundingRect() const
{
    return CDravLabel::CalcBoundingRect();
}

void CDravRelativeLabel::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first,
                              CDravView* view)
{
    if (!view) {
        CDravLabel::Drag(dc, scale, dx, dy, first, nullptr);
        return;
    }
    if (m_owner && m_owner->m_selected)
        return;
    view->InvalidateItemInAllPanes(*this);
    m_x += dx;
    m_y += dy;
    m_userPlaced = 1;
    m_rect = CalcBoundingRect();
    view->InvalidateItemInAllPanes(*this);
}

void CDravRelativeLabel::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool outline)
{
    if (outline || m_editing)
        return;
    const ItemChars* dc_ = GetDrawingCharacteristics();
    const ItemChars* c = GetCharacteristics();
    platform::ColorRef colour = 0;
    if (m_kind == kLabelComment || m_kind == kLabelPart) {
        if (dc_ && !dc_->on(ItemChars::showPartLabels))
            return;
        colour = c ? (*c)[ItemChars::partLabelColor] : 0;
    } else if (m_kind >= kLabelPinNode && m_kind <= kLabelContinuation) {
        if (dc_ && !dc_->on(ItemChars::showNodeLabels))
            return;
        colour = c ? (*c)[ItemChars::nodeColor] : 0;
    } else if (m_kind != kLabelDsp) {
        return;
    }
    if (dc.isPrinting() && !Preferences().printInColour)
        colour = 0;
    const platform::ColorRef old = dc.setTextColor(colour);
    const Point32 o = TextOrigin();
    m_text.Draw(dc, scale, dx + symbols::TruncToInt(o.x * scale), dy + symbols::TruncToInt(o.y * scale), 0, true);
    dc.setTextColor(old);
}

void CDravRelativeLabel::AttachToOwner(CDravRelativeLabel* label)
{
    if (!m_owner)
        return;
    switch (m_kind) {
    case kLabelComment: m_owner->SetCommentLabel(label); break;
    case kLabelPart: m_owner->SetPartLabel(label); break;
    case kLabelPinNode:
    case kLabelPathNode:
    case kLabelContinuation: m_owner->SetNodeLabel(m_slot < 0 ? 0 : m_slot, label); break;
    default: break;
    }
}

void CDravRelativeLabel::OnRemove(CDravLayer* layer)
{
    AttachToOwner(nullptr);
    if (m_kind >= kLabelPinNode && m_kind <= kLabelContinuation && m_node >= 0) {
        if (CDravDrawing* d = GetDrawing())
            d->UpdateOtherPages(GetPage());
        if (CDravPage* page = GetPage())
            page->InvalidateItemsOnNode(m_node);
    }
    CDravLabel::OnRemove(layer);
}

void CDravRelativeLabel::OnRestore(CDravLayer* layer)
{
    AttachToOwner(this);
    CDravDrawing* d = GetDrawing();
    if (d && m_kind >= kLabelPinNode && m_kind <= kLabelContinuation && m_node >= 0 && d->Nodes().Valid(m_node) &&
        d->GetNodeName(m_node) != GetShownText()) {
        d->AssignNodeName(m_node, GetShownText());
        if (CDravPage* page = GetPage())
            page->InvalidateItemsOnNode(m_node);
    }
    if (d)
        d->UpdateOtherPages(GetPage());
    CDravLabel::OnRestore(layer);
}

void CDravRelativeLabel::OnContentsSwapped(CDravLayer* layer, CDravDrwgItem& other)
{
    (void)layer;
    (void)other;
    CDravDrawing* d = GetDrawing();
    if (!d)
        return;
    if (m_kind >= kLabelPinNode && m_kind <= kLabelContinuation && m_node >= 0 && d->Nodes().Valid(m_node) &&
        d->GetNodeName(m_node) != GetShownText())
        d->AssignNodeName(m_node, GetShownText());
    d->UpdateOtherPages(GetPage());
}

Point32 CDravRelativeLabel::GetAnchorPoint() const
{
    return TextOrigin();
}

std::unique_ptr<CDravDrwgItem> CDravRelativeLabel::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate label.");
}

void CDravRelativeLabel::SwapContents(CDravDrwgItem& other)
{
    CDravLabel::SwapContents(other);
    auto& o = static_cast<CDravRelativeLabel&>(other);
    std::swap(m_owner, o.m_owner);
    std::swap(m_node, o.m_node);
}

bool CDravRelativeLabel::StorableInVersion(std::int32_t version) const
{
    return m_owner ? m_owner->StorableInVersion(version) : false;
}

bool CDravRelativeLabel::SetText(const std::string& text, int flag)
{
    if (m_kind == kLabelPathNode && m_owner && symbols::IsVerticalCode(m_owner->m_orientation))
        m_text.SetOrientation(3, true);
    m_text.UpdateExtent(text);
    const bool placed = PlaceNextToOwner(flag != 0);
    m_rect = CalcBoundingRect();
    return placed;
}

bool CDravRelativeLabel::BeginEdit(CDravView& view, std::int32_t x, std::int32_t y)
{
    m_savedOrigin = m_text.m_origin;
    m_text.m_origin = TextOrigin();
    MarkEditing(true);
    view.StartTextLabel(x, y);
    return true;
}

bool CDravRelativeLabel::EndEdit()
{
    if (!m_editing)
        return false;
    MarkEditing(false);
    const Point32 o = OwnerLocation();
    m_x = m_text.m_origin.x - o.x;
    m_y = m_text.m_origin.y - o.y;
    m_text.m_origin = m_savedOrigin;
    m_rect = CalcBoundingRect();
    if (m_owner && m_owner->m_partId >= 0)
        if (CDravDrawing* d = GetDrawing())
            d->Browser().SetPartComments(m_owner->m_partId, m_text.GetText());
    return !m_text.m_text.empty();
}

bool CDravRelativeLabel::SetNode(std::int32_t node, std::int32_t slot)
{
    CDravDrawing* d = GetDrawing();
    if (!d)
        d = m_owner ? m_owner->GetDrawing() : nullptr;
    m_changed = 1;
    m_slot = slot;
    if (!d)
        return false;
    if (node == m_node && node >= 0) {
        m_text.UpdateExtent(d->GetNodeName(node));
        m_rect = CalcBoundingRect();
        return true;
    }
    if (m_kind != kLabelContinuation && (node < 0 || !d->NodeIsNamed(node))) {
        d->UpdateOtherPages(GetPage());
        return false;
    }
    if (node < 0)
        return false;
    const std::string previous = m_text.GetText();
    m_node = node;
    m_text.UpdateExtent(d->GetNodeName(node));
    if (!PlaceNextToOwner(false)) {
        m_text.UpdateExtent(previous);
        return false;
    }
    m_rect = CalcBoundingRect();
    d->UpdateOtherPages(GetPage());
    return true;
}

bool CDravRelativeLabel::PlaceNextToOwner(bool stacked)
{
    if (m_userPlaced || m_kind == kLabelOperatingPoint || m_kind == kLabelDsp || !m_owner)
        return true;
    const Size32 blank = Extent(*m_text.GetFont(), " ");
    Size32 ext{std::abs(m_text.m_width), std::abs(m_text.m_height)};
    if (m_kind == kLabelPathNode) {
        auto* path = platform::objectCast<CDravCktPath>(m_owner);
        if (!path || path->IsDiagonal())
            return false;
        std::int32_t w = ext.cx;
        if (path->IsVertical() && m_text.m_orientation != 3)
            w = ext.cy;
        if (path->IsVertical()) {
            m_x = 0;
            m_y = (path->m_dy < 0 ? path->m_dy : 0) + (std::abs(path->m_dy) + w) / 2;
            SetDirectionFromCode(3, false);
        } else {
            m_x = (path->m_dx < 0 ? path->m_dx : 0) + (std::abs(path->m_dx) - w) / 2;
            m_y = 0;
            SetDirectionFromCode(0, false);
        }
        m_rect = CalcBoundingRect();
        return true;
    }
    if (m_kind == kLabelComment || m_kind == kLabelPart) {
        const bool tall = m_owner->RecalcRectIsTall();
        Rect32 R = m_owner->m_rect;
        const Point32 o = OwnerLocation();
        R = {R.left - o.x, R.top - o.y, R.right - o.x, R.bottom - o.y};
        const std::int32_t w = ext.cx, h = ext.cy;
        if (m_kind == kLabelPart) {
            if (tall) {
                m_x = R.right + blank.cx;
                m_y = stacked ? (R.top + 3 * blank.cy + R.bottom) / 2 : (R.bottom + R.top + h) / 2;
            } else {
                m_x = (R.left + R.right - w) / 2;
                m_y = R.top + h;
            }
        } else {
            if (tall) {
                m_x = R.right + blank.cx;
                m_y = stacked ? (R.top + 3 * blank.cy + R.bottom) / 2 - 2 * blank.cy : (R.bottom + R.top + h) / 2;
            } else {
                m_x = (R.left + R.right - w) / 2;
                m_y = R.bottom;
            }
        }
        m_rect = CalcBoundingRect();
        return true;
    }
    if (m_kind == kLabelContinuation) {
        Rect32 R = m_owner->CalcBoundingRect();
        const Point32 o = OwnerLocation();
        R = {R.left - o.x, R.top - o.y, R.right - o.x, R.bottom - o.y};
        const std::int32_t w = ext.cx;
        switch (m_owner->m_orientation) {
        case 0:
        case 6:
            m_x = R.right;
            m_y = R.top + blank.cy / 2;
            break;
        case 1:
            m_x = R.right;
            m_y = R.top - blank.cy / 3;
            break;
        case 2:
            m_x = R.left - w;
            m_y = R.bottom;
            break;
        case 3:
        case 5:
            m_x = R.left - w;
            m_y = R.top + blank.cy / 2;
            break;
        case 7:
            m_x = R.right;
            m_y = R.bottom;
            break;
        case 8:
            m_x = R.left - w;
            m_y = R.top - blank.cy / 3;
            break;
        default:
            m_x = 0;
            m_y = 0;
            break;
        }
        m_rect = CalcBoundingRect();
    }
    return true;
}

void CDravRelativeLabel::SetDirectionFromCode(int code, bool withUndo)
{
    const int j = symbols::IsVerticalCode(code) ? 3 : 0;
    if (withUndo)
        if (CDravPage* page = GetPage())
            page->RecordAttributeUndo(this, Duplicate(), 1);
    m_text.SetOrientation(j, true);
}

} // namespace schematic
