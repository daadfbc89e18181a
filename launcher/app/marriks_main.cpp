// Marriks, the launcher: holds a project, owns the mailbox, serves the other
// programs' requests, prepares netlists and starts the simulator engine.

#include "launcher/billboard_service.h"
#include "launcher/error_file.h"
#include "launcher/launcher_state.h"
#include "launcher/launcher_utils.h"
#include "launcher/marriks_automation.h"
#include "launcher/marriks_window.h"
#include "launcher/pattern_search.h"
#include "launcher/run_controller.h"
#include "launcher/run_options_dialog.h"
#include "launcher/tool_launch.h"
#include "platform/message_service.h"
#include "platform/text.h"
#include "platform/widget_message_service.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using launcher::exitcode::CommandLine;

// The number of the signal (SIGTERM, SIGINT) that asks the launcher to end,
// and the pipe through which the handler wakes the event loop.
volatile std::sig_atomic_t g_stop = 0;
int g_signalPipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    g_stop = signalNumber;
    const int saved = errno;
    const char byte = 1;
    if (g_signalPipe[1] >= 0 && ::write(g_signalPipe[1], &byte, 1) < 0) {
        // A full pipe already wakes the loop.
    }
    errno = saved;
}

// Message boxes where nobody can answer them (no windows, or the offscreen
// platform): the text goes to standard error and the default button answers.
class StandardErrorMessages : public platform::MessageService {
public:
    int show(const std::string& text, const std::string& caption, std::uint32_t style) override
    {
        // Message texts are stored text with '\r' line breaks; the terminal
        // reads UTF-8 lines.
        std::string lines = platform::cp1252ToUtf8(text);
        for (char& c : lines)
            if (c == '\r')
                c = '\n';
        std::fprintf(stderr, "%s: %s\n", platform::cp1252ToUtf8(caption).c_str(), lines.c_str());
        return platform::defaultAnswer(style);
    }
    void beep(std::uint32_t) override {}
    void tone(unsigned, unsigned) override {}
};

// Why an automatic run found no netlist: none was named, or the one named
// (with the extension ".cir", as it is looked up) does not exist.
std::string MissingNetlistText()
{
    const launcher::LauncherState& L = launcher::Launcher();
    if (L.fileArguments.empty())
        return "No netlist to run: automatic mode needs a netlist file on the command line.";
    return "The netlist " + launcher::ReplaceFileExtension(L.fileArguments[0], ".cir") +
           " does not exist (names are matched without regard to case).";
}

// The exit status says what happened: 128 plus the number of a signal that
// ended the launcher; 1 when a batch was cut short (by Quit, a signal or a
// lost bus); else the event loop's, or the automatic run's.
int finalExitStatus(int loopCode)
{
    launcher::LauncherState& L = launcher::Launcher();
    if (L.controller && L.controller->BatchRunning())
        std::fprintf(stderr, "Marriks: the batch was stopped before it ended\n");
    if (g_stop != 0)
        return launcher::exitcode::SignalBase + g_stop;
    if (L.controller && L.controller->BatchRunning())
        return launcher::exitcode::Refused;
    return loopCode != 0 ? loopCode : L.exitStatus;
}

// The closing line of an automatic run: on standard output when it
// finished, on standard error when it failed or was stopped.
void PrintAutomaticRunLine()
{
    launcher::LauncherState& L = launcher::Launcher();
    if (!(L.options & launcher::opt::AutoMode) || L.circuitFile.empty())
        return;
    if (!L.automaticRun.ended) {
        launcher::AutomaticRunEnd stopped;
        stopped.exitStatus = g_stop != 0 ? launcher::exitcode::SignalBase + g_stop : launcher::exitcode::Refused;
        stopped.note = g_stop != 0 ? "stopped by signal " + std::to_string(g_stop) : "stopped before it ended";
        launcher::EndAutomaticRun(stopped);
    }
    const bool failed = L.automaticRun.exitStatus != launcher::exitcode::Finished;
    for (const std::string& error : L.automaticRun.errorLines)
        std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(failed ? stderr : stdout, "%s\n", platform::cp1252ToUtf8(launcher::AutomaticRunLine()).c_str());
}

// The words of the command line, lower-cased, for the checks made before
// the application exists.
std::vector<std::string> LoweredWords(int argc, char** argv)
{
    std::vector<std::string> words(argv + 1, argv + argc);
    for (std::string& word : words)
        launcher::LowerCaseInPlace(&word);
    return words;
}

bool HasWord(const std::vector<std::string>& words, std::initializer_list<const char*> wanted)
{
    for (const std::string& word : words)
        for (const char* w : wanted)
            if (word == w)
                return true;
    return false;
}

// "-h" and "--help", as on every program of this system: the usage on
// standard output, no window.
bool PrintUsageIfAsked(const std::vector<std::string>& words)
{
    if (!HasWord(words, {"-h", "--help"}))
        return false;
    std::string text = "usage: Marriks [options] [netlist]\n" + launcher::LauncherHelpText() +
                       "\nAn automatic run (-automode, -nographics or -runspice) simulates the netlist once\n"
                       "and ends with one line: finished or failed, the number of errors and where the\n"
                       "listing is (on standard output when it finished, on standard error when not).\n"
                       "\nExit status:\n"
                       "   0   the run finished without errors (or the launcher ended without a run)\n"
                       "   1   another Marriks or another simulation holds the mailbox, or a batch was stopped\n"
                       "   2   the command line was refused, the netlist does not exist, or there is no display\n"
                       "   3   the preprocessor stopped the run (its message says why)\n"
                       "   4   the simulation ran and reported errors (see the listing)\n"
                       "   5   the simulator engine could not be started, or ended before it finished\n"
                       " 128+N the launcher was ended by signal N (SIGTERM, SIGINT)\n";
    for (char& c : text)
        if (c == '\t')
            c = ' ';
    std::fputs(platform::cp1252ToUtf8(text).c_str(), stdout);
    return true;
}

// Whether the command line leaves the launcher without windows: the last of
// -nographics, /n, /na and -graphics decides; a launcher for automation
// drops its options and may open dialogs for its clients.
bool NoWindowsAsked(const std::vector<std::string>& words)
{
    bool none = false;
    for (const std::string& word : words) {
        if (word == "-nographics" || word == "/n" || word == "/na")
            none = true;
        else if (word == "-graphics" || word == "/graphics")
            none = false;
        else if (word == "-automation" || word == "/automation")
            return false;
    }
    return none;
}

// Without a display, a run that opens no window still runs (on Qt's
// offscreen platform); one that would open windows is refused with a
// message instead of Qt's abort.
bool ChoosePlatformWithoutDisplay(const std::vector<std::string>& words)
{
    if (std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return true;
    if (!NoWindowsAsked(words)) {
        std::fputs("Marriks: there is no display for its windows; -nographics runs without them "
                   "(see Marriks --help).\n",
                   stderr);
        return false;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}

int shutdown(int code)
{
    // No engine outlives the launcher that started it.
    constexpr int kEngineGraceMs = 2000;
    launcher::StopOwnEngine(kEngineGraceMs);
    launcher::RevokeAutomation();
    launcher::ReleaseLauncherBillboard();
    return code;
}

// The launcher's service loop. A pass of the mailbox service runs at once
// after a pass that leaves work the next pass moves on by itself (at most
// kPassesInARow in a row), when the engine this launcher started ends, and
// when a signal asks the launcher to end; a 10 ms timer runs one besides, for
// the requests other programs leave in the mailbox (which sends no
// notification of its own).
class ServiceLoop {
public:
    ServiceLoop()
    {
        fallback_.setInterval(kFallbackMs);
        QObject::connect(&fallback_, &QTimer::timeout, [this] { pass(); });
        soon_.setSingleShot(true);
        soon_.setInterval(0);
        QObject::connect(&soon_, &QTimer::timeout, [this] { pass(); });
        // A launcher that a signal asked to end and that is still waiting
        // somewhere (a dialog's loop that will not return) ends from here.
        forced_.setSingleShot(true);
        forced_.setInterval(kForcedEndMs);
        QObject::connect(&forced_, &QTimer::timeout, [] {
            PrintAutomaticRunLine();
            std::fflush(nullptr);
            std::_Exit(shutdown(finalExitStatus(0)));
        });
    }
    ServiceLoop(const ServiceLoop&) = delete;
    ServiceLoop& operator=(const ServiceLoop&) = delete;
    ~ServiceLoop()
    {
        engineEnd_.reset();
        if (engineFd_ >= 0)
            ::close(engineFd_);
    }

    // Installs the handlers of SIGTERM and SIGINT, which end the launcher
    // from any event loop, a dialog's included; false when they cannot be
    // watched.
    bool watchSignals()
    {
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        signals_ = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signals_.get(), &QSocketNotifier::activated, [this] {
            char drained[16];
            while (::read(g_signalPipe[0], drained, sizeof drained) > 0) {
            }
            endOnSignal();
        });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        return true;
    }

    // Starts serving the mailbox.
    void serve()
    {
        fallback_.start();
        soon_.start();
    }

private:
    static constexpr int kFallbackMs = 10;
    static constexpr int kPassesInARow = 200;
    static constexpr int kForcedEndMs = 3000;

    void pass()
    {
        launcher::LauncherState& L = launcher::Launcher();
        if (g_stop != 0) {
            endOnSignal();
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextBusCheck_) {
            nextBusCheck_ = now + std::chrono::seconds(1);
            launcher::CheckAutomationBus();
        }
        launcher::ServeBillboardRequests(L.controller.get());
        watchEngine(L.engineProcess);
        if (L.notForAutomation && L.billboard.byte(IpcBillboard::kLauncherServing) == 0 &&
            L.billboard.byte(IpcBillboard::kSimulatorRunning) == 0 &&
            L.billboard.byte(IpcBillboard::kSchematicPresent) == 0) {
            QCoreApplication::exit(0);
            return;
        }
        const bool proceeds = L.controller && L.controller->NextPassProceeds();
        passesInARow_ = proceeds ? passesInARow_ + 1 : 0;
        if (proceeds && passesInARow_ < kPassesInARow)
            soon_.start();
    }

    void endOnSignal()
    {
        if (!forced_.isActive())
            forced_.start();
        QCoreApplication::exit(0); // not quit(): the selector refuses to close by itself
    }

    // Watches a newly started engine for its end.
    void watchEngine(const platform::Process& engine)
    {
        if (!engine.started() || engine.pid() == watchedPid_)
            return;
        engineEnd_.reset();
        if (engineFd_ >= 0)
            ::close(engineFd_);
        watchedPid_ = engine.pid();
        engineFd_ = engine.openExitDescriptor();
        if (engineFd_ < 0)
            return;
        engineEnd_ = std::make_unique<QSocketNotifier>(engineFd_, QSocketNotifier::Read);
        QObject::connect(engineEnd_.get(), &QSocketNotifier::activated, [this] {
            engineEnd_->setEnabled(false);
            passesInARow_ = 0;
            soon_.start();
        });
    }

    QTimer fallback_;
    QTimer soon_;
    QTimer forced_;
    std::unique_ptr<QSocketNotifier> signals_;
    std::unique_ptr<QSocketNotifier> engineEnd_;
    int engineFd_ = -1;
    pid_t watchedPid_ = -1;
    int passesInARow_ = 0;
    std::chrono::steady_clock::time_point nextBusCheck_{};
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> lowered = LoweredWords(argc, argv);
    if (PrintUsageIfAsked(lowered))
        return 0;
    if (!ChoosePlatformWithoutDisplay(lowered))
        return CommandLine;
    // A launcher without windows needs neither the widgets nor a windowing
    // platform, whose loading would dominate a short automatic run.
    const bool noWindows = NoWindowsAsked(lowered);
    std::unique_ptr<QCoreApplication> app =
        noWindows ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    static platform::WidgetMessageService windowMessages;
    if (!noWindows)
        platform::setMessageService(&windowMessages);
    ServiceLoop loop;
    if (!loop.watchSignals()) {
        std::fprintf(stderr, "Marriks: cannot watch for signals (%s)\n", std::strerror(errno));
        return 1;
    }
    // A file grown past the size limit fails its write with an error the
    // passes report, instead of ending the launcher.
    std::signal(SIGXFSZ, SIG_IGN);
    using namespace launcher;
    LauncherState& L = Launcher();
    InitPatternSearch();

    std::string refusal;
    std::vector<std::string> words = StoredArguments({argv + 1, argv + argc}, refusal);
    L.notForAutomation = true;
    for (const std::string& w : words)
        if (w == "/Automation")
            L.notForAutomation = false;
    L.options = 0;
    L.fileArguments.clear();
    if (ParseLauncherArguments(words) == 0)
        return 0;
    if (noWindows)
        L.options |= opt::NoGraphics;
    if (L.options & (opt::NoGraphics | opt::RunSpice))
        L.options |= opt::AutoMode;
    static StandardErrorMessages quietMessages;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if ((L.options & opt::NoGraphics) || (qpa && std::string(qpa) == "offscreen"))
        platform::setMessageService(&quietMessages);
    if (!refusal.empty()) {
        ShowLauncherError(refusal);
        return CommandLine;
    }
    L.automationFlag = (L.options & opt::Automation) != 0;
    if (L.automationFlag) {
        L.options = 0;
        L.fileArguments.clear();
    }

    bool quitting = false;
    SetEventPump([&] {
        QCoreApplication::processEvents();
        return quitting || g_stop != 0;
    });
    std::unique_ptr<QWidget> selector;
    std::unique_ptr<QObject> tray;
    if (!(L.options & opt::NoGraphics) && !L.automationFlag)
        tray = CreateTrayIcon();
    L.hooks.destroyMainWindow = [&] {
        quitting = true;
        QCoreApplication::exit(0); // not quit(): the selector refuses to close by itself
    };
    L.hooks.raiseSelector = [&] {
        if (selector) {
            selector->raise();
            selector->activateWindow();
        }
    };
    L.hooks.setSelectorTitle = [&](const std::string& title) {
        if (selector)
            selector->setWindowTitle(QString::fromStdString(title));
    };
    if (!noWindows)
        L.hooks.simulationControl = [&] { ShowSimulationControl(selector.get()); };

    int chosen = SelectProject([&] {
        if (L.options & opt::NoGraphics)
            return false;
        return OpenProjectDialog(nullptr) || NewProjectDialog(nullptr);
    });
    if (L.refusedSecond || !L.billboard.isOpen())
        return 1;
    if (L.notForAutomation)
        L.automationFlag = true;
    if (L.notForAutomation) {
        if (chosen != 0 && (L.options & opt::AutoMode)) {
            ShowLauncherError(MissingNetlistText());
            return shutdown(CommandLine);
        }
        if (chosen != 0)
            return shutdown(0);
        L.billboard.setByte(IpcBillboard::kLauncherServing, 1);
    }
    if (L.options & opt::AutoMode)
        L.controller->autoState = 1;
    const bool ownAutomaticRun = (L.options & opt::AutoMode) && (L.options & opt::UniqueBill);
    if (L.automationFlag && !RegisterAutomation("Marriks", ownAutomaticRun)) {
        ShowLauncherError("OLE Automation Failed");
        return shutdown(1);
    }
    // A launcher the user started holds its own reference on its object;
    // one started for automation ends when its last client lets go.
    if (auto object = MarriksObject(); object && L.notForAutomation)
        object->ownReference = true;
    if (!(L.options & opt::NoGraphics) && L.notForAutomation) {
        selector = CreateSelectorWindow();
        selector->show();
        selector->raise();
    }

    loop.serve();
    const int code = g_stop != 0 ? 0 : QCoreApplication::exec();
    selector.reset();
    tray.reset();
    PrintAutomaticRunLine();
    return shutdown(finalExitStatus(code));
}
