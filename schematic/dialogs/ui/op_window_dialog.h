// COperatingPointDlg: the modeless "Operating Point" window that shows the
// values a cross-probe read (a node voltage, or a part's parameters) in the
// columns "Parameter" and "Value". "Done" hides it unless tip mode is on;
// "Copy" puts name=value lines on the clipboard.
#pragma once

#include "schematic/dialogs/op_window.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace schematic {

class COperatingPointDlg : public QDialog {
public:
    static constexpr int kList = 1008, kDone = 1009, kCopy = 1609;

    explicit COperatingPointDlg(QWidget* parent = nullptr);

    void ShowValues(const std::string& text, int mode);
    void SetTipMode(bool on);
    const OperatingPointValues& Values() const { return m_values; }
    QWidget* Control(int id) const;

private:
    void OnDone();
    void OnCopy();

    OperatingPointValues m_values;
    QTableWidget* m_list;
    QPushButton* m_done;
    QPushButton* m_copy;
};

} // namespace schematic
