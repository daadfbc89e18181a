/*
 * Works on text held in std::string, in line containers and in heap-allocated C strings, and adds
 * small helpers for text measuring, integer geometry, platform queries, registry keys and opening
 * a URL. Two line readers with different rules sit underneath: the splitting functions drop
 * leading white space and blank lines, while counting and fetching a line by index go through
 * views that keep both. The int-returning searches report -1 for no match. The heap string
 * functions take the caller's pointer by reference and replace it after the block has been
 * resized. The geometry helpers compute in wider types and saturate results to the int range.
 */
#include "common/text_utils.h"

#include "platform/device_context.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/qt_text.h"
#include "platform/text.h"

#include <QCoreApplication>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

using platform::asciiLower;

namespace {

constexpr const char* kWhiteSpace = " \t\n\v\f\r";

// strchr also matches the terminator of its set, so without the test for '\0' the skipping loops
// in splitLines would run past the end of the text.
inline bool isSpace(char c)
{
    return c != '\0' && std::strchr(kWhiteSpace, c) != nullptr;
}

// Hands each line to add without its leading white space. As line feeds are white space too, blank
// lines vanish; trailing blanks and a CR stay. For example "  a \r\n\n b" gives "a \r" and "b". A
// null text gives no lines.
template <class Add>
void splitLines(const char* text, Add add)
{
    if (!text)
        return;
    const char* p = text;
    while (isSpace(*p))
        ++p;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        if (!end)
            end = p + std::strlen(p);
        add(std::string(p, end));
        // On the last line end points at the terminator and p must stay there; stepping over it as
        // over a line feed would leave the string.
        p = *end ? end + 1 : end;
        while (isSpace(*p))
            ++p;
    }
}

// Line feeds go between lines and none follows the last, so an empty container and one holding a
// single empty line both give an empty string.
template <class Container>
std::string joinLines(const Container& lines)
{
    std::string out;
    bool first = true;
    for (const auto& line : lines) {
        if (!first)
            out += '\n';
        out += line;
        first = false;
    }
    return out;
}

// The lines of a text: segments between line feeds, the part after the last
// line feed only when it is not empty.
std::vector<std::string_view> textLines(const std::string& text)
{
    // The views point into the caller's string and hold only while it lives unchanged. "a\n\nb\n"
    // gives "a", "" and "b".
    std::vector<std::string_view> lines;
    std::string_view all(text);
    std::size_t p = 0;
    while (p < all.size()) {
        std::size_t e = all.find('\n', p);
        if (e == std::string_view::npos) {
            lines.push_back(all.substr(p));
            break;
        }
        lines.push_back(all.substr(p, e - p));
        p = e + 1;
    }
    return lines;
}

// Looks at the first character alone: a line of spaces is not blank, and a line starting with CR
// is, whatever follows.
inline bool isBlankLine(std::string_view line)
{
    return line.empty() || line[0] == '\r';
}

int clampToInt(std::int64_t v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

// ---- text in strings and lists ------------------------------------------

void SplitLines(const char* text, std::vector<std::string>& lines)
{
    // The list is emptied before the text is read, so the text must not point into one of its
    // strings.
    lines.clear();
    splitLines(text, [&](std::string line) { lines.push_back(std::move(line)); });
}

void SplitLinesToList(const char* text, std::list<std::string>& lines)
{
    lines.clear();
    splitLines(text, [&](std::string line) { lines.push_back(std::move(line)); });
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    return joinLines(lines);
}

std::string JoinLinesList(const std::list<std::string>& lines)
{
    return joinLines(lines);
}

std::string QuoteForScript(const std::string& text)
{
    // Text with no space, line feed or double quote goes back unchanged, which includes empty
    // text; it gets no quotes.
    if (text.find_first_of(" \n\"") == std::string::npos)
        return text;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A CR is escaped only in front of a line feed, which the next round then writes as its
        // own escape. Any other CR is copied as it is.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"')
            out += kScriptQuotedDoubleQuote;
        else
            out += c;
    }
    out += '"';
    return out;
}

std::string UnquoteString(const char* text, bool escapes)
{
    if (!text)
        return {};
    std::string s(text);
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return s;
    std::string inner = s.substr(1, s.size() - 2);
    if (!escapes)
        return inner;
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        char c = inner[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= inner.size()) {
            // A backslash at the end ends the conversion; it stays as it is.
            out += c;
            break;
        }
        // The character behind the backslash is consumed here, so a double backslash passes as one
        // pair with both characters kept. Two backslashes followed by n therefore stay three
        // characters and do not turn into a line feed.
        char next = inner[++i];
        switch (next) {
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default:
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

// Every double quote switches the state, so after one without a partner the rest of the text keeps
// its case. Only the letters A to Z change.
void LowerCaseOutsideQuotes(std::string& text)
{
    bool inside = false;
    for (char& c : text) {
        if (c == '"')
            inside = !inside;
        else if (!inside && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

// A negative start counts as 0. An empty or null set, or a start at or behind the end, gives -1.
int FindOneOfFrom(const std::string& text, const char* set, int start)
{
    if (!set || !*set)
        return -1;
    std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    if (from >= text.size())
        return -1;
    std::size_t pos = text.find_first_of(set, from);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

// An empty search text is not found here, whereas FindNoCaseFrom finds it at the start position.
int FindNoCase(const std::string& text, const char* sub, int start)
{
    if (!sub || !*sub)
        return -1;
    const std::size_t at = FindNoCaseFrom(text, sub, start < 0 ? 0 : static_cast<std::size_t>(start));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::size_t FindNoCaseFrom(std::string_view text, std::string_view what, std::size_t start) noexcept
{
    if (what.empty())
        return start <= text.size() ? start : std::string_view::npos;
    // Ends early for a search text that cannot fit. The loop bound below keeps each candidate
    // wholly inside the text.
    if (what.size() > text.size())
        return std::string_view::npos;
    const char first = asciiLower(what.front());
    for (std::size_t i = start; i + what.size() <= text.size(); ++i) {
        // Comparing the first character beforehand spares the full comparison at most positions
        // that cannot match.
        if (asciiLower(text[i]) == first && platform::equalsNoCase(text.substr(i, what.size()), what))
            return i;
    }
    return std::string_view::npos;
}

int FindCharNoCase(const std::string& text, char c, int start)
{
    std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    char lc = asciiLower(c);
    for (std::size_t i = from; i < text.size(); ++i)
        if (asciiLower(text[i]) == lc)
            return static_cast<int>(i);
    return -1;
}

// Finds the last match that starts before limit, with -1 for no limit; the match itself may reach
// beyond it. In "abcabc" a search for "ABC" gives 3 without a limit. With limit 3 the last start
// tried is 2, and the result is 0.
int ReverseFindNoCase(const std::string& text, const char* sub, int limit)
{
    if (!sub || !*sub)
        return -1;
    std::string_view needle(sub);
    if (needle.size() > text.size())
        return -1;
    std::size_t last = text.size() - needle.size(); // last possible start
    if (limit != -1) {
        if (limit <= 0)
            return -1;
        last = std::min(last, static_cast<std::size_t>(limit) - 1);
    }
    // The index is unsigned: testing before the decrement lets the loop handle position 0 and stop
    // without wrapping around.
    for (std::size_t i = last + 1; i-- > 0;)
        if (platform::equalsNoCase(std::string_view(text).substr(i, needle.size()), needle))
            return static_cast<int>(i);
    return -1;
}

std::list<std::string>::iterator FindInListNoCase(std::list<std::string>& list, std::string_view name)
{
    return FindInListNoCase(list, name, list.begin());
}

// The start must be an iterator of this same list, otherwise the loop never meets its end.
std::list<std::string>::iterator FindInListNoCase(std::list<std::string>& list, std::string_view name,
                                                  std::list<std::string>::iterator start)
{
    for (auto it = start; it != list.end(); ++it)
        if (platform::equalsNoCase(*it, name))
            return it;
    return list.end();
}

// Compares with case and searches the whole array each time; the order of first insertion is kept.
void AddUniqueString(std::vector<std::string>& array, const std::string& text)
{
    if (std::find(array.begin(), array.end(), text) == array.end())
        array.push_back(text);
}

// Cuts one token off the front of the view. With "=" as delimiters, "  a=b" gives "a", "=" and "b"
// in three calls. Null delimiters make the whole rest one token, and text that is empty or all
// white space gives an empty token and leaves the view empty. White space behind a token stays in
// it unless it is among the delimiters.
std::string SplitFirstToken(std::string_view& text, const char* delimiters)
{
    const std::size_t start = text.find_first_not_of(kWhiteSpace);
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
    const std::size_t pos = delimiters ? text.find_first_of(delimiters) : std::string_view::npos;
    // A delimiter found first is a token of its own.
    const std::size_t length = pos == std::string_view::npos ? text.size() : std::max<std::size_t>(pos, 1);
    std::string token(text.substr(0, length));
    text.remove_prefix(length);
    return token;
}

std::string SplitFirstToken(std::string& text, const char* delimiters)
{
    std::string_view rest(text);
    std::string token = SplitFirstToken(rest, delimiters);
    // The view still points into text, so the erase comes last. The difference in length covers
    // the skipped white space as well as the token.
    text.erase(0, text.size() - rest.size());
    return token;
}

// With skipBlank this is the number of lines that are not blank, otherwise the number of the last
// such line: blank lines inside count, those at the end do not. "a\n\nb\n\n" gives 2 and 3.
int CountTextLines(const std::string& text, bool skipBlank)
{
    int count = 0;
    int lastNonBlank = 0;
    int number = 0;
    for (std::string_view line : textLines(text)) {
        ++number;
        if (!isBlankLine(line)) {
            ++count;
            lastNonBlank = number;
        }
    }
    return skipBlank ? count : lastNonBlank;
}

std::string GetTextLine(const std::string& text, int index, bool skipBlank)
{
    if (index < 0)
        return {};
    int number = 0;
    for (std::string_view line : textLines(text)) {
        // Skipped lines must not advance the number, so that index runs from 0 over the same lines
        // CountTextLines counts with skipBlank.
        if (skipBlank && isBlankLine(line))
            continue;
        if (number++ == index) {
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return std::string(line);
        }
    }
    return {};
}

// keyValue carries the key in and the value out, and keeps the key when the result is false. The
// first line made of the key, "####" and a value wins, compared with case.
bool ReadKeyFileValue(std::string& keyValue, const char* nativePath)
{
    if (!nativePath || !*nativePath)
        return false;
    std::ifstream file(nativePath, std::ios::binary);
    if (!file)
        return false;
    const std::string key = keyValue;
    constexpr std::string_view kSeparator = "####";
    constexpr std::size_t kMaxLine = 1023;
    std::string line;
    while (std::getline(file, line)) {
        // A CR before the line feed belongs to the line end, as a file read
        // as text sees it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The cut comes before the comparison, so key, separator and value share the 1023 bytes: a
        // key of 3 bytes leaves at most 1016 for the value.
        if (line.size() > kMaxLine)
            line.resize(kMaxLine);
        // The separator must follow the key directly, so the key "ab" does not match a line
        // "abc####1".
        if (line.size() >= key.size() + kSeparator.size() && line.compare(0, key.size(), key) == 0 &&
            line.compare(key.size(), kSeparator.size(), kSeparator) == 0) {
            keyValue = line.substr(key.size() + kSeparator.size());
            return true;
        }
    }
    return false;
}

// ---- heap strings ---------------------------------------------------------

namespace {

// A null result for size 0 is no failure. For any other size a failure shows a message and ends
// the process, so callers using this default never go on without memory.
void* defaultTextRealloc(void* block, std::size_t size)
{
    void* result = std::realloc(block, size);
    if (!result && size != 0) {
        std::string text = "Not Enough Memory Available: can't allocate " + std::to_string(size) + " bytes.\n";
        platform::messages().show(text, platform::fromQString(QCoreApplication::applicationName()),
                                  platform::mb::Ok | platform::mb::IconError);
        std::exit(EXIT_FAILURE);
    }
    return result;
}

// Grows the heap string to size bytes with the caller's routine (the
// default for none); nullptr when that routine failed after all.
char* growHeapString(char* string, std::size_t size, TextReallocFunction grow)
{
    return static_cast<char*>((grow ? grow : defaultTextRealloc)(string, size));
}

} // namespace

TextReallocFunction DefaultTextReallocFunction()
{
    return defaultTextRealloc;
}

// The string must be null or a block that the grow routine can resize. If growing fails, the
// caller's pointer is left as it was. Separators are added only behind existing text, and the
// blank is left out after a line feed.
void append_text(char*& string, const char* text, bool blank, bool newLine, TextReallocFunction grow)
{
    std::size_t oldLength = string ? std::strlen(string) : 0;
    // The text may lie inside the string, which the reallocation may move.
    std::string added = text ? text : "";
    bool addBlank = blank && oldLength > 0 && string[oldLength - 1] != '\n';
    bool addNewLine = newLine && oldLength > 0;
    // The last 1 is for the terminator. Appending "c" to "ab" with both separators takes 2 + 1 + 2
    // + 1 + 1 = 7 bytes.
    std::size_t size = oldLength + (addBlank ? 1 : 0) + (addNewLine ? 2 : 0) + added.size() + 1;
    char* grown = growHeapString(string, size, grow);
    if (!grown)
        return;
    char* p = grown + oldLength;
    if (addBlank)
        *p++ = ' ';
    if (addNewLine) {
        *p++ = '\r';
        *p++ = '\n';
    }
    std::memcpy(p, added.c_str(), added.size() + 1);
    string = grown;
}

// Puts the text in front of the string: "a" joined to "b" with both separators gives "a \r\nb".
// The result is built completely before the block is resized, so text may lie inside the string.
void join_text(char*& string, const char* text, bool blank, bool newLine, TextReallocFunction grow)
{
    std::string old = string ? string : "";
    std::string result = text ? text : "";
    if (!old.empty()) {
        if (blank)
            result += ' ';
        if (newLine)
            result += "\r\n";
    }
    result += old;
    char* grown = growHeapString(string, result.size() + 1, grow);
    if (!grown)
        return;
    std::memcpy(grown, result.c_str(), result.size() + 1);
    string = grown;
}

int char_in_set(char c, const char* set)
{
    // strchr would find '\0' at the end of any set, so it is ruled out first.
    if (!set || c == '\0')
        return 0;
    return std::strchr(set, c) != nullptr ? 1 : 0;
}

// Null and empty text count as all digits; callers that need a number must check for these
// themselves.
int is_all_digits(const char* text)
{
    if (!text)
        return 1;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return 0;
    return 1;
}

// Compares without case and ignores text beyond the pattern's length. A '*' accepts all that
// follows and ends the comparison, so pattern characters behind it have no effect. It still counts
// in the length test: "a*" takes "ab" but not "a".
bool MatchWildcardPrefix(const char* pattern, const char* text)
{
    if (!pattern || !text)
        return false;
    std::size_t patternLength = std::strlen(pattern);
    if (std::strlen(text) < patternLength)
        return false;
    for (std::size_t i = 0; i < patternLength; ++i) {
        if (pattern[i] == '*')
            return true;
        if (pattern[i] == '?')
            continue;
        if (asciiLower(pattern[i]) != asciiLower(text[i]))
            return false;
    }
    return true;
}

// ---- text measuring -------------------------------------------------------

platform::Size32 GetMultiLineTextExtent(platform::DeviceContext& dc, const char* text, unsigned maxLength)
{
    platform::Size32 extent;
    if (!text)
        return extent;
    // maxLength only shortens the text; strlen still runs first, so the text must be terminated.
    std::string_view all(text, std::min<std::size_t>(maxLength, std::strlen(text)));
    // Ten equal tab positions: a stop every eight average character widths.
    std::int32_t tabStop = 0;
    if (all.find('\t') != std::string_view::npos)
        tabStop = 8 * dc.getTextMetrics().aveCharWidth;
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view line = all.substr(pos, end - pos);
        platform::Size32 size =
            tabStop > 0 ? dc.getTabbedTextExtent(line, std::span(&tabStop, 1)) : dc.getTextExtent(line);
        extent.cx = std::max(extent.cx, size.cx);
        extent.cy = clampToInt(std::int64_t{extent.cy} + size.cy);
        // A run of CRs and LFs counts as one break, so empty lines add nothing to the height.
        pos = all.find_first_not_of("\r\n", end);
        if (pos == std::string_view::npos)
            break;
    }
    // Text with any width gets the width of one space on top; zero width stays zero.
    if (extent.cx > 0)
        extent.cx = clampToInt(std::int64_t{extent.cx} + dc.getTextExtent(" ").cx);
    return extent;
}

int GetCurrentLogFont(platform::DeviceContext& dc, platform::LogFont& font)
{
    font = dc.currentFont();
    return 1;
}

// ---- geometry -------------------------------------------------------------

void ClampPointToRect(platform::Point32& point, const platform::Rect32& rect)
{
    // std::clamp needs its lower bound not above the upper one, so the edges are ordered first and
    // an inverted rectangle works too. Right and bottom edges count as inside.
    std::int32_t left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    std::int32_t top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
    point.x = std::clamp(point.x, left, right);
    point.y = std::clamp(point.y, top, bottom);
}

// Orders the edges for an axis that points up: afterwards left is at most right, and top is at
// least bottom.
void NormalizeRectYUp(platform::Rect32& rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top < rect.bottom)
        std::swap(rect.top, rect.bottom);
}

platform::Rect32 RectFromCenter(platform::Point32 center, platform::Size32 halfExtents)
{
    // The sums are formed in 64 bits and then clamped, so a rectangle near the limits of the range
    // is cut off there instead of wrapping. Center (10, 20) with half extents (3, 4) gives 7, 16,
    // 13, 24.
    auto at = [](std::int32_t a, std::int32_t b) { return clampToInt(std::int64_t{a} + b); };
    return {at(center.x, -halfExtents.cx), at(center.y, -halfExtents.cy), at(center.x, halfExtents.cx),
            at(center.y, halfExtents.cy)};
}

int PointDistance(int x1, int y1, int x2, int y2)
{
    // Converting before subtracting avoids int overflow between far points. The result is cut
    // down, not rounded: (0, 0) to (1, 1) gives 1.
    double dx = static_cast<double>(x2) - x1;
    double dy = static_cast<double>(y2) - y1;
    double d = std::sqrt(dx * dx + dy * dy);
    return d >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(d);
}

int ManhattanLength(int x1, int y1, int x2, int y2)
{
    std::int64_t dx = std::int64_t{x2} - x1;
    std::int64_t dy = std::int64_t{y2} - y1;
    std::int64_t length = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    // Distinct points get one more than the sum of their distances along the axes: (0, 0) to (3,
    // 4) gives 8, while equal points give 0.
    if (dx != 0 || dy != 0)
        ++length;
    return clampToInt(length);
}

// ---- operating system -----------------------------------------------------

OsVersion PresentedOsVersion()
{
    // The queries below test this fixed value and not the running system, so their answers are
    // constant and change together with it.
    return OsVersion{5, 1, 2};
}

bool IsWindowsNT()
{
    return PresentedOsVersion().platformId == 2;
}

bool IsWindows2000OrLater()
{
    OsVersion v = PresentedOsVersion();
    return v.platformId == 2 && v.major >= 5;
}

bool IsWin32s()
{
    return PresentedOsVersion().platformId == 0;
}

bool IsWindows9x()
{
    return PresentedOsVersion().platformId == 1;
}

bool IsWindows98()
{
    OsVersion v = PresentedOsVersion();
    // The upper bound of 89 keeps this answer apart from IsWindowsMe, which takes 90.
    return v.platformId == 1 && v.minor >= 1 && v.minor <= 89;
}

bool IsWindowsMe()
{
    OsVersion v = PresentedOsVersion();
    return v.platformId == 1 && v.minor == 90;
}

platform::RegKey OpenMakerRegKey(platform::RegHive root, std::string_view subKey, std::string_view key, bool readOnly)
{
    using platform::RegAccess;
    using platform::RegKey;
    // The path is walked one level at a time. Reading uses open and writing uses create at each
    // step; the loop stops at the first level that fails, and that empty key is returned.
    RegKey current = RegKey::root(root, readOnly ? RegAccess::Read : RegAccess::ReadWrite);
    const std::string_view levels[] = {"software", platform::kMakerKey, subKey, key};
    // An empty key ends the path at subKey.
    const std::size_t count = key.empty() ? 3 : 4;
    for (std::size_t i = 0; i < count && current; ++i)
        current = readOnly ? current.open(levels[i], RegAccess::Read) : current.create(levels[i]);
    return current;
}

bool OpenUrlInBrowser(const std::string& parameters)
{
    using platform::RegAccess;
    using platform::RegKey;
    std::string argument = platform::cp1252ToUtf8(parameters);
    // The argument can never be taken for an option of the program.
    if (!argument.empty() && argument[0] == '-')
        argument.insert(0, "./");

    // Only the program of the registered command is used; without a registered value the desktop's
    // browser takes over.
    RegKey command = RegKey::root(platform::RegHive::ClassesRoot, RegAccess::Read)
                         .open("http\\shell\\open\\command", RegAccess::Read);
    std::optional<std::string> registered;
    if (command)
        registered = command.getString("");
    if (!registered)
        return platform::openInDesktopBrowser(argument);

    // The value is read into a buffer of 255 bytes with its terminator.
    constexpr std::size_t kMaxCommand = 254;
    if (registered->size() > kMaxCommand)
        return false;
    // Position 0 is refused along with no match, since nothing would stand in front of the
    // extension.
    int exe = FindNoCase(*registered, ".exe", 0);
    if (exe <= 0)
        return false;
    // The 4 takes in ".exe" itself. In "\"C:\\b.exe\" %1" the match is at 5, so 9 characters
    // remain, and the leading quote is removed next. The command's own arguments are dropped.
    std::string program = registered->substr(0, static_cast<std::size_t>(exe) + 4);
    if (program[0] == '"')
        program.erase(0, 1);
    if (program.empty())
        return false;
    return platform::startDetached(platform::nativePathFor(program), {argument});
}

// True for effective user 0, or else when the folder holding the LocalMachine hive file can be
// written. An empty folder path gives false.
bool HasAdministratorRights()
{
    if (geteuid() == 0)
        return true;
    std::filesystem::path folder =
        std::filesystem::path(platform::hiveFilePath(platform::RegHive::LocalMachine)).parent_path();
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}
