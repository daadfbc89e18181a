// The editor's application object and main frame in this process: the 10 ms
// tick serving every open drawing's mailbox work, the questions of a quit
// (Cancel keeps the program and its tick running; No closes), a drawing's
// quit request, and the windows of new drawings.
#include "schematic/shell/ui/drav_app.h"

#include "schematic/shell/tests/shell_support.h"

#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/registry.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/page.h"
#include "schematic/shell/active_browser.h"
#include "schematic/shell/child_frame_rules.h"
#include "schematic/shell/preferences.h"
#include "schematic/shell/symbol_edit_commands.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/shell/ui/main_frame.h"
#include "schematic/shell/ui/ruler_bar.h"
#include "schematic/shell/ui/special_splitter.h"
#include "schematic/symedit/ui/symbol_edit_frame.h"
#include "schematic/symedit/ui/symbol_editor_window.h"
#include "schematic/view/ui/drav_page_view.h"
#include "symbols/shape_pin.h"
#include "symbols/shape_rect.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace drav5 {
namespace {

using korvalen::test::WaitForEvent;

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
    EXPECT_TRUE(WaitForEvent([&] { return a.DoIpcCalls() >= 5 && b.DoIpcCalls() >= 5; }))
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
    EXPECT_TRUE(WaitForEvent([&] { return d.DoIpcCalls() >= before + 5; }));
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
    EXPECT_TRUE(WaitForEvent([&] { return !frame->isVisible(); }));
}

TEST_F(EditorApp, NewDrawingsGetWindowsAndTheLastWindowClosesTheDrawing)
{
    // The bare start made one new drawing.
    EXPECT_EQ(app->DrawingTitles(), std::vector<std::string>{"Untitled1"});
    // The drawing's browser object names its project (none yet).
    EXPECT_EQ(frame->windowTitle().toStdString(), "Dravmont - Project :: No Project");
    app->OnFileNew();
    EXPECT_EQ(app->DrawingTitles(), (std::vector<std::string>{"Untitled1", "Untitled2"}));
    EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 2);
    // Closing a drawing's last window closes the drawing.
    frame->MdiArea()->currentSubWindow()->close();
    EXPECT_TRUE(WaitForEvent([&] { return app->DrawingTitles().size() == 1; }));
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

// The rc example copied into a folder of the test's own; empty when the
// example is not built.
std::string CopyRcExample(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / "drav_app_wiring";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path source = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.DWG";
    EXPECT_TRUE(fs::exists(source)) << source << " is missing: build example_drawing_files";
    std::error_code failed;
    if (!fs::copy_file(source, folder / name, failed))
        return {};
    return (folder / name).string();
}

TEST_F(EditorApp, DrawingWindowsHaveTheirToolsAndFollowTheFrameCommands)
{
    auto* child = dynamic_cast<schematic::CChildFrame*>(frame->MdiArea()->currentSubWindow());
    ASSERT_NE(child, nullptr) << "a drawing's window is the drawing window with splitter and rulers";
    EXPECT_EQ(frame->ActiveChildFrame(), child);
    ASSERT_NE(child->Splitter()->Palette(), nullptr);
    ASSERT_NE(child->Splitter()->LayerBar(), nullptr);
    ASSERT_NE(child->ActiveLayerList(), nullptr);
    EXPECT_TRUE(child->Splitter()->LayerBar()->isAncestorOf(child->ActiveLayerList()))
        << "one layer bar: the frame's own list went with it";
    EXPECT_GT(child->ActiveLayerList()->count(), 0);

    // A tool command reaches the active drawing window and shows its state.
    EXPECT_TRUE(frame->OnCommand(schematic::ID_TOOL_WIRE));
    EXPECT_EQ(child->CurrentTool(), schematic::ID_TOOL_WIRE);
    EXPECT_EQ(frame->CommandStateOf(schematic::ID_TOOL_WIRE).check, 1);
    EXPECT_EQ(frame->CommandStateOf(schematic::ID_TOOL_NORMAL).check, 0);

    // Show Rulers hides and shows the rulers of every drawing window.
    ASSERT_TRUE(child->RulersShown());
    frame->OnCommand(32966);
    EXPECT_FALSE(child->RulersShown());
    EXPECT_EQ(frame->CommandStateOf(32966).check, 0);
    frame->OnCommand(32966);
    EXPECT_TRUE(child->RulersShown());

    // Show Toolbar toggles the main tool bar.
    ASSERT_NE(frame->ToolBar().host, nullptr);
    EXPECT_TRUE(frame->ToolBar().host->isVisible());
    frame->OnCommand(32973);
    EXPECT_FALSE(frame->ToolBar().host->isVisible());
    EXPECT_FALSE(frame->Action(32973)->isChecked());
    frame->OnCommand(32973);
    EXPECT_TRUE(frame->ToolBar().host->isVisible());
}

TEST_F(EditorApp, CommandStatesFollowTheActiveDrawing)
{
    EXPECT_TRUE(frame->CommandStateOf(57603).enabled);
    frame->MdiArea()->currentSubWindow()->close();
    ASSERT_TRUE(WaitForEvent([&] { return app->DrawingTitles().empty(); }));
    frame->UpdateCommandStates();
    for (int id : {57602, 57603, 57604, 32853, 32852, 32889, 32906})
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->Action(57600)->isEnabled());
    EXPECT_FALSE(frame->CommandStateOf(55555).handled) << "a command nothing serves is greyed on the bar";
}

TEST_F(EditorApp, StoredPreferencesAndAutosaveIntervalAreReadAtStart)
{
    ASSERT_TRUE(platform::writeProfileInt("Drav5", "Preferences", "AutoSaveInterval", 60000));
    ASSERT_TRUE(platform::writeProfileInt("Drav5", "Preferences", "MinPrintLine", 40));
    app.reset();
    app = std::make_unique<CDrav5App>(std::string(KORVALEN_ROOT_DIR) + "/dv/");
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash"})).has_value());
    EXPECT_EQ(app->Context().AutosaveInterval(), 60000);
    EXPECT_EQ(app->Context().Preferences().minPrintLine, 25) << "without a stored main window nothing else is read";

    app->MainFrame()->SavePlacement();
    app.reset();
    app = std::make_unique<CDrav5App>(std::string(KORVALEN_ROOT_DIR) + "/dv/");
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash"})).has_value());
    EXPECT_EQ(app->Context().Preferences().minPrintLine, 40);
}

TEST_F(EditorApp, SaveAndRestorePreferencesCoverTheFrameSettings)
{
    frame->OnCommand(32966); // rulers off
    frame->MdiArea()->currentSubWindow()->setGeometry(5, 6, 345, 234);
    frame->OnCommand(32853);
    EXPECT_EQ(platform::getProfileInt("Drav5", "Preferences", "ShowRulers", -1), 0);
    EXPECT_EQ(platform::getProfileInt("Drav5", "Preferences", "ShowToolBar", -1), 1);
    EXPECT_TRUE(platform::getProfileBinary("Drav5", "Preferences", "MainWindow").has_value());
    EXPECT_TRUE(platform::getProfileBinary("Drav5", "Preferences", "Window0").has_value());
    // The next start shows the rulers as saved.
    app.reset();
    app = std::make_unique<CDrav5App>(std::string(KORVALEN_ROOT_DIR) + "/dv/");
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash"})).has_value());
    frame = app->MainFrame();
    EXPECT_FALSE(frame->RulersShown());
    auto* child = dynamic_cast<schematic::CChildFrame*>(frame->MdiArea()->currentSubWindow());
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->RulersShown());
    EXPECT_EQ(child->geometry(), QRect(5, 6, 345, 234)) << "the first drawing's window as saved";

    struct Case {
        int answer;
        bool kept;
    };
    for (const Case c : {Case{platform::id::No, true}, Case{platform::id::Yes, false}}) {
        messages.answer(c.answer);
        frame->OnCommand(32852);
        EXPECT_EQ(platform::getProfileBinary("Drav5", "Preferences", "MainWindow").has_value(), c.kept) << c.answer;
        EXPECT_EQ(platform::getProfileInt("Drav5", "Preferences", "ShowRulers", -1) == 0, c.kept) << c.answer;
    }
}

TEST_F(EditorApp, TheActiveDrawingsBrowserObjectIsServedAsQeBrowser)
{
    ASSERT_TRUE(platform::sessionBusAvailable()) << "run under dbus-run-session, as ctest does";
    test::TestDrawing& a = AddDrawing("a.dwg");
    test::TestDrawing& b = AddDrawing("b.dwg");
    // Which of the two answers a call to "QeBrowser" (BrowserVersion, which
    // the tick does not make): null for neither or when nothing is served.
    constexpr platform::DispId kBrowserVersion = 57;
    const auto answering = [&]() -> const test::TestDrawing* {
        if (!platform::isObjectRunning(kActiveBrowserProgId))
            return nullptr;
        const int beforeA = a.browser->calls[kBrowserVersion], beforeB = b.browser->calls[kBrowserVersion];
        platform::getActiveObject(kActiveBrowserProgId)->invoke(kBrowserVersion, platform::CallKind::Method);
        return a.browser->calls[kBrowserVersion] != beforeA   ? &a
               : b.browser->calls[kBrowserVersion] != beforeB ? &b
                                                              : nullptr;
    };
    EXPECT_EQ(answering(), &b) << "the window opened last is active";
    frame->ActivateChildOf(*a.drawing);
    EXPECT_EQ(answering(), &a);
    frame->ActivateChildOf(*b.drawing);
    EXPECT_EQ(answering(), &b);
    // The last drawing gone: nothing is served.
    app->Shell().CloseAllDrawings();
    frame->CloseChildrenOf(*a.drawing);
    frame->CloseChildrenOf(*b.drawing);
    ASSERT_EQ(frame->ActiveDrawing(), nullptr);
    EXPECT_FALSE(platform::isObjectRunning(kActiveBrowserProgId));
}

// An empty untitled drawing that gives way to an opened one schedules its
// window's close and is gone before that runs; the opened drawing may be
// made at the same address. The stale close must not reach it.
TEST_F(EditorApp, AScheduledCloseDiesWithItsDrawing)
{
    test::TestDrawing& d = AddDrawing("reused.dwg");
    frame->CloseChildrenLater(*d.drawing);
    frame->CloseChildrenOf(*d.drawing);
    // The same object stands for a later drawing at that address.
    frame->OpenChild(*d.drawing);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(frame->ChildFramesOf(*d.drawing).size(), 1u);
}

TEST_F(EditorApp, RulersFollowTheUnitsPreference)
{
    AddDrawing("measured.dwg");
    schematic::CChildFrame* child = frame->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    struct Case {
        std::int32_t units;
        const char* text;
        bool metric;
    };
    for (const Case c : {Case{1, "cm", true}, Case{0, "in.", false}, Case{2, "in.", false}}) {
        app->Context().Preferences().units = c.units;
        app->Shell().UnitsPreferenceChanged();
        EXPECT_EQ(child->TopRuler()->unitsText(), c.text) << c.units;
        EXPECT_EQ(child->TopRuler()->metric(), c.metric) << c.units;
        EXPECT_EQ(child->LeftRuler()->metric(), c.metric) << c.units;
    }
    // A window opened now starts with the preference's unit.
    AddDrawing("later.dwg");
    EXPECT_EQ(frame->ActiveChildFrame()->TopRuler()->unitsText(), "in.");
    app->Context().Preferences().units = 1;
    AddDrawing("metric.dwg");
    EXPECT_TRUE(frame->ActiveChildFrame()->TopRuler()->metric());
}

TEST_F(EditorApp, OpeningADrawingReplacesTheEmptyUntitledOneAndRestoresItsWindow)
{
    const std::string path = CopyRcExample("wired.DWG");
    ASSERT_FALSE(path.empty());
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(app->DrawingTitles(), std::vector<std::string>{"wired.DWG"});
    auto* child = frame->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    child->showNormal();
    child->setGeometry(10, 20, 300, 200);
    child->ActiveView()->SetZoomAndScroll(0.5, child->ActiveView()->ScrollOrigin());
    // Closing the drawing writes its ".view" file beside it.
    app->Shell().CloseDrawing(*app->Shell().FindDrawing(path));
    const std::string viewFile = schematic::ViewStateFileName(path);
    ASSERT_TRUE(std::filesystem::exists(viewFile));

    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    child = frame->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->geometry(), QRect(10, 20, 300, 200));
    EXPECT_DOUBLE_EQ(child->ActiveView()->Zoom(), 0.5);
}

TEST_F(EditorApp, TheZoomMenuZoomsTheActivePaneAndGreysAtTheLimits)
{
    const std::string path = CopyRcExample("zoomed.DWG");
    ASSERT_FALSE(path.empty());
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    auto* child = frame->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    schematic::CDravPageView* view = child->ActiveView();
    ASSERT_NE(view, nullptr);
    QAction* zoomIn = frame->Action(33012);
    QAction* zoomOut = frame->Action(33013);
    QAction* defaultSize = frame->Action(33016);
    ASSERT_TRUE(zoomIn && zoomOut && defaultSize) << "the zoom commands are in the menu";
    defaultSize->trigger();
    const double start = view->Zoom();
    zoomIn->trigger();
    EXPECT_DOUBLE_EQ(view->Zoom(), 2 * start);
    zoomOut->trigger();
    zoomOut->trigger();
    EXPECT_DOUBLE_EQ(view->Zoom(), start / 2);
    for (int i = 0; i < 10; ++i)
        zoomOut->trigger();
    EXPECT_DOUBLE_EQ(view->Zoom(), 0.25);
    frame->UpdateCommandStates();
    EXPECT_FALSE(zoomOut->isEnabled()) << "Zoom Out greys at the smallest zoom";
    EXPECT_TRUE(zoomIn->isEnabled());
    frame->Action(32959)->trigger();
    EXPECT_GT(view->Zoom(), 0.25) << "Fit to Page shows the drawing's items";
}

// Accepts the modal dialog the next command shows.
void AcceptNextDialog()
{
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
}

// New Symbol opens the symbol editor's window beside the main window; Edit
// Symbol with no part selected brings that window forward; a part's symbol
// goes into it, and Replace on Drawing gives the part the edited symbol.
TEST_F(EditorApp, SymbolCommandsOpenTheSymbolEditor)
{
    EXPECT_FALSE(app->SymbolEditor().IsOpen());
    EXPECT_TRUE(frame->OnCommand(32942));
    ASSERT_TRUE(app->SymbolEditor().IsOpen());
    symedit::CSymbolEditFrame* editor = app->SymbolEditor().Frame();
    EXPECT_NE(editor->windowTitle().indexOf("Dravmont Symbol Editor"), -1);
    EXPECT_NE(editor->geometry(), frame->geometry()) << "beside the main window, not over it";
    EXPECT_TRUE(frame->OnCommand(32906));
    EXPECT_EQ(app->SymbolEditor().Frame(), editor) << "nothing selected: the same window comes forward";
    EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
    for (const auto& shown : messages.shown)
        EXPECT_NE(shown.text, schematic::kSymbolEditorMissing);

    // A part on the active drawing, selected: Edit Symbol asks where the new
    // symbol comes from and, OK taking "Modify Current Symbol", copies it in.
    schematic::CDravDrawing* drawing = frame->ActiveDrawing();
    ASSERT_NE(drawing, nullptr);
    schematic::CDravPage& page = *drawing->Pages().front();
    auto symbol = std::make_unique<schematic::CDravSymbol>();
    symbol->m_shapes.push_back(std::make_unique<symbols::CShapeRect>(platform::Point32{0, 0}, 2000, -1000));
    symbol->m_pins.push_back(std::make_unique<symbols::CShapePin>(platform::Point32{0, 0}));
    symbol->m_bounds = {0, 0, 2000, -1000};
    schematic::CDravSymbol* held = drawing->InternSymbol(std::move(symbol));
    auto part = std::make_unique<schematic::CDravArt>();
    part->CDravDrwgItem::ConstructOnLayer(page.CurrentLayer(), held, -1);
    part->m_rect = part->CalcBoundingRect();
    schematic::CDravDrwgItem* placed = part.get();
    page.AddItemWithUndo(std::move(part), 0);
    drawing->AddSymbolUse(held, 1);
    placed->m_selected = true;
    AcceptNextDialog();
    EXPECT_TRUE(frame->OnCommand(32906));
    symedit::CSymbolDoc& doc = app->SymbolEditor().Frame()->Document();
    EXPECT_EQ(doc.m_sourceSymbol, held);
    EXPECT_EQ(doc.Symbol().m_pins.size(), 1u);
    doc.Symbol().AddShape(std::make_unique<symbols::CShapeRect>(platform::Point32{30000, -30000}, 500, -500), false,
                          nullptr);
    doc.SetModifiedFlag(true);
    app->SymbolEditor().Frame()->commandAnswers.replaceScope = [] { return symedit::ReplaceScope::SelectedItems; };
    frame->activateWindow();
    EXPECT_TRUE(app->SymbolEditor().Frame()->RunEditCommand(symedit::SymbolEditCommand::ReplaceOnDrawing));
    EXPECT_NE(placed->m_symbol, held);
    EXPECT_EQ(placed->m_symbol->m_shapes.size(), 2u);
    doc.SetModifiedFlag(false);
}

TEST_F(EditorApp, AMissingBuilderIsNamed)
{
    // Update Part Database: confirmed, then the missing builder is named.
    // The staged root's dv holds the builder, so the editor runs from a
    // program folder without one.
    const std::filesystem::path bare = std::filesystem::temp_directory_path() / "no_builder" / "dv";
    std::filesystem::create_directories(bare);
    app->DiscardAllModifications();
    app.reset();
    app = std::make_unique<CDrav5App>(bare.string() + "/");
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash"})).has_value());
    frame = app->MainFrame();
    messages.shown.clear();
    AcceptNextDialog();
    EXPECT_TRUE(frame->OnCommand(33069));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("Catalux is not installed"), std::string::npos) << messages.shown[0].text;
    EXPECT_TRUE(frame->CommandStateOf(33069).enabled) << "nothing runs: the part commands stay available";
}

TEST_F(EditorApp, CopyPutsThePagePictureOnTheClipboard)
{
    const std::string path = CopyRcExample("copied.DWG");
    ASSERT_FALSE(path.empty());
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    QGuiApplication::clipboard()->clear();
    AcceptNextDialog();
    EXPECT_TRUE(frame->OnCommand(57634));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
    const QImage image = qvariant_cast<QImage>(data->imageData());
    ASSERT_FALSE(image.isNull());
    // The parts are drawn: not every pixel is the background's.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int dark = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            dark += grey.constScanLine(y)[x] < 128 ? 1 : 0;
    EXPECT_GT(dark, 50) << image.width() << "x" << image.height();
}

// Looking at a drawing changes nothing in it: after it is opened, scrolled
// and its items selected, Exit asks no question.
TEST_F(EditorApp, ExitAsksNothingAfterADrawingIsOpenedScrolledAndSelected)
{
    const std::string path = CopyRcExample("looked.DWG");
    ASSERT_FALSE(path.empty());
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    auto* child = frame->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    schematic::CDravPageView* view = child->ActiveView();
    ASSERT_NE(view, nullptr);
    const schematic::Point32 origin = view->ScrollOrigin();
    view->SetZoomAndScroll(view->Zoom(), {origin.x + 300, origin.y - 300});
    EXPECT_TRUE(frame->OnCommand(32783)); // Select All in Page
    ASSERT_GT(view->GetPage()->CountSelected(), 0);
    messages.clear();
    EXPECT_TRUE(frame->close());
    for (const auto& asked : messages.shown)
        ADD_FAILURE() << "asked: " << asked.text;
}

TEST_F(EditorApp, OpeningADrawingWithANewerBackupOpensTheBackup)
{
    namespace fs = std::filesystem;
    const std::string path = CopyRcExample("crashed.DWG");
    ASSERT_FALSE(path.empty());
    // What an editor killed after its autosave leaves: a backup newer than
    // the drawing.
    const std::string backup = schematic::MakeBackupPath(path);
    fs::copy_file(path, backup);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(2));

    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("Auto Save file is being opened"), std::string::npos)
        << messages.shown[0].text;
    const std::string old = fs::path(path).replace_filename("crashedOld1.DWG").string();
    EXPECT_TRUE(fs::exists(old));
    EXPECT_FALSE(fs::exists(backup));
}

} // namespace
} // namespace drav5
