// Translated decks run in ngspice and give what the PSpice deck asks for.
#include "testsupport/event_wait.h"
#include "testsupport/ngspice_run.h"
#include "texteditor/translator/tests/deck_runs.h"
#include "texteditor/translator/tests/translate_fixture.h"

#include "platform/byte_stream.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// A divider driven by a swept source, with the PSpice forms whose
// translation changes the line: a .DC with a comment, a .NOISE before its
// .AC (the sweep moves to the .NOISE line), a temperature and an option the
// suite does not take.
TEST(TranslatedDeckInNgspice, SweepNoiseAndTemperatureTakeEffect)
{
    const translatortest::Translation translation = translatortest::TranslateSource({
        "divider",
        "V1 1 0 DC 0 AC 1",
        "R1 1 2 1k",
        "R2 2 0 3k",
        ".DC LIN V1 0 4 1 ;sweep the source",
        ".NOISE V(2) V1 10",
        ".AC DEC 10 1 1MEG",
        ".TEMP 50",
        ".OPTIONS RELTOL=1E-4 NOPAGE",
        ".END",
    });
    ASSERT_TRUE(translation.completed);
    std::string netlist;
    for (const std::string& line : translation.lines)
        netlist += line + "\n";
    partstest::InsertControl(netlist,
                             "run\nlet vend = dc1.v(2)[4]\nlet vnoise = noise2.onoise_total\nprint vend vnoise\n");
    const std::map<std::string, double> results = partstest::RunNgspice("divider", netlist);
    ASSERT_EQ(results.count("vend"), 1u);
    EXPECT_NEAR(results.at("vend"), 3.0, 1e-9);
    // The thermal noise of 1k parallel to 3k at 50 degrees over the sweep's
    // band, 1 Hz to 1 MHz.
    const double kelvin = 273.15 + 50;
    const double expected = std::sqrt(4 * 1.380649e-23 * kelvin * 750.0 * (1e6 - 1));
    ASSERT_EQ(results.count("vnoise"), 1u);
    EXPECT_NEAR(results.at("vnoise") / expected, 1.0, 1e-4);
}

// A behavioural source that uses the simulated temperature: PSpice's TEMP
// is ngspice's temper (the compatibility mode does not read TEMP, so the
// value is checked against its own arithmetic).
TEST(TranslatedDeckInNgspice, BehaviouralSourceFollowsTheTemperature)
{
    const translatortest::Translation translation = translatortest::TranslateSource({
        "temperature source",
        ".PARAM K=0.01",
        "V1 1 0 DC 2",
        "E1 2 0 VALUE={V(1)*(1+K*(TEMP-27))}",
        "R2 2 0 1k",
        ".TEMP 60",
        ".END",
    });
    ASSERT_TRUE(translation.completed);
    std::string netlist;
    for (const std::string& line : translation.lines)
        netlist += line + "\n";
    partstest::InsertControl(netlist, "op\nprint v(2)\n");
    const std::map<std::string, double> results = partstest::RunNgspice("temperature_source", netlist);
    ASSERT_EQ(results.count("v(2)"), 1u) << netlist;
    EXPECT_NEAR(results.at("v(2)"), 2 * (1 + 0.01 * (60 - 27)), 1e-9);
}

// Translated models give the operating point of the same models written for
// ngspice by hand: the parameters the simulator lacks are left out and the
// measured temperature becomes TNOM (which moves the saturation currents).
TEST(TranslatedDeckInNgspice, ModelsGiveTheOperatingPointOfTheirNativeForm)
{
    const translatortest::Translation translation = translatortest::TranslateSource({
        "models",
        "V1 1 0 DC 5",
        "R1 1 2 10k",
        "D1 2 3 DMOD",
        "VC 4 0 DC 5",
        "RC 4 5 1k",
        "Q1 5 3 0 QMOD",
        ".MODEL DMOD D(IS=1E-14 RS=10 N=1.05 TIKF=0.1)",
        ".MODEL QMOD NPN(IS=1e-15 BF=120 VAF=80 TRB1=0.001 QCO=1e-12 T_MEASURED=25)",
        ".OP",
        ".END",
    });
    ASSERT_TRUE(translation.completed);
    EXPECT_EQ(translation.report.unsupportedItems,
              (std::vector<std::string>{"\"TIKF=0.1\" in DMOD", "\"TRB1=0.001\" in QMOD", "\"QCO=1e-12\" in QMOD"}));
    std::string translated;
    for (const std::string& line : translation.lines)
        translated += line + "\n";
    const std::string commands = "op\nlet vbase = v(3)\nlet vout = v(5)\nprint vbase vout\n";
    partstest::InsertControl(translated, commands);
    std::string native = "models\nV1 1 0 DC 5\nR1 1 2 10k\nD1 2 3 DMOD\nVC 4 0 DC 5\nRC 4 5 1k\nQ1 5 3 0 QMOD\n"
                         ".MODEL DMOD D IS=1E-14 RS=10 N=1.05\n"
                         ".MODEL QMOD NPN IS=1e-15 BF=120 VAF=80 TNOM=25\n.END\n";
    partstest::InsertControl(native, commands);
    const std::map<std::string, double> got = partstest::RunNgspice("models_translated", translated);
    const std::map<std::string, double> want = partstest::RunNgspice("models_native", native);
    for (const char* name : {"vbase", "vout"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(got.count(name), 1u);
        ASSERT_EQ(want.count(name), 1u);
        EXPECT_NEAR(got.at(name), want.at(name), 1e-9 * std::fabs(want.at(name)));
    }
    // The transistor conducts: the check compares a working point.
    EXPECT_LT(want.at("vout"), 4.9);
}

// The "name = value" results of ngspice run in batch mode on a netlist in a
// folder of its own; with compatibility, the folder's start-up file selects
// ngspice's PSpice compatibility mode, which reads the PSpice deck itself.
std::map<std::string, double> runDeckInNgspice(const std::string& name, const std::string& netlist, bool compatibility)
{
    const std::string folder = ::testing::TempDir() + "translator_check_" + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + ".spiceinit") << (compatibility ? "set ngbehavior=ps\n" : "");
    std::ofstream(folder + "deck.cir", std::ios::binary) << netlist;
    platform::StartOptions options;
    options.nullInput = true;
    options.workingFolder = folder;
    options.environment = {{"HOME", folder}};
    std::string error;
    platform::Process run = platform::Process::start(
        partstest::kNgspice, {"-b", "-o", folder + "deck.log", folder + "deck.cir"}, options, &error);
    EXPECT_TRUE(run.started()) << error;
    EXPECT_TRUE(run.waitForExit(korvalen::test::kEventCeilingMs));
    const std::vector<std::uint8_t> bytes = platform::readWholeFile(folder + "deck.log");
    const std::string log(bytes.begin(), bytes.end());
    std::map<std::string, double> results;
    static const std::regex kResult(R"(^([a-z_][\w()\[\]]*) = ([-+0-9.e]+)\s*$)", std::regex::icase);
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = std::min(log.find('\n', start), log.size());
        std::smatch match;
        const std::string line = log.substr(start, end - start);
        if (std::regex_match(line, match, kResult))
            results[match[1].str()] = std::stod(match[2].str());
        start = end + 1;
    }
    EXPECT_FALSE(results.empty()) << log << "\n--- netlist ---\n" << netlist;
    return results;
}

// A deck for ngspice: the analysis lines go (the control commands run the
// analyses) and the commands go in front of ".END".
std::string deckWithCommands(const std::vector<std::string>& lines, const std::string& commands)
{
    std::string deck;
    for (const std::string& line : lines) {
        const std::string keyword = line.substr(0, line.find(' '));
        if (keyword == ".OP" || keyword == ".TRAN" || keyword == ".END")
            continue;
        deck += line + "\n";
    }
    return deck + ".control\nset numdgt=12\n" + commands + "quit\n.endc\n.END\n";
}

struct AnalogDeck {
    const char* name;
    std::vector<std::string> source;
    const char* commands; // print the operating point, then samples of the transient
    std::size_t results;
    // The deck as the compatibility mode reads it, when that differs: the
    // mode takes no CAP or IND model, so its run names them C and L, whose
    // TC1 and TC2 mean what PSpice's mean.
    std::vector<std::string> compatibilitySource;
};

// PSpice decks of the forms vendors write, run as they are in ngspice's
// compatibility mode and translated in its own mode: the operating point
// and samples of the transient agree to 1e-6 relative.
TEST(TranslatedDeckInNgspice, AnalogDecksMatchTheCompatibilityMode)
{
    static const std::vector<AnalogDeck> kDecks = {
        {"stage",
         {"diode and transistor stage", ".MODEL DMOD D(IS=1E-14 RS=10 N=1.05 CJO=2p)",
          ".MODEL QMOD NPN(IS=1e-15 BF=120 VAF=80 CJE=5p TF=100p)", ".MODEL RTC RES(TC1=0.002 TC2=1e-6)",
          "V1 1 0 SIN(2 1 1k)", "VCC 4 0 DC 5", "R1 1 2 10k TC=0.001", "D1 2 3 DMOD", "RB 3 0 RTC 50k",
          "RC 4 5 1k ; collector", "Q1 5 3 0 QMOD", "C1 5 0 10n", "L1 5 6 1m", "R2 6 0 2k", ".TEMP 60", ".OP",
          ".TRAN 20u 2m", ".END"},
         "op\nprint v(2) v(3) v(5) v(6)\ntran 20u 2m\nlinearize v(5) v(3)\n"
         "print v(5)[20] v(5)[60] v(3)[33] v(5)[99]\n",
         8,
         {}},
        {"behavioural",
         {"behavioural amplifier",
          ".PARAM RL=2k",
          ".FUNC SAT(X,VMAX) {VMAX*TANH(X/VMAX)}",
          ".FUNC SQ(X) {X*X}",
          ".SUBCKT AMP IN OUT PARAMS: GAIN=10",
          "RIN IN 0 1MEG",
          "E1 A 0 VALUE={SAT(V(IN)*GAIN,4)}",
          "R1 A B 1k",
          "C1 B 0 1n",
          "E2 OUT 0 POLY(1) (B,0) 0.1 1 0.05",
          ".ENDS AMP",
          "V1 1 0 PULSE(-0.5 0.5 0.1m 10u 10u 0.4m)",
          "X1 1 2 AMP PARAMS: GAIN={5}",
          "RL 2 0 {RL}",
          "G1 0 3 (2,0) 1m",
          "R3 3 0 1k",
          "E3 4 0 VALUE={SQ(V(3))+2*V(2)}",
          "R4 4 0 1k",
          "VS 5 0 DC 0",
          "F1 0 6 VS 2",
          "H1 7 0 VS 100",
          "R5 4 5 1k",
          "R6 6 0 1k",
          "R7 7 0 1k",
          ".TRAN 10u 2m",
          ".END"},
         "op\nprint v(2) v(3) v(4) v(6) v(7)\ntran 10u 2m\nlinearize v(2) v(4)\n"
         "print v(2)[20] v(2)[60] v(4)[33] v(4)[150]\n",
         9,
         {}},
        {"mosfet",
         {"mosfet and coupled coils",
          ".MODEL NCH NMOS(LEVEL=1 VTO=1 KP=50u L=2u W=20u LAMBDA=0.02)",
          ".MODEL DZ D(IS=1e-12 BV=5 IBV=1m)",
          ".SUBCKT BUF IN OUT",
          ".SUBCKT CORE A B",
          "RA A B 10k",
          ".ENDS CORE",
          "X1 IN MID CORE",
          "RM MID 0 10k",
          "EB OUT 0 MID 0 2",
          ".ENDS BUF",
          "VDD 1 0 5",
          "V2 2 0 SIN(2.5 1 2k)",
          "RD 1 3 5k",
          "M1 3 2 0 0 NCH",
          "D1 0 3 DZ",
          "X2 3 4 BUF",
          "R4 4 0 1k",
          "V3 5 0 SIN(0 1 5k 0.1m)",
          "L1 5 6 1m",
          "R6 6 0 100",
          "L2 7 0 1m",
          "R7 7 0 100",
          "K1 L1 L2 0.9",
          ".TRAN 5u 1m",
          ".END"},
         "op\nprint v(3) v(4)\ntran 5u 1m\nlinearize v(3) v(4) v(7)\nprint v(3)[20] v(4)[77] v(7)[50] v(7)[180]\n",
         6,
         {}},
        // Values completed from CAP, IND and exponential RES models at a
        // temperature away from the nominal one, in a subcircuit too.
        {"temperature",
         {"passives at temperature", ".MODEL CMOD CAP(TC1=2m TC2=1e-5)", ".MODEL LMOD IND(TC1=-1m TC2=2e-6)",
          ".MODEL RMOD RES(TCE=0.8)", ".SUBCKT TANK A B", "CT A B CMOD 4.7n", "LT A B LMOD 0.5m", ".ENDS TANK",
          "V1 1 0 SIN(0.5 1 5k)", "R1 1 2 RMOD 1k", "C1 2 0 CMOD 22n", "L1 2 3 LMOD 2m", "R3 3 0 100", "X1 3 4 TANK",
          "R4 4 0 470", ".TEMP 85", ".TRAN 2u 1m", ".END"},
         "op\nprint v(2) v(3)\ntran 2u 1m\nlinearize v(2) v(3) v(4)\nprint v(2)[50] v(3)[120] v(4)[300] v(2)[450]\n",
         6,
         {"passives at temperature", ".MODEL CMOD C(TC1=2m TC2=1e-5)", ".MODEL LMOD L(TC1=-1m TC2=2e-6)",
          ".MODEL RMOD RES(TCE=0.8)", ".SUBCKT TANK A B", "CT A B CMOD 4.7n", "LT A B LMOD 0.5m", ".ENDS TANK",
          "V1 1 0 SIN(0.5 1 5k)", "R1 1 2 RMOD 1k", "C1 2 0 CMOD 22n", "L1 2 3 LMOD 2m", "R3 3 0 100", "X1 3 4 TANK",
          "R4 4 0 470", ".TEMP 85", ".TRAN 2u 1m", ".END"}},
        // TABLE sources, swept over their tables and beyond both ends; the
        // first is long enough to be cut into a continuation line. The
        // compatibility mode rounds a table's corners, so the points lie
        // between the corners, where both are the straight segments.
        {"table",
         {"table sources", "V1 1 0 DC 0.25",
          "E1 2 0 TABLE {V(1)} = (0,0) (0.5,1.25) (1,2) (1.5,2.625) (2,3) (2.5,3.2) (3,3.3)", "R2 2 0 1k",
          "G1 0 3 TABLE {V(1)*2} = (0,0) (2,1m) (4,3m) ;current", "R3 3 0 1k", ".OP", ".END"},
         "op\nprint v(2) v(3)\ndc V1 -1.25 3.25 0.5\n"
         "print v(2)[0] v(2)[3] v(2)[5] v(2)[8] v(3)[1] v(3)[4] v(3)[6] v(3)[9]\n",
         10,
         {}},
        // Tables in every form vendors write them (pairs on continuation
        // lines, without commas, in an outer pair of parentheses, a bare
        // list, no blank before the first pair), a POLY(2) with commas, and
        // models with the makers' notes the compatibility mode ignores, one
        // with a comment long enough to be wrapped; swept between the
        // tables' corners.
        {"table forms",
         {"table forms",
          "V1 1 0 DC 0.25",
          "E1 2 0 TABLE { V(1) } =",
          "+ (0,0) (1,2)",
          "+ (2,3) (3,3.5)",
          "R2 2 0 1k",
          "E3 3 0 TABLE {V(1)} = (0 0) (2 1) (3 4)",
          "R3 3 0 1k",
          "G4 0 4 TABLE {V(1)} = ((-1,-1m)(1,1m)(3,4m))",
          "R4 4 0 1k",
          "E5 5 0 TABLE {V(1)} = -1 3 1 2 3 0",
          "R5 5 0 1k",
          "E6 6 0 TABLE {2*V(1)}(0,0)(8,4)",
          "R6 6 0 1k",
          "egnd 7 0 poly(2),(2,0),(3,0) 0 .5 .25",
          "R7 7 0 1k",
          "R8 1 8 1k",
          "D8 8 0 DKV",
          ".MODEL DKV D(IS=1e-14 RS=5 N=1.2 MFG=\"KV Semiconductor\" TYPE=silicon IAVE=200m VPK=75)",
          "VC 9 0 DC 5",
          "RB 9 10 100k",
          "Q1 11 10 0 QKV",
          "RC 9 11 2k",
          ".MODEL QKV NPN(IS=1e-15 BF=150 VAF=60 ; a general purpose part, edutyp 40 V, its note wrapped",
          "+ VCEO=40 ICRATING=200m MFG=ACME_Corp)",
          ".OP",
          ".END"},
         "op\nprint v(7) v(8) v(11)\ndc V1 -1.5 3.5 0.5\n"
         "print v(2)[0] v(2)[4] v(2)[8] v(2)[10] v(3)[4] v(3)[8] v(4)[2] v(4)[8] v(5)[3] v(5)[6] v(6)[5] v(7)[6]\n",
         15,
         {}},
        // A capacitor with temperature coefficients on its line, read at
        // 80 degrees, and a capacitor given by its charge: the compatibility
        // mode reads neither, so its run has the forms of the same meaning
        // it reads (the coefficients as tc1 and tc2, the charge 4.7n*x as
        // the capacitance 4.7n).
        {"capacitor forms",
         {"capacitor forms", "V1 1 0 PULSE(0 2 10u 1u 1u 40u 100u)", "R1 1 2 1k", "C_C1 2 0 10n TC=0.01,0.002",
          "R3 1 3 1k", "C3 3 0 Q={4.7n*x}", ".TEMP 80", ".TRAN 0.5u 100u", ".END"},
         "op\nprint v(2)\ntran 0.5u 100u\nlinearize v(2) v(3)\nprint v(2)[30] v(2)[100] v(3)[30] v(3)[100]\n",
         5,
         {"capacitor forms", "V1 1 0 PULSE(0 2 10u 1u 1u 40u 100u)", "R1 1 2 1k", "C_C1 2 0 10n tc1=0.01 tc2=0.002",
          "R3 1 3 1k", "C3 3 0 4.7n", ".TEMP 80", ".TRAN 0.5u 100u", ".END"}},
    };
    for (const AnalogDeck& deck : kDecks) {
        SCOPED_TRACE(deck.name);
        const translatortest::Translation translation = translatortest::TranslateSource(deck.source);
        ASSERT_TRUE(translation.completed);
        const std::vector<std::string>& reference =
            deck.compatibilitySource.empty() ? deck.source : deck.compatibilitySource;
        const std::map<std::string, double> want =
            runDeckInNgspice(std::string(deck.name) + "_pspice", deckWithCommands(reference, deck.commands), true);
        const std::map<std::string, double> got = runDeckInNgspice(
            std::string(deck.name) + "_translated", deckWithCommands(translation.lines, deck.commands), false);
        ASSERT_EQ(want.size(), deck.results);
        for (const auto& [name, value] : want) {
            SCOPED_TRACE(name);
            ASSERT_EQ(got.count(name), 1u);
            EXPECT_NEAR(got.at(name), value, 1e-6 * std::max(std::fabs(value), 1e-9));
        }
    }
}

// A LAPLACE source becomes a transfer-function device whose coefficients
// run from the highest power down: its step response follows the series RLC
// circuit of the same transfer function, 1/(1 + RC s + LC s^2). The device
// integrates on its own, so the two agree to a few millivolts, not to the
// last digit; coefficients in the wrong order or sign are far off.
TEST(TranslatedDeckInNgspice, LaplaceSourceFollowsItsCircuitEquivalent)
{
    const translatortest::Translation translation = translatortest::TranslateSource({
        "second-order low pass",
        "V1 1 0 PULSE(0 1 0.1m 1u 1u 1 2)",
        "E1 2 0 LAPLACE {V(1)} = {1/(1 + 2e-4*s + 1e-8*s**2)}",
        "R2 2 0 1k",
        "R3 1 3 2k",
        "L3 3 4 0.1",
        "C3 4 0 100n",
        ".END",
    });
    ASSERT_TRUE(translation.completed);
    const std::map<std::string, double> results = runDeckInNgspice(
        "laplace",
        deckWithCommands(translation.lines, "tran 1u 1m 0 1u\nlinearize v(2) v(4)\n"
                                            "print v(2)[150] v(4)[150] v(2)[300] v(4)[300] v(2)[600] v(4)[600]\n"),
        false);
    for (const char* sample : {"[150]", "[300]", "[600]"}) {
        SCOPED_TRACE(sample);
        const std::string device = std::string("v(2)") + sample;
        const std::string circuit = std::string("v(4)") + sample;
        ASSERT_EQ(results.count(device), 1u);
        ASSERT_EQ(results.count(circuit), 1u);
        EXPECT_NEAR(results.at(device), results.at(circuit), 0.01);
    }
    // The response has risen by the last sample: the check compares a step.
    EXPECT_GT(results.at("v(4)[600]"), 0.5);
}

// How ngspice's PSpice compatibility mode reads a PSpice function.
enum class Reading {
    AsPSpice,  // with PSpice's meaning
    Otherwise, // with another meaning: another value
    Not,       // not at all: the run fails
};

// A PSpice function of A = -2, B = 0.5 and C = 100, with the value PSpice
// gives it, and how the compatibility mode reads it in a behavioural source
// (E VALUE) and in a parameter (.PARAM), where the translation holds too.
struct FunctionCase {
    const char* expression;
    double meaning;
    Reading inSource;
    Reading inParameter;
};

const std::vector<FunctionCase>& functionCases()
{
    static const std::vector<FunctionCase> kCases = {
        {"LOG10(C)", 2, Reading::AsPSpice, Reading::AsPSpice},
        {"LOG(C)", std::log(100.0), Reading::AsPSpice, Reading::AsPSpice},
        {"EXP(B)", std::exp(0.5), Reading::AsPSpice, Reading::AsPSpice},
        {"SQRT(C)", 10, Reading::AsPSpice, Reading::AsPSpice},
        {"ABS(A)", 2, Reading::AsPSpice, Reading::AsPSpice},
        {"SGN(A)", -1, Reading::AsPSpice, Reading::AsPSpice},
        {"MIN(A,B)+MAX(A,B)", -1.5, Reading::AsPSpice, Reading::AsPSpice},
        {"ATAN(B)+SIN(B)+TANH(B)+ACOS(B)", std::atan(0.5) + std::sin(0.5) + std::tanh(0.5) + std::acos(0.5),
         Reading::AsPSpice, Reading::AsPSpice},
        {"A**2", 4, Reading::AsPSpice, Reading::AsPSpice},
        // PWR(x,y) is |x|^y; the compatibility mode's pwr keeps the sign in
        // a source.
        {"PWR(A,3)", 8, Reading::Otherwise, Reading::AsPSpice},
        {"PWRS(A,3)", -8, Reading::Not, Reading::Not},
        {"PWRS(A,0.5)", -std::sqrt(2.0), Reading::Not, Reading::Not},
        // The compatibility mode reads limit as a random draw around its first
        // argument.
        {"LIMIT(C,-1,1)", 1, Reading::Otherwise, Reading::Otherwise},
        {"TABLE(B,0,0,1,10)", 5, Reading::Not, Reading::Not},
        {"TABLE(C,0,1,50,2,200,5)+TABLE(A,0,7,1,9)", 3 + 7, Reading::Not, Reading::Not},
        {"STP(A)+2*STP(B)", 2, Reading::Not, Reading::Not},
        {"IF(A<0,3,4)", 3, Reading::Not, Reading::Not},
        {"IF(A<0 & B>0,5,6)", 5, Reading::Not, Reading::Not},
        {"IF(A==-2 | B>1,7,8)", 7, Reading::Not, Reading::Not},
        {"IF(~(B>1),9,10)", 9, Reading::Not, Reading::Not},
        {"IF((A<0)^(B<0),11,12)", 11, Reading::Not, Reading::Not},
        {"ATAN2(B,A)+ATAN2(-B,A)*10", std::atan2(0.5, -2.0) + 10 * std::atan2(-0.5, -2.0), Reading::Not, Reading::Not},
        {"ARCTAN(B)", std::atan(0.5), Reading::Not, Reading::AsPSpice},
    };
    return kCases;
}

// The expression with A, B and C written as the context gives them.
std::string withInputs(std::string expression, const char* a, const char* b, const char* c)
{
    std::string written;
    for (std::size_t i = 0; i < expression.size(); ++i) {
        const char ch = expression[i];
        const bool alone = (i == 0 || !std::isalnum(static_cast<unsigned char>(expression[i - 1]))) &&
                           (i + 1 == expression.size() || !std::isalnum(static_cast<unsigned char>(expression[i + 1])));
        written += alone && ch == 'A' ? a : alone && ch == 'B' ? b : alone && ch == 'C' ? c : std::string(1, ch);
    }
    return written;
}

// A deck giving node n<k> the value of each case: in a behavioural source
// (E VALUE of the nodes 1, 2 and 3) or in a parameter.
std::string functionDeck(const std::vector<const FunctionCase*>& cases, bool inSource)
{
    std::string deck = "functions\nV1 1 0 -2\nV2 2 0 0.5\nV3 3 0 100\n";
    std::string printed;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string node = "n" + std::to_string(k);
        if (inSource) {
            deck += "E" + std::to_string(k) + " " + node + " 0 VALUE={" +
                    withInputs(cases[k]->expression, "V(1)", "V(2)", "V(3)") + "}\n";
        } else {
            deck += ".PARAM P" + std::to_string(k) + "={" + withInputs(cases[k]->expression, "(-2)", "0.5", "100") +
                    "}\nVP" + std::to_string(k) + " " + node + " 0 {P" + std::to_string(k) + "}\n";
        }
        deck += "R" + std::to_string(k) + " " + node + " 0 1k\n";
        printed += " v(" + node + ")";
    }
    deck += ".END\n";
    partstest::InsertControl(deck, "set numdgt=12\nop\nprint" + printed + "\n");
    return deck;
}

// The translation of a deck; its control block, which is no PSpice
// statement, is kept as it is.
std::string translatedText(const std::string& deck)
{
    const std::size_t control = deck.find(".control");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = deck.find('\n'); end != std::string::npos && start < control;
         start = end + 1, end = deck.find('\n', start))
        lines.push_back(deck.substr(start, end - start));
    const translatortest::Translation translation = translatortest::TranslateSource(lines);
    std::string text;
    for (const std::string& line : translation.lines)
        text += line + "\n";
    EXPECT_TRUE(translation.completed) << text;
    return control == std::string::npos ? text : text + deck.substr(control);
}

// Every PSpice function keeps its meaning once translated, run through the
// launcher, in a behavioural source and in a parameter. The table records
// how ngspice's PSpice mode reads the untranslated deck, and checks it:
// where it reads a function as PSpice does, its value is the meaning; where
// it reads it otherwise, another value; where it cannot, the run fails.
TEST(TranslatedDeckInNgspice, FunctionsKeepTheirMeaning)
{
    for (const bool inSource : {true, false}) {
        SCOPED_TRACE(inSource ? "in a behavioural source" : "in a parameter");
        std::vector<const FunctionCase*> translated;
        std::vector<const FunctionCase*> read;
        for (const FunctionCase& c : functionCases()) {
            const Reading reading = inSource ? c.inSource : c.inParameter;
            translated.push_back(&c);
            if (reading != Reading::Not)
                read.push_back(&c);
            else
                EXPECT_TRUE(translatortest::RunDeckInNgspice(std::string("unread_") + (inSource ? "source" : "param"),
                                                             functionDeck({&c}, inSource), {}, true)
                                .failed)
                    << c.expression;
        }
        const std::string context = inSource ? "source" : "param";
        const translatortest::DeckRun suite = translatortest::RunDeckInSuite(
            "functions_" + context, translatedText(functionDeck(translated, inSource)), {});
        EXPECT_FALSE(suite.failed) << suite.log;
        for (std::size_t k = 0; k < translated.size(); ++k) {
            SCOPED_TRACE(translated[k]->expression);
            const std::string name = "v(n" + std::to_string(k) + ")";
            ASSERT_EQ(suite.values.count(name), 1u) << suite.log;
            EXPECT_NEAR(suite.values.at(name), translated[k]->meaning, 1e-6 * std::fabs(translated[k]->meaning) + 1e-9);
        }
        const translatortest::DeckRun pspice =
            translatortest::RunDeckInNgspice("functions_pspice_" + context, functionDeck(read, inSource), {}, true);
        EXPECT_FALSE(pspice.failed) << pspice.log;
        for (std::size_t k = 0; k < read.size(); ++k) {
            SCOPED_TRACE(read[k]->expression);
            const std::string name = "v(n" + std::to_string(k) + ")";
            ASSERT_EQ(pspice.values.count(name), 1u) << pspice.log;
            const bool same =
                std::fabs(pspice.values.at(name) - read[k]->meaning) <= 1e-6 * std::fabs(read[k]->meaning) + 1e-9;
            EXPECT_EQ(same, (inSource ? read[k]->inSource : read[k]->inParameter) == Reading::AsPSpice)
                << pspice.values.at(name);
        }
    }
}

// Model parameters given by expressions, as makers write them for a
// subcircuit's parameters (parentheses, commas and functions inside the
// braces): run through the launcher, the translated models give the
// operating point of the same models with the values written out (IS=4f,
// RS=2, N=1.5, BV=30, VTO=2.7, KP=40u) in ngspice's own dialect.
TEST(TranslatedDeckInNgspice, ModelParameterExpressionsKeepTheirValues)
{
    const std::string commands = "set numdgt=12\nop\nprint v(a) v(in) i(v1)\n";
    std::string native = "model values\n.SUBCKT DUT A\n.MODEL DX D IS=4e-15 RS=2 N=1.5 BV=30\n"
                         ".MODEL MX NMOS LEVEL=1 VTO=2.7 KP=40u\nD1 A 1 DX\nM1 1 1 0 0 MX\n.ENDS\n"
                         "V1 IN 0 DC 5\nR1 IN A 1k\nX1 A DUT\n.END\n";
    partstest::InsertControl(native, commands);
    std::string deck =
        translatedText("model expressions\n.PARAM K=2\n.SUBCKT DUT A PARAMS: TJ=25 VT0=3\n"
                       ".MODEL DX D(IS={1e-15*PWR(K,2)} RS={LIMIT(5,0,2)} N={IF(K>1,1.5,1)} BV={TABLE(K,0,10,4,50)})\n"
                       ".MODEL MX NMOS(LEVEL=1 VTO={VT0*(1-0.002*(TJ-25))}\n+ KP={20u*LOG(EXP(2))})\n"
                       "D1 A 1 DX\nM1 1 1 0 0 MX\n.ENDS\nV1 IN 0 DC 5\nR1 IN A 1k\nX1 A DUT PARAMS: TJ=75\n.END\n");
    partstest::InsertControl(deck, commands);
    const translatortest::DeckRun want = translatortest::RunDeckInNgspice("model_values", native, {}, false);
    ASSERT_FALSE(want.failed) << want.log;
    const translatortest::DeckRun got = translatortest::RunDeckInSuite("model_expressions", deck, {});
    EXPECT_FALSE(got.failed) << got.log;
    ASSERT_EQ(want.values.count("v(a)"), 1u) << want.log;
    translatortest::ExpectSameValues(want.values, got.values, 1e-9);
    // The diode and the transistor conduct: the check compares a working point.
    EXPECT_LT(want.values.at("v(a)"), 4.99);
    EXPECT_GT(want.values.at("v(a)"), 3.0);
}

// Braced values on the lines the translation otherwise copies (sources,
// POLY and linear E sources, subcircuit calls and the defaults of a
// subcircuit's parameters) keep their functions' meaning through the
// launcher: ln 100 for LOG, 2 for LOG10, 10 for PWR(100,0.5), 2 for LIMIT.
TEST(TranslatedDeckInNgspice, BracedValuesOnCopiedLinesKeepTheirMeaning)
{
    std::string deck = translatedText(
        "braced values\n.PARAM A=100\n.SUBCKT S1 1 2 PARAMS: G={LOG(A)} H={PWR(A,0.5)}\nR1 1 2 {G*H}\n.ENDS\n"
        "V1 1 0 {LOG(A)}\nR0 1 0 1k\nX1 1 2 S1 PARAMS: G={LOG10(A)} H={IF(A>1,2,3)}\nR2 2 0 4\n"
        "I1 0 3 DC {PWR(A,0.5)*1m}\nR3 3 0 100\nE1 4 0 1 0 {LOG(A)}\nR4 4 0 1k\n"
        "E2 5 0 POLY(1) (1,0) 0 {LIMIT(A,0,2)}\nR5 5 0 1k\nX2 6 0 S1\nI2 0 6 DC 1m\n.END\n");
    partstest::InsertControl(deck, "set numdgt=12\nop\nprint v(1) v(2) v(3) v(4) v(5) v(6)\n");
    const translatortest::DeckRun run = translatortest::RunDeckInSuite("braced_values", deck, {});
    EXPECT_FALSE(run.failed) << run.log;
    const double ln100 = std::log(100.0);
    translatortest::ExpectSameValues({{"v(1)", ln100},
                                      {"v(2)", ln100 / 2},
                                      {"v(3)", 1},
                                      {"v(4)", ln100 * ln100},
                                      {"v(5)", 2 * ln100},
                                      {"v(6)", ln100 * 10 * 1e-3}},
                                     run.values, 1e-9);
}

// A capacitor given by a charge that is not linear: at a bias its small
// signal is that of its capacitance there, dQ/dx (2n + 2n*x, 4n at 1 V),
// and a step from 1 V to 2 V charges it with Q(2 V) - Q(1 V), about 5n.
TEST(TranslatedDeckInNgspice, ChargeCapacitorHoldsItsCharge)
{
    std::string deck = translatedText("charge\nV1 1 0 DC 1 AC 1\nR4 1 4 1k\nC4 4 0 Q={2n*x + 1n*x*x}\n"
                                      "R5 1 5 1k\nC5 5 0 4n\nVS 6 0 PULSE(1 2 1u 10n 10n 1 2)\nVQ 6 7 0\n"
                                      "R7 7 8 1k\nC8 8 0 Q={2n*x + 1n*x*x}\n.END\n");
    partstest::InsertControl(deck, "set numdgt=12\nac lin 3 10k 100k\nprint vm(4)[0] vm(5)[0] vp(4)[2] vp(5)[2]\n"
                                   "tran 10n 60u 0 10n\nlet charge = integ(i(vq))\n"
                                   "print v(8)[5999] charge[5999]\n");
    const translatortest::DeckRun run = translatortest::RunDeckInNgspice("charge", deck, {}, false);
    ASSERT_FALSE(run.failed) << run.log;
    for (const char* name : {"vm(4)[0]", "vp(4)[2]", "v(8)[5999]", "charge[5999]"})
        ASSERT_EQ(run.values.count(name), 1u) << name << "\n" << run.log;
    EXPECT_NEAR(run.values.at("vm(4)[0]"), run.values.at("vm(5)[0]"), 1e-9);
    EXPECT_NEAR(run.values.at("vp(4)[2]"), run.values.at("vp(5)[2]"), 1e-9);
    // The phase is that of 4n, far from nothing: the check compares a charge.
    EXPECT_LT(run.values.at("vp(4)[2]"), -0.5);
    const double v = run.values.at("v(8)[5999]");
    EXPECT_NEAR(v, 2.0, 1e-3);
    EXPECT_NEAR(run.values.at("charge[5999]"), 2e-9 * (v - 1) + 1e-9 * (v * v - 1), 5e-9 * 1e-3);
}

// FREQ tables in an AC analysis give their gains: at the table's points,
// between them the magnitude in dB and the phase interpolated linearly in
// the frequency, beyond the last point the last gain; a DELAY turns the
// phase by -360 f delay degrees; real and imaginary parts (R_I) likewise.
// The operating point takes the gain at zero frequency. (The compatibility
// mode reads no FREQ table.)
TEST(TranslatedDeckInNgspice, FreqTablesGiveTheirGains)
{
    std::string deck = translatedText("freq\nV1 1 0 DC 1 AC 1\n"
                                      "E2 2 0 FREQ {V(1)} = (0,0,0) (1k,-6,-30) (10k,-20,-90)\nR2 2 0 1k\n"
                                      "G3 0 3 FREQ {V(1)} R_I = (0 1m 0) (10k 0.5m -0.5m)\nR3 3 0 1k\n"
                                      "E4 4 0 FREQ {V(1)} MAG DEG = (0,2,0) (10k,2,0) DELAY=10u\nR4 4 0 1k\n.END\n");
    // 1 kHz, 6 kHz (between the points), 11 kHz (beyond them).
    partstest::InsertControl(deck, "set numdgt=12\nop\nprint v(2) v(3) v(4)\nac lin 3 1k 11k\n"
                                   "print vdb(2)[0] vp(2)[0] vdb(2)[1] vp(2)[1] vdb(2)[2] vp(2)[2] vr(3)[1] vi(3)[1] "
                                   "vm(4)[2] vp(4)[2]\n");
    const translatortest::DeckRun run = translatortest::RunDeckInNgspice("freq", deck, {}, false);
    ASSERT_FALSE(run.failed) << run.log;
    const double degree = std::acos(-1.0) / 180;
    const double between = 5.0 / 9.0; // where 6 kHz lies from 1 kHz to 10 kHz
    const std::map<std::string, double> want = {
        {"v(2)", 1},
        {"v(3)", 1},
        {"v(4)", 2},
        {"vdb(2)[0]", -6},
        {"vp(2)[0]", -30 * degree},
        {"vdb(2)[1]", -6 - 14 * between},
        {"vp(2)[1]", (-30 - 60 * between) * degree},
        {"vdb(2)[2]", -20},
        {"vp(2)[2]", -90 * degree},
        {"vr(3)[1]", 0.7},
        {"vi(3)[1]", -0.3},
        {"vm(4)[2]", 2},
        {"vp(4)[2]", -360 * 11e3 * 10e-6 * degree},
    };
    translatortest::ExpectSameValues(want, run.values, 1e-9);
}

} // namespace
