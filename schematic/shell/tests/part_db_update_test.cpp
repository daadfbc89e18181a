/*
 * Puts small shell scripts where the part database builder belongs and checks what reaches the
 * user when they end. A test writes a script, calls Start or lets a first poll start it, and polls
 * until the result is no longer 1. Messages and the logs handed to the editor callback collect in
 * the fixture, where the checks read them. The install root and the user's data folder lie under
 * one scratch folder, cleared before and after each fixture test.
 */
#include "schematic/shell/part_db_update.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "testsupport/env_scope.h"
#include "testsupport/event_wait.h"
#include "testsupport/install_root_scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace schematic {
namespace {

class PartDatabaseUpdate : public testing::Test {
protected:
    // The install root is the test's own, its builder in "dv"; the user's
    // data folder is the test's own.
    void SetUp() override
    {
        // TempDir gives the same path on every run, so what an interrupted run left behind must go
        // first. Creating "dv" creates root and install on the way.
        fs::remove_all(root);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(root); }
    // A builder that runs the given shell commands.
    void InstallBuilder(const std::string& commands)
    {
        const std::string path = folder + "Catalux";
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before it is run. Opening truncates, so a later case replaces the earlier script.
        std::ofstream(path) << "#!/bin/sh\n" << commands << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    static std::string Read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, which then fails the caller's
        // comparison instead of throwing.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Polls as the tick does until the build is no longer running.
    void PollUntilDone()
    {
        // The wait's own result is dropped; the checks after the call have to show that the run
        // really ended.
        korvalen::test::WaitForEvent([this] { return update.PollPartDatabaseBuild() != 1; });
    }

    // Declaration order matters: folder and both scopes are built from root, and update comes last
    // because its callback uses logsOpened and textEditorAvailable.
    std::string root = testing::TempDir() + "part_db_update/";
    std::string folder = root + "install/dv/";
    testsupport::EnvScope dataHome{"XDG_DATA_HOME", (root + "data").c_str()};
    testsupport::InstallRootScope installRoot{root + "install"};
    platform::ScopedRecordingMessages messages;
    std::vector<std::string> logsOpened;
    bool textEditorAvailable = true;
    // The log is recorded even when the callback reports that no editor is available, which is why
    // the "exit 2" case expects both an opened log and a message.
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
    // 259 reaches the parent as 259 - 256 = 3. In the kill case the shell kills itself, so the run
    // ends by a signal and has no exit code.
    const Case cases[] = {
        {"exit 0", true, "Catalux finished with no errors\r\n", false},
        {"exit 1", true, "", true},
        // The value a status poll would take for "still running", cut to the
        // eight bits an exit status has: an ordinary failure.
        {"exit 259", true, "", true},
        {"kill -9 $$", true, "", true},
        {"exit 2", false, "", true},
    };
    const std::string pointedToLog =
        "Errors were Detected, please look in \"" + platform::userDataFolder() + "/Catalux.log\"\r\n";
    for (const Case& c : cases) {
        messages.clear();
        logsOpened.clear();
        textEditorAvailable = c.editor;
        InstallBuilder(c.commands);
        // The same update object is started for every case, so this also shows that a finished or
        // failed run does not block the next one.
        ASSERT_EQ(update.Start(folder), CPartDatabaseUpdate::StartResult::Started) << c.commands;
        PollUntilDone();
        // One more poll after the end must be idle, and the counts below then also prove that it
        // repeated no message and no log.
        EXPECT_EQ(update.PollPartDatabaseBuild(), 0);
        // Without an editor the message column is not used: the user is told where the log is
        // instead.
        const std::string expected = c.editor ? c.message : pointedToLog;
        ASSERT_EQ(messages.shown.size(), expected.empty() ? 0u : 1u) << c.commands;
        if (!expected.empty()) {
            EXPECT_EQ(messages.shown[0].text, expected);
        }
        EXPECT_EQ(logsOpened.size(), c.logOpened ? 1u : 0u) << c.commands;
    }
    // The list is cleared at the start of each case, so this reads the last case's entry; a last
    // case that opens no log would leave back() without an element.
    EXPECT_EQ(logsOpened.back(), platform::userDataFolder() + "/Catalux.log");
}

TEST_F(PartDatabaseUpdate, BuildsTheUsersCatalogueNeverTheInstall)
{
    std::ofstream(root + "install/lib.@@@") << "..\\PR\r\n";
    // The script writes its arguments, joined by spaces, to a file outside the install, so the
    // listing of the install below stays unaffected.
    InstallBuilder("echo \"$@\" > \"" + root + "arguments\"");
    ASSERT_EQ(update.Start(folder), CPartDatabaseUpdate::StartResult::Started);
    PollUntilDone();
    EXPECT_EQ(Read(root + "arguments"), "-a --data " + platform::userDataFolder() + "\n");
    // The user's lists name the install's libraries, then the user's own.
    EXPECT_EQ(Read(platform::userDataFolder() + "/lib.@@@"),
              "..\\PR\r\n" + platform::toStoredPath(platform::userLibraryFolder()) + "\r\n");
    EXPECT_TRUE(fs::is_directory(platform::userLibraryFolder()));
    // Nothing was written in the install but the test's own builder.
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(root + "install"))
        written.push_back(entry.path().lexically_relative(root + "install").string());
    // Directory iteration has no set order, so the names are sorted before the comparison.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"dv", "dv/Catalux", "lib.@@@"}));
}

TEST_F(PartDatabaseUpdate, AnOutdatedUsersCatalogueIsRebuiltAtTheFirstPoll)
{
    enum class UserCatalog { Missing, Current, Outdated };
    const struct {
        const char* what;
        UserCatalog user;
        const char* commands;
        bool rebuilt;
        bool logOpened;
    } cases[] = {
        {"no user's catalogue", UserCatalog::Missing, "exit 0", false, false},
        {"a current one", UserCatalog::Current, "exit 0", false, false},
        {"the suite updated since, built", UserCatalog::Outdated, "exit 0", true, false},
        {"the suite updated since, failed", UserCatalog::Outdated, "exit 1", true, true},
    };
    const platform::CatalogPaths user = platform::userCatalog();
    const platform::CatalogPaths bundled = platform::catalogIn(root + "install");
    for (const auto& c : cases) {
        messages.clear();
        logsOpened.clear();
        // Each case starts without a user's catalogue, and the "ran" marker is removed so that
        // only this case's script can bring it back.
        fs::remove_all(platform::userDataFolder());
        fs::remove(root + "ran");
        std::ofstream(bundled.database) << "bundled";
        if (c.user != UserCatalog::Missing) {
            fs::create_directories(platform::userDataFolder());
            std::ofstream(user.index) << "user";
            std::ofstream(user.database) << "user";
            // The bundled file is dated an hour after or before the user's, so the outcome does
            // not hang on how finely the file system keeps time.
            fs::last_write_time(bundled.database,
                                fs::last_write_time(user.database) +
                                    (c.user == UserCatalog::Outdated ? std::chrono::hours(1) : -std::chrono::hours(1)));
        }
        InstallBuilder("touch \"" + root + "ran\"; " + c.commands);
        // The check is made once per object, so each case needs a new one; the fixture's update
        // would compare only in the first case.
        CPartDatabaseUpdate started{[this](const std::string& log) {
            logsOpened.push_back(log);
            return true;
        }};
        // No Start is called here: the poll itself launches the builder and already answers 1.
        EXPECT_EQ(started.PollPartDatabaseBuild(), c.rebuilt ? 1 : 0) << c.what;
        EXPECT_TRUE(korvalen::test::WaitForEvent([&started] { return started.PollPartDatabaseBuild() == 0; }));
        EXPECT_EQ(fs::exists(root + "ran"), c.rebuilt) << c.what;
        // A rebuild the user did not ask for tells only of a failure.
        EXPECT_TRUE(messages.shown.empty()) << c.what;
        EXPECT_EQ(logsOpened.size(), c.logOpened ? 1u : 0u) << c.what;
        // Checked once: later polls start nothing.
        fs::remove(root + "ran");
        EXPECT_EQ(started.PollPartDatabaseBuild(), 0) << c.what;
        EXPECT_FALSE(fs::exists(root + "ran")) << c.what;
    }
}

TEST_F(PartDatabaseUpdate, PartCommandsAreGreyedWhileTheBuilderRuns)
{
    // Opening a fifo to read blocks until a writer opens it, so the builder stays running until
    // the test writes "go", with no timed sleep.
    InstallBuilder("read line < \"" + root + "go\"; exit 0");
    ::mkfifo((root + "go").c_str(), 0600);
    ASSERT_EQ(update.Start(folder), CPartDatabaseUpdate::StartResult::Started);
    EXPECT_FALSE(update.PartCommandsEnabled());
    EXPECT_EQ(update.PollPartDatabaseBuild(), 1);
    std::ofstream(root + "go") << "go\n";
    // The wait calls nothing but PartCommandsEnabled, so that call must notice the builder's end
    // by itself.
    EXPECT_TRUE(korvalen::test::WaitForEvent([this] { return update.PartCommandsEnabled(); }));
    // Both the tick and the menu updates poll: one message all the same.
    for (int i = 0; i < 5; ++i)
        update.PollPartDatabaseBuild();
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(PartDatabaseUpdate, MissingBuilderIsReported)
{
    EXPECT_EQ(update.PollPartDatabaseBuild(), 0) << "nothing watched";
    // No script was written, so "dv" is empty; the failed start must still leave the part commands
    // enabled.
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
    // Both 32800 to 32849 and 40000 to 40199 are tried at their first and last numbers and just
    // past the end; 33069 and 33070 lie outside these ranges.
    const Case cases[] = {{33069, true}, {33070, true}, {32800, true},  {32849, true}, {32850, false},
                          {40000, true}, {40199, true}, {40200, false}, {32799, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CPartDatabaseUpdate::IsPartCommand(c.id), c.part) << c.id;
}

} // namespace
} // namespace schematic
