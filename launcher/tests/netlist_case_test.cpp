// Characters outside ASCII in netlists: folding would blank them and shift
// the fields of a statement, so a statement that holds one stops the run with
// its file and line named; comments and .control blocks may hold any, and a
// micro sign may follow a number as its scale factor (ngspice reads it as u).
#include "launcher/include_pass.h"
#include "launcher/netlist_case.h"
#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace launcher;
using preptest::ScratchProject;
namespace fs = std::filesystem;

namespace {

TEST(NetlistCase, FirstNonAsciiStatementLine)
{
    struct Case {
        const char* text;
        bool title;
        std::size_t line;
    } cases[] = {
        {"T\nR1 \xC3\xA4 0 1k\n.END\n", true, 2},        // UTF-8 "ä" as a node
        {"T\nR1 \xE4 0 1k\n.END\n", true, 2},            // Windows-1252 "ä"
        {"T\nR1 1 0 1k\n+ TC=\xB5\n.END\n", true, 3},    // a continuation line
        {"T\r\nR1 1 0 1k\r\nC1 \xE4 0 1n\r\n", true, 3}, // CR LF lines
        {"R\xE4 1 0 1k\n", false, 1},                    // a library has no title
        {"Pr\xFC"
         "fung\nR1 1 0 1k\n",
         true, 0},                                                      // the title line
        {"T\n* Widerst\xE4nde\n  * \xFC\nR1 1 0 1k\n", true, 0},        // comment lines
        {"T\nR1 1 0 1k ; Last \xE4\nR2 1 0 2k $ \xFC\n", true, 0},      // inline comments
        {"T\nR1 a$\xE4 0 1k\n", true, 2},                               // '$' inside a name is no comment
        {"T\n$\xE4\nR1 1 0 1k\n", true, 0},                             // a line that begins with '$' is one
        {"T\n.control\necho \xC3\xA4\n.endc\nR1 1 0 1k\n", true, 0},    // a control block
        {"T\n  .CONTROL\necho \xE4\n  .ENDC\nR1 \xE4 0 1k\n", true, 5}, // and after it
        // a micro sign right behind a number is its scale factor, as ngspice reads it
        {"T\nC1 2 0 2\xC2\xB5\n", true, 0},                                           // UTF-8
        {"T\nC1 2 0 2\xB5\n", true, 0},                                               // Windows-1252
        {"T\n.PARAM P=1.5\xC2\xB5 Q={2\xC2\xB5*3}\nI1 0 1 3\xC2\xB5\x41\n", true, 0}, // .param, braces, a unit
        {"T\n.MODEL D1 D(IS=1.\xC2\xB5)\n", true, 0},                                 // behind a decimal point
        {"T\nR1 N\xC2\xB5 0 1k\n", true, 2},                                          // in a name it is no scale factor
        {"T\nC1 2 0 \xC2\xB5\n", true, 2},                                            // nor alone
        {"T\nC1 2 0 2\xCE\xBC\n", true, 2},                                           // the Greek letter mu is none
        {"T\nC1 2 0 2\xC3\xB5\n", true, 2},                                           // nor another letter ending in B5
        {"T\n.INC F1\xC2\xB5.INC\n", true, 2},                                        // nor a file name's byte
        {"T\n.LIB F1\xB5.LIB TT\n", true, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstNonAsciiStatementLine(c.text, c.title), c.line) << c.text;
}

// Only a statement opens or closes a command block: ".control" or ".endc" in a
// comment or further along a line is text like any other, folded outside a
// block and kept inside one.
TEST(NetlistCase, CommandBlocksOpenAndCloseOnlyAtTheirStatements)
{
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        {"t\n* send parameters to the .control section\nrmem 1 0 r={v(x)}\n.control\nprint v(1)\n.endc\n",
         "T\n* SEND PARAMETERS TO THE .CONTROL SECTION\nRMEM 1 0 R={V(X)}\n.CONTROL\nprint v(1)\n.ENDC\n"},
        {"t\nr1 1 0 1k ; see .control\nc1 1 0 1u\n", "T\nR1 1 0 1K ; SEE .CONTROL\nC1 1 0 1U\n"},
        {"t\n  .Control\n* the .endc follows\nlet a = b\n  .EndC\nr1 1 0 1k\n",
         "T\n  .CONTROL\n* the .endc follows\nlet a = b\n  .ENDC\nR1 1 0 1K\n"},
        {"t\n.control\necho .endc\nset x = 1\n.endc\n", "T\n.CONTROL\necho .endc\nset x = 1\n.ENDC\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        FoldNetlistCase(text);
        EXPECT_EQ(text, c.folded);
    }
}

// A micro sign that is a number's scale factor becomes "U", the suite's
// spelling of what ngspice reads; anywhere else it is folded as before.
TEST(NetlistCase, MicroSignsOfNumbersFoldToU)
{
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        {"t\nc1 2 0 2\xC2\xB5\n", "T\nC1 2 0 2U\n"},
        {"t\nc1 2 0 2\xB5\x66\n", "T\nC1 2 0 2UF\n"},
        {"t\n.model d1 d(is=1.5\xC2\xB5 n=1)\n", "T\n.MODEL D1 D(IS=1.5U N=1)\n"},
        {"t\nv1 1 0 pwl(0 0 1\xC2\xB5 5\xC2\xB5)\n", "T\nV1 1 0 PWL(0 0 1U 5U)\n"},
        {"t\n.param q={2\xC2\xB5*lim}\n", "T\n.PARAM Q={2U*LIM}\n"},
        {"t\nr1 n\xC2\xB5 0 1k\n", "T\nR1 N   0 1K\n"}, // refused before folding
        {"t\n.inc \"f1\xC2\xB5.inc\"\n", "T\n.INC \"F1\xC2\xB5.INC\"\n"},
        {"t\n.control\nlet x = 2\xC2\xB5\n.endc\n", "T\n.CONTROL\nlet x = 2\xC2\xB5\n.ENDC\n"},
        {"t\r\nc1 2 0 2\xC2\xB5\r\n", "T \nC1 2 0 2U \n"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        FoldNetlistCase(text);
        EXPECT_EQ(text, c.folded) << c.text;
    }
}

// The include pass on a project whose netlist, included file or model library
// holds "ä" in a node name: the run stops and the box names the file and line.
TEST(NetlistCase, NonAsciiStatementsStopTheIncludePass)
{
    struct Case {
        const char* netlist;
        const char* file; // a second file of the project or library tree
        const char* fileText;
        const char* named; // the start of the message
    } cases[] = {
        {"T\nR1 \xC3\xA4 0 1k\nV1 1 0 1\n.END\n", nullptr, nullptr, "Line 2 of n.cir holds a character outside ASCII"},
        {"T\nV1 1 0 1\n.INC sub.inc\n.END\n", "proj/sub.inc", "R1 1 0 1k\nR2 1 \xE4 2k\n",
         "Line 2 of SUB.INC holds a character outside ASCII"},
        {"T\n*INCLUDE mylib.lib\nD1 1 0 DX\n.END\n", "sm/pr/mylib.lib", ".MODEL DX D(IS=1E-14)\nR9 \xE4 0 1\n",
         "Line 2 of pr\\mylib.lib holds a character outside ASCII"},
        {"T\nV1 1 0 1\n.INC Widerst\xC3\xA4nde.inc\n.END\n", "proj/Widerst\xC3\xA4nde.inc", "R1 1 0 1k\n",
         "Line 3 of n.cir holds a character outside ASCII"}, // a file name outside quotes
    };
    for (const Case& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        proj.write("n.cir", c.netlist);
        if (c.file)
            preptest::writeFile(proj.root() / c.file, c.fileText);
        EXPECT_EQ(RunIncludePass(proj.run(), "n.cir", "n.tmp"), 1) << c.netlist;
        EXPECT_EQ(PassErrorCode(proj.run()), 1);
        ASSERT_FALSE(boxes.shown.empty()) << c.netlist;
        EXPECT_EQ(boxes.shown.back().text.rfind(c.named, 0), 0u) << boxes.shown.back().text;
        EXPECT_EQ(boxes.shown.back().caption, "Marriks Error Message");
    }
}

// The Greek letter mu looks like the micro sign: the message says why it is
// refused.
TEST(NetlistCase, TheGreekMuIsRefusedWithAHint)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("n.cir", "T\nV1 1 0 1\nC1 1 0 2\xCE\xBC\n.END\n");
    EXPECT_EQ(RunIncludePass(proj.run(), "n.cir", "n.tmp"), 1);
    ASSERT_FALSE(boxes.shown.empty());
    const std::string& text = boxes.shown.back().text;
    EXPECT_EQ(text.rfind("Line 3 of n.cir holds a character outside ASCII", 0), 0u) << text;
    EXPECT_NE(text.find("The Greek letter mu is no scale factor to ngspice"), std::string::npos) << text;
}

// Values with the micro sign in the netlist and in an included file pass the
// include pass as "U".
TEST(NetlistCase, MicroSignsPassTheIncludePass)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("n.cir", "T\nV1 1 0 1\nC1 1 0 2\xC2\xB5\n.PARAM P=5\xB5\n.INC sub.inc\n.END\n");
    proj.write("sub.inc", "I1 0 1 {3\xC2\xB5*2}\n");
    ASSERT_EQ(RunIncludePass(proj.run(), "n.cir", "n.tmp"), 0) << proj.run().errors.text;
    EXPECT_TRUE(boxes.shown.empty());
    const std::string prepared = proj.read("n.tmp");
    for (const char* line : {"\nC1 1 0 2U\n", "\n.PARAM P=5U\n", "\nI1 0 1 {3U*2}\n"})
        EXPECT_NE(prepared.find(line), std::string::npos) << line << " in\n" << prepared;
}

TEST(NetlistCase, NonAsciiCommentsAndControlBlocksPassTheIncludePass)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("n.cir", "Pr\xFC"
                        "fung\n* Widerst\xE4nde\nR1 1 0 1k ; Last \xE4\nV1 1 0 1\n"
                        ".control\necho \xE4\n.endc\n.END\n");
    ASSERT_EQ(RunIncludePass(proj.run(), "n.cir", "n.tmp"), 0) << proj.run().errors.text;
    EXPECT_TRUE(boxes.shown.empty());
    const std::string prepared = proj.read("n.tmp");
    EXPECT_NE(prepared.find("\nR1 1 0 1K"), std::string::npos) << prepared;
    EXPECT_NE(prepared.find("echo \xE4\n"), std::string::npos) << prepared; // kept byte for byte
}

// A quoted file name keeps its characters, whether the netlist was written as
// UTF-8 or as Windows-1252, and names the file in the project folder.
TEST(NetlistCase, QuotedFileNamesKeepTheirCharacters)
{
    for (const char* include : {".INC \"Widerst\xC3\xA4nde.inc\"", ".include \"widerst\xE4nde.INC\""}) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        proj.write("n.cir", std::string("T\nV1 1 0 1\n") + include + "\n.END\n");
        proj.write("Widerst\xC3\xA4nde.inc", "R1 1 0 1k\n");
        ASSERT_EQ(RunIncludePass(proj.run(), "n.cir", "n.tmp"), 0) << include << "\n" << proj.run().errors.text;
        EXPECT_TRUE(boxes.shown.empty()) << include;
        EXPECT_NE(proj.read("n.tmp").find("\nR1 1 0 1K\n"), std::string::npos) << proj.read("n.tmp");
    }
}

} // namespace
