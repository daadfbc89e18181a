// Finding the built-in symbol library along the program's search folders.
#include "schematic/shell/editor_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

TEST(SearchFolders, TheProgramAndCurrentFoldersComeBeforeTheSearchPath)
{
    struct Case {
        const char* program;
        const char* current;
        const char* path;
        std::vector<std::string> folders;
    };
    // In the second case "::/a::" splits into one folder and several empty parts. Those are
    // dropped, as is the empty current folder, so an empty part does not stand for the current
    // folder as it does in a shell.
    const Case cases[] = {
        {"/opt/k/dv", "/home/u", "/usr/bin:/bin", {"/opt/k/dv", "/home/u", "/usr/bin", "/bin"}},
        {"/opt/k/dv", "", "::/a::", {"/opt/k/dv", "/a"}},
        {"", "", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramSearchFolders(c.program, c.current, c.path), c.folders) << c.path;
}

TEST(FindSymlib, TheFirstFolderHoldingTheLibraryFileIsTaken)
{
    const fs::path root = fs::path(::testing::TempDir()) / "find-symlib";
    // Files left by a run that broke off would change which folder matches first.
    fs::remove_all(root);
    for (const char* folder : {"empty", "dir", "first", "second"})
        fs::create_directories(root / folder);
    fs::create_directories(root / "dir" / "symlib.sym"); // a folder of that name is no library
    std::ofstream(root / "first" / "symlib.sym") << "x";
    std::ofstream(root / "second" / "symlib.sym") << "x";
    const std::string empty = (root / "empty").string(), dir = (root / "dir").string(),
                      first = (root / "first").string(), second = (root / "second").string();
    // The result ends in one slash, whether or not the folder was given with one. The order of the
    // list decides: "second" wins below because it is named first.
    EXPECT_EQ(FindSymlibPath({empty, dir, first, second}), first + "/");
    EXPECT_EQ(FindSymlibPath({second + "/", first}), second + "/");
    EXPECT_EQ(FindSymlibPath({empty, dir}), "");
    EXPECT_EQ(FindSymlibPath({}), "");
    fs::remove_all(root);
}

} // namespace
} // namespace drav5
