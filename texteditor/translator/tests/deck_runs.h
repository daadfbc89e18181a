// Decks run as the translator's tests compare them: through ngspice in
// batch mode, in its own dialect or in its PSpice compatibility mode (a
// start-up file in the deck's folder sets ngbehavior=ps), and through the
// suite's launcher in automatic mode, as a user runs a translated netlist.
// Each run has a folder of its own under the test's scratch folder, with
// the deck and the files it includes.
#pragma once

#include "testsupport/deck_agreement.h"
#include "testsupport/event_wait.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace translatortest {

namespace fs = std::filesystem;

// A file beside a deck: its name and its text.
struct DeckFile {
    std::string name;
    std::string text;
};

struct DeckRun {
    std::map<std::string, double> values; // the last value printed under each name
    bool failed = false;                  // the run reported an error or did not end well
    std::string log;                      // what it printed (the suite: its listing too)
};

// A fresh folder for the run `name` holding deck.cir and the files.
inline fs::path PrepareDeckFolder(const std::string& name, const std::string& deck, const std::vector<DeckFile>& files)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("deck_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "deck.cir", std::ios::binary) << deck;
    for (const DeckFile& file : files)
        std::ofstream(folder / file.name, std::ios::binary) << file.text;
    return folder;
}

// The real values a text prints, the last of each name.
inline std::map<std::string, double> LastPrintedValues(const std::string& text)
{
    std::map<std::string, double> values;
    for (const auto& [name, printed] : deckcheck::printedValues(text))
        if (!printed.empty())
            values[name] = printed.back().value.real();
    return values;
}

inline DeckRun RunDeckInNgspice(const std::string& name, const std::string& deck, const std::vector<DeckFile>& files,
                                bool compatibility)
{
    const fs::path folder = PrepareDeckFolder(name, deck, files);
    std::ofstream(folder / ".spiceinit") << (compatibility ? "set ngbehavior=ps\n" : "");
    platform::StartOptions options;
    options.environment = {{"HOME", folder.string()}};
    const deckcheck::ProgramRun run = deckcheck::runBounded("ngspice", {"-b", "deck.cir"}, folder, "ngspice",
                                                            korvalen::test::kEventCeilingMs, options);
    DeckRun result;
    result.log = run.output + run.errors;
    result.values = LastPrintedValues(run.output);
    result.failed = !run.ended || !deckcheck::problemLines(result.log, deckcheck::ProblemKind::Errors).empty();
    return result;
}

inline DeckRun RunDeckInSuite(const std::string& name, const std::string& deck, const std::vector<DeckFile>& files)
{
    const fs::path folder = PrepareDeckFolder(name, deck, files);
    // A mailbox scope of the run's own.
    const std::string scope =
        "tr" + std::to_string(::getpid()) + "-" + std::to_string(std::hash<std::string>()(name) % 1000000);
    platform::StartOptions options;
    options.environment = {
        {"KORVALEN_SESSION", scope}, {"Marriksdir", KORVALEN_ROOT_DIR}, {"QT_QPA_PLATFORM", "offscreen"}};
    const deckcheck::ProgramRun run = deckcheck::runBounded(
        std::string(KORVALEN_ROOT_DIR) + "/Marriks", {"-automode", "-nographics", "-runspice", "deck.cir"}, folder,
        "marriks", korvalen::test::kEventCeilingMs, options);
    std::ifstream listing(folder / "deck.out", std::ios::binary);
    const std::string listed((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
    DeckRun result;
    result.log = run.output + run.errors + listed;
    result.values = LastPrintedValues(listed);
    result.failed = !run.ended || run.exitCode != 0;
    // The launcher's closing line counts the errors, even none.
    for (const std::string& line : deckcheck::problemLines(run.errors + listed, deckcheck::ProblemKind::Errors))
        result.failed = result.failed || line.rfind("marriks: ", 0) != 0;
    return result;
}

// Every value of want is in got, within the relative tolerance (and 1e-12
// absolute, round-off around zero).
inline void ExpectSameValues(const std::map<std::string, double>& want, const std::map<std::string, double>& got,
                             double relative)
{
    for (const auto& [name, value] : want) {
        SCOPED_TRACE(name);
        const auto found = got.find(name);
        ASSERT_NE(found, got.end());
        EXPECT_NEAR(found->second, value, relative * std::fabs(value) + 1e-12);
    }
}

} // namespace translatortest
