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

    QRadioButton* RawButton() const { return raw_; }
    QRadioButton* LinearizeButton() const { return linearize_; }
    QLineEdit* PointsEdit() const { return points_; }
    QLineEdit* SpacingField() const { return spacing_; }
    QLabel* NamesLabel() const { return names_; }
    QPushButton* YesButton() const { return yes_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowMode();
    // Grows the names' static (and the dialog) so that every name shows.
    void FitNames();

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
