// Names that the dialogs write into command-script text (vector and plot
// names read from a data source or typed by the user). A name goes into a
// script only as one plain word: the word reader would otherwise split it,
// take a quote or a brace as the start of more text, or read the rest of a
// line as part of it, and a line break would start a command of its own.
#pragma once

#include <string>
#include <string_view>

namespace viewerdlg {

// Whether the name stands as one word in a script line: not empty, at most
// kMostScriptNameLength bytes, no blank, control character, quote, brace,
// semicolon, "=", "$", "!", "\", "&", "|", "<" or ">", no comma outside
// brackets, and balanced round and square brackets.
bool IsScriptName(std::string_view name);
inline constexpr std::size_t kMostScriptNameLength = 255;

// The message that refuses a name for a script.
std::string ScriptNameRefusal(std::string_view name);

} // namespace viewerdlg
