// A launcher program test's process as a client of the test's own session
// bus, where the launchers it starts publish their objects.
#pragma once

#include "platform/automation_bus.h"
#include "platform/tests/private_session_bus.h"
#include "testsupport/event_wait.h"

#include <QCoreApplication>

namespace launchertest {

// Makes the process's Qt application once (the bus calls need one) and sets
// the bus calls' ceiling; false when the test's bus is not there.
inline bool ClientOfOwnBus(const platformtest::PrivateSessionBus& bus)
{
    static int argc = 1;
    static char arg0[] = "launcher_program_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    if (!bus.Running() || !platform::sessionBusAvailable())
        return false;
    platform::setBusCallTimeout(korvalen::test::kEventCeilingMs);
    return true;
}

} // namespace launchertest
