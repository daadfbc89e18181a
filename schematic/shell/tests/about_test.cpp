// The About sheet's version text and components, and the splash window's
// rules: when it shows, which input it swallows, where its notice stands.
#include "schematic/shell/about.h"
#include "schematic/shell/splash.h"

#include "platform/registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace drav5 {
namespace {

TEST(AboutVersion, EditionReplacesTheDigitAfterTheFirstDot)
{
    struct Case {
        std::string product;
        std::optional<int> browser;
        std::string text;
    };
    // The sign of the browser number is dropped, so -3 and 3 agree. Without a dot the first digit
    // is replaced (812 becomes 412), and with nothing after the dot the number is appended.
    // INT_MIN has a magnitude one above INT_MAX, so it cannot be negated as an int.
    const std::vector<Case> cases = {
        {"8.1.2", -3, EditionName(3) + ":   8.3.2"},
        {"8.1.2", 3, EditionName(3) + ":   8.3.2"},
        {"812", 4, EditionName(4) + ":   412"},
        {"8.", 2, EditionName(2) + ":   8.2"},
        {"8.1.2", std::nullopt, "Version Number:   8.1.2"},
        // Past the table, and the eleventh entry: no edition name.
        {"8.1.2", 13, "Version Number:   8.13.2"},
        {"8.1.2", 10, "Version Number:   8.10.2"},
        {"8.1", INT_MIN, "Version Number:   8.2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AboutVersionText(c.product, c.browser), c.text) << c.product;
    // The expected texts above are built with EditionName, so an empty name would let them prove
    // little.
    EXPECT_FALSE(EditionName(3).empty());
    EXPECT_TRUE(EditionName(-1).empty());
}

// The class registry in a temporary file for the life of the object.
class TemporaryClassRegistry {
public:
    TemporaryClassRegistry()
    {
        // mkdtemp writes the real name over the X characters, so it needs a modifiable buffer.
        std::string folder = (std::filesystem::temp_directory_path() / "classes-XXXXXX").string();
        if (::mkdtemp(folder.data()))
            m_folder = folder;
        platform::setHiveFile(platform::RegHive::ClassesRoot, m_folder + "/classes.reg");
    }
    ~TemporaryClassRegistry()
    {
        // The hive's file is set anew before the folder that held it is removed.
        platform::setHiveFile(platform::RegHive::ClassesRoot, "");
        // With an error_code, remove_all reports a file-system error instead of throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    // A copy's destructor would delete the folder while the first object still uses it.
    TemporaryClassRegistry(const TemporaryClassRegistry&) = delete;
    TemporaryClassRegistry& operator=(const TemporaryClassRegistry&) = delete;

private:
    std::string m_folder;
};

TEST(AboutComponents, ReadsRegisteredServersAndLeavesTheOthersEmpty)
{
    // Declared first so that it is destroyed last, after the keys opened while it is in force.
    TemporaryClassRegistry registry;
    const platform::RegKey classes = platform::RegKey::root(platform::RegHive::ClassesRoot);
    const platform::RegKey server = classes.create("CLSID\\{58B8A391-2995-4BC1-964F-D1BCE5084D42}\\LocalServer32");
    ASSERT_TRUE(server);
    ASSERT_EQ(server.setString("", "/suite/Marriks"), platform::RegError::Success);
    const AboutComponents read = ReadAboutComponents("/suite/dv/Drav5");
    EXPECT_EQ(read.program, "/suite/dv/Drav5");
    EXPECT_EQ(read.launcher, "/suite/Marriks");
    EXPECT_EQ(read.browser, "");
    EXPECT_EQ(read.editor, "");
}

TEST(Splash, ShowsOnceWhenEnabledAndSwallowsTheInputThatHidesIt)
{
    SplashState off;
    EXPECT_FALSE(off.BeginShow());
    EXPECT_FALSE(off.Consumes(SplashState::Input::KeyDown));

    SplashState splash;
    splash.Enable(true);
    ASSERT_TRUE(splash.BeginShow());
    // Tested before the key press, because that one hides the splash.
    EXPECT_FALSE(splash.Consumes(SplashState::Input::Other));
    EXPECT_TRUE(splash.Consumes(SplashState::Input::KeyDown));
    EXPECT_FALSE(splash.Shown());
    // Hidden for good: the next key goes to the editor.
    EXPECT_FALSE(splash.Consumes(SplashState::Input::MouseDown));
    EXPECT_FALSE(splash.BeginShow());
}

TEST(Splash, NoticeLinesStandAtTheBottomRight)
{
    // x is 400 - 120 - 5 = 275; the first y is 300 - 3 * 12 - 5 = 259, and each further line
    // stands 12 lower.
    const auto origins = NoticeOrigins(400, 300, 120, 12);
    EXPECT_EQ(origins[0], (NoticeOrigin{275, 259}));
    EXPECT_EQ(origins[1], (NoticeOrigin{275, 271}));
    EXPECT_EQ(origins[2], (NoticeOrigin{275, 283}));
}

} // namespace
} // namespace drav5
