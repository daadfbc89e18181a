/*
 * Shows a caller's SelectListModel as a prompt and a drop-down list, and writes the chosen entry
 * back to the model on OK. Cancel leaves the model as it was.
 */
#include "browser/dialogs/ui/select_window.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace browser {

CSelectDlg::CSelectDlg(SelectListModel& model, QWidget* parent) : QDialog(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Select"));
    prompt_ = korvalen::NamedControl(new QLabel(platform::toQString(model_.Prompt())), kPrompt);
    prompt_->setWordWrap(true);
    list_ = korvalen::NamedControl(new QComboBox, kList);
    for (const SelectListEntry& entry : model_.Entries())
        list_->addItem(platform::toQString(entry.text));
    // Items were added in the order of Entries(), so a combo index and an entry index are the same
    // number here and in accept().
    list_->setCurrentIndex(model_.SelectedEntry());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(list_);
    layout->addWidget(korvalen::OkCancelButtons(*this));
    setMinimumWidth(260);
}

void CSelectDlg::accept()
{
    model_.Select(list_->currentIndex());
    QDialog::accept();
}

} // namespace browser
