#include "launcher/param_pass.h"

#include "launcher/brace_expr.h"
#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace launcher;
using preptest::ScratchProject;
namespace fs = std::filesystem;

namespace {

fs::path data(const std::string& name)
{
    return fs::path(KORVALEN_TEST_DATA) / "param" / name;
}

// Reader and pass on one netlist of the fixture; returns the pass result.
int prepare(const ScratchProject& proj, const std::string& netlist, const std::string& text = {},
            const SweptNames& sweepNames = {})
{
    if (text.empty())
        fs::copy_file(data(netlist), proj.project() / netlist, fs::copy_options::overwrite_existing);
    else
        proj.write(netlist, text);
    ParamReadResult params;
    params.expressions.sweepNames = sweepNames;
    params.expressions.messageSink = [](const std::string&) {};
    int r = ReadParams(proj.run(), netlist, PrepFolder::Project, params);
    EXPECT_EQ(r, 0);
    std::string out = ReplaceExtension(netlist, ".ckt");
    return RunParamPass(proj.run(), netlist, out, params);
}

void expectGolden(const ScratchProject& proj, const std::string& file)
{
    std::string actual = proj.read(file);
    std::string golden = preptest::readFile(data(file + ".golden"));
    EXPECT_EQ(actual, golden) << file;
}

int runNgspice(const fs::path& netlist, std::string& log)
{
    fs::path out = netlist;
    out += ".log";
    std::string cmd = "/usr/bin/ngspice -b '" + netlist.string() + "' > '" + out.string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    log = preptest::readFile(out);
    return rc;
}

} // namespace

TEST(ParamPass, ParameterSetsGiveCopiesAndListings)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    ASSERT_EQ(prepare(proj, "filter.cir"), 0) << proj.run().errors.text;
    EXPECT_TRUE(boxes.shown.empty());
    expectGolden(proj, "filter.prm");
    expectGolden(proj, "filter.ckt");
    expectGolden(proj, "filter.par");
    ASSERT_TRUE(fs::exists("/usr/bin/ngspice")) << "ngspice is not installed; tools/install-deps.sh installs it";
    std::string log;
    EXPECT_EQ(runNgspice(proj.project() / "filter.ckt", log), 0) << log;
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}

TEST(ParamPass, NestedDefinitionsAreTakenOut)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    ASSERT_EQ(prepare(proj, "nested.cir"), 0) << proj.run().errors.text;
    EXPECT_EQ(proj.read("nested.cir"), preptest::readFile(data("nested.cir"))); // the user's netlist stays
    expectGolden(proj, "nested.ckt");
    ASSERT_TRUE(fs::exists("/usr/bin/ngspice")) << "ngspice is not installed; tools/install-deps.sh installs it";
    std::string log;
    EXPECT_EQ(runNgspice(proj.project() / "nested.ckt", log), 0) << log;
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}

TEST(ParamPass, ErrorsMarkTheNetlist)
{
    struct Case {
        const char* netlist;
        const char* box;
        const char* marked; // a part of the written netlist
    } cases[] = {
        {"T\nR1 1 0 {NOPE*2}\n.END\n",
         "\rJob Aborted, see error message in line 2 of e.ckt\r   T R1 1 0  ***ERROR*** Parameter not known -> "
         "->{NOPE*2} .END ",
         "R1 1 0  ***ERROR*** Parameter not known ->\r->{NOPE*2}"},
        {"T\nR1 1 0 {(1+2}\n.END\n",
         "\rJob Aborted, see error message in line 2 of e.ckt\r   T R1 1 0  ***ERROR*** Missing operation -> ->{(1+2} "
         ".END ",
         "***ERROR*** Missing operation ->\r->{(1+2}"},
        {"T\nR1 1 0 {2\nR2 1 0 1K\n.END\n",
         "\rJob Aborted, see error message in line 2 of e.ckt\r   T R1 1 0  ***ERROR*** Missing right curly brace ->{2 "
         "R2 1 0 1K .E",
         "***ERROR*** Missing right curly brace\n->{2"},
        {"T\n.SUBCKT S 1 2 {W=???}\nR1 1 2 {W}\n.ENDS\nX1 1 0 S {L=1}\n.END\n",
         "\r*** ERROR *** Undefined parameter  W  for \r subckt  S", nullptr},
        {"T\n.SUBCKT S 1 2 {W=1}\nR1 1 2 {W}\n.ENDS\nX1 1 0 S {W=(1}\n.END\n",
         "bad passed parameter  'W'  in calling subckt  'S' ", nullptr},
        {"T\n.SUBCKT S 1 2 {W=1}\nR1 1 2 {W}\n.ENDS\nX1 1 0 S {W=Q9}\n.END\n",
         "undefined value for 'W' when calling subckt 'S' instance 'X1' in 'mainckt'", nullptr},
    };
    for (const auto& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        EXPECT_EQ(prepare(proj, "e.cir", c.netlist), 1) << c.netlist;
        EXPECT_EQ(PassErrorCode(proj.run()), 1);
        ASSERT_EQ(boxes.shown.size(), 1u) << c.netlist;
        EXPECT_EQ(boxes.shown[0].text, c.box);
        EXPECT_EQ(boxes.shown[0].caption, "Marriks Error Message");
        if (c.marked) {
            EXPECT_NE(proj.read("e.ckt").find(c.marked), std::string::npos) << proj.read("e.ckt");
        }
    }
}

TEST(ParamPass, LongLinesAreWrapped)
{
    ScratchProject proj;
    std::string longLine = "B1 1 0 V=1.5E-3*V(2)+2.5E-3*V(3)+3.5E-3*V(4)+4.5E-3*V(5)+5.5E-3*V(6)+6.5E-3*V(7)+7E-3";
    ASSERT_EQ(prepare(proj, "w.cir", "T\n" + longLine + "\n.END\n"), 0);
    std::string out = proj.read("w.ckt");
    // Broken at the last '*' before column 79; "E-3" is never split at its sign.
    EXPECT_EQ(out, "T\nB1 1 0 V=1.5E-3*V(2)+2.5E-3*V(3)+3.5E-3*V(4)+4.5E-3*V(5)+5.5E-3*V(6)+6.5E-3\n"
                   "+*V(7)+7E-3\n.END\n");
}

// The lines of command blocks are ngspice's command language, where braces
// are its variables: they are neither evaluated nor wrapped nor taken for
// subcircuit calls. The statements around the blocks are evaluated.
TEST(ParamPass, CommandBlocksStayAsWritten)
{
    const std::string first = ".CONTROL\nrun\nset pl = $curplot\nprint {$pl}.v(1)\n"
                              "let sum = v(1)*1+v(1)*2+v(1)*3+v(1)*4+v(1)*5+v(1)*6+v(1)*7+v(1)*8+v(1)*9\n.ENDC\n";
    const std::string second = ".CONTROL\nXGRAPH OUT.DAT {$pl}.v(1)\necho {A}\n.ENDC\n";
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    ASSERT_EQ(prepare(proj, "c.cir", "T\n.PARAM A=2\nR1 1 0 {A*1K}\n" + first + "R2 1 0 {A*2K}\n" + second + ".END\n"),
              0)
        << proj.run().errors.text;
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    EXPECT_NE(proj.read("c.ckt").find("R1 1 0 2000\n" + first + "R2 1 0 4000\n" + second), std::string::npos)
        << proj.read("c.ckt");
}

TEST(ParamPass, TolerancesFollowTheirParameter)
{
    struct Case {
        const char* call;
        const char* line;
    } cases[] = {
        {"X1 1 0 RT {R=1K TOL=5%}", "R1 A B 1000 TOL=5.000000%"},
        {"X1 1 0 RT {R=1K TOL=5}", "R1 A B 1000 TOL=5.0"},
        {"X1 1 0 RT {R=1K TOL=RMOD}", "R1 A B 1000 TOL=RMOD"},
    };
    for (const auto& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        std::string netlist = std::string("T\n.SUBCKT RT A B {R=2K}\nR1 A B {R}\n.ENDS\n") + c.call + "\n.END\n";
        ASSERT_EQ(prepare(proj, "t.cir", netlist), 0) << c.call;
        EXPECT_NE(proj.read("t.ckt").find(std::string(c.line) + "\n"), std::string::npos) << proj.read("t.ckt");
    }
}

TEST(ParamPass, SweptParametersFollowTheirCalls)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    // X1 and X3 pass the swept RVAL and share a copy; X2 passes 0, which is
    // not the same set of values. OUTER passes on a value that follows RVAL
    // to its inner call, which therefore shares the copy of X1 (not the one
    // of X2). A swept name in the main circuit stays as written.
    ASSERT_EQ(prepare(proj, "s.cir",
                      "T\n"
                      ".SUBCKT RT A B {R=2K}\nR1 A B {R}\n.ENDS\n"
                      ".SUBCKT OUTER A B {G=1}\nXI A B RT {R=G*2}\n.ENDS\n"
                      "X1 1 0 RT {R=RVAL}\nX2 2 0 RT {R=0}\nX3 3 0 RT {R=RVAL}\n"
                      "X4 4 0 OUTER {G=RVAL}\nR9 3 0 {RVAL*2}\n.END\n",
                      {"RVAL", ""}),
              0)
        << proj.run().errors.text;
    EXPECT_TRUE(boxes.shown.empty());
    std::string out = proj.read("s.ckt");
    for (const char* line : {"X1 1 0 RT__0", "X2 2 0 RT__1", "X3 3 0 RT__0", "X4 4 0 OUTER__0", "XI A B RT__0",
                             ".SUBCKT RT__0 A B\nR1 A B RVAL\n", ".SUBCKT RT__1 A B\nR1 A B 0\n", "R9 3 0 {RVAL*2}\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("RT__2"), std::string::npos) << out;
}

// Names whose value ngspice gives while it simulates (time, temper, hertz)
// leave their brace expression as written, and so do parameters that follow
// them; ngspice then evaluates them at the simulated temperature.
TEST(ParamPass, NamesNgspiceGivesPassUnchanged)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    ASSERT_EQ(prepare(proj, "t.cir",
                      "T\nV1 1 0 1\nR1 1 0 {5K+50*TEMPER}\nR2 1 0 R = {1k*(1+hertz)}\n"
                      ".PARAM RT={5K+50*temper} RB=2K\nR3 1 0 {RT}\nB1 2 0 V={time*RB}\n.OP\n.END\n"),
              0)
        << proj.run().errors.text;
    EXPECT_TRUE(boxes.shown.empty());
    const std::string out = proj.read("t.ckt");
    for (const char* line : {"R1 1 0 {5K+50*TEMPER}\n", "R2 1 0 R = {1k*(1+hertz)}\n", "R3 1 0 {RT}\n",
                             "B1 2 0 V={time*RB}\n", ".PARAM RT={5K+50*temper} RB=2K\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    ASSERT_TRUE(fs::exists("/usr/bin/ngspice")) << "ngspice is not installed; tools/install-deps.sh installs it";
    std::string log;
    EXPECT_EQ(runNgspice(proj.project() / "t.ckt", log), 0) << log;
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    // 1 V over 6.35k (5k + 50 * 27), 1k and 6.35k.
    EXPECT_NE(log.find("-1.31496e-03"), std::string::npos) << log;
}

// ngspice's measurements read an expression after PARAM=, not a number: an
// evaluated brace there keeps its braces, in every part of the statement,
// and ngspice measures what the braces meant.
TEST(ParamPass, MeasurementsKeepTheirBraces)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    ASSERT_EQ(prepare(proj, "m.cir",
                      "T\n.PARAM FVAL=5\nV1 1 0 SIN(0 1 500)\nR1 1 0 {FVAL*200}\n.TRAN 10U 4M\n"
                      ".MEAS TRAN BRACED PARAM={2*FVAL}\n.MEAS TRAN VAT FIND V(1) AT={FVAL*0.1M}\n"
                      ".MEASURE TRAN LATER\n+ PARAM={FVAL+1}\n.END\n"),
              0)
        << proj.run().errors.text;
    EXPECT_TRUE(boxes.shown.empty());
    const std::string out = proj.read("m.ckt");
    for (const char* line : {"R1 1 0 1000\n", ".MEAS TRAN BRACED PARAM={10}\n", ".MEAS TRAN VAT FIND V(1) AT={5e-04}\n",
                             ".MEASURE TRAN LATER\n+ PARAM={6}\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    ASSERT_TRUE(fs::exists("/usr/bin/ngspice")) << "ngspice is not installed; tools/install-deps.sh installs it";
    std::string log;
    EXPECT_EQ(runNgspice(proj.project() / "m.ckt", log), 0) << log;
    for (const char* result : {"braced              =  1.00000e+01", "vat                 =  9.999005e-01",
                               "later               =  6.00000e+00"})
        EXPECT_NE(log.find(result), std::string::npos) << result << "\n" << log;
}

// A name nothing defines stops the run with the line that uses it named,
// also where it reaches a brace expression only through a .PARAM.
TEST(ParamPass, UndefinedNamesStopTheRun)
{
    struct Case {
        const char* netlist;
        int readResult;  // of the parameter reader
        const char* box; // the start of the error box
    } cases[] = {
        {"T\n.PARAM X={NOPE*2}\nR1 1 0 {X}\n.END\n", 4,
         "\r*** ERROR *** Line 2 of e.cir:\r the parameter X uses a name that no .PARAM defines"},
        {"T\n\n* values\n.PARAM A=1\n+ B={A+NOPE}\nR1 1 0 {B}\n.END\n", 4,
         "\r*** ERROR *** Line 4 of e.cir:\r the parameter B uses a name that no .PARAM defines"},
        {"T\n.PARAM C={TEMPER*NOPE}\nR1 1 0 {C}\n.END\n", 4,
         "\r*** ERROR *** Line 2 of e.cir:\r the parameter C uses a name that no .PARAM defines"},
        {"T\nR1 1 0 {TEMPER*NOPE}\n.END\n", 0,
         "\rJob Aborted, see error message in line 2 of e.ckt\r   T R1 1 0  ***ERROR*** Parameter not known"},
    };
    for (const auto& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        proj.write("e.cir", c.netlist);
        ParamReadResult params;
        EXPECT_EQ(ReadParams(proj.run(), "e.cir", PrepFolder::Project, params), c.readResult) << c.netlist;
        if (c.readResult == 0) {
            EXPECT_EQ(RunParamPass(proj.run(), "e.cir", "e.ckt", params), 1) << c.netlist;
        }
        EXPECT_EQ(PassErrorCode(proj.run()), 1) << c.netlist;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.netlist;
        EXPECT_EQ(boxes.shown[0].text.rfind(c.box, 0), 0u) << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].caption, "Marriks Error Message");
    }
}
