// Menu commands of the main window offscreen over the example top drawing
// whose block is a subdrawing: Push Into Subdrawing is offered for one
// selected instance and opens it; Auto-Delete Files opens its window and
// its check mark follows the policy saved there; Save Preferences and
// Re Net All say in the status bar what they did (or why not); Parts Bin
// Window tells why it is greyed and shows the bin once it has tabs;
// Selected Artwork to Symbol is greyed without selected artwork; a probe
// analysis chosen without a simulator session says to simulate first.
#include "schematic/shell/ui/main_frame.h"

#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "schematic/document/drawing.h"
#include "schematic/document/ui/auto_delete_dialog.h"
#include "schematic/model/page.h"
#include "schematic/model/part.h"
#include "schematic/shell/command_feedback.h"
#include "schematic/shell/command_line.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/view/ui/drav_page_view.h"
#include "testsupport/install_root_scope.h"
#include "testsupport/temporary_hive.h"
#include "viewer/shell/tests/folder_tree.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace drav5::menu_command_feedback_test {

namespace fs = std::filesystem;

constexpr int kPushIntoSubdrawing = 33082;
constexpr int kAutoDelete = 33117;
constexpr int kSavePreferences = 32853;
constexpr int kReNetAll = 32779;
constexpr int kArtToSymbol = 33148;
constexpr int kProbeAc = 33124;
constexpr int kProbeTran = 33127;

class MenuCommandFeedback : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char arg0[] = "menu_command_feedback_test";
        static char* argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        const fs::path example = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "hier";
        for (const char* name : {"top.DWG", "divide.DWG"}) {
            ASSERT_TRUE(fs::exists(example / name)) << example / name << " is missing: build example_drawing_files";
            fs::copy_file(example / name, tree.path(name));
        }
        app = std::make_unique<CDrav5App>(tree.path("dv/"));
        CommandLine line;
        line.automation = true;
        ASSERT_FALSE(app->InitInstance(line).has_value());
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1024, 720);
        frame->show();
        top = app->OpenDocumentFile(tree.path("top.DWG"));
        ASSERT_NE(top, nullptr) << "top.DWG did not open: "
                                << (messages.shown.empty() ? "" : messages.shown.front().text);
        QApplication::processEvents();
        ASSERT_NE(frame->ActiveChildFrame(), nullptr);
    }
    schematic::CDravPageView& Pane() const { return *frame->ActiveChildFrame()->ActiveView(); }
    schematic::CDravPage& Page() const { return *Pane().GetPage(); }

    // The page's one item of the class (the example has one block and one R1).
    schematic::CDravDrwgItem* OnlyItem(const platform::RuntimeClass& kind) const
    {
        const auto found = Page().IncludedItems(&kind);
        return found.size() == 1 ? found.front() : nullptr;
    }
    schematic::CDravDrwgItem* Resistor() const
    {
        for (schematic::CDravDrwgItem* item : Page().IncludedItems(&schematic::CDravPart::kClass))
            if (!platform::objectCast<schematic::CDravSubdrawing>(item) && item->GetDescription().find("R1") == 0)
                return item;
        return nullptr;
    }

    // A click of the Normal tool on the item, as a user's: the selection
    // comes when the click's timer has run.
    bool ClickOn(const schematic::CDravDrwgItem& item) const
    {
        const platform::Rect32 r = item.CalcBoundingRect();
        const QPoint at = Pane().DrawingToPixel({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        QTest::mouseClick(Pane().viewport(), Qt::LeftButton, {}, at);
        return QTest::qWaitFor([&] { return item.m_selected != 0; });
    }

    bool Enabled(int id) const
    {
        frame->UpdateCommandStates();
        return frame->Action(id)->isEnabled();
    }
    std::string StatusText() const { return frame->statusBar()->currentMessage().toStdString(); }

    testsupport::TemporaryHive hive;
    shell_test::FolderTree tree;
    testsupport::InstallRootScope root{KORVALEN_ROOT_DIR};
    platform::ScopedRecordingMessages messages;
    std::unique_ptr<CDrav5App> app;
    CMainFrame* frame = nullptr;
    schematic::CDravDrawing* top = nullptr;
};

TEST_F(MenuCommandFeedback, PushIntoSubdrawingIsOfferedForOneSelectedInstanceOnly)
{
    schematic::CDravDrwgItem* instance = OnlyItem(schematic::CDravSubdrawing::kClass);
    schematic::CDravDrwgItem* resistor = Resistor();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(resistor, nullptr);
    // The instance with everything that lies inside a box drawn around it
    // and its name labels, as a box selection takes them.
    auto boxAroundInstance = [&] {
        platform::Rect32 box = instance->CalcBoundingRect();
        for (schematic::CDravDrwgItem* item : Page().IncludedItems())
            if (auto* label = platform::objectCast<schematic::CDravRelativeLabel>(item);
                label && label->m_owner == instance) {
                const platform::Rect32 r = item->CalcBoundingRect();
                box = {std::min(box.left, r.left), std::max(box.top, r.top), std::max(box.right, r.right),
                       std::min(box.bottom, r.bottom)};
            }
        Page().SelectItemsInRect({box.left - 10, box.top + 10, box.right + 10, box.bottom - 10}, &Pane());
        EXPECT_GT(Page().CountSelected(), 1) << "the labels are selected with the instance";
    };
    const struct {
        const char* selection;
        std::function<void()> select;
        bool offered;
    } cases[] = {
        {"nothing", [] {}, false},
        {"the instance", [&] { instance->SetSelect(true); }, true},
        {"a box around the instance and its labels", boxAroundInstance, true},
        {"a resistor", [&] { resistor->SetSelect(true); }, false},
        {"the instance and a resistor",
         [&] {
             instance->SetSelect(true);
             resistor->SetSelect(true);
         },
         false},
    };
    for (const auto& c : cases) {
        Page().SelectItems(false, &Pane(), 0);
        c.select();
        EXPECT_EQ(Enabled(kPushIntoSubdrawing), c.offered) << c.selection;
        EXPECT_EQ(schematic::PushIntoTarget(Page()) == instance, c.offered) << c.selection;
    }
}

TEST_F(MenuCommandFeedback, PushIntoSubdrawingOpensAClickedInstance)
{
    schematic::CDravDrwgItem* instance = OnlyItem(schematic::CDravSubdrawing::kClass);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(Enabled(kPushIntoSubdrawing)) << "nothing selected";
    ASSERT_TRUE(ClickOn(*instance));
    ASSERT_TRUE(Enabled(kPushIntoSubdrawing));
    frame->Action(kPushIntoSubdrawing)->trigger();
    QApplication::processEvents();
    schematic::CDravDrawing* opened = frame->ActiveDrawing();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, top);
    EXPECT_EQ(fs::path(platform::nativePathFor(opened->GetDrawingPathName())).filename(), "divide.DWG");
    EXPECT_EQ(app->Context().Shell().GetParentLink(opened).parent, top);
}

// The user is asked about the missing file, named by its native path; No
// leaves the top drawing as it was.
TEST_F(MenuCommandFeedback, PushIntoAMissingSubdrawingAsksAboutItsFile)
{
    const std::string missing = tree.path("divide.DWG");
    fs::remove(missing);
    schematic::CDravDrwgItem* instance = OnlyItem(schematic::CDravSubdrawing::kClass);
    ASSERT_NE(instance, nullptr);
    instance->SetSelect(true);
    ASSERT_TRUE(Enabled(kPushIntoSubdrawing));
    messages.shown.clear();
    messages.answer(platform::id::No);
    frame->Action(kPushIntoSubdrawing)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(frame->ActiveDrawing(), top);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown.front().text, missing + " cannot be found.\r\nDo you want to create a new one?");
}

// The command opens the window; "Display This Dialog" saved there keeps
// the check mark, "Don't Do Anything" takes it away.
TEST_F(MenuCommandFeedback, AutoDeleteFilesOpensItsWindowAndTheCheckMarkFollowsTheSavedPolicy)
{
    QAction* command = frame->Action(kAutoDelete);
    frame->UpdateCommandStates();
    EXPECT_TRUE(command->isChecked()) << "nothing stored";
    const struct {
        int policyControl;
        int storedPolicy;
        bool checked;
    } cases[] = {{1632, 1, true}, {1631, 0, false}}; // the last leaves the drawing's closing silent
    for (const auto& c : cases) {
        bool shown = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<schematic::AutoDeleteWindow*>(widget); window && window->isVisible()) {
                    answer.stop();
                    shown = true;
                    window->Control(c.policyControl)->click();
                    window->Control(schematic::CAutoDeleteDlg::SaveSelections)->click();
                }
        });
        answer.start(10);
        command->trigger();
        answer.stop();
        ASSERT_TRUE(shown) << "the Auto-Delete Files window did not open";
        EXPECT_EQ(platform::getProfileInt(schematic::kEditorProfile, schematic::kPreferences, "AutoDelete", -1),
                  c.storedPolicy);
        EXPECT_EQ(command->isChecked(), c.checked) << "policy " << c.storedPolicy;
    }
}

TEST_F(MenuCommandFeedback, SavePreferencesSaysWhereOrWhyNot)
{
    frame->Action(kSavePreferences)->trigger();
    const std::string file = platform::hiveFilePath(platform::RegHive::CurrentUser);
    EXPECT_EQ(StatusText(), "Preferences saved in " + file + ".");
    EXPECT_TRUE(platform::getProfileBinary(schematic::kEditorProfile, schematic::kPreferences, "MainWindow"));

    // A profile below a plain file cannot be written, not even by root.
    tree.file("plain");
    const std::string unwritable = tree.path("plain/user.reg");
    platform::setHiveFile(platform::RegHive::CurrentUser, unwritable);
    frame->Action(kSavePreferences)->trigger();
    EXPECT_EQ(StatusText(), "The preferences were not saved: " + unwritable + " could not be written.");
    platform::setHiveFile(platform::RegHive::CurrentUser, file);
}

TEST_F(MenuCommandFeedback, ReNetAllCountsTheNetsAndPages)
{
    ASSERT_TRUE(Enabled(kReNetAll));
    frame->Action(kReNetAll)->trigger();
    // The example's nets: in, mid and the ground.
    EXPECT_EQ(StatusText(), "Re Net All: 3 nets on 1 page numbered anew.");
}

TEST(ReNetAllReport, CountsAreWordedInTheSingularOrPlural)
{
    const struct {
        int nets, pages;
        const char* text;
    } cases[] = {
        {1, 1, "Re Net All: 1 net on 1 page numbered anew."},
        {0, 2, "Re Net All: 0 nets on 2 pages numbered anew."},
        {12, 3, "Re Net All: 12 nets on 3 pages numbered anew."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(schematic::ReNetAllReport(c.nets, c.pages), c.text);
}

// Without tabs (the staged install has none) the command is greyed and its
// prompt says why; with tabs it shows and hides the bin.
TEST_F(MenuCommandFeedback, PartsBinWindowSaysWhyItIsGreyedAndShowsTheBinWithTabs)
{
    constexpr int kPartsBinWindow = schematic::PartsBinDock::kCommand;
    QAction* command = frame->Action(kPartsBinWindow);
    schematic::CPartsBinBar* bin = frame->PartsBin();
    ASSERT_NE(bin, nullptr);
    bin->LoadTabsFrom(tree.path("no-tabs"));
    EXPECT_FALSE(Enabled(kPartsBinWindow));
    EXPECT_EQ(command->statusTip().toStdString(), schematic::kPartsBinEmptyPrompt);
    // The mouse over the greyed entry of the open menu shows the prompt.
    QMenu* window = nullptr;
    for (QMenu* menu : frame->findChildren<QMenu*>())
        if (menu->actions().contains(command))
            window = menu;
    ASSERT_NE(window, nullptr);
    window->popup(frame->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::mouseMove(window, window->actionGeometry(command).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return StatusText() == schematic::kPartsBinEmptyPrompt; })) << StatusText();
    window->hide();

    tree.file("ppl/Passive.@@@", "R1\t\\symlib.sym\\R\n");
    bin->LoadTabsFrom(tree.path("ppl"));
    ASSERT_TRUE(Enabled(kPartsBinWindow));
    EXPECT_EQ(command->statusTip(), QStringLiteral("Hide or Show the Parts Bin Window."));
    auto* dock = qobject_cast<QDockWidget*>(bin->parentWidget());
    ASSERT_NE(dock, nullptr);
    const bool shownBefore = dock->isVisible();
    command->trigger();
    EXPECT_NE(dock->isVisible(), shownBefore);
    EXPECT_EQ(command->isChecked(), dock->isVisible());
    command->trigger();
    EXPECT_EQ(dock->isVisible(), shownBefore);
}

// Selected Artwork to Symbol is greyed until some artwork, and nothing
// else, is selected.
TEST_F(MenuCommandFeedback, ArtworkToSymbolIsGreyedWithoutSelectedArtwork)
{
    schematic::CDravDrwgItem* resistor = Resistor();
    ASSERT_NE(resistor, nullptr);
    EXPECT_FALSE(Enabled(kArtToSymbol)) << "nothing selected";
    resistor->SetSelect(true);
    EXPECT_FALSE(Enabled(kArtToSymbol)) << "a part selected";
}

// Without a simulator session the probe's analysis stays where it was: the
// check mark stays on Tran and the status bar says why.
TEST_F(MenuCommandFeedback, ProbeAnalysisWithoutASessionSaysSimulateFirst)
{
    ASSERT_TRUE(Enabled(kProbeAc));
    frame->Action(kProbeAc)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(StatusText(), schematic::CDravPageView::kAnalysisNeedsSessionPrompt);
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(kProbeTran)->isChecked());
    EXPECT_FALSE(frame->Action(kProbeAc)->isChecked());
}

} // namespace drav5::menu_command_feedback_test
