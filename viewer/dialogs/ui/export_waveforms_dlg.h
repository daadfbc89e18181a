// The Export Waveforms dialog's window over CExportWaveformsModel.
#pragma once

#include "viewer/dialogs/export_waveforms_model.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace viewerdlg {

class CExportWaveformsDlg : public QDialog {
public:
    CExportWaveformsDlg(CExportWaveformsModel& model, QWidget* parent = nullptr);

    QRadioButton* raw_button() const { return raw_; }
    QRadioButton* linearize_button() const { return linearize_; }
    QLineEdit* points_edit() const { return points_; }
    QLineEdit* spacing_field() const { return spacing_; }
    QLabel* names_label() const { return names_; }
    QPushButton* yes_button() const { return yes_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_mode();
    // Grows the names' static (and the dialog) so that every name shows.
    void fit_names();

    CExportWaveformsModel& model_;
    QRadioButton* raw_ = nullptr;
    QRadioButton* linearize_ = nullptr;
    QLineEdit* points_ = nullptr;
    QLineEdit* spacing_ = nullptr;
    QLabel* names_ = nullptr;
    QPushButton* yes_ = nullptr;
};

// Asks how to export the vectors; none for "No".
std::optional<graph::ExportAnswers> RunExportWaveformsDialog(QWidget* parent, const graph::ExportVectors& vectors);

} // namespace viewerdlg
