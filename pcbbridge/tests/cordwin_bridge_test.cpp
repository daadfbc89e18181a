/*
 * Tests the bridge from the name rule up to the shared library, mostly by calling it on a scratch
 * database and reading the elements back item by item. Tests of refused or failing calls also
 * compare the file's bytes before and after, to show that nothing was changed. Data written by
 * another program is imitated by going around the bridge, through DdbAccess and
 * WritePartAttributes. The last test loads the built library and calls it through symbols looked
 * up by name.
 */
#include "pcbbridge/cordwin_bridge.h"
#include "pcbbridge/cordwin_exports.h"
#include "pcbbridge/part_attributes.h"
#include "pcbbridge/tests/ddb_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include <variant>

using namespace ddb;
using namespace ddbtest;

namespace {

using Item = std::variant<std::int32_t, std::string>;

// Every item of an element, in order.
std::vector<Item> elementItems(const std::string& path, std::int32_t classCode, const std::string& name)
{
    std::vector<Item> items;
    DdbAccess access;
    int handle = access.OpenDatabase(path, DdbOpenMode::Read);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(access.ElementOpenRead(handle, classCode, name), 0) << name;
    // PeekType gives the kind of the next item without consuming it, and a negative value when
    // there is none to read. The loop thus needs no knowledge of the record layout.
    for (int kind = access.PeekType(handle); kind >= 0; kind = access.PeekType(handle)) {
        if (kind == static_cast<int>(DdbItemKind::Text)) {
            std::string text;
            EXPECT_EQ(access.GetString(handle, text), 0);
            items.emplace_back(text);
        } else {
            std::int32_t value = 0;
            EXPECT_EQ(access.GetInt(handle, value), 0);
            items.emplace_back(value);
        }
    }
    // Tells the regular end of the element from a read that stopped early on some other error.
    EXPECT_EQ(access.Error().code, DdbError::EndOfData);
    access.CloseDatabase(handle);
    return items;
}

std::string getAttribute(CordwinBridge& bridge, const std::string& path, const char* part, const char* sub,
                         const char* name, int expected = 1)
{
    // Filled beforehand, so that a call which finds nothing or fails must itself empty the buffer
    // for the caller to see "".
    char value[kNameBufferSize] = "junk";
    EXPECT_EQ(bridge.GetAttribute(path.c_str(), part, sub, name, value), expected) << part << " " << name;
    return value;
}

} // namespace

TEST(CordwinNameRuleTest, NamesAreCutLowerCasedAndCheckedForBlanksAndControls)
{
    struct Case {
        const char* text;
        const char* accepted; // null when refused
    };
    // The long alphabet has 42 characters: 26 capitals and a to n make up the 40 that are kept,
    // and OP falls away. In the last row the first blank is character 41, so it is cut off before
    // it could be refused.
    const Case cases[] = {
        {"R1", "r1"},
        {"", ""},
        {"a b", nullptr},
        {"a\tb", nullptr},
        {"a\x7f", nullptr},
        {"a~b", nullptr},
        {"\x01", nullptr},
        {"U1\xc4\xe9", "u1\xc4\xe9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnOP", "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
        {"0123456789012345678901234567890123456789 tail after the cut", "0123456789012345678901234567890123456789"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> copy = CheckDdbName(c.text);
        EXPECT_EQ(copy.has_value(), c.accepted != nullptr) << c.text;
        if (copy && c.accepted) {
            EXPECT_EQ(*copy, c.accepted);
        }
    }
}

TEST(CordwinStoreTest, PartsAndPinsFollowTheirResultCodes)
{
    CordwinBridge bridge;
    EXPECT_EQ(bridge.StorePart("R1", "res"), 0);
    EXPECT_EQ(bridge.StorePart("r1", "res"), -2) << "both become r1";
    EXPECT_EQ(bridge.StorePart("", "res"), -1);
    EXPECT_EQ(bridge.StorePart("R2", nullptr), -1);
    EXPECT_EQ(bridge.StorePart("R 3", "res"), -1);
    EXPECT_EQ(bridge.StorePin("R1", "p 1", "n"), -1);
    EXPECT_EQ(bridge.StorePin("R9", "1", "n"), -2);
    // An empty net name creates no net, so "out" in the next call still gets id 0.
    EXPECT_EQ(bridge.StorePin("R1", "1", ""), 0);
    EXPECT_EQ(bridge.StorePin("R1", "2", "out"), 0);
    EXPECT_EQ(bridge.StorePin("R1", "2", "in"), -3) << "the first net stays";
    // The pin is inserted before the net name is checked, so this refused call still adds pin 3,
    // which the count below relies on.
    EXPECT_EQ(bridge.StorePin("R1", "3", "bad net"), -1);
    const StoredPart& part = bridge.Store().Parts()[0];
    ASSERT_EQ(part.pins.Count(), 3u) << "a pin stays stored whatever follows";
    EXPECT_EQ(part.pins[0].net_id, -1);
    EXPECT_EQ(part.pins[1].net_id, 0);
    EXPECT_EQ(part.pins[2].net_id, -1);
    // Puts the counter at its limit, which could not be reached by storing nets one by one.
    bridge.Store().SetNextNetId(INT32_MAX);
    EXPECT_EQ(bridge.StorePin("R1", "4", "another"), -4);
    EXPECT_EQ(bridge.Clear(), 0);
    EXPECT_TRUE(bridge.Store().Empty());
}

TEST(CordwinWriteTest, TheNetlistElementListsNetsAndPartsByName)
{
    std::string path = ScratchPath("netlist.ddb");
    CordwinBridge bridge;
    EXPECT_EQ(bridge.Write(path.c_str(), "main"), -2) << "nothing stored";
    ASSERT_EQ(bridge.StorePart("U2", "opamp"), 0);
    ASSERT_EQ(bridge.StorePart("R1", "res"), 0);
    ASSERT_EQ(bridge.StorePin("R1", "2", "b"), 0);
    ASSERT_EQ(bridge.StorePin("R1", "1", "a"), 0);
    ASSERT_EQ(bridge.StorePin("U2", "out", "c"), 0);
    ASSERT_EQ(bridge.StorePin("U2", "nc", nullptr), 0);
    ASSERT_EQ(bridge.Write(path.c_str(), "Main"), 0);
    EXPECT_TRUE(bridge.Store().Empty());
    // Nets b, a, c got ids 0, 1, 2 and are written in name order.
    const std::vector<Item> expected = {
        3,   1, "a", 1,   0, 1, "b", 0,    0,       1, "c", 2,    0,  2, "r1",  "res", 2, 0,
        "1", 1, 0,   "2", 0, 0, 2,   "u2", "opamp", 2, 0,   "nc", -1, 0, "out", 2,     0, 0,
    };
    // The leading 3 is followed by nets as 1, name, id, 0 and parts as 2, name, type, pin count,
    // 0. Each pin follows its part as name, net id, 0, with -1 for no net, and a last 0 ends the
    // element. The element is looked up as "main" because the bridge lower-cased "Main".
    EXPECT_EQ(elementItems(path, kNetlistClass, "main"), expected);
    EXPECT_EQ(elementItems(path, kPartClass, "r1"), (std::vector<Item>{1, "main", 0}));
    ExpectClean(path);
    // With both the sub-name and the attribute name empty, the call answers with the netlist
    // element the part belongs to.
    EXPECT_EQ(getAttribute(bridge, path, "R1", "", ""), "main");
}

TEST(CordwinWriteTest, ArgumentsAndFailuresOfTheWrite)
{
    std::string path = ScratchPath("args.ddb");
    CordwinBridge bridge;
    ASSERT_EQ(bridge.StorePart("R1", "res"), 0);
    EXPECT_EQ(bridge.Write(path.c_str(), "bad name"), -1);
    EXPECT_TRUE(bridge.Store().Empty()) << "a refused argument empties the store too";
    ASSERT_EQ(bridge.StorePart("R1", "res"), 0);
    // One character more than the name rule keeps, so the element is stored under 40 letters and
    // not refused.
    std::string longName(41, 'e');
    ASSERT_EQ(bridge.Write(path.c_str(), longName.c_str()), 0);
    // A part without pins is written as 2, name, type, pin count 0, 0; the third 0 ends the
    // element.
    EXPECT_EQ(elementItems(path, kNetlistClass, std::string(40, 'e')), (std::vector<Item>{3, 2, "r1", "res", 0, 0, 0}));
    // A failing write keeps the store and changes nothing.
    std::string before = ReadBytes(path);
    ASSERT_EQ(bridge.StorePart("R2", "res"), 0);
    int writes = 0;
    // The hook lets three writes through and refuses from the fourth on, so the failure comes when
    // writing has already begun. The unchanged bytes below therefore show that the earlier writes
    // were undone or never reached the database file.
    bridge.Access().Files().SetWriteHook([&writes](int, std::int32_t) { return ++writes < 4; });
    EXPECT_EQ(bridge.Write(path.c_str(), "main"), -3);
    // An empty hook removes the refusal; otherwise the retry below would fail as well.
    bridge.Access().Files().SetWriteHook({});
    EXPECT_TRUE(ReadBytes(path) == before);
    EXPECT_FALSE(bridge.Store().Empty());
    EXPECT_EQ(bridge.Write(path.c_str(), "main"), 0) << "the kept store is written on the next try";
    ExpectClean(path);
}

TEST(CordwinAttributeTest, AttributesAreReplacedNotAdded)
{
    std::string path = ScratchPath("attributes.ddb");
    CordwinBridge bridge;
    ASSERT_EQ(bridge.StorePart("R1", "res"), 0);
    ASSERT_EQ(bridge.Write(path.c_str(), "main"), 0);
    const char* p = path.c_str();
    EXPECT_EQ(bridge.SetAttribute(p, "R1", "", "$val", "10k"), 0);
    EXPECT_EQ(bridge.SetAttribute(p, "R1", "1", "$", "net one"), 0);
    EXPECT_EQ(bridge.SetAttribute(p, "R1", nullptr, "$val", "22k"), 0);
    // Replacing removes the old record and appends the new one, so $val with 22k now stands behind
    // the pin record that was set after the first $val. The null sub-name counted as empty,
    // otherwise 10k would still be there.
    EXPECT_EQ(elementItems(path, kPartClass, "r1"),
              (std::vector<Item>{1, "main", 3, "1", "$", "net one", 2, "$val", "22k", 0}));
    // Attribute names go through the same lower-casing as part names, so $VAL finds $val.
    EXPECT_EQ(getAttribute(bridge, path, "r1", "", "$VAL"), "22k");
    EXPECT_EQ(getAttribute(bridge, path, "r1", "1", "$"), "net one");
    EXPECT_EQ(getAttribute(bridge, path, "r1", "", "$", 0), "") << "a pin's attribute is no part attribute";
    EXPECT_EQ(getAttribute(bridge, path, "r1", "2", "$", 0), "");
    // Without a sub-name, pin attributes of that name go as well.
    EXPECT_EQ(bridge.SetAttribute(p, "R1", "", "$", "R1A"), 0);
    EXPECT_EQ(elementItems(path, kPartClass, "r1"), (std::vector<Item>{1, "main", 2, "$val", "22k", 2, "$", "R1A", 0}));

    struct Refused {
        const char* element;
        const char* attribute;
        const char* value;
        int result;
        DdbError code;
    };
    // Two kinds of refusal: -2 comes with an error code that GetError reports, while -1 marks an
    // argument turned down by the bridge's own checks. The long value has 41 characters and is
    // refused, where a name of that length would be cut to 40.
    const Refused refused[] = {
        {"R1", "", "x", -2, DdbError::BadArgument},
        {"R9", "$val", "x", -2, DdbError::NoEntry},
        {"R1", "$ val", "x", -1, DdbError::None},
        {"R1", "$val", "01234567890123456789012345678901234567890", -1, DdbError::None},
        {nullptr, "$val", "x", -1, DdbError::None},
    };
    for (const Refused& r : refused) {
        std::string before = ReadBytes(path);
        EXPECT_EQ(bridge.SetAttribute(p, r.element, "", r.attribute, r.value), r.result) << r.attribute;
        // Rows with None skip the query, since a -1 result says nothing about the stored error.
        if (r.code != DdbError::None) {
            EXPECT_EQ(bridge.GetError(nullptr, nullptr), static_cast<int>(r.code)) << r.attribute;
        }
        EXPECT_TRUE(ReadBytes(path) == before);
    }
    char value[kNameBufferSize];
    // This failure sets the error that is queried further down. The two -1 calls after it must
    // leave that error in place, so their order matters here.
    EXPECT_EQ(bridge.GetAttribute(p, "R9", "", "$val", value), -2);
    EXPECT_EQ(bridge.GetAttribute(p, "", "", "$val", value), -1);
    EXPECT_EQ(bridge.GetAttribute(p, "R1", "", "$val", nullptr), -1);
    char fileText[kFileTextBufferSize];
    char itemText[kNameBufferSize];
    EXPECT_EQ(bridge.GetError(fileText, itemText), static_cast<int>(DdbError::NoEntry));
    // The item is reported in the form that was searched for, after lower-casing.
    EXPECT_EQ(std::string(itemText), "r9");
    EXPECT_NE(std::string(fileText).find("attributes.ddb"), std::string::npos);
    ExpectClean(path);
}

// A value that would break a line of what a layout tool writes of it (a
// control character) is refused when set, and one that something else
// wrote into the file is not handed out: the read fails as on damage.
TEST(CordwinAttributeTest, ValuesWithControlCharactersAreNeitherStoredNorHandedOut)
{
    std::string path = ScratchPath("hostile_values.ddb");
    CordwinBridge bridge;
    ASSERT_EQ(bridge.StorePart("R1", "res"), 0);
    ASSERT_EQ(bridge.Write(path.c_str(), "main"), 0);
    const char* p = path.c_str();
    for (const char* hostile : {"1k\"\n/../x", "10k\r", "a\tb", "\x1b[2J", "x\x7f"}) {
        // Taken anew for each value, so a failure message points at the very value that altered
        // the file.
        const std::string before = ReadBytes(path);
        EXPECT_EQ(bridge.SetAttribute(p, "R1", "", "$val", hostile), -1) << hostile;
        EXPECT_TRUE(ReadBytes(path) == before) << hostile;
    }
    // Quotes, slashes and dots are plain text.
    EXPECT_EQ(bridge.SetAttribute(p, "R1", "", "$val", "1k\"/../x"), 0);
    EXPECT_EQ(getAttribute(bridge, path, "r1", "", "$val"), "1k\"/../x");

    // Written by another program: the value and the netlist text.
    PartAttributes written;
    // The netlist text gets a line break too, because it is handed out through the same call as an
    // attribute.
    written.netlist = "main\n";
    written.records.push_back({AttributeCode::Part, 0, "", "$val", "1k\"\n/../x"});
    written.records.push_back({AttributeCode::Part, 0, "", "$rlext", "0805"});
    {
        // The inner block closes the database before the bridge opens the same file again.
        DdbAccess access;
        const int handle = access.OpenDatabase(path, DdbOpenMode::Update);
        ASSERT_GE(handle, 0);
        // Goes below the bridge and so past its value check. The name has to be given in lower
        // case here, as nothing on this path folds it.
        ASSERT_EQ(WritePartAttributes(access, handle, "r1", written), 0);
        ASSERT_EQ(access.CloseDatabase(handle), 0);
    }
    // The empty attribute name asks for the netlist text, so both harmful texts are covered.
    for (const char* attribute : {"$val", ""}) {
        EXPECT_EQ(getAttribute(bridge, path, "r1", "", attribute, -2), "") << attribute;
        EXPECT_EQ(bridge.GetError(nullptr, nullptr), static_cast<int>(DdbError::Inconsistent)) << attribute;
    }
    // The check applies to the value asked for, not to the whole element: a good record stays
    // readable beside a bad one.
    EXPECT_EQ(getAttribute(bridge, path, "r1", "", "$rlext"), "0805");
    ExpectClean(path);
}

TEST(CordwinScanTest, ElementsOfAClassAreListedInNameOrder)
{
    std::string path = ScratchPath("scan.ddb");
    CordwinBridge bridge;
    // The buffer is both input and output: an empty name starts the scan, and each name found is
    // passed back in to get the one after it.
    char name[kNameBufferSize] = "";
    EXPECT_EQ(bridge.ScanClass(path.c_str(), name, 200), -1) << "no such file";
    {
        DdbAccess access;
        int h = access.OpenDatabase(path, DdbOpenMode::Create);
        // Created out of order, so that the sorted result cannot come from the order of creation.
        for (const char* layout : {"b", "a", "b_log"}) {
            ASSERT_EQ(access.ElementCreate(h, 200, layout, false), 0);
            ASSERT_EQ(access.ElementFinish(h), 0);
        }
        // Shares the name "a" with a layout but belongs to another class, so it must not turn up
        // in the scan of class 200.
        ASSERT_EQ(access.ElementCreate(h, 201, "a", false), 0);
        ASSERT_EQ(access.ElementFinish(h), 0);
        ASSERT_EQ(access.CloseDatabase(h), 0);
    }
    std::vector<std::string> names;
    // Runs until the call returns something other than 0; after the last name, b_log, that is 1.
    while (bridge.ScanClass(path.c_str(), name, 200) == 0)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "b_log"}));
    std::strcpy(name, "");
    // An existing file without any element of the class gives 1 at once, unlike the missing file
    // above, which gives -1.
    EXPECT_EQ(bridge.ScanClass(path.c_str(), name, 202), 1);
    std::strcpy(name, "c");
    EXPECT_EQ(bridge.ScanClass(path.c_str(), name, 200), 1) << "a name that is not there";
}

// A batch answers per entry what the single calls answer, with one opening.
TEST(CordwinAttributeTest, ABatchAnswersAsTheSingleCallsDo)
{
    std::string batchPath = ScratchPath("batch.ddb");
    std::string singlePath = ScratchPath("single.ddb");
    // Both files start out alike, so a later difference between them can only come from the batch
    // or from the single calls.
    for (const std::string& path : {batchPath, singlePath}) {
        CordwinBridge bridge;
        for (const char* part : {"R1", "R2"})
            ASSERT_EQ(bridge.StorePart(part, "res"), 0);
        ASSERT_EQ(bridge.Write(path.c_str(), "main"), 0);
    }
    // The entries touch R1's $val twice, so the second must see what the first did. Refused
    // entries stand between good ones to show that one failure does not stop the rest, and a null
    // value is accepted.
    const std::vector<AttributeRequest> sets = {
        {"R1", "", "$val", "10k"}, {"R1", "1", "$", "n1"},    {"R2", nullptr, "$val", "1k"},
        {"R1", "", "$val", "22k"}, {"R9", "", "$val", "x"},   {"R1", "", "", "x"},
        {"R 1", "", "$val", "x"},  {"R2", "2", "$", nullptr}, {nullptr, "", "$val", "x"},
    };
    CordwinBridge bridge;
    std::vector<int> results;
    // The return value covers the batch as a whole and is 0 although some entries fail; their
    // outcomes are in results.
    ASSERT_EQ(bridge.SetAttributes(batchPath.c_str(), sets, results), 0);
    std::vector<int> singleResults;
    for (const AttributeRequest& r : sets)
        singleResults.push_back(bridge.SetAttribute(singlePath.c_str(), r.element, r.sub, r.attribute, r.value));
    EXPECT_EQ(results, singleResults);
    // The fixed list is needed besides the comparison, which would also hold if both ways were
    // wrong alike.
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, -2, -2, -1, 0, -1}));
    EXPECT_EQ(elementItems(batchPath, kPartClass, "r1"), elementItems(singlePath, kPartClass, "r1"));
    EXPECT_EQ(elementItems(batchPath, kPartClass, "r2"), elementItems(singlePath, kPartClass, "r2"));

    const std::vector<AttributeRequest> gets = {
        {"R1", "", "$val", nullptr}, {"r1", "1", "$", nullptr}, {"R1", "", "", nullptr},
        {"R2", "", "$", nullptr},    {"R9", "", "$", nullptr},  {"", "", "$", nullptr},
    };
    // One slot of kNameBufferSize characters per request, with entry i starting at i *
    // kNameBufferSize. The filler j shows whether the slots of failed entries are emptied as well.
    std::vector<char> values(gets.size() * kNameBufferSize, 'j');
    ASSERT_EQ(bridge.GetAttributes(batchPath.c_str(), gets, values.data(), results), 0);
    // 1 means found, 0 that the part lacks the attribute, -2 that the part element does not exist,
    // and -1 that the part name was empty.
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 0, -2, -1}));
    const char* expected[] = {"22k", "n1", "main", "", "", ""};
    for (std::size_t i = 0; i < gets.size(); ++i)
        EXPECT_EQ(std::string(&values[i * kNameBufferSize]), expected[i]) << i;
    ExpectClean(batchPath);
}

// The library as the browser loads it: nine calls looked up by name.
TEST(CordwinExportTest, TheLibraryExportsItsNineCalls)
{
    // The library is loaded from the lib directory under the root, so it has to be built before
    // this test runs.
    std::string library = std::string(KORVALEN_ROOT_DIR) + "/lib/libcordwin.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* call :
         {"con_clear", "con_storepart", "con_storepin", "con_write", "con_getddbpattrib", "con_setddbpattrib",
          "con_geterror", "con_scanddbclass", "con_backanno", "con_getddbpattribs", "con_setddbpattribs"})
        EXPECT_NE(dlsym(handle, call), nullptr) << call;
    EXPECT_EQ(dlsym(handle, "_ZN3ddb8DdbFiles8OpenFileERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi"),
              nullptr)
        << "nothing but the calls is exported";
    // Taking the type from the header's declaration keeps these pointers in step with it; dlsym
    // itself knows nothing of parameters.
    auto storePart = reinterpret_cast<decltype(&con_storepart)>(dlsym(handle, "con_storepart"));
    auto write = reinterpret_cast<decltype(&con_write)>(dlsym(handle, "con_write"));
    auto getAttribute = reinterpret_cast<decltype(&con_getddbpattrib)>(dlsym(handle, "con_getddbpattrib"));
    std::string path = ScratchPath("export.ddb");
    ASSERT_TRUE(storePart && write && getAttribute);
    // No object is passed to either call, so the part stored here has to be kept inside the
    // library until the write.
    EXPECT_EQ(storePart("R1", "res"), 0);
    EXPECT_EQ(write(path.c_str(), "main"), 0);
    char value[kNameBufferSize];
    // Null for the sub-name and the attribute works like two empty texts and yields the netlist
    // name.
    EXPECT_EQ(getAttribute(path.c_str(), "R1", nullptr, nullptr, value), 1);
    EXPECT_EQ(std::string(value), "main");
    auto setMany = reinterpret_cast<decltype(&con_setddbpattribs)>(dlsym(handle, "con_setddbpattribs"));
    auto getMany = reinterpret_cast<decltype(&con_getddbpattribs)>(dlsym(handle, "con_getddbpattribs"));
    ASSERT_TRUE(setMany && getMany);
    const char* elements[] = {"R1", "R1"};
    const char* names[] = {"$val", "$rlext"};
    const char* texts[] = {"4k7", "a"};
    // Preset to 9, which is none of the expected results, so a 0 below must have been written by
    // the call.
    int results[2] = {9, 9};
    // A null array of sub-names stands for no sub-name in every entry.
    EXPECT_EQ(setMany(path.c_str(), 2, elements, nullptr, names, texts, results), 0);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    char values[2 * kNameBufferSize];
    EXPECT_EQ(getMany(path.c_str(), 2, elements, nullptr, names, values, results), 0);
    EXPECT_EQ(std::string(values + kNameBufferSize), "a");
    // A negative count or a missing element array fails the call as a whole.
    EXPECT_EQ(getMany(path.c_str(), -1, elements, nullptr, names, values, results), -1);
    EXPECT_EQ(setMany(path.c_str(), 1, nullptr, nullptr, names, texts, results), -1);
    dlclose(handle);
}
