// Rubberbanding after a drag, relinking when a configuration becomes
// current, and the router that draws the wires between two pins.
#include "common/text_utils.h"
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/bus.h"
#include "schematic/model/continuation.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/model/wire.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace schematic {

namespace {

// A route point list.
struct RoutePoints {
    std::vector<Point32> points;
};

// Appends a proposed point unless the route is stuck on it: `proposals`
// counts how often in a row a point touching the last one was proposed.
bool AppendRoutePoint(RoutePoints& list, RouteProposals& proposals, Point32 p)
{
    // Measured against the first point of the current run, so the count carries on between calls
    // and between route lists that share `proposals`. The first proposal leaves 0 repeats and the
    // fourth in a row makes 3, which ends the route below. An empty list takes its point without
    // that check.
    if (!PointsTouch(p, proposals.last)) {
        proposals.last = p;
        proposals.repeats = 0;
    } else {
        ++proposals.repeats;
    }
    auto& v = list.points;
    if (!v.empty()) {
        if (proposals.repeats > 2)
            return false;
        if (PointsTouch(p, v.back()))
            return true;
        // The route has doubled back: the last point was a dead end and goes, and p is then stored
        // next to the earlier point it touches. The resulting near-zero segment does no harm,
        // because LayRouteWires skips touching pairs.
        if (v.size() >= 2 && PointsTouch(p, v[v.size() - 2])) {
            v.pop_back();
        } else if (v.size() >= 2) {
            const Point32 a = v[v.size() - 2], b = v.back();
            // Three points on one vertical or horizontal line, within 4 units, need no middle one:
            // (0,0), (500,0) followed by (900,2) becomes (0,0), (900,2). This keeps the point
            // count a fair measure of bends for ShorterRoute.
            if ((std::abs(a.x - b.x) <= 4 && std::abs(b.x - p.x) <= 4) ||
                (std::abs(a.y - b.y) <= 4 && std::abs(b.y - p.y) <= 4))
                v.pop_back();
        }
    }
    v.push_back(p);
    return true;
}

// Direction codes used throughout the router: 0 runs towards smaller x, 1 towards larger x, 2
// towards larger y and 3 towards smaller y. Rectangles are read with top at the larger y.
bool Horizontal(int direction)
{
    return direction == 0 || direction == 1;
}

// Keeps the present heading while the target still lies ahead on that axis, otherwise turns
// towards it on the other axis and updates `direction`. With heading 1 at (500,0) and target
// (500,300), x is already reached, so the heading becomes 2 and the waypoint (500,300).
Point32 NextRouteWaypoint(Point32 cur, Point32 t, int& direction)
{
    if (direction == 0 && t.x < cur.x)
        return {t.x, cur.y};
    if (direction == 1 && t.x > cur.x)
        return {t.x, cur.y};
    if (Horizontal(direction)) {
        if (t.y != cur.y)
            direction = t.y < cur.y ? 3 : 2;
        return {cur.x, t.y};
    }
    if (direction == 2 && t.y > cur.y)
        return {cur.x, t.y};
    if (direction == 3 && t.y < cur.y)
        return {cur.x, t.y};
    if (t.x != cur.x)
        direction = t.x >= cur.x ? 1 : 0;
    return {t.x, cur.y};
}

// Proposes a sidestep across the heading, level with one edge of r: the edge nearer the target
// when nearEdge is true, the opposite one otherwise. Heading 1 at (0,0), target y 50, bottom -300
// and top 900 give (0,-300) for the near edge and (0,900) for the far one.
Point32 EdgeDetour(const Rect32& r, Point32 cur, Point32 target, int direction, bool nearEdge)
{
    Point32 s = cur;
    if (Horizontal(direction)) {
        const bool bottomNearer = target.y - r.bottom < r.top - target.y;
        const std::int32_t y = (bottomNearer == nearEdge) ? r.bottom : r.top;
        // An edge within 200 units is not worth a step of its own; the point then stays equal to
        // cur, which callers take as no sidestep.
        if (std::abs(y - cur.y) > 200)
            s.y = y;
    } else {
        const bool leftNearer = target.x - r.left < r.right - target.x;
        const std::int32_t x = (leftNearer == nearEdge) ? r.left : r.right;
        if (std::abs(x - cur.x) > 200)
            s.x = x;
    }
    return s;
}

// Picks the rectangle whose facing edge is reached later when moving in `direction`, so going
// round it also clears the nearer one. Going left with right edges at 100 and 300, the one at 100
// is chosen; on a tie r2 wins. The pointer refers to the caller's own rectangle, which is then
// updated through it.
Rect32* PickOuterRectangle(Rect32& r1, Rect32& r2, int direction)
{
    switch (direction) {
    case 0: return r1.right < r2.right ? &r1 : &r2;
    case 1: return r1.left > r2.left ? &r1 : &r2;
    case 2: return r1.bottom > r2.bottom ? &r1 : &r2;
    default: return r1.top < r2.top ? &r1 : &r2;
    }
}

Point32 RectangleCornerTowards(const Rect32& r, Point32 ref, int direction)
{
    // Added in 64 bits, since the sum of two large 32-bit coordinates could overflow.
    const std::int32_t midX = static_cast<std::int32_t>((std::int64_t(r.left) + r.right) / 2);
    const std::int32_t midY = static_cast<std::int32_t>((std::int64_t(r.top) + r.bottom) / 2);
    switch (direction) {
    case 0: return {r.right, ref.y >= midY ? r.top : r.bottom};
    case 1: return {r.left, ref.y >= midY ? r.top : r.bottom};
    case 3: return {ref.x >= midX ? r.right : r.left, r.top};
    default: return ref.x >= midX ? Point32{r.right, r.bottom} : Point32{r.left, r.top};
    }
}

// First leg of an L to the corner: it runs along the heading until level with the corner, so the
// second leg is purely across it.
Point32 CornerWaypoint(Point32 cur, Point32 corner, int direction)
{
    return Horizontal(direction) ? Point32{corner.x, cur.y} : Point32{cur.x, corner.y};
}

// Chooses the slot that remembers what blocks a sidestep to p: r2 for the right-hand side of the
// heading and r1 for the left, with y growing upwards. Keeping the sides apart lets repeated
// probes on one side add up without mixing with the other.
Rect32* PickDetourRectangle(Rect32& r1, Rect32& r2, Point32 cur, Point32 p, int direction)
{
    bool second = false;
    switch (direction) {
    case 0: second = p.y >= cur.y; break;
    case 1: second = p.y < cur.y; break;
    case 2: second = p.x >= cur.x; break;
    default: second = p.x < cur.x; break;
    }
    return second ? &r2 : &r1;
}

std::string PinText(CDravDrwgItem* item, int pin)
{
    std::string s = item->GetDescription();
    // Pins are counted from 0 internally but shown from 1; a negative pin leaves the number out.
    if (pin >= 0)
        s += ", Pin No: " + std::to_string(pin + 1);
    return s;
}

} // namespace

// ---- probing ----

Point32 CDravPage::ProbeRouteSegment(Point32 from, Point32 to, Point32 target, std::int32_t layerNumber,
                                     std::int32_t node, Rect32& obstruction, bool& landsOnNode) const
{
    // Starts from the assumption that the whole segment is free; an item that stops it short then
    // pulls the result back towards `from`.
    Point32 result = to;
    std::int64_t best = 0;
    Rect32 found{};
    bool lands = false;
    const bool vertical = std::abs(from.x - to.x) <= 4;
    for (CDravDrwgItem* item : ItemsSharingConfig(layerNumber)) {
        if (platform::objectCast<CDravLabel>(item) || platform::objectCast<CDravDrwgShape>(item) ||
            platform::objectCast<CDravArt>(item))
            continue;
        // Wires of the routed node may be crossed or joined, so they do not block. A node of -1
        // means none assigned, and without the node >= 0 test all unassigned wires would count as
        // one net.
        if (auto* w = platform::objectCast<CDravWire>(item); w && w->m_node == node && node >= 0) {
            if (w->PinAtPoint(to.x, to.y) >= 0 && w->PinAtPoint(to.x, to.y) <= 1 && !w->m_selected)
                lands = true;
            continue;
        }
        Rect32 block{};
        const Point32 stop = item->RouteWireEnd(from, to, target, node, 254, &block);
        if (std::abs(stop.x - to.x) <= 4 && std::abs(stop.y - to.y) <= 4)
            continue;
        const std::int64_t d =
            vertical ? std::llabs(std::int64_t(stop.y) - to.y) : std::llabs(std::int64_t(stop.x) - to.x);
        // The largest shortfall from `to` belongs to the obstacle met first. For a segment from x
        // 0 to x 1000 with stops at 700 and 400, the shortfalls are 300 and 600, so the result is
        // 400 and `found` is that item's block.
        if (d > best) {
            best = d;
            result = vertical ? Point32{to.x, stop.y} : Point32{stop.x, to.y};
            found = block;
        }
    }
    // `obstruction` is read as well as written: when no headway was made, the new block is merged
    // with the one passed in, so a cluster of items grows into a single box to go round. Otherwise
    // it is replaced, and becomes empty if nothing blocked. Callers must pass an empty rectangle
    // when earlier blocks should not count.
    if (PointsTouch(result, from) && !IsEmptyRect(obstruction))
        symbols::UnionRectEx(obstruction, obstruction, found);
    else
        obstruction = found;
    landsOnNode = lands && result == to;
    return result;
}

// ---- routing ----

namespace {

// Traces one route from a pin towards a target, first along one axis, going
// around the items in the way; the points go into `list`.
class RouteTracer {
public:
    RouteTracer(const CDravPage& page, std::int32_t layerNumber, std::int32_t node, Point32 target,
                RouteProposals& proposals, RoutePoints& list)
        : m_page(page), m_layerNumber(layerNumber), m_node(node), m_target(target), m_proposals(proposals), m_list(list)
    {
    }

    // False when the route got stuck (the list is then to be dropped).
    bool Trace(Point32 start, bool horizontalFirst)
    {
        if (!Walk(start, horizontalFirst))
            return false;
        // Walk can end with the current point at the target before that point was listed, so the
        // end is added here unless the list already closes with it.
        if (PointsTouch(m_cur, m_target) && (m_list.points.empty() || !PointsTouch(m_list.points.back(), m_target)))
            return Append(m_target);
        return true;
    }

private:
    enum class Detour { Retargeted, Passed, Failed };

    bool Append(Point32 p) { return AppendRoutePoint(m_list, m_proposals, p); }

    Point32 Probe(Point32 to, Rect32& obstruction) const
    {
        bool lands = false;
        return m_page.ProbeRouteSegment(m_cur, to, m_target, m_layerNumber, m_node, obstruction, lands);
    }

    // Each round lists the current point, probes the way to the waypoint and moves there, or finds
    // a way around. From (0,0) to (1000,400), horizontal first and unobstructed, the waypoints are
    // (1000,0) and then (1000,400), which gives a three-point route.
    bool Walk(Point32 start, bool horizontalFirst)
    {
        const Point32 B = m_target;
        if (horizontalFirst) {
            m_waypoint = {B.x, start.y};
            m_direction = B.x - start.x > 0 ? 1 : 0;
        } else {
            m_waypoint = {start.x, B.y};
            m_direction = B.y - start.y > 0 ? 2 : 3;
        }
        m_cur = start;
        int steps = 0;
        while (!PointsTouch(m_cur, B)) {
            // Two limits stop a route that circles: at most 50 rounds, and the repeat count in
            // AppendRoutePoint for one that stays on the spot.
            if (++steps > 50 || !Append(m_cur))
                return false;
            const Point32 R = Probe(m_waypoint, m_obstruction);
            if (PointsTouch(R, m_waypoint)) {
                // Once a leg is clear, old blocks must be forgotten, or the next probe that makes
                // no headway would merge them into its obstruction.
                m_obstruction = m_sideA = m_sideB = {};
            } else {
                const Detour d = GoAround(R);
                if (d == Detour::Failed)
                    return false;
                // The waypoint is now a sidestep that has still to be walked, so the loop starts
                // over without moving. m_direction is unchanged, which lets the route resume its
                // former heading after the sidestep.
                if (d == Detour::Retargeted)
                    continue;
            }
            m_cur = m_waypoint;
            if (PointsTouch(m_waypoint, B))
                return Append(m_waypoint);
            m_waypoint = NextRouteWaypoint(m_waypoint, B, m_direction);
        }
        return true;
    }

    // The way to the waypoint is blocked at `stop`: tries the edges of the
    // obstruction, then its corners.
    Detour GoAround(Point32 stop)
    {
        // Moves up to the obstacle only when that gains more than 200 units; a shorter approach
        // would add a tiny jog to the route.
        if (std::abs(stop.x - m_cur.x) > 200 || std::abs(stop.y - m_cur.y) > 200)
            m_cur = stop;
        // The near edge is tried before the far one. Each failed probe leaves its blocker in the
        // slot for its side, and RoundCorner later needs both slots, so the far attempt must use
        // the slot the near one did not.
        const Point32 nearS = EdgeDetour(m_obstruction, m_cur, m_target, m_direction, true);
        Rect32* nearSide = PickDetourRectangle(m_sideA, m_sideB, m_cur, nearS, m_direction);
        if (!(nearS == m_cur) && RetargetTo(nearS, *nearSide))
            return Detour::Retargeted;
        const Point32 farS = EdgeDetour(m_obstruction, m_cur, m_target, m_direction, false);
        if (RetargetTo(farS, nearSide == &m_sideA ? m_sideB : m_sideA))
            return Detour::Retargeted;
        if (!RoundCorner() || !Append(m_cur))
            return Detour::Failed;
        return Detour::Passed;
    }

    // Accepts the sidestep only if it is free all the way and really leaves the current point;
    // otherwise the walk would propose the same point again. The probe updates `obstruction` even
    // when the answer is false.
    bool RetargetTo(Point32 side, Rect32& obstruction)
    {
        const Point32 R = Probe(side, obstruction);
        if (!PointsTouch(R, side) || PointsTouch(side, m_cur))
            return false;
        m_waypoint = side;
        return true;
    }

    // Goes to a corner of the outer obstruction, trying the other one when
    // the first corner cannot be reached; false when neither can.
    bool RoundCorner()
    {
        Rect32* K = PickOuterRectangle(m_sideA, m_sideB, m_direction);
        for (int tryNo = 0; tryNo < 2; ++tryNo) {
            // The first try heads for the corner on the target's side, the second for the corner
            // of the other rectangle on the side of the current point.
            const Point32 C = RectangleCornerTowards(*K, tryNo == 0 ? m_target : m_cur, m_direction);
            const Point32 P = CornerWaypoint(m_cur, C, m_direction);
            Rect32 none{};
            if (!PointsTouch(Probe(P, none), P))
                return false;
            // The move is made before the second leg is tested, because Probe starts from m_cur.
            // If that leg is blocked, the second try therefore continues from here, not from where
            // the route was first stopped.
            m_cur = P;
            if (C == m_cur)
                return false;
            if (PointsTouch(Probe(C, *K), C)) {
                m_obstruction = *K;
                m_sideA = m_sideB = {};
                m_waypoint = C;
                return true;
            }
            K = K == &m_sideA ? &m_sideB : &m_sideA;
        }
        return false;
    }

    const CDravPage& m_page;
    const std::int32_t m_layerNumber;
    const std::int32_t m_node;
    const Point32 m_target;
    // Refers to the page's own counter, so both attempts of a connection share it.
    RouteProposals& m_proposals;
    RoutePoints& m_list;
    Point32 m_cur{};
    Point32 m_waypoint{};
    int m_direction = 0;
    Rect32 m_obstruction{};      // what blocks the way to the waypoint
    Rect32 m_sideA{}, m_sideB{}; // what blocks the two ways around it
};

// The shorter of the two routes; empty when neither got through.
std::vector<Point32> ShorterRoute(const RoutePoints (&routes)[2])
{
    const auto& first = routes[0].points;
    const auto& second = routes[1].points;
    // Shorter means fewer points, hence fewer bends, not less length. On a tie the first attempt
    // wins, the one that sets out along the longer axis.
    if (!first.empty() && !second.empty())
        return second.size() < first.size() ? second : first;
    return first.empty() ? second : first;
}

} // namespace

// Of two different layers, the one held by fewer configurations takes the wires; equal counts keep
// the layer of fromItem. If fromItem has no layer the result is null, whatever toItem has, and
// RouteConnection gives up.
CDravLayer* CDravPage::RouteLayer(CDravDrwgItem* fromItem, CDravDrwgItem* toItem) const
{
    CDravLayer* layer = fromItem->m_layer;
    if (toItem->m_layer && toItem->m_layer != layer && layer &&
        m_drawing->CountConfigsWithLayer(toItem->m_layer->m_number) < m_drawing->CountConfigsWithLayer(layer->m_number))
        layer = toItem->m_layer;
    return layer;
}

// Brings both pins to one node and returns it. A pin without a node (-1) takes the other's;
// otherwise the node with more pins survives. With 5 pins on a and 3 on b, toItem changes to a;
// with 3 and 3, fromItem changes to b. If both are -1, nothing is set and -1 is returned.
std::int32_t CDravPage::JoinRouteNodes(CDravDrwgItem* fromItem, int fromPin, CDravDrwgItem* toItem, int toPin)
{
    const int fp = std::min(fromPin, 1 < fromItem->GetPinCount() ? fromPin : 0);
    const std::int32_t a = fromItem->GetPinNode(fp < 0 ? 0 : fp, false);
    const std::int32_t b = toItem->GetPinNode(toPin < 0 ? 0 : toPin, false);
    if (a == b)
        return a;
    if (a == -1) {
        fromItem->SetPinNodeWithUndo(*this, fromPin, b);
        return b;
    }
    if (b == -1 || m_drawing->CountNodePins(a, true) > m_drawing->CountNodePins(b, true)) {
        toItem->SetPinNodeWithUndo(*this, toPin, a);
        return a;
    }
    fromItem->SetPinNodeWithUndo(*this, fromPin, b);
    return b;
}

void CDravPage::LayRouteWires(const std::vector<Point32>& route, CDravLayer* layer, std::int32_t node,
                              std::int32_t lineWidth, platform::ColorRef colour)
{
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        Point32 p = route[i], q = route[i + 1];
        if (PointsTouch(p, q) || ClipSegmentAgainstWires(p, q))
            continue;
        try {
            auto wire = std::make_unique<CDravWire>(layer, p.x, p.y, q.x - p.x, q.y - p.y);
            // Ownership passes to AddItemWithUndo, so this plain pointer is what remains for the
            // later steps. It may be used only after the call has succeeded; on failure the loop
            // goes on to the next segment.
            CDravWire* raw = wire.get();
            raw->SetPinNode(this, 0, node, true);
            raw->m_lineWidth = lineWidth;
            raw->SetOwnWireColor(colour);
            if (!AddItemWithUndo(std::move(wire), m_group, layer))
                continue;
            FinishWire(raw, true);
            ConnectItems(raw);
            InvalidateItemInViews(raw);
        } catch (const std::bad_alloc&) {
            // Running out of memory costs only this segment; the remaining wires are still
            // attempted.
            continue;
        }
    }
}

// True means the pins are joined by wires or already close enough to need none; false means there
// was nothing to route with, or continuation symbols were placed instead.
bool CDravPage::RouteConnection(CDravDrwgItem* fromItem, int fromPin, CDravDrwgItem* toItem, int toPin,
                                std::int32_t lineWidth, platform::ColorRef colour)
{
    if (!m_drawing || !fromItem || !toItem)
        return false;
    const Point32 A = fromItem->GetPinPoint(fromPin, false);
    const Point32 B = toItem->GetPinPoint(toPin, false);
    // Pins within 100 units on both axes count as met. This returns before JoinRouteNodes, so
    // neither wires nor nodes change.
    if (std::abs(A.x - B.x) <= 100 && std::abs(A.y - B.y) <= 100)
        return true;
    CDravLayer* layer = RouteLayer(fromItem, toItem);
    if (!layer)
        return false;
    // The nodes must be joined before tracing, because the probe lets the route pass wires of this
    // node. The join stays in place even if no route is found and continuations are used.
    const std::int32_t node = JoinRouteNodes(fromItem, fromPin, toItem, toPin);
    const std::int32_t dx = B.x - A.x, dy = B.y - A.y;
    RoutePoints routes[2];
    for (int attempt = 0; attempt < 2; ++attempt) {
        // When the pins are nearly in line, starting along the other axis would only retrace the
        // same line.
        if (attempt == 1 && (std::abs(dx) <= 4 || std::abs(dy) <= 4))
            break;
        // The first attempt starts along the longer axis, the second along the other. For dx 1000
        // and dy 400 that is horizontal, then vertical; for dx 300 and dy -900 it is vertical,
        // then horizontal.
        const bool horizontalFirst = (std::abs(dx) >= std::abs(dy)) == (attempt == 0);
        RouteTracer tracer(*this, layer->m_number, node, B, m_routeProposals, routes[attempt]);
        // A stuck trace leaves a partial list behind, which ShorterRoute would otherwise take for
        // a finished route.
        if (!tracer.Trace(A, horizontalFirst))
            routes[attempt].points.clear();
    }
    const std::vector<Point32> route = ShorterRoute(routes);
    if (route.empty()) {
        platform::messages().show("Using continuation symbols to relink\r\n" + PinText(fromItem, fromPin) +
                                      "\r\nand\r\n" + PinText(toItem, toPin) + ".",
                                  "Warning", platform::mb::IconWarning);
        AddContinuationAt(A.x, A.y, fromItem->m_layer);
        AddContinuationAt(B.x, B.y, toItem->m_layer);
        return false;
    }
    LayRouteWires(route, layer, node, lineWidth, colour);
    return true;
}

// ---- rubberbanding ----

// The wires a drag lifted off the selection's pins, by pin: the colour and
// width the new route takes over, and the pins the lifted wire ran through
// rather than ended at (those are routed afresh whatever the distance).
struct LiftedWires {
    struct Look {
        platform::ColorRef colour;
        std::int32_t width;
    };
    std::map<std::string, Look> looks;
    std::set<std::string> throughPins;

    // The key is built from the item's address and pin number, so it is only meaningful while the
    // item stays alive, within a single drag.
    static std::string Key(const CDravDrwgItem* item, int pin)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%p:%d", static_cast<const void*>(item), pin);
        return std::string(buf);
    }
};

bool CDravPage::ReachesPartnerPin(CDravDrwgItem* item, int pin, CDravDrwgItem* partner, int partnerPin)
{
    const Point32 p = item->GetPinPoint(pin, false);
    bool first = true;
    for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr)) {
        // For a partner that is a wire, meeting either the given pin or another of its pins is
        // enough.
        if (h.item == partner && (h.pin == partnerPin || platform::objectCast<CDravWire>(partner)))
            return true;
        if (h.item->ConnectsTo(*this, h.pin, partner, partnerPin, first))
            return true;
        first = false;
    }
    return false;
}

// Clears recorded contacts between the moved pin and whatever sits at the partner's pin, in both
// directions, before a new route replaces them. It covers the configurations holding either layer,
// not just the current one; an item without a layer is looked up as -1.
void CDravPage::RemoveStaleContacts(CDravDrwgItem* item, int pin, CDravDrwgItem* partner, int partnerPin)
{
    if (!m_drawing)
        return;
    const Point32 q = partner->GetPinPoint(partnerPin, false);
    for (const PinHit& h : PinsAtPoint(q.x, q.y, nullptr, true)) {
        if (h.item == item)
            continue;
        for (CDravConfig* c : m_drawing->ConfigsWithLayer(item->m_layer ? item->m_layer->m_number : -1))
            c->m_map.RemoveConnection(item, pin, h.item);
        for (CDravConfig* c : m_drawing->ConfigsWithLayer(partner->m_layer ? partner->m_layer->m_number : -1))
            c->m_map.RemoveConnection(h.item, h.pin, item);
    }
}

void CDravPage::RubberbandAfterDrag(bool itemsRemain)
{
    if (!m_drawing || !m_drawing->CurrentConfig()) {
        AdjustNodeNumbers(itemsRemain);
        return;
    }
    CDravConfig& C = *m_drawing->CurrentConfig();
    CDravApp& app = m_drawing->App();
    bool on = app.Preferences().rubberbanding != 0;
    // Holding Alt reverses the preference for this one drag.
    if (app.Keys().alt)
        on = !on;
    if (on) {
        LiftedWires lifted;
        LiftWiresOffSelection(C, lifted);
        // Asked after the old wires are lifted, so they cannot raise conflicts themselves, and
        // before new ones are laid. On a refusal the drag has already been undone, and the
        // renumbering below must not run.
        if (!ConfirmDragConflicts(C))
            return;
        RerouteSelectedContacts(C, lifted);
    }
    // Has to come before the contacts are rebuilt below, because it reads the former partners from
    // the connection map.
    CollectDraggedPins(C);
    // Node numbers are settled after every drag, rubberbanding or not: a
    // route that fell back to continuations, or a pin that landed on a pin of
    // its own node, changes what the numbers must say too.
    DisconnectItems(nullptr);
    AdjustNodeNumbers(itemsRemain);
    ConnectItems(nullptr);
}

void CDravPage::LiftWiresOffSelection(CDravConfig& config, LiftedWires& lifted)
{
    // Collected first because lifting wires removes items from the page while the pins are being
    // visited.
    std::vector<CDravDrwgItem*> selected;
    for (CDravDrwgItem* i : IncludedItems())
        if (i->m_selected && i->GetPinCount() > 0)
            selected.push_back(i);
    for (CDravDrwgItem* item : selected)
        for (int p = 0; p < item->GetPinCount(); ++p)
            LiftWiresOffPin(item, p, config, lifted);
}

void CDravPage::LiftWiresOffPin(CDravDrwgItem* item, int pin, CDravConfig& config, LiftedWires& lifted)
{
    // Takes one wire per pass, as a pin may have several. The bound of 64 ends the loop even if
    // the connection map keeps offering wires.
    for (int guard = 0; guard < 64; ++guard) {
        bool passesThrough = false;
        CDravWire* wire = TrailingWire(item, pin, config, passesThrough);
        if (!wire)
            return;
        // The map still names a wire that has left its layer; its entries are dropped so that the
        // next pass does not find it again.
        if (!wire->m_layer || !wire->m_layer->Contains(wire)) {
            ForgetItemConnections(wire);
            continue;
        }
        const std::string key = LiftedWires::Key(item, pin);
        const ItemChars* ch = wire->GetCharacteristics();
        // Saved before the wire is removed. If several wires leave the same pin, the last one
        // lifted sets the look of the new routes.
        lifted.looks[key] = {ch ? (*ch)[ItemChars::wireColor] : 0, wire->m_lineWidth};
        DissolveWireConnections(wire);
        InvalidateItemInViews(wire);
        CDravRelativeLabel* label = wire->m_nodeLabel;
        RemoveItemWithUndo(wire, 1);
        if (label && label->m_layer && label->m_layer->Contains(label))
            RemoveItemWithUndo(label, 1);
        if (passesThrough) {
            lifted.throughPins.insert(key);
            return;
        }
    }
}

// Looks for an unselected wire in contact with the pin that nothing else holds in place. The wire
// is spared if another unselected item has a pin at its contact point, or if a layer left out of
// this configuration does. passesThrough reports that the pin now lies on a wire's run, and counts
// only when a wire is returned.
CDravWire* CDravPage::TrailingWire(CDravDrwgItem* item, int pin, CDravConfig& config, bool& passesThrough)
{
    const Point32 P = item->GetPinPoint(pin, false);
    CDravWire* candidate = nullptr;
    for (const Contact& c : config.m_map.Contacts(item, pin)) {
        auto* w = platform::objectCast<CDravWire>(c.item);
        if (!w || w->m_selected)
            continue;
        if (w->LiesOnAxis(P.x, P.y) || w->HitTest(P.x, P.y))
            passesThrough = true;
        candidate = w;
        const Point32 Q = w->GetPinPoint(c.pin, false);
        for (const PinHit& h : PinsAtPoint(Q.x, Q.y, &config)) {
            if (h.item == w || h.item == item || h.item->m_selected)
                continue;
            // Where the wire's contact point still coincides with the pin, other wires meeting
            // there do not hold it.
            if (platform::objectCast<CDravWire>(h.item) && Q == P)
                continue;
            candidate = nullptr;
            break;
        }
        if (candidate)
            for (const auto& l : m_layers)
                if (!IsIncluded(l.get(), &config) && l->HasPinAt(Q.x, Q.y)) {
                    candidate = nullptr;
                    break;
                }
    }
    return candidate;
}

bool CDravPage::ConfirmDragConflicts(CDravConfig& config)
{
    for (CDravDrwgItem* item : AllItems()) {
        if (!item->m_selected || item->GetPinCount() == 0)
            continue;
        for (int p = 0; p < item->GetPinCount(); ++p) {
            if (!ConfirmConflictAtPin(item, p, config)) {
                // The pins gathered for renumbering belong to the drag being undone, so they are
                // dropped with it. The loops are left at once, since Undo may change the items
                // they walk.
                m_edited.RemoveAll();
                m_neighbours.RemoveAll();
                m_busTally.clear();
                Undo(View());
                return false;
            }
        }
    }
    return true;
}

// A conflict needs two different assigned nodes, a configuration in which both layers appear, and
// no recorded connection between the pins. Only the first conflict at a pin is put to the user,
// and the answer to it settles that pin.
bool CDravPage::ConfirmConflictAtPin(CDravDrwgItem* item, int pin, CDravConfig& config)
{
    const Point32 P = item->GetPinPoint(pin, false);
    for (const PinHit& h : PinsAtPoint(P.x, P.y, nullptr, true)) {
        if (h.item == item || !item->m_layer || !h.item->m_layer)
            continue;
        CDravConfig* shared = m_drawing->FindConfigWithLayers(item->m_layer->m_number, h.item->m_layer->m_number);
        if (!shared)
            continue;
        const std::int32_t mine = item->GetPinNode(pin, false), theirs = h.node;
        if (mine == -1 || theirs == -1)
            continue;
        if (mine == theirs || shared->m_map.HasConnection(item, pin, h.item, h.pin))
            continue;
        std::string text = "Drag would connect " + item->GetDescription() + ", node " + m_drawing->GetNodeName(mine) +
                           ", to " + h.item->GetDescription() + ", node " + m_drawing->GetNodeName(theirs);
        // The layer is named only when the other item lies outside the current configuration,
        // where the user may not see it.
        if (!IsIncluded(h.item->m_layer, &config))
            text += ",\nin layer " + m_drawing->GetLayerName(h.item->m_layer->m_number);
        text += ".";
        return platform::messages().show(text, "Conflict", platform::mb::OkCancel | platform::mb::IconQuestion) !=
               platform::id::Cancel;
    }
    return true;
}

// Selected wires are items with pins like any other, so their contacts are
// routed by the same rules (no separate pass over trailing wires).
void CDravPage::RerouteSelectedContacts(CDravConfig& config, const LiftedWires& lifted)
{
    for (CDravLayer* layer : IncludedLayers(&config)) {
        // A separate list is needed because routing adds wires to the page while the items are
        // being visited.
        std::vector<CDravDrwgItem*> items;
        for (const auto& p : layer->Items())
            if (p->m_selected && p->GetPinCount() > 0)
                items.push_back(p.get());
        for (CDravDrwgItem* item : items) {
            for (int p = 0; p < item->GetPinCount(); ++p) {
                // Sorted before routing because the order matters: a route laid for one contact
                // may already link a later one, which RerouteContact then leaves alone.
                config.m_map.SortByDistance(item, p);
                for (const Contact& c : config.m_map.Contacts(item, p))
                    if (ContainsItem(c.item))
                        RerouteContact(item, p, c, config, lifted);
            }
        }
    }
}

void CDravPage::RerouteContact(CDravDrwgItem* item, int pin, const Contact& c, CDravConfig& config,
                               const LiftedWires& lifted)
{
    const Point32 P = item->GetPinPoint(pin, false), Q = c.item->GetPinPoint(c.pin, false);
    if (PointsTouch(P, Q) || ReachesPartnerPin(item, pin, c.item, c.pin))
        return;
    const std::string key = LiftedWires::Key(item, pin);
    const ItemChars* pageChars = m_chars ? m_chars.get() : &m_drawing->Characteristics();
    // Without a lifted wire to copy from, the route takes the page's wire colour, or the drawing's
    // if the page has no characteristics of its own, and width 0.
    LiftedWires::Look look{(*pageChars)[ItemChars::wireColor], 0};
    if (auto it = lifted.looks.find(key); it != lifted.looks.end())
        look = it->second;
    if (lifted.throughPins.count(key)) {
        RemoveStaleContacts(item, pin, c.item, c.pin);
        RouteConnection(item, pin, c.item, c.pin, look.width, look.colour);
        return;
    }
    CDravDrwgItem* ai = item;
    int ap = pin;
    // Both searches move their item and pin to the best tapping point: ai towards the partner, bi
    // towards the dragged pin. The smaller distance decides which end is replaced; with da 300 and
    // db 500 the route runs from ai to the original partner, and a tie uses bi.
    const std::int32_t da = config.m_map.NearestPinPoint(ai, ap, Q.x, Q.y);
    CDravDrwgItem* bi = c.item;
    int bp = c.pin;
    const std::int32_t db = config.m_map.NearestWirePoint(bi, bp, P.x, P.y);
    // Must follow the two searches, which work on the same connection map these contacts are
    // removed from.
    RemoveStaleContacts(item, pin, c.item, c.pin);
    if (da < db)
        RouteConnection(ai, ap, c.item, c.pin, look.width, look.colour);
    else
        RouteConnection(item, pin, bi, bp, look.width, look.colour);
}

// Collects the pins of the dragged items, their contacts and the pins met at
// the new place for renumbering.
void CDravPage::CollectDraggedPins(CDravConfig& config)
{
    for (CDravDrwgItem* item : IncludedItems()) {
        if (!item->m_selected)
            continue;
        if (platform::objectCast<CDravCPTestPt>(item)) {
            m_edited.Add(item, 0, item->m_layer);
            continue;
        }
        // Items without pins have nothing to renumber, except a bus, whose data and breakouts are
        // handled next.
        if (item->GetPinCount() == 0 && !platform::objectCast<CDravBus>(item))
            continue;
        if (auto* bus = platform::objectCast<CDravBus>(item)) {
            TallyBusData(bus->m_data);
            for (CDravBreakout* b : bus->Breakouts(false))
                CollectPinsForUpdate(b);
        }
        if (auto* part = platform::objectCast<CDravPart>(item))
            for (CDravCPTestPt* tp : part->TestPoints())
                m_neighbours.Add(tp, 0, m_currentLayer);
        for (int p = 0; p < item->GetPinCount(); ++p) {
            m_edited.Add(item, p, item->m_layer);
            // Both the former partners from the map and the pins found at the new position are
            // noted, since a drag can change the node on either side.
            for (const Contact& c : config.m_map.Contacts(item, p))
                if (ContainsItem(c.item))
                    m_neighbours.Add(c.item, c.pin, c.item->m_layer);
            const Point32 P = item->GetPinPoint(p, false);
            for (const PinHit& h : PinsAtPoint(P.x, P.y, nullptr))
                if (h.item != item)
                    m_neighbours.Add(h.item, h.pin, h.item->m_layer);
        }
    }
}

void CDravPage::RelinkForConfiguration()
{
    if (!m_drawing || !m_drawing->CurrentConfig())
        return;
    CDravConfig& C = *m_drawing->CurrentConfig();
    // A link is listed at both of its ends. It is recorded here in reverse, so that when the loop
    // reaches the partner the same link is recognised and not routed twice.
    ConnectionMap handled;
    for (CDravDrwgItem* item : IncludedItems()) {
        for (int p = 0; p < item->GetPinCount(); ++p) {
            for (const Contact& c : C.m_map.Contacts(item, p)) {
                if (!ContainsItem(c.item))
                    continue;
                const Point32 P = item->GetPinPoint(p, false), Q = c.item->GetPinPoint(c.pin, false);
                if (PointsTouch(P, Q) || handled.HasConnection(item, p, c.item, c.pin) ||
                    ReachesPartnerPin(item, p, c.item, c.pin))
                    continue;
                // The end whose layer appears in fewer configurations is passed as the starting
                // item, and RouteLayer then puts the wires on that layer. With layers in 1 and 3
                // configurations the route starts from the first; equal counts start from the
                // contact's item.
                if (item->m_layer != c.item->m_layer && item->m_layer && c.item->m_layer &&
                    m_drawing->CountConfigsWithLayer(item->m_layer->m_number) <
                        m_drawing->CountConfigsWithLayer(c.item->m_layer->m_number))
                    RouteConnection(item, p, c.item, c.pin, 0, 0);
                else
                    RouteConnection(c.item, c.pin, item, p, 0, 0);
                handled.AddConnection(c.item, c.pin, item, p);
            }
        }
    }
}

} // namespace schematic
