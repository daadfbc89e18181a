// The real editor on a real X display: Drav5 starts under Xvfb (xvfb-run)
// with the RC example, and a screenshot taken with screen_grab shows the
// drawing as the same build draws it offscreen. The reference is made by
// this test: the editor's application object, in this process under the
// offscreen platform, opens the same drawing in a window of the same size,
// and its drawing pane is the picture looked for on the screen.
#include "viewer/app/tests/picture_compare.h"

#include "platform/automation_bus.h"
#include "platform/records.h"
#include "platform/registry.h"
#include "schematic/shell/editor_app.h"
#include "schematic/shell/ui/child_frame.h"
#include "schematic/shell/ui/drav_app.h"
#include "schematic/shell/ui/drawing_canvas.h"
#include "schematic/shell/ui/editor_shell_qt.h"
#include "schematic/shell/ui/main_frame.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

const int kWindowTimeoutMs = 60000;

std::string OnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0)
            return (fs::path(folder) / name).string();
    return {};
}

bool WaitFor(const std::function<bool()>& condition, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(50);
    }
    return condition();
}

std::string ReadLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

class XvfbScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        xvfbRun = OnPath("xvfb-run");
        ASSERT_FALSE(xvfbRun.empty()) << "xvfb-run is not installed (tools/install-deps.sh installs xvfb)";
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const char* program : {KORVALEN_ROOT_DIR "/dv/Drav5", KORVALEN_BIN_DIR "/screen_grab"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        const fs::path example = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.DWG";
        ASSERT_TRUE(fs::exists(example)) << example << " is missing: build example_drawing_files";
        folder = fs::temp_directory_path() / ("drav5_xvfb_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config" / "Korvalen");
        fs::copy_file(example, folder / "rc.DWG");
        ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);
    }

    void TearDown() override
    {
        if (const pid_t program = std::atoi(ReadLine(folder / "program.pid").c_str()); program > 0) {
            ::kill(program, SIGTERM);
            if (!display.waitForFinished(15000))
                ::kill(program, SIGKILL);
        }
        if (display.state() != QProcess::NotRunning && !display.waitForFinished(15000))
            display.kill();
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

    // The drawing pane of the editor run in this process; its close leaves
    // the window's ".view" file, which the program on the display reads.
    QImage OffscreenPane()
    {
        CDrav5App app(std::string(KORVALEN_ROOT_DIR) + "/dv/");
        if (app.InitInstance(ParseCommandLine({"--no-splash", (folder / "rc.DWG").string()})).has_value())
            return {};
        CMainFrame* frame = app.MainFrame();
        WaitFor([&] { return frame->isVisible() && frame->ActiveChildFrame(); }, 5000);
        schematic::CChildFrame* child = frame->ActiveChildFrame();
        if (!child || !child->ActiveCanvas())
            return {};
        WaitFor([] { return false; }, 300);
        QWidget* pane = child->ActiveCanvas()->viewport();
        const QImage image = pane->grab().toImage();
        app.Shell().CloseAllDrawings();
        return image;
    }

    void StartProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("Marriksdir"), QStringLiteral(KORVALEN_ROOT_DIR));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder / "runtime").string()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder / "config").string()));
        display.setProcessEnvironment(env);
        display.setWorkingDirectory(QString::fromStdString(folder.string()));
        display.setProcessChannelMode(QProcess::MergedChannels);
        const std::string script = "echo \"$DISPLAY\" > display.txt; echo \"$XAUTHORITY\" > xauthority.txt; "
                                   "echo $$ > program.pid; exec '" KORVALEN_ROOT_DIR "/dv/Drav5' --no-splash rc.DWG";
        display.start(QString::fromStdString(xvfbRun),
                      {"-a", "-s", "-screen 0 1024x768x24", "sh", "-c", QString::fromStdString(script)});
        ASSERT_TRUE(display.waitForStarted(10000)) << "xvfb-run did not start";
        ASSERT_TRUE(WaitFor([&] { return platform::isObjectRunning(kInstanceProgId); }, kWindowTimeoutMs))
            << "Drav5 did not come up on the display: " << display.readAll().toStdString();
    }

    QImage Screenshot()
    {
        const fs::path shot = folder / "screen.png";
        fs::remove(shot);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(ReadLine(folder / "display.txt")));
        env.insert(QStringLiteral("XAUTHORITY"), QString::fromStdString(ReadLine(folder / "xauthority.txt")));
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.start(QStringLiteral(KORVALEN_BIN_DIR "/screen_grab"), {QString::fromStdString(shot.string())});
        if (!grab.waitForFinished(20000) || grab.exitCode() != 0)
            return {};
        return QImage(QString::fromStdString(shot.string()));
    }

    std::string xvfbRun;
    fs::path folder;
    QProcess display;
};

TEST_F(XvfbScreen, TheEditorShowsTheRcExampleAsTheBuildDrawsIt)
{
    ASSERT_NO_FATAL_FAILURE(UseProfile());
    const QImage reference = OffscreenPane();
    ASSERT_FALSE(reference.isNull()) << "the editor did not open the example offscreen";
    ASSERT_GT(reference.width(), 100);
    ASSERT_GT(reference.height(), 100);
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    trova::imagecmp::Difference best;
    QImage screen;
    const bool shown = WaitFor(
        [&] {
            screen = Screenshot();
            const std::optional<QPoint> at = trova::imagecmp::FindReference(screen, reference);
            if (!at)
                return false;
            const auto d = trova::imagecmp::CompareGrey(screen.copy(QRect(*at, reference.size())), reference);
            if (d.mean < best.mean)
                best = d;
            return d.mean < 3.0 && d.far_share < 0.005;
        },
        kWindowTimeoutMs);
    const fs::path kept = fs::temp_directory_path() / "drav5_xvfb_shown.png";
    screen.save(QString::fromStdString(kept.string()));
    reference.save(QString::fromStdString((fs::temp_directory_path() / "drav5_xvfb_reference.png").string()));
    EXPECT_TRUE(shown) << "the drawing did not show on the screen as offscreen (kept in " << kept
                       << "): best mean difference " << best.mean << ", share of far pixels " << best.far_share;
}

} // namespace
} // namespace drav5

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
