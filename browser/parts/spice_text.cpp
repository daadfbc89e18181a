/*
 * Reads and rewrites SPICE netlist text. ScanToken and ReadNetlistToken walk a zero-terminated
 * text through a cursor passed by reference, so calling them again with the same cursor yields the
 * words in order; ParseHelpLine and FindToleranceLine are built on them. GetSpiceStatement and
 * RemoveSpiceComments go through the text once, keeping the index of the last line end and a
 * comment flag, and judge a character by whether it directly follows that line end. WrapSpiceLine
 * works the other way and cuts long lines at blanks into "+" lines. Small helpers for comparing,
 * rounding, quoting and copying stand beside these.
 */
#include "browser/parts/spice_text.h"

#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace browser {

namespace {

bool IsBlankOrTab(char c) noexcept
{
    return c == ' ' || c == '\t';
}
bool IsSpiceLineBreak(char c) noexcept
{
    return c == '\r' || c == '\n';
}

} // namespace

namespace {

// These characters end an unquoted token. "+" and the braces are absent, so "a+b" is one token and
// "{" can begin one.
bool IsScanSeparator(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=' || c == '(' || c == ')' || c == ',';
}

// What ScanToken passes over behind a token.
bool SkippedAfterToken(char c, char before, bool quoteOpen, int swallowSeparators) noexcept
{
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        return true;
    // One closing quote is passed over; ScanToken then clears quoteOpen, so a second quote stays
    // for the next token.
    if (quoteOpen && c == '"')
        return true;
    // "(" is left standing here, but the next ScanToken call passes over it as a leading
    // separator.
    if (swallowSeparators && (c == '=' || c == ')' || c == ','))
        return true;
    // A "+" is a continuation mark directly behind a line break; elsewhere it belongs to the next
    // token, as in "5 +3".
    return c == '+' && IsSpiceLineBreak(before);
}

} // namespace

int ScanToken(const char*& cursor, std::string& token, int swallowSeparators)
{
    // The token is emptied before the cursor is read, so the cursor must not point into the
    // token's own buffer.
    token.clear();
    const char* p = cursor;
    if (p == nullptr)
        return 1;
    while (*p != '\0' && IsScanSeparator(*p))
        ++p;
    const bool quoted = *p == '"';
    if (quoted)
        ++p;
    const char* start = p;
    while (*p != '\0' && !(quoted ? (*p == '"' || IsSpiceLineBreak(*p)) : IsScanSeparator(*p)))
        ++p;
    token.assign(start, p);
    bool quoteOpen = quoted;
    char before = 0;
    // For "R1=10k\r\n+ tc=1" with swallowSeparators set, the first call gives "R1" and stops at
    // "10k"; the second gives "10k" and passes CR, LF, "+" and the blank to stop at "tc".
    while (*p != '\0' && SkippedAfterToken(*p, before, quoteOpen, swallowSeparators)) {
        if (*p == '"')
            quoteOpen = false;
        before = *p++;
    }
    cursor = p;
    return 1;
}

int ReadNetlistToken(const char*& cursor, std::string& token, int skipMore)
{
    token.clear();
    if (cursor == nullptr)
        return 1;
    while (*cursor == ' ')
        ++cursor;
    // The brace form needs the cursor to stand on "{" once blanks are passed. Without a closing
    // brace, or with a tab in front, ScanToken takes over and ends the token at the first
    // separator: "{a b" gives "{a".
    const char* close = *cursor == '{' ? std::strchr(cursor, '}') : nullptr;
    if (close == nullptr)
        return ScanToken(cursor, token, skipMore);
    const char* open = cursor;
    std::string rest;
    // The cursor goes to the closing brace, not behind it, so ScanToken returns the brace with the
    // text attached to it: "{a b" and "}x" join to "{a b}x".
    cursor = close;
    ScanToken(cursor, rest, skipMore);
    token.assign(open, close);
    token += rest;
    return 1;
}

int ParseHelpLine(std::string_view text, std::size_t length, std::string& helpFile, std::string& topic)
{
    PatternSearch search;
    // length bounds the search for the keyword, while the words are read from the whole text.
    // Without the keyword both results stay as they were.
    if (search.Find(text, length, "*help") < 0)
        return 0;
    // The token reader stops at a terminating zero, which a string_view need not have, hence the
    // copy.
    const std::string line(text);
    const char* cursor = line.c_str();
    std::string keyword;
    ReadNetlistToken(cursor, keyword, 1);
    ReadNetlistToken(cursor, helpFile, 1);
    ReadNetlistToken(cursor, topic, 1);
    return !helpFile.empty() && !topic.empty() ? 1 : 0;
}

// From "R1 1 2\r\n+ 5\r\nC1" the statement becomes "R1 1 2 5\r\n" and the result is 13, the index
// of "C", from which the caller can go on.
std::size_t GetSpiceStatement(std::string_view text, std::string& statement, bool skipComments)
{
    statement.clear();
    // Index of the last line end; -2 so that index 0 never starts a line.
    std::ptrdiff_t lineEnd = -2;
    bool comment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // In CR LF the LF is the line end, so the next line starts one past it; a lone CR ends a
        // line by itself.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (IsSpiceLineBreak(c)) {
            lineEnd = static_cast<std::ptrdiff_t>(i);
            comment = false;
            continue;
        }
        if (static_cast<std::ptrdiff_t>(i) == lineEnd + 1) {
            if (c == '*' && skipComments) {
                comment = true;
                continue;
            }
            // Behind the dropped "+" the index no longer equals lineEnd + 1, so the rest of the
            // line is appended like ordinary text.
            if (c == '+')
                continue;
            statement += "\r\n";
            return i;
        }
        if (!comment)
            statement += c;
    }
    return text.size();
}

// ParseSubcktText looks for "*FAMILY" in cleaned text, so removing these lines would cost it the
// node families.
int CommentLineIsKept(std::string_view line) noexcept
{
    return IsPrefixNoCase("*family", line) || IsPrefixNoCase("*pinout", line) ? 1 : 0;
}

namespace {

// Whether RemoveSpiceComments drops text[i] (updating the comment state).
bool DropsCharacter(std::string_view text, std::size_t i, bool lineStart, bool& comment)
{
    const char c = text[i];
    if (c == ';') {
        comment = true;
        return true;
    }
    if (comment)
        return true;
    // "*" opens a comment at a line start and is ordinary text elsewhere, such as a product in an
    // expression; ";" opens one at any place.
    if (c == '*' && lineStart && !CommentLineIsKept(text.substr(i))) {
        comment = true;
        return true;
    }
    return c == '+' && lineStart;
}

} // namespace

// "R1 1 2 ;x\n+ 3\n* c\nC1" becomes "R1 1 2 \r\nC1": the "+ 3" belongs to the ";" comment before
// it, and the "*" line goes as a whole.
std::string RemoveSpiceComments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::ptrdiff_t lineEnd = -2;
    bool comment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r')
            continue;
        if (c == '\n') {
            // A comment runs on over the "+" lines that follow it.
            if (!(comment && i + 1 < text.size() && text[i + 1] == '+')) {
                lineEnd = static_cast<std::ptrdiff_t>(i);
                comment = false;
            }
            continue;
        }
        const bool lineStart = static_cast<std::ptrdiff_t>(i) == lineEnd + 1;
        if (DropsCharacter(text, i, lineStart, comment))
            continue;
        // The break is written with the first character kept from a line, so empty lines and
        // dropped comment lines leave no gap behind.
        if (lineStart)
            out += "\r\n";
        out += c;
    }
    return out;
}

std::string CleanSpiceText(std::string_view text)
{
    std::string spaced;
    spaced.reserve(text.size() + text.size() / 32);
    std::size_t from = 0;
    // Without the added blank, joining "R1 1\n+2" would give "R1 12"; with it the result is "R1 1
    // 2".
    for (std::size_t at = text.find("\n+", 1); at != std::string_view::npos; at = text.find("\n+", at + 2)) {
        spaced.append(text.substr(from, at + 2 - from));
        spaced += ' ';
        from = at + 2;
    }
    spaced.append(text.substr(from));
    return RemoveSpiceComments(spaced);
}

int FindPattern(const char* buffer, int length, std::string_view pattern)
{
    // A negative length must be caught before the cast below, which would turn it into a huge
    // size.
    if (buffer == nullptr || length <= 0)
        return -1;
    PatternSearch search;
    return static_cast<int>(search.Find(std::string_view(buffer, static_cast<std::size_t>(length)), pattern));
}

std::string FindToleranceLine(std::string_view libraryText, const std::string& name, bool wholeKeyword)
{
    std::size_t pos = 0;
    while ((pos = FindNoCaseFrom(libraryText, ".tol", pos)) != std::string_view::npos) {
        std::size_t end = libraryText.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = libraryText.size();
        // The copy gives the token reader its terminating zero; a name that lies behind the first
        // 255 characters is not seen.
        std::string line(libraryText.substr(pos, std::min<std::size_t>(end - pos, 255)));
        const char* c = line.c_str();
        std::string first, second;
        ReadNetlistToken(c, first, 1);
        ReadNetlistToken(c, second, 1);
        if ((!wholeKeyword || platform::equalsNoCase(first, ".tol")) && platform::equalsNoCase(second, name))
            return line;
        // Going on just behind this ".tol" lets a second one on the same line be tried too.
        pos += 4;
    }
    return {};
}

int StrEqualNoCase(const char* a, const char* b) noexcept
{
    if (a == nullptr || b == nullptr)
        return 0;
    return platform::equalsNoCase(a, b) ? 1 : 0;
}

int IsPrefixNoCase(std::string_view prefix, std::string_view text) noexcept
{
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix) ? 1 : 0;
}

// The digits come from printing in exponent form. For 1234.5 and n = 3, d is 2 and the text is
// "+1.23e+03"; the mantissa 1.23 gives k = 123, the scale is 3 - 2 = 1, and the result is 1230.
double RoundToSignificant(double x, int n)
{
    if (x == 0)
        return 0;
    // An infinity and NaN have no digits to round (and print without an
    // exponent).
    if (!std::isfinite(x))
        return x;
    // Rounded by magnitude; the sign is put back at the end.
    const double magnitude = std::fabs(x);
    const int d = std::clamp(n - 1, 0, 6);
    char format[16];
    std::snprintf(format, sizeof format, "%%+.%de", d);
    char printed[64];
    std::snprintf(printed, sizeof printed, format, magnitude);
    const std::string_view text(printed);
    const std::size_t e = text.find('e');
    const double mantissa =
        std::atof(std::string(text.substr(0, d == 0 ? 2 : static_cast<std::size_t>(d) + 3)).c_str());
    const int exponent = std::atoi(printed + e + 1);
    // For magnitudes above 1 the nudge works out at about 1e-10, since 10 to the power -lg is
    // 1/magnitude; at or below 1 it shrinks with the magnitude.
    const double lg = std::log10(magnitude);
    // The nudge keeps a mantissa such as 1.23 from flooring to 122.
    const double eps = lg <= 0 ? magnitude * 1e-10 : magnitude * std::pow(10.0, -lg - 10);
    const double k = std::floor(mantissa * std::pow(10.0, d) + eps);
    const int scale = exponent - d;
    // A negative scale divides by a positive power of ten, because 10^5 has an exact binary form
    // and 10^-5 has none.
    const double r = scale < 0 ? k / std::pow(10.0, -scale) : k * std::pow(10.0, scale);
    return x < 0 ? -r : r;
}

int NextOddPrime(int n)
{
    if (n < 1)
        n = 1;
    if (n % 2 == 0)
        ++n;
    // No divisor is tried for 1, as 2 * 2 exceeds it, so 1 is returned as it is. From 8 the loop
    // starts at 9, rejects it by 3 and returns 11. The wide product keeps d * d from overflowing
    // near the int limit.
    for (;; n += 2) {
        bool prime = true;
        for (int d = 2; prime && static_cast<long long>(d) * d <= n; ++d)
            prime = n % d != 0;
        if (prime)
            return n;
    }
}

std::string QuoteEscapeText(const std::string& text)
{
    if (text.find_first_of(" \r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    out += '"';
    return out;
}

std::string PopFirstWord(std::string& text)
{
    text = platform::trimmedLeft(text);
    const std::size_t blank = text.find(' ');
    // The word is copied before text is changed below. "  a b c" gives "a" and leaves " b c",
    // whose leading blank the next call trims.
    std::string word = platform::trimmedRight(std::string_view(text).substr(0, blank));
    if (blank == std::string::npos)
        text.clear();
    else
        text.erase(0, blank);
    return word;
}

void CutAtFirstDelimiter(std::string& text)
{
    // Just the first delimiter counts: "(a b" stays whole although a blank follows.
    const std::size_t at = text.find_first_of(" \t([{");
    if (at != std::string::npos && at != 0)
        text.resize(at);
}

std::string FlattenLineBreaks(std::string_view text)
{
    std::string out(text);
    FlattenLineBreaksInPlace(out);
    return out;
}

void FlattenLineBreaksInPlace(std::string& text) noexcept
{
    for (char& c : text)
        if (IsSpiceLineBreak(c))
            c = ' ';
}

namespace {

// With limit 10, "R1 in out 10k tc=1" is cut at the blank at index 9 into "R1 in out" and "+ 10k
// tc=1". The caller must pass a limit of at least 2, so that the first segment, one character
// shorter than the others, is not empty.
void WrapSegments(int limit, std::string& text)
{
    const std::size_t L = static_cast<std::size_t>(limit);
    if (text.size() <= L)
        return;
    std::string out;
    out.reserve(text.size() + text.size() / L * 3 + 4);
    std::size_t start = 0;
    bool first = true;
    while (text.size() - start > L) {
        std::size_t maxLen = first ? L - 1 : L;
        std::size_t cut = std::string::npos;
        // Break places lie inside the segment; the blank that begins a
        // segment is none.
        for (std::size_t p = start + maxLen; p > start; --p) {
            // Accepting the blank at start itself would cut an empty segment and leave start
            // unchanged, so the loop would not advance.
            if (p < text.size() && IsBlankOrTab(text[p])) {
                cut = p;
                break;
            }
        }
        if (cut == std::string::npos) {
            // A token longer than the limit stays whole: the segment runs on
            // to the next blank.
            std::size_t p = start + maxLen + 1;
            while (p < text.size() && !IsBlankOrTab(text[p]))
                ++p;
            if (p >= text.size())
                break;
            cut = p;
        }
        out.append(text, start, cut - start);
        out += "\r\n+";
        // The blank at the cut begins the next segment, so joining the "+" lines again restores
        // the text.
        start = cut;
        first = false;
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

} // namespace

void WrapSpiceLine(int limit, std::string& text, int lineLimit)
{
    if (limit < 2 || text.empty() || text.size() < static_cast<std::size_t>(limit))
        return;
    std::size_t firstLineEnd = text.find('\n');
    std::size_t firstLineLength = firstLineEnd == std::string::npos ? text.size() : firstLineEnd;
    if (lineLimit > 0 && firstLineLength >= static_cast<std::size_t>(lineLimit)) {
        std::size_t firstWordEnd = text.find_first_of(" \t");
        if (firstWordEnd == std::string::npos)
            firstWordEnd = text.size();
        // The first line has at least lineLimit characters, so this index lies inside text.
        std::size_t j = static_cast<std::size_t>(lineLimit) - 1;
        while (j > 0 && !IsBlankOrTab(text[j]))
            --j;
        // Split only where the head holds more than the repeated first word,
        // so that every split makes progress.
        if (j > firstWordEnd) {
            std::string head = text.substr(0, j);
            std::string tail = text.substr(0, firstWordEnd) + " " + text.substr(j);
            WrapSpiceLine(limit, head, 256);
            WrapSpiceLine(limit, tail, 256);
            text = head + "\r\n" + tail;
            return;
        }
    }
    WrapSegments(limit, text);
}

int StringArraysEqualNoCase(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!platform::equalsNoCase(a[i], b[i]))
            return 0;
    return 1;
}

int DWordArraysEqual(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    return a == b ? 1 : 0;
}

void CopyStringArray(std::vector<std::string>& target, const std::vector<std::string>& source)
{
    // The copy below writes into existing elements, so target must be large enough beforehand.
    if (target.size() < source.size())
        target.resize(source.size());
    std::copy(source.begin(), source.end(), target.begin());
}

} // namespace browser
