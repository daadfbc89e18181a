// The "Layers" dialog with its "New Layer" and "Rename Layer" children:
// windows over LayersForm (layer_dialogs.h). Nothing reaches the drawing
// before the Layers dialog's OK.
#pragma once

#include "schematic/dialogs/layer_dialogs.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace schematic {

class CDravDrawing;

class CLayersDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kDelete = 1001, kRename = 1002, kNew = 1003, kActiveLayer = 1010;

    explicit CLayersDlg(CDravDrawing& drawing, QWidget* parent = nullptr);
    int DoModal();
    QWidget* Control(int id) const;
    LayersForm& Form() { return m_form; }

    void OnNew();
    void OnRename();
    void OnDelete();
    void accept() override;

private:
    void FillCombo();
    void OnSelectionChanged(int index);

    LayersForm m_form;
    QComboBox* m_combo;
    QPushButton* m_new;
    QPushButton* m_rename;
    QPushButton* m_delete;
};

// "New Layer": edit 1059 "New Layer Name:", proposed "Layer n".
class CNewLayerDlg : public QDialog {
public:
    static constexpr int kName = 1059;
    CNewLayerDlg(LayersForm& form, QWidget* parent = nullptr);
    QLineEdit* NameField() const { return m_name; }
    void accept() override;

private:
    LayersForm& m_form;
    QLineEdit* m_name;
};

// "Rename Layer": read-only "From:" (1062) and "To:" (1061).
class CRenameLayerDlg : public QDialog {
public:
    static constexpr int kFrom = 1062, kTo = 1061;
    CRenameLayerDlg(LayersForm& form, QWidget* parent = nullptr);
    QLineEdit* FromField() const { return m_from; }
    QLineEdit* ToField() const { return m_to; }
    void accept() override;

private:
    LayersForm& m_form;
    QLineEdit* m_from;
    QLineEdit* m_to;
};

} // namespace schematic
