// The fault-tree design window's rules on a drawing with 12 failures and
// three tests of six measurements: the test list and sequences, candidates
// sorted by entropy under the guard band and kind, building a tree step by
// step and at once, deleting steps, Recalc, the reports and Zap.
#include "browser/dialogs/fault_tree_window.h"
#include "browser/netlist/fault_tree_reports.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/failure.h"
#include "browser/tests/fault_tree_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace browser;

namespace {

using faulttreefixture::FaultTreeFixture;

// The fixture's three tests in one fault list of the document, all in
// sequence 1, and a designer opened on it.
struct FtwSetup {
    // Members are destroyed in reverse order, so the fixture with its document comes first and the
    // designer last. The designer must go before the document, the memory and the vectors its
    // callbacks write to.
    FaultTreeFixture fx;
    FaultTreeWindowMemory memory;
    std::vector<std::string> errors;
    std::vector<std::string> changeReports;
    std::vector<std::string> opened;
    int beeps = 0;
    std::unique_ptr<FaultTreeDesigner> designer;

    // Without a sequence each test gets -1, which means outside every sequence; AutoBuild then has
    // nothing to work with.
    explicit FtwSetup(bool withSequence = true)
    {
        auto list = std::make_unique<FaultList>();
        list->name = "Output stage";
        for (CTest* t : fx.tests) {
            // The list holds plain pointers to tests it does not own. Tests and sequence numbers
            // are parallel vectors, so each push to one needs a push to the other.
            list->tests.push_back(t);
            list->sequenceNumbers.push_back(withSequence ? 1 : -1);
        }
        fx.doc().faultLists.push_back(std::move(list));
        // Set before the designer is built, so the first candidate list already includes splits
        // close to a limit.
        memory.settings.guardBandFraction = 0.0;
        FaultTreeWindowServices services;
        // The callbacks capture this setup by its address, so an FtwSetup must stay where it was
        // made.
        services.showError = [this](const std::string& m) { errors.push_back(m); };
        services.beep = [this] { ++beeps; };
        services.showChangeReport = [this](const std::string& r) { changeReports.push_back(r); };
        services.openInTextEditor = [this](const std::string& p) {
            opened.push_back(p);
            return true;
        };
        designer = std::make_unique<FaultTreeDesigner>(fx.doc(), memory, services);
        designer->Open();
    }
    // This is the document's first list, which stops being the designer's current one once NewList
    // has been called.
    FaultList& list() { return *fx.doc().faultLists.front(); }
    FaultTreeDesigner& d() { return *designer; }
};

// Collects the descriptions in the order ForEachFaultStep visits the steps. The size of the result
// also serves as the number of steps in a subtree.
std::vector<std::string> FtwStepLabels(const FaultTreeNode* root)
{
    std::vector<std::string> labels;
    ForEachFaultStep(root, [&](const FaultTreeNode& n) { labels.push_back(n.description); });
    return labels;
}

// The row's own entropy is a text for display, so the order is checked on the number in its group.
double FtwEntropy(const FaultCandidateRow& row)
{
    return row.group->entropy;
}

} // namespace

TEST(FaultTreeWindow, OpeningListsTestsSequencesAndCandidatesByEntropy)
{
    FtwSetup s;
    // A list entry whose test is gone is shown once and dropped; a fourth
    // test of the document joins the list outside every sequence.
    CTest gone, goneInSequence;
    // These two tests live on the stack and belong to no configuration, which is what makes them
    // "gone" for the designer.
    s.list().tests.push_back(&gone);
    // No other test uses 7, so it would show up in the combo if the dropped entry were still
    // counted.
    s.list().sequenceNumbers.push_back(7);
    s.list().tests.push_back(&goneInSequence);
    s.list().sequenceNumbers.push_back(1);
    SimRun* ac = s.fx.simulation->GetRun(static_cast<int>(AnalysisKind::AC));
    ac->tests.push_back(std::make_unique<CTest>());
    ac->tests.back()->userName = "Phase";
    // The setup has already opened the designer once. The document has changed since, and opening
    // again brings the list up to date.
    s.d().Open();

    const auto& rows = s.d().TestRows();
    // Three tests of the fixture, the new "Phase" and the two that are gone. The gone ones come
    // last, although they were in the list before "Phase" joined.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].testName, "Trise");
    EXPECT_EQ(rows[0].configName, "Default");
    EXPECT_EQ(rows[0].analysisName, "TRAN");
    EXPECT_EQ(rows[0].sequence, 1);
    EXPECT_EQ(rows[3].testName, "Phase");
    EXPECT_EQ(rows[3].analysisName, "AC");
    EXPECT_EQ(rows[3].sequence, -4); // -(row + 1): in no sequence
    for (std::size_t row : {4u, 5u}) {
        EXPECT_EQ(rows[row].test, nullptr);
        EXPECT_EQ(rows[row].testName, "no_test");
        EXPECT_EQ(rows[row].configName, "Unknown");
    }
    // The one in the current sequence is passed over with a beep.
    EXPECT_GT(s.beeps, 0);
    // Rows and list part ways here: six rows are shown but four entries are kept, and both vectors
    // shrink together.
    EXPECT_EQ(s.list().tests.size(), 4u);
    EXPECT_EQ(s.list().sequenceNumbers, (std::vector<std::int32_t>{1, 1, 1, -4}));
    // Only the test that is gone carried 7: it does not join the combo.
    EXPECT_EQ(s.d().SequenceChoices(), (std::vector<std::int32_t>{1, -1}));
    EXPECT_EQ(s.d().CurrentSequence(), 1);

    const auto& candidates = s.d().CandidateRows();
    ASSERT_GE(candidates.size(), 2u);
    // Neighbours are compared from the second row on; equal entropies are allowed.
    for (std::size_t i = 1; i < candidates.size(); ++i)
        EXPECT_GE(FtwEntropy(candidates[i - 1]), FtwEntropy(candidates[i])) << i;
    EXPECT_FALSE(candidates[0].entropy.empty());
    EXPECT_EQ(s.d().ChosenCandidate(), 0);
    EXPECT_FALSE(s.d().HasTree());
    EXPECT_TRUE(s.d().InsertEnabled());
}

TEST(FaultTreeWindow, TypedSequenceNumbersChangeTheCombo)
{
    struct Case {
        std::size_t row;
        const char* text;
        bool taken;
        std::vector<std::int32_t> choices;
    };
    // Each row gives the list row edited, the typed text, whether it is taken and the combo that
    // results. The combo ends with -1, the choice for no sequence, so a negative number such as -2
    // adds no entry of its own.
    const Case cases[] = {
        {0, "0", true, {0, 1, -1}},                                                      // 0 joins the combo
        {1, " 5 ", true, {1, 5, -1}},                                                    // blanks around a number
        {2, "-2", true, {1, -1}},                                                        // out of every sequence
        {0, "x", false, {1, -1}},                                                        // no number: nothing changes
        {0, "3.5", false, {1, -1}},   {0, "", false, {1, -1}}, {9, "2", false, {1, -1}}, // no such row
    };
    for (const Case& c : cases) {
        // A new setup for each case, so that no edit carries over into the next.
        FtwSetup s;
        EXPECT_EQ(s.d().SetSequenceNumber(c.row, c.text), c.taken) << c.text;
        EXPECT_EQ(s.d().SequenceChoices(), c.choices) << c.text;
        // Any accepted number, even one that leaves sequence 1 in use, puts the current sequence
        // back to -1, and there no candidates are listed.
        if (c.taken) {
            EXPECT_EQ(s.d().CurrentSequence(), -1) << c.text;
            EXPECT_TRUE(s.d().CandidateRows().empty()) << c.text;
        }
    }
    // Moving every test off a sequence drops it from the combo.
    FtwSetup s;
    for (std::size_t row = 0; row < 3; ++row)
        ASSERT_TRUE(s.d().SetSequenceNumber(row, "4"));
    EXPECT_EQ(s.d().SequenceChoices(), (std::vector<std::int32_t>{4, -1}));
    EXPECT_EQ(s.list().sequenceNumbers, (std::vector<std::int32_t>{4, 4, 4}));
}

TEST(FaultTreeWindow, KindAndGuardBandDecideTheCandidates)
{
    FtwSetup s;
    // Tertiary: states below and above the limits.
    for (const auto& row : s.d().CandidateRows())
        EXPECT_TRUE(row.group->state == 2 || row.group->state == 4) << row.label;
    s.d().SetKind(FailureStateKind::Binary);
    // The kind is stored in the fault list itself, not just in the window.
    EXPECT_EQ(s.list().kind, FailureStateKind::Binary);
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(s.d().CandidateRows().empty());
    for (const auto& row : s.d().CandidateRows())
        EXPECT_EQ(row.group->state, 3) << row.label;
    s.d().SetKind(FailureStateKind::Tertiary);

    // The second measurement puts one failure just above its high limit
    // (11.5 against 9 .. 11): a guard band of half the width rejects its
    // split, none accepts it.
    const CMeasure* nearLimit = s.fx.tests[0]->measurements[1].get();
    // Asks for the candidate rows afresh on each call, because every change of the guard band
    // makes a new list.
    auto listed = [&] {
        for (const auto& row : s.d().CandidateRows())
            if (row.group->Measurement() == nearLimit && row.group->state == 4)
                return true;
        return false;
    };
    EXPECT_TRUE(listed());
    // The limits are 2 apart, so half the width is a band of 1 that reaches up to 12. The value
    // 11.5 lies inside it and is too close to the limit to count.
    s.d().SetGuardBand(0.5);
    EXPECT_FALSE(listed());
    // Going back to 0 brings the split back, so the list is worked out anew and not merely
    // thinned.
    s.d().SetGuardBand(0.0);
    EXPECT_TRUE(listed());
}

TEST(FaultTreeWindow, InsertBuildsStepsOnTheChosenSide)
{
    FtwSetup s;
    // With no tree yet, the chosen candidate, the one with the highest entropy, becomes the root.
    ASSERT_TRUE(s.d().Insert());
    FaultTreeNode* root = s.list().root.get();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(s.d().TreeItems().size(), 1u);
    EXPECT_EQ(s.d().TreeItems()[0].node, root);
    // The 12 failures and the no-fault case make 13, and the first step has to place each of them
    // on one side.
    EXPECT_EQ(root->failGroup.members.size() + root->passGroup.members.size(), 13u);
    EXPECT_FALSE(s.d().SummaryLine().empty());
    EXPECT_FALSE(s.d().StepText().empty());
    EXPECT_FALSE(s.list().timeStamp.empty());

    // A pass step lies beside its parent, a fail step under it.
    s.d().SelectItem(0);
    // The side decides which of the step's two groups the next candidates have to split, so it is
    // set after the step is selected and before Insert.
    s.d().SetSide(FaultTreeSide::Pass);
    ASSERT_FALSE(s.d().CandidateRows().empty());
    ASSERT_TRUE(s.d().Insert());
    ASSERT_NE(root->passChild, nullptr);
    // treeItem is the step's index in TreeItems, and parentItem -1 means the top level. The pass
    // step therefore shows beside the root although it is its child in the tree.
    EXPECT_EQ(s.d().TreeItems()[static_cast<std::size_t>(root->passChild->treeItem)].parentItem, -1);

    // The root is selected again so that the next step goes under it, whichever item Insert left
    // current.
    s.d().SelectItem(0);
    s.d().SetSide(FaultTreeSide::Fail);
    ASSERT_EQ(root->failChild, nullptr);
    ASSERT_TRUE(s.d().Insert());
    ASSERT_NE(root->failChild, nullptr);
    EXPECT_EQ(s.d().TreeItems()[static_cast<std::size_t>(root->failChild->treeItem)].parentItem, root->treeItem);
    // The side that already has a step takes no other.
    s.d().SelectItem(root->treeItem);
    s.d().SetSide(FaultTreeSide::Pass);
    EXPECT_FALSE(s.d().InsertEnabled());
    // Insert refuses by itself and does not rely on its button being disabled.
    EXPECT_FALSE(s.d().Insert());
}

TEST(FaultTreeWindow, DeleteRemovesSubtreesAndKeepsTheRootsTest)
{
    FtwSetup s;
    s.d().SetGuardBand(0.0);
    ASSERT_TRUE(s.d().AutoBuild());
    FaultTreeNode* root = s.list().root.get();
    ASSERT_NE(root->passChild, nullptr);
    const std::size_t before = s.d().TreeItems().size();
    // Counted before the delete, because the subtree no longer exists afterwards.
    const std::size_t passSteps = FtwStepLabels(root->passChild.get()).size();

    s.d().SelectItem(root->passChild->treeItem);
    s.d().Delete();
    // The selection moves to the parent of the deleted step, so the current node never points into
    // the removed subtree.
    EXPECT_EQ(s.d().CurrentNode(), root);
    EXPECT_EQ(root->passChild, nullptr);
    EXPECT_EQ(s.d().TreeItems().size(), before - passSteps);

    const CMeasure* rootTest = root->testGroup.Measurement();
    // The root is treated differently: its children go, but the node stays with its test. HasTree
    // is false from then on even though the root pointer is not null.
    s.d().SelectItem(root->treeItem);
    s.d().Delete();
    EXPECT_EQ(s.list().root.get(), root);
    EXPECT_EQ(root->failChild, nullptr);
    EXPECT_EQ(root->testGroup.Measurement(), rootTest);
    EXPECT_FALSE(s.d().HasTree());
    EXPECT_EQ(s.d().Summary(), "No Tree To Summarize");
}

TEST(FaultTreeWindow, AutoBuildNeedsASequenceAndBuildsTheEntropyTree)
{
    FtwSetup none(false);
    EXPECT_FALSE(none.d().AutoBuild());
    EXPECT_EQ(none.errors, (std::vector<std::string>{"No sequence has been selected"}));
    // The refusal comes before anything is built, so the list still has no root.
    EXPECT_EQ(none.list().root, nullptr);

    FtwSetup s;
    ASSERT_TRUE(s.d().AutoBuild());
    EXPECT_TRUE(s.errors.empty());
    // The same tree as a build from the same starting set and settings.
    const std::unique_ptr<FaultList> expected = s.fx.BuildList(s.memory.settings);
    // Comparing the labels in visiting order checks which tests were chosen as well as the order
    // of the steps.
    EXPECT_EQ(FtwStepLabels(s.list().root.get()), FtwStepLabels(expected->root.get()));
    EXPECT_EQ(s.d().TreeItems().size(), FtwStepLabels(expected->root.get()).size());
    EXPECT_EQ(s.d().SummaryLine(), WriteSummary(*expected).firstLine);
    EXPECT_EQ(s.d().CurrentNode(), s.list().root.get());
}

TEST(FaultTreeWindow, RecalcReportsStepsWhoseTestGroupChanged)
{
    FtwSetup s;
    ASSERT_TRUE(s.d().AutoBuild());
    // With unchanged results Recalc returns an empty text and shows no report, so an empty string
    // means that nothing differs.
    EXPECT_EQ(s.d().Recalc(), "");
    EXPECT_TRUE(s.changeReports.empty());

    // The root's measurement now sees every failure within its limits.
    CMeasure* m = s.list().root->testGroup.Measurement();
    ASSERT_NE(m, nullptr);
    // At the nominal value no failure is outside the limits any more, so the root's test group has
    // to come out empty.
    for (auto& r : m->failureResults)
        r->value = m->nominal;
    const std::string report = s.d().Recalc();
    ASSERT_EQ(s.changeReports.size(), 1u);
    EXPECT_EQ(report, s.changeReports[0]);
    // rfind with position 0 finds the heading only at the very start, so this checks how the
    // report begins.
    EXPECT_EQ(report.rfind(kRecheckHeading, 0), 0u);
    // A changed step is reported as a pair of lines, old and new. The new one for step 1 shows 0,
    // the size of the emptied group.
    EXPECT_NE(report.find("     1   old"), std::string::npos) << report;
    EXPECT_NE(report.find("     1   new           0"), std::string::npos) << report;
}

TEST(FaultTreeWindow, SaveWritesTheChosenReportsBesideTheDrawing)
{
    const faulttreefixture::ReportFolder reports;
    ASSERT_FALSE(reports.path.empty());
    const std::filesystem::path& folder = reports.path;
    struct Case {
        FaultReportOptions options;
        std::vector<std::string> extensions;
        bool viewed;
    };
    // The first flag goes with the .TDT file and the third with the .TDF file. The last case has
    // the fourth flag on and the second off, and opens nothing.
    const Case cases[] = {
        {{true, false, true, false}, {".TDT", ".TDF"}, false},
        {{false, true, true, true}, {".TDF"}, true},
        {{true, false, false, true}, {".TDT"}, false},
    };
    for (const Case& c : cases) {
        FtwSetup s;
        // Set before Save, which takes the folder and base name from the drawing: "amp.drw" gives
        // "amp.TDT" and "amp.TDF".
        s.fx.drawing.fake->path = (folder / "amp.drw").string();
        ASSERT_TRUE(s.d().AutoBuild());
        const std::vector<std::string> written = s.d().Save(c.options);
        ASSERT_EQ(written.size(), c.extensions.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i], (folder / ("amp" + c.extensions[i])).string());
            EXPECT_TRUE(std::filesystem::exists(written[i]));
            // Removed at once, so that a file left by one case cannot satisfy the existence check
            // of a later one.
            std::filesystem::remove(written[i]);
        }
        EXPECT_EQ(s.opened.size(), c.viewed ? 1u : 0u);
        // Save also stores the options in the window's memory, which outlives the designer.
        EXPECT_EQ(s.memory.reportOptions.rawData, c.options.rawData);
    }
}

TEST(FaultTreeWindow, ListsAreMadeEditedAndRemembered)
{
    FtwSetup s;
    // The new list is added at the end and becomes the current one. The 0.25 is its no-fault
    // weight.
    s.d().NewList({"Second", "two", 0.25});
    ASSERT_EQ(s.fx.doc().faultLists.size(), 2u);
    EXPECT_EQ(s.d().CurrentListIndex(), 1);
    EXPECT_EQ(s.d().FaultListNames(), (std::vector<std::string>{"Output stage", "Second"}));
    EXPECT_NE(s.d().CurrentList()->root, nullptr);
    EXPECT_EQ(s.d().CurrentSequence(), -1);
    // Its tests join outside every sequence.
    EXPECT_EQ(s.d().CurrentList()->sequenceNumbers, (std::vector<std::int32_t>{-1, -2, -3}));

    // Changes the current list, "Second", in place; the names are read again below to show that
    // the list of names follows.
    s.d().EditList({"Renamed", "", 0.5});
    FaultListFields fields;
    ASSERT_TRUE(s.d().ListFields(fields));
    EXPECT_EQ(fields.name, "Renamed");
    EXPECT_EQ(fields.noFaultWeight, 0.5);
    EXPECT_EQ(s.d().FaultListNames()[1], "Renamed");

    // Done writes the index of the current list into the document, and a later designer starts
    // from there.
    s.d().Done();
    EXPECT_EQ(s.fx.doc().currentFaultList, 1);
    FaultTreeDesigner again(s.fx.doc(), s.memory);
    again.Open();
    EXPECT_EQ(again.CurrentListIndex(), 1);
    again.SelectList(0);
    // The first list's tests still carry sequence 1, so selecting the list picks that sequence
    // again.
    EXPECT_EQ(again.CurrentSequence(), 1);
}

TEST(FaultTreeWindow, NoFaultWeightIsANumberUpTo1e32)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Both ends of the range, 0 and 1e32, are accepted. "1k" is refused, since this weight is a
    // plain number without SPICE suffixes, and so is "nan", which lies in no range.
    const Case cases[] = {
        {"1", true, 1.0},   {"0", true, 0.0},  {"1e32", true, 1e32}, {" 2.5 ", true, 2.5}, {"-1", false, 0},
        {"1e33", false, 0}, {"abc", false, 0}, {"", false, 0},       {"1k", false, 0},     {"nan", false, 0},
    };
    for (const Case& c : cases) {
        // A start value outside the allowed range, so that a call returning true without setting
        // the weight would be caught.
        double weight = -7;
        std::string message;
        EXPECT_EQ(ReadNoFaultWeight(c.text, weight, message), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(weight, c.value) << c.text;
        else
            EXPECT_EQ(message, "Please enter a number between 0 and 1e+32.") << c.text;
    }
}

TEST(FaultTreeWindow, ZapWeighsEveryFailureModeOne)
{
    FtwSetup s;
    s.d().Zap();
    int modes = 0;
    // The document's part list can hold null entries, which have to be passed over.
    for (const auto& part : s.fx.doc().parts)
        if (part)
            for (const auto& f : part->failures) {
                // Weights are kept as text, so the exact spelling "1.0" is compared and not a
                // number.
                EXPECT_EQ(f->weight, "1.0");
                ++modes;
            }
    // The count proves that the loop reached all the drawing's failures and did not pass by
    // visiting none.
    EXPECT_EQ(modes, 12);
}
