// What the prompt windows decide themselves: the Tab key and the scroll bar
// of the value grid, leaving an edit for Cancel, refusing OK, and the
// range messages of the integer fields (offscreen).
#include "viewer/dialogs/ui/value_prompt_dialogs.h"

#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace viewerdlg {
namespace {

// Counts from 1, so Numbered("v", 3) gives v1, v2 and v3, in step with the item numbers that the
// dialog's message shows.
std::vector<std::string> Numbered(const char* stem, int n)
{
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(stem + std::to_string(i));
    return out;
}

// Delivers the key press straight to the edit and returns once it has been handled, so the effects
// can be checked on the next line. Qt reports Shift+Tab as its own key, Key_Backtab, which is why
// going back needs another key code and not a modifier.
void Tab(QWidget* edit, bool back = false)
{
    QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
}

// The recorder is a member, so every test starts with empty lists of messages and beeps, and it
// outlives the dialogs that a test creates on its stack.
class PromptWindows : public ::testing::Test {
protected:
    // Focus checks need an active window: setFocus in an inactive one only notes the wish, and
    // QApplication::focusWidget() would not return the edit. Handling the pending events lets the
    // show and activation take effect before the test goes on.
    void Show(QDialog& dialog)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QApplication::processEvents();
    }
    platform::ScopedRecordingMessages messages;
};

// Six items on four rows leave two scroll steps. The loop tabs through rows 0 to 3, and the last
// of these Tabs finds no row below and scrolls by one instead of moving the focus.
TEST_F(PromptWindows, TabFromTheFourthRowScrollsAndValuesStayWithTheirItems)
{
    CAskValuesDlg dialog(Numbered("Item ", 6), Numbered("v", 6));
    Show(dialog);
    EXPECT_EQ(dialog.ScrollBar()->maximum(), 2);
    EXPECT_TRUE(dialog.ScrollBar()->isEnabled());
    for (int r = 0; r < 4; ++r) {
        dialog.ValueEdit(r)->setFocus();
        dialog.ValueEdit(r)->setText(QString::number(r + 1));
        Tab(dialog.ValueEdit(r));
    }
    // The first item is now 1 (counted from 0), so row 0 shows v2 and row 2 shows the fourth item
    // with the "4" typed in row 3 before the scroll. The focus stays in row 3, which now shows
    // item 5.
    EXPECT_EQ(dialog.NameField(0)->text(), "v2");
    EXPECT_EQ(dialog.ScrollBar()->value(), 1);
    EXPECT_EQ(dialog.ValueEdit(2)->text(), "4");
    EXPECT_EQ(QApplication::focusWidget(), dialog.ValueEdit(3));

    // Row 3 takes item 5, and its Tab scrolls to the last position. The same row then takes item
    // 6, whose Tab has nowhere to go and beeps. The list holds exactly one beep, so the earlier
    // Tabs were silent.
    dialog.ValueEdit(3)->setText("5");
    Tab(dialog.ValueEdit(3));
    dialog.ValueEdit(3)->setText("6");
    Tab(dialog.ValueEdit(3));
    EXPECT_EQ(messages.beeps, std::vector<std::uint32_t>{platform::mb::IconInformation});

    // Moving the bar back must fetch item 1 from the stored values, not from what the edit last
    // showed. OK then returns all six values, although only four have an edit at that moment.
    dialog.ScrollBar()->setValue(0);
    EXPECT_EQ(dialog.ValueEdit(0)->text(), "1");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

// Rows 2 and 3 have no item, so their edits are hidden and their name fields are blank. Rows are
// counted from 0, which makes ValueEdit(1) the last visible one.
TEST_F(PromptWindows, TwoItemsShowTwoEditsAndNoScrollArrows)
{
    CAskValuesDlg dialog({"First", "Second"}, {"a", "b"});
    Show(dialog);
    EXPECT_FALSE(dialog.ValueEdit(2)->isVisible());
    EXPECT_FALSE(dialog.ValueEdit(3)->isVisible());
    EXPECT_TRUE(dialog.ValueEdit(1)->isVisible());
    EXPECT_FALSE(dialog.ScrollBar()->isEnabled());
    EXPECT_EQ(dialog.NameField(2)->text(), "");
}

// Item 3 is left empty on purpose. The message counts items from 1, and accept() must leave the
// window open so that the user can fill the gap.
TEST_F(PromptWindows, OkWithAnEmptyItemStaysOpenAndNamesIt)
{
    CAskValuesDlg dialog(Numbered("Item ", 3), Numbered("v", 3));
    Show(dialog);
    dialog.ValueEdit(0)->setText("1");
    dialog.ValueEdit(1)->setText("2");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "A value has not been entered for item 3.");
    EXPECT_EQ(messages.shown[0].caption, kDataEntryErrorCaption);
}

// The value is stored when its edit loses the focus, and where the focus goes decides whether that
// happens: on the way to Cancel the typed text is dropped.
TEST_F(PromptWindows, LeavingAValueForCancelDoesNotStoreIt)
{
    CAskValuesDlg dialog(Numbered("Item ", 2), Numbered("v", 2));
    Show(dialog);
    dialog.ValueEdit(0)->setFocus();
    dialog.ValueEdit(0)->setText("typed");
    dialog.CancelButton()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialog.Grid().Values()[0], "");
    // The counterpart: leaving row 1 for another edit stores its text, so the rule above applies
    // to Cancel and not to each loss of focus.
    dialog.ValueEdit(1)->setFocus();
    dialog.ValueEdit(1)->setText("kept");
    dialog.ValueEdit(0)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialog.Grid().Values()[1], "kept");
}

// The two kinds of refusal differ: a malformed pair only beeps, while a number beyond 16 bits
// shows a message without a beep. The counts in the table keep the two apart.
TEST_F(PromptWindows, SingleValueChecks)
{
    struct Case {
        const char* what;
        // A factory instead of a ready dialog, because the cases need different classes and each
        // dialog must be created and shown afresh inside the loop.
        std::function<std::unique_ptr<SingleValueDialog>()> make;
        const char* text;
        bool accepted;
        std::size_t messages;
        std::size_t beeps;
    };
    const Case cases[] = {
        {"pair", [] { return std::make_unique<CAskValueDlg>("gain"); }, "(1k,-2)", true, 0, 0},
        {"pair without comma", [] { return std::make_unique<CAskValueDlg>("gain"); }, "(1k -2)", false, 0, 1},
        {"unchecked", [] { return std::make_unique<CPromptValueDlg>("any"); }, "abc", true, 0, 0},
        {"parameter", [] { return std::make_unique<CParValueDlg>("r1", "Can't Open PAR File"); }, "x", true, 0, 0},
        {"16 bits", [] { return std::make_unique<CNumberValueDlg>("n"); }, "32767", true, 0, 0},
        {"beyond 16 bits", [] { return std::make_unique<CNumberValueDlg>("n"); }, "32768", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        auto dialog = c.make();
        Show(*dialog);
        dialog->ValueEdit()->setText(c.text);
        dialog->accept();
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.accepted);
        // A refused value must leave the window open, an accepted one must close it. Checking both
        // the result and the visibility catches a dialog that does only half of this.
        EXPECT_EQ(dialog->isVisible(), !c.accepted);
        EXPECT_EQ(messages.shown.size(), c.messages);
        EXPECT_EQ(messages.beeps.size(), c.beeps);
    }
}

// In each refused pair one number is valid and the other lies just outside its range: 2 and 18
// around 3 to 17, 2 and 9 around 3 to 8. The single message is therefore due to that one field.
TEST_F(PromptWindows, DigitAndScaleFieldsRefuseValuesOutsideTheirRanges)
{
    struct Case {
        const char* calc;
        const char* legend;
        bool accepted;
    };
    for (const Case& c : {Case{"2", "5", false}, Case{"18", "5", false}, Case{"6", "2", false}, Case{"6", "9", false},
                          Case{"17", "8", true}}) {
        SCOPED_TRACE(std::string(c.calc) + "/" + c.legend);
        messages.clear();
        CDigitsDlg dialog;
        Show(dialog);
        dialog.CalcEdit()->setText(c.calc);
        dialog.LegendEdit()->setText(c.legend);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messages.shown.size(), c.accepted ? 0u : 1u);
        if (c.accepted) {
            EXPECT_EQ(dialog.calcDigits, 17);
            EXPECT_EQ(dialog.legendDigits, 8);
        }
    }
    // 0 and 21 are the nearest integers outside 1 to 20. After a refusal the focus is back in the
    // edit and maxScales still holds the 10 it was opened with.
    for (const char* scales : {"0", "21"}) {
        messages.clear();
        CMaxScalesDlg dialog(nullptr, 10);
        Show(dialog);
        dialog.ScalesEdit()->setText(scales);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << scales;
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Please enter an integer between 1 and 20.");
        EXPECT_EQ(QApplication::focusWidget(), dialog.ScalesEdit());
        EXPECT_EQ(dialog.maxScales, 10);
    }
}

// The runner shows each dialog modally; a timer plays the user.
template <class Dialog>
void AnswerNextDialog(std::function<void(Dialog&)> answer)
{
    // Must be called before the runner, whose call blocks until the dialog closes: the zero timer
    // fires inside the dialog's own event loop. The answer is captured by value because this
    // function has returned by then.
    QTimer::singleShot(0, [answer] {
        // The cast yields null when no modal window is open or when it is another type of dialog,
        // so the next check also proves which dialog the runner chose.
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

// Each step queues the user's answer first and then makes the blocking call, checking both the
// returned flag and the output arguments.
TEST_F(PromptWindows, TheRunnerAnswersWithWhatTheDialogsTook)
{
    ScriptPromptRunner runner;
    AnswerNextDialog<CAskValuesDlg>([](CAskValuesDlg& d) {
        d.ValueEdit(0)->setText("1k");
        d.ValueEdit(1)->setText("(1,2)");
        d.accept();
    });
    std::vector<std::string> answers;
    EXPECT_TRUE(runner.PromptValues({"a", "b"}, {"First", "Second"}, answers));
    EXPECT_EQ(answers, (std::vector<std::string>{"1k", "(1,2)"}));

    // Cancelling returns false and must leave the caller's string as it was.
    AnswerNextDialog<CParValueDlg>([](CParValueDlg& d) { d.reject(); });
    std::string text = "unchanged";
    EXPECT_FALSE(runner.PromptParameterValue("r1", "No Defined Project", text));
    EXPECT_EQ(text, "unchanged");

    AnswerNextDialog<CMaxScalesDlg>([](CMaxScalesDlg& d) {
        d.ScalesEdit()->setText("7");
        d.accept();
    });
    int scales = 10;
    EXPECT_TRUE(runner.AskMaxScales(scales));
    EXPECT_EQ(scales, 7);

    // Only the legend count is edited, so the calculation count must come back as the 6 it was
    // opened with.
    AnswerNextDialog<CDigitsDlg>([](CDigitsDlg& d) {
        EXPECT_EQ(d.CalcEdit()->text(), "6") << "opened with the current counts";
        d.LegendEdit()->setText("4");
        d.accept();
    });
    int calc = 6, legend = 3;
    EXPECT_TRUE(runner.AskSignificantDigits(calc, legend));
    EXPECT_EQ(calc, 6);
    EXPECT_EQ(legend, 4);
}

} // namespace
} // namespace viewerdlg

// The tests build real widgets, and Qt requires a QApplication to exist before the first of them.
KORVALEN_TEST_APPLICATION(QApplication);
