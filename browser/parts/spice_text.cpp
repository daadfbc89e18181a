#include "browser/parts/spice_text.h"

#include "platform/text.h"

#include <algorithm>
#include <cstring>

namespace browser {

namespace {

bool IsBlankOrTab(char c) noexcept { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) noexcept { return c == '\r' || c == '\n'; }
bool IsTokenSeparator(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')' || c == ','
        || c == '=';
}

} // namespace

int ReadNetlistToken(const char*& cursor, std::string& token, int skipMore)
{
    token.clear();
    const char* p = cursor;
    if (p == nullptr)
        return 1;
    while (*p == ' ')
        ++p;
    while (*p != '\0' && IsTokenSeparator(*p))
        ++p;
    if (*p == '{' && std::strchr(p + 1, '}') != nullptr) {
        const char* close = std::strchr(p + 1, '}');
        const char* end = close + 1;
        while (*end != '\0' && !IsBlankOrTab(*end) && !IsLineBreak(*end) && *end != ','
               && *end != ')')
            ++end;
        token.assign(p, end);
        p = end;
    } else if (*p == '"') {
        ++p;
        const char* start = p;
        while (*p != '\0' && *p != '"' && !IsLineBreak(*p))
            ++p;
        token.assign(start, p);
        if (*p == '"')
            ++p;
    } else {
        const char* start = p;
        while (*p != '\0' && !IsTokenSeparator(*p))
            ++p;
        token.assign(start, p);
    }
    for (;;) {
        char c = *p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            bool lineBreak = IsLineBreak(c);
            ++p;
            if (lineBreak && skipMore && *p == '+')
                ++p;
            continue;
        }
        if (skipMore && (c == '=' || c == ')' || c == ',')) {
            ++p;
            continue;
        }
        break;
    }
    cursor = p;
    return 1;
}

std::size_t GetSpiceStatement(std::string_view text, std::string& statement, bool skipComments)
{
    statement.clear();
    std::size_t pos = 0;
    auto lineEnd = [&](std::size_t from) {
        std::size_t e = text.find('\n', from);
        return e == std::string_view::npos ? text.size() : e + 1;
    };
    auto lineBody = [&](std::size_t from, std::size_t end) {
        std::string_view line = text.substr(from, end - from);
        while (!line.empty() && IsLineBreak(line.back()))
            line.remove_suffix(1);
        return line;
    };
    // The first line (passing over comment lines when asked).
    while (pos < text.size()) {
        std::size_t end = lineEnd(pos);
        std::string_view line = lineBody(pos, end);
        if (skipComments && !line.empty() && line.front() == '*') {
            pos = end;
            continue;
        }
        statement.assign(line);
        pos = end;
        break;
    }
    // Continuation lines.
    while (pos < text.size()) {
        std::size_t end = lineEnd(pos);
        std::string_view line = lineBody(pos, end);
        if (skipComments && !line.empty() && line.front() == '*') {
            pos = end;
            continue;
        }
        if (line.empty() || line.front() != '+')
            break;
        statement += ' ';
        statement.append(line.substr(1));
        pos = end;
    }
    return pos;
}

std::string CleanSpiceText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(pos, next - pos);
        while (!line.empty() && IsLineBreak(line.back()))
            line.remove_suffix(1);
        pos = next;
        if (!line.empty() && line.front() == '*' && !IsPrefixNoCase("*family", line)
            && !IsPrefixNoCase("*pinout", line))
            continue;
        std::size_t semi = line.find(';');
        if (semi != std::string_view::npos)
            line = line.substr(0, semi);
        if (!line.empty() && line.front() == '+') {
            if (!out.empty() && out.back() == '\n') {
                out.pop_back();
                if (!out.empty() && out.back() == '\r')
                    out.pop_back();
            }
            out += ' ';
            out.append(line.substr(1));
        } else {
            out.append(line);
        }
        out += "\r\n";
    }
    return out;
}

int FindPattern(const char* buffer, int length, std::string_view pattern)
{
    if (buffer == nullptr || length <= 0)
        return -1;
    std::size_t at = FindNoCaseFrom(std::string_view(buffer, static_cast<std::size_t>(length)), pattern);
    return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
}

std::size_t FindNoCaseFrom(std::string_view text, std::string_view what, std::size_t start) noexcept
{
    if (what.empty())
        return start <= text.size() ? start : std::string_view::npos;
    if (what.size() > text.size())
        return std::string_view::npos;
    const char first = platform::asciiLower(what.front());
    for (std::size_t i = start; i + what.size() <= text.size(); ++i) {
        if (platform::asciiLower(text[i]) != first)
            continue;
        if (platform::equalsNoCase(text.substr(i, what.size()), what))
            return i;
    }
    return std::string_view::npos;
}

std::string FindToleranceLine(std::string_view libraryText, const std::string& name, bool wholeKeyword)
{
    std::size_t pos = 0;
    while ((pos = FindNoCaseFrom(libraryText, ".tol", pos)) != std::string_view::npos) {
        std::size_t end = libraryText.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = libraryText.size();
        std::string line(libraryText.substr(pos, std::min<std::size_t>(end - pos, 255)));
        const char* c = line.c_str();
        std::string first, second;
        ReadNetlistToken(c, first, 1);
        ReadNetlistToken(c, second, 1);
        if ((!wholeKeyword || platform::equalsNoCase(first, ".tol")) && platform::equalsNoCase(second, name))
            return line;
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
    return text.size() >= prefix.size() && platform::equalsNoCase(text.substr(0, prefix.size()), prefix)
        ? 1
        : 0;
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
    text = platform::trimmed(text);
    std::size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        std::string word = std::move(text);
        text.clear();
        return word;
    }
    std::string word = text.substr(0, blank);
    std::size_t rest = text.find_first_not_of(' ', blank);
    text = rest == std::string::npos ? std::string() : text.substr(rest);
    return word;
}

void CutAtFirstDelimiter(std::string& text)
{
    if (text.size() < 2)
        return;
    std::size_t at = text.find_first_of(" \t([{", 1);
    if (at != std::string::npos)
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
        if (IsLineBreak(c))
            c = ' ';
}

namespace {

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

} // namespace browser
