// The editing half of a text view, without windows: the insertion point and
// the selection end, the preferred column, overwrite mode and the Show All
// matches, and every key, mouse and clipboard action that changes them or
// the text. All text changes go through LineStore::Edit; the window asks
// for the action, then repaints and places its caret.
#pragma once

#include "texteditor/line_store.h"
#include "texteditor/text_pos.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texteditor {

// What an action tells its window beyond the new state.
enum class ViewAction {
    Done,  // done (or nothing to do)
    Beep,  // refused: the window beeps, nothing moved
    Failed // the text could not change (read-only, out of memory): the window beeps
};

// Shift+Tab removes at most this many leading blanks of a line (tab size + 1).
inline constexpr int kOutdentBlanks = 5;

enum class MoveKey { Left, Right, Up, Down, Home, End };

struct KeyMods {
    bool shift = false;
    bool ctrl = false;
};

class ViewEditor {
public:
    explicit ViewEditor(LineStore& store) : store_(&store) {}

    // The document put a new store in place (a file opened or reloaded):
    // the positions come back inside its text and Show All ends.
    void Rebind(LineStore& store);

    LineStore& Store() noexcept { return *store_; }
    const LineStore& Store() const noexcept { return *store_; }

    // ---- Positions ----
    TextPos InsertionPoint() const noexcept { return insertion_; }
    TextPos SelectionEnd() const noexcept { return selectionEnd_; }
    bool HasSelection() const noexcept { return selection_; }
    // The selection ordered, or nullopt without one.
    std::optional<TextRange> Selection() const;
    // Where the caret stands: the selection end with a selection, else the
    // insertion point.
    TextPos CaretPos() const noexcept { return selection_ ? selectionEnd_ : insertion_; }
    std::int32_t PreferredColumn() const noexcept { return preferredColumn_; }
    bool Overwrite() const noexcept { return overwrite_; }
    void ToggleOverwrite() noexcept { overwrite_ = !overwrite_; }

    // Drops the selection and puts both positions at pos (clamped to the
    // text); Show All is dropped too when clearShowAll.
    void CollapseSelection(TextPos pos, bool clearShowAll = true);
    // Moves the selection end to pos; a selection begins when pos differs
    // from the insertion point (and Show All ends).
    void ExtendSelection(TextPos pos);
    // Positions that may lie beyond the text after it changed elsewhere
    // (another view's edit, a reload) come back inside it.
    void ClampToText();
    void SetPreferredColumn(std::int32_t column) noexcept { preferredColumn_ = column; }

    // ---- Keys ----
    ViewAction Move(MoveKey key, KeyMods mods);
    // The character typed (printable, or a control character the store
    // refuses), with overwrite mode and a selection replaced.
    ViewAction TypeChar(char c);
    ViewAction Backspace();
    ViewAction DeleteKey();
    ViewAction Enter();
    // Tab: a block indent (or, with shift, outdent) of the selected lines
    // when the selection spans lines, as one undoable action; else a tab typed.
    ViewAction Tab(bool shift);

    // ---- Mouse ----
    // A double click at pos: the word and the blanks after it are selected
    // (nothing at column 0).
    void SelectWord(TextPos pos);
    // A click in the margin on line: the whole line with its line end.
    void SelectLine(std::int32_t line);
    bool PosInSelection(TextPos pos) const;
    // Text dropped at pos; move: the view's own selection was dragged and
    // goes away. One undoable action.
    ViewAction Drop(std::string_view text, TextPos pos, bool move);

    // ---- Clipboard ----
    // The selected text with the given line ends between lines.
    std::string SelectedText(LineEnd between) const;
    // The selection deleted (Cut, Delete): one undoable action.
    ViewAction DeleteSelection();
    // Pasted text replaces the selection: its line breaks, whatever their
    // kind, become the document's own. One undoable action; when it fails
    // the text and the selection stay as they were.
    ViewAction Paste(std::string_view text);
    void SelectAll();

    // ---- Undo ----
    ViewAction Undo();
    ViewAction Redo();

    // ---- Replace & Stop: the selection becomes text (one undoable action) ----
    ViewAction ReplaceSelectionWith(std::string_view text);

    // ---- Show All ----
    const std::vector<TextRange>& Highlights() const noexcept { return highlights_; }
    bool ShowAllOn() const noexcept { return !highlights_.empty(); }
    void SetHighlights(std::vector<TextRange> highlights) { highlights_ = std::move(highlights); }
    void ClearShowAll() noexcept { highlights_.clear(); }

private:
    // A text change; the insertion point goes where the store says.
    ViewAction Apply(EditKind kind, TextPos pos, std::string_view text = {}, TextPos end = {});
    ViewAction MoveHorizontal(bool left, KeyMods mods);
    ViewAction MoveVertical(bool up, KeyMods mods);
    ViewAction MoveHomeEnd(bool end, KeyMods mods);
    void MoveTo(TextPos target, bool extend);
    ViewAction DeleteSelectionInPlace();

    LineStore* store_;
    TextPos insertion_;
    TextPos selectionEnd_;
    bool selection_ = false;
    std::int32_t preferredColumn_ = 0;
    bool overwrite_ = false;
    std::vector<TextRange> highlights_;
};

} // namespace texteditor
