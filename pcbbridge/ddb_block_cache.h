// The block cache of the open database files: blocks as read and blocks
// written but not yet in the file ("dirty"), found by (handle, block) in
// constant time. It grows up to its capacity as blocks are used; when full,
// the least recently used entry makes room, a dirty one going to its file
// first. Entries never move, so a pointer to one stays valid.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

namespace ddb {

class DdbBlockCache {
public:
    using Data = std::array<std::uint8_t, 512>;
    struct Entry {
        Data data{};
        int handle = -1;
        std::int32_t block = -1;
        bool dirty = false;
        std::uint32_t newer = 0; // neighbours in the recency list
        std::uint32_t older = 0;
    };
    // Writes a dirty entry to its file; false when that fails.
    using WriteBack = std::function<bool(const Entry&)>;

    explicit DdbBlockCache(std::size_t capacity);

    // The cached entry of the block (now the most recently used), or null.
    Entry* Find(int handle, std::int32_t block);
    // The entry of the block, made when absent: the least recently used one
    // is taken, written back first when dirty. Null when that write fails.
    Entry* Take(int handle, std::int32_t block, const WriteBack& writeBack);
    void Drop(int handle, std::int32_t block);
    void DropFile(int handle);
    // The dirty entries of a file, in block order.
    std::vector<Entry*> DirtyEntries(int handle);

private:
    static std::uint64_t Key(int handle, std::int32_t block)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(handle)) << 32 | static_cast<std::uint32_t>(block);
    }
    void Unlink(std::uint32_t index);
    void PushNewest(std::uint32_t index);
    void Release(std::uint32_t index);

    // Entry 0 is the head of the recency list; entries 1.. hold blocks.
    std::deque<Entry> entries_;
    std::size_t capacity_;
    std::unordered_map<std::uint64_t, std::uint32_t> where_;
};

} // namespace ddb
