// Value codes made from a Spice Value and read back, with the bounds of an
// entry's details text.
#include "browser/components/value_codes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace browser::components;

namespace {

// One value to encode and what must come of it. The tolerance varies only in the Letter cases; the
// digit codes pass 0.
struct EncodeCase {
    ValueCodeKind kind;
    const char* spiceValue;
    int tolerance;
    const char* code;       // nullptr: refused
    const char* valueAfter; // the Spice Value afterwards
    const char* messages;
};

TEST(EncodeValue, CodesOfEveryKindAndTheirRefusals)
{
    using K = ValueCodeKind;
    // Digit codes end in a count of zeros: 4.7k is 470 times 10, so 4701, and with four digits
    // 10000 is 1000 times 10, so 10001. An R marks the decimal point in small values. ThreeChar
    // counts picofarads: 4.7n is 4700 pF, or 47 times 100, so 472. In Letter codes the letter is
    // the decimal point and also carries range and tolerance: 4.7k with tolerance 2 gives K, while
    // 22k with tolerance -1 gives E, the letter that DecodeLetterCode reads as index 4.
    const EncodeCase cases[] = {
        {K::FourChar, "4.7", 0, "4R70", "4.7", ""},
        {K::FourChar, "4.05", 0, "4R05", "4.05", ""},
        {K::FourChar, "1", 0, "1R00", "1", ""},
        {K::FourChar, "47.5", 0, "47R5", "47.5", ""},
        {K::FourChar, "100", 0, "100R", "100", ""},
        {K::FourChar, "470", 0, "4700", "470", ""},
        {K::FourChar, "4.7k", 0, "4701", "4.7k", ""},
        {K::FourChar, "0.47", 0, "R470", "0.47", ""},
        {K::FourChar, "0.047", 0, "R047", "0.047", ""},
        {K::FourChar, "0.0047", 0, "R005", "5.00m", ""},
        {K::FourChar, "1234", 0, "1231", "1.23k", ""},
        {K::FourChar, "999G", 0, "9999", "999G", ""},
        {K::FourChar, "0.5m", 0, nullptr, "0.5m", "Value is too small to be encoded\r\r"},
        {K::FourChar, "1.2e12", 0, nullptr, "1.2e12", "Value is too large to be encoded\r\r"},
        {K::FourChar, "abc", 0, nullptr, "abc", "The Spice Value, abc is not a number\r\r"},
        {K::FourChar, "", 0, nullptr, "", "The Spice Value,  is not a number\r\r"},
        {K::FiveChar, "4.7", 0, "4R700", "4.7", ""},
        {K::FiveChar, "47.5", 0, "47R50", "47.5", ""},
        {K::FiveChar, "475", 0, "475R0", "475", ""},
        {K::FiveChar, "1000", 0, "1000R", "1000", ""},
        {K::FiveChar, "10000", 0, "10001", "10000", ""},
        {K::FiveChar, "0.47", 0, "R4700", "0.47", ""},
        {K::FiveChar, "0.00047", 0, "R0005", "500.0u", ""},
        {K::ThreeChar, "4.7p", 0, "4R7", "4.7p", ""},
        {K::ThreeChar, "47p", 0, "470", "47p", ""},
        {K::ThreeChar, "4.7n", 0, "472", "4.7n", ""},
        {K::ThreeChar, "0.47p", 0, "R47", "0.47p", ""},
        {K::ThreeChar, "0.047p", 0, "R05", "50.0f", ""},
        {K::ThreeChar, "1u", 0, "105", "1u", ""},
        {K::ThreeChar, "5f", 0, nullptr, "5f", "Value is too small to be encoded\r\r"},
        {K::SixChar, "10", 0, "10R000", "10", ""},
        {K::SixChar, "4.7k", 0, "4K7000", "4.7k", ""},
        {K::SixChar, "100k", 0, "100K00", "100k", ""},
        {K::SixChar, "1000", 0, "1000R0", "1000", ""},
        {K::SixChar, "12.3456k", 0, "12K346", "12.346k", ""},
        // below one ohm the six-character form has no whole digit to write
        {K::SixChar, "0.5", 0, nullptr, "0.5", "Value is too small to be encoded\r\r"},
        {K::SixChar, "1e-6", 0, nullptr, "1e-6", "Value is too small to be encoded\r\r"},
        {K::SixChar, "x", 0, nullptr, "x", "The Spice Value, x is not a number\r\r"},
        // zero under a power beyond a double is zero, which no code holds
        {K::Letter, "0e860", 0, nullptr, "0e860", "Value is too small to be encoded\r\r"},
        {K::FourChar, "1e400", 0, nullptr, "1e400", "Value is too large to be encoded\r\r"},
        {K::Letter, "10", 0, "10D0", "10", ""},
        {K::Letter, "4.7k", 2, "4K70", "4.7k", ""},
        {K::Letter, "98.8Meg", 3, "98P8", "98.8Meg", ""},
        {K::Letter, "100Meg", 3, nullptr, "100Meg", "Value is too large to be encoded\r\r"},
        {K::Letter, "1.5", 5, "1G50", "1.5", ""},
        {K::Letter, "22k", -1, "22E0", "22k", ""},
        {K::Letter, "0.5", 0, nullptr, "0.5", "Value is too small to be encoded\r\r"},
        {K::Letter, "99Meg", 0, nullptr, "99Meg", "Value is too large to be encoded\r\r"},
    };
    for (const EncodeCase& c : cases) {
        PickerFields fields;
        fields.spiceValue = c.spiceValue;
        std::string messages;
        const bool encoded = EncodeValue(c.kind, c.tolerance, fields, messages);
        SCOPED_TRACE(c.spiceValue);
        EXPECT_EQ(encoded, c.code != nullptr);
        // A refusal leaves the encoding at kNoEncoding, never a partial code.
        EXPECT_EQ(fields.encoding, c.code ? c.code : kNoEncoding);
        // When encoding rounds, the Spice Value is rewritten to agree with the code: 1234 becomes
        // 1231 and "1.23k". A value that the code holds exactly keeps the text as typed, and so
        // does a refused one.
        EXPECT_EQ(fields.spiceValue, c.valueAfter);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(EncodeValue, BoundsOfTheEntryRefuseAndLeaveTheFields)
{
    PickerFields fields;
    fields.spiceValue = "4.7";
    // The bounds sit on lines of their own within the free details text, here after a tab. 4.7
    // could be encoded but lies below the minimum of 10.
    fields.details = "RLR07\r\n\tmin = 10\r\n\tmax = 1Meg\r\n";
    std::string messages = "earlier\r\n";
    EXPECT_FALSE(EncodeValue(ValueCodeKind::FourChar, 0, fields, messages));
    // Messages are added to what the caller's string already holds, which is why the tests clear
    // it between calls.
    EXPECT_EQ(messages, "earlier\r\nValue is outside the allowed range for this part type.");
    EXPECT_EQ(fields.encoding, kNoEncoding);
    // capacitor bounds are in farads while the code counts picofarads
    fields = PickerFields{};
    fields.spiceValue = "4.7n";
    // 4.7n is above 1n in farads. Comparing the 4700 picofarads with the bound directly would
    // refuse the value under the 10n maximum below as well.
    fields.details = "max = 1n";
    messages.clear();
    EXPECT_FALSE(EncodeValue(ValueCodeKind::ThreeChar, 0, fields, messages));
    fields.details = "max = 10n";
    messages.clear();
    EXPECT_TRUE(EncodeValue(ValueCodeKind::ThreeChar, 0, fields, messages));
    EXPECT_EQ(fields.encoding, "472");
}

TEST(ValueBounds, KeysOfTheDetailsText)
{
    // Text after the number, such as "ohm", is ignored, and the suffix is applied: 2.2Meg reads as
    // 2.2e6.
    const ValueBounds both = ReadValueBounds("size\r\n\tmin = 10 ohm\r\n\tmax = 2.2Meg\r\n");
    // Must end the test on failure, since the next lines dereference both bounds.
    ASSERT_TRUE(both.min && both.max);
    EXPECT_DOUBLE_EQ(*both.min, 10.0);
    EXPECT_DOUBLE_EQ(*both.max, 2.2e6);
    EXPECT_FALSE(ValueWithinBounds(both, 9.9));
    // The minimum itself is within the range.
    EXPECT_TRUE(ValueWithinBounds(both, 10.0));
    EXPECT_FALSE(ValueWithinBounds(both, 2.3e6));
    // A bound counts only with a space after the equals sign and a number behind it; neither line
    // here gives one.
    const ValueBounds none = ReadValueBounds("min =10\r\nmax = \r\n");
    EXPECT_FALSE(none.min);
    EXPECT_FALSE(none.max);
    // A missing bound limits nothing, so even a large negative value passes.
    EXPECT_TRUE(ValueWithinBounds(none, -1e30));

    // Run against the bounds 10 to 2.2Meg read above. Text that is not a number gets its own
    // message instead of the range message.
    const struct {
        const char* value;
        const char* messages;
    } ranges[] = {
        {"4.7k", ""},
        {"1", "Value is out of range\r\n"},
        {"3Meg", "Value is out of range\r\n"},
        {"n/a", "The Spice Value, n/a is not a number\r\n"},
    };
    for (const auto& r : ranges) {
        std::string messages;
        CheckValueRange(r.value, both, messages);
        EXPECT_EQ(messages, r.messages) << r.value;
    }
}

// One code to read back. leadingR tells the decoder whether the code may begin with R; a negative
// value marks a code that must be refused.
struct DecodeCase {
    ValueCodeKind kind;
    const char* code;
    bool leadingR;
    double value; // < 0: not readable
    const char* messages;
};

TEST(DecodeDigitCode, ReadingAndItsMessages)
{
    using K = ValueCodeKind;
    // Reading reverses the encoding: 100001 is 10000 times 10, and 472 is 47 times 100 picofarads,
    // returned in farads as 4.7e-9. K serves as a decimal point in six-character codes but is not
    // valid in four-character ones. The specific complaint comes first and "Improperly encoded
    // value" follows it; a second R or a space brings only the general line.
    const DecodeCase cases[] = {
        {K::FourChar, "4701", false, 4700, ""},
        {K::FourChar, "4R70", false, 4.7, ""},
        {K::FourChar, "47R5", false, 47.5, ""},
        {K::FourChar, "100R", false, 100, ""},
        {K::FourChar, "R470", false, -1, "The value connot begin with R\r\nImproperly encoded value\r\n"},
        {K::FourChar, "R470", true, 0.47, ""},
        {K::FourChar, "4RR0", false, -1, "Improperly encoded value\r\n"},
        {K::FourChar, "4X70", false, -1, "X is not valid\r\nImproperly encoded value\r\n"},
        {K::FourChar, "4K70", false, -1, "K is not valid\r\nImproperly encoded value\r\n"},
        {K::FourChar, "47", false, -1, "Couldn't extract the encoded value string\r\nImproperly encoded value\r\n"},
        {K::FourChar, "47 1", false, -1, "Improperly encoded value\r\n"},
        {K::FiveChar, "10001", false, 10000, ""},
        {K::FiveChar, "R4700", true, 0.47, ""},
        {K::SixChar, "100001", false, 100000, ""},
        {K::SixChar, "12K345", false, 12345, ""},
        {K::SixChar, "10R000", false, 10, ""},
        {K::SixChar, "K12345", false, -1, "The value connot begin with K\r\nImproperly encoded value\r\n"},
        {K::ThreeChar, "472", false, 4.7e-9, ""},
        {K::ThreeChar, "4R7", false, 4.7e-12, ""},
    };
    for (const DecodeCase& c : cases) {
        double value = -1;
        std::string messages;
        const bool readable = DecodeDigitCode(c.kind, c.code, c.leadingR, value, messages);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(readable, c.value >= 0);
        if (c.value >= 0) {
            // The tolerance scales with the expected value. A fixed one wide enough for 100000
            // would accept almost anything for the picofarad results.
            EXPECT_NEAR(value, c.value, c.value * 1e-12);
        }
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(DecodeLetterCode, RangeToleranceAndRefusals)
{
    // The letter gives both the multiplier and the index: E is 4 and means thousands, so 10E0
    // reads as 10.0k. D100 is refused for its place in the code, but D is a known letter, so the
    // index is still reported as 0. A code without a letter, such as 1000, is refused without a
    // message.
    const struct {
        const char* code;
        const char* valueText; // nullptr: not readable
        int letterIndex;
        const char* messages;
    } cases[] = {
        {"10E0", "10.0k", 4, ""},
        {"10D0", "10.0", 0, ""},
        {"4K70", "4.70k", 6, ""},
        {"100P", "100.meg", 11, ""},
        {"A100", nullptr, -1, "A is not valid\r\n"},
        {"1000", nullptr, -1, ""},
        {"D100", nullptr, 0, "The value connot begin with D\r\n"},
        {"10E", nullptr, -1, "Couldn't extract the encoded value string\r\n"},
    };
    for (const auto& c : cases) {
        std::string valueText, messages;
        // Starts at a value that no case expects, so a -1 afterwards must have been set by the
        // decoder.
        int letterIndex = -2;
        const bool readable = DecodeLetterCode(c.code, valueText, letterIndex, messages);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(readable, c.valueText != nullptr);
        if (c.valueText) {
            EXPECT_EQ(valueText, c.valueText);
        }
        // Checked for refused codes too, because D100 still reports its letter.
        EXPECT_EQ(letterIndex, c.letterIndex);
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(CheckDigitCode, AMatchSetsTheEncodingADifferenceIsReported)
{
    PickerFields fields;
    fields.spiceValue = "4.7k";
    std::string messages;
    // A match stores the code as the encoding and adds no message, so the string needs no clearing
    // before the next call.
    EXPECT_EQ(CheckDigitCode(ValueCodeKind::FourChar, "4701", false, fields, messages), CodeReading::Match);
    EXPECT_EQ(fields.encoding, "4701");
    EXPECT_EQ(messages, "");

    fields = PickerFields{};
    fields.spiceValue = "4.8k";
    EXPECT_EQ(CheckDigitCode(ValueCodeKind::FourChar, "4701", false, fields, messages), CodeReading::Different);
    // Both values are written with four significant digits, the decoded one first. A difference
    // leaves the encoding unset.
    EXPECT_EQ(messages, "The encoded value, 4.700k is different than\r\nthe part property value, 4.800k\r\n");
    EXPECT_EQ(fields.encoding, kNoEncoding);

    // six-character codes compare with one more decimal: 10.001k is not 10k
    fields.spiceValue = "10.001k";
    messages.clear();
    EXPECT_EQ(CheckDigitCode(ValueCodeKind::SixChar, "10K000", false, fields, messages), CodeReading::Different);
    fields.spiceValue = "10k";
    messages.clear();
    // The same code against exactly 10k matches, so it was the extra 0.001k that made the
    // difference above.
    EXPECT_EQ(CheckDigitCode(ValueCodeKind::SixChar, "10K000", false, fields, messages), CodeReading::Match);

    int letterIndex = -1;
    fields.spiceValue = "10k";
    messages.clear();
    // The letter check takes no leading R flag and also hands back the letter's index.
    EXPECT_EQ(CheckLetterCode("10E0", fields, messages, letterIndex), CodeReading::Match);
    EXPECT_EQ(fields.encoding, "10E0");
    fields.spiceValue = "12k";
    EXPECT_EQ(CheckLetterCode("10E0", fields, messages, letterIndex), CodeReading::Different);
    // The string wasn't cleared after the match, so equality here also shows that a matching
    // letter code adds no message.
    EXPECT_EQ(messages, "The encoded value, 10.00k is different than\r\nthe part property value, 12.00k\r\n");
}

} // namespace
