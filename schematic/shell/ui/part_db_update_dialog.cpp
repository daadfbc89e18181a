/*
 * Asks the user to confirm a lengthy update of the parts database and starts it on consent. The
 * command function runs the dialog modally and passes the program folder on after an accepted
 * answer; the dialog knows nothing of the update itself.
 */
#include "schematic/shell/ui/part_db_update_dialog.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "schematic/shell/part_db_update.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace schematic {

CUpdatePartsDatabaseDlg::CUpdatePartsDatabaseDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Update Parts Database"));
    auto* layout = new QVBoxLayout(this);
    for (const char* text : {"It may take up to several minutes to update the parts database. During that time, you "
                             "will not be able to place parts on the schematic or browse the parts database.",
                             "Do you want to continue?"}) {
        auto* label = new QLabel(tr(text), this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    QDialogButtonBox* buttons = korvalen::OkCancelHelpButtons(*this, onHelp);
    layout->addWidget(buttons);
}

void OnUpdatePartDatabase(QWidget* parent, CPartDatabaseUpdate& update, const std::string& programFolder)
{
    CUpdatePartsDatabaseDlg dialog(parent);
    // exec() blocks until the dialog closes. Cancel or Escape ends it as not accepted, and the
    // update is not started.
    if (dialog.exec() != QDialog::Accepted)
        return;
    update.Start(programFolder);
}

} // namespace schematic
