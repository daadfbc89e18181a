// The schematic editor's main tool bar (control id 2003) on the suite's
// shared bar: its default layout, the button catalogue the Customize dialog
// offers in six groups, the texts of those commands, and the run-time
// buttons whose pictures are the bitmap files of the Help folder (commands
// 40702 to 40798).
#pragma once

#include "common/dialogs/tool_bar_model.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace schematic {

inline constexpr int kEditorToolBarId = 2003;
// The drop-down lists the bar may hold: configurations, pages, set-ups.
inline constexpr std::uint32_t kConfigurationListId = 2004;
inline constexpr std::uint32_t kPageListId = 2005;
inline constexpr std::uint32_t kSetupListId = 2006;
// The commands of the Help folder's entries that may have a bitmap button.
inline constexpr std::uint32_t kFirstBitmapButtonId = 40702;
inline constexpr std::uint32_t kLastBitmapButtonId = 40798;
// The pictures in each of the six strips (File, Edit, Options, Actions,
// Window, Help).
inline constexpr int kEditorStripCounts[6] = {21, 29, 40, 20, 5, 2};

// The 34 records of the default layout.
std::vector<korvalen::ButtonRecord> EditorDefaultToolBar();

// The bitmap-file buttons handed to the bar: parallel lists.
struct BitmapButtonList {
    std::vector<std::string> paths; // relative to the install root when under it
    std::vector<std::string> descriptions;
    std::vector<unsigned> ids;
};

// The Help folder's bitmaps in id order (40702 to 40798), each with its
// description (empty when none); a path under the install root loses that
// prefix.
BitmapButtonList EditorBitmapButtons(const std::map<std::uint32_t, std::string>& bitmaps,
                                     const std::map<std::uint32_t, std::string>& descriptions,
                                     const std::string& installRoot);

// The six groups "File", "Edit", "Options", "Actions", "Window", "Help";
// the Help group ends with one button per bitmap of the list, its picture
// the bitmap's index in the list.
std::vector<korvalen::CustomizeCategory> EditorToolBarGroups(const BitmapButtonList& bitmaps);

// The text of a catalogue command ("name\nname": the prompt and the tip);
// empty for other commands.
std::string EditorToolBarText(std::uint32_t id);

} // namespace schematic
