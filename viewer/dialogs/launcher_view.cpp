/*
 * Takes a one-time picture of the launcher's mailbox through the suite link and builds project
 * file paths from it, so later mailbox changes do not show until it is read again.
 */
#include "viewer/dialogs/launcher_view.h"

#include "common/ipc_billboard.h"
#include "viewer/document/suite_link.h"

namespace viewerdlg {

LauncherView ReadLauncherView(const graphdoc::SuiteLink* link)
{
    LauncherView view;
    if (!link || !link->IsOpen())
        return view;
    view.open = true;
    view.simulator_running = link->Billboard().byte(IpcBillboard::kSimulatorRunning) != 0;
    view.circuit_name = link->CircuitName();
    view.project_folder = link->ProjectFolder();
    // Half a project is treated as none, so the two texts are either both set or both empty.
    if (view.circuit_name.empty() || view.project_folder.empty()) {
        view.circuit_name.clear();
        view.project_folder.clear();
    }
    return view;
}

std::optional<std::string> ProjectFilePath(const LauncherView& view, const char* extension)
{
    if (!view.open || view.circuit_name.empty() || view.project_folder.empty())
        return std::nullopt;
    return view.project_folder + view.circuit_name + extension;
}

} // namespace viewerdlg
