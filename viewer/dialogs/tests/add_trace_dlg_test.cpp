// What the Add Waveform window decides itself: the Browse menu's enabled
// items and that it shows the model's state after the user's choices.
#include "recording_filter.h"

#include "common/ipc_billboard.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/suite_link.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <unistd.h>

namespace addtrace_test {
namespace {

// Hands the dialog one recording filter whatever program ID it asks for, so a test can change the
// filter's answers while the dialog has it open.
class TestDialog : public viewerdlg::CAddTraceDlg {
public:
    using CAddTraceDlg::CAddTraceDlg;
    std::shared_ptr<RecordingFilter> filter = std::make_shared<RecordingFilter>();
    std::shared_ptr<platform::Dispatch> CreateFilter(const std::string&) override { return filter; }
};

class AddTraceDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the tests address the Browse menu's actions by position, 0 for the
        // live run, 1 for the project and 2 for output files.
        viewerdlg::FilterList list;
        list.LoadFrom({}, {{"Trova.MirrelFilter", "Active Simtrel Simulation"},
                           {"Trova.PellmarkFilter/ProjFile", "Active Project Output File"},
                           {"Trova.PellmarkFilter", "Spice Output Files (.OUT)"}});
        dialog.Model().LoadFilterListFrom(list);
    }
    void set_project(const std::string& circuit)
    {
        // An empty circuit name stands for a launcher without a project; the folder alone does not
        // enable the project entry.
        link.Billboard().setText(IpcBillboard::kCircuitName, circuit);
        link.Billboard().setText(IpcBillboard::kProjectFolder, "C:\\work\\");
    }
    template <typename T>
    T* child(const QString& text)
    {
        // Gives the first widget of the type whose text matches exactly, or null, so callers
        // assert on the result before using it.
        for (T* w : dialog.findChildren<T*>())
            if (w->text() == text)
                return w;
        return nullptr;
    }

    // The members are built in the order they stand: the link needs the presence, shell and block
    // name, and the dialog, built last and destroyed first, needs the program and the link.
    testsupport::TemporaryHive hive;
    struct Present : graphdoc::LauncherPresence {
        bool IsLauncherRunning() override { return true; }
    } presence;
    graphdoc::RecordingViewerShell shell;
    // The launcher's mailbox, a block of this test's own.
    std::string block = "addtrace-" + std::to_string(::getpid());
    // The block name carries the process ID, so test processes running side by side do not share a
    // mailbox.
    graphdoc::SuiteLink link{presence, shell, block};
    // Runs as a member initializer, so the billboard is open before the dialog is built; the
    // Browse test asserts the result.
    bool opened = link.OpenBillboard(block) != graphdoc::BillboardOpen::Failed;
    graphdoc::ViewerProgram program{&shell};
    TestDialog dialog{program, &link, "/opt/pv"};
};

TEST_F(AddTraceDialog, BrowseOffersTheLiveRunAndTheProjectOnlyWhenTheLauncherHasThem)
{
    const struct {
        bool running;
        const char* circuit;
        bool live_enabled, project_enabled;
    } cases[] = {
        {false, "", false, false}, {true, "", true, false}, {false, "rc", false, true}, {true, "rc", true, true}};
    // The rows are the four combinations of run and project, which shows that neither entry
    // depends on the other. The output file entry stays enabled in all four.
    for (const auto& c : cases) {
        ASSERT_TRUE(opened);
        link.Billboard().setByte(IpcBillboard::kSimulatorRunning, c.running);
        set_project(c.circuit);
        // The caller owns the menu; a fresh one is built for each row because the enabled states
        // are set while building.
        std::unique_ptr<QMenu> menu(dialog.BuildBrowseMenu());
        const auto actions = menu->actions();
        ASSERT_EQ(actions.size(), 3);
        EXPECT_EQ(actions[0]->text(), "Active Simtrel Simulation");
        EXPECT_EQ(actions[0]->isEnabled(), c.live_enabled) << c.running << c.circuit;
        EXPECT_EQ(actions[1]->isEnabled(), c.project_enabled) << c.running << c.circuit;
        EXPECT_TRUE(actions[2]->isEnabled());
    }
}

TEST_F(AddTraceDialog, ShowsTheOpenSourceAndEnablesAddForALeafVector)
{
    std::unique_ptr<QMenu> menu(dialog.BuildBrowseMenu());
    menu->actions()[2]->trigger();
    auto* add = child<QPushButton>("Add");
    ASSERT_NE(add, nullptr);
    const auto boxes = dialog.findChildren<QComboBox*>();
    bool source_shown = false, type_shown = false;
    // Looks through all combo boxes for the two texts, so the test does not depend on the order of
    // the boxes in the window.
    for (QComboBox* box : boxes) {
        source_shown = source_shown || box->currentText() == "/work/rc.out";
        type_shown = type_shown || box->currentText() == "tran1";
    }
    EXPECT_TRUE(source_shown);
    EXPECT_TRUE(type_shown);
    EXPECT_TRUE(add->isEnabled());
    // A folder item turns Add off.
    dialog.filter->vectors["tran1"] = "v(1:x1)";
    // Selecting the analysis makes the model fetch the vector list again, which brings in the new
    // name. Its ":x1" part puts it under a folder, so the tree has one top item with the vector as
    // its child.
    dialog.Model().SelectAnalysis(1);
    QTreeWidget* y_tree = dialog.findChildren<QTreeWidget*>().front();
    ASSERT_EQ(y_tree->topLevelItemCount(), 1);
    y_tree->setCurrentItem(y_tree->topLevelItem(0)->child(0));
    EXPECT_TRUE(add->isEnabled());
    y_tree->setCurrentItem(y_tree->topLevelItem(0));
    EXPECT_FALSE(add->isEnabled());
}

TEST_F(AddTraceDialog, KeysGoToTheMainFrameButThoseTheDialogNeeds)
{
    std::vector<int> shortcuts;
    QStringList hot_keys;
    dialog.shortcut_handler = [&](int key, Qt::KeyboardModifiers) {
        shortcuts.push_back(key);
        return key == Qt::Key_F5;
    };
    dialog.hot_key_handler = [&](const QString& c) {
        hot_keys << c;
        return c == "r";
    };
    // Keys are sent to a child widget, as they arrive when the tree has the focus.
    QTreeWidget* tree = dialog.findChildren<QTreeWidget*>().front();
    const struct {
        int key;
        const char* text;
    } cases[] = {{Qt::Key_F5, ""},   {Qt::Key_R, "r"},     {Qt::Key_Q, "q"},     {Qt::Key_Tab, "\t"},
                 {Qt::Key_Down, ""}, {Qt::Key_Space, " "}, {Qt::Key_Escape, ""}, {Qt::Key_Shift, ""}};
    for (const auto& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        // sendEvent delivers before it returns, so both lists are complete after the loop.
        QApplication::sendEvent(tree, &press);
    }
    // The shortcut handler is asked first and takes F5, which therefore never reaches the hot
    // keys. R and Q are refused there and passed on as text. Tab, Down, Space, Escape and Shift
    // reach neither handler.
    EXPECT_EQ(shortcuts, (std::vector<int>{Qt::Key_F5, Qt::Key_R, Qt::Key_Q}));
    EXPECT_EQ(hot_keys, (QStringList{"r", "q"}));
}

} // namespace
} // namespace addtrace_test

KORVALEN_TEST_APPLICATION(QApplication);
