/*
 * Edits a LineStore by key and by block, then steps back and forward through its history,
 * comparing saved bytes, carets, line ends and the owner's modified flag. The early tests use
 * small literal texts. The random test applies the same edits to a plain string, with
 * EditUndoOffset turning a line and column into a byte position. RecordingOwner stands in for the
 * document: the store asks it for permission and reports the modified state to it. The store is
 * given a pointer to the owner, so the tests declare the owner first and it outlives the store.
 */
#include "texteditor/line_store.h"

#include <gtest/gtest.h>

#include <random>

namespace texteditor {
namespace {

// A document that allows or refuses edits and keeps the modified flag it is
// told.
class RecordingOwner : public LineStoreOwner {
public:
    bool CanEdit() override
    {
        // Counted before the answer is given, so refused requests count as well.
        ++asked;
        return allow;
    }
    void SetModifiedFlag(bool value) override { modified = value; }

    // A test may turn this off between two edits; the store has to notice at the next key.
    bool allow = true;
    bool modified = false;
    int asked = 0;
};

// Types each character of the text at the position; returns the caret.
TextPos TypeText(LineStore& store, TextPos pos, std::string_view text)
{
    // The view covers only the loop variable, so it is good for this one call. The position
    // returned by one key is where the next one goes, which carries the caret onto the new line
    // after a "\r".
    for (char c : text)
        pos = store.Edit(EditKind::InsertChar, pos, std::string_view(&c, 1)).pos;
    return pos;
}

TEST(EditUndoTest, EachKeyIsOneUndoInTheOrderTyped)
{
    RecordingOwner owner;
    LineStore store(&owner);
    // The caret runs {0,1}, {0,2}, then {1,0} after the CR, {1,1} and {1,2}. The typed CR is saved
    // as CR LF because an empty store has CR LF as its line end for new lines.
    TextPos caret = TypeText(store, {0, 0}, "ab\rcd");
    EXPECT_EQ(caret, (TextPos{1, 2}));
    EXPECT_EQ(store.SavedBytes(), "ab\r\ncd");
    EXPECT_TRUE(owner.modified);

    // One entry for each undo, newest key first: the text left and the caret. Five keys were
    // typed, so the fifth undo reaches the empty text.
    struct Step {
        std::string text;
        TextPos caret;
    } steps[] = {{"ab\r\nc", {1, 1}}, {"ab\r\n", {1, 0}}, {"ab", {0, 2}}, {"a", {0, 1}}, {"", {0, 0}}};
    for (const Step& step : steps) {
        EditResult undone = store.UndoStep();
        ASSERT_TRUE(undone.Done());
        EXPECT_EQ(store.SavedBytes(), step.text);
        EXPECT_EQ(undone.pos, step.caret);
    }
    EXPECT_FALSE(store.CanUndo());
    EXPECT_FALSE(owner.modified); // everything undone: not modified
    // An undo with no history is Refused; NotAllowed is kept for an owner that says no.
    EXPECT_EQ(store.UndoStep().status, EditStatus::Refused);

    // Redo puts the keys back one by one, the caret after each.
    EXPECT_EQ(store.RedoStep().pos, (TextPos{0, 1}));
    EXPECT_EQ(store.RedoStep().pos, (TextPos{0, 2}));
    // The third key was the CR, so its redo puts the caret at the start of the new line.
    EXPECT_EQ(store.RedoStep().pos, (TextPos{1, 0}));
    EXPECT_EQ(store.SavedBytes(), "ab\r\n");
    EXPECT_TRUE(owner.modified);
}

TEST(EditUndoTest, DeletionsComeBackWithTheCaretWhereTheKeyLeftIt)
{
    // Three keys take "abc" out of "xabcy", and undoCarets holds the caret after each undo, in
    // undo order. Backspace removed c, b, a, so the first undo brings back a and leaves the caret
    // behind it at {0,2}.
    struct Case {
        const char* name;
        EditKind kind;
        TextPos start;
        std::vector<TextPos> undoCarets;
    } cases[] = {
        // Backspace over "abc": Undo restores a, b, c, the caret after each.
        {"backspace", EditKind::Backspace, {0, 4}, {{0, 2}, {0, 3}, {0, 4}}},
        // Delete three times at one place: the caret stays.
        {"delete", EditKind::DeleteChar, {0, 1}, {{0, 1}, {0, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        store.LoadBytes("xabcy");
        TextPos caret = c.start;
        // Backspace moves the caret from {0,4} to {0,1}, Delete leaves it at {0,1}; the returned
        // caret must be fed back for both to end at "xy".
        for (int i = 0; i < 3; ++i)
            caret = store.Edit(c.kind, caret).pos;
        EXPECT_EQ(store.SavedBytes(), "xy");
        std::vector<TextPos> carets;
        for (int i = 0; i < 3; ++i)
            carets.push_back(store.UndoStep().pos);
        EXPECT_EQ(carets, c.undoCarets);
        EXPECT_EQ(store.SavedBytes(), "xabcy");
    }
}

TEST(EditUndoTest, JoiningAndBreakingLinesKeepsEachLinesOwnEnd)
{
    LineStore store;
    // Four lines with four different ends: CR LF, LF, CR and none. A join that normalised ends
    // would show up in the bytes.
    store.LoadBytes("one\r\ntwo\nthree\rfour");
    // Backspace at the start of "three" takes out the lone LF only.
    EXPECT_EQ(store.Edit(EditKind::Backspace, {2, 0}).pos, (TextPos{1, 3}));
    EXPECT_EQ(store.SavedBytes(), "one\r\ntwothree\rfour");
    // Delete at the end of "one" joins the next line.
    store.Edit(EditKind::DeleteChar, {0, 3});
    EXPECT_EQ(store.SavedBytes(), "onetwothree\rfour");
    // Enter breaks with the file's own line end (its first line's).
    store.Edit(EditKind::InsertChar, {0, 3}, "\r");
    EXPECT_EQ(store.SavedBytes(), "one\r\ntwothree\rfour");
    while (store.CanUndo())
        store.UndoStep();
    EXPECT_EQ(store.SavedBytes(), "one\r\ntwo\nthree\rfour");

    LineStore unix;
    unix.LoadBytes("ab\n");
    // A typed "\n" counts as Enter just as "\r" does, and here it becomes LF because the loaded
    // line ended that way.
    unix.Edit(EditKind::InsertChar, {0, 1}, "\n");
    EXPECT_EQ(unix.SavedBytes(), "a\nb\n");
}

TEST(EditUndoTest, CharactersThatAreNotTypedAreRefused)
{
    // Each case makes one edit on a fresh "ab". A tab may be inserted but not overwritten with.
    // Overwriting at {0,9} is pulled back to the line's end at column 2, so "c" is appended.
    struct Case {
        const char* name;
        EditKind kind;
        TextPos pos;
        std::string text;
        EditStatus status;
        std::string after;
    } cases[] = {
        {"tab typed", EditKind::InsertChar, {0, 1}, "\t", EditStatus::Done, "a\tb"},
        {"tab overwritten", EditKind::OverwriteChar, {0, 1}, "\t", EditStatus::Refused, "ab"},
        {"control character", EditKind::InsertChar, {0, 1}, "\x07", EditStatus::Refused, "ab"},
        {"code 128 and above", EditKind::InsertChar, {0, 1}, "\xE9", EditStatus::Refused, "ab"},
        {"backspace at the start", EditKind::Backspace, {0, 0}, "", EditStatus::Refused, "ab"},
        {"delete at the end", EditKind::DeleteChar, {0, 2}, "", EditStatus::Refused, "ab"},
        {"overwrite", EditKind::OverwriteChar, {0, 0}, "X", EditStatus::Done, "Xb"},
        {"overwrite past the end extends", EditKind::OverwriteChar, {0, 9}, "c", EditStatus::Done, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOwner owner;
        LineStore store(&owner);
        store.LoadBytes("ab");
        EXPECT_EQ(store.Edit(c.kind, c.pos, c.text).status, c.status);
        EXPECT_EQ(store.SavedBytes(), c.after);
        // A refused edit must leave neither an undo entry nor a set modified flag, so both checks
        // hang on the same condition.
        EXPECT_EQ(store.CanUndo(), c.status == EditStatus::Done);
        EXPECT_EQ(owner.modified, c.status == EditStatus::Done);
        if (store.CanUndo()) {
            store.UndoStep();
            EXPECT_EQ(store.SavedBytes(), "ab");
        }
    }
}

TEST(EditUndoTest, ARefusingOwnerKeepsTextAndHistory)
{
    RecordingOwner owner;
    LineStore store(&owner);
    store.LoadBytes("text");
    // Typing and undoing one key leaves a redo entry, which the refused edits below must not
    // destroy.
    TypeText(store, {0, 0}, "x");
    store.UndoStep();
    ASSERT_TRUE(store.CanRedo());
    owner.allow = false;
    // A baseline, so that questions asked during the set-up do not matter.
    const int askedBefore = owner.asked;
    EXPECT_EQ(store.Edit(EditKind::InsertChar, {0, 0}, "y").status, EditStatus::NotAllowed);
    EXPECT_EQ(store.RedoStep().status, EditStatus::NotAllowed);
    EXPECT_EQ(owner.asked, askedBefore + 2); // asked again at every key
    EXPECT_EQ(store.SavedBytes(), "text");
    EXPECT_FALSE(store.CanUndo());
    EXPECT_TRUE(store.CanRedo());
    EXPECT_FALSE(owner.modified);

    // A compound action asks once.
    {
        // The group lasts until the closing brace. Its five refused edits add one question to the
        // two already counted, hence the 3 below.
        LineStore::CompoundEdit group(store);
        for (int i = 0; i < 5; ++i)
            store.Edit(EditKind::InsertChar, {0, 0}, "z");
    }
    EXPECT_EQ(owner.asked, askedBefore + 3);
    EXPECT_EQ(store.SavedBytes(), "text");
}

TEST(EditUndoTest, ANewEditEndsRedoAndASaveEndsBoth)
{
    RecordingOwner owner;
    LineStore store(&owner);
    TypeText(store, {0, 0}, "abc");
    store.UndoStep();
    store.UndoStep();
    EXPECT_TRUE(store.CanRedo());
    // Two undos left "a", so the z lands behind it. Redoing b or c now would apply to a text they
    // were not typed into.
    TypeText(store, {0, 1}, "z");
    EXPECT_FALSE(store.CanRedo());
    EXPECT_EQ(store.SavedBytes(), "az");

    // Drops the history and clears the modified flag but leaves the text alone, which is what a
    // save needs.
    store.ClearUndo();
    EXPECT_FALSE(store.CanUndo());
    EXPECT_FALSE(owner.modified);
    EXPECT_EQ(store.SavedBytes(), "az");
}

TEST(EditUndoTest, ACompoundActionIsOneUndoAndOneRedo)
{
    RecordingOwner owner;
    LineStore store(&owner);
    store.LoadBytes("a\nb\nc\n");
    // A block indent: a tab at the start of three lines.
    {
        // Must stay open across the whole loop. If an inner group's end closed it, the undo depth
        // would be 3 instead of 1.
        LineStore::CompoundEdit group(store);
        for (std::int32_t line = 0; line < 3; ++line) {
            LineStore::CompoundEdit inner(store); // nesting joins the outer action
            store.Edit(EditKind::InsertBlock, {line, 0}, "\t");
        }
    }
    EXPECT_EQ(store.SavedBytes(), "\ta\n\tb\n\tc\n");
    EXPECT_EQ(store.UndoDepth(), 1u);
    // Undo returns to where the first edit of the group began, redo to where the last one ended:
    // {2,1}, behind the tab on the third line.
    EXPECT_EQ(store.UndoStep().pos, (TextPos{0, 0}));
    EXPECT_EQ(store.SavedBytes(), "a\nb\nc\n");
    EXPECT_FALSE(owner.modified);
    EXPECT_EQ(store.RedoStep().pos, (TextPos{2, 1}));
    EXPECT_EQ(store.SavedBytes(), "\ta\n\tb\n\tc\n");
    EXPECT_TRUE(owner.modified);
}

TEST(EditUndoTest, BlocksOfManyLinesInsertAndDeleteByteForByte)
{
    // A block keeps its line ends as given: "\r" stays a lone CR here, while a typed "\r" takes
    // the file's own end. The three-line delete runs backwards, from {2,2} to {0,1}, and the end
    // {9,9} is pulled back to the end of the text.
    struct Case {
        const char* name;
        std::string start;
        EditKind kind;
        TextPos pos;
        std::string text;
        // Read for DeleteBlock; the insert cases leave it empty.
        TextPos end;
        std::string after;
        TextPos caret;
    } cases[] = {
        {"insert in the middle",
         "head tail",
         EditKind::InsertBlock,
         {0, 5},
         "x\r\ny\nz",
         {},
         "head x\r\ny\nztail",
         {2, 1}},
        {"insert a line break at the end", "ab\r\ncd", EditKind::InsertBlock, {1, 2}, "\r", {}, "ab\r\ncd\r", {2, 0}},
        {"insert at a line start", "ab\ncd", EditKind::InsertBlock, {1, 0}, "1\n2\n", {}, "ab\n1\n2\ncd", {3, 0}},
        {"delete over three lines",
         "one\r\ntwo\nthree\rfour",
         EditKind::DeleteBlock,
         {2, 2},
         "",
         {0, 1},
         "oree\rfour",
         {0, 1}},
        {"delete from a line end to the next start",
         "ab\r\ncd",
         EditKind::DeleteBlock,
         {0, 2},
         "",
         {1, 0},
         "abcd",
         {0, 2}},
        {"delete everything", "a\nb\rc", EditKind::DeleteBlock, {0, 0}, "", {9, 9}, "", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore store;
        store.LoadBytes(c.start);
        EditResult result = store.Edit(c.kind, c.pos, c.text, c.end);
        ASSERT_TRUE(result.Done());
        EXPECT_EQ(result.pos, c.caret);
        EXPECT_EQ(store.SavedBytes(), c.after);
        store.UndoStep();
        EXPECT_EQ(store.SavedBytes(), c.start);
        store.RedoStep();
        EXPECT_EQ(store.SavedBytes(), c.after);
    }
}

// The byte offset of a position in the store's saved bytes.
std::size_t EditUndoOffset(const LineStore& store, TextPos pos)
{
    // Adds up text and line end of the lines before, then the column. In "ab\r\ncd" the position
    // {1,1} gives 2 + 2 + 1 = 5. Nothing is clamped, so the position must lie inside the text.
    std::size_t offset = 0;
    for (std::int32_t i = 0; i < pos.line; ++i)
        offset += store.LineText(i).size() + LineEndText(store.GetLine(i)->end).size();
    return offset + static_cast<std::size_t>(pos.column);
}

// The lines of a store with their line ends: bytes alone do not tell a lone
// CR and an empty line ending in LF from a CR LF.
std::vector<std::pair<std::string, LineEnd>> EditUndoStructure(const LineStore& store)
{
    // The texts are copied, so a list taken now can be compared after the store has been edited
    // further.
    std::vector<std::pair<std::string, LineEnd>> lines;
    for (const LineRecord& line : store.Lines())
        lines.emplace_back(std::string(line.Text()), line.end);
    return lines;
}

TEST(EditUndoTest, UndoGivesBackTheLinesAsTheyWere)
{
    // An LF put at the start of the line after a lone CR: the bytes read
    // "\r\n", but the lines stay two; deleting and undoing keeps them two.
    LineStore store;
    store.LoadBytes("a\rb");
    store.Edit(EditKind::DeleteChar, {1, 0});
    store.Edit(EditKind::InsertBlock, {1, 0}, "\n");
    const auto lines = EditUndoStructure(store);
    // The lines are "a" with CR, an empty one with LF and the empty last one. Loading "a\r\n"
    // afresh would give only two, so undo cannot rebuild the lines from bytes.
    ASSERT_EQ(lines.size(), 3u);
    store.Edit(EditKind::DeleteBlock, {0, 0}, {}, {2, 0});
    store.UndoStep();
    EXPECT_EQ(EditUndoStructure(store), lines);
    EXPECT_EQ(store.SavedBytes(), "a\r\n");
}

TEST(EditUndoTest, RandomEditsUndoToTheOriginalAndRedoToTheEdited)
{
    const std::string originals[] = {"a\r\nbb\r\nccc\r\n", "a\nbb\nccc\n", "a\rbb\rccc", "a\nbb\r\nc\rdd\n\r", ""};
    const std::string pieces[] = {"x", "yz", "\r\n", "\n", "\r", "p\r\nq", "\n\n", "\t", "w\rv\n"};
    // A fixed seed repeats the same edits on the same standard library, so a reported round can be
    // run again.
    std::mt19937 random(5858);
    for (int round = 0; round < 1000; ++round) {
        const std::string& original = originals[static_cast<std::size_t>(round) % std::size(originals)];
        RecordingOwner owner;
        LineStore store(&owner);
        store.LoadBytes(original);
        std::string model = original; // the same edits on the flat bytes
        // Draws from the store as it is at that moment. The column may equal the line's length, so
        // line ends get hit too; the range is valid because even an empty store has one line.
        auto randomPos = [&] {
            std::int32_t line = std::uniform_int_distribution<std::int32_t>(0, store.LineCount() - 1)(random);
            std::int32_t column = std::uniform_int_distribution<std::int32_t>(
                0, static_cast<std::int32_t>(store.LineText(line).size()))(random);
            return TextPos{line, column};
        };
        const int edits = std::uniform_int_distribution<int>(1, 25)(random);
        for (int e = 0; e < edits; ++e) {
            const TextPos pos = randomPos();
            // Offsets have to be taken before the store is edited, as they are worked out from its
            // current lines.
            const std::size_t at = EditUndoOffset(store, pos);
            switch (std::uniform_int_distribution<int>(0, 3)(random)) {
            case 0: {
                // The upper bound 8 is the last index of pieces and must follow a change to that
                // list.
                const std::string& piece = pieces[std::uniform_int_distribution<std::size_t>(0, 8)(random)];
                store.Edit(EditKind::InsertBlock, pos, piece);
                model.insert(at, piece);
                break;
            }
            case 1: {
                // May lie before pos or on it, so the model sorts the two offsets; equal ones
                // erase nothing.
                const TextPos other = randomPos();
                const std::size_t to = EditUndoOffset(store, other);
                store.Edit(EditKind::DeleteBlock, pos, {}, other);
                model.erase(std::min(at, to), std::max(at, to) - std::min(at, to));
                break;
            }
            case 2:
                // At {0,0} Backspace does nothing, so the model is left alone. At column 0 of a
                // later line the position before is the end of the previous line, and the erased
                // range is its whole line end, two bytes for CR LF.
                if (pos.column > 0 || pos.line > 0) {
                    const TextPos before = pos.column > 0
                                               ? TextPos{pos.line, pos.column - 1}
                                               : TextPos{pos.line - 1, store.GetLine(pos.line - 1)->Length()};
                    const std::size_t from = EditUndoOffset(store, before);
                    model.erase(from, at - from);
                }
                store.Edit(EditKind::Backspace, pos);
                break;
            default:
                store.Edit(EditKind::InsertChar, pos, "k");
                model.insert(at, "k");
                break;
            }
            ASSERT_EQ(store.SavedBytes(), model) << "round " << round << " edit " << e;
        }
        const std::string edited = store.SavedBytes();
        const auto editedLines = EditUndoStructure(store);
        // A failed ASSERT leaves the test, so a step that is refused cannot keep this loop running
        // forever.
        while (store.CanUndo())
            ASSERT_EQ(store.UndoStep().status, EditStatus::Done) << "round " << round;
        ASSERT_EQ(store.SavedBytes(), original) << "round " << round;
        // A freshly loaded store supplies the expected lines, since equal bytes could still hide
        // differently split ones.
        LineStore fresh;
        fresh.LoadBytes(original);
        ASSERT_EQ(EditUndoStructure(store), EditUndoStructure(fresh)) << "round " << round;
        ASSERT_FALSE(owner.modified);
        while (store.CanRedo())
            ASSERT_EQ(store.RedoStep().status, EditStatus::Done) << "round " << round;
        ASSERT_EQ(store.SavedBytes(), edited) << "round " << round;
        ASSERT_EQ(EditUndoStructure(store), editedLines) << "round " << round;
        // Not simply true: a round whose only edit was a Backspace at {0,0} has no history and
        // stays unmodified.
        ASSERT_EQ(owner.modified, store.CanUndo());
        for (std::int32_t i = 0; i + 1 < store.LineCount(); ++i)
            ASSERT_NE(store.GetLine(i)->end, LineEnd::None);
    }
}

} // namespace
} // namespace texteditor
