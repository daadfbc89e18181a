/*
 * Sets the docking style of the main frame and keeps floating bars on the desktop.
 * FloatingBarKeeper filters a bar's move and resize events, remembers the last geometry that
 * passed the check, and puts it back when a later one fails.
 */
#include "schematic/shell/ui/dock_frame.h"

#include "schematic/shell/resize_tracking.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace schematic {

namespace {

platform::Rect32 ToRect32(const QRect& r)
{
    // Right and bottom are exclusive: left 10 and width 100 give 110, where QRect::right() would
    // give 109.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

} // namespace

CMultiDockFrame::CMultiDockFrame(QWidget* parent) : QMainWindow(parent)
{
    // One row of bars per side: no nesting of docked bars.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
}

QRect DesktopRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

FloatingBarKeeper* FloatingBarKeeper::Install(QDockWidget* bar)
{
    return new FloatingBarKeeper(bar);
}

FloatingBarKeeper::FloatingBarKeeper(QDockWidget* bar) : QObject(bar), m_bar(bar)
{
    bar->installEventFilter(this);
}

QRect FloatingBarKeeper::Desktop() const
{
    return m_desktop.isValid() ? m_desktop : DesktopRect();
}

bool FloatingBarKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_bar || m_restoring || !m_bar->isFloating() ||
        (event->type() != QEvent::Resize && event->type() != QEvent::Move))
        return false;
    const platform::Rect32 frame = ToRect32(m_bar->frameGeometry());
    if (KeptOnDesktop({}, frame, ToRect32(Desktop())) == frame) {
        m_lastGood = m_bar->geometry();
        return false;
    }
    if (m_lastGood.isValid()) {
        // setGeometry sends move and resize events back into this filter; the flag keeps them from
        // being checked again.
        m_restoring = true;
        m_bar->setGeometry(m_lastGood);
        m_restoring = false;
    }
    return false;
}

} // namespace schematic
