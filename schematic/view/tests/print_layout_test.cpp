// Sheet layout, fit-mode insets, the placement of a page on each sheet and
// the sheets a job prints.
#include "schematic/view/print_layout.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

// US Letter at 600 dpi with a quarter inch unprintable on every side.
PrinterGeometry Letter600()
{
    PrinterGeometry g;
    g.dpiX = g.dpiY = 600;
    g.physicalWidth = 5100;  // 8.5 in
    g.physicalHeight = 6600; // 11 in
    g.offsetX = g.offsetY = 150;
    g.printableWidth = 5100 - 300;
    g.printableHeight = 6600 - 300;
    return g;
}

TEST(PrintLayout, SheetsOfAPageInFitAndTileMode)
{
    struct Case {
        bool fit;
        Size32 page;
        std::int32_t rows, columns;
    };
    const Case cases[] = {
        {false, {43180, 27940}, 1, 2},                                // 17 x 11 in on Letter: two sheets across
        {true, {43180, 27940}, 1, 1},  {false, {21590, 27940}, 1, 1}, // exactly one paper
        {false, {21591, 27941}, 2, 2},                                // a hair more each way
        {false, {86360, 55880}, 2, 4},
    };
    for (const Case& c : cases) {
        const PrintSheetInfo info = LayoutSheets(c.fit, true, Letter600(), c.page);
        EXPECT_EQ(info.rows, c.rows) << c.page.cx << "x" << c.page.cy;
        EXPECT_EQ(info.columns, c.columns) << c.page.cx << "x" << c.page.cy;
        EXPECT_EQ(info.paperWidth, 21590);
        EXPECT_EQ(info.paperHeight, 27940);
        EXPECT_EQ(info.offsetX, 635); // a quarter inch
        EXPECT_EQ(info.fit, c.fit ? 1 : 0);
    }
}

TEST(PrintLayout, PixelConversionsRoundToNearest)
{
    EXPECT_EQ(PixelsToHundredthsMm(5100, 600), 21590);
    EXPECT_EQ(PixelsToHundredthsMm(1, 600), 4); // 4.23
    EXPECT_EQ(PixelsToHundredthsMm(2, 600), 8); // 8.47
    EXPECT_EQ(PixelsToHundredthsMm(100, 0), 0);
    EXPECT_EQ(HundredthsMmToPixels(2540, 72), 72);
    const PrinterGeometry half = ScaledGeometry(Letter600(), 300);
    EXPECT_EQ(half.physicalWidth, 2550);
    EXPECT_EQ(half.offsetY, 75);
    EXPECT_EQ(half.dpiX, 300);
}

TEST(PrintLayout, FitInsetsAreMarginsBeyondTheUnprintableStrips)
{
    PrinterGeometry g = Letter600();
    g.offsetX = 100; // left strip 100 px, right strip 200 px
    g.printableWidth = 4800;
    // Margins of half an inch (300 px) left, a tenth (60 px) top, one inch
    // right, none bottom.
    const SheetInsets insets = FitModeInsets({500, 100, 1000, 0}, g);
    EXPECT_EQ(insets, (SheetInsets{200, 0, 400, 0}));
}

TEST(PrintLayout, FitScalesTheItemsToTheAreaAndCentresTheOtherWay)
{
    PrintSheetInfo info;
    info.fit = 1;
    // Items of 10000 x 5000 on an area of 20000 x 25000.
    const Rect32 items{30000, -30000, 40000, -35000};
    const SheetPlacement p = PlaceSheet(info, 1, {20000, 25000}, items);
    EXPECT_NEAR(p.zoom, 20000.0 / 10400, 1e-9);
    EXPECT_EQ(p.origin.x, static_cast<std::int32_t>(p.zoom * 29800));
    // The items' height at that zoom is centred in the area's height.
    const double slack = 25000 - p.zoom * 5400;
    EXPECT_EQ(p.origin.y, static_cast<std::int32_t>(p.zoom * -29800) + static_cast<std::int32_t>(slack / 2));
}

TEST(PrintLayout, FitNeverEnlargesBeyondSixteenTimesAndCentresBothWays)
{
    PrintSheetInfo info;
    info.fit = 1;
    const Rect32 items{1000, -1000, 1100, -1050};
    const SheetPlacement p = PlaceSheet(info, 1, {20000, 25000}, items);
    EXPECT_EQ(p.zoom, 16);
    EXPECT_EQ(p.origin.x, 16 * 800 - (20000 - 16 * 500) / 2);
    EXPECT_EQ(p.origin.y, 16 * -800 + (25000 - 16 * 450) / 2);
}

TEST(PrintLayout, OneSheetTilePrintsTrueSizeFromThePrintableOffsets)
{
    const PrintSheetInfo info = LayoutSheets(false, true, Letter600(), {21590, 27940});
    const SheetPlacement p = PlaceSheet(info, 1, {20320, 26670}, {});
    EXPECT_EQ(p.zoom, 1);
    EXPECT_EQ(p.origin, (Point32{25400 + 635, -25400 - 635}));
}

TEST(PrintLayout, SeveralSheetsStepByOnePaperAtTheSheetScale)
{
    PrintSheetInfo info = LayoutSheets(false, true, Letter600(), {43180, 55880});
    ASSERT_EQ(info.SheetCount(), 4);
    const Size32 area{20320, 26670};
    const double c = (20320 - 100.0) / 21590; // the width decides on Letter
    const SheetPlacement s1 = PlaceSheet(info, 1, area, {});
    const SheetPlacement s2 = PlaceSheet(info, 2, area, {});
    const SheetPlacement s3 = PlaceSheet(info, 3, area, {});
    EXPECT_DOUBLE_EQ(s1.zoom, c);
    EXPECT_EQ(s1.origin, (Point32{static_cast<std::int32_t>(c * 25400), static_cast<std::int32_t>(c * -25400)}));
    // Sheet 2 starts one paper width to the right, sheet 3 one paper down.
    EXPECT_EQ(s2.origin.x - s1.origin.x, static_cast<std::int32_t>(c * 21590));
    EXPECT_EQ(s2.origin.y, s1.origin.y);
    EXPECT_EQ(s3.origin.x, s1.origin.x);
    EXPECT_EQ(s1.origin.y - s3.origin.y, static_cast<std::int32_t>(c * 27940));
}

TEST(PrintLayout, ShortPrintableAreaShrinksTheSheetsSoNoStripIsLost)
{
    PrintSheetInfo info = LayoutSheets(false, true, Letter600(), {43180, 27940});
    // Wide but short printable area: one paper's height must still fit.
    const Size32 area{21000, 20000};
    const SheetPlacement p = PlaceSheet(info, 1, area, {});
    EXPECT_LE(p.zoom * info.paperHeight, area.cy - 100 + 1e-6);
    EXPECT_LE(p.zoom * info.paperWidth, area.cx - 100 + 1e-6);
}

TEST(PrintLayout, SheetsToPrintKeepTheDialogRangeInsideTheLayout)
{
    using V = std::vector<std::int32_t>;
    EXPECT_EQ(SheetsToPrint(0, 0, 3, false), (V{1, 2, 3}));
    EXPECT_EQ(SheetsToPrint(2, 9, 3, false), (V{2, 3}));
    EXPECT_EQ(SheetsToPrint(1, 3, 3, true), (V{3, 2, 1}));
    EXPECT_EQ(SheetsToPrint(5, 7, 2, false), (V{2}));
    EXPECT_EQ(SheetsToPrint(0, 0, 1, false), (V{1}));
}

} // namespace
} // namespace schematic
