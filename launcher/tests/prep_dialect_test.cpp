// Netlists written in ngspice's wider dialect go through the whole preparation
// chain (include pass, binning pass, parameter reader, parameter pass) as a
// simulation runs it, and ngspice simulates the prepared netlist exactly as it
// simulates the user's own: the operating points of both agree.
#include "launcher/binning_pass.h"
#include "launcher/error_file.h"
#include "launcher/include_pass.h"
#include "launcher/param_pass.h"
#include "launcher/param_reader.h"
#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

using namespace launcher;
using preptest::ScratchProject;
namespace fs = std::filesystem;

namespace {

// The chain of a simulation with the include and parameter options on:
// ".cir" to ".tmp", the binning pass on the ".tmp", then ".tmp" to ".ckt".
// Returns an empty text, or what stopped the preparation.
std::string prepareNetlist(PrepRun& run, const std::string& base)
{
    const std::string cir = base + ".cir", tmp = base + ".tmp", ckt = base + ".ckt";
    if (RunIncludePass(run, cir, tmp) != 0 || PassErrorCode(run) != 0)
        return "include pass: " + run.errors.text;
    std::string prepared = tmp;
    if (RunBinningPass(run, tmp, &prepared) != 0)
        return "binning pass";
    if (prepared.empty())
        prepared = tmp;
    ParamReadResult params;
    if (ReadParams(run, prepared, PrepFolder::Project, params) != 0 || PassErrorCode(run) != 0)
        return "parameter reader: " + run.errors.text;
    if (RunParamPass(run, prepared, ckt, params) != 0)
        return "parameter pass: " + run.errors.text;
    return {};
}

// The node voltages and branch currents of an operating point as ngspice -b
// prints them, by lower-case name.
std::map<std::string, double> operatingPoint(const std::string& output)
{
    std::map<std::string, double> values;
    std::istringstream lines(output);
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.find("Node") != std::string::npos && line.find("Voltage") != std::string::npos)
            inTable = true;
        else if (line.find(" models (") != std::string::npos)
            inTable = false;
        if (!inTable)
            continue;
        std::istringstream fields(line);
        std::string name, number, extra;
        if (!(fields >> name >> number) || (fields >> extra))
            continue;
        char* end = nullptr;
        double v = std::strtod(number.c_str(), &end);
        if (end == number.c_str() || *end != '\0')
            continue;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        values[name] = v;
    }
    return values;
}

struct DialectCase {
    const char* construct;
    const char* netlist;
    std::vector<std::string> prepared; // texts the prepared netlist holds
};

const DialectCase kDialectCases[] = {
    {"binned models used by their base name",
     "binned models\n"
     ".model nch.1 nmos (level=8 version=3.3.0 lmin=0.1u lmax=1u wmin=1u wmax=100u vth0=0.4)\n"
     ".model nch.2 nmos (level=8 version=3.3.0 lmin=1u lmax=10u wmin=1u wmax=100u vth0=0.3)\n"
     "vd d 0 1.8\nvg g 0 1.2\n"
     "m1 d g 0 0 nch l=0.5u w=10u\nm2 d g 0 0 nch l=2u w=10u\n"
     ".op\n.end\n",
     {"M1 D G 0 0 NCH L=0.5U W=10U\n"}},
    {"subcircuit parameters without params:",
     "filter\n"
     ".subckt myfilter in out rval=100k cval=100nF\nr1 in out {rval}\nc1 out 0 {cval}\nr2 out 0 {rval}\n.ends "
     "myfilter\n"
     "v1 1 0 1\nX1 1 2 myfilter rval=1k cval=1n\nX2 1 3 myfilter\n"
     ".op\n.end\n",
     {"X1 1 2 MYFILTER__0\n* {       RVAL=1K CVAL=1N }\nX2 1 3 MYFILTER__1\n"}},
    {"subcircuit parameters after params:",
     "params\n"
     ".subckt amp in out params: gain=2\nr1 in out {gain*1k}\n.ends\n"
     "v1 1 0 1\nx1 1 0 amp params: gain=5\nx2 1 0 amp\n"
     ".op\n.end\n",
     {"X1 1 0 AMP__0\n* {       GAIN=5 }\nX2 1 0 AMP__1\n"}},
    {"instance parameters with blanks around =",
     "blanks\n"
     ".subckt subr a b rint=1 rint1=2\nr1 a b {rint+rint1}\n.ends\n"
     "v1 2 0 1\nXr 2 0 subr rint = 7 rint1 = 9\n"
     ".op\n.end\n",
     {"XR 2 0 SUBR__0\n* {       RINT=7 RINT1=9 }\n"}},
    {"subcircuit default that uses a .param",
     "defaults\n"
     ".param stime=1u\n"
     ".subckt s a b beta=20e3/stime\nr1 a b {beta/1e6}\n.ends\n"
     ".subckt t a b gam={2*stime}\nr1 a b {gam*1e9}\n.ends\n"
     "v1 1 0 1\nx1 1 0 s\nx2 1 0 t\n"
     ".op\n.end\n",
     {".SUBCKT S__0 A B\nR1 A B 20000\n", ".SUBCKT T__0 A B\nR1 A B 2000\n"}},
    {"ngspice's own names in braces",
     "builtins\n"
     "v1 1 0 1\nr1 1 0 {5k + 50*TEMPER}\n"
     "b1 2 0 v={1+pi+e}\nr2 2 0 1k\n"
     "b3 3 0 v={2*v(1)+hertz+time}\nr3 3 0 1k\n"
     "b4 4 0 v={v(1)*2+i(v1)}\nr4 4 0 1k\n"
     ".subckt s a b rv=1k\nr1 a b {rv+50*temper}\nb1 c 0 v={temper*2}\nr2 c 0 1\n.ends\n"
     "x1 1 0 s rv=5k\n"
     ".op\n.end\n",
     {"R1 1 0 {5K + 50*TEMPER}\n", "B1 2 0 V={1+PI+E}\n", "B3 3 0 V={2*V(1)+HERTZ+TIME}\n", "B4 4 0 V={V(1)*2+I(V1)}\n",
      ".SUBCKT S__0 A B\nR1 A B {(5000)+50*TEMPER}\nB1 C 0 V={TEMPER*2}\n"}},
    {"ngspice's functions, quoted values and blanks in .param",
     "functions\n"
     ".param a = 2k\n.param b = {max(a, 1k)} c={pwr(2,3)}\n"
     ".subckt s p q r=1k\nr1 p q {r}\n.ends\n"
     "v1 1 0 1\nr1 1 0 {min(a,3k)}\nr2 1 0 {b*c}\nx1 1 0 s r={a*2}\nx2 1 0 s r='a*3'\n"
     ".op\n.end\n",
     {".PARAM A = 2K\n", "R1 1 0 {MIN(A,3K)}\nR2 1 0 16000\nX1 1 0 S__0\n* {       R=(A*2) }\nX2 1 0 S__1\n"}},
    {"values in single quotes",
     "quotes\n"
     ".param a = 0.10\n.param b = 'a*2'\n.param rr = 2k\n"
     ".subckt half p q r='rr/2'\nr1 p q 'r*3'\n.ends\n"
     "v1 1 0 {b}\nr1 1 2 'rr'\nx1 2 0 half\nx2 1 0 half r='rr*2'\nc1 2 0 'rr*1p'\n"
     ".op\n.end\n",
     {"V1 1 0 0.2\nR1 1 2 'RR'\n", ".SUBCKT HALF__0 P Q\nR1 P Q '(1000)*3'\n",
      ".SUBCKT HALF__1 P Q\nR1 P Q '(4000)*3'\n"}},
    {"a .param inside a subcircuit that two calls pass different values",
     "local params\n"
     ".subckt div a b r=1k\n.param rr = 'r*2' rq={r/4}\nr1 a b {rr}\nr2 a b 'rq'\n.ends\n"
     "v1 1 0 1\nx1 1 0 div r=1k\nx2 1 0 div r=3k\n"
     ".op\n.end\n",
     {".SUBCKT DIV__0 A B R=1000\n.PARAM RR = 'R*2' RQ={R/4}\n", ".SUBCKT DIV__1 A B R=3000\n"}},
    {"copies beside a definition named like a copy",
     "copy names\n"
     ".subckt rt a b r=1k\nr1 a b {r}\n.ends\n.subckt rt__0 a b\nr1 a b 5k\n.ends\n"
     "v1 1 0 1\nx1 1 0 rt r=2k\nx2 1 0 rt r=3k\nx3 1 0 rt__0\n"
     ".op\n.end\n",
     {"X1 1 0 RT___0\n", "X2 1 0 RT__1\n", "X3 1 0 RT__0\n", ".SUBCKT RT__0 A B\nR1 A B 5K\n",
      ".SUBCKT RT___0 A B\nR1 A B 2000\n"}},
    {"ngspice's random functions and .func functions, in parameters, braces and calls",
     "functions only ngspice evaluates\n"
     ".func triple(x) = {3*x}\n.param rb = 1k r0 = agauss(2k, 0, 3)\n"
     ".subckt leg a b r=1k g=2k\n.param rl = {gauss(r, 0, 1)*triple(1)}\n"
     "r1 a b {r*2}\nr2 a b {g}\nr3 a b {rl}\nr4 a b 'triple(r)'\n.ends\n"
     "v1 1 0 1\nv2 2 0 1\nv3 3 0 1\nr9 1 0 {r0}\nr8 2 0 {triple(rb)}\n"
     "x1 1 0 leg r=1k\nx2 2 0 leg r={agauss(rb*3, 0, 3)}\nx3 3 0 leg r=1k g={unif(4k, 0)}\n"
     ".op\n.end\n",
     {".FUNC TRIPLE(X) = {3*X}\n", "R9 1 0 {R0}\nR8 2 0 {TRIPLE(RB)}\n",
      ".SUBCKT LEG__1 A B R={(AGAUSS((1000)*3, 0, 3))} G=2000\n.PARAM RL = {GAUSS(R, 0, 1)*TRIPLE(1)}\n"
      "R1 A B {R*2}\nR2 A B 2000\nR3 A B {RL}\nR4 A B 'TRIPLE(R)'\n",
      ".SUBCKT LEG__2 A B R=1000 G={(UNIF(4K, 0))}\n.PARAM RL = {GAUSS(R, 0, 1)*TRIPLE(1)}\n"
      "R1 A B 2000\nR2 A B {G}\nR3 A B {RL}\nR4 A B 'TRIPLE((1000))'\n"}},
    {"three-terminal VDMOS",
     "vdmos\n"
     ".model IRFZ48Z VDMOS (Rg=1.5 Vto=4 Rd=1.5m Rs=1m Rb=3m Kp=50 Lambda=0.01 Cgdmax=2n Cgdmin=0.1n Cgs=2n Cjo=1n\n"
     "+ Is=1p rthjc=0.5 cthj=1m rthca=10)\n"
     "vd d 0 10\nvg g 0 5\nm1 d g 0 IRFZ48Z m=2\nm2 d g 0 tj tc IRFZ48Z thermal\nrtc tc 0 1\n"
     ".op\n.end\n",
     {"M1 D G 0 IRFZ48Z M=2\nM2 D G 0 TJ TC IRFZ48Z THERMAL\n"}},
};

} // namespace

// Each construct prepares without a message, and ngspice gives the prepared
// netlist the operating point it gives the user's netlist.
TEST(PrepDialect, NgspiceConstructsPassThroughTheChain)
{
    for (const auto& c : kDialectCases) {
        SCOPED_TRACE(c.construct);
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        proj.write("d.cir", c.netlist);
        const std::string stopped = prepareNetlist(proj.run(), "d");
        EXPECT_EQ(stopped, "") << (boxes.shown.empty() ? std::string() : boxes.shown.front().text);
        if (!stopped.empty())
            continue;
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
        const std::string prepared = proj.read("d.ckt");
        for (const auto& text : c.prepared)
            EXPECT_NE(prepared.find(text), std::string::npos) << text << "\n" << prepared;
        if (!preptest::haveNgspice())
            continue;
        std::string original, simulated;
        ASSERT_EQ(preptest::runNgspice(proj.project() / "d.cir", original), 0) << original;
        ASSERT_EQ(preptest::runNgspice(proj.project() / "d.ckt", simulated), 0) << simulated;
        EXPECT_EQ(simulated.find("rror"), std::string::npos) << simulated;
        auto expected = operatingPoint(original);
        auto actual = operatingPoint(simulated);
        ASSERT_FALSE(expected.empty()) << original;
        EXPECT_EQ(actual.size(), expected.size()) << simulated;
        for (const auto& [name, value] : expected) {
            ASSERT_TRUE(actual.count(name)) << name << "\n" << simulated;
            EXPECT_NEAR(actual[name], value, 1e-9 * std::fabs(value) + 1e-18) << name;
        }
    }
    if (!preptest::haveNgspice())
        FAIL() << "ngspice is not installed: tools/install-deps.sh installs it";
}

// A parameter that the commands change with alterparam stays a name for
// ngspice wherever an expression uses it; the others are still evaluated.
TEST(PrepDialect, ParametersTheCommandsAlterStayForNgspice)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("a.cir", "altered\n.param rl=1k rs=2k\nv1 in 0 2\nr1 in out {rs}\nr2 out 0 {rl*2}\n.op\n"
                        ".control\nop\nalterparam rl = 3k\nreset\nop\n.endc\n.end\n");
    ASSERT_EQ(prepareNetlist(proj.run(), "a"), "");
    const std::string prepared = proj.read("a.ckt");
    EXPECT_NE(prepared.find("R2 OUT 0 {RL*2}\n"), std::string::npos) << prepared;
    EXPECT_NE(prepared.find("R1 IN OUT 2000\n"), std::string::npos) << prepared;
    EXPECT_NE(prepared.find(".PARAM RL=1K"), std::string::npos) << prepared;
}

namespace {

// The voltages "print" gives in ngspice's output, in order.
std::vector<std::string> printedVoltageLines(const std::string& output)
{
    std::vector<std::string> values;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" = ") != std::string::npos && line.find("v(") == 0)
            values.push_back(line);
    return values;
}

} // namespace

// Parameters worked out from an altered one, directly or through another,
// stay expressions with their .param statements, so that ngspice recomputes
// them after alterparam and reset: the prepared netlist prints what the
// user's prints, run after run.
TEST(PrepDialect, ParametersThatFollowAnAlteredOneStayExpressions)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("f.cir", "follow\n.param rtop = 1k\n.param rbot = {rtop*3}\n.param rlow = 'rbot/2' rfix = 500\n"
                        "v1 in 0 4\nr1 in out {rtop}\nr2 out 0 {rbot}\nr3 out low {rlow}\nr4 low 0 {rfix*2}\n"
                        ".control\nset numdgt=12\nop\nprint v(out) v(low)\nalterparam rtop = 3k\nreset\nop\n"
                        "print v(out) v(low)\n.endc\n.end\n");
    ASSERT_EQ(prepareNetlist(proj.run(), "f"), "");
    const std::string prepared = proj.read("f.ckt");
    for (const char* text : {"R2 OUT 0 {RBOT}\n", "R3 OUT LOW {RLOW}\n", "R4 LOW 0 1000\n", ".PARAM RBOT = {RTOP*3}\n"})
        EXPECT_NE(prepared.find(text), std::string::npos) << text << "\n" << prepared;
    ASSERT_TRUE(preptest::haveNgspice()) << "ngspice is not installed: tools/install-deps.sh installs it";
    std::string original, simulated;
    // ngspice -b ends with status 1 for a netlist whose analyses are all in
    // its command block ("no simulations run"); the printed values tell.
    preptest::runNgspice(proj.project() / "f.cir", original);
    preptest::runNgspice(proj.project() / "f.ckt", simulated);
    EXPECT_EQ(simulated.find("rror"), std::string::npos) << simulated;
    const std::vector<std::string> expected = printedVoltageLines(original);
    ASSERT_EQ(expected.size(), 4u) << original;
    EXPECT_NE(expected[0], expected[2]) << original; // the alteration shows
    EXPECT_EQ(printedVoltageLines(simulated), expected) << simulated;
}

// A file that the netlist includes and that does not exist stops the
// preparation, as it stops ngspice, with the file named; nothing is left for
// the simulator to run.
TEST(PrepDialect, MissingIncludeStopsThePreparation)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("m.cir", "missing include\n.include models/absent.lib\nv1 1 0 1\nr1 1 0 1k\n.op\n.end\n");
    const std::string stopped = prepareNetlist(proj.run(), "m");
    EXPECT_EQ(PassErrorCode(proj.run()), 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The error text keeps the message only when it fits its 255 bytes,
    // which depends on how long the scratch folder's path is.
    const std::string& message = boxes.shown[0].text;
    EXPECT_EQ(message.rfind("Error, can't include the file MODELS/ABSENT.LIB\r", 0), 0u) << message;
    EXPECT_EQ(stopped, "include pass: " + (message.size() < 255 ? message : std::string())) << stopped;
    EXPECT_NE(
        boxes.shown[0].text.find("Cannot read " + (proj.project() / "MODELS").string() + "/ABSENT.LIB: the folder "),
        std::string::npos)
        << boxes.shown[0].text;
    EXPECT_FALSE(fs::exists(proj.project() / "m.ckt"));
    ASSERT_TRUE(preptest::haveNgspice()) << "ngspice is not installed; tools/install-deps.sh installs it";
    std::string log;
    EXPECT_NE(preptest::runNgspice(proj.project() / "m.cir", log), 0) << log;
}

// A library section read inside a subcircuit is copied in there: its
// definitions, models and parameters are that subcircuit's, and another
// subcircuit that reads another section of the same names keeps its own.
// ngspice gives the prepared netlist the operating point it gives the
// user's (its values beside).
TEST(PrepDialect, LibrarySectionsReadInsideSubcircuitsStayThere)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("models/cells.lib", ".lib small\n.param rleaf=1k\n.subckt LEAF a b\nR1 a b {rleaf}\n.ends\n"
                                   ".model dleaf D(IS=1e-14)\n.endl small\n"
                                   ".lib large\n.param rleaf=3k\n.subckt LEAF a b\nR1 a b {rleaf*2}\n.ends\n"
                                   ".model dleaf D(IS=1e-12 N=1.2)\n.endl large\n");
    proj.write("s.cir", "sections in subcircuits\nI1 1 0 -1mA\nX1 1 0 S1\nI2 2 0 -1mA\nX2 2 0 S2\n"
                        ".subckt S1 a b\n.lib 'models/cells.lib' small\nX1 a b LEAF\nD1 a b dleaf\n.ends\n"
                        ".subckt S2 a b\n.lib 'models/cells.lib' large\nX1 a b LEAF\nD1 a b dleaf\n.ends\n"
                        ".op\n.end\n");
    ASSERT_EQ(prepareNetlist(proj.run(), "s"), "");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    ASSERT_TRUE(preptest::haveNgspice()) << "ngspice is not installed: tools/install-deps.sh installs it";
    std::string original, simulated;
    ASSERT_EQ(preptest::runNgspice(proj.project() / "s.cir", original), 0) << original;
    ASSERT_EQ(preptest::runNgspice(proj.project() / "s.ckt", simulated), 0) << simulated;
    EXPECT_EQ(simulated.find("rror"), std::string::npos) << simulated;
    const std::map<std::string, double> expected{{"v(1)", 0.6294408}, {"v(2)", 0.6397074}};
    for (const auto& points : {operatingPoint(original), operatingPoint(simulated)})
        for (const auto& [node, value] : expected) {
            ASSERT_TRUE(points.count(node)) << node << "\n" << simulated;
            EXPECT_NEAR(points.at(node), value, 1e-7) << node << "\n" << proj.read("s.ckt");
        }
}
