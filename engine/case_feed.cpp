#include "engine/case_feed.h"

#include "engine/deck_preparation.h"
#include "engine/ngspice_session.h"
#include "engine/output_listing.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <utility>

namespace engine {
namespace {

// Sends the whole answer; false when the launcher has gone (no SIGPIPE: a
// reader that went away is an answer, not a reason to end by a signal).
bool sendAnswer(int descriptor, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t sent = ::send(descriptor, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Whether the launcher has closed its end of the feed: a run it handed
// behind another is then not made (the batch was stopped; nobody waits for
// the run, and its netlist goes).
bool launcherClosedFeed(int descriptor)
{
    pollfd feed{descriptor, POLLRDHUP, 0};
    return ::poll(&feed, 1, 0) > 0 && (feed.revents & (POLLRDHUP | POLLHUP)) != 0;
}

// Whether a text holds what could make commands: "*#" lines, ".control"
// blocks, or files it includes, which may hold either (looked at without
// regard to case).
bool mayHoldCommands(const std::string& text)
{
    for (const std::string_view mark : {"*#", ".control", ".inc", ".lib"})
        if (std::search(text.begin(), text.end(), mark.begin(), mark.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }) != text.end())
            return true;
    return false;
}

// The first word of a command line, in lower case.
std::string commandWord(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t end = line.find_first_of(" \t(", first);
    std::string word(line.substr(first, end == std::string_view::npos ? std::string_view::npos : end - first));
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

bool netlistNeedsOwnEngine(const std::string& nativeNetlist, const std::string& text)
{
    if (!mayHoldCommands(text))
        return false;
    std::vector<std::string> includeErrors;
    const PreparedDeck deck =
        prepareDeck(expandIncludes(text, std::filesystem::path(nativeNetlist).parent_path().string(), includeErrors));
    // The "pre_" commands of a block stay in the circuit, in a block of their own.
    const auto opensBlock = [](const std::string& line) { return statementKeyword(line).starts_with(".control"); };
    return !deck.setup.empty() || !deck.block.empty() ||
           !std::all_of(deck.commands.begin(), deck.commands.end(), commandRunsInBatch) ||
           std::any_of(deck.circuit.begin(), deck.circuit.end(), opensBlock);
}

// Makes one run of the feed: its exit status, or nothing when it is to be
// run apart.
std::optional<int> runFedCase(const StandbyRun& run, bool confined, const CaseRunner& runCase, ReplacedFiles& replaced,
                              KeptCircuit& circuit)
{
    if (!run.workingFolder.empty() && ::chdir(run.workingFolder.c_str()) != 0) {
        std::cerr << "Tessaly4: cannot change to the working folder " << run.workingFolder << ": "
                  << std::strerror(errno) << '\n';
        return 2;
    }
    std::string error;
    std::optional<EngineOptions> options = parseEngineArguments(run.arguments, error);
    if (!options) {
        std::cerr << "Tessaly4: " << error << '\n' << engineUsage() << '\n';
        return 2;
    }
    options->foundNetlist = options->nativeNetlistPath();
    const std::string& netlist = options->foundNetlist;
    std::string text;
    const bool read = readDeckFile(netlist, "netlist", netlist, text, error);
    if (!runsInBatchEngine(*options, read ? &text : nullptr))
        return std::nullopt;
    options->confined = confined;
    options->noGraphics = true;
    options->oneThread = true;
    options->batchCase = true;
    return runCase(*options, read ? &text : nullptr, replaced, circuit);
}

} // namespace

// Whether a batch's engine runs a command of the suite's interpreter in one
// of its cases: the commands of a test configuration's measurement script
// (its analyses, what it prints, the cursor commands, statements that the
// interpreter passes over). None of them leaves
// anything for the next case, in ngspice (its plots go after each case) or
// in the interpreter (each case has its own); and none writes a file, since
// a batch's case runs without the check of what its commands write (so no
// redirection either). Any other command runs in an engine of its own.
bool commandRunsInBatch(const std::string& command)
{
    static constexpr std::array<std::string_view, 20> kBatchCommands = {
        "echo", "print", "let", "setcursor", "movecursorleft", "movecursorright", "homecursors",
        "op",   "tran",  "ac",  "dc",        "noise",          "disto",           "tf",
        "sens", "pz",    "sp",  "meas",      "measure",        "fourier"};
    if (command.find_first_of("<>`") != std::string::npos)
        return false;
    const std::string word = commandWord(command);
    // A statement among the commands (a set-up's ".meas" line) is passed
    // over by the interpreter.
    const bool statement = word.size() > 1 && word[0] == '.' && !std::isdigit(static_cast<unsigned char>(word[1]));
    return word.empty() || statement ||
           std::find(kBatchCommands.begin(), kBatchCommands.end(), word) != kBatchCommands.end();
}

platform::SharedMemoryResult KeptMailbox::lend(const std::string& name, IpcBillboard& to)
{
    if (!mailbox_.isOpen() || name != name_) {
        opened_ = mailbox_.open(name);
        name_ = name;
    }
    to = std::move(mailbox_);
    return opened_;
}

void KeptMailbox::takeBack(IpcBillboard& from)
{
    mailbox_ = std::move(from);
}

void KeptMailbox::release() noexcept
{
    mailbox_.release();
    name_.clear();
}

bool runsInBatchEngine(const EngineOptions& options, const std::string* netlistText)
{
    return options.autoMode && !options.servesBatch() &&
           (netlistText == nullptr || !netlistNeedsOwnEngine(options.nativeNetlistPath(), *netlistText));
}

void clearSimulatorForNextRun(KeptCircuit& circuit, bool keepCircuit)
{
    NgspiceSession& spice = NgspiceSession::instance();
    spice.command("destroy all");
    if (!keepCircuit)
        circuit.remove(spice);
    spice.clearStops();
    spice.takeMessages();
    spice.clearError();
}

int serveCaseFeed(int descriptor, bool confined, const CaseRunner& runCase)
{
    RunReader feed(descriptor);
    int lastStatus = 0;
    bool afterErrors = false;
    ReplacedFiles replaced;
    KeptCircuit circuit;
    while (const std::optional<StandbyRun> run = feed.next()) {
        if (launcherClosedFeed(descriptor))
            break;
        // The run after one with errors may have been handed before the
        // launcher knew of them: it is made only when handed again.
        if (std::exchange(afterErrors, false)) {
            if (!sendAnswer(descriptor, std::string(kCaseSkippedAnswer) + "\n"))
                break;
            continue;
        }
        const std::optional<int> status = runFedCase(*run, confined, runCase, replaced, circuit);
        // The answer goes out first: the launcher reads the run's outputs
        // while the earlier ones are removed and the simulator is cleared.
        const bool answered =
            sendAnswer(descriptor, status ? caseAnswerText(*status) : std::string(kCaseApartAnswer) + "\n");
        for (const std::string& earlier : replaced)
            ::unlink(earlier.c_str());
        replaced.clear();
        if (status)
            lastStatus = *status;
        afterErrors = status == kRunWithErrorsStatus;
        if (!answered || NgspiceSession::instance().exitRequested())
            break;
        if (status)
            clearSimulatorForNextRun(circuit, *status == 0);
    }
    return lastStatus;
}

} // namespace engine
