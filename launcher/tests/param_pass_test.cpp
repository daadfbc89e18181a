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

// A nested definition stays in the subcircuit it stands in, where ngspice
// finds it, and so does its copy, made with the values the copy of the
// subcircuit around it passes.
TEST(ParamPass, NestedDefinitionsStayInTheirSubcircuit)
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

namespace {

// What ngspice's "print" gave in a log, in order: its "v(...) = " lines.
std::vector<std::string> printedValues(const std::string& log)
{
    std::vector<std::string> values;
    for (std::size_t p = log.find("\nv("); p != std::string::npos; p = log.find("\nv(", p + 1))
        values.push_back(log.substr(p + 1, log.find('\n', p + 1) - p - 1));
    return values;
}

const char* const kPrintBlock = ".control\nop\nprint v(1) v(2) v(3)\n.endc\n.end\n";

} // namespace

// Subcircuits as ngspice scopes them: a call takes the definition inside
// the subcircuit it stands in, else in the one around it, else the top
// level's; a name a subcircuit does not define is its caller's. Each case is
// prepared and run in ngspice, which must print what it prints for the
// user's netlist (its values beside each case).
TEST(ParamPass, SubcircuitScopesAsNgspiceHasThem)
{
    const struct Case {
        const char* construct;
        std::string netlist;
        std::vector<std::string> printed; // ngspice's, for the user's netlist
    } cases[] = {
        {"namesakes in two subcircuits",
         "T\nI1 1 0 -1mA\nX1 1 0 SUB1\nI2 2 0 -1mA\nX2 2 0 SUB2\nI3 3 0 -1mA\nR3 3 0 1k\n"
         ".subckt SUB1 a b\n.subckt SUB a b\nR1 a b 4k\n.ends\nX1 a b SUB\nR1 a b 4k\n.ends\n"
         ".subckt SUB2 a b\n.subckt SUB a b\nR1 a b 2k\n.ends\nX1 a b SUB\nR1 a b 2k\n.ends\n",
         {"v(1) = 2.000000e+00", "v(2) = 1.000000e+00", "v(3) = 1.000000e+00"}},
        {"a subcircuit with parameters called inside one without",
         "T\nV1 1 0 1\nR0 1 2 1k\nX1 2 0 OUTER\nI3 3 0 -1mA\nR3 3 0 1k\n"
         ".subckt INNER a b PARAMS: A=1k B=2\nR1 a b {A*B}\n.ends\n"
         ".subckt OUTER a b\nX_U1 a b INNER PARAMS: A=2k B=3\n.ends\n",
         {"v(1) = 1.000000e+00", "v(2) = 8.571429e-01", "v(3) = 1.000000e+00"}},
        {"values passed down three levels, defaults and values from the caller's",
         "T\n.param rbase=1k\nI1 1 0 -1mA\nX1 1 0 OUTER\nI2 2 0 -1mA\nX2 2 0 OUTER gain=3\nI3 3 0 -1mA\nR3 3 0 1k\n"
         ".subckt INNER a b A=1k B=2\nR1 a b {A*B}\n.ends\n"
         ".subckt MIDDLE a b rm=2k\n.param rtwice={rm*2}\nX_U1 a b INNER A={rtwice} B=3\nX_U2 a b INNER\n.ends\n"
         ".subckt OUTER a b gain=2\nX_M1 a b MIDDLE rm={gain*rbase}\nX_M2 a b MIDDLE\n.ends\n",
         {"v(1) = 8.571429e-01", "v(2) = 8.780488e-01", "v(3) = 1.000000e+00"}},
        {"a nested definition that uses the parameters of the one around it",
         "T\nI1 1 0 -1mA\nX1 1 0 P k=3\nI2 2 0 -1mA\nX2 2 0 P\nI3 3 0 -1mA\nX3 3 0 SUB\n"
         ".subckt SUB a b\nR1 a b 7k\n.ends\n"
         ".subckt P a b k=2\n.param m={k*2}\n.subckt SUB a b\nR1 a b {k*1k+m*1k}\n.ends\nX1 a b SUB\n.ends\n",
         {"v(1) = 9.000000e+00", "v(2) = 6.000000e+00", "v(3) = 7.000000e+00"}},
        {"a definition of the top level that takes its callers' parameter",
         "T\nI1 1 0 -1mA\nX1 1 0 P k=3\nI2 2 0 -1mA\nX2 2 0 P\nI3 3 0 -1mA\nX3 3 0 Q\n"
         ".subckt SUBT a b\n.param twice={k*2}\nR1 a b {twice*1k}\n.ends\n"
         ".subckt P a b k=2\nX1 a b SUBT\n.ends\n.subckt Q a b k=5\nX1 a b SUBT\n.ends\n",
         {"v(1) = 6.000000e+00", "v(2) = 4.000000e+00", "v(3) = 1.000000e+01"}},
        {"the models and the later parameters of the subcircuit around",
         "T\nI1 1 0 -1mA\nX1 1 0 P\nI2 2 0 -1mA\nX2 2 0 P\nI3 3 0 -1mA\nR3 3 0 1k\n"
         ".subckt P a b\n.model dm D(IS=1e-14)\n.subckt C a b\nD1 a b dm\nX1 a b E\n.ends\n"
         ".subckt E a b\nR1 a b {kk}\n.ends\n.param kk=5k\nX1 a b C\n.ends\n",
         {"v(1) = 6.515074e-01", "v(2) = 6.515074e-01", "v(3) = 1.000000e+00"}},
    };
    ASSERT_TRUE(fs::exists("/usr/bin/ngspice")) << "ngspice is not installed; tools/install-deps.sh installs it";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.construct);
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        ASSERT_EQ(prepare(proj, "s.cir", c.netlist + kPrintBlock), 0) << proj.run().errors.text;
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
        std::string log;
        runNgspice(proj.project() / "s.ckt", log);
        EXPECT_EQ(log.find("rror"), std::string::npos) << log;
        EXPECT_EQ(printedValues(log), c.printed) << proj.read("s.ckt") << log;
    }
}

// A copy of a nested definition lies in the subcircuit (or the copy of it)
// where its call finds it, and each copy is made with its own call's values.
TEST(ParamPass, CopiesLieBesideTheirDefinitions)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    ASSERT_EQ(prepare(proj, "c.cir",
                      "T\nX1 1 0 SUB1\nX2 2 0 SUB2\nX3 3 0 LEG\n"
                      ".SUBCKT LEG A B {R=7K}\nR1 A B {R}\n.ENDS\n"
                      ".SUBCKT SUB1 A B\n.SUBCKT LEG A B {R=4K}\nR1 A B {R}\n.ENDS\nX1 A B LEG\n.ENDS\n"
                      ".SUBCKT SUB2 A B\n.SUBCKT LEG A B {R=2K}\nR1 A B {R}\n.ENDS\nX1 A B LEG {R=3K}\n.ENDS\n"
                      ".END\n"),
              0)
        << proj.run().errors.text;
    EXPECT_EQ(proj.read("c.ckt"),
              "T\nX1 1 0 SUB1__0\n* {}\nX2 2 0 SUB2__0\n* {}\nX3 3 0 LEG__0\n* {}\n"
              ".SUBCKT LEG__0 A B\nR1 A B 7000\n.ENDS\n"
              ".SUBCKT SUB1__0 A B\n.SUBCKT LEG__1 A B\nR1 A B 4000\n.ENDS\nX1 A B LEG__1\n* {}\n.ENDS\n"
              ".SUBCKT SUB2__0 A B\n.SUBCKT LEG__2 A B\nR1 A B 3000\n.ENDS\nX1 A B LEG__2\n"
              "* {R=3K}\n.ENDS\n.END\n");
}

// A subcircuit whose parameter the commands alter goes to ngspice as
// written, with what it calls, so that alterparam finds it by its name; a
// value passed to a copy that follows an altered parameter of the netlist
// stays an expression for ngspice. ngspice prints after each alteration
// what it prints for the user's netlist.
TEST(ParamPass, SubcircuitsTheCommandsAlterGoToNgspiceAsWritten)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    ASSERT_EQ(prepare(proj, "a.cir",
                      "T\n.param rpass=2k\nV1 1 0 1\nX1 1 2 DIV\nR2 2 0 1k\nV3 3 0 1\nX3 3 4 PASS rp={rpass*2}\n"
                      "R4 4 0 1k\nV5 5 0 1\nX5 5 6 OUTER g=2\nR6 6 0 1k\n"
                      ".subckt INNER a b r=1k\nR1 a b {r}\n.ends\n"
                      ".subckt DIV a b rint1=1k\nX1 a b INNER r={rint1*2}\n.ends\n"
                      ".subckt PASS a b rp=1k\nR1 a b {rp}\n.ends\n"
                      ".subckt OUTER a b g=1\nX1 a b DIV rint1={g*1k}\n.ends\n"
                      ".control\nop\nprint v(2) v(4) v(6)\nalterparam DIV rint1 = 3k\nreset\nop\n"
                      "print v(2) v(4) v(6)\nalterparam rpass=500\nreset\nop\nprint v(2) v(4) v(6)\n.endc\n.end\n"),
              0)
        << proj.run().errors.text;
    const std::string out = proj.read("a.ckt");
    // DIV and INNER as written; the copy of OUTER, whose call of DIV names
    // its parameter, declares it for ngspice.
    for (const char* text :
         {"X1 1 2 DIV\n", ".subckt INNER a b r=1k\nR1 a b {r}\n.ends\n",
          ".subckt DIV a b rint1=1k\nX1 a b INNER r={rint1*2}\n.ends\n",
          ".subckt PASS__0 a b rp={(rpass*2)}\nR1 a b {rp}\n", ".subckt OUTER__0 a b g=2\nX1 a b DIV rint1={g*1k}\n"})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    ASSERT_TRUE(fs::exists("/usr/bin/ngspice")) << "ngspice is not installed; tools/install-deps.sh installs it";
    std::string log;
    runNgspice(proj.project() / "a.ckt", log);
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
    EXPECT_EQ(printedValues(log),
              (std::vector<std::string>{"v(2) = 3.333333e-01", "v(4) = 2.000000e-01", "v(6) = 2.000000e-01",
                                        "v(2) = 1.428571e-01", "v(4) = 2.000000e-01", "v(6) = 1.428571e-01",
                                        "v(2) = 1.428571e-01", "v(4) = 5.000000e-01", "v(6) = 1.428571e-01"}))
        << out << log;
}

// A comparison in a passed value or a default is no assignment of its own,
// and a subcircuit that calls itself stops the run with its name.
TEST(ParamPass, ListsHoldComparisonsAndNoCallOfItself)
{
    {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        ASSERT_EQ(prepare(proj, "c.cir",
                          "T\n.PARAM MODE=1\n.SUBCKT S A B G={MODE >= 1 ? 4 : 5}\nR1 A B {G*1K}\n.ENDS\n"
                          "X1 1 0 S G={MODE == 1 ? 2 : 3}\nX2 2 0 S\n.END\n"),
                  0)
            << proj.run().errors.text;
        const std::string out = proj.read("c.ckt");
        EXPECT_NE(out.find(".SUBCKT S__0 A B\nR1 A B 2000\n"), std::string::npos) << out;
        EXPECT_NE(out.find(".SUBCKT S__1 A B\nR1 A B 4000\n"), std::string::npos) << out;
    }
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    EXPECT_EQ(
        prepare(proj, "r.cir", "T\n.SUBCKT L A B {N=1}\nR1 A B 1K\nX1 A B L {N=N-1}\n.ENDS\nX1 1 0 L {N=3}\n.END\n"),
        1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "\r*** ERROR *** Subckt  L  calls itself");
}
