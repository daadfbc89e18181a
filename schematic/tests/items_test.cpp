// The drawing items one by one: geometry, selection rules, buses and
// breakouts, labels, art shapes, test points, and the page's undo groups,
// layer queries and clipboard.
#include "test_support.h"

#include "schematic/model/art.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/op_labels.h"
#include "schematic/model/pin_index.h"
#include "symbols/shape_vertices.h"

#include <gtest/gtest.h>

#include <random>
#include <ranges>
#include <sstream>

namespace schematic::test {
namespace {

TEST(Items, OrientationStepsAndGridSnapping)
{
    CDravDrwgItem item;
    // Four turns, and likewise two mirrorings, must lead back to the start, tried from an
    // orientation below 4 and from one above.
    for (int start : {0, 5}) {
        item.m_orientation = start;
        for (int i = 0; i < 4; ++i)
            item.Rotate();
        EXPECT_EQ(item.m_orientation, start);
        item.Mirror();
        item.Mirror();
        EXPECT_EQ(item.m_orientation, start);
    }
    item.m_orientation = 0;
    item.Mirror();
    item.Rotate();
    EXPECT_EQ(item.m_orientation, 6);
    EditorPreferences prefs;
    // A division of 1.0 makes a grid step of 1000 units. A point exactly halfway goes towards zero
    // on both sides, so 1500 gives 1000 and -1500 gives -1000, while 1501 already gives 2000.
    prefs.gridDivSize = 1.0;
    struct Snap {
        std::int32_t x, y, ex, ey;
    } snaps[] = {{1500, -1500, 1000, -1000}, {1501, -1501, 2000, -2000}, {400, -600, 0, -1000}};
    for (const Snap& s : snaps) {
        const Point32 p = prefs.SnapPointToGrid({s.x, s.y});
        EXPECT_EQ(p.x, s.ex) << s.x;
        EXPECT_EQ(p.y, s.ey) << s.y;
    }
}

TEST(Items, HitTestsAndCharacteristicsInheritance)
{
    DrawingFixture f;
    CDravDrwgItem item;
    // The y axis points up, so the top, 1000, is greater than the bottom, 0.
    item.m_rect = {0, 1000, 1000, 0};
    EXPECT_TRUE(item.HitTest(1100, 500)) << "100 outside counts";
    EXPECT_FALSE(item.HitTest(1101, 500));
    CDravPart* part = f.PlacePart(0, 0);
    // The characteristics are looked up from the inside out: the part's own set, then the page's,
    // then the drawing's. With neither of the first two set, the part answers with the drawing's
    // object itself.
    EXPECT_EQ(part->GetCharacteristics(), &f.drawing->Characteristics());
    ItemChars page;
    page[ItemChars::wireColor] = 7;
    f.Page().SetCharacteristics(&page);
    EXPECT_EQ((*part->GetCharacteristics())[ItemChars::wireColor], 7u);
    ItemChars own;
    part->SetCharacteristics(&own);
    EXPECT_EQ(part->GetCharacteristics(), part->OwnCharacteristics());
    // Null takes the part's own set away, and the page's wire color 7 shows through again.
    part->SetCharacteristics(nullptr);
    EXPECT_EQ((*part->GetCharacteristics())[ItemChars::wireColor], 7u);
}

TEST(Items, CircuitPathGeometry)
{
    // The constructor takes a start point and an extent, not two end points as the fixture's
    // `DrawWire` does. The hit zone reaches 200 to each side of the line, with y = 200 in and y =
    // -200 out.
    CDravWire h(nullptr, 0, 0, 1000, 0);
    EXPECT_TRUE(h.HitTest(500, 200)) << "the top edge is in";
    EXPECT_FALSE(h.HitTest(500, -200)) << "the bottom edge is out";
    CDravWire r(nullptr, 0, 0, 100, 0);
    // A turn maps the extent (100, 0) to (0, -100) and counts the orientation up.
    r.Rotate();
    EXPECT_EQ(r.m_dx, 0);
    EXPECT_EQ(r.m_dy, -100);
    EXPECT_EQ(r.m_orientation, 1);
    CDravWire d(nullptr, 0, 0, 100, 50);
    // Mirroring a wire negates its dx and leaves the orientation at 0, since the extent itself
    // carries the direction.
    d.Mirror();
    EXPECT_EQ(d.m_dx, -100);
    EXPECT_EQ(d.m_orientation, 0);
    // A diagonal wire is a special case: its rectangle is empty when asked for with true, and no
    // pin is found even at its exact middle.
    CDravWire diag(nullptr, 0, 0, 1000, 1000);
    EXPECT_TRUE(IsEmptyRect(diag.GetRect(true)));
    EXPECT_FALSE(IsEmptyRect(diag.GetRect(false)));
    EXPECT_EQ(diag.PinAtPoint(500, 500), -1);
    // A point on a wire's middle answers its distance along the wire; one on
    // the zone's closed edge, 200 off the line, lies beside it.
    CDravWire w(nullptr, 0, 0, 5000, 0);
    // This wire runs downwards, so its distances grow as y falls: the point (-199, -1000) lies
    // 1000 along it.
    CDravWire v(nullptr, 0, 0, 0, -5000);
    // `pin` is 0 near the start, 1 near the end, -1 for a miss, and otherwise the distance along
    // the wire. Points close to an end are taken as that end first, so 150 from the start answers
    // 0 and not 150.
    struct Pin {
        const CDravWire& wire;
        std::int32_t x, y;
        int pin;
    } pins[] = {{w, 150, 0, 0},        {w, 5000, 10, 1},   {w, 1000, 199, 1000},   {w, 2500, -150, 2500},
                {w, 2500, 300, -1},    {w, 2500, 200, -1}, {v, -199, -1000, 1000}, {v, -200, -1000, -1},
                {v, 150, -2500, 2500}, {v, 0, -5000, 1}};
    for (const Pin& p : pins)
        EXPECT_EQ(p.wire.PinAtPoint(p.x, p.y), p.pin) << (&p.wire == &w ? "across " : "upright ") << p.x << "," << p.y;
}

TEST(Items, WireBreakAndJoin)
{
    DrawingFixture f;
    CDravWire* w = f.DrawWire(0, 0, 1000, 0);
    // The second argument is the distance from the wire's start, so 998 would leave a piece of 2.
    EXPECT_EQ(f.Page().BreakWire(w, 998), nullptr) << "within 4 of the far end";
    // The old wire keeps the first half and the returned piece is the second half. The two ends
    // that now meet at 500, end 1 of the old wire and end 0 of the piece, are both marked
    // connected.
    CDravWire* piece = f.Page().BreakWire(w, 500);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(w->End().x, 500);
    EXPECT_EQ(piece->m_x, 500);
    EXPECT_EQ(piece->End().x, 1000);
    EXPECT_EQ(piece->m_endConnected[0], 1);
    EXPECT_EQ(w->m_endConnected[1], 1);
    // A wire drawn back onto itself shrinks to nothing and is removed.
    DrawingFixture g;
    CDravWire* a = g.DrawWire(0, 0, 2000, 0);
    ASSERT_NE(a, nullptr);
    // `DrawWire` gives null when no wire is left of what was drawn, so callers must check the
    // result before they use it.
    EXPECT_EQ(g.DrawWire(0, 0, 2000, 0), nullptr);
    // Horizontal meets vertical: no join.
    DrawingFixture k;
    k.DrawWire(0, 0, 1000, 0);
    k.DrawWire(1000, 0, 1000, 1000);
    EXPECT_EQ(k.Page().AllItems(&CDravWire::kClass).size(), 2u);
}

TEST(Items, RoutingObstacleOfAWire)
{
    // The wire covers x from 1000 to 1500 and lies across the route from 0 to 2000.
    CDravWire w(nullptr, 1000, 0, 500, 0);
    w.m_node = 3;
    Rect32 block{};
    // For a route of another node the wire is an obstacle, and the route stops the clearance short
    // of it: 1000 - 254 = 746. A route of the wire's own node 3 may run through to its target.
    EXPECT_EQ(w.RouteWireEnd({0, 0}, {2000, 0}, {0, 0}, 4, 254, &block), (Point32{746, 0}));
    EXPECT_EQ(w.RouteWireEnd({0, 0}, {2000, 0}, {0, 0}, 3, 254, &block), (Point32{2000, 0}));
}

TEST(Items, GroundsAndTestPoints)
{
    DrawingFixture f;
    CDravGround* g = f.PlaceGround(0, 0);
    // A ground takes no node but 0, so node 5 is refused and the pin stays unconnected.
    EXPECT_FALSE(g->SetPinNode(&f.Page(), 0, 5, true));
    // With true the pin's node counts only while it is connected, hence -1. With false the ground
    // names its node 0 regardless.
    EXPECT_EQ(g->GetPinNode(0, true), -1) << "unconnected";
    EXPECT_EQ(g->GetPinNode(0, false), 0);
    g->SetPinNode(&f.Page(), 0, 0, true);
    EXPECT_EQ(g->GetPinNode(0, true), 0);
    // Releasing the pin clears the connected mark, the opposite of setting node 0 above.
    g->SetPinNodeWithUndo(f.Page(), 0, kReleasedNode);
    EXPECT_EQ(g->m_connected, 0);
    CDravTestPoint tp;
    tp.ConstructOnLayer(&f.Layer(), f.cont, 5);
    // Cleared so that the counts below cover nothing but the renaming.
    f.messages.clear();
    tp.m_node = 0;
    CDravView view;
    tp.RenameNode(view);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "It is not possible to rename the ground node.");
    EXPECT_EQ(f.messages.shown[0].caption, "Dravmont Error");
    // A test point without a node is passed over silently, so the message count stays at 1.
    tp.m_node = -1;
    tp.RenameNode(view);
    EXPECT_EQ(f.messages.shown.size(), 1u);
}

TEST(Items, PinTestPointAttachmentRules)
{
    DrawingFixture f;
    CDravPart* part = f.PlacePart(0, 0);
    // The requested number is mapped to the kind that is stored: 3 becomes 2, 4 becomes 1 and 6
    // becomes 3. The cases build on each other, as each one meets the test points that the earlier
    // ones left on the same part. The second request for 3 finds its place taken. Kind 3 is
    // counted per pin, so pin 0 is refused the second time while pin 1 is still free.
    struct Case {
        int requested, kind, pin;
        bool attached;
    } cases[] = {{3, 2, -1, true}, {4, 1, -1, true}, {3, 2, -1, false},
                 {6, 3, 0, true},  {6, 3, 0, false}, {6, 3, 1, true}};
    // Keeps the test points alive while the part refers to them, including those that were
    // refused.
    std::vector<std::unique_ptr<CDravCPTestPt>> made;
    for (const Case& c : cases) {
        auto tp = std::make_unique<CDravCPTestPt>();
        tp->ConstructOnLayer(&f.Layer(), f.cont, 50, c.requested, part, c.pin);
        EXPECT_EQ(tp->m_kind, c.kind);
        EXPECT_EQ(tp->m_part != nullptr, c.attached) << "kind " << c.kind << " pin " << c.pin;
        made.push_back(std::move(tp));
    }
    // Four of the six cases attach: the first, second, fourth and sixth.
    EXPECT_EQ(part->TestPoints().size(), 4u);
    for (auto& tp : made)
        part->DetachTestPoint(tp.get());
}

TEST(Items, ProbeLabelsFromWhatTheyMeasure)
{
    DrawingFixture f;
    CDravPart* meter = f.PlacePart(0, 0, 0, 20);
    CDravPart* r5 = f.PlacePart(5000, 0, 0, 21);
    // These two parts touch the meter's pins at x = 0 and x = 1000, which gives both pins a node
    // to be named after.
    f.PlacePart(-1000, 0);
    f.PlacePart(1000, 0);
    ASSERT_GE(meter->GetPinNode(1, false), 0);
    f.drawing->AssignNodeName(meter->GetPinNode(1, false), "OUT");
    // The part number 21 given to `PlacePart` is the key under which its name is set.
    f.drawing->SetPartString(21, "R5");
    f.Page().UpdateProbeLabel(meter, "Y1");
    ASSERT_TRUE(f.browser->Last(51));
    // A part that measures a voltage is labelled with the node names of both its pins, here the
    // first pin's node and then OUT.
    EXPECT_EQ(f.browser->Last(51)->text[1], "V" + f.drawing->GetNodeName(meter->GetPinNode(0, false)) + "_VOUT");
    CDravCPTestPt tp;
    tp.ConstructOnLayer(&f.Layer(), f.cont, 22, 3, r5, -1);
    f.Page().UpdateProbeLabel(&tp, "Y2");
    // The current test point is named after the part it sits on: I, then the part's name R5.
    EXPECT_EQ(f.browser->Last(51)->text[1], "IR5");
    // Taken before the call, so that the comparison shows that the Q label sent nothing to the
    // browser.
    const int calls = f.browser->Count(51);
    f.Page().UpdateProbeLabel(&tp, "Q2");
    EXPECT_EQ(f.browser->Count(51), calls) << "other letters stay";
    // `tp` goes out of scope before the fixture does, so the part must not keep it.
    r5->DetachTestPoint(&tp);
    // A test point on no part has nothing to measure. The user is told which label is skipped.
    CDravCPTestPt loose;
    loose.ConstructOnLayer(&f.Layer(), f.cont, 23, 3, nullptr, -1);
    f.Page().UpdateProbeLabel(&loose, "I7");
    EXPECT_EQ(f.messages.shown.back().caption, "Unconnected Test Point");
    EXPECT_EQ(f.messages.shown.back().text, "Test Point I7 is not connected.\r\nIt will be skipped.");
}

TEST(Items, BusDefinitionsAndBreakouts)
{
    DrawingFixture f;
    auto root = std::make_unique<CBusData>();
    root->m_name = "DATA";
    CBusData* tail = nullptr;
    // Builds a bus of four unbound members by hand. The root owns the first member through
    // `m_child` and each member owns the following one through `m_next`. `m_back` is a plain
    // pointer the other way, to the member before or, for the first, to the root.
    for (int id = 0; id < 4; ++id) {
        auto m = std::make_unique<CBusData>();
        m->m_memberId = id;
        m->m_node = -1;
        // Kept because `m` is empty once it has been moved into the tree.
        CBusData* raw = m.get();
        if (!tail) {
            m->m_back = root.get();
            root->m_child = std::move(m);
        } else {
            m->m_back = tail;
            tail->m_next = std::move(m);
        }
        tail = raw;
    }
    // The drawing takes the tree over, and `data` stays a plain pointer into it.
    CBusData* data = f.drawing->TakeBusData(std::move(root));
    // A name that is just a number is shown behind the bus name, giving DATA.12. With true as the
    // last argument the text stands as given, like X.Y. Node 0 is an exception and stays "0"
    // without the bus name.
    EXPECT_TRUE(data->SetMember(3, 12, "12", false));
    EXPECT_EQ(data->GetMemberName(3), "DATA.12");
    data->SetMember(2, 9, "X.Y", true);
    EXPECT_EQ(data->GetMemberName(2), "X.Y");
    data->SetMember(1, 0, "0", false);
    EXPECT_EQ(data->GetMemberName(1), "0");
    // No member has the id 77: setting it reports false and asking for its node gives -1.
    EXPECT_FALSE(data->SetMember(77, 1, "a", false));
    EXPECT_EQ(data->GetMemberNode(77), -1);
    // Binds the last free member. Member 1 on node 0 counts as bound too, since unbound is -1 and
    // not 0, so the count is 4.
    data->SetMember(0, 5, "5", false);
    EXPECT_EQ(data->CountBound(), 4);
    CDravBus bus(&f.Layer(), 0, 0, 1000, 0);
    bus.m_data = data;
    // 65535 entries at the end of the member list are cut off, which leaves two pins. Member 5 is
    // not in the bus but keeps its pin.
    CDravBreakout two(&f.Layer(), 0, 0, &bus, {-1, -1, -1, -1}, {3, 5, 65535, 65535});
    EXPECT_EQ(two.GetPinCount(), 2);
    EXPECT_EQ(two.m_length, 254);
    // A 65535 in front of a real member is kept, because removing it would shift the pins after
    // it. It still cannot be looked up as a member.
    CDravBreakout kept(&f.Layer(), 0, 0, &bus, {-1, -1}, {65535, 4});
    EXPECT_EQ(kept.GetPinCount(), 2);
    EXPECT_EQ(kept.IndexOfMember(65535), -1);
    // Pins stand 254 apart, so four of them span 3 * 254 = 762. Starting at 900 they would run
    // past the bus end at 1000, so the offset becomes 1000 - 762 = 238.
    CDravBreakout four(&f.Layer(), 900, 0, &bus, {-1, -1, -1, -1}, {0, 1, 2, 3});
    EXPECT_EQ(four.m_offset, 238) << "pulled back to end on the bus";
    CDravBreakout flat(&f.Layer(), 0, 0, &bus, {-1}, {0});
    flat.m_orientation = 4;
    EXPECT_EQ(flat.GetPinPoint(0, false), (Point32{0, 0})) << "no lead";
    CDravBreakout firstAndThird(&f.Layer(), 0, 0, &bus, {-1, -1}, {0, 2});
    // The key holds the bus's member count and one digit for each member, 1 where the breakout
    // takes it. Members 0 and 2 of four give 1010, so breakouts with the same choice share a key.
    EXPECT_EQ(firstAndThird.GetEdifCellKey(), "4 1010 A");
    std::ostringstream edif;
    firstAndThird.WriteEdifSymbol(1, edif);
    // Pins and members are numbered from 0 here: the second pin, N1, is joined to the third
    // member, 2.
    EXPECT_NE(edif.str().find("  (joined (portRef (member BUS 2)) (portRef N1))\n"), std::string::npos);
    // The clone keeps the tree's shape and the member's number 12 in its name, but gets nodes of
    // its own. That is why the shapes agree while the trees are not equal.
    auto clone = CBusData::CloneRenamed(*data, "Bus7", *f.drawing);
    EXPECT_EQ(clone->GetMemberName(3), "Bus7.12");
    EXPECT_TRUE(CBusData::SameShape(clone.get(), data));
    EXPECT_FALSE(CBusData::TreesEqual(clone.get(), data));
    EXPECT_NE(clone->GetMemberNode(3), 12) << "a fresh node for every bound member";
}

TEST(Items, NotEquivalentBussesAreRefused)
{
    DrawingFixture f;
    auto one = std::make_unique<CBusData>();
    one->m_name = "A";
    auto two = std::make_unique<CBusData>();
    two->m_name = "B";
    // One definition has a member and the other has none, which is what makes them not equivalent.
    two->m_child = std::make_unique<CBusData>();
    // Plain pointers are kept because the layer takes ownership below. The first bus ends at x =
    // 1000, where the second begins.
    auto* a = new CDravBus(&f.Layer(), 0, 0, 1000, 0);
    auto* b = new CDravBus(&f.Layer(), 1000, 0, 1000, 0);
    a->m_data = f.drawing->TakeBusData(std::move(one));
    b->m_data = f.drawing->TakeBusData(std::move(two));
    f.Layer().AddItem(std::unique_ptr<CDravDrwgItem>(a));
    f.Layer().AddItem(std::unique_ptr<CDravDrwgItem>(b));
    f.messages.clear();
    EXPECT_FALSE(f.Page().ConnectBus(a, false, nullptr));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "These are not equivalent busses.\nThey cannot be connected.");
    EXPECT_EQ(f.messages.shown[0].caption, "Error");
    // After a refusal each bus must still have its own definition; sharing one would join them in
    // spite of the message.
    EXPECT_NE(a->m_data, b->m_data);
}

TEST(Items, LabelsOfAWireFollowItsNodeName)
{
    DrawingFixture f;
    CDravPart* r = f.PlacePart(0, 0);
    CDravWire* w = f.DrawWire(1000, 0, 3000, 0);
    // Lifts the wire's own hiding of its label, so that the node name alone decides whether one
    // appears.
    w->m_labelHidden = 0;
    f.drawing->AssignNodeName(w->m_node, "CLOCK");
    // Naming a node does not itself build the label in this test; the label is looked at after the
    // recalculation, which creates, updates or removes it.
    f.Page().RecalcAllItems(0);
    ASSERT_NE(w->m_nodeLabel, nullptr);
    EXPECT_EQ(w->m_nodeLabel->GetShownText(), "CLOCK");
    EXPECT_EQ(w->m_nodeLabel->m_kind, kLabelPathNode);
    // After this recalculation the label object is gone, so a pointer to it taken earlier must not
    // be used again.
    f.drawing->AssignNodeName(w->m_node, "12");
    f.Page().RecalcAllItems(0);
    EXPECT_EQ(w->m_nodeLabel, nullptr) << "a plain number shows no label";
    (void)r;
}

TEST(Items, LabelsSelectOnlyWhileShown)
{
    DrawingFixture f;
    auto* part = f.PlacePart(0, 0);
    auto label = std::make_unique<CDravRelativeLabel>(&f.Layer(), kLabelComment, part);
    // The layer owns the label after the move; this pointer stays for the checks.
    CDravRelativeLabel* l = label.get();
    f.Layer().AddItem(std::move(label));
    EXPECT_TRUE(l->SetSelect(true));
    f.drawing->Characteristics()[ItemChars::showPartLabels] = 0;
    // A refused selection also clears the one made before, so a hidden label cannot stay selected.
    EXPECT_FALSE(l->SetSelect(true));
    EXPECT_EQ(l->m_selected, 0);
    EXPECT_EQ(f.Layer().HitTestItem(l->CalcBoundingRect().left + 1, l->CalcBoundingRect().bottom + 1), part)
        << "a part label hit gives its part";
    f.drawing->Characteristics()[ItemChars::showArt] = 0;
    // The shape was never added to the layer but is still bound to it, and so sees the drawing's
    // setting.
    CDravRect rect(&f.Layer(), 0, 0, 1000, -1000);
    EXPECT_FALSE(rect.SetSelect(true));
}

TEST(Items, ArtShapeHitsAndTurns)
{
    // The extent is (1000, -1000), so the rectangle lies below its start point and (500, -500) is
    // its middle.
    CDravRect r(nullptr, 0, 0, 1000, -1000);
    EXPECT_TRUE(r.HitTest(500, -500)) << "a filled rectangle is hit inside";
    // Without a fill the inside no longer counts, but a point 50 beyond the right edge is still
    // near enough to the border.
    r.m_shape->m_fill = symbols::kFillHollow;
    EXPECT_FALSE(r.HitTest(500, -500));
    EXPECT_TRUE(r.HitTest(1050, -500)) << "near the border";
    CDravPolyLn p(nullptr, 0, 0, 1000, 500);
    auto* shape = dynamic_cast<symbols::CVertexShape*>(p.m_shape.get());
    ASSERT_TRUE(shape);
    // A copy, not a reference, since the turns change the shape's own vertices. They must come
    // back exactly, without any drift from rounding.
    const auto before = shape->m_vertices;
    for (int i = 0; i < 4; ++i)
        p.Rotate();
    EXPECT_EQ(shape->m_vertices, before);
    p.Mirror();
    p.Mirror();
    EXPECT_EQ(shape->m_vertices, before);
    // The same limit at version 14 decides which items a layer writes in the item list tests.
    EXPECT_FALSE(CDravLine().StorableInVersion(13));
    EXPECT_TRUE(CDravLine().StorableInVersion(14));
}

TEST(Items, EmbeddedObjectResizing)
{
    CDravOLEItem o;
    auto c = std::make_unique<CDravCntrItem>();
    // The object reaches from y = 1000 down to y = 0 and is twice as wide as it is high.
    c->m_position = {0, 1000};
    c->m_contentExtent = {2000, -1000};
    c->m_contentServerExtent = {2000, -1000};
    o.AttachClientItem(std::move(c));
    Rect32 r{};
    o.m_objectKind = CDravOLEItem::kViewerPlot;
    ASSERT_TRUE(o.ReshapedRect(1, 100, 0, r));
    // The proportion is -1000 / 2000 = -0.5, so dragging 100 sideways raises the top by 50, to
    // 1050, although the drag has no vertical part.
    EXPECT_EQ(r.top, 1000 - static_cast<std::int32_t>(100 * -0.5)) << "a viewer plot keeps its proportions";
    // Any proportions are allowed for this kind, so the vertical drag of 30 is taken as it is:
    // 1000 + 30.
    o.m_objectKind = -1;
    ASSERT_TRUE(o.ReshapedRect(1, 100, 30, r));
    EXPECT_EQ(r.top, 1030);
    // Moving the top by -1500 would put it at -500, below the bottom at 0.
    EXPECT_FALSE(o.ReshapedRect(5, 0, -1500, r)) << "the top edge cannot pass the bottom";
}

TEST(Items, DspReadoutCells)
{
    // `dot` is the index of the cell that the decimal point follows, or -1 for none. 12.34 fills
    // four cells with the point after cell 1, and 0.05 is padded to 0.050. A minus sign takes a
    // cell of its own, so -1.5 shows as -1.50. 99999 needs five digits and turns into dashes
    // rather than a cut-off number.
    struct Case {
        double v;
        const char* cells;
        int dot;
    } cases[] = {{12.34, "1234", 1}, {1234, "1234", -1}, {0.05, "0050", 0}, {-1.5, "-150", 1}, {99999, "----", -1}};
    for (const Case& c : cases) {
        const auto [cells, dot] = CDravDspPointerLabel::Readout(c.v, 4);
        EXPECT_EQ(cells, c.cells) << c.v;
        EXPECT_EQ(dot, c.dot) << c.v;
    }
}

TEST(Pages, UndoGroupsAndRedo)
{
    DrawingFixture f;
    CDravPage& page = f.Page();
    EXPECT_FALSE(page.Undo(nullptr));
    // Opens the group that the five additions below join, each with 1 as its last argument.
    page.StartGroup();
    for (int i = 0; i < 5; ++i)
        page.AddItemWithUndo(std::make_unique<CDravWire>(&f.Layer(), 0, -1000 * i, 500, 0), 1);
    EXPECT_EQ(f.Layer().Count(), 5u);
    EXPECT_TRUE(page.Undo(nullptr));
    EXPECT_EQ(f.Layer().Count(), 0u) << "one group, one undo";
    EXPECT_TRUE(page.Redo(nullptr));
    EXPECT_EQ(f.Layer().Count(), 5u);
    EXPECT_FALSE(page.Redo(nullptr));
    // Puts the group back among the steps that can be redone, so that the next edit has something
    // to discard.
    page.Undo(nullptr);
    page.AddItemWithUndo(std::make_unique<CDravWire>(&f.Layer(), 0, 0, 500, 0), 0);
    EXPECT_FALSE(page.HasRedo()) << "a new edit ends redo";
    EXPECT_FALSE(page.RenameNodeWithUndo(0, "0", 0, false)) << "renaming to the same name records nothing";
    // The undo command is run through the drawing with a registered view. The view is destroyed
    // before the fixture, so it is taken off the drawing's list again first.
    CDravView view;
    f.drawing->AddView(&view);
    f.drawing->OnEditUndo(view);
    f.drawing->RemoveView(&view);
}

TEST(Pages, SelectionJustificationAndFontChangeAsOneUndo)
{
    DrawingFixture f;
    CDravPage& page = f.Page();
    CDravLabel* labels[3];
    // The labels are added straight to the layer, which records no undo step. The two changes made
    // below are then the whole undo history.
    for (int i = 0; i < 3; ++i) {
        auto label = std::make_unique<CDravLabel>(&f.Layer(), 0, 1000 * i, kLabelFree);
        label->SetText("note", 0);
        labels[i] = label.get();
        f.Layer().AddItem(std::move(label));
    }
    labels[0]->SetSelect(true);
    labels[2]->SetSelect(true);
    const int before = labels[1]->GetJustifyId();
    // Picks a value that differs from the current one, whatever the default is, so that the change
    // can be seen.
    const int other = before == 2 ? 1 : 2;
    page.SetSelectionJustifyUndoable(nullptr, other);
    EXPECT_EQ(labels[0]->GetJustifyId(), other);
    EXPECT_EQ(labels[1]->GetJustifyId(), before) << "unselected items keep theirs";
    EXPECT_EQ(labels[2]->GetJustifyId(), other);
    EXPECT_TRUE(f.drawing->IsModified());

    // An unusual height, so that a match cannot come from a default font.
    platform::LogFont font;
    font.height = -37;
    page.SetSelectionFontUndoable(nullptr, font);
    ASSERT_TRUE(labels[2]->GetFont());
    EXPECT_EQ(labels[2]->GetFont()->height, -37);

    // The newest step goes first: the fonts return while the justification still has its changed
    // value.
    ASSERT_TRUE(page.Undo(nullptr)) << "the font change of both labels is one step";
    for (const CDravLabel* l : {labels[0], labels[2]}) {
        EXPECT_TRUE(!l->GetFont() || l->GetFont()->height != -37);
        EXPECT_EQ(l->GetJustifyId(), other);
    }
    ASSERT_TRUE(page.Undo(nullptr));
    // The old pointers are used on purpose. Undo must restore the same label objects and not
    // replace them with copies.
    EXPECT_EQ(labels[0]->GetJustifyId(), before) << "undo works in place";
    EXPECT_EQ(labels[2]->GetJustifyId(), before);
    // Two changes made two steps; selecting the labels added none.
    EXPECT_FALSE(page.Undo(nullptr));
}

TEST(Pages, LayerQueriesFollowTheCurrentConfiguration)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    // The layer is identified by the number returned here, both on the page and in the
    // configuration.
    const std::int32_t second = d.AddLayer("Second");
    CDravLayer* layer2 = f.Page().FindLayer(second);
    ASSERT_TRUE(layer2);
    auto bus = std::make_unique<CDravBus>(layer2, 0, 0, 1000, 0);
    layer2->AddItem(std::move(bus));
    // Lies at y = -5000, well away from the point tested below, so a hit at (500, 0) can come only
    // from the second layer.
    f.Layer().AddItem(std::make_unique<CDravBus>(&f.Layer(), 0, -5000, 1000, 0));
    std::string name;
    EXPECT_EQ(f.Page().ItemsOf(nullptr, false, &CDravBus::kClass).size(), 2u);
    // Takes the layer out of the configuration without deleting it. With false `ItemsOf` passes
    // over its bus; with true it looks through all layers and still finds both.
    d.CurrentConfig()->SetLayer(second, false);
    EXPECT_EQ(f.Page().ItemsOf(nullptr, false, &CDravBus::kClass).size(), 1u);
    EXPECT_EQ(f.Page().ItemsOf(nullptr, true, &CDravBus::kClass).size(), 2u);
    EXPECT_EQ(f.Page().HitTestOtherLayers(500, 0, name), nullptr) << "only the current layer is included";
    d.CurrentConfig()->SetLayer(second, true);
    EXPECT_NE(f.Page().HitTestOtherLayers(500, 0, name), nullptr);
    // `name` is an output: the hit also tells which layer the item lies on.
    EXPECT_EQ(name, "Second");
    // With the whole layer selected there is no other item left to move in front of or behind.
    for (CDravDrwgItem* i : f.Layer().Items() | std::views::transform([](auto& p) { return p.get(); }))
        i->SetSelect(true);
    EXPECT_FALSE(f.Page().CanReorderSelection()) << "all of the layer is selected";
    auto label = std::make_unique<CDravLabel>(&f.Layer(), 0, 0, kLabelFree);
    // The first line is the marker by which a label counts as parameter text. It is left out of
    // the result, and the line after it is indented by two blanks.
    label->SetText("* Parameters\r\n.param r=1k", 0);
    f.Layer().AddItem(std::move(label));
    auto one = std::make_unique<CDravLabel>(&f.Layer(), 0, 0, kLabelFree);
    // A label that merely mentions a parameter lacks that marker and adds nothing.
    one->SetText("parameter r", 0);
    f.Layer().AddItem(std::move(one));
    EXPECT_EQ(f.Page().GetParameterText(), "  .param r=1k");
}

// Searches by class pass by layers that hold no item of the class; what
// they find must stay what a walk over every item finds, through additions,
// removals, moves and a stream round trip.
TEST(Pages, SearchesAndItemArraysMatchAPlainWalkThroughEdits)
{
    DrawingFixture f;
    CDravDrawing& d = *f.drawing;
    const std::int32_t second = d.AddLayer("Second");
    std::vector<CDravLayer*> layers{&f.Layer(), f.Page().FindLayer(second)};
    ASSERT_TRUE(layers[1]);
    // The base classes must find the items of the classes derived from them. No step makes a
    // `CDravContinue`, so that search has to come back empty each time.
    const platform::RuntimeClass* classes[] = {&CDravWire::kClass,    &CDravBus::kClass,      &CDravLabel::kClass,
                                               &CDravCktPath::kClass, &CDravDrwgItem::kClass, &CDravContinue::kClass};
    // Compares the page's answers with a plain walk: each item's index with its place in its
    // layer, the total count, and for each class the found items in their exact order.
    auto check = [&](const CDravPage& page, int step) {
        for (const auto& l : page.Layers()) {
            int index = 0;
            for (const auto& p : l->Items())
                EXPECT_EQ(l->IndexOf(p.get()), index++) << "layer " << l->m_number << " after step " << step;
        }
        EXPECT_EQ(page.ItemsOf(nullptr, true).size(), page.ItemCount()) << "after step " << step;
        for (const platform::RuntimeClass* cls : classes) {
            std::vector<CDravDrwgItem*> walked;
            for (const auto& l : page.Layers())
                for (const auto& p : l->Items())
                    if (p && p->isKindOf(*cls))
                        walked.push_back(p.get());
            EXPECT_EQ(page.ItemsOf(nullptr, true, cls), walked) << cls->name() << " after step " << step;
        }
    };
    // The fixed seed makes each run repeat the same edits, so the step number in a failure message
    // is enough to find the edit again.
    std::mt19937 random(7);
    for (int step = 0; step < 600; ++step) {
        CDravLayer& layer = *layers[random() % 2];
        const auto at = static_cast<std::int32_t>(random() % 100) * 100;
        std::vector<CDravDrwgItem*> listed;
        for (const auto& p : layer.Items())
            listed.push_back(p.get());
        // Null when the layer is empty; the remove and move cases then do nothing, and the check
        // still runs.
        CDravDrwgItem* some = listed.empty() ? nullptr : listed[random() % listed.size()];
        switch (random() % 6) {
        case 0: layer.AddItem(std::make_unique<CDravWire>(&layer, at, 0, 100, 0)); break;
        case 1: layer.AddItem(std::make_unique<CDravBus>(&layer, at, 500, 100, 0)); break;
        case 2: layer.AddItem(std::make_unique<CDravLabel>(&layer, at, 900, kLabelFree)); break;
        case 3:
            if (some)
                layer.RemoveItem(some);
            break;
        case 4:
            if (some)
                layer.MoveItemToEnd(some, random() % 2 == 0);
            break;
        default:
            // The extra 1 lets the position equal the item count, one past the last item, so that
            // edge is tried too.
            if (some)
                layer.MoveItemToPosition(some, static_cast<int>(random() % (listed.size() + 1)));
            break;
        }
        // Every step, so that each kind of edit follows a search that made
        // the layers' item arrays.
        check(f.Page(), step);
    }
    // No edit lies between this check and the last one in the loop, so it covers searches repeated
    // on unchanged layers.
    check(f.Page(), 600);
    // A loaded page has to build its lookups from the stream alone. Its failures are marked with
    // step -1.
    auto page = LoadObject<CDravPage>(*f.drawing, f.PageBytes(), 18);
    ASSERT_TRUE(page);
    check(*page, -1);
}

TEST(Pages, CopyAndPasteJoinAndRenameContinuationNodes)
{
    DrawingFixture f;
    CDravContinue* c = f.PlaceContinuation(0, 0, 5);
    f.drawing->AssignNodeName(5, "CLK");
    f.Select({c});
    platform::MemoryStream ms;
    {
        // The archive has its own block, so it is closed and gone before the stream's bytes are
        // read.
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar.transfer = 1;
        ar.version = 18;
        ASSERT_TRUE(f.Page().SerializeSelection(ar, f.view));
        ar.close();
    }
    // Each paste reads from a fresh stream over the same bytes. The transfer mark and the version
    // are set as they were for the copy, because the reader must expect the same layout that was
    // written.
    auto paste = [&]() {
        platform::MemoryStream in(ms.data());
        symbols::CVersionedArchive ar(in, platform::Archive::Load);
        ar.transfer = 1;
        ar.version = 18;
        return f.Page().SerializeSelection(ar, f.view);
    };
    ASSERT_TRUE(paste());
    std::vector<CDravContinue*> conts;
    for (CDravDrwgItem* i : f.Page().AllItems(&CDravContinue::kClass))
        conts.push_back(static_cast<CDravContinue*>(i));
    ASSERT_EQ(conts.size(), 2u);
    // The pasted item comes after the original in the list, so index 1 is the new one.
    EXPECT_EQ(conts[1]->m_node, 5) << "the pasted continuation joins the node of its name";
    // A damaged clipboard leaves the page as it was.
    const auto before = f.PageBytes();
    auto bad = ms.data();
    // Cutting three bytes off the end lets the load get through much of the data before it fails,
    // which is when there is something to take back.
    bad.resize(bad.size() - 3);
    platform::MemoryStream in(bad);
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    ar.transfer = 1;
    ar.version = 18;
    EXPECT_FALSE(f.Page().SerializeSelection(ar, f.view));
    EXPECT_EQ(Hex(f.PageBytes()), Hex(before));
    // An empty selection copies nothing.
    f.Page().SelectItems(false, nullptr, 0);
    platform::MemoryStream none;
    symbols::CVersionedArchive out(none, platform::Archive::Store);
    out.transfer = 1;
    EXPECT_FALSE(f.Page().SerializeSelection(out, f.view));
}

TEST(Pages, FullRenumberingMatchesAndUsesThePinIndex)
{
    DrawingFixture f;
    // The parts have their pins at x = 0 and 1000, and at 3000 and 4000. The first wire joins the
    // inner two pins, and the second leads from the last pin down to the ground.
    CDravPart* a = f.PlacePart(0, 0);
    CDravPart* b = f.PlacePart(3000, 0);
    f.DrawWire(1000, 0, 3000, 0);
    f.DrawWire(4000, 0, 4000, -2000);
    f.PlaceGround(4000, -2000);
    f.drawing->RenumberAllNodes(false);
    EXPECT_EQ(a->GetPinNode(1, false), b->GetPinNode(0, false));
    // The ground's node 0 reaches this pin through the second wire.
    EXPECT_EQ(b->GetPinNode(1, false), 0);
    // Nothing touches the first part's left pin, so it gets no node at all.
    EXPECT_EQ(a->GetPinNode(0, false), -1);
    EXPECT_FALSE(f.Page().HasUndo()) << "renumbering ends all undo";
    EXPECT_EQ(f.drawing->Nodes()[a->GetPinNode(1, false)].useCount, 3) << "two pins and one wire";
}

} // namespace
} // namespace schematic::test
