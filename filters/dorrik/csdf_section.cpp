/*
 * Turns the text of CSDF section lines into header fields, quoted names and units. Header lines
 * pass through a quote-aware keyword search into a CsdfHeader that gathers values over repeated
 * calls, while list lines are split into their quoted texts. The name helpers agree on one rule: a
 * last character below 0x21 is a flag. Apart from the header being filled, no state is kept
 * between calls.
 */
#include "filters/dorrik/csdf_section.h"

#include "platform/text.h"

#include <array>

namespace filters {

namespace {

bool isNameChar(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The position of keyword as a word of its own outside quoted values, or
// npos. A keyword inside a longer word (TITLE in SUBTITLE) or inside another
// keyword's value does not count.
std::size_t findKeyword(std::string_view line, std::string_view keyword) noexcept
{
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Quote state is tracked from the line's start, so in TITLE='DATE' the word DATE is
        // skipped as part of a value.
        if (line[i] == '\'') {
            quoted = !quoted;
            continue;
        }
        // compare() clips at the line's end, so a keyword cut off there simply differs.
        if (quoted || line.compare(i, keyword.size(), keyword) != 0)
            continue;
        const std::size_t after = i + keyword.size();
        if ((i == 0 || !isNameChar(line[i - 1])) && (after >= line.size() || !isNameChar(line[after])))
            return i;
    }
    return std::string_view::npos;
}

// The keyword's value: the text between the next two single quotes after it.
bool keywordValue(std::string_view line, std::string_view keyword, std::string& value)
{
    const std::size_t at = findKeyword(line, keyword);
    if (at == std::string_view::npos)
        return false;
    const std::size_t open = line.find('\'', at + keyword.size());
    if (open == std::string_view::npos)
        return false;
    const std::size_t close = line.find('\'', open + 1);
    if (close == std::string_view::npos)
        return false;
    // Assigned only once both quotes are found; on failure the caller's earlier value stays. An
    // empty pair '' still succeeds, with an empty value.
    value.assign(line.substr(open + 1, close - open - 1));
    return true;
}

} // namespace

std::string_view bareName(std::string_view entry) noexcept
{
    // Removes one character at most. The cast keeps bytes from 0x80 up from turning negative where
    // char is signed and passing for flags.
    if (!entry.empty() && static_cast<unsigned char>(entry.back()) < 0x21)
        entry.remove_suffix(1);
    return entry;
}

std::string_view trimmedName(std::string_view name) noexcept
{
    while (!name.empty() && static_cast<unsigned char>(name.front()) < 0x21)
        name.remove_prefix(1);
    while (!name.empty() && static_cast<unsigned char>(name.back()) < 0x21)
        name.remove_suffix(1);
    return name;
}

void parseHeaderLine(std::string_view line, CsdfHeader& h)
{
    line = platform::trimmedView(line);
    // With |= the call still runs once the flag is set, so a later line replaces the value and a
    // line without the keyword does not clear the flag.
    h.hasSource |= keywordValue(line, "SOURCE", h.source);
    if (!h.hasTitle)
        h.hasTitle = keywordValue(line, "TITLE", h.title);
    keywordValue(line, "DATE", h.date);
    keywordValue(line, "TIME", h.time);
    h.hasAnalysis |= keywordValue(line, "ANALYSIS", h.analysis);
    keywordValue(line, "COMPLEXVALUES", h.complexValues);
    h.hasNodes |= keywordValue(line, "NODES", h.nodes);
    h.hasSweepVar |= keywordValue(line, "SWEEPVAR", h.sweepVar);
    keywordValue(line, "SWEEPMODE", h.sweepMode);
    keywordValue(line, "XBEGIN", h.xBegin);
    keywordValue(line, "XEND", h.xEnd);
}

void takeQuotedTexts(std::string_view line, QuotedTexts& out)
{
    out.texts.clear();
    out.testPointNext.clear();
    while (line.size() > 1) {
        const std::size_t open = line.find('\'');
        if (open == std::string_view::npos)
            break;
        const std::size_t close = line.find('\'', open + 1);
        if (close == std::string_view::npos)
            break;
        out.texts.emplace_back(line.substr(open + 1, close - open - 1));
        // For 'a';'b' the texts are a and b, with marks true and false. Both vectors grow
        // together, so an index fits either.
        out.testPointNext.push_back(close + 1 < line.size() && line[close + 1] == ';');
        line.remove_prefix(close + 1);
    }
}

std::string unitByName(std::string_view name)
{
    // An empty name gives '\0', which falls to "Unknown".
    const char first = name.empty() ? '\0' : platform::asciiLower(name.front());
    switch (first) {
    case 'i': return "Amperes";
    case 'v': return "Volts";
    case 'w': return "Watts";
    default: return "Unknown";
    }
}

std::int32_t unitCodeOf(std::string_view unit)
{
    struct Code {
        std::string_view text;
        std::int32_t code;
    };
    static constexpr std::array<Code, 6> kCodes{{
        {"amps", 1},
        {"amperes", 1},
        {"volts", 2},
        {"watts", 7},
        {"seconds", 3},
        {"hertz", 4},
    }};
    // The whole text must match, ignoring case: "VOLTS" gives 2, but "Volt" gives 0, as does the
    // "Unknown" of unitByName().
    for (const Code& c : kCodes)
        if (platform::equalsNoCase(unit, c.text))
            return c.code;
    return 0;
}

} // namespace filters
