#include "schematic/shell/part_db_update.h"

#include "platform/message_service.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace schematic {
namespace {

class PartDatabaseUpdate : public testing::Test {
protected:
    void SetUp() override
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // A builder that runs the given shell commands.
    void InstallBuilder(const std::string& commands)
    {
        const std::string path = folder + "Catalux";
        std::ofstream(path) << "#!/bin/sh\n" << commands << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    // Polls as the tick does until the build is no longer running.
    void PollUntilDone()
    {
        korvalen::test::WaitForEvent([this] { return update.PollPartDatabaseBuild() != 1; });
    }

    std::string folder = testing::TempDir() + "part_db_update/";
    platform::ScopedRecordingMessages messages;
    std::vector<std::string> logsOpened;
    bool textEditorAvailable = true;
    CPartDatabaseUpdate update{[this](const std::string& log) {
        logsOpened.push_back(log);
        return textEditorAvailable;
    }};
};

TEST_F(PartDatabaseUpdate, OutcomeByExitCode)
{
    struct Case {
        const char* commands;
        bool editor;
        const char* message; // "" for none
        bool logOpened;
    };
    const Case cases[] = {
        {"exit 0", true, "Catalux finished with no errors\r\n", false},
        {"exit 1", true, "", true},
        // The value a status poll would take for "still running", cut to the
        // eight bits an exit status has: an ordinary failure.
        {"exit 259", true, "", true},
        {"kill -9 $$", true, "", true},
        {"exit 2", false, "Errors were Detected, please look in \"dv/Catalux.log\"\r\n", true},
    };
    for (const Case& c : cases) {
        messages.clear();
        logsOpened.clear();
        textEditorAvailable = c.editor;
        InstallBuilder(c.commands);
        ASSERT_EQ(update.Start(folder), CPartDatabaseUpdate::StartResult::Started) << c.commands;
        PollUntilDone();
        EXPECT_EQ(update.PollPartDatabaseBuild(), 0);
        ASSERT_EQ(messages.shown.size(), *c.message ? 1u : 0u) << c.commands;
        if (*c.message) {
            EXPECT_EQ(messages.shown[0].text, c.message);
        }
        EXPECT_EQ(logsOpened.size(), c.logOpened ? 1u : 0u) << c.commands;
    }
    EXPECT_TRUE(logsOpened.back().ends_with("dv/Catalux.log"));
}

TEST_F(PartDatabaseUpdate, PartCommandsAreGreyedWhileTheBuilderRuns)
{
    InstallBuilder("read line < \"" + folder + "go\"; exit 0");
    ::mkfifo((folder + "go").c_str(), 0600);
    ASSERT_EQ(update.Start(folder), CPartDatabaseUpdate::StartResult::Started);
    EXPECT_FALSE(update.PartCommandsEnabled());
    EXPECT_EQ(update.PollPartDatabaseBuild(), 1);
    std::ofstream(folder + "go") << "go\n";
    EXPECT_TRUE(korvalen::test::WaitForEvent([this] { return update.PartCommandsEnabled(); }));
    // Both the tick and the menu updates poll: one message all the same.
    for (int i = 0; i < 5; ++i)
        update.PollPartDatabaseBuild();
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(PartDatabaseUpdate, MissingBuilderIsReported)
{
    EXPECT_EQ(update.PollPartDatabaseBuild(), 0) << "nothing watched";
    EXPECT_EQ(update.Start(folder), CPartDatabaseUpdate::StartResult::NotInstalled);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.starts_with("The model database builder Catalux is not installed"));
    EXPECT_TRUE(update.PartCommandsEnabled());
}

TEST(PartCommands, TheGreyedRange)
{
    struct Case {
        int id;
        bool part;
    };
    const Case cases[] = {{33069, true}, {33070, true}, {32800, true},  {32849, true}, {32850, false},
                          {40000, true}, {40199, true}, {40200, false}, {32799, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CPartDatabaseUpdate::IsPartCommand(c.id), c.part) << c.id;
}

} // namespace
} // namespace schematic
