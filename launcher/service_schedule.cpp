#include "launcher/service_schedule.h"

#include "launcher/billboard_service.h"
#include "launcher/launcher_state.h"
#include "launcher/run_controller.h"

#include <fcntl.h>
#include <unistd.h>

namespace launcher {

ServiceSchedule::~ServiceSchedule()
{
    if (engineFd_ >= 0)
        ::close(engineFd_);
}

ServiceSchedule::Next ServiceSchedule::pass()
{
    LauncherState& L = launcher_;
    ServeBillboardRequests(L.controller.get());
    watchEngine();
    if (L.notForAutomation && L.billboard.byte(IpcBillboard::kLauncherServing) == 0 &&
        L.billboard.byte(IpcBillboard::kSimulatorRunning) == 0 &&
        L.billboard.byte(IpcBillboard::kSchematicPresent) == 0)
        return Next::End;
    const bool proceeds = L.controller && L.controller->NextPassProceeds();
    return after(proceeds, L.controller ? L.controller->batchEngine.casesAnswered() : answersSeen_);
}

ServiceSchedule::Next ServiceSchedule::after(bool proceeds, std::uint64_t casesAnswered)
{
    // A case of the batch's engine answered since the last pass is the
    // engine's progress, as its answer seen on the descriptor is: an engine
    // that runs ahead of this launcher keeps the passes coming at once.
    if (casesAnswered != answersSeen_) {
        answersSeen_ = casesAnswered;
        passesInARow_ = 0;
    }
    passesInARow_ = proceeds ? passesInARow_ + 1 : 0;
    return proceeds && passesInARow_ < kPassesInARow ? Next::AtOnce : Next::Later;
}

int ServiceSchedule::takeNewEngineEndDescriptor()
{
    if (engineFdTaken_)
        return -1;
    engineFdTaken_ = true;
    return engineFd_;
}

void ServiceSchedule::watch(int descriptor)
{
    if (engineFd_ >= 0)
        ::close(engineFd_);
    engineFd_ = descriptor;
    engineFdTaken_ = engineFd_ < 0;
}

void ServiceSchedule::watchEngine()
{
    const platform::Process& engine = launcher_.engineProcess;
    if (engine.started() && engine.pid() != watchedPid_) {
        watchedPid_ = engine.pid();
        watch(engine.openExitDescriptor());
    }
    // A case handed to the batch's engine: its feed turns readable when the
    // case is answered, or when the engine ends.
    if (!launcher_.controller)
        return;
    BatchEngine& batch = launcher_.controller->batchEngine;
    if (batch.feeds(engine.pid()) && batch.casesHanded() != watchedCase_ && batch.caseRuns()) {
        watchedCase_ = batch.casesHanded();
        watch(::fcntl(batch.descriptor(), F_DUPFD_CLOEXEC, 0));
    }
}

} // namespace launcher
