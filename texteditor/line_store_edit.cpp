// The user's edits of a line store, recorded for undo and redo.
#include "texteditor/line_store.h"

#include <algorithm>
#include <new>

namespace texteditor {

namespace {

// A typed character: a tab or a printable one. Read as a signed byte, as
// the keyboard's characters come, so codes of 128 and above are refused too.
bool isTypedChar(char c) noexcept
{
    return static_cast<signed char>(c) >= 32 || c == '\t';
}

bool isLineBreak(char c) noexcept
{
    return c == '\r' || c == '\n';
}

} // namespace

LineStore::CompoundEdit::CompoundEdit(LineStore& store) noexcept : store_(store)
{
    // Counts nested compound edits; while it is above 0, Edit leaves the undo entry open, so the
    // next change joins the same one.
    ++store_.compoundDepth_;
}

LineStore::CompoundEdit::~CompoundEdit()
{
    // Only the outermost compound edit ends the entry. A nested one going out of scope lowers the
    // depth from 2 to 1 and changes nothing else. The permission is forgotten with the entry, so
    // the owner is asked again for the next action.
    if (--store_.compoundDepth_ == 0) {
        store_.CloseEntry();
        store_.compoundPermission_ = Permission::Unasked;
    }
}

EditResult LineStore::Edit(EditKind kind, TextPos pos, std::string_view text, TextPos end)
{
    // Perform indexes lines_ with these positions unchecked, so both are moved into the text
    // first.
    pos = Clamp(pos);
    end = Clamp(end);
    EditResult result{pos, EditStatus::NotAllowed};
    if (AskPermission()) {
        try {
            result = Perform(kind, pos, text, end);
        } catch (const std::bad_alloc&) {
            // The failed step may already have opened an entry. If that entry holds no change yet,
            // CloseEntry drops it again.
            result = {pos, EditStatus::OutOfMemory};
        }
        // Overwritten by each successful edit of a compound action, so a redo of the whole entry
        // puts the caret where its last edit left it.
        if (result.Done() && entryOpen_)
            undo_.Top().caretAfterRedo = result.pos;
        if (compoundDepth_ == 0)
            CloseEntry();
    }
    TellOwnerModified();
    return result;
}

EditResult LineStore::Perform(EditKind kind, TextPos pos, std::string_view text, TextPos end)
{
    const TextPos lineEnd{pos.line, lines_[static_cast<std::size_t>(pos.line)].Length()};
    const bool lastLine = pos.line == LineCount() - 1;
    switch (kind) {
    case EditKind::InsertChar:
        if (text.empty() || !(isTypedChar(text[0]) || isLineBreak(text[0])))
            return {pos, EditStatus::Refused};
        OpenEntry(pos);
        // A typed CR or LF only stands for a line break: what goes into the text is the store's
        // own line end. Of any other text only the first byte is used.
        return {Insert(pos, isLineBreak(text[0]) ? LineEndText(newLineEnd_) : text.substr(0, 1)), EditStatus::Done};
    case EditKind::Backspace:
        if (pos.column > 0) {
            OpenEntry(pos);
            return {Delete({pos.line, pos.column - 1}, pos), EditStatus::Done};
        }
        if (pos.line == 0)
            return {pos, EditStatus::Refused};
        OpenEntry(pos);
        // The range from the end of the previous line to column 0 of this one holds just the
        // previous line's line end, so deleting it joins the two lines.
        return {Delete({pos.line - 1, lines_[static_cast<std::size_t>(pos.line - 1)].Length()}, pos), EditStatus::Done};
    case EditKind::OverwriteChar:
        // Stricter than InsertChar: a tab and the line breaks are below 32 and are refused, and so
        // are bytes of 128 and above, which are negative as signed char.
        if (text.empty() || static_cast<signed char>(text[0]) < 32)
            return {pos, EditStatus::Refused};
        OpenEntry(pos);
        // Overwriting in the middle of a line records two changes, a deletion and an insertion, in
        // one entry, so one undo takes back both. At the line end there is nothing to delete.
        if (pos < lineEnd)
            Delete(pos, {pos.line, pos.column + 1});
        return {Insert(pos, text.substr(0, 1)), EditStatus::Done};
    case EditKind::DeleteChar:
        if (pos == lineEnd && lastLine)
            return {pos, EditStatus::Refused};
        OpenEntry(pos);
        Delete(pos, pos < lineEnd ? TextPos{pos.line, pos.column + 1} : TextPos{pos.line + 1, 0});
        return {pos, EditStatus::Done};
    case EditKind::DeleteBlock: {
        const TextPos start = std::min(pos, end);
        const TextPos stop = std::max(pos, end);
        // An empty block counts as done but opens no entry, so the redo history survives it.
        if (start != stop) {
            OpenEntry(stop);
            Delete(start, stop);
        }
        return {start, EditStatus::Done};
    }
    case EditKind::InsertBlock:
        if (text.empty())
            return {pos, EditStatus::Done};
        OpenEntry(pos);
        return {Insert(pos, text), EditStatus::Done};
    }
    return {pos, EditStatus::Refused};
}

TextPos LineStore::Insert(TextPos at, std::string_view text)
{
    UndoChange change{UndoChange::Kind::Inserted, at, at, std::string(text), {}};
    std::vector<UndoChange>& changes = undo_.Top().changes;
    // Room for the record is made before the text changes. If memory ran out only at the
    // push_back, the text would hold a change that undo knows nothing of.
    ReserveMore(changes, 1);
    change.end = InsertText(at, text);
    changes.push_back(std::move(change));
    return changes.back().end;
}

TextPos LineStore::Delete(TextPos start, TextPos end)
{
    UndoChange change{UndoChange::Kind::Deleted, start, end, GetText(start, end), {}};
    for (std::int32_t line = start.line; line < end.line; ++line)
        change.lineEnds.push_back(lines_[static_cast<std::size_t>(line)].end);
    std::vector<UndoChange>& changes = undo_.Top().changes;
    ReserveMore(changes, 1);
    DeleteText(start, end);
    changes.push_back(std::move(change));
    return start;
}

bool LineStore::AskPermission()
{
    // Inside a compound edit the first answer, a refusal included, holds for every later edit
    // until the outermost one ends.
    if (compoundDepth_ > 0 && compoundPermission_ != Permission::Unasked)
        return compoundPermission_ == Permission::Granted;
    const bool granted = !owner_ || owner_->CanEdit();
    if (compoundDepth_ > 0)
        compoundPermission_ = granted ? Permission::Granted : Permission::Refused;
    return granted;
}

// Starts the entry of a user action at its first change: a new user edit
// ends what could be redone.
void LineStore::OpenEntry(TextPos caretAfterUndo)
{
    // The caret position for undo stays that of the action's first change.
    if (entryOpen_)
        return;
    undo_.ReserveOne();
    UndoEntry entry;
    entry.caretAfterUndo = caretAfterUndo;
    undo_.Push(std::move(entry));
    entryOpen_ = true;
    redo_.Clear();
}

// Ends the open entry; one that recorded no change (the first step failed)
// is dropped.
void LineStore::CloseEntry() noexcept
{
    if (!entryOpen_)
        return;
    entryOpen_ = false;
    if (undo_.Top().changes.empty())
        undo_.Pop();
}

void LineStore::Replay(const UndoEntry& entry, bool forward)
{
    const std::size_t count = entry.changes.size();
    auto apply = [this](const UndoChange& change, bool redo) {
        // Redo repeats a change and undo inverts it: an Inserted change is inserted on redo and
        // deleted on undo, a Deleted one the other way round.
        const bool insert = (change.kind == UndoChange::Kind::Inserted) == redo;
        if (insert)
            InsertText(change.start, change.text, &change.lineEnds);
        else
            DeleteText(change.start, change.end);
    };
    std::size_t done = 0;
    try {
        // The positions of a change fit only the text as the changes before it left it, so undo
        // must run from the last to the first. With three changes undo applies 2, 1, 0 and redo 0,
        // 1, 2.
        for (; done < count; ++done)
            apply(entry.changes[forward ? done : count - 1 - done], forward);
    } catch (const std::bad_alloc&) {
        // Back to where the entry was: the steps replayed so far are put
        // back in the opposite order (they freed or need little memory).
        while (done > 0) {
            // If an undo of three changes fails at its third step, done is 2, and changes 1 and
            // then 2 are applied again.
            --done;
            apply(entry.changes[forward ? done : count - 1 - done], !forward);
        }
        throw;
    }
}

EditResult LineStore::UndoStep()
{
    if (!CanUndo())
        return {{}, EditStatus::Refused};
    const TextPos caret = undo_.Top().caretAfterUndo;
    EditResult result{caret, EditStatus::NotAllowed};
    if (AskPermission()) {
        try {
            // Reserved ahead of the replay, so that lack of room for the entry shows up while the
            // text is still untouched.
            redo_.ReserveOne();
            Replay(undo_.Top(), false);
            // The entry changes stacks only after a complete replay; when Replay throws, it stays
            // on undo_ and can be tried again.
            redo_.Push(undo_.Pop());
            result.status = EditStatus::Done;
        } catch (const std::bad_alloc&) {
            result.status = EditStatus::OutOfMemory;
        }
    }
    TellOwnerModified();
    return result;
}

EditResult LineStore::RedoStep()
{
    if (!CanRedo())
        return {{}, EditStatus::Refused};
    const TextPos caret = redo_.Top().caretAfterRedo;
    EditResult result{caret, EditStatus::NotAllowed};
    if (AskPermission()) {
        try {
            undo_.ReserveOne();
            Replay(redo_.Top(), true);
            undo_.Push(redo_.Pop());
            result.status = EditStatus::Done;
        } catch (const std::bad_alloc&) {
            result.status = EditStatus::OutOfMemory;
        }
    }
    TellOwnerModified();
    return result;
}

void LineStore::ClearUndo()
{
    if (owner_)
        owner_->SetModifiedFlag(false);
    undo_.Clear();
    redo_.Clear();
    // An entry still open was emptied out with undo_. The flag must go too, since OpenEntry would
    // otherwise skip its push and the next change would look for a top entry that is not there.
    entryOpen_ = false;
}

void LineStore::TellOwnerModified()
{
    if (owner_)
        owner_->SetModifiedFlag(CanUndo());
}

} // namespace texteditor
