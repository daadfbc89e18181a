// One engine for a Monte Carlo batch: the feed's answers say what became of
// each case; a batch's cases go to one engine, or each to an engine of its
// own when the engine takes no feed; and through the real engine a batch's
// files are byte for byte those of the batch run one engine per case, a
// case that fails in the middle included; a case handed behind the running
// one is followed in turn.
#include "launcher_test_support.h"

#include "engine/engine_options.h"
#include "launcher/batch_engine.h"
#include "launcher/tool_launch.h"

#include <sys/socket.h>

#include <algorithm>
#include <map>

using namespace launchertest;
using launcher::BatchEngine;
using launcher::FedCase;

namespace {

// The engine's side of a feed, played by the test: the answer is sent in
// the pieces given, and the engine's end may close after them.
TEST(BatchEngineTest, TheAnswerSaysWhatBecameOfTheCase)
{
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        bool engineEnds;
        FedCase became;
        int exitStatus;
    };
    const std::vector<Case> cases = {
        {"a good run", {"0\n"}, false, FedCase::Answered, 0},
        {"a run with errors, in two pieces", {"1", "\n"}, false, FedCase::Answered, 1},
        {"a case left to an engine of its own", {"apart\n"}, false, FedCase::Apart, 0},
        {"no answer of an engine", {"what?\n"}, false, FedCase::EngineGone, 0},
        {"an engine that ended without an answer", {}, true, FedCase::EngineGone, 0},
        {"an engine that ended in the middle of its answer", {"1"}, true, FedCase::EngineGone, 0},
    };
    constexpr pid_t kEngine = 4242;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchEngine feed;
        std::string error;
        const int engineEnd = feed.openFeed(error);
        ASSERT_GE(engineEnd, 0) << error;
        feed.attach(kEngine);
        EXPECT_TRUE(feed.feeds(kEngine));
        EXPECT_FALSE(feed.feeds(kEngine + 1));
        ASSERT_TRUE(feed.hand("/w/proj", {"-automode", "amp/L1C1.cir"}));
        // The engine is handed the case as a standby engine its run.
        const std::string handed = engine::standbyRunText({"/w/proj", {"-automode", "amp/L1C1.cir"}});
        std::string read(handed.size(), '\0');
        ASSERT_EQ(::recv(engineEnd, read.data(), read.size(), MSG_WAITALL), static_cast<ssize_t>(read.size()));
        EXPECT_EQ(read, handed);
        EXPECT_EQ(feed.poll(), FedCase::Running);
        for (const std::string& piece : c.pieces) {
            ASSERT_EQ(::send(engineEnd, piece.data(), piece.size(), MSG_NOSIGNAL), static_cast<ssize_t>(piece.size()));
            if (&piece != &c.pieces.back()) {
                EXPECT_EQ(feed.poll(), FedCase::Running);
            }
        }
        if (c.engineEnds)
            ::close(engineEnd);
        EXPECT_EQ(feed.poll(), c.became);
        EXPECT_EQ(feed.poll(), c.became) << "asked again";
        EXPECT_EQ(feed.casesAnswered(), c.became == FedCase::EngineGone ? 0u : 1u);
        if (c.became == FedCase::Answered) {
            EXPECT_EQ(feed.exitStatus(), c.exitStatus);
        }
        // An engine gone takes no further case.
        EXPECT_EQ(feed.feeds(kEngine), c.became != FedCase::EngineGone);
        if (c.became == FedCase::EngineGone) {
            EXPECT_FALSE(feed.hand("/w/proj", {"-automode", "amp/L1C2.cir"}));
        }
        if (!c.engineEnds)
            ::close(engineEnd);
    }
}

// A case handed while one runs waits behind it: the engine may answer
// both at once, and the second answer is the case behind's once it is
// followed. A case behind one with errors is skipped by the engine and
// handed again here, and no case goes behind it until then; the feed's
// stop tells whether the case behind may yet be made.
TEST(BatchEngineTest, ACaseHandedBehindIsFollowedInTurn)
{
    constexpr pid_t kEngine = 4243;
    BatchEngine feed;
    std::string error;
    const int engineEnd = feed.openFeed(error);
    ASSERT_GE(engineEnd, 0) << error;
    feed.attach(kEngine);
    const auto handed = [&](const char* netlist) {
        const std::string text = engine::standbyRunText({"/w/proj", {"-automode", netlist}});
        std::string read(text.size(), '\0');
        return ::recv(engineEnd, read.data(), read.size(), MSG_WAITALL) == static_cast<ssize_t>(read.size()) &&
               read == text;
    };
    const auto answer = [&](const std::string& text) {
        return ::send(engineEnd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    };
    ASSERT_TRUE(feed.hand("/w/proj", {"-automode", "amp/L1C1.cir"}));
    ASSERT_TRUE(feed.hand("/w/proj", {"-automode", "amp/L1C2.cir"}));
    EXPECT_TRUE(feed.caseBehind());
    EXPECT_FALSE(feed.hand("/w/proj", {"-automode", "amp/L1C3.cir"})) << "a second case behind";
    ASSERT_TRUE(handed("amp/L1C1.cir"));
    ASSERT_TRUE(handed("amp/L1C2.cir"));
    EXPECT_FALSE(feed.takeBehind()) << "the case followed still runs";
    ASSERT_TRUE(answer("0\n1\n"));
    EXPECT_EQ(feed.poll(), FedCase::Answered);
    EXPECT_EQ(feed.exitStatus(), 0);
    ASSERT_TRUE(feed.takeBehind());
    EXPECT_EQ(feed.poll(), FedCase::Answered) << "its answer came with the one before";
    EXPECT_EQ(feed.exitStatus(), 1);
    EXPECT_EQ(feed.casesAnswered(), 2u);

    // The engine skips the case after the one with errors.
    ASSERT_TRUE(feed.hand("/w/proj", {"-automode", "amp/L1C3.cir"}));
    EXPECT_FALSE(feed.hand("/w/proj", {"-automode", "amp/L1C4.cir"})) << "behind a case the engine skips";
    ASSERT_TRUE(handed("amp/L1C3.cir"));
    ASSERT_TRUE(answer(std::string(engine::kCaseSkippedAnswer) + "\n"));
    EXPECT_EQ(feed.poll(), FedCase::Running);
    ASSERT_TRUE(handed("amp/L1C3.cir")) << "the skipped case is handed again";
    ASSERT_TRUE(feed.hand("/w/proj", {"-automode", "amp/L1C4.cir"}));
    ASSERT_TRUE(handed("amp/L1C4.cir"));
    // Stopped while the case followed runs, the engine makes nothing behind it.
    EXPECT_FALSE(feed.stopHanding());
    char rest = 0;
    EXPECT_EQ(::recv(engineEnd, &rest, 1, 0), 0) << "the feed was not closed for the engine";
    ::close(engineEnd);
}

// A case answered and not yet taken up here still takes a case behind it,
// which the engine goes on to at once; one whose engine is gone takes none.
TEST(BatchEngineTest, AnAnsweredCaseTakesACaseBehindUntilItIsTakenUp)
{
    constexpr pid_t kEngine = 4244;
    BatchEngine feed;
    std::string error;
    const int engineEnd = feed.openFeed(error);
    ASSERT_GE(engineEnd, 0) << error;
    feed.attach(kEngine);
    EXPECT_FALSE(feed.handBehind("/w/proj", {"-automode", "amp/L1C1.cir"})) << "nothing is followed yet";
    ASSERT_TRUE(feed.hand("/w/proj", {"-automode", "amp/L1C1.cir"}));
    ASSERT_EQ(::send(engineEnd, "0\n", 2, MSG_NOSIGNAL), 2);
    EXPECT_EQ(feed.poll(), FedCase::Answered);
    ASSERT_TRUE(feed.handBehind("/w/proj", {"-automode", "amp/L1C2.cir"}));
    EXPECT_FALSE(feed.handBehind("/w/proj", {"-automode", "amp/L1C3.cir"}));
    const std::string first = engine::standbyRunText({"/w/proj", {"-automode", "amp/L1C1.cir"}});
    const std::string second = engine::standbyRunText({"/w/proj", {"-automode", "amp/L1C2.cir"}});
    std::string read(first.size() + second.size(), '\0');
    ASSERT_EQ(::recv(engineEnd, read.data(), read.size(), MSG_WAITALL), static_cast<ssize_t>(read.size()));
    EXPECT_EQ(read, first + second);
    ASSERT_TRUE(feed.takeBehind());
    EXPECT_EQ(feed.poll(), FedCase::Running);
    ::close(engineEnd);
    EXPECT_EQ(feed.poll(), FedCase::EngineGone);
    EXPECT_FALSE(feed.handBehind("/w/proj", {"-automode", "amp/L1C3.cir"}));
}

class BatchEngineRoadTest : public LauncherFixture {
protected:
    void monteCarlo(int lots, int cases)
    {
        launcher::LauncherState& L = launcher::Launcher();
        L.runOptions.monte = 1;
        L.runOptions.lots = lots;
        L.runOptions.cases = cases;
        L.runOptions.include = 0;
        L.runOptions.param = 0;
        controller().LoadRunOptions();
        controller().saveWait = 1;
        controller().Simulate();
        ASSERT_EQ(controller().batchState, launcher::BatchState::MonteCarlo);
        ASSERT_TRUE(passUntil([&] { return controller().batchState == launcher::BatchState::None; }));
    }
    std::vector<std::string> batchEngines() { return readLines(project() / "fake_engine.feeds"); }

    // One batch of 8 cases through the real engine, fed and one engine per
    // case, whose files are compared (see below).
    void batchOfRealEngines(bool goesOn)
    {
        const fs::path engineProgram = root_ / "sm" / "Tessaly4";
        const std::string realEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";
        const auto useEngine = [&](bool takesFeed) {
            fs::remove(engineProgram);
            // An engine that takes no feed ends as one that does not know the option.
            writeFile(engineProgram, std::string("#!/bin/sh\n") +
                                         (takesFeed ? "" : "[ \"$1\" = -casefeed ] && exit 2\n") + "exec '" +
                                         realEngine + "' \"$@\"\n");
            fs::permissions(engineProgram, fs::perms::owner_all);
        };
        launcher::Launcher().options = launcher::opt::UniqueBill;
        launcher::Launcher().runOptions.simPause = goesOn ? 1 : 0;
        setProject("amp.cir", "rc batch\n.tran 10u 1m TOL=3m\nV1 in 0 PULSE(0 1 0 1u 1u 1 2)\nR1 in out 1k TOL=20%\n"
                              "C1 out 0 1u TOL=10%\n.meas tran vout FIND v(out) AT=0.1m\n.end\n");
        std::map<std::string, std::map<std::string, std::string>> roads;
        for (const bool takesFeed : {true, false}) {
            useEngine(takesFeed);
            fs::remove_all(project() / "amp");
            monteCarlo(1, 8);
            launcher::StopOwnEngine(launcher::Launcher(), korvalen::test::kEventCeilingMs);
            std::map<std::string, std::string>& files = roads[takesFeed ? "fed" : "own"];
            for (const auto& entry : fs::directory_iterator(project() / "amp")) {
                const std::string name = entry.path().filename().string();
                std::string text = readFile(entry.path());
                // A raw file's date says when it was written (a failed case's has no plot).
                if (const std::size_t date = text.find("\nDate: ");
                    entry.path().extension() == ".raw" && date != std::string::npos)
                    text.erase(date + 1, text.find('\n', date + 1) - date);
                files[name] = text;
            }
            files["../amp.out"] = readFile(project() / "amp.out");
        }
        const auto& fed = roads["fed"];
        const auto& own = roads["own"];
        const auto names = [](const std::map<std::string, std::string>& files) {
            std::string list;
            for (const auto& [name, text] : files)
                list += name + " ";
            return list;
        };
        ASSERT_EQ(names(fed), names(own));
        for (const auto& [name, text] : own) {
            ASSERT_TRUE(fed.count(name)) << name;
            EXPECT_EQ(fed.at(name), text) << name;
        }
        // The premise: a case failed, and later cases ran well (the last case's
        // listing has become the batch's output).
        const auto failed = [&](int k) {
            const std::string& listing = own.at("L1C" + std::to_string(k) + ".out");
            return listing.find("\nError") != std::string::npos;
        };
        int failedAt = 0;
        int goodAfter = 0;
        for (int k = 1; k < 8 && own.count("L1C" + std::to_string(k) + ".out") != 0; ++k) {
            if (failed(k) && failedAt == 0)
                failedAt = k;
            else if (!failed(k) && failedAt != 0)
                ++goodAfter;
        }
        EXPECT_GT(failedAt, 1) << "no case failed after a good one";
        if (goesOn) {
            EXPECT_GT(goodAfter, 0) << "no good case followed the failed one";
        } else {
            EXPECT_EQ(goodAfter, 0);
            EXPECT_EQ(own.count("L1C" + std::to_string(failedAt + 1) + ".cir"), 0u) << "the batch went on";
        }
    }
};

// The cases go to one engine, each with the arguments an engine of its own
// would have been started with; an engine that takes no feed leaves every
// case to an engine of its own. Either way every case's result is collected.
TEST_F(BatchEngineRoadTest, CasesGoToOneEngineOrEachToItsOwn)
{
    for (const bool takesFeed : {true, false}) {
        SCOPED_TRACE(takesFeed ? "an engine that takes the feed" : "an engine that takes none");
        fs::remove(project() / "fake_engine.log");
        fs::remove(project() / "fake_engine.feeds");
        fs::remove_all(project() / "amp");
        if (!takesFeed)
            ::setenv("FAKE_ENGINE_NO_FEED", "1", 1);
        setProject("amp.cir", "amp\nR1 1 0 1k TOL=5%\nV1 1 0 1\n.end\n");
        monteCarlo(1, 3);
        EXPECT_EQ(engineRunsOnceLogged(4),
                  (std::vector<std::string>{"-automode|amp/L1C1.cir", "-automode|amp/L1C2.cir",
                                            "-automode|amp/L1C3.cir", "-montecarlo=1,3|amp/L1C3.cir"}));
        EXPECT_EQ(batchEngines().size(), takesFeed ? 1u : 0u);
        const std::string listing = readFile(project() / "amp" / "amp.O1");
        EXPECT_EQ(std::count(listing.begin(), listing.end(), '='), 3) << listing;
        EXPECT_NE(readFile(project() / "amp" / "monte.out").find(" 3\t"), std::string::npos);
        launcher::StopOwnEngine(launcher::Launcher(), korvalen::test::kEventCeilingMs);
    }
}

// The batch's engine dies in the middle of the batch: that case is lost, as
// it is with an engine of its own, and the next case starts a new engine.
TEST_F(BatchEngineRoadTest, AnEngineThatDiesGivesTheNextCaseANewOne)
{
    ::setenv("FAKE_ENGINE_DIES", "9", 1);
    ::setenv("FAKE_ENGINE_DIES_ON", "L1C2", 1);
    setProject("amp.cir", "amp\nR1 1 0 1k TOL=5%\nV1 1 0 1\n.end\n");
    monteCarlo(1, 3);
    EXPECT_EQ(engineRunsOnceLogged(4).size(), 4u);
    EXPECT_EQ(batchEngines().size(), 2u);
    EXPECT_TRUE(fs::exists(project() / "amp" / "L1C1.out"));
    EXPECT_FALSE(fs::exists(project() / "amp" / "L1C2.out"));
    const std::string listing = readFile(project() / "amp" / "amp.O1");
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '='), 2) << listing;
}

// A batch stopped while a case runs on the batch's engine: the engine ends
// after that case, and the next batch gets an engine of its own.
TEST_F(BatchEngineRoadTest, AResetBatchLeavesItsEngineToEnd)
{
    setProject("amp.cir", "amp\nR1 1 0 1k TOL=5%\nV1 1 0 1\n.end\n");
    // The second case runs until the test lets it finish, after the reset.
    const fs::path release = project() / "second case may finish";
    ::setenv("FAKE_ENGINE_HOLDS_ON", "L1C2", 1);
    ::setenv("FAKE_ENGINE_RELEASE", release.c_str(), 1);
    launcher::LauncherState& L = launcher::Launcher();
    L.runOptions.monte = 1;
    L.runOptions.lots = 1;
    L.runOptions.cases = 5;
    L.runOptions.include = 0;
    L.runOptions.param = 0;
    controller().LoadRunOptions();
    controller().saveWait = 1;
    controller().Simulate();
    ASSERT_TRUE(passUntil([&] { return engineRuns().size() == 2; }));
    controller().ResetRun();
    writeFile(release, "");
    ASSERT_TRUE(L.engineProcess.waitForExit(korvalen::test::kEventCeilingMs))
        << "the batch's engine did not end with its feed";
    EXPECT_EQ(engineRuns().size(), 2u);
    ::unsetenv("FAKE_ENGINE_HOLDS_ON");
    monteCarlo(1, 2);
    EXPECT_EQ(batchEngines().size(), 2u);
}

// The real engine, through the launcher's batch: every file of the batch
// (the case netlists, listings and raw files, the batch listing, the tables)
// is what the batch run one engine per case makes, byte for byte (a raw
// file's date aside), although one case fails in the middle of the batch
// (its drawn stop time is negative), whether the batch goes on past it or
// ends there: then nothing is left of the cases handed behind it.
TEST_F(BatchEngineRoadTest, ABatchInOneEngineWritesWhatEnginesOfTheirOwnWrite)
{
    for (const bool goesOn : {true, false}) {
        SCOPED_TRACE(goesOn ? "the batch goes on past a failed case" : "a failed case ends the batch");
        batchOfRealEngines(goesOn);
    }
}

} // namespace
