/*
 * Checks free helpers for lines, quoting, searching, key files, heap strings, text measuring,
 * geometry, the presented system version and the registry. The table tests loop over rows of input
 * and expected result and stream the input into the failure message, so a failing row names
 * itself. Tests that need files build them in a TempFolder, which lives as long as the test. The
 * registry tests go further: their fixture points three hives at files in such a folder before the
 * body runs and releases them afterwards. Heap strings are built with malloc and freed by the
 * test, because the routines under test may reallocate them.
 */
#include "common/text_utils.h"

#include "platform/recording_dc.h"
#include "platform/registry.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// A fresh folder below the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp overwrites the six X in place with a unique suffix, so the pattern has to be a
        // writable string, and the final name is read back from it.
        std::string pattern = (fs::temp_directory_path() / "text_utils_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        // The overload with an error code does not report a failed removal by an exception, which
        // would end the program if it left a destructor.
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, and the first of the two to go would take
    // the files from the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    fs::path file(const std::string& name, const std::string& content) const
    {
        fs::path p = path_ / name;
        // Binary mode keeps "\r\n" and lone "\n" as the test wrote them. The unnamed stream closes
        // at the end of this statement, so the content is on disk before the path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// ---- lines ------------------------------------------------------------------

TEST(SplitLines, DropsBlankLinesAndLeadingWhiteSpace)
{
    // Only a line feed ends a line, so "a\r\nb\r\n" gives "a\r" and "b\r". White space is dropped
    // in front of a line but kept behind it. A line holding nothing but "\r" or blanks vanishes,
    // which is why "\r\n\r\nx" gives just "x".
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"\n\n\n", {}},
        {"", {}},
        {"a\r\nb\r\n", {"a\r", "b\r"}},
        {"  a  \n   b", {"a  ", "b"}},
        {"a\n\n \t\n b\n", {"a", "b"}},
        {"\r\n\r\nx", {"x"}},
    };
    for (const auto& c : cases) {
        // The old element must be gone after the call: the result replaces the container's content
        // and is not added to it.
        Lines array = {"old"};
        SplitLines(c.text, array);
        EXPECT_EQ(array, c.lines) << c.text;
        std::list<std::string> list = {"old"};
        SplitLinesToList(c.text, list);
        EXPECT_EQ(Lines(list.begin(), list.end()), c.lines) << c.text;
    }
    // A null text empties the array as well, so a caller never keeps stale lines.
    Lines array = {"old"};
    SplitLines(nullptr, array);
    EXPECT_TRUE(array.empty());
}

TEST(JoinLines, LineFeedsBetweenElements)
{
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({"a"}), "a");
    // Empty elements keep their place, so two line feeds stand between "a" and "b\r", and a
    // carriage return at the end of an element is left alone.
    EXPECT_EQ(JoinLines({"a", "", "b\r"}), "a\n\nb\r");
    EXPECT_EQ(JoinLinesList({}), "");
    EXPECT_EQ(JoinLinesList({"a", "b"}), "a\nb");
}

TEST(CountTextLines, BlankAndTrailingLines)
{
    // Line ends at the tail add nothing, so "a\n\n\n" counts 1, while blank lines in front do
    // count: "\n\na" gives 3, or 1 without blanks. A text of line ends alone has 0 lines. In
    // "a\n\rx\n" the order "\n\r" does not start a second line.
    const struct {
        const char* text;
        int all, nonBlank;
    } cases[] = {
        {"", 0, 0},        {"a", 1, 1},        {"a\n\nb", 3, 2},
        {"a\n\n\n", 1, 1}, {"\n\na", 3, 1},    {"a\r\n\r\nb\r\n", 3, 2},
        {"\r\n", 0, 0},    {"a\n\rx\n", 1, 1}, {"a\nb\n", 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountTextLines(c.text, false), c.all) << c.text;
        EXPECT_EQ(CountTextLines(c.text, true), c.nonBlank) << c.text;
    }
}

TEST(GetTextLine, NumbersLinesLikeTheCount)
{
    // With blanks kept the lines are "a", "", "b" and "last"; with blanks skipped "b" moves from
    // index 2 to 1. An index below zero or past the end gives an empty string, just as a blank
    // line does, so a caller has to tell the two apart by the count.
    const std::string text = "a\r\n\r\nb\r\nlast";
    const struct {
        int index;
        bool skipBlank;
        const char* line;
    } cases[] = {
        {0, false, "a"}, {1, false, ""}, {2, false, "b"},   {3, false, "last"}, {4, false, ""},
        {0, true, "a"},  {1, true, "b"}, {2, true, "last"}, {3, true, ""},      {-1, false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTextLine(text, c.index, c.skipBlank), c.line) << c.index << c.skipBlank;
    EXPECT_EQ(GetTextLine("", 0, false), "");
}

// ---- quoting ----------------------------------------------------------------

TEST(QuoteForScript, QuotesTextsWithBlanksLineFeedsOrDoubleQuotes)
{
    // A blank, a line feed or a double quote brings on the quotes; a tab or a lone carriage return
    // does not. Inside, "\r\n" becomes the four characters of \r\n written out, and an inner
    // double quote becomes the byte A2, so that it cannot be taken for the closing one. The
    // carriage return at the end of the eighth row has no line feed after it and stays raw.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc", "abc"},        {"", ""},
        {"a\tb", "a\tb"},      {"a\rb", "a\rb"},
        {"a b", "\"a b\""},    {"a\r\nb", "\"a\\r\\nb\""},
        {"a\nb", "\"a\\nb\""}, {"x \"y\"\r", "\"x \xA2y\xA2\r\""},
        {"\"", "\"\xA2\""},    {"say\"so\"", "\"say\xA2so\xA2\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteForScript(c.in), c.out) << c.in;
}

TEST(UnquoteString, EnclosingQuotesAndEscapes)
{
    // Quotes are removed only as a pair at the two ends, so a single quote character, an unclosed
    // text or one with a blank in front comes back unchanged, escapes included. Only \n, \t and \r
    // are translated; \q and a doubled backslash stay as written. In the seventh row the backslash
    // before the last quote does not escape it: the quote still closes and the backslash remains.
    const struct {
        const char* in;
        bool escapes;
        const char* out;
    } cases[] = {
        {"\"", true, "\""},
        {"\"\"", true, ""},
        {"\"a\\nb\"", false, "a\\nb"},
        {"\"a\\nb\"", true, "a\nb"},
        {"\"a\\tb\\rc\"", true, "a\tb\rc"},
        {"\"a\\qb\\\\\"", true, "a\\qb\\\\"},
        {"\"ab\\\"", true, "ab\\"},
        {"abc", true, "abc"},
        {"a\\nb", true, "a\\nb"},
        {"\"abc", true, "\"abc"},
        {" \"a\"", true, " \"a\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnquoteString(c.in, c.escapes), c.out) << c.in;
    EXPECT_EQ(UnquoteString(nullptr, true), "");
    // Quoting and unquoting give the text back.
    EXPECT_EQ(UnquoteString(QuoteForScript("two\r\nlines here").c_str(), true), "two\r\nlines here");
}

TEST(LowerCaseOutsideQuotes, KeepsQuotedStretches)
{
    // A quote that is never closed protects the text to its end, as in A"B. The byte C4 is left
    // alone, so bytes of other alphabets are not changed.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"PLOT \"V(Out)\" VS Time", "plot \"V(Out)\" vs time"},
        {"A\"B", "a\"B"},
        {"\xC4X", "\xC4x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        LowerCaseOutsideQuotes(s);
        EXPECT_EQ(s, c.out);
    }
}

// ---- searching ----------------------------------------------------------------

TEST(Find, PositionsWithoutRegardToCase)
{
    // Positions count from 0: the first "V(" stands at 0, "Out" at 2, "vs" at 7 and the second
    // "v(" at 10.
    const std::string text = "V(Out) vs v(in)";
    EXPECT_EQ(FindOneOfFrom(text, "()", 0), 1);
    EXPECT_EQ(FindOneOfFrom(text, "()", 2), 5);
    // A negative start is taken as 0, and one past the end finds nothing.
    EXPECT_EQ(FindOneOfFrom(text, "()", -5), 1);
    EXPECT_EQ(FindOneOfFrom(text, "xyz", 0), -1);
    EXPECT_EQ(FindOneOfFrom(text, "()", 99), -1);
    EXPECT_EQ(FindOneOfFrom(text, "", 0), -1);

    EXPECT_EQ(FindNoCase(text, "v(", 0), 0);
    EXPECT_EQ(FindNoCase(text, "V(", 1), 10);
    EXPECT_EQ(FindNoCase(text, "OUT", 0), 2);
    EXPECT_EQ(FindNoCase(text, "out", 3), -1);
    EXPECT_EQ(FindNoCase(text, "v(in)x", 0), -1);
    EXPECT_EQ(FindNoCase(text, "in", 100), -1);
    EXPECT_EQ(FindNoCase("ab", "abc", 0), -1);

    EXPECT_EQ(FindCharNoCase(text, 'o', 0), 2);
    EXPECT_EQ(FindCharNoCase(text, 'V', 1), 7);
    EXPECT_EQ(FindCharNoCase(text, 'q', 0), -1);

    // A start of -1 searches from the end. Otherwise a match has to begin before the start: 10
    // excludes the match at 10 and gives 0, while 11 admits it although its last character lies at
    // 11. A start of 0 therefore finds nothing.
    EXPECT_EQ(ReverseFindNoCase(text, "V(", -1), 10);
    EXPECT_EQ(ReverseFindNoCase(text, "V(", 10), 0);
    EXPECT_EQ(ReverseFindNoCase(text, "V(", 11), 10);
    EXPECT_EQ(ReverseFindNoCase(text, "V(", 0), -1);
    EXPECT_EQ(ReverseFindNoCase(text, "zz", -1), -1);
    EXPECT_EQ(ReverseFindNoCase(text, "V(", 500), 10);
}

TEST(FindInListNoCase, FromTheHeadOrAPosition)
{
    std::list<std::string> list = {"Alpha", "beta", "ALPHA"};
    auto first = FindInListNoCase(list, "alpha");
    ASSERT_NE(first, list.end());
    EXPECT_EQ(first, list.begin());
    // The search begins at the position given and includes it, so going on after a hit means
    // passing the element behind it; passing the hit itself would return it for ever.
    auto second = FindInListNoCase(list, "alpha", std::next(first));
    ASSERT_NE(second, list.end());
    EXPECT_EQ(*second, "ALPHA");
    EXPECT_EQ(FindInListNoCase(list, "alpha", second), second); // the start counts
    EXPECT_EQ(FindInListNoCase(list, "gamma"), list.end());
    // Whole elements are compared, not their beginnings.
    EXPECT_EQ(FindInListNoCase(list, "alph"), list.end());
}

TEST(AddUnique, StringsByCaseAndPointers)
{
    Lines array;
    // Case counts here, unlike in the searches above: "A" is added beside "a", and only the second
    // "a" is dropped. The order of first arrival is kept.
    for (const char* s : {"a", "A", "a", "b"})
        AddUniqueString(array, s);
    EXPECT_EQ(array, (Lines{"a", "A", "b"}));

    int x = 0, y = 0;
    std::vector<int*> pointers;
    AddUniquePointer(pointers, &x);
    AddUniquePointer(pointers, &y);
    AddUniquePointer(pointers, &x);
    EXPECT_EQ(pointers, (std::vector<int*>{&x, &y}));
    std::vector<void*> untyped;
    // Naming void explicitly lets the int pointer convert to the container's element type.
    AddUniquePointer<void>(untyped, &x);
    AddUniquePointer<void>(untyped, &x);
    EXPECT_EQ(untyped.size(), 1u);
}

TEST(SplitFirstToken, DelimitersAreTokensOfTheirOwn)
{
    std::string text = " a=b";
    // The leading blank is skipped and the delimiter stays at the front of the rest, to be
    // returned by the next call as a token by itself. An empty token therefore means that the text
    // is used up.
    EXPECT_EQ(SplitFirstToken(text, "="), "a");
    EXPECT_EQ(text, "=b");
    EXPECT_EQ(SplitFirstToken(text, "="), "=");
    EXPECT_EQ(text, "b");
    EXPECT_EQ(SplitFirstToken(text, "="), "b");
    EXPECT_EQ(text, "");
    EXPECT_EQ(SplitFirstToken(text, "="), "");

    // Leading white space is skipped even when blanks are delimiters, as in the first row. With an
    // empty or null set nothing divides the text and "abc" comes back whole.
    const struct {
        const char* text;
        const char* delimiters;
        const char* token;
        const char* rest;
    } cases[] = {
        {"\t R1 1 2 10k", " \t", "R1", " 1 2 10k"},
        {"name(x, y)", "(,)", "name", "(x, y)"},
        {"  ", "=", "", ""},
        {"abc", "", "abc", ""},
        {"abc", nullptr, "abc", ""},
    };
    for (const auto& c : cases) {
        std::string s = c.text;
        EXPECT_EQ(SplitFirstToken(s, c.delimiters), c.token) << c.text;
        EXPECT_EQ(s, c.rest) << c.text;
        // The view's overload splits alike, and its rest is the text's own tail.
        const std::string whole = c.text;
        // The view points into the string, which therefore has to outlive it and stay unchanged.
        std::string_view view(whole);
        EXPECT_EQ(SplitFirstToken(view, c.delimiters), c.token) << c.text;
        EXPECT_EQ(view, c.rest) << c.text;
        // Length minus what is left gives the offset the view has to start at: for "name(x, y)"
        // that is 10 - 6 = 4, so the token was cut off without copying the rest.
        EXPECT_EQ(view.data(), whole.data() + whole.size() - view.size()) << c.text;
    }
}

// Every token of a text of 100,000 items, read through the view: each one
// once, in order, with the delimiters as tokens of their own.
TEST(SplitFirstToken, TheViewReadsALongTextToItsEnd)
{
    constexpr int kItems = 100000;
    std::string text;
    for (int i = 0; i < kItems; ++i)
        text += " (" + std::to_string(i) + ",y)";
    // The text is complete before the view is taken; appending later could move its buffer and
    // leave the view dangling.
    std::string_view rest(text);
    int numbers = 0;
    int parentheses = 0;
    // Each item such as " (7,y)" yields the five tokens "(", "7", ",", "y" and ")". None of them
    // is empty, so the empty token can end the loop.
    for (std::string token = SplitFirstToken(rest, "(,)"); !token.empty(); token = SplitFirstToken(rest, "(,)")) {
        if (token == "(" || token == ")") {
            ++parentheses;
        } else if (token != "," && token != "y") {
            // Comparing with the running count catches a lost, repeated or misplaced item, and the
            // assertion stops at the first one instead of reporting all that follow.
            ASSERT_EQ(token, std::to_string(numbers));
            ++numbers;
        }
    }
    EXPECT_EQ(numbers, kItems);
    EXPECT_EQ(parentheses, 2 * kItems);
    EXPECT_TRUE(rest.empty());
}

TEST(CharactersAndWildcards, Sets)
{
    EXPECT_EQ(char_in_set('b', "abc"), 1);
    EXPECT_EQ(char_in_set('x', "abc"), 0);
    // The terminating zero does not count as a member of the set, although it ends the string that
    // holds the set.
    EXPECT_EQ(char_in_set('\0', "abc"), 0);
    EXPECT_EQ(char_in_set('a', nullptr), 0);
    EXPECT_EQ(is_all_digits("0123"), 1);
    // An empty text passes as all digits, so a caller that needs a number has to check for
    // emptiness itself.
    EXPECT_EQ(is_all_digits(""), 1);
    EXPECT_EQ(is_all_digits("12a"), 0);
    EXPECT_EQ(is_all_digits("-1"), 0);

    // The pattern has to match only the beginning of the text, so "AB" fits "abc" and an empty
    // pattern fits "x". A ? stands for one character. A * needs at least one character, so "ab*"
    // does not fit "ab"; it then ends the comparison, and the z in "a*z" is never looked at.
    const struct {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"ab*", "ABC", true}, {"a?c", "abd", false}, {"abc", "ab", false}, {"a?c", "aXcde", true}, {"", "x", true},
        {"*", "", false},     {"AB", "abc", true},   {"ab*", "ab", false}, {"?*", "x", false},     {"a*z", "abc", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchWildcardPrefix(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
    EXPECT_FALSE(MatchWildcardPrefix(nullptr, "x"));
}

// ---- key files ----------------------------------------------------------------

TEST(ReadKeyFileValue, FirstExactLineWins)
{
    TempFolder folder;
    // A line is key, four # and value. The second line has a blank before the marks and the third
    // has words before the key, so neither matches; the fourth does, and the fifth comes too late.
    fs::path file = folder.file("support.txt", "Other####x\n"
                                               "TechSupportPathName ####wrong\n"
                                               "prefix TechSupportPathName####wrong\n"
                                               "TechSupportPathName####C:\\support\\help.htm\r\n"
                                               "TechSupportPathName####second\n"
                                               "Empty####\n");
    // The string carries the key in and the value out, so it has to be set again before each
    // lookup that follows a success.
    std::string value = "TechSupportPathName";
    EXPECT_TRUE(ReadKeyFileValue(value, file.c_str()));
    // The carriage return before the line feed is not part of the value.
    EXPECT_EQ(value, "C:\\support\\help.htm");

    value = "Empty";
    EXPECT_TRUE(ReadKeyFileValue(value, file.c_str()));
    EXPECT_EQ(value, "");

    // The key has to match in full and in case: "Tech" is only a beginning, and "other" differs
    // from "Other" in case. On failure the string still holds the key.
    for (const char* missing : {"Missing", "Tech", "other"}) {
        value = missing;
        EXPECT_FALSE(ReadKeyFileValue(value, file.c_str())) << missing;
        EXPECT_EQ(value, missing);
    }

    value = "Key";
    EXPECT_FALSE(ReadKeyFileValue(value, nullptr));
    EXPECT_FALSE(ReadKeyFileValue(value, ""));
    EXPECT_FALSE(ReadKeyFileValue(value, (folder.path() / "absent.txt").c_str()));
    // On Linux a folder can be opened for reading and fails only when it is read, so this takes
    // another path than the absent file.
    EXPECT_FALSE(ReadKeyFileValue(value, folder.path().c_str())); // a folder
    EXPECT_EQ(value, "Key");
}

TEST(ReadKeyFileValue, LongLinesAreCutNotSplit)
{
    TempFolder folder;
    // The key stands after the 1023rd character of a line: it is not a line of
    // its own.
    fs::path hidden = folder.file("hidden.txt", std::string(1023, 'x') + "Key####bad\n");
    std::string value = "Key";
    EXPECT_FALSE(ReadKeyFileValue(value, hidden.c_str()));

    fs::path longValue = folder.file("long.txt", "Key####" + std::string(2000, 'v') + "\nKey####short\n");
    EXPECT_TRUE(ReadKeyFileValue(value, longValue.c_str()));
    // A line is cut at 1023 characters, and "Key####" takes 7 of them, which leaves 1016 for the
    // value. The rest of the line is dropped, and the cut line still wins over the short one after
    // it.
    EXPECT_EQ(value, std::string(1023 - 7, 'v'));
}

// ---- heap strings ---------------------------------------------------------------

char* heap(const char* s)
{
    if (!s)
        return nullptr;
    // The block has to come from malloc, since the routines under test hand it to realloc and the
    // tests to free.
    char* p = static_cast<char*>(std::malloc(std::strlen(s) + 1));
    std::strcpy(p, s);
    return p;
}

TEST(HeapStrings, AppendAndJoin)
{
    // append_text puts the text behind the string and join_text in front. With both flags the
    // blank comes before the "\r\n". A null or empty string gets no separator, and no blank
    // follows a piece that ends in a line feed: "x\n" and "y" give "x\ny" when appended but "y
    // x\n" when joined. An empty text still brings its blank.
    const struct {
        const char* string;
        const char* text;
        bool blank, newLine;
        const char* appended;
        const char* joined;
    } cases[] = {
        {nullptr, "abc", true, true, "abc", "abc"},  {"", "abc", true, true, "abc", "abc"},
        {"x", "y", false, false, "xy", "yx"},        {"x", "y", true, false, "x y", "y x"},
        {"x", "y", false, true, "x\r\ny", "y\r\nx"}, {"x", "y", true, true, "x \r\ny", "y \r\nx"},
        {"x\n", "y", true, false, "x\ny", "y x\n"},  {"x", nullptr, false, false, "x", "x"},
        {"x", "", true, false, "x ", " x"},
    };
    for (const auto& c : cases) {
        char* s = heap(c.string);
        // The call may move the block and stores the new address in s, so only s itself may be
        // freed afterwards.
        append_text(s, c.text, c.blank, c.newLine);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.appended);
        std::free(s);
        s = heap(c.string);
        join_text(s, c.text, c.blank, c.newLine);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s, c.joined);
        std::free(s);
    }
}

TEST(HeapStrings, TextInsideTheStringSurvivesTheReallocation)
{
    char* s = heap("abcdefgh");
    // The text added is the string itself, so its address goes stale if the reallocation moves the
    // block. Each round doubles the length: 8 characters become 8 * 64 = 512 after six.
    for (int i = 0; i < 6; ++i)
        append_text(s, s, false, false);
    EXPECT_EQ(std::strlen(s), 8u * 64u);
    EXPECT_EQ(std::strncmp(s + 8 * 63, "abcdefgh", 8), 0);
    // The source here is the last copy, at offset 504, and joining also shifts the old content to
    // the right, so the source moves even if the block does not. The 17 characters checked are 8,
    // a blank and 8.
    join_text(s, s + 8 * 63, true, false);
    EXPECT_EQ(std::strncmp(s, "abcdefgh abcdefgh", 17), 0);
    std::free(s);
}

int g_reallocCalls = 0;
void* countingRealloc(void* block, std::size_t size)
{
    ++g_reallocCalls;
    return std::realloc(block, size);
}
void* failingRealloc(void*, std::size_t)
{
    // Like realloc when it fails, this returns null and leaves the old block valid, so the caller
    // still owns it.
    return nullptr;
}

TEST(HeapStrings, ReallocationRoutineCanBeReplaced)
{
    // The counter is global and would otherwise carry over when the test is repeated in one
    // process.
    g_reallocCalls = 0;
    char* s = nullptr;
    append_text(s, "a", false, false, countingRealloc);
    join_text(s, "b", false, false, countingRealloc);
    EXPECT_EQ(g_reallocCalls, 2);
    EXPECT_STREQ(s, "ba");

    // A routine that fails after all leaves the string as it was.
    append_text(s, "c", true, true, failingRealloc);
    join_text(s, "d", true, true, failingRealloc);
    EXPECT_STREQ(s, "ba");

    // A call without a routine of its own uses the default, whatever routine
    // an earlier call was given.
    append_text(s, "c", false, false);
    // The count stays at 2, so the replacement was not remembered, and "c" was added by the
    // default routine.
    EXPECT_EQ(g_reallocCalls, 2);
    EXPECT_STREQ(s, "bac");
    std::free(s);
}

TEST(HeapStringsDeathTest, DefaultRoutineEndsTheProgramWhenMemoryRunsOut)
{
    // The statement runs in a child process, because the default routine ends the program instead
    // of returning null. The number in the message is the largest 64-bit size, so the expected
    // text holds where size_t has 64 bits.
    EXPECT_EXIT(
        {
            void* p = DefaultTextReallocFunction()(nullptr, SIZE_MAX);
            std::free(p);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        "Not Enough Memory Available: can't allocate 18446744073709551615 bytes\\.");
}

// ---- measuring ------------------------------------------------------------------

// The recording context measures every byte 8 units wide and every line 16
// units high with its default font.
TEST(GetMultiLineTextExtent, WidestLineAndSummedHeights)
{
    platform::RecordingDC dc;
    // One blank of 8 units is added to the widest line, so "abc" is 3 * 8 + 8 = 32 wide. The
    // maximum length limits the whole text and not each line: 3 bytes of "ab\ncdef\r" leave only
    // "ab", 24 wide and 16 high. A line feed at the end adds no height.
    const struct {
        const char* text;
        unsigned maxLength;
        std::int32_t cx, cy;
    } cases[] = {
        {"", 100, 0, 0},           {"abc", 100, 32, 16},
        {"abc", 2, 24, 16},        {"ab\r\n\r\ncdef", 100, 40, 32}, // the run of line ends counts once
        {"ab\ncdef\r", 3, 24, 16}, {"abc\n", 100, 32, 16},
    };
    for (const auto& c : cases) {
        platform::Size32 s = GetMultiLineTextExtent(dc, c.text, c.maxLength);
        EXPECT_EQ(s.cx, c.cx) << c.text;
        EXPECT_EQ(s.cy, c.cy) << c.text;
    }
    EXPECT_EQ(GetMultiLineTextExtent(dc, nullptr, 10), (platform::Size32{0, 0}));
}

TEST(GetMultiLineTextExtent, TabsStopEveryEightAverageWidths)
{
    platform::RecordingDC dc;
    // Queries are logged only on request, and the count below relies on them.
    dc.setLogQueries(true);
    platform::Size32 s = GetMultiLineTextExtent(dc, "a\tb\nc", 100);
    EXPECT_EQ(s.cx, 64 + 8 + 8); // "b" at the first stop, then one blank
    EXPECT_EQ(s.cy, 32);
    // The text has two lines, and each is measured by one query.
    EXPECT_EQ(dc.count("GetTabbedTextExtent"), 2u);
}

TEST(GetCurrentLogFont, TheSelectedFont)
{
    platform::RecordingDC dc;
    platform::LogFont font;
    font.height = -12;
    font.weight = 700;
    font.setFace("Arial");
    dc.selectFont(font);
    platform::LogFont out;
    EXPECT_EQ(GetCurrentLogFont(dc, out), 1);
    EXPECT_EQ(out, font);
}

// ---- geometry ---------------------------------------------------------------------

TEST(Geometry, PointsAndRectangles)
{
    // The edges belong to the rectangle, so a point beyond the right or bottom one lands on it: y
    // = 15 becomes 10. In the last row top and bottom are exchanged first, which puts y = 50
    // inside.
    const struct {
        platform::Point32 in;
        platform::Rect32 rect;
        platform::Point32 out;
    } clamps[] = {
        {{5, 5}, {0, 0, 10, 10}, {5, 5}},
        {{-5, 15}, {0, 0, 10, 10}, {0, 10}},
        {{15, -5}, {10, 10, 0, 0}, {10, 0}}, // taken normalised
        {{3, 50}, {0, 100, 10, 0}, {3, 50}},
    };
    for (const auto& c : clamps) {
        platform::Point32 p = c.in;
        ClampPointToRect(p, c.rect);
        EXPECT_EQ(p, c.out);
    }

    // The fields are left, top, right and bottom. With y growing upwards the top has to be the
    // larger value, so both pairs are exchanged here, while the second rectangle is already in
    // order and stays.
    platform::Rect32 r{10, 0, 0, 20};
    NormalizeRectYUp(r);
    EXPECT_EQ(r, (platform::Rect32{0, 20, 10, 0}));
    platform::Rect32 up{0, 20, 10, 0};
    NormalizeRectYUp(up);
    EXPECT_EQ(up, (platform::Rect32{0, 20, 10, 0}));

    // The second argument holds half the size: 10 - 3 to 10 + 3 and 20 - 4 to 20 + 4. A sum beyond
    // the 32-bit range stops at the largest value instead of wrapping.
    EXPECT_EQ(RectFromCenter({10, 20}, {3, 4}), (platform::Rect32{7, 16, 13, 24}));
    EXPECT_EQ(RectFromCenter({INT32_MAX, 0}, {10, 0}).right, INT32_MAX);

    EXPECT_EQ(PointDistance(0, 0, 3, 4), 5);
    // The result is a whole number: the root of 2, about 1.41, gives 1. Differences between the
    // extreme coordinates do not fit 32 bits, and the result is then held at the maximum.
    EXPECT_EQ(PointDistance(0, 0, 1, 1), 1);
    EXPECT_EQ(PointDistance(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), INT32_MAX);

    // Equal points give 0; otherwise one is added to the sum of the two differences, so (0,0) to
    // (-3,4) gives 3 + 4 + 1 = 8.
    EXPECT_EQ(ManhattanLength(4, 4, 4, 4), 0);
    EXPECT_EQ(ManhattanLength(4, 4, 5, 4), 2);
    EXPECT_EQ(ManhattanLength(0, 0, -3, 4), 8);
    EXPECT_EQ(ManhattanLength(INT32_MIN, 0, INT32_MAX, 0), INT32_MAX);
}

// ---- operating system -------------------------------------------------------------

TEST(OperatingSystem, PresentsItselfAsNtFiveOne)
{
    OsVersion v = PresentedOsVersion();
    // Version 5.1 lies above the 5.0 of Windows 2000, and the platform is the NT one, so the
    // checks for the older families have to fail.
    EXPECT_EQ(v.platformId, 2u);
    EXPECT_EQ(v.major, 5u);
    EXPECT_EQ(v.minor, 1u);
    EXPECT_TRUE(IsWindowsNT());
    EXPECT_TRUE(IsWindows2000OrLater());
    EXPECT_FALSE(IsWin32s());
    EXPECT_FALSE(IsWindows9x());
    EXPECT_FALSE(IsWindows98());
    EXPECT_FALSE(IsWindowsMe());
}

// Keeps the registry's hives in a temporary folder for one test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hive's number makes each file name distinct, so the three hives do not share a file.
        for (auto hive :
             {platform::RegHive::CurrentUser, platform::RegHive::LocalMachine, platform::RegHive::ClassesRoot})
            platform::setHiveFile(hive, (folder.path() / ("hive" + std::to_string(int(hive)) + ".reg")).string());
    }
    void TearDown() override
    {
        for (auto hive :
             {platform::RegHive::CurrentUser, platform::RegHive::LocalMachine, platform::RegHive::ClassesRoot})
            platform::setHiveFile(hive, "");
    }

    // As a member the folder exists before SetUp and is removed only after TearDown, so the hives
    // have let go of its files by then.
    TempFolder folder;
};

TEST_F(RegistryTest, OpenMakerRegKeyOpensOrCreatesEachLevel)
{
    using platform::RegHive;
    // The last argument asks for reading only, which opens existing keys and creates none; with
    // false each missing level is created and the key can be written.
    EXPECT_FALSE(OpenMakerRegKey(RegHive::LocalMachine, "Trova5", "InFilters", true));

    platform::RegKey created = OpenMakerRegKey(RegHive::LocalMachine, "Trova5", "InFilters", false);
    ASSERT_TRUE(created);
    EXPECT_TRUE(created.writable());
    EXPECT_EQ(created.path(), "software\\Korvalen\\Trova5\\InFilters");
    EXPECT_EQ(created.setString("Pellmark", "Trova.PellmarkFilter"), platform::RegError::Success);

    platform::RegKey read = OpenMakerRegKey(RegHive::LocalMachine, "Trova5", "InFilters", true);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read.writable());
    EXPECT_EQ(read.getString("Pellmark"), "Trova.PellmarkFilter");

    // Names are found without regard to case, and the path reports the spelling the key was
    // created with. An empty last name stops one level higher.
    platform::RegKey sub = OpenMakerRegKey(RegHive::LocalMachine, "trova5", "", true);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub.path(), "software\\Korvalen\\Trova5");

    // The other hive has nothing yet.
    EXPECT_FALSE(OpenMakerRegKey(RegHive::CurrentUser, "Trova5", "InFilters", true));
    EXPECT_FALSE(OpenMakerRegKey(RegHive::LocalMachine, "Trova5", "Missing", true));
}

TEST_F(RegistryTest, OpenUrlInBrowserStartsTheRegisteredProgramWithOneArgument)
{
    fs::path out = folder.path() / "argument.txt";
    // The script writes to a temporary name and then renames it, so the awaited file appears only
    // once its content is complete.
    fs::path program =
        folder.file("fake browser.exe", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + out.string() + ".tmp\" && mv \"" +
                                            out.string() + ".tmp\" \"" + out.string() + "\"\n");
    fs::permissions(program, fs::perms::owner_all);
    platform::RegKey command =
        platform::RegKey::root(platform::RegHive::ClassesRoot).create("http\\shell\\open\\command");
    ASSERT_TRUE(command);
    // The script records its first argument, which has to be the URL, so the -nohome of the
    // registered command is not passed on.
    command.setString("", "\"" + program.string() + "\" -nohome \"%1\"");

    // A shell would split this at the blank and the semicolon, run the $(...) and strip the
    // quotes. The argument has to arrive byte for byte, as one piece.
    const std::string url = "http://host/a b;$(touch x)&c=\"d\"";
    ASSERT_TRUE(OpenUrlInBrowser(url));
    // The program runs by itself after the call returns, so its output has to be waited for.
    EXPECT_TRUE(korvalen::test::WaitForEvent([&] { return fs::exists(out); }));
    std::string received;
    if (FILE* f = std::fopen(out.c_str(), "rb")) {
        char buf[512];
        received.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
    }
    EXPECT_EQ(received, url);
    EXPECT_FALSE(fs::exists(folder.path() / "x"));
}

TEST_F(RegistryTest, OpenUrlInBrowserRefusesCommandsWithoutAProgram)
{
    platform::RegKey command =
        platform::RegKey::root(platform::RegHive::ClassesRoot).create("http\\shell\\open\\command");
    // The first command names no .exe, the second has nothing in front of it, and the third is 5 +
    // 260 + 4 = 269 characters long.
    for (const std::string& value :
         {std::string("firefox %1"), std::string(".exe %1"), "C:\\b\\" + std::string(260, 'x') + ".exe"}) {
        command.setString("", value);
        EXPECT_FALSE(OpenUrlInBrowser("http://host/")) << value;
    }
}

TEST_F(RegistryTest, AdministratorRightsFollowTheMachineHiveFolder)
{
    // Root is given the rights at once, and the folder check further down is meant for ordinary
    // users, so the test ends here.
    if (geteuid() == 0) {
        EXPECT_TRUE(HasAdministratorRights());
        return;
    }
    EXPECT_TRUE(HasAdministratorRights());
    // An ordinary user cannot create a folder below /proc/1, so this hive could not be written,
    // whereas the one in the temporary folder could.
    platform::setHiveFile(platform::RegHive::LocalMachine, "/proc/1/no-such-folder/machine.reg");
    EXPECT_FALSE(HasAdministratorRights());
}

} // namespace
