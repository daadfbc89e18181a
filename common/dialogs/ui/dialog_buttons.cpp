/*
 * Builds standard button rows wired to a dialog's accept and reject; the dialog owns each row, and
 * the caller still has to put it in a layout.
 */
#include "common/dialogs/ui/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>

namespace korvalen {

QDialogButtonBox* OkCancelHelpButtons(QDialog& dialog, const std::function<void()>& onHelp)
{
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Help leaves the dialog open. A lambda passed directly as onHelp would become a temporary
    // std::function, gone before the first press.
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog, [&onHelp] {
        if (onHelp)
            onHelp();
    });
    return buttons;
}

QDialogButtonBox* OkCancelButtons(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace korvalen
