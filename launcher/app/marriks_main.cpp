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

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The exit code of a launcher that refused its command line, found no
// netlist to run, or has no display for the windows it would open (1 is a
// second launcher refused).
constexpr int kExitNoNetlist = 2;
// The exit code of an automatic run that the preprocessor stopped.
constexpr int kExitPreparationFailed = 3;

// The number of the signal (SIGTERM, SIGINT) that asks the launcher to end.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int signalNumber) { g_stop = signalNumber; }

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

// An automatic run whose preparation failed: the preprocessor has reported
// why, and no engine will come.
bool AutomaticRunStopped()
{
    const launcher::LauncherState& L = launcher::Launcher();
    return (L.options & launcher::opt::AutoMode) && L.controller && L.controller->autoState == 2 &&
           launcher::PassErrorCode() != 0 && !L.engineProcess.started();
}

// The exit status says what happened: 128 plus the number of a signal that
// ended the launcher; 1 when a batch was cut short (by Quit, a signal or a
// lost bus) or an automatic run could not be made; else the event loop's.
int finalExitStatus(int loopCode)
{
    launcher::LauncherState& L = launcher::Launcher();
    if (L.controller && L.controller->BatchRunning())
        std::fprintf(stderr, "Marriks: the batch was stopped before it ended\n");
    if (g_stop != 0)
        return 128 + g_stop;
    if (L.controller && L.controller->BatchRunning())
        return 1;
    return loopCode != 0 ? loopCode : L.exitStatus;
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
    std::string text = "usage: Marriks [options] [netlist]\n" + launcher::LauncherHelpText();
    for (char& c : text)
        if (c == '\t')
            c = ' ';
    std::fputs(platform::cp1252ToUtf8(text).c_str(), stdout);
    return true;
}

// Without a display, a run that opens no window still runs (on Qt's
// offscreen platform); one that would open windows is refused with a
// message instead of Qt's abort.
bool ChoosePlatformWithoutDisplay(const std::vector<std::string>& words)
{
    if (std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return true;
    if (!HasWord(words, {"-nographics", "/n", "/na"})) {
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
    launcher::RevokeAutomation();
    launcher::ReleaseLauncherBillboard();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> lowered = LoweredWords(argc, argv);
    if (PrintUsageIfAsked(lowered))
        return 0;
    if (!ChoosePlatformWithoutDisplay(lowered))
        return kExitNoNetlist;
    QApplication app(argc, argv);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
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
    if (L.options & (opt::NoGraphics | opt::RunSpice))
        L.options |= opt::AutoMode;
    static StandardErrorMessages quietMessages;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if ((L.options & opt::NoGraphics) || (qpa && std::string(qpa) == "offscreen"))
        platform::setMessageService(&quietMessages);
    if (!refusal.empty()) {
        ShowLauncherError(refusal);
        return kExitNoNetlist;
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
            return shutdown(kExitNoNetlist);
        }
        if (chosen != 0)
            return shutdown(0);
        L.billboard.setByte(IpcBillboard::kLauncherServing, 1);
    }
    if (L.options & opt::AutoMode)
        L.controller->autoState = 1;
    if (L.automationFlag && !RegisterAutomation("Marriks")) {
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

    QTimer timer;
    timer.setInterval(10);
    int busCheck = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (g_stop) {
            QCoreApplication::exit(0); // not quit(): the selector refuses to close by itself
            return;
        }
        if (AutomaticRunStopped()) {
            QCoreApplication::exit(kExitPreparationFailed);
            return;
        }
        if (++busCheck == 100) {
            busCheck = 0;
            CheckAutomationBus();
        }
        ServeBillboardRequests(L.controller.get());
        if (L.notForAutomation && L.billboard.byte(IpcBillboard::kLauncherServing) == 0 &&
            L.billboard.byte(IpcBillboard::kSimulatorRunning) == 0 &&
            L.billboard.byte(IpcBillboard::kSchematicPresent) == 0)
            QCoreApplication::exit(0); // not quit(): the selector refuses to close by itself
    });
    timer.start();
    int code = app.exec();
    selector.reset();
    tray.reset();
    return shutdown(finalExitStatus(code));
}
