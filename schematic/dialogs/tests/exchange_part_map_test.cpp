// The exports' save dialog, driven offscreen: OK writes the exchange file
// chosen, Cancel writes nothing, and a file that cannot be written is
// reported; the wire-wrap table's dialog asks before replacing a file.
#include "schematic/exports/tests/exchange_fixture.h"

#include "schematic/dialogs/ui/exchange_part_map_file_dialog.h"
#include "schematic/exports/exchange_export.h"
#include "schematic/exports/wire_wrap.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace schematic {
namespace {

namespace fs = std::filesystem;

// Runs act on the file dialog once it shows.
void WhenShown(const std::function<void(QFileDialog&)>& act)
{
    // Call this before the export, which blocks in the dialog's own event loop, where the timer
    // fires. The function is copied into the lambda because WhenShown has returned by then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // ASSERT leaves only this lambda, so on a failure nothing acts on the dialog and the test
        // itself is not ended here.
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

void Choose(QFileDialog& dialog, const std::string& path)
{
    dialog.selectFile(QString::fromStdString(path));
    // QFileDialog's accept is a protected slot, so it is called through the meta-object. The
    // direct connection makes it run before Choose returns.
    QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
}

struct ExportDialogTest : ::testing::Test {
    ExportDialogTest()
    {
        // The process id keeps test programs running at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("export-dialog-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        // The exports derive the name they offer from this path: rc.DWG leads to rc.KXF for the
        // exchange file and rc.WRP for the wire-wrap table.
        f.drawing->SetPathName((folder / "rc.DWG").string(), false);
        f.PlacePart(3, "R1", 0, 0);
        f.PlaceGround(0, 0);
    }
    ~ExportDialogTest() override
    {
        // The overload with an error code does not throw, which matters in a destructor, where an
        // escaping exception would end the program.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    test::ExportDrawing f;
    fs::path folder;
};

TEST_F(ExportDialogTest, OkWritesTheExchangeFileChosen)
{
    const std::string chosen = (folder / "partner").string();
    std::string offered, title;
    // Starts as the opposite of the expected value, so the check below also fails if the lambda
    // never ran.
    bool asksBeforeReplacing = true;
    QStringList filters;
    WhenShown([&](QFileDialog& dialog) {
        // The dialog belongs to the chooser and is out of the test's reach once the export
        // returns, so its state is copied out here, before Choose closes it.
        offered = dialog.selectedFiles().value(0).toStdString();
        title = dialog.windowTitle().toStdString();
        asksBeforeReplacing = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        filters = dialog.nameFilters();
        Choose(dialog, chosen);
    });
    const ExchangeExportResult result = ExportBrowserAndEC(*f.drawing, ExportFileChooser(nullptr));
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(offered, (folder / "rc.KXF").string());
    EXPECT_EQ(title, "Write Exchange File");
    EXPECT_FALSE(asksBeforeReplacing);
    ASSERT_EQ(filters.size(), 1);
    EXPECT_TRUE(filters[0].contains("*.KXF"));
    // The chosen path ends in "partner" with no extension, and the file is found as partner.KXF.
    EXPECT_TRUE(platform::CompoundFile::isCompoundFile(chosen + ".KXF")) << "the default extension is added";
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(ExportDialogTest, CancelWritesNothing)
{
    WhenShown([](QFileDialog& dialog) { QMetaObject::invokeMethod(&dialog, "reject", Qt::DirectConnection); });
    const ExchangeExportResult result = ExportBrowserAndEC(*f.drawing, ExportFileChooser(nullptr));
    // Cancel and failure both give ok == false; what sets them apart is that Cancel shows no
    // message.
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_FALSE(fs::exists(folder / "rc.KXF"));

    // The timer fires once, so the second dialog needs its own.
    WhenShown([](QFileDialog& dialog) { QMetaObject::invokeMethod(&dialog, "reject", Qt::DirectConnection); });
    EXPECT_FALSE(ExportWireWrapTable(*f.drawing, ExportFileChooser(nullptr)).ok);
    EXPECT_FALSE(fs::exists(folder / "rc.WRP"));
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST_F(ExportDialogTest, FilesThatCannotBeWrittenAreReported)
{
    // The folder "gone" is never created, so the file cannot be opened for writing there.
    const std::string missing = (folder / "gone" / "rc.KXF").string();
    WhenShown([&](QFileDialog& dialog) { Choose(dialog, missing); });
    const ExchangeExportResult exchange = ExportBrowserAndEC(*f.drawing, ExportFileChooser(nullptr));
    EXPECT_FALSE(exchange.ok);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].caption, "Archive Error");
    // The text shown to the user and the error returned to the caller must be the same string.
    EXPECT_EQ(f.messages.shown[0].text, exchange.error);
    EXPECT_FALSE(exchange.error.empty());

    // Without this the wire-wrap message would be the second one, and the size and index checks
    // below would look at the wrong entry.
    f.messages.clear();
    bool asksBeforeReplacing = false;
    WhenShown([&](QFileDialog& dialog) {
        // Unlike the exchange dialog, this one leaves Qt's overwrite question on. The flag starts
        // false so that a lambda that never ran is noticed.
        asksBeforeReplacing = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        Choose(dialog, (folder / "gone" / "rc.WRP").string());
    });
    const ExportResult table = ExportWireWrapTable(*f.drawing, ExportFileChooser(nullptr));
    EXPECT_TRUE(asksBeforeReplacing);
    EXPECT_FALSE(table.ok);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].caption, "Dravmont Error");
    EXPECT_EQ(f.messages.shown[0].text, table.error);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
