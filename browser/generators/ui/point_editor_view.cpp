/*
 * Paints the PWL points with the editor's selection and drag marks, and passes mouse and keys on
 * to the editor. The view computes a frame from its current size for each paint and for the
 * actions that need one, so pixels and values match what is displayed. The editor works on the
 * same page that the view compares before and after an action to learn whether the points text
 * changed. PaintPlotGrid is shared with the File page's plot.
 */
#include "browser/generators/ui/point_editor_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace browser::generators {

namespace {

PlotPoint At(const QMouseEvent* event)
{
    return {event->position().toPoint().x(), event->position().toPoint().y()};
}

QPoint ToQt(PlotPoint p)
{
    return {p.x, p.y};
}

// QRect counts both corner pixels as inside: left 10 and right 20 give a width of 11.
QRect ToQt(const PlotRect& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

QPolygon Polyline(const std::vector<PlotPoint>& points)
{
    QPolygon line;
    for (const PlotPoint& p : points)
        line << ToQt(p);
    return line;
}

} // namespace

void PaintPlotGrid(QPainter& painter, const PlotFrame& frame, int valueDigits)
{
    const PlotRect& r = frame.rect();
    QFont font("Arial");
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(Qt::lightGray);
    const int ascent = painter.fontMetrics().ascent();
    // Both ends are included, so 4 divisions give 5 lines: from left 40 with columns of 50 they
    // stand at 40, 90, 140, 190 and 240.
    for (int i = 0; i <= frame.tDivisions(); ++i) {
        const int x = r.left + i * frame.columnWidth();
        painter.setPen(Qt::lightGray);
        painter.drawLine(x, r.bottom, x, r.top);
        painter.setPen(Qt::black);
        painter.drawText(QRect(x - 30, r.bottom + 1, 60, ascent + 4), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(frame.TimeLabel(i)));
    }
    // Index 0 is the top line, so value labels are asked for from the top down.
    for (int i = 0; i <= frame.yDivisions(); ++i) {
        const int y = r.top + i * frame.rowHeight();
        painter.setPen(Qt::lightGray);
        painter.drawLine(r.left, y, r.right, y);
        painter.setPen(Qt::black);
        // The box is centred on its line: with an ascent of 10 and y at 100 it starts at 93 and is
        // 14 high, which puts its middle at 100.
        painter.drawText(QRect(0, y - ascent / 2 - 2, r.left - 4, ascent + 4), Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(frame.ValueLabel(i, valueDigits)));
    }
}

PointEditorView::PointEditorView(PwlPage& page, QWidget* parent) : QWidget(parent), page_(page), editor_(page)
{
    // Without a focus policy the view would not get the focus by click or Tab, and so no keys.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(330, 220);
}

void PointEditorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const PlotFrame frame = Frame();
    PaintPlotGrid(painter, frame, 0);
    const std::vector<PlotPoint> pixels = editor_.CurvePixels(frame);
    if (!pixels.empty()) {
        // An extra point at the left edge, level with the first one, carries the first value back
        // to the start of the plot.
        std::vector<PlotPoint> curve{{frame.rect().left, pixels.front().y}};
        curve.insert(curve.end(), pixels.begin(), pixels.end());
        painter.setPen(QPen(Qt::black, 3));
        painter.drawPolyline(Polyline(curve));
    }
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // The drag is drawn dashed over the unchanged curve, so the old and the new shape can be
    // compared until the button is released.
    if (editor_.dragging()) {
        const PlotPoint offset = editor_.DragOffset();
        painter.drawRect(ToQt(editor_.selection()).translated(offset.x, offset.y));
        painter.drawPolyline(Polyline(editor_.DragCurve(frame)));
    } else if (editor_.rubberBanding() || editor_.selectionPresent()) {
        painter.drawRect(ToQt(editor_.Band()));
    }
    editor_.RecordPainted();
}

void PointEditorView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Focus comes before the action: when the points box loses it, the page normalizes the typed
    // points, and the editor then starts from that text.
    setFocus(Qt::MouseFocusReason);
    editor_.ButtonDown(Frame(), At(event));
    update();
}

void PointEditorView::mouseMoveEvent(QMouseEvent* event)
{
    if (!editor_.rubberBanding() && !editor_.dragging())
        return;
    editor_.MouseMove(At(event));
    update();
}

void PointEditorView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A copy, because the action edits page_.points in place.
    const std::string before = page_.points;
    editor_.ButtonUp(Frame(), At(event));
    AfterAction(before);
}

void PointEditorView::keyPressEvent(QKeyEvent* event)
{
    const std::string before = page_.points;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        editor_.DeleteSelection(Frame());
    } else if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        if (event->modifiers() & Qt::ShiftModifier)
            editor_.Redo();
        else
            editor_.Undo();
    } else {
        // The base class ignores other keys, which lets them travel on to the sheet, for instance
        // Return and Escape.
        QWidget::keyPressEvent(event);
        return;
    }
    AfterAction(before);
}

// Repaints even when the text is unchanged, since the selection or the band may have moved.
void PointEditorView::AfterAction(const std::string& before)
{
    if (page_.points != before && pointsChanged)
        pointsChanged();
    update();
}

} // namespace browser::generators
