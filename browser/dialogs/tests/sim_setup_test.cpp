// The run set-up rules: the integer ranges of the Std. and Monte edits, what
// OK writes into the document, and the optimizer rows (scrolling, editing,
// deleting and what the parts get back).
#include "browser/dialogs/sim_setup.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/sim_setup_dialogs.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace browser;
using namespace browsertest;

namespace {

// An empty optional means refused. Blanks around the number and a plus sign are accepted, but the
// whole text has to be an integer, so "12a" and "1.5" fail. Both ends of a range belong to it:
// 10000 is a valid seed and 10001 is not. "99999999999" does not fit a 32-bit int and is refused
// rather than wrapped.
TEST(SimSetupIntegers, EditsAcceptTheirRangeOnly)
{
    struct Case {
        const char* text;
        SetupIntegerRange range;
        std::optional<int> value;
    } cases[] = {
        {"0", kTimeLimitRange, 0},
        {"100000", kTimeLimitRange, 100000},
        {"100001", kTimeLimitRange, {}},
        {"-1", kTimeLimitRange, {}},
        {" +42 ", kTimeLimitRange, 42},
        {"", kTimeLimitRange, {}},
        {"12a", kTimeLimitRange, {}},
        {"1.5", kLotsRange, {}},
        {"0", kLotsRange, {}},
        {"100000", kCasesRange, 100000},
        {"1", kSeedRange, 1},
        {"10000", kSeedRange, 10000},
        {"10001", kSeedRange, {}},
        {"99999999999", kCasesRange, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadSetupInteger(c.text, c.range), c.value) << c.text;
    // The message is built from the range itself, so changing a limit changes the text too.
    EXPECT_EQ(SetupRangeMessage(kSeedRange), "Please enter an integer between 1 and 10000.");
}

class SimSetupDoc : public DialogDoc {};

TEST_F(SimSetupDoc, StdAndMonteWriteEveryFieldAndMarkTheDrawingModified)
{
    // The time limit is passed in beside the document. The window test below finds it in
    // app.simulationTimeLimit.
    StdSetup std = LoadStdSetup(*d->doc, 25);
    EXPECT_EQ(std.timeLimit, 25);
    EXPECT_TRUE(std.param && std.include);
    // One of the two flags changes, so writing them to each other's fields would show.
    std.param = false;
    CommitStdSetup(*d->doc, std);
    EXPECT_EQ(d->doc->paramSimulate, 0);
    EXPECT_EQ(d->doc->includeSimulate, 1);
    // A commit counts as one mark however many fields it writes. The count of 2 further down shows
    // that loading adds none.
    EXPECT_EQ(d->fake->dirtyMarks, 1);

    MonteSetup monte = LoadMonteSetup(*d->doc);
    EXPECT_EQ(monte.cases, 30);
    EXPECT_EQ(monte.lots, 1);
    EXPECT_EQ(monte.seed, 1234);
    // Cases come before lots in this list. The numbers all differ, so a mix-up of fields fails one
    // of the checks below.
    monte = {7, 3, MonteDistribution::Binary, 99, false, false};
    CommitMonteSetup(*d->doc, monte);
    EXPECT_EQ(d->doc->monteCases, 7);
    EXPECT_EQ(d->doc->monteLots, 3);
    EXPECT_EQ(d->doc->monteDistribution, 2);
    EXPECT_EQ(d->doc->monteSeed, 99);
    EXPECT_EQ(d->doc->paramMonte, 0);
    EXPECT_EQ(d->doc->includeMonte, 0);
    EXPECT_EQ(d->fake->dirtyMarks, 2);
    // A stored distribution outside the list shows as the first entry.
    d->doc->monteDistribution = 7;
    EXPECT_EQ(LoadMonteSetup(*d->doc).distribution, MonteDistribution::Normal);
}

// Four rows fit in the window, so ten rows allow a top row of at most 6: LineDown stays at 6, and
// PageDown from 3 stops there instead of at 7. Three rows fit completely, so the top stays 0 even
// for a thumb position of 2. Bottom from row 1 of ten gives 5, and an action outside the known
// ones keeps the top row.
TEST(SimSetupScroll, TopRowStaysWithinTheRows)
{
    struct Case {
        int top, count;
        ScrollAction action;
        int thumb, expected;
    } cases[] = {
        {0, 3, ScrollAction::LineDown, 0, 0},  {0, 3, ScrollAction::PageDown, 0, 0},
        {0, 3, ScrollAction::Thumb, 2, 0},     {0, 10, ScrollAction::LineDown, 0, 1},
        {6, 10, ScrollAction::LineDown, 0, 6}, {0, 10, ScrollAction::LineUp, 0, 0},
        {3, 10, ScrollAction::PageDown, 0, 6}, {5, 10, ScrollAction::PageUp, 0, 1},
        {2, 10, ScrollAction::Top, 0, 0},      {1, 10, ScrollAction::Bottom, 0, 5},
        {0, 10, ScrollAction::Thumb, 4, 4},    {3, 10, ScrollAction::Other, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrolledTopRow(c.top, c.count, c.action, c.thumb), c.expected)
            << c.top << " " << c.count << " " << static_cast<int>(c.action);
}

TEST(SimSetupOptimizeText, PercentOfTheMiddleOrAbsoluteAroundZero)
{
    // The percentage is half the width over the middle: 90 to 110 gives 10 / 100.
    EXPECT_EQ(OptimizeValueText(90, 110), "10.00%");
    // The middle is 1100 and half the width 200, so 200 / 1100 gives 18.18%.
    EXPECT_EQ(OptimizeValueText(900, 1300), "18.18%");
    // The middle is 0 and cannot be divided by, so half the width is given as a plain number.
    EXPECT_EQ(OptimizeValueText(-1, 1), "1.000");
}

// Starts with two optimized resistors, and so with two rows: R1 at 1k with 10%, which is 900 to
// 1100, and R2 at 2k with 5%.
class OptimizerSetupDoc : public DialogDoc {
protected:
    // Handed to each OptimizerSetup and outlives it. It carries the top row and the part to
    // reselect from one opening to the next.
    OptimizerSetupMemory memory;
    int r1 = 0, r2 = 0;
    void SetUp() override
    {
        DialogDoc::SetUp();
        r1 = Resistor("R1", "1k");
        r2 = Resistor("R2", "2k");
        Feed();
        part(r1).SetOptimizeValue(1, "10%", true);
        part(r2).SetOptimizeValue(1, "5%", true);
        // Drops the marks made while preparing the parts, so that a test counts its own alone.
        d->fake->dirtyMarks = 0;
    }
};

TEST_F(OptimizerSetupDoc, OkWritesEditedRangesAndRemovesDeletedRowsFromTheirParts)
{
    // Works on its own copy of the rows until Commit, which is why the document can be compared
    // before and after.
    OptimizerSetup setup(*d->doc, memory);
    ASSERT_EQ(setup.rows().size(), 2u);
    const OptimizerRowView first = setup.View(0);
    EXPECT_TRUE(first.present);
    EXPECT_EQ(first.refDes, "R1");
    EXPECT_DOUBLE_EQ(first.min, 900);
    EXPECT_DOUBLE_EQ(first.max, 1100);
    EXPECT_EQ(first.state, OptimizerRowState::Active);
    // A line past the last row is reported as not present, so the window can ask for lines it has
    // no rows for.
    EXPECT_FALSE(setup.View(2).present);

    setup.SetShownRange(0, 900, 1300);
    setup.UpdateShownMeans();
    // The mean follows the edited limits: (900 + 1300) / 2 is 1100, no longer the part's 1000.
    EXPECT_DOUBLE_EQ(setup.View(0).mean, 1100);
    setup.DeleteRows({1});
    // Nothing reaches the document before OK.
    EXPECT_EQ(d->doc->optimizerRanges.size(), 2u);
    EXPECT_EQ(part(r2).GetOptimizeValue(1), "5%");

    setup.include = false;
    setup.Commit();
    // Commit removes the deleted row, makes the new middle the nominal value, and gives R1 its
    // range back as text, 200 / 1100 or "18.18%".
    ASSERT_EQ(d->doc->optimizerRanges.size(), 1u);
    EXPECT_DOUBLE_EQ(d->doc->optimizerRanges[0].nominal, 1100);
    EXPECT_DOUBLE_EQ(d->doc->optimizerRanges[0].upper, 1300);
    EXPECT_EQ(part(r1).GetOptimizeValue(1), "18.18%");
    // The part of a deleted row is written too and gets "-", otherwise it would keep its old "5%".
    EXPECT_EQ(part(r2).GetOptimizeValue(1), "-");
    EXPECT_EQ(d->doc->includeOptimize, 0);
    EXPECT_EQ(d->fake->dirtyMarks, 1);
}

TEST_F(OptimizerSetupDoc, ARowThePartKeepsOutOfRunsShowsNoOpt)
{
    // The exempt key is the same 1 under which the range was set. The row stays in the list and
    // just its state changes.
    part(r2).runExemptKeys.push_back(1);
    OptimizerSetup setup(*d->doc, memory);
    EXPECT_EQ(setup.View(0).state, OptimizerRowState::Active);
    EXPECT_EQ(setup.View(1).state, OptimizerRowState::NotOptimized);
    EXPECT_STREQ(RowStateText(setup.View(1).state), "No Opt.");
}

TEST_F(OptimizerSetupDoc, PartListIsInNaturalOrderAndOpensOnTheRememberedPart)
{
    const int r10 = Resistor("R10", "1");
    const int unnamed = Resistor("R4", "1");
    // A part without a name is listed as "unknown", here after the named ones.
    part(unnamed).refDes.clear();
    Feed();
    const std::vector<OptimizerPartEntry> entries = OptimizerPartList(*d->doc);
    std::vector<std::string> texts;
    for (const OptimizerPartEntry& e : entries)
        texts.push_back(e.text);
    // Digits are compared as numbers, so R10 comes after R2, which plain text order would reverse.
    EXPECT_EQ(texts, (std::vector<std::string>{"R1", "R2", "R10", "unknown"}));
    // The list order differs from the part order, so each entry carries the index of its part.
    EXPECT_EQ(entries[2].partIndex, r10);
    EXPECT_EQ(entries[3].partIndex, unnamed);

    OptimizerSetup setup(*d->doc, memory);
    EXPECT_EQ(setup.InitialEntry(entries), 0); // the part of the first range
    // The remembered name is used once: InitialEntry finds R10 at entry 2 and clears the name, so
    // a later opening goes back to the first range's part.
    memory.reselectName = "R10";
    EXPECT_EQ(setup.InitialEntry(entries), 2);
    EXPECT_TRUE(memory.reselectName.empty());
    d->doc->optimizerRanges.clear();
    OptimizerSetup empty(*d->doc, memory);
    // Without ranges and without a remembered name the first entry is taken.
    EXPECT_EQ(empty.InitialEntry(entries), 0);
}

TEST_F(OptimizerSetupDoc, TopRowIsKeptBetweenOpeningsWithinTheRows)
{
    // Brings the list to eight rows, twice what the window shows, so that it can scroll.
    for (int i = 3; i <= 8; ++i) {
        const int id = Resistor("R" + std::to_string(i), "1k");
        Feed();
        part(id).SetOptimizeValue(1, "1%", true);
    }
    {
        // The inner scope ends the first opening before the second begins, so the top row can
        // reach the second through memory alone.
        OptimizerSetup setup(*d->doc, memory);
        setup.Scroll(ScrollAction::Bottom);
        EXPECT_EQ(setup.topRow(), 4);
        EXPECT_EQ(setup.View(0).refDes, "R5");
    }
    OptimizerSetup again(*d->doc, memory);
    EXPECT_EQ(again.topRow(), 4);
    // The numbers are rows of the whole list, not lines below the top row 4: R1 to R5 go and R6 to
    // R8 remain. Three rows fit in the window, so the top falls back to 0.
    again.DeleteRows({0, 1, 2, 3, 4});
    EXPECT_EQ(again.topRow(), 0);
    EXPECT_EQ(again.View(0).refDes, "R6");
}

// ---- the windows ---------------------------------------------------------------------

class SetupWindows : public OptimizerSetupDoc {
protected:
    WidgetBrowserUi ui;
    void SetUp() override
    {
        OptimizerSetupDoc::SetUp();
        OpenProject();
    }
    // What the window shows is done by act; the window is then closed with
    // OK when act leaves it open, as a user would.
    std::function<void(QDialog&)> act;
    // Wraps act as it stands at the call, so a test can replace it between two runs. In these
    // tests the result is 1 after OK and 2 after a reject.
    int RunSetup(int dialogId)
    {
        ui.runModal = ActThenOk(act);
        return ui.RunDialog(*d->doc, dialogId, -1);
    }
};

TEST_F(SetupWindows, StdRefusesATimeLimitOutOfRangeWhileTypingAndKeepsTheAcceptedOne)
{
    app.simulationTimeLimit = 30;
    act = [this](QDialog& dialog) {
        auto& limit = WindowControl<QLineEdit>(dialog, 1282);
        EXPECT_EQ(limit.text().toStdString(), "30");
        limit.setText("100001");
        // Qt does not emit textEdited when the text is set by code, so typing has to be imitated
        // by hand.
        Q_EMIT limit.textEdited(limit.text());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Please enter an integer between 0 and 100000.");
        EXPECT_EQ(limit.text().toStdString(), "30");
        // No signal is sent this time. The value is read when the window closes with OK.
        limit.setText("100000");
        WindowControl<QCheckBox>(dialog, 1107).setChecked(false);
    };
    EXPECT_EQ(RunSetup(kStdSetupDialog), 1);
    EXPECT_EQ(app.simulationTimeLimit, 100000);
    EXPECT_EQ(d->doc->includeSimulate, 0);

    // The second run types a valid limit but rejects the window, so 100000 from the first run must
    // survive.
    act = [](QDialog& dialog) {
        WindowControl<QLineEdit>(dialog, 1282).setText("5");
        dialog.reject();
    };
    EXPECT_EQ(RunSetup(kStdSetupDialog), 2);
    EXPECT_EQ(app.simulationTimeLimit, 100000);
}

TEST_F(SetupWindows, MonteKeepsTheWindowOpenOnABadSeedAndWritesAllOnOk)
{
    act = [this](QDialog& dialog) {
        WindowControl<QLineEdit>(dialog, 1624).setText("0");
        // OK is pressed with a seed of 0, below the range. The window has to stay open with one
        // message and the document untouched, so that the user can correct the value.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "Please enter an integer between 1 and 10000.");
        EXPECT_EQ(d->doc->monteSeed, 1234);
        WindowControl<QLineEdit>(dialog, 1624).setText("77");
        WindowControl<QLineEdit>(dialog, 1189).setText("2");
        WindowControl<QLineEdit>(dialog, 1190).setText("3");
        WindowControl<QComboBox>(dialog, 1623).setCurrentIndex(1);
    };
    EXPECT_EQ(RunSetup(kMonteSetupDialog), 1);
    EXPECT_EQ(d->doc->monteSeed, 77);
    EXPECT_EQ(d->doc->monteLots, 2);
    EXPECT_EQ(d->doc->monteCases, 3);
    EXPECT_EQ(d->doc->monteDistribution, 1);
}

TEST_F(SetupWindows, OptimizerWritesTheEditedRangeAndEditPartOpensThePartThenTheWindowAgain)
{
    // Counts the windows, because act runs once for each opening and has to behave differently the
    // second time.
    int openings = 0;
    act = [&](QDialog& dialog) {
        ++openings;
        auto& parts = WindowControl<QComboBox>(dialog, 1415);
        if (openings == 1) {
            EXPECT_EQ(WindowControl<QLineEdit>(dialog, 1388).text().toStdString(), "R2");
            EXPECT_EQ(WindowControl<QLineEdit>(dialog, 1405).text().toStdString(), "Active");
            parts.setCurrentIndex(1);
            // "Edit Part" ends this window, so act returns at once and touches none of its
            // controls again.
            WindowControl<QPushButton>(dialog, 1414).click();
            return;
        }
        // Opened again on the part "Edit Part" went to.
        EXPECT_EQ(parts.currentText().toStdString(), "R2");
        auto& min = WindowControl<QLineEdit>(dialog, 1385);
        // Text that is no number keeps the window open in the same way as a value out of range
        // does in the other windows.
        min.setText("abc");
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(messages.shown.back().text, "Invalid Spice Value");
        min.setText("900");
        // Spice suffixes are accepted: "1.3k" is 1300, which with 900 gives the middle 1100 and
        // the "18.18%" checked below.
        WindowControl<QLineEdit>(dialog, 1386).setText("1.3k");
    };
    EXPECT_EQ(RunSetup(kOptimizerSetupDialog), 1);
    EXPECT_EQ(openings, 2);
    // The sheet is opened by the part's id, not by its index in the document.
    EXPECT_EQ(sheets.parts, std::vector<int>{part(r2).partId});
    EXPECT_EQ(part(r1).GetOptimizeValue(1), "18.18%");
    ASSERT_EQ(d->doc->optimizerRanges.size(), 2u);
    EXPECT_DOUBLE_EQ(d->doc->optimizerRanges[0].nominal, 1100);
}

} // namespace

// The window tests create widgets, and Qt needs a QApplication for those; a QCoreApplication would
// not do.
KORVALEN_TEST_APPLICATION(QApplication);
