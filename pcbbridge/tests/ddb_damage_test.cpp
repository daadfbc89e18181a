// Damaged and truncated database files: every access ends with a clear
// error, never a crash or an endless walk.
#include "pcbbridge/cordwin_bridge.h"
#include "pcbbridge/ddb_check.h"
#include "pcbbridge/ddb_index.h"
#include "pcbbridge/ddb_record.h"
#include "pcbbridge/tests/ddb_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <sys/stat.h>

using namespace ddb;
using namespace ddbtest;

namespace {

// The listing limits below derive from this count, and the tests look up d2, d7, d19 and d100 by
// name, so it must stay above 100.
constexpr int kDamageElements = 120;

// A sound database: elements d0 ... d119 in class 9, records of 0 to 1500
// bytes.
std::string damageBase()
{
    std::string path = ScratchPath("damage-base.ddb");
    DdbFiles files;
    DdbIndex index(files);
    DdbRecords records(files);
    int handle = files.CreateFile(path);
    EXPECT_EQ(index.SelectClass(handle, 9), 0);
    for (int i = 0; i < kDamageElements; ++i) {
        // The record is finished before the index is touched, because the entry stores the address
        // that Finish returns.
        EXPECT_EQ(records.BeginWrite(handle), 0);
        // The length is (i * 53) % 1500: d0 is empty, d2 has 106 bytes, d28 has 1484 and d29 wraps
        // round to 37. The spread gives records that live in slots as well as records that start
        // in a block of their own.
        for (int b = 0; b < (i * 53) % 1500; ++b)
            records.WriteByte(handle, static_cast<std::uint8_t>(b + i));
        std::int32_t address = records.Finish(handle);
        EXPECT_EQ(index.Insert(handle, "d" + std::to_string(i), address), 0);
    }
    EXPECT_EQ(files.CloseFile(handle), 0);
    return path;
}

// How far an exercise got. Both counts stay 0 if the file could not be opened.
struct DamageResult {
    int entries_listed = 0;
    // Counts records whose reading began, even if a later byte failed.
    int records_read = 0;
    bool opened = false;
};

// Everything a reader and a writer do with a database, on a damaged one:
// each call succeeds or fails with an error code.
DamageResult exerciseDamaged(const std::string& path)
{
    DamageResult result;
    DdbCheckReport report;
    // The checker sees the file before the deletion and insertion below can change it. Its verdict
    // is ignored here; it only has to return.
    DdbCheckFile(path, report);
    DdbFiles files;
    DdbIndex index(files);
    DdbRecords records(files);
    int handle = files.OpenFile(path, 1);
    if (handle < 0) {
        EXPECT_NE(files.Error().code, DdbError::None);
        return result;
    }
    result.opened = true;
    if (index.SelectClass(handle, 9) == 0) {
        IndexEntry entry;
        std::string last;
        // Addresses are collected during the walk and followed afterwards, so a broken record
        // cannot cut the listing short.
        std::vector<std::int32_t> values;
        // Next answers keys in strictly increasing order, so the walk ends.
        for (const std::string* after = nullptr; index.Next(handle, after, entry) == 0; after = &last) {
            // The first call passes null and has no earlier name to compare with. After that, last
            // holds a copy of the previous name, while Next overwrites entry.
            if (after) {
                EXPECT_GT(entry.name, last);
            }
            last = entry.name;
            values.push_back(entry.value);
            ++result.entries_listed;
            // A failed order check does not stop the loop, so this ends a walk that goes round
            // after about 1200 entries.
            if (result.entries_listed > 10 * kDamageElements)
                break;
        }
        for (std::int32_t value : values) {
            std::int32_t length = records.BeginRead(handle, value);
            if (length < 0)
                continue;
            // The stated length may itself be damaged, so the first negative answer ends the
            // reading as well.
            for (std::int32_t i = 0; i < length && records.ReadByte(handle) >= 0; ++i) {
            }
            records.EndRead(handle);
            ++result.records_read;
        }
        // Delete hands back the address the entry held. The record can be freed only after that,
        // and only if the entry was really found and removed.
        std::int32_t removed = 0;
        if (index.Delete(handle, "d7", removed) == 0)
            records.Delete(handle, removed);
        if (records.BeginWrite(handle) == 0) {
            for (int i = 0; i < 600; ++i)
                records.WriteByte(handle, 1);
            // Finish may fail on damaged free space; a negative address must not get into the
            // index.
            std::int32_t address = records.Finish(handle);
            if (address >= 0)
                index.Insert(handle, "new", address);
        }
    }
    files.CloseFile(handle);
    return result;
}

// Overwrites four bytes, lowest first: 300 becomes 2C 01 00 00 and -4 becomes FC FF FF FF. The
// unsigned cast keeps sign bits out of the shift. The caller must leave room for four bytes at the
// offset.
void patchInt32(std::string& bytes, std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

} // namespace

TEST(DdbDamageTest, TruncatedFilesAreRefusedWhenOpened)
{
    std::string base = damageBase();
    std::string bytes = ReadBytes(base);
    struct Case {
        std::size_t size;
        DdbError code;
    };
    // The first 512 bytes are the dividing line. A shorter file cannot supply a whole header and
    // gives Io, or CannotOpen when empty; from 512 bytes on the header can be read, but the rest
    // does not bear it out, even with a single byte missing at the end.
    const Case cases[] = {
        {0, DdbError::CannotOpen},
        {100, DdbError::Io},
        {511, DdbError::Io},
        {512, DdbError::Inconsistent},
        {1000, DdbError::Inconsistent},
        {bytes.size() - 512, DdbError::Inconsistent},
        {bytes.size() - 1, DdbError::Inconsistent},
    };
    for (const Case& c : cases) {
        std::string path = ScratchPath("truncated.ddb");
        WriteBytes(path, bytes.substr(0, c.size));
        DdbFiles files;
        EXPECT_EQ(files.OpenFile(path, 0), -1) << c.size;
        EXPECT_EQ(files.Error().code, c.code) << c.size;
        // The error names the file in its expanded form, not as the caller spelled it.
        EXPECT_EQ(files.Error().file_text, files.ExpandPath(path));
        DdbCheckReport report;
        EXPECT_FALSE(DdbCheckFile(path, report)) << c.size;
    }
}

// A pipe or a folder under a database's name is refused at once, never
// waited on.
TEST(DdbDamageTest, WhatIsNoRegularFileIsRefused)
{
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here,
    // so a missing file type check would show as a hanging test.
    std::string pipe = ScratchPath("pipe.ddb");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string folder = ScratchPath("folder.ddb");
    std::filesystem::create_directories(folder);
    for (const std::string& path : {pipe, folder}) {
        DdbFiles files;
        EXPECT_EQ(files.OpenFile(path, 0), -1) << path;
        EXPECT_EQ(files.Error().code, DdbError::CannotOpen);
        EXPECT_EQ(files.OpenFile(path, 1), -1) << path;
        // Creating must refuse these names too, with its own error code, instead of replacing what
        // stands there.
        EXPECT_EQ(files.CreateFile(path), -1) << path;
        EXPECT_EQ(files.Error().code, DdbError::CannotCreate);
        DdbRecovery recovery = DdbRecovery::Clean;
        EXPECT_EQ(files.RecoverFile(path, recovery), -1) << path;
        DdbCheckReport report;
        EXPECT_FALSE(DdbCheckFile(path, report)) << path;
        EXPECT_FALSE(report.database);
    }
}

TEST(DdbDamageTest, ACycleInTheIndexEndsTheSearch)
{
    std::string base = damageBase();
    std::string bytes = ReadBytes(base);
    DdbHeader header = ReadHeader(base);
    // The root's rightmost child becomes the root itself.
    patchInt32(bytes, static_cast<std::size_t>(header.index_root) * 512, header.index_root);
    std::string path = ScratchPath("cycle.ddb");
    WriteBytes(path, bytes);
    DdbFiles files;
    DdbIndex index(files);
    int handle = files.OpenFile(path, 1);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(index.SelectClass(handle, 9), 0);
    // "zzz" sorts after every d-name, so the search takes the rightmost child at each node and
    // runs straight into the loop. Find and Insert both have to notice it.
    EXPECT_EQ(index.Find(handle, "zzz"), -1);
    EXPECT_EQ(files.Error().code, DdbError::Inconsistent);
    EXPECT_EQ(index.Insert(handle, "zzz", 1), -1);
    EXPECT_EQ(files.Error().code, DdbError::Inconsistent);
    EXPECT_EQ(files.CloseFile(handle), 0);
    // The file was opened for writing and closed normally, so this also covers anything the close
    // might have written.
    EXPECT_TRUE(ReadBytes(path) == bytes) << "a failed insertion changes nothing";
    DdbCheckReport report;
    EXPECT_FALSE(DdbCheckFile(path, report));
    EXPECT_NE(Findings(report).find("a second time"), std::string::npos) << Findings(report);
}

TEST(DdbDamageTest, DamagedLinksAreReportedAsInconsistent)
{
    std::string base = damageBase();
    const std::string bytes = ReadBytes(base);
    DdbHeader header = ReadHeader(base);
    // The addresses are looked up in the sound file, through a separate handle that is closed
    // before any damaged copy is opened.
    DdbFiles probe;
    DdbIndex probeIndex(probe);
    int h = probe.OpenFile(base, 0);
    ASSERT_GE(h, 0);
    ASSERT_EQ(probeIndex.SelectClass(h, 9), 0);
    std::int32_t longRecord = probeIndex.Find(h, "d19");   // 1007 bytes: record blocks and slots
    std::int32_t shortRecord = probeIndex.Find(h, "d100"); // 1300 bytes
    std::int32_t slotRecord = probeIndex.Find(h, "d2");    // 106 bytes: slots only
    probe.CloseFile(h);
    // An address is block * 32 + slot, with 32 slots of 16 bytes to a block. A remainder of 0
    // means the record starts with a whole block, any other that it starts in a slot. The cases
    // below patch different places for the two, so the layout is checked first.
    ASSERT_EQ(longRecord % 32, 0);
    ASSERT_NE(slotRecord % 32, 0);
    // Gives the byte offset of the block and drops the slot: address 101 is block 3, slot 5, so
    // the result is 1536.
    auto blockOf = [](std::int32_t address) { return static_cast<std::size_t>(address / 32) * 512; };
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* read; // the element whose record is read
    };
    // In a block that starts a record, the patches treat bytes 0 to 3 as the successor's address
    // and bytes 5 to 8 as the record's length.
    const Case cases[] = {
        {"a record length beyond the file", [&](std::string& b) { patchInt32(b, blockOf(longRecord) + 5, 1 << 30); },
         "d19"},
        {"a negative record length", [&](std::string& b) { patchInt32(b, blockOf(shortRecord) + 5, -4); }, "d100"},
        {"a record block's successor pointing back to its start",
         [&](std::string& b) { patchInt32(b, blockOf(longRecord), longRecord); }, "d19"},
        {"a slot chain running backwards",
         [&](std::string& b) {
             // The control byte is the last of the slot's 16: for address 101 it is 1536 + 5 * 16
             // + 15 = 1631. Its top two bits are kept and the low six become 0.
             std::size_t control = blockOf(slotRecord) + static_cast<std::size_t>(slotRecord % 32) * 16 + 15;
             b[control] = static_cast<char>((b[control] & 0xC0) | 0);
         },
         "d2"},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        c.damage(damaged);
        std::string path = ScratchPath("links.ddb");
        WriteBytes(path, damaged);
        DdbFiles files;
        DdbIndex index(files);
        DdbRecords records(files);
        int handle = files.OpenFile(path, 0);
        ASSERT_GE(handle, 0) << c.what;
        // The index is left intact in all these cases, so selecting and finding work, and a
        // failure can only come from the record.
        ASSERT_EQ(index.SelectClass(handle, 9), 0);
        std::int32_t length = records.BeginRead(handle, index.Find(handle, c.read));
        int result = length;
        // Makes up to length + 1 reads, so damage met at the very end still shows. If BeginRead
        // has already failed, the loop is skipped and its -1 is what gets checked.
        for (std::int32_t i = 0; result >= 0 && i <= length; ++i)
            result = records.ReadByte(handle);
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(files.Error().code, DdbError::Inconsistent) << c.what;
        files.CloseFile(handle);
        DdbCheckReport report;
        EXPECT_FALSE(DdbCheckFile(path, report)) << c.what;
    }
    // A free list that leads into a block in use.
    std::string damaged = bytes;
    // Byte 20 of the header leads to the first free block. With the index root there, an unchecked
    // allocation would hand out the root and let new data overwrite it.
    patchInt32(damaged, 20, header.index_root);
    std::string path = ScratchPath("freelist.ddb");
    WriteBytes(path, damaged);
    DdbFiles files;
    int handle = files.OpenFile(path, 1);
    EXPECT_EQ(files.AllocBlock(handle), -1);
    EXPECT_EQ(files.Error().code, DdbError::Inconsistent);
    files.CloseFile(handle);
    // The refused allocation must leave no trace, even after a close in write mode.
    EXPECT_TRUE(ReadBytes(path) == damaged);
}

// Random bytes of random blocks overwritten: the checker, the readers and the
// writers all come back.
TEST(DdbDamageTest, RandomDamageNeverCrashesOrHangs)
{
    std::string base = damageBase();
    const std::string bytes = ReadBytes(base);
    // A fixed seed makes a failing round repeatable; the round number is printed with the failure.
    std::mt19937 random(7);
    int opened = 0;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes;
        int count = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < count; ++i) {
            std::size_t at = random() % damaged.size();
            // About a third of the damage is 0xFF, far more than chance would give, so extreme
            // values come up often. The other bytes are the low eight bits of a new draw.
            damaged[at] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
        }
        std::string path = ScratchPath("random.ddb");
        WriteBytes(path, damaged);
        DamageResult result = exerciseDamaged(path);
        opened += result.opened ? 1 : 0;
        // The listing runs before "new" is inserted, so that element is not the one extra entry
        // allowed here.
        EXPECT_LE(result.entries_listed, kDamageElements + 1) << round;
    }
    // Without this the test could pass with nearly every file refused at opening and the readers
    // and writers never run.
    EXPECT_GT(opened, 250) << "most damage lies beyond the header";
}

// The bridge's calls on a transferred database with random damage: each
// answers with a result code.
TEST(DdbDamageTest, BridgeCallsOnADamagedDatabaseComeBack)
{
    std::string base = ScratchPath("bridge-base.ddb");
    {
        // The bridge lives in its own scope and is gone before the file's bytes are read as the
        // base.
        CordwinBridge bridge;
        for (int p = 0; p < 30; ++p) {
            std::string part = "p" + std::to_string(p);
            ASSERT_EQ(bridge.StorePart(part.c_str(), "type"), 0);
            for (int pin = 0; pin < 4; ++pin)
                bridge.StorePin(part.c_str(), std::to_string(pin).c_str(), ("n" + std::to_string(p + pin)).c_str());
        }
        ASSERT_EQ(bridge.Write(base.c_str(), "main"), 0);
        // Every third part, p0 to p27, gets the attribute, so the lookups below meet parts with it
        // and parts without it.
        for (int p = 0; p < 30; p += 3)
            ASSERT_EQ(bridge.SetAttribute(base.c_str(), ("p" + std::to_string(p)).c_str(), "1", "$", "x"), 0);
    }
    const std::string bytes = ReadBytes(base);
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        std::string damaged = bytes;
        // The limit is drawn anew on each pass, so one to six bytes change. Moving the draw out of
        // the loop would give different damage for the same seed.
        for (int i = 0; i < 1 + static_cast<int>(random() % 6); ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random());
        std::string path = ScratchPath("bridge-random.ddb");
        WriteBytes(path, damaged);
        CordwinBridge bridge;
        // Not initialised, so the length check below relies on GetAttribute leaving a terminated
        // string whatever it answers.
        char value[kNameBufferSize];
        for (int p = 0; p < 30; ++p) {
            int found = bridge.GetAttribute(path.c_str(), ("p" + std::to_string(p)).c_str(), "1", "$", value);
            EXPECT_TRUE(found >= -3 && found <= 1) << round;
            EXPECT_LE(std::strlen(value), kMaxTextLength);
        }
        char name[kNameBufferSize] = "";
        int listed = 0;
        // Stops at 31, one more than the parts stored, so a listing that goes round fails the
        // check below instead of hanging.
        while (bridge.ScanClass(path.c_str(), name, kPartClass) == 0 && listed <= 30)
            ++listed;
        EXPECT_LE(listed, 30) << round;
        int set = bridge.SetAttribute(path.c_str(), "p4", "", "$val", "1k");
        EXPECT_TRUE(set == 0 || set == -2) << round;
        EXPECT_EQ(bridge.BackAnnotate(path.c_str(), "main"), -1) << "there is no layout";
        // Goes below the bridge and walks the netlist element item by item, on the file as
        // SetAttribute has left it.
        DdbAccess access;
        int handle = access.OpenDatabase(path, DdbOpenMode::Read);
        if (handle >= 0 && access.ElementOpenRead(handle, kNetlistClass, "main") == 0) {
            std::int32_t number = 0;
            std::string text;
            int items = 0;
            // The item limit turns an endless walk into a failed check. A negative kind ends the
            // loop, whether the data ran out or is broken.
            for (int kind = access.PeekType(handle); kind >= 0 && items < 100000; kind = access.PeekType(handle)) {
                int got = kind == static_cast<int>(DdbItemKind::Text) ? access.GetString(handle, text)
                                                                      : access.GetInt(handle, number);
                // GetInt refuses kinds that are not integers and leaves the item in place, so a
                // group is tried next. If that fails too, nothing has moved on and the loop has to
                // stop.
                if (got < 0 && access.SkipGroup(handle) < 0)
                    break;
                ++items;
            }
            EXPECT_LT(items, 100000) << round;
        }
        // Closed even if the element could not be opened or is still open part-way.
        if (handle >= 0)
            access.CloseDatabase(handle);
    }
}
