/*
 * Checks how a listing's printed names are turned into client names and found again, and which
 * unit code and category bits a name gets. Each test walks a table of cases with non-fatal
 * expectations and adds the name to the failure text, so one wrong case does not hide the others.
 * The helpers are called directly, with no listing file or reader.
 */
#include "filters/pellmark/listing_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace filters;

TEST(ListingNames, DeviceParameterNamesTurnBothWays)
{
    struct Case {
        const char* printed;
        const char* client;
    };
    // The parameter moves to the front and the device into parentheses, letters kept as printed; a
    // name that misses part of the form comes back unchanged.
    const Case cases[] = {
        {"@M1[ID]", "ID(M1)"},
        {"@q.x1.q2[ic]", "ic(q.x1.q2)"},
        {"@m1[Vgs]", "Vgs(m1)"},
        {"V(2)", "V(2)"},               // not a device parameter
        {"@M1ID]", "@M1ID]"},           // no '['
        {"@M1[ID", "@M1[ID"},           // no ']'
        {"M1[ID]", "M1[ID]"},           // no '@'
        {"@M1[]", "@M1[]"},             // no parameter
        {"@m1[id]\x08", "@m1[id]\x08"}, // something after the ']'
    };
    for (const Case& c : cases)
        EXPECT_EQ(clientNameForm(c.printed), c.client) << c.printed;

    // Every client form finds its printed name again, in any case; a
    // printed name equal to the asked one comes before a converted one.
    const std::vector<std::string> printed = {"V(2)", "@M1[ID]", "@m1[Vgs]", "@m1[id]\x08", "@x[v]", "v(x)"};
    struct Lookup {
        const char* name;
        const char* found; // nullptr: none
    };
    // "id(m1)" must find "@M1[ID]" and not the entry with a byte after its ']', which has no
    // client form.
    const Lookup lookups[] = {
        {"id(m1)", "@M1[ID]"}, {"VGS(M1)", "@m1[Vgs]"},  {"v(2)", "V(2)"},    {"@m1[id]\x08", "@m1[id]\x08"},
        {"V(X)", "v(x)"},      {"@M1[vgs]", "@m1[Vgs]"}, {"id(m2)", nullptr}, {"", nullptr},
    };
    for (const Lookup& l : lookups) {
        const std::string* found = findPrintedName(printed, l.name);
        if (l.found == nullptr)
            EXPECT_EQ(found, nullptr) << l.name;
        else
            EXPECT_TRUE(found != nullptr && *found == l.found) << l.name;
    }
    // Only a hit is asked for, not the same entry: "@x[v]" turns into "v(x)", which is itself
    // printed and wins.
    for (const std::string& name : printed)
        EXPECT_NE(findPrintedName(printed, clientNameForm(name)), nullptr) << name;
}

TEST(ListingNames, UnitCodesAndCategories)
{
    struct Case {
        const char* name;
        std::int32_t unit;
        std::uint32_t bits;
    };
    using namespace listing_category;
    // DB takes its code from its argument: 21 for V(3), 20 for i(v1), 19 for GAIN. MAG keeps its
    // argument's own code. A prefix up to ':' leaves the code alone and adds the Subcircuits bit.
    const Case cases[] = {
        {"TIME", 3, Other},
        {"frequency", 4, Other},
        {"ONOISE", 0, Other},
        {"inoise", 0, Other},
        {"V(2)", 2, Voltages},
        {"VP(2)", 24, Other},
        {"VDB(2)", 21, Other},
        {"I(VIN)", 1, Currents},
        {"IP(VIN)", 24, Other},
        {"IDB(VIN)", 20, Other},
        {"DB(V(3))", 21, Other},
        {"db(i(v1))", 20, Other},
        {"DB(@Q1[I])", 20, Other},
        {"DB(GAIN)", 19, Other},
        {"PHASE(V(3))", 24, Other},
        {"PH(V(3))", 24, Other},
        {"P(R1)", 7, Powers},
        {"@R1[P]", 7, Powers},
        {"@Q1[I]", 1, Currents},
        {"MAG(I(V1))", 1, Currents},
        {"MAG(V(1))", 2, Voltages},
        {"X1:V(3)", 2, Voltages | Subcircuits},
        {"X1:GAIN", 0, Other | Subcircuits},
        {"x1:x2:i(r1)", 1, Currents | Subcircuits},
        {"@M1[ID]", 0, Other},
        {"OUT", 0, Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(listingUnitCode(c.name), c.unit) << c.name;
        EXPECT_EQ(listingCategoryBits(c.name), c.bits) << c.name;
    }
}

} // namespace
