// Searching a line store: find forward and backward (match case, whole
// word), the test whether a selection is a match, replacing, Replace All as
// one undoable change, and going to a line. The Find, Replace and Go To
// dialogs and the find bar call these.
#pragma once

#include "texteditor/line_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace texteditor {

struct SearchOptions {
    std::string text;
    bool matchCase = false;
    // A match must have word delimiters (CharIsDelimiter, which includes
    // blank and tab) or the line's ends on both sides.
    bool wholeWord = false;
};

// The first match at or after `from`, or nullopt (no wrap). A match lies in
// one line; an empty search text never matches.
std::optional<TextRange> FindForward(const LineStore& store, const SearchOptions& options, TextPos from);
// The nearest match that ends at or before `from`, or nullopt.
std::optional<TextRange> FindBackward(const LineStore& store, const SearchOptions& options, TextPos from);
// Whether the selected text is a match as the options have it.
bool SelectionMatches(const LineStore& store, const SearchOptions& options, TextRange selection);

// Replaces the selection by the text (its line breaks written as the store's
// own) as one undoable change; the caret goes after the inserted text.
EditResult ReplaceSelection(LineStore& store, TextRange selection, std::string_view replaceText);

struct ReplaceAllResult {
    int count = 0;
    TextPos caret;               // the start of the last replacement
    std::int32_t firstLine = -1; // the line of the first replacement
    EditStatus status = EditStatus::Done;
};
// Replaces every match after `from`, searching once downwards; text just
// inserted is never searched again. One Undo takes every replacement back.
ReplaceAllResult ReplaceAll(LineStore& store, const SearchOptions& options, std::string_view replaceText, TextPos from);
// What Replace All tells the user after replacing count > 0 matches.
std::string ReplaceAllMessage(int count, std::string_view findText);

// The start of a line numbered from 1, or nullopt outside 1..LineCount().
std::optional<TextPos> GoToLine(const LineStore& store, std::int64_t lineNumber);
// What the Go To dialog says of a number outside the range.
std::string GoToLineRangeMessage(const LineStore& store);

} // namespace texteditor
