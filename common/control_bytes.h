// Text from files shown on a terminal or in a message box: the bytes that a
// terminal would take for commands are written out rather than sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvalen {

// The text with every byte that could drive a terminal written as \xNN (two
// lower-case hex digits): the control bytes but the tab and the line feed,
// DEL, the five bytes Windows-1252 leaves undefined (shown as C1 controls),
// and both bytes of a C1 control written in UTF-8 (C2 80 to C2 9F).
std::string EscapeControlBytes(std::string_view text);

// The first `bytes` bytes of the text, escaped as above, with "..." after
// them when the text was longer; the cut goes before a UTF-8 character's
// continuation bytes, never inside the character.
std::string EscapedWithin(std::string_view text, std::size_t bytes);

} // namespace korvalen
