/*
 * Checks searching and replacing on a LineStore filled from a literal, with positions as
 * zero-based line and column and ranges that end behind the last character. Most tests run a table
 * of cases, each on a fresh store, so no case sees the text or history of another. Replacements
 * are judged by the bytes the store would save and by its undo depth, since one command must be
 * one undo step.
 */
#include "texteditor/text_search.h"

#include <gtest/gtest.h>

namespace texteditor {
namespace {

LineStore& LoadSearchText(LineStore& store, std::string_view text)
{
    store.LoadBytes(text);
    return store;
}

// One search and its expected range. Forward, `from` is the first column where a match may start;
// backward, it is the last column where a match may end. Options are given as text, match case,
// whole word, and the ones left out are off.
struct FindCase {
    const char* name;
    std::string text;
    SearchOptions options;
    bool forward;
    TextPos from;
    std::optional<TextRange> found;
};

TEST(TextSearchTest, FindsForwardAndBackward)
{
    const FindCase cases[] = {
        {"at the line end", "xxab\r\n", {"ab"}, true, {0, 0}, TextRange{{0, 2}, {0, 4}}},
        {"never across lines", "xa\r\nbx", {"ab"}, true, {0, 0}, std::nullopt},
        {"from the start position on", "ab ab", {"ab"}, true, {0, 1}, TextRange{{0, 3}, {0, 5}}},
        {"on a later line", "x\ny ab", {"ab"}, true, {0, 1}, TextRange{{1, 2}, {1, 4}}},
        {"nothing after the last line", "ab\nxx", {"ab"}, true, {1, 0}, std::nullopt},
        {"case ignored", "xAB", {"ab"}, true, {0, 0}, TextRange{{0, 1}, {0, 3}}},
        {"case matched", "xAB ab", {"ab", true}, true, {0, 0}, TextRange{{0, 4}, {0, 6}}},
        {"only ASCII letters fold", "\xC9", {"\xE9"}, true, {0, 0}, std::nullopt},
        {"whole word in a statement", "R10 1\nR1 1 2", {"R1", false, true}, true, {0, 0}, TextRange{{1, 0}, {1, 2}}},
        {"whole word in parentheses", "V(R1)", {"r1", false, true}, true, {0, 0}, TextRange{{0, 2}, {0, 4}}},
        {"whole word not inside a name", "R10 XR1", {"R1", false, true}, true, {0, 0}, std::nullopt},
        {"empty text", "abc", {""}, true, {0, 0}, std::nullopt},
        {"backward ending at the start", "abab", {"ab"}, false, {0, 2}, TextRange{{0, 0}, {0, 2}}},
        {"backward goes to earlier lines", "ab\nabab", {"ab"}, false, {1, 1}, TextRange{{0, 0}, {0, 2}}},
        {"backward takes the nearest", "ab ab ab", {"ab"}, false, {0, 7}, TextRange{{0, 3}, {0, 5}}},
        {"backward passes short lines", "ab\nx\n", {"ab"}, false, {2, 0}, TextRange{{0, 0}, {0, 2}}},
        {"backward nothing before", "xab", {"ab"}, false, {0, 2}, std::nullopt},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        LoadSearchText(store, c.text);
        auto found = c.forward ? FindForward(store, c.options, c.from) : FindBackward(store, c.options, c.from);
        EXPECT_EQ(found, c.found);
    }
}

// Decides whether text already selected counts as a match. In the first line "R1" stands at 0 to 2
// and "R10" at 6 to 9, so the range 6 to 8 matches as plain text but not as a whole word.
TEST(TextSearchTest, ASelectionMatchesAsASearchWould)
{
    LineStore store;
    LoadSearchText(store, "R1 r1 R10\nR1");
    struct Case {
        SearchOptions options;
        TextRange selection;
        bool matches;
    } cases[] = {
        {{"r1"}, {{0, 0}, {0, 2}}, true},
        {{"r1", true}, {{0, 0}, {0, 2}}, false},
        {{"R1", false, true}, {{0, 2}, {0, 0}}, true},  // either order
        {{"R1", false, true}, {{0, 6}, {0, 8}}, false}, // part of R10
        {{"R1"}, {{0, 6}, {0, 8}}, true},
        {{""}, {{0, 0}, {0, 0}}, false},
        {{"R1"}, {{0, 9}, {1, 2}}, false}, // over two lines
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionMatches(store, c.options, c.selection), c.matches)
            << c.options.text << " at " << c.selection.start.column;
}

// Searching goes on behind each inserted text; otherwise replacing "a" by "aa" would never end.
// The caret is the start of the last replacement: for "aaa" they start at 0, 2 and 4, giving
// column 4. Text before the start position is left alone, and firstLine is -1 when nothing was
// replaced.
TEST(TextSearchTest, ReplaceAllNeverRevisitsInsertedTextAndIsOneUndo)
{
    struct Case {
        const char* name;
        std::string text;
        SearchOptions options;
        std::string replacement;
        TextPos from;
        std::string after;
        int count;
        TextPos caret;
        std::int32_t firstLine;
    } cases[] = {
        {"a by aa", "aaa", {"a"}, "aa", {0, 0}, "aaaaaa", 3, {0, 4}, 0},
        {"from the middle", "aaa", {"a"}, "aa", {0, 1}, "aaaaa", 2, {0, 3}, 0},
        {"over lines",
         "x R1\nR10 R1\r\n",
         {"r1", false, true},
         "Rload",
         {0, 0},
         "x Rload\nR10 Rload\r\n",
         2,
         {1, 4},
         0},
        {"by nothing", "a,b,c", {","}, "", {0, 0}, "abc", 2, {0, 2}, 0},
        {"a line break in the replacement", "a;b\nc", {";"}, "\r", {0, 0}, "a\nb\nc", 1, {0, 1}, 0},
        {"no match", "abc", {"x"}, "y", {0, 0}, "abc", 0, {0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        LoadSearchText(store, c.text);
        ReplaceAllResult result = ReplaceAll(store, c.options, c.replacement, c.from);
        EXPECT_EQ(store.SavedBytes(), c.after);
        EXPECT_EQ(result.count, c.count);
        EXPECT_EQ(result.caret, c.caret);
        EXPECT_EQ(result.firstLine, c.firstLine);
        // However many matches were replaced, there is one undo step, and none without a match, so
        // an empty run adds nothing to the history.
        EXPECT_EQ(store.UndoDepth(), c.count > 0 ? 1u : 0u);
        if (c.count > 0) {
            // One undo must restore the whole text and one redo all the replacements, including a
            // line break that came from the replacement.
            store.UndoStep();
            EXPECT_EQ(store.SavedBytes(), c.text);
            store.RedoStep();
            EXPECT_EQ(store.SavedBytes(), c.after);
        }
    }
    EXPECT_EQ(ReplaceAllMessage(1, "R1"), "1 instance of has been replaced:\n\nR1");
    EXPECT_EQ(ReplaceAllMessage(3, "a"), "3 instances have been replaced:\n\na");
}

// Refuses each edit and counts how often it was asked.
class RefusingSearchOwner : public LineStoreOwner {
public:
    bool CanEdit() override
    {
        ++asked;
        return false;
    }
    void SetModifiedFlag(bool) override {}
    int asked = 0;
};

// The text has three matches but the owner is asked once: a refusal ends the command instead of
// bringing up the question again per match. The count also shows that loading the text asks
// nothing.
TEST(TextSearchTest, ReplaceAllOnAReadOnlyDocumentAsksOnceAndChangesNothing)
{
    RefusingSearchOwner owner;
    LineStore store(&owner);
    LoadSearchText(store, "a a a");
    ReplaceAllResult result = ReplaceAll(store, {"a"}, "b", {0, 0});
    EXPECT_EQ(result.status, EditStatus::NotAllowed);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(owner.asked, 1);
    EXPECT_EQ(store.SavedBytes(), "a a a");
    EXPECT_FALSE(store.CanUndo());
}

// Replacing removes the old text and inserts the new, yet a single undo must bring back "10k". The
// returned position is the end of the inserted text: column 7 plus three characters gives 10.
TEST(TextSearchTest, ReplaceSelectionIsOneUndo)
{
    LineStore store;
    LoadSearchText(store, "R1 1 2 10k");
    EditResult replaced = ReplaceSelection(store, {{0, 7}, {0, 10}}, "22k");
    EXPECT_EQ(replaced.pos, (TextPos{0, 10}));
    EXPECT_EQ(store.SavedBytes(), "R1 1 2 22k");
    EXPECT_EQ(store.UndoDepth(), 1u);
    store.UndoStep();
    EXPECT_EQ(store.SavedBytes(), "R1 1 2 10k");
}

TEST(TextSearchTest, GoToLineTakesOneToTheLineCount)
{
    LineStore store;
    LoadSearchText(store, "a\nb\nc");
    EXPECT_EQ(GoToLine(store, 0), std::nullopt);
    EXPECT_EQ(GoToLine(store, 4), std::nullopt);
    EXPECT_EQ(GoToLine(store, -1), std::nullopt);
    EXPECT_EQ(GoToLine(store, 1), (TextPos{0, 0}));
    EXPECT_EQ(GoToLine(store, 3), (TextPos{2, 0}));
    EXPECT_EQ(GoToLineRangeMessage(store), "Please enter an integer between 1 and 3.");
}

} // namespace
} // namespace texteditor
