#pragma once
// CScaleFactorDlg: "Default Scale Factor". Full scale, twice, or a custom
// factor of 0.25 to 4; the rules are zoom_scale.h's.

#include "schematic/dialogs/zoom_scale.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace schematic {

class CScaleFactorDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kFullScale = 1246, kDoubleScale = 1247, kCustomScale = 1248, kCustomField = 1249;

    explicit CScaleFactorDlg(double factor, QWidget* parent = nullptr);
    int DoModal();
    double Factor() const { return m_factor; }
    // OK: a custom factor out of range is refused and the field focused.
    void accept() override;

private:
    void OnButton(int index);

    ScaleFactorChoice m_choice;
    double m_factor;
    QRadioButton* m_buttons[3];
    QLineEdit* m_customField;
};

} // namespace schematic
