#include "launcher/define_pass.h"

#include "common/pattern_search.h"
#include "launcher/netlist_case.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

using namespace launcher;
using preptest::ScratchProject;

// The search as the netlist passes use it.
TEST(PatternSearch, NetlistRules)
{
    struct Case {
        const char* text;
        std::size_t length;
        const char* pattern;
        long result;
    } cases[] = {
        {"x .subckt", 9, ".SUBCKT", 3},
        {"ab\ncd", 5, "B\nC", -1}, // a line end matches nothing
        {"abc", 0, "a", -1},
        {"abc", 3, "", -1},
        {"ax X", 4, "X", 4},          // one upper-case letter: exact
        {"ax X", 4, "x", 2},          // lower-case letter: either case
        {"r1 vcc vcc", 10, "VCC", 4}, // the earlier of two
        {"QQ=Q= E=", 8, "Q=", 2},
        {"abcdef", 2, "cde", -1}, // must begin within the length
        {"abcdef", 3, "cdef", 3}, // may run on behind it
    };
    for (const auto& c : cases) {
        korvalen::PatternSearch search(korvalen::kNetlistPatternRules);
        EXPECT_EQ(search.Find(c.text, c.length, c.pattern), c.result) << c.text << " / " << c.pattern;
    }
    // A macro name of any length is looked for.
    const std::string name(80, 'M');
    korvalen::PatternSearch search(korvalen::kNetlistPatternRules);
    EXPECT_EQ(search.Find("x " + name, 3, name), 3);
}

TEST(NetlistCase, FoldsOutsideControlBlocks)
{
    std::string t = "title\nr1 1 2 {w*2}\tx\n.control\nlet a = b\n.endc\nc1 1 0 1u\n";
    FoldNetlistCase(t);
    EXPECT_EQ(t, "TITLE\nR1 1 2 {W*2} X\n.CONTROL\nlet a = b\n.ENDC\nC1 1 0 1U\n");
}

namespace {

std::string applied(launcher::PrepRun& run, std::string text, int expected = 0, std::string* report = nullptr)
{
    FoldNetlistCase(text);
    EXPECT_EQ(ApplyDefinesToText(run, text, "OUT.TMP", report), expected);
    return text;
}

// The same in a run of its own, for texts without errors.
std::string applied(std::string text)
{
    launcher::PrepRun run;
    return applied(run, std::move(text));
}

} // namespace

TEST(DefinePass, TopLevelDefinitions)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        // no definitions: unchanged apart from folding
        {"t\nr1 1 2 1k\n.end\n", "T\nR1 1 2 1K\n.END\n"},
        // whole words after a blank or '=' only; comment lines untouched
        {"t\n*define vcc=5\nv1 1 0 vcc\nxvcc 1 2 s\nr1 1 2 r=vcc\n* vcc here\nv2 2 0 vccx\n.end\n",
         "T\n* *DEFINE VCC=5\nV1 1 0 5\nXVCC 1 2 S\nR1 1 2 R=5\n* VCC HERE\nV2 2 0 VCCX\n.END\n"},
        // a value with a continuation line, the definition commented out line by line
        {"t\n*define src=sin(0 1\n+ 1k)\nv1 1 0 src\n.end\n",
         "T\n* *DEFINE SRC=SIN(0 1\n* + 1K)\nV1 1 0 SIN(0 1\n+ 1K)\n.END\n"},
        // a definition written with '/' stays as it is
        {"t\n*define /x=1\nr1 1 2 /x\n.end\n", "T\n*DEFINE /X=1\nR1 1 2 1\n.END\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applied(c.in), c.out) << c.in;
}

TEST(DefinePass, RegionsFollowSubcircuitBlocks)
{
    std::string out = applied("t\n"
                              ".subckt a 1 2\n"
                              "*define r=10\n"
                              ".subckt b 1 2\n"
                              "*define r=20\n"
                              "r1 1 2 r\n"
                              ".ends\n"
                              "r2 1 2 r\n"
                              ".ends\n"
                              "r3 1 2 r\n"
                              ".end\n");
    EXPECT_EQ(out, "T\n"
                   ".SUBCKT A 1 2\n"
                   "* *DEFINE R=10\n"
                   ".SUBCKT B 1 2\n"
                   "* *DEFINE R=20\n"
                   "R1 1 2 20\n"
                   ".ENDS\n"
                   "R2 1 2 10\n"
                   ".ENDS\n"
                   "R3 1 2 R\n"
                   ".END\n");
}

TEST(DefinePass, ErrorsMarkTheTextAndReportTheLine)
{
    struct Case {
        const char* in;
        const char* marked;
        const char* report;
    } cases[] = {
        {"t\n*define 1x=2\nr1 1 2 3\n.end\n", "T\n*DEFINE  ***ERROR*** Bad Define\r->1X=2\nR1 1 2 3\n.END\n",
         "\nJob aborted, see error message in line 2 of OUT.TMP\r   T *DEFINE  ***ERROR*** Bad Define ->1X=2 R1 1 2 3 "
         ".END "},
        {"t\n*define x=\nr1 1 2 3\n.end\n", "T\n ***ERROR*** Bad Define->*DEFINE X=\nR1 1 2 3\n.END\n",
         "\nJob aborted, see error message in line 2 of OUT.TMP\r   T  ***ERROR*** Bad Define->*DEFINE X= R1 1 2 3 "
         ".END "},
        {"t\n.subckt a 1 2\nr1 1 2 3\n.end\n", "T\n ***ERROR*** No .ENDS for .SUBCKT->.SUBCKT A 1 2\nR1 1 2 3\n.END\n",
         "\nJob aborted, see error message in line 2 of OUT.TMP\r   T  ***ERROR*** No .ENDS for .SUBCKT->.SUBCKT A 1 2 "
         "R1 1 2 3 .END "},
    };
    for (const auto& c : cases) {
        launcher::PrepRun run;
        std::string report;
        EXPECT_EQ(applied(run, c.in, 4, &report), c.marked) << c.in;
        EXPECT_EQ(report, c.report) << c.in;
        EXPECT_EQ(PassErrorCode(run), 1);
        EXPECT_EQ(run.errors.text, "**** Define Error ****");
    }
}

TEST(DefinePass, FilesInTheProject)
{
    ScratchProject proj;
    proj.write("a.cir", "t\n*define g=2\nr1 1 0 g\n.end\n");
    EXPECT_EQ(ExpandDefines(proj.run(), "a.cir", "a.tmp"), 0);
    EXPECT_EQ(proj.read("a.tmp"), "T\n* *DEFINE G=2\nR1 1 0 2\n.END\n");
    // in place, as the include pass runs it on its own output
    EXPECT_EQ(ExpandDefines(proj.run(), "a.tmp", "a.tmp"), 0);
    EXPECT_EQ(proj.read("a.tmp"), "T\n* *DEFINE G=2\nR1 1 0 2\n.END\n");
    EXPECT_EQ(ExpandDefines(proj.run(), "missing.cir", "a.tmp"), 2);
    EXPECT_EQ(proj.run().errors.text, "Can't open missing.cir for input");
}
