// A plot placed with the real viewer, Trova5, started on the test's private
// session bus: the viewer plots the script and the item on the page holds
// the viewer's PNG picture of the graph and its stored bytes.
#include "schematic/view/waveform_plots.h"

#include "platform/automation_bus.h"
#include "platform/message_service.h"
#include "schematic/document/automation_clients.h"
#include "schematic/document/cross_probe.h"
#include "schematic/document/drav_app.h"
#include "schematic/document/drawing.h"
#include "schematic/model/art.h"
#include "schematic/model/page.h"
#include "testsupport/event_wait.h"
#include "testsupport/test_main.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace schematic {
namespace {

// The path is fixed when the test is compiled, so the viewer has to be present below that root
// folder.
const QString kViewer = QStringLiteral(KORVALEN_ROOT_DIR "/pv/Trova5");

// Reaches the running viewer's probe object directly (no launcher, no
// simulator).
class ViewerOnlyPartners : public CrossProbePartners {
public:
    // Refusing the session and the launcher leaves OpenViewerProbe as the one way to a viewer.
    bool OpenSession(CSimSessionDriver&) override { return false; }
    void CloseSession(CSimSessionDriver&) override {}
    bool OpenLauncherViewer(CTrovaProbeDriver&) override { return false; }
    bool OpenViewerProbe(CTrovaProbeDriver& viewer) override
    {
        // Attaches to an object that is already running, which is why the test starts the viewer
        // and waits for its probe first.
        return viewer.AttachActiveObject(CTrovaProbeDriver::kProgId);
    }
    void CloseLauncher() override {}
};

class PlainView : public CDravView {
public:
    // Keeps a reference, so the page must outlive the view.
    explicit PlainView(CDravPage& p) : page(p) {}
    CDravPage* GetPage() const override { return &page; }
    CDravPage& page;
};

TEST(WaveformPlotsProgram, TheViewersPictureAndBytesGoIntoThePlacedPlot)
{
    QProcess viewer;
    // Passes the viewer's error output through to the test's own, where it helps to explain a
    // failed start.
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer.start(kViewer, {});
    ASSERT_TRUE(viewer.waitForStarted(korvalen::test::kEventCeilingMs)) << kViewer.toStdString();
    // A started process has not necessarily registered its probe object yet, so the test waits for
    // the object as well before placing a plot.
    ASSERT_TRUE(korvalen::test::WaitForEvent([] { return platform::isObjectRunning("Trova5.Probe"); }));

    // Made before the program context, so that messages from its construction are recorded too;
    // the first one explains a failed placement below.
    platform::ScopedRecordingMessages messages;
    CDravApp app;
    CDravDrawing drawing(app, nullptr);
    drawing.OnNewDocument();
    CDravPage& page = *drawing.Pages().front();
    PlainView view(page);
    ViewerOnlyPartners partners;
    ViewerWaveformSource source(partners);

    const std::string script = "vsq_1 = vector(40) * vector(40)\r\nplot vsq_1";
    CDravOLEItem* plot = PlaceWaveformPlot(drawing, page, view, source, script, {30000, -40000});
    ASSERT_NE(plot, nullptr) << (messages.shown.empty() ? "" : messages.shown[0].text);
    const CDravCntrItem& held = *plot->ClientItem();
    // Naming the format makes decoding fail on anything but a PNG, which leaves a null image.
    const QImage picture = QImage::fromData(held.Preview().data(), static_cast<int>(held.Preview().size()), "PNG");
    ASSERT_FALSE(picture.isNull());
    // The expected pixel size is derived from the extent the item reports, so picture and extent
    // have to agree.
    const Size32 size = PlotPictureSize(held.GetServerExtent());
    EXPECT_EQ(picture.width(), size.cx);
    EXPECT_EQ(picture.height(), size.cy);
    EXPECT_FALSE(held.m_objectData.empty());
    const Rect32 r = plot->CalcBoundingRect();
    // The point given to PlaceWaveformPlot becomes the top-left corner. The plot extends right and
    // down from it, and down means a smaller y.
    EXPECT_EQ(r.left, 30000);
    EXPECT_EQ(r.top, -40000);
    EXPECT_GT(r.right, r.left);
    EXPECT_LT(r.bottom, r.top);

    // Waits after the kill so that the viewer process is gone before the QProcess object is
    // destroyed.
    viewer.kill();
    viewer.waitForFinished(korvalen::test::kEventCeilingMs);
}

} // namespace
} // namespace schematic

// A core application is enough, as QImage decodes without a GUI application and the test opens no
// window of its own.
KORVALEN_TEST_APPLICATION(QCoreApplication);
