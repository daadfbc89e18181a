// One engine for the runs of a batch ("Tessaly4 -casefeed"): the program
// and the simulator start once, and each case of the batch costs its run,
// not a program's start (most of a small case's time is the start: the
// kernel's process set-up and the dynamic loader).
//
// The launcher hands the engine one run at a time over the socket that is
// its standard input, and the engine answers each (the protocol is in
// engine_options.h, kCaseFeedOption). A run is made as an engine started
// with its arguments makes it, with the same listing, raw file, mailbox
// bytes and exit status, but without a window (a batch's cases would each
// flash one) and without a thread. The earlier versions of its outputs are
// removed once the run is answered. Between runs the simulator is brought
// back to the state a fresh start leaves: no plot but the constants, no
// messages, no error, and no circuit but the one kept loaded for the next
// run after a run without errors (see kept_circuit.h: a case that differs
// from it only in values alters it, any other is read anew).
//
// What ngspice keeps beyond a circuit and its plots (variables, aliases,
// functions, vectors of the constants plot) only commands can change; so a
// run whose netlist has commands (".control" blocks, "*#" lines), and one
// that is not automatic (it would serve a session and wait), is answered
// "apart" without being run, and the launcher gives it an engine of its
// own. The exception is the measurement script of a test configuration,
// whose commands (analyses, printing, cursors; see commandRunsInBatch)
// leave nothing behind: its case runs here, with an interpreter of its own,
// so that a scripted Monte Carlo batch goes at the batch's pace. After an error from which ngspice does not recover the
// engine answers the run and ends: nothing further can be run in it.
#pragma once

#include "common/ipc_billboard.h"
#include "engine/engine_options.h"
#include "engine/engine_run.h"
#include "engine/kept_circuit.h"

#include <functional>
#include <string>

namespace engine {

// The mailbox of a batch's engine, open from one run to the next (opened
// anew only for a run that names another) and lent to each run: opening a
// mailbox and letting go of it costs a run of a small case a fifth of its
// time.
class KeptMailbox : public MailboxLender {
public:
    platform::SharedMemoryResult lend(const std::string& name, IpcBillboard& to) override;
    void takeBack(IpcBillboard& from) override;
    // Lets go of it (its last holder removes it).
    void release() noexcept;

private:
    IpcBillboard mailbox_;
    std::string name_;
    platform::SharedMemoryResult opened_;
};

// Runs one case as an engine started with these options would, in this
// process, with the netlist's text as the feed read it (nullptr when it
// could not be read: the run reads it and says why), leaving the earlier
// versions of its outputs in `replaced` for removal after the answer, and
// loading its circuit through `circuit`, which the feed keeps from case to
// case; its exit status. The netlist is read once per case: the feed looks
// at it first to decide where it runs.
using CaseRunner = std::function<int(const EngineOptions&, const std::string* netlistText, ReplacedFiles& replaced,
                                     KeptCircuit& circuit)>;

// Whether the batch's engine runs a command of the suite's interpreter in
// a case (see above).
bool commandRunsInBatch(const std::string& command);

// Whether a run is made by the batch's engine (see above), given its
// netlist's text (nullptr when it cannot be read: such a run is made, and
// reports why).
bool runsInBatchEngine(const EngineOptions& options, const std::string* netlistText);

// Answers the runs of the feed on `descriptor` until it closes; the exit
// status of the last run made. The simulator has been started (and the
// process confined when `confined`).
int serveCaseFeed(int descriptor, bool confined, const CaseRunner& runCase);

// Brings the simulator back to the state of a fresh start for the next run,
// but for the circuit kept loaded, which stays after a run without errors
// (`keepCircuit`).
void clearSimulatorForNextRun(KeptCircuit& circuit, bool keepCircuit);

} // namespace engine
