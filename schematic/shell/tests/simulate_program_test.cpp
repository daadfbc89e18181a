// The suite's road from the editor: the RC example drawing opened in the
// editor links to a launcher it starts for itself, the Simulate command
// reaches the launcher through the drawing's browser object, the launcher
// runs the engine, and the run ends with the netlist's listing (".out")
// written beside the drawing. The editor's own 10 ms tick serves the
// mailbox throughout.
#include "schematic/shell/ui/drav_app.h"

#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/shared_memory.h"
#include "schematic/document/drawing.h"
#include "schematic/shell/tests/program_session.h"
#include "schematic/shell/ui/main_frame.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace drav5 {
namespace {

namespace fs = std::filesystem;

using korvalen::test::WaitForEvent;

std::string SaidInSimulation(const platform::RecordingMessageService& messages)
{
    std::string all;
    for (const auto& m : messages.shown)
        all += "[" + m.caption + "] " + m.text + "\n";
    return all;
}

std::shared_ptr<platform::Dispatch> SimulateSession()
{
    try {
        return platform::getActiveObject("Marriks.Application")->get("SpiceAdvise").toObject();
    } catch (const platform::DispatchError&) {
        return nullptr;
    }
}

// The engine's session once the launcher hands one out, or null.
std::shared_ptr<platform::Dispatch> AwaitSimulatorSession()
{
    std::shared_ptr<platform::Dispatch> session;
    WaitForEvent([&] {
        session = SimulateSession();
        return session != nullptr;
    });
    return session;
}

// The drawing's notice "MARRIKS is processing your netlist" is on screen.
bool StatusNoticeShown()
{
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("MARRIKS Status"))
            return true;
    return false;
}

// The launcher that this process started, found among its children; 0
// when none runs.
pid_t StartedLauncher()
{
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        pid_t parent = 0;
        if (stat >> pid >> name >> state >> parent && name == "(Marriks)" && parent == ::getpid())
            return static_cast<pid_t>(std::stol(pid));
    }
    return 0;
}

class EditorRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        const fs::path launcher = fs::path(KORVALEN_ROOT_DIR) / "Marriks";
        const fs::path engine = fs::path(KORVALEN_ROOT_DIR) / "sm" / "Tessaly4";
        const fs::path drawing = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.DWG";
        for (const fs::path& needed : {launcher, engine, drawing})
            ASSERT_TRUE(fs::exists(needed)) << needed << " is missing: build the programs and the examples first";
        folder = fs::temp_directory_path() / ("drav5_road_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        // The editor in this process and the launcher it starts share the
        // mailbox: the same runtime folder and session scope.
        test::JoinPrivateSession(folder / "runtime", "drav5-road-" + std::to_string(::getpid()));
        fs::copy_file(drawing, folder / "rc.DWG");
        app = std::make_unique<CDrav5App>(std::string(KORVALEN_ROOT_DIR) + "/dv/");
    }

    void TearDown() override
    {
        if (app)
            app->DiscardAllModifications();
        app.reset();
        test::EndStartedPrograms();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    testsupport::TemporaryHive hive;
    platform::ScopedRecordingMessages messages;
    fs::path folder;
    std::unique_ptr<CDrav5App> app;
};

TEST_F(EditorRoad, SimulateRunsTheEngineThroughTheLauncherAndTheListingIsWritten)
{
    const std::string path = (folder / "rc.DWG").string();
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash", path})).has_value()) << SaidInSimulation(messages);
    CMainFrame* frame = app->MainFrame();
    ASSERT_NE(frame->ActiveDrawing(), nullptr) << SaidInSimulation(messages);
    EXPECT_EQ(frame->ActiveDrawing()->GetTitle(), "rc.DWG");
    // Opening the drawing linked it to a launcher started for it.
    ASSERT_TRUE(WaitForEvent([] { return platform::isObjectRunning("Marriks.Application"); }))
        << SaidInSimulation(messages);

    const fs::path listing = folder / "rc.out";
    frame->OnCommand(32889);
    ASSERT_TRUE(WaitForEvent([&] { return fs::exists(folder / "rc.cir") || !messages.shown.empty(); }));
    ASSERT_TRUE(messages.shown.empty()) << SaidInSimulation(messages);
    // The engine hands its session to the launcher and runs at once: nobody
    // presses Run.
    const std::shared_ptr<platform::Dispatch> session = AwaitSimulatorSession();
    ASSERT_TRUE(session) << "the engine handed no session to the launcher; " << SaidInSimulation(messages);
    const fs::path raw = folder / "rc.raw";
    EXPECT_TRUE(WaitForEvent([&] {
        return fs::exists(listing) && fs::file_size(listing) > 0 && fs::exists(raw) && fs::file_size(raw) > 0;
    })) << "Simulate alone wrote no listing and raw file; "
        << SaidInSimulation(messages);
    // The editor's tick served the mailbox throughout.
    EXPECT_TRUE(frame->TickRunning());
}

TEST_F(EditorRoad, ASecondDrawingSimulatesWhileTheFirstOnesEngineStays)
{
    const std::string path = (folder / "rc.DWG").string();
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash", path})).has_value()) << SaidInSimulation(messages);
    CMainFrame* frame = app->MainFrame();
    ASSERT_TRUE(WaitForEvent([] { return platform::isObjectRunning("Marriks.Application"); }))
        << SaidInSimulation(messages);
    frame->OnCommand(32889);
    std::shared_ptr<platform::Dispatch> session = AwaitSimulatorSession();
    ASSERT_TRUE(session) << SaidInSimulation(messages);
    ASSERT_TRUE(WaitForEvent([&] { return fs::exists(folder / "rc.out") && fs::file_size(folder / "rc.out") > 0; }))
        << SaidInSimulation(messages);
    session.reset();
    EXPECT_TRUE(WaitForEvent([] { return !StatusNoticeShown(); })) << "the launcher's notice stays after the run";

    fs::copy_file(fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "amp" / "amp.DWG", folder / "amp.DWG");
    schematic::CDravDrawing* amp = app->OpenDocumentFile((folder / "amp.DWG").string());
    ASSERT_NE(amp, nullptr) << SaidInSimulation(messages);
    ASSERT_EQ(frame->ActiveDrawing(), amp);
    frame->OnCommand(32889);
    ASSERT_TRUE(messages.shown.empty()) << SaidInSimulation(messages);
    // The first drawing's engine was told to quit; a new one runs at once.
    EXPECT_TRUE(WaitForEvent([&] { return fs::exists(folder / "amp.out") && fs::file_size(folder / "amp.out") > 0; }))
        << SaidInSimulation(messages);
    EXPECT_TRUE(messages.shown.empty()) << SaidInSimulation(messages);
}

// The launcher ends under the editor (as one whose last window closed did)
// after the first drawing's run: Simulate on a second drawing links it to
// a launcher started anew, and the run reaches the engine.
TEST_F(EditorRoad, ASecondDrawingSimulatesAfterTheFirstOnesLauncherEnded)
{
    const std::string path = (folder / "rc.DWG").string();
    ASSERT_FALSE(app->InitInstance(ParseCommandLine({"--no-splash", path})).has_value()) << SaidInSimulation(messages);
    CMainFrame* frame = app->MainFrame();
    ASSERT_TRUE(WaitForEvent([] { return platform::isObjectRunning("Marriks.Application"); }))
        << SaidInSimulation(messages);
    frame->OnCommand(32889);
    ASSERT_TRUE(WaitForEvent([&] { return fs::exists(folder / "rc.out") && fs::file_size(folder / "rc.out") > 0; }))
        << SaidInSimulation(messages);

    const pid_t first = StartedLauncher();
    ASSERT_NE(first, 0) << "no launcher among this process's children";
    ASSERT_EQ(::kill(first, SIGTERM), 0);
    ASSERT_TRUE(WaitForEvent([] { return !platform::isObjectRunning("Marriks.Application"); }))
        << "the launcher did not end on SIGTERM";
    ::waitpid(first, nullptr, 0);

    fs::copy_file(fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "amp" / "amp.DWG", folder / "amp.DWG");
    schematic::CDravDrawing* amp = app->OpenDocumentFile((folder / "amp.DWG").string());
    ASSERT_NE(amp, nullptr) << SaidInSimulation(messages);
    ASSERT_EQ(frame->ActiveDrawing(), amp);
    frame->OnCommand(32889);
    ASSERT_TRUE(messages.shown.empty()) << SaidInSimulation(messages);
    EXPECT_TRUE(platform::isObjectRunning("Marriks.Application")) << "no launcher was started for the second drawing";
    EXPECT_TRUE(WaitForEvent([&] { return fs::exists(folder / "amp.out") && fs::file_size(folder / "amp.out") > 0; }))
        << SaidInSimulation(messages);
    EXPECT_TRUE(messages.shown.empty()) << SaidInSimulation(messages);
}

} // namespace
} // namespace drav5
