/*
 * Turns printed names into the form clients see, finds a client's name among the printed ones and
 * sorts names into category bits. The lookup applies the same conversion to the candidates, so
 * either form leads back to the printed spelling; the category bits rest on the unit code, which
 * comes from the plot-image naming rule.
 */
#include "filters/pellmark/listing_names.h"

#include "filters/plotimage/plot_image.h"
#include "platform/text.h"

namespace filters {
namespace {

bool namesStartWith(std::string_view text, std::string_view prefix)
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
    if (!namesStartWith(printed, "@") || printed.size() < 4 || printed.back() != ']')
        return std::string(printed);
    const std::size_t open = printed.find('[');
    // Empty brackets are refused: in "@m1[]" the '[' is at 3, and 3 + 2 reaches the size 5.
    if (open == std::string_view::npos || open + 2 >= printed.size())
        return std::string(printed);
    // For "@m1[id]" (size 7, '[' at 3) this takes 2 characters from 4, "id"; the device "m1"
    // follows in parentheses: "id(m1)".
    std::string out(printed.substr(open + 1, printed.size() - open - 2));
    out += '(';
    out += printed.substr(1, open - 1);
    out += ')';
    return out;
}

const std::string* findPrintedName(const std::vector<std::string>& printed, std::string_view name)
{
    for (const std::string& candidate : printed)
        if (platform::equalsNoCase(candidate, name))
            return &candidate;
    // A second pass, so that a name equal as printed wins over an earlier one that matches only in
    // its client form.
    for (const std::string& candidate : printed)
        if (platform::equalsNoCase(clientNameForm(candidate), name))
            return &candidate;
    return nullptr;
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
    // The path bit adds to the unit's bit: "x1:v(3)" with unit code 2 gives 0x08 | 0x01 = 0x09.
    std::uint32_t bits = contains(name, ":") ? listing_category::Subcircuits : 0;
    switch (listingUnitCode(name)) {
    case 1: return bits | listing_category::Currents;
    case 2: return bits | listing_category::Voltages;
    case 7: return bits | listing_category::Powers;
    default: return bits | listing_category::Other;
    }
}

} // namespace filters
