// The measurement tree of a drawing's test design: configuration, set-up,
// analysis, test and measurement, as plain nodes that a view shows. The tree
// is built from the document's test configurations and what the drawing
// says of its configurations and set-ups (MeasureTreeSource), and is then
// kept up to date by merging: a refresh compares the fresh branch with the
// nodes already shown, record by record, so an unchanged item keeps its node
// (and the view its item, selection and expansion) and the view is told only
// what was removed, inserted, renamed or reordered. Refreshing one analysis
// reads only that run's tests.
//
// Nothing here deletes a record: a run whose analysis the set-up no longer
// defines stays, and its analysis is shown marked (`inSetup` false) while it
// still holds tests, so the user decides what to delete.
#pragma once

#include "browser/dialogs/measurement_tree_slots.h"
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace browser {

class CBrowserApp;
class CMeasure;
class CTest;
class Simulation;
class SpiceDoc;

// The levels of the tree, from the top.
enum class MeasureTreeLevel : int { None = 0, Configuration = 1, Setup = 2, Analysis = 3, Test = 4, Measurement = 5 };

// The analysis item's text when the set-up no longer defines the analysis.
std::string OrphanAnalysisText(int kind);

// What the tree asks of the drawing and of the vector lists. The document's
// is DocumentTreeSource; tests and benchmarks answer from tables.
class MeasureTreeSource {
public:
    virtual ~MeasureTreeSource() = default;
    // The drawing's set-up names, in its order.
    virtual std::vector<std::string> SetupNames() = 0;
    // The drawing's configuration numbers, in its order.
    virtual std::vector<int> ConfigNumbers() = 0;
    virtual std::string ConfigName(int config) = 0;
    // Whether the set-up defines the analysis kind (0 .. 3).
    virtual bool SetupHasAnalysis(const std::string& setup, int kind) = 0;
    // Loads the configuration's vector list when it is not loaded yet.
    virtual void MakeConfigCurrent(int /*config*/) {}
    // The name a measurement of the configuration shows for a vector
    // position; nothing when the measurement is not shown (no list, outside
    // it, a deleted part). A name that changed is stored and remembered for
    // TakeRenamedVectors.
    virtual std::optional<std::string> VectorName(int config, int vectorIndex) = 0;
    // The (stored, new) name pairs remembered since the last call.
    virtual std::vector<std::pair<std::string, std::string>> TakeRenamedVectors() { return {}; }
    // After a full rebuild: the drawing shows this configuration and set-up
    // again (the rebuild made others current).
    virtual void RestoreCurrentPair(const std::string& /*config*/, const std::string& /*setup*/) {}
};

// The source over a document and its drawing.
class DocumentTreeSource : public MeasureTreeSource {
public:
    explicit DocumentTreeSource(SpiceDoc& doc) : doc_(doc) {}
    std::vector<std::string> SetupNames() override;
    std::vector<int> ConfigNumbers() override;
    std::string ConfigName(int config) override;
    bool SetupHasAnalysis(const std::string& setup, int kind) override;
    void MakeConfigCurrent(int config) override;
    std::optional<std::string> VectorName(int config, int vectorIndex) override;
    std::vector<std::pair<std::string, std::string>> TakeRenamedVectors() override;
    void RestoreCurrentPair(const std::string& config, const std::string& setup) override;

private:
    SpiceDoc& doc_;
    std::string setupShown_;
    std::vector<std::pair<std::string, std::string>> renamed_;
};

// The set-up names of a GetECNames text: each name ends with "\n"; an empty
// name ends the list; a last name without "\n" counts.
std::vector<std::string> SplitSetupNames(const std::string& text);
// The "vector names have changed" message for (stored, new) pairs.
std::string RenamedVectorsMessage(const std::vector<std::pair<std::string, std::string>>& renamed);

// A node of the tree. Node ids are positions in the tree's node store; a
// node keeps its id while it is shown.
struct MeasureTreeNode {
    MeasureTreeLevel level = MeasureTreeLevel::None;
    std::string text;
    std::int32_t data = 0;  // the item data (see MeasureTreeSelection)
    std::uintptr_t key = 0; // what the node stands for, unique among its siblings
    int parent = -1;
    std::vector<int> children;
    bool inSetup = true; // an analysis the set-up still defines
    bool live = false;
};

// What a refresh changed, in the order a view applies it: first the removed
// nodes go (removedTops are the highest of them; `removed` lists every
// removed id, whose ids may already name new nodes), then the child lists of
// `resynced` parents (-1: the top level) are shown as they now are, their
// new children with their whole branches, then `retexted` nodes get their
// text again.
struct MeasureTreeChanges {
    std::vector<int> removedTops;
    std::vector<int> removed;
    std::vector<int> resynced;
    std::vector<int> retexted;
    bool Empty() const { return removed.empty() && resynced.empty() && retexted.empty(); }
    void Append(const MeasureTreeChanges& more);
};

// What a node stands for: its level and the indices of its records. For a
// configuration or set-up the analysis is 4 (All) and the simulation the
// node's data; an analysis gives its kind; a test and a measurement their
// positions.
struct MeasureTreeSelection {
    MeasureTreeLevel level = MeasureTreeLevel::None;
    int analysisKind = 4;
    int simulation = -1;
    int test = -1;
    int measurement = -1;
    std::int32_t itemData = 0;
    bool analysisInSetup = true;
};

class MeasurementTree {
public:
    // slot: the view's slot (kNoMeasureViewSlot: the tree stores no node in
    // the measurements).
    MeasurementTree(SpiceDoc& doc, MeasureTreeSource& source, int slot = kNoMeasureViewSlot);
    MeasurementTree(const MeasurementTree&) = delete;
    MeasurementTree& operator=(const MeasurementTree&) = delete;

    // Rebuilds every branch from the records and the drawing and merges the
    // result into the shown nodes. The pair is the configuration and set-up
    // the drawing shows afterwards, and whose first test Rebuild reports in
    // `current` (see SelectSetup); -1 when there is none.
    MeasureTreeChanges Rebuild(const std::string& configName, const std::string& setupName);
    // Refreshes the tests of one analysis of one test configuration (by
    // position in the document's list) from its run, without asking the
    // drawing anything but vector names. Nothing when the analysis is not
    // shown.
    MeasureTreeChanges RefreshAnalysis(int simulation, int kind);
    // Empties the tree (every node removed).
    MeasureTreeChanges Clear();

    const MeasureTreeNode& node(int id) const { return nodes_[static_cast<std::size_t>(id)]; }
    bool IsNode(int id) const;
    const std::vector<int>& roots() const { return roots_; }
    const std::vector<int>& ChildrenOf(int id) const { return id < 0 ? roots_ : node(id).children; }
    int NodeCount() const { return liveCount_; }
    int slot() const { return slot_; }

    // The selection a node stands for; a negative node stands for the first
    // root. Level None when the tree is empty.
    MeasureTreeSelection Decode(int id) const;
    // The node of a record; -1 when not shown.
    int FindAnalysis(int simulation, int kind) const;
    int FindTest(int simulation, int kind, int test) const;
    int FindMeasurement(int simulation, int kind, int test, int measurement) const;
    int NodeOfMeasure(const CMeasure* measure) const;
    // The first test below a configuration and set-up given by name: the
    // root with that text, its child with the set-up's text, its first
    // analysis the set-up defines (else its first analysis), that
    // analysis's first test; as far down as there are items. -1 when the
    // pair is not shown.
    int FindSetup(const std::string& configName, const std::string& setupName) const;
    // A node as sibling positions from the top, one per level, and back
    // (-1 when a step finds nothing).
    std::vector<std::uint16_t> PathOf(int id) const;
    int NodeAtPath(const std::vector<std::uint16_t>& path) const;
    // Nodes in display order (preorder).
    std::vector<int> Preorder() const;

private:
    struct Fresh;
    void BuildRoots(std::vector<Fresh>& out);
    void BuildSetupBranch(Fresh& setupItem, Simulation& simulation);
    void BuildTests(Fresh& analysisItem, Simulation& simulation, int kind);
    void Merge(int parent, std::vector<Fresh>& fresh, MeasureTreeChanges& changes);
    int Create(int parent, Fresh& fresh);
    void Release(int id, MeasureTreeChanges& changes);
    void Bind(int id);
    std::vector<int>& ChildList(int id) { return id < 0 ? roots_ : nodes_[static_cast<std::size_t>(id)].children; }
    Simulation* SimulationAt(int position) const;

    SpiceDoc& doc_;
    MeasureTreeSource& source_;
    int slot_;
    std::vector<MeasureTreeNode> nodes_;
    std::vector<int> freeIds_;
    std::vector<int> roots_;
    int liveCount_ = 0;
    std::vector<Simulation*> simulations_; // the document's list, as of the last build
};

} // namespace browser
