// The error box of an engine run that failed: what failed, and the first
// error of the run's listing (bounded, control bytes escaped); through the
// launcher's text and through Marriks itself on a deck ngspice refuses.
#include "launcher/error_file.h"
#include "testsupport/deck_agreement.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(EngineFailureText, WhatFailedAndTheListingsFirstError)
{
    const std::string what = "The simulation of /p/amp.ckt ended with errors.";
    const std::string detailed = "Error on line 4 or its substitute:\n.tran 1u\nTSTOP is invalid";
    const std::string longError = "Error: " + std::string(500, 'x');
    // A character of two bytes across the bound: the cut goes before it.
    const std::string straddling = "Error: " + std::string(launcher::kShownListingErrorLength - 8, 'y') + "\xc3\xa9z";
    const struct {
        const char* what;
        std::string listing;
        std::vector<std::string> errors;
        std::string text;
    } cases[] = {
        {"no listing", "", {}, what + "\nNo listing was written."},
        {"no error listed", "/p/amp.out", {}, what + "\nThe listing /p/amp.out names no error."},
        {"the first error with its details", "/p/amp.out", {detailed, "Error: the second"}, what + "\n" + detailed},
        {"control bytes",
         "/p/amp.out",
         {"Error on line 2:\n.foo \x1b[2J\x07"},
         what + "\nError on line 2:\n.foo \\x1b[2J\\x07"},
        {"a long error",
         "/p/amp.out",
         {longError},
         what + "\n" + longError.substr(0, launcher::kShownListingErrorLength) + "..."},
        {"a character at the bound",
         "/p/amp.out",
         {straddling},
         what + "\n" + straddling.substr(0, launcher::kShownListingErrorLength - 1) + "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(launcher::EngineFailureText(what, c.listing, c.errors), c.text) << c.what;
}

// A deck that ngspice refuses, run by Marriks without windows: its message
// (on standard error where no window can show it) says the run failed and
// gives the listing's first error.
TEST(EngineFailureBox, ADeckTheEngineRefusesNamesItsFirstError)
{
    const fs::path folder = fs::path(::testing::TempDir()) / "engine_failure";
    fs::create_directories(folder);
    std::ofstream(folder / "bad.cir") << "bad deck\nV1 1 0 1\nR1 1 0 1k\n.tran 1u\n.end\n";
    const deckcheck::ProgramRun run =
        deckcheck::runBounded(std::string(KORVALEN_ROOT_DIR) + "/Marriks",
                              {"-automode", "-nographics", "-runspice", "-uniquebill", (folder / "bad.cir").string()},
                              folder, "marriks", korvalen::test::kEventCeilingMs);
    ASSERT_TRUE(run.ended) << run.errors;
    EXPECT_EQ(run.exitCode, 4) << run.errors;
    const std::string box = "Marriks Error Message: The simulation of " + (folder / "bad.ckt").string() +
                            " ended with errors.\nError on line 4 or its substitute:\n.tran 1u\nTSTOP is invalid";
    EXPECT_NE(run.errors.find(box), std::string::npos) << run.errors;
}

} // namespace
