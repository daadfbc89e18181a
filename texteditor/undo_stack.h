// The records of undo and redo: what each change did, grouped by the user
// action that made it.
#pragma once

#include "texteditor/line_end.h"
#include "texteditor/text_pos.h"

#include <algorithm>
#include <string>
#include <vector>

namespace texteditor {

// One change of the text: an insertion, or a deletion, of `text` (line ends
// byte for byte) between start and end. A deletion also keeps the kind of
// each line end it took, in order: the bytes alone do not tell a line ending
// in a lone CR followed by an empty line ending in LF from one line ending in
// CR LF, and putting the text back must give the lines it had.
struct UndoChange {
    enum class Kind : unsigned char { Inserted, Deleted };
    Kind kind = Kind::Inserted;
    TextPos start;
    TextPos end;
    std::string text;
    std::vector<LineEnd> lineEnds;
};

// The changes of one user action (a key, a block operation, or a compound
// action such as Replace All or a block indent), in the order made. One
// Undo takes the whole entry back, one Redo puts it back.
struct UndoEntry {
    std::vector<UndoChange> changes;
    TextPos caretAfterUndo; // where the caret goes when the entry is undone
    TextPos caretAfterRedo; // ... and when it is redone
};

// Room in a vector for `extra` more elements, growing it geometrically, so
// that a push_back after a change cannot fail and repeated calls stay
// linear.
template <class T>
void ReserveMore(std::vector<T>& v, std::size_t extra)
{
    if (v.capacity() - v.size() < extra)
        v.reserve(std::max(v.size() + extra, 2 * v.capacity()));
}

// A stack without a size limit.
class UndoStack {
public:
    bool Empty() const noexcept { return entries_.empty(); }
    std::size_t Size() const noexcept { return entries_.size(); }
    UndoEntry& Top() { return entries_.back(); }
    void Push(UndoEntry entry) { entries_.push_back(std::move(entry)); }
    UndoEntry Pop()
    {
        UndoEntry top = std::move(entries_.back());
        entries_.pop_back();
        return top;
    }
    // Room for one more entry, so that a push after a change cannot fail.
    void ReserveOne() { ReserveMore(entries_, 1); }
    void Clear() noexcept { entries_.clear(); }

private:
    std::vector<UndoEntry> entries_;
};

} // namespace texteditor
