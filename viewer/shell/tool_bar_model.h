// The viewer's main tool bar on the suite's shared bar
// (common/dialogs/tool_bar_model.h): its control id, its default layout,
// the texts of its default buttons and the one-time conversion of a layout
// stored in the older form.
#pragma once

#include "common/dialogs/tool_bar_model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viewershell {

// The viewer's bar is the shared bar; these bring its names in.
namespace tbs = korvalen::tbs;
using korvalen::BarMetrics;
using korvalen::BarPoint;
using korvalen::BarRect;
using korvalen::Button;
using korvalen::ButtonRecord;
using korvalen::CustomizeCategory;
using korvalen::ListBox;
using korvalen::Separator;
using korvalen::ToolBarModel;

inline constexpr int kMainToolBarId = 1023;

// The 27 records of the main bar's default layout.
std::vector<ButtonRecord> DefaultMainBarRecords();

// The text ("prompt\ntip") of a default button's command; empty for others.
std::string DefaultButtonText(std::uint32_t id);

// Converts a stored layout of the older form in place once: when
// "TBVersion" is 0 or absent it becomes 1 and each stored button with strip
// 0 takes its strip and image from its old image index.
void UpgradeStoredToolBar(std::string_view profile, int barId = kMainToolBarId);

} // namespace viewershell
