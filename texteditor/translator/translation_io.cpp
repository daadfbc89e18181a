#include "texteditor/translator/translation_io.h"

#include "common/control_bytes.h"

#include <algorithm>

namespace texteditor {

std::vector<std::string> ShownMessageLines(std::string_view message, std::size_t lineBytes)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= message.size();) {
        const std::size_t end = std::min(message.find('\n', start), message.size());
        std::string_view line = message.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(korvalen::EscapedWithin(line, lineBytes));
        start = end + 1;
    }
    return lines;
}

bool LineStoreStatementSource::NextStatement(LogicalLine& line)
{
    // An empty last line after others is the line after the text's final
    // line end (every line but the last has one): it holds nothing of the text.
    const std::int32_t last = store_.LineCount() - 1;
    if (cursor_ + 1 == last && last > 0 && store_.LineText(last).empty())
        return false;
    std::optional<std::string> statement = store_.GetStatement(cursor_, true);
    if (!statement)
        return false;
    line.text = std::move(*statement);
    line.lastLineNumber = cursor_ + 1;
    return true;
}

namespace {

// The lines as a file holds them, each with its line end.
std::string JoinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace

VectorStatementSource::VectorStatementSource(const std::vector<std::string>& lines)
{
    store_.LoadBytes(JoinedLines(lines));
}

} // namespace texteditor
