/*
 * Turns the mailbox bytes of the simulator engine into an activity and into the lines shown to the
 * user. ReadEngineBytes takes the bytes, EngineActivityOf classifies them, and
 * EngineStatusNotice::Next compares the result with the previous one, so that a line appears only
 * on a change.
 */
#include "launcher/engine_status.h"

#include "common/ipc_billboard.h"

namespace launcher {

// The pause command has two meanings: with busy 0 the engine waits for its run, with busy set a
// run is held.
EngineActivity EngineActivityOf(const EngineBytes& b)
{
    using B = IpcBillboard;
    if (!(b.running & B::kSimulatorRunningBit) || b.started != 1 || b.command == B::kCommandQuit)
        return EngineActivity::None;
    if (b.busy == 0)
        return b.command == B::kSimulatorPause ? EngineActivity::WaitsForRun : EngineActivity::None;
    return b.command == B::kSimulatorPause ? EngineActivity::Held : EngineActivity::Runs;
}

EngineBytes ReadEngineBytes(const IpcBillboard& billboard)
{
    using B = IpcBillboard;
    if (!billboard.isOpen())
        return {};
    // The order must match the fields of EngineBytes.
    return {billboard.byte(B::kSimulatorRunning), billboard.byte(B::kSimulatorStarted),
            billboard.byte(B::kSimulatorBusy), billboard.byte(B::kSimulatorCommand)};
}

std::string EngineActivityText(EngineActivity activity)
{
    switch (activity) {
    case EngineActivity::WaitsForRun:
        return "The simulator has loaded the netlist and waits for Run: press Run in its window (Tessaly4). "
               "No results come before that.";
    case EngineActivity::Held: return "The simulation is paused: press Run in the simulator's window to go on.";
    case EngineActivity::Runs: return "The simulation runs.";
    case EngineActivity::None: break;
    }
    return {};
}

std::string RunEndedText(std::uint8_t completion, const std::string& listing)
{
    if (completion == IpcBillboard::kStatusErrors)
        return "The simulation has ended with errors: see " + listing + ".";
    return "The simulation has ended: its results are in " + listing + ".";
}

// Meant for repeated calls on one object, as last_ carries the history. The sequence waiting,
// running, held, running gives a line each time; a change to None gives an empty text.
std::string EngineStatusNotice::Next(const EngineBytes& bytes)
{
    EngineActivity now = EngineActivityOf(bytes);
    // An engine started paused is busy with pause while it loads; the bytes
    // are those of a held run, which only follows a run.
    if (now == EngineActivity::Held && last_ != EngineActivity::Runs && last_ != EngineActivity::Held)
        now = EngineActivity::None;
    if (now == last_)
        return {};
    const EngineActivity before = last_;
    // Stored before the silent return below, so that a pause after an unannounced run is still
    // recognised as held.
    last_ = now;
    // A run that starts without a wait before it needs no line of its own.
    if (now == EngineActivity::Runs && before == EngineActivity::None)
        return {};
    return EngineActivityText(now);
}

} // namespace launcher
