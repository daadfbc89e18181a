/*
 * Checks the Archive against exact bytes: values, strings, counts, class tags, object references
 * and containers are stored, compared with hand-built data and loaded back. Most tests go through
 * store(), which runs a callback on a storing archive and hands back the bytes, and load() or
 * loadCause(), which run one on a loading archive over given bytes. Classes and objects share one
 * table of indices counted from 1 in the order they appear, so nearly every expected tag depends
 * on what was written before it. The test classes derived from TestBase share the live count
 * g_alive, and many tests end by comparing it, so an object that outlives its test disturbs the
 * later ones.
 */
#include "platform/archive.h"
#include "platform/object_containers.h"
#include "platform/runtime_class.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little builder for hand-written archive bytes.
struct B {
    // The appenders return *this, so a chain can start from a temporary B{} and end in .b, which
    // copies the bytes out before the temporary goes.
    Bytes b;
    B& u8(unsigned v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Low byte first: u16(0x1234) appends 34 12. Bits above the sixteenth are dropped.
    B& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Low half first, so 0x89ABCDEF becomes EF CD AB 89. A 64-bit value is built from two calls,
    // low half first.
    B& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    B& raw(std::string_view s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A new class tag with its schema and name.
    B& newClass(std::string_view name, unsigned schema = 0)
    {
        // 0xFFFF marks a class seen for the first time; the name has a 16-bit length and no
        // terminator. newClass("TestLeaf") gives FF FF, 00 00, 08 00 and the eight letters, 14
        // bytes. The length is taken from the text, so a case that needs a wrong one spells the
        // tag out by hand.
        return u16(0xFFFF).u16(schema).u16(static_cast<unsigned>(name.size())).raw(name);
    }
};

// Counts live test objects, so that tests can see leaks and double frees.
int g_alive = 0;

// Common base of the counted classes. It is declared dynamic but not serial, so it can be asked
// for as a kind when reading, while its own name cannot be stored or loaded. The cases for a class
// without a factory and for a refused store depend on that.
class TestBase : public Object {
    KORVALEN_DECLARE_DYNAMIC(TestBase)
public:
    TestBase() { ++g_alive; }
    // An implicit copy would skip the increment above, yet its destructor would still decrement,
    // and g_alive would drift below the true count.
    TestBase(const TestBase&) = delete;
    ~TestBase() override { --g_alive; }
};
KORVALEN_IMPLEMENT_DYNAMIC(TestBase, Object)

class TestLeaf : public TestBase {
    KORVALEN_DECLARE_SERIAL(TestLeaf)
public:
    // The constructor below suppresses the implicit default one, so it has to be asked for; a leaf
    // made this way starts at 0.
    TestLeaf() = default;
    explicit TestLeaf(std::int32_t v) : value(v) {}
    void serialize(Archive& ar) override
    {
        // One 32-bit value in both directions, so a leaf's body is four bytes; the golden bytes
        // count on it.
        if (ar.isStoring())
            ar << value;
        else
            ar >> value;
    }
    std::int32_t value = 0;
};
KORVALEN_IMPLEMENT_SERIAL(TestLeaf, TestBase, 0)

// A node owns its children and refers to one object it does not own.
class TestNode : public TestBase {
    KORVALEN_DECLARE_SERIAL(TestNode)
public:
    void serialize(Archive& ar) override
    {
        // Both branches must keep the order name, children, ref. A node with none of them is five
        // bytes: 00 for the name, 00 00 for the count and 00 00 for the null reference.
        if (ar.isStoring()) {
            ar << name;
            serializeObjectArray(ar, children);
            // What this writes depends on what is already in the archive: null is 0, an object
            // stored earlier is its index, and an object not met before is written here in full.
            ar << ref;
        } else {
            ar >> name;
            serializeObjectArray(ar, children);
            // Gives a plain pointer and takes no ownership. If the object first appears here, it
            // stays with the archive until some owner adopts it, and otherwise goes when the
            // archive does.
            ar >> ref;
        }
    }
    std::string name;
    ObjectArray<TestBase> children;
    TestBase* ref = nullptr;
};
KORVALEN_IMPLEMENT_SERIAL(TestNode, TestBase, 0)

// Versionable: records the schema the data were written with.
class TestVersioned : public Object {
    KORVALEN_DECLARE_SERIAL(TestVersioned)
public:
    // Stores nothing, so an object of this class is only its tag in the data. The two queries must
    // stay in this order: the first receives the schema and uses it up, the second shows that
    // nothing is left to receive.
    void serialize(Archive& ar) override
    {
        if (ar.isLoading()) {
            seenSchema = ar.objectSchema();
            secondQuery = ar.objectSchema();
        }
    }
    std::uint32_t seenSchema = 0;
    std::uint32_t secondQuery = 0;
};
// The flag makes loading accept a schema other than 2 and hand it to the object; a class without
// the flag, such as TestLeaf, fails with BadSchema instead. The flag is not part of the stored
// number, which is plain 2.
KORVALEN_IMPLEMENT_SERIAL(TestVersioned, Object, kVersionableSchema | 2)

// Reads an owned object and drops it at once, as a reader that takes what it
// needs from a temporary object does.
class TestDropper : public TestBase {
    KORVALEN_DECLARE_SERIAL(TestDropper)
public:
    // The returned owner is a temporary, so the object is deleted at the end of that statement
    // while its index stays used up in the archive. Storing writes nothing, which is why the data
    // for this class are built by hand.
    void serialize(Archive& ar) override
    {
        if (ar.isLoading())
            ar.readOwnedObject<TestBase>();
    }
};
KORVALEN_IMPLEMENT_SERIAL(TestDropper, TestBase, 0)

// Not a TestBase, schema 1, stored under a name of its own.
class TestOther : public Object {
    KORVALEN_DECLARE_SERIAL(TestOther)
};
// Only "Other_1" is known to the registry, not the C++ name, and hand-written tags must carry
// schema 1 to get past the schema check. The class does not touch g_alive.
KORVALEN_IMPLEMENT_SERIAL_NAMED(TestOther, Object, 1, "Other_1")

Bytes store(const std::function<void(Archive&)>& fn, std::size_t bufferSize = 4096)
{
    MemoryStream ms;
    {
        // The inner scope ends the archive before the stream gives up its bytes. Up to bufferSize
        // bytes may still wait in the archive's buffer, so close() has to come before takeData().
        Archive ar(ms, Archive::Store, bufferSize);
        fn(ar);
        ar.close();
    }
    return ms.takeData();
}

// The archive ends when this returns, and objects it read that nobody owns end with it. A callback
// may carry out owned objects, but a plain pointer to an unowned one is dangling afterwards.
void load(const Bytes& bytes, const std::function<void(Archive&)>& fn, std::size_t bufferSize = 4096)
{
    MemoryStream ms(bytes);
    Archive ar(ms, Archive::Load, bufferSize);
    fn(ar);
}

// Returns None when the callback finishes without an error; exceptions other than ArchiveError
// pass through. The archive and the callback's locals are already unwound when the cause is
// returned, so a caller can check g_alive right after.
ArchiveCause loadCause(const Bytes& bytes, const std::function<void(Archive&)>& fn)
{
    try {
        load(bytes, fn);
    } catch (const ArchiveError& e) {
        return e.cause();
    }
    return ArchiveCause::None;
}

// n must not exceed b.size(), since the end iterator is computed without a check.
Bytes prefix(const Bytes& b, std::size_t n)
{
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

} // namespace

// ---- primitives ----

TEST(ArchivePrimitives, GoldenBytesAndRoundTrip)
{
    // Covers each width with a value whose bytes reveal order and sign: -3 in 16 bits is FFFD, and
    // the 64-bit -5 is FFFFFFFB followed by FFFFFFFF. A bool takes four bytes, and a point or
    // rectangle is its 32-bit fields in turn. The whole is 74 bytes.
    Bytes bytes = store([](Archive& ar) {
        ar << std::int8_t(-2) << std::uint8_t(0xAB) << std::int16_t(-3) << std::uint16_t(0x1234) << std::int32_t(-4)
           << std::uint32_t(0x89ABCDEF) << std::int64_t(-5) << std::uint64_t(0x0102030405060708ull) << 1.5f << -2.25;
        ar.writeBool(true);
        ar.writeBool(false);
        ar << Point32{7, -8} << Rect32{1, 2, 3, 4};
    });
    Bytes expected = B{}.u8(0xFE)
                         .u8(0xAB)
                         .u16(0xFFFD)
                         .u16(0x1234)
                         .u32(0xFFFFFFFC)
                         .u32(0x89ABCDEF)
                         .u32(0xFFFFFFFB)
                         .u32(0xFFFFFFFF)
                         .u32(0x05060708)
                         .u32(0x01020304)
                         .u32(0x3FC00000) // 1.5f
                         .u32(0)
                         .u32(0xC0020000) // -2.25
                         .u32(1)
                         .u32(0)
                         .u32(7)
                         .u32(0xFFFFFFF8)
                         .u32(1)
                         .u32(2)
                         .u32(3)
                         .u32(4)
                         .b;
    EXPECT_EQ(bytes, expected);

    load(bytes, [](Archive& ar) {
        std::int8_t a;
        std::uint8_t b;
        std::int16_t c;
        std::uint16_t d;
        std::int32_t e;
        std::uint32_t f;
        std::int64_t g;
        std::uint64_t h;
        float i;
        double j;
        Point32 p;
        Rect32 r;
        ar >> a >> b >> c >> d >> e >> f >> g >> h >> i >> j;
        EXPECT_EQ(a, -2);
        EXPECT_EQ(b, 0xAB);
        EXPECT_EQ(c, -3);
        EXPECT_EQ(d, 0x1234);
        EXPECT_EQ(e, -4);
        EXPECT_EQ(f, 0x89ABCDEFu);
        EXPECT_EQ(g, -5);
        EXPECT_EQ(h, 0x0102030405060708ull);
        // Exact comparison is right here, because 1.5 and -2.25 have exact binary forms and the
        // bytes are carried over unchanged.
        EXPECT_EQ(i, 1.5f);
        EXPECT_EQ(j, -2.25);
        EXPECT_TRUE(ar.readBool());
        EXPECT_FALSE(ar.readBool());
        ar >> p >> r;
        EXPECT_EQ(p, (Point32{7, -8}));
        EXPECT_EQ(r, (Rect32{1, 2, 3, 4}));
        EXPECT_EQ(ar.remainingBytes(), 0u);
        // Nothing remains, so even the first of the four bytes of a bool is missing and the read
        // must throw.
        EXPECT_THROW(ar.readBool(), ArchiveError);
    });
}

// The lengths sit on both sides of each change of form. One byte serves up to 254; FF then
// announces 16 bits, up to 65533; FF FF FF announces 32 bits. The 16-bit form stops short of 65534
// because FFFE in that place marks a Unicode string, so 65534 is written FF FF FF FE FF 00 00.
TEST(ArchivePrimitives, StringLengthForms)
{
    struct Case {
        std::size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {65536, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string s(c.length, 'x');
        // back() on an empty string is undefined, hence the test for the zero-length case.
        if (c.length)
            s.back() = '\x80'; // bytes are kept as they are
        Bytes bytes = store([&](Archive& ar) { ar << s; });
        // Must be an ASSERT: it leaves the test before prefix() could reach past the end of a
        // result that came out too short.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(prefix(bytes, c.prefix.size()), c.prefix);
        load(bytes, [&](Archive& ar) {
            EXPECT_EQ(ar.readString(), s);
            EXPECT_EQ(ar.remainingBytes(), 0u);
        });
    }
}

TEST(ArchivePrimitives, UnicodeStringsBecomeWindows1252)
{
    // After the marker FF FE FF the length starts afresh and counts 16-bit units, not bytes or
    // resulting characters. The pair D83D DE00 is two units but one character outside the code
    // page, so it becomes a single '?', while 20AC has a place there and becomes 80. The expected
    // text of the first case is split in two because "\x80b" would be read as one longer hex
    // escape.
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
    } cases[] = {
        {"short", B{}.u8(0xFF).u16(0xFFFE).u8(3).u16('a').u16(0x20AC).u16('b').b,
         "a\x80"
         "b"},
        {"empty", B{}.u8(0xFF).u16(0xFFFE).u8(0).b, ""},
        {"outside the code page", B{}.u8(0xFF).u16(0xFFFE).u8(2).u16(0x4E2D).u16(0xE9).b, "?\xE9"},
        {"surrogate pair", B{}.u8(0xFF).u16(0xFFFE).u8(2).u16(0xD83D).u16(0xDE00).b, "?"},
        {"lone surrogate", B{}.u8(0xFF).u16(0xFFFE).u8(2).u16(0xDC00).u16('z').b, "?z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.bytes, [&](Archive& ar) { EXPECT_EQ(ar.readString(), c.text); });
    }
    // Longer Unicode strings take the 16-bit length after the marker.
    B longForm;
    // 300 does not fit the one-byte length, so a second FF and a 16-bit 300 follow the marker. The
    // 600 bytes of text come back as 300 characters.
    longForm.u8(0xFF).u16(0xFFFE).u8(0xFF).u16(300);
    for (int i = 0; i < 300; ++i)
        longForm.u16('q');
    load(longForm.b, [](Archive& ar) { EXPECT_EQ(ar.readString(), std::string(300, 'q')); });
}

// Counts have only two forms: 16 bits up to FFFE, or FFFF followed by 32 bits. The count 0xFFFF
// itself needs the long form, FF FF FF FF 00 00, since in the short place it would be taken for
// the marker.
TEST(ArchivePrimitives, CountForms)
{
    struct Case {
        std::uint32_t count;
        Bytes bytes;
    } cases[] = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Bytes bytes = store([&](Archive& ar) { ar.writeCount(c.count); });
        EXPECT_EQ(bytes, c.bytes);
        load(bytes, [&](Archive& ar) { EXPECT_EQ(ar.readCount(), c.count); });
    }
}

// ---- objects ----

TEST(ArchiveObjects, SameClassTwiceGoldenBytes)
{
    TestLeaf a(5), b(6);
    // Only the first store of an object writes its body. The second leaf names its class as 8001,
    // the class bit with index 1, and the repeated a is just its index 2. The null is cast to give
    // it an object pointer type.
    Bytes bytes = store([&](Archive& ar) { ar << &a << &b << &a << static_cast<Object*>(nullptr); });
    // class 1, object a 2, object b 3
    Bytes expected = B{}.newClass("TestLeaf").u32(5).u16(0x8001).u32(6).u16(2).u16(0).b;
    EXPECT_EQ(bytes, expected);

    load(bytes, [](Archive& ar) {
        auto first = ar.readOwnedObject<TestLeaf>();
        auto second = ar.readOwnedObject<TestLeaf>();
        // A back-reference yields the object already read, not a copy; it is asked for as a plain
        // pointer because first owns it.
        TestLeaf* again = ar.readObjectAs<TestLeaf>();
        EXPECT_EQ(ar.readObject(), nullptr);
        // A failing ASSERT leaves only this lambda, not the test, but that is enough to keep the
        // lines below from using a null pointer.
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->value, 5);
        EXPECT_EQ(second->value, 6);
        EXPECT_EQ(again, first.get());
    });
    // Only a and b on the stack are left; the two loaded leaves went with their owners.
    EXPECT_EQ(g_alive, 2);
}

TEST(ArchiveObjects, LargeIndexForms)
{
    // 0x7FFE leaves take indices 2..0x7FFF; the node class then takes 0x8000.
    const std::size_t n = 0x7FFE;
    std::vector<std::unique_ptr<TestLeaf>> leaves;
    for (std::size_t i = 0; i < n; ++i)
        leaves.push_back(std::make_unique<TestLeaf>(static_cast<std::int32_t>(i)));
    TestNode node1, node2;
    // The index 0x7FFF needs the long form although it fits 15 bits, because 7FFF in a short tag
    // is the marker for the long one. In the long form the class bit moves to the top of the
    // 32-bit value, so class 0x8000 is written 7FFF, 80008000. The node class takes 0x8000 and the
    // nodes 0x8001 and 0x8002.
    Bytes bytes = store([&](Archive& ar) {
        for (auto& l : leaves)
            ar << l.get();
        ar << leaves[0].get();     // index 2: short form
        ar << leaves.back().get(); // index 0x7FFF: long form
        ar << &node1 << &node2;    // second node: class 0x8000 in the long form
        ar << &node2;              // object 0x8002
    });
    Bytes tail = B{}.u16(0x0002)
                     .u16(0x7FFF)
                     .u32(0x7FFF)
                     .newClass("TestNode")
                     .u8(0)
                     .u16(0)
                     .u16(0)
                     .u16(0x7FFF)
                     .u32(0x80008000u)
                     .u8(0)
                     .u16(0)
                     .u16(0)
                     .u16(0x7FFF)
                     .u32(0x8002)
                     .b;
    // Guards the subtraction below: with fewer bytes than the tail, the start iterator would lie
    // before the beginning.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);

    load(bytes, [&](Archive& ar) {
        ObjectArray<TestLeaf> read;
        for (std::size_t i = 0; i < n; ++i)
            read.push_back(ar.readOwnedObject<TestLeaf>());
        EXPECT_EQ(read.back()->value, static_cast<std::int32_t>(n - 1));
        EXPECT_EQ(ar.readObjectAs<TestLeaf>(), read.front().get());
        EXPECT_EQ(ar.readObjectAs<TestLeaf>(), read.back().get());
        // Both nodes have to be read in order, though only the second is named again: the first
        // brings the class record and takes index 0x8001.
        auto n1 = ar.readOwnedObject<TestNode>();
        auto n2 = ar.readOwnedObject<TestNode>();
        EXPECT_NE(n1, nullptr);
        EXPECT_EQ(ar.readObjectAs<TestNode>(), n2.get());
    });
}

TEST(ArchiveObjects, UniqueObjectsWriteTheSameBytesAndNumbering)
{
    // Parts written through writeUniqueObject take their index as any new
    // object does: the bytes equal those of writeObject, and references to
    // objects written after them still carry the right index, in the short
    // and the long tag forms.
    const std::size_t n = 0x7FFE;
    std::vector<std::unique_ptr<TestLeaf>> leaves;
    for (std::size_t i = 0; i < n; ++i)
        leaves.push_back(std::make_unique<TestLeaf>(static_cast<std::int32_t>(i)));
    TestLeaf shared(-1), last(-2);
    // Writes the same sequence by either route. The class is 1, shared is 2, the leaves take 3 to
    // 0x8000 and last takes 0x8001, so the later reference to shared uses a short tag and the one
    // to last a long tag. If the unique route failed to use up an index, the reference to last
    // would come out different.
    auto write = [&](bool unique) {
        return store([&](Archive& ar) {
            ar << &shared;
            // Only objects that no later tag names go through writeUniqueObject; shared and last
            // are stored again and use the ordinary operator.
            for (auto& l : leaves) {
                if (unique)
                    ar.writeUniqueObject(l.get());
                else
                    ar.writeObject(l.get());
            }
            ar << &last << &shared << &last;
            if (unique)
                ar.writeUniqueObject(nullptr);
            else
                ar.writeObject(nullptr);
        });
    };
    const Bytes plain = write(false);
    EXPECT_EQ(write(true), plain);

    // One load serves both routes, since their bytes were just found equal.
    load(plain, [&](Archive& ar) {
        auto first = ar.readOwnedObject<TestLeaf>();
        ObjectArray<TestLeaf> read;
        for (std::size_t i = 0; i < n; ++i)
            read.push_back(ar.readOwnedObject<TestLeaf>());
        auto end = ar.readOwnedObject<TestLeaf>();
        EXPECT_EQ(ar.readObjectAs<TestLeaf>(), first.get());
        EXPECT_EQ(ar.readObjectAs<TestLeaf>(), end.get());
        EXPECT_EQ(end->value, -2);
        EXPECT_EQ(ar.readObject(), nullptr);
    });
}

TEST(ArchiveObjects, LongTagFormIsAcceptedForSmallIndices)
{
    // The class is 1 and the leaves are 2 and 3. The second leaf's class tag and the closing
    // reference to leaf 2 are both written long, 7FFF followed by 80000001 and by 2, although the
    // short forms 8001 and 0002 would do. Reading must go by the value, not by the form.
    Bytes bytes = B{}.newClass("TestLeaf").u32(1).u16(0x7FFF).u32(0x80000001u).u32(2).u16(0x7FFF).u32(2).b;
    load(bytes, [](Archive& ar) {
        auto a = ar.readOwnedObject<TestLeaf>();
        auto b = ar.readOwnedObject<TestLeaf>();
        EXPECT_EQ(b->value, 2);
        EXPECT_EQ(ar.readObject(), a.get());
    });
}

TEST(ArchiveObjects, TreeRoundTripKeepsSharedReferences)
{
    TestNode root;
    root.name = "root";
    auto child = std::make_unique<TestNode>();
    child->name = "child";
    child->children.push_back(std::make_unique<TestLeaf>(42));
    child->ref = &root; // refers back to an object still being written
    root.children.push_back(std::move(child));
    root.children.push_back(nullptr);
    // Has to come after the move into root.children: child is empty by now, and the node is
    // reached through its new owner.
    root.ref = root.children[0].get();

    // The indices are: node class 1, root 2, child 3, leaf class 4, leaf 5. The child's ref is
    // written as 2 while root's body is still unfinished, so a loader must enter an object in its
    // table before reading its fields. The null child is a 0 tag that keeps its place in the
    // array, and root.ref becomes 3.
    Bytes bytes = store([&](Archive& ar) { ar << &root; });
    load(bytes, [](Archive& ar) {
        auto r = ar.readOwnedObject<TestNode>();
        ASSERT_EQ(r->children.size(), 2u);
        auto* c = objectCast<TestNode>(r->children[0].get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(r->children[1], nullptr);
        EXPECT_EQ(c->name, "child");
        EXPECT_EQ(c->ref, r.get());
        EXPECT_EQ(r->ref, c);
        const auto* leaf = objectCast<TestLeaf>(c->children[0].get());
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->value, 42);
    });
    // The root, the child and the leaf built above; the loaded tree has gone with r.
    EXPECT_EQ(g_alive, 3);
}

TEST(ArchiveObjects, VersionableSchemaIsHandedToTheObject)
{
    // The class now has schema 2, but the data say 1. The second object names the class only by
    // index, so its schema must be remembered with the class from the first tag.
    Bytes bytes = B{}.newClass("TestVersioned", 1).u16(0x8001).b;
    load(bytes, [](Archive& ar) {
        auto a = ar.readOwnedObject<TestVersioned>();
        auto b = ar.readOwnedObject<TestVersioned>();
        EXPECT_EQ(a->seenSchema, 1u);
        EXPECT_EQ(a->secondQuery, Archive::kNoObjectSchema);
        EXPECT_EQ(b->seenSchema, 1u);
        // Between objects there is no schema to hand out, so a query outside serialize() gets the
        // same answer as a second one inside it.
        EXPECT_EQ(ar.objectSchema(), Archive::kNoObjectSchema);
    });
    // Written with the current schema, which is read back as such.
    TestVersioned v;
    Bytes current = store([&](Archive& ar) { ar << &v; });
    EXPECT_EQ(current, B{}.newClass("TestVersioned", 2).b);
    load(current, [](Archive& ar) { EXPECT_EQ(ar.readOwnedObject<TestVersioned>()->seenSchema, 2u); });
}

TEST(ArchiveObjects, ClassTagsOnTheirOwn)
{
    // A class tag can be written without an object after it. It still enters the table, so the
    // second call writes only 8001.
    Bytes bytes = store([](Archive& ar) {
        ar.writeClass(TestLeaf::kClass);
        ar.writeClass(TestLeaf::kClass);
    });
    EXPECT_EQ(bytes, B{}.newClass("TestLeaf").u16(0x8001).b);
    load(bytes, [](Archive& ar) {
        // Starts at a value no stored class here has, so the 0 checked below must have come from
        // the archive.
        std::uint32_t schema = 99;
        EXPECT_EQ(ar.readClass(&TestBase::kClass, &schema), &TestLeaf::kClass);
        EXPECT_EQ(schema, 0u);
        EXPECT_EQ(ar.readClass(), &TestLeaf::kClass);
    });
}

TEST(ArchiveObjects, BadDataEndsInArchiveError)
{
    // Asks for a TestBase, so a known class of another kind is refused as well. What is read
    // becomes a temporary owner and is deleted at once.
    auto readBase = [](Archive& ar) { ar.readOwnedObject<TestBase>(); };
    // Keeps the first object alive while the second tag is read, for the cases whose second tag
    // refers back to the first entries.
    auto readTwo = [](Archive& ar) {
        auto a = ar.readOwnedObject<TestBase>();
        auto b = ar.readOwnedObject<TestBase>();
    };
    auto readClass = [](Archive& ar) { ar.readClass(); };
    std::string longName(64, 'A');
    // Each case breaks one rule and names the cause it must end in. After one leaf the table holds
    // class 1 and object 2, so tag 1 asks for an object where a class stands, and 8002 asks for a
    // class where an object stands; both are BadIndex, as is an index nothing has filled. Data
    // that end inside a tag, name or body give EndOfFile.
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(Archive&)> read;
        ArchiveCause cause;
    } cases[] = {
        {"unknown class", B{}.newClass("CUnknown").b, readBase, ArchiveCause::BadClass},
        {"class without factory", B{}.newClass("TestBase").b, readBase, ArchiveCause::BadClass},
        {"name of 64 bytes", B{}.newClass(longName).b, readBase, ArchiveCause::BadClass},
        {"empty name", B{}.newClass("").b, readBase, ArchiveCause::BadClass},
        {"name with a control byte", B{}.newClass("Test\nLeaf").b, readBase, ArchiveCause::BadClass},
        {"name with a high byte", B{}.newClass("TestLeaf\xE9").b, readBase, ArchiveCause::BadClass},
        {"schema mismatch", B{}.newClass("TestLeaf", 1).u32(0).b, readBase, ArchiveCause::BadSchema},
        {"wrong kind", B{}.newClass("Other_1", 1).b, readBase, ArchiveCause::BadClass},
        {"wrong kind by reference", B{}.newClass("Other_1", 1).u16(0x8001).b,
         [](Archive& ar) {
             // This read accepts any kind, so it succeeds and puts the class in the table; the
             // next one must then check the kind of a class that arrives by index.
             ar.readObject();
             ar.readObject(&TestBase::kClass);
         },
         ArchiveCause::BadClass},
        {"wrong kind back-reference", B{}.newClass("Other_1", 1).u16(2).b,
         [](Archive& ar) {
             // As above, but the second tag names the finished object 2, so the kind has to be
             // checked for back-references too.
             ar.readObject();
             ar.readObject(&TestBase::kClass);
         },
         ArchiveCause::BadClass},
        {"class index out of range", B{}.u16(0x8005).b, readBase, ArchiveCause::BadIndex},
        {"class index 0", B{}.u16(0x8000).b, readBase, ArchiveCause::BadIndex},
        {"long class index out of range", B{}.u16(0x7FFF).u32(0x80001000u).b, readBase, ArchiveCause::BadIndex},
        {"object index out of range", B{}.u16(0x0005).b, readBase, ArchiveCause::BadIndex},
        {"long object index out of range", B{}.u16(0x7FFF).u32(0x7FFFFFFF).b, readBase, ArchiveCause::BadIndex},
        {"object tag naming a class", B{}.newClass("TestLeaf").u32(0).u16(1).b, readTwo, ArchiveCause::BadIndex},
        {"class tag naming an object", B{}.newClass("TestLeaf").u32(0).u16(0x8002).b, readTwo, ArchiveCause::BadIndex},
        {"object tag where a class is expected", B{}.u16(0).b, readClass, ArchiveCause::BadIndex},
        {"truncated tag", B{}.u8(0xFF).b, readBase, ArchiveCause::EndOfFile},
        {"truncated name", B{}.u16(0xFFFF).u16(0).u16(8).raw("Test").b, readBase, ArchiveCause::EndOfFile},
        {"truncated object data", B{}.newClass("TestLeaf").u16(7).b, readBase, ArchiveCause::EndOfFile},
        {"truncated long tag", B{}.u16(0x7FFF).u16(1).b, readBase, ArchiveCause::EndOfFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadCause(c.bytes, c.read), c.cause);
        // The leaf whose body is cut short already exists when the error is raised, so this also
        // shows that it is deleted on the way out.
        EXPECT_EQ(g_alive, 0);
    }
}

TEST(ArchiveObjects, OwnershipCyclesAndDoubleOwnersAreRefused)
{
    // A node whose child array holds a back-reference to the node itself.
    Bytes selfOwning = B{}.newClass("TestNode").u8(0).u16(1).u16(2).u16(0).b;
    // A node that owns leaf 4, then a top-level array that owns leaf 4 again.
    Bytes twoOwners = B{}.u16(2).newClass("TestNode").u8(0).u16(1).newClass("TestLeaf").u32(9).u16(0).u16(4).b;
    // A node whose plain reference names itself: allowed.
    Bytes selfReference = B{}.newClass("TestNode").u8(1).raw("n").u16(0).u16(2).b;
    // A leaf first read as a plain reference and then owned: allowed.
    Bytes referenceThenOwner = B{}.newClass("TestNode").u8(0).u16(0).newClass("TestLeaf").u32(3).u16(1).u16(4).b;

    // Reads a bare array, whose elements are owned by items, and drops them all on return.
    auto readArray = [](Archive& ar) {
        ObjectArray<TestBase> items;
        readObjectArray(ar, items);
    };
    // Class 1, node 2; the node's one child is tag 2, the node itself. Accepting it would make a
    // node that owns itself and so is deleted twice or not at all.
    EXPECT_EQ(loadCause(selfOwning, [](Archive& ar) { ar.readOwnedObject<TestNode>(); }), ArchiveCause::BadIndex);
    EXPECT_EQ(g_alive, 0);
    // The array holds node 2, which owns leaf 4 (class 3), and then tag 4 again. The first owner
    // has adopted the leaf by then, so the second must be refused, or both would delete it.
    EXPECT_EQ(loadCause(twoOwners, readArray), ArchiveCause::BadIndex);
    EXPECT_EQ(g_alive, 0);

    load(selfReference, [](Archive& ar) {
        auto n = ar.readOwnedObject<TestNode>();
        EXPECT_EQ(n->ref, n.get());
        EXPECT_EQ(n->name, "n");
    });
    // The leaf is first met as the node's ref, index 4, and belongs to the archive until the
    // array's tag 4 adopts it. One adoption is allowed, and plain references to the object may
    // exist before it.
    load(referenceThenOwner, [](Archive& ar) {
        auto node = ar.readOwnedObject<TestNode>();
        ObjectArray<TestBase> owners;
        readObjectArray(ar, owners);
        ASSERT_EQ(owners.size(), 1u);
        EXPECT_EQ(node->ref, owners[0].get());
        EXPECT_THROW(ar.adopt(node.get()), ArchiveError); // already owned
    });
    EXPECT_EQ(g_alive, 0);
}

TEST(ArchiveObjects, ObjectsDeletedByTheirOwnerCannotBeReferencedAgain)
{
    // Dropper (class 1, object 2) drops leaf 4 (class 3); then a new leaf 5,
    // likely at the dropped one's address, a reference to it, and a
    // reference to the dropped leaf.
    Bytes bytes = B{}.newClass("TestDropper").newClass("TestLeaf").u32(1).u16(0x8003).u32(2).u16(5).u16(4).b;
    // The dropped leaf keeps its number: the new leaf becomes 5, not 4, and tag 4 must fail
    // instead of reaching a deleted object or whatever now lies at its address.
    EXPECT_EQ(loadCause(bytes,
                        [](Archive& ar) {
                            auto dropper = ar.readOwnedObject<TestDropper>();
                            auto leaf = ar.readOwnedObject<TestLeaf>();
                            EXPECT_EQ(leaf->value, 2);
                            EXPECT_EQ(ar.readObjectAs<TestLeaf>(), leaf.get());
                            // The read that must throw; the ones before it succeed and check that
                            // the table still works after the deletion.
                            ar.readObject();
                        }),
              ArchiveCause::BadIndex);
    EXPECT_EQ(g_alive, 0);

    // Objects outlive the archive and can be deleted after it.
    std::unique_ptr<TestLeaf> kept;
    // kept is declared outside, so the leaf is destroyed after the archive that made it, and its
    // destructor must not depend on that archive.
    load(B{}.newClass("TestLeaf").u32(8).b, [&](Archive& ar) { kept = ar.readOwnedObject<TestLeaf>(); });
    EXPECT_EQ(kept->value, 8);
    kept.reset();
    EXPECT_EQ(g_alive, 0);
}

// Cuts valid data at each possible length. The content is chosen so that cuts fall in many kinds
// of places: 300 and 256 characters need the three-byte length, and there are nested nodes,
// back-references and a string array at the end.
TEST(ArchiveObjects, EveryTruncationFailsCleanly)
{
    TestNode root;
    root.name = std::string(300, 'r');
    for (int i = 0; i < 3; ++i) {
        auto n = std::make_unique<TestNode>();
        n->name = "n" + std::to_string(i);
        n->children.push_back(std::make_unique<TestLeaf>(i));
        n->ref = &root;
        // Overwritten in each round, so it ends at the last node's leaf. The pointer stays good
        // after the move below, which passes on the owner but leaves the node where it is.
        root.ref = n->children[0].get(); // a leaf inside the last node
        root.children.push_back(std::move(n));
    }
    Bytes bytes = store([&](Archive& ar) {
        ar << &root;
        std::vector<std::string> strings{"a", std::string(256, 'b')};
        writeStringArray(ar, strings);
    });
    // Seven objects: root, three nodes and three leaves, alive throughout the loop.
    int before = g_alive;
    // Stops before the full size, which would load without an error. The last string has its
    // length in front, so even one missing byte is noticed.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        // Declared outside the callback, because a cut inside the strings comes after the whole
        // tree was read and handed over; that tree must survive the error intact and is released
        // below before counting.
        std::unique_ptr<TestNode> kept;
        EXPECT_EQ(loadCause(prefix(bytes, n),
                            [&](Archive& ar) {
                                kept = ar.readOwnedObject<TestNode>();
                                std::vector<std::string> strings;
                                readStringArray(ar, strings);
                            }),
                  ArchiveCause::EndOfFile);
        kept.reset();
        EXPECT_EQ(g_alive, before);
    }
}

TEST(ArchiveObjects, UnownedObjectsGoWithTheArchiveUnlessReleased)
{
    TestLeaf a(1), b(2);
    Bytes bytes = store([&](Archive& ar) { ar << &a << &b; });
    int before = g_alive;
    load(bytes, [&](Archive& ar) {
        TestLeaf* plain = ar.readObjectAs<TestLeaf>();
        EXPECT_EQ(plain->value, 1);
        // One leaf more while the archive still holds it; the count after load() shows the archive
        // deleted it. The second stored leaf was not read at all.
        EXPECT_EQ(g_alive, before + 1);
    });
    EXPECT_EQ(g_alive, before);

    std::vector<std::unique_ptr<Object>> left;
    load(bytes, [&](Archive& ar) {
        // The result is ignored on purpose: the leaf stays with the archive as unowned, while the
        // next one gets an owner. Only the first can therefore appear in left.
        ar.readObject();
        auto second = ar.readOwnedObject<TestLeaf>();
        left = ar.releaseUnownedObjects();
        // A released object belongs to the caller now, so adopting it would give it a second
        // owner.
        EXPECT_THROW(ar.adopt(left[0].get()), ArchiveError);
        TestLeaf stranger;
        // Adoption is limited to objects this archive has read; a stack object taken over here
        // would be deleted through a pointer that was not made by new.
        EXPECT_THROW(ar.adopt(&stranger), ArchiveError);
    });
    ASSERT_EQ(left.size(), 1u);
    const TestLeaf* leaf = objectCast<TestLeaf>(left[0].get());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, 1);
    left.clear();
    EXPECT_EQ(g_alive, before);
}

TEST(ArchiveObjects, StoringRefusesClassesThatCannotBeRead)
{
    struct Unregistered : TestBase {};
    // The local struct declares no runtime class of its own, so it answers with the one inherited
    // from TestBase. Storing must refuse here, as nothing could load the result.
    Unregistered u;
    MemoryStream ms;
    Archive ar(ms, Archive::Store);
    try {
        ar << &u; // its class is TestBase, which is not serializable
        FAIL() << "stored an object of a class that cannot be stored";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveCause::BadClass);
    }
}

// ---- counts against the data ----

TEST(ArchiveCounts, CountsBeyondTheDataFailBeforeAllocating)
{
    // Each count asks for more than the bytes left can hold, judged by the least an element can
    // take: an object tag is 2 bytes, so 3 objects need 6 where 4 remain; 3 dwords need 12 where 8
    // remain; a string needs at least 1. The 64-bit string length is read low half first, 0 and
    // then 0x10000, which makes 2 to the power 48.
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(Archive&)> read;
    } cases[] = {
        {"object array", B{}.u16(0xFFFF).u32(0x40000000).u16(0).b,
         [](Archive& ar) {
             ObjectArray<TestBase> v;
             readObjectArray(ar, v);
         }},
        {"object list", B{}.u16(3).u16(0).u16(0).b,
         [](Archive& ar) {
             ObjectList<TestBase> v;
             readObjectList(ar, v);
         }},
        {"dword array", B{}.u16(3).u32(1).u32(2).b,
         [](Archive& ar) {
             std::vector<std::uint32_t> v;
             readDWordArray(ar, v);
         }},
        {"word array", B{}.u16(0xFFFF).u32(0xFFFFFFF0u).u16(1).b,
         [](Archive& ar) {
             std::vector<std::uint16_t> v;
             readWordArray(ar, v);
         }},
        {"byte array", B{}.u16(5).raw("abcd").b,
         [](Archive& ar) {
             std::vector<std::uint8_t> v;
             readByteArray(ar, v);
         }},
        {"string array", B{}.u16(0xFFFF).u32(0x7FFFFFFF).u8(0).b,
         [](Archive& ar) {
             std::vector<std::string> v;
             readStringArray(ar, v);
         }},
        {"string", B{}.u8(0xFF).u16(60000).raw("abc").b, [](Archive& ar) { ar.readString(); }},
        {"32-bit string", B{}.u8(0xFF).u16(0xFFFF).u32(0xFFFFFFF0u).raw("abc").b, [](Archive& ar) { ar.readString(); }},
        {"64-bit string", B{}.u8(0xFF).u16(0xFFFF).u32(0xFFFFFFFFu).u32(0).u32(0x10000).b,
         [](Archive& ar) { ar.readString(); }},
        {"unicode string", B{}.u8(0xFF).u16(0xFFFE).u8(3).u16('a').u16('b').b, [](Archive& ar) { ar.readString(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // loadCause() would not do, because the message has to be checked as well as the cause. It
        // tells a refusal of the count from running out of data at some later element, which ends
        // in the same cause.
        try {
            load(c.bytes, c.read);
            ADD_FAILURE() << "no error";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.cause(), ArchiveCause::EndOfFile);
            // Refused on the count itself, not after reading elements.
            EXPECT_NE(std::string(e.what()).find("beyond the end of the data"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(g_alive, 0);
}

// ---- containers ----

TEST(ArchiveContainers, ValueArraysGoldenBytesAndRoundTrip)
{
    // The signed and the unsigned vector go through the same function, and -1 is stored as
    // FFFFFFFF. Each array starts with its own count, in elements and not in bytes.
    std::vector<std::uint32_t> dwords{1, 0xFFFFFFFF};
    std::vector<std::int32_t> ints{-1, 7};
    std::vector<std::uint16_t> words{0x1234};
    std::vector<std::uint8_t> bytesIn{9, 8, 7};
    std::vector<std::string> strings{"", "ab"};
    Bytes bytes = store([&](Archive& ar) {
        serializeDWordArray(ar, dwords);
        serializeDWordArray(ar, ints);
        serializeWordArray(ar, words);
        serializeByteArray(ar, bytesIn);
        serializeStringArray(ar, strings);
    });
    Bytes expected = B{}.u16(2)
                         .u32(1)
                         .u32(0xFFFFFFFF)
                         .u16(2)
                         .u32(0xFFFFFFFF)
                         .u32(7)
                         .u16(1)
                         .u16(0x1234)
                         .u16(3)
                         .u8(9)
                         .u8(8)
                         .u8(7)
                         .u16(2)
                         .u8(0)
                         .u8(2)
                         .raw("ab")
                         .b;
    EXPECT_EQ(bytes, expected);
    load(bytes, [&](Archive& ar) {
        // Filled beforehand, as s is, to show that loading replaces the old content: three
        // elements must become two, not five.
        std::vector<std::uint32_t> d{5, 5, 5};
        std::vector<std::int32_t> i;
        std::vector<std::uint16_t> w;
        std::vector<std::uint8_t> b;
        std::vector<std::string> s{"old"};
        serializeDWordArray(ar, d);
        serializeDWordArray(ar, i);
        serializeWordArray(ar, w);
        serializeByteArray(ar, b);
        serializeStringArray(ar, s);
        EXPECT_EQ(d, dwords);
        EXPECT_EQ(i, ints);
        EXPECT_EQ(w, words);
        EXPECT_EQ(b, bytesIn);
        EXPECT_EQ(s, strings);
    });
}

TEST(ArchiveContainers, LargeArraysUseTheLongCountAndSmallBuffers)
{
    // 0xFFFE is the last count in the short form, 0xFFFF the first in the long one. With a buffer
    // of 128 bytes, the data of more than 130000 bytes cross its edge many times in both
    // directions.
    for (std::size_t n : {std::size_t(0xFFFE), std::size_t(0xFFFF), std::size_t(70000)}) {
        SCOPED_TRACE(n);
        std::vector<std::uint16_t> words(n);
        // Wraps at 65536 (element 9363 is 65541, stored as 5), so neighbours differ and a lost or
        // repeated buffer shows up.
        for (std::size_t i = 0; i < n; ++i)
            words[i] = static_cast<std::uint16_t>(i * 7);
        Bytes bytes = store([&](Archive& ar) { writeWordArray(ar, words); }, 128);
        // A 16-bit count takes 2 bytes; the marker plus a 32-bit count takes 6. For 70000 words
        // the total is 140006.
        std::size_t prefixSize = n < 0xFFFF ? 2 : 6;
        EXPECT_EQ(bytes.size(), prefixSize + 2 * n);
        load(
            bytes,
            [&](Archive& ar) {
                std::vector<std::uint16_t> back;
                readWordArray(ar, back);
                EXPECT_EQ(back, words);
            },
            128);
    }
}

TEST(ArchiveContainers, ObjectListsAndReferenceArrays)
{
    ObjectList<TestLeaf> list;
    list.push_back(std::make_unique<TestLeaf>(1));
    list.push_back(std::make_unique<TestLeaf>(2));
    std::vector<TestLeaf*> refs{list.back().get(), nullptr, list.front().get()};
    // The list goes first so that the references are mere indices. The class is 1 and the leaves
    // are 2 and 3, so refs becomes the count 3 followed by 3, 0 and 2; the two adjoining threes
    // are a count and an index.
    Bytes bytes = store([&](Archive& ar) {
        serializeObjectList(ar, list);
        serializeReferenceArray(ar, refs);
    });
    EXPECT_EQ(bytes, B{}.u16(2).newClass("TestLeaf").u32(1).u16(0x8001).u32(2).u16(3).u16(3).u16(0).u16(2).b);
    load(bytes, [](Archive& ar) {
        ObjectList<TestLeaf> l;
        std::vector<TestLeaf*> r;
        serializeObjectList(ar, l);
        // r holds plain pointers into leaves owned by l, which must already be loaded and must
        // stay alive while r is used.
        serializeReferenceArray(ar, r);
        ASSERT_EQ(l.size(), 2u);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0], l.back().get());
        EXPECT_EQ(r[1], nullptr);
        EXPECT_EQ(r[2], l.front().get());
    });
}

// ---- modes, buffers, streams ----

TEST(ArchiveModes, WrongDirectionAndClosedArchivesThrow)
{
    MemoryStream ms(Bytes{1, 2, 3, 4});
    Archive loading(ms, Archive::Load);
    try {
        loading << std::int32_t(1);
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveCause::ReadOnly);
    }
    MemoryStream out;
    Archive storing(out, Archive::Store);
    try {
        storing.readString();
        FAIL();
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause(), ArchiveCause::WriteOnly);
    }
    storing.close();
    // After close() even an operation in the right direction is refused.
    EXPECT_THROW(storing << std::int32_t(1), ArchiveError);
}

TEST(ArchiveModes, FlushOnDeleteAndCallerBuffers)
{
    MemoryStream flushed, notFlushed;
    {
        Archive ar(flushed, Archive::Store);
        ar << std::int32_t(7);
    }
    {
        // The four bytes fit in the buffer and are never flushed, so ending the archive without
        // close() drops them. The block above shows the default, where the destructor writes them
        // out.
        Archive ar(notFlushed, Archive::Store | Archive::NoFlushOnDelete);
        ar << std::int32_t(7);
    }
    EXPECT_EQ(flushed.data().size(), 4u);
    EXPECT_EQ(notFlushed.data().size(), 0u);

    // Smaller than the 1003 bytes the string takes with its length, so it has to be filled and
    // emptied repeatedly. The caller keeps ownership: it must outlive both archives, and they use
    // it one after the other.
    std::vector<std::uint8_t> mine(256);
    MemoryStream ms;
    {
        Archive ar(ms, Archive::Store, mine.size(), mine.data());
        ar << std::string(1000, 'z');
        ar.close();
    }
    MemoryStream in(ms.data());
    Archive ar(in, Archive::Load, mine.size(), mine.data());
    EXPECT_EQ(ar.readString(), std::string(1000, 'z'));
}

TEST(ArchiveModes, StreamIsPositionedWhereTheArchiveStands)
{
    MemoryStream ms(B{}.u32(1).u32(2).u32(3).b);
    Archive ar(ms, Archive::Load);
    std::uint32_t v;
    ar >> v;
    // The archive may have read ahead past the first value. Asking for the stream gives the
    // surplus back, so position() says 4, where the archive itself stands.
    EXPECT_EQ(ar.stream().position(), 4u); // the buffered rest is given back
    ar.stream().seek(8);
    // After the seek the archive must read from the stream's new place; left-over buffered bytes
    // would give 2 here.
    ar >> v;
    EXPECT_EQ(v, 3u);
}

TEST(ArchiveModes, PassScopesNestAndGiveTheFormerPassBack)
{
    MemoryStream ms;
    Archive ar(ms, Archive::Store);
    EXPECT_EQ(ar.pass(), nullptr);
    // A pass is told apart by its address alone, so the scopes need two distinct objects that
    // outlive them.
    const ArchivePass outer, inner;
    {
        ArchivePassScope outerScope(ar, outer);
        EXPECT_EQ(ar.pass(), &outer);
        try {
            ArchivePassScope innerScope(ar, inner);
            EXPECT_EQ(ar.pass(), &inner);
            // Unwinding destroys innerScope before the handler runs, so the outer pass must be
            // back without any call to restore it.
            throw std::runtime_error("the inner work fails");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(ar.pass(), &outer);
    }
    EXPECT_EQ(ar.pass(), nullptr);
}

TEST(ArchiveModes, FileStreamRoundTrip)
{
    // The process id keeps test runs going on at the same time from using one file.
    std::string path = ::testing::TempDir() + "archive_test_" + std::to_string(::getpid()) + ".bin";
    TestNode node;
    node.name = "on disk";
    node.children.push_back(std::make_unique<TestLeaf>(3));
    {
        // Declared before the archive, so the stream outlives it; the block then ends both before
        // the file is opened again for reading.
        FileStream f(path, FileStream::Mode::Create);
        Archive ar(f, Archive::Store);
        ar << &node;
        ar.close();
    }
    {
        FileStream f(path, FileStream::Mode::Read);
        Archive ar(f, Archive::Load, 128);
        auto back = ar.readOwnedObject<TestNode>();
        EXPECT_EQ(back->name, "on disk");
        EXPECT_EQ(ar.remainingBytes(), 0u);
    }
    // The checks above are EXPECTs, which do not leave the test, so the file is removed even when
    // one of them fails.
    std::remove(path.c_str());
}

// ---- registry ----

TEST(RuntimeClasses, RegistryAndKinds)
{
    EXPECT_EQ(RuntimeClass::fromName("TestLeaf"), &TestLeaf::kClass);
    EXPECT_EQ(RuntimeClass::fromName("Other_1"), &TestOther::kClass);
    EXPECT_EQ(RuntimeClass::fromName("TestOther"), nullptr);
    EXPECT_EQ(RuntimeClass::fromName("TestBase"), nullptr); // not stored, not listed
    EXPECT_TRUE(TestLeaf::kClass.isDerivedFrom(TestBase::kClass));
    EXPECT_TRUE(TestLeaf::kClass.isDerivedFrom(Object::kClass));
    EXPECT_FALSE(TestBase::kClass.isDerivedFrom(TestLeaf::kClass));
    EXPECT_FALSE(TestOther::kClass.isDerivedFrom(TestBase::kClass));
    EXPECT_TRUE(TestVersioned::kClass.isVersionable());
    EXPECT_EQ(TestVersioned::kClass.schemaNumber(), 2);
    EXPECT_FALSE(TestBase::kClass.isSerializable());

    // Creates by stored name, as loading does. The object is seen as a TestBase and as a TestNode,
    // and objectCast() to a sibling class gives null instead of a wrong pointer.
    auto obj = RuntimeClass::fromName("TestNode")->createObject();
    EXPECT_TRUE(obj->isKindOf(TestBase::kClass));
    EXPECT_EQ(objectCast<TestLeaf>(obj.get()), nullptr);
    EXPECT_NE(objectCast<TestNode>(obj.get()), nullptr);
    obj.reset();
    // A class without a factory answers with null and does not throw; on reading, the archive
    // turns such a class into BadClass.
    EXPECT_EQ(TestBase::kClass.createObject(), nullptr);

    // A second class of a taken name is refused; removing the registration
    // makes the name unknown.
    static const RuntimeClass impostor{"TestLeaf", 0, &Object::kClass, nullptr};
    // The first registration wins: the attempt returns false and the name still leads to the real
    // class, as the next line checks.
    EXPECT_FALSE(registerRuntimeClass(impostor));
    EXPECT_EQ(RuntimeClass::fromName("TestLeaf"), &TestLeaf::kClass);
    static const RuntimeClass transient{"TransientClass", 0, &Object::kClass, nullptr};
    {
        // Registered only for the life of reg. The registry hands back the address of transient
        // itself, not a copy, so the object must outlast its registration; being static, it does.
        ClassRegistration reg(transient);
        EXPECT_EQ(RuntimeClass::fromName("TransientClass"), &transient);
    }
    EXPECT_EQ(RuntimeClass::fromName("TransientClass"), nullptr);
    EXPECT_EQ(g_alive, 0);
}
