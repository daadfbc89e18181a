// The symbol creation wizard's rules: spreading the total over the sides,
// keeping the sum while counts are edited, the total check when page 2 is
// left, the pin rows of page 3 (numbers, labels, scrolling) and the box it
// describes.
#include "schematic/symedit/symbol_wizard.h"

#include <gtest/gtest.h>

using namespace symedit;

namespace {

using S = WizardSide;

struct SideCounts {
    int left, right, top, bottom;
};

// Uses EXPECT for all four sides rather than ASSERT, so one wrong side does not hide the others;
// what names the table row or step in the failure text.
void ExpectCounts(const SymbolWizardModel& m, SideCounts c, const std::string& what)
{
    EXPECT_EQ(m.Count(S::Left), c.left) << what;
    EXPECT_EQ(m.Count(S::Right), c.right) << what;
    EXPECT_EQ(m.Count(S::Top), c.top) << what;
    EXPECT_EQ(m.Count(S::Bottom), c.bottom) << what;
}

TEST(SymbolWizard, Page1KeepsTheTotalInRange)
{
    // Both ends of the range with their nearest neighbours outside it, plus a negative total.
    const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {256, true}, {257, false}, {-3, false}};
    for (const auto& [total, ok] : cases) {
        SymbolWizardModel m;
        m.total = total;
        const PageTurn turn = m.LeavePage1();
        EXPECT_EQ(turn.kind == PageTurn::Kind::Proceed, ok) << total;
        EXPECT_EQ(turn.message, ok ? "" : "The number of pins must be in the range 1 to 256.") << total;
    }
}

TEST(SymbolWizard, Page2SpreadsANewTotalOverLeftAndRight)
{
    SymbolWizardModel m;
    m.total = 7;
    m.ActivatePage2();
    // Seven does not halve evenly: the odd pin goes to the left side, giving 4 and 3.
    ExpectCounts(m, {4, 3, 0, 0}, "total 7");
    m.ChangeSideCount(S::Top, 2);
    // A second visit with the total still 7 must not spread again, or the 2 on top would return to
    // 0.
    m.ActivatePage2();
    EXPECT_EQ(m.Count(S::Top), 2) << "the same total keeps the counts";
    m.total = 4;
    m.ActivatePage2();
    ExpectCounts(m, {2, 2, 0, 0}, "a changed total spreads again");
    EXPECT_TRUE(m.IsSetByUser(S::Top)) << "the set-by-the-user flags stay";
}

// Each step: the side edited and its new value, then the four counts.
TEST(SymbolWizard, Page2KeepsTheSumWhileCountsAreEdited)
{
    struct Step {
        S side;
        int value;
        SideCounts after;
    };
    struct Case {
        const char* what;
        int total;
        std::vector<Step> steps;
    };
    // Sides the user has not set take up what is left. First row: 10 starts as 5 and 5; left 2
    // leaves 8 for right; right 5 leaves 3, split as 2 on top and 1 at the bottom; top 6 leaves 10
    // - 2 - 5 - 6 = -3, so bottom stops at 0 and the sum becomes 13. Sides already set are not
    // moved, which is why the sum can exceed the total.
    const Case cases[] = {
        {"left, then right, then top",
         10,
         {{S::Left, 2, {2, 8, 0, 0}}, {S::Right, 5, {2, 5, 2, 1}}, {S::Top, 6, {2, 5, 6, 0}}}},
        {"right first, then left", 10, {{S::Right, 2, {8, 2, 0, 0}}, {S::Left, 4, {4, 2, 2, 2}}}},
        {"top with neither left nor right set", 9, {{S::Top, 3, {3, 3, 3, 0}}}},
        {"bottom with left set only", 10, {{S::Left, 6, {6, 4, 0, 0}}, {S::Bottom, 2, {6, 2, 0, 2}}}},
        {"a left count beyond the total", 4, {{S::Left, 6, {6, 0, 0, 0}}}},
        {"right then bottom set, left fills top",
         12,
         {{S::Right, 4, {8, 4, 0, 0}}, {S::Bottom, 2, {6, 4, 0, 2}}, {S::Left, 3, {3, 4, 3, 2}}}},
    };
    for (const Case& c : cases) {
        SymbolWizardModel m;
        m.total = c.total;
        m.ActivatePage2();
        int n = 0;
        // The steps share one model, since an edit also marks its side as set and so decides which
        // sides the next edit may move.
        for (const Step& step : c.steps) {
            m.ChangeSideCount(step.side, step.value);
            ExpectCounts(m, step.after, std::string(c.what) + ", step " + std::to_string(++n));
        }
    }
}

// The top 300 row also pins down the order of the checks: 5 + 5 + 300 = 310 differs from 10 too,
// yet the side's range message has to come before the question about the sum.
TEST(SymbolWizard, Page2ChecksRangesAndTheSum)
{
    struct Case {
        const char* what;
        bool fixed;
        int spacing;
        SideCounts counts;
        PageTurn::Kind kind;
        std::string message;
    };
    const Case cases[] = {
        {"sum matches", false, 2, {5, 5, 0, 0}, PageTurn::Kind::Proceed, ""},
        {"spacing 0", false, 0, {5, 5, 0, 0}, PageTurn::Kind::Refused, "Minimum spacing must be in the range 1 to 10."},
        {"spacing 11",
         false,
         11,
         {5, 5, 0, 0},
         PageTurn::Kind::Refused,
         "Minimum spacing must be in the range 1 to 10."},
        {"top 300",
         false,
         2,
         {5, 5, 300, 0},
         PageTurn::Kind::Refused,
         "Number on the top must be in the range 0 to 256."},
        {"sum 12 asks",
         false,
         2,
         {6, 6, 0, 0},
         PageTurn::Kind::AskQuestion,
         "The numbers of pins entered for all four sides total 12.\nYou previously specified 10 for the entire "
         "symbol.\nDo you want to change the total from 10 to 12?"},
        {"fixed total refuses",
         true,
         2,
         {6, 6, 0, 0},
         PageTurn::Kind::Refused,
         "The numbers of pins entered for all four sides total 12.\nThe total number of pins is fixed at 10.\nYou "
         "must change the numbers to total 10 pins."},
    };
    for (const Case& c : cases) {
        SymbolWizardModel m;
        m.total = 10;
        m.totalFixed = c.fixed;
        m.ActivatePage2();
        m.spacing = c.spacing;
        // Every side set first, so that no edit moves another.
        for (S s : {S::Left, S::Right, S::Top, S::Bottom})
            m.ChangeSideCount(s, 99);
        // With all four sides marked as set these edits stay independent: 6, 6, 0, 0 arrives as a
        // sum of 12 instead of being balanced back to 10.
        m.ChangeSideCount(S::Left, c.counts.left);
        m.ChangeSideCount(S::Right, c.counts.right);
        m.ChangeSideCount(S::Top, c.counts.top);
        m.ChangeSideCount(S::Bottom, c.counts.bottom);
        const PageTurn turn = m.LeavePage2();
        EXPECT_EQ(turn.kind, c.kind) << c.what;
        EXPECT_EQ(turn.message, c.message) << c.what;
    }
}

// Leaving page 2 with 6 + 6 against a total of 10 asks first; AcceptSumAsTotal then makes 12 the
// total, after which the same counts pass.
TEST(SymbolWizard, AcceptingTheSumGivesPage3ThatManyPins)
{
    SymbolWizardModel m;
    m.total = 10;
    m.ActivatePage2();
    m.ChangeSideCount(S::Left, 6);
    m.ChangeSideCount(S::Right, 6);
    ASSERT_EQ(m.LeavePage2().kind, PageTurn::Kind::AskQuestion);
    m.AcceptSumAsTotal();
    EXPECT_EQ(m.LeavePage2().kind, PageTurn::Kind::Proceed);
    m.ActivatePage3();
    // Ends the test on a wrong size, because the next check reads index 11.
    ASSERT_EQ(m.Pins().size(), 12u);
    EXPECT_EQ(m.Pins()[11].number, 12);
}

// Walks the pages in the order the wizard needs: page 2 spreads the total before page 3 makes its
// pins. Five pins end up as 3 left and 2 right, numbered from 1.
SymbolWizardModel WizardAtPage3(int total)
{
    SymbolWizardModel m;
    m.total = total;
    m.ActivatePage2();
    m.ActivatePage3();
    return m;
}

TEST(SymbolWizard, Page3PinNumbersSwapOrAreRefused)
{
    struct Case {
        int pin, number;
        std::vector<int> numbers;
        std::string message;
    };
    // Pins are addressed from 0 but numbered from 1. Giving pin 0 the number 3 hands its old 1 to
    // the pin that held 3, so 1 to 5 stay in use once each; a refused number changes nothing.
    const Case cases[] = {
        {0, 3, {3, 2, 1, 4, 5}, ""},
        {4, 1, {5, 2, 3, 4, 1}, ""},
        {2, 3, {1, 2, 3, 4, 5}, ""},
        {0, 0, {1, 2, 3, 4, 5}, "Pin number must be in the range 1 to 5."},
        {0, 6, {1, 2, 3, 4, 5}, "Pin number must be in the range 1 to 5."},
    };
    for (const Case& c : cases) {
        SymbolWizardModel m = WizardAtPage3(5);
        EXPECT_EQ(m.ChangePinNumber(c.pin, c.number), c.message) << c.pin << " -> " << c.number;
        std::vector<int> numbers;
        for (const auto& pin : m.Pins())
            numbers.push_back(pin.number);
        EXPECT_EQ(numbers, c.numbers) << c.pin << " -> " << c.number;
    }
}

TEST(SymbolWizard, Page3RowLabelsAndScrolling)
{
    struct Case {
        int total;
        SideCounts sides; // edited in the order left, right, top, bottom
        std::vector<std::pair<int, std::string>> labels;
        std::optional<int> scrollMaximum;
    };
    // Rows run left, bottom, right, top, so sides of 2 pins each start at rows 0, 2, 4 and 6. Ten
    // rows fit without scrolling; eleven give a maximum of 1.
    const Case cases[] = {
        {10, {5, 5, 0, 0}, {{0, "Left Side:"}, {5, "Right Side:"}}, std::nullopt},
        {11, {6, 5, 0, 0}, {{0, "Left Side:"}, {6, "Right Side:"}}, 1},
        {8, {2, 2, 2, 2}, {{0, "Left Side:"}, {2, "Bottom Side:"}, {4, "Right Side:"}, {6, "Top Side:"}}, std::nullopt},
        // Without left pins the bottom label wins on the first pin.
        {4, {0, 2, 0, 2}, {{0, "Bottom Side:"}, {2, "Right Side:"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SymbolWizardModel m;
        m.total = c.total;
        m.ActivatePage2();
        for (S s : {S::Left, S::Right, S::Top, S::Bottom})
            m.ChangeSideCount(s, 99);
        m.ChangeSideCount(S::Left, c.sides.left);
        m.ChangeSideCount(S::Right, c.sides.right);
        m.ChangeSideCount(S::Top, c.sides.top);
        m.ChangeSideCount(S::Bottom, c.sides.bottom);
        m.ActivatePage3();
        std::vector<std::string> expected(static_cast<std::size_t>(c.total));
        for (const auto& [at, text] : c.labels)
            expected[static_cast<std::size_t>(at)] = text;
        EXPECT_EQ(m.RowLabels(), expected) << c.total;
        EXPECT_EQ(m.ScrollMaximum(), c.scrollMaximum) << c.total;
    }

    SymbolWizardModel m = WizardAtPage3(25);
    // Moves are relative and add up. With 25 pins the first visible row can reach 25 - 10 = 15, so
    // 10 + 9 stops at 15 instead of 19, and -100 stops at 0.
    const std::pair<int, int> moves[] = {{1, 1}, {9, 10}, {9, 15}, {-1, 14}, {-100, 0}};
    for (const auto& [move, first] : moves) {
        m.ScrollRows(move);
        EXPECT_EQ(m.FirstVisibleRow(), first) << move;
    }
    // Starts from row 15, which a list of 12 no longer allows: its limit is 12 - 10 = 2.
    m.ScrollRows(15);
    m.total = 12;
    m.ActivatePage2();
    m.ActivatePage3();
    EXPECT_EQ(m.FirstVisibleRow(), 2) << "a shrunk list pulls the first row back";
}

TEST(SymbolWizard, ShrinkingKeepsNumbersAPermutationAndNamesAreCut)
{
    SymbolWizardModel m = WizardAtPage3(5);
    // The swap gives {5, 2, 3, 4, 1}. Merely cutting that to three pins would leave 5, 2, 3, with
    // 5 out of range and 1 missing.
    ASSERT_EQ(m.ChangePinNumber(0, 5), "");
    m.total = 3;
    m.ActivatePage2();
    m.ActivatePage3();
    std::vector<int> numbers;
    for (const auto& pin : m.Pins())
        numbers.push_back(pin.number);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    // Twenty letters go in and sixteen, A to P, are kept.
    m.SetPinName(1, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(m.Pins()[1].name, "ABCDEFGHIJKLMNOP");
}

TEST(SymbolWizard, PresetNamesFixTheTotalAndDescribeTheBox)
{
    SymbolWizardModel m;
    // Three names set a total of 3, spread as 2 left and 1 right, which the box is compared with
    // below.
    m.PresetNames({"IN", "OUT", "VCC"});
    EXPECT_TRUE(m.totalFixed);
    m.ActivatePage2();
    m.spacing = 1;
    m.outline = symbols::BoxOutline::Square;
    m.ActivatePage3();
    m.SetPinClock(2, true);
    m.ActivatePage4();
    EXPECT_EQ(m.MarkerChoices(), (std::vector<std::string>{"1: IN", "2: OUT", "3: VCC"}));
    EXPECT_EQ(m.startPin, 0);
    EXPECT_EQ(m.endPin, 2);
    // Differs from the default, the last pin's index 2, so a second visit that set it anew would
    // show.
    m.endPin = 1;
    m.ActivatePage4();
    EXPECT_EQ(m.endPin, 1) << "later visits keep the choice";

    const symbols::BoxSymbolDescription box = m.Description();
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 1);
    EXPECT_EQ(box.pitch, 254);
    EXPECT_EQ(box.outline, symbols::BoxOutline::Square);
    ASSERT_EQ(box.pins.size(), 3u);
    EXPECT_TRUE(box.pins[2].clock);
    EXPECT_EQ(box.endPin, 1);
    EXPECT_TRUE(symbols::IsValidBoxDescription(box));
}

} // namespace
