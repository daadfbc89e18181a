// The modal "Edit Test Group" dialog over TestGroupFields: the cursor and
// measurement scripts (each editable only for the kinds that run it), the
// user name, the test name shown read-only, the description and the report
// alarm. OK hands back what was edited; Cancel nothing.
#pragma once

#include "browser/dialogs/edit_test_group.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace browser {

class CEditTestGroupDlg : public QDialog {
public:
    static constexpr int kCursorScript = 1028;
    static constexpr int kMeasurementScript = 1029;
    static constexpr int kTestName = 1167;
    static constexpr int kReportAlarm = 1271;
    static constexpr int kUserName = 1272;
    static constexpr int kDescription = 1274;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit CEditTestGroupDlg(const TestGroupFields& fields, QWidget* parent = nullptr);
    // The fields as edited.
    TestGroupFields fields() const;

private:
    int kind_;
    QString testName_;
    QPlainTextEdit* cursorScript_;
    QPlainTextEdit* measurementScript_;
    QLineEdit* userName_;
    QPlainTextEdit* description_;
    QCheckBox* reportAlarm_;
};

} // namespace browser
