// The digital-data viewer's window: a scrolling listing that paints only the
// rows in sight, picks rows with the mouse and the arrow keys (cursor 1 of
// the current plot follows), scrolls while a drag leaves the window, and
// the frame with its File and Edit menus.
#pragma once

#include "viewer/digital/digital_viewer.h"

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QTimer>

#include <functional>

namespace graphdoc {
class CTrovaDoc;
}

namespace digital {

class CDigiView : public QAbstractScrollArea {
    Q_OBJECT
public:
    CDigiView(DigitalViewer& viewer, graphdoc::CTrovaDoc& document, QWidget* parent = nullptr);

    // The listing changed (a new set-up): sizes are measured again.
    void ResetLayout();
    int LineHeight() const { return line_height_; }
    // The row under a viewport y: the header line gives 0, the empty line
    // above it -1.
    int RowAtY(int y) const;
    // The listing's lines a viewport of that height shows from the scroll position.
    std::pair<int, int> VisibleRows() const;
    // The autoscroll timer running: 1 up, 2 down, 0 none.
    int Autoscroll() const { return autoscroll_; }
    static QFont ViewFont();

    // The frame's commands, run by the Ctrl keys too.
    std::function<void()> on_select_all, on_copy, on_print, on_save;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateScrollSizes();
    void PickRow(int row, bool extend, bool reset);
    void StartAutoscroll(int which);
    void StopAutoscroll();
    void OnAutoscroll();
    void CentreRow(int row);

    DigitalViewer& viewer_;
    graphdoc::CTrovaDoc& document_;
    QFont font_;
    int line_height_ = 0;
    int char_width_ = 0;
    int autoscroll_ = 0;
    QTimer timer_;
    int centred_row_ = -1;
};

class CDigiFrame : public QMainWindow {
    Q_OBJECT
public:
    CDigiFrame(DigitalViewer& viewer, graphdoc::CTrovaDoc& document, const QString& title, QWidget* parent = nullptr);
    CDigiView* View() const { return view_; }
    // The menu commands.
    void OnSaveText();
    void OnPrint();
    void OnCopySelection();
    void OnSelectAll();

protected:
    // Closing only hides the window; the set-up stays.
    void closeEvent(QCloseEvent* event) override;

private:
    DigitalViewer& viewer_;
    graphdoc::CTrovaDoc& document_;
    CDigiView* view_;
};

} // namespace digital
