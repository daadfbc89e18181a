/*
 * Serves small allocations from per-size lists, taking a freed block first, then the unused rest
 * of the newest slab, then a new slab. A slab holds one size and is aligned to its own length, so
 * masking a block's address gives the key under which the table keeps its class. The allocator
 * functions at the end put this heap before the C library's and use that lookup to tell whose
 * block they were given. They touch the lists only in a thread that has called takeNgspiceHeap.
 */
#include "engine/small_block_heap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {
namespace {

// Needs bytes of at least 1, since 0 would wrap around; 1 to 16 give class 0, 17 gives 1 and 256
// gives 15.
std::size_t classOfBytes(std::size_t bytes)
{
    return (bytes - 1) / SmallBlockHeap::kGranule;
}

std::size_t bytesOfClass(std::size_t sizeClass)
{
    return (sizeClass + 1) * SmallBlockHeap::kGranule;
}

} // namespace

void* SmallBlockHeap::allocate(std::size_t bytes, bool zeroed) noexcept
{
    if (bytes == 0 || bytes > kLargestBlock)
        return nullptr;
    const std::size_t sizeClass = classOfBytes(bytes);
    SizeClass& list = classes_[sizeClass];
    void* block = nullptr;
    // A freed block's first bytes hold the link to the next one, so it is unlinked before zeroing
    // or the caller overwrites them.
    if (list.freed != nullptr) {
        block = list.freed;
        list.freed = list.freed->next;
    } else if (static_cast<std::size_t>(list.end - list.next) >= bytesOfClass(sizeClass)) {
        block = list.next;
        list.next += bytesOfClass(sizeClass);
    } else {
        block = fromNewSlab(sizeClass);
    }
    if (block != nullptr && zeroed)
        std::memset(block, 0, bytes);
    return block;
}

void* SmallBlockHeap::fromNewSlab(std::size_t sizeClass) noexcept
{
    // The alignment must equal the slab's length, or the mask in classAt would miss the slab's
    // start.
    void* slab = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (slab == nullptr)
        return nullptr;
    try {
        slabs_[slab] = static_cast<std::uint8_t>(sizeClass);
    } catch (const std::bad_alloc&) {
        std::free(slab);
        return nullptr;
    }
    SizeClass& list = classes_[sizeClass];
    // The slab's first block goes to the caller, so the unused rest begins one block further on.
    list.next = static_cast<char*>(slab) + bytesOfClass(sizeClass);
    list.end = static_cast<char*>(slab) + kSlabBytes;
    return slab;
}

std::size_t SmallBlockHeap::classAt(const void* address) const noexcept
{
    // Clears the low 16 bits: an address ending in 0x12340 belongs to the slab starting at
    // 0x10000.
    const auto start = reinterpret_cast<std::uintptr_t>(address) & ~(kSlabBytes - 1);
    const std::uint8_t* sizeClass = slabs_.find(reinterpret_cast<const void*>(start));
    return sizeClass != nullptr ? *sizeClass : kClasses;
}

std::size_t SmallBlockHeap::blockSize(const void* block) const noexcept
{
    const std::size_t sizeClass = classAt(block);
    return sizeClass < kClasses ? bytesOfClass(sizeClass) : 0;
}

bool SmallBlockHeap::release(void* block) noexcept
{
    const std::size_t sizeClass = classAt(block);
    if (sizeClass >= kClasses)
        return false;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = classes_[sizeClass].freed;
    classes_[sizeClass].freed = freed;
    return true;
}

void SmallBlockHeap::releaseAllSlabs() noexcept
{
    slabs_.forEach([](const void* slab, std::uint8_t) { std::free(const_cast<void*>(slab)); });
    slabs_.clear();
    // The lists still point into the freed slabs; emptied, they make the next allocate start a new
    // one.
    for (SizeClass& list : classes_)
        list = {};
}

namespace ngspiceAllocator {
namespace {

// ngspice's library keeps one simulator per process, whose memory this is:
// the heap lives as long as the process, never destroyed, so that ngspice
// may free blocks while the process ends.
union LastingHeap {
    SmallBlockHeap heap;
    constexpr LastingHeap() : heap() {}
    ~LastingHeap() {}
};
constinit LastingHeap g_lasting;
SmallBlockHeap& g_heap = g_lasting.heap;
// Whether the calling thread is the one that uses the heap.
constinit thread_local bool t_heapTaken = false;

} // namespace

void takeNgspiceHeap() noexcept
{
    t_heapTaken = true;
}

void* allocate(std::size_t bytes) noexcept
{
    // The heap refuses 0 bytes, so an empty request is served as 1 and gets a 16-byte block.
    if (t_heapTaken && bytes <= SmallBlockHeap::kLargestBlock)
        if (void* block = g_heap.allocate(bytes == 0 ? 1 : bytes, false))
            return block;
    return std::malloc(bytes);
}

void* allocateZeroed(std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;
    // Checked before the size test, because a wrapped product can look small: with a 64-bit size,
    // 2^60 times 16 gives 0.
    if (__builtin_mul_overflow(count, size, &bytes))
        return nullptr;
    if (t_heapTaken && bytes <= SmallBlockHeap::kLargestBlock)
        if (void* block = g_heap.allocate(bytes == 0 ? 1 : bytes, true))
            return block;
    return std::calloc(count, size);
}

void* reallocate(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return allocate(bytes);
    const std::size_t size = t_heapTaken ? g_heap.blockSize(block) : 0;
    if (size == 0)
        return std::realloc(block, bytes);
    if (bytes == 0) { // as the C library does: the block is freed
        g_heap.release(block);
        return nullptr;
    }
    // A block got for 20 bytes has 32 usable, so growing it to 32 keeps its address, as shrinking
    // does.
    if (bytes <= size)
        return block;
    void* moved = allocate(bytes);
    if (moved == nullptr)
        return nullptr; // the block stays as it was
    // Here bytes exceeds size, so copying the whole old block fits the new one, even where that
    // came from malloc.
    std::memcpy(moved, block, size);
    g_heap.release(block);
    return moved;
}

void release(void* block) noexcept
{
    if (block == nullptr)
        return;
    if (!t_heapTaken) {
        // Another thread: a block of the heap is left alone, the C
        // library's is freed. (The heap's table is only read here.)
        if (g_heap.blockSize(block) == 0)
            std::free(block);
        return;
    }
    if (!g_heap.release(block))
        std::free(block);
}

} // namespace ngspiceAllocator
} // namespace engine
