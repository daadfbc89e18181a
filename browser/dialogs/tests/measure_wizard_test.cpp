// The measurement wizard's rules: the names and lists its pages offer, what
// the first page allows for each analysis and keeps while the user switches,
// the order of the pages, the refusals that keep a page open, and the tests
// that finishing builds in a document on a fake drawing (the AC function test
// over five vectors, the time functions' limits, operating-point and script
// tests, a set-up without the analysis), and the pages as windows offscreen.
#include "browser/dialogs/measure_wizard.h"
#include "browser/dialogs/measurement_tree.h"
#include "browser/dialogs/ui/measure_wizard_dialog.h"
#include "browser/dialogs/ui/measurements_page.h"
#include "browser/netlist/measure_script.h"
#include "browser/netlist/sim_scripts.h"
#include "browser/netlist/spice_doc.h"
#include "browser/netlist/test_records.h"
#include "browser/tests/fake_drawing.h"
#include "common/dialogs/ui/dialog_controls.h"
#include "platform/message_service.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace browser;
using namespace browsertest;

namespace {

// These numbers are also the positions in the four-element arrays of declared analyses, in the
// order AC, DC, OP, TRAN. The tests use 4 for no analysis chosen.
constexpr int kAC = 0, kDC = 1, kOP = 2, kTRAN = 3;

// Set-ups given from a table, as the Measurements tree would list them.
struct TableWizardSetups : WizardSetupSource {
    std::vector<WizardConfiguration> configurations;
    // May stay null when a test only looks at page state; MakeConfigCurrent then does nothing.
    // Tests that go on to load vectors set it.
    SpiceDoc* doc = nullptr;
    std::vector<WizardConfiguration> Configurations() override { return configurations; }
    void MakeConfigCurrent(int config) override
    {
        if (doc)
            doc->SelectConfig(config);
    }
    // The configuration number is ignored: a set-up of that name in any configuration of the table
    // answers. An unknown name or an analysis outside 0 to 3 gives false.
    bool SetupDeclares(int, const std::string& setup, int analysis) override
    {
        for (const auto& c : configurations)
            for (const auto& s : c.setups)
                if (s.name == setup && analysis >= 0 && analysis < 4)
                    return s.analyses[static_cast<std::size_t>(analysis)];
        return false;
    }
};

// A drawing with two configurations and an amplifier of resistors in the
// first; the drawing's set-up "Setup1" declares AC and TRAN; a test
// configuration for (0, "Setup1").
struct WizardDrawing {
    // The members are initialised in this order: doc refers into d, and the three resistors are
    // added to the same drawing, forming a chain from "in" through "out" and "mid" to "0".
    Drawing d;
    SpiceDoc& doc = *d.doc;
    int r1 = AddPart(d, "R", "1k", {"in", "out"});
    int r2 = AddPart(d, "R", "2k", {"out", "mid"});
    int r3 = AddPart(d, "R", "3k", {"mid", "0"});

    WizardDrawing()
    {
        d.fake->configs[0].name = "Main";
        d.fake->configs[1] = {"Alternate", {}};
        // The set-up names form one text with a line break after each, so a second one is added as
        // another line.
        d.fake->setupName = "Setup1\n";
        d.fake->analyses = {{"AC", ".ac dec 10 1 1meg"}, {"TRAN", ".tran 1u 1m"}};
        AddSimulation(0, "Setup1");
    }
    // The record is owned by the document's container through a pointer, so the returned reference
    // stays valid when more records are added. A record's place in that container is the number
    // the wizard is started with.
    Simulation& AddSimulation(int config, const std::string& setup)
    {
        auto s = std::make_unique<Simulation>();
        s->configNumber = config;
        s->setupName = setup;
        doc.simulations.push_back(std::move(s));
        return *doc.simulations.back();
    }
};

// The Measurements tree of the drawing, as the page would show it, and the
// set-ups the wizard takes from it.
struct WizardTree {
    // The order of these members matters: the tree is built on the source, and the set-ups refer
    // to both.
    DocumentTreeSource source;
    MeasurementTree tree;
    TreeWizardSetups setups;
    explicit WizardTree(SpiceDoc& doc) : source(doc), tree(doc, source), setups(tree, source, doc)
    {
        // The tree is read once here, so records and analyses that a test wants listed must be in
        // the drawing before this object is made.
        tree.Rebuild("Main", "Setup1");
    }
};

WizardConfiguration WizardConfig(const std::string& name, int number, std::vector<WizardSetup> setups)
{
    return {name, number, std::move(setups)};
}

// The limits a new measurement gets from a name.
CMeasure WizardLimitsOf(const std::string& name)
{
    CMeasure m;
    m.SetDefaultLimits(name);
    return m;
}

} // namespace

// A test name puts the property inside the function and a dash where the vector goes: function 4
// with the phase gives "RMS(ph(-))".
TEST(MeasureWizardNames, AcTestNamesAndTheVectorsAnAcAnalysisDelivers)
{
    struct NameCase {
        int function;
        AcProperty property;
        const char* name;
    };
    const NameCase names[] = {
        {4, AcProperty::Phase, "RMS(ph(-))"},
        {3, AcProperty::Magnitude, "Mean(mag(-))"},
        {6, AcProperty::MagnitudeDb, "Max(db(-))"},
        {9, AcProperty::Real, "Trise(re(-))"},
        {14, AcProperty::Imaginary, "getCursorY1(im(-))"},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(AcFunctionTestName(c.function, c.property), c.name);

    struct DeliverCase {
        const char* name;
        bool delivered;
    };
    // "[p]" rules a name out only when it stands after the first character, whereas the device
    // letter counts only at the very start: "@Q1[ie]" is refused but "x@Q1[ie]" passes. The
    // refused currents depend on the device, as "@J1[id]" passes and "@M1[id]" does not.
    const DeliverCase vectors[] = {
        {"V(out)", true},    {"@R1[p]", false},  {"[p]", true}, // found at the start is not "contains"
        {"@Q1[ie]", false},  {"@Q1[cs]", false}, {"@Q1[ib]", true},  {"x@Q1[ie]", true},
        {"@J1[iss]", false}, {"@J1[id]", true},  {"@M1[id]", false}, {"@Z1[ig]", false},
        {"@M1[vth]", true},  {"@R1[i]", true},   {"@q1[ie]", true}, // the searches are case-sensitive
    };
    for (const DeliverCase& c : vectors)
        EXPECT_EQ(AcDeliverable(c.name), c.delivered) << c.name;
}

TEST(MeasureWizardNames, ListsOfThePages)
{
    const std::vector<std::string> entries = ScriptPageEntries();
    // Ten measuring functions at 0 to 9, the two cursor functions at 10 and 11, and 29 further
    // functions from 12 on make 41 entries. The checks below pin the borders between the groups.
    ASSERT_EQ(entries.size(), 10u + 2u + 29u);
    EXPECT_EQ(entries.front(), "Mean");
    EXPECT_EQ(entries[9], "FinalValue");
    EXPECT_EQ(entries[10], "getCursorX");
    EXPECT_EQ(entries[11], "getCursorY");
    EXPECT_EQ(entries[12], "mag");
    EXPECT_EQ(entries.back(), "differentiate");
    EXPECT_STREQ(CursorFunctionNames[0], "homeCursors");
    EXPECT_STREQ(CursorFunctionNames[kCursorFunctionCount - 1], "getCursorY");

    std::string script = "homeCursors";
    // The line break goes in front of the added line and none follows it, so the script has no
    // open last line while it is being put together.
    AppendScriptLine(script, "setCursor");
    EXPECT_EQ(script, "homeCursors\r\nsetCursor");
}

TEST(MeasureWizardStart, TheSelectedTestConfigurationPreselectsAndTheAnalysisAllowsTheMethods)
{
    WizardDrawing w;
    // This record stands at position 1, after the one for (0, "Setup1"), and it is this position
    // that the wizards below are started with.
    w.AddSimulation(1, "Fast");
    TableWizardSetups setups;
    setups.configurations = {
        WizardConfig("Alternate", 1, {{"Fast", {false, true, true, false}}, {"Slow", {true, true, true, true}}}),
        WizardConfig("Main", 0, {{"Setup1", {true, false, false, true}}}),
    };
    // An analysis that the set-up declares is kept; otherwise the first declared one is taken,
    // which for "Fast" is DC. OP leads to the vector method and DC to the function method.
    struct Case {
        int analysis;
        int expectAnalysis;
        MeasureMethod method;
        bool vector, function;
    };
    // Set-up "Fast" declares DC and OP only.
    const Case cases[] = {
        {kDC, kDC, MeasureMethod::Function, false, true},   {kOP, kOP, MeasureMethod::Vector, true, false},
        {kAC, kDC, MeasureMethod::Function, false, true},   // not declared: the first declared one
        {kTRAN, kDC, MeasureMethod::Function, false, true}, //
        {4, kDC, MeasureMethod::Function, false, true},
    };
    for (const Case& c : cases) {
        MeasureWizard wizard(w.doc, setups, {c.analysis, 1});
        const StartPageState& s = wizard.start();
        // This is an index into the offered list, not a configuration number: "Alternate" has
        // number 1 but stands first in the table.
        EXPECT_EQ(s.configuration, 0) << c.analysis;
        EXPECT_EQ(s.setups, (std::vector<std::string>{"Fast", "Slow"}));
        EXPECT_EQ(s.setupText, "Fast");
        EXPECT_EQ(s.analysisEnabled, (std::array<bool, 4>{false, true, true, false})) << c.analysis;
        EXPECT_EQ(s.analysis, c.expectAnalysis) << c.analysis;
        EXPECT_EQ(s.method, c.method) << c.analysis;
        EXPECT_EQ(s.vectorEnabled, c.vector) << c.analysis;
        EXPECT_EQ(s.functionEnabled, c.function) << c.analysis;
        EXPECT_FALSE(s.nameEditable);
        EXPECT_TRUE(s.name.empty());
    }

    // Switching analyses moves between Vector and Function; a greyed one is
    // not taken.
    MeasureWizard wizard(w.doc, setups, {kDC, 1});
    // An operating point allows vectors only, so the method changes along with the analysis, and
    // the function method asked for next is ignored without a message.
    wizard.ChooseAnalysis(kOP);
    EXPECT_EQ(wizard.start().method, MeasureMethod::Vector);
    EXPECT_TRUE(wizard.start().vectorEnabled);
    EXPECT_FALSE(wizard.start().functionEnabled);
    wizard.ChooseMethod(MeasureMethod::Function);
    EXPECT_EQ(wizard.start().method, MeasureMethod::Vector);
    wizard.ChooseAnalysis(kAC);
    // "Fast" does not declare AC, so the request is dropped and OP stays.
    EXPECT_EQ(wizard.start().analysis, kOP);
    wizard.ChooseAnalysis(kDC);
    EXPECT_EQ(wizard.start().method, MeasureMethod::Function);

    // Another configuration lists its set-ups and keeps the chosen name when
    // it has it, else takes the first; the analyses follow the set-up.
    wizard.SelectSetup(1);
    EXPECT_EQ(wizard.start().setupText, "Slow");
    EXPECT_EQ(wizard.start().analysisEnabled, (std::array<bool, 4>{true, true, true, true}));
    // Index 1 is "Main", which has no "Slow", so its first set-up is taken. DC is not declared
    // there either, and the choice falls to AC, the first that is.
    wizard.SelectConfiguration(1);
    EXPECT_EQ(wizard.start().setups, std::vector<std::string>{"Setup1"});
    EXPECT_EQ(wizard.start().setupText, "Setup1");
    EXPECT_EQ(wizard.start().analysisEnabled, (std::array<bool, 4>{true, false, false, true}));
    EXPECT_EQ(wizard.start().analysis, kAC);
    // A typed set-up that is not listed greys every analysis out.
    wizard.TypeSetup("Other");
    // -1 stands for a typed name outside the list. The chosen analysis stays AC even though no
    // button is enabled.
    EXPECT_EQ(wizard.start().setup, -1);
    EXPECT_EQ(wizard.start().analysisEnabled, (std::array<bool, 4>{}));
    EXPECT_EQ(wizard.start().analysis, kAC);

    // Without a test configuration nothing is chosen.
    MeasureWizard none(w.doc, setups, {kAC, -1});
    // A start position of -1 stands for no record, so no configuration is preselected and there
    // are no set-ups to offer.
    EXPECT_EQ(none.start().configuration, -1);
    EXPECT_TRUE(none.start().setups.empty());
    EXPECT_EQ(none.start().analysisEnabled, (std::array<bool, 4>{}));
}

TEST(MeasureWizardStart, AScriptNameWaitsWhileAnotherMethodIsChosenAndMustBeGiven)
{
    WizardDrawing w;
    TableWizardSetups setups;
    setups.configurations = {WizardConfig("Main", 0, {{"Setup1", {true, false, true, true}}})};
    // StartNext makes the chosen configuration current through the table, which needs the document
    // for that; the vector list checked at the end depends on it.
    setups.doc = &w.doc;
    platform::ScopedRecordingMessages messages;
    MeasureWizard wizard(w.doc, setups, {kTRAN, 0});
    // A name is accepted only while the script method is chosen, so this one is dropped and does
    // not show up later.
    wizard.SetName("ignored");
    EXPECT_TRUE(wizard.start().name.empty());
    wizard.ChooseMethod(MeasureMethod::Script);
    EXPECT_TRUE(wizard.start().nameEditable);
    // The name is still empty here, so the page refuses. The message count of one is checked again
    // after the later success to show that nothing more was reported.
    EXPECT_FALSE(wizard.StartNext());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Scripts must be named");
    EXPECT_EQ(messages.shown[0].caption, "");
    EXPECT_EQ(messages.shown[0].style, platform::mb::Ok | platform::mb::IconError);

    // From here the name is put aside when another method is chosen and comes back with the script
    // method, even after a change of analysis and two other methods in between.
    wizard.SetName("gain");
    wizard.ChooseMethod(MeasureMethod::Function);
    EXPECT_TRUE(wizard.start().name.empty());
    EXPECT_FALSE(wizard.start().nameEditable);
    wizard.ChooseMethod(MeasureMethod::Function); // a second click keeps the waiting name
    wizard.ChooseAnalysis(kOP);
    wizard.ChooseMethod(MeasureMethod::Vector);
    wizard.ChooseMethod(MeasureMethod::Script);
    EXPECT_EQ(wizard.start().name, "gain");
    EXPECT_TRUE(wizard.StartNext());
    EXPECT_EQ(messages.shown.size(), 1u);
    // The name given on the first page becomes the left side of the script's first line.
    EXPECT_EQ(wizard.InitialScript(), "gain = ???");
    // The chosen configuration is now current with its vector list loaded.
    EXPECT_EQ(w.doc.selectedConfig, 0);
    EXPECT_NE(w.doc.VectorListOf(0), nullptr);
}

TEST(MeasureWizardStart, NextNeedsAnAnalysisAndASetup)
{
    WizardDrawing w;
    TableWizardSetups setups;
    setups.doc = &w.doc;
    // The set-up declares nothing, so the cases show what the first page asks for by itself: an
    // analysis number from 0 to 3 and a set-up name that is not empty. Whether the set-up declares
    // the analysis is not asked until the wizard finishes.
    setups.configurations = {WizardConfig("Main", 0, {{"Setup1", {false, false, false, false}}})};
    struct Case {
        int analysis;
        const char* setup; // typed; null: the listed one
        const char* message;
    };
    const Case cases[] = {
        {4, nullptr, "An analysis must be selected!"},
        {kAC, "", "A Simulation setup must be selected!"},
        {kAC, nullptr, nullptr},
        {kAC, "Typed", nullptr},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so the counts below start from zero.
        platform::ScopedRecordingMessages messages;
        MeasureWizard wizard(w.doc, setups, {c.analysis, 0});
        if (c.setup)
            wizard.TypeSetup(c.setup);
        EXPECT_EQ(wizard.StartNext(), c.message == nullptr) << c.analysis;
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, c.message);
            EXPECT_EQ(messages.shown[0].style, platform::mb::Ok | platform::mb::IconError);
        } else {
            EXPECT_TRUE(messages.shown.empty());
            // Passing the first page also stores the analysis in the document.
            EXPECT_EQ(w.doc.measureAnalysis, c.analysis);
        }
    }
}

TEST(MeasureWizardStart, PagesFollowTheAnalysisAndTheMethod)
{
    WizardDrawing w;
    TableWizardSetups setups;
    setups.configurations = {WizardConfig("Main", 0, {{"Setup1", {true, true, true, true}}})};
    struct Case {
        int analysis;
        MeasureMethod method;
        std::vector<WizardPage> pages;
    };
    using P = WizardPage;
    // An operating point skips the cursor page for both methods. The others go through it first,
    // and the function method then has a page of its own for AC.
    const Case cases[] = {
        {kOP, MeasureMethod::Vector, {P::Start, P::Vectors, P::Finished}},
        {kOP, MeasureMethod::Script, {P::Start, P::Script, P::Finished}},
        {kAC, MeasureMethod::Function, {P::Start, P::Cursor, P::AcFunction, P::Finished}},
        {kDC, MeasureMethod::Function, {P::Start, P::Cursor, P::Function, P::Finished}},
        {kTRAN, MeasureMethod::Function, {P::Start, P::Cursor, P::Function, P::Finished}},
        {kTRAN, MeasureMethod::Script, {P::Start, P::Cursor, P::Script, P::Finished}},
    };
    for (const Case& c : cases) {
        MeasureWizard wizard(w.doc, setups, {c.analysis, 0});
        // Only the script method has to be chosen here, since the analysis by itself gives the
        // vector or function method. The name must follow the choice, or it would be ignored.
        if (c.method == MeasureMethod::Script) {
            wizard.ChooseMethod(MeasureMethod::Script);
            wizard.SetName("s");
        }
        EXPECT_EQ(wizard.start().method, c.method);
        std::vector<WizardPage> pages{P::Start};
        // The limit of eight ends the loop if the pages never reach the last one; the longest
        // expected path has four.
        while (pages.back() != P::Finished && pages.size() < 8)
            pages.push_back(wizard.NextPage(pages.back()));
        EXPECT_EQ(pages, c.pages) << c.analysis;
    }
}

TEST(MeasureWizardFinish, AnAcFunctionTestOverFiveVectors)
{
    WizardDrawing w;
    WizardTree t(w.doc);
    MeasureWizard wizard(w.doc, t.setups, {kAC, 0});
    EXPECT_EQ(wizard.start().configurations.size(), 1u); // "Alternate" has no test configuration
    EXPECT_EQ(wizard.start().setupText, "Setup1");
    EXPECT_EQ(wizard.start().analysisEnabled, (std::array<bool, 4>{true, false, false, true}));
    // Set before the test exists; the wizard carries it along and Finish writes it to the test as
    // 1.
    wizard.SetReportAlarm(true);
    ASSERT_TRUE(wizard.StartNext());
    ASSERT_EQ(wizard.NextPage(WizardPage::Start), WizardPage::Cursor);
    // The cursor script begins with "homeCursors", so this becomes its second line; the stored
    // text also gets a closing line break.
    wizard.AppendToCursorScript("setCursor");
    ASSERT_EQ(wizard.NextPage(WizardPage::Cursor), WizardPage::AcFunction);
    const std::vector<WizardVector> listed = wizard.Vectors(WizardPage::AcFunction);
    // Powers are left out for AC.
    for (const auto& v : listed)
        EXPECT_EQ(v.name.find("[p]"), std::string::npos) << v.name;
    // Checked before the first five are copied, since taking them from a shorter list would run
    // past its end.
    ASSERT_GE(listed.size(), 5u) << ::testing::PrintToString(VectorNamesOf(listed));
    const std::vector<WizardVector> chosen(listed.begin(), listed.begin() + 5);
    // The function's number is also the kind stored with the finished test, so 4 is expected again
    // below.
    wizard.ChooseFunction(4);
    wizard.ChooseAcProperty(AcProperty::Phase);
    ASSERT_TRUE(wizard.FinishFunction(chosen));

    // Taken right before Finish, so the rise counts only what Finish itself marks.
    const std::uint32_t marksBefore = static_cast<std::uint32_t>(w.d.fake->dirtyMarks);
    const MeasureWizardResult result = wizard.Finish();
    ASSERT_EQ(result.outcome, WizardOutcome::Added);
    EXPECT_GT(static_cast<std::uint32_t>(w.d.fake->dirtyMarks), marksBefore);
    EXPECT_EQ(result.simulation, 0);
    EXPECT_EQ(result.analysis, kAC);
    EXPECT_EQ(w.doc.currentSimulation, 0);
    EXPECT_EQ(w.doc.pageRefresh.vectors, 1);
    Simulation& simulation = *w.doc.simulations.front();
    SimRun* run = simulation.GetRun(kAC);
    ASSERT_EQ(run->tests.size(), 1u);
    CTest& test = *run->tests[0];
    EXPECT_EQ(result.test, &test);
    // The position of the test within its run is, with the record and the analysis, what finds its
    // node in the tree later.
    EXPECT_EQ(result.testPosition, 0);
    EXPECT_EQ(test.name, "RMS(ph(-))");
    EXPECT_EQ(test.userName, "RMS(ph(-))");
    EXPECT_EQ(test.kind, 4);
    EXPECT_EQ(test.reportAlarm, 1);
    EXPECT_EQ(test.owner, &simulation);
    EXPECT_EQ(test.ownerRun, run);
    EXPECT_EQ(test.cursorScript.text, "homeCursors\r\nsetCursor\r\n");
    ASSERT_EQ(test.measurements.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const CMeasure& m = *test.measurements[i];
        // The stored index is the vector's position in the document's list, which need not be its
        // row on the page.
        EXPECT_EQ(m.vectorIndex, chosen[i].position) << i;
        EXPECT_EQ(m.test, &test) << i;
        // The expected limits are worked out afresh from the vector's name, because RMS yields a
        // value of the vector's own sort and not a time.
        const CMeasure wanted = WizardLimitsOf(chosen[i].name);
        EXPECT_DOUBLE_EQ(m.relativeHigh, wanted.relativeHigh) << chosen[i].name;
        EXPECT_DOUBLE_EQ(m.absoluteHigh, wanted.absoluteHigh) << chosen[i].name;
    }
    // The tree shows the new test with its five measurements.
    EXPECT_LT(t.tree.FindTest(0, kAC, 0), 0);
    // The tree does not follow the document by itself: the lookup just before finds no node, and
    // only this refresh brings the test in.
    const MeasureTreeChanges changes = RefreshTreeAfterWizard(t.tree, result, "Main", "Setup1");
    EXPECT_FALSE(changes.Empty());
    const int node = t.tree.FindTest(result.simulation, result.analysis, result.testPosition);
    ASSERT_GE(node, 0);
    EXPECT_EQ(t.tree.node(node).text, "RMS(ph(-))");
    EXPECT_EQ(t.tree.node(node).children.size(), 5u);
    // The measurement script writes the function over each vector.
    EXPECT_EQ(FormatMeasureCall(test.name, "V(out)"), "RMS(ph(V(out)))");
}

TEST(MeasureWizardFinish, TimeFunctionsTakeTheirLimitsFromTheirNameOthersFromEachVector)
{
    struct Case {
        int analysis;
        int function;
        bool fromTestName;
    };
    // Functions 9 and 10 give times, so their limits must come from the test's name for TRAN and
    // AC alike. Functions 6 and 3 take them from the vector.
    const Case cases[] = {{kTRAN, 9, true}, {kTRAN, 10, true}, {kTRAN, 6, false}, {kAC, 9, true}, {kAC, 3, false}};
    for (const Case& c : cases) {
        // Built anew for each case, so no test of an earlier case is in the run.
        WizardDrawing w;
        WizardTree t(w.doc);
        MeasureWizard wizard(w.doc, t.setups, {c.analysis, 0});
        ASSERT_TRUE(wizard.StartNext());
        // The next page depends on the choices made and not on the pages shown before, so the
        // cursor page need not be gone through.
        const WizardPage page = wizard.NextPage(WizardPage::Cursor);
        const std::vector<WizardVector> listed = wizard.Vectors(page);
        // A current's limits differ from a time's, so the source shows.
        const auto current =
            std::find_if(listed.begin(), listed.end(), [](const WizardVector& v) { return v.name.rfind("@", 0) == 0; });
        ASSERT_NE(current, listed.end()) << ::testing::PrintToString(VectorNamesOf(listed));
        wizard.ChooseFunction(c.function);
        ASSERT_TRUE(wizard.FinishFunction({*current}));
        const MeasureWizardResult result = wizard.Finish();
        ASSERT_EQ(result.outcome, WizardOutcome::Added);
        const CMeasure& m = *result.test->measurements.at(0);
        const int category = ClassifyVectorName(c.fromTestName ? result.test->name : current->name);
        // Category 7 for the time name against 4 for the current shows that the two sources are
        // told apart; with equal categories the limit checks would prove nothing.
        EXPECT_EQ(category, c.fromTestName ? 7 : 4) << result.test->name;
        const CMeasure wanted = WizardLimitsOf(c.fromTestName ? result.test->name : current->name);
        EXPECT_DOUBLE_EQ(m.relativeHigh, wanted.relativeHigh) << result.test->name;
        EXPECT_DOUBLE_EQ(m.absoluteLow, wanted.absoluteLow) << result.test->name;
    }
}

TEST(MeasureWizardFinish, OperatingPointAndScriptTests)
{
    WizardDrawing w;
    // Added before the tree is built, so that the set-up is listed with OP as well.
    w.d.fake->analyses["OP"] = ".op";
    WizardTree t(w.doc);
    {
        MeasureWizard wizard(w.doc, t.setups, {kOP, 0});
        ASSERT_TRUE(wizard.StartNext());
        ASSERT_EQ(wizard.NextPage(WizardPage::Start), WizardPage::Vectors);
        const std::vector<WizardVector> listed = wizard.Vectors(WizardPage::Vectors);
        ASSERT_GE(listed.size(), 2u);
        // Handed over in reverse on purpose: the wizard keeps the order it is given, so the second
        // listed vector becomes the first measurement.
        ASSERT_TRUE(wizard.FinishVectors({listed[1], listed[0]}));
        const MeasureWizardResult result = wizard.Finish();
        ASSERT_EQ(result.outcome, WizardOutcome::Added);
        const CTest& test = *result.test;
        EXPECT_EQ(test.kind, 1);
        EXPECT_EQ(test.name, "OperatingPoint");
        EXPECT_EQ(test.userName, "OperatingPoint");
        // The path of an operating point has no cursor page, so no cursor script is stored, not
        // even the opening "homeCursors".
        EXPECT_TRUE(test.cursorScript.text.empty());
        ASSERT_EQ(test.measurements.size(), 2u);
        EXPECT_EQ(test.measurements[0]->vectorIndex, listed[1].position);
        EXPECT_EQ(test.measurements[1]->vectorIndex, listed[0].position);
    }
    struct ScriptCase {
        int analysis;
        const char* cursor; // the stored cursor script
    };
    // With TRAN the default cursor script is stored although the test never touches the cursor
    // page; with OP it stays empty.
    const ScriptCase scripts[] = {{kOP, ""}, {kTRAN, "homeCursors\r\n"}};
    for (const ScriptCase& c : scripts) {
        MeasureWizard wizard(w.doc, t.setups, {c.analysis, 0});
        wizard.ChooseMethod(MeasureMethod::Script);
        wizard.SetName("gain");
        ASSERT_TRUE(wizard.StartNext());
        std::string script = wizard.InitialScript();
        EXPECT_EQ(script, "gain = ???");
        // The blank before the line break and the empty line at the end are there to be trimmed; a
        // print line for the test's name is then added, giving two lines.
        script = "gain = V(out)/V(in) \r\n\r\n";
        wizard.FinishScript(script);
        EXPECT_EQ(wizard.measurementScript(), "gain = V(out)/V(in)\r\nprint gain\r\n");
        const MeasureWizardResult result = wizard.Finish();
        ASSERT_EQ(result.outcome, WizardOutcome::Added);
        const CTest& test = *result.test;
        EXPECT_EQ(test.kind, 2);
        EXPECT_EQ(test.name, "gain");
        EXPECT_EQ(test.userName, "gain");
        EXPECT_EQ(test.cursorScript.text, c.cursor) << c.analysis;
        // The vector names are kept as references, so they follow a rename.
        EXPECT_EQ(test.measurementScript.text.find("V(out)"), std::string::npos) << test.measurementScript.text;
        // The references in the stored script mean something only together with this list, so it
        // is needed to turn the script back into text.
        VectorList* vectors = w.doc.VectorListOf(0);
        ASSERT_NE(vectors, nullptr);
        EXPECT_EQ(test.measurementScript.GetText(vectors->references, &w.doc), "gain = V(out)/V(in)\r\nprint gain\r\n");
        // A script test gets exactly one measurement, and its index of -1 says that it belongs to
        // no single vector.
        ASSERT_EQ(test.measurements.size(), 1u);
        EXPECT_EQ(test.measurements[0]->vectorIndex, -1);
        EXPECT_EQ(test.measurements[0]->test, &test);
    }
}

TEST(MeasureWizardFinish, ASetupWithoutTheAnalysisWarnsAndBuildsNoTest)
{
    WizardDrawing w;
    // The last argument places this resistor in configuration 1, so that "Alternate" has vectors
    // to choose from.
    AddPart(w.d, "R", "1k", {"a", "b"}, 1);
    w.AddSimulation(1, "Setup1");
    WizardTree t(w.doc);
    platform::ScopedRecordingMessages messages;
    MeasureWizard wizard(w.doc, t.setups, {kTRAN, 0});
    // Index 0 is "Alternate", because the tree's configurations are listed by name; the wizard
    // itself was started on the record for "Main".
    wizard.SelectConfiguration(0);
    EXPECT_EQ(wizard.start().configurations[0].name, "Alternate");
    // A set-up name typed in that the drawing does not know.
    wizard.TypeSetup("Other");
    // A typed name passes the first page. The missing analysis comes to light only in Finish,
    // which asks at that moment, so removing TRAN after this step still counts.
    ASSERT_TRUE(wizard.StartNext());
    wizard.ChooseFunction(6);
    const std::vector<WizardVector> vectors = wizard.Vectors(WizardPage::Function);
    ASSERT_FALSE(vectors.empty());
    ASSERT_TRUE(wizard.FinishFunction({vectors[0]}));
    // The fake drawing's set-ups share one list of analyses: without TRAN
    // now, "Other" does not declare it.
    w.d.fake->analyses.erase("TRAN");
    // The old count is also the position the appended record gets, which is compared with the
    // result below.
    const std::size_t before = w.doc.simulations.size();
    const MeasureWizardResult result = wizard.Finish();
    EXPECT_EQ(result.outcome, WizardOutcome::AnalysisNotDeclared);
    EXPECT_EQ(result.test, nullptr);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Analysis for <TRAN> has not been declared \nin Simulation setup <Other>");
    EXPECT_EQ(messages.shown[0].caption, "");
    EXPECT_EQ(messages.shown[0].style, platform::mb::Ok | platform::mb::IconWarning);
    // The record for the pair was added and stays, without a test.
    ASSERT_EQ(w.doc.simulations.size(), before + 1);
    const Simulation& added = *w.doc.simulations.back();
    EXPECT_EQ(added.configNumber, 1);
    EXPECT_EQ(added.setupName, "Other");
    EXPECT_EQ(result.simulation, static_cast<int>(before));
    // All records are searched, so a test put under the wrong configuration or set-up would be
    // noticed too.
    for (const auto& s : w.doc.simulations)
        for (const auto& r : s->runs)
            EXPECT_TRUE(r->tests.empty());
    EXPECT_EQ(result.analysis, kTRAN);

    // Declared after all, the typed set-up's new test configuration comes
    // into the tree with a rebuild.
    w.d.fake->analyses["TRAN"] = ".tran 1u 1m";
    // The new name is added to the drawing's set-ups as well; the rebuilt tree shows the record
    // under a set-up the drawing knows.
    w.d.fake->setupName = "Setup1\nOther\n";
    // The same wizard is finished a second time with its choices intact. The record left by the
    // failed attempt is found again and used, so the position stays the same.
    const MeasureWizardResult again = wizard.Finish();
    ASSERT_EQ(again.outcome, WizardOutcome::Added);
    EXPECT_EQ(again.simulation, result.simulation);
    EXPECT_LT(t.tree.FindAnalysis(again.simulation, kTRAN), 0);
    RefreshTreeAfterWizard(t.tree, again, "Main", "Setup1");
    ASSERT_GE(t.tree.FindTest(again.simulation, kTRAN, again.testPosition), 0);
    // Outside AC a function's name stands alone, without a property or a dash, so function 6 gives
    // just "Max".
    EXPECT_EQ(t.tree.node(t.tree.FindTest(again.simulation, kTRAN, again.testPosition)).text, "Max");

    // The table's answer is the one taken, whatever the drawing says.
    TableWizardSetups table;
    table.doc = &w.doc;
    // This table declares AC only, while the drawing has AC and TRAN again. TRAN is therefore
    // refused as a choice, and the test is built for AC.
    table.configurations = {WizardConfig("Main", 0, {{"Setup1", {true, false, false, false}}})};
    MeasureWizard listed(w.doc, table, {kAC, 0});
    ASSERT_TRUE(listed.StartNext());
    listed.ChooseAnalysis(kTRAN); // greyed: stays AC
    ASSERT_TRUE(listed.FinishFunction({vectors[0]}));
    EXPECT_EQ(listed.Finish().outcome, WizardOutcome::Added);
}

TEST(MeasureWizardFinish, RefusalsKeepTheLastPageOpen)
{
    WizardDrawing w;
    WizardTree t(w.doc);
    platform::ScopedRecordingMessages messages;
    MeasureWizard wizard(w.doc, t.setups, {kTRAN, 0});
    ASSERT_TRUE(wizard.StartNext());
    const std::vector<WizardVector> vectors = wizard.Vectors(WizardPage::Function);
    ASSERT_FALSE(vectors.empty());
    // Numbers 1 and 2 are the kinds of the operating-point and script tests, so the functions
    // begin at 3 with "Mean"; that is why 2 is refused below as no function.
    EXPECT_EQ(wizard.functionKind(), 11); // "InitialValue" at start
    EXPECT_FALSE(wizard.FinishFunction({}));
    wizard.ChooseFunction(2);
    EXPECT_FALSE(wizard.FinishFunction(vectors));
    EXPECT_FALSE(wizard.FinishVectors({}));
    // The messages are listed in the order of the three refused calls. The last one differs in its
    // caption and has no error icon.
    const std::vector<platform::RecordingMessageService::Message> want = {
        {"Vector selections are required!", "", platform::mb::Ok | platform::mb::IconError},
        {"A function must be selected!", "", platform::mb::Ok | platform::mb::IconError},
        {"If no vectors are selected, you must click \"Cancel\"", "Dravmont", platform::mb::Ok},
    };
    ASSERT_EQ(messages.shown.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(messages.shown[i].text, want[i].text);
        EXPECT_EQ(messages.shown[i].caption, want[i].caption);
        EXPECT_EQ(messages.shown[i].style, want[i].style);
    }
    // Each refusal leaves the document as it was, and Finish was never called, so the record has
    // no measurements.
    EXPECT_EQ(w.doc.simulations.front()->MeasurementCount(), 0);
}

TEST(MeasureWizardDocument, TestConfigurationsAreFoundReusedOrAppended)
{
    WizardDrawing w;
    // A record with configuration -1 and set-up number -1 counts as free. It stands at position 1,
    // behind the one for (0, "Setup1").
    w.AddSimulation(-1, "free").setupNumber = -1;
    struct Case {
        int config;
        const char* setup;
        int position;
        std::size_t count;
    };
    // The cases build on one another in one document. The second fills the free record, so the
    // third finds none left and appends at position 2; "setup1" differs in case from "Setup1" and
    // is appended at 3.
    const Case cases[] = {
        {0, "Setup1", 0, 2}, // found
        {1, "Setup1", 1, 2}, // the free record is taken
        {1, "Fast", 2, 3},   // appended
        {1, "Setup1", 1, 3}, // found again
        {0, "setup1", 3, 4}, // the set-up name is compared exactly
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindOrAddSimulation(w.doc, c.config, c.setup), c.position) << c.config << c.setup;
        // The record becomes the current one in each case, whether it was found, taken over or
        // added.
        EXPECT_EQ(w.doc.currentSimulation, c.position);
        EXPECT_EQ(w.doc.simulations.size(), c.count);
        const Simulation& s = **std::next(w.doc.simulations.begin(), c.position);
        EXPECT_EQ(s.configNumber, c.config);
        EXPECT_EQ(s.setupName, c.setup);
    }
}

TEST(MeasureWizardDocument, TheTreeSetupsAndTheVectorsOfTheLoadedConfiguration)
{
    WizardDrawing w;
    w.AddSimulation(1, "Setup1");
    w.d.fake->configs[2] = {"Bench", {}};
    w.AddSimulation(2, "Setup1");
    w.AddSimulation(2, "Gone"); // a set-up the drawing no longer has
    // A DC test of a set-up that no longer declares DC: shown for deleting,
    // never offered.
    auto dcTest = std::make_unique<CTest>();
    // The test is put straight into the run, because the wizard would not build one for an
    // analysis that is not declared.
    dcTest->name = dcTest->userName = "Max";
    dcTest->measurements.push_back(std::make_unique<CMeasure>());
    w.doc.simulations.front()->GetRun(kDC)->tests.push_back(std::move(dcTest));
    WizardTree t(w.doc);
    ASSERT_GE(t.tree.FindAnalysis(0, kDC), 0);
    // The node is in the tree because of its test, and this flag marks that the set-up lacks the
    // analysis. The wizard's list must leave it out, as the arrays below show.
    EXPECT_FALSE(t.tree.node(t.tree.FindAnalysis(0, kDC)).inSetup);
    const std::vector<WizardConfiguration> configurations = t.setups.Configurations();
    // The order is by name, not by number: "Alternate" is 1, "Bench" is 2 and "Main", last, is 0.
    ASSERT_EQ(configurations.size(), 3u);
    EXPECT_EQ(configurations[0].name, "Alternate");
    EXPECT_EQ(configurations[0].number, 1);
    EXPECT_EQ(configurations[1].name, "Bench");
    EXPECT_EQ(configurations[1].number, 2);
    EXPECT_EQ(configurations[2].name, "Main");
    // "Gone" has a record in this configuration but is not among the drawing's set-ups, so only
    // "Setup1" is offered.
    ASSERT_EQ(configurations[1].setups.size(), 1u);
    EXPECT_EQ(configurations[1].setups[0].name, "Setup1");
    const std::array<bool, 4> acAndTran{true, false, false, true};
    EXPECT_EQ(configurations[1].setups[0].analyses, acAndTran);
    ASSERT_EQ(configurations[2].setups.size(), 1u);
    EXPECT_EQ(configurations[2].setups[0].analyses, acAndTran);
    EXPECT_FALSE(t.setups.SetupDeclares(0, "Setup1", kDC));
    EXPECT_TRUE(t.setups.SetupDeclares(0, "Setup1", kTRAN));

    // The configuration is made current first, so that its vector list is loaded before it is
    // fetched and changed.
    w.doc.SelectConfig(0);
    VectorList* list = w.doc.VectorListOf(0);
    ASSERT_NE(list, nullptr);
    // A reference that cannot be bound in the loaded configuration is not
    // listed and stays in the list, so the positions after it keep naming
    // their vectors.
    const int elsewhere = AddPart(w.d, "R", "5k", {"x", "y"}, 1);
    auto stray = std::make_unique<ScriptVec>();
    stray->partIndex = elsewhere;
    stray->row = 0;
    stray->name = "@R9[i]";
    // Put at the very front, so every other vector moves up by one position. A listing that
    // counted only the names it shows would then be off by one.
    list->references.insert(list->references.begin(), std::move(stray));
    const std::size_t count = list->references.size();
    const std::vector<WizardVector> every = ListWizardVectors(w.doc, VectorListing::EveryNamed);
    // Making the list must not remove the stray reference, since stored measurements refer to
    // vectors by position.
    EXPECT_EQ(list->references.size(), count);
    for (const WizardVector& v : every) {
        // Position 0 is the stray one and may not appear. Looking each of the others up by its
        // position must give back the listed name.
        EXPECT_NE(v.position, 0) << v.name;
        EXPECT_EQ(list->GetVector(v.position, w.doc, -1)->GetVectorName(&w.doc), v.name);
    }
    EXPECT_TRUE(std::is_sorted(every.begin(), every.end(),
                               [](const WizardVector& a, const WizardVector& b) { return a.position < b.position; }));
    // The vector page lists a name once.
    const std::vector<WizardVector> distinct = ListWizardVectors(w.doc, VectorListing::DistinctNames);
    std::vector<std::string> names = VectorNamesOf(distinct);
    // Sorted first, because the search that follows compares neighbours only and would miss equal
    // names that stand apart.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

namespace {

using korvalen::FindControl;

// Finds the button by its control number. A missing one ends only this helper, so the calling page
// function carries on and the test is marked as failed.
void WizardClick(const QDialog& page, int id)
{
    auto* button = FindControl<QAbstractButton>(page, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Chooses an entry of a combo box as the user does.
void WizardChoose(const QDialog& page, int id, const QString& text)
{
    auto* combo = FindControl<QComboBox>(page, id);
    ASSERT_NE(combo, nullptr) << id;
    // The search gives -1 for a text that is not in the list, and the check stops the helper
    // before such an index is set.
    const int at = combo->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    combo->setCurrentIndex(at);
    // Qt does not emit this signal when the index is set from code, so the page would not learn of
    // the choice without it.
    emit combo->activated(at);
}

// Looks by the visible caption instead of a control number and gives null when no radio button has
// it.
QRadioButton* WizardRadio(const QDialog& page, const QString& caption)
{
    for (auto* radio : page.findChildren<QRadioButton*>())
        if (radio->text() == caption)
            return radio;
    return nullptr;
}

} // namespace

namespace {

// The pages of an AC test of "RMS" of the phase over the first five vectors,
// as the user goes through them; the titles of the pages shown are noted.
int WizardRmsOfPhasePages(QDialog& page, std::vector<std::string>* titles)
{
    // A null pointer is allowed for callers that do not want the titles.
    if (titles)
        titles->push_back(page.windowTitle().toStdString());
    // One function serves all the pages, and the class of the dialog tells which one is open. The
    // controls are checked before anything is clicked, so they show what the wizard itself set.
    if (auto* start = dynamic_cast<CMeasWizardStartDlg*>(&page)) {
        EXPECT_TRUE(FindControl<QRadioButton>(page, CMeasWizardStartDlg::kAnalysisRadios[kAC])->isChecked());
        EXPECT_FALSE(FindControl<QRadioButton>(page, CMeasWizardStartDlg::kAnalysisRadios[kOP])->isEnabled());
        EXPECT_FALSE(FindControl<QRadioButton>(page, CMeasWizardStartDlg::kVector)->isEnabled());
        EXPECT_TRUE(FindControl<QRadioButton>(page, CMeasWizardStartDlg::kFunction)->isChecked());
        EXPECT_EQ(FindControl<QComboBox>(page, CMeasWizardStartDlg::kSetup)->currentText(), "Setup1");
        WizardClick(*start, wizardid::kOk);
    } else if (dynamic_cast<CCursorWizardDlg*>(&page)) {
        auto* script = FindControl<QPlainTextEdit>(page, wizardid::kScriptText);
        // The text box shows plain line feeds, while the finished test stores a carriage return
        // and a line feed for each line.
        EXPECT_EQ(script->toPlainText(), "homeCursors");
        WizardChoose(page, wizardid::kFunctionsCombo, "setCursor");
        EXPECT_EQ(script->toPlainText(), "homeCursors\nsetCursor");
        WizardClick(page, wizardid::kOk);
    } else if (dynamic_cast<CMeasWizardAcFunctionDlg*>(&page)) {
        auto* functions = FindControl<QComboBox>(page, CMeasWizardFunctionDlg::kFunctions);
        EXPECT_EQ(functions->currentText(), "InitialValue");
        // Twelve functions: the ten measuring ones and the two that read a cursor.
        EXPECT_EQ(functions->count(), 12);
        functions->setCurrentIndex(functions->findText("RMS"));
        WizardRadio(page, "Phase")->click();
        auto* list = FindControl<QListWidget>(page, wizardid::kVectorList);
        EXPECT_GE(list->count(), 5);
        for (int row = 0; row < list->count(); ++row)
            EXPECT_FALSE(list->item(row)->text().contains("[p]")) << list->item(row)->text().toStdString();
        // The second bound keeps a short list from giving a null item; the check on the count
        // above has then already failed the test.
        for (int row = 0; row < 5 && row < list->count(); ++row)
            list->item(row)->setSelected(true);
        WizardClick(page, wizardid::kOk);
    } else {
        // Nothing is clicked on an unknown page, so its result stays at the initial value, which
        // is that of a rejected dialog.
        ADD_FAILURE() << "unexpected page " << page.windowTitle().toStdString();
    }
    // The result takes the place of what a modal run would return, and the wizard decides by it
    // whether to go on.
    return page.result();
}

} // namespace

TEST(MeasureWizardWindows, TheAcceptanceRmsOfThePhaseOverFiveVectors)
{
    WizardDrawing w;
    std::vector<std::string> titles;
    // Stands in for the modal loop: the wizard hands over each page, and the function works it and
    // returns at once without waiting for a user.
    const auto run = [&](QDialog& page) { return WizardRmsOfPhasePages(page, &titles); };
    const MeasureWizardResult result = RunMeasureWizard(w.doc, nullptr, {kAC, 0}, run);
    // Three windows for a path of four pages: the closing step of the page order opens none. The
    // first and the last window share a title.
    EXPECT_EQ(titles, (std::vector<std::string>{"Measurement Wizard", "Cursor Wizard", "Measurement Wizard"}));
    ASSERT_EQ(result.outcome, WizardOutcome::Added);
    ASSERT_NE(result.test, nullptr);
    EXPECT_EQ(result.test->name, "RMS(ph(-))");
    EXPECT_EQ(result.test->kind, 4);
    EXPECT_EQ(result.test->measurements.size(), 5u);
    EXPECT_EQ(result.test->cursorScript.text, "homeCursors\r\nsetCursor\r\n");
    EXPECT_EQ(w.doc.simulations.front()->GetRun(kAC)->tests.size(), 1u);
}

TEST(MeasureWizardWindows, ARefusalKeepsThePageAndCancelCreatesNothing)
{
    WizardDrawing w;
    // An operating point needs this declaration, as the drawing starts with AC and TRAN only; it
    // also makes the vector method the preselected one.
    w.d.fake->analyses["OP"] = ".op";
    platform::ScopedRecordingMessages messages;
    int finishes = 0;
    std::vector<int> rowPositions;
    const auto run = [&](QDialog& page) {
        if (dynamic_cast<CMeasWizardStartDlg*>(&page)) {
            EXPECT_TRUE(FindControl<QRadioButton>(page, CMeasWizardStartDlg::kVector)->isChecked());
            EXPECT_FALSE(FindControl<QRadioButton>(page, CMeasWizardStartDlg::kFunction)->isEnabled());
            WizardClick(page, wizardid::kOk);
            return page.result();
        }
        auto* list = FindControl<QListWidget>(page, wizardid::kVectorList);
        EXPECT_NE(dynamic_cast<CMeasWizardVectorsDlg*>(&page), nullptr);
        // Pressed with nothing selected, so the page must refuse, report once and stay unaccepted.
        // The same page object is then used again for the second attempt.
        WizardClick(page, wizardid::kOk);
        ++finishes;
        EXPECT_NE(page.result(), QDialog::Accepted);
        EXPECT_EQ(messages.shown.size(), 1u);
        list->item(1)->setSelected(true);
        list->item(0)->setSelected(true);
        // Each row carries its vector's position in the document's list as user data, and the
        // measurements are compared with these numbers rather than with row numbers.
        rowPositions = {list->item(0)->data(Qt::UserRole).toInt(), list->item(1)->data(Qt::UserRole).toInt()};
        WizardClick(page, wizardid::kOk);
        return page.result();
    };
    const MeasureWizardResult result = RunMeasureWizard(w.doc, nullptr, {kOP, 0}, run);
    // One pass through the vector page is enough, as a refusal does not close it and open a new
    // one.
    EXPECT_EQ(finishes, 1);
    ASSERT_EQ(result.outcome, WizardOutcome::Added);
    EXPECT_EQ(result.test->name, "OperatingPoint");
    ASSERT_EQ(result.test->measurements.size(), 2u);
    // In list order, whatever order they were picked in.
    EXPECT_EQ(result.test->measurements[0]->vectorIndex, rowPositions.at(0));
    EXPECT_EQ(result.test->measurements[1]->vectorIndex, rowPositions.at(1));

    // Cancel on the first page and on a later one.
    for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
        int shown = 0;
        const auto cancel = [&](QDialog& page) {
            // Counts the pages from zero: with 0 the first page is cancelled, with 1 the first is
            // accepted and the cursor page cancelled.
            if (shown++ == cancelAt) {
                WizardClick(page, wizardid::kCancel);
                return page.result();
            }
            WizardClick(page, wizardid::kOk);
            return page.result();
        };
        const std::size_t records = w.doc.simulations.size();
        const MeasureWizardResult cancelled = RunMeasureWizard(w.doc, nullptr, {kTRAN, 0}, cancel);
        EXPECT_EQ(cancelled.outcome, WizardOutcome::Cancelled) << cancelAt;
        EXPECT_EQ(cancelled.test, nullptr);
        // No record may be left behind either, even when the first page had already been accepted;
        // the document gets its test only when the wizard finishes.
        EXPECT_EQ(w.doc.simulations.size(), records);
        EXPECT_TRUE(w.doc.simulations.front()->GetRun(kTRAN)->tests.empty()) << cancelAt;
    }
}

TEST(MeasureWizardWindows, AScriptTestTypedAndPickedFromTheLists)
{
    WizardDrawing w;
    const auto run = [&](QDialog& page) {
        if (dynamic_cast<CMeasWizardStartDlg*>(&page)) {
            // A set-up typed in that the tree does not list greys the
            // analyses out; typing the listed name back enables them.
            auto* setup = FindControl<QComboBox>(page, CMeasWizardStartDlg::kSetup);
            auto* tran = FindControl<QRadioButton>(page, CMeasWizardStartDlg::kAnalysisRadios[kTRAN]);
            // Setting the edit text works like typing, so the page checks the name against the
            // list at once and greys or enables the analyses.
            setup->setEditText("Other");
            EXPECT_FALSE(tran->isEnabled());
            EXPECT_EQ(setup->currentText(), "Other");
            setup->setEditText("Setup1");
            EXPECT_TRUE(tran->isEnabled());
            // The choice survived the time in which the button was greyed, so no second click on
            // TRAN is needed.
            EXPECT_TRUE(tran->isChecked());
            auto* name = FindControl<QLineEdit>(page, CMeasWizardStartDlg::kName);
            EXPECT_TRUE(name->isReadOnly());
            WizardClick(page, CMeasWizardStartDlg::kScript);
            EXPECT_FALSE(name->isReadOnly());
            name->setText("gain");
            // Setting the text from code does not emit this signal, and the page takes over the
            // name only when it arrives.
            emit name->textEdited("gain");
            // Leaving the script method empties and locks the field, yet coming back shows "gain"
            // again: the window follows the wizard's waiting name.
            WizardClick(page, CMeasWizardStartDlg::kFunction);
            EXPECT_TRUE(name->text().isEmpty());
            EXPECT_TRUE(name->isReadOnly());
            WizardClick(page, CMeasWizardStartDlg::kScript);
            EXPECT_EQ(name->text(), "gain");
        } else if (dynamic_cast<CMeasWizardScriptDlg*>(&page)) {
            auto* script = FindControl<QPlainTextEdit>(page, wizardid::kScriptText);
            EXPECT_EQ(script->toPlainText(), "gain = ???");
            // Choices from either list are added as a new line each, so the text grows to three
            // lines in the order of picking.
            WizardChoose(page, wizardid::kFunctionsCombo, "Max");
            WizardChoose(page, wizardid::kVectorsCombo, "V(out)");
            EXPECT_EQ(script->toPlainText(), "gain = ???\nMax\nV(out)");
        }
        // Shared by all the pages; the cursor page matches no branch above and is simply accepted
        // with its default script.
        WizardClick(page, wizardid::kOk);
        return page.result();
    };
    const MeasureWizardResult result = RunMeasureWizard(w.doc, nullptr, {kTRAN, 0}, run);
    ASSERT_EQ(result.outcome, WizardOutcome::Added);
    EXPECT_EQ(result.test->kind, 2);
    EXPECT_EQ(result.test->name, "gain");
    VectorList* vectors = w.doc.VectorListOf(0);
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(result.test->measurementScript.GetText(vectors->references, &w.doc),
              "gain = ???\r\nMax\r\nV(out)\r\nprint gain\r\n");
}

TEST(MeasureWizardWindows, AddOfTheMeasurementsPageShowsTheNewTest)
{
    WizardDrawing w;
    CMeasurementsPage window(w.doc);
    // Kept outside the function so that the test can compare the wizard's result with what the
    // page shows afterwards.
    MeasureWizardResult added;
    // Replaces the page's own way of running the wizard. The page's tree is passed on, so the
    // wizard offers the set-ups that the page lists.
    window.runWizard = [&](SpiceDoc& doc, const MeasureWizardStart& start) {
        added = RunMeasureWizard(doc, &window, start, window.rules().tree(),
                                 [](QDialog& page) { return WizardRmsOfPhasePages(page, nullptr); });
        return added;
    };
    // Called before the tree is used, since the analysis looked up next must already be in it.
    window.OnActivated();
    CMeasurementTreeView& view = window.treeView();
    const int analysis = window.rules().tree().FindAnalysis(0, kAC);
    ASSERT_GE(analysis, 0);
    // The selection is what Add starts from: with the AC node current, the first page opens with
    // AC checked, which the page function verifies.
    view.setCurrentItem(view.ItemOf(analysis));
    auto* add = FindControl<QPushButton>(window, CMeasurementsPage::kAdd);
    ASSERT_TRUE(add->isEnabled());
    add->click();
    ASSERT_EQ(added.outcome, WizardOutcome::Added);
    // The result names the test by record, analysis and position; the tree turns these into a node
    // and the view turns the node into the item on screen.
    const int test = window.rules().tree().FindTest(added.simulation, added.analysis, added.testPosition);
    ASSERT_GE(test, 0);
    QTreeWidgetItem* item = view.ItemOf(test);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), "RMS(ph(-))");
    EXPECT_EQ(item->childCount(), 5);
    // After Add the new test is also the selected item, not the analysis that was current before.
    EXPECT_EQ(view.currentItem(), item);
}

// The pages are widgets even when shown offscreen, and Qt requires a QApplication for those.
KORVALEN_TEST_APPLICATION(QApplication);
