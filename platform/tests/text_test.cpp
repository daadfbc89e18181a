/*
 * Tests the conversions between Windows-1252 and UTF-8, the trimming of blanks, and the binary
 * layout of two window records. The text tests run tables of inputs with the exact bytes expected,
 * while the record tests encode a value, look at chosen offsets and decode it again. No test
 * leaves state behind, so they can run in any order.
 */
#include "platform/records.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

// The range takes in 0x81, 0x8D, 0x8F, 0x90 and 0x9D, to which Windows-1252 gives no character.
// The conversion has to give them a reversible form too, or stored text would change on a round
// trip.
TEST(Text, Cp1252RoundTripsEveryByte)
{
    std::string all;
    // The counter is an int because an eight-bit one would wrap before it reached 256.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
}

TEST(Text, Cp1252Conversions)
{
    struct Case {
        std::string cp1252, utf8;
    } cases[] = {
        {"abc", "abc"},           {"\x80", "\xE2\x82\xAC"}, // euro sign
        {"\xB5", "\xC2\xB5"},                               // micro sign
        {"\x96", "\xE2\x80\x93"},                           // en dash
        {"\xFF", "\xC3\xBF"},
    };
    // Every row is checked in both directions, so a row must be reversible. One-way conversions
    // belong below the loop.
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252);
    }
    // The three bytes are one character, so one question mark comes out, not three.
    EXPECT_EQ(utf8ToCp1252("\xE4\xB8\xAD"), "?"); // outside the code page
    EXPECT_EQ(utf8ToCp1252("a\xB5z"), "a\xB5z");  // a lone byte stays as it is
}

// A message text shows its Windows-1252 bytes and the UTF-8 paths put into
// it as they were meant, never as a mix of both read one way.
TEST(Text, MessageTextsShowStoredBytesAndUtf8Paths)
{
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"Can't open /tmp/x.out", "Can't open /tmp/x.out"},
        {"R\xE9sum\xE9 \x96 5 \xB5s", "R\xC3\xA9sum\xC3\xA9 \xE2\x80\x93 5 \xC2\xB5s"}, // stored bytes
        {"/tmp/\xC3\x9C\xC3\xB1\xC3\xAD.cir", "/tmp/\xC3\x9C\xC3\xB1\xC3\xAD.cir"}, // a UTF-8 path: \u00dc\u00f1\u00ed
        {"/tmp/\xD0\x96\xE4\xB8\xAD.cir", "/tmp/\xD0\x96\xE4\xB8\xAD.cir"},         // outside the code page too
        {"\xE9 in /tmp/\xC3\xA9", "\xC3\xA9 in /tmp/\xC3\xA9"},                     // both in one text
        {"\xC3", "\xC3\x83"},                                                       // a cut sequence is a stored byte
        {"\xC1\xA1", "\xC3\x81\xC2\xA1"},                                           // so is an overlong form
    };
    // If the overlong pair C1 A1 were decoded it would give U+0061, a plain "a"; instead each byte
    // is converted by itself.
    for (const Case& c : cases)
        EXPECT_EQ(messageTextToUtf8(c.text), c.shown) << c.text;
}

TEST(Text, Utf8CharacterLengthKnowsOnlyWellFormedCharacters)
{
    // A length of 0 means that no well-formed character starts at that offset. The refused rows
    // would decode to real numbers if only the bit patterns were checked: ED A0 80 gives U+D800
    // and F4 90 80 80 gives U+110000. The literal for the lead byte before ASCII is split, since
    // the compiler would otherwise read the "a" as another hex digit.
    const struct {
        const char* what;
        std::string text;
        std::size_t at;
        std::size_t length;
    } cases[] = {
        {"ASCII", "a", 0, 1},
        {"two bytes", "\xc3\xa9", 0, 2},
        {"three bytes", "x\xe2\x82\xac", 1, 3},
        {"four bytes", "\xf0\x9f\x98\x80", 0, 4},
        {"a stray continuation byte", "\xa9", 0, 0},
        {"a sequence cut short", "\xe2\x82", 0, 0},
        {"a lead byte before ASCII",
         "\xc3"
         "a",
         0, 0},
        {"an overlong two-byte form", "\xc0\xaf", 0, 0},
        {"an overlong three-byte form", "\xe0\x80\xaf", 0, 0},
        {"a surrogate", "\xed\xa0\x80", 0, 0},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
        {"a byte no lead can be", "\xff", 0, 0},
        {"past the end", "a", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8CharacterLength(c.text, c.at), c.length) << c.what;
}

TEST(Text, TrimmedViewTakesOffOnlyTheEnds)
{
    struct Case {
        std::string_view text, trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"  .tran 1n 1u\r\n", ".tran 1n 1u"},
        {"a \t b", "a \t b"},       // blanks inside stay
        {"\xA0x\xA0", "\xA0x\xA0"}, // a no-break space is not a blank here
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimmedView(c.text), c.trimmed) << c.text;
}

TEST(Records, LogFontIsSixtyBytesLittleEndian)
{
    LogFont f;
    f.height = -13;
    f.weight = 700;
    f.italic = 1;
    f.setFace("Arial");
    std::uint8_t buf[LogFont::kSize] = {};
    f.encode(buf);
    // -13 is 0xFFFFFFF3 in two's complement, so the lowest byte, F3, comes first and the sign
    // fills the rest.
    EXPECT_EQ(buf[0], 0xF3);
    EXPECT_EQ(buf[3], 0xFF);
    EXPECT_EQ(getLE32(buf + 16), 700u);
    EXPECT_EQ(buf[20], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 28)), "Arial");
    EXPECT_EQ(LogFont::decode(buf), f);
}

TEST(Records, FaceNameIsCutToThirtyOneBytes)
{
    LogFont f;
    f.setFace(std::string(40, 'x'));
    // One byte of the 32-byte name field is kept for the closing zero.
    EXPECT_EQ(f.face().size(), 31u);
}

TEST(Records, WindowPlacementRoundTrip)
{
    WindowPlacement w;
    w.showCmd = 3;
    w.normalPosition = {10, 20, 300, 400};
    w.minPosition = {-1, -1};
    std::uint8_t buf[WindowPlacement::kSize];
    w.encode(buf);
    // The record starts with its own length in bytes.
    EXPECT_EQ(getLE32(buf), 44u);
    EXPECT_EQ(WindowPlacement::decode(buf), w);
}

TEST(Text, TrimmedByEndAndBlankSet)
{
    const struct {
        const char* text;
        const char* blanks;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {" \t a b \r\n", " \t\r\n", "a b \r\n", " \t a b", "a b"},
        {" \t a b \r\n", " ", "\t a b \r\n", " \t a b \r\n", "\t a b \r\n"},
        {"  ", " \t\r\n", "", "", ""},
        {"", " ", "", "", ""},
        {"x", " ", "x", "x", "x"},
    };
    // In the second row only the space is a blank: the left side stops at the tab, and nothing
    // comes off the right because the text ends in a line feed.
    for (const auto& c : cases) {
        EXPECT_EQ(trimmedLeft(c.text, c.blanks), c.left) << c.text;
        EXPECT_EQ(trimmedRight(c.text, c.blanks), c.right) << c.text;
        EXPECT_EQ(trimmed(c.text, c.blanks), c.both) << c.text;
    }
    EXPECT_EQ(trimmed("\n x\t"), "x"); // blanks, tabs, CR and LF by default
}
