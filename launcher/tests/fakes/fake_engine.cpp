// A stand-in for the simulator engine in the launcher's tests. It logs its
// argument vector, marks itself running in the mailbox, runs for a while,
// writes a listing with one measurement (as the test "rvalue" of the
// transient analysis) and an objective value derived from the netlist's
// first resistor, and ends, clearing its running bytes. A 'q'
// in byte 49 while it runs, or the launcher that was present at its start
// leaving (byte 24 cleared), ends it at once without a listing, as the engine
// does (a 'q' found at its start was meant for an earlier engine). Started
// through a link named "Trova5" it stands in for the viewer instead.
//
// Its process id goes into "fake_engine.pid" beside the log. Started with
// "-casefeed" it is a batch's engine (engine/engine_options.h): it runs the
// runs handed to it over its standard input one after another, logging each
// as a start of its own, and notes its own process id in "fake_engine.feeds".
//
// Environment: FAKE_BILLBOARD the mailbox name (default the suite's);
// FAKE_ENGINE_STATUS a completion letter for byte 52; FAKE_ENGINE_MS the run
// time in milliseconds (default 100); FAKE_ENGINE_DIES a signal number that
// ends the engine once it has marked itself running (a crash, leaving its
// running bytes set); FAKE_ENGINE_STUBBORN set: neither 'q', the launcher
// leaving nor SIGTERM ends it before its time; FAKE_ENGINE_EXIT the exit
// status of a run that ends (the engine's 1 for a run with errors);
// FAKE_ENGINE_START_MS the time it takes to come up (to mark itself running,
// as the engine does once ngspice is loaded); FAKE_ENGINE_NO_FEED set: "-casefeed" ends it at once with status 2;
// FAKE_ENGINE_DIES_ON a text: FAKE_ENGINE_DIES only for netlists that hold it;
// FAKE_ENGINE_LISTING_FAILS set: the listing cannot be written (a full
// disk), which the engine says on standard error, leaving an earlier listing
// as it was, and ends the run as one with errors; FAKE_ENGINE_HOLDS_ON a
// text: a run whose arguments hold it stays up until it is told to quit or
// the launcher leaves (as the engine serving a batch's results does, or a
// run that a test stops while it runs); FAKE_ENGINE_RELEASE a file name
// (absolute, or in the run's working folder): a held run also ends, as a run
// that ran its time, once that file exists (a run that a test lets finish
// once it has seen what it waits for).
#include "common/ipc_billboard.h"
#include "engine/engine_options.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

double spiceValue(const std::string& word)
{
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    std::string rest = end ? end : "";
    for (char& c : rest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (rest.rfind("MEG", 0) == 0)
        return v * 1e6;
    if (!rest.empty()) {
        switch (rest[0]) {
        case 'K': return v * 1e3;
        case 'M': return v * 1e-3;
        case 'U': return v * 1e-6;
        case 'N': return v * 1e-9;
        case 'P': return v * 1e-12;
        case 'G': return v * 1e9;
        default: break;
        }
    }
    return v;
}

// One run with these arguments: its exit status, or nothing when the run
// was told to quit (the engine then ends at once).
std::optional<int> fakeRun(const std::vector<std::string>& arguments)
{
    std::string netlist;
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        line += (i > 0 ? "|" : "") + arguments[i];
        if (!arguments[i].empty() && arguments[i][0] != '-' && arguments[i][0] != '/')
            netlist = arguments[i];
    }
    {
        std::ofstream log("fake_engine.log", std::ios::app);
        log << line << "\n";
        std::ofstream("fake_engine.pid") << ::getpid() << "\n";
    }
    const bool stubborn = std::getenv("FAKE_ENGINE_STUBBORN") != nullptr;
    const char* holdsOn = std::getenv("FAKE_ENGINE_HOLDS_ON");
    const char* release = std::getenv("FAKE_ENGINE_RELEASE");
    const bool held = holdsOn != nullptr && line.find(holdsOn) != std::string::npos;
    const auto released = [&] { return release != nullptr && std::filesystem::exists(release); };
    if (stubborn)
        std::signal(SIGTERM, SIG_IGN);
    const char* name = std::getenv("FAKE_BILLBOARD");
    IpcBillboard b;
    if (!b.open(name ? name : std::string(IpcBillboard::kName)).ok())
        return 2;
    if (b.byte(IpcBillboard::kSimulatorCommand) == IpcBillboard::kCommandQuit)
        b.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorRun);
    const bool launcherAtStart = b.byte(IpcBillboard::kLauncherPresent) != 0;
    if (const char* slow = std::getenv("FAKE_ENGINE_START_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(slow)));
    b.setBits(IpcBillboard::kSimulatorRunning, 1);
    b.setByte(IpcBillboard::kSimulatorBusy, 1);
    b.setByte(IpcBillboard::kSimulatorStarted, 1);
    const char* diesOn = std::getenv("FAKE_ENGINE_DIES_ON");
    if (const char* dies = std::getenv("FAKE_ENGINE_DIES");
        dies != nullptr && (diesOn == nullptr || netlist.find(diesOn) != std::string::npos))
        std::raise(std::atoi(dies));

    double value = 0;
    std::ifstream in(netlist);
    std::string text;
    bool first = true;
    while (std::getline(in, text)) {
        if (first) {
            first = false;
            continue;
        }
        if (!text.empty() && (text[0] == 'R' || text[0] == 'r')) {
            std::istringstream words(text);
            std::string w[4];
            words >> w[0] >> w[1] >> w[2] >> w[3];
            value = spiceValue(w[3]);
            break;
        }
    }
    // The objective has its largest value at 3.3k.
    double objective = value > 0 ? -std::pow(std::log(value / 3300.0), 2) : -1e6;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", objective);
    b.setText(IpcBillboard::kObjectiveValue, buf);
    const char* ms = std::getenv("FAKE_ENGINE_MS");
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms ? std::atoi(ms) : 100);
    while (held ? !released() : std::chrono::steady_clock::now() < end) {
        if (!stubborn && (b.byte(IpcBillboard::kSimulatorCommand) == IpcBillboard::kCommandQuit ||
                          (launcherAtStart && b.byte(IpcBillboard::kLauncherPresent) == 0))) {
            b.clear(IpcBillboard::kSimulatorBusy);
            b.clearBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string out = netlist.substr(0, netlist.rfind('.')) + ".out";
    const bool listingFails = std::getenv("FAKE_ENGINE_LISTING_FAILS") != nullptr;
    if (listingFails) {
        std::fprintf(stderr, "Tessaly4: cannot write %s: No space left on device\n", out.c_str());
        b.setByte(IpcBillboard::kCompletionStatus, IpcBillboard::kStatusErrors);
    } else {
        std::ofstream listing(out);
        // The value as a test "rvalue" of the transient analysis reports it.
        listing << "Fake listing of " << netlist << "\n\nTRAN Analysis Measurements\nTest 1 rvalue\nrvalue = " << value
                << "\n";
    }
    const char* status = std::getenv("FAKE_ENGINE_STATUS");
    if (status != nullptr)
        b.setByte(IpcBillboard::kCompletionStatus, static_cast<std::uint8_t>(status[0]));
    // As the engine does: only its own bit (a batch keeps its mark there).
    b.clear(IpcBillboard::kSimulatorBusy);
    b.clearBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
    b.release();
    // As the engine does: a run with errors ends with status 1.
    const char* exitStatus = std::getenv("FAKE_ENGINE_EXIT");
    if (exitStatus != nullptr)
        return std::atoi(exitStatus);
    if (listingFails)
        return 1;
    return status != nullptr && status[0] == IpcBillboard::kStatusErrors ? engine::kRunWithErrorsStatus : 0;
}

// A batch's engine: the runs handed over the socket on standard input, each
// answered there with its exit status; the engine ends with the feed.
int serveFeed()
{
    engine::RunReader feed(0);
    int last = 0;
    bool afterErrors = false;
    while (const std::optional<engine::StandbyRun> run = feed.next()) {
        // As the engine does: a run handed behind another is not made once
        // the launcher has closed the feed.
        pollfd launcher{0, POLLRDHUP, 0};
        if (::poll(&launcher, 1, 0) > 0 && (launcher.revents & (POLLRDHUP | POLLHUP)) != 0)
            break;
        // As the engine does: the run after one with errors is skipped.
        if (std::exchange(afterErrors, false)) {
            const std::string skipped = std::string(engine::kCaseSkippedAnswer) + "\n";
            if (::send(0, skipped.data(), skipped.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(skipped.size()))
                break;
            continue;
        }
        if (!run->workingFolder.empty() && ::chdir(run->workingFolder.c_str()) != 0)
            return 2;
        const std::optional<int> status = fakeRun(run->arguments);
        if (!status)
            return 0;
        last = *status;
        afterErrors = last == engine::kRunWithErrorsStatus;
        const std::string answer = engine::caseAnswerText(last);
        if (::send(0, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
            break;
    }
    return last;
}

} // namespace

// Started as the viewer (by a link named "Trova5"): notes whether an engine
// was marked running in the mailbox when it started, and ends.
int fakeViewer()
{
    const char* name = std::getenv("FAKE_BILLBOARD");
    IpcBillboard b;
    if (!b.open(name ? name : std::string(IpcBillboard::kName)).ok())
        return 2;
    std::ofstream("fake_viewer.log", std::ios::app)
        << "engine running " << ((b.byte(IpcBillboard::kSimulatorRunning) & IpcBillboard::kSimulatorRunningBit) ? 1 : 0)
        << "\n";
    return 0;
}

int main(int argc, char** argv)
{
    const std::string program = argv[0];
    if (program.size() >= 6 && program.compare(program.size() - 6, 6, "Trova5") == 0)
        return fakeViewer();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && arguments[0] == engine::kCaseFeedOption) {
        if (std::getenv("FAKE_ENGINE_NO_FEED") != nullptr)
            return 2; // as an engine that does not know the option
        {
            std::ofstream log("fake_engine.feeds", std::ios::app);
            log << ::getpid() << "\n";
        }
        return serveFeed();
    }
    return fakeRun(arguments).value_or(0);
}
