// The drawing's settings in the editor's profile: the stored grid size, the
// answer of Restore Default Prefs, the versions of the Save As file types,
// and the rule on the length of a backup's file name.
#include "platform/registry.h"
#include "schematic/document/autosave_settings.h"
#include "schematic/document/editor_shell.h"
#include "schematic/document/save_versions.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace schematic::test {
namespace {

// Every test here works on one shared profile section, so it is emptied on both sides of each
// test: a value stored by one would otherwise be read by the next.
class DrawingSettings : public ::testing::Test {
protected:
    void SetUp() override { platform::deleteProfileSection(kEditorProfile, kPreferences); }
    void TearDown() override { platform::deleteProfileSection(kEditorProfile, kPreferences); }

    // Reads back what was really written to the profile. The fallback -99 marks an absent entry,
    // so no test may store -99 itself.
    int Stored(const char* entry) { return platform::getProfileInt(kEditorProfile, kPreferences, entry, -99); }
};

TEST_F(DrawingSettings, GridSizeIsStoredTimesThousandCutTowardZero)
{
    struct Case {
        double setting;
        std::int32_t stored;
    };
    // 0.2547 gives 254.7 and is cut to 254; -0.2547 must give -254, where rounding down would give
    // -255. The huge values and NaN need answers of their own, because converting a double that
    // does not fit an int32_t is undefined in C++: they end at the nearest limit and at 0.
    const Case cases[] = {
        {0.2547, 254},
        {0.254, 254},
        {0.0999, 99},
        {-0.2547, -254},
        // Products a rounding error short of the whole number.
        {1.001, 1001},
        {4007 * 0.001, 4007},
        {0.29, 290},
        {0.0, 0},
        {1e12, std::numeric_limits<std::int32_t>::max()},
        {-1e12, std::numeric_limits<std::int32_t>::min()},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoredGridDivSize(c.setting), c.stored) << c.setting;

    // The same value again, this time through the save command, to show that the conversion is
    // applied on the way to the profile.
    DrawingFixture f;
    f.app.Preferences().gridDivSize = 0.2547;
    f.drawing->OnSavePreferences();
    EXPECT_EQ(Stored("GridDivSize"), 254);
}

TEST_F(DrawingSettings, RestoreDefaultPrefsAnswersWhetherTheUserAgreed)
{
    DrawingFixture f;
    // Must differ from the default 1139, or a restore could not be told from no change.
    f.app.Preferences().textStyle = 1141;
    f.drawing->OnSavePreferences();

    f.messages.answer(platform::id::No);
    EXPECT_FALSE(f.drawing->OnRestoreDefaultPreferences());
    EXPECT_EQ(Stored("TextStyle"), 1141) << "No keeps what is stored";
    EXPECT_EQ(f.app.Preferences().textStyle, 1141);

    f.messages.answer(platform::id::Yes);
    EXPECT_TRUE(f.drawing->OnRestoreDefaultPreferences());
    // Yes removes the entry instead of writing the default over it, so the read falls back to -99
    // while the preferences in memory return to 1139.
    EXPECT_EQ(Stored("TextStyle"), -99);
    EXPECT_EQ(f.app.Preferences().textStyle, 1139);
    ASSERT_EQ(f.messages.shown.size(), 2u);
    EXPECT_EQ(f.messages.shown[1].text, "Are you sure you want to discard all previously saved preferences?");
}

// The type names of the Save As filter, in order.
std::vector<std::string> SaveTypeNames()
{
    std::vector<std::string> names;
    const std::string filter = kDrawingSaveFilter;
    std::size_t at = 0;
    // The filter alternates name and pattern, each closed by a bar, and an empty name ends it.
    // Every pattern needs its closing bar: without one, find gives npos, npos + 1 wraps to 0 and
    // the walk starts over.
    while (at < filter.size() && filter[at] != '|') {
        const std::size_t bar = filter.find('|', at);
        names.push_back(filter.substr(at, bar - at));
        at = filter.find('|', bar + 1) + 1;
    }
    return names;
}

TEST(SaveTypes, EachTypeOfTheFilterWritesItsVersion)
{
    // The version can't be computed from the position alone: entries 12 and 13 both write 7, so
    // the step of one per entry breaks there.
    const std::pair<const char*, std::int32_t> expected[] = {
        {"Dravmont 8.x.11, File Type 18 (* DWG)", 18},
        {"Dravmont 8.x.11, File Type 17 (* DWG)", 17},
        {"Dravmont 8.x.11, File Type 16 (* DWG)", 16},
        {"Dravmont 8.x.10, File Type 15 (*.DWG)", 15},
        {"Dravmont 8.x.10, File Type 14 (*.DWG)", 14},
        {"Dravmont 8.x.10, File Type 13 (*.DWG)", 13},
        {"Dravmont 8.x.10, File Type 12 (*.DWG)", 12},
        {"Dravmont 8.x.10, File Type 11 (*.DWG)", 11},
        {"Dravmont 8.x.8/9 File (*.DWG)", 10},
        {"Dravmont 8.x.7 File (*.DWG)", 9},
        {"Dravmont 8.x.6 File (*.DWG)", 8},
        {"Dravmont 8.x.5 File (*.DWG)", 7},
        {"Dravmont 8.x.3 File (*.DWG)", 7},
        {"Dravmont 8.x.2 File (*.DWG)", 6},
        {"Dravmont 8.x.1 File (*.DWG)", 5},
    };
    const std::vector<std::string> names = SaveTypeNames();
    // Has to stop the test on a mismatch, since the loop below indexes expected by the size of
    // names.
    ASSERT_EQ(names.size(), std::size(expected));
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], expected[i].first);
        // Filter positions count from 1, so entry 0 of the table is asked for as 1.
        EXPECT_EQ(SaveVersionForFilter(static_cast<int>(i) + 1), expected[i].second) << names[i];
    }
    for (int outside : {-1, 0, 16})
        EXPECT_EQ(SaveVersionForFilter(outside), 0) << outside;
}

// What the shell every drawing starts with answers for a backup name: a file
// name over 35 characters turns autosave off for good while the timer runs.
TEST_F(DrawingSettings, LongBackupNamesTurnAutosaveOffWhileTheTimerRuns)
{
    struct Case {
        std::size_t name; // characters of the file name
        bool timer;
        bool allowed;
    };
    // 35 is the last length allowed; 36 is refused only with the timer running.
    const Case cases[] = {{35, true, true}, {36, true, false}, {36, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.name) + (c.timer ? " timer" : " no timer"));
        DrawingFixture f;
        EditorShell& shell = f.app.Shell();
        f.app.AutosaveInterval() = 30000;
        if (c.timer)
            shell.StartAutosaveTimer(30000);
        f.messages.clear();
        // The suffix "_AS_.DWG" is 8 characters, so 35 takes 27 letters. The directory does not
        // count: that path is 41 characters long and still passes.
        EXPECT_EQ(shell.CheckAutoSaveNameLength("/work/" + std::string(c.name - 8, 'a') + "_AS_.DWG"), c.allowed);
        EXPECT_EQ(f.app.AutosaveInterval() != -1, c.allowed);
        if (c.allowed) {
            EXPECT_TRUE(f.messages.shown.empty());
            continue;
        }
        EXPECT_FALSE(shell.AutosaveTimerRunning());
        EXPECT_EQ(Stored("AutoSaveInterval"), -1) << "off at the next start too";
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].text,
                  "Autosave has been turned off because \r\nthe file name length exceeds 35 characters");
        // SetUp runs once per test, not per case, so the stored -1 is removed here before the next
        // case builds its drawing.
        platform::deleteProfileSection(kEditorProfile, kPreferences);
    }
}

} // namespace
} // namespace schematic::test
