/*
 * Tests the renumbering of reference designators, by location on the page and by clicking parts
 * one after another. The renumbering code reaches parts through the RefDesParts interface, so a
 * table in memory can serve as the source: a test adds parts, hands their ids to the renumbering
 * and reads the new numbers back from the same table. Automatic renumbering sorts a page's entries
 * by cell and carries its counters to the next page, while manual renumbering counts in click
 * order. One test uses a real drawing, because a test point is named after the part it is attached
 * to and that change must be undoable.
 */
#include "schematic/dialogs/refdes_numbering.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/continuation.h"
#include "schematic/model/page.h"
#include "schematic/tests/test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace schematic {
namespace {

// Parts kept in a table: designator = letter + number (package parts get a
// letter suffix only in the browser; here the number is enough).
class TableParts : public RefDesParts {
public:
    // The tests fill this by position, so the member order matters: {'R', 0, 0, 1, "", "RIN"} sets
    // letter, number, package index, package size, name and fixed designator. The defaults
    // describe a part alone in its package, which is why {'R', 7} is enough for R7.
    struct Part {
        char letter;
        std::int32_t number;
        std::int32_t pkgIndex = 0;
        std::int32_t pkgSize = 1;
        std::string name = "";
        std::string fixedRefDes = ""; // a designator without a number
    };
    std::int32_t Add(Part p)
    {
        parts.push_back(p);
        // The id is the part's index in the table, so ids stay good as long as parts are appended
        // and never removed.
        return static_cast<std::int32_t>(parts.size()) - 1;
    }
    std::string RefDes(std::int32_t id) override
    {
        // at() throws for an id outside the table. A negative id turns into a huge index in the
        // cast and throws as well.
        const Part& p = parts.at(static_cast<std::size_t>(id));
        return p.fixedRefDes.empty() ? std::string(1, p.letter) + std::to_string(p.number) : p.fixedRefDes;
    }
    // The letter's character code is the key, so R and C parts have different keys and are counted
    // apart.
    std::int32_t PartKey(std::int32_t id) override { return parts.at(static_cast<std::size_t>(id)).letter; }
    std::int32_t RefNum(std::int32_t id) override { return parts.at(static_cast<std::size_t>(id)).number; }
    std::int32_t PkgIndex(std::int32_t id) override { return parts.at(static_cast<std::size_t>(id)).pkgIndex; }
    std::int32_t PkgSize(std::int32_t id) override { return parts.at(static_cast<std::size_t>(id)).pkgSize; }
    std::string PartName(std::int32_t id) override { return parts.at(static_cast<std::size_t>(id)).name; }
    void SetRefNum(std::int32_t id, std::int32_t number, std::int32_t index) override
    {
        // Number and index are written together because parts of one package share the number and
        // differ in the index. Just the table changes here; designator strings held by a drawing
        // stay as they were.
        Part& p = parts.at(static_cast<std::size_t>(id));
        p.number = number;
        p.pkgIndex = index;
    }
    std::string Label(std::int32_t id)
    {
        // Adds the package index for parts in a package of several, so the two halves of U1 read
        // "U1/0" and "U1/1" while a single part reads "R1".
        return RefDes(id) + (PkgSize(id) > 1 ? "/" + std::to_string(PkgIndex(id)) : "");
    }
    std::vector<Part> parts;
};

TEST(RefDesSortList, OrdersRowsFromTheTopThenLeftToRightThenByX)
{
    // Origin at the page's top-left; y grows upward, so rows go down.
    RefDesSortList list({0, 0});
    // The expected order compares row, then column, then x. The column edge lies between x 2000
    // (column 0) and 2600 (column 1). Ids are given out of order, so the result cannot come from
    // the order of insertion.
    struct Case {
        std::int32_t id;
        Point32 centre;
    } placed[] = {
        {0, {6000, -6000}}, // row 2, column 2
        {1, {100, -100}},   // row 0, column 0
        {2, {5100, -3000}}, // row 1, column 2
        {3, {2600, -200}},  // row 0, column 1
        {4, {2000, -500}},  // row 0, column 0, right of id 1
        {5, {1500, -900}},  // row 0, column 0, between 1 and 4
        {6, {1500, -100}},  // same cell and x as 5: after it
        {-1, {0, 0}},       // no part: ignored
    };
    for (const Case& c : placed)
        list.Add(RefDesEntry{nullptr, nullptr, c.id, c.centre});
    std::vector<std::int32_t> order;
    for (const auto& [key, e] : list)
        order.push_back(e.partId);
    // Ids 5 and 6 share a cell and an x, so the one added first stays first, although 6 lies
    // higher on the page: y counts for the row and not within it.
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 5, 6, 4, 3, 2, 0}));
}

TEST(RefDesAutomatic, NumbersByLocationAcrossPages)
{
    platform::ScopedRecordingMessages messages;
    TableParts t;
    const std::int32_t r7 = t.Add({'R', 7}), c2 = t.Add({'C', 2}), r3 = t.Add({'R', 3});
    const std::int32_t rin = t.Add({'R', 0, 0, 1, "", "RIN"});
    const std::int32_t onNext = t.Add({'R', 9});
    const std::int32_t u1 = t.Add({'U', 5, 0, 2, "LM358"}), u2 = t.Add({'U', 6, 0, 2, "LM358"});
    const std::int32_t u3 = t.Add({'U', 8, 0, 2, "LM358"});
    const std::int32_t tp = t.Add({'Y', 4});
    // One object serves both pages, since the counters live in it. A new object for the second
    // page would start at R1 again.
    AutomaticRenumbering a(t, {0, 0});
    const auto first = a.RenumberPage({{nullptr, nullptr, r7, {100, -100}},
                                       {nullptr, nullptr, c2, {3000, -3000}},
                                       {nullptr, nullptr, r3, {6000, -6000}},
                                       {nullptr, nullptr, rin, {200, -100}},
                                       {nullptr, nullptr, tp, {300, -100}}});
    EXPECT_EQ(t.Label(r7), "R1");
    EXPECT_EQ(t.Label(c2), "C1");
    EXPECT_EQ(t.Label(r3), "R2");
    EXPECT_EQ(t.Label(rin), "RIN") << "a designator without a number stays";
    EXPECT_EQ(t.Label(tp), "Y4") << "test points keep their designators";
    // Three entries come back for five parts: R7, C2 and R3. The count matters for RIN, whose
    // label would read the same even if a number had been stored for it.
    ASSERT_EQ(first.size(), 3u);
    // Results follow the sorted order, and the part at (100, -100) comes first. Its old number is
    // kept in the result, since the table already holds 1.
    EXPECT_EQ(first[0].oldNumber, 7);
    // U5, U6 and U8 share a name and a package size of 2, and they lie left to right. The first
    // two fill U1 as index 0 and 1, and the third opens U2 at index 0.
    const auto second = a.RenumberPage({{nullptr, nullptr, onNext, {100, -100}},
                                        {nullptr, nullptr, u1, {9000, -100}},
                                        {nullptr, nullptr, u2, {9100, -100}},
                                        {nullptr, nullptr, u3, {9200, -100}}});
    EXPECT_EQ(t.Label(onNext), "R3") << "a second page continues the counters";
    EXPECT_EQ(t.Label(u1), "U1/0");
    EXPECT_EQ(t.Label(u2), "U1/1") << "the second part of a package shares its number";
    EXPECT_EQ(t.Label(u3), "U2/0") << "a third part of that name starts a new number";
    EXPECT_EQ(second.size(), 4u) << "parts of the first page are not renumbered again";
    EXPECT_EQ(a.TestPoints().size(), 1u) << "a test point is met once, not once per page";
}

// On a drawing, a pin test point is named after the part it measures, as
// one undo step, and a loose one is reported and left as it is.
TEST(RefDesAutomatic, TestPointsTakeTheNamesOfWhatTheyMeasure)
{
    test::DrawingFixture f;
    TableParts t;
    const std::int32_t r = t.Add({'R', 5}), probe = t.Add({'Y', 2}), loose = t.Add({'Y', 7});
    CDravPart* resistor = f.PlacePart(2540, -2540, 0, r);
    const auto addPinTestPoint = [&](std::int32_t id, CDravPart* part) {
        auto owned = std::make_unique<CDravCPTestPt>();
        owned->ConstructOnLayer(&f.Layer(), f.cont, id, 3, part, -1);
        // The plain pointer is taken before the move, because afterwards the page's side holds the
        // item and owned is empty.
        CDravCPTestPt* raw = owned.get();
        f.Page().AddItemWithUndo(std::move(owned), 0);
        return raw;
    };
    CDravCPTestPt* attached = addPinTestPoint(probe, resistor);
    CDravCPTestPt* unattached = addPinTestPoint(loose, nullptr);
    // The two test points must differ in being attached, or the different outcomes below would
    // prove nothing.
    ASSERT_EQ(attached->m_part, resistor);
    ASSERT_EQ(unattached->m_part, nullptr);
    f.drawing->SetPartString(r, "R5");
    f.drawing->SetPartString(probe, "Y2");
    // The drawing says I7 while the table would say Y7, so the message expected below shows that
    // the drawing's string is the one reported.
    f.drawing->SetPartString(loose, "I7");

    RenumberDrawingByLocation(*f.drawing, t, {0, 0});
    ASSERT_TRUE(f.browser->Last(51));
    // The new name is "I" plus the resistor's designator in the drawing, R5. The table's number
    // for it becomes 1, but SetRefNum does not touch the drawing's strings.
    EXPECT_EQ(f.browser->Last(51)->text, (std::vector<std::string>{std::to_string(probe), "IR5"}));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "Test Point I7 is not connected.\r\nIt will be skipped.");
    EXPECT_EQ(t.Label(r), "R1");

    // Undo gives the test point its designator back before the part's number.
    ASSERT_TRUE(f.Page().Undo(nullptr));
    EXPECT_EQ(f.browser->Last(51)->text, (std::vector<std::string>{std::to_string(probe), "Y2"}));
    EXPECT_EQ(f.drawing->GetPartString(probe), "Y2");
}

TEST(RefDesManual, ClickedPartsTakeTheNextNumberOfTheirLetter)
{
    struct Case {
        const char* name;
        int type;
        bool startFromFirst;
        std::vector<TableParts::Part> parts; // clicked in this order
        std::vector<std::string> labels;
        int beeps;
    };
    const Case cases[] = {
        {"all types", 0, false, {{'R', 5}, {'C', 3}, {'R', 7}}, {"R1", "C1", "R2"}, 0},
        {"resistors from the first clicked", 18, true, {{'R', 5}, {'R', 2}, {'C', 3}}, {"R5", "R6", "C3"}, 1},
        {"resistors from 1", 18, false, {{'R', 5}, {'R', 2}}, {"R1", "R2"}, 0},
        {"a two-part package",
         0,
         false,
         {{'U', 4, 0, 2, "LM358"}, {'U', 9, 0, 2, "LM358"}, {'U', 2, 0, 2, "LM358"}},
         {"U1/0", "U1/1", "U2/0"},
         0},
    };
    for (const Case& c : cases) {
        // Recorder, table and renumbering are new for each case, so neither counters nor beeps
        // carry over.
        platform::ScopedRecordingMessages messages;
        TableParts t;
        ManualRenumbering m(t);
        m.SetType(c.type);
        m.SetStartFromFirst(c.startFromFirst);
        EXPECT_EQ(m.StartButtonsEnabled(), c.type > 0) << c.name;
        std::vector<std::string> labels;
        for (const auto& p : c.parts) {
            const std::int32_t id = t.Add(p);
            m.Assign(id);
            // The label is read right after the click, so it shows what this one assignment did.
            labels.push_back(t.Label(id));
        }
        EXPECT_EQ(labels, c.labels) << c.name;
        EXPECT_EQ(static_cast<int>(messages.beeps.size()), c.beeps) << c.name;
    }
}

TEST(RefDesManual, TypeListHas27EntriesInLetterOrder)
{
    const auto& names = ManualRenumbering::TypeNames();
    ASSERT_EQ(names.size(), 27u);
    EXPECT_EQ(names[0], " All Types");
    // Entry 0 is the one for all types, so the letters start at 1: entry 1 begins with 'A' and
    // entry 26 with 'Z'.
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_EQ(names[i][0], static_cast<char>('A' + i - 1)) << names[i];
}

} // namespace
} // namespace schematic
