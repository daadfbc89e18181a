// The launcher's small shared routines.
#include "launcher/launcher_utils.h"
#include "launcher/prep_run.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
    launcher::PrepRun batch;
    launcher::PrepRun other;
    launcher::ArmBatchAbort(batch, [&] { ++aborted; });
    launcher::ShowBatchError(other, "elsewhere");
    EXPECT_EQ(aborted, 0); // another run's abort point is not this run's
    EXPECT_TRUE(launcher::BatchAbortArmed(batch));
    launcher::ShowBatchError(batch, "bad");
    launcher::ShowBatchError(batch, "again");
    EXPECT_EQ(aborted, 1);
    EXPECT_FALSE(launcher::BatchAbortArmed(batch));
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].caption, "Marriks Error Message");
    launcher::PendingMessage pending;
    pending.Set("Xyz");
    EXPECT_EQ(pending.Show(), 'X');
    pending.Clear();
    EXPECT_EQ(pending.Show(), '\0');
}

// Command-line words arrive in UTF-8 and are kept in the stored form, from
// which the native path is made again: a word that would not come back as
// typed, or is longer than a path may be, is refused with a message.
TEST(LauncherUtils, StoredArgumentsNameTheSameFiles)
{
    struct Case {
        std::string word;
        std::string stored;  // "" when refused
        std::string message; // a part of the message when refused
    } cases[] = {
        {"Pr\u00fcfung/\u00fc.cir",
         "Pr\xFC"
         "fung/\xFC.cir",
         ""},
        {"\u20ac-amp.cir", "\x80-amp.cir", ""},
        {"-nographics", "-nographics", ""},
        {std::string(259, 'a'), std::string(259, 'a'), ""},
        {std::string(260, 'a'), "", "it is 260 characters long, and a path may have at most 259."},
        {std::string(258, 'a') + "\u00fc", std::string(258, 'a') + "\xFC", ""}, // characters, not bytes
        {"\u041f\u0440\u043e\u0431\u0430/a.cir", "",
         "\"?????"
         "/a.cir\" cannot be used: it is not UTF-8 text or"},
        {"\xFC.cir", "", "cannot be used: it is not UTF-8 text"}, // a Latin-1 name
    };
    for (const Case& c : cases) {
        std::string problem;
        std::vector<std::string> stored = launcher::StoredArguments({"-automode", c.word, "/n"}, problem);
        ASSERT_EQ(stored.size(), 3u) << c.word; // the options are still read
        EXPECT_EQ(stored[2], "/n");
        if (c.stored.empty()) {
            EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
        } else {
            EXPECT_EQ(problem, "") << c.word;
            EXPECT_EQ(stored[1], c.stored);
        }
    }
}

TEST(LauncherUtils, WaitIsBoundedAndStopsOnQuit)
{
    EXPECT_EQ(launcher::WaitKeepingWindowsAlive([] { return true; }, 5000), 1);
    EXPECT_EQ(launcher::WaitKeepingWindowsAlive({}, 20), 0);
}

} // namespace
