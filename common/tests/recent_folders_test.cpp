// The recent-folder lists of the file dialog, in a profile of the test's own.
#include "common/recent_folders.h"

#include "platform/paths.h"
#include "platform/registry.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace common {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProfile = "Pellmark";
constexpr const char* kSection = "OutFilePaths";

// Gives each test its own folder, hive and return directory. The tests need the last because
// SetRecentFolderSection makes the folder it is given the current one.
struct RecentFolders : ::testing::Test {
    RecentFolders()
    {
        base = (fs::temp_directory_path() / ("recent-" + std::to_string(::getpid()))).string();
        fs::create_directories(base);
        previous = fs::current_path();
    }
    ~RecentFolders() override
    {
        std::error_code ignored;
        // Leaves the test's folder before deleting it; errors are swallowed so that the destructor
        // can't throw.
        fs::current_path(previous, ignored);
        fs::remove_all(base, ignored);
    }
    RecentFolderList list(std::int64_t* clock)
    {
        // The list gets a function that reads the test's variable at each call, so a test moves
        // time by assigning to now. That variable has to outlive the list.
        return RecentFolderList(kProfile, kSection, [clock] { return *clock; });
    }
    // Returns -1 for a folder with no entry, which no stamp written by these tests equals.
    static int stamp(const std::string& folder) { return platform::getProfileInt(kProfile, kSection, folder, -1); }
    static void put(const std::string& folder, int time)
    {
        platform::writeProfileInt(kProfile, kSection, folder, time);
    }
    static std::vector<std::string> names(const std::vector<RecentFolder>& folders)
    {
        std::vector<std::string> out;
        for (const RecentFolder& f : folders)
            out.push_back(f.path);
        // Sorting takes the order Load returns out of the comparison; sorted() does the same for
        // the expected side.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The expected names in the order names() gives, wherever the test's folder lies.
    static std::vector<std::string> sorted(std::vector<std::string> expected)
    {
        std::sort(expected.begin(), expected.end());
        return expected;
    }

    testsupport::TemporaryHive hive;
    std::string base;
    fs::path previous;
};

TEST_F(RecentFolders, PreparingStampsAndEntersTheInitialFolder)
{
    std::int64_t now = 5000;
    RecentFolderList l = list(&now);
    // Neither made nor below exists yet, so both levels have to be created.
    const std::string made = base + "/made/below";
    // The slash at the end is dropped: the folder, its profile entry and the current directory are
    // all checked without it.
    ASSERT_TRUE(l.SetRecentFolderSection(made + "/", false, 25));
    EXPECT_EQ(l.initial_folder(), made);
    EXPECT_EQ(stamp(made), 5000);
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(fs::current_path().string(), made);

    // A stamp from 1 to 100 is kept; 0 and later times are renewed.
    put(made, 42);
    // Time moves on so that a renewed stamp, 6000, can be told from one that was kept.
    now = 6000;
    ASSERT_TRUE(l.SetRecentFolderSection(made, false, 25));
    EXPECT_EQ(stamp(made), 42);
    put(made, 101);
    ASSERT_TRUE(l.SetRecentFolderSection(made, false, 25));
    EXPECT_EQ(stamp(made), 6000);

    // A folder that cannot be made is refused.
    const std::string file = base + "/plain-file";
    // A regular file stands where a parent folder would be needed, so nothing can be created below
    // it.
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(l.SetRecentFolderSection(file + "/below", false, 25));
}

TEST_F(RecentFolders, TheListCorrectsFutureStampsAndChoosesItsFirstFolder)
{
    std::int64_t now = 500;
    RecentFolderList l = list(&now);
    ASSERT_TRUE(l.SetRecentFolderSection(base, false, 25));
    // The initial folder was stamped 500; from here the time is 1000, which puts 99999 in the
    // future and leaves 900 and 200 in the past.
    now = 1000;
    put("/data/old", 200);
    put("/data/new", 900);
    put("/data/future", 99999);
    const std::vector<RecentFolder> folders = l.Load();
    EXPECT_EQ(names(folders), sorted({"/data/future", "/data/new", "/data/old", base}));
    // Load writes the correction back to the profile: the stamp is lowered to the present time and
    // the entry stays.
    EXPECT_EQ(stamp("/data/future"), 1000);

    // Corrected to 1000, this folder has the highest stamp, ahead of 900, 500 and 200, and is
    // taken when no folder is asked for.
    EXPECT_EQ(l.FolderToSelect(folders, ""), "/data/future");
    // The match ignores case and gives back the spelling in the list, not the one asked for. A
    // folder that isn't listed gives an empty string.
    EXPECT_EQ(l.FolderToSelect(folders, "/DATA/OLD"), "/data/old");
    EXPECT_EQ(l.FolderToSelect(folders, "/elsewhere"), "");
    RecentFolderList initial_first = list(&now);
    ASSERT_TRUE(initial_first.SetRecentFolderSection(base, true, 25));
    // With true as the second argument the initial folder comes first, although folders was loaded
    // while its stamp was 500 and so doesn't favour it.
    EXPECT_EQ(initial_first.FolderToSelect(folders, ""), base);
    EXPECT_EQ(l.FolderToSelect({}, ""), "");
}

TEST_F(RecentFolders, AChosenFileStampsItsFolderAndOnlyANewFolderMakesRoom)
{
    // A list of three: the initial folder (oldest, yet never dropped), a, b.
    struct Case {
        const char* chosen;
        int maximum;
        std::vector<std::string> after; // besides the initial folder
    } cases[] = {
        {"/data/c/run.out", 3, {"/data/b", "/data/c"}},            // new folder, full list: a goes
        {"/data/a/run.out", 3, {"/data/a", "/data/b"}},            // listed folder: nothing goes
        {"/DATA/B/run.out", 3, {"/data/a", "/data/b"}},            // listed, other case: nothing goes
        {"/data/c/run.out", 4, {"/data/a", "/data/b", "/data/c"}}, // room left
        {"/top.out", 3, {"/", "/data/b"}},                         // the root is a folder too
        {"plain.out", 3, {"/data/a", "/data/b"}},                  // no folder: nothing at all
    };
    for (const Case& c : cases) {
        // RememberFolder changes the profile, so each row rebuilds the same three entries from
        // nothing.
        platform::deleteProfileSection(kProfile, kSection);
        std::int64_t now = 1000;
        RecentFolderList l = list(&now);
        ASSERT_TRUE(l.SetRecentFolderSection(base, false, c.maximum));
        // Lowers the initial folder from 1000 to 10, below a and b. A rule that simply dropped the
        // oldest would now take it, so its survival shows that it is protected and a goes instead.
        put(base, 10);
        put("/data/a", 200);
        put("/data/b", 300);
        now = 2000;
        l.RememberFolder(c.chosen);
        std::vector<std::string> expected = c.after;
        expected.push_back(base);
        EXPECT_EQ(names(l.Load()), sorted(expected)) << c.chosen << " in " << c.maximum;
    }
    // Reads what the last row left behind: a name without a folder stamped nothing, so a still has
    // 200 and not 2000.
    EXPECT_EQ(stamp("/data/a"), 200);
}

// Folders handed over in the stored form ("C:\\home\\ann\\proj\\", as the
// mailbox holds them) are entered, listed and remembered as this machine
// names them; nothing named after the stored text is made where the process
// happens to be.
TEST_F(RecentFolders, StoredFormFoldersAreUsedAsThisMachineNamesThem)
{
    const std::string project = base + "/proj", elsewhere = base + "/elsewhere";
    fs::create_directories(project);
    fs::create_directories(elsewhere);
    // The process stands in an empty folder, so anything wrongly created under a relative name
    // would land here and be seen by the is_empty check.
    fs::current_path(elsewhere);
    std::int64_t now = 1000;
    RecentFolderList l = list(&now);
    ASSERT_TRUE(l.SetRecentFolderSection(platform::toStoredPath(project) + "\\", false, 3));
    EXPECT_EQ(l.initial_folder(), project);
    EXPECT_EQ(fs::current_path().string(), project);
    EXPECT_EQ(stamp(project), 1000);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "a folder named after the stored path was made";
    // By now project is the current directory, so it is checked for stray folders too.
    EXPECT_TRUE(fs::is_empty(project));

    // An entry written in the stored form becomes the native one, its stamp kept;
    // one that names a folder already listed natively goes.
    put("C:\\data\\old", 200);
    // The twin pair names one folder in two forms. The native entry wins with its own stamp of
    // 400, and the 300 of the stored form is lost with its entry.
    put("C:\\PROJ-TWIN", 300);
    put("/PROJ-TWIN", 400);
    // Load does the conversion in the profile itself, which is why the stamps are read after it.
    const std::vector<RecentFolder> folders = l.Load();
    EXPECT_EQ(names(folders), sorted({"/PROJ-TWIN", "/data/old", project}));
    EXPECT_EQ(stamp("/data/old"), 200);
    EXPECT_EQ(stamp("C:\\data\\old"), -1);
    EXPECT_EQ(stamp("/PROJ-TWIN"), 400);
    EXPECT_EQ(l.FolderToSelect(folders, "C:\\DATA\\OLD\\"), "/data/old");

    now = 2000;
    // The list is already at its maximum of 3, but the file's folder is listed under its native
    // name, so it is stamped anew and nothing is dropped.
    l.RememberFolder("C:\\data\\old\\run.out");
    EXPECT_EQ(stamp("/data/old"), 2000);
    EXPECT_EQ(names(l.Load()), sorted({"/PROJ-TWIN", "/data/old", project}));
}

// No program writes into the install tree: a missing folder there is not
// made; one elsewhere is, as before.
TEST_F(RecentFolders, NoFolderIsMadeInsideTheInstallTree)
{
    const std::string root = base + "/root";
    fs::create_directories(root + "/pv");
    platform::setInstallRoot(root);
    std::int64_t now = 1000;
    RecentFolderList l = list(&now);
    EXPECT_FALSE(l.SetRecentFolderSection(root + "/pv/scripts", false, 25));
    // The same folder in stored form has to be recognised as lying inside the tree as well.
    EXPECT_FALSE(l.SetRecentFolderSection(platform::toStoredPath(root) + "\\pv\\scripts", false, 25));
    EXPECT_FALSE(fs::exists(root + "/pv/scripts"));
    // A folder in the tree that already exists is accepted and entered, since nothing has to be
    // created.
    EXPECT_TRUE(l.SetRecentFolderSection(root + "/pv", false, 25));
    EXPECT_EQ(fs::current_path().string(), root + "/pv");
    EXPECT_TRUE(l.SetRecentFolderSection(base + "/outside/made", false, 25));
    EXPECT_TRUE(fs::is_directory(base + "/outside/made"));
    // The root was set through a free function and not through the fixture, so the test puts it
    // back itself. The checks above are EXPECT, not ASSERT, so a failed one still gets here.
    platform::setInstallRoot("");
}

TEST_F(RecentFolders, AMissingFolderIsRemovedOnlyWhenTheUserSaysSo)
{
    struct Case {
        int answer;
        MissingFolderAction action;
    } cases[] = {{1001, MissingFolderAction::TryAgain},
                 {1002, MissingFolderAction::Remove},
                 {2, MissingFolderAction::Keep},  // Escape
                 {0, MissingFolderAction::Keep}}; // no box could be shown
    for (const Case& c : cases)
        EXPECT_EQ(MissingFolderActionOf(c.answer), c.action) << c.answer;
    // The lines are parted by carriage return and line feed, and the folder stands on a line of
    // its own.
    EXPECT_EQ(MissingFolderMessage("/gone"), "The path\r\n/gone\r\nwas not found.");
}

} // namespace
} // namespace common

#include "common/file_name_limits.h"

namespace common {
namespace {

// A document's Save dialog starts in the document's folder, else in the
// first fallback that exists, else in the user's home.
TEST_F(RecentFolders, ADocumentIsSavedBesideItselfElseInTheHome)
{
    const std::string home = base + "/home";
    const std::string docs = base + "/docs";
    const std::string project = base + "/project";
    for (const std::string& folder : {home, docs, project})
        fs::create_directories(folder);
    const char* own_home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards own_home
    // serves just to tell whether HOME was set at all.
    const std::string saved_home = own_home ? own_home : "";
    ::setenv("HOME", home.c_str(), 1);
    // The document itself need not exist, as amp.grf shows; its folder must. Empty and missing
    // fallbacks are passed over, and a fallback's closing slash is dropped.
    struct Case {
        std::string document;
        std::vector<std::string> fallbacks;
        std::string folder;
    } cases[] = {
        {docs + "/amp.grf", {project}, docs},
        {"", {project}, project},
        {"", {"", base + "/gone", project + "/"}, project},
        {"Untitled", {}, home},
        {base + "/gone/amp.grf", {base + "/gone"}, home},
        {"", {}, home},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentDialogFolder(c.document, c.fallbacks), c.folder) << c.document;
    // A HOME that was unset is unset again rather than left as an empty string, which other code
    // could tell apart.
    if (own_home)
        ::setenv("HOME", saved_home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(FileNameLimits, MessagesOfTooLongNamesAndPaths)
{
    struct Case {
        int name, path, name_limit, path_limit;
        const char* message;
    };
    // Limits of -1 and 0 both switch the check off. A length equal to its limit passes, so 43 and
    // 240 give no message while 44 and 241 do. The path sentence begins with "Also," when the name
    // is too long as well.
    const Case cases[] = {
        {50, 300, -1, 0, ""},
        {43, 240, 43, 240, ""},
        {44, 10, 43, 240,
         "A name for this type of file is limited to 43 characters.\nYour proposed name contains 44 characters."
         "\nPlease select a shorter file name."},
        {44, 241, 43, 240,
         "A name for this type of file is limited to 43 characters.\nYour proposed name contains 44 characters."
         "\nAlso, the path, less the file name is limited to 240 characters.\nYour selected path contains 241 "
         "characters.\nPlease select shorter path and file names."},
        {10, 241, 43, 240,
         "\nThe path, less the file name is limited to 240 characters.\nYour selected path contains 241 "
         "characters.\nPlease select a shorter path."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileNameLimitMessage(c.name, c.path, c.name_limit, c.path_limit), c.message)
            << c.name << " " << c.path;
}

} // namespace
} // namespace common

namespace common {
namespace {

TEST(FileNameLimits, FilterTextBecomesNameFilters)
{
    // Label and patterns come in pairs. *.OUT gains its lower-case twin for file systems that tell
    // case apart, while *.* has no letters to vary and is already in its label, so it isn't added
    // again.
    EXPECT_EQ(NameFiltersOf("Output Files|*.OUT|All Files (*.*)|*.*||"),
              (std::vector<std::string>{"Output Files (*.OUT *.out)", "All Files (*.*)"}));
    // The brackets in this label don't hold the patterns as written, so a second pair with the
    // real patterns follows. The closing bars may be absent.
    EXPECT_EQ(NameFiltersOf("CSDF Files (.TXT & .CSD)|*.TXT;*.CSD"),
              (std::vector<std::string>{"CSDF Files (.TXT & .CSD) (*.TXT *.txt *.CSD *.csd)"}));
    // The empty piece between the semicolons is skipped. *.scp brings in *.SCP, and *.Scp then
    // adds just itself because its other spelling is already there.
    EXPECT_EQ(NameFiltersOf("Scripts|*.scp;;*.Scp|"), (std::vector<std::string>{"Scripts (*.scp *.SCP *.Scp)"}));
    EXPECT_EQ(NameFiltersOf(""), std::vector<std::string>{});
    EXPECT_EQ(NameFiltersOf("||"), std::vector<std::string>{});
    // A label with no pattern after it makes no filter, so the result is empty, as it is for text
    // without content.
    EXPECT_EQ(NameFiltersOf("no patterns"), std::vector<std::string>{});
}

} // namespace
} // namespace common
