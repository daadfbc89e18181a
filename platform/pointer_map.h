// PointerMap: a map from object addresses to values, kept in one flat table
// (open addressing, linear probing). Large drawings look up hundreds of
// thousands of addresses per save or load; a flat table touches one cache
// line per lookup where a node-based map touches several, and it allocates
// once per growth instead of once per entry. Large tables lie on huge pages
// (platform/huge_pages.h).
//
// Keys are never null (null marks a free slot). Iteration order is the
// table's, which depends on the addresses: callers that need a stable order
// keep one of their own.
#pragma once

#include "platform/huge_pages.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

template <class V>
class PointerMap {
public:
    PointerMap() = default;
    PointerMap(PointerMap&&) noexcept = default;
    PointerMap& operator=(PointerMap&&) noexcept = default;
    PointerMap(const PointerMap&) = delete;
    PointerMap& operator=(const PointerMap&) = delete;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // The value of key, or null.
    V* find(const void* key) noexcept
    {
        if (size_ == 0 || !key)
            return nullptr;
        for (std::size_t i = slotFor(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key)
                return &s.value;
            if (!s.key)
                return nullptr;
        }
    }
    const V* find(const void* key) const noexcept { return const_cast<PointerMap*>(this)->find(key); }
    bool contains(const void* key) const noexcept { return find(key) != nullptr; }

    // The value of key, made (value-initialised) when missing; second tells
    // whether it was made. key must not be null.
    std::pair<V*, bool> findOrAdd(const void* key)
    {
        if ((size_ + 1) * 2 > slots_.size())
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        for (std::size_t i = slotFor(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key)
                return {&s.value, false};
            if (!s.key) {
                s.key = key;
                s.value = V();
                ++size_;
                return {&s.value, true};
            }
        }
    }
    V& operator[](const void* key) { return *findOrAdd(key).first; }

    bool erase(const void* key)
    {
        if (size_ == 0 || !key)
            return false;
        std::size_t i = slotFor(key);
        while (slots_[i].key != key) {
            if (!slots_[i].key)
                return false;
            i = (i + 1) & mask_;
        }
        // Backward shift: later entries of the same run move up into the
        // hole when their home slot allows it, so no tombstones are needed.
        for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            Slot& next = slots_[j];
            if (!next.key)
                break;
            const std::size_t home = slotFor(next.key);
            // next may fill the hole at i when its home is not in (i, j].
            const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (stays)
                continue;
            slots_[i].key = next.key;
            slots_[i].value = std::move(next.value);
            i = j;
        }
        slots_[i].key = nullptr;
        slots_[i].value = V();
        --size_;
        return true;
    }

    void clear()
    {
        slots_.clear();
        slots_.shrink_to_fit();
        mask_ = 0;
        size_ = 0;
    }

    // Empties the map and keeps its table for refilling.
    void clearEntries()
    {
        for (Slot& s : slots_)
            if (s.key) {
                s.key = nullptr;
                s.value = V();
            }
        size_ = 0;
    }

    // Room for n entries without growing.
    void reserve(std::size_t n)
    {
        std::size_t want = 16;
        while (want < n * 2)
            want *= 2;
        if (want > slots_.size())
            rehash(want);
    }

    // f(key, value) for every entry, in table order.
    template <class F>
    void forEach(F&& f)
    {
        for (Slot& s : slots_)
            if (s.key)
                f(s.key, s.value);
    }
    template <class F>
    void forEach(F&& f) const
    {
        for (const Slot& s : slots_)
            if (s.key)
                f(s.key, s.value);
    }

private:
    struct Slot {
        const void* key = nullptr;
        V value{};
    };

    std::size_t slotFor(const void* key) const noexcept
    {
        // Addresses share their low bits (alignment) and their high bits
        // (one heap): mix them all into the bits the mask keeps.
        std::uint64_t x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<std::size_t>(x) & mask_;
    }

    void rehash(std::size_t count)
    {
        std::vector<Slot, LargeArrayAllocator<Slot>> old = std::move(slots_);
        slots_ = std::vector<Slot, LargeArrayAllocator<Slot>>(count);
        mask_ = count - 1;
        for (Slot& s : old)
            if (s.key)
                for (std::size_t i = slotFor(s.key);; i = (i + 1) & mask_)
                    if (!slots_[i].key) {
                        slots_[i].key = s.key;
                        slots_[i].value = std::move(s.value);
                        break;
                    }
    }

    std::vector<Slot, LargeArrayAllocator<Slot>> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

} // namespace platform
