// The first line of a script file: a comment ("*" or ";") that may give the
// script a hot character ("&q"), a hot key ("{Shift F3}"), a status-bar
// prompt and a tool tip (after a backslash-n pair), and the names of the keys
// a script may take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace viewershell {

struct ScriptHeader {
    std::optional<char> hotChar;       // the character after "&" (not yet checked)
    std::optional<std::string> hotKey; // the text between the braces
    std::string prompt;                // what is left of the line, blanks skipped
};

// Reads a first line (its line end already dropped). A line that is no
// comment, and a brace without its closing brace, give nothing.
ScriptHeader ParseScriptFirstLine(std::string_view line);

// Virtual-key codes of the keys a script may take.
namespace vk {
constexpr int PgUp = 33;
constexpr int PgDn = 34;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int F1 = 112; // F2 to F12 follow
} // namespace vk

struct HotKeyName {
    int vkey = 0;
    bool shifted = false;
    std::string name; // as the key table spells it ("PgUp", "F10")
    // "F5" or "Shift + F5", as the menu shows it.
    std::string Text() const { return shifted ? "Shift + " + name : name; }
};

// A hot-key text of more than one character: an optional "Shift " (any
// case), blanks, then the first key name it begins with. nullopt when no
// name matches.
std::optional<HotKeyName> ParseHotKeyName(std::string_view text);

// A prompt text whose first backslash-n pair (at a position above 0) becomes
// a line feed: status text, line feed, tool tip.
std::string PromptWithToolTip(std::string text);

// The status-bar part of a prompt (before its first line feed, unless that
// is its first character) and its tool tip (after it; empty when none).
std::string PromptStatusText(const std::string& prompt);
std::string PromptToolTip(const std::string& prompt);

} // namespace viewershell
