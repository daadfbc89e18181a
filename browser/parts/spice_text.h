// Text helpers of the part model: the netlist token reader, statement and
// comment handling of SPICE text, case-insensitive searches, quoting, and the
// wrapping of long netlist lines into "+" continuation lines. Texts are
// Windows-1252 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser {

// Reads the next token of netlist text at cursor and advances the cursor.
// Leading blanks are skipped; "{...}" (with what directly follows the closing
// brace) is one token; otherwise tabs, line breaks, blanks, "(", ")", "," and
// "=" are skipped and a double-quoted token (quotes dropped, ending at the
// closing quote or a line break) or a token up to the next separator is taken.
// Afterwards blanks, tabs and line breaks are skipped, and with skipMore also
// "=", ")", "," and a "+" that follows a line break. At the end of the text
// the token is empty. Returns 1.
int ReadNetlistToken(const char*& cursor, std::string& token, int skipMore = 1);

// Copies the first statement of text into statement: "+" continuation lines
// are joined (the "+" becomes a blank) and, with skipComments, "*" comment
// lines are passed over. Returns the index just past the statement.
std::size_t GetSpiceStatement(std::string_view text, std::string& statement, bool skipComments);

// A copy without "*" comment lines (except those beginning "*family" or
// "*pinout", any case) and ";" comments, with "+" continuation lines joined
// to the line before.
std::string CleanSpiceText(std::string_view text);

// 1-based position of the first case-insensitive match of pattern in the
// first length bytes of buffer; -1 when there is none or length <= 0.
int FindPattern(const char* buffer, int length, std::string_view pattern);

// Position of the first case-insensitive occurrence of what at or after
// start; std::string_view::npos when none.
std::size_t FindNoCaseFrom(std::string_view text, std::string_view what, std::size_t start = 0) noexcept;

// The ".tol" line of library text whose second word is name (in any case),
// cut at 255 characters; empty when there is none. A line is taken from
// where ".tol" stands; with wholeKeyword its first word must be ".tol"
// itself, not a longer word that begins so.
std::string FindToleranceLine(std::string_view libraryText, const std::string& name,
                              bool wholeKeyword = false);

// 1 when both texts are present and equal ignoring case.
int StrEqualNoCase(const char* a, const char* b) noexcept;
// 1 when text begins with prefix ignoring case.
int IsPrefixNoCase(std::string_view prefix, std::string_view text) noexcept;

// The text unchanged when it holds no blank and no line break, else in double
// quotes with CR and LF written as \r and \n.
std::string QuoteEscapeText(const std::string& text);

// Trims text, removes its first blank-delimited word and returns it.
std::string PopFirstWord(std::string& text);

// Cuts text at the first blank, tab, "(", "[" or "{" after its first character.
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

} // namespace browser
