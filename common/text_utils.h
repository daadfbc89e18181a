// Text, system and registry utilities shared by the programs: text in
// strings, lists and heap strings, line splitting and joining, quoting for
// command scripts, key files, measuring text of several lines, rectangle and
// point operations, the operating-system version tests, the maker's registry
// key, the web browser and the administrator test. Texts are Windows-1252
// bytes.
#pragma once

#include "platform/records.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DeviceContext;
}

// ---- text in strings and lists ------------------------------------------

// Empties lines, then adds one element per line of text: leading white space
// of the text and of each line is skipped, blank lines are dropped, a CR
// before the line feed and trailing blanks stay in the element. A null text
// has no lines.
void SplitLines(const char* text, std::vector<std::string>& lines);
void SplitLinesToList(const char* text, std::list<std::string>& lines);

// The elements, each followed by a line feed except the last.
std::string JoinLines(const std::vector<std::string>& lines);
std::string JoinLinesList(const std::list<std::string>& lines);

// A double quote inside a quoted script word: the quote's code with the top
// bit set. The word reader neither opens nor closes a quoted stretch on it,
// and the statement runner clears the top bit of every character, so the
// command reads a plain double quote.
inline constexpr char kScriptQuotedDoubleQuote = static_cast<char>(0xA2);

// A text with a blank, a line feed or a double quote comes back in double
// quotes, with each line feed written as \n, a CR before it as \r and each
// double quote as kScriptQuotedDoubleQuote; other texts unchanged.
std::string QuoteForScript(const std::string& text);

// Removes one pair of enclosing double quotes; with escapes, \t \r \n inside
// become a tab, CR and LF. A null text gives the empty text.
std::string UnquoteString(const char* text, bool escapes);

// A to Z outside double-quoted stretches become a to z.
void LowerCaseOutsideQuotes(std::string& text);

// Positions are 0-based; -1 means not found. A negative start counts as 0.
int FindOneOfFrom(const std::string& text, const char* set, int start);
int FindNoCase(const std::string& text, const char* sub, int start);
// The same over views: the first ASCII-case-blind occurrence of what at or
// after start, npos when none (an empty what is found at start).
std::size_t FindNoCaseFrom(std::string_view text, std::string_view what, std::size_t start = 0) noexcept;
int FindCharNoCase(const std::string& text, char c, int start);
// The last occurrence; with a limit other than -1 only occurrences that start
// before the limit count.
int ReverseFindNoCase(const std::string& text, const char* sub, int limit);

// The first element equal to name without regard to case, searching from
// start (inclusive) or the head; list.end() when none.
std::list<std::string>::iterator FindInListNoCase(std::list<std::string>& list, std::string_view name);
std::list<std::string>::iterator FindInListNoCase(std::list<std::string>& list, std::string_view name,
                                                  std::list<std::string>::iterator start);

// Appends text unless an element already equals it (case counts).
void AddUniqueString(std::vector<std::string>& array, const std::string& text);

// Appends a pointer unless it is already held.
template <class T>
void AddUniquePointer(std::vector<T*>& array, T* pointer)
{
    if (std::find(array.begin(), array.end(), pointer) == array.end())
        array.push_back(pointer);
}

// Removes white space at the start of text and returns its first token: a
// delimiter found first is a token of its own; otherwise the token ends
// before the first delimiter, which stays in text; without a delimiter the
// whole text is the token and text becomes empty.
std::string SplitFirstToken(std::string& text, const char* delimiters);
// The same over a view of the text that remains, which moves past the token:
// nothing but the token is copied, so that reading every token of a text
// this way takes time in proportion to its length (the overload above moves
// the whole rest of the string at each token).
std::string SplitFirstToken(std::string_view& text, const char* delimiters);

// Lines end at line feeds; a line is blank when empty or when it begins with
// a CR. With skipBlank only non-blank lines count (and get numbers); without
// it, blank lines after the last non-blank line do not count.
int CountTextLines(const std::string& text, bool skipBlank);
// The line with that 0-based number without its line end; empty when none.
std::string GetTextLine(const std::string& text, int index, bool skipBlank);

// Looks for a line "<key>####<value>" in the file at nativePath (lines are
// read up to 1023 characters). On success keyValue holds the value of the
// first such line and the result is true; otherwise keyValue keeps the key.
bool ReadKeyFileValue(std::string& keyValue, const char* nativePath);

// ---- heap strings ---------------------------------------------------------

// The reallocation routine of heap strings: like std::realloc. The default
// does not return when memory runs out: it shows "Not Enough Memory
// Available: can't allocate %u bytes.\n" and ends the program. A caller
// with a routine of its own passes it to each call; when that routine fails
// after all, the string is left as it was. Heap strings are released with
// the matching free routine (std::free for the default).
using TextReallocFunction = void* (*)(void* block, std::size_t size);
TextReallocFunction DefaultTextReallocFunction();

// Appends text to the heap string (nullptr is the empty string), after a
// blank and/or CR LF when asked; a missing or empty string gets neither, and
// a string ending with a line feed gets no blank.
void append_text(char*& string, const char* text, bool blank, bool newLine,
                 TextReallocFunction grow = DefaultTextReallocFunction());
// Puts text in front of the heap string, followed by a blank and/or CR LF
// when asked and the old string is not empty.
void join_text(char*& string, const char* text, bool blank, bool newLine,
               TextReallocFunction grow = DefaultTextReallocFunction());

// 1 when c occurs in set (the terminating NUL is not part of the set).
int char_in_set(char c, const char* set);
// 1 when every character is a decimal digit (the empty text included).
int is_all_digits(const char* text);

// True when text starts with pattern: '?' matches any character, '*' ends the
// comparison with a match, other characters compare without regard to case.
// A text shorter than the pattern never matches.
bool MatchWildcardPrefix(const char* pattern, const char* text);

// ---- text measuring -------------------------------------------------------

// Widest line and summed line heights of the first maxLength characters of
// text. Lines end at CRs and LFs; a run of them counts as one line end, so
// empty lines add no height. Lines with tabs use a tab stop every eight
// average character widths. A width above 0 gets the width of one blank
// added. A null text measures 0 by 0.
platform::Size32 GetMultiLineTextExtent(platform::DeviceContext& dc, const char* text, unsigned maxLength);

// The font selected into the device context; 1 (a context always has one).
int GetCurrentLogFont(platform::DeviceContext& dc, platform::LogFont& font);

// ---- geometry -------------------------------------------------------------

// Moves point into the rectangle (taken with left <= right, top <= bottom).
void ClampPointToRect(platform::Point32& point, const platform::Rect32& rect);
// Swaps so that left <= right and top >= bottom (y upwards).
void NormalizeRectYUp(platform::Rect32& rect);
platform::Rect32 RectFromCenter(platform::Point32 center, platform::Size32 halfExtents);
// Euclidean distance, truncated.
int PointDistance(int x1, int y1, int x2, int y2);
// |dx| + |dy|, plus 1 unless both points are the same.
int ManhattanLength(int x1, int y1, int x2, int y2);

// ---- operating system -----------------------------------------------------

// The suite presents itself as running on the NT platform, version 5.1, so
// the version tests give fixed answers that agree with each other.
struct OsVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned platformId = 0; // 0 Win32s, 1 Windows 95/98/Me, 2 NT
};
OsVersion PresentedOsVersion();

bool IsWindowsNT();
bool IsWindows2000OrLater();
bool IsWin32s();
bool IsWindows9x();
bool IsWindows98();
bool IsWindowsMe();

// Opens root\software\Korvalen\<subKey>[\<key>]: each level opened for reading
// (readOnly) or created; a key that is not open when any level fails. An
// empty key means none.
platform::RegKey OpenMakerRegKey(platform::RegHive root, std::string_view subKey, std::string_view key, bool readOnly);

// Starts the web browser with parameters (a URL or page path, Windows-1252)
// as its one argument, never through a shell: the program registered under
// the classes hive's "http\shell\open\command" when that value exists (the
// command up to and including ".exe", without quotes; a value without ".exe"
// after its first character, or longer than 254 bytes, gives false), else
// the desktop's browser. An argument beginning with '-' gets "./" in front so
// that it is never taken for an option. True when the program was started.
bool OpenUrlInBrowser(const std::string& parameters);

// True when the user may write machine-wide settings: the effective user is
// root, or the folder of the machine hive is writable.
bool HasAdministratorRights();
