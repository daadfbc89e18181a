// Tessaly4, the simulator engine: see engine_run.h.
#include "common/ipc_billboard.h"
#include "engine/case_feed.h"
#include "engine/engine_options.h"
#include "engine/engine_run.h"
#include "engine/output_listing.h"
#include "platform/memory_ceiling.h"
#include "platform/shared_memory.h"
#include "platform/text.h"

#include <fcntl.h>
#include <malloc.h>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the engine leaves in order when a signal ends it: its bytes in the
// mailbox, and no half-written output under a temporary name.
struct SignalEnding {
    IpcBillboard mailbox;    // the engine's mailbox, mapped once more (may be unopened)
    std::string mailboxName; // the name it was opened under
    std::string listingPart; // the temporary names of the listing and the raw file
    std::string rawPart;
    pid_t parent = 0;            // the process that started the engine
    bool besideLauncher = false; // the run's, see EngineOptions
    // The handlers, once installed, serve every later run of the process
    // (a batch's engine makes many).
    bool handlersInstalled = false;
    bool launcherWatched = false;
};

// A signal handler has no other way to its data than one place of the
// process: this is set once, before the handlers are installed, and only
// read after that.
SignalEnding* gEnding = nullptr;

// The signal that comes when the thread that started the engine ends (see
// endCleanlyOnSignals). A realtime signal: no other program sends it.
int launcherGoneSignal()
{
    return SIGRTMIN;
}

// Only what is safe in a signal handler: stores into the mapped mailbox,
// unlink and the signal's own default action (so that the parent sees what
// ended the engine; the handler runs with every signal blocked).
void endOnSignal(int signal)
{
    if (gEnding != nullptr) {
        gEnding->mailbox.setByte(IpcBillboard::kSimulatorBusy, 0);
        gEnding->mailbox.clearBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
        ::unlink(gEnding->listingPart.c_str());
        ::unlink(gEnding->rawPart.c_str());
    }
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);
}

// The launcher's thread that started the engine has ended: the engine ends
// when that was the launcher itself (its children then belong to another
// process), not when it was only one of the launcher's threads.
void endWhenLauncherGone(int)
{
    if (gEnding == nullptr || ::getppid() != gEnding->parent)
        endOnSignal(SIGHUP);
}

void installHandler(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

// SIGTERM, SIGINT and SIGHUP end the engine with its mailbox bytes cleared
// and no temporary output left. An engine that a launcher started (the
// launcher is present in the mailbox) also ends when the launcher ends, by
// kill -9 too, whether it waits paused, runs or writes.
void endCleanlyOnSignals(SignalEnding& ending)
{
    gEnding = &ending;
    if (!ending.handlersInstalled)
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            installHandler(signal, endOnSignal);
    ending.handlersInstalled = true;
    if (ending.mailbox.byte(IpcBillboard::kLauncherPresent) == 0 || ending.besideLauncher)
        return; // run by hand: the shell's end is no reason to stop
    if (!ending.launcherWatched) {
        installHandler(launcherGoneSignal(), endWhenLauncherGone);
        ::prctl(PR_SET_PDEATHSIG, launcherGoneSignal());
        ending.launcherWatched = true;
    }
    // The launcher may have ended before the signal was asked for.
    if (::getppid() != ending.parent)
        endOnSignal(SIGHUP);
}

// The run's memory ceiling (see memory_ceiling.h), for the engine and the
// window's process it starts.
void applyCeiling()
{
    std::string problem;
    const platform::MemoryCeiling ceiling = platform::memoryCeiling(&problem);
    if (!problem.empty())
        std::cerr << "Tessaly4: " << problem << "; it is passed over\n";
    std::string error;
    if (!platform::applyMemoryCeiling("Tessaly4", ceiling, error))
        std::cerr << "Tessaly4: " << error << '\n';
}

int printUsage()
{
    std::cout << engine::engineUsage() << '\n'
              << "Runs a netlist with ngspice; writes <netlist>.out (the listing) and <netlist>.raw.\n"
                 "  /xa          run at once (without it the engine waits for the launcher's run)\n"
                 "  -automode    run at once and end when the run is done\n"
                 "  -uniquebill  use the private mailbox of the netlist's circuit, named after its\n"
                 "               absolute path without the extension (as Marriks -uniquebill names it)\n"
                 "  -uniquebill=NAME  use the private mailbox NAME (a launcher gives its own)\n"
                 "  -nographics  show no window\n"
                 "  -standby     start the simulator, then read the run from standard input: the\n"
                 "               working folder and the arguments, each ended by a NUL byte, and an\n"
                 "               empty word after the last (a launcher starts its engine so while it\n"
                 "               prepares the netlist); without a run the engine ends quietly\n"
                 "  -casefeed    a batch's engine: runs case after case, each handed over on standard\n"
                 "               input (a socket) as a standby run is, and answers each on it with\n"
                 "               its exit status, or \"apart\" for a run it leaves to an engine of\n"
                 "               its own (a netlist with commands, a run that is not -automode)\n"
                 "Exit status: 0 a good run, 1 a run with errors, 2 a wrong command line, 3 the run\n"
                 "reached its memory ceiling (KORVALEN_MEMORY_CEILING_MB megabytes, else the setting\n"
                 "MemoryCeilingMB, else three quarters of the machine's memory), 4 the run was told to\n"
                 "quit (or its launcher ended) before it finished, and wrote no listing or raw file.\n"
                 "A run started beside another engine in its mailbox keeps to a mailbox of its own.\n";
    return 0;
}

// A standby start: the simulator started, then the run read from standard
// input. The arguments of the run; the process ends when none comes.
std::vector<std::string> awaitStandbyRun(bool& confined)
{
    confined = engine::prepareStandby();
    const std::optional<engine::StandbyRun> run = engine::readStandbyRun(STDIN_FILENO);
    if (!run) {
        std::fflush(nullptr);
        std::_Exit(0); // nobody needs this engine; nothing was started
    }
    if (!run->workingFolder.empty() && ::chdir(run->workingFolder.c_str()) != 0) {
        std::cerr << "Tessaly4: cannot change to the working folder " << run->workingFolder << ": "
                  << std::strerror(errno) << '\n';
        std::fflush(nullptr);
        std::_Exit(2);
    }
    // The run reads nothing from the launcher's pipe.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    }
    return run->arguments;
}

// Whether the launcher present in the mailbox started this engine: the
// process that started it holds that launcher's lock (see
// CreateLauncherBillboard), as a launcher and a standby engine's starter do.
// A mark without a lock file is taken as the launcher's, as before such
// locks; a lock file that the parent does not hold is another launcher's,
// or one left by a launcher that was killed.
bool startedByLauncher(const IpcBillboard& mailbox, const std::string& mailboxName, pid_t parent)
{
    if (mailbox.byte(IpcBillboard::kLauncherPresent) == 0)
        return false;
    const std::string lockFile =
        platform::SharedMemory::userFolder() + platform::SharedMemory::systemName(mailboxName + ".launcher");
    std::error_code failed;
    if (!std::filesystem::exists(lockFile, failed))
        return true;
    const std::filesystem::path descriptors = "/proc/" + std::to_string(parent) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, failed))
        if (std::filesystem::read_symlink(entry.path(), failed) == lockFile)
            return true;
    return false;
}

// The engine bytes of a mailbox (48 to 52, 55, 668) serve one run at a
// time. A launcher's engines take its mailbox's bytes (it starts them one
// after another, and none beside an engine it did not start); an engine run
// by hand holds the mailbox's engine lock for its run (a block beside the
// mailbox that only tells that it is held; a holder's lock goes when it
// ends, by kill -9 too). An engine run by hand that finds the bytes in use
// (the running bit set, a launcher's batch, the lock of another run by hand
// that has not marked itself yet) keeps to a mailbox of its own, so that neither clears, pauses or quits the other, nor
// takes the other's status for its own; what the launchers and the viewer
// follow stays the first run's. One that would wait there for the
// mailbox's Run would wait for nobody, and a launcher's engine that finds
// an engine run by hand there would leave its launcher following that
// engine's bytes: those are refused.
enum class EngineSlot {
    Held,       // this run takes the mailbox's engine bytes
    OwnMailbox, // they are in use; this run has a mailbox of its own
    Refused,    // they are in use, and this run cannot go elsewhere
};

// Whether another run by hand holds the mailbox's engine lock. A holder
// marks itself running as it takes the lock, so a lock held without the
// mark is about to be marked, or is let go of in a moment (a holder's
// window process holds it until it has started). The run waits for the one
// or the other, a few seconds at most.
bool anotherRunHoldsLock(platform::SharedMemory& lock, const std::string& lockName, const IpcBillboard& mailbox)
{
    constexpr int kStepMs = 20;
    constexpr int kCeilingMs = 3000;
    for (int waited = 0; !lock.created(); waited += kStepMs) {
        if (mailbox.engineRunning() || waited >= kCeilingMs)
            return true;
        lock.close();
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
        if (!lock.open(lockName, 1).ok())
            return false; // without the lock the bytes are shared as before
    }
    return false;
}

EngineSlot claimEngineSlot(engine::EngineOptions& options, platform::SharedMemory& lock, pid_t parent)
{
    const std::string shared = options.billboardName();
    IpcBillboard mailbox;
    mailbox.open(shared);
    const bool launcherPresent = mailbox.byte(IpcBillboard::kLauncherPresent) != 0;
    options.besideLauncher = launcherPresent && !startedByLauncher(mailbox, shared, parent);
    // Without the lock (a mailbox folder that refuses it) the bytes are shared as before.
    if (!lock.open(shared + ".engine", 1).ok())
        return EngineSlot::Held;
    // A lock may outlive its holder's end for a moment: it counts while the
    // running bit is set.
    const bool marked = mailbox.engineRunning();
    const bool byHandThere = !lock.created() && marked;
    std::string refusal;
    if (launcherPresent && !options.besideLauncher) {
        lock.close();
        // The launcher marks the case it hands its batch's engine itself.
        constexpr std::uint8_t kBatchMark = IpcBillboard::kSimulatorBatchStart & ~IpcBillboard::kSimulatorRunningBit;
        const bool batchCase = (mailbox.byte(IpcBillboard::kSimulatorRunning) & kBatchMark) != 0;
        // A paused start would pause the engine that runs there.
        if (batchCase || !(byHandThere || (marked && !options.startsRunning())))
            return EngineSlot::Held;
        refusal = ", not started by its launcher; the launcher's run is not started";
    } else {
        const bool inUse = marked ||
                           (mailbox.byte(IpcBillboard::kLauncherPresent) & IpcBillboard::kLauncherBatchBit) != 0 ||
                           anotherRunHoldsLock(lock, shared + ".engine", mailbox);
        if (!inUse) {
            // Marked as the lock is taken: two runs by hand would share the
            // bytes (the first to end clears the other's mark), and a
            // launcher would take them for free.
            mailbox.setBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
            return EngineSlot::Held;
        }
        lock.close();
        if (!options.startsRunning())
            refusal = ", where this run would wait for Run; it is not started";
    }
    if (!refusal.empty()) {
        std::cerr << "Tessaly4: another engine runs in the mailbox " << shared << refusal << '\n';
        return EngineSlot::Refused;
    }
    options.besideLauncher = false; // its own mailbox holds no launcher
    options.uniqueBill = true;
    options.mailbox = shared + ".run-" + std::to_string(::getpid());
    std::cerr << "Tessaly4: another engine runs in the mailbox " << shared << "; this run keeps to the mailbox "
              << options.mailbox << '\n';
    return EngineSlot::OwnMailbox;
}

// One run of the engine, with the signals that end it leaving its mailbox
// bytes and outputs in order; its exit status. The signals stay held off
// once it is over. A batch's engine lends each run the mailbox it keeps open
// (see case_feed.h), and the handlers' mapping of it stays open too. The
// mailbox's engine lock is held for the run only: the engine a launcher
// starts after a batch's last case may come while the batch's engine ends.
int runEndingCleanly(engine::EngineOptions options, SignalEnding& ending, engine::EngineLoaders loaders = {})
{
    platform::SharedMemory engineLock;
    if (claimEngineSlot(options, engineLock, ending.parent) == EngineSlot::Refused)
        return engine::kRunWithErrorsStatus;
    sigset_t every;
    sigfillset(&every);
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &every, &before);
    const std::string mailbox = options.billboardName();
    if (!ending.mailbox.isOpen() || ending.mailboxName != mailbox) {
        ending.mailbox.open(mailbox); // the run says so when it cannot be opened
        ending.mailboxName = mailbox;
    }
    const std::string netlist = options.nativeNetlistPath();
    ending.listingPart = engine::AtomicFile::temporaryPath(engine::siblingPath(netlist, ".out"));
    ending.rawPart = engine::AtomicFile::temporaryPath(engine::siblingPath(netlist, ".raw"));
    ending.besideLauncher = options.besideLauncher;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    endCleanlyOnSignals(ending);

    int status = 0;
    {
        engine::EngineRun run(options, loaders);
        status = run.execute();
    }
    // The mailbox is let go of last (its last holder removes it), with the
    // handlers that write into it held off.
    ::pthread_sigmask(SIG_BLOCK, &every, nullptr);
    if (loaders.mailbox == nullptr)
        ending.mailbox.release();
    engineLock.close();
    return status;
}

// What a batch's engine keeps of the memory its cases free.
constexpr int kKeptMemoryBytes = 64 * 1024 * 1024;

// Every file is written and closed, the mailbox released and the session
// taken back: the process ends here, without taking down ngspice's circuit
// and plots piece by piece.
[[noreturn]] void finish(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

// A batch's engine: the runs of the feed on standard input, one after
// another (see case_feed.h); it ends with the status of the last one.
[[noreturn]] void serveCases(pid_t parent)
{
    // The memory a case frees is kept for the next one: giving it back to
    // the system and taking it again costs a page fault for every page.
    ::mallopt(M_TRIM_THRESHOLD, kKeptMemoryBytes);
    const bool confined = engine::prepareStandby();
    // The feed is kept aside; a run reads nothing from it.
    const int feed = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::close(nothing);
    }
    SignalEnding ending;
    ending.parent = parent;
    engine::KeptMailbox kept;
    sigset_t every;
    sigfillset(&every);
    const int status = engine::serveCaseFeed(feed, confined,
                                             [&](const engine::EngineOptions& options, const std::string* netlistText,
                                                 engine::ReplacedFiles& replaced, engine::KeptCircuit& circuit) {
                                                 engine::EngineLoaders loaders;
                                                 loaders.mailbox = &kept;
                                                 loaders.replacedOutputs = &replaced;
                                                 loaders.netlistText = netlistText;
                                                 loaders.circuit = &circuit;
                                                 const int caseStatus =
                                                     runEndingCleanly(options, ending, std::move(loaders));
                                                 ::pthread_sigmask(SIG_UNBLOCK, &every, nullptr);
                                                 return caseStatus;
                                             });
    ::pthread_sigmask(SIG_BLOCK, &every, nullptr);
    kept.release();
    ending.mailbox.release();
    finish(status);
}

} // namespace

int main(int argc, char** argv)
{
    const pid_t parent = ::getppid();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    if (arguments.size() == 1 && (arguments[0] == "-h" || arguments[0] == "--help"))
        return printUsage();
    applyCeiling();
    if (arguments.size() == 1 && platform::asciiLower(arguments[0]) == engine::kCaseFeedOption)
        serveCases(parent);
    bool confined = false;
    if (arguments.size() == 1 && platform::asciiLower(arguments[0]) == engine::kStandbyOption)
        arguments = awaitStandbyRun(confined);
    std::string error;
    std::optional<engine::EngineOptions> options = engine::parseEngineArguments(arguments, error);
    if (!options) {
        std::cerr << "Tessaly4: " << error << '\n' << engine::engineUsage() << '\n';
        return 2;
    }
    options->confined = confined;
    SignalEnding ending;
    ending.parent = parent;
    finish(runEndingCleanly(*options, ending));
}
