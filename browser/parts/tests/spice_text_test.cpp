// Netlist tokens, statements, comment cleaning, the pattern search and the
// small text helpers.
#include "browser/parts/spice_text.h"

#include "common/eng_number.h"
#include "common/natural_order.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace browser;

namespace {

// Calls the chosen reader until it hands back an empty token, which is the sign for the end of the
// text. The cap of 100 rounds keeps a reader that stops advancing from hanging the test.
std::vector<std::string> ScannedTokens(const char* text, bool scan = false)
{
    std::vector<std::string> out;
    const char* cursor = text;
    std::string token;
    for (int guard = 0; guard < 100; ++guard) {
        // Even the call that finds nothing more must return 1, so the end of the text shows in the
        // token and not in the result.
        EXPECT_EQ(scan ? ScanToken(cursor, token, 1) : ReadNetlistToken(cursor, token, 1), 1);
        if (token.empty())
            break;
        out.push_back(token);
    }
    return out;
}

} // namespace

TEST(NetlistTokens, Separators)
{
    // Braces hold blanks together, and text touching the closing brace stays in the token: "{a b}x
    // y" gives "{a b}x" and "y". Without a closing brace the blank splits again, as in "{unclosed
    // a". A "+" is dropped only as the first character of a following line; between blanks, as in
    // "x + y", it is a token of its own.
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"R1 1 2 1k", {"R1", "1", "2", "1k"}},
        {"  PULSE(0 5 1n, 1n)", {"PULSE", "0", "5", "1n", "1n"}},
        {"L=10u M = 2", {"L", "10u", "M", "2"}},
        {"{a*(b+c)} x", {"{a*(b+c)}", "x"}},
        {"{a}k=3", {"{a}k", "3"}},
        {"{a b}x y", {"{a b}x", "y"}},
        {"{V(1)*2}dB rest", {"{V(1)*2}dB", "rest"}},
        {"{a", {"{a"}},
        {"  R1 (a,b) = 10", {"R1", "a", "b", "10"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x + y", {"x", "+", "y"}},
        {"x\r\n+ y", {"x", "y"}},
        {"\"quoted text\" next", {"quoted text", "next"}},
        {"\"open quote\r\nnext", {"open quote", "next"}},
        {"a\r\n+ b\r\n+c", {"a", "b", "c"}},
        {"\t\t", {}},
        {"", {}},
        {"{unclosed a", {"{unclosed", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScannedTokens(c.text), c.tokens) << c.text;
    // ScanToken knows no braces; the end of the text gives an empty token.
    EXPECT_EQ(ScannedTokens("{a b} c", true), (std::vector<std::string>{"{a", "b}", "c"}));
    const char* cursor = "\"a b\" c";
    std::string token;
    ReadNetlistToken(cursor, token, 1);
    // The cursor has passed both the closing quote and the blank behind it.
    EXPECT_STREQ(cursor, "c");
    // Without swallowing, "=" stays for the next token to skip.
    cursor = "L=1";
    ScanToken(cursor, token, 0);
    EXPECT_STREQ(cursor, "=1");
    const char* none = nullptr;
    // The old value shows that a null cursor clears the token and does not just leave it alone.
    token = "x";
    ReadNetlistToken(none, token, 1);
    EXPECT_EQ(token, "");
}

TEST(NetlistStatements, ContinuationAndComments)
{
    const std::string_view text = ".MODEL D1 D\r\n* note\r\n+ IS=1e-14\r\nR1 1 2 3";
    std::string s;
    // The comment line between the statement and its "+" line is passed over, so the result is the
    // offset of R1. The "+" itself goes, but the blank after it stays and parts "D" from "IS".
    EXPECT_EQ(GetSpiceStatement(text, s, true), text.find("R1"));
    EXPECT_EQ(s, ".MODEL D1 D IS=1e-14\r\n");
    // Without skipping, the comment line ends the statement and the "+ IS" line is not joined.
    EXPECT_EQ(GetSpiceStatement(text, s, false), text.find('*'));
    EXPECT_EQ(s, ".MODEL D1 D\r\n");

    const struct {
        std::string_view text;
        bool skip;
        std::string statement;
        // Offset at which the next statement begins, or the text length at the end. In
        // "a\r\n*x\r\n+y\r\nz" the z stands at index 11. A statement ended by a line break is
        // given back with "\r\n", even where the text had a lone CR.
        std::size_t next;
    } cases[] = {
        {"R1 1 2", true, "R1 1 2", 6}, // ends with the text
        {"", true, "", 0},
        {"a\r\n\r\n+b\r\nc", true, "ab\r\n", 9}, // empty lines do not end it
        {"a\r\n b", true, "a\r\n", 3},           // a leading blank does
        {"*a\r\nb", true, "*a\r\n", 4},          // index 0 never starts a line
        {"a\rb", true, "a\r\n", 2},              // a lone CR is a line end
        {"a\r\n*x\r\n+y\r\nz", true, "ay\r\n", 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetSpiceStatement(c.text, s, c.skip), c.next) << c.text;
        EXPECT_EQ(s, c.statement) << c.text;
    }
}

TEST(NetlistStatements, CommentRemoval)
{
    // A continuation goes with the comment it follows: in "a\r\n* c\r\n+ d\r\ne" the "+ d" line
    // vanishes too. GetSpiceStatement differs here, for there a "+" line after a skipped comment
    // still extends the statement. An asterisk at index 0 is not taken as a comment line.
    const struct {
        std::string_view text;
        std::string removed;
        // Differs from the removed form where lines are joined: "a\r\n+b" becomes "a b" here but
        // "ab" there.
        std::string cleaned;
    } cases[] = {
        {"NPN (IS=1 ; comment\r\n+ BF=100)\r\n*PINOUT a b\r\n*Family x\r\n* gone\r\nR1",
         "NPN (IS=1 \r\n*PINOUT a b\r\n*Family x\r\nR1", "NPN (IS=1 \r\n*PINOUT a b\r\n*Family x\r\nR1"},
        {"a\r\n+b", "ab", "a b"},
        {"*first\r\nb", "*first\r\nb", "*first\r\nb"},
        {"\r\nx", "\r\nx", "\r\nx"},
        {"a\r\n* c\r\n+ d\r\ne", "a\r\ne", "a\r\ne"},
        {"a+b*c", "a+b*c", "a+b*c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemoveSpiceComments(c.text), c.removed) << c.text;
        EXPECT_EQ(CleanSpiceText(c.text), c.cleaned) << c.text;
    }
    // The keyword must touch the asterisk; with a blank between them the line is an ordinary
    // comment.
    EXPECT_EQ(CommentLineIsKept("*FAMILY ttl"), 1);
    EXPECT_EQ(CommentLineIsKept("*Pinout"), 1);
    EXPECT_EQ(CommentLineIsKept("* pinout"), 0);
}

TEST(TextHelpers, NaturalOrderAndNumbers)
{
    // Runs of digits compare by value, so R9 comes before R10. When the values are equal, the
    // extra zero puts "x010" after "x10", and "R1" goes before "r1". The byte 0x80 sorts before
    // "a", which a comparison of unsigned bytes would turn round.
    const struct {
        const char* a;
        const char* b;
        int order;
    } orders[] = {
        {"R9", "R10", -1}, {"R10a", "R10b", -1}, {"R1", "R1a", -1},  {"R10", "R10", 0},
        {"R10", "R9", 1},  {"r1", "R1", 1},      {"x010", "x10", 1}, {"\x80", "a", -1},
    };
    for (const auto& o : orders) {
        EXPECT_EQ(korvalen::CompareNatural(o.a, o.b), o.order) << o.a << " " << o.b;
        // Swapping the arguments must flip the sign, which a sort needs for a consistent order.
        EXPECT_EQ(korvalen::CompareNatural(o.b, o.a), -o.order) << o.b << " " << o.a;
    }

    // A count of 0 still rounds, to the next power of ten up in 987.65 to 1000, and a count of 12
    // gives seven digits, 1.234568. Zero and the infinities come back unchanged.
    const struct {
        double x;
        int n;
        double rounded;
    } rounds[] = {
        {0.0123456, 3, 0.0123},      {987.65, 2, 990}, {1.23, 3, 1.23},    {987.65, 0, 1000},
        {1.234567891, 12, 1.234568}, {0, 3, 0},        {-987.65, 2, -990}, {HUGE_VAL, 3, HUGE_VAL},
        {-HUGE_VAL, 1, -HUGE_VAL},
    };
    for (const auto& r : rounds)
        EXPECT_DOUBLE_EQ(RoundToSignificant(r.x, r.n), r.rounded) << r.x << " " << r.n;
    // NaN equals nothing, itself included, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(RoundToSignificant(std::nan(""), 3)));
    EXPECT_DOUBLE_EQ(::CeilToDigits(123.456, 3), 123.5);
    EXPECT_DOUBLE_EQ(::CeilToDigits(0.012345, 3), 0.0124);
    EXPECT_DOUBLE_EQ(::FloorToDigits(12345.6, 3), 12345);

    // A number that is already an odd prime is returned as it is; 2 moves on to 3, and both 0 and
    // 1 give 1.
    const std::pair<int, int> primes[] = {{24, 29}, {2, 3}, {3, 3}, {0, 1}, {1, 1}, {9, 11}, {97, 97}};
    for (const auto& [n, p] : primes)
        EXPECT_EQ(NextOddPrime(n), p) << n;
}

TEST(PatternSearch, FindsCaseBlindWithinBounds)
{
    const struct {
        std::string_view data;
        // Counts the bytes that may be searched and can be less than the data. Both ends of a
        // match must lie within it: "ef" in "abcdef" starts at position 5 but needs byte 6, so a
        // length of 5 gives -1.
        int length;
        std::string_view pattern;
        // Positions count from 1; -1 stands for no match, also with an empty pattern or a length
        // of 0.
        int at;
    } cases[] = {
        {"abc", 3, "BC", 2},
        {"abc", 3, "abc", 1},
        {"abc", 3, "x", -1},
        {"abc", 0, "a", -1},
        {"abc", 3, "", -1},
        {"ab\r\nc", 5, "b\r\nc", -1}, // a line break in the pattern never matches
        {"ab\ncd", 5, "bc", -1},
        {"xx\xe9X", 4, "\xe9x", 3}, // bytes above 127 compare exactly
        {"xx\xe9X", 4, "\xc9X", -1},
        {"qQqq", 4, "QQ", 1},
        {"ax X", 4, "X", 2}, // a lone capital matches either case
        {"..q2n2222a", 10, "Q2N2222A", 3},
        {"abcdef", 6, "def", 4},
        {"abcdef", 3, "def", -1}, // the match must begin within length
        {"abcdef", 5, "ef", -1},  // nor read past it
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindPattern(c.data.data(), c.length, c.pattern), c.at) << c.data << " / " << c.pattern;

    // A match may begin before the limit and run on within the data.
    PatternSearch search;
    // Here the limit bounds only the start: "def" begins at position 4 and ends at 6, beyond the
    // limit. The last call below fails because the data itself ends before the "e".
    EXPECT_EQ(search.Find("abcdef", 4, "def"), 4);
    EXPECT_EQ(search.lastMatch(), 4);
    EXPECT_EQ(search.Find("abcdef", 3, "def"), -1);
    EXPECT_EQ(search.Find("abcd", 4, "cde"), -1);
}

TEST(PatternSearch, AnchorAndLimits)
{
    PatternSearch search;
    ASSERT_TRUE(search.Compile("qq"));
    // The anchor index counts from 0, unlike the match positions.
    EXPECT_EQ(search.anchorIndex(), 1u); // ties go to the later character
    EXPECT_TRUE(search.letterAnchor());
    ASSERT_TRUE(search.Compile(".MODEL"));
    EXPECT_EQ(search.anchorIndex(), 1u); // M is the rarest
    EXPECT_LT(PatternRank('@'), PatternRank('Q'));
    // 0xC0 without its top bit is 0x40, the code of '@', and the two share a rank.
    EXPECT_EQ(PatternRank('\xc0'), PatternRank('@'));
    EXPECT_EQ(PatternRank(' '), 255);
    EXPECT_EQ(PatternRank('\x7f'), 128);

    const std::string longest(PatternSearch::kMaxPatternLength, 'a');
    const std::string tooLong = longest + "a";
    // Twice the overlong pattern, so there is text enough to match it and the -1 below can only
    // come from the length of the pattern.
    const std::string data = tooLong + tooLong;
    EXPECT_TRUE(search.Compile(longest));
    EXPECT_EQ(search.Find(data, longest), 1);
    EXPECT_FALSE(search.Compile(tooLong));
    EXPECT_EQ(search.Find(data, tooLong), -1);
    EXPECT_EQ(FindPattern(data.data(), static_cast<int>(data.size()), tooLong), -1);
}

TEST(PatternSearch, BackwardSearch)
{
    const char text[] = "xabc";
    // Points at the last character to be searched, not one past it.
    const char* end = text + 3;
    // A hit is the start of the match counted from one past the end pointer: "ab" starts at index
    // 1 and the pointer stands at 3, so 1 - 4 = -3. Hits are therefore negative, which leaves 1
    // free to mean not found.
    EXPECT_EQ(FindTextBackwardNoCase(end, 4, "AB"), -3);
    EXPECT_EQ(FindTextBackwardNoCase(end, 4, "abc"), -3);
    EXPECT_EQ(FindTextBackwardNoCase(end, 4, "XA"), -4);
    EXPECT_EQ(FindTextBackwardNoCase(end, 3, "XA"), 1); // x lies outside the range
    EXPECT_EQ(FindTextBackwardNoCase(end, 4, "q"), 1);
    EXPECT_EQ(FindTextBackwardNoCase(end, 0, "c"), 1);
    EXPECT_EQ(FindTextBackwardNoCase(end, 4, ""), 1);
    EXPECT_EQ(FindTextBackwardNoCase(end, 4, std::string(256, 'c')), 1);
    const char twice[] = "ab.ab";
    // The later "ab" starts at index 3, giving 3 - 5 = -2; the earlier one would give -5.
    EXPECT_EQ(FindTextBackwardNoCase(twice + 4, 5, "AB"), -2); // the nearer one
}

TEST(TextHelpers, HelpLine)
{
    std::string file, topic;
    // The number is the full length of the line. Both a file and a topic are needed, so the next
    // line, which lacks a topic, gives 0.
    EXPECT_EQ(ParseHelpLine("*HELP parts.hlp Diode_Models", 28, file, topic), 1);
    EXPECT_EQ(file, "parts.hlp");
    EXPECT_EQ(topic, "Diode_Models");
    EXPECT_EQ(ParseHelpLine("*help parts.hlp", 15, file, topic), 0);
    EXPECT_EQ(ParseHelpLine("ab *help a b", 2, file, topic), 0); // keyword beyond the length
}

TEST(TextHelpers, SmallFunctions)
{
    EXPECT_EQ(QuoteEscapeText("plain"), "plain");
    EXPECT_EQ(QuoteEscapeText("a b"), "\"a b\"");
    // Line ends are written as backslash letters, which keeps the quoted text on one line.
    EXPECT_EQ(QuoteEscapeText("a\r\nb"), "\"a\\r\\nb\"");

    std::string t = "  first second  third ";
    EXPECT_EQ(PopFirstWord(t), "first");
    // The blanks before the word are consumed, those after it stay in the string.
    EXPECT_EQ(t, " second  third ");
    std::string tabbed = "\ta\tb \tc";
    // A leading tab is skipped like a blank, but inside the text only a blank ends the word.
    EXPECT_EQ(PopFirstWord(tabbed), "a\tb");
    EXPECT_EQ(tabbed, " \tc");
    std::string one = "only";
    EXPECT_EQ(PopFirstWord(one), "only");
    EXPECT_EQ(one, "");
    std::string blank = "   ";
    EXPECT_EQ(PopFirstWord(blank), "");

    // Only the first delimiter counts. If it stands at index 0 the text stays whole, so "(x y" is
    // not cut at its later blank.
    const struct {
        const char* in;
        const char* out;
    } cuts[] = {{"VT threshold", "VT"},     {"a(b)", "a"}, {"(x y", "(x y"}, {"(x) y", "(x) y"},
                {"Q2N2222 (a)", "Q2N2222"}, {"k[1]", "k"}, {"p{q}", "p"},    {"x", "x"}};
    for (const auto& c : cuts) {
        std::string s = c.in;
        CutAtFirstDelimiter(s);
        EXPECT_EQ(s, c.out) << c.in;
    }

    EXPECT_EQ(StrEqualNoCase("Abc", "aBC"), 1);
    EXPECT_EQ(StrEqualNoCase("Abc", nullptr), 0);
    EXPECT_EQ(IsPrefixNoCase("*PIN", "*pinout"), 1);
    EXPECT_EQ(IsPrefixNoCase("*pinouts", "*pinout"), 0);
    EXPECT_EQ(StringArraysEqualNoCase({"a", "B"}, {"A", "b"}), 1);
    EXPECT_EQ(StringArraysEqualNoCase({"a"}, {"a", "b"}), 0);
    std::vector<std::string> target = {"x", "y", "z"};
    CopyStringArray(target, {"a", "b"});
    // Elements beyond the source keep their old value, so the target never shrinks; a longer
    // source makes it grow, as the four strings below do.
    EXPECT_EQ(target, (std::vector<std::string>{"a", "b", "z"}));
    CopyStringArray(target, {"1", "2", "3", "4"});
    EXPECT_EQ(target.size(), 4u);
    // CR and LF each turn into one blank, so "\r\n" leaves two and the length of the text does not
    // change.
    EXPECT_EQ(FlattenLineBreaks("a\r\nb\rc\n"), "a  b c ");
}
