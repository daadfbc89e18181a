/*
 * Checks the editor's rules that need no window: reading the command line, placing windows, and
 * storing the preferences. The first two are tested with tables of input and expected result. The
 * preferences tests go through the real profile functions, with the user's hive pointed at a
 * temporary file for the length of each test.
 */
#include "platform/registry.h"
#include "texteditor/app/frame_layout.h"
#include "texteditor/app/lexmo_command_line.h"
#include "texteditor/app/lexmo_preferences.h"

#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

namespace texteditor {
namespace {

// Each row is parsed on its own and compared field by field. The failing rows cover a missing
// value, a number out of range, text that is no number, and an unknown option.
TEST(LexmoCommandLineTest, ReadsFilesLinesAndOptions)
{
    struct Case {
        std::vector<std::string> arguments;
        bool help;
        bool automation;
        std::vector<std::string> files;
        std::optional<std::int32_t> line;
        bool error;
        // Last and with a default, so that rows without "/p" can leave it out.
        std::string printOrFolder = {};
    } const cases[] = {
        {{}, false, false, {}, std::nullopt, false},
        {{"--help"}, true, false, {}, std::nullopt, false},
        {{"a.cir", "b.out"}, false, false, {"a.cir", "b.out"}, std::nullopt, false},
        {{"-line", "12", "a.lib"}, false, false, {"a.lib"}, 12, false},
        {{"+7", "a.lib"}, false, false, {"a.lib"}, 7, false},
        {{"/Automation"}, false, true, {}, std::nullopt, false},
        {{"/p", "amp.cir"}, false, false, {}, std::nullopt, false, "amp.cir"},
        {{"/p", "/w/lib", "b.cir"}, false, false, {"b.cir"}, std::nullopt, false, "/w/lib"},
        {{"/p"}, false, false, {}, std::nullopt, true},
        {{"-line"}, false, false, {}, std::nullopt, true},
        {{"-line", "0"}, false, false, {}, std::nullopt, true},
        {{"+x"}, false, false, {}, std::nullopt, true},
        {{"--bogus"}, false, false, {}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const LexmoCommandLine got = ParseLexmoCommandLine(c.arguments);
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(got.help, c.help) << name;
        EXPECT_EQ(got.automation, c.automation) << name;
        EXPECT_EQ(!got.error.empty(), c.error) << name;
        // After an error the other fields hold only what was read before the mistake, so they are
        // not compared.
        if (!c.error) {
            EXPECT_EQ(got.files, c.files) << name;
            EXPECT_EQ(got.line, c.line) << name;
            EXPECT_EQ(got.printOrFolder, c.printOrFolder) << name;
        }
    }
}

// Ten steps take nine shifts of 10 off both sides: 500 - 90 = 410 wide and 300 - 90 = 210 high.
// Twelve windows are enough to go past the last step and see two of the next round.
TEST(FrameLayoutTest, CascadeStartsAgainAfterTheStepsTheAreaHolds)
{
    // 300 high with captions of 10: ten steps.
    const auto frames = CascadeFrames(12, 500, 300, 10);
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_EQ(frames[0], (FrameRect{0, 0, 410, 210}));
    EXPECT_EQ(frames[9], (FrameRect{90, 90, 410, 210}));
    EXPECT_EQ(frames[10], (FrameRect{0, 0, 410, 210})) << "window 10 starts again";
    EXPECT_EQ(frames[11], (FrameRect{10, 10, 410, 210}));
    // 20 / 30 is 0 in whole numbers and is raised to one step, so nothing is taken off the size.
    const auto low = CascadeFrames(2, 500, 20, 10);
    EXPECT_EQ(low[1], (FrameRect{0, 0, 500, 20})) << "an area lower than three captions: one step";
}

// Every saved window is 800 by 600, so the range in which it stays off the left edge runs from 720
// to 800. The rows need moves of 400, 760 and 1000: below, inside and above that range.
TEST(FrameLayoutTest, TheMainWindowComesBackOntoTheScreen)
{
    const platform::Rect32 screen{0, 0, 1280, 900};
    struct Case {
        const char* what;
        platform::Rect32 saved;
        platform::Rect32 placed;
    } const cases[] = {
        {"on the screen: stays", {100, 50, 900, 650}, {100, 50, 900, 650}},
        {"off the right edge: right edges meet", {1000, 50, 1800, 650}, {480, 50, 1280, 650}},
        {"half off the left edge: moved right", {-400, 50, 400, 650}, {0, 50, 800, 650}},
        {"95 % off the left edge: stays", {-760, 50, 40, 650}, {-760, 50, 40, 650}},
        {"wholly off the left edge: moved right", {-1000, 50, -200, 650}, {0, 50, 800, 650}},
        {"above the top: moved down", {100, -80, 900, 520}, {100, 0, 900, 600}},
        {"below the bottom: moved up", {100, 500, 900, 1100}, {100, 300, 900, 900}},
        {"off a second screen on the right and below", {1500, 800, 2300, 1400}, {480, 300, 1280, 900}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, as the rectangles alone would not tell which case it
        // was.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MainWindowOnScreen(c.saved, screen), c.placed);
    }
}

// The area is 600 by 400. Three rows get 400 / 3 rounded to 133 each, so they start at 0, 133 and
// 266 and leave one pixel free at the bottom. With five windows the root gives two columns, and
// the second takes the odd window.
TEST(FrameLayoutTest, TilingSharesTheAreaOutByColumns)
{
    struct Case {
        const char* name;
        int count;
        bool horizontal;
        std::vector<FrameRect> frames;
    } const cases[] = {
        {"two horizontally: one above the other", 2, true, {{0, 0, 600, 200}, {0, 200, 600, 200}}},
        {"two vertically: side by side", 2, false, {{0, 0, 300, 400}, {300, 0, 300, 400}}},
        {"three vertically: three columns", 3, false, {{0, 0, 200, 400}, {200, 0, 200, 400}, {400, 0, 200, 400}}},
        {"three horizontally: one column", 3, true, {{0, 0, 600, 133}, {0, 133, 600, 133}, {0, 266, 600, 133}}},
        {"five: two columns of two and three",
         5,
         false,
         {{0, 0, 300, 200}, {0, 200, 300, 200}, {300, 0, 300, 133}, {300, 133, 300, 133}, {300, 266, 300, 133}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileFrames(c.count, 600, 400, c.horizontal), c.frames) << c.name;
}

} // namespace
} // namespace texteditor

namespace texteditor {
namespace {

// The preferences in a profile file of the test's own.
class LexmoPreferencesTest : public ::testing::Test {
protected:
    // The process id in the name keeps test runs at the same time apart. A file left behind by an
    // earlier run is removed before the hive is pointed at the path, so that each test starts with
    // no entries.
    void SetUp() override
    {
        hive_ = std::filesystem::temp_directory_path() / ("lexmo_prefs_" + std::to_string(::getpid()) + ".reg");
        std::filesystem::remove(hive_);
        platform::setHiveFile(platform::RegHive::CurrentUser, hive_.string());
    }
    // The hive is set to another path before the file is deleted.
    void TearDown() override
    {
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        std::filesystem::remove(hive_);
    }
    std::filesystem::path hive_;
};

TEST_F(LexmoPreferencesTest, AFreshProfileGivesTheDefaults)
{
    const LexmoPreferences loaded = LoadLexmoPreferences();
    EXPECT_FALSE(loaded.defaultFont);
    EXPECT_FALSE(loaded.fullPathnames);
    EXPECT_TRUE(loaded.recentFiles.empty());
}

// Goes through three states of one profile: a full save, a damaged window record, and a second
// save with less in it. The later steps build on the entries the earlier ones wrote.
TEST_F(LexmoPreferencesTest, WhatIsSavedComesBackInOrder)
{
    LexmoPreferences saved;
    saved.defaultFont = FileFont{"DejaVu Sans Mono", 11, true, false};
    saved.fullPathnames = true;
    // Ten files leave f9 down to f2. Opening f5 again moves it to the front and drops nothing,
    // giving f5, f9, f8, f7, f6, f4, f3, f2.
    for (int i = 0; i < 10; ++i)
        saved.recentFiles = WithRecentFile(saved.recentFiles, "/w/f" + std::to_string(i) + ".cir");
    saved.recentFiles = WithRecentFile(saved.recentFiles, "/w/f5.cir");
    platform::WindowPlacement main;
    main.showCmd = kShowMaximized;
    main.normalPosition = {10, 20, 810, 620};
    saved.mainWindow = main;
    // Each window gets a different place, so a mix-up in the order would show in the comparison.
    for (int i = 0; i < 3; ++i) {
        platform::WindowPlacement place;
        place.showCmd = kShowNormal;
        place.normalPosition = {30 * i, 20 * i, 30 * i + 400, 20 * i + 300};
        saved.documentWindows.push_back(place);
    }
    ASSERT_EQ(saved.recentFiles.size(), kLexmoRecentFiles);
    EXPECT_EQ(saved.recentFiles.front(), "/w/f5.cir") << "an opened file moves to the top once";
    EXPECT_EQ(saved.recentFiles.back(), "/w/f2.cir") << "the oldest fall off";
    ASSERT_TRUE(SaveLexmoPreferences(saved));
    platform::reloadRegistry();
    const LexmoPreferences loaded = LoadLexmoPreferences();
    EXPECT_EQ(loaded.defaultFont, saved.defaultFont);
    EXPECT_TRUE(loaded.fullPathnames);
    EXPECT_EQ(loaded.recentFiles, saved.recentFiles);
    EXPECT_EQ(loaded.mainWindow, saved.mainWindow);
    EXPECT_EQ(loaded.documentWindows, saved.documentWindows);
    // A record of another length is no place.
    const std::uint8_t shortRecord[20] = {};
    ASSERT_TRUE(platform::writeProfileBinary(kLexmoProfile, "Preferences", "Window1", shortRecord, sizeof shortRecord));
    // Window0 is still good and Window2 too, but reading stops at the short Window1, which leaves
    // one place.
    EXPECT_EQ(LoadLexmoPreferences().documentWindows.size(), 1u) << "the places end at the first that is no record";
    // A shorter list and no font replace what was there.
    saved.defaultFont.reset();
    // The first save filled File1 to File8. This one has to delete File2 to File8, or seven old
    // paths would be loaded again.
    saved.recentFiles = {"/w/only.cir"};
    ASSERT_TRUE(SaveLexmoPreferences(saved));
    platform::reloadRegistry();
    const LexmoPreferences again = LoadLexmoPreferences();
    EXPECT_FALSE(again.defaultFont);
    EXPECT_EQ(again.recentFiles, std::vector<std::string>{"/w/only.cir"});
}

} // namespace
} // namespace texteditor
