// The editor's application object and main frame in this process: the 10 ms
// tick serving every open drawing's mailbox work, the questions of a quit
// (Cancel keeps the program and its tick running; No closes), a drawing's
// quit request, and the windows of new drawings.
#include "schematic/shell/ui/drav_app.h"

#include "schematic/shell/tests/shell_support.h"

#include "platform/message_service.h"
#include "platform/registry.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/shell/tests/wait_for.h"
#include "schematic/shell/ui/main_frame.h"
#include "testsupport/temporary_hive.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QScreen>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace drav5 {
namespace {

using test::WaitFor;

class EditorApp : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char arg0[] = "drav_app_program_test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        // The drawings' browser and set-up objects load from the built tree.
        ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
    }

    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        app = std::make_unique<CDrav5App>(std::string(KORVALEN_ROOT_DIR) + "/dv/");
        // A bare start: no drawing named, so one new drawing.
        ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash"})).has_value());
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    }

    void TearDown() override
    {
        if (app)
            app->DiscardAllModifications();
        app.reset();
    }

    // A drawing of the program with a counting browser object, in a window.
    test::TestDrawing& AddDrawing(const std::string& title)
    {
        drawings.push_back(std::make_unique<test::TestDrawing>(app->Context()));
        test::TestDrawing& d = *drawings.back();
        d.drawing->SetTitle(title);
        frame->OpenChild(*d.drawing);
        return d;
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    std::unique_ptr<CDrav5App> app;
    CMainFrame* frame = nullptr;
    std::vector<std::unique_ptr<test::TestDrawing>> drawings;
};

TEST_F(EditorApp, TheTickServesEveryOpenDrawingsMailboxWork)
{
    test::TestDrawing& a = AddDrawing("a.dwg");
    test::TestDrawing& b = AddDrawing("b.dwg");
    ASSERT_TRUE(frame->TickRunning());
    EXPECT_TRUE(WaitFor([&] { return a.DoIpcCalls() >= 5 && b.DoIpcCalls() >= 5; }))
        << a.DoIpcCalls() << " " << b.DoIpcCalls();
}

TEST_F(EditorApp, CancelledQuitKeepsTheProgramAndItsTickRunning)
{
    test::TestDrawing& d = AddDrawing("unsaved.dwg");
    d.drawing->SetModifiedState(true, false, false);
    messages.answer(platform::id::Cancel);
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Save changes to unsaved.dwg?");
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->Closing());
    const int before = d.DoIpcCalls();
    EXPECT_TRUE(WaitFor([&] { return d.DoIpcCalls() >= before + 5; }));
}

TEST_F(EditorApp, AModifiedDrawingStartsTheAutosaveTimerAndASaveStopsIt)
{
    test::TestDrawing& d = AddDrawing("autosaved.dwg");
    ASSERT_FALSE(frame->AutosaveTimerRunning());
    d.drawing->SetModifiedState(true, false, false);
    EXPECT_TRUE(frame->AutosaveTimerRunning());
    d.drawing->SetModifiedState(false, true, false);
    EXPECT_FALSE(frame->AutosaveTimerRunning());
}

TEST_F(EditorApp, QuitAnsweredNoClosesTheFrameAndItsDrawings)
{
    test::TestDrawing& d = AddDrawing("unsaved.dwg");
    d.drawing->SetModifiedState(true, false, false);
    messages.answer(platform::id::No);
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->TickRunning());
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 0);
}

TEST_F(EditorApp, ADrawingsQuitRequestClosesTheEditorThroughTheNormalClose)
{
    test::TestDrawing& d = AddDrawing("saved.dwg");
    (void)d;
    app->Shell().SetDeferredClose();
    EXPECT_TRUE(WaitFor([&] { return !frame->isVisible(); }, 5000));
}

TEST_F(EditorApp, NewDrawingsGetWindowsAndTheLastWindowClosesTheDrawing)
{
    // The bare start made one new drawing.
    EXPECT_EQ(app->DrawingTitles(), std::vector<std::string>{"Drawing1"});
    // The drawing's browser object names its project (none yet).
    EXPECT_EQ(frame->windowTitle().toStdString(), "Dravmont - Project :: No Project");
    app->OnFileNew();
    EXPECT_EQ(app->DrawingTitles(), (std::vector<std::string>{"Drawing1", "Drawing2"}));
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2);
    // Closing a drawing's last window closes the drawing.
    frame->MdiArea()->currentSubWindow()->close();
    EXPECT_TRUE(WaitFor([&] { return app->DrawingTitles().size() == 1; }));
}

TEST_F(EditorApp, RecentDrawingsAreStoredAndListedInTheFileMenu)
{
    app->Shell().AddToRecentFileList("/p/a&b.DWG");
    app->Shell().AddToRecentFileList("/p/rc.DWG");
    EXPECT_EQ(platform::getProfileString("Drav5", "Recent File List", "File1", ""), "/p/rc.DWG");
    EXPECT_EQ(platform::getProfileString("Drav5", "Recent File List", "File2", ""), "/p/a&b.DWG");
    QStringList texts;
    for (QAction* action : qobject_cast<QMenu*>(frame->Action(57600)->parent())->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("&1. /p/rc.DWG"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&2. /p/a&&b.DWG"))) << texts.join('|').toStdString();
}

TEST_F(EditorApp, TheStoredPlacementIsMovedOntoTheScreenAtTheNextStart)
{
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    platform::WindowPlacement stored;
    stored.showCmd = 1;
    // Partly off the right edge of the screen.
    stored.normalPosition = {screen.right() - 100, screen.top() + 10, screen.right() + 300, screen.top() + 310};
    std::uint8_t bytes[platform::WindowPlacement::kSize];
    stored.encode(bytes);
    ASSERT_TRUE(platform::writeProfileBinary("Drav5", "Preferences", "MainWindow", bytes, sizeof bytes));
    app.reset();
    app = std::make_unique<CDrav5App>(std::string(KORVALEN_ROOT_DIR) + "/dv/");
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash"})).has_value());
    const QRect placed = app->MainFrame()->geometry();
    EXPECT_EQ(placed.width(), 400);
    EXPECT_EQ(placed.left() + placed.width(), screen.left() + screen.width());
}

} // namespace
} // namespace drav5
