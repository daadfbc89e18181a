#include "engine/small_block_heap.h"

#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

constexpr unsigned kSlabShift = 16;
static_assert(SmallBlockHeap::kSlabBytes == std::size_t{1} << kSlabShift);

std::size_t classOfBytes(std::size_t bytes)
{
    return (bytes - 1) / SmallBlockHeap::kGranule;
}

std::size_t bytesOfClass(std::size_t sizeClass)
{
    return (sizeClass + 1) * SmallBlockHeap::kGranule;
}

std::size_t slot(std::uintptr_t number, std::size_t capacity)
{
    return static_cast<std::size_t>((number * 0x9E3779B97F4A7C15ULL) >> 20) & (capacity - 1);
}

} // namespace

void* SmallBlockHeap::allocate(std::size_t bytes, bool zeroed) noexcept
{
    if (bytes == 0 || bytes > kLargestBlock)
        return nullptr;
    const std::size_t sizeClass = classOfBytes(bytes);
    SizeClass& list = classes_[sizeClass];
    void* block = nullptr;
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
    void* slab = std::aligned_alloc(kSlabBytes, kSlabBytes);
    if (slab == nullptr)
        return nullptr;
    if (!addSlab(reinterpret_cast<std::uintptr_t>(slab) >> kSlabShift, sizeClass)) {
        std::free(slab);
        return nullptr;
    }
    SizeClass& list = classes_[sizeClass];
    list.next = static_cast<char*>(slab) + bytesOfClass(sizeClass);
    list.end = static_cast<char*>(slab) + kSlabBytes;
    return slab;
}

bool SmallBlockHeap::addSlab(std::uintptr_t number, std::size_t sizeClass) noexcept
{
    // At most half full, so that a search for an address that is no slab's
    // ends soon.
    if ((slabCount_ + 1) * 2 > table_.capacity && !growTable())
        return false;
    std::size_t at = slot(number, table_.capacity);
    while (table_.keys[at] != 0)
        at = (at + 1) & (table_.capacity - 1);
    table_.keys[at] = number;
    table_.classes[at] = static_cast<std::uint8_t>(sizeClass);
    ++slabCount_;
    return true;
}

bool SmallBlockHeap::growTable() noexcept
{
    const std::size_t capacity = table_.capacity == 0 ? 256 : table_.capacity * 2;
    auto* keys = static_cast<std::uintptr_t*>(std::calloc(capacity, sizeof(std::uintptr_t)));
    auto* classes = static_cast<std::uint8_t*>(std::calloc(capacity, 1));
    if (keys == nullptr || classes == nullptr) {
        std::free(keys);
        std::free(classes);
        return false;
    }
    for (std::size_t k = 0; k < table_.capacity; ++k) {
        if (table_.keys[k] == 0)
            continue;
        std::size_t at = slot(table_.keys[k], capacity);
        while (keys[at] != 0)
            at = (at + 1) & (capacity - 1);
        keys[at] = table_.keys[k];
        classes[at] = table_.classes[k];
    }
    std::free(table_.keys);
    std::free(table_.classes);
    table_ = {keys, classes, capacity};
    return true;
}

std::size_t SmallBlockHeap::classOfSlab(std::uintptr_t number) const noexcept
{
    if (table_.capacity == 0 || number == 0)
        return kClasses;
    for (std::size_t at = slot(number, table_.capacity);; at = (at + 1) & (table_.capacity - 1)) {
        if (table_.keys[at] == number)
            return table_.classes[at];
        if (table_.keys[at] == 0)
            return kClasses;
    }
}

std::size_t SmallBlockHeap::blockSize(const void* block) const noexcept
{
    const std::size_t sizeClass = classOfSlab(reinterpret_cast<std::uintptr_t>(block) >> kSlabShift);
    return sizeClass < kClasses ? bytesOfClass(sizeClass) : 0;
}

bool SmallBlockHeap::release(void* block) noexcept
{
    const std::size_t sizeClass = classOfSlab(reinterpret_cast<std::uintptr_t>(block) >> kSlabShift);
    if (sizeClass >= kClasses)
        return false;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = classes_[sizeClass].freed;
    classes_[sizeClass].freed = freed;
    return true;
}

void SmallBlockHeap::releaseAllSlabs() noexcept
{
    for (std::size_t k = 0; k < table_.capacity; ++k)
        if (table_.keys[k] != 0)
            std::free(reinterpret_cast<void*>(table_.keys[k] << kSlabShift));
    std::free(table_.keys);
    std::free(table_.classes);
    table_ = {};
    slabCount_ = 0;
    for (SizeClass& list : classes_)
        list = {};
}

namespace ngspiceAllocator {
namespace {

// ngspice's library keeps one simulator per process, whose memory this is:
// the heap lives as long as the process (it is constant-initialised and has
// nothing to destroy, so ngspice may free blocks while the process ends).
constinit SmallBlockHeap g_heap;
// Whether the calling thread is the one that uses the heap.
constinit thread_local bool t_heapTaken = false;

} // namespace

void takeNgspiceHeap() noexcept
{
    t_heapTaken = true;
}

void* allocate(std::size_t bytes) noexcept
{
    if (t_heapTaken && bytes <= SmallBlockHeap::kLargestBlock)
        if (void* block = g_heap.allocate(bytes == 0 ? 1 : bytes, false))
            return block;
    return std::malloc(bytes);
}

void* allocateZeroed(std::size_t count, std::size_t size) noexcept
{
    std::size_t bytes = 0;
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
    if (bytes <= size)
        return block;
    void* moved = allocate(bytes);
    if (moved == nullptr)
        return nullptr; // the block stays as it was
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
