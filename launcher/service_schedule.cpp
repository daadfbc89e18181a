#include "launcher/service_schedule.h"

#include "launcher/billboard_service.h"
#include "launcher/launcher_state.h"
#include "launcher/run_controller.h"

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

void ServiceSchedule::watchEngine()
{
    const platform::Process& engine = launcher_.engineProcess;
    if (!engine.started() || engine.pid() == watchedPid_)
        return;
    if (engineFd_ >= 0)
        ::close(engineFd_);
    watchedPid_ = engine.pid();
    engineFd_ = engine.openExitDescriptor();
    engineFdTaken_ = engineFd_ < 0;
}

} // namespace launcher
