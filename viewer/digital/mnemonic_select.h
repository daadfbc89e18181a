// Which mnemonic table the Edit and Delete commands of the digital viewer's
// set-up work on: the one table that fits the shown bus, or the one the user
// picks from the Select Mnemonic Table dialog when several fit.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace digital {

inline constexpr const char* kSelectTableCaption = "Select Mnemonic Table";
inline constexpr const char* kSelectTablePrompt = "Select the desired mnemonic table.";

// The names the dialog's list offers: sorted as the viewer sorts names, each
// once. The first is selected when the dialog opens.
std::vector<std::string> SelectableTables(std::vector<std::string> names);

// Asks the user for one of the names (in list order); none when cancelled.
using TablePicker = std::function<std::optional<std::string>(const std::vector<std::string>& names)>;

// The table to work on among the fitting ones: none when none fits or the
// user cancelled the choice; the only one without asking; else what pick
// returns, as long as it is one of them.
std::optional<std::string> ChooseFittingTable(const std::vector<std::string>& fitting, const TablePicker& pick);

} // namespace digital
