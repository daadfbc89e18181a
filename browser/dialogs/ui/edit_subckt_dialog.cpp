/*
 * Edits a subcircuit listing through a model that owns the text, the title and the choice of
 * version. Typing flows from the text box into the model, and ShowModel writes the model back into
 * the box after a Revert. The caller's fields change only once the dialog is accepted.
 */
#include "browser/dialogs/ui/edit_subckt_dialog.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

CEditSubcktDlg::CEditSubcktDlg(const PartSheetService::EditSubcktFields& fields, QWidget* parent)
    : QDialog(parent), model_(fields), result_(fields), title_(NamedControl(new QLineEdit, kTitle)),
      text_(NamedControl(new QPlainTextEdit, kText))
{
    setWindowTitle(QStringLiteral("Edit Subcircuit"));
    title_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* revert = NamedControl(new QPushButton(QStringLiteral("Revert")), kRevert);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Library Listing")));
    top->addWidget(title_, 1);
    top->addWidget(revert);
    top->addWidget(korvalen::OkCancelButtons(*this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral(
        "To make a hidden node editable, add a '#' character to the beginning of its *FAMILY designation")));
    layout->addWidget(text_, 1);
    resize(640, 480);
    // Runs before textChanged is connected and blocks the box's signals as well.
    ShowModel();
    // Only the user's edits count as changes, not the texts the window writes.
    connect(text_, &QPlainTextEdit::textChanged, this,
            [this] { model_.TextChanged(platform::fromQString(text_->toPlainText().replace('\n', "\r\n"))); });
    connect(revert, &QPushButton::clicked, this, [this] {
        model_.Revert();
        ShowModel();
    });
}

void CEditSubcktDlg::ShowModel()
{
    // Without the blocker, setPlainText would come back through TextChanged and count as a user's
    // edit.
    const QSignalBlocker quiet(text_);
    QString text = platform::toQString(model_.text());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_->setPlainText(text);
    title_->setText(platform::toQString(model_.title()));
}

void CEditSubcktDlg::accept()
{
    // Until this point result_ is still the copy of the fields the dialog was opened with.
    result_ = model_.Ok();
    QDialog::accept();
}

int RunEditSubcktDialog(Part&, PartSheetService::EditSubcktFields& fields, QWidget* parent)
{
    CEditSubcktDlg dialog(fields, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    fields = dialog.fields();
    return 1;
}

} // namespace browser
