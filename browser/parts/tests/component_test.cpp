// Components, component instances, packages and part lists: pinout and swap
// texts, gates, stored forms at the version gates.
#include "browser/parts/component.h"
#include "browser/parts/part.h"
#include "browser/parts/part_list.h"

#include "platform/paths.h"
#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

using namespace browser;

namespace {

// Stored at a drawing format level and read back as browser data of the
// version that level writes.
template <class T>
std::unique_ptr<T> RoundTrip(T& object, int level, int version)
{
    const BrowserStreamPass pass(version, level, false);
    return partstest::LoadObject<T>(partstest::StoreObject(object, pass), pass);
}

} // namespace

TEST(Components, PinoutTextIsTheInverseOfTheReader)
{
    // A line is the name, the gates split by semicolons, and attributes after a colon. "EMPTY ;1"
    // has a first gate without pins, which must survive so that the second gate keeps its place.
    for (const char* line :
         {"U1PKG 3 2 1 4 11;5 6 7 4 11:PKG=DIP14", "Q2N 1 2 3", "DUAL 1 2;3 4:PKG=SO8 MFG=X", "EMPTY ;1"}) {
        Component c;
        c.ReadPinoutLine(line);
        EXPECT_EQ(c.GetPinoutText(), line);
    }
    Component c;
    c.ReadPinoutLine("U1PKG 3 2 1 4 11;5 6 7 4 11:PKG=DIP14");
    // Pins are counted per gate: 4 and 11 belong to both gates, and the count is 5, not 8 or 10.
    // Without gates it is -1.
    EXPECT_EQ(c.GetGatePinCount(), 5);
    EXPECT_EQ(c.gates.size(), 2u);
    Component none;
    EXPECT_EQ(none.GetGatePinCount(), -1);
    // A name without a value is not written.
    c.attributes[0]->AddLine("ORPHAN");
    // Lines alternate name and value, so after PKG and DIP14 the third line has no partner and is
    // skipped.
    EXPECT_EQ(c.GetPinoutText(), "U1PKG 3 2 1 4 11;5 6 7 4 11:PKG=DIP14");
}

TEST(Components, SwapLines)
{
    Component c;
    c.ReadPinoutLine("U1PKG 1 2 3");
    EXPECT_EQ(c.GetSwapLine(), "");
    // With no attribute object yet, setting the swap line creates one. The text is stored behind a
    // *SWAP mark that GetSwapLine takes off again; a second call replaces the line.
    c.SetSwapLine("U1PKG 1,2");
    ASSERT_EQ(c.attributes.size(), 1u);
    EXPECT_EQ(c.attributes[0]->lines, std::vector<std::string>{"*SWAP U1PKG 1,2"});
    EXPECT_EQ(c.GetSwapLine(), "U1PKG 1,2");
    EXPECT_EQ(c.GetPinoutText(), "U1PKG 1 2 3") << "the swap line is no attribute pair";
    c.SetSwapLine("U1PKG 2,3");
    EXPECT_EQ(c.attributes[0]->lines, std::vector<std::string>{"*SWAP U1PKG 2,3"});

    Component d;
    d.ReadPinoutLine("P 1:PKG=TO92");
    // The old mark is found in lower case too. It is removed from the front and the new line goes
    // to the end, so PKG and TO92 stay a pair.
    d.attributes[0]->lines.insert(d.attributes[0]->lines.begin(), "*swap P 1,1");
    d.SetSwapLine("P 1,2");
    EXPECT_EQ(d.attributes[0]->lines, (std::vector<std::string>{"PKG", "TO92", "*SWAP P 1,2"}));
}

TEST(Components, InstancesAndPackages)
{
    ComponentInstance one(0, 1, 7);
    EXPECT_EQ(one.full, 1);
    ComponentInstance quad(2, 4, 9);
    EXPECT_EQ(quad.full, 0);
    // The second argument sets the number of gate slots and the third fills slot 0; 0xFFFFFFFF
    // marks a slot still free. One part therefore fills a single-gate instance but not this one.
    EXPECT_EQ(quad.gateParts, (std::vector<std::uint32_t>{9, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));

    // The number is the last run of digits, and a letter behind it is dropped from the prefix. No
    // digits give 1. Of twelve digits the last eight count, so 123456789012 gives 56789012.
    struct {
        const char* designator;
        const char* prefix;
        int number;
    } const references[] = {
        {"U12B", "U12", 12}, {"RX", "RX", 1}, {"A2U7", "A2U7", 7}, {"U123456789012", "U123456789012", 56789012}};
    for (const auto& r : references) {
        PartArray package;
        package.TakeReference(r.designator);
        EXPECT_EQ(package.refDes, r.prefix) << r.designator;
        EXPECT_EQ(package.refNumber, r.number) << r.designator;
    }
}

TEST(Components, StoredFormsAtTheVersionGates)
{
    Component c;
    c.ReadPinoutLine("U1PKG 3 2 1;5 6 7:PKG=DIP14");
    c.SetSwapLine("U1PKG 1,2");
    c.key = "LM324:LM324N";
    c.next = 3;
    c.first = 1;
    auto now = RoundTrip(c, 3, 18);
    EXPECT_EQ(now->GetPinoutText(), c.GetPinoutText());
    EXPECT_EQ(now->GetSwapLine(), "U1PKG 1,2");
    EXPECT_EQ(now->key, c.key);
    EXPECT_EQ(now->next, 3);
    EXPECT_EQ(now->first, 1);
    // The swap line lives in the attributes, so at level 2 it is lost with them, and the pinout
    // text ends before the colon.
    auto old = RoundTrip(c, 2, 16);
    EXPECT_TRUE(old->attributes.empty()) << "older streams carry no attributes";
    EXPECT_EQ(old->GetPinoutText(), "U1PKG 3 2 1;5 6 7");

    PartArray p;
    p.partNumber = "LM324N";
    p.refNumber = 4;
    p.refDes = "U4";
    p.instances.push_back(std::make_unique<ComponentInstance>(1, 4, 2));
    auto q = RoundTrip(p, 3, 18);
    EXPECT_EQ(q->partNumber, "LM324N");
    EXPECT_EQ(q->refDes, "U4");
    ASSERT_EQ(q->instances.size(), 1u);
    EXPECT_EQ(q->instances[0]->gateParts, p.instances[0]->gateParts);
    EXPECT_EQ(q->instances[0]->full, 0);

    CPartList list;
    list.partId = 5;
    list.nodeNames = {"a", "b", "0"};
    auto l = RoundTrip(list, 3, 18);
    EXPECT_EQ(l->partId, 5);
    EXPECT_EQ(l->nodeNames, list.nodeNames);
}
