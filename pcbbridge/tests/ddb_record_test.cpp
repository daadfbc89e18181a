/*
 * Writes records byte by byte into scratch databases and checks where they are placed, how space
 * is given back, which calls are refused and what a failed block write leaves behind. A record
 * goes through BeginWrite, WriteByte and Finish, which gives its address; the index then keeps
 * that address under a name in class 1. Index and records work on one DdbFiles, which also holds
 * the last error. The checker takes a path, so a test closes or reopens the database before
 * calling it.
 */
#include "pcbbridge/ddb_index.h"
#include "pcbbridge/ddb_record.h"
#include "pcbbridge/tests/ddb_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace ddb;
using namespace ddbtest;

namespace {

struct RecordFixture {
    // Declared first: members are built in this order, and index and records are both constructed
    // from files.
    DdbFiles files;
    DdbIndex index{files};
    DdbRecords records{files};
    std::string path;
    int handle = -1;

    explicit RecordFixture(const std::string& name, std::size_t cacheBlocks = kDefaultCacheBlocks)
        : files(cacheBlocks), path(ScratchPath(name))
    {
        handle = files.CreateFile(path);
        EXPECT_GE(handle, 0);
    }
    // The close completes the session in the file, so that a check or a byte copy of the path sees
    // it. The class is selected again for the new handle, because the index calls that follow rely
    // on it.
    void Reopen()
    {
        EXPECT_EQ(files.CloseFile(handle), 0);
        handle = files.OpenFile(path, 1);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(index.SelectClass(handle, 1), 0);
    }
    std::int32_t Write(const std::string& bytes)
    {
        EXPECT_EQ(records.BeginWrite(handle), 0);
        for (char c : bytes)
            EXPECT_EQ(records.WriteByte(handle, static_cast<std::uint8_t>(c)), 0);
        return records.Finish(handle);
    }
    std::string Read(std::int32_t address)
    {
        std::int32_t length = records.BeginRead(handle, address);
        EXPECT_GE(length, 0);
        std::string bytes;
        for (std::int32_t i = 0; i < length; ++i) {
            int byte = records.ReadByte(handle);
            EXPECT_GE(byte, 0);
            bytes += static_cast<char>(byte);
        }
        // One read past the length must report the end of the record and not run on into the bytes
        // stored after it.
        EXPECT_EQ(records.ReadByte(handle), -1);
        EXPECT_EQ(files.Error().code, DdbError::EndOfData);
        EXPECT_EQ(records.EndRead(handle), 0);
        return bytes;
    }
    // A record kept under a name, so that the checker follows it.
    void Keep(const std::string& name, std::int32_t address)
    {
        EXPECT_EQ(index.SelectClass(handle, 1), 0);
        EXPECT_EQ(index.Insert(handle, name, address), 0);
    }
};

// 31 is odd, so the sequence repeats only after 256 bytes and misplaced pieces can show up. Seed 1
// at i = 9 gives 279 + 7 = 286, stored as 30.
std::string patternBytes(std::size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 7) & 0xFF);
    return bytes;
}

} // namespace

// Where a record of each length goes in a database without slot blocks.
TEST(DdbRecordTest, ShortRecordsTakeSlotsAndLongOnesRecordBlocks)
{
    struct Case {
        std::int32_t length;
        int slot_block;      // 1 when the last piece is in slots
        int record_blocks;   // whole record blocks
        int free_slots_left; // of the slot block
    };
    // A piece in slots takes 4 bytes more than its data, in slots of 15 bytes, 32 to a block: 11
    // bytes fill one slot, 12 need two, 461 need 31. From 462 on a record block is used, which
    // alone holds up to 502 bytes; at 503 a slot is added.
    const Case cases[] = {
        {0, 1, 0, 31},  {11, 1, 0, 31}, {12, 1, 0, 30},  {461, 1, 0, 1},
        {462, 0, 1, 0}, {502, 0, 1, 0}, {503, 1, 1, 31}, {1008, 0, 2, 0},
    };
    for (const Case& c : cases) {
        RecordFixture f("shape.ddb");
        std::int32_t address = f.Write(patternBytes(static_cast<std::size_t>(c.length), 1));
        ASSERT_GE(address, 0) << c.length;
        // Counted before Keep, because the index needs blocks of its own. The 1 is the header
        // block.
        EXPECT_EQ(f.files.Header(f.handle).block_count, 1 + c.slot_block + c.record_blocks) << c.length;
        EXPECT_EQ(address % kSlotsPerBlock, 0) << c.length;
        for (int k = 0; k < kSlotListCount; ++k) {
            std::int32_t head = f.files.Header(f.handle).slot_heads[static_cast<std::size_t>(k)];
            // List k holds slot blocks with k + 1 free slots: after a 12-byte record only list 29
            // has a head. A head of -1 means an empty list.
            bool listed = c.slot_block && c.free_slots_left == k + 1;
            EXPECT_EQ(head != -1, listed) << c.length << " list " << k;
        }
        f.Keep("r", address);
        EXPECT_EQ(f.Read(address), patternBytes(static_cast<std::size_t>(c.length), 1)) << c.length;
        EXPECT_EQ(f.files.CloseFile(f.handle), 0);
        ExpectClean(f.path);
    }
}

TEST(DdbRecordTest, ShortRecordsShareTheFullestSlotBlockThatHasRoom)
{
    RecordFixture f("share.ddb");
    std::int32_t a = f.Write(std::string(100, 'a')); // 104 bytes: 7 slots
    std::int32_t b = f.Write(std::string(26, 'b'));  // 30 bytes: 2 slots
    std::int32_t c = f.Write(std::string(400, 'c')); // 27 slots do not fit the 23 left
    EXPECT_EQ(a, 1 * kSlotsPerBlock + 0);
    EXPECT_EQ(b, 1 * kSlotsPerBlock + 7);
    EXPECT_EQ(c, 2 * kSlotsPerBlock + 0);
    std::int32_t d = f.Write(std::string(70, 'd')); // 5 slots: the block with 5 free, not the one with 23
    // c took slots 0 to 26 of block 2 (404 bytes), and d fills the remaining 27 to 31 exactly.
    EXPECT_EQ(d, 2 * kSlotsPerBlock + 27);
    f.Keep("a", a);
    f.Keep("b", b);
    f.Keep("c", c);
    f.Keep("d", d);
    EXPECT_EQ(f.Read(b), std::string(26, 'b'));
    EXPECT_EQ(f.Read(d), std::string(70, 'd'));
    f.Reopen();
    ExpectClean(f.path);
    // Deleting the only record of a slot block gives the block back.
    std::int32_t value = 0;
    // c and d share block 2, so it is given back only once both are gone. Each name is removed
    // before its record, so the index does not point at a deleted one.
    ASSERT_EQ(f.index.Delete(f.handle, "c", value), 0);
    ASSERT_EQ(f.records.Delete(f.handle, c), 0);
    ASSERT_EQ(f.index.Delete(f.handle, "d", value), 0);
    ASSERT_EQ(f.records.Delete(f.handle, d), 0);
    f.Reopen();
    DdbCheckReport report;
    EXPECT_TRUE(DdbCheckFile(f.path, report)) << Findings(report);
    EXPECT_EQ(report.slot_blocks, 1);
    EXPECT_EQ(report.free_blocks, 1);
}

TEST(DdbRecordTest, CallsInTheWrongStateAreRefused)
{
    RecordFixture f("state.ddb");
    EXPECT_EQ(f.records.ReadByte(f.handle), -1);
    EXPECT_EQ(f.files.Error().code, DdbError::BadArgument);
    EXPECT_EQ(f.records.WriteByte(f.handle, 1), -1);
    EXPECT_EQ(f.records.Finish(f.handle), -1);
    ASSERT_EQ(f.records.BeginWrite(f.handle), 0);
    EXPECT_EQ(f.records.BeginWrite(f.handle), -1);
    EXPECT_EQ(f.files.Error().code, DdbError::BadArgument);
    EXPECT_EQ(f.records.BeginRead(f.handle, 32), -1);
    // The refused calls left the open write intact. It ends as an empty record, which still takes
    // a slot: block 1, slot 0, address 32.
    EXPECT_GE(f.records.Finish(f.handle), 0);
    // An address is block * 32 + slot: 0 and 31 lie in the header block, 160 is block 5 past the
    // end of the file, and 33 is a slot where no record starts.
    for (std::int32_t address : {-5, 0, 31, 32 * 5, 33})
        EXPECT_EQ(f.records.BeginRead(f.handle, address), -1) << address;
}

// Random record writes, rewrites and deletes kept under random names: the
// checker finds every block accounted once after each round, and every
// record reads back.
TEST(DdbRecordTest, RandomRecordWritesKeepTheFileSound)
{
    RecordFixture f("random.ddb");
    ASSERT_EQ(f.index.SelectClass(f.handle, 1), 0);
    // The fixed seed makes a failing step repeatable.
    std::mt19937 random(2026);
    std::map<std::string, std::pair<std::int32_t, std::string>> kept;
    for (int step = 0; step < 10000; ++step) {
        std::string name = "r" + std::to_string(random() % 400);
        auto found = kept.find(name);
        int action = static_cast<int>(random() % 3);
        // One length in eight is drawn up to 2999 and may span several record blocks; the others
        // stay below 480, on both sides of the limit for slots.
        std::size_t length = random() % 8 == 0 ? random() % 3000 : random() % 480;
        if (found == kept.end()) {
            std::string bytes = patternBytes(length, static_cast<unsigned>(step));
            std::int32_t address = f.Write(bytes);
            ASSERT_GE(address, 0);
            ASSERT_EQ(f.index.Insert(f.handle, name, address), 0);
            kept[name] = {address, bytes};
        } else if (action == 0) {
            std::string bytes = patternBytes(length, static_cast<unsigned>(step));
            // The new record is written before the old one is deleted, so the name points at a
            // live record throughout.
            std::int32_t address = f.Write(bytes);
            ASSERT_GE(address, 0);
            ASSERT_EQ(f.index.SetValue(f.handle, name, address), 0);
            ASSERT_EQ(f.records.Delete(f.handle, found->second.first), 0);
            found->second = {address, bytes};
        } else {
            std::int32_t value = 0;
            ASSERT_EQ(f.index.Delete(f.handle, name, value), 0);
            ASSERT_EQ(value, found->second.first);
            ASSERT_EQ(f.records.Delete(f.handle, value), 0);
            kept.erase(found);
        }
        if (step % 2500 == 2499) {
            f.Reopen();
            ExpectClean(f.path);
        }
    }
    for (const auto& [name, record] : kept)
        ASSERT_EQ(f.Read(record.first), record.second) << name;
    EXPECT_EQ(f.files.CloseFile(f.handle), 0);
}

// A record write that fails half-way leaves no block behind: the close rolls
// the session back, whatever write failed (with a one-block cache, blocks go
// to the file while the record is written and finished).
TEST(DdbRecordTest, AFailedFinishLeaksNoBlocks)
{
    int finishFailures = 0;
    // Each round takes a new file and fails one write later, until a session is written and closed
    // without reaching the failing write.
    for (int failingWrite = 1;; ++failingWrite) {
        RecordFixture f("leak.ddb", 1);
        f.Keep("old", f.Write(std::string(40, 'o')));
        // Completes the session that wrote the old record, so that before holds the state a
        // rollback has to restore and the hook counts only later writes.
        f.Reopen();
        std::string before = ReadBytes(f.path);
        int writes = 0;
        // Only write number failingWrite is refused; the count goes on, so the writes after it are
        // let through.
        f.files.SetWriteHook([&writes, failingWrite](int, std::int32_t) { return ++writes != failingWrite; });
        bool written = f.records.BeginWrite(f.handle) == 0;
        for (int i = 0; written && i < 1600; ++i)
            written = f.records.WriteByte(f.handle, static_cast<std::uint8_t>(i)) == 0;
        if (written && f.records.Finish(f.handle) < 0) {
            written = false;
            ++finishFailures;
        }
        if (!written) {
            EXPECT_EQ(f.records.BeginWrite(f.handle), -1) << "a failed cursor refuses until the close";
            EXPECT_EQ(f.files.Error().code, DdbError::Inconsistent);
        }
        bool closed = f.files.CloseFile(f.handle) == 0;
        // The hook refers to writes, which is destroyed before f, so it is taken out while both
        // still exist.
        f.files.SetWriteHook({});
        if (written && closed)
            break; // every write has failed once
        EXPECT_TRUE(ReadBytes(f.path) == before) << "write " << failingWrite;
        ExpectClean(f.path);
    }
    // Makes sure the rounds also hit writes inside Finish, not only those in WriteByte or the
    // close.
    EXPECT_GE(finishFailures, 2);
}
