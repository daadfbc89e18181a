// Building a fault tree automatically over 1,000 failures with 300 candidate
// tests, on bit sets, beside the member-by-member set operations (each
// member of one group looked up among the members of the other) timed on
// the same input for the first step alone. The goal is a whole tree in
// under 1 s.
#include "browser/netlist/browser_app.h"
#include "browser/netlist/fault_tree.h"
#include "browser/netlist/spice_doc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace browser;

constexpr int kFailureCount = 1000;
constexpr int kCandidateCount = 300;

// NoFault and 999 failures: part i / 16, mode i % 16, with weights 1 .. 5.
struct FaultTreeBenchInput {
    std::vector<std::int32_t> failures;
    std::vector<double> weights;
    std::vector<std::vector<std::int32_t>> candidateMembers;
};

const FaultTreeBenchInput& BenchInput()
{
    static const FaultTreeBenchInput input = [] {
        FaultTreeBenchInput in;
        std::mt19937 random(1234);
        in.failures.push_back(kNoFault);
        in.weights.push_back(1.0);
        for (int i = 1; i < kFailureCount; ++i) {
            in.failures.push_back(MakeFailureId(i / 16, i % 16, true));
            in.weights.push_back(1.0 + static_cast<double>(random() % 5));
        }
        // Each test detects a share of the failures between 2 % and 50 %.
        std::uniform_real_distribution<double> share(0.02, 0.5);
        std::uniform_real_distribution<double> draw(0.0, 1.0);
        for (int c = 0; c < kCandidateCount; ++c) {
            const double p = share(random);
            std::vector<std::int32_t> members;
            for (int i = 1; i < kFailureCount; ++i)
                if (draw(random) < p)
                    members.push_back(in.failures[static_cast<std::size_t>(i)]);
            in.candidateMembers.push_back(std::move(members));
        }
        return in;
    }();
    return input;
}

FailureUniverse BenchUniverse(const FaultTreeBenchInput& in)
{
    return FailureUniverse(in.failures, [&](std::int32_t id) {
        for (std::size_t i = 0; i < in.failures.size(); ++i)
            if (SameFailure(in.failures[i], id))
                return in.weights[i];
        return 1.0;
    });
}

// The whole tree on bit sets: the universe, the candidates' sets and the
// steps.
void BM_FaultTreeBitSets(benchmark::State& state)
{
    const FaultTreeBenchInput& in = BenchInput();
    std::size_t stepCount = 0;
    for (auto _ : state) {
        const FailureUniverse universe = BenchUniverse(in);
        std::vector<SplitCandidate> candidates(in.candidateMembers.size());
        for (std::size_t c = 0; c < candidates.size(); ++c)
            candidates[c].members = universe.SetOf(in.candidateMembers[c]);
        std::vector<FaultTreePlanStep> steps;
        PlanFaultSubtree(universe, universe.All(), candidates, 0.0, steps);
        stepCount = steps.size();
        benchmark::DoNotOptimize(steps.data());
    }
    state.counters["steps"] = static_cast<double>(stepCount);
    state.counters["goal_s"] = 1.0;
}
BENCHMARK(BM_FaultTreeBitSets)->Unit(benchmark::kMillisecond);

// The whole tree through the document's records: candidate ambiguity
// groups in, a tree of nodes with their groups out (weights 1: the
// document has no parts).
void BM_FaultTreeBuildSubtree(benchmark::State& state)
{
    const FaultTreeBenchInput& in = BenchInput();
    CBrowserApp app;
    SpiceDoc doc(app);
    std::vector<std::unique_ptr<AmbiguityGroup>> groups;
    std::vector<AmbiguityGroup*> candidates;
    for (const auto& members : in.candidateMembers) {
        groups.push_back(std::make_unique<AmbiguityGroup>());
        groups.back()->members = members;
        groups.back()->state = 4;
        groups.back()->kind = FailureStateKind::Tertiary;
        candidates.push_back(groups.back().get());
    }
    AmbiguityGroup start;
    start.members = in.failures;
    int stepCount = 0;
    for (auto _ : state) {
        FaultTreeNode root;
        root.BuildSubtree(&start, candidates, doc, 1.0, FaultTreeSettings{});
        stepCount = 0;
        ForEachFaultStep(&root, [&](const FaultTreeNode&) { ++stepCount; });
    }
    state.counters["steps"] = stepCount;
    state.counters["goal_s"] = 1.0;
}
BENCHMARK(BM_FaultTreeBuildSubtree)->Unit(benchmark::kMillisecond);

// Member-by-member intersection and difference of identity lists, as the
// groups define them.
std::vector<std::int32_t> ListIntersection(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b)
{
    std::vector<std::int32_t> out;
    for (std::int32_t m : a)
        for (std::int32_t o : b)
            if (SameFailure(m, o)) {
                out.push_back(m);
                break;
            }
    return out;
}

std::vector<std::int32_t> ListDifference(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b)
{
    std::vector<std::int32_t> out;
    for (std::int32_t m : a) {
        bool found = false;
        for (std::int32_t o : b)
            found = found || SameFailure(m, o);
        if (!found)
            out.push_back(m);
    }
    return out;
}

double ListWeight(const FaultTreeBenchInput& in, const std::vector<std::int32_t>& members)
{
    double sum = 0.0;
    for (std::int32_t m : members)
        for (std::size_t i = 0; i < in.failures.size(); ++i)
            if (SameFailure(in.failures[i], m)) {
                sum += in.weights[i];
                break;
            }
    return sum;
}

// The reference: choosing the first step alone with list operations.
void BM_FirstStepMemberByMember(benchmark::State& state)
{
    const FaultTreeBenchInput& in = BenchInput();
    for (auto _ : state) {
        std::size_t best = 0;
        double bestEntropy = 0.0;
        for (std::size_t c = 0; c < in.candidateMembers.size(); ++c) {
            const auto fail = ListIntersection(in.failures, in.candidateMembers[c]);
            const auto pass = ListDifference(in.failures, fail);
            double entropy = 0.0;
            if (SplitEntropy(ListWeight(in, pass), ListWeight(in, fail), entropy) && entropy > bestEntropy) {
                best = c;
                bestEntropy = entropy;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_FirstStepMemberByMember)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
