// The drawing's Save As dialog, driven offscreen: where it opens and the
// name it offers.
#include "platform/paths.h"
#include "schematic/shell/ui/doc_manager_qt.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace schematic {
namespace {

namespace fs = std::filesystem;

// What the dialog displayed; both stay empty if no file dialog was found, which fails the
// comparisons in the test.
struct Shown {
    std::string folder;
    std::string name;
};

// Runs the Save As dialog for the drawing and cancels it once shown.
Shown ShowSaveAs(const std::string& drawingPath, const std::string& recentFile)
{
    Shown shown;
    // Queued before the dialog runs, because the call below blocks until the dialog closes. The
    // timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown.folder = dialog->directory().absolutePath().toStdString();
        // This is the object name of the name field in Qt's own file dialog; a native one has no
        // such child.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            shown.name = name->text().toStdString();
        // Ends the modal loop, so the blocked call returns false, as expected below.
        dialog->reject();
    });
    FilePromptRequest request;
    request.open = false;
    request.fileName = drawingPath;
    request.firstRecentFile = recentFile;
    FilePromptResult result;
    EXPECT_FALSE(RunDrawingFileDialog(nullptr, request, "Save As", {}, result));
    return shown;
}

TEST(SaveAsDialog, OpensInTheDrawingsFolderWithItsName)
{
    testsupport::TemporaryHive hive;
    const fs::path scratch = fs::temp_directory_path() / "save_dialog_folder";
    // Clears what an interrupted run may have left behind.
    fs::remove_all(scratch);
    fs::create_directories(scratch / "examples");
    // The other folder really exists, so a dialog that followed the recent file could open there
    // and be told apart.
    fs::create_directories(scratch / "older");
    const std::string examples = (scratch / "examples").string();
    const std::string older = (scratch / "older").string();
    const std::string drawing = examples + "/divide.DWG";
    // Both spellings name the same drawing and must lead to the same native folder.
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"a native path", drawing},
        {"a path in the stored form", platform::toStoredPath(drawing)},
    };
    for (const auto& c : cases) {
        // The drawing opened last lies elsewhere: the dialog keeps to this one.
        const Shown shown = ShowSaveAs(c.path, older + "/amp.DWG");
        EXPECT_EQ(shown.folder, examples) << c.what;
        EXPECT_EQ(shown.name, "divide.DWG") << c.what;
    }
    fs::remove_all(scratch);
}

} // namespace
} // namespace schematic

// The dialog is a widget, and widgets need a QApplication rather than a plainer application
// object.
KORVALEN_TEST_APPLICATION(QApplication);
