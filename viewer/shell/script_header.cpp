/*
 * Splits a script's first line into hot character or hot key and prompt, turns key texts into
 * virtual-key codes, and divides prompts into status text and tool tip. The parser only cuts the
 * text out; whether a hot character or key can be used is decided later, by ParseHotKeyName and by
 * ScriptMenus.
 */
#include "viewer/shell/script_header.h"

#include "platform/text.h"

#include <array>

namespace viewershell {
namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::size_t skip_blanks(std::string_view line, std::size_t at)
{
    while (at < line.size() && is_blank(line[at]))
        ++at;
    return at;
}

bool begins_no_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

struct KeyName {
    const char* name;
    int vkey;
};

// In matching order: "F10" before "F1", so that F10 is not taken for F1.
constexpr std::array<KeyName, 18> kKeyNames{{{"PgUp", vk::PgUp},
                                             {"PgDn", vk::PgDn},
                                             {"Up", vk::Up},
                                             {"Down", vk::Down},
                                             {"Left", vk::Left},
                                             {"Right", vk::Right},
                                             {"F10", vk::F1 + 9},
                                             {"F11", vk::F1 + 10},
                                             {"F12", vk::F1 + 11},
                                             {"F1", vk::F1},
                                             {"F2", vk::F1 + 1},
                                             {"F3", vk::F1 + 2},
                                             {"F4", vk::F1 + 3},
                                             {"F5", vk::F1 + 4},
                                             {"F6", vk::F1 + 5},
                                             {"F7", vk::F1 + 6},
                                             {"F8", vk::F1 + 7},
                                             {"F9", vk::F1 + 8}}};

} // namespace

ScriptHeader ParseScriptFirstLine(std::string_view line)
{
    ScriptHeader header;
    std::size_t at = skip_blanks(line, 0);
    if (at >= line.size() || (line[at] != '*' && line[at] != ';'))
        return header;
    ++at;
    // The "&" must follow the comment mark directly: "*&q Plot" gives 'q' and the prompt "Plot",
    // while "* &q Plot" has no hot character and the prompt "&q Plot". An "&" before a space also
    // stays in the prompt.
    if (at + 1 < line.size() && line[at] == '&' && line[at + 1] != ' ') {
        header.hotChar = line[at + 1];
        at += 2;
    } else if (at < line.size() && line[at] == '{') {
        std::size_t close = line.find('}', at + 1);
        if (close == std::string_view::npos)
            return header;
        // "{Shift F3}" gives "Shift F3". Empty braces give an empty text, not an absent one, so
        // the caller still sees a key request.
        header.hotKey = std::string(line.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    // When only blanks remain, skip_blanks returns the line's size, which substr accepts and
    // answers with an empty prompt.
    header.prompt = std::string(line.substr(skip_blanks(line, at)));
    return header;
}

std::optional<HotKeyName> ParseHotKeyName(std::string_view text)
{
    HotKeyName key;
    if (begins_no_case(text, "Shift ")) {
        key.shifted = true;
        text.remove_prefix(6);
    }
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    for (const KeyName& entry : kKeyNames) {
        if (begins_no_case(text, entry.name)) {
            key.vkey = entry.vkey;
            // The table's spelling replaces the script's, so "pgup" becomes "PgUp"; ScriptMenus
            // looks this name up in its reserved sets, where case counts.
            key.name = entry.name;
            return key;
        }
    }
    return std::nullopt;
}

std::string PromptWithToolTip(std::string text)
{
    std::size_t pair = text.find("\\n");
    // Only the first pair is replaced; later ones stay as a backslash and an "n".
    if (pair != std::string::npos && pair > 0)
        text.replace(pair, 2, "\n");
    return text;
}

std::string PromptStatusText(const std::string& prompt)
{
    std::size_t lf = prompt.find('\n');
    // "Plot\nDraws all traces" shows "Plot" here and leaves "Draws all traces" to PromptToolTip.
    return (lf == std::string::npos || lf == 0) ? prompt : prompt.substr(0, lf);
}

std::string PromptToolTip(const std::string& prompt)
{
    std::size_t lf = prompt.find('\n');
    return lf == std::string::npos ? std::string() : prompt.substr(lf + 1);
}

} // namespace viewershell
