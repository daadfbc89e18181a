// The text-level pieces of the CSDF reader: number fields, header keywords,
// quoted names and the block line reader.
#include "filters/dorrik/csdf_lines.h"
#include "filters/dorrik/csdf_section.h"
#include "filters/dorrik/csdf_values.h"

#include "csdf_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace filters;

namespace {

struct RealCase {
    const char* text;
    bool ok;
    double value;
};

// A field is converted as far as it reads as a number and the rest is ignored: "1.0:1" gives 1.0,
// "1e" gives 1 and "7e0001x" gives 70. It fails when no number starts it. Overflow and underflow
// still succeed, with infinity and 0.
TEST(CsdfText, RealFields)
{
    const double inf = std::numeric_limits<double>::infinity();
    const RealCase cases[] = {
        {"1.5", true, 1.5},
        {"+2", true, 2},
        {"-3e2", true, -300},
        {"1.0:1", true, 1.0},
        {".5e-3x", true, 0.5e-3},
        {"0x10", true, 16},
        {"-0x1p3", true, -8},
        {"1e400", true, inf},
        {"-1e400", true, -inf},
        {"1e", true, 1},
        {"abc", false, 0},
        {"", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"+", false, 0},
        {":1", false, 0},
        {"e5", false, 0},
        {".", false, 0},
        {"1.e5", true, 1e5},
        {"-0.0", true, -0.0},
        {"12345678901234567", true, 12345678901234567.0},
        {"1.5e-22", true, 1.5e-22},
        {"1.5e-23", true, 1.5e-23},
        {"2e+22", true, 2e22},
        {"7e0001x", true, 70},
        {"3e-400", true, 0},
        {"0.1", true, 0.1},
    };
    for (const RealCase& c : cases) {
        // No case expects -99, so a conversion that answers true without storing a value is
        // noticed.
        double v = -99;
        EXPECT_EQ(convertReal(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // NaN does not compare equal to itself, so it cannot be a row of the table.
    double v = 0;
    ASSERT_TRUE(convertReal("nan", v));
    EXPECT_TRUE(std::isnan(v));
}

struct ComplexCase {
    const char* text;
    bool ok;
    double re;
    double im;
};

// The short-field path against the general conversion, over fields of the
// forms files hold.
TEST(CsdfText, ShortFieldsRoundLikeTheGeneralConversion)
{
    char field[40];
    // A fixed nonzero seed gives the same fields on every run; from zero the shifts below would
    // yield zeros for ever.
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // The remainder scales to 0 to 2.0, and bit 40 of the state picks the sign.
        const double value = static_cast<double>(x % 2000000001) * 1e-9 * ((x >> 40) % 2 ? 1 : -1);
        const int exponent = static_cast<int>((x >> 20) % 41) - 20;
        // Odd rounds print exponent form with 2 to 14 decimals, even rounds fixed digits with 3 to
        // 9 decimals and an exponent of -20 to 20 appended.
        if (i % 2)
            std::snprintf(field, sizeof field, "%.*e", 1 + i % 14, value * std::pow(10.0, exponent));
        else
            std::snprintf(field, sizeof field, "%.*fe%d", 9 - i % 7, value * 10, exponent);
        double fast = 0;
        ASSERT_TRUE(convertReal(field, fast)) << field;
        // The comparison is exact, so a result that is off in the last bit fails.
        EXPECT_EQ(fast, std::strtod(field, nullptr)) << field;
    }
}

// Both halves follow the rules of real fields, signs and trailing text included, and the slash
// must follow the first number directly: "1 /2" fails where "1.0/2.0" converts.
TEST(CsdfText, ComplexFields)
{
    const ComplexCase cases[] = {
        {"1.0/2.0", true, 1, 2}, {"-1e-3/+4:2", true, -1e-3, 4}, {"1", false, 0, 0},
        {"1/", false, 0, 0},     {"1/x", false, 0, 0},           {"/2", false, 0, 0},
        {"1 /2", false, 0, 0},
    };
    for (const ComplexCase& c : cases) {
        double re = 0;
        double im = 0;
        EXPECT_EQ(convertComplex(c.text, re, im), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(re, c.re) << c.text;
            EXPECT_EQ(im, c.im) << c.text;
        }
    }
}

TEST(CsdfText, HeaderKeywords)
{
    CsdfHeader h;
    // Keywords inside a quoted value must not count: the words TIME and DATE in this subtitle
    // leave both fields unset.
    parseHeaderLine("  SUBTITLE='TIME and DATE' TITLE='first'  ", h);
    // The header collects over several lines and the first TITLE stays. DATETIME must not be taken
    // for DATE or TIME, though it ends in one and begins with the other.
    parseHeaderLine("TITLE='second' ANALYSIS='AC Sweep' DATETIME='x' TIME='10:11:12'", h);
    parseHeaderLine("NODES='12' SWEEPVAR='Frequency' SWEEPMODE='LIN' XBEGIN='1' XEND='2", h);
    EXPECT_EQ(h.title, "first");
    EXPECT_EQ(h.time, "10:11:12");
    EXPECT_EQ(h.date, "");
    EXPECT_EQ(h.analysis, "AC Sweep");
    EXPECT_TRUE(h.hasNodes);
    EXPECT_EQ(h.nodes, "12");
    EXPECT_EQ(h.sweepVar, "Frequency");
    EXPECT_EQ(h.xBegin, "1");
    EXPECT_EQ(h.xEnd, "") << "an unclosed value is no value";
    EXPECT_FALSE(h.hasSource);
}

TEST(CsdfText, QuotedNames)
{
    QuotedTexts q;
    takeQuotedTexts("'v(1)';'tp1' 'v(2)';'tp2';'tp3' 'i(v1)' 'open", q);
    EXPECT_EQ(q.texts, (std::vector<std::string>{"v(1)", "tp1", "v(2)", "tp2", "tp3", "i(v1)"}));
    // An entry is true when a semicolon follows its text, so the next text is a test point: v(2)
    // and tp2 are both true because tp2 and tp3 follow in a chain. The unclosed 'open gives no
    // entry.
    EXPECT_EQ(q.testPointNext, (std::vector<bool>{true, false, true, true, false, false}));
    // The same object is passed again to show that a call replaces the earlier texts and does not
    // add to them.
    takeQuotedTexts("no names here", q);
    EXPECT_TRUE(q.texts.empty());
}

// Case does not matter but the whole word does: "HERTZ" gives 4, while "Volt" without its s gives
// 0, the code for an unknown or empty unit.
TEST(CsdfText, UnitCodes)
{
    const std::pair<const char*, std::int32_t> cases[] = {
        {"Amperes", 1}, {"AMPS", 1}, {"volts", 2}, {"Watts", 7},   {"Seconds", 3},
        {"HERTZ", 4},   {"Volt", 0}, {"", 0},      {"Unknown", 0},
    };
    for (const auto& [unit, code] : cases)
        EXPECT_EQ(unitCodeOf(unit), code) << unit;
}

// Lines longer than a read block, CR LF endings, a last line without a line
// feed, and a line handed back across a refill.
TEST(CsdfText, LineReaderBlocks)
{
    const std::string longLine(3 * 1024 * 1024 + 17, 'x');
    csdftest::ScratchFile file("lines", "first \r\n" + longLine + "\t\n\n#C last");
    CsdfLineReader reader;
    ASSERT_TRUE(reader.open(file.name()));
    CsdfLine line;
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.text, "first");
    // Offsets count the bytes of the file, line endings and stripped blanks included: "first", a
    // blank, CR and LF put the second line at 8.
    EXPECT_EQ(line.offset, 0u);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.text.size(), longLine.size());
    EXPECT_EQ(line.offset, 8u);
    // The next call must hand out the long line once more, whole, although it spans several
    // blocks.
    reader.unread();
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.text, longLine);
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.text, "");
    ASSERT_TRUE(reader.next(line));
    EXPECT_EQ(line.text, "#C last");
    // The 3 are the tab and line feed after the long line and the line feed of the empty line.
    EXPECT_EQ(line.offset, 8u + longLine.size() + 3);
    EXPECT_FALSE(reader.next(line));
    EXPECT_FALSE(CsdfLineReader().open("/nonexistent/file"));
}

} // namespace
