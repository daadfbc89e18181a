// The editor's heap functions: zero-filled blocks from the process heap.
//
// A block that cannot be had is reported (a line naming the function and the
// size on the standard error stream) and the function returns null; the
// program goes on, and the caller tells the user that the action needs more
// memory than there is and abandons it with the data unchanged. Nothing here
// ends the program, so a failed allocation never loses unsaved documents.
#pragma once

#include <cstddef>
#include <memory>

namespace texteditor {

// A zero-filled block of size bytes; null for size 0 or when the heap has
// no such block.
void* qemem_malloc(std::size_t size) noexcept;
// count * size zero-filled bytes; null when the product overflows or the
// heap has no such block.
void* qemem_calloc(std::size_t count, std::size_t size) noexcept;
// The block resized to size bytes, the bytes it gains zero-filled. A null
// block is allocated as by qemem_malloc; size 0 leaves the block as it is.
// On failure the result is null and the old block stays as it was (the
// caller still owns it).
void* qemem_realloc(void* block, std::size_t size) noexcept;
// Frees the block the variable holds (null is allowed) and sets it to null.
void qemem_free(void*& block) noexcept;
void qemem_free_ptr(void* block) noexcept;
// The heap's size of a block (at least what was asked for); 0 for null.
std::size_t qemem_size(const void* block) noexcept;

// Owns a block of the editor's heap.
struct QememDeleter {
    void operator()(void* block) const noexcept { qemem_free_ptr(block); }
};
using QememBlock = std::unique_ptr<char[], QememDeleter>;

} // namespace texteditor
