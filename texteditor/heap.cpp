/*
 * Wraps the C heap so that new blocks come zero-filled and a failed request is reported on stderr
 * and returned as null. Allocation goes through qemem_malloc and release through qemem_free. The
 * size of an existing block comes from malloc_usable_size, which may be more than was asked for.
 */
#include "texteditor/heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <malloc.h>

namespace texteditor {

namespace {

void reportHeapFailure(const char* function, std::size_t size) noexcept
{
    std::fprintf(stderr, "%s: can't allocate %zu bytes.\n", function, size);
}

} // namespace

void* qemem_malloc(std::size_t size) noexcept
{
    if (size == 0)
        return nullptr;
    void* block = std::calloc(1, size);
    if (!block)
        reportHeapFailure("qemem_malloc", size);
    return block;
}

void* qemem_calloc(std::size_t count, std::size_t size) noexcept
{
    // Dividing the limit tests for the overflow without causing it. A size of 0 is kept out of the
    // division and reaches qemem_malloc as a product of 0, which gives null.
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
        std::fprintf(stderr, "qemem_calloc: can't allocate %zu blocks of %zu bytes.\n", count, size);
        return nullptr;
    }
    return qemem_malloc(count * size);
}

void* qemem_realloc(void* block, std::size_t size) noexcept
{
    if (!block)
        return qemem_malloc(size);
    // This must be read before realloc, which may free the old block.
    const std::size_t oldSize = ::malloc_usable_size(block);
    if (size == 0) {
        // The block would be freed by realloc; the caller keeps a block of
        // its own size, as a request for nothing more changes nothing.
        return block;
    }
    void* grown = std::realloc(block, size);
    if (!grown) {
        reportHeapFailure("qemem_realloc", size);
        return nullptr;
    }
    const std::size_t newSize = ::malloc_usable_size(grown);
    if (newSize > oldSize)
        std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    return grown;
}

void qemem_free(void*& block) noexcept
{
    std::free(block);
    block = nullptr;
}

void qemem_free_ptr(void* block) noexcept
{
    // The parameter is a copy, so the caller's own pointer is not set to null.
    qemem_free(block);
}

std::size_t qemem_size(const void* block) noexcept
{
    return block ? ::malloc_usable_size(const_cast<void*>(block)) : 0;
}

} // namespace texteditor
