/*
 * Reaches the simulator session and the viewer through dispatch objects, so the Alter dialog needs
 * no automation calls of its own. Session() asks the launcher for its session object and wraps it,
 * while CreateViewer() makes a separate probe object by program id. ViewerRuns() reads the shared
 * mailbox but ViewerAdvised() asks the launcher, so the two answers can differ. A null launcher or
 * a DispatchError while asking it becomes null or false; errors from later calls on the session or
 * viewer are not caught here.
 */
#include "browser/dialogs/alter_link.h"

#include "common/ipc_billboard.h"
#include "platform/dispatch_client.h"

#include <chrono>
#include <thread>

namespace browser {

namespace {

class SessionOfLauncher : public AlterSession {
public:
    explicit SessionOfLauncher(std::shared_ptr<platform::Dispatch> object)
    {
        driver_.AttachDispatch(std::move(object));
    }
    void SendCommand(const std::string& command) override
    {
        // The driver gets a local copy, so whatever it does to its argument, the caller's string
        // stays as it was.
        std::string text = command;
        driver_.SendCommand(text);
    }
    std::string OutputText() override { return driver_.GetOutputText(); }
    std::string ErrorText() override { return driver_.GetErrorText(); }
    std::string Vectors() override { return driver_.GetStringProperty21(); }
    std::string CurrentPlot() override { return driver_.GetCurrentPlotName(); }
    void Execute(const std::string& command) override
    {
        std::string text = command;
        driver_.Method13(text);
    }

private:
    platform::CSimSessionDriver driver_;
};

class ViewerProbe : public AlterViewer {
public:
    static constexpr const char* kProgId = "Trova5.Probe";
    // The other methods use client_.Object() unchecked, so this must have returned true first;
    // CreateViewer() hands out no probe for which it failed.
    bool Create() { return client_.CreateDispatch(kProgId); }
    void SetAnalysisType(int type) override
    {
        client_.Object()->invoke(1, platform::CallKind::Method, {platform::Variant::fromInt(type)});
    }
    void Plot(const std::string& commands) override
    {
        // The argument carries this string's address, so the copy has to outlive the invoke.
        std::string text = commands;
        client_.Object()->invoke(
            2, platform::CallKind::Method,
            {platform::Variant::fromStringRef(&text), platform::Variant::fromInt(0), platform::Variant::fromInt(0)});
    }

    void Reload() override { client_.Object()->invoke(kReloadSpiceData, platform::CallKind::Method, {}); }

private:
    static constexpr platform::DispId kReloadSpiceData = 4;
    platform::DispatchClient client_;
};

} // namespace

LauncherAlterLink::LauncherAlterLink(IpcBillboard* mailbox, std::shared_ptr<platform::Dispatch> launcher)
    : mailbox_(mailbox), launcher_(std::move(launcher))
{
}

std::unique_ptr<AlterSession> LauncherAlterLink::Session()
{
    if (!launcher_)
        return nullptr;
    platform::CMarriksAppDriver launcher;
    launcher.AttachDispatch(launcher_);
    std::shared_ptr<platform::Dispatch> session;
    try {
        session = launcher.GetSpiceAdvise();
    } catch (const platform::DispatchError&) {
        return nullptr;
    }
    // The call can succeed and still yield no session; stopping here keeps the wrapper from being
    // attached to null.
    if (!session)
        return nullptr;
    return std::make_unique<SessionOfLauncher>(std::move(session));
}

bool LauncherAlterLink::ViewerRuns()
{
    // Both bytes must agree: presence nonzero and a kGeneration bit set, other bits being ignored.
    // The null test comes first because the reads go through the pointer.
    return mailbox_ && mailbox_->byte(IpcBillboard::kViewerPresent) != 0 &&
           (mailbox_->byte(IpcBillboard::kViewerGeneration) & IpcBillboard::kGeneration) != 0;
}

bool LauncherAlterLink::ViewerAdvised()
{
    if (!launcher_)
        return false;
    platform::CMarriksAppDriver launcher;
    launcher.AttachDispatch(launcher_);
    try {
        return launcher.GetTrovaAdvise() != nullptr;
    } catch (const platform::DispatchError&) {
        return false;
    }
}

std::unique_ptr<AlterViewer> LauncherAlterLink::CreateViewer()
{
    auto viewer = std::make_unique<ViewerProbe>();
    if (!viewer->Create())
        return nullptr;
    return viewer;
}

void LauncherAlterLink::Pause(int milliseconds)
{
    // Blocks the calling thread, which handles nothing else meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace browser
