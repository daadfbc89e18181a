/*
 * Exercises the block file layer through DdbFiles: creating and opening databases, moving 512-byte
 * blocks through a cache, allocating and freeing them, expanding paths and making spool files.
 * Block 0 is the header, so data blocks count from 1. Tests that need existing contents build a
 * closed database with makeFileDatabase, open it again, and compare the return values and error
 * codes with the raw bytes on disk. A session's first change sets the header's modified flag;
 * CloseFile then either puts the changes in and clears the flag, or restores the old bytes and
 * returns -1.
 */
#include "pcbbridge/ddb_file.h"
#include "pcbbridge/tests/ddb_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace ddb;
using namespace ddbtest;

namespace {

// A database of `blocks` blocks beside its header, each a data block of the
// caller holding its own number.
std::string makeFileDatabase(DdbFiles& files, const std::string& name, int blocks)
{
    std::string path = ScratchPath(name);
    int h = files.CreateFile(path);
    // The EXPECT macros are used because the ASSERT macros return without a value, which does not
    // compile in a function returning a string.
    EXPECT_GE(h, 0);
    for (int i = 0; i < blocks; ++i) {
        // In a new file the numbers come out as 1, 2, 3 and so on, and the tests below rely on
        // this when they name a block directly.
        std::int32_t b = files.AllocBlock(h);
        Block data{};
        PutInt32(data.data(), b);
        EXPECT_EQ(files.WriteBlock(h, b, data), 0);
    }
    EXPECT_EQ(files.CloseFile(h), 0);
    return path;
}

// Builds a header-sized block of 512 bytes that is zero after its first ten: "DTYPE00", the given
// character, then 3 and 1. With '1' these ten bytes equal the start of a newly created database,
// so any other character spoils just the eighth byte.
std::string identification(char eighth)
{
    std::string bytes(512, '\0');
    std::string id = std::string("DTYPE00") + eighth + "\x03\x01";
    bytes.replace(0, id.size(), id);
    return bytes;
}

} // namespace

TEST(DdbFileTest, CreatingAndOpeningRefuseWhatIsNoFreshDatabase)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool create;
        DdbError code;
    };
    // An empty file may be turned into a database, but a single existing byte is enough to refuse.
    // On opening, the codes tell the causes apart: nothing there gives CannotOpen, a header one
    // byte short gives Io, and a full block with the wrong identification gives NotADatabase.
    const Case cases[] = {
        {"create over an empty file", "", true, DdbError::None},
        {"create over one byte", "x", true, DdbError::CannotCreate},
        {"open an empty file", "", false, DdbError::CannotOpen},
        {"open 511 bytes of identification", identification('1').substr(0, 511), false, DdbError::Io},
        {"open with the eighth character changed", identification('2'), false, DdbError::NotADatabase},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps an error code from an earlier case from satisfying the
        // check below.
        DdbFiles files;
        std::string path = ScratchPath("refuse.ddb");
        WriteBytes(path, c.bytes);
        int h = c.create ? files.CreateFile(path) : files.OpenFile(path, 0);
        if (c.code == DdbError::None) {
            EXPECT_GE(h, 0) << c.what;
            EXPECT_EQ(files.CloseFile(h), 0);
        } else {
            EXPECT_EQ(h, -1) << c.what;
            EXPECT_EQ(files.Error().code, c.code) << c.what;
            EXPECT_EQ(ReadBytes(path), c.bytes) << c.what << ": the file is left as it was";
        }
    }
}

TEST(DdbFileTest, ANewDatabaseHasItsHeaderAndNoJournalAfterTheClose)
{
    DdbFiles files;
    std::string path = ScratchPath("new.ddb");
    int h = files.CreateFile(path);
    ASSERT_GE(h, 0);
    // Read from disk while the handle is still open: the flag and the journal have to be there
    // before the close, or an interrupted session would leave no trace of itself.
    EXPECT_EQ(ReadHeader(path).modified, 1) << "modified from the first change on";
    EXPECT_TRUE(std::filesystem::exists(JournalPath(path)));
    ASSERT_EQ(files.CloseFile(h), 0);
    std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 512u);
    // The length 16 is passed explicitly because the literal contains zero bytes, at which a plain
    // C string conversion would stop.
    EXPECT_EQ(bytes.substr(0, 16), std::string("DTYPE001\x03\x01\0\0\0\0\0\0", 16));
    DdbHeader header = ReadHeader(path);
    // The count includes the header itself, so a database without data blocks has 1; -1 marks both
    // an empty free list and a missing index root.
    EXPECT_EQ(header.block_count, 1);
    EXPECT_EQ(header.first_free, -1);
    EXPECT_EQ(header.index_root, -1);
    EXPECT_EQ(header.modified, 0);
    EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(DdbFileTest, AFileLeftModifiedIsRefusedReadOnlyAndWritable)
{
    DdbFiles files;
    std::string path = makeFileDatabase(files, "left.ddb", 1);
    std::string bytes = ReadBytes(path);
    // Changing this header byte in the closed file imitates a session that never reached its
    // close. Even a read-only open must refuse it, since the blocks may be half changed.
    bytes[152] = 1;
    WriteBytes(path, bytes);
    for (int writable : {0, 1}) {
        EXPECT_EQ(files.OpenFile(path, writable), -1);
        EXPECT_EQ(files.Error().code, DdbError::Inconsistent);
    }
}

TEST(DdbFileTest, BlockNumbersOutsideTheFileAreRefused)
{
    DdbFiles files;
    std::string path = makeFileDatabase(files, "range.ddb", 2);
    int h = files.OpenFile(path, 1);
    ASSERT_GE(h, 0);
    Block block{};
    // With two data blocks the valid numbers are 1 and 2. The loop takes the header's number, the
    // first number past the end, and a negative one.
    for (std::int32_t b : {0, 3, -1}) {
        EXPECT_EQ(files.ReadBlock(h, b, block), -1) << b;
        EXPECT_EQ(files.Error().code, DdbError::Inconsistent);
        EXPECT_EQ(files.WriteBlock(h, b, block), -1) << b;
    }
    ASSERT_EQ(files.ReadBlock(h, 2, block), 0);
    EXPECT_EQ(GetInt32(block.data()), 2);
    EXPECT_EQ(files.CloseFile(h), 0);
}

TEST(DdbFileTest, FreedBlocksAreTakenAgainAndAFreeBlockIsNotFreedTwice)
{
    DdbFiles files;
    std::string path = makeFileDatabase(files, "free.ddb", 3);
    int h = files.OpenFile(path, 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(files.FreeBlock(h, 2), 0);
    std::string before = ReadBytes(path);
    // The second call has to fail without touching the file: a block entered twice in the free
    // list would later be handed to two owners.
    EXPECT_EQ(files.FreeBlock(h, 2), -1);
    EXPECT_EQ(files.Error().code, DdbError::BadArgument);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(files.AllocBlock(h), 2) << "the free block comes back first";
    EXPECT_EQ(files.AllocBlock(h), 4) << "then the file grows";
    Block block{};
    ASSERT_EQ(files.ReadBlock(h, 2, block), 0);
    // Block 2 held the number 2 before it was freed, so this also shows that old contents do not
    // come back with the block.
    EXPECT_EQ(block, Block{}) << "an allocated block is zeroed";
    ASSERT_EQ(files.CloseFile(h), 0);
    // Blocks 0 to 4: the header, the three original blocks and the one added by growth. Reusing
    // block 2 did not raise the count.
    EXPECT_EQ(ReadHeader(path).block_count, 5);
}

// A cache of four blocks over twelve: written blocks leave it for the file
// when it needs room, and every read sees the latest contents.
TEST(DdbFileTest, AReadAfterAWriteSeesTheNewContents)
{
    DdbFiles files(4);
    std::string path = makeFileDatabase(files, "cache.ddb", 12);
    int h = files.OpenFile(path, 1);
    ASSERT_GE(h, 0);
    Block block{};
    for (std::int32_t b = 1; b <= 12; ++b) {
        Block changed{};
        PutInt32(changed.data(), 100 + b);
        ASSERT_EQ(files.WriteBlock(h, b, changed), 0);
    }
    // The order mixes the block written last with ones written long before, so reads are served
    // both from the cache and from blocks that had already left it.
    for (std::int32_t b : {12, 1, 7, 12, 2}) {
        ASSERT_EQ(files.ReadBlock(h, b, block), 0);
        EXPECT_EQ(GetInt32(block.data()), 100 + b) << b;
    }
    // Offset 512 is where block 1 starts. The file is still open here, so the value 101 can only
    // have arrived by being pushed out of the four-block cache.
    EXPECT_EQ(GetInt32(reinterpret_cast<const std::uint8_t*>(ReadBytes(path).data()) + 512), 101)
        << "block 1 went to the file to make room";
    EXPECT_EQ(files.CloseFile(h), 0);
    std::string bytes = ReadBytes(path);
    for (std::int32_t b = 1; b <= 12; ++b)
        EXPECT_EQ(GetInt32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 512 * b), 100 + b) << b;
}

TEST(DdbFileTest, TheTwentyFirstOpenFileIsRefused)
{
    DdbFiles files;
    std::string path = makeFileDatabase(files, "many.ddb", 1);
    // Handles are slot numbers given out from 0 upwards; the one used to build the database is
    // free again after its close. One path may be open for reading many times at once.
    for (int i = 0; i < kMaxOpenFiles; ++i)
        ASSERT_EQ(files.OpenFile(path, 0), i);
    EXPECT_EQ(files.OpenFile(path, 0), -1);
    EXPECT_EQ(files.Error().code, DdbError::TooManyFiles);
    // Closing a handle in the middle frees just that slot, and the next open takes it instead of a
    // new number.
    EXPECT_EQ(files.CloseFile(7), 0);
    EXPECT_EQ(files.OpenFile(path, 0), 7);
}

TEST(DdbFileTest, PathExpansionTakesNamesFromTheEnvironment)
{
    setenv("DDBTEST_DIR", "/data/boards", 1);
    setenv("DDBTEST_UP", "upper", 1);
    setenv("HOME", "/home/u", 1);
    unsetenv("DDBTEST_NONE");
    struct Case {
        const char* text;
        const char* expanded;
    };
    // Slashes become backslashes, and names are looked up in upper case, so $ddbtest_up finds
    // DDBTEST_UP. A name ends at a character such as '.', '/' or '['. An unset variable stays as
    // text, a tilde counts at the start but not after other text, and a lone '$' is kept.
    const Case cases[] = {
        {"", ""},
        {"$DDBTEST_DIR/a.ddb", "\\data\\boards\\a.ddb"},
        {"$ddbtest_up.ddb", "upper.ddb"},
        {"$DDBTEST_NONE/x", "$DDBTEST_NONE\\x"},
        {"~/b.ddb", "\\home\\u\\b.ddb"},
        {"a~$DDBTEST_UP[1]", "a~upper[1]"},
        {"cost$", "cost$"},
    };
    DdbFiles files;
    for (const Case& c : cases)
        EXPECT_EQ(files.ExpandPath(c.text), c.expanded) << c.text;
    // Unlike the unset variable above, the slash after the overlong name is not converted either,
    // so the whole text comes back unchanged.
    std::string longName = "$" + std::string(199, 'A') + "/x";
    EXPECT_EQ(files.ExpandPath(longName), longName) << "a name of 199 characters stops the expansion";
}

TEST(DdbFileTest, ADamagedSessionIsRolledBackAtTheClose)
{
    DdbFiles files;
    std::string path = makeFileDatabase(files, "rollback.ddb", 3);
    std::string before = ReadBytes(path);
    int h = files.OpenFile(path, 1);
    ASSERT_GE(h, 0);
    Block data{};
    PutInt32(data.data(), 99);
    ASSERT_EQ(files.WriteBlock(h, 1, data), 0);
    ASSERT_EQ(files.FreeBlock(h, 2), 0);
    // This takes the freed block 2, and the next call grows the file to block 4. The session thus
    // has a changed block, a changed free list and a new length to undo.
    ASSERT_GT(files.AllocBlock(h), 0);
    ASSERT_GT(files.AllocBlock(h), 3);
    EXPECT_NE(ReadBytes(path), before);
    files.MarkSessionDamaged(h);
    EXPECT_EQ(files.CloseFile(h), -1) << "the session's changes did not go in";
    EXPECT_EQ(ReadBytes(path), before) << "every block and the length as before the session";
    EXPECT_FALSE(std::filesystem::exists(JournalPath(path)));
    // Abandoning a session on purpose is no failure.
    h = files.OpenFile(path, 1);
    ASSERT_GT(files.AllocBlock(h), 0);
    EXPECT_EQ(files.AbandonFile(h), 0);
    EXPECT_EQ(ReadBytes(path), before);
}

// A block that cannot go to the file at the close leaves the file as it was,
// and the close says so.
TEST(DdbFileTest, AFailedWriteAtTheCloseRollsBackAndFails)
{
    DdbFiles files;
    std::string path = makeFileDatabase(files, "flush.ddb", 3);
    std::string before = ReadBytes(path);
    int h = files.OpenFile(path, 1);
    Block data{};
    PutInt32(data.data(), 5);
    ASSERT_EQ(files.WriteBlock(h, 2, data), 0);
    ASSERT_GT(files.AllocBlock(h), 0);
    // A hook that returns false makes the write of that block fail. Blocks 0 to 3 exist already,
    // so 4 is the one just allocated, still waiting in the cache until the close.
    files.SetWriteHook([](int, std::int32_t block) { return block != 4; });
    EXPECT_EQ(files.CloseFile(h), -1);
    EXPECT_EQ(files.Error().code, DdbError::Io);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(DdbFileTest, ASecondWriterIsRefusedWhileTheFirstChangesTheFile)
{
    DdbFiles files;
    std::string path = makeFileDatabase(files, "two.ddb", 1);
    int first = files.OpenFile(path, 1);
    // Two writable handles may coexist as long as neither has changed anything; the first change,
    // not the open, claims the file.
    int second = files.OpenFile(path, 1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_EQ(files.MarkDirty(first), 0);
    EXPECT_EQ(files.AllocBlock(second), -1);
    EXPECT_EQ(files.Error().code, DdbError::Inconsistent);
    EXPECT_EQ(files.OpenFile(path, 0), -1) << "a reader sees the modified flag";
    // The second handle closes without error because it changed nothing, and it must leave the
    // first handle's session alone. Only the first close makes the file readable again.
    EXPECT_EQ(files.CloseFile(second), 0);
    EXPECT_EQ(files.CloseFile(first), 0);
    EXPECT_GE(files.OpenFile(path, 0), 0);
}

TEST(DdbFileTest, SpoolFilesAreMadeExclusivelyUnderTheirPrefix)
{
    std::string folder = ScratchPath("spool");
    std::filesystem::create_directories(folder);
    // The value is a bare prefix put in front of the file name, so the trailing slash is needed to
    // place the files inside the folder.
    setenv("BAETMP", (folder + "/").c_str(), 1);
    DdbFiles files;
    std::string first;
    std::string second;
    int a = files.CreateSpoolFile(first);
    int b = files.CreateSpoolFile(second);
    // Done before the assertions, because a failing ASSERT leaves the test at once and the
    // variable would remain set for later tests.
    unsetenv("BAETMP");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(folder + "/&", 0), 0u) << first;
    EXPECT_EQ(first.size(), folder.size() + 2 + 6 + 4) << "six digits and .tmp";
    struct stat info {};
    ASSERT_EQ(stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // CreateSpoolFile returns a plain file descriptor, not a DdbFiles handle, so the caller closes
    // it with close.
    close(a);
    close(b);
}
