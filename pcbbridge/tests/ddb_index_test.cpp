/*
 * Exercises the index, a tree of nodes stored in database blocks whose entries are keyed by class
 * code and name. IndexFixture ties a DdbFiles, a DdbIndex working on it and one open handle
 * together; a test selects a class on the handle and then inserts, finds, re-points or deletes
 * names within it. Results are checked through the index itself, through decoded nodes, and by
 * running the checker over the file. The selected class belongs to the open session, so it has to
 * be selected again after a reopen.
 */
#include "pcbbridge/ddb_index.h"
#include "pcbbridge/tests/ddb_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

using namespace ddb;
using namespace ddbtest;

namespace {

// Owns a new database for one test. The order of the members matters: index is initialised with a
// reference to files, so files must be declared first and outlives it.
struct IndexFixture {
    DdbFiles files;
    DdbIndex index{files};
    std::string path;
    int handle = -1;

    explicit IndexFixture(const std::string& name, std::size_t cacheBlocks = kDefaultCacheBlocks)
        : files(cacheBlocks), path(ScratchPath(name))
    {
        handle = files.CreateFile(path);
        EXPECT_GE(handle, 0);
    }
    // The close puts the session's changes into the file and clears its modified flag, which is
    // needed before a checker that opens the file by path can judge it. The handle may change, and
    // the class selection is lost.
    void Reopen()
    {
        EXPECT_EQ(files.CloseFile(handle), 0);
        handle = files.OpenFile(path, 1);
        EXPECT_GE(handle, 0);
    }
    // Reads through the cache rather than from disk, so nodes changed in the current session are
    // seen in their latest state.
    IndexNode Node(std::int32_t block)
    {
        Block raw{};
        EXPECT_EQ(files.ReadBlock(handle, block, raw), 0);
        IndexNode node;
        EXPECT_TRUE(DecodeIndexNode(raw, node));
        return node;
    }
    // The names of a class in index order, through Next.
    std::vector<std::string> Names(std::int32_t classCode)
    {
        std::vector<std::string> names;
        EXPECT_EQ(index.SelectClass(handle, classCode), 0);
        IndexEntry entry;
        // A null pointer asks for the first entry of the class. After that the search resumes
        // behind a copy of the last name, since entry itself is overwritten by each call.
        const std::string* after = nullptr;
        std::string last;
        while (index.Next(handle, after, entry) == 0) {
            names.push_back(entry.name);
            last = entry.name;
            after = &last;
        }
        // Next also returns nonzero on a failure, so the code is checked to make sure the loop
        // stopped at the end of the class. An empty class gives an empty list.
        EXPECT_EQ(files.Error().code, DdbError::NoEntry);
        return names;
    }
};

// The values of these entries are no records.
const DdbCheckOptions kIndexOnly{false};

// Pads to the longest permitted name so that each entry has the same, largest size: 7 gives 39
// letters and "7", 10 gives 38 letters and "10". Digits sort before 'n', so the names are distinct
// but not in numeric order.
std::string name40(int i)
{
    std::string digits = std::to_string(i);
    return std::string(40 - digits.size(), 'n') + digits;
}

} // namespace

TEST(DdbIndexTest, EntrySizesFollowTheNameLength)
{
    struct Case {
        int length;
        int size;
    };
    // An entry takes 14 fixed bytes, the name and its terminating zero, rounded up to an even
    // size. Length 2 gives 14 + 2 + 1 = 17, hence 18; length 3 gives exactly 18; length 40 gives
    // 55, hence 56.
    for (Case c : {Case{1, 16}, Case{2, 18}, Case{3, 18}, Case{39, 54}, Case{40, 56}})
        EXPECT_EQ(IndexEntrySize(std::string(static_cast<std::size_t>(c.length), 'x')), c.size) << c.length;
    IndexNode node;
    node.entries.push_back({-1, 5, 901, "abc"});
    Block block{};
    EncodeIndexNode(node, block);
    // A node starts with its rightmost child in four bytes and the total size of its entries in
    // two, so the first entry begins at offset 6. Within the entry, its own size stands at 12 and
    // the name at 14.
    EXPECT_EQ(GetInt32(&block[0]), -1);
    EXPECT_EQ(GetInt16(&block[4]), 18);
    EXPECT_EQ(GetInt32(&block[6 + 4]), 5);
    EXPECT_EQ(GetInt32(&block[6 + 8]), 901);
    EXPECT_EQ(GetInt16(&block[6 + 12]), 18);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[6 + 14])), "abc");
    EXPECT_EQ(block[511], 254);
}

TEST(DdbIndexTest, KeysOfTwoClassesAreKeptApart)
{
    IndexFixture f("classes.ddb");
    ASSERT_EQ(f.index.SelectClass(f.handle, 850), 0);
    ASSERT_EQ(f.index.Insert(f.handle, "a", 11), 0);
    ASSERT_EQ(f.index.SelectClass(f.handle, 901), 0);
    ASSERT_EQ(f.index.Insert(f.handle, "a", 22), 0);
    EXPECT_EQ(f.index.Find(f.handle, "a"), 22);
    ASSERT_EQ(f.index.SelectClass(f.handle, 850), 0);
    EXPECT_EQ(f.index.Find(f.handle, "a"), 11);
    std::string a = "a";
    IndexEntry entry;
    // Class 901 also holds an entry, but the walk must end at the border of the selected class
    // instead of running into the next one.
    EXPECT_EQ(f.index.Next(f.handle, &a, entry), -1);
    EXPECT_EQ(f.files.Error().code, DdbError::NoEntry);
    EXPECT_EQ(f.index.Next(f.handle, nullptr, entry), 0);
    EXPECT_EQ(entry.name, "a");
    EXPECT_EQ(entry.value, 11);
    EXPECT_EQ(f.index.Insert(f.handle, "a", 33), -1);
    EXPECT_EQ(f.files.Error().code, DdbError::EntryExists);
    EXPECT_EQ(f.files.Error().item_text, "a");
    EXPECT_EQ(f.index.Find(f.handle, "a"), 11) << "the existing value stays";
    ASSERT_EQ(f.index.SetValue(f.handle, "a", 44), 0);
    EXPECT_EQ(f.index.Find(f.handle, "a"), 44);
}

TEST(DdbIndexTest, BadNamesAreRefused)
{
    IndexFixture f("names.ddb");
    // The lengths 0 and 41 lie just outside the permitted range of 1 to 40.
    for (const std::string& name : {std::string(), std::string(41, 'x')}) {
        EXPECT_EQ(f.index.Insert(f.handle, name, 1), -1);
        EXPECT_EQ(f.files.Error().code, DdbError::BadArgument);
        EXPECT_EQ(f.index.Find(f.handle, name), -1);
    }
    EXPECT_EQ(f.index.Find(f.handle, "absent"), -1);
    EXPECT_EQ(f.files.Error().code, DdbError::NoEntry);
}

TEST(DdbIndexTest, TheRootSplitsIntoOneEntryAndTwoChildrenAndEmptiesAgain)
{
    IndexFixture f("split.ddb");
    ASSERT_EQ(f.index.SelectClass(f.handle, 1), 0);
    // The first entry goes in before the loop because an empty index has the root -1, which is no
    // block that Node could read.
    ASSERT_EQ(f.index.Insert(f.handle, name40(0), 0), 0);
    int inserted = 1;
    while (f.Node(f.files.Header(f.handle).index_root).IsLeaf()) {
        ASSERT_EQ(f.index.Insert(f.handle, name40(inserted), inserted), 0);
        ++inserted;
    }
    // Nine entries and the 6 leading bytes take 510 of the 512 bytes in a block. A tenth entry
    // would need 566, so that insert splits the root.
    EXPECT_EQ(inserted, 10) << "nine entries of 56 bytes fill 504";
    IndexNode root = f.Node(f.files.Header(f.handle).index_root);
    ASSERT_EQ(root.entries.size(), 1u);
    EXPECT_TRUE(f.Node(root.entries[0].left).IsLeaf());
    EXPECT_TRUE(f.Node(root.right).IsLeaf());
    f.Reopen();
    ExpectClean(f.path, kIndexOnly);
    ASSERT_EQ(f.index.SelectClass(f.handle, 1), 0) << "a reopened file has no class selected";
    for (int i = 0; i < inserted; ++i) {
        // Zero is a real value here, stored under the first name, so the start value of -1 exposes
        // a Delete that does not fill it in.
        std::int32_t value = -1;
        ASSERT_EQ(f.index.Delete(f.handle, name40(i), value), 0) << i;
        EXPECT_EQ(value, i);
    }
    EXPECT_EQ(f.files.Header(f.handle).index_root, -1);
    ASSERT_EQ(f.files.CloseFile(f.handle), 0);
    DdbCheckReport report;
    EXPECT_TRUE(DdbCheckFile(f.path, report, kIndexOnly)) << Findings(report);
    // The three are the root and its two leaves.
    EXPECT_EQ(report.free_blocks, 3) << "every node block went back to the free list";
}

// Random inserts, re-points and deletes against a map: the order, the values,
// the checker's verdict and the depth stay right.
TEST(DdbIndexTest, RandomChangesKeepTheTreeSoundAndShallow)
{
    IndexFixture f("random.ddb");
    // The fixed seed makes each run perform the same changes, so a failure can be repeated.
    std::mt19937 random(63);
    std::map<std::pair<std::int32_t, std::string>, std::int32_t> expected;
    const std::int32_t classes[] = {-5, 200, 850, 901};
    // Short names from a small alphabet (high bytes included) meet again and
    // again; long ones make the tree broad.
    auto randomName = [&random] {
        static const char alphabet[] = {'a', 'b', 'c', 'z', '\x80', '\xff'};
        // Three names in four have 1 to 3 characters, which allows only 6 + 36 + 216 = 258
        // different ones per class, so duplicates and successful deletes are frequent. The others
        // have 5 to 40 characters.
        std::size_t length = random() % 4 == 0 ? 5 + random() % 36 : 1 + random() % 3;
        std::string name(length, 'a');
        for (char& c : name)
            c = alphabet[random() % 6];
        return name;
    };
    for (int step = 0; step < 10000; ++step) {
        std::int32_t classCode = classes[random() % 4];
        std::string name = randomName();
        ASSERT_EQ(f.index.SelectClass(f.handle, classCode), 0);
        auto key = std::make_pair(classCode, name);
        bool present = expected.count(key) != 0;
        int action = static_cast<int>(random() % 10);
        // Of ten draws, six insert, one re-points and three delete, so the tree grows overall
        // while still losing nodes. A refused call must leave the stored value alone, which is why
        // the map changes only when the call should succeed.
        if (action < 6) {
            EXPECT_EQ(f.index.Insert(f.handle, name, step), present ? -1 : 0);
            if (!present)
                expected[key] = step;
        } else if (action < 7) {
            EXPECT_EQ(f.index.SetValue(f.handle, name, -step), present ? 0 : -1);
            if (present)
                expected[key] = -step;
        } else {
            std::int32_t value = 0;
            EXPECT_EQ(f.index.Delete(f.handle, name, value), present ? 0 : -1);
            if (present) {
                EXPECT_EQ(value, expected[key]);
                expected.erase(key);
            }
        }
        if (step % 2500 == 2499) {
            f.Reopen();
            DdbCheckReport report;
            ASSERT_TRUE(DdbCheckFile(f.path, report, kIndexOnly)) << Findings(report);
            EXPECT_TRUE(report.notes.empty()) << Findings(report);
            EXPECT_EQ(report.index_entries, static_cast<int>(expected.size()));
            // Every node but the root holds three entries or more.
            double bound = 1 + std::log(static_cast<double>(expected.size()) + 1) / std::log(3.0);
            EXPECT_LE(report.index_depth, static_cast<int>(bound) + 1);
        }
    }
    for (std::int32_t classCode : classes) {
        std::vector<std::string> want;
        // The map sorts by class and then by name, so this filter yields the expected order
        // directly. std::string compares characters as unsigned bytes, so the index must place
        // '\x80' and '\xff' after the letters too.
        for (const auto& [key, value] : expected)
            if (key.first == classCode)
                want.push_back(key.second);
        EXPECT_EQ(f.Names(classCode), want) << classCode;
    }
    for (const auto& [key, value] : expected) {
        ASSERT_EQ(f.index.SelectClass(f.handle, key.first), 0);
        ASSERT_EQ(f.index.Find(f.handle, key.second), value) << key.second;
    }
    EXPECT_EQ(f.files.CloseFile(f.handle), 0);
}

TEST(DdbIndexTest, AnInterruptedChangeRefusesSearchesUntilTheSessionIsRolledBack)
{
    IndexFixture f("busy.ddb", 1); // every block goes to the file when the next one is touched
    ASSERT_EQ(f.index.SelectClass(f.handle, 7), 0);
    // Nine names fill the root, which is block 1, to the point where the next insert must split
    // it. The reopen then makes this full state the one a rollback has to restore.
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(f.index.Insert(f.handle, name40(i), i), 0);
    f.Reopen();
    std::string before = ReadBytes(f.path);
    // The split needs a new block; its write fails.
    f.files.SetWriteHook([](int, std::int32_t block) { return block != 2; });
    EXPECT_EQ(f.index.Insert(f.handle, name40(9), 9), -1);
    // The hook is removed first, so the refusals that follow come from the unfinished index change
    // and not from further failing writes.
    f.files.SetWriteHook({});
    EXPECT_EQ(f.index.SelectClass(f.handle, 7), -1);
    EXPECT_EQ(f.files.Error().code, DdbError::Inconsistent);
    EXPECT_EQ(f.index.Find(f.handle, name40(1)), -1);
    EXPECT_EQ(f.files.CloseFile(f.handle), -1) << "the session's changes did not go in";
    EXPECT_EQ(ReadBytes(f.path), before);
    // The busy mark must vanish with the rollback; otherwise the restored index would go on
    // refusing searches.
    EXPECT_EQ(ReadHeader(f.path).index_busy, 0);
    f.handle = f.files.OpenFile(f.path, 0);
    ASSERT_EQ(f.index.SelectClass(f.handle, 7), 0);
    EXPECT_EQ(f.index.Find(f.handle, name40(8)), 8);
}
