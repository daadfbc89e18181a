// The "Configurations" dialog with its "New Configuration" and "Edit
// Configuration" children, and the "Move to Layer" chooser: windows over
// ConfigurationsForm and ChoicesForMoveToLayer (configuration_dialogs.h).
#pragma once

#include "schematic/dialogs/configuration_dialogs.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace schematic {

class CDravDrawing;

class CConfigurationsDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kLayers = 1011, kConfigurations = 1012, kNew = 1013, kDelete = 1015, kEdit = 1088;
    static constexpr int kSubdrawing = 1579;

    explicit CConfigurationsDlg(CDravDrawing& drawing, QWidget* parent = nullptr);
    int DoModal();
    QWidget* Control(int id) const;
    ConfigurationsForm& Form() { return m_form; }
    CDravDrawing& Drawing() const { return m_drawing; }

    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnSubdrawing();
    void accept() override;

private:
    void FillRows();
    void ShowCurrent();
    void OnRowSelected();

    CDravDrawing& m_drawing;
    ConfigurationsForm m_form;
    QTreeWidget* m_rows;
    QListWidget* m_layers;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_subdrawing;
};

// "New Configuration": name 1074, layers 1083 (all selected at start).
class CNewConfigDlg : public QDialog {
public:
    static constexpr int kName = 1074, kLayers = 1083;
    CNewConfigDlg(CDravDrawing& drawing, ConfigurationsForm& form, QWidget* parent = nullptr);
    QLineEdit* NameField() const { return m_name; }
    QListWidget* LayerList() const { return m_layers; }
    void accept() override;

private:
    ConfigurationsForm& m_form;
    std::vector<LayerChoice> m_choices;
    QLineEdit* m_name;
    QListWidget* m_layers;
};

// "Edit Configuration" of the current copy: old name 1075 (read-only), new
// name 1076, layers 1083 (the included ones selected).
class CEditConfigDlg : public QDialog {
public:
    static constexpr int kOldName = 1075, kNewName = 1076, kLayers = 1083;
    CEditConfigDlg(CDravDrawing& drawing, ConfigurationsForm& form, QWidget* parent = nullptr);
    QLineEdit* NameField() const { return m_newName; }
    QListWidget* LayerList() const { return m_layers; }
    void accept() override;

private:
    ConfigurationsForm& m_form;
    std::vector<LayerChoice> m_choices;
    QLineEdit* m_newName;
    QListWidget* m_layers;
};

// "Move to Layer": list 1010 of the current configuration's layers.
class CMoveToLayerDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kLayers = 1010;
    explicit CMoveToLayerDlg(const CDravDrawing& drawing, QWidget* parent = nullptr);
    int DoModal();
    QComboBox* LayerList() const { return m_layers; }
    // The name chosen on OK; empty when nothing was listed.
    const std::string& ChosenLayer() const { return m_chosen; }
    void accept() override;

private:
    QComboBox* m_layers;
    std::string m_chosen;
};

} // namespace schematic
