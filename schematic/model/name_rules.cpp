/*
 * Decides whether text is acceptable as a name and words the refusal when it is not. CheckNodeName
 * returns the first broken rule as data and NodeNameMessage turns that into text, while the other
 * message functions return their text directly, empty for a pass. IsCommandSafeName builds on
 * CheckNodeName: it splits a hierarchical name and puts each part through a stricter test. The
 * functions keep no state, and those returning a string_view point into the caller's characters,
 * so the result must not outlive the argument's storage.
 */
#include "schematic/model/name_rules.h"

#include <algorithm>
#include <cctype>

namespace schematic {

namespace {

// Plain comparisons keep the test independent of the locale and defined for negative char values,
// which std::isdigit does not accept.
bool IsNameDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Characters that the command languages of the simulator and the viewer
// give a meaning of their own, beyond the reserved set of node names.
constexpr std::string_view kCommandMeaningful = "\"()[]{}$`!#%?";

bool NodePartIsSafe(std::string_view part)
{
    // The node rules alone would let tabs, line ends and double quotes through, since none of
    // these is in the reserved set; the scan below stops them, along with bytes outside printable
    // ASCII.
    if (!CheckNodeName(part).ok())
        return false;
    return std::all_of(part.begin(), part.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7f && kCommandMeaningful.find(c) == std::string_view::npos;
    });
}

bool DevicePartIsSafe(std::string_view part)
{
    if (part.empty() || !IsAsciiLetter(part.front()))
        return false;
    return std::all_of(part.begin(), part.end(), [](char c) { return IsAsciiLetter(c) || IsNameDigit(c) || c == '_'; });
}

} // namespace

NameCheck CheckNodeName(std::string_view name)
{
    if (name.empty())
        return {NameFault::Empty, 0};
    const std::size_t reserved = name.find_first_of(kReservedNameChars);
    if (reserved != std::string_view::npos)
        return {NameFault::ReservedCharacter, name[reserved]};
    // "123" passes and "12a" fails. The reserved test has already run, so "1+2" is reported for
    // its '+' and not for its leading digit.
    if (IsNameDigit(name.front()) && !std::all_of(name.begin(), name.end(), IsNameDigit))
        return {NameFault::LeadingDigit, 0};
    if (name.size() > kMaxNodeNameLength)
        return {NameFault::TooLong, 0};
    return {};
}

std::string NodeNameMessage(const NameCheck& check)
{
    switch (check.fault) {
    case NameFault::None: return {};
    case NameFault::Empty: return "The name may not be empty.";
    case NameFault::ReservedCharacter:
        if (check.character == ' ')
            return "The name may not contain a space.";
        return std::string("The name may not contain a '") + check.character + "' character.";
    case NameFault::LeadingDigit: return "A name beginning with a digit must contain only digits.";
    case NameFault::TooLong:
        return "The name may not contain more than " + std::to_string(kMaxNodeNameLength) + " characters.";
    }
    return {};
}

bool CanShowNodeName(std::string_view name)
{
    if (name.empty())
        return false;
    if (name.size() >= 4)
        return true;
    return !std::all_of(name.begin(), name.end(), IsNameDigit);
}

std::string EmptyNameMessage(std::string_view name)
{
    return name.empty() ? "Enter a name or press Cancel." : std::string();
}

std::string ForbiddenCharMessage(std::string_view name, std::string_view forbidden, std::string_view label)
{
    const std::size_t at = name.find_first_of(forbidden);
    if (at == std::string_view::npos)
        return {};
    const std::string subject = label.empty() ? std::string("The name") : std::string(label);
    if (name[at] == ' ')
        return subject + " may not contain spaces.";
    return subject + " may not contain a '" + name[at] + "' character.";
}

std::string LeadingDigitMessage(std::string_view name)
{
    if (name.empty() || !IsNameDigit(name.front()) || std::all_of(name.begin(), name.end(), IsNameDigit))
        return {};
    return "A name beginning with a digit must contain only digits.";
}

std::string RangeMessage(long long value, long long minimum, long long maximum, std::string_view label)
{
    if (value >= minimum && value <= maximum)
        return {};
    return std::string(label) + " must be in the range " + std::to_string(minimum) + " to " + std::to_string(maximum) +
           ".";
}

bool GroundNameRefused(std::int32_t node, std::string_view name)
{
    return node != 0 && name == kGroundNodeName;
}

// "A.B.3" splits at the last dot only: this gives "A.B." and MemberPart gives "3", so the two
// joined give the name back.
std::string_view HierarchicalPart(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot + 1);
}

std::string_view MemberPart(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

BusNameCheck ApplyBusRule(std::string_view current, std::string_view typed)
{
    // An unchanged name passes before the rules are applied, so a name the node already has is
    // accepted even where the same text would be refused as a new one.
    if (typed == current)
        return {{}, std::string(typed)};
    const std::string_view bus = HierarchicalPart(current);
    if (bus.empty()) {
        if (typed.find('.') != std::string_view::npos)
            return {"The name must not contain a '.' character.", std::string(typed)};
        return {{}, std::string(typed)};
    }
    if (typed.empty() || typed.back() == '.')
        return {"The name must not end with a '.' character.", std::string(typed)};
    // A bus typed by the user is dropped: with "DATA.3" as the current name, both "7" and "X.7"
    // give "DATA.7". The test above guarantees that the member part is not empty.
    return {{}, std::string(bus) + std::string(MemberPart(typed))};
}

bool IsCommandSafeName(std::string_view name, CommandNameUse use)
{
    if (name.empty() || name.size() > kMaxCommandNameLength)
        return false;
    std::size_t start = 0;
    while (true) {
        // The split must come before the part checks, because ':' is a reserved character and
        // CheckNodeName would refuse "out:x1" as a whole. It also makes the node length limit
        // apply to each part.
        const std::size_t dot = name.find_first_of(".:", start);
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        const bool safe = use == CommandNameUse::Node ? NodePartIsSafe(part) : DevicePartIsSafe(part);
        if (!safe)
            return false;
        if (dot == std::string_view::npos)
            return true;
        // After a trailing separator start equals the size, which substr accepts; the part is then
        // empty and fails, so "r1." is refused.
        start = dot + 1;
    }
}

std::string RefusedNameMessage(std::string_view name)
{
    std::string shown;
    // A refused name may be overlong or hold line ends, so the text is cut and control characters
    // are replaced: an 'a', a line feed and a 'b' appear as "a?b".
    for (char c : name.substr(0, kMaxCommandNameLength)) {
        const auto u = static_cast<unsigned char>(c);
        shown += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return "The name '" + shown + "' cannot be sent to the simulator or the waveform viewer.";
}

} // namespace schematic
