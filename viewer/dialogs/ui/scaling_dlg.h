// The Scaling tool window: a modeless window the main frame keeps for its
// lifetime. It shows a ScalingModel (viewer/dialogs/scaling_model.h) and
// passes the user's clicks, typed values, preview drags and scrolls to it.
#pragma once

#include "viewer/dialogs/scaling_model.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace viewerdlg {

class ScalingPreviewWidget;

class CScalingDlg : public QDialog {
public:
    // active_document: the main frame's active graph document.
    CScalingDlg(QWidget* parent, std::function<graphdoc::CTrovaDoc*()> active_document);

    // --- The frame's and the document's calls.
    void SetPlot(graphdoc::CTrovaDoc* document, graph::CGraphPlot* plot) { model_.SetPlot(document, plot); }
    void UpdateFromPlot(bool force);
    void SetMode(ScalingMode mode);
    void SetStandardIntervals(bool on);
    bool ModeChanged(bool record) { return model_.ModeChanged(record); }

    ScalingModel& Model() { return model_; }
    QLineEdit* Field(ScalingField f) const;
    QPushButton* ApplyButton() const { return apply_; }
    QRadioButton* MinMaxButton() const { return min_max_; }
    QRadioButton* ScaleOffsetButton() const { return scale_offset_; }
    QCheckBox* StandardBox() const { return standard_; }
    QLabel* Label(int index) const { return labels_[static_cast<std::size_t>(index)]; }
    QWidget* Preview() const;
    QScrollBar* PanBar() const { return pan_; }
    // The main frame's shortcut-key and script hot-key handling, which see
    // the window's key presses first; true when they handled one.
    std::function<bool(int key, Qt::KeyboardModifiers modifiers)> shortcut_key;
    std::function<bool(const QString& text)> script_hot_key;

    // Spin clicks as the arrow buttons send them.
    void Spin(ScalingField f, int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* MakeField(ScalingField f, int label_index);
    QWidget* MakeScrollBars();
    void ShowModel();
    void FieldLeft(ScalingField f);
    void FocusField(ScalingField f);
    void ModeClicked();
    void Scroll(QScrollBar* bar, int action, bool pan);
    bool ForwardKey(QKeyEvent* event);

    ScalingModel model_;
    std::array<QLineEdit*, 4> fields_{};
    std::array<QLabel*, 4> labels_{};
    QRadioButton* scale_offset_ = nullptr;
    QRadioButton* min_max_ = nullptr;
    QCheckBox* standard_ = nullptr;
    QCheckBox* link_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* reinit_ = nullptr;
    QPushButton* auto_scale_ = nullptr;
    ScalingPreviewWidget* preview_ = nullptr;
    QScrollBar* pan_ = nullptr;
    QScrollBar* zoom_ = nullptr;
    bool showing_ = false;
};

} // namespace viewerdlg
