// The editor's docking frame and the resizing of its floating bars. The
// main frame is a QMainWindow with the standard docking (one row of bars
// per side; QDockWidget does docking, dragging and floating). What Qt leaves
// to the window system is where a floating bar may go while it is resized:
// anywhere on the desktop that all monitors make together, never wholly off
// it (schematic/shell/resize_tracking.h).
#pragma once

#include "platform/records.h"

#include <QMainWindow>
#include <QRect>

class QDockWidget;

namespace schematic {

class CMultiDockFrame : public QMainWindow {
public:
    explicit CMultiDockFrame(QWidget* parent = nullptr);
};

// The desktop of all monitors (the primary screen's virtual geometry).
QRect DesktopRect();

// Keeps a floating dock bar on the desktop: a resize or move that would
// take it wholly off every monitor is undone. Installed on the bar; it
// goes with it.
class FloatingBarKeeper : public QObject {
public:
    static FloatingBarKeeper* Install(QDockWidget* bar);
    // The desktop to keep to; by default DesktopRect().
    void SetDesktop(const QRect& desktop) { m_desktop = desktop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FloatingBarKeeper(QDockWidget* bar);
    QRect Desktop() const;

    QDockWidget* m_bar;
    QRect m_lastGood; // the last geometry that lay on the desktop
    QRect m_desktop;
    bool m_restoring = false;
};

} // namespace schematic
