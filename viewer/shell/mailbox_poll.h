// The viewer's 10 ms service of the suite's mailbox: it follows the
// launcher (links when it appears, lets go when it goes, claims the viewer's
// bytes again when they were cleared), arms and runs the Add Waveform
// dialog's reload of the project output after a simulation, and brings the
// main window to the front when the launcher asks for the viewer.
//
// The main frame's timer calls Poll(). The poll owns its idle counter and
// its guard against re-entry (an open that shows a message box runs the
// event loop, and with it the timer).
#pragma once

#include "viewer/document/suite_link.h"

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

    graphdoc::SuiteLink& link_;
    AddWaveformHooks* dialog_;
    MainWindowFront* front_;
    bool initialized_ = false;
    bool open_in_progress_ = false;
    int idle_count_ = 0;
};

} // namespace viewershell
