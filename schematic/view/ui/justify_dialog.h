// CTextJustifyDlg: "Text Justification", three radio buttons "Left
// Justified", "Center Justified" and "Right Justified" whose control ids
// (1139, 1140, 1141) are the justification ids of text shapes. It opens with
// the button of the id it is given (Left for an id it does not know) and
// answers the id of the button chosen.
#pragma once

#include <QDialog>

#include <array>

class QRadioButton;

namespace schematic {

class CTextJustifyDlg : public QDialog {
public:
    // The id shown when opening: one of the three, else Left.
    static int KnownJustification(int id);

    CTextJustifyDlg(int justification, QWidget* parent = nullptr);
    int Justification() const;
    QRadioButton* Button(int justification) const;

private:
    std::array<QRadioButton*, 3> m_buttons{};
};

} // namespace schematic
