// The pin grid of a footprint definition and its "*PINOUT" and "*SWAP" lines.
#include "browser/components/pin_assignment.h"

#include <gtest/gtest.h>

using namespace browser::components;

namespace {

// OUT, IN-, IN+ in two slots and the extra pin V+ on 8.
PinGrid DualAmplifier()
{
    PinGrid grid;
    grid.partSlots = 2;
    grid.rows = {
        {"OUT", false, {"1", "7"}}, {"IN-", false, {"2", "6"}}, {"IN+", false, {"3", "5"}}, {"V+", true, {"8", "8"}}};
    return grid;
}

TEST(BuildPinoutLine, LinesAndWhatBlocksThem)
{
    const PinGrid dual = DualAmplifier();
    PinGrid noExtras = dual;
    noExtras.rows.pop_back();
    PinGrid twoExtras = dual;
    twoExtras.rows.push_back({"$GND", true, {"4", "4"}});
    PinGrid holeInSlotB = dual;
    holeInSlotB.rows[1].pins[1].clear();
    PinGrid holeInExtra = dual;
    holeInExtra.rows[3].pins[0].clear();
    const struct {
        const char* footprint;
        const PinGrid* grid;
        const char* line;
        const char* error;
    } cases[] = {
        {"DIP8", &dual, "DIP8 1 2 3; 7 6 5: V+=8", ""},
        {"DIP8", &noExtras, "DIP8 1 2 3; 7 6 5", ""},
        {"DIP8", &twoExtras, "DIP8 1 2 3; 7 6 5: V+=8 $GND=4", ""},
        {"", &dual, "", "The footprint must be given a name."},
        {"-", &dual, "", "The footprint must be given a name."},
        {"DIP8", &holeInSlotB, "", "All pin assignments must be filled in."},
        {"DIP8", &holeInExtra, "", "All pin assignments must be filled in."},
    };
    for (const auto& c : cases) {
        const PinoutLine pinout = BuildPinoutLine(c.footprint, *c.grid);
        EXPECT_EQ(pinout.line, c.line) << c.line << c.error;
        EXPECT_EQ(pinout.error, c.error) << c.line << c.error;
    }
}

TEST(SwapGroups, PerSlotOrCurrentColumnAndTheLine)
{
    PinGrid grid = DualAmplifier();
    grid.SetSlots(3);
    grid.rows[0].pins[2] = "14";
    grid.rows[1].pins[2] = "13";
    grid.rows[2].pins[2] = "12";
    std::vector<SwapGroup> groups;
    EXPECT_FALSE(MakeSelectedPinsSwappable(grid, {1}, -1, groups));
    // no current column: one group per slot
    EXPECT_TRUE(MakeSelectedPinsSwappable(grid, {1, 2}, -1, groups));
    EXPECT_EQ(groups.size(), 3u);
    EXPECT_EQ(BuildSwapLine("DIP14", 3, groups), "DIP14 2 3; 6 5; 13 12");
    // the same selection again adds nothing
    EXPECT_FALSE(MakeSelectedPinsSwappable(grid, {1, 2}, -1, groups));
    // the current column only; groups of one slot are joined by ", "
    EXPECT_TRUE(MakeSelectedPinsSwappable(grid, {0, 2}, 2, groups));
    EXPECT_EQ(groups.back().slot, 2);
    EXPECT_EQ(BuildSwapLine("DIP14", 3, groups), "DIP14 2 3; 6 5, 7 5; 13 12");
    EXPECT_EQ(BuildSwapLine("DIP14", 3, {}), "DIP14 ");
}

TEST(PinGrid, ColumnsEditingAndTab)
{
    EXPECT_EQ(PartColumnTitle(1, 2), "A Part");
    EXPECT_EQ(PartColumnTitle(8, 8), "H Part");
    EXPECT_EQ(PartColumnTitle(10, 10), "J");

    PinGrid grid = DualAmplifier();
    grid.rows.push_back({"$VCC", true, {"4", "4"}});
    const struct {
        int row;
        int column;
        bool editable;
    } cells[] = {{0, 0, false}, {0, 1, true},  {2, 2, true},  {3, 0, true},  {4, 0, false},
                 {4, 1, true},  {5, 1, false}, {0, 3, false}, {-1, 1, false}};
    for (const auto& c : cells)
        EXPECT_EQ(CellEditable(grid, c.row, c.column), c.editable) << c.row << ',' << c.column;

    CommitCellEdit(grid, 3, 2, "9"); // an extra pin has one number in every slot
    EXPECT_EQ(grid.rows[3].pins, (std::vector<std::string>{"9", "9"}));
    CommitCellEdit(grid, 0, 2, "17");
    EXPECT_EQ(grid.rows[0].pins, (std::vector<std::string>{"1", "17"}));
    CommitCellEdit(grid, 3, 0, "VDD");
    EXPECT_EQ(grid.rows[3].name, "VDD");
    CommitCellEdit(grid, 0, 0, "X"); // port names stay
    EXPECT_EQ(grid.rows[0].name, "OUT");

    const std::optional<GridCell> down = NextCell(grid, {1, 1});
    ASSERT_TRUE(down);
    EXPECT_EQ(down->row, 2);
    EXPECT_EQ(down->column, 1);
    const std::optional<GridCell> across = NextCell(grid, {4, 1});
    ASSERT_TRUE(across);
    EXPECT_EQ(across->row, 0);
    EXPECT_EQ(across->column, 2);
    EXPECT_FALSE(NextCell(grid, {4, 2}));

    grid.SetSlots(1);
    EXPECT_EQ(grid.rows[0].pins, (std::vector<std::string>{"1"}));
    grid.SetSlots(200);
    EXPECT_EQ(grid.partSlots, kMaxPartSlots);
}

TEST(PinAssignmentTexts, MessagesAndGroupNumbers)
{
    EXPECT_EQ(NoSpacesMessage("footprint name", "DIP 8"), "The footprint name \"DIP 8\" may not contain spaces.");
    EXPECT_EQ(NoSpacesMessage("", "a b"), "The string \"a b\" may not contain spaces.");
    EXPECT_EQ(NoSpacesMessage("footprint name", "DIP8"), "");
    EXPECT_EQ(WhichPartsQuestion("SO8", "DIP8"),
              "You have defined a new footprint 'SO8'.\r\nDo you want to use this footprint for only this part.\r\n"
              "or for all parts now using the 'DIP8' footprint?");

    int nextFree = 7;
    const std::vector<int> numbers = NumberInGroups(7, 2, {3, 5}, [&nextFree] { return nextFree++; });
    EXPECT_EQ(numbers, (std::vector<int>{3, 3, 5, 5, 7, 7, 8}));
    EXPECT_EQ(NumberInGroups(3, 4, {}, [] { return 1; }), (std::vector<int>{1, 1, 1}));
}

} // namespace

namespace {

// A part database's records as the catalogue writes them: five fields, an
// optional flag byte, a carriage return each.
constexpr const char* kTypeRecords = "LM358;LM358x;Opamp;Dual;Low power dual op amp  \x02\r"
                                     "LM358;LM358;Opamp;Dual;Low power dual op amp  \x03\r"
                                     "TL072;TL072;Opamp;JFET;Dual JFET op amp\r"
                                     "2N2222;2N2222;BJT;NPN\r";

} // namespace

TEST(PartTypeFields, TheRecordOfThePartNumberAndKind)
{
    const struct {
        const char* partText;
        const char* kind;
        PartTypeFields fields;
    } cases[] = {
        // The first hit names another kind: the search goes on to the next.
        {"LM358", "LM358", {"Opamp", "Dual", "Low power dual op amp"}},
        {"LM358", "LM358x", {"Opamp", "Dual", "Low power dual op amp"}},
        {"lm358", "LM358", {"Opamp", "Dual", "Low power dual op amp"}}, // letters match without case
        {"TL072", "TL072", {"Opamp", "JFET", "Dual JFET op amp"}},
        {"2N2222", "2N2222", {"BJT", "NPN", ""}}, // a record without a description
        {"TL072", "TL071", {}},                   // no record of that kind
        {"BC547", "BC547", {}},                   // not in the database
        {"", "R", {}},
    };
    for (const auto& c : cases) {
        const PartTypeFields got = FindPartTypeFields(kTypeRecords, c.partText, c.kind);
        EXPECT_EQ(got.type, c.fields.type) << c.partText << " " << c.kind;
        EXPECT_EQ(got.subType, c.fields.subType) << c.partText << " " << c.kind;
        EXPECT_EQ(got.details, c.fields.details) << c.partText << " " << c.kind;
    }
}

// The swap line of a definition read back into groups, each with the slot
// whose column holds its pins, so that adding a group keeps the old ones.
TEST(SwapGroups, ReadBackFromTheLineOfADefinition)
{
    PinGrid grid = DualAmplifier();
    const struct {
        const char* line;
        std::vector<std::pair<std::string, int>> groups;
    } cases[] = {
        {"DIP8 2 3; 6 5", {{"2 3", 1}, {"6 5", 2}}},
        {"DIP8 6 5", {{"6 5", 2}}}, // a slot without groups has no part in the line
        {"DIP8 2 3, 1 2; 6 5", {{"2 3", 1}, {"1 2", 1}, {"6 5", 2}}},
        {"DIP8 ", {}},
        {"", {}},
        {"DIP8 9 10", {{"9 10", 1}}}, // pins of no column stay in the first slot
    };
    for (const auto& c : cases) {
        const std::vector<SwapGroup> groups = ReadSwapGroups(c.line, grid);
        ASSERT_EQ(groups.size(), c.groups.size()) << c.line;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].pins, c.groups[i].first) << c.line;
            EXPECT_EQ(groups[i].slot, c.groups[i].second) << c.line;
        }
        if (std::string(c.line).size() > 5) {
            EXPECT_EQ(BuildSwapLine("DIP8", grid.partSlots, groups), c.line) << "the line is made again as it was";
        }
    }
}
