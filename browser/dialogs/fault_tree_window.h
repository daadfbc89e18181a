// The rules of the fault-tree design window, without widgets: the tests
// with their sequence numbers, the chosen sequence and failure-state kind,
// the candidate tests of the current step sorted by the entropy of their
// split, the steps of the tree as items of a tree view, and the commands
// that make and change a tree step by step or at once (Auto Build), report
// it and recheck it against the tests' current results. The window
// (ui/fault_tree_window.h) shows what this holds and calls its commands.
#pragma once

#include "browser/netlist/failure_records.h"
#include "browser/netlist/fault_tree.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace browser {

class CTest;
class FaultList;
class Simulation;
class SpiceDoc;

// Which reports "Save" writes; the window's opener keeps them between uses.
struct FaultReportOptions {
    bool treeListing = true;   // the ".TDT" file with the test program
    bool rawData = false;      // remembered only
    bool failureReport = true; // the ".TDF" file
    bool viewFailureReport = false;
};

// What the window's opener keeps between openings: the failure-state kind
// and guard band of new steps, and the report choices.
struct FaultTreeWindowMemory {
    FaultTreeSettings settings{FailureStateKind::Tertiary, 0.5};
    FaultReportOptions reportOptions;
};

// What the window asks of its surroundings. A hook left unset does
// nothing (the window greys what needs it).
struct FaultTreeWindowServices {
    // An error box with an empty caption.
    std::function<void(const std::string&)> showError;
    std::function<void()> beep;
    // The modeless text window of "Recalc", brought up with the text.
    std::function<void(const std::string&)> showChangeReport;
    // Opens a written report in the text editor; false when it could not.
    std::function<bool(const std::string&)> openInTextEditor;
};

// Name, description and NoFault weight of a fault list ("Fault Tree").
struct FaultListFields {
    std::string name;
    std::string description;
    double noFaultWeight = 1.0;
};
// The NoFault weight as typed: false with a message when it is no number
// between 0 and 1e32.
bool ReadNoFaultWeight(const std::string& text, double& weight, std::string& message);

// Which group of the current step the next step works on.
enum class FaultTreeSide { Fail = 0, Pass = 1 };

// One row of the test list: a test of a test configuration with its
// sequence number (negative: in no sequence). A test the list names that
// no longer exists has no test, "no_test" as name and "Unknown" as
// configuration.
struct FaultTestRow {
    CTest* test = nullptr;
    std::int32_t sequence = -1;
    std::string testName;
    std::string configName;
    std::string testConfigName;
    std::string analysisName;
};

// One row of the candidate list: a candidate whose split of the current
// group is accepted, with its texts.
struct FaultCandidateRow {
    AmbiguityGroup* group = nullptr;
    std::string label;     // the test label (state included)
    std::string entropy;   // formatted as a SPICE number
    std::string candidate; // test and vector, no state
};

// One item of the tree view: a fail step lies under its parent's item, a
// pass step beside its parent (under the parent's parent item), so a pass
// chain reads as a column of siblings.
struct FaultTreeItem {
    FaultTreeNode* node = nullptr;
    int parentItem = -1; // -1: top level
    std::string label;
};

class FaultTreeDesigner {
public:
    FaultTreeDesigner(SpiceDoc& doc, FaultTreeWindowMemory& memory, FaultTreeWindowServices services = {});
    ~FaultTreeDesigner();
    FaultTreeDesigner(const FaultTreeDesigner&) = delete;
    FaultTreeDesigner& operator=(const FaultTreeDesigner&) = delete;

    // Opening: the document's current fault list (its remembered index),
    // its tests and the smallest sequence any test carries.
    void Open();

    // ---- what the window shows ----
    const std::vector<std::string>& FaultListNames() const { return listNames_; }
    int CurrentListIndex() const { return currentList_; }
    FaultList* CurrentList() const;
    const std::vector<FaultTestRow>& TestRows() const { return testRows_; }
    // The sequence combo: the numbers in use, ascending, then -1 ("None").
    std::vector<std::int32_t> SequenceChoices() const;
    std::int32_t CurrentSequence() const { return sequence_; }
    FailureStateKind Kind() const { return memory_.settings.kind; }
    double GuardBand() const { return memory_.settings.guardBandFraction; }
    FaultTreeSide Side() const { return side_; }
    const std::vector<FaultCandidateRow>& CandidateRows() const { return candidateRows_; }
    int ChosenCandidate() const { return chosenCandidate_; }
    const std::vector<FaultTreeItem>& TreeItems() const { return treeItems_; }
    // The item of the current step; -1 when none.
    int CurrentItem() const;
    FaultTreeNode* CurrentNode() const { return currentNode_; }
    const std::string& StepText() const { return stepText_; }
    const std::string& SummaryLine() const { return summaryLine_; }
    bool InsertEnabled() const { return insertEnabled_; }
    bool HasTree() const { return !treeItems_.empty(); }

    // ---- commands ----
    // "New": a fault list with a root becomes current.
    void NewList(const FaultListFields& fields);
    // The current list's fields; false when there is none ("Edit" is then
    // "New").
    bool ListFields(FaultListFields& fields) const;
    void EditList(const FaultListFields& fields);
    void SelectList(int index);
    // The sequence number typed into a row; false (nothing changes) when
    // the text is no whole number.
    bool SetSequenceNumber(std::size_t row, const std::string& text);
    void SelectSequence(std::int32_t sequence);
    void SetKind(FailureStateKind kind);
    void SetSide(FaultTreeSide side);
    void SetGuardBand(double fraction);
    void SelectItem(int item);
    void ChooseCandidate(int row);
    // "Insert": the chosen candidate becomes a step; false without one.
    bool Insert();
    // "Delete": the current step's subtree goes (the root keeps its test).
    void Delete();
    // "Auto Build"; false (with the message) without a sequence.
    bool AutoBuild();
    // "Summary": the detection summary's whole text.
    std::string Summary();
    // "Save": the reports the options ask for; the paths written.
    std::vector<std::string> Save(const FaultReportOptions& options);
    // "Recalc": the change report shown, or empty when nothing changed.
    std::string Recalc();
    // "Zap": every failure mode of every part weighs "1.0".
    void Zap();
    // "Done": the current list's index stays with the document.
    void Done();

    // The test configuration the step texts name vectors from.
    const Simulation* CurrentSimulation() const;

private:
    using CandidateArray = std::vector<std::unique_ptr<AmbiguityGroup>>;
    void FillListNames();
    void FillTestRows();
    void AddSequence(std::int32_t sequence);
    void DropSequenceIfUnused(std::int32_t sequence);
    CandidateArray& Slot(std::int32_t sequence);
    void PrepareCandidates();
    void ListCandidates();
    void RebuildAllFailures();
    void RebuildStartingSet();
    void RunRecalc();
    AmbiguityGroup* CurrentGroup();
    bool TreeHasSteps() const;
    void RefillTree();
    void AddTreeItems(FaultTreeNode* node, int parentItem);
    void HandleSelection();
    void Highlight();
    void ReselectSequence(std::int32_t sequence);
    void RecomputeSummary();
    void MarkModified();
    void ShowError(const std::string& message);
    int ItemOf(const FaultTreeNode* node) const;

    SpiceDoc& doc_;
    FaultTreeWindowMemory& memory_;
    FaultTreeWindowServices services_;
    std::vector<std::string> listNames_;
    int currentList_ = -1;
    std::vector<FaultTestRow> testRows_;
    std::vector<std::int32_t> sequences_; // ascending, each once
    std::int32_t sequence_ = -1;
    bool sequenceChanged_ = false;
    std::map<std::pair<std::int32_t, FailureStateKind>, CandidateArray> candidateStore_;
    std::vector<FaultCandidateRow> candidateRows_;
    int chosenCandidate_ = 0;
    FaultTreeNode* currentNode_ = nullptr;
    FaultTreeNode scratch_;
    AmbiguityGroup allFailures_;
    AmbiguityGroup additional_; // NoFault alone
    FaultTreeSide side_ = FaultTreeSide::Fail;
    std::vector<FaultTreeItem> treeItems_;
    std::string stepText_;
    std::string summaryLine_;
    bool insertEnabled_ = true;
    bool filling_ = false;
    std::string lastChangeReport_;
};

} // namespace browser
