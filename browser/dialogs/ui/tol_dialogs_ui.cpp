/*
 * Edits a list of tolerance definition statements in one window and the limits of a single
 * measurement in another. The first forwards its buttons and list choices to editor_ and then
 * redraws from it, so the widgets hold no state of their own except the statement being typed. The
 * second works on shown_, which Run loads from limits_, Exchange moves to and from the edits, and
 * accept copies back. It has to be opened through Run, which fills the controls first.
 */
#include "browser/dialogs/ui/tol_dialogs_ui.h"

#include "browser/parts/spice_value_controls.h"
#include "common/dialogs/ui/dialog_buttons.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/data_exchange.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

CTolDefsDlg::CTolDefsDlg(std::vector<std::string>& definitions, const std::function<void()>& onHelp, QWidget* parent)
    : QDialog(parent), definitions_(definitions), editor_(definitions),
      statement_(NamedControl(new QLineEdit, kStatement)), list_(NamedControl(new QListWidget, kList))
{
    setWindowTitle(QStringLiteral("Tolerance Definitions"));
    auto* side = new QVBoxLayout;
    // Runs the action first and then redraws, so the list and the statement show its outcome.
    // Auto-default is off so that Enter does not press Add, Remove or Modify in place of the
    // dialog's default button.
    auto button = [this, side](int id, const char* title, std::function<void()> act) {
        auto* b = NamedControl(new QPushButton(QString::fromLatin1(title)), id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, act = std::move(act)] {
            act();
            ShowEditor();
        });
        side->addWidget(b);
    };
    button(kAdd, "Add", [this] { editor_.Add(StatementText()); });
    button(kRemove, "Remove", [this] { editor_.Remove(); });
    button(kModify, "Modify", [this] { editor_.Modify(StatementText()); });
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(list_, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral(".Tol model [lot = value] dev = value [distribution = type]")));
    layout->addWidget(statement_);
    layout->addLayout(body, 1);
    layout->addWidget(onHelp ? korvalen::OkCancelHelpButtons(*this, onHelp) : korvalen::OkCancelButtons(*this));
    // The row serves as the line number, which holds because ShowEditor adds one item per line in
    // the order of lines().
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        editor_.SelectLine(row);
        ShowEditor();
    });
    ShowEditor();
}

std::string CTolDefsDlg::StatementText() const
{
    return platform::fromQString(statement_->text());
}

void CTolDefsDlg::ShowEditor()
{
    {
        // clear and setCurrentRow would emit currentRowChanged, which would call SelectLine with
        // passing rows such as -1 and enter this method again. The inner block ends the silence
        // once the list is rebuilt.
        const QSignalBlocker quiet(list_);
        list_->clear();
        for (const ToleranceDefinitionsEditor::Line& l : editor_.lines())
            list_->addItem(platform::toQString(l.text));
        list_->setCurrentRow(editor_.currentLine());
    }
    // Overwrites whatever was typed, so an action that needs the statement must read it before the
    // redraw. With all of it selected, the next key typed replaces it.
    statement_->setText(platform::toQString(editor_.editText()));
    statement_->selectAll();
    statement_->setFocus();
}

// Hands over the statement still in the edit as well, and keeps the window open when Commit
// answers false.
void CTolDefsDlg::accept()
{
    if (editor_.Commit(StatementText(), definitions_))
        QDialog::accept();
}

CSetToleranceDlg::CSetToleranceDlg(ToleranceLimits& limits, QWidget* parent)
    : QDialog(parent), limits_(limits), fields_{{{kHighAbsolute, &ToleranceLimits::highAbsolute, nullptr},
                                                 {kHighPercent, &ToleranceLimits::highPercent, nullptr},
                                                 {kLowAbsolute, &ToleranceLimits::lowAbsolute, nullptr},
                                                 {kLowPercent, &ToleranceLimits::lowPercent, nullptr},
                                                 {kNominal, &ToleranceLimits::nominal, nullptr}}},
      nominalLabel_(NamedControl(new QLineEdit, kNominalLabel)),
      next_(NamedControl(new QPushButton(QStringLiteral("Next")), kNext))
{
    setWindowTitle(QStringLiteral("Set Tolerance"));
    for (NumberField& f : fields_) {
        f.edit = NamedControl(new QLineEdit, f.controlId);
        // Leaving an edit checks its value at once.
        connect(f.edit, &QLineEdit::editingFinished, this, [this] { Exchange(true); });
    }
    // Not part of fields_, so Exchange passes it by; Run sets its text.
    nominalLabel_->setReadOnly(true);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Absolute")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Percent")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("High Limit")), 1, 0);
    grid->addWidget(fields_[0].edit, 1, 1);
    grid->addWidget(fields_[1].edit, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Low Limit")), 2, 0);
    grid->addWidget(fields_[2].edit, 2, 1);
    grid->addWidget(fields_[3].edit, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Nominal")), 3, 0);
    grid->addWidget(fields_[4].edit, 3, 1);
    grid->addWidget(nominalLabel_, 3, 2);
    auto* group = new QGroupBox(QStringLiteral("Selected Measurement"));
    group->setLayout(grid);
    auto* buttons = korvalen::OkCancelButtons(*this);
    buttons->addButton(next_, QDialogButtonBox::ActionRole);
    next_->setAutoDefault(false);
    connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// With true the edits are read into shown_, with false shown_ is written to the edits. The first
// failure ends the loop: if the low absolute limit fails, both high limits are already done, while
// low percent and nominal are not. limits_ is not touched, so a partial read stays within shown_.
bool CSetToleranceDlg::Exchange(bool fromEdits)
{
    platform::DataExchange dx(this, fromEdits);
    for (const NumberField& f : fields_)
        dx.addControl(f.controlId, f.edit);
    try {
        for (const NumberField& f : fields_)
            DDX_SpiceValue(dx, f.controlId, shown_.*(f.value));
    } catch (const platform::DataExchangeFailure&) {
        return false;
    }
    return true;
}

// Can be called repeatedly on one object: shown_ is reloaded from limits_ each time, so edits left
// from a cancelled run are dropped. An empty runModal falls back to exec.
int CSetToleranceDlg::Run(const std::function<int(QDialog&)>& runModal)
{
    shown_ = limits_;
    Exchange(false);
    nominalLabel_->setText(platform::toQString(limits_.nominalLabel));
    next_->setEnabled(!limits_.nominalLabel.empty());
    // placement_ is empty until OnNext has stored one, so a window reopened after Next appears
    // where the user left it.
    if (!placement_.isEmpty())
        restoreGeometry(placement_);
    const int shown = runModal ? runModal(*this) : exec();
    if (shown == kNext)
        return kNext;
    return shown == QDialog::Accepted ? platform::id::Ok : platform::id::Cancel;
}

// Ends the run without assigning limits_; the geometry is taken while the window is still open.
void CSetToleranceDlg::OnNext()
{
    placement_ = saveGeometry();
    done(kNext);
}

// A failed read returns before the assignment, so limits_ receives all five values together or
// none.
void CSetToleranceDlg::accept()
{
    if (!Exchange(true))
        return;
    limits_ = shown_;
    QDialog::accept();
}

} // namespace browser
