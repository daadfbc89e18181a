#include "common/control_bytes.h"

namespace korvalen {

namespace {

// The bytes a terminal may take for a command, one at a time.
bool drivesTerminal(unsigned char b)
{
    const bool undefinedInCp1252 = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F || undefinedInCp1252;
}

void appendEscapedByte(std::string& out, unsigned char b)
{
    constexpr char kHexDigits[] = "0123456789abcdef";
    out += "\\x";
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

std::string EscapedWithin(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return EscapeControlBytes(text);
    std::size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return EscapeControlBytes(text.substr(0, cut)) + "...";
}

} // namespace korvalen
