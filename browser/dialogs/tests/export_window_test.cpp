// The Export and Select windows offscreen: the drawing's Export request
// opens the Export window only for a project, the window lists the formats
// sorted with the entry each stands for, OK runs the chosen export (a
// netlist through the save dialog, the drawing's own EDIF export) and
// Cancel does nothing; the Select window answers the caller's position.
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/export_window.h"
#include "browser/dialogs/ui/select_window.h"
#include "browser/ui/widget_browser_ui.h"
#include "platform/byte_stream.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>

#include <filesystem>

using namespace browser;
using namespace browsertest;

namespace {

constexpr int kExportRequest = 75; // the browser object's Export

class ExportWindow : public DialogDoc {
protected:
    // Being a member of the derived class, this is destroyed before anything in DialogDoc.
    WidgetBrowserUi ui;

    void SetUp() override
    {
        DialogDoc::SetUp();
        app.SetUi(&ui);
        Resistor("R1", "1k");
        Feed();
    }
    // The application would otherwise keep a pointer to ui after it is gone.
    void TearDown() override { app.SetUi(nullptr); }

    // Goes through the drawing's numbered request and not straight to the window, so the check for
    // a project is part of what is tested.
    void Export() { d->doc->invoke(kExportRequest, platform::CallKind::Method, {}); }

    // Selects the list entry of that text.
    static void ChooseExportEntry(QDialog& dialog, const char* text)
    {
        auto& list = WindowControl<QComboBox>(dialog, CExportDlg::kSelection);
        // Found by its text because the list is sorted and a position says nothing about the
        // format. An unknown text gives -1; the assertion then leaves this helper alone, and the
        // caller carries on with the old selection.
        const int at = list.findText(QString::fromLatin1(text));
        ASSERT_GE(at, 0) << text;
        list.setCurrentIndex(at);
    }
};

TEST_F(ExportWindow, ExportOpensTheWindowOnlyForAProject)
{
    int opened = 0;
    // Stands in for the modal loop: the function receives the finished dialog, works it, and its
    // return value is taken as the dialog's result. No test has to wait for a user.
    ui.runModal = [&](QDialog&) {
        ++opened;
        return static_cast<int>(QDialog::Rejected);
    };
    Export();
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "There is no current project.\nPlease open or save a drawing in order to make a project.");

    // Connecting the link to the application's own mapping is what makes the request see a
    // project. It is taken back right after the call.
    app.link.connectedBillboard = &app.link.mapping;
    std::vector<std::string> shown;
    std::vector<int> standsFor;
    QString title;
    ui.runModal = [&](QDialog& dialog) {
        ++opened;
        title = dialog.windowTitle();
        auto& list = WindowControl<QComboBox>(dialog, CExportDlg::kSelection);
        for (int i = 0; i < list.count(); ++i) {
            shown.push_back(list.itemText(i).toStdString());
            standsFor.push_back(list.itemData(i).toInt());
        }
        // Nothing has been chosen yet, so this is the entry the window starts with.
        EXPECT_EQ(list.currentText(), "SubCkt");
        return static_cast<int>(QDialog::Rejected);
    };
    Export();
    app.link.connectedBillboard = nullptr;
    // The count runs over both requests, so 1 means that the first one opened no window.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(title, "Export");
    const std::vector<ExportListEntry> entries = ExportListEntries(ExportMode::File);
    // The sizes have to match before the loop, which uses one index for all three lists.
    ASSERT_EQ(shown.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(shown[i], entries[i].text);
        EXPECT_EQ(standsFor[i], entries[i].index);
    }
}

TEST_F(ExportWindow, OkRunsTheChosenExportAndCancelNothing)
{
    // Cancel: nothing written, nothing remembered.
    ui.runModal = [&](QDialog& dialog) {
        ChooseExportEntry(dialog, "Spice .Cir");
        dialog.reject();
        return dialog.result();
    };
    // An entry was picked before cancelling, so the 0 checked next shows that a mere selection is
    // not remembered.
    EXPECT_EQ(ui.RunDialog(*d->doc, WidgetBrowserUi::kExportDialog, -1), platform::id::Cancel);
    EXPECT_EQ(app.exportChoices.file, 0);

    // The drawing's own export: asked of the drawing, no file dialog.
    ui.runModal = [&](QDialog& dialog) {
        ChooseExportEntry(dialog, "EDIF Schematic");
        dialog.accept();
        return dialog.result();
    };
    EXPECT_EQ(ui.RunDialog(*d->doc, WidgetBrowserUi::kExportDialog, -1), platform::id::Ok);
    // Exactly one entry: the cancelled run before it asked the drawing for nothing.
    EXPECT_EQ(d->fake->drawingExports, std::vector<int>{41});

    // The netlist through the save dialog, which proposes the drawing's
    // name in its folder with the extension.
    const std::string folder = testing::TempDir() + "export_window/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "chosen.cir";
    // Removes what an earlier run may have left, so that finding the file later proves this run
    // wrote it.
    std::filesystem::remove(path);
    QString proposed;
    ui.runModal = [&](QDialog& dialog) {
        ChooseExportEntry(dialog, "Spice .Cir");
        // Queued now but run later, once the save dialog spins its own event loop after this
        // window has been accepted. Calling it directly would find no file dialog. The variables
        // it refers to live in the test body and outlast RunDialog.
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            proposed = files->selectedFiles().value(0);
            files->selectFile(QString::fromStdString(path));
            // QFileDialog makes accept protected, while it is public in QDialog. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(files)->accept();
        });
        dialog.accept();
        return dialog.result();
    };
    EXPECT_EQ(ui.RunDialog(*d->doc, WidgetBrowserUi::kExportDialog, -1), platform::id::Ok);
    EXPECT_TRUE(proposed.endsWith("/drawing.cir")) << proposed.toStdString();
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto bytes = platform::readWholeFile(path);
    const std::string text(bytes.begin(), bytes.end());
    // R1 is the resistor placed in SetUp, so the file holds this drawing's netlist.
    EXPECT_NE(text.find("R1 "), std::string::npos) << text;
    EXPECT_EQ(app.exportChoices.file, 1) << "the netlist's row is remembered";
    EXPECT_TRUE(messages.shown.empty());

    // The next opening shows the remembered choice.
    QString reopened;
    ui.runModal = [&](QDialog& dialog) {
        reopened = WindowControl<QComboBox>(dialog, CExportDlg::kSelection).currentText();
        return static_cast<int>(QDialog::Rejected);
    };
    ui.RunDialog(*d->doc, WidgetBrowserUi::kExportDialog, -1);
    EXPECT_EQ(reopened, "Spice .Cir");
}

TEST_F(ExportWindow, SelectAnswersTheCallersPosition)
{
    // Deliberately unsorted. The window lists alpha before zeta, so its position 1 is the caller's
    // position 0; using the window's position directly would answer "alpha".
    const std::vector<std::string> layouts = {"zeta", "alpha"};
    std::vector<std::string> shown;
    QString prompt;
    ui.runModal = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select");
        prompt = WindowControl<QLabel>(dialog, CSelectDlg::kPrompt).text();
        auto& list = WindowControl<QComboBox>(dialog, CSelectDlg::kList);
        for (int i = 0; i < list.count(); ++i)
            shown.push_back(list.itemText(i).toStdString());
        EXPECT_EQ(list.currentIndex(), 0);
        list.setCurrentIndex(1);
        dialog.accept();
        return dialog.result();
    };
    EXPECT_EQ(ui.ChooseLayout(layouts), std::optional<std::string>("zeta"));
    EXPECT_EQ(prompt, kSelectLayoutPrompt);
    EXPECT_EQ(shown, (std::vector<std::string>{"alpha", "zeta"}));
    ui.runModal = [](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    };
    // Cancelling gives no value at all, which the caller can tell apart from any layout name.
    EXPECT_EQ(ui.ChooseLayout(layouts), std::nullopt);
}

} // namespace

KORVALEN_TEST_APPLICATION(QApplication);
