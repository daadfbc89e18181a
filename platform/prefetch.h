// Hints that memory will be read soon, for loops over many objects that lie
// apart in memory (each would otherwise be a wait on memory in its turn).
#pragma once

#include <cstddef>

namespace platform {

// Asks for every cache line of the bytes [at, at + bytes).
inline void PrefetchBytes(const void* at, std::size_t bytes) noexcept
{
    const char* p = static_cast<const char*>(at);
    for (std::size_t off = 0; off < bytes; off += 64)
        __builtin_prefetch(p + off);
}

} // namespace platform
