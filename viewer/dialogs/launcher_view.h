// What the Add Waveform dialog reads of the launcher's mailbox: whether it
// is open, whether the simulator runs, and the project (circuit name and
// folder), with the project's output listing path formed from them. The
// program's suite link reads and checks the mailbox; this is its picture
// at one moment.
#pragma once

#include <optional>
#include <string>

namespace graphdoc {
class SuiteLink;
}

namespace viewerdlg {

struct LauncherView {
    bool open = false;
    bool simulator_running = false;
    // Both empty when the mailbox holds none, or texts the suite link
    // refuses (so that a path built from them stays in the folder).
    std::string circuit_name;
    std::string project_folder; // stored form, ends with a backslash
};

// The view through the program's link (null or closed: no launcher).
LauncherView ReadLauncherView(const graphdoc::SuiteLink* link);

// The project's file "<folder><circuit>.out" (or with another extension)
// in stored form; nullopt without a project.
std::optional<std::string> ProjectFilePath(const LauncherView& view, const char* extension = ".out");

} // namespace viewerdlg
