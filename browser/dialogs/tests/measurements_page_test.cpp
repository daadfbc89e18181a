// The Measurements page on a document over the fake drawing: when the tree
// is built, which buttons a selection allows, what Delete removes and
// selects afterwards (and that nothing goes without a Yes), "Edit Tol"
// walking the measurements, "Edit Test Group" renaming a test in place,
// "Set Nominal" on a branch, vector names that changed, and the page's
// window driving the same.
#include "browser/dialogs/measurements_page.h"
#include "browser/dialogs/set_nominal.h"
#include "browser/dialogs/ui/measurements_page.h"
#include "browser/netlist/test_records.h"
#include "browser/tests/fake_drawing.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace browser;
using namespace browsertest;

namespace {

// Answers "Set Measurement Limits" with a request and counts its uses.
struct LimitsUi : BrowserUi {
    // Left unset, this stands for Cancel: the window returns false and the request stays as the
    // caller filled it.
    std::optional<LimitRequest> answer;
    // Cancelled uses count too, because the counter rises before the answer is looked at. The "Set
    // Nominal" test therefore ends at 3 after one Cancel and two accepted requests.
    int asked = 0;
    bool RunSetMeasurementLimits(SpiceDoc&, LimitRequest& request) override
    {
        ++asked;
        if (!answer)
            return false;
        request = *answer;
        return true;
    }
};

// Fixture with one configuration, one simulation record and two analyses. The drawing is declared
// after the application and the UI, so it is destroyed first, while the application it was built
// on still exists.
class MeasurementsPageTest : public ::testing::Test {
protected:
    platform::ScopedRecordingMessages messages;
    CBrowserApp app;
    LimitsUi ui;
    std::unique_ptr<Drawing> d;
    // Borrowed from the document, which owns the record. It is valid as long as that record stays
    // in doc().simulations.
    Simulation* simulation = nullptr;

    void SetUp() override
    {
        app.SetUi(&ui);
        d = std::make_unique<Drawing>(app);
        // Two resistors in series from "in" over "out" to ground. They supply the vector names the
        // tests expect: index 0 reads V(in), index 1 V(out) and index 2 @R1[i].
        AddPart(*d, "R", "1k", {"in", "out"});
        AddPart(*d, "R", "1k", {"out", "0"});
        // The tests reach TRAN as analysis 3. OP usually has no test, which lets them check that
        // the page opens on an analysis that is still empty.
        d->fake->analyses = {{"TRAN", ".tran 1n 1u"}, {"OP", ".op"}};
        d->doc->SelectConfig(0);
        auto record = std::make_unique<Simulation>();
        // Has to match the configuration selected above, since the tests look up this record's
        // nodes under configuration 0.
        record->configNumber = 0;
        record->setupName = "Setup1";
        d->doc->simulations.push_back(std::move(record));
        // Read back from the document because the local pointer is empty after the move.
        simulation = d->doc->simulations.back().get();
    }
    SpiceDoc& doc() { return *d->doc; }
    // A test measuring vectors 0 .. count-1 of the configuration.
    CTest& AddTest(int analysis, const std::string& name, int count, int kind = 4)
    {
        auto test = std::make_unique<CTest>();
        test->userName = name;
        test->kind = kind;
        for (int i = 0; i < count; ++i) {
            auto m = std::make_unique<CMeasure>();
            // Kind 2 is the script test, whose measurement refers to no vector. The default kind 4
            // is a function test, with each measurement tied to the vector of its own index.
            m->vectorIndex = kind == 2 ? -1 : i;
            // Each measurement starts with its index as nominal, so a later 42 or 2.5 shows that
            // it was stored, and measurement 0 still at 0 shows that it was left alone.
            m->nominal = i;
            test->measurements.push_back(std::move(m));
        }
        // The run is dereferenced without a check, so GetRun has to yield one even when the record
        // holds none. The Delete test depends on this when it clears the runs and then adds tests.
        SimRun* run = simulation->GetRun(analysis);
        run->tests.push_back(std::move(test));
        // The test is held by a unique pointer, so this reference survives later additions to the
        // run. It ends when the test itself is deleted.
        return *run->tests.back();
    }
    // A fault tree of the document that lists the test as its step 1.
    FaultList& FaultListWith(CTest& test)
    {
        auto list = std::make_unique<FaultList>();
        // The list holds plain pointers to tests it does not own, and sequenceNumbers runs
        // parallel to them: entry i of one belongs to entry i of the other.
        list->tests = {&test};
        list->sequenceNumbers = {1};
        doc().faultLists.push_back(std::move(list));
        return *doc().faultLists.back();
    }
    static std::string Text(const MeasurementsPageRules& page, int node)
    {
        // A failed lookup of -1 becomes a readable text in the failure message instead of an index
        // outside the tree.
        return node >= 0 ? page.tree().node(node).text : std::string("<none>");
    }
    // Gives each test as name and measurement count. Test "b" with three measurements reads "b/3",
    // so losing one measurement shows up as clearly as losing the whole test.
    std::vector<std::string> TestNames(int analysis)
    {
        std::vector<std::string> names;
        for (const auto& t : simulation->GetRun(analysis)->tests)
            names.push_back(t->userName + "/" + std::to_string(t->measurements.size()));
        return names;
    }
};

} // namespace

// The button rules are plain functions of the readiness, the selection and the test's kind, so
// this test needs neither document nor page.
TEST(MeasurementsPageButtons, FollowTheSelection)
{
    auto at = [](MeasureTreeLevel level, int test, int measurement, bool inSetup = true) {
        MeasureTreeSelection s;
        s.level = level;
        s.test = test;
        s.measurement = measurement;
        // The comparison relies on the levels being ordered from the configuration down to the
        // measurement. Analysis, Test and Measurement get kind 3 here, and the two levels above
        // get 4.
        s.analysisKind = level >= MeasureTreeLevel::Analysis ? 3 : 4;
        s.analysisInSetup = inSetup;
        return s;
    };
    struct Case {
        const char* what;
        bool ready;
        MeasureTreeSelection selection;
        int testKind;
        bool add, editTol, remove, editTestGroup;
    };
    // Add needs a ready page and an analysis that is still in the set-up; once the analysis has
    // left, Delete takes its place. A script test allows "Edit Tol" on the test itself because it
    // has a single measurement to edit, while a function test needs one of its measurements
    // selected. "Edit Test Group" belongs to tests alone.
    const Case cases[] = {
        {"configuration", true, at(MeasureTreeLevel::Configuration, -1, -1), 0, false, false, false, false},
        {"set-up", true, at(MeasureTreeLevel::Setup, -1, -1), 0, false, false, false, false},
        {"analysis", true, at(MeasureTreeLevel::Analysis, -1, -1), 0, true, false, false, false},
        {"analysis, page not ready", false, at(MeasureTreeLevel::Analysis, -1, -1), 0, false, false, false, false},
        {"analysis left the set-up", true, at(MeasureTreeLevel::Analysis, -1, -1, false), 0, false, false, true, false},
        {"function test", true, at(MeasureTreeLevel::Test, 0, -1), 4, false, false, true, true},
        {"script test", true, at(MeasureTreeLevel::Test, 0, -1), 2, false, true, true, true},
        {"measurement", true, at(MeasureTreeLevel::Measurement, 0, 1), 4, false, true, true, false},
    };
    for (const Case& c : cases) {
        const MeasurePageButtons b = ButtonsFor(c.ready, c.selection, SelectionFlags(c.selection, c.testKind));
        EXPECT_EQ(b.add, c.add) << c.what;
        EXPECT_EQ(b.editTol, c.editTol) << c.what;
        // "Set Nominal" has no column in the table because it is expected in every row, even for
        // the page that is not ready.
        EXPECT_TRUE(b.setNominal) << c.what;
        EXPECT_EQ(b.remove, c.remove) << c.what;
        EXPECT_EQ(b.editTestGroup, c.editTestGroup) << c.what;
    }
}

TEST_F(MeasurementsPageTest, DrawingWithoutSetupsLeavesThePageUnready)
{
    // Cleared before the page is activated, since the activation decides whether the page is
    // ready. The test added next proves that an existing record does not fill the tree by itself.
    d->fake->setupName.clear();
    AddTest(3, "rise", 1);
    MeasurementsPageRules page(doc());
    const MeasurePageUpdate update = page.Activate();
    EXPECT_FALSE(page.ready());
    EXPECT_TRUE(update.changes.Empty());
    EXPECT_EQ(page.tree().NodeCount(), 0);
    // Selecting no node must also work on an empty tree, as -1 is what a view without a current
    // item has to offer.
    page.UpdateSelection(-1);
    EXPECT_FALSE(page.Buttons().add);
}

TEST_F(MeasurementsPageTest, ActivationBuildsOnceAndRebuildsWhenAnotherPageChangedTheDesign)
{
    AddTest(3, "rise", 2);
    MeasurementsPageRules page(doc());
    const MeasurePageUpdate first = page.Activate();
    ASSERT_TRUE(page.ready());
    EXPECT_TRUE(first.expandLevels);
    EXPECT_EQ(Text(page, first.select), "OP") << "the pair's first analysis, which has no test";
    // A second activation with nothing changed reports no changes, so the user's place in the tree
    // is not disturbed.
    EXPECT_TRUE(page.Activate().changes.Empty());

    // Adding the test straight to the record tells the page nothing. The next activation stays
    // empty until another page reports that it changed the design.
    AddTest(3, "fall", 1);
    EXPECT_TRUE(page.Activate().changes.Empty()) << "nothing asked for a refresh";
    // Closing the Test Configurations page is what requests the refresh. The next activation
    // rebuilds the tree and uses the request up, which is why the counter is expected back at 0.
    doc().OnDialogClosed(SimulationPage::TestConfigurations);
    const MeasurePageUpdate again = page.Activate();
    EXPECT_FALSE(again.changes.Empty());
    EXPECT_GE(page.tree().FindTest(0, 3, 1), 0);
    EXPECT_EQ(doc().pageRefresh.measurements, 0);
}

TEST_F(MeasurementsPageTest, DeleteAsksAndSelectsTheNeighbour)
{
    struct Case {
        const char* what;
        // Both are indexes within the TRAN run: a test with measurement -1 selects the test node,
        // otherwise the measurement node below it.
        int test, measurement; // the selection (-1: none)
        int answer;
        std::vector<std::string> left;
        std::string selected;
    };
    // The selection goes to the item that moves into the gap, or to the one before it at the end
    // of the list. Deleting "b" at index 1 selects "c", while deleting "c" at index 2 selects "b".
    // Measurement 0 of "b" gives way to V(out), and so does measurement 2, which has none after
    // it. A test that loses its only measurement goes with it, so the last row selects the
    // neighbouring test.
    const Case cases[] = {
        {"No keeps everything", 1, -1, platform::id::No, {"a/2", "b/3", "c/1"}, "b"},
        {"a test", 1, -1, platform::id::Yes, {"a/2", "c/1"}, "c"},
        {"the last test", 2, -1, platform::id::Yes, {"a/2", "b/3"}, "b"},
        {"one of several measurements", 1, 2, platform::id::Yes, {"a/2", "b/2", "c/1"}, "V(out)"},
        {"the first measurement", 1, 0, platform::id::Yes, {"a/2", "b/2", "c/1"}, "V(out)"},
        {"the only measurement", 2, 0, platform::id::Yes, {"a/2", "b/3"}, "b"},
    };
    for (const Case& c : cases) {
        // Each case starts from the same three tests, and the page is built afterwards so that its
        // tree refers to the new ones.
        simulation->runs.clear();
        AddTest(3, "a", 2);
        AddTest(3, "b", 3);
        AddTest(3, "c", 1);
        MeasurementsPageRules page(doc());
        page.Activate();
        const int node = c.measurement < 0 ? page.tree().FindTest(0, 3, c.test)
                                           : page.tree().FindMeasurement(0, 3, c.test, c.measurement);
        ASSERT_GE(node, 0) << c.what;
        // Drops what earlier cases recorded, so the count of exactly one question below belongs to
        // this Delete alone.
        messages.clear();
        messages.answer(c.answer);
        const MeasurePageUpdate update = page.Delete(node);
        ASSERT_EQ(messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(messages.shown[0].text, "Is it OK to remove the selected items?");
        EXPECT_EQ(messages.shown[0].style, platform::mb::YesNo | platform::mb::IconError);
        EXPECT_EQ(TestNames(3), c.left) << c.what;
        // The neighbour is compared only after a Yes. After a No the update has to be empty, which
        // leaves the view as it was.
        if (c.answer == platform::id::Yes)
            EXPECT_EQ(Text(page, update.select), c.selected) << c.what;
        else
            EXPECT_TRUE(update.changes.Empty()) << c.what;
    }
}

TEST_F(MeasurementsPageTest, DeletingTheLastTestKeepsTheAnalysis)
{
    CTest& only = AddTest(3, "only", 1);
    // Lists the test before it is deleted, so that the deletion has a reference to clear up. An
    // entry left behind would point to a test that no longer exists.
    FaultList& faults = FaultListWith(only);
    MeasurementsPageRules page(doc());
    page.Activate();
    messages.answer(platform::id::Yes);
    const MeasurePageUpdate update = page.Delete(page.tree().FindTest(0, 3, 0));
    EXPECT_TRUE(simulation->GetRun(3)->tests.empty());
    EXPECT_TRUE(faults.tests.empty()) << "a fault tree must not keep a deleted test";
    EXPECT_TRUE(faults.sequenceNumbers.empty());
    // With no sibling left, the selection moves up to the parent. The analysis is still in the
    // set-up, so its node stays although its run is empty.
    EXPECT_EQ(Text(page, update.select), "TRAN");

    // Forgets the question asked for the test, so the check below proves that these two nodes are
    // refused without asking anything.
    messages.clear();
    for (const int node : {page.tree().roots().front(), page.tree().FindAnalysis(0, 3)})
        EXPECT_TRUE(page.Delete(node).changes.Empty());
    EXPECT_TRUE(messages.shown.empty()) << "configurations and analyses are not deleted";
}

// The analysis left the set-up: its tests stay until the user deletes the
// run here.
TEST_F(MeasurementsPageTest, RunOfADroppedAnalysisGoesOnlyOnTheUsersWord)
{
    CTest& rise = AddTest(3, "rise", 1);
    FaultList& faults = FaultListWith(rise);
    MeasurementsPageRules page(doc());
    page.Activate();
    // The drawing changes first and the page is marked afterwards. The rebuild compares the stored
    // run with the analyses that remain and keeps the run as an orphan.
    d->fake->analyses.erase("TRAN");
    page.MarkDirty();
    page.RebuildIfDirty(-1);
    const int orphan = page.tree().FindAnalysis(0, 3);
    ASSERT_GE(orphan, 0);
    EXPECT_EQ(Text(page, orphan), "TRAN (not in set-up)");
    page.UpdateSelection(orphan);
    EXPECT_TRUE(page.Buttons().remove);
    EXPECT_FALSE(page.Buttons().add);

    messages.answer(platform::id::No);
    page.Delete(orphan);
    ASSERT_EQ(TestNames(3), std::vector<std::string>{"rise/1"});
    messages.answer(platform::id::Yes);
    // The node number can be used again because the No before it left the tree unchanged.
    const MeasurePageUpdate update = page.Delete(orphan);
    // Looks through the runs directly, as GetRun would yield a run even when none is stored. The
    // run itself has to be gone, not merely emptied.
    EXPECT_EQ(
        std::count_if(simulation->runs.begin(), simulation->runs.end(), [](const auto& r) { return r->analysis == 3; }),
        0);
    EXPECT_EQ(page.tree().FindAnalysis(0, 3), -1);
    EXPECT_EQ(Text(page, update.select), "Setup1");
    EXPECT_TRUE(faults.tests.empty());
}

TEST_F(MeasurementsPageTest, EditTolWalksTheMeasurements)
{
    CTest& function = AddTest(3, "rise", 3);
    CTest& script = AddTest(3, "script", 1, 2);
    MeasurementsPageRules page(doc());
    page.Activate();
    std::vector<std::string> shown;
    std::vector<int> answers;
    // Plays the limits window. It records the label beside the text of the node, which shows that
    // the window and the tree are on the same measurement, then enters values and returns the next
    // prepared answer. The answers must cover every call expected.
    auto ask = [&](ToleranceLimits& limits, int node) {
        shown.push_back(limits.nominalLabel + "@" + Text(page, node));
        limits.highPercent = 5;
        limits.nominal = 42;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    // From the second measurement: Next, Next (wraps), Cancel.
    answers = {1053, 1053, platform::id::Cancel};
    // The walk goes from measurement 1 to 2 and wraps to 0. Next stores what was entered before
    // moving on, so measurements 1 and 2 are changed and the call returns true although it ends
    // with Cancel.
    EXPECT_TRUE(page.EditTolerances(page.tree().FindMeasurement(0, 3, 0, 1), ask));
    EXPECT_EQ(shown, (std::vector<std::string>{"V(out)@V(out)", "@R1[i]@@R1[i]", "V(in)@V(in)"}));
    // The window works in percent and the measurement in fractions: 5 is stored as 0.05.
    EXPECT_DOUBLE_EQ(function.measurements[1]->relativeHigh, 0.05);
    EXPECT_DOUBLE_EQ(function.measurements[2]->nominal, 42);
    EXPECT_DOUBLE_EQ(function.measurements[0]->nominal, 0) << "Cancel stores nothing";

    // A script test edits its one measurement; Next opens it again.
    shown.clear();
    answers = {1053, platform::id::Ok};
    EXPECT_TRUE(page.EditTolerances(page.tree().FindTest(0, 3, 1), ask));
    // A script measurement has no vector to be named after, so the window shows the name of its
    // test.
    EXPECT_EQ(shown, (std::vector<std::string>{"script@script", "script@script"}));
    EXPECT_DOUBLE_EQ(script.measurements[0]->nominal, 42);

    // A function test without a measurement selected: nothing to edit.
    answers = {platform::id::Ok};
    // Even a waiting OK gives false here, since a function test does not say which of its
    // measurements is meant.
    EXPECT_FALSE(page.EditTolerances(page.tree().FindTest(0, 3, 0), ask));
}

TEST_F(MeasurementsPageTest, EditTestGroupRenamesTheTestInPlace)
{
    AddTest(3, "rise", 1);
    MeasurementsPageRules page(doc());
    page.Activate();
    const int node = page.tree().FindTest(0, 3, 0);
    int refreshed = 0;
    // Stands for the results display, which has to be told when a test's name changes but not when
    // only its description does.
    page.refreshResults = [&] { ++refreshed; };
    const MeasurePageUpdate described = page.EditTestGroup(node, [](TestGroupFields& f) {
        f.description = "only the description";
        return true;
    });
    EXPECT_TRUE(described.changes.Empty());
    EXPECT_EQ(refreshed, 0);
    const MeasurePageUpdate renamed = page.EditTestGroup(node, [](TestGroupFields& f) {
        EXPECT_EQ(f.userName, "rise");
        f.userName = "rise time";
        return true;
    });
    // Only the text of the one node is reported. The tree is not rebuilt, so the node number stays
    // valid for the checks that follow.
    EXPECT_EQ(renamed.changes.retexted, std::vector<int>{node});
    EXPECT_EQ(Text(page, node), "rise time");
    EXPECT_EQ(renamed.select, node);
    EXPECT_EQ(refreshed, 1);
    // The callback has already written the new name when it returns false. The name must not reach
    // the test, so the fields are applied only after true.
    EXPECT_TRUE(page.EditTestGroup(node,
                                   [](TestGroupFields& f) {
                                       f.userName = "cancelled";
                                       return false;
                                   })
                    .changes.Empty());
    EXPECT_EQ(simulation->GetRun(3)->tests[0]->userName, "rise time");
}

TEST_F(MeasurementsPageTest, SetNominalAppliesToTheSelectedBranch)
{
    CTest& rise = AddTest(3, "rise", 2);
    CTest& bias = AddTest(2, "bias", 1);
    for (CTest* t : {&rise, &bias})
        for (auto& m : t->measurements) {
            // The request takes the nominal from the last measurement, so each measurement needs a
            // measured status and a value that differs from its starting nominal.
            m->status = MeasureStatus::Measured;
            m->measuredValue = 2.5;
        }
    MeasurementsPageRules page(doc());
    page.Activate();
    LimitRequest request;
    request.methods.nominal = NominalMethod::LastMeasurement;
    // No answer has been set yet, so the limits window is cancelled and no measurement is counted.
    EXPECT_EQ(page.SetNominal(page.tree().FindTest(0, 3, 0)), 0) << "Cancel";
    ui.answer = request;
    EXPECT_EQ(page.SetNominal(page.tree().FindMeasurement(0, 3, 0, 1)), 1);
    EXPECT_DOUBLE_EQ(rise.measurements[1]->nominal, 2.5);
    EXPECT_DOUBLE_EQ(rise.measurements[0]->nominal, 0);
    const int setup = page.tree().node(page.tree().roots().front()).children.front();
    // The result counts the measurements that were set: two of "rise" and one of "bias". The one
    // already at 2.5 counts again.
    EXPECT_EQ(page.SetNominal(setup), 3) << "a set-up: every analysis";
    EXPECT_DOUBLE_EQ(bias.measurements[0]->nominal, 2.5);
    EXPECT_EQ(ui.asked, 3);
}

// A vector named after a node that was renamed shows the new name, and the
// change is reported once with the old one.
TEST_F(MeasurementsPageTest, RenamedNodeShowsItsNewNameAndIsReportedOnce)
{
    AddTest(3, "rise", 2);
    MeasurementsPageRules page(doc());
    page.Activate();
    const int out = page.tree().FindMeasurement(0, 3, 0, 1);
    ASSERT_EQ(Text(page, out), "V(out)");
    messages.clear();
    // The node joins both resistors, so it has to be renamed on each part that touches it for the
    // circuit to stay connected.
    for (auto& placed : d->fake->configs[0].parts)
        for (auto& node : placed.nodes)
            if (node == "out")
                node = "vout";
    // Both sides need telling: the drawing that its netlist changed and the page that its tree may
    // be out of date.
    d->fake->dirty = true;
    page.MarkDirty();
    const MeasurePageUpdate update = page.RebuildIfDirty(-1);
    EXPECT_EQ(update.changes.retexted, std::vector<int>{out});
    EXPECT_EQ(Text(page, out), "V(vout)");
    ASSERT_EQ(messages.shown.size(), 1u);
    // The new name stands first and the old one after it, padded into columns.
    EXPECT_NE(messages.shown[0].text.find("V(vout)              V(out)\n"), std::string::npos)
        << messages.shown[0].text;
    page.MarkDirty();
    page.RebuildIfDirty(-1);
    // The recording was not cleared, so a count still at 1 means that the second rebuild reported
    // nothing.
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(MeasurementsPageTest, PageWindowFollowsTheSelection)
{
    AddTest(3, "rise", 2);
    AddTest(3, "fall", 1);
    CMeasurementsPage window(doc());
    window.OnActivated();
    auto button = [&](int id) { return korvalen::FindControl<QPushButton>(window, id); };
    CMeasurementTreeView& view = window.treeView();
    EXPECT_EQ(platform::fromQString(view.currentItem()->text(0)), "OP");
    EXPECT_FALSE(button(CMeasurementsPage::kDelete)->isEnabled());
    // Node numbers belong to the rules' tree and items to the view. ItemOf leads from one to the
    // other, and changing the current item is what updates the buttons.
    view.setCurrentItem(view.ItemOf(window.rules().tree().FindTest(0, 3, 0)));
    EXPECT_TRUE(button(CMeasurementsPage::kDelete)->isEnabled());
    EXPECT_TRUE(button(CMeasurementsPage::kEditTestGroup)->isEnabled());
    EXPECT_FALSE(button(CMeasurementsPage::kEditTol)->isEnabled());
    EXPECT_FALSE(button(CMeasurementsPage::kAdd)->isEnabled()) << "no wizard handed in";

    const int measurement = window.rules().tree().FindMeasurement(0, 3, 0, 0);
    view.setCurrentItem(view.ItemOf(measurement));
    EXPECT_TRUE(button(CMeasurementsPage::kEditTol)->isEnabled());
    EXPECT_FALSE(button(CMeasurementsPage::kEditTestGroup)->isEnabled());
    // Selecting in the tree also sets the document's current analysis and simulation, which are
    // shared with whatever else reads the document.
    EXPECT_EQ(doc().measureAnalysis, 3);
    EXPECT_EQ(doc().currentSimulation, 0);

    // Set before the selection changes, because the buttons are worked out again on that change.
    // Add is offered on an analysis once there is a wizard to run.
    window.runWizard = [](SpiceDoc&, const MeasureTreeSelection&) { return false; };
    view.setCurrentItem(view.ItemOf(window.rules().tree().FindAnalysis(0, 3)));
    EXPECT_TRUE(button(CMeasurementsPage::kAdd)->isEnabled());

    // Added behind the page's back, so only the explicit refresh makes the third test appear in
    // the view.
    AddTest(3, "later", 1);
    window.RefreshNow();
    EXPECT_EQ(view.ItemOf(window.rules().tree().FindAnalysis(0, 3))->childCount(), 3);
    view.setCurrentItem(view.ItemOf(window.rules().tree().FindTest(0, 3, 0)));
    // The answer has to be waiting before the click, since the question is asked while the click
    // is being handled.
    messages.answer(platform::id::Yes);
    button(CMeasurementsPage::kDelete)->click();
    EXPECT_EQ(TestNames(3), (std::vector<std::string>{"fall/1", "later/1"}));
    // "rise" was at index 0, so "fall" moves into its place and becomes current.
    EXPECT_EQ(platform::fromQString(view.currentItem()->text(0)), "fall");
    EXPECT_EQ(view.ItemOf(window.rules().tree().FindAnalysis(0, 3))->childCount(), 2);
}

// The page window is made of widgets, and Qt requires a QApplication to exist before the first
// widget is created.
KORVALEN_TEST_APPLICATION(QApplication);
