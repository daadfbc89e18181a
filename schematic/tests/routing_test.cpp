// Connection maps, rubberbanding after a drag and the router, on hand-drawn
// pages.
#include "test_support.h"

#include "platform/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <random>

namespace schematic::test {
namespace {

std::vector<CDravWire*> Wires(CDravPage& page)
{
    std::vector<CDravWire*> out;
    for (CDravDrwgItem* i : page.AllItems(&CDravWire::kClass))
        out.push_back(static_cast<CDravWire*>(i));
    return out;
}

TEST(ConnectionMap, ContactsAreKeptOnceAndNeverWithThemselves)
{
    DrawingFixture f;
    CDravPart* a = f.PlacePart(0, 0);
    CDravPart* b = f.PlacePart(5000, 0);
    ConnectionMap m;
    EXPECT_TRUE(m.AddConnection(a, 0, b, 1));
    EXPECT_TRUE(m.AddConnection(a, 0, b, 1));
    EXPECT_TRUE(m.AddConnection(a, 0, a, 0));
    EXPECT_EQ(m.Contacts(a, 0).size(), 1u);
    EXPECT_FALSE(m.HasConnection(a, 0, a, 0));
    EXPECT_TRUE(m.RemoveConnection(a, 0, b));
    EXPECT_FALSE(m.RemoveConnection(a, 0, b));
}

TEST(ConnectionMap, RebuildsKeepEachItemsFirstPlaceAndListItOnce)
{
    // Emptied and refilled (as every save rebuilds the maps), a map keeps
    // the order in which items first got a record, lists each item once and
    // rebuilds the same contacts from the records it kept for reuse; an
    // item removed outright goes to the end when it comes back.
    DrawingFixture f;
    CDravPart* a = f.PlacePart(0, 0);
    CDravPart* b = f.PlacePart(5000, 0);
    CDravPart* c = f.PlacePart(10000, 0);
    ConnectionMap m;
    m.AddConnection(b, 0, a, 1);
    m.AddConnection(a, 1, b, 0);
    m.AddConnection(c, 0, b, 1);
    const std::vector<CDravDrwgItem*> first{b, a, c};
    ASSERT_EQ(m.ItemsInOrder(), first);
    for (int round = 0; round < 3; ++round) {
        m.RemoveAll();
        EXPECT_EQ(m.Size(), 0u);
        EXPECT_FALSE(m.HasRecord(a));
        EXPECT_TRUE(m.ItemsInOrder().empty());
        m.AddConnection(c, 0, b, 1);
        m.AddConnection(a, 1, b, 0);
        m.AddConnection(b, 0, a, 1);
        m.ReleaseSpare();
        EXPECT_EQ(m.ItemsInOrder(), first) << "round " << round;
        EXPECT_EQ(m.Size(), 3u);
        EXPECT_EQ(m.ContactCount(), 3u);
        EXPECT_EQ(m.Contacts(a, 1), (std::vector<Contact>{{b, 0}}));
        EXPECT_EQ(m.Contacts(c, 0), (std::vector<Contact>{{b, 1}}));
    }
    m.RemoveItem(a);
    m.AddConnection(a, 0, c, 0);
    EXPECT_EQ(m.ItemsInOrder(), (std::vector<CDravDrwgItem*>{b, c, a}));
    // A copy lists the same items in the same order.
    const ConnectionMap copy(m);
    EXPECT_EQ(copy.ItemsInOrder(), m.ItemsInOrder());
    EXPECT_EQ(copy.ContactCount(), m.ContactCount());
}

// What a connection map holds, kept the plain way: the items in the order
// of their first record, and per live record one list per pin, the newest
// contact first.
struct PlainConnections {
    std::vector<CDravDrwgItem*> order;
    std::map<const CDravDrwgItem*, std::vector<std::deque<Contact>>> records;

    void Add(CDravDrwgItem* item, int pin, CDravDrwgItem* partner, int partnerPin)
    {
        auto rec = records.find(item);
        const Contact c{partner, partnerPin};
        if ((item == partner && pin == partnerPin) || pin < 0 ||
            (rec != records.end() && pin < static_cast<int>(rec->second.size()) &&
             std::find(rec->second[pin].begin(), rec->second[pin].end(), c) != rec->second[pin].end()))
            return;
        if (rec == records.end()) {
            if (std::find(order.begin(), order.end(), item) == order.end())
                order.push_back(item);
            rec = records.emplace(item, std::max(item->GetPinCount(), pin + 1)).first;
        }
        if (pin >= static_cast<int>(rec->second.size()))
            rec->second.resize(static_cast<std::size_t>(pin) + 1);
        rec->second[pin].push_front(c);
    }
    void Remove(const CDravDrwgItem* item, int pin, const CDravDrwgItem* partner)
    {
        auto rec = records.find(item);
        if (rec == records.end() || pin >= static_cast<int>(rec->second.size()))
            return;
        auto& list = rec->second[pin];
        if (!partner) {
            list.clear();
            return;
        }
        auto it = std::find_if(list.begin(), list.end(), [&](const Contact& c) { return c.item == partner; });
        if (it != list.end())
            list.erase(it);
    }
    void EraseContacts(const std::function<bool(const Contact&)>& erased)
    {
        for (auto& [item, pins] : records)
            for (auto& list : pins)
                std::erase_if(list, erased);
    }
    void Drop(const std::function<bool(const CDravDrwgItem*)>& dropped)
    {
        std::erase_if(order, dropped);
        std::erase_if(records, [&](const auto& r) { return dropped(r.first); });
    }
};

TEST(ConnectionMap, ManyEditsKeepWhatAPlainListKeeps)
{
    // Contacts come and go through every edit the map offers, so that its
    // pool reuses freed contacts, records grow their pin lists, removed
    // items leave gaps that are closed again, and rebuilds start afresh:
    // after each step the map answers as the plain lists do.
    DrawingFixture f;
    std::vector<CDravDrwgItem*> parts;
    for (int i = 0; i < 160; ++i)
        parts.push_back(f.PlacePart(i * 5000, 100000));
    ConnectionMap m;
    PlainConnections plain;
    std::mt19937 random(11);
    auto any = [&] { return parts[random() % parts.size()]; };
    for (int step = 0; step < 4000; ++step) {
        CDravDrwgItem* item = any();
        const int pin = static_cast<int>(random() % 4);
        const unsigned what = random() % 100;
        if (what < 60) {
            CDravDrwgItem* partner = any();
            const int partnerPin = static_cast<int>(random() % 2);
            m.AddConnection(item, pin, partner, partnerPin);
            plain.Add(item, pin, partner, partnerPin);
        } else if (what < 75) {
            CDravDrwgItem* partner = random() % 4 ? any() : nullptr;
            m.RemoveConnection(item, pin, partner);
            plain.Remove(item, pin, partner);
        } else if (what < 90) {
            m.RemoveItem(item);
            plain.Drop([&](const CDravDrwgItem* i) { return i == item; });
            if (plain.records.empty())
                plain.order.clear();
        } else if (what < 96) {
            m.ForgetItem(item);
            plain.EraseContacts([&](const Contact& c) { return c.item == item; });
        } else if (what < 99) {
            const std::uintptr_t odd = random() % 2;
            auto kept = [&](const CDravDrwgItem* i) {
                return i && (reinterpret_cast<std::uintptr_t>(i) / 8 % 2 != odd || i == item);
            };
            m.KeepOnly(kept);
            plain.Drop([&](const CDravDrwgItem* i) { return !kept(i); });
            plain.EraseContacts([&](const Contact& c) { return !kept(c.item); });
        } else {
            m.RemoveAll();
            plain.records.clear();
        }
        std::vector<CDravDrwgItem*> withRecords;
        std::size_t contacts = 0;
        for (CDravDrwgItem* i : plain.order)
            if (auto rec = plain.records.find(i); rec != plain.records.end()) {
                withRecords.push_back(i);
                for (const auto& list : rec->second)
                    contacts += list.size();
            }
        ASSERT_EQ(m.ItemsInOrder(), withRecords) << "step " << step;
        ASSERT_EQ(m.Size(), plain.records.size()) << "step " << step;
        ASSERT_EQ(m.ContactCount(), contacts) << "step " << step;
        for (CDravDrwgItem* i : {item, any()}) {
            auto rec = plain.records.find(i);
            ASSERT_EQ(m.RecordPinCount(i), rec == plain.records.end() ? 0 : static_cast<int>(rec->second.size()));
            for (int p = 0; rec != plain.records.end() && p < static_cast<int>(rec->second.size()); ++p)
                ASSERT_EQ(m.Contacts(i, p), std::vector<Contact>(rec->second[p].begin(), rec->second[p].end()))
                    << "step " << step << " pin " << p;
        }
    }
    const ConnectionMap copy(m);
    EXPECT_EQ(copy.ItemsInOrder(), m.ItemsInOrder());
    EXPECT_EQ(copy.ContactCount(), m.ContactCount());
}

TEST(ConnectionMap, ShortWiresTakeNoContacts)
{
    DrawingFixture f;
    CDravWire* w = f.DrawWire(1000, 0, 1000, -150);
    ASSERT_NE(w, nullptr);
    CDravPart* r = f.PlacePart(0, 0);
    EXPECT_FALSE(f.drawing->CurrentConfig()->m_map.HasConnection(r, 1, w, 0));
    CDravWire* longer = f.DrawWire(1000, 0, 1000, -2000);
    ASSERT_NE(longer, nullptr);
}

TEST(ConnectionMap, BreakAndJoinMoveTheContacts)
{
    DrawingFixture f;
    CDravPart* left = f.PlacePart(-1000, 0);
    CDravPart* right = f.PlacePart(4000, 0);
    CDravWire* w = f.DrawWire(0, 0, 4000, 0);
    ConnectionMap& m = f.drawing->CurrentConfig()->m_map;
    ASSERT_TRUE(m.HasConnection(w, 1, right, 0));
    CDravWire* piece = f.Page().BreakWire(w, 2000);
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(m.HasConnection(piece, 1, right, 0)) << "far-end partners go to the new piece";
    EXPECT_TRUE(m.HasConnection(right, 0, piece, 1));
    EXPECT_TRUE(m.HasConnection(piece, 0, w, 1)) << "the pieces touch at the cut";
    EXPECT_TRUE(m.HasConnection(w, 0, left, 1));
    ASSERT_TRUE(f.Page().JoinWires(w, 1));
    EXPECT_EQ(w->End().x, 4000);
    EXPECT_TRUE(m.HasConnection(right, 0, w, 1));
}

TEST(ConnectionMap, StoredListsLoseRepeatedContacts)
{
    DrawingFixture f;
    CDravPart* a = f.PlacePart(0, 0);
    PartConnections rec(2);
    auto first = std::make_unique<ConnectNode>(a, 1);
    first->next = std::make_unique<ConnectNode>(a, 0);
    first->next->next = std::make_unique<ConnectNode>(a, 1);
    rec.heads[0] = std::move(first);
    CDravPart copy(*a);
    copy.m_layer = nullptr;
    rec.heads[0]->item = rec.heads[0]->next->item = rec.heads[0]->next->next->item = &copy;
    auto back = LoadObject<PartConnections>(*f.drawing, StoreObject(*f.drawing, &rec, 18), 18);
    ASSERT_TRUE(back);
    int n = 0;
    for (ConnectNode* c = back->heads[0].get(); c; c = c->next.get())
        ++n;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(back->heads[0]->pin, 0) << "a repeated contact stays at its last place";
}

TEST(Router, TableOfHandDrawnCases)
{
    struct Case {
        const char* name;
        Point32 from, to;       // the two parts' locations (horizontal parts)
        bool obstacle;          // a part between them
        int minWires, maxWires; // wires the route draws
        bool ok;
    } cases[] = {
        {"close pins", {0, 0}, {1050, 60}, false, 0, 0, true},
        {"one straight line", {0, 0}, {6000, 0}, false, 1, 1, true},
        {"a corner", {0, 0}, {6000, -4000}, false, 2, 2, true},
        {"around a part", {0, 0}, {9000, 0}, true, 2, 6, true},
    };
    for (const Case& c : cases) {
        DrawingFixture f;
        CDravPart* a = f.PlacePart(c.from.x, c.from.y);
        CDravPart* b = f.PlacePart(c.to.x, c.to.y);
        CDravPart* block = c.obstacle ? f.PlacePart(4000, 0) : nullptr;
        const std::size_t before = Wires(f.Page()).size();
        EXPECT_EQ(f.Page().RouteConnection(a, 1, b, 0, 0, 0), c.ok) << c.name;
        const std::vector<CDravWire*> wires = Wires(f.Page());
        const int drawn = static_cast<int>(wires.size() - before);
        EXPECT_GE(drawn, c.minWires) << c.name;
        EXPECT_LE(drawn, c.maxWires) << c.name;
        if (block) {
            const Rect32 r = NormalRect(block->CalcBoundingRect());
            for (CDravWire* w : wires) {
                const Rect32 s = NormalRect({w->m_x, w->m_y, w->End().x, w->End().y});
                const bool crosses = s.left < r.right && s.right > r.left && s.bottom < r.top && s.top > r.bottom;
                EXPECT_FALSE(crosses) << c.name << ": a wire crosses the part";
            }
        }
        if (drawn > 0) {
            EXPECT_EQ(a->GetPinNode(1, false), b->GetPinNode(0, false)) << c.name;
        }
    }
}

TEST(Router, ASegmentAlreadyDrawnIsNotDrawnTwice)
{
    DrawingFixture f;
    CDravPart* a = f.PlacePart(0, 0);
    CDravPart* b = f.PlacePart(6000, 0);
    f.DrawWire(1000, 0, 6000, 0);
    const std::size_t before = Wires(f.Page()).size();
    f.Page().RouteConnection(a, 1, b, 0, 0, 0);
    EXPECT_EQ(Wires(f.Page()).size(), before);
}

TEST(Router, ClipSegmentAgainstWires)
{
    DrawingFixture f;
    f.DrawWire(100, 0, 998, 0);
    Point32 p{100, 0}, q{1000, 0};
    EXPECT_TRUE(f.Page().ClipSegmentAgainstWires(p, q)) << "covered within 4 units";
    DrawingFixture g;
    g.DrawWire(0, 0, 500, 0);
    Point32 s{0, 0}, t{1000, 0};
    EXPECT_FALSE(g.Page().ClipSegmentAgainstWires(s, t)) << "a span that starts at 0 counts as none";
    DrawingFixture h;
    h.DrawWire(2000, 0, 3000, 0);
    Point32 u{2000, 0}, v{5000, 0};
    EXPECT_FALSE(h.Page().ClipSegmentAgainstWires(u, v));
    EXPECT_EQ(u.x, 3000) << "shortened to the uncovered part";
    EXPECT_EQ(v.x, 5000);
}

// A wire that reaches past an end of the segment covers that end: a segment
// inside a longer wire is covered as a whole, one that starts or ends inside
// a wire keeps only the part beyond it.
TEST(Router, ClipSegmentInsideALongerWire)
{
    struct Case {
        const char* what;
        Point32 wireFrom, wireTo, p, q;
        bool covered;
        Point32 clippedP, clippedQ;
    };
    const Case cases[] = {
        {"inside, reaching the wire's end", {1000, 0}, {6000, 0}, {6000, 0}, {5000, 0}, true, {}, {}},
        {"inside, clear of both ends", {1000, 0}, {6000, 0}, {2000, 0}, {3000, 0}, true, {}, {}},
        {"inside a vertical wire", {0, -1000}, {0, -6000}, {0, -2000}, {0, -6000}, true, {}, {}},
        {"starting inside", {1000, 0}, {6000, 0}, {5000, 0}, {8000, 0}, false, {6000, 0}, {8000, 0}},
        {"ending inside", {3000, 0}, {6000, 0}, {1000, 0}, {4000, 0}, false, {1000, 0}, {3000, 0}},
        {"on another line", {1000, 100}, {6000, 100}, {2000, 0}, {3000, 0}, false, {2000, 0}, {3000, 0}},
    };
    for (const Case& c : cases) {
        DrawingFixture f;
        f.DrawWire(c.wireFrom.x, c.wireFrom.y, c.wireTo.x, c.wireTo.y);
        Point32 p = c.p, q = c.q;
        EXPECT_EQ(f.Page().ClipSegmentAgainstWires(p, q), c.covered) << c.what;
        if (!c.covered) {
            EXPECT_EQ(p, c.clippedP) << c.what;
            EXPECT_EQ(q, c.clippedQ) << c.what;
        }
    }
}

// The supply rail of a drawing, named and labelled, dragged so that the
// route back to the pins at its old far end runs along the rail itself:
// no wire is laid over the rail (which would swallow it and its label), so
// the rail keeps its node's name and shows it.
TEST(Rubberband, ADraggedNamedWireKeepsItsNameAndLabel)
{
    DrawingFixture f;
    f.app.Preferences().rubberbanding = 1;
    f.PlacePart(-1000, -2540);
    f.DrawWire(0, -2540, 0, 0);
    CDravWire* rail = f.DrawWire(0, 0, 5080, 0);
    f.DrawWire(5080, 0, 5080, -508);
    f.PlacePart(5080, -508);
    f.DrawWire(5080, 0, 6604, 0);
    f.DrawWire(6604, 0, 6604, -1524);
    f.PlacePart(6604, -1524);
    ASSERT_NE(rail, nullptr);
    const std::int32_t node = rail->GetPinNode(0, false);
    ASSERT_GT(node, 0);
    f.drawing->RenameNode(node, "vcc");
    rail->m_labelHidden = 0;
    rail->UpdateNodeLabels();
    ASSERT_NE(rail->m_nodeLabel, nullptr);

    f.Select({rail});
    f.Move(1016, 1016);
    ASSERT_TRUE(f.Page().ContainsItem(rail)) << "the dragged rail is still there";
    EXPECT_EQ(rail->m_x, 1016);
    EXPECT_EQ(rail->m_y, 1016);
    EXPECT_EQ(f.drawing->GetNodeName(rail->GetPinNode(0, false)), "vcc");
    ASSERT_NE(rail->m_nodeLabel, nullptr);
    EXPECT_TRUE(f.Page().ContainsItem(rail->m_nodeLabel));
    EXPECT_EQ(rail->m_nodeLabel->GetShownText(), "vcc");
    // The rail's line holds the rail once (cut where a route meets it), no
    // wire over another.
    std::int32_t along = 0;
    for (CDravWire* w : Wires(f.Page()))
        if (w->m_y == 1016 && w->End().y == 1016)
            along += std::abs(w->m_dx);
    EXPECT_EQ(along, 5080);
}

// A wire drawn on from the end of a named, labelled wire swallows it (the
// two become one): the wire that stays shows the node's name in its place,
// and undo brings back the wire, its label and the hidden name of the other.
TEST(Joining, TheWireThatStaysShowsTheSwallowedWiresName)
{
    DrawingFixture f;
    f.PlacePart(-1000, 0);
    CDravWire* named = f.DrawWire(0, 0, 5080, 0);
    f.PlacePart(8000, 0);
    ASSERT_NE(named, nullptr);
    f.drawing->RenameNode(named->GetPinNode(0, false), "vcc");
    named->m_labelHidden = 0;
    named->UpdateNodeLabels();
    ASSERT_NE(named->m_nodeLabel, nullptr);
    const auto before = f.PageBytes();

    f.Page().StartGroup();
    CDravWire* drawn = f.DrawWire(5080, 0, 8000, 0);
    ASSERT_NE(drawn, nullptr);
    // The name shows as soon as the wire is finished, also where no
    // recalculation follows (a drawing built and saved by a program).
    ASSERT_NE(drawn->m_nodeLabel, nullptr);
    EXPECT_EQ(drawn->m_nodeLabel->GetShownText(), "vcc");
    f.Page().RecalcAllItems(1); // as the wire tool does after a wire
    ASSERT_EQ(Wires(f.Page()).size(), 1u) << "the two wires became one";
    EXPECT_FALSE(f.Page().ContainsItem(named));
    EXPECT_EQ(drawn->m_labelHidden, 0);
    ASSERT_NE(drawn->m_nodeLabel, nullptr);
    EXPECT_TRUE(f.Page().ContainsItem(drawn->m_nodeLabel));
    EXPECT_EQ(drawn->m_nodeLabel->GetShownText(), "vcc");

    ASSERT_TRUE(f.Page().Undo(nullptr));
    EXPECT_EQ(Hex(f.PageBytes()), Hex(before));
}

TEST(Router, BothAttemptsBlockedFallBackToContinuations)
{
    DrawingFixture f;
    const std::string root = platform::installRootStored();
    ASSERT_FALSE(root.empty()) << "no install root: set Marriksdir, as ctest does, or stage build/root";
    CDravPart* a = f.PlacePart(0, 0);
    CDravPart* b = f.PlacePart(20000, 0);
    // A wall of parts of another node on every side of the target.
    for (int y = -6000; y <= 6000; y += 1000) {
        f.PlacePart(18000, y, 1);
        f.PlacePart(21500, y, 1);
    }
    for (int x = 18000; x <= 22000; x += 1000) {
        f.PlacePart(x, 6500);
        f.PlacePart(x, -6500);
    }
    f.messages.clear();
    EXPECT_FALSE(f.Page().RouteConnection(a, 1, b, 0, 0, 0)) << "the wall leaves the router no way through";
    ASSERT_FALSE(f.messages.shown.empty());
    EXPECT_EQ(f.messages.shown.back().caption, "Warning");
    EXPECT_NE(f.messages.shown.back().text.find("Using continuation symbols to relink\r\n"), std::string::npos);
    EXPECT_NE(f.messages.shown.back().text.find(", Pin No: 2"), std::string::npos);
    // The continuations take the built-in library's one-pin continuation
    // symbol (not a three-pin element symbol whose name differs in case).
    const auto continuations = f.Page().AllItems(&CDravContinue::kClass);
    ASSERT_EQ(continuations.size(), 2u);
    for (const CDravDrwgItem* c : continuations) {
        ASSERT_NE(c->m_symbol, nullptr);
        EXPECT_EQ(c->m_symbol->m_pins.size(), 1u);
    }
}

TEST(Rubberband, DraggingAPartRoutesAWireToItsOldPartner)
{
    DrawingFixture f;
    f.app.Preferences().rubberbanding = 1;
    CDravPart* a = f.PlacePart(0, 0);
    CDravPart* b = f.PlacePart(4000, 0);
    f.DrawWire(1000, 0, 4000, 0);
    ASSERT_EQ(a->GetPinNode(1, false), b->GetPinNode(0, false));
    f.Select({b});
    f.Move(0, -3000);
    EXPECT_EQ(a->GetPinNode(1, false), b->GetPinNode(0, false)) << "the route joins the pins again";
    EXPECT_GE(a->GetPinNode(1, false), 0);
    bool reaches = false;
    for (CDravWire* w : Wires(f.Page()))
        if (w->End() == Point32{4000, -3000} || (w->m_x == 4000 && w->m_y == -3000))
            reaches = true;
    EXPECT_TRUE(reaches) << "a wire ends at the moved pin";
}

TEST(Rubberband, AltInvertsThePreference)
{
    DrawingFixture f;
    f.app.Preferences().rubberbanding = 1;
    f.app.Keys().alt = true;
    CDravPart* a = f.PlacePart(0, 0);
    CDravPart* b = f.PlacePart(4000, 0);
    f.DrawWire(1000, 0, 4000, 0);
    const std::size_t wires = Wires(f.Page()).size();
    f.Select({b});
    f.Move(0, -3000);
    f.app.Keys().alt = false;
    EXPECT_EQ(Wires(f.Page()).size(), wires) << "no wire removed or drawn";
    EXPECT_EQ(b->GetPinNode(0, false), -1) << "node numbers follow the geometry";
    (void)a;
}

TEST(Rubberband, TouchingPinsOfAnotherNodeAsk)
{
    DrawingFixture f;
    f.app.Preferences().rubberbanding = 1;
    CDravPart* a = f.PlacePart(0, 0);
    f.DrawWire(1000, 0, 1000, -2000);
    f.PlaceGround(1000, -2000);
    CDravPart* b = f.PlacePart(5000, 0);
    f.DrawWire(6000, 0, 7000, 0);
    CDravPart* c = f.PlacePart(7000, 0);
    ASSERT_NE(b->GetPinNode(1, false), a->GetPinNode(1, false));
    const auto before = f.PageBytes();
    f.messages.answer(platform::id::Cancel);
    f.Select({c});
    f.Move(-6000, 0);
    bool asked = false;
    for (const auto& m : f.messages.shown)
        if (m.caption == "Conflict" && m.text.rfind("Drag would connect ", 0) == 0)
            asked = true;
    EXPECT_TRUE(asked);
    EXPECT_EQ(Hex(f.PageBytes()), Hex(before)) << "Cancel undoes the drag";
}

TEST(Relink, SwitchingConfigurationsDrawsOneWirePerPair)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    f.app.Preferences().rubberbanding = 1;
    CDravPart* a = f.PlacePart(0, 0);
    CDravPart* b = f.PlacePart(1000, 0);
    ASSERT_EQ(a->GetPinNode(1, false), b->GetPinNode(0, false));
    // Another configuration keeps the contact while the part has moved away.
    auto second = std::make_unique<CDravConfig>(*d.CurrentConfig());
    second->m_number = 99;
    second->m_name = "Second";
    CDravConfig* other = d.AddConfig(std::move(second));
    b->m_x = 5000;
    b->m_rect = b->CalcBoundingRect();
    d.SetCurrentConfig(other);
    int wires = 0;
    for (CDravWire* w : Wires(f.Page()))
        if (w->m_y == 0 || w->End().y == 0)
            ++wires;
    EXPECT_EQ(wires, 1);
}

} // namespace
} // namespace schematic::test
