// Small circuits of each element family, netlisted from parts, run in
// ngspice; their operating points agree with the same circuits written by
// hand. Skipped when ngspice is not installed.
#include "browser/parts/behavioral_source.h"
#include "browser/parts/mosfet.h"
#include "browser/parts/source.h"

#include "testsupport/parts_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

using namespace browser;
using namespace partstest;

namespace {

// Fixes the last argument of the shared Netlist helper at false for the tests of this file;
// NgspiceNetlist in ngspice_test.cpp passes true.
std::string NetlistOf(BasicPartDocument& doc, const std::string& control)
{
    return partstest::Netlist(doc, control, false);
}

// Runs both netlists and compares the named results within 0.5 %.
void ExpectSameOperatingPoint(const std::string& name, const std::string& fromParts, const std::string& byHand,
                              const std::vector<std::string>& names)
{
    auto a = RunNgspice(name, fromParts);
    auto b = RunNgspice(name + "_hand", byHand);
    for (const std::string& n : names) {
        // A name that ngspice did not report ends the comparison here, before operator[] below
        // could insert it with the value 0. The fatal assertion returns from this helper only; the
        // calling test goes on.
        ASSERT_TRUE(a.count(n)) << n << "\n" << fromParts;
        ASSERT_TRUE(b.count(n)) << n << "\n" << byHand;
        // The tolerance follows the hand-written result: 7.5 V allows a difference of 0.0375 V.
        // The floor of 1e-12 keeps a result of exactly zero from demanding a perfect match.
        EXPECT_NEAR(a[n], b[n], std::max(std::fabs(b[n]) * 5e-3, 1e-12)) << n << "\n" << fromParts;
    }
}

// Wraps element and model lines into a complete deck. ngspice takes the first line of a deck as
// its title, so the leading text keeps the first element from being swallowed. A body and a
// control text that are not empty must end in a line break, because .control and .endc are
// appended directly after them.
std::string Hand(const std::string& body, const std::string& control)
{
    return "hand written circuit\r\n" + body + ".control\r\n" + control + ".endc\r\n.end\r\n";
}

class NgspiceElements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no netlist is handed to
        // RunNgspice without the program.
        ASSERT_TRUE(std::filesystem::exists(kNgspice)) << "ngspice is not installed; tools/install-deps.sh installs it";
    }
};

} // namespace

TEST_F(NgspiceElements, DiodeRectifier)
{
    BasicPartDocument doc;
    Part& v = Add(doc, 'V', "1", {"in", "0"}, nullptr);
    // The waveform stands in for a plain value, hence the nullptr above. The cast is unchecked and
    // relies on the letter 'V' making a Source.
    static_cast<Source&>(v).SetGeneratorText("SIN 0 5 1k");
    Add(doc, 'R', "1", {"a", "0"}, "1k");
    Part& d = Add(doc, 'D', "1", {"in", "a"}, nullptr);
    UseModel(doc.models, d, "DMOD D IS=1e-14 N=1.05 RS=0.5", 0);
    Part& d2 = Add(doc, 'D', "2", {"in", "b"}, nullptr);
    d2.SetProperty(7, "2"); // area
    // This text gives only the name and type of DMOD, whose parameters came with the first diode.
    // The hand-written deck has a single .model card for both diodes and puts the area factor 2 on
    // the D2 line.
    UseModel(doc.models, d2, "DMOD D", 0);
    Add(doc, 'R', "2", {"b", "0"}, "1k");
    // The sine has a period of 1 ms, so a 1 ms run covers one full cycle and shows both the
    // conducting peak and the blocked half-wave. The meas names are the keys that the comparison
    // looks up.
    const std::string control = "tran 10u 1m\r\nmeas tran vpk max v(a)\r\nmeas tran vneg min v(a)\r\n"
                                "meas tran vpk2 max v(b)\r\n";
    ExpectSameOperatingPoint("rectifier", NetlistOf(doc, control),
                             Hand("V1 in 0 SIN(0 5 1k)\r\nR1 a 0 1k\r\nD1 in a DMOD\r\nD2 in b DMOD 2\r\n"
                                  "R2 b 0 1k\r\n.model DMOD D(IS=1e-14 N=1.05 RS=0.5)\r\n",
                                  control),
                             {"vpk", "vneg", "vpk2"});
}

TEST_F(NgspiceElements, BjtAndJfetBias)
{
    BasicPartDocument doc;
    Add(doc, 'V', "1", {"vcc", "0"}, "12");
    Add(doc, 'R', "1", {"vcc", "b"}, "470k");
    Add(doc, 'R', "2", {"vcc", "c"}, "2k");
    // Nodes run collector, base, emitter. The base gets about (12 - 0.7) V / 470k = 24 uA, which
    // BF=150 turns into roughly 3.6 mA; that drops some 7 V across the 2k resistor and leaves Q1
    // out of saturation.
    Part& q = Add(doc, 'Q', "1", {"c", "b", "0"}, nullptr);
    UseModel(doc.models, q, "QN NPN BF=150 IS=1e-15 VAF=80", 0);
    Add(doc, 'R', "3", {"vcc", "pc"}, "2k");
    Add(doc, 'R', "4", {"pb", "0"}, "470k");
    Part& qp = Add(doc, 'Q', "2", {"pc", "pb", "vcc"}, nullptr);
    qp.symbolVariant = 2;
    UseModel(doc.models, qp, "QP PNP BF=80 IS=2e-15", 0);
    Add(doc, 'R', "5", {"vcc", "d"}, "1k");
    // Gate and source are both grounded, so the JFET runs at Vgs = 0: 1e-3 * 2^2 = 4 mA before
    // LAMBDA. With LAMBDA, vd = 12 - 4 * (1 + 0.01 * vd), or about 7.7 V.
    Part& j = Add(doc, 'J', "1", {"d", "0", "0"}, nullptr);
    UseModel(doc.models, j, "JN NJF BETA=1e-3 VTO=-2 LAMBDA=0.01", 0);
    // The let lines copy node voltages to plain names, so that print reports them under the names
    // in the list passed to the comparison.
    const std::string control = "op\r\nlet vc = v(c)\r\nlet vb = v(b)\r\nlet vpc = v(pc)\r\nlet vd = v(d)\r\n"
                                "print vc vb vpc vd\r\n";
    ExpectSameOperatingPoint("bjt", NetlistOf(doc, control),
                             Hand("V1 vcc 0 12\r\nR1 vcc b 470k\r\nR2 vcc c 2k\r\nQ1 c b 0 QN\r\n"
                                  "R3 vcc pc 2k\r\nR4 pb 0 470k\r\nQ2 pc pb vcc QP\r\nR5 vcc d 1k\r\n"
                                  "J1 d 0 0 JN\r\n.model QN NPN(BF=150 IS=1e-15 VAF=80)\r\n"
                                  ".model QP PNP(BF=80 IS=2e-15)\r\n.model JN NJF(BETA=1e-3 VTO=-2 LAMBDA=0.01)\r\n",
                                  control),
                             {"vc", "vb", "vpc", "vd"});
}

TEST_F(NgspiceElements, MosfetBias)
{
    BasicPartDocument doc;
    Add(doc, 'V', "1", {"vdd", "0"}, "5");
    Add(doc, 'V', "2", {"g", "0"}, "2");
    Add(doc, 'R', "1", {"vdd", "d"}, "10k");
    Part& m = Add(doc, 'M', "1", {"d", "g", "0", "0"}, nullptr);
    // Property 9 is the channel length and 10 the width, matching L=2u W=20u in the hand-written
    // lines. Swapping them would turn W/L from 10 into 0.1.
    m.SetProperty(9, "2u");
    m.SetProperty(10, "20u");
    // With 2 V on the gate the saturation current would be 0.5 * 1e-4 * 10 * 1.3^2 = 0.845 mA,
    // more than 10k can pass from 5 V. The transistor therefore settles in the linear region, with
    // vd near 0.42 V.
    UseModel(doc.models, m, "NCH NMOS LEVEL=1 VTO=0.7 KP=1e-4 LAMBDA=0.02", 0);
    Add(doc, 'R', "2", {"vdd", "d3"}, "10k");
    Part& m3 = Add(doc, 'M', "3", {"d3", "g", "0", "0"}, nullptr);
    m3.SetProperty(9, "2u");
    m3.SetProperty(10, "20u");
    UseModel(doc.models, m3, "N3 NMOS LEVEL=3 VTO=0.6 KP=8e-5 THETA=0.05", 0);
    const std::string control = "op\r\nlet vd = v(d)\r\nlet vd3 = v(d3)\r\nprint vd vd3\r\n";
    ExpectSameOperatingPoint("mosfet", NetlistOf(doc, control),
                             Hand("V1 vdd 0 5\r\nV2 g 0 2\r\nR1 vdd d 10k\r\nM1 d g 0 0 NCH L=2u W=20u\r\n"
                                  "R2 vdd d3 10k\r\nM3 d3 g 0 0 N3 L=2u W=20u\r\n"
                                  ".model NCH NMOS(LEVEL=1 VTO=0.7 KP=1e-4 LAMBDA=0.02)\r\n"
                                  ".model N3 NMOS(LEVEL=3 VTO=0.6 KP=8e-5 THETA=0.05)\r\n",
                                  control),
                             {"vd", "vd3"});
}

TEST_F(NgspiceElements, ControlledSources)
{
    BasicPartDocument doc;
    Add(doc, 'V', "1", {"in", "0"}, "1");
    // A 0 V source acts as an ammeter: it carries the 1 V / 1k = 1 mA of R1, and the F and H parts
    // below name it as their controlling source.
    Add(doc, 'V', "s", {"in", "x"}, "0");
    Add(doc, 'R', "1", {"x", "0"}, "1k");
    Add(doc, 'E', "1", {"e", "0", "in", "0"}, "10");
    Add(doc, 'R', "2", {"e", "0"}, "1k");
    // Current flows through the source from its first node to its second, so listing ground first
    // drives current into g and makes the voltage positive: 2 mS * 1 V * 1k = 2 V. F1 and G2 use
    // the same order.
    Add(doc, 'G', "1", {"0", "g", "in", "0"}, "2m");
    Add(doc, 'R', "3", {"g", "0"}, "1k");
    Part& f = Add(doc, 'F', "1", {"0", "f"}, "3");
    f.SetProperty(4, "Vs");
    Add(doc, 'R', "4", {"f", "0"}, "1k");
    Part& h = Add(doc, 'H', "1", {"h", "0"}, "2k");
    h.SetProperty(4, "Vs");
    Add(doc, 'R', "5", {"h", "0"}, "1k");
    // The trailing 2 selects the form with two control pairs, written poly(2) by hand. Its
    // coefficients go constant, v1, v2, v1^2, v1*v2, so the fifth one multiplies the two inputs: 2
    // * 1 V * 10 V = 20 V. G2 works alike: 1m * 1 * 10 = 10 mA into 1k.
    Add(doc, 'E', "2", {"m", "0", "in", "0", "e", "0"}, "2", 2);
    Add(doc, 'R', "6", {"m", "0"}, "1k");
    Add(doc, 'G', "2", {"0", "gm", "in", "0", "e", "0"}, "1m", 2);
    Add(doc, 'R', "7", {"gm", "0"}, "1k");
    auto& b = static_cast<Behavioral&>(Add(doc, 'B', "1", {"bo", "0"}, nullptr));
    std::string unused;
    // The instance text starts after the letter B, at the name "1". The expression gives 10 * 0.5
    // + 1 = 6 V.
    b.ParseInstanceLine("1 bo 0 V = v(e)*0.5+1", 3, unused);
    Add(doc, 'R', "8", {"bo", "0"}, "1k");
    const std::string control = "op\r\nlet ve = v(e)\r\nlet vg = v(g)\r\nlet vf = v(f)\r\nlet vh = v(h)\r\n"
                                "let vm = v(m)\r\nlet vgm = v(gm)\r\nlet vb = v(bo)\r\nprint ve vg vf vh vm vgm vb\r\n";
    const std::string fromParts = NetlistOf(doc, control);
    ExpectSameOperatingPoint("controlled", fromParts,
                             Hand("V1 in 0 1\r\nVs in x 0\r\nR1 x 0 1k\r\nE1 e 0 in 0 10\r\nR2 e 0 1k\r\n"
                                  "G1 0 g in 0 2m\r\nR3 g 0 1k\r\nF1 0 f Vs 3\r\nR4 f 0 1k\r\nH1 h 0 Vs 2k\r\n"
                                  "R5 h 0 1k\r\nE2 m 0 poly(2) in 0 e 0 0 0 0 0 2\r\nR6 m 0 1k\r\n"
                                  "G2 0 gm poly(2) in 0 e 0 0 0 0 0 1m\r\nR7 gm 0 1k\r\nB1 bo 0 V=v(e)*0.5+1\r\n"
                                  "R8 bo 0 1k\r\n",
                                  control),
                             {"ve", "vg", "vf", "vh", "vm", "vgm", "vb"});
    // Agreement alone would also pass if both decks shared a mistake, so the netlist from the
    // parts runs again and is held to computed values: vf is 3 * 1 mA * 1k = 3 V and vh is 2k * 1
    // mA = 2 V.
    auto r = RunNgspice("controlled_values", fromParts);
    EXPECT_NEAR(r["ve"], 10, 1e-6);
    EXPECT_NEAR(r["vf"], 3, 1e-6);
    EXPECT_NEAR(r["vh"], 2, 1e-6);
    EXPECT_NEAR(r["vm"], 20, 1e-6);
    EXPECT_NEAR(r["vb"], 6, 1e-6);
}

TEST_F(NgspiceElements, SwitchesAndLines)
{
    BasicPartDocument doc;
    Add(doc, 'V', "1", {"in", "0"}, "5");
    Add(doc, 'V', "c", {"c", "0"}, "2");
    Add(doc, 'R', "1", {"in", "o"}, "1k");
    Part& s = Add(doc, 'S', "1", {"o", "0", "c", "0"}, nullptr);
    // The 2 V control lies above VT + VH = 1.1 V, so the switch is closed and vo = 5 * 10 / 1010,
    // about 0.05 V.
    UseModel(doc.models, s, "SMOD SW VT=1 VH=0.1 RON=10 ROFF=1meg", 0);
    Add(doc, 'V', "s", {"in", "x"}, "0");
    Add(doc, 'R', "2", {"x", "0"}, "1k");
    Add(doc, 'R', "3", {"in", "w"}, "1k");
    Part& w = Add(doc, 'W', "1", {"w", "0"}, nullptr);
    // Names the source whose current controls the switch. Vs carries 5 V / 1k = 5 mA, above IT +
    // IH = 1.1 mA, so the contact closes to 20 ohms and vw is about 0.1 V.
    w.SetProperty(5, "Vs");
    UseModel(doc.models, w, "WMOD CSW IT=1m IH=0.1m RON=20 ROFF=1meg", 0);
    Add(doc, 'R', "4", {"in", "a"}, "50");
    Part& t = Add(doc, 'T', "1", {"a", "0", "b", "0"}, "50");
    // Property 6 is the delay, TD=1n by hand; the part's value is Z0. At the operating point the
    // line passes DC straight through, so vb = 5 * 100 / 150, about 3.33 V.
    t.SetProperty(6, "1n");
    Add(doc, 'R', "5", {"b", "0"}, "100");
    // The W part's "*#save" request is a save command for ngspice: "save all"
    // keeps the node voltages as well.
    const std::string control =
        "save all\r\nop\r\nlet vo = v(o)\r\nlet vw = v(w)\r\nlet vb = v(b)\r\nprint vo vw vb\r\n";
    ExpectSameOperatingPoint("switches", NetlistOf(doc, control),
                             Hand("V1 in 0 5\r\nVc c 0 2\r\nR1 in o 1k\r\nS1 o 0 c 0 SMOD\r\nVs in x 0\r\n"
                                  "R2 x 0 1k\r\nR3 in w 1k\r\nW1 w 0 Vs WMOD\r\nR4 in a 50\r\n"
                                  "T1 a 0 b 0 Z0=50 TD=1n\r\nR5 b 0 100\r\n"
                                  ".model SMOD SW(VT=1 VH=0.1 RON=10 ROFF=1meg)\r\n"
                                  ".model WMOD CSW(IT=1m IH=0.1m RON=20 ROFF=1meg)\r\n",
                                  control),
                             {"vo", "vw", "vb"});
}
