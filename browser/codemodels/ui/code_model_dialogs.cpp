/*
 * Shows the plug-ins' parameter dialogs and turns what the user accepts into the values the
 * plug-ins work with. An editor builds a dialog on the stack, runs it modally and reads its
 * controls only after OK; anything else gives nullopt. Registration hands the part model factories
 * that join each plug-in to its editor.
 */
#include "browser/codemodels/ui/code_model_dialogs.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "platform/paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace browser::codemodels {

namespace {

using korvalen::NamedControl;

// The numbers repeat between the two dialogs: 1000 is the table in one and the name label in the
// other. They tell controls apart only within one dialog.
constexpr int kHeading = 1003;
constexpr int kTable = 1000;
constexpr int kInputDomain = 1001;
constexpr int kFraction = 1002;
constexpr int kTransferName = 1000;
constexpr int kTransferValue = 1001;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The box is created without a parent. The caller must add it to the dialog's layout, which gives
// the dialog ownership.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// The controls start without a parent and get the dialog as parent once the layouts holding them
// are attached to it, so the raw pointers stay valid as long as the dialog lives.
PwlDialog::PwlDialog(const PwlEdit& shown, QWidget* parent)
    : QDialog(parent), shown_(shown), table_(NamedControl(new QPlainTextEdit(Text(shown.table)), kTable)),
      inputDomain_(NamedControl(new QLineEdit(Text(shown.inputDomain)), kInputDomain)),
      fraction_(NamedControl(new QCheckBox(QStringLiteral("FRACTION")), kFraction))
{
    setWindowTitle(QStringLiteral("Pwl Parameters"));
    fraction_->setChecked(shown.fraction);
    auto* heading = NamedControl(new QLabel(Text(shown.heading)), kHeading);
    heading->setWordWrap(true);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("XY_ARRAY:"), table_);
    fields->addRow(QStringLiteral("INPUT_DOMAIN:"), inputDomain_);
    fields->addRow(fraction_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(fields);
    layout->addWidget(OkCancel(this));
    // The casts give the branches one common pointer type, which the conditional operator needs.
    // Whatever is neither the table nor the input domain selects the fraction box.
    QWidget* edited = shown.edited == PwlParameter::Table         ? static_cast<QWidget*>(table_)
                      : shown.edited == PwlParameter::InputDomain ? static_cast<QWidget*>(inputDomain_)
                                                                  : static_cast<QWidget*>(fraction_);
    // The other two controls stay visible for reference but cannot be changed. Focus follows
    // afterwards, because a disabled widget does not take it.
    for (QWidget* control :
         {static_cast<QWidget*>(table_), static_cast<QWidget*>(inputDomain_), static_cast<QWidget*>(fraction_)})
        control->setEnabled(control == edited);
    edited->setFocus();
}

PwlEdit PwlDialog::Result() const
{
    // Starting from the shown values keeps the heading and the edited parameter, which no control
    // gives back.
    PwlEdit result = shown_;
    // The edit box ends its lines with LF; the table's rules read CR LF.
    result.table = table_->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
    result.inputDomain = inputDomain_->text().toStdString();
    result.fraction = fraction_->isChecked();
    return result;
}

TransferDialog::TransferDialog(const std::string& parameter, const std::string& value, QWidget* parent)
    : QDialog(parent), value_(NamedControl(new QLineEdit(Text(value)), kTransferValue))
{
    setWindowTitle(QStringLiteral("Laplace Parameter Dialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NamedControl(new QLabel(Text(parameter)), kTransferName));
    layout->addWidget(value_);
    layout->addWidget(OkCancel(this));
    value_->setFocus();
}

std::string TransferDialog::Value() const
{
    return value_->text().toStdString();
}

std::optional<PwlEdit> PwlDialogEditor::Edit(const PwlEdit& shown)
{
    PwlDialog dialog(shown, QApplication::activeWindow());
    // Cancel and closing the window both end here. Returning nullopt keeps them apart from an
    // accepted but empty field.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Result();
}

std::optional<std::string> TransferDialogEditor::Edit(const std::string& parameter, const std::string& value)
{
    TransferDialog dialog(parameter, value, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Value();
}

void RegisterInstalledCodeModelPlugins()
{
    RegisterCodeModelPlugin(kPwlProgId, [] {
        // The plug-in works through a reference to its editor, so the editor must outlive every
        // plug-in made here. One static instance serves them all and is created at the first call.
        static PwlDialogEditor editor;
        return std::make_unique<PwlPlugin>(editor, platform::installFolderPath(platform::InstallFolder::Plugin) + "/" +
                                                       kPwlDelimiterFile);
    });
    RegisterCodeModelPlugin(kTransferProgId, [] {
        static TransferDialogEditor editor;
        return std::make_unique<TransferPlugin>(editor);
    });
}

} // namespace browser::codemodels
