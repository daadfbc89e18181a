/*
 * Builds a part list and a layout as streams of items, stores them beside transferred parts, and
 * checks what BackAnnotate brings from the layout back into the parts. Pins are matched by a pair
 * of numbers found in both streams, numbered entries by a single number, and attributes by routes
 * from a layout part's attribute to a part element's attribute. LayoutFixture supplies streams
 * that fit together; the failure cases alter them before Build writes the database.
 */
#include "pcbbridge/cordwin_bridge.h"
#include "pcbbridge/layout_backanno.h"
#include "pcbbridge/part_attributes.h"
#include "pcbbridge/tests/ddb_test_support.h"
#include "pcbbridge/tests/layout_elements.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ddb;
using namespace ddbtest;

namespace {

struct LayoutFixture {
    LayoutItems part_list;
    LayoutItems layout;
    int layout_version = kElementVersion;

    LayoutFixture()
    {
        // Code 1 is a part: element name, layout name, pin count, then for each pin its name, its
        // layout name and its pair. Here pin 1 has (0, 0) and pin 2 has (0, 1).
        part_list.I(1).S("r1").S("R1").I(2).S("1").S("").I(0).I(0).S("2").S("").I(0).I(1);
        part_list.I(1).S("r2").S("R2OLD").I(2).S("1").S("x").I(1).I(0).S("2").S("y").I(1).I(1);
        part_list.I(1).S("u1").S("").I(3).S("1").S("").I(2).I(0).S("2").S("").I(2).I(1).S("3").S("").I(2).I(2);
        // Build stores no part of this name, yet the run succeeds, unlike with r7 in the failure
        // cases.
        part_list.I(1).S("[frame]").S("").I(1).S("m").S("").I(9).I(9);
        // Code 2 is a numbered entry; its 5 is matched by the items 2, 5 under R5 in the layout.
        part_list.I(2).S("fid1").I(5);
        // Code 3 is a route: the value of $rlext on the layout's U7 goes to $rlext of u1.
        part_list.I(3).S("U7").S("$rlext").S("u1").S("$rlext");
        part_list.I(3).S("R5").S("$val").S("r1").S("$val");
        part_list.I(3).S("R5").S("$val").S("r2").S("$val"); // the same pair again: dropped
        part_list.I(0);

        layout.I(3).I(6).I(0).S("skipped");
        layout.I(1).S("R5").I(0).I(4).S("$val").S("4k7").I(9).Group().I(0);
        layout.I(1).S("U7").I(0).I(4).S("$rlext").S("ext").I(0);
        // In the layout, code 2 gives a part's name, second name and pin count, then items up to a
        // 0. Item 2 carries the number of a numbered entry; item 7 with its group is passed over.
        layout.I(2).S("R5").S("RES_0603").I(2).I(2).I(5).I(7).Group().I(0);
        // Item 3 carries a pin's pair. A has (0, 1), which is pin 2 of r1, and B has (0, 0), which
        // is pin 1, so r1 is the layout's R5.
        layout.S("A").I(0).I(3).I(0).I(1).I(0);
        layout.S("B").I(0).I(8).Group().I(3).I(0).I(0).I(0);
        layout.I(2).S("U7").S("SO8").I(3).I(0);
        layout.S("1").I(0).I(3).I(2).I(0).I(0);
        layout.S("2").I(0).I(3).I(2).I(1).I(0);
        // (-1, 5) matches no pin of the part list, so pin 3 of u1 keeps its empty name. The (7, 7)
        // of R9 matches none either, and neither is an error.
        layout.S("3").I(0).I(3).I(-1).I(5).I(0);
        layout.I(2).S("R9").S("").I(1).I(0).S("1").I(0).I(3).I(7).I(7).I(0);
        layout.I(0);
    }

    // Transfers r1, r2, u1 and stores the layout's elements.
    std::string Build(const std::string& name)
    {
        std::string path = ScratchPath(name);
        CordwinBridge bridge;
        for (const char* part : {"R1", "R2", "U1"})
            EXPECT_EQ(bridge.StorePart(part, "t"), 0);
        EXPECT_EQ(bridge.StorePin("R1", "1", "a"), 0);
        EXPECT_EQ(bridge.Write(path.c_str(), "main"), 0);
        EXPECT_EQ(bridge.SetAttribute(path.c_str(), "R1", "", "$val", "10k"), 0);
        // A successful run must replace this value with the layout name; a failed one must leave
        // it, which the failure cases check.
        EXPECT_EQ(bridge.SetAttribute(path.c_str(), "R1", "", "$", "stale"), 0);
        DdbAccess access;
        int handle = access.OpenDatabase(path, DdbOpenMode::Update);
        StoreLayoutElement(access, handle, kPartListClass, "board", part_list);
        StoreLayoutElement(access, handle, kLayoutClass, "board", layout, layout_version);
        StoreLayoutElement(access, handle, kBackannoMarkerClass, "board", LayoutItems().I(0));
        EXPECT_EQ(access.CloseDatabase(handle), 0);
        return path;
    }
};

// Gives the value only when GetAttribute answers 1, otherwise the answer in angle brackets, so
// that a missing record, <0>, can be told from one with an empty value.
std::string attribute(const std::string& path, const char* part, const char* sub, const char* name)
{
    CordwinBridge bridge;
    char value[kNameBufferSize] = "";
    int found = bridge.GetAttribute(path.c_str(), part, sub, name, value);
    return found == 1 ? std::string(value) : "<" + std::to_string(found) + ">";
}

} // namespace

TEST(LayoutBackannoTest, NamesAndPinsOfTheLayoutComeBack)
{
    LayoutFixture fixture;
    std::string path = fixture.Build("backanno.ddb");
    CordwinBridge bridge;
    ASSERT_EQ(bridge.BackAnnotate(path.c_str(), "board"), 0);
    struct Case {
        const char* part;
        const char* sub;
        const char* name;
        const char* value;
    };
    // r2 matches nothing in the layout: it takes R2OLD and x from the part list and gets no
    // $ulname. Its $val stays missing because its route was the repeated one.
    const Case cases[] = {
        {"r1", "", "$", "R5"}, {"r1", "", "$ulname", "RES_0603"}, {"r1", "1", "$", "B"},
        {"r1", "2", "$", "A"}, {"r1", "", "$val", "4k7"},         {"r1", "", "", "main"},
        {"u1", "", "$", "U7"}, {"u1", "", "$ulname", "SO8"},      {"u1", "2", "$", "2"},
        {"u1", "3", "$", ""},  {"u1", "", "$rlext", "ext"},       {"r2", "", "$", "R2OLD"},
        {"r2", "1", "$", "x"}, {"r2", "", "$ulname", "<0>"},      {"r2", "", "$val", "<0>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attribute(path, c.part, c.sub, c.name), c.value) << c.part << " " << c.sub << " " << c.name;
    char name[kNameBufferSize] = "";
    // ScanClass answers 1 when the class has no element, and 0 when it finds one.
    EXPECT_EQ(bridge.ScanClass(path.c_str(), name, kBackannoMarkerClass), 1) << "the markers are gone";

    DdbAccess access;
    int handle = access.OpenDatabase(path, DdbOpenMode::Read);
    BackannoTables tables;
    ASSERT_EQ(ReadBackannoPartList(access, handle, "board", tables), 0);
    // r1, r2, u1 and [frame]. The run has written the layout's names into the stored part list, so
    // the first entry now says R5 where the fixture put R1.
    ASSERT_EQ(tables.parts.size(), 4u);
    EXPECT_EQ(tables.parts[0].layout_name, "R5");
    EXPECT_EQ(tables.parts[0].pins[1].layout_name, "A");
    ASSERT_EQ(tables.numbered.size(), 1u);
    EXPECT_EQ(tables.numbered[0].name, "R5");
    EXPECT_EQ(tables.numbered[0].second, "RES_0603");
    ASSERT_EQ(tables.routes.size(), 2u) << "the repeated route is dropped";
    EXPECT_EQ(tables.routes[0].layout_part, "R5");
    access.CloseDatabase(handle);
    ExpectClean(path);

    // A second run replaces the "$" records instead of adding to them.
    PartAttributes before;
    handle = access.OpenDatabase(path, DdbOpenMode::Read);
    ASSERT_EQ(ReadPartAttributes(access, handle, "r1", before), 0);
    access.CloseDatabase(handle);
    // This run starts from the part list as already rewritten, and without the markers that the
    // first run removed.
    ASSERT_EQ(bridge.BackAnnotate(path.c_str(), "board"), 0);
    PartAttributes after;
    handle = access.OpenDatabase(path, DdbOpenMode::Read);
    ASSERT_EQ(ReadPartAttributes(access, handle, "r1", after), 0);
    access.CloseDatabase(handle);
    ASSERT_EQ(after.records.size(), before.records.size());
    for (std::size_t i = 0; i < after.records.size(); ++i) {
        EXPECT_EQ(after.records[i].name, before.records[i].name);
        EXPECT_EQ(after.records[i].value, before.records[i].value);
    }
}

TEST(LayoutBackannoTest, ConflictsAndMissingPiecesFailWithoutChanges)
{
    struct Case {
        const char* what;
        std::function<void(LayoutFixture&)> change;
        bool part_list_rewritten; // the failure comes after the part list is written
    };
    const Case cases[] = {
        {"two layout pins name one part-list pin",
         [](LayoutFixture& f) {
             // The new record has to stand before the terminator, which its last I(0) puts back.
             // Removing a single byte relies on a 0 item being stored in one byte.
             f.layout.bytes.pop_back(); // the final 0
             // The pin of R8 carries (0, 0), which pin B of R5 already claims.
             f.layout.I(2).S("R8").S("").I(1).I(0).S("1").I(0).I(3).I(0).I(0).I(0).I(0);
         },
         false},
        {"one numbered entry matched twice",
         [](LayoutFixture& f) {
             f.layout.bytes.pop_back();
             // Carries numbered entry 5 again, which R5 has already matched.
             f.layout.I(2).S("R8").S("").I(0).I(2).I(5).I(0).I(0);
         },
         false},
        {"a layout of version 0", [](LayoutFixture& f) { f.layout_version = 0; }, false},
        {"an unknown record code in the part list",
         [](LayoutFixture& f) {
             f.part_list.bytes.pop_back();
             f.part_list.I(4).I(0);
         },
         false},
        {"a part element that was never transferred",
         [](LayoutFixture& f) {
             f.part_list.bytes.pop_back();
             // The record itself is well formed, but Build stores no r7, so the failure comes only
             // when the part elements are looked up.
             f.part_list.I(1).S("r7").S("").I(0).I(0);
         },
         true},
    };
    for (const Case& c : cases) {
        LayoutFixture fixture;
        // Has to run before Build, which stores the streams and the layout version as they are at
        // that moment.
        c.change(fixture);
        std::string path = fixture.Build("conflict.ddb");
        std::string before = ReadBytes(path);
        CordwinBridge bridge;
        EXPECT_EQ(bridge.BackAnnotate(path.c_str(), "board"), -1) << c.what;
        if (!c.part_list_rewritten) {
            EXPECT_TRUE(ReadBytes(path) == before) << c.what;
        }
        // r1 stands before r7 in the part list, so a missing part further on must not leave
        // earlier ones changed.
        EXPECT_EQ(attribute(path, "r1", "", "$"), "stale") << c.what << ": no part element changed";
        char name[kNameBufferSize] = "";
        EXPECT_EQ(bridge.ScanClass(path.c_str(), name, kBackannoMarkerClass), 0) << c.what << ": markers stay";
        ExpectClean(path);
    }
    CordwinBridge bridge;
    LayoutFixture fixture;
    std::string path = fixture.Build("nolayout.ddb");
    // No elements are stored under this name; an empty element name and an empty path must fail as
    // well.
    EXPECT_EQ(bridge.BackAnnotate(path.c_str(), "other"), -1);
    EXPECT_EQ(bridge.BackAnnotate(path.c_str(), ""), -1);
    EXPECT_EQ(bridge.BackAnnotate("", "board"), -1);
}
