/*
 * Provides the state and default behaviour that drawing items build on: place, orientation,
 * symbol, layer, own characteristics, storage, dragging and wire routing. An item reaches its
 * page, drawing and application through m_layer, and each step of that chain may be null. While a
 * file is loading the chain can be incomplete, so ActiveDrawingScope supplies the drawing and
 * collects objects that cannot be adopted yet. Symbol use counts are raised on loading and
 * restoring and lowered on removal, and most of the virtual methods at the end answer "none" until
 * a derived item overrides them.
 */
#include "schematic/model/drawing_item.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"
#include "symbols/drav_shape.h"
#include "symbols/gdi_utils.h"
#include "symbols/versioned_archive.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravDrwgItem, platform::Object, 1 | platform::kVersionableSchema)

// ---- helpers ----

bool PtInRectTolerance(const Rect32& r, std::int32_t x, std::int32_t y, std::int32_t tol)
{
    // The sums are made in 64 bits so that a large coordinate plus the tolerance cannot wrap. A
    // negative tolerance shrinks the area: with -2 an edge pair of 0 and 100 accepts 2 to 98.
    const Rect32 n = NormalRect(r);
    return std::int64_t(x) >= std::int64_t(n.left) - tol && std::int64_t(x) <= std::int64_t(n.right) + tol &&
           std::int64_t(y) >= std::int64_t(n.bottom) - tol && std::int64_t(y) <= std::int64_t(n.top) + tol;
}

// Sorts the edges so that left <= right and bottom <= top; y grows upwards in item rectangles.
Rect32 NormalRect(Rect32 r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.bottom > r.top)
        std::swap(r.bottom, r.top);
    return r;
}

// Only the upper limit is checked. Negative numbers pass, and the caller decides what they mean.
std::int32_t CheckStoredNode(std::int32_t n)
{
    if (n >= NodeTable::kMostNodes)
        throw platform::ArchiveError(platform::ArchiveCause::Generic, "node number out of range");
    return n;
}

// A rectangle without width or without height counts as empty, and so does a default one with four
// zeros.
bool IsEmptyRect(const Rect32& r)
{
    return r.left == r.right || r.top == r.bottom;
}

void ShowOutOfMemory(const char* message)
{
    platform::messages().show(message, "", platform::mb::Ok);
}

namespace {
// The innermost load in progress. Scopes form a chain through previous_, so they must end in the
// reverse order of their start.
ActiveDrawingScope* g_activeLoad = nullptr;
} // namespace

// Returns true only on the first visit since the last restart, which lets searches through
// connected items stop at a loop.
bool VisitedItems::Enter(const CDravDrwgItem* item, bool restart)
{
    if (restart)
        m_items.clear();
    return m_items.insert(item).second;
}

ActiveDrawingScope::ActiveDrawingScope(CDravDrawing* drawing) : drawing_(drawing), previous_(g_activeLoad)
{
    g_activeLoad = this;
}
ActiveDrawingScope::~ActiveDrawingScope()
{
    g_activeLoad = previous_;
}
CDravDrawing* ActiveDrawingScope::Current()
{
    return g_activeLoad ? g_activeLoad->drawing_ : nullptr;
}

// The object goes to the list of the innermost load, whose owner completes it when the stream has
// been read.
void ActiveDrawingScope::AdoptOrDefer(platform::Archive& ar, platform::Object* obj, DeferredAdoption::Take take)
{
    if (g_activeLoad) {
        g_activeLoad->deferred_.AdoptOrDefer(ar, obj, std::move(take));
        return;
    }
    // Outside a load the object is either adopted immediately or dropped with this local list at
    // the end of the call.
    DeferredAdoption nothingCompletes;
    nothingCompletes.AdoptOrDefer(ar, obj, std::move(take));
}

bool ActiveDrawingScope::AdoptionsPending() noexcept
{
    return g_activeLoad && g_activeLoad->deferred_.Pending();
}

// ---- construction ----

CDravDrwgItem::CDravDrwgItem() = default;

// The characteristics are copied as a separate object, so editing the copy leaves the source
// alone. Symbol and layer are shared pointers to the same objects, no symbol use is added, and the
// copy starts as unchanged.
CDravDrwgItem::CDravDrwgItem(const CDravDrwgItem& other)
    : platform::Object(other), m_symbol(other.m_symbol), m_x(other.m_x), m_y(other.m_y),
      m_orientation(other.m_orientation), m_selected(other.m_selected), m_highlighted(other.m_highlighted),
      m_rect(other.m_rect), m_layer(other.m_layer),
      m_chars(other.m_chars ? std::make_unique<ItemChars>(*other.m_chars) : nullptr), m_changed(0),
      m_partId(other.m_partId)
{
}

CDravDrwgItem::~CDravDrwgItem() = default;

// Sets links only: it neither enters the item in the layer's list nor raises the symbol's use
// count.
void CDravDrwgItem::ConstructOnLayer(CDravLayer* layer, CDravSymbol* symbol, std::int32_t partId)
{
    m_layer = layer;
    m_symbol = symbol;
    m_partId = partId;
}

CDravPage* CDravDrwgItem::GetPage() const
{
    return m_layer ? m_layer->m_page : nullptr;
}

CDravDrawing* CDravDrwgItem::GetDrawing() const
{
    CDravPage* page = GetPage();
    return page ? page->GetDrawing() : nullptr;
}

CDravApp* CDravDrwgItem::App() const
{
    CDravDrawing* d = GetDrawing();
    return d ? &d->App() : nullptr;
}

// Falls back to the default preferences for an item that is not on a page, so callers need no null
// test.
const EditorPreferences& CDravDrwgItem::Preferences() const
{
    const CDravApp* app = App();
    return app ? app->Preferences() : DefaultPreferences();
}

// The item's own drawing wins. During a load the layer or its page may not be linked yet, and the
// drawing being loaded is used in its place.
CDravDrawing* CDravDrwgItem::ResolvingDrawing() const
{
    if (CDravDrawing* d = GetDrawing())
        return d;
    return ActiveDrawingScope::Current();
}

std::int32_t CDravDrwgItem::FileVersion(const platform::Archive& ar)
{
    return symbols::archiveVersion(ar);
}
bool CDravDrwgItem::IsTransfer(const platform::Archive& ar)
{
    return symbols::isTransferArchive(ar);
}

// ---- characteristics ----

const ItemChars* CDravDrwgItem::GetCharacteristics() const
{
    // The item's own set hides the layer's. The result is null if there is neither an own set nor
    // a layer.
    if (m_chars)
        return m_chars.get();
    if (!m_layer)
        return nullptr;
    return m_layer->GetCharacteristics();
}

const ItemChars* CDravDrwgItem::GetDrawingCharacteristics() const
{
    if (!m_layer)
        return nullptr;
    CDravDrawing* d = GetDrawing();
    return d ? &d->Characteristics() : nullptr;
}

// Copies the values, so the caller keeps its object. Null removes the own set and the item follows
// its layer again.
void CDravDrwgItem::SetCharacteristics(const ItemChars* chars)
{
    if (chars) {
        if (m_chars)
            *m_chars = *chars;
        else
            m_chars = std::make_unique<ItemChars>(*chars);
    } else {
        m_chars.reset();
    }
}

void CDravDrwgItem::SetOwnWireColor(platform::ColorRef colour)
{
    if (!m_chars) {
        // A new own set starts from the values in effect, otherwise changing the colour would also
        // reset everything else the item inherits.
        const ItemChars* eff = GetCharacteristics();
        m_chars = std::make_unique<ItemChars>(eff ? *eff : ItemChars::Defaults());
    }
    (*m_chars)[ItemChars::wireColor] = colour;
}

// Refreshes m_rect as a side effect. A square counts as tall, and the differences are taken in 64
// bits to avoid overflow.
bool CDravDrwgItem::RecalcRectIsTall()
{
    m_rect = CalcBoundingRect();
    return std::abs(std::int64_t(m_rect.top) - m_rect.bottom) >= std::abs(std::int64_t(m_rect.right) - m_rect.left);
}

// ---- geometry helpers ----

Point32 CDravDrwgItem::Orient(Point32 p) const
{
    return symbols::OrientPoint(m_orientation, p.x, p.y);
}

Point32 CDravDrwgItem::Unorient(Point32 p) const
{
    // The inverse of each code: the turns 1 and 3 invert each other, the
    // mirrors are their own inverse.
    int inverse = m_orientation;
    if (m_orientation == 1)
        inverse = 3;
    else if (m_orientation == 3)
        inverse = 1;
    return symbols::OrientPoint(inverse, p.x, p.y);
}

Rect32 CDravDrwgItem::SymbolRect() const
{
    // Without a symbol the result is a rectangle without extent at the item's position.
    if (!m_symbol)
        return {m_x, m_y, m_x, m_y};
    const Rect32& b = m_symbol->m_bounds;
    Point32 a = Orient({b.left, b.top});
    Point32 c = Orient({b.right, b.bottom});
    // Turning or mirroring can exchange the corners, so left, right, top and bottom are sorted out
    // again before the position is added.
    Rect32 r{std::min(a.x, c.x), std::max(a.y, c.y), std::max(a.x, c.x), std::min(a.y, c.y)};
    r.left += m_x;
    r.right += m_x;
    r.top += m_y;
    r.bottom += m_y;
    return r;
}

void CDravDrwgItem::InvalidateRect(CDravView* view, const Rect32&)
{
    if (view)
        view->InvalidateItemInAllPanes(*this);
}

void CDravDrwgItem::FillHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, const Rect32& r)
{
    if (!m_selected && !m_highlighted)
        return;
    const EditorPreferences& prefs = Preferences();
    // The highlight colour wins when an item is both highlighted and selected.
    const platform::ColorRef c = m_highlighted ? prefs.highlightColor : prefs.selectionColor;
    // Each edge is scaled, cut to a whole number and then shifted: an edge at 101 with scale 0.5
    // and shift 10 gives 50 + 10 = 60.
    Rect32 s{dx + symbols::TruncToInt(r.left * scale), dy + symbols::TruncToInt(r.top * scale),
             dx + symbols::TruncToInt(r.right * scale), dy + symbols::TruncToInt(r.bottom * scale)};
    const platform::Brush brush = platform::Brush::solid(c);
    symbols::SafeFillRect(dc, s, &brush);
}

// m_partId stays with each object. OnContentsSwapped depends on this when it gives the browser the
// new symbol for the same part.
void CDravDrwgItem::SwapItemFields(CDravDrwgItem& o)
{
    std::swap(m_symbol, o.m_symbol);
    std::swap(m_x, o.m_x);
    std::swap(m_y, o.m_y);
    std::swap(m_orientation, o.m_orientation);
    std::swap(m_selected, o.m_selected);
    std::swap(m_rect, o.m_rect);
    std::swap(m_layer, o.m_layer);
    std::swap(m_chars, o.m_chars);
}

void CDravDrwgItem::DragSymbolItem(std::unique_ptr<CDravSymbol>& dragSymbol, DeviceContext* dc, double scale,
                                   std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    if (!m_symbol)
        return;
    // The first step of a drag copies the symbol into the caller's pointer, and later steps draw
    // the outline from that copy.
    if (first)
        dragSymbol = m_symbol->Duplicate();
    // A null view means the drag is still going on and only the outline is drawn. A view means the
    // item is dropped and really moves.
    if (!view) {
        if (dc && dragSymbol)
            dragSymbol->DragOutline(*dc, scale, symbols::TruncToInt(m_x * scale), symbols::TruncToInt(m_y * scale),
                                    m_orientation, dx, dy, first);
        return;
    }
    dragSymbol.reset();
    // The old place is invalidated before the move and the new one after it, so no stale image
    // stays behind.
    view->InvalidateItemInAllPanes(*this);
    const Point32 off = view->GetDragOffset();
    // Scale 0 is replaced by 1 to avoid dividing by zero. With dx 10, an offset of 30 and scale
    // 0.5 the item moves by 10 + 60 = 70.
    const double s = scale == 0 ? 1 : scale;
    m_x += dx + static_cast<std::int32_t>(off.x / s);
    m_y += dy + static_cast<std::int32_t>(off.y / s);
    m_rect = CalcBoundingRect();
    // The labels keep their stored positions; only their cached rectangles are worked out again
    // now that the item has moved.
    for (CDravRelativeLabel* l : {GetPartLabel(), GetCommentLabel()})
        if (l)
            l->m_rect = l->CalcBoundingRect();
    view->InvalidateItemInAllPanes(*this);
}

void CDravDrwgItem::EditOwnCharacteristics(CDravView& view, const char* dialog)
{
    const ItemChars* lp = m_layer ? m_layer->GetCharacteristics() : nullptr;
    const ItemChars inherited = lp ? *lp : ItemChars::Defaults();
    // The dialog starts from the item's own set, or from the layer's values if it has none, and
    // works on a copy so that cancelling changes nothing.
    ItemChars edited = m_chars ? *m_chars : inherited;
    CDravApp* app = App();
    if (!app || app->Dialogs().Characteristics(dialog, inherited, edited) != 1)
        return;
    // A result equal to the inherited values is not kept as an own set, so the item follows later
    // changes of its layer.
    const bool keepOwn = !(edited == inherited);
    if (keepOwn == (m_chars != nullptr) && (!keepOwn || *m_chars == edited))
        return; // nothing changes
    // The change is one undo step of its own.
    if (CDravPage* page = GetPage()) {
        page->StartGroup();
        // The duplicate holds the state before the edit, so it must be taken before
        // SetCharacteristics runs.
        page->RecordAttributeUndo(this, Duplicate(), 1);
    }
    SetCharacteristics(keepOwn ? &edited : nullptr);
    view.InvalidateItemInAllPanes(*this);
}

void CDravDrwgItem::RelocateLabelsAfterRotate()
{
    CDravPage* page = GetPage();
    for (CDravRelativeLabel* l : {GetPartLabel(), GetCommentLabel()})
        if (l) {
            // The flag is cleared even without a page; only the search for a new place needs one.
            l->m_userPlaced = 0;
            if (page)
                page->RelocateLabelWithUndo(l, 1);
        }
}

void CDravDrwgItem::MoveLabelsAfterMirror()
{
    CDravPage* page = GetPage();
    for (CDravRelativeLabel* l : {GetPartLabel(), GetCommentLabel()})
        if (l && page) {
            const Rect32 r = l->CalcBoundingRect();
            // Reflects the whole box about x = 0: a label at 40 with width 60 covers 40 to 100 and
            // moves to -100, so it then covers -100 to -40.
            page->MoveItemWithUndo(l, -(l->m_x + std::abs(r.right - r.left)), l->m_y);
        }
}

void CDravDrwgItem::InvalidateWithLabels(CDravView* view)
{
    if (!view)
        return;
    view->InvalidateItemInAllPanes(*this);
    for (CDravRelativeLabel* l : {GetPartLabel(), GetCommentLabel()})
        if (l)
            view->InvalidateItemInAllPanes(*l);
}

// The part is entered in the netlist before the browser is asked to show its sheet. Returns -1
// without a drawing, otherwise the browser's result; only the results 1, 1053 and 1054 lead to new
// labels.
int CDravDrwgItem::RunPropertySheet(CDravView& view, bool refresh)
{
    CDravDrawing* d = GetDrawing();
    if (!d)
        return -1;
    AddToNetlist(-1);
    const int result = d->Browser().DoLabel(m_partId, "");
    if (refresh && (result == 1 || result == 1053 || result == 1054)) {
        int position = 0;
        RefreshLabels(&view, position);
    }
    return result;
}

void CDravDrwgItem::StepProperties(CDravView& view, bool selectLabels)
{
    if (selectLabels)
        for (CDravRelativeLabel* l : {GetPartLabel(), GetCommentLabel()})
            if (l)
                l->SetSelect(true);
    if (CDravPage* page = GetPage())
        page->FindNext(this, view, 0, 0);
}

CDravDrwgItem* CDravDrwgItem::ReadItemRef(platform::Archive& ar)
{
    return ar.readObjectAs<CDravDrwgItem>();
}

// ---- storage ----

namespace {
constexpr std::int64_t kMostRectCoordinate = 2 * std::int64_t{symbols::kMaxCoordinate};
} // namespace

// Layer, symbol and part id are left out of a transfer, and derived items store what they need of
// them in their own way. The reading half must keep the order of the writing half.
void CDravDrwgItem::serialize(platform::Archive& ar)
{
    const std::int32_t version = FileVersion(ar);
    const bool transfer = IsTransfer(ar);
    if (ar.isStoring()) {
        if (!transfer)
            ar << static_cast<const platform::Object*>(m_layer);
        ar << m_x << m_y << m_orientation << m_rect;
        if (!transfer) {
            ar << static_cast<const platform::Object*>(m_symbol);
            ar << m_partId;
        }
        // File versions below 7 have no place for own characteristics, so the flag is written as 0
        // and the item falls back to its layer's values there.
        const bool withChars = m_chars && version >= 7;
        ar << static_cast<std::int32_t>(withChars ? 1 : 0);
        if (withChars)
            m_chars->Write(ar, version);
        return;
    }
    const std::uint32_t schema = ar.objectSchema();
    if (!transfer)
        m_layer = ar.readObjectAs<CDravLayer>();
    ar >> m_x >> m_y >> m_orientation >> m_rect;
    // Positions are shape coordinates, and a bounding rectangle spans a
    // position and an extent: items add and subtract them (a label's text
    // offset, a pin's place), which stays within 32 bits only inside these
    // ranges.
    symbols::CheckStoredCoordinates({m_x, m_y});
    // The widening to 64 bits matters, because the absolute value of the lowest 32-bit number does
    // not fit in 32 bits.
    for (const std::int32_t edge : {m_rect.left, m_rect.top, m_rect.right, m_rect.bottom})
        if (std::abs(static_cast<std::int64_t>(edge)) > kMostRectCoordinate)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "item rectangle out of range");
    if (!transfer) {
        auto* sym = ar.readObjectAs<CDravSymbol>();
        m_symbol = nullptr;
        if (sym) {
            CDravDrawing* d = ResolvingDrawing();
            if (!d)
                throw platform::ArchiveError(platform::ArchiveCause::Generic, "symbol without a drawing");
            // The drawing decides which symbol object the item ends up with, so the returned
            // pointer is used and not the one just read. The use added next is the one OnRemove
            // takes away.
            m_symbol = d->AdoptLoadedSymbol(ar, sym);
            d->AddSymbolUse(m_symbol, 1);
        }
        ar >> m_partId;
    }
    std::int32_t present = 0;
    ar >> present;
    if (present) {
        auto chars = std::make_unique<ItemChars>();
        // Either the object's schema or the file version can show that the full set of words is
        // present; only when neither does is the shorter old set read.
        const bool full = (schema != platform::Archive::kNoObjectSchema && schema >= 1) || version >= 1;
        chars->Read(ar, full ? ItemChars::kWords : ItemChars::kOldWords, version);
        m_chars = std::move(chars);
    } else {
        m_chars.reset();
    }
}

// ---- slots: the base behaviour ----

void CDravDrwgItem::SetSymbol(CDravSymbol* symbol)
{
    // Only the pointer changes; the use counts of the old and new symbol are left to the caller.
    m_symbol = symbol;
}
Point32 CDravDrwgItem::GetLocation() const
{
    return {m_x, m_y};
}
void CDravDrwgItem::SetPartLabel(CDravRelativeLabel*) {}
void CDravDrwgItem::SetCommentLabel(CDravRelativeLabel*) {}
void CDravDrwgItem::SetNodeLabel(int, CDravRelativeLabel*) {}
CDravRelativeLabel* CDravDrwgItem::GetPartLabel() const
{
    return nullptr;
}
CDravRelativeLabel* CDravDrwgItem::GetCommentLabel() const
{
    return nullptr;
}
CDravRelativeLabel* CDravDrwgItem::GetNodeLabel(int) const
{
    return nullptr;
}
bool CDravDrwgItem::HitTest(std::int32_t x, std::int32_t y) const
{
    // A margin of 100 units makes thin items easier to hit: edges at 0 and 500 accept x from -100
    // to 600.
    return PtInRectTolerance(m_rect, x, y, 100);
}
Rect32 CDravDrwgItem::GetRect(bool) const
{
    return m_rect;
}
int CDravDrwgItem::HitTestHandle(std::int32_t, std::int32_t, double) const
{
    return 0;
}
Point32 CDravDrwgItem::GetHandlePoint(int) const
{
    return {};
}
symbols::CDravShape* CDravDrwgItem::GetShape()
{
    return nullptr;
}
int CDravDrwgItem::GetJustifyId() const
{
    return 0;
}
void CDravDrwgItem::SetJustifyId(int) {}
const platform::LogFont* CDravDrwgItem::GetFont() const
{
    return nullptr;
}
void CDravDrwgItem::SetFont(const platform::LogFont*) {}

void CDravDrwgItem::Rotate()
{
    // Code 4 is turned into 5 here directly; the other codes go through RotateOrientationCode. The
    // rectangle is worked out afterwards because it depends on the orientation.
    if (m_orientation == 4)
        m_orientation = 5;
    else
        m_orientation = symbols::RotateOrientationCode(m_orientation);
    m_rect = CalcBoundingRect();
}

void CDravDrwgItem::Mirror()
{
    m_orientation = symbols::MirrorOrientationCode(m_orientation);
    m_rect = CalcBoundingRect();
}

void CDravDrwgItem::OnDoubleClick(CDravView&, std::int32_t, std::int32_t) {}
int CDravDrwgItem::EditProperties(CDravView&, std::int32_t, std::int32_t)
{
    return -1;
}
void CDravDrwgItem::EditMechanicalProperties() {}
void CDravDrwgItem::RenameNode(CDravView&) {}
bool CDravDrwgItem::AddToNetlist(std::int32_t)
{
    return true;
}
int CDravDrwgItem::PinAtPoint(std::int32_t, std::int32_t) const
{
    return -1;
}
int CDravDrwgItem::PinInRect(const Rect32&, int) const
{
    return -1;
}
int CDravDrwgItem::BusEndAtPoint(std::int32_t, std::int32_t) const
{
    return -1;
}
int CDravDrwgItem::BusEndInRect(const Rect32&) const
{
    return -1;
}
int CDravDrwgItem::GetPinCount() const
{
    return 0;
}
int CDravDrwgItem::GetNodeCount() const
{
    return 0;
}
Point32 CDravDrwgItem::GetPinPoint(int, bool) const
{
    return {};
}
bool CDravDrwgItem::SetPinNodeWithUndo(CDravPage&, int, std::int32_t)
{
    return false;
}
bool CDravDrwgItem::SetPinNode(CDravPage*, int, std::int32_t, bool)
{
    return false;
}
std::int32_t CDravDrwgItem::GetPinNode(int, bool) const
{
    return -1;
}
bool CDravDrwgItem::UsesNode(std::int32_t) const
{
    return false;
}
bool CDravDrwgItem::ReachesGround(CDravPage&, int, bool)
{
    return false;
}
bool CDravDrwgItem::ReachesContinuation(CDravPage&, int, bool)
{
    return false;
}
std::int32_t CDravDrwgItem::FindContinuationNode(CDravPage&, int, bool)
{
    return -1;
}
CDravDrwgItem* CDravDrwgItem::FindNodeSource(CDravPage&, int, bool)
{
    return nullptr;
}
bool CDravDrwgItem::ReachesBreakout(CDravPage&, int, bool)
{
    return false;
}
bool CDravDrwgItem::ConnectsTo(CDravPage&, int, CDravDrwgItem*, int, bool)
{
    return false;
}
void CDravDrwgItem::UpdateNodeLabels() {}
void CDravDrwgItem::RefreshLabels(CDravView*, int&) {}
int CDravDrwgItem::InvertNodeNumbers()
{
    return 0;
}
int CDravDrwgItem::CountNodeUses(std::int32_t) const
{
    return 0;
}
CDravBus* CDravDrwgItem::FindBus(CDravPage&, int, bool)
{
    return nullptr;
}

bool CDravDrwgItem::ToggleSelect()
{
    // Any value other than 0 counts as selected, so the toggle always ends at exactly 0 or 1.
    m_selected = m_selected ? 0 : 1;
    return true;
}

bool CDravDrwgItem::SetSelect(bool select)
{
    m_selected = select ? 1 : 0;
    return true;
}

Rect32 CDravDrwgItem::CalcBoundingRect() const
{
    // The base item has no extent, so the result is just its position.
    return {m_x, m_y, m_x, m_y};
}
void CDravDrwgItem::Drag(DeviceContext*, double, std::int32_t, std::int32_t, bool, CDravView*) {}
void CDravDrwgItem::Draw(DeviceContext&, double, std::int32_t, std::int32_t, bool) {}
void CDravDrwgItem::DrawHighlight(DeviceContext&, double, std::int32_t, std::int32_t) {}

void CDravDrwgItem::OnRemove(CDravLayer*)
{
    // The application must not go on pointing at an item that is leaving the page.
    if (CDravApp* app = App(); app && app->CurrentItem() == this)
        app->CurrentItem() = nullptr;
    // The drawing is found through m_layer, so the layer link must still be in place when this is
    // called.
    if (CDravDrawing* d = GetDrawing(); d && m_symbol)
        d->AddSymbolUse(m_symbol, -1);
}

void CDravDrwgItem::OnRestore(CDravLayer*)
{
    if (CDravDrawing* d = GetDrawing(); d && m_symbol)
        d->AddSymbolUse(m_symbol, 1);
}

// Expects the swap to be done already: this item holds the new contents and other the old ones. If
// the symbol went from A to B, A loses a use and B gains one.
void CDravDrwgItem::OnContentsSwapped(CDravLayer*, CDravDrwgItem& other)
{
    CDravDrawing* d = GetDrawing();
    if (!d)
        return;
    if (other.m_symbol != m_symbol) {
        if (other.m_symbol)
            d->AddSymbolUse(other.m_symbol, -1);
        if (m_symbol)
            d->AddSymbolUse(m_symbol, 1);
    }
    // The part id did not move with the contents, so the browser must be told which symbol the
    // part uses now.
    if (m_partId >= 0 && m_symbol)
        d->Browser().SetPartSymbol(m_partId, d->GetSymbolName(m_symbol));
}

void CDravDrwgItem::Invalidate(CDravView* view, DeviceContext*)
{
    InvalidateRect(view, m_rect);
}
Point32 CDravDrwgItem::GetAnchorOffset() const
{
    return {};
}

Point32 CDravDrwgItem::GetAnchorPoint() const
{
    Point32 o = GetAnchorOffset();
    Point32 l = GetLocation();
    return {l.x + o.x, l.y + o.y};
}

// The base item cannot be duplicated and returns null; DuplicateItem serves the derived items.
std::unique_ptr<CDravDrwgItem> CDravDrwgItem::Duplicate() const
{
    return nullptr;
}
void CDravDrwgItem::SwapContents(CDravDrwgItem& other)
{
    SwapItemFields(other);
}
void CDravDrwgItem::Reshape(DeviceContext*, double, std::int32_t, std::int32_t, std::int32_t, std::int32_t, int, bool,
                            CDravView*)
{
}
void CDravDrwgItem::EditCharacteristics(CDravView&) {}
bool CDravDrwgItem::NetlistWithoutPartId() const
{
    return false;
}
int CDravDrwgItem::HitTestResizeHandle(std::int32_t, std::int32_t) const
{
    return -1;
}

// Joins squares around the pins that lie near the line from s to e and belong to another node. A
// pin at (100, 50) with tolerance 9 adds 91 to 109 by 41 to 59. Pins on the wire's own node do not
// obstruct it, and with no pin found the result is an empty rectangle.
Rect32 CDravDrwgItem::GetObstructingPinsRect(Point32 s, Point32 e, std::int32_t node, std::int32_t tol) const
{
    Rect32 span = NormalRect({s.x, s.y, e.x, e.y});
    Rect32 result{};
    bool any = false;
    for (int p = 0; p < GetPinCount(); ++p) {
        if (GetPinNode(p, false) == node)
            continue;
        Point32 pt = GetPinPoint(p, false);
        if (!PtInRectTolerance(span, pt.x, pt.y, tol))
            continue;
        Rect32 sq{pt.x - tol, pt.y + tol, pt.x + tol, pt.y - tol};
        if (!any)
            result = sq;
        else
            symbols::UnionRectEx(result, result, sq);
        any = true;
    }
    return result;
}

// Shortens a straight wire so that it stops at the item's surroundings. Returns E unchanged when
// nothing is in the way; otherwise the result is the new end, and block receives the rectangle
// that stopped the wire.
Point32 CDravDrwgItem::RouteWireEnd(Point32 S, Point32 E, Point32 P, std::int32_t node, std::int32_t t, Rect32* block)
{
    // Up to 4 units of sideways drift still count as straight. A line longer than that in both
    // directions is oblique and left alone, and a very short one is handled as vertical.
    const std::int64_t adx = std::llabs(std::int64_t(S.x) - E.x), ady = std::llabs(std::int64_t(S.y) - E.y);
    const bool horizontal = adx > 4 && ady <= 4;
    const bool vertical = adx <= 4;
    if (!horizontal && !vertical)
        return E;
    const Rect32 R = NormalRect(CalcBoundingRect());
    // W is the item's rectangle with a clearance of t, aligned to the grid. It is normalised again
    // because snapping may move each edge.
    Rect32 W{R.left - t, R.top + t, R.right + t, R.bottom - t};
    Preferences().SnapRectToGrid(W);
    W = NormalRect(W);
    // The tolerance of -2 means a point on the edge or just inside it does not count as inside, so
    // a wire that already stops there is not stopped again.
    auto inside = [](const Rect32& r, Point32 p) { return PtInRectTolerance(r, p.x, p.y, -2); };
    const Rect32 Q = GetObstructingPinsRect(S, E, node, t - 1);
    const bool qEmpty = IsEmptyRect(Q);
    // True when the end has hardly moved from P; the wire may then reach as far as the item's
    // middle before it is stopped.
    const bool near = std::llabs(std::int64_t(E.x) - P.x) <= 4 && std::llabs(std::int64_t(E.y) - P.y) <= 4;
    Point32 A = E;
    Rect32 B = W;
    if (horizontal) {
        const bool right = S.x < E.x;
        const std::int32_t m = static_cast<std::int32_t>((std::int64_t(R.left) + R.right) / 2);
        if (inside(W, S)) {
            // H is the half the wire would have to cross. A start in the other half heads outwards
            // and may leave, unless a foreign pin lies along the way.
            Rect32 H = right ? Rect32{W.left, R.top, m, R.bottom} : Rect32{m, R.top, W.right, R.bottom};
            if (inside(H, S) || !qEmpty) {
                // The wire cannot advance at all, so its new end has the x of its start and the
                // blocking rectangle begins there.
                A.x = S.x;
                if (right)
                    B.left = S.x;
                else
                    B.right = S.x;
            }
        } else if (inside(W, E)) {
            // T leaves out the clearance on the side the wire comes from, so an end that only
            // enters that margin is accepted.
            Rect32 T = right ? Rect32{near ? m : R.left, W.top, W.right, W.bottom}
                             : Rect32{W.left, W.top, near ? m : R.right, W.bottom};
            if (inside(T, E) || !qEmpty)
                A.x = right ? W.left : W.right;
        } else {
            Rect32 U = R;
            if (!qEmpty)
                symbols::UnionRectEx(U, R, Q);
            U = NormalRect(U);
            // Both ends lie outside, so only a wire passing over the whole body is stopped. With W
            // from 90 to 210, a wire from 0 to 300 through the middle ends at 90.
            const bool crosses = right ? (S.x < U.left && U.right < E.x) : (S.x > U.right && U.left > E.x);
            if (crosses && U.bottom + 2 < E.y && E.y < U.top - 2) {
                A.x = right ? W.left : W.right;
                B.top += 2;
                B.bottom -= 2;
            }
        }
    } else {
        // The same three cases as for horizontal wires, with x and y exchanged; up means towards
        // greater y.
        const bool up = S.y < E.y;
        const std::int32_t m = static_cast<std::int32_t>((std::int64_t(R.top) + R.bottom) / 2);
        if (inside(W, S)) {
            Rect32 H = up ? Rect32{R.left, m, R.right, W.bottom} : Rect32{R.left, W.top, R.right, m};
            if (inside(H, S) || !qEmpty) {
                A.y = S.y;
                if (up)
                    B.bottom = S.y;
                else
                    B.top = S.y;
            }
        } else if (inside(W, E)) {
            Rect32 T = up ? Rect32{W.left, W.top, W.right, near ? m : R.bottom}
                          : Rect32{W.left, near ? m : R.top, W.right, W.bottom};
            if (inside(T, E) || !qEmpty)
                A.y = up ? W.bottom : W.top;
        } else {
            Rect32 U = R;
            if (!qEmpty)
                symbols::UnionRectEx(U, R, Q);
            U = NormalRect(U);
            const bool crosses = up ? (S.y < U.bottom && U.top < E.y) : (S.y > U.top && U.bottom > E.y);
            if (crosses && U.left + 2 < E.x && E.x < U.right - 2) {
                A.y = up ? W.bottom : W.top;
                B.left -= 2;
                B.right += 2;
            }
        }
    }
    // The caller's rectangle is written only if the end really moved, so it keeps its old value
    // for a free wire.
    if (block && !(A == E))
        *block = B;
    return A;
}

std::string CDravDrwgItem::GetDescription() const
{
    return {};
}
bool CDravDrwgItem::StorableInVersion(std::int32_t) const
{
    return true;
}

} // namespace schematic
