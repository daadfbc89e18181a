/*
 * Tests the bus member dialog's rules against a real drawing, with message boxes and beeps
 * recorded instead of shown. Most tests build a fixture, open a member object on its bus, edit the
 * tree or the breakout list, and then look at the bus records and node names. Edits reach those
 * records only through Ok or MakeBreakout, so a test that checks stored data has to call one of
 * them first. Several tests open a second object on the same bus to see what the first one stored.
 */
#include "schematic/dialogs/bus_members.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/bus.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace schematic {
namespace {

// A drawing with one bus "D" (no members yet) and its shared definition.
struct BusFixture {
    BusFixture()
    {
        drawing.OnNewDocument();
        auto def = std::make_unique<CBusData>();
        def->m_name = "D";
        def->m_memberId = 0;
        // The drawing takes over the definition, and the bus keeps the pointer handed back; the
        // tests reach the records through it.
        bus.m_data = drawing.TakeBusData(std::move(def));
        drawing.AddBusDataRef(bus.m_data);
    }
    BusTreeItem* Child(BusTreeItem& parent, const std::string& text)
    {
        // Only direct children are searched, so a member of a sub-bus must be looked up from that
        // sub-bus. A missing text gives null, which callers must not dereference.
        for (auto& c : parent.children)
            if (c->text == text)
                return c.get();
        return nullptr;
    }
    std::vector<std::string> Texts(const BusTreeItem& parent)
    {
        std::vector<std::string> out;
        for (auto& c : parent.children)
            out.push_back(c->text);
        return out;
    }
    // The node name of the member record with that full name.
    std::string NodeNameOf(const std::string& recordName)
    {
        // This text stays when no record has the name or its node is negative, so a missing member
        // shows up as a failed comparison.
        std::string found = "<none>";
        if (bus.m_data->m_child)
            bus.m_data->m_child->ForEach([&](CBusData& r) {
                if (r.m_name == recordName && r.m_node >= 0)
                    found = drawing.GetNodeName(r.m_node);
            });
        return found;
    }

    // The drawing holds on to the application passed to it, so the application is declared first:
    // it is built earlier and destroyed later.
    CDravApp app;
    CDravDrawing drawing{app, nullptr};
    CDravBus bus;
    platform::ScopedRecordingMessages messages;
};

TEST(BusMembers, OkNamesEveryMemberNodeByItsDottedPath)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; all they
        // need comes in as arguments.
        void (*edit)(BusFixture&, BusMembers&);
        std::vector<std::pair<std::string, std::string>> records; // record name, node name
    };
    const Case cases[] = {
        {"members under the bus",
         [](BusFixture&, BusMembers& m) { m.AddToBus(nullptr, false, 3); },
         {{"D.1", "D.1"}, {"D.2", "D.2"}, {"D.3", "D.3"}}},
        {"member 3 of sub-bus Sub1",
         [](BusFixture&, BusMembers& m) {
             // With the flag set one sub-bus is added although the count is 0, and the item
             // returned is the parent for the next call.
             BusTreeItem* sub = m.AddToBus(nullptr, true, 0);
             m.AddToBus(sub, false, 3);
         },
         {{"D.Sub1.1", "D.Sub1.1"}, {"D.Sub1.3", "D.Sub1.3"}}},
        {"bus renamed to E renames its members",
         [](BusFixture&, BusMembers& m) {
             BusTreeItem* sub = m.AddToBus(nullptr, true, 0);
             m.AddToBus(sub, false, 3);
             // The rename comes after the member was added, yet the record must read "E.Sub1.3":
             // full names follow the tree as it stands at Ok. A failed ASSERT leaves only this
             // lambda, and the loop below goes on with Ok.
             ASSERT_TRUE(m.Rename(m.Root(), "E", false));
         },
         {{"E.Sub1.3", "E.Sub1.3"}}},
        {"a member selected adds beside it",
         [](BusFixture& f, BusMembers& m) {
             BusTreeItem* sub = m.AddToBus(nullptr, true, 0);
             m.AddToBus(sub, false, 1);
             // The selected item is a member, not a group, so the new one joins it under Sub1 and
             // takes the next name, "2".
             m.AddToBus(f.Child(*sub, "1"), false, 1);
         },
         {{"D.Sub1.2", "D.Sub1.2"}}},
        {"renamed member",
         [](BusFixture& f, BusMembers& m) {
             m.AddToBus(nullptr, false, 2);
             ASSERT_TRUE(m.Rename(*f.Child(m.Root(), "2"), "clk", false));
         },
         {{"D.clk", "D.clk"}, {"D.1", "D.1"}}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh drawing and bus, so no records or names carry over from the case
        // before.
        BusFixture f;
        BusMembers members(f.drawing, f.bus, true, nullptr);
        c.edit(f, members);
        // Ok has to run before the lookups below, as it writes the records they read.
        EXPECT_EQ(members.Ok().answer, kBusAnswerOk) << c.name;
        for (const auto& [record, node] : c.records)
            EXPECT_EQ(f.NodeNameOf(record), node) << c.name << ": " << record;
    }
}

TEST(BusMembers, NewMembersAndSubBusesTakeTheFirstFreeNames)
{
    BusFixture f;
    BusMembers m(f.drawing, f.bus, true, nullptr);
    m.AddToBus(nullptr, false, 3);
    EXPECT_EQ(f.Texts(m.Root()), (std::vector<std::string>{"1", "2", "3"}));
    m.Delete(f.Child(m.Root(), "2"));
    // Deleting "2" freed its name, so the two new members become "2" and "4". They go to the end,
    // which gives the order 1, 3, 2, 4.
    m.AddToBus(nullptr, false, 2);
    EXPECT_EQ(f.Texts(m.Root()), (std::vector<std::string>{"1", "3", "2", "4"}));
    m.AddToBus(nullptr, true, 0);
    m.AddToBus(nullptr, true, 0);
    EXPECT_EQ(f.Texts(m.Root()).back(), "Sub2");
    EXPECT_EQ(m.AddToBus(nullptr, false, 0), nullptr) << "a count of 0 inserts nothing";
    // Member indices stay unique even after a deletion.
    std::vector<std::int32_t> indices;
    for (auto& c : m.Root().children)
        if (!c->IsGroup())
            indices.push_back(c->memberIndex);
    // Names are reused but indices are not: the second member "2" has index 4, since index 2 went
    // with the deleted one.
    EXPECT_EQ(indices, (std::vector<std::int32_t>{1, 3, 4, 5}));
}

TEST(BusMembers, RenamingRefusesClashesAndGroundWithTheirMessages)
{
    BusFixture f;
    // A second bus definition in the same drawing gives the rename to "Q" something to clash with.
    auto other = std::make_unique<CBusData>();
    other->m_name = "Q";
    f.drawing.TakeBusData(std::move(other));
    // A member on ground.
    auto ground = std::make_unique<CBusData>();
    ground->m_name = "0";
    ground->m_node = 0;
    ground->m_memberId = 7;
    ground->m_back = f.bus.m_data;
    f.bus.m_data->m_child = std::move(ground);
    f.drawing.ReplaceNodeRef(0, -1);

    // The tree is built from the records when the object is created, so the grounded record has to
    // be in place by now.
    BusMembers m(f.drawing, f.bus, true, nullptr);
    m.AddToBus(nullptr, false, 2);
    BusTreeItem* groundItem = f.Child(m.Root(), "0");
    ASSERT_NE(groundItem, nullptr);
    // The item pointers are looked up once for the whole table. That works because no case changes
    // a text: each rename is either refused or gives the item the name it already has.
    struct Case {
        const char* name;
        BusTreeItem* item;
        std::string text;
        bool accepted;
        std::string message;
    } cases[] = {
        {"ground to another name", groundItem, "5", false, "You cannot rename this node because it is grounded!"},
        {"ground to 0", groundItem, "0", true, ""},
        {"bus to another bus's name", &m.Root(), "Q", false, "The name 'Q' has already been assigned to another bus."},
        {"bus to its own name", &m.Root(), "D", true, ""},
        {"member to a sibling's name", f.Child(m.Root(), "1"), "2", false,
         "The name '2' has already been assigned to another item."},
        {"member to its own text", f.Child(m.Root(), "1"), "1", true, ""},
        {"empty text", f.Child(m.Root(), "1"), "", false, ""},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that the counts below belong to one rename only.
        f.messages.clear();
        const std::string before = c.item->text;
        EXPECT_EQ(m.Rename(*c.item, c.text, false), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(c.item->text, before) << c.name;
            // A refusal beeps once even where no message is expected, as with the empty text.
            EXPECT_EQ(f.messages.beeps.size(), 1u) << c.name;
        }
        if (c.message.empty()) {
            EXPECT_TRUE(f.messages.shown.empty()) << c.name;
        } else {
            ASSERT_EQ(f.messages.shown.size(), 1u) << c.name;
            EXPECT_EQ(f.messages.shown[0].text, c.message) << c.name;
            EXPECT_EQ(f.messages.shown[0].caption, "Dravmont Error") << c.name;
        }
    }
    // "x" is free and would be accepted; only the cancel flag makes this rename fail.
    EXPECT_FALSE(m.Rename(*f.Child(m.Root(), "1"), "x", true)) << "a cancelled edit";
    m.AddToBus(nullptr, false, 1);
    m.Ok();
    EXPECT_EQ(f.NodeNameOf("0"), "0") << "a grounded member keeps the name 0 wherever it is";
}

TEST(BusMembers, BreakoutListFollowsTheTreeAndGivesMembersInListOrder)
{
    BusFixture f;
    BusMembers m(f.drawing, f.bus, true, nullptr);
    EXPECT_FALSE(m.Buttons(-1).make) << "greyed while the list is empty";
    BusTreeItem* sub = m.AddToBus(nullptr, true, 0);
    m.AddToBus(sub, false, 2);
    m.AddToBus(nullptr, false, 1);
    m.AddToBreakout(m.AddToBus(nullptr, true, 0)); // an empty sub-bus only beeps
    EXPECT_EQ(f.messages.beeps.size(), 1u);
    // Adding a sub-bus enters its members one by one, so the list becomes D.1, D.Sub1.1, D.Sub1.2.
    m.AddToBreakout(f.Child(m.Root(), "1"));
    m.AddToBreakout(sub);
    ASSERT_EQ(m.Entries().size(), 3u);
    EXPECT_EQ(m.Entries()[0].name, "D.1");
    EXPECT_EQ(m.Entries()[2].name, "D.Sub1.2");
    const BreakoutButtons first = m.Buttons(0);
    EXPECT_TRUE(first.make && first.remove && !first.moveUp && first.moveDown);
    const BreakoutButtons last = m.Buttons(2);
    EXPECT_TRUE(last.moveUp && !last.moveDown);
    // Moving the first entry down gives D.Sub1.1, D.1, D.Sub1.2. The nodes and member ids of the
    // result must follow this order, not that of the tree.
    EXPECT_EQ(m.MoveEntry(0, +1), 1);
    EXPECT_EQ(m.Entries()[1].name, "D.1");
    const BusDialogResult r = m.MakeBreakout();
    EXPECT_EQ(r.answer, kBusAnswerBreakout);
    ASSERT_EQ(r.nodes.size(), 3u);
    EXPECT_EQ(f.drawing.GetNodeName(r.nodes[1]), "D.1");
    EXPECT_EQ(f.drawing.GetNodeName(r.nodes[0]), "D.Sub1.1");
    EXPECT_EQ(r.memberIds[1], m.Entries()[1].memberIndex);

    // MakeBreakout stored the members as Ok does, so a new object on the same bus finds Sub1 and
    // "1" again.
    BusMembers again(f.drawing, f.bus, true, nullptr);
    BusTreeItem* sub1 = f.Child(again.Root(), "Sub1");
    again.AddToBreakout(sub1);
    again.AddToBreakout(f.Child(again.Root(), "1"));
    again.Delete(sub1);
    ASSERT_EQ(again.Entries().size(), 1u) << "deleting a sub-bus drops its members' entries";
    EXPECT_EQ(again.Entries()[0].name, "D.1");
    f.messages.clear();
    again.Delete(&again.Root());
    EXPECT_EQ(f.messages.beeps.size(), 1u) << "the bus itself is not deleted";
    // The list held one entry, so -1 here says that no row is left to select.
    EXPECT_EQ(again.RemoveEntry(0), -1);
    EXPECT_FALSE(BusMembers(f.drawing, f.bus, false, nullptr).Buttons(-1).make);
}

TEST(BusMembers, CancelLeavesRecordsAndNodesAlone)
{
    BusFixture f;
    BusMembers first(f.drawing, f.bus, true, nullptr);
    first.AddToBus(nullptr, false, 2);
    first.Ok();
    const std::string before = f.NodeNameOf("D.1");
    const std::int32_t nodes = f.drawing.Nodes().Size();
    {
        // This object goes out of scope without Ok, which is what a cancelled dialog amounts to.
        BusMembers m(f.drawing, f.bus, true, nullptr);
        m.AddToBus(nullptr, false, 5);
        m.Rename(m.Root(), "Z", false);
        m.Delete(f.Child(m.Root(), "1"));
    }
    EXPECT_EQ(f.bus.m_data->m_name, "D");
    EXPECT_EQ(f.NodeNameOf("D.1"), before);
    EXPECT_EQ(f.drawing.Nodes().Size(), nodes);
    // The first dialog added two members. Had the five added in the cancelled one counted, this
    // would be 7.
    EXPECT_EQ(f.bus.m_data->m_memberId, 2) << "the member counter is the bus's only on OK";
}

TEST(BusMembers, EmptySubBusSurvivesASecondOk)
{
    BusFixture f;
    {
        BusMembers m(f.drawing, f.bus, true, nullptr);
        m.AddToBus(nullptr, true, 0);
        m.Ok();
    }
    BusMembers reopened(f.drawing, f.bus, true, nullptr);
    ASSERT_EQ(reopened.Root().children.size(), 1u);
    EXPECT_EQ(reopened.Root().children[0]->text, "Sub1");
    EXPECT_TRUE(reopened.Root().children[0]->IsGroup());
    // The sub-bus has no members whose names could carry it, so it needs a record of its own. Ok
    // is run again to show that a tree read from that record writes it back.
    reopened.Ok();
    ASSERT_NE(f.bus.m_data->m_child, nullptr);
    EXPECT_EQ(f.bus.m_data->m_child->m_name, "D.Sub1");
}

TEST(BusMembers, NodeNumbersBeyondSixteenBitsStayIntact)
{
    BusFixture f;
    // Cut to sixteen bits, 65536 would become 0 and 70000 would become 4464; 65535 is the largest
    // unsigned value and would read as -1 when signed.
    for (std::int32_t node : {65535, 65536, 70000}) {
        f.drawing.EnsureNode(node);
        auto r = std::make_unique<CBusData>();
        r->m_name = "D.big";
        r->m_node = node;
        r->m_memberId = 1;
        // The assignment replaces the record left by the previous pass, so the tree has one child
        // each time.
        f.bus.m_data->m_child = std::move(r);
        f.drawing.ReplaceNodeRef(node, -1);

        BusMembers m(f.drawing, f.bus, true, nullptr);
        ASSERT_EQ(m.Root().children.size(), 1u) << node;
        EXPECT_EQ(m.Root().children[0]->node, node);
        m.AddToBreakout(m.Root().children[0].get());
        const BusDialogResult result = m.MakeBreakout();
        ASSERT_EQ(result.nodes.size(), 1u);
        EXPECT_EQ(result.nodes[0], node) << "the member stays on its own node";
        EXPECT_EQ(result.memberIds[0], 1);
    }
}

TEST(BusMembers, NewMembersNeverShareTheNodeOfAKeptOne)
{
    BusFixture f;
    {
        BusMembers m(f.drawing, f.bus, true, nullptr);
        // The inner call adds the sub-bus and its result is the parent of the new member, giving
        // D.Sub1.1 beside the D.1 added next.
        m.AddToBus(m.AddToBus(nullptr, true, 0), false, 1);
        m.AddToBus(nullptr, false, 1);
        m.Ok();
    }
    // A new member ahead of the kept ones in tree order.
    BusMembers m(f.drawing, f.bus, true, nullptr);
    BusTreeItem* sub = f.Child(m.Root(), "Sub1");
    ASSERT_NE(sub, nullptr);
    m.AddToBus(sub, false, 1);
    m.Ok();
    std::vector<std::int32_t> nodes;
    f.bus.m_data->m_child->ForEach([&](CBusData& r) {
        // Records without a node are left out, so only the three members count: D.Sub1.1, D.Sub1.2
        // and D.1.
        if (r.m_node >= 0)
            nodes.push_back(r.m_node);
    });
    ASSERT_EQ(nodes.size(), 3u);
    // std::unique finds equal neighbours only, so the nodes are sorted first; it then returns the
    // end when no two are alike.
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(std::unique(nodes.begin(), nodes.end()), nodes.end()) << "every member on a node of its own";
    EXPECT_EQ(f.NodeNameOf("D.Sub1.2"), "D.Sub1.2");
    EXPECT_EQ(f.NodeNameOf("D.1"), "D.1");
}

TEST(BusMembers, AddCountMustBeAnIntegerFrom0To99)
{
    platform::ScopedRecordingMessages messages;
    // Spaces around a number are accepted. 100 and -1 are integers out of range and get the
    // message with the limits; "two" and the empty text get the other one. A null message means
    // that no box may appear.
    struct Case {
        const char* text;
        std::optional<int> value;
        const char* message;
    } cases[] = {
        {"0", 0, nullptr},
        {" 99 ", 99, nullptr},
        {"100", std::nullopt, "Please enter an integer between 0 and 99."},
        {"-1", std::nullopt, "Please enter an integer between 0 and 99."},
        {"two", std::nullopt, "Please enter an integer."},
        {"", std::nullopt, "Please enter an integer."},
    };
    for (const Case& c : cases) {
        messages.clear();
        EXPECT_EQ(BusMembers::ParseAddCount(c.text), c.value) << c.text;
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u) << c.text;
            EXPECT_EQ(messages.shown[0].text, c.message);
        } else {
            EXPECT_TRUE(messages.shown.empty()) << c.text;
        }
    }
}

TEST(BusMembers, ExistingBreakoutFillsTheList)
{
    BusFixture f;
    {
        BusMembers m(f.drawing, f.bus, true, nullptr);
        m.AddToBus(nullptr, false, 3);
        m.Ok();
    }
    CDravBreakout breakout;
    // The ids name the first dialog's members in breakout order, so D.3 must come before D.1
    // although the tree has them the other way round.
    breakout.m_memberIds = {3, 1};
    BusMembers m(f.drawing, f.bus, false, &breakout);
    EXPECT_TRUE(m.ModifiesBreakout());
    ASSERT_EQ(m.Entries().size(), 2u);
    EXPECT_EQ(m.Entries()[0].name, "D.3");
    EXPECT_EQ(m.Entries()[1].memberIndex, 1);
    EXPECT_TRUE(m.Buttons(-1).make) << "modifying an existing breakout always allows it";
}

} // namespace
} // namespace schematic
