/*
 * Checks how line widths are read from text, written back and matched to the preset buttons.
 * Widths are whole hundredths of a millimetre, so 1.5 mm is 150 and 0.1 inch is 254. The
 * conversions come first, then LineWidthChoice, which keeps the chosen button, the units and the
 * width together.
 */
#include "schematic/dialogs/line_width.h"

#include "platform/message_service.h"
#include "schematic/dialogs/point_units.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

TEST(LineWidth, TypedWidthsConvertFromEachUnit)
{
    // Fractions of a unit are dropped: 0.025 inch is 63.5 units and gives 63. Empty text counts as
    // zero, while a comma, a second point or a sign gives no width at all.
    struct Case {
        const char* text;
        LineWidthUnits units;
        std::optional<std::int32_t> width;
    } cases[] = {
        {"8", kLineUnitsPoints, 282},
        {"1", kLineUnitsPoints, 35},
        {"2", kLineUnitsPoints, PointsToDrawingUnits(2)},
        {"0.1", kLineUnitsInches, 254},
        {"0.025", kLineUnitsInches, 63},
        {"1.5", kLineUnitsMillimetres, 150},
        {"", kLineUnitsMillimetres, 0},
        {"1,5", kLineUnitsMillimetres, std::nullopt},
        {"1.2.3", kLineUnitsPoints, std::nullopt},
        {"-1", kLineUnitsPoints, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLineWidth(c.text, c.units), c.width) << c.text << " in " << int(c.units);
}

TEST(LineWidth, WidthsShowInEachUnitAndAPointIsOneLength)
{
    EXPECT_EQ(FormatLineWidth(254, kLineUnitsInches), "0.100");
    EXPECT_EQ(FormatLineWidth(150, kLineUnitsMillimetres), "1.500");
    // Eight points are stored as 282 units, and 282 * 72 / 2540 is 7.994, so a typed 8 is not
    // shown as 8 again.
    EXPECT_EQ(FormatLineWidth(PointsToDrawingUnits(8), kLineUnitsPoints), "7.994");
    // The preset "N Points" widths are what typing N gives.
    for (int choice = 1; choice <= kLineWidthPresets; ++choice) {
        const std::string label = PresetLineWidthLabel(choice, kLineUnitsPoints);
        // Takes the number in front of the first space of the label.
        const std::string points = label.substr(0, label.find(' '));
        EXPECT_EQ(ParseLineWidth(points, kLineUnitsPoints), PresetLineWidth(choice, kLineUnitsPoints)) << label;
    }
}

TEST(LineWidth, OpeningWidthChoosesItsButtonWhateverTheUnits)
{
    EXPECT_EQ(LineWidthChoiceOf(0), 0);
    EXPECT_EQ(LineWidthChoiceOf(63), 2);
    EXPECT_EQ(LineWidthChoiceOf(70), 2); // the two-point width of older drawings
    EXPECT_EQ(LineWidthChoiceOf(254), 5);
    EXPECT_EQ(LineWidthChoiceOf(99), kLineWidthCustom);

    // 63 is the 0.025 inch preset, yet it selects button 2 with points as the units too.
    const LineWidthChoice points(63, kLineUnitsPoints);
    EXPECT_EQ(points.Choice(), 2);
    EXPECT_EQ(points.CustomText(), "");
    const LineWidthChoice custom(99, kLineUnitsMillimetres);
    EXPECT_EQ(custom.CustomText(), "0.990");
}

TEST(LineWidth, CustomWidthFollowsUnitsAndRefusesBadText)
{
    // The steps below build on one another; the width of 282 typed first has to survive the change
    // of units and both refusals.
    platform::ScopedRecordingMessages messages;
    LineWidthChoice choice(0, kLineUnitsPoints);
    EXPECT_FALSE(choice.TypeCustomText("3")); // only with the custom button
    choice.ChooseCustom();
    EXPECT_EQ(choice.CustomText(), "0.000");
    ASSERT_TRUE(choice.TypeCustomText("8"));
    EXPECT_EQ(choice.Width(), 282);
    choice.SetUnits(kLineUnitsMillimetres);
    EXPECT_EQ(choice.CustomText(), "2.820");
    EXPECT_EQ(choice.Width(), 282);

    EXPECT_FALSE(choice.TypeCustomText("2x"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(messages.beeps.size(), 1u);
    choice.SetUnits(kLineUnitsPoints);
    // Too large a width is explained in a message, whereas unreadable text such as "2x" only
    // beeps.
    EXPECT_FALSE(choice.TypeCustomText("20"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The maximum width is 19 points.");
    EXPECT_EQ(messages.shown[0].caption, "Dravmont Error");
    EXPECT_EQ(choice.Width(), 282);

    choice.ChoosePreset(3);
    EXPECT_EQ(choice.Width(), PointsToDrawingUnits(4));
    EXPECT_EQ(choice.CustomText(), "");
    choice.SetUnits(kLineUnitsInches); // the button stays, its width is the units' own on the next click
    choice.ChoosePreset(3);
    // In inches the third preset is 0.05 inch, which is 127 units.
    EXPECT_EQ(choice.Width(), 127);
}

} // namespace
} // namespace schematic
