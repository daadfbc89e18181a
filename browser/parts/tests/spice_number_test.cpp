/*
 * Fixes the rules for turning SPICE number text into doubles and back, first on plain strings and
 * then through Qt edit fields and the dialog data exchange. The parser reports validity apart from
 * the value, and some refused texts still store a number, so the tables check both. The later
 * layers build on that: normalising uses the stored value, while the dialog exchange puts the old
 * one back. The control tests need a QApplication before any widget exists, and they record
 * message boxes instead of showing them.
 */
#include "browser/parts/spice_value_controls.h"
#include "common/spice_number.h"

#include "platform/data_exchange.h"
#include "platform/message_service.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Put into the out value before a parse. No table row yields this number, so finding it afterwards
// shows that the parser wrote nothing.
constexpr double kUntouched = -12345.0;

struct ParseCase {
    const char* text;
    int valid;
    double value; // kUntouched: the out value is not written
};

// The tolerance is relative, so 1e-15 is checked as strictly as 1e9. Zero has no relative
// tolerance and is compared exactly, which also fails on NaN.
void expectParse(const ParseCase& c)
{
    double v = kUntouched;
    EXPECT_EQ(ParseSpiceValue(c.text, v), c.valid) << '"' << c.text << '"';
    if (c.value == 0.0)
        EXPECT_EQ(v, 0.0) << '"' << c.text << '"';
    else
        EXPECT_NEAR(v, c.value, std::fabs(c.value) * 1e-14) << '"' << c.text << '"';
}

TEST(ParseSpiceValue, GrammarAndOddInputs)
{
    // Refusals come in two kinds. Text that is no number leaves the out value alone, while an
    // operator after a scale letter refuses but keeps the value: "10k-3" gives 0 and still stores
    // 1e4. Directly after the digits one character is passed over, so "5*2" is a valid 5 and
    // "5k*2" is not valid. A letter after an exponent does not scale: "1e5k" is 1e5. A plus is
    // allowed in an exponent but not in front.
    const ParseCase cases[] = {
        // empty and sign
        {"", 1, 0.0},
        {"-", 1, 0.0},
        {" \t ", 1, 0.0},
        {"  -", 1, 0.0},
        {"+5", 0, kUntouched},
        {"abc", 0, kUntouched},
        {"-x", 0, kUntouched},
        // mantissa
        {"47", 1, 47.0},
        {"-47", 1, -47.0},
        {"  \t4.7", 1, 4.7},
        {".5", 1, 0.5},
        {"5.", 1, 5.0},
        {".", 1, 0.0},
        {"0.123456789", 1, 0.12345678}, // ninth fraction digit dropped
        {"1.999999999", 1, 1.99999999},
        // exponents
        {"1e", 1, 1.0},
        {"1e-", 1, 1.0},
        {"1ex", 0, kUntouched},
        {"1e-3", 1, 0.001},
        {"1E+3", 1, 1000.0},
        {"1d2", 1, 100.0},
        {"1D-2", 1, 0.01},
        {"1e_3", 1, 0.001},
        {"1.5e-9", 1, 1.5e-9},
        {"2e20", 1, 2e20},
        {"3e-20", 1, 3e-20},
        // a zero stays zero whatever its exponent (0 times an infinite
        // scale was NaN)
        {"0e860", 1, 0.0},
        {"-0e30000", 1, 0.0},
        {"1e5k", 1, 1e5},
        // end of the number
        {"10 ohm", 1, 10.0},
        {"10,", 1, 10.0},
        {"10)", 1, 10.0},
        {"10}", 1, 10.0},
        {"10\r\n", 1, 10.0},
        {"10\n", 1, 10.0},
        // the character after the number is skipped without a check
        {"5*2", 1, 5.0},
        {"5V", 1, 5.0},
        {"5\t", 1, 5.0},
        {"1\xB5", 1, 1.0},
        // trailing check
        {"10kOhm", 1, 1e4},
        {"10k-3", 0, 1e4},
        {"3k*2", 0, 3e3},
        {"5k*2", 0, 5e3},
        {"1k/2", 0, 1e3},
        {"1k\\2", 0, 1e3},
        {"1k+2", 0, 1e3},
        {"1k\xC7", 1, 1e3},
        {"1k\xC8", 0, 1e3},
        {"1k\xFF", 0, 1e3},
        {"1k *2", 1, 1e3}, // a blank ends the check
        // O is refused, but the value is still stored
        {"10o", 0, 10.0},
        {"10Ohm", 0, 10.0},
        // a dash followed by two digits makes the value 0
        {"5-12", 1, 0.0},
        {"-5-12", 1, 0.0},
        {"5-1", 0, kUntouched},
        {"5-", 0, kUntouched},
        {"5-12-3", 0, 0.0},
        // percent is not allowed here
        {"5%", 0, kUntouched},
    };
    for (const auto& c : cases)
        expectParse(c);
}

TEST(ParseSpiceValue, EveryScaleLetterInBothCases)
{
    const struct {
        char letter;
        double scale;
    } scales[] = {{'F', 1e-15}, {'P', 1e-12}, {'N', 1e-9}, {'U', 1e-6}, {'M', 1e-3}, {'K', 1e3}, {'G', 1e9}};
    for (const auto& s : scales) {
        // Turns the capital into its small letter by the distance between the two alphabets. M
        // means milli in both cases; mega needs an E after it.
        for (char letter : {s.letter, static_cast<char>(s.letter - 'A' + 'a')}) {
            // A named string, because ParseCase holds only a pointer to the characters, and they
            // must live until the check is done.
            std::string text = std::string("2.5") + letter;
            expectParse({text.c_str(), 1, 2.5 * s.scale});
        }
    }
    // Two letters decide: "1Me" is already 1e6, whereas "1mil" stops being mega at the i and reads
    // as 1e-3.
    const ParseCase megs[] = {
        {"1meg", 1, 1e6}, {"1MEG", 1, 1e6},  {"1Me", 1, 1e6},     {"1mE", 1, 1e6},   {"10MEG", 1, 1e7},
        {"1m", 1, 1e-3},  {"1mil", 1, 1e-3}, {"4.7k", 1, 4700.0}, {"100n", 1, 1e-7}, {"-2.2u", 1, -2.2e-6},
    };
    for (const auto& c : megs)
        expectParse(c);
}

TEST(ParseSpiceValue, LongMantissasStayFinite)
{
    double v = 0;
    EXPECT_EQ(ParseSpiceValue("12345678901234567890123", v), 1);
    // The allowance of 1e8 is about 1e-14 of the value, as in the tables above.
    EXPECT_NEAR(v, 1.2345678901234567e22, 1e8);
    EXPECT_EQ(ParseSpiceValue("123456789012.5", v), 1);
    EXPECT_NEAR(v, 123456789012.5, 1e-3);
    EXPECT_EQ(ParseSpiceValue("1e99999", v), 1);
    // Overflow counts as valid, so a caller that cannot use infinity must test for it. Underflow
    // gives an exact 0.
    EXPECT_TRUE(std::isinf(v));
    EXPECT_EQ(ParseSpiceValue("1e-99999", v), 1);
    EXPECT_EQ(v, 0.0);
}

TEST(ParseSpiceNumber, PercentOnlyWhenAllowed)
{
    double v = kUntouched;
    // 7 is a value the parser does not produce here, so the later 1 or 0 proves that the flag was
    // written, even when the text is refused.
    int percent = 7;
    EXPECT_EQ(ParseSpiceNumber("5%", v, percent, true), 1);
    EXPECT_DOUBLE_EQ(v, 0.05);
    EXPECT_EQ(percent, 1);

    percent = 7;
    v = kUntouched;
    EXPECT_EQ(ParseSpiceNumber("5%", v, percent, false), 0);
    EXPECT_EQ(percent, 0);

    // The flag is cleared at entry and set only by a percent scale.
    percent = 1;
    EXPECT_EQ(ParseSpiceNumber("5k", v, percent, true), 1);
    EXPECT_EQ(percent, 0);
    // The star refuses the text after the percent scale was already read, so the flag is set
    // although the result is 0. Check the result before trusting the flag.
    EXPECT_EQ(ParseSpiceNumber("5%*", v, percent, true), 0);
    EXPECT_EQ(percent, 1);
}

struct FormatCase {
    int digits;
    double value;
    const char* text;
    // 1 when the text is a plain or suffixed number; 0 for the exponent form, for zero and for
    // nan.
    int result;
};

TEST(FormatSpiceValue, OutputForms)
{
    // With digits 0 or more the text has digits + 3 significant figures: 4700 gives 4.70k for 0
    // and 4.700k for 1. Rounding comes before the choice of suffix, so 999.6 at three figures
    // becomes 1.00k and not 1000. Outside the suffix range the exponent has three digits. 0.1
    // stays unscaled but -0.1 turns into -100.0m, so the sign matters near that limit.
    const FormatCase cases[] = {
        // browser digits
        {kBrowserExtraDecimals, 1000.0, "1.000k", 1},
        {kBrowserExtraDecimals, 0.1, "0.1000", 1},
        {kBrowserExtraDecimals, -0.1, "-100.0m", 1},
        {kBrowserExtraDecimals, 0.05, "50.00m", 1},
        {kBrowserExtraDecimals, 4700.0, "4.700k", 1},
        {kBrowserExtraDecimals, 2.2e-9, "2.200n", 1},
        {kBrowserExtraDecimals, 0.0, "0", 0},
        {kBrowserExtraDecimals, 1e12, "1.000e+012", 0},
        {kBrowserExtraDecimals, 1e6, "1.000Meg", 1},
        {kBrowserExtraDecimals, 47.0, "47.00", 1},
        {kBrowserExtraDecimals, 1e-15, "1.000f", 1},
        {kBrowserExtraDecimals, 3.3e-13, "330.0f", 1},
        {kBrowserExtraDecimals, 1.5e-12, "1.500p", 1},
        {kBrowserExtraDecimals, 2.5e-5, "25.00u", 1},
        {kBrowserExtraDecimals, 4.7e9, "4.700G", 1},
        // digits 0
        {0, 999.6, "1.00k", 1},
        {0, 999.4, "999", 1},
        {0, -4700.0, "-4.70k", 1},
        {0, 2.2e6, "2.20Meg", 1},
        {0, 9.98e11, "998G", 1},
        {0, 9.99e11, "9.99e+011", 0},
        {0, -2e12, "-2.00e+012", 0},
        {0, 1e-16, "1.00e-016", 0},
        {0, 1e-200, "1.00e-200", 0},
        // other digits
        {4, 1.5e-3, "1.500000m", 1},
        {-1, 4700.0, "5k", 1},
        {-1, 47.0, "47", 1},
        {-1, 0.1, "0", 1},
        {7, 1000.0, "1.000000000k", 1},
    };
    for (const auto& c : cases) {
        char buf[kSpiceValueBufferSize];
        // Filled with a non-zero character, so that the text comparison succeeds only if the
        // formatter wrote its own end mark.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(FormatSpiceValue(c.digits, buf, c.value), c.result) << c.value;
        EXPECT_STREQ(buf, c.text) << c.digits << " " << c.value;
    }
}

TEST(FormatSpiceValue, LargeDigitsNeverOverrunTheBuffer)
{
    for (double v : {-999.9e6, 123.456, -1.23e-300, 1e300, -0.1}) {
        // The eight extra bytes act as a guard zone: the formatter may use kSpiceValueBufferSize
        // bytes, end mark included, and the loop below checks that the rest still holds x even for
        // 1000 digits.
        char buf[kSpiceValueBufferSize + 8];
        std::memset(buf, 'x', sizeof buf);
        FormatSpiceValue(1000, buf, v);
        EXPECT_LT(std::strlen(buf), kSpiceValueBufferSize);
        for (std::size_t i = kSpiceValueBufferSize; i < sizeof buf; ++i)
            EXPECT_EQ(buf[i], 'x');
    }
    std::string nan;
    EXPECT_EQ(FormatSpiceValue(1, nan, std::nan("")), 0);
    EXPECT_EQ(nan, "nan");
}

TEST(FormatSpiceValue, RoundTripsThroughTheParser)
{
    for (double v : {1.0, 4.7e3, -2.2e-9, 1e6, 0.33, 15e-12, 470e-6}) {
        std::string text;
        // Six decimals lose far less than the 1e-4 allowed, so a failure here points to a wrong
        // suffix or sign and not to rounding.
        FormatSpiceValue(4, text, v);
        double back = 0;
        EXPECT_EQ(ParseSpiceValue(text, back), 1) << text;
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-4) << text;
    }
}

// The parser's verdict is not used, only the number it leaves. "abc" stores nothing and becomes 0,
// while the refused "10o" has stored 10 and becomes 10.00.
TEST(NormalizeSpiceValue, RewritesInBrowserForm)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"4.7k", "4.700k"}, {"1MEG", "1.000Meg"}, {"0.1", "0.1000"}, {"100n", "100.0n"},
        {"abc", "0"},       {"10o", "10.00"},     {"", "0"},         {"1e13", "1.000e+013"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        NormalizeSpiceValue(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(TrimValueToken, CutsAtTheFirstBreakOutsideBraces)
{
    // Leading blanks go first, then the text ends at the first blank, tab or line break. A closed
    // brace pair protects blanks inside an expression, so "{a + b} rest" keeps its sums. An
    // unclosed brace protects nothing, and "{a b" is cut to "{a".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  4.7k ohm", "4.7k"}, {"4.7k\tx", "4.7k"},         {"a\r\n", "a"},        {"abc", "abc"}, {"", ""},
        {" \t\r\n", ""},        {"{a + b} rest", "{a + b}"}, {"{a b}\tx", "{a b}"}, {"{x}", "{x}"}, {"x} y z", "x}"},
        {"}x y", "}x"}, // a brace in the first place does not count
        {"{a b", "{a"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        TrimValueToken(s);
        EXPECT_EQ(s, c.out) << '"' << c.in << '"';
    }
}

// ---- controls and dialog data exchange --------------------------------

class SpiceControls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt allows one application object per process and needs it before the first widget. The
        // fixture's widgets are members, built after this function has run.
        if (!QApplication::instance()) {
            // QApplication keeps referring to argc and argv, so they are static and live as long
            // as the application does.
            static int argc = 1;
            static char name[] = "spice_number_test";
            static char* argv[] = {name, nullptr};
            static QApplication app(argc, argv);
        }
    }

    QWidget dialog;
    // The dialog is the parent and deletes the field with itself. It must be declared first,
    // because its address is used here.
    QLineEdit* edit = new QLineEdit(&dialog);
    static constexpr int kId = 1001;
};

TEST_F(SpiceControls, WindowValueReadsAtMostEighteenCharacters)
{
    double v = 5.0;
    const struct {
        const char* text;
        int valid;
        double value;
    } cases[] = {
        {"???", 1, 5.0},
        {"INVALID", 1, 5.0},
        {"4.7k", 1, 4700.0},
        {"1kOOOOOOOOOOOOOOOO*", 1, 1000.0}, // the star is the 19th character
        {"1kOOOOOOOOOOOOOOO*", 0, 1000.0},
        {"abc", 0, 5.0},
    };
    for (const auto& c : cases) {
        // Reset for each row, since the rows that leave the value alone expect 5.0 and not the
        // result of the row before.
        v = 5.0;
        edit->setText(c.text);
        EXPECT_EQ(GetWindowSpiceValue(edit, v), c.valid) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(GetWindowSpiceValue(nullptr, v), 0);
}

TEST_F(SpiceControls, SetWindowValueLeavesInfinityAlone)
{
    SetWindowSpiceValue(edit, 2.2e-9);
    EXPECT_EQ(edit->text(), "2.200n");
    // The previous text stays, so an infinite result never reaches the field.
    SetWindowSpiceValue(edit, std::numeric_limits<double>::infinity());
    EXPECT_EQ(edit->text(), "2.200n");
    SetWindowSpiceValue(edit, -0.1);
    EXPECT_EQ(edit->text(), "-100.0m");
    SetWindowSpiceValue(nullptr, 1.0); // nothing to write to
}

TEST_F(SpiceControls, ExchangeShowsValidValuesInStandardForm)
{
    platform::ScopedRecordingMessages messages;
    double value = 4700.0;
    {
        // False moves the value into the field, true reads the field back. The control has to be
        // registered under its id before the exchange can find it.
        platform::DataExchange load(&dialog, false);
        load.addControl(kId, edit);
        DDX_SpiceValue(load, kId, value);
        EXPECT_EQ(edit->text(), "4.700k");
    }
    const struct {
        const char* typed;
        double value;
        const char* shown;
    } cases[] = {
        {"10MEG", 1e7, "10.00Meg"},
        {"???", 1e7, "10.00Meg"}, // kept, and shown again
        {" 33p ohm", 33e-12, "33.00p"},
        {"", 0.0, "0"},
    };
    platform::DataExchange save(&dialog, true);
    save.addControl(kId, edit);
    for (const auto& c : cases) {
        edit->setText(c.typed);
        EXPECT_NO_THROW(DDX_SpiceValue(save, kId, value)) << c.typed;
        EXPECT_DOUBLE_EQ(value, c.value) << c.typed;
        EXPECT_EQ(edit->text(), c.shown) << c.typed;
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SpiceControls, InvalidEntryRestoresTheOldValueAndFails)
{
    platform::ScopedRecordingMessages messages;
    double value = 1000.0;
    platform::DataExchange save(&dialog, true);
    save.addControl(kId, edit);
    // The exchange must put back 1000 although the parser has already produced 10. The field shows
    // the old value again, fully selected so that typing replaces it.
    edit->setText("10o"); // the parser stores 10 before refusing
    try {
        DDX_SpiceValue(save, kId, value);
        // Reached only if the exchange did not throw.
        FAIL() << "no failure";
    } catch (const platform::DataExchangeFailure& f) {
        EXPECT_EQ(f.controlId(), kId);
    }
    EXPECT_EQ(value, 1000.0);
    EXPECT_EQ(edit->text(), "1.000k");
    EXPECT_EQ(edit->selectedText(), "1.000k");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Invalid Spice Value");
    // The style is masked because it can carry other bits beside the buttons.
    EXPECT_EQ(messages.shown[0].style & platform::mb::ButtonMask, platform::mb::Ok);
}

TEST_F(SpiceControls, UnknownControlLeavesTheValueAlone)
{
    double value = 3.0;
    platform::DataExchange save(&dialog, true);
    // Id 4242 was never added to this exchange, so there is no text to read: no failure is raised
    // and the number stays.
    EXPECT_NO_THROW(DDX_SpiceValue(save, 4242, value));
    EXPECT_EQ(value, 3.0);
}

} // namespace
