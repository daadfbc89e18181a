// Word lists, the word reader, brace expansion, the number reader and the
// dimension lists.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "script/script.h"

using namespace script;

namespace {

// For the tests whose calls report through a session. The session is declared after the sink
// because it holds the sink's address.
class Words_ : public ::testing::Test {
protected:
    StringSink sink;
    ScriptSession session{&sink};
};

TEST(WordList, RangeSplitAndUnquote)
{
    const char* abcde[] = {"a", "b", "c", "d", "e", nullptr};
    WordList* l = wordlist_from_array(abcde);
    // Bounds count from 0 and include both ends; a first bound above the second gives the words
    // backwards, so 3 to 1 is d, c, b. The result takes the place of the old list and is the only
    // one freed.
    l = wordlist_range(l, 3, 1);
    EXPECT_EQ(wordlist_to_words(l), (Words{"d", "c", "b"}));
    wordlist_free(l);

    // Each piece keeps the separator that ends it. Text without any separator gives null and not a
    // list of one word.
    WordList* s = wordlist_split("a+b*c", "+*");
    EXPECT_EQ(wordlist_to_words(s), (Words{"a+", "b*", "c"}));
    wordlist_free(s);
    EXPECT_EQ(wordlist_split("abc", "+*"), nullptr);

    // A lone quote has no partner to be removed with, so it stays.
    EXPECT_EQ(text_unquote("\""), "\"");
    EXPECT_EQ(text_unquote("\"ab\""), "ab");
    EXPECT_EQ(mem_calloc(0), nullptr);
}

TEST(WordList, SpliceReverseAndNth)
{
    const char* abc[] = {"a", "b", "c", nullptr};
    WordList* l = wordlist_from_array(abc);
    const char* xy[] = {"x", "y", nullptr};
    // The new words take the place of the node b. The last inserted node comes back, while l is
    // still the head because the head itself was not replaced.
    WordList* last = wordlist_splice(l->next, wordlist_from_array(xy));
    EXPECT_EQ(last->word, "y");
    EXPECT_EQ(wordlist_flatten(l), "a x y c");
    // An index past the end gives the last word, not null.
    EXPECT_EQ(wordlist_nth(10, l)->word, "c");
    // The old head is now the last node, so l must take the returned head before the list is
    // measured or freed.
    l = wordlist_reverse(l);
    EXPECT_EQ(wordlist_flatten(l), "c y x a");
    EXPECT_EQ(wordlist_length(l), 4);
    wordlist_free(l);
}

struct ReadCase {
    const char* line;
    Words want;
};

TEST_F(Words_, ReaderSplitsLikeTheShell)
{
    // A comma after a word ends it and is dropped, but at the start of a word it is kept. Inside
    // v(...) commas stay and blanks go, while a parenthesis after a blank is a word of its own. An
    // @ starts a new word unless a dot stands before it. Double quotes are kept, even unclosed,
    // and an empty line still gives one empty word.
    const ReadCase cases[] = {
        {"a,b", {"a", "b"}},
        {"a , b", {"a", ",", "b"}},
        {"a ,b", {"a", ",b"}},
        {"a=b", {"a", "=", "b"}},
        {"a<=b", {"a<", "=", "b"}},
        {"v( 1 ) x", {"v(1)", "x"}},
        {"v(1,2)", {"v(1,2)"}},
        {"x@r1[i]", {"x", "@r1[i]"}},
        {"tran1.@r1[i]", {"tran1.@r1[i]"}},
        {"print \"a b\"", {"print", "\"a b\""}},
        {"echo \"open", {"echo", "\"open"}},
        {"set x = ( 1 two 3 )", {"set", "x", "=", "(", "1", "two", "3", ")"}},
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp_readwords(c.line), c.want) << c.line;
    // Single quotes mark every character and are not kept.
    Words q = cp_readwords("print 'a b'");
    ASSERT_EQ(q.size(), 2u);
    // A copy, because text_clear_quotes edits the string in place.
    std::string w = q[1];
    EXPECT_EQ(w.size(), 3u);
    // The top bit of a character is the quote mark; clearing it gives the plain text back.
    EXPECT_TRUE(static_cast<unsigned char>(w[0]) & 0x80);
    text_clear_quotes(w);
    EXPECT_EQ(w, "a b");
}

TEST_F(Words_, OverlongWordIsCutWithOneWarning)
{
    std::string line(3000, 'x');
    Words w = cp_readwords(line);
    ASSERT_EQ(w.size(), 2u);
    // The first word keeps 2047 characters, the one at the cut is lost, and the other 952 form a
    // second word, which is short enough to cause no further warning.
    EXPECT_EQ(w[0].size(), 2047u);
    EXPECT_EQ(w[1].size(), 3000u - 2048u);
    EXPECT_EQ(sink.transcript, "Warning: word too long.\n");
}

TEST_F(Words_, BracesExpandAndUnclosedBraceFails)
{
    Words w{"v{1,2}x", "{a,b}{c,d}", "*.raw"};
    ASSERT_TRUE(glob_words(w));
    // The leftmost brace varies slowest. A word without braces passes unchanged, and the * is not
    // matched against files here.
    EXPECT_EQ(w, (Words{"v1x", "v2x", "ac", "ad", "bc", "bd", "*.raw"}));
    Words bad{"{a,b"};
    EXPECT_FALSE(glob_words(bad));
    EXPECT_EQ(sink.transcript, "Error: missing }.\n");
}

TEST_F(Words_, HistoryOnlyForCaretLines)
{
    Words w{"echo", "!!"};
    // Exclamation marks are ordinary text. Only the caret line looks for an earlier event, and a
    // new session has none.
    EXPECT_TRUE(history_subst(w));
    EXPECT_EQ(w, (Words{"echo", "!!"}));
    Words c{"^a^b"};
    EXPECT_FALSE(history_subst(c));
    EXPECT_EQ(sink.transcript, "0: event not found.\n");
}

// With whole set, text left after the number makes the read fail: 10pF is 1e-11 without it and
// refused with it. The value is compared only when the read succeeds.
struct NumCase {
    const char* text;
    bool whole;
    bool ok;
    double value;
};

TEST_F(Words_, NumberReader)
{
    // Case does not matter, so meg is told from m by its letters: 1e6 against 1e-3. A mil is
    // 25.4e-6, hence 2mil = 5.08e-5. Other trailing letters are ignored, but at least one digit is
    // needed and a colon is refused.
    const NumCase cases[] = {
        {"1k", false, true, 1000},       {"1MEG", false, true, 1e6},     {"1meg", false, true, 1e6},
        {"1m", false, true, 1e-3},       {"2mil", false, true, 5.08e-5}, {"10pF", false, true, 1e-11},
        {"1e-3x", false, true, 1e-3},    {".5", false, true, 0.5},       {".", false, false, 0},
        {"e3", false, false, 0},         {"1:2", false, false, 0},       {"10pF", true, false, 0},
        {"-2.5u", false, true, -2.5e-6}, {"3T", false, true, 3e12},      {"1f", false, true, 1e-15},
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        double v = 0;
        bool ok = numparse(c.text, pos, v, c.whole);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok && c.ok) {
            EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-12) << c.text;
        }
    }
    // In strict mode a unit may not follow the digits directly: 5V fails, while an underscore or a
    // scale letter before the V lets it pass. The position is set back to 0 before each call
    // because it is passed by reference.
    cp_evloop("set strictnumparse");
    double v;
    std::size_t pos = 0;
    EXPECT_FALSE(numparse("5V", pos, v, false));
    pos = 0;
    EXPECT_TRUE(numparse("5_V", pos, v, false));
    pos = 0;
    EXPECT_TRUE(numparse("5mV", pos, v, false));
}

TEST(Dims, FormatAndParse)
{
    ScriptSession session; // the parser's messages go nowhere
    int sizes[3] = {2, 3, 4};
    EXPECT_EQ(dims_format(sizes, 3), "2,3,4");
    EXPECT_EQ(dims_format(sizes, 0), "");
    // Starting n at -1 shows that the parser itself writes the count.
    int d[8], n = -1;
    EXPECT_EQ(dims_parse("2,3,4", d, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(dims_parse("", d, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(dims_parse(" 3 , 4 ", d, &n), 0);
    EXPECT_EQ(n, 2);
    // A gap between commas is a dimension of 0, and the call before left 4 in d[1], so the 0 was
    // written by this one. A trailing comma adds no dimension.
    EXPECT_EQ(dims_parse("3,,4", d, &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(d[1], 0);
    EXPECT_EQ(dims_parse("3,", d, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(dims_parse("2 3", d, &n), 1);
    // A failed parse returns 1 and sets the count to 0.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(dims_parse("[2,3]", d, &n), 1);
    EXPECT_EQ(dims_parse("[3][4] x", d, &n), 0);
    EXPECT_EQ(n, 2);
    // Nine sizes, one more than d has room for, are refused.
    EXPECT_EQ(dims_parse("1,2,3,4,5,6,7,8,9", d, &n), 1);
    EXPECT_EQ(n, 0);
}

TEST(CommandTable, RowsCategoriesAndUsage)
{
    int rows = 0;
    // The table ends with a row whose name is null.
    for (const ScriptCommand* r = command_table(); r->name; ++r)
        ++rows;
    // Adding or removing a command changes this count, and the one below if its category is 1.
    EXPECT_EQ(rows, 104);
    EXPECT_EQ(command_category("plot"), 1);
    EXPECT_EQ(command_category("homecursors"), 2);
    EXPECT_EQ(command_category("append"), 4);
    EXPECT_EQ(command_category("print"), 0);
    // Names must match whole and in case; anything else answers 0.
    EXPECT_EQ(command_category("plotx"), 0);
    EXPECT_EQ(command_category("Plot"), 0);
    int cat1 = 0;
    for (const ScriptCommand* r = command_table(); r->name; ++r)
        cat1 += r->category == 1;
    EXPECT_EQ(cat1, 34);
    EXPECT_STREQ(command_lookup("printf")->usage, "printf format [ arg1 ][ arg2 ][ arg3 ]...");
}

} // namespace
