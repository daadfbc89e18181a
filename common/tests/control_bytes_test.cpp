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
