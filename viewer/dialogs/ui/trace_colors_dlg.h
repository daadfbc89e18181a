// The Trace Colors and Styles dialog and its Style and Width dialog, windows
// over trace_colors_model.h, with their drawn samples.
#pragma once

#include "viewer/dialogs/trace_colors_model.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QPainter;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabBar;

namespace graphdoc {
class CTrovaDoc;
}

namespace viewerdlg {

// Draws one entry's sample (a line, markers or bars) into the rectangle.
void PaintTraceStyleSample(QPainter& painter, const QRect& area, const graph::TraceStyle& style);

class CTraceColorsDlg : public QDialog {
public:
    CTraceColorsDlg(CTraceColorsModel& model, graphdoc::CTrovaDoc* document, QWidget* parent = nullptr);

    QScrollBar* ScrollBar() const { return scroll_; }
    QPushButton* Button(int id) const;
    QWidget* SampleWidget(int row) const;
    QLabel* Caption(int row) const { return captions_[static_cast<std::size_t>(row)]; }
    // Shows the model: captions, samples, scroll bar and button states.
    void ShowRows();

private:
    class Sample;
    void AddEntry();
    void SetStyle();

    CTraceColorsModel& model_;
    graphdoc::CTrovaDoc* document_;
    std::array<Sample*, kSequenceRows> samples_{};
    std::array<QLabel*, kSequenceRows> captions_{};
    QScrollBar* scroll_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* sequence_ = nullptr;
};

class CStyleWidthDlg : public QDialog {
public:
    CStyleWidthDlg(CStyleWidthModel& model, QWidget* parent = nullptr);
    QTabBar* Tabs() const { return tabs_; }
    QCheckBox* AddLineBox() const { return add_line_; }
    void ShowModel();

private:
    class Sample;
    CStyleWidthModel& model_;
    QTabBar* tabs_ = nullptr;
    std::array<QRadioButton*, 5> styles_{};
    std::array<QRadioButton*, 3> widths_{};
    std::array<Sample*, 8> samples_{};
    QCheckBox* add_line_ = nullptr;
    QCheckBox* alternate_ = nullptr;
};

// The document command "Trace Colors & Styles...": true on OK, when the
// program's sequence took the dialog's entries (its preferences are marked changed).
bool RunTraceColorsDialog(QWidget* parent, graphdoc::CTrovaDoc& document);

} // namespace viewerdlg
