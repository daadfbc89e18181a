// A heap of small blocks (up to kLargestBlock bytes) in lists by size, for
// ngspice's allocations in the engine program.
//
// A loop of analyses in a netlist's command block allocates and frees
// hundreds of millions of blocks in ngspice, most of them of 16 to 160
// bytes, and their number grows with the plots that the loop has made: the
// C library's allocator took half of such a run. Here a block of each size
// (rounded up to 16 bytes) comes from a list of freed blocks of that size,
// or from a slab of 64 KB that holds blocks of that size only; freeing puts
// it back on its list. Nothing is handed back to the C library. Which slab
// a block belongs to, and so its size, is found from its address in a table
// of the slabs: a block that is in no slab (the C library's, which ngspice
// also frees, e.g. a string of strdup) is none of the heap's.
//
// The heap is not thread-safe: one thread uses it (see ngspiceAllocator).
#pragma once

#include "platform/pointer_map.h"

#include <cstddef>
#include <cstdint>

namespace engine {

class SmallBlockHeap {
public:
    static constexpr std::size_t kLargestBlock = 256;
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kSlabBytes = 64 * 1024;

    constexpr SmallBlockHeap() = default;
    SmallBlockHeap(const SmallBlockHeap&) = delete;
    SmallBlockHeap& operator=(const SmallBlockHeap&) = delete;
    // The slabs stay (a heap that ngspice uses lives as long as the process;
    // see releaseAllSlabs).
    ~SmallBlockHeap() = default;

    // A block of at least bytes (1 to kLargestBlock), aligned to 16 bytes,
    // zeroed when asked; nullptr when bytes is out of that range or memory
    // ran out.
    void* allocate(std::size_t bytes, bool zeroed) noexcept;
    // The block's usable size when it is one of this heap's, else 0.
    std::size_t blockSize(const void* block) const noexcept;
    // Puts one of this heap's blocks back on its list; false (and nothing
    // done) for any other address.
    bool release(void* block) noexcept;
    // The memory the heap holds in slabs.
    std::size_t slabBytes() const noexcept { return slabs_.size() * kSlabBytes; }

    // Gives the slabs back to the C library. Only for a heap whose blocks
    // are all gone (a test's).
    void releaseAllSlabs() noexcept;

private:
    static constexpr std::size_t kClasses = kLargestBlock / kGranule;
    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        FreeBlock* freed = nullptr;
        char* next = nullptr; // the unused rest of the newest slab
        char* end = nullptr;
    };

    void* fromNewSlab(std::size_t sizeClass) noexcept;
    // The class of the slab that holds the address, or kClasses when it is
    // in none of the heap's.
    std::size_t classAt(const void* address) const noexcept;

    SizeClass classes_[kClasses] = {};
    platform::PointerMap<std::uint8_t> slabs_; // each slab's start, and its class
};

// The C functions that ngspice's library is bound to (see
// process_memory.cpp): its blocks of up to kLargestBlock bytes come from one
// SmallBlockHeap of the process, in the thread that took the heap
// (takeNgspiceHeap, the engine's only ngspice thread); larger blocks, and
// any call from another thread, go to the C library's allocator. A block of
// the heap that another thread frees is left alone (that does not happen:
// ngspice runs in one thread).
namespace ngspiceAllocator {
void takeNgspiceHeap() noexcept;
void* allocate(std::size_t bytes) noexcept;
void* allocateZeroed(std::size_t count, std::size_t size) noexcept;
void* reallocate(void* block, std::size_t bytes) noexcept;
void release(void* block) noexcept;
} // namespace ngspiceAllocator

} // namespace engine
