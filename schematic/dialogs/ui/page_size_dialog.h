#pragma once
// CPageSizeDlg: "Drawing Page Size". The sheet from the ten standard
// sheets, its orientation and the units the size list and the rulers use.

#include "schematic/dialogs/page_size.h"

#include <QDialog>

class QComboBox;
class QRadioButton;

namespace schematic {

class CPageSizeDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kSizeList = 1320, kInches = 1317, kMillimetres = 1318;

    // The page's size now (0.01 mm), its orientation button and the units.
    CPageSizeDlg(SheetSize page, int orientation, SheetUnits units, QWidget* parent = nullptr);
    int DoModal();
    const PageSizeChoice& Choice() const { return m_choice; }

private:
    void FillSizes();

    PageSizeChoice m_choice;
    QComboBox* m_sizes;
    QRadioButton* m_inches;
    QRadioButton* m_millimetres;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
};

} // namespace schematic
