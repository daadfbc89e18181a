/*
 * Opens the HTML help page in a browser at an anchor chosen from the kind of request. The path is
 * built in stored form for messages and converted to native form for reading. The first request
 * tests the page and keeps the verdict in the launcher's HelpPage, so later requests neither test
 * again nor repeat the message box.
 */
#include "launcher/launcher_help.h"

#include "launcher/launcher_state.h"
#include "launcher/launcher_utils.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <fstream>

namespace launcher {

std::string LauncherHelpFile(const LauncherState& launcher)
{
    std::string folder = launcher.launcherFolder;
    LowerCaseInPlace(&folder);
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    // Only the folder is lower-cased: "C:\Marriks" gives "c:\marriks\Help\Marriks.html".
    return folder + "Help\\Marriks.html";
}

void ShowLauncherHelp(LauncherState& launcher, LauncherHelp kind, int context)
{
    const std::string stored = LauncherHelpFile(launcher);
    const std::string native = platform::nativePathFor(stored);
    HelpPage& help = launcher.help;
    if (help.found == 0) {
        std::ifstream page(native);
        help.found = page.good() ? 1 : -1;
        if (help.found < 0) {
            platform::messages().show(stored, "Help File Not Found", platform::mb::Ok);
            return;
        }
    }
    // Requests after the failed test end here without a box.
    if (help.found < 0)
        return;
    std::string anchor;
    switch (kind) {
    case LauncherHelp::Context: anchor = "context-" + std::to_string(context); break;
    case LauncherHelp::FirstTopic: anchor = "context-1"; break;
    case LauncherHelp::Contents: anchor = "contents"; break;
    case LauncherHelp::Close:
        // The help opens in the desktop's browser, whose windows stay the
        // user's: there is nothing of ours to close.
        return;
    }
    const std::string address = "file://" + native + "#" + anchor;
    if (help.opener)
        help.opener(address);
    else
        platform::openInDesktopBrowser(address);
}

} // namespace launcher
