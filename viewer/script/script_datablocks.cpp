// Storage of the large data arrays: platform's large-array memory (huge pages
// from 2 MB up), within the machine's memory. Big blocks are kept for reuse
// after they are freed (up to a bounded total): the temporaries of every
// command and the arrays of a reloaded file then do not pay for fresh pages
// each time (script_let_bench and script_raw_bench run about twice as long
// without).
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include <unistd.h>

#include "platform/huge_pages.h"
#include "viewer/script/script.h"

namespace script {

namespace {

constexpr std::size_t kBig = std::size_t(1) << 20;       // blocks from 1 MiB are kept
constexpr std::size_t kKeepLimit = std::size_t(1) << 30; // at most 1 GiB kept

struct Cache {
    std::mutex lock;
    std::map<std::size_t, std::vector<void*>> free_blocks;
    std::size_t kept = 0;
};

Cache& cache()
{
    static Cache* c = new Cache(); // lives as long as the process
    return *c;
}

// Kept blocks are whole huge pages, so that blocks of near sizes share them.
std::size_t kept_size(std::size_t bytes)
{
    return platform::HugePageRounded(bytes < platform::kHugePageBytes ? platform::kHugePageBytes : bytes);
}

// Gives the kept blocks back to the system.
void release_kept_blocks() noexcept
{
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    for (auto& [size, blocks] : c.free_blocks)
        for (void* b : blocks)
            platform::FreeLarge(b, size);
    c.free_blocks.clear();
    c.kept = 0;
}

} // namespace

// Larger requests than half the machine's memory are refused up front: the
// system would promise them and end the program when they are touched.
std::size_t data_memory_limit()
{
    static const std::size_t limit = [] {
        long pages = sysconf(_SC_PHYS_PAGES);
        long page = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || page <= 0)
            return std::size_t(1) << 34;
        return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page) / 2;
    }();
    return limit;
}

void* data_block_alloc(std::size_t bytes)
{
    if (bytes > data_memory_limit())
        throw std::bad_alloc();
    if (bytes < kBig)
        return platform::AllocateLarge(bytes);
    const std::size_t size = kept_size(bytes);
    {
        Cache& c = cache();
        std::lock_guard<std::mutex> g(c.lock);
        auto it = c.free_blocks.find(size);
        if (it != c.free_blocks.end() && !it->second.empty()) {
            void* p = it->second.back();
            it->second.pop_back();
            c.kept -= size;
            return p;
        }
    }
    try {
        return platform::AllocateLarge(size);
    } catch (const std::bad_alloc&) {
        release_kept_blocks();
        return platform::AllocateLarge(size);
    }
}

void data_block_free(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kBig) {
        platform::FreeLarge(block, bytes);
        return;
    }
    const std::size_t size = kept_size(bytes);
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    if (c.kept + size <= kKeepLimit) {
        try {
            c.free_blocks[size].push_back(block);
            c.kept += size;
            return;
        } catch (...) {
        }
    }
    platform::FreeLarge(block, size);
}

} // namespace script
