/*
 * Wraps the C heap so that a request for zero bytes still asks for one, and works out record sizes
 * without wrapping round.
 */
#include "pcbbridge/ddb_memory.h"

#include <cstdlib>

namespace ddb {

void* DdbAlloc(std::size_t size) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

std::size_t DdbRecordSize(std::size_t fixedSize, std::size_t count, std::size_t elementSize) noexcept
{
    std::size_t extra = count > 1 ? count - 1 : 0;
    // Dividing the room that is left by the element size finds an overflow before the
    // multiplication could wrap.
    if (elementSize != 0 && extra > (static_cast<std::size_t>(-1) - fixedSize) / elementSize)
        return 0; // does not fit the address space
    return fixedSize + extra * elementSize;
}

void* DdbAllocRecord(std::size_t fixedSize, std::size_t count, std::size_t elementSize) noexcept
{
    std::size_t size = DdbRecordSize(fixedSize, count, elementSize);
    return size == 0 ? nullptr : DdbAlloc(size);
}

void* DdbRealloc(void* block, std::size_t size) noexcept
{
    // On null the old block is still allocated, so the caller must keep its pointer.
    return std::realloc(block, size == 0 ? 1 : size);
}

void DdbFree(void* block) noexcept
{
    std::free(block);
}

void DdbToUpper(std::string& text) noexcept
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

} // namespace ddb
