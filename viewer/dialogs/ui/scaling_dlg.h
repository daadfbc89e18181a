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

    ScalingModel& model() { return model_; }
    QLineEdit* field(ScalingField f) const;
    QPushButton* apply_button() const { return apply_; }
    QRadioButton* min_max_button() const { return min_max_; }
    QRadioButton* scale_offset_button() const { return scale_offset_; }
    QCheckBox* standard_box() const { return standard_; }
    QLabel* label(int index) const { return labels_[static_cast<std::size_t>(index)]; }
    QWidget* preview() const;
    QScrollBar* pan_bar() const { return pan_; }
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
    QWidget* make_field(ScalingField f, int label_index);
    QWidget* make_scroll_bars();
    void show_model();
    void field_left(ScalingField f);
    void focus_field(ScalingField f);
    void mode_clicked();
    void scroll(QScrollBar* bar, int action, bool pan);
    bool forward_key(QKeyEvent* event);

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
