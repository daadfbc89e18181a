/*
 * Keeps a layer's items in one owning array whose order decides what is drawn over what, and
 * answers searches, hit tests and selection queries by walking it. A set of members and a count
 * per class stand beside the array, and adding, removing and loading must change all three
 * together, while reordering touches the array alone. Drawing runs from front to back of the array
 * and point hit tests run the other way, so the item on top answers first. The page pointer, set
 * by ConstructOnPage or by loading, leads to the drawing and its settings; without it those
 * lookups fall back to null or -1.
 */
#include "schematic/model/layer.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/deferred_adoption.h"
#include "schematic/model/labels.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"
#include "symbols/shape_polygon.h"
#include "symbols/versioned_archive.h"

#include <algorithm>

namespace schematic {

// Schema 2 is the layout that serialize writes. Its loading branch tests the stored schema against
// the same number, so a change of layout needs both places changed.
KORVALEN_IMPLEMENT_SERIAL(CDravLayer, platform::Object, 2 | platform::kVersionableSchema)

CDravLayer::CDravLayer() = default;

CDravLayer::~CDravLayer()
{
    m_chars.reset();
    // Items go last first, so that an item never outlives what it points to
    // in a way its destructor could notice.
    while (!m_items.empty())
        m_items.pop_back();
}

void CDravLayer::ConstructOnPage(CDravPage* page, std::int32_t number)
{
    m_page = page;
    m_number = number;
}

CDravDrawing* CDravLayer::GetDrawing() const
{
    return m_page ? m_page->GetDrawing() : nullptr;
}

// The layer keeps a copy, so the caller's object may go away afterwards. Null drops the layer's
// own settings, and GetCharacteristics then falls back to the page. The copy is made before the
// old object is released, so passing the layer's current settings also works.
void CDravLayer::SetCharacteristics(const ItemChars* chars)
{
    if (chars)
        m_chars = std::make_unique<ItemChars>(*chars);
    else
        m_chars.reset();
}

// The nearest settings win: the layer's own, then the page's, then the drawing's. The result is
// null only when the layer has no settings and no drawing can be reached. It is borrowed, and a
// later SetCharacteristics on the layer can leave it dangling.
const ItemChars* CDravLayer::GetCharacteristics() const
{
    if (m_chars)
        return m_chars.get();
    if (m_page && m_page->m_chars)
        return m_page->m_chars.get();
    CDravDrawing* d = GetDrawing();
    return d ? &d->Characteristics() : nullptr;
}

bool CDravLayer::HasItemCharacteristics() const
{
    for (const auto& i : m_items)
        if (i && i->OwnCharacteristics())
            return true;
    return false;
}

void CDravLayer::ResetItemCharacteristics()
{
    for (const auto& i : m_items)
        if (i)
            i->SetCharacteristics(nullptr);
}

std::int32_t CDravLayer::GetCurrentConfigNumber() const
{
    CDravDrawing* d = GetDrawing();
    return d ? d->CurrentConfigNumber() : -1;
}

ItemList::iterator CDravLayer::find(const CDravDrwgItem* item)
{
    return std::find_if(m_items.begin(), m_items.end(), [&](const auto& p) { return p.get() == item; });
}

ItemList::const_iterator CDravLayer::find(const CDravDrwgItem* item) const
{
    return std::find_if(m_items.begin(), m_items.end(), [&](const auto& p) { return p.get() == item; });
}

// Counts go by exact class, not by base class. An entry that falls to zero stays in the table for
// reuse, and the decrement stops at zero because the counter is unsigned and would otherwise wrap
// to a huge number.
void CDravLayer::CountItem(const CDravDrwgItem* item, int delta)
{
    if (!item)
        return;
    const platform::RuntimeClass* cls = &item->runtimeClass();
    for (auto& [c, n] : m_classCounts)
        if (c == cls) {
            n = delta > 0 ? n + 1 : (n > 0 ? n - 1 : 0);
            return;
        }
    if (delta > 0)
        m_classCounts.emplace_back(cls, 1);
}

// Visits the class table instead of the items. As the table holds exact classes, asking for a base
// class needs the derivation test on each entry, and entries at zero are left over from removed
// items.
bool CDravLayer::MayHoldKindOf(const platform::RuntimeClass& cls) const
{
    for (const auto& [c, n] : m_classCounts)
        if (n > 0 && c->isDerivedFrom(cls))
            return true;
    return false;
}

bool CDravLayer::AddItem(std::unique_ptr<CDravDrwgItem> item)
{
    // The address is kept because item is empty once it has been moved into the list, while the
    // page notice and the undo steps still need it.
    const CDravDrwgItem* raw = item.get();
    try {
        // Stands outside the inner try on purpose: if making the table entry fails, nothing has
        // been counted yet, and the undo below would wrongly take one away.
        CountItem(raw, +1);
        try {
            m_members.insert(raw);
            m_items.push_back(std::move(item));
            if (m_page)
                m_page->NoteItemPut(raw);
        } catch (...) {
            m_members.erase(raw);
            CountItem(raw, -1);
            // After the undo the exception travels on. Running out of memory becomes a message and
            // a false result; any other exception reaches the caller.
            throw;
        }
    } catch (const std::bad_alloc&) {
        platform::messages().show("Not enough memory to add item.", "", platform::mb::Ok);
        return false;
    }
    return true;
}

std::unique_ptr<CDravDrwgItem> CDravLayer::RemoveItem(CDravDrwgItem* item)
{
    auto it = find(item);
    if (it == m_items.end())
        return nullptr;
    // Ownership has to leave the slot before the erase, which would otherwise destroy the item.
    // The item therefore still exists when the count is lowered and the page is told.
    std::unique_ptr<CDravDrwgItem> p = std::move(*it);
    m_items.erase(it);
    m_members.erase(p.get());
    CountItem(p.get(), -1);
    if (m_page)
        m_page->NoteItemTaken(p.get());
    return p;
}

bool CDravLayer::Contains(const CDravDrwgItem* item) const
{
    // The null test is needed because AddItem enters whatever pointer it is given, and a null
    // entry must not count as a member.
    return item && m_members.count(item) != 0;
}

int CDravLayer::IndexOf(const CDravDrwgItem* item) const
{
    const auto it = find(item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// Returns the former index, which MoveItemToPosition accepts to put the item back. With A, B, C,
// D, moving B to the top gives A, C, D, B and returns 1; moving B to position 1 restores the first
// order.
int CDravLayer::MoveItemToEnd(CDravDrwgItem* item, bool toTop)
{
    const auto it = find(item);
    if (it == m_items.end())
        return -1;
    const int index = static_cast<int>(it - m_items.begin());
    // The entries between turn by one place (nothing is allocated, nothing
    // can fail).
    if (toTop)
        std::rotate(it, it + 1, m_items.end());
    else
        std::rotate(m_items.begin(), it, it + 1);
    return index;
}

int CDravLayer::MoveItemToPosition(CDravDrwgItem* item, int index)
{
    const auto from = find(item);
    if (from == m_items.end())
        return -1;
    const int former = static_cast<int>(from - m_items.begin());
    // The position counts the entries without the moved one.
    const int last = static_cast<int>(m_items.size()) - 1;
    // The clamp makes a position outside the list mean its nearest end. With A, B, C, D, moving A
    // to 2 rotates the first three entries and gives B, C, A, D; a position of 9 would become 3
    // and put A last.
    const auto to = m_items.begin() + std::clamp(index, 0, last);
    if (to > from)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    return former;
}

namespace {
// A null class accepts every item, which is how the searches treat a missing class argument. An
// empty slot matches nothing.
bool OfClass(const CDravDrwgItem* item, const platform::RuntimeClass* cls)
{
    return item && (!cls || item->isKindOf(*cls));
}
} // namespace

CDravDrwgItem* CDravLayer::FirstItem(const platform::RuntimeClass* cls) const
{
    for (const auto& p : m_items)
        if (OfClass(p.get(), cls))
            return p.get();
    return nullptr;
}

CDravDrwgItem* CDravLayer::LastItem(const platform::RuntimeClass* cls) const
{
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (OfClass(it->get(), cls))
            return it->get();
    return nullptr;
}

// Looks the item up afresh on each call, so stepping through a whole layer this way costs
// quadratic time. An item no longer listed ends the walk with null, so a loop that removes items
// must fetch the next one before the removal.
CDravDrwgItem* CDravLayer::NextItemOf(const CDravDrwgItem* item, const platform::RuntimeClass* cls) const
{
    auto it = find(item);
    if (it == m_items.end())
        return nullptr;
    for (++it; it != m_items.end(); ++it)
        if (OfClass(it->get(), cls))
            return it->get();
    return nullptr;
}

CDravDrwgItem* CDravLayer::PrevItemOf(const CDravDrwgItem* item, const platform::RuntimeClass* cls) const
{
    auto it = find(item);
    if (it == m_items.end())
        return nullptr;
    while (it != m_items.begin()) {
        --it;
        if (OfClass(it->get(), cls))
            return it->get();
    }
    return nullptr;
}

CDravDrwgItem* CDravLayer::FindPartById(std::int32_t partId) const
{
    for (const auto& p : m_items)
        if (p && p->m_partId == partId)
            return p.get();
    return nullptr;
}

CDravDrwgItem* CDravLayer::HitTestItem(std::int32_t x, std::int32_t y, const platform::RuntimeClass* cls) const
{
    const CDravDrawing* drawing = GetDrawing();
    const bool altPressed = drawing && drawing->App().Keys().alt;
    // Runs from the top down, so that of several items under the point the one drawn last is
    // returned.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        CDravDrwgItem* item = it->get();
        if (!item || !item->HitTest(x, y))
            continue;
        if (!altPressed) {
            auto* label = platform::objectCast<CDravRelativeLabel>(item);
            // A label lying over its own owner gives way to it, so a click there picks the part
            // and not its text. Holding Alt turns this off and lets the label itself be picked.
            // Operating-point labels stand for themselves in both cases.
            if (label && !platform::objectCast<CRelOPLabel>(item) && label->m_owner && label->m_owner->HitTest(x, y)) {
                if (OfClass(label->m_owner, cls))
                    return label->m_owner;
                // When the owner is of the wrong class the label is passed over too, even if it
                // would match cls itself, and the search goes on with the items below.
                continue;
            }
        }
        if (OfClass(item, cls))
            return item;
    }
    return nullptr;
}

// Only selected items are asked, and here the walk starts at the bottom: where handles overlap,
// the item drawn first wins. The handle argument is written only on a hit and keeps its old value
// when the result is null.
CDravDrwgItem* CDravLayer::HitTestHandle(std::int32_t x, std::int32_t y, double scale, int& handle) const
{
    for (const auto& p : m_items) {
        if (!p || !p->m_selected)
            continue;
        const int h = p->HitTestHandle(x, y, scale);
        if (h != 0) {
            handle = h;
            return p.get();
        }
    }
    return nullptr;
}

bool CDravLayer::HasPinAt(std::int32_t x, std::int32_t y) const
{
    for (const auto& p : m_items)
        if (p && p->PinAtPoint(x, y) != -1)
            return true;
    return false;
}

int CDravLayer::CountNodeUses(std::int32_t node) const
{
    int n = 0;
    for (const auto& p : m_items)
        if (p)
            n += p->CountNodeUses(node);
    return n;
}

int CDravLayer::CountItemsWithPins() const
{
    int n = 0;
    for (const auto& p : m_items)
        if (p && p->GetPinCount() != 0)
            ++n;
    return n;
}

CDravDrwgItem* CDravLayer::FirstSelected(const platform::RuntimeClass* cls) const
{
    for (const auto& p : m_items)
        if (p && p->m_selected && OfClass(p.get(), cls))
            return p.get();
    return nullptr;
}

// Null covers two cases, nothing selected and more than one item selected, so a caller that must
// tell them apart needs CountSelected.
CDravDrwgItem* CDravLayer::SingleSelected() const
{
    CDravDrwgItem* found = nullptr;
    for (const auto& p : m_items) {
        if (!p || !p->m_selected)
            continue;
        if (found)
            return nullptr;
        found = p.get();
    }
    return found;
}

CDravDrwgItem* CDravLayer::SingleSelectedOwner() const
{
    CDravDrwgItem* found = nullptr;
    for (const auto& p : m_items) {
        if (!p || !p->m_selected)
            continue;
        CDravDrwgItem* item = p.get();
        // A selected label is counted as its owner when the owner is selected too. A part selected
        // together with two of its labels thus gives the part, while a label selected without its
        // owner stands for itself.
        if (auto* l = platform::objectCast<CDravRelativeLabel>(item); l && l->m_owner && l->m_owner->m_selected)
            item = l->m_owner;
        if (found && found != item)
            return nullptr;
        found = item;
    }
    return found;
}

int CDravLayer::CountSelected() const
{
    int n = 0;
    for (const auto& p : m_items)
        if (p && p->m_selected)
            ++n;
    return n;
}

// The symbol argument is both input and output: a null is filled from the first selected item that
// has a symbol, and a value already there must be matched. A caller can carry it from layer to
// layer, but must stop at false, because the clash has reset it to null. True with a null symbol
// means that no selected item had one.
bool CDravLayer::CommonSelectedSymbol(CDravSymbol*& symbol) const
{
    for (const auto& p : m_items) {
        if (!p || !p->m_selected || !p->m_symbol)
            continue;
        if (!symbol) {
            symbol = p->m_symbol;
        } else if (symbol != p->m_symbol && !symbol->IsEqual(*p->m_symbol)) {
            symbol = nullptr;
            return false;
        }
    }
    return true;
}

// Steps through the selected parts: start with -1, then pass the last result until -1 comes back.
// With selected ids 4, 7 and 2 in drawing order the answers are 4, 7, 2 and -1. An id that is not
// among the selected parts also gives -1.
std::int32_t CDravLayer::NextSelectedPartId(std::int32_t partId) const
{
    bool after = partId == -1;
    for (const auto& p : m_items) {
        if (!p || !p->m_selected || p->m_partId < 0)
            continue;
        if (after)
            return p->m_partId;
        if (p->m_partId == partId)
            after = true;
    }
    return -1;
}

void CDravLayer::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool selectedOnly, bool greyed)
{
    const bool screen = !dc.isMetafile() && !dc.isPrinting();
    // Highlights of items other than shapes are painted in a pass of their own, so they lie
    // beneath everything this layer draws. This pass ignores selectedOnly. Metafiles and printers
    // get no highlights.
    if (screen)
        for (const auto& p : m_items)
            if (p && !platform::objectCast<CDravDrwgShape>(p.get()))
                p->DrawHighlight(dc, scale, dx, dy);
    for (const auto& p : m_items) {
        if (!p || (selectedOnly && !p->m_selected))
            continue;
        // A shape's highlight comes right before the shape, and so covers items drawn earlier but
        // not the shape itself.
        if (screen && platform::objectCast<CDravDrwgShape>(p.get()))
            p->DrawHighlight(dc, scale, dx, dy);
        p->Draw(dc, scale, dx, dy, greyed);
    }
}

bool ItemIsShown(const CDravDrwgItem& item)
{
    const ItemChars* c = item.GetCharacteristics();
    if (!c)
        return true;
    if (platform::objectCast<CDravDrwgShape>(&item) || platform::objectCast<CDravArt>(&item))
        return c->on(ItemChars::showArt);
    if (platform::objectCast<CDravOLEItem>(&item))
        return c->on(ItemChars::showObjects);
    const OpLabelData* op = nullptr;
    if (auto* o = platform::objectCast<COPLabel>(&item))
        op = &o->m_op;
    else if (auto* r = platform::objectCast<CRelOPLabel>(&item))
        op = &r->m_op;
    // Operating-point labels are settled here by the quantity they show, before the general test
    // on m_kind can be reached.
    if (op) {
        switch (op->kind) {
        case kOpVoltage: return c->on(ItemChars::showVoltageOps);
        case kOpCurrent: return c->on(ItemChars::showCurrentOps);
        case kOpPower: return c->on(ItemChars::showPowerOps);
        default: return true;
        }
    }
    if (auto* l = platform::objectCast<CDravLabel>(&item)) {
        switch (l->m_kind) {
        // Free text follows the switch for art, not the one for part labels. Kinds without a case,
        // such as path node names and continuation names, are shown whatever the switches say.
        case kLabelFree: return c->on(ItemChars::showArt);
        case kLabelComment:
        case kLabelPart: return c->on(ItemChars::showPartLabels);
        case kLabelPinNode: return c->on(ItemChars::showNodeLabels);
        default: return true;
        }
    }
    return true;
}

Rect32 CDravLayer::GetItemsExtent(bool selectedOnly) const
{
    Rect32 r{};
    for (const auto& p : m_items) {
        // Items hidden by their settings do not widen the extent. If nothing qualifies, the
        // rectangle stays all zero.
        if (!p || (selectedOnly && !p->m_selected) || !ItemIsShown(*p))
            continue;
        symbols::UnionRectEx(r, r, p->CalcBoundingRect());
    }
    return r;
}

CDravDrwgItem* CDravLayer::FindOpLabelByText(const std::string& text) const
{
    if (m_kind != OperatingPoint)
        return nullptr;
    for (const auto& p : m_items) {
        auto* l = platform::objectCast<CDravLabel>(p.get());
        if (l && (platform::objectCast<COPLabel>(l) || platform::objectCast<CRelOPLabel>(l)) && l->GetText() == text)
            return l;
    }
    return nullptr;
}

CDravDrwgItem* CDravLayer::HitTestOpLabel(std::int32_t x, std::int32_t y) const
{
    if (m_kind != OperatingPoint)
        return nullptr;
    // Unlike HitTestItem, this returns the label even where its owner lies under the same point.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        CDravDrwgItem* p = it->get();
        if ((platform::objectCast<COPLabel>(p) || platform::objectCast<CRelOPLabel>(p)) && p->HitTest(x, y))
            return p;
    }
    return nullptr;
}

std::string CDravLayer::GetParameterText() const
{
    std::string result;
    for (const auto& p : m_items) {
        auto* l = platform::objectCast<CDravLabel>(p.get());
        if (!l || (l->m_kind != kLabelFree && l->m_kind != kLabelComment))
            continue;
        const std::string text = l->GetShownText();
        if (text.empty())
            continue;
        std::string first = text, rest;
        // Only the pair of carriage return and line feed ends the heading line. The text "*
        // Parameters\r\nR=1k" has the heading "* Parameters", which is reduced to "parameters",
        // and adds "  R=1k" to the result.
        if (auto pos = text.find("\r\n"); pos != std::string::npos) {
            first = text.substr(0, pos);
            rest = text.substr(pos + 2);
        }
        // Comment marks and blanks are stripped from the front only. Anything after the keyword,
        // even a trailing space, makes the comparison fail and the label is ignored.
        std::size_t b = first.find_first_not_of("*; \t");
        first = b == std::string::npos ? std::string() : first.substr(b);
        first = NodeTable::Lower(first);
        if (first == "parameter" || first == "parameters")
            result += "  " + rest;
    }
    return result;
}

void CDravLayer::ApplyLabelFont(const platform::LogFont& font)
{
    for (const auto& p : m_items) {
        auto* l = platform::objectCast<CDravRelativeLabel>(p.get());
        // This rests on the order of LabelKind: default and free labels lie below kLabelComment
        // and are left alone.
        if (!l || l->m_kind < kLabelComment)
            continue;
        l->SetFont(&font);
        if (l->m_owner && !l->m_owner->RecalcRectIsTall()) {
            // Moves the label relative to its owner, since these fields hold an offset: (0, 0)
            // becomes (300, -250).
            l->m_x += 300;
            l->m_y -= 250;
        }
    }
}

void CDravLayer::serialize(platform::Archive& ar)
{
    const std::int32_t version = symbols::archiveVersion(ar);
    auto serializeItems = [&](bool storing) {
        if (storing) {
            // The items to be written are gathered first because the count precedes them in the
            // archive and must leave out those the target version cannot hold.
            std::vector<const CDravDrwgItem*> keep;
            keep.reserve(m_items.size());
            for (const auto& p : m_items)
                if (p && p->StorableInVersion(version))
                    keep.push_back(p.get());
            ar.writeCount(keep.size());
            for (const CDravDrwgItem* item : keep)
                ar.writeObject(item);
        } else {
            // The array, the set and the counts are emptied together; leftovers in the set or the
            // counts would answer for items that are gone.
            m_items.clear();
            m_members.clear();
            m_classCounts.clear();
            const std::uint32_t n = ar.readCheckedCount(2);
            std::size_t slot = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                CDravDrwgItem* item = ar.readObjectAs<CDravDrwgItem>();
                if (!item)
                    continue;
                // Only objects that were really read take a number, so null entries leave no gap
                // in the order.
                const std::size_t at = slot++;
                // Adoption may happen later than this loop, so the callback carries the item's
                // place and does all the bookkeeping itself. It also holds this layer's address,
                // so the layer must still exist when it runs.
                ActiveDrawingScope::AdoptOrDefer(ar, item, [this, at](std::unique_ptr<platform::Object> owned) {
                    std::unique_ptr<CDravDrwgItem> adopted(static_cast<CDravDrwgItem*>(owned.release()));
                    adopted->m_layer = this;
                    CountItem(adopted.get(), +1);
                    m_members.insert(adopted.get());
                    // The limit keeps the insertion inside the list when earlier items are still
                    // waiting. If A, B and C have places 0, 1 and 2 and B is deferred, C first
                    // goes in at 1, and B later takes 1 and pushes C back to 2.
                    const std::size_t place = std::min(at, m_items.size());
                    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(place), std::move(adopted));
                });
            }
        }
    };
    if (ar.isStoring()) {
        ar << static_cast<const platform::Object*>(m_page) << m_number;
        WriteOwnChars(ar, m_chars.get(), version);
        serializeItems(true);
        return;
    }
    const std::uint32_t schema = PageSchema(ar, "layer");
    // Archives before schema 2 hold the items ahead of the page, number and settings; later ones
    // hold them last. The reads must follow the stored order exactly, or every later value is
    // taken from the wrong place.
    if (schema < 2)
        serializeItems(false);
    m_page = ar.readObjectAs<CDravPage>();
    ar >> m_number;
    m_chars = ReadOwnChars(ar, schema, version);
    if (schema >= 2)
        serializeItems(false);
    for (const auto& p : m_items)
        if (p)
            p->m_layer = this;
}

} // namespace schematic
