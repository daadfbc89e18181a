// The engine's memory for ngspice: the heap of small blocks, and the binding
// of a library's imported functions.
#include "engine/library_imports.h"
#include "engine/ngspice_session.h"
#include "engine/small_block_heap.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

namespace {

using engine::SmallBlockHeap;

// A heap whose slabs go back to the C library when the test ends.
struct ScopedHeap {
    SmallBlockHeap heap;
    ~ScopedHeap() { heap.releaseAllSlabs(); }
};

TEST(SmallBlockHeapTest, GivesAlignedBlocksOfTheSizeRoundedUp)
{
    struct Case {
        std::size_t asked;
        std::size_t size;
    };
    const Case cases[] = {{1, 16}, {16, 16}, {17, 32}, {100, 112}, {160, 160}, {161, 176}, {256, 256}};
    ScopedHeap scoped;
    for (const Case& c : cases) {
        void* block = scoped.heap.allocate(c.asked, false);
        ASSERT_NE(block, nullptr) << c.asked;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << c.asked;
        EXPECT_EQ(scoped.heap.blockSize(block), c.size) << c.asked;
        std::memset(block, 0x5a, c.size); // the whole block is usable
        EXPECT_TRUE(scoped.heap.release(block));
    }
    EXPECT_EQ(scoped.heap.allocate(0, false), nullptr);
    EXPECT_EQ(scoped.heap.allocate(257, false), nullptr);
}

TEST(SmallBlockHeapTest, ReusesFreedBlocksAndZeroesThemWhenAsked)
{
    ScopedHeap scoped;
    auto* first = static_cast<unsigned char*>(scoped.heap.allocate(48, false));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xff, 48);
    ASSERT_TRUE(scoped.heap.release(first));
    auto* again = static_cast<unsigned char*>(scoped.heap.allocate(40, true));
    EXPECT_EQ(again, first); // same size class: the freed block
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(again[k], 0) << k;
    // Another size class does not take it.
    ASSERT_TRUE(scoped.heap.release(again));
    EXPECT_NE(scoped.heap.allocate(64, false), first);
}

TEST(SmallBlockHeapTest, KnowsItsBlocksAcrossManySlabsAndNoOthers)
{
    // Some 250 slabs (the slab table grows several times), of two sizes.
    ScopedHeap scoped;
    std::vector<void*> blocks;
    const std::size_t perSlab = SmallBlockHeap::kSlabBytes / 256;
    for (std::size_t k = 0; k < 280 * perSlab; ++k)
        blocks.push_back(scoped.heap.allocate(k % 2 == 0 ? 256 : 200, false));
    EXPECT_GE(scoped.heap.slabBytes(), 200 * SmallBlockHeap::kSlabBytes);
    const std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    EXPECT_EQ(distinct.count(nullptr), 0u);
    for (std::size_t k = 0; k < blocks.size(); ++k)
        ASSERT_EQ(scoped.heap.blockSize(blocks[k]), k % 2 == 0 ? 256u : 208u) << k;
    // The C library's blocks and other addresses are none of the heap's.
    void* foreign = std::malloc(64);
    int onStack = 0;
    EXPECT_EQ(scoped.heap.blockSize(foreign), 0u);
    EXPECT_FALSE(scoped.heap.release(foreign));
    EXPECT_EQ(scoped.heap.blockSize(&onStack), 0u);
    std::free(foreign);
    for (void* block : blocks)
        ASSERT_TRUE(scoped.heap.release(block));
}

TEST(SmallBlockHeapTest, TheBoundFunctionsKeepTheCLibrarysMeaning)
{
    namespace heap = engine::ngspiceAllocator;
    heap::takeNgspiceHeap();
    // A small block grows into a large one (the C library's) with its bytes.
    auto* text = static_cast<char*>(heap::allocate(20));
    ASSERT_NE(text, nullptr);
    std::strcpy(text, "nineteen characters");
    text = static_cast<char*>(heap::reallocate(text, 100));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "nineteen characters");
    text = static_cast<char*>(heap::reallocate(text, 5000));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "nineteen characters");
    heap::release(text);
    // calloc's zeroes, its refusal of a product that overflows.
    auto* zeroes = static_cast<unsigned char*>(heap::allocateZeroed(12, 10));
    ASSERT_NE(zeroes, nullptr);
    for (int k = 0; k < 120; ++k)
        ASSERT_EQ(zeroes[k], 0) << k;
    heap::release(zeroes);
    EXPECT_EQ(heap::allocateZeroed(SIZE_MAX / 2, 3), nullptr);
    // A block of the C library's (what strdup gives) is freed there.
    char* copied = strdup("from the C library");
    copied = static_cast<char*>(heap::reallocate(copied, 40));
    EXPECT_STREQ(copied, "from the C library");
    heap::release(copied);
    heap::release(nullptr);
}

int g_locks = 0;
int g_unlocks = 0;

int countedLock(pthread_mutex_t* mutex)
{
    ++g_locks;
    return pthread_mutex_lock(mutex);
}

int countedUnlock(pthread_mutex_t* mutex)
{
    ++g_unlocks;
    return pthread_mutex_unlock(mutex);
}

TEST(LibraryImportsTest, BindsTheNamedLibrarysCallsOnly)
{
    engine::NgspiceSession& spice = engine::NgspiceSession::instance();
    ASSERT_EQ(spice.startError(), "");
    const engine::ImportBinding counted[] = {
        {"pthread_mutex_lock", reinterpret_cast<void*>(&countedLock)},
        {"pthread_mutex_unlock", reinterpret_cast<void*>(&countedUnlock)},
    };
    ASSERT_GE(engine::bindLibraryImports("libngspice", counted, std::size(counted)), 2u);
    // ngspice's library takes its mutex around each of its allocations.
    spice.command("let counted = vector(5)");
    const int locks = g_locks;
    const int unlocks = g_unlocks;
    // This program's own calls keep the C library's functions.
    pthread_mutex_t own = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&own);
    pthread_mutex_unlock(&own);
    const engine::ImportBinding original[] = {
        {"pthread_mutex_lock", reinterpret_cast<void*>(&pthread_mutex_lock)},
        {"pthread_mutex_unlock", reinterpret_cast<void*>(&pthread_mutex_unlock)},
    };
    EXPECT_GE(engine::bindLibraryImports("libngspice", original, std::size(original)), 2u);
    EXPECT_GT(locks, 0);
    EXPECT_EQ(locks, unlocks);
    EXPECT_EQ(g_locks, locks);
    spice.command("let counted = vector(6)");
    EXPECT_EQ(g_locks, locks); // bound back

    // A library that is not loaded, a function that is not imported.
    EXPECT_EQ(engine::bindLibraryImports("libno-such-library", counted, std::size(counted)), 0u);
    const engine::ImportBinding unknown[] = {{"no_such_function_anywhere", reinterpret_cast<void*>(&countedLock)}};
    EXPECT_EQ(engine::bindLibraryImports("libngspice", unknown, std::size(unknown)), 0u);
}

} // namespace
