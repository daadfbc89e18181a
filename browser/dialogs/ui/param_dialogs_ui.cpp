/*
 * Lets the user edit the parameter text and the extra text of one configuration at a time, and
 * asks before parameters are overwritten. ParametersEditor holds the entries and knows which one
 * is shown; the two text boxes hold the edits until ShowEntry or accept hands them over. Each
 * switch therefore goes through ShowEntry, which passes the old texts on before ShowShown replaces
 * them.
 */
#include "browser/dialogs/ui/param_dialogs_ui.h"

#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

CParametersDlg::CParametersDlg(SpiceDoc& doc, int& rememberedConfig, const std::function<void()>& onHelp,
                               QWidget* parent)
    : QDialog(parent), editor_(doc, rememberedConfig), configs_(NamedControl(new QComboBox, kConfigList)),
      parameters_(NamedControl(new QPlainTextEdit, kParameterText)),
      extra_(NamedControl(new QPlainTextEdit, kExtraText))
{
    setWindowTitle(QStringLiteral("Parameters"));
    for (const ParametersEditor::Entry& e : editor_.entries())
        configs_->addItem(platform::toQString(e.name));
    parameters_->setLineWrapMode(QPlainTextEdit::NoWrap);
    extra_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Apply is no button the user sees: picking the shown configuration
    // again does the same.
    auto* apply = NamedControl(new QPushButton(QStringLiteral("Apply")), kApply);
    apply->setVisible(false);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Parameters for:")));
    top->addWidget(configs_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(parameters_, 2);
    layout->addWidget(new QLabel(QStringLiteral("Include, etc.")));
    layout->addWidget(extra_, 1);
    layout->addWidget(apply);
    // Without a help callback the row has no Help button, as an empty std::function tests false.
    layout->addWidget(onHelp ? korvalen::OkCancelHelpButtons(*this, onHelp) : korvalen::OkCancelButtons(*this));
    ShowShown();
    // The activated signal also comes when the user picks the entry already shown, which is what
    // lets such a pick work as Apply; currentIndexChanged would stay silent then.
    connect(configs_, &QComboBox::activated, this, [this](int entry) { ShowEntry(entry); });
    connect(apply, &QPushButton::clicked, this, [this] { ShowEntry(editor_.shown()); });
}

std::string CParametersDlg::ParameterText() const
{
    return platform::fromQString(parameters_->toPlainText());
}

std::string CParametersDlg::ExtraText() const
{
    return platform::fromQString(extra_->toPlainText());
}

// Both boxes are read as arguments, before the editor moves to the new entry, so the edits still
// belong to the configuration shown until now. Calling ShowShown first would lose them.
void CParametersDlg::ShowEntry(int entry)
{
    editor_.Choose(entry, ParameterText(), ExtraText());
    ShowShown();
}

void CParametersDlg::ShowShown()
{
    const QSignalBlocker quiet(configs_);
    // The index comes from the editor and not from the user's pick, so the list shows the entry
    // the texts below belong to.
    configs_->setCurrentIndex(editor_.shown());
    parameters_->setPlainText(platform::toQString(editor_.ShownParameterText()));
    extra_->setPlainText(platform::toQString(editor_.ShownExtraText()));
}

void CParametersDlg::accept()
{
    // Covers just the configuration on show; the texts of those shown earlier went to the editor
    // at each switch. It must run before the dialog closes with Accepted, so the caller finds the
    // edits saved.
    editor_.Save(ParameterText(), ExtraText());
    QDialog::accept();
}

CReplaceParamsDlg::CReplaceParamsDlg(QWidget* parent)
    : QDialog(parent), dontWarn_(NamedControl(new QCheckBox(QStringLiteral("Don't warn me again.")), kDontWarnAgain))
{
    setWindowTitle(QStringLiteral("Dravmont Replacing Parameters"));
    auto* icon = new QLabel;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
    auto* message = new QHBoxLayout;
    message->addWidget(icon);
    message->addWidget(new QLabel(QStringLiteral("Warning: Existing parameters will be overwritten.")), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(message);
    layout->addWidget(dontWarn_);
    layout->addWidget(korvalen::OkCancelButtons(*this));
}

// Reads the box itself, so the answer is there after Cancel as well as after OK, as long as the
// dialog exists.
bool CReplaceParamsDlg::dontWarnAgain() const
{
    return dontWarn_->isChecked();
}

} // namespace browser
