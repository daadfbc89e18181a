#include "engine/engine_run.h"

#include "engine/dsp_subcircuits.h"

#include "common/ipc_billboard.h"
#include "engine/deck_preparation.h"
#include "engine/ngspice_session.h"
#include "engine/print_columns.h"
#include "engine/process_confinement.h"
#include "platform/shared_memory.h"
#include "platform/text.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace engine {
namespace {

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void appendAll(std::vector<std::string>& to, std::vector<std::string> from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// A netlist that holds no statement: nothing but blanks, or a title with
// nothing after it but comments and ".end".
bool holdsNoStatement(const std::string& text, const PreparedDeck& deck)
{
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    const auto isStatement = [](const std::string& line) {
        const std::size_t first = line.find_first_not_of(" \t");
        return first != std::string::npos && line[first] != '*';
    };
    return deck.setup.empty() && deck.commands.empty() && deck.block.empty() && deck.refused.empty() &&
           deck.refusedWrites.empty() && std::none_of(deck.circuit.begin() + 1, deck.circuit.end() - 1, isStatement);
}

// ngspice starts without XSPICE's code models (see NgspiceSession): they
// are loaded for a circuit that needs them (circuitNeedsCodeModels), for
// commands and a session (which may load further circuits), and for a
// user's init file.
bool needsCodeModels(const PreparedDeck& deck, bool servesSession)
{
    if (servesSession || !deck.setup.empty() || !deck.commands.empty() || !deck.block.empty() ||
        std::getenv(NgspiceSession::kUserInitVariable) != nullptr)
        return true;
    return deck.circuit.size() > 1 &&
           circuitNeedsCodeModels(std::vector<std::string>(deck.circuit.begin() + 1, deck.circuit.end()));
}

// Whether the circuit's own analyses run after the netlist's command blocks:
// when the circuit asks for their output (".meas", ".print", ...), as
// ngspice -b runs them; and when there are no blocks or they made no plot,
// so that the listing and the raw file hold the circuit's results (ngspice
// -b makes none then unless asked, ngspice -b -r its raw file). A block
// that ran the analyses itself ("run", "tran ...") is not followed by
// another run of them.
bool circuitRunsAfterBlocks(const PreparedDeck& deck, bool blocksMadePlots)
{
    return deck.block.empty() || deck.asksForOutput || !blocksMadePlots;
}

// ngspice would have run the commands of a ".spiceinit" beside the netlist;
// the engine reads none unless the user names one (see NgspiceSession).
std::string unreadInitFileNote(const std::string& netlistPath)
{
    const std::filesystem::path initFile = std::filesystem::path(netlistPath).parent_path() / ".spiceinit";
    std::error_code ignored;
    if (std::getenv(NgspiceSession::kUserInitVariable) != nullptr || !std::filesystem::exists(initFile, ignored))
        return {};
    return "Note: " + initFile.string() + " is not read: the simulator reads an init file only when " +
           NgspiceSession::kUserInitVariable + " names it";
}

// Before ngspice reads any file: the process can no longer start programs
// (see process_confinement.h), and a file that grows beyond the process's
// size limit fails to be written (EFBIG) instead of ending the engine.
bool confineProcess(std::string& error)
{
    std::signal(SIGXFSZ, SIG_IGN);
    if (forbidStartingPrograms(error))
        return true;
    error = "Error: the engine cannot confine itself (" + error + "); the netlist is not run";
    return false;
}

// The heap grows by this much beyond each request, and the room above its
// top is handed huge pages; not under a data limit (the run's memory
// ceiling) below kLeastDataLimit, which the room would take too much of.
constexpr std::size_t kHeapStep = std::size_t{64} << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr rlim_t kLeastDataLimit = rlim_t{16} * kHeapStep;

// Fresh memory costs a page fault per 4 KB page, and on a virtual machine a
// fault takes longer than the analysis's work in the page: the plots of a
// big circuit's transient (hundreds of vectors of thousands of points) cost
// ngspice's library thousands of them, where ngspice's program keeps only
// what it prints or streams it to its raw file. The heap of the C library
// (where ngspice's allocations go, through the heap of small blocks) is
// made to grow in steps of kHeapStep, and the room above its top asks the
// system for huge pages (2 MB, a fault each); its pages are still taken
// only when used. A run whose heap has the room already leaves it as it
// is.
void growHeapInHugePages()
{
    rlimit data{};
    if (::getrlimit(RLIMIT_DATA, &data) != 0 || (data.rlim_cur != RLIM_INFINITY && data.rlim_cur < kLeastDataLimit))
        return;
    if (::mallinfo2().keepcost >= kHeapStep / 2)
        return;
    ::mallopt(M_TOP_PAD, static_cast<int>(kHeapStep));
    // Blocks below the C library's threshold of separate mappings, taken
    // until the heap grows (by kHeapStep beyond them), then given back.
    constexpr std::size_t kProbeBytes = std::size_t{96} << 10;
    constexpr int kMostProbes = 64;
    const void* const start = ::sbrk(0);
    std::array<void*, kMostProbes> probes{};
    int taken = 0;
    while (taken < kMostProbes && ::sbrk(0) == start)
        probes[static_cast<std::size_t>(taken++)] = std::malloc(kProbeBytes);
    for (int k = 0; k < taken; ++k)
        std::free(probes[static_cast<std::size_t>(k)]);
    const auto top = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::size_t heapBytes = ::mallinfo2().arena;
    if (heapBytes == 0 || top == static_cast<std::uintptr_t>(-1))
        return;
    const std::uintptr_t from = (top - std::min(heapBytes, kHeapStep) + kHugePage - 1) & ~(kHugePage - 1);
    if (from < top)
        ::madvise(reinterpret_cast<void*>(from), top - from, MADV_HUGEPAGE);
}

} // namespace

std::unique_ptr<RunFolder> RunFolder::make()
{
    const std::string userFolder = platform::SharedMemory::userFolder();
    ::mkdir(userFolder.c_str(), 0700); // the mailbox makes it too; an error shows below
    std::string path = userFolder + "/tessaly4-run-XXXXXX";
    if (::mkdtemp(path.data()) == nullptr)
        return nullptr;
    return std::unique_ptr<RunFolder>(new RunFolder(std::move(path)));
}

RunFolder::RunFolder(std::string path) : path_(std::move(path))
{
    if (const char* earlier = std::getenv("TMPDIR"); earlier != nullptr)
        earlierTemp_ = earlier;
    ::setenv("TMPDIR", path_.c_str(), 1);
}

RunFolder::~RunFolder()
{
    if (earlierTemp_)
        ::setenv("TMPDIR", earlierTemp_->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::optional<WriteCheck> EngineRun::holdWrites(std::string& error)
{
    WriteBounds bounds;
    bounds.folders.push_back(std::filesystem::path(netlistPath_).parent_path().string());
    runFolder_ = RunFolder::make();
    if (runFolder_)
        bounds.folders.push_back(runFolder_->path());
    if (const char* home = std::getenv("HOME"); home != nullptr)
        bounds.home = home;
    bounds.ownFiles = {siblingPath(netlistPath_, ".out"), siblingPath(netlistPath_, ".raw")};
    // Opened before the confinement, which leaves no new file to be made in
    // the state folder.
    runFiles_ = std::make_unique<RunFilesRecord>(runFilesFolder(), writtenPath(netlistPath_, {}));
    bounds.earlierRunFiles = runFiles_->standingFiles();
    // The mailbox's folder too: its gate and its block are made and
    // removed there.
    std::vector<std::string> writable = bounds.folders;
    writable.push_back(platform::SharedMemory::userFolder());
    std::string reason;
    switch (confineWrites(writable, {"/dev/null"}, reason)) {
    case WriteConfinement::Confined: bounds.kernelConfines = true; break;
    case WriteConfinement::NotOffered: break;
    case WriteConfinement::Failed:
        error =
            "Error: the engine cannot hold its writes to the netlist's folder (" + reason + "); the netlist is not run";
        return std::nullopt;
    }
    guardWrites(bounds);
    return WriteCheck(std::move(bounds));
}

void EngineRun::recordRunFiles()
{
    if (runFiles_)
        runFiles_->save(writtenBesideNetlist());
}

bool prepareStandby()
{
    std::string error;
    if (!confineProcess(error))
        return false;
    NgspiceSession::instance();
    return true;
}

std::string siblingPath(const std::string& nativeNetlist, const std::string& extension)
{
    const std::size_t slash = nativeNetlist.find_last_of('/');
    const std::size_t dot = nativeNetlist.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nativeNetlist + extension;
    return nativeNetlist.substr(0, dot) + extension;
}

std::optional<double> objectiveValue(const std::vector<std::pair<std::string, double>>& measured,
                                     const std::vector<std::string>& printed)
{
    std::optional<double> found;
    for (const auto& [name, value] : measured)
        if (equalNoCase(name, "objective"))
            found = value;
    if (found)
        return found;
    constexpr std::string_view kPrefix = "objective = ";
    for (const std::string& line : printed) {
        std::string_view text(line);
        text.remove_prefix(std::min(text.size(), text.find_first_not_of(" \t")));
        if (text.size() > kPrefix.size() && equalNoCase(text.substr(0, kPrefix.size()), kPrefix)) {
            const std::string number(text.substr(kPrefix.size()));
            char* end = nullptr;
            const double value = std::strtod(number.c_str(), &end);
            if (end != number.c_str())
                found = value;
        }
    }
    return found;
}

EngineRun::EngineRun(EngineOptions options, EngineLoaders loaders)
    : options_(std::move(options)), loaders_(std::move(loaders))
{
    if (!loaders_.session)
        loaders_.session = loadSessionServices;
    if (!loaders_.dsp)
        loaders_.dsp = analyseDspCircuit;
    if (!loaders_.window)
        loaders_.window = [this](EngineWindowModel& model, std::string& error) {
            return startWindowProcess(model, netlistPath_, launcherAtStart_, error);
        };
}

EngineRun::~EngineRun()
{
    NgspiceSession::instance().setStatusHook({});
    NgspiceSession::instance().setOutputHook({});
    window_.reset();
    services_.reset();
}

bool EngineRun::wantsWindow() const
{
    return !options_.noGraphics && displayAvailable([](const char* name) -> const char* { return std::getenv(name); });
}

void EngineRun::showWindow()
{
    windowModel_ = std::make_unique<EngineWindowModel>(*this, netlistPath_, launcherAtStart_);
    std::string error;
    window_ = loaders_.window(*windowModel_, error);
    if (!window_) {
        std::cerr << "Tessaly4: the engine shows no window (" << error << ")\n";
        windowModel_.reset();
    }
}

void EngineRun::publishMessages(const ListingInput& listing)
{
    if (!windowModel_)
        return;
    for (; publishedMessages_ < listing.messages.size(); ++publishedMessages_)
        windowModel_->addMessage(listing.messages[publishedMessages_]);
    for (; publishedPrinted_ < listing.printed.size(); ++publishedPrinted_)
        windowModel_->addMessage(listing.printed[publishedPrinted_]);
    if (window_)
        window_->refresh();
}

void EngineRun::followWindow()
{
    if (window_) {
        window_->refresh();
        window_->poll();
    }
}

void EngineRun::waitForWindowClosed()
{
    while (!windowModel_->closed() && commandByte() != IpcBillboard::kCommandQuit && !launcherLeft())
        serve(kPollMs);
}

bool EngineRun::servesLauncher() const
{
    // An automatic engine (an automatic launcher's run, a case of a batch)
    // runs at once and ends: nobody controls it through a session, and the
    // mailbox still pauses and quits it.
    return launcherAtStart_ && !options_.autoMode;
}

bool EngineRun::launcherLeft() const
{
    return launcherAtStart_ && mailbox_.byte(IpcBillboard::kLauncherPresent) == 0;
}

std::uint8_t EngineRun::commandByte() const
{
    return mailbox_.isOpen() ? mailbox_.byte(IpcBillboard::kSimulatorCommand) : commandFallback_;
}

void EngineRun::setCommandByte(std::uint8_t value)
{
    if (mailbox_.isOpen())
        mailbox_.setByte(IpcBillboard::kSimulatorCommand, value);
    else
        commandFallback_ = value;
}

void EngineRun::requestRun()
{
    setCommandByte(IpcBillboard::kSimulatorRun);
}

void EngineRun::requestPause()
{
    setCommandByte(IpcBillboard::kSimulatorPause);
}

void EngineRun::requestStop()
{
    if (analysisRunning())
        stopRequested_ = true;
}

void EngineRun::requestQuit()
{
    setCommandByte(IpcBillboard::kCommandQuit);
}

bool EngineRun::analysisRunning() const
{
    return NgspiceSession::instance().busy();
}

void EngineRun::serve(int ms)
{
    followWindow();
    if (services_)
        services_->serve(ms);
    else
        pause(ms);
}

bool EngineRun::startServices(const PreparedDeck& deck, ListingInput& listing)
{
    std::string error;
    services_ = loaders_.session(*this, error);
    if (services_)
        return true;
    std::cerr << "Tessaly4: " << error << '\n';
    if (deck.setup.empty() && deck.commands.empty())
        return true; // only the session is missing; the run goes on without it
    listing.messages.push_back("Error: the netlist's commands cannot be run (" + error + ")");
    return false;
}

EngineRun::Wait EngineRun::waitForRunCommand()
{
    for (;;) {
        const std::uint8_t command = commandByte();
        if (command == IpcBillboard::kCommandQuit || launcherLeft() || windowEndsEngine())
            return Wait::Quit;
        if (command == IpcBillboard::kSimulatorRun)
            return Wait::Run;
        serve(kPollMs);
    }
}

void EngineRun::quitDuringRun()
{
    // Nothing of the run is written: the engine ends non-zero, saying why,
    // so that whoever started it never takes the run for a finished one.
    std::cerr << "Tessaly4: the run of " << netlistPath_ << " was ended before it finished ("
              << (launcherLeft() ? "the launcher that started it ended"
                                 : "told to quit through the mailbox " + options_.billboardName())
              << "); no listing or raw file was written\n";
    // What the commands made stands beside the netlist all the same.
    recordRunFiles();
    withdrawSession();
    mailbox_.setByte(IpcBillboard::kSimulatorBusy, 0);
    mailbox_.clearBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
    mailbox_.release();
    runFolder_.reset();
    std::cerr.flush();
    std::_Exit(kRunEndedStatus);
}

void EngineRun::onProgress(std::string_view report)
{
    // Byte 49 (or the session's calls) on each progress report of a run: 0
    // holds the run here until it is 1 again; a quit (or a launcher that has
    // left) ends the engine at once, writing nothing; a stop ends the
    // analysis at its next point. Loading a circuit reports progress too;
    // that is no run.
    if (!NgspiceSession::instance().busy())
        return;
    if (windowModel_) {
        windowModel_->progress(report);
        followWindow();
    }
    if (services_)
        services_->serveWaiting();
    obeyCommandByte(true);
}

void EngineRun::onOutput()
{
    // The same between the commands of a run that runs no analysis (a loop
    // of the netlist's commands reports no progress, only what it prints); a
    // stop waits for the next analysis.
    if (!NgspiceSession::instance().busy())
        return;
    followWindow();
    if (services_)
        services_->serveWaiting();
    obeyCommandByte(false);
}

void EngineRun::obeyCommandByte(bool analysisRuns)
{
    for (;;) {
        const std::uint8_t command = commandByte();
        if (command == IpcBillboard::kCommandQuit || launcherLeft())
            quitDuringRun();
        if (stopRequested_ && analysisRuns) {
            stopRequested_ = false;
            setPaused(false);
            NgspiceSession::instance().stopRunningAnalysis();
            return;
        }
        if (command != IpcBillboard::kSimulatorPause) {
            setPaused(false);
            return;
        }
        setPaused(true);
        serve(kPollMs);
    }
}

void EngineRun::setPaused(bool on)
{
    paused_ = on;
    if (windowModel_)
        windowModel_->held(on);
}

void EngineRun::withdrawSession()
{
    if (services_)
        services_->withdraw();
}

void EngineRun::analyseNewPlots()
{
    NgspiceSession& spice = NgspiceSession::instance();
    // The Fourier analyses of ".four" follow each transient analysis,
    // whichever command ran it.
    for (const std::string& plot : spice.plots()) {
        if (!seenPlots_.insert(plot).second)
            continue;
        if (analysisOfPlot(plot) == "tran")
            fourierAnalysed_ = spice.analyseFourier(plot) || fourierAnalysed_;
    }
}

void EngineRun::runCommands(std::vector<std::string>::const_iterator first,
                            std::vector<std::string>::const_iterator last, std::vector<std::string>& into, bool& errors)
{
    if (first == last)
        return;
    std::string text;
    for (auto command = first; command != last; ++command)
        text += *command + "\n";
    const CommandsDone done = services_->execute(text);
    std::size_t start = 0;
    while (start < done.transcript.size()) {
        std::size_t end = done.transcript.find('\n', start);
        if (end == std::string::npos)
            end = done.transcript.size();
        into.push_back(done.transcript.substr(start, end - start));
        start = end + 1;
    }
    errors = errors || done.failed;
}

void EngineRun::runDspAnalysis(const PreparedDeck& deck, ListingInput& listing, bool& errors)
{
    // Subcircuits of B sources are laid out flat first: the network's
    // matrix is made of B statements.
    const FlatCircuit flat = flattenDspSubcircuits(deck.circuit);
    DspSection section = flat.ok ? loaders_.dsp(flat.lines) : dspSectionFrom(false, {}, flat.message);
    if (section.ok) {
        listing.dspSection = std::move(section.lines);
    } else {
        std::cerr << "Tessaly4: " << section.message << '\n';
        listing.messages.push_back(std::move(section.message));
        errors = true;
    }
}

void EngineRun::runDeck(const PreparedDeck& deck, ListingInput& listing, bool& errors)
{
    if (deck.dspAnalysis) {
        runDspAnalysis(deck, listing, errors);
        return;
    }
    NgspiceSession& spice = NgspiceSession::instance();
    // The "*#" commands that set the run up; the netlist's command blocks in
    // ngspice's interpreter, what they print going where the commands'
    // output goes; the circuit's own analyses (see circuitRunsAfterBlocks);
    // then the other "*#" commands.
    spice.takeQuitAsked(); // of an earlier run in the process
    spice.takeMeasurements();
    // A batch's engine keeps the memory its cases free for the next one
    // (its pages are taken once); its small cases are left without the look.
    if (!options_.oneThread)
        growHeapInHugePages();
    runCommands(deck.setup.begin(), deck.setup.end(), listing.messages, errors);
    appendAll(listing.messages, spice.takeMessages());
    if (!deck.block.empty()) {
        if (!spice.runBlock(deck.block))
            errors = true;
        appendAll(listing.printed, spice.takeMessages());
        if (spice.exitRequested()) {
            errors = true; // ngspice stopped (its message says so) and takes no further command
            return;
        }
        spice.clearStops();
        appendAll(listing.printed, spice.takeMessages());
        // As in ngspice's batch mode, the ".four" statements are for the
        // circuit's own analyses, not for those of the commands.
        for (std::string& plot : spice.plots())
            seenPlots_.insert(std::move(plot));
    }
    const bool blockQuit = spice.takeQuitAsked();
    if (deck.hasAnalysis && !deck.commandsRun && !blockQuit && circuitRunsAfterBlocks(deck, !spice.plots().empty()) &&
        !spice.run())
        errors = true;
    appendAll(listing.messages, spice.takeMessages());
    if (spice.exitRequested()) {
        errors = true;
        return;
    }
    spice.clearStops();
    spice.takeMessages();
    analyseNewPlots();
    appendAll(listing.messages, spice.takeMessages());
    // The "*#" commands, in the interpreter over the run's plots (which it
    // takes in only when something asks for them).
    if (!deck.commands.empty()) {
        services_->syncPlots();
        runCommands(deck.commands.begin(), deck.commands.end(), listing.printed, errors);
    }
    spice.clearStops();
    appendAll(listing.printed, spice.takeMessages());
    if (!fourierAnalysed_)
        spice.warnFourierUnanalysed();
    appendAll(listing.messages, spice.takeMessages());
    errors = errors || spice.errorSeen();
    // The writes refused as they were made (a name made as the commands
    // ran), by the names the program's file calls saw.
    for (const RefusedWrite& refused : takeRefusedWrites())
        listing.messages.push_back("Warning: write refused: " + refused.path + " " + refusalReason(refused.verdict) +
                                   " (the system refused it)");
    const bool analysesRan = (deck.hasAnalysis && !blockQuit) || deck.commandsRun;
    if (!errors && analysesRan && spice.plots().empty()) {
        listing.messages.emplace_back("Error: the run made no results");
        errors = true;
    }
}

bool EngineRun::writeOutputs(ListingInput& listing) const
{
    const std::string listingPath = siblingPath(netlistPath_, ".out");
    // The raw file is made and written beside the listing, on a thread of
    // its own (but in a batch's engine, see EngineOptions::oneThread).
    std::string rawError;
    bool rawWritten = true;
    const auto writeRaw = [&] {
        rawWritten = writeRawFile(siblingPath(netlistPath_, ".raw"), listing.plots, rawError, loaders_.replacedOutputs);
    };
    std::thread raw;
    if (options_.oneThread)
        writeRaw();
    else
        raw = std::thread(writeRaw);
    std::string listingError;
    const bool listingWritten = writeListing(listingPath, listing, listingError, loaders_.replacedOutputs);
    if (raw.joinable())
        raw.join();
    for (const std::string* error : {&listingError, &rawError}) {
        if (!error->empty()) {
            std::cerr << "Tessaly4: " << *error << '\n';
            listing.messages.push_back("Error: " + *error + "; an earlier file of that name is left as it was");
        }
    }
    // The listing then says that the raw file was not written.
    if (listingWritten && !rawWritten && !writeListing(listingPath, listing, listingError, loaders_.replacedOutputs))
        std::cerr << "Tessaly4: " << listingError << '\n';
    return listingWritten && rawWritten;
}

void EngineRun::finish(ListingInput& listing, bool& errors, const std::vector<std::string>& circuit)
{
    NgspiceSession& spice = NgspiceSession::instance();
    const std::vector<PrintRequest> prints = printRequests(circuit);
    const PhaseUnit phase =
        !prints.empty() && spice.variable("units") == "degrees" ? PhaseUnit::Degrees : PhaseUnit::Radians;
    for (const std::string& name : spice.plots()) {
        SimPlot plot = spice.finishedPlot(name);
        if (plot.title.empty())
            plot.title = title_;
        addPrintedColumns(plot, prints, phase);
        notePrintedVectors(plot, prints);
        listing.plots.push_back(std::move(plot));
    }
    if (!writeOutputs(listing))
        errors = true;

    if (const std::optional<double> objective = objectiveValue(spice.takeMeasurements(), listing.printed)) {
        char text[IpcBillboard::kObjectiveValue.size];
        std::snprintf(text, sizeof text, "%.15g", *objective);
        mailbox_.setText(IpcBillboard::kObjectiveValue, text);
    }
    // The plots read ngspice's values in place; later commands may change them.
    listing.plots.clear();
    mailbox_.setByte(IpcBillboard::kSimulatorBusy, 0);
    mailbox_.setByte(IpcBillboard::kCompletionStatus,
                     errors ? IpcBillboard::kStatusErrors : IpcBillboard::kStatusShowOutput);
}

int EngineRun::execute()
{
    const platform::SharedMemoryResult opened = loaders_.mailbox != nullptr
                                                    ? loaders_.mailbox->lend(options_.billboardName(), mailbox_)
                                                    : mailbox_.open(options_.billboardName());
    if (!opened.ok())
        std::cerr << "Tessaly4: the mailbox cannot be opened (" << opened.message << "); running without it\n";
    // Without a mailbox nobody can be relied on to tell the engine to run or quit.
    const bool startsRunning = options_.startsRunning() || !mailbox_.isOpen();
    const bool staysAfterRun = !options_.autoMode && mailbox_.isOpen();

    launcherAtStart_ = !options_.besideLauncher && mailbox_.byte(IpcBillboard::kLauncherPresent) != 0;
    // The command byte takes the engine's start state: a run that starts at
    // once is "run on"; a stale quit becomes "pause" for a paused start.
    if (startsRunning)
        setCommandByte(IpcBillboard::kSimulatorRun);
    else if (commandByte() == IpcBillboard::kCommandQuit || options_.servesBatch())
        setCommandByte(IpcBillboard::kSimulatorPause);
    mailbox_.setBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
    mailbox_.setByte(IpcBillboard::kSimulatorStarted, 1);
    mailbox_.setByte(IpcBillboard::kSimulatorBusy, 1);

    ListingInput listing;
    bool errors = false;
    bool quit = false;

    std::string text;
    std::string error;
    PreparedDeck deck;
    const bool confined = options_.confined || confineProcess(error);
    // The netlist's own folder becomes current, so that its relative
    // ".include" and ".lib" names are found beside it.
    std::error_code ignored;
    netlistPath_ = options_.nativeNetlistPath();
    std::filesystem::current_path(std::filesystem::path(netlistPath_).parent_path(), ignored);
    // A batch's case holds no commands, and its process runs further cases
    // in other folders.
    std::optional<WriteCheck> writeCheck;
    if (confined && !options_.batchCase)
        writeCheck = holdWrites(error);
    // The window's process is forked (confined too) before ngspice fills
    // the engine's memory, which the engine would otherwise copy page by
    // page as it writes to it while the window's process shares it.
    if (wantsWindow())
        showWindow();
    NgspiceSession& spice = NgspiceSession::instance();
    spice.setStatusHook([this](std::string_view report) { onProgress(report); });
    spice.setOutputHook([this] { onOutput(); });
    if (confined && !spice.startError().empty())
        error = "Error: the simulator (ngspice) cannot be started: " + spice.startError();
    const bool read = error.empty() && (loaders_.netlistText != nullptr
                                            ? (text = *loaders_.netlistText, true)
                                            : readDeckFile(netlistPath_, "netlist", netlistPath_, text, error));
    if (!read) {
        std::cerr << "Tessaly4: " << error << '\n';
        listing.messages.push_back(error);
        errors = true;
    } else {
        std::vector<std::string> includeErrors;
        deck =
            prepareDeck(expandIncludes(text, std::filesystem::path(netlistPath_).parent_path().string(), includeErrors),
                        writeCheck ? &*writeCheck : nullptr);
        listing.echo = deck.echo;
        if (const std::string note = unreadInitFileNote(netlistPath_); !note.empty())
            listing.messages.push_back(note);
        for (const std::string& refused : deck.refused)
            listing.messages.push_back("Warning: command refused: " + refused);
        appendAll(listing.messages, deck.refusedWrites);
        title_ = deck.circuit.front();
        // A DSP analysis's circuit is not ngspice's: its unit delays are no
        // device of ngspice, and the engine makes the analysis itself.
        bool loaded = true;
        if (!deck.dspAnalysis) {
            if (needsCodeModels(deck, servesLauncher()))
                spice.loadCodeModels();
            const std::vector<std::string> lines = continuationsJoined(deck.circuit);
            loaded = loaders_.circuit != nullptr ? loaders_.circuit->load(spice, lines) : spice.loadCircuit(lines);
        }
        errors = !loaded || !includeErrors.empty();
        if (holdsNoStatement(text, deck)) {
            error = "Error: the netlist " + netlistPath_ + " holds no statement to run";
            std::cerr << "Tessaly4: " << error << '\n';
            listing.messages.push_back(error);
            errors = true;
        }
        appendAll(listing.messages, includeErrors);
        appendAll(listing.messages, spice.takeMessages());
    }
    // The session (for a launcher), the interpreter (for the netlist's
    // commands) and the window's event loop only when something needs them.
    const bool windowLoop = window_ && window_->needsEventLoop();
    if ((servesLauncher() || windowLoop || !deck.setup.empty() || !deck.commands.empty()) &&
        !startServices(deck, listing))
        errors = true;
    if (windowLoop && !services_) {
        window_.reset(); // nothing would serve its events
        windowModel_.reset();
    }
    if (services_ && options_.servesBatch())
        for (const std::string& problem : services_->loadMonteCarloResults(
                 std::filesystem::path(netlistPath_).parent_path().string(), options_.batchLots, options_.batchCases))
            std::cerr << "Tessaly4: the batch's results: " << problem << '\n';
    mailbox_.setByte(IpcBillboard::kSimulatorBusy, 0);
    // A batch's case serves nobody: its session is not handed over.
    if (services_ && !options_.batchCase)
        services_->handOver();
    if (windowModel_) {
        windowModel_->loaded(!errors);
        publishMessages(listing);
    }

    if (!errors && !startsRunning && waitForRunCommand() == Wait::Quit)
        quit = true;

    if (!errors && !quit) {
        mailbox_.setByte(IpcBillboard::kSimulatorBusy, 1);
        if (windowModel_) {
            windowModel_->runStarted();
            window_->refresh();
        }
        runDeck(deck, listing, errors);
        publishMessages(listing);
    }
    if (!quit) {
        finish(listing, errors, deck.circuit);
        recordRunFiles();
        if (windowModel_) {
            publishMessages(listing);
            const std::vector<std::string> plots = spice.plots();
            windowModel_->ended(errors, siblingPath(netlistPath_, ".out"),
                                plots.empty() ? std::string() : analysisOfPlot(plots.back()));
            window_->refresh();
        }
    }
    mailbox_.setByte(IpcBillboard::kSimulatorBusy, 0);

    if (!quit && window_ && !staysAfterRun) {
        // Whether a person sees the window decides whether a failure keeps
        // it (its process needs a moment to say so); a good run's window
        // closes at once.
        if (windowModel_->state() == RunState::Failed)
            for (int i = 0; i < 300 && !window_->settled(); ++i)
                serve(kPollMs);
        // Only a person can close the window it keeps.
        if (window_->seen() && windowModel_->staysAfterRun(options_.autoMode, true))
            waitForWindowClosed();
        else
            window_->close();
    }
    if (!quit && staysAfterRun) {
        while (commandByte() != IpcBillboard::kCommandQuit && !launcherLeft() && !windowEndsEngine())
            serve(kPollMs);
    }
    withdrawSession();
    spice.setStatusHook({});
    spice.setOutputHook({});
    mailbox_.clearBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
    if (loaders_.mailbox != nullptr)
        loaders_.mailbox->takeBack(mailbox_);
    else
        mailbox_.release();
    return errors ? 1 : 0;
}

} // namespace engine
