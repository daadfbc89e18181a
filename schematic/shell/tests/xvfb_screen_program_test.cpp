// The real editor on a real X display: Drav5 starts under Xvfb (xvfb-run)
// with the RC example and with the transistor example, and a screenshot taken with screen_grab shows the
// drawing as the same build draws it offscreen. The reference is made by
// this test: the editor's application object, in this process under the
// offscreen platform, opens the same drawing in a window of the same size,
// and its drawing pane is the picture looked for on the screen.
#include "testsupport/picture_compare.h"
#include "testsupport/xvfb_display.h"

#include "platform/automation_bus.h"
#include "platform/records.h"
#include "platform/registry.h"
#include "schematic/shell/editor_app.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/shell/ui/main_frame.h"
#include "schematic/shell/view_state.h"
#include "schematic/view/ui/drav_page_view.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

const int kWindowTimeoutMs = 60000;

using xvfb::WaitFor;

class XvfbScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(xvfb::OnPath("xvfb-run").empty())
            << "xvfb-run is not installed (tools/install-deps.sh installs xvfb)";
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const char* program : {KORVALEN_ROOT_DIR "/dv/Drav5", KORVALEN_BIN_DIR "/screen_grab"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        folder = fs::temp_directory_path() / ("drav5_xvfb_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config" / "Korvalen");
        for (const char* name : {"rc", "amp"}) {
            const fs::path example =
                fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / name / (std::string(name) + ".DWG");
            ASSERT_TRUE(fs::exists(example)) << example << " is missing: build example_drawing_files";
            fs::copy_file(example, folder / example.filename());
        }
        ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
        display = std::make_unique<xvfb::Display>(folder);
    }

    void TearDown() override
    {
        if (display)
            display->Stop();
        platform::setHiveFile(platform::RegHive::CurrentUser, "");
        fs::remove_all(folder);
    }

    // The profile both editors read: the main window at the display's
    // corner, 1024 x 768.
    void UseProfile()
    {
        platform::setHiveFile(platform::RegHive::CurrentUser, (folder / "config" / "Korvalen" / "user.reg").string());
        platform::WindowPlacement placement;
        placement.showCmd = 1;
        placement.normalPosition = {0, 0, 1024, 768};
        std::uint8_t bytes[platform::WindowPlacement::kSize];
        placement.encode(bytes);
        ASSERT_TRUE(platform::writeProfileBinary("Drav5", "Preferences", "MainWindow", bytes, sizeof bytes));
    }

    // The drawing pane of the editor run in this process. Its close leaves
    // the window's ".view" file, whose zoom is true size: the display counts
    // other pixels per inch than this process, so the file goes, and both
    // editors fit the drawing to the same window.
    QImage OffscreenPane(const std::string& drawing)
    {
        CDrav5App app(std::string(KORVALEN_ROOT_DIR) + "/dv/");
        if (app.InitInstance(ParseCommandLine({"--no-splash", (folder / drawing).string()})).has_value())
            return {};
        CMainFrame* frame = app.MainFrame();
        WaitFor([&] { return frame->isVisible() && frame->ActiveChildFrame(); }, 5000);
        schematic::CChildFrame* child = frame->ActiveChildFrame();
        if (!child || !child->ActiveView())
            return {};
        WaitFor([] { return false; }, 300);
        QWidget* pane = child->ActiveView()->viewport();
        const QImage image = pane->grab().toImage();
        app.Shell().CloseAllDrawings();
        fs::remove(schematic::ViewStateFileName((folder / drawing).string()));
        return image;
    }

    void StartProgram(const std::string& drawing)
    {
        ASSERT_TRUE(display->Start(KORVALEN_ROOT_DIR "/dv/Drav5", {"--no-splash", drawing}))
            << "xvfb-run did not start";
        ASSERT_TRUE(WaitFor([&] { return platform::isObjectRunning(kInstanceProgId); }, kWindowTimeoutMs))
            << "Drav5 did not come up on the display: " << display->Output();
    }

    // The editor on the display shows the drawing as this process draws it
    // offscreen.
    void ExpectShownAsOffscreen(const std::string& drawing);

    fs::path folder;
    std::unique_ptr<xvfb::Display> display;
};

void XvfbScreen::ExpectShownAsOffscreen(const std::string& drawing)
{
    ASSERT_NO_FATAL_FAILURE(UseProfile());
    const QImage reference = OffscreenPane(drawing);
    ASSERT_FALSE(reference.isNull()) << "the editor did not open the example offscreen";
    ASSERT_GT(reference.width(), 100);
    ASSERT_GT(reference.height(), 100);
    ASSERT_NO_FATAL_FAILURE(StartProgram(drawing));

    imagecmp::Difference best;
    QImage screen;
    const bool shown = WaitFor(
        [&] {
            screen = display->Screenshot();
            const std::optional<QPoint> at = imagecmp::FindReference(screen, reference);
            if (!at)
                return false;
            const auto d = imagecmp::CompareGreyWithin(screen.copy(QRect(*at, reference.size())), reference, 1);
            if (d.mean < best.mean)
                best = d;
            return d.mean < 3.0 && d.far_share < 0.005;
        },
        kWindowTimeoutMs);
    const std::string stem = fs::path(drawing).stem().string();
    const fs::path kept = fs::temp_directory_path() / ("drav5_xvfb_" + stem + "_shown.png");
    screen.save(QString::fromStdString(kept.string()));
    reference.save(
        QString::fromStdString((fs::temp_directory_path() / ("drav5_xvfb_" + stem + "_reference.png")).string()));
    EXPECT_TRUE(shown) << "the drawing did not show on the screen as offscreen (kept in " << kept
                       << "): best mean difference " << best.mean << ", share of far pixels " << best.far_share;
}

TEST_F(XvfbScreen, TheEditorShowsTheRcExampleAsTheBuildDrawsIt)
{
    ExpectShownAsOffscreen("rc.DWG");
}

TEST_F(XvfbScreen, TheEditorShowsTheTransistorExampleAsTheBuildDrawsIt)
{
    ExpectShownAsOffscreen("amp.DWG");
}

} // namespace
} // namespace drav5

KORVALEN_TEST_APPLICATION(QApplication);
