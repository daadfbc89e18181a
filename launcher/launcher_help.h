// The launcher's help: its HTML help page "Help\Marriks.html" below the
// launcher folder, opened in the desktop's browser at the anchor of a help
// context ("#context-<n>") or of the table of contents ("#contents").
#pragma once

#include <functional>
#include <string>

namespace launcher {

enum class LauncherHelp {
    Context = 1,    // the topic of a context id
    Close = 2,      // close the help windows (the desktop's browser is not ours to close)
    FirstTopic = 3, // the topic of context 1
    Contents = 4,   // the table of contents
};

struct LauncherState;

// What a launcher knows of its help page, and what opens it.
struct HelpPage {
    int found = 0; // 0 not tested yet, 1 readable, -1 missing (help stays off)
    // What opens an address; empty: the desktop's browser.
    std::function<void(const std::string&)> opener;
};

// The help page in its stored form: the launcher folder, lower-cased, and
// "Help\Marriks.html".
std::string LauncherHelpFile(const LauncherState& launcher);
// Shows help. The page is tested once per launcher: when it cannot be read,
// a box titled "Help File Not Found" shows its path and help stays off.
void ShowLauncherHelp(LauncherState& launcher, LauncherHelp kind, int context = 0);

} // namespace launcher
