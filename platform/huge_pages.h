// Memory for large arrays that are read at scattered places (hash tables,
// data vectors): from 2 MB up it lies on whole 2 MB pages where the system
// allows (transparent huge pages on request), since on 4 KB pages nearly
// every access far from the last would also miss the processor's
// page-translation cache. Smaller requests are ordinary heap memory.
// bench/script_raw_bench (BM_LoadBinaryRaw) and bench/schematic_file_bench
// (SaveDrawing/10000) measure what the request gives.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace platform {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// bytes rounded up to whole huge pages when it reaches one.
inline std::size_t HugePageRounded(std::size_t bytes) noexcept
{
    return bytes < kHugePageBytes ? bytes : (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// Throws std::bad_alloc when the memory cannot be had.
inline void* AllocateLarge(std::size_t bytes)
{
    if (bytes < kHugePageBytes)
        return ::operator new(bytes ? bytes : 1);
    const std::size_t rounded = HugePageRounded(bytes);
    void* p = std::aligned_alloc(kHugePageBytes, rounded);
    if (!p)
        throw std::bad_alloc();
    ::madvise(p, rounded, MADV_HUGEPAGE); // a hint; 4 KB pages otherwise
    return p;
}

// Frees what AllocateLarge(bytes) gave.
inline void FreeLarge(void* p, std::size_t bytes) noexcept
{
    if (bytes < kHugePageBytes)
        ::operator delete(p);
    else
        std::free(p);
}

// The standard allocator form of the two.
template <class T>
struct LargeArrayAllocator {
    using value_type = T;

    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace platform
