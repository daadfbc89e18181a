// The Part Browser, Find, Update Cache and User Property Help windows run
// offscreen through the browser's widget user interface.
#include "browser/automation/part_browser.h"
#include "browser/netlist/browser_app.h"
#include "browser/partbrowser/tests/catalog_fixture.h"
#include "browser/partbrowser/ui/part_browser_dialog.h"
#include "browser/partbrowser/ui/part_find_dialog.h"
#include "browser/partbrowser/ui/update_cache_dialog.h"
#include "browser/partbrowser/ui/user_prop_help_dialog.h"
#include "browser/tests/fake_drawing.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "common/dialogs/ui/sorted_lists.h"
#include "platform/message_service.h"
#include "testsupport/event_wait.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace browser;
using namespace browser::testing_catalog;
using korvalen::FindControl;

namespace {

int Ink(const QImage& picture)
{
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink += picture.pixel(x, y) != qRgb(255, 255, 255);
    return ink;
}

struct Window {
    CatalogRoot root;
    PartBrowserMemory memory;
    PartBrowserModel model;
    EditorMenu menu{{"Browse...", "R1K"}};
    std::vector<std::string> appPreferred = std::vector<std::string>(8);
    std::vector<std::string> started;
    std::vector<std::string> edited;
    bool shift = false;
    std::unique_ptr<CPartBrowserDlg> dialog;
    explicit Window(const std::string& name) : root(name), model(root.catalog(), root.folder, memory)
    {
        EXPECT_TRUE(model.Open());
        PartBrowserServices services;
        services.billboardName = name + std::to_string(::getpid());
        services.startProgram = [this](const std::string& program, const std::vector<std::string>& args) {
            started.push_back(program + " " + args.at(0));
            return true;
        };
        services.shiftHeld = [this] { return shift; };
        services.openInTextEditor = [this](const std::string& library, const std::string& searchText) {
            edited.push_back(library + "|" + searchText);
            return true;
        };
        dialog = std::make_unique<CPartBrowserDlg>(model, menu, appPreferred, services);
        dialog->resize(700, 450);
        dialog->show();
    }
};

} // namespace

TEST(PartBrowserWindow, PreviewShowsTheChosenPartsSymbol)
{
    platform::ScopedRecordingMessages messages;
    Window w("pbw_preview");
    EXPECT_FALSE(w.dialog->preview().empty());
    EXPECT_GT(Ink(w.dialog->PreviewPicture()), 50);
    auto* parts = FindControl<QListWidget>(*w.dialog, 1013);
    ASSERT_EQ(parts->count(), 3);
    EXPECT_EQ(FindControl<QLabel>(*w.dialog, 1016)->text(), "3");
    FindControl<QListWidget>(*w.dialog, 1005)->setCurrentRow(1);
    EXPECT_EQ(w.model.partNumber(), "1N4148");
    EXPECT_EQ(parts->count(), 2);
    EXPECT_GT(Ink(w.dialog->PreviewPicture()), 20);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(PartBrowserWindow, TypedKeyOpensFindAndFindSelectsTheRecord)
{
    platform::ScopedRecordingMessages messages;
    Window w("pbw_find");
    auto* parts = FindControl<QListWidget>(*w.dialog, 1013);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "B");
    QApplication::sendEvent(parts, &press);
    CPartFindDlg* find = w.dialog->findDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    auto* text = FindControl<QLineEdit>(*find, 1186);
    EXPECT_EQ(text->text(), "B");
    text->setText("european");
    FindControl<QPushButton>(*find, 1189)->click();
    EXPECT_EQ(w.model.partNumber(), "BC547");
    EXPECT_EQ(parts->currentRow(), 2);
    text->setText("Rectifier");
    FindControl<QPushButton>(*find, 1185)->click();
    EXPECT_EQ(w.model.partNumber(), "1N4001");
    EXPECT_EQ(FindControl<QListWidget>(*w.dialog, 1005)->currentRow(), 1);
    // Ctrl+F shows Find with its text unchanged; keys that are no letter
    // or digit stay with the list.
    FindControl<QPushButton>(*find, 1621)->click();
    EXPECT_FALSE(find->isVisible());
    EXPECT_FALSE(w.dialog->TypedKey(Qt::Key_Minus, Qt::NoModifier, "-"));
    EXPECT_TRUE(w.dialog->TypedKey(Qt::Key_F, Qt::ControlModifier, {}));
    EXPECT_EQ(text->text(), "Rectifier");
    EXPECT_TRUE(find->isVisible());
    // Find takes the selected part's number.
    w.dialog->OnFind();
    EXPECT_EQ(text->text(), "1N4001");
}

TEST(PartBrowserWindow, PreferredPartsReachTheMenuOnDoneOnly)
{
    platform::ScopedRecordingMessages messages;
    {
        Window w("pbw_done");
        FindControl<QPushButton>(*w.dialog, 1010)->click();
        FindControl<QPushButton>(*w.dialog, 1067)->click();
        EXPECT_EQ(w.dialog->result(), QDialog::Rejected);
        EXPECT_EQ(w.menu.items, (std::vector<std::string>{"Browse...", "R1K", "2N2222"}));
        EXPECT_EQ(w.appPreferred[1], "2N2222");
    }
    Window w("pbw_close");
    FindControl<QPushButton>(*w.dialog, 1010)->click();
    w.dialog->reject();
    EXPECT_EQ(w.menu.items, (std::vector<std::string>{"Browse...", "R1K"}));
}

TEST(PartBrowserWindow, EditModelHandsThePartToTheModelToolAndDoneClosesTheBrowser)
{
    platform::ScopedRecordingMessages messages;
    Window w("pbw_model");
    w.dialog->OnEditModel();
    ModelEditorBillboard& board = w.dialog->billboard();
    EXPECT_EQ(board.state(), ModelEditorBillboard::kEditModel);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(board.memory().data()) + 516), "Q2N2222");
    EXPECT_TRUE(w.dialog->timerRunning());
    // Without the model tool installed the browser says so.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("The model tool Shelvrin is not installed"), std::string::npos);
    EXPECT_TRUE(w.started.empty());
    // The library then opens in the text editor at the part's header.
    EXPECT_EQ(w.edited, (std::vector<std::string>{"..\\lib\\bipolar.lib|*SRC=Q2N2222;Q2N2222"}));
    // Installed, it is started with the shared memory's name.
    std::filesystem::create_directories(w.root.folder + "pr");
    std::ofstream(w.root.folder + "pr/Shelvrin") << "#!/bin/sh\n";
    w.dialog->OnEditModel();
    ASSERT_EQ(w.started.size(), 1u);
    EXPECT_EQ(w.edited.size(), 1u);
    EXPECT_EQ(w.started[0], w.root.folder + "pr/Shelvrin /fpbw_model" + std::to_string(::getpid()));
    board.SetState(ModelEditorBillboard::kDone);
    w.dialog->OnTimer();
    EXPECT_FALSE(w.dialog->timerRunning());
    EXPECT_EQ(w.dialog->result(), QDialog::Rejected);
    EXPECT_EQ(board.state(), ModelEditorBillboard::kIdle);
}

TEST(PartBrowserWindow, ClosingWhileTheModelToolRunsResetsTheSharedFlag)
{
    platform::ScopedRecordingMessages messages;
    Window w("pbw_closetimer");
    w.shift = true;
    w.dialog->OnEditModel();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(w.started.empty());
    EXPECT_EQ(w.edited.size(), 1u);
    EXPECT_TRUE(w.dialog->timerRunning());
    w.dialog->reject();
    EXPECT_FALSE(w.dialog->timerRunning());
    EXPECT_EQ(w.dialog->billboard().state(), ModelEditorBillboard::kIdle);
}

TEST(WidgetBrowserUi, DoBrowsePlacesTheChosenPartAndUpdateCacheFillsItsLists)
{
    platform::ScopedRecordingMessages messages;
    CatalogRoot root("pbw_dobrowse");
    WidgetBrowserUi ui;
    std::vector<std::string> seen;
    ui.runModal = [&seen](QDialog& dialog) {
        seen.push_back(dialog.windowTitle().toStdString());
        if (auto* browser = dynamic_cast<CPartBrowserDlg*>(&dialog)) {
            FindControl<QListWidget>(dialog, 1013)->setCurrentRow(1);
            FindControl<QPushButton>(dialog, 1591)->click(); // Part Bin Editor
            browser->accept();
            return static_cast<int>(dialog.result());
        }
        if (auto* cache = dynamic_cast<CUpdateCacheDlg*>(&dialog)) {
            EXPECT_EQ(cache->unchangedList()->count(), 1);
            EXPECT_EQ(cache->changedList()->count(), 1);
            EXPECT_EQ(cache->notInDatabaseList()->count(), 1);
            if (cache->changedList()->count() == 1) {
                EXPECT_EQ(cache->changedList()->item(0)->text().toStdString(), "m \tQ2\tQ2N3904");
                EXPECT_TRUE(cache->changedList()->item(0)->isSelected());
            }
            cache->accept();
            return static_cast<int>(dialog.result());
        }
        return 0;
    };
    CBrowserApp app;
    app.SetUi(&ui);
    browsertest::Drawing d(app);
    EditorMenu menu{{"Browse..."}};
    const int first = d.doc->DoBrowse(&menu);
    ASSERT_GE(first, 0);
    EXPECT_EQ(d.doc->partAt(first)->name, "Q2N3904");
    EXPECT_NE(d.doc->partAt(first)->symbolPath.find("symlib.sym\\q"), std::string::npos);
    // The Part Bin Editor button handed the drawing the chosen part and its symbol.
    ASSERT_EQ(d.fake->partsBinTexts.size(), 4u);
    EXPECT_EQ(d.fake->partsBinTexts[2].substr(0, 7), "2N3904 ");
    EXPECT_NE(d.fake->partsBinTexts[3].find("symlib.sym\\q"), std::string::npos);
    // A second part, then the library changes under the first.
    ui.partBrowserMemory.part = 0;
    ui.runModal = [runModal = ui.runModal](QDialog& dialog) {
        if (auto* browser = dynamic_cast<CPartBrowserDlg*>(&dialog)) {
            browser->accept();
            return static_cast<int>(dialog.result());
        }
        return runModal(dialog);
    };
    const int second = d.doc->DoBrowse(&menu);
    ASSERT_GE(second, 0);
    Part* orphan = d.doc->CreatePart('Q', 0);
    orphan->name = "QNOWHERE";
    orphan->deletedState = 0;
    orphan->modelIndex = d.doc->models.FindOrAddModel("QNOWHERE");
    std::ofstream(root.folder + "lib/bipolar.lib", std::ios::binary)
        << "*SRC=Q2N2222;Q2N2222;BJTs;NPN general purpose\r\n.MODEL Q2N2222 NPN (BF=200 IS=1E-14)\r\n*****\r\n"
        << "*SRC=Q2N3904;Q2N3904;BJTs;Small signal\r\n.MODEL Q2N3904 NPN (BF=150 IS=6E-15)\r\n*****\r\n";
    d.doc->partAt(first)->refDes = "Q2";
    d.doc->partAt(second)->refDes = "Q1";
    EXPECT_EQ(ui.RunDialog(*d.doc, PartBrowser::kUpdateCacheDialog, -1), platform::id::Ok);
    // Apply took the library's values: a second look finds nothing changed.
    UpdateCacheModel again(*d.doc, InstallDirectory());
    again.Classify();
    EXPECT_TRUE(again.changed().empty());
    EXPECT_EQ(again.unchanged().size(), 2u);
    EXPECT_EQ(d.fake->dirtyMarks, 1);
    EXPECT_EQ(seen.front(), "Part Browser");
}

TEST(WidgetBrowserUi, TheBrowserForwardsTheDrawingsIdleStepsUntilItBecomesActive)
{
    platform::ScopedRecordingMessages messages;
    CatalogRoot root("pbw_idle");
    WidgetBrowserUi ui;
    CBrowserApp app;
    app.SetUi(&ui);
    browsertest::Drawing d(app);
    browsertest::FakeDrawing& fake = *d.fake;
    std::vector<std::vector<int>> passes;
    bool loopDrove = false, forwardingAfter = true, timerAfter = true;
    ui.runModal = [&](QDialog& dialog) {
        auto* browser = dynamic_cast<CPartBrowserDlg*>(&dialog);
        if (!browser) {
            ADD_FAILURE() << "not the Part Browser";
            return 0;
        }
        EXPECT_TRUE(browser->idleForwarding());
        EXPECT_TRUE(browser->idleTimerRunning());
        for (int busy : {2, 0, 7}) {
            fake.idleCounts.clear();
            fake.idleSteps = busy;
            browser->OnKickIdle();
            passes.push_back(fake.idleCounts);
        }
        // The dialog's event loop asks on its own.
        fake.idleCounts.clear();
        loopDrove = korvalen::test::WaitForEvent([&] { return !fake.idleCounts.empty(); });
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(browser, &activate);
        forwardingAfter = browser->idleForwarding();
        timerAfter = browser->idleTimerRunning();
        fake.idleCounts.clear();
        browser->OnKickIdle();
        EXPECT_TRUE(fake.idleCounts.empty()) << "nothing forwarded once active";
        browser->reject();
        return static_cast<int>(dialog.result());
    };
    EditorMenu menu{{"Browse..."}};
    d.doc->DoBrowse(&menu);
    EXPECT_EQ(passes, (std::vector<std::vector<int>>{{0, 1, 2}, {0}, {0, 1, 2, 3, 4}}));
    EXPECT_TRUE(loopDrove);
    EXPECT_FALSE(forwardingAfter);
    EXPECT_FALSE(timerAfter);
}

TEST(PartBrowserWindow, ABrowserNotOpenedFromADrawingForwardsNoIdle)
{
    platform::ScopedRecordingMessages messages;
    Window w("pbw_noidle");
    EXPECT_FALSE(w.dialog->idleForwarding());
    EXPECT_FALSE(w.dialog->idleTimerRunning());
}

TEST(UserPropertyHelp, ShowsTheFileUnderItsHeading)
{
    const std::string path = ::testing::TempDir() + "uph_help.rtf";
    std::ofstream(path) << "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Gain: 100\\par Offset: 1\\'b5V \\u937?}";
    CUserPropHelpDlg dialog(path, "OPAMP");
    EXPECT_EQ(FindControl<QLineEdit>(dialog, 1370)->text(), "Help for OPAMP:");
    EXPECT_EQ(dialog.body()->toPlainText(), QString::fromUtf8("Gain: 100\nOffset: 1\xC2\xB5V \xCE\xA9"));
    EXPECT_EQ(dialog.body()->palette().color(QPalette::Base), QColor(255, 255, 226));
    CUserPropHelpDlg missing(path + ".absent", "X");
    EXPECT_TRUE(missing.body()->toPlainText().isEmpty());
}

KORVALEN_TEST_APPLICATION(QApplication);
