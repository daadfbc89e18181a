// Printing a page tiled over two sheets into a PDF file: rasterised with
// pdftoppm, each sheet's drawing area matches the view's own rendering of
// the whole page at the sheet scale, cut where that sheet begins.
#include "schematic/view/tests/view_window_fixture.h"

#include "schematic/view/ui/print_job.h"
#include "testsupport/event_wait.h"
#include "testsupport/picture_compare.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace schematic {
namespace {

constexpr int kRasterDpi = 100;
constexpr double kMarginMm = 6.35;    // a quarter inch each side
constexpr Size32 kPage{43180, 27940}; // 17 x 11 inches

class PrintPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string problem;
        ASSERT_TRUE(w.OpenExample("amp/amp.DWG", problem)) << problem;
        w.drawing->m_pageWidth = kPage.cx;
        w.drawing->m_pageHeight = kPage.cy;
        w.drawing->m_border[2] = 1; // the border reaches both sheets
        w.drawing->m_border[3] = 1;
        w.Show(400, 300);
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("sheets.pdf"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(600);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                          QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                          QPageLayout::Millimeter));
    }

    // The PDF's pages as pictures at the raster resolution.
    std::vector<QImage> Rasterise()
    {
        QProcess run;
        run.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kRasterDpi),
                                               QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("sheet"))});
        EXPECT_TRUE(run.waitForFinished(korvalen::test::kEventCeilingMs));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        std::vector<QImage> pages;
        for (int n = 1; n <= 9; ++n) {
            const QImage page(dir.filePath(QStringLiteral("sheet-%1.png").arg(n)));
            if (page.isNull())
                break;
            pages.push_back(page.convertToFormat(QImage::Format_RGB32));
        }
        return pages;
    }

    // The whole page as the view paints it for printing at a zoom, at the
    // raster resolution.
    QImage WholePage(double zoom)
    {
        PrinterGeometry g;
        g.dpiX = g.dpiY = kRasterDpi;
        const Size32 area{static_cast<std::int32_t>(zoom * kPage.cx), static_cast<std::int32_t>(zoom * kPage.cy)};
        QImage picture(HundredthsMmToPixels(area.cx, kRasterDpi), HundredthsMmToPixels(area.cy, kRasterDpi),
                       QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        {
            platform::PainterDC dc(painter, SheetCaps(g), {true, false});
            dc.setMapMode(platform::MM_HIMETRIC);
            const Point32 origin{static_cast<std::int32_t>(zoom * kPageOrigin.x),
                                 static_cast<std::int32_t>(zoom * kPageOrigin.y)};
            w.view->PaintPrintedSheet(dc, *w.view->GetPage(), {zoom, origin}, area, true);
        }
        painter.end();
        w.drawing->Nodes().ClearPrinted();
        return picture;
    }

    test::RecordedViewWindow w;
    QTemporaryDir dir;
    QString pdf;
    QPrinter printer{QPrinter::HighResolution};
};

TEST_F(PrintPdf, TwoSheetTilingMatchesTheViewAtTheSheetScale)
{
    const PrintSession tile{false, {}};
    ASSERT_EQ(PrintPages(printer, *w.view, {w.view->GetPage()}, tile, true, kPage), "");
    const std::vector<QImage> sheets = Rasterise();
    ASSERT_EQ(sheets.size(), 2u);

    // Letter less the margins; the width decides the scale.
    const double printableWidth = 21590 - 2 * kMarginMm * 100;
    const double zoom = (printableWidth - 100) / 21590;
    const QImage whole = WholePage(zoom);
    const int offset = HundredthsMmToPixels(static_cast<std::int32_t>(kMarginMm * 100), kRasterDpi);
    const int areaWidth = HundredthsMmToPixels(static_cast<std::int32_t>(printableWidth), kRasterDpi);
    const int step = HundredthsMmToPixels(static_cast<std::int32_t>(zoom * 21590), kRasterDpi);
    std::vector<QImage> expected;
    for (int s = 0; s < 2; ++s) {
        const int width = std::min(areaWidth, whole.width() - s * step) - 2;
        const int height = whole.height() - 2;
        const QImage want = whole.copy(s * step, 0, width, height);
        const QImage got = sheets[static_cast<std::size_t>(s)].copy(offset, offset, width, height);
        const imagecmp::Difference d = imagecmp::CompareGreyWithin(got, want, 2);
        EXPECT_LT(d.mean, 3.0) << "sheet " << s + 1;
        EXPECT_LT(d.far_share, 0.003) << "sheet " << s + 1;
        expected.push_back(want);
        // Nothing is printed outside the drawing area.
        const QImage strip = sheets[static_cast<std::size_t>(s)].copy(0, 0, offset - 1, sheets[0].height());
        QImage white(strip.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_LT(imagecmp::CompareGrey(strip, white).mean, 0.5) << "sheet " << s + 1;
    }
    // The two sheets show different parts of the page: the comparison would
    // see a sheet placed at the wrong part.
    const QImage first = sheets[1].copy(offset, offset, expected[0].width(), expected[0].height());
    const imagecmp::Difference other = imagecmp::CompareGreyWithin(first, expected[0], 2);
    EXPECT_TRUE(other.mean >= 3.0 || other.far_share >= 0.003);
}

TEST_F(PrintPdf, FitModePrintsOneSheet)
{
    const PrintSession fit{true, {}};
    ASSERT_EQ(PrintPages(printer, *w.view, {w.view->GetPage()}, fit, true, kPage), "");
    EXPECT_EQ(Rasterise().size(), 1u);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
