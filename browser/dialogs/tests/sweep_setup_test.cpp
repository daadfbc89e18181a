// The sweep set-up: which part parameters are listed, OK's checks of the two
// loops and what OK stores, scrolling, reopening after "Edit Part", the part
// stepping around the Optimizer and Sweep windows, and the window itself.
#include "browser/dialogs/sweep_setup.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/ui/sweep_setup_dialog.h"
#include "browser/parts/part_property_table.h"
#include "browser/ui/widget_browser_ui.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "testsupport/test_main.h"

#include <array>
#include <iterator>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace browser;
using namespace browsertest;

namespace {

// Both constants are row numbers inside a part's property table. A model row is addressed in two
// further ways in these tests: negated as a SweepRow key, and moved up by instanceRowCount as an
// entry of runExemptKeys.
constexpr int kSweptValueRow = 1; // a resistor's "Value"
constexpr int kTc1ModelRow = 2;   // a resistor's model parameter "TC1"

// Base for the sweep tests that work without a window. A test builds resistors whose value names a
// sweep variable, then constructs a SweepSetup from the document and the shared memory, fills in
// its loops, asks CheckForOk for a verdict and calls Commit only after an Accept. Constructing
// another SweepSetup from the same two objects stands for the next opening of the set-up.
class SweepDoc : public DialogDoc {
protected:
    // Every SweepSetup of a test is given this same object. It carries the first visible row, and
    // what SaveForReopening keeps, from one set-up to the next.
    SweepSetupMemory memory;
    // A resistor whose value the sweep variable drives.
    int SweptResistor(const std::string& refDes, const std::string& variable, int config = 0)
    {
        // The part's index is returned because SetRefDes, SetSweepValue and the expected rows all
        // address the part by it. With config left at 0 the part lands in the configuration that
        // the set-up lists here.
        const int id = AddPart(*d, "R", "1k", {"1", "0"}, config);
        part(id).SetRefDes(refDes);
        part(id).SetSweepValue(kSweptValueRow, variable, kNone);
        return id;
    }
    // Switches the swept value of one part between "No Sweep" and active. The list is emptied
    // first, so repeated calls never pile up the same key and passing false undoes an earlier
    // true; other exemptions of that part are lost as well.
    void KeepValueOutOfRuns(int id, bool out)
    {
        part(id).runExemptKeys.clear();
        if (out)
            part(id).runExemptKeys.push_back(kSweptValueRow);
    }
};

TEST_F(SweepDoc, RowsAreTheParametersOfTheConfigurationThatNameAVariable)
{
    // Five resistors cover the rules for listing: R1 and R2 give rows, while R3 with the name
    // "unknown", R4 in configuration 1 and the deleted R5 give none.
    const int r1 = SweptResistor("R1", "A");
    const int r2 = SweptResistor("R2", kNone);
    part(r2).SetSweepValue(kSweptValueRow, kNone, "B"); // the second value stands in for "-"
    part(r2).SetModelSweepValue(kTc1ModelRow, "A", kNone);
    // Only the model parameter of R2 is exempted. Its key lies behind the instance rows, at
    // instanceRowCount + 2, so the value row of the same part stays active.
    part(r2).runExemptKeys.push_back(static_cast<std::uint32_t>(part(r2).instanceRowCount + kTc1ModelRow));
    SweptResistor("R3", "unknown");
    SweptResistor("R4", "Z", 1);
    const int deleted = SweptResistor("R5", "Y");
    // A deleted part stays in the document with its variable, so the listing has to look at this
    // state; otherwise "Y" would turn up among the rows and loop names.
    part(deleted).deletedState = 1;
    Feed();

    SweepSetup setup(*d->doc, memory);
    // Rows follow the parts, and within R2 the instance parameter comes before the model
    // parameter. A negative key marks a model row: -2 is model row 2, "TC1".
    struct Expected {
        int key, part;
        const char* name;
        SweepRowState state;
    } expected[] = {{kSweptValueRow, r1, "A", SweepRowState::Active},
                    {kSweptValueRow, r2, "B", SweepRowState::Active},
                    {-kTc1ModelRow, r2, "A", SweepRowState::NoSweep}};
    // The sizes must agree before the loop runs, because it indexes the rows by the length of the
    // expected table.
    ASSERT_EQ(setup.rows().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const SweepRow& row = setup.rows()[i];
        EXPECT_EQ(row.key, expected[i].key) << i;
        EXPECT_EQ(row.partIndex, expected[i].part) << i;
        EXPECT_EQ(row.name, expected[i].name) << i;
        EXPECT_EQ(row.state, expected[i].state) << i;
    }
    // "A" drives two rows but is offered once, and "-" for an unused loop leads the list.
    EXPECT_EQ(setup.loopNames(), (std::vector<std::string>{"-", "A", "B"}));
    // View counts from the first visible row. Nothing is scrolled here, so View(2) is the third
    // row, and View(3) lies past the last one and reports that it is not present.
    const SweepRowView model = setup.View(2);
    EXPECT_TRUE(model.present);
    EXPECT_EQ(model.refDes, "R2");
    EXPECT_EQ(model.parameter, "TC1");
    EXPECT_EQ(model.state, "No Sweep");
    EXPECT_EQ(setup.View(0).parameter, "Value");
    EXPECT_FALSE(setup.View(3).present);
}

TEST_F(SweepDoc, WithoutVariablesOkStoresBothLoopsEmptyWithTheFlags)
{
    Resistor("R1", "1k");
    Feed();
    d->doc->setSweepLoop(SweepLoop::Outer, {"OLD", "1", "2", "1"});
    // Slots 0 to 7 of runVars hold the two loops, so slot 8 is the first one that Commit must
    // leave alone.
    d->doc->runVars[8] = "kept"; // the optimizer's texts follow the loops
    SweepSetup setup(*d->doc, memory);
    EXPECT_TRUE(setup.rows().empty());
    // The set-up shows a stored loop even though no part names its variable, while a loop that was
    // never stored opens as "-" with empty texts.
    EXPECT_EQ(setup.outer.name, "OLD");
    EXPECT_EQ(setup.inner, (SweepLoopTexts{"-", "", "", ""}));
    setup.outer = {"-", "1", "2", "1"}; // texts typed beside "-" are not kept
    setup.param = false;
    // Building the drawing may already have marked it as changed; counting from zero lets the last
    // line prove that Commit marks it exactly once.
    d->fake->dirtyMarks = 0;
    ASSERT_EQ(setup.CheckForOk().kind, SweepVerdictKind::Accept);
    setup.Commit();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(d->doc->runVars[static_cast<std::size_t>(i)], "") << i;
    EXPECT_EQ(d->doc->runVars[8], "kept");
    EXPECT_EQ(d->doc->paramSweep, 0);
    // The include flag was not touched above, so it is stored in its opening state, which is on.
    EXPECT_EQ(d->doc->includeSweep, 1);
    EXPECT_EQ(d->fake->dirtyMarks, 1);
}

TEST_F(SweepDoc, OkStoresTheOuterLoopWhereTheSweepLineReadsIt)
{
    SweptResistor("R1", "A");
    SweptResistor("R2", "B");
    SweepSetup setup(*d->doc, memory);
    setup.outer = {"A", "1", "5", "1"};
    setup.inner = {"B", "10", "20", "5"};
    setup.include = false;
    ASSERT_EQ(setup.CheckForOk().kind, SweepVerdictKind::Accept);
    setup.Commit();
    // Each loop takes four slots in the order start, stop, step, name, and the inner loop comes
    // first. The inner {"B", "10", "20", "5"} therefore fills slots 0 to 3 as 10, 20, 5, B, and
    // the outer loop fills slots 4 to 7. Swapping the halves would exchange the loops for whatever
    // reads these slots.
    const std::vector<std::string> stored(d->doc->runVars.begin(), d->doc->runVars.begin() + 8);
    EXPECT_EQ(stored, (std::vector<std::string>{"10", "20", "5", "B", "1", "5", "1", "A"}));
    EXPECT_EQ(d->doc->includeSweep, 0);
    // The next opening shows what was stored.
    SweepSetup again(*d->doc, memory);
    EXPECT_EQ(again.outer, (SweepLoopTexts{"A", "1", "5", "1"}));
    EXPECT_EQ(again.inner, (SweepLoopTexts{"B", "10", "20", "5"}));
    EXPECT_FALSE(again.include);
}

TEST_F(SweepDoc, OkChecksTheLoopsAgainstTheActiveVariables)
{
    // The order matters: bit i of a case's off mask belongs to ids[i], so bit 0 is "A", bit 1 is
    // "B" and bit 2 is "C".
    const int ids[] = {SweptResistor("R1", "A"), SweptResistor("R2", "B"), SweptResistor("R3", "C")};
    Feed();
    // The messages are compared in full, line breaks and punctuation included, so a change of
    // wording in the checks has to be made here too.
    const std::string tooMany = "You may not have more than two active sweep variables in a simulation.\r\nSelect "
                                "\"Edit Part\", and turn off extra variables.";
    const std::string define = "All active sweep variables must be defined for either the inner or the outer "
                               "loop.\r\nPlease define ";
    const std::string same = "The inner and outer loops may not include the same sweep parameter.";
    const std::string incomplete =
        "If a loop's name is specified, its \"Start\", \"Stop\", and\"Step\" values must be defined.";
    const SweepLoopTexts none{"-", "", "", ""};
    // With off = 4 only "C" is out and "A" and "B" are active; 6 leaves "A", 5 leaves "B" and 7
    // leaves nothing active. The table also fixes the order of two checks: outer "B" with inner
    // "b" leaves the active "A" undefined, yet the answer is the clash and not the request to
    // define "A". Refuse cannot be overridden, while Ask leaves the decision to the user.
    struct Case {
        unsigned off; // bit i: the variable of part i is set to "No Sweep"
        SweepLoopTexts outer, inner;
        SweepVerdictKind kind;
        std::string message;
    } cases[] = {
        {4, {"A", "1", "2", "1"}, {"B", "1", "2", "1"}, SweepVerdictKind::Accept, ""},
        {4, {"B", "1", "2", "1"}, {"A", "1", "2", "1"}, SweepVerdictKind::Accept, ""},
        {0, {"A", "1", "2", "1"}, {"B", "1", "2", "1"}, SweepVerdictKind::Refuse, tooMany},
        {4, {"A", "1", "2", "1"}, none, SweepVerdictKind::Refuse, define + "B."},
        {4, none, none, SweepVerdictKind::Refuse, define + "A and B."},
        {4, {"B", "1", "2", "1"}, {"b", "1", "2", "1"}, SweepVerdictKind::Refuse, same},
        {4, {"A", "1", "2", ""}, {"B", "1", "2", "1"}, SweepVerdictKind::Refuse, incomplete},
        {4, {"A", "1", "2", "1"}, {"B", "", "2", "1"}, SweepVerdictKind::Refuse, incomplete},
        {6,
         {"A", "1", "2", "1"},
         {"C", "1", "2", "1"},
         SweepVerdictKind::Ask,
         "The inner loop is defined, but its name does not reference\r\nan active parameter, so it will not change "
         "the simulation"},
        {5,
         {"C", "1", "2", "1"},
         {"B", "1", "2", "1"},
         SweepVerdictKind::Ask,
         "The outer loop is defined, but its name does not reference\r\nan active parameter, so it will not change "
         "the simulation"},
        {7,
         {"A", "1", "2", "1"},
         {"B", "1", "2", "1"},
         SweepVerdictKind::Ask,
         "The outer loop and inner loop are defined, but their manes do not reference\r\nactive parameters, so they "
         "will not change the simulation"},
        {7, none, none, SweepVerdictKind::Accept, ""},
    };
    for (const Case& c : cases) {
        // Each round sets or clears all three parts, so nothing of the previous case remains. For
        // off = 6, binary 110, part 0 is cleared and parts 1 and 2 are exempted.
        for (int i = 0; i < 3; ++i)
            KeepValueOutOfRuns(ids[i], (c.off >> i) & 1);
        // A new set-up is built for each case, after the exemptions are in place, so that its rows
        // show the states the case asks for.
        SweepSetup setup(*d->doc, memory);
        setup.outer = c.outer;
        setup.inner = c.inner;
        const SweepVerdict verdict = setup.CheckForOk();
        EXPECT_EQ(verdict.kind, c.kind) << c.off << " " << c.outer.name << " " << c.inner.name;
        EXPECT_EQ(verdict.message, c.message) << c.off << " " << c.outer.name << " " << c.inner.name;
    }
    // The check of every reading: an unused inner loop never clashes.
    EXPECT_EQ(CheckDistinctLoops({"-", "", "", ""}, none).kind, SweepVerdictKind::Accept);
    // Names clash without regard to case, and missing start, stop and step texts make no
    // difference to this check.
    EXPECT_EQ(CheckDistinctLoops({"x", "", "", ""}, {"X", "", "", ""}).message, same);
}

TEST_F(SweepDoc, PagesMoveByTheRowsThatDoNotFit)
{
    // Ten parts are made once; the cases then decide how many of them name a variable.
    std::vector<int> ids;
    for (int i = 1; i <= 10; ++i)
        ids.push_back(SweptResistor("R" + std::to_string(i), "A"));
    Feed();
    // The expected values follow from four visible rows: the last allowed first row is the row
    // count less 4, or 0 when everything fits. A page moves by that same amount, so 10 rows go
    // from 0 to 6 and 6 rows from 0 to 2. Page up from 5 would give -1 and stops at 0, and a thumb
    // at 9 stops at 6. Top and Bottom leave the position as it is.
    struct Case {
        int rows, top;
        ScrollAction action;
        int thumb, expected;
    } cases[] = {
        {6, 0, ScrollAction::PageDown, 0, 2}, {6, 2, ScrollAction::PageUp, 0, 0},
        {3, 0, ScrollAction::PageDown, 0, 0}, {3, 0, ScrollAction::LineDown, 0, 0},
        {3, 0, ScrollAction::Thumb, 5, 0},    {10, 0, ScrollAction::PageDown, 0, 6},
        {10, 5, ScrollAction::PageUp, 0, 0},  {10, 3, ScrollAction::Top, 0, 3},
        {10, 3, ScrollAction::Bottom, 0, 3},  {10, 6, ScrollAction::LineDown, 0, 6},
        {10, 6, ScrollAction::LineUp, 0, 5},  {10, 0, ScrollAction::Thumb, 9, 6},
        {10, 9, ScrollAction::Other, 0, 6}, // a kept first row beyond the rows is brought back
    };
    for (const Case& c : cases) {
        // Clearing the variable of the later parts takes their rows out of the listing, so c.rows
        // is the exact number of rows while the parts themselves stay.
        for (int i = 0; i < 10; ++i)
            part(ids[static_cast<std::size_t>(i)]).SetSweepValue(kSweptValueRow, i < c.rows ? "A" : kNone, kNone);
        // The kept row has to be set before the set-up is built from the memory.
        memory.topRow = c.top;
        SweepSetup setup(*d->doc, memory);
        ASSERT_EQ(setup.rows().size(), static_cast<std::size_t>(c.rows));
        // The starting row is read from the set-up and not from c.top, because the two may differ
        // when the kept row lies beyond the rows. Scroll's result must tell whether this value
        // changed.
        const int before = setup.topRow();
        const bool moved = setup.Scroll(c.action, c.thumb);
        EXPECT_EQ(setup.topRow(), c.expected) << c.rows << " " << c.top << " " << static_cast<int>(c.action);
        EXPECT_EQ(moved, before != c.expected) << c.rows << " " << c.top << " " << static_cast<int>(c.action);
        // View(0) is the first visible row, so with a first row of 6 it has to show R7.
        EXPECT_EQ(setup.View(0).refDes, "R" + std::to_string(c.expected + 1));
    }
}

TEST_F(SweepDoc, EditPartLeavesTheTypedLoopsAndThePartForTheNextOpeningOnly)
{
    const int r1 = SweptResistor("R1", "A");
    SweptResistor("R2", "B");
    // "GONE" is stored in the document but named by no part. It serves later to tell the
    // document's loop from the one typed in the set-up.
    d->doc->setSweepLoop(SweepLoop::Outer, {"GONE", "1", "2", "1"});
    Feed();
    const std::vector<OptimizerPartEntry> entries = OptimizerPartList(*d->doc);
    {
        SweepSetup setup(*d->doc, memory);
        // A stored variable that no part names any more is still offered.
        EXPECT_EQ(setup.loopNames(), (std::vector<std::string>{"-", "A", "B", "GONE"}));
        // InitialEntry gives a position in the entries list, not a part index, hence the look-up
        // before comparing with r1.
        EXPECT_EQ(entries[static_cast<std::size_t>(setup.InitialEntry(entries))].partIndex, r1);
        // A half-filled loop that OK would refuse: saving for reopening keeps the texts as typed,
        // without the checks and without writing to the document.
        setup.outer = {"B", "0", "", ""};
        setup.inner = {"-", "", "", ""};
        setup.SaveForReopening("R2");
    }
    {
        // The saved loops and part are used up by this one opening. The set-up after it finds
        // nothing kept and falls back to the document and the first entry.
        SweepSetup reopened(*d->doc, memory);
        EXPECT_EQ(reopened.outer, (SweepLoopTexts{"B", "0", "", ""}));
        EXPECT_EQ(entries[static_cast<std::size_t>(reopened.InitialEntry(entries))].text, "R2");
    }
    SweepSetup later(*d->doc, memory);
    EXPECT_EQ(later.outer.name, "GONE");
    EXPECT_EQ(later.InitialEntry(entries), 0);
}

// ---- stepping through the parts ------------------------------------------------------

TEST_F(SweepDoc, TheStartingPartIsTheRememberedOneOrTheNearestInTheConfiguration)
{
    // The parts are added in the order R1, other, R3, R4, with only the second one in
    // configuration 1. It therefore lies between R1 and R3 when it is looked for in configuration
    // 0.
    const int p0 = Resistor("R1", "1");
    const int other = AddPart(*d, "R", "1", {"1", "0"}, 1);
    const int p2 = Resistor("R3", "1");
    const int p3 = Resistor("R4", "1");
    // A configuration that exists but has no parts; asking for a start in it must give -1 whatever
    // was remembered.
    d->fake->configs[2] = {"Empty", {}};
    for (int config : {2, 1, 0})
        d->fake->UdateNet(config);
    // With nothing remembered the first part of the configuration is taken. A remembered part of
    // another configuration gives a neighbour: other lies between R1 and R3 and yields the earlier
    // R1. An index past the end, 99, yields the last part, R4.
    struct Case {
        int remembered, config, expected;
    } cases[] = {
        {-1, 0, p0}, {p2, 0, p2}, {other, 0, p0}, {99, 0, p3}, {p3, 1, other}, {p0, 1, other}, {-1, 2, -1}, {p2, 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartingPartInConfig(*d->doc, c.remembered, c.config), c.expected)
            << c.remembered << " in " << c.config;
}

TEST_F(SweepDoc, SteppingSetupsNeedAProjectAndAPart)
{
    struct Case {
        bool project, parts;
        SteppingSetup kind;
        const char* message;
    } cases[] = {
        {false, true, SteppingSetup::Sweep, kNoProjectSelected},
        {false, true, SteppingSetup::Optimizer, kNoProjectSelected},
        {true, false, SteppingSetup::Sweep, "The drawing has no parts to sweep"},
        {true, false, SteppingSetup::Optimizer, "The drawing has no parts to optimize"},
    };
    for (const Case& c : cases) {
        // The fixture is set up again for every case, because the later cases need a drawing
        // without the part, and the earlier ones a document without the project.
        SetUp();
        if (c.project)
            OpenProject();
        if (c.parts)
            Resistor("R1", "1");
        // Counts how often the window would open. A refusal has to come before the callback is
        // called, so it must stay 0.
        int opened = 0;
        int start = -1;
        EXPECT_EQ(RunPartSteppingSetup(*d->doc, c.kind, start,
                                       [&] {
                                           ++opened;
                                           return 1;
                                       }),
                  platform::id::Cancel);
        EXPECT_EQ(opened, 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        // Each case expects exactly one message, so the list is emptied before the next.
        messages.clear();
    }
}

TEST_F(SweepDoc, EditPartStepsThroughTheSheetsAndOpensTheSetupAgain)
{
    OpenProject();
    const int r1 = Resistor("R1", "1");
    const int r2 = Resistor("R2", "1");
    const int r3 = Resistor("R3", "1");
    // The selected part becomes the starting part, which differs from the part whose sheet is
    // asked for first.
    d->fake->selected = r2;
    // Next twice (stopping at the last part), Previous, then OK; the second
    // round's sheet is cancelled.
    sheets.answers = {1053, 1053, 1053, 1054, 1, 2};
    // One result for each opening. A result of kEditPartResultBase plus a part index asks for that
    // part's sheet and then for the window again; any plain result such as OK ends the run. The
    // callback takes them from the front, so there must be as many results as openings.
    std::vector<int> results = {kEditPartResultBase + r1, kEditPartResultBase + r3, platform::id::Ok};
    int start = -1;
    std::vector<int> startsSeen;
    const int result = RunPartSteppingSetup(*d->doc, SteppingSetup::Sweep, start, [&] {
        startsSeen.push_back(start);
        const int next = results.front();
        results.erase(results.begin());
        return next;
    });
    EXPECT_EQ(result, platform::id::Ok);
    // The start is filled in before the first opening, and the sheets visited in between do not
    // move it.
    EXPECT_EQ(startsSeen, (std::vector<int>{r2, r2, r2}));
    // The first round visits R1, R2, R3, R3 again because Next stops at the last part, and R2
    // after Previous; the sixth entry is the second round's sheet for R3.
    EXPECT_EQ(sheets.parts, (std::vector<int>{r1, r2, r3, r3, r2, r3}));
    // Only a step with Next or Previous selects a part, so the first sheet of a round adds nothing
    // here.
    EXPECT_EQ(d->fake->selections, (std::vector<int>{r2, r3, r3, r2}));
    // Each sheet left by Next, Previous or OK redraws its part. The cancelled sheet of R3 does
    // not, which leaves five entries for six sheets.
    EXPECT_EQ(d->fake->invalidated, (std::vector<int>{r1, r2, r3, r3, r2}));
    EXPECT_TRUE(messages.shown.empty());
}

// ---- the window ----------------------------------------------------------------------

class SweepWindow : public SweepDoc {
protected:
    WidgetBrowserUi ui;
    int r1 = 0, r2 = 0, r3 = 0;
    // What the window shows is done by act; the window is then closed with
    // OK when act leaves it open, as a user would.
    std::function<void(QDialog&)> act;
    void SetUp() override
    {
        SweepDoc::SetUp();
        OpenProject();
        r1 = SweptResistor("R1", "A");
        r2 = SweptResistor("R2", "B");
        r3 = SweptResistor("R3", "b");
        KeepValueOutOfRuns(r3, true);
        Feed();
        // The changes made above must not count as marks made by the window.
        d->fake->dirtyMarks = 0;
        // Tests assign act only after this line has run, so the wrapper has to look at the member
        // when the window opens and not at its present, empty value.
        ui.runModal = ActThenOk(act);
    }
    int Run() { return ui.RunDialog(*d->doc, kSweepSetupDialog, -1); }
    static void ChooseLoopName(QDialog& dialog, int id, const char* name)
    {
        auto& list = WindowControl<QComboBox>(dialog, id);
        // The search respects case, so "B" and "b" are found as different entries.
        const int index = list.findText(QString::fromLatin1(name));
        ASSERT_GE(index, 0) << name;
        list.setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to make the window react.
        Q_EMIT list.activated(index);
    }
    // The ids and texts go in the order start, stop, step.
    static void TypeLoop(QDialog& dialog, std::array<int, 3> ids, std::array<const char*, 3> texts)
    {
        for (std::size_t i = 0; i < 3; ++i)
            WindowControl<QLineEdit>(dialog, ids[i]).setText(QString::fromLatin1(texts[i]));
    }
    static std::string Text(QDialog& dialog, int id)
    {
        return WindowControl<QLineEdit>(dialog, id).text().toStdString();
    }
};

TEST_F(SweepWindow, ShowsTheRowsRefusesAClashAndAnIncompleteLoopAndStoresOnOk)
{
    act = [this](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Sweep");
        EXPECT_EQ(Text(dialog, 1383), "R1");
        EXPECT_EQ(Text(dialog, 1384), "Value");
        // R3 has the third row, and its state reads "No Sweep" because its value is kept out of
        // the runs.
        EXPECT_EQ(Text(dialog, 1417), "b");
        EXPECT_EQ(Text(dialog, 1420), "No Sweep");
        EXPECT_EQ(Text(dialog, 1399), "");
        auto& outerName = WindowControl<QComboBox>(dialog, 1034);
        EXPECT_EQ(outerName.currentText().toStdString(), "-");
        // The entries are "-", "A", "B" and "b": names that differ only in case stay separate in
        // the list, although the loops may not use both.
        EXPECT_EQ(outerName.count(), 4);
        EXPECT_EQ(WindowControl<QComboBox>(dialog, 1415).currentText().toStdString(), "R1");

        ChooseLoopName(dialog, 1034, "B");
        // The clash is reported as soon as the name is chosen, before any OK.
        ChooseLoopName(dialog, 1035, "b");
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "The inner and outer loops may not include the same sweep parameter.");
        EXPECT_EQ(messages.shown[0].caption, "Sweep Setup Error");
        EXPECT_NE(messages.shown[0].style & platform::mb::IconError, 0u);

        ChooseLoopName(dialog, 1035, "A");
        TypeLoop(dialog, {1192, 1031, 1032}, {"1", "5", "1"});
        // The inner loop has the name "A" but no texts yet, so this OK is refused. The window
        // stays open and the document is not marked.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_EQ(messages.shown[1].text,
                  "If a loop's name is specified, its \"Start\", \"Stop\", and\"Step\" values must be defined.");
        EXPECT_EQ(d->fake->dirtyMarks, 0);
        // Completes the inner loop and leaves the window open; the OK that follows act then stores
        // both loops.
        TypeLoop(dialog, {1193, 1030, 1033}, {"10", "20", "5"});
        WindowControl<QCheckBox>(dialog, 1106).setChecked(false);
    };
    EXPECT_EQ(Run(), platform::id::Ok);
    EXPECT_EQ(d->doc->sweepLoop(SweepLoop::Outer), (SweepLoopTexts{"B", "1", "5", "1"}));
    EXPECT_EQ(d->doc->sweepLoop(SweepLoop::Inner), (SweepLoopTexts{"A", "10", "20", "5"}));
    EXPECT_EQ(d->doc->paramSweep, 0);
    EXPECT_EQ(d->fake->dirtyMarks, 1);
}

TEST_F(SweepWindow, ALoopThatDrivesNothingIsStoredOnlyWhenTheWarningIsAccepted)
{
    // With R2 also out of the runs only "A" is active, so an inner loop over "B" changes nothing
    // and brings the warning.
    KeepValueOutOfRuns(r2, true);
    int round = 0;
    act = [&](QDialog& dialog) {
        ++round;
        ChooseLoopName(dialog, 1034, "A");
        TypeLoop(dialog, {1192, 1031, 1032}, {"1", "2", "1"});
        ChooseLoopName(dialog, 1035, "B");
        TypeLoop(dialog, {1193, 1030, 1033}, {"3", "4", "1"});
        // The count is taken afresh in each round, since the first round's OK has already marked
        // the drawing by the time the second begins.
        const int marks = d->fake->dirtyMarks;
        // This answers the next message, so the OK below is turned down and the window stays open.
        messages.answer(platform::id::Cancel);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].caption, "Sweep Setup Warning");
        EXPECT_NE(messages.shown[0].style & platform::mb::OkCancel, 0u);
        EXPECT_EQ(d->fake->dirtyMarks, marks);
        if (round == 2)
            dialog.reject();
        // Otherwise the window closes with OK, which the warning lets pass.
    };
    EXPECT_EQ(Run(), platform::id::Ok);
    EXPECT_EQ(d->doc->sweepLoop(SweepLoop::Inner), (SweepLoopTexts{"B", "3", "4", "1"}));
    // One warning was cancelled inside act, and one was accepted by the closing OK.
    EXPECT_EQ(messages.shown.size(), 2u);

    messages.clear();
    // Empties the loop stored by the first run, so that a write by the cancelled second run would
    // show.
    d->doc->setSweepLoop(SweepLoop::Inner, {});
    EXPECT_EQ(Run(), platform::id::Cancel);
    EXPECT_EQ(d->doc->sweepLoop(SweepLoop::Inner), SweepLoopTexts{});
}

TEST_F(SweepWindow, EditPartOpensThePartsSheetThenTheWindowAgainAsItWasLeft)
{
    int openings = 0;
    // One Run opens the window twice, and the counter tells the two openings apart.
    act = [&](QDialog& dialog) {
        ++openings;
        auto& parts = WindowControl<QComboBox>(dialog, 1415);
        if (openings == 1) {
            parts.setCurrentIndex(1);
            // Picking a part in the list also has the drawing find it; entry 1 is R2.
            Q_EMIT parts.activated(1);
            EXPECT_EQ(d->fake->found.back(), r2);
            ChooseLoopName(dialog, 1034, "B");
            TypeLoop(dialog, {1192, 1031, 1032}, {"1", "", ""});
            // "Edit Part" closes the window without OK's checks, so the loop with only a start
            // text is no obstacle.
            WindowControl<QPushButton>(dialog, 1422).click();
            return;
        }
        EXPECT_EQ(parts.currentText().toStdString(), "R2");
        EXPECT_EQ(WindowControl<QComboBox>(dialog, 1034).currentText().toStdString(), "B");
        EXPECT_EQ(Text(dialog, 1192), "1");
        dialog.reject();
    };
    EXPECT_EQ(Run(), platform::id::Cancel);
    EXPECT_EQ(openings, 2);
    EXPECT_EQ(sheets.parts, std::vector<int>{r2});
    // The typed loop travelled through the memory alone and never reached the document.
    EXPECT_EQ(d->doc->sweepLoop(SweepLoop::Outer), SweepLoopTexts{});
    // A later opening starts from the document again.
    act = [](QDialog& dialog) {
        EXPECT_EQ(WindowControl<QComboBox>(dialog, 1034).currentText().toStdString(), "-");
        dialog.reject();
    };
    EXPECT_EQ(Run(), platform::id::Cancel);
}

} // namespace

// Qt widgets need a QApplication, so that class is named for this test program.
KORVALEN_TEST_APPLICATION(QApplication);
