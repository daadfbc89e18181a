/*
 * Builds four small modal windows, three of them with a Run function that shows the window and
 * hands back its answer. The name and value prompts check the entry in accept(), copy it into the
 * dialog's own member and only then let QDialog close the window, so a refused entry leaves it
 * open with the earlier value still held. The Run functions read the result once exec() has
 * returned, while the dialog object is still alive.
 */
#include "browser/dialogs/ui/prompt_dialogs.h"

#include "browser/dialogs/small_prompts.h"
#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace browser {

using korvalen::NamedControl;

CModelNameDlg::CModelNameDlg(std::string name, const CModel* models, QWidget* parent)
    : QDialog(parent), name_(std::move(name)), models_(models), field_(NamedControl(new QLineEdit, kNameField))
{
    // The models pointer is kept, not owned, and is used again in accept(), so the models must
    // outlive the dialog.
    setWindowTitle(QStringLiteral("Model Name"));
    field_->setText(platform::toQString(name_));
    auto* note = new QLabel(QStringLiteral("Enter new model name. Prefix the name with an underscore <_> if you want "
                                           "to be able to edit the model values."));
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(field_);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

void CModelNameDlg::accept()
{
    const std::string name = platform::fromQString(field_->text());
    if (!AcceptModelName(name, models_)) {
        field_->setFocus();
        return;
    }
    name_ = name;
    QDialog::accept();
}

CParameterValueDlg::CParameterValueDlg(const std::string& prompt, QWidget* parent)
    : QDialog(parent), value_(SuggestedParameterValue(prompt)), field_(NamedControl(new QLineEdit, kValueField))
{
    setWindowTitle(QStringLiteral("Parameter Value"));
    auto* shown = NamedControl(new QLineEdit(platform::toQString(prompt)), kPromptField);
    shown->setReadOnly(true);
    field_->setText(platform::toQString(value_));
    // The suggestion comes up wholly selected, so the first key typed replaces it; a refused entry
    // is selected again in accept() for the same reason.
    field_->selectAll();
    field_->setFocus();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Insert a Parameter Value for:")));
    layout->addWidget(shown);
    layout->addWidget(field_);
    layout->addWidget(buttons);
}

void CParameterValueDlg::accept()
{
    const std::string value = platform::fromQString(field_->text());
    if (!AcceptParameterValue(value)) {
        field_->setFocus();
        field_->selectAll();
        return;
    }
    value_ = value;
    QDialog::accept();
}

CDeleteSelectionsDlg::CDeleteSelectionsDlg(const std::vector<std::string>& rowTexts, QWidget* parent)
    : QDialog(parent), list_(NamedControl(new QListWidget, kList))
{
    setWindowTitle(QStringLiteral("Delete Selections"));
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    // Entries are added in the order SortedRowOrder gives, so a list position no longer tells the
    // caller's row. Each item carries its original row instead: if row 3 is shown first, list item
    // 0 holds 3.
    for (std::size_t row : SortedRowOrder(rowTexts)) {
        auto* item = new QListWidgetItem(platform::toQString(rowTexts[row]), list_);
        item->setData(Qt::UserRole, static_cast<qulonglong>(row));
    }
    auto* buttons = korvalen::OkCancelButtons(*this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Delete"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

void CDeleteSelectionsDlg::accept()
{
    rows_.clear();
    for (const QListWidgetItem* item : list_->selectedItems())
        rows_.push_back(static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong()));
    // Qt promises no order for selectedItems(), so the original row numbers are sorted: picking
    // the entries of rows 4 and 1 gives {1, 4}.
    std::sort(rows_.begin(), rows_.end());
    QDialog::accept();
}

int RunModelNameDialog(std::string& name, const CModel* models, QWidget* parent)
{
    CModelNameDlg dialog(name, models, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    name = dialog.name();
    return 1;
}

CEnterTextDlg::CEnterTextDlg(Kind kind, const std::string& text, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(kind == Kind::Data ? "Enter Data" : "Enter Expression");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(kind == Kind::Data ? "Data" : "Expression Only:", this));
    edit_ = NamedControl(new QLineEdit(platform::toQString(text), this), 1028);
    layout->addWidget(edit_);
    layout->addWidget(korvalen::OkCancelButtons(*this));
    edit_->selectAll();
    edit_->setFocus();
}

// Reads the edit field directly, with no accepted copy in between, so it must be called before the
// dialog is destroyed.
std::string CEnterTextDlg::text() const
{
    return platform::fromQString(edit_->text());
}

std::string RunParameterValueDialog(const std::string& prompt, QWidget* parent)
{
    CParameterValueDlg dialog(prompt, parent);
    // The result of exec() is not needed: value() holds the suggestion until accept() replaces it.
    dialog.exec();
    return dialog.value();
}

int RunDeleteSelectionsDialog(const std::vector<std::string>& rowTexts, std::vector<std::size_t>& rows, QWidget* parent)
{
    CDeleteSelectionsDlg dialog(rowTexts, parent);
    rows.clear();
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    rows = dialog.rowsToDelete();
    return 1;
}

} // namespace browser
