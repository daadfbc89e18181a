/*
 * Models a wire whose whole length carries one node number, with a connected flag for each of its
 * two ends. Pin numbers tie the methods together: 0 is the start, 1 the far end, and a larger
 * number is a distance along the wire, at which it can be broken. Node changes with undo enter at
 * SetPinNodeWithUndo, which picks release, disconnect or take, and spread to the pins at the
 * opposite end. The net walks cross the wire in the same way and share the page's visited set. The
 * rest joins, labels, draws and routes round the wire.
 */
#include "schematic/model/wire.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "symbols/gdi_utils.h"
#include "symbols/shape_pin.h"

#include <cmath>
#include <cstdlib>

namespace schematic {

KORVALEN_IMPLEMENT_SERIAL(CDravWire, CDravCktPath, 0)

namespace {
// Zero maps to 0, which keeps the offset in BreakAt on the axis of a horizontal or vertical wire.
int Sign(std::int64_t v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}
} // namespace

CDravWire::CDravWire(const CDravWire& other) : CDravCktPath(other), m_node(other.m_node)
{
    m_endConnected[0] = other.m_endConnected[0];
    m_endConnected[1] = other.m_endConnected[1];
}

CDravWire::CDravWire(CDravLayer* layer, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                     const ItemChars* chars)
{
    ConstructOnLayer(layer, x, y, dx, dy, chars);
}

// Reading must follow the order of writing: base data, node, then the two end flags. A transfer
// archive leaves the node out, so a wire read from one starts at -1. In a file, values below -1
// are written as -1.
void CDravWire::serialize(platform::Archive& ar)
{
    CDravCktPath::serialize(ar);
    const bool transfer = IsTransfer(ar);
    const std::int32_t version = FileVersion(ar);
    if (ar.isStoring()) {
        if (!transfer)
            ar << (m_node < -1 ? std::int32_t(-1) : m_node);
        if (transfer || version >= 3)
            ar << m_endConnected[0] << m_endConnected[1];
        return;
    }
    if (transfer) {
        m_node = -1;
        ar >> m_endConnected[0] >> m_endConnected[1];
        return;
    }
    ar >> m_node;
    if (CheckStoredNode(m_node) < -1)
        m_node = -1;
    if (version >= 3) {
        ar >> m_endConnected[0] >> m_endConnected[1];
    } else {
        // Older files hold no end flags, so both ends count as connected exactly when the wire has
        // a node.
        m_endConnected[0] = m_endConnected[1] = m_node >= 0 ? 1 : 0;
    }
}

// Pin 0 is the start and pin 1 the far end; a larger pin is a distance from the start. With m_dx 0
// and m_dy -3000, pin 500 gives the offset (0, -500). On a wire of zero length such a pin falls on
// the start.
Point32 CDravWire::GetPinPoint(int pin, bool relative) const
{
    Point32 p{};
    if (pin == 1) {
        p = {m_dx, m_dy};
    } else if (pin > 1) {
        const double len = std::sqrt(double(m_dx) * m_dx + double(m_dy) * m_dy);
        if (len > 0) {
            p.x = static_cast<std::int32_t>(pin * m_dx / len);
            p.y = static_cast<std::int32_t>(pin * m_dy / len);
        }
    }
    if (!relative) {
        p.x += m_x;
        p.y += m_y;
    }
    return p;
}

// The result is a pin number that GetPinPoint understands, or -1 for a miss. Any answer but -2
// from EndZoneAt is final; after -2 the inside is tested. For a wire from (1000, 1000) to (5000,
// 1000) and the point (3000, 1150), ty then drops to 0 and the result is 2000.
int CDravWire::PinAtPoint(std::int32_t x, std::int32_t y) const
{
    const int zone = EndZoneAt(x, y);
    if (zone != -2)
        return zone;
    std::int64_t tx = std::int64_t(x) - m_x, ty = std::int64_t(y) - m_y;
    if (std::llabs(tx) < 200)
        tx = 0;
    if (std::llabs(ty) < 200)
        ty = 0;
    // The zone's closed edge lies 200 off the line: a point there is beside
    // the wire, not on it. Counted as on it, its offset would add to the
    // distance along the wire and the wire would break where no pin lies.
    if (m_dy == 0 ? ty != 0 : tx != 0)
        return -1;
    return static_cast<int>(std::llabs(tx + ty));
}

// Tests the two ends and not the inside. The argument first lets a caller go on after a hit: 0
// tests both ends, 1 just the far one, and 2 or more gives -1.
int CDravWire::PinInRect(const Rect32& rect, int first) const
{
    if (first == 0 && symbols::PtInRectEx(rect, m_x, m_y))
        return 0;
    if (first <= 1 && symbols::PtInRectEx(rect, m_x + m_dx, m_y + m_dy))
        return 1;
    return -1;
}

// Works without undo and accepts end pins only. With propagate, a new number also replaces the old
// one through the drawing; without it m_node keeps its value, and just the end's flag follows the
// sign of node.
bool CDravWire::SetPinNode(CDravPage*, int pin, std::int32_t node, bool propagate)
{
    if (pin > 1 || pin < 0)
        return false;
    if (node != m_node && propagate) {
        const std::int32_t old = m_node;
        m_node = node;
        if (CDravDrawing* d = GetDrawing())
            d->ReplaceNodeRef(node, old);
    }
    m_endConnected[pin] = node >= 0 ? 1 : 0;
    return true;
}

// With connectedOnly, a loose end reports -1 even though the wire has a node, and pins other than
// 1 go by the start's flag. Otherwise the released marker is reported as -1.
std::int32_t CDravWire::GetPinNode(int pin, bool connectedOnly) const
{
    if (connectedOnly) {
        const int e = pin == 1 ? 1 : 0;
        return m_endConnected[e] ? m_node : -1;
    }
    return m_node == kReleasedNode ? -1 : m_node;
}

int CDravWire::InvertNodeNumbers()
{
    m_node = InvertNode(m_node);
    return m_node;
}

// The released marker is tested first, so that it is not taken for a plain disconnect or a new
// node. If the wire has the node already, at most the end's flag changes and nothing spreads,
// which is also what ends a change that runs round a loop of wires.
bool CDravWire::SetPinNodeWithUndo(CDravPage& page, int pin, std::int32_t node)
{
    m_changed = 1;
    if (pin > 1) {
        // A point inside the wire has no flag of its own, so the wire is broken there and the
        // point is then handled as end 1 of this wire.
        page.BreakWire(this, pin);
        pin = 1;
    }
    if (pin < 0)
        return false;
    if (node == kReleasedNode)
        return ReleaseNodeWithUndo(page, pin);
    if (node < 0)
        return DisconnectEndWithUndo(page, pin);
    if (node == m_node) {
        if (!m_endConnected[pin]) {
            m_endConnected[pin] = 1;
            page.RecordPinReleaseUndo(this, pin, node, -1, 1);
        }
        return true;
    }
    return TakeNodeWithUndo(page, pin, node);
}

// The old number is saved before m_node changes, because the page needs both for undo. The end
// flags are not set here; callers do that themselves.
void CDravWire::SetOwnNodeWithUndo(CDravPage& page, int pin, std::int32_t node)
{
    const std::int32_t old = m_node;
    m_node = node;
    page.ChangePinNodeWithUndo(this, pin, node, old, 1);
}

// The wire and every pin at its far end let go of their node.
bool CDravWire::ReleaseNodeWithUndo(CDravPage& page, int pin)
{
    if (m_node == kReleasedNode)
        return true;
    const int far = 1 - pin;
    const Point32 P = GetPinPoint(far, false);
    // The old value depends on the flag, so it is recorded before the flag is cleared.
    page.RecordPinReleaseUndo(this, far, kReleasedNode, m_endConnected[far] ? m_node : -1, 1);
    m_endConnected[far] = 0;
    SetOwnNodeWithUndo(page, pin, kReleasedNode);
    m_endConnected[pin] = 0;
    // Wires among these pins pass the release on from their own far ends. This wire must carry the
    // marker by now: a call that comes back round a loop then returns at the first test instead of
    // going round again.
    page.VisitPinsAtPoint(P.x, P.y, this, [&](const PinHit& h) {
        h.item->SetPinNodeWithUndo(page, h.pin, kReleasedNode);
        return false;
    });
    return true;
}

// The end lets go; the wire keeps the node of the pins at its far end (a
// new node when they have none), or none when nothing is there.
bool CDravWire::DisconnectEndWithUndo(CDravPage& page, int pin)
{
    const int far = 1 - pin;
    // Read before any flag changes, since the undo record needs the node this end held; it is -1
    // if the end was loose already.
    const std::int32_t keep = m_endConnected[pin] ? m_node : -1;
    if (m_node == -1) {
        if (m_endConnected[pin]) {
            m_endConnected[pin] = 0;
            page.RecordPinReleaseUndo(this, pin, -1, keep, 1);
        }
        return true;
    }
    const Point32 P = GetPinPoint(far, false);
    // The hits are held in a separate list, so changing the pins below does not disturb the loop.
    // The wire's own pin is dropped, which leaves its neighbours.
    std::vector<PinHit> hits = page.PinsAtPoint(P.x, P.y, nullptr);
    std::erase_if(hits, [&](const PinHit& h) { return h.item == this; });
    // Nothing holds the far end, so the wire gives up its node and both ends become loose.
    if (hits.empty()) {
        if (m_endConnected[far]) {
            m_endConnected[far] = 0;
            page.RecordPinReleaseUndo(this, far, -1, m_node, 1);
        }
        SetOwnNodeWithUndo(page, pin, -1);
        m_endConnected[pin] = 0;
        return true;
    }
    // The first pin speaks for all pins at this point. If it has no node, the drawing supplies a
    // new one and each pin here is given it; without a drawing the value is -1.
    std::int32_t surviving = hits.front().node;
    if (surviving < 0) {
        CDravDrawing* drawing = GetDrawing();
        surviving = drawing ? drawing->NewNode() : -1;
        for (const PinHit& h : hits)
            h.item->SetPinNodeWithUndo(page, h.pin, surviving);
    }
    if (m_node != surviving)
        SetOwnNodeWithUndo(page, far, -1);
    if (!m_endConnected[far])
        page.RecordPinReleaseUndo(this, far, surviving, -1, 1);
    m_endConnected[far] = 1;
    m_endConnected[pin] = 0;
    page.RecordPinReleaseUndo(this, pin, -1, keep, 1);
    return true;
}

// Breaks the wire wherever a foreign pin touches its inside; the pieces cut off.
std::vector<CDravWire*> CDravWire::BreakAtForeignPins(CDravPage& page)
{
    std::vector<CDravWire*> pieces;
    // A break shortens this wire and makes the list of hits stale, so the search starts again. On
    // a wire of length 5000 with pins at 3000 and 1000, met in that order, the pieces run from
    // 3000 to 5000 and then from 1000 to 3000. The guard ends the search after 1000 passes.
    for (int guard = 0; guard < 1000; ++guard) {
        bool split = false;
        for (const PinHit& h : page.PinsInRect(GetRect(true))) {
            if (h.item == this)
                continue;
            const Point32 q = h.item->GetPinPoint(h.pin, false);
            const int d = PinAtPoint(q.x, q.y);
            // 0 and 1 are the ends and -1 is a miss, so a break needs a distance above 1. If
            // BreakWire returns null, the next pin is tried.
            if (d > 1) {
                if (CDravWire* w = page.BreakWire(this, d)) {
                    pieces.push_back(w);
                    split = true;
                    break;
                }
            }
        }
        if (!split)
            break;
    }
    return pieces;
}

// A new node for the wire: first no foreign pin may touch its inside; the
// pins at the far end take the node too, unless one holds a node of
// priority (then the wire is joined there instead and false returned).
bool CDravWire::TakeNodeWithUndo(CDravPage& page, int pin, std::int32_t node)
{
    const int far = 1 - pin;
    const std::vector<CDravWire*> pieces = BreakAtForeignPins(page);
    // Read after the breaks, because a break moves end 1.
    const Point32 P = GetPinPoint(far, false);
    bool found = false;
    bool stopped = false;
    // The hit is taken by value, as its pin number changes when the wire it lies on is broken: the
    // point is then that wire's end 1.
    page.VisitPinsAtPoint(P.x, P.y, this, [&](PinHit h) {
        found = true;
        if (auto* w = platform::objectCast<CDravWire>(h.item); w && h.pin > 1) {
            page.BreakWire(w, h.pin);
            h.pin = 1;
        }
        const std::int32_t M = h.item->GetPinNode(h.pin, false);
        // A different real node that the new one does not override stops the change. The pin that
        // holds it is connected at this point instead, and returning true ends the visit.
        if (M >= 0 && M != node && !page.NodeTakesPriority(node, M)) {
            page.ConnectPinAtPoint(h.item, h.pin);
            stopped = true;
            return true;
        }
        if (!m_endConnected[pin])
            page.RecordPinReleaseUndo(this, pin, m_node, -1, 1);
        const std::int32_t previous = m_node;
        // The wire takes the node before its neighbour is told. If the change comes back round a
        // loop, SetPinNodeWithUndo finds the same node here and stops.
        SetOwnNodeWithUndo(page, pin, node);
        m_endConnected[pin] = 1;
        if (!m_endConnected[far]) {
            m_endConnected[far] = 1;
            page.RecordPinReleaseUndo(this, far, node, previous, 1);
        }
        h.item->SetPinNodeWithUndo(page, h.pin, node);
        return false;
    });
    if (stopped)
        return false;
    // With no pin at the far end, that end becomes loose and the near end alone is connected.
    if (!found) {
        if (m_endConnected[far]) {
            m_endConnected[far] = 0;
            page.RecordPinReleaseUndo(this, far, -1, m_node, 1);
        }
        SetOwnNodeWithUndo(page, pin, node);
        m_endConnected[pin] = 1;
    }
    // The pieces cut off were the same wire: they carry the same node.
    for (CDravWire* w : pieces)
        if (page.ContainsItem(w) && w->m_node != node)
            w->SetPinNodeWithUndo(page, 0, node);
    return true;
}

// ---- net walks ----

template <class F>
bool CDravWire::WalkFarEnd(CDravPage& page, int pin, F f)
{
    // Calls f for the pins of other items at the end opposite to pin and stops at the first true.
    // Pin 0 leads to end 1; pin 1 and distances along the wire lead to end 0.
    auto visitEnd = [&](int end) {
        const Point32 q = GetPinPoint(end, false);
        for (const PinHit& h : page.PinsAtPoint(q.x, q.y, nullptr))
            if (h.item != this && f(h))
                return true;
        return false;
    };
    return visitEnd(pin == 0 ? 1 : 0);
}

// The recursive calls pass false for restart, so the whole walk shares one visited set. A wire
// that the set refuses answers at once, which ends loops; the walks below follow the same scheme.
bool CDravWire::ReachesGround(CDravPage& page, int pin, bool restart)
{
    if (!page.Visited().Enter(this, restart))
        return false;
    return WalkFarEnd(page, pin, [&](const PinHit& h) { return h.item->ReachesGround(page, h.pin, false); });
}

bool CDravWire::ReachesBreakout(CDravPage& page, int pin, bool restart)
{
    if (!page.Visited().Enter(this, restart))
        return false;
    return WalkFarEnd(page, pin, [&](const PinHit& h) { return h.item->ReachesBreakout(page, h.pin, false); });
}

// -1 means that nothing was found, and it is also the answer of a wire already visited. Any other
// value stops the walk.
std::int32_t CDravWire::FindContinuationNode(CDravPage& page, int pin, bool restart)
{
    if (!page.Visited().Enter(this, restart))
        return -1;
    std::int32_t result = -1;
    WalkFarEnd(page, pin, [&](const PinHit& h) {
        result = h.item->FindContinuationNode(page, h.pin, false);
        return result != -1;
    });
    return result;
}

bool CDravWire::ReachesContinuation(CDravPage& page, int pin, bool restart)
{
    return FindContinuationNode(page, pin, restart) != -1;
}

// The first neighbour that yields an item ends the walk. Null means that no source was reached or
// that the wire had been visited.
CDravDrwgItem* CDravWire::FindNodeSource(CDravPage& page, int pin, bool restart)
{
    if (!page.Visited().Enter(this, restart))
        return nullptr;
    CDravDrwgItem* result = nullptr;
    WalkFarEnd(page, pin, [&](const PinHit& h) {
        result = h.item->FindNodeSource(page, h.pin, false);
        return result != nullptr;
    });
    return result;
}

CDravBus* CDravWire::FindBus(CDravPage& page, int pin, bool restart)
{
    if (!page.Visited().Enter(this, restart))
        return nullptr;
    CDravBus* result = nullptr;
    WalkFarEnd(page, pin, [&](const PinHit& h) {
        result = h.item->FindBus(page, h.pin, false);
        return result != nullptr;
    });
    return result;
}

// The test for this wire comes before the visited set, so a walk that arrives at its target
// succeeds. A target met at an end counts if the pin matches, or with any pin if it is a wire,
// since a wire has one node throughout. Met at another pin, it is passed over and not walked
// through. From a point inside the wire both ends are examined, unlike in WalkFarEnd.
bool CDravWire::ConnectsTo(CDravPage& page, int pin, CDravDrwgItem* target, int targetPin, bool restart)
{
    if (target == this)
        return true;
    if (!page.Visited().Enter(this, restart))
        return false;
    auto examine = [&](int end) {
        const Point32 q = GetPinPoint(end, false);
        for (const PinHit& h : page.PinsAtPoint(q.x, q.y, nullptr)) {
            if (h.item == this)
                continue;
            if (h.item == target) {
                if (h.pin == targetPin || platform::objectCast<CDravWire>(target))
                    return true;
                continue;
            }
            if (h.item->ConnectsTo(page, h.pin, target, targetPin, false))
                return true;
        }
        return false;
    };
    if (pin == 0)
        return examine(1);
    if (pin == 1)
        return examine(0);
    return examine(0) || examine(1);
}

// Counts 1 for this wire, adds the counts of wires at the far end, and adds 1 for each pin of
// another kind of item there without walking on through it. A far end that meets two such pins
// gives 3. The callback returns false so that no pin is skipped.
int CDravWire::CountConnectedItems(CDravPage& page, int pin, bool restart)
{
    if (!page.Visited().Enter(this, restart))
        return 1;
    int n = 1;
    WalkFarEnd(page, pin, [&](const PinHit& h) {
        if (auto* w = platform::objectCast<CDravWire>(h.item))
            n += w->CountConnectedItems(page, h.pin, false);
        else
            n += 1;
        return false;
    });
    return n;
}

// ---- breaking and joining ----

CDravWire* CDravWire::BreakAt(CDravPage& page, std::int32_t d, int group)
{
    // This wire keeps the part from the start up to distance d and the new wire gets the rest.
    // With m_dx -3000 and d 1000, s.x is -1000: the new wire starts there with a dx of -2000, and
    // this one ends with -1000.
    const Point32 s{Sign(m_dx) * d, Sign(m_dy) * d};
    // A cut within 4 units of the far end on both axes would leave next to nothing, so the wire
    // stays whole and null is returned.
    if (std::llabs(std::int64_t(s.x) - m_dx) <= 4 && std::llabs(std::int64_t(s.y) - m_dy) <= 4)
        return nullptr;
    auto w = std::make_unique<CDravWire>(m_layer, m_x + s.x, m_y + s.y, m_dx - s.x, m_dy - s.y, m_chars.get());
    // Keeps the new wire reachable after ownership moves to the page. It must copy the flag of the
    // old end 1 before that flag is set below for the joint.
    CDravWire* raw = w.get();
    raw->m_node = m_node;
    raw->m_endConnected[0] = 1;
    raw->m_endConnected[1] = m_endConnected[1];
    raw->m_selected = m_selected;
    raw->m_lineWidth = m_lineWidth;
    // This wire has not been changed yet, so a refused add leaves it at its full length.
    if (!page.AddItemWithUndo(std::move(w), group ? group : 1, m_layer))
        return nullptr;
    page.ChangePinNodeWithUndo(raw, 0, raw->m_node, -1, 1);
    raw->m_rect = raw->CalcBoundingRect();
    m_dx = s.x;
    m_dy = s.y;
    m_endConnected[1] = 1;
    m_rect = CalcBoundingRect();
    if (m_nodeLabel) {
        page.RelocateLabelWithUndo(m_nodeLabel, 1);
        page.RecalcAllItems(1);
    }
    return raw;
}

// Joins only where exactly one other pin meets this end and belongs to a wire on the same layer;
// with a third pin the point is a junction and has to stay. On success this wire has its new path
// already, while the partner is returned with its own path unchanged.
CDravWire* CDravWire::FindJoinPartner(CDravPage& page, int end)
{
    const Point32 P = GetPinPoint(end, false);
    std::vector<PinHit> hits = page.PinsAtPoint(P.x, P.y, nullptr, true);
    std::erase_if(hits, [&](const PinHit& h) { return h.item == this; });
    if (hits.size() != 1)
        return nullptr;
    auto* other = platform::objectCast<CDravWire>(hits.front().item);
    if (!other || other->m_layer != m_layer)
        return nullptr;
    if (!MergeCollinear(end, *other, hits.front().pin))
        return nullptr;
    if (m_nodeLabel)
        page.RelocateLabelWithUndo(m_nodeLabel, 1);
    return other;
}

bool CDravWire::MergeCollinear(int end, CDravWire& b, int bPin)
{
    // A wire of zero length counts as both horizontal and vertical, so it can join a partner of
    // either direction.
    const bool zeroA = m_dx == 0 && m_dy == 0, zeroB = b.m_dx == 0 && b.m_dy == 0;
    const bool hA = m_dy == 0 || zeroA, vA = m_dx == 0 || zeroA;
    const bool hB = b.m_dy == 0 || zeroB, vB = b.m_dx == 0 || zeroB;
    bool alongX;
    if (hA && hB && !(zeroA && zeroB && false))
        alongX = true;
    else if (vA && vB)
        alongX = false;
    else
        return false;
    if (!zeroA && !zeroB && !(alongX ? (m_dy == 0 && b.m_dy == 0) : (m_dx == 0 && b.m_dx == 0)))
        return false;
    // A wire of zero length gives no direction, so the axis comes from the partner. If both have
    // zero length, the x axis is used.
    if (zeroA && !zeroB)
        alongX = b.m_dy == 0;
    else if (!zeroA)
        alongX = m_dy == 0;
    auto u = [&](std::int32_t x, std::int32_t y) -> std::int64_t { return alongX ? x : y; };
    const std::int64_t a0 = u(m_x, m_y), a1 = u(m_x + m_dx, m_y + m_dy);
    const std::int64_t b0 = u(b.m_x, b.m_y), b1 = u(b.m_x + b.m_dx, b.m_y + b.m_dy);
    const int dir = a1 >= a0 ? 1 : -1;
    std::int64_t lo, hi;
    const std::int64_t p = end == 0 ? a0 : a1;
    if (end == 0 && (bPin == 0 || bPin == 1)) {
        const std::int64_t bFar = bPin == 0 ? b1 : b0;
        // Both wires leave the joined point the same way and so overlap. With p 0, a1 1000 and
        // bFar 3000, the new path runs from 1000 to 3000; with equal lengths it shrinks to a
        // point.
        const bool sameSide = Sign(a1 - p) != 0 && Sign(a1 - p) == Sign(bFar - p);
        if (sameSide) {
            const std::int64_t la = std::llabs(a1 - p), lb = std::llabs(bFar - p);
            const std::int64_t nearFar = la <= lb ? a1 : bFar, farFar = la <= lb ? bFar : a1;
            // From the shorter one's far end to the longer one's far end.
            const std::int64_t start = nearFar, stop = farFar;
            const std::int64_t other = alongX ? m_y : m_x;
            if (alongX)
                SetPath(static_cast<std::int32_t>(start), static_cast<std::int32_t>(other),
                        static_cast<std::int32_t>(stop - start), 0);
            else
                SetPath(static_cast<std::int32_t>(other), static_cast<std::int32_t>(start), 0,
                        static_cast<std::int32_t>(stop - start));
            return true;
        }
    }
    lo = std::min({a0, a1, b0, b1});
    hi = std::max({a0, a1, b0, b1});
    // The new path spans both wires and keeps this wire's direction. If this one runs from 5000 to
    // 2000 and the partner from 2000 to 500, dir is -1, the path starts at 5000 and its length is
    // -4500.
    const std::int64_t start = dir > 0 ? lo : hi, stop = dir > 0 ? hi : lo;
    const std::int64_t other = alongX ? m_y : m_x;
    if (alongX)
        SetPath(static_cast<std::int32_t>(start), static_cast<std::int32_t>(other),
                static_cast<std::int32_t>(stop - start), 0);
    else
        SetPath(static_cast<std::int32_t>(other), static_cast<std::int32_t>(start), 0,
                static_cast<std::int32_t>(stop - start));
    return true;
}

// Beside a horizontal or vertical wire, position is the distance from the start and the result is
// the offset across the wire. Past the ends, and for diagonal wires, position is 0 or 1 for the
// nearer end.
std::int32_t CDravWire::DistanceToPoint(std::int32_t x, std::int32_t y, int& position) const
{
    const Point32 e = End();
    // Adds the offsets in x and y, plus 1 unless the point is exactly on the end: 3 across and 4
    // up give 8. On a tie the start wins.
    auto nearerEnd = [&]() {
        const int d0 = std::abs(x - m_x) + std::abs(y - m_y) + ((x == m_x && y == m_y) ? 0 : 1);
        const int d1 = std::abs(x - e.x) + std::abs(y - e.y) + ((x == e.x && y == e.y) ? 0 : 1);
        position = d1 < d0 ? 1 : 0;
        return std::min(d0, d1);
    };
    if (IsDiagonal())
        return nearerEnd();
    if (IsHorizontal()) {
        if (x >= std::min(m_x, e.x) && x <= std::max(m_x, e.x)) {
            position = std::abs(x - m_x);
            return std::abs(y - m_y);
        }
        return nearerEnd();
    }
    if (y >= std::min(m_y, e.y) && y <= std::max(m_y, e.y)) {
        position = std::abs(y - m_y);
        return std::abs(x - m_x);
    }
    return nearerEnd();
}

// ---- labels, dialogs ----

void CDravWire::UpdateNodeLabels()
{
    CDravPage* page = GetPage();
    CDravDrawing* d = GetDrawing();
    if (!page || !d)
        return;
    // SetPinNodeWithUndo sets this mark; clearing it here means one redraw for however many
    // changes came before.
    if (m_changed) {
        m_changed = 0;
        page->InvalidateItemInViews(this);
    }
    // A label is wanted for a node with a long name unless the user has hidden it. The branches
    // below bring the present label into line: create it, refresh its text or remove it.
    const bool show = m_node >= 0 && d->NodeIsLongName(m_node) && !m_labelHidden;
    if (show && !m_nodeLabel) {
        auto label = std::make_unique<CDravRelativeLabel>(m_layer, kLabelPathNode, this);
        CDravRelativeLabel* raw = label.get();
        // The pointer is kept only if the label accepts the node; otherwise the label is destroyed
        // at the end of this block. Once added, it belongs to the page.
        if (raw->SetNode(m_node, 0)) {
            m_nodeLabel = raw;
            page->AddItemWithUndo(std::move(label), 1, m_layer);
            page->InvalidateItemInViews(raw);
        }
    } else if (show && m_nodeLabel) {
        if (m_nodeLabel->GetShownText() != d->GetNodeName(m_node))
            page->SetNodeLabelWithUndo(m_nodeLabel, m_node, 0);
    } else if (!show && m_nodeLabel) {
        CDravRelativeLabel* label = m_nodeLabel;
        page->InvalidateItemInViews(label);
        page->RemoveItemWithUndo(label, 1);
    }
}

void CDravWire::OnDoubleClick(CDravView& view, std::int32_t, std::int32_t)
{
    if (m_nodeLabel) {
        m_nodeLabel->SetSelect(true);
        view.InvalidateItemInAllPanes(*m_nodeLabel);
    }
    RenameNode(view);
}

void CDravWire::RenameNode(CDravView&)
{
    CDravPage* page = GetPage();
    CDravDrawing* d = GetDrawing();
    if (!page || !d)
        return;
    if (m_node == 0) {
        platform::messages().show("It is not possible to rename the ground node.", "Dravmont Error", platform::mb::Ok);
        return;
    }
    if (m_node < 0)
        return;
    std::string name = d->GetNodeName(m_node);
    bool hide = m_labelHidden != 0;
    if (d->App().Dialogs().NodeName(*d, m_node, name, hide, true) != 1)
        return;
    // Names are compared without regard to case, so changing out to OUT with the same hide setting
    // returns here and renames nothing.
    if (hide == (m_labelHidden != 0) && NodeTable::Lower(name) == NodeTable::Lower(d->GetNodeName(m_node)))
        return;
    page->RenameNodeWithUndo(m_node, name, 0, true);
    m_labelHidden = hide ? 1 : 0;
    page->InvalidateItemsOnNode(m_node);
    page->RecalcAllItems(1);
}

void CDravWire::Drag(DeviceContext* dc, double scale, std::int32_t dx, std::int32_t dy, bool first, CDravView* view)
{
    CDravCktPath::Drag(dc, scale, dx, dy, first, view);
}

void CDravWire::Draw(DeviceContext& dc, double scale, std::int32_t dx, std::int32_t dy, bool outline)
{
    auto place = [&](std::int32_t x, std::int32_t y) {
        return Point32{dx + symbols::TruncToInt(x * scale), dy + symbols::TruncToInt(y * scale)};
    };
    const Point32 a = place(m_x, m_y), b = place(m_x + m_dx, m_y + m_dy);
    if (outline) {
        symbols::SafeLine(dc, a.x, a.y, b.x, b.y);
        return;
    }
    const ItemChars* c = GetCharacteristics();
    const ItemChars chars = c ? *c : ItemChars::Defaults();
    const EditorPreferences& prefs = Preferences();
    std::int32_t width = m_lineWidth;
    platform::ColorRef colour = chars[ItemChars::wireColor];
    if (dc.isPrinting()) {
        // In print the width is at least minPrintLine before scaling; on the screen m_lineWidth is
        // used unscaled.
        width = symbols::TruncToInt(std::max(m_lineWidth, prefs.minPrintLine) * scale);
        if (!prefs.printInColour)
            colour = 0;
    }
    // The first pen is kept so that it can be put back at the end, after the marker pen has
    // replaced this one.
    const platform::Pen old = dc.selectPen(platform::Pen::create(platform::PS_SOLID, width, colour));
    symbols::SafeLine(dc, a.x, a.y, b.x, b.y);
    const bool mono = dc.isPrinting() && !prefs.printInColour;
    dc.selectPen(mono ? platform::Pen::create(platform::PS_SOLID, prefs.minPrintLine, 0)
                      : platform::Pen::create(platform::PS_SOLID, 0, chars[ItemChars::nodeColor]));
    CDravDrawing* d = GetDrawing();
    CDravPage* page = GetPage();
    symbols::CShapePin marker;
    for (int end = 0; end < 2; ++end) {
        int state = 1;
        bool printed = false;
        if (dc.isPrinting() && d) {
            // End 0 reads the printed mark before setting it, so it can still show the name, while
            // end 1 and later wires on the node find the mark set. That keeps the name from being
            // repeated in print. A node that is not valid in the table counts as printed.
            if (d->Nodes().Valid(m_node)) {
                printed = d->Nodes()[m_node].namePrinted;
                if (end == 0 && !printed)
                    d->Nodes().SetPrinted(m_node, true);
            } else {
                printed = true;
            }
            const Point32 q = GetPinPoint(end, false);
            // Fewer than three pins make a plain joint and not a junction, so in print the marker
            // gets a different state.
            if (!page || page->CountPinsAtPoint(q.x, q.y) < 3)
                state = 2;
        }
        const bool numbersShown = d && d->Characteristics().on(ItemChars::showNodeNumbers);
        const Point32 q = end == 0 ? a : b;
        // A connected end gets no text if its node is ground, has a long name (UpdateNodeLabels
        // gives those a label), was printed already, or if numbers are switched off. A loose end
        // takes the other branch, with state 0 and the name.
        if (m_endConnected[end] && (m_node == 0 || (d && d->NodeIsLongName(m_node)) || printed || !numbersShown)) {
            marker.DrawPin(dc, scale, q.x, q.y, 0, state, nullptr);
        } else {
            const std::string name = d ? d->GetNodeName(m_node) : std::string();
            marker.DrawPin(dc, scale, q.x, q.y, 0, m_endConnected[end] ? state : 0, &name);
        }
    }
    dc.selectPen(old);
}

std::unique_ptr<CDravDrwgItem> CDravWire::Duplicate() const
{
    return DuplicateItem(*this, "Not enough memory to duplicate wire.");
}

// The cast is unchecked, so other must be a CDravWire. The base swaps its share first; the node
// and end flags are swapped here and need no undo of their own.
void CDravWire::SwapContents(CDravDrwgItem& other)
{
    CDravCktPath::SwapContents(other);
    auto& o = static_cast<CDravWire&>(other);
    std::swap(m_node, o.m_node);
    std::swap(m_endConnected[0], o.m_endConnected[0]);
    std::swap(m_endConnected[1], o.m_endConnected[1]);
}

void CDravWire::EditCharacteristics(CDravView& view)
{
    EditOwnCharacteristics(view, "Wire Characteristics");
}

// Shortens the segment from s to e so that it stops at distance m from this wire, and returns the
// new end. The segment may touch the wire freely if both share a node or if start lies on the
// wire; e then comes back as given. When a stop is found, block, if not null, receives the area
// that caused it.
Point32 CDravWire::RouteWireEnd(Point32 s, Point32 e, Point32 start, std::int32_t node, std::int32_t m, Rect32* block)
{
    if (node == m_node || PinAtPoint(start.x, start.y) != -1)
        return e;
    const Point32 a{m_x, m_y}, b = End();
    auto setBlock = [&](const Rect32& r) {
        if (block)
            *block = r;
    };
    // The end itself hits the wire, so the segment stops at the wire's box grown by m, with y
    // rising toward top. For a vertical wire at x 1000, m 250 and a segment coming from the left,
    // the new end has x 750.
    if (PinAtPoint(e.x, e.y) != -1) {
        Rect32 r = NormalRect({a.x, a.y, b.x, b.y});
        r = {r.left - m, r.top + m, r.right + m, r.bottom - m};
        if (s.y == e.y && s.x < e.x) {
            setBlock(r);
            return {r.left, e.y};
        }
        if (s.y == e.y && s.x > e.x) {
            setBlock(r);
            return {r.right, e.y};
        }
        if (s.x == e.x && e.y < s.y) {
            setBlock(r);
            return {e.x, r.top};
        }
        if (s.x == e.x && e.y > s.y) {
            setBlock(r);
            return {e.x, r.bottom};
        }
    }
    auto square = [&](Point32 c) { return Rect32{c.x - m, c.y + m, c.x + m, c.y - m}; };
    const bool moveH = std::abs(s.y - e.y) <= 0 && s.x != e.x;
    const bool moveV = s.x == e.x && s.y != e.y;
    // The blocked area is widened by 2 across the direction of travel: left and right for vertical
    // travel, top and bottom in hBlock.
    auto vBlock = [&](const Rect32& S) {
        Rect32 r = S;
        r.left -= 2;
        r.right += 2;
        setBlock(r);
    };
    auto hBlock = [&](const Rect32& S) {
        Rect32 r = S;
        r.top += 2;
        r.bottom -= 2;
        setBlock(r);
    };
    auto entersY = [&](const Rect32& S) { return (s.y < S.top && e.y > S.bottom) || (s.y > S.bottom && e.y < S.top); };
    auto entersX = [&](const Rect32& S) { return (s.x < S.right && e.x > S.left) || (s.x > S.left && e.x < S.right); };
    if (IsHorizontal() && moveH) {
        const bool right = s.x < e.x;
        // Travel runs parallel to the wire, so the end met first is the one that matters: the left
        // end when moving right. With that end at (1000, 0), m 250 and a segment at y 220 from x 0
        // to 3000, the square spans x 750 to 1250 and the segment stops at 750.
        const Rect32 S = square(right ? (a.x <= b.x ? a : b) : (a.x <= b.x ? b : a));
        if (S.bottom < s.y && s.y < S.top &&
            (right ? (s.x < S.right && S.left < e.x) : (S.left < s.x && e.x < S.right))) {
            hBlock(S);
            return {right ? S.left : S.right, e.y};
        }
        return e;
    }
    if ((IsHorizontal() || IsDiagonal()) && !moveH) {
        // Travel across the wire is stopped near its two ends, where it could be taken for a
        // connection. Over the middle of a horizontal wire it may cross, so e is returned
        // unchanged.
        for (Point32 c : {a, b}) {
            const Rect32 S = square(c);
            if (S.left < s.x && s.x < S.right && entersY(S)) {
                vBlock(S);
                return {e.x, e.y < s.y ? S.top : S.bottom};
            }
        }
        if (IsHorizontal())
            return e;
    }
    if (IsVertical() && moveV) {
        const bool up = s.y < e.y;
        // The same rule as for horizontal travel, turned by 90 degrees: moving up meets the lower
        // end first and stops at the bottom of its square.
        const Rect32 S = square(up ? (a.y <= b.y ? a : b) : (a.y <= b.y ? b : a));
        if (S.left < s.x && s.x < S.right && (up ? (s.y < S.top && S.bottom < e.y) : (S.bottom < s.y && e.y < S.top))) {
            vBlock(S);
            return {e.x, up ? S.bottom : S.top};
        }
        return e;
    }
    if (IsVertical() || IsDiagonal()) {
        for (Point32 c : {a, b}) {
            const Rect32 S = square(c);
            if (S.bottom < s.y && s.y < S.top && entersX(S)) {
                hBlock(S);
                return {s.x < e.x ? S.left : S.right, e.y};
            }
        }
    }
    return e;
}

std::string CDravWire::GetDescription() const
{
    CDravDrawing* d = GetDrawing();
    // The braces hold the offsets from start to end, not the end point. Without a drawing the name
    // between the parentheses is empty.
    return "Wire (" + (d ? d->GetNodeName(m_node) : std::string()) + ") {" + std::to_string(m_dx) + "," +
           std::to_string(m_dy) + "}";
}

} // namespace schematic
