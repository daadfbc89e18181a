// Trova5 started on an X display of its own (xvfb-run) for the tests that
// drive it as a user does: the profile of a user who closed the Add
// Waveform and Scaling windows, with the main window filling the screen, a
// scratch folder, and the program's probe object to hand it scripts; and the
// plot's frame found on a screenshot.
#pragma once

#include "testsupport/xvfb_display.h"

#include "platform/automation_bus.h"
#include "platform/registry.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/window_state.h"

#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace trova {

inline void WriteXvfbProfile(const std::filesystem::path& config_home)
{
    std::filesystem::create_directories(config_home / "Korvalen");
    platform::setHiveFile(platform::RegHive::CurrentUser, (config_home / "Korvalen" / "user.reg").string());
    const auto placement = [](const char* entry, platform::Rect32 rect) {
        platform::WindowPlacement p;
        p.showCmd = 1;
        p.normalPosition = rect;
        const std::vector<std::uint8_t> bytes = EncodePlacement(p);
        platform::writeProfileBinary(kProfileName, kPreferencesSection, entry, bytes.data(), bytes.size());
    };
    placement("MainWindow", {0, 0, 1024, 768});
    placement("AddWaveform", {100, 100, 600, 500});
    placement("Scaling", {100, 100, 500, 400});
    platform::writeProfileInt(kProfileName, kPreferencesSection, "VisWaveformDlg", 0);
    platform::writeProfileInt(kProfileName, kPreferencesSection, "VisScalingDlg", 0);
    platform::setHiveFile(platform::RegHive::CurrentUser, "");
}

// The plot's frame on the screen: its top edge, left and right ends, and
// the lowest row of its left edge that is not covered by other windows.
struct Frame {
    int left = 0, right = 0, top = 0, bottom = 0;
    QPoint At(double fx, double fy) const
    {
        return {left + static_cast<int>(fx * (right - left)), top + static_cast<int>(fy * (bottom - top))};
    }
};

inline bool Dark(const QImage& image, int x, int y)
{
    return image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 60;
}

// The first row from the top with a dark run of more than 200 pixels (the
// plot's top edge), followed down along its left end.
inline std::optional<Frame> FindPlotFrame(const QImage& screen)
{
    for (int y = 70; y < screen.height() / 2; ++y) {
        int run = 0;
        for (int x = 0; x < screen.width(); ++x) {
            run = Dark(screen, x, y) ? run + 1 : 0;
            if (run <= 200 || Dark(screen, x + 1, y))
                continue;
            Frame f{x - run + 1, x, y, y};
            while (Dark(screen, f.left, f.bottom + 1))
                ++f.bottom;
            if (f.bottom - f.top > 60)
                return f;
        }
    }
    return std::nullopt;
}

class XvfbViewer : public ::testing::Test {
protected:
    static constexpr const char* kProbe = "Trova5.Probe";

    void SetUp() override
    {
        namespace fs = std::filesystem;
        ASSERT_FALSE(xvfb::OnPath("xvfb-run").empty())
            << "xvfb-run is not installed (tools/install-deps.sh installs xvfb)";
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const char* program : {KORVALEN_ROOT_DIR "/pv/Trova5", KORVALEN_BIN_DIR "/screen_grab"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        folder_ = fs::temp_directory_path() / ("trova_xvfb_" + std::to_string(::getpid()));
        display_ = std::make_unique<xvfb::Display>(folder_);
    }

    void TearDown() override
    {
        display_->Stop();
        std::filesystem::remove_all(folder_);
    }

    // Trova5 on a display of its own, its probe object up.
    void StartProgram()
    {
        namespace fs = std::filesystem;
        fs::create_directories(folder_ / "runtime");
        fs::permissions(folder_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        WriteXvfbProfile(folder_ / "config");
        ASSERT_TRUE(display_->Start(KORVALEN_ROOT_DIR "/pv/Trova5", {})) << "xvfb-run did not start";
        ASSERT_TRUE(xvfb::WaitFor([&] { return platform::isObjectRunning(kProbe); }))
            << "Trova5 did not come up on the display: " << display_->Output();
    }

    // Runs script text on the active graph through the probe object.
    void RunScript(const std::string& script)
    {
        const std::shared_ptr<platform::Dispatch> probe = platform::getActiveObject(kProbe);
        ASSERT_NE(probe, nullptr);
        probe->call("PlotVB", {platform::Variant::fromString(script)});
    }

    std::filesystem::path folder_;
    std::unique_ptr<xvfb::Display> display_;
};

} // namespace trova
