// The launcher's state: command-line options, file arguments, folders, the
// project, the mailbox, the run options, the preprocessor's run, and the hooks
// through which the logic reaches the program's windows. The logic is handed
// the state it works on; the program's one instance is reached through
// Launcher() only where nothing can hand it over (main, the windows and the
// automation object's members, which the toolkit and the bus call).
#pragma once

#include "common/ipc_billboard.h"
#include "launcher/launcher_help.h"
#include "launcher/prep_run.h"
#include "launcher/run_options.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace launcher {

class CMarriksAutoObject;
class CRunController;

// Command-line option bits.
namespace opt {
constexpr std::uint32_t NoGraphics = 1;
constexpr std::uint32_t AutoMode = 2;
constexpr std::uint32_t NoPlotMemory = 4;
constexpr std::uint32_t D = 16;
constexpr std::uint32_t T = 32;
constexpr std::uint32_t Automation = 64;
constexpr std::uint32_t RunSpice = 128;
constexpr std::uint32_t UniqueBill = 256;
constexpr std::uint32_t NoModalMess = 512;
} // namespace opt

// The launcher's exit statuses ("Marriks --help" lists them); a launcher
// ended by a signal exits with 128 plus the signal's number.
namespace exitcode {
constexpr int Finished = 0;          // the run finished without errors (or there was no run)
constexpr int Refused = 1;           // another launcher or another run holds the mailbox; a batch was stopped
constexpr int CommandLine = 2;       // a refused command line, no netlist, or no display for the windows
constexpr int PreparationFailed = 3; // the preprocessor stopped the run
constexpr int RunErrors = 4;         // the simulation ran and reported errors
constexpr int EngineFailed = 5;      // the engine could not be started, or ended before it finished
constexpr int SignalBase = 128;
} // namespace exitcode

// How an automatic run ended, for its closing line and the exit status.
struct AutomaticRunEnd {
    bool ended = false;
    int exitStatus = exitcode::Finished;
    int errors = 0;
    std::string listing;                 // native path of the listing; empty when none was written
    std::string earlierListing;          // an earlier run's listing that this run left in place
    std::string note;                    // why the run failed, or what it made instead of a listing
    std::vector<std::string> errorLines; // the listing's error lines
};

// What the logic asks of the program's windows; every hook may be empty.
struct LauncherHooks {
    std::function<void()> raiseSelector;
    std::function<void(const std::string&)> setSelectorTitle;
    std::function<void()> destroyMainWindow; // ends the launcher
    std::function<void(bool)> waitCursor;
    std::function<void()> simulationControl;   // the modal Simulation Control dialog
    std::function<void()> releaseViewerAdvise; // the automation object's viewer pointer
    std::function<void()> releaseEngineAdvise; // the automation object's engine session pointer
};

// The launcher's automation object while it is registered (see
// RegisterAutomation).
struct AutomationRegistration {
    std::shared_ptr<CMarriksAutoObject> object;
    bool registered = false;
    bool published = false; // on the session bus
};

struct LauncherState {
    std::uint32_t options = 0;
    std::vector<std::string> fileArguments; // at most two, stored form, as given
    bool automationFlag = false;
    bool notForAutomation = true;
    bool refusedSecond = false;
    bool billboardCreated = false;

    std::string launcherFolder; // stored form, ends with '\'
    std::string projectFolder;  // stored form, ends with '\'
    std::string circuitFile;    // "amp.cir", no folder
    std::string installRoot;    // stored form, ends with '\' (may be empty)
    // The mailbox name in use; one set before the mailbox is made is kept. With
    // -uniquebill the circuit's private name (see IpcBillboard::uniqueBillboardName),
    // in native form, which the engine is given.
    std::string billboardName;
    // Byte 24 as this launcher found it: the mark of a launcher that was
    // killed, which an engine of that launcher may still be watching.
    std::uint8_t launcherMarkFound = 0;

    std::int32_t remoteSpice = 0; // automation property RemoteSpice
    // Non-zero when the launcher is to end failed although its event loop
    // ends normally (an automatic run that could not be made).
    int exitStatus = 0;
    // Filled once, when an automatic run ends (see EndAutomaticRun).
    AutomaticRunEnd automaticRun;

    // The preprocessor's folders, error and progress; the run controller
    // prepares every circuit with it.
    PrepRun prep;
    IpcBillboard billboard;
    // Held while this launcher serves its mailbox: a launcher that finds it
    // held by another process is the second one.
    platform::SharedMemory launcherLock;
    std::unique_ptr<CRunController> controller;
    LauncherHooks hooks;
    // The program's event pump: runs pending window events and answers true
    // when the program is quitting (see WaitKeepingWindowsAlive).
    std::function<bool()> eventPump;
    // Set by the Simulation Control dialog and through automation; the run
    // controller copies it before each use.
    RunOptionRecord runOptions;
    HelpPage help;
    AutomationRegistration automation;

    // Starts the engine program, as Process::start would; empty: as any
    // program. A launcher without windows hands the run to the engine it
    // started in standby (see engine_standby.h).
    std::function<platform::Process(const std::string& program, const std::vector<std::string>& arguments,
                                    const platform::StartOptions& options, std::string* error)>
        startEngine;
    // The last program started and its argument vector.
    platform::Process lastProcess;
    platform::Process engineProcess; // the last engine started
    std::string lastProgram;
    std::vector<std::string> lastArguments;
};

// The program's launcher state (made on first use).
LauncherState& Launcher();
// Releases the mailbox and makes the program's state a fresh one (a new
// start; tests).
void ResetLauncherState();

// Command line: 1 parsed, 0 when the option list was shown (the launcher ends).
int ParseLauncherCommandLine(LauncherState& launcher, const std::string& text);
int ParseLauncherArguments(LauncherState& launcher, const std::vector<std::string>& words);
// The circuit the first file argument names (stored form): the argument with
// the extension ".cir"; empty when there is none.
std::string CircuitArgument(LauncherState& launcher);
// The help text of "-help".
std::string LauncherHelpText();

// Finds the folders, creates the run controller, opens the mailbox (once per
// process) and refuses a second launcher. False when refused or when the
// mailbox cannot be opened (after a message).
bool CreateLauncherBillboard(LauncherState& launcher);
// 0 when a project is chosen, 1 when not. Dialogs come through `chooser`
// (empty: none).
int SelectProject(LauncherState& launcher, const std::function<bool()>& chooser = {});
// Makes a circuit current: run controller netlist name, mailbox fields, the
// editor's 'i', the selector title.
void SetProject(LauncherState& launcher, const std::string& circuitFileName);
// Resolves a stored circuit path: the folder (with '\') or empty when the file
// does not exist (and was not or could not be created); `name` keeps the bare
// file name.
std::string ResolveProjectPath(std::string& name, bool create);
// Makes the project or the launcher folder the working folder of the passes
// and the process. False after a message.
bool SetWorkingFolder(LauncherState& launcher, PrepFolder kind);
// Clears the launcher's mailbox bytes and releases the block.
void ReleaseLauncherBillboard(LauncherState& launcher);
// Ends the engine this launcher started, when it still runs (a launcher
// ended by a signal): told to quit through the mailbox and asked by SIGTERM,
// then killed when it has not ended within `graceMs`.
void StopOwnEngine(LauncherState& launcher, int graceMs);
// Starts (or cancels) the close sequence that ends the launcher; clears byte 61.
void ExitLauncher(LauncherState& launcher);
// The automation object's Quit: as ExitLauncher, except that a close sequence
// that already runs (a second Quit, or one another program asked for) is
// kept and told to end the launcher rather than cancelled, so that Quit
// always exits.
void QuitLauncher(LauncherState& launcher);
// The engine in the mailbox is one this launcher started (or, for a remote
// run, asked for) and it has not ended.
bool EngineIsOurs(LauncherState& launcher);
// An engine runs in the mailbox that this launcher did not start (a
// killed launcher's, or one started by hand). It is never told to quit: a
// launcher never stops a run it did not start.
bool ForeignEngineRunning(LauncherState& launcher);
// Records how the automatic run ended (the first end counts) and sets the
// launcher's exit status; a failure's text goes to the user as an error.
void EndAutomaticRun(LauncherState& launcher, AutomaticRunEnd end);
// Ends an automatic run that failed with `errors` errors (at least one) before
// an engine's listing could say more; `note` says why.
void EndFailedAutomaticRun(LauncherState& launcher, int exitStatus, const std::string& note, int errors = 1);
// The closing line of an automatic run: the netlist, finished or failed, the
// number of errors and where the listing is (native paths, UTF-8 text).
std::string AutomaticRunLine(LauncherState& launcher);
// The error lines of an engine listing: lines that begin with "error", in
// any case, after leading blanks (none when it cannot be read).
std::vector<std::string> ListingErrorLines(const std::string& nativePath);

// Ends the automatic run, tells the engine and the schematic side to quit,
// waits a second and closes the main window.
void QuitAllTools(LauncherState& launcher);

} // namespace launcher
