// The exported call of Quoralis over the help launcher. It keeps no state.
#include "helpcomment/quoralis_exports.h"

#include "helpcomment/help_launcher.h"
#include "platform/paths.h"
#include "platform/process.h"

int DisplayHtmlHelp(void* /*window*/, const char* path, unsigned int command, unsigned long data)
{
    return helpcomment::DisplayHelp(path ? path : "", command, data,
                                    platform::installFolderPath(platform::InstallFolder::Help),
                                    [](const std::string& address) { return platform::openInDesktopBrowser(address); });
}
