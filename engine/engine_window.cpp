/*
 * Builds the run's window from Qt widgets and keeps it in step with the model. A button press goes
 * to the model and refresh() then redraws; a timer calls refresh() too, and the model's revision
 * tells it whether anything is new. Closing has two ways in: the user's asks the model's
 * pressClose(), which may refuse, while close() sets closing_ and skips that. Placement takes two
 * passes, because the frame's real size is not known before the window is shown.
 */
#include "engine/engine_window.h"

#include "platform/message_service.h"
#include "platform/records.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace engine {
namespace {

// Texts of the model are Windows-1252 bytes, as the listing keeps them.
QString text(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QPushButton* button(const char* label, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(label), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(90);
    return b;
}

} // namespace

EngineWindow::EngineWindow(EngineWindowModel& model, QWidget* parent)
    : QWidget(parent), model_(model), name_(new QLabel(this)), state_(new QLabel(this)), analysis_(new QLabel(this)),
      progress_(new QProgressBar(this)), messages_(new QPlainTextEdit(this)), run_(button("&Run", "runButton", this)),
      pause_(button("&Pause", "pauseButton", this)), stop_(button("&Stop", "stopButton", this)),
      closeButton_(button("&Close", "closeButton", this)), follow_(new QTimer(this))
{
    setObjectName(QStringLiteral("engineWindow"));
    name_->setObjectName(QStringLiteral("netlistName"));
    state_->setObjectName(QStringLiteral("state"));
    analysis_->setObjectName(QStringLiteral("analysis"));
    progress_->setObjectName(QStringLiteral("progress"));
    messages_->setObjectName(QStringLiteral("messages"));
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    progress_->setRange(0, 100);
    messages_->setReadOnly(true);
    messages_->setMaximumBlockCount(5000);
    messages_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addWidget(state_);
    layout->addWidget(analysis_);
    layout->addWidget(progress_);
    layout->addWidget(messages_, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {run_, pause_, stop_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    connect(run_, &QPushButton::clicked, this, [this] {
        model_.pressRun();
        refresh();
    });
    connect(pause_, &QPushButton::clicked, this, [this] {
        model_.pressPause();
        refresh();
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
        model_.pressStop();
        refresh();
    });
    // QWidget::close() and not this class's close(), which would set closing_ and shut the window
    // without asking about a running simulation.
    connect(closeButton_, &QPushButton::clicked, this, [this] { QWidget::close(); });
    connect(follow_, &QTimer::timeout, this, [this] { refresh(); });
    follow_->start(100);
    resize(kWidth, kHeight);
    refresh();
}

void EngineWindow::refresh()
{
    if (model_.revision() == shownRevision_)
        return;
    shownRevision_ = model_.revision();
    setWindowTitle(text(model_.titleText()));
    name_->setText(text(model_.netlistName()));
    state_->setText(text(model_.stateText()));
    analysis_->setText(text(model_.analysisText()));
    const int percent = model_.percent();
    // A negative percent means that none is known: the bar stays empty and its number is hidden,
    // so that it does not read as 0%.
    progress_->setValue(percent < 0 ? 0 : percent);
    progress_->setTextVisible(percent >= 0);
    const std::vector<std::string>& lines = model_.messages();
    if (lines.size() < shownMessages_) { // the model let its oldest lines go
        messages_->clear();
        shownMessages_ = 0;
    }
    // shownMessages_ counts the model's lines already handed to the pane, so a refresh appends
    // just the ones after them.
    for (; shownMessages_ < lines.size(); ++shownMessages_)
        messages_->appendPlainText(text(lines[shownMessages_]));
    run_->setEnabled(model_.canRun());
    pause_->setEnabled(model_.canPause());
    stop_->setEnabled(model_.canStop());
}

void EngineWindow::close()
{
    // Must come first: QWidget::close() calls closeEvent() before it returns, and that reads the
    // flag.
    closing_ = true;
    QWidget::close();
}

namespace {

platform::Rect32 rectOf(const QRect& r)
{
    // The right and bottom edges lie one past the last pixel: left 10 and width 560 give 570,
    // where QRect::right() would give 569.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QScreen* screenUnderPointer()
{
    // No screen holds the pointer when it lies in a gap between screens; the primary screen then
    // serves. That can be null too, and showOnScreen() then leaves the place to the system.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Room kept for the frame a window manager adds around a window not yet
// framed: its title bar above, its borders on the other sides.
constexpr int kFrameTop = 32;
constexpr int kFrameSide = 8;

} // namespace

void EngineWindow::showOnScreen()
{
    if (QScreen* screen = screenUnderPointer()) {
        const QRect area = screen->availableGeometry();
        // On a free 1920 x 1080 area at 0,0 the centre is 959,539, so a 560 x 380 window starts at
        // 679,349.
        const QRect client(area.center().x() - width() / 2, area.center().y() - height() / 2, width(), height());
        const QRect roomForClient = area.adjusted(kFrameSide, kFrameTop, -kFrameSide, -kFrameSide);
        const platform::Rect32 fitted = platform::FitInside(rectOf(client), rectOf(roomForClient));
        setGeometry(fitted.left, fitted.top, fitted.width(), fitted.height());
    }
    show();
    // The frame is known once the window manager has framed the window.
    QTimer::singleShot(0, this, [this] { fitOnScreen(); });
}

void EngineWindow::fitOnScreen()
{
    QScreen* screen = this->screen();
    if (!screen || !isVisible())
        return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const platform::Rect32 fitted = platform::FitInside(rectOf(frame), rectOf(screen->availableGeometry()));
    if (fitted == rectOf(frame))
        return;
    // The frame's borders stay as they are: the client shrinks as the frame.
    resize(client.width() - (frame.width() - fitted.width()), client.height() - (frame.height() - fitted.height()));
    // move() places the frame's corner while resize() above sets the client's size, so the frame's
    // fitted corner goes in unchanged.
    move(fitted.left, fitted.top);
}

bool EngineWindow::seen() const
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void EngineWindow::closeEvent(QCloseEvent* event)
{
    // Closed by close(): neither the question nor onClosed follows.
    if (closing_) {
        event->accept();
        return;
    }
    if (model_.pressClose(platform::messages())) {
        event->accept();
        if (onClosed)
            onClosed();
        return;
    }
    event->ignore();
    // The run may have moved on while the question was open.
    refresh();
}

} // namespace engine
