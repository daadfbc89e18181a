#include "launcher/launcher_help.h"

#include "launcher/launcher_state.h"
#include "launcher/launcher_utils.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <fstream>

namespace launcher {

namespace {

// 0 not tested yet, 1 readable, -1 missing (help stays off).
int g_pageState = 0;

std::function<void(const std::string&)>& Opener()
{
    static std::function<void(const std::string&)> opener = [](const std::string& address) {
        platform::openInDesktopBrowser(address);
    };
    return opener;
}

} // namespace

std::string LauncherHelpFile()
{
    std::string folder = Launcher().launcherFolder;
    LowerCaseInPlace(&folder);
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder + "Help\\Marriks.html";
}

void ShowLauncherHelp(LauncherHelp kind, int context)
{
    const std::string stored = LauncherHelpFile();
    const std::string native = platform::nativePathFor(stored);
    if (g_pageState == 0) {
        std::ifstream page(native);
        g_pageState = page.good() ? 1 : -1;
        if (g_pageState < 0) {
            platform::messages().show(stored, "Help File Not Found", platform::mb::Ok);
            return;
        }
    }
    if (g_pageState < 0)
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
    Opener()("file://" + native + "#" + anchor);
}

std::function<void(const std::string&)> SetHelpOpener(std::function<void(const std::string&)> opener)
{
    std::function<void(const std::string&)> previous = Opener();
    Opener() = opener ? std::move(opener) : [](const std::string& address) { platform::openInDesktopBrowser(address); };
    return previous;
}

void ResetLauncherHelp()
{
    g_pageState = 0;
}

} // namespace launcher
