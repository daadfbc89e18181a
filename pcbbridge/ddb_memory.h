// The small memory routines of the design database access layer: blocks for
// records that end in a variable array, growable arrays with a fixed growth
// step, and in-place upper-casing of environment names.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ddb {

// Growth steps of the arrays the bridge keeps.
enum class DdbArrayStep : std::size_t {
    Parts = 20,
    Nets = 20,
    Pins = 2,
    BackannoTables = 20,
    NameTable = 16,
};

// A block of `size` bytes, not initialised; null when memory runs out.
void* DdbAlloc(std::size_t size) noexcept;
// A record whose fixed part already holds one element of its trailing array:
// fixed size + (count - 1) x element size bytes (count 0 counts as 1). For a
// record ending in a text, count is the text's length + 1 and the element
// size 1. Null when memory runs out.
std::size_t DdbRecordSize(std::size_t fixedSize, std::size_t count, std::size_t elementSize) noexcept;
void* DdbAllocRecord(std::size_t fixedSize, std::size_t count, std::size_t elementSize) noexcept;
void* DdbRealloc(void* block, std::size_t size) noexcept;
void DdbFree(void* block) noexcept;

// Turns a to z into A to Z in place.
void DdbToUpper(std::string& text) noexcept;

// An array whose capacity grows by a fixed step: an empty array gets the
// step's capacity, a full one grows by the step. Running out of memory is an
// answer (-1), never an exception, and leaves the array as it was.
template <class T>
class DdbArray {
public:
    explicit DdbArray(DdbArrayStep step) : step_(static_cast<std::size_t>(step)) {}

    // Appends a value; its index, or -1 when memory runs out.
    long Add(T value) { return Insert(items_.size(), std::move(value)); }
    // Inserts a value before `position` (at most Count()); the position, or -1.
    long Insert(std::size_t position, T value)
    {
        if (!MakeRoom())
            return -1;
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(value));
        return static_cast<long>(position);
    }
    void Erase(std::size_t position) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position)); }
    void Clear()
    {
        items_.clear();
        items_.shrink_to_fit();
    }

    std::size_t Count() const noexcept { return items_.size(); }
    std::size_t Capacity() const noexcept { return items_.capacity(); }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    bool MakeRoom()
    {
        if (items_.size() < items_.capacity())
            return true;
        try {
            items_.reserve(items_.capacity() + step_);
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        return true;
    }

    std::size_t step_;
    std::vector<T> items_;
};

} // namespace ddb
