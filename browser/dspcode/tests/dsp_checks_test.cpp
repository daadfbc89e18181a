// The DSP rule check and the parameter-file check: each rule's message for a
// small fixture, the order of the error text, the verdicts, and the ".err"
// file they start and extend.
#include "browser/dspcode/dsp_checks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace browser::dspcode;

namespace {

namespace fs = std::filesystem;

// Builds a part from just the fields these tests need. The letter is passed separately and not
// taken from the reference, so a case can give V1 the letter 'v' or C2 the letter 'c' and exercise
// lower-case letters. A subcircuit definition has no argument here; a test that needs one sets it
// on the returned part.
DspPart ChecksPart(const char* reference, char letter, std::vector<std::string> nodes, const char* model = "")
{
    DspPart part;
    part.reference = reference;
    part.letter = letter;
    part.nodes = std::move(nodes);
    part.model = model;
    return part;
}

// Each row gives a delay's model, its input and output node, and the exact text expected back,
// with an empty text meaning no finding. A wrong model ends the check: x and y also lack their
// prefixes, yet only the model is reported. Otherwise both prefixes are tested, input first, and
// an empty node name counts as a missing prefix. The input must also begin with the output's name
// with "zo" turned into "zi", ignoring case: zob1 asks for zib1, so ZIb1x passes and zia1 does
// not.
TEST(DspRuleCheck, ZDelayPartsAndTheirNodeNames)
{
    struct Case {
        const char* model;
        const char* input;
        const char* output;
        const char* findings;
    } const cases[] = {
        {"ZDELAY", "zi1", "zo1", ""},
        {"zdelay", "ZIb1x", "zob1", ""},
        {"ZDELAY", "zia1", "zob1", "Node name of U1 input must begin with  zib1\r\n"},
        {"DELAY", "x", "y", "Only ZDELAY parts are legal, U1 is DELAY\r\n"},
        {"ZDELAY", "in1", "zo1", "Input node, in1 of U1 must have a prefix of \"zi\"\r\n"},
        {"ZDELAY", "zi1", "out1", "Output node, out1 of U1 must have a prefix of \"zo\"\r\n"},
        {"ZDELAY", "a", "b",
         "Input node, a of U1 must have a prefix of \"zi\"\r\nOutput node, b of U1 must have a prefix of \"zo\"\r\n"},
        {"ZDELAY", "zi1", "", "Output node,  of U1 must have a prefix of \"zo\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        // The node order matters: the first node is taken as the delay's input and the second as
        // its output.
        EXPECT_EQ(CheckZDelayPart(ChecksPart("U1", 'A', {c.input, c.output}, c.model)), c.findings);
    }
}

// Comment lines, "+" continuations and the .SUBCKT and .ends lines are not counted as elements,
// and a lower-case b1 is as good as B1. The definition holding both R1 and C1 yields a single
// message, so the finding is per part and not per element. A definition with no elements at all
// passes.
TEST(DspRuleCheck, BehaviouralSubcircuitsHoldOnlyBElements)
{
    struct Case {
        const char* definition;
        const char* findings;
    } const cases[] = {
        {".SUBCKT gain a b\n* doubles\nB1 b 0 V=2*v(a)\n.ends gain\n", ""},
        {".subckt gain a b\nb1 b 0 V=2*v(a)\n+ +1\n.ends\n", ""},
        {".SUBCKT gain a b\nR1 a b 1k\nC1 b 0 1n\n.ends\n", "Part X7 can only contain B-elements\r\n"},
        {".SUBCKT only a b\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // The message names the reference of the part, X7, and not the subcircuit called gain.
        DspPart part = ChecksPart("X7", 'X', {"a", "b"});
        part.subcircuitDefinition = c.definition;
        EXPECT_EQ(CheckBehaviouralSubckt(part), c.findings);
    }
}

// Parts that pass every rule, offering the nodes zi1, zo1, 0 and vin. The .DSP lines in the cases
// rely on this set: a case that wants an unknown node must pick a name outside it, as "nowhere"
// and "lost" are.
std::vector<DspPart> GoodLoopParts()
{
    return {ChecksPart("U1", 'A', {"zi1", "zo1"}, "ZDELAY"), ChecksPart("B1", 'B', {"zi1", "0"}),
            ChecksPart("V1", 'v', {"vin", "0"})};
}

// The whole error text is compared, so the order of the rules is fixed too: illegal parts, delay
// names, subcircuit contents, the missing .DSP statement, then the listed nodes.
TEST(DspRuleCheck, VerdictAndErrorTextInTheirOrder)
{
    DspPart resistor = ChecksPart("R1", 'R', {"a", "b"});
    DspPart capacitor = ChecksPart("C2", 'c', {"a", "0"});
    // Both names carry their "zi" and "zo" prefixes, so the only finding is the pairing one:
    // output zob asks for an input beginning with zib, and zia does not.
    DspPart badDelay = ChecksPart("U2", 'A', {"zia", "zob"}, "ZDELAY");
    DspPart badSub = ChecksPart("X1", 'X', {"vin", "q"});
    badSub.subcircuitDefinition = ".SUBCKT s a b\nR1 a b 1\n.ends\n";
    struct Case {
        // Three points are easy to miss. Nodes are compared without case, and a duplicate is
        // quoted as its second spelling, so "zi1 ZI1" reports "ZI1". The words after the first
        // keyword are looked up even when it is not .DSP, which is why ".TRAN x a" also reports x
        // and a. An illegal part adds no nodes to the search, so "a" stays unknown although R1 is
        // connected to it.
        const char* label;
        std::vector<DspPart> extra;
        const char* statements;
        bool passed;
        const char* errorText;
    } const cases[] = {
        {"clean", {}, ".DSP zi1 vin\n.tran 1 2\n", true, ""},
        {"keyword in any case", {}, ".dsp ZI1\n", true, ""},
        {"duplicate reported once and checked once",
         {},
         ".DSP zi1 ZI1 vin\n",
         false,
         "Duplicate DSP node \"ZI1\" found\r\n\r\n"},
        {"node of no part", {}, ".DSP zi1 nowhere\n", false, "Node \"nowhere\" in DSP list not found\r\n\r\n"},
        {"illegal parts listed",
         {resistor, capacitor},
         ".DSP zi1\n",
         false,
         "The following parts are illegal for .DSP Analysis\r\nR1 \r\nC2 \r\n"},
        {"no .DSP statement first",
         {},
         ".tran zi1\n.DSP zi1\n",
         false,
         "\r\nThere must be \".DSP\" Analysis in the first line of \r\nthe Simulation Setup dialog User Statements "
         "block\r\n"},
        {"all, in order",
         {badSub, badDelay, resistor},
         ".TRAN x a\n",
         false,
         "The following parts are illegal for .DSP Analysis\r\nR1 \r\n"
         "Node name of U2 input must begin with  zib\r\n"
         "Part X1 can only contain B-elements\r\n"
         "\r\nThere must be \".DSP\" Analysis in the first line of \r\nthe Simulation Setup dialog User Statements "
         "block\r\n"
         "Node \"x\" in DSP list not found\r\n\r\nNode \"a\" in DSP list not found\r\n\r\n"},
        {"a node of an illegal part is not found",
         {resistor},
         ".DSP a\n",
         false,
         "The following parts are illegal for .DSP Analysis\r\nR1 \r\nNode \"a\" in DSP list not found\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DspRuleInput input;
        input.parts = GoodLoopParts();
        // The extra parts follow the good ones. In the "all, in order" case they go in as
        // subcircuit, delay, resistor, while the text comes out as resistor, delay, subcircuit:
        // the findings are grouped by rule and not by part.
        input.parts.insert(input.parts.end(), c.extra.begin(), c.extra.end());
        input.setupStatements = c.statements;
        const DspCheckResult result = CheckDspRules(input);
        EXPECT_EQ(result.passed, c.passed);
        EXPECT_EQ(result.errorText, c.errorText);
        // The findings travel in errorText alone, even when the check fails; it is the project
        // variant that adds a message pointing to the ".err" file.
        EXPECT_TRUE(result.messages.empty());
    }
}

// The parts and the statement would pass by themselves, so the failure can only come from the
// control block flag. This finding is delivered as a message, unlike the findings of the other
// rules.
TEST(DspRuleCheck, ControlBlockStopsTheCheck)
{
    DspRuleInput input;
    input.parts = GoodLoopParts();
    input.setupStatements = ".DSP zi1\n";
    input.hasControlBlock = true;
    const DspCheckResult result = CheckDspRules(input);
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.messages, std::vector<std::string>{"Can't use .control with .DSP analysis\r\n"});
}

// The expectation does not stop the test: an unreadable file is reported with its path, and the
// caller's comparison then runs on whatever text was filled in.
std::string ReadChecksFile(const fs::path& path)
{
    std::string text;
    EXPECT_TRUE(ReadWholeText(path, text)) << path;
    return text;
}

// Gives each test an empty project folder of its own, with the process id in the name so that test
// processes running at once do not collide. A test therefore starts without an ".err" file, which
// the missing-file test depends on.
class DspProjectChecks : public ::testing::Test {
protected:
    fs::path folder_ = fs::temp_directory_path() / ("korvalen_dsp_checks_" + std::to_string(::getpid()));
    // Must stay declared after folder_, because members are initialised in declaration order and
    // this one is built from it. The drawing itself is never written; its path only locates the
    // ".par" and ".err" files beside it.
    fs::path drawing_ = folder_ / "loop.dwg";
    void SetUp() override { fs::create_directories(folder_); }
    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code keeps a failed removal from throwing out of the
        // teardown.
        fs::remove_all(folder_, ignored);
    }
    // Replaces the whole ".par" file on each call. Binary mode keeps the line ends exactly as the
    // test gives them.
    void writePar(const std::string& text) { std::ofstream(ProjectFile(drawing_, ".par"), std::ios::binary) << text; }
};

// The steps build on one another: a failing run fills the ".err" file, a passing run must empty
// it, and the parameter check then writes into that empty file. Its final content is thus the
// radix finding alone.
TEST_F(DspProjectChecks, RuleCheckStartsTheErrorFileAfreshAndParCheckAppends)
{
    DspRuleInput input;
    input.parts = GoodLoopParts();
    input.setupStatements = ".DSP zi1 lost\n";
    DspCheckResult first = CheckDspRulesForProject(input, drawing_);
    EXPECT_FALSE(first.passed);
    EXPECT_EQ(first.messages, std::vector<std::string>{"DSP Errors werre found, see the project .err file\r\n"});
    EXPECT_EQ(ReadChecksFile(folder_ / "loop.err"), "Node \"lost\" in DSP list not found\r\n\r\n");

    input.setupStatements = ".DSP zi1\n";
    const DspCheckResult second = CheckDspRulesForProject(input, drawing_);
    EXPECT_TRUE(second.passed);
    EXPECT_TRUE(second.messages.empty());
    EXPECT_EQ(ReadChecksFile(folder_ / "loop.err"), "") << "no finding of the earlier run stays";

    // 20 lies above the allowed 0 to 15, and the loop's node names raise no finding of their own,
    // so exactly one text is expected.
    writePar("RADIX = 20\n");
    const DspCheckResult par = CheckDspParFile(input.parts, drawing_);
    EXPECT_FALSE(par.passed);
    EXPECT_EQ(ReadChecksFile(folder_ / "loop.err"),
              "The radix parameter is not between 0 and 15\r\nin the .par file\r\r");
}

// Neither rule check here can create loop.err in the project folder: the first has no path and the
// second points into a folder that does not exist. The last check relies on that, so a successful
// rule check must not be added before it.
TEST_F(DspProjectChecks, MissingProjectOrErrorFileFailsTheChecks)
{
    DspRuleInput input;
    input.parts = GoodLoopParts();
    input.setupStatements = ".DSP zi1\n";
    const DspCheckResult noPath = CheckDspRulesForProject(input, {});
    EXPECT_FALSE(noPath.passed);
    EXPECT_EQ(noPath.messages,
              std::vector<std::string>{"Can't identify a project file\r\nPlease save your work and try again\r\n"});
    const DspCheckResult noFolder = CheckDspRulesForProject(input, folder_ / "gone" / "loop.dwg");
    EXPECT_FALSE(noFolder.passed);
    EXPECT_EQ(noFolder.messages, std::vector<std::string>{"Can't open  .err file to write"});

    const DspCheckResult parNoPath = CheckDspParFile(input.parts, {});
    EXPECT_FALSE(parNoPath.passed);
    EXPECT_EQ(parNoPath.messages,
              std::vector<std::string>{"Can't find current project, Save, close and re-open you drawing"});
    // A valid radix rules out the ".par" file as the cause, leaving the absent ".err" file as the
    // only reason to fail.
    writePar("RADIX = 12\n");
    const DspCheckResult parNoErr = CheckDspParFile(input.parts, drawing_);
    EXPECT_FALSE(parNoErr.passed) << "the .err file was never started";
    EXPECT_EQ(parNoErr.messages, std::vector<std::string>{"Can't open  .err file to write"});
}

// An "in" that ends the name, as in vin, needs no channel; one followed by more must have a digit
// from 0 to 8. "ind" has its own rule: vind2 needs ref2 and both limits. Without a channel, vindx
// gets the channel finding only, whereas pwmx is reported for its channel and for both limits. The
// radix is truncated before the range test, so 15.7 counts as 15 and passes, where rounding would
// make it 16.
TEST(DspParameterCheck, InputAndPwmNodesRadixAndLimitWarnings)
{
    const std::string limits = "LIMIT_HI_vind2 = 100\nLIMIT_LO_vind2 = -100\nLIMIT_HI_pwm1 = 900\nLIMIT_LO_pwm1 = 0\n";
    struct Case {
        const char* label;
        std::vector<std::string> nodes; // of one B part
        std::string par;
        bool passed;
        const char* errorText;
        // Limits for nodes that do not exist leave the check passed but still fill errorText and
        // add one message, so an empty errorText is not the same as a pass.
        bool limitWarning;
    } const cases[] = {
        {"radix on the first line counts", {"vin", "vin3", "out"}, "RADIX = 12\n", true, "", false},
        {"radix truncated", {"out"}, "title\nRADIX = 15.7\n", true, "", false},
        {"radix 16",
         {"out"},
         "title\nRADIX = 16\n",
         false,
         "The radix parameter is not between 0 and 15\r\nin the .par file\r\r",
         false},
        {"radix not a number",
         {"out"},
         "title\nRADIX = twelve\n",
         false,
         "The radix parameter is not between 0 and 15\r\nin the .par file\r\r",
         false},
        {"radix absent", {"out"}, "title\n", false, "\r\nThere must be a radix parameter in the .par file\r\r", false},
        {"in followed by a letter",
         {"vinx"},
         "RADIX = 12\n",
         false,
         "An embedded \"in\" string for node \"vinx\" must have a postfix char \r\nbetween 0 and 8 in order to "
         "identify the A/D input channel\r\n\r\n",
         false},
        {"in followed by 9",
         {"vin9"},
         "RADIX = 12\n",
         false,
         "An embedded \"in\" string for node \"vin9\" must have a postfix char \r\nbetween 0 and 8 in order to "
         "identify the A/D input channel\r\n\r\n",
         false},
        {"relative input complete", {"vind2", "pwm1"}, "RADIX = 12\nref2 = 5\n" + limits, true, "", false},
        {"relative input without reference or limits",
         {"vind2"},
         "RADIX = 12\n",
         false,
         "\r\nAn embedded \"ind2\" string for node \"vind2\" must have a corresponding \r\n\"ref2\" parameter in the "
         ".par file \r\n\r\nInput node \"vind2\" has no LIMIT_HI_\r\n\r\nInput node \"vind2\" has no "
         "LIMIT_LO_\r\n\r\n",
         false},
        {"relative input without channel",
         {"vindx"},
         "RADIX = 12\n",
         false,
         "An embedded \"ind\" string for node \"vindx\" must have a postfix char \r\nbetween 0 and 8 in order to "
         "identify the A/D input channel\r\n\r\n",
         false},
        {"pwm without channel or limits",
         {"pwmx"},
         "RADIX = 12\n",
         false,
         "An embedded pwm string for node \"pwmx\" must have a postfix char \r\nbetween 0 and 8 in order to "
         "identify the DSP pwm channel\r\n\r\nPwm node \"pwmx\" has no LIMIT_HI_\r\n\r\nPwm node \"pwmx\" has no "
         "LIMIT_LO_\r\n\r\n",
         false},
        {"limits of absent nodes warn only",
         {"out"},
         "RADIX = 12\nLIMIT_HI_ghost = 1\nLIMIT_LO_gone = 2\n",
         true,
         "Warning: the following nodes do not exist and have param LIMIT_HI values\r\nghost\r\n"
         "Warning the following nodes do not exist and have param LIMIT_LO values\r\ngone\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const DspCheckResult result =
            CheckDspParameters({ChecksPart("B1", 'B', c.nodes)}, ParameterFile::FromText(c.par));
        EXPECT_EQ(result.passed, c.passed);
        EXPECT_EQ(result.errorText, c.errorText);
        EXPECT_EQ(result.messages.size(), c.limitWarning ? 1u : 0u);
    }
}

// B1 and B2 share both nodes, and each finding appears once. The input finding comes before the
// PWM one although pwm1 is listed first. R1's vin9 and pwm2 would each raise findings if resistors
// were examined.
TEST(DspParameterCheck, ANodeSharedByPartsIsReportedOnce)
{
    const std::vector<DspPart> parts = {ChecksPart("B1", 'B', {"pwm1", "vinx"}),
                                        ChecksPart("B2", 'b', {"pwm1", "vinx"}),
                                        ChecksPart("R1", 'R', {"pwm2", "vin9"})};
    const DspCheckResult result = CheckDspParameters(parts, ParameterFile::FromText("RADIX=3\nLIMIT_HI_pwm1=1\n"));
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.errorText,
              "An embedded \"in\" string for node \"vinx\" must have a postfix char \r\nbetween 0 and 8 in order to "
              "identify the A/D input channel\r\n\r\nPwm node \"pwm1\" has no LIMIT_LO_\r\n\r\n")
        << "R parts are not looked at";
}

TEST(DspParameters, LookupsRoundingAndLimitNames)
{
    const ParameterFile file = ParameterFile::FromText("RADIX = 1.200000e+01\n"
                                                       "* a comment\n"
                                                       "half = 2.5\nminushalf = -2.5\nsmall=4.7k\n"
                                                       "radix = 3\n"
                                                       "LIMIT_HI_out = 10\nlimit_lo_Out = -10\nLIMIT_HIout = 1\n"
                                                       "long\n+ = 7\n"
                                                       "word = twelve\n");
    EXPECT_EQ(file.value("radix"), "1.200000e+01") << "the first line counts; the first of a name wins";
    EXPECT_EQ(file.rounded("RADIX"), 12);
    EXPECT_EQ(file.rounded("half"), 3);
    EXPECT_EQ(file.rounded("minushalf"), -2);
    EXPECT_EQ(file.rounded("small"), 4700);
    EXPECT_EQ(file.value("long"), "7") << "continuation lines join";
    EXPECT_EQ(file.rounded("word"), std::nullopt);
    EXPECT_EQ(file.rounded("absent"), std::nullopt);
    EXPECT_EQ(file.value("absent"), "");
    // The word "a" stands only in the comment line, which must not define a parameter.
    EXPECT_FALSE(file.has("a"));
    // True selects the upper limits and false the lower ones. The prefix is matched in any case
    // while the node keeps its own spelling, hence "out" here and "Out" below. LIMIT_HIout lacks
    // the second underscore and is not listed.
    EXPECT_EQ(file.limitNodes(true), std::vector<std::string>{"out"});
    EXPECT_EQ(file.limitNodes(false), std::vector<std::string>{"Out"});
}

} // namespace
