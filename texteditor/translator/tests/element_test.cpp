// Element lines: one table of cases per handler, each a source line (after
// a title) with the lines it gives, the items it lists as ignored and the
// caption of the message that stops the translation.
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using translatortest::BodyLines;
using translatortest::TranslateSource;

TEST(ElementLines, GaAsFetCapacitorAndDiode)
{
    translatortest::ExpectHandlerCases({
        {{"B1 D G S MOD 1.5 ;comment", ".MODEL MOD GASFET(LEVEL=1)"},
         {"Z1 D G S MOD 1.5 ;comment", ".MODEL MOD NMF LEVEL=1 "},
         {},
         nullptr},
        {{"B D G S MOD", ".MODEL MOD GASFET"}, {"ZKorvalen1 D G S MOD", ".MODEL MOD NMF "}, {}, nullptr},
        {{"B1 D G S"}, {"* Syntax Error >> B1 D G S"}, {}, "Syntax Error in Line"},
        {{"C 1 2 1u"}, {"CKorvalen1 1 2 1u"}, {}, nullptr},
        {{"C1 1 2 CMOD 10p IC=1", ".MODEL CMOD CAP(TC1=0.001)"}, {"C1 1 2 C=10p tc1=0.001 IC=1"}, {}, nullptr},
        {{"C1 1 2 CMOD 10p IC=1", ".MODEL CMOD CAP(C=2 VC1=0.1)"},
         {"C1 1 2 C={10p*2*(1+0.1*V(1,2))} IC=1"},
         {},
         nullptr},
        // A second-order coefficient without its first order, and TC2
        // without TC1, still give balanced parentheses.
        {{"C1 1 2 CMOD 10p", ".MODEL CMOD CAP(VC2=0.2 TC2=1e-6)"},
         {"C1 1 2 C={10p*1*(1+0*V(1,2)+0.2*(V(1,2)*V(1,2)))*(1+0*(temper-27)+1e-6*", "+ (temper-27)*(temper-27))}"},
         {},
         nullptr},
        {{"C1 1 2 CMOD 10p", ".MODEL CMOD CAP(C=3)"}, {"C1 1 2 C={10p*3}"}, {}, nullptr},
        // The model's own temperature and measuring temperature.
        {{"C1 1 2 CMOD 10p", ".MODEL CMOD CAP(TC1=0.01 T_ABS=50 T_MEASURED=20)"},
         {"C1 1 2 C={10p*(1+0.01*(50-20))}"},
         {},
         nullptr},
        {{"C1 1 2 CMOD 10p", ".MODEL CMOD CAP"}, {"C1 1 2 C=10p"}, {}, nullptr},
        {{"C2 4 0 {CVAL*2}"}, {"C2 4 0 C={CVAL*2}"}, {}, nullptr},
        {{"C2 4 0 {CVAL *", "+ 2} IC=1"}, {"C2 4 0 C={CVAL*2} IC=1"}, {}, nullptr},
        {{"C1 1 2 10p 5"}, {"* Syntax Error >> C1 1 2 10p 5"}, {}, "Syntax Error in Line"},
        {{"C1 1 2 CMOD X"}, {"* Syntax Error >> C1 1 2 CMOD X"}, {}, "Syntax Error in Line"},
        {{"C1 1 2 {CVAL"}, {"* Syntax Error >> C1 1 2 {CVAL"}, {}, "Syntax Error in Line"},
        {{"C1 1 2 10p IC=0 extra"}, {"C1 1 2 10p IC=0"}, {"\"extra\" in C1"}, nullptr},
        // The line's own temperature coefficients are the instance's; with
        // a model the model's hold.
        {{"C_C1 VEE OUT 1.4n TC=0,0"}, {"C_C1 VEE OUT 1.4n tc1=0 tc2=0"}, {}, nullptr},
        {{"C1 1 2 10p IC=1 TC=0.01, 0.002"}, {"C1 1 2 10p IC=1 tc1=0.01 tc2=0.002"}, {}, nullptr},
        {{"L1 1 2 10u TC2=1e-5"}, {"L1 1 2 10u tc1=0 tc2=1e-5"}, {}, nullptr},
        {{".MODEL CMOD CAP(C=2)", "C2 1 2 CMOD 10p TC=0.01"}, {"C2 1 2 C={10p*2}"}, {"\"TC=0.01\" in C2"}, nullptr},
        // A capacitor given by its charge: the charge of x, the voltage
        // across it, drawn as the current of a 1 F capacitor.
        {{"C3 1 0 Q={1n*x+0.5n*x*x}"},
         {"BC3_Q C3_Q 0 V=1n*V(1,0)+0.5n*V(1,0)*V(1,0)", "CC3_Q C3_Q C3_QS 1", "VC3_Q C3_QS 0 0", "FC3 1 0 VC3_Q 1"},
         {},
         nullptr},
        {{"C4 a b Q = {CJ0*LOG(1+X)} ;junction"},
         {"BC4_Q C4_Q 0 V={CJ0}*LN(1+V(a,b))", "CC4_Q C4_Q C4_QS 1", "VC4_Q C4_QS 0 0", "FC4 a b VC4_Q 1 ;junction"},
         {},
         nullptr},
        {{"C5 a b Q=1n*x"}, {"* Syntax Error >> C5 a b Q=1n*x"}, {}, "Syntax Error in Line"},
        {{"D1 2 3 DMOD 2", ".MODEL DMOD D(IS=1e-14)"}, {"D1 2 3 DMOD 2", ".MODEL DMOD D IS=1e-14 "}, {}, nullptr},
        {{"D1 2 3"}, {"* Syntax Error >> D1 2 3"}, {}, "Syntax Error in Line"},
        {{"D1 2 3 DMOD 2 3"}, {"* Syntax Error >> D1 2 3 DMOD 2 3"}, {}, "Syntax Error in Line"},
    });
}

TEST(ElementLines, ResistorsAndInductors)
{
    translatortest::ExpectHandlerCases({
        {{"R1 1 2 1k TC=0.01,0.002"}, {"R1 1 2 1k  Korvalen1", ".MODEL Korvalen1 R tc1=0.01 tc2=0.002"}, {}, nullptr},
        {{"R1 1 2 1k TC1=0.01 TC2=0.002"},
         {"R1 1 2 1k  Korvalen1", ".MODEL Korvalen1 R tc1=0.01 tc2=0.002"},
         {},
         nullptr},
        {{"R1 1 2 1k TC=0.01 , 0.002"}, {"R1 1 2 1k  Korvalen1", ".MODEL Korvalen1 R tc1=0.01 tc2=0.002"}, {}, nullptr},
        {{"R1 1 2 1k TC 0.01"}, {"* Syntax Error >> R1 1 2 1k TC 0.01"}, {}, "Syntax Error in Line"},
        {{"R1 1 2 1k TC2=0.002"}, {"R1 1 2 1k  Korvalen1", ".MODEL Korvalen1 R tc1=0 tc2=0.002"}, {}, nullptr},
        // Coefficients on a line that names a model are listed, not lost.
        {{".MODEL RMOD RES(TC1=0.1)", "R2 1 2 RMOD 2k TC=0.01"},
         {".MODEL RMOD R TC1=0.1", "R2 1 2 2k  RMOD"},
         {"\"TC=0.01\" in R2"},
         nullptr},
        {{".MODEL RMOD RES", "R2 1 2 RMOD 2k"}, {".MODEL RMOD R ", "R2 1 2 2k  RMOD"}, {}, nullptr},
        {{"R1 1 2 {RVAL}"}, {"R1 1 2 R={RVAL}"}, {}, nullptr},
        {{"R1 1 2 1k 5"}, {"* Syntax Error >> R1 1 2 1k 5"}, {}, "Syntax Error in Line"},
        {{"R1 1 2"}, {"* Syntax Error >> R1 1 2"}, {}, "Syntax Error in Line"},
        // The model pass: TCE becomes the exponential form; the text after
        // the model stays.
        {{"R5 3 0 RMOD 10K ;load", ".MODEL RMOD RES(TCE=0.5)"},
         {"R5 3 0 R={10K*1*pwr(1.01,0.5*(temper-27))} ;load"},
         {},
         nullptr},
        // A braced value goes into the completed expression's braces.
        {{".PARAM RV=2k", "R5 3 0 RMOD {RV*2}", ".MODEL RMOD RES(R=3 TCE=0.5 T_MEASURED=25)"},
         {".PARAM RV=2k", "R5 3 0 R={RV*2*3*pwr(1.01,0.5*(temper-25))}"},
         {},
         nullptr},
        {{"L1 1 2 LMOD 10u", ".MODEL LMOD IND(L=2 TC2=1e-5 T_ABS=40)"},
         {"L1 1 2 L={10u*2} tc1=0 tc2=1e-5 temp=40"},
         {},
         nullptr},
        {{"R5 3 0 RMOD 10K", ".MODEL RMOD RES(R=2 T_ABS=50)"},
         {"R5 3 0 10K RMOD SCALE=2 TEMP=50", ".MODEL RMOD R "},
         {},
         nullptr},
        {{".PARAM RV=2k", "R5 3 0 RMOD {RV}", ".MODEL RMOD RES(R=2)"},
         {".PARAM RV=2k", "R5 3 0 RMOD R={RV} SCALE=2", ".MODEL RMOD R "},
         {},
         nullptr},
        {{".PARAM RV=2k", "R5 3 0 RMOD {RV*2} ;load", ".MODEL RMOD RES(TC1=0.01)"},
         {".PARAM RV=2k", "R5 3 0 RMOD R={RV*2} ; load", ".MODEL RMOD R TC1=0.01 "},
         {},
         nullptr},
        {{".MODEL DMOD D", "L1 1 2 LMOD 10u IC=1m"},
         {".MODEL DMOD D ", "L1 1 2 L=10u LMOD IC=1m; << UNDEFINED MODEL: \"LMOD\""},
         {},
         nullptr},
        {{"L1 1 2 LMOD 10u IC=1m", ".MODEL LMOD IND(IL1=0.1 IL2=0.01)"},
         {"L1 1 2 L={10u*1*(1+0.1*I(L1)+0.01*(I(L1)*I(L1)))} IC=1m"},
         {},
         nullptr},
        {{"L1 1 2 {A + B} IC=0"}, {"L1 1 2 L={A+B} IC=0"}, {}, nullptr},
        {{"L1 1 2 10u 5"}, {"* Syntax Error >> L1 1 2 10u 5"}, {}, "Syntax Error in Line"},
    });
}

TEST(ElementLines, IndependentSources)
{
    translatortest::ExpectHandlerCases({
        {{"V1 1 0 PULSE(0 5 0 1n 1n 5u 10u)"}, {"V1 1 0 PULSE 0 5 0 1n 1n 5u 10u"}, {}, nullptr},
        {{"V2 1 0 SIN (0 1 1k 0 0 0)"}, {"V2 1 0 SIN 0 1 1k 0 0 0"}, {}, nullptr},
        // What PSpice takes: the parameters after the first two have defaults.
        {{"V2 1 0 SIN(0 1 1k)"}, {"V2 1 0 SIN 0 1 1k"}, {}, nullptr},
        {{"V1 1 0 PULSE(0 5)"}, {"V1 1 0 PULSE 0 5"}, {}, nullptr},
        {{"V1 1 0 PULSE(0 5 1n) AC 1 ;src"}, {"V1 1 0 PULSE 0 5 1n AC 1 ;src"}, {}, nullptr},
        {{"V1 1 0 PULSE(0)"}, {"* Syntax Error >> V1 1 0 PULSE(0)"}, {}, "Syntax Error in Line"},
        {{"V1 1 0 SIN(0 1 1k 0 0 0 9)"}, {"* Syntax Error >> V1 1 0 SIN(0 1 1k 0 0 0 9)"}, {}, "Syntax Error in Line"},
        {{"V1 1 0 PULSE(0 5 1n"}, {"* Syntax Error >> V1 1 0 PULSE(0 5 1n"}, {}, "Syntax Error in Line"},
        {{"V1 1 0 PWL(0 0 1m 5)"}, {"V1 1 0 PWL 0 0 1m 5"}, {}, nullptr},
        {{"V1 1 0 PULSE 0 5 0 1n 1n 5u 10u AC 1"}, {"V1 1 0 PULSE 0 5 0 1n 1n 5u 10u AC 1"}, {}, nullptr},
        {{"V1 1 0 SIN 0 1 1k 0 0 0 9"}, {"* Syntax Error >> V1 1 0 SIN 0 1 1k 0 0 0 9"}, {}, "Syntax Error in Line"},
        {{"i1 1 0 exp(0 1m 1u)"}, {"i1 1 0 EXP 0 1m 1u"}, {}, nullptr},
        {{"I1 1 0 STIMULUS=S1"}, {"I1 1 0"}, {"\"STIMULUS=S1\" in I1"}, nullptr},
        {{"V3 1 0 DC 0 SIN(0 1 1k)"}, {"V3 1 0 DC 0 SIN(0 1 1k)"}, {}, nullptr},
        {{"V 1 0 5"}, {"VKorvalen1 1 0 5"}, {}, nullptr},
        {{"V1 1"}, {"* Syntax Error >> V1 1"}, {}, "Syntax Error in Line"},
        // Braced values keep their functions' meaning (values:
        // ngspice_check_test); a brace never closed is refused.
        {{"V1 1 0 {LOG(A)}"}, {"V1 1 0 {LN(A)}"}, {}, nullptr},
        {{"I1 1 0 SIN(0 {PWR(A,0.5)} 1k) ;amp"}, {"I1 1 0 SIN 0 {pow(abs(A)+1e-300,0.5)} 1k ;amp"}, {}, nullptr},
        {{"V1 1 0 {LOG(A)"}, {"* Syntax Error >> V1 1 0 {LOG(A)"}, {}, "Syntax Error in Line"},
        {{"X1 1 2 AMP PARAMS: G={IF(A>1,2,3)} H={LIMIT(A,0,2)}"},
         {"X1 1 2 AMP PARAMS: G={(A>1 ? 2 : 3)} H={(max(0,min(2,A)))}"},
         {},
         nullptr},
        {{"M1 1 2 0 0 NM L={LIMIT(A,1,2)*1u}", ".MODEL NM NMOS"},
         {"M1 1 2 0 0 NM L={(max(1,min(2,A)))*1u}", ".MODEL NM NMOS "},
         {},
         nullptr},
        {{"D1 1 0 DN {PWR(A,2)}", ".MODEL DN D"}, {"D1 1 0 DN {pow(abs(A)+1e-300,2)}", ".MODEL DN D "}, {}, nullptr},
        {{"K1 L1 L2 {LIMIT(K,0,1)}"}, {"K1 L1 L2 {(max(0,min(1,K)))}"}, {}, nullptr},
        {{"T1 1 0 2 0 Z0={PWR(Z,2)} TD=1n"}, {"T1 1 0 2 0 Z0={pow(abs(Z)+1e-300,2)} TD=1n"}, {}, nullptr},
    });
}

TEST(ElementLines, CouplingsAndSemiconductors)
{
    translatortest::ExpectHandlerCases({
        {{"K1 L1 L2 1"}, {"K1 L1 L2 0.999990"}, {"Value 1 changed to 0.99999 in K1"}, nullptr},
        {{"K2 L1 L2 L3 0.5"}, {"K2_1_2 L1 L2 0.500000", "K2_1_3 L1 L3 0.500000", "K2_2_3 L2 L3 0.500000"}, {}, nullptr},
        {{"K1 L1 L2 0"}, {"K1 L1 L2 0.000010"}, {"Value 0 changed to 1e-05 in K1"}, nullptr},
        // A value out of range stops before a coupling line is written.
        {{"K1 L1 L2 1.5"}, {"* Syntax Error >> K1 L1 L2 1.5"}, {}, "Syntax Error in Line"},
        {{"K1 L1 L2 -0.5"}, {"* Syntax Error >> K1 L1 L2 -0.5"}, {}, "Syntax Error in Line"},
        {{"K1 L1 0.5"}, {"* Syntax Error >> K1 L1 0.5"}, {}, "Syntax Error in Line"},
        {{"K1 L1 L2 {KVAL}"}, {"K1 L1 L2 {KVAL}"}, {}, nullptr},
        {{"K1 L1 L2 0.5 CORE1"}, {"K1 L1 L2 0.500000"}, {"\"CORE1\" in K1"}, nullptr},
        {{"M1 d g s b NMOD L=1u NRD=2 NP=4 N=2"}, {"M1 d g s b NMOD L=1u NRD=2 M=4"}, {"\"N=2\" in M1"}, nullptr},
        {{".MODEL NMOD NMOS(L=2u W=10u VTO=1)", "M1 d g s b NMOD"},
         {".MODEL NMOD NMOS VTO=1 ", "M1 d g s b NMOD L=2u W=10u"},
         {},
         nullptr},
        {{"M1 d g s"}, {"* Syntax Error >> M1 d g s"}, {}, "Syntax Error in Line"},
        {{"Q1 c b e [s] QMOD", ".MODEL QMOD NPN"}, {"Q1 c b e s QMOD", ".MODEL QMOD NPN "}, {}, nullptr},
        {{"Q1 c b e QMOD 2 ;area", ".MODEL QMOD NPN(T_ABS=50)"},
         {"Q1 c b e QMOD 2 TEMP=50 ;area", ".MODEL QMOD NPN "},
         {},
         nullptr},
        {{"Q1 c b"}, {"* Syntax Error >> Q1 c b"}, {}, "Syntax Error in Line"},
        {{"F1 1 2 VSENSE 10 ;mirror"}, {"F1 1 2 VSENSE 10 ;mirror"}, {}, nullptr},
        {{"H1 1 2 VSENSE"}, {"* Syntax Error >> H1 1 2 VSENSE"}, {}, "Syntax Error in Line"},
    });
}

// A K statement of n inductors gives n(n-1)/2 couplings, each named by the
// positions of its two inductors apart: from 112 inductors on, the two
// numbers written together would name (1,112) and (11,12) alike. Beyond
// 256 inductors the statement is refused with the count, and the line after
// it is translated as without it.
TEST(ElementLines, CouplingsOfManyInductors)
{
    // Its trailing blank goes when a long line in the deck is wrapped.
    const auto withoutTrailingBlanks = [](std::string line) { return line.erase(line.find_last_not_of(' ') + 1); };
    const std::string resistorAlone = withoutTrailingBlanks(BodyLines(TranslateSource({"title", "R1 1 0 1k"})).back());
    const struct {
        std::size_t inductors;
        bool refused;
    } cases[] = {{112, false}, {256, false}, {257, true}, {5000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inductors);
        std::string statement = "K1";
        for (std::size_t i = 1; i <= c.inductors; ++i)
            statement += " L" + std::to_string(i);
        statement += " 0.5";
        const translatortest::Translation translation = TranslateSource({"title", statement, "R1 1 0 1k"});
        std::vector<std::string> body = BodyLines(translation);
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(withoutTrailingBlanks(body.back()), resistorAlone);
        body.pop_back();
        if (c.refused) {
            const std::string reason = "Too Many Coupled Inductors (" + std::to_string(c.inductors) + ", at most 256)";
            EXPECT_EQ(body.front().rfind("* " + reason + " >> K1 L1 L2 ", 0), 0U) << body.front().substr(0, 100);
            EXPECT_TRUE(std::none_of(body.begin(), body.end(),
                                     [](const std::string& line) { return line.rfind("K1_", 0) == 0; }));
            translatortest::ExpectRefusal(translation, 2, statement, "Too Many Coupled Inductors");
            continue;
        }
        EXPECT_TRUE(translation.completed);
        std::vector<std::string> expected;
        for (std::size_t i = 1; i <= c.inductors; ++i)
            for (std::size_t j = i + 1; j <= c.inductors; ++j)
                expected.push_back("K1_" + std::to_string(i) + "_" + std::to_string(j) + " L" + std::to_string(i) +
                                   " L" + std::to_string(j) + " 0.500000");
        EXPECT_EQ(body, expected);
        std::set<std::string> names;
        for (const std::string& line : body)
            names.insert(line.substr(0, line.find(' ')));
        EXPECT_EQ(names.size(), c.inductors * (c.inductors - 1) / 2);
    }
}

TEST(ElementLines, SwitchesLinesAndCalls)
{
    translatortest::ExpectHandlerCases({
        {{"S1 1 2 (3,4) SMOD"}, {"AS1 1 2 3 4 SMOD "}, {}, nullptr},
        {{"S1 1 2 3 4 SMOD 7"}, {"* Syntax Error >> S1 1 2 3 4 SMOD 7"}, {}, "Syntax Error in Line"},
        {{"S 1 2 3 4 SMOD ;sw"}, {"AKorvalen1 1 2 3 4 SMOD ;sw"}, {}, nullptr},
        {{"W1 1 2 VSENSE WMOD ;switch"}, {"W1 1 2 VSENSE WMOD ;switch"}, {}, nullptr},
        {{"W 1 2 VSENSE WMOD"}, {"WKorvalen1 1 2 VSENSE WMOD "}, {}, nullptr},
        {{"W1 1 2 VSENSE"}, {"* Syntax Error >> W1 1 2 VSENSE"}, {}, "Syntax Error in Line"},
        {{"X1 1 2 AMP PARAMS: GAIN={10}"}, {"X1 1 2 AMP PARAMS: GAIN=10 "}, {}, nullptr},
        {{"X1 1 2 AMP PARAMS: GAIN={2*G}"}, {"X1 1 2 AMP PARAMS: GAIN={2*G}"}, {}, nullptr},
        {{"X1 1 2 SUB TEXT: A=1"}, {"X1 1 2 SUB"}, {"\"TEXT:\" values in SUB"}, nullptr},
        {{"X1 1"}, {"* Syntax Error >> X1 1"}, {}, "Syntax Error in Line"},
        {{".MODEL TMOD TRN(R=1 L=1u C=1p)", "T1 1 0 2 0 TMOD 0.5"},
         {".MODEL Korvalen1 LTRA LEN=0.5 R=1 L=1u C=1p", "O1 1 0 2 0 Korvalen1"},
         {},
         nullptr},
        {{"T1 1 0 2 0 LEN=1 R=1 L=1u C=1p"},
         {"O1 1 0 2 0 Korvalen1", ".MODEL Korvalen1 LTRA LEN=1 R=1 L=1u C=1p"},
         {},
         nullptr},
        {{"T1 1 0 2 0 TMOD"}, {"* Syntax Error >> T1 1 0 2 0 TMOD"}, {}, "Syntax Error in Line"},
        {{"T2 1 0 2 0 Z0=50 TD=1n"}, {"T2 1 0 2 0 Z0=50 TD=1n"}, {}, nullptr},
        {{"A1 1 2 M"}, {"* Not Supported >> A1 1 2 M"}, {}, "Not Supported"},
    });
}

// A model used by three lines and never defined is marked on each line and
// listed three times in one message; a line in a control block is left
// alone.
TEST(ElementLines, UndefinedModelsAreMarkedAndListed)
{
    const translatortest::Translation translation = TranslateSource(
        {"title", ".MODEL DMOD D", "D1 1 0 MISSING", "D2 2 0 MISSING ;note", "D3 3 0 missing", "D4 4 0 DMOD"});
    ASSERT_TRUE(translation.completed);
    EXPECT_EQ(BodyLines(translation),
              (std::vector<std::string>{".MODEL DMOD D ", "D1 1 0 MISSING; << UNDEFINED MODEL: \"MISSING\"",
                                        "D2 2 0 MISSING ;note; << UNDEFINED MODEL: \"MISSING\"",
                                        "D3 3 0 missing; << UNDEFINED MODEL: \"missing\"", "D4 4 0 DMOD"}));
    ASSERT_EQ(translation.messages.size(), 1u);
    EXPECT_EQ(translation.messages[0].caption, "Undefined Models");
    EXPECT_EQ(translation.messages[0].text,
              "The following model or models are undefined:\r\nMISSING\r\nMISSING\r\nmissing");

    // Inside a subcircuit the subcircuit's own model is found first, and a
    // title that reads like an element line is not one.
    const translatortest::Translation nested =
        TranslateSource({"D1 title line for X", ".SUBCKT amp A B", ".MODEL NM NMOS(L=3u)", "M1 A B 0 0 NM", ".ENDS",
                         ".MODEL NM NMOS(W=5u)", "M2 A B 0 0 NM"});
    ASSERT_TRUE(nested.completed);
    EXPECT_TRUE(nested.messages.empty());
    EXPECT_EQ(BodyLines(nested), (std::vector<std::string>{".SUBCKT amp A B", ".MODEL NM NMOS ", "M1 A B 0 0 NM L=3u",
                                                           ".ENDS", ".MODEL NM NMOS ", "M2 A B 0 0 NM W=5u"}));
}

// The pass alone over a text: lines of a control block keep their text
// whatever model they name.
TEST(ElementLines, ControlBlockLinesAreLeftAlone)
{
    texteditor::CollectingReporter reporter;
    texteditor::PSpiceTranslator translator(reporter);
    translator.SetModelInfo("DMOD", "empty");
    std::vector<std::string> lines = {".CONTROL", "D1 1 0 MISSING", ".ENDC", "D2 1 0 MISSING", "D3 1 0 DMOD"};
    translator.UpdateLinesFromModels(lines, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{".CONTROL", "D1 1 0 MISSING", ".ENDC",
                                               "D2 1 0 MISSING; << UNDEFINED MODEL: \"MISSING\"", "D3 1 0 DMOD"}));
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text, "The following model or models are undefined:\r\nMISSING");
}

} // namespace
