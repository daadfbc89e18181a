// The pending decks of the ngspice corpus (pending.txt): each still differs
// from ngspice. One that agrees fails here, so that it leaves the list and
// joins the decks that ngspice_corpus_test.cpp holds to agreement.
#include "launcher/tests/ngspice_corpus_support.h"

namespace {

using namespace corpustest;

TEST(NgspiceCorpusPending, EveryPendingDeckStillDiffers)
{
    std::vector<std::string> problems;
    const std::vector<PendingDeck> pending = readPendingList(problems);
    std::vector<std::string> decks;
    for (const PendingDeck& p : pending)
        if (fs::exists(kCorpusFolder / p.deck))
            decks.push_back(p.deck);
    if (decks.empty())
        return; // nothing is pending: the list is as short as it gets
    for (const auto& [deck, differences] : compareDecks(decks, "pend")) {
        if (differences.empty())
            ADD_FAILURE() << deck << " now gives what ngspice gives: remove it from " << kPendingList;
        else if (differences.front().find("(the deck is wrong)") != std::string::npos)
            ADD_FAILURE() << deck << " cannot be compared:" << joinedDifferences(differences);
    }
}

} // namespace
