/*
 * Checks the engineering number functions: formatting with a scale suffix, the helpers for
 * rounding and digit counting, the number parsers and the dialog validators. Most tests walk a
 * table of inputs and expected results, so a new case is one more row. Several parser tests
 * preload the output with a value that no row parses to, which shows whether a refused text still
 * wrote something. The validator tests share a fixture with a real line edit and look at the
 * recorded beeps and message boxes.
 */
#include "common/eng_number.h"
#include "common/eng_number_checks.h"

#include "platform/data_exchange.h"
#include "platform/message_service.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The buffer starts full of 'x', so a text that is not terminated inside it shows up as a wrong
// length or as wrong characters.
std::string format(int extra, double value)
{
    char buf[kEngNumberBufferSize];
    std::memset(buf, 'x', sizeof buf);
    FormatEngNumber(static_cast<std::int8_t>(extra), buf, value);
    EXPECT_LT(std::strlen(buf), kEngNumberBufferSize);
    return buf;
}

TEST(FormatEngNumber, TextsByExtraDigits)
{
    // With 0 extra digits a text normally has three significant digits, and each extra digit adds
    // a decimal: 1234 gives 1.23k, and 1.2340k with 2 extra. The decimals are settled before
    // rounding, so 99.96 keeps its one decimal and becomes 100.0, while 99.996 already counts as a
    // three-digit number and becomes 100. 999.6 moves on to the next suffix instead of reading
    // 1000. 1e-101 is written as 0 until two extra digits are asked for.
    const struct {
        int extra;
        double value;
        const char* text;
    } cases[] = {
        {0, 0.0, "0"},
        {0, 1e-16, "1.00E-016"},
        {0, 1e-101, "0"},
        {1, 1e-101, "0"},
        {2, 1e-101, "1.0000E-101"},
        {2, 0.0, "0"},
        {0, 1234.0, "1.23k"},
        {0, 999.4, "999"},
        {0, 999.6, "1.00k"},
        {0, 0.0125, "12.5m"},
        {0, -4.7e-9, "-4.70n"},
        {0, -470.0, "-470"},
        {0, 2.2e6, "2.20Meg"},
        {0, 9.98e11, "998G"},
        {0, 9.99e11, "9.99E+011"},
        {0, 1.23e12, "1.23E+012"},
        {0, -1.23e12, "-1.23E+012"},
        {0, 1e-12, "1.00p"},
        {0, 1e-15, "1.00f"},
        {0, 5.0, "5.00"},
        {0, 1.0, "1.00"},
        {2, 1234.0, "1.2340k"},
        {9, 5.0, "5.000000000"},
        {7, 470.0, "470.0000000"},
        {12, 5.0, "5.000000000000"},
        {12, 470.0, "470.000000000000"},
        {14, 5.0, "5.00000000000000"},
        {-1, 1234.0, "1k"},
        {-1, 12.6, "13"},
        {-2, 1.5e12, "2E+012"},
        {254, 1.5e12, "2E+012"}, // 254 read as a signed byte is -2
        // rounding across a width boundary
        {0, 99.96, "100.0"},
        {0, 99.996, "100"},
        {0, 99.96e3, "100.0k"},
        {0, 9.996, "10.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format(c.extra, c.value), c.text) << c.extra << " " << c.value;

    // More than 15 extra digits are capped at 15 decimals.
    std::string capped = format(40, 5.0);
    // Counts the characters behind the point: "5." and 15 zeros are 17 characters with the point
    // at position 1, so 17 - 1 - 1 = 15.
    EXPECT_EQ(capped.size() - capped.find('.') - 1, 15u) << capped;
}

// No power of 1000 fits these values, so they have to leave by the exponent form, which writes
// their names in capitals and keeps the sign of infinity.
TEST(FormatEngNumber, NotANumberAndInfinityTakeTheExponentForm)
{
    EXPECT_EQ(format(0, std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(format(0, std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(format(0, -std::numeric_limits<double>::infinity()), "-INF");
}

TEST(FormatEngNumber, IndependentOfTheCLocale)
{
    // Qt programs run with the user's locale; a decimal comma must never
    // reach a number text.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string the pointer refers to.
    std::string saved = old ? old : "C";
    // setlocale returns null for a locale that is not installed, so the French one is tried only
    // when the German one is missing.
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(format(0, 1234.0), "1.23k");
    EXPECT_EQ(format(0, 1.23e12), "1.23E+012");
    double v = 0;
    EXPECT_TRUE(CheckNumberText("1.5", &v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    // The locale belongs to the whole process. It is put back before the skip, which leaves the
    // function; later tests could otherwise run with a decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma installed";
}

// The second argument counts significant digits, not extra decimals: 5 digits of 4.7e-6 give
// 4.7000u. With the automatic flag it is a minimum, and a value that needs more digits gets them:
// 1.23456 asked for 3 is written with all six.
TEST(FormatEngNumberStr, AutomaticAndFixedDigits)
{
    EXPECT_EQ(FormatEngNumberStr(1.5, 3, true), "1.50");
    EXPECT_EQ(FormatEngNumberStr(1.23456, 3, true), "1.23456");
    EXPECT_EQ(FormatEngNumberStr(1.23456, 3, false), "1.23");
    EXPECT_EQ(FormatEngNumberStr(1234.5, 2, false), "1.23k"); // too few digits: three anyway
    EXPECT_EQ(FormatEngNumberStr(1234.5, -1, false), "1k");   // negative without automatic: no decimals
    EXPECT_EQ(FormatEngNumberStr(1234.5, -1, true), "1.2345k");
    EXPECT_EQ(FormatEngNumberStr(4.7e-6, 5, false), "4.7000u");
    std::string capped = FormatEngNumberStr(5.0, 1000, false);
    EXPECT_EQ(capped.size() - capped.find('.') - 1, 15u) << capped;
}

// For 12-3 the parser has already written 12 when it refuses the text. The result must still be
// the original text and not a formatted 12.
TEST(ReformatEngNumber, ParsesAndFormatsAgain)
{
    EXPECT_EQ(ReformatEngNumber(4, "1.5k"), "1.500k");
    EXPECT_EQ(ReformatEngNumber(3, "2200000"), "2.20Meg");
    EXPECT_EQ(ReformatEngNumber(3, "abc"), "abc");
    EXPECT_EQ(ReformatEngNumber(3, "12-3"), "12-3"); // refused by the trailing check
}

TEST(CountSignificantDigits, RunsEndTheCount)
{
    const struct {
        double value;
        int digits;
    } cases[] = {
        {0.0, 1},     {0.12345, 5}, {3.0, 1},   {0.001234, 4},  {1000.0, 1},
        {1000.01, 1}, {1.23456, 6}, {-1.5, 2},  {0.1 + 0.2, 1}, {123456789.0, 9},
        {99.9, 3},    {1e-9, 1},    {4.7e3, 2}, {1.0003007, 8}, // a digit between two short runs of zeros ends neither
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountSignificantDigits(c.value), c.digits) << c.value;
}

// The ratio of the magnitudes decides. 3 against 1e6 is 3e-6 and becomes 0, 3 against 2e5 is
// 1.5e-5 and stays, so the limit lies between these two.
TEST(SnapToZero, NegligibleAgainstTheReference)
{
    const struct {
        double value, reference, result;
    } cases[] = {
        {1e-6, 1.0, 0.0}, {-1e-7, -1.0, 0.0}, {2e-5, 1.0, 2e-5}, {0.0, 5.0, 0.0}, {3.0, 1e6, 0.0}, {3.0, 2e5, 3.0},
    };
    for (const auto& c : cases) {
        // SnapToZero changes its argument in place, so the value of the const row is copied first.
        double v = c.value;
        SnapToZero(v, c.reference);
        EXPECT_EQ(v, c.result) << c.value << " " << c.reference;
    }
}

TEST(Rounding, RoundToIntAndDigitRounding)
{
    // Halves go away from zero on both sides. The check for -0.4 accepts a negative zero too,
    // since -0.0 == 0.0.
    EXPECT_EQ(RoundToInt(2.5), 3.0);
    EXPECT_EQ(RoundToInt(-2.5), -3.0);
    EXPECT_EQ(RoundToInt(2.4), 2.0);
    EXPECT_EQ(RoundToInt(-2.6), -3.0);
    EXPECT_EQ(RoundToInt(-0.4), 0.0);

    const struct {
        double value;
        int digits;
        double ceil, floor;
    } cases[] = {
        {0.123456, 3, 0.124, 0.123},   // below 1: k digits
        {1.23456, 3, 1.235, 1.234},    // from 1 to 10^k: k+1 digits
        {1234.5, 3, 1235.0, 1234.0},   // at or above 10^k: an integer
        {-1.23456, 3, -1.235, -1.234}, // on the magnitude, sign given back
        {0.0, 3, 0.0, 0.0},
        {0.00123456, 2, 0.0013, 0.0012},
    };
    // CeilToDigits takes -1.23456 to -1.235, away from zero, where std::ceil would go towards it.
    // Below 1 the digits count from the first non-zero one, so 0.00123456 with 2 digits gives
    // 0.0013. The comparison allows for the last bits, because results such as 1.235 have no exact
    // double.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(CeilToDigits(c.value, c.digits), c.ceil) << c.value;
        EXPECT_DOUBLE_EQ(FloorToDigits(c.value, c.digits), c.floor) << c.value;
    }
}

// A start value that no row has as its number, so finding it afterwards proves that the reader
// wrote nothing.
constexpr double kUntouched = -12345.0;

// result and value are separate expectations: a refused text may have written a number, as 5k*2
// does with 5000, or nothing, as 5*2 does.
struct ParseCase {
    const char* text;
    int result;
    double value; // kUntouched: not written
};

TEST(ParseEngNumber, Grammar)
{
    // The letter behind the digits decides how far a text gets. 10V ends at an unknown letter
    // before a value is written; in 10mV the m is taken as the scale and the V behind it is passed
    // over. The letters me are enough for 1e6, as 1meter shows, while m or M without the e is
    // 0.001. Behind an exponent a scale letter has no effect: 1e5k is 1e5.
    const ParseCase cases[] = {
        {"", 1, 0.0},
        {"-", 1, 0.0},
        {".", 1, 0.0},
        {"+5", 0, kUntouched},
        {" 5", 0, kUntouched},
        {"a", 0, kUntouched},
        {"47", 1, 47.0},
        {"-47.5", 1, -47.5},
        {".5", 1, 0.5},
        {"1.5k", 1, 1500.0},
        {"1.5K", 1, 1500.0},
        {"2.2Meg", 1, 2.2e6},
        {"2.2meg", 1, 2.2e6},
        {"1meter", 1, 1e6},
        {"3M", 1, 0.003},
        {"3m", 1, 0.003},
        {"4.7u", 1, 4.7e-6},
        {"4.7U", 1, 4.7e-6},
        {"2f", 1, 2e-15},
        {"2F", 1, 2e-15},
        {"2p", 1, 2e-12},
        {"2P", 1, 2e-12},
        {"2n", 1, 2e-9},
        {"2N", 1, 2e-9},
        {"2g", 1, 2e9},
        {"2G", 1, 2e9},
        {"1e-3", 1, 0.001},
        {"1d-3", 1, 0.001},
        {"1D-3", 1, 0.001},
        {"1e_3", 1, 0.001},
        {"1E+3", 1, 1000.0},
        {"1e", 1, 1.0},
        {"1e+", 1, 1.0},
        {"1ex", 0, kUntouched},
        {"1e20", 1, 1e20},
        {"1e-20", 1, 1e-20},
        {"1e5k", 1, 1e5},
        {"12-34", 1, 0.0},
        {"12-3", 0, 12.0},
        {"2k-", 0, 2000.0},
        {"10)", 1, 10.0},
        {"10}", 1, 10.0},
        {"10\r\n", 1, 10.0},
        {"10 V", 1, 10.0},
        {"10V", 0, kUntouched},
        {"10mV", 1, 0.01},
        {"10kOhm", 1, 1e4},
        {"5*2", 0, kUntouched},
        {"5k*2", 0, 5000.0},
        {"5k/2", 0, 5000.0},
        {"5k\\2", 0, 5000.0},
        {"5k+2", 0, 5000.0},
        {"10\n", 0, kUntouched},
        {"10,", 0, kUntouched},
        {"10\t", 0, kUntouched},
        {"1.2345678901234567890", 1, 1.234567890123456},  // 16 digits of the whole number
        {"0.12345678901234567890", 1, 0.123456789012345}, // the leading zero counts
        {"123456789012345678901234", 1, 1.2345678901234568e23},
    };
    for (const auto& c : cases) {
        double v = kUntouched;
        EXPECT_EQ(ParseEngNumber(c.text, v), c.result) << '"' << c.text << '"';
        // A zero row asks for exactly 0. The other rows get a relative tolerance, so 2e-15 is
        // checked as strictly as 1e20; a fixed one could let a 0 pass for the small values.
        if (c.value == 0.0)
            EXPECT_EQ(v, 0.0) << c.text;
        else
            EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-15) << '"' << c.text << '"';
    }
}

// The two parsers differ on bytes behind a complete value: the schematic one accepts the tested
// bytes from 0x80 to 0xC7 and refuses 0xC8 and 0xFF, the viewer one refuses them all. 0x7F passes
// in both.
TEST(ParseEngNumber, HighBytesByBuild)
{
    const struct {
        const char* text;
        int viewer, schematic;
    } cases[] = {
        {"1.5k\x80", 0, 1}, {"1.5k\xB5", 0, 1}, {"1.5k\xC7", 0, 1},
        {"1.5k\xC8", 0, 0}, {"1.5k\xFF", 0, 0}, {"1.5k\x7F", 1, 1},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(ParseEngNumber(c.text, v), c.viewer) << c.text;
        EXPECT_EQ(ParseEngNumberSchematic(c.text, v), c.schematic) << c.text;
        // Holds for the refused rows too: the number is scaled and written before the byte behind
        // it leads to the refusal.
        EXPECT_DOUBLE_EQ(v, 1500.0);
    }
}

// The engineering rules and the browser's SPICE value rules read the same
// texts differently only in the points their rules name; each row shows one.
TEST(ParseNumberText, EngineeringAndSpiceRulesDiffer)
{
    constexpr double kUnset = -7.0; // a value the reader did not write
    const struct {
        const char* text;
        int engResult;
        double engValue;
        int spiceResult;
        double spiceValue;
    } cases[] = {
        {"  4.7k", 0, kUnset, 1, 4700.0},               // leading blanks
        {"1.123456789", 1, 1.123456789, 1, 1.12345678}, // fraction digits that count
        {"1.5\n", 0, kUnset, 1, 1.5},                   // line feed ends a value
        {"1.5,2", 0, kUnset, 1, 1.5},                   // so does a comma
        {"1.5x", 0, kUnset, 1, 1.5},                    // an unknown byte is passed over
        {"10O", 0, kUnset, 0, 10.0},                    // an ohm letter: value written
        {"1-x", 0, 1.0, 0, kUnset},                     // a minus behind the digits
        {"5%", 0, kUnset, 1, 0.05},                     // percent
        {"1.5k\xC0", 0, 1500.0, 1, 1500.0},             // high bytes behind the value
        {"4.7k", 1, 4700.0, 1, 4700.0},                 // the same where no rule applies
        {"-2.2MEG", 1, -2.2e6, 1, -2.2e6},
    };
    for (const auto& c : cases) {
        double eng = kUnset;
        // Default-constructed rules are the engineering rules. No percent pointer is handed over,
        // and 5% is refused.
        EXPECT_EQ(ParseNumberText(c.text, eng, NumberReadRules{}), c.engResult) << c.text;
        EXPECT_DOUBLE_EQ(eng, c.engValue) << c.text;
        double spice = kUnset;
        // Starts at -1, so the 0 expected below proves that the reader clears the flag itself, for
        // refused texts as well.
        int percent = -1;
        EXPECT_EQ(ParseNumberText(c.text, spice, SpiceValueRules(true), &percent), c.spiceResult) << c.text;
        EXPECT_DOUBLE_EQ(spice, c.spiceValue) << c.text;
        EXPECT_EQ(percent, std::string(c.text) == "5%" ? 1 : 0) << c.text;
    }
}

// Takes no scale suffix, but unlike ParseEngNumber it accepts a leading plus. An empty text, a
// lone point and a lone minus are valid and write nothing, so a caller has to give the variable a
// value beforehand. In 1.2.3 the number ends at the second point.
TEST(CheckNumberText, PlainDecimalNumbersOnly)
{
    const struct {
        const char* text;
        bool valid;
        double value; // kUntouched: nothing read
    } cases[] = {
        {"", true, kUntouched},     {"1.5", true, 1.5},
        {"-1.5e-3", true, -1.5e-3}, {"+5", true, 5.0},
        {"1E5", true, 1e5},         {"1.2.3", true, 1.2},
        {".", true, kUntouched},    {"-", true, kUntouched},
        {"e5", false, kUntouched},  {"1e5e3", false, kUntouched},
        {"5-", false, kUntouched},  {"--5", false, kUntouched},
        {"+-5", false, kUntouched}, {"1a", false, kUntouched},
        {" 1", false, kUntouched},  {"1,5", false, kUntouched},
        {"1k", false, kUntouched},
    };
    for (const auto& c : cases) {
        double v = kUntouched;
        EXPECT_EQ(CheckNumberText(c.text, &v), c.valid) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        // The pointer is optional, and the answer must not depend on it.
        EXPECT_EQ(CheckNumberText(c.text), c.valid) << c.text;
    }
}

// A pair needs both brackets and a comma, and its halves match the engineering rules: (,) is valid
// because an empty number is, and (1, 2) is not because a leading blank is refused. Text behind
// the closing bracket is passed over.
TEST(ParseComplexText, NumbersAndPairs)
{
    const struct {
        const char* text;
        int result;
    } cases[] = {
        {"(1k,2)", 1}, {"1k", 1}, {"(1,2", 0},  {"1,2", 0},    {"(a,2)", 0}, {"(1,b)", 0},
        {"()", 0},     {"", 1},   {")1,(2", 0}, {"(1,2)x", 1}, {"(,)", 1},   {"(1, 2)", 0},
    };
    for (const auto& c : cases) {
        // A new recorder for each row, so the beep of one text is not counted for the next.
        platform::ScopedRecordingMessages messages;
        EXPECT_EQ(ParseComplexText(c.text), c.result) << c.text;
        if (c.result)
            EXPECT_TRUE(messages.beeps.empty()) << c.text;
        else
            EXPECT_EQ(messages.beeps, std::vector<std::uint32_t>{platform::mb::IconWarning}) << c.text;
    }
}

// ---- validators -----------------------------------------------------------

class Validators : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt needs an application object before the first widget, and the fixture's members are
        // widgets. QApplication keeps referring to argc and argv, so they are static like the
        // object itself.
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "eng_number_test";
            static char* argv[] = {name, nullptr};
            static QApplication app(argc, argv);
        }
    }

    // Runs a validator on a saving exchange after the text has been read
    // from an edit control; true when it failed the exchange.
    template <class Validate>
    bool fails(const std::string& typed, Validate validate)
    {
        platform::DataExchange dx(&dialog, true);
        dx.addControl(kId, edit);
        edit->setText(QString::fromLatin1(typed.c_str()));
        std::string text;
        platform::exchangeText(dx, kId, text);
        try {
            // DataExchangeFailure alone counts as a refusal; another exception leaves this
            // function and fails the test.
            validate(dx, text);
        } catch (const platform::DataExchangeFailure& f) {
            EXPECT_EQ(f.controlId(), kId);
            // The refused text must be selected as a whole, so that typing replaces it.
            EXPECT_EQ(edit->selectedText(), edit->text());
            return true;
        }
        return false;
    }

    QWidget dialog;
    // The dialog is the parent and deletes the edit, so no delete is needed. It must stay declared
    // before this member, whose initializer needs a constructed dialog.
    QLineEdit* edit = new QLineEdit(&dialog);
    static constexpr int kId = 7;
};

TEST_F(Validators, EngNumberBeepsAndFails)
{
    platform::ScopedRecordingMessages messages;
    EXPECT_FALSE(fails("4.7k", DDV_EngNumber));
    EXPECT_TRUE(messages.beeps.empty());
    EXPECT_TRUE(fails("10V", DDV_EngNumber));
    // The whole list is compared, so a second beep for the same text would fail as well.
    EXPECT_EQ(messages.beeps, std::vector<std::uint32_t>{platform::mb::IconWarning});
}

// An empty text and a lone sign pass, so a caller must be ready for a text without digits. Blanks
// are refused on either side. Six refused texts give six beeps, one each.
TEST_F(Validators, SignedInteger)
{
    platform::ScopedRecordingMessages messages;
    for (const char* ok : {"", "+", "-", "-12", "+7", "0042"})
        EXPECT_FALSE(fails(ok, DDV_SignedInteger)) << ok;
    EXPECT_TRUE(messages.beeps.empty());
    for (const char* bad : {"1.5", "--1", "12a", " 1", "1 ", "+-"})
        EXPECT_TRUE(fails(bad, DDV_SignedInteger)) << bad;
    EXPECT_EQ(messages.beeps.size(), 6u);
}

TEST_F(Validators, NonZeroNamesTheQuantity)
{
    platform::ScopedRecordingMessages messages;
    auto nonZero = [](double value, const std::string& name) {
        // Captures by copy, because value is a parameter that is gone once nonZero returns. The
        // text is ignored: DDV_NonZero judges the value handed to it.
        return [=](platform::DataExchange& dx, const std::string&) { DDV_NonZero(dx, value, name); };
    };
    EXPECT_FALSE(fails("x", nonZero(1e-30, "Gain")));
    EXPECT_TRUE(messages.shown.empty());
    // The printf conversions in the name must reach the message as plain characters; used as a
    // format string, they would read arguments that do not exist.
    EXPECT_TRUE(fails("x", nonZero(0.0, "Step %s%n")));
    // Ends the test when nothing was recorded, since the next lines index the first message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The quantity \"Step %s%n\" must not be zero!");
    EXPECT_EQ(messages.shown[0].style, platform::mb::Ok | platform::mb::IconWarning);
}

// ParseComplexText already beeps for a refused text, so the validator has to fail the exchange
// without a second beep.
TEST_F(Validators, ComplexNumberBeepsOnce)
{
    platform::ScopedRecordingMessages messages;
    EXPECT_FALSE(fails("(1k,2)", DDV_ComplexNumber));
    EXPECT_TRUE(fails("(1,2", DDV_ComplexNumber));
    EXPECT_EQ(messages.beeps.size(), 1u);
}

// These inputs would be refused on a saving exchange, so the silence expected here comes from the
// direction alone.
TEST_F(Validators, NothingHappensWhileLoadingControls)
{
    platform::ScopedRecordingMessages messages;
    platform::DataExchange load(&dialog, false);
    EXPECT_NO_THROW(DDV_EngNumber(load, "10V"));
    EXPECT_NO_THROW(DDV_SignedInteger(load, "x"));
    EXPECT_NO_THROW(DDV_NonZero(load, 0.0, "Gain"));
    EXPECT_NO_THROW(DDV_ComplexNumber(load, "(1,2"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(messages.beeps.empty());
}

} // namespace
