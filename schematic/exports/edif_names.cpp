/*
 * Turns names from the drawing into text that an EDIF file accepts. LegalForm replaces forbidden
 * characters, and EdifNameTable builds on it, remembering the identifier given to each name and,
 * in capitals, the identifiers already in use. Legal and Definition share that table, so a
 * definition and its references agree whichever is written first. The other functions are
 * conversions that keep no state.
 */
#include "schematic/exports/edif_names.h"

#include "symbols/shape_text.h"

#include <cctype>

namespace schematic {
namespace {

// Plain range tests do not depend on the locale and also work for bytes above 127, which may be
// negative as char.
bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsNameCharacter(char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// The name with every character EDIF does not allow made '_', and '&'
// in front unless it begins with a letter.
std::string LegalForm(const std::string& name)
{
    std::string legal;
    if (name.empty() || !IsAsciiLetter(name.front()))
        legal = "&";
    for (char c : name)
        legal += IsNameCharacter(c) ? c : '_';
    // Only an empty name leaves a lone '&', which is no identifier, so it becomes "&_". A name
    // such as "7A" has already become "&7A".
    if (legal == "&")
        legal += '_';
    return legal;
}

} // namespace

std::string EdifCapitals(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string EdifQuoted(std::string_view text)
{
    return "\"" + symbols::EdifString(text) + "\"";
}

bool IsEdifIdentifier(std::string_view text)
{
    if (text.empty())
        return false;
    std::size_t first = 0;
    if (text.front() == '&') {
        if (text.size() == 1)
            return false;
        first = 1;
    } else if (!IsAsciiLetter(text.front())) {
        return false;
    }
    for (std::size_t i = first; i < text.size(); ++i)
        if (!IsNameCharacter(text[i]))
            return false;
    return true;
}

const std::string& EdifNameTable::Legal(const std::string& name)
{
    auto found = m_legalOf.find(name);
    if (found != m_legalOf.end())
        return found->second;
    const std::string base = LegalForm(name);
    std::string legal = base;
    // The suffix starts at 2 and grows until the capitals are free: after "A.B" has taken A_B, the
    // name "a-b" first yields a_b, which clashes, and so gets a_b_2.
    for (int k = 2; m_taken.count(EdifCapitals(legal)) != 0; ++k)
        legal = base + "_" + std::to_string(k);
    m_taken.insert(EdifCapitals(legal));
    // The returned reference stays valid when later names are added, since a rehash of an
    // unordered_map does not move its elements.
    return m_legalOf.emplace(name, legal).first->second;
}

void EdifNameTable::Reserve(std::size_t names)
{
    m_legalOf.reserve(names);
    m_taken.reserve(names);
}

std::string EdifNameTable::Definition(const std::string& name)
{
    const std::string& legal = Legal(name);
    // A legal name that clashed with an earlier one also needs the rename clause: "ab" after "AB"
    // is written as (rename ab_2 "ab").
    if (legal == name)
        return legal;
    return "(rename " + legal + " " + EdifQuoted(name) + ")";
}

std::string EdifDrawingName(const std::string& title)
{
    const std::size_t dot = title.rfind('.');
    return EdifCapitals(dot == std::string::npos || dot == 0 ? title : title.substr(0, dot));
}

std::string EdifViewName(const std::string& configuration)
{
    std::string name = configuration;
    for (std::size_t i = 1; i < name.size(); ++i)
        if (name[i] == ' ')
            name[i] = '_';
    return EdifCapitals(name);
}

std::string EdifNodeName(const std::string& nodeName)
{
    std::string name = nodeName;
    for (char& c : name)
        if (c == '.')
            c = '_';
    return EdifCapitals(name);
}

std::string EdifOrientationName(int code)
{
    static constexpr const char* kNames[] = {"R0", "R270", "R180", "R90", "", "MY", "MXR90", "MX", "MYR90"};
    return code >= 0 && code <= 8 ? kNames[code] : "";
}

std::string EdifSymbolSource(const std::string& key)
{
    const std::size_t dot = key.find('.');
    if (dot == std::string::npos || dot == 0)
        return key;
    // The search runs backwards from the '.', so it finds the separator before the library's file
    // name and not the one before the symbol: C:\lib\amp.lib\X gives amp.lib\X.
    const std::size_t slash = key.rfind('\\', dot);
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

} // namespace schematic
