/*
 * Implements drawing items with a single connection point: the shared geometry, the ground and the
 * test point. A ground keeps only a connected flag, because its node can be nothing but 0, while a
 * test point keeps a node number, a browser part id and pointers to two labels. Both are stored in
 * one of two forms, chosen by IsTransfer: the transfer form carries the symbol and, for a test
 * point, the part, and the other form carries the connection. RefreshBrowserLabels brings an
 * item's part and comment labels into line with the browser's texts, adding and removing them
 * through the page's undo.
 */
#include "schematic/model/one_pin_items.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "symbols/gdi_utils.h"
#include "symbols/versioned_archive.h"

namespace schematic {

std::string BuiltinSymbolPath(std::string_view name)
{
    const std::string root = platform::installRootStored();
    if (root.empty())
        return {};
    // The parts are joined with no separator after the root, so the stored root has to end in one
    // itself.
    return root + "dv\\symlib.sym\\" + std::string(name);
}

KORVALEN_IMPLEMENT_SERIAL(CDravUniPin, CDravDrwgItem, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravGround, CDravUniPin, 0)
KORVALEN_IMPLEMENT_SERIAL(CDravTestPoint, CDravUniPin, 0)

// ---- one-pin base ----

Point32 CDravUniPin::GetPinPoint(int, bool relative) const
{
    // The pin sits exactly on the item's location, so its relative position is the zero point
    // whatever the symbol looks like.
    return relative ? Point32{} : Point32{m_x, m_y};
}

int CDravUniPin::PinAtPoint(std::int32_t x, std::int32_t y) const
{
    if (!m_symbol)
        return -1;
    // The symbol works in coordinates relative to the item: for an item at (100, 200), the point
    // (130, 200) is looked up as (30, 0).
    return m_symbol->PinAtPoint(x - m_x, y - m_y);
}

int CDravUniPin::PinInRect(const Rect32& rect, int first) const
{
    // With one pin, a search that starts past index 0 has nothing left to find; returning -1 ends
    // a caller's loop over the pins.
    if (first != 0 || !m_symbol)
        return -1;
    const Rect32 r{rect.left - m_x, rect.top - m_y, rect.right - m_x, rect.bottom - m_y};
    return m_symbol->FindPinInRect(r, 0);
}

void CDravUniPin::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    // The drag symbol is a field so that the helper finds it again on the next call. The copy
    // constructor leaves it out, so a copied item starts without one.
    DragSymbolItem(m_dragSymbol, dc, scale, dx, dy, first, view);
}

void CDravUniPin::DrawHighlight(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    FillHighlight(dc, scale, dx, dy, m_rect);
}

void CDravUniPin::EditCharacteristics(CDravView& view)
{
    EditOwnCharacteristics(view, "Part Characteristics");
}

// ---- ground ----

void CDravGround::serialize(platform::Archive& ar)
{
    // The one-pin base adds nothing to the stored data, so the call goes straight to the drawing
    // item. Writing and reading below must keep the same order.
    CDravDrwgItem::serialize(ar);
    if (IsTransfer(ar)) {
        CDravDrawing* d = ResolvingDrawing();
        if (!d)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "ground without a drawing");
        if (ar.isStoring()) {
            // The name goes ahead of the symbol reference because the reader needs it to resolve
            // that reference. The connected flag is not written in this form.
            const std::string name = d->GetSymbolName(m_symbol);
            ar << name;
            d->WriteSymbolRef(ar, name, m_symbol);
        } else {
            std::string name;
            ar >> name;
            m_symbol = d->ReadSymbolRef(ar, name);
            if (!m_symbol)
                throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                             "the symbol of a pasted ground is missing");
        }
        return;
    }
    if (ar.isStoring())
        ar << m_connected;
    else
        ar >> m_connected;
}

bool CDravGround::SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node)
{
    // Set before the checks, so the item counts as changed even when the request is refused.
    m_changed = 1;
    if (pin != 0 || node > 0)
        return false;
    // Already in the wanted state: the call succeeds without leaving an empty undo step.
    if ((node == 0 && m_connected) || (node == -1 && !m_connected))
        return true;
    // The old node is worked out from m_connected, so the record must be made before the flag
    // changes. Connecting a loose ground records new node 0 and old node -1.
    page.RecordPinReleaseUndo(this, 0, node, m_connected ? 0 : -1, 1);
    m_connected = node == 0 ? 1 : 0;
    return true;
}

bool CDravGround::SetPinNode(CDravPage*, int pin, std::int32_t node, bool)
{
    if (pin != 0 || node > 0)
        return false;
    // Positive nodes were refused above, so what remains is 0, which connects, or a negative
    // number, which releases.
    m_connected = node == 0 ? 1 : 0;
    return true;
}

std::int32_t CDravGround::GetPinNode(int, bool connectedOnly) const
{
    // An unconnected ground answers -1 only to callers that ask for connected pins. UsesNode asks
    // with false, so a ground counts as using node 0 even while loose.
    return connectedOnly && !m_connected ? -1 : 0;
}

void CDravGround::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed)
{
    DrawSymbolItem(*this, dc, scale, dx, dy, greyed, {m_connected ? 0 : -1});
}

std::unique_ptr<CDravDrwgItem> CDravGround::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate ground.");
}

void CDravGround::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    // The cast is unchecked: other must be a ground too.
    std::swap(m_connected, static_cast<CDravGround&>(other).m_connected);
}

// ---- test point ----

void CDravTestPoint::serialize(platform::Archive& ar)
{
    CDravDrwgItem::serialize(ar);
    const bool transfer = IsTransfer(ar);
    auto* varchive = dynamic_cast<symbols::CVersionedArchive*>(&ar);
    CDravDrawing* d = ResolvingDrawing();
    if (ar.isStoring()) {
        if (transfer) {
            if (!d || !varchive)
                throw platform::ArchiveError(platform::ArchiveCause::Generic, "test point without a drawing");
            // The browser gets a copy of the id through a pointer, so storing cannot alter this
            // item's own part id.
            std::int32_t id = m_partId;
            d->Browser().SerializeClipboardPart(varchive, &id);
            d->WriteSymbolRef(ar, d->Browser().GetPartSymbol(m_partId), m_symbol);
        } else {
            // Node numbers below -1 are written as -1, the value for an unconnected pin.
            ar << (m_node < -1 ? std::int32_t(-1) : m_node);
        }
        ar << static_cast<const platform::Object*>(m_partLabel) << static_cast<const platform::Object*>(m_commentLabel);
        return;
    }
    if (transfer) {
        if (!d || !varchive)
            throw platform::ArchiveError(platform::ArchiveCause::Generic, "test point without a drawing");
        std::int32_t id = m_partId;
        d->Browser().SerializeClipboardPart(varchive, &id);
        // The new id must be in place before the next line, which asks the browser for that part's
        // symbol. The order matches the writing side: part, symbol, labels.
        m_partId = id;
        m_symbol = d->ReadSymbolRef(ar, d->Browser().GetPartSymbol(m_partId));
        if (!m_symbol)
            throw platform::ArchiveError(platform::ArchiveCause::Generic,
                                         "the symbol of a pasted test point is missing");
        // The transfer form carries no node number, so a pasted test point starts unconnected.
        m_node = -1;
    } else {
        ar >> m_node;
        if (CheckStoredNode(m_node) < -1)
            m_node = -1;
    }
    m_partLabel = ar.readObjectAs<CDravRelativeLabel>();
    m_commentLabel = ar.readObjectAs<CDravRelativeLabel>();
}

void CDravTestPoint::Rotate()
{
    CDravDrwgItem::Rotate();
    RelocateLabelsAfterRotate();
}

void CDravTestPoint::OnDoubleClick(CDravView& view, std::int32_t, std::int32_t)
{
    StepProperties(view, false);
}

int CDravTestPoint::EditProperties(CDravView& view, std::int32_t, std::int32_t)
{
    return RunPropertySheet(view, true);
}

void CDravTestPoint::RenameNode(CDravView&)
{
    CDravPage* page = GetPage();
    CDravDrawing* d = GetDrawing();
    if (!page || !d)
        return;
    if (m_node == 0) {
        platform::messages().show("It is not possible to rename the ground node.", "Dravmont Error", platform::mb::Ok);
        return;
    }
    // An unconnected test point has no node to rename, and the request ends silently, unlike the
    // ground node above.
    if (m_node < 0)
        return;
    std::string name = d->GetNodeName(m_node);
    bool hide = false;
    // The dialog receives the current name and edits it in place. A result other than 1, or a name
    // left as it was, ends here so that no undo step is made.
    if (d->App().Dialogs().NodeName(*d, m_node, name, hide, false) != 1 || name == d->GetNodeName(m_node))
        return;
    page->RenameNodeWithUndo(m_node, name, 0, true);
    page->InvalidateItemsOnNode(m_node);
    page->RecalcAllItems(1);
}

bool CDravTestPoint::AddToNetlist(std::int32_t configuration)
{
    CDravDrawing* d = GetDrawing();
    if (!d)
        return false;
    // -1 stands for the drawing's current configuration.
    if (configuration == -1)
        configuration = d->CurrentConfigNumber();
    std::vector<std::string> names{d->GetNodeName(m_node)};
    return d->Browser().MAkeDravmont(m_partId, &names, configuration);
}

bool CDravTestPoint::SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node)
{
    m_changed = 1;
    if (pin != 0)
        return false;
    if (node < 0)
        node = -1;
    if (node != m_node) {
        // The old number is kept because m_node is overwritten before the page is told of the
        // change, and the page needs both.
        const std::int32_t old = m_node;
        m_node = node;
        page.ChangePinNodeWithUndo(this, 0, node, old, 1);
    }
    return true;
}

bool CDravTestPoint::SetPinNode(CDravPage*, int pin, std::int32_t node, bool)
{
    if (pin != 0)
        return false;
    // Only kReleasedNode is translated to -1 here; other values are stored as given.
    if (node == kReleasedNode)
        node = -1;
    if (node != m_node) {
        const std::int32_t old = m_node;
        m_node = node;
        // No undo is recorded on this path, so the drawing's node references are moved from the
        // old number to the new one directly. Without a drawing only the field changes.
        if (CDravDrawing* d = GetDrawing())
            d->ReplaceNodeRef(node, old);
    }
    return true;
}

void CDravTestPoint::RefreshLabels(CDravView* view, int& position)
{
    RefreshBrowserLabels(*this, view, position, true, true);
}

int CDravTestPoint::InvertNodeNumbers()
{
    m_node = InvertNode(m_node);
    return 1;
}

void CDravTestPoint::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool greyed)
{
    // With node numbers switched off, a connected pin is passed as 0 in place of its real number,
    // while -1 still goes through so that an unconnected pin stays distinguishable.
    std::int32_t shown = m_node;
    CDravDrawing* d = GetDrawing();
    if (d && !d->Characteristics().on(ItemChars::showNodeNumbers) && m_node >= 0)
        shown = 0;
    DrawSymbolItem(*this, dc, scale, dx, dy, greyed, {shown});
}

void CDravTestPoint::Invalidate(CDravView* view, DeviceContext*)
{
    InvalidateWithLabels(view);
}

std::unique_ptr<CDravDrwgItem> CDravTestPoint::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate test point.");
}

void CDravTestPoint::SwapContents(CDravDrwgItem& other)
{
    CDravDrwgItem::SwapContents(other);
    // The cast needs other to be a test point. The label pointers travel with the node so that
    // each set of contents keeps its own labels.
    auto& o = static_cast<CDravTestPoint&>(other);
    std::swap(m_node, o.m_node);
    std::swap(m_partLabel, o.m_partLabel);
    std::swap(m_commentLabel, o.m_commentLabel);
}

// ---- the browser's two labels ----

void RefreshBrowserLabels(CDravDrwgItem& item, CDravView* view, int& position, bool onCurrentLayer,
                          bool placeCommentOnlyWhenNew)
{
    CDravPage* page = item.GetPage();
    CDravDrawing* d = item.GetDrawing();
    if (!page || !d)
        return;
    CPartBrowserDriver& b = d->Browser();
    const std::string text = b.GetLabel(item.m_partId);
    const std::string comment = b.GetLabelComment(item.m_partId);
    CDravLayer* layer = onCurrentLayer ? page->CurrentLayer() : item.m_layer;
    // Called before a text changes as well as after, so that the area of the old, perhaps longer,
    // text is redrawn too.
    auto repaint = [&](CDravDrwgItem* i) {
        if (view)
            view->InvalidateItemInAllPanes(*i);
        else
            page->InvalidateItemInViews(i);
    };
    if (!comment.empty()) {
        CDravRelativeLabel* label = item.GetCommentLabel();
        bool made = false;
        if (label) {
            if (label->GetShownText() != comment) {
                repaint(label);
                label->SetText(comment, 0);
            }
        } else {
            auto l = std::make_unique<CDravRelativeLabel>(layer, kLabelComment, &item);
            label = l.get();
            // The page takes ownership and the raw pointer is kept for use after the move. If the
            // add is refused that pointer may no longer be valid, so it is cleared below. Each add
            // or remove advances position by one; a text change does not.
            if (page->AddItemWithUndo(std::move(l), position++, layer)) {
                item.SetCommentLabel(label);
                label->SetText(comment, text.empty() ? 0 : 1);
                made = true;
            } else {
                label = nullptr;
            }
        }
        if (label) {
            CDravRelativeLabel* partLabel = item.GetPartLabel();
            // The comment is stacked against the part label only if that label exists, the item is
            // tall and the user has not placed the comment by hand. When placeCommentOnlyWhenNew
            // is set, an existing comment keeps its place.
            if (partLabel && (made || !placeCommentOnlyWhenNew) && item.RecalcRectIsTall() && !label->m_userPlaced) {
                const Rect32 r = partLabel->CalcBoundingRect();
                label->m_x = partLabel->m_x;
                // Offset by the part label's height: a label at y 500 that is 120 high puts the
                // comment at y 380.
                label->m_y = partLabel->m_y - std::abs(r.top - r.bottom);
                label->m_rect = label->CalcBoundingRect();
            }
            // Asked again on each refresh, since the answer depends on the part and not on the
            // label.
            label->m_editable = b.CanEditComment(item.m_partId) ? 1 : 0;
            repaint(label);
        }
    } else if (CDravRelativeLabel* label = item.GetCommentLabel()) {
        repaint(&item);
        page->RemoveItemWithUndo(label, position++);
    }
    if (!text.empty()) {
        CDravRelativeLabel* label = item.GetPartLabel();
        if (label) {
            if (label->GetShownText() != text) {
                repaint(label);
                label->SetText(text, comment.empty() ? 0 : 1);
            }
        } else {
            auto l = std::make_unique<CDravRelativeLabel>(layer, kLabelPart, &item);
            label = l.get();
            if (page->AddItemWithUndo(std::move(l), position++, layer)) {
                item.SetPartLabel(label);
                label->SetText(text, comment.empty() ? 0 : 1);
            } else {
                label = nullptr;
            }
        }
        if (label)
            repaint(label);
    } else if (CDravRelativeLabel* label = item.GetPartLabel()) {
        repaint(&item);
        page->RemoveItemWithUndo(label, position++);
    }
}

} // namespace schematic
