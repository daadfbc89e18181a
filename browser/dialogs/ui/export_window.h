// The "Export" window: "Selection:" over the sorted drop-down list of the
// formats (or DSP targets) and OK, Cancel and Help. The rules live in
// browser/exports/export_dialog.h; the window shows the list, tells the
// model of a changed selection and, on OK, runs the export and closes
// whatever its outcome.
#pragma once

#include "browser/exports/export_dialog.h"

#include <QDialog>

#include <functional>

class QComboBox;

namespace browser {

class CExportDlg : public QDialog {
public:
    static constexpr int kSelection = 1291;

    explicit CExportDlg(ExportDialogModel& model, QWidget* parent = nullptr);

    QComboBox* Selection() const { return selection_; }
    // Runs the chosen export (called by OK before the window closes).
    std::function<void(ExportDialogModel&)> onOK;
    std::function<void()> onHelp;

    void accept() override;

private:
    ExportDialogModel& model_;
    QComboBox* selection_ = nullptr;
};

// The file-export services of the windows: the save-file dialog over the
// parent, the user library of exported sub-drawings and the text editor
// that shows it.
ExportFileServices WindowExportServices(QWidget* parent);

} // namespace browser
