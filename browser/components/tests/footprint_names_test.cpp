// Footprint names of the CRH and CHS capacitors.
#include "browser/components/footprint_names.h"

#include <gtest/gtest.h>

using namespace browser::components;

namespace {

// The name joins an orientation, taken from the chosen button, with a case letter that depends on
// the family, the dash number and the capacitance. The letter is a blank when none applies, as for
// a value below the smallest threshold or one that cannot be read.
TEST(GetFootprintName, CaseLetterAndOrientation)
{
    using F = PartFamily;
    // Thresholds belong to the letter they start: with CHS dash 1, 6.79u still gives J and 6.8u
    // gives K. The same value can give another letter under another dash number or family, as 6.8u
    // does with CRH dash 3, which gives P.
    const struct {
        PartFamily family;
        int dash;
        const char* value;
        int footprint;
        const char* name;
    } cases[] = {
        // a value on a threshold takes its letter, however many decimals it is written with
        {F::Chs, 1, "6.80u", 0, "Horizontal_K"},
        {F::Chs, 1, "6.8u", 0, "Horizontal_K"},
        {F::Chs, 1, "6.8e-6", 1, "Vertical_K"},
        {F::Chs, 1, "6.79u", 0, "Horizontal_J"},
        {F::Chs, 1, "4.7u", 0, "Horizontal_J"},
        {F::Chs, 1, "1n", 0, "Horizontal_A"},
        {F::Chs, 1, "500p", 0, "Horizontal_ "},
        {F::Chs, 2, "2u", 0, "Horizontal_J"},
        {F::Chs, 3, "10n", 0, "Horizontal_B"},
        {F::Chs, 4, "1u", 0, "Horizontal_ "},
        {F::Chs, 5, "1u", 0, "Horizontal_ "},
        {F::Crh, 1, "100u", 0, "Horizontal_J"},
        {F::Crh, 1, "0.82u", 0, "Horizontal_C"},
        {F::Crh, 3, "6.8u", 0, "Horizontal_P"},
        {F::Crh, 3, "3.9u", 0, "Horizontal_O"},
        {F::Crh, 4, "3u", 0, "Horizontal_M"},
        {F::Crh, 5, "6.8n", 0, "Horizontal_B"},
        {F::Crh, 5, "6.7n", 0, "Horizontal_A"},
        {F::Crh, 6, "1u", 0, "Horizontal_ "},
        {F::Crh, 0, "1u", 0, "Horizontal_ "},
        // no button chosen is not horizontal
        {F::Crh, 2, "6.8u", -1, "Vertical_N"},
        {F::Crh, 2, "not a value", 0, "Horizontal_ "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFootprintName(c.family, c.dash, c.value, c.footprint), c.name)
            << (c.family == F::Chs ? "CHS " : "CRH ") << c.dash << ' ' << c.value;
}

} // namespace
