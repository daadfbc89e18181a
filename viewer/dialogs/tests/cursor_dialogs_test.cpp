// The Select Cursors and Delete Cursor rules: the opening pair, lists that
// never offer the other list's choice, adding and deleting numbers.
#include "viewer/dialogs/cursor_dialogs.h"

#include <gtest/gtest.h>

namespace viewerdlg {
namespace {

using Texts = std::vector<std::string>;

// -1 for first or second means that no cursor is given, and the model then has to pick the pair
// itself.
struct OpenCase {
    const char* name;
    std::vector<unsigned> ids;
    int first, second;
    std::string selected_first, selected_second;
    Texts first_items, second_items;
};

class SelectOpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(SelectOpenTest, OpensWithThePairSelected)
{
    const OpenCase& c = GetParam();
    SelectCursorsModel m(c.ids, c.first, c.second, nullptr);
    EXPECT_EQ(m.FirstList().Selected(), c.selected_first);
    EXPECT_EQ(m.SecondList().Selected(), c.selected_second);
    EXPECT_EQ(m.FirstList().Items(), c.first_items);
    EXPECT_EQ(m.SecondList().Items(), c.second_items);
}

// In the reversed pair the smaller number, 2, goes to the first list, which then lacks 5, while
// the second list lacks 2. Items sort as text, so 10 comes before 2. With -1 and 0 given, the
// model opens with 0 and 1, just as with no numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectOpenTest,
    ::testing::Values(OpenCase{"none_given", {0, 1, 2}, -1, -1, "0", "1", {"0", "2"}, {"1", "2"}},
                      OpenCase{"only_second_zero", {0, 1, 2}, -1, 0, "0", "1", {"0", "2"}, {"1", "2"}},
                      OpenCase{"reversed_pair", {0, 1, 2, 5}, 5, 2, "2", "5", {"0", "1", "2"}, {"0", "1", "5"}},
                      OpenCase{"sorted_as_text", {0, 1, 10, 2}, 0, 1, "0", "1", {"0", "10", "2"}, {"1", "10", "2"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SelectCursorsTest, ChoosingInOneListRemovesExactlyThatNumberFromTheOther)
{
    SelectCursorsModel m({0, 1, 10}, 0, 1, nullptr);
    // From list 1190 choose 10: it leaves list 1191, 0 comes back there.
    m.SelectFirst("10");
    EXPECT_EQ(m.First(), 10);
    EXPECT_EQ(m.SecondList().Items(), (Texts{"0", "1"}));
    EXPECT_EQ(m.SecondList().Selected(), "1");
    // Choose 0 in list 1191: 0 leaves list 1190, 1 comes back there.
    m.SelectSecond("0");
    EXPECT_EQ(m.FirstList().Items(), (Texts{"1", "10"}));
    EXPECT_EQ(m.FirstList().Selected(), "10");
    // Accept keeps 10 as first and 0 as second: a reversed pair is put in ascending order on
    // opening, but not here.
    ASSERT_TRUE(m.Accept());
    EXPECT_EQ(m.First(), 10);
    EXPECT_EQ(m.Second(), 0);
}

// "1" is also the start of "10", so the number has to be matched as a whole text.
TEST(SelectCursorsTest, ChoosingOneWithTenOfferedRemovesOneNotTen)
{
    SelectCursorsModel m({0, 1, 10}, 0, 10, nullptr);
    m.SelectFirst("1");
    EXPECT_EQ(m.SecondList().Items(), (Texts{"0", "10"}));
}

TEST(SelectCursorsTest, AddingEnablesDeleteAndOffersTheNumberInBothLists)
{
    std::vector<unsigned> asked;
    // The model proposes 2 and takes the number the callback returns, here 2 + 3 = 5. Two cursors
    // are not enough for deleting, three are.
    SelectCursorsModel m({0, 1}, 0, 1, [&asked](unsigned from) {
        asked.push_back(from);
        return from + 3; // the document finds 2..4 in use
    });
    EXPECT_FALSE(m.DeleteEnabled());
    EXPECT_EQ(m.AddCursor(), 5u);
    EXPECT_EQ(asked, std::vector<unsigned>{2});
    EXPECT_TRUE(m.DeleteEnabled());
    EXPECT_EQ(m.CursorIds(), (std::vector<unsigned>{0, 1, 5}));
    EXPECT_EQ(m.FirstList().Items(), (Texts{"0", "5"}));
    EXPECT_EQ(m.SecondList().Items(), (Texts{"1", "5"}));
}

// The second argument is where the search starts and is itself a candidate: 2 is taken in the
// first list, so 3 is returned, and free in the second.
TEST(SelectCursorsTest, FreeCursorNumberSkipsTheNumbersInUse)
{
    EXPECT_EQ(FreeCursorNumber({0, 1, 2, 4}, 2), 3u);
    EXPECT_EQ(FreeCursorNumber({0, 1}, 2), 2u);
}

TEST(SelectCursorsTest, DeletingTheSecondReplacesItByTheFirstOtherNumber)
{
    SelectCursorsModel m({0, 1, 3, 7}, 0, 7, nullptr);
    // The delete model works on the select model's own numbers, so Delete shortens the list for
    // both. AfterDelete has to follow, as it replaces a choice that is gone: 7 was the second, 0
    // is held by the first list, so 1 takes over.
    DeleteCursorModel d(m.CursorIds());
    EXPECT_EQ(d.List().Items(), (Texts{"3", "7"}));
    EXPECT_EQ(d.List().Selected(), "3");
    d.Select("7");
    EXPECT_EQ(d.Question(), "Are you sure you want to delete cursor 7?");
    ASSERT_TRUE(d.Delete());
    m.AfterDelete();
    EXPECT_EQ(m.CursorIds(), (std::vector<unsigned>{0, 1, 3}));
    EXPECT_EQ(m.Second(), 1);
    EXPECT_EQ(m.FirstList().Selected(), "0");
    EXPECT_EQ(m.SecondList().Selected(), "1");
    EXPECT_TRUE(m.DeleteEnabled());
}

TEST(SelectCursorsTest, DeleteNeverOffersCursorsZeroAndOne)
{
    std::vector<unsigned> ids{0, 1};
    DeleteCursorModel d(ids);
    EXPECT_TRUE(d.List().Items().empty());
    EXPECT_EQ(d.Question(), "");
    EXPECT_FALSE(d.Delete());
    EXPECT_EQ(ids.size(), 2u);
}

} // namespace
} // namespace viewerdlg
