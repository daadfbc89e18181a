// Typing a label in place on a page view (offscreen): the Text tool's click
// and the keys typed, a label's double click and what ends typing, the
// clipboard, Select All and Erase acting on the text box meanwhile, and the
// Font and Text Justification commands.
#include "platform/message_service.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/labels.h"
#include "schematic/model/page.h"
#include "schematic/view/tests/view_window_fixture.h"
#include "schematic/view/ui/drav_page_view.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace schematic {
namespace {

constexpr int kFont = 32854, kJustify = 32964, kJustifyTool = 33192;
constexpr int kErase = 57632, kCopy = 57634, kCut = 57635, kPaste = 57637, kUndo = 57643;
constexpr int kSelectAllLayer = 32782;

struct TypingViewFixture {
    TypingViewFixture()
    {
        app.Preferences().snapToGrid = false;
        drawing->OnNewDocument();
        view = std::make_unique<CDravPageView>(*drawing);
        view->resize(600, 500);
        view->show();
        QApplication::processEvents();
        view->OnInitialUpdate();
    }
    CDravPage& Page() const { return *drawing->Pages().front(); }
    std::vector<CDravLabel*> Labels() const
    {
        std::vector<CDravLabel*> out;
        for (CDravDrwgItem* item : Page().AllItems(&CDravLabel::kClass))
            out.push_back(static_cast<CDravLabel*>(item));
        return out;
    }
    void Mouse(QEvent::Type type, QPoint pixel)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(pixel), view->viewport()->mapToGlobal(QPointF(pixel)), Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    }
    void Click(QPoint pixel)
    {
        Mouse(QEvent::MouseButtonPress, pixel);
        Mouse(QEvent::MouseButtonRelease, pixel);
    }
    void DoubleClick(QPoint pixel)
    {
        Click(pixel);
        Mouse(QEvent::MouseButtonDblClick, pixel);
        Mouse(QEvent::MouseButtonRelease, pixel);
    }
    void Key(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {})
    {
        QWidget* target = view->LabelTextBox();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(target, &release);
    }
    void Type(const QString& text)
    {
        for (const QChar c : text)
            Key(c.toUpper().unicode(), {}, QString(c));
    }
    // The Text tool's click at a drawing point, the text typed and Return.
    CDravLabel* TypeNewLabel(Point32 at, const QString& text)
    {
        view->ChooseEditTool(kEditText);
        Click(view->DrawingToPixel(at));
        EXPECT_TRUE(view->IsEditingText());
        Type(text);
        Key(Qt::Key_Return);
        QApplication::processEvents();
        view->ChooseEditTool(kEditNormal);
        const std::vector<CDravLabel*> labels = Labels();
        return labels.empty() ? nullptr : labels.back();
    }

    platform::ScopedRecordingMessages messages;
    CDravApp app;
    std::unique_ptr<CDravDrawing> drawing = std::make_unique<CDravDrawing>(app, nullptr);
    std::unique_ptr<CDravPageView> view;
};

// The Text tool's click opens a text box near the point; the keys typed and
// Return put one label on the page, undone in one step.
TEST(LabelTypingView, TextToolClickTypeAndReturn)
{
    TypingViewFixture f;
    const Point32 at{30000, -30000};
    f.view->ChooseEditTool(kEditText);
    f.Click(f.view->DrawingToPixel(at));
    ASSERT_TRUE(f.view->IsEditingText());
    QPlainTextEdit* box = f.view->LabelTextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), f.view->viewport());
    EXPECT_LE((box->geometry().topLeft() - f.view->DrawingToPixel(at)).manhattanLength(), 60);
    EXPECT_TRUE(f.Labels().empty());
    f.Type("R1");
    EXPECT_EQ(box->toPlainText(), "R1");
    f.Key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(f.view->IsEditingText());
    EXPECT_EQ(f.view->LabelTextBox(), nullptr);
    const std::vector<CDravLabel*> labels = f.Labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->GetShownText(), "R1");
    EXPECT_FALSE(labels[0]->m_editing);
    f.view->OnViewCommand(kUndo);
    EXPECT_TRUE(f.Labels().empty());
    EXPECT_FALSE(f.Page().HasUndo());

    // A click that types nothing and Escape leave no label.
    f.view->ChooseEditTool(kEditText);
    f.Click(f.view->DrawingToPixel(at));
    ASSERT_TRUE(f.view->IsEditingText());
    f.Key(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(f.view->IsEditingText());
    EXPECT_TRUE(f.Labels().empty());
}

// A double click types into a label once its button is let go; the next
// press elsewhere ends it, and undo brings the old text back. A tool change
// ends typing too.
TEST(LabelTypingView, DoubleClickEditsAndTheNextPressEnds)
{
    TypingViewFixture f;
    CDravLabel* label = f.TypeNewLabel({30000, -30000}, "R1");
    ASSERT_NE(label, nullptr);
    f.Page().DeleteUndoChains();
    const QPoint onLabel = f.view->DrawingToPixel(label->GetTextCentre());

    // The double click acts once its button is let go (a window it opens
    // must not take that release).
    f.Click(onLabel);
    f.Mouse(QEvent::MouseButtonPress, onLabel);
    f.Mouse(QEvent::MouseButtonDblClick, onLabel);
    EXPECT_FALSE(f.view->IsEditingText()) << "the double click acted before its release";
    f.Mouse(QEvent::MouseButtonRelease, onLabel);
    ASSERT_TRUE(f.view->IsEditingText());
    EXPECT_TRUE(label->m_editing);
    EXPECT_FALSE(label->m_selected);
    EXPECT_EQ(f.view->LabelTextBox()->toPlainText(), "R1");
    f.Key(Qt::Key_End);
    f.Type("0");
    f.Click(onLabel + QPoint(200, 150));
    EXPECT_FALSE(f.view->IsEditingText());
    EXPECT_EQ(label->GetShownText(), "R10");
    ASSERT_EQ(f.Labels().size(), 1u);
    f.view->OnViewCommand(kUndo);
    EXPECT_EQ(label->GetShownText(), "R1");

    f.DoubleClick(onLabel);
    ASSERT_TRUE(f.view->IsEditingText());
    f.Key(Qt::Key_End);
    f.Type("9");
    f.view->ChooseEditTool(kEditWire);
    EXPECT_FALSE(f.view->IsEditingText());
    EXPECT_EQ(label->GetShownText(), "R19");
}

// A Text tool drag that reaches a label types into it at once; the drag
// leaves nothing else behind.
TEST(LabelTypingView, ATextDragReachingALabelTypesIntoIt)
{
    TypingViewFixture f;
    CDravLabel* label = f.TypeNewLabel({30000, -30000}, "R1");
    ASSERT_NE(label, nullptr);
    const QPoint onLabel = f.view->DrawingToPixel(label->GetTextCentre());
    f.view->ChooseEditTool(kEditText);
    f.Mouse(QEvent::MouseButtonPress, onLabel + QPoint(-120, 90));
    f.Mouse(QEvent::MouseMove, onLabel + QPoint(-60, 45));
    EXPECT_FALSE(f.view->IsEditingText());
    f.Mouse(QEvent::MouseMove, onLabel);
    ASSERT_TRUE(f.view->IsEditingText());
    EXPECT_TRUE(label->m_editing);
    EXPECT_EQ(f.view->LabelTextBox()->toPlainText(), "R1");
    f.Mouse(QEvent::MouseButtonRelease, onLabel);
    EXPECT_TRUE(f.view->IsEditingText()) << "the release belongs to the ended drag";
    f.Key(Qt::Key_End);
    f.Type("2");
    f.Key(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(label->GetShownText(), "R12");
    EXPECT_EQ(f.Labels().size(), 1u);
}

// While typing, Select All, Copy, Cut, Paste and Erase act on the text box,
// from its keys and from the view's commands; the items stay where they are.
TEST(LabelTypingView, ClipboardCommandsActOnTheTextBox)
{
    TypingViewFixture f;
    CDravLabel* label = f.TypeNewLabel({30000, -30000}, "R1");
    ASSERT_NE(label, nullptr);
    label->SetSelect(true);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");

    f.DoubleClick(f.view->DrawingToPixel(label->GetTextCentre()));
    ASSERT_TRUE(f.view->IsEditingText());
    QPlainTextEdit* box = f.view->LabelTextBox();
    f.Key(Qt::Key_A, Qt::ControlModifier);
    f.Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "R1");
    EXPECT_FALSE(clipboard->mimeData()->hasFormat("application/x-korvalen-Drav5Drawing"));

    box->moveCursor(QTextCursor::End);
    EXPECT_FALSE(f.view->UpdateViewCommand(kCopy).enabled) << "nothing selected in the box";
    EXPECT_TRUE(f.view->OnViewCommand(kSelectAllLayer));
    EXPECT_EQ(box->textCursor().selectedText(), "R1");
    EXPECT_TRUE(f.view->UpdateViewCommand(kCopy).enabled);
    clipboard->setText("other");
    f.view->OnViewCommand(kCut);
    EXPECT_EQ(clipboard->text(), "R1");
    EXPECT_EQ(box->toPlainText(), "");
    clipboard->setText("C7");
    EXPECT_TRUE(f.view->UpdateViewCommand(kPaste).enabled);
    f.view->OnViewCommand(kPaste);
    EXPECT_EQ(box->toPlainText(), "C7");
    box->selectAll();
    f.view->OnViewCommand(kErase);
    EXPECT_EQ(box->toPlainText(), "");
    f.Type("Q2");
    EXPECT_EQ(f.Labels().size(), 1u) << "the view's commands went to the box, not the items";

    f.view->EndLabelEdit();
    EXPECT_EQ(label->GetShownText(), "Q2");
    EXPECT_TRUE(f.messages.shown.empty());
}

// Font and Text Justification start from the first selected label and
// change it with undo; while typing they are disabled and only beep.
TEST(LabelTypingView, FontAndJustificationCommands)
{
    TypingViewFixture f;
    CDravLabel* label = f.TypeNewLabel({30000, -30000}, "R1");
    ASSERT_NE(label, nullptr);
    f.Page().DeleteUndoChains();
    label->SetSelect(true);
    const platform::LogFont before = *label->GetFont();
    std::vector<int> offered;
    f.view->chooseJustification = [&](int id) {
        offered.push_back(id);
        return std::optional<int>(symbols::kJustifyRight);
    };
    platform::LogFont screenOffered;
    f.view->chooseLabelFont = [&](const platform::LogFont& font) {
        screenOffered = font;
        platform::LogFont chosen = font;
        chosen.height = font.height * 2;
        chosen.weight = 700;
        return std::optional<platform::LogFont>(chosen);
    };
    for (int id : {kFont, kJustify, kJustifyTool})
        EXPECT_TRUE(f.view->UpdateViewCommand(id).enabled) << id;
    EXPECT_TRUE(f.view->OnViewCommand(kJustify));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], symbols::kJustifyLeft) << "the selected label's";
    EXPECT_EQ(label->GetJustifyId(), symbols::kJustifyRight);
    EXPECT_TRUE(f.view->OnViewCommand(kFont));
    EXPECT_EQ(screenOffered.face(), before.face());
    EXPECT_LT(std::abs(screenOffered.height), std::abs(before.height)) << "pixels, not 0.01 mm";
    EXPECT_EQ(label->GetFont()->weight, 700);
    EXPECT_NEAR(label->GetFont()->height, 2 * before.height, 2 * 2540 / 96 + 1);
    f.view->OnViewCommand(kUndo);
    EXPECT_EQ(label->GetFont()->height, before.height);
    f.view->OnViewCommand(kUndo);
    EXPECT_EQ(label->GetJustifyId(), symbols::kJustifyLeft);

    f.DoubleClick(f.view->DrawingToPixel(label->GetTextCentre()));
    ASSERT_TRUE(f.view->IsEditingText());
    for (int id : {kFont, kJustify, kJustifyTool, kUndo})
        EXPECT_FALSE(f.view->UpdateViewCommand(id).enabled) << id;
    f.view->OnViewCommand(kFont);
    EXPECT_EQ(f.messages.beeps.size(), 1u);
    EXPECT_EQ(offered.size(), 1u);
    f.view->EndLabelEdit();
}

// Focus moving to another widget ends typing; the window losing activation
// and the box's own menu do not. Saving the drawing ends typing first.
TEST(LabelTypingView, FocusLossAndSavingEndTyping)
{
    TypingViewFixture f;
    f.view->ChooseEditTool(kEditText);
    f.Click(f.view->DrawingToPixel({30000, -30000}));
    f.Type("F1");
    for (Qt::FocusReason kept : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, kept);
        QApplication::sendEvent(f.view->LabelTextBox(), &out);
        QApplication::processEvents();
        EXPECT_TRUE(f.view->IsEditingText()) << kept;
    }
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(f.view->LabelTextBox(), &out);
    EXPECT_TRUE(f.view->IsEditingText()) << "ended once the box's event is over";
    QApplication::processEvents();
    EXPECT_FALSE(f.view->IsEditingText());
    ASSERT_EQ(f.Labels().size(), 1u);
    EXPECT_EQ(f.Labels()[0]->GetShownText(), "F1");

    f.drawing->AddView(f.view.get());
    f.view->ChooseEditTool(kEditText);
    f.Click(f.view->DrawingToPixel({40000, -40000}));
    f.Type("S1");
    const std::string path = ::testing::TempDir() + "label_typing_view_test.dwg";
    f.drawing->DoSave(path, true);
    EXPECT_FALSE(f.view->IsEditingText());
    EXPECT_EQ(f.Labels().size(), 2u);
    f.drawing->RemoveView(f.view.get());
    std::remove(path.c_str());
}

// A view that goes away while a label is typed leaves the typed text on the
// page; typing into an empty label and closing leaves nothing.
TEST(LabelTypingView, ClosingTheViewKeepsTheText)
{
    TypingViewFixture f;
    f.view->ChooseEditTool(kEditText);
    f.Click(f.view->DrawingToPixel({30000, -30000}));
    f.Type("V1");
    f.view.reset();
    ASSERT_EQ(f.Labels().size(), 1u);
    EXPECT_EQ(f.Labels()[0]->GetShownText(), "V1");
    EXPECT_FALSE(f.Labels()[0]->m_editing);

    f.view = std::make_unique<CDravPageView>(*f.drawing);
    f.view->resize(600, 500);
    f.view->show();
    f.view->OnInitialUpdate();
    f.view->ChooseEditTool(kEditText);
    f.Click(f.view->DrawingToPixel({40000, -40000}));
    ASSERT_TRUE(f.view->IsEditingText());
    f.view.reset();
    EXPECT_EQ(f.Labels().size(), 1u);
}

} // namespace
} // namespace schematic

KORVALEN_TEST_APPLICATION(QApplication);
