#include "viewer/shell/mailbox_poll.h"

namespace viewershell {

namespace {
using B = IpcBillboard;

// A run is in progress while the simulator runs (byte 48) and works on a
// deck (byte 50). The engine stays after its run, byte 48 still set, to
// serve its session until it is told to quit; its output is complete once
// it is no longer busy, so that is the end of the run for the reload.
bool run_in_progress(const IpcBillboard& b)
{
    return b.byte(B::kSimulatorRunning) != 0 && b.byte(B::kSimulatorBusy) != 0;
}
} // namespace

void ViewerMailboxPoll::Poll()
{
    // The launcher's presence is asked once per tick: the bus is asked once,
    // and every step of the tick sees the same answer.
    const bool launcher_running = link_.IsLauncherRunning();
    Connect(launcher_running);
    ReloadAfterSimulation(launcher_running);
    ServeFrontRequest();
}

void ViewerMailboxPoll::OpenGuarded()
{
    open_in_progress_ = true;
    link_.OpenLauncherBillboard();
    open_in_progress_ = false;
}

void ViewerMailboxPoll::Idle()
{
    if (dialog_)
        dialog_->OnSimulationIdle();
}

void ViewerMailboxPoll::IdleAndReload()
{
    if (!dialog_)
        return;
    dialog_->OnSimulationIdle();
    dialog_->ReloadProjectOutput();
}

void ViewerMailboxPoll::Connect(bool launcher_running)
{
    IpcBillboard& b = link_.Billboard();
    if (!link_.IsOpen()) {
        if (launcher_running && !open_in_progress_)
            OpenGuarded();
        return;
    }
    if (b.byte(B::kViewerPresent) == 0 && launcher_running && !open_in_progress_) {
        OpenGuarded();
        return;
    }
    if (!launcher_running) {
        link_.ReleaseBillboard();
        Idle();
        return;
    }
    if (b.byte(B::kSchematicPresent) == 0 && b.byte(B::kLauncherServing) == 0) {
        if (b.byte(B::kViewerGeneration) != 0)
            for (std::size_t offset : {B::kViewerPresent, B::kViewerReady, B::kViewerGeneration})
                b.clear(offset);
        IdleAndReload();
        return;
    }
    if (initialized_)
        b.setByte(B::kViewerReady, 1);
}

bool ViewerMailboxPoll::ProjectRunInProgress(bool launcher_running) const
{
    const IpcBillboard& b = link_.Billboard();
    return launcher_running && run_in_progress(b) && b.byte(B::kSimulatorStarted) != 0 &&
           (b.byte(B::kSchematicPresent) != 0 || b.byte(B::kLauncherServing) != 0);
}

void ViewerMailboxPoll::ReloadAfterSimulation(bool launcher_running)
{
    if (!link_.IsOpen())
        return;
    const IpcBillboard& b = link_.Billboard();
    if (ProjectRunInProgress(launcher_running)) {
        // Files are stamped from the kernel's coarser clock: the run counts
        // as started a little before the poll saw it.
        if (!run_started_)
            run_started_ = std::filesystem::file_time_type::clock::now() - kStampSlack;
        if (b.byte(B::kSchematicSimRequest) != 0) {
            drawing_run_seen_ = true;
            idle_count_ = 0;
        } else if (dialog_) {
            dialog_->OnSimulationRunning();
            idle_count_ = 0;
        }
        return;
    }
    if (run_in_progress(b) || !dialog_)
        return;
    // An engine that serves its session without a run this poll saw end (the
    // results of a Monte Carlo batch, say) is not idle: the Monte Carlo and
    // sweep dialogs read from it and stay open while it serves.
    if (b.byte(B::kSimulatorRunning) != 0 && !run_started_ && !drawing_run_seen_) {
        idle_count_ = 0;
        return;
    }
    if (++idle_count_ > kIdlePolls) {
        EndOfRun();
        idle_count_ = 0;
    }
}

void ViewerMailboxPoll::EndOfRun()
{
    if (drawing_run_seen_)
        dialog_->OnSimulationRunning();
    drawing_run_seen_ = false;
    IdleAndReload();
    const std::optional<std::filesystem::file_time_type> started = run_started_;
    run_started_.reset();
    if (started && results_)
        results_->ShowRunResults(*started);
}

void ViewerMailboxPoll::ServeFrontRequest()
{
    IpcBillboard& b = link_.Billboard();
    if (!link_.IsOpen() || b.byte(B::kRequestCode) != B::kRequestViewer)
        return;
    b.clear(B::kRequestCode);
    if (front_)
        front_->BringMainWindowToFront();
}

} // namespace viewershell
