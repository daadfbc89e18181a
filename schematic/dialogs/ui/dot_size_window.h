// CDotSizeDlg: "Temporary Connection Dot Resize", over the rules of
// dot_size.h: list 1700 from "200%" down to "100% - Normal".
#pragma once

#include "schematic/dialogs/dot_size.h"

#include <QDialog>

class QListWidget;

namespace schematic {

class CDotSizeDlg : public QDialog {
public:
    CDotSizeDlg(double current, QWidget* parent = nullptr);
    int DoModal();
    // After OK: the chosen factor.
    double Factor() const { return m_choice.Factor(); }
    void accept() override;

private:
    DotSizeChoice m_choice;
    QListWidget* m_list = nullptr;
};

} // namespace schematic
