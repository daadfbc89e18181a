/*
 * Tests the edit bars' logic without widgets: appending text under a size limit, sharing a side's
 * length among bars, and deriving titles and arrows. The append cases run against a plain string
 * buffer, with a callback standing for the user's answer when a text is too big. Each table row is
 * independent of the others.
 */
#include "viewer/shell/edit_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewershell {
namespace {

struct AppendCase {
    const char* name;
    std::string before;
    std::string text;
    std::size_t limit; // room is limit - 1
    OversizeChoice answer;
    std::string after;
    // True only in the row where the end of an oversized text is shown.
    bool result;
    bool asked;
};

// With a limit of 11 there is room for 10 characters. "one\ntwo\n" plus "three\n" makes 14, so 4
// must go, which is exactly the first line. "aaaa\nbb\n" plus "cc\n" makes 11; dropping 1 would
// cut into "aaaa", so the whole line goes. New text of exactly 10 replaces the contents unasked,
// and 11 brings the question. For the end, the last 10 of 12 characters start at a line feed, so
// the display starts just after it.
TEST(EditBarAppend, KeepsTheWindowWithinItsLimitByWholeLines)
{
    const AppendCase cases[] = {
        {"fits", "ab\n", "cd\n", 11, OversizeChoice::NoAnswer, "ab\ncd\n", false, false},
        {"drops the first line", "one\ntwo\n", "three\n", 11, OversizeChoice::NoAnswer, "two\nthree\n", false, false},
        {"mid-line cut drops to the next line", "aaaa\nbb\n", "cc\n", 11, OversizeChoice::NoAnswer, "bb\ncc\n", false,
         false},
        {"cut on a line start drops no more", "aaa\nbb\n", "cccc\n", 11, OversizeChoice::NoAnswer, "bb\ncccc\n", false,
         false},
        {"line feed among the last two keeps the cut", "abcdefgh\n", "xy", 11, OversizeChoice::NoAnswer, "bcdefgh\nxy",
         false, false},
        {"as long as the window clears it", "old\n", "0123456789", 11, OversizeChoice::Cancel, "0123456789", false,
         false},
        {"cancel leaves the window", "old\n", "0123456789A", 11, OversizeChoice::Cancel, "old\n", false, true},
        {"end shows the tail from a whole line", "old\n", "ab\ncdefg\nhij", 11, OversizeChoice::End, "cdefg\nhij", true,
         true},
        {"beginning shows what fits", "old\n", "0123456789AB", 11, OversizeChoice::Beginning, "0123456789", false,
         true},
        {"no answer shows the beginning", "", "0123456789AB", 11, OversizeChoice::NoAnswer, "0123456789", false, true},
    };
    for (const AppendCase& c : cases) {
        StringTextBuffer buffer;
        buffer.text = c.before;
        bool asked = false;
        // Runs only when the question is put, so the asked flag is what catches a question that is
        // missing or unwanted.
        bool result = AppendEditText(buffer, c.text, c.limit, [&](const std::string& question) {
            asked = true;
            EXPECT_EQ(question, "The data is larger than the window buffer.\n"
                                "Do you want to display the beginning or the end?");
            return c.answer;
        });
        EXPECT_EQ(buffer.text, c.after) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_LE(buffer.text.size(), c.limit - 1) << c.name;
    }
}

TEST(EditBarSizing, SideSharedInProportionOrEquallyAfterAShow)
{
    struct Case {
        int side;
        std::vector<EditBarShare> bars;
        std::vector<int> sizes;
    };
    // Sizes are rounded down: 1000 shared 300 to 600 gives 333 and 666, leaving one pixel over. A
    // set flag or a zero length on one bar makes the shares equal, and a lone bar takes the whole
    // side.
    const Case cases[] = {
        {900, {{300, false}, {600, false}}, {300, 600}},
        {1000, {{300, false}, {600, false}}, {333, 666}},
        {900, {{300, true}, {600, false}}, {450, 450}},
        {900, {{0, false}, {600, false}}, {450, 450}},
        {901, {{5, false}}, {901}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShareSideLength(c.side, c.bars), c.sizes) << c.side;
}

TEST(EditBarTexts, TitleAndPromptOfTheTwoBars)
{
    // Title and prompt come from one string divided at a line break; without a break the whole
    // string is the title.
    EXPECT_EQ(EditBarTitle(kCommandBarText), "Commands");
    EXPECT_EQ(EditBarPrompt(kCommandBarText), "Window for entering Plotvane commands.");
    EXPECT_EQ(EditBarTitle(kOutputBarText), "Output Record");
    EXPECT_EQ(EditBarTitle("no break"), "no break");
    // The first flag picks the left and right pair over down and up; the second picks the
    // direction within the pair.
    EXPECT_EQ(EditBarToggleArrow(true, true), ToggleArrow::Left);
    EXPECT_EQ(EditBarToggleArrow(true, false), ToggleArrow::Right);
    EXPECT_EQ(EditBarToggleArrow(false, true), ToggleArrow::Down);
    EXPECT_EQ(EditBarToggleArrow(false, false), ToggleArrow::Up);
}

} // namespace
} // namespace viewershell
