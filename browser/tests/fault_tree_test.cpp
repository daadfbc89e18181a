// Fault trees: sets and the entropy split on synthetic groups, test
// selection with its guard band, building and completing trees over a
// drawing's failures, the walks, the maintenance of the lists and their
// stored forms (current and older layouts).
#include "fault_tree_fixture.h"

#include "browser/netlist/fault_tree.h"
#include "browser/parts/stream_pass.h"
#include "platform/byte_stream.h"
#include "symbols/versioned_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace browser;

namespace {

using faulttreefixture::FaultTreeFixture;

std::int32_t FtId(int part, int mode)
{
    // The last argument marks the failure as selected, which sets the lowest bit; the tests write
    // "& ~1" to name the same failure unselected.
    return MakeFailureId(part, mode, true);
}

// A universe of ids with weights given per id (1 when not listed).
FailureUniverse FtUniverse(const std::vector<std::int32_t>& ids, const std::vector<double>& weights = {})
{
    // Weights go by position, so the first weight belongs to the first id. The lookup refers to
    // the caller's vectors and may therefore be called only while the universe is being
    // constructed.
    return FailureUniverse(ids, [&](std::int32_t id) {
        for (std::size_t i = 0; i < ids.size() && i < weights.size(); ++i)
            if (ids[i] == id)
                return weights[i];
        return 1.0;
    });
}

SplitCandidate FtCandidate(const FailureUniverse& u, const std::vector<std::int32_t>& members,
                           FailureStateKind kind = FailureStateKind::Binary, int state = 3)
{
    SplitCandidate c;
    c.members = u.SetOf(members);
    c.kind = kind;
    c.state = state;
    return c;
}

// The members of every group of every node in step order.
std::vector<std::vector<std::int32_t>> FtShape(const FaultTreeNode* root)
{
    // Four rows per step: the members of the three groups, then whether there is a fail child and
    // a pass child, with the test's state. Rows follow the walk, so trees compare equal only when
    // their steps sit in the same places. Measurements and entropies are not part of it.
    std::vector<std::vector<std::int32_t>> shape;
    ForEachFaultStep(root, [&](const FaultTreeNode& n) {
        shape.push_back(n.testGroup.members);
        shape.push_back(n.failGroup.members);
        shape.push_back(n.passGroup.members);
        shape.push_back({n.failChild ? 1 : 0, n.passChild ? 1 : 0, n.testGroup.state});
    });
    return shape;
}

} // namespace

TEST(FaultTreeSets, IntersectionDifferenceAndOrderFollowTheUniverse)
{
    // The selected bit does not count; members outside the universe are left out.
    const std::vector<std::int32_t> ids{kNoFault, FtId(1, 0), FtId(1, 1), FtId(2, 0), FtId(3, 0)};
    const FailureUniverse u = FtUniverse(ids);
    ASSERT_EQ(u.Size(), 5u);
    // As positions in the universe, a is {0, 1, 4} and b is {1, 3}, so they share {1} and a alone
    // keeps {0, 4}. FtId(9, 9) has no position and drops out. IdsOf returns universe order,
    // whatever order the ids were named in here.
    const FailureSet a = u.SetOf({FtId(3, 0), FtId(1, 0) & ~1, kNoFault, FtId(9, 9)});
    const FailureSet b = u.SetOf({FtId(1, 0), FtId(2, 0)});
    FailureSet both, onlyA;
    FailureSet::Intersection(a, b, both);
    FailureSet::Difference(a, b, onlyA);
    EXPECT_EQ(u.IdsOf(a), (std::vector<std::int32_t>{kNoFault, FtId(1, 0), FtId(3, 0)}));
    EXPECT_EQ(u.IdsOf(both), (std::vector<std::int32_t>{FtId(1, 0)}));
    EXPECT_EQ(u.IdsOf(onlyA), (std::vector<std::int32_t>{kNoFault, FtId(3, 0)}));
    EXPECT_EQ(a.Count(), 3u);
    EXPECT_TRUE(FailureSet(5).Empty());
    // A universe repeats no failure; sets beyond 64 members span words.
    std::vector<std::int32_t> many;
    // 130 members need three words of 64 bits; the last one, at position 129, is bit 1 of the
    // third word.
    for (int i = 0; i < 130; ++i)
        many.push_back(FtId(i, 0));
    // This is the failure at position 5 again, differing only in the selected bit, so it must not
    // become a 131st member.
    many.push_back(FtId(5, 0) & ~1);
    const FailureUniverse big = FtUniverse(many);
    EXPECT_EQ(big.Size(), 130u);
    EXPECT_EQ(big.All().Count(), 130u);
    EXPECT_TRUE(big.SetOf({FtId(129, 0)}).Contains(129));
}

TEST(FaultTreeSplit, EntropyOfSyntheticGroups)
{
    const std::int32_t a = FtId(1, 0), b = FtId(1, 1), c = FtId(2, 0), d = FtId(2, 1);
    // The entropy is -p ln p - q ln q, with p and q the shares of weight on the fail and pass
    // sides: 2 of 4 gives 0.693, 1 of 4 gives 0.562, and weights of 3 against 1 give 0.562 again.
    // A split that leaves one side without weight is refused, and so are totals of 0 or NaN.
    const struct {
        const char* what;
        std::vector<double> weights; // of a, b, c, d
        std::vector<std::int32_t> test;
        bool accepted;
        double entropy;
    } cases[] = {
        {"half and half", {1, 1, 1, 1}, {a, b}, true, std::log(2.0)},
        {"one of four", {1, 1, 1, 1}, {a}, true, -0.25 * std::log(0.25) - 0.75 * std::log(0.75)},
        {"weighted: 3 against 1", {3, 1, 0, 0}, {a}, true, -0.75 * std::log(0.75) - 0.25 * std::log(0.25)},
        {"detects every member", {1, 1, 1, 1}, {a, b, c, d}, false, 0},
        {"detects none", {1, 1, 1, 1}, {FtId(7, 0)}, false, 0},
        {"fail side without weight", {0, 1, 1, 1}, {a}, false, 0},
        {"no weight at all", {0, 0, 0, 0}, {a, b}, false, 0},
        {"weight not a number", {std::nan(""), 1, 1, 1}, {a}, false, 0},
    };
    for (const auto& t : cases) {
        const FailureUniverse u = FtUniverse({a, b, c, d}, t.weights);
        SplitOutcome split;
        const bool accepted = EvaluateCandidateSplit(u, u.All(), FtCandidate(u, t.test), 0.0, true, split);
        EXPECT_EQ(accepted, t.accepted) << t.what;
        if (t.accepted) {
            EXPECT_NEAR(split.entropy, t.entropy, 1e-12) << t.what;
        }
    }
}

TEST(FaultTreeSplit, SelectionTakesTheLargestEntropyAndTheEarlierOfEqualOnes)
{
    const std::vector<std::int32_t> ids{FtId(1, 0), FtId(1, 1), FtId(2, 0), FtId(2, 1)};
    const FailureUniverse u = FtUniverse(ids);
    // In this order the entropies are 0.562, refused, 0.693, 0.693 and 0.562; three of four splits
    // as well as one of four.
    std::vector<SplitCandidate> candidates{
        FtCandidate(u, {ids[0]}),                 // 1 of 4
        FtCandidate(u, ids),                      // all: rejected
        FtCandidate(u, {ids[2], ids[3]}),         // 2 of 4: best
        FtCandidate(u, {ids[0], ids[1]}),         // the same entropy, later
        FtCandidate(u, {ids[0], ids[1], ids[2]}), // 3 of 4
    };
    EXPECT_EQ(SelectBestCandidate(u, u.All(), candidates, 0.0), 2);
    // With the best one removed, the candidate of equal entropy moves from index 3 to 2, so the
    // same answer now names a different group.
    candidates.erase(candidates.begin() + 2);
    EXPECT_EQ(SelectBestCandidate(u, u.All(), candidates, 0.0), 2);
    // Nothing accepted: no choice.
    const std::vector<SplitCandidate> none{FtCandidate(u, ids), FtCandidate(u, {})};
    EXPECT_EQ(SelectBestCandidate(u, u.All(), none, 0.0), -1);
}

TEST(FaultTreeSplit, GuardBandByKind)
{
    // Limits 9 .. 11 (width 2); fraction 0.25 widens them by 0.5 each side.
    const std::vector<std::int32_t> ids{FtId(1, 0), FtId(2, 0), FtId(3, 0)};
    const FailureUniverse u = FtUniverse(ids);
    // With fraction 0.25 the window is 8.5 .. 11.5. Binary and Tertiary check the failing value,
    // which has to lie beyond it: 11.2, 11.4 and 8.7 are too close to their limit, 12.0 and 11.6
    // are clear. Histogram checks the passing values instead, which have to lie outside the
    // window: 8.8 is in it, 8.4 and 30 are not. NaN stands for no stored value and is passed over.
    const struct {
        const char* what;
        FailureStateKind kind;
        int state;
        std::vector<double> values; // of the three; member 0 fails, 1 and 2 pass
        double fraction;
        bool accepted;
    } cases[] = {
        {"binary: failing value clear", FailureStateKind::Binary, 3, {12.0, 10, 10}, 0.25, true},
        {"binary: failing value in the band", FailureStateKind::Binary, 3, {11.2, 10, 10}, 0.25, false},
        {"binary: fraction 0 accepts", FailureStateKind::Binary, 3, {11.2, 10, 10}, 0.0, true},
        {"tertiary high: below high + band", FailureStateKind::Tertiary, 4, {11.4, 10, 10}, 0.25, false},
        {"tertiary high: clear", FailureStateKind::Tertiary, 4, {11.6, 10, 10}, 0.25, true},
        {"tertiary low: above low - band", FailureStateKind::Tertiary, 2, {8.7, 10, 10}, 0.25, false},
        {"tertiary state 3: no guard test", FailureStateKind::Tertiary, 3, {10.0, 10, 10}, 0.25, true},
        {"histogram: passing value in the window", FailureStateKind::Histogram, 3, {20, 8.8, 30}, 0.25, false},
        {"histogram: passing values clear", FailureStateKind::Histogram, 3, {20, 8.4, 30}, 0.25, true},
        {"no stored value is not checked", FailureStateKind::Binary, 3, {std::nan(""), 10, 10}, 0.25, true},
    };
    for (const auto& t : cases) {
        // Member 0 against members 1 and 2 puts weight on both sides, 1 against 2, so only the
        // guard band can turn a case down.
        SplitCandidate c = FtCandidate(u, {ids[0]}, t.kind, t.state);
        c.low = 9;
        c.high = 11;
        c.values = t.values;
        SplitOutcome split;
        EXPECT_EQ(EvaluateCandidateSplit(u, u.All(), c, t.fraction, true, split), t.accepted) << t.what;
        // Without the guard check every one of them splits.
        EXPECT_TRUE(EvaluateCandidateSplit(u, u.All(), c, t.fraction, false, split)) << t.what;
    }
}

TEST(FaultTreeBuild, TwoMembersGiveOneStepWithTwoFinalGroups)
{
    FaultTreeFixture fx;
    AmbiguityGroup two;
    // Failure 0 measures 20 in the first result row and NoFault the nominal 10, so one test parts
    // them. Both weigh 1, hence the entropy of ln 2, and sides of a single member get no child.
    two.members = {kNoFault, fx.failures[0]};
    FaultTreeNode node;
    node.BuildSubtree(&two, fx.candidates, fx.doc(), 1.0, {});
    // The node keeps the address of the group it was given, so that group has to stay alive while
    // the node uses it. A set input is also the sign that a split was found.
    ASSERT_EQ(node.input, &two);
    EXPECT_EQ(node.failGroup.members, (std::vector<std::int32_t>{fx.failures[0]}));
    EXPECT_EQ(node.passGroup.members, (std::vector<std::int32_t>{kNoFault}));
    EXPECT_FALSE(node.failChild);
    EXPECT_FALSE(node.passChild);
    EXPECT_NEAR(node.entropy, std::log(2.0), 1e-12);
    // The groups carry the test's measurement and state.
    EXPECT_EQ(node.failGroup.Measurement(), node.testGroup.Measurement());
    EXPECT_EQ(node.passGroup.state, node.testGroup.state);
    EXPECT_NE(node.testGroup.Measurement(), nullptr);
    // Failures whose weights are left empty weigh 1: they split too.
    AmbiguityGroup unweighted;
    // Only some rows tell these two apart: row 2 is high for failure 0 and within limits for
    // failure 1, while row 0 is high for both.
    unweighted.members = {fx.failures[0], fx.failures[1]};
    FaultTreeNode pair;
    pair.BuildSubtree(&unweighted, fx.candidates, fx.doc(), 1.0, {});
    ASSERT_EQ(pair.input, &unweighted);
    EXPECT_NEAR(pair.entropy, std::log(2.0), 1e-12);
    // No test tells a lone failure apart: the node gets no input.
    AmbiguityGroup one;
    one.members = {fx.failures[0]};
    FaultTreeNode lone;
    lone.BuildSubtree(&one, fx.candidates, fx.doc(), 1.0, {});
    EXPECT_EQ(lone.input, nullptr);
}

TEST(FaultTreeBuild, TreeOverTheDrawingsFailuresSeparatesWhatTheTestsCan)
{
    // The groups come from the measurements' results, for every kind; empty
    // failure weights weigh 1, so the splits are accepted.
    for (FailureStateKind kind : {FailureStateKind::Binary, FailureStateKind::Tertiary, FailureStateKind::Histogram}) {
        FaultTreeFixture fx(kind);
        ASSERT_FALSE(fx.candidates.empty());
        for (const AmbiguityGroup* g : fx.candidates) {
            EXPECT_EQ(g->kind, kind);
            EXPECT_FALSE(g->members.empty());
        }
        const auto list = fx.BuildList({kind, 0.0});
        ASSERT_NE(list->root->input, nullptr) << static_cast<int>(kind);
        // Every node: fail ∪ pass = input, disjoint; children work on their side.
        int steps = 0;
        ForEachFaultStep(list->root.get(), [&](const FaultTreeNode& n) {
            ++steps;
            // Inside the lambda a failed ASSERT ends only the visit to this step; the walk goes on
            // with the next one.
            ASSERT_NE(n.input, nullptr);
            EXPECT_EQ(n.failGroup.members.size() + n.passGroup.members.size(), n.input->members.size());
            // Two sides that both have members make each child's set smaller than its parent's,
            // which is what brings the building to an end.
            EXPECT_FALSE(n.failGroup.members.empty());
            EXPECT_FALSE(n.passGroup.members.empty());
            if (n.failChild) {
                EXPECT_EQ(n.failChild->input, &n.failGroup);
                EXPECT_EQ(n.failChild->parent, &n);
                EXPECT_GT(n.failGroup.members.size(), 1u);
            }
            if (n.passChild) {
                EXPECT_EQ(n.passChild->input, &n.passGroup);
            }
        });
        // A walk that visited few steps or none would pass the checks above unnoticed, so a
        // minimum is asked for.
        EXPECT_GT(steps, 3);
    }
}

TEST(FaultTreeBuild, GuardBandKeepsStepsWhoseFailuresSitNearTheLimit)
{
    // Failure 7 measures 11.5 on the second measurement, just above the
    // high limit 11: with a guard band of half the width (1) no step may
    // judge it by that measurement.
    FaultTreeFixture fx;
    const CMeasure* nearLimit = fx.tests[0]->measurements[1].get();
    const std::int32_t closeCall = fx.failures[7];
    // The measurement counts as judging the failure only if the same step also has the failure in
    // its fail group. A step may well use it for other failures once this one has been parted off.
    auto judgedNearLimit = [&](const FaultList& list) {
        bool found = false;
        ForEachFaultStep(list.root.get(), [&](const FaultTreeNode& n) {
            const auto& fail = n.failGroup.members;
            found = found || (n.testGroup.Measurement() == nearLimit &&
                              std::find(fail.begin(), fail.end(), closeCall) != fail.end());
        });
        return found;
    };
    const auto open = fx.BuildList({FailureStateKind::Tertiary, 0.0});
    const auto guarded = fx.BuildList({FailureStateKind::Tertiary, 0.5});
    // The tree without a band does judge the failure by this measurement, so its absence from the
    // guarded tree is the work of the band and not chance.
    EXPECT_TRUE(judgedNearLimit(*open));
    EXPECT_FALSE(judgedNearLimit(*guarded));
    EXPECT_EQ(guarded->root->guardBandFraction, 0.5);
    ASSERT_NE(guarded->root->input, nullptr);
}

TEST(FaultTreeBuild, CompletingARootAloneGivesTheBuiltTree)
{
    FaultTreeFixture fx;
    const FaultTreeSettings settings;
    const auto built = fx.BuildList(settings);
    const auto cut = fx.BuildList(settings);
    // Both children go and the root keeps its own split. The ASSERT that follows makes sure
    // something was really cut; otherwise the equal shapes at the end would prove nothing.
    DeleteFaultSubtree(cut->root->failChild);
    DeleteFaultSubtree(cut->root->passChild);
    ASSERT_NE(FtShape(cut->root.get()), FtShape(built->root.get()));
    // Completing keeps the root's split and builds what is missing below it. Candidates, settings
    // and the weight of NoFault have to match those of the first build, or other tests could win.
    // The return value is the root's pass child.
    FaultTreeNode* pass = cut->root->CompleteTree(fx.candidates, fx.doc(), 1.0, settings);
    EXPECT_EQ(pass, cut->root->passChild.get());
    EXPECT_EQ(FtShape(cut->root.get()), FtShape(built->root.get()));
}

TEST(FaultTreeBuild, AutoBuildTakesTheSequencesTestsAndStampsTheTime)
{
    FaultTreeFixture fx;
    FaultList list;
    list.tests = fx.tests;
    CTest stranger; // in no test configuration of the document
    list.tests.push_back(&stranger);
    // The numbers run parallel to the tests: sequence 2 takes the first test, the third and the
    // stranger, while -1 keeps the second out. The returned 1 matches the stranger, the one test
    // of that sequence which the document does not hold.
    list.sequenceNumbers = {2, -1, 2, 2};
    std::vector<std::unique_ptr<AmbiguityGroup>> groups;
    EXPECT_EQ(MakeSequenceCandidates(fx.doc(), list, 2, FailureStateKind::Tertiary, groups), 1);
    std::vector<AmbiguityGroup*> candidates;
    for (auto& g : groups) {
        candidates.push_back(g.get());
        EXPECT_NE(g->Measurement()->test, fx.tests[1]);
    }
    ASSERT_FALSE(candidates.empty());
    list.startingSet.CopyFrom(fx.start);
    ASSERT_TRUE(AutoBuildFaultTree(list, candidates, fx.doc(), {}));
    ASSERT_TRUE(list.root->failChild || list.root->passChild);
    // "17 Dec 26, 09:00"
    ASSERT_EQ(list.timeStamp.size(), 16u) << list.timeStamp;
    EXPECT_EQ(list.timeStamp.substr(9, 2), ", ");
    // Building again completes the tree: nothing changes.
    const auto shape = FtShape(list.root.get());
    const FaultTreeNode* root = list.root.get();
    ASSERT_TRUE(AutoBuildFaultTree(list, candidates, fx.doc(), {}));
    // An unchanged root address shows that the second call worked on the present tree and did not
    // replace it.
    EXPECT_EQ(list.root.get(), root);
    EXPECT_EQ(FtShape(list.root.get()), shape);
    // No candidate: no step.
    FaultList bare;
    bare.startingSet.CopyFrom(fx.start);
    EXPECT_FALSE(AutoBuildFaultTree(bare, {}, fx.doc(), {}));
    list.PrepareDelete();
}

TEST(FaultTreeWalks, StepOrderNumbersAndGroupCounts)
{
    FaultTreeFixture fx;
    auto list = fx.BuildList({});
    // The counter holds the next free number: it starts at 1 and ends one above the number of
    // steps.
    int counter = 1;
    NumberFaultTreeSteps(list->root.get(), counter);
    std::vector<int> order;
    ForEachFaultStep(list->root.get(), [&](const FaultTreeNode& n) { order.push_back(n.stepNumber); });
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], static_cast<int>(i) + 1);
    EXPECT_EQ(counter, static_cast<int>(order.size()) + 1);
    // Step order: a node's fail child comes right after it.
    ForEachFaultStep(list->root.get(), [](const FaultTreeNode& n) {
        if (n.failChild) {
            EXPECT_EQ(n.failChild->stepNumber, n.stepNumber + 1);
        }
    });

    FaultTreeGroupCount count;
    // The total of 13 is NoFault and the 12 failures. Only final groups count, since the members
    // of an inner group turn up again in the groups below it.
    CountFaultTreeGroups(list->root.get(), count);
    // Every member of the starting set ends in exactly one final group.
    EXPECT_EQ(count.total, 13);
    EXPECT_EQ(count.noFaultCounted, 1);
    int finals = 0;
    const FaultTreeNode* finalNode = nullptr;
    // The flag marks the step whose pass side ends the path on which every test passes. NoFault
    // ends up there, and the failures beside it are the undetected ones, hence the group's size
    // less one.
    ForEachFaultStep(list->root.get(), [&](const FaultTreeNode& n) {
        if (n.finalPass) {
            ++finals;
            finalNode = &n;
        }
    });
    ASSERT_EQ(finals, 1);
    EXPECT_EQ(finalNode->passChild, nullptr);
    EXPECT_EQ(count.undetected, static_cast<int>(finalNode->passGroup.members.size()) - 1);
    // A histogram slot s holds the number of failures in final groups of size s, not the number of
    // groups, so the sum counts members. The all-passing group is left out and added below. For
    // final groups {a}, {b} and {NoFault, c}, slot 1 would hold 2, and 2 + 2 gives the total of 4.
    int histogramTotal = 0;
    for (std::size_t s = 0; s < count.histogram.size(); ++s)
        histogramTotal += count.histogram[s];
    EXPECT_EQ(histogramTotal + static_cast<int>(finalNode->passGroup.members.size()), count.total);
    ASSERT_LT(count.top, static_cast<int>(count.histogram.size()));
    if (count.top > 1) {
        EXPECT_NE(count.histogram[static_cast<std::size_t>(count.top)], 0);
    }
}

TEST(FaultTreeMaintenance, RemovingTestsAndFindingMeasurements)
{
    FaultTreeFixture fx;
    fx.doc().faultLists.push_back(fx.BuildList({}));
    fx.doc().faultLists.push_back(fx.BuildList({}));
    FaultList& list = *fx.doc().faultLists[0];
    // Distinct numbers show that the entry at the removed test's own index goes with it: 5 leaves,
    // while 4 and 6 stay with their tests.
    list.sequenceNumbers = {4, 5, 6};
    RemoveTestFromFaultLists(fx.doc(), fx.tests[1]);
    EXPECT_EQ(list.tests, (std::vector<CTest*>{fx.tests[0], fx.tests[2]}));
    EXPECT_EQ(list.sequenceNumbers, (std::vector<std::int32_t>{4, 6}));
    EXPECT_EQ(fx.doc().faultLists[1]->tests.size(), 2u);

    const CMeasure* used = list.root->testGroup.Measurement();
    ASSERT_NE(used, nullptr);
    EXPECT_TRUE(FaultListsUseMeasure(fx.doc(), used));
    CMeasure unused;
    EXPECT_FALSE(FaultListsUseMeasure(fx.doc(), &unused));

    // After loading every group naming a measurement takes one reference.
    int groupsNaming = 0;
    for (auto& l : fx.doc().faultLists)
        ForEachFaultStep(l->root.get(), [&](const FaultTreeNode& n) {
            for (const AmbiguityGroup* g : {&n.passGroup, &n.failGroup, &n.testGroup})
                groupsNaming += g->Measurement() == used ? 1 : 0;
        });
    // Groups made earlier by the fixture and the tree building may already hold references, so the
    // increase is compared and not the count itself.
    const int before = used->referenceCount;
    TakeFaultTreeMeasureRefs(fx.doc());
    EXPECT_EQ(used->referenceCount, before + groupsNaming);
    for (auto& l : fx.doc().faultLists)
        l->PrepareDelete();
}

TEST(FaultTreeMaintenance, SaveCheckDropsOnlyTestsThatAreGone)
{
    FaultTreeFixture fx;
    fx.doc().faultLists.push_back(fx.BuildList({}));
    FaultList& list = *fx.doc().faultLists[0];
    list.sequenceNumbers = {1, 2, 3};
    // A test the document no longer has: its address is never read.
    CTest* gone = fx.tests[1];
    {
        // The local pointer keeps the test alive until this block ends, so the tree can let go of
        // its measurements first. Afterwards the list still holds the bare address: its tests are
        // null, the first, the gone one and the third, with the numbers 9, 1, 2 and 3.
        SimRun& run = *fx.simulation->runs[0];
        auto removed = std::move(run.tests[1]);
        run.tests.erase(run.tests.begin() + 1);
        list.tests.insert(list.tests.begin(), nullptr);
        list.sequenceNumbers.insert(list.sequenceNumbers.begin(), 9);
        list.PrepareDelete(); // the tree names the removed test's measurements
    }
    // The null entry and the gone test make two, and their numbers 9 and 2 leave with them.
    EXPECT_EQ(DropDeadFaultListTests(fx.doc()), 2);
    EXPECT_EQ(list.tests, (std::vector<CTest*>{fx.tests[0], fx.tests[2]}));
    EXPECT_EQ(list.sequenceNumbers, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(std::count(list.tests.begin(), list.tests.end(), gone), 0);
}

// ---- stored forms --------------------------------------------------------------

namespace {

// Stores with a pass of the given data version, the document's records
// that a list refers to entered beforehand, and reads a list back the same
// way.
template <class WriteBody>
std::vector<std::uint8_t> FtStore(std::int32_t version, const std::vector<platform::Object*>& mapped, WriteBody&& body)
{
    platform::MemoryStream ms;
    {
        // The inner block ends the scope, the pass and the archive, in that order, before the
        // stream's bytes are taken.
        platform::Archive ar(ms, platform::Archive::Store);
        BrowserStreamPass pass(version, kDefaultFormatLevel, true);
        platform::ArchivePassScope scope(ar, pass);
        // The order of these calls fixes how references are numbered. FtLoad enters the same
        // objects in the same order, so a reference read back leads to the very test or
        // measurement that was stored; another order would lead to the wrong one.
        for (platform::Object* o : mapped)
            ar.mapObject(o);
        body(ar);
        ar.close();
    }
    return ms.data();
}

std::unique_ptr<FaultList> FtLoad(const std::vector<std::uint8_t>& bytes, std::int32_t version,
                                  const std::vector<platform::Object*>& mapped)
{
    platform::MemoryStream ms(bytes);
    platform::Archive ar(ms, platform::Archive::Load);
    BrowserStreamPass pass(version, kDefaultFormatLevel, true);
    platform::ArchivePassScope scope(ar, pass);
    for (platform::Object* o : mapped)
        ar.mapObject(o);
    auto list = std::make_unique<FaultList>();
    list->serialize(ar);
    // A list read by the wrong layout may still look usable, but leftover bytes give it away.
    EXPECT_EQ(ar.remainingBytes(), 0u);
    return list;
}

// The document's records a stored list refers to: tests and measurements.
std::vector<platform::Object*> FtMapped(FaultTreeFixture& fx)
{
    std::vector<platform::Object*> out;
    for (CTest* t : fx.tests) {
        out.push_back(t);
        for (auto& m : t->measurements)
            out.push_back(m.get());
    }
    return out;
}

// The fields FaultList::serialize writes after its nodes, up to the root.
void FtWriteListHead(platform::Archive& ar, FaultList& list)
{
    // The order of these calls is the stored form itself: the three older layouts below all rely
    // on the list reading its fields back in this sequence.
    platform::serializeStringArray(ar, list.texts);
    platform::serializeReferenceArray(ar, list.tests);
    platform::serializeDWordArray(ar, list.sequenceNumbers);
    ar << list.description << list.name << list.noFaultWeight << list.reserved;
}

void FtExpectSameTree(const FaultList& read, const FaultList& written, bool guardBandKept)
{
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.description, written.description);
    EXPECT_EQ(read.tests, written.tests);
    EXPECT_EQ(read.sequenceNumbers, written.sequenceNumbers);
    EXPECT_EQ(read.texts, written.texts);
    EXPECT_EQ(read.noFaultWeight, written.noFaultWeight);
    ASSERT_TRUE(read.root);
    EXPECT_EQ(FtShape(read.root.get()), FtShape(written.root.get()));
    std::vector<const FaultTreeNode*> a, b;
    ForEachFaultStep(read.root.get(), [&](const FaultTreeNode& n) { a.push_back(&n); });
    ForEachFaultStep(written.root.get(), [&](const FaultTreeNode& n) { b.push_back(&n); });
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->description, b[i]->description);
        // The shape leaves out the measurement. It has to be the same object in both trees, as the
        // loader was handed the written list's own tests and measurements.
        EXPECT_EQ(a[i]->testGroup.Measurement(), b[i]->testGroup.Measurement());
        EXPECT_EQ(a[i]->kind, b[i]->kind);
        EXPECT_EQ(a[i]->guardBandFraction, guardBandKept ? b[i]->guardBandFraction : 0.0);
        // These links point within the tree that was read, so they are checked against its own
        // steps; addresses taken from the written tree would lead to other nodes.
        if (a[i]->failChild) {
            EXPECT_EQ(a[i]->failChild->parent, a[i]);
            EXPECT_EQ(a[i]->failChild->input, &a[i]->failGroup);
        }
        if (a[i]->passChild) {
            EXPECT_EQ(a[i]->passChild->input, &a[i]->passGroup);
        }
    }
    // Reading does not tie the root to the starting set, whereas a freshly built root has that set
    // as its input.
    EXPECT_EQ(read.root->input, nullptr);
}

} // namespace

TEST(FaultTreeStorage, CurrentLayoutsRoundTrip)
{
    FaultTreeFixture fx;
    // The fraction 0.125 is exact in binary and differs from 0, so a lost or altered value shows
    // in a plain comparison.
    auto list = fx.BuildList({FailureStateKind::Tertiary, 0.125});
    list->texts = {"first", "second"};
    const auto mapped = FtMapped(fx);
    // Data version 14 (generation 1) has no guard band; 16 and later do.
    for (std::int32_t version : {14, 16, kCurrentBrowserDataVersion}) {
        const auto bytes = FtStore(version, mapped, [&](platform::Archive& ar) { list->serialize(ar); });
        const auto read = FtLoad(bytes, version, mapped);
        FtExpectSameTree(*read, *list, version >= 16);
        EXPECT_EQ(read->timeStamp, list->timeStamp);
        read->PrepareDelete();
    }
    list->PrepareDelete();
}

TEST(FaultTreeStorage, OlderLayoutsReadTheirInlineNodes)
{
    FaultTreeFixture fx;
    auto list = fx.BuildList({});
    const auto mapped = FtMapped(fx);
    auto inPlace = [&](platform::Archive& ar, bool withRoot) {
        // Steps are written in walk order. Leaving the root out serves the layout that has already
        // stored it through writeObject and does not repeat it.
        ForEachFaultStep(list->root.get(), [&](FaultTreeNode& n) {
            if (withRoot || &n != list->root.get())
                n.serialize(ar);
        });
    };
    // 9: the nodes inline before the texts, no root reference, no stamp.
    const auto v9 = FtStore(9, mapped, [&](platform::Archive& ar) {
        // With nothing naming the root, the reader has to work out which of the inline nodes it
        // is.
        inPlace(ar, true);
        FtWriteListHead(ar, *list);
    });
    // 11: the root by reference, no stamp, every node again inline.
    const auto v11 = FtStore(11, mapped, [&](platform::Archive& ar) {
        FtWriteListHead(ar, *list);
        ar.writeObject(list->root.get());
        inPlace(ar, true);
    });
    // 13: the root by reference, the stamp, then the nodes below the root.
    const auto v13 = FtStore(13, mapped, [&](platform::Archive& ar) {
        FtWriteListHead(ar, *list);
        ar.writeObject(list->root.get());
        ar << list->timeStamp;
        inPlace(ar, false);
    });
    const struct {
        std::int32_t version;
        const std::vector<std::uint8_t>& bytes;
        bool stamp;
    } cases[] = {{9, v9, false}, {11, v11, false}, {13, v13, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const auto read = FtLoad(c.bytes, c.version, mapped);
        FtExpectSameTree(*read, *list, false);
        EXPECT_EQ(read->timeStamp, c.stamp ? list->timeStamp : std::string());
        read->PrepareDelete();
    }
    list->PrepareDelete();
}

TEST(FaultTreeStorage, ADocumentStoresOnlyItsLiveTests)
{
    FaultTreeFixture fx;
    fx.doc().faultLists.push_back(fx.BuildList({}));
    FaultList& list = *fx.doc().faultLists[0];
    CTest stranger;
    // The stranger belongs to no test run of the document. Its number 7 differs from the 1 of the
    // others, so a number removed at the wrong index would show after loading.
    list.tests.insert(list.tests.begin() + 1, &stranger);
    list.sequenceNumbers.insert(list.sequenceNumbers.begin() + 1, 7);
    platform::MemoryStream ms;
    {
        symbols::CVersionedArchive ar(ms, platform::Archive::Store);
        ar.version = 10;
        ASSERT_TRUE(fx.doc().SerializeBrowser(ar));
        ar.close();
    }
    // Storing drops the stranger from the list in memory too, not just from the bytes written.
    EXPECT_EQ(list.tests, fx.tests);
    browsertest::Drawing read;
    platform::MemoryStream in(ms.data());
    symbols::CVersionedArchive ar(in, platform::Archive::Load);
    ASSERT_TRUE(read.doc->SerializeBrowser(ar));
    ASSERT_EQ(read.doc->faultLists.size(), 1u);
    const FaultList& back = *read.doc->faultLists[0];
    // The loaded tests are new objects, so their number is compared and not their addresses.
    EXPECT_EQ(back.tests.size(), 3u);
    EXPECT_EQ(back.sequenceNumbers, (std::vector<std::int32_t>{1, 1, 1}));
    ASSERT_TRUE(back.root);
    // Shapes hold failure ids, flags and states but no addresses, which lets trees of two separate
    // documents be compared.
    EXPECT_EQ(FtShape(back.root.get()), FtShape(list.root.get()));
    // The loaded groups hold their references.
    ForEachFaultStep(back.root.get(), [](const FaultTreeNode& n) {
        EXPECT_TRUE(n.testGroup.HoldsReference());
        EXPECT_TRUE(n.failGroup.HoldsReference());
        EXPECT_GT(n.testGroup.Measurement()->referenceCount, 0);
    });
    read.doc->faultLists[0]->PrepareDelete();
    list.PrepareDelete();
}
