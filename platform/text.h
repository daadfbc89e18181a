// Stored text is Windows-1252 bytes in std::string, kept byte for byte. The
// user interface and the file system speak UTF-8; the conversions live here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Windows-1252 bytes to UTF-8. The five bytes that code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so
// that every byte string survives a round trip.
std::string cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252. Characters the code page cannot hold become '?';
// malformed UTF-8 bytes are taken as Windows-1252 bytes as they stand.
std::string utf8ToCp1252(std::string_view utf8);

// A message text as it is shown, in UTF-8. Message texts are Windows-1252
// bytes, but a native path (UTF-8) is often put into one as it stands: each
// well-formed multi-byte UTF-8 sequence is kept as it is, every other byte
// read as Windows-1252, so that both show as they were meant.
std::string messageTextToUtf8(std::string_view text);

// The length of the well-formed UTF-8 character at s[i] (1 for an ASCII
// byte), or 0 when the bytes there are none: a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate or a code point past
// U+10FFFF.
std::size_t utf8CharacterLength(std::string_view s, std::size_t i);

// Appends one Unicode code point to a UTF-8 string.
void appendUtf8(std::string& out, char32_t cp);

// UTF-16 code units to Windows-1252 (as utf8ToCp1252); unpaired surrogates
// become '?'.
std::string utf16ToCp1252(const std::vector<std::uint16_t>& units);

// Every line of text as it stands, blank lines too; only the carriage return
// before a line feed goes. A text that ends with a line feed has no empty
// last line.
std::vector<std::string> linesOf(std::string_view text);

// ASCII-only case folding, as stored names are compared.
char asciiLower(char c) noexcept;
char asciiUpper(char c) noexcept;
std::string asciiLower(std::string_view s);
std::string asciiUpper(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b) noexcept;

// The bytes a text's ends are trimmed of unless a caller names others.
inline constexpr std::string_view kTrimBlanks = " \t\r\n";
// s without the bytes of `blanks` at its start, at its end, or at both.
std::string trimmedLeft(std::string_view s, std::string_view blanks = kTrimBlanks);
std::string trimmedRight(std::string_view s, std::string_view blanks = kTrimBlanks);
std::string trimmed(std::string_view s, std::string_view blanks = kTrimBlanks);
// The same as trimmed, as a view into s.
std::string_view trimmedView(std::string_view s, std::string_view blanks = kTrimBlanks) noexcept;

} // namespace platform
