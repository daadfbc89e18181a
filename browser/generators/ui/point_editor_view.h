// The PWL point editor as a widget: paints the PWL page's points over the
// page's grid and turns mouse and keys into the editor's actions. After an
// action that changed the points text it calls pointsChanged, so that the
// page shows the new text.
#pragma once

#include "browser/generators/point_editor.h"

#include <QWidget>

#include <functional>

class QPainter;

namespace browser::generators {

class PointEditorView : public QWidget {
public:
    PointEditorView(PwlPage& page, QWidget* parent);

    PointEditor& editor() { return editor_; }
    PlotFrame Frame() const { return editor_.Frame(width(), height()); }
    // The points text changed through the view.
    std::function<void()> pointsChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AfterAction(const std::string& before);

    PwlPage& page_;
    PointEditor editor_;
};

// Draws a plot's grid with its time and value labels (value labels with
// extra digits).
void PaintPlotGrid(QPainter& painter, const PlotFrame& frame, int valueDigits);

} // namespace browser::generators
