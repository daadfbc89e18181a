// The main frame's tool-bar commands: making the viewer's main bar (its
// pictures and texts), giving it the script and help items' file-image
// buttons, loading its layout, and the Customize command.
#pragma once

#include "common/dialogs/ui/custom_tool_bar.h"
#include "viewer/shell/tool_bar_commands.h"

#include <QWidget>

#include <string>
#include <vector>

namespace viewershell {

// The viewer's main bar (control id 1023) over the program's profile, with
// the viewer's strip pictures and the texts of its default buttons.
korvalen::CCustomToolBar* NewMainToolBar(const std::string& profile, QWidget* parent);

// Hands the file-image buttons of the menus to the bar (relative to the
// install root), loads the bar's stored layout over the default one, and
// returns the Customize categories that match the bar's file images.
std::vector<CustomizeCategory> SetUpToolBarCommands(korvalen::CCustomToolBar& bar, const ScriptMenus& menus,
                                                    const std::string& installRoot);

// Runs the Customize dialog on the bar until it is closed.
void RunCustomizeDialog(korvalen::CCustomToolBar& bar, const std::vector<CustomizeCategory>& categories,
                        QWidget* parent);

} // namespace viewershell
