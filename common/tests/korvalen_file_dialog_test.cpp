// The file dialog with its recent-folder list, driven offscreen.
#include "common/korvalen_file_dialog.h"

#include "platform/registry.h"
#include "testsupport/temporary_hive.h"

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
    QTimer::singleShot(0, [check] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        check(*dialog);
    });
}

struct FileDialogTest : ::testing::Test {
    FileDialogTest()
    {
        base = fs::temp_directory_path() / ("file-dialog-" + std::to_string(::getpid()));
        fs::create_directories(base / "start");
        fs::create_directories(base / "runs");
        std::ofstream(base / "runs" / "rc.out") << "listing\n";
        previous = fs::current_path();
    }
    ~FileDialogTest() override
    {
        std::error_code ignored;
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
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    });
    ASSERT_EQ(dialog.DoModal(), CKorvalenFileDlg::IDOK);
    EXPECT_EQ(dialog.GetPathName(), runs + "/rc.out");
    EXPECT_GT(platform::getProfileInt("Pellmark", "OutFilePaths", runs, 0), 100000);
}

TEST_F(FileDialogTest, ANameOverItsLimitIsRefusedAndCancelChoosesNothing)
{
    CKorvalenFileDlg dialog(true, "", "", "", nullptr, "Pellmark");
    ASSERT_TRUE(dialog.SetRecentFolderSection("OutFilePaths", (base / "runs").string(), true, 25));
    dialog.name_length_limit = 3;
    when_shown([&](QFileDialog& d) {
        d.selectFile(QString::fromStdString((base / "runs" / "rc.out").string()));
        // Refused: a message box shows and the dialog stays.
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
        EXPECT_TRUE(d.isVisible());
        d.reject();
    });
    // The refusal's message box is modal too: close it as it shows.
    QTimer::singleShot(0, [] {
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget(); box && !qobject_cast<QFileDialog*>(box))
                box->close();
        });
    });
    EXPECT_EQ(dialog.DoModal(), CKorvalenFileDlg::IDCANCEL);
    EXPECT_EQ(dialog.GetPathName(), "");
}

} // namespace
} // namespace common

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
