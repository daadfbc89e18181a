/*
 * Names the footprint of a CRH or CHS capacitor from its value. GetFootprintName parses the value
 * text and passes the farads to FootprintCaseLetter, which looks up the threshold list for the
 * family and dash digit and takes the first threshold reached. The orientation in front comes from
 * the footprint choice alone.
 */
#include "browser/components/footprint_names.h"

#include "common/spice_number.h"

#include <span>

namespace browser::components {

namespace {

struct Threshold {
    char letter;
    double farads;
};

// Capacitances that a text and its neighbour in decimals ("6.8u", "6.80u")
// may parse to differ by a few units of the last place; far less than the
// step between two thresholds.
constexpr double kSameValue = 1e-12;

// In this list and those below, thresholds must run from largest to smallest, because the search
// stops at the first one reached. An entry placed after a smaller one could never be chosen.
constexpr Threshold kChs1[] = {{'K', 6.8e-6}, {'J', 4.7e-6}, {'I', 3.9e-6}, {'H', 2.7e-6}, {'G', 1.5e-6}, {'F', 8.2e-7},
                               {'E', 4.7e-7}, {'D', 1.8e-7}, {'C', 1.5e-7}, {'B', 5.6e-8}, {'A', 1e-9}};
constexpr Threshold kChs2[] = {{'N', 6.8e-6}, {'M', 4.7e-6}, {'L', 3.9e-6}, {'K', 2.7e-6}, {'J', 2e-6},
                               {'I', 8.2e-7}, {'H', 5.6e-7}, {'G', 2.7e-7}, {'F', 1.8e-7}, {'E', 1.2e-7},
                               {'D', 8.2e-8}, {'C', 3.9e-8}, {'B', 1.8e-8}, {'A', 1e-9}};
constexpr Threshold kChs3[] = {{'N', 6.8e-6}, {'M', 3.9e-6}, {'L', 2.7e-6}, {'K', 1.5e-6}, {'J', 1e-6},
                               {'I', 6.8e-7}, {'H', 3.9e-7}, {'G', 2.7e-7}, {'F', 1.5e-7}, {'E', 8.2e-8},
                               {'D', 6.8e-8}, {'C', 3.9e-8}, {'B', 1e-8},   {'A', 1e-9}};
constexpr Threshold kCrh1[] = {{'J', 2e-5},   {'I', 1.2e-5}, {'H', 6.8e-6}, {'G', 4.7e-6}, {'F', 3.9e-6},
                               {'E', 2.7e-6}, {'D', 1.5e-6}, {'C', 8.2e-7}, {'B', 6.8e-8}, {'A', 1e-9}};
constexpr Threshold kCrh2[] = {{'N', 6.8e-6}, {'M', 4.7e-6}, {'L', 3.9e-6}, {'K', 2.7e-6}, {'J', 2e-6},
                               {'I', 8.2e-7}, {'H', 5.6e-7}, {'G', 3.9e-7}, {'F', 2.7e-7}, {'E', 1.8e-7},
                               {'D', 1.2e-7}, {'C', 8.2e-8}, {'B', 3.9e-8}, {'A', 1e-9}};
constexpr Threshold kCrh3[] = {{'P', 6.8e-6}, {'O', 3.9e-6}, {'N', 2.7e-6}, {'M', 2e-6},   {'L', 1.5e-6}, {'K', 1e-6},
                               {'J', 6.8e-7}, {'I', 3.9e-7}, {'H', 2.7e-7}, {'G', 1.5e-7}, {'F', 8.2e-8}, {'E', 6.8e-8},
                               {'D', 3.9e-8}, {'C', 1.8e-8}, {'B', 1e-8},   {'A', 1e-9}};
constexpr Threshold kCrh4[] = {{'N', 3.9e-6}, {'M', 3e-6},   {'L', 1.8e-6}, {'K', 1.5e-6}, {'J', 8.2e-7},
                               {'I', 6.8e-7}, {'H', 2.7e-7}, {'G', 1.8e-7}, {'F', 1.5e-7}, {'E', 5.6e-8},
                               {'D', 2.7e-8}, {'C', 1.8e-8}, {'B', 1.5e-8}, {'A', 1e-9}};
constexpr Threshold kCrh5[] = {{'M', 1.5e-6}, {'L', 1.2e-6}, {'K', 6.8e-7}, {'J', 3.9e-7}, {'I', 2.7e-7},
                               {'H', 1.8e-7}, {'G', 1.5e-7}, {'F', 8.2e-8}, {'E', 4.7e-8}, {'D', 1.8e-8},
                               {'C', 1.5e-8}, {'B', 6.8e-9}, {'A', 1e-9}};

struct DashList {
    PartFamily family;
    int dash;
    std::span<const Threshold> thresholds;
};

// Each pair of family and dash digit appears once, and the spans point at the arrays above without
// copying them. A new list needs a row here to be found.
constexpr DashList kLists[] = {
    {PartFamily::Chs, 1, kChs1}, {PartFamily::Chs, 2, kChs2}, {PartFamily::Chs, 3, kChs3}, {PartFamily::Crh, 1, kCrh1},
    {PartFamily::Crh, 2, kCrh2}, {PartFamily::Crh, 3, kCrh3}, {PartFamily::Crh, 4, kCrh4}, {PartFamily::Crh, 5, kCrh5},
};

} // namespace

char FootprintCaseLetter(PartFamily family, int dashDigit, double farads)
{
    for (const DashList& list : kLists) {
        if (list.family != family || list.dash != dashDigit)
            continue;
        for (const Threshold& threshold : list.thresholds)
            if (farads >= threshold.farads * (1 - kSameValue))
                return threshold.letter;
    }
    return ' ';
}

std::string GetFootprintName(PartFamily family, int dashDigit, std::string_view valueText, int footprintChoice)
{
    double farads = 0;
    // `farads` is used only when the parse reports 1; other results skip the lookup, so the name
    // ends in a blank, as in "Vertical_ ".
    const char letter =
        ParseSpiceValue(std::string(valueText), farads) == 1 ? FootprintCaseLetter(family, dashDigit, farads) : ' ';
    return std::string(footprintChoice == 0 ? "Horizontal_" : "Vertical_") + letter;
}

} // namespace browser::components
