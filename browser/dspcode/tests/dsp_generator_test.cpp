// The generator's shared rules (coefficients, first solved row, names,
// refusals, delay pairs, input kinds, C28x addressing), the files each
// target writes and the messages when it cannot, and the generated texts of
// the three fixture networks against their golden files (regenerated with
// KORVALEN_REGENERATE_DSP_GOLDEN=1, then read and reviewed).
#include "browser/dspcode/dsp_assembly.h"
#include "browser/dspcode/dsp_checks.h"
#include "browser/dspcode/dsp_generator.h"
#include "browser/dspcode/dsp_sources.h"
#include "dsp_network_fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace browser::dspcode;

namespace {

namespace fs = std::filesystem;

// Only the names and the sparse entries matter here, because MatrixOf reads nothing else from the
// network. With n names the matrix gets n rows of n + 1 columns, so an entry whose column equals
// the number of states is the row's constant term.
ReducedMatrix GeneratorMatrix(std::vector<std::string> states, std::vector<dspfixtures::MatrixEntry> entries)
{
    dspfixtures::Network network;
    network.states = std::move(states);
    network.entries = std::move(entries);
    return dspfixtures::MatrixOf(network);
}

// The accepted values fit floor(0.5 - entry * 2^RADIX), the same rule SolveSample uses for its
// fixed-point sums. 0.25 at 12 gives floor(-1023.5) = -1024. Halves go upward: -0.5 at 0 gives 1,
// while 0.5 at 0 gives 0 and not -1.
TEST(DspPlanRules, CoefficientsAreNegatedRoundedFixedPointWithinSixteenBits)
{
    // The range is not symmetric: 2.0 at RADIX 14 lands on -32768 and is accepted, while -2.0
    // gives 32768 and is refused. For 1e300 the message shows -1000000000, so the scaled value is
    // bounded before it is turned into an integer for printing. RADIX itself is rounded first:
    // 14.6 becomes 15, and 0.1 * 32768 = 3276.8 becomes 3277, whereas 15.6 becomes 16 and is out
    // of range.
    struct Case {
        double entry;
        const char* radix;
        long coefficient; // when accepted
        const char* refusal;
    } const cases[] = {
        {0.25, "12", -1024, ""},
        {-0.5, "0", 1, ""},
        {0.5, "0", 0, ""},
        {-1.0, "14", 16384, ""},
        {2.0, "14", -32768, ""},
        {1e300, "15", 0,
         "The coefficient A12 (row 1, column 2) is -1000000000 at RADIX 15, outside the 16-bit range -32768 to "
         "32767.\r\nLower the RADIX parameter."},
        {-2.0, "14", 0,
         "The coefficient A12 (row 1, column 2) is 32768 at RADIX 14, outside the 16-bit range -32768 to "
         "32767.\r\nLower the RADIX parameter."},
        {-0.1, "14.6", 3277, ""}, // rounded to 15
        {-0.1, "15.6", 0, "The RADIX parameter is not between 0 and 15 in the .par file"},
        {0.1, "", 0, "There must be a RADIX parameter in the .par file"},
        {0.1, "16", 0, "The RADIX parameter is not between 0 and 15 in the .par file"},
        {0.1, "-1", 0, "The RADIX parameter is not between 0 and 15 in the .par file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " at " + c.radix);
        // A case without a radix gets a file that lacks the parameter altogether, which must be
        // told apart from a RADIX that is present but out of range.
        const std::string par = *c.radix ? std::string("RADIX = ") + c.radix + "\n" : std::string("title\n");
        // The single entry sits at row 0, column 1. Coefficient names and messages count from one,
        // hence A12.
        const PlanResult result =
            MakeDspPlan("m", GeneratorMatrix({"y", "x"}, {{0, 1, c.entry}}), ParameterFile::FromText(par));
        EXPECT_EQ(result.message, c.refusal);
        if (*c.refusal == '\0') {
            // Must be an ASSERT, since the next lines index the first element.
            ASSERT_EQ(result.plan.coefficients.size(), 1u);
            EXPECT_EQ(result.plan.coefficients[0].value, c.coefficient);
            EXPECT_EQ(result.plan.coefficients[0].name, "A12");
        }
    }
}

// Block and state names end up as identifiers in the generated C text, so names that C would
// reject are refused at planning time. The refusal is checked as the whole message, and the last
// case shows that an accepted plan leaves the message empty.
TEST(DspPlanRules, RefusesWhatTheRoutineCannotHold)
{
    const ParameterFile radix = ParameterFile::FromText("RADIX = 12\n");
    // With two states, column 2 is the constant column. The third case, vindx, is recognised as a
    // relative A/D input by its vind part and then fails because no channel digit follows.
    struct Case {
        const char* block;
        std::vector<std::string> states;
        std::vector<dspfixtures::MatrixEntry> entries;
        const char* refusal;
    } const cases[] = {
        {"2nd",
         {"y", "x"},
         {{0, 1, 1}},
         "The configuration name \"2nd\" is not a C identifier (letters, digits and _, not starting with a digit)."},
        {"ok",
         {"y", "x.1"},
         {{0, 1, 1}},
         "The node name \"x.1\" of the Reduced Matrix is not a C identifier (letters, digits and _, not starting "
         "with a digit)."},
        {"ok",
         {"y", "vindx"},
         {{0, 1, 1}},
         "The A/D input node \"vindx\" must end in a channel digit between 0 and 8."},
        {"ok",
         {"y", "x"},
         {{0, 1, 1}, {0, 2, 0.5}},
         "Row 1 (y) of the Reduced Matrix has a constant term; the DSP routine solves only networks whose sources "
         "are inputs or states."},
        {"ok", {"y", "x"}, {{0, 1, 1}, {1, 2, 0.5}}, ""}, // a known row's constant is not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        EXPECT_EQ(MakeDspPlan(c.block, GeneratorMatrix(c.states, c.entries), radix).message, c.refusal);
    }
}

// A plan lists its rows in solving order, from the bottom row up, and the walk direction
// alternates from one row to the next.
TEST(DspPlanRules, FirstSolvedRowWalkDirectionsAndMarkers)
{
    const ParameterFile radix = ParameterFile::FromText("RADIX = 12\n");
    // Three solved rows: row 2 backward, row 1 forward, row 0 backward; row
    // 0 has no entry at column 2, so it passes it as a marker.
    const PlanResult three =
        MakeDspPlan("w", GeneratorMatrix({"a", "b", "c", "x"}, {{0, 1, 1}, {1, 3, 1}, {2, 3, 1}}), radix);
    ASSERT_TRUE(three.ok) << three.message;
    // The index of the first known row is also the number of solved rows: rows 0 to 2 are solved
    // here and row 3, the state x, is given.
    EXPECT_EQ(three.plan.firstSolvedRow, 3);
    ASSERT_EQ(three.plan.rows.size(), 3u);
    EXPECT_FALSE(three.plan.rows[0].forward);
    EXPECT_TRUE(three.plan.rows[1].forward);
    EXPECT_FALSE(three.plan.rows[2].forward);
    // The third planned row is matrix row 0. Its walk lists column 2 as a marker and then column 1
    // with the coefficient; column 3 has no entry either but gets no marker, so a zero does not
    // always leave a trace in the walk.
    const std::vector<WalkEntry>& last = three.plan.rows[2].entries;
    ASSERT_EQ(last.size(), 2u);
    EXPECT_TRUE(last[0].marker);
    EXPECT_EQ(last[0].column, 2);
    EXPECT_EQ(last[1].column, 1);
    EXPECT_EQ(three.plan.coefficients.size(), 3u) << "markers are not coefficients";

    // A matrix without entries is still a valid plan: nothing is solved, the coefficient structure
    // has no members, and the routine still has the delay copy from zi1 to zo1 to do.
    const PlanResult none = MakeDspPlan("w", GeneratorMatrix({"zi1", "zo1"}, {}), radix);
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.plan.firstSolvedRow, 0);
    EXPECT_TRUE(none.plan.rows.empty());
    EXPECT_NE(HeaderText(none.plan, "w.h").find("struct w_Coef  {intd  ;};"), std::string::npos);
    EXPECT_NE(CRoutineText(none.plan, radix).find("// propagate states\r\n    w_Statei.zo1 = w_Statei.zi1;"),
              std::string::npos);
}

// A column whose name is a number is dropped together with the row of the same position. Here the
// name 0 comes first, so the row of nines and the leading 9 of the following rows disappear, and
// the row "9 0 -0.5 0" becomes row 0 with y = 0, vind3 = -0.5 and constant 0.
TEST(DspPlanRules, ListingSectionWithNumericNamesAndShortRows)
{
    const std::string listing = "title\n##### Reduced Matrix After Gauss Elimination\n"
                                " 0 y vind3\n"
                                " 1 9 9 9\n"
                                " 9 0 -0.5 0\n"
                                " 9 0 0 0\n";
    const MatrixReading reading = ReadReducedMatrix(listing);
    ASSERT_TRUE(reading.ok);
    EXPECT_EQ(reading.matrix.states, (std::vector<std::string>{"y", "vind3"}));
    EXPECT_EQ(reading.matrix.at(0, 1), -0.5);
    EXPECT_EQ(reading.matrix.at(0, 0), 0.0) << "the numeric column is skipped";
    const PlanResult plan = MakeDspPlan("m", reading.matrix, ParameterFile::FromText("RADIX=12\n"));
    ASSERT_TRUE(plan.ok);
    // The channel is kept as the character taken from vind3, and the same digit forms the name
    // StartErrLim3 in the header.
    EXPECT_EQ(plan.plan.channel, '3');
    EXPECT_NE(HeaderText(plan.plan, "m.h").find("extern int StartErrLim3;"), std::string::npos);

    // Row 0 fails only at its last field, yet the 1 read before it is not kept either: a row is
    // taken whole or not at all. The reading still counts as ok, and the entries that were not
    // filled stay zero.
    const MatrixReading cut = ReadReducedMatrix("##### Reduced Matrix After Gauss Elimination\n a b\n 0 1 x\n 1 1 1\n");
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.matrix.at(0, 1), 0.0) << "an unreadable row ends the matrix";
    EXPECT_EQ(ReadReducedMatrix("no section").message, "Can't find Reduced Matrix in .out file");

    // Damaged or oversized sections are refused or cut, never trusted.
    std::string huge = "##### Reduced Matrix After Gauss Elimination\n";
    // The bound is inclusive on purpose, giving one state more than kMaxMatrixStates.
    for (int i = 0; i <= kMaxMatrixStates; ++i)
        huge += " s" + std::to_string(i);
    EXPECT_EQ(ReadReducedMatrix(huge + "\n").message,
              "The Reduced Matrix in the .out file has 4097 states; at most 4096 can be translated");
    const MatrixReading overflow =
        ReadReducedMatrix("##### Reduced Matrix After Gauss Elimination\n a b\n 0 1e400 0\n");
    ASSERT_TRUE(overflow.ok);
    EXPECT_EQ(overflow.matrix.at(0, 1), 0.0) << "a number beyond double range ends the matrix";
    EXPECT_FALSE(ReadReducedMatrix("##### Reduced Matrix After Gauss Elimination").ok) << "no line of names";
}

// Pairing joins a zi state to a later zo state with the same suffix. The order counts, so zo1
// before zi1 gives no pair, and the whole suffix counts, so zi1 does not match zo12. Case is
// ignored, and a trailing "in" on either name does not prevent the match. Pairs come out in the
// order of the zi states, as with zia, zib, zoa, zob giving 0 to 2 and 1 to 3.
TEST(DspPlanRules, DelayPairsAndInputKinds)
{
    struct PairCase {
        std::vector<std::string> states;
        std::vector<std::pair<int, int>> pairs;
    } const pairCases[] = {
        {{"zi1", "zo1"}, {{0, 1}}},
        {{"zo1", "zi1"}, {}},
        {{"zi1", "zo12"}, {}},
        {{"zi12", "zo1"}, {}},
        {{"zi1in", "zo1"}, {{0, 1}}},
        {{"zi1", "zo1in"}, {{0, 1}}},
        {{"ZI2", "zo2", "zo2b"}, {{0, 1}}},
        {{"zia", "zib", "zoa", "zob"}, {{0, 2}, {1, 3}}},
    };
    for (const PairCase& c : pairCases) {
        std::vector<StateInfo> states;
        for (const std::string& name : c.states)
            states.push_back(ClassifyState(name));
        std::vector<std::pair<int, int>> pairs;
        for (const DelayCopy& copy : PairDelays(states))
            pairs.emplace_back(copy.from, copy.to);
        EXPECT_EQ(pairs, c.pairs) << c.states[0] << " .. " << c.states.back();
    }
    // A channel of -1 means that there is none. vin9 keeps its kind as a plain A/D input but has
    // no channel, because channels run from 0 to 8; a digit alone does not make an input, as pwm1
    // and zi1 show.
    struct KindCase {
        const char* name;
        StateInput input;
        int channel;
    } const kindCases[] = {
        {"vin", StateInput::UserSupplied, -1}, {"IN", StateInput::UserSupplied, -1}, {"n", StateInput::Solved, -1},
        {"vind3", StateInput::RelativeAdc, 3}, {"vin3", StateInput::PlainAdc, 3},    {"zi1", StateInput::Solved, -1},
        {"vin9", StateInput::PlainAdc, -1},    {"pwm1", StateInput::Solved, -1},
    };
    for (const KindCase& c : kindCases) {
        const StateInfo info = ClassifyState(c.name);
        EXPECT_EQ(info.input, c.input) << c.name;
        EXPECT_EQ(info.channel, c.channel) << c.name;
    }
}

// The start value r_Statei.zi1 is what asks for the routine: without it there is neither a routine
// nor a refusal. Once it is present, Kadcin and a nonzero Kadc are required, because their
// quotient is written into the routine as a number, 3 / 2 = 1.5 in the accepted case. The start
// value is rounded, 99.6 to 100, and PWMPERIOD supplies the 1000 that scales the PWM state and
// PDC1.
TEST(DspPlanRules, ReinitialisationNeedsItsParameters)
{
    const ReducedMatrix matrix = GeneratorMatrix({"pwm1", "zi1", "vind0", "zo1"}, {{0, 1, -1}, {1, 3, -1}});
    struct Case {
        const char* par;
        const char* refusal;
        const char* routinePart; // in the C file when accepted
    } const cases[] = {
        {"RADIX=12\n", "", ""},
        {"RADIX=12\nr_Statei.zi1=100\nKadcin=3\nKadc=0\nPWMPERIOD=1000\n",
         "The parameter Kadc must be present and not zero to start r_Statei.zi1", ""},
        {"RADIX=12\nr_Statei.zi1=100\nKadcin=3\nPWMPERIOD=1000\n",
         "The parameter Kadc must be present and not zero to start r_Statei.zi1", ""},
        {"RADIX=12\nr_Statei.zi1=100\nKadc=2\nPWMPERIOD=1000\n",
         "The parameter Kadcin must be present to start r_Statei.zi1", ""},
        {"RADIX=12\nr_Statei.zi1=99.6\nKadcin=3\nKadc=2\nPWMPERIOD=1000\n", "",
         "\r\nvoid re_init_r(int vi,int vo) {\r\n\t// set pwm and integrator so that there is no initial "
         "current\r\ndouble DR;\r\n\tif(vi <= 0) \r\n\t\tvi = 1;\r\n\tDR=1.5*(double)vo/(double)(vi);\r\n"
         "\t// protect against bad result\r\n\tif(DR > DRMAX)\r\n\t\tDR = DRMAX;\r\n\tif (DR < DRMIN)\r\n\t\tDR = "
         "DRMIN;\r\n\tr_Statei.zo1 = (int)( (double)100 * DR);\r\n\tr_Statei.zi1 = r_Statei.zo1;\r\n"
         "\tr_Statei.pwm1 = (int)((double)1000*DR);\r\n\tPDC1 =  CMPREG((int)(double)1000*DR);\r\n}\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.par);
        const ParameterFile parameters = ParameterFile::FromText(c.par);
        const PlanResult plan = MakeDspPlan("r", matrix, parameters);
        ASSERT_TRUE(plan.ok) << plan.message;
        const ReinitResult reinit = MakeReinit(plan.plan, parameters);
        EXPECT_EQ(reinit.message, c.refusal);
        // The C text is produced after a refusal too, to show that a refused start value leaves no
        // trace of the routine in the file.
        const std::string cFile = CFileText(plan.plan, parameters, DspTarget::GenericC, "r.c", reinit.reinit);
        if (*c.routinePart != '\0')
            EXPECT_NE(cFile.find(c.routinePart), std::string::npos) << cFile;
        else
            EXPECT_EQ(cFile.find("re_init_r"), std::string::npos);
    }
}

// An operand can reach offsets 0 to 7 from XAR4, so the base moves only when a state falls outside
// that window. State 9 from base 0 moves the base to 9 - 7 = 2 and is read at offset 7; state 3 is
// then reached at offset 1 without a move; state 0 lies below the base and forces a subtraction of
// 2.
TEST(DspAssemblyRules, C28xStateAddressingRebasesOutsideItsWindow)
{
    struct Step {
        int state;
        const char* rebase;
        const char* operand;
        int base;
    } const steps[] = {
        {0, "", "*+XAR4[0]", 0},
        {9, "    ADDB  XAR4, #(9-7)\r\n;                              XAR4 offset = 2\r\n", "*+XAR4[7]", 2},
        {3, "", "*+XAR4[1]", 2},
        {0, "    SUBB  XAR4, #(2)\r\n;                              XAR4 offset = 0\r\n", "*+XAR4[0]", 0},
        {7, "", "*+XAR4[7]", 0},
        {8, "    ADDB  XAR4, #(8-7)\r\n;                              XAR4 offset = 1\r\n", "*+XAR4[7]", 1},
    };
    // One object serves the whole sequence, because each expected rebase depends on the base the
    // previous step left. Reordering the steps changes the expected texts.
    Xar4Addressing addressing;
    for (const Step& step : steps) {
        const Xar4Addressing::Operand operand = addressing.operand(step.state);
        EXPECT_EQ(operand.rebase, step.rebase) << step.state;
        EXPECT_EQ(operand.text, step.operand) << step.state;
        EXPECT_EQ(addressing.base(), step.base) << step.state;
    }
}

// Each side of a limit is written only when its own parameter exists: b has just a lower limit, c
// just an upper one, and a state with neither gets no text at all, not even the banner. Limits are
// rounded to integers, 99.5 to 100. With both present, the upper limit is applied before the
// lower.
TEST(DspAssemblyRules, ClampTextsOfBothFamilies)
{
    const ParameterFile parameters =
        ParameterFile::FromText("LIMIT_HI_a = 99.5\nLIMIT_LO_a = -7\nLIMIT_LO_b = 3\nLIMIT_HI_c = 12\n");
    EXPECT_EQ(WriteLimitsDsPic(parameters, "a"),
              "\r\n; ########################  Limit w0 for a ########################\r\n"
              "    mov    #100  ,    w2     ; biggest input in w2\r\n    cpsgt     w2,     w0     ; skip biggest < "
              "measured\r\n     mov      w2,     w0     ; set lim val\r\n    mov    #-7   ,    w2     ; smallest "
              "input in w2\r\n    cpslt     w2,     w0     ; skip smallestt > measured\r\n     mov      w2,     w0   "
              "  ; set lim val\r\n; #################### End Limit w0 ########################\r\n");
    EXPECT_EQ(WriteLimitsTi(parameters, "b"),
              "; ######################## Limit AL ########################\r\n\r\n    MOV  AH,    #3     ; "
              "smallest input in AH\r\n    MAX  AL,    AH  ; if AL < AH, AL=AH\r\n; #################### End Limit "
              "AL ########################\r\n");
    EXPECT_EQ(WriteLimitsC(parameters, "c"), "\r\n//Limit Input HI\r\n    *pState = *pState > 12 ? 12 : *pState;\r\n");
    EXPECT_EQ(WriteLimitsTi(parameters, "none"), "");
}

// The target's number is part of the name because different targets produce files with the same
// file name, such as rc.h, and they would otherwise share one golden file. Renumbering DspTarget
// therefore renames the expected files.
std::string GoldenName(const dspfixtures::Network& network, DspTarget target, const GeneratedFile& file)
{
    return network.block + "_" + std::to_string(static_cast<int>(target)) + "_" + file.path.filename().string() +
           ".golden";
}

TEST(DspGeneratedTexts, MatchTheirGoldenFiles)
{
    const fs::path golden = fs::path(KORVALEN_TEST_DATA) / "golden";
    // Only the presence of the variable counts, whatever its value.
    const bool regenerate = std::getenv("KORVALEN_REGENERATE_DSP_GOLDEN") != nullptr;
    const std::pair<dspfixtures::Network, const char*> networks[] = {
        {dspfixtures::RcLowPass(), ""},
        {dspfixtures::SecondOrderLowPass(), ""},
        {dspfixtures::PiControlLoop(), ""},
    };
    for (const auto& [network, extra] : networks) {
        for (const DspTarget target : {DspTarget::GenericC, DspTarget::DsPic30, DspTarget::TiC2812}) {
            // The matrix is formatted as a listing and handed over as text, so the reader of the
            // listing is exercised together with the generator.
            const Generation generation = GenerateDspSources(target, "/project", network.block,
                                                             FormatReducedMatrix(dspfixtures::MatrixOf(network)),
                                                             ParameterFile::FromText(network.parText + extra));
            ASSERT_TRUE(generation.ok) << generation.message;
            for (const GeneratedFile& file : generation.files) {
                // Include files have no golden file; the project tests below expect them to be
                // empty.
                if (file.kind == SourceKind::Include)
                    continue;
                const fs::path path = golden / GoldenName(network, target, file);
                if (regenerate) {
                    fs::create_directories(golden);
                    // Binary mode keeps the carriage returns of the generated text, which the
                    // comparison includes. A regenerating run compares nothing, so it says nothing
                    // about whether the texts are right.
                    std::ofstream(path, std::ios::binary) << file.text;
                    continue;
                }
                std::string expected;
                // A golden file that cannot be read ends the whole test, so later networks and
                // targets are not compared in that run.
                ASSERT_TRUE(ReadWholeText(path, expected)) << path;
                EXPECT_EQ(file.text, expected) << path;
            }
        }
    }
}

// Twins share one processor family. Their headers and assembly must be identical, and their C
// files must become identical once the include lines of one are exchanged for those of the other.
TEST(DspGeneratedTexts, TwinTargetsDifferOnlyInTheirIncludeLines)
{
    const dspfixtures::Network network = dspfixtures::PiControlLoop();
    const ParameterFile parameters = ParameterFile::FromText(network.parText);
    const std::string listing = FormatReducedMatrix(dspfixtures::MatrixOf(network));
    const std::pair<DspTarget, DspTarget> twins[] = {{DspTarget::DsPic30, DspTarget::DsPic33},
                                                     {DspTarget::TiC2812, DspTarget::TiC28027}};
    for (const auto& [one, other] : twins) {
        const Generation a = GenerateDspSources(one, "/p", network.block, listing, parameters);
        const Generation b = GenerateDspSources(other, "/p", network.block, listing, parameters);
        ASSERT_TRUE(a.ok && b.ok);
        for (std::size_t i = 0; i < a.files.size(); ++i) {
            if (a.files[i].kind != SourceKind::CFile) {
                EXPECT_EQ(a.files[i].text, b.files[i].text);
                continue;
            }
            std::string withoutIncludes = b.files[i].text;
            // Both strings must match the generated text to the character, including the line
            // endings and the space after the last TI include. The dsPIC30 text ends without a
            // line break while its dsPIC33 counterpart has one.
            const std::string oneIncludes =
                one == DspTarget::DsPic30 ? "#include \"p30F2020.h\""
                                          : "#include \"DSP281x_Device.h\"\r\n#include \"DSP281x_Examples.h\"\r\n ";
            const std::string otherIncludes =
                one == DspTarget::DsPic30
                    ? "#include \"hardware.h\"\r\n"
                    : "#include \"PeripheralHeaderIncludes.h\"\r\n#include \"DSP280x_EPwm_defines.h\"\r\n ";
            const std::size_t at = withoutIncludes.find(otherIncludes);
            // Without this stop, replace would be called with npos and throw.
            ASSERT_NE(at, std::string::npos);
            withoutIncludes.replace(at, otherIncludes.size(), oneIncludes);
            EXPECT_EQ(withoutIncludes, a.files[i].text);
        }
    }
}

// Every test gets a fresh project folder holding the RC low-pass as rc.out and rc.par, and the
// folder is removed afterwards. The process id in the name keeps test processes running at the
// same time apart.
class DspProjectFiles : public ::testing::Test {
protected:
    fs::path folder_ = fs::temp_directory_path() / ("korvalen_dsp_files_" + std::to_string(::getpid()));
    // Declared after folder_ because its initialiser uses it. The drawing itself is not created:
    // the generator needs just its path to find the files beside it.
    fs::path drawing_ = folder_ / "rc.dwg";
    void SetUp() override
    {
        fs::create_directories(folder_);
        const dspfixtures::Network network = dspfixtures::RcLowPass();
        // Text before and after the matrix makes the reader find the section inside a longer
        // listing. The temporary stream closes at the end of the statement, so the file is
        // complete before a test reads it.
        std::ofstream(folder_ / "rc.out", std::ios::binary)
            << "listing\n"
            << FormatReducedMatrix(dspfixtures::MatrixOf(network)) << "\nend\n";
        std::ofstream(folder_ / "rc.par", std::ios::binary) << network.parText;
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed clean-up does not fail the
        // test.
        fs::remove_all(folder_, ignored);
    }
    std::string read(const fs::path& path)
    {
        std::string text;
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(ReadWholeText(path, text)) << path;
        return text;
    }
};

// An empty return value means success. For the dsPIC the folders h, src and inc are added one at a
// time, so each call gets one file further and the message names the next one that cannot be
// opened. This fixes the writing order as header, assembly, include.
TEST_F(DspProjectFiles, EachTargetWritesItsFilesOrSaysWhichItCannot)
{
    EXPECT_EQ(GenerateDspCode(DspTarget::GenericC, drawing_, "rc"), "");
    EXPECT_NE(read(folder_ / "rc.c").find("void rc() {"), std::string::npos);
    // The members stand in the order of the matrix states. The assembly reaches states by index,
    // so this order has to be kept.
    EXPECT_NE(read(folder_ / "rc.h").find("struct rc_State { intd  zi1, out, vin, zo1 ;};"), std::string::npos);

    EXPECT_EQ(GenerateDspCode(DspTarget::DsPic33, drawing_, "rc"),
              "Can't open  .h file to write\r\nYou might be in the wrong DSP project folder");
    fs::create_directories(folder_ / "h");
    EXPECT_EQ(GenerateDspCode(DspTarget::DsPic33, drawing_, "rc"), "Can't open  .s file to write");
    EXPECT_TRUE(fs::exists(folder_ / "h" / "rc.h")) << "the header written before the failure stays";
    fs::create_directories(folder_ / "src");
    EXPECT_EQ(GenerateDspCode(DspTarget::DsPic33, drawing_, "rc"), "Can't open  .inc file to write");
    fs::create_directories(folder_ / "inc");
    EXPECT_EQ(GenerateDspCode(DspTarget::DsPic33, drawing_, "rc"), "");
    EXPECT_EQ(read(folder_ / "inc" / "rc.inc"), "");
    EXPECT_NE(read(folder_ / "src" / "rcs.s").find("\r\n_rc:\r\n"), std::string::npos);

    // The TI files go beside the drawing, so this target needs none of the folders made above.
    EXPECT_EQ(GenerateDspCode(DspTarget::TiC28027, drawing_, "rc"), "");
    EXPECT_NE(read(folder_ / "rca.asm").find("  LRETR"), std::string::npos);
    EXPECT_EQ(read(folder_ / "rc.inc"), "");
}

TEST_F(DspProjectFiles, MissingInputsAndRefusalsWriteNothing)
{
    EXPECT_EQ(GenerateDspCode(DspTarget::GenericC, {}, "rc"), "Can't open  .out file to read");
    // The listing is looked up by the drawing's name and not by the configuration name: rc.out
    // exists, but other.dwg asks for other.out.
    EXPECT_EQ(GenerateDspCode(DspTarget::GenericC, folder_ / "other.dwg", "rc"), "Can't open  .out file to read");
    EXPECT_EQ(
        GenerateDspCode(DspTarget::GenericC, drawing_, "2rc"),
        "The configuration name \"2rc\" is not a C identifier (letters, digits and _, not starting with a digit).");
    EXPECT_FALSE(fs::exists(folder_ / "2rc.h"));
    // This overwrites the good listing, so calls placed after it no longer find a matrix.
    std::ofstream(folder_ / "rc.out", std::ios::binary) << "a listing without the matrix\n";
    EXPECT_EQ(GenerateDspCode(DspTarget::GenericC, drawing_, "rc"), "Can't find Reduced Matrix in .out file");
    EXPECT_FALSE(fs::exists(folder_ / "rc.c"));
}

} // namespace
