// Folder menus on screen: a menu model (common/folder_menu.h) put into
// a QMenu, each command an action that calls back with its id.
#pragma once

#include "common/folder_menu.h"

#include <QMenu>

#include <functional>

namespace korvalen {

using MenuCommandHandler = std::function<void(unsigned id)>;

// Removes the menu's actions from position keep on and appends the model's
// entries from position keep on. A tab in an entry's text sets off its key
// text (shown in the shortcut column); a pop-up's leading tab is dropped.
void FillQMenu(QMenu& menu, const MenuItems& items, std::size_t keep, const MenuCommandHandler& handler);

} // namespace korvalen
