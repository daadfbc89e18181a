// "Create EDIF File" offscreen: OK with an empty path beeps and stays, an
// existing file is replaced only after Yes, "Path Name:" puts the chosen
// path in the field, and the answer's comments end their lines in CR LF.
#include "schematic/dialogs/edif_export.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "schematic/dialogs/ui/edif_export_dialog.h"

#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace schematic {
namespace {

// Each test gets a fresh folder holding one existing file, and messages go to a recorder, so
// beeps, questions and their answers can be checked without a user. TearDown removes the folder
// with whatever a test left in it.
class EdifExportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / "edif_export_window";
        std::filesystem::create_directories(folder);
        existing = (folder / "AMP.EDS").string();
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // on disk before a dialog looks for it.
        std::ofstream(existing) << "old";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs the dialog with a script that acts on it, then closes it with OK
    // when the script left it open.
    int Run(CEdifExportDlg& dialog, const std::function<void()>& script)
    {
        // The timer must be set before DoModal, which blocks: it fires inside the dialog's event
        // loop, when the window is already up. Capturing by reference works because Run does not
        // return until DoModal has.
        QTimer::singleShot(0, [&] {
            script();
            // A script that ended the dialog must not be followed by reject, which could replace
            // its OK result. A dialog still open is cancelled, so IDCANCEL from Run can mean that
            // accept() was refused.
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.DoModal();
    }

    platform::ScopedRecordingMessages messages;
    std::filesystem::path folder;
    std::string existing;
};

TEST_F(EdifExportWindow, EmptyPathBeepsAndKeepsTheDialogOpen)
{
    CEdifExportDlg dialog("");
    bool stayedOpen = false;
    EXPECT_EQ(Run(dialog,
                  [&] {
                      dialog.accept();
                      // Read inside the script, because Run closes the dialog straight afterwards.
                      stayedOpen = dialog.isVisible();
                  }),
              CEdifExportDlg::IDCANCEL);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages.beeps.size(), 1u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(EdifExportWindow, AnExistingFileIsReplacedOnlyAfterYes)
{
    struct Case {
        int answer;
        int result;
    };
    // After No the dialog stays open and Run cancels it, hence IDCANCEL; after Yes accept() goes
    // through. The file must survive the No round, or the Yes round would have no question to
    // record.
    for (const Case c :
         {Case{platform::id::No, CEdifExportDlg::IDCANCEL}, Case{platform::id::Yes, CEdifExportDlg::IDOK}}) {
        messages.clear();
        // Queued before the dialog runs, since the question comes up within accept().
        messages.answer(c.answer);
        CEdifExportDlg dialog(existing);
        EXPECT_EQ(Run(dialog, [&] { dialog.accept(); }), c.result) << c.answer;
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, existing + " already exists\nDo you want to replace it?");
        EXPECT_EQ(messages.shown[0].caption, "Write EDIF Schematic File");
    }
}

TEST_F(EdifExportWindow, PathNameFillsTheFieldAndOkGivesTheHeader)
{
    // NEW.EDS is never created while AMP.EDS exists, so the absence of a question at the end shows
    // that OK tests the path now in the field, not the one the dialog opened with.
    const std::string chosen = (folder / "NEW.EDS").string();
    CEdifExportDlg dialog((folder / "AMP.EDS").string());
    std::string startedFrom;
    // Takes the place of a file chooser: it receives the path in the field and returns the new
    // one.
    dialog.choosePath = [&](const std::string& current) -> std::optional<std::string> {
        startedFrom = current;
        return chosen;
    };
    EXPECT_EQ(Run(dialog,
                  [&] {
                      EXPECT_FALSE(FindControl<QPushButton>(dialog, CEdifExportDlg::kHelpButton)->isEnabled());
                      FindControl<QLineEdit>(dialog, CEdifExportDlg::kAuthorField)->setText("Ada");
                      FindControl<QPlainTextEdit>(dialog, CEdifExportDlg::kCommentsField)->setPlainText("one\ntwo");
                      // click() runs its handler before it returns, so the field already holds the
                      // chosen path when accept() reads it.
                      FindControl<QPushButton>(dialog, CEdifExportDlg::kPathButton)->click();
                      dialog.accept();
                  }),
              CEdifExportDlg::IDOK);
    EXPECT_EQ(startedFrom, (folder / "AMP.EDS").string());
    EXPECT_EQ(dialog.PathName(), chosen);
    const EdifHeader header = EdifHeaderFromDialog(dialog.Author(), dialog.Comments(), "5.0");
    EXPECT_EQ(header.author, "Ada");
    EXPECT_EQ(header.comments, "one\r\ntwo");
    EXPECT_TRUE(messages.shown.empty());
}

TEST(EdifExportRules, CommentLineEndsBecomeCrLf)
{
    // In the fourth case the CR LF pair stays one line end, while the lone CR and the lone LF each
    // become CR LF, giving three line ends and not four.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"", ""}, {"a", "a"}, {"a\nb", "a\r\nb"}, {"a\r\nb\rc\n", "a\r\nb\r\nc\r\n"}, {"\n\n", "\r\n\r\n"}};
    for (const auto& c : cases)
        EXPECT_EQ(EdifHeaderFromDialog("", c.typed, "").comments, c.stored) << c.typed;
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
