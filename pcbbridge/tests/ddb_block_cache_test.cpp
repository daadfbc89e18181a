/*
 * Drives a three-block cache through eviction, a failed write-back and the dropping of a file as
 * one scripted sequence. Each step relies on the recency order and dirty marks left by the steps
 * before it, so an added lookup can change which block goes next.
 */
#include "pcbbridge/ddb_block_cache.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ddb;

namespace {

// Written-back blocks as "handle:block".
struct WriteBackLog {
    std::vector<std::string> written;
    bool fail = false;

    // The callback points back at this log, which must outlive it. It looks at fail on each call,
    // so a test can switch failure on and off.
    DdbBlockCache::WriteBack Callback()
    {
        return [this](const DdbBlockCache::Entry& e) {
            if (fail)
                return false;
            written.push_back(std::to_string(e.handle) + ":" + std::to_string(e.block));
            return true;
        };
    }
};

} // namespace

TEST(DdbBlockCacheTest, TheLeastRecentlyUsedBlockMakesRoomAndDirtyOnesAreWrittenFirst)
{
    DdbBlockCache cache(3);
    WriteBackLog log;
    for (std::int32_t b : {1, 2, 3}) {
        DdbBlockCache::Entry* e = cache.Take(0, b, log.Callback());
        ASSERT_NE(e, nullptr);
        e->data[0] = static_cast<std::uint8_t>(b);
        e->dirty = b != 2;
    }
    ASSERT_NE(cache.Find(0, 1), nullptr); // 2 is now the oldest
    ASSERT_NE(cache.Take(0, 4, log.Callback()), nullptr);
    EXPECT_EQ(cache.Find(0, 2), nullptr) << "the clean oldest went without a write";
    EXPECT_TRUE(log.written.empty());
    // The same block number under another handle is a separate entry, so this needs room and
    // pushes out block 3, which is dirty.
    ASSERT_NE(cache.Take(1, 4, log.Callback()), nullptr); // 3 is the oldest now
    EXPECT_EQ(log.written, (std::vector<std::string>{"0:3"}));
    log.fail = true;
    EXPECT_EQ(cache.Take(1, 5, log.Callback()), nullptr) << "1 is dirty and cannot be written";
    ASSERT_NE(cache.Find(0, 1), nullptr) << "and stays";
    EXPECT_EQ(cache.Find(0, 1)->data[0], 1);
    log.fail = false;
    cache.Find(0, 4)->dirty = true;
    cache.Find(1, 4)->dirty = true;
    std::vector<DdbBlockCache::Entry*> dirty = cache.DirtyEntries(0);
    ASSERT_EQ(dirty.size(), 2u);
    EXPECT_EQ(dirty[0]->block, 1);
    EXPECT_EQ(dirty[1]->block, 4);
    // Dropping discards blocks 1 and 4 of handle 0 although both are dirty: the log checked below
    // still holds only 0:3.
    cache.DropFile(0);
    EXPECT_EQ(cache.Find(0, 1), nullptr);
    EXPECT_EQ(cache.DirtyEntries(0).size(), 0u);
    ASSERT_NE(cache.Take(2, 9, log.Callback()), nullptr) << "dropped entries are taken first";
    EXPECT_EQ(log.written, (std::vector<std::string>{"0:3"}));
    EXPECT_NE(cache.Find(1, 4), nullptr);
}
