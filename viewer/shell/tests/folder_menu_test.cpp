/*
 * Tests the menu built from a folder: sub-folders become pop-ups, accepted files become commands,
 * and a map ties each command id to its file's path. Most tests create files in a temporary tree,
 * run CAutoMenu through Configure, the options and Rebuild, then compare the resulting texts and
 * ids. The edge cases are empty and missing folders, entries kept from before, running out of ids,
 * shortcuts and the renaming callback.
 */
#include "common/folder_menu.h"

#include "folder_tree.h"
#include "platform/message_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalen {
namespace {

using shell_test::FolderTree;

// Only the last suffix counts as the extension and is dropped from the name, so "a.b.scp" shows as
// "a.b". A shortcut also loses the suffix of the file it names: "Manual.pdf.lnk" shows as
// "Manual".
TEST(FolderMenuNames, ExtensionAndDisplayName)
{
    struct Case {
        const char* file;
        const char* extension;
        const char* display;
    };
    const Case cases[] = {
        {"Read Me.txt", ".TXT", "Read Me"}, {"Manual.pdf.lnk", ".LNK", "Manual"},
        {"Tool.lnk", ".LNK", "Tool"},       {"noext", "", "noext"},
        {"a.b.scp", ".SCP", "a.b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExtension(c.file), c.extension) << c.file;
        EXPECT_EQ(MenuDisplayName(c.file), c.display) << c.file;
    }
}

// The doubled semicolon at the end yields blank pieces, which must not become extensions.
TEST(FolderMenuExtensions, CutAtCommaOrSemicolonTrimmedAndUpperCased)
{
    MenuItems menu;
    CAutoMenu auto_menu(menu);
    auto_menu.SetExtensions(" .hlp; .htm ,.Exe;;");
    EXPECT_EQ(auto_menu.extensions(), (std::vector<std::string>{".HLP", ".HTM", ".EXE"}));
}

// The texts of a menu level, pop-ups marked with a '>'.
std::vector<std::string> Texts(const MenuItems& menu)
{
    // Covers one level only; tests call it again on a pop-up's children. A separator appears as
    // its own, normally empty, text.
    std::vector<std::string> texts;
    for (const MenuEntry& e : menu)
        texts.push_back((e.kind == MenuEntry::Kind::Popup ? ">" : "") + e.text);
    return texts;
}

class FolderMenuTest : public ::testing::Test {
protected:
    // Runs one complete build over ids from 100 to lastId. The keep argument is the number of
    // leading entries left untouched. The options have to be set before Rebuild, which does the
    // work and reports whether the number of entries changed.
    bool Build(MenuItems& menu, const std::string& extensions, bool topFiles, std::size_t keep = 0,
               unsigned lastId = 199)
    {
        CAutoMenu auto_menu(menu);
        auto_menu.Configure(tree.root(), 100, lastId, map);
        auto_menu.SetExtensions(extensions);
        if (!topFiles)
            auto_menu.ExcludeTopFiles();
        return auto_menu.Rebuild(keep);
    }

    FolderTree tree;
    CommandPathMap map;
    platform::ScopedRecordingMessages messages;
};

TEST_F(FolderMenuTest, SubFoldersFirstThenFilesInNaturalOrderHiddenSkipped)
{
    for (const char* f : {"z.scp", "b.scp", "notes.txt", ".hidden.scp", "v10/x.scp", "v2/file10.scp", "v2/file2.scp",
                          "v2/.secret.scp", "V3/a.scp", ".cache/y.scp"})
        tree.file(f);
    MenuItems menu;
    Build(menu, ".scp", true);
    // Numbers compare by value and letter case is ignored, so v2, V3 and v10 come in that order.
    // Pop-ups precede files even where the names would sort otherwise.
    EXPECT_EQ(Texts(menu), (std::vector<std::string>{">v2", ">V3", ">v10", "b", "z"}));
    EXPECT_EQ(Texts(menu[0].children), (std::vector<std::string>{"file2", "file10"}));
    ASSERT_EQ(map.size(), 6u);
    // Files start at 102, because 100 and 101 belong to the "Empty" entries of the top level and
    // of sub-folders.
    for (const auto& [id, path] : map)
        EXPECT_TRUE(id >= 102 && id <= 199) << id;
    EXPECT_EQ(map.at(menu[0].children[1].id), tree.path("v2/file10.scp"));
}

TEST_F(FolderMenuTest, ExcludedTopFilesLeaveSubFolderFiles)
{
    tree.file("top.scp");
    tree.file("cat/inner.scp");
    MenuItems menu;
    Build(menu, ".scp", false);
    EXPECT_EQ(Texts(menu), (std::vector<std::string>{">cat"}));
    EXPECT_EQ(Texts(menu[0].children), (std::vector<std::string>{"inner"}));
}

TEST_F(FolderMenuTest, EmptyFolderSubFolderAndMissingFolder)
{
    tree.folder("empty");
    tree.file("other.txt");
    MenuItems menu;
    Build(menu, ".scp", true);
    ASSERT_EQ(menu.size(), 2u); // the empty pop-up and the top level's "Empty"
    EXPECT_EQ(menu[0].children.size(), 1u);
    EXPECT_EQ(menu[0].children[0].text, "Empty");
    EXPECT_EQ(menu[0].children[0].id, 101u);
    EXPECT_EQ(menu[1].text, "Empty");
    EXPECT_EQ(menu[1].id, 100u);

    // A folder that does not exist looks like an empty one: a single entry with id 100.
    CommandPathMap other;
    MenuItems missing;
    CAutoMenu auto_menu(missing);
    auto_menu.Configure(tree.path("nowhere"), 100, 199, other);
    auto_menu.Rebuild(0);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].id, 100u);
}

TEST_F(FolderMenuTest, KeptItemsStayAndLaterOnesAreReplaced)
{
    tree.file("a.htm");
    // With two entries kept, the help command and the separator survive and "old" gives way to the
    // folder's file.
    MenuItems menu{{MenuEntry::Kind::Command, "Context Help", 1, {}},
                   {MenuEntry::Kind::Separator, "", 0, {}},
                   {MenuEntry::Kind::Command, "old", 2, {}}};
    Build(menu, ".htm", true, 2);
    EXPECT_EQ(Texts(menu), (std::vector<std::string>{"Context Help", "", "a"}));
}

TEST_F(FolderMenuTest, RebuildReportsAChangedNumberOfEntriesOnly)
{
    struct Case {
        int before;
        int after;
        bool changed;
    };
    // Filling a menu that had no files, 0 to 3, does not count as a change; 5 to 4 and 2 to 0 do.
    const Case cases[] = {{5, 5, false}, {0, 3, false}, {5, 4, true}, {2, 0, true}};
    for (const Case& c : cases) {
        FolderTree fresh;
        CommandPathMap ids;
        MenuItems menu;
        // Each build uses a new CAutoMenu, so the earlier count has to come from what the builds
        // share: the menu and the id map.
        auto build = [&] {
            CAutoMenu auto_menu(menu);
            auto_menu.Configure(fresh.root(), 100, 199, ids);
            return auto_menu.Rebuild(0);
        };
        for (int i = 0; i < c.before; ++i)
            fresh.file("f" + std::to_string(i) + ".scp");
        build();
        // Removes the root as well. Creating files brings it back, but in the case with none
        // afterwards the second build meets a missing folder.
        std::filesystem::remove_all(fresh.root());
        for (int i = 0; i < c.after; ++i)
            fresh.file("f" + std::to_string(i) + ".scp");
        EXPECT_EQ(build(), c.changed) << c.before << " -> " << c.after;
    }
}

TEST_F(FolderMenuTest, RunningOutOfIdsStopsWithOneMessageAndNoIdPastTheLast)
{
    for (const char* f : {"a/1.scp", "a/2.scp", "a/3.scp", "b/4.scp", "c.scp"})
        tree.file(f);
    MenuItems menu;
    Build(menu, ".scp", true, 0, 103); // ids 102 and 103 only
    // The first two files of folder a use up both ids. Three more files are left without one, yet
    // the message appears once.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "There are too many files to fit in this menu.");
    EXPECT_EQ(map.size(), 2u);
    for (const auto& entry : map)
        EXPECT_LE(entry.first, 103u);
    EXPECT_EQ(Texts(menu[0].children), (std::vector<std::string>{"1", "2"}));
}

TEST_F(FolderMenuTest, ShortcutListedOnlyWhenLnkIsAccepted)
{
    tree.file("Tool.lnk");
    for (auto [extensions, listed] : {std::pair{".htm", false}, std::pair{".htm;.lnk", true}}) {
        MenuItems menu;
        Build(menu, extensions, true);
        // Without .lnk nothing is accepted, and the "Empty" entry keeps menu[0] valid.
        EXPECT_EQ(menu[0].text == "Tool", listed) << extensions;
    }
}

TEST_F(FolderMenuTest, CallbackSeesEveryEntryAndMayRenameIt)
{
    tree.file("sub/b.scp");
    tree.file("sub/a.bmp");
    std::vector<std::string> calls;
    MenuItems menu;
    CAutoMenu auto_menu(menu);
    auto_menu.Configure(tree.root(), 100, 199, map);
    auto_menu.SetExtensions(".scp");
    // Called for folders and rejected files too. A folder comes with id 0 and a trailing slash. A
    // rejected file uses up no id, which is why a.bmp and b.scp both see 102. The call is logged
    // before the name is changed, so the log shows the original name.
    auto_menu.SetCallback([&](unsigned id, const std::string& path, bool accepted, std::string& name) {
        calls.push_back(std::to_string(id) + " " + path.substr(tree.root().size()) + " " + (accepted ? "1 " : "0 ") +
                        name);
        if (accepted)
            name = "renamed";
    });
    auto_menu.Rebuild(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"0 /sub/ 0 sub", "102 /sub/a.bmp 0 a", "102 /sub/b.scp 1 b"}));
    EXPECT_EQ(menu[0].children[0].text, "renamed");
}

} // namespace
} // namespace korvalen
