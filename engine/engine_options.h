// The engine's command line, as the launcher builds it: in automatic runs
// "-nographics" and "-automode" (each when set), "-uniquebill=NAME" with the
// name of the launcher's private mailbox when it has one, then "/xa" unless
// the run is to start paused, then the prepared netlist name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

struct EngineOptions {
    bool noGraphics = false;
    bool autoMode = false;   // run at once and end when the run is done
    bool uniqueBill = false; // the mailbox is a circuit's private one
    std::string mailbox;     // its name as "-uniquebill=NAME" gives it; empty: the netlist's
    bool runAtOnce = false;  // "/xa": do not wait for the run command
    std::string netlist;     // as given (stored or native form)

    // The engine starts its run without waiting for byte 49.
    bool startsRunning() const noexcept { return runAtOnce || autoMode; }
    // The mailbox name: for -uniquebill the name it gives, else the private
    // name of the netlist's circuit (IpcBillboard::uniqueBillboardName, as the
    // launcher names its own); without it the common one.
    std::string billboardName() const;
    // The netlist's absolute native path (against the current folder).
    std::string nativeNetlistPath() const;
};

// Reads the arguments (argv[1..]). Options are matched without regard to
// case; words that are not options form the netlist name (joined by one
// blank, for a name with blanks that arrived split; surrounding quotes are
// removed). An unknown option, a missing or empty netlist name, or a name
// with a control character gives nullopt and the reason in error.
std::optional<EngineOptions> parseEngineArguments(const std::vector<std::string>& arguments, std::string& error);

// The usage text printed on a bad command line.
const char* engineUsage();

} // namespace engine
