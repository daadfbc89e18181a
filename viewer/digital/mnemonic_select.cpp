/*
 * Narrows the fitting mnemonic tables down to one. No candidate or a single candidate settles it
 * at once; several are sorted, stripped of repeats and handed to the picker, whose answer counts
 * only if it is among the names offered.
 */
#include "viewer/digital/mnemonic_select.h"

#include "viewer/dialogs/natural_order.h"

#include <algorithm>

namespace digital {

std::vector<std::string> SelectableTables(std::vector<std::string> names)
{
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return viewerdlg::CompareNaturalNoCase(a, b) < 0;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::optional<std::string> ChooseFittingTable(const std::vector<std::string>& fitting, const TablePicker& pick)
{
    if (fitting.empty())
        return std::nullopt;
    if (fitting.size() == 1)
        return fitting.front();
    if (!pick)
        return std::nullopt;
    const std::vector<std::string> offered = SelectableTables(fitting);
    std::optional<std::string> chosen = pick(offered);
    // A cancelled pick is already nullopt and passes through the last return.
    if (chosen && std::find(offered.begin(), offered.end(), *chosen) == offered.end())
        return std::nullopt;
    return chosen;
}

} // namespace digital
