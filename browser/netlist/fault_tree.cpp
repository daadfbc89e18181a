#include "browser/netlist/fault_tree.h"

#include <cmath>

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
    out.words_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        out.words_[i] = a.words_[i] & (i < b.words_.size() ? b.words_[i] : 0);
}

void FailureSet::Difference(const FailureSet& a, const FailureSet& b, FailureSet& out)
{
    const std::size_t n = a.words_.size();
    out.words_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        out.words_[i] = a.words_[i] & ~(i < b.words_.size() ? b.words_[i] : 0);
}

FailureUniverse::FailureUniverse(const std::vector<std::int32_t>& startingSet,
                                 const std::function<double(std::int32_t)>& weightOf)
{
    ids_.reserve(startingSet.size());
    indexOfKey_.reserve(startingSet.size());
    for (std::int32_t id : startingSet) {
        const auto key = static_cast<std::uint32_t>(id) >> 1;
        if (!indexOfKey_.emplace(key, static_cast<std::uint32_t>(ids_.size())).second)
            continue;
        ids_.push_back(id);
        const double w = weightOf ? weightOf(id) : 1.0;
        weights_.push_back(w);
        unitWeights_ = unitWeights_ && w == 1.0;
    }
}

long long FailureUniverse::IndexOf(std::int32_t id) const
{
    const auto it = indexOfKey_.find(static_cast<std::uint32_t>(id) >> 1);
    return it == indexOfKey_.end() ? -1 : static_cast<long long>(it->second);
}

FailureSet FailureUniverse::SetOf(const std::vector<std::int32_t>& members) const
{
    FailureSet set(ids_.size());
    for (std::int32_t id : members) {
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
    return low - guard < v && v < high + guard;
}

// Calls check(value) for every member of set with a value; false as soon
// as one check fails.
template <class Check>
bool AllValuesClear(const SplitCandidate& candidate, const FailureSet& set, Check&& check)
{
    bool clear = true;
    set.ForEach([&](std::size_t i) {
        if (clear && i < candidate.values.size() && !std::isnan(candidate.values[i]))
            clear = check(candidate.values[i]);
    });
    return clear;
}

} // namespace

bool PassesGuardBand(const SplitCandidate& c, const SplitOutcome& split, double guardBandFraction)
{
    const double guard = std::fabs(c.high - c.low) * guardBandFraction;
    switch (c.kind) {
    case FailureStateKind::Histogram:
    case FailureStateKind::Vector:
        return AllValuesClear(c, split.pass, [&](double v) { return !InsideWidened(v, c.low, c.high, guard); });
    case FailureStateKind::Binary:
        return AllValuesClear(c, split.fail, [&](double v) { return !InsideWidened(v, c.low, c.high, guard); });
    case FailureStateKind::Tertiary:
        if (c.state > 3)
            return AllValuesClear(c, split.fail, [&](double v) { return !(v < c.high + guard); });
        if (c.state < 3)
            return AllValuesClear(c, split.fail, [&](double v) { return !(v > c.low - guard); });
        return true;
    }
    return true;
}

bool EvaluateCandidateSplit(const FailureUniverse& universe, const FailureSet& input, const SplitCandidate& candidate,
                            double guardBandFraction, bool guardCheck, SplitOutcome& out)
{
    FailureSet::Intersection(input, candidate.members, out.fail);
    FailureSet::Difference(input, out.fail, out.pass);
    if (out.fail.Empty())
        return false;
    if (!SplitEntropy(universe.Weight(out.pass), universe.Weight(out.fail), out.entropy))
        return false;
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
        if (split.entropy > bestEntropy) {
            best = static_cast<long long>(i);
            bestEntropy = split.entropy;
        }
    }
    return best;
}

long long PlanFaultSubtree(const FailureUniverse& universe, const FailureSet& input,
                           const std::vector<SplitCandidate>& candidates, double guardBandFraction,
                           std::vector<FaultTreePlanStep>& steps, long long inputCandidate)
{
    const long long best = SelectBestCandidate(universe, input, candidates, guardBandFraction);
    if (best < 0 || best == inputCandidate)
        return -1;
    const auto at = steps.size();
    steps.emplace_back();
    steps[at].candidate = static_cast<std::size_t>(best);
    SplitOutcome split;
    EvaluateCandidateSplit(universe, input, candidates[static_cast<std::size_t>(best)], guardBandFraction, false, split);
    const std::size_t failCount = split.fail.Count();
    const long long failStep = failCount > 1 && failCount < input.Count()
                                   ? PlanFaultSubtree(universe, split.fail, candidates, guardBandFraction, steps)
                                   : -1;
    const long long passStep = split.pass.Count() > 1
                                   ? PlanFaultSubtree(universe, split.pass, candidates, guardBandFraction, steps)
                                   : -1;
    steps[at].split = std::move(split);
    steps[at].failStep = failStep;
    steps[at].passStep = passStep;
    return static_cast<long long>(at);
}

} // namespace browser
