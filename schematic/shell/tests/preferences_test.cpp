/*
 * Checks how editor preferences and window placements are saved to, loaded from and cleared out of
 * a registry hive made for each test. The "MainWindow" entry decides everything: without a usable
 * one, LoadPreferences returns nothing and leaves the given values alone. Entries are otherwise
 * judged one by one, so a damaged one keeps the caller's current value while the rest still load.
 * Several tests therefore save a full set first and then alter single entries.
 */
#include "schematic/shell/preferences.h"

#include "platform/registry.h"
#include "schematic/document/drawing.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

// Only the left edge varies, with the width fixed at 600, so placements can be told apart:
// Placement(10) spans 10 to 610.
platform::WindowPlacement Placement(std::int32_t left)
{
    platform::WindowPlacement p;
    p.showCmd = 3;
    p.normalPosition = {left, 20, left + 600, 500};
    return p;
}

class Preferences : public testing::Test {
protected:
    // -99 is the default for an absent entry, so a stored -99 would look absent too.
    int StoredInt(const char* entry) { return platform::getProfileInt(kEditorProfile, kPreferences, entry, -99); }
    // Entries are kept either as binary data or as integers, so both forms are tried before one
    // counts as absent.
    bool Stored(const std::string& entry)
    {
        return platform::getProfileBinary(kEditorProfile, kPreferences, entry).has_value() ||
               StoredInt(entry.c_str()) != -99;
    }
    testsupport::TemporaryHive hive;
};

TEST_F(Preferences, FirstStartUsesBuiltInValues)
{
    const EditorPreferences p = BuiltInPreferences();
    EXPECT_EQ(p.gridDivSize, 0.254);
    EXPECT_TRUE(p.snapToGrid);
    EXPECT_EQ(p.fillType, 1);
    EXPECT_EQ(p.highlightColor, 0xC0C0FFu);
    EXPECT_EQ(p.penUnits, 1096);
    // Entries other than "MainWindow" are ignored until it is stored.
    platform::writeProfileInt(kEditorProfile, kPreferences, "VSigDigits", 7);
    EditorPreferences loaded = BuiltInPreferences();
    EXPECT_FALSE(LoadPreferences(loaded));
    EXPECT_EQ(loaded.vSigDigits, 3);
}

TEST_F(Preferences, SaveAndLoadRoundTrip)
{
    // Values such as fillType 0 and vSigDigits 5 differ from the built-in 1 and 3, so a load that
    // did nothing would be noticed.
    EditorPreferences saved = BuiltInPreferences();
    saved.scaleFactor = 1.75;
    saved.thirdColor = 0x123456;
    saved.gridUnits = 1099;
    saved.penWidth = 4;
    saved.fillType = 0;
    saved.vSigDigits = 5;
    saved.showPartsBin = 1;
    FramePreferences frame;
    frame.mainWindow = Placement(10);
    frame.drawingWindows = {Placement(30), Placement(40)};
    frame.showRulers = true;
    frame.showToolBar = false;
    SavePreferences(saved, frame);
    // The drawing writes its own; "GridDivSize" is the setting times 1000.
    platform::writeProfileInt(kEditorProfile, kPreferences, "GridDivSize", 508);

    EditorPreferences loaded = BuiltInPreferences();
    const auto main = LoadPreferences(loaded);
    ASSERT_TRUE(main);
    EXPECT_EQ(*main, frame.mainWindow);
    EXPECT_EQ(loaded.scaleFactor, 1.75);
    EXPECT_EQ(loaded.thirdColor, 0x123456u);
    EXPECT_EQ(loaded.gridUnits, 1099);
    EXPECT_EQ(loaded.penWidth, 4);
    EXPECT_EQ(loaded.fillType, 0);
    EXPECT_EQ(loaded.vSigDigits, 5);
    EXPECT_EQ(loaded.showPartsBin, 1);
    EXPECT_DOUBLE_EQ(loaded.gridDivSize, 0.508);
    // Windows are counted from 0, so 1 is the second one saved; 2, asked for further down, was
    // never stored.
    EXPECT_EQ(LoadDrawingWindowPlacement(1), Placement(40));
    // Without a stored grid size the current one stays exactly as it is.
    platform::deleteProfileEntry(kEditorProfile, kPreferences, "GridDivSize");
    EditorPreferences unchanged = BuiltInPreferences();
    ASSERT_TRUE(LoadPreferences(unchanged));
    EXPECT_EQ(unchanged.gridDivSize, 0.254);
    platform::writeProfileInt(kEditorProfile, kPreferences, "GridDivSize", -5);
    ASSERT_TRUE(LoadPreferences(unchanged));
    EXPECT_EQ(unchanged.gridDivSize, 0.254) << "a size of zero or less is not usable";
    EXPECT_FALSE(LoadDrawingWindowPlacement(2));
    // Each fallback is the opposite of the saved value, so the answer can only come from the
    // store.
    EXPECT_TRUE(LoadShowRulers(false));
    EXPECT_FALSE(LoadShowToolBar(true));
}

TEST_F(Preferences, DamagedEntriesAreIgnored)
{
    // A sound set goes in first, so "MainWindow" is valid and each refusal below is due to its own
    // damaged entry.
    SavePreferences(BuiltInPreferences(), {Placement(10), {}, false, true});
    const std::uint8_t shortColours[5] = {1, 2, 3, 4, 5};
    platform::writeProfileBinary(kEditorProfile, kPreferences, "Colors", shortColours, sizeof shortColours);
    // These are eight bytes, the size of a double, so the entry must be refused for its value and
    // not for its length.
    const std::uint8_t nanScale[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
    platform::writeProfileBinary(kEditorProfile, kPreferences, "ScaleFactor", nanScale, sizeof nanScale);
    std::uint8_t badPlacement[platform::WindowPlacement::kSize] = {};
    platform::writeProfileBinary(kEditorProfile, kPreferences, "Window0", badPlacement, sizeof badPlacement);
    EditorPreferences loaded = BuiltInPreferences();
    // Set by hand to show that a refused entry keeps the caller's current value.
    loaded.scaleFactor = 2;
    ASSERT_TRUE(LoadPreferences(loaded));
    EXPECT_EQ(loaded.scaleFactor, 2);
    EXPECT_EQ(loaded.selectionColor, 0xC0C0C0u);
    EXPECT_FALSE(LoadDrawingWindowPlacement(0)) << "a placement whose length field is not 44";
    // "MainWindow" of another length counts as absent.
    platform::writeProfileBinary(kEditorProfile, kPreferences, "MainWindow", shortColours, sizeof shortColours);
    EXPECT_FALSE(LoadPreferences(loaded));
}

TEST_F(Preferences, RestoreDefaults)
{
    EditorPreferences prefs = BuiltInPreferences();
    prefs.fillType = 1;
    prefs.vSigDigits = 6;
    prefs.units = 2;
    prefs.scaleFactor = 3;
    prefs.penUnits = 1098;
    // Three drawing windows are stored so that the checks below can ask for the first and the
    // last, "Window0" and "Window2".
    SavePreferences(prefs, {Placement(10), {Placement(1), Placement(2), Placement(3)}, true, true});
    RestoreDefaultPreferences(prefs);
    EXPECT_EQ(prefs.fillType, 0) << "0 after a restore, 1 on a first start";
    // Number format and units survive a restore, while scale, fill and pen units go back to
    // defaults.
    EXPECT_EQ(prefs.vSigDigits, 6);
    EXPECT_EQ(prefs.units, 2);
    EXPECT_EQ(prefs.scaleFactor, 1.0);
    EXPECT_EQ(prefs.penUnits, 1096);
    for (const char* gone : {"MainWindow", "Window0", "Window2", "ScaleFactor", "Colors", "FillType", "ShowRulers"})
        EXPECT_FALSE(Stored(gone)) << gone;
    for (const char* kept : {"ShowPartsBin", "DisplayAll", "Units", "VSigDigits"})
        EXPECT_TRUE(Stored(kept)) << kept;
    // The next start reads nothing: "MainWindow" is gone.
    EditorPreferences next = BuiltInPreferences();
    // "VSigDigits" is still stored as 6, yet the next start shows 3, because nothing is read
    // without "MainWindow".
    EXPECT_FALSE(LoadPreferences(next));
    EXPECT_EQ(next.fillType, 1);
    EXPECT_EQ(next.vSigDigits, 3);
}

} // namespace
} // namespace schematic
