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

#include "browser/netlist/test_records.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

} // namespace browser
