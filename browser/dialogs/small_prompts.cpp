/*
 * Checks and text helpers behind three prompts, as free functions without state; the two Accept
 * functions show their own message before returning false.
 */
#include "browser/dialogs/small_prompts.h"

#include "browser/parts/model.h"
#include "browser/parts/part.h"
#include "browser/parts/part_property_table.h"
#include "common/natural_order.h"
#include "platform/message_service.h"

namespace browser {

bool AcceptModelName(const std::string& name, const CModel* models)
{
    // A name counts as free when MakeUniqueName hands it back unchanged.
    if (!models || models->MakeUniqueName(name) == name)
        return true;
    platform::messages().show("Name is not unique", "", platform::mb::Ok);
    return false;
}

std::string SuggestedParameterValue(const std::string& prompt)
{
    // Only the first "=" splits the prompt: "Gain = 10" gives "10", "A=B=3" gives "B=3", and "=5"
    // gives an empty text.
    const std::size_t equals = prompt.find('=');
    if (equals == std::string::npos || equals == 0)
        return {};
    const std::size_t start = prompt.find_first_not_of(" \t\r\n", equals + 1);
    return start == std::string::npos ? std::string() : prompt.substr(start);
}

bool AcceptParameterValue(const std::string& value)
{
    if (value.size() <= kParameterValueLimit)
        return true;
    platform::messages().show("Enter no more than " + std::to_string(kParameterValueLimit) + " characters.", "",
                              platform::mb::Ok | platform::mb::IconWarning);
    return false;
}

std::string OptimizedParameterText(const Part& part, int key)
{
    const char* name = nullptr;
    // Key 0 is an instance row, so model row 0 cannot be reached through a key.
    if (key >= 0) {
        name = part.InstanceRow(key).name;
    } else if (const PartPropertyEntry* row = part.ModelRow(-key)) {
        name = row->name;
    }
    return part.refDes + " " + (name ? name : "");
}

std::vector<std::size_t> SortedRowOrder(const std::vector<std::string>& rowTexts)
{
    std::vector<std::size_t> order;
    std::vector<std::string> listed;
    // Both lists get the same inserts, so order[i] stays the row whose text is listed[i]. If "R2"
    // sorts before "R10", the rows {"R10", "R2"} give {1, 0}.
    for (std::size_t row = 0; row < rowTexts.size(); ++row) {
        const std::size_t at = korvalen::NaturalInsertIndex(listed, rowTexts[row]);
        listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(at), rowTexts[row]);
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), row);
    }
    return order;
}

} // namespace browser
