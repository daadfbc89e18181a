#include "launcher/netlist_case.h"

#include "launcher/error_file.h"
#include "platform/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace launcher {

namespace {

bool wordAt(const char* text, std::size_t i, std::size_t length, const char* word)
{
    std::size_t n = std::strlen(word);
    if (i + n > length)
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(text[i + k])) != word[k])
            return false;
    return true;
}

// The line without leading blanks begins with the keyword (any case).
bool lineBeginsWith(std::string_view line, const char* keyword)
{
    std::size_t p = line.find_first_not_of(" \t");
    return p != std::string_view::npos && wordAt(line.data(), p, line.size(), keyword);
}

// Whether the statement part of a line (before any comment) holds a byte
// outside ASCII.
bool statementHasNonAscii(std::string_view line)
{
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '*')
        return false;
    bool inQuotes = false;
    for (std::size_t i = first; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == ';' || (c == '$' && (i == first || line[i - 1] == ' ' || line[i - 1] == '\t'))))
            return false;
        else if (!inQuotes && static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

// Folds the line text[start, end) (see FoldNetlistCase).
void foldLine(std::string& text, std::size_t start, std::size_t end)
{
    bool inQuotes = false; // inside a double-quoted text
    for (std::size_t i = start; i < end; ++i) {
        char& c = text[i];
        if (c == '"')
            inQuotes = !inQuotes;
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 32 || u > 126) && !(inQuotes && u > 127))
            c = ' ';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

} // namespace

std::size_t FirstNonAsciiStatementLine(std::string_view text, bool titleLine)
{
    CommandBlocks blocks;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (++number == 1 && titleLine)
            continue;
        if (blocks.Next(line) == BlockLine::Statement && statementHasNonAscii(line))
            return number;
    }
    return 0;
}

void RefuseNonAsciiStatements(PrepRun& run, std::string_view text, const std::string& fileName, bool titleLine)
{
    std::size_t number = FirstNonAsciiStatementLine(text, titleLine);
    if (number == 0)
        return;
    std::size_t start = 0;
    for (std::size_t n = 1; n < number; ++n)
        start = text.find('\n', start) + 1;
    std::string line(text.substr(start, std::min<std::size_t>(text.find('\n', start) - start, 80)));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A netlist written as UTF-8 shows its line as written.
    if (std::string stored = platform::utf8ToCp1252(line); platform::cp1252ToUtf8(stored) == line)
        line = stored;
    RaisePassErrorWith(run, 1,
                       "Line " + std::to_string(number) + " of " + fileName +
                           " holds a character outside ASCII in a netlist statement (such characters may "
                           "stand only in comments and .control blocks):\r   " +
                           line);
}

BlockLine CommandBlocks::Next(std::string_view line)
{
    if (!open_) {
        open_ = lineBeginsWith(line, ".CONTROL");
        return open_ ? BlockLine::Opens : BlockLine::Statement;
    }
    open_ = !lineBeginsWith(line, ".ENDC");
    return open_ ? BlockLine::Command : BlockLine::Closes;
}

void FoldNetlistCase(std::string& text)
{
    CommandBlocks blocks;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (blocks.Next(std::string_view(text).substr(start, end - start)) != BlockLine::Command)
            foldLine(text, start, end);
        start = end + 1;
    }
}

} // namespace launcher
