// Text helpers of the part model: the netlist token reader, statement and
// comment handling of SPICE text, case-insensitive searches, quoting, and the
// wrapping of long netlist lines into "+" continuation lines. Texts are
// Windows-1252 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/parts/pattern_search.h"
#include "common/text_utils.h"
#include "platform/text.h"

namespace browser {

// ---- tokens ---------------------------------------------------------------

// Reads the next token at cursor and advances the cursor: skips blanks, tabs,
// line breaks, "=", "(", ")" and ","; a double-quoted token runs to its
// closing quote or the line end; afterwards blanks, tabs, line breaks, the
// closing quote and a "+" after a line break are skipped, and with
// swallowSeparators also "=", ")" and ",". At the end the token is empty.
// Returns 1.
int ScanToken(const char*& cursor, std::string& token, int swallowSeparators);

// ScanToken after skipping blanks, except that "{...}" with what follows the
// first closing brace up to the next separator is one token ("{a b}x y"
// gives "{a b}x"). Braces do not nest. Returns 1.
int ReadNetlistToken(const char*& cursor, std::string& token, int skipMore = 1);

// "*help file topic" within the first length bytes of text: 1 with both
// words when the keyword occurs (any case) and both words are there.
int ParseHelpLine(std::string_view text, std::size_t length, std::string& helpFile, std::string& topic);

// ---- SPICE text -------------------------------------------------------------

// Copies the first statement of text into statement: the "+" of continuation
// lines is dropped and the line joined as it stands, empty lines are passed
// over and, with skipComments, so are "*" comment lines (the first character
// of the text never starts a line). A statement ended by a following line
// gets "\r\n". Returns the index at which the next statement begins (the
// text length when the text ends first).
std::size_t GetSpiceStatement(std::string_view text, std::string& statement, bool skipComments);

// 1 when line begins, ignoring case, with "*family" or "*pinout".
int CommentLineIsKept(std::string_view line) noexcept;

// A copy without "*" comment lines (except kept ones) and ";" comments (with
// the "+" lines that follow a comment), continuation lines joined to the line
// before; lines separated by "\r\n".
std::string RemoveSpiceComments(std::string_view text);

// RemoveSpiceComments after putting a blank behind every continuation "+".
std::string CleanSpiceText(std::string_view text);

// The first case-insensitive occurrence of what at or after start.
using ::FindNoCaseFrom;

// The ".tol" line of library text whose second word is name (in any case),
// cut at 255 characters; empty when there is none. A line is taken from
// where ".tol" stands; with wholeKeyword its first word must be ".tol"
// itself, not a longer word that begins so.
std::string FindToleranceLine(std::string_view libraryText, const std::string& name, bool wholeKeyword = false);

// 1 when both texts are present and equal ignoring case.
int StrEqualNoCase(const char* a, const char* b) noexcept;
// The same for strings (which are always present).
inline bool StrEqualNoCase(const std::string& a, const std::string& b) noexcept
{
    return platform::equalsNoCase(a, b);
}
// 1 when text begins with prefix ignoring case.
int IsPrefixNoCase(std::string_view prefix, std::string_view text) noexcept;

// ---- numbers ----------------------------------------------------------------

// x rounded to n significant digits, n clamped to 1..7.
double RoundToSignificant(double x, int n);
// (Rounding up and down to digits is CeilToDigits / FloorToDigits of common/eng_number.h.)
// The smallest odd prime not below n (an even n is raised by one first);
// values up to 3 give 1 or 3.
int NextOddPrime(int n);

// The text unchanged when it holds no blank and no line break, else in double
// quotes with CR and LF written as \r and \n.
std::string QuoteEscapeText(const std::string& text);

// Trims the start of text, removes the text before its first blank and
// returns it without trailing white space; text keeps the rest from that
// blank on (empty when there is none).
std::string PopFirstWord(std::string& text);

// Cuts text at its first blank, tab, "(", "[" or "{" unless that is its
// first character (then the text stays as it is).
void CutAtFirstDelimiter(std::string& text);

// Replaces every CR and LF of a value by a blank, so that a value written into
// a netlist line stays on that line.
std::string FlattenLineBreaks(std::string_view text);
// The same in place: a text without line breaks is left untouched.
void FlattenLineBreaksInPlace(std::string& text) noexcept;

// Breaks text into lines of about limit characters: a first line of at least
// lineLimit characters is split into separate statements repeating its first
// word (long "*#save" requests become several "*#save" lines); otherwise the
// text is cut at blanks into segments joined by "\r\n+". A token longer than
// the limit is never split: its segment runs on to the next blank.
void WrapSpiceLine(int limit, std::string& text, int lineLimit);

// 1 when the string lists have the same size and pairwise equal texts
// ignoring case.
int StringArraysEqualNoCase(const std::vector<std::string>& a, const std::vector<std::string>& b);
// 1 when both arrays have the same count and equal elements.
int DWordArraysEqual(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
// Grows target to the count of source when shorter (a longer target keeps
// its extra strings) and copies every string of source.
void CopyStringArray(std::vector<std::string>& target, const std::vector<std::string>& source);

} // namespace browser
