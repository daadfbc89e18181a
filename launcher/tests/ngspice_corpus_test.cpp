// The ngspice corpus: decks in ngspice's dialect, written for this test
// (command-block loops, measurements of every kind, alter and alterparam,
// noise with and without sqrnoise, probe, parameters in every quoting,
// binned and VDMOS models, XSPICE devices, library sections, subcircuits
// with parameters, user functions), each run through `Marriks -automode
// -nographics -runspice` and through `ngspice -b`. Every value ngspice
// prints and every vector of its raw files must be what the suite gives
// (testsupport/deck_agreement.h says how they are compared); a deck that
// fails in the suite where ngspice runs it fails the test, and so does any
// error or warning of the suite's that ngspice does not give.
//
// The decks listed in pending.txt do not agree yet; they are checked by
// ngspice_corpus_pending_test.cpp, which fails once one of them agrees.
#include "launcher/tests/ngspice_corpus_support.h"

#include <set>

namespace {

using namespace corpustest;

constexpr std::size_t kLeastDecks = 30;

TEST(NgspiceCorpus, HoldsEnoughDecksAndAListOfThePendingOnes)
{
    const std::vector<std::string> decks = corpusDecks();
    EXPECT_GE(decks.size(), kLeastDecks) << "the corpus folder: " << kCorpusFolder;
    ASSERT_TRUE(fs::exists(kPendingList)) << kPendingList;
    std::vector<std::string> problems;
    const std::vector<PendingDeck> pending = readPendingList(problems);
    EXPECT_TRUE(problems.empty()) << joinedDifferences(problems);
    std::set<std::string> seen;
    for (const PendingDeck& p : pending) {
        EXPECT_TRUE(std::find(decks.begin(), decks.end(), p.deck) != decks.end())
            << "pending.txt names a deck that is not in the corpus: " << p.deck;
        EXPECT_TRUE(seen.insert(p.deck).second) << "pending.txt names " << p.deck << " twice";
    }
}

TEST(NgspiceCorpus, DecksGiveWhatNgspiceGives)
{
    std::vector<std::string> problems;
    const std::vector<PendingDeck> pending = readPendingList(problems);
    std::vector<std::string> decks;
    for (const std::string& deck : corpusDecks())
        if (!isPending(pending, deck))
            decks.push_back(deck);
    ASSERT_FALSE(decks.empty()) << "every deck of the corpus is pending";
    for (const auto& [deck, differences] : compareDecks(decks, "agree")) {
        if (!differences.empty())
            ADD_FAILURE() << deck << " does not give what ngspice gives:" << joinedDifferences(differences);
    }
}

} // namespace
