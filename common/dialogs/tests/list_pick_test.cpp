// The list pick dialog: which index OK, a double-click and Cancel leave,
// headless and offscreen.
#include "common/dialogs/list_pick.h"
#include "common/dialogs/ui/list_pick_dialog.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace korvalen {
namespace {

// Checks the picking rule twice, first on ListPickChoice alone and then through the real dialog.
// Each dialog test hands run() an action that plays the user; run() queues it, enters the modal
// loop and returns the result code together with the chosen index. The action works on the
// dialog's own list and buttons, so the dialog's signal handling is tested too. A dialog still
// visible after the action is rejected, so whatever a test wants to know about the open dialog has
// to be recorded inside the action.
TEST(ListPickChoice, AcceptsOnlyRowsOfTheList)
{
    ListPickChoice choice;
    EXPECT_EQ(choice.InitialRow(), -1);
    EXPECT_FALSE(choice.Accept(0));
    choice.Texts() = {"Subckt: X1, Pin: 2", "Subckt: X2, Pin: 0", "Subckt: X3, Pin: 1"};
    EXPECT_EQ(choice.InitialRow(), 0);
    EXPECT_EQ(choice.ChosenIndex(), 0);
    struct Step {
        int row;
        bool accepted;
        // The steps share one choice, so their order matters: row 2 is taken, then -1 and 3 (one
        // past the last of three rows) are refused and leave 2 standing, and row 1 replaces it.
        int chosen;
    } steps[] = {{2, true, 2}, {-1, false, 2}, {3, false, 2}, {1, true, 1}};
    for (const Step& step : steps) {
        EXPECT_EQ(choice.Accept(step.row), step.accepted) << "row " << step.row;
        EXPECT_EQ(choice.ChosenIndex(), step.chosen) << "row " << step.row;
    }
}

QPushButton* button(CListPickDlg& dialog, QDialogButtonBox::StandardButton which)
{
    // The button box is found by type and used unchecked, so the dialog must contain one, and
    // callers that click need the asked button in it.
    return dialog.findChild<QDialogButtonBox*>()->button(which);
}

void double_click_row(QListWidget& list, int row)
{
    // visualItemRect answers in viewport coordinates, and an item view takes its mouse events on
    // the viewport, so the events go there and not to the list itself.
    const QPoint at = list.visualItemRect(list.item(row)).center();
    const QPointF global = list.viewport()->mapToGlobal(at);
    // A real double-click arrives as press, release, double-click, release; the buttons still held
    // are none on a release, as Qt reports the state after the event.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
    }
}

struct Outcome {
    int result;
    int chosen;
};

// Runs the dialog over three lines; act plays the user once it is shown.
Outcome run(const std::function<void(CListPickDlg&)>& act, std::vector<std::string> texts = {"a", "b", "c"})
{
    CListPickDlg dialog;
    dialog.Texts() = std::move(texts);
    // This has to be queued before DoModal, which does not return until the dialog ends; the modal
    // loop then runs the action. The captured references stay valid because DoModal returns before
    // this function's locals go.
    QTimer::singleShot(0, &dialog, [&] {
        act(dialog);
        // Whatever the step did, the run ends.
        if (dialog.isVisible())
            dialog.reject();
    });
    const int result = dialog.DoModal();
    return {result, dialog.GetChosenIndex()};
}

TEST(ListPickDialog, OpensWithTheTextsInOrderAndTheFirstSelected)
{
    QStringList shown;
    // currentRow gives -1 for no row, so -2 can only survive if the action never ran.
    int selected = -2;
    QString caption;
    run(
        [&](CListPickDlg& dialog) {
            // The dialog is gone once run() returns, so everything is copied out here.
            for (int i = 0; i < dialog.List()->count(); ++i)
                shown << dialog.List()->item(i)->text();
            selected = dialog.List()->currentRow();
            caption = dialog.windowTitle();
        },
        {"Subckt: X9, Pin: 1", "Subckt: X10, Pin: 1", "Subckt: X1, Pin: 3"});
    // X9, X10, X1 is neither alphabetical nor natural order, so a dialog that sorted its texts
    // would fail here.
    EXPECT_EQ(shown, (QStringList{"Subckt: X9, Pin: 1", "Subckt: X10, Pin: 1", "Subckt: X1, Pin: 3"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(caption, "Select Subcircuit");
}

TEST(ListPickDialog, OkAndDoubleClickTakeTheRowCancelTakesNone)
{
    const Outcome ok_first = run([](CListPickDlg& d) { button(d, QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(ok_first.result, CListPickDlg::IDOK);
    EXPECT_EQ(ok_first.chosen, 0);

    const Outcome ok_third = run([](CListPickDlg& d) {
        d.List()->setCurrentRow(2);
        button(d, QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(ok_third.result, CListPickDlg::IDOK);
    EXPECT_EQ(ok_third.chosen, 2);

    const Outcome double_click = run([](CListPickDlg& d) { double_click_row(*d.List(), 1); });
    EXPECT_EQ(double_click.result, CListPickDlg::IDOK);
    EXPECT_EQ(double_click.chosen, 1);

    const Outcome cancel = run([](CListPickDlg& d) {
        d.List()->setCurrentRow(2);
        button(d, QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(cancel.result, CListPickDlg::IDCANCEL);
    // Row 2 was current when Cancel was clicked, yet the index is still the initial 0: moving the
    // selection alone does not change the choice.
    EXPECT_EQ(cancel.chosen, 0);
}

TEST(ListPickDialog, OkWithoutASelectedRowStaysOpenAndWithNothingToPickCancels)
{
    platform::ScopedRecordingMessages messages;
    bool still_open = false;
    const Outcome unselected = run([&](CListPickDlg& d) {
        // clearSelection leaves the current row as it was, so OK has to look at the selection and
        // not only at currentRow.
        d.List()->clearSelection();
        button(d, QDialogButtonBox::Ok)->click();
        still_open = d.isVisible();
    });
    EXPECT_TRUE(still_open);
    EXPECT_EQ(messages.beeps.size(), 1u);
    EXPECT_EQ(unselected.result, CListPickDlg::IDCANCEL); // ended by the runner

    // The empty braces replace the default three texts with an empty list.
    const Outcome empty = run([](CListPickDlg& d) { button(d, QDialogButtonBox::Ok)->click(); }, {});
    EXPECT_EQ(empty.result, CListPickDlg::IDCANCEL);
}

} // namespace
} // namespace korvalen

KORVALEN_TEST_APPLICATION(QApplication);
