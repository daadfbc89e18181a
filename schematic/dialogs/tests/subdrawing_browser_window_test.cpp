// The "Subdrawings" window offscreen: double clicks walk into a folder and
// choose a subdrawing, the button follows the selection, Cancel chooses
// nothing.
#include "schematic/dialogs/ui/subdrawing_browser_dialog.h"

#include "platform/message_service.h"
#include "schematic/dialogs/tests/subdrawing_folder_fixture.h"
#include "schematic/dialogs/ui/dialog_controls.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace schematic {
namespace {

using test::SubdrawingFolder;

QTreeWidget* List(const QDialog& dialog)
{
    return FindControl<QTreeWidget>(dialog, CSubdrawingBrowserDlg::kList);
}

QPushButton* BrowserButton(const QDialog& dialog, int id)
{
    return FindControl<QPushButton>(dialog, id);
}

// The row whose columns read file and subdrawing; null when none does.
QTreeWidgetItem* Row(const QDialog& dialog, const QString& file, const QString& subdrawing = {})
{
    // Both columns are compared because a.DWG has two rows. Folders have an empty second column,
    // which matches the default argument, since Qt treats a null string and an empty one as equal.
    QTreeWidget* list = List(dialog);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(0) == file && item->text(1) == subdrawing)
            return item;
    }
    return nullptr;
}

// A double click of the mouse on a row, as the window gets it, and what
// the window does about it.
void DoubleClick(const QDialog& dialog, QTreeWidgetItem* item)
{
    QTreeWidget* list = List(dialog);
    // The rectangle is in the viewport's coordinates, so the events go to the viewport and not to
    // the list. The point is worked out once, before the first event: opening a folder refills the
    // list, and the item may be gone by then.
    const QPointF at = list->visualItemRect(item).center();
    const QPointF global = list->viewport()->mapToGlobal(at);
    // A real double click arrives as press, release, double click, release, and the view gets the
    // same sequence.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // The buttons held are those after the event, so a release reports none.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &e);
    }
    // Lets queued events run before the test looks at the window.
    QApplication::processEvents();
}

TEST(SubdrawingBrowserWindow, DoubleClicksOpenAFolderAndPlaceASubdrawing)
{
    SubdrawingFolder folder;
    CSubdrawingBrowserDlg dialog(folder.root, {"/"});
    // The window must be shown and laid out, or the rows would have no usable rectangles to click
    // on.
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Subdrawings"));
    EXPECT_EQ(FindControl<QLineEdit>(dialog, CSubdrawingBrowserDlg::kFolder)->text(),
              QString::fromStdString(folder.root));
    EXPECT_TRUE(FindControl<QLineEdit>(dialog, CSubdrawingBrowserDlg::kFolder)->isReadOnly());
    // The same button stays in place throughout; just its text and state follow the selection.
    QPushButton* open = BrowserButton(dialog, CSubdrawingBrowserDlg::kOpen);
    EXPECT_FALSE(open->isEnabled()) << "nothing selected yet";
    EXPECT_FALSE(BrowserButton(dialog, CSubdrawingBrowserDlg::kHelp)->isEnabled()) << "no help handler";
    // Three folders and three subdrawings; the two files that hold no usable drawing add no row.
    ASSERT_EQ(List(dialog)->topLevelItemCount(), 6);

    List(dialog)->setCurrentItem(Row(dialog, "a.DWG", "TWO"));
    EXPECT_EQ(open->text(), QStringLiteral("Place"));
    EXPECT_TRUE(open->isEnabled());
    List(dialog)->setCurrentItem(Row(dialog, "sub"));
    EXPECT_EQ(open->text(), QStringLiteral("Open"));

    DoubleClick(dialog, Row(dialog, "sub"));
    EXPECT_EQ(FindControl<QLineEdit>(dialog, CSubdrawingBrowserDlg::kFolder)->text(),
              QString::fromStdString(folder.root + "sub/"));
    // Opening the folder replaced the rows, so the earlier selection is gone and the button is off
    // until a row is picked.
    EXPECT_FALSE(open->isEnabled()) << "a new list has no selection";
    QTreeWidgetItem* four = Row(dialog, "c.DWG", "FOUR");
    ASSERT_TRUE(four);
    DoubleClick(dialog, four);
    // The double click closes the window with the result of the button itself, so callers need to
    // check for just one code.
    EXPECT_EQ(dialog.result(), CSubdrawingBrowserDlg::kPlace);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.DrawingPath(), folder.root + "sub/c.DWG");
    EXPECT_EQ(dialog.SubdrawingName(), "FOUR");
}

TEST(SubdrawingBrowserWindow, DirectoryUpThenCancelChoosesNothing)
{
    SubdrawingFolder folder;
    platform::ScopedRecordingMessages messages;
    CSubdrawingBrowserDlg dialog(folder.root + "sub/", {"/"});
    bool helped = false;
    dialog.SetHelpHandler([&helped] { helped = true; });
    // A click on a disabled button does nothing, so the flag shows both that setting a handler
    // enabled Help and that the handler runs.
    BrowserButton(dialog, CSubdrawingBrowserDlg::kHelp)->click();
    EXPECT_TRUE(helped);
    BrowserButton(dialog, CSubdrawingBrowserDlg::kUp)->click();
    EXPECT_EQ(FindControl<QLineEdit>(dialog, CSubdrawingBrowserDlg::kFolder)->text(),
              QString::fromStdString(folder.root));
    // Called directly because the button is disabled without a selection and a click would not
    // reach it.
    dialog.OnOpen();
    EXPECT_EQ(messages.beeps.size(), 1u) << "the button without a selection beeps";

    // exec() blocks until the window closes, so the click on Cancel is queued first and runs
    // inside its event loop.
    QTimer::singleShot(0, &dialog, [&dialog] { BrowserButton(dialog, CSubdrawingBrowserDlg::kCancel)->click(); });
    EXPECT_NE(dialog.exec(), CSubdrawingBrowserDlg::kPlace);
    // Path and name stay empty after Cancel, so they cannot be mistaken for a choice.
    EXPECT_TRUE(dialog.DrawingPath().empty());
    EXPECT_TRUE(dialog.SubdrawingName().empty());
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
