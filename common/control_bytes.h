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

// A name on one line of a message: escaped as EscapeControlBytes does, and
// its tabs and line feeds written out too.
std::string EscapeOnOneLine(std::string_view text);

// A program's answer as a message shows it: escaped as EscapeControlBytes
// does, and every byte that is no part of a well-formed UTF-8 character
// (binary data, a stray byte of another code page) written as \xNN too, so
// that the message shows the bytes the program wrote.
std::string EscapeNonUtf8Bytes(std::string_view text);

// Where a name written into a line-based file would break its line: the
// first control byte (below 0x20, or DEL) of the text or byte of
// `alsoRefused`; npos when there is none.
std::size_t FirstUnwritableByte(std::string_view text, std::string_view alsoRefused = {});

// A byte as a message names it: "a line feed", "a carriage return", "a tab",
// "a blank", "the control character 0x07", "the character '['".
std::string ByteDescription(unsigned char byte);

// The refusal of a text that FirstUnwritableByte found a byte in (at):
// "The <owner> cannot be written to the <target>: its <what> "<text>" holds
// <the byte>, which the format has no way to write.", owner and text escaped
// as EscapeOnOneLine does.
std::string UnwritableTextMessage(std::string_view owner, std::string_view target, std::string_view what,
                                  std::string_view text, std::size_t at);

// The first `bytes` bytes of the text, escaped as above, with "..." after
// them when the text was longer; the cut goes before a UTF-8 character's
// continuation bytes, never inside the character.
std::string EscapedWithin(std::string_view text, std::size_t bytes);

} // namespace korvalen
