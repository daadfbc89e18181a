// The smallest and largest value of every block of a long column of values,
// level above level: blocks of kBlock values, then of kFanOut blocks of the
// level below, and so on. Built once in one pass over the values, it gives
// the extremes of any run of them at the cost of a few blocks of each level
// and the values at the two ends, so that a frame of a long trace costs
// what its pixel columns cost, however many points each of them holds.
#pragma once

#include "platform/huge_pages.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace graph {

// The huge-page allocator whose new elements are left uninitialized (each is
// written before it is read), so that the fresh pages of a level are first
// touched by the threads that fill it, not zeroed first by the one that
// asks for it.
template <class T>
struct UninitializedLargeArrayAllocator : platform::LargeArrayAllocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedLargeArrayAllocator<U>;
    };
    UninitializedLargeArrayAllocator() = default;
    template <class U>
    UninitializedLargeArrayAllocator(const UninitializedLargeArrayAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class ExtremaLevels {
public:
    static constexpr std::size_t kBlock = 64;
    static constexpr std::size_t kFanOut = 8;

    struct Extremes {
        double lo, hi;
    };
    // A level's blocks; a long trace's first level is tens of megabytes,
    // held on huge pages (platform/huge_pages.h) so that making it does not
    // wait on the system for thousands of small fresh pages. A level made
    // with its size is filled before it is read.
    using Blocks = std::vector<Extremes, UninitializedLargeArrayAllocator<Extremes>>;
    // Appends to `blocks` the extremes of the whole blocks of kBlock values
    // [blocks.size(), count / kBlock) of the values at base, stride doubles
    // apart: the first level, made a part at a time while values come in.
    static void AppendBlocks(const double* base, std::size_t stride, std::size_t count, Blocks& blocks);

    // Over count values at base, stride doubles apart (real parts of
    // complex values: stride 2). The values must stay where they are while
    // the levels are used.
    ExtremaLevels(const double* base, std::size_t stride, std::size_t count);
    // The same with the first level made already (AppendBlocks over the same
    // values up to count).
    ExtremaLevels(const double* base, std::size_t stride, std::size_t count, Blocks blocks);

    // The extremes of the values [from, to), from < to <= count; NaNs are
    // passed over (both stay at +/-DBL_MAX when every value is NaN).
    void Range(std::size_t from, std::size_t to, double& lo, double& hi) const;

    std::size_t Count() const { return count_; }
    const double* Base() const { return base_; }
    // The memory the levels take, in bytes.
    std::size_t Bytes() const;

private:
    void BuildUpperLevels();
    void Take(std::size_t i, double& lo, double& hi) const;

    const double* base_;
    std::size_t stride_;
    std::size_t count_;
    // Level 0 holds the whole blocks of kBlock values; each level above,
    // the whole groups of kFanOut blocks of the one below.
    std::vector<Blocks> levels_;
};

} // namespace graph
