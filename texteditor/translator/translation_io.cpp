#include "texteditor/translator/translation_io.h"

namespace texteditor {

namespace {

// Whether the joining may pass over this line on its way to a continuation.
bool passedOverOnJoin(const std::string& line)
{
    return line.empty() || (line.size() > 1 && line[1] == '$');
}

} // namespace

std::string JoinStatementAt(const std::vector<std::string>& lines, std::size_t& index)
{
    std::string text = lines[index];
    std::string comment;
    if (const std::size_t semicolon = text.find(';'); semicolon != std::string::npos) {
        comment = text.substr(semicolon);
        text.erase(semicolon);
    }
    for (;;) {
        std::size_t next = index + 1;
        while (next + 1 < lines.size() && passedOverOnJoin(lines[next]))
            ++next;
        if (next >= lines.size())
            break;
        const std::string& candidate = lines[next];
        const std::size_t first = candidate.find_first_not_of(" \t");
        if (first == std::string::npos || candidate[first] != '+')
            break;
        index = next;
        std::string continued = candidate.substr(first + 1);
        if (const std::size_t semicolon = continued.find(';'); semicolon != std::string::npos)
            continued.erase(semicolon);
        if (continued.empty() || continued.front() != ' ')
            text += ' ';
        text += continued;
    }
    return text + comment;
}

std::vector<std::string> SplitSourceLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    if (lines.empty())
        lines.emplace_back();
    return lines;
}

bool VectorStatementSource::NextStatement(LogicalLine& line)
{
    if (next_ >= lines_.size())
        return false;
    std::size_t index = next_;
    line.text = JoinStatementAt(lines_, index);
    line.lastLineNumber = static_cast<int>(index) + 1;
    next_ = index + 1;
    return true;
}

} // namespace texteditor
