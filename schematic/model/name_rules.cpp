#include "schematic/model/name_rules.h"

#include <algorithm>
#include <cctype>

namespace schematic {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters that the command languages of the simulator and the viewer
// give a meaning of their own, beyond the reserved set of node names.
constexpr std::string_view kCommandMeaningful = "\"()[]{}$`!#%?";

bool NodePartIsSafe(std::string_view part)
{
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
    return std::all_of(part.begin(), part.end(), [](char c) { return IsAsciiLetter(c) || IsDigit(c) || c == '_'; });
}

} // namespace

NameCheck CheckNodeName(std::string_view name)
{
    if (name.empty())
        return {NameFault::Empty, 0};
    const std::size_t reserved = name.find_first_of(kReservedNameChars);
    if (reserved != std::string_view::npos)
        return {NameFault::ReservedCharacter, name[reserved]};
    if (IsDigit(name.front()) && !std::all_of(name.begin(), name.end(), IsDigit))
        return {NameFault::LeadingDigit, 0};
    if (name.size() > kMaxNodeNameLength)
        return {NameFault::TooLong, 0};
    return {};
}

std::string NodeNameMessage(const NameCheck& check)
{
    switch (check.fault) {
    case NameFault::None:
        return {};
    case NameFault::Empty:
        return "The name may not be empty.";
    case NameFault::ReservedCharacter:
        if (check.character == ' ')
            return "The name may not contain a space.";
        return std::string("The name may not contain a '") + check.character + "' character.";
    case NameFault::LeadingDigit:
        return "A name beginning with a digit must contain only digits.";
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
    return !std::all_of(name.begin(), name.end(), IsDigit);
}

bool IsCommandSafeName(std::string_view name, CommandNameUse use)
{
    if (name.empty() || name.size() > kMaxCommandNameLength)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find_first_of(".:", start);
        const std::string_view part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        const bool safe = use == CommandNameUse::Node ? NodePartIsSafe(part) : DevicePartIsSafe(part);
        if (!safe)
            return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

std::string RefusedNameMessage(std::string_view name)
{
    std::string shown;
    for (char c : name.substr(0, kMaxCommandNameLength)) {
        const auto u = static_cast<unsigned char>(c);
        shown += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return "The name '" + shown + "' cannot be sent to the simulator or the waveform viewer.";
}

} // namespace schematic
