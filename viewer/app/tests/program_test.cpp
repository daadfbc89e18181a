// The program Trova5 itself, started as the user starts it, on the test's
// private session bus: its usage and exit codes (a picture run's refusal
// too), a client plotting through "Trova5.Probe" and reading the graph back
// through "Trova.Graph", a second start handing its file to the first, and
// its end when its session bus goes away. The idle load of its 10 ms poll is
// a benchmark's figure (bench/app_idle_poll_bench.cpp).
#include "common/single_instance.h"
#include "platform/automation_bus.h"
#include "platform/tests/private_session_bus.h"
#include "script/script.h"
#include "testsupport/event_wait.h"
#include "testsupport/test_main.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/viewer_program.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace trova {
namespace {

namespace fs = std::filesystem;
using platform::Variant;

const QString kProgram = QStringLiteral(KORVALEN_ROOT_DIR "/pv/Trova5");

fs::path program_scratch(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / "trova_program_test";
    fs::create_directories(folder);
    return folder / name;
}

// A running viewer, ended when the test ends.
struct RunningProgram {
    QProcess process;
    explicit RunningProgram(const QStringList& arguments = {})
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(kProgram, arguments);
    }
    ~RunningProgram()
    {
        process.kill();
        process.waitForFinished(korvalen::test::kEventCeilingMs);
        korvalen::test::WaitForEvent([] { return !platform::isObjectRunning("Trova5.Application"); });
    }
};

struct Finished {
    int exit_code;
    QString output;
};

// Runs the program in the test's working folder, or in the one given.
Finished run_to_end(const QStringList& arguments,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                    const fs::path& working_folder = {})
{
    QProcess p;
    p.setProcessEnvironment(environment);
    if (!working_folder.empty())
        p.setWorkingDirectory(QString::fromStdString(working_folder.string()));
    p.start(kProgram, arguments);
    EXPECT_TRUE(p.waitForFinished(korvalen::test::kEventCeilingMs)) << arguments.join(' ').toStdString();
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
}

TEST(ViewerProgram, UsageAndExitCodes)
{
    struct Case {
        QStringList arguments;
        int exit_code;
        const char* says;
        bool without_display = false; // no display and no Qt platform named
    };
    // A picture run has no window to show a message in: it says it on
    // standard error and ends (under Qt's offscreen platform, as here, or
    // with no display at all).
    const fs::path not_a_graph = program_scratch("wave.raw");
    {
        std::ofstream raw(not_a_graph);
        raw << "Title: not a graph\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\n"
               "No. Points: 20\nVariables:\n\t0\ttime\ttime\n\t1\tv\tvoltage\nValues:\n";
        for (int i = 0; i < 20; ++i)
            raw << ' ' << i << '\t' << i * 1e-6 << "\n\t" << i * 0.1 << '\n';
    }
    const fs::path damaged = program_scratch("damaged.grf");
    std::ofstream(damaged, std::ios::binary) << "";
    const QString picture = QString::fromStdString(program_scratch("w.png").string());
    const QStringList picture_of_damaged = {QString::fromStdString(damaged.string()), QStringLiteral("--plot"),
                                            QStringLiteral("v"), QStringLiteral("--picture"), picture};
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage: Trova5"},
        {{QStringLiteral("-x")}, 2, "Unknown option: -x"},
        {{QStringLiteral("/pt"), QStringLiteral("a.grf")}, 2, "print-to switch needs"},
        {{QString::fromStdString(not_a_graph.string()), QStringLiteral("--plot"), QStringLiteral("v"),
          QStringLiteral("--picture"), picture},
         1,
         "This is not a Trova5 document."},
        {picture_of_damaged, 1, "Failed to open document."},
        {picture_of_damaged, 1, "Failed to open document.", true},
    };
    QProcessEnvironment no_display = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        no_display.remove(QString::fromLatin1(name));
    for (const Case& c : cases) {
        const Finished r = c.without_display ? run_to_end(c.arguments, no_display) : run_to_end(c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.says))) << r.output.toStdString();
    }
}

TEST(ViewerProgram, AClientPlotsThroughTheProbeAndATraceAppears)
{
    RunningProgram viewer;
    ASSERT_TRUE(korvalen::test::WaitForEvent([] { return platform::isObjectRunning("Trova5.Probe"); }));
    auto probe = platform::getActiveObject("Trova5.Probe");
    std::string script = "let t = vector(40)\r\nlet v = t * t\r\nplot v";
    probe->call("Plot", {Variant::fromStringRef(&script), Variant::fromInt(0), Variant::fromInt(0)});

    auto graph = platform::getActiveObject("Trova.Graph");
    const std::string bytes = graph->call("StoredBytes").toString();
    const fs::path path = program_scratch("probed.grf");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    script::ScriptSession session;
    graphdoc::ViewerProgram program;
    graphdoc::CTrovaDoc copy(program);
    ASSERT_TRUE(copy.OnOpenDocument(path.string()));
    ASSERT_EQ(copy.PlotCount(), 1);
    EXPECT_EQ(copy.Plots().front()->Traces().size(), 1u);

    // The picture of the graph comes as a PNG.
    const std::string png = graph->call("PicturePng", {Variant::fromInt(200), Variant::fromInt(100)}).toString();
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

// A graph file with one small plot; false when it could not be saved.
bool write_small_graph(const fs::path& path)
{
    script::ScriptSession session;
    graphdoc::ViewerProgram program;
    graphdoc::CTrovaDoc doc(program);
    doc.OnNewDocument();
    doc.Bridge()->ExecuteShown("let t = vector(5)\r\nplot t");
    return doc.OnSaveDocument(path.string());
}

TEST(ViewerProgram, ASecondStartHandsItsFileToTheFirstAndEnds)
{
    // A graph file to hand over.
    const fs::path path = program_scratch("second.grf");
    ASSERT_TRUE(write_small_graph(path));
    RunningProgram first;
    ASSERT_TRUE(korvalen::test::WaitForEvent([] { return platform::isObjectRunning("Trova5.Application"); }));
    const Finished second = run_to_end({QString::fromStdString(path.string())});
    EXPECT_EQ(second.exit_code, 0) << second.output.toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
    auto instance = platform::getActiveObject("Trova5.Application");
    EXPECT_TRUE(korvalen::test::WaitForEvent([&] {
        const auto titles = korvalen::SplitArguments(instance->get("DocumentTitles").toString());
        return titles == std::vector<std::string>{"second.grf"};
    }));
}

std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A print into a file that exists never replaces it unasked: a run of its
// own without a person to answer keeps it and fails, and a running viewer
// refuses such a request handed to it, which the second start reports.
// A print into a new file is made.
TEST(ViewerProgram, APrintIntoAFileNeverReplacesItUnasked)
{
    const fs::path graph = program_scratch("printed.grf");
    ASSERT_TRUE(write_small_graph(graph));
    const fs::path taken = program_scratch("taken.pdf");
    std::ofstream(taken, std::ios::binary) << "mine";
    const auto print_to = [&graph](const fs::path& pdf) {
        return QStringList{QStringLiteral("/pt"), QString::fromStdString(graph.string()), QStringLiteral("x"),
                           QStringLiteral("PDF"), QString::fromStdString(pdf.string())};
    };
    const Finished alone = run_to_end(print_to(taken));
    EXPECT_EQ(alone.exit_code, kExitStartFailed) << alone.output.toStdString();
    EXPECT_TRUE(alone.output.contains(QStringLiteral("already exists"))) << alone.output.toStdString();
    EXPECT_EQ(file_text(taken), "mine");

    RunningProgram first;
    ASSERT_TRUE(korvalen::test::WaitForEvent([] { return platform::isObjectRunning("Trova5.Application"); }));
    const Finished handed = run_to_end(print_to(taken));
    EXPECT_EQ(handed.exit_code, kExitStartFailed) << handed.output.toStdString();
    EXPECT_TRUE(handed.output.contains(QStringLiteral("already exists"))) << handed.output.toStdString();
    const fs::path fresh = program_scratch("fresh.pdf");
    fs::remove(fresh);
    const Finished made = run_to_end(print_to(fresh));
    EXPECT_EQ(made.exit_code, kExitOk) << made.output.toStdString();
    EXPECT_TRUE(korvalen::test::WaitForEvent([&fresh] { return file_text(fresh).rfind("%PDF", 0) == 0; }));
    // A relative print file is the second start's path, not the running
    // viewer's.
    const fs::path elsewhere = program_scratch("elsewhere");
    fs::create_directories(elsewhere);
    fs::remove(elsewhere / "relative.pdf");
    fs::remove(fs::current_path() / "relative.pdf");
    const Finished relative = run_to_end(print_to("relative.pdf"), QProcessEnvironment::systemEnvironment(), elsewhere);
    EXPECT_EQ(relative.exit_code, kExitOk) << relative.output.toStdString();
    EXPECT_TRUE(korvalen::test::WaitForEvent(
        [&elsewhere] { return file_text(elsewhere / "relative.pdf").rfind("%PDF", 0) == 0; }));
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative.pdf")) << "the print went to the running viewer's folder";
    EXPECT_EQ(file_text(taken), "mine");
}

TEST(ViewerProgram, AnAutomationStartServesWithoutAWindow)
{
    RunningProgram viewer({QStringLiteral("/Automation")});
    ASSERT_TRUE(korvalen::test::WaitForEvent([] { return platform::isObjectRunning("Trova5.Probe"); }));
    auto probe = platform::getActiveObject("Trova5.Probe");
    EXPECT_FALSE(probe->call("UsingDspComPlugin").toBool());
    auto instance = platform::getActiveObject("Trova5.Application");
    EXPECT_TRUE(korvalen::SplitArguments(instance->get("DocumentTitles").toString()).empty());
    // It ends when its last client lets the objects go.
    probe.reset();
    instance.reset();
    EXPECT_TRUE(viewer.process.waitForFinished(korvalen::test::kEventCeilingMs));
    EXPECT_EQ(viewer.process.exitCode(), 0);
}

// A viewer whose session bus goes away ends, however it was started: as
// the launcher starts it for a batch (no arguments) or as a client's object
// request does (/Automation). Each start gets a bus of its own.
TEST(ViewerProgram, EndsWhenItsSessionBusGoesAway)
{
    const QStringList starts[] = {{}, {QStringLiteral("/Automation")}};
    for (const QStringList& arguments : starts) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const QByteArray own_bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        platformtest::PrivateSessionBus bus;
        const bool started = bus.Start();
        const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", own_bus);
        ASSERT_TRUE(started) << "no dbus-daemon";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        QProcess viewer;
        viewer.setProcessEnvironment(environment);
        viewer.setProcessChannelMode(QProcess::ForwardedChannels);
        viewer.start(kProgram, arguments);
        {
            const QString connection_name = QStringLiteral("viewer-bus-%1").arg(arguments.size());
            QDBusConnection watch = QDBusConnection::connectToBus(address, connection_name);
            const QString probe_name = QString::fromStdString(platform::busNameForProgId("Trova5.Probe"));
            const bool served = korvalen::test::WaitForEvent(
                [&] { return watch.interface()->isServiceRegistered(probe_name).value(); });
            QDBusConnection::disconnectFromBus(connection_name);
            if (!served) {
                bus.Stop();
                viewer.kill();
                viewer.waitForFinished(korvalen::test::kEventCeilingMs);
                FAIL() << "the viewer never served its objects on its bus";
            }
        }
        // The bus goes as soon as the first object is served.
        bus.Stop();
        const bool ended = viewer.waitForFinished(korvalen::test::kEventCeilingMs);
        if (!ended) {
            viewer.kill();
            viewer.waitForFinished(korvalen::test::kEventCeilingMs);
        }
        EXPECT_TRUE(ended) << "the viewer runs on after its bus went away";
        EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    }
}

// A listing of a ramp from 0 to 1 V over `rows` points, as the engine
// writes one.
fs::path ramp_listing(const std::string& name, int rows)
{
    const fs::path path = program_scratch(name);
    std::ofstream out(path, std::ios::binary);
    out << "ramp\r\nV1 out 0 PWL(0 0 250m 1)\r\nR1 out 0 1k\r\n.tran 1u 250m\r\n*.PRINT TRAN v(out)\r\n.END\r\n"
           "\r\n**** TRANSIENT ANALYSIS\r\n\r\ntime v(out)\r\n\r\n";
    char row[80];
    for (int i = 0; i < rows; ++i) {
        const int n = std::snprintf(row, sizeof row, "%.15e %.15e\r\n", i * 1e-6, static_cast<double>(i) / (rows - 1));
        out.write(row, n);
    }
    return path;
}

// The rows or columns of a picture that are dark over more than half its
// extent: the frame and grid lines of a graph.
std::vector<bool> grid_lines(const QImage& picture, bool rows)
{
    const int lines = rows ? picture.height() : picture.width();
    const int extent = rows ? picture.width() : picture.height();
    std::vector<bool> grid(static_cast<std::size_t>(lines));
    for (int l = 0; l < lines; ++l) {
        int dark = 0;
        for (int k = 0; k < extent; ++k)
            dark += qGray(rows ? picture.pixel(k, l) : picture.pixel(l, k)) < 128;
        grid[static_cast<std::size_t>(l)] = dark > extent / 2;
    }
    return grid;
}

// The picture of a vector whose maximum comes after the first 100,000
// points: the y axis holds the whole ramp, which crosses the graph's column
// at three quarters of its width in its upper half (with the first points'
// limits alone it would leave the graph at 40 % of its width).
TEST(ViewerProgram, APictureOfALongVectorHoldsItsWholeRange)
{
    const fs::path listing = ramp_listing("ramp.out", 250001);
    const fs::path png = program_scratch("ramp.png");
    fs::remove(png);
    const Finished r =
        run_to_end({QString::fromStdString(listing.string()), QStringLiteral("--plot"), QStringLiteral("v(out)"),
                    QStringLiteral("--picture"), QString::fromStdString(png.string())});
    ASSERT_EQ(r.exit_code, 0) << r.output.toStdString();
    const QImage picture(QString::fromStdString(png.string()));
    ASSERT_FALSE(picture.isNull());
    const std::vector<bool> rows = grid_lines(picture, true), columns = grid_lines(picture, false);
    const auto first = [](const std::vector<bool>& g) {
        return static_cast<int>(std::find(g.begin(), g.end(), true) - g.begin());
    };
    const auto last = [](const std::vector<bool>& g) {
        return static_cast<int>(g.rend() - std::find(g.rbegin(), g.rend(), true)) - 1;
    };
    const int top = first(rows), bottom = last(rows), left = first(columns), right = last(columns);
    ASSERT_LT(top + 20, bottom);
    ASSERT_LT(left + 20, right);
    int x = left + (right - left) * 3 / 4;
    while (columns[static_cast<std::size_t>(x)])
        ++x;
    std::vector<int> crossings;
    for (int y = top + 1; y < bottom; ++y)
        if (!rows[static_cast<std::size_t>(y)] && qGray(picture.pixel(x, y)) < 128)
            crossings.push_back(y);
    ASSERT_FALSE(crossings.empty()) << "the trace does not reach three quarters of the width";
    EXPECT_LT(crossings.front(), (top + bottom) / 2);
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QCoreApplication);
