/*
 * Checks the translation between stored paths (backslashes, drive letters, Windows-1252 bytes) and
 * native ones (slashes, UTF-8), and the search for the install root. Tests of plain text run
 * through tables of cases; those that need files use a fixture that makes a fresh folder for each
 * test and removes it afterwards. The install root, the current folder, the environment and the
 * hive file belong to the whole process, so a test that changes one of them sets it back or clears
 * it before it ends.
 */
#include "platform/paths.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class TempTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so it needs a writable string, and
        // dir_ is taken from that string only after the call.
        std::string tmpl = (fs::temp_directory_path() / "korvalen-paths-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // With an error code remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The path must not start with a slash: joining an absolute path to dir_ would replace dir_
    // and write outside the test's folder.
    void touch(const std::string& rel)
    {
        fs::path p = fs::path(dir_) / rel;
        // An ofstream creates the file but not its folders, so these come first.
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    void mkdir(const std::string& rel) { fs::create_directories(fs::path(dir_) / rel); }

    // Has no slash at its end, so the tests append "/name" to it.
    std::string dir_;
};

} // namespace

TEST(Paths, StoredToNative)
{
    // The drive letter and its colon go, whatever the letter, and the rest decides whether the
    // path is absolute: "C:\dir" starts at the root, "C:dir" stays relative, and "C:" alone
    // becomes "." because nothing is left.
    struct Case {
        const char* stored;
        const char* native;
    } cases[] = {
        {"C:\\dir\\file.cir", "/dir/file.cir"},
        {"d:\\Dir\\Sub\\", "/Dir/Sub/"},
        {"C:dir\\a.cir", "dir/a.cir"}, // drive-relative: relative
        {"C:", "."},
        {"..\\dv\\symlib.sym", "../dv/symlib.sym"},
        {"amp.cir", "amp.cir"},
        {"a/b\\c", "a/b/c"},
        {"\\\\server\\share\\f", "//server/share/f"},
        {"1:\\x", "1:/x"},                                          // not a drive letter
        {"C:\\caf\xE9\\\x80.txt", "/caf\xC3\xA9/\xE2\x82\xAC.txt"}, // Windows-1252 to UTF-8
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toNativePath(c.stored), c.native) << c.stored;
}

TEST(Paths, NativeToStoredAndBack)
{
    // An absolute native path gets drive C:, a relative one gets no drive. Each row is also turned
    // back, so the table holds only paths that survive both directions.
    struct Case {
        const char* native;
        const char* stored;
    } cases[] = {
        {"/opt/korvalen/dv/symlib.sym", "C:\\opt\\korvalen\\dv\\symlib.sym"},
        {"/", "C:\\"},
        {"rel/dir/", "rel\\dir\\"},
        {"../dv/x.sym", "..\\dv\\x.sym"},
        {"/caf\xC3\xA9", "C:\\caf\xE9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toStoredPath(c.native), c.stored) << c.native;
        EXPECT_EQ(toNativePath(toStoredPath(c.native)), c.native) << c.native;
    }
    // The one character, three bytes in UTF-8, becomes a single question mark. It cannot be turned
    // back, so it stands apart from the table.
    EXPECT_EQ(toStoredPath("/\xE4\xB8\xAD"), "C:\\?"); // outside the code page
}

// Paths that reach the user or the file system in either form: stored ones
// turn native, native ones stay as they are, byte for byte.
TEST(Paths, EitherFormShownAndLookedUpNatively)
{
    // For a stored path the two results differ in encoding only: the E9 byte of the third row
    // stays one byte in the shown text and becomes C3 A9 in the native path.
    struct Case {
        const char* path;
        bool stored;
        const char* shown; // Windows-1252 text, as the user interface takes it
        const char* native;
    } cases[] = {
        {"C:\\home\\ann\\rc.cir", true, "/home/ann/rc.cir", "/home/ann/rc.cir"},
        {"..\\dv\\symlib.sym", true, "../dv/symlib.sym", "../dv/symlib.sym"},
        {"C:\\caf\xE9", true, "/caf\xE9", "/caf\xC3\xA9"},
        {"/home/ann/rc.cir", false, "/home/ann/rc.cir", "/home/ann/rc.cir"},
        {"/home/caf\xC3\xA9", false, "/home/caf\xC3\xA9", "/home/caf\xC3\xA9"}, // UTF-8 kept
        {"rc.cir", false, "rc.cir", "rc.cir"},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isStoredForm(c.path), c.stored) << c.path;
        EXPECT_EQ(shownPath(c.path), c.shown) << c.path;
        EXPECT_EQ(nativePathForEitherForm(c.path), c.native) << c.path;
    }
}

TEST(Paths, ReplaceExtensionChangesOnlyTheFileName)
{
    // Only a dot after the last separator starts an extension: "amp.v2.dwg" loses ".dwg" alone,
    // and "C:\my.designs\amp" has none, so the new one is appended. An empty extension just
    // removes the old one.
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\work\\amp.dwg", ".TDF", "C:\\work\\amp.TDF"},
        {"C:\\work\\amp.v2.dwg", ".out", "C:\\work\\amp.v2.out"},
        {"C:\\my.designs\\amp", ".TDT", "C:\\my.designs\\amp.TDT"},
        {"/home/u/my.designs/amp", ".RPT", "/home/u/my.designs/amp.RPT"},
        {"/home/u/amp.cir", "", "/home/u/amp"},
        {"C:amp", ".cir", "C:amp.cir"},
        {"amp", ".cir", "amp.cir"},
        {"", ".cir", ".cir"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceExtension(c.path, c.extension), c.expected) << c.path;
}

TEST(Paths, NamesCompareWithoutCase)
{
    // The bytes are compared as Windows-1252 letters. C9 and E9 lie 0x20 apart, 8A and 9A only
    // 0x10, while D7 and F7 are also 0x20 apart and must still differ, so neither an ASCII
    // comparison nor a fixed distance would do.
    EXPECT_TRUE(equalNamesNoCase("SymLib.SYM", "symlib.sym"));
    EXPECT_TRUE(equalNamesNoCase("\xC9t\xC9", "\xE9t\xE9")); // E acute
    EXPECT_TRUE(equalNamesNoCase("\x8A", "\x9A"));           // S caron
    EXPECT_FALSE(equalNamesNoCase("\xD7", "\xF7"));          // times and divide are no letters
    EXPECT_FALSE(equalNamesNoCase("abc", "abd"));
    EXPECT_FALSE(equalNamesNoCase("abc", "abcd"));
}

TEST_F(TempTree, ResolveFindsNamesWithoutCase)
{
    touch("Tree/SubDir/File.TXT");
    touch("Tree/\xC3\x89t\xC3\xA9/x.cir"); // "Ete" with accents, UTF-8
    // These three names are separate files only on a file system that tells case apart, which this
    // test needs.
    touch("dup/ABC");
    touch("dup/abc");
    touch("dup/Abc");
    // Each part of the path is looked up in the folder found so far. In
    // "/tree/subdir/new/more.txt" the first two parts take their real spelling; "new" does not
    // exist, so from there on the text stays as asked. A closing slash and the parts "." and ".."
    // are kept.
    struct Case {
        std::string asked, found;
    } cases[] = {
        {"/Tree/SubDir/File.TXT", "/Tree/SubDir/File.TXT"}, // exact
        {"/tree/subdir/file.txt", "/Tree/SubDir/File.TXT"},
        {"/TREE/\xC3\xA9T\xC3\x89/X.CIR", "/Tree/\xC3\x89t\xC3\xA9/x.cir"},
        {"/tree/subdir/new/more.txt", "/Tree/SubDir/new/more.txt"}, // missing part kept as written
        {"/tree/nothing/SUBDIR", "/Tree/nothing/SUBDIR"},
        {"/tree/subdir/", "/Tree/SubDir/"},
        {"/dup/abc", "/dup/abc"}, // the exact name wins
        {"/dup/aBC", "/dup/ABC"}, // else the first in byte order
        {"/tree/./subdir/../SubDir/file.txt", "/Tree/./SubDir/../SubDir/File.TXT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveNativePath(dir_ + c.asked), dir_ + c.found) << c.asked;

    // From the stored form, as files are opened.
    EXPECT_EQ(nativePathFor(toStoredPath(dir_) + "\\TREE\\subdir\\FILE.txt"), dir_ + "/Tree/SubDir/File.TXT");

    // Relative paths resolve against the current folder.
    fs::path old = fs::current_path();
    // The checks up to the line that restores the old folder are EXPECTs, which do not leave the
    // test, so the process does not stay in a folder that the teardown removes.
    fs::current_path(dir_);
    // The answer to a relative path stays relative; the current folder is not put in front.
    EXPECT_EQ(resolveNativePath("tree/SUBDIR"), "Tree/SubDir");
    EXPECT_EQ(nativePathFor("TREE\\subdir\\file.txt"), "Tree/SubDir/File.TXT");
    fs::current_path(old);
}

TEST_F(TempTree, InstallRootPrecedence)
{
    touch("root/Marriks");
    touch("root/dv/Drav5");
    touch("root/PV/Trova5");
    touch("build/bin/platform_paths_test");
    touch("build/root/Marriks");
    touch("other/bin/tool");
    mkdir("envroot");
    const std::string root = dir_ + "/root";
    const std::string staged = dir_ + "/build/root";
    const std::string envRoot = dir_ + "/envroot";
    // Wraps a value in a function, since the registry source is handed over as something to call
    // and not as a value.
    auto registry = [](std::optional<std::string> v) { return [v] { return v; }; };

    // The sources stand in the order environment, program path, registry. The first row gives
    // three different folders, so the result shows which source won. The build tree row goes from
    // build/bin to build/root, while other/bin/tool has no root near it, so rows with that program
    // fall through to the registry.
    struct Case {
        const char* what;
        InstallRootSources sources;
        std::string root;
        InstallRootOrigin origin;
    } cases[] = {
        {"environment first",
         {envRoot, root + "/Marriks", registry(toStoredPath(staged))},
         envRoot,
         InstallRootOrigin::Environment},
        {"environment in stored form", {toStoredPath(envRoot) + "\\", "", {}}, envRoot, InstallRootOrigin::Environment},
        {"environment naming no folder", {dir_ + "/missing", root + "/Marriks", {}}, root, InstallRootOrigin::Program},
        {"empty environment", {std::string(), root + "/dv/Drav5", {}}, root, InstallRootOrigin::Program},
        {"launcher's own folder", {std::nullopt, root + "/Marriks", {}}, root, InstallRootOrigin::Program},
        {"program in dv", {std::nullopt, root + "/dv/Drav5", {}}, root, InstallRootOrigin::Program},
        {"program in PV", {std::nullopt, root + "/PV/Trova5", {}}, root, InstallRootOrigin::Program},
        {"build tree", {std::nullopt, dir_ + "/build/bin/platform_paths_test", {}}, staged, InstallRootOrigin::Program},
        {"registry last",
         {std::nullopt, dir_ + "/other/bin/tool", registry(toStoredPath(root) + "\\")},
         root,
         InstallRootOrigin::Registry},
        {"registry naming no folder",
         {std::nullopt, dir_ + "/other/bin/tool", registry("C:\\no\\such\\folder")},
         "",
         InstallRootOrigin::None},
        {"nothing", {std::nullopt, dir_ + "/other/bin/tool", registry(std::nullopt)}, "", InstallRootOrigin::None},
    };
    for (const auto& c : cases) {
        // The roots come back native and without a closing separator, even where the source was a
        // stored path ending in a backslash.
        InstallRootResult r = findInstallRoot(c.sources);
        EXPECT_EQ(r.root, c.root) << c.what;
        EXPECT_EQ(r.origin, c.origin) << c.what;
    }
}

TEST_F(TempTree, InstallFoldersAndRelativeForm)
{
    touch("suite/Marriks");
    mkdir("suite/help");
    mkdir("suite/dv");
    // The closing slash given here is dropped from the native root, while the stored form ends in
    // a backslash, so that a relative part can be appended directly.
    setInstallRoot(dir_ + "/suite/");
    EXPECT_EQ(installRoot(), dir_ + "/suite");
    EXPECT_EQ(installRootOrigin(), InstallRootOrigin::Override);
    EXPECT_EQ(installRootStored(), toStoredPath(dir_) + "\\suite\\");
    EXPECT_EQ(installFolderPath(InstallFolder::Help), dir_ + "/suite/help"); // "Help" found as "help"
    EXPECT_EQ(installFolderPath(InstallFolder::Dv), dir_ + "/suite/dv");
    EXPECT_EQ(installFolderPath(InstallFolder::Root), dir_ + "/suite");

    const std::string stored = installRootStored();
    EXPECT_EQ(expandInstallRelative("..\\dv\\symlib.sym"), stored + "dv\\symlib.sym");
    EXPECT_EQ(makeInstallRelative(stored + "dv\\symlib.sym"), "..\\dv\\symlib.sym");
    // The stored form is kept with the root: a new root brings its own.
    mkdir("moved");
    setInstallRoot(dir_ + "/moved");
    EXPECT_EQ(installRootStored(), toStoredPath(dir_) + "\\moved\\");
    EXPECT_EQ(expandInstallRelative("..\\dv\\symlib.sym"), toStoredPath(dir_) + "\\moved\\dv\\symlib.sym");
    // Drops the root set above; the cases below pass a root of their own with each call.
    setInstallRoot("");

    // Both functions get the same path, and each changes only its own form. A root matches without
    // regard to case and only up to a folder's end: "c:\x\DV\a.sym" under "C:\X\" gives
    // "..\DV\a.sym", with the rest as written. To be expanded, ".." needs a separator after it, so
    // "..x" stays. Slashes after the prefix are kept.
    struct Case {
        const char* path;
        const char* root;
        const char* expanded;
        const char* relative;
    } cases[] = {
        {"..\\lib\\parts.lib", "C:\\Suite\\", "C:\\Suite\\lib\\parts.lib", "..\\lib\\parts.lib"},
        {"../lib/parts.lib", "C:\\Suite", "C:\\Suite\\lib/parts.lib", "../lib/parts.lib"},
        {"C:\\X\\dv\\lib.sym\\R", "C:\\X\\", "C:\\X\\dv\\lib.sym\\R", "..\\dv\\lib.sym\\R"},
        {"c:\\x\\DV\\a.sym", "C:\\X\\", "c:\\x\\DV\\a.sym", "..\\DV\\a.sym"},
        {"D:\\other\\file", "C:\\X\\", "D:\\other\\file", "D:\\other\\file"},
        {"C:\\Xylophone\\a", "C:\\X", "C:\\Xylophone\\a", "C:\\Xylophone\\a"}, // a longer folder name
        {"..\\dv\\x", "", "..\\dv\\x", "..\\dv\\x"},                           // root unknown
        {"..x", "C:\\X\\", "..x", "..x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expandInstallRelative(c.path, c.root), c.expanded) << c.path;
        EXPECT_EQ(makeInstallRelative(c.path, c.root), c.relative) << c.path;
    }
}

TEST(Paths, ProgramPathIsThisTest)
{
    std::string p = programPath();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), '/');
    // Ties the test to a program whose path contains this name; a renamed test program has to be
    // followed here.
    EXPECT_NE(p.find("platform_tests"), std::string::npos);
}

TEST_F(TempTree, InstallRootOfThisProcess)
{
    // The real search: environment, then the program's place, then the machine value.
    mkdir("envroot");
    mkdir("regroot");
    // The hive is pointed at a file in the test's folder before the key is created.
    setHiveFile(RegHive::LocalMachine, dir_ + "/machine.reg");
    ASSERT_EQ(RegKey::root(RegHive::LocalMachine)
                  .create("software\\Korvalen")
                  .setString("QE@@@", toStoredPath(dir_ + "/regroot")),
              RegError::Success);
    const char* old = std::getenv("Marriksdir");
    // The text is copied because the variable is about to change; afterwards the old pointer only
    // tells whether there was a value.
    const std::string saved = old ? old : "";

    ::setenv("Marriksdir", (dir_ + "/envroot").c_str(), 1);
    // An empty root discards the result found so far, so the next installRoot() searches again and
    // sees the changed environment. The same step is needed after each change of a source.
    setInstallRoot("");
    EXPECT_EQ(installRoot(), dir_ + "/envroot");
    EXPECT_EQ(installRootOrigin(), InstallRootOrigin::Environment);

    ::unsetenv("Marriksdir");
    setInstallRoot("");
    // What is found with the variable gone depends on where the test program lies. A root beside
    // it comes before the registry, so the expected result is chosen from what the search without
    // the registry gives.
    const std::string fromProgram = installRootWithoutRegistry();
    if (fromProgram.empty()) {
        EXPECT_EQ(installRoot(), dir_ + "/regroot");
        EXPECT_EQ(installRootOrigin(), InstallRootOrigin::Registry);
    } else { // a staged tree beside this test program
        EXPECT_EQ(installRoot(), fromProgram);
        EXPECT_EQ(installRootOrigin(), InstallRootOrigin::Program);
    }

    if (old)
        ::setenv("Marriksdir", saved.c_str(), 1);
    // The hive file and the variable are put back before the root is cleared, so that a later
    // search does not start from this test's folders.
    setHiveFile(RegHive::LocalMachine, "");
    setInstallRoot("");
}
