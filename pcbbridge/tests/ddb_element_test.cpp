/*
 * Tests the element layer from the byte forms of single values up to whole sessions. The first
 * tests encode and decode integers, texts and floats in memory. The others store elements in
 * scratch databases through a fixture, close and reopen where the file itself matters, and read
 * items back in the order they were put. Elements the library would not write are built byte by
 * byte and entered in the index directly. The last tests break a session off and compare the file
 * with its earlier bytes.
 */
#include "pcbbridge/ddb_element.h"
#include "pcbbridge/tests/ddb_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>

using namespace ddb;
using namespace ddbtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds one open database and its current handle. A small cacheBlocks forces blocks out to the
// file while an element is still being stored, which the failure test needs.
struct ElementFixture {
    DdbAccess access;
    std::string path;
    int handle = -1;

    explicit ElementFixture(const std::string& name, std::size_t cacheBlocks = kDefaultCacheBlocks)
        : access(cacheBlocks), path(ScratchPath(name))
    {
        handle = access.OpenDatabase(path, DdbOpenMode::Update);
        EXPECT_GE(handle, 0);
    }
    // Closing completes the session, so later reads come from the file and not from what the
    // session held in memory. The handle is replaced; copies of the old one must not be used.
    void Reopen(DdbOpenMode mode = DdbOpenMode::Update)
    {
        EXPECT_EQ(access.CloseDatabase(handle), 0);
        handle = access.OpenDatabase(path, mode);
        EXPECT_GE(handle, 0);
    }
    // A record of raw bytes entered in the index, for elements this library
    // would not write.
    void StoreRaw(std::int32_t classCode, const std::string& name, const Bytes& bytes)
    {
        // Goes round the element calls: the record is finished first, then its address is entered
        // under the class and name. An ASSERT that fails in here leaves only this helper, and the
        // test itself runs on.
        DdbRecords& records = access.Records();
        ASSERT_EQ(records.BeginWrite(handle), 0);
        for (std::uint8_t b : bytes)
            ASSERT_EQ(records.WriteByte(handle, b), 0);
        std::int32_t address = records.Finish(handle);
        ASSERT_GE(address, 0);
        ASSERT_EQ(access.Index().SelectClass(handle, classCode), 0);
        ASSERT_EQ(access.Index().Insert(handle, name, address), 0);
    }
    void StoreInts(std::int32_t classCode, const std::string& name, const std::vector<std::int32_t>& values,
                   bool replace = true)
    {
        // With replace false, a name already present in the class makes this step fail.
        ASSERT_EQ(access.ElementCreate(handle, classCode, name, replace), 0);
        for (std::int32_t v : values)
            ASSERT_EQ(access.PutInt(handle, v), 0);
        ASSERT_EQ(access.ElementFinish(handle), 0);
    }
    DdbError Code() { return access.Error().code; }
};

// The leading -1 marks a versioned element; an old one begins with its class code. The head stops
// before the name table, so callers add its entries and the -1 that closes it.
Bytes versionedHead(std::int32_t classCode, const std::string& name, std::int32_t version = 12)
{
    Bytes head;
    AppendInt(head, -1);
    AppendInt(head, version);
    AppendInt(head, classCode);
    AppendText(head, name);
    for (int i = 0; i < 6; ++i)
        AppendInt(head, i);
    return head;
}

} // namespace

TEST(DdbValueStreamTest, IntegersTakeTheShortestForm)
{
    struct Case {
        std::int32_t value;
        Bytes bytes;
    };
    // One byte holds -63 to 63, two hold up to 8191 either way behind the bits 10, and four up to
    // 268435455 either way behind 110; the rest take 0xE0 and four bytes. The ranges are
    // symmetric, so -64 needs two bytes: 0x3FC0 in 14 bits, with 0x8000 added, gives BF C0.
    const Case cases[] = {
        {0, {0x00}},
        {63, {0x3F}},
        {-1, {0x7F}},
        {-63, {0x41}},
        {64, {0x80, 0x40}},
        {-64, {0xBF, 0xC0}},
        {8191, {0x9F, 0xFF}},
        {-8191, {0xA0, 0x01}},
        {8192, {0xC0, 0x00, 0x20, 0x00}},
        {-8192, {0xDF, 0xFF, 0xE0, 0x00}},
        {268435455, {0xCF, 0xFF, 0xFF, 0xFF}},
        {268435456, {0xE0, 0x10, 0x00, 0x00, 0x00}},
        {-268435456, {0xE0, 0xF0, 0x00, 0x00, 0x00}},
        {INT_MIN, {0xE0, 0x80, 0x00, 0x00, 0x00}},
        {INT_MAX, {0xE0, 0x7F, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Bytes out;
        AppendInt(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
        // The lead byte is passed on its own, so the source starts at index 1. It answers -1 once
        // the bytes are used up.
        std::size_t at = 1;
        DdbByteSource next = [&out, &at] { return at < out.size() ? out[at++] : -1; };
        std::int32_t back = 0;
        ASSERT_EQ(DecodeInt(out[0], next, false, back), DdbDecodeResult::Ok) << c.value;
        EXPECT_EQ(back, c.value);
        // The decoder must take exactly the bytes written; one too many or too few would shift
        // every item after it.
        EXPECT_EQ(at, out.size()) << c.value;
    }
}

TEST(DdbValueStreamTest, TextsFloatsAndOldIntegers)
{
    Bytes text;
    AppendText(text, "ab");
    EXPECT_EQ(text, (Bytes{0xE4, 'a', 'b', 0}));
    Bytes forty;
    AppendText(forty, std::string(40, 'x'));
    // One lead byte, 40 characters and the closing zero.
    EXPECT_EQ(forty.size(), 42u);
    Bytes number;
    AppendFloat(number, 1.0f);
    // The lead 0xE2 is followed by the IEEE single, highest byte first: 1.0 is 3F800000.
    EXPECT_EQ(number, (Bytes{0xE2, 0x3F, 0x80, 0x00, 0x00}));
    // An old element's 11xxxxxx lead starts a 30-bit integer (bit 5 the sign).
    Bytes old = {0xE0, 0x00, 0x00, 0x01};
    std::size_t at = 1;
    DdbByteSource next = [&old, &at] { return at < old.size() ? old[at++] : -1; };
    std::int32_t value = 0;
    ASSERT_EQ(DecodeInt(old[0], next, true, value), DdbDecodeResult::Ok);
    // The 30 bits are 0x20000001. The sign bit is set, so 0x40000000 is taken off, which leaves
    // -536870911.
    EXPECT_EQ(value, -(1 << 29) + 1);
    // The source holds at by reference, so resetting it here rewinds the same bytes for the next
    // decoding.
    at = 1;
    EXPECT_EQ(DecodeInt(0xE0, next, false, value), DdbDecodeResult::EndOfData) << "a new element's 0xE0 takes four";
    old.push_back(9);
    at = 1;
    ASSERT_EQ(DecodeInt(0xE0, next, false, value), DdbDecodeResult::Ok);
    // The four bytes after the lead are now 00 00 01 09.
    EXPECT_EQ(value, 0x109);
    // The source is used up at this point, so the lead alone has to settle the answer; a decoder
    // that read on first would run out of data instead.
    for (std::uint8_t lead : {0xE1, 0xE2, 0xE4, 0xE6, 0xFF})
        EXPECT_EQ(DecodeInt(lead, next, false, value), DdbDecodeResult::NotAnInteger) << int(lead);
}

TEST(DdbElementTest, AnElementReadsBackItemByItem)
{
    ElementFixture f("roundtrip.ddb");
    ASSERT_EQ(f.access.ElementCreate(f.handle, 901, "main", false), 0);
    for (std::int32_t v : {3, 1, -1, 70000, INT_MIN})
        ASSERT_EQ(f.access.PutInt(f.handle, v), 0);
    ASSERT_EQ(f.access.PutString(f.handle, "net a"), 0);
    ASSERT_EQ(f.access.PutString(f.handle, std::string(40, 'w')), 0);
    // Texts may have 40 characters at most. The refused one adds nothing and does not spoil the
    // element: below, the two accepted texts are followed directly by the end of the data.
    EXPECT_EQ(f.access.PutString(f.handle, std::string(41, 'w')), -1);
    EXPECT_EQ(f.Code(), DdbError::BadArgument);
    ASSERT_EQ(f.access.ElementFinish(f.handle), 0);
    f.Reopen(DdbOpenMode::Read);
    EXPECT_EQ(f.access.ElementOpenRead(f.handle, 901, "other"), -1);
    EXPECT_EQ(f.Code(), DdbError::NoEntry);
    ASSERT_EQ(f.access.ElementOpenRead(f.handle, 901, "main"), 0);
    EXPECT_EQ(f.access.ElementVersioned(f.handle), 1);
    std::int32_t value = 0;
    for (std::int32_t v : {3, 1, -1, 70000, INT_MIN}) {
        ASSERT_EQ(f.access.GetInt(f.handle, value), 0);
        EXPECT_EQ(value, v);
    }
    EXPECT_EQ(f.access.PeekType(f.handle), static_cast<int>(DdbItemKind::Text));
    // Asking for the wrong kind must not use up the item, since GetString reads the same text
    // next.
    EXPECT_EQ(f.access.GetInt(f.handle, value), -1) << "a text stands next";
    EXPECT_EQ(f.Code(), DdbError::WrongItemKind);
    std::string text;
    ASSERT_EQ(f.access.GetString(f.handle, text), 0);
    EXPECT_EQ(text, "net a");
    ASSERT_EQ(f.access.GetString(f.handle, text), 0);
    EXPECT_EQ(text, std::string(40, 'w'));
    EXPECT_EQ(f.access.GetInt(f.handle, value), -1);
    EXPECT_EQ(f.Code(), DdbError::EndOfData);
    EXPECT_EQ(f.access.ElementFinish(f.handle), 0);
    EXPECT_EQ(f.access.CloseDatabase(f.handle), 0);
    ExpectClean(f.path);
}

TEST(DdbElementTest, ReplacingAnElementFreesTheOldRecord)
{
    ElementFixture f("replace.ddb");
    // Long enough to need whole blocks, because the test is about blocks being given back; the
    // replacement {7} fits into slots.
    f.StoreInts(850, "r1", std::vector<std::int32_t>(300, 100000)); // two record blocks and slots
    // Without replace the existing element is refused and left alone.
    EXPECT_EQ(f.access.ElementCreate(f.handle, 850, "r1", false), -1);
    EXPECT_EQ(f.Code(), DdbError::EntryExists);
    f.StoreInts(850, "r1", {7});
    f.Reopen();
    ASSERT_EQ(f.access.ElementOpenRead(f.handle, 850, "r1"), 0);
    std::int32_t value = 0;
    ASSERT_EQ(f.access.GetInt(f.handle, value), 0);
    EXPECT_EQ(value, 7);
    ASSERT_EQ(f.access.ElementFinish(f.handle), 0);
    ASSERT_EQ(f.access.CloseDatabase(f.handle), 0);
    DdbCheckReport report;
    ASSERT_TRUE(DdbCheckFile(f.path, report)) << Findings(report);
    EXPECT_EQ(report.record_blocks, 0);
    EXPECT_EQ(report.free_blocks, 2) << "the old record's blocks went back";
}

TEST(DdbElementTest, ElementsAreListedAndDeletedByClass)
{
    ElementFixture f("classes.ddb");
    // Stored out of order, so opening "a" first shows that the listing goes by name. The "a" in
    // class 201 shares a name but must stay untouched.
    f.StoreInts(200, "b", {2});
    f.StoreInts(200, "a", {1});
    f.StoreInts(201, "a", {3});
    ASSERT_EQ(f.access.ElementOpenFirst(f.handle, 200), 0);
    EXPECT_EQ(f.access.CurrentName(f.handle), "a");
    ASSERT_EQ(f.access.ElementFinish(f.handle), 0);
    ASSERT_EQ(f.access.ElementDelete(f.handle, 200, "a"), 0);
    ASSERT_EQ(f.access.ElementOpenFirst(f.handle, 200), 0);
    EXPECT_EQ(f.access.CurrentName(f.handle), "b");
    ASSERT_EQ(f.access.ElementFinish(f.handle), 0);
    ASSERT_EQ(f.access.ElementDelete(f.handle, 200, "b"), 0);
    // Class 200 is empty now while 201 still has an element, so the search must not run on into
    // the next class.
    EXPECT_EQ(f.access.ElementOpenFirst(f.handle, 200), -1);
    EXPECT_EQ(f.Code(), DdbError::NoEntry);
    EXPECT_EQ(f.access.ElementDelete(f.handle, 200, "b"), -1);
    ASSERT_EQ(f.access.CloseDatabase(f.handle), 0);
    ExpectClean(f.path);
}

TEST(DdbElementTest, ALongBodyGoesThroughASpoolFileThatIsRemoved)
{
    std::string folder = ScratchPath("spoolfolder");
    std::filesystem::create_directories(folder);
    // Set before the fixture exists, so that the folder is in force before anything is stored. The
    // trailing slash is part of the value.
    setenv("BAETMP", (folder + "/").c_str(), 1);
    ElementFixture f("spool.ddb");
    ASSERT_EQ(f.access.ElementCreate(f.handle, 850, "big", true), 0);
    for (int i = 0; i < 5000; ++i) // 5 bytes each
        ASSERT_EQ(f.access.PutInt(f.handle, 100000 + i), 0);
    auto spoolFiles = [&folder] {
        int count = 0;
        // rfind with position 0 tests for a leading '&' only, so other files in the folder are not
        // counted.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().filename().string().rfind('&', 0) == 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(spoolFiles(), 1);
    ASSERT_EQ(f.access.ElementFinish(f.handle), 0);
    // The setting belongs to the whole process and would reach later tests. It stays until the
    // element is finished, while the spool file is in use.
    unsetenv("BAETMP");
    EXPECT_EQ(spoolFiles(), 0);
    f.Reopen(DdbOpenMode::Read);
    ASSERT_EQ(f.access.ElementOpenRead(f.handle, 850, "big"), 0);
    std::int32_t value = 0;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(f.access.GetInt(f.handle, value), 0);
        ASSERT_EQ(value, 100000 + i);
    }
    EXPECT_EQ(f.access.CloseDatabase(f.handle), 0);
    ExpectClean(f.path);
}

TEST(DdbElementTest, HeadersThatDoNotFitAreRefused)
{
    struct Case {
        const char* what;
        Bytes record;
        DdbError code;
    };
    Bytes v13 = versionedHead(850, "e", 13);
    AppendInt(v13, -1);
    Bytes v0 = versionedHead(850, "e", 0);
    AppendInt(v0, -1);
    // The record will be entered in the index as class 850, name "e". A head that names another
    // class or element contradicts its entry and must not be read as that element.
    Bytes wrongClass = versionedHead(851, "e");
    AppendInt(wrongClass, -1);
    Bytes wrongName = versionedHead(850, "f");
    AppendInt(wrongName, -1);
    // Has no -1 after the head, so the reader looks for a name table entry and finds the record at
    // its end.
    Bytes cutShort = versionedHead(850, "e");
    const Case cases[] = {
        {"version 13", v13, DdbError::BadVersion},
        {"version 0 after the mark", v0, DdbError::BadVersion},
        {"another class inside", wrongClass, DdbError::Inconsistent},
        {"another name inside", wrongName, DdbError::Inconsistent},
        {"no end of the name table", cutShort, DdbError::EndOfData},
    };
    for (const Case& c : cases) {
        ElementFixture f("headers.ddb");
        f.StoreRaw(850, "e", c.record);
        EXPECT_EQ(f.access.ElementOpenRead(f.handle, 850, "e"), -1) << c.what;
        EXPECT_EQ(f.Code(), c.code) << c.what;
        // Storing and opening another element on the same handle shows that the refusal left no
        // half-open element behind.
        f.StoreInts(850, "ok", {1});
        EXPECT_EQ(f.access.ElementOpenRead(f.handle, 850, "ok"), 0) << c.what << ": the handle goes on";
    }
}

TEST(DdbElementTest, OldElementsHaveBareTextsAndNoKinds)
{
    ElementFixture f("old.ddb");
    Bytes record;
    // Without the -1 mark the first integer is the class code, and that is how the reader knows an
    // old element. Short integers such as 850 and 4 have the same form in both kinds.
    AppendInt(record, 850);
    for (char c : std::string("e"))
        record.push_back(static_cast<std::uint8_t>(c));
    record.push_back(0);
    AppendInt(record, 4); // a name table entry
    record.insert(record.end(), {'n', 't', 0});
    AppendInt(record, -1);
    // Here 0xE0 starts a four-byte integer, and the text has no lead byte, just its closing zero.
    // Bytes without leads do not tell what they are, so the caller has to know the order of items.
    record.insert(record.end(), {0xE0, 0x00, 0x00, 0x05, 'v', 'a', 'l', 0});
    f.StoreRaw(850, "e", record);
    ASSERT_EQ(f.access.ElementOpenRead(f.handle, 850, "e"), 0);
    EXPECT_EQ(f.access.ElementVersioned(f.handle), 0);
    // The failed peek uses up nothing: the integer is still there for GetInt.
    EXPECT_EQ(f.access.PeekType(f.handle), -1);
    EXPECT_EQ(f.Code(), DdbError::NoItemKinds);
    std::int32_t value = 0;
    ASSERT_EQ(f.access.GetInt(f.handle, value), 0);
    EXPECT_EQ(value, -(1 << 29) + 5);
    std::string text;
    ASSERT_EQ(f.access.GetString(f.handle, text), 0);
    EXPECT_EQ(text, "val");
}

TEST(DdbElementTest, GroupsAreSkippedWithEverythingInThem)
{
    ElementFixture f("groups.ddb");
    Bytes record = versionedHead(200, "lay");
    AppendInt(record, 7); // name table: key 7, "pad"
    AppendText(record, "pad");
    AppendInt(record, -1);
    AppendInt(record, 4);
    record.push_back(0xE6); // group
    AppendText(record, "x");
    AppendFloat(record, 2.5f);
    // The reference names key 7, the entry put in the name table above.
    record.insert(record.end(), {0xE5, 0x07}); // a reference
    record.push_back(0xE6);
    AppendInt(record, 100000);
    record.push_back(0xE7);
    record.push_back(0xE7);
    AppendInt(record, 9);
    record.push_back(0xE6); // a group nested too deep
    // Together with the one above, 18 groups are opened and none is closed. The skip must stop at
    // its depth limit and say so, not carry on until the data ends.
    for (int i = 0; i < 17; ++i)
        record.push_back(0xE6);
    f.StoreRaw(200, "lay", record);
    ASSERT_EQ(f.access.ElementOpenRead(f.handle, 200, "lay"), 0);
    std::int32_t value = 0;
    EXPECT_EQ(f.access.SkipGroup(f.handle), -1) << "an integer stands next";
    EXPECT_EQ(f.Code(), DdbError::WrongItemKind);
    ASSERT_EQ(f.access.GetInt(f.handle, value), 0);
    EXPECT_EQ(value, 4);
    // Passes over text, float, reference and the inner group, and stops after the outer group's
    // own end. Stopping at the first 0xE7 would leave the second one in front of the 9.
    ASSERT_EQ(f.access.SkipGroup(f.handle), 0);
    ASSERT_EQ(f.access.GetInt(f.handle, value), 0);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(f.access.SkipGroup(f.handle), -1);
    EXPECT_EQ(f.Code(), DdbError::TooDeep);
}

// A store that fails leaves the old element, and no block of the new one.
TEST(DdbElementTest, AFailedStoreKeepsTheOldElement)
{
    ElementFixture f("failed.ddb", 1); // blocks go to the file while the store runs
    f.StoreInts(850, "p", {1, 2, 3});
    f.Reopen();
    // Read after the reopening, so the old element is already part of the file that must come
    // back.
    std::string before = ReadBytes(f.path);
    ASSERT_EQ(f.access.ElementCreate(f.handle, 850, "p", true), 0);
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(f.access.PutInt(f.handle, 1000 + i), 0);
    int writes = 0;
    // The first two block writes go through and the third and later ones fail, so the file has
    // been changed by the time the store breaks off.
    f.access.Files().SetWriteHook([&writes](int, std::int32_t) { return ++writes < 3; });
    EXPECT_EQ(f.access.ElementFinish(f.handle), -1);
    // The hook is taken out before the close, so that putting the old blocks back is not refused
    // as well.
    f.access.Files().SetWriteHook({});
    EXPECT_EQ(f.access.ElementCreate(f.handle, 850, "q", true), -1) << "only the close is accepted";
    EXPECT_EQ(f.access.CloseDatabase(f.handle), -1) << "the session's changes did not go in";
    EXPECT_TRUE(ReadBytes(f.path) == before);
    ExpectClean(f.path);
}

// Opening a database whose writer was killed half-way through storing an
// element plays the writer's journal back.
TEST(DdbElementTest, OpeningAfterAKilledWriterRollsItsSessionBack)
{
    ElementFixture f("killed.ddb");
    f.StoreInts(850, "kept", {1, 2, 3});
    // Closed before the fork, so the child does not inherit an open database.
    ASSERT_EQ(f.access.CloseDatabase(f.handle), 0);
    std::string before = ReadBytes(f.path);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DdbAccess writer(1); // blocks reach the file as the elements are stored
        int h = writer.OpenDatabase(f.path, DdbOpenMode::Update);
        int writes = 0;
        // SIGKILL cannot be caught, so no destructor, flush or close runs in the writer: the file
        // stays as it was at the sixth block write.
        writer.Files().SetWriteHook([&writes](int, std::int32_t) {
            if (++writes == 6)
                raise(SIGKILL);
            return true;
        });
        for (int e = 0; e < 20 && h >= 0; ++e) {
            writer.ElementCreate(h, 850, "e" + std::to_string(e), true);
            for (int i = 0; i < 200; ++i)
                writer.PutInt(h, i);
            writer.ElementFinish(h);
        }
        // Reached only if the kill never came, in which case the WIFSIGNALED check fails. _exit
        // keeps the child from running the exit handlers it shares with the test process.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Looked at before anything opens the database, because opening undoes the session. It proves
    // that the writer really died with changes under way.
    EXPECT_EQ(ReadHeader(f.path).modified, 1);
    DdbAccess reader;
    // Even an opening for reading has to roll the file back first.
    int h = reader.OpenDatabase(f.path, DdbOpenMode::Read);
    ASSERT_GE(h, 0);
    ASSERT_EQ(reader.ElementOpenRead(h, 850, "kept"), 0);
    EXPECT_EQ(reader.ElementOpenRead(h, 850, "e0"), -1);
    EXPECT_EQ(reader.CloseDatabase(h), 0);
    EXPECT_TRUE(ReadBytes(f.path) == before);
    ExpectClean(f.path);
}
