// The main window's menu bar over a drawing window offscreen: the pages
// popup lists the pages by text with the shown one checked and goes to the
// one chosen, a configurations change refills its popup, the preferred parts
// come from the drawing's list, a menu command reaches the pane, Drawing
// Properties opens its dialog, and the pane's printing and help hooks reach
// the program's printer, print settings and help file.
#include "schematic/shell/ui/main_frame.h"

#include "schematic/shell/command_line.h"

#include "platform/message_service.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art_shapes.h"
#include "schematic/model/config.h"
#include "schematic/model/page.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/view/print_preview_rules.h"
#include "schematic/view/ui/drav_page_view.h"
#include "testsupport/install_root_scope.h"
#include "testsupport/temporary_hive.h"
#include "viewer/shell/tests/folder_tree.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace drav5 {
namespace {

// The texts of a popup's entries from a position on (separators as "-").
std::vector<std::string> TextsFrom(const QMenu& menu, int first)
{
    std::vector<std::string> texts;
    const QList<QAction*> actions = menu.actions();
    for (qsizetype i = first; i < actions.size(); ++i)
        texts.push_back(actions[i]->isSeparator() ? std::string("-") : actions[i]->text().toStdString());
    return texts;
}

QAction* EntryNamed(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class MenuBarFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char arg0[] = "menu_bar_frame_test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        tree.file("Help/Drav5.html", "<html></html>");
        app = std::make_unique<CDrav5App>(tree.path("dv/"));
        // Without a window of its own shown: the shell and the main frame.
        CommandLine line;
        line.automation = true;
        ASSERT_FALSE(app->InitInstance(line).has_value());
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        drawing = std::make_unique<schematic::CDravDrawing>(app->Context(), nullptr);
        drawing->OnNewDocument();
        for (std::int32_t number : {2, 10})
            ASSERT_TRUE(drawing->InsertPage(std::make_unique<schematic::CDravPage>(drawing.get(), number)));
        frame->show();
        frame->OpenChild(*drawing);
        QApplication::processEvents();
        child = frame->ActiveChildFrame();
        ASSERT_NE(child, nullptr);
    }
    void TearDown() override
    {
        if (drawing && frame)
            frame->CloseChildrenOf(*drawing);
    }
    schematic::CDravPageView& Pane() const { return *child->ActiveView(); }

    testsupport::TemporaryHive hive;
    shell_test::FolderTree tree;
    testsupport::InstallRootScope root{tree.root()};
    platform::ScopedRecordingMessages messages;
    std::unique_ptr<CDrav5App> app;
    CMainFrame* frame = nullptr;
    std::unique_ptr<schematic::CDravDrawing> drawing;
    schematic::CChildFrame* child = nullptr;
};

TEST_F(MenuBarFrame, PagesAreListedByTextTheShownOneCheckedAndChoosingOneShowsIt)
{
    QMenu* pages = frame->FindPagesMenu();
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(child->PageNumber(), 1);
    emit pages->aboutToShow();
    EXPECT_EQ(TextsFrom(*pages, 0), (std::vector<std::string>{"Edit...", "-", "Page 1", "Page 10", "Page 2"}));
    EXPECT_TRUE(EntryNamed(*pages, QStringLiteral("Page 1"))->isChecked());
    EXPECT_FALSE(EntryNamed(*pages, QStringLiteral("Page 10"))->isChecked());

    EntryNamed(*pages, QStringLiteral("Page 2"))->trigger();
    EXPECT_EQ(child->PageNumber(), 2);
    EXPECT_TRUE(EntryNamed(*pages, QStringLiteral("Page 2"))->isChecked());
    EXPECT_FALSE(EntryNamed(*pages, QStringLiteral("Page 1"))->isChecked());
    EXPECT_EQ(TextsFrom(*pages, 2).size(), 3u);
}

TEST_F(MenuBarFrame, AConfigurationsChangeRefillsItsPopup)
{
    QMenu* configurations = frame->FindConfigurationsMenu();
    ASSERT_NE(configurations, nullptr);
    emit configurations->aboutToShow();
    const std::vector<std::string> before = TextsFrom(*configurations, 2);
    ASSERT_EQ(before.size(), drawing->Configs().size());

    drawing->AddConfig(schematic::CDravConfig::ConstructNamed(drawing.get(), "Second"));
    ASSERT_TRUE(Pane().onLayersChanged);
    Pane().onLayersChanged();
    std::vector<std::string> after = before;
    after.push_back("Second");
    EXPECT_EQ(TextsFrom(*configurations, 2), after);
    EXPECT_FALSE(EntryNamed(*configurations, QStringLiteral("Second"))->isChecked());
    EXPECT_EQ(EntryNamed(*configurations, QStringLiteral("Second"))->data().toInt(),
              40300 + static_cast<int>(before.size()));
}

TEST_F(MenuBarFrame, ThePreferredPartsComeFromTheDrawingsList)
{
    drawing->LoadPPLmenu("R1,-,C1,");
    QMenu* preferred = frame->FindPreferredPartsMenu();
    ASSERT_NE(preferred, nullptr);
    emit preferred->aboutToShow();
    const std::vector<std::string> texts = TextsFrom(*preferred, 0);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), (std::vector<std::string>{"R1", "-", "C1"}));
    EXPECT_EQ(EntryNamed(*preferred, QStringLiteral("R1"))->data().toInt(), 40000);
    EXPECT_EQ(EntryNamed(*preferred, QStringLiteral("C1"))->data().toInt(), 40001);
    // Filled again, it holds the same entries once.
    emit preferred->aboutToShow();
    EXPECT_EQ(TextsFrom(*preferred, 0), texts);
}

TEST_F(MenuBarFrame, AMenuCommandReachesTheActivePane)
{
    std::vector<std::string> titles;
    Pane().runLayerDialog = [&titles](QDialog& dialog) {
        titles.push_back(dialog.windowTitle().toStdString());
        return false;
    };
    QAction* layers = frame->Action(32900);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->text(), QStringLiteral("&Layers..."));
    EXPECT_EQ(layers->statusTip(), QStringLiteral("Edit the drawing's layer list."));
    layers->trigger();
    ASSERT_EQ(titles.size(), 1u);
}

TEST_F(MenuBarFrame, DrawingPropertiesOpensItsDialogOverTheMainWindow)
{
    std::vector<std::string> shown;
    app->Shell().runDrawingProperties = [&shown](QDialog& dialog) {
        shown.push_back(dialog.windowTitle().toStdString());
    };
    frame->UpdateCommandStates();
    QAction* properties = frame->Action(33026);
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->isEnabled());
    properties->trigger();
    EXPECT_EQ(shown, (std::vector<std::string>{"Drawing Properties"}));
}

TEST_F(MenuBarFrame, ThePanesPrintWithTheProgramsPrinterAndAskTheHelpFile)
{
    EXPECT_EQ(&Pane().Printer(), &app->Printer());
    EXPECT_EQ(&Pane().PrintSettings(), &app->PrintSettings());
    std::vector<std::string> anchors;
    app->openHelpFile = [&anchors](const std::string&, const std::string& anchor) {
        anchors.push_back(anchor);
        return true;
    };
    ASSERT_TRUE(Pane().showHelp);
    Pane().showHelp(schematic::kPrintPreviewHelpContext);
    app->Shell().ShowHelpTopic(0x10000 + 33134);
    frame->OnCommand(57666); // the mouse is over no item: the index
    EXPECT_EQ(anchors, (std::vector<std::string>{"hid-3013", "hid-33134", ""}));
}

// A page shown nowhere gets a window of its own; asked again, that window
// comes up; the page about to be deleted closes it and the first stays.
TEST_F(MenuBarFrame, PageWindowsOpenComeUpAndCloseWithTheirPage)
{
    ASSERT_TRUE(Pane().showPageWindow);
    Pane().showPageWindow(10);
    ASSERT_EQ(frame->ChildFramesOf(*drawing).size(), 2u);
    schematic::CChildFrame* second = frame->ActiveChildFrame();
    ASSERT_NE(second, child);
    EXPECT_EQ(second->PageNumber(), 10);
    frame->MdiArea()->setActiveSubWindow(child);
    ASSERT_EQ(frame->ActiveChildFrame(), child);
    child->ActiveView()->showPageWindow(10);
    EXPECT_EQ(frame->ChildFramesOf(*drawing).size(), 2u);
    EXPECT_EQ(frame->ActiveChildFrame(), second);

    ASSERT_TRUE(Pane().closePageWindows);
    Pane().closePageWindows(*drawing->FindPage(10, false));
    EXPECT_TRUE(second->ClosePosted());
    EXPECT_FALSE(child->ClosePosted());
    EXPECT_EQ(child->PageNumber(), 1);
}

// The print preview's copy puts the page's picture on the clipboard.
TEST_F(MenuBarFrame, ThePreviewsCopyPutsThePageOnTheClipboard)
{
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(Pane().copyPageToClipboard);
    Pane().copyPageToClipboard(Pane(), false, true);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->formats().isEmpty());
}

TEST_F(MenuBarFrame, ACommandNothingServesIsGreyed)
{
    frame->UpdateCommandStates();
    QAction* insert = frame->Action(57856);
    ASSERT_NE(insert, nullptr);
    EXPECT_FALSE(insert->isEnabled());
    EXPECT_TRUE(frame->Action(32965)->isEnabled());
}

// Export is offered in the menu and on the main tool bar with a drawing open
// (the drawing answers for it, not the window).
TEST_F(MenuBarFrame, ExportIsOfferedInMenuAndToolBars)
{
    constexpr int kExport = 33086;
    frame->UpdateCommandStates();
    QAction* action = frame->Action(kExport);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(frame->CommandStateOf(kExport).enabled);
}

// Back-Annotate from BAE is built: offered in the menu and on the drawing
// window once the shown page holds an item, greyed on an empty page.
TEST_F(MenuBarFrame, BackAnnotateIsOfferedOnAPageWithItems)
{
    constexpr int kBackAnnotate = 33141;
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->Action(kBackAnnotate)->isEnabled()) << "an empty page";
    schematic::CDravPage* page = Pane().GetPage();
    ASSERT_NE(page, nullptr);
    page->AddItemWithUndo(std::make_unique<schematic::CDravRect>(page->CurrentLayer(), 0, 0, 1000, 500), 0);
    frame->UpdateCommandStates();
    ASSERT_NE(frame->Action(kBackAnnotate), nullptr);
    EXPECT_TRUE(frame->Action(kBackAnnotate)->isEnabled());
    EXPECT_TRUE(frame->CommandStateOf(kBackAnnotate).enabled);
    EXPECT_TRUE(child->UpdateCommand(kBackAnnotate).enabled);
}

} // namespace
} // namespace drav5
