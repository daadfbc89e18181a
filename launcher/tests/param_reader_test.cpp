/*
 * Checks the reading of netlist parameters, from small text helpers up to whole files. The larger
 * tests write a netlist into a scratch project, run ReadParams on it, and then look at the
 * outcome: the return value, the error code held by the run, the chain of contexts with their
 * entries, the message boxes and the rewritten .prm file. Errors can show up in one of these and
 * not in another, so several are checked together. A recorder for message boxes has to exist
 * before the read whose boxes it is to collect.
 */
#include "launcher/param_reader.h"

#include "platform/message_service.h"
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>

using namespace launcher;
using preptest::ScratchProject;

namespace {

// Compares names exactly, case included, and returns the first match, or nullptr if the context or
// the parameter is absent. The pointer leads into r.chain, so it is good only while r lives and
// its chain is unchanged.
const ParamEntry* entry(const ParamReadResult& r, const std::string& ctx, const std::string& name)
{
    for (const auto& c : r.chain)
        if (c.name == ctx)
            for (const auto& e : c.entries)
                if (e.name == name)
                    return &e;
    return nullptr;
}

} // namespace

TEST(ParamReader, TextRoutines)
{
    // The comma between the assignments becomes a blank but the one inside MAX(2,3) stays, since
    // it separates arguments. Each character is replaced by one blank, so the text keeps its 17
    // characters.
    std::string t = "{A=1, B=MAX(2,3)}";
    BlankBracesAndCommas(t);
    EXPECT_EQ(t, " A=1  B=MAX(2,3) ");

    std::size_t pos = 0;
    std::string name;
    EXPECT_EQ(NextAssignedName(t, pos, name), 0);
    EXPECT_EQ(name, "A");
    // A fresh position, because pos has already moved on in t. Text without an assignment gives -1
    // instead of 0.
    std::size_t p2 = 0;
    EXPECT_EQ(NextAssignedName("no assignment", p2, name), -1);

    std::size_t p3 = 0;
    std::string tok;
    // The two calls share p3, which carries the scan forward. The first skips the blanks and the
    // parenthesis to reach X1; the second goes on from there to 2 and then passes the delimiters
    // behind it, stopping at index 11, on the 3.
    NextToken("  (X1, 2)= 3", p3, tok, true);
    EXPECT_EQ(tok, "X1");
    NextToken("  (X1, 2)= 3", p3, tok, true);
    EXPECT_EQ(tok, "2");
    EXPECT_EQ(p3, 11u); // behind ")= "

    // The prefix comes first and the text second. In the next check the prefix is one character
    // longer than the text, so it cannot match.
    EXPECT_TRUE(StartsWithNoCase(".param", ".PARAM A=1"));
    EXPECT_FALSE(StartsWithNoCase(".params", ".PARAM"));
}

TEST(ParamReader, ParamsDefaultsAndTheParameterFile)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("amp.cir", "title; with a semicolon\n"
                          ".option paramdigits=4\n"
                          ".param A=1 B={A*2}\n"
                          "+ C=3\n"
                          "\n"
                          "* a comment about .SUBCKT lines\n"
                          "* a plain comment   \n"
                          ".SUBCKT AMP 1 2 PARAMS: GAIN=10 W=??? L=2\n"
                          "R1 1 2 {GAIN*1k} ; load\n"
                          ".ENDS\n"
                          "X1 3 4 AMP PARAMS: GAIN=5 W=1\n"
                          "X2 3 4 PLAIN\n"
                          "* dropped after a call\n"
                          "+ 7\n"
                          "V1 3 0 1   \n"
                          ".end\n"
                          "R9 after end\n");
    ParamReadResult r;
    EXPECT_EQ(ReadParams(proj.run(), "amp.cir", PrepFolder::Project, r), 0);
    EXPECT_EQ(PassErrorCode(proj.run()), 0);
    EXPECT_EQ(r.title, "title; with a semicolon");
    EXPECT_EQ(r.digits, 4);
    // Only the main circuit and AMP have parameters. PLAIN is called but never defined here, and
    // adds no context.
    ASSERT_EQ(r.chain.size(), 2u);
    EXPECT_EQ(r.chain[0].name, "mainckt");
    // ASSERT leaves the test at once, which keeps the next line from dereferencing a null entry or
    // an empty value. B is A*2 with A=1, so 2.
    ASSERT_TRUE(entry(r, "mainckt", "B") && entry(r, "mainckt", "B")->value);
    EXPECT_DOUBLE_EQ(*entry(r, "mainckt", "B")->value, 2);
    EXPECT_DOUBLE_EQ(*entry(r, "mainckt", "C")->value, 3);
    ASSERT_TRUE(entry(r, "AMP", "GAIN"));
    EXPECT_DOUBLE_EQ(*entry(r, "AMP", "GAIN")->value, 10);
    ASSERT_TRUE(entry(r, "AMP", "W"));
    EXPECT_EQ(entry(r, "AMP", "W")->expression, nullptr); // "???": required, no expression
    EXPECT_FALSE(entry(r, "AMP", "W")->value.has_value());
    EXPECT_DOUBLE_EQ(*entry(r, "AMP", "L")->value, 2); // the one after "???" keeps its own
    EXPECT_TRUE(boxes.shown.empty());

    // The .param statement and its continuation are kept as comments, while the empty line, the
    // comment naming .SUBCKT, the one after a call and all text behind .end are gone. The title
    // keeps its semicolon, but R1 loses its remark. "PARAMS:" becomes a brace and six blanks, so
    // the list behind it stays in its column.
    EXPECT_EQ(proj.read("amp.prm"), "title; with a semicolon\n"
                                    ".option paramdigits=4\n"
                                    "*.param A=1 B={A*2}\n"
                                    "*+ C=3\n"
                                    "* a plain comment\n"
                                    ".SUBCKT AMP 1 2 {       GAIN=10 W=??? L=2 }\n"
                                    "R1 1 2 {GAIN*1k}\n"
                                    ".ENDS\n"
                                    "X1 3 4 AMP {       GAIN=5 W=1 }\n"
                                    "X2 3 4 PLAIN\n"
                                    "+ 7\n"
                                    "V1 3 0 1\n"
                                    ".end\n");
}

TEST(ParamReader, CallWithoutParametersGetsEmptyBraces)
{
    ScratchProject proj;
    proj.write("a.cir", "t\nX1 1 2 SUB\n.end"); // the last line has no line end
    ParamReadResult r;
    EXPECT_EQ(ReadParams(proj.run(), "a.cir", PrepFolder::Project, r), 0);
    // No parameter is defined anywhere, so not even a main circuit context is made.
    EXPECT_TRUE(r.chain.empty());
    // The braces are added although the call has no list, and the copy ends without a line end
    // just as the source does.
    EXPECT_EQ(proj.read("a.prm"), "t\nX1 1 2 SUB {}\n.end");
}

TEST(ParamReader, RecursionStopsTheReader)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("r.cir", "t\n.param A=A+1\n.end\n");
    ParamReadResult r;
    // A needs its own value to be computed, so the read ends with 4. The run's error code is a
    // separate number and becomes 1.
    EXPECT_EQ(ReadParams(proj.run(), "r.cir", PrepFolder::Project, r), 4);
    EXPECT_EQ(PassErrorCode(proj.run()), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "\r*** ERROR *** Recursion not allowed in .PARAM for  \r A");
    EXPECT_EQ(boxes.shown[0].caption, "Marriks Error Message");
}

TEST(ParamReader, ErrorsAndWarnings)
{
    // The result and the code are listed apart because they differ: the syntax errors set the code
    // to 1 while ReadParams still returns 0, so a caller that looks only at the return value
    // misses them. The unknown name gives 4 in the main circuit, but only a warning and two zeros
    // inside a subcircuit.
    struct Case {
        const char* netlist;
        int result;
        int code;
        const char* box;
        const char* caption;
    } cases[] = {
        {"t\n.param A=1 B\n.end\n", 0, 1, "\r*** ERROR *** Bad syntax for \r .param A=1 B", "Marriks Error Message"},
        {"t\n.param A=(1\n.end\n", 0, 1, "\r*** ERROR *** Bad syntax for \r A", "Marriks Error Message"},
        {"t\n.param A='1+2\n.end\n", 0, 1, "\r*** ERROR *** Bad syntax for \r A", "Marriks Error Message"},
        {"t\n.param A=NOPE*2\n.end\n", 4, 1,
         "\r*** ERROR *** Line 2 of e.cir:\r the parameter A uses a name that no .PARAM defines, so it has no value.",
         "Marriks Error Message"},
        // In a subcircuit the name may still come from its instances.
        {"t\n.subckt S 1 2\n.param A=NOPE*2\n.ends\n.end\n", 0, 0,
         "\r*** WARNING ***: Parameter \rA may contain undefined parameters", "Marriks Warning Message"},
    };
    // Project, recorder and result are new for each case, so an error code or box from one case
    // cannot count in the next.
    for (const auto& c : cases) {
        ScratchProject proj;
        platform::ScopedRecordingMessages boxes;
        proj.write("e.cir", c.netlist);
        ParamReadResult r;
        // Swallows the messages sent through the expression sink, so that the one box expected
        // below is the reader's own.
        r.expressions.messageSink = [](const std::string&) {};
        EXPECT_EQ(ReadParams(proj.run(), "e.cir", PrepFolder::Project, r), c.result) << c.netlist;
        EXPECT_EQ(PassErrorCode(proj.run()), c.code) << c.netlist;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.netlist;
        EXPECT_EQ(boxes.shown[0].text, c.box);
        EXPECT_EQ(boxes.shown[0].caption, c.caption);
    }
    ScratchProject proj;
    ParamReadResult r;
    // A file that cannot be opened also returns 0. The failure shows in the error code and in the
    // error text kept by the run.
    EXPECT_EQ(ReadParams(proj.run(), "missing.cir", PrepFolder::Project, r), 0);
    EXPECT_EQ(PassErrorCode(proj.run()), 1);
    EXPECT_EQ(proj.run().errors.text, "can't open missing.cir for input");
}

// Values in single quotes, as ngspice and HSPICE write expressions, are read
// as expressions: in .PARAM statements and in subcircuit defaults alike.
TEST(ParamReader, QuotedValuesAreExpressions)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    // Commas have two roles here: inside the quotes of C the comma separates the arguments of MAX,
    // and after the closing quote it only separates assignments. F stands on a continuation line
    // behind a quoted value.
    proj.write("q.cir", "T\n.PARAM A = 0.10\n.PARAM B = 'A*2' C='MAX(A, 1)' , D = 'B + 1'\n.PARAM E='A'\n+ F=2\n"
                        ".SUBCKT S P Q R='B/2'\n.ENDS\n.END\n");
    ParamReadResult r;
    ASSERT_EQ(ReadParams(proj.run(), "q.cir", PrepFolder::Project, r), 0);
    EXPECT_EQ(PassErrorCode(proj.run()), 0);
    // The text after << is evaluated only if the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    // All values follow from A=0.10: B is 0.2, C is the larger of 0.1 and 1, D is 0.2+1, and R in
    // S is B/2, which takes B from the main circuit.
    const struct {
        const char* context;
        const char* name;
        double value;
    } expected[] = {{"mainckt", "B", 0.2}, {"mainckt", "C", 1},   {"mainckt", "D", 1.2},
                    {"mainckt", "E", 0.1}, {"mainckt", "F", 2.0}, {"S", "R", 0.1}};
    for (const auto& e : expected) {
        const ParamEntry* found = entry(r, e.context, e.name);
        ASSERT_TRUE(found && found->value) << e.name;
        EXPECT_DOUBLE_EQ(*found->value, e.value) << e.name;
    }
}

// A .PARAM belongs to the definition it stands in, also after the end of a
// definition nested in it, and to the main circuit after the outermost
// .ENDS; a nested definition's parameters are apart from those of a
// namesake elsewhere (ngspice keeps them apart: each call finds its own).
TEST(ParamReader, ParamsBelongToTheDefinitionTheyStandIn)
{
    ScratchProject proj;
    // T is defined three times, inside S, inside U and at the outer level, with R as 5, 7 and 9. W
    // follows the inner .ends and so belongs to S again, while Y follows the outer one.
    proj.write("n.cir", "t\n"
                        ".subckt S 1 2\n.param X=1\n.subckt T 3 4 R=5\n.param Z=3\n.ends\n.param W=4\n.ends\n"
                        ".param Y=2\n"
                        ".subckt U 1 2\n.subckt T 3 4 R=7\n.ends\n.ends\n.subckt T 1 2 R=9\n.ends\n.end\n");
    ParamReadResult r;
    EXPECT_EQ(ReadParams(proj.run(), "n.cir", PrepFolder::Project, r), 0);
    // Nested definitions are looked up by path, as in S/T. The numbers are written as doubles
    // because all tuples in the list must have the same type.
    for (const auto& [context, name, value] :
         {std::tuple{"S", "X", 1.0}, std::tuple{"S", "W", 4.0}, std::tuple{"S/T", "Z", 3.0},
          std::tuple{"S/T", "R", 5.0}, std::tuple{"mainckt", "Y", 2.0}, std::tuple{"U/T", "R", 7.0},
          std::tuple{"T", "R", 9.0}}) {
        const ParamEntry* found = entry(r, context, name);
        ASSERT_TRUE(found && found->value) << context << " " << name;
        EXPECT_DOUBLE_EQ(*found->value, value) << context << " " << name;
    }
    // The opposite check: W must not leak out to the main circuit, nor Z from S/T into the outer
    // T.
    EXPECT_FALSE(entry(r, "mainckt", "W"));
    EXPECT_FALSE(entry(r, "T", "Z"));
}

// Subcircuit parameters written as bare "name=value" pairs, as ngspice reads
// them: where they begin, and their PARAMS: and brace forms.
TEST(ParamReader, BareParameterPairs)
{
    // Both functions edit the string in place and return whether they changed it. Marking puts
    // PARAMS: before the first pair and closes the gaps around "=". Bracing also turns braces or
    // quotes around a value into parentheses, so GAM={2*STIME} becomes GAM=(2*STIME) and the only
    // braces left enclose the list.
    struct Case {
        const char* statement;
        const char* marked; // after MarkBareParameters; nullptr: unchanged
        const char* braced; // after BraceParameterList; nullptr: unchanged
    } cases[] = {
        {"X1 1 2 FILT RVAL=1K CVAL=1N", "X1 1 2 FILT PARAMS: RVAL=1K CVAL=1N", "X1 1 2 FILT {       RVAL=1K CVAL=1N }"},
        {"XR 2 0 SUBR RINT = 7 RINT1 =9", "XR 2 0 SUBR PARAMS: RINT=7 RINT1=9", "XR 2 0 SUBR {       RINT=7 RINT1=9 }"},
        {".SUBCKT T A B GAM={2*STIME}\n", ".SUBCKT T A B PARAMS: GAM={2*STIME}\n",
         ".SUBCKT T A B {       GAM=(2*STIME) }\n"},
        {"X1 1 2 S\n+ W='A + 1' L = {B}", "X1 1 2 S\n+ PARAMS: W='A + 1' L={B}",
         "X1 1 2 S\n+ {       W=(A + 1) L=(B) }"},
        // The suite's own forms and statements without pairs.
        {"X1 1 2 S {W=1 L=2}", nullptr, nullptr},
        {".SUBCKT S 1 2 {W=??? L=2}", nullptr, nullptr},
        {"X1 1 2 S PARAMS: W=1", nullptr, "X1 1 2 S {       W=1 }"},
        {"X1 1 2 S params: W=1", nullptr, nullptr},
        {"X1 1 2 S", nullptr, nullptr},
        {"X1 = 2 S", nullptr, nullptr},
        {"X1 1 2 S V={A==B}", "X1 1 2 S PARAMS: V={A==B}", "X1 1 2 S {       V=(A==B) }"},
    };
    for (const auto& c : cases) {
        std::string marked = c.statement;
        EXPECT_EQ(MarkBareParameters(marked), c.marked != nullptr) << c.statement;
        EXPECT_EQ(marked, c.marked ? c.marked : c.statement);
        // Starts again from the original statement, so bracing is shown to work without marking
        // first.
        std::string braced = c.statement;
        EXPECT_EQ(BraceParameterList(braced), c.braced != nullptr) << c.statement;
        EXPECT_EQ(braced, c.braced ? c.braced : c.statement);
    }
    // The index is that of the name RINT, not of the "=" at 17. Assignments inside braces do not
    // count, hence npos in the next check.
    EXPECT_EQ(FirstAssignmentAt("XR 2 0 SUBR RINT = 7"), 12u);
    EXPECT_EQ(FirstAssignmentAt("X1 1 2 S {W=1}"), std::string::npos);
}

// The parameter file of a netlist in ngspice's form: the defaults, also ones
// that use a .PARAM, are read and every call has its list in braces.
TEST(ParamReader, BareDefaultsAndCalls)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("b.cir", "T\n.PARAM STIME=1U\n.SUBCKT S A B BETA=20E3/STIME\nR1 A B {BETA}\n.ENDS\n"
                        ".SUBCKT T A B GAM={2*STIME} K = 3\nR1 A B {GAM}\n.ENDS\n"
                        "X1 1 0 S BETA=1\nX2 1 0 T\n.END\n");
    ParamReadResult r;
    ASSERT_EQ(ReadParams(proj.run(), "b.cir", PrepFolder::Project, r), 0);
    EXPECT_EQ(PassErrorCode(proj.run()), 0);
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_NE(entry(r, "S", "BETA"), nullptr);
    // BETA is 20E3/STIME with STIME=1U, so 2e4/1e-6 = 2e10. With value_or(0) a missing value fails
    // the comparison instead of dereferencing an empty optional.
    EXPECT_DOUBLE_EQ(entry(r, "S", "BETA")->value.value_or(0), 2e10);
    ASSERT_NE(entry(r, "T", "GAM"), nullptr);
    EXPECT_DOUBLE_EQ(entry(r, "T", "GAM")->value.value_or(0), 2e-6);
    ASSERT_NE(entry(r, "T", "K"), nullptr);
    EXPECT_DOUBLE_EQ(entry(r, "T", "K")->value.value_or(0), 3);
    // Only parameter lists are rewritten: {BETA} and {GAM} in the resistor lines keep their
    // braces. X2 passes no parameters and gets an empty pair, though T has defaults.
    EXPECT_EQ(proj.read("b.prm"), "T\n*.PARAM STIME=1U\n.SUBCKT S A B {       BETA=20E3/STIME }\nR1 A B {BETA}\n.ENDS\n"
                                  ".SUBCKT T A B {       GAM=(2*STIME) K=3 }\nR1 A B {GAM}\n.ENDS\n"
                                  "X1 1 0 S {       BETA=1 }\nX2 1 0 T {}\n.END\n");
}

// Functions only ngspice evaluates (its random functions, those the netlist
// defines with .func) are read, not refused: a value that calls one has none
// here. A function's arguments keep their commas in subcircuit defaults.
TEST(ParamReader, NgspiceFunctionsAreReadNotRefused)
{
    ScratchProject proj;
    platform::ScopedRecordingMessages boxes;
    proj.write("f.cir", "T\n.PARAM A = 1\n.func triple(x) = '3*x'\n.FUNC Twice (Y) {2*Y}\n"
                        ".PARAM P1 = AGAUSS(1K, 0.1, 3) P2 = {TRIPLE(A)} P3 = 'LIMIT(A, 0, 1)' P4 = A*2\n"
                        ".SUBCKT S N1 N2 M=MAX(A, 2) U={UNIF(1K, 0)} W='twice(A)'\n.ENDS\n.END\n");
    ParamReadResult r;
    ASSERT_EQ(ReadParams(proj.run(), "f.cir", PrepFolder::Project, r), 0);
    EXPECT_EQ(PassErrorCode(proj.run()), 0);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    // Names are collected in upper case whatever their spelling in the netlist, and with or
    // without a blank before the parenthesis.
    EXPECT_EQ(r.expressions.netlistFunctions, (std::set<std::string>{"TRIPLE", "TWICE"}));
    const struct {
        const char* context;
        const char* name;
        // nullopt means that the entry exists and has an expression but no value. P4 and M still
        // get 2, so values that cannot be computed do not disturb their neighbours.
        std::optional<double> value;
    } expected[] = {{"mainckt", "P1", std::nullopt},
                    {"mainckt", "P2", std::nullopt},
                    {"mainckt", "P3", std::nullopt},
                    {"mainckt", "P4", 2.0},
                    {"S", "M", 2.0},
                    {"S", "U", std::nullopt},
                    {"S", "W", std::nullopt}};
    for (const auto& e : expected) {
        const ParamEntry* found = entry(r, e.context, e.name);
        ASSERT_TRUE(found) << e.name;
        EXPECT_TRUE(found->expression) << e.name;
        // Compares the optionals themselves, so an expected nullopt matches only an entry without
        // a value.
        EXPECT_EQ(found->value, e.value) << e.name;
    }
    // The functions are the netlist's: the next netlist read has its own.
    proj.write("g.cir", "T\n.PARAM P = TRIPLE(2)\n.END\n");
    ParamReadResult next;
    // Hands over the expression state with TRIPLE and TWICE still in it, so the empty set below
    // shows that ReadParams clears the functions itself. r.expressions is not to be used after the
    // move.
    next.expressions = std::move(r.expressions);
    EXPECT_EQ(ReadParams(proj.run(), "g.cir", PrepFolder::Project, next), 0);
    EXPECT_TRUE(next.expressions.netlistFunctions.empty());
    // The recorder was empty until now, so both boxes come from g.cir, where TRIPLE is no longer
    // known. The read still returns 0.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, " undefined function:   \"TRIPLE\" ");
}
