#pragma once
// Two one-number dialogs: CSigDigitsDlg ("Significant Digits" of OP voltage
// labels, 3 to 8) and CMinPrintWidthDlg ("Minimum Printing Line Width",
// 0 to 500 in 0.01 mm). OK refuses a number out of range with a message and
// keeps the field focused.

#include <QDialog>

class QLineEdit;
class QSpinBox;

namespace schematic {

class CSigDigitsDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kDigitsField = 1692;

    explicit CSigDigitsDlg(int digits, QWidget* parent = nullptr);
    int DoModal();
    int Digits() const { return m_digits; }
    void accept() override;

private:
    int m_digits;
    QSpinBox* m_field;
};

class CMinPrintWidthDlg : public QDialog {
public:
    static constexpr int IDOK = 1, IDCANCEL = 2;
    static constexpr int kWidthField = 1647;

    explicit CMinPrintWidthDlg(int width, QWidget* parent = nullptr);
    int DoModal();
    int Width() const { return m_width; }
    void accept() override;

private:
    int m_width;
    QLineEdit* m_field;
};

} // namespace schematic
