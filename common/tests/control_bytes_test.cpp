#include "common/control_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using korvalen::EscapeControlBytes;
using korvalen::EscapedWithin;

TEST(EscapeControlBytes, BytesThatDriveATerminal)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"R1 1 2 10k", "R1 1 2 10k"},
        {"tab\tand\nline feed stay", "tab\tand\nline feed stay"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0cr\r", 7), "nul\\x00cr\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"\x9b\x81\x8d\x8f\x90\x9d", "\x9b\\x81\\x8d\\x8f\\x90\\x9d"}, // 0x9B is a Windows-1252 character
        {"csi \xc2\x9b"
         "2J",
         "csi \\xc2\\x9b2J"},                           // the UTF-8 form of a C1 control
        {"\xc2\xb5s and \xb5s", "\xc2\xb5s and \xb5s"}, // the micro sign in UTF-8 and in Windows-1252
        {"ends with \xc2", "ends with \xc2"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeControlBytes(c.text), c.shown) << c.shown;
}

// A program's answer: what is not UTF-8 is written out along with what
// drives a terminal; well-formed characters stay.
TEST(EscapeNonUtf8Bytes, BinaryAndControlBytesAreWrittenOut)
{
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"Submitted batch job 42", "Submitted batch job 42"},
        {"tab\tand\nline feed stay", "tab\tand\nline feed stay"},
        {std::string("\xff\xfe\x00\x01"
                     "binary",
                     10),
         "\\xff\\xfe\\x00\\x01binary"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"\xc2\xb5s and \xe2\x82\xac stay", "\xc2\xb5s and \xe2\x82\xac stay"},
        {"Windows-1252 \xb5s", "Windows-1252 \\xb5s"},
        {"csi \xc2\x9b"
         "2J",
         "csi \\xc2\\x9b2J"},
        {"cut short \xe2\x82", "cut short \\xe2\\x82"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"del\x7f", "del\\x7f"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(korvalen::EscapeNonUtf8Bytes(c.text), c.shown) << c.shown;
}

// The byte that would break a name's line in a file, and how a message
// names it.
TEST(FirstUnwritableByte, ControlBytesAndTheBytesAFormatRefuses)
{
    const struct {
        std::string text;
        std::string_view alsoRefused;
        std::size_t at;
        std::string described;
    } cases[] = {
        {"R1", "", std::string::npos, ""},
        {"R1\n*PART* INJECT", "", 2, "a line feed"},
        {"1k\"\r", "", 3, "a carriage return"},
        {"a\tb", "", 1, "a tab"},
        {"bell\x07", "", 4, "the control character 0x07"},
        {"del\x7f", "", 3, "the control character 0x7f"},
        {"U(1)", "[]()", 1, "the character '('"},
        {"A B", " ", 1, "a blank"},
        {"\xc2\xb5"
         "F",
         "", std::string::npos, ""},
    };
    for (const auto& c : cases) {
        const std::size_t at = korvalen::FirstUnwritableByte(c.text, c.alsoRefused);
        EXPECT_EQ(at, c.at) << c.text;
        if (at != std::string::npos) {
            EXPECT_EQ(korvalen::ByteDescription(static_cast<unsigned char>(c.text[at])), c.described) << c.text;
        }
    }
    EXPECT_EQ(korvalen::EscapeOnOneLine("a\tb\nc\x1b\xc2\xb5"), "a\\x09b\\x0ac\\x1b\xc2\xb5");
    EXPECT_EQ(korvalen::UnwritableTextMessage("part R1\n", "PADS netlist", "value", "1k\"\n", 3),
              "The part R1\\x0a cannot be written to the PADS netlist: its value \"1k\"\\x0a\" holds a line feed, "
              "which the format has no way to write.");
}

// A text cut to a number of bytes: whole when it fits, otherwise cut before
// the character the bound falls in, escaped either way.
TEST(EscapedWithin, CutsBeforeTheCharacterAtTheBound)
{
    const struct {
        const char* what;
        std::string text;
        std::size_t bytes;
        std::string shown;
    } cases[] = {
        {"fits", "Error: x", 8, "Error: x"},
        {"one byte over", "Error: xy", 8, "Error: x..."},
        {"the bound after a lead byte", "abc\xc3\xa9z", 4, "abc..."},
        {"the bound after a whole character", "abc\xc3\xa9z", 5, "abc\xc3\xa9..."},
        {"a character of three bytes", "ab\xe2\x82\xac", 4, "ab..."},
        {"escaped after the cut", "\x1b[2J and more", 4, "\\x1b[2J..."},
        {"an escape that fits", "\x07", 1, "\\x07"},
        {"nothing shown", "abc", 0, "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapedWithin(c.text, c.bytes), c.shown) << c.what;
}

} // namespace
