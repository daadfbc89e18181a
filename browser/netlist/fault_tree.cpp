/*
 * Plans, builds, stores and counts binary trees of test steps, in which each step divides a set of
 * failures into a fail group and a pass group. Ambiguity groups are first turned into candidates
 * over a numbered universe of failures, so that splits become bit operations; a plan of steps
 * linked by index is then made and turned into nodes. A node owns its children, while its parent
 * and input links are raw pointers, the input of a child being a group stored inside its parent,
 * so a node must stay in place while it has children. Loading works in two stages: raw child links
 * are read first, then ownership is taken and the links are set. Each fault list also keeps its
 * tests and sequence numbers as parallel arrays, which must be changed together.
 */
#include "browser/netlist/fault_tree.h"

#include "browser/netlist/spice_doc.h"
#include "browser/parts/stream_pass.h"
#include "platform/object_containers.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <unordered_set>

namespace browser {

// ---- sets of failures ---------------------------------------------------------

std::size_t FailureSet::Count() const
{
    std::size_t n = 0;
    for (std::uint64_t w : words_)
        n += static_cast<std::size_t>(__builtin_popcountll(w));
    return n;
}

bool FailureSet::Empty() const
{
    for (std::uint64_t w : words_)
        if (w != 0)
            return false;
    return true;
}

void FailureSet::Intersection(const FailureSet& a, const FailureSet& b, FailureSet& out)
{
    const std::size_t n = a.words_.size();
    // The result takes the length of a, and words that b does not have count as zero, so the sets
    // may differ in length.
    out.words_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        out.words_[i] = a.words_[i] & (i < b.words_.size() ? b.words_[i] : 0);
}

void FailureSet::Difference(const FailureSet& a, const FailureSet& b, FailureSet& out)
{
    const std::size_t n = a.words_.size();
    out.words_.resize(n);
    // Words missing from b remove nothing: the inverted zero keeps all the bits of a.
    for (std::size_t i = 0; i < n; ++i)
        out.words_[i] = a.words_[i] & ~(i < b.words_.size() ? b.words_[i] : 0);
}

FailureUniverse::FailureUniverse(const std::vector<std::int32_t>& startingSet,
                                 const std::function<double(std::int32_t)>& weightOf)
{
    ids_.reserve(startingSet.size());
    indexOfKey_.reserve(startingSet.size());
    for (std::int32_t id : startingSet) {
        // The lowest bit of an id is ignored when failures are compared, so ids 6 and 7 share key
        // 3 and count as one failure.
        const auto key = static_cast<std::uint32_t>(id) >> 1;
        // The first id with a key wins. A later duplicate gets no index and its weight is not
        // asked for, which keeps ids_ and weights_ parallel.
        if (!indexOfKey_.emplace(key, static_cast<std::uint32_t>(ids_.size())).second)
            continue;
        ids_.push_back(id);
        const double w = weightOf ? weightOf(id) : 1.0;
        weights_.push_back(w);
        // Stays true only while each weight is exactly 1, which lets Weight count bits instead of
        // summing.
        unitWeights_ = unitWeights_ && w == 1.0;
    }
}

// Looks up by the same shifted key as the constructor, so either id of a pair finds the index.
// Gives -1 for a failure outside the universe.
long long FailureUniverse::IndexOf(std::int32_t id) const
{
    const auto it = indexOfKey_.find(static_cast<std::uint32_t>(id) >> 1);
    return it == indexOfKey_.end() ? -1 : static_cast<long long>(it->second);
}

FailureSet FailureUniverse::SetOf(const std::vector<std::int32_t>& members) const
{
    FailureSet set(ids_.size());
    for (std::int32_t id : members) {
        // Members outside the universe are dropped without notice, so a test group may name more
        // failures than the input holds.
        const long long index = IndexOf(id);
        if (index >= 0)
            set.Insert(static_cast<std::size_t>(index));
    }
    return set;
}

FailureSet FailureUniverse::All() const
{
    FailureSet set(ids_.size());
    for (std::size_t i = 0; i < ids_.size(); ++i)
        set.Insert(i);
    return set;
}

double FailureUniverse::Weight(const FailureSet& set) const
{
    if (unitWeights_)
        return static_cast<double>(set.Count());
    double sum = 0.0;
    set.ForEach([&](std::size_t i) { sum += weights_[i]; });
    return sum;
}

// The ids come out as stored at construction, so a member that was given with the other low bit
// returns in the form the starting set used.
std::vector<std::int32_t> FailureUniverse::IdsOf(const FailureSet& set) const
{
    std::vector<std::int32_t> out;
    set.ForEach([&](std::size_t i) { out.push_back(ids_[i]); });
    return out;
}

// ---- splits --------------------------------------------------------------------

bool SplitEntropy(double passWeight, double failWeight, double& entropy)
{
    const double total = passWeight + failWeight;
    // NaN compares unequal to zero, so the first test alone would let it through and isnan has to
    // catch it.
    if (!(total != 0.0) || std::isnan(total))
        return false;
    const double pPass = passWeight / total;
    const double pFail = failWeight / total;
    if (!(pPass != 0.0) || !(pFail != 0.0) || std::isnan(pPass) || std::isnan(pFail))
        return false;
    entropy = -pPass * std::log(pPass) - pFail * std::log(pFail);
    return entropy != 0.0 && !std::isnan(entropy);
}

namespace {

// Whether v lies strictly inside the window widened by the guard band.
bool InsideWidened(double v, double low, double high, double guard)
{
    // Both bounds are exclusive: a value exactly on the widened edge counts as outside.
    return low - guard < v && v < high + guard;
}

// Calls check(value) for every member of set with a value; false as soon
// as one check fails.
template <class Check>
bool AllValuesClear(const SplitCandidate& candidate, const FailureSet& set, Check&& check)
{
    bool clear = true;
    set.ForEach([&](std::size_t i) {
        // The walk over the set is not stopped early; once a check has failed, clear makes the
        // remaining members fall through. Failures without a value have no say in the result.
        if (clear && i < candidate.values.size() && !std::isnan(candidate.values[i]))
            clear = check(candidate.values[i]);
    });
    return clear;
}

} // namespace

// Refuses a split when a measured value on the side that should be clear of the window comes too
// close to it. With limits 2 and 4 and a fraction of 0.25 the guard is 0.5, so the widened window
// runs from 1.5 to 4.5 and a value of 4.25 on that side refuses the split.
bool PassesGuardBand(const SplitCandidate& c, const SplitOutcome& split, double guardBandFraction)
{
    const double guard = std::fabs(c.high - c.low) * guardBandFraction;
    switch (c.kind) {
    case FailureStateKind::Histogram:
    case FailureStateKind::Vector:
        // For these kinds the fail side holds the failures that fall in the window, so it is the
        // pass side that must keep clear of it.
        return AllValuesClear(c, split.pass, [&](double v) { return !InsideWidened(v, c.low, c.high, guard); });
    case FailureStateKind::Binary:
        // Here the roles are turned round: the failures on the fail side must lie outside the
        // window.
        return AllValuesClear(c, split.fail, [&](double v) { return !InsideWidened(v, c.low, c.high, guard); });
    case FailureStateKind::Tertiary:
        // States above 3 need the failing values at or beyond the upper limit plus the guard,
        // states below 3 at or under the lower limit minus the guard. State 3 has no side to check
        // and passes.
        if (c.state > 3)
            return AllValuesClear(c, split.fail, [&](double v) { return !(v < c.high + guard); });
        if (c.state < 3)
            return AllValuesClear(c, split.fail, [&](double v) { return !(v > c.low - guard); });
        return true;
    }
    return true;
}

// Splits input into the members the candidate names and the rest, then scores the split. When it
// returns false the two sets in out are still filled, which EvaluateSplit relies on to show a
// refused split.
bool EvaluateCandidateSplit(const FailureUniverse& universe, const FailureSet& input, const SplitCandidate& candidate,
                            double guardBandFraction, bool guardCheck, SplitOutcome& out)
{
    FailureSet::Intersection(input, candidate.members, out.fail);
    FailureSet::Difference(input, out.fail, out.pass);
    // Only the fail side is tested for emptiness here; an empty pass side has weight zero and is
    // refused by SplitEntropy.
    if (out.fail.Empty())
        return false;
    if (!SplitEntropy(universe.Weight(out.pass), universe.Weight(out.fail), out.entropy))
        return false;
    // A fraction of zero turns the check off altogether, so values inside the plain window are
    // then accepted as well.
    if (!guardCheck || guardBandFraction == 0.0)
        return true;
    return PassesGuardBand(candidate, out, guardBandFraction);
}

long long SelectBestCandidate(const FailureUniverse& universe, const FailureSet& input,
                              const std::vector<SplitCandidate>& candidates, double guardBandFraction)
{
    long long best = -1;
    double bestEntropy = 0.0;
    SplitOutcome split;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!EvaluateCandidateSplit(universe, input, candidates[i], guardBandFraction, true, split))
            continue;
        // The strict comparison gives a tie to the earliest candidate, so the order of the
        // candidates decides between equal splits.
        if (split.entropy > bestEntropy) {
            best = static_cast<long long>(i);
            bestEntropy = split.entropy;
        }
    }
    return best;
}

// Greedy planning: takes the best split of input, then plans each side in the same way with the
// full candidate list. Both sides of an accepted split are smaller than the input, so the
// recursion ends. Returns the index of the step added, or -1 if nothing splits the input. For
// three failures split into two failing and one passing, step 0 gets failStep 1 if the pair can be
// split again, and passStep -1.
long long PlanFaultSubtree(const FailureUniverse& universe, const FailureSet& input,
                           const std::vector<SplitCandidate>& candidates, double guardBandFraction,
                           std::vector<FaultTreePlanStep>& steps, long long inputCandidate)
{
    const long long best = SelectBestCandidate(universe, input, candidates, guardBandFraction);
    // The input may itself be one of the candidates; a group that would be split by itself ends
    // the plan.
    if (best < 0 || best == inputCandidate)
        return -1;
    // The step is addressed by index because the recursive calls append to steps, which can move
    // its elements and would leave a reference dangling.
    const auto at = steps.size();
    steps.emplace_back();
    steps[at].candidate = static_cast<std::size_t>(best);
    SplitOutcome split;
    // Selection kept only the index, so the sets are computed again. The guard check is left out
    // because this candidate has already passed it.
    EvaluateCandidateSplit(universe, input, candidates[static_cast<std::size_t>(best)], guardBandFraction, false,
                           split);
    const std::size_t failCount = split.fail.Count();
    const long long failStep = failCount > 1 && failCount < input.Count()
                                   ? PlanFaultSubtree(universe, split.fail, candidates, guardBandFraction, steps)
                                   : -1;
    const long long passStep =
        split.pass.Count() > 1 ? PlanFaultSubtree(universe, split.pass, candidates, guardBandFraction, steps) : -1;
    steps[at].split = std::move(split);
    steps[at].failStep = failStep;
    steps[at].passStep = passStep;
    return static_cast<long long>(at);
}

// ---- trees ---------------------------------------------------------------------

KORVALEN_IMPLEMENT_SERIAL(FaultTreeNode, platform::Object, platform::kVersionableSchema | 4)
KORVALEN_IMPLEMENT_SERIAL(FaultList, platform::Object, platform::kVersionableSchema | 4)

namespace {

FailureStateKind KindOf(std::int32_t value)
{
    // A stored number outside 0 to 3 becomes Binary, so a kind read from a stream is one the
    // switches know.
    return value >= 0 && value <= 3 ? static_cast<FailureStateKind>(value) : FailureStateKind::Binary;
}

FailureUniverse UniverseOf(const AmbiguityGroup& input, const SpiceDoc& doc, double noFaultWeight)
{
    return FailureUniverse(input.members,
                           [&doc, noFaultWeight](std::int32_t id) { return FailureWeight(id, doc, noFaultWeight); });
}

// A group as a candidate over a universe: its members, the limits of its
// state and the measurement's value for each failure (the first result of
// a failure counts).
SplitCandidate CandidateOf(const FailureUniverse& universe, const AmbiguityGroup& group)
{
    SplitCandidate c;
    c.members = universe.SetOf(group.members);
    c.kind = group.kind;
    c.state = group.state;
    if (!group.Measurement())
        return c;
    // States are centred on 3, so state 3 asks for offset 0 and state 5 for offset 2. The upper
    // limit comes first in the argument list.
    group.Measurement()->GetStateLimits(c.high, c.low, group.state - 3, c.kind);
    // NaN marks a failure without a value. It also serves as the test for a free slot below, so a
    // later result fills the slot only while no number is there.
    c.values.assign(universe.Size(), std::numeric_limits<double>::quiet_NaN());
    for (const auto& r : group.Measurement()->failureResults) {
        if (!r)
            continue;
        const long long index = universe.IndexOf(r->failureId);
        if (index >= 0 && std::isnan(c.values[static_cast<std::size_t>(index)]))
            c.values[static_cast<std::size_t>(index)] = r->value;
    }
    return c;
}

std::vector<SplitCandidate> CandidatesOf(const FailureUniverse& universe, const std::vector<AmbiguityGroup*>& groups)
{
    std::vector<SplitCandidate> out;
    out.reserve(groups.size());
    // A null group gets a candidate without members, which is refused for its empty fail side.
    // Skipping it would shift the indices that lead back from a plan to groups.
    for (const AmbiguityGroup* g : groups)
        out.push_back(g ? CandidateOf(universe, *g) : SplitCandidate{FailureSet(universe.Size()), {}, 3, 0, 0, {}});
    return out;
}

// The fail and pass groups of a node from the sets of its split: copies of
// the input with the members of each side (in the input's order), taking
// the test group's measurement and state; the pass group also its kind.
void FillSplitGroups(FaultTreeNode& node, const FailureUniverse& universe, const SplitOutcome& split)
{
    // The input must be set. Copying it first carries over its other data, after which the
    // members, the measurement and the state are replaced.
    node.failGroup.CopyFrom(*node.input);
    node.failGroup.members = universe.IdsOf(split.fail);
    node.passGroup.CopyFrom(*node.input);
    node.passGroup.members = universe.IdsOf(split.pass);
    for (AmbiguityGroup* side : {&node.failGroup, &node.passGroup}) {
        side->SetMeasurement(node.testGroup.Measurement());
        side->state = node.testGroup.state;
    }
    node.passGroup.kind = node.testGroup.kind;
}

// What one build over a node's input works with.
struct PreparedBuild {
    const FailureUniverse& universe;
    const std::vector<AmbiguityGroup*>& groups;
    const std::vector<FaultTreePlanStep>& steps;
    const SpiceDoc& doc;
    const FaultTreeSettings& settings;
};

// Turns one planned step, and recursively the steps it points to, into nodes. The sets in all
// steps refer to the one universe of the build, so the same universe serves at each depth.
void MaterializeStep(FaultTreeNode& node, long long stepIndex, const PreparedBuild& build)
{
    const FaultTreePlanStep& step = build.steps[static_cast<std::size_t>(stepIndex)];
    node.testGroup.CopyFrom(*build.groups[step.candidate]);
    FillSplitGroups(node, build.universe, step.split);
    node.entropy = step.split.entropy;
    // The label contains the sizes of both groups, so they have to be filled before it is made.
    node.description = FaultStepLabel(node, build.doc);
    node.failChild.reset();
    node.passChild.reset();
    auto makeChild = [&](AmbiguityGroup& side, long long childStep) {
        auto child = std::make_unique<FaultTreeNode>();
        // The child's input must be set before the recursion, since the first thing a step does is
        // copy its input into its own groups.
        child->input = &side;
        child->guardBandFraction = build.settings.guardBandFraction;
        child->kind = build.settings.kind;
        MaterializeStep(*child, childStep, build);
        return child;
    };
    if (step.failStep >= 0)
        node.SetFailChild(makeChild(node.failGroup, step.failStep));
    if (step.passStep >= 0)
        node.SetPassChild(makeChild(node.passGroup, step.passStep));
}

} // namespace

FaultTreeNode::~FaultTreeNode() = default;

// The text of the test group followed by the pass count and then the fail count: five passing and
// three failing members end the label with "5, 3".
std::string FaultStepLabel(const FaultTreeNode& node, const SpiceDoc& doc)
{
    return node.testGroup.GetText(doc, FaultStepVectorList(doc, node.testGroup, nullptr), "", kGroupLabel, 0) + "  " +
           std::to_string(node.passGroup.members.size()) + ", " + std::to_string(node.failGroup.members.size());
}

void FaultTreeNode::SetFailChild(std::unique_ptr<FaultTreeNode> child)
{
    failChild = std::move(child);
    if (failChild) {
        failChild->parent = this;
        failChild->input = &failGroup;
    }
}

void FaultTreeNode::SetPassChild(std::unique_ptr<FaultTreeNode> child)
{
    passChild = std::move(child);
    if (passChild) {
        passChild->parent = this;
        passChild->input = &passGroup;
    }
}

// Recomputes this node's split from its input and test group and refills both result groups, even
// when the split is refused. Children are not touched, although their inputs point at the refilled
// groups.
bool FaultTreeNode::EvaluateSplit(const SpiceDoc& doc, double noFaultWeight, bool guardCheck)
{
    if (!input)
        return false;
    const FailureUniverse universe = UniverseOf(*input, doc, noFaultWeight);
    SplitOutcome split;
    // Starting from the present entropy keeps it when the split is refused before a new value has
    // been computed.
    split.entropy = entropy;
    const bool accepted = EvaluateCandidateSplit(universe, universe.All(), CandidateOf(universe, testGroup),
                                                 guardBandFraction, guardCheck, split);
    FillSplitGroups(*this, universe, split);
    entropy = split.entropy;
    return accepted;
}

AmbiguityGroup* FaultTreeNode::SelectBestTest(const SpiceDoc& doc, const std::vector<AmbiguityGroup*>& candidates,
                                              double noFaultWeight, const FaultTreeSettings& settings)
{
    if (!input)
        return nullptr;
    const FailureUniverse universe = UniverseOf(*input, doc, noFaultWeight);
    const long long best =
        SelectBestCandidate(universe, universe.All(), CandidatesOf(universe, candidates), settings.guardBandFraction);
    if (best < 0)
        return nullptr;
    AmbiguityGroup* chosen = candidates[static_cast<std::size_t>(best)];
    // Only the test group is set here; the fail and pass groups change when EvaluateSplit is
    // called.
    testGroup.CopyFrom(*chosen);
    return chosen;
}

// Builds the tree under this node from start, which is kept by address and must outlive the node.
// A null input afterwards is the signal that no candidate could split start, and callers test for
// it.
void FaultTreeNode::BuildSubtree(AmbiguityGroup* start, const std::vector<AmbiguityGroup*>& candidates,
                                 const SpiceDoc& doc, double noFaultWeight, const FaultTreeSettings& settings)
{
    input = start;
    guardBandFraction = settings.guardBandFraction;
    kind = settings.kind;
    if (!input)
        return;
    const FailureUniverse universe = UniverseOf(*input, doc, noFaultWeight);
    const std::vector<SplitCandidate> prepared = CandidatesOf(universe, candidates);
    const auto self = std::find(candidates.begin(), candidates.end(), input);
    // The match is by address, so only the very group used as input is barred as the first test,
    // not a copy with the same members.
    const long long inputCandidate = self == candidates.end() ? -1 : self - candidates.begin();
    std::vector<FaultTreePlanStep> steps;
    const long long first =
        PlanFaultSubtree(universe, universe.All(), prepared, settings.guardBandFraction, steps, inputCandidate);
    if (first < 0) {
        input = nullptr;
        return;
    }
    MaterializeStep(*this, first, PreparedBuild{universe, candidates, steps, doc, settings});
}

// Keeps the steps already there and tries to grow a subtree wherever a child is missing. Existing
// children are completed first, so newly built ones are not gone through a second time. The return
// value is the pass child, which may be null.
FaultTreeNode* FaultTreeNode::CompleteTree(const std::vector<AmbiguityGroup*>& candidates, const SpiceDoc& doc,
                                           double noFaultWeight, const FaultTreeSettings& settings)
{
    if (failChild)
        failChild->CompleteTree(candidates, doc, noFaultWeight, settings);
    if (passChild)
        passChild->CompleteTree(candidates, doc, noFaultWeight, settings);
    auto buildFrom = [&](AmbiguityGroup& side) {
        auto child = std::make_unique<FaultTreeNode>();
        child->BuildSubtree(&side, candidates, doc, noFaultWeight, settings);
        // A child that found no split has cleared its input and is dropped, so the side stays a
        // final group. This is the normal end for a group with a single failure.
        return child->input ? std::move(child) : nullptr;
    };
    if (!failChild)
        SetFailChild(buildFrom(failGroup));
    if (!passChild)
        SetPassChild(buildFrom(passGroup));
    return passChild.get();
}

void FaultTreeNode::serialize(platform::Archive& ar)
{
    // The data version of the stream decides which fields are present; the guard band fraction is
    // read and written only from version 16 on.
    const std::int32_t dataVersion = BrowserStreamPassOf(ar).dataVersion;
    testGroup.Serialize(ar);
    failGroup.Serialize(ar);
    passGroup.Serialize(ar);
    std::int32_t kindValue = static_cast<std::int32_t>(kind);
    if (ar.isStoring()) {
        ar.writeObject(parent);
        ar.writeObject(passChild.get());
        ar.writeObject(failChild.get());
        ar << reserved << description << kindValue;
        if (dataVersion >= 16)
            ar << guardBandFraction;
        return;
    }
    // The parent link is made again from the tree's shape.
    ar.readObjectAs<FaultTreeNode>();
    // The links are kept raw for now, because the archive still holds the loaded objects;
    // AdoptLoadedChild takes ownership later.
    loadedPass_ = ar.readObjectAs<FaultTreeNode>();
    loadedFail_ = ar.readObjectAs<FaultTreeNode>();
    ar >> reserved >> description >> kindValue;
    kind = KindOf(kindValue);
    guardBandFraction = 0.0;
    if (dataVersion >= 16)
        ar >> guardBandFraction;
}

// ---- fault lists -------------------------------------------------------------

namespace {

// Takes ownership of a child link as read (a link read again in place
// that names the child already held changes nothing).
void AdoptLoadedChild(platform::Archive& ar, FaultTreeNode*& loaded, std::unique_ptr<FaultTreeNode>& slot)
{
    FaultTreeNode* child = loaded;
    // Clearing the raw link first means a second adoption cannot take the same object again.
    loaded = nullptr;
    if (child == slot.get())
        return;
    std::unique_ptr<platform::Object> owned = ar.adopt(child);
    slot.reset(static_cast<FaultTreeNode*>(owned.release()));
}

// Adopts the children read for one node and sets their parent and input
// links.
void AdoptLoadedChildren(platform::Archive& ar, FaultTreeNode& node)
{
    AdoptLoadedChild(ar, node.loadedPassLink(), node.passChild);
    AdoptLoadedChild(ar, node.loadedFailLink(), node.failChild);
    // The setter takes its argument by value, so the child is moved out and back into the same
    // slot; the call is made for the parent and input links it sets.
    node.SetPassChild(std::move(node.passChild));
    node.SetFailChild(std::move(node.failChild));
}

void AdoptLoadedTree(platform::Archive& ar, FaultTreeNode& top)
{
    // An explicit stack is used instead of recursion, so a long chain of steps does not use up the
    // call stack. A node's children are known only after it has been adopted, hence the order
    // within the loop.
    std::vector<FaultTreeNode*> pending{&top};
    while (!pending.empty()) {
        FaultTreeNode* n = pending.back();
        pending.pop_back();
        AdoptLoadedChildren(ar, *n);
        for (FaultTreeNode* c : {n->passChild.get(), n->failChild.get()})
            if (c)
                pending.push_back(c);
    }
}

} // namespace

FaultList::~FaultList() = default;

void FaultList::ReadNodesInPlace(platform::Archive& ar, FaultTreeNode& first, bool includeFirst)
{
    // Step order, learning the shape as the nodes are read.
    std::vector<FaultTreeNode*> pending;
    if (includeFirst) {
        // The pass child is pushed before the fail child here and in the loop, so the fail branch
        // is popped and read first. The order must match the stream, since each node reads its
        // data from the current position.
        pending.push_back(&first);
    } else {
        if (first.passChild)
            pending.push_back(first.passChild.get());
        if (first.failChild)
            pending.push_back(first.failChild.get());
    }
    while (!pending.empty()) {
        FaultTreeNode* n = pending.back();
        pending.pop_back();
        n->serialize(ar);
        AdoptLoadedChildren(ar, *n);
        if (n->passChild)
            pending.push_back(n->passChild.get());
        if (n->failChild)
            pending.push_back(n->failChild.get());
    }
}

void FaultList::serialize(platform::Archive& ar)
{
    const std::int32_t dataVersion = BrowserStreamPassOf(ar).dataVersion;
    if (ar.isLoading()) {
        root.reset();
        // Up to version 9 the nodes stand in the stream ahead of the list's own fields, so they
        // have to be read before the arrays.
        if (dataVersion <= 9) {
            root = std::make_unique<FaultTreeNode>();
            ReadNodesInPlace(ar, *root, true);
        }
    }
    platform::serializeStringArray(ar, texts);
    platform::serializeReferenceArray(ar, tests);
    platform::serializeDWordArray(ar, sequenceNumbers);
    platform::serializeValue(ar, description);
    platform::serializeValue(ar, name);
    platform::serializeValue(ar, noFaultWeight);
    platform::serializeValue(ar, reserved);
    if (ar.isStoring()) {
        ar.writeObject(root.get());
        ar << timeStamp;
        return;
    }
    // From version 10 the tree is stored as linked objects after the fields. The root is adopted
    // first, then the nodes below it.
    if (dataVersion >= 10) {
        FaultTreeNode* loadedRoot = nullptr;
        loadedRoot = ar.readObjectAs<FaultTreeNode>();
        AdoptLoadedChild(ar, loadedRoot, root);
        if (root)
            AdoptLoadedTree(ar, *root);
    }
    if (dataVersion >= 12)
        ar >> timeStamp;
    // Versions 10 to 13 hold the node data a second time, after the linked objects. Version 13
    // leaves out the root, earlier ones include it. The tree must already be adopted, because its
    // shape tells which nodes are read.
    if (root && dataVersion >= 10 && dataVersion <= 13)
        ReadNodesInPlace(ar, *root, dataVersion <= 12);
    // Keeps both arrays the same length, with -1 for tests that came without a sequence number.
    sequenceNumbers.resize(tests.size(), -1);
}

void FaultList::StampTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // The text is in local time and the month name follows the current locale. If it did not fit
    // the buffer, n would be 0 and the stamp empty.
    const std::size_t n = std::strftime(text, sizeof text, "%d %b %y, %H:%M", &local);
    timeStamp.assign(text, n);
}

void FaultList::PrepareDelete()
{
    DeleteFaultSubtree(root);
}

// Removes each entry for the test, not just the first. The pointer is only compared, never
// followed.
bool FaultList::RemoveTest(const CTest* test)
{
    bool removed = false;
    // The arrays are levelled first, so that erasing the same position in both is valid.
    sequenceNumbers.resize(tests.size(), -1);
    for (std::size_t i = 0; i < tests.size();) {
        if (tests[i] == test) {
            tests.erase(tests.begin() + static_cast<std::ptrdiff_t>(i));
            sequenceNumbers.erase(sequenceNumbers.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

// ---- walks ---------------------------------------------------------------------

void DeleteFaultSubtree(std::unique_ptr<FaultTreeNode>& node)
{
    if (!node)
        return;
    DeleteFaultSubtree(node->failChild);
    DeleteFaultSubtree(node->passChild);
    node.reset();
}

// The counter belongs to the caller and is left one past the last number given, so numbering can
// continue over several trees.
void NumberFaultTreeSteps(FaultTreeNode* node, int& counter)
{
    ForEachFaultStep(node, [&](FaultTreeNode& n) { n.stepNumber = counter++; });
}

namespace {

void AddFinalGroup(FaultTreeGroupCount& count, const AmbiguityGroup& group, bool toHistogram)
{
    const int size = static_cast<int>(group.members.size());
    count.total += size;
    if (std::find(group.members.begin(), group.members.end(), kNoFault) != group.members.end())
        ++count.noFaultCounted;
    if (!toHistogram)
        return;
    if (static_cast<int>(count.histogram.size()) <= size)
        count.histogram.resize(static_cast<std::size_t>(size) + 1, 0);
    // The histogram adds up failures, not groups: two groups of three and one of one give 6 at
    // index 3 and 1 at index 1, with a total of 7 and a top of 3.
    count.histogram[static_cast<std::size_t>(size)] += size;
    count.top = std::max(count.top, size);
}

void CountGroupsBelow(FaultTreeNode* node, FaultTreeGroupCount& count, int failsAbove)
{
    // The pass chain is followed by the loop and only fail branches recurse, so failsAbove counts
    // the failed tests on the way to a node.
    for (; node; node = node->passChild.get()) {
        node->finalPass = 0;
        if (node->failChild)
            CountGroupsBelow(node->failChild.get(), count, failsAbove + 1);
        else
            AddFinalGroup(count, node->failGroup, true);
        if (node->passChild)
            continue;
        // The last pass group of the top chain has failed no test, so it counts in the total but
        // stays out of the histogram.
        AddFinalGroup(count, node->passGroup, failsAbove > 0);
        if (failsAbove == 0) {
            node->finalPass = 1;
            const auto& m = node->passGroup.members;
            // The no-fault entry is not a failure that escaped detection, so it is taken off: five
            // members including it give 4 undetected.
            count.undetected = static_cast<int>(m.size()) - static_cast<int>(std::count(m.begin(), m.end(), kNoFault));
        }
    }
}

} // namespace

// Adds to the values already in count, so a caller who wants the figures of a single tree starts
// with a fresh one.
void CountFaultTreeGroups(FaultTreeNode* node, FaultTreeGroupCount& count)
{
    CountGroupsBelow(node, count, 0);
}

// ---- candidates and maintenance ---------------------------------------------------

void MakeAmbiguityGroups(const CTest& test, FailureStateKind kind, std::vector<std::unique_ptr<AmbiguityGroup>>& out)
{
    static const std::vector<int> kBinaryStates{3};
    static const std::vector<int> kTertiaryStates{2, 4};
    static const std::vector<int> kBinStates{0, 1, 2, 3, 4, 5};
    const std::vector<int>& states = kind == FailureStateKind::Binary     ? kBinaryStates
                                     : kind == FailureStateKind::Tertiary ? kTertiaryStates
                                                                          : kBinStates;
    for (const auto& m : test.measurements) {
        if (!m || !m->enabled)
            continue;
        for (int state : states) {
            std::vector<std::int32_t> members;
            m->CollectDetectedFailures(members, kind, state);
            if (members.empty())
                continue;
            auto group = std::make_unique<AmbiguityGroup>();
            group->SetMeasurement(m.get());
            group->state = state;
            group->kind = kind;
            group->members = std::move(members);
            out.push_back(std::move(group));
        }
    }
}

namespace {

// The tests of the document, by address.
std::unordered_set<const CTest*> LiveTestsOf(const SpiceDoc& doc)
{
    std::unordered_set<const CTest*> live;
    for (const auto& sim : doc.simulations)
        if (sim)
            for (const auto& run : sim->runs)
                if (run)
                    for (const auto& t : run->tests)
                        if (t)
                            live.insert(t.get());
    return live;
}

} // namespace

// Collects the groups of the tests with the given sequence number and returns how many such tests
// were passed over because the document no longer holds them.
int MakeSequenceCandidates(const SpiceDoc& doc, const FaultList& list, std::int32_t sequence, FailureStateKind kind,
                           std::vector<std::unique_ptr<AmbiguityGroup>>& out)
{
    const std::unordered_set<const CTest*> live = LiveTestsOf(doc);
    int skipped = 0;
    // The loop stops at the shorter array because the list is const here and cannot be levelled;
    // tests without a number are left out.
    for (std::size_t i = 0; i < list.tests.size() && i < list.sequenceNumbers.size(); ++i) {
        if (list.sequenceNumbers[i] != sequence)
            continue;
        if (live.count(list.tests[i]))
            MakeAmbiguityGroups(*list.tests[i], kind, out);
        else
            ++skipped;
    }
    return skipped;
}

bool AutoBuildFaultTree(FaultList& list, const std::vector<AmbiguityGroup*>& candidates, const SpiceDoc& doc,
                        const FaultTreeSettings& settings)
{
    list.kind = settings.kind;
    // A root whose build failed has neither input nor children, so it counts as empty and the next
    // call starts again from the starting set.
    const bool empty = !list.root || (!list.root->failChild && !list.root->passChild && !list.root->input);
    if (empty) {
        list.root = std::make_unique<FaultTreeNode>();
        // The root's input points at the list's own starting set, so the list must not be moved
        // while the tree is in use.
        list.root->BuildSubtree(&list.startingSet, candidates, doc, list.noFaultWeight, settings);
    } else {
        list.root->CompleteTree(candidates, doc, list.noFaultWeight, settings);
    }
    list.StampTime();
    return list.root->input != nullptr;
}

const VectorList* FaultStepVectorList(const SpiceDoc& doc, const AmbiguityGroup& group, const Simulation* simulation)
{
    const CMeasure* measure = group.Measurement();
    // The simulation that owns the measured test takes precedence over the one passed in, which
    // serves only as a fallback.
    if (measure && measure->test && measure->test->owner)
        simulation = measure->test->owner;
    if (!simulation)
        return nullptr;
    for (const auto& list : doc.vectorLists)
        if (list && list->configNumber == simulation->configNumber)
            return list.get();
    return nullptr;
}

void RemoveTestFromFaultLists(SpiceDoc& doc, const CTest* test)
{
    for (auto& list : doc.faultLists)
        if (list)
            list->RemoveTest(test);
}

bool FaultListsUseMeasure(const SpiceDoc& doc, const CMeasure* measure)
{
    bool used = false;
    for (const auto& list : doc.faultLists)
        if (list)
            ForEachFaultStep(list->root.get(), [&](const FaultTreeNode& n) {
                // Once a match is found, the remaining steps are still visited but no longer
                // compared.
                used = used || n.testGroup.Measurement() == measure || n.failGroup.Measurement() == measure ||
                       n.passGroup.Measurement() == measure;
            });
    return used;
}

void TakeFaultTreeMeasureRefs(SpiceDoc& doc)
{
    for (auto& list : doc.faultLists)
        if (list)
            ForEachFaultStep(list->root.get(), [](FaultTreeNode& n) {
                // The three groups stored in each node are covered; a node's input needs no call
                // of its own because it points to a group kept elsewhere.
                for (AmbiguityGroup* g : {&n.passGroup, &n.failGroup, &n.testGroup})
                    if (g->Measurement())
                        g->TakeReference();
            });
}

int DropDeadFaultListTests(SpiceDoc& doc)
{
    const std::unordered_set<const CTest*> live = LiveTestsOf(doc);
    int dropped = 0;
    for (auto& list : doc.faultLists) {
        if (!list)
            continue;
        list->sequenceNumbers.resize(list->tests.size(), -1);
        for (std::size_t i = 0; i < list->tests.size();) {
            // The index moves on only when an entry is kept, since erasing brings the next entry
            // to the same position.
            if (live.count(list->tests[i])) {
                ++i;
                continue;
            }
            list->tests.erase(list->tests.begin() + static_cast<std::ptrdiff_t>(i));
            list->sequenceNumbers.erase(list->sequenceNumbers.begin() + static_cast<std::ptrdiff_t>(i));
            ++dropped;
        }
    }
    return dropped;
}

} // namespace browser
