// The engine's window end to end: the installed launcher with its windows
// (Qt's offscreen platform). A scripted user (tests/robot, preloaded into
// the programs) chooses Run > Simulate in the launcher's window. With the
// default run options the engine runs at once and the listing and the raw
// file come with no further click. When the user has ticked "Simulator
// Pause" in the Simulation Control dialog, they come only once Run is
// pressed in the engine's window; without it the engine waits, and the
// launcher's status display says so.
#include "common/ipc_billboard.h"
#include "engine/tests/listing_reader.h"
#include "platform/process.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using korvalen::test::kEventCeilingMs;
using korvalen::test::WaitForEvent;

TEST(EngineWindowEndToEndTest, SimulateRunsAtOnceUnlessAPausedStartWasChosen)
{
    struct Case {
        const char* name;
        bool pausedStart;
        bool pressRun;
    };
    const Case cases[] = {{"default start, nothing pressed", false, false},
                          {"paused start, run pressed", true, true},
                          {"paused start, run not pressed", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::temp_directory_path() / ("tessaly4-e2e-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path circuit = folder / "amp.cir";
        // Long enough (some 300,000 points) to be seen running.
        std::ofstream(circuit) << "amp\nV1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1u\n.tran 1u 300m 0 1u\n"
                                  ".meas tran vmax MAX v(out)\n.end\n";
        IpcBillboard mailbox;
        ASSERT_TRUE(mailbox.open(IpcBillboard::uniqueBillboardName(circuit.string())).ok());

        platform::StartOptions options;
        options.nullInput = true;
        options.workingFolder = folder.string();
        const fs::path shot = folder / "running.png";
        const fs::path status = folder / "status.txt";
        options.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                               {"LD_PRELOAD", std::string(KORVALEN_BIN_DIR) + "/libengine_window_robot.so"},
                               {"KORVALEN_ROBOT_SIMULATE", "1"},
                               {"KORVALEN_ROBOT_PAUSE", c.pausedStart ? "1" : "0"},
                               {"KORVALEN_ROBOT_RUN", c.pressRun ? "1" : "0"},
                               {"KORVALEN_ROBOT_SHOT", shot.string()},
                               {"KORVALEN_ROBOT_STATUS", status.string()}};
        std::string error;
        platform::Process launcher = platform::Process::start(std::string(KORVALEN_ROOT_DIR) + "/Marriks",
                                                              {"-uniquebill", circuit.string()}, options, &error);
        ASSERT_TRUE(launcher.started()) << error;

        const fs::path listing = folder / "amp.out";
        const fs::path raw = folder / "amp.raw";
        if (!c.pausedStart || c.pressRun) {
            ASSERT_TRUE(WaitForEvent([&] {
                return mailbox.byte(IpcBillboard::kCompletionStatus) == 'a' ||
                       (fs::exists(listing) && fs::exists(raw) && mailbox.byte(IpcBillboard::kSimulatorBusy) == 0);
            })) << "no results came";
            const auto read = listing_test::ListingReader::load(listing.string());
            ASSERT_TRUE(read.has_value());
            const std::optional<double> vmax = read->namedValue("vmax");
            ASSERT_TRUE(vmax.has_value());
            EXPECT_GT(*vmax, 0.1);
            EXPECT_GT(fs::file_size(raw), 300000u * 3 * 8) << "the raw file holds less than the run made";
            EXPECT_TRUE(fs::exists(shot)) << "the window was never seen running";
        } else {
            // The engine loads the netlist and waits: alive, not busy, paused.
            ASSERT_TRUE(WaitForEvent([&] {
                return (mailbox.byte(IpcBillboard::kSimulatorRunning) & 1) != 0 &&
                       mailbox.byte(IpcBillboard::kSimulatorStarted) == 1 &&
                       mailbox.byte(IpcBillboard::kSimulatorBusy) == 0;
            }));
            // A while in which no listing may come (a loaded machine only
            // makes it longer).
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            EXPECT_FALSE(fs::exists(listing)) << "a listing came without Run";
            EXPECT_EQ(mailbox.byte(IpcBillboard::kSimulatorCommand), IpcBillboard::kSimulatorPause);
            std::string said;
            EXPECT_TRUE(WaitForEvent([&] {
                said = listing_test::readWhole(status.string()).value_or(std::string());
                return said.find("waits for Run") != std::string::npos;
            })) << said;
        }
        launcher.terminate();
        ASSERT_TRUE(launcher.waitForExit(kEventCeilingMs));
        // The engine ends with its launcher, and its window with the engine.
        EXPECT_TRUE(WaitForEvent([&] { return (mailbox.byte(IpcBillboard::kSimulatorRunning) & 1) == 0; }));
        mailbox.release();
        fs::remove_all(folder);
    }
}

// Runs the engine on a deck with the environment changed as given (an
// empty value unsets the variable), its error stream into a file; its exit
// status, or -1.
int runEngine(const std::vector<std::string>& arguments,
              const std::vector<std::pair<const char*, const char*>>& environment, const std::string& errorsPath)
{
    std::vector<std::string> words{std::string(KORVALEN_ROOT_DIR) + "/sm/Tessaly4"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        for (const auto& [name, value] : environment) {
            if (value[0] == '\0')
                ::unsetenv(name);
            else
                ::setenv(name, value, 1);
        }
        const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errors, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    const bool ended = WaitForEvent([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Where no window can be shown the engine runs as without one; a display
// that cannot be reached is said (where the engine looks: a failure waits
// for the window's word), never with Qt's ending of the process. The
// window's word races its process's end (which leaves the engine's own
// packets unread), so the case that says it is run many times.
TEST(EngineWindowEndToEndTest, WithoutAReachableDisplayTheEngineRunsWithoutItsWindow)
{
    const std::vector<std::pair<const char*, const char*>> unreachable = {
        {"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":987"}};
    const std::vector<std::pair<const char*, const char*>> none = {
        {"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""}};
    const char* const good = "rc\nV1 in 0 1\nR1 in out 1k\nC1 out 0 1u\n.tran 1u 1m\n.end\n";
    const char* const broken = "broken\nx1 in out nosuchcircuit\n.tran 1u 1m\n.end\n";
    const std::string noWindow = "Tessaly4: the engine shows no window (no display can be reached)\n";
    struct Case {
        const char* name;
        const char* deck;
        std::vector<std::pair<const char*, const char*>> environment;
        bool noGraphics;
        int status;
        bool saysNoWindow;
        int runs;
    };
    const Case cases[] = {
        {"failure, unreachable display", broken, unreachable, false, 1, true, 24},
        {"failure, unreachable display, -nographics", broken, unreachable, true, 1, false, 1},
        {"failure, no display named", broken, none, false, 1, false, 1},
        {"good run, no display named", good, none, false, 0, false, 1},
    };
    const fs::path folder = fs::temp_directory_path() / ("tessaly4-nodisplay-" + std::to_string(::getpid()));
    for (const Case& c : cases)
        for (int run = 0; run < c.runs; ++run) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run + 1));
            fs::remove_all(folder);
            fs::create_directories(folder);
            const fs::path deck = folder / "rc.cir";
            std::ofstream(deck) << c.deck;
            const std::vector<std::string> arguments{c.noGraphics ? "-nographics" : "-automode", "-automode",
                                                     "-uniquebill", deck.string()};
            const std::string errors = (folder / "errors.txt").string();
            EXPECT_EQ(runEngine(arguments, c.environment, errors), c.status);
            const std::optional<std::string> said = listing_test::readWhole(errors);
            ASSERT_TRUE(said.has_value());
            EXPECT_EQ(said->find(noWindow) != std::string::npos, c.saysNoWindow) << *said;
            EXPECT_EQ(said->find("qt.qpa"), std::string::npos) << *said;
            if (c.status == 0) {
                EXPECT_EQ(*said, "");
            }
            EXPECT_TRUE(fs::exists(folder / "rc.out"));
        }
    fs::remove_all(folder);
}

} // namespace
