// Lists that scroll together: the rules headless, then the list box with a
// partner offscreen.
#include "common/dialogs/linked_lists.h"
#include "common/dialogs/ui/linked_list_box.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

namespace korvalen {
namespace {

TEST(LinkedListRules, FirstRowThatShowsARow)
{
    // 20 rows, 5 shown, first row 8: rows 8 to 12 are on screen.
    const ListRows rows{20, 5, 8, -1};
    struct Case {
        int row;
        int top;
    } cases[] = {{8, 8}, {12, 8}, {7, 7}, {0, 0}, {13, 9}, {19, 15}};
    // A row above the window becomes its top row, and one below it becomes its last: row 13 with 5
    // rows shown gives 13 - 5 + 1 = 9.
    for (const Case& c : cases)
        EXPECT_EQ(TopRowShowing(rows, c.row), c.top) << "row " << c.row;
    EXPECT_EQ(LastTopRow(rows), 15);
    // Three rows in a window of five would give -2; the result stops at 0.
    EXPECT_EQ(LastTopRow(ListRows{3, 5, 0, -1}), 0);
}

TEST(LinkedListRules, PartnersFollowTheLeadersFirstRowAsFarAsTheyScroll)
{
    // The second partner has only 10 rows with 5 shown, so it stops at row 5 while the other lists
    // go on to 15.
    LinkedLists lists{{20, 5, 0, -1}, {{20, 5, 0, -1}, {10, 5, 0, -1}}};
    struct Step {
        int scrollTo;
        int own, first, second;
    } steps[] = {{3, 3, 3, 3}, {12, 12, 12, 5}, {40, 15, 15, 5}, {-4, 0, 0, 0}};
    // The steps run on the same lists, so the last one has to bring them back from the far end.
    for (const Step& step : steps) {
        lists.Scroll(step.scrollTo);
        EXPECT_EQ(lists.own.top, step.own) << "scroll to " << step.scrollTo;
        EXPECT_EQ(lists.partners[0].top, step.first) << "scroll to " << step.scrollTo;
        EXPECT_EQ(lists.partners[1].top, step.second) << "scroll to " << step.scrollTo;
    }
}

TEST(LinkedListRules, SelectingShowsTheRowAndAlignsPartnersOrChangesNothing)
{
    struct Case {
        int index;
        int result, selected, top, partnerTop;
    } cases[] = {
        {17, 17, 17, 13, 7}, // below the window: scrolled just far enough
        {2, 2, 2, 2, 2},     // above it
        {10, 10, 10, 6, 6},  // already shown: no scrolling
        {-1, kListError, -1, 6, 6},
        {20, kListError, 4, 6, 0}, // no such row: nothing changes
        {-7, kListError, 4, 6, 0},
    };
    for (const Case& c : cases) {
        // Each case starts with rows 6 to 10 on screen and row 4 selected. Row 17 needs top 17 - 5
        // + 1 = 13, while the partner with its 12 rows stops at 7. Index -1 clears the selection
        // and aligns the partner at 6 although it returns kListError; a refused index leaves the
        // partner at 0.
        LinkedLists lists{{20, 5, 6, 4}, {{12, 5, 0, -1}}};
        EXPECT_EQ(lists.SetCurSel(c.index), c.result) << "select " << c.index;
        EXPECT_EQ(lists.own.selected, c.selected) << "select " << c.index;
        EXPECT_EQ(lists.own.top, c.top) << "select " << c.index;
        EXPECT_EQ(lists.partners[0].top, c.partnerTop) << "select " << c.index;
    }
}

// A linked list of 30 rows and a partner of 30, each showing a few rows.
class LinkedListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 30; ++i) {
            names.addItem(QString("n%1").arg(i));
            numbers.addItem(QString::number(i + 1));
        }
        // The cast gives both entries the same pointer type, without which the braced list would
        // not compile.
        for (QListWidget* list : {static_cast<QListWidget*>(&names), &numbers}) {
            list->resize(120, 100);
            list->show();
        }
        names.SetPartners(&numbers);
        // Pending layout events are handled first, so the scroll range is up to date. The check
        // after it makes sure there is something to scroll; otherwise the positions compared in
        // the tests could all be 0.
        QApplication::processEvents();
        ASSERT_GT(names.verticalScrollBar()->maximum(), 0);
    }
    // With scrolling by whole items, the scroll bar's value is the index of the first row shown.
    int top(const QListWidget& list) const { return list.verticalScrollBar()->value(); }

    CLinkedListBox names;
    QListWidget numbers;
};

TEST_F(LinkedListBoxTest, ScrollingTheListScrollsThePartner)
{
    names.verticalScrollBar()->setValue(9);
    EXPECT_EQ(top(names), 9);
    EXPECT_EQ(top(numbers), 9);
    names.verticalScrollBar()->setValue(0);
    EXPECT_EQ(top(numbers), 0);
    // The partner alone does not lead.
    numbers.verticalScrollBar()->setValue(5);
    EXPECT_EQ(top(names), 0);
}

TEST_F(LinkedListBoxTest, SetCurSelSelectsShowsAndAligns)
{
    EXPECT_EQ(names.SetCurSel(25), 25);
    EXPECT_EQ(names.currentRow(), 25);
    EXPECT_TRUE(names.item(25)->isSelected());
    EXPECT_GT(top(names), 0);
    EXPECT_EQ(top(numbers), top(names));
    const CLinkedListBox& shown = names;
    const ListRows rows = CLinkedListBox::RowsOf(shown);
    // How many rows fit depends on font and style, so the test asks only that row 25 lies within
    // the window, not for an exact top row.
    EXPECT_GE(25, rows.top);
    EXPECT_LT(25, rows.top + rows.visible);

    // 30 is one past the last row and leaves the selection alone, while -1 below returns the same
    // error but clears it.
    EXPECT_EQ(names.SetCurSel(30), kListError);
    EXPECT_EQ(names.currentRow(), 25);
    EXPECT_EQ(names.SetCurSel(-1), kListError);
    EXPECT_TRUE(names.selectedItems().isEmpty());
}

} // namespace
} // namespace korvalen

KORVALEN_TEST_APPLICATION(QApplication);
