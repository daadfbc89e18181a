// The text of one editor document: its lines, each with its own line end.
//
// A file is read whole and split at its line ends: a CR LF pair, a lone LF
// and a lone CR each end a line, and each line keeps the line end it had, so
// that saving writes the file back byte for byte, mixed line ends and a
// missing final line end included. A file's last line has no line end: a
// file that ends with one has an empty last line after it, and an empty file
// is one empty line. Every other line always has one. Lines made by editing
// end as the first line of the file did (CR LF for a file without line ends
// and a new document).
//
// Text is bytes (Windows-1252, as all text of the suite); a NUL byte is an
// ordinary character of its line.
#pragma once

#include "texteditor/heap.h"
#include "texteditor/line_end.h"
#include "texteditor/text_pos.h"
#include "texteditor/undo_stack.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texteditor {

// The bytes of a line end ("" for None).
std::string_view LineEndText(LineEnd end) noexcept;
// The text with every line end in it (CR LF, LF or CR) written as `end`.
std::string WithLineEnds(std::string_view text, LineEnd end);

// One line: its text, without line end, and the line end that follows it.
// A line read from a file keeps its text in the store's copy of the file
// until it is first changed (loading copies no line); then it has a string of
// its own. A record made outside a store always has its own.
class LineRecord {
public:
    LineRecord() = default;
    explicit LineRecord(std::string_view text, LineEnd lineEnd = LineEnd::None);
    LineRecord(const LineRecord& other);
    LineRecord& operator=(const LineRecord& other);
    LineRecord(LineRecord&&) noexcept = default;
    LineRecord& operator=(LineRecord&&) noexcept = default;
    ~LineRecord() = default;

    std::string_view Text() const noexcept
    {
        return own_ ? std::string_view(*own_) : std::string_view(shared_, sharedLength_);
    }
    std::int32_t Length() const noexcept { return static_cast<std::int32_t>(Text().size()); }

    LineEnd end = LineEnd::None;
    // Set and cleared by the view's bookmark command.
    bool bookmark = false;

private:
    friend class LineStore;
    LineRecord(const char* shared, std::uint32_t length, LineEnd lineEnd) noexcept
        : end(lineEnd), shared_(shared), sharedLength_(length)
    {
    }
    // The line's own text, made from the shared one at the first change.
    std::string& MutableText();
    void SetOwnText(std::unique_ptr<std::string> text) noexcept
    {
        own_ = std::move(text);
        shared_ = nullptr;
        sharedLength_ = 0;
    }

    const char* shared_ = nullptr;
    std::uint32_t sharedLength_ = 0;
    std::unique_ptr<std::string> own_;
};

// Character classes of words and operators.
// The word delimiters: blank, tab, CR, LF, the punctuation of
// "+\"!$%^&-~<>?/,;'{}=()*:" and NUL.
bool CharIsDelimiter(char c) noexcept;
// "-+*/" and NUL.
bool CharIsOperator(char c) noexcept;
// Equal, or the same ASCII letter in the other case; nothing else folds.
bool CharEqualNoCase(char a, char b) noexcept;
// Whether a and b (of equal length) are equal character by character as
// CharEqualNoCase has it.
bool TextEqualNoCase(std::string_view a, std::string_view b) noexcept;

// What loading a file found.
enum class LoadStatus {
    Loaded,
    CannotOpen,  // missing, unreadable, or not a regular file
    TooLarge,    // beyond kMaxFileSize
    ReadFailed,  // the read stopped with an error
    OutOfMemory, // no buffer for the file
};

struct LoadResult {
    LoadStatus status = LoadStatus::Loaded;
    // Set when a line of the file ends in a lone LF or CR (the file still
    // loads and saves as it is; the user is told).
    bool nonStandardLineEnds = false;
    // For a failure: what to tell the user. For a file with non-standard
    // line ends: the warning. Empty otherwise.
    std::string message;

    bool Loaded() const noexcept { return status == LoadStatus::Loaded; }
};

// What saving a file found.
struct SaveResult {
    bool saved = false;
    std::string message; // why not, when not saved
};

// The warning for a file with line ends other than CR LF.
inline constexpr std::string_view kLineEndWarning = "This file does not use standard line terminations.\r\n"
                                                    "Its terminations are kept as they are when it is saved.";

// The user's edit operations (LineStore::Edit).
enum class EditKind {
    InsertChar,    // type a character at the position; CR or LF breaks the line
    Backspace,     // delete the character before the position (at column 0: join the previous line)
    OverwriteChar, // replace the character at the position (at the line end: append)
    DeleteChar,    // delete the character at the position (at the line end: join the next line)
    DeleteBlock,   // delete the text between the position and the end position
    InsertBlock,   // insert a text of any number of lines, its line ends kept as given
};

enum class EditStatus {
    Done,
    Refused,     // nothing to do there, or a character that is not typed (the view beeps)
    NotAllowed,  // the owner refused the change
    OutOfMemory, // stopped; the text is as it was before the failed step
};

struct EditResult {
    TextPos pos; // where the caret goes; the given position when nothing was done
    EditStatus status = EditStatus::Done;

    bool Done() const noexcept { return status == EditStatus::Done; }
};

// The owner of a store (its document): asked before every edit, told the
// modified state after it.
class LineStoreOwner {
public:
    virtual ~LineStoreOwner() = default;
    virtual bool CanEdit() = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
};

class LineStore {
public:
    // Columns are 32-bit: a larger file is refused.
    static constexpr std::uint64_t kMaxFileSize = 0x7FFFFFFE;

    // A store holding one empty line.
    explicit LineStore(LineStoreOwner* owner = nullptr);
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // ---- loading and saving ------------------------------------------------

    // Reads a regular file whole into the store. On failure the store keeps
    // what it held and the result says why.
    LoadResult LoadFile(const std::string& nativePath);
    // Makes the store hold the text of the bytes, split at their line ends.
    // Returns whether a line ends in a lone LF or CR.
    bool LoadBytes(std::string_view bytes);
    // The text as a file holds it: every line followed by its line end.
    std::string SavedBytes() const;
    // Writes SavedBytes() to a new file beside the path and renames it over
    // the old one, so a failed save leaves the old file as it was.
    SaveResult SaveFile(const std::string& nativePath) const;

    // The line end of lines made by editing: the first line end of the file
    // loaded, CR LF when it had none.
    LineEnd NewLineEnd() const noexcept { return newLineEnd_; }
    void SetNewLineEnd(LineEnd end) noexcept;

    // ---- reading lines -----------------------------------------------------

    std::int32_t LineCount() const noexcept { return static_cast<std::int32_t>(lines_.size()); }
    // Null for a negative index; an index at or beyond the line count gives
    // the last line.
    const LineRecord* GetLine(std::int32_t index) const noexcept;
    // The text of a line ("" for an index outside the store).
    std::string_view LineText(std::int32_t index) const noexcept;
    // Every line in order.
    const std::vector<LineRecord>& Lines() const noexcept { return lines_; }
    // The index of a record of this store, or -1.
    std::int32_t LineIndex(const LineRecord* record) const noexcept;
    // The position moved into the text: the line into 0..count-1, the column
    // into 0..that line's length.
    TextPos Clamp(TextPos pos) const noexcept;
    // The position after the last character.
    TextPos EndPos() const noexcept;

    // The text from the earlier to the later position, each line followed by
    // its own line end.
    std::string GetText(TextPos a, TextPos b) const;

    // The next logical statement of a netlist after the line `cursorLine`
    // (-1: from the first line), with cursorLine moved to the last line it
    // used; nullopt after the last line. The text of a line stops before its
    // first ';', which is kept as the comment and appended at the end. With
    // joinContinuations, following lines whose first non-blank character is
    // '+' are appended (a blank before the text after the '+' unless it
    // starts with one; their own comments dropped), passing over empty lines
    // and lines whose second character is '$' that lie between them; lines
    // passed over before a line that does not continue stay for the next call.
    // A statement begins on the line after the cursor given. Empty lines are
    // statements too ("" — a file that ends with a line end ends with one).
    std::optional<std::string> GetStatement(std::int32_t& cursorLine, bool joinContinuations) const;

    // ---- words, bookmarks and block tokens (line_store_navigation.cpp) ---

    // Where a word-left move from the position lands. A minus sign right
    // before a word belongs to it when the nearest character before it that
    // is not a blank is '=' or one of "-+*/" (x=-5, a = -5, V(1)*-2).
    TextPos WordStart(std::int32_t line, std::int32_t column) const;
    // Where a word-right move lands; with stopAtWordEnd the blanks after the
    // word are not passed over. A number with an exponent (1.5e-3) is one
    // word.
    TextPos WordEnd(std::int32_t line, std::int32_t column, bool stopAtWordEnd) const;
    // The word around a position, without blanks after it.
    std::string WordAt(std::int32_t line, std::int32_t column) const;
    // The next (or prior) line with a bookmark, going round the text from
    // the given line; the given line itself when it is the only one; nullopt
    // when there is none (the view beeps).
    std::optional<std::int32_t> NextBookmark(std::int32_t line) const;
    std::optional<std::int32_t> PriorBookmark(std::int32_t line) const;
    // The partner of the block token at the position: the first partner
    // searching forward from an opening token (backward from a closing one)
    // that is not paired with a nested token, both compared without regard
    // to case; the position itself when there is none. A token beginning
    // with '.' (".subckt", ".ends") counts only at the start of a line.
    TextPos FindMatchingToken(std::int32_t line, std::int32_t column, std::string_view token, std::string_view partner,
                              bool backward) const;

    // ---- the store's own line operations (not recorded for undo) ----------

    // Inserts a line after the line `after` (-1: as the first line); the
    // record gets a text of its own. A line
    // that was last and gets a line after it takes NewLineEnd() when it had
    // none. Returns the new line's index.
    std::int32_t InsertLineAfter(LineRecord record, std::int32_t after);
    std::int32_t AppendLine(LineRecord record);
    // Takes a line out and returns it, with a text of its own; the store
    // keeps at least one line (the last one is emptied instead).
    LineRecord UnlinkLine(std::int32_t index);
    // A new line with the text and NewLineEnd() before the last line (a
    // translated netlist is written so, ahead of a new document's empty
    // line). Returns its index.
    std::int32_t AddTextLine(std::string_view text);
    // The line's text becomes the given one (which must hold no CR or LF).
    void SetLineText(std::int32_t index, std::string_view text);
    void SetBookmark(std::int32_t index, bool on);

    // ---- edits with undo and redo (line_store_edit.cpp) ------------------

    // Every change a user makes goes through here: the owner is asked first,
    // the change is recorded for undo, the redo history is dropped, and the
    // owner is told the modified state (modified exactly while something can
    // be undone). Positions are clamped into the text.
    EditResult Edit(EditKind kind, TextPos pos, std::string_view text = {}, TextPos end = {});
    // Takes back, or puts back, the last user action (a compound one whole).
    EditResult UndoStep();
    EditResult RedoStep();
    bool CanUndo() const noexcept { return !undo_.Empty(); }
    bool CanRedo() const noexcept { return !redo_.Empty(); }
    std::size_t UndoDepth() const noexcept { return undo_.Size(); }
    // After a save: the owner is told the text is not modified, and both
    // histories are emptied.
    void ClearUndo();

    // While one lives, every edit of the store joins one undo entry, which
    // one Undo takes back whole (Replace All, a block indent). The owner is
    // asked once for the whole action. May nest.
    class CompoundEdit {
    public:
        explicit CompoundEdit(LineStore& store) noexcept;
        ~CompoundEdit();
        CompoundEdit(const CompoundEdit&) = delete;
        CompoundEdit& operator=(const CompoundEdit&) = delete;

    private:
        LineStore& store_;
    };

private:
    enum class Permission { Unasked, Granted, Refused };

    // The change primitives; each leaves the text as it was when it throws.
    // With lineEnds, the text's line ends are those kinds in order (putting
    // back deleted text); without, they are read from the bytes.
    TextPos InsertText(TextPos at, std::string_view text, const std::vector<LineEnd>* lineEnds = nullptr);
    void DeleteText(TextPos start, TextPos end);
    // Applies one change (or its inverse) and records it in the open entry.
    TextPos Insert(TextPos at, std::string_view text);
    TextPos Delete(TextPos start, TextPos end);
    EditResult Perform(EditKind kind, TextPos pos, std::string_view text, TextPos end);
    bool AskPermission();
    void OpenEntry(TextPos caretAfterUndo);
    void CloseEntry() noexcept;
    // Replays an entry's changes backwards (undo) or forwards (redo); on a
    // failure the changes replayed so far are put back.
    void Replay(const UndoEntry& entry, bool forward);
    void TellOwnerModified();

    // Makes the store's lines those of the bytes of a buffer it takes.
    bool AdoptFileBuffer(QememBlock buffer, std::size_t size);

    LineStoreOwner* owner_ = nullptr;
    // The file as read; loaded lines keep their text here until changed.
    QememBlock fileBuffer_;
    std::vector<LineRecord> lines_;
    LineEnd newLineEnd_ = LineEnd::CrLf;
    UndoStack undo_;
    UndoStack redo_;
    // The entry being filled: open from an action's first change to its end.
    bool entryOpen_ = false;
    int compoundDepth_ = 0;
    Permission compoundPermission_ = Permission::Unasked;
};

} // namespace texteditor
