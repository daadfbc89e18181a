#include "viewer/graph/extrema_levels.h"

#include "viewer/graph/parallel_parts.h"

#include <algorithm>
#include <cfloat>
#include <type_traits>

namespace graph {

namespace {

// Long columns are summed up in parts on threads of their own; below this
// many values a thread costs more than it saves.
constexpr std::size_t kParallelValues = std::size_t{1} << 22;

template <class Stride>
ExtremaLevels::Extremes block_extremes_by(const double* v, Stride stride)
{
    // Four lanes, so that the loop does not wait on the last extreme.
    double lo[4] = {DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX}, hi[4] = {-DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (std::size_t i = 0; i < ExtremaLevels::kBlock; i += 4)
        for (std::size_t k = 0; k < 4; ++k) {
            const double x = v[(i + k) * stride];
            lo[k] = x < lo[k] ? x : lo[k];
            hi[k] = x > hi[k] ? x : hi[k];
        }
    return {std::min({lo[0], lo[1], lo[2], lo[3]}), std::max({hi[0], hi[1], hi[2], hi[3]})};
}

ExtremaLevels::Extremes block_extremes(const double* v, std::size_t stride)
{
    // Real values lie side by side: with the stride known, the compiler
    // loads and compares them whole registers at a time.
    return stride == 1 ? block_extremes_by(v, std::integral_constant<std::size_t, 1>{}) : block_extremes_by(v, stride);
}

} // namespace

void ExtremaLevels::AppendBlocks(const double* base, std::size_t stride, std::size_t count, Blocks& blocks)
{
    for (std::size_t b = blocks.size(); b < count / kBlock; ++b)
        blocks.push_back(block_extremes(base + b * kBlock * stride, stride));
}

ExtremaLevels::ExtremaLevels(const double* base, std::size_t stride, std::size_t count)
    : base_(base), stride_(stride), count_(count)
{
    Blocks first(count / kBlock);
    RunInParts(first.size(), PartsFor(count, kParallelValues), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t b = from; b < to; ++b)
            first[b] = block_extremes(base_ + b * kBlock * stride_, stride_);
    });
    levels_.push_back(std::move(first));
    BuildUpperLevels();
}

ExtremaLevels::ExtremaLevels(const double* base, std::size_t stride, std::size_t count, Blocks blocks)
    : base_(base), stride_(stride), count_(count)
{
    levels_.push_back(std::move(blocks));
    BuildUpperLevels();
}

void ExtremaLevels::BuildUpperLevels()
{
    while (levels_.back().size() >= kFanOut) {
        const Blocks& below = levels_.back();
        Blocks above(below.size() / kFanOut);
        for (std::size_t b = 0; b < above.size(); ++b) {
            Extremes e{DBL_MAX, -DBL_MAX};
            for (std::size_t k = 0; k < kFanOut; ++k) {
                e.lo = std::min(e.lo, below[b * kFanOut + k].lo);
                e.hi = std::max(e.hi, below[b * kFanOut + k].hi);
            }
            above[b] = e;
        }
        levels_.push_back(std::move(above));
    }
}

void ExtremaLevels::Take(std::size_t i, double& lo, double& hi) const
{
    const double x = base_[i * stride_];
    lo = x < lo ? x : lo;
    hi = x > hi ? x : hi;
}

void ExtremaLevels::Range(std::size_t from, std::size_t to, double& lo, double& hi) const
{
    lo = DBL_MAX;
    hi = -DBL_MAX;
    to = std::min(to, count_);
    // The values before the first whole block and after the last.
    for (; from < to && from % kBlock != 0; ++from)
        Take(from, lo, hi);
    for (; to > from && to % kBlock != 0; --to)
        Take(to - 1, lo, hi);
    const auto take = [&](const Extremes& e) {
        lo = std::min(lo, e.lo);
        hi = std::max(hi, e.hi);
    };
    // Whole blocks: at each level the ones before and after the first and
    // last whole block of the level above, the rest one level up.
    std::size_t b = from / kBlock, e = to / kBlock;
    for (std::size_t level = 0; b < e; ++level) {
        const Blocks& blocks = levels_[level];
        if (level + 1 == levels_.size()) {
            for (; b < e; ++b)
                take(blocks[b]);
            break;
        }
        for (; b < e && b % kFanOut != 0; ++b)
            take(blocks[b]);
        for (; e > b && e % kFanOut != 0; --e)
            take(blocks[e - 1]);
        b /= kFanOut;
        e /= kFanOut;
    }
}

std::size_t ExtremaLevels::Bytes() const
{
    std::size_t bytes = 0;
    for (const Blocks& level : levels_)
        bytes += level.size() * sizeof(Extremes);
    return bytes;
}

} // namespace graph
