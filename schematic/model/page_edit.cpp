// The page's edit operations: moving, rotating, mirroring, text and symbol
// changes, erasing, selecting and drawing the layers.
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/pin_index.h"
#include "schematic/model/wire.h"
#include "symbols/gdi_utils.h"

#include <algorithm>
#include <cmath>

namespace schematic {

namespace {
void NoMemory(const char* text)
{
    platform::messages().show(text, "", platform::mb::Ok);
}
// Decorations are shapes and labels; a move does not snap them to the grid.
bool IsDecoration(const CDravDrwgItem* i)
{
    return platform::objectCast<CDravDrwgShape>(i) || platform::objectCast<CDravLabel>(i);
}
} // namespace

// Shifts the selection by one common offset, limited so that its joint box stays within the given
// bounds. Without a view the items are only dragged. With a view the move is also snapped,
// recorded for undo and followed by the update of the attached wires.
void CDravPage::MoveSelectedItems(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, std::int32_t left,
                                  std::int32_t top, std::int32_t right, std::int32_t bottom, bool first,
                                  CDravView* view)
{
    Rect32 u{};
    std::vector<CDravDrwgItem*> selected;
    for (CDravDrwgItem* i : AllItems())
        if (i->m_selected) {
            selected.push_back(i);
            symbols::UnionRectEx(u, u, i->GetRect(false));
        }
    // Each offset is cut to the room left: with right at 1000 and the box ending at 900, a dx of
    // 150 becomes 100. Here y grows upwards, so top is the larger bound. If the box is larger than
    // the bounds, the limit applied last wins, which is left for dx and top for dy. The 64-bit
    // differences cannot overflow.
    u = NormalRect(u);
    dx = std::min<std::int64_t>(dx, std::int64_t(right) - u.right);
    dx = std::max<std::int64_t>(dx, std::int64_t(left) - u.left);
    dy = std::max<std::int64_t>(dy, std::int64_t(bottom) - u.bottom);
    dy = std::min<std::int64_t>(dy, std::int64_t(top) - u.top);
    const bool moved = dx != 0 || dy != 0;
    const EditorPreferences& prefs = Preferences();
    if (moved || first) {
        if (view)
            m_group = 0;
        for (CDravDrwgItem* item : selected) {
            // The copy has to be taken before Drag changes the item, as it is the state that undo
            // returns to.
            std::unique_ptr<CDravDrwgItem> copy = view ? item->Duplicate() : nullptr;
            item->Drag(dc, scale, dx, dy, first, view);
            if (!view)
                continue;
            // Shapes, labels and art keep their free position. For the others the box must be
            // computed again, because snapping can shift the item after the drag.
            if (prefs.snapToGrid && !IsDecoration(item) && !platform::objectCast<CDravArt>(item)) {
                const Point32 p = prefs.SnapPointToGrid({item->m_x, item->m_y});
                item->m_x = p.x;
                item->m_y = p.y;
                item->m_rect = item->CalcBoundingRect();
            }
            if (copy)
                RecordAttributeUndo(item, std::move(copy), 1);
            // Connecting the bus can change it once more after the first undo record, so a second
            // copy is taken just before and recorded separately.
            if (auto* bus = platform::objectCast<CDravBus>(item)) {
                std::unique_ptr<CDravDrwgItem> second = bus->Duplicate();
                ConnectBus(bus, false, nullptr);
                if (second)
                    RecordAttributeUndo(bus, std::move(second), 1);
            }
            m_redo.reset();
        }
    }
    if (!view)
        return;
    if (moved) {
        RubberbandAfterDrag(true);
        MarkModified();
    } else {
        // Nothing moved, so the pins and bus tally held for an update are dropped; otherwise the
        // next edit would find them.
        m_edited.RemoveAll();
        m_neighbours.RemoveAll();
        m_busTally.clear();
    }
    m_group = 0;
}

// Relative labels are passed over here. The shift makes no undo record and does not mark the page
// as modified.
void CDravPage::OffsetAllItems(std::int32_t dx, std::int32_t dy)
{
    for (CDravDrwgItem* i : AllItems()) {
        if (platform::objectCast<CDravRelativeLabel>(i))
            continue;
        i->m_x += dx;
        i->m_y += dy;
        i->m_rect = i->CalcBoundingRect();
    }
}

void CDravPage::ResizeItemWithUndo(DeviceContext* dc, double scale, std::int32_t devDx, std::int32_t devDy,
                                   std::int32_t dx, std::int32_t dy, CDravDrwgItem* item, int handle, bool first,
                                   CDravView* view)
{
    std::unique_ptr<CDravDrwgItem> copy = view ? item->Duplicate() : nullptr;
    item->Reshape(dc, scale, devDx, devDy, dx, dy, handle, first, view);
    if (view && copy) {
        RecordAttributeUndo(item, std::move(copy), 1, false);
        MarkModified();
    }
}

// Turns one item in place and then repairs its connections. The order matters: the pins are
// collected at their old positions, the item is turned, its old map entries are removed, node
// numbers are adjusted, and only then are the new positions looked up.
static bool TurnItem(CDravPage& page, CDravDrwgItem* item, bool mirror)
{
    if (!item)
        return false;
    // A bus has no pins, but its breakouts turn with it.
    auto* bus = platform::objectCast<CDravBus>(item);
    // Items with fewer than two pins skip the update of connections and node numbers.
    const bool pins = item->GetPinCount() > 1 || bus;
    if (pins)
        page.CollectPinsForUpdate(item);
    std::unique_ptr<CDravDrwgItem> copy = item->Duplicate();
    page.StartGroup();
    if (mirror)
        item->Mirror();
    else
        item->Rotate();
    item->m_rect = item->CalcBoundingRect();
    if (!copy) {
        NoMemory(mirror ? "Not enough memory to flip item." : "Not enough memory to rotate item.");
    } else {
        page.RecordAttributeUndo(item, std::move(copy), 1);
    }
    if (page.GetDrawing())
        page.GetDrawing()->SetModifiedFlag(true);
    if (pins) {
        std::vector<CDravDrwgItem*> moved{item};
        if (bus)
            for (CDravBreakout* b : bus->Breakouts(false))
                moved.push_back(b);
        // All moved items lose their old entries before the node numbers are adjusted, so that no
        // breakout is still connected at the place it has left.
        for (CDravDrwgItem* m : moved)
            page.DisconnectItems(m);
        page.AdjustNodeNumbers(true);
        for (CDravDrwgItem* m : moved)
            page.ConnectItems(m);
    } else {
        page.EditedPins().RemoveAll();
        page.NeighbourPins().RemoveAll();
    }
    page.StartGroup();
    return true;
}

bool CDravPage::RotateItem(CDravDrwgItem* item)
{
    return TurnItem(*this, item, false);
}
bool CDravPage::FlipItem(CDravDrwgItem* item)
{
    return TurnItem(*this, item, true);
}

// Turns the selected items as a group about the centre of their joint box, unlike TurnItem, which
// leaves an item's own position alone. Relative labels are not turned by themselves. The result is
// false only if nothing is left to turn.
bool CDravPage::RotateOrFlipSelection(CDravView* view, bool mirror)
{
    std::vector<CDravDrwgItem*> items;
    Rect32 u{};
    for (CDravDrwgItem* i : AllItems()) {
        if (!i->m_selected || platform::objectCast<CDravRelativeLabel>(i))
            continue;
        items.push_back(i);
        symbols::UnionRectEx(u, u, i->CalcBoundingRect());
        // The part and comment labels widen the box, so they also influence where the centre
        // falls.
        for (CDravRelativeLabel* l : {i->GetPartLabel(), i->GetCommentLabel()})
            if (l)
                symbols::UnionRectEx(u, u, l->CalcBoundingRect());
    }
    if (items.empty())
        return false;
    // The centre is rounded to a multiple of the grid pitch, so that items on the grid land on it
    // again. With a pitch of 100, left 130 and right 590 the middle is 360 and cx becomes 300. The
    // lower limit of 1 prevents a division by zero.
    const std::int64_t s = std::max(1, Preferences().GridPitch());
    const std::int64_t cx = s * ((std::int64_t(u.left) + u.right) / 2 / s);
    const std::int64_t cy = s * ((std::int64_t(u.top) + u.bottom) / 2 / s);
    // The pins are looked up through an index of the page's pins while
    // nothing moves: before the turn, and after it while the node numbers
    // are put right (what joins or breaks a wire drops the index).
    {
        PinIndex before(*this);
        for (CDravDrwgItem* i : items) {
            DisconnectItems(i);
            CollectPinsForUpdate(i);
        }
    }
    m_group = 0;
    for (CDravDrwgItem* i : items) {
        std::unique_ptr<CDravDrwgItem> copy = i->Duplicate();
        auto* label = platform::objectCast<CDravLabel>(i);
        const Point32 ref = label ? label->GetTextCentre() : Point32{i->m_x, i->m_y};
        // For a centre of (300, 200) and a point at (500, 200), mirroring gives (100, 200) and
        // rotating gives (300, 0), a quarter turn clockwise with y growing upwards.
        const std::int64_t nx = mirror ? 2 * cx - ref.x : cx - cy + ref.y;
        const std::int64_t ny = mirror ? ref.y : cy + cx - ref.x;
        // A label is placed by the centre of its text, the same point that was taken as its
        // reference above.
        if (label) {
            label->MoveTextCentreTo(static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny));
        } else {
            i->m_x = static_cast<std::int32_t>(nx);
            i->m_y = static_cast<std::int32_t>(ny);
            i->m_rect = i->CalcBoundingRect();
        }
        if (mirror)
            i->Mirror();
        else
            i->Rotate();
        if (copy)
            RecordAttributeUndo(i, std::move(copy), 1);
        m_redo.reset();
        MarkModified();
        // The turn can change the extent, so the box is computed again before the views are told
        // which area to repaint.
        i->m_rect = i->CalcBoundingRect();
        if (view)
            view->InvalidateItemInAllPanes(*i);
    }
    PinIndex after(*this);
    AdjustNodeNumbers(true);
    // Adjusting the node numbers can take an item off its layer, for instance when wires are
    // joined; such an item must not enter the maps again.
    for (CDravDrwgItem* i : items)
        if (i->m_layer && i->m_layer->Contains(i))
            ConnectItems(i);
    return true;
}

// With cont zero the change starts a new undo group. If SetText returns false the label is removed
// instead, and the copy taken here is discarded.
bool CDravPage::SetItemTextWithUndo(CDravLabel* label, const std::string& text, int cont, int flag)
{
    std::unique_ptr<CDravDrwgItem> copy = label->Duplicate();
    if (!copy) {
        NoMemory("Not enough memory to modify item.");
        return false;
    }
    if (!cont)
        m_group = 0;
    if (!label->SetText(text, flag))
        return RemoveItemWithUndo(label, 1);
    RecordAttributeUndo(label, std::move(copy), 1);
    MarkModified();
    return true;
}

// Works in two calls. The first, with begin true, keeps a copy of the label and opens the edit;
// the second closes it and compares the text with that copy. An end without a matching begin
// returns false and records nothing.
bool CDravPage::BeginEndLabelEdit(CDravView& view, CDravLabel* label, bool begin, std::int32_t x, std::int32_t y)
{
    if (!label)
        return false;
    if (begin) {
        std::unique_ptr<CDravDrwgItem> copy = label->Duplicate();
        if (!copy) {
            NoMemory("Not enough memory for undo.");
            return false;
        }
        if (!label->BeginEdit(view, x, y))
            return false;
        // The pending state is set only once the edit has really opened, so a failed start leaves
        // nothing behind for a later end call.
        m_labelTyped = label;
        m_labelBeforeTyping = std::move(copy);
        return true;
    }
    const bool holdsText = label->EndEdit();
    // The kept copy counts only for the label it was made from. It is cleared in either case, so
    // it cannot be applied to a later edit.
    std::unique_ptr<CDravDrwgItem> before = label == m_labelTyped ? std::move(m_labelBeforeTyping) : nullptr;
    m_labelTyped = nullptr;
    m_labelBeforeTyping.reset();
    if (!before || !ContainsItem(label))
        return false;
    const auto& old = static_cast<const CDravLabel&>(*before);
    if (holdsText && old.m_text.m_text == label->m_text.m_text) {
        // Nothing typed: the box the edit window measured is not kept either.
        label->SwapContents(*before);
        return true;
    }
    m_group = 0;
    // The typed change is recorded before an emptied label is removed, so the text from before the
    // edit is still available to undo.
    RecordAttributeUndo(label, std::move(before), 1);
    if (!holdsText)
        RemoveItemWithUndo(label, 1);
    MarkModified();
    return true;
}

// A negative slot keeps the label's present one. If SetNode returns false the label is removed,
// after being detached so that its owner does not keep pointing to it.
bool CDravPage::SetNodeLabelWithUndo(CDravRelativeLabel* label, std::int32_t node, int slot)
{
    std::unique_ptr<CDravDrwgItem> copy = label->Duplicate();
    if (!copy) {
        NoMemory("Not enough memory to modify item.");
        return false;
    }
    if (!label->SetNode(node, slot < 0 ? label->m_slot : slot)) {
        if (label->m_owner)
            label->AttachToOwner(nullptr);
        return RemoveItemWithUndo(label, 1);
    }
    RecordAttributeUndo(label, std::move(copy), 1);
    MarkModified();
    return true;
}

// Sets the position as given, without snapping to the grid and without updating connections or
// node numbers.
bool CDravPage::MoveItemWithUndo(CDravDrwgItem* item, std::int32_t x, std::int32_t y)
{
    std::unique_ptr<CDravDrwgItem> copy = item->Duplicate();
    item->m_x = x;
    item->m_y = y;
    item->m_rect = item->CalcBoundingRect();
    if (copy)
        RecordAttributeUndo(item, std::move(copy), 1);
    MarkModified();
    return true;
}

bool CDravPage::RelocateLabelWithUndo(CDravRelativeLabel* label, int flag)
{
    std::unique_ptr<CDravDrwgItem> copy = label->Duplicate();
    if (!copy) {
        NoMemory("Not enough memory to modify item.");
        return false;
    }
    // If no place is found the function leaves without an undo record and without marking the page
    // as modified.
    if (!label->PlaceNextToOwner(flag != 0))
        return false;
    RecordAttributeUndo(label, std::move(copy), 1);
    MarkModified();
    return true;
}

// Applies an attribute change to every selected item, recording each one's former state as one undo group.
template <class Change>
void CDravPage::ChangeSelectionUndoable(CDravView* view, Change change)
{
    // Setting the group to zero here separates the change from earlier edits; doing so again at
    // the end keeps later ones out of it.
    m_group = 0;
    bool any = false;
    for (CDravDrwgItem* i : IncludedItems()) {
        if (!i->m_selected)
            continue;
        // The copy must precede the change. If it cannot be made, the change still applies to this
        // item, and the user is told that undo is not available for it.
        std::unique_ptr<CDravDrwgItem> copy = i->Duplicate();
        change(*i);
        if (view)
            view->InvalidateItemInAllPanes(*i);
        if (copy)
            RecordAttributeUndo(i, std::move(copy), 1);
        else
            NoMemory("Not enough memory for undo.");
        any = true;
    }
    if (any)
        MarkModified();
    m_group = 0;
}

void CDravPage::SetSelectionJustifyUndoable(CDravView* view, int justification)
{
    ChangeSelectionUndoable(view, [&](CDravDrwgItem& i) { i.SetJustifyId(justification); });
}

void CDravPage::SetSelectionFontUndoable(CDravView* view, const platform::LogFont& font)
{
    ChangeSelectionUndoable(view, [&](CDravDrwgItem& i) { i.SetFont(&font); });
}

// Exchanges the symbol of matching items on the included layers. The result is false only if
// selectedOnly is set and a selected item carries some other symbol; selected items without a
// symbol do not count against it.
bool CDravPage::ReplaceSymbol(CDravSymbol* oldSymbol, CDravSymbol* newSymbol, const std::string& name,
                              bool selectedOnly)
{
    bool answer = true;
    m_group = 0;
    for (CDravDrwgItem* i : IncludedItems()) {
        if (selectedOnly && !i->m_selected)
            continue;
        // A match is the same object or one that IsEqual accepts. Items without a symbol are ruled
        // out first, so a null oldSymbol matches nothing.
        if (!i->m_symbol || !(i->m_symbol == oldSymbol || (oldSymbol && i->m_symbol->IsEqual(*oldSymbol)))) {
            if (selectedOnly && i->m_symbol)
                answer = false;
            continue;
        }
        // The pins are collected while the old symbol is in place, since the new one may have them
        // elsewhere.
        CollectPinsForUpdate(i);
        std::unique_ptr<CDravDrwgItem> copy = i->Duplicate();
        if (!copy) {
            NoMemory("Not enough memory for undo.");
            // Items already exchanged stay so, and the node numbers are still adjusted for them
            // below.
            break;
        }
        // The item is invalidated before and after the exchange, so that both the old and the new
        // extent are repainted.
        InvalidateItemInViews(i);
        CDravSymbol* was = i->m_symbol;
        i->SetSymbol(newSymbol);
        // The use counts move by one per item: exchanging three items takes three from the old
        // symbol and adds three to the new one.
        if (m_drawing) {
            m_drawing->AddSymbolUse(was, -1);
            m_drawing->AddSymbolUse(newSymbol, 1);
            if (i->m_partId >= 0 && !name.empty())
                m_drawing->Browser().SetPartSymbol(i->m_partId, name);
        }
        i->m_rect = i->CalcBoundingRect();
        InvalidateItemInViews(i);
        RecordAttributeUndo(i, std::move(copy), 1);
        MarkModified();
    }
    AdjustNodeNumbers(true);
    return answer;
}

// Works in stages: the full list of items is gathered, then their pins are collected, and only
// then does anything leave the page. Removing items during the first loops would change the lists
// they run over.
void CDravPage::EraseSelected(CDravView* view)
{
    std::vector<CDravLayer*> layers = IncludedLayers();
    // Layers named with the prefix OP: are searched even when not included, so that labels there
    // do not outlive the items they belong to.
    if (m_drawing)
        for (const auto& l : m_layers)
            if (m_drawing->GetLayerName(l->m_number).rfind("OP:", 0) == 0 &&
                std::find(layers.begin(), layers.end(), l.get()) == layers.end())
                layers.push_back(l.get());
    std::vector<CDravDrwgItem*> doomed;
    auto add = [&](CDravDrwgItem* i) {
        if (std::find(doomed.begin(), doomed.end(), i) == doomed.end())
            doomed.push_back(i);
    };
    for (CDravLayer* l : layers)
        for (const auto& p : l->Items()) {
            CDravDrwgItem* i = p.get();
            if (i->m_selected) {
                add(i);
                // Erasing a wire's label by itself sets the wire's m_labelHidden, which records on
                // the wire that the label was taken away.
                if (auto* rl = platform::objectCast<CDravRelativeLabel>(i))
                    if (auto* w = platform::objectCast<CDravWire>(rl->m_owner))
                        w->m_labelHidden = 1;
            }
        }
    // A second pass adds what depends on a selected item without being selected itself: the
    // breakouts of a bus and the labels of an owner. An item found in both passes is listed once.
    for (CDravLayer* l : layers)
        for (const auto& p : l->Items()) {
            if (auto* b = platform::objectCast<CDravBreakout>(p.get()); b && b->m_bus && b->m_bus->m_selected)
                add(b);
            if (auto* rl = platform::objectCast<CDravRelativeLabel>(p.get());
                rl && rl->m_owner && rl->m_owner->m_selected)
                add(rl);
        }
    for (CDravDrwgItem* i : doomed)
        if (!platform::objectCast<CDravRelativeLabel>(i))
            CollectPinsForUpdate(i);
    bool any = false;
    // Labels go before their owners, so that an owner never points to a label
    // that has left the page.
    std::stable_partition(doomed.begin(), doomed.end(),
                          [](CDravDrwgItem* i) { return platform::objectCast<CDravRelativeLabel>(i) != nullptr; });
    for (CDravDrwgItem* i : doomed) {
        // An earlier removal may have taken this item off its layer already. Since any is set only
        // after a real removal, the first one passes 0 even if items were skipped before it.
        if (!i->m_layer || !i->m_layer->Contains(i))
            continue;
        if (view)
            view->InvalidateItemInAllPanes(*i);
        RemoveItemWithUndo(i, any ? 1 : 0);
        any = true;
    }
    AdjustNodeNumbers(false);
    RecalcAllItems(any ? 1 : 0);
}

void CDravPage::RemoveEmptyOPLabels(CDravView*, CDravLayer* layer)
{
    if (!layer)
        return;
    // The labels are listed first because removing one changes the layer's item list.
    std::vector<CDravDrwgItem*> doomed;
    for (const auto& p : layer->Items()) {
        auto* l = platform::objectCast<CDravLabel>(p.get());
        if (l && (platform::objectCast<COPLabel>(l) || platform::objectCast<CRelOPLabel>(l)) &&
            l->GetShownText().empty())
            doomed.push_back(l);
    }
    bool first = true;
    for (CDravDrwgItem* i : doomed) {
        RemoveItemWithUndo(i, first ? 0 : 1);
        first = false;
    }
}

// Command 32782 limits the change to the current layer, also when deselecting. Otherwise command
// 32784 and any deselection cover all layers, so that nothing stays selected on an excluded one,
// while a plain selection covers the included layers.
void CDravPage::SelectItems(bool select, CDravView* view, int command)
{
    std::vector<CDravLayer*> layers;
    if (command == 32782) {
        if (m_currentLayer)
            layers.push_back(m_currentLayer);
    } else if (command == 32784 || !select) {
        for (const auto& l : m_layers)
            layers.push_back(l.get());
    } else {
        layers = IncludedLayers();
    }
    for (CDravLayer* l : layers)
        for (const auto& p : l->Items()) {
            CDravDrwgItem* i = p.get();
            const bool before = i->m_selected != 0;
            i->SetSelect(select);
            // The state is read back after SetSelect, so only items whose selection really changed
            // are repainted.
            if (view && before != (i->m_selected != 0))
                view->InvalidateItemInAllPanes(*i);
        }
}

void CDravPage::SelectItemsInRect(const Rect32& rect, CDravView* view)
{
    for (CDravDrwgItem* i : IncludedItems()) {
        const Rect32 r = i->GetRect(false);
        // Both corners of the item's box must lie inside: with a rectangle from 0 to 100, an item
        // from 90 to 110 is not taken. Items already selected stay selected.
        if (symbols::PtInRectEx(rect, r.left, r.top) && symbols::PtInRectEx(rect, r.right, r.bottom)) {
            i->SetSelect(true);
            if (view)
                view->InvalidateItemInAllPanes(*i);
        }
    }
}

// With allLayers false only items on the current layer are touched, and none if there is no
// current layer. They are then repainted even if their highlight did not change.
void CDravPage::SetHighlight(bool value, CDravView* view, bool allLayers)
{
    const std::vector<CDravDrwgItem*> items =
        allLayers ? AllItems() : (m_currentLayer ? ItemsOf(nullptr, true) : std::vector<CDravDrwgItem*>{});
    for (CDravDrwgItem* i : items) {
        if (!allLayers && i->m_layer != m_currentLayer)
            continue;
        const bool changed = (i->m_highlighted != 0) != value;
        i->m_highlighted = value ? 1 : 0;
        if (view && (changed || !allLayers))
            view->InvalidateItemInAllPanes(*i);
    }
}

// An empty selection also gives true. Art counts as decoration only if includeArt is set.
bool CDravPage::SelectionIsDecorationOnly(bool includeArt) const
{
    for (CDravDrwgItem* i : AllItems())
        if (i->m_selected && !IsDecoration(i) && !(includeArt && platform::objectCast<CDravArt>(i)))
            return false;
    return true;
}

// Opens the properties of one item after another, for as long as the dialog asks to go on. Result
// 1113 opens it again for the same item, 1053 goes forward, 1054 goes back, and anything else ends
// the loop.
void CDravPage::FindNext(CDravDrwgItem* item, CDravView& view, std::int32_t x, std::int32_t y)
{
    CDravDrwgItem* start = item;
    bool firstDialog = true;
    while (item) {
        item->SetSelect(true);
        view.InvalidateItemInAllPanes(*item);
        int result;
        do {
            result = item->EditProperties(view, x, y);
        } while (result == 1113);
        view.InvalidateItemInAllPanes(*item);
        if (result != 1053 && result != 1054)
            break;
        // The labels of the starting item are deselected once, as the step to the next item below
        // deselects only the item itself.
        if (firstDialog)
            for (CDravRelativeLabel* l : {item->GetPartLabel(), item->GetCommentLabel()})
                if (l)
                    l->SetSelect(false);
        firstDialog = false;
        const bool forward = result == 1053;
        CDravLayer* layer = item->m_layer;
        CDravDrwgItem* found = nullptr;
        CDravDrwgItem* at = item;
        // Walks the items of a layer and, at its end, enters the next included layer from its near
        // side; a null at means that the layer has just been entered. The guard ends the search
        // after a million steps, which matters if neither a part nor the starting item can be
        // reached.
        for (std::size_t guard = 0; guard < 1000000 && layer; ++guard) {
            CDravDrwgItem* next = at ? (forward ? layer->NextItemOf(at) : layer->PrevItemOf(at))
                                     : (forward ? layer->FirstItem() : layer->LastItem());
            if (!next) {
                layer = forward ? NextIncludedLayerCyclic(layer) : PrevIncludedLayerCyclic(layer);
                at = nullptr;
                continue;
            }
            at = next;
            // The starting item is tested before the part number, so a full circle is announced
            // and stops there even if that item is not a part.
            if (next == start) {
                platform::messages().show("Starting over from the initial part.", "", platform::mb::Ok);
                found = next;
                break;
            }
            if (next->m_partId >= 0) {
                found = next;
                break;
            }
        }
        if (!found)
            break;
        // The current layer follows the item found, both on the page and in the drawing.
        if (found->m_layer != m_currentLayer && found->m_layer) {
            m_currentLayer = found->m_layer;
            if (m_drawing)
                m_drawing->SetCurrentLayer(found->m_layer->m_number);
        }
        view.ScrollItemIntoView(*found);
        item->SetSelect(false);
        view.InvalidateItemInAllPanes(*item);
        item = found;
        // The given point belongs to the first item only; the dialogs after it get zero.
        x = y = 0;
    }
    if (m_drawing && m_drawing->Browser().IsDirty())
        MarkModified();
}

// Layers whose names start with OP: or WF: are held back and drawn after the ordinary ones, WF:
// last, so they lie on top. Their m_kind is set on the way. Without a drawing the names are empty
// and the layers are drawn in their list order.
void CDravPage::DrawLayers(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool selectedOnly)
{
    CDravLayer* op = nullptr;
    CDravLayer* wf = nullptr;
    for (CDravLayer* l : IncludedLayers()) {
        const std::string name = m_drawing ? m_drawing->GetLayerName(l->m_number) : std::string();
        if (name.rfind("OP:", 0) == 0) {
            l->m_kind = CDravLayer::OperatingPoint;
            op = l;
            continue;
        }
        if (name.rfind("WF:", 0) == 0) {
            l->m_kind = CDravLayer::Waveform;
            wf = l;
            continue;
        }
        l->Draw(dc, scale, dx, dy, selectedOnly, false);
    }
    if (op)
        op->Draw(dc, scale, dx, dy, selectedOnly, false);
    if (wf)
        wf->Draw(dc, scale, dx, dy, selectedOnly, false);
}

// Draws the excluded layers in grey and then the included ones again, so that the grey lines do
// not cover them.
void CDravPage::DrawExcludedLayers(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy)
{
    const platform::Pen oldPen =
        dc.selectPen(platform::Pen::create(platform::PS_SOLID, 0, platform::rgb(192, 192, 192)));
    const platform::Brush oldBrush = dc.selectBrush(platform::Brush::hollow());
    const platform::ColorRef oldText = dc.setTextColor(platform::rgb(192, 192, 192));
    bool any = false;
    for (const auto& l : m_layers)
        if (!IsIncluded(l.get())) {
            l->Draw(dc, scale, dx, dy, false, true);
            any = true;
        }
    // The former colours and tools must be back before DrawLayers runs, or the included layers
    // would start out with the grey ones.
    dc.setTextColor(oldText);
    dc.selectBrush(oldBrush);
    dc.selectPen(oldPen);
    if (any)
        DrawLayers(dc, scale, dx, dy, false);
}

// Exchanges only the pointer, on all layers and for exactly this symbol object. Unlike
// ReplaceSymbol it records no undo and leaves use counts, bounding boxes and node numbers alone.
void CDravPage::ReplaceSymbolUses(CDravSymbol* from, CDravSymbol* to)
{
    for (CDravDrwgItem* i : AllItems())
        if (i->m_symbol == from)
            i->m_symbol = to;
}

} // namespace schematic
