// What a printed sheet shows of the printing settings: colour or black,
// the minimum printing line width, the connection-dot size; the screen's
// settings are back afterwards.
#include "schematic/view/tests/view_window_fixture.h"

#include "schematic/view/ui/print_job.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace schematic {
namespace {

// Each test renders the page into an image through the sheet code, with no printer involved, and
// compares pixel counts between settings. If the example cannot be opened, the fatal failure in
// SetUp keeps the test body from running.
class PrintedSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string problem;
        ASSERT_TRUE(w.OpenExample("amp/amp.DWG", problem)) << problem;
        w.Show(400, 300);
    }
    QImage Sheet(bool color)
    {
        PrinterGeometry g;
        g.dpiX = g.dpiY = 150;
        // At 150 dots per inch, 8.5 x 11 inches give 1275 x 1650. The 38 dots of offset on each
        // side make up the 76 taken off the printable size.
        g.physicalWidth = 1275; // Letter
        g.physicalHeight = 1650;
        g.printableWidth = 1275 - 76;
        g.printableHeight = 1650 - 76;
        g.offsetX = g.offsetY = 38;
        const SheetJob job =
            MakeSheetJob(g, PrintSession{true, {}}, color, {w.drawing->m_pageWidth, w.drawing->m_pageHeight});
        const QImage picture = SheetPicture(*w.view, *w.view->GetPage(), job, 1);
        // Clearing the printed marks after each picture lets the next call in the same test start
        // from the same state.
        w.drawing->Nodes().ClearPrinted();
        return picture;
    }
    static int Count(const QImage& image, bool (*pick)(QRgb))
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += pick(image.pixel(x, y)) ? 1 : 0;
        return n;
    }
    static bool Dark(QRgb c) { return qGray(c) < 128; }
    // Comparing red and green with blue is enough: if both are close to blue, the pixel is a grey.
    // Pure yellow, 255, 255, 0, differs by 255 and counts.
    static bool Coloured(QRgb c) { return std::abs(qRed(c) - qBlue(c)) > 60 || std::abs(qGreen(c) - qBlue(c)) > 60; }

    test::RecordedViewWindow w;
};

TEST_F(PrintedSheet, BlackAndWhiteHasNoColourAndTheScreenKeepsItsFlag)
{
    const bool before = w.app.Preferences().printInColour;
    EXPECT_GT(Count(Sheet(true), Coloured), 0) << "the example's node names are coloured";
    EXPECT_EQ(Count(Sheet(false), Coloured), 0);
    EXPECT_EQ(w.app.Preferences().printInColour, before);
}

TEST_F(PrintedSheet, WiderMinimumPrintLineDarkensMore)
{
    w.app.Preferences().minPrintLine = 10;
    const int thin = Count(Sheet(true), Dark);
    w.app.Preferences().minPrintLine = 120;
    const int wide = Count(Sheet(true), Dark);
    // The margin of a quarter rules out small differences: 4000 dark pixels must become more than
    // 5000.
    EXPECT_GT(wide, thin + thin / 4);
}

TEST_F(PrintedSheet, ConnectionDotsGrowWithTheirFactor)
{
    // The line width stays the same for both pictures, so the added dark pixels come from the dots
    // alone.
    w.app.Preferences().minPrintLine = 10;
    const int plain = Count(Sheet(true), Dark);
    w.app.Preferences().dotSize = 4.0;
    EXPECT_GT(Count(Sheet(true), Dark), plain);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
