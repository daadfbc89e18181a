/*
 * Checks that OK, Cancel and Help act on the dialog they were made for, including a help handler
 * filled in only after the buttons exist, which works only if the buttons look the handler up when
 * clicked.
 */
#include "common/dialogs/ui/dialog_buttons.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korvalen {
namespace {

// A dialog whose help handler is set only after its buttons were made.
struct HelpDialog : QDialog {
    // onHelp must stay declared before buttons: members are built in declaration order, so the
    // handler already exists when it is passed on here.
    HelpDialog() : buttons(OkCancelHelpButtons(*this, onHelp)) {}
    std::function<void()> onHelp;
    QDialogButtonBox* buttons;
};

TEST(DialogButtons, OkAcceptsCancelRejectsHelpCallsTheHandlerSetLater)
{
    struct Case {
        QDialogButtonBox::StandardButton button;
        int result;
    };
    for (const Case c :
         {Case{QDialogButtonBox::Ok, QDialog::Accepted}, Case{QDialogButtonBox::Cancel, QDialog::Rejected}}) {
        HelpDialog dialog;
        // A new dialog's result is 0, the same as Rejected, so without the -1 the Cancel case
        // would pass even if the click did nothing.
        dialog.setResult(-1);
        dialog.buttons->button(c.button)->click();
        EXPECT_EQ(dialog.result(), c.result) << c.button;
    }

    HelpDialog dialog;
    dialog.buttons->button(QDialogButtonBox::Help)->click(); // no handler yet: nothing happens
    int helped = 0;
    dialog.onHelp = [&helped] { ++helped; };
    dialog.buttons->button(QDialogButtonBox::Help)->click();
    EXPECT_EQ(helped, 1);
}

} // namespace
} // namespace korvalen

KORVALEN_TEST_APPLICATION(QApplication);
