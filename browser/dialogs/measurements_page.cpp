/*
 * Carries out the actions of the measurements page on the document's records and returns what the
 * view must apply: the tree's changes and the node to select. An action decodes its node into
 * record positions, resolves them to records, and edits them. Where the items shown are affected,
 * it lets the tree merge the result before looking up the next node, because positions shift when
 * records go. The last decoded selection and its flags are kept between calls, and a dirty mark
 * delays a full rebuild until the page is activated or asks for it.
 */
#include "browser/dialogs/measurements_page.h"

#include "browser/dialogs/set_nominal.h"
#include "browser/netlist/fault_tree.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "platform/message_service.h"

#include <algorithm>
#include <iterator>

namespace browser {

namespace {

// The tolerance dialog's result that stores the limits and moves on to the next measurement, where
// Ok stores them and ends.
constexpr int kNextResult = 1053;
constexpr int kAllAnalyses = static_cast<int>(AnalysisKind::All);

// Null for a position outside the array, including the -1 of a level that is not selected. An
// entry inside the array can itself be null.
template <class T>
T* At(platform::ObjectArray<T>& items, int position)
{
    return position >= 0 && static_cast<std::size_t>(position) < items.size()
               ? items[static_cast<std::size_t>(position)].get()
               : nullptr;
}

// Looks a run up without creating one, so asking about an analysis never adds a record.
SimRun* ExistingRun(Simulation& simulation, int kind)
{
    for (auto& run : simulation.runs)
        if (run && run->analysis == kind)
            return run.get();
    return nullptr;
}

} // namespace

// A measurement selection carries its test's position too, so `test` is also set for it.
// `scriptTest` is kept to the test item itself: test 2 with measurement -1 and the script kind
// sets both `test` and `scriptTest`.
MeasurePageSelection SelectionFlags(const MeasureTreeSelection& selection, int testKind)
{
    MeasurePageSelection flags;
    flags.measurement = selection.measurement >= 0;
    flags.test = selection.test >= 0;
    flags.scriptTest = flags.test && !flags.measurement && testKind == kScriptTestKind;
    flags.orphanRun = selection.level == MeasureTreeLevel::Analysis && !selection.analysisInSetup;
    return flags;
}

// Add and remove exclude each other on an analysis item: one in the set-up can take new tests,
// while one that left it can only be removed. A whole test's tolerances are editable only for a
// script test, which has no measurement items to choose from.
MeasurePageButtons ButtonsFor(bool ready, const MeasureTreeSelection& selection, const MeasurePageSelection& flags)
{
    MeasurePageButtons buttons;
    buttons.add = ready && selection.level == MeasureTreeLevel::Analysis && selection.analysisInSetup;
    buttons.editTol = flags.measurement || flags.scriptTest;
    buttons.setNominal = true;
    buttons.remove = flags.measurement || flags.test || flags.orphanRun;
    buttons.editTestGroup = flags.test && !flags.measurement;
    return buttons;
}

MeasurementsPageRules::MeasurementsPageRules(SpiceDoc& doc)
    : MeasurementsPageRules(doc, std::make_unique<DocumentTreeSource>(doc))
{
}

// The tree is built from `*source_` and `slot_`, so both members must be declared before it. When
// all 16 slots are in use, `slot_` is kNoMeasureViewSlot and the tree works without storing nodes
// in the measurements.
MeasurementsPageRules::MeasurementsPageRules(SpiceDoc& doc, std::unique_ptr<MeasureTreeSource> source)
    : doc_(doc), source_(std::move(source)), slot_(doc.app().measureViewSlots.Take()), tree_(doc, *source_, slot_)
{
}

MeasurementsPageRules::~MeasurementsPageRules()
{
    // Needs no check for a page that got no slot, since Release ignores kNoMeasureViewSlot.
    doc_.app().measureViewSlots.Release(slot_);
}

MainPagePair MeasurementsPageRules::CurrentMainPair() const
{
    // A callback, when set, takes precedence over what the drawing shows.
    if (mainPair)
        return mainPair();
    MainPagePair pair;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) {
        pair.first = d.GetconfigName(d.GetConfig());
        pair.second = d.GetCheckedSpiceSetupName();
    });
    return pair;
}

Simulation* MeasurementsPageRules::SimulationAt(int position) const
{
    if (position < 0 || static_cast<std::size_t>(position) >= doc_.simulations.size())
        return nullptr;
    return std::next(doc_.simulations.begin(), position)->get();
}

// Null for configuration, set-up and analysis items. A result that is not null proves that the
// simulation and its run exist, so callers then dereference SimulationAt and ExistingRun without
// checking.
CTest* MeasurementsPageRules::SelectedTest(const MeasureTreeSelection& selection) const
{
    Simulation* simulation = SimulationAt(selection.simulation);
    if (!simulation || selection.analysisKind == kAllAnalyses || selection.test < 0)
        return nullptr;
    SimRun* run = ExistingRun(*simulation, selection.analysisKind);
    return run ? At(run->tests, selection.test) : nullptr;
}

// ---- the tree ----

MeasurePageUpdate MeasurementsPageRules::Activate()
{
    // Without set-up names the page stays unready, and the next activation tries again.
    if (!ready_) {
        if (source_->SetupNames().empty())
            return {};
        doc_.selectedConfig = -1; // the first build loads every vector list again
        treeDirty_ = true;
        MeasurePageUpdate update = Rebuild(-1);
        update.expandLevels = true;
        ready_ = true;
        return update;
    }
    if (doc_.pageRefresh.measurements) {
        // The request is cleared as it is taken over into `treeDirty_`, so it causes one rebuild
        // only.
        doc_.pageRefresh.measurements = 0;
        treeDirty_ = true;
    }
    if (treeDirty_)
        return Rebuild(-1);
    // With nothing to rebuild, only the selection follows the pair shown now; it is -1 when the
    // tree does not hold that pair.
    const MainPagePair pair = CurrentMainPair();
    MeasurePageUpdate update;
    update.select = tree_.FindSetup(pair.first, pair.second);
    return update;
}

MeasurePageUpdate MeasurementsPageRules::RebuildIfDirty(int selectedNode)
{
    if (!treeDirty_)
        return {};
    return Rebuild(selectedNode);
}

MeasurePageUpdate MeasurementsPageRules::Rebuild(int selectedNode)
{
    treeDirty_ = false;
    // The old display position must be taken before the merge changes the order. It serves as the
    // last resort for the selection, after the current pair's first test and the old node itself:
    // position 7 with 5 nodes left selects min(7, 4) = 4.
    const std::vector<int> order = tree_.Preorder();
    const auto place = std::find(order.begin(), order.end(), selectedNode);
    const std::size_t position = place == order.end() ? 0 : static_cast<std::size_t>(place - order.begin());
    // Read before the tree's rebuild, which makes other configurations and set-ups current and
    // needs this pair to restore the drawing.
    const MainPagePair pair = CurrentMainPair();
    MeasurePageUpdate update;
    update.changes = tree_.Rebuild(pair.first, pair.second);
    update.select = tree_.FindSetup(pair.first, pair.second);
    if (update.select < 0 && tree_.IsNode(selectedNode))
        update.select = selectedNode;
    if (update.select < 0) {
        const std::vector<int> now = tree_.Preorder();
        if (!now.empty())
            update.select = now[std::min(position, now.size() - 1)];
    }
    return update;
}

void MeasurementsPageRules::UpdateSelection(int node)
{
    selection_ = tree_.Decode(node);
    // An empty tree decodes to level None, and the document then keeps its previous analysis and
    // simulation.
    if (selection_.level != MeasureTreeLevel::None) {
        doc_.measureAnalysis = selection_.analysisKind;
        doc_.currentSimulation = selection_.simulation;
    }
    const CTest* test = SelectedTest(selection_);
    flags_ = SelectionFlags(selection_, test ? test->kind : 0);
}

// ---- Delete ----

MeasurePageUpdate MeasurementsPageRules::Delete(int node)
{
    UpdateSelection(node);
    const MeasureTreeSelection selection = selection_;
    // Must come before the test lookup: an analysis item has no test, so the lookup would end the
    // delete.
    if (flags_.orphanRun)
        return DeleteRun(selection);
    CTest* test = SelectedTest(selection);
    if (!test)
        return {};
    if (platform::messages().show("Is it OK to remove the selected items?", "",
                                  platform::mb::YesNo | platform::mb::IconError) != platform::id::Yes)
        return {};
    Simulation& simulation = *SimulationAt(selection.simulation);
    // The refresh below asks for vector names, and without a loaded list the measurements would
    // not be shown.
    source_->MakeConfigCurrent(simulation.configNumber);
    SimRun& run = *ExistingRun(simulation, selection.analysisKind);
    // Removing a test's last measurement removes the test, so no empty test is left behind: with
    // one measurement the whole test goes, with two only the chosen one.
    const bool wholeTest = selection.measurement < 0 || test->measurements.size() < 2;
    if (wholeTest) {
        // Moved out before the erase, so the test stays alive while its back pointers are cleared
        // and the fault lists drop it by address. A measurement that outlived it would otherwise
        // point at a freed test.
        std::unique_ptr<CTest> removed = std::move(run.tests[static_cast<std::size_t>(selection.test)]);
        run.tests.erase(run.tests.begin() + selection.test);
        for (auto& measure : removed->measurements)
            if (measure)
                measure->test = nullptr;
        RemoveTestFromFaultLists(doc_, removed.get());
    } else if (CMeasure* measure = At(test->measurements, selection.measurement)) {
        // The ambiguity groups of the fault trees watch the measurement's
        // life, so one a tree still names reads as gone there.
        measure->test = nullptr;
        test->measurements.erase(test->measurements.begin() + selection.measurement);
    }
    MeasurePageUpdate update;
    update.changes = tree_.RefreshAnalysis(selection.simulation, selection.analysisKind);
    if (wholeTest && !run.tests.empty()) {
        // The following test moves into the gap and is selected, or the new last one: deleting
        // position 3 of 4 leaves 3 tests and selects min(3, 2) = 2.
        const int at = std::min(selection.test, static_cast<int>(run.tests.size()) - 1);
        update.select = tree_.FindTest(selection.simulation, selection.analysisKind, at);
    } else if (!wholeTest) {
        // Selects the measurement before the deleted one; after deleting position 0, the one that
        // moved up to 0.
        update.select = tree_.FindMeasurement(selection.simulation, selection.analysisKind, selection.test,
                                              std::max(selection.measurement - 1, 0));
    }
    if (update.select < 0)
        update.select = tree_.FindAnalysis(selection.simulation, selection.analysisKind);
    WithDrawing(doc_.drawing, [](CDravDrawingDriver& d) { d.SetDirty(); });
    doc_.OnDialogClosed(SimulationPage::Measurements);
    return update;
}

// A run whose analysis left the set-up goes, with its tests, only here.
MeasurePageUpdate MeasurementsPageRules::DeleteRun(const MeasureTreeSelection& selection)
{
    Simulation* simulation = SimulationAt(selection.simulation);
    SimRun* run = simulation ? ExistingRun(*simulation, selection.analysisKind) : nullptr;
    if (!run)
        return {};
    if (platform::messages().show("Is it OK to remove the selected items?", "",
                                  platform::mb::YesNo | platform::mb::IconError) != platform::id::Yes)
        return {};
    // The fault lists must let go of the tests while these still exist, before RemoveRun takes
    // them away with the run.
    for (auto& test : run->tests)
        RemoveTestFromFaultLists(doc_, test.get());
    // The set-up node is found through the analysis item, which the rebuild may remove.
    const int analysis = tree_.FindAnalysis(selection.simulation, selection.analysisKind);
    const int setup = analysis >= 0 ? tree_.node(analysis).parent : -1;
    simulation->RemoveRun(selection.analysisKind);
    treeDirty_ = true;
    MeasurePageUpdate update = Rebuild(setup);
    // Rebuild prefers the current pair's first test; this keeps the user at the set-up that held
    // the run.
    if (tree_.IsNode(setup))
        update.select = setup;
    WithDrawing(doc_.drawing, [](CDravDrawingDriver& d) { d.SetDirty(); });
    doc_.OnDialogClosed(SimulationPage::Measurements);
    return update;
}

// ---- Edit Tol ----

bool MeasurementsPageRules::EditTolerances(int node, const ToleranceAsk& ask)
{
    UpdateSelection(node);
    const MeasureTreeSelection selection = selection_;
    CTest* test = SelectedTest(selection);
    if (!test || test->measurements.empty())
        return false;
    const bool script = test->kind == kScriptTestKind;
    // Other tests are edited from a chosen measurement, while a script test starts at its first.
    if (!script && selection.measurement < 0)
        return false;
    Simulation& simulation = *SimulationAt(selection.simulation);
    source_->MakeConfigCurrent(simulation.configNumber);
    WithDrawing(doc_.drawing, [](CDravDrawingDriver& d) { d.SetDirty(); });
    std::size_t at = script ? 0 : static_cast<std::size_t>(selection.measurement);
    bool stored = false;
    // Each round asks about one measurement. A cancel leaves that one unchanged but keeps the
    // limits stored in earlier rounds, so the result is still true after them.
    for (;;) {
        if (at >= test->measurements.size())
            return stored;
        CMeasure* measure = test->measurements[at].get();
        if (!measure)
            return stored;
        ToleranceLimits limits;
        // Relative limits are stored as fractions and edited as percentages: 0.05 is shown as 5
        // and stored again as 5 * 0.01.
        limits.highPercent = measure->relativeHigh * 100.0;
        limits.lowPercent = measure->relativeLow * 100.0;
        limits.highAbsolute = measure->absoluteHigh;
        limits.lowAbsolute = measure->absoluteLow;
        limits.nominal = measure->nominal;
        limits.nominalLabel =
            script ? test->userName : source_->VectorName(simulation.configNumber, measure->vectorIndex).value_or("");
        // A script test shows no measurement item: its test's item stands for it.
        const int shownNode = script ? tree_.FindTest(selection.simulation, selection.analysisKind, selection.test)
                                     : tree_.NodeOfMeasure(measure);
        const int result = ask(limits, shownNode);
        if (result != platform::id::Ok && result != kNextResult)
            return stored;
        measure->relativeHigh = limits.highPercent * 0.01;
        measure->relativeLow = limits.lowPercent * 0.01;
        measure->absoluteHigh = limits.highAbsolute;
        measure->absoluteLow = limits.lowAbsolute;
        measure->nominal = limits.nominal;
        stored = true;
        if (result != kNextResult)
            return stored;
        // Wraps around, so with 3 measurements position 2 is followed by 0, and a single
        // measurement is asked about again.
        at = (at + 1) % test->measurements.size();
    }
}

// ---- Edit Test Group ----

MeasurePageUpdate MeasurementsPageRules::EditTestGroup(int node, const TestGroupAsk& ask)
{
    UpdateSelection(node);
    const MeasureTreeSelection selection = selection_;
    CTest* test = SelectedTest(selection);
    if (!test || selection.measurement >= 0)
        return {};
    Simulation& simulation = *SimulationAt(selection.simulation);
    source_->MakeConfigCurrent(simulation.configNumber);
    VectorList* vectors = doc_.VectorListOf(simulation.configNumber);
    // Stands in when the configuration has no vector list, so loading and storing the fields can
    // both take a reference. It must live as long as `list`.
    VectorList none;
    VectorList& list = vectors ? *vectors : none;
    TestGroupFields fields = LoadTestGroup(*test, list, &doc_);
    if (!ask(fields))
        return {};
    MeasurePageUpdate update;
    // Only a changed user name alters the item's text; after other results the tree stays as it is
    // and the update is empty.
    if (StoreTestGroup(*test, fields, list, &doc_) == TestGroupChange::UserName) {
        update.changes = tree_.RefreshAnalysis(selection.simulation, selection.analysisKind);
        update.select = tree_.FindTest(selection.simulation, selection.analysisKind, selection.test);
        doc_.OnDialogClosed(SimulationPage::Measurements);
        if (refreshResults)
            refreshResults();
    }
    return update;
}

// ---- Set Nominal ----

int MeasurementsPageRules::SetNominal(int node)
{
    LimitRequest request;
    // The limits are asked for before the node is decoded, so a cancel leaves the current
    // selection untouched.
    if (!doc_.ui().RunSetMeasurementLimits(doc_, request))
        return 0;
    UpdateSelection(node);
    if (selection_.level == MeasureTreeLevel::None || !SimulationAt(selection_.simulation))
        return 0;
    LimitsBranch branch;
    // The branch is as wide as the chosen item: a set-up gives analysis All with test and
    // measurement -1, a measurement gives its own kind and both positions.
    branch.analysis = static_cast<AnalysisKind>(selection_.analysisKind);
    branch.test = selection_.test;
    branch.measurement = selection_.measurement;
    const int set = ApplyLimitsInDocument(doc_, selection_.simulation, branch, request);
    if (refreshResults)
        refreshResults();
    return set;
}

} // namespace browser
