/*
 * Tests the page list in two stages. PageListEditor only edits rows, each pairing an original page
 * number with a revised one: a missing original means a new page, a missing revised number a page
 * marked for deletion. ApplyPageList then carries the finished list over to a real drawing, asking
 * before it deletes and reporting through hooks. The editor tests therefore need no drawing, while
 * the later ones use a fixture with three pages.
 */
#include "schematic/dialogs/page_list.h"

#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/layer.h"
#include "schematic/model/page.h"

#include <gtest/gtest.h>

#include <memory>

namespace schematic {
namespace {

using Row = PageListRow;

// Builds the rows of pages that keep their number, where original and revised are equal.
std::vector<Row> Unchanged(std::initializer_list<std::int32_t> pages)
{
    std::vector<Row> rows;
    for (std::int32_t n : pages)
        rows.push_back({n, n});
    return rows;
}

// Rows are sorted by their revised text, so a page's row can change; tests look it up by the
// original number, which stays fixed.
int RowOfOriginal(const PageListEditor& list, std::int32_t number)
{
    for (std::size_t i = 0; i < list.Rows().size(); ++i)
        if (list.Rows()[i].original == number)
            return static_cast<int>(i);
    return -1;
}

TEST(PageListEditor, NewTakesTheSmallestFreeNumberAndDeleteKeepsOnePage)
{
    platform::ScopedRecordingMessages messages;
    PageListEditor one({1}, 1);
    EXPECT_FALSE(one.Delete());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, " You cannot delete the only page in the drawing.");
    EXPECT_EQ(messages.shown[0].caption, "Dravmont Error");
    one.New();
    // A new page has no original number and takes the lowest free one, here 2.
    EXPECT_EQ(one.Rows(), (std::vector<Row>{{1, 1}, {std::nullopt, 2}}));
    EXPECT_EQ(one.Selected(), 1);
    // A new page's row goes at once; the row before it is selected.
    EXPECT_TRUE(one.Delete());
    EXPECT_EQ(one.Rows(), Unchanged({1}));
    EXPECT_EQ(one.Selected(), 0);

    PageListEditor two({1, 2}, 2);
    EXPECT_EQ(two.Selected(), 1);
    EXPECT_TRUE(two.Delete());
    two.New(); // the marked page's number is free again; "{ none }" sorts last
    // An existing page is only marked, so its row stays with an empty revised number. Page 2 is
    // therefore in both Deletions() and Creations(): the old page goes and a new one takes its
    // number.
    EXPECT_EQ(two.Rows(), (std::vector<Row>{{1, 1}, {std::nullopt, 2}, {2, std::nullopt}}));
    EXPECT_EQ(two.Selected(), 1);
    EXPECT_EQ(two.Deletions(), std::vector<std::int32_t>{2});
    EXPECT_EQ(two.Creations(), std::vector<std::int32_t>{2});
}

// Numbers 1 to 9 are taken, so the new page is 10, and compared as text it lands in row 1, between
// 1 and 2.
TEST(PageListEditor, NewRowsSortAsTextSoTenComesBeforeTwo)
{
    std::vector<std::int32_t> pages;
    for (std::int32_t n = 1; n <= 9; ++n)
        pages.push_back(n);
    PageListEditor list(pages, 1);
    list.New();
    EXPECT_EQ(list.Rows()[1], (Row{std::nullopt, 10}));
    EXPECT_EQ(list.Selected(), 1);
}

// The order of the clicks gives the numbers: page 3 is clicked first and becomes 1, page 1 becomes
// 2, page 2 becomes 3. The last click ends the mode without a call to EndRenumbering().
TEST(PageListEditor, ClickingThreeOneTwoRenumbersThemOneTwoThree)
{
    platform::ScopedRecordingMessages messages;
    PageListEditor list({1, 2, 3}, 1);
    list.StartRenumbering();
    for (std::int32_t page : {3, 1, 2})
        list.ClickWhileRenumbering(RowOfOriginal(list, page));
    EXPECT_FALSE(list.Renumbering());
    EXPECT_TRUE(messages.beeps.empty());
    EXPECT_EQ(list.Rows(), (std::vector<Row>{{3, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(list.Renumberings(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 1}, {1, 2}, {2, 3}}));
}

TEST(PageListEditor, ASecondClickOnAPageBeepsAndDoneEndsEarly)
{
    platform::ScopedRecordingMessages messages;
    PageListEditor list({1, 2, 3}, 1);
    list.StartRenumbering();
    list.ClickWhileRenumbering(2);
    // The row has not moved after the first click, so index 2 still means page 3, which already
    // has its number.
    list.ClickWhileRenumbering(2);
    EXPECT_EQ(messages.beeps, std::vector<std::uint32_t>{platform::mb::IconError});
    EXPECT_TRUE(list.Renumbering());
    EXPECT_EQ(list.Selected(), 2);
    EXPECT_TRUE(list.RefusedWhileRenumbering());
    list.EndRenumbering();
    EXPECT_FALSE(list.RefusedWhileRenumbering());
    // Page 3 took number 1. Page 2 was not clicked and keeps 2, while page 1 lost its number and
    // gets the 3 that became free.
    EXPECT_EQ(list.Rows(), (std::vector<Row>{{3, 1}, {2, 2}, {1, 3}}));
}

TEST(PageListEditor, DoubleClickShowsTheRowsOwnPageAfterRenumbering)
{
    PageListEditor list({1, 2}, 1);
    list.StartRenumbering();
    list.ClickWhileRenumbering(1); // page 2 becomes 1 and page 1 becomes 2
    list.EndRenumbering();
    const int rowOfPage2 = RowOfOriginal(list, 2);
    EXPECT_EQ(list.Rows()[static_cast<std::size_t>(rowOfPage2)].revised, 1);
    EXPECT_EQ(list.PageOfRow(rowOfPage2), 2);
    list.New();
    // Row 2 is the new page, which has no original to show; row 7 does not exist. Both give no
    // page.
    EXPECT_EQ(list.PageOfRow(2), std::nullopt);
    EXPECT_EQ(list.PageOfRow(7), std::nullopt);
}

class ApplyPageListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first page comes from OnNewDocument(), so adding 2 and 3 makes three.
        drawing->OnNewDocument();
        drawing->AddLayer("Layer 2");
        for (std::int32_t n : {2, 3})
            drawing->InsertPage(std::make_unique<CDravPage>(drawing.get(), n));
        for (const auto& p : drawing->Pages())
            pages.push_back(p.get());
        // The setup itself edits the drawing, so the flag is cleared to let each test begin with
        // an unmodified one.
        drawing->SetModifiedFlag(false);
    }
    std::vector<std::int32_t> Numbers() const
    {
        std::vector<std::int32_t> out;
        for (const auto& p : drawing->Pages())
            out.push_back(p->m_number);
        return out;
    }

    platform::ScopedRecordingMessages messages;
    // Must stay above the drawing: members are built in order of declaration and destroyed in
    // reverse, and the drawing is constructed with the app.
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    // Plain pointers in the original page order, used to tell which page object received which
    // number. The drawing owns the pages, so an entry is no longer valid once its page is deleted.
    std::vector<CDravPage*> pages;
    PageWindowHooks hooks;
};

TEST_F(ApplyPageListTest, RenumberingMovesEachPageByItsOldNumber)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> followed;
    std::int32_t shown = 0;
    hooks.followRenumbering = [&](const auto& moves) { followed = moves; };
    hooks.showPage = [&](std::int32_t n) { shown = n; };
    PageListEditor list({1, 2, 3}, 1);
    list.StartRenumbering();
    for (std::int32_t page : {3, 1, 2})
        list.ClickWhileRenumbering(RowOfOriginal(list, page));
    // The selected row decides which page is shown afterwards. It is page 1 by its old number, and
    // the hook receives its new number 2.
    list.Select(RowOfOriginal(list, 1));
    const PageListOutcome outcome = ApplyPageList(*drawing, list, nullptr, hooks);
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(pages[2]->m_number, 1);
    EXPECT_EQ(pages[0]->m_number, 2);
    EXPECT_EQ(pages[1]->m_number, 3);
    // The drawing's own list is put in order of the new numbers, so the former page 3 comes first.
    EXPECT_EQ(drawing->Pages().front().get(), pages[2]);
    EXPECT_EQ(followed.size(), 3u);
    EXPECT_EQ(shown, 2);
}

TEST_F(ApplyPageListTest, DeletionAsksAndANewPageGetsTheLayers)
{
    PageListEditor list({1, 2, 3}, 3);
    list.Select(1);
    ASSERT_TRUE(list.Delete()); // page 2
    // Marking page 2 did not move its row, so index 2 is still page 3.
    list.Select(2);
    ASSERT_TRUE(list.Delete()); // page 3
    list.New();                 // a new page 2
    // Answers are used in the order of the questions, one per marked page: Yes deletes page 2, No
    // keeps page 3.
    messages.answer(platform::id::Yes);
    messages.answer(platform::id::No);
    ApplyPageList(*drawing, list, nullptr, hooks);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "Are you sure you want to delete \"Page 2\"?\nThis action cannot be undone!");
    EXPECT_EQ(messages.shown[0].style, platform::mb::IconQuestion | platform::mb::YesNo);
    // Page 3 was kept (No); a new page 2 replaced the old one.
    EXPECT_EQ(Numbers(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(drawing->Pages()[2].get(), pages[2]);
    // The old page 2 had no layers; the new one has one per named layer.
    const CDravPage* made = drawing->Pages()[1].get();
    EXPECT_EQ(made->Layers().size(), 2u);
    EXPECT_EQ(made->CurrentLayer()->m_number, 0);
}

} // namespace
} // namespace schematic
