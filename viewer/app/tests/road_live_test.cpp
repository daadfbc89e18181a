// The suite's road as its user walks it: the viewer runs with its 10 ms
// mailbox poll while the launcher serves the RC example's project. The
// viewer's Simulate command asks the launcher for a run, the engine's Run
// starts it, the poll sees the run start and end and reloads the project's
// output listing in Add Waveform, and the graph view shows v(out)'s step.
// Then a script's sendscript block reaches the engine's session, and the
// engine's answer shows in the Output window; and a second run of the deck
// shows its results in the open graph.
#include "viewer/app/tests/rc_example_run.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/app/ui/trova_app.h"

#include "testsupport/picture_compare.h"

#include "common/ipc_billboard.h"
#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "platform/shared_memory.h"
#include "testsupport/event_wait.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/document/suite_link.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace trova {
namespace {

namespace fs = std::filesystem;
using B = IpcBillboard;

const QSize kLivePicture(640, 400);
const char* const kLiveReference = KORVALEN_TEST_DATA "/rc_step.png";

using korvalen::test::kEventCeilingMs;
// Serves the viewer's events, its poll timer among them, while it waits.
using korvalen::test::WaitForEvent;

class LiveRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::sessionBusAvailable())
            << "no session bus: run the test under dbus-run-session, as ctest does";
        const fs::path launcher = fs::path(KORVALEN_ROOT_DIR) / "Marriks";
        const fs::path engine = fs::path(KORVALEN_ROOT_DIR) / "sm" / "Tessaly4";
        const fs::path netlist = fs::path(KORVALEN_BIN_DIR) / ".." / "examples" / "rc" / "rc.CIR";
        for (const fs::path& needed : {launcher, engine, netlist})
            ASSERT_TRUE(fs::exists(needed)) << needed << " is missing: build the programs and the examples first";

        folder_ = fs::temp_directory_path() / ("trova_live_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "runtime");
        fs::permissions(folder_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        fs::copy_file(netlist, folder_ / "rc.cir");
        // The viewer in this process and the launcher it starts share the
        // mailbox: the same runtime folder and session scope.
        ::setenv("XDG_RUNTIME_DIR", (folder_ / "runtime").c_str(), 1);
        if (!std::getenv(platform::kSessionScopeVariable))
            ::setenv(platform::kSessionScopeVariable, ("live-" + std::to_string(::getpid())).c_str(), 1);
        ::setenv("Marriksdir", KORVALEN_ROOT_DIR, 1);

        app_ = std::make_unique<CTrovaApp>(std::string(KORVALEN_ROOT_DIR) + "/pv/");
        ASSERT_FALSE(app_->InitInstance(ParseCommandLine({})).has_value());
        ASSERT_NE(app_->GetActiveDocument(), nullptr) << "the viewer starts with an empty graph";
        ASSERT_NO_FATAL_FAILURE(StartLauncher());
    }

    void TearDown() override
    {
        if (launcher_.state() != QProcess::NotRunning) {
            launcher_.terminate();
            if (!launcher_.waitForFinished(kEventCeilingMs))
                launcher_.kill();
            launcher_.waitForFinished(kEventCeilingMs);
        }
        if (app_)
            app_->DiscardAllModifications();
        app_.reset();
        fs::remove_all(folder_);
    }

    // The launcher with its project, as a user starts it on the netlist;
    // the viewer's poll links to it.
    void StartLauncher()
    {
        launcher_.setWorkingDirectory(QString::fromStdString(folder_.string()));
        launcher_.setProcessChannelMode(QProcess::MergedChannels);
        launcher_.start(QStringLiteral(KORVALEN_ROOT_DIR "/Marriks"),
                        {QString::fromStdString((folder_ / "rc.cir").string())});
        ASSERT_TRUE(launcher_.waitForStarted(kEventCeilingMs)) << "the launcher did not start";
        ASSERT_TRUE(WaitForEvent([&] {
            const IpcBillboard& b = link().Billboard();
            return link().IsOpen() && b.byte(B::kLauncherServing) == 1 && b.byte(B::kViewerReady) == 1 &&
                   !link().CircuitName().empty();
        })) << "the viewer did not link to the launcher's project; "
            << Situation();
    }

    // The viewer's Simulate command, then the engine's Run (what its
    // Simulation Control window's button does) once its session is there.
    void SimulateAndRun()
    {
        graphdoc::CTrovaDoc& doc = *app_->GetActiveDocument();
        ASSERT_TRUE(doc.IsLauncherCommandEnabled(graphdoc::kCmdSimulate));
        doc.OnLauncherCommand(graphdoc::kCmdSimulate);
        RunTheEngine();
    }

    // The engine's Run once its session is there.
    void RunTheEngine()
    {
        std::shared_ptr<platform::Dispatch> session;
        ASSERT_TRUE(WaitForEvent([&] {
            session = SimulatorSession();
            return session != nullptr;
        })) << "the engine handed no session to the launcher; "
            << Situation();
        session->call("Run");
    }

    static std::shared_ptr<platform::Dispatch> SimulatorSession()
    {
        try {
            return platform::getActiveObject("Marriks.Application")->get("SpiceAdvise").toObject();
        } catch (const platform::DispatchError&) {
            return nullptr;
        }
    }

    graphdoc::SuiteLink& link() { return app_->SuiteLinkRef(); }
    viewerdlg::CAddTraceModel& model() { return app_->MainFrame()->AddTraceDialog()->Model(); }
    fs::path listing() const { return folder_ / "rc.out"; }

    // What the test saw, for a failure's message.
    std::string Situation()
    {
        const IpcBillboard& b = link().Billboard();
        std::ostringstream out;
        out << "mailbox open " << link().IsOpen() << ", bytes 14/15/48/50/55/61: " << int(b.byte(B::kViewerPresent))
            << "/" << int(b.byte(B::kViewerReady)) << "/" << int(b.byte(B::kSimulatorRunning)) << "/"
            << int(b.byte(B::kSimulatorBusy)) << "/" << int(b.byte(B::kSimulatorStarted)) << "/"
            << int(b.byte(B::kLauncherServing)) << "; project \"" << link().ProjectFolder() << "\" \""
            << link().CircuitName() << "\"; armed " << model().ReloadArmed() << ", idle " << model().Idle()
            << "; source \"" << model().AddTraceSourceText() << "\"; messages " << messages_.shown.size();
        if (!messages_.shown.empty())
            out << " (last: " << messages_.shown.back().text << ")";
        out << "; launcher said: " << launcher_.readAll().toStdString();
        return out.str();
    }

    // Waits for the poll to reload the project's listing after the run.
    void WaitForReload()
    {
        ASSERT_TRUE(WaitForEvent([&] { return fs::exists(listing()); })) << "the run wrote no listing; " << Situation();
        ASSERT_TRUE(WaitForEvent([&] {
            return !model().ReloadArmed() && !model().Analyses().empty() &&
                   model().AddTraceSourceText().ends_with("rc.out");
        })) << "the poll did not reload the project's output; "
            << Situation();
    }

    // The x range that the active document's first plot shows.
    static double XSpan(const graphdoc::CTrovaDoc& doc)
    {
        if (doc.Plots().empty() || !doc.Plots().front()->GetCurrentTrace())
            return 0;
        const graph::CGraphTrace& t = *doc.Plots().front()->GetCurrentTrace();
        return t.AxisMaximum(0) - t.AxisMinimum(0);
    }

    // The engine that stayed after its run to serve its session is told to
    // quit, as the editor does before another drawing's run.
    void EndTheEngine()
    {
        link().Billboard().setByte(B::kSimulatorCommand, B::kCommandQuit);
        ASSERT_TRUE(WaitForEvent([&] { return link().Billboard().byte(B::kSimulatorRunning) == 0; }))
            << "the engine did not quit; " << Situation();
    }

    // What the editor's Simulate writes into the mailbox for its drawing,
    // then the engine's Run.
    void RunAsTheDrawingAsks()
    {
        IpcBillboard& b = link().Billboard();
        b.setByte(B::kSchematicSimRequest, 1);
        b.setByte(B::kRequestCode, B::kRequestSimulate);
        RunTheEngine();
    }

    platform::ScopedRecordingMessages messages_;
    testsupport::TemporaryHive hive_;
    fs::path folder_;
    std::unique_ptr<CTrovaApp> app_;
    QProcess launcher_;
};

TEST_F(LiveRoad, AfterTheLaunchersRunTheViewerReloadsTheOutputAndShowsTheStep)
{
    EXPECT_TRUE(model().Analyses().empty()) << "nothing is loaded before the run";
    ASSERT_NO_FATAL_FAILURE(SimulateAndRun());
    ASSERT_NO_FATAL_FAILURE(WaitForReload());
    EXPECT_EQ(model().GetFilterProgId(), "Trova.PellmarkFilter/ProjFile");
    EXPECT_EQ(model().GetCurrentAnalysis(), "TRAN");

    graphdoc::CTrovaDoc* doc = app_->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->Plots().empty()) << "a reload adds no trace of its own";
    ASSERT_TRUE(app_->AddWaveformVector("V(OUT)")) << Situation();
    ASSERT_EQ(doc->Plots().size(), 1u);
    const graph::CGraphTrace* trace = doc->Plots().front()->GetCurrentTrace();
    ASSERT_NE(trace, nullptr);
    const graph::CGraphVector::Data v = trace->GetVector(1)->GetData();
    ASSERT_GT(v.length, 100);
    EXPECT_NEAR(v.real[v.length - 1], 0.99326, 1e-3);

    viewerdlg::CGraphView* view = app_->FirstView(*doc);
    ASSERT_NE(view, nullptr);
    const QImage shown = view->RenderToImage(kLivePicture, false);
    shown.save(QString::fromStdString((fs::temp_directory_path() / "trova_live_shown.png").string()));
    const QImage reference(QString::fromLatin1(kLiveReference));
    ASSERT_FALSE(reference.isNull()) << kLiveReference;
    const imagecmp::Difference d = imagecmp::CompareGrey(shown, reference);
    EXPECT_LT(d.mean, 3.0);
    EXPECT_LT(d.far_share, 0.0015);
}

TEST_F(LiveRoad, ASendscriptBlockReachesTheEnginesSessionAndItsAnswerShowsInTheOutputWindow)
{
    ASSERT_NO_FATAL_FAILURE(SimulateAndRun());
    ASSERT_NO_FATAL_FAILURE(WaitForReload());
    graphdoc::CTrovaDoc* doc = app_->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->Bridge(), nullptr);
    app_->MainFrame()->SetOutputText("");
    doc->Bridge()->ExecuteShown(
        "sendscript begin\r\necho road-answer\r\nprint length(time) > 100\r\nsendscript end\r\n");
    const std::string output = app_->MainFrame()->OutputText();
    EXPECT_NE(output.find("road-answer"), std::string::npos) << output;
    EXPECT_EQ(output.find("Connection to Tessaly4 Failed"), std::string::npos) << output;
    EXPECT_EQ(doc->Bridge()->GetSendState(), graphdoc::CScriptBridge::kSendIdle);
}

// A viewer that starts while the engine serves its run (as the launcher
// starts it once a Monte Carlo batch's results are served) shows that run in
// Add Waveform from the start, with no Browse needed.
TEST_F(LiveRoad, AViewerStartedWhileTheEngineServesOpensTheRunningSimulation)
{
    ASSERT_NO_FATAL_FAILURE(SimulateAndRun());
    ASSERT_NO_FATAL_FAILURE(WaitForReload());
    ASSERT_NE(link().Billboard().byte(B::kSimulatorRunning), 0) << "the engine stays to serve its session";
    app_->DiscardAllModifications();
    app_.reset();
    app_ = std::make_unique<CTrovaApp>(std::string(KORVALEN_ROOT_DIR) + "/pv/");
    ASSERT_FALSE(app_->InitInstance(ParseCommandLine({})).has_value());
    EXPECT_EQ(model().GetFilterProgId(), "Trova.MirrelFilter") << Situation();
    EXPECT_FALSE(model().Analyses().empty()) << Situation();
}

// The graph of v(out) stays open while the deck's stop time goes from 5 ms to
// 10 ms and the drawing asks for a run: once it has ended, the same graph
// shows the new span (in the default update mode too, whose New Document
// is for the update command) and no document is opened.
TEST_F(LiveRoad, ARunOfTheDrawingWithALongerStopTimeShowsItsSpanInTheOpenGraph)
{
    ASSERT_NO_FATAL_FAILURE(SimulateAndRun());
    ASSERT_NO_FATAL_FAILURE(WaitForReload());
    ASSERT_TRUE(app_->AddWaveformVector("V(OUT)")) << Situation();
    graphdoc::CTrovaDoc* doc = app_->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->Plots().size(), 1u);
    EXPECT_NEAR(XSpan(*doc), 5e-3, 1e-6) << "the example runs for 5 ms";

    ASSERT_NO_FATAL_FAILURE(EndTheEngine());
    ASSERT_TRUE(ChangeStopTime(folder_ / "rc.cir", "5m", "10m"));
    ASSERT_NO_FATAL_FAILURE(RunAsTheDrawingAsks());
    ASSERT_TRUE(WaitForEvent([&] { return XSpan(*app_->GetActiveDocument()) > 9e-3; }))
        << "the open graph still ends at " << XSpan(*app_->GetActiveDocument()) << " s; " << Situation()
        << "; output: " << app_->MainFrame()->OutputText();
    EXPECT_EQ(app_->GetActiveDocument(), doc) << "the run's graph is updated in its own window";
    EXPECT_EQ(app_->Program().Documents().size(), 1u);
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QApplication);
