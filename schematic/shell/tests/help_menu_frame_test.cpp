// The main frame's Help menu over an install root's Help folder (a click
// opens the entry's file through the frame's opener, the reserved entries
// show their message, the bitmap buttons reach the tool bar's Help group),
// and the File menu's recent symbol files.
#include "schematic/shell/ui/main_frame.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "schematic/shell/recent_symbols.h"
#include "schematic/shell/symbol_edit_commands.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/symedit/ui/symbol_editor_window.h"
#include "testsupport/install_root_scope.h"
#include "testsupport/temporary_hive.h"
#include "viewer/shell/tests/folder_tree.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace drav5 {
namespace {

// The search goes depth first in menu order and returns the first match, or null. Texts are
// compared whole, mnemonic "&" included, so an entry shown as "Help Index" has to be asked for as
// "&Help Index".
QAction* FindAction(const QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = FindAction(*action->menu(), text))
                return inner;
    }
    return nullptr;
}

class HelpMenuFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps referring to argc and argv for as long as it lives, so they must not
        // be locals of this function. The application is made only if none exists yet and is kept
        // until the process ends.
        static int argc = 1;
        static char arg0[] = "help_menu_frame_test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        // The files must be in the tree before the frame is shown, since that is when the Help
        // menu is filled. The three Guide files belong together by name: the page to open, the
        // picture of its button and the button's description.
        ASSERT_TRUE(hive.made());
        tree.file("Help/Guide.htm");
        tree.file("Help/Guide.bmp", "BM");
        tree.file("Help/Guide.txt", "The user's guide");
        tree.file("Help/Tutorials/Basics.html");
        tree.file("Help/Extras/notes.doc");
        app = std::make_unique<CDrav5App>(tree.path("dv/"));
        frame = std::make_unique<CMainFrame>(*app);
        // The opener starts no program; it notes the path and answers with the opens flag, which a
        // test clears to play a file that cannot be opened.
        frame->SetHelpFileOpener([this](const std::string& path) {
            opened.push_back(path);
            return opens;
        });
    }

    // The order of the members matters. The install root scope is built from the tree, so the tree
    // comes first, and as members go in reverse order, the frame is destroyed before the
    // application it was made with.
    testsupport::TemporaryHive hive;
    shell_test::FolderTree tree;
    testsupport::InstallRootScope root{tree.root()};
    platform::ScopedRecordingMessages messages;
    std::unique_ptr<CDrav5App> app;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::string> opened;
    bool opens = true;
};

TEST_F(HelpMenuFrame, TheFirstShowFillsTheHelpMenuAndAClickOpensItsFile)
{
    QMenu* help = frame->FindHelpMenu();
    ASSERT_NE(help, nullptr);
    // Before the first show the menu lacks the folder's entries, so the lookups that follow are
    // made after it.
    EXPECT_EQ(FindAction(*help, QStringLiteral("Guide")), nullptr);
    frame->show();

    QAction* guide = FindAction(*help, QStringLiteral("Guide"));
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(help->actions().at(0)->text(), QStringLiteral("&Help Index"));
    guide->trigger();
    QAction* basics = FindAction(*help, QStringLiteral("Basics"));
    ASSERT_NE(basics, nullptr);
    basics->trigger();
    EXPECT_EQ(opened, (std::vector<std::string>{tree.path("Help/Guide.htm"), tree.path("Help/Tutorials/Basics.html")}));
    EXPECT_TRUE(messages.shown.empty());

    // About still runs the frame's command after the rebuild.
    EXPECT_EQ(frame->Action(57664), help->actions().constLast());
}

TEST_F(HelpMenuFrame, ReservedEntriesAndUnopenableFilesGiveMessages)
{
    frame->show();
    QAction* empty = FindAction(*frame->FindHelpMenu(), QStringLiteral("Empty"));
    ASSERT_NE(empty, nullptr);
    empty->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].caption, "Error");
    // rfind with position 0 tests only the start of the text. The spelling is the message's own,
    // and the two must change together.
    EXPECT_EQ(messages.shown[0].text.rfind("The dirctory represented", 0), 0u);

    // The opener is still called, but its false answer makes the frame show a second message,
    // which names the path.
    opens = false;
    FindAction(*frame->FindHelpMenu(), QStringLiteral("Guide"))->trigger();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_NE(messages.shown[1].text.find(tree.path("Help/Guide.htm")), std::string::npos);
}

TEST_F(HelpMenuFrame, TheFirstDrawingWindowBringsTheBitmapButtonsToTheToolBar)
{
    frame->show();
    frame->BuildHelpMenuOnce();
    const auto& groups = frame->ToolBar().groups;
    ASSERT_FALSE(groups.empty());
    // Help is the last group and the folder's buttons follow its fixed ones, so the last record is
    // the button of Guide.bmp.
    const korvalen::CustomizeCategory& helpGroup = groups.back();
    EXPECT_EQ(helpGroup.name, "Help");
    ASSERT_FALSE(helpGroup.records.empty());
    // The id is read from the record, as it is given out at run time. The same id has to lead to
    // the text of Guide.txt and, as a command, to Guide.htm.
    const std::uint32_t id = helpGroup.records.back().id;
    EXPECT_EQ(frame->HelpFolder().descriptions().at(id), "The user's guide");
    EXPECT_TRUE(frame->OnCommand(static_cast<int>(id)));
    EXPECT_EQ(opened, (std::vector<std::string>{tree.path("Help/Guide.htm")}));
}

TEST_F(HelpMenuFrame, RecentSymbolsShowInTheFileMenuAndOpenInTheSymbolEditor)
{
    QMenu* file = frame->menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    QAction* placeholder = FindAction(*file, QString::fromLatin1(schematic::kRecentSymbolPlaceholder));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_FALSE(placeholder->isEnabled());

    app->AddToRecentSymbols("/lib/amp.sym");
    // The signal is sent by hand because the test never opens the menu; without it the placeholder
    // would still be there.
    emit file->aboutToShow(); // the list is built when the menu opens
    EXPECT_EQ(FindAction(*file, QString::fromLatin1(schematic::kRecentSymbolPlaceholder)), nullptr);
    // An entry's text is its number with a mnemonic, then the path.
    QAction* amp = FindAction(*file, QStringLiteral("&1. /lib/amp.sym"));
    ASSERT_NE(amp, nullptr);
    amp->trigger();
    // The symbol editor tries the file, which is not there: it says so, no
    // window stays open, and the entry leaves the list.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "This is not a compound file.");
    EXPECT_FALSE(app->SymbolEditor().IsOpen());
    // A file that fails to open is taken off the list, so it is not offered again.
    EXPECT_TRUE(app->RecentSymbols().empty());
}

} // namespace
} // namespace drav5
