// "Timed Auto-Save": the autosave interval dialog of the editor's command
// Auto-Save Timer Interval. OK stores the chosen interval (see
// ApplyAutoSaveChoice); Cancel changes nothing.
#pragma once

#include <QDialog>

#include <map>

class QRadioButton;

namespace schematic {

class CDravApp;

class CAutoSaveIntervalDlg : public QDialog {
public:
    CAutoSaveIntervalDlg(QWidget* parent, CDravApp& app);

    // The radio button of a dialog id (1720 to 1724), or null.
    QRadioButton* Button(int id) const;
    // The id of the checked button, 0 for none.
    int CheckedButton() const;

    void accept() override;

private:
    CDravApp& m_app;
    std::map<int, QRadioButton*> m_buttons;
};

// Runs the dialog for the command.
void OnAutoSaveInterval(QWidget* parent, CDravApp& app);

} // namespace schematic
