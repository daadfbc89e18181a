// One life of the engine: it marks itself in the mailbox, loads the prepared
// netlist, waits paused until it is told to run (unless started with "/xa"
// or "-automode"), runs the analyses and the netlist's commands, writes the
// output listing and the raw file beside the netlist, reports the completion
// status, and then ends (-automode) or waits until it is told to quit.
//
// Mailbox bytes: 55 = 1 once started; bit 0 of 48 while the engine lives;
// 50 = 1 while it loads, runs and writes; 52 = 'e' after a run with errors,
// 'a' after a good run; 668 the objective value (see objectiveValue). Byte
// 49: 'q' quit, 1 run on, 0 pause; during an analysis byte 49 is looked at
// on each of ngspice's progress reports (a few times a second), and a quit
// there ends the engine without a listing. An engine that runs at once writes 1 into
// byte 49 at its start; a paused start replaces a stale 'q' (meant for an
// earlier engine) by 0. When the launcher was
// present at the start and leaves, the engine ends too, so that it never
// waits for a launcher that is gone.
#pragma once

#include "engine/deck_preparation.h"
#include "engine/engine_options.h"
#include "engine/output_listing.h"

#include <optional>
#include <string>
#include <vector>

class IpcBillboard;

namespace engine {

// The listing's and raw file's paths for a netlist: its native path with the
// extension (from the last '.' of the file name) replaced.
std::string siblingPath(const std::string& nativeNetlist, const std::string& extension);

// The optimizer's objective: the value of the measurement named "objective"
// (a ".meas" result, without regard to case) of the last plot that has one,
// else the last printed line "objective = <number>". Nothing when neither
// exists.
std::optional<double> objectiveValue(const std::vector<SimPlot>& plots, const std::vector<std::string>& printed);

class EngineRun {
public:
    explicit EngineRun(EngineOptions options);
    // The whole life; the exit status of the program: 0 after a good run or
    // a quit, 1 after a run with errors.
    int execute();

    // Polling period of the mailbox while waiting, in milliseconds.
    static constexpr int kPollMs = 10;

private:
    enum class Wait { Run, Quit };
    Wait waitForRunCommand(IpcBillboard& mailbox);
    bool launcherLeft(const IpcBillboard& mailbox) const;
    void watchCommandsDuringRuns(IpcBillboard& mailbox);
    void measure(const PreparedDeck& deck, ListingInput& listing);
    void finish(IpcBillboard& mailbox, ListingInput& listing, bool errors, const std::string& title,
                const std::vector<std::string>& circuit);

    EngineOptions options_;
    bool launcherAtStart_ = false;
    std::string netlistPath_; // absolute native path of the netlist
};

} // namespace engine
