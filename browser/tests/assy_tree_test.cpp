// The assembly tree: linking, the walks over a fixture hierarchy, freeing
// (configurations forget the tree, a long sibling chain does not exhaust
// the stack) and the rows and texts of the drawing tree.
#include "fake_drawing.h"

#include "browser/netlist/assy_tree.h"
#include "browser/netlist/browser_app.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/configuration.h"

#include <gtest/gtest.h>

using namespace browser;
using browsertest::Drawing;

namespace {

// top
//   :X10       mid (chosen configuration 0)
//     :X1:X10  leaf
//   :X1        mid (chosen configuration 1)
//     :X1:X1   leaf
//     :X2:X1   leaf
//   :X3        leaf
struct AssyFixture {
    CBrowserApp app;
    Drawing top{app}, mid{app}, leaf{app}, stranger{app};
    std::unique_ptr<AssyTree> root = MakeAssyRoot(top.doc.get(), 0, nullptr);
    AssyTree *x10 = nullptr, *x1x10 = nullptr, *x1 = nullptr, *x1x1 = nullptr, *x2x1 = nullptr, *x3 = nullptr;

    AssyFixture()
    {
        x10 = root->AddNode(mid.doc.get(), ":X10", AssyTree::Link::FirstChild, 0, 0, nullptr);
        x10->chosenConfigNumber = 0;
        x1x10 = x10->AddNode(leaf.doc.get(), ":X1:X10", AssyTree::Link::FirstChild, 0, 0, nullptr);
        x1 = x10->AddNode(mid.doc.get(), ":X1", AssyTree::Link::NextSibling, 1, 1, nullptr);
        x1->chosenConfigNumber = 1;
        x1x1 = x1->AddNode(leaf.doc.get(), ":X1:X1", AssyTree::Link::FirstChild, 0, 0, nullptr);
        x2x1 = x1x1->AddNode(leaf.doc.get(), ":X2:X1", AssyTree::Link::NextSibling, 1, 0, nullptr);
        x3 = x1->AddNode(leaf.doc.get(), ":X3", AssyTree::Link::NextSibling, 2, 0, nullptr);
    }
};

} // namespace

TEST(AssyTreeLinks, NewNodesTakeTheirPlaceAndKeepWhatWasThere)
{
    AssyFixture f;
    EXPECT_EQ(f.x10->parent, f.root.get());
    EXPECT_EQ(f.x1->parent, f.root.get());
    EXPECT_EQ(f.x2x1->parent, f.x1);
    EXPECT_EQ(f.x1->name, ":X1");
    EXPECT_EQ(f.x1->partIndex, 1);
    EXPECT_EQ(f.x1->configNumber, 1);
    EXPECT_EQ(f.root->partIndex, -1);
    EXPECT_TRUE(f.root->name.empty());
    // A first child added before existing children goes in front of them;
    // AddChild appends after the last.
    AssyTree* front = f.root->AddNode(f.leaf.doc.get(), ":X9", AssyTree::Link::FirstChild, 3, 0, nullptr);
    AssyTree* back = f.root->AddChild();
    std::vector<std::string> order;
    for (AssyTree* c = f.root->firstChildNode(); c; c = c->nextSiblingNode())
        order.push_back(c->name);
    EXPECT_EQ(order, (std::vector<std::string>{":X9", ":X10", ":X1", ":X3", ""}));
    EXPECT_EQ(front->parent, f.root.get());
    EXPECT_EQ(back->parent, f.root.get());
    f.x3->SetNodeNames({"in", "out"});
    EXPECT_EQ(f.x3->nodeNames, (std::vector<std::string>{"in", "out"}));
}

TEST(AssyTreeWalks, CountsFindsAndCollects)
{
    AssyFixture f;
    const SpiceDoc* top = f.top.doc.get();
    const SpiceDoc* mid = f.mid.doc.get();
    const SpiceDoc* leaf = f.leaf.doc.get();
    const SpiceDoc* stranger = f.stranger.doc.get();

    struct CountCase {
        const AssyTree* from;
        const SpiceDoc* doc;
        int expected;
    };
    // From a node: its subtree and its following siblings with theirs.
    const CountCase counts[] = {
        {f.root.get(), top, 1}, {f.root.get(), mid, 2}, {f.root.get(), leaf, 4}, {f.root.get(), stranger, 0},
        {f.x1, leaf, 3},        {f.x1, mid, 1},         {f.x1x1, leaf, 2},       {nullptr, leaf, 0},
    };
    for (const CountCase& c : counts)
        EXPECT_EQ(CountAssyNodesByDocument(c.from, c.doc), c.expected) << (c.from ? c.from->name : "null");

    EXPECT_EQ(FindAssyNodeByName(f.root.get(), ":X1:X1"), f.x1x1);
    EXPECT_EQ(FindAssyNodeByName(f.root.get(), ":X1"), f.x1);
    EXPECT_EQ(FindAssyNodeByName(f.root.get(), ":x1:x1"), nullptr); // case matters
    EXPECT_EQ(FindAssyNodeByName(f.root.get(), ":X1:X"), nullptr);
    EXPECT_EQ(FindAssyNodeByName(f.x1, ":X1:X10"), nullptr);        // not above or before the node
    EXPECT_EQ(FindAssyNodeByDocument(f.root.get(), leaf), f.x1x10); // the first in pre-order
    EXPECT_EQ(FindAssyNodeByDocument(f.x1, leaf), f.x1x1);
    EXPECT_EQ(FindAssyNodeByDocument(f.root.get(), stranger), nullptr);
    EXPECT_TRUE(f.x2x1->Contains(top));
    EXPECT_FALSE(f.x2x1->Contains(stranger));

    struct CollectCase {
        const SpiceDoc* doc;
        std::string expected;
    };
    // Every instance once; ":X1" is its own instance although ":X10"
    // holds its text; the root, which has no parent, never.
    const CollectCase collected[] = {
        {mid, ":X10\n:X1\n"},
        {leaf, ":X1:X10\n:X1:X1\n:X2:X1\n:X3\n"},
        {top, ""},
        {stranger, ""},
    };
    for (const CollectCase& c : collected) {
        std::string text;
        CollectInstanceNames(f.root.get(), c.doc, text);
        EXPECT_EQ(text, c.expected);
    }
    // Names already listed are not added twice.
    std::string text = ":X3\n";
    CollectInstanceNames(f.root.get(), leaf, text);
    EXPECT_EQ(text, ":X3\n:X1:X10\n:X1:X1\n:X2:X1\n");
}

TEST(AssyTreeWalks, PathHasInstance)
{
    AssyFixture f;
    struct Case {
        const AssyTree* from;
        int chosen;
        const SpiceDoc* doc;
        bool expected;
    };
    const Case cases[] = {
        {f.x2x1, 1, f.mid.doc.get(), true},   // its parent
        {f.x2x1, 0, f.mid.doc.get(), false},  // the other instance of mid is not on the path
        {f.x1x10, 0, f.mid.doc.get(), true},  // that one is on this path
        {f.x2x1, 0, f.top.doc.get(), true},   // the root is its configuration's instance
        {f.x2x1, 1, f.top.doc.get(), false},  // another configuration of the top drawing
        {f.x2x1, -1, f.leaf.doc.get(), true}, // the node itself, chosen number never set
        {f.x3, 1, f.mid.doc.get(), false},    // a sibling is no ancestor
        {nullptr, 0, f.top.doc.get(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathHasAssyInstance(c.from, c.chosen, c.doc), c.expected)
            << (c.from ? c.from->name : "null") << " " << c.chosen;
}

TEST(AssyTreeFree, ConfigurationsForgetTheTree)
{
    CBrowserApp app;
    Drawing top(app), sub(app);
    top.doc->SelectConfig(0);
    sub.doc->SelectConfig(0);
    CConfig* topConfig = top.doc->FindConfig(0);
    CConfig* subConfig = sub.doc->FindConfig(0);
    ASSERT_TRUE(topConfig && subConfig);
    app.assyTree = MakeAssyRoot(top.doc.get(), 0, topConfig);
    topConfig->assemblyTree = app.assyTree.get();
    subConfig->assemblyTree = app.assyTree->AddNode(sub.doc.get(), ":X1", AssyTree::Link::FirstChild, 0, 0, subConfig);
    app.FreeAssyTrees();
    EXPECT_EQ(app.assyTree, nullptr);
    EXPECT_EQ(topConfig->assemblyTree, nullptr);
    EXPECT_EQ(subConfig->assemblyTree, nullptr);
}

TEST(AssyTreeFree, LongSiblingChainIsWalkedAndFreedWithoutDeepRecursion)
{
    CBrowserApp app;
    Drawing top(app);
    auto root = MakeAssyRoot(top.doc.get(), 0, nullptr);
    constexpr int kSiblings = 300000;
    AssyTree* last = root->AddNode(top.doc.get(), ":X0", AssyTree::Link::FirstChild, 0, 0, nullptr);
    for (int i = 1; i < kSiblings; ++i)
        last = last->AddNode(top.doc.get(), ":X" + std::to_string(i), AssyTree::Link::NextSibling, i, 0, nullptr);
    EXPECT_EQ(CountAssyNodesByDocument(root.get(), top.doc.get()), kSiblings + 1);
    EXPECT_EQ(FindAssyNodeByName(root.get(), ":X" + std::to_string(kSiblings - 1)), last);
    FreeAssyTree(root, app);
    EXPECT_EQ(root, nullptr);
}

TEST(DrawingTree, RefreshBuildsTheProjectTree)
{
    CBrowserApp app;
    EXPECT_EQ(RefreshDrawingTree(app), nullptr); // no project
    Drawing top(app);
    top.fake->configs[2] = {"Other", {}};
    top.fake->current = 2;
    app.projectDocument = top.doc.get();
    const AssyTree* root = RefreshDrawingTree(app);
    // Without sub-drawings: the root alone, for the configuration the
    // drawing shows, which holds it.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root, app.assyTree.get());
    EXPECT_EQ(root->firstChildNode(), nullptr);
    EXPECT_EQ(root->configNumber, 2);
    EXPECT_EQ(top.doc->FindConfig(2)->assemblyTree, root);
    EXPECT_EQ(top.doc->selectedConfig, 2);
    // A new refresh replaces the tree; the configuration follows.
    const AssyTree* again = RefreshDrawingTree(app);
    EXPECT_EQ(top.doc->FindConfig(2)->assemblyTree, again);
    app.projectDocument = nullptr;
}

TEST(DrawingTree, RowsInTreeOrderWithTheirCaptions)
{
    AssyFixture f;
    f.top.fake->name = "top.drw";
    const std::map<const SpiceDoc*, std::string> projectNames = {
        {f.top.doc.get(), "top.drw"}, {f.mid.doc.get(), "mid.v2.drw"}, {f.leaf.doc.get(), "leaf"}};
    const auto rows = DrawingTreeRows(*f.root, [&](const AssyTree& n) { return projectNames.at(n.document); });
    std::vector<std::pair<int, std::string>> shown;
    for (const DrawingTreeRow& r : rows)
        shown.emplace_back(r.depth, r.caption);
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "top"},        {1, "mid.v2:X10"}, {2, "leaf:X1:X10"}, {1, "mid.v2:X1"},
        {2, "leaf:X1:X1"}, {2, "leaf:X2:X1"}, {1, "leaf:X3"},
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(rows[3].node, f.x1);
}

TEST(DrawingTree, CaptionsInstanceTextsAndSharedDrawings)
{
    AssyFixture f;
    struct CaptionCase {
        const char* projectName;
        const char* expected;
    };
    const CaptionCase captions[] = {
        {"amp.drw", "amp:X1"},
        {"C:\\work.v1\\amp", "C:\\work.v1\\amp:X1"}, // a dotted folder stays whole
        {"/home/a.b/amp.drw", "/home/a.b/amp:X1"},
        {"", ":X1"},
    };
    for (const CaptionCase& c : captions)
        EXPECT_EQ(DrawingTreeCaption(c.projectName, *f.x1), c.expected) << c.projectName;

    struct InstanceCase {
        const char* name;
        const char* expected;
    };
    const InstanceCase instances[] = {
        {":X2:X1", ":X1\n"},
        {":X3:X2:X1", ":X2:X1\n"},
        {":X1", ""},
        {"", ""},
    };
    for (const InstanceCase& c : instances)
        EXPECT_EQ(PartViewInstanceText(c.name), c.expected) << c.name;

    EXPECT_TRUE(DrawingUsedTwice(*f.root, *f.x1));    // mid is placed twice
    EXPECT_TRUE(DrawingUsedTwice(*f.root, *f.x3));    // leaf four times
    EXPECT_FALSE(DrawingUsedTwice(*f.root, *f.root)); // the top drawing once
}
