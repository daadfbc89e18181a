/*
 * Turns caret keys, typing, mouse selection, drops, clipboard text and undo into edits of one line
 * store and into a new caret and selection. insertion_ is the anchor of a selection and
 * selectionEnd_ the end that moves; without a selection the two are equal and selection_ is false.
 * Edits go through the store, and the position it returns, corrected where a later deletion shifts
 * it, becomes the caret. preferredColumn_ is the column Up and Down aim for: horizontal moves and
 * typing set it, vertical moves only read it. Compound edits span the operations that need several
 * store edits.
 */
#include "texteditor/view/view_editor.h"

#include <algorithm>

namespace texteditor {

namespace {

// A refused edit only beeps, while one that is not allowed or runs out of memory is reported as a
// failure. The return after the switch covers a status outside the listed values.
ViewAction ActionOf(const EditResult& result)
{
    switch (result.status) {
    case EditStatus::Done: return ViewAction::Done;
    case EditStatus::Refused: return ViewAction::Beep;
    case EditStatus::NotAllowed:
    case EditStatus::OutOfMemory: return ViewAction::Failed;
    }
    return ViewAction::Failed;
}

} // namespace

// The highlights belong to the previous store's text and are dropped, while caret and selection
// are kept as far as they fit the new text.
void ViewEditor::Rebind(LineStore& store)
{
    store_ = &store;
    highlights_.clear();
    ClampToText();
}

// Puts the two ends in text order, as a selection may be extended backwards: anchor {2,5} with
// moving end {1,3} gives {1,3} to {2,5}.
std::optional<TextRange> ViewEditor::Selection() const
{
    if (!selection_)
        return std::nullopt;
    return TextRange{std::min(insertion_, selectionEnd_), std::max(insertion_, selectionEnd_)};
}

void ViewEditor::CollapseSelection(TextPos pos, bool clearShowAll)
{
    selection_ = false;
    if (clearShowAll)
        ClearShowAll();
    insertion_ = selectionEnd_ = store_->Clamp(pos);
}

// The anchor stays where it is. Only the step that first leaves it starts a selection and clears
// the highlights; coming back onto it ends the selection, so an empty one is never recorded.
void ViewEditor::ExtendSelection(TextPos pos)
{
    pos = store_->Clamp(pos);
    if (!selection_ && pos != insertion_) {
        selection_ = true;
        ClearShowAll();
    }
    selectionEnd_ = pos;
    if (selectionEnd_ == insertion_)
        selection_ = false;
}

void ViewEditor::ClampToText()
{
    insertion_ = store_->Clamp(insertion_);
    selectionEnd_ = store_->Clamp(selectionEnd_);
    // Clamping to a shorter text can bring both ends to the same position, and then no selection
    // is left.
    selection_ = selection_ && insertion_ != selectionEnd_;
    if (!selection_)
        selectionEnd_ = insertion_;
}

// Moves both ends on success but leaves selection_ alone, so callers must have deleted or
// collapsed a selection first. After a failed edit the caret stays where it was.
ViewAction ViewEditor::Apply(EditKind kind, TextPos pos, std::string_view text, TextPos end)
{
    const EditResult result = store_->Edit(kind, pos, text, end);
    if (result.Done())
        insertion_ = selectionEnd_ = result.pos;
    return ActionOf(result);
}

void ViewEditor::MoveTo(TextPos target, bool extend)
{
    if (extend)
        ExtendSelection(target);
    else
        CollapseSelection(target);
}

// ---- Moves ----------------------------------------------------------------

ViewAction ViewEditor::Move(MoveKey key, KeyMods mods)
{
    switch (key) {
    case MoveKey::Left: return MoveHorizontal(true, mods);
    case MoveKey::Right: return MoveHorizontal(false, mods);
    case MoveKey::Up: return MoveVertical(true, mods);
    case MoveKey::Down: return MoveVertical(false, mods);
    case MoveKey::Home: return MoveHomeEnd(false, mods);
    case MoveKey::End: return MoveHomeEnd(true, mods);
    }
    return ViewAction::Beep;
}

// Without Shift a move starts from the selection's side it goes to, the
// selection collapsed there; with Shift it moves the selection end.
ViewAction ViewEditor::MoveHorizontal(bool left, KeyMods mods)
{
    const auto range = Selection();
    TextPos from = mods.shift ? selectionEnd_ : insertion_;
    if (range && !mods.shift) {
        from = left ? range->start : range->end;
        CollapseSelection(from);
    }
    const TextPos textEnd = store_->EndPos();
    // Past this test a neighbour exists in the direction of the move, which is what makes the line
    // - 1 and line + 1 below valid. A selection has already been collapsed when this beeps.
    if ((left && from == TextPos{}) || (!left && from == textEnd))
        return ViewAction::Beep;
    // The step is taken from the collapsed side, not just to it: with {0,2} to {0,5} selected,
    // Left lands on {0,1} and Right on {0,6} if the line is long enough.
    TextPos target = from;
    const std::int32_t length = store_->GetLine(from.line)->Length();
    if (mods.ctrl)
        target = left ? store_->WordStart(from.line, from.column) : store_->WordEnd(from.line, from.column, true);
    else if (left)
        target = from.column > 0 ? TextPos{from.line, from.column - 1}
                                 : TextPos{from.line - 1, store_->GetLine(from.line - 1)->Length()};
    else
        target = from.column < length ? TextPos{from.line, from.column + 1} : TextPos{from.line + 1, 0};
    MoveTo(target, mods.shift);
    // Clamped in the same way as the caret itself, so that later vertical moves aim for the column
    // where it really landed.
    preferredColumn_ = store_->Clamp(target).column;
    return ViewAction::Done;
}

// Leaves preferredColumn_ untouched, so a short line does not lose the column: from column 20,
// Down onto a line of length 5 gives column 5, and Down again onto a line of length 30 gives 20.
ViewAction ViewEditor::MoveVertical(bool up, KeyMods mods)
{
    const auto range = Selection();
    TextPos from = mods.shift ? selectionEnd_ : insertion_;
    if (range && !mods.shift) {
        from = up ? range->start : range->end;
        CollapseSelection(from);
    }
    TextPos target;
    if (up) {
        if (from.line == 0) {
            if (from.column == 0)
                return ViewAction::Beep;
            // On the first line Up still has somewhere to go, the start of the text; it beeps only
            // when already there. Down does the same with the end of the text on the last line.
            target = {0, 0};
        } else {
            target = {from.line - 1, std::min(preferredColumn_, store_->GetLine(from.line - 1)->Length())};
        }
    } else {
        const std::int32_t last = store_->LineCount() - 1;
        if (from.line == last) {
            if (from == store_->EndPos())
                return ViewAction::Beep;
            target = store_->EndPos();
        } else {
            target = {from.line + 1, std::min(preferredColumn_, store_->GetLine(from.line + 1)->Length())};
        }
    }
    MoveTo(target, mods.shift);
    return ViewAction::Done;
}

// Home and End collapse a selection; with Shift they extend it instead.
ViewAction ViewEditor::MoveHomeEnd(bool end, KeyMods mods)
{
    const TextPos from = mods.shift ? selectionEnd_ : insertion_;
    if (selection_ && !mods.shift)
        CollapseSelection(insertion_);
    TextPos target;
    if (end)
        target = mods.ctrl ? store_->EndPos() : TextPos{from.line, store_->GetLine(from.line)->Length()};
    else
        target = mods.ctrl ? TextPos{} : TextPos{from.line, 0};
    MoveTo(target, mods.shift);
    preferredColumn_ = target.column;
    return ViewAction::Done;
}

// ---- Typing ---------------------------------------------------------------

ViewAction ViewEditor::DeleteSelectionInPlace()
{
    const auto range = Selection();
    if (!range)
        return ViewAction::Done;
    const EditResult result = store_->Edit(EditKind::DeleteBlock, range->start, {}, range->end);
    if (!result.Done())
        return ActionOf(result);
    CollapseSelection(result.pos);
    return ViewAction::Done;
}

ViewAction ViewEditor::TypeChar(char c)
{
    LineStore::CompoundEdit action(*store_);
    // Decided before the deletion, because the range's positions refer to the text that still
    // holds the selection. In insert mode, typing x over "word " in "word next" leaves "next",
    // then " next", then "x next".
    bool keepBlank = false;
    if (const auto range = Selection()) {
        // A word chosen by double click holds its trailing blanks: what is
        // typed over it keeps one blank after it.
        keepBlank = range->end.column > 0 && store_->LineText(range->end.line)[range->end.column - 1] == ' ';
        if (const ViewAction a = DeleteSelectionInPlace(); a != ViewAction::Done)
            return a;
        if (keepBlank) {
            const TextPos at = insertion_;
            if (const ViewAction a = Apply(EditKind::InsertChar, at, " "); a != ViewAction::Done)
                return a;
            // Apply left the caret after the blank; the typed character has to go in front of it.
            CollapseSelection(at);
        }
    }
    const std::string_view typed(&c, 1);
    const ViewAction a = Apply(overwrite_ ? EditKind::OverwriteChar : EditKind::InsertChar, insertion_, typed);
    if (a == ViewAction::Done)
        preferredColumn_ = insertion_.column;
    return a;
}

ViewAction ViewEditor::Backspace()
{
    // With a selection the key removes just that, and no further character.
    if (selection_)
        return DeleteSelection();
    const ViewAction a = Apply(EditKind::Backspace, insertion_);
    preferredColumn_ = insertion_.column;
    return a;
}

ViewAction ViewEditor::DeleteKey()
{
    if (selection_)
        return DeleteSelection();
    const ViewAction a = Apply(EditKind::DeleteChar, insertion_);
    preferredColumn_ = insertion_.column;
    return a;
}

ViewAction ViewEditor::Enter()
{
    // In overwrite mode Enter changes no text. It moves down and then to column 0, and a selection
    // is collapsed, not deleted.
    if (overwrite_) {
        Move(MoveKey::Down, {});
        return Move(MoveKey::Home, {});
    }
    LineStore::CompoundEdit action(*store_);
    if (const ViewAction a = DeleteSelectionInPlace(); a != ViewAction::Done)
        return a;
    const ViewAction a = Apply(EditKind::InsertChar, insertion_, "\r");
    preferredColumn_ = insertion_.column;
    return a;
}

ViewAction ViewEditor::Tab(bool shift)
{
    const auto range = Selection();
    // Within one line Tab is an ordinary character that replaces the selection, and Shift+Tab does
    // nothing. Only a selection reaching over several lines is indented or outdented.
    if (!range || range->start.line == range->end.line)
        return shift ? ViewAction::Done : TypeChar('\t');
    const std::int32_t lastLine = range->end.column == 0 ? range->end.line - 1 : range->end.line;
    const TextPos keepInsertion = insertion_;
    const TextPos keepEnd = selectionEnd_;
    ViewAction outcome = ViewAction::Done;
    {
        LineStore::CompoundEdit action(*store_);
        for (std::int32_t line = range->start.line; line <= lastLine && outcome == ViewAction::Done; ++line) {
            if (!shift) {
                outcome = ActionOf(store_->Edit(EditKind::InsertChar, {line, 0}, "\t"));
                continue;
            }
            if (!store_->LineText(line).empty() && store_->LineText(line)[0] == '\t') {
                outcome = ActionOf(store_->Edit(EditKind::DeleteChar, {line, 0}));
                continue;
            }
            // A line without a leading tab loses at most kOutdentBlanks leading blanks. Its text
            // is fetched anew for each test because every deletion changes it, and the empty test
            // must come before the index.
            for (int removed = 0; removed < kOutdentBlanks && !store_->LineText(line).empty() &&
                                  store_->LineText(line)[0] == ' ' && outcome == ViewAction::Done;
                 ++removed)
                outcome = ActionOf(store_->Edit(EditKind::DeleteChar, {line, 0}));
        }
    }
    // The selection keeps its line and column numbers and does not shift with the text. Outdenting
    // can leave a line shorter than the old column, hence the clamp.
    insertion_ = store_->Clamp(keepInsertion);
    selectionEnd_ = store_->Clamp(keepEnd);
    selection_ = insertion_ != selectionEnd_;
    return outcome;
}

// ---- Mouse ----------------------------------------------------------------

void ViewEditor::SelectWord(TextPos pos)
{
    pos = store_->Clamp(pos);
    // At column 0 the caret is only placed and no word is selected.
    if (pos.column == 0) {
        CollapseSelection(pos);
        return;
    }
    const TextPos start = store_->WordStart(pos.line, pos.column);
    TextPos end = store_->WordEnd(pos.line, pos.column, false);
    if (end.line != pos.line) // the word ends its line: stay on it
        end = {pos.line, store_->GetLine(pos.line)->Length()};
    // Both ends are held on the clicked line: a word start found on an earlier line is replaced by
    // column 0, as the word end was cut to the line's length above.
    CollapseSelection(start.line == pos.line ? start : TextPos{pos.line, 0});
    ExtendSelection(end);
}

void ViewEditor::SelectLine(std::int32_t line)
{
    line = std::clamp(line, 0, store_->LineCount() - 1);
    CollapseSelection({line, 0});
    // The selection runs to the start of the next line and so takes in the line end. The last line
    // has no next one and stops at the end of the text; if it is empty, nothing is selected.
    ExtendSelection(line + 1 < store_->LineCount() ? TextPos{line + 1, 0} : store_->EndPos());
}

bool ViewEditor::PosInSelection(TextPos pos) const
{
    const auto range = Selection();
    // The end itself does not count as inside: with {0,2} to {0,5} selected, column 2 is in and
    // column 5 is not.
    return range && range->start <= pos && pos < range->end;
}

ViewAction ViewEditor::Drop(std::string_view text, TextPos pos, bool move)
{
    const auto range = Selection();
    pos = store_->Clamp(pos);
    const std::string own = WithLineEnds(text, store_->NewLineEnd());
    LineStore::CompoundEdit action(*store_);
    // Only a move with a selection deletes anything; every other drop is a plain insertion at pos.
    if (move && range) {
        if (range->start < pos && pos < range->end)
            return ViewAction::Done; // dropped onto itself
        // Later text first: the earlier positions stay valid.
        if (pos >= range->end) {
            const EditResult inserted = store_->Edit(EditKind::InsertBlock, pos, own);
            if (!inserted.Done())
                return ActionOf(inserted);
            const EditResult deleted = store_->Edit(EditKind::DeleteBlock, range->start, {}, range->end);
            if (!deleted.Done())
                return ActionOf(deleted);
            // The inserted text's end moves back by what was removed before it.
            TextPos end = inserted.pos;
            const std::int32_t lines = range->end.line - range->start.line;
            // The column shifts only if the inserted text ends on the line where the selection
            // ended, so this must be tested before the line number is reduced. Moving "bc" from
            // {0,1}-{0,3} in "abcdef" to {0,5} gives an inserted end of {0,7}, which becomes 1 +
            // (7 - 3) = 5, right after "bc" in "adebcf".
            if (end.line == range->end.line)
                end.column = range->start.column + (end.column - range->end.column);
            end.line -= lines;
            CollapseSelection(end);
        } else {
            // Here pos is at or before the selection's start, so deleting the selection first does
            // not shift it.
            const EditResult deleted = store_->Edit(EditKind::DeleteBlock, range->start, {}, range->end);
            if (!deleted.Done())
                return ActionOf(deleted);
            const EditResult inserted = store_->Edit(EditKind::InsertBlock, pos, own);
            if (!inserted.Done())
                return ActionOf(inserted);
            CollapseSelection(inserted.pos);
        }
    } else {
        const EditResult inserted = store_->Edit(EditKind::InsertBlock, pos, own);
        if (!inserted.Done())
            return ActionOf(inserted);
        CollapseSelection(inserted.pos);
    }
    preferredColumn_ = insertion_.column;
    return ViewAction::Done;
}

// ---- Clipboard ------------------------------------------------------------

std::string ViewEditor::SelectedText(LineEnd between) const
{
    const auto range = Selection();
    if (!range)
        return {};
    return WithLineEnds(store_->GetText(range->start, range->end), between);
}

ViewAction ViewEditor::DeleteSelection()
{
    const ViewAction a = DeleteSelectionInPlace();
    preferredColumn_ = insertion_.column;
    return a;
}

// Without a selection the replaced range is empty at the caret and only the insertion runs. The
// caret ends after the new text.
ViewAction ViewEditor::Paste(std::string_view text)
{
    const std::string own = WithLineEnds(text, store_->NewLineEnd());
    const auto range = Selection();
    const TextRange replaced = range.value_or(TextRange{insertion_, insertion_});
    LineStore::CompoundEdit action(*store_);
    // The text goes in after the selection before the selection goes: when
    // the insertion fails nothing has been deleted.
    const EditResult inserted = store_->Edit(EditKind::InsertBlock, replaced.end, own);
    if (!inserted.Done())
        return ActionOf(inserted);
    TextPos end = inserted.pos;
    if (range) {
        const EditResult deleted = store_->Edit(EditKind::DeleteBlock, replaced.start, {}, replaced.end);
        if (!deleted.Done()) {
            // Takes the inserted text out again, so that a failed deletion does not leave old and
            // new text side by side. Caret and selection have not been touched yet.
            store_->Edit(EditKind::DeleteBlock, replaced.end, {}, inserted.pos);
            return ActionOf(deleted);
        }
        // Pasting "xy" over "abc" at the start of a line ends the insertion at {0,5}, which
        // becomes 0 + (5 - 3) = 2. Text with a line end finishes on a later line, where the column
        // is already right and only the line number changes.
        if (end.line == replaced.end.line)
            end.column = replaced.start.column + (end.column - replaced.end.column);
        end.line -= replaced.end.line - replaced.start.line;
    }
    CollapseSelection(end);
    preferredColumn_ = insertion_.column;
    return ViewAction::Done;
}

void ViewEditor::SelectAll()
{
    // The anchor is the start of the text and the moving end its last position; in an empty text
    // no selection results.
    CollapseSelection({0, 0});
    ExtendSelection(store_->EndPos());
}

// ---- Undo -----------------------------------------------------------------

ViewAction ViewEditor::Undo()
{
    // The selection is given up even when there is no step to undo; the caret then stays at the
    // anchor. After a successful step it goes to the position the store reports, clamped to the
    // restored text.
    CollapseSelection(insertion_);
    const EditResult result = store_->UndoStep();
    if (result.Done())
        CollapseSelection(result.pos);
    return ActionOf(result);
}

ViewAction ViewEditor::Redo()
{
    CollapseSelection(insertion_);
    const EditResult result = store_->RedoStep();
    if (result.Done())
        CollapseSelection(result.pos);
    return ActionOf(result);
}

// With nothing selected this inserts the text at the caret, as Paste does.
ViewAction ViewEditor::ReplaceSelectionWith(std::string_view text)
{
    return Paste(text);
}

} // namespace texteditor
