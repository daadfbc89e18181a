// The launcher's window part on a real X display: a launcher started for
// automation has no window of its own, and a dialog that it showed and the
// user closed leaves it running for the drawings linked to it.
#include "common/ipc_billboard.h"
#include "platform/automation_bus.h"
#include "platform/tests/private_session_bus.h"
#include "testsupport/event_wait.h"
#include "testsupport/xvfb_display.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using B = IpcBillboard;
using xvfb::WaitFor;

constexpr const char* kLauncherProgId = "Marriks.Application";

TEST(MarriksWindows, AnAutomationLauncherOutlivesTheDialogItShowed)
{
    ASSERT_FALSE(xvfb::OnPath("xvfb-run").empty()) << "xvfb-run is not installed (tools/install-deps.sh installs xvfb)";
    ASSERT_FALSE(xvfb::OnPath("xdotool").empty()) << "xdotool is not installed (tools/install-deps.sh installs it)";
    // A bus of the test's own, which the launcher on the display inherits.
    platformtest::PrivateSessionBus bus;
    ASSERT_TRUE(bus.Start()) << "the test's own session bus did not start";
    static int argc = 1;
    static char arg0[] = "marriks_windows_test";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    platform::setBusCallTimeout(korvalen::test::kEventCeilingMs);

    const fs::path folder = fs::temp_directory_path() / "marriks_windows";
    fs::remove_all(folder);
    fs::create_directories(folder / "config");
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // The mailbox of the launcher on the display is the one of its runtime
    // folder.
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    auto display = std::make_unique<xvfb::Display>(folder);
    ASSERT_TRUE(display->Start(KORVALEN_ROOT_DIR "/Marriks", {"/Automation"})) << "xvfb-run did not start";
    ASSERT_TRUE(WaitFor([] { return platform::isObjectRunning(kLauncherProgId); }))
        << "the launcher did not publish its object: " << display->Output();
    std::shared_ptr<platform::Dispatch> marriks = platform::getActiveObject(kLauncherProgId);

    // Visible opens the Simulation Control dialog; the call returns when it
    // closes.
    std::atomic<bool> answered{false};
    std::thread client([&] {
        try {
            marriks->put("Visible", platform::Variant::fromBool(true));
        } catch (const platform::DispatchError&) {
        }
        answered = true;
    });
    const std::string dialog = display->WaitForWindow("Simulation Control");
    EXPECT_FALSE(dialog.empty()) << "Visible opened no Simulation Control window";
    if (!dialog.empty()) {
        display->FocusWindow(dialog);
        display->Key("Escape");
    }
    const bool closed = WaitFor([&] { return answered.load(); });
    if (!closed)
        display->Stop();
    client.join();
    ASSERT_TRUE(closed) << "Escape did not close the Simulation Control window";

    // A while later the launcher still serves: its object is on the bus and
    // its mark in the mailbox. (The while gives a launcher that ends with
    // its dialog the time to show it; a loaded machine may hide that, but
    // never fails a launcher that serves.)
    korvalen::test::WaitForEvent([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_TRUE(platform::isObjectRunning(kLauncherProgId)) << "the launcher ended with the dialog it showed";
    IpcBillboard mailbox;
    ASSERT_TRUE(mailbox.open(B::kName).ok());
    EXPECT_EQ(mailbox.byte(B::kLauncherPresent), B::kLauncherMark);
    mailbox.release();
    marriks.reset();
    display->Stop();
    bus.Stop();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
