// The Monte Carlo and Sweep dialogs' rules over a fake data source: the
// lists a refresh fills, the refusals, and the scripts each action runs.
#include "viewer/dialogs/monte_carlo_model.h"

#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "viewer/document/graph_doc.h"

#include <gtest/gtest.h>

#include <map>

namespace mcmodel_test {
namespace {

using namespace viewerdlg;

// The source side of the dialogs, held in plain members: a test writes vectors, modifiers and
// plots to set what the model reads, then compares selected, added, rescale and undo_switches with
// the calls the model made. The records only grow, so a test that acts twice clears them between
// or expects both entries.
class FakeSource : public MonteCarloSource {
public:
    // A plot missing from the map gives 8 and leaves list untouched; a known plot gives 0. In the
    // list texts, one name stands on each line, \x04 after a name marks the plot's scale, and a
    // trailing * marks a complex vector.
    std::int32_t PlotVectors(const std::string& plot, std::string& list) override
    {
        const auto found = vectors.find(plot);
        if (found == vectors.end())
            return 8;
        list = found->second;
        return 0;
    }
    std::string UsableModifiers(const std::string&) override { return modifiers; }
    std::vector<std::string> SourcePlots() const override { return plots; }
    void SelectSourcePlot(const std::string& plot, const std::string& button) override
    {
        selected.push_back(plot + "|" + button);
    }
    void SetRescaleMode(int mode) override { rescale.push_back(mode); }
    // The call always succeeds here, so Add() in the sweep tests depends on the model's own checks
    // alone. The last field tells the plot's scale from a vector picked as x.
    bool AddSweepVector(const std::string& path, const std::string& x, bool x_is_scale) override
    {
        added.push_back(path + "|" + x + "|" + (x_is_scale ? "scale" : "vector"));
        return true;
    }
    void SetDocumentUndo(graphdoc::CTrovaDoc&, bool on) override { undo_switches.push_back(on); }

    std::map<std::string, std::string> vectors;
    std::string modifiers;
    std::vector<std::string> plots;
    std::vector<std::string> selected, added;
    std::vector<int> rescale;
    std::vector<bool> undo_switches;
};

// Keeps the script texts instead of running them.
template <typename Model>
class Recording : public Model {
public:
    using Model::Model;
    std::vector<std::string> scripts;

protected:
    // Overriding the virtual Run stops the text before it reaches an interpreter. Tests therefore
    // compare script wording and order, and nothing a script would plot or print comes back to the
    // model.
    void Run(graphdoc::CTrovaDoc&, const std::string& text, bool) override { scripts.push_back(text); }
};

// Members are built in the order they are declared: program needs shell, doc needs program, and
// the model needs program and source. Keep that order when adding a member, since destruction runs
// through it backwards.
class MonteCarloTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the document is opened, so messages from that step are recorded as
        // well. TearDown takes the pointer out again because messages dies with the fixture.
        platform::setMessageService(&messages);
        ASSERT_TRUE(doc.OnNewDocument());
        program.SetActiveDocument(&doc);
        // "prob" holds the functions already evaluated, which fill the data list, and "ref" holds
        // the vectors offered in the tree and as x axis. Several tests rely on max(v(out)) being
        // listed from the start.
        source.vectors["prob"] = std::string("max(v(out))\nindex\x04\n");
        source.vectors["ref"] = std::string("time\x04\nv(out)\nv(in)\nib(q1)\nv(n:x2:x1)\nv(m:x1)\n");
        source.plots = {"tran1", "ref", "prob", "constants"};
    }
    void TearDown() override { platform::setMessageService(nullptr); }
    int tree_index(const std::string& text) const { return tree_index_in(model, text); }
    static int tree_index_in(const CMonteCarloModel& m, const std::string& text)
    {
        for (std::size_t i = 0; i < m.Tree().size(); ++i)
            if (m.Tree()[i].text == text)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> shown() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages.shown)
            texts.push_back(m.text);
        return texts;
    }
    void choose(const std::string& vector, const std::string& function) { choose_in(model, vector, function); }
    static void choose_in(CMonteCarloModel& m, const std::string& vector, const std::string& function)
    {
        m.SelectTreeItem(tree_index_in(m, vector));
        // Read after the vector is selected, because the functions depend on it: the tests see
        // nine for a real vector and seven for a complex one. An unknown function name gives an
        // index one past the end, while an unknown vector gives -1.
        const auto& f = m.Functions();
        m.SelectFunction(static_cast<int>(std::find(f.begin(), f.end(), function) - f.begin()));
    }

    testsupport::TemporaryHive hive;
    platform::RecordingMessageService messages;
    graphdoc::RecordingViewerShell shell;
    graphdoc::ViewerProgram program{&shell};
    graphdoc::CTrovaDoc doc{program};
    FakeSource source;
    Recording<CMonteCarloModel> model{program, source};
};

TEST_F(MonteCarloTest, RefreshFillsTheListsFromTheSource)
{
    model.Refresh();
    EXPECT_EQ(source.selected, std::vector<std::string>{"prob|Monte"});
    ASSERT_EQ(model.DataList().size(), 1u);
    EXPECT_EQ(model.DataList()[0].text, "max(v(out))");
    EXPECT_EQ(model.KindScale(), "index");
    ASSERT_FALSE(model.XAxisList().empty());
    EXPECT_EQ(model.XAxisList()[0].text, "default - time");
    EXPECT_EQ(model.XAxisList()[1].text, "ib(q1)"); // natural order after the default entry
    // Functions sorted: "average" first, "trise" and "tfall" for a real vector.
    EXPECT_EQ(model.Functions().front(), "average");
    EXPECT_EQ(model.Functions().size(), 9u);
    EXPECT_TRUE(model.PlotAllEnabled());

    // Without the \x04 mark there is no scale to name, so the entry is plain "default". The plot
    // list now holds no case either, and both actions are turned off.
    source.vectors["ref"] = "v(out)\n";
    source.plots = {"prob"};
    model.Refresh();
    EXPECT_EQ(model.XAxisList()[0].text, "default");
    EXPECT_FALSE(model.PlotAllEnabled());
    EXPECT_FALSE(model.AddFunctionEnabled());
}

TEST_F(MonteCarloTest, SubcircuitVectorsStandUnderTheirNodes)
{
    model.Refresh();
    // The names inner and outer run opposite to the tree: ":x1 Subcircuit" is the top-level node
    // and ":x2:x1 Subcircuit" its child. So v(n:x2:x1) lies two levels down and v(m:x1) one.
    const int inner = tree_index(":x1 Subcircuit");
    const int outer = tree_index(":x2:x1 Subcircuit");
    ASSERT_GE(inner, 0);
    ASSERT_GE(outer, 0);
    EXPECT_EQ(model.Tree()[static_cast<std::size_t>(inner)].parent, -1);
    EXPECT_EQ(model.Tree()[static_cast<std::size_t>(outer)].parent, inner);
    EXPECT_EQ(model.Tree()[static_cast<std::size_t>(tree_index("v(n:x2:x1)"))].parent, outer);
    EXPECT_EQ(model.Tree()[static_cast<std::size_t>(tree_index("v(m:x1)"))].parent, inner);
    // The first top-level leaf is selected, not the subcircuit node.
    EXPECT_EQ(model.Tree()[static_cast<std::size_t>(model.TreeSelection())].text, "ib(q1)");
}

TEST_F(MonteCarloTest, ComplexVectorsTakeTheModifierAndTheirOwnFunctions)
{
    // The star belongs to the list format and not to the name: the vector is found below as
    // "v(out)", and the modifier goes into the expression as "Phase".
    source.vectors["ref"] = "frequency\x04\nv(out)*\n";
    source.modifiers = "Mag*\nPhase*\n";
    model.Refresh();
    EXPECT_TRUE(model.Complex());
    EXPECT_TRUE(model.YModifierShown());
    EXPECT_EQ(model.Functions().size(), 7u);
    model.SelectYModifier(1); // Phase
    choose("v(out)", "rms");
    ASSERT_TRUE(model.AddFunctionToPlot());
    // The expression is built from the inside out: v(out), then Phase(v(out)), then
    // phaseextend(...) around the phase, then rms(...). The same text becomes the selected data
    // entry and the print command.
    EXPECT_EQ(model.DataList()[static_cast<std::size_t>(model.DataSelection())].text,
              "rms(phaseextend(Phase(v(out))))");
    EXPECT_NE(model.scripts.at(0).find("\r\nprint rms(phaseextend(Phase(v(out))))\r\n"), std::string::npos);
}

TEST_F(MonteCarloTest, AddFunctionRunsTheCaseScriptOnceAndRefusesADuplicate)
{
    model.Refresh();
    choose("v(out)", "max");
    EXPECT_FALSE(model.AddFunctionToPlot()); // max(v(out)) is listed already
    EXPECT_EQ(shown(), std::vector<std::string>{"This plot already exists in the plot list"});
    choose("v(out)", "min");
    ASSERT_TRUE(model.AddFunctionToPlot());
    ASSERT_EQ(model.scripts.size(), 1u);
    EXPECT_EQ(model.scripts[0], MonteCarloCaseScript("homecursors\r\nprint min(v(out))\r\n"));
    // The successful add put min(v(out)) in the data list, so the same choice is now a duplicate
    // and the script count stays at one.
    EXPECT_FALSE(model.AddFunctionToPlot());
    EXPECT_EQ(model.scripts.size(), 1u);
}

TEST_F(MonteCarloTest, RefusalsRunNothing)
{
    source.vectors["ref"] = "v(a b)\nv(ok)\n";
    // Each row spoils one thing and then tries one action. In the rows with v(a b), tree item 0 is
    // that name, whose space would split it into two words in a script line.
    const struct {
        std::function<void(CMonteCarloModel&)> set_up;
        std::function<bool(CMonteCarloModel&)> action;
        std::string message;
    } cases[] = {
        {[](CMonteCarloModel& m) { m.SelectTreeItem(-1); }, [](CMonteCarloModel& m) { return m.AddFunctionToPlot(); },
         "Please selext a vector"},
        {[](CMonteCarloModel& m) { m.SelectFunction(-1); }, [](CMonteCarloModel& m) { return m.AddFunctionToPlot(); },
         "Please select a function"},
        {[](CMonteCarloModel& m) { m.SelectTreeItem(0); }, [](CMonteCarloModel& m) { return m.AddFunctionToPlot(); },
         "The name \"v(a b)\" cannot be used in a command script."},
        {[](CMonteCarloModel& m) { m.SelectTreeItem(0); }, [](CMonteCarloModel& m) { return m.PlotAllCases(); },
         "The name \"v(a b)\" cannot be used in a command script."},
        {[](CMonteCarloModel& m) { m.SelectData(-1); }, [](CMonteCarloModel& m) { return m.Histogram(); },
         "No item is selected to plot"},
        {[](CMonteCarloModel& m) { m.SelectData(-1); }, [](CMonteCarloModel& m) { return m.Probability(); },
         "No item is selected to plot"},
        {[](CMonteCarloModel&) {}, [](CMonteCarloModel& m) { return m.Report(); }, "There is no trace to evaluate."},
    };
    for (const auto& c : cases) {
        // Refresh comes first because it sets the selections anew; run after set_up, it would undo
        // the -1 a row has just chosen. Clearing follows, so only the action's own messages and
        // scripts are compared.
        model.Refresh();
        messages.clear();
        model.scripts.clear();
        c.set_up(model);
        EXPECT_FALSE(c.action(model));
        EXPECT_EQ(shown(), std::vector<std::string>{c.message});
        EXPECT_TRUE(model.scripts.empty());
    }
}

TEST_F(MonteCarloTest, UserFunctionNeedsAPlotNameThatIsOneWord)
{
    model.Refresh();
    choose("v(out)", "user");
    EXPECT_FALSE(model.AddFunctionToPlot());
    // A line break in the name would end the print line and turn the rest into a command of its
    // own. The first attempt, above, is refused because no plot name has been given.
    model.plot_name = "gain\r\nshell";
    EXPECT_FALSE(model.AddFunctionToPlot());
    model.plot_name = "gain";
    EXPECT_TRUE(model.AddFunctionToPlot());
    EXPECT_EQ(model.scripts.size(), 1u);
    EXPECT_NE(model.scripts[0].find("initialvalue(select)\r\nprint gain\r\n"), std::string::npos);
}

TEST_F(MonteCarloTest, PlotAllCasesPlotsEveryCaseWithoutUndoAboveTenPlots)
{
    // "ref" and "prob" are not cases, so twelve listed plots give ten case scripts plus the
    // closing autoscale, eleven in all. Cases run from the last listed to the first: tran10 is in
    // front and tran1 at index 9.
    source.plots = {"ref", "prob"};
    for (int i = 1; i <= 10; ++i)
        source.plots.push_back("tran" + std::to_string(i));
    model.Refresh();
    model.SelectTreeItem(tree_index("v(out)"));
    ASSERT_TRUE(model.PlotAllCases());
    ASSERT_EQ(model.scripts.size(), 11u);
    EXPECT_EQ(model.scripts.front(), "setplot tran10\r\nplot tran10.v(out)\r\nrename currentname tran10_v(out)\r\n");
    EXPECT_EQ(model.scripts[9], "setplot tran1\r\nplot tran1.v(out)\r\nrename currentname tran1_v(out)\r\n");
    EXPECT_EQ(model.scripts.back(), "autoscale link xy\r\n");
    // Undo goes off once and comes back on once around the whole batch, not per case. The shorter
    // plot list below leaves it alone.
    EXPECT_EQ(source.undo_switches, (std::vector<bool>{false, true}));
    EXPECT_EQ(source.rescale, std::vector<int>{0});

    // A plot name that would break the line is left out and named afterwards.
    source.plots = {"ref", "prob", "tran1", "bad name"};
    // There is no Refresh after the plot list changes, so this also shows that PlotAllCases asks
    // the source for its plots each time it runs.
    model.scripts.clear();
    source.undo_switches.clear();
    // After the default entry the x list is in natural order, which puts v(out) last. A chosen x
    // vector gets the case's prefix just like y, so the plot line holds two qualified names.
    model.SelectXAxis(static_cast<int>(model.XAxisList().size()) - 1); // v(out) as x
    ASSERT_TRUE(model.PlotAllCases());
    EXPECT_EQ(model.scripts,
              (std::vector<std::string>{
                  "setplot tran1\r\nplot tran1.v(out) tran1.v(out)\r\nrename currentname tran1_v(out)\r\n",
                  "autoscale link xy\r\n"}));
    EXPECT_TRUE(source.undo_switches.empty());
    EXPECT_EQ(shown(), std::vector<std::string>{"The name \"bad name\" cannot be used in a command script."});
}

TEST_F(MonteCarloTest, ProbabilityRunsBothScriptsWithTheirScaleModes)
{
    model.Refresh();
    ASSERT_TRUE(model.Probability());
    EXPECT_EQ(source.selected.back(), "prob|Monte");
    // Modes and scripts are recorded in separate lists, so the test fixes the order within each
    // but not how the two interleave. The data entry used is the one Refresh selected.
    EXPECT_EQ(source.rescale, (std::vector<int>{0, 1}));
    EXPECT_EQ(model.scripts, (std::vector<std::string>{ProbabilityScript("max(v(out))"), StraightLineFitScript()}));
}

class SweepTest : public MonteCarloTest {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first: it opens the document and fills "ref", from which the
        // sweep model also takes its vector tree.
        MonteCarloTest::SetUp();
        source.vectors["sweep"] = std::string("rload\x04\nmax(v(out))\ngain\n");
    }
    Recording<CSweepModel> sweep{program, source};
};

TEST_F(SweepTest, RefreshOffersTheSweepScaleFirst)
{
    sweep.Refresh();
    EXPECT_EQ(source.selected, std::vector<std::string>{"sweep|Sweep"});
    ASSERT_EQ(sweep.SweepXList().size(), 3u);
    EXPECT_EQ(sweep.SweepXList()[0].text, "default - rload");
    EXPECT_TRUE(sweep.SweepFunctionEnabled());

    // With no scale marked, the first x entry stays but has no text, and sweep functions are
    // turned off.
    source.vectors["sweep"] = "gain\n";
    sweep.Refresh();
    EXPECT_EQ(sweep.SweepXList()[0].text, "");
    EXPECT_FALSE(sweep.SweepFunctionEnabled());
}

TEST_F(SweepTest, AddPlotsAgainstTheScaleOrTheChosenVector)
{
    sweep.Refresh();
    // The data list is sorted, so gain comes before max(v(out)) although the source lists it
    // second. In the x list the default takes index 0, which moves gain to 1.
    sweep.SelectData(0); // gain
    EXPECT_TRUE(sweep.Add());
    sweep.SelectSweepX(1); // gain as x
    EXPECT_TRUE(sweep.Add());
    // The default x is passed as the scale's real name, rload, with the flag set. Only y carries
    // the "sweep." prefix.
    EXPECT_EQ(source.added, (std::vector<std::string>{"sweep.gain|rload|scale", "sweep.gain|gain|vector"}));
}

TEST_F(SweepTest, AddFunctionNeedsAGraphAndRunsTheStepScript)
{
    sweep.Refresh();
    choose_in(sweep, "v(out)", "min");
    // The vector and function stay chosen through the refusal, so the second call succeeds once a
    // document is active. The single script at the end shows the refused call ran nothing.
    program.SetActiveDocument(nullptr);
    EXPECT_FALSE(sweep.AddFunctionToPlot());
    EXPECT_EQ(shown(), std::vector<std::string>{"Please prvide a graph to in which to draw."});
    program.SetActiveDocument(&doc);
    ASSERT_TRUE(sweep.AddFunctionToPlot());
    EXPECT_EQ(sweep.scripts, std::vector<std::string>{SweepStepScript("homecursors\r\nprint min(v(out))\r\n")});
}

TEST_F(SweepTest, DoubleClickOnAnEmptyListBeeps)
{
    source.vectors["sweep"] = "";
    sweep.Refresh();
    // With no row to act on, the double click gives one beep and must not reach AddSweepVector.
    sweep.DataDoubleClicked();
    EXPECT_EQ(messages.beeps.size(), 1u);
    EXPECT_TRUE(source.added.empty());
}

} // namespace
} // namespace mcmodel_test
