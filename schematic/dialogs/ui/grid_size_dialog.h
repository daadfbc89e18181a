#pragma once
// CGridSizeDlg: "Grid Size". The grid spacing, the units of its labels and
// whether every grid dot is shown; the rules are grid_size.h's.

#include "schematic/dialogs/grid_size.h"

#include <QDialog>

class QRadioButton;

namespace schematic {

class CGridSizeDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kAllDots = 1291, kSparseDots = 1292;
    // The spacing buttons the window shows (1090-1093).
    static constexpr int kShownSpacings = 4;

    // pitch in centimetres; unitsButton 1097 inches or 1099 mm.
    CGridSizeDlg(double pitch, int unitsButton, bool allDots, QWidget* parent = nullptr);
    int DoModal();
    const GridSizeChoice& Choice() const { return m_choice; }

private:
    void LabelSpacings();

    GridSizeChoice m_choice;
    QRadioButton* m_spacings[kShownSpacings];
    QRadioButton* m_inches;
    QRadioButton* m_millimetres;
    QRadioButton* m_allDots;
    QRadioButton* m_sparseDots;
};

} // namespace schematic
