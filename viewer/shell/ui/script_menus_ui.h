// The Calculator and Help menus on screen and what their commands do: the
// main frame hands its two QMenus and the active document; a script item
// runs through the document's interpreter, a help item opens with the
// desktop's handler.
#pragma once

#include "common/dialogs/ui/folder_menu_qt.h"
#include "viewer/shell/script_menus.h"

#include <QMenu>
#include <QWidget>

namespace viewershell {

using korvalen::FillQMenu;
using korvalen::MenuCommandHandler;

// Rebuilds the folder items of the Calculator menu (after its first four
// actions) and of the Help menu (after its first two); either may be null.
void BuildScriptMenus(ScriptMenus& menus, QMenu* calculator, QMenu* help, const MenuCommandHandler& handler);

// Opens a help command's file with the desktop's handler; a file nothing
// can open gets a message. False when nothing was opened.
bool OpenHelpCommand(const ScriptMenus& menus, unsigned id);

// The virtual-key code of a Qt key for the script hot keys (0 for other keys).
int VirtualKeyFromQtKey(int qtKey);

} // namespace viewershell
