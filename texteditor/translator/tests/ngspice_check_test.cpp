// Translated decks run in ngspice and give what the PSpice deck asks for.
#include "testsupport/ngspice_run.h"
#include "texteditor/translator/tests/translate_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
