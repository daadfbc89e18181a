/*
 * Exercises the search helpers on small texts held in a LineStore: stepping between matches,
 * proposing a search text, collecting matches, selecting an enclosed block and looking up help for
 * a line. Where a caret or selection matters, a ViewEditor is bound to the store, moved into
 * place, and read back after the call. FindAll takes the store alone, and the help lookups take
 * just a line of text.
 */
#include "texteditor/view/view_search.h"

#include <gtest/gtest.h>

namespace texteditor {
namespace {

TEST(ViewSearchTest, FindAgainMovesPastTheMatchAndFindLastComesBack)
{
    LineStore store;
    store.LoadBytes("R1 a b\r\nR2 b c\r\nR3 c d");
    ViewEditor editor(store);
    // With both flags false, the lower-case r still finds the capital R that begins each line.
    const SearchOptions options{"r", false, false};
    ASSERT_TRUE(FindNext(editor, options, true));
    EXPECT_EQ(editor.Selection(), (TextRange{{0, 0}, {0, 1}}));
    ASSERT_TRUE(FindNext(editor, options, true));
    EXPECT_EQ(editor.Selection(), (TextRange{{1, 0}, {1, 1}})) << "the next one, not the same";
    ASSERT_TRUE(FindNext(editor, options, false));
    EXPECT_EQ(editor.Selection(), (TextRange{{0, 0}, {0, 1}})) << "backward from the match's start";
    editor.CollapseSelection({2, 2});
    EXPECT_FALSE(FindNext(editor, options, true));
    EXPECT_EQ(editor.InsertionPoint(), (TextPos{2, 2})) << "no match: collapsed where it started";
    EXPECT_FALSE(editor.HasSelection());
}

TEST(ViewSearchTest, ProposedTextIsTheSelectionsFirstLine)
{
    LineStore store;
    store.LoadBytes("R1 in out\r\nC1 out 0");
    ViewEditor editor(store);
    EXPECT_EQ(ProposedSearchText(editor, "last"), "last");
    editor.ExtendSelection({0, 2});
    EXPECT_EQ(ProposedSearchText(editor, "last"), "R1");
    editor.CollapseSelection({0, 3});
    editor.ExtendSelection({1, 2});
    EXPECT_EQ(ProposedSearchText(editor, "last"), "in out") << "a selection over two lines: the rest of the first";
}

TEST(ViewSearchTest, ShowAllCollectsEveryMatchOnce)
{
    LineStore store;
    store.LoadBytes("aaa\r\nbab\r\n");
    EXPECT_EQ(FindAll(store, {"a"}).size(), 4u);
    // In "aaa" the match covers columns 0 to 2 and the search goes on at 2, where a single a is
    // left, so the overlapping pair at column 1 isn't counted.
    EXPECT_EQ(FindAll(store, {"aa"}).size(), 1u) << "searching on from each match's end";
    EXPECT_TRUE(FindAll(store, {"zz"}).empty());
    EXPECT_TRUE(FindAll(store, {""}).empty());
}

TEST(ViewSearchTest, IncludedBlocksSelectBothTokens)
{
    struct Case {
        const char* name;
        const char* text;
        TextPos at;
        // Empty means the action must be something other than Done. In "v(a(b)c)" the outer pair
        // stands at columns 1 and 7, so the expected range ends at 8, just past the closing one.
        std::optional<TextRange> selected;
    } const cases[] = {
        {".subckt in capitals at column 0",
         ".SUBCKT amp 1 2\r\nR1 1 2 1k\r\n.ends amp\r\n",
         {0, 0},
         TextRange{{0, 0}, {2, 5}}},
        {".subckt not at column 0", "   .subckt amp\r\n.ends", {0, 3}, std::nullopt},
        {"closing parenthesis backward", "v(a(b)c)", {0, 7}, TextRange{{0, 1}, {0, 8}}},
        {"nested opening", "v(a(b)c)", {0, 1}, TextRange{{0, 1}, {0, 8}}},
        {"no partner", "v(a", {0, 1}, std::nullopt},
        {"no token", "abc", {0, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        LineStore store;
        store.LoadBytes(c.text);
        ViewEditor editor(store);
        editor.CollapseSelection(c.at);
        const ViewAction a = SelectIncludedBlock(editor);
        EXPECT_EQ(a == ViewAction::Done, c.selected.has_value()) << c.name;
        if (c.selected) {
            EXPECT_EQ(editor.Selection(), c.selected) << c.name;
        }
    }
}

TEST(ViewSearchTest, ContextHelpFindsTheFirstKeywordTheLineBeginsWith)
{
    // Topic 0 stands for a line without a keyword, which includes an indented element.
    struct Case {
        const char* line;
        int topic;
    } const cases[] = {
        {"R1 1 2 1k", 2},  {"r1 1 2", 2},     {"  R1 1 2", 0}, {".tran 1n 1u", 27},   {".options gmin", 32},
        {".OP", 21},       {".ends amp", 38}, {".end", 39},    {"functionundef", 62}, {"*include x.lib", 110},
        {"* comment", 41}, {"", 0},           {"?", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyntaxHelpTopic(c.line), c.topic) << c.line;
}

TEST(ViewSearchTest, ContextHelpOpensThePlaceOfTheLinesKeyword)
{
    // "contents" is the fallback: .tran has a topic number above, yet no anchor of its own.
    struct Case {
        const char* line;
        const char* anchor;
    } const cases[] = {
        {"R1 1 2 1k", "Element_R"},         {"q1 c b e npn", "Element_Q"}, {".MODEL npn NPN", "Model_Statement"},
        {".subckt amp", "Subcircuit_Help"}, {".ends", "Subcircuit_Help"},  {".tran 1n 1u", "contents"},
        {"  R1 1 2", "contents"},           {"* comment", "contents"},     {"", "contents"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyntaxHelpAnchor(c.line), c.anchor) << c.line;
}

} // namespace
} // namespace texteditor
