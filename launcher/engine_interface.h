// What the launcher relies on of the simulator engine, a program outside the
// launcher: where it lies, how its command line is made, and the mailbox bytes
// through which it reports.
#pragma once

#include "common/ipc_billboard.h"

#include <string>

namespace launcher {

// Option names passed on to the engine in automatic runs, in this order.
inline constexpr const char* kEngineOptionNames[] = {"nographics", "automode", "uniquebill"};
// The private mailbox's name follows this word ("-uniquebill=NAME"): an
// engine is told the name of its launcher's mailbox.
inline constexpr const char* kEngineMailboxOption = "-uniquebill";
// Placed before the netlist name unless Simulator Pause is on.
inline constexpr const char* kEngineRunOnOption = "/xa";

inline bool EngineRunning(const IpcBillboard& b)
{
    return b.engineRunning();
}
inline bool EngineBusy(const IpcBillboard& b)
{
    return b.byte(IpcBillboard::kSimulatorBusy) != 0;
}
inline bool EngineStarted(const IpcBillboard& b)
{
    return b.byte(IpcBillboard::kSimulatorStarted) != 0;
}
inline std::uint8_t EngineCompletion(const IpcBillboard& b)
{
    return b.byte(IpcBillboard::kCompletionStatus);
}
// The objective value of the last optimizer run, as the engine wrote it.
inline std::string EngineObjectiveText(const IpcBillboard& b)
{
    return b.text(IpcBillboard::kObjectiveValue);
}

// The start statuses the automation object reports, numbers of its interface.
namespace startstatus {
constexpr int NotStarted = 0;
constexpr int Started = 1;
constexpr int RunErrors = 2;
} // namespace startstatus

// The start status: RunErrors after a run with errors, Started once the
// engine has started, else NotStarted.
inline int EngineStartStatus(const IpcBillboard& b)
{
    if (EngineCompletion(b) == IpcBillboard::kStatusErrors)
        return startstatus::RunErrors;
    return EngineStarted(b) ? startstatus::Started : startstatus::NotStarted;
}

} // namespace launcher
