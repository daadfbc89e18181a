#include "filters/pellmark/listing_names.h"

#include "platform/text.h"

namespace filters {
namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::int32_t decibelCode(std::string_view lower)
{
    if (lower.size() > 3 && lower[3] == 'v')
        return 21;
    if ((lower.size() > 3 && lower[3] == 'i') || contains(lower, "[i]"))
        return 20;
    return 19;
}

} // namespace

std::string clientNameForm(std::string_view printed)
{
    if (!startsWith(printed, "@"))
        return std::string(printed);
    const std::size_t open = printed.find('[');
    if (open == std::string_view::npos || open == 0)
        return std::string(printed);
    const std::size_t close = printed.find(']', open);
    if (close == std::string_view::npos)
        return std::string(printed);
    std::string out(printed.substr(open + 1, close - open - 1));
    out += '(';
    out += printed.substr(1, open - 1);
    out += ')';
    return out;
}

std::string deviceParameterForm(std::string_view client)
{
    if (startsWith(client, "V"))
        return std::string(client);
    const std::size_t open = client.find('(');
    if (open == std::string_view::npos || open == 0)
        return std::string(client);
    const std::size_t close = client.find(')', open);
    if (close == std::string_view::npos)
        return std::string(client);
    std::string out = "@";
    out += client.substr(open + 1, close - open - 1);
    out += '[';
    out += client.substr(0, open);
    out += ']';
    return out;
}

std::int32_t listingUnitCode(std::string_view name)
{
    // A subcircuit's vector ("x1:v(3)") has the unit of its own name.
    const std::size_t path = name.rfind(':');
    const std::string lower = platform::asciiLower(path == std::string_view::npos ? name : name.substr(path + 1));
    if (lower == "time")
        return 3;
    if (lower == "frequency")
        return 4;
    if (lower == "inoise" || lower == "onoise")
        return 0;
    if (startsWith(lower, "v"))
        return startsWith(lower, "vp") ? 24 : startsWith(lower, "vdb") ? 21 : 2;
    if (startsWith(lower, "i"))
        return startsWith(lower, "ip") ? 24 : startsWith(lower, "idb") ? 20 : 1;
    if (startsWith(lower, "db("))
        return decibelCode(lower);
    if (startsWith(lower, "phase(") || startsWith(lower, "ph("))
        return 24;
    if (startsWith(lower, "p(") || contains(lower, "[p]"))
        return 7;
    if (contains(lower, "[i]") || contains(lower, "(i"))
        return 1;
    if (contains(lower, "(v"))
        return 2;
    return 0;
}

std::uint32_t listingCategoryBits(std::string_view name)
{
    std::uint32_t bits = contains(name, ":") ? listing_category::Subcircuits : 0;
    switch (listingUnitCode(name)) {
    case 1:
        return bits | listing_category::Currents;
    case 2:
        return bits | listing_category::Voltages;
    case 7:
        return bits | listing_category::Powers;
    default:
        return bits | listing_category::Other;
    }
}

} // namespace filters
