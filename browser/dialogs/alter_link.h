// The Alter dialog's link to the running programs: the simulator session
// that the launcher's automation object hands out (asked anew for each use),
// the viewer's probe object and the launcher's mailbox.
#pragma once

#include "browser/dialogs/alter.h"

#include <memory>

class IpcBillboard;

namespace platform {
class Dispatch;
}

namespace browser {

class LauncherAlterLink : public AlterLink {
public:
    // mailbox and launcher may be null (then no session and no viewer).
    LauncherAlterLink(IpcBillboard* mailbox, std::shared_ptr<platform::Dispatch> launcher);

    std::unique_ptr<AlterSession> Session() override;
    bool ViewerRuns() override;
    bool ViewerAdvised() override;
    std::unique_ptr<AlterViewer> CreateViewer() override;
    void Pause(int milliseconds) override;

private:
    IpcBillboard* mailbox_;
    std::shared_ptr<platform::Dispatch> launcher_;
};

} // namespace browser
