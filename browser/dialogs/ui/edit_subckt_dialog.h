// The "Edit Subcircuit" window over EditSubcktModel: the listing in a text
// box under its ".SUBCKT" title, "Revert" switching between the library
// listing and the part's edited copy.
#pragma once

#include "browser/dialogs/edit_subckt.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

namespace browser {

class CEditSubcktDlg : public QDialog {
public:
    static constexpr int kText = 1028;
    static constexpr int kTitle = 1067;
    static constexpr int kRevert = 1035;

    explicit CEditSubcktDlg(const PartSheetService::EditSubcktFields& fields, QWidget* parent = nullptr);
    // After OK: the fields the part takes.
    const PartSheetService::EditSubcktFields& fields() const { return result_; }
    void accept() override;

private:
    void ShowModel();

    EditSubcktModel model_;
    PartSheetService::EditSubcktFields result_;
    QLineEdit* title_;
    QPlainTextEdit* text_;
};

// Runs the window for a subcircuit part: 1 (OK) leaves the edited listing
// and which version the part uses in fields, 2 (Cancel) leaves them alone.
int RunEditSubcktDialog(Part& part, PartSheetService::EditSubcktFields& fields, QWidget* parent = nullptr);

} // namespace browser
