#include "viewer/dialogs/launcher_view.h"

#include "common/ipc_billboard.h"

namespace viewerdlg {

namespace {

// A text field read within its bytes; nullopt when no terminating zero
// lies inside the field.
std::optional<std::string> terminated_text(const IpcBillboard& mailbox, IpcBillboard::TextField field)
{
    std::string text = mailbox.text(field);
    if (text.size() >= field.size)
        return std::nullopt;
    return text;
}

// A circuit name names a file of the folder itself: no separator, no drive,
// not "." or "..", no control byte.
bool plain_circuit_name(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// "C:\...\" or "\...\", with no ".." component and no control byte.
bool absolute_folder(const std::string& folder)
{
    if (folder.size() < 1 || folder.back() != '\\')
        return false;
    const std::size_t start = folder.size() >= 2 && folder[1] == ':' ? 2 : 0;
    if (folder.size() <= start || folder[start] != '\\')
        return false;
    for (const char c : folder)
        if (static_cast<unsigned char>(c) < 0x20 || c == '/')
            return false;
    return folder.find("\\..\\") == std::string::npos;
}

} // namespace

LauncherView ReadLauncherView(const IpcBillboard* mailbox)
{
    LauncherView view;
    if (!mailbox || !mailbox->isOpen())
        return view;
    view.open = true;
    view.simulator_running = mailbox->byte(IpcBillboard::kSimulatorRunning) != 0;
    const auto name = terminated_text(*mailbox, IpcBillboard::kCircuitName);
    const auto folder = terminated_text(*mailbox, IpcBillboard::kProjectFolder);
    if (name && plain_circuit_name(*name)) {
        view.circuit_name = *name;
        if (folder && absolute_folder(*folder))
            view.project_folder = *folder;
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
