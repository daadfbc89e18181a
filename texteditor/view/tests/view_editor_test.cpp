/*
 * Drives a ViewEditor through the calls that keys and mouse would make and checks the text, caret
 * and selection they leave. Each test loads a LineStore, builds the editor on it, runs its actions
 * and compares the saved bytes, so line ends are checked as well as characters. Where refusal or
 * the modified state matters, the store is given an owner that the test can read and switch. A
 * table of short scripts covers single actions; separate tests cover moves, pasting, refused edits
 * and undo. The last test mixes random actions and runs the whole undo history back and forth.
 */
#include "texteditor/view/view_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace texteditor {
namespace {

// An owner that lets edits through or refuses them, and keeps the modified
// state the store reports.
class ViewTestOwner : public LineStoreOwner {
public:
    bool CanEdit() override { return editable; }
    void SetModifiedFlag(bool m) override { modified = m; }
    // Tests switch this off after loading and selecting, so that just the edit under test is
    // refused.
    bool editable = true;
    bool modified = false;
};

// One row of the script table: the text to load, the calls to make, and the state expected
// afterwards. When a selection is expected, insertion is its start; nullopt means that nothing may
// stay selected.
struct ScriptCase {
    const char* name;
    const char* text;
    std::function<void(ViewEditor&)> script;
    const char* after;
    TextPos insertion;
    std::optional<TextRange> selection;
};

TEST(ViewEditorTest, KeyAndMouseScriptsEditAsAUserExpects)
{
    const ScriptCase cases[] = {
        {"typing over a double-clicked word keeps one blank",
         "R1 in out 1k",
         [](ViewEditor& e) {
             // Column 4 lies within "in", which spans 3 to 5. The first character typed replaces
             // the word and the second is inserted after it, leaving the caret at 5.
             e.SelectWord({0, 4});
             e.TypeChar('x');
             e.TypeChar('y');
         },
         "R1 xy out 1k",
         {0, 5},
         std::nullopt},
        {"double click at column 0 selects nothing",
         "R1 in",
         [](ViewEditor& e) {
             e.SelectWord({0, 0});
         },
         "R1 in",
         {0, 0},
         std::nullopt},
        {"Shift+Tab removes at most five blanks",
         "      a\r\n      b\r\nc",
         [](ViewEditor& e) {
             e.CollapseSelection({0, 0});
             e.ExtendSelection({2, 0});
             // Each of the first two lines starts with six blanks, so one is left.
             e.Tab(true);
         },
         " a\r\n b\r\nc",
         {0, 0},
         TextRange{{0, 0}, {2, 0}}},
        {"Shift+Tab removes a leading tab only",
         "\t\tx\r\ny\r\n",
         [](ViewEditor& e) {
             e.CollapseSelection({0, 1});
             e.ExtendSelection({1, 1});
             // The first line loses one of its two tabs, and the second has none to lose. The
             // selection keeps its columns although the text under it moved.
             e.Tab(true);
         },
         "\tx\r\ny\r\n",
         {0, 1},
         TextRange{{0, 1}, {1, 1}}},
        {"Tab indents every selected line",
         "a\r\nb\r\nc\r\nd",
         [](ViewEditor& e) {
             e.CollapseSelection({0, 1});
             e.ExtendSelection({2, 1});
             e.Tab(false);
         },
         "\ta\r\n\tb\r\n\tc\r\nd",
         {0, 1},
         TextRange{{0, 1}, {2, 1}}},
        {"Tab in a one-line selection replaces it",
         "abc",
         [](ViewEditor& e) {
             e.CollapseSelection({0, 1});
             e.ExtendSelection({0, 2});
             // Within one line Tab is typed like a character: it takes the place of "b", and the
             // selection is gone.
             e.Tab(false);
         },
         "a\tc",
         {0, 2},
         std::nullopt},
        {"Enter in overwrite mode only moves",
         "ab\r\ncd",
         [](ViewEditor& e) {
             e.ToggleOverwrite();
             e.CollapseSelection({0, 1});
             // The line end is neither replaced nor added; the caret goes to the start of the next
             // line.
             e.Enter();
         },
         "ab\r\ncd",
         {1, 0},
         std::nullopt},
        {"Enter in overwrite mode on the last line goes to its start",
         "ab\r\ncd",
         [](ViewEditor& e) {
             e.ToggleOverwrite();
             e.CollapseSelection({1, 1});
             // There is no next line to go to, so the caret falls back to column 0 of this one.
             e.Enter();
         },
         "ab\r\ncd",
         {1, 0},
         std::nullopt},
        {"Enter splits the line with the document's line end",
         "ab\ncd",
         [](ViewEditor& e) {
             e.CollapseSelection({1, 1});
             // The new line end is a lone LF, taken from the document and not from a fixed
             // default.
             e.Enter();
         },
         "ab\nc\nd",
         {2, 0},
         std::nullopt},
        {"overwrite replaces the character",
         "abc",
         [](ViewEditor& e) {
             e.ToggleOverwrite();
             e.CollapseSelection({0, 1});
             e.TypeChar('X');
         },
         "aXc",
         {0, 2},
         std::nullopt},
        {"the Escape character changes nothing",
         "abc",
         [](ViewEditor& e) {
             e.CollapseSelection({0, 2});
             // Home accounts for the expected caret at column 0, so the Escape character after it
             // must leave both text and caret alone.
             e.Move(MoveKey::Home, {});
             EXPECT_NE(e.TypeChar('\x1b'), ViewAction::Done);
         },
         "abc",
         {0, 0},
         std::nullopt},
        {"a margin click selects the line with its line end",
         "ab\r\ncd\r\nef",
         [](ViewEditor& e) { e.SelectLine(1); },
         "ab\r\ncd\r\nef",
         {1, 0},
         TextRange{{1, 0}, {2, 0}}},
        {"a margin click on the last line selects to the end",
         "ab\r\ncd",
         [](ViewEditor& e) { e.SelectLine(1); },
         "ab\r\ncd",
         {1, 0},
         TextRange{{1, 0}, {1, 2}}},
        {"dragging a selection later in its line moves it",
         "abc def ghi",
         [](ViewEditor& e) {
             e.CollapseSelection({0, 0});
             e.ExtendSelection({0, 4});
             // The drop position is counted in the text before the move. Taking "abc " out shifts
             // column 8 back to 4, and the caret ends behind the dropped text at 4 + 4 = 8.
             e.Drop(e.SelectedText(LineEnd::CrLf), {0, 8}, true);
         },
         "def abc ghi",
         {0, 8},
         std::nullopt},
        {"dragging a selection of lines to an earlier line moves it",
         "a\r\nb\r\nc\r\n",
         [](ViewEditor& e) {
             e.CollapseSelection({2, 0});
             e.ExtendSelection({3, 0});
             e.Drop(e.SelectedText(LineEnd::CrLf), {0, 0}, true);
         },
         "c\r\na\r\nb\r\n",
         {1, 0},
         std::nullopt},
        {"a copy drop leaves the source",
         "ab cd",
         [](ViewEditor& e) {
             e.CollapseSelection({0, 0});
             e.ExtendSelection({0, 2});
             // With the last argument false the selected "ab" stays, and the caret goes behind the
             // copy at 5 + 2 = 7.
             e.Drop("ab", {0, 5}, false);
         },
         "ab cdab",
         {0, 7},
         std::nullopt},
        {"Delete with a selection removes it",
         "abc\r\ndef",
         [](ViewEditor& e) {
             e.CollapseSelection({0, 1});
             e.ExtendSelection({1, 1});
             // The selection spans the line end, so "bc", the CR LF and "d" go together and the
             // two lines become one.
             e.DeleteKey();
         },
         "aef",
         {0, 1},
         std::nullopt},
        {"Backspace at a line's start joins the lines",
         "ab\r\ncd",
         [](ViewEditor& e) {
             e.CollapseSelection({1, 0});
             // CR LF goes as a single line end: one Backspace must not leave a lone CR behind.
             e.Backspace();
         },
         "abcd",
         {0, 2},
         std::nullopt},
        {"Select All reaches the end of the last line",
         "ab\r\ncd",
         [](ViewEditor& e) { e.SelectAll(); },
         "ab\r\ncd",
         {0, 0},
         TextRange{{0, 0}, {1, 2}}},
    };
    for (const ScriptCase& c : cases) {
        // Owner, store and editor are new for each case, so overwrite mode and undo records do not
        // carry over to the next. The store is given the owner's address and the editor the store,
        // hence the order of declaration.
        ViewTestOwner owner;
        LineStore store(&owner);
        store.LoadBytes(c.text);
        ViewEditor editor(store);
        c.script(editor);
        EXPECT_EQ(store.SavedBytes(), c.after) << c.name;
        EXPECT_EQ(editor.InsertionPoint(), c.insertion) << c.name;
        EXPECT_EQ(editor.Selection(), c.selection) << c.name;
    }
}

TEST(ViewEditorTest, MovesBeepAtTheEdgesAndKeepThePreferredColumn)
{
    LineStore store;
    store.LoadBytes("abcdef\r\nab\r\nabcdef");
    ViewEditor editor(store);
    // A new editor starts at {0, 0}, where neither Left nor Up has anywhere to go.
    EXPECT_EQ(editor.Move(MoveKey::Left, {}), ViewAction::Beep);
    EXPECT_EQ(editor.Move(MoveKey::Up, {}), ViewAction::Beep);
    editor.CollapseSelection({0, 5});
    // The middle line has just two characters, so Down stops at column 2 there but must still
    // remember 5 for the line after it.
    editor.SetPreferredColumn(5);
    editor.Move(MoveKey::Down, {});
    EXPECT_EQ(editor.InsertionPoint(), (TextPos{1, 2})) << "a short line lowers the column";
    editor.Move(MoveKey::Down, {});
    EXPECT_EQ(editor.InsertionPoint(), (TextPos{2, 5})) << "the preferred column comes back";
    editor.Move(MoveKey::End, {false, true});
    EXPECT_EQ(editor.InsertionPoint(), (TextPos{2, 6}));
    EXPECT_EQ(editor.Move(MoveKey::Right, {}), ViewAction::Beep);
    EXPECT_EQ(editor.Move(MoveKey::Down, {}), ViewAction::Beep);
    // The first flag is Shift. Two steps back from column 6 leave 4 to 6 selected, with the moving
    // end at 4.
    editor.Move(MoveKey::Left, {true, false});
    editor.Move(MoveKey::Left, {true, false});
    EXPECT_EQ(editor.Selection(), (TextRange{{2, 4}, {2, 6}})) << "Shift+Left extends";
    // Starting from the moving end would give column 5. The selection's end is also the end of the
    // text, so the caret stays at 6.
    editor.Move(MoveKey::Right, {});
    EXPECT_EQ(editor.InsertionPoint(), (TextPos{2, 6})) << "Right without Shift starts from the selection's end";
    editor.CollapseSelection({1, 2});
    // The CR LF is crossed in one step; the caret never stands between its two bytes.
    editor.Move(MoveKey::Right, {});
    EXPECT_EQ(editor.InsertionPoint(), (TextPos{2, 0})) << "Right at a line end goes to the next line";
    editor.Move(MoveKey::Home, {false, true});
    EXPECT_EQ(editor.InsertionPoint(), (TextPos{0, 0}));
    editor.Move(MoveKey::End, {true, false});
    EXPECT_EQ(editor.Selection(), (TextRange{{0, 0}, {0, 6}})) << "Shift+End selects to the line's end";
    editor.Move(MoveKey::Home, {});
    EXPECT_FALSE(editor.HasSelection()) << "Home without Shift collapses";
}

// The pasted text mixes LF, CR LF and CR, and its four line ends all become the document's one
// kind, that of its first line, or CR LF when the text has no line end. Line ends already in the
// document stay, as the CR LF before "z" shows.
TEST(ViewEditorTest, PastedLineEndsBecomeTheDocumentsOwn)
{
    struct Case {
        const char* name;
        const char* text;
        const char* after;
    } const cases[] = {
        {"CR LF document", "x\r\ny", "a\r\nb\r\nc\r\nd\r\nx\r\ny"},
        {"LF document", "x\ny", "a\nb\nc\nd\nx\ny"},
        {"CR document", "x\ry", "a\rb\rc\rd\rx\ry"},
        {"mixed document takes its first line's end", "x\ny\r\nz", "a\nb\nc\nd\nx\ny\r\nz"},
        {"one line: CR LF", "x", "a\r\nb\r\nc\r\nd\r\nx"},
    };
    for (const Case& c : cases) {
        LineStore store;
        store.LoadBytes(c.text);
        ViewEditor editor(store);
        ASSERT_EQ(editor.Paste("a\nb\r\nc\rd\r\n"), ViewAction::Done) << c.name;
        EXPECT_EQ(store.SavedBytes(), c.after) << c.name;
        EXPECT_EQ(editor.InsertionPoint(), (TextPos{4, 0})) << c.name;
    }
}

TEST(ViewEditorTest, PasteReplacesTheSelectionAsOneUndoableAction)
{
    ViewTestOwner owner;
    LineStore store(&owner);
    store.LoadBytes("R1 in out 1k\r\nC1 out 0 1u");
    ViewEditor editor(store);
    editor.CollapseSelection({0, 3});
    editor.ExtendSelection({1, 2});
    ASSERT_EQ(editor.Paste("n1\nC2"), ViewAction::Done);
    EXPECT_EQ(store.SavedBytes(), "R1 n1\r\nC2 out 0 1u");
    EXPECT_EQ(editor.InsertionPoint(), (TextPos{1, 2}));
    EXPECT_FALSE(editor.HasSelection());
    // A single Undo has to take back both the insertion and the removal of the selected text.
    // Undone separately, the first Undo would leave the selected text missing.
    editor.Undo();
    EXPECT_EQ(store.SavedBytes(), "R1 in out 1k\r\nC1 out 0 1u");
    // Back at the loaded text, the document counts as unmodified again.
    EXPECT_FALSE(owner.modified);
}

TEST(ViewEditorTest, AFailedPasteKeepsTheSelectionAndItsText)
{
    ViewTestOwner owner;
    LineStore store(&owner);
    store.LoadBytes("R1 in out 1k");
    ViewEditor editor(store);
    editor.CollapseSelection({0, 3});
    editor.ExtendSelection({0, 9});
    // A paste over a selection both removes and inserts. When the edit is refused, neither half
    // may happen, or "in out" would be lost with nothing in its place.
    owner.editable = false;
    EXPECT_EQ(editor.Paste("n1"), ViewAction::Failed);
    EXPECT_EQ(store.SavedBytes(), "R1 in out 1k");
    EXPECT_EQ(editor.Selection(), (TextRange{{0, 3}, {0, 9}}));
    EXPECT_EQ(editor.TypeChar('x'), ViewAction::Failed) << "typing over it fails the same way";
    EXPECT_EQ(store.SavedBytes(), "R1 in out 1k");
}

TEST(ViewEditorTest, ABlockIndentIsUndoneByOneUndo)
{
    ViewTestOwner owner;
    LineStore store(&owner);
    store.LoadBytes("a\r\nb\r\nc\r\n");
    ViewEditor editor(store);
    editor.CollapseSelection({0, 0});
    // The selection ends at column 0 of the empty last line, and that line gets no tab.
    editor.ExtendSelection({3, 0});
    editor.Tab(false);
    EXPECT_EQ(store.SavedBytes(), "\ta\r\n\tb\r\n\tc\r\n");
    EXPECT_TRUE(owner.modified);
    editor.Undo();
    EXPECT_EQ(store.SavedBytes(), "a\r\nb\r\nc\r\n");
    EXPECT_FALSE(owner.modified);
    // Three lines were changed, yet nothing is left to undo after one Undo: the indent was
    // recorded as one entry.
    EXPECT_FALSE(store.CanUndo());
    editor.Redo();
    EXPECT_EQ(store.SavedBytes(), "\ta\r\n\tb\r\n\tc\r\n");
}

// Random view actions on texts with every kind of line end: undoing them
// all gives the original bytes and an unmodified document; redoing them all
// gives the edited bytes.
TEST(ViewEditorTest, RandomActionsUndoToTheOriginalAndRedoToTheEdit)
{
    // The texts cover CR LF, LF, CR, a mix of all three, and an empty document; one of them has no
    // line end after its last line.
    const char* texts[] = {"R1 a b 1k\r\nC1 b 0 1u\r\n.end\r\n", "x\ny\n\nz", "p\rq\r", "m\r\nn\no\rp", ""};
    const char* pastes[] = {"ab", "a\nb", "\r\n", "x\r\ny\rz\n"};
    // The fixed seed gives the same actions in each run, so a failure can be repeated. It is set
    // once, outside the loops, so that the rounds differ from one another.
    std::mt19937 random(58);
    for (const char* text : texts) {
        for (int round = 0; round < 20; ++round) {
            ViewTestOwner owner;
            LineStore store(&owner);
            store.LoadBytes(text);
            ViewEditor editor(store);
            // Asks the store afresh on each call because the edits change the number and length of
            // the lines. The len + 1 lets the position fall behind the last character. The
            // remainder needs at least one line, which the store must have even for an empty text.
            auto anyPos = [&] {
                const std::int32_t line = std::int32_t(random() % std::uint32_t(store.LineCount()));
                const std::int32_t len = store.GetLine(line)->Length();
                return TextPos{line, std::int32_t(random() % std::uint32_t(len + 1))};
            };
            for (int step = 0; step < 30; ++step) {
                editor.CollapseSelection(anyPos());
                // About half of the steps act on a selection, and its second end may lie before
                // the first.
                if (random() % 2)
                    editor.ExtendSelection(anyPos());
                // The results are not checked here, since an action may rightly do nothing, such
                // as Backspace at the start of the text.
                switch (random() % 8) {
                case 0: editor.TypeChar(char('a' + random() % 26)); break;
                case 1: editor.Backspace(); break;
                case 2: editor.DeleteKey(); break;
                case 3: editor.Enter(); break;
                case 4: editor.Tab(random() % 2); break;
                case 5: editor.Paste(pastes[random() % 4]); break;
                // The drop position is random too, so it can fall before, after or inside the
                // selection being moved.
                case 6: editor.Drop(editor.SelectedText(LineEnd::Lf), anyPos(), true); break;
                default:
                    editor.SelectWord(anyPos());
                    editor.TypeChar('w');
                    break;
                }
            }
            const std::string edited = store.SavedBytes();
            // The assertion also ends the loop: an Undo that failed while CanUndo stayed true
            // would otherwise repeat without end.
            while (store.CanUndo())
                ASSERT_EQ(editor.Undo(), ViewAction::Done);
            EXPECT_EQ(store.SavedBytes(), text);
            EXPECT_FALSE(owner.modified);
            // No edit comes between the last Undo and the first Redo, so the whole history is
            // still there to be put back.
            while (store.CanRedo())
                ASSERT_EQ(editor.Redo(), ViewAction::Done);
            EXPECT_EQ(store.SavedBytes(), edited);
        }
    }
}

} // namespace
} // namespace texteditor
