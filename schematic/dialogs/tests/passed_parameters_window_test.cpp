// "Find Passed Params" offscreen: a file of this drawing lists its
// instances and selects their parts, a foreign file is refused with the
// message before the window opens, a missing file gives empty lists.
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/passed_parameters_dialog.h"

#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace schematic {
namespace {

// Writes a small parameter file for a drawing in a temp folder, so the dialog reads a real file.
// The drawing itself is never created, as only its path is needed.
class PassedParamsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / "passed_params_window";
        std::filesystem::create_directories(folder);
        drawingPath = (folder / "amp.DWG").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a dialog opens it. Its first line comes from the function the dialogs
        // are also given theirs by, so only a different configuration can make them disagree.
        std::ofstream(PassedParamsPath(drawingPath)) << PassedParamsFirstLine(drawingPath, "Config 1", "Tran")
                                                     << "\n PASSED  PARAMETERS\n"
                                                        "xinstance a\nxcallname X1,X23\nxparentname mainckt\n"
                                                        "gain = 10\nr = 1k\n";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    platform::ScopedRecordingMessages messages;
    std::filesystem::path folder;
    std::string drawingPath;
    std::vector<std::string> selected;
};

TEST_F(PassedParamsWindow, ListsTheInstancesAndSelectsTheirParts)
{
    CPassedParamsDlg dialog(PassedParamsPath(drawingPath), PassedParamsFirstLine(drawingPath, "Config 1", "Tran"),
                            [this](const std::string& part) { selected.push_back(part); });
    // DoModal doesn't return until the dialog closes, so the steps are queued beforehand and run
    // once its event loop starts. The captured references stay valid because DoModal returns
    // before the locals go.
    QTimer::singleShot(0, [&] {
        auto* params = FindControl<QListWidget>(dialog, CPassedParamsDlg::kParameterList);
        ASSERT_NE(params, nullptr);
        // Nobody has chosen a row yet: the two lines belong to X1, which is selected on opening.
        EXPECT_EQ(params->count(), 2);
        FindControl<QListWidget>(dialog, CPassedParamsDlg::kPartList)->setCurrentRow(1);
        FindControl<QPushButton>(dialog, CPassedParamsDlg::kCopy)->click();
        dialog.accept();
    });
    EXPECT_EQ(dialog.DoModal(), CPassedParamsDlg::IDOK);
    EXPECT_EQ(dialog.Entries(), (std::vector<std::string>{"X1", "X23"}));
    // X1 is reported by the opening selection and X23 by the change to row 1, so the callback runs
    // for both.
    EXPECT_EQ(selected, (std::vector<std::string>{"X1", "X23"}));
    // The copied text follows the row chosen at that moment, with the instance name in its
    // heading.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("X23 Passed Params\r\ngain = 10\r\nr = 1k"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PassedParamsWindow, AForeignFileIsRefusedAndAMissingOneGivesEmptyLists)
{
    CPassedParamsDlg foreign(PassedParamsPath(drawingPath), PassedParamsFirstLine(drawingPath, "Config 2", "Tran"),
                             nullptr);
    // No timer is needed to close this dialog, since the refusal returns before any window opens.
    EXPECT_EQ(foreign.DoModal(), CPassedParamsDlg::IDCANCEL);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "The .PAR file is missing, or is not correct for this project,or its current configuration.");
    EXPECT_EQ(messages.shown[0].caption, "Wrong .PAR File");

    CPassedParamsDlg missing((folder / "other.PAR").string(), "x", nullptr);
    QTimer::singleShot(0, [&] { missing.reject(); });
    // Closing the window by reject still gives IDOK here, so IDCANCEL is what sets a refused file
    // apart.
    EXPECT_EQ(missing.DoModal(), CPassedParamsDlg::IDOK);
    EXPECT_TRUE(missing.Entries().empty());
    // The count is still the one from the foreign file: a file that doesn't exist brings no
    // message.
    EXPECT_EQ(messages.shown.size(), 1u);
}

} // namespace
} // namespace schematic

// The dialog's widgets and the clipboard need a running QApplication.
KORVALEN_TEST_APPLICATION(QApplication);
