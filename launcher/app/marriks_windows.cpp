// The window part of Marriks (lib/libmarriks_windows.so): the application,
// Qt's event loop serving the mailbox, the selector window, the tray icon,
// the dialogs and the automation object on the session bus. The program
// loads it only when it runs with windows (see launcher/launcher_front.h).

#include "launcher/launcher_front.h"
#include "launcher/launcher_state.h"
#include "launcher/launcher_utils.h"
#include "launcher/service_schedule.h"
#include "launcher/ui/marriks_automation.h"
#include "launcher/ui/marriks_window.h"
#include "launcher/ui/run_options_dialog.h"
#include "platform/widget_message_service.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <unistd.h>

namespace {

using launcher::FrontContext;
using launcher::ServiceSchedule;

// Qt's event loop driving the mailbox service (see ServiceSchedule); it also
// looks now and then whether the bus of the automation object is still
// there, and ends the launcher on SIGTERM and SIGINT from any event loop, a
// dialog's included.
class WindowServiceLoop {
public:
    explicit WindowServiceLoop(const FrontContext& context) : context_(context)
    {
        fallback_.setInterval(ServiceSchedule::kFallbackMs);
        QObject::connect(&fallback_, &QTimer::timeout, [this] { pass(); });
        soon_.setSingleShot(true);
        soon_.setInterval(0);
        QObject::connect(&soon_, &QTimer::timeout, [this] { pass(); });
        // A launcher that a signal asked to end and that is still waiting
        // somewhere (a dialog's loop that will not return) ends from here.
        forced_.setSingleShot(true);
        forced_.setInterval(kForcedEndMs);
        QObject::connect(&forced_, &QTimer::timeout, [this] { context_.endAtOnce(); });
        signals_ = std::make_unique<QSocketNotifier>(context_.signalFd, QSocketNotifier::Read);
        QObject::connect(signals_.get(), &QSocketNotifier::activated, [this] {
            char drained[16];
            while (::read(context_.signalFd, drained, sizeof drained) > 0) {
            }
            endOnSignal();
        });
    }
    WindowServiceLoop(const WindowServiceLoop&) = delete;
    WindowServiceLoop& operator=(const WindowServiceLoop&) = delete;

    int serve()
    {
        if (*context_.stopSignal != 0)
            return 0;
        fallback_.start();
        soon_.start();
        return QCoreApplication::exec();
    }

private:
    static constexpr int kForcedEndMs = 3000;

    void pass()
    {
        if (*context_.stopSignal != 0) {
            endOnSignal();
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextBusCheck_) {
            nextBusCheck_ = now + std::chrono::seconds(1);
            launcher::CheckAutomationBus(launcher::Launcher());
        }
        const ServiceSchedule::Next next = schedule_.pass();
        watchEngine();
        if (next == ServiceSchedule::Next::End)
            QCoreApplication::exit(0);
        else if (next == ServiceSchedule::Next::AtOnce)
            soon_.start();
    }

    void endOnSignal()
    {
        if (!forced_.isActive())
            forced_.start();
        QCoreApplication::exit(0); // not quit(): the selector refuses to close by itself
    }

    void watchEngine()
    {
        const int fd = schedule_.takeNewEngineEndDescriptor();
        if (fd < 0)
            return;
        engineEnd_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(engineEnd_.get(), &QSocketNotifier::activated, [this] {
            engineEnd_->setEnabled(false);
            schedule_.engineEnded();
            soon_.start();
        });
    }

    const FrontContext& context_;
    ServiceSchedule schedule_{launcher::Launcher()};
    QTimer fallback_;
    QTimer soon_;
    QTimer forced_;
    std::unique_ptr<QSocketNotifier> signals_;
    std::unique_ptr<QSocketNotifier> engineEnd_;
    std::chrono::steady_clock::time_point nextBusCheck_{};
};

class WindowFront : public launcher::LauncherFront {
public:
    WindowFront(int* argc, char** argv, const FrontContext& context)
        : context_(context), app_(*argc, argv), loop_(context_)
    {
        platform::setMessageService(&messages_);
        // The launcher ends through its own exit paths only: one started for
        // automation has no window of its own, and closing a message box it
        // showed must not end it under the drawings linked to it.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    ~WindowFront() override { platform::setMessageService(nullptr); }

    void prepare() override
    {
        launcher::LauncherState& L = launcher::Launcher();
        L.eventPump = [this] {
            QCoreApplication::processEvents();
            return quitting_ || *context_.stopSignal != 0;
        };
        if (!(L.options & launcher::opt::NoGraphics) && !L.automationFlag)
            tray_ = launcher::CreateTrayIcon(L);
        L.hooks.destroyMainWindow = [this] {
            quitting_ = true;
            QCoreApplication::exit(0); // not quit(): the selector refuses to close by itself
        };
        L.hooks.raiseSelector = [this] {
            if (selector_) {
                selector_->raise();
                selector_->activateWindow();
            }
        };
        L.hooks.setSelectorTitle = [this](const std::string& title) {
            if (selector_)
                selector_->setWindowTitle(QString::fromStdString(title));
        };
        L.hooks.simulationControl = [this, &L] { launcher::ShowSimulationControl(L, selector_.get()); };
    }

    bool chooseProject() override
    {
        launcher::LauncherState& L = launcher::Launcher();
        if (L.options & launcher::opt::NoGraphics)
            return false;
        return launcher::OpenProjectDialog(L, nullptr) || launcher::NewProjectDialog(L, nullptr);
    }

    bool publish(bool ownAutomaticRun) override
    {
        launcher::LauncherState& L = launcher::Launcher();
        if (L.automationFlag && !launcher::RegisterAutomation(L, "Marriks", ownAutomaticRun)) {
            launcher::ShowLauncherError("OLE Automation Failed");
            return false;
        }
        // A launcher the user started holds its own reference on its object;
        // one started for automation ends when its last client lets go.
        if (auto object = launcher::MarriksObject(L); object && L.notForAutomation)
            object->ownReference = true;
        return true;
    }

    void showSelector() override
    {
        selector_ = launcher::CreateSelectorWindow(launcher::Launcher());
        selector_->show();
        selector_->raise();
    }

    int serve() override { return loop_.serve(); }

    void closeWindows() override
    {
        selector_.reset();
        tray_.reset();
    }

    void withdraw() override { launcher::RevokeAutomation(launcher::Launcher()); }

private:
    const FrontContext context_;
    QApplication app_;
    platform::WidgetMessageService messages_;
    WindowServiceLoop loop_;
    bool quitting_ = false;
    std::unique_ptr<QWidget> selector_;
    std::unique_ptr<QObject> tray_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) launcher::LauncherFront*
MarriksWindowFront(int* argc, char** argv, const launcher::FrontContext* context)
{
    return new WindowFront(argc, argv, *context);
}
