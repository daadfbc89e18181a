// The include pass finds the user's own model libraries through the user's
// part catalogue ($XDG_DATA_HOME/Korvalen), where the model import and the
// editor's Update Part Database put them, and still finds the bundled ones.
#include "launcher/include_pass.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "prep_test_support.h"
#include "testsupport/env_scope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace launcher;
using preptest::ScratchProject;
namespace fs = std::filesystem;

namespace {

enum class UserCatalog { Current, Outdated, Missing };

// The install (the launcher folder) with a bundled diode library and its
// catalogue; the user's library folder with an imported diode, and the
// user's catalogue, which names both, written as `state` asks.
void LayOut(const ScratchProject& proj, UserCatalog state)
{
    const fs::path install = proj.launcherDir();
    proj.run().folders = {proj.project().string(), install.string(), install.string(), {}};
    // In a sub-folder, so that only the index finds it.
    preptest::writeFile(install / "pr" / "sub" / "diodes.lib", ".MODEL DBUNDLED D (IS=1N)\n");
    const std::string bundledLine = "D0 DBUNDLED \\SUB\\DIODES.LIB \\SYMBOL.LIB\r\n";
    preptest::writeFile(install / platform::kCatalogIndexName, "..\\PR\r\n..\\DV\r\n" + bundledLine);
    preptest::writeFile(install / platform::kCatalogDatabaseName, "bundled");

    const fs::path user = platform::userDataFolder();
    const fs::path library = fs::path(platform::userLibraryFolder()) / "From_Import.lib";
    preptest::writeFile(library, "******\r\n*SRC=DUSER1;DUSER1;Diodes;Imported;imported model\r\n"
                                 ".MODEL DUSER1 D(IS=3n RS=0.5)\r\n*******\r\n");
    if (state == UserCatalog::Missing)
        return;
    preptest::writeFile(user / platform::kCatalogIndexName, "..\\PR\r\n..\\DV\r\n" + bundledLine + "D0 DUSER1 " +
                                                                platform::toStoredPath(library.string()) +
                                                                " \\SYMBOL.LIB\r\n");
    preptest::writeFile(user / platform::kCatalogDatabaseName, "user");
    // The install's catalogue an hour newer (the suite was updated), or older.
    const auto bundledTime = fs::last_write_time(user / platform::kCatalogDatabaseName) +
                             (state == UserCatalog::Outdated ? std::chrono::hours(1) : -std::chrono::hours(1));
    fs::last_write_time(install / platform::kCatalogDatabaseName, bundledTime);
}

} // namespace

TEST(UserCatalogInclude, UserAndBundledLibrariesAreFound)
{
    struct Case {
        const char* what;
        UserCatalog state;
        const char* model;
        bool found;
    } cases[] = {
        {"an imported model, the user's catalogue current", UserCatalog::Current, "DUSER1", true},
        {"a bundled model, the user's catalogue current", UserCatalog::Current, "DBUNDLED", true},
        {"an imported model, the suite updated since", UserCatalog::Outdated, "DUSER1", true},
        {"a bundled model, the suite updated since", UserCatalog::Outdated, "DBUNDLED", true},
        {"an imported model, no user's catalogue yet", UserCatalog::Missing, "DUSER1", false},
        {"a bundled model, no user's catalogue yet", UserCatalog::Missing, "DBUNDLED", true},
    };
    for (const auto& c : cases) {
        ScratchProject proj;
        testsupport::EnvScope dataHome("XDG_DATA_HOME", (proj.root() / "data").c_str());
        platform::ScopedRecordingMessages boxes;
        LayOut(proj, c.state);
        const std::string library = std::string(c.model) == "DUSER1" ? "FROM_IMPORT.LIB" : "DIODES.LIB";
        proj.write("t.cir", "T\n*INCLUDE " + library + "\nD1 1 0 " + c.model + "\n.END\n");
        const int code = RunIncludePass(proj.run(), "t.cir", "t.ckt");
        if (!c.found) {
            EXPECT_NE(code, 0) << c.what;
            EXPECT_NE(proj.run().errors.text.find(std::string("can't find model ***") + c.model), std::string::npos)
                << c.what << ": " << proj.run().errors.text;
            continue;
        }
        ASSERT_EQ(code, 0) << c.what << ": " << proj.run().errors.text;
        EXPECT_NE(proj.read("t.ckt").find(std::string(".MODEL ") + c.model + " D"), std::string::npos)
            << c.what << "\n"
            << proj.read("t.ckt");
    }
}
