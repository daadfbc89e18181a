/*
 * Lets the user choose one mnemonic table name from a drop-down list. The constructor fills the
 * list through SelectableTables, accept stores the current text before the dialog closes, and Pick
 * wraps the whole run for callers.
 */
#include "viewer/digital/ui/mnemonic_select_dialog.h"

#include "viewer/digital/mnemonic_select.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace digital {

CMnemonicSelectDlg::CMnemonicSelectDlg(const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent), list_(new QComboBox)
{
    setWindowTitle(kSelectTableCaption);
    for (const std::string& name : SelectableTables(names))
        list_->addItem(QString::fromStdString(name));
    // Index -1 means no selection; with an empty list OK then yields an empty name.
    list_->setCurrentIndex(list_->count() > 0 ? 0 : -1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMnemonicSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMnemonicSelectDlg::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &CMnemonicSelectDlg::HelpRequested);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(new QLabel(kSelectTablePrompt));
    layout->addWidget(buttons);
}

void CMnemonicSelectDlg::accept()
{
    chosen_ = list_->currentText().toStdString();
    QDialog::accept();
}

std::optional<std::string> CMnemonicSelectDlg::Pick(const std::vector<std::string>& names, QWidget* parent)
{
    CMnemonicSelectDlg dialog(names, parent);
    // Cancel gives no value at all, which callers can tell apart from an empty name taken with OK.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Chosen();
}

} // namespace digital
