/*
 * Turns bytes that a terminal could obey into visible \xNN text and leaves the others as they
 * stand. The escaping functions share one test for single bytes and one writer for the escape, and
 * EscapeOnOneLine and EscapedWithin build on EscapeControlBytes. The check for file formats stands
 * apart: FirstUnwritableByte finds a position, which UnwritableTextMessage turns into a refusal.
 */
#include "common/control_bytes.h"

#include "platform/text.h"

#include <algorithm>

namespace korvalen {

namespace {

// The bytes a terminal may take for a command, one at a time.
bool drivesTerminal(unsigned char b)
{
    const bool undefinedInCp1252 = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    // Tab and line feed pass here; EscapeOnOneLine handles them itself.
    return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F || undefinedInCp1252;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void appendEscapedByte(std::string& out, unsigned char b)
{
    out += "\\x";
    // The high half comes first: 0x9D gives 9 and then d.
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
}

} // namespace

std::string EscapeControlBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The mask accepts 80 to 9F as the second byte: C2 85 is escaped as a pair, while C2 A9 is
        // an ordinary character and passes. The length test keeps a final C2 from reading past the
        // end.
        const bool c1InUtf8 =
            b == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c1InUtf8) {
            appendEscapedByte(out, b);
            appendEscapedByte(out, static_cast<unsigned char>(text[++i]));
        } else if (drivesTerminal(b)) {
            appendEscapedByte(out, b);
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string EscapeOnOneLine(std::string_view text)
{
    std::string out;
    std::size_t start = 0;
    // Runs one step past the last byte so that the piece after the last tab or line feed is
    // written too. "a", tab, "b" becomes a\x09b.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\t')
            continue;
        out += EscapeControlBytes(text.substr(start, i - start));
        if (i < text.size())
            appendEscapedByte(out, static_cast<unsigned char>(text[i]));
        start = i + 1;
    }
    return out;
}

std::string EscapeNonUtf8Bytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = platform::utf8CharacterLength(text, i);
        // A length of 0 marks a byte that starts no well-formed character; taking at least one
        // byte keeps the loop moving.
        const std::size_t taken = std::max<std::size_t>(length, 1);
        const auto lead = static_cast<unsigned char>(text[i]);
        const bool c1InUtf8 = length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        const bool shown = length == 1 ? !drivesTerminal(lead) : length > 1 && !c1InUtf8;
        if (shown)
            out.append(text.substr(i, taken));
        else
            for (std::size_t k = 0; k < taken; ++k)
                appendEscapedByte(out, static_cast<unsigned char>(text[i + k]));
        i += taken;
    }
    return out;
}

std::size_t FirstUnwritableByte(std::string_view text, std::string_view alsoRefused)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F || alsoRefused.find(text[i]) != std::string_view::npos)
            return i;
    }
    return std::string_view::npos;
}

std::string ByteDescription(unsigned char byte)
{
    switch (byte) {
    case '\n': return "a line feed";
    case '\r': return "a carriage return";
    case '\t': return "a tab";
    case ' ': return "a blank";
    default: break;
    }
    if (byte < 0x20 || byte == 0x7F)
        return std::string("the control character 0x") + kHexDigits[byte >> 4] + kHexDigits[byte & 0x0F];
    return std::string("the character '") + static_cast<char>(byte) + "'";
}

std::string UnwritableTextMessage(std::string_view owner, std::string_view target, std::string_view what,
                                  std::string_view text, std::size_t at)
{
    // The position must be a real index into text, so npos has to be ruled out before the call.
    return "The " + EscapeOnOneLine(owner) + " cannot be written to the " + std::string(target) + ": its " +
           std::string(what) + " \"" + EscapeOnOneLine(text) + "\" holds " +
           ByteDescription(static_cast<unsigned char>(text[at])) + ", which the format has no way to write.";
}

std::string EscapedWithin(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return EscapeControlBytes(text);
    std::size_t cut = bytes;
    // text[cut] is the first byte left out. With "aé" (61 C3 A9) and a limit of 2, it is A9, so
    // the cut moves back to 1 and the result is "a...".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    // The limit counts source bytes; escapes and the dots can make the result longer.
    return EscapeControlBytes(text.substr(0, cut)) + "...";
}

} // namespace korvalen
