// Translated decks run in ngspice and give what the PSpice deck asks for.
#include "testsupport/event_wait.h"
#include "testsupport/ngspice_run.h"
#include "texteditor/translator/tests/translate_fixture.h"

#include "platform/byte_stream.h"
#include "platform/process.h"

#include <gtest/gtest.h>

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

} // namespace
