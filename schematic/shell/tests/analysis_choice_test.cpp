/*
 * Drives the choice of simulator analysis against a scripted session: plot names are turned into
 * analysis numbers, the session's list of plots decides which analyses are available, and greying
 * the selected analysis pushes the selection on. A test sets the members of FakeLink, hands it to
 * AnalysisChoice, and afterwards reads back what was written and whether the connection was
 * closed. The last test needs no session and checks the states of the two probe-quantity commands.
 */
#include "schematic/shell/analysis_choice.h"

#include <gtest/gtest.h>

namespace schematic {
namespace {

// A session that answers from members and records what is written.
struct FakeLink : SimulatorSessionLink {
    bool Open() override
    {
        ++opens;
        // Holds the outcome of the attempt, so after a successful Open only Close turns it false
        // again; the checks that the connection is let go rest on this.
        open = reachable;
        return reachable;
    }
    std::string CurrentPlot() override { return current; }
    std::string PlotNames() override { return names; }
    void SetCurrentPlot(const std::string& name) override { written.push_back(name); }
    void Close() override { open = false; }

    bool reachable = true;
    bool open = false;
    int opens = 0;
    std::string current;
    std::string names;
    std::vector<std::string> written;
};

TEST(AnalysisChoice, PlotNamesByTheirBeginning)
{
    // Case is ignored and only the first letters count: "TRAN2" gives kTran, while "tra" is one
    // letter short and gives -1.
    struct Case {
        const char* name;
        int analysis;
    } cases[] = {{"tran1", kTran}, {"TRAN2", kTran}, {"Ac3", kAc}, {"dc", kDc},  {"op1", kOp},
                 {"tra", -1},      {"noise1", -1},   {"", -1},     {"const", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(AnalysisOfPlotName(c.name), c.analysis) << c.name;
}

TEST(AnalysisChoice, RefreshTakesAvailabilityAndSelection)
{
    // A current plot that names an analysis wins: "TRAN2" turns kOp into kTran. With "noise1" the
    // start kTran is not among "dc1" and "op1", so the selection ends on kDc; with nothing
    // available it stays where it began.
    struct Case {
        const char* current;
        const char* names;
        int startSelected;
        int selected;
        // Indexed by analysis number: "dc1" and "op1" set the slots 2 and 3.
        bool available[4];
    } cases[] = {
        {"TRAN2", "ac1\ntran2\n", kOp, kTran, {true, true, false, false}},
        {"noise1", "dc1\nop1\n", kTran, kDc, {false, false, true, true}},
        {"noise1", "noise1\n", kOp, kOp, {false, false, false, false}},
        {"op1", "op1", kTran, kOp, {false, false, false, true}}, // last name without line feed
        {"", "", kAc, kAc, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        AnalysisChoice choice;
        choice.SelectAnalysis(c.startSelected);
        FakeLink link;
        link.current = c.current;
        link.names = c.names;
        for (int a = 0; a < kAnalysisCount; ++a)
            EXPECT_EQ(choice.RefreshAnalyses(a, link), c.available[a]) << c.current << " " << a;
        EXPECT_EQ(choice.GetSelectedAnalysis(), c.selected) << c.current;
        EXPECT_FALSE(link.open) << "the connection is let go";
    }
}

TEST(AnalysisChoice, NoSessionLeavesEverythingAsItWas)
{
    AnalysisChoice choice;
    FakeLink link;
    link.names = "ac1\n";
    ASSERT_TRUE(choice.RefreshAnalyses(kAc, link));
    // The first refresh has stored kAc as available. The failed one answers false but leaves that
    // flag, so its result and IsAvailable differ from here on.
    link.reachable = false;
    EXPECT_FALSE(choice.RefreshAnalyses(kAc, link));
    EXPECT_TRUE(choice.IsAvailable(kAc));
    EXPECT_EQ(AnalysisChoice::GetSimulatorPlot(link), "");
    int drawingAnalysis = kDc;
    AnalysisChoice::SetSimulatorPlot("tran", link, drawingAnalysis);
    EXPECT_EQ(drawingAnalysis, kDc);
    EXPECT_TRUE(link.written.empty());
}

TEST(AnalysisChoice, FlagsAndSelection)
{
    AnalysisChoice choice;
    EXPECT_EQ(choice.GetSelectedAnalysis(), kTran);
    EXPECT_EQ(choice.SelectAnalysis(kOp), kOp);
    EXPECT_TRUE(choice.GetAnalysisFlag(kOp));
    EXPECT_FALSE(choice.GetAnalysisFlag(kTran));
    EXPECT_FALSE(choice.GetAnalysisFlag(4));
    EXPECT_FALSE(choice.GetAnalysisFlag(-1));
    // The number passed in comes back even when it is refused; the real selection has to be asked
    // for separately.
    EXPECT_EQ(choice.SelectAnalysis(7), 7);
    EXPECT_EQ(choice.GetSelectedAnalysis(), kOp) << "a number outside 0..3 selects nothing";
}

TEST(AnalysisChoice, GreyedSelectionMovesOn)
{
    // The selection moves to the next number only when the greyed analysis is the selected one;
    // kOp is the last and stays.
    struct Case {
        int selected;
        int greyed;
        int after;
    } cases[] = {{kTran, kTran, kAc}, {kAc, kAc, kDc}, {kDc, kDc, kOp}, {kOp, kOp, kOp}, {kAc, kTran, kAc}};
    for (const Case& c : cases) {
        AnalysisChoice choice;
        choice.SelectAnalysis(c.selected);
        // Asking for the state is no pure query: it can move the selection.
        EXPECT_EQ(choice.AnalysisCommandState(c.greyed, false, true), CommandState{});
        EXPECT_EQ(choice.GetSelectedAnalysis(), c.after) << c.selected << " greyed " << c.greyed;
    }
    AnalysisChoice choice;
    EXPECT_EQ(choice.AnalysisCommandState(kTran, true, true), (CommandState{true, true}));
    EXPECT_EQ(choice.AnalysisCommandState(kAc, true, true), (CommandState{true, false}));
    EXPECT_EQ(choice.AnalysisCommandState(kTran, true, false), CommandState{}) << "not available";
    EXPECT_EQ(choice.GetSelectedAnalysis(), kAc);
}

TEST(AnalysisChoice, SetSimulatorPlotWritesAndSetsTheDrawingsAnalysis)
{
    // "noise" is no analysis, yet it is written to the session; only the drawing's own analysis
    // stays at kDc.
    struct Case {
        const char* name;
        int before;
        int after;
    } cases[] = {{"ac", kTran, kAc}, {"OP", kTran, kOp}, {"noise", kDc, kDc}};
    for (const Case& c : cases) {
        FakeLink link;
        int analysis = c.before;
        AnalysisChoice::SetSimulatorPlot(c.name, link, analysis);
        EXPECT_EQ(analysis, c.after) << c.name;
        ASSERT_EQ(link.written.size(), 1u);
        EXPECT_EQ(link.written[0], c.name);
        EXPECT_FALSE(link.open);
    }
    FakeLink link;
    link.current = "dc2";
    EXPECT_EQ(AnalysisChoice::GetSimulatorPlot(link), "dc2");
}

TEST(ProbeQuantity, StatesFollowTheLinkAndTheAnalysis)
{
    // The pairs are enabled, checked. AC greys power and OP greys voltage and current; the check
    // mark follows the quantity even while greyed.
    struct Case {
        bool linkUp;
        int analysis;
        int quantity;
        CommandState voltage, power;
    } cases[] = {
        {true, kTran, kProbeVoltageCurrent, {true, true}, {true, false}},
        {true, kDc, kProbePower, {true, false}, {true, true}},
        {true, kAc, kProbeVoltageCurrent, {true, true}, {false, false}},
        {true, kOp, kProbePower, {false, false}, {false, true}},
        {false, kTran, kProbeVoltageCurrent, {false, true}, {false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VoltageCurrentState(c.linkUp, c.analysis, c.quantity), c.voltage) << c.analysis;
        EXPECT_EQ(PowerState(c.linkUp, c.analysis, c.quantity), c.power) << c.analysis;
    }
}

} // namespace
} // namespace schematic
