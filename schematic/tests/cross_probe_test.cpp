// Cross-probing: the commands a probe sends the simulator's session, the
// scripts the viewer gets, names from a drawing that are refused before they
// reach either, label scripts by target, and the scripts an embedded plot
// may keep.
#include "fake_session.h"

#include "platform/message_service.h"
#include "schematic/document/cross_probe.h"
#include "schematic/model/name_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace schematic {
namespace {

using test::FakePartners;
using test::FakeSession;
using test::FakeViewer;

// A CrossProbe joined to fake partners and a ProbeState. Members are built in the order they are
// declared, so partners and state exist before probe is bound to them. Tests change state and the
// session's replies after construction and the probe sees the changes, so each test sets its case
// first and probes afterwards.
struct ProbeFixture {
    ProbeFixture()
    {
        // Every vector exists with a waveform of many points.
        partners.session_->defaultReply = [](const std::string& command) {
            // The 8 is the length of "display " with its space: "display v(5)" is answered "v(5):
            // 101 long". Any other command gets an empty answer and an empty error, which the
            // probe takes as success.
            return FakeSession::Reply{command.starts_with("display") ? command.substr(8) + ": 101 long" : "", ""};
        };
    }
    FakeSession& Session() { return *partners.session_; }
    // Keeps the texts of one dispatch id in the order they were sent. Ordinary traces arrive under
    // id 2 and two-node difference scripts under id 3, so asking for one id also shows that a
    // script did not take the other route.
    std::vector<std::string> ViewerScripts(platform::DispId id)
    {
        std::vector<std::string> scripts;
        for (const auto& call : partners.viewer_->calls)
            if (call.id == id)
                scripts.push_back(call.text);
        return scripts;
    }

    platform::ScopedRecordingMessages messages;
    FakePartners partners;
    ProbeState state;
    CrossProbe probe{partners, state};
};

TEST(CrossProbe, NodeInTransientChecksThenPlotsInTheCurrentPlot)
{
    ProbeFixture f;
    const ProbeResult r = f.probe.ProbeNode("5", true, 0, false, false);
    EXPECT_TRUE(r.plotted);
    // The order matters: setplot selects the analysis, and display then looks the vector up in it.
    // Nothing may be plotted before both have answered.
    EXPECT_EQ(f.Session().commands, (std::vector<std::string>{"setplot tran", "display v(5)"}));
    EXPECT_EQ(f.ViewerScripts(2), std::vector<std::string>{"plot tran1.v(5)\r\n"});
    EXPECT_EQ(f.partners.openSessions, 0) << "every session is let go";
}

TEST(CrossProbe, NodeInAcGetsPhaseAndDbTraces)
{
    ProbeFixture f;
    f.state.analysis = probe::kAc;
    // The prefix of the plotted vectors is the session's current plot, here ac1, and not the word
    // "ac" that was sent with setplot.
    f.Session().currentPlot = "ac1";
    f.probe.ProbeNode("5", true, 0, false, false);
    EXPECT_EQ(f.Session().commands.front(), "setplot ac");
    // The two literals have no comma between them, so they are one string: the phase and dB traces
    // travel in a single viewer call. A comma here would change the test to expect two calls.
    EXPECT_EQ(f.ViewerScripts(2), std::vector<std::string>{"ph_v(5) = phaseextend(phase(ac1.v(5)))\r\nplot ph_v(5)\r\n"
                                                           "db_v(5) = db(ac1.v(5))\r\nplot db_v(5)\r\n"});
}

TEST(CrossProbe, DeviceAndInstanceCurrents)
{
    struct Case {
        const char* device;
        int quantity;
        const char* checked;
        const char* script;
    };
    // The device name is lowered in both the check and the script, and the vector is turned round:
    // "@q2[icc]" is looked up, "icc(q2)" is plotted. Each row passes 'R' to ProbePart, so the
    // difference between i for R1 and icc for Q2 comes from the device name.
    const Case cases[] = {
        {"R1", probe::kQuantityVoltageCurrent, "display @r1[i]", "plot tran1.i(r1)\r\n"},
        {"Q2", probe::kQuantityVoltageCurrent, "display @q2[icc]", "plot tran1.icc(q2)\r\n"},
        {"M1", probe::kQuantityPower, "display @m1[p]", "plot tran1.p(m1)\r\n"},
        {"R1:X1", probe::kQuantityVoltageCurrent, "display @r1:x1[i]", "plot tran1.i(r1:x1)\r\n"},
    };
    for (const Case& c : cases) {
        ProbeFixture f;
        f.state.quantity = c.quantity;
        const ProbeResult r = f.probe.ProbePart(c.device, 'R', false, false, "");
        EXPECT_TRUE(r.probed) << c.device;
        // Command 0 is the setplot, so the vector check is command 1. If the probe stopped early,
        // at() throws and the test fails instead of reading past the end.
        EXPECT_EQ(f.Session().commands.at(1), c.checked) << c.device;
        EXPECT_EQ(f.ViewerScripts(2), std::vector<std::string>{c.script}) << c.device;
    }
}

TEST(CrossProbe, NamesThatCouldCarryCommandsAreRefusedBeforeAnythingIsSent)
{
    // ProbeNode takes a bare name and adds the v( ) itself, as "5" becomes v(5), so even "v(1)" is
    // refused for its parentheses. The others hold a separator, a line break, a space or a quote.
    const char* nodes[] = {"a;b", "out\nshell rm x", "n1 ; quit", "x\"y", "v(1)"};
    for (const char* node : nodes) {
        // A new fixture for each name, so that commands or a message left by an earlier name
        // cannot hide a failure of this one.
        ProbeFixture f;
        f.probe.ProbeNode(node, true, 0, false, false);
        EXPECT_TRUE(f.Session().commands.empty()) << node;
        EXPECT_TRUE(f.partners.viewer_->calls.empty()) << node;
        EXPECT_EQ(f.state.message, RefusedNameMessage(node));
    }
    // Devices have a stricter rule than nodes: a node may be called "5", but "1r" is refused
    // because it starts with a digit.
    const char* devices[] = {"r1;quit", "R1\nop", "r1 x", "1r"};
    for (const char* device : devices) {
        ProbeFixture f;
        EXPECT_FALSE(f.probe.ProbePart(device, 'R', false, false, "").probed) << device;
        EXPECT_TRUE(f.Session().commands.empty()) << device;
        EXPECT_TRUE(f.partners.viewer_->calls.empty()) << device;
    }
    // The operating-point query refuses the same way.
    ProbeFixture f;
    // With this analysis the probe builds print commands instead of display and plot, so the name
    // check has to come before that branch as well.
    f.state.analysis = probe::kOp;
    f.probe.ProbeNode("n;shell", true, 0, false, false);
    EXPECT_TRUE(f.Session().commands.empty());
}

TEST(CrossProbe, OnePointVectorIsNoWaveform)
{
    ProbeFixture f;
    // A reply set for an exact command is used instead of the default one. A length of 1 is a
    // single value with nothing to draw, while the default 101 passes.
    f.Session().replies["display v(7)"] = {"v(7): 1 long", ""};
    const ProbeResult r = f.probe.ProbeNode("7", true, 0, false, false);
    EXPECT_FALSE(r.plotted);
    EXPECT_EQ(f.state.message, "The requested plot vector is not available.");
    EXPECT_TRUE(f.partners.viewer_->calls.empty());
}

TEST(CrossProbe, MissingAnalysisIsReported)
{
    ProbeFixture f;
    // The second string of a reply is the error text. An error on setplot ends the probe with a
    // message box, unlike a missing vector, which only sets state.message.
    f.Session().replies["setplot tran"] = {"", "Error: no such plot"};
    f.probe.ProbeNode("5", true, 0, false, false);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "The requested analysis type is not available");
    // The session has to be released on the failing path too, not just after a successful plot.
    EXPECT_EQ(f.partners.openSessions, 0);
}

TEST(CrossProbe, TwoNodeProbeWithGroundSendsDifferenceScript)
{
    ProbeFixture f;
    // The first of two calls only stores its vector in the shared state. The second call reads it
    // there, builds the script and empties it, so that the next probe begins a new pair.
    const ProbeResult first = f.probe.ProbeNode("3", true, 0, true, false);
    EXPECT_TRUE(first.differentialStarted);
    EXPECT_EQ(f.state.pendingFirstNode, "v(3)");
    const ProbeResult second = f.probe.ProbeNode("0", true, 0, true, false);
    EXPECT_TRUE(second.differentialEnded);
    EXPECT_TRUE(f.state.pendingFirstNode.empty());
    // Node 0 is ground, so there is nothing to subtract: the script assigns v(3) alone, though the
    // 0 still appears in the vector's name.
    EXPECT_EQ(f.ViewerScripts(3), std::vector<std::string>{"Vdeltav3_0 = v(3)\r\nplot Vdeltav3_0"});
}

TEST(CrossProbe, ScriptBuilders)
{
    // With false as the last argument the script starts with a target line, and with true that
    // line is left out. The vector name is made from the operands without parentheses: v(3) and
    // v(4) give Vdeltav3_v4.
    EXPECT_EQ(MakeDifferentialScript("v(3)", "v(4)", probe::kTran, false),
              "Trova\r\nVdeltav3_v4 = v(3) - v(4)\r\nplot Vdeltav3_v4");
    // For AC a second vector holds the dB value, and that one is plotted. The difference itself is
    // only an intermediate step.
    EXPECT_EQ(MakeDifferentialScript("0", "v(4)", probe::kAc, true),
              "Vdelta0_v4 = v(4)\r\nVdbdelta0_v4 = db(Vdelta0_v4)\r\nplot Vdbdelta0_v4");
    // The vector is named after the part and not after its nodes. With one node empty the other
    // stands alone, and with both empty there is no script at all.
    EXPECT_EQ(MakePartDeltaScript("R1", "OUT", "V(3)", probe::kTran, false),
              "Trova\r\nVDelta_R1 = OUT - V(3)\r\nplot VDelta_R1");
    EXPECT_EQ(MakePartDeltaScript("R1", "", "V(3)", probe::kTran, true), "VDelta_R1 = V(3)\r\nplot VDelta_R1");
    EXPECT_EQ(MakePartDeltaScript("R1", "", "", probe::kTran, false), "");
    EXPECT_EQ(PlacedWaveformScript("v(5)", probe::kAc), "vdb(5) = db(v(5))\r\nplot vdb(5)");
    EXPECT_EQ(PlacedWaveformScript("@q1[ic]", probe::kTran), "plot ic(q1)");

    // A rewrite needs both a device and a quantity. When either is empty, or the text is no device
    // vector, it comes back unchanged.
    const std::pair<const char*, const char*> rewrites[] = {
        {"@q1[ic]", "ic(q1)"}, {"@r1[i]", "i(r1)"}, {"@[i]", "@[i]"}, {"@r1[]", "@r1[]"}, {"v(5)", "v(5)"}, {"", ""},
    };
    for (const auto& [in, out] : rewrites)
        EXPECT_EQ(RewriteDeviceVector(in), out) << in;
}

TEST(CrossProbe, OperatingPointQueries)
{
    ProbeFixture f;
    f.state.analysis = probe::kOp;
    // Here an error on setplot is not the end: the probe runs op itself and then prints the value,
    // which gives the three commands below.
    f.Session().replies["setplot op"] = {"", "Error: no op plot"};
    f.Session().replies["print spval v(5)"] = {"v(5) = 2.5", ""};
    const ProbeResult node = f.probe.ProbeNode("5", true, 0, false, false);
    EXPECT_EQ(f.Session().commands, (std::vector<std::string>{"setplot op", "op", "print spval v(5)"}));
    EXPECT_TRUE(node.showOp);
    EXPECT_EQ(node.op.text, "v(5) = 2.5");

    const ProbeResult coupling = f.probe.ProbePart("K1", 'K', false, false, "");
    EXPECT_EQ(coupling.op.text, "No OP Data\ndevice\tK1");
    EXPECT_EQ(f.probe.ShowOperatingPoint("GND", false).text, "Ground Node");
}

TEST(CrossProbe, LabelScriptsGoOnlyToKnownTargets)
{
    struct Case {
        const char* text;
        ScriptTarget target;
        const char* script;
    };
    // The first line names the target and is cut off. Case, a leading * or ; and the kind of line
    // end do not matter, but the whole word must match: "plotvanes" is unknown. The rest is
    // returned even for an unknown target, so callers must look at target before they use script.
    const Case cases[] = {
        {"*trova\r\nplot v(1)", ScriptTarget::Viewer, "plot v(1)"},
        {"; Plotvane\nplot v(2)", ScriptTarget::Viewer, "plot v(2)"},
        {"Spice\r\ntran 1u 1m", ScriptTarget::Simulator, "tran 1u 1m"},
        {"Parameters\r\nR=1k", ScriptTarget::Parameters, "R=1k"},
        {"parameter\r\nC=1n", ScriptTarget::Parameters, "C=1n"},
        {"shell\r\nrm -rf x", ScriptTarget::Unknown, "rm -rf x"},
        {"plotvanes\r\nplot v(1)", ScriptTarget::Unknown, "plot v(1)"},
    };
    for (const Case& c : cases) {
        const LabelScript s = SplitLabelScript(c.text);
        EXPECT_EQ(s.target, c.target) << c.text;
        EXPECT_EQ(s.script, c.script) << c.text;
    }
    ProbeFixture f;
    bool warn = true;
    EXPECT_FALSE(f.probe.SendScript("shell\r\nrm -rf x", warn, nullptr));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].text, "Dravmont was unable to send the requested script.");
    EXPECT_TRUE(f.Session().commands.empty());

    // The target is known this time but its program cannot be started, which has a message of its
    // own. The message of the first refusal is still in the list, hence back().
    f.partners.viewerRunning = false;
    EXPECT_FALSE(f.probe.SendScript("trova\r\nplot v(1)", warn, nullptr));
    EXPECT_EQ(f.messages.shown.back().text, "Dravmont was unable to launch Plotvane to receive the script.");
}

TEST(CrossProbe, StoredScriptsHoldOnlyPlotsAndAssignments)
{
    // These are the forms that the script builders and the AC node probe produce. A change to what
    // they write has to be matched in the check, or stored plots will be refused.
    const char* allowed[] = {
        "plot v(5)",
        "vdb(5) = db(v(5))\r\nplot vdb(5)",
        "Vdeltav3_0 = v(3)\r\nplot Vdeltav3_0",
        "ph_v(5) = phaseextend(phase(ac1.v(5)))\r\nplot ph_v(5)\r\n",
        "plot ic(q1)",
    };
    for (const char* s : allowed)
        EXPECT_TRUE(IsStoredProbeScriptAllowed(s)) << s;
    // One bad line refuses the whole script: "plot v(5)" is allowed alone, but not with a write
    // line after it.
    const char* refused[] = {
        "",
        "shell rm -rf x",
        "echo hi",
        "load other.raw",
        "plot v(5); shell ls",
        "plot v(5) > /tmp/x",
        "plot v(5)\r\nwrite /tmp/x v(5)",
        "destroy = 1", // a plain word may be a command
        "set x = 1",
        "a_1 = \"quoted\"",
        "plot v($x)",
        "plot",
    };
    for (const char* s : refused)
        EXPECT_FALSE(IsStoredProbeScriptAllowed(s)) << s;
}

} // namespace
} // namespace schematic
