/*
 * Checks the recent symbols from the shortened name through the menu to the stored profile. The
 * name and menu tests work on literal input and touch no stored state. The list tests are
 * sequences: one vector grows through successive adds, and one profile section is saved, reloaded
 * and edited, so each expectation rests on the steps before it.
 */
#include "schematic/shell/recent_symbols.h"

#include "platform/registry.h"
#include "schematic/shell/symbol_edit_commands.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace schematic {
namespace {

constexpr const char* kProfile = "RecentSymbolsTest";

TEST(RecentSymbolNames, ShortenedRelativeToTheCurrentFolderAndTo30Characters)
{
    struct Case {
        const char* path;
        const char* current;
        const char* shown;
    };
    // A path over the limit loses folders from its middle, keeping as many trailing ones as fit:
    // the opamp path has 44 characters, would have 34 with "analog" kept, and ends at 27. If the
    // first folder, the dots and the file name are already too long (10 + 27), the file name
    // stands alone, uncut even at 36.
    const Case cases[] = {
        {"/work/lib/amp.sym", "/work/lib", "amp.sym"},
        {"/work/lib/sub/amp.sym", "/work/lib/", "sub/amp.sym"},
        {"/work/other/amp.sym", "/work/lib", "/work/other/amp.sym"},
        {"/home/user/projects/analog/symbols/opamp.sym", "/tmp", "/home/.../symbols/opamp.sym"},
        {"/home/user/projects/analog/a_very_long_symbol_name.sym", "/tmp", "a_very_long_symbol_name.sym"},
        {"/x/a_symbol_name_longer_than_thirty.sym", "/tmp", "a_symbol_name_longer_than_thirty.sym"},
        {"relative/folder/with/many/parts/f.sym", "", "relative/.../many/parts/f.sym"},
    };
    for (const Case& c : cases) {
        const std::string shown = ShortenedRecentName(c.path, c.current, kRecentSymbolNameLength);
        EXPECT_EQ(shown, c.shown) << c.path;
    }
}

TEST(RecentSymbolMenu, GreyedWhenEmptyOrTheFirstNameIsEmpty)
{
    EXPECT_FALSE(BuildRecentSymbolMenu({}, "/").enabled);
    // An empty first name greys the whole menu, although a usable name follows it.
    const RecentMenu firstEmpty = BuildRecentSymbolMenu({"", "/a/b.sym"}, "/");
    EXPECT_FALSE(firstEmpty.enabled);
    EXPECT_TRUE(firstEmpty.items.empty());
}

TEST(RecentSymbolMenu, NumbersMnemonicsIdsAndSkippedEmptyNames)
{
    std::vector<std::string> list;
    for (int i = 1; i <= 12; ++i)
        list.push_back("/lib/s" + std::to_string(i) + ".sym");
    // From here menu and list positions differ: items[2] shows list[3], yet keeps number 4 and id
    // offset 3, so an id still leads back to its list index.
    list[2].clear();
    // A single ampersand would mark a mnemonic, so the menu text must double it.
    list[3] = "/lib/R&D.sym";
    const RecentMenu menu = BuildRecentSymbolMenu(list, "/lib");
    ASSERT_TRUE(menu.enabled);
    ASSERT_EQ(menu.items.size(), 11u);
    EXPECT_EQ(menu.items[0].text, "&1. s1.sym");
    EXPECT_EQ(menu.items[0].id, kFirstRecentSymbolCommand);
    // The empty third entry is left out; the names after it keep their places.
    EXPECT_EQ(menu.items[2].text, "&4. R&&D.sym");
    EXPECT_EQ(menu.items[2].id, kFirstRecentSymbolCommand + 3);
    EXPECT_EQ(menu.items[7].text, "&9. s9.sym");
    EXPECT_EQ(menu.items[8].text, "10. s10.sym");
    EXPECT_EQ(menu.items[10].text, "12. s12.sym");
    EXPECT_EQ(menu.items[10].id, kFirstRecentSymbolCommand + 11);
}

TEST(RecentSymbolList, AddPutsFirstDropsTheDuplicateAndTheThirteenth)
{
    std::vector<std::string> list;
    for (int i = 0; i < 12; ++i)
        AddRecentSymbol(list, "/s" + std::to_string(i));
    EXPECT_EQ(list.size(), kRecentSymbolCount);
    EXPECT_EQ(list.front(), "/s11");
    AddRecentSymbol(list, "/s5");
    EXPECT_EQ(list.size(), kRecentSymbolCount);
    EXPECT_EQ(list.front(), "/s5");
    EXPECT_EQ(std::count(list.begin(), list.end(), "/s5"), 1);
    // The order is now /s5, /s11 down to /s6, /s4 down to /s0; the new name pushes out /s0 and
    // leaves /s1 last.
    AddRecentSymbol(list, "/new");
    EXPECT_EQ(list.size(), kRecentSymbolCount);
    EXPECT_EQ(list.back(), "/s1");
    AddRecentSymbol(list, "");
    EXPECT_EQ(list.front(), "/new");
}

TEST(RecentSymbolList, ProfileRoundTripKeepsGapsAndDeletesDroppedEntries)
{
    testsupport::TemporaryHive hive;
    ASSERT_TRUE(hive.made());
    SaveRecentSymbols(kProfile, {"/a.sym", "", "/c.sym", "/d.sym"});
    EXPECT_EQ(platform::getProfileString(kProfile, kRecentSymbolSection, "File3", ""), "/c.sym");
    EXPECT_EQ(LoadRecentSymbols(kProfile), (std::vector<std::string>{"/a.sym", "", "/c.sym", "/d.sym"}));
    SaveRecentSymbols(kProfile, {"/a.sym"});
    // The default comes back because the shorter save removed the key; a leftover File4 would
    // reappear on the next load.
    EXPECT_EQ(platform::getProfileString(kProfile, kRecentSymbolSection, "File4", "gone"), "gone");
    EXPECT_EQ(LoadRecentSymbols(kProfile), (std::vector<std::string>{"/a.sym"}));
    // A key past the twelfth place is not read, even when present.
    platform::writeProfileString(kProfile, kRecentSymbolSection, "File13", "/beyond.sym");
    EXPECT_EQ(LoadRecentSymbols(kProfile).size(), 1u);
}

} // namespace
} // namespace schematic
