// Big data blocks: huge-page aligned, kept for reuse after they are freed.
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "viewer/script/script.h"

namespace script {

namespace {

constexpr std::size_t kBig = std::size_t(1) << 20;       // blocks from 1 MiB are kept
constexpr std::size_t kGrain = std::size_t(2) << 20;     // rounded to 2 MiB (a huge page)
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

std::size_t rounded(std::size_t bytes)
{
    return (bytes + kGrain - 1) / kGrain * kGrain;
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
    if (bytes < kBig) {
        void* p = std::malloc(bytes ? bytes : 1);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    if (bytes > data_memory_limit())
        throw std::bad_alloc();
    std::size_t size = rounded(bytes);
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
    void* p = std::aligned_alloc(kGrain, size);
    if (!p) {
        data_blocks_release();
        p = std::aligned_alloc(kGrain, size);
        if (!p)
            throw std::bad_alloc();
    }
    madvise(p, size, MADV_HUGEPAGE);
    return p;
}

void data_block_free(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kBig) {
        std::free(block);
        return;
    }
    std::size_t size = rounded(bytes);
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
    std::free(block);
}

void data_blocks_release() noexcept
{
    Cache& c = cache();
    std::lock_guard<std::mutex> g(c.lock);
    for (auto& [size, blocks] : c.free_blocks)
        for (void* b : blocks)
            std::free(b);
    c.free_blocks.clear();
    c.kept = 0;
}

} // namespace script
