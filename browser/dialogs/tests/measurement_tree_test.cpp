// The measurement tree: what it lists from the records and the drawing (and
// what it leaves out), that a set-up losing an analysis deletes nothing,
// that a refresh changes only the nodes of what changed, how a selection
// decodes into record positions, the view slots, and the view applying a
// refresh to the items it already shows.
#include "browser/dialogs/measurement_tree.h"
#include "browser/dialogs/ui/measurement_tree_view.h"
#include "browser/netlist/test_records.h"
#include "browser/tests/fake_drawing.h"
#include "platform/qt_text.h"
#include "testsupport/test_main.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace browser;
using namespace browsertest;

namespace {

// The drawing's side of the tree, from tables.
struct TableTreeSource : MeasureTreeSource {
    // These defaults describe one configuration with one set-up; a test changes the tables before
    // it rebuilds. The analysis numbers show in the tree as 0 for AC, 1 for DC, 2 for OP and 3 for
    // TRAN.
    std::vector<std::string> setups{"Setup1"};
    std::map<int, std::string> configNames{{0, "Default"}};
    std::map<std::string, std::set<int>> analyses{{"Setup1", {0, 2, 3}}};
    std::map<int, std::string> vectorNames{{0, "V(in)"}, {1, "V(out)"}, {2, "@r1[i]"}};
    // Pairs of old name and new name, waiting to be taken by the tree.
    std::vector<std::pair<std::string, std::string>> renamed;
    // Records each call of RestoreCurrentPair, so a test can check both the pair and the number of
    // calls.
    std::vector<std::pair<std::string, std::string>> restoredPairs;

    std::vector<std::string> SetupNames() override { return setups; }
    std::vector<int> ConfigNumbers() override
    {
        // The map yields the numbers in ascending order, which need not be the order of the names
        // that the tree shows.
        std::vector<int> numbers;
        for (const auto& entry : configNames)
            numbers.push_back(entry.first);
        return numbers;
    }
    // operator[] adds an empty name for a number the table lacks, and ConfigNumbers would list
    // that number from then on. Ask for listed numbers.
    std::string ConfigName(int config) override { return configNames[config]; }
    bool SetupHasAnalysis(const std::string& setup, int kind) override { return analyses[setup].count(kind) != 0; }
    std::optional<std::string> VectorName(int, int index) override
    {
        // The configuration number is ignored: one table of vectors serves them all. An index that
        // is not in it gives nullopt, which makes the tree leave the measurement out.
        const auto it = vectorNames.find(index);
        return it == vectorNames.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<std::pair<std::string, std::string>> TakeRenamedVectors() override
    {
        // Hands the pairs over and leaves the table empty, so a second call reports nothing.
        return std::exchange(renamed, {});
    }
    void RestoreCurrentPair(const std::string& config, const std::string& setup) override
    {
        restoredPairs.emplace_back(config, setup);
    }
};

class MeasurementTreeTest : public ::testing::Test {
protected:
    // Collects the messages that would be shown to the user, so tests can check their text or that
    // there were none. Every test gets its own fixture and starts with an empty record.
    platform::ScopedRecordingMessages messages;
    Drawing d;
    TableTreeSource source;

    Simulation& AddSimulation(int config, const std::string& setup)
    {
        auto record = std::make_unique<Simulation>();
        record->configNumber = config;
        record->setupName = setup;
        d.doc->simulations.push_back(std::move(record));
        // The reference stays valid when more simulations are added, because the vector holds
        // pointers and the record itself does not move.
        return *d.doc->simulations.back();
    }
    // A test of a kind measuring vectors (-1: a script test's measurement);
    // a negative index in `disabled` leaves every measurement enabled.
    static CTest& AddTest(Simulation& s, int analysis, const std::string& name, std::vector<int> vectors, int kind = 4,
                          int disabled = -1)
    {
        auto test = std::make_unique<CTest>();
        test->userName = name;
        test->kind = kind;
        for (std::size_t i = 0; i < vectors.size(); ++i) {
            auto m = std::make_unique<CMeasure>();
            m->vectorIndex = vectors[i];
            // i is never negative, so a negative `disabled` matches no measurement.
            m->enabled = static_cast<int>(i) != disabled;
            test->measurements.push_back(std::move(m));
        }
        // GetRun creates the run when the simulation has none for this analysis, so tests can be
        // added in any order of analyses.
        SimRun* run = s.GetRun(analysis);
        run->tests.push_back(std::move(test));
        return *run->tests.back();
    }
    // Each node as "<level> <text> [<data>]", in display order.
    static std::vector<std::string> Lines(const MeasurementTree& tree)
    {
        // Level 1 is a configuration, 2 a set-up, 3 an analysis, 4 a test and 5 a measurement. The
        // first test of a run reads "4 rise [0]".
        std::vector<std::string> lines;
        for (const int id : tree.Preorder()) {
            const MeasureTreeNode& n = tree.node(id);
            lines.push_back(std::to_string(static_cast<int>(n.level)) + " " + n.text + " [" + std::to_string(n.data) +
                            "]");
        }
        return lines;
    }
};

} // namespace

TEST_F(MeasurementTreeTest, ListsConfigurationsSetupsAnalysesTestsAndMeasurements)
{
    // The numbers and the names sort differently here: Alpha has number 1 but must be listed
    // before Zeta with number 0. "Empty" has no simulation and must not appear.
    source.configNames = {{0, "Zeta"}, {1, "Alpha"}, {2, "Empty"}};
    source.setups = {"Setup1", "Bench"};
    source.analyses["Bench"] = {1};
    // Becomes position 0 among the simulations, Bench becomes 1 and Alpha's Setup1 becomes 2.
    // These positions are the data of the set-up nodes.
    Simulation& zeta = AddSimulation(0, "Setup1");
    AddSimulation(1, "Bench");
    Simulation& alphaSetup1 = AddSimulation(1, "Setup1");
    AddSimulation(7, "Setup1"); // a configuration the drawing does not list
    AddTest(zeta, 3, "rise", {0, 1}, 9, 1);
    AddTest(zeta, 3, "", {0});             // no name: left out
    AddTest(zeta, 3, "empty", {});         // no measurement: left out
    AddTest(zeta, 3, "off", {2, 0}, 4, 0); // first measurement inactive
    AddTest(zeta, 3, "gone", {5, 1});      // vector 5 is not shown
    AddTest(zeta, 2, "script", {-1}, 2);   // script tests list no measurement
    AddTest(alphaSetup1, 0, "gain", {1});
    MeasurementTree tree(*d.doc, source);
    tree.Rebuild("Zeta", "Setup1");

    // The number in brackets is the configuration's number, the simulation's position, the
    // analysis kind, or the position of the test or measurement in its record. Positions count
    // entries that are left out: "off" is [3] because the unnamed and the empty test hold 1 and 2.
    // A test is marked with "//" when its first measurement is inactive, so "rise" stays unmarked.
    const std::vector<std::string> expected = {
        "1 Alpha [1]",  "2 Bench [1]",     "3 DC [1]",    "2 Setup1 [2]", "3 AC [0]",     "4 gain [0]",
        "5 V(out) [0]", "3 OP [2]",        "3 TRAN [3]",  "1 Zeta [0]",   "2 Setup1 [0]", "3 AC [0]",
        "3 OP [2]",     "4 script [0]",    "3 TRAN [3]",  "4 rise [0]",   "5 V(in) [0]",  "5 // V(out) [1]",
        "4 // off [3]", "5 // @r1[i] [0]", "5 V(in) [1]", "4 gone [4]",   "5 V(out) [1]",
    };
    EXPECT_EQ(Lines(tree), expected);
    // The run of every analysis the set-up defines exists afterwards.
    EXPECT_EQ(alphaSetup1.runs.size(), 3u);
    // One rebuild restores the current pair once, with the names it was given.
    ASSERT_EQ(source.restoredPairs.size(), 1u);
    EXPECT_EQ(source.restoredPairs[0], std::make_pair(std::string("Zeta"), std::string("Setup1")));
}

// A set-up that lost an analysis must not cost the user its tests: the run
// stays, with every test, and shows marked while it holds tests.
TEST_F(MeasurementTreeTest, AnalysisDroppedFromSetupDeletesNothing)
{
    Simulation& s = AddSimulation(0, "Setup1");
    CTest& rise = AddTest(s, 3, "rise", {0});
    // Calling GetRun is enough to create the run, and the result is not needed.
    s.GetRun(0); // an AC run without tests
    MeasurementTree tree(*d.doc, source);
    tree.Rebuild("Default", "Setup1");
    // Leaves only OP, so both the TRAN run with its test and the empty AC run are no longer part
    // of the set-up.
    source.analyses["Setup1"] = {2};
    // Rebuilding twice checks that a run is not dropped later either, when the tree already shows
    // it as missing from the set-up.
    tree.Rebuild("Default", "Setup1");
    tree.Rebuild("Default", "Setup1");

    ASSERT_NE(s.GetRun(3), nullptr);
    ASSERT_EQ(s.GetRun(3)->tests.size(), 1u);
    // Comparing the address shows that the very same test survived, not a copy made for the tree.
    EXPECT_EQ(s.GetRun(3)->tests[0].get(), &rise);
    EXPECT_EQ(s.runs.size(), 3u) << "the empty AC run stays too";
    // AC is gone from the display because its run holds no tests, while TRAN stays with a mark. OP
    // appears although it has no tests, since the set-up defines it.
    const std::vector<std::string> expected = {
        "1 Default [0]", "2 Setup1 [0]", "3 OP [2]", "3 TRAN (not in set-up) [3]", "4 rise [0]", "5 V(in) [0]"};
    EXPECT_EQ(Lines(tree), expected);
    const int orphan = tree.FindAnalysis(0, 3);
    ASSERT_GE(orphan, 0);
    EXPECT_FALSE(tree.node(orphan).inSetup);
    // Decoding a test reports the state of the analysis above it, so a caller need not walk up the
    // tree.
    EXPECT_FALSE(tree.Decode(tree.FindTest(0, 3, 0)).analysisInSetup);
    EXPECT_TRUE(messages.shown.empty());
}

// The pair opens on the first analysis the set-up runs, past a dropped one
// that sorts before it.
TEST_F(MeasurementTreeTest, SetupOpensOnAnAnalysisItRuns)
{
    Simulation& s = AddSimulation(0, "Setup1");
    AddTest(s, 0, "gain", {0});
    AddTest(s, 3, "rise", {1});
    // AC is dropped but keeps its test, so it is still listed, and ahead of TRAN.
    source.analyses["Setup1"] = {3};
    MeasurementTree tree(*d.doc, source);
    tree.Rebuild("Default", "Setup1");
    // Walks from the configuration to its first set-up and on to that set-up's first analysis, to
    // make sure the dropped one really comes first.
    ASSERT_EQ(tree.node(tree.node(tree.node(tree.roots()[0]).children[0]).children[0]).text, "AC (not in set-up)");
    EXPECT_EQ(tree.FindSetup("Default", "Setup1"), tree.FindTest(0, 3, 0));
}

TEST_F(MeasurementTreeTest, RefreshTouchesOnlyWhatChanged)
{
    Simulation& s = AddSimulation(0, "Setup1");
    for (int t = 0; t < 3; ++t)
        AddTest(s, 3, "t" + std::to_string(t), {0, 1});
    MeasurementTree tree(*d.doc, source);
    const MeasureTreeChanges first = tree.Rebuild("Default", "Setup1");
    // resynced names the parents whose list of children changed, and -1 stands for the level above
    // the roots. A first build reports just that, although every node is new.
    EXPECT_EQ(first.resynced, std::vector<int>{-1});
    // The node ids are kept from before the changes, so the checks below can tell a node that was
    // kept from one that was made again.
    const int t1 = tree.FindTest(0, 3, 1), t2 = tree.FindTest(0, 3, 2);
    const int m21 = tree.FindMeasurement(0, 3, 2, 1);

    SimRun& run = *s.GetRun(3);
    run.tests[2]->measurements[1]->enabled = false;
    // Disabling a measurement changes nothing but its text, so its node is the single entry in
    // retexted and no list of children is touched.
    const MeasureTreeChanges toggled = tree.RefreshAnalysis(0, 3);
    EXPECT_EQ(toggled.retexted, std::vector<int>{m21});
    EXPECT_TRUE(toggled.removed.empty());
    EXPECT_TRUE(toggled.resynced.empty());
    EXPECT_EQ(tree.node(m21).text, "// V(out)");

    const int t0 = tree.FindTest(0, 3, 0);
    // The two remaining tests move down by one position, from 1 and 2 to 0 and 1.
    run.tests.erase(run.tests.begin());
    const MeasureTreeChanges deleted = tree.RefreshAnalysis(0, 3);
    // removedTops holds just the topmost removed node, while removed also holds the nodes below
    // it. A view can delete one item there and forget three ids.
    EXPECT_EQ(deleted.removedTops, std::vector<int>{t0});
    EXPECT_EQ(deleted.removed.size(), 3u) << "the test and its two measurements";
    EXPECT_EQ(deleted.resynced, std::vector<int>{tree.FindAnalysis(0, 3)});
    EXPECT_TRUE(deleted.retexted.empty());
    // The others keep their nodes; their data follow the new positions.
    EXPECT_EQ(tree.FindTest(0, 3, 0), t1);
    EXPECT_EQ(tree.FindTest(0, 3, 1), t2);
    // m21 belonged to test 2 when its id was taken. After the deletion the same node has to lead
    // to position 1.
    EXPECT_EQ(tree.Decode(m21).test, 1);

    EXPECT_TRUE(tree.Rebuild("Default", "Setup1").Empty()) << "a rebuild of unchanged records changes nothing";
}

TEST_F(MeasurementTreeTest, SelectionDecodesIntoRecordPositions)
{
    // "Other" is not among the source's set-ups, so the tree leaves it out. It still occupies
    // position 0, which puts the first visible set-up at simulation 1.
    AddSimulation(0, "Other");
    Simulation& s = AddSimulation(0, "Setup1");
    AddTest(s, 3, "a", {0});
    AddTest(s, 3, "b", {0, 1, 2});
    MeasurementTree tree(*d.doc, source);
    tree.Rebuild("Default", "Setup1");
    const int root = tree.roots().front();
    struct Case {
        int node;
        MeasureTreeLevel level;
        int analysis, simulation, test, measurement, data;
    };
    // Above the level of analyses the kind is 4, as no single one is chosen, and levels below the
    // selected node give -1. The data repeats the node's own number, such as 2 for the third
    // measurement.
    const Case cases[] = {
        {root, MeasureTreeLevel::Configuration, 4, 0, -1, -1, 0},
        {-1, MeasureTreeLevel::Configuration, 4, 0, -1, -1, 0}, // nothing selected: the first root
        {tree.node(root).children.front(), MeasureTreeLevel::Setup, 4, 1, -1, -1, 1},
        {tree.FindAnalysis(1, 3), MeasureTreeLevel::Analysis, 3, 1, -1, -1, 3},
        {tree.FindTest(1, 3, 1), MeasureTreeLevel::Test, 3, 1, 1, -1, 1},
        {tree.FindMeasurement(1, 3, 1, 2), MeasureTreeLevel::Measurement, 3, 1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        const MeasureTreeSelection got = tree.Decode(c.node);
        EXPECT_EQ(got.level, c.level) << c.node;
        EXPECT_EQ(got.analysisKind, c.analysis) << c.node;
        EXPECT_EQ(got.simulation, c.simulation) << c.node;
        EXPECT_EQ(got.test, c.test) << c.node;
        EXPECT_EQ(got.measurement, c.measurement) << c.node;
        EXPECT_EQ(got.itemData, c.data) << c.node;
    }
    // Paths find their node again; the pair finds its first test.
    for (const int id : tree.Preorder())
        EXPECT_EQ(tree.NodeAtPath(tree.PathOf(id)), id);
    // The path leads to the first root, which has a single child, so position 5 does not exist.
    EXPECT_EQ(tree.NodeAtPath({0, 5}), -1);
    // Setup1's first analysis, AC, has no test to go down to.
    EXPECT_EQ(tree.FindSetup("Default", "Setup1"), tree.FindAnalysis(1, 0));
    EXPECT_EQ(tree.FindSetup("Default", "Nope"), -1);
    EXPECT_EQ(tree.FindSetup("default", "Setup1"), -1) << "names compare exactly";

    // This tree was never built, so there is no first root to fall back on and the level is None,
    // unlike the -1 case in the table.
    MeasurementTree empty(*d.doc, source);
    EXPECT_EQ(empty.Decode(-1).level, MeasureTreeLevel::None);
}

TEST_F(MeasurementTreeTest, MeasurementsRememberTheirNodePerViewSlot)
{
    Simulation& s = AddSimulation(0, "Setup1");
    CTest& test = AddTest(s, 3, "a", {0, 1});
    MeasurementTree first(*d.doc, source, 3);
    MeasurementTree second(*d.doc, source, 4);
    // A tree without a slot has nowhere in the measurement to store its node, yet it must still
    // find that node.
    MeasurementTree slotless(*d.doc, source, kNoMeasureViewSlot);
    first.Rebuild("Default", "Setup1");
    slotless.Rebuild("Default", "Setup1");
    second.Rebuild("Default", "Setup1");
    CMeasure* m = test.measurements[1].get();
    // The record stores the node id plus one, so 0 is free to mean that no node is known, as the
    // loop below expects of the unused slots.
    EXPECT_EQ(m->treeItems[3] - 1, first.FindMeasurement(0, 3, 0, 1));
    EXPECT_EQ(m->treeItems[4] - 1, second.FindMeasurement(0, 3, 0, 1));
    for (int slot : {0, 1, 2, 5, 15})
        EXPECT_EQ(m->treeItems[slot], 0) << slot;
    EXPECT_EQ(first.NodeOfMeasure(m), first.FindMeasurement(0, 3, 0, 1));
    EXPECT_EQ(slotless.NodeOfMeasure(m), slotless.FindMeasurement(0, 3, 0, 1));
    // A test has one field for all views, not one per slot, so the rebuild of `second`, which ran
    // last, decides its value.
    EXPECT_EQ(test.treeItem - 1, second.FindTest(0, 3, 0)) << "a test keeps the node of the last view rebuilt";

    MeasureViewSlots viewSlots;
    // Slots are handed out from 0 upwards. When all are taken, Take answers kNoMeasureViewSlot
    // instead of reusing one that is in use.
    for (int i = 0; i < kMeasureViewSlots; ++i)
        EXPECT_EQ(viewSlots.Take(), i);
    EXPECT_EQ(viewSlots.Take(), kNoMeasureViewSlot);
    // Slot 6 is the only free one after this, so the next Take has to return it.
    viewSlots.Release(6);
    EXPECT_EQ(viewSlots.Take(), 6);
    viewSlots.Clear();
    EXPECT_EQ(viewSlots.Take(), 0);
}

TEST_F(MeasurementTreeTest, RenamedVectorsAreReportedOncePerSetupBranch)
{
    source.setups = {"Setup1", "Setup2"};
    source.analyses["Setup2"] = {3};
    AddTest(AddSimulation(0, "Setup1"), 3, "a", {0});
    AddTest(AddSimulation(0, "Setup2"), 3, "b", {0});
    // Each pair is old name, then new name, while the message prints the new one first.
    source.renamed = {{"V(n1)", "V(in)"}, {"@r7[i]", "@r1[i]"}};
    MeasurementTree tree(*d.doc, source);
    tree.Rebuild("Default", "Setup1");
    // Two set-ups are built but one message appears, because the first take empties the source's
    // list.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The following vector names have changed\n\n"
                                      "New                  Old\n\n"
                                      "V(in)                V(n1)\n"
                                      "@r1[i]               @r7[i]\n");
    EXPECT_EQ(messages.shown[0].caption, "");
    EXPECT_EQ(messages.shown[0].style, platform::mb::Ok | platform::mb::IconError);
}

TEST(MeasurementTreeNames, SetupNamesEndAtAnEmptyName)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    // Names are separated by line breaks, and the first empty name ends the list, so "B" is lost
    // in the third case and "A" in the fourth. The last name needs no line break after it.
    const Case cases[] = {
        {"", {}}, {"A\nB\n", {"A", "B"}}, {"A\n\nB\n", {"A"}}, {"\nA\n", {}}, {"Only", {"Only"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSetupNames(c.text), c.names) << c.text;
}

// The view shows the tree, and a refresh leaves the items it did not
// change (and the user's selection) alone.
TEST_F(MeasurementTreeTest, ViewKeepsItemsAcrossRefreshes)
{
    Simulation& s = AddSimulation(0, "Setup1");
    for (int t = 0; t < 3; ++t)
        AddTest(s, 3, "t" + std::to_string(t), {0, 1});
    MeasurementTree tree(*d.doc, source);
    CMeasurementTreeView view;
    int userChanges = 0;
    // Counts what the view reports as a change of selection. Applying a refresh must not add to
    // it.
    view.onSelectionChanged = [&] { ++userChanges; };
    view.Apply(tree, tree.Rebuild("Default", "Setup1"));
    ASSERT_EQ(view.topLevelItemCount(), 1);
    // Reads the texts back from the items themselves, in tree order, so they can be compared with
    // the nodes.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const int id : tree.Preorder())
            out.push_back(platform::fromQString(view.ItemOf(id)->text(0)));
        return out;
    };
    std::vector<std::string> shown;
    for (const int id : tree.Preorder())
        shown.push_back(tree.node(id).text);
    EXPECT_EQ(texts(), shown);
    // After the first build the tree is open down to the tests, while the tests stay closed over
    // their measurements.
    EXPECT_TRUE(view.ItemOf(tree.FindAnalysis(0, 3))->isExpanded());
    EXPECT_FALSE(view.ItemOf(tree.FindTest(0, 3, 1))->isExpanded());

    const int t2 = tree.FindTest(0, 3, 2);
    // Kept as a pointer, because the checks below ask for the same item and not just for an equal
    // text.
    QTreeWidgetItem* t2Item = view.ItemOf(t2);
    ASSERT_TRUE(view.SelectNode(t2));
    EXPECT_EQ(userChanges, 1);
    SimRun& run = *s.GetRun(3);
    // Two changes go into one refresh: t0 disappears, and the former t1, now at position 0, gets a
    // new name. t2 itself changes only its position.
    run.tests.erase(run.tests.begin());
    run.tests[0]->userName = "renamed";
    view.Apply(tree, tree.RefreshAnalysis(0, 3));
    EXPECT_EQ(view.ItemOf(t2), t2Item);
    EXPECT_EQ(view.currentItem(), t2Item);
    EXPECT_EQ(view.SelectedNode(), t2);
    // Still 1 from the SelectNode call: the refresh kept the selection and reported no change of
    // its own.
    EXPECT_EQ(userChanges, 1);
    QTreeWidgetItem* analysis = view.ItemOf(tree.FindAnalysis(0, 3));
    ASSERT_EQ(analysis->childCount(), 2);
    EXPECT_EQ(platform::fromQString(analysis->child(0)->text(0)), "renamed");
    EXPECT_EQ(analysis->child(1), t2Item);

    // The new test goes to the end of the run, so its item must be added as the third child of the
    // analysis item fetched above, which is still in use.
    AddTest(s, 3, "new", {2});
    view.Apply(tree, tree.RefreshAnalysis(0, 3));
    ASSERT_EQ(analysis->childCount(), 3);
    EXPECT_EQ(platform::fromQString(analysis->child(2)->text(0)), "new");
    EXPECT_EQ(platform::fromQString(analysis->child(2)->child(0)->text(0)), "@r1[i]");

    // Clear returns the removal of every node as changes, so emptying the view takes the same path
    // as any other refresh.
    view.Apply(tree, tree.Clear());
    EXPECT_EQ(view.topLevelItemCount(), 0);
    // An id whose node was removed gives null, so the view has to forget the id together with its
    // item.
    EXPECT_EQ(view.ItemOf(t2), nullptr);
}

// The view test creates a real tree widget, and Qt widgets need an existing QApplication.
KORVALEN_TEST_APPLICATION(QApplication);
