// CArrowHeadsDlg: "Arrow Heads", over the rules of arrow_heads.h. The caller
// sets the type and style, runs DoModal and reads them back after OK.
// Controls carry their ids as object names.
#pragma once

#include "schematic/dialogs/arrow_heads.h"

#include <QDialog>

class QButtonGroup;
class QRadioButton;

namespace schematic {

class CArrowHeadsDlg : public QDialog {
public:
    CArrowHeadsDlg(int type, int style, QWidget* parent = nullptr);
    int DoModal();
    int Type() const { return m_choice.Type(); }
    int Style() const { return m_choice.Style(); }
    void Refresh();

private:
    ArrowHeadsChoice m_choice;
    QButtonGroup* m_types = nullptr;
    QButtonGroup* m_styles = nullptr;
};

} // namespace schematic
