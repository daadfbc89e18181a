/*
 * Tests where the user's data folder lies and when the user's own catalogue is preferred to the
 * installed one. The first test varies two environment variables and compares the paths built from
 * them. The second builds an install folder and a user folder for each row, sets the file times,
 * and checks both the reported state and the catalogue chosen from it.
 */
#include "platform/user_folders.h"
#include "testsupport/env_scope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(UserFolders, FollowTheDataHome)
{
    // Only an absolute XDG_DATA_HOME counts. A relative, empty or unset one falls back to
    // .local/share under HOME.
    const struct {
        const char* dataHome; // null: unset
        const char* home;
        const char* expected;
    } cases[] = {
        {"/x/data", "/home/u", "/x/data"},
        {"relative/data", "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
    };
    for (const auto& c : cases) {
        testsupport::EnvScope home("HOME", c.home);
        testsupport::EnvScope dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(platform::userDataHome(), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
        EXPECT_EQ(platform::userDataFolder(), std::string(c.expected) + "/Korvalen");
        EXPECT_EQ(platform::userLibraryFolder(), std::string(c.expected) + "/Korvalen/libraries");
        EXPECT_EQ(platform::userCatalog().index, std::string(c.expected) + "/Korvalen/index.@@@");
        EXPECT_EQ(platform::userCatalog().database, std::string(c.expected) + "/Korvalen/dbase.@@@");
    }
}

TEST(UserFolders, TheUserCatalogueIsTakenWhileItIsCurrent)
{
    const fs::path folder = fs::path(::testing::TempDir()) / "user_catalogue_state";
    const platform::CatalogPaths bundled = platform::catalogIn((folder / "install").string());
    const platform::CatalogPaths user = platform::catalogIn((folder / "user").string());
    enum class Age { None, Older, Newer };
    const struct {
        const char* what;
        bool userIndex, userDatabase;
        Age bundledDatabase; // against the user's database
        platform::UserCatalogState state;
    } cases[] = {
        {"no user's catalogue", false, false, Age::Older, platform::UserCatalogState::Missing},
        {"its database missing", true, false, Age::Older, platform::UserCatalogState::Missing},
        {"its index missing", false, true, Age::Older, platform::UserCatalogState::Missing},
        {"built after the install's", true, true, Age::Older, platform::UserCatalogState::Current},
        {"an install without a catalogue", true, true, Age::None, platform::UserCatalogState::Current},
        {"the suite updated since", true, true, Age::Newer, platform::UserCatalogState::Outdated},
    };
    for (const auto& c : cases) {
        // Each row starts from empty folders, or files of the row before would count as present.
        fs::remove_all(folder);
        fs::create_directories(folder / "install");
        fs::create_directories(folder / "user");
        // The install's index is never written: the state must come from the user's two files and
        // the age of the install's database.
        for (const auto& [wanted, path] : {std::pair{c.userIndex, user.index}, std::pair{c.userDatabase, user.database},
                                           std::pair{c.bundledDatabase != Age::None, bundled.database}})
            if (wanted)
                std::ofstream(path) << "x";
        // The times are set outright because files written moments apart may carry equal stamps.
        // Both databases must exist here, since last_write_time throws for a missing file. "Newer"
        // puts the install's database one hour after the user's.
        if (c.userDatabase && c.bundledDatabase != Age::None)
            fs::last_write_time(bundled.database,
                                fs::last_write_time(user.database) +
                                    (c.bundledDatabase == Age::Newer ? std::chrono::hours(1) : -std::chrono::hours(1)));
        EXPECT_EQ(platform::userCatalogState(bundled, user), c.state) << c.what;
        const bool takesUser = c.state == platform::UserCatalogState::Current;
        // Missing and Outdated both lead back to the install's catalogue.
        EXPECT_EQ(platform::chooseCatalog(bundled, user).index, takesUser ? user.index : bundled.index) << c.what;
    }
    fs::remove_all(folder);
}
