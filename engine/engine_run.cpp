#include "engine/engine_run.h"

#include "common/ipc_billboard.h"
#include "engine/deck_preparation.h"
#include "engine/ngspice_session.h"
#include "engine/print_columns.h"
#include "platform/paths.h"

#include <algorithm>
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

constexpr std::uintmax_t kMaxNetlistBytes = std::uintmax_t{256} * 1024 * 1024;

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

bool readNetlist(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Error: cannot open the netlist " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxNetlistBytes) {
        error = "Error: the netlist " + path + " is too large";
        return false;
    }
    in.seekg(0, std::ios::beg);
    text.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(text.data(), size)) {
        error = "Error: cannot read the netlist " + path;
        return false;
    }
    return true;
}

std::string plotKindOf(std::string name)
{
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
        name.pop_back();
    return name;
}

void appendAll(std::vector<std::string>& to, std::vector<std::string> from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

std::string siblingPath(const std::string& nativeNetlist, const std::string& extension)
{
    const std::size_t slash = nativeNetlist.find_last_of('/');
    const std::size_t dot = nativeNetlist.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nativeNetlist + extension;
    return nativeNetlist.substr(0, dot) + extension;
}

std::optional<double> objectiveValue(const std::vector<SimPlot>& plots, const std::vector<std::string>& printed)
{
    std::optional<double> found;
    for (const SimPlot& plot : plots) {
        for (const SimVector& vector : plot.vectors) {
            if (equalNoCase(vector.name, "objective") && !vector.real.empty())
                found = vector.real.front();
        }
    }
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

EngineRun::EngineRun(EngineOptions options) : options_(std::move(options)) {}

bool EngineRun::launcherLeft(const IpcBillboard& mailbox) const
{
    return launcherAtStart_ && mailbox.byte(IpcBillboard::kLauncherPresent) == 0;
}

EngineRun::Wait EngineRun::waitForRunCommand(IpcBillboard& mailbox)
{
    for (;;) {
        const std::uint8_t command = mailbox.byte(IpcBillboard::kSimulatorCommand);
        if (command == IpcBillboard::kCommandQuit || launcherLeft(mailbox))
            return Wait::Quit;
        if (command == IpcBillboard::kSimulatorRun)
            return Wait::Run;
        pause(kPollMs);
    }
}

void EngineRun::watchCommandsDuringRuns(IpcBillboard& mailbox)
{
    // Byte 49 is looked at on each progress report of a run: 0 holds the run
    // there until it is 1 again; a quit (or a launcher that has left) ends
    // the engine at once, writing nothing.
    NgspiceSession::instance().setStatusHook([this, &mailbox] {
        for (;;) {
            const std::uint8_t command = mailbox.byte(IpcBillboard::kSimulatorCommand);
            if (command == IpcBillboard::kCommandQuit || launcherLeft(mailbox)) {
                mailbox.setByte(IpcBillboard::kSimulatorBusy, 0);
                mailbox.clearBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
                mailbox.release();
                std::_Exit(0);
            }
            if (command != IpcBillboard::kSimulatorPause || !mailbox.isOpen())
                return;
            pause(kPollMs);
        }
    });
}

void EngineRun::measure(const PreparedDeck& deck, ListingInput& listing)
{
    NgspiceSession& spice = NgspiceSession::instance();
    const std::vector<std::string> plots = spice.plots();
    for (const PreparedDeck::Measure& m : deck.measures) {
        // The latest plot of the measurement's analysis.
        std::string target;
        for (const std::string& plot : plots) {
            if (plotKindOf(plot) == m.analysis)
                target = plot;
        }
        if (target.empty()) {
            listing.messages.push_back("Warning: no " + m.analysis + " results for: " + m.command);
            continue;
        }
        spice.command("setplot " + target);
        spice.command(m.command);
        appendAll(listing.messages, spice.takeMessages());
    }
}

void EngineRun::finish(IpcBillboard& mailbox, ListingInput& listing, bool errors, const std::string& title,
                       const std::vector<std::string>& circuit)
{
    NgspiceSession& spice = NgspiceSession::instance();
    const std::vector<PrintRequest> prints = printRequests(circuit);
    for (const std::string& name : spice.plots()) {
        SimPlot plot = spice.plot(name);
        plot.title = title;
        addPrintedColumns(plot, prints);
        listing.plots.push_back(std::move(plot));
    }
    const std::string& netlist = netlistPath_;
    // The raw file is made and written beside the listing, on a thread of its own.
    std::string rawError;
    bool rawWritten = true;
    std::thread raw([&] {
        rawWritten = writeFileAtomically(siblingPath(netlist, ".raw"), buildRawFile(listing.plots), rawError);
    });
    std::string error;
    if (!writeFileAtomically(siblingPath(netlist, ".out"), buildListing(listing), error))
        std::cerr << "Tessaly4: " << error << '\n';
    raw.join();
    if (!rawWritten)
        std::cerr << "Tessaly4: " << rawError << '\n';

    if (const std::optional<double> objective = objectiveValue(listing.plots, listing.printed)) {
        char text[IpcBillboard::kObjectiveValue.size];
        std::snprintf(text, sizeof text, "%.15g", *objective);
        mailbox.setText(IpcBillboard::kObjectiveValue, text);
    }
    mailbox.setByte(IpcBillboard::kSimulatorBusy, 0);
    mailbox.setByte(IpcBillboard::kCompletionStatus,
                    errors ? IpcBillboard::kStatusErrors : IpcBillboard::kStatusShowOutput);
}

int EngineRun::execute()
{
    IpcBillboard mailbox;
    const platform::SharedMemoryResult opened = mailbox.open(options_.billboardName());
    if (!opened.ok())
        std::cerr << "Tessaly4: the mailbox cannot be opened (" << opened.message << "); running without it\n";
    // Without a mailbox nobody can tell the engine to run or quit.
    const bool startsRunning = options_.startsRunning() || !mailbox.isOpen();
    const bool staysAfterRun = !options_.autoMode && mailbox.isOpen();

    launcherAtStart_ = mailbox.byte(IpcBillboard::kLauncherPresent) != 0;
    // The command byte takes the engine's start state: a run that starts at
    // once is "run on"; a stale quit becomes "pause" for a paused start.
    if (startsRunning)
        mailbox.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorRun);
    else if (mailbox.byte(IpcBillboard::kSimulatorCommand) == IpcBillboard::kCommandQuit)
        mailbox.setByte(IpcBillboard::kSimulatorCommand, IpcBillboard::kSimulatorPause);
    mailbox.setBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
    mailbox.setByte(IpcBillboard::kSimulatorStarted, 1);
    mailbox.setByte(IpcBillboard::kSimulatorBusy, 1);

    ListingInput listing;
    bool errors = false;
    bool quit = false;
    std::string title;

    NgspiceSession& spice = NgspiceSession::instance();
    std::string text;
    std::string error;
    PreparedDeck deck;
    // The netlist's own folder becomes current, so that its relative
    // ".include" and ".lib" names are found beside it.
    std::error_code ignored;
    netlistPath_ = std::filesystem::absolute(platform::nativePathFor(options_.netlist), ignored).string();
    if (netlistPath_.empty())
        netlistPath_ = platform::nativePathFor(options_.netlist);
    std::filesystem::current_path(std::filesystem::path(netlistPath_).parent_path(), ignored);
    if (!readNetlist(netlistPath_, text, error)) {
        listing.messages.push_back(error);
        errors = true;
    } else {
        deck = prepareDeck(text);
        listing.echo = deck.echo;
        for (const std::string& refused : deck.refused)
            listing.messages.push_back("Warning: command refused: " + refused);
        title = deck.circuit.front();
        errors = !spice.loadCircuit(deck.circuit);
        appendAll(listing.messages, spice.takeMessages());
    }
    mailbox.setByte(IpcBillboard::kSimulatorBusy, 0);

    if (!errors && !startsRunning && waitForRunCommand(mailbox) == Wait::Quit)
        quit = true;

    if (!errors && !quit) {
        mailbox.setByte(IpcBillboard::kSimulatorBusy, 1);
        watchCommandsDuringRuns(mailbox);
        for (const std::string& command : deck.setup)
            spice.command(command);
        appendAll(listing.messages, spice.takeMessages());
        if (deck.hasAnalysis && !deck.commandsRun && !spice.run())
            errors = true;
        appendAll(listing.messages, spice.takeMessages());
        measure(deck, listing);
        for (const std::string& command : deck.commands) {
            spice.command(command);
            appendAll(listing.printed, spice.takeMessages());
        }
        errors = errors || spice.errorSeen();
        if (!errors && (deck.hasAnalysis || deck.commandsRun) && spice.plots().empty()) {
            listing.messages.emplace_back("Error: the run made no results");
            errors = true;
        }
    }
    NgspiceSession::instance().setStatusHook({});
    if (!quit)
        finish(mailbox, listing, errors, title, deck.circuit);
    mailbox.setByte(IpcBillboard::kSimulatorBusy, 0);

    if (!quit && staysAfterRun) {
        while (mailbox.byte(IpcBillboard::kSimulatorCommand) != IpcBillboard::kCommandQuit && !launcherLeft(mailbox))
            pause(kPollMs);
    }
    mailbox.clearBits(IpcBillboard::kSimulatorRunning, IpcBillboard::kSimulatorRunningBit);
    mailbox.release();
    return errors ? 1 : 0;
}

} // namespace engine
