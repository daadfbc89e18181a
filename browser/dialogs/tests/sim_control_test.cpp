// The Main page's rules: the test-configuration list follows the drawing's
// names, the entry the page opens on, what a selection makes current, the
// mode buttons (a stored Sweep or Optimizer mode shows checked), the script
// templates, the part a fault choice starts from, the Next/Prev walk
// through part sheets, and what Simulate hands to the run sequence.
#include "browser/dialogs/sim_control.h"
#include "browser/dialogs/sim_setup.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/tests/sim_control_fixture.h"
#include "browser/sheet/property_page_rules.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace browser;
using namespace browsertest;

namespace {

// Joins the dialog document with a stub drawing of three named configurations and two set-ups. The
// stub logs the calls it gets as text in drawing.calls, so a test can check both what was asked of
// the drawing and in which order.
class SimControlRules : public DialogDoc {
protected:
    StubSimDrawing drawing;
    SpiceDoc& doc() { return *d->doc; }
    void SetUp() override
    {
        // The base fixture has to run first, because the next line takes a raw, non-owning pointer
        // to its document.
        DialogDoc::SetUp();
        drawing.doc = d->doc.get();
        drawing.configNames = {{0, "Default"}, {1, "Alt"}, {2, "zeta"}};
        drawing.setups = {{1, "Setup1"}, {2, "Hot"}};
    }
    // Pulls out the texts in list order, so that one comparison covers order and length together.
    std::vector<std::string> Texts(const MainListFill& fill)
    {
        std::vector<std::string> texts;
        for (const MainListEntry& e : fill.entries)
            texts.push_back(e.text);
        return texts;
    }
};

// Six records go in and three come out. The free one, the one whose set-up is gone and the one
// whose configuration has no name are left out, and the rest are sorted by text rather than by
// record position.
TEST_F(SimControlRules, ListFollowsTheDrawingsNamesAndSortsWithoutCase)
{
    AddSimulationRecord(doc(), 2, 1, "Setup1");  // position 0: "zeta + Setup1"
    AddSimulationRecord(doc(), 0, 2, "OldName"); // renamed in the drawing to "Hot"
    AddSimulationRecord(doc(), 1, 7, "Gone");    // its set-up was deleted
    AddSimulationRecord(doc(), -1, 1, "Setup1"); // free
    AddSimulationRecord(doc(), 9, 1, "Setup1");  // a configuration without a name
    AddSimulationRecord(doc(), 0, -1, "");       // takes the checked set-up
    // Raised here so that the zero checked at the end shows that filling the list clears the flag.
    doc().pageRefresh.main = 1;

    const MainListFill fill = FillTestConfigList(doc(), drawing);

    EXPECT_EQ(Texts(fill), (std::vector<std::string>{"Default + Hot", "Default + Setup1", "zeta + Setup1"}));
    // An entry's position is the index of its record in doc().simulations, not its row: row 0,
    // "Default + Hot", comes from the second record added.
    EXPECT_EQ(fill.entries[0].position, 1);
    EXPECT_EQ(fill.entries[1].position, 5);
    EXPECT_EQ(fill.entries[2].position, 0);
    // Looks the record up afresh at each call. The position must be below the number of records,
    // as std::next does not check the end.
    auto record = [&](int position) { return std::next(doc().simulations.begin(), position)->get(); };
    EXPECT_EQ(record(1)->setupName, "Hot");
    // Freeing sets the configuration number to -1 but leaves the record in place, so later
    // positions do not shift: the last record is still found at 5.
    EXPECT_EQ(record(2)->configNumber, -1) << "a deleted set-up frees its record";
    // This record started with set-up number -1 and an empty name. It takes both from the
    // drawing's checked set-up, 1 and "Setup1".
    EXPECT_EQ(record(5)->setupName, "Setup1");
    EXPECT_EQ(record(5)->setupNumber, 1);
    // The drawing shows configuration 0 with Setup1 checked.
    EXPECT_EQ(fill.currentEntry, 1);
    // The document keeps the record position, 5, while fill.currentEntry keeps the row, 1. Both
    // point to "Default + Setup1".
    EXPECT_EQ(doc().currentSimulation, 5);
    EXPECT_EQ(doc().pageRefresh.main, 0);
}

// A record that would otherwise be listed is not enough: with nothing checked in the drawing the
// list stays empty.
TEST_F(SimControlRules, NoCheckedSetupGivesAnEmptyList)
{
    AddSimulationRecord(doc(), 0, 1, "Setup1");
    drawing.checked.clear();
    EXPECT_TRUE(FillTestConfigList(doc(), drawing).entries.empty());
}

TEST(SimControlOpening, EntryFoundExactlyByConfigurationOrBySelection)
{
    // Configuration and set-up together win over the selection: "Default + Setup1" gives row 2
    // although row 0 is selected. Failing that, the first row of the same configuration is taken,
    // compared without case, so "default" with "Cold" gives row 1. Next comes the selected row,
    // and with no selection the answer is -1. Just the full match counts as exact.
    const std::vector<MainListEntry> entries{{"Alt + Hot", 0}, {"Default + Hot", 1}, {"Default + Setup1", 2}};
    struct Case {
        const char* config;
        const char* setup;
        std::vector<int> selected;
        int entry;
        bool exact;
    };
    const Case cases[] = {
        {"Default", "Setup1", {0}, 2, true}, {"Default", "Cold", {0}, 1, false}, {"default", "Cold", {}, 1, false},
        {"Other", "Hot", {2}, 2, false},     {"Other", "Hot", {}, -1, false},
    };
    for (const Case& c : cases) {
        const OpeningEntry found = FindOpeningEntry(entries, c.selected, c.config, c.setup);
        EXPECT_EQ(found.entry, c.entry) << c.config << " + " << c.setup;
        EXPECT_EQ(found.exact, c.exact) << c.config << " + " << c.setup;
    }
}

TEST_F(SimControlRules, SelectionMakesItsConfigurationCurrentAndClearsTheFault)
{
    AddSimulationRecord(doc(), 0, 1, "Setup1");
    AddSimulationRecord(doc(), 1, 2, "Hot");
    const MainListFill fill = FillTestConfigList(doc(), drawing); // "Alt + Hot", "Default + Setup1"
    // The drawing starts on configuration 0, so choosing "Alt + Hot" is a real change of
    // configuration.
    doc().currentConfigNumber = 0;
    MainPageSelection state;
    // A fault left from an earlier choice, set in the page state and in the document, to show that
    // a new selection clears both.
    state.faultPart = 3;
    state.faultButtonText = "R1 open";
    doc().faultText = "R1::open";

    FollowSelection(doc(), drawing, fill.entries, {0}, state);
    // The order matters here: the configuration is shown and selected before the set-up is
    // checked.
    EXPECT_EQ(drawing.calls, (std::vector<std::string>{"config Alt", "select 1", "setup Hot"}));
    EXPECT_EQ(state.configName, "Alt");
    EXPECT_EQ(state.setupName, "Hot");
    EXPECT_EQ(state.faultPart, -1);
    EXPECT_EQ(state.faultButtonText, kNoFaultText);
    EXPECT_TRUE(doc().faultText.empty());

    // The stub's log keeps growing, so it is emptied before each further step.
    drawing.calls.clear();
    FollowSelection(doc(), drawing, fill.entries, {0}, state);
    EXPECT_EQ(drawing.calls, (std::vector<std::string>{"setup Hot"})) << "a current configuration is kept";

    drawing.calls.clear();
    // With two rows selected there is no single configuration to make current, so the drawing is
    // left alone.
    FollowSelection(doc(), drawing, fill.entries, {0, 1}, state);
    EXPECT_TRUE(drawing.calls.empty());
}

TEST_F(SimControlRules, OpeningChecksTheSetupUnlessTheMatchIsExactAndCurrent)
{
    AddSimulationRecord(doc(), 0, 1, "Setup1");
    AddSimulationRecord(doc(), 0, 2, "Hot");
    const MainListFill fill = FillTestConfigList(doc(), drawing); // "Default + Hot", "Default + Setup1"
    doc().currentConfigNumber = 0;
    MainPageSelection state;
    // Row 1 is an exact match and its configuration 0 is already current, so the drawing gets no
    // call.
    FollowOpeningEntry(doc(), drawing, fill.entries, {1, true}, state);
    EXPECT_TRUE(drawing.calls.empty());
    // The match is not exact this time. Configuration 0 is still current, so the set-up alone is
    // checked, and the page state ends with the names of row 0.
    FollowOpeningEntry(doc(), drawing, fill.entries, {0, false}, state);
    EXPECT_EQ(drawing.calls, (std::vector<std::string>{"setup Hot"}));
    EXPECT_EQ(state.configName, "Default");
    EXPECT_EQ(state.setupName, "Hot");
}

TEST(SimControlModes, OpeningShowsTheModeThatRuns)
{
    struct Case {
        int stored;
        RunMode mode;
        bool scriptEnabled;
        bool batchEnabled;
        bool sweepShown;
        bool optimizerShown;
    };
    // Stored values 0 to 4 select the five modes listed, and 5 and -1 fall back to Standard. The
    // script box is enabled in Standard alone, and Template is the one mode here that disables the
    // batch choice.
    const Case cases[] = {
        {0, RunMode::Standard, true, true, false, false},    {1, RunMode::Sweep, false, true, true, false},
        {2, RunMode::MonteCarlo, false, true, false, false}, {3, RunMode::Optimizer, false, true, false, true},
        {4, RunMode::Template, false, false, false, false},  {5, RunMode::Standard, true, true, false, false},
        {-1, RunMode::Standard, true, true, false, false},
    };
    for (const Case& c : cases) {
        const ModeControls m = OpeningModeControls(c.stored, 1);
        EXPECT_EQ(m.mode, c.mode) << c.stored;
        EXPECT_TRUE(m.useScript) << c.stored;
        EXPECT_EQ(m.scriptEnabled, c.scriptEnabled) << c.stored;
        EXPECT_EQ(m.batchEnabled, c.batchEnabled) << c.stored;
        // The shown array is indexed by the numeric value of RunMode, so the enum's order and the
        // array have to stay in step.
        EXPECT_EQ(m.shown[static_cast<std::size_t>(RunMode::Sweep)], c.sweepShown) << c.stored;
        EXPECT_EQ(m.shown[static_cast<std::size_t>(RunMode::Optimizer)], c.optimizerShown) << c.stored;
        EXPECT_FALSE(m.shown[static_cast<std::size_t>(RunMode::Faults)]) << c.stored;
        // The mode that will run has a button that shows.
        EXPECT_TRUE(m.shown[static_cast<std::size_t>(m.mode)]) << c.stored;
        // The stored reduction 1 comes back as Batch even for Template. Opening keeps what was
        // stored, whereas choosing a template switches to Interactive, as the next test shows.
        EXPECT_EQ(m.reduction, DataReduction::Batch) << c.stored;
    }
}

TEST(SimControlModes, ButtonsSetReductionAndScriptAsTheTableSays)
{
    // Each call returns a new set of controls, which is fed into the next one, so the steps below
    // depend on their order.
    ModeControls m = OpeningModeControls(0, 1);
    m.useScript = false; // the user unchecks "Script" in Standard mode
    m = PressModeButton(m, RunMode::MonteCarlo);
    EXPECT_FALSE(m.useScript) << "Monte Carlo keeps the unchecked box";
    EXPECT_FALSE(m.scriptEnabled);
    EXPECT_EQ(m.reduction, DataReduction::Batch);
    EXPECT_TRUE(m.batchEnabled);

    // Template mode overrides the unchecked box: the script is turned on, the reduction becomes
    // Interactive, and both choices are disabled so the user cannot undo them.
    m = ChooseTemplateMode(m);
    EXPECT_EQ(m.mode, RunMode::Template);
    EXPECT_TRUE(m.useScript);
    EXPECT_EQ(m.reduction, DataReduction::Interactive);
    EXPECT_FALSE(m.scriptEnabled);
    EXPECT_FALSE(m.batchEnabled);

    // Going back to Standard enables both choices again, but the script box stays checked. The
    // user's earlier uncheck does not return.
    m = PressModeButton(m, RunMode::Standard);
    EXPECT_TRUE(m.useScript);
    EXPECT_TRUE(m.scriptEnabled);
    EXPECT_TRUE(m.batchEnabled);
}

TEST(SimControlTemplates, ScpFilesListedByTitleInUpperCase)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sim_control_templates_test";
    // Clears what a run that stopped early may have left, since extra files would change the list.
    std::filesystem::remove_all(folder);
    // Makes the test folder and, inside it, a directory whose name ends in .scp, which must not be
    // listed as a template.
    std::filesystem::create_directories(folder / "dir.scp");
    // "Bode.SCP" checks that the extension is compared without case, and "rise.scp.bak" that the
    // last extension decides. Each stream is a temporary that closes at the end of its statement,
    // so the files are complete before they are listed.
    for (const char* name : {"rise.scp", "Bode.SCP", "notes.txt", "rise.scp.bak"})
        std::ofstream(folder / name) << "*\n";
    EXPECT_EQ(ListScriptTemplates(folder.string()), (std::vector<std::string>{"BODE", "RISE"}));
    // A folder that does not exist gives an empty list instead of an exception.
    EXPECT_TRUE(ListScriptTemplates((folder / "missing").string()).empty());
    std::filesystem::remove_all(folder);

    // The arguments are index and count. With two templates 0 and 1 are valid, and an index
    // outside that range falls back to the first.
    EXPECT_EQ(TemplateIndexInRange(1, 2), 1);
    EXPECT_EQ(TemplateIndexInRange(2, 2), 0);
    EXPECT_EQ(TemplateIndexInRange(-1, 2), 0);
    // The folder is expected to end in a slash already, as the title and ".htm" are simply
    // appended.
    EXPECT_EQ(TemplateHelpPath("/x/script/", "RISE"), "/x/script/RISE.htm");
}

// Adds four parts. The one outside configuration 0 is created between R2 and R3, so that stepping
// back from it lands on R2 and can be told from a jump to the first or last part.
class SimControlParts : public SimControlRules {
protected:
    int r1 = -1, r2 = -1, r3 = -1, other = -1;
    void SetUp() override
    {
        SimControlRules::SetUp();
        r1 = Resistor("R1", "1k");
        r2 = Resistor("R2", "2k");
        other = AddPart(*d, "R", "5k", {"1", "0"}, 1); // only in configuration 1
        r3 = Resistor("R3", "3k");
        Feed();
    }
};

TEST_F(SimControlParts, StartingPartPrefersTheDrawingsThenTheRememberedOne)
{
    struct Case {
        const char* what;
        int drawingSelected;
        int remembered;
        int expected;
    };
    // The drawing's own selection beats the remembered part. A remembered index of 99 is cut to
    // the last part, R3, while -1 means that nothing is remembered and gives R1.
    const std::vector<Case> cases = {
        {"the drawing's selection", r2, r3, r2},
        {"the remembered part", -1, r3, r3},
        {"the first part when none is remembered", -1, -1, r1},
        {"the part before one outside the configuration", -1, other, r2},
        {"the last part for an index past the table", -1, 99, r3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartingPart(doc(), c.drawingSelected, c.remembered), c.expected) << c.what;
}

TEST_F(SimControlRules, StartingPartIsNoneWithoutParts)
{
    EXPECT_EQ(StartingPart(doc(), -1, -1), -1);
    // With no parts there is nothing to cut the index 4 to, so the result is -1.
    EXPECT_EQ(StartingPart(doc(), -1, 4), -1);
}

TEST_F(SimControlParts, FaultChoiceNeedsOneEntryAndFillsTheButtonAndDocument)
{
    AddSimulationRecord(doc(), 0, 1, "Setup1");
    AddSimulationRecord(doc(), 0, 2, "Hot");
    const MainListFill fill = FillTestConfigList(doc(), drawing);
    MainPageSelection state;
    int remembered = -1;
    std::vector<int> asked;
    // The fields are part, mode, button text and document text. The lambda below captures this by
    // reference, so resetting it later turns the same callback into a Cancel.
    std::optional<FaultChoice> answer = FaultChoice{r2, 3, "Fault: R2\nshort", "R2::short"};
    auto choose = [&](int part) {
        asked.push_back(part);
        return answer;
    };

    // No row or two rows are refused before the callback runs, which the empty asked list
    // confirms.
    EXPECT_EQ(ChooseFault(doc(), drawing, fill.entries, {}, remembered, choose, state), FaultOutcome::NotOneSelected);
    EXPECT_EQ(ChooseFault(doc(), drawing, fill.entries, {0, 1}, remembered, choose, state),
              FaultOutcome::NotOneSelected);
    EXPECT_TRUE(asked.empty());

    drawing.dirty = true;
    EXPECT_EQ(ChooseFault(doc(), drawing, fill.entries, {0}, remembered, choose, state), FaultOutcome::Chosen);
    EXPECT_EQ(drawing.calls, (std::vector<std::string>{"select 0"})) << "a modified drawing is selected again";
    // Nothing is selected in the drawing and nothing is remembered yet, so the choice starts at
    // the first part.
    EXPECT_EQ(asked, (std::vector<int>{r1}));
    EXPECT_EQ(state.faultPart, r2);
    EXPECT_EQ(state.faultMode, 3);
    EXPECT_EQ(state.faultButtonText, "Fault: R2\nshort");
    EXPECT_EQ(doc().faultText, "R2::short");
    // The mode goes to the document as well as to the page state.
    EXPECT_EQ(doc().faultState[0], 3);
    EXPECT_EQ(remembered, r2);

    // The next choice starts from the part the last one ended on; Cancel
    // leaves no fault part but keeps the button's text.
    answer.reset();
    EXPECT_EQ(ChooseFault(doc(), drawing, fill.entries, {0}, remembered, choose, state), FaultOutcome::Cancelled);
    EXPECT_EQ(asked.back(), r2);
    EXPECT_EQ(state.faultPart, -1);
    EXPECT_EQ(state.faultButtonText, "Fault: R2\nshort");
}

TEST_F(SimControlRules, SimulateHandsTheStoredModeAndSelectionInListOrder)
{
    // The records are held through pointers, so this reference stays valid when the second record
    // is added, and the addresses can be compared below.
    Simulation& first = AddSimulationRecord(doc(), 0, 1, "Setup1");
    Simulation& second = AddSimulationRecord(doc(), 1, 2, "Hot");
    const MainListFill fill = FillTestConfigList(doc(), drawing); // "Alt + Hot", "Default + Setup1"
    doc().monteLots = 2;
    doc().monteCases = 3;
    doc().faultText = "R2::short";
    MainPageChoices choices;
    choices.modes = OpeningModeControls(static_cast<int>(RunMode::Optimizer), 1);
    MainPageSelection state;
    state.faultPart = 4;

    // The selection {1, 0, 1} is out of order and names row 1 twice. The run gets rows 0 and 1
    // once each, in list order.
    const RunSelection selection = MakeRunSelection(doc(), fill.entries, {1, 0, 1}, choices, state, 25);
    ASSERT_EQ(selection.entries.size(), 2u);
    EXPECT_EQ(selection.entries[0].simulation, &second);
    EXPECT_EQ(selection.entries[0].text, "Alt + Hot");
    EXPECT_EQ(selection.entries[1].simulation, &first);
    EXPECT_EQ(selection.mode, RunMode::Optimizer);
    EXPECT_EQ(selection.reduction, DataReduction::Batch);
    EXPECT_TRUE(selection.useScript);
    EXPECT_EQ(selection.lots, 2);
    EXPECT_EQ(selection.cases, 3);
    EXPECT_EQ(selection.timeLimitSeconds, 25);
    EXPECT_EQ(selection.faultPart, 4);
    EXPECT_EQ(selection.faultText, "R2::short");

    // The document still holds "R2::short", but without a fault part that text is not passed on to
    // the run.
    state.faultPart = -1;
    EXPECT_TRUE(MakeRunSelection(doc(), fill.entries, {0}, choices, state, 0).faultText.empty());
}

TEST_F(SimControlRules, ChoicesReachTheDocument)
{
    MainPageChoices choices;
    // Choosing a template replaces the stored reduction 1, so the document receives 0 for
    // Interactive along with mode 4.
    choices.modes = ChooseTemplateMode(OpeningModeControls(0, 1));
    choices.saveData = 2;
    choices.templateName = "RISE";
    SaveChoicesToDocument(doc(), choices);
    EXPECT_EQ(doc().runMode, 4);
    EXPECT_EQ(doc().dataReduction, 0);
    EXPECT_EQ(doc().useScripts, 1);
    EXPECT_EQ(doc().saveDataChoice, 2);
    EXPECT_EQ(doc().simulationTemplateName, "RISE");
}

TEST(SimControlTexts, SetupNamesAndPairTexts)
{
    std::string config, setup;
    // The joined text "A + B + C" is split at its first separator, so a set-up name may contain "
    // + " but a configuration name that does is not returned whole.
    ASSERT_TRUE(SplitTestConfigText(TestConfigText("A + B", "C"), config, setup));
    EXPECT_EQ(config, "A");
    EXPECT_EQ(setup, "B + C");
    // Text without a separator is reported as a failure.
    EXPECT_FALSE(SplitTestConfigText("plain", config, setup));
}

} // namespace
