// What the Add Waveform dialog reads of the launcher's mailbox: whether it
// is open, whether the simulator runs, and the project (circuit name and
// folder), with the project's output listing path formed from them.
#pragma once

#include <optional>
#include <string>

class IpcBillboard;

namespace viewerdlg {

struct LauncherView {
    bool open = false;
    bool simulator_running = false;
    // Both empty when the mailbox holds none, or a field that is not
    // terminated within its bytes or does not name a plain circuit and an
    // absolute folder (so that a path built from them stays in the folder).
    std::string circuit_name;
    std::string project_folder; // stored form, ends with a backslash
};

// The view of a mailbox (null or closed: the launcher is not there).
LauncherView ReadLauncherView(const IpcBillboard* mailbox);

// The project's file "<folder><circuit>.out" (or with another extension)
// in stored form; nullopt without a project.
std::optional<std::string> ProjectFilePath(const LauncherView& view, const char* extension = ".out");

} // namespace viewerdlg
