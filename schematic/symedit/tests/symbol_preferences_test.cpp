// The symbol editor's preferences in a scratch profile: nothing read until
// the window is stored, a round trip of every value, stored windows and
// palettes brought back onto the screen, and the defaults after a reset.
#include "schematic/symedit/symbol_preferences.h"

#include "platform/registry.h"
#include "schematic/document/drawing.h"
#include "testsupport/temporary_hive.h"

#include <gtest/gtest.h>

using namespace symedit;

namespace {

// Settings and frame state are saved to the profile, loaded into a fresh settings object and
// compared. The stored window acts as the key to the rest: while it is absent, a load returns
// nothing and leaves the settings as they were. The reset test relies on the same rule, since
// removing the entries must bring the editor back to its defaults.
class SymbolPreferencesTest : public ::testing::Test {
protected:
    static SymbolFramePreferences Frame(Rect32 window)
    {
        SymbolFramePreferences frame;
        frame.window.normalPosition = window;
        // With the 60 wide palette used by the tests, this corner reaches 40 beyond the 1920
        // screen, so a load has to move it.
        frame.paletteCorner = Point32{1900, 500};
        frame.showRulers = true;
        frame.showToolBar = false;
        return frame;
    }
    const Rect32 screen_{0, 0, 1920, 1080};
    // A fixture is built anew for each test, so every test starts with its own hive.
    testsupport::TemporaryHive hive_;
};

TEST_F(SymbolPreferencesTest, NothingIsReadWithoutTheWindow)
{
    // Only the justification is stored, with no window beside it. The value 1139 after the load
    // shows that 1141 was not picked up on the way.
    platform::writeProfileInt(schematic::kEditorProfile, schematic::kPreferences, "SymJust", 1141);
    SymbolEditorSettings settings;
    EXPECT_FALSE(LoadSymbolPreferences(settings, screen_, {60, 300}));
    EXPECT_EQ(settings.justifyId, 1139);
}

TEST_F(SymbolPreferencesTest, SaveAndLoadRoundTrip)
{
    SymbolEditorSettings saved;
    saved.textFont.height = -300;
    saved.textFont.setFace("Courier New");
    saved.justifyId = 1141;
    saved.arrowStyle = 1;
    saved.fillType = 2;
    saved.showGrid = false;
    saved.allDots = false;
    SaveSymbolPreferences(saved, Frame({1320, 100, 2120, 700}));

    // A second object, so the saved values can only arrive through the profile.
    SymbolEditorSettings loaded;
    const std::optional<LoadedSymbolFrame> frame = LoadSymbolPreferences(loaded, screen_, {60, 300});
    ASSERT_TRUE(frame);
    EXPECT_EQ(loaded.textFont.face(), "Courier New");
    EXPECT_EQ(loaded.textFont.height, -300);
    EXPECT_EQ(loaded.justifyId, 1141);
    EXPECT_EQ(loaded.arrowStyle, 1);
    EXPECT_EQ(loaded.fillType, 2);
    EXPECT_FALSE(loaded.showGrid);
    EXPECT_FALSE(loaded.allDots);
    // The right edge 2120 lies 200 beyond 1920, so both sides move left by 200 and the width of
    // 800 is kept.
    EXPECT_EQ(frame->window, (Rect32{1120, 100, 1920, 700})) << "200 beyond the right edge comes back";
    EXPECT_EQ(frame->paletteCorner, (Point32{1860, 500})) << "the whole palette on the screen";
    EXPECT_TRUE(frame->showRulers);
    EXPECT_FALSE(frame->showToolBar);
}

TEST_F(SymbolPreferencesTest, RestoreDefaultsForgetsEverything)
{
    SymbolEditorSettings settings;
    settings.justifyId = 1140;
    settings.textFont.height = -100;
    settings.allDots = false;
    // The entries must exist before the reset, or the check for their absence below would prove
    // nothing.
    SaveSymbolPreferences(settings, Frame({10, 10, 500, 500}));
    // The second argument becomes the grid setting, which is why showGrid is expected to be false
    // afterwards.
    RestoreDefaultSymbolPreferences(settings, false);
    EXPECT_EQ(settings.justifyId, 1139);
    EXPECT_EQ(settings.textFont.height, -400);
    EXPECT_EQ(settings.textFont.weight, 700);
    EXPECT_EQ(settings.textFont.face(), "Arial");
    EXPECT_TRUE(settings.allDots);
    EXPECT_FALSE(settings.showGrid) << "the schematic editor's own setting";
    // Each entry is asked for both as binary data and as a number, as the list mixes the two
    // kinds. The default -99 stands for a missing number: any other answer means that the entry is
    // still there.
    for (const char* entry : {"SymEditWindow", "SymPaletteLoc", "SymFont", "SymJust", "SymArrowSt", "SymFillTp",
                              "SymShowGrid", "SymAllDots", "SymRulers", "SymToolBar"})
        EXPECT_FALSE(platform::getProfileBinary(schematic::kEditorProfile, schematic::kPreferences, entry) ||
                     platform::getProfileInt(schematic::kEditorProfile, schematic::kPreferences, entry, -99) != -99)
            << entry;
    SymbolEditorSettings fresh;
    const std::optional<LoadedSymbolFrame> frame = LoadSymbolPreferences(fresh, screen_, {60, 300});
    EXPECT_FALSE(frame) << "after a reset the editor starts from the defaults";
}

} // namespace
