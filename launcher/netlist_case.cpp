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

// Whether the line is a statement that names a file (".INC", ".INCLUDE",
// ".LIB"): ngspice keeps every byte of a file name, so a micro sign there is
// no scale factor.
bool namesAFile(std::string_view line)
{
    return lineBeginsWith(line, ".INC") || lineBeginsWith(line, ".LIB");
}

// The micro sign in UTF-8 (U+00B5).
constexpr std::string_view kUtf8MicroSign = "\xC2\xB5";

// The length of the micro sign at line[i] when it stands as a number's scale
// factor, right behind a digit or a decimal point: 2 for the UTF-8 sign, 1 for
// the Windows-1252 byte B5; 0 for any other byte. ngspice reads either as "u"
// there (and the Greek letter mu, U+03BC, as no scale factor at all).
std::size_t microScaleLength(std::string_view line, std::size_t i)
{
    if (i == 0 || !(std::isdigit(static_cast<unsigned char>(line[i - 1])) || line[i - 1] == '.'))
        return 0;
    if (line.substr(i, 2) == kUtf8MicroSign)
        return 2;
    return static_cast<unsigned char>(line[i]) == 0xB5 ? 1 : 0;
}

// The offset where the statement part of a line ends: at a comment (';', or
// '$' at the start or after a blank) outside double quotes, else the end.
std::size_t statementEnd(std::string_view line)
{
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == ';' || (c == '$' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))))
            return i;
    }
    return line.size();
}

// Whether the statement part of a line (before any comment) holds a byte
// outside ASCII other than a micro sign that is a number's scale factor.
bool statementHasNonAscii(std::string_view line)
{
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '*')
        return false;
    const bool fileStatement = namesAFile(line);
    const std::size_t end = statementEnd(line);
    bool inQuotes = false;
    for (std::size_t i = first; i < end; ++i) {
        const char c = line[i];
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t micro = fileStatement ? 0 : microScaleLength(line, i);
            if (micro == 0)
                return true;
            i += micro - 1;
        }
    }
    return false;
}

// Appends the folded line (see FoldNetlistCase) to `out`.
void foldLine(std::string_view line, std::string& out)
{
    const bool fileStatement = namesAFile(line);
    bool inQuotes = false; // inside a double-quoted text
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"')
            inQuotes = !inQuotes;
        const unsigned char u = static_cast<unsigned char>(c);
        const std::size_t micro = inQuotes || fileStatement || u < 0x80 ? 0 : microScaleLength(line, i);
        if (micro != 0) {
            out += 'U';
            i += micro - 1;
        } else if ((u < 32 || u > 126) && !(inQuotes && u > 127)) {
            out += ' ';
        } else {
            out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
}

// Whether the line holds the Greek letter mu (U+03BC), which ngspice reads
// as no scale factor.
bool holdsGreekMu(std::string_view line)
{
    return line.find("\xCE\xBC") != std::string_view::npos;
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
    const std::string_view whole = text.substr(start, text.find('\n', start) - start);
    std::string line(whole.substr(0, 80));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // A netlist written as UTF-8 shows its line as written.
    if (std::string stored = platform::utf8ToCp1252(line); platform::cp1252ToUtf8(stored) == line)
        line = stored;
    // It looks like the micro sign, which may follow a number.
    const std::string greekMu =
        holdsGreekMu(whole)
            ? "\rThe Greek letter mu is no scale factor to ngspice: write u, or the micro sign, for micro."
            : "";
    RaisePassErrorWith(run, 1,
                       "Line " + std::to_string(number) + " of " + fileName +
                           " holds a character outside ASCII in a netlist statement (such characters may "
                           "stand only in comments and .control blocks):\r   " +
                           line + greekMu);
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
    std::string folded;
    folded.reserve(text.size());
    CommandBlocks blocks;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = std::string_view(text).substr(start, end - start);
        if (blocks.Next(line) != BlockLine::Command)
            foldLine(line, folded);
        else
            folded += line;
        if (end < text.size())
            folded += '\n';
        start = end + 1;
    }
    text = std::move(folded);
}

} // namespace launcher
