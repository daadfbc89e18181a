// Tolerance, sweep, optimiser and fault runs: the substituted element lines,
// the tolerance definitions and the fault-injection lines.
#include "browser/parts/capacitor.h"
#include "browser/parts/resistor.h"
#include "browser/parts/source.h"

#include <gtest/gtest.h>

using namespace browser;

namespace {

// Builds R1 between nodes 1 and 2 with fixed names, so the expected lines can be written out in
// full. The document owns the part, so the reference must not outlive it. The class's 2% case
// tolerance and its Open failure mode are still in place.
Part& NewResistor(BasicPartDocument& doc, const char* value = "1k")
{
    Part& r = doc.Add(std::make_unique<Resistor>());
    r.SetRefDesText("1", 1);
    r.refNumber = 1;
    r.SetNodes({"1", "2"}, 0);
    r.SetProperty(1, value);
    return r;
}

// The run goes in as an argument. GetToleranceLines and GetModelText take none, so tests that call
// those set the part's runIndex as well.
std::string Write(Part& p, int run)
{
    std::string out;
    p.GetNetlistText(out, run);
    return out;
}

} // namespace

TEST(PairLists, SetAndGet)
{
    Resistor r;
    Part& p = r;
    // Removes the 2% case tolerance a resistor is built with; otherwise the key would exist and
    // the "-" pair below would be stored.
    p.instanceTolerances.clear();
    p.SetTolerance(1, "-", "-");
    EXPECT_TRUE(p.instanceTolerances.empty()) << "nothing to store";
    p.SetTolerance(1, "5%", "1%");
    EXPECT_EQ(p.GetTolerance(1, 0), "5%");
    EXPECT_EQ(p.GetTolerance(1, 1), "1%");
    p.SetTolerance(1, "-", "-");
    EXPECT_EQ(p.GetTolerance(1, 0), "-") << "an existing tolerance takes \"-\"";
    EXPECT_EQ(p.GetTolerance(2, 0), "unknown");
    // One usable text is enough to create the key, and the other is then stored as it is, even
    // empty. Each key owns two texts, hence a size of 2 for a single key.
    p.SetSweepValue(8, "", "75");
    EXPECT_EQ(p.GetSweepValue(8, 0), "") << "the key came with its second text";
    EXPECT_EQ(p.GetSweepValue(8, 1), "75");
    EXPECT_EQ(p.instanceSweeps.texts.size(), 2u);
}

TEST(RunSubstitution, TableOfRuns)
{
    // In this table run 33 writes tolerances, 34 sweep values and 35 optimiser tolerances; 0 and
    // 37 are plain, and small positive numbers select a failure mode counted from 1. The
    // document's flags can ask for tolerances or sweeps even when the index says plain.
    struct Case {
        const char* name;
        std::function<void(BasicPartDocument&, Part&)> setup;
        int run;
        const char* element;
        const char* definitions; // GetToleranceLines after the element line
    };
    // A single tolerance fits on the element line as TOL=2%. With both lot and case given, the
    // line refers to a name made of the part and the row, R1Value, and a definition line carries
    // the two figures. A fault adds lines: the open puts 100Meg between node 1 and the new node
    // 1_open, to which the resistor moves.
    const Case cases[] = {
        {"plain run ignores tolerances", [](BasicPartDocument&, Part&) {}, 37, "R1 1 2 1k\r\n", ""},
        {"run index 0 is plain", [](BasicPartDocument&, Part&) {}, 0, "R1 1 2 1k\r\n", ""},
        {"case tolerance only", [](BasicPartDocument&, Part&) {}, 33, "R1 1 2 1k TOL=2%\r\n", ""},
        {"lot and case, comment form", [](BasicPartDocument&, Part& p) { p.SetTolerance(1, "5%", "1%"); }, 33,
         "R1 1 2 1k [R1Value]\r\n", "*TOL R1Value LOT=5% DEV=1%\r\n"},
        {"lot and case, statement form",
         [](BasicPartDocument& d, Part& p) {
             // This flag changes both halves together, the reference on the element line and the
             // start of the definition line, which must match in form.
             d.tolStatements = true;
             p.SetTolerance(1, "5%", "1%");
         },
         33, "R1 1 2 1k Tol = R1Value\r\n", ".TOL R1Value LOT=5% DEV=1%\r\n"},
        {"lot only", [](BasicPartDocument&, Part& p) { p.SetTolerance(1, "3%", "-"); }, 33, "R1 1 2 1k TOL=3%\r\n", ""},
        {"Monte Carlo flag wins over run index", [](BasicPartDocument& d, Part&) { d.monteCarlo = true; }, 37,
         "R1 1 2 1k TOL=2%\r\n", ""},
        {"tolerances off", [](BasicPartDocument&, Part& p) { p.tolerancesOn = 0; }, 33, "R1 1 2 1k\r\n", ""},
        {"run-exempt value", [](BasicPartDocument&, Part& p) { p.runExemptKeys = {1}; }, 33, "R1 1 2 1k\r\n", ""},
        {"missing value takes no tolerance", [](BasicPartDocument&, Part& p) { p.SetProperty(1, "-"); }, 33,
         "R1 1 2 ???\r\n", ""},
        {"sweep first value", [](BasicPartDocument&, Part& p) { p.SetSweepValue(1, "2k", "3k"); }, 34, "R1 1 2 2k\r\n",
         ""},
        {"sweep falls back to second", [](BasicPartDocument&, Part& p) { p.SetSweepValue(1, "-", "3k"); }, 34,
         "R1 1 2 3k\r\n", ""},
        {"sweep flag",
         [](BasicPartDocument& d, Part& p) {
             d.sweep = true;
             p.SetSweepValue(8, "75", "-");
         },
         37, "R1 1 2 1k Temp=75\r\n", ""},
        {"sweeps off",
         [](BasicPartDocument&, Part& p) {
             p.sweepsOn = 0;
             p.SetSweepValue(1, "2k", "3k");
         },
         34, "R1 1 2 1k\r\n", ""},
        {"optimiser value", [](BasicPartDocument&, Part& p) { p.SetOptimizeValue(1, "10%", false); }, 35,
         "R1 1 2 1k TOL=10%\r\n", ""},
        {"optimiser none", [](BasicPartDocument&, Part& p) { p.SetOptimizeValue(1, "-", false); }, 35, "R1 1 2 1k\r\n",
         ""},
        {"fault mode 1 opens node 1", [](BasicPartDocument&, Part&) {}, 1,
         "R1 1_open 2 1k\r\nRopen_1   1_open   1   100Meg\r\n", ""},
        {"faults off", [](BasicPartDocument&, Part& p) { p.faultsOn = 0; }, 1, "R1 1 2 1k\r\n", ""},
        {"fault beyond the modes", [](BasicPartDocument&, Part&) {}, 2, "R1 1 2 1k\r\n", ""},
        {"fault parameter change",
         [](BasicPartDocument&, Part& p) {
             // Adds mode 2 behind the built-in Open, so it sits at index 1 of the list. A
             // parameter change takes its new value from text2; text1 has no effect.
             p.AddFailure(2);
             Failed_params* item = p.NewFailureItem(*p.failures[1], 0);
             item->key = 1;
             item->kind = fkind::ParamChange;
             item->text1 = "ignored";
             item->text2 = "1Meg";
         },
         2, "R1 1 2 1Meg\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, because setups switch document flags that would otherwise
        // carry over.
        BasicPartDocument doc;
        Part& r = NewResistor(doc);
        c.setup(doc, r);
        // Cleared first so that the lines compared below come from this element alone; then the
        // element is written before its definitions are asked for.
        doc.toleranceDefinitions().clear();
        EXPECT_EQ(Write(r, c.run), c.element);
        r.runIndex = c.run;
        EXPECT_EQ(r.GetToleranceLines(), c.definitions);
        // After a run 33 the document's collection must be empty again once the lines have been
        // read, or they could turn up with the next part.
        EXPECT_TRUE(doc.toleranceDefinitions().empty() || c.run != 33);
        EXPECT_EQ(r.runIndex, c.run);
    }
}

TEST(RunSubstitution, ModelNameRows)
{
    const struct {
        int run;
        const char* modelName;
    } cases[] = {{33, "R1_Tol"}, {34, "R1_Sweep"}, {35, "R1_Opt"}, {37, "RMOD"}};
    for (const auto& c : cases) {
        BasicPartDocument doc;
        Part& r = NewResistor(doc);
        r.SetModelName("RMOD");
        // Row 2 here counts in the model's own table. One model value for a run kind is enough to
        // make the element name a private model, such as R1_Sweep, so that other users of RMOD
        // keep theirs. Run 37 names RMOD itself.
        r.SetModelTolerance(2, "1%", "1%");
        r.SetModelSweepValue(2, "0.1", "-");
        r.SetModelOptimizeValue(2, "5%", false);
        // Without this the 2% on the resistance would add TOL=2% to the line of run 33.
        r.instanceTolerances.clear();
        doc.toleranceDefinitions().clear();
        std::string line = Write(r, c.run);
        EXPECT_EQ(line, std::string("R1 1 2 1k ") + c.modelName + "\r\n") << c.run;
        EXPECT_EQ(r.privateToleranceModel, c.run == 33 ? 1 : 0);
    }
    // A fault mode with a model item names the part's private model.
    BasicPartDocument doc;
    Part& r = NewResistor(doc);
    r.SetModelName("RMOD");
    r.AddFailure(2);
    Failed_params* item = r.NewFailureItem(*r.failures[1], 0);
    // Failure items address instance and model rows through one number range: keys from the row
    // count up are model rows, so 14 + 2 is model row 2. That is what FailureHasModelItems tells
    // apart.
    item->key = r.instanceRowCount + 2;
    item->kind = fkind::ParamChange;
    item->text2 = "0.01";
    EXPECT_EQ(Write(r, 2), "R1 1 2 1k R1_Fail\r\n");
    EXPECT_EQ(r.FailureHasModelItems(2), 1);
    EXPECT_EQ(r.FailureHasModelItems(1), 0);
}

TEST(RunSubstitution, ModelLineInAToleranceRun)
{
    BasicPartDocument doc;
    Part& r = NewResistor(doc);
    int m = doc.models.FindOrAddModel("RMOD");
    doc.models.at(m)->letter = 'R';
    r.modelIndex = m;
    r.SetModelName("RMOD");
    r.instanceTolerances.clear();
    r.SetModelTolerance(2, "10%", "1%");
    doc.toleranceDefinitions().clear();
    // GetModelText takes the run from this field. It has to agree with the run passed to Write, so
    // that the element and the .MODEL line both say R1_Tol; otherwise the element would name a
    // model that is not defined.
    r.runIndex = 33;
    std::string element = Write(r, 33);
    EXPECT_EQ(element, "R1 1 2 1k R1_Tol\r\n");
    // The unset TC1 takes its default so that the tolerance has a value.
    EXPECT_EQ(r.GetModelText(), ".MODEL R1_Tol R TC1=0 [R1TC1]\r\n*TOL R1TC1 LOT=10% DEV=1%\r\n");
    EXPECT_EQ(r.GetToleranceLines(), "*TOL R1TC1 LOT=10% DEV=1%\r\n") << "remembered once collected";
}

TEST(FaultText, ItemKinds)
{
    BasicPartDocument doc;
    Part& c = doc.Add(std::make_unique<Capacitor>());
    c.SetRefDesText("1", 1);
    c.SetNodes({"1", "2"}, 0);
    c.SetProperty(1, "1u");
    // Two items, one per node, come out as one resistor line named after the first node. The open
    // instead invents a node, and the element line must use that same name, as the writes below
    // check.
    EXPECT_EQ(c.GetFaultText(1), "Rshort_1   1   2   .1\r\n");
    EXPECT_EQ(c.GetFaultText(2), "Ropen_1   1_open   1   100Meg\r\n");
    EXPECT_EQ(Write(c, 1), "C1 1 2 1u\r\nRshort_1   1   2   .1\r\n");
    EXPECT_EQ(Write(c, 2), "C1 1_open 2 1u\r\nRopen_1   1_open   1   100Meg\r\n");
    // Modes count from 1, and numbers outside the two modes, run index 33 included, give no text.
    EXPECT_EQ(c.GetFaultText(0), "");
    EXPECT_EQ(c.GetFaultText(3), "");
    EXPECT_EQ(c.GetFaultText(33), "");

    Part& r = NewResistor(doc);
    r.SetNodes({"5", "6"}, 0);
    r.failures.clear();
    r.AddFailure(1);
    Failed_params* stuck = r.NewFailureItem(*r.failures[0], 0);
    stuck->key = 4;
    stuck->kind = fkind::Stuck;
    stuck->text1 = "10";
    stuck->text2 = "V=0";
    // A stuck node is driven through a small resistor: text1 is the resistance, text2 the source's
    // expression. The added 0 * v(5) refers to the node without changing the value.
    EXPECT_EQ(r.GetFaultText(1), "Rstuck_5   5_Stuck   5   10\r\nBstuck_5   5_Stuck   0   V=0 + 0 * v(5)\r\n");
    stuck->kind = fkind::OpenStuck;
    // Open and stuck together need two resistances in text1, parted by a comma: 1Meg from the old
    // node 5 to ground, and 10 between 5_open and its source. The part itself moves to 5_open.
    stuck->text1 = "1Meg,10";
    stuck->text2 = "V=5";
    EXPECT_EQ(r.GetFaultText(1), "Ropen_5   5   0  1Meg\r\n"
                                 "Rstuck_5_open   5_open_Stuck   5_open   10\r\n"
                                 "Bstuck_5_open   5_open_Stuck   0   V=5 + 0 * v(5_open)\r\n");
    // The element line with its break is 16 characters, so 19 also take in the start of the first
    // fault line and show that it follows directly.
    EXPECT_EQ(Write(r, 1).substr(0, 19), "R1 5_open 6 1k\r\nRop");
    stuck->kind = fkind::Stuck;
    stuck->text2 = "V=0\r\n.include x";
    EXPECT_EQ(r.GetFaultText(1).find(".include x\r"), std::string::npos) << "line breaks flattened";
}

TEST(FailureModes, Access)
{
    Resistor r;
    // Reading a name creates the mode: the list grows from one entry to three and only position 3
    // is filled. Code that walks the list must therefore expect null entries, as at position 2.
    EXPECT_EQ(r.GetFailureName(3), "failure 3");
    ASSERT_EQ(r.failures.size(), 3u);
    EXPECT_EQ(r.failures[1], nullptr) << "position 2 stays empty";
    EXPECT_EQ(r.GetFailureName(1), "Open");
    r.SetFailureName(2, "x"); // empty position: nothing
    r.SetFailureNote(1, "note");
    EXPECT_EQ(r.GetFailureNote(1), "note");
    EXPECT_EQ(r.GetFailureValue(1), "V=0");
    // Beyond the list the setter does nothing, and reading gives empty text without adding a mode.
    r.SetFailureValue(9, "V=1");
    EXPECT_EQ(r.GetFailureValue(9), "");
    // The numbers are stored as text and converted on reading, so 100Meg comes back as 100e6. A
    // mode that does not exist answers 1.0. Setting goes the other way and writes 2.2e6 with six
    // decimals and a scale suffix.
    EXPECT_DOUBLE_EQ(r.GetFailureNumber(1, 1), 100e6);
    EXPECT_DOUBLE_EQ(r.GetFailureNumber(1, 2), 0.1);
    EXPECT_DOUBLE_EQ(r.GetFailureNumber(1, 3), 10);
    EXPECT_DOUBLE_EQ(r.GetFailureNumber(1, 5), 1.0);
    EXPECT_DOUBLE_EQ(r.GetFailureNumber(7, 1), 1.0);
    r.SetFailureNumber(1, 1, 2.2e6);
    EXPECT_EQ(r.failures[0]->openResistance, "2.200000Meg");
    // The second argument is a row key, not a position in the item list: the Open mode has an item
    // for node row 4 and none for row 5.
    EXPECT_EQ(r.GetFailureItemKind(1, 4), "Open");
    EXPECT_EQ(r.GetFailureItemKind(1, 5), "");
    // The node is renamed for the failure's own run; run 37 leaves it alone.
    EXPECT_EQ(r.GetFaultNodeName(1, 4, "n"), "n_open");
    EXPECT_EQ(r.GetFaultNodeName(37, 4, "n"), "n");
    EXPECT_EQ(r.GetFailureName(0), "");
    EXPECT_EQ(r.GetFailureName(100000), "") << "no huge list from a bad index";
}
