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

void ViewerMailboxPoll::ReloadAfterSimulation(bool launcher_running)
{
    if (!link_.IsOpen())
        return;
    const IpcBillboard& b = link_.Billboard();
    const bool running = run_in_progress(b);
    if (launcher_running && running && b.byte(B::kSimulatorStarted) != 0 && b.byte(B::kSchematicSimRequest) == 0 &&
        (b.byte(B::kSchematicPresent) != 0 || b.byte(B::kLauncherServing) != 0)) {
        if (dialog_) {
            dialog_->OnSimulationRunning();
            idle_count_ = 0;
        }
        return;
    }
    if (running || !dialog_)
        return;
    if (++idle_count_ > kIdlePolls) {
        IdleAndReload();
        idle_count_ = 0;
    }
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
