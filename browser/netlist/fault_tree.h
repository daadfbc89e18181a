// Fault trees: a test sequence that diagnoses a circuit. Each step applies
// one test (a measurement judged against one failure state) to the failures
// still possible and splits them into the failures it detects (the fail
// group) and the rest (the pass group); each side ends or goes on with a
// further step. Trees are built automatically, choosing at each step the
// test whose split has the largest entropy.
//
// The splitting works on bit sets over the failures of one build (their
// indices in the starting set), so that one candidate costs a few word
// operations per 64 failures instead of a member-by-member search; the
// ambiguity groups the tree keeps are made from the chosen sets.
#pragma once

#include "browser/netlist/failure_records.h"
#include "browser/netlist/test_records.h"
#include "platform/archive.h"
#include "platform/runtime_class.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace browser {

// ---- sets of failures ---------------------------------------------------------

// A set of failure indices 0 .. size - 1, one bit each.
class FailureSet {
public:
    FailureSet() = default;
    explicit FailureSet(std::size_t universeSize) : words_((universeSize + 63) / 64, 0) {}

    void Insert(std::size_t index) { words_[index / 64] |= std::uint64_t{1} << (index % 64); }
    bool Contains(std::size_t index) const
    {
        return index / 64 < words_.size() && (words_[index / 64] >> (index % 64) & 1u) != 0;
    }
    std::size_t Count() const;
    bool Empty() const;
    // out := a ∩ b and out := a − b; the sets share one universe.
    static void Intersection(const FailureSet& a, const FailureSet& b, FailureSet& out);
    static void Difference(const FailureSet& a, const FailureSet& b, FailureSet& out);
    // Calls f(index) for every member, in ascending order.
    template <class F>
    void ForEach(F&& f) const
    {
        for (std::size_t w = 0; w < words_.size(); ++w)
            for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1)
                f(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
    }
    bool operator==(const FailureSet& other) const { return words_ == other.words_; }

private:
    std::vector<std::uint64_t> words_;
};

// The failures of one build, indexed in the order of the starting set (so
// that every set lists its members in that order), with their weights.
class FailureUniverse {
public:
    // Identities naming the same failure (apart from the selected bit) are
    // entered once, at their first place.
    FailureUniverse(const std::vector<std::int32_t>& startingSet, const std::function<double(std::int32_t)>& weightOf);

    std::size_t Size() const { return ids_.size(); }
    std::int32_t IdAt(std::size_t index) const { return ids_[index]; }
    double WeightAt(std::size_t index) const { return weights_[index]; }
    // The index of a failure, or -1 when it is not in the universe.
    long long IndexOf(std::int32_t id) const;
    // The members that lie in the universe; others are left out.
    FailureSet SetOf(const std::vector<std::int32_t>& members) const;
    FailureSet All() const;
    double Weight(const FailureSet& set) const;
    // The identities of a set in index order.
    std::vector<std::int32_t> IdsOf(const FailureSet& set) const;

private:
    std::vector<std::int32_t> ids_;
    std::vector<double> weights_;
    bool unitWeights_ = true;
    std::unordered_map<std::uint32_t, std::uint32_t> indexOfKey_; // id >> 1 -> index
};

// ---- splits --------------------------------------------------------------------

// One test as a candidate step: the failures it puts into its state, the
// limits of that state and the value the measurement took for each failure.
struct SplitCandidate {
    FailureSet members;
    FailureStateKind kind = FailureStateKind::Binary;
    int state = 3;
    double high = 0.0;
    double low = 0.0;
    // By universe index; NaN where the measurement holds no value.
    std::vector<double> values;
};

struct SplitOutcome {
    FailureSet fail;
    FailureSet pass;
    double entropy = 0.0;
};

// The entropy −pP ln pP − pF ln pF of a split with these weights, or false
// when the split is rejected: a side without weight, no weight at all, a
// value that is not a number, or entropy 0.
bool SplitEntropy(double passWeight, double failWeight, double& entropy);

// Whether every member that the kind checks lies clear of the widened
// limits (a guard band of |high − low| × fraction on each side). A member
// for which the measurement holds no value is not checked.
bool PassesGuardBand(const SplitCandidate& candidate, const SplitOutcome& split, double guardBandFraction);

// Forms the fail and pass sets of a candidate over the input and judges the
// split: false when rejected. The guard band is checked only when asked and
// the fraction is not 0. out.entropy keeps its old value when the fail set
// is empty.
bool EvaluateCandidateSplit(const FailureUniverse& universe, const FailureSet& input, const SplitCandidate& candidate,
                            double guardBandFraction, bool guardCheck, SplitOutcome& out);

// The candidate whose accepted split (guard band checked) has the largest
// entropy, the earlier one on equal entropies; -1 when none is accepted.
long long SelectBestCandidate(const FailureUniverse& universe, const FailureSet& input,
                              const std::vector<SplitCandidate>& candidates, double guardBandFraction);

// One step of a tree built over sets: the chosen candidate, its split (made
// without guard check) and the steps on each side (-1: the side ends).
struct FaultTreePlanStep {
    std::size_t candidate = 0;
    SplitOutcome split;
    long long failStep = -1;
    long long passStep = -1;
};

// Builds the steps for an input set into steps and answers the index of
// the first, or -1 when no candidate is accepted or the best one is
// inputCandidate (the candidate that is the input itself). A fail side gets
// a step when it holds more than one failure and fewer than the input, a
// pass side when it holds more than one failure.
long long PlanFaultSubtree(const FailureUniverse& universe, const FailureSet& input,
                           const std::vector<SplitCandidate>& candidates, double guardBandFraction,
                           std::vector<FaultTreePlanStep>& steps, long long inputCandidate = -1);

// ---- trees ---------------------------------------------------------------------

class SpiceDoc;
class Simulation;

// How a tree judges and builds: the kind of failure state of its tests and
// the guard band, as a fraction of a state's width, that a chosen test must
// keep between its limits and the values of the failures it separates. The
// design window holds them; everything here takes them as arguments.
struct FaultTreeSettings {
    FailureStateKind kind = FailureStateKind::Tertiary;
    double guardBandFraction = 0.0;
};

// The handle a tree item starts with: the root of the tree control.
constexpr std::int32_t kFaultTreeRootItem = static_cast<std::int32_t>(0xFFFF0000u);

// One step of a fault tree. A node owns its two children.
class FaultTreeNode : public platform::Object {
    KORVALEN_DECLARE_SERIAL(FaultTreeNode)
public:
    FaultTreeNode() = default;
    ~FaultTreeNode() override;
    FaultTreeNode(const FaultTreeNode&) = delete;
    FaultTreeNode& operator=(const FaultTreeNode&) = delete;
    // The node's fields in the stream's order (also in place, for the
    // layouts that store nodes inside their list). Loading reads the child
    // links without owning them: FaultList::serialize adopts the tree.
    void serialize(platform::Archive& ar) override;

    // Forms the fail group (input ∩ test group) and the pass group (input −
    // fail group) and computes the entropy: false when the split is
    // rejected. The guard band is checked when guardCheck is set.
    bool EvaluateSplit(const SpiceDoc& doc, double noFaultWeight, bool guardCheck);
    // The candidate whose accepted split has the largest entropy (the
    // earlier of equal ones), or null. The test group is left holding it.
    AmbiguityGroup* SelectBestTest(const SpiceDoc& doc, const std::vector<AmbiguityGroup*>& candidates,
                                   double noFaultWeight, const FaultTreeSettings& settings);
    // Makes this node the step for input and builds the steps below it.
    // input must live as long as the node (it is not copied). When no
    // candidate is accepted, or the best is input itself, input is null
    // afterwards and the caller discards the node.
    void BuildSubtree(AmbiguityGroup* input, const std::vector<AmbiguityGroup*>& candidates, const SpiceDoc& doc,
                      double noFaultWeight, const FaultTreeSettings& settings);
    // Adds steps wherever the tree below this node ends early; answers the
    // pass child (null when none could be made).
    FaultTreeNode* CompleteTree(const std::vector<AmbiguityGroup*>& candidates, const SpiceDoc& doc,
                                double noFaultWeight, const FaultTreeSettings& settings);

    // The texts of the reports (fault_tree_reports.cpp).
    // One step's text; the test's own configuration, else simulation, names
    // the vectors. Steps must be numbered.
    std::string DescribeStep(const Simulation* simulation, const SpiceDoc& doc, double noFaultWeight) const;
    // Appends the test program of this (sub)tree; false when there was
    // nothing to write. depth is shared by the whole walk (0 at the start).
    bool WriteTestProgram(std::string& out, const SpiceDoc& doc, const Simulation* simulation, int& depth) const;
    // Recalc: rebuilds the test group of every step below and including
    // this one from its measurement's current results and evaluates the
    // split again; appends to report a line pair for each step whose test
    // group changed and a line for each step whose test is gone. The
    // node's input must be set (for the root: the starting set).
    void RecheckSteps(const SpiceDoc& doc, double noFaultWeight, std::string& report);

    // Sets the child and its parent link; the child works on this node's
    // group of that side.
    void SetFailChild(std::unique_ptr<FaultTreeNode> child);
    void SetPassChild(std::unique_ptr<FaultTreeNode> child);

    std::int32_t stepNumber = 0; // not stored
    double guardBandFraction = 0.0;
    std::int32_t finalPass = 0;
    FaultTreeNode* parent = nullptr;
    std::unique_ptr<FaultTreeNode> passChild;
    std::unique_ptr<FaultTreeNode> failChild;
    AmbiguityGroup* input = nullptr; // not owned, not stored
    AmbiguityGroup testGroup;
    AmbiguityGroup failGroup;
    AmbiguityGroup passGroup;
    double entropy = 0.0; // not stored
    FailureStateKind kind = FailureStateKind::Tertiary;
    std::int32_t reserved = 0;
    std::int32_t treeItem = kFaultTreeRootItem;       // display only
    std::int32_t parentTreeItem = kFaultTreeRootItem; // display only
    std::string description;

    // Child links as read, until the list that loads the tree adopts them.
    FaultTreeNode*& loadedPassLink() { return loadedPass_; }
    FaultTreeNode*& loadedFailLink() { return loadedFail_; }

private:
    // Child links as read, until the list adopts them.
    FaultTreeNode* loadedPass_ = nullptr;
    FaultTreeNode* loadedFail_ = nullptr;
};

// One named fault tree with its settings and the tests that may serve as
// its steps, each with the sequence number the user gave it.
class FaultList : public platform::Object {
    KORVALEN_DECLARE_SERIAL(FaultList)
public:
    FaultList() = default;
    ~FaultList() override;
    void serialize(platform::Archive& ar) override;
    // Sets the time stamp to the current local time ("%d %b %y, %H:%M").
    void StampTime();
    // Deletes the tree while the measurements its groups name still live
    // (the document calls it before its records go).
    void PrepareDelete();
    // Removes a test with its sequence number; false when it is not listed.
    bool RemoveTest(const CTest* test);

    std::unique_ptr<FaultTreeNode> root;
    std::int32_t reserved = 0;
    FailureStateKind kind = FailureStateKind::Tertiary; // not stored
    double noFaultWeight = 1.0;
    std::vector<CTest*> tests; // not owned
    std::vector<std::int32_t> sequenceNumbers;
    std::string name;
    std::string timeStamp;
    std::string description;
    std::vector<std::string> texts;
    // The starting set of the last automatic build: the root's input.
    AmbiguityGroup startingSet; // not stored

private:
    void ReadNodesInPlace(platform::Archive& ar, FaultTreeNode& first, bool includeFirst);
};

// A step's label in the tree: the test group's label, then its pass-group
// and fail-group member counts ("  %d, %d").
std::string FaultStepLabel(const FaultTreeNode& node, const SpiceDoc& doc);

// Deletes a node with its fail subtree, then its pass subtree, and clears
// the link that held it.
void DeleteFaultSubtree(std::unique_ptr<FaultTreeNode>& node);

// Calls f(node) for every node below and including node in step order: a
// node, its fail subtree, then down its pass chain.
template <class Node, class F>
void ForEachFaultStep(Node* node, F&& f)
{
    for (; node; node = node->passChild.get()) {
        f(*node);
        ForEachFaultStep(node->failChild.get(), f);
    }
}

// Numbers the nodes in step order from counter, which it advances.
void NumberFaultTreeSteps(FaultTreeNode* node, int& counter);

// What the group count walk gives: the final groups' sizes, the size of
// the group that passes every test less NoFault, and the members counted.
struct FaultTreeGroupCount {
    std::vector<int> histogram = {0, 0}; // cell s: failures in final groups of size s
    int top = 1;                         // highest cell index
    int undetected = 0;
    int total = 0;
    int noFaultCounted = 0; // final groups that hold NoFault
};
// The group count walk: also sets the final-pass flag of the one step whose
// pass group is the group that passes every test.
void CountFaultTreeGroups(FaultTreeNode* node, FaultTreeGroupCount& count);

// The candidate groups of a test for a kind of failure state: one group per
// enabled measurement and state that puts at least one failure into that
// state, its members from the measurement's results.
void MakeAmbiguityGroups(const CTest& test, FailureStateKind kind, std::vector<std::unique_ptr<AmbiguityGroup>>& out);

// The candidate groups of the tests a list gives a sequence number: the
// groups of each such test for the kind, in the order of the list. An entry
// that names no test of the document is skipped (never read); answers how
// many were.
int MakeSequenceCandidates(const SpiceDoc& doc, const FaultList& list, std::int32_t sequence, FailureStateKind kind,
                           std::vector<std::unique_ptr<AmbiguityGroup>>& out);

// Auto Build: a list without tree (or whose root has no step yet) gets a
// tree built from its starting set; an existing tree is completed where it
// ends early. The time stamp is set. False when no step could be made.
bool AutoBuildFaultTree(FaultList& list, const std::vector<AmbiguityGroup*>& candidates, const SpiceDoc& doc,
                        const FaultTreeSettings& settings);

// The vector list that names a group's vectors when it has none of its
// own: that of its test's configuration, else of simulation (may be null).
const VectorList* FaultStepVectorList(const SpiceDoc& doc, const AmbiguityGroup& group, const Simulation* simulation);

// Document-wide maintenance.
// Removes the test, with its sequence number, from every fault list.
void RemoveTestFromFaultLists(SpiceDoc& doc, const CTest* test);
// Whether any test, fail or pass group of any node of any fault list
// refers to the measurement.
bool FaultListsUseMeasure(const SpiceDoc& doc, const CMeasure* measure);
// After loading: every group of every node that refers to a measurement
// takes a reference on it.
void TakeFaultTreeMeasureRefs(SpiceDoc& doc);
// The check before storing: drops from every fault list the entries that
// name no test of the document (found by looking the test up among the
// document's tests, never by reading the entry), with their sequence
// numbers. Answers the number of entries dropped.
int DropDeadFaultListTests(SpiceDoc& doc);

} // namespace browser
