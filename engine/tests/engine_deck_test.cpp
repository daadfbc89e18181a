// Decks that mean what they mean to ngspice: Tessaly4 runs each small deck
// in automatic mode, and the values in its listing agree within 1e-9
// relative with what `ngspice -b` gives for the same deck (the numbers below
// were taken from ngspice 39 once: op values printed with numdgt=16,
// measurements as its "meas" command and its ".meas" statements print them).
#include "common/ipc_billboard.h"
#include "engine/tests/listing_reader.h"
#include "platform/process.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::string kEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";

// Every "name = value" line of the listing for `name`, in order: the values
// of each plot and what the commands printed.
std::vector<double> namedValues(const std::string& listing, const std::string& name)
{
    std::vector<double> values;
    std::istringstream lines(listing);
    const std::string prefix = name + " = ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::string number = line.substr(prefix.size());
        if (const std::optional<double> value =
                listing_test::spiceNumber(number.substr(0, number.find_first_of(" \r"))))
            values.push_back(*value);
    }
    return values;
}

struct Expected {
    const char* name;
    std::vector<double> values;
};

struct DeckCase {
    const char* name;
    const char* deck;
    std::vector<Expected> expected;
    int exitCode = 0;
    const char* listed = nullptr; // a text the listing holds
};

const DeckCase kCases[] = {
    // A command that uses a loop's variable runs inside the loop, in turn.
    {"loop with alter",
     "alter in a loop\nV1 in 0 1\nR1 in out 1k\nC1 out 0 1u\n.control\nforeach myic 0.25 0.75\n"
     "  alter c1 ic = $myic\n  tran 10u 1m uic\n  meas tran vend find v(out) at=0.5m\nend\n.endc\n.end\n",
     {{"vend", {5.451029e-01, 8.483676e-01}}}},
    {"loop with set temp",
     "temperature in a loop\nV1 in 0 1\nR1 in out 1k\nD1 out 0 dmod\n.model dmod d(is=1e-14)\n.control\n"
     "foreach t -20 80\n  set temp = $t\n  op\nend\n.endc\n.end\n",
     {{"v(out)", {7.104542977665235e-01, 5.365461038312328e-01}}}},
    {"alterparam between two operating points",
     "alterparam\n.param rv=1k\nV1 in 0 1\nR1 in out 1k\nR2 out 0 {rv}\n.control\nop\nalterparam rv=3k\nreset\nop\n"
     ".endc\n.end\n",
     {{"v(out)", {0.5, 0.75}}, {"i(v1)", {-5e-4, -2.5e-4}}}},
    // Upper case, a "+" line, comments after ";", "//" and "$ ", blanks around "=".
    {"upper case, continuation and comments",
     "casing\nV1 in 0 DC 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n.control\nAC DEC 10 1\n+ 1Meg ; the sweep\n"
     "MEAS AC F3 WHEN VDB(OUT)=-3 // the corner\nmeas ac g1k find vdb(out) at = 1k $ spaced\n"
     "meas ac gtrig trig vdb(out) val = -1 fall=1 targ vdb(out) val=-10 fall=1\n.endc\n.end\n",
     {{"f3", {1.587800e+02}}, {"g1k", {-1.607224e+01}}, {"gtrig", {3.981547e+02}}}},
    // ".meas" after the block's "run", with parameters, quotes and "AT = ":
    // measured after the block's analysis and after the circuit's own that
    // follows the block (ngspice -b prints them twice too).
    {"measurements of the block's run",
     "measurements\n.param vp=1 skew_meas=0.5 dfall=2m\nV1 in 0 PULSE(0 {vp} 0 1n 1n 1 2)\nR1 in out 1k\n"
     "C1 out 0 1u\n.tran 10u 5m\n.meas tran thalf when v(out)=skew_meas\n.meas tran tq when v(out)='vp/4'\n"
     ".meas tran avgd avg v(out) from='dfall' to=3m\n.meas tran v1m find v(out) AT = 1m\n.control\nrun\n.endc\n.end\n",
     {{"thalf", {6.93154e-04, 6.93154e-04}},
      {"tq", {2.87684e-04, 2.87684e-04}},
      {"avgd", {9.146744e-01, 9.146744e-01}},
      {"v1m", {6.321194e-01, 6.321194e-01}}}},
    // As the launcher writes a netlist: in capitals.
    {"upper-cased netlist",
     "UPPER CASE AC\nV1 IN 0 DC 0 AC 1\nR1 IN OUT 1K\nC1 OUT 0 1U\n.AC DEC 10 1 1MEG\n"
     ".MEAS AC GAIN FIND VDB(OUT) AT=1K\n.MEAS AC GR FIND VR(OUT) AT=1K\n.MEAS AC GI FIND VI(OUT) AT=1K\n"
     ".MEAS AC GM FIND VM(OUT) AT=1K\n.MEAS AC GP FIND VP(OUT) AT=1K\n.END\n",
     {{"gain", {-1.607224e+01}},
      {"gr", {2.470452e-02}},
      {"gi", {-1.552231e-01}},
      {"gm", {1.571767e-01}},
      {"gp", {-1.412965e+00}}}},
    {"ngspice's vector names",
     "vector names\nV1 in 0 DC 1\nR1 in out 1k\nR2 out 0 3k\nL1 out 0 1\n.op\n.control\nrun\n"
     "print v1#branch l1#branch out\nlet twice = v1#branch * 2\nprint twice\n.endc\n.end\n",
     // "twice" is a vector of the plot too, listed with its values.
     {{"v1#branch", {-1e-3}}, {"l1#branch", {1e-3}}, {"out", {0.0}}, {"twice", {-2e-3, -2e-3}}}},
    // A quit inside a loop ends the commands there, and the circuit's own
    // analysis does not follow: two operating points, each listed and printed.
    {"quit inside a loop",
     "quitting\nV1 in 0 1\nR1 in 0 1k\n.op\n.control\nforeach k 1 2 3\n  op\n  print i(v1)\n  if $k = 2\n"
     "    quit\n  end\nend\necho never\n.endc\n.end\n",
     {{"i(v1)", {-1e-3, -1e-3, -1e-3, -1e-3}}}},
    // Statements run one after another as ngspice reads them: a loop's
    // count and list come from the commands before it.
    {"loops counted by variables and vectors",
     "loops\nV1 1 0 1\nR1 1 0 1k\n.control\nlet n = 3\nlet k = 0\nrepeat $&n\n  let k = k + 1\nend\nprint k\n"
     "set vals = ( 2 4 )\nlet s = 0\nforeach v $vals\n  let s = s + $v\nend\nprint s\n"
     "let w = vector(4) * 2\nlet t = 0\nforeach x $&w\n  let t = t + $x\nend\nprint t\n"
     "let lim = 4\nlet c = 0\nwhile c < lim\n  let c = c + 1\nend\nprint c\n.endc\n.end\n",
     {{"k", {3}}, {"s", {6}}, {"t", {12}}, {"c", {4}}}},
    // A "goto" of the top level goes back to its label; a quit in a branch
    // ends the commands, and the circuit's own analysis does not follow.
    {"a goto at the top level and a quit",
     "going back\nV1 1 0 1\nR1 1 0 1k\n.op\n.control\nlet i = 0\nlabel again\nlet i = i + 1\nprint i\n"
     "if i = 3\n  quit\nend\ngoto again\n.endc\n.end\n",
     {{"i", {1, 2, 3}}}},
    // A measurement's result is a parameter of a later one, in the block's
    // run as in the circuit's own that follows it (ngspice -b prints both).
    {"measurements of measurements with a block",
     "meas param with a control block\nV1 1 0 PULSE(0 5 0 1u 1u 1m 2m)\nR1 1 0 1k\n.tran 10u 1m\n"
     ".meas tran fval MAX v(1)\n.meas tran yadd param='fval + 7'\n.control\nrun\n.endc\n.end\n",
     {{"fval", {5, 5}}, {"yadd", {12, 12}}}},
    // "+" lines continue their statement across comments and blank lines,
    // after an end-of-line comment too.
    {"continuation lines",
     "continued\nV1 in 0 DC\n* a note\n+ 2\nR1 in out 1k\n\n+ tc1=0\nR2 out 0 $ the load\n+ 3k\n.op\n.end\n",
     {{"i(v1)", {-5e-4}}}},
    // An error of ngspice's makes a run with errors; a warning does not.
    {"a command that fails",
     "failing\nV1 in 0 1\nR1 in 0 1k\n.op\n.control\nrun\nlet x = v(nosuch) + 1\n.endc\n.end\n",
     {{"i(v1)", {-1e-3, -1e-3}}},
     1,
     "Error: RHS \"v(nosuch) + 1\" invalid"},
    {"a command that warns",
     "warning\nV1 in 0 1\nR1 in 0 1k\n.control\nop\nprint nosuch\n.endc\n.end\n",
     {{"i(v1)", {-1e-3}}},
     0,
     "Warning from checkvalid: vector nosuch is not available or has zero length."},
};

class EngineDeckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("tessaly4-deck-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(EngineDeckTest, DecksGiveWhatNgspiceGives)
{
    int index = 0;
    for (const DeckCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string netlist = (folder_ / ("deck" + std::to_string(++index) + ".cir")).string();
        std::ofstream(netlist, std::ios::binary) << c.deck;
        IpcBillboard mailbox;
        ASSERT_TRUE(mailbox.open(IpcBillboard::uniqueBillboardName(netlist)).ok());
        std::string error;
        platform::Process engine =
            platform::Process::start(kEngine, {"-automode", "-uniquebill", "/xa", netlist}, {}, &error);
        ASSERT_TRUE(engine.started()) << error;
        ASSERT_TRUE(engine.waitForExit(korvalen::test::kEventCeilingMs));
        EXPECT_EQ(engine.exitCode(), c.exitCode);
        EXPECT_EQ(mailbox.byte(IpcBillboard::kCompletionStatus),
                  c.exitCode == 0 ? IpcBillboard::kStatusShowOutput : IpcBillboard::kStatusErrors);
        const std::string listing =
            listing_test::readWhole(netlist.substr(0, netlist.size() - 4) + ".out").value_or(std::string());
        for (const Expected& e : c.expected) {
            const std::vector<double> values = namedValues(listing, e.name);
            ASSERT_EQ(values.size(), e.values.size()) << e.name << "\n" << listing;
            for (std::size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR(values[i], e.values[i], 1e-9 * std::fabs(e.values[i])) << e.name << " #" << i;
        }
        if (c.listed != nullptr) {
            EXPECT_NE(listing.find(c.listed), std::string::npos) << listing;
        }
        EXPECT_EQ(listing.find("results for:"), std::string::npos) << listing;
        mailbox.release();
    }
}

} // namespace
