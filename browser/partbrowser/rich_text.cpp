/*
 * Reduces rich text to plain characters in one pass, with a stack holding one skip flag per open
 * group. Braces push and pop flags, control words set a flag or add a line break or tab, and other
 * characters are copied unless the current flag is set. Text without the rich text head is
 * returned unchanged.
 */
#include "browser/partbrowser/rich_text.h"

#include <cctype>
#include <vector>

namespace browser {

namespace {

bool IsAlpha(char c)
{
    // The cast matters because the character functions are undefined for negative char values.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Groups whose contents are never text.
bool SkippedDestination(std::string_view word)
{
    for (std::string_view d : {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer", "listtable",
                               "listoverridetable", "rsidtbl", "generator", "xmlnstbl"})
        if (word == d)
            return true;
    return false;
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

} // namespace

std::string RichTextToPlain(std::string_view text)
{
    if (text.substr(0, 5) != "{\\rtf")
        return std::string(text);
    std::string out;
    // Per group: whether its text is skipped.
    std::vector<bool> skip{false};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            // A nested group inherits the flag, so everything inside a skipped group is skipped
            // too.
            skip.push_back(skip.back());
        } else if (c == '}') {
            // The bottom flag is never popped, so surplus closing braces cannot leave the stack
            // empty.
            if (skip.size() > 1)
                skip.pop_back();
        } else if (c == '\\' && i + 1 < text.size()) {
            const char n = text[i + 1];
            if (!IsAlpha(n)) {
                ++i;
                if (n == '*')
                    skip.back() = true;
                else if (n == '\'' && i + 2 < text.size()) {
                    // Two hex digits name one byte: "e9" gives 14 * 16 + 9 = 233. Both are
                    // consumed even when nothing is added.
                    const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
                    if (hi >= 0 && lo >= 0 && !skip.back())
                        out += static_cast<char>(hi * 16 + lo);
                    i += 2;
                } else if (!skip.back() && (n == '\\' || n == '{' || n == '}'))
                    out += n;
                continue;
            }
            std::size_t e = i + 1;
            while (e < text.size() && IsAlpha(text[e]))
                ++e;
            const std::string_view word = text.substr(i + 1, e - i - 1);
            // A number and one blank belong to the control word: in "\fs24 Text" the scan resumes
            // at "T".
            if (e < text.size() && (text[e] == '-' || IsDigit(text[e])))
                ++e;
            while (e < text.size() && IsDigit(text[e]))
                ++e;
            if (e < text.size() && text[e] == ' ')
                ++e;
            i = e - 1;
            if (SkippedDestination(word))
                skip.back() = true;
            else if (!skip.back() && (word == "par" || word == "line"))
                out += '\n';
            else if (!skip.back() && word == "tab")
                out += '\t';
        } else if (c != '\r' && c != '\n' && !skip.back()) {
            out += c;
        }
    }
    return out;
}

} // namespace browser
