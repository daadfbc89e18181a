// Operating-point values: what a refresh asks for, how the session's replies
// are read, and that the session is put back on every road out.
#include "schematic/tests/fake_session.h"

#include "platform/message_service.h"
#include "schematic/model/name_rules.h"
#include "schematic/view/op_values.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace schematic {
namespace {

using test::FakePartners;
using test::FakeSession;

// Nodes are asked for once, however many parts share them, while current and power are asked per
// device.
TEST(OpValues, QueriesPerNodeOnceAndPerDevice)
{
    const std::vector<OpPart> parts = {
        {{"1", "out"}, "R1", 'R'},
        {{"out", "0"}, "1", 'C'}, // a designator stored without its letter
        {{"out", ""}, "K1", 'K'}, // coupling: no current or power
        {{"1"}, "X1", 'X'},
    };
    const std::vector<OpQuery> all = PlanOpQueries(parts, {true, true, true});
    // The last two numbers are the part's index and the pin's index, with -1 for a query about the
    // whole device. Node "out" is asked at part 0, pin 1, so the capacitor adds only v(0) at its
    // pin 1. K1 and X1 add nothing: their nodes are already asked or empty, and neither gets a
    // current or power query.
    const std::vector<OpQuery> expected = {
        {OpKind::Voltage, "v(1)", 0, 0}, {OpKind::Voltage, "v(out)", 0, 1}, {OpKind::Current, "i(r1)", 0, -1},
        {OpKind::Power, "p(r1)", 0, -1}, {OpKind::Voltage, "v(0)", 1, 1},   {OpKind::Current, "i(c1)", 1, -1},
        {OpKind::Power, "p(c1)", 1, -1},
    };
    EXPECT_EQ(all, expected);
    const std::vector<OpQuery> voltages = PlanOpQueries(parts, {true, false, false});
    // The three distinct nodes are 1, out and 0.
    EXPECT_EQ(voltages.size(), 3u);
    EXPECT_TRUE(
        std::all_of(voltages.begin(), voltages.end(), [](const OpQuery& q) { return q.kind == OpKind::Voltage; }));
}

TEST(OpValues, NamesThatCouldCarryCommandsAreLeftOut)
{
    const std::vector<OpPart> parts = {{{"a;b", "out\nquit"}, "R1;shell", 'R'}, {{"ok"}, "R2", 'R'}};
    std::vector<std::string> refused;
    const std::vector<OpQuery> q = PlanOpQueries(parts, {true, true, false}, &refused);
    // Refused names come back in the order met, the device in the lower-case form a query would
    // use. A bad name drops only its own query, so R2 and its node are still asked.
    EXPECT_EQ(refused, (std::vector<std::string>{"a;b", "out\nquit", "r1;shell"}));
    // Stops the test here if the count is wrong, since the next lines index both entries.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].label, "v(ok)");
    EXPECT_EQ(q[1].label, "i(r2)");
}

TEST(OpValues, RepliesRead)
{
    EXPECT_EQ(ValueOfPrintReply("v(out) = 2.500000e+00\n"), "2.500000e+00");
    EXPECT_EQ(ValueOfPrintReply("no value"), "");
    // Each case pairs a reply with the plot marked Current and the plot listed first. These differ
    // in the second case: tran2 is current, but op1 heads the list.
    const std::pair<const char*, SetplotReply> cases[] = {
        {"Current tran1\tTransient (tran)\nop1\tOperating Point (op)\n", {"tran1", "tran1"}},
        {"op1\tOperating Point (op)\nCurrent tran2\tTransient (tran)\n", {"tran2", "op1"}},
        {"\tCurrent op1\tOperating Point (op)\n", {"op1", "op1"}},
        {"", {"", ""}},
    };
    for (const auto& [reply, plots] : cases) {
        const SetplotReply r = ParseSetplotReply(reply);
        EXPECT_EQ(r.current, plots.current) << reply;
        EXPECT_EQ(r.first, plots.first) << reply;
    }
    EXPECT_EQ(OpDeviceName("1", 'R'), "r1");
    EXPECT_EQ(OpDeviceName("R1", 'R'), "r1");
    // The part's letter is Y, yet the name keeps its own prefix; only the bare "1" above gained a
    // letter.
    EXPECT_EQ(OpDeviceName("TP1", 'Y'), "tp1");
}

// A session whose plot list holds only tran1, with answers for both queries. In each reply the
// first string is the output and the second the error text.
struct SessionFixture {
    SessionFixture()
    {
        Session().replies["setplot"] = {"Current tran1\tTransient (tran)\n", ""};
        Session().replies["print v(out)"] = {"v(out) = 2.5", ""};
        Session().replies["print i(r1)"] = {"i(r1) = 0.001", ""};
    }
    FakeSession& Session() { return *partners.session_; }
    // The commands after the last value read.
    std::vector<std::string> Tail(std::size_t n) const
    {
        const auto& c = partners.session_->commands;
        // The min keeps the start inside the list when fewer than n commands were sent. With ten
        // commands and n = 3 this yields the last three.
        return {c.end() - static_cast<std::ptrdiff_t>(std::min(n, c.size())), c.end()};
    }
    // Declared before the partners, so it is built first and destroyed last, and recording covers
    // their whole lifetime.
    platform::ScopedRecordingMessages messages;
    FakePartners partners;
    std::vector<OpQuery> queries = {{OpKind::Voltage, "v(out)", 0, 0}, {OpKind::Current, "i(r1)", 0, -1}};
};

// The order counts, as the tests compare it exactly: digits, then the plot that was current, then
// the viewer link last. The name tran1 comes from the fixture's setplot reply.
const std::vector<std::string> kRestore = {"set numdgt=6", "setplot tran1", "trovaon"};

TEST(OpValues, RefreshComputesTheOperatingPointAndPutsTheSessionBack)
{
    SessionFixture f;
    const OpValues v = ReadOpValues(f.partners, f.queries, 3);
    EXPECT_EQ(v.start, OpSessionScope::Start::Ready);
    EXPECT_EQ(v.values, (std::vector<std::string>{"2.50V", "1.00mA"}));
    // With no operating point listed, one is computed by "save all" and "op". Three digits shown
    // means numdgt=4, one more than asked for.
    EXPECT_EQ(f.Session().commands,
              (std::vector<std::string>{"trovaoff", "setplot", "save all", "op", "set numdgt=4", "print v(out)",
                                        "print i(r1)", "set numdgt=6", "setplot tran1", "trovaon"}));
    EXPECT_EQ(f.partners.openSessions, 0);
    EXPECT_TRUE(f.messages.shown.empty());
}

TEST(OpValues, EveryErrorRoadPutsTheSessionBack)
{
    {
        // The simulator cannot compute the operating point.
        SessionFixture f;
        // The failure arrives as error text in the reply, not as a lost session, so the start is
        // NoOperatingPoint.
        f.Session().replies["op"] = {"", "Error: singular matrix"};
        const OpValues v = ReadOpValues(f.partners, f.queries, 3);
        EXPECT_EQ(v.start, OpSessionScope::Start::NoOperatingPoint);
        EXPECT_EQ(f.Tail(3), kRestore);
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].text, kOpNoVoltages);
        EXPECT_EQ(f.partners.openSessions, 0);
    }
    {
        // The session is lost while values are read.
        SessionFixture f;
        f.Session().failOn = "print i(r1)";
        const OpValues v = ReadOpValues(f.partners, f.queries, 3);
        // The value read before the failure is kept, and the one that failed stays empty.
        EXPECT_EQ(v.values[0], "2.50V");
        EXPECT_EQ(v.values[1], "");
        EXPECT_EQ(f.Tail(3), kRestore);
        EXPECT_EQ(f.partners.openSessions, 0);
    }
    {
        // The session fails right after the viewer link went off.
        SessionFixture f;
        f.Session().failOn = "setplot";
        const OpValues v = ReadOpValues(f.partners, f.queries, 3);
        EXPECT_EQ(v.start, OpSessionScope::Start::NoSession);
        // The reply that names the current plot is what fails here, so the commands are checked
        // singly instead of against kRestore.
        const std::vector<std::string>& c = f.Session().commands;
        EXPECT_EQ(std::count(c.begin(), c.end(), "trovaon"), 1);
        EXPECT_EQ(c.back(), "trovaon");
        EXPECT_NE(std::find(c.begin(), c.end(), "set numdgt=6"), c.end());
    }
    {
        // No session: nothing is sent, and the user is told.
        SessionFixture f;
        f.partners.sessionReachable = false;
        const OpValues v = ReadOpValues(f.partners, f.queries, 3);
        EXPECT_EQ(v.start, OpSessionScope::Start::NoSession);
        EXPECT_TRUE(f.Session().commands.empty());
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].text, kOpUnavailable);
    }
}

TEST(OpValues, OperatingPointAlreadyFirstIsMadeCurrent)
{
    SessionFixture f;
    // The first plot is an operating point but not the current one, so it is selected with
    // "setplot op1" and neither "save all" nor "op" is sent. Two digits give numdgt=3, and the
    // tail still returns to tran1.
    f.Session().replies["setplot"] = {"op1\tOperating Point (op)\nCurrent tran1\tTransient (tran)\n", ""};
    ReadOpValues(f.partners, f.queries, 2);
    const std::vector<std::string>& c = f.Session().commands;
    EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 4),
              (std::vector<std::string>{"trovaoff", "setplot", "setplot op1", "set numdgt=3"}));
    EXPECT_EQ(f.Tail(3), kRestore);
}

} // namespace
} // namespace schematic
