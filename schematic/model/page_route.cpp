// Rubberbanding after a drag, relinking when a configuration becomes
// current, and the router that draws the wires between two pins.
#include "common/text_utils.h"
#include "platform/message_service.h"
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

// A route point list and the shared last proposed point.
struct RoutePoints {
    std::vector<Point32> points;
};
Point32 g_lastProposed{INT32_MIN, INT32_MIN};
int g_repeat = 0;

bool AppendRoutePoint(RoutePoints& list, std::int32_t x, std::int32_t y)
{
    const Point32 p{x, y};
    if (!PointsTouch(p, g_lastProposed)) {
        g_lastProposed = p;
        g_repeat = 0;
    } else {
        ++g_repeat;
    }
    auto& v = list.points;
    if (!v.empty()) {
        if (g_repeat > 2)
            return false;
        if (PointsTouch(p, v.back()))
            return true;
        if (v.size() >= 2 && PointsTouch(p, v[v.size() - 2])) {
            v.pop_back();
        } else if (v.size() >= 2) {
            const Point32 a = v[v.size() - 2], b = v.back();
            if ((std::abs(a.x - b.x) <= 4 && std::abs(b.x - p.x) <= 4) ||
                (std::abs(a.y - b.y) <= 4 && std::abs(b.y - p.y) <= 4))
                v.pop_back();
        }
    }
    v.push_back(p);
    return true;
}

bool Horizontal(int direction) { return direction == 0 || direction == 1; }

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

Point32 EdgeDetour(const Rect32& r, Point32 cur, Point32 target, int direction, bool nearEdge)
{
    Point32 s = cur;
    if (Horizontal(direction)) {
        const bool bottomNearer = target.y - r.bottom < r.top - target.y;
        const std::int32_t y = (bottomNearer == nearEdge) ? r.bottom : r.top;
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
    const std::int32_t midX = static_cast<std::int32_t>((std::int64_t(r.left) + r.right) / 2);
    const std::int32_t midY = static_cast<std::int32_t>((std::int64_t(r.top) + r.bottom) / 2);
    switch (direction) {
    case 0: return {r.right, ref.y >= midY ? r.top : r.bottom};
    case 1: return {r.left, ref.y >= midY ? r.top : r.bottom};
    case 3: return {ref.x >= midX ? r.right : r.left, r.top};
    default: return ref.x >= midX ? Point32{r.right, r.bottom} : Point32{r.left, r.top};
    }
}

Point32 CornerWaypoint(Point32 cur, Point32 corner, int direction)
{
    return Horizontal(direction) ? Point32{corner.x, cur.y} : Point32{cur.x, corner.y};
}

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
    if (pin >= 0)
        s += ", Pin No: " + std::to_string(pin + 1);
    return s;
}

} // namespace

// ---- probing ----

Point32 CDravPage::ProbeRouteSegment(Point32 from, Point32 to, Point32 target, std::int32_t layerNumber,
                                     std::int32_t node, Rect32& obstruction, bool& landsOnNode) const
{
    Point32 result = to;
    std::int64_t best = 0;
    Rect32 found{};
    bool lands = false;
    const bool vertical = std::abs(from.x - to.x) <= 4;
    for (CDravDrwgItem* item : ItemsSharingConfig(layerNumber)) {
        if (platform::objectCast<CDravLabel>(item) || platform::objectCast<CDravDrwgShape>(item) ||
            platform::objectCast<CDravArt>(item))
            continue;
        if (auto* w = platform::objectCast<CDravWire>(item); w && w->m_node == node && node >= 0) {
            if (w->PinAtPoint(to.x, to.y) >= 0 && w->PinAtPoint(to.x, to.y) <= 1 && !w->m_selected)
                lands = true;
            continue;
        }
        Rect32 block{};
        const Point32 stop = item->RouteWireEnd(from, to, target, node, 254, &block);
        if (std::abs(stop.x - to.x) <= 4 && std::abs(stop.y - to.y) <= 4)
            continue;
        const std::int64_t d = vertical ? std::llabs(std::int64_t(stop.y) - to.y) : std::llabs(std::int64_t(stop.x) - to.x);
        if (d > best) {
            best = d;
            result = vertical ? Point32{to.x, stop.y} : Point32{stop.x, to.y};
            found = block;
        }
    }
    if (PointsTouch(result, from) && !IsEmptyRect(obstruction))
        symbols::UnionRectEx(obstruction, obstruction, found);
    else
        obstruction = found;
    landsOnNode = lands && result == to;
    return result;
}

// ---- routing ----

bool CDravPage::RouteConnection(CDravDrwgItem* fromItem, int fromPin, CDravDrwgItem* toItem, int toPin,
                                std::int32_t lineWidth, platform::ColorRef colour)
{
    if (!m_drawing || !fromItem || !toItem)
        return false;
    const Point32 A = fromItem->GetPinPoint(fromPin, false);
    const Point32 B = toItem->GetPinPoint(toPin, false);
    if (std::abs(A.x - B.x) <= 100 && std::abs(A.y - B.y) <= 100)
        return true;
    CDravLayer* layer = fromItem->m_layer;
    if (toItem->m_layer && toItem->m_layer != layer && layer &&
        m_drawing->CountConfigsWithLayer(toItem->m_layer->m_number) < m_drawing->CountConfigsWithLayer(layer->m_number))
        layer = toItem->m_layer;
    if (!layer)
        return false;
    const int fp = std::min(fromPin, 1 < fromItem->GetPinCount() ? fromPin : 0);
    std::int32_t a = fromItem->GetPinNode(fp < 0 ? 0 : fp, false), b = toItem->GetPinNode(toPin < 0 ? 0 : toPin, false);
    std::int32_t node = a;
    if (a != b) {
        if (a == -1) {
            fromItem->SetPinNodeWithUndo(*this, fromPin, b);
            node = b;
        } else if (b == -1) {
            toItem->SetPinNodeWithUndo(*this, toPin, a);
            node = a;
        } else if (m_drawing->CountNodePins(a, true) > m_drawing->CountNodePins(b, true)) {
            toItem->SetPinNodeWithUndo(*this, toPin, a);
            node = a;
        } else {
            fromItem->SetPinNodeWithUndo(*this, fromPin, b);
            node = b;
        }
    }
    const std::int32_t dx = B.x - A.x, dy = B.y - A.y;
    RoutePoints lists[2];
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool horizontalFirst = (std::abs(dx) >= std::abs(dy)) == (attempt == 0);
        if (attempt == 1 && (std::abs(dx) <= 4 || std::abs(dy) <= 4))
            break;
        RoutePoints& list = lists[attempt];
        Rect32 O{}, M1{}, M2{};
        int direction;
        Point32 W;
        if (horizontalFirst) {
            W = {B.x, A.y};
            direction = dx > 0 ? 1 : 0;
        } else {
            W = {A.x, B.y};
            direction = dy > 0 ? 2 : 3;
        }
        Point32 cur = A;
        int steps = 0;
        bool failed = false;
        while (!PointsTouch(cur, B)) {
            if (++steps > 50 || !AppendRoutePoint(list, cur.x, cur.y)) {
                failed = true;
                break;
            }
            bool lands = false;
            Point32 R = ProbeRouteSegment(cur, W, B, layer->m_number, node, O, lands);
            if (PointsTouch(R, W)) {
                O = M1 = M2 = {};
            } else {
                if (std::abs(R.x - cur.x) > 200 || std::abs(R.y - cur.y) > 200)
                    cur = R;
                const Point32 nearS = EdgeDetour(O, cur, B, direction, true);
                Rect32* Mk = PickDetourRectangle(M1, M2, cur, nearS, direction);
                if (!(nearS == cur))
                    R = ProbeRouteSegment(cur, nearS, B, layer->m_number, node, *Mk, lands);
                if (PointsTouch(R, nearS) && !PointsTouch(nearS, cur)) {
                    W = nearS;
                    continue;
                }
                const Point32 farS = EdgeDetour(O, cur, B, direction, false);
                Rect32* other = Mk == &M1 ? &M2 : &M1;
                R = ProbeRouteSegment(cur, farS, B, layer->m_number, node, *other, lands);
                if (PointsTouch(R, farS) && !PointsTouch(farS, cur)) {
                    W = farS;
                    continue;
                }
                Rect32* K = PickOuterRectangle(M1, M2, direction);
                bool arrived = false;
                for (int tryNo = 0; tryNo < 2 && !arrived; ++tryNo) {
                    const Point32 C = RectangleCornerTowards(*K, tryNo == 0 ? B : cur, direction);
                    const Point32 P = CornerWaypoint(cur, C, direction);
                    Rect32 none{};
                    if (!PointsTouch(ProbeRouteSegment(cur, P, B, layer->m_number, node, none, lands), P)) {
                        failed = true;
                        break;
                    }
                    cur = P;
                    if (C == cur) {
                        failed = true;
                        break;
                    }
                    if (PointsTouch(ProbeRouteSegment(cur, C, B, layer->m_number, node, *K, lands), C)) {
                        arrived = true;
                        O = *K;
                        M1 = M2 = {};
                        W = C;
                        break;
                    }
                    if (tryNo == 1) {
                        failed = true;
                        break;
                    }
                    K = K == &M1 ? &M2 : &M1;
                }
                if (failed)
                    break;
                if (!AppendRoutePoint(list, cur.x, cur.y)) {
                    failed = true;
                    break;
                }
            }
            cur = W;
            if (PointsTouch(W, B)) {
                if (!AppendRoutePoint(list, W.x, W.y))
                    failed = true;
                break;
            }
            W = NextRouteWaypoint(W, B, direction);
        }
        if (!failed && PointsTouch(cur, B) && (list.points.empty() || !PointsTouch(list.points.back(), B)))
            if (!AppendRoutePoint(list, B.x, B.y))
                failed = true;
        if (failed)
            list.points.clear();
    }
    RoutePoints* chosen = nullptr;
    if (!lists[0].points.empty() && !lists[1].points.empty())
        chosen = lists[1].points.size() < lists[0].points.size() ? &lists[1] : &lists[0];
    else if (!lists[0].points.empty())
        chosen = &lists[0];
    else if (!lists[1].points.empty())
        chosen = &lists[1];
    if (!chosen) {
        platform::messages().show("Using continuation symbols to relink\r\n" + PinText(fromItem, fromPin) +
                                      "\r\nand\r\n" + PinText(toItem, toPin) + ".",
                                  "Warning", platform::mb::IconWarning);
        AddContinuationAt(A.x, A.y, fromItem->m_layer);
        AddContinuationAt(B.x, B.y, toItem->m_layer);
        return false;
    }
    for (std::size_t i = 0; i + 1 < chosen->points.size(); ++i) {
        Point32 p = chosen->points[i], q = chosen->points[i + 1];
        if (PointsTouch(p, q) || ClipSegmentAgainstWires(p, q))
            continue;
        try {
            auto wire = std::make_unique<CDravWire>(layer, p.x, p.y, q.x - p.x, q.y - p.y);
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
            continue;
        }
    }
    return true;
}

// ---- rubberbanding ----

bool CDravPage::ReachesPartnerPin(CDravDrwgItem* item, int pin, CDravDrwgItem* partner, int partnerPin)
{
    const Point32 p = item->GetPinPoint(pin, false);
    bool first = true;
    for (const PinHit& h : PinsAtPoint(p.x, p.y, nullptr)) {
        if (h.item == partner && (h.pin == partnerPin || platform::objectCast<CDravWire>(partner)))
            return true;
        if (h.item->ConnectsTo(*this, h.pin, partner, partnerPin, first))
            return true;
        first = false;
    }
    return false;
}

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
    ConnectionMap& M = C.m_map;
    bool on = preferences().rubberbanding != 0;
    if (keys().alt)
        on = !on;
    struct Remembered {
        platform::ColorRef colour;
        std::int32_t width;
    };
    std::map<std::string, Remembered> remembered;
    std::set<std::string> throughKeys;
    auto keyOf = [](const CDravDrwgItem* item, int pin) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%p:%d", static_cast<const void*>(item), pin);
        return std::string(buf);
    };
    std::vector<CDravDrwgItem*> selected;
    for (CDravDrwgItem* i : IncludedItems())
        if (i->m_selected && i->GetPinCount() > 0)
            selected.push_back(i);
    bool flagA = false, flagR = false;
    if (on) {
        for (CDravDrwgItem* item : selected) {
            for (int p = 0; p < item->GetPinCount(); ++p) {
                for (int guard = 0; guard < 64; ++guard) {
                    const Point32 P = item->GetPinPoint(p, false);
                    bool keep = true;
                    CDravWire* candidate = nullptr;
                    for (const Contact& c : M.Contacts(item, p)) {
                        auto* w = platform::objectCast<CDravWire>(c.item);
                        if (!w || w->m_selected)
                            continue;
                        if (w->LiesOnAxis(P.x, P.y) || w->HitTest(P.x, P.y))
                            keep = false;
                        candidate = w;
                        const Point32 Q = w->GetPinPoint(c.pin, false);
                        for (const PinHit& h : PinsAtPoint(Q.x, Q.y, &C)) {
                            if (h.item == w || h.item == item || h.item->m_selected)
                                continue;
                            if (platform::objectCast<CDravWire>(h.item) && Q == P)
                                continue;
                            candidate = nullptr;
                            break;
                        }
                        if (candidate)
                            for (const auto& l : m_layers)
                                if (!IsIncluded(l.get(), &C) && l->HasPinAt(Q.x, Q.y)) {
                                    candidate = nullptr;
                                    break;
                                }
                    }
                    if (!candidate)
                        break;
                    if (candidate->m_layer && candidate->m_layer->Contains(candidate)) {
                        const std::string key = keyOf(item, p);
                        const ItemChars* ch = candidate->GetCharacteristics();
                        remembered[key] = {ch ? (*ch)[ItemChars::wireColor] : 0, candidate->m_lineWidth};
                        DissolveWireConnections(candidate);
                        InvalidateItemInViews(candidate);
                        CDravRelativeLabel* label = candidate->m_nodeLabel;
                        RemoveItemWithUndo(candidate, 1);
                        if (label && label->m_layer && label->m_layer->Contains(label))
                            RemoveItemWithUndo(label, 1);
                        if (!keep) {
                            throughKeys.insert(key);
                            break;
                        }
                    } else {
                        ForgetItemConnections(candidate);
                    }
                }
            }
        }
        // Conflicts.
        for (CDravDrwgItem* item : AllItems()) {
            if (!item->m_selected || item->GetPinCount() == 0)
                continue;
            for (int p = 0; p < item->GetPinCount(); ++p) {
                const Point32 P = item->GetPinPoint(p, false);
                for (const PinHit& h : PinsAtPoint(P.x, P.y, nullptr, true)) {
                    if (h.item == item || !item->m_layer || !h.item->m_layer)
                        continue;
                    CDravConfig* shared = m_drawing->FindConfigWithLayers(item->m_layer->m_number, h.item->m_layer->m_number);
                    if (!shared)
                        continue;
                    const std::int32_t mine = item->GetPinNode(p, false), theirs = h.node;
                    if (mine == -1 || theirs == -1) {
                        flagR = true;
                        continue;
                    }
                    if (mine == theirs || shared->m_map.HasConnection(item, p, h.item, h.pin))
                        continue;
                    std::string text = "Drag would connect " + item->GetDescription() + ", node " +
                                       m_drawing->GetNodeName(mine) + ", to " + h.item->GetDescription() + ", node " +
                                       m_drawing->GetNodeName(theirs);
                    if (!IsIncluded(h.item->m_layer, &C))
                        text += ",\nin layer " + m_drawing->GetLayerName(h.item->m_layer->m_number);
                    text += ".";
                    if (platform::messages().show(text, "Conflict", platform::mb::OkCancel | platform::mb::IconQuestion) ==
                        platform::id::Cancel) {
                        m_edited.RemoveAll();
                        m_neighbours.RemoveAll();
                        m_busTally.clear();
                        Undo(View());
                        return;
                    }
                    flagA = true;
                    break;
                }
            }
        }
        // Re-routing. Selected wires are items with pins like any other, so their contacts are
        // routed by the same rules (no separate pass over trailing wires).
        for (CDravLayer* layer : IncludedLayers(&C)) {
            std::vector<CDravDrwgItem*> items;
            for (const auto& p : layer->Items())
                if (p->m_selected && p->GetPinCount() > 0)
                    items.push_back(p.get());
            for (CDravDrwgItem* item : items) {
                for (int p = 0; p < item->GetPinCount(); ++p) {
                    M.SortByDistance(item, p);
                    for (const Contact& c : M.Contacts(item, p)) {
                        if (!ContainsItem(c.item))
                            continue;
                        const Point32 P = item->GetPinPoint(p, false), Q = c.item->GetPinPoint(c.pin, false);
                        if (PointsTouch(P, Q) || ReachesPartnerPin(item, p, c.item, c.pin))
                            continue;
                        const std::string key = keyOf(item, p);
                        const ItemChars* pageChars = m_chars ? m_chars.get() : &m_drawing->Characteristics();
                        Remembered r{(*pageChars)[ItemChars::wireColor], 0};
                        if (auto it = remembered.find(key); it != remembered.end())
                            r = it->second;
                        if (throughKeys.count(key)) {
                            RemoveStaleContacts(item, p, c.item, c.pin);
                            RouteConnection(item, p, c.item, c.pin, r.width, r.colour);
                            continue;
                        }
                        CDravDrwgItem* ai = item;
                        int ap = p;
                        const std::int32_t da = M.NearestPinPoint(ai, ap, Q.x, Q.y, false);
                        CDravDrwgItem* bi = c.item;
                        int bp = c.pin;
                        const std::int32_t db = M.NearestWirePoint(bi, bp, P.x, P.y, false);
                        RemoveStaleContacts(item, p, c.item, c.pin);
                        if (da < db)
                            RouteConnection(ai, ap, c.item, c.pin, r.width, r.colour);
                        else
                            RouteConnection(item, p, bi, bp, r.width, r.colour);
                    }
                }
            }
        }
    }
    // Collecting for renumbering.
    for (CDravDrwgItem* item : IncludedItems()) {
        if (!item->m_selected)
            continue;
        if (platform::objectCast<CDravCPTestPt>(item)) {
            m_edited.Add(item, 0, item->m_layer, false);
            flagR = true;
            continue;
        }
        if (item->GetPinCount() == 0 && !platform::objectCast<CDravBus>(item))
            continue;
        if (auto* bus = platform::objectCast<CDravBus>(item)) {
            TallyBusData(bus->m_data);
            for (CDravBreakout* b : bus->Breakouts(false))
                CollectPinsForUpdate(b);
        }
        if (auto* part = platform::objectCast<CDravPart>(item))
            for (CDravCPTestPt* tp : part->TestPoints())
                m_neighbours.Add(tp, 0, m_currentLayer, false);
        for (int p = 0; p < item->GetPinCount(); ++p) {
            m_edited.Add(item, p, item->m_layer, false);
            for (const Contact& c : M.Contacts(item, p))
                if (ContainsItem(c.item))
                    m_neighbours.Add(c.item, c.pin, c.item->m_layer, false);
            // Pins met at the new place.
            const Point32 P = item->GetPinPoint(p, false);
            for (const PinHit& h : PinsAtPoint(P.x, P.y, nullptr))
                if (h.item != item)
                    m_neighbours.Add(h.item, h.pin, h.item->m_layer, false);
        }
    }
    // Node numbers are settled after every drag, rubberbanding or not: a
    // route that fell back to continuations, or a pin that landed on a pin of
    // its own node, changes what the numbers must say too.
    (void)flagA;
    (void)flagR;
    DisconnectItems(nullptr);
    AdjustNodeNumbers(itemsRemain);
    ConnectItems(nullptr);
}

void CDravPage::RelinkForConfiguration()
{
    if (!m_drawing || !m_drawing->CurrentConfig())
        return;
    CDravConfig& C = *m_drawing->CurrentConfig();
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
