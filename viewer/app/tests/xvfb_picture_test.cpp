// The real program on a real X display: Trova5 starts under Xvfb
// (xvfb-run) on the RC example's results, its probe object plots v(out) as
// the drawing's cross-probe does, and a screenshot taken with screen_grab
// shows the graph: the reference picture of the graph area is found on the
// screen and compared with a tolerance.
#include "viewer/app/tests/picture_compare.h"
#include "viewer/app/tests/rc_example_run.h"

#include "platform/automation_bus.h"
#include "platform/registry.h"
#include "viewer/app/trova_app_rules.h"
#include "viewer/app/window_state.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <csignal>

#include <unistd.h>

namespace trova {
namespace {

namespace fs = std::filesystem;

const char* const kReference = KORVALEN_TEST_DATA "/rc_step_screen.png";
const char* const kProbe = "Trova5.Probe";
const int kWindowTimeoutMs = 60000;

// The program's path on PATH, or empty.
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

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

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
        xvfb_run_ = OnPath("xvfb-run");
        ASSERT_FALSE(xvfb_run_.empty()) << "xvfb-run is not installed (tools/install-deps.sh installs xvfb)";
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        for (const char* program : {KORVALEN_ROOT_DIR "/pv/Trova5", KORVALEN_BIN_DIR "/screen_grab"})
            ASSERT_TRUE(fs::exists(program)) << program << " is missing: build it first";
        folder_ = fs::temp_directory_path() / ("trova_xvfb_" + std::to_string(::getpid()));
    }

    void TearDown() override
    {
        // The program ends first; xvfb-run then ends its server as after
        // any command. (A signal to xvfb-run itself would leave both behind.)
        if (const pid_t program = std::atoi(ReadText(folder_ / "program.pid").c_str()); program > 0) {
            ::kill(program, SIGTERM);
            if (!display_.waitForFinished(15000))
                ::kill(program, SIGKILL);
        }
        if (display_.state() != QProcess::NotRunning && !display_.waitForFinished(15000))
            display_.kill();
        fs::remove_all(folder_);
    }

    // Trova5 on a display of its own; the display's name and authority file
    // are written beside it for screen_grab.
    void StartProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("Marriksdir"), QStringLiteral(KORVALEN_ROOT_DIR));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder_ / "runtime").string()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder_ / "config").string()));
        WriteProfile(folder_ / "config");
        display_.setProcessEnvironment(env);
        display_.setWorkingDirectory(QString::fromStdString(folder_.string()));
        display_.setProcessChannelMode(QProcess::MergedChannels);
        const std::string script = "echo \"$DISPLAY\" > display.txt; echo \"$XAUTHORITY\" > xauthority.txt; echo $$ > program.pid; exec '" +
                                   std::string(KORVALEN_ROOT_DIR) + "/pv/Trova5'";
        display_.start(QString::fromStdString(xvfb_run_),
                       {"-a", "-s", "-screen 0 1024x768x24", "sh", "-c", QString::fromStdString(script)});
        ASSERT_TRUE(display_.waitForStarted(10000)) << "xvfb-run did not start";
        ASSERT_TRUE(WaitFor([&] { return platform::isObjectRunning(kProbe); }, kWindowTimeoutMs))
            << "Trova5 did not come up on the display: " << display_.readAll().toStdString();
    }

    // A picture of the whole display, or a null image.
    QImage Screenshot()
    {
        const fs::path shot = folder_ / "screen.png";
        fs::remove(shot);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(ReadText(folder_ / "display.txt")));
        env.insert(QStringLiteral("XAUTHORITY"), QString::fromStdString(ReadText(folder_ / "xauthority.txt")));
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.start(QStringLiteral(KORVALEN_BIN_DIR "/screen_grab"), {QString::fromStdString(shot.string())});
        if (!grab.waitForFinished(20000) || grab.exitCode() != 0)
            return {};
        return QImage(QString::fromStdString(shot.string()));
    }

    std::string xvfb_run_;
    fs::path folder_;
    QProcess display_;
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
        ASSERT_TRUE(WaitFor([&] { return !(screen = Screenshot()).isNull(); }, kWindowTimeoutMs));
        QThread::msleep(2000);
        screen = Screenshot();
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
            screen = Screenshot();
            const std::optional<QPoint> at = imagecmp::FindReference(screen, reference);
            if (!at)
                return false;
            const imagecmp::Difference d =
                imagecmp::CompareGrey(screen.copy(QRect(*at, reference.size())), reference);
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

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
