/*
 * Drives a custom tool bar with synthetic mouse events and watches what comes out: commands and
 * notifications collected by the fixture's handlers, and the records held in the bar's model. The
 * fixture starts each test with three buttons and one list box, laid out and shown, so that clicks
 * can be aimed through the item rectangles. Later tests put the bar into customize mode, directly
 * or through the dialog, where clicks pick buttons instead of sending commands. The last one
 * carries a dropped script button through saved state into a second bar.
 */
#include "viewer/shell/ui/custom_tool_bar.h"
#include "viewer/shell/ui/customize_dialog.h"
#include "viewer/shell/ui/tool_bar_setup.h"

#include "folder_tree.h"

#include "platform/message_service.h"
#include "qt_app.h"
#include "testsupport/temporary_hive.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace viewershell {
namespace {

// Delivers the event synchronously, so its effects can be checked as soon as the call returns. The
// point is in the widget's own coordinates. A move names no button as its cause, while the held
// buttons still tell the bar that a drag is going on.
void Mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}
void Press(QWidget& w, QPoint at) { Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton); }
void Move(QWidget& w, QPoint at) { Mouse(w, QEvent::MouseMove, at, Qt::LeftButton); }
// Qt reports the buttons still down after the event, so a release of the left button passes none
// as held.
void Release(QWidget& w, QPoint at) { Mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton); }
void Click(QWidget& w, QPoint at)
{
    Press(w, at);
    Release(w, at);
}

class CustomToolBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shell_test::EnsureApplication(); }
    // The handlers go in before the records and the relayout, because the notice for the new list
    // box is sent while the bar is being filled. The relayout also produces the rectangles that
    // Centre reads.
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        bar.SetCommandHandler([this](std::uint32_t id) { commands.push_back(id); });
        bar.SetNotifyHandler([this](const ToolBarNotification& n) { notes.push_back(n); });
        // Button 3 reports the changeable check state, button 2 is disabled, and the others are
        // enabled with -1 for the check state.
        bar.SetStateProvider([this](std::uint32_t id) { return id == 3 ? CommandState{true, check} : CommandState{id != 2, -1}; });
        bar.model().SetRecords({Button(1, 0, 0), Button(2, 0, 1), Button(3, 0, 2), ListBox(2001, 100)});
        bar.Relayout();
        bar.resize(bar.sizeHint());
        bar.show();
    }
    // Takes a position in the bar, not a command id: index 0 is button 1. The rectangles are those
    // of the last layout, so call Relayout after changing records.
    QPoint Centre(int index) const
    {
        const BarRect& r = bar.model().itemRects()[static_cast<std::size_t>(index)];
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Declared ahead of the bar, so it exists before the bar is constructed and is destroyed after
    // it.
    testsupport::TemporaryHive hive;
    std::vector<std::uint32_t> commands;
    std::vector<ToolBarNotification> notes; // outlives the bar, which reports its list boxes going
    int check = 2;
    CCustomToolBar bar{"Trova5"};
};

TEST_F(CustomToolBarTest, AClickSendsItsCommandOnlyWhenReleasedOverTheButton)
{
    Click(bar, Centre(0));
    EXPECT_EQ(commands, (std::vector<std::uint32_t>{1}));

    // Pressed on button 1 and released on button 3: neither may send its command, so the count
    // stays at one.
    Press(bar, Centre(0));
    Move(bar, Centre(2));
    Release(bar, Centre(2));
    EXPECT_EQ(commands.size(), 1u) << "moved off before the release";

    Click(bar, Centre(1));
    EXPECT_EQ(commands.size(), 1u) << "a greyed button sends nothing";

    Click(bar, Centre(2));
    EXPECT_EQ(commands.back(), 3u);
    // Index 2 holds button 3. The style word carries the kind and the state flags together, hence
    // the mask for the kind.
    std::uint32_t style = bar.model().records()[2].style;
    EXPECT_EQ(style & tbs::KindMask, tbs::Check);
    EXPECT_FALSE(style & tbs::Indeterminate) << "a click clears the indeterminate state";
    EXPECT_TRUE(style & tbs::Checked);
}

TEST_F(CustomToolBarTest, ListBoxesAreAnnouncedWhenMadeAndBeforeTheyGo)
{
    ASSERT_FALSE(notes.empty());
    // Code 3 announces a list box that has been made, and code 4 further down one that is about to
    // go.
    EXPECT_EQ(notes[0].code, 3);
    EXPECT_EQ(notes[0].id, 2001u);
    ASSERT_TRUE(bar.ListBoxOf(2001));
    EXPECT_EQ(bar.ListBoxOf(2001)->geometry().width(), 100);
    notes.clear();
    // Index 3 is the list box, the last of the four records.
    bar.model().DeleteRecord(3);
    bar.Relayout();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, 4);
    EXPECT_FALSE(bar.ListBoxOf(2001));
}

TEST_F(CustomToolBarTest, PaletteDropInsertsAtTheMarker)
{
    bar.SetCustomizeMode(true);
    // The marker index is the position at which a dropped record is inserted. The right half of
    // the button at index 1 gives 2, so record 9 lands between buttons 2 and 3.
    bar.ShowMarker(Centre(1) + QPoint(5, 0)); // right half of button 2
    EXPECT_EQ(bar.marker().index, 2);
    EXPECT_TRUE(bar.DropRecord(Button(9, 1, 1), -1));
    EXPECT_EQ(bar.model().records()[2].id, 9u);
    EXPECT_TRUE(bar.model().modified());
    bar.SetCustomizeMode(false);
    EXPECT_EQ(bar.highlight(), 0u);
}

TEST_F(CustomToolBarTest, CustomizeDialogHoldsTheBarInCustomizeModeAndDescribesPicks)
{
    // The text before the line feed is the prompt shown as the dialog's description; the rest must
    // not appear there.
    bar.model().SetCommandTexts([](std::uint32_t id) { return "Prompt " + std::to_string(id) + "\nTip"; });
    {
        // The inner scope matters: the bar is in customize mode for the dialog's lifetime, and the
        // checks after the scope need the dialog destroyed.
        CustomizeDialog dialog(bar, CustomizeCategories({}));
        EXPECT_TRUE(bar.customizeMode());
        EXPECT_EQ(dialog.categoryList()->count(), 9);
        dialog.palette()->resize(300, 140);
        // HitTest returns a command id, which is also what Select takes. The palette is given a
        // fixed size first so that the point falls on its first button.
        std::uint32_t first = dialog.palette()->HitTest({6, 6});
        EXPECT_EQ(first, 57600u);
        dialog.Select(first, false);
        EXPECT_EQ(dialog.description()->text(), "Prompt 57600");
        dialog.categoryList()->setCurrentIndex(1);
        EXPECT_EQ(dialog.palette()->selected(), 0u) << "a palette pick ends with its category";
        EXPECT_TRUE(dialog.description()->text().isEmpty());

        // The same click that sent command 3 in normal mode now only highlights the button and
        // describes it.
        Press(bar, Centre(2));
        Release(bar, Centre(2));
        EXPECT_EQ(bar.highlight(), 3u);
        EXPECT_EQ(dialog.description()->text(), "Prompt 3");
        EXPECT_TRUE(commands.empty()) << "customizing sends no commands";
    }
    EXPECT_FALSE(bar.customizeMode());
    EXPECT_EQ(bar.highlight(), 0u);
}

TEST_F(CustomToolBarTest, ScriptItemsWithBitmapsBecomeBarButtonsAndAScriptsCategory)
{
    shell_test::FolderTree tree;
    // The file holds a backslash followed by the letter n, not a line feed. It separates the
    // prompt from the tool tip, which is checked below as "Tool tip".
    tree.file("scripts/tools/tool.scp", ";{Up} Tool prompt\\nTool tip\n");
    QImage image(16, 15, QImage::Format_RGB32);
    image.fill(Qt::red);
    std::filesystem::create_directories(tree.path("scripts/tools"));
    // The bitmap lies beside the script under the same base name, which is what earns the script a
    // button.
    ASSERT_TRUE(image.save(QString::fromStdString(tree.path("scripts/tools/tool.bmp")), "BMP"));
    ScriptMenus menus(tree.root());
    MenuItems calculator(4);
    menus.BuildScriptsMenu(calculator);

    // The menus must have been built by now, since the Scripts category is drawn from them. The
    // call also replaces the fixture's four records with the default layout.
    std::vector<CustomizeCategory> categories = SetUpToolBarCommands(bar, menus, tree.root());
    EXPECT_EQ(bar.model().records().size(), 27u) << "the default layout";
    ASSERT_EQ(categories.back().name, "Scripts");
    ASSERT_EQ(categories.back().records.size(), 1u);
    EXPECT_EQ(bar.model().filePaths(), (std::vector<std::string>{"scripts/tools/tool.bmp"}));
    EXPECT_EQ(bar.model().ToolTip(kScriptFirstFileId), "Tool tip");

    bar.SetCustomizeMode(true);
    bar.ShowMarker(Centre(0) - QPoint(4, 0)); // left half of the first button
    ASSERT_TRUE(bar.DropRecord(categories.back().records[0], -1));
    bar.SaveState();
    // Has the same name as the first bar and is set up the same way, so it picks up the saved
    // layout with the dropped button in front.
    CCustomToolBar again{"Trova5"};
    SetUpToolBarCommands(again, menus, tree.root());
    EXPECT_EQ(again.model().records().front(), (ButtonRecord{kScriptFirstFileId, tbs::Push, -1, 0}));
}

} // namespace
} // namespace viewershell
