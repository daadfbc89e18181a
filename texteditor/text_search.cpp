/*
 * Searches scan the store line by line, so a match never spans two lines, and each candidate
 * column goes through one test that applies the case and whole-word options. The forward and
 * backward searches clamp the starting position, then return the match as a range in that line.
 * Replacing is a delete followed by an insert under one compound edit, and Replace All repeats
 * search and replace, resuming each time where the last insert ended. The same match test tells
 * whether a selection is itself a match.
 */
#include "texteditor/text_search.h"

#include <algorithm>

namespace texteditor {

namespace {

// The column must not lie past the line's end, or substr throws. With wholeWord, "cat" matches in
// "a cat." but not in "cats", where the byte after it is no delimiter.
bool matchesAt(std::string_view line, std::size_t column, const SearchOptions& options)
{
    const std::string_view candidate = line.substr(column, options.text.size());
    if (options.matchCase ? candidate != options.text : !TextEqualNoCase(candidate, options.text))
        return false;
    if (!options.wholeWord)
        return true;
    const std::size_t after = column + options.text.size();
    return (column == 0 || CharIsDelimiter(line[column - 1])) && (after == line.size() || CharIsDelimiter(line[after]));
}

// The first match in the line at a column from `from` on.
std::optional<std::size_t> findInLine(std::string_view line, std::size_t from, const SearchOptions& options)
{
    const std::size_t n = options.text.size();
    // Adding n to the column, rather than subtracting it from the size, keeps the unsigned
    // arithmetic from wrapping when the line is shorter than the text.
    for (std::size_t column = from; column + n <= line.size(); ++column) {
        // The first byte is compared without case even under matchCase: this only skips hopeless
        // columns, and matchesAt decides.
        if (CharEqualNoCase(line[column], options.text[0]) && matchesAt(line, column, options))
            return column;
    }
    return std::nullopt;
}

// The last match in the line that starts at or before `from`.
std::optional<std::size_t> findInLineBackward(std::string_view line, std::size_t from, const SearchOptions& options)
{
    const std::size_t n = options.text.size();
    if (line.size() < n)
        return std::nullopt;
    // The bound is one past the first column tried, because the condition decrements before the
    // body runs. For 10 bytes, n = 3 and from = 9 it starts at 8, so columns 7 down to 0 are
    // tried.
    for (std::size_t column = std::min(from, line.size() - n) + 1; column-- > 0;) {
        if (CharEqualNoCase(line[column], options.text[0]) && matchesAt(line, column, options))
            return column;
    }
    return std::nullopt;
}

TextRange rangeAt(std::int32_t line, std::size_t column, std::size_t length)
{
    const auto start = static_cast<std::int32_t>(column);
    return {{line, start}, {line, start + static_cast<std::int32_t>(length)}};
}

} // namespace

std::optional<TextRange> FindForward(const LineStore& store, const SearchOptions& options, TextPos from)
{
    if (options.text.empty())
        return std::nullopt;
    from = store.Clamp(from);
    auto column = static_cast<std::size_t>(from.column);
    // Only the first line starts at the given column; later ones start at 0.
    for (std::int32_t line = from.line; line < store.LineCount(); ++line, column = 0) {
        if (auto found = findInLine(store.LineText(line), column, options))
            return rangeAt(line, *found, options.text.size());
    }
    return std::nullopt;
}

std::optional<TextRange> FindBackward(const LineStore& store, const SearchOptions& options, TextPos from)
{
    if (options.text.empty())
        return std::nullopt;
    from = store.Clamp(from);
    const auto n = static_cast<std::int32_t>(options.text.size());
    // The match has to end by the caret, so it starts at from.column - n at the latest: with the
    // caret at 8 and n = 3, at column 5. A smaller column leaves no room on this line.
    if (from.column >= n) {
        if (auto found =
                findInLineBackward(store.LineText(from.line), static_cast<std::size_t>(from.column - n), options))
            return rangeAt(from.line, *found, options.text.size());
    }
    for (std::int32_t line = from.line - 1; line >= 0; --line) {
        const std::string_view text = store.LineText(line);
        if (auto found = findInLineBackward(text, text.size(), options))
            return rangeAt(line, *found, options.text.size());
    }
    return std::nullopt;
}

bool SelectionMatches(const LineStore& store, const SearchOptions& options, TextRange selection)
{
    if (options.text.empty() || selection.start.line != selection.end.line)
        return false;
    // A selection may be given with its ends in either order.
    const TextPos start = store.Clamp(std::min(selection.start, selection.end));
    const TextPos end = store.Clamp(std::max(selection.start, selection.end));
    if (static_cast<std::size_t>(end.column - start.column) != options.text.size())
        return false;
    return matchesAt(store.LineText(start.line), static_cast<std::size_t>(start.column), options);
}

EditResult ReplaceSelection(LineStore& store, TextRange selection, std::string_view replaceText)
{
    // Groups the delete and the insert so that one undo reverts both.
    LineStore::CompoundEdit change(store);
    EditResult deleted = store.Edit(EditKind::DeleteBlock, selection.start, {}, selection.end);
    if (!deleted.Done())
        return deleted;
    return store.Edit(EditKind::InsertBlock, deleted.pos, WithLineEnds(replaceText, store.NewLineEnd()));
}

ReplaceAllResult ReplaceAll(LineStore& store, const SearchOptions& options, std::string_view replaceText, TextPos from)
{
    ReplaceAllResult result;
    LineStore::CompoundEdit change(store);
    TextPos pos = from;
    // Resuming after the inserted text makes the loop end even if the replacement contains the
    // search text: "a" to "aa" in "aba" gives "aabaa" after two replacements.
    while (auto match = FindForward(store, options, pos)) {
        EditResult replaced = ReplaceSelection(store, *match, replaceText);
        // A refused edit ends the run; count and caret still describe the replacements made before
        // it.
        if (!replaced.Done()) {
            result.status = replaced.status;
            break;
        }
        if (result.count++ == 0)
            result.firstLine = match->start.line;
        result.caret = match->start;
        pos = replaced.pos;
    }
    return result;
}

std::string ReplaceAllMessage(int count, std::string_view findText)
{
    if (count == 1)
        return "1 instance of has been replaced:\n\n" + std::string(findText);
    return std::to_string(count) + " instances have been replaced:\n\n" + std::string(findText);
}

std::optional<TextPos> GoToLine(const LineStore& store, std::int64_t lineNumber)
{
    // The range is checked in 64 bits, so the narrowing below cannot overflow.
    if (lineNumber < 1 || lineNumber > store.LineCount())
        return std::nullopt;
    return TextPos{static_cast<std::int32_t>(lineNumber - 1), 0};
}

std::string GoToLineRangeMessage(const LineStore& store)
{
    return "Please enter an integer between 1 and " + std::to_string(store.LineCount()) + ".";
}

} // namespace texteditor
