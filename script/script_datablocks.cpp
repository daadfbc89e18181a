// Storage of the large data arrays: platform's large-array memory (huge pages
// from 2 MB up), within the machine's memory. Big blocks are kept for reuse
// after they are freed (up to a bounded total): the temporaries of every
// command and the arrays of a reloaded file then do not pay for fresh pages
// each time (script_let_bench and script_raw_bench run about twice as long
// without). Each interpreter context keeps its own blocks, so no lock is
// taken; they go back to the system when the context ends.
#include <algorithm>
#include <map>
#include <new>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/huge_pages.h"
#include "script/script.h"
#include "script/script_state.h"

namespace script {

namespace {

constexpr std::size_t kBig = std::size_t(1) << 20;       // blocks from 1 MiB are kept
constexpr std::size_t kKeepLimit = std::size_t(1) << 28; // at most 256 MiB kept per context

// Kept blocks are whole huge pages, so that blocks of near sizes share them.
std::size_t kept_size(std::size_t bytes)
{
    return platform::HugePageRounded(bytes < platform::kHugePageBytes ? platform::kHugePageBytes : bytes);
}

// Larger requests than half the machine's memory are refused up front: the
// system would promise them and end the program when they are touched.
std::size_t machine_data_limit()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    std::size_t limit = pages <= 0 || page <= 0 ? std::size_t(1) << 34
                                                : static_cast<std::size_t>(pages) * static_cast<std::size_t>(page) / 2;
    // Nor more than the process's memory ceiling (platform/memory_ceiling.h).
    rlimit ceiling{};
    if (getrlimit(RLIMIT_DATA, &ceiling) == 0 && ceiling.rlim_cur != RLIM_INFINITY)
        limit = std::min<std::size_t>(limit, static_cast<std::size_t>(ceiling.rlim_cur));
    return limit;
}

} // namespace

KeptDataBlocks::KeptDataBlocks() : memory_limit_(machine_data_limit()) {}

void* KeptDataBlocks::take(std::size_t size) noexcept
{
    auto it = free_blocks_.find(size);
    if (it == free_blocks_.end() || it->second.empty())
        return nullptr;
    void* p = it->second.back();
    it->second.pop_back();
    kept_ -= size;
    return p;
}

bool KeptDataBlocks::keep(void* block, std::size_t size) noexcept
{
    if (kept_ + size > kKeepLimit)
        return false;
    try {
        free_blocks_[size].push_back(block);
    } catch (...) {
        return false;
    }
    kept_ += size;
    return true;
}

void KeptDataBlocks::release() noexcept
{
    for (auto& [size, blocks] : free_blocks_)
        for (void* b : blocks)
            platform::FreeLarge(b, size);
    free_blocks_.clear();
    kept_ = 0;
}

std::size_t data_memory_limit()
{
    const ScriptContext::State* s = active_state();
    return s ? s->data_blocks.memory_limit() : machine_data_limit();
}

void set_data_memory_limit(std::size_t bytes)
{
    state().data_blocks.set_memory_limit(bytes);
}

// Without an active context (an array that outlives its session) a block
// comes from and goes back to the system.
void* data_block_alloc(std::size_t bytes)
{
    ScriptContext::State* s = active_state();
    if (bytes > (s ? s->data_blocks.memory_limit() : machine_data_limit()))
        throw std::bad_alloc();
    if (bytes < kBig)
        return platform::AllocateLarge(bytes);
    const std::size_t size = kept_size(bytes);
    if (!s)
        return platform::AllocateLarge(size);
    if (void* kept = s->data_blocks.take(size))
        return kept;
    try {
        return platform::AllocateLarge(size);
    } catch (const std::bad_alloc&) {
        s->data_blocks.release();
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
    ScriptContext::State* s = active_state();
    if (!s || !s->data_blocks.keep(block, size))
        platform::FreeLarge(block, size);
}

} // namespace script
