// The viewer's 10 ms service of the suite's mailbox: it follows the
// launcher (links when it appears, lets go when it goes, claims the viewer's
// bytes again when they were cleared), arms and runs the Add Waveform
// dialog's reload of the project output after a simulation of the project
// (whoever asked for it) and has the open graphs show the new results, and
// brings the main window to the front when the launcher asks for the viewer.
//
// The main frame's timer calls Poll(). The poll owns its idle counter and
// its guard against re-entry (an open that shows a message box runs the
// event loop, and with it the timer).
#pragma once

#include "viewer/document/suite_link.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace viewershell {

// What the poll asks of the Add Waveform dialog.
class AddWaveformHooks {
public:
    virtual ~AddWaveformHooks() = default;
    // A simulation of the project runs: arm one reload.
    virtual void OnSimulationRunning() = 0;
    // The simulation stopped, the project went or the launcher went.
    virtual void OnSimulationIdle() = 0;
    // Reloads the project's output when a reload is armed.
    virtual void ReloadProjectOutput() = 0;
};

// The open graphs taking the results of a run of the project.
class ProjectResults {
public:
    virtual ~ProjectResults() = default;
    // A run of the project that started at run_started has ended and the
    // Add Waveform dialog has reloaded the project's output.
    virtual void ShowRunResults(std::filesystem::file_time_type run_started) = 0;
};

// The main window coming to the front when the launcher asks for the viewer.
class MainWindowFront {
public:
    virtual ~MainWindowFront() = default;
    // Restores the main window, raises it and shows it with the program's
    // show command.
    virtual void BringMainWindowToFront() = 0;
};

class ViewerMailboxPoll {
public:
    // More consecutive polls than this without a run in progress (about
    // one second) count as the end of a simulation. A run is in progress
    // while the simulator runs and is busy: an engine that stays after its
    // run to serve its session has finished the run.
    static constexpr int kIdlePolls = 100;
    // How much earlier than the poll saw it a run counts as started.
    static constexpr std::chrono::seconds kStampSlack{1};

    // dialog may be null (no main frame: its calls and counter resets are
    // skipped); front may be null.
    ViewerMailboxPoll(graphdoc::SuiteLink& link, AddWaveformHooks* dialog, MainWindowFront* front)
        : link_(link), dialog_(dialog), front_(front)
    {
    }

    // Set once the program has finished starting; byte 15 tells the launcher
    // from then on that the viewer takes requests.
    void SetInitialized(bool initialized) { initialized_ = initialized; }
    void SetDialog(AddWaveformHooks* dialog) { dialog_ = dialog; }
    void SetFront(MainWindowFront* front) { front_ = front; }
    // Told when a run of the project has ended and its output is reloaded;
    // may be null.
    void SetResults(ProjectResults* results) { results_ = results; }

    // One tick of the service.
    void Poll();

    int IdleCount() const noexcept { return idle_count_; }

private:
    void Connect(bool launcher_running);
    void ReloadAfterSimulation(bool launcher_running);
    void ServeFrontRequest();
    // Opens and claims the block (the launcher runs) with the re-entry guard.
    void OpenGuarded();
    void Idle();
    void IdleAndReload();
    // A run of the project is in progress (the launcher runs, the engine has
    // started and the schematic side or the launcher's project is there).
    bool ProjectRunInProgress(bool launcher_running) const;
    // The run that the poll followed has ended: its output is reloaded and
    // shown.
    void EndOfRun();

    graphdoc::SuiteLink& link_;
    AddWaveformHooks* dialog_;
    MainWindowFront* front_;
    ProjectResults* results_ = nullptr;
    bool initialized_ = false;
    // A run the drawing asked for (byte 33) was seen: the dialog is armed
    // only once it has ended, as it follows no run of the schematic side.
    bool drawing_run_seen_ = false;
    // When the poll first saw the run it follows; empty between runs.
    std::optional<std::filesystem::file_time_type> run_started_;
    bool open_in_progress_ = false;
    int idle_count_ = 0;
};

} // namespace viewershell
