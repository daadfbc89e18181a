// The corpus of ngspice decks (tests/data/ngspice_corpus) and its list of
// pending decks, shared by the test that runs the decks which agree with
// ngspice and the one that checks that the pending decks still differ.
//
// pending.txt holds one line per deck that does not agree yet,
// "deck.cir: why", and comments after '#'. Its decks are not run with the
// others; a pending deck that agrees fails the second test, so the list can
// only shrink.
#pragma once

#include "testsupport/deck_agreement.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace corpustest {

namespace fs = std::filesystem;

inline const fs::path kCorpusFolder = fs::path(KORVALEN_TEST_DATA) / "ngspice_corpus";
inline const fs::path kPendingList = kCorpusFolder / "pending.txt";

// Decks run side by side: each run is mostly waiting for its programs.
constexpr unsigned kDecksAtOnce = 3;

struct PendingDeck {
    std::string deck;
    std::string reason;
};

// The decks of the corpus, by name.
inline std::vector<std::string> corpusDecks()
{
    std::vector<std::string> decks;
    for (const fs::directory_entry& entry : fs::directory_iterator(kCorpusFolder))
        if (entry.is_regular_file() && entry.path().extension() == ".cir")
            decks.push_back(entry.path().filename().string());
    std::sort(decks.begin(), decks.end());
    return decks;
}

// The pending list; a line that is not "deck.cir: reason" goes to `problems`.
inline std::vector<PendingDeck> readPendingList(std::vector<std::string>& problems)
{
    std::vector<PendingDeck> pending;
    std::ifstream in(kPendingList);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        const std::size_t colon = line.find(':');
        const std::size_t start = line.find_first_not_of(" \t");
        const std::size_t reasonStart = colon == std::string::npos ? colon : line.find_first_not_of(" \t", colon + 1);
        if (colon == std::string::npos || reasonStart == std::string::npos) {
            problems.push_back("pending.txt line " + std::to_string(number) + " is not \"deck.cir: reason\": " + line);
            continue;
        }
        std::string deck = line.substr(start, colon - start);
        deck.erase(deck.find_last_not_of(" \t") + 1);
        pending.push_back({deck, line.substr(reasonStart)});
    }
    return pending;
}

inline bool isPending(const std::vector<PendingDeck>& pending, const std::string& deck)
{
    return std::any_of(pending.begin(), pending.end(), [&](const PendingDeck& p) { return p.deck == deck; });
}

// Every deck through the launcher and ngspice, kDecksAtOnce at a time, each
// in a scratch folder and a mailbox scope of its own: the differences of
// each deck.
inline std::map<std::string, std::vector<std::string>> compareDecks(const std::vector<std::string>& decks,
                                                                    const std::string& tag)
{
    std::vector<std::vector<std::string>> results(decks.size());
    std::atomic<std::size_t> next{0};
    const fs::path scratch = fs::temp_directory_path() / ("ngspice-corpus-" + tag + "-" + std::to_string(::getpid()));
    const auto work = [&] {
        for (std::size_t k = next++; k < decks.size(); k = next++) {
            deckcheck::DeckSetup setup;
            setup.corpus = kCorpusFolder;
            setup.scratch = scratch / fs::path(decks[k]).stem();
            setup.installRoot = KORVALEN_ROOT_DIR;
            setup.scope = "nc-" + tag.substr(0, 4) + "-" + std::to_string(::getpid()) + "-" + std::to_string(k);
            results[k] = deckcheck::compareDeck(setup, decks[k]);
        }
    };
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < kDecksAtOnce; ++w)
        workers.emplace_back(work);
    for (std::thread& w : workers)
        w.join();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    std::map<std::string, std::vector<std::string>> byDeck;
    for (std::size_t k = 0; k < decks.size(); ++k)
        byDeck[decks[k]] = std::move(results[k]);
    return byDeck;
}

inline std::string joinedDifferences(const std::vector<std::string>& differences)
{
    std::string text;
    for (const std::string& d : differences)
        text += "\n  - " + d;
    return text;
}

} // namespace corpustest
