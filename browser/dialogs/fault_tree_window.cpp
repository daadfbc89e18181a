/*
 * Turns the tests of a document into a fault tree that is built step by step or at once. Tests
 * carry sequence numbers; the tests of the chosen sequence yield candidate groups, which are
 * evaluated against the pass or fail group of the current step, ranked, and inserted as new steps.
 * Candidate rows point into the candidate store and tree items point at nodes owned by the current
 * list, so both must be refilled when their owners change. Most commands therefore prepare
 * candidates, list them, refill the tree and then describe the selected step, in an order that
 * matters.
 */
#include "browser/dialogs/fault_tree_window.h"

#include "browser/netlist/drawing_driver.h"
#include "browser/netlist/fault_tree_reports.h"
#include "browser/netlist/spice_doc.h"
#include "browser/parts/failure.h"
#include "browser/parts/part.h"
#include "browser/parts/part_document.h"
#include "common/spice_number.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace browser {

namespace {

constexpr double kMaxNoFaultWeight = 1e32;

std::string EntropyText(double entropy)
{
    std::string text;
    FormatSpiceValue(kLibraryDigits, text, entropy);
    return text;
}

// The test's name as the measurement tree lists it.
std::string ShownTestName(const CTest& test)
{
    return test.userName.empty() ? test.name : test.userName;
}

// The index of an entry of the list's tests; -1 when it is not there.
long long ListIndexOf(const FaultList& list, const CTest* test)
{
    const auto it = std::find(list.tests.begin(), list.tests.end(), test);
    return it == list.tests.end() ? -1 : it - list.tests.begin();
}

// Whether a number was read from begin up to end and only blanks follow.
bool WholeNumberText(const char* begin, const char* end)
{
    // An end equal to begin means that the conversion consumed nothing, as with empty text. "12 "
    // passes because blanks may follow, while "12x" stops at the x and fails.
    if (!end || end == begin)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

} // namespace

bool ReadNoFaultWeight(const std::string& text, double& weight, std::string& message)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older value would
    // be mistaken for a failure.
    errno = 0;
    const double value = std::strtod(begin, &end);
    // The range test is written as a negated "inside" so that NaN, for which both comparisons are
    // false, is rejected too. The caller's weight stays untouched on failure.
    if (!WholeNumberText(begin, end) || errno == ERANGE || !(value >= 0.0 && value <= kMaxNoFaultWeight)) {
        message = "Please enter a number between 0 and 1e+32.";
        return false;
    }
    weight = value;
    return true;
}

FaultTreeDesigner::FaultTreeDesigner(SpiceDoc& doc, FaultTreeWindowMemory& memory, FaultTreeWindowServices services)
    : doc_(doc), memory_(memory), services_(std::move(services))
{
    // This group is united into the starting set, so NoFault is a member even when no test
    // contributes a failure.
    additional_.members.push_back(kNoFault);
}

FaultTreeDesigner::~FaultTreeDesigner() = default;

// ---- what the window shows ---------------------------------------------------------

FaultList* FaultTreeDesigner::CurrentList() const
{
    // An index of -1 stands for no list, and a stale index gives null as well, so callers must
    // test the result.
    if (currentList_ < 0 || currentList_ >= static_cast<int>(doc_.faultLists.size()))
        return nullptr;
    return doc_.faultLists[static_cast<std::size_t>(currentList_)].get();
}

std::vector<std::int32_t> FaultTreeDesigner::SequenceChoices() const
{
    std::vector<std::int32_t> choices = sequences_;
    choices.push_back(-1);
    return choices;
}

int FaultTreeDesigner::CurrentItem() const
{
    return ItemOf(currentNode_);
}

int FaultTreeDesigner::ItemOf(const FaultTreeNode* node) const
{
    // Compares addresses without reading the node, which lets RefillTree ask whether the current
    // step is still in the tree. A null node gives -1.
    for (std::size_t i = 0; i < treeItems_.size(); ++i)
        if (treeItems_[i].node == node)
            return static_cast<int>(i);
    return -1;
}

const Simulation* FaultTreeDesigner::CurrentSimulation() const
{
    int index = 0;
    for (const auto& s : doc_.simulations) {
        if (index++ == doc_.currentSimulation)
            return s.get();
    }
    return nullptr;
}

// ---- opening and the lists ---------------------------------------------------------

void FaultTreeDesigner::Open()
{
    const int count = static_cast<int>(doc_.faultLists.size());
    // A remembered index may be out of date: with 3 lists, 7 becomes 2. The empty case is split
    // off because clamp needs an upper bound that is not below the lower one.
    currentList_ = count == 0 ? -1 : std::clamp(static_cast<int>(doc_.currentFaultList), 0, count - 1);
    ReselectSequence(-1);
}

void FaultTreeDesigner::FillListNames()
{
    listNames_.clear();
    // A null list still gets a blank name, so the positions here match those in doc_.faultLists.
    for (const auto& list : doc_.faultLists)
        listNames_.push_back(list ? list->name : std::string());
}

void FaultTreeDesigner::AddSequence(std::int32_t sequence)
{
    if (sequence < 0)
        return;
    Slot(sequence);
    // Inserting at the lower bound keeps the numbers sorted and unique, which the binary search in
    // SelectSequence relies on. Adding 3 to {1, 5} gives {1, 3, 5}.
    const auto at = std::lower_bound(sequences_.begin(), sequences_.end(), sequence);
    if (at == sequences_.end() || *at != sequence)
        sequences_.insert(at, sequence);
}

void FaultTreeDesigner::DropSequenceIfUnused(std::int32_t sequence)
{
    // The caller must have changed its row's number already, or that row would still count as a
    // user of the old one.
    const bool used = std::any_of(testRows_.begin(), testRows_.end(),
                                  [sequence](const FaultTestRow& r) { return r.sequence == sequence; });
    if (!used)
        sequences_.erase(std::remove(sequences_.begin(), sequences_.end(), sequence), sequences_.end());
}

FaultTreeDesigner::CandidateArray& FaultTreeDesigner::Slot(std::int32_t sequence)
{
    // Indexing the map creates an empty array on first use. The kind is part of the key, so one
    // sequence keeps separate candidates for each failure-state kind.
    return candidateStore_[{sequence, memory_.settings.kind}];
}

void FaultTreeDesigner::FillTestRows()
{
    testRows_.clear();
    sequences_.clear();
    FaultList* list = CurrentList();
    if (!list)
        return;
    // Tests and sequence numbers are parallel arrays. Entries without a number are padded with -1,
    // meaning in no sequence, so both can be indexed alike below.
    list->sequenceNumbers.resize(list->tests.size(), -1);
    std::vector<char> seen(list->tests.size(), 0);
    for (const auto& sim : doc_.simulations) {
        // Tests of a skipped configuration are never marked as seen, so the list's entries for
        // them are removed by the last loop.
        if (!sim || sim->configNumber == -1)
            continue;
        std::string configName;
        WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { configName = d.GetconfigName(sim->configNumber); });
        for (const auto& run : sim->runs) {
            if (!run)
                continue;
            for (const auto& test : run->tests) {
                if (!test)
                    continue;
                // These back links are needed later, when the candidates look up their vector list
                // and the selected failures are loaded.
                test->owner = sim.get();
                test->ownerRun = run.get();
                long long at = ListIndexOf(*list, test.get());
                if (at < 0) {
                    list->tests.push_back(test.get());
                    // A test new to the list gets a negative number made from its row position:
                    // with 4 rows already present it gets -5. AddSequence ignores negatives, so
                    // the test joins no sequence until a number is typed in.
                    list->sequenceNumbers.push_back(-(static_cast<std::int32_t>(testRows_.size()) + 1));
                    seen.push_back(0);
                    at = static_cast<long long>(list->tests.size()) - 1;
                }
                seen[static_cast<std::size_t>(at)] = 1;
                const std::int32_t sequence = list->sequenceNumbers[static_cast<std::size_t>(at)];
                testRows_.push_back(FaultTestRow{test.get(), sequence, ShownTestName(*test), configName, sim->setupName,
                                                 AnalysisKeyword(run->analysis)});
                AddSequence(sequence);
            }
        }
    }
    // Entries that name no test of the document are listed once and go.
    for (std::size_t i = list->tests.size(); i-- > 0;) {
        if (seen[i])
            continue;
        testRows_.push_back(FaultTestRow{nullptr, list->sequenceNumbers[i], "no_test", "Unknown", "", ""});
        list->tests.erase(list->tests.begin() + static_cast<std::ptrdiff_t>(i));
        list->sequenceNumbers.erase(list->sequenceNumbers.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- candidates ----------------------------------------------------------------------

void FaultTreeDesigner::PrepareCandidates()
{
    // The rows name groups of the array that is made again.
    candidateRows_.clear();
    CandidateArray& slot = Slot(sequence_);
    // Destroys the old groups. Without a list or a sequence the slot then stays empty, which
    // ListCandidates takes as having no sequence.
    slot.clear();
    FaultList* list = CurrentList();
    if (!list || sequence_ < 0)
        return;
    for (const FaultTestRow& row : testRows_) {
        if (row.sequence != sequence_)
            continue;
        // A row whose test is gone can still carry the chosen number; it signals with a beep and
        // contributes no candidates.
        if (!row.test) {
            if (services_.beep)
                services_.beep();
            continue;
        }
        // Marks where this test's groups begin, since several tests share the slot. If 5 groups
        // are there and 3 are added, the loop below stamps indexes 5 to 7 with this test's vector
        // list.
        const std::size_t first = slot.size();
        MakeAmbiguityGroups(*row.test, list->kind, slot);
        const VectorList* vectors = row.test->owner ? doc_.VectorListOf(row.test->owner->configNumber) : nullptr;
        for (std::size_t i = first; i < slot.size(); ++i) {
            slot[i]->kind = list->kind;
            slot[i]->vectorList = const_cast<VectorList*>(vectors);
        }
    }
}

void FaultTreeDesigner::RebuildAllFailures()
{
    // Reset first, so that a sequence without candidates leaves no failures behind from the
    // previous one. The test of the first candidate decides which failures are taken.
    allFailures_ = AmbiguityGroup();
    const CandidateArray& slot = Slot(sequence_);
    if (slot.empty() || !slot.front()->Measurement())
        return;
    CTest* test = slot.front()->Measurement()->test;
    if (!test || !test->owner)
        return;
    // The selection has to be synchronized before the test loads its faults from it, and
    // failureGroup is read after that.
    test->owner->SyncFaultSelection(doc_);
    test->LoadSelectedFaults(*test->owner);
    allFailures_.members = test->failureGroup;
    allFailures_.members.push_back(kNoFault);
}

void FaultTreeDesigner::RebuildStartingSet()
{
    FaultList* list = CurrentList();
    if (!list)
        return;
    AmbiguityGroup& start = list->startingSet;
    // Emptied in place, because the root's input may point at this very object. A tree without
    // steps leaves it empty, and AutoBuild then fills it.
    start = AmbiguityGroup();
    if (!TreeHasSteps())
        return;
    // Collects the failures of each test used by a step, so the set covers the whole tree and not
    // just the chosen sequence. The current sequence's failures and NoFault are added afterwards.
    ForEachFaultStep(list->root.get(), [&](FaultTreeNode& node) {
        const CMeasure* measure = node.testGroup.Measurement();
        CTest* test = measure ? measure->test : nullptr;
        if (!test || !test->owner)
            return;
        test->LoadSelectedFaults(*test->owner);
        AmbiguityGroup failures;
        failures.members = test->failureGroup;
        start.Unite(failures);
    });
    if (!allFailures_.members.empty())
        start.Unite(allFailures_);
    start.Unite(additional_);
    list->root->input = &start;
}

AmbiguityGroup* FaultTreeDesigner::CurrentGroup()
{
    // The group the next step would split. Before the first step, or with no current step, that is
    // the full failure set. The pointer leads into a node or a member, so it must not outlive
    // them.
    if (TreeHasSteps() && currentNode_)
        return side_ == FaultTreeSide::Pass ? &currentNode_->passGroup : &currentNode_->failGroup;
    return &allFailures_;
}

void FaultTreeDesigner::ListCandidates()
{
    candidateRows_.clear();
    FaultList* list = CurrentList();
    // Groups are made here only when the slot is empty. A caller that changed the tests or the
    // kind has to call PrepareCandidates itself, or the old groups are listed again.
    if (sequence_ >= 0 && Slot(sequence_).empty())
        PrepareCandidates();
    if (!list || Slot(sequence_).empty())
        sequence_ = -1;
    if (sequence_ < 0) {
        chosenCandidate_ = 0;
        return;
    }
    // Must precede CurrentGroup, which may return this set, and RebuildStartingSet, which unites
    // it into the start.
    RebuildAllFailures();
    if (sequenceChanged_) {
        // A new sequence can change the starting failures, so an existing tree is rechecked once
        // before its groups are used. The flag is cleared so that later listings skip this work.
        sequenceChanged_ = false;
        RebuildStartingSet();
        RunRecalc();
    }
    AmbiguityGroup* group = CurrentGroup();
    // The scratch node borrows the current group as its input. The pointer is dropped after the
    // loop so that it cannot dangle once the group's step is deleted.
    scratch_.input = group;
    scratch_.guardBandFraction = memory_.settings.guardBandFraction;
    struct Listed {
        FaultCandidateRow row;
        double entropy;
        double secondary;
    };
    std::vector<Listed> listed;
    for (const auto& candidate : Slot(sequence_)) {
        // The split is tried on a copy, so the stored candidate gets nothing back but its entropy.
        // Candidates whose split is rejected have no row.
        scratch_.testGroup.CopyFrom(*candidate);
        if (!scratch_.EvaluateSplit(doc_, list->noFaultWeight, true))
            continue;
        candidate->entropy = scratch_.entropy;
        const VectorList* vectors = FaultStepVectorList(doc_, *candidate, CurrentSimulation());
        listed.push_back(Listed{
            FaultCandidateRow{candidate.get(), candidate->GetText(doc_, vectors, "", kGroupLabel, 0),
                              EntropyText(scratch_.entropy), candidate->GetText(doc_, vectors, "", kGroupCandidate, 0)},
            scratch_.entropy, candidate->secondaryScore});
    }
    scratch_.input = nullptr;
    // Highest entropy first, then the smaller secondary score, then the original order. Entropies
    // 0.9, 0.5, 0.9 with scores 2, 0, 1 list the third, the first and then the second candidate.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return a.entropy != b.entropy ? a.entropy > b.entropy : a.secondary < b.secondary;
    });
    for (Listed& l : listed)
        candidateRows_.push_back(std::move(l.row));
    // A step has one child per side, so inserting is blocked when the chosen side is already
    // taken.
    insertEnabled_ = !currentNode_ || !TreeHasSteps() ||
                     (side_ == FaultTreeSide::Pass ? !currentNode_->passChild : !currentNode_->failChild);
    chosenCandidate_ = 0;
}

// ---- the tree ------------------------------------------------------------------------

bool FaultTreeDesigner::TreeHasSteps() const
{
    const FaultList* list = CurrentList();
    // A bare root does not count as a step: it needs a child or an input. Delete clears the root's
    // input for this reason, and the tree then shows as empty.
    return list && list->root && (list->root->failChild || list->root->passChild || list->root->input);
}

void FaultTreeDesigner::AddTreeItems(FaultTreeNode* node, int parentItem)
{
    // Down the pass chain the items stay at one level; fail steps go one
    // level deeper.
    for (; node; node = node->passChild.get()) {
        // The index is taken before the push, so it is the new item's own. A root with fail child
        // F, where F has pass child G, and pass child P gives items root 0, F 1, G 2, P 3 with
        // parents -1, 0, 0, -1.
        const int item = static_cast<int>(treeItems_.size());
        treeItems_.push_back(FaultTreeItem{node, parentItem, node->description});
        node->treeItem = item;
        node->parentTreeItem = parentItem < 0 ? kFaultTreeRootItem : parentItem;
        if (node->failChild) {
            // Each refill points the children back at their parent's own groups, so a step works
            // on what its parent currently passes down.
            node->failChild->input = &node->failGroup;
            AddTreeItems(node->failChild.get(), item);
        }
        if (node->passChild)
            node->passChild->input = &node->passGroup;
    }
}

void FaultTreeDesigner::RefillTree()
{
    // While this is set, SelectItem and HandleSelection return at once, so selection events during
    // the refill have no effect.
    filling_ = true;
    treeItems_.clear();
    if (TreeHasSteps())
        AddTreeItems(CurrentList()->root.get(), -1);
    filling_ = false;
    // A current step that is no longer among the items is dropped, which also covers an empty
    // tree. Callers that want a step selected must set it again.
    if (ItemOf(currentNode_) < 0)
        currentNode_ = nullptr;
    RecomputeSummary();
}

void FaultTreeDesigner::RecomputeSummary()
{
    FaultList* list = CurrentList();
    // HasTree looks at the tree items, so this has to run after they are refilled.
    summaryLine_ = list && HasTree() ? WriteSummary(*list).firstLine : std::string();
}

void FaultTreeDesigner::Highlight()
{
    if (!currentNode_)
        return;
    const AmbiguityGroup& group = side_ == FaultTreeSide::Pass ? currentNode_->passGroup : currentNode_->failGroup;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { group.HighlightMembers(d); });
}

void FaultTreeDesigner::HandleSelection()
{
    FaultList* list = CurrentList();
    if (filling_ || !list || !HasTree())
        return;
    ListCandidates();
    int counter = 1;
    // Steps are numbered in tree order before one is described, because inserts and deletes shift
    // the numbers.
    NumberFaultTreeSteps(list->root.get(), counter);
    if (!currentNode_)
        currentNode_ = list->root.get();
    stepText_ = currentNode_->DescribeStep(CurrentSimulation(), doc_, list->noFaultWeight);
    // The selected step's guard band becomes the setting that the next inserted step starts with.
    memory_.settings.guardBandFraction = currentNode_->guardBandFraction;
    Highlight();
}

void FaultTreeDesigner::ReselectSequence(std::int32_t sequence)
{
    FillListNames();
    FillTestRows();
    // A negative argument asks for the smallest sequence in use. If there is none, it stays
    // negative and the method ends early below.
    if (sequence < 0 && !sequences_.empty())
        sequence = sequences_.front();
    if (sequence != sequence_)
        sequenceChanged_ = true;
    sequence_ = sequence;
    // Candidate slots are looked up by this kind, so it must follow the list before candidates are
    // prepared.
    if (FaultList* list = CurrentList())
        memory_.settings.kind = list->kind;
    // The pointer may belong to another list or to a tree that has been rebuilt, so it is dropped
    // before anything could follow it.
    currentNode_ = nullptr;
    RefillTree();
    stepText_.clear();
    FaultList* list = CurrentList();
    if (!list || sequence_ < 0) {
        candidateRows_.clear();
        sequenceChanged_ = false;
        return;
    }
    PrepareCandidates();
    currentNode_ = list->root.get();
    ListCandidates();
    // The root was made current just to list candidates. This second refill drops it again when
    // the tree has no steps.
    RefillTree();
    if (HasTree() && currentNode_) {
        int counter = 1;
        NumberFaultTreeSteps(list->root.get(), counter);
        stepText_ = currentNode_->DescribeStep(CurrentSimulation(), doc_, list->noFaultWeight);
        Highlight();
    }
}

// ---- commands ------------------------------------------------------------------------

void FaultTreeDesigner::NewList(const FaultListFields& fields)
{
    auto list = std::make_unique<FaultList>();
    list->root = std::make_unique<FaultTreeNode>();
    list->name = fields.name;
    list->description = fields.description;
    list->noFaultWeight = fields.noFaultWeight;
    list->kind = memory_.settings.kind;
    doc_.faultLists.push_back(std::move(list));
    currentList_ = static_cast<int>(doc_.faultLists.size()) - 1;
    FillListNames();
    // Tests the list does not name yet get negative numbers, so there is no sequence to choose
    // until one is typed in.
    FillTestRows();
    sequence_ = -1;
    currentNode_ = nullptr;
    stepText_.clear();
    PrepareCandidates();
    ListCandidates();
    RefillTree();
    MarkModified();
}

bool FaultTreeDesigner::ListFields(FaultListFields& fields) const
{
    const FaultList* list = CurrentList();
    if (!list)
        return false;
    fields = FaultListFields{list->name, list->description, list->noFaultWeight};
    return true;
}

void FaultTreeDesigner::EditList(const FaultListFields& fields)
{
    FaultList* list = CurrentList();
    if (!list) {
        NewList(fields);
        return;
    }
    const bool weightChanged = list->noFaultWeight != fields.noFaultWeight;
    list->name = fields.name;
    list->description = fields.description;
    list->noFaultWeight = fields.noFaultWeight;
    FillListNames();
    // The entropies depend on the NoFault weight, so a changed weight can reorder the candidates
    // or alter which are accepted; name and description cannot.
    if (weightChanged)
        ListCandidates();
    MarkModified();
}

void FaultTreeDesigner::SelectList(int index)
{
    if (index < 0 || index >= static_cast<int>(doc_.faultLists.size()))
        return;
    currentList_ = index;
    // The store is keyed by sequence and kind but not by list, so groups made for the previous
    // list would otherwise be found again. The rows pointing into it are renewed by
    // ReselectSequence.
    candidateStore_.clear();
    ReselectSequence(-1);
}

bool FaultTreeDesigner::SetSequenceNumber(std::size_t row, const std::string& text)
{
    FaultList* list = CurrentList();
    if (!list || row >= testRows_.size() || !testRows_[row].test)
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // long can be wider than 32 bits, so the range is checked before narrowing. "5 " is accepted,
    // while "5.5" and empty text are refused.
    if (!WholeNumberText(begin, end) || errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return false;
    const auto number = static_cast<std::int32_t>(value);
    FaultTestRow& r = testRows_[row];
    if (number != r.sequence) {
        const std::int32_t old = r.sequence;
        // The row changes first, so the old number is dropped if no other row uses it. With
        // sequences {1, 2}, moving the single test of 2 to 4 leaves {1, 4}.
        r.sequence = number;
        const long long at = ListIndexOf(*list, r.test);
        if (at >= 0)
            list->sequenceNumbers[static_cast<std::size_t>(at)] = number;
        DropSequenceIfUnused(old);
        AddSequence(number);
        MarkModified();
    }
    // The choice falls back to none because the sequences' members may have changed. Selecting a
    // sequence again makes its candidates anew.
    sequence_ = -1;
    ListCandidates();
    return true;
}

void FaultTreeDesigner::SelectSequence(std::int32_t sequence)
{
    // Negative means none and is accepted; other numbers must be in use.
    if (sequence >= 0 && !std::binary_search(sequences_.begin(), sequences_.end(), sequence))
        return;
    sequence_ = sequence;
    PrepareCandidates();
    sequenceChanged_ = true;
    ListCandidates();
}

void FaultTreeDesigner::SetKind(FailureStateKind kind)
{
    if (FaultList* list = CurrentList())
        list->kind = kind;
    // The list's kind controls how groups are made and this one selects their slot, so both are
    // set before candidates are prepared.
    memory_.settings.kind = kind;
    PrepareCandidates();
    ListCandidates();
}

void FaultTreeDesigner::SetSide(FaultTreeSide side)
{
    side_ = side;
    ListCandidates();
    Highlight();
}

void FaultTreeDesigner::SetGuardBand(double fraction)
{
    if (fraction == memory_.settings.guardBandFraction)
        return;
    // The groups themselves do not depend on the guard band, so evaluating their splits again is
    // enough.
    memory_.settings.guardBandFraction = fraction;
    ListCandidates();
}

void FaultTreeDesigner::SelectItem(int item)
{
    if (filling_ || treeItems_.empty())
        return;
    // An index outside the tree selects the first item, which is the root.
    currentNode_ = item >= 0 && item < static_cast<int>(treeItems_.size())
                       ? treeItems_[static_cast<std::size_t>(item)].node
                       : treeItems_.front().node;
    HandleSelection();
}

void FaultTreeDesigner::ChooseCandidate(int row)
{
    // An invalid row falls back to 0, the highest-ranked candidate. With an empty list 0 is
    // invalid too, which Insert checks.
    chosenCandidate_ = row >= 0 && row < static_cast<int>(candidateRows_.size()) ? row : 0;
}

bool FaultTreeDesigner::Insert()
{
    FaultList* list = CurrentList();
    if (!list || chosenCandidate_ < 0 || chosenCandidate_ >= static_cast<int>(candidateRows_.size()) || !insertEnabled_)
        return false;
    const AmbiguityGroup& candidate = *candidateRows_[static_cast<std::size_t>(chosenCandidate_)].group;
    // Decides between filling in the existing root and making a new node: the first step reuses
    // the root that came with the list.
    const bool empty = !TreeHasSteps();
    std::unique_ptr<FaultTreeNode> made;
    FaultTreeNode* node = nullptr;
    if (empty) {
        // The root works on a copy of the current group that lives with the list.
        if (!list->root)
            list->root = std::make_unique<FaultTreeNode>();
        node = list->root.get();
        node->kind = memory_.settings.kind;
        list->startingSet = *CurrentGroup();
        node->input = &list->startingSet;
        currentNode_ = nullptr;
    } else {
        // Must be settled before CurrentGroup is asked, since the new step's input is a group of
        // this node.
        if (!currentNode_)
            currentNode_ = list->root.get();
        made = std::make_unique<FaultTreeNode>();
        node = made.get();
        node->kind = memory_.settings.kind;
        node->input = CurrentGroup();
    }
    node->testGroup.CopyFrom(candidate);
    node->guardBandFraction = memory_.settings.guardBandFraction;
    // Needs the input, test group and guard band set above. The label is made after the split has
    // been evaluated.
    node->EvaluateSplit(doc_, list->noFaultWeight, false);
    node->description = FaultStepLabel(*node, doc_);
    if (made) {
        // Ownership moves to the parent, while node keeps pointing at the same object and becomes
        // the current step.
        if (side_ == FaultTreeSide::Pass)
            currentNode_->SetPassChild(std::move(made));
        else
            currentNode_->SetFailChild(std::move(made));
    }
    currentNode_ = node;
    RefillTree();
    // Work goes on at the fail side of the new step, and at its pass side if no candidate splits
    // the fail group.
    side_ = FaultTreeSide::Fail;
    ListCandidates();
    if (candidateRows_.empty()) {
        side_ = FaultTreeSide::Pass;
        ListCandidates();
    }
    list->StampTime();
    HandleSelection();
    // With nothing left to insert here, the selection climbs to parent items until one offers
    // candidates or the top level is reached. Pass steps share their parent's parent item, so a
    // climb skips the rest of the pass chain.
    while (candidateRows_.empty() && currentNode_) {
        const int parentItem = treeItems_[static_cast<std::size_t>(ItemOf(currentNode_))].parentItem;
        if (parentItem < 0)
            break;
        currentNode_ = treeItems_[static_cast<std::size_t>(parentItem)].node;
        ListCandidates();
    }
    chosenCandidate_ = 0;
    MarkModified();
    return true;
}

void FaultTreeDesigner::Delete()
{
    FaultList* list = CurrentList();
    if (!list || !list->root)
        return;
    stepText_.clear();
    FaultTreeNode* root = list->root.get();
    // The root node itself is kept, so the list still has one for the next first step; just its
    // children, input and groups go.
    if (!currentNode_ || currentNode_ == root) {
        DeleteFaultSubtree(root->failChild);
        DeleteFaultSubtree(root->passChild);
        root->input = nullptr;
        root->failGroup.members.clear();
        root->passGroup.members.clear();
        currentNode_ = root;
    } else {
        FaultTreeNode* parent = currentNode_->parent;
        if (!parent)
            return;
        // The parent's owning pointer is handed over, so the matching child has to be found first.
        if (parent->failChild.get() == currentNode_)
            DeleteFaultSubtree(parent->failChild);
        else
            DeleteFaultSubtree(parent->passChild);
        // The deleted node must not stay current, as the following calls read the current step.
        currentNode_ = parent;
    }
    RefillTree();
    if (!HasTree())
        currentNode_ = nullptr;
    ListCandidates();
    HandleSelection();
    MarkModified();
}

bool FaultTreeDesigner::AutoBuild()
{
    FaultList* list = CurrentList();
    if (!list || sequence_ < 0) {
        ShowError("No sequence has been selected");
        return false;
    }
    // Borrowed pointers: the slot keeps owning the groups, so it must not be remade while the tree
    // is being built.
    std::vector<AmbiguityGroup*> candidates;
    for (const auto& g : Slot(sequence_))
        candidates.push_back(g.get());
    // An existing starting set is kept; an empty one gets the current failures and NoFault.
    if (list->startingSet.members.empty()) {
        list->startingSet.Unite(allFailures_);
        list->startingSet.Unite(additional_);
    }
    AutoBuildFaultTree(*list, candidates, doc_, memory_.settings);
    const std::int32_t sequence = sequence_;
    // The build changes the list's tree, so items and current step are set up again. The sequence
    // is unchanged, so this does not itself trigger a recheck.
    ReselectSequence(sequence);
    RecomputeSummary();
    MarkModified();
    return true;
}

std::string FaultTreeDesigner::Summary()
{
    FaultList* list = CurrentList();
    if (!list || !HasTree()) {
        summaryLine_.clear();
        return "No Tree To Summarize";
    }
    const FaultTreeSummary summary = WriteSummary(*list);
    summaryLine_ = summary.firstLine;
    return summary.text;
}

std::vector<std::string> FaultTreeDesigner::Save(const FaultReportOptions& options)
{
    // The choices are remembered even when there is no list to report on.
    memory_.reportOptions = options;
    std::vector<std::string> written;
    FaultList* list = CurrentList();
    if (!list)
        return written;
    std::string drawingPath;
    WithDrawing(doc_.drawing, [&](CDravDrawingDriver& d) { drawingPath = d.GetProjPathName(); });
    std::string path;
    if (options.treeListing &&
        WriteFaultTreeListing(*list, doc_, CurrentSimulation(), drawingPath, &path) == FaultReportWrite::Written)
        written.push_back(path);
    if (options.failureReport &&
        WriteFailureReport(*list, doc_, CurrentSimulation(), drawingPath, &path) == FaultReportWrite::Written) {
        written.push_back(path);
        // An editor that fails to start is reported, but the path is still returned because the
        // file was written.
        if (options.viewFailureReport && services_.openInTextEditor && !services_.openInTextEditor(path))
            ShowError("The text editor could not be started to show " + path);
    }
    return written;
}

void FaultTreeDesigner::RunRecalc()
{
    FaultList* list = CurrentList();
    if (!list || !TreeHasSteps() || !list->root->input)
        return;
    int counter = 1;
    NumberFaultTreeSteps(list->root.get(), counter);
    std::string report;
    list->root->RecheckSteps(doc_, list->noFaultWeight, report);
    for (const FaultTreeItem& item : treeItems_)
        item.node->description = FaultStepLabel(*item.node, doc_);
    // Copies the renewed descriptions into the item labels; the items and their indexes stay as
    // they are.
    for (FaultTreeItem& item : treeItems_)
        item.label = item.node->description;
    if (!report.empty() && services_.showChangeReport)
        services_.showChangeReport(kRecheckHeading + report);
    // Kept for Recalc to return; an empty report clears the text, heading included.
    lastChangeReport_ = report.empty() ? std::string() : kRecheckHeading + report;
    RecomputeSummary();
}

std::string FaultTreeDesigner::Recalc()
{
    // Comes first so that the recheck starts from the failures selected now.
    RebuildStartingSet();
    RunRecalc();
    return lastChangeReport_;
}

void FaultTreeDesigner::Zap()
{
    for (auto& part : doc_.parts)
        if (part)
            for (auto& failure : part->failures)
                if (failure)
                    failure->weight = "1.0";
    // Splits are evaluated with the document, whose weights have just changed, so the ranking is
    // made again.
    ListCandidates();
    MarkModified();
}

void FaultTreeDesigner::Done()
{
    // With no current list, -1 is stored as 0, which Open can handle even when there are no lists.
    doc_.currentFaultList = std::max(currentList_, 0);
}

void FaultTreeDesigner::MarkModified()
{
    WithDrawing(doc_.drawing, [](CDravDrawingDriver& d) { d.SetDirty(); });
}

void FaultTreeDesigner::ShowError(const std::string& message)
{
    if (services_.showError)
        services_.showError(message);
}

} // namespace browser
