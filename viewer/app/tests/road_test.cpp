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

} // namespace
} // namespace trova

KORVALEN_TEST_APPLICATION(QApplication);
