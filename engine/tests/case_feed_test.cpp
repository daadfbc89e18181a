// A batch's engine ("Tessaly4 -casefeed"): runs handed to it one after
// another over its input make the same listings, raw files and exit
// statuses as the same runs in engines of their own, whatever ran before
// them (a run that failed among them); runs it must not make are answered
// "apart" and leave nothing behind; a run handed behind one with errors, or
// read once its launcher stopped handing, is not made; the engine ends with
// its feed.
#include "common/ipc_billboard.h"
#include "engine/deck_preparation.h"
#include "engine/engine_options.h"
#include "engine/kept_circuit.h"
#include "platform/process.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::StandbyRun;

const std::string kFedEngine = std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4";

std::string feedFileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A raw file without its "Date:" line, the one line that says when it was
// written.
std::string rawWithoutDate(const fs::path& path)
{
    std::string text = feedFileText(path);
    const std::size_t date = text.find("\nDate: ");
    if (date != std::string::npos)
        text.erase(date + 1, text.find('\n', date + 1) - date);
    return text;
}

// Runs written into a pipe in pieces of the given size, read back one at a
// time until the input ends.
std::vector<StandbyRun> runsReadFrom(const std::string& bytes, std::size_t piece)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<StandbyRun> runs;
    int ends[2];
    if (::pipe(ends) != 0)
        return runs;
    std::thread writer([&] {
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            if (::write(ends[1], bytes.data() + at, std::min(piece, bytes.size() - at)) < 0)
                break;
        ::close(ends[1]);
    });
    engine::RunReader reader(ends[0]);
    while (std::optional<StandbyRun> run = reader.next())
        runs.push_back(std::move(*run));
    ::close(ends[0]);
    writer.join();
    return runs;
}

TEST(CaseFeedTest, RunsThatFollowOneAnotherAreReadOneAtATime)
{
    const std::vector<StandbyRun> sent = {
        {"/w/a b", {"-automode", "-uniquebill=/w/x", "L1C1.cir"}},
        {"", {"L1C2.cir"}},
        {"/w", {"-automode", "L1C3.cir"}},
    };
    std::string bytes;
    for (const StandbyRun& run : sent)
        bytes += engine::standbyRunText(run);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        const std::vector<StandbyRun> read = runsReadFrom(bytes, piece);
        ASSERT_EQ(read.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(read[i].workingFolder, sent[i].workingFolder) << i;
            EXPECT_EQ(read[i].arguments, sent[i].arguments) << i;
        }
        // A run cut short by the end of the input is no run.
        EXPECT_EQ(runsReadFrom(bytes.substr(0, bytes.size() - 1), piece).size(), sent.size() - 1);
    }
}

// One batch's engine on a feed of the test's own.
class FedEngine {
public:
    explicit FedEngine(const fs::path& folder)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        feed_ = ends[0];
        platform::StartOptions options;
        options.inputDescriptor = ends[1];
        options.workingFolder = folder.string();
        std::string error;
        process_ = platform::Process::start(kFedEngine, {engine::kCaseFeedOption}, options, &error);
        ::close(ends[1]);
        EXPECT_TRUE(process_.started()) << error;
    }
    ~FedEngine() { endFeed(); }
    FedEngine(const FedEngine&) = delete;
    FedEngine& operator=(const FedEngine&) = delete;

    // Hands a run over and waits for its answer line (without the line end);
    // empty when the engine ended without one. A run the engine skips (it
    // was handed behind one with errors) is handed again.
    std::string run(const fs::path& folder, const std::vector<std::string>& arguments)
    {
        for (int handed = 0; handed < 2; ++handed) {
            if (!hand(folder, arguments))
                return {};
            std::string answer = nextAnswer();
            if (answer != engine::kCaseSkippedAnswer)
                return answer;
        }
        return "skipped twice";
    }

    // Hands a run over without waiting for its answer.
    bool hand(const fs::path& folder, const std::vector<std::string>& arguments)
    {
        const std::string text = engine::standbyRunText({folder.string(), arguments});
        return ::send(feed_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }

    // The next answer line; empty when the engine ended without one.
    std::string nextAnswer()
    {
        std::string answer;
        char c = 0;
        while (::recv(feed_, &c, 1, 0) == 1) {
            if (c == '\n')
                return answer;
            answer += c;
        }
        return {};
    }

    // Closes the feed for the engine's reading only: it still answers.
    void stopHanding() { ::shutdown(feed_, SHUT_WR); }

    pid_t pid() const { return process_.pid(); }

    // Closes the feed; the engine's exit status, or -1 when it did not end.
    int endFeed()
    {
        if (feed_ >= 0)
            ::close(feed_);
        feed_ = -1;
        if (!process_.started() || !process_.waitForExit(korvalen::test::kEventCeilingMs) || !process_.exitedNormally())
            return -1;
        return process_.exitCode();
    }

private:
    int feed_ = -1;
    platform::Process process_;
};

class CaseFeedProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tessaly4-feed-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "fed");
        fs::create_directories(folder_ / "own");
    }
    void TearDown() override { fs::remove_all(folder_); }

    void writeDeck(const std::string& name, const std::string& text)
    {
        for (const char* road : {"fed", "own"})
            std::ofstream(folder_ / road / name, std::ios::binary) << text;
    }

    // The run in an engine of its own: its exit status.
    int runOwn(const std::vector<std::string>& arguments)
    {
        platform::StartOptions options;
        options.workingFolder = (folder_ / "own").string();
        options.nullInput = true;
        std::string error;
        platform::Process engine = platform::Process::start(kFedEngine, arguments, options, &error);
        if (!engine.started() || !engine.waitForExit(korvalen::test::kEventCeilingMs) || !engine.exitedNormally()) {
            ADD_FAILURE() << "the engine of its own did not run " << arguments.back() << " " << error;
            return -1;
        }
        return engine.exitCode();
    }

    fs::path folder_;
};

// Netlists of one circuit with other values, as a batch's cases are, with
// a case that fails on its analysis statement and one that fails in its
// analysis (a loop of voltage sources) among them. Each fed run answers
// what the run in an engine of its own ends with, and leaves the same
// listing and raw file; the runs after a failed one are as good as those
// before it.
TEST_F(CaseFeedProgramTest, FedRunsMatchRunsInEnginesOfTheirOwn)
{
    const std::string rc = "rc batch case\nV1 in 0 PULSE(0 1 0 1u 1u 1 2)\nR1 in out %R%\nC1 out 0 1u\n"
                           "V2 in %LOOP% DC 0\n.options interp\n.tran 10u %STOP%\n"
                           ".meas tran vout FIND v(out) AT=0.2m\n.four 1k v(out)\n.end\n";
    const auto variant = [&](const std::string& r, const std::string& loop, const std::string& stop) {
        std::string text = rc;
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"%R%", r}, {"%LOOP%", loop}, {"%STOP%", stop}})
            text.replace(text.find(key), key.size(), value);
        return text;
    };
    const std::string op = "divider case\nV1 in 0 1\nR1 in out %R%\nR2 out 0 1k\n.op\n.end\n";
    const auto divider = [&](const std::string& r) {
        std::string text = op;
        return text.replace(text.find("%R%"), 3, r);
    };
    struct Batch {
        const char* what;
        std::vector<std::pair<std::string, std::string>> cases; // netlist name, text
    };
    const std::vector<Batch> batches = {
        {"transient",
         {{"L1C1.cir", variant("1k", "dangling", "1m")},
          {"L1C2.cir", variant("1.2k", "dangling", "-1m")},
          {"L1C3.cir", variant("0.9k", "dangling", "1m")},
          {"L1C4.cir", variant("1.1k", "0", "1m")},
          {"L1C5.cir", variant("1.05k", "dangling", "1m")},
          {"L1C1.cir", variant("1k", "dangling", "1m")}}},
        {"operating point",
         {{"L1C1.cir", divider("1k")},
          {"L1C2.cir", divider("2k")},
          {"L1C3.cir", divider("bad")},
          {"L1C4.cir", divider("500")}}},
    };
    for (const Batch& batch : batches) {
        SCOPED_TRACE(batch.what);
        FedEngine engine(folder_ / "fed");
        int lastStatus = -1;
        bool someFailed = false;
        for (const auto& [name, text] : batch.cases) {
            SCOPED_TRACE(name);
            writeDeck(name, text);
            const std::vector<std::string> arguments = {"-automode", "-uniquebill", name};
            const std::string answer = engine.run(folder_ / "fed", arguments);
            lastStatus = runOwn(arguments);
            someFailed = someFailed || lastStatus != 0;
            EXPECT_EQ(answer, std::to_string(lastStatus));
            const std::string base = fs::path(name).stem().string();
            const std::string listing = feedFileText(folder_ / "fed" / (base + ".out"));
            EXPECT_FALSE(listing.empty());
            EXPECT_EQ(listing, feedFileText(folder_ / "own" / (base + ".out")));
            EXPECT_EQ(rawWithoutDate(folder_ / "fed" / (base + ".raw")),
                      rawWithoutDate(folder_ / "own" / (base + ".raw")));
        }
        EXPECT_TRUE(someFailed) << "the batch has no failing case";
        // The engine ends with its feed, with the status of its last run.
        EXPECT_EQ(engine.endFeed(), lastStatus);
    }
}

// A batch's cases that differ from the case before only in values (of
// elements, of a diode's and a transistor's model) alter the circuit the
// engine keeps instead of reading it anew; the listings and raw files are
// those of each case read anew in an engine of its own, bit for bit, also
// after a case that changed more (its analysis) and was read anew.
TEST_F(CaseFeedProgramTest, CasesThatDifferInValuesMatchCasesReadAnew)
{
    struct Deck {
        const char* what;
        const char* text; // with the places of the values: %0% ...
        std::vector<std::vector<const char*>> cases;
        int altered; // cases that alter the circuit of the case before
    };
    const std::vector<Deck> decks = {
        {"transient with a diode",
         "altered transient\nV1 in 0 PULSE(0 1 0 10u 10u 1 2)\nV2 bias 0 %0%\nR1 in out %1%\nC1 out 0 %2%\n"
         "L1 out mid %3%\nR2 mid bias 2k\nD1 mid 0 dm\n.model dm d (is=%4% n=1.05 rs=%5%)\n.tran 5u %6%\n"
         ".meas tran vout FIND v(out) AT=0.4m\n.end\n",
         {{"0.500000", "1.000000K", "1.000000U", "10.00000M", "1.000000e-14", "10.00000", "1m"},
          {"0.512345", "1.023456K", "0.9876543U", "10.34567M", "1.087654e-14", "9.876543", "1m"},
          {"0.487654", "987.6543", "1.034567U", "9.765432M", "9.456789e-15", "10.23456", "1m"},
          {"0.487654", "987.6543", "1.034567U", "9.765432M", "9.456789e-15", "10.23456", "0.8m"},
          {"0.501234", "1.004567K", "1.001234U", "10.01234M", "1.012345e-14", "10.01234", "0.8m"}},
         3},
        {"operating point of a transistor",
         "altered operating point\nVCC vcc 0 %0%\nRB vcc b %1%\nRC vcc c 2.2k\nQ1 c b 0 qm\n"
         ".model qm npn (bf=%2% is=%3%)\n.op\n.end\n",
         {{"5.000000", "470.0000K", "100.0000", "1.000000e-15"},
          {"5.123456", "481.2345K", "103.4567", "1.034567e-15"},
          {"4.876543", "458.7654K", "96.54321", "9.654321e-16"},
          {"5.012345", "471.2345K", "101.2345", "1.012345e-15"}},
         3},
    };
    for (const Deck& deck : decks) {
        SCOPED_TRACE(deck.what);
        FedEngine engine(folder_ / "fed");
        std::vector<std::string> loaded;
        int altered = 0;
        for (std::size_t k = 0; k < deck.cases.size(); ++k) {
            const std::string name = "L1C" + std::to_string(k + 1) + ".cir";
            SCOPED_TRACE(name);
            std::string text = deck.text;
            for (std::size_t v = 0; v < deck.cases[k].size(); ++v) {
                const std::string place = "%" + std::to_string(v) + "%";
                text.replace(text.find(place), place.size(), deck.cases[k][v]);
            }
            // Which road the case takes in the engine.
            const std::vector<std::string> lines = engine::continuationsJoined(engine::prepareDeck(text).circuit);
            const std::optional<std::vector<std::string>> alterations = engine::valueAlterations(loaded, lines);
            altered += alterations && !alterations->empty() ? 1 : 0;
            loaded = lines;
            writeDeck(name, text);
            const std::vector<std::string> arguments = {"-automode", "-uniquebill", name};
            EXPECT_EQ(engine.run(folder_ / "fed", arguments), "0");
            EXPECT_EQ(runOwn(arguments), 0);
            const std::string base = fs::path(name).stem().string();
            const std::string listing = feedFileText(folder_ / "fed" / (base + ".out"));
            EXPECT_NE(listing.find(deck.cases[k][1]), std::string::npos) << "the listing echoes the case";
            EXPECT_EQ(listing, feedFileText(folder_ / "own" / (base + ".out")));
            EXPECT_EQ(rawWithoutDate(folder_ / "fed" / (base + ".raw")),
                      rawWithoutDate(folder_ / "own" / (base + ".raw")));
        }
        EXPECT_EQ(altered, deck.altered);
        EXPECT_EQ(engine.endFeed(), 0);
    }
}

// A run whose netlist has commands (ngspice would keep what they set for
// the next run), a run that is not automatic (it would wait and serve a
// session) and a batch's results engine are answered "apart" and not run;
// arguments the engine refuses are answered 2. The runs after them are made.
TEST_F(CaseFeedProgramTest, RunsThatNeedAnEngineOfTheirOwnAreAnsweredApart)
{
    writeDeck("plain.cir", "plain\nV1 in 0 1\nR1 in 0 1k\n.op\n.end\n");
    writeDeck("control.cir", "control\nV1 in 0 1\nR1 in 0 1k\n.control\nop\nprint v(in)\n.endc\n.end\n");
    writeDeck("setup.cir", "setup\nV1 in 0 1\nR1 in 0 1k\n*#save all\n.op\n.end\n");
    writeDeck("early.cir", "early\nV1 in 0 1\nR1 in 0 1k\n.control\npre_set strict_errorhandling\n.endc\n.op\n.end\n");
    struct Run {
        std::vector<std::string> arguments;
        const char* answer;
        const char* leaves; // the listing the run leaves, or nullptr for none
    };
    const std::vector<Run> runs = {
        {{"-automode", "-uniquebill", "control.cir"}, "apart", nullptr},
        {{"-automode", "-uniquebill", "setup.cir"}, "apart", nullptr},
        {{"-automode", "-uniquebill", "early.cir"}, "apart", nullptr},
        {{"-uniquebill", "/xa", "plain.cir"}, "apart", nullptr},
        {{"-uniquebill", "-montecarlo=1,2", "plain.cir"}, "apart", nullptr},
        {{"-automode", "-nosuchoption", "plain.cir"}, "2", nullptr},
        {{"-automode", "-uniquebill"}, "2", nullptr},
        {{"-automode", "-uniquebill", "plain.cir"}, "0", "plain.out"},
    };
    FedEngine engine(folder_ / "fed");
    for (const Run& run : runs) {
        SCOPED_TRACE(run.arguments.back());
        EXPECT_EQ(engine.run(folder_ / "fed", run.arguments), run.answer);
        for (const char* listing : {"plain.out", "control.out", "setup.out", "early.out"})
            EXPECT_EQ(fs::exists(folder_ / "fed" / listing),
                      run.leaves != nullptr && std::string(listing) == run.leaves)
                << listing;
    }
    EXPECT_EQ(engine.endFeed(), 0);
}

// A test configuration's measurement script (the suite's commands under
// its heading) runs in the batch's engine, case after case, each case
// printing what it prints in an engine of its own; a script with a command
// that could leave something for the next case, or write a file, runs apart.
TEST_F(CaseFeedProgramTest, MeasurementScriptsRunInTheBatchsEngine)
{
    const auto deck = [](const std::string& r, const std::string& extra) {
        return "rc case\n.control\nTRAN 10u 2m 0 10u UIC\necho TRAN Analysis Measurements\necho\n"
               "echo Test 1 Trise\nprint Trise(V(out))\n" +
               extra + ".endc\nV1 in 0 DC=1\nR1 in out " + r + "\nC1 out 0 1u\n.end\n";
    };
    writeDeck("L1C1.cir", deck("1k", ""));
    writeDeck("L1C2.cir", deck("1.2k", "let twice = 2 * Trise(V(out))\nprint twice\n"));
    writeDeck("L1C3.cir", deck("0.8k", ".meas tran vfinal FIND v(out) AT=1m\n"));
    writeDeck("save.cir", deck("1k", "save all\n"));
    writeDeck("write.cir", deck("1k", "print V(out) > values.txt\n"));
    writeDeck("ngspice.cir", "rc case\n.control\ntran 10u 2m\nprint v(out)\n.endc\nV1 in 0 DC=1\nR1 in out 1k\n"
                             "C1 out 0 1u\n.end\n");
    FedEngine engine(folder_ / "fed");
    std::vector<std::string> measured;
    for (const char* name : {"L1C1.cir", "L1C2.cir", "L1C3.cir"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> arguments = {"-automode", "-uniquebill", name};
        EXPECT_EQ(engine.run(folder_ / "fed", arguments), "0");
        EXPECT_EQ(runOwn(arguments), 0);
        const std::string base = fs::path(name).stem().string();
        const std::string listing = feedFileText(folder_ / "fed" / (base + ".out"));
        EXPECT_EQ(listing, feedFileText(folder_ / "own" / (base + ".out")));
        const std::size_t value = listing.find("trise(v(out)) = ");
        ASSERT_NE(value, std::string::npos) << listing;
        measured.push_back(listing.substr(value, listing.find('\n', value) - value));
    }
    EXPECT_NE(measured[0], measured[1]);
    EXPECT_NE(measured[0], measured[2]);
    for (const char* name : {"save.cir", "write.cir", "ngspice.cir"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(engine.run(folder_ / "fed", {"-automode", "-uniquebill", name}), "apart");
        EXPECT_FALSE(fs::exists(folder_ / "fed" / (fs::path(name).stem().string() + ".out")));
        EXPECT_FALSE(fs::exists(folder_ / "fed" / "values.txt"));
    }
    EXPECT_EQ(engine.endFeed(), 0);
}

// A launcher hands a case behind the one that runs. Behind a run with
// errors the case is answered "skipped" and leaves nothing (the launcher
// may end its batch on those errors), and is made when handed again; a case
// read after the launcher stopped handing is not made (its batch was
// stopped), while the run before it is answered.
TEST_F(CaseFeedProgramTest, ACaseHandedBehindIsMadeOnlyWhileItsLauncherWantsIt)
{
    writeDeck("bad.cir", "divider case\nV1 in 0 1\nR1 in out bad\nR2 out 0 1k\n.op\n.end\n");
    writeDeck("good.cir", "divider case\nV1 in 0 1\nR1 in out 1k\nR2 out 0 1k\n.op\n.end\n");
    writeDeck("slow.cir", "slow case\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 1u 100m\n.end\n");
    writeDeck("late.cir", "divider case\nV1 in 0 1\nR1 in out 2k\nR2 out 0 1k\n.op\n.end\n");
    const auto args = [](const char* netlist) { return std::vector<std::string>{"-automode", "-uniquebill", netlist}; };
    const fs::path fed = folder_ / "fed";
    FedEngine engine(fed);
    ASSERT_TRUE(engine.hand(fed, args("bad.cir")));
    ASSERT_TRUE(engine.hand(fed, args("good.cir")));
    EXPECT_EQ(engine.nextAnswer(), "1");
    EXPECT_EQ(engine.nextAnswer(), engine::kCaseSkippedAnswer);
    EXPECT_FALSE(fs::exists(fed / "good.out"));
    EXPECT_FALSE(fs::exists(fed / "good.raw"));
    ASSERT_TRUE(engine.hand(fed, args("good.cir")));
    EXPECT_EQ(engine.nextAnswer(), "0");
    EXPECT_EQ(feedFileText(fed / "good.out"), (runOwn(args("good.cir")), feedFileText(folder_ / "own" / "good.out")));

    // The engine takes up the first run (it may have made it by the time
    // the second comes); held still meanwhile, it reads the second only once
    // the feed has stopped.
    IpcBillboard slowMailbox;
    ASSERT_TRUE(slowMailbox.open(IpcBillboard::uniqueBillboardName((fed / "slow.cir").string())).ok());
    ASSERT_TRUE(engine.hand(fed, args("slow.cir")));
    ASSERT_TRUE(korvalen::test::WaitForEvent([&] {
        return slowMailbox.byte(IpcBillboard::kSimulatorStarted) == 1 || fs::exists(fed / "slow.out");
    })) << "the engine did not take up the first run";
    ASSERT_EQ(::kill(engine.pid(), SIGSTOP), 0);
    const bool handed = engine.hand(fed, args("late.cir"));
    engine.stopHanding();
    ::kill(engine.pid(), SIGCONT);
    ASSERT_TRUE(handed);
    EXPECT_EQ(engine.nextAnswer(), "0");
    EXPECT_EQ(engine.nextAnswer(), "") << "the case read after the launcher stopped handing was answered";
    EXPECT_TRUE(fs::exists(fed / "slow.out"));
    EXPECT_FALSE(fs::exists(fed / "late.out"));
    EXPECT_EQ(engine.endFeed(), 0);
}

} // namespace
