// The suite's road ending in the viewer: the launcher runs the RC example's
// netlist through the engine, the viewer opens the project's output listing
// in its Add Waveform window, a script plots v(out) and the graph view
// shows the capacitor's charging step. The picture is compared with a
// reference made from this road, with a tolerance for fonts and rounding.
#include "viewer/app/ui/child_frame.h"
#include "viewer/app/ui/main_frame.h"
#include "viewer/app/ui/trova_app.h"

#include "testsupport/picture_compare.h"
#include "viewer/app/tests/rc_example_run.h"

#include "platform/message_service.h"
#include "testsupport/temporary_hive.h"
#include "testsupport/test_main.h"
#include "viewer/dialogs/ui/add_trace_dlg.h"
#include "viewer/dialogs/ui/graph_view.h"
#include "viewer/document/graph_doc.h"
#include "viewer/document/script_bridge.h"
#include "viewer/graph/graph_plot.h"
#include "viewer/graph/graph_trace.h"
#include "viewer/graph/graph_vector.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace trova {
namespace {

namespace fs = std::filesystem;

const QSize kPicture(640, 400);
const char* const kReference = KORVALEN_TEST_DATA "/rc_step.png";

struct Road : ::testing::Test {
    platform::ScopedRecordingMessages messages;
    testsupport::TemporaryHive hive;
    std::unique_ptr<CTrovaApp> app = std::make_unique<CTrovaApp>(std::string(KORVALEN_ROOT_DIR) + "/pv/");
    void SetUp() override { ASSERT_FALSE(app->InitInstance(ParseCommandLine({})).has_value()); }
    void TearDown() override
    {
        app->DiscardAllModifications();
        app.reset();
    }
};

TEST_F(Road, TheLaunchersRunOfTheRcExampleIsPlottedAsTheChargingStep)
{
    const std::string listing = RunRcExample(fs::temp_directory_path() / ("trova_road_" + std::to_string(::getpid())));
    ASSERT_FALSE(listing.empty());

    EXPECT_EQ(app->OpenDocumentFile(listing), nullptr) << "an output listing opens in Add Waveform";
    viewerdlg::CAddTraceModel& model = app->MainFrame()->AddTraceDialog()->Model();
    EXPECT_EQ(model.GetFilterProgId(), "Trova.PellmarkFilter");
    ASSERT_FALSE(model.Analyses().empty()) << (messages.shown.empty() ? "" : messages.shown.back().text);

    graphdoc::CTrovaDoc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->Plots().empty());
    EXPECT_FALSE(app->AddWaveformVector("v(nowhere)"));
    ASSERT_TRUE(app->AddWaveformVector("V(OUT)")) << (messages.shown.empty() ? "" : messages.shown.back().text);

    viewerdlg::CGraphView* view = app->FirstView(*doc);
    ASSERT_NE(view, nullptr);
    // The trace holds the step: from 0 V to 1 - exp(-5) V, rising all along.
    const graph::CGraphTrace* trace = doc->Plots().front()->GetCurrentTrace();
    ASSERT_NE(trace, nullptr);
    const graph::CGraphVector::Data v = trace->GetVector(1)->GetData();
    ASSERT_GT(v.length, 100);
    ASSERT_NE(v.real, nullptr);
    EXPECT_NEAR(v.real[0], 0.0, 1e-6);
    EXPECT_NEAR(v.real[v.length - 1], 0.99326, 1e-3);
    for (std::int32_t i = 1; i < v.length; ++i)
        ASSERT_GE(v.real[i], v.real[i - 1]) << "point " << i;

    const QImage picture = view->RenderToImage(kPicture, false);
    picture.save(QString::fromStdString((fs::temp_directory_path() / "trova_road_shown.png").string()));

    QImage reference(QString::fromLatin1(kReference));
    if (reference.isNull()) {
        picture.save(QString::fromLatin1(kReference));
        FAIL() << "no reference picture: written to " << kReference << "; look at it and run again";
    }
    const imagecmp::Difference d = imagecmp::CompareGrey(picture, reference);
    // The trace alone covers about 0.3 % of the picture: a missing or moved
    // trace shows, while text set a pixel apart does not.
    EXPECT_LT(d.mean, 3.0);
    EXPECT_LT(d.far_share, 0.0015);
}

// The x range that a document's first plot shows.
double XSpan(const graphdoc::CTrovaDoc& doc)
{
    if (doc.Plots().empty() || !doc.Plots().front()->GetCurrentTrace())
        return 0;
    const graph::CGraphTrace& t = *doc.Plots().front()->GetCurrentTrace();
    return t.AxisMaximum(0) - t.AxisMinimum(0);
}

// A graph of v(out) made in Add Waveform from the 5 ms run; the deck then
// runs for 10 ms and then for 15 ms, each time writing the same listing.
// Once the Add Waveform window has reloaded it, the graph takes each run:
// its own trace replaced in its own document, in update mode 0 as in mode
// 2 (the default, whose New Document is for the update command). The
// second update reads the script the first one left, so the traces' stored
// source lines must stay whole lines. The autoscaled x axis takes the
// run's span and nothing is reported.
TEST_F(Road, LongerRunsOfTheListingAreShownInTheUpdateModes)
{
    const fs::path folder = fs::temp_directory_path() / ("trova_rerun_" + std::to_string(::getpid()));
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        const std::string listing = RunRcExample(folder);
        ASSERT_FALSE(listing.empty());
        EXPECT_EQ(app->OpenDocumentFile(listing), nullptr);
        ASSERT_TRUE(app->AddWaveformVector("V(OUT)"));
        graphdoc::CTrovaDoc* doc = app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_NEAR(XSpan(*doc), 5e-3, 1e-6);
        app->Program().Preferences().Edit().update_mode = mode;

        for (const auto& [stop, span] : {std::pair{"10m", 10e-3}, std::pair{"15m", 15e-3}}) {
            SCOPED_TRACE(stop);
            const auto started = fs::file_time_type::clock::now() - std::chrono::seconds(2);
            ASSERT_EQ(RunRcExample(folder, stop), listing);
            app->ReloadSource();
            app->ShowRunResults(started);
            EXPECT_EQ(app->MainFrame()->OutputText(), "");
            graphdoc::CTrovaDoc* shown = app->GetActiveDocument();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown, doc) << "no document is opened";
            const std::string script = shown->ExportDocumentScript();
            ASSERT_EQ(shown->Plots().size(), 1u) << script;
            ASSERT_EQ(shown->Plots().front()->Traces().size(), 1u) << script;
            const graph::CGraphTrace& trace = *shown->Plots().front()->Traces().front();
            EXPECT_EQ(trace.GetVectorName(0), "time") << script;
            const graph::CGraphPlot& plot = *shown->Plots().front();
            EXPECT_NEAR(plot.GetDataMax(0, true), span, 1e-9) << script;
            EXPECT_GE(trace.AxisMaximum(0), span) << "the x axis ends before the run";
            EXPECT_LT(trace.AxisMaximum(0), 2 * span) << "the x axis is far wider than the run";
            EXPECT_EQ(script.find("setsource " + listing + "\r\n") == std::string::npos, false) << script;
            for (std::size_t at = script.find('\n'); at != std::string::npos; at = script.find('\n', at + 1))
                EXPECT_EQ(script[at - 1], '\r') << "a line break inside a line at " << at << ":\n" << script;
            doc = shown;
        }
        app->DiscardAllModifications();
        app->CloseAllDocuments(false);
        app->MainFrame()->SetOutputText("");
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QApplication);
