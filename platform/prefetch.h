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

// Reads one byte of an object a walk will reach soon. A hint whose page has
// no cached address translation may be dropped by the processor, a load
// never is: a walk over objects spread across many pages reads each a few
// places ahead, so that the translation (and the first line) is there when
// the hints nearer the walk ask for the rest of the object.
inline void TouchAhead(const void* at) noexcept { (void)*static_cast<const volatile char*>(at); }

} // namespace platform
