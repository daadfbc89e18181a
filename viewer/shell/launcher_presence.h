// The launcher's presence as the session bus announces it. The mailbox poll
// asks every 10 ms whether the launcher runs; asking the bus each time
// would cost a round trip per tick, so this presence watches the owner of
// the launcher's bus name and answers from what it last heard. It needs the
// program's event loop to hear the changes.
#pragma once

#include "viewer/document/suite_link.h"

#include <memory>
#include <string>

class QDBusServiceWatcher;

namespace viewershell {

class WatchedLauncherPresence : public graphdoc::LauncherPresence {
public:
    explicit WatchedLauncherPresence(const std::string& prog_id = graphdoc::kLauncherActiveProgId);
    ~WatchedLauncherPresence() override;
    WatchedLauncherPresence(const WatchedLauncherPresence&) = delete;
    WatchedLauncherPresence& operator=(const WatchedLauncherPresence&) = delete;

    bool IsLauncherRunning() override { return running_; }

private:
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    bool running_ = false;
};

} // namespace viewershell
