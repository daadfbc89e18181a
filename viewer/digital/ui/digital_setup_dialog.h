// The Digital-Data Viewer Initialization dialog and the Mnemonic Table
// Definition dialog: widgets over DigitalSetupModel.
#pragma once

#include "viewer/digital/digital_setup_model.h"
#include "viewer/digital/mnemonic_select.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace digital {

class CMnemonicDefDlg : public QDialog {
    Q_OBJECT
public:
    CMnemonicDefDlg(MnemonicTable table, const std::string& name, QWidget* parent = nullptr);
    const MnemonicTable& Table() const { return table_; }
    std::string Name() const;
    void accept() override;

private:
    MnemonicTable table_;
    QLineEdit* name_;
    QTableWidget* list_;
};

class CDigiInitDlg : public QDialog {
    Q_OBJECT
public:
    // source_path: the Add Waveform dialog's source file, for the proposed
    // template name; profile: the program's profile name.
    CDigiInitDlg(DigitalSetup setup, std::string source_path, std::string profile, QWidget* parent = nullptr);
    const DigitalSetup& Setup() const { return model_.Setup(); }
    DigitalSetupModel& Model() { return model_; }
    // Loads a template text as "Load From Template File" does; its messages
    // are shown.
    void LoadTemplateText(const std::string& text);
    void accept() override;

private:
    void ShowBus();
    void StoreBus();
    void FillDisplayList();
    void EnableBusFields();
    void OnLoadTemplate();
    void OnSaveTemplate();
    void OnAddTable();
    void OnEditTable();
    void OnDeleteTable();
    // Asks with the Select Mnemonic Table dialog when several tables fit.
    TablePicker PickTable();
    std::string ProposedTemplateName() const;
    bool ReadLevels();

    DigitalSetupModel model_;
    std::string source_path_;
    std::string profile_;
    bool loading_ = false;
    QLineEdit* clock_;
    QRadioButton* rising_;
    QRadioButton* falling_;
    QSpinBox* bus_count_;
    QSpinBox* bus_index_;
    QLabel* bus_label_;
    QLineEdit* name_;
    QSpinBox* node_count_;
    QComboBox* encoding_;
    QComboBox* display_;
    QRadioButton* sensed_;
    QRadioButton* specified_;
    QLineEdit* level0_;
    QLineEdit* level1_;
    QCheckBox* invert_;
    QListWidget* nodes_;
    QPlainTextEdit* comments_;
};

} // namespace digital
