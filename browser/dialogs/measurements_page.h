// The rules of the "Measurements" page of the simulation control: when its
// tree is built and refreshed, which buttons the selection allows, and what
// Delete, "Edit Tol", "Edit Test Group" and "Set Nominal" do to the test
// design. The dialogs they open come in as functions, so the page's window
// (ui/measurements_page.h) stays a thin layer and the tests answer them.
//
// Nothing is deleted without the user's word: Delete asks first, and a run
// whose analysis the set-up no longer defines stays with its tests until
// the user deletes it here.
#pragma once

#include "browser/dialogs/edit_test_group.h"
#include "browser/dialogs/measurement_tree.h"
#include "browser/dialogs/tol_dialogs.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace browser {

// Which buttons of the page are enabled.
struct MeasurePageButtons {
    bool add = false;
    bool editTol = false;
    bool setNominal = true;
    bool remove = false;
    bool editTestGroup = false;
};

// A test, a measurement, a script test, or a run left without its analysis
// is selected.
struct MeasurePageSelection {
    bool measurement = false;
    bool test = false;
    bool scriptTest = false;
    bool orphanRun = false;
};

MeasurePageSelection SelectionFlags(const MeasureTreeSelection& selection, int testKind);
MeasurePageButtons ButtonsFor(bool ready, const MeasureTreeSelection& selection, const MeasurePageSelection& flags);

// What the window does after an operation: apply the changes, then select
// a node (-1: keep the selection) and, after the first build, expand the
// upper three levels.
struct MeasurePageUpdate {
    MeasureTreeChanges changes;
    int select = -1;
    bool expandLevels = false;
};

// The configuration and set-up names the page follows (those of the Main
// page of the sheet).
using MainPagePair = std::pair<std::string, std::string>;

class MeasurementsPageRules {
public:
    // The dialogs: each answers the platform::id or sheet code it ended with.
    // askTolerance gets the limits to edit and the node of the measurement
    // shown; answers id::Ok, id::Cancel or 1053 ("Next").
    using ToleranceAsk = std::function<int(ToleranceLimits&, int node)>;
    // editTestGroup: true (fields edited) on OK.
    using TestGroupAsk = std::function<bool(TestGroupFields&)>;

    // Takes a view slot from the program's table; the page keeps it.
    explicit MeasurementsPageRules(SpiceDoc& doc);
    // A page over another source (tests).
    MeasurementsPageRules(SpiceDoc& doc, std::unique_ptr<MeasureTreeSource> source);
    ~MeasurementsPageRules();
    MeasurementsPageRules(const MeasurementsPageRules&) = delete;
    MeasurementsPageRules& operator=(const MeasurementsPageRules&) = delete;

    SpiceDoc& doc() const { return doc_; }
    MeasurementTree& tree() { return tree_; }
    const MeasurementTree& tree() const { return tree_; }
    bool ready() const { return ready_; }

    // The pair the page follows; by default the drawing's current
    // configuration and checked set-up.
    std::function<MainPagePair()> mainPair;
    MainPagePair CurrentMainPair() const;
    // Refreshes the open Measurement Results dialogs after limits or a test's
    // name changed (none by default).
    std::function<void()> refreshResults;

    // The page is shown (first time or again): the first time the drawing
    // has set-ups the tree is built; afterwards it is rebuilt when a page
    // changed the test design or the tree is marked dirty.
    MeasurePageUpdate Activate();
    void MarkDirty() { treeDirty_ = true; }
    // Rebuilds when marked dirty; the update selects the Main page's pair,
    // else keeps the selection, else the item at its old place.
    MeasurePageUpdate RebuildIfDirty(int selectedNode);

    // Decodes the selection into the document's current analysis and test
    // configuration and recomputes the flags.
    void UpdateSelection(int node);
    const MeasureTreeSelection& selection() const { return selection_; }
    const MeasurePageSelection& flags() const { return flags_; }
    MeasurePageButtons Buttons() const { return ButtonsFor(ready_, selection_, flags_); }

    // Delete, after "Is it OK to remove the selected items?".
    MeasurePageUpdate Delete(int node);
    // "Edit Tol": the limits of the selected measurement, measurement after
    // measurement while the dialog answers "Next". Answers whether any were
    // stored.
    bool EditTolerances(int node, const ToleranceAsk& ask);
    // "Edit Test Group" on the selected test.
    MeasurePageUpdate EditTestGroup(int node, const TestGroupAsk& ask);
    // "Set Nominal": the Set Measurement Limits dialog (through the
    // document's user interface) applied to the selected branch. Answers
    // how many measurements were set.
    int SetNominal(int node);

private:
    Simulation* SimulationAt(int position) const;
    CTest* SelectedTest(const MeasureTreeSelection& selection) const;
    MeasurePageUpdate DeleteRun(const MeasureTreeSelection& selection);
    MeasurePageUpdate Rebuild(int selectedNode);

    SpiceDoc& doc_;
    std::unique_ptr<MeasureTreeSource> source_;
    int slot_;
    MeasurementTree tree_;
    bool ready_ = false;
    bool treeDirty_ = true;
    MeasureTreeSelection selection_;
    MeasurePageSelection flags_;
};

} // namespace browser
