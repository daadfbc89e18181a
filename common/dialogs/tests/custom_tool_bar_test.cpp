// The tool bar widget offscreen: what it decides itself (presses and
// clicks, its list boxes, drops at its marker) and the Customize dialog
// holding it in customize mode.
#include "common/dialogs/ui/custom_tool_bar.h"
#include "common/dialogs/ui/customize_dialog.h"

#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace korvalen {
namespace {

// Builds a mouse event by hand and delivers it directly, so the widget has finished handling it
// when this returns. held names the buttons down after the event, as Qt reports them.
void Mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // In Qt no single button causes a move, so a drag shows only in held.
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}
void Press(QWidget& w, QPoint at)
{
    Mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
void Move(QWidget& w, QPoint at)
{
    Mouse(w, QEvent::MouseMove, at, Qt::LeftButton);
}
void Release(QWidget& w, QPoint at)
{
    // The button being released no longer counts as held.
    Mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
void Click(QWidget& w, QPoint at)
{
    Press(w, at);
    Release(w, at);
}

// Gives each test a laid-out, visible bar with buttons 1, 2 and 3 and the list box 2004, in that
// order. The handlers append what the bar reports to vectors, which the tests then compare or
// clear between steps.
class CustomToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hive.made());
        bar.SetCommandHandler([this](std::uint32_t id) { commands.push_back(id); });
        // Installed before the records are set, so the report of the list box being made is
        // already in notes when a test begins.
        bar.SetNotifyHandler([this](const ToolBarNotification& n) { notes.push_back(n); });
        bar.SetPromptHandler([this](const std::string& p) { prompts.push_back(p); });
        // Command 2 is the greyed one. Command 3 takes its check state from the check member,
        // which starts as 2, the indeterminate state.
        bar.SetStateProvider([this](std::uint32_t id) {
            return id == 3 ? CommandState{true, check, true} : CommandState{id != 2, -1, true};
        });
        // The part before the line break is the prompt; the tests expect "Prompt 1" without "Tip".
        bar.model().SetCommandTexts([](std::uint32_t id) { return "Prompt " + std::to_string(id) + "\nTip"; });
        bar.model().SetRecords({Button(1, 0, 0), Button(2, 0, 1), Button(3, 0, 2), ListBox(2004, 100)});
        // The layout has to follow the records: it gives the rectangles Centre reads and the size
        // the bar takes next.
        bar.Relayout();
        bar.resize(bar.sizeHint());
        bar.show();
    }
    // Takes the position of an item on the bar, not its command id, so button 1 is index 0. The
    // index is not checked and must belong to an existing item. Reading the model's rectangles
    // keeps the tests free of fixed pixel positions.
    QPoint Centre(int index) const
    {
        const BarRect& r = bar.model().itemRects()[static_cast<std::size_t>(index)];
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // Members are destroyed in reverse order, so the hive and the message recorder outlast the bar
    // that may use them.
    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    std::vector<std::uint32_t> commands;
    std::vector<std::string> prompts;
    std::vector<ToolBarNotification> notes; // outlives the bar, which reports its list boxes going
    int check = 2;
    CCustomToolBar bar{"ToolBarTest", 2003};
};

TEST_F(CustomToolBarTest, AClickSendsItsCommandOnlyWhenReleasedOverTheButton)
{
    Click(bar, Centre(0));
    EXPECT_EQ(commands, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(prompts, (std::vector<std::string>{"Prompt 1", ""})) << "the prompt while pressed, then idle";

    Press(bar, Centre(0));
    // The pointer leaves button 1 with the mouse button still down and ends over button 3, so the
    // release belongs to neither.
    Move(bar, Centre(2));
    EXPECT_FALSE(bar.model().records()[0].style & tbs::Pressed) << "looks pressed only while over it";
    Release(bar, Centre(2));
    EXPECT_EQ(commands.size(), 1u) << "moved off before the release";

    prompts.clear();
    Click(bar, Centre(1));
    EXPECT_EQ(commands.size(), 1u) << "a greyed button sends nothing";
    EXPECT_TRUE(prompts.empty()) << "and shows no prompt";

    Click(bar, Centre(2));
    EXPECT_EQ(commands.back(), 3u);
    std::uint32_t style = bar.model().records()[2].style;
    EXPECT_EQ(style & tbs::KindMask, tbs::Check);
    EXPECT_FALSE(style & tbs::Indeterminate) << "a click clears the indeterminate state";
    EXPECT_TRUE(style & tbs::Checked);

    Press(bar, Centre(0));
    bar.hide();
    EXPECT_EQ(bar.model().pressedIndex(), -1) << "hidden while pressed: the press ends";
    EXPECT_FALSE(bar.model().records()[0].style & tbs::Pressed);
    // Without the end of the press, the last entry would still be "Prompt 1".
    EXPECT_EQ(prompts.back(), "");
}

TEST_F(CustomToolBarTest, ListBoxesAreAnnouncedWhenMadeAndBeforeTheyGo)
{
    // Nothing has been done in this test yet; the entries come from SetUp.
    ASSERT_FALSE(notes.empty());
    // Code 3 reports a list box that was made, and code 4, expected below, one that is about to
    // go.
    EXPECT_EQ(notes[0].code, 3);
    EXPECT_EQ(notes[0].id, 2004u);
    ASSERT_TRUE(bar.ListBoxOf(2004));
    EXPECT_EQ(bar.ListBoxOf(2004)->geometry().width(), 100);
    notes.clear();
    // The list box is the fourth record, behind the three buttons.
    bar.model().DeleteRecord(3);
    bar.Relayout();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, 4);
    EXPECT_FALSE(bar.ListBoxOf(2004));
}

TEST_F(CustomToolBarTest, PaletteDropInsertsAtTheMarker)
{
    bar.SetCustomizeMode(true);
    bar.ShowMarker(Centre(1) + QPoint(5, 0)); // right half of button 2
    // The marker counts the gaps between items: the right half of index 1 means gap 2, so the
    // dropped button becomes record 2 and pushes the old one along.
    EXPECT_EQ(bar.marker().index, 2);
    EXPECT_TRUE(bar.DropRecord(Button(9, 1, 1), -1));
    EXPECT_EQ(bar.model().records()[2].id, 9u);
    EXPECT_TRUE(bar.model().modified());
    // Hiding the marker takes away the drop position, so the next drop is refused.
    bar.HideMarker(false);
    EXPECT_FALSE(bar.DropRecord(Button(10, 1, 1), -1)) << "released away from the bar: nothing inserted";
    bar.SetCustomizeMode(false);
    EXPECT_EQ(bar.highlight(), 0u);
}

TEST_F(CustomToolBarTest, SmallButtonsFromIds)
{
    bar.SetSizes(QSize(17, 17), QSize(13, 13));
    bar.SetButtonIDs({7, 0, 8});
    ASSERT_EQ(bar.model().records().size(), 3u);
    EXPECT_EQ(bar.model().itemRects()[0].width(), 17);
    // The entry for id 0 takes a place among the records but no picture number, so id 8 is record
    // 2 and yet gets number 1.
    EXPECT_EQ(bar.model().records()[2], Button(8, 0, 1));
    QSize seen;
    bar.SetGlyphSource([&seen](int, int, QSize size) {
        seen = size;
        return QPixmap(size);
    });
    bar.Glyph(bar.model().records()[0]);
    EXPECT_EQ(seen, QSize(13, 13)) << "pictures asked at the bar's image size";
}

TEST_F(CustomToolBarTest, CustomizeDialogHoldsTheBarInCustomizeModeAndDescribesPicks)
{
    std::vector<CustomizeCategory> categories{{"File", {Button(57600, 0, 0), Button(57601, 0, 1)}},
                                              {"Edit", {Button(57643, 1, 0)}}};
    // Revert, near the end of the test, returns to the layout saved here.
    bar.model().SaveState();
    {
        // The inner block destroys the dialog while the bar lives on, so the checks after it see
        // the bar released from customize mode.
        CCustomizeToolBarDlg dialog(bar, categories);
        EXPECT_TRUE(bar.customizeMode());
        EXPECT_EQ(dialog.categoryList()->count(), 2);
        EXPECT_TRUE(dialog.helpButton()->isHidden()) << "no help to offer";
        int helped = 0;
        dialog.SetHelpHandler([&helped] { ++helped; });
        dialog.helpButton()->click();
        EXPECT_EQ(helped, 1);
        // Setting a handler is what brings the button out. isHidden() looks at the button's own
        // setting, whether or not the dialog is on screen.
        EXPECT_FALSE(dialog.helpButton()->isHidden());
        dialog.palette()->resize(300, 140);
        std::uint32_t first = dialog.palette()->HitTest({6, 6});
        EXPECT_EQ(first, 57600u);
        dialog.Select(first, false);
        EXPECT_EQ(dialog.description()->text(), "Prompt 57600");
        EXPECT_TRUE(bar.model().records().size() == 4u) << "a pick alone changes nothing on the bar";
        dialog.categoryList()->setCurrentIndex(1);
        EXPECT_EQ(dialog.palette()->selected(), 0u) << "a palette pick ends with its category";
        EXPECT_TRUE(dialog.description()->text().isEmpty());

        // In customize mode the same press and release pick a button instead of sending its
        // command; index 2 is command 3.
        Press(bar, Centre(2));
        Release(bar, Centre(2));
        EXPECT_EQ(bar.highlight(), 3u);
        EXPECT_EQ(dialog.description()->text(), "Prompt 3");
        EXPECT_TRUE(commands.empty()) << "customizing sends no commands";

        // Removing a button straight from the model gives Revert something to undo.
        bar.model().DropMoved(0, kDropDelete);
        dialog.revertButton()->click();
        EXPECT_EQ(bar.model().records().size(), 4u) << "Revert: the saved layout";
        EXPECT_FALSE(bar.model().modified());
    }
    EXPECT_FALSE(bar.customizeMode());
    EXPECT_EQ(bar.highlight(), 0u);
}

} // namespace
} // namespace korvalen

KORVALEN_TEST_APPLICATION(QApplication);
