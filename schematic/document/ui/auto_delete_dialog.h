// The "Auto-Delete Files" window over CAutoDeleteDlg: the three policy
// radio buttons, the eight file check boxes and the buttons "Save
// Selections", "Delete Now", "Cancel" and "Help".
#pragma once

#include "schematic/document/auto_delete.h"

#include <QDialog>

#include <array>

class QAbstractButton;
class QCheckBox;
class QRadioButton;

namespace schematic {

class AutoDeleteWindow : public QDialog {
    Q_OBJECT
public:
    AutoDeleteWindow(CAutoDeleteDlg& data, QWidget* parent = nullptr);

    // The controls, by their ids (1631-1633 policy, the file check boxes,
    // 1634, 1591, 2, 57670 buttons); null for an unknown id.
    QAbstractButton* Control(int id) const;

private:
    void ReadControls();
    void Fill();
    void Press(CAutoDeleteDlg::Button button);

    CAutoDeleteDlg& m_data;
    std::array<QRadioButton*, 3> m_modes{};
    std::array<QCheckBox*, CAutoDeleteDlg::kFiles> m_files{};
    QAbstractButton* m_save = nullptr;
    QAbstractButton* m_delete = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_help = nullptr;
};

// The runner that shows the window; programs with windows install it in
// their context (CDravApp::SetAutoDeleteRunner).
class QtAutoDeleteRunner : public AutoDeleteRunner {
public:
    int RunModal(CAutoDeleteDlg& dialog) override;
};

} // namespace schematic
