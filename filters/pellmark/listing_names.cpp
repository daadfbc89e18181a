#include "filters/pellmark/listing_names.h"

#include "filters/plotimage/plot_image.h"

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
    // One naming rule for the whole suite; a subcircuit's vector
    // ("x1:vdb(3)") takes the unit of its own name.
    const std::size_t path = name.rfind(':');
    const std::string_view own = path == std::string_view::npos ? name : name.substr(path + 1);
    return static_cast<std::int32_t>(unitCodeForName(std::string(own)));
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
