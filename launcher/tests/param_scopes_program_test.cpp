// Subcircuit scopes and parameters through the programs a user runs: each
// deck goes through Marriks (the preprocessor, then the engine) and through
// the engine alone, and both listings print the values `ngspice -b` prints
// for the same deck (written beside each case).
#include "testsupport/deck_agreement.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What ngspice prints for a name, in order.
struct Printed {
    // Looked up exactly as written here, parentheses and lower case included, among the names
    // parsed from the listing.
    const char* name;
    // One entry for each time the deck prints the name: the alterparam case has two, before and
    // after the change.
    std::vector<double> values;
};

// One deck with its expected values. The same case is run through both routes, so the expectations
// hold for the launcher and the engine alike.
struct ScopeCase {
    // Becomes part of a path, so it must be unique among the cases and valid as a folder name.
    const char* tag; // the case's folder
    const char* construct;
    const char* deck;
    std::vector<Printed> ngspice;
};

// Two sections that define a LEAF, a model and a parameter of the same names.
const char* const kCellSections = ".lib small\n.param rleaf=1k\n.subckt LEAF a b\nR1 a b {rleaf}\n.ends\n"
                                  ".model dleaf D(IS=1e-14)\n.endl small\n"
                                  ".lib large\n.param rleaf=3k\n.subckt LEAF a b\nR1 a b {rleaf*2}\n.ends\n"
                                  ".model dleaf D(IS=1e-12 N=1.2)\n.endl large\n";

// The resistances make a wrong scope show in the voltage. In "namesakes" 1mA through 4k||4k gives
// 2 V and through 2k||2k gives 1 V; if SUB2 took SUB1's inner SUB, 4k||2k would give 1.33 V. In
// "sections" v(3) is 1mA through the top-level 7k LEAF, which the library's LEAFs must not
// replace. In "params_inside" A*B is 6k, so v(2) is 1/7 V, where the defaults (2k) would give 1/3
// V. In "alterparam" the new 3k gives 1/4 V, and inside P2 with g=2 it gives 6k and 1/7 V.
const ScopeCase kCases[] = {
    {"namesakes",
     "a definition inside another takes no namesake's place in another parent",
     "nested scopes\nI1 1 0 -1mA\nX1 1 0 SUB1\nI2 2 0 -1mA\nX2 2 0 SUB2\n"
     ".subckt SUB1 a b\n.subckt SUB a b\nR1 a b 4k\n.ends\nX1 a b SUB\nR1 a b 4k\n.ends\n"
     ".subckt SUB2 a b\n.subckt SUB a b\nR1 a b 2k\n.ends\nX1 a b SUB\nR1 a b 2k\n.ends\n"
     ".op\n.print op v(1) v(2)\n.end\n",
     {{"v(1)", {2.0}}, {"v(2)", {1.0}}}},
    {"sections",
     "library sections read inside subcircuits belong to them",
     "library sections inside subcircuits\nI1 1 0 -1mA\nX1 1 0 S1\nI2 2 0 -1mA\nX2 2 0 S2\nI3 3 0 -1mA\n"
     "X3 3 0 LEAF\n.subckt LEAF a b\nR1 a b 7k\n.ends\n"
     ".subckt S1 a b\n.lib 'cells.lib' small\nX1 a b LEAF\nD1 a b dleaf\n.ends\n"
     ".subckt S2 a b\n.lib 'cells.lib' large\nX1 a b LEAF\nD1 a b dleaf\n.ends\n"
     ".control\nop\nprint v(1) v(2) v(3)\n.endc\n.end\n",
     {{"v(1)", {6.294408e-01}}, {"v(2)", {6.397074e-01}}, {"v(3)", {7.0}}}},
    {"params_inside",
     "a subcircuit with parameters called inside one without",
     "parameterised subcircuit inside another\nV1 1 0 1\nX1 1 2 OUTER\nR2 2 0 1k\n"
     ".subckt INNER a b PARAMS: A=1k B=2\nR1 a b {A*B}\n.ends\n"
     ".subckt OUTER a b\nX_U1 a b INNER PARAMS: A=2k B=3\n.ends\n.op\n.print op v(2)\n.end\n",
     {{"v(2)", {1.428571e-01}}}},
    {"alterparam",
     "alterparam of a subcircuit's parameter, also of a namesake inside a subcircuit with parameters",
     "alterparam of subcircuit parameters\nV1 1 0 1\nX1 1 2 DIV\nR2 2 0 1k\nV3 3 0 1\nX3 3 4 P2 g=2\nR4 4 0 1k\n"
     ".subckt DIV a b rint1=1k\nR1 a b {rint1}\n.ends\n"
     ".subckt P2 a b g=1\n.subckt DIV a b rint1=4k\nR1 a b {rint1*g}\n.ends\nX1 a b DIV\n.ends\n"
     ".control\nop\nprint v(2) v(4)\nalterparam DIV rint1 = 3k\nreset\nop\nprint v(2) v(4)\n.endc\n.end\n",
     {{"v(2)", {5.0e-01, 2.5e-01}}, {"v(4)", {1.111111e-01, 1.428571e-01}}}},
};

enum class Route { Launcher, EngineAlone };

// Both programs get the bare name deck.cir, which the test has written into `folder`. The time
// ceiling turns a hang into a run that has not ended, which the caller checks.
deckcheck::ProgramRun runDeck(Route route, const fs::path& folder)
{
    const std::string root = KORVALEN_ROOT_DIR;
    if (route == Route::Launcher)
        return deckcheck::runBounded(root + "/Marriks", {"-automode", "-nographics", "-runspice", "deck.cir"}, folder,
                                     "marriks", korvalen::test::kEventCeilingMs);
    return deckcheck::runBounded(root + "/sm/Tessaly4", {"-automode", "-nographics", "deck.cir"}, folder, "engine",
                                 korvalen::test::kEventCeilingMs);
}

std::string fileText(const fs::path& path)
{
    // A file that cannot be opened yields an empty text rather than an exception, so a missing
    // deck.out shows up later as a value that is not printed.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each value ngspice prints for a name against the last ones the listing
// prints for it (a listing also prints an operating point in sections of
// its own before), within what ngspice's seven digits say.
void expectNgspicesValues(const std::string& listing, const std::vector<Printed>& ngspice)
{
    const auto printed = deckcheck::printedValues(listing);
    for (const Printed& p : ngspice) {
        const auto found = printed.find(p.name);
        // ASSERT leaves just this helper; the calling loop goes on with the next route or case.
        ASSERT_TRUE(found != printed.end()) << p.name << " is not printed:\n" << listing;
        const std::vector<deckcheck::PrintedValue>& values = found->second;
        ASSERT_GE(values.size(), p.values.size()) << p.name << "\n" << listing;
        // Aligns the expected values with the end of the list: with two expected and three
        // printed, first is 1 and entries 1 and 2 are compared. The size check above keeps this
        // unsigned subtraction from wrapping around.
        const std::size_t first = values.size() - p.values.size();
        for (std::size_t i = 0; i < p.values.size(); ++i)
            EXPECT_NEAR(values[first + i].value.real(), p.values[i], 1e-6 * std::max(1.0, std::fabs(p.values[i])))
                << p.name << " #" << i << "\n"
                << listing;
    }
}

TEST(ParamScopesProgram, LauncherAndEngineGiveNgspicesValues)
{
    for (const ScopeCase& c : kCases) {
        for (const Route route : {Route::Launcher, Route::EngineAlone}) {
            const char* routeName = route == Route::Launcher ? "launcher" : "engine";
            SCOPED_TRACE(std::string(c.construct) + ", through the " + routeName);
            // Each case and route has its own folder, so the engine's check cannot read a listing
            // that the launcher left.
            const fs::path folder = fs::path(::testing::TempDir()) / "param_scopes" / c.tag / routeName;
            // A deck.out from an earlier test run would otherwise satisfy the checks even if the
            // program wrote nothing.
            fs::remove_all(folder);
            fs::create_directories(folder);
            // The temporary streams are destroyed at the end of their statements, which flushes
            // and closes both files before the program starts.
            std::ofstream(folder / "deck.cir") << c.deck;
            std::ofstream(folder / "cells.lib") << kCellSections;
            const deckcheck::ProgramRun run = runDeck(route, folder);
            // Checked before the exit code, which says something about the deck just when the
            // program has come to its own end.
            ASSERT_TRUE(run.ended) << run.errors;
            EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
            const std::string listing = fileText(folder / "deck.out");
            EXPECT_EQ(deckcheck::problemLines(listing, deckcheck::ProblemKind::Errors), std::vector<std::string>{})
                << listing;
            expectNgspicesValues(listing, c.ngspice);
        }
    }
}

} // namespace
