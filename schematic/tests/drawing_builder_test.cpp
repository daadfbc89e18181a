// Drawings built by program as a user draws them: parts with the symbol the
// browser names, wires between pin points (bent when the points are not in
// line), grounds, named nets and connectors must give the nets the wiring
// shows.
#include "test_support.h"

#include "platform/paths.h"
#include "schematic/document/drawing_builder.h"
#include "schematic/model/labels.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace schematic::test {
namespace {

// Three two-pin parts (pins 1000 apart along x): A on the left, B up and
// right, C down and right, none touching another.
struct BuilderFixture : DrawingFixture {
    // The pins land at A (0,0) and (1000,0), B (3000,2000) and (4000,2000), C (3000,-2000) and
    // (4000,-2000). The tests draw to these points by number, so moving a part means changing
    // their wires too.
    BuilderFixture()
    {
        a = builder.PlaceAt(1, {0, 0});
        b = builder.PlaceAt(2, {3000, 2000});
        c = builder.PlaceAt(3, {3000, -2000});
    }

    // Gives -1 for a pin with no net and 0 for one on ground.
    std::int32_t Node(const CDravPart* part, int pin) const { return part->GetPinNode(pin, false); }

    // Counts the shown net names by walking the layer; the cast filters out items of other classes
    // before the kind is read.
    int PathLabels() const
    {
        int n = 0;
        for (const auto& item : Layer().Items())
            if (const auto* l = platform::objectCast<CDravRelativeLabel>(item.get()); l && l->m_kind == kLabelPathNode)
                ++n;
        return n;
    }

    DrawingBuilder builder{*drawing};
    CDravPart* a = nullptr;
    CDravPart* b = nullptr;
    CDravPart* c = nullptr;
};

struct PinRef {
    char part; // 'a', 'b' or 'c'
    int pin;
};

TEST(DrawingBuilder, WiresJoinThePinsTheyEndOnAndNothingElse)
{
    struct Case {
        const char* name;
        std::vector<std::pair<Point32, Point32>> wires;
        std::vector<std::pair<PinRef, PinRef>> joined;
        std::vector<std::pair<PinRef, PinRef>> apart;
    };
    // In the second case the wires share no pin, just the free point (2000,0), which must still
    // make one net. In the third the wire stops at (2000,2000), 1000 short of B's pin 0.
    const Case cases[] = {
        {"a bent wire between pins not in line",
         {{{1000, 0}, {3000, 2000}}},
         {{{'a', 1}, {'b', 0}}},
         {{{'a', 1}, {'c', 0}}, {{'a', 0}, {'a', 1}}}},
        {"three wire ends meeting at one point",
         {{{1000, 0}, {2000, 0}}, {{3000, 2000}, {2000, 0}}, {{3000, -2000}, {2000, 0}}},
         {{{'a', 1}, {'b', 0}}, {{'a', 1}, {'c', 0}}},
         {{{'b', 0}, {'b', 1}}, {{'c', 0}, {'c', 1}}}},
        {"a wire that ends short of a pin", {{{1000, 0}, {2000, 2000}}}, {}, {{{'a', 1}, {'b', 0}}}},
    };
    for (const Case& k : cases) {
        // A new drawing for each case, so that wires of an earlier case cannot join pins here.
        BuilderFixture f;
        ASSERT_TRUE(f.a && f.b && f.c);
        for (const auto& [from, to] : k.wires)
            EXPECT_NE(f.builder.Wire(from, to), nullptr) << k.name;
        auto node = [&](PinRef r) { return f.Node(r.part == 'a' ? f.a : r.part == 'b' ? f.b : f.c, r.pin); };
        for (const auto& [p, q] : k.joined) {
            // Without this check two unconnected pins, both -1, would pass as joined.
            EXPECT_GE(node(p), 1) << k.name;
            EXPECT_EQ(node(p), node(q)) << k.name << ": " << p.part << p.pin << " and " << q.part << q.pin;
        }
        for (const auto& [p, q] : k.apart) // unconnected pins (-1) share no net
            EXPECT_TRUE(node(p) < 0 || node(p) != node(q))
                << k.name << ": " << p.part << p.pin << " and " << q.part << q.pin;
    }
}

TEST(DrawingBuilder, PlacedPartTakesTheBrowsersSymbolTurnedByItsOrientation)
{
    DrawingFixture f;
    f.browser->symbols[4] = "lib\\R";
    DrawingBuilder builder(*f.drawing);
    CDravPart* down = builder.PlaceAt(4, {500, 500}, 1);
    ASSERT_NE(down, nullptr);
    // Compares addresses: the part must use the symbol object the drawing already has, not an
    // equal copy.
    EXPECT_EQ(down->m_symbol, f.two);
    EXPECT_EQ(DrawingBuilder::Pin(*down, 0), (Point32{500, 500}));
    EXPECT_EQ(DrawingBuilder::Pin(*down, 1), (Point32{500, -500})) << "a quarter turn runs the pins downwards";
}

TEST(DrawingBuilder, NamedNetCarriesItsNameOnEveryPinAndShowsItOnce)
{
    BuilderFixture f;
    CDravWire* first = f.builder.Wire({1000, 0}, {3000, 2000});
    ASSERT_NE(first, nullptr);
    // Both wires start at A's pin 1, so the net spans three pins. It is named through the first
    // wire alone, yet C's pin 0 must read "out", and the second wire must not bring a second
    // label.
    ASSERT_NE(f.builder.Wire({1000, 0}, {3000, -2000}), nullptr);
    f.builder.NameNet(*first, "out");
    EXPECT_EQ(f.drawing->GetNodeName(f.Node(f.a, 1)), "out");
    EXPECT_EQ(f.drawing->GetNodeName(f.Node(f.c, 0)), "out");
    EXPECT_EQ(f.PathLabels(), 1);
}

TEST(DrawingBuilder, GroundAndConnectorsGiveTheirNets)
{
    BuilderFixture f;
    // The ground symbol is put into the drawing under its full library name before GroundAt asks
    // for it.
    f.drawing->AddLibrarySymbol(platform::installRootStored() + "dv\\symlib.sym\\ground", MakeOnePinSymbol());
    ASSERT_NE(f.builder.Wire({0, 0}, {0, -1000}), nullptr);
    ASSERT_NE(f.builder.GroundAt({0, -1000}), nullptr);
    EXPECT_EQ(f.Node(f.a, 0), 0) << "the wire to the ground is node 0";

    // Two connectors of one name are one net, though no wire joins them.
    ASSERT_NE(f.builder.ConnectorAt({1000, 0}, "IN"), nullptr);
    // B's pin 1 is at (4000,2000); the wire takes it 1000 to the right, to where the second "IN"
    // connector sits.
    ASSERT_NE(f.builder.Wire({4000, 2000}, {5000, 2000}), nullptr);
    ASSERT_NE(f.builder.ConnectorAt({5000, 2000}, "IN", 2), nullptr);
    EXPECT_EQ(f.drawing->GetNodeName(f.Node(f.a, 1)), "IN");
    EXPECT_EQ(f.Node(f.a, 1), f.Node(f.b, 1));
    // C is left unwired to show that the shared name joins just the pins that lead to a connector.
    EXPECT_NE(f.Node(f.a, 1), f.Node(f.c, 1));
}

TEST(DrawingBuilder, RefusesWhatItCannotDrawAndAddsNothing)
{
    DrawingFixture f;
    f.browser->symbols[9] = "no such library\\q";
    DrawingBuilder builder(*f.drawing);
    // The item count is taken after the set-up, so any partly made item left behind by a refusal
    // shows up below.
    const std::size_t before = f.Layer().Items().size();
    EXPECT_EQ(builder.PlaceAt(9, {0, 0}), nullptr) << "a symbol that cannot be loaded";
    EXPECT_EQ(builder.PlaceAt(-1, {0, 0}), nullptr) << "no browser part";
    EXPECT_EQ(builder.Wire({100, 100}, {100, 100}), nullptr) << "a wire of no length";
    EXPECT_EQ(f.Layer().Items().size(), before);
}

} // namespace
} // namespace schematic::test
