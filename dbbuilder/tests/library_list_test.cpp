// The folders of "lib.@@@" are read as written: relative ones from the
// program folder (with "." and ".." and either slash), absolute ones as they
// are (drive, stored or native form), and the case of every name kept.
#include "builder_fixture.h"
#include "dbbuilder/build_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dbbuilder {
namespace {

using testing::BuilderTree;
using testing::StatusLines;

// The libraries a list names, each as "<file name>@<folder it was read from>"
// relative to the tree, in list order.
std::vector<std::string> ListedLibraries(const BuilderTree& tree, const std::string& listText)
{
    StatusLines lines;
    BuildReport report(lines.sink());
    LibraryList list(listText, tree.folders().program);
    std::vector<std::string> found;
    const std::string root = tree.path("pr").parent_path().string();
    for (LibraryFile file; list.Next(file, report);) {
        const std::filesystem::path native = std::filesystem::path(list.NativePath(file)).lexically_normal();
        found.push_back(file.name + "@" + native.parent_path().lexically_relative(root).generic_string());
    }
    return found;
}

TEST(LibraryList, FoldersAreReadAsWritten)
{
    BuilderTree tree;
    tree.Write("pr/bundled.lib", "*****\r\n");
    tree.Write("pr/sub/deeper.lib", "*****\r\n");
    tree.Write("dv/local/here.lib", "*****\r\n");
    // Two folders whose names differ only in case: each token must read its own.
    tree.Write("user/Mixed/mine.lib", "*****\r\n");
    tree.Write("user/MIXED/other.lib", "*****\r\n");
    const std::string absolute = tree.path("user/Mixed").string();
    const std::string stored = platform::toStoredPath(tree.path("user/MIXED").string());

    const struct {
        std::string list;
        std::vector<std::string> expected;
    } cases[] = {
        {"..\\PR\r\n", {"bundled.lib@pr"}},
        {"../pr/sub\n", {"deeper.lib@pr/sub"}},
        {".\\local\r\n", {"here.lib@dv/local"}},
        {absolute + "\r\n", {"mine.lib@user/Mixed"}},
        {stored + "\r\n", {"other.lib@user/MIXED"}},
        {"..\\PR\r\n" + absolute + "\r\nC:\\no\\such\\folder\r\nextra.LiB\r\n",
         {"bundled.lib@pr", "mine.lib@user/Mixed"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListedLibraries(tree, c.list), c.expected) << c.list;
}

TEST(LibraryList, AbsoluteTokensAreRecognised)
{
    EXPECT_TRUE(IsAbsoluteFolderToken("C:\\libs"));
    EXPECT_TRUE(IsAbsoluteFolderToken("/home/u/libs"));
    EXPECT_TRUE(IsAbsoluteFolderToken("\\libs"));
    EXPECT_FALSE(IsAbsoluteFolderToken("..\\PR"));
    EXPECT_FALSE(IsAbsoluteFolderToken("./pr"));
    EXPECT_FALSE(IsAbsoluteFolderToken(""));
}

} // namespace
} // namespace dbbuilder
