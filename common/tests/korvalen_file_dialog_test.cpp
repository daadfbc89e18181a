// The file dialog with its recent-folder list, driven offscreen.
#include "common/korvalen_file_dialog.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

namespace common {
namespace {

namespace fs = std::filesystem;

// Runs check on the dialog once it shows, then lets it close.
void when_shown(const std::function<void(QFileDialog&)>& check)
{
    // The timer fires once an event loop runs, and here that is the dialog's own modal loop, so
    // when_shown has to be called before DoModal. The lambda copies check because the parameter is
    // gone by the time the timer fires; what check itself captures by reference must live until
    // DoModal returns.
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // ASSERT_NE returns from this lambda alone, so the body of the test goes on after DoModal
        // even when the check stopped here.
        ASSERT_NE(dialog, nullptr);
        check(*dialog);
    });
}

// Gives each test a private folder tree and registry hive. The hive is a member, so it exists
// before the constructor body and outlasts the destructor body.
struct FileDialogTest : ::testing::Test {
    FileDialogTest()
    {
        // The process id in the name keeps test programs that run side by side out of each other's
        // folders.
        base = fs::temp_directory_path() / ("file-dialog-" + std::to_string(::getpid()));
        fs::create_directories(base / "start");
        fs::create_directories(base / "runs");
        std::ofstream(base / "runs" / "rc.out") << "listing\n";
        previous = fs::current_path();
    }
    ~FileDialogTest() override
    {
        std::error_code ignored;
        // The current directory moves back out of the tree before the tree is deleted. The
        // error_code overloads keep a failure here from throwing out of the destructor.
        fs::current_path(previous, ignored);
        fs::remove_all(base, ignored);
    }
    testsupport::TemporaryHive hive;
    fs::path base;
    fs::path previous;
};

TEST_F(FileDialogTest, OpensInTheFolderAskedForAndRemembersTheChosenOne)
{
    const std::string runs = (base / "runs").string(), start = (base / "start").string();
    // Puts runs in the profile with a low stamp. SetRecentFolderSection then enters start, which
    // gives the two items counted below, and the low stamp lets the last check see that choosing a
    // file renewed it.
    platform::writeProfileInt("Pellmark", "OutFilePaths", runs, 100000);
    CKorvalenFileDlg dialog(true, "", "", "Output Files (*.out)|*.out||", nullptr, "Pellmark");
    ASSERT_TRUE(dialog.SetRecentFolderSection("OutFilePaths", start, false, 25));
    dialog.folder_to_select = runs;
    when_shown([&](QFileDialog& d) {
        auto* recent = d.findChild<QComboBox*>("recentFolders");
        ASSERT_NE(recent, nullptr);
        ASSERT_EQ(recent->count(), 2);
        EXPECT_EQ(recent->currentText().toStdString(), runs);
        EXPECT_EQ(d.directory().absolutePath().toStdString(), runs);
        d.selectFile(QString::fromStdString(runs + "/rc.out"));
        // accept is protected in QFileDialog, so it is invoked by name through the meta-object.
        // The direct connection makes it run to its end before the call returns.
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    });
    ASSERT_EQ(dialog.DoModal(), CKorvalenFileDlg::IDOK);
    EXPECT_EQ(dialog.GetPathName(), runs + "/rc.out");
    EXPECT_GT(platform::getProfileInt("Pellmark", "OutFilePaths", runs, 0), 100000);
}

TEST_F(FileDialogTest, TellsWhichFilterWasChosenCountingFromOne)
{
    const std::string runs = (base / "runs").string();
    // The three filters share one pattern and differ in their labels, so the index can't be worked
    // out from the pattern or from the extension of the saved file.
    const std::string filter = "Current (*.DWG)|*.DWG|Older (*.DWG)|*.DWG|Oldest (*.DWG)|*.DWG||";
    for (const int chosen : {1, 3}) {
        CKorvalenFileDlg dialog(false, "DWG", "", filter, nullptr, "Pellmark");
        EXPECT_EQ(dialog.GetFilterIndex(), 0) << "nothing chosen yet";
        when_shown([&](QFileDialog& d) {
            // Qt's list counts from 0 and GetFilterIndex from 1: chosen 3 selects entry 2,
            // "Oldest", and must come back as 3.
            d.selectNameFilter(d.nameFilters().at(chosen - 1));
            d.selectFile(QString::fromStdString(runs + "/saved.DWG"));
            QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
        });
        ASSERT_EQ(dialog.DoModal(), CKorvalenFileDlg::IDOK);
        EXPECT_EQ(dialog.GetFilterIndex(), chosen);
    }
}

// A save asks before naming a file that exists, unless told not to (a file
// that takes one more part rather than being replaced).
TEST_F(FileDialogTest, ASaveOverAnExistingFileAsksUnlessToldNotTo)
{
    const std::string existing = (base / "runs" / "rc.out").string();
    for (const bool confirm : {true, false}) {
        CKorvalenFileDlg dialog(false, "out", "", "Output Files (*.out)|*.out||", nullptr, "Pellmark");
        dialog.confirm_overwrite = confirm;
        // Declared outside the callback because it is set while the dialog is up and read after
        // DoModal has returned.
        bool asks = false;
        when_shown([&](QFileDialog& d) {
            // Qt words the option as a negative, so a dialog that asks is one where it is not set.
            asks = !d.testOption(QFileDialog::DontConfirmOverwrite);
            d.selectFile(QString::fromStdString(existing));
            // With the question turned on, accept would open a message box that nothing here
            // answers, so that round reads the option and rejects. The other round really accepts
            // the existing file.
            QMetaObject::invokeMethod(&d, confirm ? "reject" : "accept", Qt::DirectConnection);
        });
        const int answer = dialog.DoModal();
        EXPECT_EQ(asks, confirm);
        if (!confirm) {
            ASSERT_EQ(answer, CKorvalenFileDlg::IDOK) << "taken without a question";
            EXPECT_EQ(dialog.GetPathName(), existing);
        }
    }
}

TEST_F(FileDialogTest, ANameOverItsLimitIsRefusedAndCancelChoosesNothing)
{
    platform::ScopedRecordingMessages messages;
    CKorvalenFileDlg dialog(true, "", "", "", nullptr, "Pellmark");
    ASSERT_TRUE(dialog.SetRecentFolderSection("OutFilePaths", (base / "runs").string(), true, 25));
    // "rc.out" has six characters, well over the limit of 3.
    dialog.name_length_limit = 3;
    when_shown([&](QFileDialog& d) {
        d.selectFile(QString::fromStdString((base / "runs" / "rc.out").string()));
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
        EXPECT_TRUE(d.isVisible()); // refused: the dialog stays
        // After the refusal the modal loop is still running; without this reject DoModal would not
        // return.
        d.reject();
    });
    EXPECT_EQ(dialog.DoModal(), CKorvalenFileDlg::IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), "");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].style, platform::mb::IconError);
    // rfind with start position 0 can match at the very beginning or not at all, which makes it a
    // prefix test. The rest of the message is left unchecked.
    EXPECT_EQ(messages.shown[0].text.rfind("A name for this type of file is limited to 3 characters.", 0), 0u);
}

// A folder that exists opens without a question, whichever form names it;
// only a folder that is gone is asked about.
TEST_F(FileDialogTest, OnlyAFolderThatIsGoneIsAskedAbout)
{
    const std::string runs = (base / "runs").string(), start = (base / "start").string();
    struct Case {
        std::string listed; // the folder to select, as a caller hands it over
        std::string shown;  // the folder the dialog opens in (empty: where it was)
        std::size_t asked;  // questions
    } cases[] = {
        {runs, runs, 0},
        {platform::toStoredPath(runs), runs, 0},
        {platform::toStoredPath(runs) + "\\", runs, 0},
        {(base / "gone").string(), "", 1},
    };
    for (const Case& c : cases) {
        // Entries of the round before would still be listed, so each round starts from an empty
        // section.
        platform::deleteProfileSection("Pellmark", "OutFilePaths");
        platform::writeProfileInt("Pellmark", "OutFilePaths", c.listed, 100000);
        platform::ScopedRecordingMessages messages;
        // Queues the Escape answer in each round, though only the row with the missing folder is
        // expected to use it. The count of questions below tells the rows apart.
        messages.answer(2);
        // Taken before SetRecentFolderSection, which may change the current directory. A stored
        // path mistaken for a relative name would have created its folder here, and the last check
        // of the loop looks for that.
        const fs::path was_current = fs::current_path();
        CKorvalenFileDlg dialog(true, "", "", "", nullptr, "Pellmark");
        ASSERT_TRUE(dialog.SetRecentFolderSection("OutFilePaths", platform::toStoredPath(start), false, 25));
        dialog.folder_to_select = c.listed;
        when_shown([&](QFileDialog& d) {
            if (!c.shown.empty()) {
                EXPECT_EQ(d.directory().absolutePath().toStdString(), c.shown) << c.listed;
            }
            d.reject();
        });
        EXPECT_EQ(dialog.DoModal(), CKorvalenFileDlg::IDCANCEL);
        ASSERT_EQ(messages.custom_shown.size(), c.asked) << c.listed;
        if (c.asked > 0) {
            // The question names the folder exactly as it was handed over.
            EXPECT_EQ(messages.custom_shown[0].text, "The path\r\n" + c.listed + "\r\nwas not found.");
        }
        EXPECT_FALSE(fs::exists(was_current / platform::toStoredPath(start))) << "made in " << was_current;
    }
}

// Folders that are gone, and what the user answers to the question.
TEST_F(FileDialogTest, AMissingFolderGoesOnlyWhenTheUserRemovesIt)
{
    const std::string start = (base / "start").string(), gone = (base / "gone").string();
    struct Case {
        std::vector<int> answers;
        bool start_gone;
        int listed_after; // items in the list once the dialog shows
        bool gone_kept;   // in the profile afterwards
    } cases[] = {
        {{2}, false, 2, true},          // Escape: the list stays as it was
        {{1001, 2}, false, 2, true},    // Try Again, then Escape
        {{1002}, false, 1, false},      // Remove Path: the next folder shows
        {{1002, 1002}, true, 0, false}, // every folder gone: an empty, greyed list
    };
    for (const Case& c : cases) {
        platform::deleteProfileSection("Pellmark", "OutFilePaths");
        platform::writeProfileInt("Pellmark", "OutFilePaths", gone, 100000);
        platform::ScopedRecordingMessages messages;
        // Answers are used up in order, one for each question. In the row {1001, 2} Try Again
        // leads to a second question, which Escape ends.
        for (int a : c.answers)
            messages.answer(a);
        CKorvalenFileDlg dialog(true, "", "", "", nullptr, "Pellmark");
        ASSERT_TRUE(dialog.SetRecentFolderSection("OutFilePaths", start, false, 25));
        // Removed after SetRecentFolderSection has entered it, so the list holds two missing
        // folders. Remove Path then takes away first gone and then start, leaving 0 items.
        if (c.start_gone)
            fs::remove(base / "start");
        dialog.folder_to_select = gone;
        when_shown([&](QFileDialog& d) {
            auto* recent = d.findChild<QComboBox*>("recentFolders");
            ASSERT_NE(recent, nullptr);
            EXPECT_EQ(recent->count(), c.listed_after);
            EXPECT_EQ(recent->isEnabled(), c.listed_after > 0);
            if (c.listed_after == 0) {
                EXPECT_EQ(recent->currentIndex(), -1);
            }
            d.reject();
        });
        EXPECT_EQ(dialog.DoModal(), CKorvalenFileDlg::IDCANCEL);
        EXPECT_EQ(messages.custom_shown.size(), c.answers.size());
        // The default of -1 stands for an entry that isn't there, so a result other than -1 means
        // the folder was kept.
        EXPECT_EQ(platform::getProfileInt("Pellmark", "OutFilePaths", gone, -1) != -1, c.gone_kept);
        ASSERT_FALSE(messages.custom_shown.empty());
        EXPECT_EQ(messages.custom_shown[0].buttons, (std::vector<std::string>{"Try Again", "Remove Path"}));
        // Restores what the start_gone row deleted, so the rows don't depend on their order; in
        // the other rounds the folder exists and nothing changes.
        fs::create_directories(base / "start");
    }
}

} // namespace
} // namespace common

// The tests build widgets, and Qt requires a QApplication to exist before the first of them.
KORVALEN_TEST_APPLICATION(QApplication);
