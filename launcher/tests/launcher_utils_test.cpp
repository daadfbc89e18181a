// The launcher's small shared routines.
#include "launcher/launcher_utils.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(LauncherUtils, ShortTextRoundTrip)
{
    std::string t = "amp.cir";
    EXPECT_EQ(launcher::ToShortText(t), 7u);
    EXPECT_EQ(t.size(), 8u);
    EXPECT_EQ(static_cast<unsigned char>(t[0]), 7);
    std::string copy;
    launcher::CopyShortText(t, copy);
    launcher::FromShortText(copy);
    EXPECT_EQ(copy, "amp.cir");
    std::string bad = std::string(1, char(200)) + "ab"; // length byte beyond the data
    launcher::FromShortText(bad);
    EXPECT_EQ(bad, "ab");
    std::string longText(300, 'x');
    EXPECT_EQ(launcher::ToShortText(longText), 255u);
}

TEST(LauncherUtils, ReadLineCutsAtSemicolon)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("R1 1 0 1k ; load\nlast", f);
    std::rewind(f);
    EXPECT_EQ(launcher::ReadLine(f).value(), "R1 1 0 1k \n");
    EXPECT_EQ(launcher::ReadLine(f).value(), "last");
    EXPECT_FALSE(launcher::ReadLine(f).has_value());
    std::fclose(f);
}

TEST(LauncherUtils, CharacterTestsAndBoxes)
{
    EXPECT_TRUE(launcher::DecimalDigitTest('7'));
    EXPECT_FALSE(launcher::VisibleCharacterTest(' '));
    EXPECT_FALSE(launcher::VisibleCharacterTest(127));
    EXPECT_TRUE(launcher::AsciiLetterTest('q'));
    std::string t = "a\tb\x01";
    launcher::BlankControlCharacters(t);
    EXPECT_EQ(t, "a b ");

    platform::ScopedRecordingMessages boxes;
    launcher::ShowLauncherError("");
    EXPECT_TRUE(boxes.shown.empty());
    int aborted = 0;
    launcher::ArmBatchAbort([&] { ++aborted; });
    launcher::ShowBatchError("bad");
    launcher::ShowBatchError("again");
    EXPECT_EQ(aborted, 1);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].caption, "Marriks Error Message");
    launcher::SetPendingMessage("Xyz");
    EXPECT_EQ(launcher::ShowPendingMessage(), 'X');
    launcher::ClearPendingMessage();
    EXPECT_EQ(launcher::ShowPendingMessage(), '\0');
}

TEST(LauncherUtils, WaitIsBoundedAndStopsOnQuit)
{
    launcher::SetEventPump([] { return true; });
    EXPECT_EQ(launcher::WaitKeepingWindowsAlive(5000), 1);
    launcher::SetEventPump(nullptr);
    EXPECT_EQ(launcher::WaitKeepingWindowsAlive(20), 0);
}

} // namespace
