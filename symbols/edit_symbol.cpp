/*
 * Edits a symbol made of shapes, pins and optional start and end markers. Loading copies a stored
 * symbol's items to a fixed place; making a symbol copies them back relative to an anchor.
 * Undoable edits push records that own a saved copy or a removed item, or point at a live one.
 * Records of one operation are numbered from 0; replaying pops them down to number 0, turns each
 * into its inverse and moves it to the opposite list. Since records point at live items, code
 * destroying an item must drop or redirect the records naming it.
 */
#include "symbols/edit_symbol.h"

#include "platform/message_service.h"
#include "symbols/shape_line.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace symbols {

namespace {

constexpr const char* kNoMemoryForUndo = "Not enough memory for undo.";

// A y-up rectangle that grows by points and rectangles. Points and lines
// have empty rectangles; they still count.
struct RectAccumulator {
    // Tells "nothing added yet" from a rectangle at (0, 0). Without it the zero start value would
    // pull every result towards the origin.
    bool any = false;
    Rect32 r{};
    void add(Point32 p)
    {
        if (!any) {
            r = {p.x, p.y, p.x, p.y};
            any = true;
            return;
        }
        r.left = std::min(r.left, p.x);
        r.right = std::max(r.right, p.x);
        r.top = std::max(r.top, p.y);
        r.bottom = std::min(r.bottom, p.y);
    }
    void add(const Rect32& rect)
    {
        // Both corners go through the point overload, so the result is ordered even if the
        // rectangle is not. Adding (10, 5) and (-2, 8) gives left -2, right 10, top 8, bottom 5.
        add(Point32{rect.left, rect.top});
        add(Point32{rect.right, rect.bottom});
    }
};

// Moves an item's origin by (dx, dy); pins and markers move their attachments.
void MoveItemBy(CDravShape& item, std::int32_t dx, std::int32_t dy)
{
    const std::int32_t x = AddClamped(item.m_origin.x, dx), y = AddClamped(item.m_origin.y, dy);
    if (auto* pin = platform::objectCast<CShapePin>(&item))
        CDravSymbol::MovePin(*pin, x, y);
    else if (auto* marker = platform::objectCast<CShapeStartEnd>(&item))
        marker->MoveTo(x, y);
    else
        item.m_origin = {x, y};
}

void InvalidateItem(CShapeView* view, const CDravShape* item)
{
    if (view && item)
        item->Invalidate(*view, nullptr);
}

// Inserts at the position: the item goes to the end, then the elements from
// the position to the old end follow it again. A position outside the array
// leaves the item at the end.
template <class T>
void InsertAt(platform::ObjectArray<T>& items, std::unique_ptr<T> item, int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) <= items.size())
        items.insert(items.begin() + index, std::move(item));
    else
        items.push_back(std::move(item));
}

// Passes ownership on as the wanted class. If the object is of another class, the parameter still
// owns it and destroys it on return, so a null result means that the item is gone and not handed
// back.
template <class T>
std::unique_ptr<T> CastOwned(std::unique_ptr<CDravShape> p)
{
    if (!platform::objectCast<T>(p.get()))
        return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(p.release()));
}

} // namespace

CEditSymbol::CEditSymbol()
{
    // DrawMarkers draws the handles of selected markers only while this is set.
    m_editMode = true;
}

CEditSymbol::~CEditSymbol()
{
    // The editor goes first, while the text it was opened on still exists: that text may be in the
    // shape array or, once deleted, be owned by one of the records cleared next.
    m_textEditor.reset();
    m_redo.clear();
    m_undo.clear();
}

// ---------------------------------------------------------------------------
// Loading and storing

void CEditSymbol::LoadFrom(const CDravSymbol& symbol)
{
    // The shift that puts the left edge at 29400 and the top edge at -26900. With left 100 and top
    // 50, a is -29300 and b is 26950, so every coordinate changes by (+29300, -26950) and a right
    // edge of 300 becomes 29600.
    const std::int32_t a = symbol.m_bounds.left - 29400;
    const std::int32_t b = symbol.m_bounds.top + 26900;
    m_bounds = {symbol.m_bounds.left - a, symbol.m_bounds.top - b, symbol.m_bounds.right - a,
                symbol.m_bounds.bottom - b};
    try {
        for (const auto& shape : symbol.m_shapes) {
            std::unique_ptr<CDravShape> copy = shape->Duplicate();
            if (!copy)
                continue;
            MoveItemBy(*copy, -a, -b);
            AddShape(std::move(copy), false, nullptr);
        }
        for (const auto& pin : symbol.m_pins) {
            std::unique_ptr<CEditPin> edit = pin->ToEditPin();
            if (!edit)
                continue;
            // The place is computed from the stored pin and set as an absolute position, so it
            // doesn't depend on what origin the converted pin starts with.
            edit->SetOrigin(AddClamped(pin->m_origin.x, -a), AddClamped(pin->m_origin.y, -b));
            AddShape(std::move(edit), true, nullptr);
        }
        // A stored symbol has its start at (0, 0), so the shifted start is the shift itself.
        // MakeSymbol relies on this: it subtracts the start marker's origin and so gets the stored
        // coordinates back.
        m_startPos = {-a, -b};
        m_startMarker = std::make_unique<CShapeStartEnd>(CShapeStartEnd::kStart, m_startPos.x, m_startPos.y);
        m_endPos = {AddClamped(symbol.m_endPoint.x, -a), AddClamped(symbol.m_endPoint.y, -b)};
        m_endMarker = std::make_unique<CShapeStartEnd>(CShapeStartEnd::kEnd, m_endPos.x, m_endPos.y);
    } catch (const std::bad_alloc&) {
        ShowShapeMessage("Not enough memory to add new symbol.");
    }
    // AddShape has recorded each loaded item. The records are dropped so that undo can't take the
    // loaded symbol apart piece by piece.
    m_undo.clear();
}

void CEditSymbol::RemoveDegenerateShapes()
{
    const std::size_t before = m_shapes.size();
    std::erase_if(m_shapes, [](const std::unique_ptr<CDravShape>& s) { return s->IsDegenerate(); });
    // Undo records may name the shapes just deleted: they cannot be replayed.
    if (m_shapes.size() != before) {
        m_undo.clear();
        m_redo.clear();
    }
}

std::unique_ptr<CDravSymbol> CEditSymbol::MakeSymbol()
{
    // Both calls change the edited symbol, not just the result. The first may delete shapes and
    // with them the undo and redo lists; the second sets m_anchor and m_bounds, which the next
    // lines read. The order matters too, as deleted shapes must not count in the bounds.
    RemoveDegenerateShapes();
    UpdateSelectionRect(true);
    auto out = std::make_unique<CDravSymbol>();
    const Point32 o = m_anchor;
    out->m_bounds = {m_bounds.left - o.x, m_bounds.top - o.y, m_bounds.right - o.x, m_bounds.bottom - o.y};
    for (const auto& shape : m_shapes) {
        std::unique_ptr<CDravShape> copy = shape->Duplicate();
        if (!copy)
            continue;
        // Only the copy is deselected; the user's selection in the edited symbol stays.
        copy->m_selected = false;
        MoveItemBy(*copy, -o.x, -o.y);
        out->m_shapes.push_back(std::move(copy));
    }
    for (const auto& pin : m_pins) {
        // Editing pins are converted back to plain ones. Other pins are duplicated, and a
        // duplicate of the wrong class comes out null and is skipped.
        std::unique_ptr<CShapePin> plain;
        if (auto* edit = platform::objectCast<CEditPin>(pin.get()))
            plain = edit->ToShapePin();
        else
            plain = CastOwned<CShapePin>(pin->Duplicate());
        if (!plain)
            continue;
        plain->m_selected = false;
        plain->m_origin = {AddClamped(pin->m_origin.x, -o.x), AddClamped(pin->m_origin.y, -o.y)};
        out->m_pins.push_back(std::move(plain));
    }
    // Limits the end position to x of at least 0 and y of at most 0, the quadrant in which
    // LoadFrom places a symbol. The result counts below only if there is no end marker.
    if (m_endPos.y > 0)
        m_endPos.y = 0;
    if (m_endPos.x < 0)
        m_endPos.x = 0;
    // The end point comes from the first source there is: the marker, a position other than (0,
    // 0), then the last pin. A marker at (29600, -26950) with the anchor at (29300, -26950) gives
    // (300, 0). With none of these the new symbol keeps its default.
    if (m_endMarker)
        out->m_endPoint = {m_endMarker->m_origin.x - o.x, m_endMarker->m_origin.y - o.y};
    else if (m_endPos != Point32{})
        out->m_endPoint = {m_endPos.x - o.x, m_endPos.y - o.y};
    else if (!m_pins.empty())
        out->m_endPoint = {m_pins.back()->m_origin.x - o.x, m_pins.back()->m_origin.y - o.y};
    out->m_flagWord += 1;
    out->m_loaded = true;
    return out;
}

std::unique_ptr<CDravSymbol> CEditSymbol::MakeStoredCopy()
{
    return MakeSymbol();
}

void CEditSymbol::TakeLoadedSymbol(const CDravSymbol& loaded)
{
    LoadFrom(loaded);
}

// Takes the markers with their full rectangles, whereas UpdateSelectionRect counts only their
// origins, so the two can differ for the same items. A symbol without items gives an all-zero
// rectangle.
Rect32 CEditSymbol::GetBoundingRect() const
{
    RectAccumulator acc;
    for (const auto& s : m_shapes)
        acc.add(s->GetBoundingRect());
    for (const auto& p : m_pins)
        acc.add(p->GetBoundingRect());
    if (m_startMarker)
        acc.add(m_startMarker->GetBoundingRect());
    if (m_endMarker)
        acc.add(m_endMarker->GetBoundingRect());
    return acc.r;
}

// Sets m_anchor and m_bounds for the whole symbol or for the selection. The anchor of the whole
// symbol is the start marker, else the first pin; that of a selection is its pin if that is the
// sole item. Otherwise it is the centre of the rectangle. Both members are overwritten on each
// call, so a caller must read them before the next one.
void CEditSymbol::UpdateSelectionRect(bool all)
{
    m_anchor = {-1, -1};
    RectAccumulator acc;
    int selectedCount = 0;
    CShapePin* onlyPin = nullptr;
    if (m_startMarker && (all || m_startMarker->m_selected)) {
        acc.add(m_startMarker->m_origin);
        if (all)
            m_anchor = m_startMarker->m_origin;
        ++selectedCount;
    }
    if (m_endMarker && (all || m_endMarker->m_selected)) {
        acc.add(m_endMarker->m_origin);
        ++selectedCount;
    }
    for (const auto& s : m_shapes)
        if (all || s->m_selected) {
            acc.add(s->GetBoundingRect());
            ++selectedCount;
        }
    for (const auto& p : m_pins)
        if (all || p->m_selected) {
            acc.add(p->GetBoundingRect());
            ++selectedCount;
            onlyPin = p.get();
        }
    if (all && !m_startMarker && !m_pins.empty())
        m_anchor = m_pins.front()->m_origin;
    // A count of 1 together with a pin seen means that the pin is the one selected item. onlyPin
    // alone would not do, since it is just the last pin met.
    if (!all && selectedCount == 1 && onlyPin)
        m_anchor = onlyPin->m_origin;
    Rect32 r = acc.r;
    // (-1, -1) stands for "no anchor chosen yet". The sums are made in 64 bits because two large
    // 32-bit edges could overflow; the division rounds towards zero, so edges -3 and 0 give -1.
    if (m_anchor == Point32{-1, -1})
        m_anchor = {static_cast<std::int32_t>((std::int64_t{r.left} + r.right) / 2),
                    static_cast<std::int32_t>((std::int64_t{r.top} + r.bottom) / 2)};
    if (all) {
        // A whole symbol is given at least 250 in each direction, so that a single line or point
        // doesn't yield a flat rectangle. The axes are treated separately and centred on the
        // anchor: a width of 200 with the anchor at x 1000 becomes 875 to 1125, while a height of
        // exactly 250 stays.
        if (std::int64_t{r.top} - r.bottom < 250) {
            r.top = m_anchor.y + 125;
            r.bottom = m_anchor.y - 125;
        }
        if (std::int64_t{r.right} - r.left < 250) {
            r.left = m_anchor.x - 125;
            r.right = m_anchor.x + 125;
        }
    }
    m_bounds = r;
}

void CEditSymbol::ArrangePinLabels()
{
    // Works with whatever m_bounds holds at the time. After UpdateSelectionRect(false) that is the
    // rectangle of the selection, so the call for the whole symbol has to come first.
    if (m_bounds == Rect32{})
        return;
    const Point32 d = CShapePin::DefaultLabelOffset();
    for (const auto& pin : m_pins) {
        const Point32 p = pin->m_origin;
        // Probes a point 50 up and to the left, then one 50 up and to the right, to find the side
        // on which the symbol lies. With bounds 0 to 400 across and 0 to 300 up, a pin at (400,
        // 100) probes (350, 150) and takes the first case. A pin at (0, 100) fails with (-50, 150)
        // and takes the second with (50, 150). One at (200, 300) misses both and takes the last.
        if (PtInRectEx(m_bounds, p.x - 50, p.y + 50))
            pin->SetLabelOffset(-d.x, d.y);
        else if (PtInRectEx(m_bounds, p.x + 50, p.y + 50))
            pin->SetLabelOffset(d.x, d.y);
        else
            pin->SetLabelOffset(-d.x, -d.y);
    }
}

void CEditSymbol::OffsetAll(std::int32_t dx, std::int32_t dy)
{
    for (const auto& s : m_shapes)
        MoveItemBy(*s, dx, dy);
    for (const auto& p : m_pins)
        MoveItemBy(*p, dx, dy);
    m_startPos = {AddClamped(m_startPos.x, dx), AddClamped(m_startPos.y, dy)};
    m_endPos = {AddClamped(m_endPos.x, dx), AddClamped(m_endPos.y, dy)};
    if (m_startMarker)
        m_startMarker->MoveTo(m_startPos.x, m_startPos.y);
    if (m_endMarker)
        m_endMarker->MoveTo(m_endPos.x, m_endPos.y);
}

// ---------------------------------------------------------------------------
// Selection and queries

bool CEditSymbol::AnyShapeSelected() const
{
    return std::any_of(m_shapes.begin(), m_shapes.end(), [](const auto& s) { return s->m_selected; });
}

bool CEditSymbol::AnyPinSelected() const
{
    return std::any_of(m_pins.begin(), m_pins.end(), [](const auto& p) { return p->m_selected; });
}

bool CEditSymbol::AnySelected() const
{
    return AnyShapeSelected() || AnyPinSelected() || (m_startMarker && m_startMarker->m_selected) ||
           (m_endMarker && m_endMarker->m_selected);
}

int CEditSymbol::CountSelectedPins() const
{
    return static_cast<int>(std::count_if(m_pins.begin(), m_pins.end(), [](const auto& p) { return p->m_selected; }));
}

bool CEditSymbol::IsSnapCandidate() const
{
    if (AnyPinSelected())
        return false;
    // TrackSelection snaps each shape by its own origin, so two or more shapes would shift against
    // one another. None selected also passes; there is then no shape to snap.
    return std::count_if(m_shapes.begin(), m_shapes.end(), [](const auto& s) { return s->m_selected; }) <= 1;
}

// A result other than null doesn't prove a selection: if no pin is selected, the last pin is
// returned. Null means that the symbol has no pins.
CShapePin* CEditSymbol::FirstSelectedPin() const
{
    for (const auto& p : m_pins)
        if (p->m_selected)
            return p.get();
    return m_pins.empty() ? nullptr : m_pins.back().get();
}

CShapePin* CEditSymbol::GetFirstPin() const
{
    return m_pins.empty() ? nullptr : m_pins.front().get();
}

bool CEditSymbol::ContainsShapeAfterFirst(const CDravShape* shape) const
{
    // Starts at 1, so the first shape gives false although it is in the array.
    for (std::size_t i = 1; i < m_shapes.size(); ++i)
        if (m_shapes[i].get() == shape)
            return true;
    return false;
}

void CEditSymbol::SelectAll(bool select, CShapeView* view)
{
    auto set = [&](CDravShape* item) {
        // Items already in the wanted state are skipped, which spares them a needless repaint.
        if (item && item->m_selected != select) {
            item->m_selected = select;
            InvalidateItem(view, item);
        }
    };
    set(m_startMarker.get());
    set(m_endMarker.get());
    for (const auto& s : m_shapes)
        set(s.get());
    for (const auto& p : m_pins)
        set(p.get());
}

// Markers win over pins and pins over shapes. The arrays are searched from the end because
// MoveToFront puts shapes there, so of two overlapping shapes the one in front is found.
CDravShape* CEditSymbol::HitTestItem(std::int32_t x, std::int32_t y, double scale) const
{
    if (m_endMarker && m_endMarker->HitTest(x, y, scale))
        return m_endMarker.get();
    if (m_startMarker && m_startMarker->HitTest(x, y, scale))
        return m_startMarker.get();
    for (auto it = m_pins.rbegin(); it != m_pins.rend(); ++it)
        if ((*it)->HitTest(x, y, scale))
            return it->get();
    for (auto it = m_shapes.rbegin(); it != m_shapes.rend(); ++it)
        if ((*it)->HitTest(x, y, scale))
            return it->get();
    return nullptr;
}

void CEditSymbol::ToggleSelectAt(std::int32_t x, std::int32_t y, CShapeView& view)
{
    if (CDravShape* item = HitTestItem(x, y, view.GetZoom())) {
        item->m_selected = !item->m_selected;
        InvalidateItem(&view, item);
    }
}

void CEditSymbol::SelectInRect(const Rect32& rect, CShapeView* view)
{
    // Markers inside the rectangle become selected, while pins and shapes toggle. Applying the
    // same rectangle twice therefore restores the pins and shapes but leaves the markers selected.
    for (CDravShape* marker :
         {static_cast<CDravShape*>(m_startMarker.get()), static_cast<CDravShape*>(m_endMarker.get())})
        if (marker && marker->IsInRect(rect)) {
            marker->m_selected = true;
            InvalidateItem(view, marker);
        }
    for (const auto& p : m_pins)
        if (p->IsInRect(rect)) {
            p->m_selected = !p->m_selected;
            InvalidateItem(view, p.get());
        }
    for (const auto& s : m_shapes)
        if (s->IsInRect(rect)) {
            s->m_selected = !s->m_selected;
            InvalidateItem(view, s.get());
        }
}

CDravShape* CEditSymbol::HitTestSelectedHandle(std::int32_t x, std::int32_t y, double scale, int& handle) const
{
    // Handle 0 means "none", so the caller gets a handle other than 0 exactly when an item is
    // returned. Shapes have to be selected to take part; pins are tested whether selected or not.
    handle = 0;
    for (auto it = m_shapes.rbegin(); it != m_shapes.rend(); ++it)
        if ((*it)->m_selected)
            if (int h = (*it)->HitTestHandle(x, y, scale)) {
                handle = h;
                return it->get();
            }
    for (auto it = m_pins.rbegin(); it != m_pins.rend(); ++it)
        if (int h = (*it)->HitTestHandle(x, y, scale)) {
            handle = h;
            return it->get();
        }
    return nullptr;
}

CShapePin* CEditSymbol::FindPinAt(std::int32_t x, std::int32_t y) const
{
    // Searches from the front and at scale 1.0, unlike HitTestItem. Where pins overlap, the two
    // can return different ones.
    for (const auto& p : m_pins)
        if (p->HitTest(x, y, 1.0))
            return p.get();
    return nullptr;
}

CDravShape* CEditSymbol::FindSelectedOfClass(const platform::RuntimeClass& cls) const
{
    // Compares the class objects by address, so only the exact class matches. An object of a
    // derived class is not found, whereas the cast in GetSelectedLine accepts one.
    for (auto it = m_shapes.rbegin(); it != m_shapes.rend(); ++it)
        if ((*it)->m_selected && &(*it)->runtimeClass() == &cls)
            return it->get();
    for (auto it = m_pins.rbegin(); it != m_pins.rend(); ++it)
        if ((*it)->m_selected && &(*it)->runtimeClass() == &cls)
            return it->get();
    return nullptr;
}

CShapeLine* CEditSymbol::GetSelectedLine() const
{
    for (const auto& s : m_shapes)
        if (s->m_selected)
            if (auto* line = platform::objectCast<CShapeLine>(s.get()))
                return line;
    return nullptr;
}

void CEditSymbol::DrawMarkers(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, bool selectedOnly)
{
    if (!m_startMarker && !m_endMarker)
        return;
    const bool printing = dc.isPrinting();
    platform::Pen previousPen;
    platform::Brush previousBrush;
    // On paper the pen gets the minimum print width. With colour printing it keeps the style and
    // colour of the current pen; without, it is solid black. The old pen and brush are kept to be
    // selected again at the end, so the caller's later drawing isn't affected.
    if (printing) {
        const SymbolSettings& settings = SettingsOf(dc);
        const std::int32_t width = settings.minPrintLine;
        platform::Pen pen = settings.colorPrinting
                                ? platform::Pen::create(dc.currentPen().style, width, dc.currentPen().color)
                                : platform::Pen::create(platform::PS_SOLID, width, platform::rgb(0, 0, 0));
        previousPen = dc.selectPen(pen);
        previousBrush = dc.selectBrush(platform::Brush::solid(platform::rgb(0, 0, 0)));
    }
    CShapeStartEnd* markers[2] = {m_startMarker.get(), m_endMarker.get()};
    // Handles are an editing aid for the screen, so they are left out on paper and in metafiles.
    // They are drawn before the markers, which thus lie on top.
    if (!printing && m_editMode && !dc.isMetafile())
        for (CShapeStartEnd* m : markers)
            if (m && m->m_selected)
                m->DrawHandles(dc, scale, x0, y0);
    for (CShapeStartEnd* m : markers)
        if (m && (!selectedOnly || m->m_selected))
            m->DrawMarker(dc, scale, x0, y0);
    if (printing) {
        dc.selectPen(previousPen);
        dc.selectBrush(previousBrush);
    }
}

// ---------------------------------------------------------------------------
// Arrays and records

void CEditSymbol::Push(std::int32_t kind, std::unique_ptr<CDravShape> saved, CDravShape* target, std::int32_t index,
                       std::int32_t group)
{
    // A record's saved member owns an object, either an earlier state or an item taken out; target
    // only points at an item owned elsewhere. The group is the record's number within its
    // operation, and 0 makes Replay stop after it. Push leaves the redo list alone, so a caller
    // starting a new edit clears it. Running out of memory here throws.
    auto r = std::make_unique<CUndoRecord>();
    r->kind = kind;
    r->saved = std::move(saved);
    r->target = target;
    r->index = index;
    r->group = group;
    m_undo.push_back(std::move(r));
}

int CEditSymbol::ShapeIndex(const CDravShape* shape) const
{
    for (std::size_t i = 0; i < m_shapes.size(); ++i)
        if (m_shapes[i].get() == shape)
            return static_cast<int>(i);
    return -1;
}

int CEditSymbol::PinIndex(const CDravShape* pin) const
{
    for (std::size_t i = 0; i < m_pins.size(); ++i)
        if (m_pins[i].get() == pin)
            return static_cast<int>(i);
    return -1;
}

std::unique_ptr<CDravShape> CEditSymbol::TakeShapeAt(std::size_t i)
{
    // Moving the pointer out leaves an empty slot, which has to be erased at once: loops such as
    // those in UpdateSelectionRect use the elements without a null check. Later items move down by
    // one, so indexes held by a caller are stale afterwards. The index must be in range.
    std::unique_ptr<CDravShape> item = std::move(m_shapes[i]);
    m_shapes.erase(m_shapes.begin() + static_cast<std::ptrdiff_t>(i));
    return item;
}

std::unique_ptr<CDravShape> CEditSymbol::TakePinAt(std::size_t i)
{
    std::unique_ptr<CDravShape> item(m_pins[i].release());
    m_pins.erase(m_pins.begin() + static_cast<std::ptrdiff_t>(i));
    return item;
}

void CEditSymbol::InsertShape(std::unique_ptr<CDravShape> item, int index)
{
    InsertAt(m_shapes, std::move(item), index);
}

void CEditSymbol::InsertPin(std::unique_ptr<CDravShape> item, int index)
{
    if (auto pin = CastOwned<CShapePin>(std::move(item)))
        InsertAt(m_pins, std::move(pin), index);
}

std::unique_ptr<CDravShape> CEditSymbol::TakeMarker(const CDravShape* marker)
{
    const auto* m = platform::objectCast<CShapeStartEnd>(marker);
    if (!m)
        return nullptr;
    // The marker's kind, not its address, decides which of the two members is emptied. Clearing
    // the position as well lets MakeSymbol fall back to the last pin once the end marker is gone.
    if (m->Kind() == CShapeStartEnd::kStart) {
        m_startPos = {};
        return std::move(m_startMarker);
    }
    m_endPos = {};
    return std::move(m_endMarker);
}

CDravShape* CEditSymbol::PutMarker(std::unique_ptr<CDravShape> marker)
{
    auto m = CastOwned<CShapeStartEnd>(std::move(marker));
    if (!m)
        return nullptr;
    CShapeStartEnd* raw = m.get();
    std::unique_ptr<CShapeStartEnd>& place = raw->Kind() == CShapeStartEnd::kStart ? m_startMarker : m_endMarker;
    // A marker displaced here may still be named by records, so it is retired and kept alive
    // rather than destroyed.
    if (place)
        m_retired.push_back(std::move(place));
    place = std::move(m);
    return raw;
}

bool CEditSymbol::AddShape(std::unique_ptr<CDravShape> item, bool toPins, int* group)
{
    if (!item)
        return false;
    try {
        // The address is taken before ownership moves on. It stays valid when the array grows,
        // because only the owning pointers are moved and not the objects.
        CDravShape* raw = item.get();
        if (toPins) {
            auto pin = CastOwned<CShapePin>(std::move(item));
            if (!pin)
                return false;
            m_pins.push_back(std::move(pin));
        } else {
            m_shapes.push_back(std::move(item));
        }
        // Without a counter each item gets group 0 and is an undo step of its own. With a shared
        // counter three items get 0, 1 and 2, and one undo removes them all. The index stays -1
        // until Perform takes the item out and notes where it was.
        Push(toPins ? kUndoPinAdded : kUndoShapeAdded, nullptr, raw, -1, group ? *group : 0);
        if (group)
            ++*group;
        ClearRedo();
        return true;
    } catch (const std::bad_alloc&) {
        ShowShapeMessage("Not enough memory to add new shape.");
        return false;
    }
}

void CEditSymbol::AddSymbolItems(const CDravSymbol& symbol, bool select)
{
    // One counter for shapes and pins makes the whole insertion a single undo step.
    int group = 0;
    for (const auto& s : symbol.m_shapes)
        if (auto copy = s->Duplicate()) {
            copy->m_selected = select;
            AddShape(std::move(copy), false, &group);
        }
    for (const auto& p : symbol.m_pins)
        if (auto copy = p->Duplicate()) {
            copy->m_selected = select;
            AddShape(std::move(copy), true, &group);
        }
}

// Unlike AddSymbolItems this records nothing and keeps both lists as they are, so the added items
// can't be undone. They keep the selection state that their duplicates come with.
void CEditSymbol::AppendSymbolItems(const CDravSymbol& symbol)
{
    for (const auto& s : symbol.m_shapes)
        if (auto copy = s->Duplicate())
            m_shapes.push_back(std::move(copy));
    for (const auto& p : symbol.m_pins)
        if (auto copy = CastOwned<CShapePin>(p->Duplicate()))
            m_pins.push_back(std::move(copy));
}

void CEditSymbol::ReplaceLastShape(std::unique_ptr<CDravShape> shape)
{
    if (!shape)
        return;
    if (m_shapes.empty()) {
        AddShape(std::move(shape), false, nullptr);
        return;
    }
    const CDravShape* old = m_shapes.back().get();
    // The old shape is destroyed by the assignment below, so records in both lists that point at
    // it are redirected first. Undoing its addition then takes out the new shape instead. The
    // replacement itself isn't a step of its own.
    for (auto* list : {&m_undo, &m_redo})
        for (const auto& r : *list)
            if (r->target == old)
                r->target = shape.get();
    m_shapes.back() = std::move(shape);
}

bool CEditSymbol::DeleteSelection()
{
    int group = 0;
    for (std::size_t i = 0; i < m_shapes.size();) {
        if (!m_shapes[i]->m_selected) {
            ++i;
            continue;
        }
        // The index is the position at the moment of removal, and i stays put because the next
        // item has moved into it. Deleting B and C from A B C D records 1 for both; undo runs
        // backwards, puts C at 1 and then B at 1, and the order is A B C D again.
        Push(kUndoShapeDeleted, TakeShapeAt(i), nullptr, static_cast<std::int32_t>(i), group++);
        m_startPos = {};
        m_endPos = {};
    }
    for (std::size_t i = 0; i < m_pins.size();) {
        if (!m_pins[i]->m_selected) {
            ++i;
            continue;
        }
        Push(kUndoPinDeleted, TakePinAt(i), nullptr, static_cast<std::int32_t>(i), group++);
        m_startPos = {};
        m_endPos = {};
    }
    // A deleted marker is kept by its record, so that older records that
    // name it stay valid.
    if (m_startMarker && m_startMarker->m_selected)
        Push(kUndoMarkerDeleted, TakeMarker(m_startMarker.get()), nullptr, -1, group++);
    if (m_endMarker && m_endMarker->m_selected)
        Push(kUndoMarkerDeleted, TakeMarker(m_endMarker.get()), nullptr, -1, group++);
    // Only a deletion that took something out clears the redo list; with nothing selected, redo
    // remains possible.
    if (group == 0)
        return false;
    ClearRedo();
    return true;
}

void CEditSymbol::SetPinOrder(CShapePin* pin, int index)
{
    const int old = PinIndex(pin);
    if (old < 0)
        return;
    // The index counts places after the pin has been taken out: moving P0 to 2 in P0 P1 P2 P3
    // gives P1 P2 P0 P3. An index outside the array puts the pin at the end. If it lands where it
    // was, nothing is recorded.
    InsertPin(TakePinAt(static_cast<std::size_t>(old)), index);
    if (PinIndex(pin) != old) {
        try {
            Push(kUndoPinOrder, nullptr, pin, old, 0);
            ClearRedo();
        } catch (const std::bad_alloc&) {
            ShowShapeMessage(kNoMemoryForUndo);
        }
    }
}

void CEditSymbol::MoveSelectionTo(int index)
{
    // The pointers are collected first because the loop rearranges the array it would otherwise
    // walk. Moving A and C of A B C to the end gives B C A and then B A C, with old positions 0
    // and 1 recorded. Replayed in reverse, these lead back to A B C.
    std::vector<CDravShape*> selected;
    for (const auto& s : m_shapes)
        if (s->m_selected)
            selected.push_back(s.get());
    int group = 0;
    for (CDravShape* s : selected) {
        const int old = ShapeIndex(s);
        InsertShape(TakeShapeAt(static_cast<std::size_t>(old)), index);
        Push(kUndoShapeOrder, nullptr, s, old, group++);
    }
    if (group)
        ClearRedo();
}

void CEditSymbol::MoveToFront()
{
    MoveSelectionTo(-1);
}

void CEditSymbol::MoveToBack()
{
    MoveSelectionTo(0);
}

// The copy has to be taken before the change, as it is the state that undo brings back. If no copy
// can be made the change still happens, but without a record and without using up a group number.
// Callers therefore clear the redo list only when the counter has moved.
template <class Change>
bool CEditSymbol::ChangeWithRecord(CDravShape& item, int& group, Change change, std::int32_t kind)
{
    std::unique_ptr<CDravShape> copy = item.Duplicate();
    change(item);
    if (!copy)
        return false;
    Push(kind, std::move(copy), &item, -1, group++);
    return true;
}

Point32 CEditSymbol::SelectionPivot(CShapeView* view)
{
    UpdateSelectionRect(false);
    Point32 p = m_anchor;
    auto* host = dynamic_cast<CSymbolEditHost*>(view);
    // FirstSelectedPin is null only in a symbol without pins, so snapping applies as soon as there
    // is one, selected or not. The grid works in zoomed coordinates: at zoom 2 an anchor x of 101
    // becomes 202, and if the grid gives 200 the pivot x is 100. A zoom of 0 or less counts as 1,
    // which keeps the division valid.
    if (host && host->SnapToGridSetting() && FirstSelectedPin()) {
        const double zoom = host->GetZoom() > 0 ? host->GetZoom() : 1.0;
        const Point32 scaled{static_cast<std::int32_t>(p.x * zoom), static_cast<std::int32_t>(p.y * zoom)};
        const Point32 q = host->SnapToGrid(scaled);
        p = {static_cast<std::int32_t>(q.x / zoom), static_cast<std::int32_t>(q.y / zoom)};
    }
    return p;
}

template <class Change>
void CEditSymbol::TransformSelection(CShapeView* view, Change change)
{
    // The pivot is fetched once, before the first change. Computed anew for each item it would
    // wander as the selection's rectangle changes, and the items would lose their places relative
    // to one another.
    const Point32 pivot = SelectionPivot(view);
    int group = 0;
    for (const auto& s : m_shapes)
        if (s->m_selected)
            ChangeWithRecord(*s, group, [&](CDravShape& item) { change(item, pivot); });
    for (const auto& p : m_pins)
        if (p->m_selected)
            ChangeWithRecord(*p, group, [&](CDravShape& item) { change(item, pivot); });
    // A pivot of (0, 0), which is also what an empty selection gives, leaves the markers as they
    // are.
    if (pivot != Point32{})
        for (CShapeStartEnd* m : {m_startMarker.get(), m_endMarker.get()})
            if (m && m->m_selected)
                ChangeWithRecord(*m, group, [&](CDravShape& item) { change(item, pivot); });
    if (group) {
        ClearRedo();
        if (view)
            InvalidateAll(*view, nullptr);
    }
}

void CEditSymbol::FlipSelectionHorizontal(CShapeView* view)
{
    TransformSelection(view, [](CDravShape& s, Point32 c) { s.FlipHorizontal(c.x, c.y); });
}

void CEditSymbol::FlipSelectionVertical(CShapeView* view)
{
    TransformSelection(view, [](CDravShape& s, Point32 c) { s.FlipVertical(c.x, c.y); });
}

void CEditSymbol::RotateSelection(CShapeView* view)
{
    TransformSelection(view, [](CDravShape& s, Point32 c) { s.Rotate90About(c.x, c.y); });
}

// The selected shapes share one counter, so a single undo restores all their widths. Pins and
// markers are not touched, and as no view is passed in, repainting is left to the caller.
void CEditSymbol::SetLineWidth(std::uint32_t width)
{
    int group = 0;
    for (const auto& s : m_shapes)
        if (s->m_selected)
            ChangeWithRecord(*s, group, [&](CDravShape& item) { item.m_penWidth = width; });
    if (group)
        ClearRedo();
}

void CEditSymbol::SetFontOfSelection(const platform::LogFont& font)
{
    int group = 0;
    for (const auto& s : m_shapes)
        if (s->m_selected)
            ChangeWithRecord(*s, group, [&](CDravShape& item) { item.SetFont(&font); });
    if (group)
        ClearRedo();
}

void CEditSymbol::SetJustifyOfSelection(int id)
{
    int group = 0;
    for (const auto& s : m_shapes)
        if (s->m_selected)
            ChangeWithRecord(*s, group, [&](CDravShape& item) { item.SetJustifyId(id); });
    if (group)
        ClearRedo();
}

// Writes straight into the selected lines and pushes no record, so the undo and redo lists stay as
// they are.
void CEditSymbol::SetArrowEnds(std::int32_t ends)
{
    for (const auto& s : m_shapes)
        if (s->m_selected)
            if (auto* line = platform::objectCast<CShapeLine>(s.get()))
                line->m_arrowEnds = ends;
}

void CEditSymbol::SetArrowStyle(std::int32_t style)
{
    for (const auto& s : m_shapes)
        if (s->m_selected)
            if (auto* line = platform::objectCast<CShapeLine>(s.get()))
                line->m_arrowStyle = style;
}

void CEditSymbol::TrackSelection(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx,
                                 std::int32_t dy, std::int32_t pageLeft, std::int32_t pageTop, std::int32_t pageRight,
                                 std::int32_t pageBottom, bool first, bool commit, CShapeView* view, bool snap)
{
    UpdateSelectionRect(false);
    RectAccumulator acc;
    acc.add(m_bounds);
    for (CShapeStartEnd* m : {m_startMarker.get(), m_endMarker.get()})
        if (m && m->m_selected)
            acc.add(m->GetBoundingRect());
    const Rect32 r = acc.r;
    std::int64_t mx = dx, my = dy;
    // Limits the move so that the selection stays on the page, with y pointing up. If the page
    // ends at 1000 and the selection at 950, a dx of 80 becomes 50. For a selection larger than
    // the page the last limit of each pair wins, which keeps its left and top edges on the page.
    // The differences are made in 64 bits so that they can't overflow.
    mx = std::min<std::int64_t>(mx, std::int64_t{pageRight} - r.right);
    mx = std::max<std::int64_t>(mx, std::int64_t{pageLeft} - r.left);
    my = std::max<std::int64_t>(my, std::int64_t{pageBottom} - r.bottom);
    my = std::min<std::int64_t>(my, std::int64_t{pageTop} - r.top);
    dx = AddClamped(mx, 0);
    dy = AddClamped(my, 0);
    // A drag that hasn't moved yet draws and records nothing. Later calls go on even with a zero
    // offset, so that moving back to the starting point still reaches the items.
    if (first && dx == 0 && dy == 0)
        return;
    const double s = scale > 0 ? scale : 1.0;
    auto* host = dynamic_cast<CSymbolEditHost*>(view);
    const bool snapShapes = snap && host && IsSnapCandidate();
    int group = 0;
    auto track = [&](CDravShape& item, std::int32_t ox, std::int32_t oy, std::int32_t kind) {
        std::unique_ptr<CDravShape> copy;
        if (commit) {
            // Taken before Drag, which is told to commit and may change the item. If memory runs
            // out the user is told and the move goes ahead without a record.
            copy = item.Duplicate();
            if (!copy)
                ShowShapeMessage(kNoMemoryForUndo);
        }
        item.Drag(dc, scale, x0, y0, 0, ox, oy, 0, first, commit);
        if (commit) {
            InvalidateItem(view, &item);
            if (copy) {
                InvalidateItem(view, copy.get());
                Push(kind, std::move(copy), &item, -1, group++);
            }
        }
    };
    for (const auto& shape : m_shapes) {
        if (!shape->m_selected)
            continue;
        std::int32_t ox = dx, oy = dy;
        if (snapShapes) {
            // Adds to the move the distance from the shape's present origin to the grid, measured
            // in scaled coordinates. At scale 2 an origin x of 103 becomes 206; if the grid gives
            // 200, the correction is -6 / 2 = -3, and a dx of 50 becomes 47, which puts the shape
            // at 150.
            const Point32 p{static_cast<std::int32_t>(s * shape->m_origin.x),
                            static_cast<std::int32_t>(s * shape->m_origin.y)};
            const Point32 q = host->SnapToGrid(p);
            ox = AddClamped(static_cast<std::int64_t>((std::int64_t{q.x} - p.x) / s), dx);
            oy = AddClamped(static_cast<std::int64_t>((std::int64_t{q.y} - p.y) / s), dy);
        }
        track(*shape, ox, oy, kUndoChange);
    }
    for (const auto& pin : m_pins)
        if (pin->m_selected)
            track(*pin, dx, dy, kUndoChange);
    // Perform handles this kind just like kUndoChange: both swap the item with its saved copy.
    if (m_startMarker && m_startMarker->m_selected)
        track(*m_startMarker, dx, dy, kUndoStartMoved);
    if (m_endMarker && m_endMarker->m_selected)
        track(*m_endMarker, dx, dy, kUndoChange);
    if (group)
        ClearRedo();
}

void CEditSymbol::TrackShape(DeviceContext& dc, double scale, std::int32_t x0, std::int32_t y0, std::int32_t dx,
                             std::int32_t dy, CDravShape* shape, int handle, bool first, bool commit, CShapeView* view)
{
    if (!shape)
        return;
    std::unique_ptr<CDravShape> copy;
    // No copy is made on a first call, even a committing one, so such a call leaves no undo step.
    // Group 0 below makes the finished drag a step of its own.
    if (commit && !first) {
        copy = shape->Duplicate();
        if (!copy)
            ShowShapeMessage(kNoMemoryForUndo);
    }
    shape->Drag(dc, scale, x0, y0, 0, dx, dy, handle, first, commit);
    if (commit) {
        InvalidateItem(view, shape);
        if (copy) {
            InvalidateItem(view, copy.get());
            Push(kUndoChange, std::move(copy), shape, -1, 0);
            ClearRedo();
        }
    }
}

void CEditSymbol::EditText(CShapeView& view, CShapeText* text, bool start, Point32 position)
{
    if (start) {
        if (!text)
            return;
        // An editor still open is closed before m_editedText is pointed at the new text.
        m_textEditor.reset();
        m_editedText = text;
        m_textEditor = view.OpenTextEditor(*text, position);
        return;
    }
    CShapeText* edited = text ? text : m_editedText;
    // The copy is made before the editor is closed, so the record holds the text as it stood up to
    // then. Without a text argument the one remembered at the start is used; with neither, the
    // editor is just closed.
    std::unique_ptr<CDravShape> copy = edited ? edited->Duplicate() : nullptr;
    m_textEditor.reset();
    m_editedText = nullptr;
    if (!edited)
        return;
    if (!copy) {
        ShowShapeMessage(kNoMemoryForUndo);
        return;
    }
    Push(kUndoChange, std::move(copy), edited, -1, 0);
    ClearRedo();
}

CShapeStartEnd* CEditSymbol::SetMarker(std::int32_t x, std::int32_t y, bool start, CShapeView* view, int* group)
{
    std::unique_ptr<CShapeStartEnd>& place = start ? m_startMarker : m_endMarker;
    const int g = group ? *group : 0;
    try {
        if (place) {
            // Invalidated here at the old place and again at the end at the new one, so that both
            // areas are repainted.
            InvalidateItem(view, place.get());
            std::unique_ptr<CDravShape> copy = place->Duplicate();
            place->MoveTo(x, y);
            if (!copy) {
                ShowShapeMessage(kNoMemoryForUndo);
                return nullptr;
            }
            Push(kUndoStartMoved, std::move(copy), place.get(), -1, g);
        } else {
            place = std::make_unique<CShapeStartEnd>(start ? CShapeStartEnd::kStart : CShapeStartEnd::kEnd, x, y);
            Push(kUndoMarkerAdded, nullptr, place.get(), -1, g);
        }
    } catch (const std::bad_alloc&) {
        ShowShapeMessage(kNoMemoryForUndo);
        return nullptr;
    }
    // The caller's counter advances only after a record has been pushed. A failed call leaves no
    // gap, and the next record can still be number 0.
    if (group)
        ++*group;
    InvalidateItem(view, place.get());
    return place.get();
}

// ---------------------------------------------------------------------------
// Undo and redo

void CEditSymbol::Perform(CUndoRecord& r, bool undo)
{
    // Each case leaves the record describing the opposite step, so the same record can go back and
    // forth between the two lists.
    switch (r.kind) {
    case kUndoChange:
    case kUndoStartMoved:
        if (r.target && r.saved)
            r.target->SwapGeometry(*r.saved);
        break;
    case kUndoShapeAdded:
    case kUndoShapeDeleted:
    case kUndoPinAdded:
    case kUndoPinDeleted: {
        const bool pins = r.kind == kUndoPinAdded || r.kind == kUndoPinDeleted;
        const bool added = r.kind == kUndoShapeAdded || r.kind == kUndoPinAdded;
        // Undoing an addition and redoing a deletion both take the item out; the other two
        // combinations put it back. Taking it out moves ownership from the array into the record
        // and notes the real position, which replaces the -1 of a fresh addition. An item no
        // longer in the array leaves the record unchanged.
        if (added == undo) { // take the item out again
            const int i = pins ? PinIndex(r.target) : ShapeIndex(r.target);
            if (i < 0)
                break;
            r.saved = pins ? TakePinAt(static_cast<std::size_t>(i)) : TakeShapeAt(static_cast<std::size_t>(i));
            r.index = i;
            r.target = nullptr;
        } else if (r.saved) { // put it back
            CDravShape* raw = r.saved.get();
            if (pins)
                InsertPin(std::move(r.saved), r.index);
            else
                InsertShape(std::move(r.saved), r.index);
            r.target = raw;
        }
        break;
    }
    case kUndoShapeOrder:
    case kUndoPinOrder: {
        const bool pins = r.kind == kUndoPinOrder;
        const int now = pins ? PinIndex(r.target) : ShapeIndex(r.target);
        if (now < 0)
            break;
        // The stored and the present position trade places. For a pin moved from 0 to 2 the record
        // holds 0; undo finds it at 2, puts it at 0 and stores 2, which is where redo will put it.
        if (pins)
            InsertPin(TakePinAt(static_cast<std::size_t>(now)), r.index);
        else
            InsertShape(TakeShapeAt(static_cast<std::size_t>(now)), r.index);
        r.index = now;
        break;
    }
    case kUndoMarkerAdded:
    case kUndoMarkerDeleted: {
        const bool added = r.kind == kUndoMarkerAdded;
        // The same rule as for shapes and pins, but markers have no position in an array; their
        // kind finds the place.
        if (added == undo) {
            if (r.target) {
                r.saved = TakeMarker(r.target);
                r.target = nullptr;
            }
        } else if (r.saved) {
            r.target = PutMarker(std::move(r.saved));
        }
        break;
    }
    default: break;
    }
}

bool CEditSymbol::Replay(std::vector<std::unique_ptr<CUndoRecord>>& from, std::vector<std::unique_ptr<CUndoRecord>>& to,
                         bool undo)
{
    if (from.empty())
        return false;
    std::int32_t order = 0;
    while (!from.empty()) {
        std::unique_ptr<CUndoRecord> r = std::move(from.back());
        from.pop_back();
        const std::int32_t group = r->group;
        // An item that goes back into the symbol from a record comes back unselected.
        if (r->saved)
            r->saved->m_selected = false;
        Perform(*r, undo);
        // The records reach the other list in reverse, so they are numbered anew. Groups 0, 1, 2
        // are popped as 2, 1, 0 and stored as 0, 1, 2. The original first record is then on top
        // with number 2, and the way back again ends at a 0. Keeping the old numbers would make it
        // stop after one record.
        r->group = order++;
        to.push_back(std::move(r));
        if (group == 0)
            break;
    }
    return true;
}

void CEditSymbol::ClearUndoRedo()
{
    // This also destroys the deleted items that the records own, so plain pointers to them must
    // not be used afterwards.
    m_undo.clear();
    m_redo.clear();
}

bool CEditSymbol::Undo()
{
    return Replay(m_undo, m_redo, true);
}

bool CEditSymbol::Redo()
{
    return Replay(m_redo, m_undo, false);
}

} // namespace symbols
