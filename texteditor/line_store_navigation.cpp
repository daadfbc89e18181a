// Word moves, the bookmark walk and block tokens over a line store.
#include "texteditor/line_store.h"

namespace texteditor {

namespace {

bool isWordChar(char c) noexcept
{
    // The dot and the underscore count, so 1.5 and net_1 are passed over as one word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
}

bool isLetterOrDigit(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isBlankOrControl(char c) noexcept
{
    // Compared unsigned, so that bytes of 128 and above are not taken for control characters.
    return static_cast<unsigned char>(c) <= ' ';
}

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Whether the text at index holds the token, without regard to case.
bool tokenAt(std::string_view text, std::size_t index, std::string_view token) noexcept
{
    // The length test comes first: it keeps substr within the text and gives TextEqualNoCase two
    // texts of equal length.
    return index + token.size() <= text.size() && TextEqualNoCase(text.substr(index, token.size()), token);
}

} // namespace

TextPos LineStore::WordStart(std::int32_t line, std::int32_t column) const
{
    const TextPos pos = Clamp({line, column});
    // At column 0 the move goes to the end of the previous line; on the first line it stays put.
    if (pos.column <= 0)
        return pos.line == 0 ? pos : TextPos{pos.line - 1, GetLine(pos.line - 1)->Length()};
    const std::string_view text = LineText(pos.line);
    std::int32_t i = pos.column - 1;
    auto at = [&](std::int32_t index) { return text[static_cast<std::size_t>(index)]; };
    // Passes back over the delimiters before the position to reach the end of a word. When they
    // run down to column 0, that column is the result.
    while (i > 0 && CharIsDelimiter(at(i)))
        --i;
    if (CharIsDelimiter(at(i)))
        return {pos.line, i};
    while (i > 0 && isWordChar(at(i)))
        --i;
    std::int32_t minus = at(i) == '-' ? i : -1;
    // Steps off the character that stopped the loop, back onto the word. A character that is
    // neither a word character nor a delimiter, such as '#', is kept as the word's first
    // character.
    if (isBlankOrControl(at(i)) || CharIsDelimiter(at(i)))
        ++i;
    const std::int32_t wordStart = i;
    if (minus < 0) {
        while (i > 0 && at(i) != '-' && at(i) != '+' && at(i) != '=')
            --i;
        if (at(i) == '-')
            minus = i;
    }
    // The search for what precedes the sign starts just left of it. In x=-5 from column 4, minus
    // is 2 and i becomes 1, the '=', so the result is 2. In a-5 from column 3 a letter stands
    // before the sign, so the result is wordStart, also 2 but after the minus.
    if (minus >= 0)
        i = minus - 1;
    if (i > 0 && i != minus - 1)
        --i;
    // Passes over blanks between the sign and what precedes it: in "a = -5" i goes from 3 to 2,
    // where the '=' is.
    while (i > 0 && !CharIsOperator(at(i)) && at(i) != '=' && minus > 0 && !isLetterOrDigit(at(i)))
        --i;
    // A minus sign is taken only when there is one: '=' before a word
    // without a sign leaves the word's start.
    if (i >= 0 && minus >= 0 && ((CharIsOperator(at(i)) && minus > 0) || at(i) == '='))
        return {pos.line, minus};
    return {pos.line, wordStart};
}

TextPos LineStore::WordEnd(std::int32_t line, std::int32_t column, bool stopAtWordEnd) const
{
    const TextPos pos = Clamp({line, column});
    const std::string_view text = LineText(pos.line);
    const auto length = static_cast<std::int32_t>(text.size());
    // At the line end the move goes to the start of the next line; on the last line it stays where
    // it is.
    if (pos.column >= length)
        return pos.line == LineCount() - 1 ? pos : TextPos{pos.line + 1, 0};
    auto at = [&](std::int32_t index) { return text[static_cast<std::size_t>(index)]; };
    std::int32_t i = pos.column;
    // A run of delimiters is a stop of its own: in "a  b" a move from column 1 ends at 3, before
    // the b, whatever stopAtWordEnd says.
    if (CharIsDelimiter(at(i))) {
        while (i < length && CharIsDelimiter(at(i)))
            ++i;
        return {pos.line, i};
    }
    while (i < length && !isBlankOrControl(at(i)) && !CharIsDelimiter(at(i)))
        ++i;
    const bool stoppedBySign = i < length && (at(i) == '+' || at(i) == '-');
    // Reading at i - 1 stays inside the word: a sign is a delimiter and the character at the start
    // was not one, so i has moved at least once. For 1.5e-3 from column 0 the scan stops at 4,
    // finds the e before and a digit after, and goes on to 6.
    if (stoppedBySign && (at(i - 1) == 'e' || at(i - 1) == 'E')) {
        if (i + 1 < length && isDigit(at(i + 1))) {
            i += 1;
            while (i < length && isDigit(at(i)))
                ++i;
        } else {
            i = pos.column;
        }
    }
    if (!stopAtWordEnd) {
        while (i < length && isBlank(at(i)))
            ++i;
    }
    return {pos.line, i};
}

std::string LineStore::WordAt(std::int32_t line, std::int32_t column) const
{
    const TextPos pos = Clamp({line, column});
    TextPos start = WordStart(pos.line, pos.column);
    TextPos end = WordEnd(pos.line, pos.column, true);
    const std::string_view text = LineText(pos.line);
    // WordStart leaves the line when the position is at column 0; the word then begins at the
    // position itself. On an empty line the end may lie on the next line too, but at column 0, so
    // the length test below returns an empty string.
    if (start.line != pos.line)
        start = pos;
    else if (end.line != pos.line)
        end = pos;
    // After a blank WordStart would have gone back to the word before it. In "ab cd" at column 3
    // the word is cd, not "ab cd".
    if (pos.column > 0 && isBlank(text[static_cast<std::size_t>(pos.column - 1)]))
        start = pos;
    // From a position on the blanks after a word, WordEnd passes the whole run of them; they are
    // cut off again here.
    while (end.column > start.column && isBlank(text[static_cast<std::size_t>(end.column - 1)]))
        --end.column;
    if (end.column <= start.column)
        return {};
    return std::string(
        text.substr(static_cast<std::size_t>(start.column), static_cast<std::size_t>(end.column - start.column)));
}

std::optional<std::int32_t> LineStore::NextBookmark(std::int32_t line) const
{
    line = Clamp({line, 0}).line;
    const std::int32_t count = LineCount();
    for (std::int32_t step = 1; step < count; ++step) {
        const std::int32_t candidate = (line + step) % count;
        if (lines_[static_cast<std::size_t>(candidate)].bookmark)
            return candidate;
    }
    if (lines_[static_cast<std::size_t>(line)].bookmark)
        return line;
    return std::nullopt;
}

std::optional<std::int32_t> LineStore::PriorBookmark(std::int32_t line) const
{
    line = Clamp({line, 0}).line;
    const std::int32_t count = LineCount();
    for (std::int32_t step = 1; step < count; ++step) {
        const std::int32_t candidate = (line - step + count) % count;
        if (lines_[static_cast<std::size_t>(candidate)].bookmark)
            return candidate;
    }
    if (lines_[static_cast<std::size_t>(line)].bookmark)
        return line;
    return std::nullopt;
}

TextPos LineStore::FindMatchingToken(std::int32_t line, std::int32_t column, std::string_view token,
                                     std::string_view partner, bool backward) const
{
    const TextPos pos = Clamp({line, column});
    // An empty token would match at every index.
    if (token.empty() || partner.empty())
        return pos;
    const bool dotted = token.front() == '.';
    int depth = 0;
    // Looks at one index; true when it holds the partner of the block.
    auto matchesAt = [&](std::string_view text, std::int32_t index) {
        // A further opening token of the same kind raises the depth, and the next partner only
        // lowers it again. With one nested block the first partner takes the depth from 1 to 0 and
        // the second is the result.
        if (tokenAt(text, static_cast<std::size_t>(index), token)) {
            ++depth;
            return false;
        }
        if (tokenAt(text, static_cast<std::size_t>(index), partner)) {
            if (depth == 0)
                return true;
            --depth;
        }
        return false;
    };
    if (backward) {
        for (std::int32_t i = pos.column - 1; i >= 0; --i) {
            if (matchesAt(LineText(pos.line), i))
                return {pos.line, i};
        }
        for (std::int32_t l = pos.line - 1; l >= 0; --l) {
            const std::string_view text = LineText(l);
            // A token with a dot is tried at column 0 alone; others are tried from the end of the
            // line backwards, so the nearest one is found first.
            for (auto i = dotted ? 0 : static_cast<std::int32_t>(text.size()); i >= 0; --i) {
                if (matchesAt(text, i))
                    return {l, i};
            }
        }
        return pos;
    }
    const std::string_view caretLine = LineText(pos.line);
    // Starts past the position, so that the token there is not counted as a nested one.
    for (std::int32_t i = pos.column + 1; i < static_cast<std::int32_t>(caretLine.size()); ++i) {
        if (matchesAt(caretLine, i))
            return {pos.line, i};
        if (dotted)
            break;
    }
    for (std::int32_t l = pos.line + 1; l < LineCount(); ++l) {
        const std::string_view text = LineText(l);
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size()); ++i) {
            if (matchesAt(text, i))
                return {l, i};
            if (dotted)
                break;
        }
    }
    return pos;
}

} // namespace texteditor
