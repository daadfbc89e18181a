// The launcher's heartbeat: one service pass over the mailbox, run from the
// idle step of the program's event loop (a 10 ms timer keeps waking it). A
// pass moves the run controller's states one step, serves the other
// programs' requests, reacts to the engine's completion status and runs the
// close sequence. It never waits inside a pass.
#pragma once

#include <cstdint>

namespace launcher {

class CRunController;

void ServeBillboardRequests(CRunController* controller);
// Starts the close sequence (false) or cancels a running one (true).
bool ToggleCloseSequence(CRunController& controller, bool exitWhenDone);
void ClearLetterRequest(CRunController& controller, std::uint8_t letter);

// How long the close sequence waits for a save answer (bytes 45 and 58)
// after it last told a tool to quit, in milliseconds.
constexpr int kCloseWaitMs = 6000;

} // namespace launcher
