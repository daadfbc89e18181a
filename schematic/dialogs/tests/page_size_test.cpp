/*
 * Tests the choice of a sheet for a page, with sizes in hundredths of a millimetre, so one inch is
 * 2540. FitSheetSize picks a sheet from an extent, PageSizeChoice keeps sheet, orientation and
 * units together, and SheetEntryText gives the list entries.
 */
#include "schematic/dialogs/page_size.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

// For 76200 x 50800, sheet C measures 43180 x 55880 and is too small either way, so D is taken,
// turned to 86360 x 55880.
TEST(FitSheetSize, SmallestSheetThatHoldsTheExtentEitherWay)
{
    struct Case {
        std::int32_t width, height;
        SheetSize fitted;
    } cases[] = {
        {20000, 25000, {21590, 27940}}, // A as it is
        {27000, 20000, {27940, 21590}}, // A turned
        {76200, 50800, {86360, 55880}}, // 30 x 20 inches: D turned
        {43180, 55880, {43180, 55880}}, // exactly C
        {200000, 10, {86360, 111760}},  // larger than E: E
        {0, 0, {21590, 27940}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitSheetSize(c.width, c.height), c.fitted) << c.width << " x " << c.height;
}

TEST(PageSizeChoice, FindsTheSheetOfThePageAndTurnsItForLandscape)
{
    const PageSizeChoice a4Landscape({29700, 21000}, kLandscapeButton, SheetUnits::Millimetres);
    EXPECT_EQ(a4Landscape.SheetIndex(), 7);
    EXPECT_EQ(a4Landscape.PageSize(), (SheetSize{29700, 21000}));

    PageSizeChoice b({27940, 43180}, PageSizeChoice::OrientationOf({27940, 43180}), SheetUnits::Inches);
    EXPECT_EQ(b.SheetIndex(), 1);
    EXPECT_EQ(b.Orientation(), kPortraitButton);
    b.SetUnits(SheetUnits::Millimetres); // the sheet stays
    EXPECT_EQ(b.SheetIndex(), 1);
    b.SetOrientation(kLandscapeButton);
    // Only PageSize() follows the orientation; Sheet() keeps the upright measures.
    EXPECT_EQ(b.PageSize(), (SheetSize{43180, 27940}));
    EXPECT_EQ(b.Sheet(), (SheetSize{27940, 43180}));

    // No standard sheet of that size: the first; a wrong index is ignored.
    PageSizeChoice odd({12345, 678}, kLandscapeButton, SheetUnits::Inches);
    EXPECT_EQ(odd.SheetIndex(), 0);
    // The count is one past the last valid index, the nearest wrong value.
    odd.SetSheetIndex(kSheetCount);
    EXPECT_EQ(odd.SheetIndex(), 0);
}

TEST(PageSizeChoice, EntriesOfBothUnitsListTheSameSheets)
{
    EXPECT_EQ(SheetEntryText(0, SheetUnits::Inches), "A      (8.5 x 11)");
    EXPECT_EQ(SheetEntryText(0, SheetUnits::Millimetres), "A      (215.9 x 279.4)");
    EXPECT_EQ(SheetEntryText(9, SheetUnits::Millimetres), "B5     (176 x 250)");
    // Index 10 is past the last entry and gives an empty text.
    EXPECT_EQ(SheetEntryText(10, SheetUnits::Inches), "");
}

} // namespace
} // namespace schematic
