// The subdrawing dialogs over the rules of subdrawing_ports.h:
// CMakeSubdrawingDlg ("Make Subdrawing" / "Modify Subdrawing Properties":
// name, symbol choice and the port lists), CSubdrawingUsersDlg ("Drawings
// Referencing This Subdrawing") and CSubdrawingReferencesDlg (the warning
// before the pins or the name of a used subdrawing change).
#pragma once

#include "schematic/dialogs/subdrawing_ports.h"
#include "schematic/document/editor_shell.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace schematic {

class CSubdrawingUsersDlg : public QDialog {
public:
    static constexpr int kList = 1592, kDeleteRef = 1591;
    CSubdrawingUsersDlg(CDravDrawing& drawing, CDravConfig& config, QWidget* parent = nullptr);
    QWidget* Control(int id) const;
    // "Delete Ref...": the selected rows.
    void DeleteSelected();

public:
    void accept() override;

private:
    void Fill();

    SubdrawingUsers m_users;
    QTableWidget* m_list;
};

class CSubdrawingReferencesDlg : public QDialog {
public:
    CSubdrawingReferencesDlg(CDravDrawing& drawing, CDravConfig& config, const std::string& text,
                             QWidget* parent = nullptr);
};

class CMakeSubdrawingDlg : public QDialog {
public:
    static constexpr int kPath = 1336, kConfigName = 1565, kName = 1562, kNodes = 1570, kNumbers = 1571, kNames = 1572,
                         kAdd = 1446, kRemove = 1576, kMoveUp = 1573, kMoveDown = 1574, kHidden = 1577, kDelete = 1575,
                         kUsers = 1578, kFirstChoice = 1566;
    static constexpr int kDeleteAnswer = 1575;

    CMakeSubdrawingDlg(CDravDrawing& drawing, CDravConfig& config, QWidget* parent = nullptr);
    MakeSubdrawing& Rules() { return m_rules; }
    QWidget* Control(int id) const;
    // What the drawing reads after the dialog.
    EditorShell::MakeSubdrawingAnswer Answer(int result) const;
    // The references warning (tests answer it); default: the dialog.
    std::function<bool(const std::string&)> askReferences;

public:
    void accept() override;

private:
    void FillPorts(int select);
    void UpdateButtons();
    void OnAdd();

    CDravDrawing& m_drawing;
    CDravConfig& m_config;
    MakeSubdrawing m_rules;
    QLineEdit* m_name;
    QListWidget* m_nodes;
    QListWidget* m_numbers;
    QListWidget* m_names;
    QPushButton* m_remove;
    QPushButton* m_moveUp;
    QPushButton* m_moveDown;
    QPushButton* m_hidden;
    std::vector<QRadioButton*> m_choices;
};

// Runs the make-subdrawing dialog for the drawing's current configuration.
EditorShell::MakeSubdrawingAnswer RunMakeSubdrawingDialog(CDravDrawing& drawing, QWidget* parent);

} // namespace schematic
