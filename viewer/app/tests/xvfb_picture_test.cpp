// The real program on a real X display: Trova5 starts under Xvfb
// (xvfb-run) on the RC example's results, its probe object plots v(out) as
// the drawing's cross-probe does, and a screenshot taken with screen_grab
// shows the graph: the reference picture of the graph area is found on the
// screen and compared with a tolerance.
#include "testsupport/picture_compare.h"
#include "testsupport/xvfb_display.h"
#include "viewer/app/tests/rc_example_run.h"

#include "platform/automation_bus.h"
#include "platform/registry.h"
#include "testsupport/test_main.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/window_state.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <unistd.h>

namespace trova {
namespace {

namespace fs = std::filesystem;

const char* const kReference = KORVALEN_TEST_DATA "/rc_step_screen.png";
const char* const kProbe = "Trova5.Probe";
const int kWindowTimeoutMs = 60000;

using xvfb::WaitFor;

// The program's profile of a user who closed the Add Waveform and Scaling
// windows, with the main window filling the screen: the graph is in view.
void WriteProfile(const fs::path& config_home)
{
    fs::create_directories(config_home / "Korvalen");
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

class XvfbPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        fs::remove_all(folder_);
    }

    // Trova5 on a display of its own.
    void StartProgram()
    {
        WriteProfile(folder_ / "config");
        ASSERT_TRUE(display_->Start(KORVALEN_ROOT_DIR "/pv/Trova5", {})) << "xvfb-run did not start";
        ASSERT_TRUE(WaitFor([&] { return platform::isObjectRunning(kProbe); }, kWindowTimeoutMs))
            << "Trova5 did not come up on the display: " << display_->Output();
    }

    fs::path folder_;
    std::unique_ptr<xvfb::Display> display_;
};

TEST_F(XvfbPicture, TheProgramsWindowShowsTheProbedStepOnTheScreen)
{
    ASSERT_FALSE(RunRcExample(folder_).empty());
    ASSERT_TRUE(fs::exists(folder_ / "rc.raw"));
    StartProgram();

    const std::shared_ptr<platform::Dispatch> probe = platform::getActiveObject(kProbe);
    ASSERT_NE(probe, nullptr);
    const std::string script = "load " + (folder_ / "rc.raw").string() + "\r\nplot v(out)\r\n";
    probe->call("PlotVB", {platform::Variant::fromString(script)});

    const QImage reference(QString::fromLatin1(kReference));
    QImage screen;
    if (reference.isNull()) {
        // The first run on a machine: the screen is kept to cut the
        // reference from.
        ASSERT_TRUE(WaitFor([&] { return !(screen = display_->Screenshot()).isNull(); }, kWindowTimeoutMs));
        QThread::msleep(2000);
        screen = display_->Screenshot();
        screen.save(QString::fromStdString((fs::temp_directory_path() / "trova_xvfb_screen.png").string()));
        FAIL() << "no reference picture " << kReference << ": the screen is in "
               << (fs::temp_directory_path() / "trova_xvfb_screen.png");
    }
    // The window is drawn some time after the call: the screen is taken
    // until the graph shows, or the time is up.
    imagecmp::Difference best;
    QPoint best_at;
    const bool shown = WaitFor(
        [&] {
            screen = display_->Screenshot();
            const std::optional<QPoint> at = imagecmp::FindReference(screen, reference);
            if (!at)
                return false;
            const imagecmp::Difference d = imagecmp::CompareGrey(screen.copy(QRect(*at, reference.size())), reference);
            if (d.mean < best.mean) {
                best = d;
                best_at = *at;
            }
            return d.mean < 3.0 && d.far_share < 0.002;
        },
        kWindowTimeoutMs);
    const fs::path kept = fs::temp_directory_path() / "trova_xvfb_shown.png";
    screen.save(QString::fromStdString(kept.string()));
    EXPECT_TRUE(shown) << "the graph did not show on the screen (kept in " << kept << "): best mean difference "
                       << best.mean << ", share of far pixels " << best.far_share << " at " << best_at.x() << ","
                       << best_at.y();
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QCoreApplication);
