// The "Tolerance Definitions" dialog over ToleranceDefinitionsEditor, and
// "Set Tolerance", the limits and nominal value of one measurement.
#pragma once

#include "browser/dialogs/tol_dialogs.h"

#include <QByteArray>
#include <QDialog>

#include <array>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace browser {

class CTolDefsDlg : public QDialog {
public:
    static constexpr int kStatement = 1028;
    static constexpr int kList = 1346;
    static constexpr int kAdd = 1347;
    static constexpr int kRemove = 1348;
    static constexpr int kModify = 1349;

    // definitions: the drawing's list, replaced by the working copy on OK.
    explicit CTolDefsDlg(std::vector<std::string>& definitions, const std::function<void()>& onHelp = {},
                         QWidget* parent = nullptr);
    void accept() override;

private:
    std::string StatementText() const;
    // Shows the editor's lines, current line and statement.
    void ShowEditor();

    std::vector<std::string>& definitions_;
    ToleranceDefinitionsEditor editor_;
    QLineEdit* statement_;
    QListWidget* list_;
};

class CSetToleranceDlg : public QDialog {
public:
    static constexpr int kHighAbsolute = 1172;
    static constexpr int kHighPercent = 1173;
    static constexpr int kNominal = 1174;
    static constexpr int kLowAbsolute = 1178;
    static constexpr int kLowPercent = 1179;
    static constexpr int kNominalLabel = 1181;
    static constexpr int kNext = 1053;

    // limits: filled by the caller before each run, read back after OK.
    explicit CSetToleranceDlg(ToleranceLimits& limits, QWidget* parent = nullptr);
    // Runs the dialog for the limits as they stand: platform::id::Ok,
    // platform::id::Cancel or kNext. After "Next" the following run opens
    // where the user left the window.
    int Run(const std::function<int(QDialog&)>& runModal = {});
    void accept() override;

private:
    struct NumberField {
        int controlId;
        double ToleranceLimits::*value;
        QLineEdit* edit;
    };
    // Reads the edits into the shown values (false, with the message shown,
    // when one holds no SPICE value) or writes them into the edits.
    bool Exchange(bool fromEdits);
    void OnNext();

    ToleranceLimits& limits_;
    ToleranceLimits shown_; // what the edits hold; the caller's limits change only on OK
    std::array<NumberField, 5> fields_;
    QLineEdit* nominalLabel_;
    QPushButton* next_;
    QByteArray placement_;
};

} // namespace browser
