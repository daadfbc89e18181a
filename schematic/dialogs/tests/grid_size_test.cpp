/*
 * Checks the value rules behind three kinds of dialog input: grid pitch, zoom factor and bounded
 * integers. Pitches go in and come out in centimetres whatever unit is displayed, and a value
 * matching no preset is kept as a custom one. Input out of range or not a number yields nullopt,
 * and the user is told the permitted range in a recorded message.
 */
#include "schematic/dialogs/digits.h"
#include "schematic/dialogs/grid_size.h"
#include "schematic/dialogs/zoom_scale.h"

#include "platform/message_service.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

TEST(GridSize, PitchOpensItsSpacingAndComesBackInCentimetres)
{
    // 0.254 cm is a tenth of an inch, hence 10 subdivisions; spacing 3 is 0.0254 cm, hence 100.
    GridSizeChoice grid(0.254, kGridUnitsInches, true);
    EXPECT_EQ(grid.Spacing(), 0);
    EXPECT_EQ(grid.Subdivisions(), 10);
    grid.ChooseSpacing(3);
    EXPECT_DOUBLE_EQ(grid.Pitch(), 0.0254);
    EXPECT_EQ(grid.Subdivisions(), 100);

    // 0.127 mm has no button in the window.
    const GridSizeChoice fine(0.0127, kGridUnitsMillimetres, false);
    EXPECT_EQ(fine.Spacing(), 4);
    const GridSizeChoice odd(0.03, kGridUnitsMillimetres, false);
    EXPECT_EQ(odd.Spacing(), -1);
    // 0.03 cm is 300 in units of which an inch has 25400, and the integer division drops the
    // remainder: 84.
    EXPECT_EQ(odd.Subdivisions(), 25400 / 300);
    // A pitch of nothing keeps the first spacing.
    EXPECT_EQ(GridSizeChoice(0.0, kGridUnitsInches, true).Spacing(), 0);
    // Spacing 1 is 0.05 inch, which is 1.27 mm.
    EXPECT_EQ(GridSpacingLabel(1, kGridUnitsMillimetres), "1.270 mm");
    EXPECT_EQ(GridSpacingLabel(1, kGridUnitsInches), "0.050 inches");
}

TEST(ScaleFactor, ButtonsAndTheCustomRange)
{
    platform::ScopedRecordingMessages messages;
    EXPECT_EQ(ScaleFactorChoice(1.0).ButtonIndex(), ScaleFactorChoice::kFullScale);
    EXPECT_EQ(ScaleFactorChoice(2.0).Factor(), 2.0);
    ScaleFactorChoice custom(1.5);
    EXPECT_EQ(custom.ButtonIndex(), ScaleFactorChoice::kCustomScale);
    EXPECT_EQ(custom.CustomText(), "1.50");
    EXPECT_EQ(custom.Factor(), 1.5);
    custom.SetCustomText("0.2");
    EXPECT_EQ(custom.Factor(), std::nullopt);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Please enter a number between 0.25 and 4.");
    custom.SetCustomText("abc");
    EXPECT_EQ(custom.Factor(), std::nullopt);
    // With a preset button chosen, the unusable custom text no longer matters.
    custom.SetButtonIndex(ScaleFactorChoice::kFullScale);
    EXPECT_EQ(custom.Factor(), 1.0);
}

TEST(NumberFields, IntegersInRange)
{
    platform::ScopedRecordingMessages messages;
    // Surrounding blanks are accepted, while 9, an empty field and 4.5 are each refused with a
    // message.
    EXPECT_EQ(IntegerInRange(" 5 ", kMinSigDigits, kMaxSigDigits), 5);
    EXPECT_EQ(IntegerInRange("9", kMinSigDigits, kMaxSigDigits), std::nullopt);
    EXPECT_EQ(IntegerInRange("", 0, kMaxMinPrintWidth), std::nullopt);
    EXPECT_EQ(IntegerInRange("4.5", kMinSigDigits, kMaxSigDigits), std::nullopt);
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].text, "Please enter an integer between 3 and 8.");
    EXPECT_EQ(messages.shown[1].text, "Please enter an integer between 0 and 500.");
}

} // namespace
} // namespace schematic
