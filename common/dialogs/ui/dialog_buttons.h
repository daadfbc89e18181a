// The OK, Cancel (and Help) buttons of the suite's dialogs: OK accepts,
// Cancel rejects, and Help calls the dialog's help handler when one is set.
#pragma once

#include <functional>

class QDialog;
class QDialogButtonBox;

namespace korvalen {

// The button row, owned by the dialog. onHelp is read when Help is pressed,
// so a handler set after the dialog was made is the one called; it must
// live as long as the dialog (a member of it).
QDialogButtonBox* OkCancelHelpButtons(QDialog& dialog, const std::function<void()>& onHelp);
// The OK and Cancel row, owned by the dialog.
QDialogButtonBox* OkCancelButtons(QDialog& dialog);

} // namespace korvalen
