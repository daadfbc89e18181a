/*
 * The constructor turns the program id into a bus name, starts the watch and takes one direct
 * reading; after that only owner changes move the flag.
 */
#include "viewer/shell/launcher_presence.h"

#include "platform/automation_bus.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace viewershell {

WatchedLauncherPresence::WatchedLauncherPresence(const std::string& prog_id)
{
    const QString name = QString::fromStdString(platform::busNameForProgId(prog_id));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a name or a bus there is no watcher, and the flag stays false for the object's whole
    // life.
    if (name.isEmpty() || !bus.isConnected())
        return;
    watcher_ = std::make_unique<QDBusServiceWatcher>(name, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(
        watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged,
        [this](const QString&, const QString&, const QString& new_owner) { running_ = !new_owner.isEmpty(); });
    // Asked after the watch began, so that no change falls between the two.
    running_ = platform::isObjectRunning(prog_id);
}

// Defined here because the header only declares QDBusServiceWatcher, and unique_ptr needs the full
// type to delete it.
WatchedLauncherPresence::~WatchedLauncherPresence() = default;

} // namespace viewershell
