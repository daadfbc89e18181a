/*
 * Copies a test group's fields into controls and builds a new set of fields from them on request.
 * The dialog never writes to the caller's fields: the caller runs it, checks for acceptance and
 * then calls fields(). The kind and the test name cannot be edited, so they are kept in members
 * and passed through.
 */
#include "browser/dialogs/ui/edit_test_group_dialog.h"

#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace browser {

using korvalen::NamedControl;

CEditTestGroupDlg::CEditTestGroupDlg(const TestGroupFields& fields, QWidget* parent)
    : QDialog(parent), kind_(fields.kind), testName_(platform::toQString(fields.testName)),
      cursorScript_(NamedControl(new QPlainTextEdit(platform::toShownLines(fields.cursorScript)), kCursorScript)),
      measurementScript_(
          NamedControl(new QPlainTextEdit(platform::toShownLines(fields.measurementScript)), kMeasurementScript)),
      userName_(NamedControl(new QLineEdit(platform::toQString(fields.userName)), kUserName)),
      description_(NamedControl(new QPlainTextEdit(platform::toShownLines(fields.description)), kDescription)),
      reportAlarm_(NamedControl(new QCheckBox(QStringLiteral("Set Report Alarm")), kReportAlarm))
{
    setWindowTitle(QStringLiteral("Edit Test Group"));
    // A disabled box still holds its script, so fields() returns the text of a script that this
    // kind cannot edit.
    cursorScript_->setEnabled(CursorScriptEditable(fields.kind));
    measurementScript_->setEnabled(MeasurementScriptEditable(fields.kind));
    reportAlarm_->setChecked(fields.reportAlarm);
    // Needs no member, because fields() takes the name from testName_ and not from this box.
    auto* testName = NamedControl(new QLineEdit(testName_), kTestName);
    testName->setReadOnly(true);

    auto* names = new QFormLayout;
    names->addRow(QStringLiteral("User Name"), userName_);
    names->addRow(QStringLiteral("Test Name"), testName);
    auto* buttons = new QDialogButtonBox;
    // As the default button, OK is pressed by Enter in the user name box; in the multi-line boxes
    // Enter starts a new line.
    NamedControl(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), kOk)->setDefault(true);
    NamedControl(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), kCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Cursor script")));
    layout->addWidget(cursorScript_);
    layout->addWidget(new QLabel(QStringLiteral("Measurement Script")));
    layout->addWidget(measurementScript_);
    layout->addLayout(names);
    layout->addWidget(new QLabel(QStringLiteral("Test Group Description")));
    layout->addWidget(description_);
    layout->addWidget(reportAlarm_);
    layout->addWidget(buttons);
}

TestGroupFields CEditTestGroupDlg::fields() const
{
    // Starts from a fresh object, not from the fields given to the constructor. A member added to
    // TestGroupFields must be copied here too, or it comes back with its default value.
    TestGroupFields edited;
    edited.kind = kind_;
    edited.testName = platform::fromQString(testName_);
    // The three multi-line texts go through toShownLines on the way in and fromShownLines on the
    // way out; keep the two calls paired.
    edited.cursorScript = platform::fromShownLines(cursorScript_->toPlainText());
    edited.measurementScript = platform::fromShownLines(measurementScript_->toPlainText());
    edited.userName = platform::fromQString(userName_->text());
    edited.description = platform::fromShownLines(description_->toPlainText());
    edited.reportAlarm = reportAlarm_->isChecked();
    return edited;
}

} // namespace browser
