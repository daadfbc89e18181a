// The button categories the Customize dialog offers for the main tool bar:
// eight fixed ones, the "Help" category extended by the help items' file
// images and a "Scripts" category of the script items' file images.
#pragma once

#include "viewer/shell/script_menus.h"
#include "viewer/shell/tool_bar_model.h"

#include <string>
#include <vector>

namespace viewershell {

// The categories for the file-image buttons given to the tool bar (script
// images first, then help images, as in the list handed to the bar).
std::vector<CustomizeCategory> CustomizeCategories(const FileButtonList& files);

// Hands the file-image buttons to the bar (their folder is the install root).
void SetToolBarFileButtons(ToolBarModel& bar, const FileButtonList& files, const std::string& installRoot);

} // namespace viewershell
