/*
 * Keeps the layers of a schematic page and carries out edits on their items so that they can be
 * undone and redone. The page owns its layers, and the layers own the items. An edit changes the
 * page, pushes records for its reversal on m_undo and drops m_redo; m_group numbers the records of
 * one edit from 0. Undo and Redo go through Replay, which hands records to ApplyRecord until it
 * has done number 0 and moves each to the other chain. DeleteItem and RestoreItem keep node
 * references, connections and the part browser in step when an item leaves or returns.
 */
#include "schematic/model/page.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/config.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"

#include <algorithm>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravPage, platform::Object, 2 | platform::kVersionableSchema)

namespace {
// The connected flag of a wire end or breakout pin; null for other items.
std::int32_t* ConnectedFlag(CDravDrwgItem* item, int pin)
{
    // A pin number out of range gives null as well, so callers need only test the pointer before
    // they read or write the flag.
    if (auto* w = platform::objectCast<CDravWire>(item))
        return pin == 0 || pin == 1 ? &w->m_endConnected[pin] : nullptr;
    if (auto* b = platform::objectCast<CDravBreakout>(item))
        return pin >= 0 && pin < b->GetPinCount() ? &b->m_connected[static_cast<std::size_t>(pin)] : nullptr;
    return nullptr;
}

void NoMemoryForUndo()
{
    platform::messages().show("Not enough memory for undo.", "", platform::mb::Ok);
}
} // namespace

CDravUndoRecord::~CDravUndoRecord()
{
    // Free the chain behind iteratively: long chains must not recurse deeply.
    std::unique_ptr<CDravUndoRecord> n = std::move(next);
    // The assignment empties n->next before it frees the old record, so the destructor of that
    // record finds no chain behind it and returns at once.
    while (n)
        n = std::move(n->next);
}

CDravPage::CDravPage() = default;

CDravPage::CDravPage(CDravDrawing* drawing, std::int32_t number) : m_drawing(drawing), m_number(number) {}

CDravPage::~CDravPage()
{
    // The undo records hold plain pointers to items and layers, so both chains are freed while the
    // layers still exist. The layers go last, from the back of the list.
    m_chars.reset();
    m_undo.reset();
    m_redo.reset();
    m_edited.RemoveAll();
    m_neighbours.RemoveAll();
    m_busTally.clear();
    while (!m_layers.empty())
        m_layers.pop_back();
}

CDravApp* CDravPage::App() const
{
    // Null for a page without a drawing; Preferences and DeleteItem depend on that and test the
    // result.
    return m_drawing ? &m_drawing->App() : nullptr;
}

const EditorPreferences& CDravPage::Preferences() const
{
    const CDravApp* app = App();
    return app ? app->Preferences() : DefaultPreferences();
}

CDravView* CDravPage::View() const
{
    return m_drawing ? m_drawing->FindViewOfPage(this) : nullptr;
}

void CDravPage::MarkModified()
{
    if (m_drawing)
        m_drawing->SetModifiedFlag(true);
}

// ---- undo records ----

std::unique_ptr<CDravUndoRecord> CDravPage::NewRecord(int kind, CDravDrwgItem* item, CDravLayer* layer, bool numbered)
{
    // A numbered record takes the next number of the open group. Callers set m_group to 0 to start
    // a group, so an edit of three records carries 0, 1 and 2, with 2 at the head of the chain. An
    // unnumbered record leaves the counter alone.
    auto rec = std::make_unique<CDravUndoRecord>();
    rec->kind = kind;
    rec->item = item;
    rec->layer = layer;
    if (numbered)
        rec->sequence = m_group++;
    return rec;
}

void CDravPage::Push(std::unique_ptr<CDravUndoRecord> rec)
{
    // With recording off the record is freed on return, and with it an item it holds in saved. A
    // caller that has moved an item into the record must not touch that item afterwards.
    if (!m_recording)
        return;
    rec->next = std::move(m_undo);
    m_undo = std::move(rec);
}

// Counts single records, not edits: one edit of three records adds 3.
int CDravPage::UndoCount() const
{
    int n = 0;
    for (const CDravUndoRecord* r = m_undo.get(); r; r = r->next.get())
        ++n;
    return n;
}

std::string CDravPage::DescribeUndoGroup() const
{
    // Walks from the newest record back to the one numbered 0, which is the stretch that one Undo
    // would replay. The item is taken from rec.item if it is on the page and from rec.saved if the
    // record owns it.
    std::string out;
    for (const CDravUndoRecord* r = m_undo.get(); r; r = r->next.get()) {
        const CDravDrwgItem* item = r->item ? r->item : r->saved.get();
        out += "kind " + std::to_string(r->kind) + " seq " + std::to_string(r->sequence) + " value " +
               std::to_string(r->value) + " ref " + std::to_string(r->reference) + " item " +
               (item ? std::string(item->runtimeClass().name()) + " at " + std::to_string(item->GetLocation().x) + "," +
                           std::to_string(item->GetLocation().y)
                     : std::string("-")) +
               "\n";
        if (r->sequence == 0)
            break;
    }
    return out;
}

void CDravPage::DeleteUndoChains()
{
    m_undo.reset();
    m_redo.reset();
}

bool CDravPage::AddItemWithUndo(std::unique_ptr<CDravDrwgItem> item, int cont, CDravLayer* layer)
{
    // Without a layer the item goes to the current one. If there is none either, the call fails
    // and the item is freed, since ownership came in with the parameter.
    if (!layer)
        layer = m_currentLayer;
    if (!layer || !item)
        return false;
    // A nonzero cont adds the record to the group already open, so that one Undo reverses several
    // calls together.
    if (!cont)
        m_group = 0;
    // Taken before the move, which leaves the unique_ptr empty; the record needs the address
    // afterwards.
    CDravDrwgItem* raw = item.get();
    raw->m_layer = layer;
    m_pinIndex = nullptr;
    if (!layer->AddItem(std::move(item)))
        return false;
    // The item is on its layer by now. If no record can be allocated, the user is told and the add
    // stands, so the method still returns true.
    try {
        Push(NewRecord(3, raw, layer, true));
    } catch (const std::bad_alloc&) {
        NoMemoryForUndo();
    }
    // Redo records hold the other half of a swap with the page as it was before this edit. They no
    // longer fit once the page has changed, so a new edit drops them.
    m_redo.reset();
    MarkModified();
    return true;
}

bool CDravPage::RemoveItemWithUndo(CDravDrwgItem* item, int cont)
{
    if (!item || !item->m_layer)
        return false;
    CDravLayer* layer = item->m_layer;
    // The index has to be read while the item is still on the layer; the undo record needs it
    // below.
    const int index = layer->IndexOf(item);
    std::unique_ptr<CDravDrwgItem> owned = layer->RemoveItem(item);
    if (!owned)
        return false;
    m_pinIndex = nullptr;
    // The group must be opened before DeleteItem, which can push records of its own for test
    // points it detaches. Those come first and the removal follows, so Undo, which runs from the
    // newest, puts the item back before it attaches the test points to it again.
    if (!cont)
        m_group = 0;
    DeleteItem(layer, item, false);
    auto rec = NewRecord(4, nullptr, layer, true);
    // Undo puts the item back at its place in the drawing order.
    rec->value = index;
    rec->saved = std::move(owned);
    Push(std::move(rec));
    m_redo.reset();
    MarkModified();
    return true;
}

bool CDravPage::RecordAttributeUndo(CDravDrwgItem* item, std::unique_ptr<CDravDrwgItem> saved, int kind, bool numbered)
{
    // The caller makes the copy before it changes the item. Without a copy nothing can be swapped
    // back, so no record is pushed and the redo chain stays.
    if (!saved)
        return false;
    try {
        // Setting the layer here tells SwapRecordedContents that the item has not changed layers;
        // MoveItemToLayer passes null for the opposite case.
        auto rec = NewRecord(kind, item, item ? item->m_layer : nullptr, numbered);
        rec->saved = std::move(saved);
        Push(std::move(rec));
    } catch (const std::bad_alloc&) {
        NoMemoryForUndo();
        return false;
    }
    m_redo.reset();
    return true;
}

bool CDravPage::RecordPartRenumberUndo(CDravDrwgItem* item, std::int32_t refNumber, std::int32_t pkgIndex)
{
    auto rec = NewRecord(9, item, item ? item->m_layer : nullptr, true);
    rec->reference = refNumber;
    // The package index is kept in 16 bits, so -1 is stored as 65535. SwapPartReference applies
    // the same mask when it swaps the value.
    rec->value = pkgIndex & 0xFFFF;
    Push(std::move(rec));
    m_redo.reset();
    return true;
}

bool CDravPage::RecordPartLabelUndo(CDravDrwgItem* item, const std::string& previousLabel)
{
    auto rec = NewRecord(9, item, item ? item->m_layer : nullptr, true);
    // Kind 9 serves both labels and renumbering, and SwapPartReference tells them apart by whether
    // the text is empty. The label passed in must therefore not be empty.
    rec->text = previousLabel;
    Push(std::move(rec));
    m_redo.reset();
    return true;
}

bool CDravPage::RenameNodeWithUndo(std::int32_t node, const std::string& name, int cont, bool freeClash)
{
    if (!m_drawing || node < 0)
        return false;
    if (!cont)
        m_group = 0;
    // Read before AssignNodeName overwrites it. An unchanged name ends the call without a record,
    // though a cont of 0 has already reset the group number.
    const std::string old = m_drawing->GetNodeName(node);
    if (old == name)
        return false;
    const std::int32_t clash = m_drawing->AssignNodeName(node, name);
    auto rec = NewRecord(7, nullptr, m_currentLayer, true);
    rec->reference = node;
    rec->text = old;
    Push(std::move(rec));
    // Suppose node 4 is renamed from A to B and AssignNodeName reports node 7 as the clash. The
    // records are then 4 with A, followed by 7 with B. Undo runs them in reverse, so B goes back
    // to node 7 first and A to node 4 after it.
    if (freeClash && clash >= 0 && clash != node) {
        m_drawing->ResetNodeName(clash, false);
        InvalidateItemsOnNode(clash);
        auto second = NewRecord(7, nullptr, m_currentLayer, true);
        second->reference = clash;
        second->text = name;
        Push(std::move(second));
    }
    m_redo.reset();
    MarkModified();
    return true;
}

bool CDravPage::ChangePinNodeWithUndo(CDravDrwgItem* item, int pin, std::int32_t newNode, std::int32_t oldNode,
                                      int cont)
{
    // This method moves the node reference and writes the record, but does not set the node on the
    // pin. Call it while the pin's connected flag still has its old value, because the flag is
    // copied into the record.
    if (!cont)
        m_group = 0;
    if (m_drawing)
        m_drawing->ReplaceNodeRef(newNode, oldNode);
    // A change from the released state is recorded too: a pin can rest in
    // that state, and undo must bring it back exactly.
    if (newNode != oldNode) {
        auto rec = NewRecord(5, item, m_currentLayer, true);
        rec->value = pin;
        rec->reference = oldNode;
        // The pin's connected flag as it was before the change: undo brings
        // the flag back with the node.
        if (const std::int32_t* flag = ConnectedFlag(item, pin))
            rec->connected = *flag;
        Push(std::move(rec));
        m_redo.reset();
    }
    // For a continuation, a change away from node 0 or from a dotted node also has the drawing
    // recount its node uses, whether or not a record was pushed.
    if (m_drawing && platform::objectCast<CDravContinue>(item) && (oldNode == 0 || m_drawing->NodeIsDotted(oldNode)))
        m_drawing->RecountNodeUses();
    return true;
}

bool CDravPage::RecordPinReleaseUndo(CDravDrwgItem* item, int pin, std::int32_t current, std::int32_t restore, int cont)
{
    if (!cont)
        m_group = 0;
    // Two different nodes are recorded unless the one to restore is kReleasedNode; that one is
    // recorded only if the pin is now at -1. The return value tells whether a record was pushed,
    // so a caller can tell whether the group has begun.
    if ((current != restore && restore != kReleasedNode) || (current == -1 && restore == kReleasedNode)) {
        auto rec = NewRecord(6, item, m_currentLayer, true);
        rec->value = pin;
        rec->reference = restore;
        Push(std::move(rec));
        m_redo.reset();
        return true;
    }
    return false;
}

bool CDravPage::RecordTestPointUndo(CDravDrwgItem* item, std::int32_t value, CDravDrwgItem* reference)
{
    auto rec = NewRecord(8, item, item ? item->m_layer : nullptr, true);
    // The value depends on the class of the item: for a test point it is the pin, for a part it
    // says whether replaying attaches or detaches the reference item.
    rec->value = value;
    rec->referenceItem = reference;
    Push(std::move(rec));
    m_redo.reset();
    return true;
}

void CDravPage::DetachPinTestPoints(CDravDrwgItem* item)
{
    if (!m_drawing || !item->m_layer)
        return;
    // All layers are searched, not just those of the current configuration. A test point is left
    // alone if no configuration holds both its layer and the item's, or if it is itself selected
    // on an included layer.
    for (CDravDrwgItem* i : AllItems(&CDravCPTestPt::kClass)) {
        auto* tp = static_cast<CDravCPTestPt*>(i);
        if (tp->m_part != item)
            continue;
        if (!m_drawing->FindConfigWithLayers(tp->m_layer->m_number, item->m_layer->m_number))
            continue;
        if (tp->m_selected && IsIncluded(tp->m_layer))
            continue;
        // The record copies the pin and the part, so it has to be made before the next two lines
        // clear them.
        RecordTestPointUndo(tp, tp->m_pin, item);
        tp->m_part = nullptr;
        tp->m_pin = -1;
    }
}

bool CDravPage::RecordZOrderUndo(CDravDrwgItem* item, int position)
{
    // A negative position means there is no earlier place to return to, so nothing is recorded.
    if (position < 0)
        return false;
    // The record names the current layer, and replaying moves the item within that layer. The item
    // must therefore lie on it, which ReorderSelection checks beforehand.
    auto rec = NewRecord(2, item, m_currentLayer, true);
    rec->value = position & 0xFFFF;
    Push(std::move(rec));
    m_redo.reset();
    MarkModified();
    return true;
}

// ---- leaving and re-entering the page ----

void CDravPage::DeleteItem(CDravLayer* layer, CDravDrwgItem* item, bool keepNodes)
{
    // Cuts the item's ties but does not free it: callers go on to keep it in an undo record or
    // leave it on its layer. RestoreItem is the counterpart and has to mirror the node and browser
    // steps.
    item->OnRemove(layer);
    if (item->m_partId >= 0 && m_drawing)
        m_drawing->Browser().RetirePart(item->m_partId);
    CDravApp* app = App();
    // Test points take no part in the node and connection steps below, so only the pointers the
    // application keeps to them are dropped. RestoreItem leaves early for them too.
    if (platform::objectCast<CDravCPTestPt>(item)) {
        if (app)
            app->ForgetItemPointers(item);
        return;
    }
    // Gives up one reference per node slot: an item with two slots on node 4 releases node 4
    // twice. Grounds and buses are left out here and in RestoreItem alike, otherwise the counts
    // would drift with each undo and redo.
    if (m_drawing && !platform::objectCast<CDravGround>(item) && !platform::objectCast<CDravBus>(item)) {
        for (int s = 0; s < item->GetNodeCount(); ++s) {
            const std::int32_t n = item->GetPinNode(s, false);
            if (n >= 0)
                m_drawing->ReplaceNodeRef(-1, n);
        }
    }
    // keepNodes suppresses only this recount; the references above are released either way.
    // TakeRecordedItem sets it while records are being replayed.
    if (!keepNodes && m_drawing) {
        if (auto* c = platform::objectCast<CDravContinue>(item);
            c && (c->m_node == 0 || m_drawing->NodeIsDotted(c->m_node)))
            m_drawing->RecountNodeUses();
    }
    if (item->GetPinCount() > 0) {
        DisconnectItems(item);
        DetachPinTestPoints(item);
    }
    if (app)
        app->ForgetItemPointers(item);
}

void CDravPage::RestoreItem(CDravLayer* layer, CDravDrwgItem* item)
{
    item->OnRestore(layer);
    if (item->m_partId >= 0 && m_drawing)
        m_drawing->Browser().RestorePart(item->m_partId);
    if (platform::objectCast<CDravCPTestPt>(item))
        return;
    // Takes back exactly the references DeleteItem gave up, with the arguments of ReplaceNodeRef
    // reversed. Negative nodes were not released there and are skipped here.
    if (m_drawing && !platform::objectCast<CDravGround>(item) && !platform::objectCast<CDravBus>(item)) {
        for (int s = 0; s < item->GetNodeCount(); ++s) {
            const std::int32_t n = item->GetPinNode(s, false);
            if (n >= 0)
                m_drawing->ReplaceNodeRef(n, -1);
        }
    }
    if (item->GetNodeCount() > 0)
        ConnectItems(item);
}

void CDravPage::ForgetLayerItems(std::int32_t layerNumber)
{
    for (const auto& layer : m_layers) {
        if (layer->m_number != layerNumber)
            continue;
        // ItemsOf returns a separate list, so the walk does not depend on the layer's own
        // container while DeleteItem works on connections. The items stay on the layer afterwards.
        for (CDravDrwgItem* item : ItemsOf(nullptr, true))
            if (item->m_layer == layer.get())
                DeleteItem(layer.get(), item, false);
    }
    // Records may point at the items just handled, and DeleteItem may have pushed new ones, so no
    // chain may survive this call.
    DeleteUndoChains();
}

// ---- undo and redo ----

bool CDravPage::ApplyRecord(CDravUndoRecord& rec, CDravView* view, bool redo)
{
    // Only the local kind is exchanged; the record keeps its own. Undoing an add (3) takes the
    // item off and redoing it puts the item back, while a removal (4) works the other way round.
    int kind = rec.kind;
    if (redo && kind == 3)
        kind = 4;
    else if (redo && kind == 4)
        kind = 3;
    // Every record swaps what it holds with the page's state, so that the
    // same record serves undo and redo.
    switch (kind) {
    case 1: SwapRecordedContents(rec, view); break;
    case 2:
        // The position the item leaves is stored in place of the one it returns to. An item moved
        // from 2 to 5 has 2 on record; Undo moves it to 2 and stores 5 for Redo.
        if (rec.item && rec.layer)
            rec.value = rec.layer->MoveItemToPosition(rec.item, rec.value & 0xFFFF) & 0xFFFF;
        break;
    case 3: TakeRecordedItem(rec, view); break;
    case 4: PutRecordedItem(rec, view); break;
    case 5: SwapRecordedPinNode(rec); break;
    case 6:
        if (rec.item) {
            // The present node is read before SetPinNode overwrites it. Unlike kind 5, this case
            // leaves the connected flag out of the record.
            const std::int32_t n = rec.item->GetPinNode(rec.value & 0xFFFF, true);
            rec.item->SetPinNode(this, rec.value & 0xFFFF, static_cast<std::int32_t>(rec.reference), false);
            rec.reference = n;
        }
        break;
    case 7: SwapRecordedNodeName(rec, view); break;
    case 8: SwapTestPointAttachment(rec); break;
    case 9: SwapPartReference(rec); break;
    default: break;
    }
    return true;
}

void CDravPage::SwapRecordedContents(CDravUndoRecord& rec, CDravView* view)
{
    if (!rec.item || !rec.saved)
        return;
    // The item can change place or size in the swap, so its old area is invalidated here and its
    // new area after it.
    if (view)
        view->InvalidateItemInAllPanes(*rec.item);
    rec.item->SwapContents(*rec.saved);
    // A record without a layer comes from MoveItemToLayer. After the swap the saved copy names the
    // layer the item is on and the item names the one it belongs to, and the transfer makes
    // ownership follow.
    if (!rec.layer && rec.saved->m_layer && rec.item->m_layer && rec.saved->m_layer != rec.item->m_layer)
        TransferItem(rec.item, rec.saved->m_layer, rec.item->m_layer);
    rec.item->OnContentsSwapped(rec.item->m_layer, *rec.saved);
    ReconnectItemPins(rec.item);
    if (view) {
        view->InvalidateItemInAllPanes(*rec.item);
        // Number 0 is the last record replayed in a group, so the view scrolls once at most
        // instead of following each item.
        if (rec.sequence == 0)
            view->ScrollItemIntoView(*rec.item);
    }
}

// Takes the item off its layer into the record (a record of an added item
// remembers its place in the layer).
void CDravPage::TakeRecordedItem(CDravUndoRecord& rec, CDravView* view)
{
    CDravDrwgItem* item = rec.item;
    if (!item || !rec.layer)
        return;
    if (view)
        view->InvalidateItemInAllPanes(*item);
    const int index = rec.layer->IndexOf(item);
    std::unique_ptr<CDravDrwgItem> owned = rec.layer->RemoveItem(item);
    if (!owned)
        return;
    DeleteItem(rec.layer, item, true);
    // Only a removal record, which comes here on redo, notes the index. An add record keeps its
    // value, and PutRecordedItem does not reposition its item either.
    if (rec.kind == 4)
        rec.value = index;
    // From here the record owns the item, and the plain pointer is cleared so that saved is the
    // one way to reach it.
    rec.saved = std::move(owned);
    rec.item = nullptr;
}

// Puts the item the record holds back on its layer.
void CDravPage::PutRecordedItem(CDravUndoRecord& rec, CDravView* view)
{
    if (!rec.saved || !rec.layer)
        return;
    // Taken first, because AddItem below empties rec.saved.
    CDravDrwgItem* item = rec.saved.get();
    item->m_layer = rec.layer;
    rec.layer->AddItem(std::move(rec.saved));
    // The stored index fits again because later edits have been undone before this record is
    // reached. An item removed from position 2 returns to 2 and not to wherever AddItem placed it.
    if (rec.kind == 4)
        rec.layer->MoveItemToPosition(item, rec.value);
    RestoreItem(rec.layer, item);
    rec.item = item;
    if (view)
        view->InvalidateItemInAllPanes(*item);
}

void CDravPage::SwapRecordedPinNode(CDravUndoRecord& rec)
{
    if (!rec.item)
        return;
    const std::int32_t n = rec.item->GetPinNode(rec.value, false);
    std::int32_t* flag = ConnectedFlag(rec.item, rec.value);
    // The flag is read before SetPinNode and written after it, so the recorded value stands even
    // if SetPinNode changes the flag. An item without a flag gives -1 and skips the exchange.
    const std::int32_t now = flag ? *flag : -1;
    rec.item->SetPinNode(this, rec.value, static_cast<std::int32_t>(rec.reference), true);
    if (flag && rec.connected >= 0) {
        *flag = rec.connected;
        rec.connected = now;
    }
    rec.reference = n;
}

void CDravPage::SwapRecordedNodeName(CDravUndoRecord& rec, CDravView* view)
{
    if (!m_drawing)
        return;
    const std::int32_t node = static_cast<std::int32_t>(rec.reference);
    // A node that is no longer valid leaves the record untouched, with its text still in place.
    if (!m_drawing->Nodes().Valid(node))
        return;
    const std::string current = m_drawing->GetNodeName(node);
    m_drawing->AssignNodeName(node, rec.text);
    rec.text = current;
    if (view)
        view->InvalidateAll();
}

// On a test point: the part and pin it is attached to, told to the browser.
// On a part: attaches or detaches the recorded test point.
void CDravPage::SwapTestPointAttachment(CDravUndoRecord& rec)
{
    if (!rec.item)
        return;
    if (auto* tp = platform::objectCast<CDravCPTestPt>(rec.item)) {
        CDravPart* before = tp->m_part;
        CDravPart* after = platform::objectCast<CDravPart>(rec.referenceItem);
        const std::int32_t pinBefore = tp->m_pin;
        // If a test point was detached from pin 3 of a part, the record holds that part and 3.
        // Undo puts both on the test point and leaves null and -1 in the record, which is the
        // state Redo applies.
        tp->m_part = after;
        tp->m_pin = rec.value;
        rec.referenceItem = before;
        rec.value = pinBefore;
        if (m_drawing) {
            CPartBrowserDriver& b = m_drawing->Browser();
            // The browser first gets the release from the former part and then the new attachment,
            // so it is not told of two parts at once.
            if (before)
                b.OkToAtachTestpoint(-1, tp->Suffix(), tp->m_partId, -1);
            if (tp->m_part)
                b.OkToAtachTestpoint(tp->m_part->m_partId, tp->Suffix(), tp->m_partId, tp->m_pin);
            else
                b.OkToAtachTestpoint(-1, tp->Suffix(), tp->m_partId, -1);
        }
    } else if (auto* part = platform::objectCast<CDravPart>(rec.item)) {
        if (auto* attached = platform::objectCast<CDravCPTestPt>(rec.referenceItem)) {
            if (rec.value)
                part->AttachTestPoint(attached);
            else
                part->DetachTestPoint(attached);
        }
        // The value is flipped after use: 1 attaches now and leaves 0, which detaches on the next
        // replay.
        rec.value = rec.value ? 0 : 1;
    }
}

// Without text: the part's reference number and package index; with text:
// its label.
void CDravPage::SwapPartReference(CDravUndoRecord& rec)
{
    // This check covers SwapPartLabel too, which uses the drawing and the item without testing
    // them.
    if (!rec.item || !m_drawing)
        return;
    CPartBrowserDriver& b = m_drawing->Browser();
    const std::int32_t id = rec.item->m_partId;
    if (!rec.text.empty()) {
        SwapPartLabel(rec);
        return;
    }
    // Both numbers are read before SetRefNum replaces them; they become the record's content for
    // the opposite direction.
    const std::int32_t ref = b.GetRefNum(id);
    const std::int32_t pkg = b.GetPkgIndex(id);
    b.SetRefNum(id, static_cast<std::int32_t>(rec.reference), rec.value & 0xFFFF);
    rec.reference = ref;
    rec.value = pkg & 0xFFFF;
}

// A test point taking a label gives its former label back to the test point
// that was renamed with an "x" for it.
void CDravPage::SwapPartLabel(CDravUndoRecord& rec)
{
    CPartBrowserDriver& b = m_drawing->Browser();
    const std::int32_t id = rec.item->m_partId;
    const std::string previous = m_drawing->GetPartString(id);
    b.SetLabel(id, rec.text);
    m_drawing->SetPartString(id, rec.text);
    if (auto* tp = platform::objectCast<CDravCPTestPt>(rec.item)) {
        if (tp->m_partLabel)
            tp->m_partLabel->SetText(rec.text, 0);
        // Testing for empty first keeps back() from being called on an empty string. If the test
        // point goes from TP1 to TP2, the browser is asked for TP1x, and the one found gets the
        // label TP1.
        if (previous.empty() || previous.back() != 'x') {
            const std::int32_t other = b.GetIdFromRefDes(previous + "x");
            if (other >= 0) {
                b.SetLabel(other, previous);
                // The browser label is already changed at this point; the visible label follows
                // only if the part lies on a layer of the current configuration and has a label
                // item.
                if (CDravDrwgItem* o = FindPartById(other, m_drawing->CurrentConfig()); o && o->GetPartLabel())
                    o->GetPartLabel()->SetText(previous, 0);
            }
        }
    }
    rec.text = previous;
}

bool CDravPage::Replay(std::unique_ptr<CDravUndoRecord>& from, std::unique_ptr<CDravUndoRecord>& to, CDravView* view,
                       bool redo)
{
    int n = 0;
    bool result = false;
    while (from) {
        std::unique_ptr<CDravUndoRecord> rec = std::move(from);
        // The record is taken off its chain before it is applied, so exactly one owner holds it
        // throughout.
        from = std::move(rec->next);
        const std::int32_t s = rec->sequence;
        // A removed item that is put back on the page thus returns unselected.
        if (rec->saved)
            rec->saved->SetSelect(false);
        ApplyRecord(*rec, view, redo);
        // Numbers are given afresh because the order turns round. Records replayed as 2, 1, 0
        // become 0, 1, 2 on the other chain with 2 at its head, so the opposite replay stops at 0
        // as well. ApplyRecord runs before this and still sees the old number, and s keeps it for
        // the stop test.
        rec->sequence = n++;
        rec->next = std::move(to);
        to = std::move(rec);
        result = true;
        if (s == 0)
            break;
    }
    return result;
}

bool CDravPage::Undo(CDravView* view)
{
    return Replay(m_undo, m_redo, view, false);
}
bool CDravPage::Redo(CDravView* view)
{
    return Replay(m_redo, m_undo, view, true);
}

// ---- layers ----

bool CDravPage::AddLayer(std::unique_ptr<CDravLayer> layer)
{
    try {
        layer->m_page = this;
        m_layers.push_back(std::move(layer));
    } catch (const std::bad_alloc&) {
        platform::messages().show("Not enough memory to add item.", "", platform::mb::Ok);
        return false;
    }
    // The first layer added becomes the current one, so a page with layers has a target for new
    // items.
    if (!m_currentLayer)
        m_currentLayer = m_layers.back().get();
    return true;
}

std::unique_ptr<CDravLayer> CDravPage::RemoveLayer(CDravLayer* layer)
{
    // Hands ownership of the layer to the caller, or returns null if the page does not hold it. No
    // undo record is made.
    auto it = std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& p) { return p.get() == layer; });
    if (it == m_layers.end())
        return nullptr;
    // Operating-point labels of the layer's items go with it.
    if (m_drawing) {
        for (const auto& other : m_layers) {
            // With start position 0, rfind can match only at the beginning: OP:1 counts as an
            // operating-point layer, while a name with OP: further in does not.
            if (other.get() == layer || m_drawing->GetLayerName(other->m_number).rfind("OP:", 0) != 0)
                continue;
            // The labels are collected first, because removing them while walking Items() would
            // disturb the container under the loop.
            std::vector<CDravDrwgItem*> doomed;
            for (const auto& p : other->Items())
                if (auto* op = platform::objectCast<CRelOPLabel>(p.get());
                    op && op->m_owner && op->m_owner->m_layer == layer)
                    doomed.push_back(op);
            for (CDravDrwgItem* d : doomed)
                other->RemoveItem(d);
        }
    }
    std::unique_ptr<CDravLayer> out = std::move(*it);
    m_layers.erase(it);
    // The current layer must not keep pointing at one that has left the page, so the first
    // remaining layer takes over, or null if none is left.
    if (m_currentLayer == layer)
        m_currentLayer = m_layers.empty() ? nullptr : m_layers.front().get();
    return out;
}

CDravLayer* CDravPage::FindLayer(std::int32_t number) const
{
    for (const auto& l : m_layers)
        if (l->m_number == number)
            return l.get();
    return nullptr;
}

void CDravPage::SetCurrentLayerByNumber(std::int32_t number)
{
    if (CDravLayer* l = FindLayer(number))
        m_currentLayer = l;
}

bool CDravPage::IsIncluded(const CDravLayer* layer, const CDravConfig* config) const
{
    // A null config stands for the drawing's current one. If there is none either, no layer counts
    // as included, and the queries built on this find nothing.
    if (!config)
        config = m_drawing ? m_drawing->CurrentConfig() : nullptr;
    return layer && config && config->IncludesLayer(layer->m_number);
}

std::vector<CDravLayer*> CDravPage::IncludedLayers(const CDravConfig* config) const
{
    std::vector<CDravLayer*> out;
    for (const auto& l : m_layers)
        if (IsIncluded(l.get(), config))
            out.push_back(l.get());
    return out;
}

CDravLayer* CDravPage::NextIncludedLayerCyclic(CDravLayer* layer) const
{
    const std::size_t n = m_layers.size();
    std::size_t i = 0;
    while (i < n && m_layers[i].get() != layer)
        ++i;
    // Runs up to k = n, so the starting layer is tried last. With three layers and a start at
    // index 2 the order is 0, 1, 2. On an empty page the loop does not run, which also avoids the
    // division by zero.
    for (std::size_t k = 1; k <= n; ++k) {
        CDravLayer* l = m_layers[(i + k) % n].get();
        if (IsIncluded(l))
            return l;
    }
    return layer;
}

CDravLayer* CDravPage::PrevIncludedLayerCyclic(CDravLayer* layer) const
{
    const std::size_t n = m_layers.size();
    std::size_t i = 0;
    while (i < n && m_layers[i].get() != layer)
        ++i;
    for (std::size_t k = 1; k <= n; ++k) {
        // Adding n * 2 keeps the unsigned sum from dropping below zero: for index 0 of three
        // layers and k = 1 it gives (0 + 6 - 1) % 3 = 2.
        CDravLayer* l = m_layers[(i + n * 2 - k) % n].get();
        if (IsIncluded(l))
            return l;
    }
    return layer;
}

CDravLayer* CDravPage::FindLayerOfItem(const CDravConfig* config, const CDravDrwgItem* item) const
{
    for (CDravLayer* l : IncludedLayers(config))
        if (l->Contains(item))
            return l;
    return nullptr;
}

void CDravPage::SetCharacteristics(const ItemChars* chars)
{
    if (chars)
        m_chars = std::make_unique<ItemChars>(*chars);
    else
        m_chars.reset();
}

bool CDravPage::HasLayerCharacteristics() const
{
    for (CDravLayer* l : IncludedLayers())
        if (l->m_chars || l->HasItemCharacteristics())
            return true;
    return false;
}

void CDravPage::ResetLayerCharacteristics()
{
    for (CDravLayer* l : IncludedLayers()) {
        l->SetCharacteristics(nullptr);
        l->ResetItemCharacteristics();
    }
}

// ---- queries ----

std::vector<CDravDrwgItem*> CDravPage::ItemsOf(const CDravConfig* config, bool allLayers,
                                               const platform::RuntimeClass* cls) const
{
    // Returns a snapshot of plain pointers in layer order. Callers may move items between layers
    // while walking it, but an item freed on the way leaves a dangling entry.
    std::vector<CDravDrwgItem*> out;
    out.reserve(ItemCount());
    for (const auto& l : m_layers) {
        if (!allLayers && !IsIncluded(l.get(), config))
            continue;
        // A quick test that skips whole layers; the exact class check on each item follows after
        // the loop.
        if (cls && !l->MayHoldKindOf(*cls))
            continue;
        for (const auto& p : l->Items())
            if (p)
                out.push_back(p.get());
    }
    if (cls) {
        std::erase_if(out, [&](const CDravDrwgItem* item) { return !item->isKindOf(*cls); });
    }
    return out;
}

std::size_t CDravPage::ItemCount() const
{
    std::size_t count = 0;
    for (const auto& l : m_layers)
        count += l->Items().size();
    return count;
}

std::vector<CDravDrwgItem*> CDravPage::IncludedItems(const platform::RuntimeClass* cls) const
{
    return ItemsOf(nullptr, false, cls);
}

std::vector<CDravDrwgItem*> CDravPage::AllItems(const platform::RuntimeClass* cls) const
{
    return ItemsOf(nullptr, true, cls);
}

std::vector<CDravDrwgItem*> CDravPage::ItemsSharingConfig(std::int32_t layerNumber) const
{
    std::vector<CDravDrwgItem*> out;
    for (const auto& l : m_layers) {
        if (!m_drawing || !m_drawing->FindConfigWithLayers(l->m_number, layerNumber))
            continue;
        for (const auto& p : l->Items())
            out.push_back(p.get());
    }
    return out;
}

bool CDravPage::ContainsItem(const CDravDrwgItem* item) const
{
    for (const auto& l : m_layers)
        if (l->Contains(item))
            return true;
    return false;
}

CDravDrwgItem* CDravPage::FindPartById(std::int32_t partId, const CDravConfig* config) const
{
    for (const auto& l : m_layers) {
        // A null config searches all layers here, whereas IsIncluded takes null to mean the
        // current configuration.
        if (config && !config->IncludesLayer(l->m_number))
            continue;
        if (CDravDrwgItem* i = l->FindPartById(partId))
            return i;
    }
    return nullptr;
}

bool CDravPage::HasIncludedItems() const
{
    for (CDravLayer* l : IncludedLayers())
        if (l->Count() > 0)
            return true;
    return false;
}

int CDravPage::CountSelected() const
{
    int n = 0;
    for (CDravLayer* l : IncludedLayers())
        n += l->CountSelected();
    return n;
}

int CDravPage::CountPinnedItems(const CDravConfig* config) const
{
    int n = 0;
    for (CDravLayer* l : IncludedLayers(config))
        n += l->CountItemsWithPins();
    return n;
}

int CDravPage::CountNodeUses(std::int32_t node) const
{
    int n = 0;
    for (const auto& l : m_layers)
        n += l->CountNodeUses(node);
    return n;
}

CDravDrwgItem* CDravPage::HitTestItem(std::int32_t x, std::int32_t y, const platform::RuntimeClass* cls) const
{
    if (!m_drawing || !m_drawing->CurrentConfig())
        return nullptr;
    // The current layer has precedence over the others, so an item on it wins even if a layer
    // earlier in the list is hit as well.
    if (m_currentLayer && IsIncluded(m_currentLayer))
        if (CDravDrwgItem* i = m_currentLayer->HitTestItem(x, y, cls))
            return i;
    for (CDravLayer* l : IncludedLayers()) {
        if (l == m_currentLayer)
            continue;
        if (CDravDrwgItem* i = l->HitTestItem(x, y, cls))
            return i;
    }
    return nullptr;
}

CDravDrwgItem* CDravPage::HitTestOtherLayers(std::int32_t x, std::int32_t y, std::string& layerName) const
{
    for (CDravLayer* l : IncludedLayers()) {
        if (l == m_currentLayer)
            continue;
        if (CDravDrwgItem* i = l->HitTestItem(x, y)) {
            // The name is set only on a hit; otherwise the caller's string is left unchanged.
            layerName = m_drawing ? m_drawing->GetLayerName(l->m_number) : std::string();
            return i;
        }
    }
    return nullptr;
}

CDravDrwgItem* CDravPage::HitTestLayers(std::int32_t x, std::int32_t y, bool currentOnly) const
{
    if (currentOnly)
        return m_currentLayer ? m_currentLayer->HitTestItem(x, y) : nullptr;
    // Configurations play no part here: a layer outside the current one can be hit too.
    for (const auto& l : m_layers)
        if (CDravDrwgItem* i = l->HitTestItem(x, y))
            return i;
    return nullptr;
}

CDravDrwgItem* CDravPage::FindItemOfClass(const platform::RuntimeClass& cls) const
{
    if (m_currentLayer && IsIncluded(m_currentLayer))
        if (CDravDrwgItem* i = m_currentLayer->FirstItem(&cls))
            return i;
    for (CDravLayer* l : IncludedLayers())
        if (l != m_currentLayer)
            if (CDravDrwgItem* i = l->FirstItem(&cls))
                return i;
    return nullptr;
}

CDravDrwgItem* CDravPage::GetSingleSelection() const
{
    CDravDrwgItem* found = nullptr;
    int layersWithOne = 0;
    for (CDravLayer* l : IncludedLayers())
        if (CDravDrwgItem* i = l->SingleSelected()) {
            found = i;
            ++layersWithOne;
        }
    return layersWithOne == 1 ? found : nullptr;
}

CDravDrwgItem* CDravPage::GetSingleSelectionWithLabels() const
{
    CDravDrwgItem* found = nullptr;
    int layersWithOne = 0;
    for (CDravLayer* l : IncludedLayers()) {
        if (l->CountSelected() == 0)
            continue;
        CDravDrwgItem* i = l->SingleSelectedOwner();
        // A layer without selection is passed over above, but one whose selection has no single
        // owner rules out a single result for the page.
        if (!i)
            return nullptr;
        found = i;
        ++layersWithOne;
    }
    return layersWithOne == 1 ? found : nullptr;
}

bool CDravPage::GetCommonSelectedSymbol(CDravSymbol*& symbol) const
{
    // The same variable goes through all layers, so each one is compared with the symbol found so
    // far. Without included layers the result is true with a null symbol, so callers must test
    // both.
    symbol = nullptr;
    for (CDravLayer* l : IncludedLayers())
        if (!l->CommonSelectedSymbol(symbol)) {
            symbol = nullptr;
            return false;
        }
    return true;
}

std::int32_t CDravPage::GetNextSelectedPartId(std::int32_t previous) const
{
    for (CDravLayer* l : IncludedLayers()) {
        if (previous == -1) {
            const std::int32_t id = l->NextSelectedPartId(-1);
            if (id >= 0)
                return id;
            continue;
        }
        if (l->FindPartById(previous))
            return l->NextSelectedPartId(previous);
    }
    return -1;
}

bool CDravPage::CanReorderSelection() const
{
    if (!m_currentLayer)
        return false;
    int total = 0, selected = 0;
    for (const auto& p : m_currentLayer->Items()) {
        // Relative labels move with their owners and are not counted. One selected item out of
        // three can be reordered; three out of three cannot, as nothing is left to move past.
        if (platform::objectCast<CDravRelativeLabel>(p.get()))
            continue;
        ++total;
        if (p->m_selected)
            ++selected;
    }
    return total >= 2 && selected > 0 && selected < total;
}

Rect32 CDravPage::GetItemsExtent(bool selectedOnly) const
{
    if (!m_drawing || !m_drawing->CurrentConfig())
        return {};
    Rect32 r{};
    // With the page size flag set, the page frame is part of the extent even if only selected
    // items are asked for. The height is subtracted: origin 0,0 with 100 by 80 gives 0, 0, 100,
    // -80.
    if (m_drawing->m_pageSizeFlag) {
        const Point32 o = m_drawing->m_pageOrigin;
        r = {o.x, o.y, o.x + m_drawing->m_pageWidth, o.y - m_drawing->m_pageHeight};
    }
    for (CDravLayer* l : IncludedLayers())
        symbols::UnionRectEx(r, r, l->GetItemsExtent(selectedOnly));
    return r;
}

std::string CDravPage::GetParameterText() const
{
    std::string out;
    for (CDravLayer* l : IncludedLayers()) {
        const std::string t = l->GetParameterText();
        if (t.empty())
            continue;
        // A line break goes in only if the text so far does not end with one, so R=1 and C=2
        // become two lines without a blank one between them.
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out += "\r\n";
        out += t;
    }
    return out;
}

// ---- moving between layers ----

void CDravPage::TransferItem(CDravDrwgItem* item, CDravLayer* from, CDravLayer* to)
{
    if (!from || !to || from == to)
        return;
    // Ownership passes through p while the object keeps its address, so pointers to the item held
    // elsewhere stay valid. Connections and undo are left to the callers.
    std::unique_ptr<CDravDrwgItem> p = from->RemoveItem(item);
    if (!p)
        return;
    p->m_layer = to;
    to->AddItem(std::move(p));
}

bool CDravPage::MoveItemToLayer(CDravDrwgItem* item, CDravLayer* layer, int cont)
{
    if (!item || !layer || item->m_layer == layer)
        return false;
    // The copy has to be made before the transfer, because SwapRecordedContents reads the former
    // layer from its m_layer.
    std::unique_ptr<CDravDrwgItem> copy = item->Duplicate();
    CDravLayer* from = item->m_layer;
    TransferItem(item, from, layer);
    if (!copy) {
        NoMemoryForUndo();
        return false;
    }
    if (!cont)
        m_group = 0;
    auto rec = NewRecord(1, item, nullptr, true);
    rec->saved = std::move(copy);
    Push(std::move(rec));
    m_redo.reset();
    return true;
}

void CDravPage::MoveSelectionToLayer(std::int32_t layerNumber)
{
    CDravLayer* target = FindLayer(layerNumber);
    if (!target)
        return;
    for (CDravDrwgItem* i : IncludedItems(&CDravRelativeLabel::kClass)) {
        auto* l = static_cast<CDravRelativeLabel*>(i);
        // A selected label brings its owner into the selection. If the owner refuses to be
        // selected, the label is deselected, so that it does not move away alone.
        if (l->m_selected && l->m_owner && !l->m_owner->m_selected && !l->m_owner->SetSelect(true))
            l->SetSelect(false);
    }
    bool moved = false;
    for (CDravDrwgItem* i : IncludedItems()) {
        if (!i)
            continue;
        const auto* l = platform::objectCast<CDravRelativeLabel>(i);
        const CDravDrwgItem* owner = l ? l->m_owner : nullptr;
        // A label also goes along if only its owner is selected.
        const bool take = i->m_selected || (owner && owner->m_selected);
        if (!take || i->m_layer == target)
            continue;
        CDravLayer* from = i->m_layer;
        // The first item moved opens a group and later ones continue it, so one Undo brings the
        // whole selection back.
        if (MoveItemToLayer(i, target, moved ? 1 : 0)) {
            UpdateConnectionsForLayerMove(from, target, i);
            moved = true;
        }
    }
    if (moved)
        MarkModified();
}

void CDravPage::ReorderSelection(bool toFront)
{
    if (!m_currentLayer)
        return;
    // Collected beforehand, since each move changes the order of the list being read.
    std::vector<CDravDrwgItem*> chosen;
    for (const auto& p : m_currentLayer->Items())
        if (p->m_selected && !platform::objectCast<CDravRelativeLabel>(p.get()))
            chosen.push_back(p.get());
    m_group = 0;
    auto move = [&](CDravDrwgItem* item) {
        // Items have no label in some places, and a label may lie on another layer; both are
        // skipped, as the record made below applies to the current layer.
        if (!item || !m_currentLayer->Contains(item))
            return;
        const int old = m_currentLayer->MoveItemToEnd(item, toFront);
        RecordZOrderUndo(item, old);
        InvalidateItemInViews(item);
    };
    for (CDravDrwgItem* item : chosen) {
        move(item->GetCommentLabel());
        move(item->GetPartLabel());
        for (int s = 0; s < item->GetNodeCount(); ++s)
            move(item->GetNodeLabel(s));
        // The item follows its labels and is therefore the last of them to be placed at the chosen
        // end.
        move(item);
    }
}

void CDravPage::InvalidateItemInViews(CDravDrwgItem* item)
{
    if (!m_drawing || !item)
        return;
    for (CDravView* v : m_drawing->Views())
        if (v->GetPage() == this)
            v->InvalidateItemInAllPanes(*item);
}

void CDravPage::InvalidateItemsOnNode(std::int32_t node)
{
    for (CDravDrwgItem* i : IncludedItems())
        if (i->UsesNode(node))
            InvalidateItemInViews(i);
}

void CDravPage::RecalcAllItems(int cont)
{
    if (!cont)
        m_group = 0;
    // Labels that items add or remove on the way are not visited: added ones
    // are not in the list, removed ones are noted as they go (with undo off,
    // as while renumbering, nothing keeps them).
    std::unordered_set<const CDravDrwgItem*> taken;
    m_takenDuringWalk = &taken;
    // Clears the member on each way out, an exception included. Declared after the set, this
    // object is destroyed before it, so the page does not keep a pointer to a dead set.
    struct EndWalk {
        CDravPage& page;
        ~EndWalk() { page.m_takenDuringWalk = nullptr; }
    } endWalk{*this};
    // The lookup compares addresses only and does not follow the pointer, so it is valid even for
    // an item that has been freed.
    for (CDravDrwgItem* i : IncludedItems())
        if (!taken.count(i))
            i->UpdateNodeLabels();
}

void CDravPage::NoteItemTaken(const CDravDrwgItem* item)
{
    // Outside a RecalcAllItems walk there is no set, and the call does nothing.
    if (m_takenDuringWalk)
        m_takenDuringWalk->insert(item);
}

void CDravPage::NoteItemPut(const CDravDrwgItem* item)
{
    // An item put back during the walk counts as present again and is visited if its turn is still
    // to come.
    if (m_takenDuringWalk)
        m_takenDuringWalk->erase(item);
}

} // namespace schematic
