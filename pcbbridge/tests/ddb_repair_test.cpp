// A writer that dies leaves the modified flag set; the repair plays its
// journal back. The writer here is a child process killed with SIGKILL
// before its n-th block write.
#include "pcbbridge/ddb_check.h"
#include "pcbbridge/ddb_index.h"
#include "pcbbridge/ddb_record.h"
#include "pcbbridge/tests/ddb_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace ddb;
using namespace ddbtest;

namespace {

// The bytes depend on n, so a record found under the wrong name differs. The cast keeps the low
// byte: n = 20 starts at 260 - 256 = 4.
std::string repairBytes(int n, int length)
{
    std::string bytes(static_cast<std::size_t>(length), '\0');
    for (int i = 0; i < length; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(n * 13 + i);
    return bytes;
}

// Gives the record's address, or -1 at the first call that fails. The write is then not finished,
// so the caller has to give up the session and close the file.
std::int32_t repairWrite(DdbRecords& records, int handle, const std::string& bytes)
{
    if (records.BeginWrite(handle) < 0)
        return -1;
    for (char c : bytes)
        if (records.WriteByte(handle, static_cast<std::uint8_t>(c)) < 0)
            return -1;
    return records.Finish(handle);
}

// Elements e0 ... e(count-1), each a record under its name in class 3.
bool repairFill(DdbFiles& files, int handle, int from, int count)
{
    DdbIndex index(files);
    DdbRecords records(files);
    if (index.SelectClass(handle, 3) < 0)
        return false;
    for (int i = from; i < from + count; ++i) {
        // Lengths jump by 37 within 0 to 899, so that records for slots and for record blocks
        // alternate: i = 24 gives 888, i = 25 gives 25.
        std::int32_t address = repairWrite(records, handle, repairBytes(i, (i * 37) % 900));
        if (address < 0 || index.Insert(handle, "e" + std::to_string(i), address) < 0)
            return false;
    }
    return true;
}

// The writer's session: new elements (the index splits), deletions and
// rewrites, then the close. Answers false when something failed.
bool repairSession(const std::string& path, DdbWriteHook hook, std::size_t cacheBlocks = kDefaultCacheBlocks)
{
    DdbFiles files(cacheBlocks);
    DdbIndex index(files);
    DdbRecords records(files);
    int handle = files.OpenFile(path, 1);
    if (handle < 0)
        return false;
    files.SetWriteHook(std::move(hook));
    // repairFill selected the class through its own DdbIndex, so this one has to select it too.
    bool ok = repairFill(files, handle, 100, 60) && index.SelectClass(handle, 3) == 0;
    // Takes out e0, e3 ... e39, which is 14 of the 80 base elements; with the 60 added above, the
    // finished file holds 126.
    for (int i = 0; ok && i < 40; i += 3) {
        std::int32_t value = 0;
        ok = index.Delete(handle, "e" + std::to_string(i), value) == 0 && records.Delete(handle, value) == 0;
    }
    for (int i = 1; ok && i < 40; i += 3) {
        std::string name = "e" + std::to_string(i);
        // The old address is fetched before SetValue replaces it. The old record is deleted last,
        // once the name points at the new one.
        std::int32_t old = index.Find(handle, name);
        std::int32_t address = repairWrite(records, handle, repairBytes(i + 1000, 700));
        ok = old >= 0 && address >= 0 && index.SetValue(handle, name, address) == 0 && records.Delete(handle, old) == 0;
    }
    // CloseFile stands first so that it runs even when ok is already false.
    return files.CloseFile(handle) == 0 && ok;
}

// The element names and their records' bytes.
std::map<std::string, std::string> repairContents(const std::string& path)
{
    std::map<std::string, std::string> contents;
    DdbFiles files;
    DdbIndex index(files);
    DdbRecords records(files);
    int handle = files.OpenFile(path, 0);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(index.SelectClass(handle, 3), 0);
    IndexEntry entry;
    std::string last;
    // Next gives the first entry for null, otherwise the one after the given name. That name is
    // kept in last, because the same call overwrites entry.
    for (const std::string* after = nullptr; index.Next(handle, after, entry) == 0; after = &last) {
        std::int32_t length = records.BeginRead(handle, entry.value);
        std::string bytes;
        for (std::int32_t i = 0; i < length; ++i)
            bytes += static_cast<char>(records.ReadByte(handle));
        records.EndRead(handle);
        contents[entry.name] = bytes;
        last = entry.name;
    }
    files.CloseFile(handle);
    return contents;
}

// Closes the database before giving its path, so that callers copy a complete file.
std::string repairBase(const std::string& name)
{
    std::string path = ScratchPath(name);
    DdbFiles files;
    int handle = files.CreateFile(path);
    EXPECT_GE(handle, 0);
    EXPECT_TRUE(repairFill(files, handle, 0, 80));
    EXPECT_EQ(files.CloseFile(handle), 0);
    return path;
}

} // namespace

// With a small cache blocks reach the file all through the session; with the
// default one most of them at the close.
TEST(DdbRepairTest, AWriterKilledAtAnyWriteIsRolledBackByTheRepair)
{
    std::string base = repairBase("base.ddb");
    std::string before = ReadBytes(base);
    std::map<std::string, std::string> beforeContents = repairContents(base);
    ASSERT_EQ(beforeContents.size(), 80u);
    for (std::size_t cacheBlocks : {std::size_t{10}, kDefaultCacheBlocks}) {
        // The session's writes, counted on a copy; and its result.
        std::string finished = ScratchPath("finished.ddb");
        WriteBytes(finished, before);
        int total = 0;
        // This hook lets each write through and only counts. The killed runs repeat the same
        // session on the same bytes with the same cache size, so total is the number of their last
        // write as well.
        ASSERT_TRUE(repairSession(
            finished, [&total](int, std::int32_t) { return ++total > 0; }, cacheBlocks));
        std::map<std::string, std::string> afterContents = repairContents(finished);
        // Keeps the kill points in range and apart: for a total of 51 they are 1, 2, 3, 10, 25,
        // 31, 50, 51 and 52.
        ASSERT_GT(total, 50);

        for (int killAt : {1, 2, 3, total / 5, total / 2, total - 20, total - 1, total, total + 1}) {
            // ScratchPath also removes the journal beside the file, so nothing of the round before
            // is played back here.
            std::string path = ScratchPath("killed.ddb");
            WriteBytes(path, before);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int writes = 0;
                bool ok = repairSession(
                    path,
                    [&writes, killAt](int, std::int32_t) {
                        // The hook runs before the write, so killAt - 1 writes have been made.
                        // SIGKILL cannot be caught: no destructor and no close runs in the child.
                        if (++writes == killAt)
                            raise(SIGKILL);
                        return true;
                    },
                    cacheBlocks);
                // Leaves without the exit handlers and stream buffers inherited from the parent,
                // and keeps the child from going on with the rest of the test.
                _exit(ok ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            // At total + 1 the hook does not fire and the child ends its session normally, which
            // must give the same contents as the counted run.
            EXPECT_EQ(killed, killAt <= total) << killAt;
            if (!killed) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                EXPECT_EQ(repairContents(path), afterContents);
                ExpectClean(path);
                continue;
            }
            DdbFiles files;
            // Read before the repair, which clears it. With killAt = 1 nothing was written, so the
            // flag is not set and the repair has only to report Clean.
            bool flagLeft = ReadHeader(path).modified != 0;
            EXPECT_EQ(flagLeft, killAt > 1) << "the first write sets the flag";
            if (flagLeft) {
                // While the flag is set, opening is refused even for reading.
                EXPECT_EQ(files.OpenFile(path, 0), -1);
                EXPECT_EQ(files.Error().code, DdbError::Inconsistent);
            }
            DdbCheckReport report;
            DdbRecovery recovery = DdbRecovery::Clean;
            ASSERT_EQ(DdbRepairFile(files, path, report, recovery), 0) << killAt << "\n" << Findings(report);
            EXPECT_EQ(recovery, flagLeft ? DdbRecovery::RolledBack : DdbRecovery::Clean) << killAt;
            // Compares the bytes and not only the elements, so the header and the free blocks must
            // be restored too.
            EXPECT_TRUE(ReadBytes(path) == before) << "killed at write " << killAt << " of " << total;
            EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
            ExpectClean(path);
            EXPECT_EQ(repairContents(path), beforeContents) << killAt;
            // The repaired file takes the session again.
            EXPECT_TRUE(repairSession(path, {}, cacheBlocks));
            EXPECT_EQ(repairContents(path), afterContents);
        }
    }
}

TEST(DdbRepairTest, ALiveWritersFileIsNotRepaired)
{
    std::string path = repairBase("live.ddb");
    DdbFiles writer;
    int handle = writer.OpenFile(path, 1);
    ASSERT_GE(handle, 0);
    // Now a journal exists as it would after a dead writer, but this writer still has the file
    // open. The repair has to tell the two apart and leave the journal alone.
    ASSERT_EQ(writer.MarkDirty(handle), 0);
    DdbFiles other;
    DdbCheckReport report;
    DdbRecovery recovery = DdbRecovery::Clean;
    EXPECT_EQ(DdbRepairFile(other, path, report, recovery), -1);
    EXPECT_EQ(other.Error().code, DdbError::Inconsistent);
    EXPECT_TRUE(std::filesystem::exists(JournalPath(path)));
    // The refused repair must not have disturbed the writer, whose close still succeeds and clears
    // the flag.
    EXPECT_EQ(writer.CloseFile(handle), 0);
    EXPECT_EQ(ReadHeader(path).modified, 0);
}

// Without a journal (a file written elsewhere), the repair clears the flags
// only of a file the checker finds sound.
TEST(DdbRepairTest, FlagsWithoutAJournalAreClearedOnlyOnASoundFile)
{
    struct Case {
        const char* what;
        bool sound;
    };
    const Case cases[] = {
        {"sound file, busy flag left", true},
        {"an index node's kind byte damaged", false},
    };
    for (const Case& c : cases) {
        std::string path = repairBase("flags.ddb");
        std::string bytes = ReadBytes(path);
        bytes[152] = 1; // modified
        bytes[154] = 1; // index busy
        if (!c.sound) {
            DdbHeader header = ReadHeader(path);
            // The kind is the last byte of a 512-byte block: with the root in block 3 it is at 3 *
            // 512 + 511 = 2047.
            bytes[static_cast<std::size_t>(header.index_root) * 512 + 511] = 0x11;
        }
        WriteBytes(path, bytes);
        DdbFiles files;
        DdbCheckReport report;
        DdbRecovery recovery = DdbRecovery::Clean;
        int result = DdbRepairFile(files, path, report, recovery);
        // repairBase closed its file normally, so neither case has a journal and the outcome
        // depends on the checker alone.
        EXPECT_EQ(recovery, DdbRecovery::NoJournal) << c.what;
        EXPECT_EQ(result, c.sound ? 0 : -1) << c.what;
        DdbHeader header = ReadHeader(path);
        // On the damaged file the two flags must not both be cleared, since a cleared file would
        // pass for a sound one.
        EXPECT_EQ(header.modified == 0 && header.index_busy == 0, c.sound) << c.what;
        if (!c.sound) {
            EXPECT_EQ(files.Error().code, DdbError::Inconsistent);
            EXPECT_NE(files.Error().item_text.find("index node"), std::string::npos) << files.Error().item_text;
        }
    }
}
