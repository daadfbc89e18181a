// Simulate reaching the graph as a user sees it on a real X display: Drav5
// runs under Xvfb with the RC example; Ctrl+G in its window simulates the
// drawing through the launcher and the engine, and the viewer (started by
// the Simulate, or already running) shows the Add Waveform window over the
// run's results. The viewer's profile is one of a user who closed the Add
// Waveform window, so that only the run shows it.
#include "testsupport/xvfb_display.h"

#include "platform/automation_bus.h"
#include "platform/records.h"
#include "platform/registry.h"
#include "schematic/shell/editor_app.h"
#include "schematic/shell/tests/program_session.h"
#include "testsupport/test_main.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<platform::Dispatch> LaunchersEngineSession()
{
    try {
        return platform::getActiveObject("Marriks.Application")->get("SpiceAdvise").toObject();
    } catch (const platform::DispatchError&) {
        return nullptr;
    }
}

// The viewer's windows as a user left them, in the profile the hive file
// names: the main window filling the display, the Add Waveform window
// closed (its state is read only beside the windows' places).
bool WriteViewerProfile()
{
    const auto placement = [](const char* entry, platform::Rect32 rect) {
        platform::WindowPlacement p;
        p.showCmd = 1;
        p.normalPosition = rect;
        std::uint8_t bytes[platform::WindowPlacement::kSize];
        p.encode(bytes);
        return platform::writeProfileBinary("Trova5", "Preferences", entry, bytes, sizeof bytes);
    };
    return placement("MainWindow", {0, 0, 1024, 768}) && placement("AddWaveform", {100, 100, 600, 500}) &&
           placement("Scaling", {100, 100, 500, 400}) &&
           platform::writeProfileInt("Trova5", "Preferences", "VisWaveformDlg", 0) &&
           platform::writeProfileInt("Trova5", "Preferences", "VisScalingDlg", 0);
}

class XvfbSimulateViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(xvfb::OnPath("xvfb-run").empty()) << "xvfb-run is not installed";
        ASSERT_FALSE(xvfb::OnPath("xdotool").empty()) << "xdotool is not installed";
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const char* program : {KORVALEN_ROOT_DIR "/dv/Drav5", KORVALEN_ROOT_DIR "/Marriks",
                                    KORVALEN_ROOT_DIR "/sm/Tessaly4", KORVALEN_ROOT_DIR "/pv/Trova5"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        folder = fs::temp_directory_path() / ("drav5_xvfb_simulate_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config" / "Korvalen");
        const fs::path example = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.DWG";
        ASSERT_TRUE(fs::exists(example)) << example << " is missing: build example_drawing_files";
        fs::copy_file(example, folder / "rc.DWG");
        ASSERT_TRUE(test::UseScreenSizedProfile(folder));
        // The viewer's windows as a user left them: the Add Waveform window
        // closed.
        ASSERT_TRUE(WriteViewerProfile());
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        // The editor, the launcher, the engine, the viewer and this process
        // meet on one bus scope and runtime folder.
        test::JoinPrivateSession(folder / "runtime", "drav5-simulate-" + std::to_string(::getpid()));
        display = std::make_unique<xvfb::Display>(folder);
    }

    void TearDown() override
    {
        if (display)
            display->Stop();
        test::EndStartedPrograms();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    bool Shows(const std::string& title) const
    {
        const std::vector<std::string> titles = display->WindowTitles();
        return std::any_of(titles.begin(), titles.end(),
                           [&](const std::string& t) { return t.find(title) != std::string::npos; });
    }

    // Drav5 on the display with the example, its window up.
    void StartEditor()
    {
        ASSERT_TRUE(display->Start(KORVALEN_ROOT_DIR "/dv/Drav5", {"--no-splash", "rc.DWG"}));
        ASSERT_TRUE(xvfb::WaitFor([] { return platform::isObjectRunning(kInstanceProgId); }))
            << "Drav5 did not come up on the display: " << display->Output();
        editor = display->WaitForWindow("Dravmont");
        ASSERT_FALSE(editor.empty()) << "the editor shows no window";
    }

    // Ctrl+G in the editor's window, the engine's Run once its session is
    // there, until the run's listing is written.
    void SimulateWithCtrlG()
    {
        // A click in the drawing's window (on the paper, away from the
        // example's parts in its upper left) gives it the keyboard.
        ASSERT_TRUE(display->FocusWindow(editor));
        const QRect window = display->WindowGeometry(editor);
        ASSERT_FALSE(window.isEmpty()) << "the editor's window has no size";
        ASSERT_TRUE(display->Click(window.left() + window.width() * 3 / 4, window.top() + window.height() * 3 / 4));
        ASSERT_TRUE(display->Key("ctrl+g"));
        std::shared_ptr<platform::Dispatch> session;
        ASSERT_TRUE(xvfb::WaitFor([&] { return (session = LaunchersEngineSession()) != nullptr; }))
            << "the engine handed no session to the launcher: " << display->Output();
        session->call("Run");
        const fs::path listing = folder / "rc.out";
        ASSERT_TRUE(xvfb::WaitFor([&] { return fs::exists(listing) && fs::file_size(listing) > 0; }))
            << "the run wrote no listing";
    }

    fs::path folder;
    std::unique_ptr<xvfb::Display> display;
    std::string editor;
};

TEST_F(XvfbSimulateViewer, CtrlGInTheEditorStartsTheViewerOverTheRunsResults)
{
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    EXPECT_FALSE(platform::isObjectRunning("Trova5.Probe")) << "a viewer runs before the Simulate";
    ASSERT_NO_FATAL_FAILURE(SimulateWithCtrlG());
    EXPECT_TRUE(xvfb::WaitFor([] { return platform::isObjectRunning("Trova5.Probe"); }))
        << "no viewer came up after the Simulate: " << display->Output();
    EXPECT_TRUE(xvfb::WaitFor([&] { return Shows("Trova5") && Shows("Add Waveform"); }))
        << "the viewer does not show the Add Waveform window after the run";
}

TEST_F(XvfbSimulateViewer, CtrlGInTheEditorBringsARunningViewerOverTheRunsResults)
{
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ASSERT_TRUE(display->Launch(KORVALEN_ROOT_DIR "/pv/Trova5", {}));
    ASSERT_TRUE(xvfb::WaitFor([&] { return platform::isObjectRunning("Trova5.Probe") && Shows("Trova5"); }))
        << "the viewer did not come up: " << display->Output();
    EXPECT_FALSE(Shows("Add Waveform")) << "the user had closed the Add Waveform window";
    ASSERT_NO_FATAL_FAILURE(SimulateWithCtrlG());
    EXPECT_TRUE(xvfb::WaitFor([&] { return Shows("Add Waveform"); }))
        << "the viewer does not show the Add Waveform window after the run";
}

} // namespace
} // namespace drav5

KORVALEN_TEST_APPLICATION(QApplication);
