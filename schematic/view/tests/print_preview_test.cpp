// The print preview window over an example drawing: the print command's
// state, Fit/Tile and the sheets shown, the page label, Setup's margins,
// and Print with the print dialog cancelled, accepted, or refused by the
// printer.
#include "schematic/view/tests/view_window_fixture.h"

#include "schematic/view/ui/print_preview.h"
#include "testsupport/test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace schematic {
namespace {

constexpr int kFilePrint = 57609;

// The fixture owns the printer and the print session and lends them to the view through its hooks,
// so a test can set them up beforehand and read the margins or the PDF afterwards. Open comes
// first, then WithPreview, which runs the checks from inside the print command.
class PrintPreviewWindow : public ::testing::Test {
protected:
    // A wide page is 43180 hundredths of a millimetre, twice the 21590 of Letter's width, so
    // tiling it takes two sheets where fit mode takes one.
    void Open(bool wide)
    {
        std::string problem;
        ASSERT_TRUE(w.OpenExample("rc/rc.DWG", problem)) << problem;
        if (wide)
            w.drawing->m_pageWidth = 43180;
        w.Show(400, 300);
        ASSERT_TRUE(dir.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        // The return type has to be written out: without it the lambda would return by value, and
        // a QPrinter cannot be copied.
        w.view->programPrinter = [this]() -> QPrinter& { return printer; };
        w.view->printSession = [this]() -> PrintSession& { return session; };
    }
    // Runs the print command; the preview is looked at instead of shown.
    void WithPreview(const std::function<void(CDravPrintPreview&)>& look)
    {
        bool opened = false;
        // The hook refers to locals of this call, so a test that runs the print command again must
        // do so through WithPreview, which sets the hook anew.
        w.view->runPreview = [&](CDravPrintPreview& preview) {
            opened = true;
            look(preview);
        };
        w.view->OnViewCommand(kFilePrint);
        // Without this check a preview that never came up would skip every expectation in look,
        // and the test would still pass.
        EXPECT_TRUE(opened);
    }
    static QString Text(CDravPrintPreview& p, int id) { return p.Control(id)->text(); }

    test::RecordedViewWindow w;
    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
    PrintSession session;
};

TEST_F(PrintPreviewWindow, PrintIsGreyedOnAnEmptyPage)
{
    w.NewDrawing();
    w.Show(400, 300);
    EXPECT_TRUE(CDravPageView::HandlesViewCommand(kFilePrint));
    EXPECT_FALSE(w.view->UpdateViewCommand(kFilePrint).enabled);
    bool opened = false;
    w.view->runPreview = [&](CDravPrintPreview&) { opened = true; };
    // The command is sent although it is greyed, because it must refuse by itself and not rely on
    // the menu.
    w.view->OnViewCommand(kFilePrint);
    EXPECT_FALSE(opened);
}

TEST_F(PrintPreviewWindow, FitAndTileSwitchTheSheetsShown)
{
    Open(true);
    EXPECT_TRUE(w.view->UpdateViewCommand(kFilePrint).enabled);
    WithPreview([&](CDravPrintPreview& p) {
        EXPECT_EQ(Text(p, kPreviewFitToSheet), QStringLiteral("Ti&le"));
        EXPECT_EQ(p.SheetCount(), 1);
        const int oneWide = p.Picture().width();
        p.Control(kPreviewFitToSheet)->click();
        EXPECT_EQ(Text(p, kPreviewFitToSheet), QStringLiteral("&Fit to Sheet"));
        EXPECT_EQ(p.SheetCount(), 2);
        EXPECT_EQ(p.Label(kPreviewSheetLabel)->text(), QStringLiteral("Sheets: 1-2"));
        // Half a sheet of leeway keeps the check independent of the exact gaps: for a picture 400
        // wide, the tiled one must exceed 600.
        EXPECT_GT(p.Picture().width(), oneWide + oneWide / 2); // two sheets side by side
        EXPECT_FALSE(p.Control(kPreviewNextSheet)->isEnabled());
        p.Control(kPreviewFitToSheet)->click();
        EXPECT_EQ(Text(p, kPreviewFitToSheet), QStringLiteral("Ti&le"));
        EXPECT_EQ(p.Label(kPreviewSheetLabel)->text(), QStringLiteral("Sheet: 1"));
        // One drawing page: the all-pages box is greyed.
        EXPECT_EQ(p.Label(kPreviewPageLabel)->text(), QStringLiteral("Page 1 of 1 Drawing Page"));
        EXPECT_FALSE(p.Control(kPreviewAllPages)->isEnabled());
    });
}

TEST_F(PrintPreviewWindow, PreviewShowsThePageOnTheSheet)
{
    Open(false);
    std::vector<bool> told;
    w.view->onPrintPreviewOpen = [&](bool open) { told.push_back(open); };
    WithPreview([&](CDravPrintPreview& p) {
        EXPECT_EQ(told, std::vector<bool>{true}) << "the preview opens after the view said so";
        const QImage& picture = p.Picture();
        ASSERT_FALSE(picture.isNull());
        // Some dark pixels (the drawing) lie on the white sheet.
        int dark = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 64 ? 1 : 0;
        // Bare paper is white and gives no pixel below 64; asking for more than 20 keeps a few
        // stray ones from passing as the drawing.
        EXPECT_GT(dark, 20);
    });
    // Exactly two calls were made: true before the preview ran and false once it had returned.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

// The replaced setup dialog fills in margins and returns whether it was accepted. Three rounds
// cover accepted in fit mode, which stores them, accepted in tile mode, which does not, and
// cancelled in fit mode.
TEST_F(PrintPreviewWindow, SetupKeepsMarginsOfFitModeOnly)
{
    Open(true);
    WithPreview([&](CDravPrintPreview& p) {
        p.runPageSetup = [](QPrinter&, bool, PrintMargins& m) {
            m = {500, 500, 500, 500};
            return true;
        };
        p.Control(kPreviewSetup)->click();
        EXPECT_EQ(session.margins, (PrintMargins{500, 500, 500, 500}));
        p.Control(kPreviewFitToSheet)->click(); // tile: margins stay
        p.runPageSetup = [](QPrinter&, bool fit, PrintMargins& m) {
            EXPECT_FALSE(fit);
            m = {0, 0, 0, 0};
            return true;
        };
        p.Control(kPreviewSetup)->click();
        EXPECT_EQ(session.margins, (PrintMargins{500, 500, 500, 500}));
        // Cancel changes nothing.
        p.Control(kPreviewFitToSheet)->click();
        // Fit mode is back, so only the returned false can keep 1, 1, 1, 1 out of the session.
        p.runPageSetup = [](QPrinter&, bool, PrintMargins& m) {
            m = {1, 1, 1, 1};
            return false;
        };
        p.Control(kPreviewSetup)->click();
        EXPECT_EQ(session.margins, (PrintMargins{500, 500, 500, 500}));
    });
}

TEST_F(PrintPreviewWindow, PrintCancelledWritesNothingAcceptedWritesTheSheets)
{
    Open(true);
    session.fitToSheet = false;
    const QString out = printer.outputFileName();
    WithPreview([&](CDravPrintPreview& p) {
        p.runPrintDialog = [](QPrinter&, std::int32_t) { return false; };
        p.Control(kPreviewPrint)->click();
        // This has to come before the accepted print: the folder is new, so a file found here
        // could only come from the cancelled job.
        EXPECT_FALSE(QFile::exists(out));
        std::int32_t offered = 0;
        p.runPrintDialog = [&](QPrinter&, std::int32_t sheets) {
            offered = sheets;
            return true;
        };
        p.Control(kPreviewPrint)->click();
        // The dialog is told the number of sheets in the job, here the two that the tiled wide
        // page needs.
        EXPECT_EQ(offered, 2);
        EXPECT_TRUE(QFile::exists(out));
        EXPECT_TRUE(w.messages.shown.empty());
        p.Control(kPreviewDone)->click();
        EXPECT_EQ(p.result(), QDialog::Accepted);
    });
}

// The PDF's pages: Qt writes one "/Type /Page" object per page.
int PdfPageCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray pdf = file.readAll();
    int count = 0;
    // The search text is 11 characters long and also matches the page tree's "/Type /Pages", so
    // the character after each match decides: an "s" adds 0, anything else 1. A file that cannot
    // be opened counts as 0 pages.
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        count += pdf.mid(at + 11, 1) == "s" ? 0 : 1;
    return count;
}

TEST_F(PrintPreviewWindow, AllDrawingPagesPrintEachPageSheets)
{
    Open(true);
    ASSERT_TRUE(w.drawing->InsertPage(std::make_unique<CDravPage>(w.drawing.get(), 2)));
    session.fitToSheet = false;
    WithPreview([&](CDravPrintPreview& p) {
        EXPECT_EQ(p.Label(kPreviewPageLabel)->text(), QStringLiteral("Page 1 of 2 Drawing Pages"));
        ASSERT_TRUE(p.Control(kPreviewAllPages)->isEnabled());
        p.runPrintDialog = [](QPrinter&, std::int32_t) { return true; };
        p.Control(kPreviewPrint)->click();
        // Each job writes to the same file name, so the count is that of the latest job and not a
        // running total.
        EXPECT_EQ(PdfPageCount(printer.outputFileName()), 2); // this page's two sheets
        p.Control(kPreviewAllPages)->click();
        p.Control(kPreviewPrint)->click();
        EXPECT_EQ(PdfPageCount(printer.outputFileName()), 4); // and the other page's
        // The print dialog's range limits the sheets of every page.
        p.runPrintDialog = [](QPrinter& pr, std::int32_t) {
            // Sheet 2 alone is printed from each of the two drawing pages, which makes 2 x 1 = 2.
            // A range counted over all four sheets together would give 1. The all-pages box is
            // still checked from the click above.
            pr.setFromTo(2, 2);
            return true;
        };
        p.Control(kPreviewPrint)->click();
        EXPECT_EQ(PdfPageCount(printer.outputFileName()), 2);
    });
}

TEST_F(PrintPreviewWindow, PrinterThatCannotStartIsReported)
{
    Open(false);
    // This replaces the name set by Open. The folder does not exist, so the file cannot be created
    // and printing fails only after the dialog was accepted.
    printer.setOutputFileName(dir.filePath(QStringLiteral("no/such/folder/out.pdf")));
    WithPreview([&](CDravPrintPreview& p) {
        p.runPrintDialog = [](QPrinter&, std::int32_t) { return true; };
        p.Control(kPreviewPrint)->click();
        ASSERT_EQ(w.messages.shown.size(), 1u);
        EXPECT_EQ(w.messages.shown[0].caption, "Dravmont Error");
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(w.messages.shown[0].text.rfind("Failed to access printer ", 0), 0u) << w.messages.shown[0].text;
        p.Control(kPreviewDone)->click();
    });
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
