// Small text helpers of the translator's handlers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace texteditor {

// Whether text begins with prefix, letters compared without regard to case.
bool BeginsWithNoCase(std::string_view text, std::string_view prefix) noexcept;

// The tokens of a text split at the delimiters; a delimiter is a token of
// its own, blanks never are.
std::vector<std::string> SplitTokens(const std::string& text, const char* delimiters);

// A statement and its in-line comment: the comment is the text from the
// first ";" outside double quotes on (empty when none); the statement has
// its trailing blanks removed.
struct CommentedText {
    std::string statement;
    std::string comment;
};
CommentedText SplitInlineComment(const std::string& text);

// The blanks between the items of a statement.
inline constexpr const char* kItemBlanks = " \t";

// A statement with its in-line comment put back, after a blank.
inline std::string WithComment(const std::string& written, const std::string& comment)
{
    if (comment.empty())
        return written;
    return (written.empty() || written.back() == ' ' ? written : written + " ") + comment;
}

// Appends text and one blank: how the handlers write their tokens.
inline void AppendToken(std::string& out, const std::string& token)
{
    out += token;
    out += ' ';
}

// The position of the brace that closes the one at open (braces nest), or
// the text's size when none does.
inline std::size_t ClosingBrace(std::string_view text, std::size_t open) noexcept
{
    int depth = 0;
    for (std::size_t pos = open; pos < text.size(); ++pos) {
        depth += text[pos] == '{' ? 1 : text[pos] == '}' ? -1 : 0;
        if (depth == 0)
            return pos;
    }
    return text.size();
}

inline bool IsAsciiLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsAsciiDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}
inline bool IsAsciiAlnum(char c) noexcept
{
    return IsAsciiLetter(c) || IsAsciiDigit(c);
}

} // namespace texteditor
