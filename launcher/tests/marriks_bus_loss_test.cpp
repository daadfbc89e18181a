// A launcher started for automation ends when its session bus goes away,
// also while a Monte Carlo batch runs: within one case, leaving only the
// netlists of the cases it ran, with a status that says the batch was cut
// short. Each case runs until it is stopped, so that the bus always goes
// while the first case runs. The whole program uses a bus of its own that
// the test stops, so it is a program of its own.
#include "launcher_test_support.h"

#include "launcher/ui/marriks_automation.h"
#include "platform/automation_bus.h"
#include "platform/process.h"
#include "platform/tests/private_session_bus.h"
#include "testsupport/event_wait.h"

#include <QCoreApplication>

using namespace launchertest;
using B = IpcBillboard;
using korvalen::test::kEventCeilingMs;
using korvalen::test::WaitForEvent;

namespace {

TEST(MarriksBusLoss, AutomationLauncherEndsWithinOneCaseWhenItsBusIsGone)
{
    platformtest::PrivateSessionBus bus;
    ASSERT_TRUE(bus.Start()) << "no dbus-daemon";
    static int argc = 1;
    static char arg0[] = "marriks_bus_loss_test";
    static char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    platform::setBusCallTimeout(kEventCeilingMs);

    const fs::path root = fs::path(::testing::TempDir()) / "korvalen_marriks_bus_loss" / std::to_string(::getpid());
    fs::remove_all(root);
    fs::create_directories(root / "sm");
    fs::create_symlink(fs::path(KORVALEN_BIN_DIR) / "launcher_fake_engine", root / "sm" / "Tessaly4");
    writeFile(root / "proj" / "amp.cir", "amp\nR1 1 0 2k TOL=5%\nV1 1 0 1\n.end\n");
    ::setenv("Marriksdir", root.c_str(), 1);
    ::setenv("FAKE_BILLBOARD", std::string(B::kName).c_str(), 1);
    ::setenv("FAKE_ENGINE_HOLDS_ON", "amp/L", 1);
    ::setenv("FAKE_ENGINE_RELEASE", (root / "no case finishes").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    platform::StartOptions so;
    so.nullInput = true;
    std::string error;
    platform::Process marriks =
        platform::Process::start((fs::path(KORVALEN_ROOT_DIR) / "Marriks").string(), {"/Automation"}, so, &error);
    ASSERT_TRUE(marriks.started()) << error;
    ASSERT_TRUE(WaitForEvent([] { return platform::isObjectRunning(launcher::kMarriksProgId); }));
    {
        auto object = platform::getActiveObject(launcher::kMarriksProgId);
        requestMonteCarlo(*object, 2, 50, (root / "proj" / "amp.cir").string());
        const fs::path log = root / "proj" / "fake_engine.log";
        ASSERT_TRUE(WaitForEvent([&] { return !readLines(log).empty(); }));
        bus.Stop();
    }
    ASSERT_TRUE(marriks.waitForExit(kEventCeilingMs)) << "the launcher outlived its bus";
    EXPECT_EQ(marriks.exitCode(), 1);
    EXPECT_EQ(readLines(root / "proj" / "fake_engine.log").size(), 1u);
    std::vector<std::string> netlists;
    for (const auto& e : fs::directory_iterator(root / "proj" / "amp"))
        if (e.path().extension() == ".cir")
            netlists.push_back(e.path().filename().string());
    EXPECT_EQ(netlists, std::vector<std::string>{"L1C1.cir"});
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
