// Page operations on wires, buses and continuations.
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/one_pin_items.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace schematic {

// Edits wires, buses, breakouts and continuations on a page while keeping nodes, labels and undo
// records in step. Finishing a wire first merges it with a partner at either end, then connects
// the pins at its ends and along its drawn extent. Edits to an existing item copy it beforehand,
// because the undo record needs the state from before the change. Wire joins and breaks also drop
// m_pinIndex, as the pins it was built from are about to move.
bool CDravPage::FinishWire(CDravWire* wire, bool keepNode)
{
    int joined = -1;
    for (int e = 0; e < 2; ++e) {
        if (!JoinWires(wire, e))
            continue;
        const Point32 ext = wire->GetAnchorOffset();
        // A join can fold the wire back onto itself. An extent of at most 4 units both ways, such
        // as (3, -4), counts as nothing left, so the wire is removed; after false the caller must
        // not treat it as a placed wire.
        if (std::abs(ext.x) <= 4 && std::abs(ext.y) <= 4) {
            RemoveItemWithUndo(wire, 1);
            return false;
        }
        joined = e;
    }
    if (joined >= 0 && !keepNode)
        wire->SetPinNodeWithUndo(*this, joined, kReleasedNode);
    // The wire's extent as drawn: joining its ends may cut it at pins on its
    // way, and those pins must still join it.
    const Rect32 drawn = wire->GetRect(true);
    ConnectPinAtPoint(wire, 0);
    ConnectPinAtPoint(wire, 1);
    for (const PinHit& h : PinsInRect(drawn))
        if (h.item != wire)
            ConnectPinAtPoint(h.item, h.pin);
    ConnectItems(wire);
    // A wire that swallowed a named one shows the name now that it has its
    // node (in the same undo group): left to the page's next recalculation,
    // a drawing saved before then showed no name there.
    if (joined >= 0)
        wire->UpdateNodeLabels();
    return true;
}

// The given wire keeps one part and the returned piece is the other. Null means that the copy
// failed or that the wire could not be broken there.
CDravWire* CDravPage::BreakWire(CDravWire* wire, std::int32_t distance)
{
    std::unique_ptr<CDravDrwgItem> copy = wire->Duplicate();
    if (!copy) {
        platform::messages().show("Not enough memory to break wire.", "", platform::mb::Ok);
        return nullptr;
    }
    m_pinIndex = nullptr;
    // The group number is used up even if the break then fails.
    const int n = m_group++;
    CDravWire* piece = wire->BreakAt(*this, distance, n);
    if (!piece)
        return nullptr;
    // The copy goes to undo only once the break has succeeded; on the earlier return it is simply
    // discarded.
    RecordAttributeUndo(wire, std::move(copy), 1);
    MarkModified();
    SplitConnectionsOnBreak(wire, piece);
    return piece;
}

// The given wire survives and its partner is removed. False means nothing was joined: the wire is
// not on its layer, the copy failed, or no partner was found at that end.
bool CDravPage::JoinWires(CDravWire* wire, int end)
{
    if (!wire->m_layer || !wire->m_layer->Contains(wire))
        return false;
    // Copied before the partner search and the transfer of connections, so undo gets the wire as
    // it was before either.
    std::unique_ptr<CDravDrwgItem> copy = wire->Duplicate();
    if (!copy) {
        platform::messages().show("Not enough memory to join wires.", "", platform::mb::Ok);
        return false;
    }
    CDravWire* partner = wire->FindJoinPartner(*this, end);
    if (!partner)
        return false;
    m_pinIndex = nullptr;
    TransferConnectionsOnJoin(partner, wire, end);
    wire->SetSelect(partner->m_selected != 0);
    // The partner's area is invalidated while the partner is still on the page; the wire follows
    // once its new rectangle is known.
    InvalidateItemInViews(partner);
    RecordAttributeUndo(wire, std::move(copy), 1);
    wire->m_rect = wire->CalcBoundingRect();
    if (wire->m_nodeLabel)
        wire->m_nodeLabel->m_rect = wire->m_nodeLabel->CalcBoundingRect();
    InvalidateItemInViews(wire);
    // Fetched now because the partner is removed below; the label is then removed separately only
    // if its layer still holds it.
    CDravRelativeLabel* label = partner->m_nodeLabel;
    // The wire that stays shows the node's name where the swallowed one did
    // (its label is made once it has its node, FinishWire; the copy recorded
    // above restores the hidden flag on undo).
    if (label && !partner->m_labelHidden)
        wire->m_labelHidden = 0;
    RemoveItemWithUndo(partner, 1);
    if (label && label->m_layer && label->m_layer->Contains(label))
        RemoveItemWithUndo(label, 1);
    MarkModified();
    return true;
}

// Spreads one shared definition over touching buses by recursion. A null callingBus starts a new
// walk and clears the visited set, which is what stops buses joined in a loop from recursing
// forever. False means that two touching buses differ in shape.
bool CDravPage::ConnectBus(CDravBus* bus, bool createDefinition, CDravBus* callingBus)
{
    if (!callingBus)
        m_busesVisited.clear();
    else if (m_busesVisited.count(bus))
        return true;
    m_busesVisited.insert(bus);
    bool result = true;
    bool merged = false;
    auto handle = [&](CDravBus* other, bool endRule) {
        if (!other)
            return;
        // A neighbour without data is resolved first, so data travels back along a chain. If A
        // touches B, B touches C and only C has data, B takes it from C and A then takes it from
        // B. With createDefinition set, the far end of an undefined chain makes the definition
        // that the others adopt.
        if (!other->m_data && other != callingBus)
            if (!ConnectBus(other, createDefinition, bus))
                result = false;
        CBusData* D = other->m_data;
        if (!D)
            return;
        CBusData* B = bus->m_data;
        if (B) {
            if (B == D)
                return;
            if (CBusData::SameShape(B, D)) {
                // Two definitions of the same shape become one. The argument order is swapped only
                // for contacts after the start point, and only when an earlier contact has already
                // merged.
                if (endRule && merged)
                    ReplaceBusData(D, B, 1);
                else
                    ReplaceBusData(B, D, 1);
                merged = true;
            } else {
                result = false;
            }
            return;
        }
        // A bus without data compares its pending source, or else its own tree, with the
        // neighbour's. With neither, it accepts whatever the neighbour has.
        const CBusData* source = bus->m_pending ? bus->m_sourceData : bus->m_ownTree.get();
        if (!source || CBusData::SameShape(source, D)) {
            SetBusData(bus, D, 1);
            bus->m_ownTree.reset();
            merged = true;
        } else {
            result = false;
        }
    };
    int end = 0;
    handle(FindBusAtPoint(bus->m_x, bus->m_y, bus, end), false);
    const Point32 e = bus->GetAnchorPoint();
    handle(FindBusAtPoint(e.x, e.y, bus, end), true);
    // Only a horizontal or vertical bus is searched by rectangle, since a slanting bus's rectangle
    // also covers points that are not on it.
    if (bus->m_dx == 0 || bus->m_dy == 0)
        handle(FindBusInRect(bus->m_rect, bus, end), true);
    // Reached without data only if no neighbour supplied a definition, so a new name is taken just
    // for that case.
    if (!bus->m_data && createDefinition && m_drawing) {
        const std::string name = m_drawing->GetNewBusName();
        const CBusData* source = bus->m_pending ? bus->m_sourceData : bus->m_ownTree.get();
        std::unique_ptr<CBusData> def;
        if (source) {
            def = CBusData::CloneRenamed(*source, name, *m_drawing);
        } else {
            def = std::make_unique<CBusData>();
            def->m_name = name;
        }
        // The drawing takes over the definition; the bus keeps only a raw pointer to it.
        CBusData* raw = m_drawing->TakeBusData(std::move(def));
        if (bus->m_pending) {
            SetBusData(bus, raw, 1);
        } else {
            // Storing the pointer directly bypasses SetBusData, so the reference has to be added
            // by hand.
            bus->m_data = raw;
            m_drawing->AddBusDataRef(raw);
        }
        bus->m_ownTree.reset();
    }
    if (!result)
        platform::messages().show("These are not equivalent busses.\nThey cannot be connected.", "Error",
                                  platform::mb::IconError);
    return result;
}

// Returns the dialog's answer, or 0 if the bus could not be copied. Answers 1 and 1307 are applied
// to the bus; 1307 also updates the given breakout or, if there is none, places a new one at x, y.
int CDravPage::EditBusMembers(CDravBus* bus, CDravView* view, std::int32_t x, std::int32_t y, CDravBreakout* breakout)
{
    m_group = 0;
    std::unique_ptr<CDravDrwgItem> copy = bus->Duplicate();
    if (!copy) {
        platform::messages().show("Not enough memory to modify bus.", "", platform::mb::Ok);
        return 0;
    }
    // A breakout can be placed only on a straight bus at a point that hits it; an existing
    // breakout can be edited in either case.
    const bool wanted = breakout || ((bus->m_dx == 0 || bus->m_dy == 0) && bus->HitTest(x, y));
    CDravApp* app = App();
    BusDialogResult r = app ? app->Dialogs().BusProperties(*bus, wanted, breakout) : BusDialogResult{};
    if (r.answer == 1 || r.answer == 1307) {
        bus->m_labelHidden = r.hideBusName ? 1 : 0;
        auto* before = static_cast<CDravBus*>(copy.get());
        // The copy's own tree holds the members from before the dialog, so an unchanged tree adds
        // no undo record.
        if (!CBusData::TreesEqual(bus->m_data, before->m_ownTree.get()))
            RecordAttributeUndo(bus, std::move(copy), 1);
        if (r.answer == 1307) {
            // Nodes and member ids are paired by index, so both are cut to the shorter list: 5
            // nodes and 4 ids leave 4 pairs.
            const std::size_t n = std::min(r.nodes.size(), r.memberIds.size());
            r.nodes.resize(n);
            r.memberIds.resize(n);
            if (breakout) {
                if (breakout->m_nodes != r.nodes || breakout->m_memberIds != r.memberIds) {
                    CollectPinsForUpdate(breakout);
                    // This copy and the release of the old nodes must both come before
                    // ReplaceMembers, which overwrites the list they read.
                    RecordAttributeUndo(breakout, breakout->Duplicate(), 1);
                    const std::size_t oldCount = breakout->m_nodes.size();
                    for (std::int32_t node : breakout->m_nodes)
                        if (node >= 0)
                            m_drawing->ReplaceNodeRef(-1, node);
                    for (std::int32_t node : r.nodes)
                        if (node >= 0)
                            m_drawing->ReplaceNodeRef(node, -1);
                    breakout->ReplaceMembers(r.nodes, r.memberIds, std::vector<std::int32_t>(n, 0));
                    breakout->m_rect = breakout->CalcBoundingRect();
                    InvalidateItemInViews(breakout);
                    DisconnectItems(breakout);
                    // Only pins added by the edit are connected here: going from 3 members to 5
                    // connects pins 3 and 4, and a shorter list connects none.
                    for (std::size_t i = oldCount; i < breakout->m_nodes.size(); ++i)
                        ConnectPinAtPoint(breakout, static_cast<int>(i));
                    AdjustNodeNumbers(true);
                    ConnectItems(breakout);
                }
            } else {
                auto made = std::make_unique<CDravBreakout>(bus->m_layer, x, y, bus, r.nodes, r.memberIds);
                breakout = made.get();
                if (AddItemWithUndo(std::move(made), 1, bus->m_layer)) {
                    // Node references are counted only after the page has accepted the breakout,
                    // so a refused one leaves the counts alone.
                    for (std::int32_t node : breakout->m_nodes)
                        if (node >= 0)
                            m_drawing->ReplaceNodeRef(node, -1);
                    breakout->m_rect = breakout->CalcBoundingRect();
                    InvalidateItemInViews(breakout);
                    UpdateItemPinConnections(breakout);
                } else {
                    // Ownership was handed over in the failed call, so the raw pointer is cleared
                    // and the selection steps below are skipped.
                    breakout = nullptr;
                }
            }
            if (breakout) {
                if (app)
                    app->LastPlacedItem() = breakout;
                breakout->SetSelect(true);
                if (view)
                    view->SetPastePoint(view->SnapPointForTool(breakout->GetAnchorPoint()));
            }
        }
    }
    MarkModified();
    return r.answer;
}

// A null layer means the current layer. Without a drawing or a layer, nothing happens.
void CDravPage::AddContinuationAt(std::int32_t x, std::int32_t y, CDravLayer* layer)
{
    if (!layer)
        layer = m_currentLayer;
    if (!m_drawing || !layer)
        return;
    // The node is looked up before the continuation is placed, so the search sees only what was
    // already there.
    const std::int32_t n = FindNodeAtPoint(x, y);
    const std::string path = BuiltinSymbolPath(kContinuationSymbolName);
    if (path.empty()) {
        platform::messages().show("Environment Variable 'Marriksdir' not found.", "Dravmont Error", platform::mb::Ok);
        return;
    }
    CDravSymbol* symbol = m_drawing->GetSymbolByName(path);
    if (!symbol)
        return;
    auto c = std::make_unique<CDravContinue>();
    CDravContinue* raw = c.get();
    raw->CDravDrwgItem::ConstructOnLayer(layer, symbol, -1);
    raw->m_x = x;
    raw->m_y = y;
    raw->m_rect = raw->CalcBoundingRect();
    if (!AddItemWithUndo(std::move(c), 1, layer))
        return;
    // The symbol use is counted only once the item is on the page.
    m_drawing->AddSymbolUse(symbol, 1);
    raw->SetPinNode(this, 0, n, true);
    InvalidateItemInViews(raw);
    auto label = std::make_unique<CDravRelativeLabel>(layer, kLabelContinuation, raw);
    CDravRelativeLabel* l = label.get();
    // If the label does not accept the node, it is destroyed with its unique_ptr and the
    // continuation stays without one.
    if (l->SetNode(n, 0)) {
        raw->m_nodeLabel = l;
        AddItemWithUndo(std::move(label), 1, layer);
        InvalidateItemInViews(l);
    }
}

// Returns true if wires already cover the whole segment. Otherwise returns false, with the segment
// shortened if one of its ends is covered; p1 then becomes the lower end, whichever way the
// segment was drawn.
bool CDravPage::ClipSegmentAgainstWires(Point32& p1, Point32& p2) const
{
    const bool horizontal = std::abs(p1.y - p2.y) <= 4;
    const std::int32_t a = horizontal ? p1.x : p1.y, b = horizontal ? p2.x : p2.y;
    const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    for (CDravDrwgItem* i : IncludedItems(&CDravWire::kClass)) {
        auto* w = static_cast<CDravWire*>(i);
        const Point32 e = w->End();
        // Only wires exactly parallel to the segment and within 4 units of its line count. A
        // segment that is not horizontal is treated as vertical.
        if (horizontal) {
            if (w->m_y != e.y || std::abs(p1.y - w->m_y) > 4)
                continue;
        } else if (w->m_x != e.x || std::abs(p1.x - w->m_x) > 4) {
            continue;
        }
        const std::int32_t g = horizontal ? std::min(w->m_x, e.x) : std::min(w->m_y, e.y);
        const std::int32_t c = horizontal ? std::max(w->m_x, e.x) : std::max(w->m_y, e.y);
        if (c < lo || g > hi)
            continue;
        // Spans are kept sorted by their start, because the merge below stops at the first gap.
        auto at =
            std::upper_bound(spans.begin(), spans.end(), g, [](std::int32_t v, const auto& s) { return v < s.first; });
        spans.insert(at, {g, c});
    }
    std::int32_t u = 0, v = 0;
    for (const auto& [g, c] : spans) {
        if (u == v) {
            u = g;
            v = c;
            continue;
        }
        // Gaps of up to 4 units are bridged: 100 to 140 and 143 to 180 merge into 100 to 180,
        // while a span starting at 150 after 140 ends the run.
        if (g > v + 4)
            break;
        v = std::max(v, c);
    }
    if (spans.empty() || u == 0 || v == 0)
        return false;
    // A span that reaches past an end covers that end too: a segment lying
    // inside one long wire is covered, not shortened to run back along it.
    const bool lowCovered = u <= lo + 4, highCovered = v >= hi - 4;
    if (lowCovered && highCovered)
        return true;
    // With a segment from 100 to 200 and a wire from 80 to 150, the part from 150 to 200 remains.
    // The mirrored case below works alike, and a run touching neither end changes nothing.
    if (lowCovered) {
        if (horizontal) {
            p1.x = v;
            p2.x = hi;
        } else {
            p1.y = v;
            p2.y = hi;
        }
    } else if (highCovered) {
        if (horizontal) {
            p1.x = lo;
            p2.x = u;
        } else {
            p1.y = lo;
            p2.y = u;
        }
    }
    return false;
}

// Warns and returns 1 if a part with the same number of pins has a pin under each pin of this
// item; otherwise returns 0.
int CDravPage::WarnOverlappingPart(CDravDrwgItem* item)
{
    const int pins = item->GetPinCount();
    if (pins == 0)
        return 0;
    std::vector<std::vector<CDravDrwgItem*>> lists(static_cast<std::size_t>(pins));
    for (int p = 0; p < pins; ++p) {
        const Point32 pt = item->GetPinPoint(p, false);
        for (const PinHit& h : PinsAtPoint(pt.x, pt.y, nullptr, true))
            if (h.item != item)
                lists[static_cast<std::size_t>(p)].push_back(h.item);
        // One pin with nothing else on it already rules out a full overlap.
        if (lists[static_cast<std::size_t>(p)].empty())
            return 0;
    }
    // A match must appear at each pin, so it is enough to test the items found at pin 0.
    for (CDravDrwgItem* candidate : lists[0]) {
        bool everywhere = true;
        for (int p = 1; p < pins; ++p)
            if (std::find(lists[static_cast<std::size_t>(p)].begin(), lists[static_cast<std::size_t>(p)].end(),
                          candidate) == lists[static_cast<std::size_t>(p)].end())
                everywhere = false;
        if (!everywhere)
            continue;
        // Equal pin counts are required, so a two-pin part lying across two pins of a larger part
        // gives no warning.
        if (candidate->m_partId >= 0 && candidate->GetPinCount() == pins && m_drawing) {
            platform::messages().show("This part is directly on top of part " +
                                          m_drawing->GetPartString(candidate->m_partId) + ".",
                                      "Warning", platform::mb::IconWarning);
            return 1;
        }
        return 0;
    }
    return 0;
}

} // namespace schematic
