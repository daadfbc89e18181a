/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, and offers ASCII case folding, trimming
 * and line splitting. One table drives both directions of the Windows-1252 mapping: indexed by
 * byte on the way out, searched by code point on the way back. UTF-16 input goes through UTF-8
 * first, so the replacement of characters the code page lacks is decided in one place. The UTF-8
 * readers share one decoder that checks only the bit patterns of a sequence; callers add the range
 * checks they need. The functions keep no state between calls.
 */
#include "platform/text.h"

#include <cstdint>

namespace platform {

namespace {

// Unicode code points of bytes 0x80..0x9F in Windows-1252.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Searches the table backwards, from code point to byte: 0x2122 sits at index 25 and gives 0x99.
// The result is -1 when the code page has no such character, so callers must test the sign before
// narrowing to char.
int toCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp)
            return 0x80 + i;
    return -1;
}

} // namespace

// The lead byte carries the length and the top bits, and each following byte six more: 0x20AC
// becomes E2 82 AC. The code point is not checked, so surrogates and values past 0x10FFFF must be
// handled by the caller.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf16ToCp1252(const std::vector<std::uint16_t>& units)
{
    std::string utf8;
    utf8.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        // The size test must come before units[i + 1] is read, as a high surrogate may be the last
        // unit.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Advancing i here consumes the low half, so a pair yields one character: D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            char32_t lo = units[++i];
            appendUtf8(utf8, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            utf8 += '?';
        } else {
            appendUtf8(utf8, u);
        }
    }
    return utf8ToCp1252(utf8);
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xA0)
            appendUtf8(out, kHigh[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

namespace {

// The multi-byte UTF-8 sequence at s[i]: its length and code point, or a
// length of 0 when the bytes there are not one.
struct Utf8Sequence {
    std::size_t length = 0;
    char32_t codePoint = 0;
};

// Requires i < s.size(). Overlong forms, surrogates and values past 0x10FFFF still come back with
// a length here.
Utf8Sequence utf8SequenceAt(std::string_view s, std::size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    // The count of leading one bits gives the length; ASCII and continuation bytes match no
    // pattern and give 0.
    const std::size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // Rejects a sequence cut off by the end of the text before the loop below reads its bytes.
    if (len == 0 || i + len > s.size())
        return {};
    char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return {};
        cp = (cp << 6) | (c & 0x3F);
    }
    return {len, cp};
}

} // namespace

std::size_t utf8CharacterLength(std::string_view s, std::size_t i)
{
    if (i >= s.size())
        return 0;
    if (static_cast<unsigned char>(s[i]) < 0x80)
        return 1;
    const Utf8Sequence seq = utf8SequenceAt(s, i);
    // The least code point each length may carry; below it the form is overlong.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // The length test comes first and short-circuits the rest. E0 80 80 decodes to 0 with length
    // 3, which is below 0x800, so it is refused as overlong.
    const bool wellFormed = seq.length != 0 && seq.codePoint >= kLeast[seq.length] && seq.codePoint <= 0x10FFFF &&
                            (seq.codePoint < 0xD800 || seq.codePoint > 0xDFFF);
    return wellFormed ? seq.length : 0;
}

std::string utf8ToCp1252(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            out += s[i++];
            continue;
        }
        const Utf8Sequence seq = utf8SequenceAt(s, i);
        if (seq.length == 0) {
            // Advancing by one byte only lets a valid sequence that starts at the next byte still
            // be recognised.
            out += s[i++]; // not UTF-8: keep the byte as it stands
            continue;
        }
        int mapped = toCp1252(seq.codePoint);
        // One '?' stands for the whole sequence, however many bytes it had.
        out += mapped < 0 ? '?' : static_cast<char>(mapped);
        i += seq.length;
    }
    return out;
}

std::string messageTextToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII bytes get an empty sequence and so take the single-byte branch below. C3 A9 is
        // copied unchanged, while a lone E9 is converted and also comes out as C3 A9.
        const Utf8Sequence seq = static_cast<unsigned char>(text[i]) < 0x80 ? Utf8Sequence{} : utf8SequenceAt(text, i);
        // Overlong two-byte forms (leads 0xC0, 0xC1) are Windows-1252 text.
        if (seq.length == 0 || seq.codePoint < 0x80) {
            out += cp1252ToUtf8(text.substr(i, 1));
            ++i;
            continue;
        }
        out.append(text.substr(i, seq.length));
        i += seq.length;
    }
    return out;
}

char asciiLower(char c) noexcept
{
    // Bytes from 0x80 up fall outside the range whether char is signed or not, so accented letters
    // keep their case.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
char asciiUpper(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string asciiLower(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = asciiLower(c);
    return r;
}

std::string asciiUpper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        c = asciiUpper(c);
    return r;
}

bool equalsNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// The result points into the caller's characters, so it must not outlive them. Text made up of
// blanks alone, or empty text, gives an empty view.
std::string_view trimmedView(std::string_view s, std::string_view blanks) noexcept
{
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // A non-blank byte is known to exist here, so the search from the end cannot fail.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string trimmedLeft(std::string_view s, std::string_view blanks)
{
    const std::size_t first = s.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string trimmedRight(std::string_view s, std::string_view blanks)
{
    const std::size_t last = s.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string trimmed(std::string_view s, std::string_view blanks)
{
    return std::string(trimmedView(s, blanks));
}

std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        // Skips the line feed. After an unterminated last line, start becomes size + 1, which also
        // ends the loop.
        start = end + 1;
    }
    return lines;
}

} // namespace platform
