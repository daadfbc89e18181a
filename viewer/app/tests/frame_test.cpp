// The viewer's application object and main frame in one process, under the
// offscreen platform and a private session bus: start-up, graph windows,
// opening and closing with their questions, the Command and Output windows,
// the shortcuts, printing to PDF compared with the screen, and a second
// start handing its files to the first.
#include "viewer/app/document_commands.h"
#include "viewer/app/ui/child_frame.h"
#include "viewer/app/ui/graph_printing.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/app/ui/print_preview.h"
#include "viewer/app/ui/trova_app.h"
#include "viewer/dialogs/ui/graph_view.h"

#include "platform/device_context.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testsupport/modal_answer.h"
#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/suite_link.h"
#include "viewer/graph/graph_plot.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTimer>

#include "testsupport/test_main.h"
#include "viewer/app/tests/running_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace trova {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFrameWave = "let t = vector(100)\r\nlet v = sin(t / 8)\r\nplot v";
// Run after kFrameWave in the same graph, this adds a second plot beside the first.
constexpr const char* kSecondPlot = "newplot second\r\nlet u = vector(100)\r\nlet w = cos(u / 5) * 2\r\nplot w";

// All tests here share this folder and nothing empties it, so files of an earlier run may still
// lie there. A test that needs a name to be free removes the file first.
fs::path scratch(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / "trova_frame_test";
    fs::create_directories(folder);
    return folder / name;
}

struct Viewer : RunningViewer {
    // A graph file with one plot.
    std::string saved_graph(const std::string& name)
    {
        // The document is made directly from the program object, without File New, and is gone
        // when the function returns. Only the file remains, which the caller opens through the
        // application.
        graphdoc::CTrovaDoc doc(app->Program());
        doc.OnNewDocument();
        doc.Bridge()->ExecuteShown(kFrameWave);
        const std::string path = scratch(name).string();
        // A function that returns a value cannot use ASSERT, so a failed save is recorded here and
        // the path is returned all the same.
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> t;
        for (const graphdoc::CTrovaDoc* d : app->Program().Documents())
            t.push_back(d->Title());
        return t;
    }
};

TEST_F(Viewer, StartShowsOneGraphAndTheScriptWindowsShareTheBottomRow)
{
    EXPECT_TRUE(frame().isVisible());
    EXPECT_TRUE(frame().PollRunning());
    EXPECT_EQ(titles(), std::vector<std::string>{"Graph1"});
    ASSERT_NE(app->GetActiveDocument(), nullptr);
    QDockWidget* output = frame().OutputWindow();
    QDockWidget* command = frame().CommandWindow();
    EXPECT_EQ(frame().dockWidgetArea(output), Qt::BottomDockWidgetArea);
    EXPECT_EQ(frame().dockWidgetArea(command), Qt::BottomDockWidgetArea);
    // Equal tops and different left edges mean that the two windows stand side by side. Stacked
    // they would differ in y, and as tabs they would share their place.
    EXPECT_LT(output->x(), command->x());
    EXPECT_EQ(output->y(), command->y());
    EXPECT_EQ(frame().StatusText(), "For Help, press F1.");
}

TEST_F(Viewer, FileNewAddsAGraphWindowThatBecomesActive)
{
    // File New goes through the menu action, so its connection to the application is tested too.
    frame().Command(cmd::FileNew)->trigger();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Graph1", "Graph2"}));
    EXPECT_EQ(active().Title(), "Graph2");
    EXPECT_EQ(frame().ChildFramesOf(active()).size(), 1u);
}

TEST_F(Viewer, OpeningAGraphFileClosesTheEmptyGraph)
{
    const std::string path = saved_graph("one.grf");
    graphdoc::CTrovaDoc* opened = app->OpenDocumentFile(path);
    ASSERT_NE(opened, nullptr);
    // The untouched Graph1 must be gone once the file is open, which leaves the file's graph alone
    // in the list.
    EXPECT_EQ(titles(), std::vector<std::string>{"one.grf"});
    EXPECT_EQ(opened->PlotCount(), 1);
    ASSERT_FALSE(app->RecentFiles().empty());
    EXPECT_EQ(app->RecentFiles().front(), path);
    // Opening it again gives the same document.
    EXPECT_EQ(app->OpenDocumentFile(path), opened);
    // Documents are found by title without regard to upper and lower case.
    EXPECT_EQ(app->FindDocument("ONE.GRF"), opened);
    EXPECT_EQ(app->FindDocument("two.grf"), nullptr);
}

TEST_F(Viewer, AFileThatIsNoGraphLeavesTheGraphsAsTheyWere)
{
    const fs::path bad = scratch("bad.grf");
    // The temporary stream is closed at the end of this statement, so the text is on the disk
    // before the file is opened.
    std::ofstream(bad) << "not a graph";
    EXPECT_EQ(app->OpenDocumentFile(bad.string()), nullptr);
    EXPECT_FALSE(messages.shown.empty());
    // The failed open must neither close the empty graph, as a successful one does, nor leave a
    // half-made document in the list.
    EXPECT_EQ(titles(), std::vector<std::string>{"Graph1"});
}

TEST_F(Viewer, OutputFileWithNoGraphOpenMakesAGraphFirst)
{
    app->CloseAllDocuments(false);
    ASSERT_TRUE(titles().empty());
    // The file does not exist, so nothing is opened, yet the graph that was to receive it has been
    // made by then. It is called Graph1 again although an earlier Graph1 was closed.
    EXPECT_EQ(app->OpenDocumentFile("/nowhere/RC.OUT"), nullptr);
    EXPECT_EQ(titles(), std::vector<std::string>{"Graph1"});
}

// The answers are set before each close because the question is asked while close() runs. Cancel
// has to keep both the window and the graph, so that the same graph can be closed again with No.
TEST_F(Viewer, ClosingAModifiedGraphAsksFirst)
{
    active().Bridge()->ExecuteShown(kFrameWave);
    ASSERT_TRUE(active().IsModified());
    // Only the document is unsaved here, not the preferences a run may touch.
    app->Program().Preferences().Save();
    messages.answer(platform::id::Cancel);
    EXPECT_FALSE(frame().close());
    EXPECT_TRUE(frame().isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Save changes to Graph1?");
    messages.answer(platform::id::No);
    EXPECT_TRUE(frame().close());
    EXPECT_TRUE(titles().empty());
}

// Opening a graph and looking at it (selecting its trace, moving its
// cursors) leaves nothing to save, though scripts have run since the
// preferences were read: Exit asks no question.
TEST_F(Viewer, ExitAsksNothingAfterAGraphIsOpenedAndLookedAt)
{
    ASSERT_NE(app->OpenDocumentFile(saved_graph("looked.grf")), nullptr);
    viewerdlg::CGraphView* view = frame().ActiveGraphView();
    ASSERT_NE(view, nullptr);
    // The coordinates come from the plot's own rectangle, so the click falls inside it whatever
    // size the window has.
    const graph::CGraphPlot& plot = *active().CurrentPlot();
    const QPoint middle(plot.left + plot.width / 2, plot.bottom - plot.height / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, QPointF(middle), view->mapToGlobal(QPointF(middle)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &click);
    }
    // Home resets the cursors and the arrow keys move them. Both change what the view shows but
    // must not mark the graph as modified.
    for (int key : {Qt::Key_Home, Qt::Key_Left, Qt::Key_Right}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
    }
    // Earlier messages are dropped, so that only what the closing asks is counted.
    messages.clear();
    EXPECT_TRUE(frame().close());
    // Reports each question with its text, which tells more than a wrong count would.
    for (const auto& asked : messages.shown)
        ADD_FAILURE() << "asked: " << asked.text;
}

// A preference or the graph really changed: Exit asks about it; a
// preference chosen and then chosen back is no change.
TEST_F(Viewer, ExitAsksAboutARealChangeOfAPreferenceOrTheGraph)
{
    ASSERT_NE(app->OpenDocumentFile(saved_graph("changed.grf")), nullptr);
    // Each call tries to close the viewer and gives back the questions that came up. The answer is
    // Cancel, so the viewer stays open with its changes and the lambda can be used again.
    const auto questions_on_exit = [this] {
        messages.clear();
        messages.answer(platform::id::Cancel);
        EXPECT_FALSE(frame().close()) << "Cancel keeps the viewer open";
        std::vector<std::string> texts;
        for (const auto& asked : messages.shown)
            texts.push_back(asked.text);
        return texts;
    };
    // The two rescale items and Clear have to be enabled by their menus first, so both menus are
    // opened before the state is read.
    const auto choose = [this](int id) {
        emit frame().FindTopMenu(QStringLiteral("&Graph"))->aboutToShow();
        emit frame().FindTopMenu(QStringLiteral("&Edit"))->aboutToShow();
        ASSERT_TRUE(frame().Command(id)->isEnabled()) << id;
        frame().Command(id)->trigger();
    };
    choose(doccmd::RescaleLinked);
    EXPECT_EQ(questions_on_exit(), std::vector<std::string>{"Do you want to save your changes to Trace, Grid, Font,"
                                                            "\nand/or Scaling preferences?"});
    // The Cancel before kept the linked mode, so it has to be chosen back here. Tiled is the mode
    // the viewer began with; the preferences are then as they were read, and clearing the graph is
    // the only change left.
    choose(doccmd::RescaleTiled);
    choose(doccmd::Clear);
    EXPECT_EQ(questions_on_exit(), std::vector<std::string>{"Save changes to changed.grf?"})
        << "the rescale mode is as it was: only the graph is asked about";
}

// Each Save As renames the graph at once in the frame's title too, while its
// window stays the active one.
TEST_F(Viewer, TheFrameTitleFollowsEverySaveAs)
{
    graphdoc::CTrovaDoc* opened = app->OpenDocumentFile(saved_graph("first.grf"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(frame().windowTitle().toStdString(), "Trova5 - first.grf");
    for (const char* name : {"a.GRF", "b.GRF"}) {
        const fs::path chosen = scratch(name);
        // With a file of that name still there, the dialog would stop to ask about overwriting it.
        fs::remove(chosen);
        korvalen::test::AnswerNextModal(
            [chosen](QDialog& modal) {
                // The name box is looked up by the object name it has in Qt's own file dialog, so
                // the test relies on the dialog being Qt's and not the platform's.
                auto* dialog = dynamic_cast<QFileDialog*>(&modal);
                ASSERT_NE(dialog, nullptr);
                // The whole path typed in the name box, as a user may type it.
                auto* name_box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name_box, nullptr);
                name_box->setText(QString::fromStdString(chosen.string()));
                // QFileDialog makes accept() protected, while QDialog has it public. The call is
                // virtual, so the file dialog's own version runs and checks the name.
                static_cast<QDialog*>(dialog)->accept();
                // A name the dialog refused ends the save instead of waiting.
                if (dialog->isVisible())
                    dialog->reject();
            },
            &frame());
        // The second argument asks for a new name even though the graph already has a file. The
        // call returns after the dialog has been answered, so the title can be compared at once.
        ASSERT_TRUE(app->SaveDocument(*opened, true)) << name;
        EXPECT_EQ(frame().windowTitle().toStdString(), std::string("Trova5 - ") + name);
    }
}

// Tile Horizontally stacks full-width rows; Tile Vertically puts up to three
// windows side by side as full-height columns; more windows share out over
// whole-square-root columns, the later columns taking more. Each window is
// named by its place: column, row, columns and rows in its column.
TEST_F(Viewer, TilingLaysTheGraphWindowsOutInRowsOrColumns)
{
    // The cell is given in whole steps, so the expected rectangle can be worked out for whatever
    // size the area turns out to have.
    struct Cell {
        int column, row, columns, rows;
    };
    struct Case {
        const char* name;
        int command;
        int windows;
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        {"one window fills the area", cmd::WindowTileVert, 1, {{0, 0, 1, 1}}},
        {"two rows", cmd::WindowTileHorz, 2, {{0, 0, 1, 2}, {0, 1, 1, 2}}},
        {"two columns", cmd::WindowTileVert, 2, {{0, 0, 2, 1}, {1, 0, 2, 1}}},
        {"three rows", cmd::WindowTileHorz, 3, {{0, 0, 1, 3}, {0, 1, 1, 3}, {0, 2, 1, 3}}},
        {"three columns", cmd::WindowTileVert, 3, {{0, 0, 3, 1}, {1, 0, 3, 1}, {2, 0, 3, 1}}},
        {"five vertically: two, then three",
         cmd::WindowTileVert,
         5,
         {{0, 0, 2, 2}, {0, 1, 2, 2}, {1, 0, 2, 3}, {1, 1, 2, 3}, {1, 2, 2, 3}}},
    };
    // A fixed and generous size keeps each cell far larger than the few pixels of slack allowed
    // below.
    frame().resize(1200, 900);
    for (const Case& c : cases) {
        // The cases share one frame, and these two loops bring the number of windows to what the
        // case needs. The counts never fall from one case to the next, but a case added out of
        // order would still get its number.
        while (static_cast<int>(frame().MdiArea()->subWindowList().size()) < c.windows)
            frame().Command(cmd::FileNew)->trigger();
        while (static_cast<int>(frame().MdiArea()->subWindowList().size()) > c.windows) {
            frame().MdiArea()->subWindowList().back()->close();
            // Lets the close finish before the windows are counted again.
            QApplication::processEvents();
        }
        frame().Command(c.command)->trigger();
        const QSize area = frame().MdiArea()->viewport()->size();
        // The list comes in the order the windows were created, and the cells of each case are
        // written in that same order, so entry i of one belongs to entry i of the other.
        const QList<QMdiSubWindow*> windows = frame().MdiArea()->subWindowList();
        ASSERT_EQ(windows.size(), static_cast<qsizetype>(c.cells.size())) << c.name;
        for (qsizetype i = 0; i < windows.size(); ++i) {
            const Cell& cell = c.cells[static_cast<std::size_t>(i)];
            const QRect placed = windows[i]->geometry();
            // For the last of five windows in an area of 1200 by 800, the cell {1, 2, 2, 3} gives
            // x 600, y 533.3 and a size of 600 by 266.7. The slack there is 1 + 3 + 2 = 6 pixels.
            const double width = double(area.width()) / cell.columns;
            const double height = double(area.height()) / cell.rows;
            // Rounded cell sizes may add up to a pixel per step.
            const double slack = 1.0 + cell.rows + cell.columns;
            EXPECT_NEAR(placed.x(), cell.column * width, slack) << c.name << ", window " << i;
            EXPECT_NEAR(placed.y(), cell.row * height, slack) << c.name << ", window " << i;
            EXPECT_NEAR(placed.width(), width, slack) << c.name << ", window " << i;
            EXPECT_NEAR(placed.height(), height, slack) << c.name << ", window " << i;
        }
    }
}

TEST_F(Viewer, ClosingTheGraphWindowClosesItsDocument)
{
    frame().Command(cmd::FileNew)->trigger();
    graphdoc::CTrovaDoc& second = active();
    // The script makes the second graph a modified one; without it the closing would have nothing
    // to ask.
    second.Bridge()->ExecuteShown(kFrameWave);
    messages.answer(platform::id::No);
    frame().ChildFramesOf(second).front()->close();
    QApplication::processEvents();
    EXPECT_EQ(titles(), std::vector<std::string>{"Graph1"});
    // Closing the window and closing its document are one act for the user, so there is one
    // question and not one for each.
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(Viewer, TwoKindsOfChangesAskOnceAndNoDiscardsAll)
{
    active().Bridge()->ExecuteShown(kFrameWave);
    // The text in the Command window is a change beside that of the graph. Two separate questions
    // would be tiresome, so one general question covers both, and No must then let everything go.
    frame().SetCommandText("plot v");
    messages.answer(platform::id::No);
    EXPECT_TRUE(frame().close());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Do you want to save ANY changes?");
}

TEST_F(Viewer, OutputWindowAppendsAndScriptOutputReachesIt)
{
    // Setting the text replaces what was in the window before, which makes the exact comparison
    // possible. Lines go in with carriage return and line feed and come back with the line feed
    // alone.
    frame().SetOutputText("start\r\n");
    frame().AppendOutputText("one\r\n");
    frame().AppendOutputText("two\r\n");
    EXPECT_EQ(frame().OutputText(), "start\none\ntwo\n");
    active().Bridge()->ExecuteShown("let a = 7\r\nprint a");
    EXPECT_NE(frame().OutputText().find("7"), std::string::npos) << frame().OutputText();
}

TEST_F(Viewer, ShortcutKeysFromAnyWindow)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
    };
    const Case cases[] = {
        {Qt::Key_J, Qt::ControlModifier, true}, {Qt::Key_K, Qt::ControlModifier, true},
        {Qt::Key_F, Qt::ControlModifier, true}, {Qt::Key_L, Qt::ControlModifier, true},
        {Qt::Key_J, Qt::NoModifier, false},     {Qt::Key_X, Qt::ControlModifier, false},
    };
    // The rows run on the same frame, one after the other, so their effects remain for the checks
    // after the loop. A key that is not handled has to be reported as such, or other windows would
    // never get it.
    for (const Case& c : cases)
        EXPECT_EQ(frame().OnShortcutKey(c.key, c.modifiers), c.handled) << c.key;
    // Ctrl+J toggled both script windows off.
    EXPECT_FALSE(frame().CommandWindowShown());
    EXPECT_FALSE(frame().OutputWindowShown());
    EXPECT_TRUE(frame().OnShortcutKey(Qt::Key_N, Qt::ControlModifier));
    EXPECT_EQ(titles().size(), 2u);
    app->CloseAllDocuments(false);
    EXPECT_FALSE(frame().OnShortcutKey(Qt::Key_P, Qt::ControlModifier)); // no graph: no preview
}

TEST_F(Viewer, TheGraphWindowShowsTheTrace)
{
    active().Bridge()->ExecuteShown(kFrameWave);
    QWidget* view = frame().ChildFramesOf(active()).front()->View();
    // grab() paints the widget into a picture, so nothing has to appear on a real screen.
    const QImage shot = view->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    int coloured = 0;
    // Saturation runs from 0 to 255, and black, white and every grey have 0. Counting only pixels
    // above 100 finds coloured drawing such as a trace, and passes over a graph drawn in greys
    // alone.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            coloured += c.saturation() > 100 ? 1 : 0;
        }
    EXPECT_GT(coloured, 50);
    // The picture is left in the scratch folder to be looked at; nothing checks it.
    frame().grab().save(QString::fromStdString(scratch("frame.png").string()));
}

// F1 and the Help menu open pages that are installed: the viewer's page in
// the install tree's Help folder, and the pages of the viewer's help folder
// as items of their own, so that no "Empty" item stands in their place.
TEST_F(Viewer, HelpOpensTheInstalledPages)
{
    std::vector<std::string> opened;
    // Stands in for the opening of a page and reports success, so that no error message follows.
    // It records the file with its anchor, if there is one, as "file#anchor".
    app->open_help_file = [&opened](const std::string& file, const std::string& anchor) {
        opened.push_back(anchor.empty() ? file : file + "#" + anchor);
        return true;
    };
    const std::string page = platform::installFolderPath(platform::InstallFolder::Help) + "/Trova5.html";
    for (int command : {cmd::Help, cmd::HelpIndex}) {
        opened.clear();
        frame().Command(command)->trigger();
        // Both commands have to open the page once and without an anchor, since the recorded text
        // is compared with the bare path.
        EXPECT_EQ(opened, std::vector<std::string>{page}) << command;
    }
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
    EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page;

    QMenu* help = frame().FindHelpMenu();
    ASSERT_NE(help, nullptr);
    QStringList items;
    for (QAction* action : help->actions())
        if (!action->isSeparator())
            items << action->text();
    EXPECT_FALSE(items.contains(QStringLiteral("Empty"))) << items.join(", ").toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Plotvane Help"))) << items.join(", ").toStdString();
}

// The launcher names the project folder in the stored form ("C:\\home\\ann\\rc\\");
// the Open dialog starts there without asking whether it exists, and no
// folder named after that text appears in the install tree.
TEST_F(Viewer, TheOpenDialogStartsInTheLaunchersProjectFolder)
{
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folders. The mailbox below is named in the same way.
    const fs::path project = scratch("project-" + std::to_string(::getpid()));
    fs::create_directories(project);
    graphdoc::SuiteLink& link = app->SuiteLinkRef();
    ASSERT_NE(link.OpenBillboard("open-" + std::to_string(::getpid())), graphdoc::BillboardOpen::Failed);
    // The path is written as the launcher would write it, with a drive letter, backslashes and a
    // backslash at the end. The dialog must turn it back into the real folder.
    link.Billboard().setText(IpcBillboard::kProjectFolder, platform::toStoredPath(project.string()) + "\\");
    link.Billboard().setText(IpcBillboard::kCircuitName, "rc");
    std::string shown;
    // The command stays inside the dialog's own event loop until the dialog closes. The timer is
    // therefore set beforehand and fires in that loop, where the dialog is the active modal
    // widget.
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no file dialog, or a question before it";
        shown = dialog->directory().absolutePath().toStdString();
        dialog->reject();
    });
    // Taken before the command runs, because a folder made from a relative name would land in the
    // folder that is current at that moment.
    const fs::path was_current = fs::current_path();
    frame().Command(cmd::FileOpen)->trigger();
    link.ReleaseBillboard();
    EXPECT_EQ(shown, project.string());
    EXPECT_TRUE(messages.custom_shown.empty()) << messages.custom_shown.front().text;
    const fs::path root(KORVALEN_ROOT_DIR);
    // Here a backslash is an ordinary character in a file name, so a stored path used without
    // conversion could become one folder with the whole text as its name. The search covers the
    // places where it could turn up.
    for (const fs::path& folder : {was_current, root, root / "pv", root / "dv"})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_FALSE(platform::isStoredForm(entry.path().filename().string())) << entry.path();
}

TEST_F(Viewer, LauncherCommandsFollowTheMailboxAndWriteTheirRequest)
{
    QMenu* actions = frame().FindActionsMenu();
    ASSERT_NE(actions, nullptr);
    // The launcher items take their state when the Actions menu opens, so the signal is sent once
    // before the mailbox exists and once after.
    emit actions->aboutToShow();
    EXPECT_FALSE(frame().Command(graphdoc::kCmdSimulate)->isEnabled()) << "no launcher, no mailbox";

    graphdoc::SuiteLink& link = app->SuiteLinkRef();
    ASSERT_NE(link.OpenBillboard("frame-" + std::to_string(::getpid())), graphdoc::BillboardOpen::Failed);
    emit actions->aboutToShow();
    EXPECT_TRUE(frame().Command(graphdoc::kCmdSimulate)->isEnabled());
    EXPECT_FALSE(frame().Command(graphdoc::kCmdLauncherWindow)->isEnabled()) << "the launcher shows no window";
    frame().Command(graphdoc::kCmdSimulate)->trigger();
    // The command does not start anything that the test could watch; its effect is the request
    // code 3 left in the mailbox for the launcher to read.
    EXPECT_EQ(link.Billboard().byte(IpcBillboard::kRequestCode), 3);
    link.ReleaseBillboard();
}

// The File commands are enabled when they can work: Print Setup always (its
// choice is where each print preview starts), Save As Script while the
// active graph has a plot. Print Setup opens the page set-up; Save As Script
// writes the graph as a script that plots it again.
TEST_F(Viewer, PrintSetupAndSaveAsScriptWorkWhenEnabled)
{
    QMenu* file = frame().FindTopMenu(QStringLiteral("&File"));
    ASSERT_NE(file, nullptr);
    // Opens the File menu again on each call, because the state of Save As Script follows the
    // plots of the active graph and is renewed there.
    const auto save_as_script = [&] {
        emit file->aboutToShow();
        return frame().Command(graphdoc::CTrovaDoc::kCmdSaveAsScript)->isEnabled();
    };
    EXPECT_FALSE(save_as_script()) << "no graph";
    graphdoc::CTrovaDoc* doc = app->OnFileNew();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(save_as_script()) << "a graph without a plot";
    doc->Bridge()->ExecuteShown(kFrameWave);
    EXPECT_TRUE(save_as_script());
    EXPECT_TRUE(frame().Command(cmd::PrintSetup)->isEnabled());
    for (int id : {cmd::FileNew, cmd::FileOpen, cmd::Print, cmd::PrintPreview})
        EXPECT_TRUE(frame().Command(id)->isEnabled()) << id;

    std::string opened;
    // trigger() returns only after the dialog has closed, so the answer has to be waiting in the
    // event loop before the command starts.
    QTimer::singleShot(0, [&opened] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr) << "Print Setup opened no dialog";
        // The class name from the meta object tells which dialog opened without the test having to
        // know its type.
        opened = dialog->metaObject()->className();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    frame().Command(cmd::PrintSetup)->trigger();
    EXPECT_EQ(opened, "QPageSetupDialog");

    const fs::path script = scratch("graph-" + std::to_string(::getpid()) + ".SCP");
    fs::remove(script);
    QTimer::singleShot(0, [&script] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "Save As Script opened no file dialog";
        // Given a full path, the dialog changes to its folder and selects the name in one step.
        dialog->selectFile(QString::fromStdString(script.string()));
        static_cast<QDialog*>(dialog)->accept();
    });
    frame().Command(graphdoc::CTrovaDoc::kCmdSaveAsScript)->trigger();
    std::ifstream in(script, std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function. If no file
    // was written, the text is empty and the search below fails.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("plot"), std::string::npos) << written;
    fs::remove(script);
}

TEST_F(Viewer, WithoutTheTouchstoneFilterTheGraphTypeMenuEndsWithLogLog)
{
    QMenu* options = frame().FindTopMenu(QStringLiteral("&Options"));
    ASSERT_NE(options, nullptr);
    // The Graph Type submenu is reached as the first entry of Options, so this test depends on
    // that order.
    QMenu* graph_type = options->actions().front()->menu();
    ASSERT_NE(graph_type, nullptr);
    ASSERT_EQ(graph_type->actions().size(), 4);
    EXPECT_EQ(graph_type->actions().back()->text(), QStringLiteral("Log-&Log"));
}

TEST_F(Viewer, RestoringTheReloadChoiceAsksAndYesForgetsIt)
{
    QAction* restore = frame().Command(cmd::RestoreReloadChoice);
    // Puts a remembered choice in the profile, so that there is something to restore. The action
    // reads it when it is triggered.
    platform::writeProfileInt("Trova5", "Preferences", "AutoReload", 1);
    // No has to come before Yes: No leaves the value at 1, so the second round can still ask,
    // whereas Yes sets it to 0 and ends the asking.
    for (int answer : {platform::id::No, platform::id::Yes}) {
        messages.answer(answer);
        restore->trigger();
        // The default of -1 is neither of the expected values, so an entry that had been removed
        // would not pass for a 0.
        EXPECT_EQ(platform::getProfileInt("Trova5", "Preferences", "AutoReload", -1),
                  answer == platform::id::Yes ? 0 : 1);
    }
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].caption, "Plotvane");
    // With the choice forgotten there is nothing to ask.
    restore->trigger();
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(Viewer, PlacementsComeBackAtTheNextStart)
{
    frame().setGeometry(40, 50, 900, 640);
    frame().ChildFramesOf(active()).front()->setGeometry(10, 20, 300, 200);
    // Both saves must happen while the frame and the graph window still exist, as the next
    // statement destroys them.
    frame().SaveWindowState();
    app->SaveWindowPlacements();
    // The first viewer has to be gone before the new one starts. A second start beside a running
    // one hands over its files and ends, as the last test shows.
    app.reset();
    app = std::make_unique<CTrovaApp>(std::string(KORVALEN_ROOT_DIR) + "/pv/");
    // InitInstance gives an exit code only when the start is to end at once; an empty result means
    // that the viewer is running.
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({})).has_value());
    QApplication::processEvents();
    // Only the frame's size is compared, since the place of a top-level window is up to the
    // platform. The graph window lies inside the frame, so its whole rectangle can be checked.
    EXPECT_EQ(frame().geometry().size(), QSize(900, 640));
    EXPECT_EQ(frame().ChildFramesOf(active()).front()->geometry(), QRect(10, 20, 300, 200));
}

TEST_F(Viewer, PreviewKeepsTheFitModeAndCopiesPictures)
{
    active().Bridge()->ExecuteShown(kFrameWave);
    {
        CTrovaPrintPreview preview(*app, active(), QSize(400, 300), &frame());
        EXPECT_EQ(preview.GetPrintLayout().FitMode, FitToPageKeepAspect);
        // The first preview is destroyed at the end of this block. The mode can only reach the
        // second one if it is kept outside the preview.
        preview.SetFitMode(SizeOnMonitor);
    }
    CTrovaPrintPreview preview(*app, active(), QSize(400, 300), &frame());
    EXPECT_EQ(preview.GetPrintLayout().FitMode, SizeOnMonitor);
    EXPECT_EQ(preview.GetPrintLayout().ViewWidth, 400);

    // Reads the clipboard anew on each call, as every copy replaces its contents.
    auto formats = [] { return QApplication::clipboard()->mimeData()->formats(); };
    preview.CopyToClipboard(false);
    EXPECT_TRUE(formats().contains(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(formats().contains(QStringLiteral("image/png")));
    QImage png;
    // Decoding the data shows that it is a real PNG and not just an entry with that name.
    ASSERT_TRUE(png.loadFromData(QApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), "PNG"));
    EXPECT_EQ(png.size(), QSize(400, 300)); // the size on the monitor

    // Cursors go only into the drawing.
    preview.SetIncludeCursors(true);
    // With the cursors included the PNG is left out altogether, so the SVG is the only format in
    // the list.
    preview.CopyToClipboard(false);
    EXPECT_EQ(formats(), QStringList{QStringLiteral("image/svg+xml")});

    // Asked for the types: Cancel copies nothing; the picture alone is kept for the rest of the run.
    preview.SetIncludeCursors(false);
    // This text is the marker for Cancel: if it is still there afterwards, the copy has not
    // touched the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // Answers the picture types dialog: Cancel, or OK with SVG switched off.
    auto answer_types = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Clipboard Picture Types"));
            const QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
            ASSERT_EQ(boxes.size(), 2);
            EXPECT_TRUE(boxes[0]->isChecked() && boxes[1]->isChecked());
            // The box is switched off before either answer. On Cancel the viewer has to ignore
            // that, which the check of offer_svg after the first round shows; on OK it has to keep
            // it.
            boxes[0]->setChecked(false); // the SVG drawing
            ok ? dialog->accept() : dialog->reject();
        });
    };
    answer_types(false);
    preview.CopyToClipboard(true);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_TRUE(app->offer_svg);
    answer_types(true);
    // The dialog still shows both boxes ticked in this second round, so the cancelled choice was
    // not remembered there either.
    preview.CopyToClipboard(true);
    EXPECT_EQ(formats(), QStringList{QStringLiteral("image/png")});
    EXPECT_FALSE(app->offer_svg);
}

// --- Printing

// Grey levels smoothed over 5 x 5 pixels, so that antialiasing and
// one-pixel shifts count little.
std::vector<double> smoothed(const QImage& source)
{
    // In this format each pixel is one byte, so the scan line below can be indexed by x and gives
    // the grey level from 0 to 255.
    const QImage image = source.convertToFormat(QImage::Format_Grayscale8);
    const int w = image.width(), h = image.height();
    std::vector<double> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            int n = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    // At the edges the window is cut off and the sum is divided by the pixels
                    // really used: 25 inside the picture, but 9 in a corner. Dividing by 25 there
                    // would darken the border.
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                        continue;
                    sum += image.constScanLine(yy)[xx];
                    ++n;
                }
            // For a black line one pixel wide on white, each window across it holds 5 black and 20
            // white pixels and gives 204. Shifted by one pixel, the line changes only the two
            // outer columns of that band.
            out[static_cast<std::size_t>(y) * w + x] = sum / n;
        }
    return out;
}

// The result is the average distance in grey levels, from 0 for equal pictures up to 255. Both
// pictures must have the same size, because the second is read with the indices of the first.
double mean_difference(const QImage& a, const QImage& b)
{
    const auto sa = smoothed(a), sb = smoothed(b);
    double total = 0;
    for (std::size_t i = 0; i < sa.size(); ++i)
        total += std::abs(sa[i] - sb[i]);
    return total / static_cast<double>(sa.size());
}

// The page as the print preview shows it on the screen: the document's
// printed drawing, painted into a screen image.
QImage screen_picture(graphdoc::CTrovaDoc& doc, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the paper has to be made white before the graph is
    // drawn on it.
    image.fill(Qt::white);
    // The device reports itself as a raster printer of 96 dpi and the size of the image, so the
    // document lays itself out as it does for paper.
    platform::PainterDC dc(image, platform::DeviceCaps::fromDpi(w, h, 96, 96, platform::DT_RASPRINTER), {true, false});
    doc.Draw(dc, {0, 0, w, h}, true);
    return image;
}

TEST_F(Viewer, PrintToPdfMatchesTheScreen)
{
    constexpr int kWidth = 768, kHeight = 576; // 8 by 6 inches at 96 dpi
    graphdoc::CTrovaDoc& doc = active();
    doc.Bridge()->ExecuteShown(kFrameWave);
    doc.Bridge()->ExecuteShown(kSecondPlot);
    ASSERT_EQ(doc.PlotCount(), 2);

    const fs::path pdf = scratch("two_plots.pdf");
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    // The resolution matches the 96 dpi of the screen picture, and without margins the drawing
    // fills the whole page. The two pictures can then be laid over each other pixel by pixel.
    printer.setResolution(96);
    printer.setPageSize(QPageSize(QSizeF(8, 6), QPageSize::Inch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    ASSERT_TRUE(PrintGraph(printer, doc, {FitToPage, false, kWidth, kHeight}, Margins{}));

    const fs::path raster = scratch("two_plots");
    // With -singlefile the tool adds only ".png" to the given name and no page number, which is
    // the name loaded below. A tool that cannot be started gives a negative result, so the check
    // for 0 covers that as well.
    const int rc = QProcess::execute(QStringLiteral("pdftoppm"),
                                     {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                      QStringLiteral("-singlefile"), QString::fromStdString(pdf.string()),
                                      QString::fromStdString(raster.string())});
    ASSERT_EQ(rc, 0) << "pdftoppm (poppler-utils) must be installed";
    const QImage printed(QString::fromStdString(raster.string() + ".png"));
    // Ends the test if the sizes differ, since mean_difference needs pictures of equal size.
    ASSERT_EQ(printed.size(), QSize(kWidth, kHeight));

    const QImage screen = screen_picture(doc, kWidth, kHeight);
    screen.save(QString::fromStdString(scratch("two_plots_screen.png").string()));
    const double same = mean_difference(printed, screen);
    // A graph of one plot differs plainly from the one of two.
    graphdoc::CTrovaDoc other(app->Program());
    other.OnNewDocument();
    other.Bridge()->ExecuteShown(kFrameWave);
    // The comparison with a graph of one plot shows that the measure can tell pictures apart at
    // all. Two nearly white pages might otherwise count as equal whatever was drawn on them.
    const double different = mean_difference(printed, screen_picture(other, kWidth, kHeight));
    // The limits work together: if the matching pictures differ by 1.2 on average, the other graph
    // has to differ by more than 3.6.
    EXPECT_LT(same, 3.0);
    EXPECT_GT(different, 3 * same);
}

TEST_F(Viewer, ShellPrintCommandPrintsTheFileWithTheLayout)
{
    const std::string path = saved_graph("printed.grf");
    const fs::path pdf = scratch("printed.pdf");
    // Removed first, so that the file found afterwards must come from this run.
    fs::remove(pdf);
    // The command has the form of a shell print request: the file, the printer, the driver and the
    // port. Here the port field carries the name of the PDF to write.
    const auto commands = ParseShellCommands("[printto(\"" + path + "\",\"\",\"PDF\",\"" + pdf.string() + "\")]");
    ASSERT_TRUE(commands);
    EXPECT_TRUE(app->ExecuteShellCommands(*commands));
    ASSERT_TRUE(fs::exists(pdf));
    // The size shows that the page has contents and that more than an empty file was created.
    EXPECT_GT(fs::file_size(pdf), 1000u);
    // The file was not open before: it is closed again (and the empty
    // graph gave way to it).
    EXPECT_TRUE(titles().empty());
    // An unknown printer is refused with a message.
    messages.clear();
    const auto unknown = ParseShellCommands("[printto(\"" + path + "\",\"No Such Printer\",\"x\",\"y\")]");
    EXPECT_FALSE(app->ExecuteShellCommands(*unknown));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, "The printer No Such Printer is not available.");
}

// --- A second start

TEST_F(Viewer, ASecondStartHandsItsFilesToTheFirstAndEnds)
{
    const std::string path = saved_graph("handed.grf");
    // The second viewer lives in the same process as the first, so both ends of the hand-over can
    // be checked here.
    CTrovaApp second(std::string(KORVALEN_ROOT_DIR) + "/pv/");
    // Here the result must hold a value: the second start finds the first, passes on the path and
    // ends with kExitOk before it makes a main frame.
    const auto ended = second.InitInstance(ParseCommandLine({path}));
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(*ended, kExitOk);
    EXPECT_EQ(second.MainFrame(), nullptr);
    // The first viewer does its part in the event loop, so events are processed before its titles
    // are read. The file then takes the place of the empty Graph1, as with an ordinary open.
    QApplication::processEvents();
    EXPECT_EQ(titles(), std::vector<std::string>{"handed.grf"});
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QApplication);
