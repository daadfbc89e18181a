// Marriks, the launcher: holds a project, owns the mailbox, serves the other
// programs' requests, prepares netlists and starts the simulator engine.
// This is the launcher library that the program loads (see
// marriks_entry.h). It needs no Qt: a launcher without windows (an automatic
// run) serves the mailbox from a poll loop of its own, and one with windows
// loads its window part (see launcher/launcher_front.h).

#include "launcher/app/marriks_entry.h"
#include "launcher/engine_standby.h"
#include "launcher/error_file.h"
#include "launcher/launcher_front.h"
#include "launcher/launcher_state.h"
#include "launcher/launcher_utils.h"
#include "launcher/run_controller.h"
#include "launcher/service_schedule.h"
#include "launcher/tool_launch.h"
#include "platform/library_entry.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using launcher::exitcode::CommandLine;

// The number of the signal (SIGTERM, SIGINT) that asks the launcher to end,
// and the pipe through which the handler wakes the event loop. A signal
// handler can reach nothing but such process-wide, async-signal-safe state.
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
        std::string lines = platform::messageTextToUtf8(text);
        for (char& c : lines)
            if (c == '\r')
                c = '\n';
        std::fprintf(stderr, "%s: %s\n", platform::messageTextToUtf8(caption).c_str(), lines.c_str());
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
        launcher::EndAutomaticRun(L, stopped);
    }
    const bool failed = L.automaticRun.exitStatus != launcher::exitcode::Finished;
    for (const std::string& error : L.automaticRun.errorLines)
        std::fprintf(stderr, "%s\n", error.c_str());
    // The line names its files by their native paths, in UTF-8 already.
    const std::string line = launcher::AutomaticRunLine(L);
    std::fprintf(failed ? stderr : stdout, "%s\n", line.c_str());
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

// Without a display, a run that opens no window still runs (on Qt's
// offscreen platform); one that would open windows is refused with a
// message instead of Qt's abort.
bool ChoosePlatformWithoutDisplay(bool noWindows)
{
    if (std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        return true;
    if (!noWindows) {
        std::fputs("Marriks: there is no display for its windows; -nographics runs without them "
                   "(see Marriks --help).\n",
                   stderr);
        return false;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}

// Installs the handlers of SIGTERM and SIGINT, which end the launcher from
// any event loop (they write a byte in the pipe that the loops watch);
// false when the pipe cannot be made.
bool WatchSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    return true;
}

// The front of a launcher without windows: no dialogs, no automation object
// (an automatic run takes its requests through the mailbox alone), the
// mailbox served from a poll loop, and the engine of the run started in
// standby while the netlist is prepared.
class AutomaticFront : public launcher::LauncherFront {
public:
    AutomaticFront(const launcher::FrontContext& context, launcher::EngineStandby& engine)
        : context_(context), engine_(engine)
    {
    }
    ~AutomaticFront() override { launcher::Launcher().startEngine = nullptr; }

    void prepare() override
    {
        launcher::Launcher().eventPump = [this] { return quitting_ || *context_.stopSignal != 0; };
        launcher::Launcher().hooks.destroyMainWindow = [this] { quitting_ = true; };
        startEngineEarly();
    }
    bool chooseProject() override { return false; }
    bool publish(bool) override { return true; }
    void showSelector() override {}
    void closeWindows() override {}
    void withdraw() override {}

    // Runs the passes the schedule asks for until the launcher ends: at the
    // fallback time, at once, when the engine ends; a signal ends the loop.
    int serve() override
    {
        using Clock = std::chrono::steady_clock;
        using launcher::ServiceSchedule;
        constexpr auto kFallback = std::chrono::milliseconds(ServiceSchedule::kFallbackMs);
        ServiceSchedule schedule(launcher::Launcher());
        int engineFd = -1;
        bool atOnce = true;
        Clock::time_point fallback = Clock::now() + kFallback;
        while (!quitting_ && *context_.stopSignal == 0) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(fallback - Clock::now()).count();
            pollfd watched[2] = {{context_.signalFd, POLLIN, 0}, {engineFd, POLLIN, 0}};
            ::poll(watched, 2, atOnce ? 0 : static_cast<int>(std::max<decltype(wait)>(wait, 0)));
            if (watched[1].revents != 0) {
                engineFd = -1;
                schedule.engineEnded();
                atOnce = true;
            }
            const Clock::time_point now = Clock::now();
            if ((!atOnce && now < fallback) || *context_.stopSignal != 0)
                continue;
            if (now >= fallback)
                fallback = now + kFallback;
            const ServiceSchedule::Next next = schedule.pass();
            if (const int fd = schedule.takeNewEngineEndDescriptor(); fd >= 0)
                engineFd = fd;
            if (next == ServiceSchedule::Next::End)
                break;
            atOnce = next == ServiceSchedule::Next::AtOnce;
        }
        return 0;
    }

private:
    // An automatic run of a netlist runs the engine that the program started
    // in standby (a run that never comes ends it).
    void startEngineEarly()
    {
        launcher::LauncherState& L = launcher::Launcher();
        if (L.fileArguments.empty() || !(L.options & launcher::opt::AutoMode)) {
            engine_.release();
            return;
        }
        if (!engine_.waiting())
            return; // the run starts its engine as usual
        L.startEngine = [this](const std::string& program, const std::vector<std::string>& arguments,
                               const platform::StartOptions& options,
                               std::string* error) { return engine_.start(program, arguments, options, error); };
    }

    const launcher::FrontContext& context_;
    bool quitting_ = false;
    launcher::EngineStandby& engine_;
};

// The front of a launcher with windows, from the window library beside the
// other in-process libraries; nullptr (after a message) when it cannot be
// loaded. It makes the application, so argc and argv live as long as it.
std::unique_ptr<launcher::LauncherFront> LoadWindowFront(int& argc, char** argv, const launcher::FrontContext& context)
{
    std::string error;
    const auto entry = reinterpret_cast<launcher::WindowFrontEntry>(platform::libraryEntry(
        platform::libraryBesideProgram(launcher::kWindowLibrary, 0), launcher::kWindowFrontEntry, error));
    if (entry == nullptr) {
        std::fprintf(stderr, "Marriks: %s\n", error.c_str());
        return nullptr;
    }
    return std::unique_ptr<launcher::LauncherFront>(entry(&argc, argv, &context));
}

int shutdown(launcher::LauncherFront& front, int code)
{
    // No engine outlives the launcher that started it.
    constexpr int kEngineGraceMs = 2000;
    launcher::StopOwnEngine(launcher::Launcher(), kEngineGraceMs);
    front.withdraw();
    launcher::ReleaseLauncherBillboard(launcher::Launcher());
    return code;
}

// Reads the launcher's options and files from the command line into its
// state; false when the command line asks for nothing more (a word that
// ends the launcher at once). refusal says why a word cannot be used.
bool ReadCommandLine(int argc, char** argv, bool noWindows, std::string& refusal)
{
    using namespace launcher;
    LauncherState& L = Launcher();
    std::vector<std::string> words = StoredArguments({argv + 1, argv + argc}, refusal);
    L.notForAutomation = true;
    for (const std::string& w : words)
        if (w == "/Automation")
            L.notForAutomation = false;
    L.options = 0;
    L.fileArguments.clear();
    if (ParseLauncherArguments(L, words) == 0)
        return false;
    if (noWindows)
        L.options |= opt::NoGraphics;
    if (L.options & (opt::NoGraphics | opt::RunSpice))
        L.options |= opt::AutoMode;
    return true;
}

// Where nobody can answer a message box (no windows, or the offscreen
// platform), messages go to standard error.
void ChooseMessages()
{
    static StandardErrorMessages quietMessages;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if ((launcher::Launcher().options & launcher::opt::NoGraphics) || (qpa && std::string(qpa) == "offscreen"))
        platform::setMessageService(&quietMessages);
}

// A launcher started for automation drops the options of its command line.
void TakeAutomationFlag()
{
    launcher::LauncherState& L = launcher::Launcher();
    L.automationFlag = (L.options & launcher::opt::Automation) != 0;
    if (L.automationFlag) {
        L.options = 0;
        L.fileArguments.clear();
    }
}

// After the project is chosen: a launcher the user started ends at once
// when no circuit was chosen (an automatic run says why, with the command
// line's status), else it serves. -1 when the launcher goes on, else the
// status it ends with.
int SettleProject(launcher::LauncherFront& front, int chosen)
{
    using namespace launcher;
    LauncherState& L = Launcher();
    if (!L.notForAutomation)
        return -1;
    L.automationFlag = true;
    if (chosen != 0 && (L.options & opt::AutoMode)) {
        ShowLauncherError(MissingNetlistText());
        return shutdown(front, exitcode::CommandLine);
    }
    if (chosen != 0)
        return shutdown(front, 0);
    L.billboard.setByte(IpcBillboard::kLauncherServing, 1);
    return -1;
}

// From the chosen project to the launcher's end: the automatic run marked,
// the automation object published, the selector shown, the mailbox served;
// then the closing line and the status.
int ServeProject(launcher::LauncherFront& front)
{
    using namespace launcher;
    LauncherState& L = Launcher();
    if (L.options & opt::AutoMode)
        L.controller->autoState = AutoRun::Start;
    const bool ownAutomaticRun = (L.options & opt::AutoMode) && (L.options & opt::UniqueBill);
    if (!front.publish(ownAutomaticRun))
        return shutdown(front, 1);
    if (!(L.options & opt::NoGraphics) && L.notForAutomation)
        front.showSelector();
    const int code = front.serve();
    front.closeWindows();
    PrintAutomaticRunLine();
    return shutdown(front, finalExitStatus(code));
}

// The launcher once its front exists: the command line read, the project
// chosen and served.
int RunLauncher(int argc, char** argv, bool noWindows, launcher::LauncherFront& front)
{
    using namespace launcher;
    LauncherState& L = Launcher();
    std::string refusal;
    if (!ReadCommandLine(argc, argv, noWindows, refusal))
        return 0;
    ChooseMessages();
    if (!refusal.empty()) {
        ShowLauncherError(refusal);
        return exitcode::CommandLine;
    }
    TakeAutomationFlag();
    front.prepare();
    const int chosen = SelectProject(L, [&] { return front.chooseProject(); });
    if (L.refusedSecond || !L.billboard.isOpen())
        return 1;
    if (const int ended = SettleProject(front, chosen); ended >= 0)
        return ended;
    return ServeProject(front);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int marriks_launcher_main(int argc, char** argv,
                                                                            const MarriksStandbyEngine* standby)
{
    // An engine that the program started and this launcher does not use
    // ends when this goes.
    launcher::EngineStandby engine;
    if (standby != nullptr && standby->pid > 0)
        engine.adopt(standby->pid, standby->input, standby->program);
    const std::vector<std::string> lowered = LoweredWords(argc, argv);
    if (PrintUsageIfAsked(lowered))
        return 0;
    const bool noWindows = marriks_no_windows_asked(argc, argv) != 0;
    if (!ChoosePlatformWithoutDisplay(noWindows))
        return CommandLine;
    if (!WatchSignals()) {
        std::fprintf(stderr, "Marriks: cannot watch for signals (%s)\n", std::strerror(errno));
        return 1;
    }
    // A file grown past the size limit fails its write with an error the
    // passes report, instead of ending the launcher.
    std::signal(SIGXFSZ, SIG_IGN);
    std::unique_ptr<launcher::LauncherFront> front;
    launcher::FrontContext context;
    context.signalFd = g_signalPipe[0];
    context.stopSignal = &g_stop;
    context.endAtOnce = [&front] {
        PrintAutomaticRunLine();
        std::fflush(nullptr);
        std::_Exit(shutdown(*front, finalExitStatus(0)));
    };
    // A launcher without windows needs neither Qt nor a windowing platform,
    // whose loading would dominate a short automatic run.
    if (!noWindows)
        engine.release();
    front = noWindows ? std::make_unique<AutomaticFront>(context, engine) : LoadWindowFront(argc, argv, context);
    if (!front)
        return 1;
    return RunLauncher(argc, argv, noWindows, *front);
}
