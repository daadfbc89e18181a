// Helpers of the launcher's tests: a scratch install tree (with the fake
// engine as the engine) and project folder, a private mailbox per test, and
// service passes until an event (testsupport/event_wait.h bounds the wait).
#pragma once

#include "launcher/billboard_service.h"
#include "launcher/error_file.h"
#include "launcher/launcher_state.h"
#include "launcher/optimizer_pass.h"
#include "launcher/run_controller.h"
#include "launcher/run_options.h"
#include "platform/automation.h"
#include "platform/message_service.h"
#include "platform/paths.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace launchertest {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

inline std::vector<std::string> readLines(const fs::path& p)
{
    std::vector<std::string> lines;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// A unique name for this test's mailbox.
inline std::string uniqueBillboardName()
{
    static int counter = 0;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return "launcher-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + info->name();
}

// Asks a launcher through its automation object for a Monte Carlo batch on
// the circuit (a native path), running on, without the preprocessing passes.
inline void requestMonteCarlo(platform::Dispatch& marriks, int lots, int cases, const std::string& circuit)
{
    using platform::Variant;
    marriks.put("SimPause", Variant::fromBool(false));
    marriks.put("Include", Variant::fromBool(false));
    marriks.put("Param", Variant::fromBool(false));
    marriks.put("Monte", Variant::fromBool(true));
    marriks.put("Lots", Variant::fromInt(lots));
    marriks.put("Cases", Variant::fromInt(cases));
    marriks.put("CircuitFullName", Variant::fromString(circuit));
    marriks.call("Simulate");
}

class LauncherFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        launcher::ResetLauncherState();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(::testing::TempDir()) / "korvalen_launcher" /
                (std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "sm");
        fs::create_directories(project());
        fs::create_symlink(fs::path(KORVALEN_BIN_DIR) / "launcher_fake_engine", root_ / "sm" / "Tessaly4");
        launcher::LauncherState& L = launcher::Launcher();
        L.launcherFolder = platform::toStoredPath(root_.string()) + "\\";
        L.projectFolder = platform::toStoredPath(project().string()) + "\\";
        name_ = uniqueBillboardName();
        L.billboardName = name_;
        ::setenv("FAKE_BILLBOARD", name_.c_str(), 1);
        ::unsetenv("FAKE_ENGINE_STATUS");
        ::unsetenv("FAKE_ENGINE_MS");
        ::unsetenv("FAKE_ENGINE_NO_FEED");
        ::unsetenv("FAKE_ENGINE_DIES");
        ::unsetenv("FAKE_ENGINE_DIES_ON");
        ::unsetenv("FAKE_ENGINE_START_MS");
        ::unsetenv("FAKE_ENGINE_HOLDS_ON");
        ::unsetenv("FAKE_ENGINE_RELEASE");
        L.hooks.destroyMainWindow = [this] { ++windowDestroyed; };
        ASSERT_TRUE(launcher::CreateLauncherBillboard(launcher::Launcher()));
        messages.clear();
    }

    void TearDown() override
    {
        launcher::LauncherState& L = launcher::Launcher();
        L.lastProcess.waitForExit(korvalen::test::kEventCeilingMs);
        L.engineProcess.waitForExit(korvalen::test::kEventCeilingMs);
        launcher::ReleaseLauncherBillboard(launcher::Launcher());
        launcher::ResetLauncherState();
        ::chdir("/");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path project() const { return root_ / "proj"; }
    IpcBillboard& bill() { return launcher::Launcher().billboard; }
    launcher::CRunController& controller() { return *launcher::Launcher().controller; }
    launcher::PrepRun& prep() { return controller().prep(); }

    void writeProject(const std::string& relative, const std::string& text) { writeFile(project() / relative, text); }

    void setProject(const std::string& circuit, const std::string& text)
    {
        writeProject(circuit, text);
        launcher::SetProject(launcher::Launcher(), circuit);
    }

    // One service pass.
    void pass() { launcher::ServeBillboardRequests(launcher::Launcher().controller.get()); }
    void passes(int n)
    {
        for (int i = 0; i < n; ++i)
            pass();
    }
    // Passes until the condition holds; false when it still does not at the
    // tests' ceiling for an event.
    bool passUntil(const std::function<bool()>& done)
    {
        return korvalen::test::WaitForEvent([&] {
            if (done())
                return true;
            pass();
            return false;
        });
    }

    std::vector<std::string> engineRuns() { return readLines(project() / "fake_engine.log"); }
    // The engine starts once the last of `expected` has written its line:
    // a batch's state moves on when an engine is started, before the engine
    // has run far enough to log.
    std::vector<std::string> engineRunsOnceLogged(std::size_t expected)
    {
        passUntil([&] { return engineRuns().size() >= expected; });
        return engineRuns();
    }

    platform::ScopedRecordingMessages messages;
    int windowDestroyed = 0;
    fs::path root_;
    std::string name_;
};

} // namespace launchertest
