// Pins that touch share a node, and the numbers stay right while the page is
// edited: hand-made cases first, then a long run of random edits checked
// against a computation of the nets from the geometry alone.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <set>

namespace schematic::test {
namespace {

// An unturned part has pin 0 at its own place and pin 1 at 1000 to the right: here (3000, 0) meets
// the wire's end and (4000, 0) is free. The check for at least 1 comes first, since two
// unconnected pins would also compare equal, both at -1.
TEST(Connectivity, ResistorOnAFreeWireEndTakesANewNodeWithTheWire)
{
    DrawingFixture f;
    CDravWire* w = f.DrawWire(0, 0, 3000, 0);
    ASSERT_NE(w, nullptr);
    CDravPart* r = f.PlacePart(3000, 0);
    EXPECT_GE(r->GetPinNode(0, false), 1);
    EXPECT_EQ(r->GetPinNode(0, false), w->GetPinNode(0, false));
    EXPECT_EQ(r->GetPinNode(1, false), -1) << "the far pin touches nothing";
}

// The ground comes last, after the part's pin and the wire have already met at (1000, 0). So its
// zero has to travel back over the whole net, to the wire and to the part at its other end.
TEST(Connectivity, GroundPutsItsNetOnNodeZero)
{
    DrawingFixture f;
    CDravPart* r = f.PlacePart(0, 0);
    CDravWire* w = f.DrawWire(1000, 0, 1000, -2000);
    f.PlaceGround(1000, -2000);
    EXPECT_EQ(r->GetPinNode(1, false), 0);
    EXPECT_EQ(w->GetPinNode(0, false), 0);
    EXPECT_EQ(f.drawing->GetNodeName(0), "0");
}

TEST(Connectivity, NodePriorityRules)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    d.EnsureNode(12);
    d.AssignNodeName(9, "OUT");
    d.AssignNodeName(11, "BUS.3");
    struct Case {
        std::int32_t a, b;
        // Pairs are tried both ways round, so the answer may not depend on the argument order.
        // Node 0 beats 7, and of two unnamed nodes the lower wins, 3 over 7. A name outweighs a
        // lower number, 9 over 4, and "BUS.3" outweighs the plain name "OUT", 11 over 9. A pin
        // without a node, -1, loses to 5.
        bool aWins;
    } cases[] = {
        {0, 7, true},  {7, 0, false}, {3, 7, true},   {7, 3, false},  {9, 4, true},
        {4, 9, false}, {11, 9, true}, {9, 11, false}, {-1, 5, false}, {5, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.Page().NodeTakesPriority(c.a, c.b), c.aWins) << c.a << " against " << c.b;
}

// Each probe has a drawing of its own, because a pin left from the one before would add to the
// count. The left and upper edges belong to the square, the right and lower ones do not, so
// squares set side by side would not count a pin twice. The far pin is 1000 away and never falls
// inside.
TEST(Connectivity, CountPinsAtPointUsesAHalfOpenSquare)
{
    DrawingFixture f;
    f.PlacePart(-127, 127);
    EXPECT_EQ(f.Page().CountPinsAtPoint(0, 0), 1) << "(x - 127, y + 127) counts";
    DrawingFixture g;
    g.PlacePart(127, 0);
    EXPECT_EQ(g.Page().CountPinsAtPoint(0, 0), 0) << "(x + 127, y) does not";
    DrawingFixture h;
    h.PlacePart(0, -127);
    EXPECT_EQ(h.Page().CountPinsAtPoint(0, 0), 0) << "(x, y - 127) does not";
}

TEST(Connectivity, DeletingAWireSplitsTheNet)
{
    DrawingFixture f;
    CDravPart* a = f.PlacePart(0, 0);
    CDravPart* b = f.PlacePart(3000, 0);
    CDravWire* w = f.DrawWire(1000, 0, 3000, 0);
    ASSERT_EQ(a->GetPinNode(1, false), b->GetPinNode(0, false));
    // The wire is the only link between pin 1 of the first part at (1000, 0) and pin 0 of the
    // second at (3000, 0), so erasing it must clear both pins instead of leaving the old number on
    // one side.
    f.Select({w});
    f.Page().EraseSelected(nullptr);
    EXPECT_EQ(a->GetPinNode(1, false), -1) << "both pins touch nothing now";
    EXPECT_EQ(b->GetPinNode(0, false), -1);
    f.Page().Undo(nullptr);
    EXPECT_EQ(a->GetPinNode(1, false), b->GetPinNode(0, false));
    // Equality alone would also hold if undo had left both pins at -1.
    EXPECT_GE(a->GetPinNode(1, false), 0);
}

TEST(Connectivity, PinOnTheMiddleOfAWireBreaksIt)
{
    DrawingFixture f;
    CDravWire* w = f.DrawWire(0, 0, 4000, 0);
    // Orientation 1 turns the far pin off the wire's line. Unturned, it would lie at (3000, 0), on
    // the wire as well, and the count of two pieces would not hold.
    CDravPart* r = f.PlacePart(2000, 0, 1);
    int wires = 0;
    for (CDravDrwgItem* i : f.Page().AllItems(&CDravWire::kClass)) {
        ++wires;
        EXPECT_EQ(i->GetPinNode(0, false), r->GetPinNode(0, false));
    }
    EXPECT_EQ(wires, 2);
    // The original object stays as the piece from 0 to 2000 and a new wire takes the rest, so a
    // pointer to the wire remains usable after the break but covers less than it did.
    EXPECT_EQ(w->End().x, 2000);
}

// ---- the nets from geometry alone ----

struct Terminal {
    CDravDrwgItem* item;
    int pin;
    Point32 p;
    // A ground pin marks its net as grounded; its own node number is not compared.
    bool ground;
};

// Disjoint sets over one index range: the terminals come first, from 0 to nt - 1, and wire k
// follows at nt + k. Two indices belong to one net when Find gives the same root.
struct Oracle {
    std::vector<int> parent;
    // Each lookup hangs the visited entries directly under the root, which keeps later lookups
    // short. A root is stable only until the next Join, so results keyed by root must wait until
    // the joining is done.
    int Find(int i) { return parent[i] == i ? i : parent[i] = Find(parent[i]); }
    void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

// The ends count as part of the wire. A slanted wire is touched at its two ends only; a point on
// its slope does not connect.
bool OnSegment(Point32 p, const CDravWire& w)
{
    const Point32 a{w.m_x, w.m_y}, b = w.End();
    if (a.x == b.x)
        return p.x == a.x && p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
    if (a.y == b.y)
        return p.y == a.y && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x);
    return p == a || p == b;
}

// Checks the node numbers of every pin against the nets of the geometry.
::testing::AssertionResult NodesMatchGeometry(CDravPage& page)
{
    std::vector<Terminal> terms;
    std::vector<CDravWire*> wires;
    for (CDravDrwgItem* i : page.IncludedItems()) {
        // A wire is a single element of the sets, not two terminals, because both its ends carry
        // one node.
        if (auto* w = platform::objectCast<CDravWire>(i)) {
            wires.push_back(w);
            continue;
        }
        for (int p = 0; p < i->GetPinCount(); ++p)
            terms.push_back({i, p, i->GetPinPoint(p, false), platform::objectCast<CDravGround>(i) != nullptr});
    }
    const std::size_t nt = terms.size();
    Oracle o;
    o.parent.resize(nt + wires.size());
    std::iota(o.parent.begin(), o.parent.end(), 0);
    // Counts contacts per element. Joining alone cannot tell a pin that touches nothing from a
    // connected one, and the two are held to different rules below.
    std::vector<int> touches(nt + wires.size(), 0);
    for (std::size_t i = 0; i < nt; ++i)
        for (std::size_t j = i + 1; j < nt; ++j)
            if (terms[i].p == terms[j].p) {
                o.Join(static_cast<int>(i), static_cast<int>(j));
                ++touches[i];
                ++touches[j];
            }
    for (std::size_t k = 0; k < wires.size(); ++k) {
        const int wk = static_cast<int>(nt + k);
        for (std::size_t i = 0; i < nt; ++i)
            if (OnSegment(terms[i].p, *wires[k])) {
                o.Join(static_cast<int>(i), wk);
                ++touches[i];
                ++touches[wk];
            }
        for (std::size_t m = 0; m < wires.size(); ++m) {
            if (m == k)
                continue;
            // Wires connect where an end of one lies on the other. Two wires that merely cross,
            // with no end at the crossing, stay separate nets. The outer loops take each pair both
            // ways, so it does not matter which of the two brings the end.
            const Point32 ends[2] = {{wires[m]->m_x, wires[m]->m_y}, wires[m]->End()};
            for (const Point32& e : ends)
                if (OnSegment(e, *wires[k])) {
                    o.Join(wk, static_cast<int>(nt + m));
                    ++touches[wk];
                }
        }
    }
    // A bus joins the pins of one member on every breakout of its
    // definition; members that the definition binds to one node are one net
    // (a bus member keeps its binding until the nets are numbered again).
    std::map<std::pair<const CBusData*, std::int64_t>, int> memberTerminal;
    for (std::size_t i = 0; i < nt; ++i) {
        auto* b = platform::objectCast<CDravBreakout>(terms[i].item);
        if (!b || !b->m_bus || !b->m_bus->m_data)
            continue;
        const std::int32_t member = b->m_memberIds[static_cast<std::size_t>(terms[i].pin)];
        const std::int32_t bound = b->m_bus->m_data->GetMemberNode(member);
        // Bound members are keyed by node and unbound ones by member id, moved above the 32-bit
        // range so that the two cannot collide. Member 3 bound to node 7 gives key 7; unbound it
        // gives 1099511627779. The definition is part of the map key, so equal numbers in
        // different definitions stay apart.
        const std::int64_t key = bound >= 0 ? bound : (std::int64_t(1) << 40) + member;
        // The first terminal with a key is remembered, and later ones with the same key are joined
        // to it.
        auto [it, fresh] = memberTerminal.emplace(std::make_pair(b->m_bus->m_data, key), static_cast<int>(i));
        if (!fresh)
            o.Join(static_cast<int>(i), it->second);
    }
    // A net is live when something in it touches something: breakout pins of
    // one member with nothing attached make no net.
    std::map<int, bool> live;
    // Runs after the last Join, since the map is keyed by root and a further join would leave
    // entries under a root that is no longer one.
    for (std::size_t i = 0; i < touches.size(); ++i)
        if (touches[i] > 0)
            live[o.Find(static_cast<int>(i))] = true;
    // Collects the node numbers found on each net; the net is consistent when its set ends up with
    // exactly one.
    std::map<int, std::set<std::int32_t>> nodesOf;
    // Nets that run through a bus: a member keeps the ground node it was
    // bound to until the nets are numbered again, so only the agreement of
    // their pins is checked.
    std::map<int, bool> throughBus;
    for (std::size_t i = 0; i < nt; ++i)
        if (platform::objectCast<CDravBreakout>(terms[i].item))
            throughBus[o.Find(static_cast<int>(i))] = true;
    std::map<int, bool> grounded;
    std::map<std::int32_t, int> componentOf;
    for (std::size_t i = 0; i < nt; ++i) {
        const int c = o.Find(static_cast<int>(i));
        const std::int32_t n = terms[i].item->GetPinNode(terms[i].pin, false);
        // Tested before the live check, so a ground marks its net in either case.
        if (terms[i].ground) {
            grounded[c] = true;
            continue;
        }
        if (!live[c]) {
            // A bus member may stay bound while nothing hangs on its pins.
            if (n >= 0 && !platform::objectCast<CDravBreakout>(terms[i].item))
                return ::testing::AssertionFailure() << terms[i].item->GetDescription() << " pin " << terms[i].pin
                                                     << " touches nothing but has node " << n;
            continue;
        }
        nodesOf[c].insert(n);
    }
    for (std::size_t k = 0; k < wires.size(); ++k) {
        const int idx = static_cast<int>(nt + k);
        // A wire that touches nothing is skipped: its node may be whatever the page gave it.
        if (touches[idx] == 0)
            continue;
        nodesOf[o.Find(idx)].insert(wires[k]->GetPinNode(0, false));
    }
    // The order matters: agreement on one number is settled first, so the later tests can speak of
    // the node of the net.
    for (auto& [c, nodes] : nodesOf) {
        if (nodes.size() != 1)
            return ::testing::AssertionFailure() << "one net carries " << nodes.size() << " node numbers, first "
                                                 << *nodes.begin() << " last " << *nodes.rbegin();
        const std::int32_t n = *nodes.begin();
        if (n < 0)
            return ::testing::AssertionFailure() << "a connected net has node " << n;
        if (grounded[c] && n != 0)
            return ::testing::AssertionFailure() << "a grounded net has node " << n;
        if (!grounded[c] && n == 0 && !throughBus[c])
            return ::testing::AssertionFailure() << "a net without ground has node 0";
        // Node 0 is left out because two nets with a ground each share it without touching. For
        // other numbers, a second net that arrives with the same node is an error, for instance
        // when a deleted wire split a net but both halves kept the number.
        if (n != 0) {
            auto [it, fresh] = componentOf.emplace(n, c);
            if (!fresh && it->second != c)
                return ::testing::AssertionFailure() << "two separate nets share node " << n;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    // On failure, both sides are shown around the first difference, from 24 bytes before it to 40
    // after: a difference at 100 shows bytes 76 to 139. When one is a prefix of the other, the
    // difference is at the end of the shorter, and the limits in part keep the iterators inside
    // each vector.
    if (a == b)
        return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const std::size_t from = i > 24 ? i - 24 : 0;
    auto part = [&](const std::vector<std::uint8_t>& v) {
        return Hex(std::vector<std::uint8_t>(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())),
                                             v.begin() + static_cast<std::ptrdiff_t>(std::min(i + 40, v.size()))));
    };
    return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at " << i
                                         << ":\n  " << part(a) << "\n  " << part(b);
}

// The bus dialog of the test: it answers what the test scripts.
TEST(Connectivity, RandomEditsKeepTheNodesOfTheGeometryAndUndoRestoresTheBytes)
{
    DrawingFixture f;
    ScriptedBusDialog scriptedBus(f.app);
    // A fixed seed, so that a failing step comes back on the next run of the same build. Adding or
    // removing a draw changes the rest of the sequence.
    std::mt19937 rng(20261213);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Multiples of 1000, the length of a part, so that random items often meet exactly: grid(8)
    // gives 0 to 7000. Callers negate it for y.
    auto grid = [&](int n) { return 1000 * pick(n); };
    CDravPage& page = f.Page();
    int undoChecks = 0;
    for (int step = 0; step < 1000; ++step) {
        // Taken before the edit: the bytes are what undo has to bring back, and the record count
        // shows whether the edit left something to undo.
        const std::vector<std::uint8_t> before = f.PageBytes();
        const int recordsBefore = page.UndoCount();
        // Built anew at each step, because the step before may have added or deleted items and old
        // pointers could dangle.
        std::vector<CDravDrwgItem*> items, movable;
        for (CDravDrwgItem* i : page.IncludedItems()) {
            if (platform::objectCast<CDravRelativeLabel>(i))
                continue;
            items.push_back(i);
            // Buses and breakouts stay where they were made: turned, their
            // leads leave the grid that the checks compare points on.
            if (!platform::objectCast<CDravBus>(i) && !platform::objectCast<CDravBreakout>(i))
                movable.push_back(i);
        }
        // Keeps the list from being empty, as pick(0) would divide by zero. The cases that draw
        // from it check for null and do nothing.
        if (movable.empty())
            movable = {nullptr};
        // An empty page leaves only the first three operations, which place something; the rest
        // need an item to work on.
        const int op = pick(items.empty() ? 3 : 13);
        std::string what;
        switch (op) {
        case 0:
            f.PlacePart(grid(8), -grid(8), pick(2));
            what = "place part";
            break;
        case 1: {
            const int x = grid(8), y = -grid(8), len = 1000 * (1 + pick(3));
            if (pick(2))
                f.DrawWire(x, y, x + len, y);
            else
                f.DrawWire(x, y, x, y - len);
            what = "draw wire";
            break;
        }
        case 2:
            f.PlaceGround(grid(8), -grid(8));
            what = "place ground";
            break;
        case 3:
        case 4: {
            CDravDrwgItem* chosen = movable[static_cast<std::size_t>(pick(static_cast<int>(movable.size())))];
            if (!chosen)
                break;
            f.Select({chosen});
            // Each axis moves by -1000, 0 or 1000, so one choice in nine is a move by nothing.
            f.Move(1000 * (pick(3) - 1), 1000 * (pick(3) - 1));
            what = "move";
            break;
        }
        case 5: {
            // Drawn from items, not movable, so buses and breakouts get deleted too, even with
            // wires on their pins.
            f.Select({items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))]});
            page.EraseSelected(nullptr);
            what = "delete";
            break;
        }
        case 6:
        case 7: {
            CDravDrwgItem* i = movable[static_cast<std::size_t>(pick(static_cast<int>(movable.size())))];
            if (!i)
                break;
            if (op == 6)
                page.RotateItem(i);
            else
                page.FlipItem(i);
            what = op == 6 ? "rotate" : "mirror";
            break;
        }
        case 8: {
            // A bus with a definition of four members.
            // Placed so that the first pin of a breakout lands on a grid point,
            // in one of sixteen places where buses never meet (joining
            // definitions is tested on its own).
            const int slot = pick(16);
            // Two columns of eight rows. Slot 5 gives x = 3492 and y = -2508. A bus is 3000 long,
            // so the left column ends at 2492, 1000 short of the right one.
            const int x = 4000 * (slot % 2) - 508, y = -1000 * (slot / 2) - 508;
            // Comparing the starting points is enough to find an occupied slot, because buses are
            // never moved or turned here.
            bool taken = false;
            for (CDravDrwgItem* i : page.IncludedItems(&CDravBus::kClass))
                if (i->m_x == x && i->m_y == y)
                    taken = true;
            if (taken)
                break;
            auto bus = std::make_unique<CDravBus>(&f.Layer(), x, y, 3000, 0);
            // The plain pointer is taken before the move hands the bus to the page; after that the
            // unique_ptr is empty.
            CDravBus* raw = bus.get();
            page.AddItemWithUndo(std::move(bus), 0);
            page.SetBusData(raw, f.drawing->TakeBusData(MakeBusDefinition()), 1);
            what = "bus";
            break;
        }
        case 12: {
            // A breakout of two members on a bus.
            std::vector<CDravBus*> buses;
            for (CDravDrwgItem* i : page.IncludedItems(&CDravBus::kClass))
                buses.push_back(static_cast<CDravBus*>(i));
            if (buses.empty())
                break;
            CDravBus* bus = buses[static_cast<std::size_t>(pick(static_cast<int>(buses.size())))];
            // One of members 1 to 3, always together with member 0. Repeated breakouts therefore
            // share members, and nets come to run from one breakout to another.
            const std::int32_t first = 1 + pick(3);
            // The check box is left as it was: its change alone records no undo.
            // The dialog offers the members with the nodes they are bound to.
            const std::int32_t n0 = bus->m_data ? bus->m_data->GetMemberNode(first) : -1;
            const std::int32_t n1 = bus->m_data ? bus->m_data->GetMemberNode(0) : -1;
            // The answer has to be in place before EditBusMembers, which asks the dialog. A
            // negative node is passed as -1.
            scriptedBus.result = {1307, bus->m_labelHidden != 0, {n0 < 0 ? -1 : n0, n1 < 0 ? -1 : n1}, {first, 0}};
            page.EditBusMembers(bus, &f.view, bus->m_x + 1000 * pick(3), bus->m_y, nullptr);
            what = "breakout";
            break;
        }
        case 9: {
            std::vector<CDravBreakout*> breakouts;
            for (CDravDrwgItem* i : page.IncludedItems(&CDravBreakout::kClass))
                breakouts.push_back(static_cast<CDravBreakout*>(i));
            if (breakouts.empty())
                break;
            CDravBreakout* b = breakouts[static_cast<std::size_t>(pick(static_cast<int>(breakouts.size())))];
            // Starts exactly on a breakout pin, so the wire gives a bus member something to
            // connect to; it runs 1000 or 2000 to the right.
            const Point32 p = b->GetPinPoint(pick(b->GetPinCount()), false);
            f.DrawWire(p.x, p.y, p.x + 1000 * (1 + pick(2)), p.y);
            what = "wire from a breakout";
            break;
        }
        case 10:
        case 11: {
            CDravDrwgItem* chosen = movable[static_cast<std::size_t>(pick(static_cast<int>(movable.size())))];
            if (!chosen)
                break;
            f.Select({chosen});
            platform::MemoryStream clip;
            {
                // The inner block ends the storing archive before its bytes are read for the
                // paste. Transfer and version are set alike on both archives, since the reader
                // must expect the layout that was written.
                symbols::CVersionedArchive ar(clip, platform::Archive::Store);
                ar.transfer = 1;
                ar.version = kCurrentFileVersion;
                if (!page.SerializeSelection(ar, f.view))
                    break;
                ar.close();
            }
            // The paste point is set before loading, because the load is what places the copies.
            f.view.SetPastePoint({grid(8), -grid(8)});
            platform::MemoryStream in(clip.data());
            symbols::CVersionedArchive ar(in, platform::Archive::Load);
            ar.transfer = 1;
            ar.version = kCurrentFileVersion;
            page.SerializeSelection(ar, f.view);
            page.SelectItems(false, nullptr, 0);
            what = "copy and paste";
            break;
        }
        default: break;
        }
        // Setting the variable is enough, whatever its value: each step is then printed with its
        // items, and each pin as [x,y]=node. A failed check also adds the undo group to its
        // message.
        if (std::getenv("SCHEMATIC_TRACE")) {
            std::fprintf(stderr, "step %d %s\n", step, what.c_str());
            for (CDravDrwgItem* i : page.IncludedItems()) {
                std::fprintf(stderr, "   %s at (%d,%d) o%d:", i->runtimeClass().name().data(), i->m_x, i->m_y,
                             i->m_orientation);
                for (int p = 0; p < i->GetPinCount(); ++p) {
                    Point32 q = i->GetPinPoint(p, false);
                    std::fprintf(stderr, " [%d,%d]=%d", q.x, q.y, i->GetPinNode(p, false));
                }
                std::fprintf(stderr, "\n");
            }
        }
        ASSERT_TRUE(NodesMatchGeometry(page)) << "after step " << step << " (" << what << ")\n"
                                              << (std::getenv("SCHEMATIC_TRACE") ? page.DescribeUndoGroup() : "");
        // An edit that changed nothing left no group of its own to undo.
        if (pick(4) == 0 && page.UndoCount() != recordsBefore) {
            const std::vector<std::uint8_t> after = f.PageBytes();
            (void)after;
            // Described before Undo runs, so that a failure message shows the group that was
            // undone.
            const std::string group = page.DescribeUndoGroup();
            page.Undo(nullptr);
            ASSERT_TRUE(SameBytes(f.PageBytes(), before)) << "undo of step " << step << " (" << what << ")\n" << group;
            ASSERT_TRUE(NodesMatchGeometry(page)) << "after undoing step " << step;
            // The run goes on from the redone page, so faults in redo can also surface in later
            // steps. Redo is held to the geometry, not to exact bytes.
            page.Redo(nullptr);
            ASSERT_TRUE(NodesMatchGeometry(page)) << "after redoing step " << step << " (" << what << ")";
            ++undoChecks;
        }
    }
    // Guards against a run that passes because it hardly undid anything. One step in four is
    // drawn, about 250 of 1000, less the edits that recorded nothing.
    EXPECT_GT(undoChecks, 100);
}

// ---- turning a selection ----

// The page as text: each item's class, place and orientation, and each pin's
// point and node.
std::string DescribePage(CDravPage& page)
{
    // Items appear in the page's own order, so a changed order changes the text, and with it the
    // hash, even when the drawing looks the same.
    std::string text;
    for (CDravDrwgItem* i : page.IncludedItems()) {
        text += std::string(i->runtimeClass().name()) + " (" + std::to_string(i->m_x) + "," + std::to_string(i->m_y) +
                ") o" + std::to_string(i->m_orientation);
        for (int p = 0; p < i->GetPinCount(); ++p) {
            const Point32 q = i->GetPinPoint(p, false);
            text +=
                " [" + std::to_string(q.x) + "," + std::to_string(q.y) + "]=" + std::to_string(i->GetPinNode(p, false));
        }
        text += "\n";
    }
    return text;
}

std::uint64_t TextHash(const std::string& text)
{
    // Xor with the byte, then multiply, wrapping at 64 bits. The cast gives the same value whether
    // char is signed or not. The recorded hashes depend on both constants and on the exact text,
    // so a change to either means recording them again.
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// Rows of parts joined in pairs by wires, a wire across each row that a part
// end lies on, grounds under every third part: the edit's pins meet
// neighbours that stay (wires, grounds) and neighbours that turn with them.
struct TurnFixture {
    DrawingFixture f;
    std::vector<CDravDrwgItem*> parts, wires, grounds;
    TurnFixture()
    {
        // Parts stand 3000 apart and the odd columns are turned. A link runs from x - 2000 to x,
        // which for column 1 is from the far pin of column 0 at 1000 to the turned part at 3000.
        for (int row = 0; row < 3; ++row) {
            const std::int32_t y = -3000 * row;
            for (int col = 0; col < 4; ++col) {
                const std::int32_t x = 3000 * col;
                parts.push_back(f.PlacePart(x, y, col % 2));
                if (col > 0)
                    wires.push_back(f.DrawWire(x - 2000, y, x, y));
                // Counts through all twelve parts, so the grounds fall on indices 0, 3, 6 and 9: a
                // different column in each row below the first.
                if ((row * 4 + col) % 3 == 0)
                    grounds.push_back(f.PlaceGround(x + 1000, y));
            }
            wires.push_back(f.DrawWire(-1000, y - 1000, 10000, y - 1000));
        }
    }
};

// Turning or mirroring a selection gives the drawing it always gave (the
// description's hash, recorded from a run that was checked by eye), its
// nodes follow the geometry, and undo gives the page back.
TEST(Connectivity, TurningASelectionGivesTheSameDrawing)
{
    enum class Chosen { Everything, EveryThirdItem, OneWire, FirstRowParts };
    struct Case {
        const char* name;
        Chosen chosen;
        bool mirror;
        int times;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"rotate everything", Chosen::Everything, false, 1, 1903736670080638362ull},
        {"rotate everything four times", Chosen::Everything, false, 4, 28033410961763376ull},
        {"rotate every third item twice", Chosen::EveryThirdItem, false, 2, 13037398295528234545ull},
        {"mirror everything", Chosen::Everything, true, 1, 12485805788446528645ull},
        {"mirror every third item", Chosen::EveryThirdItem, true, 1, 9832930087746891237ull},
        {"rotate one wire", Chosen::OneWire, false, 1, 2340812375964295727ull},
        {"rotate the parts of a row", Chosen::FirstRowParts, false, 1, 5189581660961421735ull},
    };
    for (const Case& c : cases) {
        // A fresh page for each case, so no case starts from the result of another.
        TurnFixture t;
        CDravPage& page = t.f.Page();
        std::vector<CDravDrwgItem*> chosen;
        const std::vector<CDravDrwgItem*> all = page.IncludedItems();
        for (std::size_t k = 0; k < all.size(); ++k) {
            // Every third item means positions 1, 4, 7 and so on in the page's order. The wire is
            // the second link of the first row, and the first four parts are that row, because the
            // fixture fills row by row.
            const bool take = c.chosen == Chosen::Everything || (c.chosen == Chosen::EveryThirdItem && k % 3 == 1) ||
                              (c.chosen == Chosen::OneWire && all[k] == t.wires[1]) ||
                              (c.chosen == Chosen::FirstRowParts &&
                               std::find(t.parts.begin(), t.parts.begin() + 4, all[k]) != t.parts.begin() + 4);
            if (take && !platform::objectCast<CDravRelativeLabel>(all[k]))
                chosen.push_back(all[k]);
        }
        const std::vector<std::uint8_t> before = t.f.PageBytes();
        for (int turn = 0; turn < c.times; ++turn) {
            // The selection is made anew for each turn from the same pointers, so repeated turns
            // act on the same items.
            page.SelectItems(false, nullptr, 0);
            for (CDravDrwgItem* i : chosen)
                i->SetSelect(true);
            ASSERT_TRUE(page.RotateOrFlipSelection(nullptr, c.mirror)) << c.name;
            ASSERT_TRUE(NodesMatchGeometry(page)) << c.name << " turn " << turn;
        }
        const std::string described = DescribePage(page);
        // The text goes into the message because a hash alone does not show what moved. This check
        // lets the test go on, so undo is still tried when the drawing differs.
        EXPECT_EQ(TextHash(described), c.hash) << c.name << "\n" << described;
        // One undo for each turn: after four rotations, four are needed to reach the bytes from
        // before the first.
        for (int turn = 0; turn < c.times; ++turn)
            page.Undo(nullptr);
        EXPECT_TRUE(SameBytes(t.f.PageBytes(), before)) << c.name << ": undo";
    }
}

} // namespace
} // namespace schematic::test
