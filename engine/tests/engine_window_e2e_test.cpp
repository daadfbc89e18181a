// The engine's window end to end: the installed launcher with its windows
// (Qt's offscreen platform) and its default run options, whose "Simulator
// Pause" starts the engine paused. A scripted user (tests/robot, preloaded
// into the programs) chooses Run > Simulate in the launcher's window and,
// in one case, presses Run in the engine's window. Only then do the listing
// and the raw file come; without it the engine waits, and the launcher's
// status display says so.
#include "common/ipc_billboard.h"
#include "engine/tests/listing_reader.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

bool waitFor(const std::function<bool()>& condition, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

TEST(EngineWindowEndToEndTest, SimulateThenRunInTheEnginesWindowGivesTheListingAndTheRawFile)
{
    struct Case {
        const char* name;
        bool pressRun;
    };
    const Case cases[] = {{"run pressed", true}, {"run not pressed", false}};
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
                               {"KORVALEN_ROBOT_RUN", c.pressRun ? "1" : "0"},
                               {"KORVALEN_ROBOT_SHOT", shot.string()},
                               {"KORVALEN_ROBOT_STATUS", status.string()}};
        std::string error;
        platform::Process launcher = platform::Process::start(std::string(KORVALEN_ROOT_DIR) + "/Marriks",
                                                              {"-uniquebill", circuit.string()}, options, &error);
        ASSERT_TRUE(launcher.started()) << error;

        const fs::path listing = folder / "amp.out";
        const fs::path raw = folder / "amp.raw";
        if (c.pressRun) {
            ASSERT_TRUE(waitFor([&] { return mailbox.byte(IpcBillboard::kCompletionStatus) == 'a' ||
                                             (fs::exists(listing) && fs::exists(raw) &&
                                              mailbox.byte(IpcBillboard::kSimulatorBusy) == 0); },
                                60000))
                << "no results came";
            const auto read = listing_test::ListingReader::load(listing.string());
            ASSERT_TRUE(read.has_value());
            const std::optional<double> vmax = read->namedValue("vmax");
            ASSERT_TRUE(vmax.has_value());
            EXPECT_GT(*vmax, 0.1);
            EXPECT_GT(fs::file_size(raw), 300000u * 3 * 8) << "the raw file holds less than the run made";
            EXPECT_TRUE(fs::exists(shot)) << "the window was never seen running";
        } else {
            // The engine loads the netlist and waits: alive, not busy, paused.
            ASSERT_TRUE(waitFor([&] { return (mailbox.byte(IpcBillboard::kSimulatorRunning) & 1) != 0 &&
                                             mailbox.byte(IpcBillboard::kSimulatorStarted) == 1 &&
                                             mailbox.byte(IpcBillboard::kSimulatorBusy) == 0; },
                                30000));
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            EXPECT_FALSE(fs::exists(listing)) << "a listing came without Run";
            EXPECT_EQ(mailbox.byte(IpcBillboard::kSimulatorCommand), IpcBillboard::kSimulatorPause);
            std::string said;
            EXPECT_TRUE(waitFor([&] {
                said = listing_test::readWhole(status.string()).value_or(std::string());
                return said.find("waits for Run") != std::string::npos;
            }, 5000)) << said;
        }
        launcher.terminate();
        ASSERT_TRUE(launcher.waitForExit(10000));
        // The engine ends with its launcher, and its window with the engine.
        EXPECT_TRUE(waitFor([&] { return (mailbox.byte(IpcBillboard::kSimulatorRunning) & 1) == 0; }, 10000));
        mailbox.release();
        fs::remove_all(folder);
    }
}

} // namespace
