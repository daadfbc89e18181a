// CListPickDlg: "Select Subcircuit", the dialog that asks which of several
// subcircuits sharing a pin a test point is for. The caller fills Texts(),
// runs DoModal and, after IDOK, reads GetChosenIndex(). OK and a
// double-click on a row take the selected row; OK without a selected row
// beeps and keeps the dialog open, and with nothing to pick ends it as
// Cancel.
#pragma once

#include "common/dialogs/list_pick.h"

#include <QDialog>

#include <string>
#include <vector>

class QListWidget;

namespace korvalen {

class CListPickDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kListId = 1649;

    explicit CListPickDlg(QWidget* parent = nullptr);

    std::vector<std::string>& Texts() { return m_choice.Texts(); }
    int DoModal();
    int GetChosenIndex() const { return m_choice.ChosenIndex(); }
    QListWidget* List() const { return m_list; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fills the list in the order of the texts and selects the first row.
    void OnInitDialog();
    int SelectedRow() const;

    ListPickChoice m_choice;
    QListWidget* m_list;
    bool m_initialised = false;
};

} // namespace korvalen
