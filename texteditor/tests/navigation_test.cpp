#include "texteditor/line_store.h"

#include <gtest/gtest.h>

namespace texteditor {
namespace {

struct WordMoveCase {
    const char* text;
    TextPos from;
    TextPos to;
};

TEST(NavigationTest, WordLeft)
{
    const WordMoveCase cases[] = {
        {"x=-5", {0, 4}, {0, 2}},                                  // the minus after '=' belongs to the number
        {"a = -5", {0, 6}, {0, 4}},                                // also with blanks between
        {"V(1)*-2", {0, 7}, {0, 5}},                               // and after an operator
        {"a -5", {0, 4}, {0, 3}},                                  // after a name it does not
        {"-5", {0, 2}, {0, 1}},                                    // nothing before the minus
        {"=b", {0, 2}, {0, 1}},                                    // '=' without a minus sign: the word's start
        {"a=b", {0, 3}, {0, 2}},         {"_ab", {0, 2}, {0, 0}},  // '_' is part of a word
        {"R1 node 10k", {0, 8}, {0, 3}},                           // from a word's start to the one before
        {"R1 node 10k", {0, 5}, {0, 3}}, {"  ,x", {0, 3}, {0, 0}}, // only delimiters before
        {"ab\ncd", {1, 0}, {0, 2}},                                // column 0: the end of the line before
        {"ab", {0, 0}, {0, 0}},                                    // nowhere to go
    };
    for (const WordMoveCase& c : cases) {
        LineStore store;
        store.LoadBytes(c.text);
        EXPECT_EQ(store.WordStart(c.from.line, c.from.column), c.to) << c.text << " from " << c.from.column;
    }
}

TEST(NavigationTest, WordRight)
{
    struct Case {
        const char* text;
        TextPos from;
        bool stopAtWordEnd;
        TextPos to;
    } cases[] = {
        {"1.5e-3 x", {0, 0}, false, {0, 7}}, // a number with an exponent is one word
        {"1.5e-3 x", {0, 0}, true, {0, 6}},
        {"Vcce-x", {0, 0}, false, {0, 0}}, // a sign after 'e' without digits: stays
        {"abc  def", {0, 0}, true, {0, 3}},
        {"abc  def", {0, 0}, false, {0, 5}},
        {"  ,x", {0, 0}, false, {0, 3}},   // over delimiters to the next word
        {"ab\ncd", {0, 2}, false, {1, 0}}, // at a line end: the next line's start
        {"ab", {0, 2}, false, {0, 2}},     // at the text's end: stays
    };
    for (const Case& c : cases) {
        LineStore store;
        store.LoadBytes(c.text);
        EXPECT_EQ(store.WordEnd(c.from.line, c.from.column, c.stopAtWordEnd), c.to)
            << c.text << " from " << c.from.column << (c.stopAtWordEnd ? " stopping" : "");
    }
}

TEST(NavigationTest, WordAround)
{
    LineStore store;
    store.LoadBytes("R1 node 10k  \nx");
    struct Case {
        TextPos at;
        std::string word;
    } cases[] = {{{0, 4}, "node"}, {{0, 8}, "10k"}, {{0, 0}, "R1"}, {{0, 13}, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(store.WordAt(c.at.line, c.at.column), c.word) << c.at.column;
}

TEST(NavigationTest, BookmarksAreFoundGoingRound)
{
    LineStore store;
    store.LoadBytes("0\n1\n2\n3\n4");
    EXPECT_EQ(store.NextBookmark(2), std::nullopt);
    store.SetBookmark(2, true);
    EXPECT_EQ(store.NextBookmark(2), 2); // only the given line
    EXPECT_EQ(store.PriorBookmark(2), 2);
    store.SetBookmark(2, false);
    store.SetBookmark(1, true);
    store.SetBookmark(3, true);
    struct Case {
        bool next;
        std::int32_t from;
        std::int32_t to;
    } cases[] = {{true, 1, 3}, {true, 3, 1}, {true, 4, 1}, {false, 1, 3}, {false, 4, 3}, {false, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.next ? store.NextBookmark(c.from) : store.PriorBookmark(c.from), c.to)
            << (c.next ? "next from " : "prior from ") << c.from;
}

TEST(NavigationTest, BlockTokensPairWithNestingCounted)
{
    struct Case {
        const char* name;
        const char* text;
        TextPos from;
        const char* token;
        const char* partner;
        bool backward;
        TextPos to;
    } cases[] = {
        {"inner pair counted", "((b)c)", {0, 0}, "(", ")", false, {0, 5}},
        {"backward", "((b)c)", {0, 5}, ")", "(", true, {0, 0}},
        {"over lines", "(a\nb)", {0, 0}, "(", ")", false, {1, 1}},
        {"dotted only at a line start", ".subckt x\nR1 .ends\n.ENDS", {0, 0}, ".subckt", ".ends", false, {2, 0}},
        {"nested blocks", ".subckt a\n.subckt b\n.ends\n.ends", {0, 0}, ".subckt", ".ends", false, {3, 0}},
        {"dotted backward", ".SUBCKT a\n.subckt b\n.ends\n.ends", {3, 0}, ".ends", ".subckt", true, {0, 0}},
        {"none: stays", "(ab", {0, 0}, "(", ")", false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        store.LoadBytes(c.text);
        EXPECT_EQ(store.FindMatchingToken(c.from.line, c.from.column, c.token, c.partner, c.backward), c.to);
    }
}

} // namespace
} // namespace texteditor
