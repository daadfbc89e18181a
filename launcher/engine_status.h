// What the launcher's status display says of its engine, read from the
// mailbox: an engine started paused (the run option "Simulator Pause") loads
// the netlist and then waits for Run, in its own window or through the
// mailbox; a user who closed that window learns from the launcher why no
// results come.
#pragma once

#include <cstdint>
#include <string>

class IpcBillboard;

namespace launcher {

enum class EngineActivity : std::uint8_t {
    None,        // no engine, or one that is loading or has ended its run
    WaitsForRun, // loaded, paused before its run
    Held,        // its run is paused (or, with the same bytes, a paused start loads)
    Runs,        // its run goes on
};

// The engine's simulator bytes: bit 0 of 48 (the engine lives), 55 (it has
// started), 50 (it loads, runs or writes) and 49 (1 run on, 0 pause, 'q').
struct EngineBytes {
    std::uint8_t running = 0;
    std::uint8_t started = 0;
    std::uint8_t busy = 0;
    std::uint8_t command = 0;
};
EngineActivity EngineActivityOf(const EngineBytes& bytes);
EngineBytes ReadEngineBytes(const IpcBillboard& billboard);

// The status display's line for each activity worth a line (empty: none).
std::string EngineActivityText(EngineActivity activity);

// The status display's line when a run has ended with the engine's
// completion status ('a' the output is written, 'e' the run had errors);
// listing: the run's output file.
std::string RunEndedText(std::uint8_t completion, const std::string& listing);

// Follows the engine from one look to the next: the line to show when its
// activity has changed to one worth a line, else empty. Held counts only
// after a run was seen.
class EngineStatusNotice {
public:
    std::string Next(const EngineBytes& bytes);

private:
    EngineActivity last_ = EngineActivity::None;
};

} // namespace launcher
