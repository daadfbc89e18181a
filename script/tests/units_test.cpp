// Units of vectors through expressions, with and without the unit rules of the
// install root.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "script/script.h"

using namespace script;

namespace {

// Checks how units travel through expressions and how printunits words the result. SetUp makes
// three vectors with units and one scale in a new plot; units_of then assigns an expression to r
// and returns the printed line. Rules are loaded only by a test that calls load_rules, so the
// others see plain combinations.
class Units : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* line :
             {"setplot new", "compose t values 0 1 2", "compose v values 1 2 3", "compose i values 1 1 1",
              "compose f values 1 2 3", "setunits v volts", "setunits i amperes", "setunits f hertz"})
            cp_evloop(line);
    }

    std::string units_of(const std::string& expr)
    {
        cp_evloop("let r = " + expr);
        // Cleared after the let, so anything the assignment printed is not part of the result.
        sink.transcript.clear();
        cp_evloop("printunits r");
        return sink.transcript;
    }

    void load_rules()
    {
        // A failed ASSERT leaves only this helper; the calling test goes on and fails in its
        // comparisons.
        ASSERT_TRUE(unit_rules().LoadUnitRules(std::filesystem::path(KORVALEN_ROOT_DIR) / "pv").loaded);
    }

    StringSink sink;
    ScriptSession session{&sink};
};

TEST_F(Units, RulesNameDerivedUnits)
{
    load_rules();
    EXPECT_EQ(units_of("v/i"), "r units = ohms\n");
    EXPECT_EQ(units_of("v*i"), "r units = watts\n");
    // The root halves each power: volts squared over hertz squared becomes volts / hertz.
    EXPECT_EQ(units_of("sqrt(v*v/(f*f))"), "r units = volts / hertz\n");
}

TEST_F(Units, WithoutRulesUnitsShowAsCombined)
{
    EXPECT_EQ(units_of("v/i"), "r units = volts / ampere\n");
    EXPECT_EQ(units_of("v/v"), "r units = \n");
    EXPECT_EQ(units_of("v-i"), "r units = unknown\n");
    EXPECT_EQ(units_of("sqrt(v)"), "r units = sqrt(volts)\n");
    EXPECT_EQ(units_of("v^(-1)"), "r units = 1 / volt\n");
}

// Powers of 32 and more kept their sign only below 32 once.
TEST_F(Units, LargeWholePowersStayPositive)
{
    cp_evloop("let r = v^40");
    const ScriptVector* r = vec_get("r");
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->units, nullptr);
    // The numerator holds one entry for each power.
    EXPECT_EQ(r->units->term().numerator.size(), 40u);
    EXPECT_TRUE(r->units->term().denominator.empty());
}

} // namespace
