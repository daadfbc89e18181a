// The watched presence follows the owner of the launcher's bus name on the
// test's private session bus.
#include "viewer/shell/launcher_presence.h"

#include "platform/automation_bus.h"
#include "testsupport/event_wait.h"
#include "testsupport/test_main.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

namespace {

using korvalen::test::WaitForEvent;

TEST(WatchedLauncherPresence, FollowsTheLaunchersBusName)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under a session bus";
    const QString name = QString::fromStdString(platform::busNameForProgId("Marriks.Application"));
    QDBusConnection launcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-launcher");
    ASSERT_TRUE(launcher.isConnected());

    viewershell::WatchedLauncherPresence presence;
    EXPECT_FALSE(presence.IsLauncherRunning());
    ASSERT_TRUE(launcher.registerService(name));
    EXPECT_TRUE(WaitForEvent([&] { return presence.IsLauncherRunning(); }));

    // A presence made while the launcher runs starts knowing it.
    viewershell::WatchedLauncherPresence late;
    EXPECT_TRUE(late.IsLauncherRunning());

    ASSERT_TRUE(launcher.unregisterService(name));
    EXPECT_TRUE(WaitForEvent([&] { return !presence.IsLauncherRunning() && !late.IsLauncherRunning(); }));
    QDBusConnection::disconnectFromBus("fake-launcher");
}

} // namespace

KORVALEN_TEST_APPLICATION(QCoreApplication);
