// The message boxes: argument rules and layout headless, the windows
// offscreen.
#include "common/dialogs/message_box.h"
#include "common/dialogs/ui/modeless_message_box.h"
#include "platform/message_box_dialog.h"
#include "platform/message_box_layout.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using platform::BoxGeometry;
using platform::DialogUnits;

namespace {

// Dialog units of 1 pixel each way (a font 4 x 8 pixels).
const DialogUnits kUnit{4, 8};

// Follows a message box from its arguments to its window. CustomBoxOf turns the caller's strings
// and style into a CustomBox, which the argument tests check directly or through a recorder that
// answers in place of a window. The layout tests are pure arithmetic on a template made with
// kUnit, so dialog units and pixels are the same numbers. The window tests build or run real boxes
// from the same CustomBox; a modal run returns only when its box closes, so the user's action must
// be queued before it.
TEST(MessageBoxArguments, ButtonsCaptionAndStyle)
{
    // A null or empty button text ends the row: with the second missing, a third such as Three is
    // dropped as well and only one button is left.
    struct Case {
        const char *b2, *b3;
        std::size_t count;
    } cases[] = {{nullptr, nullptr, 1}, {"", "Three", 1}, {nullptr, "Three", 1},
                 {"Two", nullptr, 2},   {"Two", "", 2},   {"Two", "Three", 3}};
    for (const Case& c : cases) {
        const platform::CustomBox box = korvalen::CustomBoxOf("t", "One", c.b2, c.b3, 0x34, "Cap", false);
        EXPECT_EQ(box.buttons.size(), c.count) << (c.b2 ? c.b2 : "null") << "/" << (c.b3 ? c.b3 : "null");
        // Only the icon part of the style is kept: 0x34 becomes 0x30.
        EXPECT_EQ(box.style, 0x30u);
    }
    // The empty caption passes through unchanged here; the window replaces it with Message when it
    // sets its title.
    EXPECT_EQ(korvalen::CustomBoxOf("t", "One", nullptr, nullptr, 0, "", false).caption, "");
}

TEST(MessageBoxArguments, TheBoxGoesToTheServiceAndItsAnswerComesBack)
{
    platform::ScopedRecordingMessages messages;
    // The recorder needs its answer before the call; 1003 is the id of the third button, and it
    // comes back unchanged.
    messages.answer(1003);
    EXPECT_EQ(korvalen::CustomMessageBox("Which?", "New Version", "Old Version", "Cancel", 0x20, "Dravmont"), 1003);
    ASSERT_EQ(messages.custom_shown.size(), 1u);
    EXPECT_EQ(messages.custom_shown[0].buttons, (std::vector<std::string>{"New Version", "Old Version", "Cancel"}));
    EXPECT_FALSE(messages.custom_shown[0].big);
    messages.answer(2);
    EXPECT_EQ(korvalen::CustomBigMessageBox("long\n  text", "OK", nullptr, nullptr, 0, "x"), 2);
    EXPECT_TRUE(messages.custom_shown[1].big);
    // The indent after the line break goes and the break becomes CR LF, so the text has been
    // through the big box's conversion before it reaches the service.
    EXPECT_EQ(messages.custom_shown[1].text, "long\r\ntext");
}

TEST(MessageBoxArguments, BigBoxLineEnds)
{
    // The first LF decides for the whole text. If a CR stands before it, nothing changes, not even
    // a later bare LF. Otherwise every run of line ends and the blanks after it becomes one CR LF,
    // and an LF that already had a CR gets a second one. Leading blanks with no line end before
    // them stay.
    struct Case {
        const char* in;
        const char* shown;
    } cases[] = {
        {"one\ntwo", "one\r\ntwo"},
        {"one\n\n   two\nthree", "one\r\ntwo\r\nthree"},
        {"one\r\ntwo\nthree", "one\r\ntwo\nthree"}, // CR LF first: unchanged
        {"a\nb\r\nc", "a\r\nb\r\r\nc"},             // a bare LF comes first
        {"  single", "single"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(korvalen::BigBoxText(c.in), c.shown) << c.in;
}

TEST(MessageBoxLayout, IconsOfStyles)
{
    using platform::BoxIcon;
    // The icon comes from the upper hex digit, so 0x21 gives the same Question as 0x20 would. 0x50
    // and 0xF0 have no icon but still beep, so the beep must not be derived from the icon.
    struct Case {
        std::uint32_t style;
        BoxIcon icon;
        bool beep;
    } cases[] = {{0x00, BoxIcon::None, false},   {0x10, BoxIcon::Error, true},       {0x21, BoxIcon::Question, true},
                 {0x30, BoxIcon::Warning, true}, {0x40, BoxIcon::Information, true}, {0x50, BoxIcon::None, true},
                 {0xF0, BoxIcon::None, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IconOfStyle(c.style), c.icon) << c.style;
        EXPECT_EQ(platform::BeepsForStyle(c.style), c.beep) << c.style;
    }
}

TEST(MessageBoxLayout, SmallBoxFitsTextAndCentresButtons)
{
    const BoxGeometry t = platform::SmallBoxTemplate(kUnit);
    ASSERT_EQ(t.width, 186);
    // One short word, one button, no icon: narrow box, button centred.
    BoxGeometry g = platform::LayoutSmallBox(t, 20, 8, false, 1);
    EXPECT_EQ(g.text.left, 7); // moved into the icon's place
    // 2 + 59 + 7 = 68. The text alone would need only 7 + 20 + 7 = 34, so the button sets the
    // width here.
    EXPECT_EQ(g.width, 2 + 59 + 7);
    EXPECT_EQ(g.height, 57);
    // Both halves are rounded down separately: 34 - 29 = 5.
    EXPECT_EQ(g.buttons[0].left, g.width / 2 - 59 / 2);
    // A wide text with an icon widens the box by text + margin.
    g = platform::LayoutSmallBox(t, 300, 8, true, 2);
    EXPECT_EQ(g.text.left, 36);
    // 36 + 300 + 7 = 343, which makes the centre used below 171.
    EXPECT_EQ(g.width, 36 + 300 + 7);
    const int c = g.width / 2;
    // 3 / 2 is 1 in integers, so the two buttons end at 170 and start at 172, a gap of 2 and not
    // 3.
    EXPECT_EQ(g.buttons[0].right(), c - 3 / 2);
    EXPECT_EQ(g.buttons[1].left, c + 3 / 2);
    EXPECT_EQ(g.buttons[0].width, 58); // the width of the last visible button
    // Three buttons: the middle one centred, the others at the gap.
    g = platform::LayoutSmallBox(t, 300, 8, true, 3);
    // 171 - 29 = 142; the left button then ends at 139 and the full gap of 3 is kept on both
    // sides, unlike with two buttons.
    EXPECT_EQ(g.buttons[1].left, g.width / 2 - 59 / 2);
    EXPECT_EQ(g.buttons[0].right() + 3, g.buttons[1].left);
    EXPECT_EQ(g.buttons[1].right() + 3, g.buttons[2].left);
}

TEST(MessageBoxLayout, TallTextGrowsTheBoxDownwardsOnly)
{
    const BoxGeometry t = platform::SmallBoxTemplate(kUnit);
    BoxGeometry g = platform::LayoutSmallBox(t, 100, 50, true, 1);
    // The template leaves 20 for the text, so a height of 50 adds 30 to the box and pushes the
    // buttons down by the same 30.
    EXPECT_EQ(g.height, 57 + 30);
    EXPECT_EQ(g.text.height, 50);
    EXPECT_EQ(g.buttons[0].top, 36 + 30);
    // A text lower than the template's 20 takes nothing away: height and button row stay at 57 and
    // 36.
    g = platform::LayoutSmallBox(t, 100, 4, true, 1);
    EXPECT_EQ(g.height, 57);
    EXPECT_EQ(g.buttons[0].top, 36);
}

TEST(MessageBoxLayout, BigBoxGrowsAndFollowsResizing)
{
    const BoxGeometry t = platform::BigBoxTemplate(kUnit);
    BoxGeometry g = platform::LayoutBigBox(t, 100, 30, true, 2);
    EXPECT_EQ(g.width, 248); // never below the template
    EXPECT_EQ(g.height, 94);
    // The template's text area is 207 by 62, so 407 by 162 is 200 wider and 100 higher, and the
    // box grows by just that.
    g = platform::LayoutBigBox(t, 407, 162, true, 3);
    EXPECT_EQ(g.width, 248 + 200);
    EXPECT_EQ(g.height, 94 + 100);
    EXPECT_EQ(g.text.width, 407);
    EXPECT_EQ(g.buttons[0].top, 173);
    // 448 / 2 - 25 = 199 for the middle button.
    EXPECT_EQ(g.buttons[1].left, g.width / 2 - 25);
    EXPECT_EQ(g.buttons[1].left - g.buttons[0].right(), 42);

    // The growth is measured from the geometry passed in, not from the template: 1000 - 448 = 552
    // and 700 - 194 = 506. The buttons move down by 506 but are centred afresh across the new
    // width, with the gap of 42 unchanged.
    const BoxGeometry r = platform::ResizeBigBox(g, t, 1000, 700, 3);
    EXPECT_EQ(r.text.right(), g.text.right() + 552);
    EXPECT_EQ(r.text.bottom(), g.text.bottom() + 506);
    EXPECT_EQ(r.buttons[0].top, g.buttons[0].top + 506);
    EXPECT_EQ(r.buttons[1].left, 500 - 25);
    EXPECT_EQ(r.buttons[1].left - r.buttons[0].right(), 42);
    EXPECT_EQ(r.buttons[2].left - r.buttons[1].right(), 42);
    // The template serves as the lower limit: asking for 10 by 10 gives 248 by 94.
    const BoxGeometry small = platform::ResizeBigBox(r, t, 10, 10, 3);
    EXPECT_EQ(small.width, 248);
    EXPECT_EQ(small.height, 94);
}

using MessageBoxWindow = ::testing::Test;

// Presses a button of the box that opens next.
void press_later(const char* button)
{
    // Has to be called before the box is run: the zero timer fires inside the box's own event
    // loop, when the box is the active modal widget. The name is captured as a bare pointer, so it
    // must outlive the call, as a string literal does.
    QTimer::singleShot(0, [button] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        auto* b = box->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr);
        b->click();
    });
}

TEST_F(MessageBoxWindow, ButtonsAnswerTheirIdsAndEscapeAnswersCancel)
{
    platform::CustomBox box = korvalen::CustomBoxOf("The path\r\n/gone\r\nwas not found.", "Try Again", "Remove Path",
                                                    nullptr, 0x30, "Dravmont", false);
    press_later("button1002");
    EXPECT_EQ(platform::RunCustomBox(box, nullptr), 1002);
    // Closing the window answers 2, an id that belongs to neither of the two buttons. The same
    // CustomBox is run a second time, so running it must leave it usable.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(platform::RunCustomBox(box, nullptr), 2);
}

TEST_F(MessageBoxWindow, SmallBoxWindowTakesItsLayout)
{
    platform::CMsgBoxDlg one(korvalen::CustomBoxOf("Hi", "OK", nullptr, nullptr, 0, "c", false), nullptr);
    // The temporary string lives until the end of this full expression, which is long enough for
    // CustomBoxOf to read it.
    platform::CMsgBoxDlg wide(korvalen::CustomBoxOf(std::string(80, 'W').c_str(), "A", "B", "C", 0x10, "c", false),
                              nullptr);
    EXPECT_LT(one.width(), wide.width());
    // The boxes are never shown, so isVisible would be false for every button; isVisibleTo tells
    // whether the button would appear with its box.
    EXPECT_FALSE(one.findChild<QPushButton*>("button1002")->isVisibleTo(&one));
    EXPECT_TRUE(wide.findChild<QPushButton*>("button1003")->isVisibleTo(&wide));
    const QPushButton* ok = one.findChild<QPushButton*>("button1001");
    // One pixel of tolerance covers the rounding when odd widths are halved.
    EXPECT_NEAR(ok->geometry().center().x(), one.width() / 2, 1);
    EXPECT_EQ(one.windowTitle(), "c");
    platform::CMsgBoxDlg untitled(korvalen::CustomBoxOf("Hi", "OK", nullptr, nullptr, 0, "", false), nullptr);
    EXPECT_EQ(untitled.windowTitle(), "Message");
}

TEST_F(MessageBoxWindow, BigBoxResizesButNotBelowItsTemplate)
{
    platform::CBigMessageBox box(korvalen::CustomBoxOf("a\nb", "One", "Two", nullptr, 0, "Big", true), nullptr);
    EXPECT_EQ(box.shownText(), "a\nb");
    // Taken before the box is shown or resized; the last check expects this starting size to be
    // the minimum.
    const QSize start = box.size();
    box.show();
    box.resize(start.width() + 300, start.height() + 200);
    // Lets the resize reach the box's layout before the button positions are read.
    QApplication::processEvents();
    const auto* b1 = box.findChild<QPushButton*>("button1001");
    const auto* b2 = box.findChild<QPushButton*>("button1002");
    EXPECT_NEAR((b1->geometry().left() + b2->geometry().right()) / 2, box.width() / 2, 1);
    // QRect::bottom is the last row inside the rectangle, so bottom + 1 is the first row under the
    // text, and at least that row must stay free above the buttons.
    EXPECT_EQ(box.findChild<QPlainTextEdit*>("text")->geometry().bottom() + 1 < b1->geometry().top(), true);
    EXPECT_EQ(box.minimumSize(), start);
}

// The modeless box stays open without holding up its caller, has one
// button with the caller's caption, and whatever closes it (the button,
// Escape, the close box) clears the caller's holder and deletes it.
TEST_F(MessageBoxWindow, ModelessBoxClearsItsHolderAndGoesWhenClosed)
{
    enum class CloseBy { Button, Escape, CloseBox };
    for (const CloseBy by : {CloseBy::Button, CloseBy::Escape, CloseBy::CloseBox}) {
        // The box keeps the address of this pointer and writes null through it on closing, so the
        // holder must live at least as long as the box.
        korvalen::CModelessMsgBox* holder = nullptr;
        korvalen::CModelessMsgBox* shown = korvalen::CustomModelessMessageBox(
            &holder, "The import filter\nis not installed.", "Close", 0x30, "Trova", nullptr);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(holder, shown);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(shown->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(shown->windowTitle(), "Trova");
        QPushButton* button = shown->findChild<QPushButton*>("button1001");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "Close");
        EXPECT_FALSE(shown->findChild<QPushButton*>("button1002")->isVisibleTo(shown));
        // QPointer turns null when its object is destroyed, whereas shown would be left dangling;
        // after the close only watched may be used.
        QPointer<korvalen::CModelessMsgBox> watched(shown);
        switch (by) {
        case CloseBy::Button: button->click(); break;
        case CloseBy::Escape: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent straight to the box, so the test does not depend on which window has the focus.
            QApplication::sendEvent(shown, &escape);
            break;
        }
        case CloseBy::CloseBox: shown->close(); break;
        }
        // The holder is already null when the close returns, before the box itself is deleted.
        EXPECT_EQ(holder, nullptr) << static_cast<int>(by);
        // deleteLater waits for an event loop and none is running here, so the deferred deletion
        // is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull()) << static_cast<int>(by);
    }
}

TEST_F(MessageBoxWindow, ModelessBoxNeedsItsTextAndButton)
{
    korvalen::CModelessMsgBox* holder = nullptr;
    // Without a text or a button text no box is made, and the holder is left as it was.
    EXPECT_EQ(korvalen::CustomModelessMessageBox(&holder, nullptr, "OK", 0, "c", nullptr), nullptr);
    EXPECT_EQ(korvalen::CustomModelessMessageBox(&holder, "text", nullptr, 0, "c", nullptr), nullptr);
    EXPECT_EQ(holder, nullptr);
}

} // namespace

KORVALEN_TEST_APPLICATION(QApplication);
