// Long lines of the translated text cut into continuation lines.
#include "texteditor/translator/pspice_translator.h"

#include "platform/text.h"
#include "texteditor/translator/translator_text.h"

#include <algorithm>

namespace texteditor {

namespace {

enum class LineKind {
    Statement, // continued with "+ "
    Comment,   // continued with "* "
    SaveList,  // *#SAVE: continued as further *#SAVE lines
    Whole,     // a definition, an alias or a command of a control block: never cut
};

LineKind kindOf(const std::string& line, bool inControl)
{
    if (inControl || BeginsWithNoCase(line, "*#ALIAS") || BeginsWithNoCase(line, "*DEFINE"))
        return LineKind::Whole;
    if (BeginsWithNoCase(line, "*#SAVE "))
        return LineKind::SaveList;
    if (!line.empty() && line.front() == '*')
        return LineKind::Comment;
    return LineKind::Statement;
}

// Where to cut a line longer than width, and whether the cut makes the rest a
// comment (a cut at ";").
std::size_t breakPosition(const std::string& line, std::size_t width, bool commentMode, bool& startsComment)
{
    startsComment = false;
    for (std::size_t i = std::min(width, line.size() - 1) + 1; i-- > 0;) {
        const char c = line[i];
        // A comma parts the arguments of a function (a table's points), where
        // the joined line may hold a blank.
        bool breaks = c == ' ' || c == '*' || c == '/' || c == ';' || c == ',' || (commentMode && c == '\\');
        // Not at the parenthesis of a call or of a V( ) or I( ) reference,
        // which must follow its name.
        if (c == '(')
            breaks = i == 0 || !(IsAsciiAlnum(line[i - 1]) || line[i - 1] == '_');
        if (breaks) {
            if (i <= 2)
                break;
            startsComment = c == ';';
            return i;
        }
    }
    return width;
}

// Where the in-line comment of a statement begins (its ";"); npos when none.
std::size_t commentStart(const std::string& line)
{
    const std::string comment = SplitInlineComment(line).comment;
    return comment.empty() ? std::string::npos : line.size() - comment.size();
}

// The line cut into pieces of at most width: each piece after the first is
// "+ " (a statement's continuation) or "* " (a comment's) and the rest of
// the line from `from`. Only a piece's window is copied, so that a line of
// megabytes is cut in time proportional to its length.
void cutLine(const std::string& line, std::size_t width, bool commentMode, std::vector<std::string>& wrapped)
{
    // A cut inside the in-line comment leaves the rest of it a comment too:
    // as a continuation it would be read as more of the statement.
    const std::size_t comment = commentMode ? std::string::npos : commentStart(line);
    std::string prefix;
    std::size_t from = 0;
    while (prefix.size() + line.size() - from > width) {
        const std::string window = prefix + line.substr(from, width + 1 - prefix.size());
        bool startsComment = false;
        const std::size_t cut = std::max(breakPosition(window, width, commentMode, startsComment), prefix.size());
        const std::size_t cutInLine = from + cut - prefix.size();
        commentMode = commentMode || startsComment || (comment != std::string::npos && cutInLine > comment);
        wrapped.push_back(platform::trimmedRight(window.substr(0, cut), " \t"));
        from = line.find_first_not_of(" \t", cutInLine);
        if (from == std::string::npos)
            return;
        prefix = commentMode ? "* " : "+ ";
    }
    wrapped.push_back(prefix + line.substr(from));
}

// *#SAVE lines that together save what the long one saved.
void splitSaveList(const std::string& line, std::size_t width, std::vector<std::string>& wrapped)
{
    std::string current;
    for (const std::string& name : SplitTokens(line.substr(7), " \t")) {
        if (!current.empty() && current.size() + 1 + name.size() > width) {
            wrapped.push_back(current);
            current.clear();
        }
        current += current.empty() ? "*#SAVE " + name : " " + name;
    }
    if (!current.empty())
        wrapped.push_back(current);
}

} // namespace

void PSpiceTranslator::WrapLongLines(std::vector<std::string>& lines, std::size_t width) const
{
    bool anyTooLong = false;
    for (const std::string& line : lines)
        anyTooLong = anyTooLong || line.size() > width;
    if (!anyTooLong)
        return;
    std::vector<std::string> wrapped;
    wrapped.reserve(lines.size() + lines.size() / 8);
    bool inControl = false;
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(" \t") + 1);
        if (BeginsWithNoCase(line, ".CONTROL"))
            inControl = true;
        else if (BeginsWithNoCase(line, ".ENDC"))
            inControl = false;
        const LineKind kind = kindOf(line, inControl);
        if (line.size() <= width || kind == LineKind::Whole)
            wrapped.push_back(std::move(line));
        else if (kind == LineKind::SaveList)
            splitSaveList(line, width, wrapped);
        else
            cutLine(line, width, kind == LineKind::Comment, wrapped);
    }
    lines.swap(wrapped);
}

} // namespace texteditor
