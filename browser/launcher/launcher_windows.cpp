/*
 * Builds the two Qt windows shown around a simulation and steps the state machine behind the
 * progress dialog. DoModal creates the widgets, has OnInitDialog reset the run, then lets a
 * repeating timer call OnTimer, which reads mailbox bytes and advances the phase. An abort, a
 * closed window or an expired time limit posts a quit command and changes the phase; the modal
 * loop goes on until EndDialog sets the ended flag. Without a widget application the same steps
 * run in a sleep loop.
 */
#include "browser/launcher/launcher_windows.h"

#include "browser/launcher/marriks_link.h"
#include "browser/netlist/spice_doc.h"
#include "platform/message_service.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <thread>

namespace browser {

using B = IpcBillboard;

namespace {

// Windows can be made only inside a widget application.
bool WidgetsAvailable()
{
    // The cast gives null both when no application object exists and when it is not a widget
    // application.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

std::int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Dialog units of the dialogs' 8-point font, roughly, in pixels.
int DluX(int units)
{
    // Multiplying before dividing keeps the half pixels as long as possible: 11 units give 33 / 2
    // = 16.
    return units * 3 / 2;
}
int DluY(int units)
{
    // Rounds down as well: 42 units give 546 / 8 = 68 pixels.
    return units * 13 / 8;
}

// How long the finishing phase waits for the launcher to clear the request
// before the dialog closes anyway (timer ticks of 100 ms).
constexpr int kFinishTicks = 100;

} // namespace

// ---- launcher status -------------------------------------------------------------

LauncherStatusWindow::LauncherStatusWindow()
    : window_(std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint))
{
    window_->setWindowTitle(QStringLiteral("MARRIKS Status"));
    window_->setModal(false);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(DluX(11), DluY(14), DluX(11), DluY(14));
    layout->addWidget(new QLabel(QStringLiteral("MARRIKS is processing your netlist"), window_.get()));
    // The notice's size in dialog units, or what its text needs.
    const QSize needed = window_->sizeHint();
    window_->setFixedSize(std::max(needed.width(), DluX(129)), std::max(needed.height(), DluY(42)));
}

// Defaulted here because the header only forward-declares QDialog, and unique_ptr needs the
// complete type to delete it.
LauncherStatusWindow::~LauncherStatusWindow() = default;

void LauncherStatusWindow::Show(bool shown)
{
    if (shown)
        window_->show();
    else
        window_->hide();
}

std::unique_ptr<LauncherStatusView> MakeLauncherStatusWindow()
{
    if (!WidgetsAvailable())
        return nullptr;
    return std::make_unique<LauncherStatusWindow>();
}

// ---- simulation progress -----------------------------------------------------------

CSimProgressDlg::CSimProgressDlg(QWidget* parent) : clock(SteadyMilliseconds), parent_(parent) {}

CSimProgressDlg::~CSimProgressDlg() = default;

SimProgressShared& CSimProgressDlg::Shared()
{
    // The record depends on the document pointer, so set that before DoModal; a change during a
    // run would switch to another start time and guard.
    return document ? document->app().simProgress : unshared_;
}

IpcBillboard* CSimProgressDlg::Mailbox() const
{
    // The application's link is tested but the document's own pointer is returned, so the result
    // can still be null and callers test it.
    if (!document || !document->app().link.connectedBillboard)
        return nullptr;
    return document->launcherLink.billboard;
}

void CSimProgressDlg::OnInitDialog()
{
    // Has to run before the first tick. The phase is not reset here; EndDialog puts it back to 0
    // for the next run.
    ended_ = false;
    finishTicks_ = 0;
    abortTicks_ = 0;
    if (window_ && placement.length != 0)
        window_->setGeometry(placement.x, placement.y, placement.width, placement.height);
    lower_ = 0;
    // A batch counts runs: with runCount 5 and runIndex 2 the bar stands at 3 of 5. A single run
    // gets a range of 100 that the timer walks through.
    upper_ = runCount > 1 ? runCount : 100;
    position_ = runIndex + 1;
    elapsed = 0;
    if (IpcBillboard* b = Mailbox())
        b->setByte(B::kSimulatorBusy, 1);
    abortResult = 0;
    Shared().startTicks = clock();
    Shared().timedOut = 0;
    timerRunning_ = true;
}

void CSimProgressDlg::ShowFailedToStart()
{
    platform::messages().show("Failed to Start Simtrel", "", platform::mb::Ok);
}

void CSimProgressDlg::OnAbort()
{
    // The dialog does not close here. Phase 2 lets the following ticks see the simulator stop, or
    // give up after kFinishTicks.
    if (IpcBillboard* b = Mailbox())
        b->setByte(B::kSimulatorCommand, B::kCommandQuit);
    abortResult = 1;
    phase = 2;
}

void CSimProgressDlg::EndDialog()
{
    // Stopped first, so that a tick still on its way is ignored by OnTimer.
    timerRunning_ = false;
    if (window_) {
        const QRect g = window_->geometry();
        placement = {sizeof(SavedPlacement), g.x(), g.y(), g.width(), g.height()};
    } else {
        placement.length = sizeof(SavedPlacement);
    }
    // Set before done() makes exec return; otherwise DoModal would take the end for a user closing
    // the window and abort the run.
    ended_ = true;
    phase = 0;
    if (window_)
        window_->done(1);
}

void CSimProgressDlg::OnTimer(int timerId)
{
    SimProgressShared& shared = Shared();
    if (timerId != kTimerId || !timerRunning_ || shared.timerGuard)
        return;
    // Blocks a nested tick while this one shows a message. The Release object drops the guard on
    // every return below.
    shared.timerGuard = 1;
    struct Release {
        int& flag;
        ~Release() { flag = 0; }
    } release{shared.timerGuard};

    IpcBillboard* b = Mailbox();
    // Without a mailbox every byte reads 0, so the request counts as gone and the first tick
    // already closes the dialog.
    auto byte = [&](std::size_t at) { return b ? b->byte(at) : std::uint8_t{0}; };
    auto quitSimulator = [&] {
        if (b)
            b->setByte(B::kSimulatorCommand, B::kCommandQuit);
    };
    // Milliseconds to tenths of a second: 2500 ms give 25.
    elapsed = static_cast<int>((clock() - shared.startTicks) * 10 / 1000);
    const int limit = shared.timeLimitSeconds;
    // A limit of 60 seconds is 600 tenths, and the first tick beyond it fires. The timedOut flag
    // keeps later ticks from firing again.
    if (!shared.timedOut && limit > 0 && elapsed > limit * 10) {
        shared.timedOut = 1;
        shared.timedOutElapsed = elapsed;
        quitSimulator();
        abortResult = 2;
        phase = 3;
    }
    // A cleared request overrides whatever phase was set before, including the one OnAbort chose.
    if (byte(B::kSchematicSimRequest) == 0)
        phase = 3;
    switch (phase) {
    case 0:
        // Thirty seconds, counted from OnInitDialog. Phase 1 tests the same clock, so both waits
        // share this one allowance.
        if (elapsed > 300) {
            ShowFailedToStart();
            phase = 3;
        } else if (byte(B::kSimulatorBusy) && byte(B::kRequestCode) == 0) {
            phase = 1;
        }
        break;
    case 1:
        shared.timedOut = 0;
        if (elapsed > 300) {
            ShowFailedToStart();
            phase = 3;
        } else if (byte(B::kSimulatorRunning)) {
            phase = 2;
        }
        break;
    case 2:
        if (limit > 0 && elapsed > limit * 10) {
            quitSimulator();
            abortResult = 1;
        }
        // A simulator told to quit that does not stop is not waited for
        // longer than the finishing phase waits.
        if (abortResult != 0 && ++abortTicks_ > kFinishTicks)
            phase = 3;
        // During the first half second a zero byte is not yet taken as the end of the run.
        if ((byte(B::kSimulatorBusy) == 0 || byte(B::kSimulatorRunning) == 0) && elapsed > 5)
            phase = 3;
        if (phase == 3 && b)
            b->clear(B::kSimulatorBusy);
        break;
    default: {
        // Finishing: the dialog closes once the request is gone. A request
        // that nobody clears does not keep it open for good.
        if (finishTicks_ == 0)
            finishTicks_ = 1;
        else
            ++finishTicks_;
        // At ticks 1 to 100 a request that is still set keeps the dialog open; tick 101 closes it,
        // after about ten seconds.
        if (byte(B::kSchematicSimRequest) != 0 && finishTicks_ <= kFinishTicks)
            break;
        finishTicks_ = 0;
        EndDialog();
        return;
    }
    }
    // The bar of a single run shows activity, not real progress: it climbs to 100, then starts
    // again at 0. In a batch it stays at the run's number.
    if (runCount <= 1) {
        const int before = position_;
        position_ = std::min(position_ + 1, upper_);
        if (before > 99)
            position_ = lower_;
    }
    if (bar_)
        bar_->setValue(position_);
}

int CSimProgressDlg::DoModal()
{
    if (!WidgetsAvailable()) {
        // No windows: the same steps on a plain clock.
        OnInitDialog();
        while (!ended_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs));
            // Zero ticks still make one pass over the pending events.
            PumpPaintMessages(0);
            OnTimer(kTimerId);
        }
        return 1;
    }
    window_ = std::make_unique<QDialog>(parent_, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                     Qt::WindowMinimizeButtonHint);
    window_->setWindowTitle(QStringLiteral("Simulation progress"));
    auto* layout = new QVBoxLayout(window_.get());
    auto* top = new QHBoxLayout;
    top->addStretch();
    auto* abort = new QPushButton(QStringLiteral("Abort"), window_.get());
    abort->setObjectName(QStringLiteral("1035"));
    top->addWidget(abort);
    layout->addLayout(top);
    auto* item = new QPlainTextEdit(window_.get());
    item->setObjectName(QStringLiteral("1167"));
    item->setReadOnly(true);
    item->setPlainText(platform::toQString(itemText));
    item->setFixedHeight(DluY(20));
    layout->addWidget(item);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Progress"), window_.get()));
    auto* count = new QLineEdit(window_.get());
    count->setObjectName(QStringLiteral("1275"));
    count->setReadOnly(true);
    count->setText(platform::toQString(countText));
    row->addWidget(count);
    layout->addLayout(row);
    auto* bar = new QProgressBar(window_.get());
    bar->setObjectName(QStringLiteral("1158"));
    bar->setTextVisible(false);
    layout->addWidget(bar);
    bar_ = bar;
    // The window is the context object, so the connection ends with it.
    QObject::connect(abort, &QPushButton::clicked, window_.get(), [this] { OnAbort(); });
    window_->setMinimumSize(DluX(108), DluY(71));
    // Needs window_ to restore the placement, and must come before setRange because it computes
    // the limits.
    OnInitDialog();
    bar->setRange(lower_, upper_);
    bar->setValue(position_);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, window_.get(), [this] { OnTimer(kTimerId); });
    timer.start(kPeriodMs);
    // Closing the window aborts the run; the dialog ends by itself.
    while (!ended_) {
        // Closing the dialog ends exec although the run goes on, so the loop shows it again until
        // the timer has finished.
        window_->exec();
        if (!ended_)
            OnAbort();
    }
    timer.stop();
    // The bar is a child of the window and dies with it, so the pointer goes first.
    bar_ = nullptr;
    window_.reset();
    return 1;
}

} // namespace browser
