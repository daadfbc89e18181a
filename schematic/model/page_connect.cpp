// Pin searches, joining touching pins, the node priority rules and the page's
// part of the full renumbering.
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/pin_index.h"
#include "schematic/model/wire.h"

#include <algorithm>

namespace schematic {

// ---- searches ----

std::vector<PinHit> CDravPage::PinsAtPoint(std::int32_t x, std::int32_t y, const CDravConfig* config,
                                           bool allLayers) const
{
    // The item whose pin is being asked about is among the hits when its layer is searched, so
    // callers that want other items must skip it. Each item is asked once and gives at most one
    // hit, and the node number in a hit is the one held at search time, not a live value.
    std::vector<PinHit> hits;
    auto consider = [&](CDravDrwgItem* item) {
        const int pin = item->PinAtPoint(x, y);
        if (pin != -1)
            hits.push_back({item, pin, item->GetPinNode(pin, false)});
    };
    if (m_pinIndex) {
        // The candidate list is a page member that PinsInRect uses too, so nothing inside the loop
        // may start another search. The hits go into a separate vector, which callers can walk
        // while they search again.
        m_pinIndex->Candidates(x, y, m_pinCandidates);
        for (CDravDrwgItem* item : m_pinCandidates)
            if (allLayers || IsIncluded(item->m_layer, config))
                consider(item);
        return hits;
    }
    for (const auto& l : m_layers) {
        if (!allLayers && !IsIncluded(l.get(), config))
            continue;
        for (const auto& p : l->Items())
            consider(p.get());
    }
    return hits;
}

// Unlike PinsAtPoint, this can report several pins of one item. The search restarts one past the
// pin just found: with pins 0 and 2 of a three-pin item inside, it asks from 0, then 1, and stops
// when first reaches 3.
std::vector<PinHit> CDravPage::PinsInRect(const Rect32& rect) const
{
    std::vector<PinHit> hits;
    auto consider = [&](CDravDrwgItem* item) {
        int first = 0;
        while (first < item->GetPinCount()) {
            const int pin = item->PinInRect(rect, first);
            if (pin < 0)
                break;
            hits.push_back({item, pin, item->GetPinNode(pin, false)});
            first = pin + 1;
        }
    };
    if (m_pinIndex) {
        // The index may decline a rectangle by returning false, and the layers are then scanned as
        // if there were no index.
        if (m_pinIndex->CandidatesInRect(rect, m_pinCandidates)) {
            for (CDravDrwgItem* item : m_pinCandidates)
                if (IsIncluded(item->m_layer))
                    consider(item);
            return hits;
        }
    }
    for (CDravLayer* l : IncludedLayers())
        for (const auto& p : l->Items())
            consider(p.get());
    return hits;
}

// Takes the first hit in search order, with no preference among pins that share the point. On
// false, hit is left as the caller passed it.
bool CDravPage::FindPinAtPoint(std::int32_t x, std::int32_t y, PinHit& hit) const
{
    auto hits = PinsAtPoint(x, y, nullptr);
    if (hits.empty())
        return false;
    hit = hits.front();
    return true;
}

// A result of -1 can mean that no pin is there or that the pin found has no node, so it is no test
// for an empty point.
std::int32_t CDravPage::FindNodeAtPoint(std::int32_t x, std::int32_t y) const
{
    PinHit h;
    return FindPinAtPoint(x, y, h) ? h.node : -1;
}

// Returns the first match in layer order and accepts end 0 or 1 alone, so a point along the middle
// of a bus is no match. The end argument is written on success and otherwise keeps its old value.
CDravBus* CDravPage::FindBusAtPoint(std::int32_t x, std::int32_t y, const CDravBus* except, int& end,
                                    const CDravConfig* config) const
{
    for (CDravLayer* l : IncludedLayers(config))
        for (const auto& p : l->Items()) {
            auto* bus = platform::objectCast<CDravBus>(p.get());
            if (!bus || bus == except)
                continue;
            const int e = bus->BusEndAtPoint(x, y);
            if (e == 0 || e == 1) {
                end = e;
                return bus;
            }
        }
    return nullptr;
}

CDravBus* CDravPage::FindBusInRect(const Rect32& rect, const CDravBus* except, int& end,
                                   const CDravConfig* config) const
{
    for (CDravLayer* l : IncludedLayers(config))
        for (const auto& p : l->Items()) {
            auto* bus = platform::objectCast<CDravBus>(p.get());
            if (!bus || bus == except)
                continue;
            const int e = bus->BusEndInRect(rect);
            if (e >= 0) {
                end = e;
                return bus;
            }
        }
    return nullptr;
}

// Counts pins rather than items, so an item with two pins in the window counts twice. The window
// is open on one side in each direction: around 1000 it takes x from 873 to 1126 and y from 874 to
// 1127. The 64-bit sums keep the bounds from overflowing near the 32-bit limits.
int CDravPage::CountPinsAtPoint(std::int32_t x, std::int32_t y, const CDravConfig* config) const
{
    int n = 0;
    for (CDravLayer* l : IncludedLayers(config))
        for (const auto& p : l->Items())
            for (int i = 0; i < p->GetPinCount(); ++i) {
                const Point32 q = p->GetPinPoint(i, false);
                if (std::int64_t(q.x) >= std::int64_t(x) - 127 && std::int64_t(q.x) < std::int64_t(x) + 127 &&
                    std::int64_t(q.y) > std::int64_t(y) - 127 && std::int64_t(q.y) <= std::int64_t(y) + 127)
                    ++n;
            }
    return n;
}

// ---- node predicates ----

bool CDravPage::NodeTakesPriority(std::int32_t a, std::int32_t b) const
{
    // A node number beats a negative one, and two negative ones give false, so neither is
    // preferred.
    if ((a < 0) != (b < 0))
        return a >= 0;
    if (a < 0)
        return false;
    auto named = [&](std::int32_t n) { return m_drawing && m_drawing->NodeIsNamed(n); };
    auto cont = [&](std::int32_t n) { return m_drawing && m_drawing->NodeHasContinuation(n, false); };
    auto dotted = [&](std::int32_t n) { return m_drawing && m_drawing->NodeIsDotted(n); };
    // The lower number wins unless the higher one is named, continued or dotted and the lower is
    // not. With 3 plain and 7 named, asking for 3 over 7 fails here and ends false, while 7 over 3
    // succeeds at the named test below.
    if (a < b && (!named(b) || named(a)) && (!cont(b) || cont(a)) && (!dotted(b) || dotted(a)))
        return true;
    if (a == 0)
        return true;
    // Ground as b is never beaten by a numbered node other than ground. Otherwise dotted outranks
    // continuation, and continuation outranks a name, whatever the order of the numbers.
    if (b != 0) {
        if (dotted(a) && !dotted(b))
            return true;
        if (cont(a) && !cont(b) && !dotted(b))
            return true;
        if (named(a) && !named(b) && !cont(b) && !dotted(b))
            return true;
    }
    return false;
}

namespace {
enum class NodeSort { None, Plain, Ground, Dotted, Continuation };
}

// The order of the tests sets the rank: a node that is both dotted and continued counts as Dotted,
// and node 0 is Ground before either is asked. Without a drawing, any positive number is Plain.
static NodeSort SortOf(const CDravDrawing* d, std::int32_t n)
{
    if (n < 0)
        return NodeSort::None;
    if (n == 0)
        return NodeSort::Ground;
    if (d && d->NodeIsDotted(n))
        return NodeSort::Dotted;
    if (d && d->NodeHasContinuation(n, false))
        return NodeSort::Continuation;
    return NodeSort::Plain;
}

// A special number holds at a pin if something at that point reaches its source. The item itself
// is among the pins searched, so its own path counts. A continuation can also support ground or a
// dotted node, but only if the drawing reports that node as justified.
bool CDravPage::PinNodeHasSupport(CDravDrwgItem* item, int pin)
{
    const std::int32_t n = DecodeNode(item->GetPinNode(pin, false));
    const NodeSort sort = SortOf(m_drawing, n);
    if (sort == NodeSort::None || sort == NodeSort::Plain)
        return false;
    const Point32 p = item->GetPinPoint(pin, false);
    for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr)) {
        switch (sort) {
        case NodeSort::Ground:
            if (h.item->ReachesGround(*this, h.pin, true))
                return true;
            if (h.item->ReachesContinuation(*this, h.pin, true) && m_drawing && m_drawing->NodeIsJustified(0))
                return true;
            break;
        case NodeSort::Dotted:
            if (h.item->ReachesBreakout(*this, h.pin, true))
                return true;
            if (h.item->ReachesContinuation(*this, h.pin, true) && m_drawing && m_drawing->NodeIsJustified(n))
                return true;
            break;
        case NodeSort::Continuation:
            if (h.item->ReachesContinuation(*this, h.pin, true))
                return true;
            break;
        default: break;
        }
    }
    return false;
}

// This is not the plain opposite of PinNodeHasSupport: for an ordinary or missing number both
// return false. ConnectPinAtPoint relies on that, so ordinary numbers are settled by priority and
// not given up for want of support.
bool CDravPage::PinNodeLacksSupport(CDravDrwgItem* item, int pin)
{
    const std::int32_t n = DecodeNode(item->GetPinNode(pin, false));
    const NodeSort sort = SortOf(m_drawing, n);
    if (sort == NodeSort::None || sort == NodeSort::Plain)
        return false;
    return !PinNodeHasSupport(item, pin);
}

// For a special node this means lost support. For an ordinary or missing number it means that no
// pin at all is found at the point, and the item's own pin counts as one.
bool CDravPage::CanReleasePinNode(CDravDrwgItem* item, int pin)
{
    const std::int32_t n = DecodeNode(item->GetPinNode(pin, false));
    const NodeSort sort = SortOf(m_drawing, n);
    const Point32 p = item->GetPinPoint(pin, false);
    if (sort == NodeSort::Plain || sort == NodeSort::None)
        return PinsAtPoint(p.x, p.y, nullptr).empty();
    return !PinNodeHasSupport(item, pin);
}

// Asks the item alone instead of searching the point. Ground and breakouts count even for a pin
// without a number, whereas a continuation counts only when the pin already has one.
bool CDravPage::PinReachesAnchor(CDravDrwgItem* item, int pin)
{
    if (item->ReachesGround(*this, pin, true))
        return true;
    if (item->ReachesBreakout(*this, pin, true))
        return true;
    return item->GetPinNode(pin, false) >= 0 && item->ReachesContinuation(*this, pin, true);
}

bool CDravPage::CheckGroundPinConnection(CDravDrwgItem* item, int pin)
{
    if (platform::objectCast<CDravGround>(item))
        return true;
    const Point32 p = item->GetPinPoint(pin, false);
    for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr))
        if (h.item->ReachesGround(*this, h.pin, true))
            return true;
    return false;
}

// The item's own hit is skipped here, so a path to a breakout must start from another item at the
// point. CheckGroundPinConnection makes no such exception.
bool CDravPage::CheckBreakoutPinConnection(CDravDrwgItem* item, int pin)
{
    if (platform::objectCast<CDravBreakout>(item))
        return true;
    const Point32 p = item->GetPinPoint(pin, false);
    for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr))
        if (h.item != item && h.item->ReachesBreakout(*this, h.pin, true))
            return true;
    return false;
}

std::int32_t CDravPage::GetContinuationNodeAtPin(CDravDrwgItem* item, int pin)
{
    if (auto* c = platform::objectCast<CDravContinue>(item))
        return c->GetPinNode(0, false);
    const Point32 p = item->GetPinPoint(pin, false);
    for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr)) {
        // Only -1 means that nothing was found. The first other answer is returned, even if
        // further pins at the point would give a different number.
        const std::int32_t n = h.item->FindContinuationNode(*this, h.pin, true);
        if (n != -1)
            return n;
    }
    return -1;
}

CDravDrwgItem* CDravPage::FindGroundOrContinuationAtPin(CDravDrwgItem* item, int pin)
{
    if (platform::objectCast<CDravContinue>(item) || platform::objectCast<CDravGround>(item))
        return item;
    const Point32 p = item->GetPinPoint(pin, false);
    for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr))
        if (CDravDrwgItem* s = h.item->FindNodeSource(*this, h.pin, true))
            return s;
    return nullptr;
}

// ---- joining touching pins ----

bool CDravPage::ConnectPinAtPoint(CDravDrwgItem* item, int pin)
{
    // Here c is the number the item holds so far. Each pin met is settled against it and c is
    // updated, so later pins are compared with the outcome of earlier ones. For a wire the pin
    // must be 0 or 1, because 1 - pin names its other end.
    if (!item || pin < 0 || pin >= item->GetPinCount())
        return false;
    const Point32 p = item->GetPinPoint(pin, false);
    std::int32_t c = item->GetPinNode(pin, false);
    bool found = false;
    bool failed = false;
    auto fail = [&] {
        failed = true;
        return true;
    };
    VisitPinsAtPoint(p.x, p.y, item, [&](const PinHit& h) {
        CDravDrwgItem* o = h.item;
        int op = h.pin;
        found = true;
        const std::int32_t d = o->GetPinNode(op, false);
        // Neither side has a number, so the drawing supplies a new one. It is read back from the
        // other pin before the item takes it, and a result still below zero, as without a drawing,
        // counts as failure.
        if (c < 0 && d < 0) {
            const std::int32_t n = m_drawing ? m_drawing->NewNode() : -1;
            if (!o->SetPinNodeWithUndo(*this, op, n))
                return fail();
            // A wire can be met at a pin number above 1, which is not one of its ends. Its number
            // is then read from end 1.
            if (op > 1 && platform::objectCast<CDravWire>(o))
                op = 1;
            c = o->GetPinNode(op, false);
            if (c < 0 || !item->SetPinNodeWithUndo(*this, pin, c))
                return fail();
        } else if (c < 0) {
            if (!item->SetPinNodeWithUndo(*this, pin, d))
                return fail();
            c = item->GetPinNode(pin, false);
            if (!o->SetPinNodeWithUndo(*this, op, c))
                return fail();
        } else if (d < 0) {
            if (!o->SetPinNodeWithUndo(*this, op, c))
                return fail();
            if (op > 1 && platform::objectCast<CDravWire>(o))
                op = 1;
            const std::int32_t on = o->GetPinNode(op, false);
            if (!item->SetPinNodeWithUndo(*this, pin, on))
                return fail();
            c = item->GetPinNode(pin, false);
        } else if (c == d) {
            if (!o->SetPinNodeWithUndo(*this, op, c) || !item->SetPinNodeWithUndo(*this, pin, c))
                return fail();
        } else {
            // Lost support outweighs priority. If the item is on ordinary node 4 and the other pin
            // on 0 with nothing there reaching ground, the other pin takes 4, although 0 would win
            // by priority.
            if (PinNodeLacksSupport(o, op) || (!PinNodeLacksSupport(item, pin) && NodeTakesPriority(c, d))) {
                if (!o->SetPinNodeWithUndo(*this, op, c))
                    return fail();
                if (op > 1 && platform::objectCast<CDravWire>(o))
                    op = 1;
                if (!item->SetPinNodeWithUndo(*this, pin, o->GetPinNode(op, false)))
                    return fail();
                c = item->GetPinNode(pin, false);
            } else {
                if (!o->SetPinNodeWithUndo(*this, op, d))
                    return fail();
                // The mirror of the test above, made after the other pin has been set to d. With
                // the item on 9 and the other on 4, both ordinary and unnamed, the item takes 4
                // and c becomes 4 for the pins still to come.
                if (PinNodeLacksSupport(item, pin) || (!PinNodeLacksSupport(o, op) && NodeTakesPriority(d, c))) {
                    if (!item->SetPinNodeWithUndo(*this, pin, d))
                        return fail();
                    c = item->GetPinNode(pin, false);
                }
            }
        }
        return false;
    });
    if (failed)
        return false;
    auto* wire = platform::objectCast<CDravWire>(item);
    // A pin that met nothing loses its number. A wire end not marked as connected is exempt and
    // goes on to the check of the opposite end.
    if (!found && (!wire || wire->m_endConnected[pin])) {
        item->SetPinNodeWithUndo(*this, pin, -1);
        return false;
    }
    // Joining one end may follow a move that left the other end hanging. If nothing but the wire
    // is found there, that end is cleared. This end's number is read before the clearing, because
    // the undo record needs it as it was.
    if (wire && wire->m_endConnected[1 - pin]) {
        const int other = 1 - pin;
        const Point32 q = wire->GetPinPoint(other, false);
        bool anything = false;
        for (const PinHit& h : PinsAtPoint(q.x, q.y, nullptr))
            if (h.item != wire)
                anything = true;
        if (!anything) {
            const std::int32_t before = wire->GetPinNode(pin, false);
            wire->SetPinNode(this, other, -1, false);
            RecordPinReleaseUndo(wire, other, -1, before, 1);
        }
    }
    return found;
}

// Rebuilds the connection maps of the configurations and leaves node numbers alone. Old links are
// dropped first, so that the pairs added below do not pile up on stale ones.
void CDravPage::ReconnectItemPins(CDravDrwgItem* item)
{
    if (!item || !m_drawing || item->GetPinCount() == 0 || !item->m_layer)
        return;
    DisconnectItems(item);
    for (int pin = 0; pin < item->GetPinCount(); ++pin) {
        const Point32 p = item->GetPinPoint(pin, false);
        // The search covers layers that are not included at present, since each configuration
        // decides for itself below which layers it takes.
        for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr, true)) {
            if (h.item == item || !h.item->m_layer)
                continue;
            auto* w = platform::objectCast<CDravWire>(h.item);
            // A wire is linked only at its ends, and only if it extends more than 200 in at least
            // one direction: one with m_dx 150 and m_dy 0 is passed over, one with m_dx 300 is
            // linked.
            if (w && (h.pin >= 2 || (std::abs(w->m_dx) <= 200 && std::abs(w->m_dy) <= 200)))
                continue;
            // A link needs both layers in the same configuration and is entered from both sides.
            // With the items on layers 1 and 3, a configuration holding just layer 1 gets no
            // entry.
            for (CDravConfig* cfg : m_drawing->ConfigsWithLayer(item->m_layer->m_number)) {
                if (!cfg->IncludesLayer(h.item->m_layer->m_number))
                    continue;
                cfg->m_map.AddConnection(item, pin, h.item, h.pin);
                cfg->m_map.AddConnection(h.item, h.pin, item, pin);
            }
        }
    }
}

// Test points are left out because they attach through AttachPinTestPoint. The pins are numbered
// before ConnectItems runs, and a pin that fails to join does not stop the rest.
void CDravPage::UpdateItemPinConnections(CDravDrwgItem* item)
{
    if (!item || platform::objectCast<CDravCPTestPt>(item))
        return;
    for (int pin = 0; pin < item->GetPinCount(); ++pin)
        ConnectPinAtPoint(item, pin);
    ConnectItems(item);
    WarnOverlappingPart(item);
}

void CDravPage::ConnectSinglePinItem(CDravDrwgItem* item)
{
    const Point32 p = item->GetPinPoint(0, false);
    for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr)) {
        if (h.item == item)
            continue;
        // The item's number is read afresh for each hit because meeting ground changes it. An item
        // on 6 that meets pins on 9 and then 0 releases the 9 and moves to 0 itself, and the final
        // join numbers the released pin again.
        const std::int32_t own = item->GetPinNode(0, false);
        const std::int32_t d = h.item->GetPinNode(h.pin, false);
        if (d != 0 && d != own)
            h.item->SetPinNodeWithUndo(*this, h.pin, kReleasedNode);
        else if (d == 0)
            item->SetPinNodeWithUndo(*this, 0, 0);
    }
    item->SetPinNodeWithUndo(*this, 0, item->GetPinNode(0, false));
    ConnectPinAtPoint(item, 0);
    ConnectItems(item);
}

// ---- full renumbering ----

std::int32_t CDravPage::ChooseNodeForPin(CDravDrwgItem* item, int pin)
{
    // Ranks what meets at the point: ground, then dotted nodes reached through a breakout, then
    // continued nodes, then ordinary ones, the lowest number winning within a rank. Counting goes
    // on after ground is found, because the total decides below whether the pin stands alone.
    const Point32 p = item->GetPinPoint(pin, false);
    int counted = 0;
    bool ground = false, breakout = false, continuation = false;
    std::int32_t candidate = -1;
    for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr)) {
        ++counted;
        if (ground)
            continue;
        const std::int32_t n = DecodeNode(h.node);
        if (h.item->ReachesGround(*this, h.pin, true)) {
            ground = true;
            candidate = 0;
            continue;
        }
        if (h.item->ReachesBreakout(*this, h.pin, true)) {
            // The first dotted node replaces an ordinary candidate even if its number is higher:
            // after ordinary 3, dotted 8 is taken, and a later dotted 5 replaces 8. A pin that
            // reaches a breakout without a dotted number is not considered further.
            if (n >= 0 && m_drawing && m_drawing->NodeIsDotted(n) && (!breakout || n < candidate)) {
                candidate = n;
                breakout = true;
            }
            continue;
        }
        if (breakout)
            continue;
        if (h.item->ReachesContinuation(*this, h.pin, true)) {
            if (n >= 0 && m_drawing && m_drawing->RenetCarriedByContinuation(n) && (!continuation || n < candidate)) {
                candidate = n;
                continuation = true;
            }
            continue;
        }
        if (continuation)
            continue;
        // Ground, dotted and continued numbers are refused here because this pin has no path to
        // their source. Taking them would carry a special number to a place that no longer earns
        // it.
        if (n < 0 || n == 0 || (m_drawing && (m_drawing->NodeIsDotted(n) || m_drawing->RenetCarriedByContinuation(n))))
            continue;
        if (candidate < 0 || n < candidate)
            candidate = n;
    }
    // The item's own pin is part of the count, so 1 means nothing else is there and the pin gets
    // no number, even if it belongs to a ground symbol.
    if (counted == 1)
        return -1;
    if (candidate < 0 && counted > 1)
        return m_drawing ? m_drawing->NewNodeDuringRenet() : -1;
    return candidate;
}

void CDravPage::RenumberNodes()
{
    if (!m_drawing)
        return;
    // A renumbering cannot be undone and ends all earlier undo: nothing of
    // it is recorded.
    m_recording = false;
    std::vector<CDravDrwgItem*> continuations;
    for (CDravDrwgItem* item : IncludedItems()) {
        if (platform::objectCast<CDravContinue>(item))
            continuations.push_back(item);
        // Inverting marks the numbers as old while ChooseNodeForPin can still decode them. Pins at
        // -1 or above count as done, so a pin settled at -1 is not visited twice.
        item->InvertNodeNumbers();
    }
    // Keeps separate places from sharing an old number: the first to be visited keeps 5 and claims
    // it, the next gets a new one. Ground and numbers carried by a continuation may recur, so they
    // pass unchanged.
    auto claimCheck = [&](std::int32_t n) {
        if (n > 0 && m_drawing->NodeClaimed(n) && !m_drawing->RenetCarriedByContinuation(n))
            return m_drawing->NewNodeDuringRenet();
        return n;
    };
    auto renumbered = [](CDravDrwgItem* item, int pin) { return item->GetPinNode(pin, false) >= -1; };
    auto setAt = [&](CDravDrwgItem* item, int pin, std::int32_t b) {
        const Point32 p = item->GetPinPoint(pin, false);
        bool any = false;
        for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr)) {
            h.item->SetPinNodeWithUndo(*this, h.pin, b);
            any = true;
        }
        return any;
    };
    auto visit = [&](CDravDrwgItem* item) {
        if (auto* wire = platform::objectCast<CDravWire>(item)) {
            if (renumbered(wire, 0))
                return;
            std::int32_t b = ChooseNodeForPin(wire, 0);
            const std::int32_t b1 = ChooseNodeForPin(wire, 1);
            const bool found0 = b != -1, found1 = b1 != -1;
            // Both ends must finish on one number. When they agree, the check runs once, since two
            // calls on a claimed number would draw two new ones.
            if (b != b1) {
                b = claimCheck(b);
                const std::int32_t c1 = claimCheck(b1);
                if (NodeTakesPriority(c1, b))
                    b = c1;
            } else {
                b = claimCheck(b);
            }
            bool any = false;
            for (int end = 0; end < 2; ++end) {
                any = setAt(wire, end, b) || any;
                // An end that stood alone is cleared again after the common number was set. With
                // -1 at end 0 and 9 at end 1, the wire takes 9 and end 0 goes back to -1.
                if (!(end == 0 ? found0 : found1))
                    wire->SetPinNode(this, end, -1, false);
            }
            if (any && b >= 0)
                m_drawing->ClaimNode(b);
            return;
        }
        for (int i = 0; i < item->GetPinCount(); ++i) {
            if (renumbered(item, i))
                continue;
            const std::int32_t b = claimCheck(ChooseNodeForPin(item, i));
            const bool any = setAt(item, i, b);
            if (any && b >= 0)
                m_drawing->ClaimNode(b);
        }
    };
    for (CDravLayer* layer : IncludedLayers()) {
        // Continuations are visited in the first layer's pass, ahead of its items, so they claim
        // their numbers before anything else can. Meeting them again in their own layer does
        // nothing, as their pins are already done.
        for (CDravDrwgItem* c : continuations)
            visit(c);
        continuations.clear();
        std::vector<CDravDrwgItem*> items;
        for (const auto& p : layer->Items())
            items.push_back(p.get());
        for (CDravDrwgItem* item : items)
            visit(item);
    }
    // The recalculation runs while recording is still off, so it leaves no undo entries either.
    RecalcAllItems(0);
    m_recording = true;
    DeleteUndoChains();
}

// Adds the uses made by items on layers that are not included, so that their numbers count as
// taken. Each call adds to the existing counts, and a second call without a reset would count the
// same pins twice.
void CDravPage::CountNodeUsesOnExcludedLayers()
{
    if (!m_drawing)
        return;
    for (const auto& l : m_layers) {
        if (IsIncluded(l.get()))
            continue;
        for (const auto& p : l->Items()) {
            CDravDrwgItem* item = p.get();
            if (platform::objectCast<CDravCPTestPt>(item) || item->GetPinCount() == 0)
                continue;
            for (int s = 0; s < item->GetNodeCount(); ++s) {
                const std::int32_t n = item->GetPinNode(s, false);
                if (n >= 0) {
                    // The number may lie beyond the present node table, so the entry is ensured
                    // before a use is added to it.
                    m_drawing->EnsureNode(n);
                    m_drawing->Nodes().AddUse(n, 1);
                }
            }
            if (auto* c = platform::objectCast<CDravContinue>(item); c && c->m_node >= 0)
                m_drawing->AddContinuationUse(c->m_node, 1);
        }
    }
}

} // namespace schematic
