// The Help menu's folder entries on screen and what choosing one does: a
// message for the reserved entries, else the file opened by the desktop.
#pragma once

#include "common/dialogs/ui/folder_menu_qt.h"
#include "schematic/shell/help_menu.h"

#include <QMenu>

#include <functional>
#include <string>

namespace schematic {

// Opens a file with the desktop's handler; false when none took it.
using DesktopOpener = std::function<bool(const std::string& path)>;
bool OpenWithDesktop(const std::string& path);

// Refills the popup after its first two items from the Help folder.
void FillHelpMenu(QMenu& menu, HelpFolderMenu& help, const korvalen::MenuCommandHandler& handler);

// A command of 40700 to 40799: its message box ("Error", warning icon), or
// its file opened (a message when nothing opens it). False for other ids.
bool RunHelpFolderCommand(const HelpFolderMenu& help, std::uint32_t id, const DesktopOpener& open);

} // namespace schematic
