// The Tolerance Definitions dialog's working copy (sorted lines that keep
// their statement's index through removals, checks before anything is
// added, the drawing's list written only by OK) and Set Tolerance's
// exchange of SPICE numbers, Next and its remembered place.
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/tol_dialogs.h"
#include "browser/dialogs/ui/tol_dialogs_ui.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/qt_text.h"
#include "testsupport/test_main.h"

#include <QApplication>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace browser;

namespace {

// The middle statement has a small "b" on purpose of the sorting tests: a plain character
// comparison would put it after "C", while sorting without case puts it between the two.
const std::string kTolA = ".tol A dev=1%";
const std::string kTolB = ".tol b dev=2%";
const std::string kTolC = ".tol C lot=1 dev=3";

std::vector<std::string> LineTexts(const ToleranceDefinitionsEditor& e)
{
    std::vector<std::string> texts;
    for (const auto& l : e.lines())
        texts.push_back(l.text);
    return texts;
}

// Every line names the statement it shows.
void ExpectLinesMatchStatements(const ToleranceDefinitionsEditor& e)
{
    for (const auto& l : e.lines()) {
        ASSERT_GE(l.statement, 0);
        ASSERT_LT(l.statement, static_cast<int>(e.statements().size()));
        EXPECT_EQ(e.statements()[static_cast<std::size_t>(l.statement)], l.text);
    }
}

// Message boxes are recorded for the length of each test, so a test can check their text, or that
// none came up. The Set Tolerance tests further down use the same fixture.
class ToleranceDefinitions : public ::testing::Test {
protected:
    platform::ScopedRecordingMessages messages;
};

TEST_F(ToleranceDefinitions, LinesAreSortedWithoutCaseAndTheTopOneIsShown)
{
    ToleranceDefinitionsEditor editor({kTolC, kTolB, kTolA});
    EXPECT_EQ(LineTexts(editor), (std::vector<std::string>{kTolA, kTolB, kTolC}));
    EXPECT_EQ(editor.currentLine(), 0);
    EXPECT_EQ(editor.editText(), kTolA);
    editor.SelectLine(2);
    EXPECT_EQ(editor.editText(), kTolC);
    editor.SelectLine(7);
    EXPECT_EQ(editor.currentLine(), 0) << "an invalid pick takes the top line";
    ExpectLinesMatchStatements(editor);
}

TEST_F(ToleranceDefinitions, RemovingKeepsEveryLineOnItsStatement)
{
    struct Case {
        int line; // the line removed
        std::vector<std::string> statementsAfter;
        int currentAfter;
        std::string shownAfter;
    };
    const Case cases[] = {
        {0, {kTolC, kTolB}, 0, kTolB}, // the first line: the next one moves up
        {1, {kTolC, kTolA}, 1, kTolC}, // a middle line
        {2, {kTolB, kTolA}, 1, kTolB}, // the last line: the new last one
    };
    for (const Case& c : cases) {
        ToleranceDefinitionsEditor editor({kTolC, kTolB, kTolA});
        editor.SelectLine(c.line);
        editor.Remove();
        EXPECT_EQ(editor.statements(), c.statementsAfter) << c.line;
        EXPECT_EQ(editor.currentLine(), c.currentAfter) << c.line;
        EXPECT_EQ(editor.editText(), c.shownAfter) << c.line;
        ExpectLinesMatchStatements(editor);
    }
    ToleranceDefinitionsEditor single({kTolA});
    single.Remove();
    EXPECT_TRUE(single.statements().empty());
    EXPECT_EQ(single.currentLine(), -1);
    EXPECT_EQ(single.editText(), "") << "removing the last statement empties the edit";
    // Removing from an empty list does nothing and shows no message.
    single.Remove();
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ToleranceDefinitions, OnlyCheckedStatementsAreAddedAndModifyMovesToTheEnd)
{
    ToleranceDefinitionsEditor editor({kTolB});
    EXPECT_FALSE(editor.Add(""));
    EXPECT_TRUE(messages.shown.empty()) << "an empty edit adds nothing and says nothing";
    EXPECT_FALSE(editor.Add(".tol rmod lot=5%"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "A \"dev\" declaration is required but not found.");
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(editor.statements(), (std::vector<std::string>{kTolB}));

    // The statement goes to the end of the list, yet its line sorts to the top, so the selection
    // has to follow the line and not the statement's index.
    EXPECT_TRUE(editor.Add(kTolA));
    EXPECT_EQ(editor.currentLine(), 0) << "the added line is selected where the sorting put it";
    EXPECT_EQ(editor.editText(), kTolA);
    editor.SelectLine(1);
    EXPECT_FALSE(editor.Modify(".tol 2n2222 dev=1"));
    EXPECT_EQ(editor.statements(), (std::vector<std::string>{kTolB, kTolA})) << "a faulty change removes nothing";
    // A change is a removal followed by an addition at the end, so the statements go from b, A to
    // A, b. The check must come before the removal, or a faulty text would lose the old statement.
    EXPECT_TRUE(editor.Modify(".tol b dev=9%"));
    EXPECT_EQ(editor.statements(), (std::vector<std::string>{kTolA, ".tol b dev=9%"}));
    EXPECT_EQ(editor.editText(), ".tol b dev=9%");
    ExpectLinesMatchStatements(editor);
}

TEST_F(ToleranceDefinitions, OkWritesTheWorkingCopyAndClosesOnlyOnAValidEdit)
{
    std::vector<std::string> drawing{kTolA};
    {
        // The dialog is given the drawing's own list but works on a copy; the added line shows up
        // in its list widget while the drawing still has one statement.
        CTolDefsDlg dialog(drawing);
        auto& edit = *korvalen::FindControl<QLineEdit>(dialog, CTolDefsDlg::kStatement);
        EXPECT_EQ(edit.text(), platform::toQString(kTolA));
        edit.setText(platform::toQString(kTolB));
        korvalen::FindControl<QPushButton>(dialog, CTolDefsDlg::kAdd)->click();
        EXPECT_EQ(korvalen::FindControl<QListWidget>(dialog, CTolDefsDlg::kList)->count(), 2);
        dialog.show();
        dialog.reject();
    }
    EXPECT_EQ(drawing, (std::vector<std::string>{kTolA})) << "Cancel writes nothing";

    CTolDefsDlg dialog(drawing);
    auto& edit = *korvalen::FindControl<QLineEdit>(dialog, CTolDefsDlg::kStatement);
    edit.setText(platform::toQString(kTolC));
    korvalen::FindControl<QPushButton>(dialog, CTolDefsDlg::kAdd)->click();
    edit.setText(".tol x dev=-5");
    // The dialog has to be visible first, because the test reads from isVisible whether accept
    // closed it.
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "a faulty edit keeps the dialog open";
    EXPECT_EQ(drawing, (std::vector<std::string>{kTolA, kTolC})) << "but the copy is made";
    edit.clear();
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible()) << "an empty edit closes it";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ToleranceDefinitions, TheBrowsersSetupCommandMarksTheDrawingOnlyWhenTheListChanged)
{
    CBrowserApp app;
    WidgetBrowserUi ui;
    app.SetUi(&ui);
    browsertest::Drawing d(app);
    d.doc->toleranceDefinitions() = {kTolA};
    QString typed;
    // Plays the user: adds the typed statement if there is one, then presses OK. It reads typed at
    // the time of the call, so the same function serves both commands below.
    ui.runModal = [&typed](QDialog& dialog) {
        if (!typed.isEmpty()) {
            korvalen::FindControl<QLineEdit>(dialog, CTolDefsDlg::kStatement)->setText(typed);
            korvalen::FindControl<QPushButton>(dialog, CTolDefsDlg::kAdd)->click();
        }
        dialog.accept();
        return dialog.result();
    };
    const int marks = d.fake->dirtyMarks;
    d.doc->ShowSetupDialog(WidgetBrowserUi::kToleranceDefinitionsDialog);
    // OK on an unchanged list leaves the count as it was, so a mere look at the dialog does not
    // mark the drawing.
    EXPECT_EQ(d.fake->dirtyMarks, marks);
    typed = platform::toQString(kTolB);
    d.doc->ShowSetupDialog(WidgetBrowserUi::kToleranceDefinitionsDialog);
    EXPECT_EQ(d.doc->toleranceDefinitions(), (std::vector<std::string>{kTolA, kTolB}));
    EXPECT_GT(d.fake->dirtyMarks, marks);
    // The interface object was declared after the application and is destroyed before it, so the
    // application must let go of its pointer first.
    app.SetUi(nullptr);
}

// ---- Set Tolerance -------------------------------------------------------------------

QLineEdit& LimitEdit(const QWidget& w, int id)
{
    return *korvalen::FindControl<QLineEdit>(w, id);
}

TEST_F(ToleranceDefinitions, SetToleranceHandsBackNumbersOnlyOnOk)
{
    // The values are the high limit as absolute and percent, the low limit in the same way, the
    // nominal value and a label. With the label empty, Next is disabled; the test after this one
    // gives a label and can press it.
    ToleranceLimits limits{1, 10, 0.5, 5, 0.75, ""};
    CSetToleranceDlg dialog(limits);
    // Runs the dialog once with a single text changed. If OK is refused, the window is still
    // visible and is then rejected, so a refused OK comes back as Cancel.
    auto typeAndPress = [&](int id, const char* text, bool ok) {
        return dialog.Run([&](QDialog& shown) {
            EXPECT_FALSE(korvalen::FindControl<QPushButton>(shown, CSetToleranceDlg::kNext)->isEnabled())
                << "no following measurement, no Next";
            LimitEdit(shown, id).setText(QString::fromLatin1(text));
            shown.show();
            if (ok)
                shown.accept();
            if (shown.isVisible())
                shown.reject();
            return shown.result();
        });
    };
    EXPECT_EQ(typeAndPress(CSetToleranceDlg::kHighAbsolute, "2k", false), platform::id::Cancel);
    EXPECT_DOUBLE_EQ(limits.highAbsolute, 1) << "Cancel keeps the caller's numbers";
    EXPECT_EQ(typeAndPress(CSetToleranceDlg::kNominal, "abc", true), platform::id::Cancel);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Invalid Spice Value");
    EXPECT_DOUBLE_EQ(limits.nominal, 0.75);
    // The same dialog object is run a third time. The fields are filled again from the limits, or
    // the "abc" left in the nominal field would block this OK too.
    EXPECT_EQ(typeAndPress(CSetToleranceDlg::kLowPercent, "2.5", true), platform::id::Ok);
    EXPECT_DOUBLE_EQ(limits.lowPercent, 2.5);
    EXPECT_DOUBLE_EQ(limits.highPercent, 10) << "absolute and percent values are not related";
}

TEST_F(ToleranceDefinitions, NextEndsAtOnceAndTheNextRunOpensWhereItWasLeft)
{
    ToleranceLimits limits{1, 10, 0.5, 5, 0.75, "V(out) rise"};
    CSetToleranceDlg dialog(limits);
    QRect left;
    EXPECT_EQ(dialog.Run([&](QDialog& shown) {
        EXPECT_EQ(korvalen::FindControl<QLineEdit>(shown, CSetToleranceDlg::kNominalLabel)->text(), "V(out) rise");
        shown.show();
        // This geometry is what the next run has to restore.
        shown.setGeometry(40, 60, 420, 260);
        left = shown.geometry();
        LimitEdit(shown, CSetToleranceDlg::kHighAbsolute).setText("9");
        korvalen::FindControl<QPushButton>(shown, CSetToleranceDlg::kNext)->click();
        return shown.result();
    }),
              CSetToleranceDlg::kNext);
    EXPECT_DOUBLE_EQ(limits.highAbsolute, 1) << "Next reads no numbers";
    limits.highAbsolute = 3;
    // Changes the dialog between the runs, so the size seen next must come from the remembered
    // place and not from the widget as it happens to be.
    dialog.setGeometry(0, 0, 100, 100);
    EXPECT_EQ(dialog.Run([&](QDialog& shown) {
        EXPECT_EQ(shown.geometry().size(), left.size());
        // Neither the 9 typed before Next nor the old 1 may appear; the field is filled from the
        // limits at each run.
        EXPECT_EQ(LimitEdit(shown, CSetToleranceDlg::kHighAbsolute).text(), "3.000") << "the caller's new numbers";
        return static_cast<int>(QDialog::Rejected);
    }),
              platform::id::Cancel);
}

} // namespace

KORVALEN_TEST_APPLICATION(QApplication);
