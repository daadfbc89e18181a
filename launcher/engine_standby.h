// The engine of an automatic run, started while the launcher is loaded and
// prepares the netlist. Most of a short run's engine time is its start (the
// program loaded, the simulator started); the program Marriks therefore
// starts the engine in standby ("Tessaly4 -standby", see
// engine/engine_options.h) before it loads the launcher when the launcher
// will run without windows (see launcher/app/marriks_entry.h), and the
// launcher hands the waiting engine its run through a pipe. The engine is the same program,
// with the same arguments, working folder, mailbox and exit status as one
// started for the run.
#pragma once

#include "platform/process.h"

#include <string>
#include <vector>

namespace launcher {

class EngineStandby {
public:
    EngineStandby() = default;
    // An engine still waiting is told that there is no run (it ends).
    ~EngineStandby();
    EngineStandby(const EngineStandby&) = delete;
    EngineStandby& operator=(const EngineStandby&) = delete;

    // Takes over the engine program (native path) waiting in standby: the
    // process, a child of this one, and the writing end of its input.
    void adopt(int pid, int input, const std::string& program);
    // Tells a waiting engine that there is no run (it ends).
    void release();
    // Whether an engine waits for its run.
    bool waiting() const noexcept { return input_ >= 0; }

    // Starts the engine for a run, as Process::start does: the waiting
    // engine when it is that program and the run asks for nothing that a
    // started process can no longer take (an environment of its own, input
    // from /dev/null), else a new one.
    platform::Process start(const std::string& program, const std::vector<std::string>& arguments,
                            const platform::StartOptions& options, std::string* error);

private:
    // Hands the waiting engine its run; false when it is gone.
    bool handOver(const std::vector<std::string>& arguments, const std::string& workingFolder);

    std::string program_;
    platform::Process engine_;
    int input_ = -1; // the writing end of the engine's standard input
};

} // namespace launcher
