// The print preview's tool bar rules: Fit/Tile and the sheets displayed,
// stepping and zooming, the two-sheet switch and the labels.
#include "schematic/view/print_preview_rules.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

// A default session starts in fit mode, and the button names the mode a click would switch to, not
// the one in force. Three rounds show that mode, text and sheet count change together every time.
TEST(PrintPreviewRules, FitAndTileAlternateTextAndDisplayedSheets)
{
    PrintSession session;
    PrintPreviewRules rules(session);
    EXPECT_EQ(rules.FitButtonText(), "Ti&le");
    EXPECT_EQ(rules.DisplayedSheets(), 1);
    for (int i = 0; i < 3; ++i) {
        rules.ToggleFitToSheet();
        EXPECT_FALSE(session.fitToSheet);
        EXPECT_EQ(rules.FitButtonText(), "&Fit to Sheet");
        EXPECT_EQ(rules.DisplayedSheets(), 2);
        rules.ToggleFitToSheet();
        EXPECT_TRUE(session.fitToSheet);
        EXPECT_EQ(rules.FitButtonText(), "Ti&le");
        EXPECT_EQ(rules.DisplayedSheets(), 1);
    }
}

TEST(PrintPreviewRules, ModeOutlivesThePreview)
{
    PrintSession session;
    {
        PrintPreviewRules first(session);
        first.ToggleFitToSheet();
        first.Session().margins = {500, 500, 500, 500};
    }
    // The first rules object is gone by now, so tile mode and the margins can only come from the
    // session that both objects were given by reference.
    PrintPreviewRules second(session);
    EXPECT_FALSE(second.FitToSheet());
    EXPECT_EQ(second.DisplayedSheets(), 2);
    EXPECT_EQ(second.Margins(), (PrintMargins{500, 500, 500, 500}));
}

TEST(PrintPreviewRules, SteppingStaysWithinTheSheets)
{
    PrintSession session{false, {}};
    PrintPreviewRules rules(session); // two displayed
    EXPECT_EQ(rules.SheetLabel(3), "Sheets: 1-2");
    // With two of three sheets displayed, the last position that fills both places is 3 - 2 + 1 =
    // 2. One step is allowed, and a second one leaves the current sheet at 2.
    EXPECT_TRUE(rules.CanGoNext(3));
    rules.NextSheet(3);
    EXPECT_EQ(rules.SheetLabel(3), "Sheets: 2-3");
    EXPECT_FALSE(rules.CanGoNext(3));
    rules.NextSheet(3);
    EXPECT_EQ(rules.CurrentSheet(), 2);
    // Back to fit: one sheet, and the current one is kept within it.
    rules.ToggleFitToSheet();
    rules.KeepWithin(1);
    EXPECT_EQ(rules.CurrentSheet(), 1);
    EXPECT_EQ(rules.SheetLabel(1), "Sheet: 1");
    // At the first sheet a step back does nothing.
    rules.PrevSheet();
    EXPECT_EQ(rules.CurrentSheet(), 1);
}

TEST(PrintPreviewRules, TwoSheetSwitchOnlyWhileZoomedOut)
{
    PrintSession session;
    PrintPreviewRules rules(session);
    EXPECT_EQ(rules.TwoSheetButton(1), (ControlText{"Two Sheets", false}));
    EXPECT_EQ(rules.TwoSheetButton(2), (ControlText{"Two Sheets", true}));
    rules.ToggleTwoSheets();
    EXPECT_EQ(rules.TwoSheetButton(2), (ControlText{"One Sheet", true}));
    // Zoomed in: one sheet shown, the text counts the zoomed-out state.
    rules.ZoomIn();
    EXPECT_EQ(rules.DisplayedSheets(), 1);
    EXPECT_EQ(rules.TwoSheetButton(2), (ControlText{"One Sheet", false}));
    rules.ToggleTwoSheets(); // refused while zoomed in
    rules.ZoomIn();
    EXPECT_FALSE(rules.CanZoomIn());
    rules.ZoomOut();
    rules.ZoomOut();
    EXPECT_FALSE(rules.CanZoomOut());
    // Had the refused switch gone through while zoomed in, one sheet would be displayed here
    // instead of two.
    EXPECT_EQ(rules.DisplayedSheets(), 2);
}

// The all-pages box needs more than one drawing page, so it is off for 1 of 1 and on for 2 of 3.
// With false as the first argument both label and box are disabled; that label's text is not
// compared.
TEST(PrintPreviewRules, PageLabelAndAllPagesBox)
{
    using L = PrintPreviewRules::PageLabel;
    EXPECT_EQ(PrintPreviewRules::PageLabelFor(true, 1, 1), (L{{"Page 1 of 1 Drawing Page", true}, false}));
    EXPECT_EQ(PrintPreviewRules::PageLabelFor(true, 2, 3), (L{{"Page 2 of 3 Drawing Pages", true}, true}));
    const L none = PrintPreviewRules::PageLabelFor(false, 1, 1);
    EXPECT_FALSE(none.label.enabled);
    EXPECT_FALSE(none.allPagesEnabled);
}

} // namespace
} // namespace schematic
