/*
 * Shows a picture drawn in code above the owner and takes it away on a timeout or on the first key
 * or mouse press. The constructor does the whole start: it places the window, starts the timer,
 * filters the application's events and paints at once. Both ways out go through HideSplash, which
 * also updates the shared SplashState that the filter consults.
 */
#include "schematic/shell/ui/splash_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace drav5 {
namespace {

// Presses on a window's frame, such as its title bar, arrive as non-client events and count as
// mouse input too.
SplashState::Input InputOf(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress: return SplashState::Input::KeyDown;
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: return SplashState::Input::MouseDown;
    default: return SplashState::Input::Other;
    }
}

} // namespace

CStartupSplashWnd::CStartupSplashWnd(SplashState& state, QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_state(state),
      m_picture(MakePicture())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(m_picture.size());
    // A visible owner comes first, then the primary screen, then a fixed 800 x 600 area if there
    // is no screen.
    const QRect around = owner && owner->isVisible()     ? owner->geometry()
                         : QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry()
                                                         : QRect(0, 0, 800, 600);
    // For the 800 x 600 area the centres are (399, 299) and (209, 129), so the window goes to
    // (190, 170).
    move(around.center() - rect().center());
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { HideSplash(); });
    m_timer.start(SplashState::kShowMs);
    // Installed on the application, so input meant for other windows is seen as well.
    qApp->installEventFilter(this);
    show();
    // Paints immediately; a queued update would wait for the event loop, which may not be running
    // yet during start-up.
    repaint();
}

CStartupSplashWnd::~CStartupSplashWnd()
{
    // Needed when the window is destroyed while still showing; after HideSplash the removal has no
    // effect.
    qApp->removeEventFilter(this);
}

// Hides without deleting, so the owner or creator still disposes of the window. The parent is then
// asked to repaint.
void CStartupSplashWnd::HideSplash()
{
    m_state.Hide();
    m_timer.stop();
    qApp->removeEventFilter(this);
    hide();
    if (parentWidget())
        parentWidget()->update();
}

QPixmap CStartupSplashWnd::MakePicture()
{
    QPixmap picture(420, 260);
    QPainter painter(&picture);
    QLinearGradient background(0, 0, 0, picture.height());
    background.setColorAt(0, QColor(24, 52, 96));
    background.setColorAt(1, QColor(8, 20, 40));
    painter.fillRect(picture.rect(), background);
    painter.setPen(QPen(QColor(230, 150, 60), 3));
    painter.drawLine(30, 150, 120, 150);
    painter.drawRect(120, 140, 40, 20);
    painter.drawLine(160, 150, 250, 150);
    painter.setPen(Qt::white);
    QFont title(QStringLiteral("Arial"));
    title.setPixelSize(40);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 40, picture.width(), 60), Qt::AlignCenter, QStringLiteral("Dravmont"));
    QFont notice(QStringLiteral("Arial"));
    notice.setPixelSize(10);
    painter.setFont(notice);
    const QStringList lines = {QStringLiteral("Korvalen circuit design and simulation suite"),
                               QStringLiteral("Schematic editor"), QStringLiteral("Copyright Korvalen")};
    const QFontMetrics metrics(notice);
    // The block is positioned by the width of the first line, and the three lines share that
    // measure.
    const auto origins =
        NoticeOrigins(picture.width(), picture.height(), metrics.horizontalAdvance(lines[0]), metrics.height());
    // drawText takes the baseline, so the ascent is added to each line's top.
    for (int i = 0; i < 3; ++i)
        painter.drawText(origins[static_cast<std::size_t>(i)].x,
                         origins[static_cast<std::size_t>(i)].y + metrics.ascent(), lines[i]);
    return picture;
}

void CStartupSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

bool CStartupSplashWnd::eventFilter(QObject* watched, QEvent* event)
{
    // The state is asked before the window is hidden; once it is no longer shown, later input
    // passes through untouched.
    if (m_state.Shown() && m_state.Consumes(InputOf(*event))) {
        HideSplash();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace drav5
