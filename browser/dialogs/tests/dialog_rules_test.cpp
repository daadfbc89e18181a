// The rules of the browser's small dialogs, without windows: the prompts'
// checks, the subcircuit listing's versions, the logic-level layout, the
// parts in trouble before a simulation and the net list editor's walk.
#include "browser/dialogs/edit_subckt.h"
#include "browser/dialogs/logic_levels.h"
#include "browser/dialogs/net_list_editor.h"
#include "browser/dialogs/net_list_errors.h"
#include "browser/dialogs/small_prompts.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/parts/model.h"
#include "browser/parts/part_document.h"

#include <set>

using namespace browser;
using namespace browsertest;

namespace {

TEST(SmallPrompts, ModelNameMustDifferFromEveryModelInUseWithCaseCounting)
{
    platform::ScopedRecordingMessages messages;
    CModel models;
    models.FindOrAddModel("Q2N2222");
    // The comparison is exact. Only the name already in the table is refused; a change of case, a
    // prefix or a suffix is enough to make a new name.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"Q2N2222", false}, {"q2n2222", true}, {"_Q2N2222", true}, {"Q2N2222X", true}};
    for (const Case& c : cases) {
        // The recorder keeps adding up across calls, so it is emptied to make the count below
        // belong to this name alone.
        messages.clear();
        EXPECT_EQ(AcceptModelName(c.name, &models), c.accepted) << c.name;
        ASSERT_EQ(messages.shown.size(), c.accepted ? 0u : 1u) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(messages.shown[0].text, "Name is not unique");
        }
    }
}

TEST(SmallPrompts, ParameterValueIsSuggestedByThePromptAndLimitedToTwelveCharacters)
{
    // The suggestion is what follows the first '=', less leading blanks and tabs: "RS= \t4.7k"
    // gives "4.7k" and "A=B=C" keeps "B=C". Without an '=', or with nothing in front of it as in
    // "=10", nothing is suggested.
    const std::pair<const char*, const char*> suggested[] = {
        {"RS=10", "10"}, {"RS= \t4.7k", "4.7k"}, {"=10", ""}, {"RS", ""}, {"", ""}, {"A=B=C", "B=C"}};
    for (const auto& [prompt, value] : suggested)
        EXPECT_EQ(SuggestedParameterValue(prompt), value) << prompt;

    platform::ScopedRecordingMessages messages;
    // Both sides of the limit: twelve characters pass silently, the thirteenth brings a refusal
    // with exactly one message.
    EXPECT_TRUE(AcceptParameterValue("123456789012"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(AcceptParameterValue("1234567890123"));
    ASSERT_EQ(messages.shown.size(), 1u);
}

TEST(SmallPrompts, DeleteSelectionsListsRowsInNaturalOrderAndRemovesOnlyTheChosenRows)
{
    // The result holds original row numbers in display order. C1 is row 1, the two R9 entries are
    // rows 3 and 2, and R10 is row 0. Natural order compares 9 with 10 as numbers; a plain text
    // sort would put R10 before R9.
    const std::vector<std::string> texts = {"R10 R", "C1 C", "R9 R", "R9 R"};
    // Each entry keeps its row, so rows of the same text stay apart; a later
    // row goes before an entry of the same text.
    EXPECT_EQ(SortedRowOrder(texts), (std::vector<std::size_t>{1, 3, 2, 0}));

    // Rows 3 and 1 are d and b. They are given highest first, so taking out one does not shift the
    // other.
    std::vector<std::string> rows = {"a", "b", "c", "d"};
    RemoveRows(rows, {3, 1});
    EXPECT_EQ(rows, (std::vector<std::string>{"a", "c"}));
    // Rows go by position and not by text: one of the two equal rows must survive.
    rows = {"same", "same", "other"};
    RemoveRows(rows, {1});
    EXPECT_EQ(rows, (std::vector<std::string>{"same", "other"}));
}

TEST_F(DialogDoc, OptimizedParameterTextNamesThePartAndItsRow)
{
    const int r = Resistor("R7", "1k");
    const Part& p = part(r);
    // The sign of the row argument picks the table: 1 is instance row 1 and -1 is model row 1. The
    // expected names are read from the part itself, so the test does not depend on how the
    // properties are called.
    const std::string instanceName = p.InstanceRow(1).name;
    EXPECT_EQ(OptimizedParameterText(p, 1), "R7 " + instanceName);
    const PartPropertyEntry* modelRow = p.ModelRow(1);
    ASSERT_NE(modelRow, nullptr);
    EXPECT_EQ(OptimizedParameterText(p, -1), std::string("R7 ") + modelRow->name);
    // A number that matches no row still gives the designator and the blank after it, with no
    // property name.
    EXPECT_EQ(OptimizedParameterText(p, 999), "R7 ");
}

// ---- Edit Subcircuit ----------------------------------------------------------------

PartSheetService::EditSubcktFields Listing(bool usePrivate)
{
    // The two versions differ in the resistor, 1k in the library and 2k in the private copy, and
    // in the header, so a mix-up of text or title shows in the comparisons.
    return {".SUBCKT AMP 1 2\r\nR1 1 2 1k\r\n.ENDS\r\n", ".SUBCKT AMP 1 2\r\nR1 1 2 2k\r\n.ENDS\r\n", ".SUBCKT AMP",
            ".SUBCKT AMP_1", usePrivate};
}

TEST(EditSubckt, OpensOnTheVersionThePartUses)
{
    for (bool usePrivate : {false, true}) {
        EditSubcktModel m(Listing(usePrivate));
        const auto f = Listing(usePrivate);
        EXPECT_EQ(m.text(), usePrivate ? f.privateText : f.libraryText);
        EXPECT_EQ(m.title(), usePrivate ? f.privateHeader : f.libraryHeader);
        // OK without a change keeps the part where it was.
        const auto back = m.Ok();
        // Opening on the library listing and pressing OK must not copy the shown 1k text over the
        // 2k private copy, nor switch the part to it.
        EXPECT_EQ(back.usePrivate, usePrivate);
        EXPECT_EQ(back.privateText, f.privateText);
    }
}

TEST(EditSubckt, EditingTheLibraryListingMakesThePrivateCopyEndingInCrLf)
{
    EditSubcktModel m(Listing(false));
    // The text ends in blanks and a tab with no line end. Ok cuts these and appends one CrLf,
    // while the line ends inside the text stay as they are.
    m.TextChanged(".SUBCKT AMP 1 2\r\nR1 1 2 5k\r\n.ENDS \t ");
    const auto back = m.Ok();
    // The edit alone turns usePrivate from false to true. The library listing is handed back
    // untouched, since changes go only into the copy.
    EXPECT_TRUE(back.usePrivate);
    EXPECT_EQ(back.privateText, ".SUBCKT AMP 1 2\r\nR1 1 2 5k\r\n.ENDS\r\n");
    EXPECT_EQ(back.libraryText, Listing(false).libraryText);
}

TEST(EditSubckt, RevertSwitchesVersionsAndKeepsTheEdits)
{
    const auto f = Listing(true);
    EditSubcktModel m(f);
    m.TextChanged("edited");
    m.Revert(); // to the library listing; the edits become the copy
    EXPECT_EQ(m.text(), f.libraryText);
    EXPECT_EQ(m.title(), f.libraryHeader);
    // showingEdited tells which version is on show: false for the library listing, true for the
    // private copy.
    EXPECT_FALSE(m.showingEdited());
    m.Revert(); // and back, unchanged
    EXPECT_EQ(m.text(), "edited");
    EXPECT_EQ(m.title(), f.privateHeader);
    EXPECT_TRUE(m.showingEdited());
    m.Revert();
    // OK on the unchanged library listing: the part returns to the library
    // subcircuit and keeps the edited text as its copy.
    const auto back = m.Ok();
    EXPECT_FALSE(back.usePrivate);
    // The copy that Revert set aside comes back just as typed. It gets no CrLf here, unlike a text
    // that is still being edited when Ok is called.
    EXPECT_EQ(back.privateText, "edited");

    // A change of the library listing that is reverted becomes the copy.
    EditSubcktModel lib(Listing(false));
    // This model starts on the library listing, so the first Revert has to save the change before
    // it puts the original back. The saved text takes the place of the 2k copy, as the second
    // Revert shows.
    lib.TextChanged("changed library");
    lib.Revert();
    EXPECT_EQ(lib.text(), f.libraryText);
    EXPECT_FALSE(lib.showingEdited());
    lib.Revert();
    EXPECT_EQ(lib.text(), "changed library");
    EXPECT_TRUE(lib.showingEdited());
}

// ---- logic levels ---------------------------------------------------------------------

TEST(LogicLevels, EveryTableEntryHasOneRowAndItsOwnControl)
{
    // Sets drop duplicates, so a size of 12 means twelve different values. With the ids held
    // between 1376 and 1387, that uses up the whole range.
    std::set<int> indexes, ids;
    for (const LogicLevelRow& r : kLogicLevelRows) {
        indexes.insert(r.tableIndex);
        ids.insert(r.controlId);
        EXPECT_GE(r.controlId, 1376);
        EXPECT_LE(r.controlId, 1387);
    }
    EXPECT_EQ(indexes.size(), 12u);
    EXPECT_EQ(ids.size(), 12u);
    // The set is ordered, so its last element is the largest table index.
    EXPECT_EQ(*indexes.rbegin(), 11);
    // The netlister reads the TTL input thresholds at 0 and 11.
    EXPECT_EQ(kLogicLevelRows[6].tableIndex, 0);
    EXPECT_EQ(std::string(kLogicLevelRows[6].label), "TTL Logic 0 in");
    // Rows are in window order, which is not table order: row 5 belongs to entry 11 and row 6 to
    // entry 0. Code that uses the row number as the table index would swap or misplace levels.
    EXPECT_EQ(kLogicLevelRows[5].tableIndex, 11);
    EXPECT_EQ(std::string(kLogicLevelRows[5].label), "TTL Logic 1 in");
}

// ---- parts in trouble -----------------------------------------------------------------

class NetListErrors : public DialogDoc {
protected:
    int r1 = -1, r2 = -1, r3 = -1;
    void SetUp() override
    {
        // The base creates the drawing that Resistor adds to, so it has to run first.
        DialogDoc::SetUp();
        r1 = Resistor("R1", "???");
        r2 = Resistor("R2", "1k");
        r3 = Resistor("R3", "???");
        // Feed comes after the parts are added, because the check looks only at parts the
        // configuration is known to hold.
        Feed();
        // R2 has a real value and is left alone, so each test also shows that a part without
        // trouble stays off the list.
        for (int id : {r1, r3})
            part(id).healthy = 0;
    }
    // The parts the simulation request's check hands the window; the
    // drawing's selections it made are forgotten.
    std::vector<int> Check()
    {
        // Stands in for the window and just keeps the part ids it is given. When nothing is in
        // trouble the list stays empty, which Fill answers with false.
        struct CheckedParts : BrowserUi {
            std::vector<int> parts;
            void ShowNetListErrors(SpiceDoc&, const std::vector<int>& unhappy) override { parts = unhappy; }
        } ui;
        app.SetUi(&ui);
        d->doc->CheckSetup();
        // ui lives on this stack frame, so the application must let go of it before the function
        // returns.
        app.SetUi(nullptr);
        d->fake->found.clear();
        return ui.parts;
    }
    static std::vector<std::string> Names(const NetListErrorsList& list)
    {
        std::vector<std::string> names;
        for (const auto& e : list.entries())
            names.push_back(e.name);
        return names;
    }
};

TEST_F(NetListErrors, FillListsThePartsInTroubleAndSelectsTheFirst)
{
    NetListErrorsList list(*d->doc);
    ASSERT_TRUE(list.Fill(Check()));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"R1", "R3"}));
    EXPECT_EQ(list.current(), 0);
    // Selecting an entry also finds its part in the drawing. Each selection adds to found, so Fill
    // leaves R1 there and Select(1) then appends R3.
    EXPECT_EQ(d->fake->found, std::vector<int>{r1});
    list.Select(1);
    EXPECT_EQ(d->fake->found, (std::vector<int>{r1, r3}));

    for (int id : {r1, r3})
        part(id).healthy = 1;
    // Filling again replaces the old entries. With nothing in trouble it returns false and leaves
    // the list empty.
    EXPECT_FALSE(list.Fill(Check()));
    EXPECT_TRUE(list.entries().empty());
}

TEST_F(NetListErrors, TheWindowListsExactlyWhatTheCheckFound)
{
    // In trouble but outside the current configuration: neither checked nor
    // listed.
    const int r4 = Resistor("R4", "???");
    // Feed is not called again after R4 is added, and that is what keeps it out. The test with
    // three entries does call it for its own R4.
    part(r4).healthy = 0;
    const std::vector<int> checked = Check();
    EXPECT_EQ(checked, (std::vector<int>{r1, r3}));
    NetListErrorsList list(*d->doc);
    ASSERT_TRUE(list.Fill(checked));
    std::vector<int> listed;
    for (const auto& e : list.entries())
        listed.push_back(e.part);
    EXPECT_EQ(listed, checked);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"R1", "R3"}));
}

TEST_F(NetListErrors, APartWithoutDesignatorIsListedAsUnknown)
{
    // The part keeps its place in the list; only its name is replaced by "unknown".
    part(r1).refDes.clear();
    NetListErrorsList list(*d->doc);
    ASSERT_TRUE(list.Fill(Check()));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"unknown", "R3"}));
}

TEST_F(NetListErrors, ComingBackDropsRepairedPartsAndStepsBackAtTheEnd)
{
    NetListErrorsList list(*d->doc);
    ASSERT_TRUE(list.Fill(Check()));
    // Still "???": stays.
    list.Recheck();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"R1", "R3"}));
    EXPECT_EQ(part(r1).healthy, 0);
    // The last entry is repaired: it goes and the one before is selected.
    list.Select(1);
    part(r3).SetProperty(1, "2k");
    list.Recheck();
    EXPECT_EQ(Names(list), std::vector<std::string>{"R1"});
    EXPECT_EQ(list.current(), 0);
    EXPECT_EQ(part(r3).healthy, 1);
    // Stepping back is a real selection, so the drawing is led to R1 as well.
    EXPECT_EQ(d->fake->found.back(), r1);
    EXPECT_FALSE(list.exhausted());
    part(r1).SetProperty(1, "3k");
    list.Recheck();
    EXPECT_TRUE(list.entries().empty());
    // The list counts as exhausted once its last entry has gone, and not while R1 was still there.
    EXPECT_TRUE(list.exhausted());
}

TEST_F(NetListErrors, RepairingTheLastOfThreeSelectsTheOneBefore)
{
    const int r4 = Resistor("R4", "???");
    Feed();
    part(r4).healthy = 0;
    NetListErrorsList list(*d->doc);
    ASSERT_TRUE(list.Fill(Check()));
    // Entry 2 is R4, the last of three. Once it is dropped, index 2 lies past the end of the two
    // that remain, so the selection moves back to 1, which is R3.
    list.Select(2);
    part(r4).SetProperty(1, "4k");
    list.Recheck();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"R1", "R3"}));
    EXPECT_EQ(list.current(), 1);
    EXPECT_EQ(d->fake->found.back(), r3);
}

TEST_F(NetListErrors, RepairingTheFirstEntrySelectsTheNext)
{
    NetListErrorsList list(*d->doc);
    ASSERT_TRUE(list.Fill(Check()));
    // R3 moves up into entry 0. The index does not change, but the part behind it does, so the
    // drawing must be told again.
    part(r1).SetProperty(1, "1k");
    list.Recheck();
    EXPECT_EQ(Names(list), std::vector<std::string>{"R3"});
    EXPECT_EQ(list.current(), 0);
    EXPECT_EQ(d->fake->found.back(), r3);
}

TEST_F(NetListErrors, APartThatLeftTheConfigurationIsDropped)
{
    NetListErrorsList list(*d->doc);
    ASSERT_TRUE(list.Fill(Check()));
    auto& placed = d->fake->configs[0].parts;
    placed.erase(placed.begin()); // R1 is deleted from the drawing
    list.Recheck();
    EXPECT_EQ(Names(list), std::vector<std::string>{"R3"});
    EXPECT_EQ(list.current(), 0);
}

TEST_F(NetListErrors, OpeningAnEntryRunsItsSheetAndRedrawsIt)
{
    NetListErrorsList list(*d->doc);
    ASSERT_TRUE(list.Fill(Check()));
    list.Select(1);
    list.OpenCurrent();
    // No answer is scripted, so the sheet returns 2. The part is redrawn all the same.
    EXPECT_EQ(sheets.parts, std::vector<int>{r3});
    EXPECT_EQ(d->fake->invalidated, std::vector<int>{r3});
}

TEST_F(NetListErrors, AListOfAClosedDocumentDoesNothing)
{
    auto list = std::make_unique<NetListErrorsList>(*d->doc);
    ASSERT_TRUE(list->Fill(Check()));
    // The list outlives its document here. From now on it may not reach for the document, so
    // Recheck and OpenCurrent must return without doing anything.
    d.reset();
    EXPECT_FALSE(list->DocumentAlive());
    list->Recheck();
    list->OpenCurrent();
    // Nothing was repaired, yet the list reports that it is finished, since there is no document
    // left to work on.
    EXPECT_TRUE(list->exhausted());
    EXPECT_TRUE(sheets.parts.empty());
}

// ---- the net list editor --------------------------------------------------------------

class NetListEditorWalk : public DialogDoc {
protected:
    // The parts are added as R10, R9, C1, which is the reverse of their natural order. This lets
    // the tests tell stepping, which follows the configuration, from the sorted list.
    int r10 = -1, r9 = -1, c1 = -1;
    // Kept outside the editor so that a choice outlives it; two editors in one test share this
    // object.
    NetListEditorMemory memory;
    void SetUp() override
    {
        DialogDoc::SetUp();
        r10 = Resistor("R10", "10k");
        r9 = Resistor("R9", "9k");
        c1 = AddPart(*d, "C", "1u", {"1", "0"});
        part(c1).SetRefDes("C1");
        Feed();
        // Plain parts: the normal form only, until a test gives them more.
        for (int id : {r10, r9, c1}) {
            part(id).faultsOn = 0;
            part(id).tolerancesOn = 0;
            part(id).sweepsOn = 0;
        }
    }
    static std::vector<std::string> TypeNames(const NetListEditor& e)
    {
        std::vector<std::string> names;
        for (const auto& t : e.types())
            names.push_back(t.name);
        return names;
    }
};

TEST_F(NetListEditorWalk, ListsThePartsInNaturalOrderAndShowsTheNormalText)
{
    NetListEditor e(*d->doc, memory, r9);
    std::vector<std::string> names;
    for (const auto& p : e.parts())
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"C1", "R9", "R10"}));
    // partEntry is a position in the sorted list and not a part id, so it has to be mapped back
    // through parts().
    EXPECT_EQ(e.parts()[static_cast<std::size_t>(e.partEntry())].part, r9);
    EXPECT_EQ(TypeNames(e), std::vector<std::string>{"Normal"});
    EXPECT_NE(e.text().find("R9"), std::string::npos);
    EXPECT_NE(e.text().find("9k"), std::string::npos);
    // Showing a form also sets it on the part: runIndex follows what the editor displays.
    EXPECT_EQ(part(r9).runIndex, runkind::Plain);
    // The editor's result carries the part as 100 plus its id, which tells the caller whose
    // property sheet to open next.
    EXPECT_EQ(e.PartPropertiesCode(), 100 + r9);
}

TEST_F(NetListEditorWalk, OffersFailureModesSweepAndToleranceWhenThePartHasThem)
{
    Part& p = part(r10);
    p.faultsOn = p.sweepsOn = p.tolerancesOn = 1;
    // Anything the part already came with is cleared, so the forms found below are exactly those
    // set up here.
    p.failures.clear();
    p.instanceTolerances.clear();
    p.modelTolerances.clear();
    p.AddFailure(1);
    p.SetFailureName(1, "open");
    p.AddFailure(2);
    p.SetFailureName(2, "short");
    p.SetSweepValue(1, "1k", "2k");
    p.SetTolerance(1, "5%", "1%");
    const auto types = NetListTypesOf(p);
    std::vector<std::pair<std::string, int>> got;
    for (const auto& t : types)
        got.emplace_back(t.name, t.mode);
    // A failure mode uses its own number as mode, while the sweep and the tolerance have fixed
    // ones. The list order is not the mode order: Sweep, 34, stands before Tolerance, 33.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                       {"Normal", 0}, {"open", 1}, {"short", 2}, {"Sweep", 34}, {"Tolerance", 33}}));
    // The failures, sweep and tolerance stay stored; switching the flags off is enough to hide
    // their forms.
    p.faultsOn = 0;
    p.sweepsOn = 0;
    p.tolerancesOn = 0;
    EXPECT_EQ(NetListTypesOf(p).size(), 1u);
}

TEST_F(NetListEditorWalk, TheChosenFormIsRememberedAndFallsBackToNormalWhereMissing)
{
    Part& p = part(r10);
    p.faultsOn = 1;
    p.failures.clear();
    p.AddFailure(1);
    p.SetFailureName(1, "open");
    p.AddFailure(2);
    p.SetFailureName(2, "short");
    NetListEditor e(*d->doc, memory, r10);
    // PickType takes a position in the list of forms: 0 is "Normal", 1 "open" and 2 "short".
    e.PickType(2);
    EXPECT_EQ(memory.typeIndex, 2);
    EXPECT_EQ(p.runIndex, 2);
    e.Next(); // R9 offers "Normal" only
    EXPECT_EQ(e.part(), r9);
    // Falling back to 0 on R9 must not overwrite the remembered 2, or the second editor below
    // would open on "Normal".
    EXPECT_EQ(e.typeIndex(), 0);
    EXPECT_EQ(part(r9).runIndex, runkind::Plain);
    // A later run on R10 opens on the remembered form.
    NetListEditor again(*d->doc, memory, r10);
    EXPECT_EQ(again.typeIndex(), 2);
}

TEST_F(NetListEditorWalk, SteppingSelectsThePartAndStopsAtTheEnds)
{
    NetListEditor e(*d->doc, memory, r10);
    // R10 is last in the sorted list but first in the configuration, and stepping follows the
    // configuration. At the end nothing is selected in the drawing.
    e.Prev();
    EXPECT_EQ(e.part(), r10); // the first part of the configuration
    EXPECT_TRUE(d->fake->selections.empty());
    e.Next();
    EXPECT_EQ(e.part(), r9);
    EXPECT_EQ(d->fake->selections, std::vector<int>{r9});
    EXPECT_EQ(d->fake->found, std::vector<int>{r9});
    // The first of these two steps reaches C1. The second finds no further part and must not
    // select C1 again, so selections grows by one.
    e.Next();
    e.Next();
    EXPECT_EQ(e.part(), c1);
    EXPECT_EQ(d->fake->selections, (std::vector<int>{r9, c1}));
    e.PickPart(0); // "C1" is the part shown: nothing moves
    EXPECT_EQ(d->fake->selections.size(), 2u);
    // PickPart counts in the sorted list C1, R9, R10, so 2 is R10.
    e.PickPart(2);
    EXPECT_EQ(e.part(), r10);
}

TEST_F(NetListEditorWalk, MechanicalPropertiesAndHelpOpenForTheShownPart)
{
    struct RecordingUi : BrowserUi {
        std::vector<std::pair<int, int>> dialogs;
        std::vector<std::pair<std::string, int>> help;
        int RunDialog(SpiceDoc&, int id, int partId) override
        {
            dialogs.emplace_back(id, partId);
            return 2;
        }
        void ShowContextHelp(const std::string& file, int topic) override { help.emplace_back(file, topic); }
    } ui;
    // ui is a local object, so it is taken out again below, before the test ends and destroys it.
    app.SetUi(&ui);
    NetListEditor e(*d->doc, memory, r9);
    e.MechanicalProperties();
    e.Help();
    app.SetUi(nullptr);
    EXPECT_EQ(ui.dialogs, (std::vector<std::pair<int, int>>{{PartBrowser::kMechanicalDialog, r9}}));
    ASSERT_EQ(ui.help.size(), 1u);
    EXPECT_EQ(ui.help[0].first, GetInstallDir() + "Help\\Lexmo5.chm");
    EXPECT_EQ(ui.help[0].second, NetListEditor::kHelpTopic);
}

TEST_F(NetListEditorWalk, NetUpdateAsksFirstAndNoChangesNothing)
{
    NetListEditor e(*d->doc, memory, r10);
    // The answer must be set before the call, because NetUpdate asks its question and reads the
    // reply within it.
    messages.answer(platform::id::No);
    EXPECT_FALSE(e.NetUpdate());
    ASSERT_EQ(messages.shown.size(), 1u);
    // The whole text is compared, including the blanks in front of the line breaks.
    EXPECT_EQ(messages.shown[0].text, "Do you want to attempt to load changes \nyou made in the Net List by editing "
                                      "the \n'.cir' file back into this schematic data base?");
    EXPECT_TRUE(d->fake->invalidated.empty());
    messages.answer(platform::id::Yes);
    EXPECT_TRUE(e.NetUpdate());
    // After Yes each part is redrawn, in the order of the configuration and not of the sorted
    // list.
    EXPECT_EQ(d->fake->invalidated, (std::vector<int>{r10, r9, c1}));
}

} // namespace
