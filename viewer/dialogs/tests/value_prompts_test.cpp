// The rules of the prompt dialogs: the value grid's rows, scrolling, Tab
// keys and check on OK, and the checks of the single fields.
#include "viewer/dialogs/value_prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewerdlg {
namespace {

using Grid = AskValuesGrid;

// Builds a grid whose n descriptions and names have matching numbers from 1. The values start
// empty, which the check for missing values relies on.
Grid Items(int n)
{
    std::vector<std::string> descriptions, names;
    for (int i = 0; i < n; ++i) {
        descriptions.push_back("Description " + std::to_string(i + 1));
        names.push_back("v" + std::to_string(i + 1));
    }
    return Grid(descriptions, names);
}

// Reads the names of all rows, including those without an item, so that a comparison also covers
// the blank rows at the bottom.
std::vector<std::string> ShownNames(const Grid& grid)
{
    std::vector<std::string> shown;
    for (int r = 0; r < Grid::kRows; ++r)
        shown.push_back(grid.Name(r));
    return shown;
}

// Tab stores the text of the focused row first and then moves, scrolls or reports the end. Six
// items on four rows give first positions 0 to 2.
TEST(AskValuesGrid, SixItemsScrollOverZeroToTwoAndKeepTheirValues)
{
    Grid grid = Items(6);
    EXPECT_TRUE(grid.ScrollEnabled());
    EXPECT_EQ(grid.ScrollMax(), 2);
    EXPECT_EQ(grid.VisibleRows(), 4);

    // Down the rows, typing a value into each.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.Tab(false, "x" + std::to_string(r + 1)), Grid::TabMove::Moved);
    EXPECT_EQ(grid.FocusedRow(), 3);
    // In the bottom row the grid scrolls under the focus: the row stays 3 while the first item
    // goes from 0 to 1. The x4 just stored therefore appears one row higher, in row 2.
    EXPECT_EQ(grid.Tab(false, "x4"), Grid::TabMove::Scrolled);
    EXPECT_EQ(grid.First(), 1);
    EXPECT_EQ(grid.FocusedRow(), 3);
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"v2", "v3", "v4", "v5"}));
    EXPECT_EQ(grid.Value(2), "x4") << "the value typed before scrolling stays with its item";
    EXPECT_EQ(grid.Tab(false, "x5"), Grid::TabMove::Scrolled);
    // At first position 2, row 3 holds the sixth item. There is nothing left to scroll to, yet x6
    // is still stored, as the full list below shows.
    EXPECT_EQ(grid.Tab(false, "x6"), Grid::TabMove::AtEnd);
    EXPECT_EQ(grid.First(), 2);
    EXPECT_EQ(grid.Values(), (std::vector<std::string>{"x1", "x2", "x3", "x4", "x5", "x6"}));

    // And back up past the top.
    grid.SetFocusedRow(0);
    // With first position 2, row 0 shows item 3, so x3 belongs there. Two scrolls up reach
    // position 0, and the third Tab reports the end.
    EXPECT_EQ(grid.Tab(true, "x3"), Grid::TabMove::Scrolled);
    EXPECT_EQ(grid.Tab(true, "x2"), Grid::TabMove::Scrolled);
    EXPECT_EQ(grid.Tab(true, "x1"), Grid::TabMove::AtEnd);
    EXPECT_EQ(grid.First(), 0);
}

// Rows without an item must be inert: they show blanks, Tab does not enter them, and a commit into
// one neither stores a value nor lengthens the list.
TEST(AskValuesGrid, TwoItemsLeaveTheLowerRowsEmptyAndTheScrollBarOff)
{
    Grid grid = Items(2);
    EXPECT_FALSE(grid.ScrollEnabled());
    EXPECT_EQ(grid.ScrollMax(), 0);
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"v1", "v2", "", ""}));
    EXPECT_EQ(grid.Description(3), "");
    EXPECT_TRUE(grid.RowHasEdit(1));
    EXPECT_FALSE(grid.RowHasEdit(2));
    EXPECT_FALSE(grid.Scroll(Grid::ScrollCode::PageDown));
    EXPECT_EQ(grid.Tab(false, "a"), Grid::TabMove::Moved);
    EXPECT_EQ(grid.Tab(false, "b"), Grid::TabMove::AtEnd) << "no Tab into a row without an edit";
    EXPECT_EQ(grid.FocusedRow(), 1);
    grid.CommitRow(3, "ignored");
    EXPECT_EQ(grid.Values(), (std::vector<std::string>{"a", "b"}));
}

// Ten items on four rows allow first positions 0 to 6, and each case starts from 3. A page is four
// rows, so PageUp goes to -1 and is held at 0, while PageDown goes to 7 and is held at 6. Thumb
// positions are limited likewise: 40 becomes 6 and -3 becomes 0.
TEST(AskValuesGrid, ScrollCodesMoveTheFirstRowWithinItsRange)
{
    struct Case {
        Grid::ScrollCode code;
        int thumb;
        int first;
        bool changed;
    };
    const Case cases[] = {
        {Grid::ScrollCode::LineUp, 0, 2, true},      {Grid::ScrollCode::LineDown, 0, 4, true},
        {Grid::ScrollCode::PageUp, 0, 0, true},      {Grid::ScrollCode::PageDown, 0, 6, true},
        {Grid::ScrollCode::ThumbTrack, 5, 5, true},  {Grid::ScrollCode::ThumbTrack, 40, 6, true},
        {Grid::ScrollCode::ThumbTrack, -3, 0, true}, {Grid::ScrollCode::Other, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code) * 100 + c.thumb);
        Grid grid = Items(10);
        grid.Scroll(Grid::ScrollCode::ThumbTrack, 3);
        EXPECT_EQ(grid.Scroll(c.code, c.thumb), c.changed);
        EXPECT_EQ(grid.First(), c.first);
    }
}

// The third argument says that the focus is going to Cancel. The earlier value must survive, not
// be cleared.
TEST(AskValuesGrid, LeavingAnEditForCancelStoresNothing)
{
    Grid grid = Items(3);
    grid.CommitRow(0, "kept");
    grid.CommitRow(0, "dropped", true);
    EXPECT_EQ(grid.Value(0), "kept");
}

// Items 3 and 5 are left empty, and the first of them is reported. The index counts from 0 and the
// message from 1, so index 2 reads "item 3".
TEST(AskValuesGrid, OkNamesTheFirstItemWithoutAValue)
{
    Grid grid = Items(5);
    for (int r : {0, 1, 3})
        grid.CommitRow(r, "1");
    EXPECT_EQ(grid.FirstEmptyItem(), 2);
    EXPECT_EQ(Grid::MissingValueMessage(grid.FirstEmptyItem()), "A value has not been entered for item 3.");
    grid.CommitRow(2, "2");
    // One line down makes row 3 stand for index 4, the remaining gap. The result is an item index
    // and not a row, and -1 once no gap is left.
    grid.Scroll(Grid::ScrollCode::LineDown);
    EXPECT_EQ(grid.FirstEmptyItem(), 4);
    grid.CommitRow(3, "5");
    EXPECT_EQ(grid.FirstEmptyItem(), -1);
}

// The descriptions set the number of items. A shorter list of names leaves blanks instead of being
// read past its end.
TEST(AskValuesGrid, MissingNamesShowEmpty)
{
    Grid grid({"a", "b", "c"}, {"n1"});
    EXPECT_EQ(ShownNames(grid), (std::vector<std::string>{"n1", "", "", ""}));
    EXPECT_EQ(grid.Description(2), "c");
}

// Scale suffixes and spaces inside a pair are accepted. A pair needs both parentheses, in the
// right order, and a comma: "1,2" lacks the first, "(1 2)" the second, and ")1,(2)" has the
// characters in the wrong order.
TEST(PromptFields, RealOrComplexValues)
{
    for (const char* good : {"1k", "-2.5e-3", "(1k,-2)", "( 1 , 2meg )"})
        EXPECT_TRUE(ValidateRealOrComplex(good)) << good;
    for (const char* bad : {"", "abc", "(1 2)", "(1,2", "1,2", ")1,(2)"})
        EXPECT_FALSE(ValidateRealOrComplex(bad)) << bad;
}

// Both ends of a range belong to it. Surrounding spaces and a plus sign are accepted, but the
// whole text must be an integer, which refuses "5x" and "4.0". The eleven-digit number must be
// refused too and not wrap round into the range.
TEST(PromptFields, IntegerRanges)
{
    struct Case {
        const char* text;
        IntegerRange range;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"2", kCalcDigitsRange, std::nullopt},
        {"3", kCalcDigitsRange, 3},
        {"17", kCalcDigitsRange, 17},
        {"18", kCalcDigitsRange, std::nullopt},
        {"2", kLegendDigitsRange, std::nullopt},
        {" 8 ", kLegendDigitsRange, 8},
        {"9", kLegendDigitsRange, std::nullopt},
        {"0", kMaxScalesRange, std::nullopt},
        {"+20", kMaxScalesRange, 20},
        {"21", kMaxScalesRange, std::nullopt},
        {"", kMaxScalesRange, std::nullopt},
        {"5x", kMaxScalesRange, std::nullopt},
        {"4.0", kMaxScalesRange, std::nullopt},
        {"99999999999", kMaxScalesRange, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseIntegerInRange(c.text, c.range), c.value) << c.text;
    EXPECT_EQ(IntegerRangeMessage(kLegendDigitsRange), "Please enter an integer between 3 and 8.");
}

// The limits are those of a signed 16-bit integer, but the value is read as a double, so 12.5 and
// 1e3 pass and -32768.5 is just too low. Unlike the real or complex fields, this one takes no
// scale suffix: "1k" is refused.
TEST(PromptFields, SixteenBitNumbers)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    for (const Case& c : {Case{"-32768", -32768.0}, Case{"32767", 32767.0}, Case{"1e3", 1000.0}, Case{" 12.5 ", 12.5},
                          Case{"32768", std::nullopt}, Case{"-32768.5", std::nullopt}, Case{"abc", std::nullopt},
                          Case{"", std::nullopt}, Case{"1k", std::nullopt}})
        EXPECT_EQ(ParseNumberPromptValue(c.text), c.value) << c.text;
}

} // namespace
} // namespace viewerdlg
