// The sortable list: its rules headless, header sorting and kept column
// widths in the window offscreen.
#include "common/dialogs/list_rules.h"
#include "common/dialogs/ui/my_list_ctrl.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>

namespace korvalen {
namespace {

TEST(ListRules, HeaderClicksChooseColumnAndDirection)
{
    // One state runs through all the steps, so each result depends on the clicks before it. The
    // last click returns to column 2 and sorts ascending again: no direction is remembered per
    // column.
    ListSortState s;
    struct Step {
        int column;
        int sort_column;
        bool ascending;
    } steps[] = {{2, 2, true}, {2, 2, false}, {2, 2, true}, {0, 0, true}, {0, 0, false}, {2, 2, true}};
    for (const Step& step : steps) {
        s.HeaderClick(step.column);
        EXPECT_EQ(s.sort_column, step.sort_column);
        EXPECT_EQ(s.ascending, step.ascending) << "click on " << step.column;
    }
}

TEST(ListRules, RowsSortByTextWithoutRegardToCase)
{
    const std::vector<std::vector<std::string>> rows = {{"b", "2"}, {"C", "10"}, {"a", "1"}, {"B", "3"}};
    // rows is held by reference, so comparisons built from this lambda work only while rows is in
    // scope.
    const auto text = [&](int r, int c) { return rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; };
    // "b" in row 0 and "B" in row 3 compare equal, so 0 stays ahead of 3 here and in the
    // descending order below.
    EXPECT_EQ(SortedRowOrder(4, true, CompareTextsOfColumn(text, 0)), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(SortedRowOrder(4, false, CompareTextsOfColumn(text, 0)), (std::vector<int>{1, 0, 3, 2}));
    // Texts: "10" before "2".
    EXPECT_EQ(SortedRowOrder(4, true, CompareTextsOfColumn(text, 1)), (std::vector<int>{2, 1, 0, 3}));
    // An owner's comparison gets row indexes.
    const RowCompare numeric = [&](int a, int b) { return std::stoi(text(a, 1)) - std::stoi(text(b, 1)); };
    // As numbers the values run 1, 2, 3, 10, which are rows 2, 0, 3 and 1.
    EXPECT_EQ(SortedRowOrder(4, true, numeric), (std::vector<int>{2, 0, 3, 1}));
    EXPECT_EQ(CompareCellTexts("Abc", "aBC"), 0);
    EXPECT_TRUE(SortedRowOrder(0, true, numeric).empty());
}

TEST(ListRules, ColumnSelectionByClicks)
{
    // The columns cover x from 0 to 49, 50 to 79 and 80 to 99, so 100 is the first position to the
    // right of them.
    const std::vector<int> widths = {50, 30, 20};
    struct Case {
        bool first_selectable;
        int before;
        int x;
        int after;
        bool redraw;
    } cases[] = {
        {false, -1, 60, 1, true},   {false, 1, 60, 1, false}, // the same column again changes nothing
        {false, 1, 10, -1, true},   {true, 1, 10, 0, true},   // column 0 only when selectable
        {false, 2, 100, -1, false},                           // right of the last: none, no redraw
        {false, -1, 79, 1, true},   {false, -1, 80, 2, true},
    };
    for (const Case& c : cases) {
        // The braces fill the fields in declaration order: enabled, first_selectable, selected.
        ColumnSelection s{true, c.first_selectable, c.before};
        EXPECT_EQ(s.Click(widths, c.x), c.redraw) << c.x;
        EXPECT_EQ(s.selected, c.after) << c.x;
    }
    ColumnSelection off{false, false, -1};
    // x = 60 lies over column 1, but a disabled selection returns before it looks for a column.
    EXPECT_FALSE(off.Click(widths, 60));
    EXPECT_EQ(off.selected, -1);
}

TEST(ListRules, HighlightedCells)
{
    ColumnSelection columns{true, false, 2};
    ColumnSelection none{true, false, -1};
    // Empty rules mean neither plain selection nor column selection, so a selected row lights up
    // in each of its cells.
    EXPECT_TRUE(CellHighlighted(true, 0, {}));
    EXPECT_FALSE(CellHighlighted(false, 0, {}));
    EXPECT_FALSE(CellHighlighted(true, 0, {true, nullptr}));
    EXPECT_TRUE(CellHighlighted(true, 2, {false, &columns}));
    EXPECT_FALSE(CellHighlighted(true, 1, {false, &columns}));
    // Column selection is on but nothing is picked, so the rule for the whole row applies again.
    EXPECT_TRUE(CellHighlighted(true, 1, {false, &none}));
}

TEST(ListRules, TooWideTextsEndInDots)
{
    // Ten pixels a character keep the sums simple. "abcdefgh" in a cell of 84 has room for 80 and
    // is exactly 80 wide, which is not narrower, so it is cut; "abcde..." is also 80 wide, and
    // that is allowed.
    const auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
    struct Case {
        const char* text;
        int cell;
        const char* shown;
    } cases[] = {
        {"abc", 35, "abc"},  // 30 < 31
        {"abc", 34, "a..."}, // not even one character fits: one is kept
        {"abcdef", 94, "abcdef"}, {"abcdefgh", 84, "abcde..."},
        {"x", 10, "x..."},        {"", 2, "..."}, // even nothing does not fit in a 2-pixel cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitCellText(c.text, c.cell, width), c.shown) << c.text << " in " << c.cell;
}

// Supplies a temporary registry for the tests that keep column widths. The lists are local to each
// test body, so they are gone before the hive is.
struct ListWindow : ::testing::Test {
    testsupport::TemporaryHive hive;

    static void fill(CMyListCtrl& list)
    {
        list.setColumnCount(2);
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, const char*>>{{"beta", "2"}, {"Alpha", "3"}, {"gamma", "1"}}) {
            // Giving the list as parent appends the item as a new row and makes the list its
            // owner, so nothing here has to delete it.
            auto* item = new QTreeWidgetItem(&list);
            item->setText(0, name);
            item->setText(1, value);
        }
    }
    // Reads one column from top to bottom in the order the rows have now, which shows the effect
    // of a sort.
    static std::vector<std::string> column(const CMyListCtrl& list, int c)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            out.push_back(list.GetItemText(i, c));
        return out;
    }
};

TEST_F(ListWindow, HeaderClicksSortAndReverse)
{
    CMyListCtrl list;
    fill(list);
    list.SelectItem(1); // "Alpha" stays selected wherever it goes
    // Emitting the header's own signal stands for a click, so the test needs no mouse position.
    emit list.header()->sectionClicked(0);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(list.GetNextSelected(-1), 0);
    emit list.header()->sectionClicked(0);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"gamma", "beta", "Alpha"}));
    EXPECT_EQ(list.GetNextSelected(-1), 2);
    // Column 0 was left descending, yet the newly clicked column starts ascending.
    emit list.header()->sectionClicked(1);
    EXPECT_EQ(column(list, 1), (std::vector<std::string>{"1", "2", "3"}));
    // The list has three rows and two columns, so neither this cell nor the next exists; both read
    // as empty text.
    EXPECT_EQ(list.GetItemText(7, 0), "");
    EXPECT_EQ(list.GetItemText(0, 5), "");
}

TEST_F(ListWindow, ColumnWidthsSurviveTheList)
{
    {
        CMyListCtrl list;
        fill(list);
        // Nothing is stored under this key yet. The call also tells the list where to keep its
        // widths: 123 and 45 are written when the list is destroyed at the end of the block,
        // without an explicit save.
        list.RestoreColumnWidths("Software\\Korvalen\\Test\\Widths");
        list.setColumnWidth(0, 123);
        list.setColumnWidth(1, 45);
    }
    CMyListCtrl again;
    fill(again);
    again.setColumnWidth(1, 77);
    again.setColumnCount(1); // the stored second width has no column now
    // Two widths are stored but only one column is left; the surplus width is no error and adds no
    // column.
    EXPECT_EQ(again.RestoreColumnWidths("Software\\Korvalen\\Test\\Widths"), platform::RegError::Success);
    EXPECT_EQ(again.columnWidth(0), 123);
    EXPECT_EQ(again.columnCount(), 1);
    // A key without values leaves the widths as created.
    CMyListCtrl fresh;
    fill(fresh);
    fresh.setColumnWidth(0, 66);
    fresh.RestoreColumnWidths("Software\\Korvalen\\Test\\Other");
    EXPECT_EQ(fresh.columnWidth(0), 66);
}

} // namespace
} // namespace korvalen

KORVALEN_TEST_APPLICATION(QApplication);
