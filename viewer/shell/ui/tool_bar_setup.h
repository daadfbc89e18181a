// The main frame's tool-bar commands: giving the bar the script and help
// items' file-image buttons, loading its layout, and the Customize command.
#pragma once

#include "viewer/shell/tool_bar_commands.h"
#include "viewer/shell/ui/custom_tool_bar.h"

#include <QWidget>

#include <string>
#include <vector>

namespace viewershell {

// Hands the file-image buttons of the menus to the bar (relative to the
// install root), loads the bar's stored layout over the default one, and
// returns the Customize categories that match the bar's file images.
std::vector<CustomizeCategory> SetUpToolBarCommands(CCustomToolBar& bar, const ScriptMenus& menus,
                                                    const std::string& installRoot);

// Runs the Customize dialog on the bar until it is closed.
void RunCustomizeDialog(CCustomToolBar& bar, const std::vector<CustomizeCategory>& categories, QWidget* parent);

} // namespace viewershell
