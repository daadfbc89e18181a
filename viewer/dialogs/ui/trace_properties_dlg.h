// The Trace Properties dialog's window over CTracePropertiesModel: one tab
// per wave number (its number in the trace's colour), the names, units and
// information texts of the shown tab.
#pragma once

#include "viewer/dialogs/trace_properties_model.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabBar;

namespace viewerdlg {

class CTracePropertiesDlg : public QDialog {
public:
    CTracePropertiesDlg(CTracePropertiesModel& model, QWidget* parent = nullptr);

    QTabBar* TabBar() const { return tabs_; }
    QLineEdit* NameEdit(int axis) const { return names_[axis]; }
    QComboBox* UnitsList(int axis) const { return units_[axis]; }
    QGroupBox* Group(int axis) const { return groups_[axis]; }
    // The dialog ended with OK and something was written back.
    bool Changed() const { return changed_; }
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowTab();
    void FillUnits(int axis);

    CTracePropertiesModel& model_;
    QTabBar* tabs_ = nullptr;
    QLineEdit* names_[2] = {};
    QComboBox* units_[2] = {};
    QGroupBox* groups_[2] = {};
    QLabel* info_[4] = {};
    QLabel* values_[2][4] = {};
    bool changed_ = false;
    bool switching_ = false;
};

// The document's Trace Properties command for a trace (null: the current
// trace of the current plot). True when the dialog changed something; the
// document is then marked modified and its views refreshed.
bool RunTracePropertiesDialog(QWidget* parent, graphdoc::CTrovaDoc& document, graph::CGraphTrace* trace);

} // namespace viewerdlg
