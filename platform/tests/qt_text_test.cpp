// Conversions between the suite's texts and Qt's strings.
#include "platform/qt_text.h"

#include <gtest/gtest.h>

namespace {

// Native paths are UTF-8 bytes, unlike stored texts: a help page below a
// folder with letters beyond ASCII opens at its own address.
TEST(NativeFileUrl, KeepsUtf8PathsAndTheFragment)
{
    const std::string path = "/home/z\xc3\xa9lie/Korvalen/Help/Drav5.html";
    const QUrl url = platform::nativeFileUrl(path, "hid-33079");
    EXPECT_EQ(url.toLocalFile().toStdString(), path);
    EXPECT_EQ(url.fragment().toStdString(), "hid-33079");
    EXPECT_FALSE(platform::nativeFileUrl(path).hasFragment());
    // The stored-text conversion reads the same bytes as two other letters.
    EXPECT_NE(platform::toQString(path).toStdString(), path);
}

// Stored line breaks are "\r\n", an edit box's "\n"; the round trip keeps
// the stored text, and the stored single-byte letters stay themselves.
TEST(ShownLines, TurnLineBreaksBothWays)
{
    struct Case {
        const char* stored;
        const char* shown; // UTF-8
    };
    const Case cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"\r\n\r\nx", "\n\nx"},
        {"caf\xe9\r\nbar", "caf\xc3\xa9\nbar"},
    };
    for (const Case& c : cases) {
        const QString shown = platform::toShownLines(c.stored);
        EXPECT_EQ(shown.toStdString(), c.shown) << c.stored;
        EXPECT_EQ(platform::fromShownLines(shown), c.stored) << c.stored;
    }
}

} // namespace
