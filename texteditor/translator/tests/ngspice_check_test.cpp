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

} // namespace
