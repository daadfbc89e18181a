/*
 * Checks how a help menu is built from the files of a folder and how the ids of its entries lead
 * back to what a click should do. The menu tests lay out files in a FolderTree, run Build on a
 * menu that already holds two items, and then read the menu, ActionFor or the companion maps. The
 * file ids they look up come from the built menu, so Build runs before those lookups. The last
 * test checks the description rule alone, on plain strings.
 */
#include "schematic/shell/help_menu.h"

#include "viewer/shell/tests/folder_tree.h"

#include <gtest/gtest.h>

#include <map>

#include <string>
#include <vector>

namespace schematic {
namespace {

using korvalen::MenuEntry;
using korvalen::MenuItems;
using shell_test::FolderTree;

// Build adds after these two items, so the folder's first entry is at index 2, which the tests
// rely on when they read menu[2] and menu[3].
MenuItems KeptItems()
{
    return {{MenuEntry::Kind::Command, "&Help Index", 57666, {}}, {MenuEntry::Kind::Separator, "", 0, {}}};
}

// Takes the top level only, without the children of popups. A separator appears as an empty
// string, because its text is empty.
std::vector<std::string> Texts(const MenuItems& items)
{
    std::vector<std::string> texts;
    for (const MenuEntry& e : items)
        texts.push_back(e.text);
    return texts;
}

TEST(HelpFolderMenu, EntriesFollowTheKeptItemsAndEndWithAbout)
{
    FolderTree tree;
    tree.file("Guide.htm");
    tree.file("Manual.pdf");
    tree.file("notes.doc"); // not a help type
    tree.file("Tutorials/Basics.html");
    HelpFolderMenu help(tree.root());
    MenuItems menu = KeptItems();
    help.Build(menu);

    // The sub-folder comes before the files, although its name sorts after theirs, and file names
    // lose their extensions. The second empty string is the separator before the About item.
    EXPECT_EQ(Texts(menu),
              (std::vector<std::string>{"&Help Index", "", "Tutorials", "Guide", "Manual", "", "&About Dravmont..."}));
    EXPECT_EQ(menu.back().id, kHelpAboutId);
    // An ASSERT, because the next line indexes the children and must not run on an empty popup.
    ASSERT_EQ(menu[2].children.size(), 1u);
    const unsigned basics = menu[2].children[0].id;
    EXPECT_EQ(help.ActionFor(basics).path, tree.path("Tutorials/Basics.html"));
    EXPECT_EQ(help.ActionFor(menu[3].id).kind, HelpFolderAction::Kind::Open);
    EXPECT_EQ(help.ActionFor(menu[3].id).path, tree.path("Guide.htm"));
    // The three are Basics.html, Guide.htm and Manual.pdf: files in sub-folders count, while the
    // folder itself and notes.doc do not.
    EXPECT_EQ(help.files().size(), 3u);
}

TEST(HelpFolderMenu, MissingFolderOrEmptySubFolderGiveTheirMessageItems)
{
    FolderTree tree;
    HelpFolderMenu missing(tree.path("nothing-here"));
    MenuItems menu = KeptItems();
    missing.Build(menu);
    // Two kept items, the message item at index 2, and two closing items after it.
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[2].id, kHelpFolderEmptyId);

    // A sub-folder whose files are all of other types still gets its popup, which then holds a
    // message item.
    tree.file("Empty/readme.doc");
    HelpFolderMenu sub(tree.root());
    MenuItems withSub = KeptItems();
    sub.Build(withSub);
    ASSERT_EQ(withSub[2].kind, MenuEntry::Kind::Popup);
    EXPECT_EQ(withSub[2].children.at(0).id, kHelpFolderNoFilesId);
}

TEST(HelpFolderMenu, ActionsOfTheReservedAndUnknownIds)
{
    FolderTree tree;
    tree.file("Guide.htm");
    HelpFolderMenu help(tree.root());
    MenuItems menu = KeptItems();
    help.Build(menu);
    struct Case {
        std::uint32_t id;
        HelpFolderAction::Kind kind;
        const char* textStart;
    };
    // The folder holds one file, so the first file id opens it and the id five further on is in
    // the file range but has no entry.
    const Case cases[] = {
        {kHelpFolderEmptyId, HelpFolderAction::Kind::Message, "Either no 'Help' directory was found"},
        {kHelpFolderNoFilesId, HelpFolderAction::Kind::Message, "The dirctory represented by this menu item"},
        {kHelpFolderFirstFileId, HelpFolderAction::Kind::Open, ""},
        // A stale button of an entry that is gone: a message, not an empty open.
        {kHelpFolderFirstFileId + 5, HelpFolderAction::Kind::Message, "No file of the Help folder"},
        {kHelpFolderLastId + 1, HelpFolderAction::Kind::None, ""},
        {kHelpAboutId, HelpFolderAction::Kind::None, ""},
    };
    for (const Case& c : cases) {
        const HelpFolderAction action = help.ActionFor(c.id);
        EXPECT_EQ(action.kind, c.kind) << c.id;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. An empty textStart matches whatever text there is.
        EXPECT_EQ(action.text.rfind(c.textStart, 0), 0u) << c.id;
    }
    EXPECT_EQ(help.ActionFor(kHelpFolderEmptyId).text.find("Plotvane"), std::string::npos);
}

// Companions pair with the entry of the same name (without regard to
// case) whether they come before or after it, and with no other.
TEST(HelpFolderMenu, TextAndBitmapCompanionsPairByName)
{
    FolderTree tree;
    tree.file("Alpha.bmp", "BM");
    tree.file("Alpha.htm");
    // In the file, each doubled backslash is a written backslash and n, while the single ones are
    // real line ends. The first line therefore holds two written breaks, and only the first of
    // them becomes a real one in the description.
    tree.file("alpha.txt", "Alpha manual\\nsecond line\\nthird\nignored line\n");
    tree.file("Beta.htm");
    tree.file("Gamma.txt", "orphan text");
    tree.file("Gamma.bmp", "BM");
    tree.file("Zeta.pdf");
    tree.file("Sub/Beta.txt", "not for the top Beta");
    HelpFolderMenu help(tree.root());
    MenuItems menu = KeptItems();
    help.Build(menu);

    std::map<std::string, unsigned> ids;
    // Separators share the empty key and overwrite each other, which does no harm since only named
    // entries are looked up.
    for (const MenuEntry& e : menu)
        ids[e.text] = e.id;
    const unsigned alpha = ids.at("Alpha");
    EXPECT_EQ(help.descriptions().at(alpha), "Alpha manual\nsecond line\\nthird");
    EXPECT_EQ(help.bitmaps().at(alpha), tree.path("Alpha.bmp"));
    EXPECT_EQ(help.descriptions().count(ids.at("Beta")), 0u);
    EXPECT_EQ(help.descriptions().count(ids.at("Zeta")), 0u);
    // Gamma.bmp has no help file of its name, so Alpha's is the only bitmap kept.
    EXPECT_EQ(help.bitmaps().size(), 1u);

    // The lists run in parallel: one index gives a button's path, id and description. The paths
    // are relative to the folder passed in.
    const BitmapButtonList buttons = help.Buttons(tree.root());
    EXPECT_EQ(buttons.paths, (std::vector<std::string>{"Alpha.bmp"}));
    EXPECT_EQ(buttons.ids, (std::vector<unsigned>{alpha}));
    EXPECT_EQ(buttons.descriptions.at(0), "Alpha manual\nsecond line\\nthird");

    // A rebuild starts the pairing anew; the bitmaps can be forgotten alone.
    help.ClearBitmaps();
    EXPECT_TRUE(help.Buttons(tree.root()).ids.empty());
    help.Build(menu);
    // Still one, so Build refills the maps and does not add to what they held.
    EXPECT_EQ(help.bitmaps().size(), 1u);
    EXPECT_EQ(help.descriptions().size(), 1u);
}

TEST(HelpDescription, FirstLineCutAndOneLineBreak)
{
    EXPECT_EQ(HelpDescriptionFromLine("a\\nb\\nc"), "a\nb\\nc");
    // A 300-character line is cut to exactly the limit.
    EXPECT_EQ(HelpDescriptionFromLine(std::string(300, 'x')).size(), kHelpDescriptionLimit);
    EXPECT_EQ(HelpDescriptionFromLine(""), "");
}

} // namespace
} // namespace schematic
