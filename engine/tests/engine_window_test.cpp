// The engine's window on Qt's offscreen platform, driven as a person drives
// it: each case runs a whole engine (EngineRun with the session services and
// the window) in a child process of its own (ngspice keeps one circuit per
// process), where a scripted user waits for what the window shows and
// presses its buttons. The child writes what it saw; the test reads that and
// the files the run wrote.
#include "engine/engine_options.h"
#include "engine/engine_run.h"
#include "engine/engine_window.h"
#include "engine/session_host.h"
#include "engine/tests/listing_reader.h"
#include "platform/message_service.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::RunState;

const char* const kShortDeck = "rc test\n"
                               "v1 in 0 pulse(0 1 0 1n 1n 1m 2m)\n"
                               "r1 in out 1k\n"
                               "c1 out 0 1u\n"
                               ".tran 1u 10m\n"
                               ".meas tran vmax MAX v(out)\n"
                               ".end\n";
// Some two million time points: seconds of work, stopped long before its end.
const char* const kLongDeck = "long rc\n"
                              "v1 in 0 sin(0 1 1k)\n"
                              "r1 in out 1k\n"
                              "c1 out 0 1u\n"
                              ".tran 10n 20m\n"
                              ".end\n";
const char* const kBrokenDeck = "broken\n"
                                "x1 in out nosuchcircuit\n"
                                ".tran 1u 1m\n"
                                ".end\n";

// What the scripted user sees and does, inside the child.
struct User {
    engine::EngineWindowModel* model = nullptr;
    engine::EngineWindow* window = nullptr;
    platform::RecordingMessageService* boxes = nullptr;
    std::ofstream* seen = nullptr;
    std::map<std::string, int> numbers; // what steps keep for later steps
    std::chrono::steady_clock::time_point mark;

    void click(const char* button)
    {
        auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button));
        if (b != nullptr)
            b->click();
    }
    // One line per observation: label, state, buttons, analysis, percent,
    // window shown, questions asked so far.
    void record(const std::string& label)
    {
        *seen << label << '|' << model->stateText() << '|' << model->canRun() << model->canPause() << model->canStop()
              << '|' << model->analysisText() << '|' << model->percent() << '|'
              << (window != nullptr && window->isVisible()) << '|' << boxes->shown.size() << '|'
              << (window != nullptr ? window->windowTitle().toStdString() : std::string()) << '\n';
        seen->flush();
    }
};

struct Step {
    std::function<bool(User&)> ready;
    std::function<void(User&)> act;
};

std::function<bool(User&)> inState(RunState state, int minimumPercent = -1)
{
    return [=](User& u) { return u.model->state() == state && u.model->percent() >= minimumPercent; };
}

// A while after the last step: for a step that looks whether something
// stays as it is (a loaded machine only makes the while longer).
std::function<bool(User&)> afterMs(int ms)
{
    return [=](User& u) { return std::chrono::steady_clock::now() - u.mark > std::chrono::milliseconds(ms); };
}

// Once the bar has left the percent a step kept under `label`.
std::function<bool(User&)> percentMovedFrom(const std::string& label)
{
    return [=](User& u) { return u.model->percent() != u.numbers[label]; };
}

struct Scenario {
    const char* name;
    const char* deck;
    bool automatic;
    std::vector<Step> steps;
};

// The child: the engine with its window, and the user's steps taken as
// the engine serves its events. Exits 0 when every step was taken.
[[noreturn]] void runChild(const Scenario& scenario, const fs::path& netlist, const fs::path& seenPath)
{
    ::alarm(static_cast<unsigned>(korvalen::test::kEventCeiling.count()));
    static int argc = 1;
    static char name[] = "engine_window_test";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    platform::ScopedRecordingMessages boxes;
    std::ofstream seen(seenPath);
    User user;
    user.boxes = &boxes;
    user.seen = &seen;
    user.mark = std::chrono::steady_clock::now();

    engine::EngineLoaders loaders;
    loaders.session = [](engine::EngineControl& control, std::string&) -> std::unique_ptr<engine::SessionServices> {
        return std::make_unique<engine::SessionHost>(control);
    };
    loaders.window = [&user](engine::EngineWindowModel& model,
                             std::string&) -> std::unique_ptr<engine::EngineWindowFront> {
        auto window = std::make_unique<engine::EngineWindow>(model);
        window->show();
        user.model = &model;
        user.window = window.get();
        return window;
    };
    std::size_t next = 0;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        while (user.model != nullptr && next < scenario.steps.size() && scenario.steps[next].ready(user)) {
            scenario.steps[next++].act(user);
            user.mark = std::chrono::steady_clock::now();
        }
    });
    steps.start(5);

    engine::EngineOptions options;
    options.netlist = netlist.string();
    options.uniqueBill = true;
    options.autoMode = scenario.automatic;
    int status = 0;
    {
        engine::EngineRun run(options, std::move(loaders));
        status = run.execute();
        if (user.model != nullptr)
            user.record("after"); // the window as the run leaves it
        user.window = nullptr;    // gone with the run
        seen << "ended|" << status << '|' << next << '\n';
    }
    seen.close();
    std::_Exit(next == scenario.steps.size() ? 0 : 3);
}

class EngineWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("tessaly4-window-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the scenario in a child; what it saw, line by line, keyed by label.
    std::map<std::string, std::vector<std::string>> run(const Scenario& scenario)
    {
        const fs::path netlist = folder_ / "rc.cir";
        std::ofstream(netlist) << scenario.deck;
        const fs::path seenPath = folder_ / "seen.txt";
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0)
            runChild(scenario, netlist, seenPath);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << scenario.name << ": the user's steps were not all taken (status " << status << ")";
        std::map<std::string, std::vector<std::string>> seen;
        std::ifstream in(seenPath);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::stringstream parts(line);
            std::string field;
            while (std::getline(parts, field, '|'))
                fields.push_back(field);
            if (!fields.empty())
                seen[fields[0]] = fields;
        }
        return seen;
    }

    fs::path folder_;
};

// Fields of a recorded line.
enum Field { kLabel, kState, kButtons, kAnalysis, kPercent, kShown, kQuestions, kTitle };

TEST_F(EngineWindowTest, APausedEngineShowsItsWindowAndRunsFromItsButton)
{
    const Scenario scenario{"run from the button",
                            kShortDeck,
                            false,
                            {{inState(RunState::Waiting),
                              [](User& u) {
                                  u.record("paused");
                                  u.click("pauseButton"); // nothing to pause: the engine goes on waiting
                                  u.click("stopButton");
                              }},
                             {afterMs(300),
                              [](User& u) {
                                  u.record("still paused");
                                  u.click("runButton");
                              }},
                             {inState(RunState::Finished), [](User& u) {
                                  u.record("finished");
                                  u.click("closeButton"); // no launcher: the engine ends
                              }}}};
    auto seen = run(scenario);
    ASSERT_EQ(seen.count("paused"), 1u);
    EXPECT_EQ(seen["paused"][kState], "Loaded and paused: press Run to simulate");
    EXPECT_EQ(seen["paused"][kButtons], "100"); // Run only
    EXPECT_EQ(seen["paused"][kShown], "1");
    EXPECT_EQ(seen["paused"][kTitle], "rc.cir - Tessaly4");
    ASSERT_EQ(seen.count("still paused"), 1u);
    EXPECT_EQ(seen["still paused"][kState], "Loaded and paused: press Run to simulate");
    ASSERT_EQ(seen.count("finished"), 1u);
    EXPECT_EQ(seen["finished"][kState], "Finished: the results are written to rc.out");
    EXPECT_EQ(seen["finished"][kButtons], "000");
    EXPECT_EQ(seen["finished"][kAnalysis], "Analysis: Transient analysis");
    EXPECT_EQ(seen["finished"][kPercent], "100");
    ASSERT_EQ(seen.count("ended"), 1u);
    EXPECT_EQ(seen["ended"][1], "0");

    const auto listing = listing_test::ListingReader::load((folder_ / "rc.out").string());
    ASSERT_TRUE(listing.has_value());
    const std::optional<double> vmax = listing->namedValue("vmax");
    ASSERT_TRUE(vmax.has_value());
    EXPECT_NEAR(*vmax, 0.731, 0.01);
    EXPECT_TRUE(fs::is_regular_file(folder_ / "rc.raw"));
}

TEST_F(EngineWindowTest, PauseHoldsALongTransientAndStopEndsItWithWhatItMade)
{
    const Scenario scenario{"pause and stop",
                            kLongDeck,
                            false,
                            {{inState(RunState::Waiting), [](User& u) { u.click("runButton"); }},
                             {inState(RunState::Running, 2),
                              [](User& u) {
                                  if (const char* shot = std::getenv("KORVALEN_ENGINE_WINDOW_SHOT"))
                                      u.window->grab().save(QString::fromLocal8Bit(shot));
                                  u.click("pauseButton");
                              }},
                             {inState(RunState::Held),
                              [](User& u) {
                                  u.record("held");
                                  u.numbers["held"] = u.model->percent();
                              }},
                             {afterMs(400), [](User& u) { u.record("still held"); }},
                             {[](User&) { return true; }, [](User& u) { u.click("stopButton"); }},
                             {inState(RunState::Stopped), [](User& u) {
                                  u.record("stopped");
                                  u.click("closeButton");
                              }}}};
    auto seen = run(scenario);
    ASSERT_EQ(seen.count("held"), 1u);
    EXPECT_EQ(seen["held"][kState], "Paused: press Run to go on");
    EXPECT_EQ(seen["held"][kButtons], "101"); // Run and Stop
    EXPECT_EQ(seen["held"][kAnalysis], "Analysis: Transient analysis");
    ASSERT_EQ(seen.count("still held"), 1u);
    EXPECT_EQ(seen["still held"][kPercent], seen["held"][kPercent]) << "the held run went on";
    ASSERT_EQ(seen.count("stopped"), 1u);
    EXPECT_EQ(seen["stopped"][kState], "Stopped: what the run made is written to rc.out");
    EXPECT_EQ(seen["stopped"][kButtons], "000");
    EXPECT_EQ(seen["ended"][1], "0");

    // The listing holds the transient up to the stop, not to its end.
    const auto listing = listing_test::ListingReader::load((folder_ / "rc.out").string());
    ASSERT_TRUE(listing.has_value());
    listing_test::Column time;
    ASSERT_TRUE(listing->column("TRAN", "*", "v(out)", &time).has_value());
    ASSERT_FALSE(time.real.empty());
    EXPECT_GT(time.real.back(), 0.0);
    EXPECT_LT(time.real.back(), 0.02 * 0.9);
}

TEST_F(EngineWindowTest, CloseDuringARunAsksFirst)
{
    const Scenario scenario{"close asks",
                            kLongDeck,
                            false,
                            {{inState(RunState::Waiting), [](User& u) { u.click("runButton"); }},
                             {inState(RunState::Running, 1),
                              [](User& u) {
                                  u.boxes->answer(platform::id::No);
                                  u.click("closeButton");
                                  u.record("kept");
                                  u.numbers["kept"] = u.model->percent();
                              }},
                             {percentMovedFrom("kept"), [](User& u) {
                                  u.record("still running");
                                  u.boxes->answer(platform::id::Yes);
                                  u.click("closeButton");
                                  u.record("closed");
                              }}}};
    auto seen = run(scenario);
    ASSERT_EQ(seen.count("kept"), 1u);
    EXPECT_EQ(seen["kept"][kShown], "1");
    EXPECT_EQ(seen["kept"][kQuestions], "1");
    EXPECT_EQ(seen["kept"][kState], "Running");
    ASSERT_EQ(seen.count("still running"), 1u);
    EXPECT_EQ(seen["still running"][kState], "Running");
    EXPECT_NE(seen["still running"][kPercent], seen["kept"][kPercent]) << "the run did not go on";
    ASSERT_EQ(seen.count("closed"), 1u);
    EXPECT_EQ(seen["closed"][kShown], "0");
    EXPECT_EQ(seen["closed"][kQuestions], "2");
    ASSERT_EQ(seen.count("after"), 1u);
    EXPECT_EQ(seen["after"][kState], "Stopped: what the run made is written to rc.out");
    // Nobody else controls this engine: with its window closed it ends after the run.
    ASSERT_EQ(seen.count("ended"), 1u);
    EXPECT_EQ(seen["ended"][1], "0");
    EXPECT_TRUE(fs::is_regular_file(folder_ / "rc.out"));
}

// An automatic run closes its window at the end, a failure's too when no
// person can see it (offscreen).
TEST_F(EngineWindowTest, AnAutomaticRunClosesItsWindowAtTheEnd)
{
    struct Case {
        const char* deck;
        const char* state;
        const char* status;
    };
    const Case cases[] = {{kShortDeck, "Finished: the results are written to rc.out", "0"},
                          {kBrokenDeck, "Failed: see the messages below", "1"}};
    for (const Case& c : cases) {
        auto seen = run({"automatic", c.deck, true, {}});
        ASSERT_EQ(seen.count("after"), 1u) << c.deck;
        EXPECT_EQ(seen["after"][kState], c.state);
        EXPECT_EQ(seen["after"][kShown], "0");
        ASSERT_EQ(seen.count("ended"), 1u);
        EXPECT_EQ(seen["ended"][1], c.status);
    }
}

} // namespace
