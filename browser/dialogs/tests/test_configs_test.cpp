// The Test Configurations page's rules: Add refuses a pair already listed
// (without regard to case) and a missing selection; pairs are written back
// into the document's records, reusing a freed record with its runs; every
// configuration number the drawing gives survives the round trip.
#include "browser/dialogs/test_configs.h"
#include "browser/dialogs/tests/dialog_fixture.h"
#include "browser/dialogs/tests/sim_control_fixture.h"
#include "testsupport/test_main.h"

#include <gtest/gtest.h>

using namespace browser;
using namespace browsertest;

namespace {

// Drives the editor behind the page without a window. A test puts simulation records into the
// document, Load reads the stub drawing's configurations and set-ups and turns the records into
// pairs, and Add and Delete change only those pairs. SyncSimulations then writes them back, and
// Records shows the result in the document's own order. The stub's names come in variants that
// differ only in case, "C1" with "c1" and "S10" with "s10", so that a look-up by name alone is
// caught out.
class TestConfigsRules : public DialogDoc {
protected:
    StubSimDrawing drawing;
    TestConfigsEditor editor;
    SpiceDoc& doc() { return *d->doc; }
    void SetUp() override
    {
        DialogDoc::SetUp();
        drawing.configNames = {{0, "C1"}, {1, "c1"}, {2, "Beta"}};
        drawing.setups = {{1, "S1"}, {2, "S10"}, {3, "s10"}};
    }
    void Load()
    {
        ASSERT_TRUE(editor.LoadDrawingLists(drawing));
        editor.FillPairs(doc(), drawing);
        // SyncSimulations writes nothing while this flag is off, so it is set last, once both
        // lists and the pairs are in place.
        editor.loaded = true;
    }
    // Rows are sorted by the editor, so tests look them up by exact name. A name that is not
    // listed gives -1, which Add treats as no selection; SetupRow works the same way.
    int ConfigRow(const std::string& name)
    {
        for (std::size_t i = 0; i < editor.configs().size(); ++i)
            if (editor.configs()[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    int SetupRow(const std::string& name)
    {
        for (std::size_t i = 0; i < editor.setupNames().size(); ++i)
            if (editor.setupNames()[i] == name)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> PairTexts()
    {
        std::vector<std::string> texts;
        for (const TestConfigPair& p : editor.pairs())
            texts.push_back(p.text);
        return texts;
    }
    std::vector<std::pair<int, std::string>> Records()
    {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& r : doc().simulations)
            out.emplace_back(r->configNumber, r->setupName);
        return out;
    }
};

TEST_F(TestConfigsRules, AddRefusesAPairListedInAnyCaseAndAMissingSelection)
{
    Load();
    struct Case {
        const char* config;
        const char* setup;
        TestConfigAdd result;
    };
    // The cases run in order on one editor, and later ones rely on the pairs added earlier. "c1"
    // is a different configuration from "C1", with number 1 instead of 0, and still "c1 + S1"
    // counts as a repeat of "C1 + S1".
    const Case cases[] = {
        {"C1", "S10", TestConfigAdd::Added},           {"C1", "S1", TestConfigAdd::Added},
        {"C1", "S1", TestConfigAdd::AlreadyExists},    {"c1", "s10", TestConfigAdd::AlreadyExists},
        {"c1", "S1", TestConfigAdd::AlreadyExists},    {"Beta", "S1", TestConfigAdd::Added},
        {"", "S1", TestConfigAdd::NeedBothSelections}, {"C1", "", TestConfigAdd::NeedBothSelections},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(editor.Add(ConfigRow(c.config), SetupRow(c.setup), &text), c.result) << c.config << " + " << c.setup;
    }
    EXPECT_EQ(PairTexts(), (std::vector<std::string>{"Beta + S1", "C1 + S1", "C1 + S10"}));
    EXPECT_EQ(TestConfigExistsMessage("C1 + S1"), "The test configuration \"C1 + S1\" already exists.");
}

TEST_F(TestConfigsRules, DeletingAndAddingReusesTheFreedRecordWithItsRuns)
{
    Simulation& kept = AddSimulationRecord(doc(), 0, 1, "S1");
    Simulation& dropped = AddSimulationRecord(doc(), 2, 2, "S10");
    // The test hung on the transient run marks this record, so that its reuse can be told from a
    // new record with the same numbers.
    dropped.GetRun(static_cast<int>(AnalysisKind::TRAN))->tests.push_back(std::make_unique<CTest>());
    Load();
    ASSERT_EQ(PairTexts(), (std::vector<std::string>{"Beta + S10", "C1 + S1"}));

    // The page writes the pairs back after each Delete and Add.
    ASSERT_TRUE(editor.Delete(0));
    EXPECT_FALSE(editor.Delete(5));
    editor.SyncSimulations(doc(), drawing);
    // A freed record stays in the list with configuration -1, which is what makes it available to
    // the next pair.
    EXPECT_EQ(dropped.configNumber, -1);
    ASSERT_EQ(editor.Add(ConfigRow("c1"), SetupRow("s10")), TestConfigAdd::Added);
    editor.SyncSimulations(doc(), drawing);

    ASSERT_EQ(doc().simulations.size(), 2u) << "no record is added while one is free";
    EXPECT_EQ(kept.configNumber, 0);
    // The numbers must be those of the names picked: 1 for "c1" and 3 for "s10", not 0 and 2 of
    // their look-alikes.
    EXPECT_EQ(dropped.configNumber, 1);
    EXPECT_EQ(dropped.setupName, "s10");
    EXPECT_EQ(dropped.setupNumber, 3);
    EXPECT_EQ(dropped.GetRun(static_cast<int>(AnalysisKind::TRAN))->tests.size(), 1u);
}

TEST_F(TestConfigsRules, DeletingEveryPairFreesEveryRecordAndEmptiesTheMainList)
{
    AddSimulationRecord(doc(), 0, 1, "S1");
    AddSimulationRecord(doc(), 2, 2, "S10");
    drawing.checked = "S1";
    Load();
    // Delete returns false once no pair is left, which ends the loop.
    while (editor.Delete(0)) {
    }
    editor.SyncSimulations(doc(), drawing);
    // Freeing resets only the configuration number here; the set-up names stay in the records.
    EXPECT_EQ(Records(), (std::vector<std::pair<int, std::string>>{{-1, "S1"}, {-1, "S10"}}));
    EXPECT_TRUE(FillTestConfigList(doc(), drawing).entries.empty());
}

TEST_F(TestConfigsRules, ConfigurationNumbersOfAnyWidthSurvive)
{
    // Numbers that a 16-bit half with 65535 standing for -1, or a claim
    // marker of +65535, would lose or confuse.
    drawing.configNames = {{0, "Zero"}, {65534, "Edge"}, {65535, "Marker"}, {70000, "Wide"}, {1 << 20, "Huge"}};
    AddSimulationRecord(doc(), 0, 1, "S1");
    Load();
    for (const char* name : {"Edge", "Marker", "Wide", "Huge"})
        ASSERT_EQ(editor.Add(ConfigRow(name), SetupRow("S1")), TestConfigAdd::Added) << name;
    editor.SyncSimulations(doc(), drawing);
    // The existing record keeps its place, and the new ones follow in the sorted order of the
    // pairs: Edge, Huge, Marker, Wide. That is why 1 << 20 comes before 65535.
    EXPECT_EQ(Records(), (std::vector<std::pair<int, std::string>>{
                             {0, "S1"}, {65534, "S1"}, {1 << 20, "S1"}, {65535, "S1"}, {70000, "S1"}}));

    // A second synchronisation claims each record again and changes nothing.
    editor.SyncSimulations(doc(), drawing);
    EXPECT_EQ(doc().simulations.size(), 5u);
    TestConfigsEditor reread;
    ASSERT_TRUE(reread.LoadDrawingLists(drawing));
    reread.FillPairs(doc(), drawing);
    std::vector<int> numbers;
    for (const TestConfigPair& p : reread.pairs())
        numbers.push_back(p.configNumber);
    // Read back, the pairs are sorted by text, so "Zero" with number 0 moves from first to last.
    EXPECT_EQ(numbers, (std::vector<int>{65534, 1 << 20, 65535, 70000, 0}));
}

TEST_F(TestConfigsRules, NothingIsWrittenBeforeTheListsAreLoaded)
{
    AddSimulationRecord(doc(), 0, 1, "S1");
    // The two loading steps are called directly and not through Load, so loaded stays off. The
    // deleted pair then has no effect on the record.
    ASSERT_TRUE(editor.LoadDrawingLists(drawing));
    editor.FillPairs(doc(), drawing);
    ASSERT_TRUE(editor.Delete(0));
    editor.SyncSimulations(doc(), drawing);
    EXPECT_EQ(Records(), (std::vector<std::pair<int, std::string>>{{0, "S1"}}));
}

TEST_F(TestConfigsRules, ListsAreSortedWithoutCaseAndRecordsKeepTheirConfiguration)
{
    drawing.setups = {{1, "beta"}, {2, "Alpha"}, {3, "gamma"}};
    AddSimulationRecord(doc(), 1, 3, "gamma"); // "c1", which a search without case would take for "C1"
    AddSimulationRecord(doc(), -1, 2, "Alpha");
    AddSimulationRecord(doc(), 7, 1, "beta"); // a configuration the drawing no longer has
    Load();
    EXPECT_EQ(editor.setupNames(), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    ASSERT_EQ(editor.configs().size(), 3u);
    EXPECT_EQ(editor.configs()[0].name, "Beta");
    EXPECT_EQ(editor.configs()[0].number, 2);
    // The freed record and the one with the unknown configuration 7 give no pair, so one of the
    // three records is listed.
    ASSERT_EQ(editor.pairs().size(), 1u);
    EXPECT_EQ(editor.pairs()[0].text, "c1 + gamma");
    EXPECT_EQ(editor.pairs()[0].configNumber, 1);
    // The index is the place in the sorted names, counted from 0, and not the drawing's set-up
    // number, which is 3 for "gamma".
    EXPECT_EQ(editor.pairs()[0].setupIndex, 2);
    editor.SyncSimulations(doc(), drawing);
    // No pair claims the record with configuration 7, so writing back frees it; the claimed record
    // keeps 1.
    EXPECT_EQ(Records(), (std::vector<std::pair<int, std::string>>{{1, "gamma"}, {-1, "Alpha"}, {-1, "beta"}}));
}

} // namespace
