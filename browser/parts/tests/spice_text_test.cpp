// Netlist tokens, statements, comment cleaning and the small text helpers.
#include "browser/parts/spice_text.h"

#include <gtest/gtest.h>

using namespace browser;

namespace {

std::vector<std::string> Tokens(const char* text)
{
    std::vector<std::string> out;
    const char* cursor = text;
    std::string token;
    for (int guard = 0; guard < 100; ++guard) {
        ReadNetlistToken(cursor, token, 1);
        if (token.empty())
            break;
        out.push_back(token);
    }
    return out;
}

} // namespace

TEST(NetlistTokens, Separators)
{
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"R1 1 2 1k", {"R1", "1", "2", "1k"}},
        {"  PULSE(0 5 1n, 1n)", {"PULSE", "0", "5", "1n", "1n"}},
        {"L=10u M = 2", {"L", "10u", "M", "2"}},
        {"{a*(b+c)} x", {"{a*(b+c)}", "x"}},
        {"{a}k=3", {"{a}k=3"}},
        {"\"quoted text\" next", {"quoted text", "next"}},
        {"\"open quote\r\nnext", {"open quote", "next"}},
        {"a\r\n+ b\r\n+c", {"a", "b", "c"}},
        {"\t\t", {}},
        {"", {}},
        {"{unclosed a", {"{unclosed", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
    const char* none = nullptr;
    std::string token = "x";
    ReadNetlistToken(none, token, 1);
    EXPECT_EQ(token, "");
}

TEST(NetlistStatements, ContinuationAndComments)
{
    std::string s;
    std::string_view text = "* lead\r\nR1 1 2\r\n* inside\r\n+ 1k\r\n+L=1u\r\nC1 1 0 1p\r\n";
    std::size_t end = GetSpiceStatement(text, s, true);
    EXPECT_EQ(s, "R1 1 2  1k L=1u");
    EXPECT_EQ(text.substr(end), "C1 1 0 1p\r\n");
    GetSpiceStatement(text, s, false);
    EXPECT_EQ(s, "* lead");
    GetSpiceStatement("", s, true);
    EXPECT_EQ(s, "");

    EXPECT_EQ(CleanSpiceText("* c\r\nNPN (IS=1 ; comment\r\n+ BF=100)\r\n*PINOUT a b\r\n*Family x\r\n"),
              "NPN (IS=1   BF=100)\r\n*PINOUT a b\r\n*Family x\r\n");
}

TEST(TextHelpers, SmallFunctions)
{
    EXPECT_EQ(QuoteEscapeText("plain"), "plain");
    EXPECT_EQ(QuoteEscapeText("a b"), "\"a b\"");
    EXPECT_EQ(QuoteEscapeText("a\r\nb"), "\"a\\r\\nb\"");

    std::string t = "  first second  third ";
    EXPECT_EQ(PopFirstWord(t), "first");
    EXPECT_EQ(t, "second  third");
    std::string one = "only";
    EXPECT_EQ(PopFirstWord(one), "only");
    EXPECT_EQ(one, "");
    std::string blank = "   ";
    EXPECT_EQ(PopFirstWord(blank), "");

    const struct {
        const char* in;
        const char* out;
    } cuts[] = {{"VT threshold", "VT"}, {"a(b)", "a"}, {"(x y", "(x"}, {"k[1]", "k"}, {"p{q}", "p"}, {"x", "x"}};
    for (const auto& c : cuts) {
        std::string s = c.in;
        CutAtFirstDelimiter(s);
        EXPECT_EQ(s, c.out) << c.in;
    }

    const char buffer[] = "abc.MODEL xyz";
    EXPECT_EQ(FindPattern(buffer, 13, ".model"), 4);
    EXPECT_EQ(FindPattern(buffer, 5, ".model"), -1);
    EXPECT_EQ(FindPattern(buffer, 0, "a"), -1);
    EXPECT_EQ(StrEqualNoCase("Abc", "aBC"), 1);
    EXPECT_EQ(StrEqualNoCase("Abc", nullptr), 0);
    EXPECT_EQ(IsPrefixNoCase("*PIN", "*pinout"), 1);
    EXPECT_EQ(IsPrefixNoCase("*pinouts", "*pinout"), 0);
    EXPECT_EQ(StringArraysEqualNoCase({"a", "B"}, {"A", "b"}), 1);
    EXPECT_EQ(StringArraysEqualNoCase({"a"}, {"a", "b"}), 0);
    EXPECT_EQ(FlattenLineBreaks("a\r\nb\rc\n"), "a  b c ");
}
