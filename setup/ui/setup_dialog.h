// The main set-up dialog of a drawing: switches configurations, turns the
// statements on and off, opens their dialogs, the wizards and the
// configuration dialogs, and edits the user statements.
#pragma once

#include "setup/sim_setup.h"
#include "setup/ui/dialog_support.h"

class QComboBox;
class QPlainTextEdit;

namespace setup {

// The check box and button of each statement row of the dialog.
struct StatementRow {
    StatementKind kind;
    int checkId;
    int buttonId;
    const char* caption;
};
const std::vector<StatementRow>& StatementRows();

class SimSetupDialog : public IdDialog {
public:
    static constexpr int kCombo = 1022, kUserText = 1019, kStatementText = 1023, kSyntax = 1031, kViewAll = 1036,
                         kAnalysisWizard = 1047, kConvergenceWizard = 1048, kEditConfigs = 1050, kRename = 1255;

    explicit SimSetupDialog(CSimSetupDlg& setup, QWidget* parent = nullptr);

    // Opening: user statements, options enabled, boxes, combo box.
    void InitDialog();
    // InitDialog, then the modal loop; QDialog::Accepted after Done.
    int RunModal();

    void RefreshCheckBoxes();
    void ShowStatement(CControlStatement& statement);
    void FillConfigCombo();

    // Commands.
    void OnStatementButton(StatementKind kind);
    void OnStatementCheck(StatementKind kind);
    void OnTempButton();
    void OnTempCheck();
    void OnOptionsButton();
    void OnOptionsCheck();
    void OnSaveButton();
    void OnAnalysisWizard();
    void OnConvergenceWizard();
    void OnConfigSelected();
    void OnEditConfigs();
    void OnRename();
    void OnViewAll();
    void OnUserTextDone();
    void OnDone();

    // The text that the statement-text edit shows for a statement.
    static std::string StatementDisplay(CControlStatement& statement);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CConfiguration* Config() { return setup_.Active(); }
    bool BoxChecked(int id) const;
    // The user-statement edit's text with "\r\n" line ends, and back.
    std::string UserText() const;
    void SetUserText(const std::string& text);
    void SetBox(int id, bool on);
    // Runs the statement's dialog modally; true after OK.
    bool RunStatement(StatementKind kind);

    CSimSetupDlg& setup_;
    QComboBox* combo_ = nullptr;
};

} // namespace setup
