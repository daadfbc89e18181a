// In-place editing of text shapes: opening over the shape, typing, pasting,
// Escape, and writing the text and its lines back when the window closes.
#include "symbols/ui/shape_text_edit.h"

#include "symbols/edit_symbol.h"

#include "shape_test_support.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace symbols;

namespace {

// The tests create widgets, and Qt requires a QApplication to exist before the first QWidget is
// constructed.
KORVALEN_TEST_APPLICATION(QApplication);

// A view with a real window for the editor to open in, counting the Escape notices it gets. It
// does not override OpenTextEditor; EditorView adds that.
class EditView : public shapetest::TestView {
public:
    QWidget window;
    int escapes = 0;
    EditView()
    {
        window.resize(800, 600);
        // A child widget counts as visible only while its parent is shown, so the isVisible check
        // below relies on this.
        window.show();
    }
    void OnEditEscape() override { ++escapes; }
};

// A view of a program with windows: its text editor opens in its window.
class EditorView : public EditView {
public:
    // Not an owner: the returned pointer goes to the caller, who destroys the editor when editing
    // ends. This one may be used only until then.
    CShapeTextEdit* opened = nullptr;
    std::unique_ptr<ShapeTextEditing> OpenTextEditor(CShapeText& shape, Point32 click) override
    {
        auto edit = std::make_unique<CShapeTextEdit>(*this, &window, shape, click.x, click.y);
        opened = edit.get();
        return edit;
    }
};

class ShapeTextEditTest : public shapetest::ShapeTest {};

platform::LogFont arial()
{
    platform::LogFont f;
    f.height = -300;
    f.setFace("Arial");
    return f;
}

TEST_F(ShapeTextEditTest, PastedTextIsWrittenBackWithItsLines)
{
    EditView view;
    const platform::LogFont f = arial();
    CShapeText text(1000, -1000, &f, kJustifyLeft);
    {
        // The editor lives in its own block because its destruction is what writes the text back.
        // The shape is checked only after the block.
        CShapeTextEdit edit(view, &view.window, text, 0, 0);
        EXPECT_TRUE(edit.isVisible());
        EXPECT_GT(edit.CharHeight(), 0);
        edit.FitToText("Hello world\r\nX");
        EXPECT_EQ(edit.CurrentText(), "Hello world\r\nX");
        QApplication::processEvents();
    }
    EXPECT_EQ(text.m_text, "Hello world\r\nX");
    // Line ends are offsets into the whole text, just past a line's last character and before its
    // break. "Hello world" ends at 11, the break takes 2, and X ends at 14.
    EXPECT_EQ(text.m_lineEnds, (std::vector<std::uint32_t>{11, 14}));
    EXPECT_GT(text.m_width, 0);
    EXPECT_LT(text.m_height, 0);
    EXPECT_FALSE(view.invalidated.empty()); // old and new boxes repainted
}

TEST_F(ShapeTextEditTest, EditingAnExistingTextAndEscape)
{
    EditView view;
    const platform::LogFont f = arial();
    CShapeText text(0, 0, &f, kJustifyCenter);
    text.UpdateExtent("AB\r\nCD");
    {
        CShapeTextEdit edit(view, &view.window, text, 0, 0);
        EXPECT_EQ(edit.CurrentText(), "AB\r\nCD");
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape is passed on to the view and does not close the editor or drop the text, as the
        // typing that follows shows.
        QApplication::sendEvent(&edit, &esc);
        EXPECT_EQ(view.escapes, 1);
        // The cursor is put at the end first so that the typed letter lands after "CD".
        edit.moveCursor(QTextCursor::End);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, "E");
        QApplication::sendEvent(&edit, &key);
        EXPECT_EQ(edit.CurrentText(), "AB\r\nCDE");
    }
    EXPECT_EQ(text.m_text, "AB\r\nCDE");
    // The first line ends at 2, the second starts at 4 after the break and ends at 7 with the
    // added E.
    EXPECT_EQ(text.m_lineEnds, (std::vector<std::uint32_t>{2, 7}));
    EXPECT_EQ(text.m_orientation, 0);
}

TEST_F(ShapeTextEditTest, TheWindowsWrapBecomesTheShapesLines)
{
    EditView view;
    const platform::LogFont f = arial();
    CShapeText text(0, 0, &f, kJustifyLeft);
    // There is no line break in this text, so more than one line end can come only from the
    // wrapping in the window. Six words of 4 letters and 5 spaces make the 29 expected for the
    // last line end.
    text.m_text = "aaaa bbbb cccc dddd eeee ffff";
    text.m_width = 2500; // about 95 pixels: room for a word or two
    text.m_height = -2000;
    {
        CShapeTextEdit edit(view, &view.window, text, 0, 0);
        QApplication::processEvents();
    }
    // The exact breaks depend on the fonts installed, so only their number, order and last value
    // are checked. This must be an ASSERT because back() needs a non-empty list.
    ASSERT_GT(text.m_lineEnds.size(), 1u);
    EXPECT_EQ(text.m_lineEnds.back(), 29u);
    for (std::size_t i = 1; i < text.m_lineEnds.size(); ++i)
        EXPECT_GT(text.m_lineEnds[i], text.m_lineEnds[i - 1]);
}

TEST_F(ShapeTextEditTest, TheSymbolEditorEditsTextInTheEditorOfItsView)
{
    const platform::LogFont f = arial();
    CShapeText text(0, 0, &f, kJustifyLeft);
    CEditSymbol symbol;
    // A view without windows opens no editor.
    shapetest::TestView headless;
    // TestView does not override OpenTextEditor, so the base class's answer applies and the symbol
    // must cope with getting no editor.
    symbol.EditText(headless, &text, true, {0, 0});
    EXPECT_FALSE(symbol.IsEditingText());

    EditorView view;
    symbol.EditText(view, &text, true, {0, 0});
    ASSERT_NE(view.opened, nullptr);
    EXPECT_TRUE(symbol.IsEditingText());
    EXPECT_EQ(view.opened->parentWidget(), &view.window);
    view.opened->FitToText("Typed");
    // Ending the editing closes the editor, which writes the text back.
    symbol.EditText(view, nullptr, false, {0, 0});
    // The call above, with no shape, destroyed the editor, so view.opened must not be used from
    // here on.
    EXPECT_FALSE(symbol.IsEditingText());
    EXPECT_EQ(text.m_text, "Typed");
}

} // namespace
