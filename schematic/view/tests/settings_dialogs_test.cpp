// The settings dialogs run from a page view: OK stores what the window
// hands back (page size, grid, scale factor, digits, wire width, the page
// list), Cancel leaves everything as it was.
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/digits_dialog.h"
#include "schematic/dialogs/ui/grid_size_dialog.h"
#include "schematic/dialogs/ui/line_width_dialog.h"
#include "schematic/dialogs/ui/page_size_dialog.h"
#include "schematic/dialogs/ui/pages_dialog.h"
#include "schematic/dialogs/ui/zoom_scale_dialog.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/document/editor_shell.h"
#include "schematic/model/page.h"
#include "schematic/model/wire.h"
#include "schematic/view/tests/view_command_fixture.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/ui/drav_page_view.h"

#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace schematic {
namespace {

class SettingsDialogs : public test::ViewCommandTest {
protected:
    // The change runs from a zero timer inside the dialog's own event loop, because the command
    // does not return until the dialog is closed. An ASSERT that fails in here ends this helper
    // only, and the calling test goes on with its next line.
    void Run(int command, const std::function<void(QDialog&)>& change, bool accept)
    {
        ASSERT_TRUE(view->UpdateViewCommand(command).enabled);
        RunDialogCommand<QDialog>(command, change, accept);
    }
    // Uses click() because it emits clicked() as a user's click does, whereas setChecked() would
    // only change the state and the toggled signal.
    static void Click(QDialog& d, int id) { FindControl<QRadioButton>(d, id)->click(); }
};

TEST_F(SettingsDialogs, PageSizeGoesToTheDrawingTurnedForLandscape)
{
    Run(
        32963,
        [](QDialog& d) {
            Click(d, kLandscapeButton);
            Click(d, CPageSizeDlg::kMillimetres);
        },
        false);
    // After Cancel neither the landscape nor the millimetre choice has left a trace in the drawing
    // or in the shell's count.
    EXPECT_EQ(drawing->m_pageWidth, 21590);
    EXPECT_FALSE(drawing->IsModified());
    EXPECT_EQ(shell.unitsChanges, 0);

    Run(
        32963,
        [](QDialog& d) {
            auto* sizes = FindControl<QComboBox>(d, CPageSizeDlg::kSizeList);
            sizes->setCurrentIndex(1);
            // Qt emits activated() only when a user picks an entry, not on setCurrentIndex(), so
            // the signal is sent by hand for the dialog to notice the new size.
            Q_EMIT sizes->activated(1);
            Click(d, kLandscapeButton);
            Click(d, CPageSizeDlg::kMillimetres);
        },
        true);
    // Landscape puts the longer side across, so the width is 43180 and the height 27940.
    EXPECT_EQ(drawing->m_pageWidth, 43180);
    EXPECT_EQ(drawing->m_pageHeight, 27940);
    EXPECT_TRUE(drawing->IsModified());
    EXPECT_EQ(app.Preferences().units, 1);
    // One notification for two runs of the dialog: the cancelled run sent none.
    EXPECT_EQ(shell.unitsChanges, 1);
}

TEST_F(SettingsDialogs, GridScaleAndDigitsReachThePreferences)
{
    Run(
        32965,
        [](QDialog& d) {
            Click(d, 1092);
            Click(d, kGridUnitsMillimetres);
            Click(d, CGridSizeDlg::kSparseDots);
        },
        true);
    // Bound by reference, so the checks after the later dialogs read what those dialogs stored and
    // not a snapshot taken here.
    const EditorPreferences& prefs = app.Preferences();
    EXPECT_EQ(prefs.GridPitch(), 63);
    EXPECT_EQ(prefs.gridDivUnit, 40);
    EXPECT_EQ(prefs.gridUnits, kGridUnitsMillimetres);
    EXPECT_EQ(prefs.displayAll, 0);
    // The general units setting reads 1 after this dialog as well, the same value the page size
    // dialog leaves for millimetres.
    EXPECT_EQ(prefs.units, 1);

    // A value of 9 is refused on OK: one message appears and the digits stay at 3. The fixture's
    // helper then rejects the dialog if it is still visible, so that the run can end.
    Run(
        33162, [](QDialog& d) { FindControl<QSpinBox>(d, CSigDigitsDlg::kDigitsField)->setValue(9); }, true);
    EXPECT_EQ(prefs.vSigDigits, 3);
    EXPECT_EQ(messages.shown.size(), 1u);
    Run(
        33162, [](QDialog& d) { FindControl<QSpinBox>(d, CSigDigitsDlg::kDigitsField)->setValue(5); }, true);
    EXPECT_EQ(prefs.vSigDigits, 5);

    Run(
        32987, [](QDialog& d) { Click(d, CScaleFactorDlg::kDoubleScale); }, true);
    EXPECT_EQ(prefs.scaleFactor, 2.0);
    EXPECT_DOUBLE_EQ(view->Zoom(), 2.0);
    // Read once after all the runs, so this check does not tell which of the dialogs set the flag.
    EXPECT_TRUE(drawing->IsModified());
}

TEST_F(SettingsDialogs, WireWidthGoesToTheSelectedWiresElseBecomesTheDefault)
{
    // No wire is selected yet, so the width becomes the view's default, and that alone does not
    // count as a change to the drawing.
    Run(
        33151, [](QDialog& d) { Click(d, 1093); }, true);
    EXPECT_EQ(view->DefaultWireWidth(), 212);
    EXPECT_FALSE(drawing->IsModified());

    CDravPage& page = *view->GetPage();
    auto wire = std::make_unique<CDravWire>(page.CurrentLayer(), 1000, -1000, 2000, 0);
    // The page takes ownership of the wire in the next step, so a plain pointer is kept to select
    // it and to read its width afterwards.
    CDravWire* placed = wire.get();
    ASSERT_TRUE(page.AddItemWithUndo(std::move(wire), 0));
    placed->m_selected = 1;
    Run(
        33151,
        [](QDialog& d) {
            Click(d, kLineUnitsMillimetres);
            Click(d, 1091);
        },
        true);
    // With a wire selected the new width goes to that wire alone, and the default keeps the 212 of
    // the first run.
    EXPECT_EQ(placed->m_lineWidth, 50);
    EXPECT_EQ(view->DefaultWireWidth(), 212);
    EXPECT_TRUE(drawing->IsModified());
}

TEST_F(SettingsDialogs, PagesDialogAddsAPageOnOk)
{
    int rebuilt = 0;
    // The hook refers to a local variable, so it must not be called after the test body has ended.
    view->rebuildPagesMenu = [&] { ++rebuilt; };
    // A page made with New stays inside the dialog until OK, so after Cancel the drawing still has
    // its single page.
    Run(
        32850, [](QDialog& d) { FindControl<QPushButton>(d, CPagesDlg::kNew)->click(); }, false);
    EXPECT_EQ(drawing->Pages().size(), 1u);
    Run(
        32850, [](QDialog& d) { FindControl<QPushButton>(d, CPagesDlg::kNew)->click(); }, true);
    // Has to stop the test on failure, because the next check reads the second element.
    ASSERT_EQ(drawing->Pages().size(), 2u);
    EXPECT_EQ(drawing->Pages()[1]->m_number, 2);
    EXPECT_EQ(view->PageNumber(), 2); // the new page is shown
    EXPECT_TRUE(drawing->IsModified());
    // The dialog ran twice, but only the accepted run changed the page list and had the menu
    // rebuilt.
    EXPECT_EQ(rebuilt, 1);
}

TEST_F(SettingsDialogs, PassedParamsOfAnotherConfigurationAreRefused)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "settings_dialogs_par";
    // A folder left by an earlier run is no error here, and opening the stream below empties an
    // old file.
    std::filesystem::create_directories(folder);
    drawing->SetPathName((folder / "amp.DWG").string(), false);
    // The file lies beside the drawing and shares its base name, and its first line names
    // configuration 2. The stream is a temporary, so it is closed at the end of this statement and
    // the text is on disk before the command reads it.
    std::ofstream((folder / "amp.PAR").string()) << (folder / "amp").string() << ".CIR/Config 2/\n";
    ASSERT_TRUE(view->UpdateViewCommand(33189).enabled);
    ASSERT_TRUE(view->OnViewCommand(33189)); // refused before the window opens: no hang
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Wrong .PAR File");
    std::filesystem::remove_all(folder);
}

TEST_F(SettingsDialogs, FindOpensOverTheDrawing)
{
    Run(
        57636,
        [](QDialog& d) {
            auto* count = FindControl<QLineEdit>(d, 1719);
            // A failure here leaves only this lambda, so the helper still closes the dialog and
            // the test does not hang.
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->text(), QStringLiteral("0"));
        },
        true);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
