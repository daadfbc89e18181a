// .MODEL, .IC and .NODESET statements.
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

namespace {

using translatortest::BodyLines;
using translatortest::TranslateSource;

// Translates short netlists and checks what becomes of their .MODEL, .IC and .NODESET statements.
// The first test looks at the translated body, the list of ignored items and whether the
// translation completed or was refused. The second reads back, through LookupModelInfo, the
// parameters that were taken out of a model for its element lines. The two belong together: a
// value missing from the body in the first may be found in the second.
struct ModelCase {
    const char* line;
    std::vector<std::string> body; // trimmed at the ends when items are ignored
    std::vector<std::string> ignored;
    const char* refusalCaption; // nullptr: the translation completes
};

TEST(ModelStatements, ConvertParametersByModelType)
{
    // R=2 and T_ABS=27 leave the resistor model here and come back as SCALE=2 and TEMP=27 in the
    // next test; T_MEASURED stays in the model as TNOM. An empty body with no ignored items, as
    // for R2 and C1, means that the whole model moved to the element lines. Dropping an item still
    // completes the translation, but a value that cannot be read, such as ION=1x, refuses the
    // statement.
    static const std::vector<ModelCase> kCases = {
        {".MODEL DMOD D(IS=1E-14 TIKF=0.1)", {".MODEL DMOD D IS=1E-14"}, {"\"TIKF=0.1\" in DMOD"}, nullptr},
        {".MODEL R1 RES(R=2 TC1=0.01 T_ABS=27)", {".MODEL R1 R TC1=0.01 "}, {}, nullptr},
        {".MODEL R1 RES(R=2 T_MEASURED=25)", {".MODEL R1 R TNOM=25 "}, {}, nullptr},
        {".MODEL R2 RES(TCE=0.5 T_MEASURED=25)", {}, {}, nullptr},
        {".MODEL R3 RES(R=1 DEV=5%)", {".MODEL R3 R"}, {"\"DEV=5%\" in R3"}, nullptr},
        {".MODEL C1 CAP(C=1 TC1=0.01)", {}, {}, nullptr},
        {".MODEL SW ISWITCH(ION=1mA IOFF=0.5mA RON=1)", {".MODEL SW CSW IT=0.001 IH=0.0005 RON=1 "}, {}, nullptr},
        {".MODEL SW ISWITCH(ION=1x IOFF=0.5mA)",
         {"* Syntax Error >> .MODEL SW ISWITCH(ION=1x IOFF=0.5mA)"},
         {},
         "Syntax Error in Line"},
        {".MODEL M1 NMOS(LEVEL=6 L=1u VTO=1)", {".MODEL M1 NMOS LEVEL=7 VTO=1 "}, {}, nullptr},
        {".MODEL M2 PMOS(LEVEL=5 NRG=1 W=2u)", {".MODEL M2 PMOS LEVEL=9"}, {"\"NRG=1\" in M2"}, nullptr},
        {".MODEL Q1 NPN(BF=100 QCO=1)", {".MODEL Q1 NPN BF=100"}, {"\"QCO=1\" in Q1"}, nullptr},
        {".MODEL Q2 PNP(BF = 50 , IS=1e-15) ; vendor", {".MODEL Q2 PNP BF=50 IS=1e-15 ; vendor"}, {}, nullptr},
        {".MODEL J1 NJF(VTO=-2 ALPHA=1 T_MEASURED=25 T_ABS=30 T_REL_GLOBAL=1)",
         {".MODEL J1 NJF VTO=-2 TNOM=25"},
         {"\"ALPHA=1\" in J1", "\"T_REL_GLOBAL=1\" in J1"},
         nullptr},
        {".MODEL B2 GASFET(LEVEL=2 VBI=1 BETA=1m)", {".MODEL B2 NMF LEVEL=1 BETA=1m"}, {"\"VBI=1\" in B2"}, nullptr},
        {".MODEL B1 GASFET(LEVEL=3)",
         {"* \"LEVEL=3\" Not Supported >> .MODEL B1 GASFET(LEVEL=3)"},
         {},
         "\"LEVEL=3\" Not Supported"},
        {".MODEL L1 LPNP(BF=1)", {"* LPNP Not Supported >> .MODEL L1 LPNP(BF=1)"}, {}, "LPNP Not Supported"},
        {".MODEL K1 CORE(A=1)", {}, {"CORE model"}, nullptr},
        // The makers' notes go, listed: no model takes them, and a text
        // value stops the simulator.
        {".MODEL QMOD NPN(BF=120 MFG=\"Some Maker\" IS=1e-15)",
         {".MODEL QMOD NPN BF=120 IS=1e-15"},
         {"\"MFG=\"Some Maker\"\" in QMOD: a text, no model parameter"},
         nullptr},
        {".model D1 D(Is=2.52n Iave=200m Vpk=75 mfg=ACME_Corp type=silicon)",
         {".model D1 D Is=2.52n"},
         {"\"Iave=200m\" in D1: a maker's note, no model parameter",
          "\"Vpk=75\" in D1: a maker's note, no model parameter",
          "\"mfg=ACME_Corp\" in D1: a maker's note, no model parameter",
          "\"type=silicon\" in D1: a maker's note, no model parameter"},
         nullptr},
        {".MODEL Q2 PNP(BF=80 VCEO=40 ICRATING=200m MFR = KV)",
         {".MODEL Q2 PNP BF=80"},
         {"\"VCEO=40\" in Q2: a maker's note, no model parameter",
          "\"ICRATING=200m\" in Q2: a maker's note, no model parameter",
          "\"MFR=KV\" in Q2: a maker's note, no model parameter"},
         nullptr},
        // A braced value runs to its closing brace over parentheses, commas
        // and blanks, and its functions keep their meaning (values:
        // ngspice_check_test).
        {".MODEL M3 NMOS(VTO={VT0*(1-0.002*(TJ-25))} KP = { 2*LOG(K) } LAMBDA=0.01)",
         {".MODEL M3 NMOS VTO={VT0*(1-0.002*(TJ-25))} KP={2*LN(K)} LAMBDA=0.01"},
         {},
         nullptr},
        {".MODEL D6 D(IS={1f*PWR(K,2)}, RS={LIMIT(R,0,2)})",
         {".MODEL D6 D IS={1f*pow(abs(K)+1e-300,2)} RS={(max(0,min(2,R)))}"},
         {},
         nullptr},
        {".MODEL D7 D(IS={1f*(2)", {"* Syntax Error >> .MODEL D7 D(IS={1f*(2)"}, {}, "Syntax Error in Line"},
        {".MODEL D3 D", {".MODEL D3 D "}, {}, nullptr},
        {".MODEL D3", {"* Syntax Error >> .MODEL D3"}, {}, "Syntax Error in Line"},
        {".MODEL D4 D(IS)", {"* Syntax Error >> .MODEL D4 D(IS)"}, {}, "Syntax Error in Line"},
        {".MODEL D5 D(=1)", {"* Syntax Error >> .MODEL D5 D(=1)"}, {}, "Syntax Error in Line"},
        {".IC V(1)=2 I(L1)=1m", {".IC V(1)=2"}, {"\"I(L1)=1m\" in .IC"}, nullptr},
        {".NODESET [V(2)]=1", {".NODESET V(2)=1 "}, {}, nullptr},
        {".ic v(3) = 0.5 ; start", {".IC v(3)=0.5 ; start"}, {}, nullptr},
        {".IC I(L1)=1", {".IC"}, {"\"I(L1)=1\" in .IC"}, nullptr},
        {".IC V(1)={LOG(K)}", {".IC V(1)={LN(K)}"}, {}, nullptr},
        {".IC", {"* Syntax Error >> .IC"}, {}, "Syntax Error in Line"},
    };
    for (const ModelCase& c : kCases) {
        SCOPED_TRACE(c.line);
        const translatortest::Translation translation = TranslateSource({"title", c.line});
        EXPECT_EQ(BodyLines(translation), c.body);
        // The whole list is compared, so an item dropped without being listed, or listed without
        // need, fails the row.
        EXPECT_EQ(translation.report.unsupportedItems, c.ignored);
        // Ignored items alone must not make a translation incomplete; a refusal must.
        EXPECT_EQ(translation.completed, c.refusalCaption == nullptr);
        if (c.refusalCaption)
            translatortest::ExpectRefusal(translation, 2, c.line, c.refusalCaption);
    }
}

struct ModelInfoCase {
    std::vector<std::string> source;
    const char* subckt; // the subcircuit open at the lookup, or nullptr
    const char* model;
    // The text "empty" is a real result: the model is known but leaves nothing for its element
    // lines. That differs from nullptr, where the lookup finds no model. Trailing blanks count in
    // the comparison.
    const char* info; // nullptr: none
};

// What a model leaves for the element lines that use it.
TEST(ModelStatements, RecordElementLineParameters)
{
    // Names match whatever their case, as dmod finds DMOD. With AMP open, its own QMOD answers
    // "empty" even though the outer QMOD holds T_ABS=50, so the inner model hides the outer one
    // completely. When AMP has no QMOD, the lookup goes outwards and gives TEMP=50. From outside,
    // a model of AMP is not found.
    static const std::vector<ModelInfoCase> kCases = {
        {{".MODEL DMOD D(IS=1E-14)"}, nullptr, "dmod", "empty"},
        {{".MODEL R1 RES(R=2 TC1=0.01 T_ABS=27)"}, nullptr, "R1", "SCALE=2 TEMP=27 "},
        {{".MODEL R2 RES(TCE=0.5 T_MEASURED=25)"}, nullptr, "R2", "TCE=0.5 T_MEASURED=25 "},
        {{".MODEL C1 CAP(C=1 TC1=0.01)"}, nullptr, "C1", "C=1 TC1=0.01"},
        {{".MODEL C1 CAP (C=1)"}, nullptr, "C1", "C=1"},
        {{".MODEL M1 NMOS(LEVEL=6 L=1u VTO=1)"}, nullptr, "M1", "L=1u "},
        {{".SUBCKT AMP 1 2", ".MODEL QMOD NPN(BF=10)", ".ENDS"}, "AMP", "QMOD", "empty"},
        {{".SUBCKT AMP 1 2", ".MODEL QMOD NPN(BF=10)", ".ENDS"}, nullptr, "QMOD", nullptr},
        {{".MODEL QMOD NPN(BF=10 T_ABS=50)", ".SUBCKT AMP 1 2", ".MODEL QMOD NPN(BF=10)", ".ENDS"},
         "AMP",
         "QMOD",
         "empty"},
        {{".MODEL QMOD NPN(BF=10 T_ABS=50)", ".SUBCKT AMP 1 2", ".ENDS"}, "AMP", "QMOD", "TEMP=50 "},
    };
    for (const ModelInfoCase& c : kCases) {
        SCOPED_TRACE(c.source.front() + " " + c.model);
        texteditor::CollectingReporter reporter;
        // A new translator for each row, because models stay recorded after a translation and
        // names such as QMOD and C1 return with other values.
        texteditor::PSpiceTranslator translator(reporter);
        // A title goes first here too, so that the row's first statement is not taken as one.
        std::vector<std::string> source = {"title"};
        source.insert(source.end(), c.source.begin(), c.source.end());
        texteditor::VectorStatementSource statements(source);
        texteditor::VectorTarget target;
        // The lookup needs the records this pass makes, so the row stops here if the translation
        // fails.
        ASSERT_TRUE(translator.TranslateLines(statements, target));
        // The pass ends with its subcircuits closed, so AMP is opened again by name to look up
        // from inside it. Without this, the rows that expect AMP's own QMOD would search the outer
        // level.
        if (c.subckt)
            translator.OpenSubckt(c.subckt);
        std::string info;
        // The return value tells whether a model was found, the string what it left; both are
        // needed to tell "empty" from none.
        EXPECT_EQ(translator.LookupModelInfo(c.model, info), c.info != nullptr);
        // A null pointer must not be compared with a std::string, so the text is checked just for
        // the rows that expect one.
        if (c.info) {
            EXPECT_EQ(info, c.info);
        }
    }
}

} // namespace
