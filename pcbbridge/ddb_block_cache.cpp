/*
 * Keeps file blocks in memory in a ring of entries linked by index, with entry 0 as its head:
 * head.newer leads to the least recently used entry, head.older to the most recently used. A hash
 * map from handle and block to index finds an entry, and Find moves it to the recent end. Emptied
 * entries wait at the old end, where Take picks them before it grows the ring or evicts a block.
 */
#include "pcbbridge/ddb_block_cache.h"

#include <algorithm>

namespace ddb {

DdbBlockCache::DdbBlockCache(std::size_t capacity) : entries_(1), capacity_(std::max<std::size_t>(capacity, 1))
{
    // The head alone: the recency list is empty.
    entries_[0].older = 0;
    entries_[0].newer = 0;
}

void DdbBlockCache::Unlink(std::uint32_t index)
{
    Entry& entry = entries_[index];
    entries_[entry.newer].older = entry.older;
    entries_[entry.older].newer = entry.newer;
}

void DdbBlockCache::PushNewest(std::uint32_t index)
{
    Entry& head = entries_[0];
    Entry& entry = entries_[index];
    entry.older = head.older;
    entry.newer = 0;
    // In an empty ring head.older is 0, so this sets head.newer and the single entry becomes both
    // oldest and newest.
    entries_[head.older].newer = index;
    head.older = index;
}

DdbBlockCache::Entry* DdbBlockCache::Find(int handle, std::int32_t block)
{
    auto found = where_.find(Key(handle, block));
    if (found == where_.end())
        return nullptr;
    Unlink(found->second);
    PushNewest(found->second);
    return &entries_[found->second];
}

DdbBlockCache::Entry* DdbBlockCache::Take(int handle, std::int32_t block, const WriteBack& writeBack)
{
    if (Entry* entry = Find(handle, block))
        return entry;
    std::uint32_t oldest = entries_[0].newer;
    bool oldestEmpty = oldest != 0 && entries_[oldest].block == -1;
    // The size counts the head too: with capacity 3 the ring grows at sizes 1, 2 and 3 and stops
    // at 4.
    if (!oldestEmpty && entries_.size() <= capacity_) {
        // No empty entry at the old end, and room to grow.
        auto index = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
        Entry& grown = entries_.back();
        grown.handle = handle;
        grown.block = block;
        where_[Key(handle, block)] = index;
        PushNewest(index);
        return &grown;
    }
    Entry& victim = entries_[oldest];
    if (victim.block != -1) {
        // A failed write leaves the victim's key and dirty flag as they were, so its unsaved bytes
        // stay cached.
        if (victim.dirty && !writeBack(victim))
            return nullptr;
        where_.erase(Key(victim.handle, victim.block));
    }
    // The data still holds the former block's bytes; the caller has to fill it.
    victim.handle = handle;
    victim.block = block;
    victim.dirty = false;
    where_[Key(handle, block)] = oldest;
    Unlink(oldest);
    PushNewest(oldest);
    return &victim;
}

void DdbBlockCache::Release(std::uint32_t index)
{
    Entry& entry = entries_[index];
    // The key is built from the fields reset below, so it must go first.
    where_.erase(Key(entry.handle, entry.block));
    entry.handle = -1;
    entry.block = -1;
    entry.dirty = false;
    // An empty entry is the first to be taken again.
    Unlink(index);
    Entry& head = entries_[0];
    entry.newer = head.newer;
    entry.older = 0;
    entries_[head.newer].older = index;
    head.newer = index;
}

void DdbBlockCache::Drop(int handle, std::int32_t block)
{
    auto found = where_.find(Key(handle, block));
    if (found != where_.end())
        Release(found->second);
}

// Dirty blocks are dropped unwritten; changes to be kept must be saved before this call.
void DdbBlockCache::DropFile(int handle)
{
    for (std::uint32_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].handle == handle)
            Release(i);
}

std::vector<DdbBlockCache::Entry*> DdbBlockCache::DirtyEntries(int handle)
{
    std::vector<Entry*> dirty;
    for (std::uint32_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].handle == handle && entries_[i].dirty)
            dirty.push_back(&entries_[i]);
    std::sort(dirty.begin(), dirty.end(), [](const Entry* a, const Entry* b) { return a->block < b->block; });
    return dirty;
}

} // namespace ddb
