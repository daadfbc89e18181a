/*
 * Parses the text of a number field, trimmed of blanks and tabs, and returns the value only when
 * the whole text is a number within the bounds; otherwise it beeps, shows the allowed range and
 * returns nothing.
 */
#include "schematic/dialogs/digits.h"

#include "platform/message_service.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace schematic {

namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void RefuseRange(const std::string& what, const std::string& lo, const std::string& hi)
{
    platform::messages().beep(platform::mb::IconWarning);
    platform::messages().show("Please enter " + what + " between " + lo + " and " + hi + ".", "Dravmont",
                              platform::mb::IconWarning);
}

std::string Shown(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

std::optional<int> IntegerInRange(const std::string& text, int lo, int hi)
{
    const std::string t = Trimmed(text);
    int value = 0;
    // from_chars stops at the first character it cannot use, so 12x and 3.5 leave end short of the
    // text and are refused; an overflowing number is refused through error.
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size() || value < lo || value > hi) {
        RefuseRange("an integer", std::to_string(lo), std::to_string(hi));
        return std::nullopt;
    }
    return value;
}

std::optional<double> NumberInRange(const std::string& text, double lo, double hi)
{
    const std::string t = Trimmed(text);
    char* end = nullptr;
    // strtod also accepts inf and nan and turns overflow into infinity, hence the isfinite test
    // below.
    const double value = t.empty() ? 0.0 : std::strtod(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(value) || value < lo || value > hi) {
        RefuseRange("a number", Shown(lo), Shown(hi));
        return std::nullopt;
    }
    return value;
}

} // namespace schematic
